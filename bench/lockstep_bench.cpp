// Eight players in lock step on loopback, beside the 30 ms a step covers (3
// hundredths of game time, 33 1/3 steps a second).
//
// The exchange: every player's 12-byte packet to the hub, the hub's 89-byte
// merged frame back to all eight, timed from the first packet sent to the
// last frame taken. Over the game's session service on the "UDP" provider,
// eight interfaces in this process on 127.0.0.1 (one hosts, seven join; the
// hub is the host's nameless player, a HubMerge fed by the host's receives
// as the flight's HubStep feeds it), and over bare ENet as the reference
// (one server host, eight client hosts; the packets unreliable on their own
// channel, the frame reliable on the frame channel). One thread plays all
// nine parts and polls them in turn; the exchanges start on the 30 ms beat,
// so the links idle between them as the game's do. The hub's pace runs on a
// clock of its own that is due the moment the eighth packet is in: the
// figure is the wire and the merge, not the game's wait for its pace.
//
// The machine's step: LockStepPoll on player 2 (a joined machine) of an
// 8-player game in simframe_bench's fights of 64 and 512 aircraft, eight of
// them the players' (four a side where the fight allows), the rest the AI's.
// A transport of this file's plays the hub: each frame gives the own slot
// back as the hub would and moves the seven others back and forth; now and
// then one of them fires (a collision start, then its follow-up launches a
// remote bullet) or damages another. The own aircraft is flown by hand with
// the headless backend's controls at rest. The step is the frame's decode,
// the 256 shared draws, SimulateFrame, the battlefield's events and the own
// packet, with the transients' purge as simframe_bench times it; the
// reference is SimulateFrame alone in the same game (the players' aircraft
// moved by the network's dead reckoning, no frame, no draws made up).
//
// Run from the release build:
//   build/<dir>/bench/lockstep_bench --benchmark_repetitions=3
#include <enet/enet.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bfields/bfglobalvars.h"
#include "general/commsession.h"
#include "general/lockhub.h"
#include "general/lockwire.h"
#include "general/maths.h"
#include "movecode/flymodel.h"
#include "movecode/netplay.h"
#include "platform/session.h"

// The fights are simframe_bench's: its source is compiled in here, and its
// own benchmarks are taken off this program's list below.
#include "simframe_bench.cpp"

