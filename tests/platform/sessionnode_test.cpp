// The host's relay against a peer that does not play by the rules: packets
// fed to the node as the transport would, from machines that say Hello and
// then ask for what no honest machine asks.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/sessionnode.h"
#include "platform/sessionwire.h"

namespace {

using dp::DPID;
using dp::internal::MachineId;
using dp::internal::Node;
namespace wire = dp::wire;

const dp::GUID kApp{0x4B565A50, 2, 0, {'T', 'O', 'V', 'A', 'K', ' ', 'S', 'W'}};
const dp::GUID kInstance{7, 7, 7, {1, 2, 3, 4, 5, 6, 7, 8}};

// A host node with a manual clock, and what it sent and dropped.
struct Relay {
  std::vector<std::pair<MachineId, wire::Packet>> sent;
  std::vector<wire::Bytes> keep;  // the bytes the decoded packets point into
  std::vector<MachineId> dropped;
  std::uint64_t now = 1000;
  Node node;

  static dp::DPSESSIONDESC2 Desc() {
    dp::DPSESSIONDESC2 d{};
    d.dwMaxPlayers = 9;
    d.guidApplication = kApp;
    d.guidInstance = kInstance;
    return d;
  }
  Relay()
      : node(
            true, Desc(),
            [this](MachineId to, wire::Bytes b, bool) {
              keep.push_back(std::move(b));
              wire::Packet p;
              if (wire::DecodePacket(keep.back().data(), keep.back().size(), p)) sent.push_back({to, p});
            },
            [this](MachineId m) { dropped.push_back(m); }) {
    node.SetClock([this] { return now; });
  }

  void Feed(MachineId m, const wire::Bytes& b) { node.OnPacket(m, b.data(), b.size()); }
  void Join(MachineId m) { Feed(m, wire::EncodeHello(kApp, kInstance)); }
  // Asks for a player and gives the id the host answered (0: refused).
  DPID Create(MachineId m, const std::string& name, std::uint32_t tag) {
    Feed(m, wire::EncodeCreate(tag, name));
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->first == m && it->second.kind == wire::Kind::CreateAnswer && it->second.tag == tag) return it->second.id;
    return 0xFFFFFFFF;  // no answer at all
  }
  DPID Local(const std::string& name) {
    DPID id = 0;
    std::uint32_t tag = 0;
    EXPECT_EQ(node.CreateLocal(name, id, tag), dp::DP_OK);
    return id;
  }
  // Messages waiting for a host player (system notices not counted).
  std::vector<std::vector<std::uint8_t>> Take(DPID to) {
    std::vector<std::vector<std::uint8_t>> got;
    for (;;) {
      std::uint8_t buf[dp::DP_MAXMESSAGE];
      DPID from = 0, t = to;
      std::uint32_t n = sizeof buf;
      if (node.Receive(&from, &t, dp::DPRECEIVE_TOPLAYER, buf, &n) != dp::DP_OK) return got;
      if (from != dp::DPID_SYSMSG) got.emplace_back(buf, buf + n);
    }
  }
};

TEST(SessionRelay, AMachineRemovesOnlyItsOwnPlayers) {
  Relay r;
  const DPID hostPlayer = r.Local("Host");
  r.Join(1);
  r.Join(2);
  const DPID alpha = r.Create(1, "Alpha", 1);
  const DPID bravo = r.Create(2, "Bravo", 1);
  ASSERT_NE(alpha, 0u);
  ASSERT_NE(bravo, 0u);
  struct Case {
    const char* what;
    MachineId asker;
    DPID target;
    bool removed;
  } cases[] = {
      {"another machine's player", 2, alpha, false},
      {"the host's own player", 2, hostPlayer, false},
      {"a player that does not exist", 1, 0x7777, false},
      {"its own player", 1, alpha, true},
  };
  for (const Case& c : cases) {
    const bool existed = r.node.Exists(c.target);
    r.Feed(c.asker, wire::EncodeDestroy(c.target));
    EXPECT_EQ(existed && !r.node.Exists(c.target), c.removed) << c.what;
  }
  EXPECT_TRUE(r.node.Exists(hostPlayer));
  EXPECT_TRUE(r.node.Exists(bravo));
}

