// Formation stations.
#include "movecode/formation.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "movecode/simfixture.h"

namespace {

class FormationTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    FormationTableInit();
  }
  // A leader at (0, 100000, 0) heading 0 and one follower of it.
  AirItem& Follower(std::uint8_t formation, std::uint8_t slot) {
    AirItem& leader = Aircraft(0, 100000, 0);
    AirItem& a = Aircraft(0, 100000, -5000);
    a.leader = &leader;
    a.groupLeader = &leader;
    a.formation = formation;
    a.slot = slot;
    return a;
  }
  static void ExpectPoint(const std::int32_t* p, std::int32_t x, std::int32_t y, std::int32_t z) {
    EXPECT_EQ(p, &MoveTarget.targetX);
    EXPECT_EQ(p[0], x);
    EXPECT_EQ(p[1], y);
    EXPECT_EQ(p[2], z);
  }
};

TEST_F(FormationTest, TableNamesAndSharedRecords) {
  EXPECT_EQ(FlightFormationTable[0]->name, 1524);
  EXPECT_EQ(FlightFormationTable[13]->name, 1523);
  EXPECT_EQ(WingFormationTable[2]->name, 1541);
  EXPECT_EQ(WingFormationTable[7], WingFormationTable[0]);
  EXPECT_EQ(WingFormationTable[13], WingFormationTable[12]);
  EXPECT_NE(WingFormationTable[12], WingFormationTable[1]);
}

TEST_F(FormationTest, FlightSlotOfFormation4) {
  AirItem& a = Follower(4, 1 << 5);
  ExpectPoint(FormationPosition(a), 2425, 100000, -1400);
}

TEST_F(FormationTest, Formation13PutsSlotKInLineBehind) {
  for (int k = 1; k <= 7; ++k) {
    AirItem& a = Follower(13, static_cast<std::uint8_t>(k << 5));
    ExpectPoint(FormationPosition(a), 0, 100000, -1500 * k);
  }
}

TEST_F(FormationTest, Formation9DrawsThreeNumbersInOrder) {
  AirItem& a = Follower(9, 2 << 5);
  const RandomTable start = Maths.GetRandomTable();
  const std::int64_t r1 = Maths.RandomNext(), r2 = Maths.RandomNext(), r3 = Maths.RandomNext();
  ASSERT_TRUE(Maths.SetRandomTable(start));
  ExpectPoint(FormationPosition(a), ((r1 * 50000) >> 16) - 25000, 100000 + 900, ((r2 * 50000) >> 16) - 25000);
  EXPECT_EQ(MoveTarget.targetBearing, ((r3 * 18) >> 16) * 3641);
  const RandomTable after = Maths.GetRandomTable();
  ASSERT_TRUE(Maths.SetRandomTable(start));
  for (int i = 0; i < 3; ++i) Maths.RandomNext();
  const RandomTable three = Maths.GetRandomTable();
  EXPECT_EQ(after.j, three.j);
  EXPECT_EQ(after.k, three.k);
  // Every call draws a new place.
  const std::int32_t x = MoveTarget.targetX;
  FormationPosition(a);
  EXPECT_NE(MoveTarget.targetX, x);
}

TEST_F(FormationTest, RingsCentreOneDistanceTowardMinusZ) {
  // Slot 5: 25000 (5000 for 11) at 180 degrees, whose cosine is -32767/32768:
  // across the ring from the leader, facing away from its centre.
  AirItem& a = Follower(10, 5 << 5);
  ExpectPoint(FormationPosition(a), 0, 100000, -25000 - 24999);
  EXPECT_EQ(MoveTarget.targetBearing, 32768);
  AirItem& b = Follower(11, 5 << 5);
  ExpectPoint(FormationPosition(b), 0, 100000, -5000 - 5000);
  EXPECT_EQ(MoveTarget.targetBearing, 32768);
}

// Both rings put a leader heading north (as the battlefields lay them out)
// and its seven followers each on a place of its own round the centre, at
// least the side of an octagon apart; the ring facing out turns every one of
// them away from the centre, as the leader at its top heads. (A ring facing
// out once put slot 5 1 cm from the leader, and the two collided at the
// start of a multiplayer game.)
// The same holds for a leader on any heading: the ring turns with it, its
// centre one distance behind the leader (a ring left centred toward -Z put a
// slot on the leader's place whenever the heading was a multiple of 45
// degrees).
TEST_F(FormationTest, RingsGiveEveryAircraftAPlaceOfItsOwn) {
  const std::uint16_t headings[] = {0, 0x1555, 0x2000, 0x4000, 0x8000, 0xE000};
  for (const std::uint8_t formation : {std::uint8_t{10}, std::uint8_t{11}})
    for (const std::uint16_t heading : headings) {
      SCOPED_TRACE(testing::Message() << "formation " << int{formation} << " heading " << heading);
      const std::int32_t d = FlightFormationTable[formation]->slots[0].distance;
      const double lh = heading * 2.0 * M_PI / 65536.0;
      const double cx = -d * std::sin(lh), cz = -d * std::cos(lh);
      std::vector<std::pair<std::int64_t, std::int64_t>> places{{0, 0}};
      for (int k = 1; k <= 7; ++k) {
        AirItem& a = Follower(formation, static_cast<std::uint8_t>(k << 5));
        a.leader->Heading = heading;
        const std::int32_t* p = FormationPosition(a);
        const std::int64_t x = p[0], z = p[2];
        // On the ring round the centre behind the leader.
        const double r = std::hypot(static_cast<double>(x) - cx, static_cast<double>(z) - cz);
        EXPECT_NEAR(r, d, 3.0) << "slot " << k;
        if (formation == 10) {
          // Facing out: the heading's direction and the radius agree.
          const double h = MoveTarget.targetBearing * 2.0 * M_PI / 65536.0;
          EXPECT_GT(std::sin(h) * (x - cx) + std::cos(h) * (z - cz), 0.99 * d) << "slot " << k;
        }
        places.emplace_back(x, z);
      }
      const double side = 2.0 * d * std::sin(M_PI / 8.0);
      for (std::size_t i = 0; i < places.size(); ++i)
        for (std::size_t j = i + 1; j < places.size(); ++j)
          EXPECT_GT(std::hypot(static_cast<double>(places[i].first - places[j].first),
                               static_cast<double>(places[i].second - places[j].second)),
                    side * 0.99)
              << "slots " << i << " and " << j;
    }
}

