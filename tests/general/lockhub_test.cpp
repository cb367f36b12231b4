// The lock step's hub: the merge of packets into frames, the next-frame
// buffers, drops and refusals, the leave, the pace, and the slot table whose
// order is not that of the player numbers.
#include "general/lockhub.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using lockhub::HubMerge;
using lockhub::Seat;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kNone = lockwire::EVENT_NONE;
constexpr std::uint8_t kNoPacket = lockwire::EVENT_NO_PACKET;

// A packet numbered `sequence` whose bytes 1-7 are `mark` and whose event is `event`.
Bytes Packet(std::uint8_t sequence, std::uint8_t mark, std::uint8_t event = kNone) {
  Bytes p(lockwire::PACKET_BYTES, mark);
  p[0] = sequence;
  p[lockwire::PACKET_EVENT] = event;
  p[9] = p[10] = p[11] = static_cast<std::uint8_t>(mark + 1);
  return p;
}

HubMerge::Outcome Take(HubMerge& hub, std::uint32_t id, const Bytes& p) { return hub.Take(id, p.data(), p.size()); }

std::uint8_t SlotEvent(const Bytes& frame, int slot) {
  return frame[1 + static_cast<std::size_t>(slot) * lockwire::SLOT_BYTES + lockwire::SLOT_EVENT];
}
std::uint8_t SlotMark(const Bytes& frame, int slot) { return frame[1 + static_cast<std::size_t>(slot) * 11]; }

// Three players whose slots are not in number order: slot 0 is player 3,
// slot 1 player 1, slot 2 player 2.
constexpr std::array<Seat, 3> kSeats{{{0x300, 3}, {0x100, 1}, {0x200, 2}}};

struct HubFixture : ::testing::Test {
  HubMerge hub;
  std::uint32_t now = 1000;
  void SetUp() override {
    ASSERT_TRUE(hub.Start(kSeats.data(), 3, lockwire::FRAME_SLOTS, 1));
    EXPECT_TRUE(hub.Due(now).empty());  // arms the pace: due at 1004
  }
  // The next frame: nothing before its time, the frame at it.
  Bytes Frame() {
    now += hub.Interval();
    EXPECT_TRUE(hub.Due(now - 1).empty());
    Bytes f = hub.Due(now);
    EXPECT_EQ(f.size(), lockwire::FRAME_BYTES);
    return f;
  }
};

TEST_F(HubFixture, MergesPacketsBySlotAndFindsPendingBitsByNumber) {
  EXPECT_EQ(hub.ActiveMask(), 0b111u);
  EXPECT_EQ(hub.PendingMask(), 0b111u);
  // Player 3 (slot 0) sends: its bit is bit 2, not bit 0.
  EXPECT_EQ(Take(hub, 0x300, Packet(0, 30)), HubMerge::TAKEN);
  EXPECT_EQ(hub.PendingMask(), 0b011u);
  EXPECT_EQ(Take(hub, 0x100, Packet(0, 10)), HubMerge::TAKEN);
  EXPECT_EQ(hub.PendingMask(), 0b010u);
  // A second packet for the same frame from player 1 waits for its turn,
  // changes nothing, and is dropped when the next frame begins.
  EXPECT_EQ(Take(hub, 0x100, Packet(0, 99)), HubMerge::HELD);
  const Bytes f = Frame();
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(SlotMark(f, 0), 30);
  EXPECT_EQ(SlotMark(f, 1), 10);
  EXPECT_EQ(SlotEvent(f, 0), kNone);
  EXPECT_EQ(f[1 + 8], 31);                // event data 1 of slot 0
  EXPECT_EQ(SlotEvent(f, 2), kNoPacket);  // player 2 sent nothing
  for (int s = 3; s < 8; ++s) EXPECT_EQ(SlotEvent(f, s), kNoPacket) << s;
  // The next frame begins: all pending again, all slots empty.
  EXPECT_EQ(hub.HubFrame(), 1);
  EXPECT_EQ(hub.PendingMask(), 0b111u);
  EXPECT_EQ(hub.Held(1), 0);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(hub.Slot(s)[lockwire::SLOT_EVENT], kNoPacket);
}

