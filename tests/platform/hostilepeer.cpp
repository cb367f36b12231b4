// A peer that does not play by the rules, for the process tests of the
// session service, the game's session and skyduel-lobby. It finds a host on
// 127.0.0.1 as any machine would, then does one thing that no honest machine
// does, and tells the test on standard output what it saw (one line each):
//
//   hostilepeer silent NET APP N          N connections that never say Hello
//                                         CONNECTED k, then DROPPED k
//   hostilepeer forge NET APP N           N forged connect datagrams from one
//                                         socket: FORGED N
//   hostilepeer destroy NET APP PLAYERS   joins, waits for PLAYERS players,
//                                         asks the host to remove every other
//                                         player, then its own: OWN id, DEL id
//   hostilepeer create NET APP N          joins and asks for N nameless
//                                         players: CREATED k (answered ones)
//   hostilepeer flood NET APP MACHINES GUARANTEED PLAIN
//                                         MACHINES machines with a player each;
//                                         the first sends GUARANTEED numbered
//                                         guaranteed messages, then all send
//                                         PLAIN plain ones between them:
//                                         IDS a b ..., FLOODED sent
//   hostilepeer game NAME_LEN CHAT_LEN SECONDS FLOOD
//                                         joins the game's session over UDP,
//                                         takes a number and announces itself
//                                         with a name and chat line of those
//                                         lengths and no blank (0: "foe"),
//                                         then listens for SECONDS (FLOOD 1:
//                                         asking for the records and chatting
//                                         all the while): NUMBER n,
//                                         CHAT n HEX for every chat taken,
//                                         REPLIES k SENT m at the end
//   hostilepeer vanish FILE               takes a number in the game's
//                                         session, never announces itself and
//                                         goes once FILE exists: NUMBER n
//   hostilepeer lockstep FRAMES SECONDS RATE [hub]
//                                         joins the game's session over UDP
//                                         on the wire itself (a nameless
//                                         player, no number, no seat), waits
//                                         for FRAMES of a running flight's
//                                         merged frames, then for SECONDS
//                                         sends RATE messages a second:
//                                         malformed packets and replays of
//                                         the players' captured packets to
//                                         the hub, captured frames to all,
//                                         each as its own and under the hub's
//                                         and the players' ids; then it says
//                                         nothing for SECONDS and goes
//                                         without a word (hub: every
//                                         message a guaranteed replay to the
//                                         hub, which an honest hub never
//                                         takes): JOINED id,
//                                         HUB id SLOTS a b ..., SENT k
//                                         (GUARANTEED g), SILENT, GONE
//   hostilepeer joiner SECONDS            joins the game's session over UDP on
//                                         the wire itself (a nameless player:
//                                         no number), and for SECONDS sends
//                                         the joiners alone (every named player
//                                         but the host's, the session's first)
//                                         garbage and session messages in the
//                                         host's name and number and in the
//                                         joiners' (its numbers, chat, name,
//                                         leave, start, sync), then says
//                                         nothing for SECONDS and goes without
//                                         a word: JOINED id, HOST id JOINERS
//                                         a b ..., SENT k, GONE
//   hostilepeer lobbystranger PORT SECONDS
//                                         for SECONDS, connection after
//                                         connection to skyduel-lobby: frame
//                                         packets, data to all, the hub's stop
//                                         and reset and a result before HELLO,
//                                         then a HELLO (a full room refuses
//                                         it) and all of it again until the
//                                         server closes the line:
//                                         CONNECTED k REFUSED r SENT n
//   hostilepeer lobbysilent PORT N        N connections to skyduel-lobby that
//                                         never say HELLO: CONNECTED k, then
//                                         DROPPED k
//   hostilepeer lobbyflood PORT RESULTS   says HELLO, then sends RESULTS
//                                         result packets and as many data
//                                         packets to all: WELCOME id, FLOODED
//
// NET is "loopback" or "udp" (the provider's port range), APP the first word
// of the application GUID in hex as sessionpeer takes it. Every command but
// lockstep (which waits for its flight) ends within a minute.
#include <enet/enet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "general/lockwire.h"
#include "general/sessionmsg.h"
#include "platform/lobbywire.h"
#include "platform/session.h"
#include "platform/sessionbackend.h"
#include "platform/sessionwire.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace wire = dp::wire;

constexpr std::uint32_t kMagic = 0x534D4B53;  // sessionpeer's "SKMS"

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int Fail(const std::string& what) {
  Say("FAIL " + what);
  return 1;
}

dp::GUID AppGuid(const char* hex) {
  return dp::GUID{static_cast<std::uint32_t>(std::strtoul(hex, nullptr, 16)), 0x5445, 0x5354, {'p', 'e', 'e', 'r'}};
}

ENetAddress Loopback(std::uint16_t port) {
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = port;
  return a;
}

