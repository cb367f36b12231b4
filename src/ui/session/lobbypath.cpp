/*
 * Brings the machines of a lobby game to one shared player table before play starts. Setup waits
 * for this machine's lobby id, then takes one of two sides: a client calls until the host's
 * enumeration arrives, while the host holds that enumeration back until enough different players
 * have called. The players' names then go out to the whole group, and each side sorts the
 * collected ids by itself, so the tables agree without the host handing out numbers. A late joiner
 * asks the host for a number instead. Failures travel up as a text, with null for success, and the
 * void forms make that text fatal.
 */
#include "ui/session/lobbypath.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "general/sessionmsg.h"
#include "general/winerror.h"
#include "platform/lobby.h"
#include "ui/session/sessionlink.h"
#include "ui/session/sessionlink_internal.h"
#include "ui/session/sessionlog.h"

#define LOBBYPATH_PATH "C:ui\\lobbypath"

namespace {

constexpr std::uint64_t kWaitMs = 30000;
constexpr std::uint64_t kPlayersWaitMs = 60000;
// Eleven failed sends have ten one-second pauses between them, so a sender with this limit gives
// up after roughly ten seconds.
constexpr int kSendTries = 11;

void WaitMs(std::uint64_t ms) {
  const SessionDeadline gap(ms);
  while (!gap.Passed()) SessionWaitStep();
}

// The whole field is zeroed first, so no old bytes stay behind a shorter name. The copy stops at
// SESSION_NAME_CHARS or at size - 1, whichever is less, which leaves room for the terminator. A
// null source gives an empty name.
void PutName(char* to, std::size_t size, const char* from) {
  std::memset(to, 0, size);
  std::size_t n = 0;
  while (from != nullptr && n < SESSION_NAME_CHARS && n + 1 < size && from[n] != '\0') ++n;
  if (n != 0) std::memcpy(to, from, n);
}

// Resets a player's row but carries its rowItems over the reset.
void ClearRow(SessionPlayer& p) {
  std::int32_t items[SESSIONPLAYER_ROW_ITEMS];
  std::memcpy(items, p.rowItems, sizeof items);
  ClearSessionPlayer(p);
  std::memcpy(p.rowItems, items, sizeof items);
}

// One lobby data message for this machine from another player, read as a
// 197-byte session message of the given id; anything else is dropped.
bool TakeLobbyMessage(CommsSession& s, std::uint32_t id, SessionMessage& m, std::uint32_t& sender) {
  std::uint8_t bytes[SESSION_RECEIVE_MAX];
  std::uint32_t length = sizeof bytes;
  if (!ReceiveFromWireplay(s, bytes, length, false, sender)) return false;
  if (length != SESSIONMESSAGE_SIZE || SessionMessageId(bytes, length) != id) return false;
  if (ReadSessionMessage(bytes, length, m) != SessionRead::READ) return false;
  // The id inside the message must agree with the sender the lobby reports, and 0 does not count
  // as a player.
  return m.senderId == sender && sender != 0;
}

// Sends to all until it goes, a second between tries: `tries` of them, or
// for `ms` when tries is 0.
bool SendLobbyUntil(CommsSession& s, const MessageBytes& m, int tries, std::uint64_t ms) {
  // With a try count the deadline is not consulted. The limit is tested only after a failed send,
  // so at least one send is made even when ms is 0.
  const SessionDeadline deadline(ms);
  for (int failed = 0;;) {
    if (SendToWireplay(s, m.bytes, m.length, true)) return true;
    ++failed;
    if (tries != 0 ? failed >= tries : deadline.Passed()) return false;
    WaitMs(1000);
  }
}

struct EnumEntry {
  char name[SESSION_NAME_CHARS + 1];
  std::uint32_t id;
};

}  // namespace

void LobbyLaunch(CommsSession& session) {
  LobbyStart(session);  // refuses a count outside 1-8
  if (!session.lobbyLaunch) return;
  session.ownName[SESSION_NAME_CHARS] = '\0';
  session.hostName[SESSION_NAME_CHARS] = '\0';
  InstallSessionTransport();
  lobby::wpStart();
}

// Null also comes back on a machine that is not the host, where nothing is sent. Over the lobby a
// failed send is followed by a one-second pause; the other path goes straight into its next try.
const char* TrySendHostEnum(CommsSession& session, std::uint32_t flag) {
  if (!session.host) return nullptr;
  const MessageBytes m = WriteHostEnum(session.ownId, flag, session.hostName);
  if (session.lobbyLaunch) {
    if (!SendLobbyUntil(session, m, 0, kWaitMs)) return "Timeout sending enumeration request";
    return nullptr;
  }
  const SessionDeadline deadline(kWaitMs);
  while (!SendSessionMessage(session, m.bytes, m.length))
    if (deadline.Passed()) return "Timeout sending enumeration request";
  return nullptr;
}

