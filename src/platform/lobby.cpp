// The lobby client: queues between the game's calls and an I/O thread that
// serves one ENet connection to skyduel-lobby.
#include "platform/lobby.h"

#include <enet/enet.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/lobbynet.h"
#include "platform/lobbywire.h"
#include "platform/netfaults.h"
#include "platform/os.h"

namespace lobby {

namespace {

// A server that floods us faster than the game takes its messages is a
// broken link, not something to hold without end.
constexpr std::size_t kMaxQueued = 16384;
// A silent server is gone after this (ENet's keepalive pings every 500 ms).
constexpr enet_uint32 kTimeoutMinMs = 2000, kTimeoutMaxMs = 5000;
// The goodbye gives the server this long to acknowledge the leave, and as
// long as a silent server would be given for what is still queued (the
// result above all) to be acknowledged: on a lossy line a resend can take
// seconds, and a result lost there would be lost for good.
constexpr std::uint32_t kGoodbyeMs = 1000, kGoodbyeDataMs = kTimeoutMaxMs;

enum class Link { Idle, Connecting, Ready, Lost, Refused };

struct Entry {
  int code;
  std::uint32_t value;
  std::uint16_t from;
  std::vector<std::uint8_t> bytes;
};

struct Outgoing {
  lobbywire::Bytes bytes;
  std::uint8_t channel;
};

}  // namespace

struct Client::State {
  mutable std::mutex mu;
  Link link = Link::Idle;
  std::uint16_t ownId = 0;
  std::deque<Entry> in;
  std::map<const void*, std::vector<std::uint8_t>> given;  // data messages until wpFree
  std::uint32_t serial = 0;
  std::deque<Outgoing> out;
  std::string error;
  std::uint64_t refused = 0;
  bool stopping = false, abandon = false;

  std::thread io;
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  std::uint8_t seat = 0;
  std::unique_ptr<lobbynet::FaultTap> tap;

