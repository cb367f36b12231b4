// The lobby service and skyduel-lobby: the wire's checks, the room's logic
// on bytes alone, the client against a server in this process over
// loopback, and between real processes (a launch of small lobby games, with
// and without a bad line, and players that come by themselves).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <enet/enet.h>

#include "lobby/lobbyserver.h"
#include "platform/lobby.h"
#include "platform/lobbynet.h"
#include "platform/lobbywire.h"
#include "platform/os.h"

namespace {

using Bytes = lobbywire::Bytes;
using lobby::Client;
using lobby::WPRECV;
using lobbyserver::Room;

std::uint64_t Now() { return os::GetTickCount64(); }

// ---------------------------------------------------------------------------
// The wire

TEST(LobbyWire, ClientPacketsAreCheckedBeforeUse) {
  const Bytes payload1024(1024, 7), payload1025(1025, 7);
  struct Case {
    const char* what;
    Bytes bytes;
    std::uint8_t kind;
  };
  auto send = [](std::int16_t target, const Bytes& p) { return lobbywire::EncodeSend(target, p.data(), p.size()); };
  const Case cases[] = {
      {"hello", lobbywire::EncodeHello(0), lobbywire::HELLO},
      {"hello with seat 8", lobbywire::EncodeHello(8), lobbywire::HELLO},
      {"hello with seat 9", lobbywire::EncodeHello(9), 0},
      {"hello of another version", Bytes{lobbywire::HELLO, 2, 0}, 0},
      {"hello too long", Bytes{lobbywire::HELLO, 1, 0, 0}, 0},
      {"send to all", send(0, Bytes{1}), lobbywire::SEND},
      {"send to the server", send(-1, Bytes{5, 0x88, 0}), lobbywire::SEND},
      {"send to the frames", send(-3, Bytes(12, 0)), lobbywire::SEND},
      {"send to target 2", send(2, Bytes{1}), 0},
      {"send to target -2", send(-2, Bytes{1}), 0},
      {"send of nothing", send(0, Bytes{}), 0},
      {"send of 1024 bytes", send(0, payload1024), lobbywire::SEND},
      {"send of 1025 bytes", send(0, payload1025), 0},
      {"send cut in its target", Bytes{lobbywire::SEND, 0}, 0},
      {"result", lobbywire::EncodeResult("a 1 2 3\nb 0 0 0\n", 16), lobbywire::RESULT},
      {"empty result", lobbywire::EncodeResult("", 0), lobbywire::RESULT},
      {"result with an escape", lobbywire::EncodeResult("a\x1b[2J", 5), 0},
      {"result with a NUL", Bytes{lobbywire::RESULT, 'a', 0, 'b'}, 0},
      {"a server's packet", lobbywire::EncodeWelcome(3), 0},
      {"nothing", Bytes{}, 0},
  };
  for (const Case& c : cases) {
    const lobbywire::Packet p = lobbywire::DecodeFromClient(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(p.kind, c.kind) << c.what;
  }
  const Bytes s = send(-3, Bytes{9, 8, 7});
  const lobbywire::Packet p = lobbywire::DecodeFromClient(s.data(), s.size());
  EXPECT_EQ(p.target, -3);
  ASSERT_EQ(p.size, 3u);
  EXPECT_EQ(p.data[0], 9);
}

TEST(LobbyWire, ServerPacketsAreCheckedBeforeUse) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::uint8_t kind;
    std::uint16_t id;
  };
  const std::uint8_t one = 1;
  const Case cases[] = {
      {"welcome", lobbywire::EncodeWelcome(0x1234), lobbywire::WELCOME, 0x1234},
      {"refusal", lobbywire::EncodeWelcome(0), lobbywire::WELCOME, 0},
      {"welcome cut", Bytes{lobbywire::WELCOME, 1}, 0, 0},
      {"welcome too long", Bytes{lobbywire::WELCOME, 1, 0, 0}, 0, 0},
      {"data", lobbywire::EncodeData(7, &one, 1), lobbywire::DATA, 7},
      {"data of nothing", lobbywire::EncodeData(7, nullptr, 0), 0, 0},
      {"data of 1025 bytes", lobbywire::EncodeData(7, Bytes(1025, 1).data(), 1025), 0, 0},
      {"left", lobbywire::EncodeLeft(9), lobbywire::LEFT, 9},
      {"left of id 0", lobbywire::EncodeLeft(0), 0, 0},
      {"a client's packet", lobbywire::EncodeHello(0), 0, 0},
  };
  for (const Case& c : cases) {
    const lobbywire::Packet p = lobbywire::DecodeFromServer(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(p.kind, c.kind) << c.what;
    if (c.kind != 0) {
      EXPECT_EQ(p.id, c.id) << c.what;
    }
  }
}

TEST(LobbyWire, ServerIdListIsReadAsAtMostEightIds) {
  std::vector<std::uint16_t> twenty;
  for (std::uint16_t i = 1; i <= 20; ++i) twenty.push_back(static_cast<std::uint16_t>(i * 257));
  const Bytes full = lobbywire::EncodeIdList(twenty.data(), twenty.size());
  Bytes odd = lobbywire::EncodeIdList(twenty.data(), 3);
  odd.push_back(0xEE);
  struct Case {
    const char* what;
    Bytes bytes;
    int count;
  };
  const Case cases[] = {
      {"twenty ids", full, 8},    {"three ids and an odd byte", odd, 3},     {"the tags alone", Bytes{5, 0x88}, 0},
      {"one byte", Bytes{5}, -1}, {"another tag", Bytes{5, 0x87, 1, 0}, -1},
  };
  for (const Case& c : cases) {
    std::uint32_t ids[8] = {};
    EXPECT_EQ(lobby::ReadServerIds(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), ids), c.count) << c.what;
  }
  std::uint32_t ids[8] = {};
  ASSERT_EQ(lobby::ReadServerIds(full.data(), static_cast<std::uint32_t>(full.size()), ids), 8);
  EXPECT_EQ(ids[0], 257u);
  EXPECT_EQ(ids[7], 8u * 257u);
}