// The host of the application's session on 127.0.0.1: its address, asked as
// EnumSessions asks.
bool FindHost(bool loopback, const dp::GUID& app, ENetAddress& host, dp::GUID& instance) {
  ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (s == ENET_SOCKET_NULL) return false;
  enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
  ENetAddress any = Loopback(0);
  enet_socket_bind(s, &any);
  const wire::Bytes query = wire::EncodeQuery(app);
  const std::uint16_t base = loopback ? dp::internal::kLoopbackPortBase : dp::internal::kUdpPortBase;
  const auto end = Clock::now() + std::chrono::seconds(10);
  bool found = false;
  while (!found && Clock::now() < end) {
    for (std::uint16_t i = 0; i < dp::internal::kPortCount; ++i) {
      ENetAddress to = Loopback(static_cast<std::uint16_t>(base + i));
      ENetBuffer b{const_cast<std::uint8_t*>(query.data()), query.size()};
      enet_socket_send(s, &to, &b, 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::uint8_t data[512];
    for (;;) {
      ENetAddress from{};
      ENetBuffer b{data, sizeof data};
      const int n = enet_socket_receive(s, &from, &b, 1);
      if (n <= 0) break;
      wire::SessionInfo info;
      if (!wire::DecodeAnswer(data, static_cast<std::size_t>(n), info) || !(info.application == app)) continue;
      host = from;
      instance = info.instance;
      found = true;
    }
  }
  enet_socket_destroy(s);
  return found;
}

// One machine of the session spoken to on the wire itself.
struct Machine {
  ENetHost* enet = nullptr;
  ENetPeer* peer = nullptr;
  bool welcomed = false;
  std::vector<dp::DPID> players;  // every player of the session it heard of
  std::vector<dp::DPID> named;    // those of them with a name
  std::vector<dp::DPID> deleted;
  std::vector<std::pair<std::uint32_t, dp::DPID>> answers;  // tag, id
  // Data that came for this machine's players: sender, addressee, payload.
  struct Heard {
    dp::DPID from = 0, to = 0;
    std::vector<std::uint8_t> payload;
  };
  std::vector<Heard> heard;
  bool keepData = false;

  bool Connect(const ENetAddress& host) {
    enet = enet_host_create(nullptr, 1, 1, 0, 0);
    if (enet == nullptr) return false;
    peer = enet_host_connect(enet, &host, 1, 0);
    if (peer == nullptr) return false;
    ENetEvent e;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end)
      if (enet_host_service(enet, &e, 10) > 0 && e.type == ENET_EVENT_TYPE_CONNECT) return true;
    return false;
  }
  void Send(const wire::Bytes& b, bool reliable = true) { Send(b.data(), b.size(), reliable); }
  void Send(const std::uint8_t* bytes, std::size_t size, bool reliable) {
    ENetPacket* p = enet_packet_create(bytes, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer, 0, p) != 0) enet_packet_destroy(p);
  }
  // Serves for `ms`, taking what the host says.
  void Serve(int ms) {
    ENetEvent e;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    do {
      while (enet_host_service(enet, &e, 1) > 0) {
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        wire::Packet p;
        if (wire::DecodePacket(e.packet->data, e.packet->dataLength, p)) Take(p);
        enet_packet_destroy(e.packet);
      }
    } while (Clock::now() < end);
  }
  void Take(const wire::Packet& p) {
    switch (p.kind) {
      case wire::Kind::Welcome:
        welcomed = p.result == wire::kWelcomeOk;
        for (const wire::WirePlayer& w : p.players) {
          players.push_back(w.id);
          if (!w.name.empty()) named.push_back(w.id);
        }
        break;
      case wire::Kind::PlayerAdd:
        players.push_back(p.id);
        if (!p.name.empty()) named.push_back(p.id);
        break;
      case wire::Kind::PlayerDel:
        deleted.push_back(p.id);
        break;
      case wire::Kind::CreateAnswer:
        answers.push_back({p.tag, p.id});
        break;
      case wire::Kind::Data:
        if (keepData) heard.push_back({p.from, p.to, std::vector<std::uint8_t>(p.payload, p.payload + p.payloadSize)});
        break;
      default:
        break;
    }
  }
  bool Join(const ENetAddress& host, const dp::GUID& app, const dp::GUID& instance) {
    if (!Connect(host)) return false;
    Send(wire::EncodeHello(app, instance));
    for (int k = 0; k < 500 && !welcomed; ++k) Serve(10);
    return welcomed;
  }
  dp::DPID Create(std::uint32_t tag, const std::string& name) {
    Send(wire::EncodeCreate(tag, name));
    for (int k = 0; k < 500; ++k) {
      for (const auto& [t, id] : answers)
        if (t == tag) return id;
      Serve(10);
    }
    return 0;
  }
  ~Machine() {
    if (enet != nullptr) enet_host_destroy(enet);
  }
};

struct Target {
  ENetAddress host{};
  dp::GUID app{}, instance{};
};

bool Find(const char* net, const char* app, Target& t) {
  t.app = AppGuid(app);
  return FindHost(std::strcmp(net, "loopback") == 0, t.app, t.host, t.instance);
}

