// skyduel-lobby: the room and its ENet server.
#include "lobby/lobbyserver.h"

#include <enet/enet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/lobbynet.h"
#include "platform/netfaults.h"
#include "platform/os.h"

namespace lobbyserver {

namespace {

constexpr enet_uint32 kTimeoutMinMs = 2000, kTimeoutMaxMs = 5000;  // a vanished player is gone within 10 s
// Longer than any game waits for a frame: nobody is playing any more.
constexpr std::uint64_t kHubIdleMs = 10000;
// While the hub runs the network is served in slices this short, so that
// frames leave close to their time.
constexpr std::uint32_t kHubSliceMs = 5;

bool IsControl(const lobbywire::Packet& p, std::uint8_t second) {
  return p.size == 3 && p.data[0] == 5 && p.data[1] == second && p.data[2] == 0;
}

}  // namespace

bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 20) return false;
  for (unsigned char c : name) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Room

Room::Room(int capacity, std::vector<std::string> seatNames, int period)
    : capacity_(std::clamp(capacity, 1, lobbywire::kMaxPlayers)),
      seatNames_(std::move(seatNames)),
      period_(std::clamp(period, 1, 255)) {}

Room::Player* Room::Find(std::uint32_t conn) {
  for (Player& p : players_) {
    if (p.conn == conn) return &p;
  }
  return nullptr;
}

std::uint16_t Room::NextId() {
  // Ids are never 0 (the server, and "refused") and never one in use.
  for (;;) {
    lastId_ = static_cast<std::uint16_t>(lastId_ + 1);
    if (lastId_ == 0) continue;
    bool used = false;
    for (const Player& p : players_) used = used || p.id == lastId_;
    if (!used) return lastId_;
  }
}

void Room::Connected(std::uint32_t conn) {
  if (conn != 0 && Find(conn) == nullptr) pending_[conn] = true;
}

void Room::Packet(std::uint32_t conn, const std::uint8_t* bytes, std::size_t size) {
  const lobbywire::Packet p = lobbywire::DecodeFromClient(bytes, size);
  Player* from = Find(conn);
  if (p.kind == 0 || conn == 0) {
    ++refused_;
    return;
  }
  if (from == nullptr) {
    if (p.kind == lobbywire::HELLO && pending_.count(conn) != 0) {
      Hello(conn, p);
    } else {
      ++refused_;  // nothing but a greeting before one is admitted
    }
    return;
  }
  if (!from->budget.Take(nowMs_)) {
    ++flooded_;
    if (!from->floodTold) {
      from->floodTold = true;
      results_.push_back("player " + std::to_string(from->number) + " id " + std::to_string(from->id) +
                         " sends more than " + std::to_string(kPlayerRatePerSecond) +
                         " packets a second; the rest are dropped");
    }
    return;
  }
  switch (p.kind) {
    case lobbywire::SEND:
      if (p.target == lobbywire::TARGET_ALL) {
        // Everybody, the sender too: every machine sees one order.
        for (const Player& to : players_)
          sends_.push_back(Send{to.conn, lobbywire::EncodeData(from->id, p.data, p.size), lobbywire::kChannelReliable});
      } else if (p.target == lobbywire::TARGET_SERVER) {
        ToServer(*from, p);
      } else {
        Frame(*from, p);
      }
      break;
    case lobbywire::RESULT:
      Result(*from, p);
      break;
    default:
      ++refused_;  // a second HELLO
      break;
  }
}

void Room::Hello(std::uint32_t conn, const lobbywire::Packet& p) {
  pending_.erase(conn);
  if (static_cast<int>(players_.size()) >= capacity_) {
    sends_.push_back(Send{conn, lobbywire::EncodeWelcome(0), lobbywire::kChannelReliable});
    closes_.push_back(conn);
    return;
  }
  Player pl;
  pl.conn = conn;
  pl.id = NextId();
  ++admitted_;
  pl.number = static_cast<int>(admitted_);
  // A launched program names its seat; a seat given twice or unknown is ignored.
  if (p.seat != 0 && p.seat <= seatNames_.size()) {
    bool taken = false;
    for (const Player& o : players_) taken = taken || (!o.name.empty() && o.number == p.seat);
    if (!taken) {
      pl.number = p.seat;
      pl.name = seatNames_[p.seat - 1];
    }
  }
  players_.push_back(pl);
  sends_.push_back(Send{conn, lobbywire::EncodeWelcome(pl.id), lobbywire::kChannelReliable});
}

