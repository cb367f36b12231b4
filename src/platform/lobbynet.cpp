// ENet helpers of the lobby: start-up, addresses and the fault line.
#include "platform/lobbynet.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/os.h"

namespace lobbynet {

namespace {

// The tag that marks a held datagram handed back through the poke socket,
// followed by the address it first came from.
constexpr std::uint8_t kTag[4] = {'S', 'D', 'F', 'T'};
constexpr std::size_t kTagSize = sizeof kTag + 4 + 2;

// The intercept has no user pointer: the tap of the host that the thread is
// servicing (one host per thread).
thread_local FaultTap* currentTap = nullptr;

}  // namespace

bool Init() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = enet_initialize() == 0; });
  return ok;
}

bool ParseAddress(const std::string& text, ENetAddress& out, std::string* why) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) {
    if (why) *why = "the lobby address must be HOST:PORT, not \"" + text + "\"";
    return false;
  }
  const std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
    if (why) *why = "the lobby port must be a number, not \"" + port + "\"";
    return false;
  }
  const unsigned long p = std::stoul(port);
  if (p == 0 || p > 65535) {
    if (why) *why = "the lobby port must be 1 to 65535, not " + port;
    return false;
  }
  if (!Init()) {
    if (why) *why = "the network library did not start";
    return false;
  }
  ENetAddress a{};
  if (enet_address_set_host(&a, host.c_str()) != 0) {
    if (why) *why = "cannot find the lobby host \"" + host + "\"";
    return false;
  }
  a.port = static_cast<enet_uint16>(p);
  out = a;
  return true;
}

namespace {

bool Before(enet_uint32 a, enet_uint32 b) { return static_cast<std::int32_t>(a - b) < 0; }

}  // namespace

void KeepResendPace(ENetHost* host) {
  if (host == nullptr) return;
  for (std::size_t i = 0; i < host->peerCount; ++i) {
    ENetPeer& peer = host->peers[i];
    // The connection's own greeting and goodbye too: a lost one would
    // otherwise wait as long as any other.
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE ||
        enet_list_empty(&peer.sentReliableCommands))
      continue;
    const enet_uint32 pace = std::max(kResendFloorMs, peer.roundTripTime + 4 * peer.roundTripTimeVariance);
    for (ENetListIterator it = enet_list_begin(&peer.sentReliableCommands);
         it != enet_list_end(&peer.sentReliableCommands); it = enet_list_next(it)) {
      auto* sent = reinterpret_cast<ENetOutgoingCommand*>(it);
      // ENet gives a peer up early once a resend time has grown to its limit
      // (the time-out limit times the first one): a pace above that, as the
      // floor is on a quick line, is no sign of a dead peer. Only a silence
      // of the time-out's maximum is.
      sent->roundTripTimeoutLimit = std::max(sent->roundTripTimeoutLimit, peer.timeoutLimit * pace + 1);
      if (sent->roundTripTimeout <= pace) continue;
      sent->roundTripTimeout = pace;
      // The peer's next look at its resends comes no later than this one's.
      const enet_uint32 due = sent->sentTime + pace;
      if (Before(due, peer.nextTimeout)) peer.nextTimeout = due;
    }
  }
}

FaultTap::FaultTap(const net::FaultPlan& plan) : line_(plan), active_(plan.Any()) {}

FaultTap::~FaultTap() {
  if (host_ != nullptr) host_->intercept = nullptr;
  if (poke_ != ENET_SOCKET_NULL) enet_socket_destroy(poke_);
  if (currentTap == this) currentTap = nullptr;
}

bool FaultTap::Attach(ENetHost* host) {
  if (!active_ || host == nullptr) return true;
  poke_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (poke_ == ENET_SOCKET_NULL) return false;
  ENetAddress local{};
  enet_address_set_host_ip(&local, "127.0.0.1");
  local.port = 0;
  ENetAddress bound{};
  if (enet_socket_bind(poke_, &local) != 0 || enet_socket_get_address(poke_, &bound) != 0) {
    enet_socket_destroy(poke_);
    poke_ = ENET_SOCKET_NULL;
    return false;
  }
  pokePort_ = bound.port;
  host_ = host;
  host->intercept = &FaultTap::Intercept;
  return true;
}