TEST_F(HubFixture, EarlyPacketWaitsForTheNextFrame) {
  EXPECT_EQ(Take(hub, 0x200, Packet(1, 21)), HubMerge::BUFFERED);
  EXPECT_EQ(hub.PendingMask(), 0b101u);  // player 2's bit cleared
  EXPECT_EQ(hub.NextBuffer(2)[0], 1);
  // Its own packet for frame 0 no longer counts: the player is not pending.
  EXPECT_EQ(Take(hub, 0x200, Packet(0, 20)), HubMerge::HELD);
  Bytes f = Frame();
  EXPECT_EQ(SlotEvent(f, 2), kNoPacket);  // not merged into frame 0
  // Frame 1 begins with it: the player is not pending, the buffer is empty.
  EXPECT_EQ(hub.Slot(2)[0], 21);
  EXPECT_EQ(hub.PendingMask(), 0b101u);
  EXPECT_EQ(hub.NextBuffer(2)[lockwire::PACKET_EVENT], kNoPacket);
  f = Frame();  // frame 1 carries it without a new packet
  EXPECT_EQ(f[0], 1);
  EXPECT_EQ(SlotMark(f, 2), 21);
  f = Frame();
  EXPECT_EQ(SlotEvent(f, 2), kNoPacket);  // used once
}

TEST_F(HubFixture, APlayerAheadLosesNothingItsPacketsWaitTheirTurnInOrder) {
  EXPECT_EQ(Take(hub, 0x100, Packet(0, 10)), HubMerge::TAKEN);
  EXPECT_EQ(Take(hub, 0x100, Packet(1, 11)), HubMerge::HELD);
  EXPECT_EQ(Take(hub, 0x100, Packet(2, 12)), HubMerge::HELD);
  EXPECT_EQ(hub.NextBuffer(1)[lockwire::PACKET_EVENT], kNoPacket);
  EXPECT_EQ(SlotMark(Frame(), 1), 10);
  EXPECT_EQ(hub.Held(1), 1);  // 11 was taken as the frame began, 12 waits
  EXPECT_EQ(hub.PendingMask(), 0b110u);
  EXPECT_EQ(SlotMark(Frame(), 1), 11);
  EXPECT_EQ(SlotMark(Frame(), 1), 12);
  EXPECT_EQ(SlotEvent(Frame(), 1), kNoPacket);
  // At most kHeld wait; more are dropped.
  EXPECT_EQ(Take(hub, 0x100, Packet(4, 1)), HubMerge::TAKEN);
  for (int k = 0; k < HubMerge::kHeld; ++k) EXPECT_EQ(Take(hub, 0x100, Packet(4, 1)), HubMerge::HELD);
  EXPECT_EQ(Take(hub, 0x100, Packet(5, 1)), HubMerge::DROPPED);
}

TEST_F(HubFixture, APlayerAFrameAheadLosesNothing) {
  // Each packet comes while the frame before its own is assembled.
  EXPECT_EQ(Take(hub, 0x100, Packet(1, 11)), HubMerge::BUFFERED);
  EXPECT_EQ(SlotEvent(Frame(), 1), kNoPacket);
  for (std::uint8_t k = 1; k < 6; ++k) {
    EXPECT_EQ(Take(hub, 0x100, Packet(static_cast<std::uint8_t>(k + 1), static_cast<std::uint8_t>(11 + k))),
              HubMerge::HELD);
    EXPECT_EQ(SlotMark(Frame(), 1), 10 + k) << int(k);
  }
}

// A machine that came out of the start two frames ahead of the hub: each of
// its packets waits for the frame of its own number, and none is lost.
TEST_F(HubFixture, APlayerTwoFramesAheadHasEachPacketMergedInItsOwnFrame) {
  for (std::uint8_t k = 0; k < 6; ++k) {
    EXPECT_EQ(Take(hub, 0x100, Packet(static_cast<std::uint8_t>(k + 2), static_cast<std::uint8_t>(20 + k))),
              HubMerge::HELD)
        << int(k);
    const Bytes f = Frame();
    if (k >= 2) {
      EXPECT_EQ(SlotMark(f, 1), 20 + k - 2) << int(k);
    } else {
      EXPECT_EQ(SlotEvent(f, 1), kNoPacket) << int(k);
    }
  }
}

TEST_F(HubFixture, PacketsBelowOrTooFarAheadAreDroppedAndThePlayerStaysPending) {
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_EQ(hub.HubFrame(), 3);
  for (std::uint8_t seq : {std::uint8_t{2}, std::uint8_t{0}, std::uint8_t{3 + HubMerge::kHeld + 1}, std::uint8_t{255},
                           std::uint8_t{131}}) {
    EXPECT_EQ(Take(hub, 0x200, Packet(seq, 1)), HubMerge::DROPPED) << int(seq);
    EXPECT_EQ(hub.PendingMask(), 0b111u) << int(seq);
  }
  EXPECT_EQ(Take(hub, 0x200, Packet(3, 40)), HubMerge::TAKEN);
  EXPECT_EQ(SlotMark(Frame(), 2), 40);
}