void Room::ToServer(Player& from, const lobbywire::Packet& p) {
  if (lobbywire::IsIdListRequest(p.data, p.size)) {
    const std::vector<std::uint16_t> ids = Ids();
    sends_.push_back(Send{
        from.conn, lobbywire::EncodeData(0, lobbywire::EncodeIdList(ids.data(), ids.size()).data(), 2 + 2 * ids.size()),
        lobbywire::kChannelReliable});
  } else if (IsControl(p, 0)) {
    ++controls_;  // the hub's stop
    hubOn_ = paced_ = false;
  } else if (IsControl(p, 2)) {
    ++controls_;  // the hub's reset
    ResetHub();
  } else {
    ++refused_;
  }
}

bool Room::Admitted(std::uint32_t conn) const {
  return std::any_of(players_.begin(), players_.end(), [conn](const Player& p) { return p.conn == conn; });
}

void Room::Result(Player& from, const lobbywire::Packet& p) {
  // The decoder let only printable text, tabs and newlines through; one
  // line of output per player, its lines joined.
  std::string text(reinterpret_cast<const char*>(p.data), p.size);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::string line;
  for (char c : text) {
    if (c == '\n')
      line += " | ";
    else if (c == '\t')
      line += ' ';
    else
      line += c;
  }
  if (line == from.lastResult) return;
  from.lastResult = line;
  results_.push_back("result player " + std::to_string(from.number) + " id " + std::to_string(from.id) +
                     (from.name.empty() ? std::string() : " (" + from.name + ")") + ": " + line);
}

void Room::ResetHub() {
  // The slot table is the id list's order; the player numbers of the merge
  // are the slots', the room knows no others.
  std::vector<lockhub::Seat> seats;
  hubIds_.clear();
  for (const Player& p : players_) {
    seats.push_back(lockhub::Seat{p.id, static_cast<int>(seats.size()) + 1});
    hubIds_.push_back(p.id);
  }
  const int n = static_cast<int>(seats.size());
  hubOn_ = hub_.Start(seats.data(), n, n, period_);
  paced_ = false;
}

void Room::Frame(const Player& from, const lobbywire::Packet& p) {
  ++frames_;
  if (!hubOn_) return;  // no game is exchanging: taken and dropped
  if (hub_.Take(from.id, p.data, p.size) == lockhub::HubMerge::REFUSED) {
    ++refused_;  // not a packet, or a player who joined after the reset
    return;
  }
  lastPacketMs_ = nowMs_;
  if (!paced_) {
    paced_ = true;
    hub_.Restart();  // the pace starts from the first packet: armed now, nothing is due yet
    hub_.Due(static_cast<std::uint32_t>(nowMs_ / 10));
  }
}

void Room::Tick(std::uint64_t nowMs) {
  nowMs_ = nowMs;
  if (!hubOn_ || !paced_) return;
  if (nowMs - lastPacketMs_ > kHubIdleMs) {
    paced_ = false;
    return;
  }
  const std::vector<std::uint8_t> frame = hub_.Due(static_cast<std::uint32_t>(nowMs / 10));
  if (frame.empty()) return;
  ++merged_;
  for (const Player& to : players_) {
    if (std::find(hubIds_.begin(), hubIds_.end(), to.id) != hubIds_.end())
      sends_.push_back(Send{to.conn, lobbywire::EncodeData(0, frame.data(), frame.size()), lobbywire::kChannelFrames});
  }
}

void Room::Disconnected(std::uint32_t conn) {
  pending_.erase(conn);
  auto it = std::find_if(players_.begin(), players_.end(), [&](const Player& p) { return p.conn == conn; });
  if (it == players_.end()) return;
  const std::uint16_t id = it->id;
  players_.erase(it);
  hub_.Gone(id);
  for (const Player& to : players_)
    sends_.push_back(Send{to.conn, lobbywire::EncodeLeft(id), lobbywire::kChannelReliable});
}

std::vector<Room::Send> Room::TakeSends() { return std::exchange(sends_, {}); }
std::vector<std::uint32_t> Room::TakeCloses() { return std::exchange(closes_, {}); }
std::vector<std::string> Room::TakeResults() { return std::exchange(results_, {}); }

std::vector<std::uint16_t> Room::Ids() const {
  std::vector<std::uint16_t> ids;
  for (const Player& p : players_) ids.push_back(p.id);
  return ids;
}

// ---------------------------------------------------------------------------
// Server

struct Server::Impl {
  ENetHost* host = nullptr;
  std::unique_ptr<lobbynet::FaultTap> tap;
  std::map<std::uint32_t, ENetPeer*> peers;
  std::uint32_t lastConn = 0;
  lobbynet::PeerGate door{kHelloGraceMs};
};

Server::Server() = default;

Server::~Server() { Close(); }

