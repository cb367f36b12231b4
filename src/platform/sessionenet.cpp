// The ENet providers ("UDP" and, between processes, "Loopback"). One I/O
// thread per open session serves the ENet host; the game's calls only touch
// the node and the outgoing queue under the mutex. ENet carries everything on
// one channel: guaranteed packets reliably, plain ones unreliable but
// sequenced with them, so nothing is reordered.
//
// Faults (SKYDUEL_NETFAULTS): loss and cuts drop datagrams as they arrive
// (below ENet's reliability, which then resends), delay and jitter hold a
// packet before it is handed to ENet, keeping the order.
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/lobbynet.h"
#include "platform/netfaults.h"
#include "platform/os.h"
#include "platform/sessionbackend.h"
#include "platform/sessionnode.h"

namespace dp::internal {

namespace {

// Runs sessions over ENet, with the game's calls and one I/O thread sharing a Node under mutex_. A
// call makes the node queue packets with a leaving time; Serve takes the due ones, hands them to
// ENet outside the lock, and passes what arrives back to the node through Handle. Calls that need
// the host's answer sleep on changed_, which Serve signals every round. Sessions are found through
// a separate query socket, while hosts answer from their ENet port. Close lets Serve say goodbye,
// joins the thread and only then tears down the ENet host and the node.
constexpr std::uint64_t kWaitMs = 5000;       // join, player creation and removal
constexpr std::size_t kOutgoingLimit = 4096;  // Send answers busy beyond it
constexpr std::uint32_t kPeerTimeoutMinMs = 2000;
constexpr std::uint32_t kPeerTimeoutMaxMs = 6000;  // a silent machine goes within 10 s
constexpr std::uint64_t kSessionForgetMs = 5000;   // an enumerated session not heard again
constexpr std::uint64_t kAskAgainMs = 250;
// A machine that connects says Hello at once; one that has not within this
// is dropped, so that silent peers cannot hold the host's slots.
constexpr std::uint64_t kHelloGraceMs = 4000;

// ENet is initialised once per process, on first need, and the result is remembered: after a
// failure later calls get false without another try.
bool EnetReady() {
  static const bool ready = enet_initialize() == 0;
  return ready;
}

std::uint64_t Now() { return os::GetTickCount64(); }

class EnetInterface;
// ENet's intercept hook is given no user pointer, so the I/O thread notes here which interface it
// serves. Being per thread, it keeps several open interfaces in one process apart.
thread_local EnetInterface* serving = nullptr;
int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent* event);

struct Found {
  wire::SessionInfo info;
  // Where the answer came from. A host answers from its ENet port, so this is also the address to
  // connect to.
  ENetAddress address;
  std::uint64_t heardAt;
};

// Two groups of state: the query socket and the sessions found belong to the calling thread and
// have no lock, while the node and its queues are shared with the I/O thread under mutex_.
class EnetInterface : public DirectPlay {
 public:
  explicit EnetInterface(bool loopback)
      : loopback_(loopback), inFaults_(SessionFaults()), outFaults_(SessionFaults()) {}
  ~EnetInterface() override {
    Close();
    // The query socket is independent of sessions: it survives Close, so that enumeration still
    // works, and goes only with the interface.
    if (query_ != ENET_SOCKET_NULL) enet_socket_destroy(query_);
  }

