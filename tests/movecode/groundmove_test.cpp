// Ground movers: vehicles, columns and their ground profiles.
#include "movecode/groundmove.h"

#include <cstdlib>
#include <memory>

#include "movecode/automove.h"
#include "movecode/handlers.h"
#include "simfixture.h"

namespace {

// The ground the profiles and routes read: a height per test.
std::int32_t (*groundShape)(std::int32_t x, std::int32_t z) = nullptr;
std::int32_t TestGround(std::int32_t x, std::int32_t, std::int32_t z) { return groundShape(x, z); }

class GroundMoverTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    groundShape = [](std::int32_t, std::int32_t) { return 2000; };
    SetProfileGroundSource(TestGround);
    SetRouteGroundSource(TestGround);
    SetTerrainContactSource(NoContact);
    SetGroundUnderSource(NoGroundUnder);
  }
  void TearDown() override {
    for (auto& m : mobiles) FreeGroundProfile(*m);
    SetProfileGroundSource(nullptr);
    SetRouteGroundSource(nullptr);
    SimTest::TearDown();
  }

  MobileItem& Mover(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t movecode) {
    MobileItem& m = Mobile(x, y, z);
    m.SetMoveCode(movecode);
    return m;
  }
  int Entries(const GroundProfile& p) const {
    int n = 0;
    while (n < PROFILE_ENTRIES && p.entries[n] != PROFILE_END) ++n;
    return n;
  }
};

