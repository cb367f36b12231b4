/*
 * Carries a session's messages over one of two links, the DirectPlay session service or the online
 * lobby, chosen by the session's lobbyLaunch flag. What a session needs beside its own record,
 * such as the service interface, the lobby port and the departure flags, sits in a locked map
 * keyed by the session's address. A provider is selected first, then a session is hosted or
 * joined; after that the pump is called again and again to take messages, answer them and report
 * changes. Waits here are bounded by a deadline and run the replaceable idle step, so the window
 * stays alive. Closing comes before forgetting the link.
 */
#include "ui/session/sessionlink.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "general/gamestate.h"
#include "general/settings.h"
#include "general/winerror.h"
#include "graphics/wrapper.h"
#include "hardware/hardpub.h"
#include "hardware/screenrec.h"
#include "movecode/netplay.h"
#include "platform/headless.h"
#include "platform/lobby.h"
#include "platform/os.h"
#include "platform/session.h"
#include "ui/session/lobbypath.h"
#include "ui/session/sessionlink_internal.h"
#include "ui/session/sessionlog.h"
#include "ui/session/sessionstart.h"

// ---------------------------------------------------------------------------
// Time.

namespace {
// Declared ahead because the session clock below needs it before its definition.
bool OnHeadless();
}

// The headless backend has a manual clock, so time-outs must be measured on it. With the system's
// tick count there, deadlines would not follow the time the idle step adds.
std::uint64_t SessionClockMs() {
  if (OnHeadless()) return os::headless::Now();
  return os::GetTickCount64();
}

namespace {

// A timer with one deadline, used in two ways: a call with start true arms it and returns false,
// later calls with start false ask whether the time is over. The comparison is strict, so the
// moment of the deadline itself still counts as waiting.
struct OneShot {
  std::uint64_t deadline = 0;
  bool Run(bool start, std::uint32_t hundredths) {
    const std::uint64_t now = SessionClockMs();
    if (start) {
      // The duration is in hundredths of a second and the clock in milliseconds: 250 hundredths
      // puts the deadline 2500 ms ahead. The ull factor makes the product 64 bits wide, so a large
      // duration cannot overflow.
      deadline = now + 10ull * hundredths;
      return false;
    }
    return now > deadline;
  }
};
// Two separate timers, so arming the link's time-out does not move the one for frames.
OneShot linkTimer, frameTimer;

bool OnHeadless() {
  const char* backend = os::BackendName();
  return backend != nullptr && std::strcmp(backend, "headless") == 0;
}

// One step of a wait: gives up about a millisecond, keeps the window system content and redraws
// the screen now and then. It must return quickly, since the waiting loops test their deadlines
// between steps.
void DefaultIdle() {
  const bool headless = OnHeadless();
  if (headless) {
    // The peers are real machines (or processes) even here: a wait gives up
    // real time, and the manual clock moves on by as much, so a time-out
    // lasts as long as it does with a window. The queue is not looked at:
    // on this backend that would run the script's next lines and move the
    // clock a whole idle step for every millisecond given up.
    const auto before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto passed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
    // At least 1 ms is added, because a sleep measured as 0 would leave the manual clock standing
    // and the wait endless. At most 1000 ms is added, so a stall of 5 seconds counts as one.
    os::headless::AdvanceTime(static_cast<std::uint32_t>(std::clamp<long long>(passed, 1, 1000)));
  } else {
    // Events reach the window's queue (so the window system does not take
    // the program for hung) but wait there for the frame loop.
    os::MSG msg;
    // PM_NOREMOVE leaves the message in the queue; removing it here would lose input the frame
    // loop has yet to handle.
    os::PeekMessage(&msg, os::PM_NOREMOVE);
  }
  static std::uint64_t lastPresent = 0;
  const std::uint64_t now = SessionClockMs();
  // At most about ten redraws a second while waiting. The screen may not exist yet, so both it and
  // its pixels are tested first.
  if (now - lastPresent >= 100 && Screen != nullptr && Screen->origin != nullptr) {
    lastPresent = now;
    PresentFrame(*Screen);
  }
  // The headless branch has already slept for its millisecond.
  if (!headless) os::Sleep(1);
}

SessionIdleFn idleStep = DefaultIdle;

}  // namespace

bool LinkTimeout(bool start, std::uint32_t hundredths) { return linkTimer.Run(start, hundredths); }
bool FrameTimeout(bool start, std::uint32_t hundredths) { return frameTimer.Run(start, hundredths); }

// Null brings back the default step, so idleStep can be called without a test.
void SetSessionIdle(SessionIdleFn idle) { idleStep = idle != nullptr ? idle : DefaultIdle; }
void SessionWaitStep() { idleStep(); }

// ---------------------------------------------------------------------------
// What a session holds beside its record.

namespace {

// Passes the port's calls straight to the process's one lobby client. It holds no state, so a
// single instance serves the sessions that have no port of their own.
class ProcessPort final : public LobbyPort {
 public:
  void SetModes() override {
    lobby::wpSetDataMode(1);
    lobby::wpSetRemoteDataMode(0);
    lobby::wpSetRemoteCredit(1);
  }
  int Recv(lobby::WPRECV* record) override { return lobby::wpRecv(record); }
  void Free(const void* data) override { lobby::wpFree(data); }
  std::int16_t Send(const void* buffer, std::uint32_t length, std::int32_t target) override {
    return lobby::wpSendData(buffer, length, target);
  }
  std::int16_t SetResult(const char* text) override { return lobby::wpSetResult(text); }
  void Stop() override { lobby::wpStop(); }
};

// Guards the map's structure only. The state a lookup returns is used after the lock is released.
std::mutex linksLock;
std::map<const CommsSession*, SessionLinkState>& Links() {
  // Built on first use, so it does not depend on the order in which static objects of different
  // files are set up.
  static std::map<const CommsSession*, SessionLinkState> links;
  return links;
}

}  // namespace

// Finds the session's link state and creates an empty one the first time. A std::map does not move
// its entries, so the reference stays valid while other sessions come and go, until
// ForgetSessionLink erases this one. The key is the address: a session that is copied or moved
// does not take its link along.
SessionLinkState& LinkOf(const CommsSession& session) {
  std::lock_guard<std::mutex> lock(linksLock);
  return Links()[&session];
}