  // Asks, collects answers until the deadline and reports from a copy of the list. With a time-out
  // of 0 the loop takes in what has already arrived and ends; answers to the query just sent are
  // picked up by a later call.
  HRESULT EnumSessions(const DPSESSIONDESC2* desc, std::uint32_t timeOutMs, EnumSessionsCallback callback,
                       void* context, std::uint32_t) override {
    if (desc == nullptr || callback == nullptr) return DPERR_INVALIDPARAMS;
    if (!OpenQuerySocket()) return DPERR_UNAVAILABLE;
    // Only a call that waits starts afresh. A call with 0 would otherwise throw away the answers
    // that earlier calls gathered.
    if (timeOutMs != 0) found_.clear();
    Ask(desc->guidApplication);
    const std::uint64_t deadline = Now() + timeOutMs;
    std::uint64_t askedAt = Now();
    for (;;) {
      TakeAnswers();
      const std::uint64_t now = Now();
      if (now >= deadline) break;
      if (now - askedAt >= kAskAgainMs) {  // a query or its answer may be lost on the way
        Ask(desc->guidApplication);
        askedAt = now;
      }
      enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
      // Sleeps 20 ms at most, or less near the deadline (7 ms left gives 7), so that the repeat
      // query and the end of the wait are noticed in time.
      enet_socket_wait(query_, &condition, static_cast<enet_uint32>(std::min<std::uint64_t>(deadline - now, 20)));
    }
    const std::uint64_t now = Now();
    // Applies mainly to calls with time-out 0, whose list lives on between calls: a session heard
    // at 10000 is still listed at 15000 and gone at 15001.
    found_.erase(std::remove_if(found_.begin(), found_.end(),
                                [now](const Found& f) { return now - f.heardAt > kSessionForgetMs; }),
                 found_.end());
    // Described into a list of its own, because a callback may enumerate or open again and so
    // change found_.
    std::vector<DPSESSIONDESC2> list;
    for (const Found& f : found_)
      if (f.info.application == desc->guidApplication) list.push_back(Describe(f.info));
    for (DPSESSIONDESC2& d : list) {
      std::uint32_t t = 0;
      if (callback(&d, &t, 0, context) == DPENUMRET_CANCEL) return DP_OK;
    }
    std::uint32_t t = 0;
    callback(nullptr, &t, DPESC_TIMEDOUT, context);
    return list.empty() ? DPERR_NOSESSIONS : DP_OK;
  }