// Connections that never speak, each from a socket of its own (strangers of
// their own). The host should drop each within seconds.
int Silent(const ENetAddress& host, int count, int seconds) {
  std::vector<ENetHost*> all;
  for (int k = 0; k < count; ++k) {
    ENetHost* enet = enet_host_create(nullptr, 1, 2, 0, 0);
    if (enet == nullptr || enet_host_connect(enet, &host, 2, 0) == nullptr) return Fail("connect");
    all.push_back(enet);
  }
  int connected = 0, dropped = 0;
  bool told = false;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  ENetEvent e;
  while (Clock::now() < end && (connected == 0 || dropped < connected)) {
    for (ENetHost* enet : all)
      while (enet_host_service(enet, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) ++connected;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) ++dropped;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
    if (!told && connected == count) {
      told = true;
      Say("CONNECTED " + std::to_string(connected));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!told) Say("CONNECTED " + std::to_string(connected));
  Say("DROPPED " + std::to_string(dropped));
  for (ENetHost* enet : all) enet_host_destroy(enet);
  return 0;
}

// Connect datagrams as ENet's own, each with a connect id of its own, all
// from one socket, none followed by anything.
int Forge(const ENetAddress& host, int count) {
  ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (s == ENET_SOCKET_NULL) return Fail("socket");
  ENetAddress any = Loopback(0);
  enet_socket_bind(s, &any);
  for (int k = 0; k < count; ++k) {
    struct {
      enet_uint16 peerId;
      ENetProtocolConnect connect;
    } ENET_PACKED d{};
    d.peerId = ENET_HOST_TO_NET_16(ENET_PROTOCOL_MAXIMUM_PEER_ID);
    d.connect.header.command = static_cast<enet_uint8>(static_cast<int>(ENET_PROTOCOL_COMMAND_CONNECT) |
                                                       static_cast<int>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    d.connect.header.channelID = 0xFF;
    d.connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
    d.connect.outgoingPeerID = ENET_HOST_TO_NET_16(static_cast<enet_uint16>(k));
    d.connect.incomingSessionID = 0xFF;
    d.connect.outgoingSessionID = 0xFF;
    d.connect.mtu = ENET_HOST_TO_NET_32(1400);
    d.connect.windowSize = ENET_HOST_TO_NET_32(32768);
    d.connect.channelCount = ENET_HOST_TO_NET_32(1);
    d.connect.packetThrottleInterval = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_INTERVAL);
    d.connect.packetThrottleAcceleration = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
    d.connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_DECELERATION);
    d.connect.connectID = ENET_HOST_TO_NET_32(0x10000u + static_cast<enet_uint32>(k));
    ENetBuffer b{&d, sizeof d};
    enet_socket_send(s, &host, &b, 1);
  }
  Say("FORGED " + std::to_string(count));
  // The socket stays (and says nothing more) while the test joins.
  std::this_thread::sleep_for(std::chrono::seconds(20));
  enet_socket_destroy(s);
  return 0;
}

std::string Ids(const std::vector<dp::DPID>& ids) {
  std::string s;
  for (dp::DPID id : ids) {
    s += ' ';
    s += std::to_string(id);
  }
  return s;
}

int Destroy(const Target& t, unsigned players) {
  Machine m;
  if (!m.Join(t.host, t.app, t.instance)) return Fail("join");
  const dp::DPID own = m.Create(1, "Foe");
  if (own == 0) return Fail("create");
  for (int k = 0; k < 1000 && m.players.size() < players; ++k) m.Serve(10);
  Say("OWN " + std::to_string(own));
  for (dp::DPID id : m.players)
    if (id != own) m.Send(wire::EncodeDestroy(id));
  m.Send(wire::EncodeDestroy(own));
  for (int k = 0; k < 500; ++k) {
    m.Serve(10);
    if (!m.deleted.empty() && m.deleted.back() == own) break;
  }
  for (dp::DPID id : m.deleted) Say("DEL " + std::to_string(id));
  return 0;
}

int Create(const Target& t, int count) {
  Machine m;
  if (!m.Join(t.host, t.app, t.instance)) return Fail("join");
  for (int k = 0; k < count; ++k) m.Send(wire::EncodeCreate(100 + static_cast<std::uint32_t>(k), ""));
  for (int k = 0; k < 500 && m.answers.size() < static_cast<std::size_t>(count); ++k) m.Serve(10);
  int created = 0;
  for (const auto& [tag, id] : m.answers) created += id != 0;
  Say("CREATED " + std::to_string(created) + " ANSWERED " + std::to_string(m.answers.size()));
  m.Serve(20000);  // its players stay while the test lets another join
  return 0;
}