// Packets caught on the line and sent again: the number tells the hub each
// one's frame has gone, whenever it comes; no frame ever carries one, and
// the player's own next packets are merged as before.
TEST_F(HubFixture, ReplayedPacketsAreRefusedByTheirNumberAndNoFrameCarriesThem) {
  std::vector<Bytes> caught;
  for (std::uint8_t k = 0; k < 4; ++k) {
    caught.push_back(Packet(k, static_cast<std::uint8_t>(50 + k)));
    ASSERT_EQ(Take(hub, 0x200, caught.back()), HubMerge::TAKEN) << int(k);
    ASSERT_EQ(SlotMark(Frame(), 2), 50 + k) << int(k);
  }
  ASSERT_EQ(hub.HubFrame(), 4);
  struct Case {
    const char* what;
    std::vector<int> replayed;  // indices into `caught`, in the order sent again
    bool ownIn;                 // the player's packet for this frame came first
  };
  const Case cases[] = {
      {"the last frame's packet, while pending", {3}, false},
      {"every caught packet, oldest first, while pending", {0, 1, 2, 3}, false},
      {"the same packet twice, while pending", {1, 1}, false},
      {"the last frame's packet, after the own one", {3}, true},
      {"every caught packet, newest first, after the own one", {3, 2, 1, 0}, true},
  };
  std::uint8_t mark = 60;
  for (const Case& c : cases) {
    const std::uint8_t frame = hub.HubFrame();
    if (c.ownIn) {
      ASSERT_EQ(Take(hub, 0x200, Packet(frame, mark)), HubMerge::TAKEN) << c.what;
    }
    for (int r : c.replayed) {
      const HubMerge before = hub;
      const HubMerge::Outcome o = Take(hub, 0x200, caught[static_cast<std::size_t>(r)]);
      if (c.ownIn) {
        // It waits its turn as any packet does and is looked at as the next frame begins.
        EXPECT_EQ(o, HubMerge::HELD) << c.what;
      } else {
        EXPECT_EQ(o, HubMerge::DROPPED) << c.what;
        EXPECT_EQ(hub, before) << c.what;  // nothing merged, the player still pending
      }
    }
    if (!c.ownIn) {
      EXPECT_EQ(hub.PendingMask(), 0b111u) << c.what;
      ASSERT_EQ(Take(hub, 0x200, Packet(frame, mark)), HubMerge::TAKEN) << c.what;
    }
    EXPECT_EQ(SlotMark(Frame(), 2), mark) << c.what;
    // The held replays were dropped as this frame began: the player is
    // pending, nothing of them is in the slot or the buffer.
    EXPECT_EQ(hub.Held(2), 0) << c.what;
    EXPECT_EQ(hub.PendingMask(), 0b111u) << c.what;
    EXPECT_EQ(hub.Slot(2)[lockwire::SLOT_EVENT], kNoPacket) << c.what;
    EXPECT_EQ(hub.NextBuffer(2)[lockwire::PACKET_EVENT], kNoPacket) << c.what;
    const std::uint8_t next = static_cast<std::uint8_t>(mark + 1);
    ASSERT_EQ(Take(hub, 0x200, Packet(hub.HubFrame(), next)), HubMerge::TAKEN) << c.what;
    EXPECT_EQ(SlotMark(Frame(), 2), next) << c.what;
    mark = static_cast<std::uint8_t>(mark + 2);
  }
}

TEST_F(HubFixture, FrameNumbersWrapAndOneAheadOf255IsZero) {
  for (int i = 0; i < 255; ++i) Frame();
  ASSERT_EQ(hub.HubFrame(), 255);
  EXPECT_EQ(Take(hub, 0x300, Packet(0, 7)), HubMerge::BUFFERED);
  EXPECT_EQ(Take(hub, 0x100, Packet(255, 8)), HubMerge::TAKEN);
  Bytes f = Frame();
  EXPECT_EQ(f[0], 255);
  EXPECT_EQ(SlotMark(f, 1), 8);
  f = Frame();
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(SlotMark(f, 0), 7);
}

