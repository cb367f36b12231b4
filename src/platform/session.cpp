// The session service's entry points and the headless backend's in-memory
// hub: every machine of a hub session is an interface in this process, and
// packets between them wait in one queue, timed by the manual clock.
#include "platform/session.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "platform/headless.h"
#include "platform/netfaults.h"
#include "platform/os.h"
#include "platform/sessionbackend.h"
#include "platform/sessionnode.h"

namespace dp {

// Serves multiplayer sessions inside one process and hands out the provider interfaces.
// DirectPlayCreate picks an implementation by GUID and, for loopback, by os backend. Hub
// interfaces share one Hub holding the open hosts and a time-sorted packet queue. A Node acts
// through two callbacks: Post queues a packet, and a list collects machines to drop. Nothing runs
// in the background: PumpHub, called from most methods and from WaitFor, delivers the packets that
// are due and then carries out the drops.
const GUID DPSPGUID_LOOPBACK = {0x6b0f2b61, 0x3c55, 0x4e1d, {0x9a, 0x11, 0x5c, 0x2a, 0x70, 0x01, 0x00, 0x01}};
const GUID DPSPGUID_UDP = {0x6b0f2b61, 0x3c55, 0x4e1d, {0x9a, 0x11, 0x5c, 0x2a, 0x70, 0x01, 0x00, 0x02}};

namespace internal {

// Splits on commas, trims spaces and keeps the entries that pass the checks. For "a:28700, b,c:0"
// the result is {a, 28700} and {b, 0}; the third entry goes because port 0 may not be written out.
std::vector<HostPort> ParseSessionHosts(const std::string& text) {
  std::vector<HostPort> out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find(',', pos);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(pos, end - pos);
    // Moved on before the checks below, since each of them leaves the round with continue and
    // would otherwise read the same entry for ever.
    pos = end + 1;
    while (!entry.empty() && entry.front() == ' ') entry.erase(entry.begin());
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    if (entry.empty()) continue;
    HostPort hp{entry, 0};
    const std::size_t colon = entry.rfind(':');
    if (colon != std::string::npos) {
      const std::string port = entry.substr(colon + 1);
      unsigned long value = 0;
      // At most five digits, and digits only, so std::stoul can neither throw nor overflow; 99999
      // still gets through here and falls to the 65535 test.
      bool ok = !port.empty() && port.size() <= 5;
      for (char c : port) ok = ok && c >= '0' && c <= '9';
      if (ok) value = std::stoul(port);
      if (!ok || value == 0 || value > 65535) continue;
      hp.host = entry.substr(0, colon);
      hp.port = static_cast<std::uint16_t>(value);
    }
    // Catches ":28700" too, where the host part before the colon is empty.
    if (hp.host.empty() || hp.host.size() > 255) continue;
    out.push_back(hp);
  }
  return out;
}

namespace {
bool faultsOverridden = false;
net::FaultPlan overriddenFaults;
}  // namespace

// Interfaces read this in their constructors, so an override has to be set before the interface it
// is meant for is created.
const net::FaultPlan& SessionFaults() { return faultsOverridden ? overriddenFaults : net::EnvironmentNetFaults(); }

void OverrideSessionFaultsForTests(const net::FaultPlan* plan) {
  faultsOverridden = plan != nullptr;
  // Copied, so the caller's plan need not outlive the call.
  if (plan != nullptr) overriddenFaults = *plan;
}

// Two 64-bit draws fill the 16 bytes of the GUID. The generator is static and unlocked: it is
// seeded once, and later calls continue the same sequence.
GUID NewInstanceGuid() {
  static std::random_device device;
  static std::mt19937_64 generator(device());
  GUID g{};
  const std::uint64_t a = generator(), b = generator();
  std::memcpy(&g, &a, 8);
  std::memcpy(reinterpret_cast<std::uint8_t*>(&g) + 8, &b, 8);
  return g;
}

namespace {

// ---------------------------------------------------------------------------
// The hub.

class HubInterface;

struct HubPacket {
  std::uint64_t leaveAt;
  std::uint64_t order;
  // A plain pointer that owns nothing: Close removes the packets for an interface before it can be
  // deleted.
  HubInterface* to;
  MachineId from;  // as the receiver numbers it: 0 the host, else the client's number at the host
  wire::Bytes bytes;
};

struct Hub {
  // Holds an interface only while it has a host node: Open adds it after making the node and Close
  // removes it before the reset. The loops over hosts therefore use node_ without a null check.
  std::vector<HubInterface*> hosts;
  std::vector<HubPacket> packets;  // kept sorted by (leaveAt, order)
  // Counted over all senders, it breaks ties between packets that leave in the same millisecond,
  // so the one posted first is delivered first.
  std::uint64_t order = 0;
  std::uint32_t instances = 0;
};

// Built on first use and shared by every hub interface. There is no lock, so hub interfaces must
// all be used from one thread.
Hub& TheHub() {
  static Hub hub;
  return hub;
}

std::uint64_t HubNow() { return os::headless::Now(); }

// Measured on the manual clock, not in real time.
constexpr std::uint64_t kHubWaitMs = 5000;

void PumpHub();

// One machine of a hub session. A host knows its clients through clients_, and a client knows its
// host through host_; both are plain pointers, so whichever side leaves first has to clear the
// other's.
class HubInterface : public DirectPlay {
 public:
  HubInterface() : faults_(SessionFaults()) {}
  ~HubInterface() override { Close(); }