namespace {

[[maybe_unused]] const bool simframeBenchmarksOff = (benchmark::ClearRegisteredBenchmarks(), true);

using SteadyClock = std::chrono::steady_clock;
using lockwire::FRAME_BYTES;
using lockwire::PACKET_BYTES;

constexpr int PLAYERS = lockwire::FRAME_SLOTS;
constexpr double BUDGET_US = 1e6 * STEP_SECONDS;
constexpr auto STEP_PERIOD = std::chrono::microseconds(30000);

void Headroom(benchmark::State& state, double figureUs) { state.counters["headroom_us"] = BUDGET_US - figureUs; }

// simframe_bench's counters of a step's thread CPU time, and the headroom.
void StepBudget(benchmark::State& state, double loopSeconds) {
  Budget(state, loopSeconds);
  Headroom(state, 1e6 * loopSeconds / static_cast<double>(state.iterations()));
}

// ---------------------------------------------------------------------------
// The exchange.

constexpr int EXCHANGES = 300;  // 9 s on the beat
constexpr int SETTLING = 30;    // untimed first: the links' round trips settle
constexpr double EXCHANGE_LIMIT_US = 2e6;
constexpr std::size_t RECEIVE_BYTES = dp::DP_MAXMESSAGE;

// The message pattern's carrier: each transport moves the same bytes.
class Wire {
 public:
  virtual ~Wire() = default;
  // Player p's packet to the hub, not guaranteed.
  virtual void SendPacket(int p, const std::uint8_t* packet) = 0;
  // Every packet waiting at the hub, into the merge.
  virtual void HubTake(lockhub::HubMerge& hub) = 0;
  // The frame to every player, guaranteed.
  virtual void SendFrame(const std::vector<std::uint8_t>& frame) = 0;
  // A frame for player p, taken; false when none waits.
  virtual bool TakeFrame(int p, std::uint8_t* buffer, std::size_t& length) = 0;
  // Between exchanges.
  virtual void Idle() {}
  // The id of player p at the hub.
  virtual std::uint32_t Id(int p) const = 0;
};

// Player p's movement at exchange e: a little, back and forth, so that it
// does not add up.
lockwire::NetControls Movement(int p, std::uint32_t e) {
  lockwire::NetControls c;
  const int sign = (e + static_cast<std::uint32_t>(p)) % 2 == 0 ? 1 : -1;
  c.x = sign * (20 + 3 * p);
  c.y = sign * 8;
  c.z = -sign * (15 + 2 * p);
  c.heading = sign * (40 + p);
  c.pitch = sign * 12;
  c.roll = sign * 90;
  return c;
}

// One exchange's times from the first packet sent, in microseconds: to the
// eighth packet in the merge, and to the last frame taken (negative when the
// frames did not all come).
struct Timing {
  double toHub = 0, total = -1;
};

Timing Exchange(Wire& wire, lockhub::HubMerge& hub, std::uint32_t& hubClock) {
  const std::uint8_t sequence = hub.HubFrame();
  std::uint8_t packets[PLAYERS][PACKET_BYTES];
  for (int p = 0; p < PLAYERS; ++p) lockwire::WritePacket(Movement(p, sequence), sequence, packets[p]);
  bool got[PLAYERS] = {};
  int frames = 0;
  bool sent = false;
  Timing t;
  const SteadyClock::time_point start = SteadyClock::now();
  auto since = [&start] { return std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count(); };
  for (int p = 0; p < PLAYERS; ++p) wire.SendPacket(p, packets[p]);
  while (frames < PLAYERS) {
    if (!sent) {
      wire.HubTake(hub);
      if (hub.PendingMask() == 0) {
        t.toHub = since();
        hubClock += hub.Interval();
        wire.SendFrame(hub.Due(hubClock));
        sent = true;
      }
    }
    for (int p = 0; p < PLAYERS; ++p) {
      if (got[p]) continue;
      std::uint8_t buffer[RECEIVE_BYTES];
      std::size_t length = sizeof buffer;
      if (!wire.TakeFrame(p, buffer, length) || length != FRAME_BYTES || buffer[0] != sequence) continue;
      got[p] = true;
      if (++frames == PLAYERS) t.total = since();
    }
    if (since() > EXCHANGE_LIMIT_US) return Timing{};
    std::this_thread::yield();
  }
  return t;
}

void WaitFor(Wire& wire, SteadyClock::time_point until) {
  for (;;) {
    wire.Idle();
    const SteadyClock::time_point now = SteadyClock::now();
    if (now >= until) return;
    std::this_thread::sleep_for(std::min<SteadyClock::duration>(until - now, std::chrono::milliseconds(1)));
  }
}

double Percentile(std::vector<double> v, int pct) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<std::size_t>(pct) / 100)];
}

void RunExchanges(benchmark::State& state, Wire& wire) {
  lockhub::HubMerge hub;
  lockhub::Seat seats[PLAYERS];
  for (int p = 0; p < PLAYERS; ++p) seats[p] = lockhub::Seat{wire.Id(p), p + 1};
  if (!hub.Start(seats, PLAYERS, PLAYERS, 1)) {
    state.SkipWithError("the hub refused the slot table");
    return;
  }
  std::uint32_t hubClock = 0;
  hub.Due(hubClock);  // arms the pace
  SteadyClock::time_point beat = SteadyClock::now();
  auto onBeat = [&] {
    beat = std::max(beat + STEP_PERIOD, SteadyClock::now());
    WaitFor(wire, beat);
    return Exchange(wire, hub, hubClock);
  };
  for (int i = 0; i < SETTLING; ++i)
    if (onBeat().total < 0) {
      state.SkipWithError("a frame did not come within 2 s");
      return;
    }
  std::vector<double> us;
  us.reserve(EXCHANGES);
  double sum = 0, toHub = 0;
  for (auto _ : state) {
    const Timing t = onBeat();
    if (t.total < 0) {
      state.SkipWithError("a frame did not come within 2 s");
      return;
    }
    state.SetIterationTime(t.total * 1e-6);
    us.push_back(t.total);
    sum += t.total;
    toHub += t.toHub;
  }
  const double mean = sum / static_cast<double>(us.size());
  state.counters["to_hub_us"] = toHub / static_cast<double>(us.size());
  state.counters["exchange_us"] = mean;
  state.counters["p50_us"] = Percentile(us, 50);
  state.counters["p99_us"] = Percentile(us, 99);
  state.counters["max_us"] = Percentile(us, 100);
  state.counters["pct_of_30ms"] = 100.0 * mean / BUDGET_US;
  Headroom(state, mean);
}

