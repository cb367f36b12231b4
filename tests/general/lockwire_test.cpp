// The lock step's own side: the packet's bytes and what its reader gets back,
// the event a packet carries, the accounting of answered and missed own
// packets, the decode of the other players' slots, the lag and the start-up
// handshake, and what a hostile hub's bytes cannot do.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <vector>

#include "general/lockwire.h"

namespace {

using namespace lockwire;

NetControls Deltas(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t pitch, std::int32_t heading,
                   std::int32_t roll, std::int32_t speed) {
  NetControls c;
  c.x = x, c.y = y, c.z = z, c.pitch = pitch, c.heading = heading, c.roll = roll, c.speed = speed;
  return c;
}

// The slot a hub would merge for a packet (bytes 1 to 11).
struct Slot {
  std::uint8_t b[SLOT_BYTES] = {};
};
Slot SlotOf(const std::uint8_t packet[PACKET_BYTES]) {
  Slot s;
  std::memcpy(s.b, packet + 1, SLOT_BYTES);
  return s;
}
Slot EventSlot(std::uint8_t event, std::uint8_t d1 = 0, std::uint8_t d2 = 0, std::uint8_t d3 = 0) {
  Slot s;
  s.b[SLOT_EVENT] = event;
  s.b[SLOT_EVENT + 1] = d1, s.b[SLOT_EVENT + 2] = d2, s.b[SLOT_EVENT + 3] = d3;
  return s;
}

// Players 1 to `players` in slots 0.., this machine player `own`.
LockStep Machine(int players, int own) {
  LockStep s;
  StartLockStep(s);
  s.activeMask = (1u << players) - 1;
  for (int n = 1; n <= players; ++n) s.slotOfNumber[n - 1] = n - 1;
  s.ownNumber = own;
  return s;
}

// Holds a frame carrying `slots` (by slot) and decodes it, Needed held at 2.
DecodedFrame Decode(LockStep& s, const std::vector<Slot>& slots, std::uint32_t aircraft = 0xFF) {
  NetFrame f;
  // The frame of the oldest packet still waiting for its answer.
  f.number = s.controlsHeld > 0 ? s.controlsSequence[s.controlsOldest] : s.sequence;
  for (std::size_t k = 0; k < slots.size(); ++k) std::memcpy(f.slots[k], slots[k].b, SLOT_BYTES);
  s.needed = 2;
  s.got = 1;  // one held already, as if decoded frames ran behind by one
  EXPECT_TRUE(StoreNetFrame(s, f));
  s.frameRead = (s.frameWrite + RING - 1) % RING;
  s.got = 2;
  DecodedFrame out;
  EXPECT_TRUE(DecodeHeldFrame(s, aircraft, out));
  return out;
}

// ---- Packets -----------------------------------------------------------------

TEST(LockWirePacket, TheShiftIsTheSmallestThatBringsEveryDeltaBelow128) {
  struct Case {
    NetControls d;
    int shift;
  } cases[] = {
      {Deltas(0, 0, 0, 0, 0, 0, 0), 0},
      {Deltas(127, -127, 127, -127, 127, -127, 127), 0},
      {Deltas(128, 0, 0, 0, 0, 0, 0), 1},
      {Deltas(0, -128, 0, 0, 0, 0, 0), 1},
      {Deltas(0, 0, 0, 0, 0, 0, 128), 1},  // the speed counts too
      {Deltas(0, 0, 255, 0, 0, 0, 0), 1},
      {Deltas(0, 0, 0, 256, 0, 0, 0), 2},
      {Deltas(0, 0, 0, 0, -32768, 0, 0), 9},  // a half turn
      {Deltas(0, 0, 0, 0, 0, (128 << 14) - 1, 0), 14},
      {Deltas((128 << 15) - 1, 0, 0, 0, 0, 0, 0), 15},
      {Deltas(128 << 15, 0, 0, 0, 0, 0, 0), -1},
      {Deltas(0, INT32_MIN, 0, 0, 0, 0, 0), -1},
      {Deltas(0, 0, INT32_MAX, 0, 0, 0, 0), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    EXPECT_EQ(ChooseShift(c.d), c.shift);
    std::uint8_t p[PACKET_BYTES];
    EXPECT_EQ(WritePacket(c.d, 7, p), c.shift >= 0);
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[1] & 0x0F, c.shift >= 0 ? c.shift : 15);
  }
}

TEST(LockWirePacket, DeltaBytesAreSignAndMagnitudeInTheirPlaces) {
  // X, Y, Z in bytes 2-4, then heading, pitch, roll (the deltas' own order
  // is pitch, heading, roll).
  std::uint8_t p[PACKET_BYTES];
  ASSERT_TRUE(WritePacket(Deltas(5, -5, 127, 1, 2, -3, 0), 200, p));
  const std::uint8_t want[] = {200, 0x00, 5, 0x85, 127, 2, 1, 0x83, EVENT_NONE, 0, 0, 0};
  EXPECT_EQ(std::memcmp(p, want, PACKET_BYTES), 0);
  const NetControls v = ReadSlot(SlotOf(p).b);
  EXPECT_EQ(v.x, 5);
  EXPECT_EQ(v.y, -5);
  EXPECT_EQ(v.z, 127);
  EXPECT_EQ(v.pitch, 1);
  EXPECT_EQ(v.heading, 2);
  EXPECT_EQ(v.roll, -3);
}

TEST(LockWirePacket, AZeroMagnitudeNeverCarriesTheSign) {
  // At shift 1, -1 scales to nothing: 0x00, not 0x80.
  std::uint8_t p[PACKET_BYTES];
  ASSERT_TRUE(WritePacket(Deltas(-1, -129, 0, -2, -1, 0, -1), 0, p));
  EXPECT_EQ(p[1] & 0x0F, 1);
  EXPECT_EQ(p[2], 0x00);
  EXPECT_EQ(p[3], 0x80 | 64);
  EXPECT_EQ(p[5], 0x00);    // heading -1
  EXPECT_EQ(p[6], 0x81);    // pitch -2
  EXPECT_EQ(p[1] >> 4, 0);  // speed -1: a zero nibble
  EXPECT_EQ(SignMagnitude(0), 0);
  EXPECT_EQ(ReadSignMagnitude(0x80, 15), 0);  // a hostile -0 is still 0
}

TEST(LockWirePacket, TheSpeedNibbleIsSignedAndHeldToMinus8To7) {
  struct Case {
    std::int32_t speed, other;  // `other` sets the shift
    int nibble;
    std::int32_t read;
  } cases[] = {
      {5, 0, 5, 5},  {-5, 0, -5, -5},   {7, 0, 7, 7},     {8, 0, 7, 7},      {-8, 0, -8, -8},   {-9, 0, -8, -8},
      {16, 0, 7, 7}, {-100, 0, -8, -8}, {12, 200, 6, 12}, {-3, 200, -1, -2}, {300, 200, 7, 28}, {-1, 200, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    std::uint8_t p[PACKET_BYTES];
    ASSERT_TRUE(WritePacket(Deltas(c.other, 0, 0, 0, 0, 0, c.speed), 0, p));
    EXPECT_EQ(SpeedNibble(c.speed, p[1] & 15), c.nibble);
    EXPECT_EQ(ReadSlot(SlotOf(p).b).speed, c.read);
  }
}

// The own aircraft's movement goes out packet by packet and every packet is
// answered: what the others applied adds up to exactly what was flown, the
// speed included (a speed of 16 once came back as +16 for ever).
TEST(LockWirePacket, WhatAPacketCannotCarryGoesOutWithTheNextOnes) {
  const NetControls flown[] = {Deltas(16, -1, 1000, 3, -70000, 129, 16), Deltas(-3, 77, -1, -1, 5, 0, -100),
                               Deltas(250, 250, -250, 40000, 0, -7, 300)};
  for (const NetControls& step : flown) {
    SCOPED_TRACE(step.x);
    LockStep s = Machine(2, 1);
    std::int64_t applied[7] = {};
    for (int i = 0; i < 80; ++i) {
      if (i == 0) s.accumulator = step;
      std::uint8_t p[PACKET_BYTES];
      ASSERT_EQ(BuildFramePacket(s, EventInputs{}, p).verdict, Verdict::GoOn);
      Verdict v = Verdict::GoOn;
      const SlotOutcome o = DecodeOwnSlot(s, SlotOf(p).b, v);
      ASSERT_EQ(o.kind, SlotKind::Own);
      const std::int32_t got[7] = {o.values.x,       o.values.y,    o.values.z,    o.values.pitch,
                                   o.values.heading, o.values.roll, o.values.speed};
      for (int k = 0; k < 7; ++k) applied[k] += got[k];
    }
    const std::int64_t want[7] = {step.x, step.y, step.z, step.pitch, step.heading, step.roll, step.speed};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(applied[k], want[k]) << "value " << k;
    EXPECT_EQ(s.accumulator.speed, 0);
    EXPECT_EQ(s.controlsHeld, 0);
  }
}

TEST(LockWirePacket, HugeDeltasEndTheGameWithoutOverflow) {
  LockStep s = Machine(2, 1);
  s.accumulator = Deltas(INT32_MIN, INT32_MAX, 128 << 15, 0, 0, 0, INT32_MIN);
  std::uint8_t p[PACKET_BYTES];
  EXPECT_EQ(BuildFramePacket(s, EventInputs{}, p).verdict, Verdict::EndGame);
  EXPECT_EQ(p[1] & 0x0F, 15);
  EXPECT_EQ(p[2], 0xFF);
  EXPECT_EQ(p[3], 0x7F);
  EXPECT_EQ(p[4], 0x7F);
  EXPECT_EQ(p[1] >> 4, 8);  // -8
}

TEST(LockWireRead, PacketsAndFramesOfAnyOtherLengthAreRefused) {
  std::uint8_t bytes[100];
  for (int i = 0; i < 100; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37);
  std::uint8_t p[PACKET_BYTES];
  for (std::size_t n : {0, 1, 11, 13, 89}) EXPECT_FALSE(ReadPacket(bytes, n, p)) << n;
  EXPECT_FALSE(ReadPacket(nullptr, 12, p));
  ASSERT_TRUE(ReadPacket(bytes, 12, p));
  EXPECT_EQ(std::memcmp(p, bytes, 12), 0);

  NetFrame f;
  for (std::size_t n : {0, 1, 12, 88, 90, 100}) EXPECT_FALSE(ReadFrame(bytes, n, FRAME_SLOTS, f)) << n;
  ASSERT_TRUE(ReadFrame(bytes, FRAME_BYTES, FRAME_SLOTS, f));
  EXPECT_EQ(f.number, bytes[0]);
  EXPECT_EQ(std::memcmp(f.slots[7], bytes + 78, SLOT_BYTES), 0);
  // The lobby's frames: 11n + 1 bytes for n slots; the slots it does not
  // carry read as no packet.
  for (int n = 1; n <= FRAME_SLOTS; ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(ReadFrame(bytes, FrameBytes(n) - 1, n, f));
    EXPECT_FALSE(ReadFrame(bytes, FrameBytes(n) + 1, n, f));
    ASSERT_TRUE(ReadFrame(bytes, FrameBytes(n), n, f));
    for (int k = 0; k < FRAME_SLOTS; ++k)
      if (k >= n) {
        EXPECT_EQ(f.slots[k][SLOT_EVENT], EVENT_NO_PACKET);
      } else {
        EXPECT_EQ(f.slots[k][SLOT_EVENT], bytes[1 + k * SLOT_BYTES + SLOT_EVENT]);
      }
  }
  for (int n : {0, -1, 9}) EXPECT_FALSE(ReadFrame(bytes, 100, n, f)) << n;
}

// ---- The event of a packet ---------------------------------------------------

EventInputs Everything() {
  EventInputs in;
  in.resendWaiting = true;
  in.resend.event = EVENT_KILL + 4;
  in.lag = LagFlag::Fast;
  in.collisionHead = {true, 10, 0x123, 0x456, 9};
  in.damageHead = {true, 3, 11, 22};
  in.collisionPending = true;
  in.collisionCounter = 5;
  in.followUp = {640, -128, 16, FOLLOWUP_SHAPE};
  in.objects[2] = {true, 320, -64, 4095};
  return in;
}

TEST(LockWireEvent, TheFirstMatchWinsInItsOrder) {
  struct Case {
    const char* what;
    void (*change)(EventInputs&);
    std::uint8_t event;
    std::uint8_t data[3];
  } cases[] = {
      {"a re-sent event first", [](EventInputs&) {}, EVENT_KILL + 4, {0, 0, 0}},
      {"then the fast flag", [](EventInputs& in) { in.resendWaiting = false; }, EVENT_FAST, {0, 0, 0}},
      {"then the kill table (type 10: the victim)",
       [](EventInputs& in) { in.resendWaiting = false, in.lag = LagFlag::Slow; },
       EVENT_KILL + 10,
       {0x01, 0x23, 0}},
      {"type 1: the killer",
       [](EventInputs& in) { in.resendWaiting = false, in.lag = {}, in.collisionHead.deathType = 1; },
       EVENT_KILL + 1,
       {0x04, 0x56, 0}},
      {"type 50: the target and the value",
       [](EventInputs& in) { in.resendWaiting = false, in.lag = {}, in.collisionHead.deathType = 50; },
       EVENT_KILL + 50,
       {0x01, 0x23, 9}},
      {"then damage",
       [](EventInputs& in) { in.resendWaiting = false, in.lag = {}, in.collisionHead.present = false; },
       EVENT_DAMAGE,
       {3, 11, 22}},
      {"then the follow-up of a collision",
       [](EventInputs& in) {
         in.resendWaiting = false, in.lag = {}, in.collisionHead.present = false, in.damageHead.present = false;
       },
       EVENT_FOLLOWUP_53,
       {10, 0x82, 2}},
      {"then a collision start",
       [](EventInputs& in) {
         in.resendWaiting = false, in.lag = {}, in.collisionHead.present = false, in.damageHead.present = false;
         in.collisionPending = false;
       },
       5,
       {10, 0x82, 127}},
      {"then the slow flag",
       [](EventInputs& in) {
         in = EventInputs{};
         in.lag = LagFlag::Slow;
       },
       EVENT_SLOW,
       {0, 0, 0}},
      {"else none", [](EventInputs& in) { in = EventInputs{}; }, EVENT_NONE, {0, 0, 0}},
      {"a damage entry naming no player is dropped and the choice goes on",
       [](EventInputs& in) {
         in = EventInputs{};
         in.damageHead = {true, -1, 1, 2};
         in.lag = LagFlag::Slow;
       },
       EVENT_SLOW,
       {0, 0, 0}},
      {"a follow-up too large carries nothing",
       [](EventInputs& in) {
         in = Everything();
         in.resendWaiting = false, in.lag = {}, in.collisionHead.present = false, in.damageHead.present = false;
         in.followUp.heading = 512;
       },
       EVENT_NONE,
       {0, 0, 0}},
      {"an object too far carries nothing",
       [](EventInputs& in) {
         in = EventInputs{};
         in.objects[1] = {true, 0, 4096, 0};
         in.objects[3] = {true, 0, 0, 0};
         in.lag = LagFlag::Slow;
       },
       EVENT_NONE,
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventInputs in = Everything();
    c.change(in);
    const EventChoice e = ChooseEvent(in);
    EXPECT_EQ(e.chosen.event, c.event);
    EXPECT_EQ(std::memcmp(e.chosen.data, c.data, 3), 0)
        << int(e.chosen.data[0]) << " " << int(e.chosen.data[1]) << " " << int(e.chosen.data[2]);
  }
}

TEST(LockWireEvent, WhatEachChoiceTakesAndTheCollisionCounter) {
  EventInputs in = Everything();
  in.resendWaiting = false, in.lag = {}, in.collisionHead.present = false;
  EventChoice e = ChooseEvent(in);
  EXPECT_TRUE(e.tookDamageEntry);
  EXPECT_FALSE(e.tookCollisionEntry || e.tookResend || e.tookObject >= 0);
  EXPECT_EQ(e.collisionCounter, 5);
  EXPECT_TRUE(e.collisionPending);

  // The follow-up (sent or not) ends the pending collision and counts it.
  in.damageHead.present = false;
  in.collisionCounter = 63;
  e = ChooseEvent(in);
  EXPECT_TRUE(e.forgetPendingObject);
  EXPECT_FALSE(e.collisionPending);
  EXPECT_EQ(e.collisionCounter, 0);
  EXPECT_EQ(e.tookObject, -1);

  // The first filled object slot is taken; a start leaves the flag set.
  in.collisionPending = false;
  in.objects[0] = {true, -4095, 0, 31};
  e = ChooseEvent(in);
  EXPECT_EQ(e.tookObject, 0);
  EXPECT_TRUE(e.rememberObject && e.collisionPending);
  EXPECT_EQ(e.chosen.event, 63);
  EXPECT_EQ(e.chosen.data[0], 0x80 | 127);
  EXPECT_EQ(e.chosen.data[2], 0);  // 31 cm is less than a unit

  // Too far: taken, nothing sent, nothing pending.
  in.objects[0].dx = -4096;
  e = ChooseEvent(in);
  EXPECT_EQ(e.tookObject, 0);
  EXPECT_FALSE(e.rememberObject || e.collisionPending);
  EXPECT_EQ(e.chosen.event, EVENT_NONE);
}

// Two own packets carrying a kill and a damage go unanswered: both are sent
// again, oldest first, before anything new (an accumulator holding one event
// lost the first of them for good).
TEST(LockWireEvent, MissedEventsAreSentAgainOldestFirst) {
  LockStep s = Machine(2, 1);
  std::uint8_t p[PACKET_BYTES];
  EventInputs kill;
  kill.collisionHead = {true, 10, 0x0AB, 0, 0};
  ASSERT_EQ(BuildFramePacket(s, kill, p).choice.chosen.event, EVENT_KILL + 10);
  EventInputs damage;
  damage.damageHead = {true, 1, 7, 8};
  ASSERT_EQ(BuildFramePacket(s, damage, p).choice.chosen.event, EVENT_DAMAGE);
  EventInputs start;
  start.objects[0] = {true, 1, 1, 1};
  ASSERT_EQ(BuildFramePacket(s, start, p).choice.chosen.event, 0);
  ASSERT_EQ(s.controlsHeld, 3);

  Verdict v = Verdict::GoOn;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DecodeOwnSlot(s, EventSlot(EVENT_NO_PACKET).b, v).kind, SlotKind::OwnMiss);
  EXPECT_EQ(s.controlsHeld, 0);
  EXPECT_EQ(s.resendCount, 2);  // the collision start is not repeated

  EventInputs fresh;
  fresh.collisionHead = {true, 4, 0, 0, 0};
  BuiltPacket b = BuildFramePacket(s, fresh, p);
  EXPECT_EQ(p[PACKET_EVENT], EVENT_KILL + 10);
  EXPECT_EQ(p[PACKET_EVENT + 2], 0xAB);
  EXPECT_FALSE(b.choice.tookCollisionEntry);
  b = BuildFramePacket(s, fresh, p);
  EXPECT_EQ(p[PACKET_EVENT], EVENT_DAMAGE);
  EXPECT_EQ(p[PACKET_EVENT + 1], 1);
  b = BuildFramePacket(s, fresh, p);
  EXPECT_EQ(p[PACKET_EVENT], EVENT_KILL + 4);
  EXPECT_TRUE(b.choice.tookCollisionEntry);
  EXPECT_TRUE(s.collisionPending);  // the start still waits for its follow-up
  EXPECT_EQ(s.collisionCounter, 0);

  // An event left in the accumulator waits behind those already queued.
  DecodeOwnSlot(s, EventSlot(EVENT_NO_PACKET).b, v);  // the kill+10 again
  s.accumulator.event = EVENT_KILL + 9;
  BuildFramePacket(s, EventInputs{}, p);
  EXPECT_EQ(p[PACKET_EVENT], EVENT_KILL + 10);
  BuildFramePacket(s, EventInputs{}, p);
  EXPECT_EQ(p[PACKET_EVENT], EVENT_KILL + 9);
}

// ---- The own slot --------------------------------------------------------------

TEST(LockWireOwn, EachEventOfTheOwnSlot) {
  struct Case {
    std::uint8_t event;
    SlotKind kind;
    bool entryAnswered;
    int slow, fast;
  } cases[] = {
      {EVENT_NO_PACKET, SlotKind::OwnMiss, true, 0, 0},
      {EVENT_NO_PACKET2, SlotKind::OwnMiss, true, 0, 0},
      {EVENT_PHASE2, SlotKind::Nothing, false, 0, 0},
      {EVENT_NONE, SlotKind::Own, true, 0, 0},
      {EVENT_SLOW, SlotKind::Own, true, 1, 0},
      {EVENT_FAST, SlotKind::Own, true, 0, 1},
      {EVENT_KILL + 10, SlotKind::Own, true, 0, 0},
      {EVENT_DAMAGE, SlotKind::Own, true, 0, 0},
      {12, SlotKind::Own, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.event));
    LockStep s = Machine(3, 2);
    s.missCount[1] = 9;
    s.accumulator = Deltas(100, 0, 0, 0, 0, 0, 3);
    std::uint8_t p[PACKET_BYTES];
    BuildFramePacket(s, EventInputs{}, p);
    s.accumulator = Deltas(1, 0, 0, 0, 0, 0, 0);  // flown since
    Slot slot = SlotOf(p);
    slot.b[SLOT_EVENT] = c.event;
    DecodedFrame d = Decode(s, {EventSlot(EVENT_NONE), slot, EventSlot(EVENT_NONE)});
    EXPECT_EQ(d.byNumber[1].kind, c.kind);
    EXPECT_EQ(s.controlsHeld, c.entryAnswered ? 0 : 1);
    EXPECT_EQ(s.slowCount, c.slow);
    EXPECT_EQ(s.fastCount, c.fast);
    if (c.kind == SlotKind::OwnMiss) {
      EXPECT_EQ(s.missCount[1], 10);
      EXPECT_EQ(s.accumulator.x, 101);  // sent again
      EXPECT_EQ(s.accumulator.speed, 3);
    } else if (c.kind == SlotKind::Own) {
      EXPECT_EQ(s.missCount[1], 0);
      EXPECT_EQ(s.accumulator.x, 1);  // answered in full
      EXPECT_EQ(d.byNumber[1].values.x, 100);
    } else {
      EXPECT_EQ(s.missCount[1], 9);
      EXPECT_EQ(s.accumulator.x, 1);
    }
  }
}

// A frame answers the packet of its own number. When a packet's frame went
// by without it, the next frame answers the packet after it: its entry, not
// the one before, is what the others applied, and the missed one goes out
// again. An answer to a packet already given up was sent as nothing.
TEST(LockWireOwn, AFrameAnswersThePacketOfItsNumber) {
  LockStep s = Machine(2, 1);
  const std::uint8_t first = s.sequence;
  Slot sent[3];
  for (int i = 0; i < 3; ++i) {
    s.accumulator = Deltas(10 * (i + 1), 0, 0, 0, 0, 0, 0);
    std::uint8_t p[PACKET_BYTES];
    BuildFramePacket(s, EventInputs{}, p);
    sent[i] = SlotOf(p);
  }
  ASSERT_EQ(s.controlsHeld, 3);
  Verdict v = Verdict::GoOn;
  // The frame of the second packet: the first went unanswered.
  SlotOutcome o = DecodeOwnSlot(s, sent[1].b, v, static_cast<std::uint8_t>(first + 1));
  EXPECT_EQ(o.kind, SlotKind::Own);
  EXPECT_EQ(o.values.x, 20);
  EXPECT_EQ(s.controlsHeld, 1);
  EXPECT_EQ(s.accumulator.x, 10);  // the first packet's movement, to be sent again
  // A late answer to the first packet after all: the others applied it, so it
  // is not sent again.
  o = DecodeOwnSlot(s, sent[0].b, v, first);
  EXPECT_EQ(o.kind, SlotKind::Own);
  EXPECT_EQ(s.controlsHeld, 1);
  EXPECT_EQ(s.accumulator.x, 0);
  // The third packet's own frame answers it.
  o = DecodeOwnSlot(s, sent[2].b, v, static_cast<std::uint8_t>(first + 2));
  EXPECT_EQ(o.values.x, 30);
  EXPECT_EQ(s.controlsHeld, 0);
  EXPECT_EQ(s.accumulator.x, 0);
  EXPECT_EQ(v, Verdict::GoOn);
}

// A movement whose positions need a coarser scale than its turns goes out in
// two packets, positions first: the turns keep their own precision, and all
// of it is applied in the end.
TEST(LockWirePacket, LargePositionsGoOutApartFromTheTurns) {
  LockStep s = Machine(2, 1);
  s.accumulator = Deltas(200000, -150000, 3, 77, -5, 1, 2);
  std::int64_t applied[7] = {};
  bool turnsAlone = false, positionsAlone = false;
  for (int i = 0; i < 6; ++i) {
    std::uint8_t p[PACKET_BYTES];
    ASSERT_EQ(BuildFramePacket(s, EventInputs{}, p).verdict, Verdict::GoOn);
    Verdict v = Verdict::GoOn;
    const SlotOutcome o = DecodeOwnSlot(s, SlotOf(p).b, v);
    const NetControls& g = o.values;
    if (i == 0) positionsAlone = g.x != 0 && g.pitch == 0 && g.heading == 0 && g.roll == 0 && g.speed == 0;
    if (i == 1) turnsAlone = g.pitch == 77 && g.heading == -5 && g.roll == 1 && g.speed == 2;
    const std::int32_t got[7] = {g.x, g.y, g.z, g.pitch, g.heading, g.roll, g.speed};
    for (int k = 0; k < 7; ++k) applied[k] += got[k];
  }
  EXPECT_TRUE(positionsAlone);
  EXPECT_TRUE(turnsAlone);
  const std::int64_t want[7] = {200000, -150000, 3, 77, -5, 1, 2};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(applied[k], want[k]) << "value " << k;
}

TEST(LockWireOwn, SixtySixMissesMoveTheSequenceOn133EndTheGame) {
  LockStep s = Machine(2, 1);
  s.sequence = 40;
  for (int i = 0; i < 5; ++i) PushEmptyEntry(s);
  Verdict v = Verdict::GoOn;
  for (int miss = 1; miss <= 133; ++miss) {
    const std::uint8_t before = s.sequence;
    const int held = s.controlsHeld;
    DecodeOwnSlot(s, EventSlot(miss % 2 ? EVENT_NO_PACKET : EVENT_NO_PACKET2).b, v);
    if (miss == 66) {
      EXPECT_EQ(s.sequence, before + 1);
      EXPECT_EQ(s.controlsHeld, held == 0 ? 1 : held);  // one answered as missing, one empty put in
      EXPECT_EQ(s.controls[(s.controlsNext + CONTROLS_RING - 1) % CONTROLS_RING].event, EVENT_NONE);
    } else {
      EXPECT_EQ(s.sequence, before) << miss;
    }
    EXPECT_EQ(v, miss < 133 ? Verdict::GoOn : Verdict::EndGame) << miss;
  }
  // An answered packet in between starts the count again.
  LockStep t = Machine(2, 1);
  for (int i = 0; i < 65; ++i) DecodeOwnSlot(t, EventSlot(EVENT_NO_PACKET).b, v = Verdict::GoOn);
  DecodeOwnSlot(t, EventSlot(EVENT_NONE).b, v);
  DecodeOwnSlot(t, EventSlot(EVENT_NO_PACKET).b, v);
  EXPECT_EQ(t.missCount[0], 1);
  EXPECT_EQ(t.sequence, 0);
}

// A hub's answer is outside input: the largest values, an answer for a packet
// never sent, nothing of it overflows or reaches outside the rings.
TEST(LockWireOwn, AHostileAnswerCannotBreakTheAccounting) {
  LockStep s = Machine(2, 1);
  s.accumulator = Deltas(INT32_MAX, INT32_MIN, 0, 0, 0, 0, 0);
  Slot huge;
  huge.b[0] = 0x8F;  // shift 15, speed -8
  for (int i = 1; i < 7; ++i) huge.b[i] = static_cast<std::uint8_t>(i % 2 ? 0xFF : 0x7F);
  huge.b[SLOT_EVENT] = EVENT_NONE;
  Verdict v = Verdict::GoOn;
  for (int i = 0; i < 3; ++i) {
    const SlotOutcome o = DecodeOwnSlot(s, huge.b, v);
    EXPECT_EQ(o.kind, SlotKind::Own);
    EXPECT_EQ(o.values.x, -(127 << 15));
    EXPECT_EQ(o.values.speed, -(8 << 15));
  }
  EXPECT_EQ(s.controlsHeld, 0);
  EXPECT_EQ(s.controlsOldest, 0);
  EXPECT_EQ(v, Verdict::GoOn);
}

// ---- Other players' slots -----------------------------------------------------

TEST(LockWireRemote, EachClassOfEvent) {
  struct Case {
    Slot slot;
    SlotKind kind;
    bool resetsMisses;
    int slow, fast;
  } cases[] = {
      {EventSlot(12, 0x81, 3, 0xFF), SlotKind::CollisionStart, true, 0, 0},
      {EventSlot(EVENT_FOLLOWUP_53, 0x82, 5, 0x84), SlotKind::CollisionFollowUp, true, 0, 0},
      {EventSlot(EVENT_DAMAGE, 6, 30, 40), SlotKind::Damage, true, 0, 0},
      {EventSlot(EVENT_DAMAGE + 5, 8, 30, 40), SlotKind::Damage, true, 0, 0},
      {EventSlot(EVENT_NONE), SlotKind::Move, true, 0, 0},
      {EventSlot(EVENT_PHASE2), SlotKind::Nothing, true, 0, 0},
      {EventSlot(EVENT_SLOW), SlotKind::Move, true, 1, 0},
      {EventSlot(EVENT_FAST), SlotKind::Move, true, 0, 1},
      {EventSlot(EVENT_KILL + 10, 0xF3, 0x21, 7), SlotKind::Kill, true, 0, 0},
      {EventSlot(EVENT_LEAVE), SlotKind::Removed, true, 0, 0},
      {EventSlot(EVENT_NO_PACKET), SlotKind::Miss, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.slot.b[SLOT_EVENT]));
    LockStep s = Machine(2, 1);
    s.missCount[1] = 50;
    DecodedFrame d = Decode(s, {EventSlot(EVENT_NONE), c.slot});
    const SlotOutcome& o = d.byNumber[1];
    EXPECT_EQ(o.kind, c.kind);
    const int misses = c.kind == SlotKind::Miss ? 51 : c.resetsMisses ? 0 : 50;
    EXPECT_EQ(s.missCount[1], misses);
    EXPECT_EQ(s.slowCount, c.slow);
    EXPECT_EQ(s.fastCount, c.fast);
    EXPECT_EQ(d.removed, c.kind == SlotKind::Removed ? 2u : 0u);
    EXPECT_EQ(s.activeMask, c.kind == SlotKind::Removed ? 1u : 3u);
  }
  // The data of each.
  LockStep s = Machine(2, 1);
  SlotOutcome o = DecodeRemoteSlot(s, 2, EventSlot(12, 0x81, 3, 0xFF).b);
  EXPECT_EQ(o.offset[0], -32);
  EXPECT_EQ(o.offset[1], 96);
  EXPECT_EQ(o.offset[2], -127 * 32);
  o = DecodeRemoteSlot(s, 2, EventSlot(EVENT_FOLLOWUP_53, 0x82, 5, 0x84).b);
  EXPECT_EQ(o.shape, 53);
  EXPECT_EQ(o.offset[0], -128);
  EXPECT_EQ(o.offset[1], 320);
  EXPECT_EQ(o.offset[2], -32);
  o = DecodeRemoteSlot(s, 2, EventSlot(EVENT_DAMAGE, 6, 30, 40).b);
  EXPECT_EQ(o.damageSlot, 6);
  EXPECT_EQ(o.values.data[1], 30);
  EXPECT_EQ(o.values.data[2], 40);
  for (std::uint8_t bad : {8, 9, 128, 255}) {  // a slot outside 0-7 is ignored
    o = DecodeRemoteSlot(s, 2, EventSlot(EVENT_DAMAGE, bad, 30, 40).b);
    EXPECT_EQ(o.kind, SlotKind::Damage);
    EXPECT_EQ(o.damageSlot, -1);
  }
  o = DecodeRemoteSlot(s, 2, EventSlot(EVENT_KILL + 10, 0xF3, 0x21, 7).b);
  EXPECT_EQ(o.killType, 10);
  EXPECT_EQ(o.uid, 0x321);
  EXPECT_EQ(o.value, 7);
}

