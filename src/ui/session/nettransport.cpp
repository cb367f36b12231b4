// The flight's transport (movecode/netplay.h) over the session's link: the
// session service, where the hosting machine's nameless reply player is the
// hub that merges the packets, or the online lobby, whose server is the hub.
#include "ui/session/nettransport.h"

#include <algorithm>
#include <cstring>

#include "general/commsession.h"
#include "general/sessionmsg.h"
#include "movecode/netplay.h"
#include "platform/lobby.h"
#include "platform/session.h"
#include "ui/session/sessionlink.h"
#include "ui/session/sessionstart.h"

namespace {

constexpr std::int32_t kControlRetryMs = 1000;

dp::DirectPlay* Dp() { return SessionInterface(Session); }
bool Lobby() { return Session.lobbyLaunch != 0; }
std::uint32_t HubId() { return Session.hostReplyId; }

bool SendToHub(const std::uint8_t* bytes, std::size_t length) {
  if (Lobby()) return SendToWireplay(Session, bytes, static_cast<std::uint32_t>(length), false);
  dp::DirectPlay* dp = Dp();
  return dp && dp->Send(Session.ownId, HubId(), 0, bytes, static_cast<std::uint32_t>(length)) == dp::DP_OK;
}

// One message from `from` for `to`, taken; nothing else is touched.
bool TakeFrom(std::uint32_t from, std::uint32_t to, std::uint8_t* buffer, std::size_t& length) {
  dp::DirectPlay* dp = Dp();
  if (!dp || from == 0) return false;
  dp::DPID f = from, t = to;
  std::uint32_t n = static_cast<std::uint32_t>(length);
  if (dp->Receive(&f, &t, dp::DPRECEIVE_TOPLAYER | dp::DPRECEIVE_FROMPLAYER, buffer, &n) != dp::DP_OK) return false;
  length = n;
  return true;
}

bool ReceiveFrame(std::uint8_t* buffer, std::size_t& length) {
  if (!Lobby()) return TakeFrom(HubId(), Session.ownId, buffer, length);
  // Over the lobby frames come from the server (id 0) among the players'
  // messages; the others are not the flight's.
  for (int i = 0; i < 64; ++i) {
    std::uint32_t n = static_cast<std::uint32_t>(length), sender = 0;
    if (!ReceiveFromWireplay(Session, buffer, n, false, sender)) return false;
    if (sender == 0) {
      length = n;
      return true;
    }
  }
  return false;
}

bool Seated(std::uint32_t id) {
  const int count = std::clamp(Session.orderedIdCount, 0, SESSION_MAXPLAYERS);
  return std::find(Session.orderedIds, Session.orderedIds + count, id) != Session.orderedIds + count;
}

// Messages for the hub from a player with no seat in the game are taken and
// dropped: nobody else takes them, and guaranteed ones left in the hub's
// inbox would fill it until the players' own packets were turned away.
void DropStrangersForHub() {
  dp::DirectPlay* dp = Dp();
  if (!dp) return;
  for (;;) {
    dp::DPID from = 0, to = HubId();
    std::uint32_t n = 0;
    if (dp->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER | dp::DPRECEIVE_PEEK, nullptr, &n) != dp::DP_OK) return;
    if (from == dp::DPID_SYSMSG || Seated(from)) return;  // the session's notices and the players' own stay
    n = 0;
    if (dp->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER | dp::DPRECEIVE_FROMPLAYER, nullptr, &n) != dp::DP_OK) return;
  }
}

bool HubReceive(std::uint32_t id, std::uint8_t* buffer, std::size_t& length) {
  if (Lobby()) return false;
  DropStrangersForHub();
  return TakeFrom(id, HubId(), buffer, length);
}

bool HubSend(const std::uint8_t* bytes, std::size_t length) {
  dp::DirectPlay* dp = Dp();
  return !Lobby() && dp &&
         dp->Send(HubId(), dp::DPID_ALLPLAYERS, dp::DPSEND_GUARANTEED, bytes, static_cast<std::uint32_t>(length)) ==
             dp::DP_OK;
}

bool SendToAll(const std::uint8_t* bytes, std::size_t length) {
  if (Lobby()) return SendToWireplay(Session, bytes, static_cast<std::uint32_t>(length), true);
  dp::DirectPlay* dp = Dp();
  return dp && dp->Send(Session.ownId, dp::DPID_ALLPLAYERS, dp::DPSEND_GUARANTEED, bytes,
                        static_cast<std::uint32_t>(length)) == dp::DP_OK;
}

bool ReceiveToMe(std::uint8_t* buffer, std::size_t& length, std::uint32_t& sender) {
  sender = 0;
  if (Lobby()) {
    for (int i = 0; i < 64; ++i) {
      std::uint32_t n = static_cast<std::uint32_t>(length);
      if (!ReceiveFromWireplay(Session, buffer, n, false, sender)) return false;
      if (sender != 0) {
        length = n;
        return true;
      }
    }
    return false;
  }
  dp::DirectPlay* dp = Dp();
  if (!dp) return false;
  // The hub's frames stay for the flight: look first, take only the others.
  for (int i = 0; i < 64; ++i) {
    dp::DPID from = 0, to = Session.ownId;
    std::uint32_t n = static_cast<std::uint32_t>(length);
    if (dp->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER | dp::DPRECEIVE_PEEK, buffer, &n) != dp::DP_OK) return false;
    if (from == HubId() && from != 0) return false;
    n = static_cast<std::uint32_t>(length);
    if (dp->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER, buffer, &n) != dp::DP_OK) return false;
    if (from == dp::DPID_SYSMSG) continue;  // the service's notices: the session screens read them
    length = n;
    sender = from;
    return true;
  }
  return false;
}

bool ReceiveFromPlayer(std::uint32_t id, std::uint8_t* buffer, std::size_t& length) {
  if (Lobby()) return false;
  return TakeFrom(id, Session.ownId, buffer, length);
}

bool SendSyncMessage() {
  // The message is its id alone.
  std::uint8_t bytes[4];
  const std::uint32_t id = PID_SYNC;
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(id >> (8 * i));
  return SendSessionMessageNow(Session, bytes, sizeof bytes);
}

std::uint64_t NowMs() { return SessionClockMs(); }
void WaitStep() { SessionWaitStep(); }
void Progress(std::uint32_t number) { DrawSessionProgress(Session, false, number); }

// The lobby's hub stopped, then started again over the room.
void StopLobbyHub() {
  LobbyPort& port = SessionLobbyPort(Session);
  for (const std::uint8_t code : {std::uint8_t{0}, std::uint8_t{2}}) {
    const std::uint8_t control[3] = {5, code, 0};
    for (int tries = 0; tries < 30 && port.Send(control, sizeof control, lobby::WP_TO_SERVER) != 0; ++tries) {
      const SessionDeadline gap(kControlRetryMs);
      while (!gap.Passed()) SessionWaitStep();
    }
  }
}

}  // namespace

void InstallNetTransport() {
  NetTransport t{};
  t.sendToHub = SendToHub;
  t.receiveFrame = ReceiveFrame;
  t.hubReceive = HubReceive;
  t.hubSend = HubSend;
  t.sendToAll = SendToAll;
  t.receiveToMe = ReceiveToMe;
  t.receiveFromPlayer = ReceiveFromPlayer;
  t.sendSync = SendSyncMessage;
  t.nowMs = NowMs;
  t.waitStep = WaitStep;
  t.progress = Progress;
  t.stopLobbyHub = StopLobbyHub;
  SetNetTransport(t);
}