// The game's session service: the host's interface holds the hub (its
// nameless player) and player 1; players 2-8 join from interfaces of
// their own.
class SessionWire final : public Wire {
 public:
  ~SessionWire() override {
    for (int p = PLAYERS - 1; p >= 0; --p)
      if (machines_[p]) machines_[p]->Release();
  }

  // "" when all eight are in the session.
  std::string Open() {
    // A fresh application each run, so that no other session on this
    // machine answers.
    std::random_device random;
    dp::GUID application{random(), 0x5d1e, 0x10c5, {}};
    for (std::uint8_t& b : application.Data4) b = static_cast<std::uint8_t>(random());
    setenv("SKYDUEL_SESSION_HOSTS", "127.0.0.1", 1);

    dp::DPSESSIONDESC2 desc{};
    desc.dwSize = 80;
    desc.dwFlags = dp::DPSESSION_KEEPALIVE;
    desc.guidApplication = application;
    desc.dwMaxPlayers = PLAYERS + 1;
    std::strncpy(desc.sessionName, "lockstep bench", dp::DP_MAXNAME);
    if (dp::DirectPlayCreate(&dp::DPSPGUID_UDP, &machines_[0], nullptr) != dp::DP_OK) return "no UDP provider";
    if (machines_[0]->Open(&desc, dp::DPOPEN_CREATE) != dp::DP_OK) return "the host could not open the session";
    if (machines_[0]->CreatePlayer(&hub_, nullptr, nullptr, nullptr, 0, 0) != dp::DP_OK) return "no hub player";
    for (int p = 0; p < PLAYERS; ++p) {
      if (p > 0) {
        if (dp::DirectPlayCreate(&dp::DPSPGUID_UDP, &machines_[p], nullptr) != dp::DP_OK) return "no UDP provider";
        dp::DPSESSIONDESC2 found{};
        if (!Find(*machines_[p], desc, found)) return "a joining machine found no session";
        if (machines_[p]->Open(&found, dp::DPOPEN_JOIN) != dp::DP_OK) return "a machine could not join";
      }
      const std::string name = "Player " + std::to_string(p + 1);
      dp::DPNAME n{16, 0, name.c_str(), nullptr};
      if (machines_[p]->CreatePlayer(&players_[p], &n, nullptr, nullptr, 0, 0) != dp::DP_OK) return "no player";
    }
    for (int p = 0; p < PLAYERS; ++p) Drain(p);
    return "";
  }

  void SendPacket(int p, const std::uint8_t* packet) override {
    machines_[p]->Send(players_[p], hub_, 0, packet, PACKET_BYTES);
  }
  void HubTake(lockhub::HubMerge& hub) override {
    std::uint8_t buffer[RECEIVE_BYTES];
    for (int p = 0; p < PLAYERS; ++p) {
      for (int i = 0; i < 64; ++i) {
        std::size_t length = sizeof buffer;
        if (!Take(0, players_[p], hub_, buffer, length)) break;
        hub.Take(players_[p], buffer, length);
      }
    }
  }
  void SendFrame(const std::vector<std::uint8_t>& frame) override {
    machines_[0]->Send(hub_, dp::DPID_ALLPLAYERS, dp::DPSEND_GUARANTEED, frame.data(),
                       static_cast<std::uint32_t>(frame.size()));
  }
  bool TakeFrame(int p, std::uint8_t* buffer, std::size_t& length) override {
    return Take(p, hub_, players_[p], buffer, length);
  }
  std::uint32_t Id(int p) const override { return players_[p]; }