void SendHostEnum(CommsSession& session, std::uint32_t flag) {
  if (const char* why = TrySendHostEnum(session, flag)) FATAL_MSG(LOBBYPATH_PATH, "%s", why);
}

const char* TrySendPlayerEnum(CommsSession& session) {
  const MessageBytes m = WritePlayerEnum(session.ownId, session.ownName);
  if (session.lobbyLaunch) {
    if (!SendLobbyUntil(session, m, kSendTries, 0)) return "Timeout trying to contact host";
    return nullptr;
  }
  // Each try already retries for 30 s; a session that is gone ends the wait.
  while (!SendSessionMessage(session, m.bytes, m.length))
    if (SessionInterface(session) == nullptr) return "Timeout trying to contact host";
  return nullptr;
}

// Builds rows 1 and up of the player table from the answers. The host lacks only itself, a client
// lacks itself and the host: with 4 players the host waits for 3 answers and a client for 2, to
// which it adds its own entry. The 30 seconds cover the whole collection, not each answer.
const char* TryCollectPlayerEnums(CommsSession& session) {
  const int count = session.playerCount;
  const int expected = session.host ? count - 1 : count - 2;
  std::vector<EnumEntry> entries;
  const SessionDeadline deadline(kWaitMs);
  while (static_cast<int>(entries.size()) < expected) {
    if (deadline.Passed()) return "Timeout waiting for player enumerates";
    SessionMessage m;
    std::uint32_t sender = 0;
    if (!TakeLobbyMessage(session, PID_PLAYERENUM, m, sender)) {
      SessionWaitStep();
      continue;
    }
    // Each player once, and never the host or this machine in another's name.
    const bool known = std::any_of(entries.begin(), entries.end(), [&](const EnumEntry& e) { return e.id == sender; });
    if (known || sender == session.ownId || sender == session.idTable[0]) continue;
    EnumEntry e{};
    PutName(e.name, sizeof e.name, m.body.name);
    e.id = sender;
    entries.push_back(e);
  }
  if (!session.host) {
    EnumEntry e{};
    PutName(e.name, sizeof e.name, session.ownName);
    e.id = session.ownId;
    entries.push_back(e);
  }
  // Ascending id is the order shared by the machines, whatever order the answers came in. If the
  // host is 40 and the others are 55, 12 and 30, they become players 2 (12), 3 (30) and 4 (55).
  std::sort(entries.begin(), entries.end(), [](const EnumEntry& a, const EnumEntry& b) { return a.id < b.id; });
  for (std::size_t i = 0; i < entries.size() && i + 1 < SESSION_MAXPLAYERS; ++i) {
    SessionPlayer& row = session.players[i + 1];
    ClearRow(row);
    std::memcpy(row.name, entries[i].name, sizeof entries[i].name);
    session.idTable[i + 1] = entries[i].id;
    // Entry i sits in row i + 1 because the host holds row 0, and numbers count from 1, hence i +
    // 2.
    if (!session.host && entries[i].id == session.ownId) session.ownNumber = static_cast<std::int32_t>(i) + 2;
  }
  if (session.host) session.nextPlayerNumber = count + 1;
  return nullptr;
}

// The row is picked by ownNumber - 1, so the number request has to succeed before the row is
// touched.
const char* TryCallHost(CommsSession& session) {
  if (!RequestPlayerNumber(session)) return "Host not responding";
  SessionPlayer& own = session.players[session.ownNumber - 1];
  ClearRow(own);
  PutName(own.name, sizeof own.name, session.ownName);
  own.state = PLAYER_PRESENT;
  return nullptr;
}