  HRESULT EnumSessions(const DPSESSIONDESC2* desc, std::uint32_t, EnumSessionsCallback callback, void* context,
                       std::uint32_t) override {
    if (desc == nullptr || callback == nullptr) return DPERR_INVALIDPARAMS;
    PumpHub();
    // Copies, because a callback may open or close a session and so change the list of hosts.
    std::vector<DPSESSIONDESC2> found;
    for (HubInterface* h : TheHub().hosts)
      if (h->node_->Desc().guidApplication == desc->guidApplication) found.push_back(h->node_->Desc());
    for (DPSESSIONDESC2& d : found) {
      d.dwSize = 80;
      std::uint32_t timeOut = 0;
      if (callback(&d, &timeOut, 0, context) == DPENUMRET_CANCEL) return found.empty() ? DPERR_NOSESSIONS : DP_OK;
    }
    std::uint32_t timeOut = 0;
    callback(nullptr, &timeOut, DPESC_TIMEDOUT, context);
    return found.empty() ? DPERR_NOSESSIONS : DP_OK;
  }

  // Creates or joins; with both flags set, create wins. A join registers with the host, starts the
  // node's handshake and pumps the hub until the node reports an outcome.
  HRESULT Open(const DPSESSIONDESC2* desc, std::uint32_t flags) override {
    if (desc == nullptr || (flags & (DPOPEN_CREATE | DPOPEN_JOIN)) == 0) return DPERR_INVALIDPARAMS;
    if (node_ != nullptr) return DPERR_ALREADYINITIALIZED;
    PumpHub();
    if ((flags & DPOPEN_CREATE) != 0) {
      DPSESSIONDESC2 d = *desc;
      // The counter makes the instance unique in this process and repeatable between runs: the
      // first session gets Data1 = 1, the second 2.
      d.guidInstance = GUID{++TheHub().instances, 0x4855, 0x4221, {'h', 'u', 'b', 0, 0, 0, 0, 0}};
      node_ = MakeNode(true, d);
      TheHub().hosts.push_back(this);
      return DP_OK;
    }
    HubInterface* host = nullptr;
    for (HubInterface* h : TheHub().hosts)
      if (h->node_->Desc().guidInstance == desc->guidInstance) host = h;
    if (host == nullptr) return DPERR_NOCONNECTION;
    node_ = MakeNode(false, host->node_->Desc());
    host_ = host;
    // Counted up before use, so clients are numbered from 1 and 0 stays the host's. Numbers are
    // not given out twice by one host interface.
    machine_ = ++host->lastMachine_;
    // Has to come before StartJoin: the host's Post looks the client up here, and an answer to an
    // unlisted number would be discarded.
    host->clients_.push_back({machine_, this});
    node_->StartJoin();
    // Join state 0 is still undecided and 1 is joined. Another state, or no answer in time, ends
    // in Close, which also takes this client off the host's list.
    if (!WaitFor([this] { return node_->JoinState() != 0; }) || node_->JoinState() != 1) {
      Close();
      return DPERR_NOCONNECTION;
    }
    return DP_OK;
  }