 private:
  static bool Find(dp::DirectPlay& machine, const dp::DPSESSIONDESC2& host, dp::DPSESSIONDESC2& out) {
    struct Search {
      const dp::DPSESSIONDESC2* host;
      dp::DPSESSIONDESC2* out;
      bool found;
    } search{&host, &out, false};
    machine.EnumSessions(
        &host, 500,
        [](const dp::DPSESSIONDESC2* s, std::uint32_t*, std::uint32_t, void* c) {
          auto* x = static_cast<Search*>(c);
          if (s && !x->found && std::strcmp(s->sessionName, x->host->sessionName) == 0) {
            *x->out = *s;
            x->found = true;
          }
          return s ? dp::DPENUMRET_OK : dp::DPENUMRET_CANCEL;
        },
        &search, 0);
    return search.found;
  }

  // One message from `from` for `to` on machine m.
  bool Take(int m, dp::DPID from, dp::DPID to, std::uint8_t* buffer, std::size_t& length) {
    std::uint32_t n = static_cast<std::uint32_t>(length);
    if (machines_[m]->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER | dp::DPRECEIVE_FROMPLAYER, buffer, &n) != dp::DP_OK)
      return false;
    length = n;
    return true;
  }

  // The session's notices of the players' arrivals.
  void Drain(int p) {
    std::uint8_t buffer[RECEIVE_BYTES];
    for (;;) {
      dp::DPID from = 0, to = players_[p];
      std::uint32_t n = sizeof buffer;
      if (machines_[p]->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER, buffer, &n) != dp::DP_OK) return;
    }
  }

  dp::DirectPlay* machines_[PLAYERS] = {};
  dp::DPID players_[PLAYERS] = {};
  dp::DPID hub_ = 0;
};

// Bare ENet: one server host, eight client hosts of one peer each.
class EnetWire final : public Wire {
 public:
  static constexpr enet_uint8 FRAME_CHANNEL = 0;   // reliable
  static constexpr enet_uint8 PACKET_CHANNEL = 1;  // unreliable

  ~EnetWire() override {
    for (ENetHost* c : clients_)
      if (c) enet_host_destroy(c);
    if (server_) enet_host_destroy(server_);
  }