const char* TryWireplaySessionSetup(CommsSession& session) {
  InstallSessionTransport();
  LobbyPort& port = SessionLobbyPort(session);
  port.SetModes();

  // The own id.
  {
    const SessionDeadline deadline(kWaitMs);
    bool known = false;
    while (!known) {
      if (deadline.Passed()) return "Timeout waiting for WirePlay ID";
      lobby::WPRECV r;
      const int code = port.Recv(&r);
      if (code == lobby::WP_OWNID) {
        session.ownId = r.value;
        // An id of 0 does not end the wait, since 0 is used elsewhere as no valid sender.
        known = r.value != 0;
      } else if (code == lobby::WP_DATA) {
        // Messages that arrive before the own id is known are released unread.
        port.Free(r.data);
      } else if (code == lobby::WP_LEFT) {
        ReportLobbyResult(session);
      } else if (code == lobby::WP_LOST || code == lobby::WP_REFUSED) {
        return "Timeout waiting for WirePlay ID";  // lasting: no id will come
      } else {
        SessionWaitStep();
      }
    }
  }

  const int count = session.playerCount;
  if (count < 1 || count > SESSION_MAXPLAYERS) return "Timeout waiting for players";
  session.ownNumber = 0;
  std::memset(session.idTable, 0, sizeof session.idTable);
  std::memset(session.rowIds, 0, sizeof session.rowIds);
  for (SessionPlayer& p : session.players) ClearRow(p);
  PutName(session.players[0].name, sizeof session.players[0].name, session.hostName);
  // The host is recognised by name alone: the own name must equal the host name exactly, case
  // included.
  session.host = std::strncmp(session.ownName, session.hostName, sizeof session.ownName) == 0 ? 1 : 0;
  if (session.host) {
    session.ownNumber = 1;
    session.idTable[0] = session.ownId;
  }

  if (session.host) {
    // Each other player calls once (his calls are counted once).
    std::vector<std::uint32_t> callers;
    const SessionDeadline deadline(kPlayersWaitMs);
    // With a count of 1 there is nobody to wait for and the loop is skipped.
    while (static_cast<int>(callers.size()) < count - 1) {
      if (deadline.Passed()) return "Timeout waiting for players";
      SessionMessage m;
      std::uint32_t sender = 0;
      if (!TakeLobbyMessage(session, PID_CALLHOST, m, sender)) {
        SessionWaitStep();
        continue;
      }
      if (std::find(callers.begin(), callers.end(), sender) == callers.end()) callers.push_back(sender);
    }
    if (const char* why = TrySendHostEnum(session, 1)) return why;
    if (const char* why = TryCollectPlayerEnums(session)) return why;
  } else {
    const MessageBytes call = WriteCallHost(session.ownId);
    if (!SendLobbyUntil(session, call, kSendTries, 0)) return "Timeout calling host";
    bool lateJoiner = false;
    bool answered = false;
    const SessionDeadline deadline(kWaitMs);
    std::uint64_t nextCall = SessionClockMs() + 2000;
    while (!answered) {
      if (deadline.Passed()) return "Timeout waiting for host enumeration";
      std::uint8_t bytes[SESSION_RECEIVE_MAX];
      std::uint32_t length = sizeof bytes;
      lobby::WPRECV r;
      const int code = port.Recv(&r);
      if (code == lobby::WP_LEFT) {
        if (r.value == session.ownId) ReportLobbyResult(session);
        break;
      }
      if (code != lobby::WP_DATA) {
        if (code == lobby::WP_LOST || code == lobby::WP_REFUSED) return "Timeout waiting for host enumeration";
        // A host that was not listening yet hears the call again.
        if (SessionClockMs() >= nextCall) {
          SendToWireplay(session, call.bytes, call.length, true);
          nextCall = SessionClockMs() + 2000;
        }
        SessionWaitStep();
        continue;
      }
      // The sender's id is the upper 16 bits of the field: 0x00050001 comes from player 5.
      const std::uint32_t sender = r.from >> 16;
      // The length is cut to the local buffer before the copy, and missing data counts as length
      // 0, which the size check below rejects. The copy must come before the lobby's block is
      // freed.
      length = std::min<std::uint32_t>(r.data != nullptr ? r.length : 0, sizeof bytes);
      if (length != 0) std::memcpy(bytes, r.data, length);
      port.Free(r.data);
      SessionMessage m;
      if (sender == session.ownId || sender == 0 || length != SESSIONMESSAGE_SIZE ||
          SessionMessageId(bytes, length) != PID_HOSTENUM ||
          ReadSessionMessage(bytes, length, m) != SessionRead::READ || m.senderId != sender)
        continue;
      // Stored before the answers are collected, because the collection uses this entry to leave
      // the host out.
      session.idTable[0] = sender;
      // Number 0 marks an enumeration for a late joiner; the host's meeting enumeration is sent
      // with flag 1.
      lateJoiner = m.number == 0;
      if (const char* why = TrySendPlayerEnum(session)) return why;
      answered = true;
    }
    if (lateJoiner) {
      if (const char* why = TryCallHost(session)) return why;
    } else {
      if (const char* why = TryCollectPlayerEnums(session)) return why;
    }
  }

  // Reached only when the steps above raised no failure text, so a failed meeting does not set the
  // session active here.
  session.active = 1;
  session.multiplayer = 1;
  session.startReceived = 0;
  session.gameStarted = 1;
  session.announced = 0;
  session.inputDelay = 2;
  SessionLogOpened(session, true);
  SessionLogTable(session);
  return nullptr;
}

void WireplaySessionSetup(CommsSession& session) {
  if (const char* why = TryWireplaySessionSetup(session)) FATAL_MSG(LOBBYPATH_PATH, "%s", why);
}

// The result text must be handed over before the port is stopped.
void ReportLobbyResult(CommsSession& session) {
  char text[SESSION_RESULT_BYTES];
  BuildGameResultText(session, text);
  SessionLogResult(session, text);
  LobbyPort& port = SessionLobbyPort(session);
  port.SetResult(text);
  port.Stop();
}