  // On a host CreateLocal settles the matter at once. On a client it yields a tag, and the call
  // pumps until the answer with that tag arrives or the session is lost.
  HRESULT CreatePlayer(DPID* id, const DPNAME* name, void*, const void*, std::uint32_t, std::uint32_t) override {
    if (id == nullptr) return DPERR_INVALIDPARAMS;
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    PumpHub();
    std::uint32_t tag = 0;
    const HRESULT r = node_->CreateLocal(NameOf(name), *id, tag);
    if (r != DP_OK || node_->IsHost()) return r;
    DPID got = 0;
    // got stays 0 when the session is lost before an answer, so the last test turns that into a
    // failure as well.
    if (!WaitFor([&] { return node_->TakeCreateAnswer(tag, got) || node_->Lost(); }) || got == 0)
      return DPERR_CANTCREATEPLAYER;
    *id = got;
    return DP_OK;
  }

  HRESULT DestroyPlayer(DPID id) override {
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    PumpHub();
    const HRESULT r = node_->Destroy(id);
    if (r != DP_OK || node_->IsHost()) return r;
    // A client is done when the player has left its own list. A lost session also ends the wait,
    // and counts as success.
    return WaitFor([&] { return !node_->Exists(id) || node_->Lost(); }) ? DP_OK : DPERR_TIMEOUT;
  }

  HRESULT SetSessionDesc(const DPSESSIONDESC2* desc, std::uint32_t) override {
    if (desc == nullptr) return DPERR_INVALIDPARAMS;
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    return node_->SetFlags(desc->dwFlags);
  }

  HRESULT EnumPlayers(const GUID*, EnumPlayersCallback callback, void* context, std::uint32_t) override {
    if (callback == nullptr) return DPERR_INVALIDPARAMS;
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    PumpHub();
    const std::vector<Node::Player> players = node_->Players();  // a callback may change the list
    for (const Node::Player& p : players) {
      DPNAME n{16, 0, p.name.c_str(), p.name.c_str()};
      if (callback(p.id, 0, &n, 0, context) == DPENUMRET_CANCEL) break;
    }
    return DP_OK;
  }

  // There is no round trip to measure here, so the latency given is the delay set in the fault
  // plan, and the time-out field is 0.
  HRESULT GetCaps(DPCAPS* caps, std::uint32_t) override {
    if (caps == nullptr) return DPERR_INVALIDPARAMS;
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    *caps = DPCAPS{
        40, 0, DP_MAXMESSAGE, kInboxLimit, node_->Desc().dwMaxPlayers, 0, faults_.Plan().delayMs, kServiceMaxPlayers,
        0,  0};
    return DP_OK;
  }

  // Pumps before sending, not after: even without delay the new packet waits in the hub until the
  // next PumpHub, whichever machine calls it.
  HRESULT Send(DPID from, DPID to, std::uint32_t flags, const void* data, std::uint32_t length) override {
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    PumpHub();
    return node_->Send(from, to, flags, data, length);
  }

  HRESULT Receive(DPID* from, DPID* to, std::uint32_t flags, void* data, std::uint32_t* length) override {
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    // Moves due packets into the node first; without this a caller that only polls Receive would
    // see nothing new.
    PumpHub();
    return node_->Receive(from, to, flags, data, length);
  }