  std::string Open() {
    if (enet_initialize() != 0) return "ENet did not start";
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    server_ = enet_host_create(&address, PLAYERS, 2, 0, 0);
    if (!server_ || enet_socket_get_address(server_->socket, &address) != 0) return "no server host";
    for (int p = 0; p < PLAYERS; ++p) {
      ENetAddress local{};
      enet_address_set_host_ip(&local, "127.0.0.1");
      clients_[p] = enet_host_create(&local, 1, 2, 0, 0);
      if (!clients_[p]) return "no client host";
      // The connection's data names the player at the server.
      peers_[p] = enet_host_connect(clients_[p], &address, 2, Id(p));
      if (!peers_[p]) return "no peer";
    }
    int connected = 0;
    const SteadyClock::time_point end = SteadyClock::now() + std::chrono::seconds(5);
    while (connected < 2 * PLAYERS) {
      if (SteadyClock::now() > end) return "the clients did not connect";
      ENetEvent e;
      while (enet_host_service(server_, &e, 0) > 0)
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          e.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(e.data));
          ++connected;
        }
      for (ENetHost* c : clients_)
        while (enet_host_service(c, &e, 0) > 0) connected += e.type == ENET_EVENT_TYPE_CONNECT;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "";
  }

  void SendPacket(int p, const std::uint8_t* packet) override {
    ENetPacket* e = enet_packet_create(packet, PACKET_BYTES, 0);
    if (enet_peer_send(peers_[p], PACKET_CHANNEL, e) != 0) enet_packet_destroy(e);
    enet_host_flush(clients_[p]);
  }
  void HubTake(lockhub::HubMerge& hub) override {
    ENetEvent e;
    while (enet_host_service(server_, &e, 0) > 0) {
      if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
      hub.Take(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e.peer->data)), e.packet->data,
               e.packet->dataLength);
      enet_packet_destroy(e.packet);
    }
  }
  void SendFrame(const std::vector<std::uint8_t>& frame) override {
    enet_host_broadcast(server_, FRAME_CHANNEL,
                        enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(server_);
  }
  bool TakeFrame(int p, std::uint8_t* buffer, std::size_t& length) override {
    ENetEvent e;
    while (enet_host_service(clients_[p], &e, 0) > 0) {
      if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
      const bool frame = e.channelID == FRAME_CHANNEL;
      if (frame) {
        length = std::min(length, e.packet->dataLength);
        std::memcpy(buffer, e.packet->data, length);
      }
      enet_packet_destroy(e.packet);
      if (frame) return true;
    }
    return false;
  }
  // The acknowledgements and pings go on between exchanges, as the
  // session's I/O threads keep serving.
  void Idle() override {
    ENetEvent e;
    while (enet_host_service(server_, &e, 0) > 0)
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    for (ENetHost* c : clients_)
      while (enet_host_service(c, &e, 0) > 0)
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
  }
  std::uint32_t Id(int p) const override { return static_cast<std::uint32_t>(p + 1); }

 private:
  ENetHost* server_ = nullptr;
  ENetHost* clients_[PLAYERS] = {};
  ENetPeer* peers_[PLAYERS] = {};
};

template <typename W>
void BM_Exchange(benchmark::State& state) {
  W wire;
  const std::string error = wire.Open();
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  RunExchanges(state, wire);
}
BENCHMARK_TEMPLATE(BM_Exchange, SessionWire)
    ->Name("BM_Exchange/session_udp")
    ->UseManualTime()
    ->Iterations(EXCHANGES)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Exchange, EnetWire)
    ->Name("BM_Exchange/bare_enet")
    ->UseManualTime()
    ->Iterations(EXCHANGES)
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// The machine's step.

constexpr int OWN_NUMBER = 2;
constexpr std::uint32_t FIRST_ID = 101;  // player n's session id: FIRST_ID + n - 1
constexpr std::uint32_t ALL_PLAYERS = (1u << PLAYERS) - 1;
constexpr int SHARED_DRAWS = 256;  // a step's draws, made up by the lock step
constexpr int SHOT_EVERY = 40;     // exchanges between a remote player's bullets
constexpr int DAMAGE_EVERY = 250;  // ... and between damage reports (never on a shot's)

// The hub as this machine sees it: the frame due each poll, made from the
// own last packet and the others' movement.
struct FakeHub {
  std::uint8_t ownPacket[PACKET_BYTES] = {};
  bool ownSent = false;
  std::uint32_t frames = 0;
  int shots = 0, damages = 0;
} fake;

// The remote player after n, the own number passed over.
int NextRemote(int n) {
  const int next = n % PLAYERS + 1;
  return next == OWN_NUMBER ? next % PLAYERS + 1 : next;
}

