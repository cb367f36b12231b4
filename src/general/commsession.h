// The one multiplayer session object. The shell fills the fields its command
// line sets; the session messages (sessionmsg.h) keep the player table, the
// id tables and the flags; the transport and the lock step add the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "general/sessionmsg.h"

struct SettingsRecord;

inline constexpr int SESSION_NAME_CHARS = 20;
inline constexpr int SESSION_NAMECOPY_BYTES = 24;
inline constexpr int SESSION_SAVED_SETUP_BYTES = 6;

// Connection kinds.
inline constexpr std::int32_t SESSION_CONNECT_HOST = 1;
inline constexpr std::int32_t SESSION_CONNECT_JOIN = 3;

// A service provider the session service offers.
struct SessionProvider {
  std::uint8_t guid[SESSION_GUID_SIZE];
  std::string name;
  bool operator==(const SessionProvider&) const = default;
};

struct CommsSession {
  std::int32_t inputDelay = 1;      // lock-step input delay in frames (-B); 2 for a lobby game
  std::uint8_t linkClass = 1;       // -R; 2 for a lobby launch and a slow serial link
  std::uint8_t gameType = 0;        // 2 for group play (-G Squadnet or the host's settings), else 0
  std::int32_t careerPosition = 0;  // the mission choice copy, 0-2 (-S, the session sheet)
  std::int32_t timeLimit = 0;       // the time-limit choice copy, 0-3 (-T, the sheet or the host)
  std::uint8_t lobbyLaunch = 0;     // 1 when started by the online lobby (-W): the lobby transport
  char ownName[SESSION_NAME_CHARS + 1] = {};
  char hostName[SESSION_NAME_CHARS + 1] = {};
  std::uint8_t playerCount = 0;   // -W; the players of the game at each start
  std::uint8_t shellStarted = 0;  // set by WinMain before the window exists; the main menu tests it
  std::uint8_t multiplayer = 0;   // nonzero while a multiplayer game is set up or running
  std::uint8_t host = 0;          // nonzero on the machine that hosts the game
  std::uint8_t framePending = 0;  // the lock step waits for a frame: the next poll retries at once

  // The providers of the session service, in the order found, and the one
  // chosen on the connection sheet and the one the interface was made for
  // (indices into the list, -1 none).
  std::vector<SessionProvider> providers;
  std::int32_t chosenProvider = -1;
  std::int32_t selectedProvider = -1;
  // The open interface of the session service (a handle of that service, 0 none).
  std::uint32_t directPlay = 0;
  // Where the session-list enumeration writes next (a slot index) and how many slots remain.
  std::int32_t listCursor = 0;
  std::int32_t listFree = 0;
  std::uint8_t sessionListRequest = 0;  // 1 enumerate, 2 host was chosen, 0 nothing
  std::uint8_t directPlayCall = 0;      // a provider call that may show its own dialogs runs

  std::uint8_t afterGame = 0;         // a shared mission ended; the sheet clears it on its first frame
  std::uint8_t idsKnown = 0;          // the id table is the host's (set at each start)
  std::uint32_t lobbyLeavers = 0;     // bit n-1: player n left a lobby game after his set-up arrived
  std::uint8_t announced = 0;         // the own record went out since the session opened or changed
  std::uint8_t active = 0;            // a session is open
  std::uint8_t gameStarted = 0;       // a shared mission was started in this session
  std::uint8_t previousGameType = 0;  // the game type of the last start
  std::uint8_t startReceived = 0;     // a client is inside the start handshake
  std::int32_t connectionKind = 0;    // SESSION_CONNECT_HOST or SESSION_CONNECT_JOIN
  std::int32_t playersInGame = 0;
  std::int32_t orderedIdCount = 0;
  std::int32_t sideTotals[8] = {};  // counters 1-4 of the own side, then of the other side
  std::uint32_t hostReplyId = 0;    // the host's nameless player, which answers join requests
  std::uint32_t ownId = 0;
  std::int32_t ownNumber = 0;  // 1-8; 1 is the host
  std::int32_t presentNumbers[SESSION_MAXPLAYERS] = {};
  std::uint32_t idTable[SESSION_MAXPLAYERS] = {};     // entry n-1: player n's id, 0 none
  std::uint32_t orderedIds[SESSION_MAXPLAYERS] = {};  // the frame exchange's slot order
  // Entry n-1: the id whose announcement filled row n while the id table had
  // no entry for it, so that nobody else can speak for that row.
  std::uint32_t rowIds[SESSION_MAXPLAYERS] = {};
  std::int32_t nextPlayerNumber = 0;  // host: the number the next joiner receives
  std::int32_t timeLimitHundredths = 0;
  SessionPlayer players[SESSION_MAXPLAYERS] = {};
  char nameCopies[SESSION_MAXPLAYERS][SESSION_NAMECOPY_BYTES] = {};
  std::uint32_t syncMask = 0;  // bit i: PID_SYNC came from id-table entry i
  std::uint8_t savedSetup[SESSION_SAVED_SETUP_BYTES] = {};
  std::uint8_t savedSetupValid = 0;

  bool operator==(const CommsSession&) const = default;
};

extern CommsSession Session;

// Clears the object and sets its defaults (link class 1, input delay 1, the
// player table's rows empty with side 1).
void ConstructCommsSession();

// The record's part of ending a session: the active, game-started and
// saved-set-up flags are cleared. The session screens' CloseSessionLink and,
// at shut-down, EndSessionLink (ui/session/sessionlink.h) close the transport first
// and then call it.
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

// The record's part of a lobby launch: its words are checked (a player
// count outside 1-8 is no lobby launch, and the words are forgotten). The
// launch itself and the result report are the session screens'
// (LobbyLaunch, ReportLobbyResult in ui/session/lobbypath.h).
void LobbyStart(CommsSession& session);

// What the preference screens tell the other players: that this player is in
// the preferences (1) or has left them (0), and, from the host, the settings
// the game is to be played with (the start form when `start` is set). Both
// do nothing unless a session is active; the settings go only from the host,
// which forces its bits (ForceHostSettings) into the record it is given when
// that record can be changed.
void SendPrefsState(CommsSession& session, int state);
bool SendGameSettings(CommsSession& session, const SettingsRecord& settings, std::int32_t careerPosition,
                      std::int32_t timeLimit, bool start);
bool SendGameSettings(CommsSession& session, SettingsRecord& settings, std::int32_t careerPosition,
                      std::int32_t timeLimit, bool start);
