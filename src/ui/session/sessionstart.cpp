/*
 * Brings the machines of a multiplayer session from the lobby into the same game. StartSessionGame
 * closes the session to newcomers and runs a fixed handshake: count the players, agree on an order
 * of ids, pass on the host's settings, exchange pilot set-ups, then write the results into the
 * session, the mission record and the battlefield globals. Host and clients walk the same steps,
 * one side sending where the other waits, so a step moved on one side must move on the other.
 * Waits poll against a deadline, and messages that don't fit the current step are lost. The
 * remaining functions probe for vanished players, wait for the id table, draw the progress bars
 * and carry the battlefield broadcast.
 */
#include "ui/session/sessionstart.h"

#include <algorithm>
#include <cstring>

#include "bfields/bfglobals.h"
#include "bfields/persons.h"
#include "general/gamestate.h"
#include "general/sessionmsg.h"
#include "general/settings.h"
#include "graphics/draw2d.h"
#include "hardware/screenrec.h"
#include "platform/lobby.h"
#include "platform/session.h"
#include "ui/debrief/rosterops.h"
#include "ui/session/sessionlink.h"
#include "ui/session/sessionlink_internal.h"
#include "ui/session/sessionlog.h"

namespace {

constexpr std::uint64_t kWaitMs = 30000;
constexpr std::uint64_t kProbeMs = 10000;
constexpr std::uint64_t kBroadcastWaitMs = 60000;
constexpr int kGlobalPlayers = 7;
// Player 1's markings go to global 25, player 8's to global 32.
constexpr int kGlobalMarkingsBase = 24;  // + player number
constexpr int kSetupOffset = 14;         // a pilot's six set-up bytes

std::uint8_t* PilotSetup(MissionRecord& record, int pilot) { return record.Pilot(MR_ROSTER, pilot) + kSetupOffset; }

void SetGlobal(int index, std::int32_t value) { SetBFieldGlobal(ThePersons, index, value); }

bool SendBytes(CommsSession& s, const MessageBytes& m) { return SendSessionMessage(s, m.bytes, m.length); }

// Takes messages for up to 30 s until `take` accepts one; the rest are
// dropped. `take` gets the sender, the bytes and their length.
template <typename Take>
bool ReceiveUntil(CommsSession& s, Take take, std::uint64_t ms = kWaitMs) {
  // One deadline covers the whole wait, however many messages are refused; it does not restart
  // with each of them.
  const SessionDeadline deadline(ms);
  while (!deadline.Passed()) {
    std::uint8_t bytes[SESSION_RECEIVE_MAX];
    // Set anew each round: the call takes the buffer's capacity in this variable and leaves the
    // message's length in it.
    std::uint32_t length = sizeof bytes, sender = 0;
    if (!ReceiveSessionMessageFrom(s, bytes, length, sender)) {
      SessionWaitStep();
      continue;
    }
    if (take(sender, bytes, length)) return true;
  }
  return false;
}

// The lobby host asks the lobby server for the players' ids in its order.
int LobbyServerIds(CommsSession& s, std::uint32_t count) {
  LobbyPort& port = SessionLobbyPort(s);
  const std::uint8_t request[3] = {5, 0x88, 0};
  int waits = 0;
  while (port.Send(request, sizeof request, lobby::WP_TO_SERVER) != 0) {
    // The first ten failed sends are each followed by a one-second pause; the eleventh gives up.
    if (++waits > 10) return START_FAILED;
    const SessionDeadline gap(1000);
    while (!gap.Passed()) SessionWaitStep();
  }
  const SessionDeadline deadline(kWaitMs);
  while (!deadline.Passed()) {
    std::uint8_t bytes[SESSION_RECEIVE_MAX];
    std::uint32_t length = sizeof bytes, sender = 0;
    if (!ReceiveFromWireplay(s, bytes, length, false, sender)) {
      SessionWaitStep();
      continue;
    }
    std::uint32_t ids[SESSION_MAXPLAYERS] = {};
    // Only the server speaks as id 0; its list must be the players of this
    // game, each once, or it is not taken.
    if (sender != 0 || length % 2 != 0) continue;
    const int n = lobby::ReadServerIds(bytes, length, ids);
    // With exactly as many ids as players, each known and none repeated, the list can only be a
    // reordering of the id table.
    if (n < 0 || static_cast<std::uint32_t>(n) != count) continue;
    bool ours = true;
    for (int i = 0; i < n && ours; ++i) {
      ours = std::find(s.idTable, s.idTable + count, ids[i]) != s.idTable + count &&
             std::find(ids, ids + i, ids[i]) == ids + i && ids[i] != 0;
    }
    if (!ours) continue;
    s.orderedIdCount = n;
    std::memset(s.orderedIds, 0, sizeof s.orderedIds);
    std::memcpy(s.orderedIds, ids, sizeof(std::uint32_t) * static_cast<std::size_t>(n));
    // The host passes the order on to the clients, which wait for it in RunStart through
    // TakeServerIds. The second field carries the number of ids here, whereas the PID_PLAYERIDS
    // message carries the host's own id there.
    IdTableMessage m{PID_SERVERIDS, static_cast<std::uint32_t>(n), {}};
    std::memcpy(m.ids, s.orderedIds, sizeof m.ids);
    return SendBytes(s, WriteIdTableMessage(m)) ? START_OK : START_FAILED;
  }
  return START_FAILED;
}

// The handshake itself, returning at the first step that fails. Session fields set before that
// point keep their new values, so a caller must look at the result before using them. The mission
// record is written only after every set-up has arrived.
int RunStart(CommsSession& s, SettingsRecord& settings, MissionRecord& record, std::int16_t missionChoice,
             std::int32_t timeLimitChoice) {
  if (!s.active) return START_NO_SESSION;
  if (s.host && !DropMissingPlayers(s)) return START_NOT_READY;

  // Who is here, in the session's order.
  std::memset(s.presentNumbers, 0, sizeof s.presentNumbers);
  if (!s.lobbyLaunch) {
    dp::DirectPlay* dp = SessionInterface(s);
    if (dp == nullptr) return START_FAILED;
    const dp::HRESULT r = dp->EnumPlayers(
        nullptr,
        [](dp::DPID id, std::uint32_t, const dp::DPNAME*, std::uint32_t, void* context) {
          // The callback captures nothing, since it must convert to a plain function pointer; the
          // session comes in through the context argument.
          auto* session = static_cast<CommsSession*>(context);
          std::int32_t* slot = std::find(session->presentNumbers, session->presentNumbers + SESSION_MAXPLAYERS, 0);
          if (slot == session->presentNumbers + SESSION_MAXPLAYERS) return dp::DPENUMRET_CANCEL;
          // Translates the id into its player number. An id missing from the table leaves no
          // entry, so that player is not counted.
          for (int n = 1; n <= SESSION_MAXPLAYERS; ++n)
            if (id != 0 && session->idTable[n - 1] == id) {
              *slot = n;
              break;
            }
          return dp::DPENUMRET_OK;
        },
        &s, 0);
    if (dp::FAILED(r)) return START_FAILED;
  } else {
    for (int n = 1; n <= SESSION_MAXPLAYERS && s.idTable[n - 1] != 0; ++n) s.presentNumbers[n - 1] = n;
  }
  int count = 0;
  while (count < SESSION_MAXPLAYERS && s.presentNumbers[count] != 0) ++count;
  s.playersInGame = s.orderedIdCount = count;
  s.playerCount = static_cast<std::uint8_t>(count);
  if (count < 2) return START_TOO_FEW;

  if (s.host) {
    // Numbers run from 1 without gaps, so three players require the next free number to be 4.
    // Anything else means that the table and the players found disagree.
    if (count + 1 != s.nextPlayerNumber) return START_FAILED;
    for (int i = 0; i < count; ++i)
      if (s.players[i].state != PLAYER_PRESENT) return START_NOT_READY;
    IdTableMessage ids{PID_PLAYERIDS, s.ownId, {}};
    std::memcpy(ids.ids, s.idTable, sizeof ids.ids);
    if (!SendBytes(s, WriteStart(s.ownId, static_cast<std::uint32_t>(s.ownNumber))) ||
        !SendBytes(s, WriteIdTableMessage(ids)))
      return START_FAILED;
  }
  s.gameStarted = 1;

  // The order of the frame exchange's slots.
  if (!s.lobbyLaunch) {
    std::memset(s.orderedIds, 0, sizeof s.orderedIds);
    std::copy(s.idTable, s.idTable + count, s.orderedIds);
    // Ascending ids give every machine the same order without another message, provided their
    // tables hold the same ids.
    std::sort(s.orderedIds, s.orderedIds + count);
  } else if (s.host) {
    if (LobbyServerIds(s, static_cast<std::uint32_t>(count)) != START_OK) return START_FAILED;
  } else {
    const bool got = ReceiveUntil(s, [&](std::uint32_t sender, const std::uint8_t* bytes, std::uint32_t length) {
      return TakeServerIds(s, sender, bytes, length);
    });
    if (!got) return START_FAILED;
  }
  const auto own = static_cast<std::uint32_t>(s.ownNumber);
  DrawSessionProgress(s, true, own);

  std::int32_t timeChoice = timeLimitChoice;
  if (s.host) {
    if (!SendGameSettings(s, settings, missionChoice, timeLimitChoice, true)) return START_FAILED;
  } else {
    const bool got = ReceiveUntil(s, [&](std::uint32_t sender, const std::uint8_t* bytes, std::uint32_t length) {
      return TakeStartSettings(s, sender, bytes, length, settings, timeChoice);
    });
    if (!got) return START_FAILED;
  }
  DrawSessionProgress(s, false, own);
  if (!s.host) DrawSessionProgress(s, false, 1);

  const std::int32_t limit = SessionTimeLimit(timeChoice);
  if (limit < 0) return START_FAILED;
  s.timeLimitHundredths = limit;

  SessionPlayer& ownRow = s.players[own - 1];
  // The own row is filled before the exchange, because the loop that later fills the pilots reads
  // every set-up from the rows, the own one included.
  std::memcpy(ownRow.setup, PilotSetup(record, 0), SESSIONPLAYER_SETUP_BYTES);
  ownRow.markings = record.U8(MR_AIRCRAFTTYPE);
  // The byte is stored as a signed value: 200 arrives in the global as -56.
  SetGlobal(kGlobalMarkingsBase + static_cast<int>(own), static_cast<std::int8_t>(ownRow.markings));
  if (!SendPlayerSetup(s, record)) return START_FAILED;

  // Bit n stands for player n. As player 2 of 3 the mask starts at 4 with two missing; player 1
  // makes it 6, a repeat from player 1 is refused without counting, and player 3 ends the wait.
  std::uint32_t arrived = 1u << own;
  int missing = count - 1;
  const bool all =
      missing == 0 || ReceiveUntil(s, [&](std::uint32_t sender, const std::uint8_t* bytes, std::uint32_t length) {
        const std::uint32_t n = TakePlayerSetup(s, sender, bytes, length);
        // The range test comes first, as n is used below as a shift and as a row index.
        if (n == 0 || n > static_cast<std::uint32_t>(count) || (arrived & (1u << n)) != 0) return false;
        arrived |= 1u << n;
        DrawSessionProgress(s, false, n);
        SetGlobal(kGlobalMarkingsBase + static_cast<int>(n), static_cast<std::int8_t>(s.players[n - 1].markings));
        return --missing == 0;
      });
  if (!all) return START_FAILED;
  ownRow.state = PLAYER_SETUP;
  DrawSessionProgress(s, false, own);

  // Must precede the loop below, which overwrites pilot 0 with player 1's set-up.
  std::memcpy(s.savedSetup, PilotSetup(record, 0), SESSION_SAVED_SETUP_BYTES);
  s.savedSetupValid = 1;
  for (int i = 0; i < count; ++i) {
    std::memcpy(PilotSetup(record, i), s.players[i].setup, SESSIONPLAYER_SETUP_BYTES);
    if (static_cast<std::uint32_t>(i) + 1 == own) {
      // Slots count from 0: player 3 flies in slot 2.
      record.Set16(MR_OWNSLOT, static_cast<std::uint32_t>(i));
      record.Set16(MR_CHOSENSLOT, static_cast<std::uint32_t>(i));
    }
  }
  SetGlobal(kGlobalPlayers, count);
  for (int i = 0; i < SESSION_MAXPLAYERS; ++i) s.players[i].side = PlayerSideOf(s, static_cast<std::uint32_t>(i) + 1);
  s.afterGame = 1;
  s.announced = 0;
  for (int i = 0; i < SESSION_MAXPLAYERS; ++i) {
    std::memset(s.nameCopies[i], 0, SESSION_NAMECOPY_BYTES);
    std::strncpy(s.nameCopies[i], s.players[i].name, SESSION_NAMECOPY_BYTES - 1);
  }
  s.idsKnown = 1;
  s.lobbyLeavers = 0;
  // Totals and counters carry over from game to game while the game type stays the same.
  if (s.gameType != s.previousGameType) {
    std::memset(s.sideTotals, 0, sizeof s.sideTotals);
    for (SessionPlayer& p : s.players) std::memset(p.counters, 0, sizeof p.counters);
    s.previousGameType = s.gameType;
  }
  return START_OK;
}

}  // namespace