// Remote player n's slot of frame f. Each round one of them shoots (a
// collision start, then in the next frame its follow-up of the bullet's
// shape), and now and then damages the next one.
void RemoteSlot(int n, std::uint32_t f, std::uint8_t slot[lockwire::SLOT_BYTES]) {
  lockwire::NetControls c = Movement(n, f);
  const std::uint32_t round = f / SHOT_EVERY;
  const int k = static_cast<int>(round % (PLAYERS - 1));
  const int shooter = k + 1 < OWN_NUMBER ? k + 1 : k + 2;
  if (n == shooter && f % SHOT_EVERY == 0) {
    c.event = static_cast<std::uint8_t>(round % 64);
    c.data[0] = lockwire::SignMagnitude(40);  // 12.8 m ahead
    c.data[1] = lockwire::SignMagnitude(-2);
    c.data[2] = lockwire::SignMagnitude(5);
    ++fake.shots;
  } else if (n == shooter && f % SHOT_EVERY == 1) {
    c.event = lockwire::EVENT_FOLLOWUP_53;
    c.data[0] = lockwire::SignMagnitude(-100);  // faster than the aircraft
    c.data[1] = lockwire::SignMagnitude(1);
    c.data[2] = lockwire::SignMagnitude(3);
  } else if (n == shooter && f % DAMAGE_EVERY == DAMAGE_EVERY / 2) {
    c.event = lockwire::EVENT_DAMAGE;
    c.data[0] = static_cast<std::uint8_t>(NextRemote(n) - 1);  // the victim's slot
    c.data[1] = 1;                                             // level
    c.data[2] = 2;                                             // part
    ++fake.damages;
  }
  std::uint8_t packet[PACKET_BYTES];
  lockwire::WritePacket(c, 0, packet);
  std::memcpy(slot, packet + 1, lockwire::SLOT_BYTES);
}

NetTransport FakeTransport() {
  NetTransport t{};
  t.sendToHub = [](const std::uint8_t* bytes, std::size_t length) {
    if (length != PACKET_BYTES) return false;
    std::memcpy(fake.ownPacket, bytes, PACKET_BYTES);
    fake.ownSent = true;
    return true;
  };
  t.receiveFrame = [](std::uint8_t* buffer, std::size_t& length) {
    if (length < FRAME_BYTES) return false;
    buffer[0] = Net.lock.sequence;
    for (int n = 1; n <= PLAYERS; ++n) {
      std::uint8_t* slot = buffer + 1 + static_cast<std::size_t>(n - 1) * lockwire::SLOT_BYTES;
      if (n != OWN_NUMBER) {
        RemoteSlot(n, fake.frames, slot);
      } else if (fake.ownSent) {
        std::memcpy(slot, fake.ownPacket + 1, lockwire::SLOT_BYTES);
      } else {
        std::uint8_t none[PACKET_BYTES];
        lockwire::WritePacket(lockwire::NetControls{}, 0, none);
        std::memcpy(slot, none + 1, lockwire::SLOT_BYTES);
      }
    }
    length = FRAME_BYTES;
    ++fake.frames;
    return true;
  };
  t.nowMs = [] {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count());
  };
  return t;
}

// simframe_bench's world opens its directory under the temporary one: here
// the build tree, beside this program.
void PlaceWorld() {
  static const bool placed = [] {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) setenv("TMPDIR", self.parent_path().c_str(), 1);
    return true;
  }();
  (void)placed;
}

// The eight players' aircraft among those still flying, four a side as far
// as the sides have them, then any.
std::vector<AirItem*> PlayerAircraft(const std::vector<AirItem*>& all) {
  std::vector<AirItem*> chosen;
  int perSide[4] = {};
  auto flying = [](const AirItem* a) {
    return (a->uidWord & ITEM_DESTROYED) == 0 && a->Y > dogfight::GROUND + ON_GROUND_HEIGHT;
  };
  for (AirItem* a : all)
    if (chosen.size() < PLAYERS && flying(a) && perSide[a->Side()] < PLAYERS / 2) {
      chosen.push_back(a);
      ++perSide[a->Side()];
    }
  for (AirItem* a : all)
    if (chosen.size() < PLAYERS && flying(a) && std::find(chosen.begin(), chosen.end(), a) == chosen.end())
      chosen.push_back(a);
  return chosen;
}

// The fight as the game begins: its census and its world hash.
struct GameStart {
  dogfight::Census census;
  std::uint64_t hash = 0;
};