LobbyPort& ProcessLobbyPort() {
  static ProcessPort port;
  return port;
}

// Only the pointer is kept, so the port must outlive its use by this session. Null returns the
// session to the process's own port.
void SetSessionLobbyPort(const CommsSession& session, LobbyPort* port) { LinkOf(session).lobby = port; }

LobbyPort& SessionLobbyPort(const CommsSession& session) {
  LobbyPort* port = LinkOf(session).lobby;
  return port != nullptr ? *port : ProcessLobbyPort();
}

dp::DirectPlay* SessionInterface(const CommsSession& session) { return LinkOf(session).dp; }

// Erases the link state and gives up its interface. References from LinkOf are dead afterwards. A
// session without an entry is left alone, and none is created for it, unlike with LinkOf.
void ForgetSessionLink(const CommsSession& session) {
  dp::DirectPlay* dp = nullptr;
  {
    std::lock_guard<std::mutex> lock(linksLock);
    auto it = Links().find(&session);
    if (it == Links().end()) return;
    dp = it->second.dp;
    Links().erase(it);
  }
  // Released after the lock is dropped, so whatever the release does, it does not hold up other
  // lookups or run into the same lock.
  if (dp != nullptr) dp->Release();
}

// ---------------------------------------------------------------------------
// The transport.

namespace {

bool TransportSend(CommsSession& session, const void* message, std::uint32_t length) {
  return SendSessionMessageNow(session, message, length);
}

// The transport's receive has no place for a sender, so the id is dropped here.
bool TransportReceive(CommsSession& session, void* buffer, std::uint32_t& length) {
  std::uint32_t sender = 0;
  return ReceiveSessionMessageFrom(session, buffer, length, sender);
}

constexpr std::uint64_t kSendRetryMs = 30000;
constexpr std::uint64_t kLobbyRetryGapMs = 1000;

// Sleeps in idle steps rather than in one piece, so the screen is still redrawn and events still
// looked at during the gap.
void WaitMs(std::uint64_t ms) {
  const SessionDeadline gap(ms);
  while (!gap.Passed()) SessionWaitStep();
}

// Cuts a received message to the caller's capacity.
void Deliver(const std::uint8_t* bytes, std::uint32_t length, void* buffer, std::uint32_t& capacity) {
  // On entry capacity is the room in the buffer, on return the bytes copied. A message of 300
  // bytes for a buffer of 256 delivers 256, and the rest is lost. For length 0 the copy is
  // skipped, so bytes may then be null.
  const std::uint32_t n = std::min(length, capacity);
  if (n != 0) std::memcpy(buffer, bytes, n);
  capacity = n;
}

}  // namespace

void InstallSessionTransport() { SetSessionTransport({TransportSend, TransportReceive}); }

// Blocks until the message is handed to the link, the link refuses it for good, or the retry time
// is over. The deadline is tested after an attempt, so at least one is made.
bool SendSessionMessageNow(CommsSession& session, const void* message, std::uint32_t length) {
  const SessionDeadline deadline(kSendRetryMs);
  for (;;) {
    if (session.lobbyLaunch) {
      // Here a failure of whatever kind is tried again after a gap of a second. A failure at 29.5
      // seconds still waits its gap and gets one more attempt at about 30.5, after which the
      // deadline ends it.
      if (SendToWireplay(session, message, length, true)) return true;
      if (deadline.Passed()) return false;
      WaitMs(kLobbyRetryGapMs);
    } else {
      dp::DirectPlay* dp = SessionInterface(session);
      if (dp == nullptr) return false;
      const dp::HRESULT r = dp->Send(session.ownId, dp::DPID_ALLPLAYERS, dp::DPSEND_GUARANTEED, message, length);
      if (r == dp::DP_OK) return true;
      // Only a full queue passes; anything else will not get better.
      if (r != dp::DPERR_BUSY || deadline.Passed()) return false;
      SessionWaitStep();
    }
  }
}

// Takes one message from whichever link the session uses. The buffer must hold SESSION_RECEIVE_MAX
// bytes, as no size is passed. False means there is nothing for the caller: an empty queue, an
// error, or a service notice, which only a caller with a note can tell apart. The flags matter on
// the session service alone.
bool ReceiveRaw(CommsSession& session, std::uint8_t* buffer, std::uint32_t& length, std::uint32_t& sender,
                SessionSystemNote* note, std::uint32_t flags) {
  if (note != nullptr) *note = {};
  length = 0;
  sender = 0;
  if (session.lobbyLaunch) {
    std::uint32_t n = SESSION_RECEIVE_MAX;
    if (!ReceiveFromWireplay(session, buffer, n, false, sender)) return false;
    length = n;
    return true;
  }
  dp::DirectPlay* dp = SessionInterface(session);
  if (dp == nullptr) return false;
  // With DPRECEIVE_TOPLAYER the receiver is an input: only messages for this player are taken. The
  // sender is filled in by the call.
  dp::DPID from = 0, to = session.ownId;
  std::uint32_t n = SESSION_RECEIVE_MAX;
  if (dp->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER | flags, buffer, &n) != dp::DP_OK) return false;
  length = n;
  sender = from;
  if (from == dp::DPID_SYSMSG) {
    // The service's own notice: read for what it says, not returned.
    if (note != nullptr && n >= 4) {
      // Copied bytewise, since the buffer has no alignment. A notice of 4 to 7 bytes gives its
      // type but leaves the id at 0, which the pump does not take for a player.
      std::memcpy(&note->type, buffer, 4);
      if (n >= 8) std::memcpy(&note->id, buffer + 4, 4);
    }
    return false;
  }
  return true;
}

// Receives a message for the session screens and handles the synchronising ones on the spot. False
// therefore does not prove the queue empty: a sync, a short message or a notice may just have been
// consumed. The capacity is changed only when a message is delivered.
bool ReceiveSessionMessageNoted(CommsSession& session, void* buffer, std::uint32_t& capacity, std::uint32_t& sender,
                                SessionSystemNote* note) {
  std::uint8_t bytes[SESSION_RECEIVE_MAX];
  std::uint32_t length = 0;
  if (!ReceiveRaw(session, bytes, length, sender, note, 0)) return false;
  // Too short to carry an id (the start's reachability probe): never returned.
  if (length < 4) return false;
  if (SessionMessageId(bytes, length) == PID_SYNC) {
    TakeSync(session, sender);
    return false;
  }
  Deliver(bytes, length, buffer, capacity);
  return true;
}