  HRESULT Close() override {
    if (node_ == nullptr) return DP_OK;
    Hub& hub = TheHub();
    // Nothing more reaches or leaves this machine.
    hub.packets.erase(
        std::remove_if(hub.packets.begin(), hub.packets.end(), [this](const HubPacket& p) { return p.to == this; }),
        hub.packets.end());
    if (node_->IsHost()) {
      hub.hosts.erase(std::remove(hub.hosts.begin(), hub.hosts.end(), this), hub.hosts.end());
      // The list is copied and cleared before the clients are told, so the loop does not depend on
      // clients_ staying unchanged.
      const auto clients = clients_;
      clients_.clear();
      for (const auto& [machine, client] : clients) client->HostGone();
    } else if (host_ != nullptr) {
      HubInterface* host = host_;
      // Cleared before the host is told, so this client no longer refers to a host that may be
      // deleted later.
      host_ = nullptr;
      host->ClientGone(machine_);
    }
    node_.reset();
    return DP_OK;
  }

  std::uint32_t Release() override {
    delete this;
    return 0;
  }

  void Deliver(MachineId from, const wire::Bytes& bytes) {
    if (node_ != nullptr) node_->OnPacket(from, bytes.data(), bytes.size());
  }

 private:
  std::unique_ptr<Node> MakeNode(bool host, const DPSESSIONDESC2& desc) {
    // The node sends through Post at once, but drops are only noted: it asks for them in the
    // middle of its own work, and TakeDrops carries them out after the packets are delivered.
    return std::make_unique<Node>(
        host, desc, [this](MachineId to, wire::Bytes bytes, bool reliable) { Post(to, std::move(bytes), reliable); },
        [this](MachineId m) { pendingDrops_.push_back(m); });
  }

  static std::string NameOf(const DPNAME* name) {
    if (name == nullptr) return {};
    return wire::CutName(name->shortName != nullptr ? name->shortName : name->longName);
  }

  // Packets leave in order per sender; faults may hold them and lose plain
  // ones (a guaranteed packet is never lost in the hub).
  void Post(MachineId to, wire::Bytes bytes, bool reliable) {
    HubInterface* target = nullptr;
    MachineId as = kHostMachine;
    if (node_->IsHost()) {
      for (const auto& [m, c] : clients_)
        if (m == to) target = c;
      as = kHostMachine;  // a client sees its host as machine 0
    } else {
      target = host_;
      as = machine_;
    }
    // The machine has left or been dropped, or the host is gone: the packet is discarded without
    // an error.
    if (target == nullptr) return;
    const std::uint64_t now = HubNow();
    std::uint64_t leaveAt = now;
    // Admit may move leaveAt to a later time; false means the packet is lost. A reliable one is
    // then sent with the plain delay instead: at 1000 with a delay of 50 it leaves at 1050.
    if (!faults_.Admit(now, leaveAt)) {
      if (!reliable) return;
      leaveAt = now + faults_.Plan().delayMs;
    }
    // Never earlier than this sender's previous packet, whatever the jitter: after one leaving at
    // 1080, a packet due at 1050 also leaves at 1080.
    leaveAt = std::max(leaveAt, lastLeave_);
    lastLeave_ = leaveAt;
    Hub& hub = TheHub();
    HubPacket p{leaveAt, ++hub.order, target, as, std::move(bytes)};
    // Finds the place after all packets with the same or an earlier time. With (100,1), (100,2)
    // and (120,3) queued, (100,4) goes in third.
    const auto at =
        std::upper_bound(hub.packets.begin(), hub.packets.end(), p, [](const HubPacket& a, const HubPacket& b) {
          return a.leaveAt != b.leaveAt ? a.leaveAt < b.leaveAt : a.order < b.order;
        });
    hub.packets.insert(at, std::move(p));
  }

  // Called by the closing host. Forgetting host_ keeps this client's own Close from calling back
  // into an interface that may no longer exist.
  void HostGone() {
    host_ = nullptr;
    if (node_ != nullptr) node_->OnHostLost();
  }