// The fight after its warm-up becomes an 8-player game past its handshake,
// this machine player OWN_NUMBER: false when it cannot.
bool JoinGame(benchmark::State& state, int aircraft, GameStart& start) {
  PlaceWorld();
  if (!Prepare(state, aircraft, WARM_UP_STEPS)) return false;
  const std::vector<AirItem*> players = PlayerAircraft(Fight::The().Aircraft());
  if (players.size() < PLAYERS) {
    state.SkipWithError("fewer than eight aircraft flying after the warm-up");
    return false;
  }
  Session.multiplayer = 1;
  Session.host = 0;
  Session.lobbyLaunch = 0;
  Session.linkClass = 1;
  Session.ownNumber = OWN_NUMBER;
  Session.ownId = FIRST_ID + OWN_NUMBER - 1;
  Session.hostReplyId = FIRST_ID - 1;
  Session.playersInGame = PLAYERS;
  Session.orderedIdCount = PLAYERS;
  Session.timeLimitHundredths = 0;
  Session.framePending = 0;
  Session.syncMask = 0;
  Net = NetPlay{};
  lockwire::LockStep& s = Net.lock;
  lockwire::StartLockStep(s);
  s.phase1Done = s.phase2Done = true;
  s.activeMask = ALL_PLAYERS;
  s.ownNumber = OWN_NUMBER;
  s.needed = 1;
  Net.slotCount = PLAYERS;
  for (int k = 0; k < PLAYERS; ++k) {
    const std::uint32_t id = FIRST_ID + static_cast<std::uint32_t>(k);
    Session.idTable[k] = Session.orderedIds[k] = Net.slotId[k] = id;
    s.slotOfNumber[k] = k;
    Net.allocation.aircraftUid[k] = players[k]->UID() & 0x0FFF;
    Net.allocation.playerId[k] = static_cast<std::int32_t>(id);
    Net.playerShape[k] = players[k]->shape;
  }
  AirItem* own = players[OWN_NUMBER - 1];
  SetFlightMode(TheFlightModel, own, true);
  ThePersons.playerAircraft = own;
  ThePersons.playerWorkCopy = *own;
  ThePersons.playerWorkCopy.AnimData = nullptr;
  ThePersons.playerWork = &ThePersons.playerWorkCopy;
  ResetSharedPhysicsModel();
  // The handshake that is skipped here starts the shared stages' scratch
  // afresh: the last run's would set this one apart.
  NetResetSharedScratch();
  // The game's steps go on from the warm-up's.
  Net.stepsSimulated = Clock.gameTime / Clock.stepLength;
  NetStartMissionTime(Clock.missionTime - Net.stepsSimulated * Clock.stepLength);
  Maths.count = 0;
  MissionEndState = 0;
  fake = FakeHub{};
  SetNetTransport(FakeTransport());
  start.census = Fight::The().Count();
  start.hash = WorldHash(ThePersons);
  return true;
}

void LeaveGame() {
  SetNetTransport(NetTransport{});
  Net = NetPlay{};
  Session.multiplayer = 0;
  Session.ownNumber = 0;
  Session.playersInGame = Session.orderedIdCount = 0;
  std::memset(Session.idTable, 0, sizeof Session.idTable);
  std::memset(Session.orderedIds, 0, sizeof Session.orderedIds);
  TheFlightModel.aircraft = nullptr;
  ThePersons.playerAircraft = nullptr;
  ThePersons.playerWork = nullptr;
  MissionEndState = 0;
}

// The step's counters beside simframe_bench's, and the check that the run
// flew the same steps as the first of its kind (`kind` keeps the two
// benchmarks' fights apart).
void Report(benchmark::State& state, int kind, int aircraft, const GameStart& start, double loop) {
  CheckRepeat(state, kind * 10000 + aircraft, start.hash, WorldHash(ThePersons));
  if (MissionEndState == 16) state.SkipWithError("the game ended during the run");
  Census(state, start.census);
  StepBudget(state, loop);
}

// The poll's wall time and SimulateFrame's within it, read at the step's
// first stage and its end: the rest is the lock step's own.
struct PollSplit {
  SteadyClock::time_point simulateStart;
  double pollNs = 0, simulateNs = 0;
} split;

void WatchSimulate(SimStage stage) {
  if (stage == SIM_SIGHTING) split.simulateStart = SteadyClock::now();
  if (stage == SIM_STEP_END)
    split.simulateNs += std::chrono::duration<double, std::nano>(SteadyClock::now() - split.simulateStart).count();
}