  // The order matters: ENet host, intercept hook, node, connection, and last the I/O thread, which
  // uses all of them without checking that they exist. A join then blocks until the node has an
  // outcome.
  HRESULT Open(const DPSESSIONDESC2* desc, std::uint32_t flags) override {
    if (desc == nullptr || (flags & (DPOPEN_CREATE | DPOPEN_JOIN)) == 0) return DPERR_INVALIDPARAMS;
    if (node_ != nullptr) return DPERR_ALREADYINITIALIZED;
    if (!EnetReady()) return DPERR_UNAVAILABLE;
    const bool create = (flags & DPOPEN_CREATE) != 0;
    ENetAddress target{};
    if (create) {
      const std::uint16_t base = loopback_ ? kLoopbackPortBase : kUdpPortBase;
      // Takes the first port that can be bound, from 28700 to 28715 for UDP and from 28800 to
      // 28815 for loopback. These are the ports Ask tries, so the host can be found without being
      // told its number.
      for (std::uint16_t i = 0; i < kPortCount && enet_ == nullptr; ++i) {
        ENetAddress address{};
        address.host = loopback_ ? LoopbackHost() : ENET_HOST_ANY;
        address.port = static_cast<enet_uint16>(base + i);
        enet_ = enet_host_create(&address, kServiceMaxPlayers, 1, 0, 0);
      }
    } else {
      const Found* f = FindSession(desc->guidInstance);
      if (f == nullptr) {
        // Not heard of yet (or forgotten): ask once more.
        EnumSessions(
            desc, 1000, [](const DPSESSIONDESC2*, std::uint32_t*, std::uint32_t, void*) { return 1; }, nullptr, 0);
        f = FindSession(desc->guidInstance);
      }
      if (f == nullptr) return DPERR_NOCONNECTION;
      // Copied out, since f points into found_ and the next enumeration may move or remove the
      // entry.
      target = f->address;
      ENetAddress address{};
      address.host = loopback_ ? LoopbackHost() : ENET_HOST_ANY;
      // Port 0 lets the system choose; nobody needs to find a client. One peer is enough, as a
      // client only talks to the host.
      address.port = 0;
      enet_ = enet_host_create(&address, 1, 1, 0, 0);
    }
    if (enet_ == nullptr) return DPERR_UNAVAILABLE;
    // From now on each datagram passes through Intercept before ENet looks at it, which is how
    // session queries and ENet traffic share one port.
    enet_->intercept = Intercept;

    DPSESSIONDESC2 d = *desc;
    if (create) d.guidInstance = NewInstanceGuid();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      node_ = std::make_unique<Node>(
          create, d, [this](MachineId to, wire::Bytes bytes, bool reliable) { Queue(to, std::move(bytes), reliable); },
          [this](MachineId m) { drops_.push_back(m); });
      // A host may send at once. A client's queue is held back until the CONNECT event sets this.
      connected_ = create;
      stop_ = false;
      closing_ = false;
    }
    if (!create) {
      // Only begins the handshake; it makes progress once Serve starts calling enet_host_service.
      hostPeer_ = enet_host_connect(enet_, &target, 1, 0);
      if (hostPeer_ == nullptr) {
        Teardown();
        return DPERR_NOCONNECTION;
      }
      // The 0 keeps ENet's own default for the first limit; the other two bound how long
      // unanswered packets are tolerated.
      enet_peer_timeout(hostPeer_, 0, kPeerTimeoutMinMs, kPeerTimeoutMaxMs);
      std::lock_guard<std::mutex> lock(mutex_);
      // The node's first packets go into the queue here and wait there for the connection.
      node_->StartJoin();
    }
    // From here until Close has joined the thread, the ENet host and its peers belong to Serve.
    io_ = std::thread([this] { Serve(); });
    if (!create) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!WaitFor(lock, [this] { return node_->JoinState() != 0; }) || node_->JoinState() != 1) {
        // Close locks the same mutex, which is not recursive, so holding it here would deadlock.
        lock.unlock();
        Close();
        return DPERR_NOCONNECTION;
      }
    }
    return DP_OK;
  }

  // The lock is held throughout except while WaitFor sleeps; that is when the I/O thread can bring
  // in the host's answer.
  HRESULT CreatePlayer(DPID* id, const DPNAME* name, void*, const void*, std::uint32_t, std::uint32_t) override {
    if (id == nullptr) return DPERR_INVALIDPARAMS;
    std::unique_lock<std::mutex> lock(mutex_);
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    std::uint32_t tag = 0;
    std::string n;
    if (name != nullptr) n = wire::CutName(name->shortName != nullptr ? name->shortName : name->longName);
    const HRESULT r = node_->CreateLocal(n, *id, tag);
    if (r != DP_OK || node_->IsHost()) return r;
    DPID got = 0;
    // got remains 0 if the session is lost first, which is reported like a refusal.
    if (!WaitFor(lock, [&] { return node_->TakeCreateAnswer(tag, got) || node_->Lost(); }) || got == 0)
      return DPERR_CANTCREATEPLAYER;
    *id = got;
    return DP_OK;
  }

  HRESULT DestroyPlayer(DPID id) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    const HRESULT r = node_->Destroy(id);
    if (r != DP_OK || node_->IsHost()) return r;
    // The player is gone once the host's word has removed him from the local list. A lost session
    // ends the wait too, and returns DP_OK.
    return WaitFor(lock, [&] { return !node_->Exists(id) || node_->Lost(); }) ? DP_OK : DPERR_TIMEOUT;
  }

  HRESULT SetSessionDesc(const DPSESSIONDESC2* desc, std::uint32_t) override {
    if (desc == nullptr) return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(mutex_);
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    return node_->SetFlags(desc->dwFlags);
  }

  HRESULT EnumPlayers(const GUID*, EnumPlayersCallback callback, void* context, std::uint32_t) override {
    if (callback == nullptr) return DPERR_INVALIDPARAMS;
    std::vector<Node::Player> players;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (node_ == nullptr) return DPERR_INVALIDOBJECT;
      players = node_->Players();
    }
    for (const Node::Player& p : players) {  // outside the lock: a callback may call us
      DPNAME n{16, 0, p.name.c_str(), p.name.c_str()};
      if (callback(p.id, 0, &n, 0, context) == DPENUMRET_CANCEL) break;
    }
    return DP_OK;
  }

  HRESULT GetCaps(DPCAPS* caps, std::uint32_t) override {
    if (caps == nullptr) return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(mutex_);
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    *caps = DPCAPS{40,
                   0,
                   DP_MAXMESSAGE,
                   static_cast<std::uint32_t>(kInboxLimit),
                   node_->Desc().dwMaxPlayers,
                   loopback_ ? 0u : 1000u,
                   latency_.load(),
                   kServiceMaxPlayers,
                   0,
                   kPeerTimeoutMaxMs};
    return DP_OK;
  }

  HRESULT Send(DPID from, DPID to, std::uint32_t flags, const void* data, std::uint32_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    // Counts all packets that have not yet been handed to ENet, including those held by a delay
    // fault or waiting for the connection.
    if (outgoing_.size() >= kOutgoingLimit) return DPERR_BUSY;
    return node_->Send(from, to, flags, data, length);
  }

  HRESULT Receive(DPID* from, DPID* to, std::uint32_t flags, void* data, std::uint32_t* length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (node_ == nullptr) return DPERR_INVALIDOBJECT;
    return node_->Receive(from, to, flags, data, length);
  }

  // Only raises the flag under the lock. It must be let go before the join, since Serve takes it
  // in each round and could otherwise never finish. On an interface without a session this does
  // nothing.
  HRESULT Close() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (node_ == nullptr) return DP_OK;
      closing_ = true;
    }
    if (io_.joinable()) io_.join();
    Teardown();
    return DP_OK;
  }

  std::uint32_t Release() override {
    delete this;
    return 0;
  }

  // The I/O thread's datagram check (see Intercept).
  int OnDatagram(ENetHost* host) {
    std::uint64_t leaveAt = 0;
    // Only the loss counts on arrival; leaveAt is ignored because delay is applied when sending.
    // ENet never sees the lost datagram and so resends if it was reliable.
    if (!inFaults_.Admit(Now(), leaveAt)) return 1;  // lost on the line
    GUID application{};
    if (!wire::DecodeQuery(host->receivedData, host->receivedDataLength, application)) return 0;
    wire::Bytes answer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A client, or a host of another application, stays silent, but the query is still used up,
      // as it means nothing to ENet.
      if (node_ == nullptr || !node_->IsHost() || !(node_->Desc().guidApplication == application)) return 1;
      const DPSESSIONDESC2& d = node_->Desc();
      wire::SessionInfo info;
      info.instance = d.guidInstance;
      info.application = d.guidApplication;
      info.maxPlayers = d.dwMaxPlayers;
      info.currentPlayers = static_cast<std::uint32_t>(node_->Players().size());
      info.flags = d.dwFlags;
      info.name = wire::CutName(d.sessionName);
      answer = wire::EncodeAnswer(info);
    }
    ENetBuffer buffer{answer.data(), answer.size()};
    // Sent through the ENet host's own socket so that the sender address the asker sees carries
    // the session's port.
    enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
    return 1;
  }

 private:
  struct Out {
    std::uint64_t leaveAt;
    MachineId to;
    wire::Bytes bytes;
    bool reliable;
  };

  static enet_uint32 LoopbackHost() {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    return a.host;
  }

  // Turns an answer from the network into the form the game's callback expects.
  static DPSESSIONDESC2 Describe(const wire::SessionInfo& info) {
    DPSESSIONDESC2 d{};
    d.dwSize = 80;
    d.dwFlags = info.flags;
    d.guidInstance = info.instance;
    d.guidApplication = info.application;
    d.dwMaxPlayers = info.maxPlayers;
    d.dwCurrentPlayers = info.currentPlayers;
    // At most 20 characters go into the 21-byte field, and d starts zeroed, so the name is always
    // terminated.
    std::memcpy(d.sessionName, info.name.data(), std::min<std::size_t>(info.name.size(), DP_MAXNAME));
    return d;
  }

  const Found* FindSession(const GUID& instance) const {
    for (const Found& f : found_)
      if (f.info.instance == instance) return &f;
    return nullptr;
  }

  // Opens the socket on first use and keeps it. A failed bind puts query_ back to null, so the
  // next enumeration tries again from the start.
  bool OpenQuerySocket() {
    if (query_ != ENET_SOCKET_NULL) return true;
    if (!EnetReady()) return false;
    query_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (query_ == ENET_SOCKET_NULL) return false;
    // TakeAnswers reads until nothing is left; on a blocking socket its last read would hang.
    enet_socket_set_option(query_, ENET_SOCKOPT_NONBLOCK, 1);
    // Systems refuse to send to the broadcast address unless the socket has this option.
    enet_socket_set_option(query_, ENET_SOCKOPT_BROADCAST, 1);
    ENetAddress address{};
    address.host = loopback_ ? LoopbackHost() : ENET_HOST_ANY;
    address.port = 0;
    if (enet_socket_bind(query_, &address) != 0) {
      enet_socket_destroy(query_);
      query_ = ENET_SOCKET_NULL;
      return false;
    }
    return true;
  }

  // Sends to the given port, or with port 0 to all 16 ports of the provider's range. The address
  // is taken by value because the loop writes the port into it.
  void AskAt(ENetAddress address, const wire::Bytes& query) {
    const std::uint16_t base = loopback_ ? kLoopbackPortBase : kUdpPortBase;
    ENetBuffer buffer{const_cast<std::uint8_t*>(query.data()), query.size()};
    if (address.port != 0) {
      enet_socket_send(query_, &address, &buffer, 1);
      return;
    }
    for (std::uint16_t i = 0; i < kPortCount; ++i) {
      address.port = static_cast<enet_uint16>(base + i);
      enet_socket_send(query_, &address, &buffer, 1);
    }
  }

  // Loopback asks this machine only. UDP asks by broadcast and then each host named in the
  // environment, which is read again on every call.
  void Ask(const GUID& application) {
    const wire::Bytes query = wire::EncodeQuery(application);
    ENetAddress address{};
    if (loopback_) {
      address.host = LoopbackHost();
      AskAt(address, query);
      return;
    }
    address.host = ENET_HOST_BROADCAST;
    AskAt(address, query);
    const char* hosts = std::getenv("SKYDUEL_SESSION_HOSTS");
    if (hosts == nullptr) return;
    for (const HostPort& hp : ParseSessionHosts(hosts)) {
      ENetAddress named{};
      // A name that cannot be resolved is passed over, and the remaining hosts are still asked.
      if (enet_address_set_host(&named, hp.host.c_str()) != 0) continue;
      named.port = hp.port;
      AskAt(named, query);
    }
  }

  // Empties the query socket into found_. Datagrams that do not decode as answers are skipped.
  void TakeAnswers() {
    std::uint8_t data[512];
    for (;;) {
      ENetAddress from{};
      ENetBuffer buffer{data, sizeof data};
      const int n = enet_socket_receive(query_, &from, &buffer, 1);
      if (n <= 0) return;
      wire::SessionInfo info;
      if (!wire::DecodeAnswer(data, static_cast<std::size_t>(n), info)) continue;
      const std::uint64_t now = Now();
      bool known = false;
      // A session already known is refreshed in place, so one that answers both the broadcast and
      // a named query is listed once, under the address heard last.
      for (Found& f : found_)
        if (f.info.instance == info.instance) {
          f = Found{info, from, now};
          known = true;
        }
      // Limits the list to 64 sessions. Beyond that new ones are ignored, while known ones are
      // still refreshed.
      if (!known && found_.size() < 64) found_.push_back(Found{info, from, now});
    }
  }

  // Called under the mutex by the node.
  void Queue(MachineId to, wire::Bytes bytes, bool reliable) {
    std::uint64_t leaveAt = Now();
    outFaults_.Admit(leaveAt, leaveAt);  // only its delay counts here; loss is taken on arrival
    if (outFaults_.Plan().delayMs == 0 && outFaults_.Plan().jitterMs == 0) leaveAt = Now();
    // Leaving times never go down, so the queue is sorted as it stands and Serve need only look at
    // its front. If jitter gives 1080 and then 1050, the second packet also leaves at 1080.
    leaveAt = std::max(leaveAt, lastLeave_);
    lastLeave_ = leaveAt;
    outgoing_.push_back(Out{leaveAt, to, std::move(bytes), reliable});
  }

  // Must be entered with the lock held, and returns with it held. done() runs on the caller's
  // thread under the lock; the sleep releases it so that Serve can change the node.
  template <typename Done>
  bool WaitFor(std::unique_lock<std::mutex>& lock, Done done) {
    const std::uint64_t deadline = Now() + kWaitMs;
    while (!done()) {
      if (Now() >= deadline) return false;
      // Serve's signal normally ends this early; the 5 ms make sure that the deadline is looked at
      // even without one.
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
  }

  // Null when the machine has gone; Serve then skips the packet or the drop. A client knows no
  // machine but its host.
  ENetPeer* PeerOf(MachineId m) {
    if (!node_->IsHost()) return m == kHostMachine ? hostPeer_ : nullptr;
    const auto it = peers_.find(m);
    return it != peers_.end() ? it->second : nullptr;
  }

  // Each round takes work out under the lock, feeds ENet without it, handles events, then wakes
  // the waiting calls. After closing_ is seen it runs on briefly so that the goodbyes can leave.
  void Serve() {
    serving = this;
    std::uint64_t closeDeadline = 0;
    for (;;) {
      std::vector<Out> due;
      std::vector<MachineId> drops;
      bool closing = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        closing = closing_;
        const std::uint64_t now = Now();
        // On closing, held packets go at once without regard to their leaving time, so a delay
        // fault does not swallow the last messages. A client that never connected sends nothing.
        while (!outgoing_.empty() && connected_ && (closing || outgoing_.front().leaveAt <= now)) {
          due.push_back(std::move(outgoing_.front()));
          outgoing_.pop_front();
        }
        drops.swap(drops_);
      }
      for (Out& o : due) {
        ENetPeer* peer = PeerOf(o.to);
        if (peer == nullptr) continue;
        ENetPacket* packet =
            enet_packet_create(o.bytes.data(), o.bytes.size(), o.reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        // ENet takes over the packet only when the send succeeds; after a failure it is still ours
        // to free.
        if (packet != nullptr && enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
      }
      // Comes after the sends above, and the "later" form lets packets already given to the peer
      // go out before the disconnect, so a machine can still get its last message.
      for (MachineId m : drops)
        if (ENetPeer* peer = PeerOf(m)) enet_peer_disconnect_later(peer, 0);
      // A deadline of 0 means the goodbye has not been said, so this runs once. Closing noticed at
      // 10000 ends the loop by about 10300, or sooner when all peers have confirmed.
      if (closing && closeDeadline == 0) {
        // Say goodbye after what is queued, and give it a moment to leave.
        closeDeadline = Now() + 300;
        if (hostPeer_ != nullptr) enet_peer_disconnect_later(hostPeer_, 0);
        for (auto& [m, peer] : peers_) enet_peer_disconnect_later(peer, 0);
      }
      ENetEvent event;
      // mutex_ must be free here: this call reads datagrams and so runs Intercept, which locks it.
      // The wait of up to 5 ms is also roughly how long a newly queued packet may sit before the
      // next round takes it.
      int got = enet_host_service(enet_, &event, closing ? 1 : 5);
      while (got > 0) {
        Handle(event);
        // Fetches only events that ENet has already gathered, without reading the socket or
        // waiting.
        got = enet_host_check_events(enet_, &event);
      }
      if (node_->IsHost()) SweepDoor();
      UpdateLatency();
      // Signalled each round whether or not something changed; the waiting calls test their own
      // condition.
      changed_.notify_all();
      if (closing && (Now() >= closeDeadline || (peers_.empty() && hostPeer_ == nullptr))) break;
    }
    enet_host_flush(enet_);
    serving = nullptr;
  }

  // Turns ENet events into calls on the node, under the lock because the game's calls use the same
  // node.
  void Handle(const ENetEvent& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        // Plain packets go unreliable, and ENet sheds those while round
        // trips vary: on a jittered line its throttle sinks to nothing and
        // the lock step's frames never leave. They are a few bytes each:
        // the throttle never slows them (both ends; the configure tells the
        // other end too).
        enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE,
                                     0);
        if (node_->IsHost()) {
          // Starts at 1, so a peer whose data field is still 0 has no number, and 0 stays free to
          // mean the host.
          const MachineId m = ++lastMachine_;
          // The number itself is stored in the pointer field; it points at nothing and needs no
          // freeing.
          event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(m));
          peers_[m] = event.peer;
          enet_peer_timeout(event.peer, 0, kPeerTimeoutMinMs, kPeerTimeoutMaxMs);
        } else {
          connected_ = true;
        }
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        MachineId from = kHostMachine;
        bool known = true;
        if (node_->IsHost()) {
          from = static_cast<MachineId>(reinterpret_cast<std::uintptr_t>(event.peer->data));
          // Packets from a peer already removed from peers_, for instance by SweepDoor, do not
          // reach the node.
          known = from != 0 && peers_.count(from) != 0;
        } else {
          known = event.peer == hostPeer_;
        }
        if (known) node_->OnPacket(from, event.packet->data, event.packet->dataLength);
        // A received packet belongs to the receiver, so it is freed even when its sender is
        // unknown.
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        if (node_->IsHost()) {
          const MachineId m = static_cast<MachineId>(reinterpret_cast<std::uintptr_t>(event.peer->data));
          // Removed first, so that whatever the node sends in response cannot go to this peer any
          // more.
          peers_.erase(m);
          node_->OnMachineGone(m);
        } else if (event.peer == hostPeer_) {
          // Later sends to the host then find no peer, and a closing Serve can stop before its
          // deadline.
          hostPeer_ = nullptr;
          node_->OnHostLost();
        }
        break;
      default:
        break;
    }
  }

  // Host: peers that connect and do not introduce themselves go.
  void SweepDoor() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto machineOf = [](ENetPeer* p) { return static_cast<MachineId>(reinterpret_cast<std::uintptr_t>(p->data)); };
    // The first function tells the gate which peers the node has welcomed; the second forgets the
    // number of a peer, so that its packets are ignored from then on.
    door_.Sweep(
        enet_, Now(), [&](ENetPeer* p) { return node_->Welcomed(machineOf(p)); },
        [&](ENetPeer* p) { peers_.erase(machineOf(p)); });
  }

  // Half of ENet's smoothed round trip, and on a host that of the slowest client: round trips of
  // 80 and 120 ms give 60. The result is atomic because GetCaps reads it from the game's thread.
  void UpdateLatency() {
    std::uint32_t worst = 0;
    if (hostPeer_ != nullptr) worst = hostPeer_->roundTripTime / 2;
    for (const auto& [m, peer] : peers_) worst = std::max<std::uint32_t>(worst, peer->roundTripTime / 2);
    latency_ = worst;
  }

  // Only for when the I/O thread has ended or was never started. Destroying the ENet host frees
  // its peers, so the pointers to them are cleared with it; the emptied queues let the interface
  // open another session.
  void Teardown() {
    if (enet_ != nullptr) enet_host_destroy(enet_);
    enet_ = nullptr;
    hostPeer_ = nullptr;
    peers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    node_.reset();
    outgoing_.clear();
    drops_.clear();
    lastLeave_ = 0;
  }

  const bool loopback_;
  net::FaultLine inFaults_;   // I/O thread only
  net::FaultLine outFaults_;  // under the mutex
  ENetSocket query_ = ENET_SOCKET_NULL;
  // Kept between enumerations, so that Open can look up the address of a session the game picked
  // earlier.
  std::vector<Found> found_;

  std::mutex mutex_;
  std::condition_variable changed_;
  // The pointer changes only while no I/O thread runs; what it points to is shared and needs
  // mutex_.
  std::unique_ptr<Node> node_;
  std::deque<Out> outgoing_;
  std::vector<MachineId> drops_;
  std::uint64_t lastLeave_ = 0;
  bool connected_ = false;
  bool stop_ = false;
  bool closing_ = false;
  std::atomic<std::uint32_t> latency_{0};

  // The I/O thread's (and Open's before it starts, Teardown's after it ends).
  std::thread io_;
  ENetHost* enet_ = nullptr;
  ENetPeer* hostPeer_ = nullptr;
  std::map<MachineId, ENetPeer*> peers_;
  // Not reset by Teardown, so this interface never gives the same number to two machines, even
  // across sessions.
  MachineId lastMachine_ = 0;
  lobbynet::PeerGate door_{kHelloGraceMs};
};

// Runs inside enet_host_service on the I/O thread. Where no interface is being served, 0 leaves
// the datagram to ENet.
int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) { return serving != nullptr ? serving->OnDatagram(host) : 0; }

}  // namespace

DirectPlay* NewEnetInterface(bool loopback) { return new EnetInterface(loopback); }

}  // namespace dp::internal