// In hundredths of a second: choice 0 is 5 minutes, then 10, 30 and 60. Any other choice gives -1,
// which RunStart takes as a failed start.
std::int32_t SessionTimeLimit(std::int32_t choice) {
  static constexpr std::int32_t limits[4] = {30000, 60000, 180000, 360000};
  return choice >= 0 && choice <= 3 ? limits[choice] : -1;
}

// Wraps RunStart so that each of its many exits passes through the same reopening and logging.
int StartSessionGame(CommsSession& session, SettingsRecord& settings, MissionRecord& record, std::int16_t missionChoice,
                     std::int32_t timeLimitChoice) {
  // From the call to start on, the host's session takes no new machine: the
  // flight gives no numbers. A start that fails opens it again.
  SetSessionJoinable(session, false);
  const int r = RunStart(session, settings, record, missionChoice, timeLimitChoice);
  if (r != START_OK) SetSessionJoinable(session, true);
  SessionLogStart(session, r);
  // A client out of the handshake for good this time reads its lobby again
  // (it would otherwise never see the host's next start or his leaving).
  if (!session.host && (r == START_TOO_FEW || r == START_NO_SESSION || r == START_FAILED)) session.startReceived = 0;
  return r;
}

// Sends each player but the host a one-byte message and removes those it can't be delivered to.
// False means somebody was removed, and RunStart then refuses this start. A lobby launch, or a
// session without an interface, is not probed and gives true.
bool DropMissingPlayers(CommsSession& session) {
  if (session.lobbyLaunch) return true;
  dp::DirectPlay* dp = SessionInterface(session);
  if (dp == nullptr) return true;
  bool none = true;
  for (int n = 2; n <= SESSION_MAXPLAYERS && session.idTable[n - 1] != 0;) {
    const std::uint32_t id = session.idTable[n - 1];
    const SessionDeadline deadline(kProbeMs);
    const std::uint8_t probe = 0;
    dp::HRESULT r;
    for (;;) {
      r = dp->Send(session.ownId, id, dp::DPSEND_GUARANTEED, &probe, 1);
      // A connection still busy after ten seconds counts as a player who has gone, which also ends
      // the retry loop.
      if (deadline.Passed()) r = dp::DPERR_INVALIDPLAYER;
      if (r != dp::DPERR_BUSY) break;
      SessionWaitStep();
    }
    if (r == dp::DPERR_INVALIDOBJECT || r == dp::DPERR_INVALIDPLAYER || r == dp::DPERR_SENDTOOBIG ||
        r == dp::DPERR_INVALIDPARAMS) {
      std::uint32_t mask = 0;
      HandlePlayerLeft(session, static_cast<std::uint32_t>(n), false, mask);
      SendBytes(session, WriteLeave(session.ownId, static_cast<std::uint32_t>(n), nullptr));
      none = false;
      continue;  // the later players moved up into this entry
    }
    ++n;
  }
  return none;
}