// Wing slots 3 and 4 (a fourth and fifth flight) repeat entries 1 and 2 at
// twice their distance and height.
TEST_F(FormationTest, WingSlots) {
  const struct {
    std::uint8_t wing;
    std::int32_t x, y, z;
  } cases[] = {
      {1, 35355, 110000, -35355},
      {2, 0, 70000, 100000},
      {3, 70710, 120000, -70710},
      {4, 0, 40000, 200000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wing);
    AirItem& a = Follower(2, c.wing);
    const std::int32_t* p = FormationPosition(a);
    // The table sines fall short of 1 by a part in 32768 or so.
    EXPECT_NEAR(p[0], c.x, 8);
    EXPECT_EQ(p[1], c.y);
    EXPECT_NEAR(p[2], c.z, 8);
  }
}

TEST_F(FormationTest, FormationNumbersOutsideTheTableReadAsZero) {
  AirItem& zero = Follower(0, 3 << 5);
  FormationPosition(zero);
  const MoveTargetRecord expected = MoveTarget;
  for (std::uint8_t n : {std::uint8_t{14}, std::uint8_t{63}, std::uint8_t{0x7F}, std::uint8_t{0xC0}}) {
    AirItem& a = Follower(n, 3 << 5);
    FormationPosition(a);
    EXPECT_EQ(MoveTarget.targetX, expected.targetX) << int{n};
    EXPECT_EQ(MoveTarget.targetY, expected.targetY) << int{n};
    EXPECT_EQ(MoveTarget.targetZ, expected.targetZ) << int{n};
  }
}

TEST_F(FormationTest, TheGroupsFirstAircraftAndEscorts) {
  AirItem& first = Follower(4, 0);
  ExpectPoint(FormationPosition(first), 0, 102000, 0);
  ExpectPoint(EscortPosition(first), 1000, 100000, 0);
  AirItem& escort = Follower(0, 1 << 5);
  const std::int32_t* p = EscortPosition(escort);  // formation 12, slot 1: 8000 at 120 degrees
  EXPECT_EQ(p[0], 6928);
  EXPECT_EQ(p[1], 100000);
  EXPECT_NEAR(p[2], -4000, 1);
}

// Stations wrap as 32-bit words: a leader near 2^31 (or -2^31) gives the
// same offsets, modulo 2^32, as one near the origin.
TEST_F(FormationTest, StationsWrapNearTheEdgeOfTheWord) {
  const struct {
    std::uint8_t formation, slot;
    bool escort;
  } cases[] = {
      {2, 1, false},        // wing slot
      {2, 4, false},        // wing slot, twice out
      {4, 1 << 5, false},   // flight slot
      {10, 5 << 5, false},  // a ring
      {4, 0, false},        // the group's first aircraft
      {4, 0, true},         // and as an escort
  };
  const std::int32_t edges[] = {INT32_MAX - 10, INT32_MIN + 10};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.formation} << "/" << int{c.slot} << "/" << c.escort);
    AirItem& near = Follower(c.formation, c.slot);
    const std::int32_t* p = c.escort ? EscortPosition(near) : FormationPosition(near);
    const std::int64_t dx = p[0], dy = std::int64_t{p[1]} - 100000, dz = p[2];
    for (std::int32_t edge : edges) {
      SCOPED_TRACE(edge);
      AirItem& a = Follower(c.formation, c.slot);
      a.groupLeader->X = edge;
      a.groupLeader->Y = edge;
      a.groupLeader->Z = edge;
      const std::int32_t* q = c.escort ? EscortPosition(a) : FormationPosition(a);
      EXPECT_EQ(q[0], static_cast<std::int32_t>(static_cast<std::uint32_t>(edge + dx)));
      EXPECT_EQ(q[1], static_cast<std::int32_t>(static_cast<std::uint32_t>(edge + dy)));
      EXPECT_EQ(q[2], static_cast<std::int32_t>(static_cast<std::uint32_t>(edge + dz)));
    }
  }
}

}  // namespace
