// The start of a shared mission: every machine of the session agrees on who
// plays, the order of the players' slots, the settings, the time limit and
// each player's set-up, and fills the mission's records with it.
#pragma once

#include <cstdint>

#include "general/commsession.h"

struct SettingsRecord;
struct MissionRecord;

// Results of StartSessionGame.
enum : int {
  START_OK = 0,
  START_NOT_READY = 3,   // host: a player was dropped, or one is not present
  START_TOO_FEW = 4,     // fewer than two players
  START_NO_SESSION = 5,  // no session is active
  START_FAILED = 6,      // a send, a wait or a count failed
};

// Runs the handshake on the host (its start button) and on a client (once
// the host's start arrived). `record` holds the pilots whose set-up bytes
// are exchanged, the markings choice and the own-slot words. A client whose
// start ends with 4, 5 or 6 leaves the handshake (its start-received flag
// is cleared), so its pump reads again.
int StartSessionGame(CommsSession& session, SettingsRecord& settings, MissionRecord& record, std::int16_t missionChoice,
                     std::int32_t timeLimitChoice);

// Host: probes every numbered player; one who cannot be reached is dropped
// and announced. True when nobody was dropped.
bool DropMissingPlayers(CommsSession& session);

// Client: waits up to 30 s for the host's id table.
bool WaitForPlayerIds(CommsSession& session);

// Draws player n's bar in the state column of his row (the own player's
// bar grows by 6 pixels a call); `reset` starts the bar again.
void DrawSessionProgress(CommsSession& session, bool reset, std::uint32_t number);
// The bar's length in pixels (0 to 36).
std::int16_t SessionProgress(const CommsSession& session);

// The battlefield broadcast of a shared mission (the host's choice of the
// next battlefield: the tag 0xA4576BFE, a 16-bit state, the 16-bit file
// number and the globals up to the first zero, at most 1024 bytes). A client
// takes messages until the host's broadcast arrives, for up to 60 s; other
// messages are dropped. START_OK with the message in `out` (its length in
// `length`), or START_FAILED when none came.
inline constexpr std::uint32_t BATTLEFIELD_BROADCAST_TAG = 0xA4576BFE;
bool SendBattlefieldBroadcast(CommsSession& session, const void* message, std::uint32_t length);
int WaitForBattlefieldBroadcast(CommsSession& session, std::uint8_t* out, std::uint32_t capacity,
                                std::uint32_t& length);

// A time-limit choice's limit in hundredths of a second, -1 outside 0-3.
std::int32_t SessionTimeLimit(std::int32_t choice);