// Polls for up to 30 seconds until TakePlayerIds accepts a message. RunStart reads the id table
// without waiting for it, so the table has to be in place before a start.
bool WaitForPlayerIds(CommsSession& session) {
  const SessionDeadline deadline(kWaitMs);
  while (!deadline.Passed()) {
    std::uint8_t bytes[SESSION_RECEIVE_MAX];
    std::uint32_t length = 0, sender = 0;
    if (!ReceiveRaw(session, bytes, length, sender, nullptr, 0)) {
      SessionWaitStep();
      continue;
    }
    if (TakePlayerIds(session, sender, bytes, length)) return true;
  }
  return false;
}

void DrawSessionProgress(CommsSession& session, bool reset, std::uint32_t number) {
  SessionLinkState& link = LinkOf(session);
  if (reset) link.progress = 0;
  // Only the own number advances the bar, by 6 of its 36 pixels, and this happens even when there
  // is no screen to draw on. Another player's number paints the same progress into that player's
  // row.
  if (number == static_cast<std::uint32_t>(session.ownNumber) && link.progress < 36) link.progress += 6;
  if (number < 1 || number > SESSION_MAXPLAYERS || Screen == nullptr || Screen->origin == nullptr) return;
  // Rows are 17 pixels apart: player 3's bar starts at 298 + 34 = 332.
  const int top = 298 + 17 * static_cast<int>(number - 1);
  for (int y = top; y < top + 10; ++y)
    for (int x = 140; x < 140 + 36; ++x) PlotPixel(*Screen, x, y, x < 140 + link.progress ? 4 : 0);
}