bool ReceiveSessionMessageFrom(CommsSession& session, void* buffer, std::uint32_t& capacity, std::uint32_t& sender) {
  return ReceiveSessionMessageNoted(session, buffer, capacity, sender, nullptr);
}

// Takes the next message only if it comes from the given player, and only once the game has
// started. On the session service this takes two receives: a peek to learn the sender, then the
// real one.
bool ReceiveFromPlayer(CommsSession& session, std::uint32_t playerId, void* buffer, std::uint32_t& capacity) {
  if (!session.gameStarted) return false;
  std::uint8_t bytes[SESSION_RECEIVE_MAX];
  std::uint32_t length = 0, sender = 0;
  if (!session.lobbyLaunch) {
    if (!ReceiveRaw(session, bytes, length, sender, nullptr, dp::DPRECEIVE_PEEK)) return false;
    if (sender != playerId) return false;  // left queued for its own receive
  }
  // On the session service this removes the message just peeked at and fills the same buffer
  // again, so length and sender are set afresh.
  if (!ReceiveRaw(session, bytes, length, sender, nullptr, 0)) return false;
  if (length < 4) return false;
  Deliver(bytes, length, buffer, capacity);
  return true;
}

// The port reports success as 0, which becomes true here.
bool SendToWireplay(CommsSession& session, const void* buffer, std::uint32_t length, bool toAll) {
  return SessionLobbyPort(session).Send(buffer, length, toAll ? lobby::WP_TO_ALL : lobby::WP_TO_FRAMES) == 0;
}

#define SESSIONLINK_PATH "C:ui\\sessionlink"

// Takes one event from the lobby. Only data returns true; a departure is recorded in the session's
// link state, where the pump finds it after this has returned false.
bool ReceiveFromWireplay(CommsSession& session, void* buffer, std::uint32_t& capacity, bool acceptOwn,
                         std::uint32_t& sender) {
  LobbyPort& port = SessionLobbyPort(session);
  lobby::WPRECV r;
  const int code = port.Recv(&r);
  switch (code) {
    case lobby::WP_DATA: {
      // The sender's id is in the upper 16 bits: a from of 0x00050000 is player id 5.
      const std::uint32_t from = r.from >> 16;
      const bool own = from == session.ownId;
      if (own && !acceptOwn) {
        // The lobby client owns the data block, so it must be handed back on this path as well as
        // after the copy.
        port.Free(r.data);
        return false;
      }
      // Null data counts as length 0, whatever length the record gives. The copy has to come
      // before the block is freed.
      Deliver(static_cast<const std::uint8_t*>(r.data), r.data != nullptr ? r.length : 0, buffer, capacity);
      port.Free(r.data);
      sender = from;
      return true;
    }
    case lobby::WP_LEFT: {
      // The one who left is this player himself, so no row is removed; the result is reported
      // instead.
      if (r.value == session.ownId) {
        ReportLobbyResult(session);
        return false;
      }
      for (std::uint32_t n = 1; n <= SESSION_MAXPLAYERS; ++n)
        if (session.idTable[n - 1] != 0 && session.idTable[n - 1] == r.value) {
          // The id 0 marks an empty place in the table and is passed over in the search. The
          // changes are gathered in the link's own mask, because a receive has no mask from its
          // caller.
          SessionLinkState& link = LinkOf(session);
          const bool inFlight = session.players[n - 1].state == PLAYER_SETUP;
          if (n == 1 && !session.host) {
            // The host's program is gone without a word: his game is over.
            // A running flight counts him out; the lobby is not renumbered
            // (nobody would be its host), it ends on its next pass.
            if (inFlight) HandlePlayerLeft(session, n, true, link.leftMask);
            link.hostGone = true;
            break;
          }
          HandlePlayerLeft(session, n, inFlight, link.leftMask);
          // Set only outside a flight, where the pump must report that a row has gone.
          if (!inFlight) link.playerLeft = true;
          break;
        }
      return false;
    }
    case lobby::WP_NOTHING:
    case lobby::WP_CONNECTING:
    case lobby::WP_OWNID:
      return false;
    default:
      // Why the link went (the lobby client's reason), for whoever reads
      // the run's output: the failure's own text is the same for every cause.
      if (const std::string why = lobby::LastError(); !why.empty())
        std::fprintf(stderr, "the lobby link is lost: %s\n", why.c_str());
      FATAL_MSG(SESSIONLINK_PATH, "Error receiving from wireplay server");
  }
}

// Takes a player out by his number, 1 to SESSION_MAXPLAYERS; other numbers are ignored. In flight
// he is only counted out and noted as a leaver, and his row stays. Otherwise the row is removed
// and the change mask updated.
void HandlePlayerLeft(CommsSession& session, std::uint32_t number, bool inFlight, std::uint32_t& changeMask) {
  if (number < 1 || number > SESSION_MAXPLAYERS) return;
  if (inFlight) {
    // A running flight parks his aircraft and counts him out itself, once.
    if (!NetSessionLeft(static_cast<int>(number)) && session.playersInGame > 0) --session.playersInGame;
    // One bit for each player number: number 3 sets bit 2, the value 4.
    session.lobbyLeavers |= 1u << (number - 1);
    return;
  }
  changeMask |= SESSION_CHANGE_ALL;
  SessionLogLeft(session, number);
  // Read before the row is removed, while the table still holds his id. Only the host on the
  // session service destroys the player there, and not his own.
  const std::uint32_t id = session.idTable[number - 1];
  if (session.host && !session.lobbyLaunch && id != 0 && id != session.ownId) {
    if (dp::DirectPlay* dp = SessionInterface(session)) dp->DestroyPlayer(id);
  }
  RemoveSessionPlayer(session, number, changeMask);
}

