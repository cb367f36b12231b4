// The one multiplayer session object. The shell fills the fields its command
// line sets; the multiplayer subsystem adds the transport, the player table
// and the message buffers when it lands.
#pragma once

#include <cstdint>

struct SettingsRecord;

inline constexpr int SESSION_NAME_CHARS = 20;

struct CommsSession {
  std::int32_t inputDelay;      // lock-step input delay in frames (-B); 1 after construction
  std::uint8_t linkClass;       // -R; 2 for a lobby launch; 1 after construction
  std::uint8_t gameType;        // 2 for group play (-G Squadnet), else 0
  std::int32_t careerPosition;  // copy of the mission record's career position (-S)
  std::int32_t timeLimit;       // copy of the settings' time-limit index (-T)
  std::uint8_t lobbyLaunch;     // 1 when started by the online lobby (-W)
  char ownName[SESSION_NAME_CHARS + 1];
  char hostName[SESSION_NAME_CHARS + 1];
  std::uint8_t playerCount;   // -W
  std::uint8_t shellStarted;  // set by WinMain before the window exists; the main menu tests it
  std::uint8_t multiplayer;   // nonzero while a multiplayer game is set up or running
  std::uint8_t host;          // nonzero on the machine that hosts the game
  std::uint8_t framePending;  // the lock step waits for a frame: the next poll retries at once
};

extern CommsSession Session;

// Clears the object and sets its defaults (link class 1, input delay 1).
void ConstructCommsSession();

// Ends the session at shut-down. Until the multiplayer transport exists there
// is nothing open to close; the flags are cleared.
void CloseSession(CommsSession& session);

// Session messages. SendSessionMessage sends one message to every player and
// answers whether it went; ReceiveSessionMessage takes the next message for
// this player into the buffer (capacity in, the message's length out) and
// answers false when none is waiting. Until the transport exists they go
// through the transport below, whose default reports no session (nothing
// sent, nothing received).
bool SendSessionMessage(CommsSession& session, const void* message, std::uint32_t length);
bool ReceiveSessionMessage(CommsSession& session, void* buffer, std::uint32_t& length);

struct SessionTransport {
  bool (*send)(CommsSession& session, const void* message, std::uint32_t length);
  bool (*receive)(CommsSession& session, void* buffer, std::uint32_t& length);
};
// A transport with null members restores the default for them.
void SetSessionTransport(const SessionTransport& transport);

// The online lobby's start and result report. No lobby client is built yet:
// a lobby launch parses its words and ends as the one-player case does.
void LobbyStart(CommsSession& session);
void ReportGameResult(CommsSession& session);

// What the preference screens tell the other players: that this player is in
// the preferences (1) or has left them (0), and, from the host, the settings
// the game is to be played with (the start form when `start` is set). Both
// do nothing outside a session. The session messages that carry them come
// with the session service; until then a session has no transport and
// nothing is sent (SendGameSettings answers false).
void SendPrefsState(CommsSession& session, int state);
bool SendGameSettings(CommsSession& session, const SettingsRecord& settings, std::int32_t careerPosition,
                      std::int32_t timeLimit, bool start);