bool Server::Open(std::uint16_t port, int players, std::vector<std::string> seatNames, std::string* why, int period) {
  Close();
  if (!lobbynet::Init()) {
    if (why) *why = "the network library did not start";
    return false;
  }
  ENetAddress a{};
  a.host = ENET_HOST_ANY;
  a.port = port;
  // Room for the players and a few more, so that a joiner too many is told so.
  ENetHost* host = enet_host_create(&a, lobbywire::kMaxPlayers + 8, lobbywire::kChannels, 0, 0);
  if (host == nullptr) {
    if (why) *why = "cannot listen on port " + std::to_string(port);
    return false;
  }
  impl_ = new Impl;
  impl_->host = host;
  impl_->tap = std::make_unique<lobbynet::FaultTap>(net::EnvironmentNetFaults());
  if (!impl_->tap->Attach(host)) {
    if (why) *why = "cannot set up the network faults";
    Close();
    return false;
  }
  port_ = host->address.port;
  room_ = new Room(players, std::move(seatNames), period);
  return true;
}

void Server::Service(std::uint32_t ms, std::vector<std::string>& results) {
  if (impl_ == nullptr) return;
  Impl& m = *impl_;
  m.tap->Pump();
  room_->Tick(os::GetTickCount64());
  lobbynet::KeepResendPace(m.host);
  ENetEvent ev;
  int r = enet_host_service(m.host, &ev, room_->HubRunning() ? std::min(ms, kHubSliceMs) : ms);
  while (r > 0) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        const std::uint32_t conn = ++m.lastConn == 0 ? ++m.lastConn : m.lastConn;
        ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(conn));
        enet_peer_timeout(ev.peer, 0, kTimeoutMinMs, kTimeoutMaxMs);
        m.peers[conn] = ev.peer;
        room_->Connected(conn);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const auto conn = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(ev.peer->data));
        room_->Packet(conn, ev.packet->data, ev.packet->dataLength);
        enet_packet_destroy(ev.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        const auto conn = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(ev.peer->data));
        ev.peer->data = nullptr;
        m.peers.erase(conn);
        room_->Disconnected(conn);
        break;
      }
      default:
        break;
    }
    r = enet_host_service(m.host, &ev, 0);
  }
  // Connections that never say HELLO do not keep the room's slots.
  auto connOf = [](ENetPeer* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p->data)); };
  m.door.Sweep(
      m.host, os::GetTickCount64(), [&](ENetPeer* p) { return room_->Admitted(connOf(p)); },
      [&](ENetPeer* p) {
        m.peers.erase(connOf(p));
        room_->Disconnected(connOf(p));
      });
  room_->Tick(os::GetTickCount64());
  for (Room::Send& s : room_->TakeSends()) {
    auto it = m.peers.find(s.conn);
    if (it == m.peers.end()) continue;
    // Everything the server sends arrives: a lost frame would leave its
    // player a step the others simulated (the players' own packets, which the
    // hub can do without, travel unreliably). The frames keep a channel of
    // their own, so that they do not queue behind the chat's resends.
    ENetPacket* p = enet_packet_create(s.bytes.data(), s.bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (p != nullptr && enet_peer_send(it->second, s.channel, p) != 0) enet_packet_destroy(p);
  }
  for (std::uint32_t conn : room_->TakeCloses()) {
    auto it = m.peers.find(conn);
    if (it != m.peers.end()) enet_peer_disconnect_later(it->second, 0);
  }
  enet_host_flush(m.host);
  for (std::string& line : room_->TakeResults()) results.push_back(std::move(line));
}

void Server::Close() {
  if (impl_ != nullptr) {
    if (impl_->host != nullptr) {
      for (auto& [conn, peer] : impl_->peers) enet_peer_disconnect_now(peer, 0);
      enet_host_flush(impl_->host);
      impl_->tap.reset();
      enet_host_destroy(impl_->host);
    }
    delete impl_;
    impl_ = nullptr;
  }
  delete room_;
  room_ = nullptr;
  port_ = 0;
}

// ---------------------------------------------------------------------------
// Launch

bool Launch(const std::string& program, const std::vector<std::string>& names, std::uint16_t port,
            const std::vector<std::string>& extra, std::vector<int>& pids, std::string* why) {
  pids.clear();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const std::string count = std::to_string(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Everything is built before the fork: the child only sets its seat and runs the program.
    std::vector<std::string> words{program, "--lobby", address};
    words.insert(words.end(), extra.begin(), extra.end());
    words.insert(words.end(), {"-W", names[k], names[0], count});
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string seat = std::to_string(k + 1);
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("SKYDUEL_LOBBY_SEAT", seat.c_str(), 1);
      execvp(argv[0], argv.data());
      std::fprintf(stderr, "skyduel-lobby: cannot run %s\n", argv[0]);
      _exit(127);
    }
    if (pid < 0) {
      if (why) *why = "cannot start " + program;
      for (int p : pids) kill(p, SIGTERM);
      for (int p : pids) waitpid(p, nullptr, 0);
      pids.clear();
      return false;
    }
    pids.push_back(pid);
  }
  return true;
}

}  // namespace lobbyserver
