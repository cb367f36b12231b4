// The session's link to the other machines: the clock its waits read, the
// two transports (the session service and the online lobby), the service
// providers and the open sessions, hosting and joining, the player numbers,
// the lobby's message pump, and leaving and closing.
//
// Every operation takes the session object it works on, so that several
// machines can live in one test process; the game passes the one `Session`.
// What a session needs beyond its record (the service's interface, the lobby
// connection, the progress of the start) is kept beside it here, keyed by
// the record's address.
#pragma once

#include <cstdint>

#include "general/commsession.h"
#include "general/sessionmsg.h"
#include "platform/lobby.h"

namespace dp {
class DirectPlay;
}
struct SettingsRecord;
struct MissionRecord;

// ---------------------------------------------------------------------------
// Time. The waits read the os service's monotonic milliseconds (the manual
// clock on the headless backend), which keep running while the window is
// inactive, so a minimised machine keeps time with its peers.

std::uint64_t SessionClockMs();

// A wait's deadline.
class SessionDeadline {
 public:
  explicit SessionDeadline(std::uint64_t ms) : end_(SessionClockMs() + ms) {}
  bool Passed() const { return SessionClockMs() >= end_; }

 private:
  std::uint64_t end_;
};

// The two one-shot timers of the network layer, in hundredths of a second:
// a start (true) sets the deadline and answers false; a check (false)
// answers true once the deadline has passed.
bool LinkTimeout(bool start, std::uint32_t hundredths);
bool FrameTimeout(bool start, std::uint32_t hundredths);

// One pass of a wait: the window's events are pumped into its queue but not
// dispatched, the screen is presented every 100 ms, and a millisecond is
// given up. A test may put its own step in place (null restores the default).
using SessionIdleFn = void (*)();
void SetSessionIdle(SessionIdleFn idle);
void SessionWaitStep();

// ---------------------------------------------------------------------------
// The online lobby as a session sees it: the process's lobby calls (wp*) by
// default; a test gives each of its machines a port of its own.
class LobbyPort {
 public:
  virtual ~LobbyPort() = default;
  virtual void SetModes() = 0;  // wpSetDataMode(1), wpSetRemoteDataMode(0), wpSetRemoteCredit(1)
  virtual int Recv(lobby::WPRECV* record) = 0;
  virtual void Free(const void* data) = 0;
  virtual std::int16_t Send(const void* buffer, std::uint32_t length, std::int32_t target) = 0;
  virtual std::int16_t SetResult(const char* text) = 0;
  virtual void Stop() = 0;
};
LobbyPort& ProcessLobbyPort();
void SetSessionLobbyPort(const CommsSession& session, LobbyPort* port);  // null: the process's
LobbyPort& SessionLobbyPort(const CommsSession& session);

// Releases the session's interface and forgets what is kept beside the
// record (for a record that goes away: a test's machine).
void ForgetSessionLink(const CommsSession& session);

// ---------------------------------------------------------------------------
// The transport.

// The interface of the selected provider (null when none).
dp::DirectPlay* SessionInterface(const CommsSession& session);

// Routes SendSessionMessage and ReceiveSessionMessage (commsession.h)
// through the functions below. The connection calls install it; a caller
// that sends before any of them may install it itself.
void InstallSessionTransport();

// Every message to all players, guaranteed, retried for up to 30 s (over
// the lobby one try a second).
bool SendSessionMessageNow(CommsSession& session, const void* message, std::uint32_t length);

// The next message for this player. A message longer than the capacity is
// cut to it; the capacity comes back as the length delivered. False when
// none is waiting, for a system message of the session service (which is
// taken: the next call reads on), for a message too short to carry an id,
// and for PID_SYNC, whose sender's bit of the sync mask is set instead.
// `sender` is the message's sender.
bool ReceiveSessionMessageFrom(CommsSession& session, void* buffer, std::uint32_t& capacity, std::uint32_t& sender);

// The next message only when it comes from that player (a PID_SYNC is
// returned, not counted); false unless a shared mission was started. Over
// the lobby, the next message of anybody.
bool ReceiveFromPlayer(CommsSession& session, std::uint32_t playerId, void* buffer, std::uint32_t& capacity);

// The lobby's data calls: to all players (reliable) or on the frame channel.
bool SendToWireplay(CommsSession& session, const void* buffer, std::uint32_t length, bool toAll);
// One lobby receive: true with a data message from another player (or from
// this one when `acceptOwn`), cut to the capacity. A player-left notice for
// this player reports the game's result; for another player he leaves
// (HandlePlayerLeft). A lost or refused link ends the program.
bool ReceiveFromWireplay(CommsSession& session, void* buffer, std::uint32_t& capacity, bool acceptOwn,
                         std::uint32_t& sender);