// Removal counts the frames in a row without the player's packet, as his
// own machine counts them to end its game: any packet of his starts the
// count again, whatever its event.
TEST(LockWireRemote, APlayerIsRemovedAfter133FramesInARowWithoutHisPacket) {
  LockStep s = Machine(3, 1);
  for (int miss = 1; miss <= 133; ++miss) {
    const DecodedFrame d = Decode(s, {EventSlot(EVENT_NONE), EventSlot(EVENT_NO_PACKET), EventSlot(EVENT_SLOW)});
    if (miss <= 132) {
      ASSERT_EQ(d.removed, 0u) << miss;
      continue;
    }
    EXPECT_EQ(d.removed, 2u);
    EXPECT_EQ(d.byNumber[1].kind, SlotKind::Removed);
  }
  EXPECT_EQ(s.activeMask, 5u);  // once removed, its slot is no longer decoded
  const DecodedFrame after = Decode(s, {EventSlot(EVENT_NONE), EventSlot(EVENT_NO_PACKET), EventSlot(EVENT_NONE)});
  EXPECT_EQ(after.byNumber[1].kind, SlotKind::Skipped);
  EXPECT_EQ(after.removed, 0u);

  // Misses that are not in a row never remove him, whatever he sends between.
  for (std::uint8_t between : {EVENT_NONE, EVENT_SLOW, EVENT_FAST, std::uint8_t(EVENT_KILL + 5), std::uint8_t(7),
                               EVENT_FOLLOWUP_53, EVENT_DAMAGE}) {
    LockStep t = Machine(2, 1);
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 132; ++i)
        ASSERT_EQ(Decode(t, {EventSlot(EVENT_NONE), EventSlot(EVENT_NO_PACKET)}).removed, 0u) << int(between);
      Decode(t, {EventSlot(EVENT_NONE), EventSlot(between)});
    }
    EXPECT_EQ(t.activeMask, 3u) << int(between);
  }
}