  void ClientGone(MachineId machine) {
    clients_.erase(
        std::remove_if(clients_.begin(), clients_.end(), [machine](const auto& c) { return c.first == machine; }),
        clients_.end());
    if (node_ != nullptr) node_->OnMachineGone(machine);
  }

  friend void PumpHub();
  // Cuts the links in both directions for each machine the node wanted gone. The list is taken
  // over first, so drops noted later wait for the next pump.
  void TakeDrops() {
    const auto drops = pendingDrops_;
    pendingDrops_.clear();
    for (MachineId m : drops) {
      for (const auto& [cm, c] : clients_)
        if (cm == m) c->host_ = nullptr;  // its Welcome is on the way; then it is on its own
      clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [m](const auto& c) { return c.first == m; }),
                     clients_.end());
    }
  }

  // Pumps until done() holds or kHubWaitMs has passed. done() is tested before the deadline, so an
  // answer delivered by the last pump still counts.
  template <typename Done>
  bool WaitFor(Done done) {
    const std::uint64_t deadline = HubNow() + kHubWaitMs;
    for (;;) {
      PumpHub();
      if (done()) return true;
      if (HubNow() >= deadline) return false;
      os::Sleep(1);  // the manual clock moves on, and held packets come due
    }
  }

  std::unique_ptr<Node> node_;
  net::FaultLine faults_;
  std::uint64_t lastLeave_ = 0;
  HubInterface* host_ = nullptr;  // a client's host
  MachineId machine_ = 0;         // a client's number at its host
  MachineId lastMachine_ = 0;
  std::vector<std::pair<MachineId, HubInterface*>> clients_;
  std::vector<MachineId> pendingDrops_;
};

// Delivers packets in order of leaving time. The clock is read once, but replies posted during a
// delivery with no delay are due at that same time, so a whole exchange can finish in one call.
void PumpHub() {
  Hub& hub = TheHub();
  const std::uint64_t now = HubNow();
  while (!hub.packets.empty() && hub.packets.front().leaveAt <= now) {
    // Taken out of the queue before delivery: Deliver can lead to Post, which inserts into this
    // vector and would invalidate a reference to its front.
    HubPacket p = std::move(hub.packets.front());
    hub.packets.erase(hub.packets.begin());
    p.to->Deliver(p.from, p.bytes);
  }
  for (HubInterface* h : hub.hosts) h->TakeDrops();
}

}  // namespace

DirectPlay* NewHubInterface() { return new HubInterface(); }

}  // namespace internal

HRESULT DirectPlayEnumerate(EnumProvidersCallback callback, void* context) {
  if (callback == nullptr) return DPERR_INVALIDPARAMS;
  if (callback(&DPSPGUID_LOOPBACK, "Loopback", 1, 0, context) == DPENUMRET_CANCEL) return DP_OK;
  callback(&DPSPGUID_UDP, "UDP", 1, 0, context);
  return DP_OK;
}

HRESULT DirectPlayCreate(const GUID* provider, DirectPlay** out, void* outer) {
  if (out == nullptr) return DPERR_INVALIDPARAMS;
  *out = nullptr;
  if (provider == nullptr || outer != nullptr) return DPERR_INVALIDPARAMS;
  if (*provider == DPSPGUID_LOOPBACK) {
    // Only the headless backend gets the hub. Creating an ENet interface opens no socket yet;
    // trouble with the network shows in EnumSessions or Open.
    const std::string backend = os::BackendName();
    *out = backend == "headless" ? internal::NewHubInterface() : internal::NewEnetInterface(true);
  } else if (*provider == DPSPGUID_UDP) {
    *out = internal::NewEnetInterface(false);
  } else {
    return DPERR_UNAVAILABLE;
  }
  return *out != nullptr ? DP_OK : DPERR_UNAVAILABLE;
}

}  // namespace dp