TEST(SessionRelay, OneMachineCannotFillTheSessionWithPlayers) {
  Relay r;
  r.Local("");
  r.Local("Host");
  r.Join(1);
  int given = 0;
  for (std::uint32_t tag = 1; tag <= 61; ++tag) given += r.Create(1, tag % 2 ? "" : "X", tag) != 0 ? 1 : 0;
  EXPECT_EQ(given, static_cast<int>(dp::internal::kPlayersPerMachine));
  // The next machine still finds room.
  r.Join(2);
  EXPECT_NE(r.Create(2, "Charlie", 1), 0u);
  bool welcomedFull = false;
  for (const auto& [m, p] : r.sent)
    if (m == 2 && p.kind == wire::Kind::Welcome) welcomedFull = p.result != wire::kWelcomeOk;
  EXPECT_FALSE(welcomedFull);
}

TEST(SessionRelay, AFloodingMachineIsHeldToItsRateAndTheOthersGoOn) {
  Relay r;
  const DPID host = r.Local("Host");
  r.Join(1);
  r.Join(2);
  const DPID flooder = r.Create(1, "Flood", 1);
  const DPID honest = r.Create(2, "Honest", 1);
  const std::uint8_t chat[4] = {1, 2, 3, 4};
  for (int i = 0; i < 5000; ++i) r.Feed(1, wire::EncodeData(true, flooder, 0, chat, sizeof chat));
  r.Feed(2, wire::EncodeData(true, honest, 0, chat, sizeof chat));
  // The burst went through (its player's creation took one of it), the rest
  // was dropped, and the honest machine's message was not.
  EXPECT_EQ(r.Take(host).size(), dp::internal::kMachineBurst);
  EXPECT_EQ(r.node.FloodDropped(), 5000u - (dp::internal::kMachineBurst - 1));
  // A second later its budget has come back by the rate.
  r.now += 1000;
  for (int i = 0; i < 1000; ++i) r.Feed(1, wire::EncodeData(true, flooder, 0, chat, sizeof chat));
  EXPECT_EQ(r.Take(host).size(), dp::internal::kMachineRatePerSecond);
  EXPECT_TRUE(r.node.Exists(flooder));
}

TEST(SessionRelay, AFullInboxGivesUpPlainMessagesButNeverAGuaranteedOne) {
  Relay r;
  const DPID host = r.Local("Host");
  r.Join(1);
  const DPID sender = r.Create(1, "Sender", 1);
  auto feed = [&](bool guaranteed, std::uint32_t n) {
    std::uint8_t b[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                         static_cast<std::uint8_t>(n >> 16), guaranteed ? std::uint8_t{1} : std::uint8_t{0}};
    r.now += 10;  // within the machine's rate
    r.Feed(1, wire::EncodeData(guaranteed, sender, 0, b, sizeof b));
  };
  // Plain first, then guaranteed past the soft limit: the plain ones go.
  const std::uint32_t plain = 100;
  const std::uint32_t total = dp::internal::kInboxLimit + plain;
  for (std::uint32_t i = 0; i < plain; ++i) feed(false, i);
  for (std::uint32_t i = plain; i < total; ++i) feed(true, i);
  const auto got = r.Take(host);
  ASSERT_EQ(got.size(), dp::internal::kInboxLimit);
  for (const auto& m : got) EXPECT_EQ(m[3], 1) << "a guaranteed message was dropped";
  EXPECT_EQ(got.front()[0] | got.front()[1] << 8, static_cast<int>(plain));
  // Nothing but guaranteed messages up to the hard limit: all kept, then the
  // sender is cut off rather than one being lost without a word.
  for (std::uint32_t i = 0; i < dp::internal::kInboxHardLimit; ++i) feed(true, i);
  EXPECT_TRUE(r.dropped.empty());
  EXPECT_TRUE(r.node.Exists(sender));
  feed(true, 0);
  EXPECT_EQ(r.dropped, std::vector<MachineId>{1});
  EXPECT_FALSE(r.node.Exists(sender));
  // What was taken before the cut stays for the host's player.
  EXPECT_EQ(r.Take(host).size(), dp::internal::kInboxHardLimit);
}

}  // namespace