TEST(LockWireRemote, SlotsOfAbsentPlayersAndAircraftAreSkipped) {
  LockStep s = Machine(3, 1);
  s.slotOfNumber[2] = 9;  // a number with no slot of the frame
  DecodedFrame d = Decode(s, {EventSlot(EVENT_NONE), EventSlot(EVENT_NO_PACKET), EventSlot(EVENT_LEAVE)}, 0x1);
  EXPECT_EQ(d.byNumber[0].kind, SlotKind::Own);
  EXPECT_EQ(d.byNumber[1].kind, SlotKind::Skipped);  // no aircraft
  EXPECT_EQ(d.byNumber[2].kind, SlotKind::Skipped);
  EXPECT_EQ(s.missCount[1], 0);
  EXPECT_EQ(d.removed, 0u);
}

// ---- The lag --------------------------------------------------------------------

TEST(LockWireLag, TheDistanceIsTheForwardOneAndItsThresholds) {
  struct Case {
    std::uint8_t sequence, r;
    std::uint32_t needed;
    std::uint32_t d;
    LagFlag flag;
  } cases[] = {
      {5, 249, 20, 12, LagFlag::None}, {0, 255, 20, 1, LagFlag::Slow},  {20, 5, 20, 15, LagFlag::None},
      {21, 5, 20, 16, LagFlag::Fast},  {15, 5, 20, 10, LagFlag::None},  {14, 5, 20, 9, LagFlag::Slow},
      {5, 6, 20, 255, LagFlag::Fast},  {10, 8, 2, 2, LagFlag::Fast},    {10, 9, 2, 1, LagFlag::None},
      {40, 10, 30, 30, LagFlag::Fast}, {24, 10, 30, 14, LagFlag::Slow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.sequence) * 1000 + c.r);
    LockStep s = Machine(2, 1);
    s.sequence = c.sequence;
    s.needed = c.needed;
    EXPECT_EQ(LagOfFrame(s, c.r), c.flag);
    EXPECT_EQ(s.lagDistance, c.d);
  }
  // A frame numbered as the sequence leaves the flag and the distance alone.
  LockStep s = Machine(2, 1);
  s.sequence = 9;
  s.lagDistance = 4;
  NetFrame f;
  f.number = 9;
  const Arrival a = ReceiveFrame(s, f);
  EXPECT_EQ(a.lag, LagFlag::None);
  EXPECT_EQ(s.lagDistance, 4u);
  EXPECT_EQ(s.got, 1u);
}