  void Lose(const std::string& why) {  // under mu
    if (link == Link::Refused || link == Link::Lost) return;
    link = Link::Lost;
    if (error.empty()) error = why;
  }
};

Client::Client() : s_(std::make_unique<State>()) {}

Client::~Client() { Stop(); }

bool Client::Start(const std::string& address, std::uint8_t seat) {
  Stop();
  std::lock_guard<std::mutex> g(s_->mu);
  s_->in.clear();
  s_->given.clear();
  s_->out.clear();
  s_->error.clear();
  s_->ownId = 0;
  s_->stopping = s_->abandon = false;
  s_->seat = seat <= lobbywire::kMaxPlayers ? seat : 0;
  ENetAddress a{};
  std::string why;
  if (address.empty()) {
    why = "no lobby server: give --lobby HOST:PORT or SKYDUEL_LOBBY";
  } else if (lobbynet::ParseAddress(address, a, &why)) {
    s_->host = enet_host_create(nullptr, 1, lobbywire::kChannels, 0, 0);
    if (s_->host == nullptr) why = "cannot open a network socket";
  }
  if (s_->host != nullptr) {
    s_->tap = std::make_unique<lobbynet::FaultTap>(net::EnvironmentNetFaults());
    if (!s_->tap->Attach(s_->host)) why = "cannot set up the network faults";
    s_->peer = why.empty() ? enet_host_connect(s_->host, &a, lobbywire::kChannels, 0) : nullptr;
    if (s_->peer == nullptr && why.empty()) why = "cannot connect to the lobby server " + address;
  }
  if (!why.empty()) {
    if (s_->host != nullptr) enet_host_destroy(s_->host);
    s_->host = nullptr;
    s_->peer = nullptr;
    s_->tap.reset();
    s_->link = Link::Idle;
    s_->Lose(why);
    return false;
  }
  enet_peer_timeout(s_->peer, 0, kTimeoutMinMs, kTimeoutMaxMs);
  s_->link = Link::Connecting;
  s_->io = std::thread([this] { Run(); });
  return true;
}

void Client::Run() {
  State& s = *s_;
  std::deque<Outgoing> batch;
  for (;;) {
    bool stop;
    {
      std::lock_guard<std::mutex> g(s.mu);
      batch.swap(s.out);
      stop = s.stopping;
    }
    for (Outgoing& o : batch) {
      const enet_uint32 flags = o.channel == lobbywire::kChannelReliable ? ENET_PACKET_FLAG_RELIABLE : 0;
      ENetPacket* p = enet_packet_create(o.bytes.data(), o.bytes.size(), flags);
      if (p != nullptr && enet_peer_send(s.peer, o.channel, p) != 0) enet_packet_destroy(p);
    }
    batch.clear();
    if (stop) break;
    s.tap->Pump();
    lobbynet::KeepResendPace(s.host);
    ENetEvent ev;
    int r = enet_host_service(s.host, &ev, 5);
    while (r > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        // ENet sheds unreliable packets while round trips vary: on a line
        // with jitter its throttle falls to nothing and drops nearly every
        // frame packet before it leaves, until the game ends for want of
        // them. A dozen bytes an exchange shed nothing worth it: the
        // throttle never slows (set once connected, as the connection's own
        // greeting sets it otherwise).
        enet_peer_throttle_configure(s.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
        lobbywire::Bytes hello = lobbywire::EncodeHello(s.seat);
        ENetPacket* p = enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE);
        if (p != nullptr && enet_peer_send(s.peer, lobbywire::kChannelReliable, p) != 0) enet_packet_destroy(p);
      } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        TakeServerPacket(ev.packet->data, ev.packet->dataLength);
        enet_packet_destroy(ev.packet);
      } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
        std::lock_guard<std::mutex> g(s.mu);
        s.Lose(s.link == Link::Connecting ? "the lobby server does not answer" : "the lobby server has gone");
      }
      r = enet_host_service(s.host, &ev, 0);
    }
    if (r < 0) {
      std::lock_guard<std::mutex> g(s.mu);
      s.Lose("the network failed");
    }
  }
  bool abandon;
  {
    std::lock_guard<std::mutex> g(s.mu);
    abandon = s.abandon;
  }
  Finish(!abandon);
}

void Client::Finish(bool goodbye) {
  State& s = *s_;
  if (goodbye && s.peer != nullptr && s.peer->state == ENET_PEER_STATE_CONNECTED) {
    // What is queued goes first; the server sees a proper leave.
    enet_peer_disconnect_later(s.peer, 0);
    const std::uint64_t start = os::GetTickCount64();
    ENetEvent ev;
    bool gone = false;
    for (;;) {
      // Until the leave itself goes out, some data is not acknowledged yet.
      const bool dataAcknowledged = s.peer->state != ENET_PEER_STATE_DISCONNECT_LATER;
      const std::uint64_t waited = os::GetTickCount64() - start;
      if (gone || waited >= kGoodbyeDataMs || (dataAcknowledged && waited >= kGoodbyeMs)) break;
      s.tap->Pump();
      lobbynet::KeepResendPace(s.host);
      int r = enet_host_service(s.host, &ev, 10);
      while (r > 0) {
        if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        if (ev.type == ENET_EVENT_TYPE_DISCONNECT) gone = true;
        r = enet_host_service(s.host, &ev, 0);
      }
      if (r < 0) break;
    }
  }
  // What was handed to ENet leaves; destroying the host then resets the
  // peer without telling the server.
  enet_host_flush(s.host);
  s.tap.reset();  // it unhooks itself from the host
  enet_host_destroy(s.host);
  s.host = nullptr;
  s.peer = nullptr;
}

