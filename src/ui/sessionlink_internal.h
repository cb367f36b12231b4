// Inside the session's link: what sessionlink, sessionstart and lobbypath
// share and nobody else needs.
#pragma once

#include <cstdint>

#include "general/commsession.h"

namespace dp {
class DirectPlay;
}
class LobbyPort;

// What a session holds beside its record.
struct SessionLinkState {
  dp::DirectPlay* dp = nullptr;  // the selected provider's interface
  LobbyPort* lobby = nullptr;    // null: the process's lobby calls
  std::int16_t progress = 0;     // the start's progress bar, in pixels
  // A lobby receive saw a player leave the lobby: the pump reports it (and
  // the rows it changed) on its next pass.
  bool playerLeft = false;
  std::uint32_t leftMask = 0;
};
SessionLinkState& LinkOf(const CommsSession& session);

// A system message of the session service, as a receive saw it (type 0: none).
struct SessionSystemNote {
  std::uint32_t type = 0;
  std::uint32_t id = 0;
};

// One receive of the transport for this player into a 1024-byte buffer,
// nothing checked but the transport's own answer: false for none and for a
// system message (told in `note`). `flags` adds DPRECEIVE_PEEK.
bool ReceiveRaw(CommsSession& session, std::uint8_t* buffer, std::uint32_t& length, std::uint32_t& sender,
                SessionSystemNote* note, std::uint32_t flags);
// ReceiveSessionMessageFrom, telling of a system message it took.
bool ReceiveSessionMessageNoted(CommsSession& session, void* buffer, std::uint32_t& capacity, std::uint32_t& sender,
                                SessionSystemNote* note);