// The lag changes by one per decoded frame that calls for it, stays 2 to 30,
// and after a change holds for Needed + 1 decoded frames.
TEST(LockWireLag, ItStaysWithin2And30AndHoldsAfterEachChange) {
  LockStep s = Machine(2, 1);
  s.needed = 4;
  auto decodeWith = [&s](std::uint8_t ownEvent, std::uint8_t otherEvent) {
    s.got = s.needed;
    NetFrame f;
    std::memcpy(f.slots[0], EventSlot(ownEvent).b, SLOT_BYTES);
    std::memcpy(f.slots[1], EventSlot(otherEvent).b, SLOT_BYTES);
    s.frames[s.frameRead] = f;
    DecodedFrame d;
    EXPECT_TRUE(DecodeHeldFrame(s, 0xFF, d));
    return d.lagChanged;
  };
  // One slow player is not enough; all of them are.
  EXPECT_FALSE(decodeWith(EVENT_SLOW, EVENT_NONE));
  EXPECT_TRUE(decodeWith(EVENT_SLOW, EVENT_SLOW));
  EXPECT_EQ(s.needed, 3u);
  EXPECT_EQ(s.lagHoldoff, 4u);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(decodeWith(EVENT_FAST, EVENT_FAST)) << i;
  EXPECT_EQ(s.needed, 3u);
  EXPECT_TRUE(decodeWith(EVENT_SLOW, EVENT_SLOW));
  EXPECT_EQ(s.needed, 2u);
  EXPECT_EQ(s.lagHoldoff, 3u);
  for (int i = 0; i < 3; ++i) decodeWith(EVENT_NONE, EVENT_NONE);
  EXPECT_FALSE(decodeWith(EVENT_SLOW, EVENT_SLOW));  // not below 2
  EXPECT_EQ(s.needed, 2u);
  // One fast slot is enough to lengthen it; it stops at 30.
  int changes = 0;
  for (int i = 0; i < 2000; ++i) changes += decodeWith(EVENT_NONE, EVENT_FAST);
  EXPECT_EQ(s.needed, NEEDED_MAX);
  EXPECT_EQ(changes, 28);
}