TEST(LobbyOption, TheServerAddressNeverReachesTheGame) {
  struct Case {
    std::vector<std::string> args;
    std::string lobby, rest, error;
  };
  const Case cases[] = {
      {{"skyduel", "--lobby", "127.0.0.1:4000", "-W", "bob", "ann", "2"}, "127.0.0.1:4000", "-W bob ann 2", ""},
      {{"skyduel", "-W", "bob", "ann", "2", "--lobby=host:7"}, "host:7", "-W bob ann 2", ""},
      {{"skyduel", "-W", "bob", "--lobby"}, "", "-W bob", "--lobby needs a value"},
  };
  unsetenv("SKYDUEL_LOBBY");  // the environment form would stand in for a missing option
  for (const Case& c : cases) {
    std::vector<std::string> words = c.args;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    os::Options o;
    const std::string rest = os::TakeOptions(static_cast<int>(words.size()), argv.data(), o);
    EXPECT_EQ(o.lobby, c.lobby) << c.args.back();
    EXPECT_EQ(rest, c.rest) << c.args.back();
    EXPECT_EQ(o.error, c.error) << c.args.back();
  }
}

// ---------------------------------------------------------------------------
// The room on bytes alone

lobbywire::Packet Decoded(const Room::Send& s) { return lobbywire::DecodeFromServer(s.bytes.data(), s.bytes.size()); }

void Feed(Room& room, std::uint32_t conn, const Bytes& b) { room.Packet(conn, b.data(), b.size()); }

std::uint16_t Join(Room& room, std::uint32_t conn, std::uint8_t seat = 0) {
  room.Connected(conn);
  Feed(room, conn, lobbywire::EncodeHello(seat));
  const std::vector<Room::Send> sends = room.TakeSends();
  EXPECT_EQ(sends.size(), 1u);
  if (sends.size() != 1) return 0;
  EXPECT_EQ(sends[0].conn, conn);
  const lobbywire::Packet p = Decoded(sends[0]);
  EXPECT_EQ(p.kind, lobbywire::WELCOME);
  return p.id;
}

TEST(LobbyRoom, NinthJoinIsRefusedWithIdZeroAndClosed) {
  Room room(8);
  std::vector<std::uint16_t> ids;
  for (std::uint32_t c = 1; c <= 8; ++c) ids.push_back(Join(room, c));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(ids[i], 0);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
  }
  EXPECT_EQ(room.Ids(), ids);
  EXPECT_EQ(Join(room, 9), 0);
  EXPECT_EQ(room.TakeCloses(), std::vector<std::uint32_t>{9});
  EXPECT_EQ(room.Ids().size(), 8u);
  // When one leaves, a late joiner is admitted under an id nobody has.
  room.Disconnected(3);
  room.TakeSends();
  const std::uint16_t late = Join(room, 10);
  EXPECT_NE(late, 0);
  const std::vector<std::uint16_t> now = room.Ids();
  for (std::uint16_t id : now) EXPECT_EQ(std::count(now.begin(), now.end(), id), 1);
}

TEST(LobbyRoom, DataToAllReachesEveryoneSenderTooAndOnlyAfterHello) {
  Room room(3);
  const std::uint16_t a = Join(room, 1), b = Join(room, 2);
  room.Connected(3);  // connected, no greeting yet
  const Bytes msg{'h', 'i'};
  Feed(room, 3, lobbywire::EncodeSend(0, msg.data(), msg.size()));
  EXPECT_TRUE(room.TakeSends().empty());
  EXPECT_EQ(room.Refused(), 1u);

  Feed(room, 2, lobbywire::EncodeSend(0, msg.data(), msg.size()));
  const std::vector<Room::Send> sends = room.TakeSends();
  ASSERT_EQ(sends.size(), 2u);
  for (const Room::Send& s : sends) {
    const lobbywire::Packet p = Decoded(s);
    EXPECT_EQ(p.kind, lobbywire::DATA);
    EXPECT_EQ(p.id, b);
    EXPECT_EQ(Bytes(p.data, p.data + p.size), msg);
    EXPECT_EQ(s.channel, lobbywire::kChannelReliable);
  }
  EXPECT_EQ(sends[0].conn, 1u);
  EXPECT_EQ(sends[1].conn, 2u);
  (void)a;

  // A second greeting, a malformed packet and an unknown control message change nothing.
  Feed(room, 1, lobbywire::EncodeHello(0));
  Feed(room, 1, Bytes{lobbywire::SEND, 0xFE, 0xFF, 1});  // target -2
  const Bytes odd{5, 7, 0};
  Feed(room, 1, lobbywire::EncodeSend(-1, odd.data(), odd.size()));
  EXPECT_TRUE(room.TakeSends().empty());
  EXPECT_EQ(room.Refused(), 4u);
}