void FaultTap::Pump() {
  currentTap = this;
  if (host_ == nullptr || held_.empty()) return;
  ENetAddress self{};
  if (enet_socket_get_address(host_->socket, &self) != 0 || self.port == 0) return;
  enet_address_set_host_ip(&self, "127.0.0.1");
  const std::uint64_t now = os::GetTickCount64();
  // Held datagrams go back in the order of their times, each once.
  std::stable_sort(held_.begin(), held_.end(), [](const Held& a, const Held& b) { return a.at < b.at; });
  while (!held_.empty() && held_.front().at <= now) {
    Held& h = held_.front();
    std::vector<std::uint8_t> out(kTagSize + h.bytes.size());
    std::memcpy(out.data(), kTag, sizeof kTag);
    std::memcpy(out.data() + 4, &h.from.host, 4);
    std::memcpy(out.data() + 8, &h.from.port, 2);
    std::memcpy(out.data() + kTagSize, h.bytes.data(), h.bytes.size());
    ENetBuffer buf{};
    buf.data = out.data();
    buf.dataLength = out.size();
    enet_socket_send(poke_, &self, &buf, 1);
    held_.pop_front();
  }
}

int ENET_CALLBACK FaultTap::Intercept(ENetHost* host, ENetEvent*) {
  FaultTap* tap = currentTap;
  if (tap == nullptr || tap->host_ != host) return 0;
  return tap->Take(host);
}

int FaultTap::Take(ENetHost* host) {
  ENetAddress loop{};
  enet_address_set_host_ip(&loop, "127.0.0.1");
  if (host->receivedAddress.host == loop.host && host->receivedAddress.port == pokePort_) {
    // One of ours coming back: it enters ENet as if it came from its sender now.
    if (host->receivedDataLength < kTagSize || std::memcmp(host->receivedData, kTag, sizeof kTag) != 0) return 1;
    std::memcpy(&host->receivedAddress.host, host->receivedData + 4, 4);
    std::memcpy(&host->receivedAddress.port, host->receivedData + 8, 2);
    host->receivedData += kTagSize;
    host->receivedDataLength -= kTagSize;
    return 0;
  }
  std::uint64_t at = 0;
  const std::uint64_t now = os::GetTickCount64();
  if (!line_.Admit(now, at)) {
    ++dropped_;
    return 1;
  }
  if (at <= now) return 0;
  Held h;
  h.at = at;
  h.from = host->receivedAddress;
  h.bytes.assign(host->receivedData, host->receivedData + host->receivedDataLength);
  held_.push_back(std::move(h));
  return 1;
}

void PeerGate::Sweep(ENetHost* host, std::uint64_t nowMs, const std::function<bool(ENetPeer*)>& admitted,
                     const std::function<void(ENetPeer*)>& gone) {
  if (host == nullptr) return;
  auto waiting = [](const ENetPeer& p) {
    return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p.state == ENET_PEER_STATE_CONNECTION_PENDING ||
           p.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED || p.state == ENET_PEER_STATE_CONNECTED;
  };
  for (std::size_t i = 0; i < host->peerCount; ++i) {
    ENetPeer& p = host->peers[i];
    const bool connected = p.state == ENET_PEER_STATE_CONNECTED;
    if (!waiting(p) || (connected && admitted(&p))) {
      seen_.erase(i);
      continue;
    }
    auto it = seen_.find(i);
    if (it == seen_.end() || it->second.connectId != p.connectID)
      it = seen_.insert_or_assign(i, Seen{p.connectID, nowMs}).first;
    bool repeat = false;  // another live peer of the same source came first
    for (std::size_t j = 0; j < host->peerCount && !repeat; ++j) {
      const ENetPeer& o = host->peers[j];
      if (j == i || !waiting(o) || o.address.host != p.address.host || o.address.port != p.address.port) continue;
      const auto other = seen_.find(j);
      repeat = other == seen_.end() || other->second.at < it->second.at || (other->second.at == it->second.at && j < i);
    }
    if (!repeat && nowMs - it->second.at < graceMs_) continue;
    seen_.erase(it);
    ++turned_;
    if (connected) {
      gone(&p);
      p.data = nullptr;
      enet_peer_disconnect_now(&p, 0);
    } else {
      enet_peer_reset(&p);
    }
  }
}

}  // namespace lobbynet
