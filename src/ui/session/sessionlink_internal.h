// Inside the session's link: what sessionlink, sessionstart and lobbypath
// share and nobody else needs.
#pragma once

#include <cstdint>
#include <map>

#include "general/commsession.h"
#include "platform/netfaults.h"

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
  // The lobby told a client that the host is gone: the game is over, as when
  // the host leaves by his button; the pump reports it on its next pass.
  bool hostGone = false;
  // Info requests answered, by the requester's id: a player asks once as he
  // announces himself, so a stream of requests draws a few answers only.
  std::map<std::uint32_t, net::RateBudget> infoAnswers;
  bool infoFloodTold = false;
};
SessionLinkState& LinkOf(const CommsSession& session);

// The host of a session of the service: whether new machines may join. A
// game under way takes nobody (a joiner is refused at once, not kept waiting
// for a number that the flight would never give); the lobby takes them again.
void SetSessionJoinable(CommsSession& session, bool joinable);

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