TEST(LobbyRoom, IdListFramesAndControlsGoToTheServer) {
  Room room(3);
  const std::uint16_t a = Join(room, 1), b = Join(room, 2), c = Join(room, 3);
  const Bytes ask{5, 0x88, 0x42}, stop{5, 0, 0}, reset{5, 2, 0}, frame(12, 1);
  Feed(room, 2, lobbywire::EncodeSend(-1, ask.data(), ask.size()));
  std::vector<Room::Send> sends = room.TakeSends();
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].conn, 2u);
  const lobbywire::Packet p = Decoded(sends[0]);
  EXPECT_EQ(p.id, 0);  // from the server
  const std::uint16_t want[3] = {a, b, c};
  EXPECT_EQ(Bytes(p.data, p.data + p.size), lobbywire::EncodeIdList(want, 3));

  Feed(room, 1, lobbywire::EncodeSend(-1, stop.data(), stop.size()));
  Feed(room, 1, lobbywire::EncodeSend(-1, reset.data(), reset.size()));
  Feed(room, 1, lobbywire::EncodeSend(-3, frame.data(), frame.size()));
  EXPECT_TRUE(room.TakeSends().empty());
  EXPECT_EQ(room.Controls(), 2u);
  EXPECT_EQ(room.Frames(), 1u);
  EXPECT_EQ(room.Refused(), 0u);
}

// The room as the lock step's hub: after the reset the players' packets are
// merged into frames of 11 bytes a slot (slot k the k-th id of the list),
// sent to every player of the table at the pace, from the first packet on.
TEST(LobbyRoom, FramePacketsAreMergedIntoFramesAtThePace) {
  Room room(3, {}, 2);  // period 2: a frame every 70 ms
  const std::uint16_t a = Join(room, 1), b = Join(room, 2);
  const Bytes reset{5, 2, 0}, stop{5, 0, 0};
  auto packet = [](std::uint8_t sequence, std::uint8_t mark) {
    Bytes p(12, mark);
    p[0] = sequence;
    p[8] = 255;
    return lobbywire::EncodeSend(-3, p.data(), p.size());
  };
  auto frames = [&](std::uint64_t now) {
    room.Tick(now);
    std::vector<Bytes> out;
    for (const Room::Send& s : room.TakeSends()) {
      const lobbywire::Packet p = Decoded(s);
      EXPECT_EQ(p.kind, lobbywire::DATA);
      EXPECT_EQ(p.id, 0);  // from the server
      EXPECT_EQ(s.channel, lobbywire::kChannelFrames);
      out.emplace_back(p.data, p.data + p.size);
    }
    return out;
  };
  room.Tick(1000);
  Feed(room, 1, lobbywire::EncodeSend(-1, reset.data(), reset.size()));
  EXPECT_TRUE(frames(5000).empty());         // no packet yet: no pace
  const std::uint16_t late = Join(room, 3);  // after the reset: not in the table
  Feed(room, 2, packet(0, 0x22));
  Feed(room, 3, packet(0, 0x33));
  EXPECT_EQ(room.Refused(), 1u);
  EXPECT_TRUE(frames(5060).empty());
  std::vector<Bytes> got = frames(5070);
  ASSERT_EQ(got.size(), 2u);  // the two players of the table, not the late one
  const Bytes& f = got[0];
  ASSERT_EQ(f.size(), 23u);
  EXPECT_EQ(f, got[1]);
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(f[1 + 7], 205);  // a's slot: nothing came
  EXPECT_EQ(f[12], 0x22);    // b's slot
  EXPECT_EQ(f[12 + 7], 255);
  // An early packet waits for its frame; a wrong length is refused.
  Feed(room, 1, packet(2, 0x11));
  const Bytes eleven = lobbywire::EncodeSend(-3, Bytes(11, 1).data(), 11);
  Feed(room, 2, eleven);
  EXPECT_EQ(room.Refused(), 2u);
  got = frames(5140);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][0], 1);
  EXPECT_EQ(got[0][1 + 7], 205);
  got = frames(5210);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][1], 0x11);
  // A leaver's slot stays, empty; the stop ends the frames.
  room.Disconnected(2);
  room.TakeSends();
  got = frames(5280);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].size(), 23u);
  EXPECT_EQ(room.Merged(), 4u);
  Feed(room, 1, lobbywire::EncodeSend(-1, stop.data(), stop.size()));
  EXPECT_TRUE(frames(9000).empty());
  (void)a;
  (void)b;
  (void)late;
}