std::int16_t SessionProgress(const CommsSession& session) { return LinkOf(session).progress; }

bool SendBattlefieldBroadcast(CommsSession& session, const void* message, std::uint32_t length) {
  // The lower bound matches the receiver, which ignores anything shorter than 8 bytes. The tag is
  // not checked here, but a message without it is never accepted there.
  if (!session.host || length < 8 || length > SESSION_RECEIVE_MAX) return false;
  return SendSessionMessage(session, message, length);
}

int WaitForBattlefieldBroadcast(CommsSession& session, std::uint8_t* out, std::uint32_t capacity,
                                std::uint32_t& length) {
  // Stays 0 when the wait fails.
  length = 0;
  const std::uint32_t host = session.idTable[0];
  const bool got = ReceiveUntil(
      session,
      [&](std::uint32_t sender, const std::uint8_t* bytes, std::uint32_t n) {
        // The tag, the state and the file number at least, from the host.
        if (n < 8 || sender == 0 || sender != host || SessionMessageId(bytes, n) != BATTLEFIELD_BROADCAST_TAG)
          return false;
        // A message longer than the caller's buffer is cut to fit, and the length reported is that
        // of the copied part.
        length = std::min(n, capacity);
        std::memcpy(out, bytes, length);
        return true;
      },
      kBroadcastWaitMs);
  return got ? START_OK : START_FAILED;
}