// The held frames never pass the ring: with the lag at its largest and a
// frame each poll, the decode keeps up.
TEST(LockWireLag, HeldFramesStayWithinTheRing) {
  LockStep s = Machine(2, 1);
  s.needed = NEEDED_MAX;
  for (int poll = 0; poll < 200; ++poll) {
    NetFrame f;
    f.number = static_cast<std::uint8_t>(poll);
    std::memcpy(f.slots[1], EventSlot(EVENT_FAST).b, SLOT_BYTES);
    ASSERT_EQ(ReceiveFrame(s, f).verdict, Verdict::GoOn) << poll;
    DecodedFrame d;
    while (s.got >= s.needed) ASSERT_TRUE(DecodeHeldFrame(s, 0xFF, d));
    ASSERT_LT(s.got, static_cast<std::uint32_t>(RING));
  }
  DecodedFrame d;
  s.got = s.needed - 1;
  EXPECT_FALSE(DecodeHeldFrame(s, 0xFF, d));  // nothing due yet
  // A caller that never decodes is told to stop, not left to overwrite.
  LockStep t = Machine(2, 1);
  for (int i = 0; i < RING; ++i) ASSERT_EQ(ReceiveFrame(t, NetFrame{}).verdict, Verdict::GoOn);
  EXPECT_EQ(ReceiveFrame(t, NetFrame{}).verdict, Verdict::EndGame);
  EXPECT_EQ(t.got, static_cast<std::uint32_t>(RING));
}