TEST(LobbyRoom, LeaversAreAnnouncedToTheOthersAndTheRoomEnds) {
  Room room(3);
  const std::uint16_t a = Join(room, 1);
  Join(room, 2);
  Join(room, 3);
  EXPECT_FALSE(room.EmptyAfterGame());
  room.Disconnected(1);
  std::vector<Room::Send> sends = room.TakeSends();
  ASSERT_EQ(sends.size(), 2u);
  for (const Room::Send& s : sends) {
    EXPECT_NE(s.conn, 1u);
    EXPECT_EQ(Decoded(s).kind, lobbywire::LEFT);
    EXPECT_EQ(Decoded(s).id, a);
  }
  room.Disconnected(1);  // twice: nothing more
  EXPECT_TRUE(room.TakeSends().empty());
  room.Disconnected(2);
  room.Disconnected(3);
  EXPECT_TRUE(room.EmptyAfterGame());
}

TEST(LobbyRoom, ResultsArePrintedOneLinePerPlayerWithItsSeat) {
  Room room(2, {"alice", "bob"});
  Join(room, 1, 2);                               // bob's program
  const std::uint16_t second = Join(room, 2, 2);  // the same seat again: not believed
  const char text[] = "bob 1 2 3\nalice 0 -1 0\n";
  Feed(room, 1, lobbywire::EncodeResult(text, std::strlen(text)));
  Feed(room, 2, lobbywire::EncodeResult("x", 1));
  const std::vector<std::string> lines = room.TakeResults();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "result player 2 id 1 (bob): bob 1 2 3 | alice 0 -1 0");
  EXPECT_EQ(lines[1], "result player 2 id " + std::to_string(second) + ": x");
}

// ---------------------------------------------------------------------------
// The client against a server in this process

class InProcessServer {
 public:
  explicit InProcessServer(int players) {
    std::string why;
    ok_ = server_.Open(0, players, {}, &why);
    EXPECT_TRUE(ok_) << why;
    if (ok_) thread_ = std::thread([this] { Loop(); });
  }
  ~InProcessServer() { Shut(); }
  void Shut() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    server_.Close();
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
  template <class F>
  auto WithRoom(F f) {
    std::lock_guard<std::mutex> g(mu_);
    return f(server_.TheRoom());
  }
  std::vector<std::string> Results() {
    std::lock_guard<std::mutex> g(mu_);
    return results_;
  }

 private:
  void Loop() {
    while (!stop_) {
      std::lock_guard<std::mutex> g(mu_);
      server_.Service(2, results_);
    }
  }
  lobbyserver::Server server_;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> results_;
};

struct Got {
  int code = -1;
  std::uint32_t value = 0;
  std::uint16_t from = 0;
  std::string bytes;
};