TEST_F(GroundMoverTest, AProfileHoldsOneSlopePerGridLineToTheBlockEdge) {
  const struct {
    const char* what;
    std::int32_t (*ground)(std::int32_t, std::int32_t);
    std::int32_t x, z;
    std::int16_t vx, vz;
    int entries;
    int low, high;  // the range of every entry
  } cases[] = {
      {"flat, along +X", [](std::int32_t, std::int32_t) { return 2000; }, 100, 100, 100, 0, 32, 0, 0},
      {"flat, along -Z from mid-block", [](std::int32_t, std::int32_t) { return 2000; }, 100, 65536 + 100, 0, -100, 17,
       0, 0},
      // 64 cm up per 4096 at 100 dm/s: about 1.6 dm/s, rounded up.
      {"a gentle rise", [](std::int32_t x, std::int32_t) { return 2000 + x / 64; }, 100, 100, 100, 0, 32, 1, 2},
      {"a cliff is held to the climb limit", [](std::int32_t x, std::int32_t) { return 2000 + 100 * x; }, 100, 100, 100,
       0, 32, 120, 120},
      {"a drop likewise", [](std::int32_t x, std::int32_t) { return 2000 - 100 * x; }, 100, 100, 100, 0, 32, -120,
       -120},
      // Diagonal: every step crosses both axes and writes its entry twice,
      // which fills all 64 entries with no end mark.
      {"diagonal", [](std::int32_t, std::int32_t) { return 2000; }, 100, 100, 100, 100, 64, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    groundShape = c.ground;
    MobileItem& m = Mover(c.x, c.ground(c.x, c.z), c.z, 5);
    m.velocityX = c.vx;
    m.velocityZ = c.vz;
    GroundProfile p{};
    BuildGroundProfile(p, m);
    EXPECT_EQ(Entries(p), c.entries);
    for (int i = 0; i < Entries(p); ++i) {
      EXPECT_GE(p.entries[i], c.low) << i;
      EXPECT_LE(p.entries[i], c.high) << i;
    }
  }
}

TEST_F(GroundMoverTest, AGentleRiseIsFollowedWithinACell) {
  groundShape = [](std::int32_t x, std::int32_t) { return 2000 + x / 64; };
  MobileItem& m = Mover(100, 2001, 100, 5);
  m.velocityX = 100;
  GroundProfile p{};
  BuildGroundProfile(p, m);
  std::int64_t y = m.Y;
  for (int i = 0; i < Entries(p); ++i) y += p.entries[i] * PROFILE_CELL / 100;
  EXPECT_NEAR(static_cast<double>(y), 2000 + 131072 / 64, 64 + 41);
}

TEST_F(GroundMoverTest, AProfileIsMadeOnFirstUseAndSnapsTheMoverToTheGround) {
  MobileItem& m = Mover(5000, 700, 5000, 5);
  // Standing still it needs none.
  m.velocityY = 7;
  EXPECT_EQ(GroundProfileSpeed(m), 7);
  EXPECT_EQ(ProfileOf(m), nullptr);
  m.velocityX = 100;
  EXPECT_EQ(GroundProfileSpeed(m), 0);
  const GroundProfile* p = ProfileOf(m);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(m.Y, 2000);
  EXPECT_EQ(p->keyX, 100);
  EXPECT_EQ(p->keyZ, 0);
  EXPECT_EQ(p->index, 0);
  // The same velocity in the same block keeps it.
  m.X = 5100;
  GroundProfileSpeed(m);
  EXPECT_EQ(ProfileOf(m)->index, 0);
  // A crossing moves the index on; one step across an X and a Z line
  // moves it on once.
  m.X = 8200;
  GroundProfileSpeed(m);
  EXPECT_EQ(p->index, 1);
  m.X = 12300;
  m.Z = 8200;
  GroundProfileSpeed(m);
  EXPECT_EQ(p->index, 2);
  // Another velocity rebuilds it from where the mover is.
  m.velocityZ = 10;
  GroundProfileSpeed(m);
  EXPECT_EQ(p->keyZ, 10);
  EXPECT_EQ(p->index, 0);
  EXPECT_EQ(p->x, 12300);
}

TEST_F(GroundMoverTest, WithoutTerrainTheProfileStaysInvalidAndTheMoverKeepsItsHeight) {
  for (std::int32_t none : {NO_TERRAIN_LOW, NO_TERRAIN_HIGH}) {
    SCOPED_TRACE(none);
    static std::int32_t height;
    height = none;
    groundShape = [](std::int32_t, std::int32_t) { return height; };
    MobileItem& m = Mover(5000, 700, 5000, 5);
    m.velocityX = 100;
    m.velocityY = 33;
    for (std::int32_t x : {5000, 9000, 13000}) {
      m.X = x;
      EXPECT_EQ(GroundProfileSpeed(m), 0);
      EXPECT_EQ(m.Y, 700);
      EXPECT_EQ(ProfileOf(m)->keyX, PROFILE_INVALID);
    }
  }
}

TEST_F(GroundMoverTest, AFullProfileEndsAtItsLastEntry) {
  // Diagonal: all 64 entries written, no end mark.
  MobileItem& m = Mover(100, 2000, 100, 5);
  m.velocityX = m.velocityZ = 100;
  GroundProfileSpeed(m);  // made and built
  GroundProfile* p = ProfileOf(m);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->keyX, 100);
  EXPECT_EQ(p->keyZ, 100);
  ASSERT_NE(p->entries[63], PROFILE_END);
  p->index = 63;
  p->x = m.X;
  p->z = m.Z;
  EXPECT_EQ(GroundProfileSpeed(m), p->entries[63]);
  m.X += 4096;  // one more cell: index 64, which reads as the end
  EXPECT_EQ(GroundProfileSpeed(m), 0);
  EXPECT_EQ(p->keyX, PROFILE_INVALID);
  EXPECT_EQ(p->keyZ, PROFILE_INVALID);
}

TEST_F(GroundMoverTest, AColumnMemberCopiesALeaderOnItsOwnLeg) {
  WaypointItem& w = Waypoint(500000, 2000, 0);
  MobileItem& leader = Mover(10000, 2500, 0, 5);
  MobileItem& m = Mover(0, 2000, 0, 5);
  leader.waypoint = m.waypoint = &w;
  m.leader = &leader;
  leader.velocityX = 120;
  leader.velocityY = 4;
  leader.horizontalSpeed = 120;
  leader.speed = 120;
  leader.Heading = 0x4000;
  leader.Pitch = 12;
  leader.Roll = 34;
  ConvoyStep(m, world);
  EXPECT_EQ(m.velocityX, 120);
  EXPECT_EQ(m.speed, 120);
  EXPECT_EQ(m.Heading, 0x4000);
  EXPECT_EQ(m.Roll, 34);
  EXPECT_EQ(m.X, 35);  // 120 dm/s for 3 hundredths
  EXPECT_EQ(m.Y, 2500);
  EXPECT_EQ(ProfileOf(m), nullptr);
}