void Client::TakeServerPacket(const std::uint8_t* bytes, std::size_t size) {
  const lobbywire::Packet p = lobbywire::DecodeFromServer(bytes, size);
  std::lock_guard<std::mutex> g(s_->mu);
  State& s = *s_;
  if (s.link == Link::Lost || s.link == Link::Refused) return;
  if (s.in.size() >= kMaxQueued) {
    s.Lose("too many lobby messages waiting");
    return;
  }
  switch (p.kind) {
    case lobbywire::WELCOME:
      if (s.ownId != 0) {
        ++s.refused;  // one welcome per connection
      } else if (p.id == 0) {
        s.in.push_back(Entry{WP_REFUSED, 0, 0, {}});
        s.link = Link::Refused;
        s.error = "the lobby room is full";
      } else {
        s.ownId = p.id;
        s.link = Link::Ready;
        s.in.push_back(Entry{WP_OWNID, p.id, 0, {}});
      }
      break;
    case lobbywire::DATA:
      if (s.ownId == 0) {
        ++s.refused;
        break;
      }
      s.in.push_back(Entry{WP_DATA, 0, p.id, std::vector<std::uint8_t>(p.data, p.data + p.size)});
      break;
    case lobbywire::LEFT:
      if (s.ownId == 0) {
        ++s.refused;
        break;
      }
      s.in.push_back(Entry{WP_LEFT, p.id, 0, {}});
      break;
    default:
      ++s.refused;
      break;
  }
}

int Client::Recv(WPRECV* record) {
  if (record == nullptr) return WP_NOTHING;
  std::lock_guard<std::mutex> g(s_->mu);
  State& s = *s_;
  *record = WPRECV{};
  if (!s.in.empty()) {
    Entry e = std::move(s.in.front());
    s.in.pop_front();
    record->code = static_cast<std::uint32_t>(e.code);
    record->value = e.value;
    record->from = static_cast<std::uint32_t>(e.from) << 16;
    if (e.code == WP_DATA) {
      record->value = ++s.serial;
      record->length = static_cast<std::uint32_t>(e.bytes.size());
      const void* key = e.bytes.data();
      s.given.emplace(key, std::move(e.bytes));  // the buffer moves with the vector
      record->data = key;
    }
    return e.code;
  }
  int code = WP_NOTHING;
  switch (s.link) {
    case Link::Idle:
    case Link::Connecting:
      code = WP_CONNECTING;
      break;
    case Link::Ready:
      code = WP_NOTHING;
      break;
    case Link::Lost:
      code = WP_LOST;
      break;
    case Link::Refused:
      code = WP_REFUSED;
      break;
  }
  record->code = static_cast<std::uint32_t>(code);
  return code;
}

void Client::Free(const void* data) {
  if (data == nullptr) return;
  std::lock_guard<std::mutex> g(s_->mu);
  s_->given.erase(data);
}

std::int16_t Client::Send(const void* buffer, std::uint32_t length, std::int32_t target) {
  if (buffer == nullptr || length == 0 || length > lobbywire::kMaxData) return -1;
  if (target != WP_TO_ALL && target != WP_TO_SERVER && target != WP_TO_FRAMES) return -1;
  std::lock_guard<std::mutex> g(s_->mu);
  if (s_->link != Link::Ready || s_->stopping) return -1;
  const std::uint8_t channel = target == WP_TO_FRAMES ? lobbywire::kChannelFrames : lobbywire::kChannelReliable;
  s_->out.push_back(Outgoing{lobbywire::EncodeSend(static_cast<std::int16_t>(target), buffer, length), channel});
  return 0;
}

std::int16_t Client::SetResult(const char* text) {
  if (text == nullptr) return -1;
  const std::size_t n = strnlen(text, lobbywire::kMaxResult + 1);
  if (n > lobbywire::kMaxResult) return -1;
  lobbywire::Bytes b = lobbywire::EncodeResult(text, n);
  if (lobbywire::DecodeFromClient(b.data(), b.size()).kind != lobbywire::RESULT) return -1;
  std::lock_guard<std::mutex> g(s_->mu);
  if (s_->link != Link::Ready || s_->stopping) return -1;
  s_->out.push_back(Outgoing{std::move(b), lobbywire::kChannelReliable});
  return 0;
}