// The side follows from the chosen markings: 2, 3 and 7 give side 0, others side 1, so a choice of
// 5 is side 1. A number outside the table gives 1 as well, without reading a row.
int PlayerSideOf(const CommsSession& session, std::uint32_t number) {
  if (number < 1 || number > SESSION_MAXPLAYERS) return 1;
  const std::uint8_t choice = session.players[number - 1].markings;
  return choice == 2 || choice == 3 || choice == 7 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// What this player tells the others.

namespace {

std::uint32_t OwnNumber(const CommsSession& s) { return static_cast<std::uint32_t>(s.ownNumber); }

// Null until this player has a valid number, so callers test it before they touch the row.
SessionPlayer* OwnRow(CommsSession& s) {
  if (s.ownNumber < 1 || s.ownNumber > SESSION_MAXPLAYERS) return nullptr;
  return &s.players[s.ownNumber - 1];
}

bool Send(CommsSession& s, const MessageBytes& m) { return SendSessionMessage(s, m.bytes, m.length); }

// Zeroes the whole field first, so no old bytes stay behind the name and the terminator is already
// in place. The copy stops at SESSION_NAME_CHARS or one short of the field, whichever comes first.
// Null gives an empty name.
void PutName(char* to, std::size_t size, const char* from) {
  std::memset(to, 0, size);
  if (from == nullptr) return;
  std::size_t n = 0;
  while (n < SESSION_NAME_CHARS && n + 1 < size && from[n] != '\0') ++n;
  std::memcpy(to, from, n);
}

}  // namespace

void SendMarkingsState(CommsSession& session, const MissionRecord& record, int entering) {
  SessionPlayer* own = OwnRow(session);
  if (!session.active || own == nullptr) return;
  // The markings go into the row first, since PlayerSideOf reads them from there. In the other
  // order the side sent would belong to the previous choice.
  own->markings = record.U8(MR_AIRCRAFTTYPE);
  own->side = PlayerSideOf(session, OwnNumber(session));
  Send(session, WriteMarkings(session.ownId, OwnNumber(session), entering == 1 ? 1 : 0, own->side, own->markings));
}

void SendOwnMarkingsState(CommsSession& session, int entering) { SendMarkingsState(session, MissionRec, entering); }

// Sends the setup bytes out of the mission record together with the aircraft type. Unlike the
// markings, nothing is stored in this player's own row.
bool SendPlayerSetup(CommsSession& session, const MissionRecord& record) {
  if (!session.active) return false;
  std::uint8_t setup[SESSIONPLAYER_SETUP_BYTES];
  std::memcpy(setup, record.bytes + MR_ROSTER + 14, sizeof setup);
  return Send(session, WritePlayerSetup(session.ownId, OwnNumber(session), setup, record.U8(MR_AIRCRAFTTYPE)));
}

// Stores the line in the own row without sending it. It is cut to the field less one byte, and the
// zeroing before keeps that last byte as terminator. Null clears the line.
void SetChatLine(CommsSession& session, const char* text) {
  SessionPlayer* own = OwnRow(session);
  if (!session.active || own == nullptr) return;
  std::memset(own->chat, 0, sizeof own->chat);
  if (text != nullptr) std::strncpy(own->chat, text, sizeof own->chat - 1);
}

// Sends and logs the line as stored in the row, not the caller's text, so others see the same cut
// version as this player.
void SendChatLine(CommsSession& session, const char* text) {
  SetChatLine(session, text);
  SessionPlayer* own = OwnRow(session);
  if (!session.active || own == nullptr) return;
  SessionLogChat(session, own->chat);
  Send(session, WriteChat(session.ownId, OwnNumber(session), *own));
}

// Fills the destination with a terminated name, cut to whichever is shorter, the destination or
// the row's field. Without a valid number the result is an empty string.
void CopyOwnPlayerName(const CommsSession& session, char* destination, std::size_t size) {
  if (destination == nullptr || size == 0) return;
  if (session.ownNumber < 1 || session.ownNumber > SESSION_MAXPLAYERS) {
    destination[0] = '\0';
    return;
  }
  const char* name = session.players[session.ownNumber - 1].name;
  std::size_t n = 0;
  while (n + 1 < size && n < sizeof session.players[0].name - 1 && name[n] != '\0') ++n;
  std::memcpy(destination, name, n);
  destination[n] = '\0';
}

// ---------------------------------------------------------------------------
// Providers and sessions.

namespace {

bool ContainsAny(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (text.find(w) != std::string::npos) return true;
  return false;
}

dp::GUID ApplicationGuid() {
  dp::GUID g;
  std::memcpy(&g, SessionApplicationGuid, sizeof g);
  return g;
}

// Gives up the service interface but keeps the rest of the link state, such as the lobby port. The
// pointer is cleared so that SessionInterface reports none and it is not released a second time.
void ReleaseInterface(CommsSession& session) {
  SessionLinkState& link = LinkOf(session);
  if (link.dp != nullptr) link.dp->Release();
  link.dp = nullptr;
  session.directPlay = 0;
}

int CountFilled(const SessionNameSlot* slots, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (slots[i][0] != '\0') ++count;
  return count;
}

void PutSlot(SessionNameSlot& slot, const char* name) { PutName(slot, sizeof slot, name); }

}  // namespace

void InitSession(CommsSession& session) {
  InstallSessionTransport();
  session.selectedProvider = -1;
  FreeProviderList(session);
  session.active = 0;
  session.gameStarted = 0;
}

// Both provider indices point into the list, so they are reset along with it.
void FreeProviderList(CommsSession& session) {
  session.providers.clear();
  session.chosenProvider = -1;
  session.selectedProvider = -1;
}

// Rebuilds the list of service providers and shows their names in the slots. The old number is
// taken before the list is freed, because the changed flag compares the two.
void EnumerateServiceProviders(CommsSession& session, SessionNameSlot* slots, int& count, bool& changed) {
  const std::size_t before = session.providers.size();
  FreeProviderList(session);
  for (int i = 0; i < SESSION_PROVIDER_SLOTS; ++i) slots[i][0] = '\0';
  std::vector<SessionProvider> found;
  // The callback captures nothing, so it can be passed as a plain function; the vector reaches it
  // through the context pointer. Returning DPENUMRET_OK asks for the next provider, also after one
  // that was skipped.
  const dp::HRESULT r = dp::DirectPlayEnumerate(
      [](const dp::GUID* guid, const char* name, std::uint32_t, std::uint32_t, void* context) {
        if (guid == nullptr || name == nullptr) return dp::DPENUMRET_OK;
        std::string lower(name);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The name was put in lower case first, so this catches the lobby's own provider in
        // whatever case it is written. It is reached by the lobby launch and not through this
        // list.
        if (lower.find("ireplay") != std::string::npos) return dp::DPENUMRET_OK;
        SessionProvider p;
        std::memcpy(p.guid, guid, sizeof p.guid);
        p.name = name;
        static_cast<std::vector<SessionProvider>*>(context)->push_back(std::move(p));
        return dp::DPENUMRET_OK;
      },
      &found);
  if (dp::FAILED(r)) {
    changed = false;
    return;
  }
  session.providers = std::move(found);
  for (std::size_t i = 0; i < session.providers.size() && i < SESSION_PROVIDER_SLOTS; ++i)
    PutSlot(slots[i], session.providers[i].name.c_str());
  count = static_cast<int>(session.providers.size());
  changed = session.providers.size() != before;
}

// Creates the interface for a provider from the list, matched by its exact name. The old interface
// goes first, so after a failure the session has none and selectedProvider is -1.
bool SelectServiceProvider(CommsSession& session, const char* name) {
  ReleaseInterface(session);
  session.selectedProvider = -1;
  if (name == nullptr) return false;
  const std::string wanted(name);
  if (ContainsAny(wanted, {"ireplay", "irePlay", "IREPLAY"})) return false;
  int index = -1;
  for (std::size_t i = 0; i < session.providers.size(); ++i)
    if (session.providers[i].name == wanted) {
      index = static_cast<int>(i);
      break;
    }
  if (index < 0) return false;
  dp::GUID guid;
  std::memcpy(&guid, session.providers[index].guid, sizeof guid);
  dp::DirectPlay* dp = nullptr;
  if (dp::DirectPlayCreate(&guid, &dp, nullptr) != dp::DP_OK || dp == nullptr) return false;
  // Recorded only after the interface exists, so a valid index goes with a usable interface.
  session.selectedProvider = index;
  LinkOf(session).dp = dp;
  session.directPlay = 1;
  return true;
}

// Refreshes the list of open sessions, and does nothing unless a list was requested. The slots are
// both input and output: the names left from the last pass are counted before they are cleared, to
// tell whether the number changed.
void EnumerateSessions(CommsSession& session, SessionNameSlot* slots, int& count, bool& changed) {
  if (session.sessionListRequest != 1) return;
  dp::DPSESSIONDESC2 desc{};
  desc.dwSize = 80;
  desc.guidApplication = ApplicationGuid();
  const int before = CountFilled(slots, SESSION_LIST_SLOTS);
  for (int i = 0; i < SESSION_LIST_SLOTS; ++i) slots[i][0] = '\0';
  session.listCursor = 0;
  // The cursor and the free count move together, and their sum stays SESSION_LIST_SLOTS. Sessions
  // found after the last slot is filled are passed over.
  session.listFree = SESSION_LIST_SLOTS;
  if (Screen != nullptr) FlipToGDI(*Screen);
  if (dp::DirectPlay* dp = SessionInterface(session)) {
    struct Context {
      CommsSession* session;
      SessionNameSlot* slots;
    } context{&session, slots};
    dp->EnumSessions(
        &desc, 0,
        [](const dp::DPSESSIONDESC2* d, std::uint32_t*, std::uint32_t flags, void* c) {
          // A time-out ends the search here; asking for more would start another wait.
          if (d == nullptr || (flags & dp::DPESC_TIMEDOUT) != 0) return dp::DPENUMRET_CANCEL;
          auto* ctx = static_cast<Context*>(c);
          CommsSession& s = *ctx->session;
          if (s.listFree > 0 && s.listCursor >= 0 && s.listCursor < SESSION_LIST_SLOTS) {
            PutSlot(ctx->slots[s.listCursor], d->sessionName);
            ++s.listCursor;
            --s.listFree;
          }
          return dp::DPENUMRET_OK;
        },
        &context, 0);
  }
  count = CountFilled(slots, SESSION_LIST_SLOTS);
  changed = count != before;
}

void SetHostConnection(CommsSession& session) { session.connectionKind = SESSION_CONNECT_HOST; }
void SetJoinConnection(CommsSession& session) { session.connectionKind = SESSION_CONNECT_JOIN; }

// ---------------------------------------------------------------------------
// Hosting and joining.

namespace {

constexpr std::uint64_t kJoinWaitMs = 30000;

void ClearTables(CommsSession& s) {
  s.ownNumber = 0;
  s.hostReplyId = 0;
  std::memset(s.idTable, 0, sizeof s.idTable);
  std::memset(s.rowIds, 0, sizeof s.rowIds);
  std::memset(s.presentNumbers, 0, sizeof s.presentNumbers);
}

// Empties the player rows but carries their rowItems over, which are copied out before the
// clearing and put back after it.
void ClearRows(CommsSession& s) {
  for (SessionPlayer& p : s.players) {
    std::int32_t items[SESSIONPLAYER_ROW_ITEMS];
    std::memcpy(items, p.rowItems, sizeof items);
    ClearSessionPlayer(p);
    std::memcpy(p.rowItems, items, sizeof items);
  }
}

// Opens or joins a session, creates this player in it, gets his number and sets up the record for
// the first pump. It returns SESSION_OPEN or the code of the step that failed. Where a step fails
// after the session was opened, the session is closed again, while the interface stays for another
// try.
int HostOrJoin(CommsSession& session, const char* ownName, const char* sessionName) {
  InstallSessionTransport();
  if (ownName == nullptr || ownName[0] == '\0') return SESSION_NO_NAME;
  char name[SESSION_NAME_CHARS + 1];
  PutName(name, sizeof name, ownName);
  dp::DirectPlay* dp = SessionInterface(session);
  ClearTables(session);
  session.idsKnown = 0;

  dp::DPSESSIONDESC2 desc{};
  desc.dwSize = 80;
  desc.guidApplication = ApplicationGuid();
  if (session.connectionKind == SESSION_CONNECT_HOST) {
    // Eight numbered players and the host's nameless one, and room for a
    // ninth joiner to hear from the host that the session is full.
    desc.dwMaxPlayers = 10;
    desc.dwFlags |= dp::DPSESSION_KEEPALIVE;
    // The session is listed under its host's name, and that is what a joiner gives as the session
    // name.
    PutName(desc.sessionName, sizeof desc.sessionName, name);
    if (Screen != nullptr) FlipToGDI(*Screen);
    // Marks that a service call that may block is under way. It is cleared straight after the
    // call, before the result is looked at, so a failure does not leave it set.
    session.directPlayCall = 1;
    const dp::HRESULT r = dp != nullptr ? dp->Open(&desc, dp::DPOPEN_CREATE) : dp::DPERR_INVALIDOBJECT;
    session.directPlayCall = 0;
    if (r != dp::DP_OK) return SESSION_CREATE_FAILED;
    session.host = 1;
  } else if (session.connectionKind == SESSION_CONNECT_JOIN) {
    if (sessionName == nullptr || sessionName[0] == '\0') return SESSION_NO_SESSION_NAME;
    char wanted[SESSION_NAME_CHARS + 1];
    PutName(wanted, sizeof wanted, sessionName);
    PutName(desc.sessionName, sizeof desc.sessionName, wanted);
    if (Screen != nullptr) FlipToGDI(*Screen);
    if (dp == nullptr) return SESSION_ENUM_FAILED;
    struct Find {
      const char* wanted;
      dp::DPSESSIONDESC2 found;
      bool any;
    } find{wanted, {}, false};
    const dp::HRESULT e = dp->EnumSessions(
        &desc, 1000,
        [](const dp::DPSESSIONDESC2* d, std::uint32_t*, std::uint32_t flags, void* c) {
          if (d == nullptr || (flags & dp::DPESC_TIMEDOUT) != 0) return dp::DPENUMRET_CANCEL;
          auto* f = static_cast<Find*>(c);
          // Compares names over the full field; the first session that matches ends the search.
          if (std::strncmp(d->sessionName, f->wanted, sizeof d->sessionName) != 0) return dp::DPENUMRET_OK;
          f->found = *d;
          f->any = true;
          return dp::DPENUMRET_CANCEL;
        },
        &find, 0);
    // Tested before the general failure, since it is a failure code itself and would otherwise be
    // reported as a failed search.
    if (e == dp::DPERR_NOSESSIONS) return SESSION_NOT_FOUND;
    if (dp::FAILED(e)) return SESSION_ENUM_FAILED;
    // The description found carries the instance id of that session, which DirectPlay needs to
    // join it; the one built above has only the application and the name.
    if (find.any) desc = find.found;
    if (Screen != nullptr) FlipToGDI(*Screen);
    session.directPlayCall = 1;
    // A name no open session has finds nothing to open.
    const dp::HRESULT r = find.any ? dp->Open(&desc, dp::DPOPEN_JOIN) : dp::DPERR_NOCONNECTION;
    session.directPlayCall = 0;
    if (r != dp::DP_OK) return SESSION_JOIN_FAILED;
    session.host = 0;
  } else {
    return SESSION_BAD_KIND;
  }

  // The host himself takes number 1, so the first joiner gets 2.
  if (session.host) session.nextPlayerNumber = 2;
  dp::DPNAME player{16, 0, name, name};
  bool created = true;
  // The nameless player exists only at the host, and the answers to join requests are sent from
  // it.
  if (session.host) created = dp->CreatePlayer(&session.hostReplyId, nullptr, nullptr, nullptr, 0, 0) == dp::DP_OK;
  dp::DPID own = 0;
  created = created && dp->CreatePlayer(&own, &player, nullptr, nullptr, 0, 0) == dp::DP_OK;
  if (!created) {
    dp->Close();
    return SESSION_PLAYER_FAILED;
  }
  // Must be set before a number is requested: the request carries this id, and receiving filters
  // on it.
  session.ownId = own;

  dp::DPCAPS caps{};
  caps.dwSize = 40;
  // Both are needed for the slow class: a reported latency above 100 and one of the provider names
  // below. At exactly 100 the class stays as it was.
  if (dp->GetCaps(&caps, 0) == dp::DP_OK && caps.dwLatency > 100 && session.selectedProvider >= 0 &&
      session.selectedProvider < static_cast<std::int32_t>(session.providers.size())) {
    // A slow line: the serial provider, or ours over the network.
    const std::string& provider = session.providers[session.selectedProvider].name;
    if (ContainsAny(provider, {"erial", "ERIAL"}) || provider == "UDP") session.linkClass = 2;
  }

  if (!session.host) {
    if (!RequestPlayerNumber(session)) {
      dp->Close();
      return SESSION_NOT_FOUND;
    }
  } else {
    // The host needs no request, as nobody else gives out numbers; he enters himself in the table.
    session.ownNumber = 1;
    session.idTable[0] = session.ownId;
  }

  // Makes the first pass of the pump introduce this player to the others.
  session.announced = 0;
  ClearRows(session);
  SessionPlayer& ownRow = session.players[session.ownNumber - 1];
  std::memcpy(ownRow.name, name, sizeof name);
  ownRow.state = PLAYER_PRESENT;
  session.active = 1;
  session.multiplayer = 1;
  session.startReceived = 0;
  session.idsKnown = 0;
  session.lobbyLeavers = 0;
  SessionLogOpened(session, false);
  SessionLogTable(session);
  return SESSION_OPEN;
}

}  // namespace

// Wraps the work so that a failure is logged in one place, whichever step returned it.
int HostOrJoinSession(CommsSession& session, const char* ownName, const char* sessionName) {
  const int code = HostOrJoin(session, ownName, sessionName);
  if (code != SESSION_OPEN) SessionLogOpenFailed(session, code);
  return code;
}

// Opens or shuts the session to new joiners. Only a host on the session service can do this; in
// other cases the call does nothing.
void SetSessionJoinable(CommsSession& session, bool joinable) {
  if (!session.host || session.lobbyLaunch) return;
  dp::DirectPlay* dp = SessionInterface(session);
  if (dp == nullptr) return;
  dp::DPSESSIONDESC2 desc{};
  desc.dwSize = 80;
  // The flags replace the earlier ones as a whole, so KEEPALIVE has to be given again.
  desc.dwFlags = dp::DPSESSION_KEEPALIVE | (joinable ? 0 : dp::DPSESSION_JOINDISABLED);
  dp->SetSessionDesc(&desc, 0);
}

// Asks the host for a number and waits for his answer. Sending and waiting have a deadline of 30
// seconds each, so the call can block for about a minute. False covers a full session as well as
// silence.
bool RequestPlayerNumber(CommsSession& session) {
  session.ownNumber = 0;
  const MessageBytes request = WriteJoinRequest(session.ownId);
  dp::DirectPlay* dp = SessionInterface(session);
  {
    const SessionDeadline deadline(kJoinWaitMs);
    for (;;) {
      // Guaranteed: a request lost on a bad line would cost the joiner the
      // whole wait. The host answers a repeated request with the same number.
      const bool sent = session.lobbyLaunch
                            ? SendToWireplay(session, request.bytes, request.length, true)
                            : dp != nullptr && dp->Send(session.ownId, dp::DPID_ALLPLAYERS, dp::DPSEND_GUARANTEED,
                                                        request.bytes, request.length) == dp::DP_OK;
      if (sent) break;
      if (deadline.Passed()) return false;
      SessionWaitStep();
    }
  }
  const SessionDeadline deadline(kJoinWaitMs);
  while (!deadline.Passed()) {
    std::uint8_t bytes[SESSION_RECEIVE_MAX];
    std::uint32_t length = 0, sender = 0;
    // Reads the raw link, so messages that are not the reply, sync included, are dropped during
    // the wait. After such a message the next is read at once, without an idle step.
    if (!ReceiveRaw(session, bytes, length, sender, nullptr, 0)) {
      SessionWaitStep();
      continue;
    }
    switch (TakeJoinReply(session, sender, bytes, length)) {
      case JoinReply::JOINED:
        return true;
      case JoinReply::FULL:
        return false;
      case JoinReply::NOT_REPLY:
        break;
    }
  }
  return false;
}

// Answers a join request and retries while the link is busy. The lobby sends the reply to
// everyone, the session service to the requester alone.
bool SendPlayerNumber(CommsSession& session, std::uint32_t requesterId, std::uint32_t number) {
  const MessageBytes reply = WriteJoinReply(session.ownId, number);
  const SessionDeadline deadline(kJoinWaitMs);
  if (session.lobbyLaunch) {
    for (;;) {
      if (SendToWireplay(session, reply.bytes, reply.length, true)) return true;
      if (deadline.Passed()) return false;
      SessionWaitStep();
    }
  }
  dp::DirectPlay* dp = SessionInterface(session);
  if (dp == nullptr) return false;
  for (;;) {
    const dp::HRESULT r = dp->Send(session.hostReplyId, requesterId, dp::DPSEND_GUARANTEED, reply.bytes, reply.length);
    // Only a busy queue is worth another try; other results, good or bad, end the loop at once.
    if (r != dp::DPERR_BUSY || deadline.Passed()) return r == dp::DP_OK;
    SessionWaitStep();
  }
}

// ---------------------------------------------------------------------------
// The pump.

namespace {

constexpr std::uint32_t kInfoAnswersPerSecond = 1;
constexpr std::uint32_t kInfoAnswerBurst = 4;

void SendOwnRecord(CommsSession& s, std::uint32_t id) {
  SessionPlayer* own = OwnRow(s);
  if (own == nullptr) return;
  Send(s, id == PID_INFOREPLY ? WriteInfoReply(s.ownId, OwnNumber(s), *own)
                              : WritePlayerInfo(s.ownId, OwnNumber(s), *own));
}

// The host: a machine of the session service vanished with a numbered
// player on it; he is dropped as the start would drop him.
bool DropVanished(CommsSession& s, std::uint32_t id, std::uint32_t& changeMask) {
  // Id 0 must be refused here, because it would match the first empty place in the table. The
  // search starts at 2, since number 1 is the host himself.
  if (!s.host || id == 0 || id == s.ownId) return false;
  for (std::uint32_t n = 2; n <= SESSION_MAXPLAYERS; ++n)
    if (s.idTable[n - 1] == id) {
      HandlePlayerLeft(s, n, false, changeMask);
      // Tells the remaining players, who then remove the same number from their own tables.
      Send(s, WriteLeave(s.ownId, n, nullptr));
      return true;
    }
  return false;
}

// Whether a requester's info request is answered: a few at once, then one
// a second; a stream of them is told once.
bool TakeInfoAnswer(CommsSession& s, std::uint32_t requester) {
  SessionLinkState& link = LinkOf(s);
  // The limit is kept per requester, so one who asks too often does not use up the answers of the
  // others. An existing entry is left as it is; a new one each time would lift the limit.
  auto [it, fresh] = link.infoAnswers.try_emplace(requester, kInfoAnswersPerSecond, kInfoAnswerBurst);
  if (it->second.Take(SessionClockMs())) return true;
  // This flag belongs to the session and not to the requester, so one line is printed even if
  // several flood it.
  if (!link.infoFloodTold) {
    link.infoFloodTold = true;
    std::fprintf(stderr, "skyduel: session: player id %u asks for the players' records too often\n", requester);
  }
  return false;
}

}  // namespace

// Takes the waiting messages, applies them and carries out the answers they call for. It returns
// early when a player or the host leaves, and the messages behind that one wait for the next call.
// The caller's choices and change mask are updated when it finishes.
int PumpSessionMessages(CommsSession& session, SettingsRecord& settings, std::uint32_t& changeMask,
                        std::int16_t& missionChoice, std::int32_t& timeLimitChoice) {
  if (SessionPlayer* own = OwnRow(session); own != nullptr && own->state == PLAYER_SETUP) own->state = PLAYER_PRESENT;
  session.directPlayCall = 0;
  if (!session.active) return PUMP_NOT_ACTIVE;
  // Once the start has come, messages are left in the queue for whoever reads after this, and the
  // arguments stay untouched.
  if (session.startReceived) return PUMP_GO_ON;

  SessionPumpState pump{&settings, missionChoice, timeLimitChoice, changeMask};
  // The pump works on copies of the caller's values. The returns below go through here, or the
  // changes of this pass would be lost to the caller and missing from the log.
  auto finish = [&](int result) {
    missionChoice = pump.missionChoice;
    timeLimitChoice = pump.timeLimitChoice;
    changeMask = pump.changeMask;
    SessionLogTable(session);
    SessionLogSettings(session, pump.missionChoice, pump.timeLimitChoice);
    if (result == PUMP_HOST_LEFT) SessionLogHostLeft(session);
    return result;
  };

  bool started = false;
  for (;;) {
    std::uint8_t bytes[SESSION_RECEIVE_MAX];
    std::uint32_t length = sizeof bytes, sender = 0;
    SessionSystemNote note;
    const bool got = ReceiveSessionMessageNoted(session, bytes, length, sender, &note);
    // Looked at before the result of the receive, because a lobby departure returns false and
    // would otherwise pass for an empty queue. Each flag is cleared as it is reported, so it is
    // told once.
    if (SessionLinkState& link = LinkOf(session); link.hostGone) {
      link.hostGone = false;
      std::memset(session.sideTotals, 0, sizeof session.sideTotals);
      return finish(PUMP_HOST_LEFT);
    } else if (link.playerLeft) {
      // The lobby told of a player who left; his row is gone already.
      link.playerLeft = false;
      pump.changeMask |= link.leftMask;
      link.leftMask = 0;
      return finish(PUMP_PLAYER_LEFT);
    }
    if (!got) {
      // The service names only the vanished player's id; the host turns it into a number, and a
      // client leaves this case to the host's own message.
      if (note.type == dp::DPSYS_DESTROYPLAYER && DropVanished(session, note.id, pump.changeMask))
        return finish(PUMP_PLAYER_LEFT);
      // A client whose own player the host removed is out of the session,
      // as when the host itself leaves.
      if ((note.type == dp::DPSYS_SESSIONLOST ||
           (note.type == dp::DPSYS_DESTROYPLAYER && note.id != 0 && note.id == session.ownId)) &&
          !session.host) {
        std::memset(session.sideTotals, 0, sizeof session.sideTotals);
        return finish(PUMP_HOST_LEFT);
      }
      break;
    }
    const SessionApplied a = ApplySessionMessage(session, pump, sender, bytes, length);
    // Each message's changes go into the log as it is taken: two chat lines
    // of one row in one pass are both there.
    if (a.effect == SessionEffect::TAKEN) SessionLogTable(session);
    switch (a.effect) {
      case SessionEffect::REFUSED:
      case SessionEffect::IGNORED:
      case SessionEffect::TAKEN:
        break;
      case SessionEffect::PLAYER_LEFT:
        SessionLogLeft(session, a.number);
        if (session.host && !session.lobbyLaunch && a.id != 0 && a.id != session.ownId) {
          if (dp::DirectPlay* dp = SessionInterface(session)) dp->DestroyPlayer(a.id);
        }
        // Has the next pass introduce this player again and ask the others for their records.
        session.announced = 0;
        return finish(PUMP_PLAYER_LEFT);
      case SessionEffect::HOST_LEFT:
        return finish(PUMP_HOST_LEFT);
      case SessionEffect::ANSWER_INFO:
        // Leaves the switch only, so the pump goes on with the next message.
        if (!TakeInfoAnswer(session, a.id)) break;
        SendOwnRecord(session, PID_INFOREPLY);
        if (session.host) SendGameSettings(session, settings, pump.missionChoice, pump.timeLimitChoice, false);
        break;
      case SessionEffect::ANSWER_JOIN:
        // The joiner is entered in the table only once the reply has gone out. Number 0 is sent
        // too, but there is no row to bind it to.
        if (SendPlayerNumber(session, a.id, a.number) && a.number != 0) BindJoinedPlayer(session, a.number, a.id);
        break;
      case SessionEffect::START:
        session.startReceived = 1;
        // The start counts only if the players' ids arrive. If the wait fails, the mark is taken
        // back and the pump carries on as before.
        if (WaitForPlayerIds(session)) {
          started = true;
        } else {
          session.startReceived = 0;
        }
        break;
      case SessionEffect::LATE_JOINER:
        SendHostEnum(session, 0);
        break;
    }
    if (started) break;
  }

  // Runs once after announced was cleared, and only when the queue has been worked through; an
  // early return above leaves it to the next pass.
  if (!session.announced) {
    session.announced = 1;
    pump.changeMask |= SESSION_CHANGE_ALL;
    if (SessionPlayer* own = OwnRow(session)) own->state = PLAYER_PRESENT;
    if (session.afterGame) {
      SetSessionJoinable(session, true);
      // Players still in the flight drop this one.
      std::uint8_t frame[12] = {};
      frame[8] = 0xE0;
      SendSessionMessage(session, frame, sizeof frame);
    }
    // The kind of record depends on whether the ids are known already; the request after it asks
    // the others for theirs.
    SendOwnRecord(session, session.idsKnown ? PID_INFOREPLY : PID_PLAYERINFO);
    Send(session, WriteInfoRequest(session.ownId, OwnNumber(session)));
    if (session.host) SendGameSettings(session, settings, pump.missionChoice, pump.timeLimitChoice, false);
  }
  return finish(PUMP_GO_ON);
}

// ---------------------------------------------------------------------------
// Leaving and closing.

void LeaveSession(CommsSession& session) {
  if (session.active) {
    SessionPlayer* own = OwnRow(session);
    Send(session, WriteLeave(session.ownId, OwnNumber(session), own));
  }
  CloseSessionLink(session);
}

// Closes the session on the service but keeps the interface, so the same provider can be used
// again. A lobby link is not closed here; only the session's record is.
void CloseSessionLink(CommsSession& session) {
  if (!session.lobbyLaunch) {
    if (session.gameStarted) FreeProviderList(session);
    // Closed whenever it is open, a game started or not: a host that stays
    // in its session after leaving would still be listed to joiners.
    if (dp::DirectPlay* dp = SessionInterface(session)) dp->Close();
  }
  FreeSessionLists(session);
  CloseSession(session);
  // A departure noted but not yet reported must not end the next session on its first pass.
  LinkOf(session).hostGone = false;
}

// The order matters: closing needs the interface that forgetting releases, and its last step would
// create the link entry anew if that had been erased before.
void EndSessionLink(CommsSession& session) {
  CloseSessionLink(session);
  ForgetSessionLink(session);
}

void FreeSessionLists(CommsSession&) {}