TEST(LockWireLag, AFullControlsRingEndsTheGame) {
  LockStep s = Machine(2, 1);
  std::uint8_t p[PACKET_BYTES];
  for (int i = 0; i < CONTROLS_RING; ++i) ASSERT_EQ(BuildFramePacket(s, EventInputs{}, p).verdict, Verdict::GoOn);
  EXPECT_EQ(BuildFramePacket(s, EventInputs{}, p).verdict, Verdict::EndGame);
  EXPECT_EQ(s.controlsHeld, CONTROLS_RING);
}

// After a slow start the host's Needed can be the most there is, and the
// packets already on their way lead the frames by ten more: every one of
// them waits for its answer until the frames held are decoded, and each is
// then answered in its order.
TEST(LockWireLag, TheMostFramesHeldWithALongLeadKeepEveryEntry) {
  LockStep s = Machine(2, 1);
  s.needed = NEEDED_MAX;
  const std::uint8_t first = s.sequence;
  const int lead = 10;
  std::uint8_t p[PACKET_BYTES];
  for (int i = 0; i < static_cast<int>(NEEDED_MAX) + lead; ++i) {
    EventInputs in;
    ASSERT_EQ(BuildFramePacket(s, in, p).verdict, Verdict::GoOn) << "packet " << i;
    if (i < static_cast<int>(NEEDED_MAX)) {
      NetFrame f;
      f.number = static_cast<std::uint8_t>(first + i);
      std::memcpy(f.slots[0], SlotOf(p).b, SLOT_BYTES);
      f.slots[1][SLOT_EVENT] = EVENT_NONE;
      ASSERT_EQ(ReceiveFrame(s, f).verdict, Verdict::GoOn);
    }
  }
  EXPECT_EQ(s.controlsHeld, static_cast<int>(NEEDED_MAX) + lead);
  DecodedFrame d;
  ASSERT_TRUE(DecodeHeldFrame(s, 0xFF, d));
  EXPECT_EQ(d.verdict, Verdict::GoOn);
  EXPECT_EQ(d.byNumber[0].kind, SlotKind::Own);
  EXPECT_EQ(s.controlsHeld, static_cast<int>(NEEDED_MAX) + lead - 1);  // the oldest answered
  EXPECT_EQ(s.controlsSequence[s.controlsOldest], std::uint8_t(first + 1));
}

// ---- The handshake ---------------------------------------------------------------

// A hub as the merge runs it: a packet numbered as the frame being assembled
// goes into it, one numbered one ahead waits for the next frame, others are
// dropped; a frame goes out every tick whatever has arrived.
struct SimHub {
  std::uint8_t frame = 0;
  std::uint8_t slots[FRAME_SLOTS][SLOT_BYTES];
  std::uint8_t next[FRAME_SLOTS][PACKET_BYTES];
  SimHub() {
    for (auto& s : slots) s[SLOT_EVENT] = EVENT_NO_PACKET;
    for (auto& n : next) n[PACKET_EVENT] = EVENT_NO_PACKET;
  }
  void Take(int slot, const std::uint8_t* p) {
    if (p[0] == frame) std::memcpy(slots[slot], p + 1, SLOT_BYTES);
    if (p[0] == static_cast<std::uint8_t>(frame + 1)) std::memcpy(next[slot], p, PACKET_BYTES);
  }
  NetFrame Send() {
    NetFrame f;
    f.number = frame;
    for (int k = 0; k < FRAME_SLOTS; ++k) {
      if (slots[k][SLOT_EVENT] == EVENT_NO_PACKET && next[k][PACKET_EVENT] != EVENT_NO_PACKET && next[k][0] == frame) {
        std::memcpy(slots[k], next[k] + 1, SLOT_BYTES);
        next[k][PACKET_EVENT] = EVENT_NO_PACKET;
      }
      std::memcpy(f.slots[k], slots[k], SLOT_BYTES);
      slots[k][SLOT_EVENT] = EVENT_NO_PACKET;
    }
    ++frame;
    return f;
  }
};

struct SimPeer {
  LockStep s;
  int startTick, latency;  // ticks a packet takes beyond the next frame
  int phase1At = -1, phase2At = -1;
};

struct InFlight {
  int arrives, slot;
  std::uint8_t p[PACKET_BYTES];
};