// The next message that is more than "nothing yet", within ms; data freed.
Got Next(Client& c, std::uint64_t ms = 5000) {
  const std::uint64_t until = Now() + ms;
  for (;;) {
    WPRECV r;
    const int code = c.Recv(&r);
    if (code != lobby::WP_NOTHING && code != lobby::WP_CONNECTING) {
      Got g{code, r.value, static_cast<std::uint16_t>(r.from >> 16), {}};
      if (code == lobby::WP_DATA) {
        g.bytes.assign(static_cast<const char*>(r.data), r.length);
        c.Free(r.data);
      }
      return g;
    }
    if (Now() > until) return Got{};
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::uint16_t Connect(Client& c, const std::string& address) {
  EXPECT_TRUE(c.Start(address, 0)) << c.LastError();
  const Got g = Next(c);
  EXPECT_EQ(g.code, lobby::WP_OWNID);
  EXPECT_EQ(g.value, c.OwnId());
  return static_cast<std::uint16_t>(g.value);
}

TEST(LobbyClient, IdsEchoAndOneOrderForEveryone) {
  InProcessServer server(3);
  Client a, b, c;
  const std::uint16_t ia = Connect(a, server.Address()), ib = Connect(b, server.Address()),
                      ic = Connect(c, server.Address());
  EXPECT_TRUE(ia != 0 && ib != 0 && ic != 0 && ia != ib && ib != ic && ia != ic);
  EXPECT_EQ(server.WithRoom([](Room& r) { return r.Ids(); }), (std::vector<std::uint16_t>{ia, ib, ic}));

  // Two senders at once: every machine, the senders too, sees one order.
  for (int i = 0; i < 30; ++i) {
    const std::string ma = "a" + std::to_string(i), mb = "b" + std::to_string(i);
    ASSERT_EQ(a.Send(ma.data(), static_cast<std::uint32_t>(ma.size()), lobby::WP_TO_ALL), 0);
    ASSERT_EQ(b.Send(mb.data(), static_cast<std::uint32_t>(mb.size()), lobby::WP_TO_ALL), 0);
  }
  std::vector<std::string> seen[3];
  Client* clients[3] = {&a, &b, &c};
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 60; ++i) {
      const Got g = Next(*clients[k]);
      ASSERT_EQ(g.code, lobby::WP_DATA) << "client " << k << " message " << i;
      EXPECT_EQ(g.from, g.bytes[0] == 'a' ? ia : ib);
      seen[k].push_back(g.bytes);
    }
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  // Each sender's own messages in the order sent.
  int nextA = 0;
  for (const std::string& m : seen[0]) {
    if (m[0] == 'a') {
      EXPECT_EQ(m, "a" + std::to_string(nextA++));
    }
  }
  EXPECT_EQ(nextA, 30);
}

TEST(LobbyClient, IdListRequestIsAnsweredInTheServersOrder) {
  InProcessServer server(3);
  Client a, b;
  const std::uint16_t ia = Connect(a, server.Address()), ib = Connect(b, server.Address());
  const std::uint8_t ask[3] = {5, 0x88, 0};
  ASSERT_EQ(b.Send(ask, 3, lobby::WP_TO_SERVER), 0);
  const Got g = Next(b);
  ASSERT_EQ(g.code, lobby::WP_DATA);
  EXPECT_EQ(g.from, 0);
  std::uint32_t ids[8];
  ASSERT_EQ(lobby::ReadServerIds(g.bytes.data(), static_cast<std::uint32_t>(g.bytes.size()), ids), 2);
  EXPECT_EQ(ids[0], ia);
  EXPECT_EQ(ids[1], ib);
  // Only the asker is answered.
  EXPECT_EQ(Next(a, 200).code, -1);
}

TEST(LobbyClient, SendsThatCannotGoAreRefusedAtOnce) {
  InProcessServer server(2);
  Client a;
  const std::uint8_t byte = 1;
  const std::vector<std::uint8_t> big(1025, 1);
  EXPECT_EQ(a.Send(&byte, 1, lobby::WP_TO_ALL), -1);  // not started
  Connect(a, server.Address());
  struct Case {
    const char* what;
    const void* buffer;
    std::uint32_t length;
    std::int32_t target;
    std::int16_t result;
  };
  const Case cases[] = {
      {"one byte to all", &byte, 1, 0, 0}, {"1024 bytes", big.data(), 1024, 0, 0},
      {"a frame", big.data(), 12, -3, 0},  {"1025 bytes", big.data(), 1025, 0, -1},
      {"no bytes", &byte, 0, 0, -1},       {"no buffer", nullptr, 1, 0, -1},
      {"target 1", &byte, 1, 1, -1},       {"target -2", &byte, 1, -2, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(a.Send(c.buffer, c.length, c.target), c.result) << c.what;
  EXPECT_EQ(a.SetResult("bad\x01text"), -1);
  // The echoes of the sends are in before the stop; a stopped API gives
  // none of them but reports the link at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  a.Stop();
  EXPECT_EQ(a.Send(&byte, 1, lobby::WP_TO_ALL), -1);
  WPRECV r;
  EXPECT_EQ(a.Recv(&r), lobby::WP_LOST);
}

TEST(LobbyClient, NinthJoinerGetsCodeThree) {
  InProcessServer server(8);
  std::vector<std::unique_ptr<Client>> in;
  for (int i = 0; i < 8; ++i) {
    in.push_back(std::make_unique<Client>());
    Connect(*in.back(), server.Address());
  }
  Client ninth;
  ASSERT_TRUE(ninth.Start(server.Address(), 0));
  EXPECT_EQ(Next(ninth).code, lobby::WP_REFUSED);
  WPRECV r;
  EXPECT_EQ(ninth.Recv(&r), lobby::WP_REFUSED);  // and it stays so
  const std::uint8_t byte = 1;
  EXPECT_EQ(ninth.Send(&byte, 1, lobby::WP_TO_ALL), -1);
}

TEST(LobbyClient, LeaversAndVanishedPlayersAreAnnounced) {
  InProcessServer server(3);
  Client a, b, c;
  Connect(a, server.Address());
  const std::uint16_t ib = Connect(b, server.Address()), ic = Connect(c, server.Address());
  b.Stop();  // a proper leave
  for (Client* x : {&a, &c}) {
    const Got g = Next(*x);
    EXPECT_EQ(g.code, lobby::WP_LEFT);
    EXPECT_EQ(g.value, ib);
  }
  const std::uint64_t t0 = Now();
  c.Abandon();  // a machine that dies: only the keepalive tells
  const Got g = Next(a, 12000);
  EXPECT_EQ(g.code, lobby::WP_LEFT);
  EXPECT_EQ(g.value, ic);
  EXPECT_LT(Now() - t0, 10000u);
}

TEST(LobbyClient, ResultsReachTheServerAndALostServerIsCodeTwo) {
  InProcessServer server(2);
  Client a;
  const std::uint16_t ia = Connect(a, server.Address());
  ASSERT_EQ(a.SetResult("ann 1 2 3\n"), 0);
  const std::uint64_t until = Now() + 5000;
  while (server.Results().empty() && Now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(server.Results().size(), 1u);
  EXPECT_EQ(server.Results()[0], "result player 1 id " + std::to_string(ia) + ": ann 1 2 3");
  server.Shut();
  EXPECT_EQ(Next(a).code, lobby::WP_LOST);
  EXPECT_FALSE(a.LastError().empty());
}

TEST(LobbyClient, NoUsableAddressFailsAtStart) {
  for (const char* address : {"", "localhost", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:x1"}) {
    Client c;
    EXPECT_FALSE(c.Start(address, 0)) << address;
    EXPECT_FALSE(c.LastError().empty()) << address;
    WPRECV r;
    EXPECT_EQ(c.Recv(&r), lobby::WP_LOST) << address;
  }
}

TEST(LobbyClient, MalformedServerPacketsAreDropped) {
  Client c;  // never connected: the intake alone
  const Bytes junk[] = {Bytes{}, Bytes{0x82, 1}, Bytes{0x83, 0, 0}, Bytes{0x81, 1, 0, 0}, Bytes{0x42, 0, 0}};
  for (const Bytes& b : junk) c.TakeServerPacket(b.data(), b.size());
  const Bytes early = lobbywire::EncodeData(3, "x", 1);
  c.TakeServerPacket(early.data(), early.size());  // data before the welcome
  EXPECT_EQ(c.Refused(), 6u);
  const Bytes welcome = lobbywire::EncodeWelcome(4);
  c.TakeServerPacket(welcome.data(), welcome.size());
  c.TakeServerPacket(welcome.data(), welcome.size());  // a second one
  EXPECT_EQ(c.Refused(), 7u);
  WPRECV r;
  EXPECT_EQ(c.Recv(&r), lobby::WP_OWNID);
  EXPECT_EQ(r.value, 4u);
  c.Free(&r);  // not a message of ours: ignored
  c.Free(nullptr);
}

// ---------------------------------------------------------------------------
// Between real processes

std::string BinDir() { return SKYDUEL_TEST_BIN_DIR; }

// A child process in a process group of its own, its standard output read
// through a pipe; killed with its group and reaped on every path.
class Process {
 public:
  Process(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    if (pid_ > 0) setpgid(pid_, pid_);
  }
  ~Process() {
    if (pid_ > 0 && !reaped_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    } else if (pid_ > 0) {
      kill(-pid_, SIGKILL);  // anything of its group left behind
    }
    if (out_ >= 0) close(out_);
  }
  bool Started() const { return pid_ > 0 && out_ >= 0; }
  const std::string& Output() const { return text_; }

  // Reads until `done` holds for the output so far; false on time-out or end.
  bool ReadUntil(const std::function<bool(const std::string&)>& done, std::uint64_t ms) {
    const std::uint64_t until = Now() + ms;
    while (!done(text_)) {
      if (Now() > until || !ReadSome(static_cast<int>(until - Now()))) return done(text_);
    }
    return true;
  }
  // The exit status after the process ended (its output read to the end), or
  // -1 when it did not end in time.
  int Wait(std::uint64_t ms) {
    const std::uint64_t until = Now() + ms;
    while (!reaped_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (Now() > until) return -1;
      ReadSome(20);
    }
    while (ReadSome(200)) {
    }
    return status_;
  }

 private:
  bool ReadSome(int ms) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, std::max(ms, 0)) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    text_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  std::string text_;
};

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void RunLaunchedGame(const std::vector<std::pair<std::string, std::string>>& env) {
  const std::uint64_t t0 = Now();
  // The words after "--" go to every launched program (here one its os service takes off).
  Process server({BinDir() + "/tools/lobby/skyduel-lobby", "--port", "0", "--players", "3", "--launch",
                  BinDir() + "/tests/platform/lobbypeer", "--names", "alice,bob,carol", "--", "--headless"},
                 env);
  ASSERT_TRUE(server.Started());
  const int status = server.Wait(40000);
  const std::string& out = server.Output();
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(Count(out, "launched player "), 3) << out;
  EXPECT_EQ(Count(out, "exited with status 0"), 3) << out;
  for (const char* who : {"1 id ", "2 id ", "3 id "})
    EXPECT_EQ(Count(out, std::string("result player ") + who), 1) << out;
  for (const char* name : {"(alice): ", "(bob): ", "(carol): "}) EXPECT_EQ(Count(out, name), 1) << out;
  EXPECT_NE(out.find("the room is empty"), std::string::npos) << out;
  std::printf("launched game of three in %llu ms\n", static_cast<unsigned long long>(Now() - t0));
}

// ---------------------------------------------------------------------------
// The resend pace (lobbynet::KeepResendPace) between ENet hosts of this
// process, with the lobby's time-outs: the server's end deaf to one player
// for a while, to another for good.

struct Deafness {
  enet_uint16 port = 0;
  std::uint64_t fromMs = 0, toMs = 0;
};
Deafness deafTo[2];

int ENET_CALLBACK DropWhileDeaf(ENetHost* host, ENetEvent*) {
  const std::uint64_t now = Now();
  for (const Deafness& d : deafTo)
    if (d.port != 0 && host->receivedAddress.port == d.port && now >= d.fromMs && now < d.toMs) return 1;
  return 0;
}

TEST(LobbyNet, PacedResendsOutliveASilenceShorterThanTheTimeOutAndADeadLineStillCloses) {
  ASSERT_TRUE(lobbynet::Init());
  ENetAddress any{};
  any.host = ENET_HOST_ANY;
  struct Hosts {
    ENetHost* server = nullptr;
    ENetHost* player[2] = {nullptr, nullptr};
    ~Hosts() {
      for (ENetHost* h : {player[0], player[1], server})
        if (h != nullptr) enet_host_destroy(h);
      for (Deafness& d : deafTo) d = Deafness{};
    }
  } hosts;
  ENetHost*& server = hosts.server;
  ENetHost** player = hosts.player;
  server = enet_host_create(&any, 4, lobbywire::kChannels, 0, 0);
  for (int k = 0; k < 2; ++k) player[k] = enet_host_create(nullptr, 1, lobbywire::kChannels, 0, 0);
  ASSERT_TRUE(server != nullptr && player[0] != nullptr && player[1] != nullptr);
  ENetAddress to{};
  enet_address_set_host_ip(&to, "127.0.0.1");
  to.port = server->address.port;
  ENetPeer* peer[2];
  for (int k = 0; k < 2; ++k) {
    peer[k] = enet_host_connect(player[k], &to, lobbywire::kChannels, 0);
    ASSERT_NE(peer[k], nullptr);
    enet_peer_timeout(peer[k], 0, 2000, 5000);  // the lobby client's
  }
  server->intercept = &DropWhileDeaf;
  bool up[2] = {false, false}, lost[2] = {false, false};
  std::uint64_t lostAt[2] = {0, 0};
  int heard[2] = {0, 0};  // guaranteed packets the server took from each
  auto serve = [&](std::uint64_t ms, const std::function<bool()>& done) {
    const std::uint64_t until = Now() + ms;
    while (Now() < until && !done()) {
      ENetEvent ev;
      lobbynet::KeepResendPace(server);
      while (enet_host_service(server, &ev, 0) > 0) {
        if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
        for (int k = 0; k < 2; ++k) {
          if (ev.peer->address.port == deafTo[k].port) ++heard[k];
        }
        enet_packet_destroy(ev.packet);
      }
      for (int k = 0; k < 2; ++k) {
        lobbynet::KeepResendPace(player[k]);
        while (enet_host_service(player[k], &ev, 1) > 0) {
          if (ev.type == ENET_EVENT_TYPE_CONNECT) up[k] = true;
          if (ev.type == ENET_EVENT_TYPE_DISCONNECT && !lost[k]) {
            lost[k] = true;
            lostAt[k] = Now();
          }
          if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
      }
    }
  };
  auto sendOne = [&](int k) {
    const std::uint8_t byte = 1;
    ENetPacket* p = enet_packet_create(&byte, 1, ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer[k], lobbywire::kChannelReliable, p) != 0) enet_packet_destroy(p);
  };
  serve(3000, [&] { return up[0] && up[1]; });
  ASSERT_TRUE(up[0] && up[1]);
  for (int k = 0; k < 2; ++k) {  // bound by the first datagram it sent
    ENetAddress self{};
    ASSERT_EQ(enet_socket_get_address(player[k]->socket, &self), 0);
    ASSERT_NE(self.port, 0);
    deafTo[k] = Deafness{self.port, 0, 0};
  }
  // A while of traffic, so that ENet knows the round trip: a loopback's
  // resends would come every few milliseconds, doubling.
  for (int n = 0; n < 60; ++n) {
    for (int k = 0; k < 2; ++k) sendOne(k);
    serve(20, [] { return false; });
  }
  serve(500, [] { return false; });
  ASSERT_EQ(heard[0], 60);
  ASSERT_EQ(heard[1], 60);
  // Then one more each, and the server hears neither: the first for 4 s
  // (less than the time-out's maximum; ENet's own doubled resends, or a pace
  // above its resend limit, give a peer up after the minimum, 2 s), the
  // second never again.
  const std::uint64_t t0 = Now();
  deafTo[0].fromMs = deafTo[1].fromMs = t0;
  deafTo[0].toMs = t0 + 4000;
  deafTo[1].toMs = t0 + 3600000;
  for (int k = 0; k < 2; ++k) sendOne(k);
  serve(9000, [&] { return lost[1] && heard[0] == 61; });
  EXPECT_FALSE(lost[0]) << "lost " << lostAt[0] - t0 << " ms into a silence of 4000 ms";
  EXPECT_EQ(heard[0], 61);
  EXPECT_EQ(peer[0]->state, ENET_PEER_STATE_CONNECTED);
  // The dead line is still closed, within the time-out and a resend.
  ASSERT_TRUE(lost[1]);
  EXPECT_EQ(heard[1], 60);
  EXPECT_GE(lostAt[1] - t0, 4000u);
  EXPECT_LT(lostAt[1] - t0, 7000u);
}

TEST(LobbyProcesses, LaunchedGameOfThree) { RunLaunchedGame({}); }

TEST(LobbyProcesses, LaunchedGameOfThreeOnABadLine) { RunLaunchedGame({{"SKYDUEL_NETFAULTS", "loss=10 jitter=80"}}); }

TEST(LobbyProcesses, PlayersWhoComeByThemselvesAndOneWhoVanishes) {
  Process server({BinDir() + "/tools/lobby/skyduel-lobby", "--port", "0", "--players", "2"}, {});
  ASSERT_TRUE(server.Started());
  ASSERT_TRUE(server.ReadUntil([](const std::string& t) { return t.find(", room of") != std::string::npos; }, 10000))
      << server.Output();
  const std::size_t at = server.Output().find("port ");
  ASSERT_NE(at, std::string::npos);
  const std::string address = "127.0.0.1:" + std::to_string(std::atoi(server.Output().c_str() + at + 5));

  Client a, b, third;
  const std::uint16_t ia = Connect(a, address), ib = Connect(b, address);
  ASSERT_TRUE(third.Start(address, 0));
  EXPECT_EQ(Next(third).code, lobby::WP_REFUSED);  // a room of two
  const char hello[] = "hello";
  ASSERT_EQ(a.Send(hello, 5, lobby::WP_TO_ALL), 0);
  for (Client* x : {&a, &b}) {
    const Got g = Next(*x);
    EXPECT_EQ(g.code, lobby::WP_DATA);
    EXPECT_EQ(g.from, ia);
    EXPECT_EQ(g.bytes, "hello");
  }
  ASSERT_EQ(b.SetResult("bee 0 1 0\n"), 0);
  const std::uint64_t t0 = Now();
  b.Abandon();
  const Got g = Next(a, 12000);
  EXPECT_EQ(g.code, lobby::WP_LEFT);
  EXPECT_EQ(g.value, ib);
  EXPECT_LT(Now() - t0, 10000u);
  a.Stop();
  EXPECT_EQ(server.Wait(10000), 0) << server.Output();
  EXPECT_EQ(Count(server.Output(), "result player 2 id " + std::to_string(ib) + ": bee 0 1 0"), 1) << server.Output();
}

// ---------------------------------------------------------------------------
// A stranger against skyduel-lobby (the hostile peer program).

// The server of a room of two, and the address it listens on.
std::string StartRoom(Process& server) {
  if (!server.ReadUntil([](const std::string& t) { return t.find(", room of") != std::string::npos; }, 10000))
    return "";
  const std::size_t at = server.Output().find("port ");
  return at == std::string::npos ? "" : std::to_string(std::atoi(server.Output().c_str() + at + 5));
}

// Sixteen connections that never say HELLO: the server closes them within
// seconds, and the two players of the room get in and hear each other.
TEST(LobbyHostile, SilentConnectionsGiveTheRoomBack) {
  Process server({BinDir() + "/tools/lobby/skyduel-lobby", "--port", "0", "--players", "2"}, {});
  const std::string port = StartRoom(server);
  ASSERT_NE(port, "") << server.Output();
  Process foe({BinDir() + "/tests/platform/hostilepeer", "lobbysilent", port, "16"}, {});
  ASSERT_TRUE(foe.ReadUntil([](const std::string& t) { return t.find("CONNECTED 16") != std::string::npos; }, 10000))
      << foe.Output();
  // Every one of them is closed by the server (a player's connect gives up
  // sooner than that, so the players come after).
  ASSERT_TRUE(foe.ReadUntil([](const std::string& t) { return t.find("DROPPED 16") != std::string::npos; }, 15000))
      << foe.Output();
  Client a, b;
  const std::uint16_t ia = Connect(a, "127.0.0.1:" + port);
  Connect(b, "127.0.0.1:" + port);
  ASSERT_EQ(a.Send("hello", 5, lobby::WP_TO_ALL), 0);
  const Got g = Next(b);
  EXPECT_EQ(g.code, lobby::WP_DATA);
  EXPECT_EQ(g.from, ia);
  EXPECT_EQ(g.bytes, "hello");
}

// A player of the room sends one result and data to all thousands of times:
// the server prints the result once and the flood once, and the others go on.
TEST(LobbyHostile, AFloodOfResultsAndDataIsToldOnce) {
  Process server({BinDir() + "/tools/lobby/skyduel-lobby", "--port", "0", "--players", "2"}, {});
  const std::string port = StartRoom(server);
  ASSERT_NE(port, "") << server.Output();
  Client a;
  const std::uint16_t ia = Connect(a, "127.0.0.1:" + port);
  Process foe({BinDir() + "/tests/platform/hostilepeer", "lobbyflood", port, "5000"}, {});
  ASSERT_TRUE(foe.ReadUntil([](const std::string& t) { return t.find("FLOODED") != std::string::npos; }, 20000))
      << foe.Output();
  // What of the flood reached the honest player is bounded by the rate.
  int data = 0;
  for (Got g = Next(a, 1000); g.code != -1; g = Next(a, 1000)) data += g.code == lobby::WP_DATA;
  EXPECT_GT(data, 0);
  EXPECT_LE(data, static_cast<int>(lobbyserver::kPlayerBurst));
  ASSERT_EQ(foe.Wait(10000), 0) << foe.Output();
  a.Stop();
  EXPECT_EQ(server.Wait(10000), 0) << server.Output();
  const std::string& out = server.Output();
  EXPECT_EQ(Count(out, ": foe 1 0 0"), 1) << out;
  EXPECT_EQ(Count(out, "packets a second; the rest are dropped"), 1) << out;
  EXPECT_LT(Count(out, "\n"), 40) << out;
  (void)ia;
}

}  // namespace