int Flood(const Target& t, int machines, int guaranteed, int plain) {
  std::vector<Machine> all(static_cast<std::size_t>(machines));
  std::vector<dp::DPID> ids;
  for (Machine& m : all) {
    if (!m.Join(t.host, t.app, t.instance)) return Fail("join");
    ids.push_back(m.Create(1, ""));  // nameless: the session's maximum counts named ones
    if (ids.back() == 0) return Fail("create");
  }
  Say("IDS" + Ids(ids));
  std::uint8_t msg[12];
  auto put = [](std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  int sent = 0;
  for (int n = 0; n < guaranteed; ++n, ++sent) {
    put(msg, kMagic);
    put(msg + 4, static_cast<std::uint32_t>(n));
    put(msg + 8, 0);
    all[0].Send(wire::EncodeData(true, ids[0], dp::DPID_ALLPLAYERS, msg, sizeof msg));
  }
  all[0].Serve(50);
  // Plain messages that are not sessionpeer's: the receiver only counts them.
  const std::uint8_t noise[12] = {'n', 'o', 'i', 's', 'e'};
  for (int n = 0; n < plain; ++n, ++sent) {
    Machine& m = all[static_cast<std::size_t>(n % machines)];
    m.Send(
        wire::EncodeData(false, ids[static_cast<std::size_t>(n % machines)], dp::DPID_ALLPLAYERS, noise, sizeof noise),
        false);
    if (n % 64 == 63) m.Serve(0);
  }
  for (Machine& m : all) m.Serve(20);
  Say("FLOODED " + std::to_string(sent));
  for (int k = 0; k < 100; ++k)
    for (Machine& m : all) m.Serve(10);
  return 0;
}

// ---------------------------------------------------------------------------
// The game's session, through the service as the game itself uses it.

struct GameMember {
  dp::DirectPlay* play = nullptr;
  dp::DPID own = 0;
  std::uint32_t number = 0;
  std::uint32_t replies = 0;
  std::vector<std::string> chats;

  bool Join() {
    if (dp::DirectPlayCreate(&dp::DPSPGUID_UDP, &play, nullptr) != dp::DP_OK) return false;
    dp::DPSESSIONDESC2 desc{};
    desc.dwSize = 80;
    std::memcpy(&desc.guidApplication, SessionApplicationGuid, sizeof desc.guidApplication);
    struct Ctx {
      dp::DPSESSIONDESC2* desc;
      bool found;
    } ctx{&desc, false};
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!ctx.found && Clock::now() < end)
      play->EnumSessions(
          &desc, 500,
          [](const dp::DPSESSIONDESC2* s, std::uint32_t*, std::uint32_t, void* c) {
            auto* x = static_cast<Ctx*>(c);
            if (s == nullptr) return dp::DPENUMRET_CANCEL;
            *x->desc = *s;
            x->found = true;
            return dp::DPENUMRET_CANCEL;
          },
          &ctx, 0);
    if (!ctx.found || play->Open(&desc, dp::DPOPEN_JOIN) != dp::DP_OK) return false;
    dp::DPNAME n{16, 0, "foe", nullptr};
    if (play->CreatePlayer(&own, &n, nullptr, nullptr, 0, 0) != dp::DP_OK) return false;
    const MessageBytes request = WriteJoinRequest(own);
    if (!SendAll(request)) return false;
    for (int k = 0; k < 1000 && number == 0; ++k) Take(10);
    return number != 0;
  }
  bool SendAll(const MessageBytes& m) {
    for (int k = 0; k < 500; ++k) {
      const dp::HRESULT r = play->Send(own, dp::DPID_ALLPLAYERS, dp::DPSEND_GUARANTEED, m.bytes, m.length);
      if (r == dp::DP_OK) return true;
      if (r != dp::DPERR_BUSY) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Takes what came for `ms`.
  void Take(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      std::uint8_t b[dp::DP_MAXMESSAGE];
      dp::DPID from = 0, to = own;
      std::uint32_t n = sizeof b;
      if (play->Receive(&from, &to, dp::DPRECEIVE_TOPLAYER, b, &n) != dp::DP_OK) {
        if (Clock::now() >= end) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      SessionMessage m{};
      if (from == dp::DPID_SYSMSG || ReadSessionMessage(b, n, m) != SessionRead::READ) continue;
      if (m.id == PID_JOINREPLY && number == 0) number = m.number;
      if (m.id == PID_INFOREPLY) ++replies;
      if (m.id == PID_CHAT) {
        // The chat field as it came on the wire, in hex.
        std::string hex;
        char two[3];
        for (std::size_t i = 16 + SESSIONPLAYER_NAME_BYTES; i < n && b[i] != 0; ++i) {
          std::snprintf(two, sizeof two, "%02X", b[i]);
          hex += two;
        }
        chats.push_back(std::to_string(m.number) + " " + hex);
        Say("CHAT " + chats.back());
      }
    }
  }
  ~GameMember() {
    if (play == nullptr) return;
    play->Close();
    play->Release();
  }
};

SessionPlayer Record(std::size_t nameLength, std::size_t chatLength) {
  SessionPlayer p;
  ClearSessionPlayer(p);
  if (nameLength == 0) std::strcpy(p.name, "foe");
  std::memset(p.name, 'W', std::min<std::size_t>(nameLength, SESSIONPLAYER_NAME_BYTES - 1));
  std::memset(p.chat, 'M', std::min<std::size_t>(chatLength, SESSIONPLAYER_CHAT_BYTES - 1));
  p.state = PLAYER_PRESENT;
  return p;
}

int Game(std::size_t nameLength, std::size_t chatLength, int seconds, bool flood) {
  GameMember g;
  if (!g.Join()) return Fail("join");
  Say("NUMBER " + std::to_string(g.number));
  const SessionPlayer own = Record(nameLength, chatLength);
  if (!g.SendAll(WritePlayerInfo(g.own, g.number, own))) return Fail("info");
  if (chatLength != 0 && !g.SendAll(WriteChat(g.own, g.number, own))) return Fail("chat");
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::uint32_t sent = 0;
  while (Clock::now() < end) {
    if (flood) {
      // As fast as the service takes them, a request and a chat line.
      SessionPlayer talk = own;
      std::snprintf(talk.chat, sizeof talk.chat, "flood%u", sent);
      const MessageBytes ask = WriteInfoRequest(g.own, g.number);
      const MessageBytes chat = WriteChat(g.own, g.number, talk);
      if (g.play->Send(g.own, dp::DPID_ALLPLAYERS, dp::DPSEND_GUARANTEED, ask.bytes, ask.length) == dp::DP_OK) ++sent;
      if (g.play->Send(g.own, dp::DPID_ALLPLAYERS, dp::DPSEND_GUARANTEED, chat.bytes, chat.length) == dp::DP_OK) ++sent;
      g.Take(0);
    } else {
      g.Take(50);
    }
  }
  g.Take(500);
  Say("REPLIES " + std::to_string(g.replies) + " SENT " + std::to_string(sent));
  return 0;
}

int Vanish(const char* file) {
  GameMember g;
  if (!g.Join()) return Fail("join");
  Say("NUMBER " + std::to_string(g.number));
  const auto end = Clock::now() + std::chrono::seconds(50);
  while (access(file, F_OK) != 0 && Clock::now() < end) g.Take(20);
  return 0;  // closed without a word of itself
}

// Joins the game's session over UDP on the wire itself with a nameless
// player, which takes no number and so no seat: its id (JOINED id), or 0
// when it could not (FAIL said).
dp::DPID JoinNameless(Machine& m) {
  Target t;
  std::memcpy(&t.app, SessionApplicationGuid, sizeof t.app);
  if (!FindHost(false, t.app, t.host, t.instance)) {
    Fail("find");
    return 0;
  }
  if (!m.Join(t.host, t.app, t.instance)) {
    Fail("join");
    return 0;
  }
  const dp::DPID own = m.Create(1, "");
  if (own == 0) {
    Fail("create");
    return 0;
  }
  Say("JOINED " + std::to_string(own));
  return own;
}

// A stranger on a running flight's line. It joins before the flight starts
// (the session takes nobody once its game is under way) with a nameless
// player, which takes no number and so no seat, and learns the flight from
// what every machine hears: the hub's merged frames, each slot a player's
// packet of that frame. Then it sends what no honest machine sends, at a
// pace within the host's budget, and at last goes quiet and vanishes.
int Lockstep(int frames, int seconds, int rate, bool hubOnly) {
  Machine m;
  const dp::DPID own = JoinNameless(m);
  if (own == 0) return 1;
  // The flight's frames: 89 bytes from one id to everybody.
  m.keepData = true;
  dp::DPID hub = 0;
  std::vector<std::vector<std::uint8_t>> captured;
  const auto waitEnd = Clock::now() + std::chrono::seconds(150);
  while (static_cast<int>(captured.size()) < frames && Clock::now() < waitEnd) {
    m.Serve(10);
    for (const Machine::Heard& h : m.heard) {
      if (h.to != dp::DPID_ALLPLAYERS || h.payload.size() != lockwire::FRAME_BYTES) continue;
      if (hub == 0) hub = h.from;
      if (h.from == hub) captured.push_back(h.payload);
    }
    m.heard.clear();
  }
  if (hub == 0 || static_cast<int>(captured.size()) < frames) return Fail("frames");
  // The seated players: the session's named ones, whose slots are in the
  // order of their ids.
  std::vector<dp::DPID> seated;
  for (dp::DPID id : m.players)
    if (id != own && id != hub && std::find(m.deleted.begin(), m.deleted.end(), id) == m.deleted.end())
      seated.push_back(id);
  std::sort(seated.begin(), seated.end());
  Say("HUB " + std::to_string(hub) + " SLOTS" + Ids(seated));

  std::mt19937 draw(67);
  auto byte = [&] { return static_cast<std::uint8_t>(draw() & 0xFF); };
  int sent = 0, guaranteed = 0;
  auto data = [&](bool sure, dp::DPID from, dp::DPID to, const std::uint8_t* p, std::size_t n) {
    m.Send(wire::EncodeData(sure, from, to, p, n), sure);
    ++sent;
    guaranteed += sure;
  };
  const auto attackEnd = Clock::now() + std::chrono::seconds(seconds);
  const auto gap = std::chrono::microseconds(1000000 / std::max(1, rate));
  auto next = Clock::now();
  for (int k = 0; Clock::now() < attackEnd; ++k) {
    // Keep the newest frames to replay (the hub's frame numbers move on).
    for (const Machine::Heard& h : m.heard)
      if (h.from == hub && h.payload.size() == lockwire::FRAME_BYTES) captured.push_back(h.payload);
    m.heard.clear();
    if (captured.size() > 256) captured.erase(captured.begin(), captured.end() - 128);
    const std::vector<std::uint8_t>& frame = captured[draw() % captured.size()];
    const int slot = static_cast<int>(draw() % std::max<std::size_t>(1, seated.size()));
    const dp::DPID player = seated.empty() ? own : seated[static_cast<std::size_t>(slot)];
    // A player's packet of that frame as it went to the hub: the frame's
    // number as its sequence, then its slot.
    std::uint8_t replay[lockwire::PACKET_BYTES];
    replay[0] = frame[0];
    std::memcpy(replay + 1, frame.data() + 1 + slot * lockwire::SLOT_BYTES, lockwire::SLOT_BYTES);
    std::uint8_t junk[64];
    for (std::uint8_t& b : junk) b = byte();
    switch (hubOnly ? 3 : k % 10) {
      case 0:  // a packet of no length the hub takes
        data(false, own, hub, junk, draw() % 2 == 0 ? draw() % 12 : 13 + draw() % 50);
        break;
      case 1: {  // 12 bytes, the sequence just ahead of the hub, any event
        junk[0] = static_cast<std::uint8_t>(captured.back()[0] + 1 + draw() % 3);
        data(false, own, hub, junk, lockwire::PACKET_BYTES);
        break;
      }
      case 2:
        data(false, own, hub, replay, sizeof replay);
        break;
      case 3:
        data(true, own, hub, replay, sizeof replay);
        break;
      case 4:  // the player's own packet again, under the player's id
        data(false, player, hub, replay, sizeof replay);
        break;
      case 5:
        data(true, own, dp::DPID_ALLPLAYERS, frame.data(), frame.size());
        break;
      case 6:  // an old frame again, under the hub's id
        data(false, hub, dp::DPID_ALLPLAYERS, frame.data(), frame.size());
        break;
      case 7: {  // a frame of the players' own bytes, every slot garbage
        std::vector<std::uint8_t> bad(lockwire::FRAME_BYTES);
        for (std::uint8_t& b : bad) b = byte();
        bad[0] = static_cast<std::uint8_t>(captured.back()[0] + 1);
        data(true, hub, player, bad.data(), bad.size());
        break;
      }
      case 8: {  // not a session packet at all: dropped whole
        const std::size_t n = 1 + draw() % sizeof junk;
        junk[0] = static_cast<std::uint8_t>(wire::Kind::Data);
        m.Send(junk, n, draw() % 2 == 0);
        ++sent;
        break;
      }
      default:  // a frame's worth to the hub, guaranteed
        data(true, own, hub, frame.data(), frame.size());
        break;
    }
    next += gap;
    while (Clock::now() < next) m.Serve(1);
  }
  Say("SENT " + std::to_string(sent) + " GUARANTEED " + std::to_string(guaranteed));
  // Quiet on the line, still connected: ENet only keeps the connection.
  m.keepData = false;
  Say("SILENT");
  m.Serve(seconds * 1000);
  Say("GONE");
  // Without a disconnect: the host notices only when the line times out.
  enet_host_destroy(m.enet);
  m.enet = nullptr;
  return 0;
}

// A stranger at the joiners: through the host, which relays a machine's
// messages under its own players' ids alone, it tells the joiners what only
// the host may tell them, in the host's name and number in the messages'
// own fields, and what only each joiner may say of himself.
int Joiner(int seconds) {
  Machine m;
  const dp::DPID own = JoinNameless(m);
  if (own == 0) return 1;
  // The players with names (not the host's nameless hub), in the order of
  // their ids: the host's first.
  std::vector<dp::DPID> others;
  for (dp::DPID id : m.named)
    if (id != own && std::find(m.deleted.begin(), m.deleted.end(), id) == m.deleted.end()) others.push_back(id);
  std::sort(others.begin(), others.end());
  if (others.size() < 2) return Fail("players");
  const dp::DPID host = others.front();
  const std::vector<dp::DPID> joiners(others.begin() + 1, others.end());
  Say("HOST " + std::to_string(host) + " JOINERS" + Ids(joiners));

  std::mt19937 draw(71);
  SessionPlayer forged;
  ClearSessionPlayer(forged);
  std::strcpy(forged.name, "forged");
  std::strcpy(forged.chat, "forged");
  forged.state = PLAYER_PRESENT;
  int sent = 0;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  for (int k = 0; Clock::now() < end; ++k) {
    const dp::DPID to = joiners[static_cast<std::size_t>(k) % joiners.size()];
    const auto joinerNumber = static_cast<std::uint32_t>(2 + (k / 12) % joiners.size());
    const std::uint32_t name = (k / 12) % 2 == 0 ? host : to;  // the id the message claims
    const std::uint32_t number = name == host ? 1 : joinerNumber;
    MessageBytes msg{};
    switch (k % 12) {
      case 0: {  // not a message: any length, any bytes
        msg.length = draw() % SESSION_RECEIVE_MAX;
        for (std::uint32_t i = 0; i < msg.length && i < sizeof msg.bytes; ++i)
          msg.bytes[i] = static_cast<std::uint8_t>(draw());
        msg.length = std::min<std::uint32_t>(msg.length, sizeof msg.bytes);
        break;
      }
      case 1:  // a message's id and length, the rest garbage
        msg.length = SESSIONMESSAGE_SIZE;
        for (std::uint8_t& b : msg.bytes) b = static_cast<std::uint8_t>(draw());
        msg.bytes[0] = static_cast<std::uint8_t>(0xD1 + draw() % 0x1D);
        msg.bytes[1] = msg.bytes[2] = 0;
        msg.bytes[3] = 0xF0;
        break;
      case 2:
        msg = WriteJoinReply(name, 1 + draw() % 8);
        break;
      case 3:
        msg = WritePlayerInfo(name, number, forged);
        break;
      case 4:
        msg = WriteChat(name, number, forged);
        break;
      case 5:
        msg = WriteLeave(name, number, &forged);
        break;
      case 6:
        msg = WriteStart(name, number);
        break;
      case 7:
        msg = WriteInfoReply(name, number, forged);
        break;
      case 8:
        msg = WriteHostEnum(name, draw() % 2, "forged");
        break;
      case 9:
        msg = WriteSync();
        break;
      case 10:
        msg = WriteInfoRequest(name, number);
        break;
      default:
        msg = WriteLeave(name, joinerNumber, nullptr);
        break;
    }
    m.Send(wire::EncodeData(k % 3 != 0, own, to, msg.bytes, msg.length), k % 3 != 0);
    ++sent;
    // Some 200 a second, within the host's budget for a machine.
    m.Serve(5);
  }
  Say("SENT " + std::to_string(sent));
  m.Serve(seconds * 1000);
  Say("GONE");
  enet_host_destroy(m.enet);
  m.enet = nullptr;
  return 0;
}

// ---------------------------------------------------------------------------
// skyduel-lobby.

int LobbyFlood(std::uint16_t port, int results) {
  ENetHost* enet = enet_host_create(nullptr, 1, lobbywire::kChannels, 0, 0);
  if (enet == nullptr) return Fail("host");
  const ENetAddress at = Loopback(port);
  ENetPeer* peer = enet_host_connect(enet, &at, lobbywire::kChannels, 0);
  ENetEvent e;
  std::uint16_t id = 0;
  bool connected = false;
  auto send = [&](const lobbywire::Bytes& b) {
    ENetPacket* p = enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, lobbywire::kChannelReliable, p) != 0) enet_packet_destroy(p);
  };
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (id == 0 && Clock::now() < end) {
    if (enet_host_service(enet, &e, 10) <= 0) continue;
    if (e.type == ENET_EVENT_TYPE_CONNECT) {
      connected = true;
      send(lobbywire::EncodeHello(0));
    }
    if (e.type == ENET_EVENT_TYPE_RECEIVE) {
      const lobbywire::Packet p = lobbywire::DecodeFromServer(e.packet->data, e.packet->dataLength);
      if (p.kind == lobbywire::WELCOME) id = p.id;
      enet_packet_destroy(e.packet);
    }
  }
  if (!connected || id == 0) return Fail("welcome");
  Say("WELCOME " + std::to_string(id));
  const char hello[] = "flood";
  for (int k = 0; k < results; ++k) {
    const std::string text = "foe 1 0 0\n";  // one result, said again and again
    send(lobbywire::EncodeResult(text.data(), text.size()));
    send(lobbywire::EncodeSend(lobbywire::TARGET_ALL, hello, sizeof hello - 1));
    if (k % 64 == 63)
      while (enet_host_service(enet, &e, 0) > 0)
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
  }
  enet_host_flush(enet);
  Say("FLOODED");
  const auto stay = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < stay)
    if (enet_host_service(enet, &e, 10) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
  enet_peer_disconnect_now(peer, 0);
  enet_host_destroy(enet);
  return 0;
}