void Client::Stop() {
  if (!s_->io.joinable()) return;
  {
    std::lock_guard<std::mutex> g(s_->mu);
    s_->stopping = true;
  }
  s_->io.join();
  std::lock_guard<std::mutex> g(s_->mu);
  // A stopped API has nothing more to give: what arrived and was not read
  // goes with it, so the next receive reports the link at once.
  s_->in.clear();
  s_->given.clear();
  if (s_->link != Link::Refused) {
    s_->link = Link::Lost;
    if (s_->error.empty()) s_->error = "the lobby API was stopped";
  }
}

void Client::Abandon() {
  {
    std::lock_guard<std::mutex> g(s_->mu);
    s_->abandon = true;
  }
  Stop();
}

std::string Client::LastError() const {
  std::lock_guard<std::mutex> g(s_->mu);
  return s_->error;
}

std::uint16_t Client::OwnId() const {
  std::lock_guard<std::mutex> g(s_->mu);
  return s_->ownId;
}

std::uint64_t Client::Refused() const {
  std::lock_guard<std::mutex> g(s_->mu);
  return s_->refused;
}

int ReadServerIds(const void* data, std::uint32_t length, std::uint32_t ids[8]) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (p == nullptr || ids == nullptr || length < 2 || p[0] != lobbywire::kIdListTag0 || p[1] != lobbywire::kIdListTag1)
    return -1;
  std::uint32_t count = (length - 2) / 2;
  if (count > 8) count = 8;
  for (std::uint32_t i = 0; i < count; ++i) ids[i] = static_cast<std::uint32_t>(p[2 + 2 * i] | (p[3 + 2 * i] << 8));
  return static_cast<int>(count);
}

// ---------------------------------------------------------------------------
// The API of the process: one client.

namespace {

Client& TheClient() {
  static Client client;
  return client;
}

std::mutex modesMu;
Modes modes;

std::uint8_t SeatFromEnvironment() {
  const char* v = std::getenv("SKYDUEL_LOBBY_SEAT");
  if (v == nullptr || v[0] < '1' || v[0] > '8' || v[1] != '\0') return 0;
  return static_cast<std::uint8_t>(v[0] - '0');
}

}  // namespace

std::int16_t wpStart() {
  {
    std::lock_guard<std::mutex> g(modesMu);
    modes = Modes{};
  }
  if (!TheClient().Start(os::LobbyAddress(), SeatFromEnvironment())) {
    std::fprintf(stderr, "skyduel: lobby: %s\n", TheClient().LastError().c_str());
    return -1;
  }
  return 0;
}

std::int16_t wpSetDataMode(std::int32_t mode) {
  std::lock_guard<std::mutex> g(modesMu);
  modes.dataMode = mode;
  return 0;
}

std::int16_t wpSetRemoteDataMode(std::int32_t mode) {
  std::lock_guard<std::mutex> g(modesMu);
  modes.remoteDataMode = mode;
  return 0;
}

std::int16_t wpSetRemoteCredit(std::int32_t credit) {
  std::lock_guard<std::mutex> g(modesMu);
  modes.remoteCredit = credit;
  return 0;
}

Modes CurrentModes() {
  std::lock_guard<std::mutex> g(modesMu);
  return modes;
}

int wpRecv(WPRECV* record) { return TheClient().Recv(record); }
void wpFree(const void* data) { TheClient().Free(data); }
std::int16_t wpSendData(const void* buffer, std::uint32_t length, std::int32_t target) {
  return TheClient().Send(buffer, length, target);
}
std::int16_t wpSetResult(const char* text) { return TheClient().SetResult(text); }
void wpStop() { TheClient().Stop(); }
std::string LastError() { return TheClient().LastError(); }

}  // namespace lobby