TEST_F(HubFixture, LeaveGoesIntoTheFrameOrTheNextOne) {
  EXPECT_EQ(Take(hub, 0x200, Packet(77, 0, lockwire::EVENT_LEAVE)), HubMerge::LEFT);  // any number
  EXPECT_EQ(hub.PendingMask(), 0b101u);
  // Player 1 already sent for this frame: its leave is carried by the next.
  EXPECT_EQ(Take(hub, 0x100, Packet(0, 10)), HubMerge::TAKEN);
  EXPECT_EQ(Take(hub, 0x100, Packet(1, 0, lockwire::EVENT_LEAVE)), HubMerge::HELD);
  Bytes f = Frame();
  EXPECT_EQ(SlotEvent(f, 2), lockwire::EVENT_LEAVE);
  EXPECT_EQ(SlotMark(f, 1), 10);
  EXPECT_EQ(SlotEvent(f, 1), kNone);
  EXPECT_EQ(hub.PendingMask(), 0b110u);  // player 1's leave already in frame 1
  f = Frame();
  EXPECT_EQ(SlotEvent(f, 1), lockwire::EVENT_LEAVE);
  EXPECT_EQ(SlotEvent(f, 2), kNoPacket);
}

TEST_F(HubFixture, LeaveFrameOfTheHostCarries224InEveryActiveSlot) {
  hub.Gone(0x200);
  const HubMerge before = hub;
  const Bytes f = hub.LeaveFrame(42);
  EXPECT_EQ(hub, before);
  ASSERT_EQ(f.size(), lockwire::FRAME_BYTES);
  EXPECT_EQ(f[0], 42);
  EXPECT_EQ(SlotEvent(f, 0), lockwire::EVENT_LEAVE);
  EXPECT_EQ(SlotEvent(f, 1), lockwire::EVENT_LEAVE);
  EXPECT_EQ(SlotEvent(f, 2), kNoPacket);  // gone: not active
  for (int s = 3; s < 8; ++s) EXPECT_EQ(SlotEvent(f, s), kNoPacket);
}

TEST_F(HubFixture, AGonePlayerIsRefusedAndNeverPending) {
  EXPECT_EQ(Take(hub, 0x300, Packet(1, 5)), HubMerge::BUFFERED);
  hub.Gone(0x300);
  EXPECT_EQ(hub.ActiveMask(), 0b011u);
  EXPECT_EQ(Take(hub, 0x300, Packet(0, 5)), HubMerge::REFUSED);
  Frame();
  EXPECT_EQ(hub.PendingMask(), 0b011u);
  EXPECT_EQ(SlotEvent(Frame(), 0), kNoPacket);  // its buffered packet went with it
}

TEST_F(HubFixture, HostileInputLeavesTheStateUnchanged) {
  EXPECT_EQ(Take(hub, 0x100, Packet(1, 3)), HubMerge::BUFFERED);  // some state to keep
  const Bytes good = Packet(0, 9);
  const Bytes eleven(good.begin(), good.end() - 1);
  Bytes thirteen = good;
  thirteen.push_back(0);
  struct Case {
    const char* what;
    std::uint32_t id;
    Bytes bytes;
  };
  const Case cases[] = {
      {"11 bytes", 0x300, eleven},
      {"13 bytes", 0x300, thirteen},
      {"nothing", 0x300, Bytes{}},
      {"89 bytes, a frame", 0x300, Bytes(lockwire::FRAME_BYTES, 0)},
      {"1024 bytes", 0x300, Bytes(1024, 0)},
      {"an id outside the table", 0x400, good},
      {"id 0", 0, good},
      {"a leave from outside the table", 0x301, Packet(0, 0, lockwire::EVENT_LEAVE)},
      {"a leave of 13 bytes", 0x300,
       [] {
         Bytes b = Packet(0, 0, lockwire::EVENT_LEAVE);
         b.push_back(0);
         return b;
       }()},
  };
  std::uint64_t refused = hub.Refused();
  for (const Case& c : cases) {
    const HubMerge before = hub;
    EXPECT_EQ(Take(hub, c.id, c.bytes), HubMerge::REFUSED) << c.what;
    EXPECT_EQ(hub.Refused(), ++refused) << c.what;
    // Everything but the refusal count is as it was.
    const HubMerge& after = hub;
    EXPECT_EQ(after.HubFrame(), before.HubFrame()) << c.what;
    EXPECT_EQ(after.PendingMask(), before.PendingMask()) << c.what;
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(0, std::memcmp(after.Slot(s), before.Slot(s), lockwire::SLOT_BYTES)) << c.what;
      EXPECT_EQ(0, std::memcmp(after.NextBuffer(s), before.NextBuffer(s), lockwire::PACKET_BYTES)) << c.what;
    }
  }
  EXPECT_EQ(hub.Take(0x300, nullptr, 12), HubMerge::REFUSED);
}