void BM_LockStepPoll(benchmark::State& state) {
  const int aircraft = static_cast<int>(state.range(0));
  GameStart start;
  if (!JoinGame(state, aircraft, start)) return;
  ::World& world = Fight::The().world();
  std::uint32_t drawsMax = 0;
  double drawsSum = 0;
  double loop = 0;
  split = PollSplit{};
  SetSimStageWatcher(WatchSimulate);
  try {
    const double t0 = ThreadSeconds();
    for (auto _ : state) {
      // Drawn since the last step's count was made up, which may not pass
      // SHARED_DRAWS.
      drawsMax = std::max<std::uint32_t>(drawsMax, Maths.count);
      drawsSum += Maths.count;
      const SteadyClock::time_point p = SteadyClock::now();
      LockStepPoll();
      split.pollNs += std::chrono::duration<double, std::nano>(SteadyClock::now() - p).count();
      PurgeTransients(Transients, world);
    }
    loop = ThreadSeconds() - t0;
  } catch (const os::FatalExit& e) {
    SetSimStageWatcher(nullptr);
    state.SkipWithError(("the step ended the game: " + e.text).c_str());
    LeaveGame();
    return;
  }
  SetSimStageWatcher(nullptr);
  const double n = static_cast<double>(state.iterations());
  state.counters["poll_wall_us"] = split.pollNs / n / 1000.0;
  state.counters["simulate_wall_us"] = split.simulateNs / n / 1000.0;
  state.counters["lockstep_own_us"] = (split.pollNs - split.simulateNs) / n / 1000.0;
  state.counters["draws_max"] = drawsMax;
  state.counters["draws_mean"] = drawsSum / n;
  state.counters["frames"] = fake.frames;
  state.counters["remote_shots"] = fake.shots;
  state.counters["remote_damage"] = fake.damages;
  Report(state, 1, aircraft, start, loop);
  LeaveGame();
}
BENCHMARK(BM_LockStepPoll)->Arg(64)->Arg(512)->Iterations(TIMED_STEPS)->Unit(benchmark::kMicrosecond);

// Reference: SimulateFrame alone in the same game. The players' aircraft are
// marked for the network's step and the clock set as the lock step does.
void BM_SimulateFrameInGame(benchmark::State& state) {
  const int aircraft = static_cast<int>(state.range(0));
  GameStart start;
  if (!JoinGame(state, aircraft, start)) return;
  ::World& world = Fight::The().world();
  const double t0 = ThreadSeconds();
  for (auto _ : state) {
    for (int n = 1; n <= PLAYERS; ++n)
      if (AirItem* a = NetAircraftOf(n)) a->uidWord = static_cast<std::uint16_t>(a->uidWord | ITEM_NETWORK_STEP);
    ++Net.stepsSimulated;
    Clock.gameTime = Net.stepsSimulated * Clock.stepLength;
    Clock.missionTime = Net.missionTimeStart + Clock.gameTime;
    SimulateFrame();
    PurgeTransients(Transients, world);
    Maths.count = 0;
  }
  const double loop = ThreadSeconds() - t0;
  Report(state, 2, aircraft, start, loop);
  LeaveGame();
}
BENCHMARK(BM_SimulateFrameInGame)->Arg(64)->Arg(512)->Iterations(TIMED_STEPS)->Unit(benchmark::kMicrosecond);

// Reference: the shared generator's 256 draws of a step, what the make-up
// costs at most (a step that drew none itself).
void BM_SharedDraws(benchmark::State& state) {
  Maths.ResetRandom();
  const double t0 = ThreadSeconds();
  for (auto _ : state)
    for (int i = 0; i < SHARED_DRAWS; ++i) benchmark::DoNotOptimize(Maths.RandomNext());
  const double loop = ThreadSeconds() - t0;
  Maths.ResetRandom();
  StepBudget(state, loop);
}
BENCHMARK(BM_SharedDraws)->Iterations(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