// Peers that start at different ticks (and so far apart from the hub's frame
// numbers), with different delays, meet: phase 1 ends for all of them on the
// same frame, phase 2 too, and each one's next packet lands in the frame it
// is meant for.
// `lost`: the packets the line loses, as (peer, the peer's packet count from
// 0). Returns the frames that ended the two phases, then each peer's lead:
// how far its next packet is numbered ahead of the frame being assembled
// when it arrives.
std::vector<int> Handshake(std::uint8_t hubStart, std::vector<SimPeer> peers,
                           const std::set<std::pair<int, int>>& lost = {}) {
  SimHub hub;
  hub.frame = hubStart;
  std::vector<InFlight> wire;
  const int n = static_cast<int>(peers.size());
  std::vector<int> sent(peers.size(), 0), leads;
  auto send = [&](int i, int tick) {
    InFlight f{tick + 1 + peers[i].latency, i, {}};
    SimPeer& peer = peers[i];
    WriteEventPacket(peer.s, peer.s.phase1Done ? EVENT_PHASE2 : EVENT_PHASE1, std::uint8_t(i + 10), f.p);
    if (lost.count({i, sent[i]++}) == 0) wire.push_back(f);
  };
  int tick = 0;
  for (; tick < 400; ++tick) {
    for (int i = 0; i < n; ++i)
      if (peers[i].startTick == tick) {
        LockStep& s = peers[i].s;
        StartLockStep(s);
        s.activeMask = (1u << n) - 1;
        for (int k = 0; k < n; ++k) s.slotOfNumber[k] = k;
        s.ownNumber = i + 1;
        send(i, tick - 1);  // the start's packet (the first attempt repeats it)
      }
    for (const InFlight& f : wire)
      if (f.arrives == tick) hub.Take(f.slot, f.p);
    const NetFrame frame = hub.Send();
    bool all = true;
    for (int i = 0; i < n; ++i) {
      SimPeer& peer = peers[i];
      if (tick < peer.startTick || peer.s.phase2Done) {
        all = all && peer.s.phase2Done;
        continue;
      }
      if (!peer.s.phase1Done) {
        if (Phase1Step(peer.s, frame)) peer.phase1At = frame.number;
      } else if (Phase2Step(peer.s, frame, 1)) {
        peer.phase2At = frame.number;
      }
      if (!peer.s.phase2Done) send(i, tick);
      all = all && peer.s.phase2Done;
    }
    if (all) break;
  }
  EXPECT_LT(tick, 400) << "the handshake never ended";
  if (tick >= 400) return leads;
  leads = {peers[0].phase1At, peers[0].phase2At};
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const SimPeer& p = peers[i];
    EXPECT_EQ(p.phase1At, peers[0].phase1At);
    EXPECT_EQ(p.phase2At, peers[0].phase2At);
    EXPECT_GE(p.s.needed, 12u);
    EXPECT_LE(p.s.needed, NEEDED_MAX);
    EXPECT_EQ(p.s.controlsHeld, 1);  // the primer
    // The next packet, sent now, arrives while the frame it names (or the
    // one before it) is being assembled.
    const std::uint8_t assembling = static_cast<std::uint8_t>(hub.frame + p.latency);
    const std::uint8_t ahead = static_cast<std::uint8_t>(p.s.sequence - assembling);
    EXPECT_LE(ahead, 2) << "sequence " << int(p.s.sequence) << " hub " << int(assembling);
    leads.push_back(ahead);
  }
  return leads;
}