TEST(HubPace, OneFrameEveryThreePeriodsPlusOneWhateverArrivedAndRestartReArms) {
  HubMerge hub;
  const Seat seats[2] = {{7, 1}, {9, 2}};
  ASSERT_TRUE(hub.Start(seats, 2, 2, 2));  // the lobby's form: two slots, period 2
  EXPECT_EQ(hub.Interval(), 7u);
  EXPECT_TRUE(hub.Due(500).empty());  // armed: due at 507
  EXPECT_TRUE(hub.Due(506).empty());
  Bytes f = hub.Due(507);
  ASSERT_EQ(f.size(), lockwire::FrameBytes(2));  // 23
  EXPECT_EQ(SlotEvent(f, 0), kNoPacket);
  EXPECT_TRUE(hub.Due(507).empty());
  // Late calls catch up one frame per call; the deadline moves by the
  // interval, not from the late call.
  EXPECT_EQ(hub.Due(530).size(), 23u);  // 514
  EXPECT_EQ(hub.Due(530).size(), 23u);  // 521
  EXPECT_EQ(hub.Due(530).size(), 23u);  // 528
  EXPECT_TRUE(hub.Due(530).empty());    // 535
  EXPECT_EQ(hub.HubFrame(), 4);
  // A restart: the next call arms from its own time, nothing else changes.
  hub.Restart();
  EXPECT_TRUE(hub.Due(9000).empty());
  EXPECT_TRUE(hub.Due(9006).empty());
  f = hub.Due(9007);
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f[0], 4);
  // The clock may wrap.
  hub.Restart();
  EXPECT_TRUE(hub.Due(0xFFFFFFFEu).empty());
  EXPECT_TRUE(hub.Due(0xFFFFFFFFu).empty());
  EXPECT_EQ(hub.Due(5).size(), 23u);
}

TEST(HubStart, UnusableTablesAreRefused) {
  struct Case {
    const char* what;
    std::vector<Seat> seats;
    int frameSlots, period;
    bool ok;
  };
  const Case cases[] = {
      {"eight", {{1, 8}, {2, 7}, {3, 6}, {4, 5}, {5, 4}, {6, 3}, {7, 2}, {8, 1}}, 8, 1, true},
      {"one", {{1, 1}}, 1, 255, true},
      {"none", {}, 8, 1, false},
      {"nine", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 1}}, 8, 1, false},
      {"id 0", {{0, 1}, {2, 2}}, 8, 1, false},
      {"the same id twice", {{5, 1}, {5, 2}}, 8, 1, false},
      {"the same number twice", {{5, 2}, {6, 2}}, 8, 1, false},
      {"number 0", {{5, 0}}, 8, 1, false},
      {"number 9", {{5, 9}}, 8, 1, false},
      {"fewer frame slots than players", {{5, 1}, {6, 2}}, 1, 1, false},
      {"nine frame slots", {{5, 1}}, 9, 1, false},
      {"period 0", {{5, 1}}, 8, 0, false},
      {"period 256", {{5, 1}}, 8, 256, false},
  };
  for (const Case& c : cases) {
    HubMerge hub;
    EXPECT_EQ(
        hub.Start(c.seats.empty() ? nullptr : c.seats.data(), static_cast<int>(c.seats.size()), c.frameSlots, c.period),
        c.ok)
        << c.what;
    EXPECT_EQ(hub.Started(), c.ok) << c.what;
    if (!c.ok) {
      const Bytes p = Packet(0, 1);
      EXPECT_EQ(hub.Take(5, p.data(), p.size()), HubMerge::REFUSED) << c.what;
      EXPECT_TRUE(hub.Due(100000).empty()) << c.what;
    }
  }
  // A refused start forgets an earlier table.
  HubMerge hub;
  const Seat one[1] = {{5, 1}};
  ASSERT_TRUE(hub.Start(one, 1, 8, 1));
  EXPECT_FALSE(hub.Start(one, 1, 8, 0));
  EXPECT_FALSE(hub.Started());
}

}  // namespace