// Connection after connection to a running room: what only a player of the
// room may send, before its HELLO and after the refusal of a full room.
int LobbyStranger(std::uint16_t port, int seconds) {
  int connected = 0, refused = 0, sent = 0;
  std::mt19937 draw(73);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  // Bounded in count as in time: a few hundred connections a second.
  while (Clock::now() < end && connected < 4000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ENetHost* enet = enet_host_create(nullptr, 1, lobbywire::kChannels, 0, 0);
    if (enet == nullptr) return Fail("host");
    const ENetAddress at = Loopback(port);
    ENetPeer* peer = enet_host_connect(enet, &at, lobbywire::kChannels, 0);
    auto send = [&](const lobbywire::Bytes& b, std::uint8_t channel) {
      ENetPacket* p = enet_packet_create(b.data(), b.size(),
                                         channel == lobbywire::kChannelReliable ? ENET_PACKET_FLAG_RELIABLE : 0);
      if (enet_peer_send(peer, channel, p) != 0) enet_packet_destroy(p);
      ++sent;
    };
    auto attack = [&] {
      for (int k = 0; k < 20; ++k) {
        std::uint8_t packet[lockwire::PACKET_BYTES];
        for (std::uint8_t& b : packet) b = static_cast<std::uint8_t>(draw());
        send(lobbywire::EncodeSend(lobbywire::TARGET_FRAMES, packet, sizeof packet), lobbywire::kChannelFrames);
        const char word[] = "forged";
        send(lobbywire::EncodeSend(lobbywire::TARGET_ALL, word, sizeof word - 1), lobbywire::kChannelReliable);
        const std::uint8_t stop[] = {5, 0, 0}, reset[] = {5, 2, 0};
        send(lobbywire::EncodeSend(lobbywire::TARGET_SERVER, stop, sizeof stop), lobbywire::kChannelReliable);
        send(lobbywire::EncodeSend(lobbywire::TARGET_SERVER, reset, sizeof reset), lobbywire::kChannelReliable);
        const std::string result = "foe 9 0 0\n";
        send(lobbywire::EncodeResult(result.data(), result.size()), lobbywire::kChannelReliable);
        std::uint8_t junk[40];
        for (std::uint8_t& b : junk) b = static_cast<std::uint8_t>(draw());
        ENetPacket* p = enet_packet_create(junk, 1 + draw() % sizeof junk, 0);
        if (enet_peer_send(peer, draw() % 2, p) != 0) enet_packet_destroy(p);
        ++sent;
      }
    };
    ENetEvent e;
    bool up = false, closed = false;
    const auto lineEnd = Clock::now() + std::chrono::seconds(4);
    while (!closed && Clock::now() < lineEnd && Clock::now() < end) {
      if (enet_host_service(enet, &e, 10) <= 0) continue;
      if (e.type == ENET_EVENT_TYPE_CONNECT && !up) {
        up = true;
        ++connected;
        attack();
        send(lobbywire::EncodeHello(1 + draw() % 3), lobbywire::kChannelReliable);  // a launched seat's
        attack();
      } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        const lobbywire::Packet p = lobbywire::DecodeFromServer(e.packet->data, e.packet->dataLength);
        if (p.kind == lobbywire::WELCOME && p.id == 0) ++refused;
        enet_packet_destroy(e.packet);
        if (up) attack();
      } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
        closed = true;
      }
    }
    enet_peer_reset(peer);
    enet_host_destroy(enet);
  }
  Say("CONNECTED " + std::to_string(connected) + " REFUSED " + std::to_string(refused) + " SENT " +
      std::to_string(sent));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || enet_initialize() != 0) return Fail("usage");
  const std::string what = argv[1];
  auto arg = [&](int k) { return k < argc ? std::atoi(argv[k]) : 0; };
  Target t;
  if (what == "lobbysilent" && argc == 4) return Silent(Loopback(static_cast<std::uint16_t>(arg(2))), arg(3), 20);
  if (what == "lobbyflood" && argc == 4) return LobbyFlood(static_cast<std::uint16_t>(arg(2)), arg(3));
  if (what == "game" && argc == 6)
    return Game(static_cast<std::size_t>(arg(2)), static_cast<std::size_t>(arg(3)), arg(4), arg(5) != 0);
  if (what == "vanish" && argc == 3) return Vanish(argv[2]);
  if (what == "joiner" && argc == 3) return Joiner(arg(2));
  if (what == "lobbystranger" && argc == 4) return LobbyStranger(static_cast<std::uint16_t>(arg(2)), arg(3));
  if (what == "lockstep" && (argc == 5 || (argc == 6 && std::strcmp(argv[5], "hub") == 0)))
    return Lockstep(arg(2), arg(3), arg(4), argc == 6);
  if (argc < 5) return Fail("usage");
  if (!Find(argv[2], argv[3], t)) return Fail("find");
  if (what == "silent") return Silent(t.host, arg(4), 20);
  if (what == "forge") return Forge(t.host, arg(4));
  if (what == "destroy") return Destroy(t, static_cast<unsigned>(arg(4)));
  if (what == "create") return Create(t, arg(4));
  if (what == "flood" && argc == 7) return Flood(t, arg(4), arg(5), arg(6));
  return Fail("usage");
}