TEST(LockWireHandshake, PeersStartingApartAlign) {
  struct Case {
    const char* what;
    std::uint8_t hub;
    std::vector<SimPeer> peers;
  } cases[] = {
      {"two at once", 0, {{{}, 0, 0}, {{}, 0, 0}}},
      {"two apart", 0, {{{}, 0, 0}, {{}, 9, 0}}},
      {"three apart, one slow", 30, {{{}, 0, 0}, {{}, 4, 1}, {{}, 13, 0}}},
      {"four apart with delays", 100, {{{}, 3, 0}, {{}, 0, 1}, {{}, 20, 0}, {{}, 7, 1}}},
      {"four across the wrap", 250, {{{}, 0, 0}, {{}, 1, 1}, {{}, 2, 0}, {{}, 3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handshake(c.hub, c.peers);
  }
}

// A phase-1 packet the line loses leaves its sender's own slot empty once.
// Taken for lateness, it moved the sender a frame further ahead for good, so
// that its packets reached the hub a frame early: the one after it then took
// its place in the next-frame buffer, the next slot was empty again and the
// sender moved on further, until its lead wrapped round (or the phase timed
// out), and a hub that keeps such packets merges them a frame late for the
// whole game. One empty slot after a merged one is a lost packet; the
// sequence moves on only when the slot stays empty. The losses leave the
// phases' ends and every lead as they are on a clean line.
TEST(LockWireHandshake, ALostPhase1PacketDoesNotMoveItsSenderAhead) {
  struct Case {
    const char* what;
    std::uint8_t hub;
    std::vector<SimPeer> peers;
    std::set<std::pair<int, int>> lost;
  } cases[] = {
      {"one lost while the other is not there yet", 0, {{{}, 0, 0}, {{}, 12, 0}}, {{0, 5}}},
      {"three of one peer, apart", 40, {{{}, 0, 0}, {{}, 3, 1}, {{}, 25, 0}}, {{0, 4}, {0, 9}, {0, 16}}},
      {"of several peers, across the wrap",
       240,
       {{{}, 0, 1}, {{}, 2, 0}, {{}, 4, 0}, {{}, 30, 0}},
       {{0, 6}, {1, 8}, {2, 10}, {1, 14}, {0, 20}}},
      {"the start's packet and the next", 0, {{{}, 0, 0}, {{}, 10, 0}}, {{0, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int> clean = Handshake(c.hub, c.peers);
    const std::vector<int> lossy = Handshake(c.hub, c.peers, c.lost);
    EXPECT_EQ(lossy, clean);
  }
}

TEST(LockWireHandshake, ThePacketsOutsideTheExchange) {
  LockStep s = Machine(2, 1);
  s.sequence = 77;
  struct Case {
    std::uint8_t event;
    std::uint8_t want[PACKET_BYTES];
  } cases[] = {
      {EVENT_PHASE1, {77, 0, 0x2A, 0, 0, 0, 0, 0, EVENT_PHASE1, 0, 0, 0}},
      {EVENT_PHASE2, {77, 0, 0, 0, 0, 0, 0, 0, EVENT_PHASE2, 0, 0, 0}},
      {EVENT_LEAVE, {77, 0, 0, 0, 0, 0, 0, 0, EVENT_LEAVE, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::uint8_t p[PACKET_BYTES];
    std::memset(p, 0xEE, sizeof p);
    WriteEventPacket(s, c.event, 0x2A, p);
    EXPECT_EQ(std::memcmp(p, c.want, PACKET_BYTES), 0) << int(c.event);
  }
}

TEST(LockWireHandshake, ThePhase1StepsArithmetic) {
  NetFrame f;
  for (int k = 0; k < FRAME_SLOTS; ++k) f.slots[k][SLOT_EVENT] = EVENT_PHASE1;
  // The first frame is ignored even when every player reports 200.
  LockStep s = Machine(2, 1);
  s.sequence = 3;
  EXPECT_FALSE(Phase1Step(s, f));
  EXPECT_EQ(s.sequence, 3);
  EXPECT_TRUE(Phase1Step(s, f));
  EXPECT_EQ(s.syncOffset, 3u);
  EXPECT_EQ(s.sequence, 4);
  EXPECT_TRUE(s.phase1Done && s.framePending);

  struct Case {
    std::uint8_t sequence, r;
    std::uint32_t syncOffset;
    bool ownCarries;
    std::uint8_t nextSequence;
    std::uint32_t nextOffset;
    bool lastMerged = false;  // the own slot of the frame before carried 200
  } cases[] = {
      {3, 50, 0, false, 51, 0},                                    // behind: jump to the hub
      {3, 50, 2, false, 4, 1},                                     // behind but holding off
      {3, 50, 0, true, 4, 0},                                      // in the frame: keep going
      {10, 7, 0, false, 12, 4},                                    // ahead: step over and remember by how much
      {10, 7, 2, false, 11, 1},       {255, 250, 0, false, 1, 6},  // past the wrap the offset is still the small one
      {10, 9, 0, false, 11, 0, true},                              // right after a merged one: a lost packet
      {10, 9, 0, true, 11, 0},                                     // merged: on
      {3, 50, 0, false, 51, 0, true},                              // behind is behind, merged before or not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.sequence) * 1000 + c.r);
    LockStep t = Machine(2, 1);
    t.handshakeFrames = 1;
    t.sequence = c.sequence;
    t.syncOffset = c.syncOffset;
    t.phase1Merged = c.lastMerged;
    NetFrame g;
    g.number = c.r;
    g.slots[0][SLOT_EVENT] = c.ownCarries ? EVENT_PHASE1 : EVENT_NO_PACKET;
    g.slots[1][SLOT_EVENT] = EVENT_NO_PACKET;
    EXPECT_FALSE(Phase1Step(t, g));
    EXPECT_EQ(t.sequence, c.nextSequence);
    EXPECT_EQ(t.syncOffset, c.nextOffset);
  }
}

TEST(LockWireHandshake, Phase2SetsTheLagFromItsAttemptsWithin30) {
  struct Case {
    std::uint8_t syncOffset, sequence;
    std::uint32_t needed;
  } cases[] = {{10, 10, 12}, {10, 11, 12}, {10, 13, 13}, {250, 4, 20}, {10, 30, 30}, {0, 200, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.sequence));
    LockStep s = Machine(3, 2);
    s.phase1Done = true;
    s.syncOffset = c.syncOffset;
    s.sequence = c.sequence;
    NetFrame f;
    for (int k = 0; k < 3; ++k) f.slots[k][SLOT_EVENT] = EVENT_PHASE2;
    f.slots[2][SLOT_EVENT] = EVENT_PHASE1;  // one not there yet
    EXPECT_FALSE(Phase2Step(s, f, 3));
    EXPECT_EQ(s.sequence, std::uint8_t(c.sequence + 1));
    s.sequence = c.sequence;
    f.slots[2][SLOT_EVENT] = EVENT_PHASE2;
    EXPECT_TRUE(Phase2Step(s, f, 3));
    EXPECT_EQ(s.needed, c.needed);
    EXPECT_EQ(s.syncOffset, 0u);
    EXPECT_EQ(s.sequence, std::uint8_t(c.sequence + 4));
    EXPECT_EQ(s.controlsHeld, 3);
  }
  // No more primer entries than the ring holds.
  LockStep s = Machine(2, 1);
  NetFrame f;
  for (int k = 0; k < 2; ++k) f.slots[k][SLOT_EVENT] = EVENT_PHASE2;
  EXPECT_TRUE(Phase2Step(s, f, 1000));
  EXPECT_EQ(s.controlsHeld, RING);
  EXPECT_EQ(s.sequence, std::uint8_t(1 + RING));
}

}  // namespace

// ---------------------------------------------------------------------------
// The lists of a mission's start.

TEST(LockWireLists, TheRandomListIsTheTableThenItsIndicesAndRefusesIndicesPast54) {
  RandomList list;
  for (int i = 0; i < RANDOM_LIST_WORDS; ++i) list.values[i] = static_cast<std::uint16_t>(0x0102 * (i + 1));
  list.j = 23;
  list.k = 54;
  std::uint8_t bytes[RANDOM_LIST_BYTES];
  WriteRandomList(list, bytes);
  EXPECT_EQ(bytes[0], 0x02);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(bytes[110], 23);
  EXPECT_EQ(bytes[111], 0);
  EXPECT_EQ(bytes[112], 54);
  RandomList back;
  ASSERT_TRUE(ReadRandomList(bytes, sizeof bytes, back));
  EXPECT_EQ(std::memcmp(back.values, list.values, sizeof list.values), 0);
  EXPECT_EQ(back.j, 23);
  EXPECT_EQ(back.k, 54);

  // Another length, or an index outside the table: refused, nothing changed.
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    std::size_t length;
  };
  const Case cases[] = {
      {"113 bytes", 0, 0x02, 113}, {"115 bytes", 0, 0x02, 115}, {"j 55", 110, 55, 114},
      {"k 60", 112, 60, 114},      {"j 0x100", 111, 1, 114},    {"k 0xFFFF", 113, 0xFF, 114},
  };
  for (const Case& c : cases) {
    std::uint8_t copy[RANDOM_LIST_BYTES + 1] = {};
    std::memcpy(copy, bytes, sizeof bytes);
    copy[c.at] = c.value;
    RandomList kept = back;
    EXPECT_FALSE(ReadRandomList(copy, c.length, kept)) << c.what;
    EXPECT_EQ(std::memcmp(&kept, &back, sizeof back), 0) << c.what;
  }
}

TEST(LockWireLists, TheAllocationListIsUidsThenIdsAndRefusesWhatNoWorldCanHold) {
  AllocationList list;
  list.aircraftUid[0] = 0x801;
  list.aircraftUid[1] = 0x805;
  list.aircraftUid[2] = 0xFFF;
  list.playerId[0] = 7;
  list.playerId[1] = 12;
  list.playerId[2] = -5;  // ids are the session's words, any bits
  std::uint8_t bytes[ALLOCATION_LIST_BYTES];
  WriteAllocationList(list, bytes);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[1], 0x08);
  EXPECT_EQ(bytes[32], 7);
  EXPECT_EQ(bytes[36], 12);
  EXPECT_EQ(bytes[43], 0xFF);
  AllocationList back;
  ASSERT_TRUE(ReadAllocationList(bytes, sizeof bytes, back));
  EXPECT_EQ(back, list);

  struct Case {
    const char* what;
    void (*spoil)(AllocationList&);
  };
  const Case cases[] = {
      {"a UID past 12 bits", [](AllocationList& l) { l.aircraftUid[3] = 0x1000, l.playerId[3] = 9; }},
      {"a negative UID", [](AllocationList& l) { l.aircraftUid[3] = -1, l.playerId[3] = 9; }},
      {"two players in one aircraft", [](AllocationList& l) { l.aircraftUid[3] = 0x805, l.playerId[3] = 9; }},
      {"one id for two aircraft", [](AllocationList& l) { l.aircraftUid[3] = 0x806, l.playerId[3] = 12; }},
      {"an aircraft of id 0", [](AllocationList& l) { l.aircraftUid[3] = 0x806, l.playerId[3] = 0; }},
  };
  for (const Case& c : cases) {
    AllocationList bad = list;
    c.spoil(bad);
    std::uint8_t spoilt[ALLOCATION_LIST_BYTES];
    WriteAllocationList(bad, spoilt);
    AllocationList kept = back;
    EXPECT_FALSE(ReadAllocationList(spoilt, sizeof spoilt, kept)) << c.what;
    EXPECT_EQ(kept, back) << c.what;
  }
  AllocationList kept = back;
  EXPECT_FALSE(ReadAllocationList(bytes, 63, kept));
  EXPECT_FALSE(ReadAllocationList(nullptr, 64, kept));
  EXPECT_EQ(kept, back);
}