TEST_F(GroundMoverTest, AColumnMemberWhoseLeaderMovedOnSteersItself) {
  WaypointItem& first = Waypoint(0, 2000, 500000);
  WaypointItem& second = Waypoint(500000, 2000, 500000);
  MobileItem& leader = Mover(0, 2000, 400000, 5);
  MobileItem& m = Mover(0, 2000, 0, 5);
  leader.waypoint = &second;
  m.waypoint = &first;
  m.leader = &leader;
  leader.velocityX = 300;
  leader.Heading = 0x4000;
  m.Heading = 0x1000;
  m.Roll = 1;  // steer now
  ConvoyStep(m, world);
  EXPECT_NE(m.Heading, 0x4000);  // not the leader's
  EXPECT_LT(m.Heading, 0x1000);  // turning for its own waypoint, due +Z
  EXPECT_EQ(m.Roll, 0);
  EXPECT_EQ(m.Pitch, 0);
  EXPECT_GT(m.velocityZ, 0);
  EXPECT_NE(ProfileOf(m), nullptr);
  EXPECT_EQ(m.waypoint, &first);
}

TEST_F(GroundMoverTest, AColumnTurningFarAwaySlowsDown) {
  for (std::uint16_t heading : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
    SCOPED_TRACE(heading);
    WaypointItem& w = Waypoint(0, 2000, 5000000);
    MobileItem& m = Mover(0, 2000, 0, 5);
    m.type = &AircraftTypeOf(0);  // a type that accelerates
    Clock.gameTime = 30;          // a step of one speed unit
    m.waypoint = &w;
    w.speed = 200;
    m.speed = 200;
    m.Heading = heading;
    ConvoyStep(m, world);
    if (heading == 0)
      EXPECT_EQ(m.speed, 200);
    else
      EXPECT_LT(m.speed, 200);  // the demand is scaled toward 0 facing away
  }
}

TEST_F(GroundMoverTest, AColumnArrivesAndAtTheEndOfItsRouteHalts) {
  WaypointItem& w = Waypoint(0, 2000, 100);
  WaypointItem& last = Waypoint(0, 2000, 200000, WPA_LAND);
  MobileItem& m = Mover(0, 2000, 0, 5);
  m.waypoint = &w;
  m.speed = 100;
  ConvoyStep(m, world);
  EXPECT_EQ(m.waypoint, &last);
  EXPECT_EQ(m.MoveCode(), 5);
  // At the last waypoint the landing action halts a ground mobile.
  m.Z = 199990;
  m.moveTimer = 0;
  ConvoyStep(m, world);
  EXPECT_EQ(m.MoveCode(), 1);
  // A column head with no waypoint at all halts instead of failing.
  MobileItem& head = Mover(0, 2000, 0, 5);
  head.waypoint = nullptr;
  ConvoyStep(head, world);
  EXPECT_EQ(head.MoveCode(), 1);
}

TEST_F(GroundMoverTest, AVehicleDrivesForItsWaypointAndSleepsWhenSettled) {
  WaypointItem& w = Waypoint(0, 2000, 5000000);
  MobileItem& m = Mover(0, 2000, 0, 3);
  m.waypoint = &w;
  // A ground mobile's record ends after its own fields: a step writes none
  // beyond them (the address sanitizer would see it).
  m.type = &AircraftTypeOf(0);  // a type with speeds of its own
  w.speed = 200;
  m.speed = 200;
  for (int i = 0; i < 400 && m.moveTimer == 0; ++i) GroundVehicleStep(m, world);
  EXPECT_EQ(m.moveTimer, (5000000 - 100000) / 200 / 10);
  EXPECT_EQ(m.Heading, 0);
  EXPECT_GT(m.Z, 0);
  EXPECT_EQ(m.MoveCode(), 3);
  // While the timer runs it only moves.
  const std::uint16_t heading = m.Heading;
  const std::int32_t z = m.Z;
  m.Heading = 0x100;
  GroundVehicleStep(m, world);
  EXPECT_EQ(m.Heading, 0x100);
  EXPECT_GT(m.Z, z);
  m.Heading = heading;
  // A roll forces it to steer again.
  m.Roll = 5;
  GroundVehicleStep(m, world);
  EXPECT_EQ(m.Roll, 0);
}

TEST_F(GroundMoverTest, AVehicleWithNeitherWaypointNorHomeHalts) {
  MobileItem& m = Mover(0, 2000, 0, 3);
  m.waypoint = nullptr;
  m.speed = 50;
  GroundVehicleStep(m, world);
  EXPECT_EQ(m.MoveCode(), 1);
  EXPECT_EQ(m.Z, 0);
}

}  // namespace