// A player leaves: in the flight (his row's state is 4) he is out of the
// running mission and his bit goes into the lobby-leavers mask; in the lobby
// the host destroys his player of the session service, and his row goes
// (the later rows move up, the numbers with them).
void HandlePlayerLeft(CommsSession& session, std::uint32_t number, bool inFlight, std::uint32_t& changeMask);

// The side of a player's markings choice: 2, 3 and 7 give 0, all others 1.
int PlayerSideOf(const CommsSession& session, std::uint32_t number);

// ---------------------------------------------------------------------------
// What this player tells the others. The ones with a result answer false and
// all send nothing while no session is active.
void SendMarkingsState(CommsSession& session, const MissionRecord& record, int entering);
// The same with the mission record of the game (MissionRec): the sender the
// markings screen takes (SetMarkingsStateSender).
void SendOwnMarkingsState(CommsSession& session, int entering);
bool SendPlayerSetup(CommsSession& session, const MissionRecord& record);
void SendChatLine(CommsSession& session, const char* text);
void SetChatLine(CommsSession& session, const char* text);
// The own row's name, NUL-terminated within `size` bytes (nothing when the
// destination is null or has no room).
void CopyOwnPlayerName(const CommsSession& session, char* destination, std::size_t size);

// ---------------------------------------------------------------------------
// The connection.

// The calling sheets' name tables: 19 provider slots and 49 session slots,
// each holding a name of at most 20 characters and its NUL.
inline constexpr int SESSION_PROVIDER_SLOTS = 19;
inline constexpr int SESSION_LIST_SLOTS = 49;
inline constexpr int SESSION_SLOT_BYTES = SESSION_NAME_CHARS + 1;
using SessionNameSlot = char[SESSION_SLOT_BYTES];

// Prepares the session each time the player enters the multiplayer screens.
void InitSession(CommsSession& session);
// The providers into the 19 slots; `count` the providers found, `changed`
// whether it differs from before (a failed enumeration leaves it unchanged).
void EnumerateServiceProviders(CommsSession& session, SessionNameSlot* slots, int& count, bool& changed);
// The interface of the provider of that name (false: none, or it failed).
bool SelectServiceProvider(CommsSession& session, const char* name);
// The open sessions into the 49 slots, only while the session-list request
// is 1 (at once: the sessions already heard of).
void EnumerateSessions(CommsSession& session, SessionNameSlot* slots, int& count, bool& changed);
void SetHostConnection(CommsSession& session);
void SetJoinConnection(CommsSession& session);

// Codes of HostOrJoinSession.
enum : int {
  SESSION_OPEN = 0,
  SESSION_CREATE_FAILED = 1,
  SESSION_NOT_FOUND = 3,  // no session, the host gave no number in time, or it is full
  SESSION_JOIN_FAILED = 4,
  SESSION_NO_NAME = 5,
  SESSION_BAD_KIND = 6,
  SESSION_NO_SESSION_NAME = 7,
  SESSION_ENUM_FAILED = 8,
  SESSION_PLAYER_FAILED = 9,
};
// Hosts (connection kind 1) a session named after the player, or joins
// (kind 3) the one named `sessionName`; the player table is filled with the
// own row. The own name is cut to 20 characters.
int HostOrJoinSession(CommsSession& session, const char* ownName, const char* sessionName);

// Joining: asks the host for a number. Host: answers a request.
bool RequestPlayerNumber(CommsSession& session);
bool SendPlayerNumber(CommsSession& session, std::uint32_t requesterId, std::uint32_t number);

// Results of PumpSessionMessages.
enum : int {
  PUMP_GO_ON = 0,
  PUMP_NOT_ACTIVE = 1,
  PUMP_PLAYER_LEFT = 2,  // the caller rebuilds its sheet
  PUMP_HOST_LEFT = 3,    // the session is over; the caller leaves it
};
// The session sheet's per-frame pump: every waiting message is taken (the
// readers of sessionmsg.h check them), then the first pass after the
// session opened, a player left or a game ended announces this player.
int PumpSessionMessages(CommsSession& session, SettingsRecord& settings, std::uint32_t& changeMask,
                        std::int16_t& missionChoice, std::int32_t& timeLimitChoice);

// Leaves (PID_LEAVE with the own record while active), then closes.
void LeaveSession(CommsSession& session);
// Ends the session: the service's session is closed once a shared mission
// was started over it, the frame lists are emptied, and the active,
// game-started and saved-set-up flags are cleared. Also run at shut-down.
void CloseSessionLink(CommsSession& session);
// At shut-down: CloseSessionLink, then the service's interface is released
// (its network thread with it).
void EndSessionLink(CommsSession& session);
void FreeProviderList(CommsSession& session);
// The frame exchange's lists (the lock step's; nothing is held here yet).
void FreeSessionLists(CommsSession& session);
