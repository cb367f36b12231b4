// Movement primitives.
#include "3d/items.h"
#include "movecode/simfixture.h"

namespace {

using PrimTest = SimTest;

TEST_F(PrimTest, MoveByVelocityRoundsWithTheDither) {
  // s = 3 x 128 / 10 = 38: 100 dm/s is 29 or 30 cm a step.
  const struct {
    // The rows fit (velocity x 38 + dither) / 128 rounded down, with a dither of twice the game
    // time, modulo 128. At time 19 that is 3838 / 128 = 29, at 20 it is 3840 / 128 = 30, and at 64
    // the dither is back to 0. Rounding down also makes -3800 / 128 come out as -30, not -29.
    std::uint32_t gameTime;
    std::int16_t vx;
    std::int32_t dx;
  } cases[] = {{0, 100, 29},  {19, 100, 29},  {20, 100, 30},  {63, 100, 30},
               {64, 100, 29}, {0, -100, -30}, {44, -100, -29}};
  for (const auto& c : cases) {
    Clock.gameTime = c.gameTime;
    MobileItem& m = Mobile(0, 0, 0);
    m.velocityX = c.vx;
    MoveByVelocity(m);
    EXPECT_EQ(m.X, c.dx) << c.gameTime << " " << c.vx;
    EXPECT_TRUE(m.uidWord & ITEM_MOVED);
  }
}

// The bank has the opposite sign to the heading error. Errors up to 32 either way give none; just
// above that the bank is six times the error, 33 x 6 = 198 and 91 x 6 = 546, and by 1092 the ratio
// is lower. An error of 0x8000, half a turn, gives 12743, or 70 degrees where 65536 is the full
// circle.
TEST_F(PrimTest, BankForHeadingError) {
  AirItem& a = Aircraft(0, 100000, 0);
  a.skillByte = 3;
  const struct {
    std::int32_t error;
    std::int16_t bank;
  } cases[] = {
      {0x8000, 12743}, {1, 0},     {32, 0},       {-32, 0},      {33, -198},
      {-33, 198},      {91, -546}, {1092, -2912}, {4005, -7281},  // a point above 5461 takes the skill bank: 3 x 1820 /
                                                                  // 3 + 5461
  };
  for (const auto& c : cases) EXPECT_EQ(BankForHeadingError(a, c.error), c.bank) << c.error;
  a.skillByte = 15;
  // Skill 15 gives 1820 + 12197 = 14017, about 77 degrees.
  EXPECT_EQ(BankForHeadingError(a, -32767), 15 * 364 / 3 + 12197);
}

TEST_F(PrimTest, DamageOrANonFightingTypeLimitTheBank) {
  AirItem& a = Aircraft(0, 100000, 0);
  a.skillByte = 15;
  a.AnimData = AllocAnimData(114);
  a.AnimData[AIR_PART_DAMAGE] = 1 << 4;  // part 2 at level 1: not yet
  EXPECT_EQ(BankForHeadingError(a, -4005), 15 * 364 / 3 + 12197);
  a.AnimData[AIR_PART_DAMAGE] = 2 << 4;
  // At level 2 the bank is held to 5461, 30 degrees, where the same error gave 14017 before. The
  // half-turn case is held to it as well.
  EXPECT_EQ(BankForHeadingError(a, -4005), 5461);
  EXPECT_EQ(BankForHeadingError(a, 0x8000), 5461);
  FreeAnimData(a.AnimData);
  a.AnimData = nullptr;
  AirItem& twoSeater = Aircraft(0, 100000, 0, 13);  // engine kind 0
  // The limit below depends on this record's engine kind, so the test stops here if the table
  // changes.
  ASSERT_EQ(twoSeater.type->engineKind, 0);
  EXPECT_EQ(BankForHeadingError(twoSeater, 4005), -5461);
}

// The limit never drops below 179 before the slow-down; the slow-down's 25
// comes after it.
TEST_F(PrimTest, ApproachSpeedLimits) {
  Clock.gameTime = 30;                  // a dither of 60: steps of 1
  AirItem& a = Aircraft(0, 100000, 0);  // record 0: climb speed 259, zero thrust 805
  a.Pitch = 2000;
  a.Roll = 13653;  // 75 degrees: down to the climb speed
  a.speed = 300;
  // The speed falls although 1000 is asked for: the limit from pitch and roll comes before the
  // wanted speed. Once at 259 the call returns true, as the limited speed has been reached.
  ApproachSpeed(a, 1000);
  EXPECT_LT(a.speed, 300);
  a.speed = 259;
  EXPECT_TRUE(ApproachSpeed(a, 1000));
  EXPECT_EQ(a.speed, 259);

  AirItem& slow = Aircraft(0, 100000, 0, 22);  // no speeds at all: the floor
  slow.Pitch = 0;
  slow.speed = 179;
  EXPECT_TRUE(ApproachSpeed(slow, 500));
  EXPECT_EQ(slow.speed, 179);
  // The request takes 25 off the floor, 179 - 25 = 154, and is cleared by the call that acts on
  // it, so it lasts for one call.
  slow.SetSlowDownRequest(true);
  slow.speed = 154;
  EXPECT_TRUE(ApproachSpeed(slow, 500));
  EXPECT_EQ(slow.speed, 154);
  EXPECT_FALSE(slow.SlowDownRequest());
}

// From 6 km up the climb bonus takes the whole climb angle away; a type
// without a climb angle has none: both climb at the climb speed.
TEST_F(PrimTest, NoClimbLeftGivesTheClimbSpeed) {
  AirItem& high = Aircraft(0, 650000, 0);
  high.Pitch = 1000;
  high.speed = 259;
  // Called for what it leaves in MoveTarget.climbBonus. ApproachSpeed reads that bonus and sets it
  // back to 0, so the two must run in this order for each item.
  ClimbRateAtAltitude(high);
  EXPECT_EQ(MoveTarget.climbBonus, -2367);
  EXPECT_TRUE(ApproachSpeed(high, 600));
  EXPECT_EQ(high.speed, 259);
  EXPECT_EQ(MoveTarget.climbBonus, 0);

  // A copy, so that the shared type record keeps its climb angle for other tests.
  AircraftType flat = AircraftTypeOf(0);
  flat.climbPitch = 0;
  AirItem& a = Aircraft(0, 1000, 0);
  a.type = &flat;
  a.Pitch = 1000;
  a.speed = 259;
  EXPECT_TRUE(ApproachSpeed(a, 600));
  EXPECT_EQ(a.speed, 259);
  a.fmPitch = 1000;
  a.speed = 200;
  Clock.gameTime = 30;
  MoveTarget.targetRange = 100000;
  FormationSpeed(a);  // no division by the missing climb angle
  EXPECT_GT(a.speed, 200);
}

TEST_F(PrimTest, ClimbRateAtAltitudeInterpolates) {
  AirItem& a = Aircraft(0, 150000, 0);  // half-way from 75 to 50 per cent: 63
  // 2367 x 63 / 100 is 1491, so the bonus is -876. Below zero height there is no reduction and the
  // bonus is 0.
  EXPECT_EQ(ClimbRateAtAltitude(a), 2367 * 63 / 100 - 2367);
  a.Y = -500;
  EXPECT_EQ(ClimbRateAtAltitude(a), 0);
}

TEST_F(PrimTest, TouchdownSettlesBelow357AndCrashesFrom357) {
  // With a fixed contact and the ground at the aircraft's own height of 5000, the two landings
  // differ in their speed, 356 against 357.
  SetTerrainContactSource([](Item&, std::uint16_t& pitch, std::uint16_t& roll) {
    pitch = 100;
    roll = 0;
    return 1;
  });
  SetGroundUnderSource([](const Item&, std::uint16_t, std::uint16_t) { return std::int32_t{5000}; });
  AirItem& settles = Aircraft(0, 5000, 0);
  settles.speed = 356;
  settles.movecode = 0x80 | 56;
  MoveAndCollide(settles);
  EXPECT_EQ(settles.uidWord & ITEM_DESTROYED, 0);
  EXPECT_EQ(settles.MoveCode(), 56);

  AirItem& crashes = Aircraft(0, 5000, 0);
  crashes.speed = 357;
  crashes.movecode = 0x80 | 56;
  crashes.AnimData = AllocAnimData(114);
  player = &crashes;
  MoveAndCollide(crashes);
  EXPECT_NE(crashes.uidWord & ITEM_DESTROYED, 0);
  // The crash changes the code to 1 but keeps the 0x80 bit above it. The pitch is taken from the
  // contact source.
  EXPECT_EQ(crashes.movecode, 0x80 | 1);
  EXPECT_EQ(crashes.shape, 150);
  EXPECT_EQ(crashes.Y, 5000);
  EXPECT_EQ(crashes.Pitch, 100);
  EXPECT_EQ(crashes.AnimData[0] & 0x18, 0x18);
  EXPECT_EQ(PartDamageWord(crashes), AIR_PART_DAMAGE_ALL);
  EXPECT_EQ(MissionEndState, 6);
}

TEST_F(PrimTest, CrashRules) {
  // The speed in these rows is 100, far below the 357 of the touchdown test, yet the first row
  // crashes with this contact.
  SetTerrainContactSource([](Item&, std::uint16_t&, std::uint16_t&) { return 4; });
  SetGroundUnderSource([](const Item&, std::uint16_t, std::uint16_t) { return std::int32_t{0}; });
  struct Case {
    const char* what;
    std::uint8_t movecode;
    bool isPlayer;
    std::uint8_t multiplayer;
    std::int32_t missionEnd;
    std::uint8_t fixedStep;
    bool crashes;
  };
  const Case cases[] = {
      {"nose in", 0, false, 0, 0, 0, true},
      {"already rolling", 12, false, 0, 0, 0, false},
      {"already tumbling", 13, false, 0, 0, 0, false},
      {"after the mission's end", 0, false, 0, 10, 0, false},
      {"an AI aircraft in a multiplayer game", 0, false, 1, 0, 0, false},
      {"the own aircraft in a multiplayer game", 0, true, 1, 0, 0, true},
      {"accelerated time", 0, false, 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AirItem& a = Aircraft(0, 100, 0);
    a.movecode = c.movecode;
    a.speed = 100;
    player = c.isPlayer ? &a : nullptr;
    // Every global the rules look at is written for each row, so no row inherits a setting from
    // the one before.
    Session.multiplayer = c.multiplayer;
    MissionEndState = c.missionEnd;
    Clock.fixedStep = c.fixedStep;
    MoveAndCollide(a);
    EXPECT_EQ((a.uidWord & ITEM_DESTROYED) != 0, c.crashes);
  }
}

TEST_F(PrimTest, FuelAndWeight) {
  AirItem& a = Aircraft(0, 100000, 0);  // record 0: 5539 N empty, 180 units a hundredth
  a.fuel = 130000000;
  a.throttle = 80;
  a.extraLoad = 160;
  FuelAndWeight(a);
  // 180 units a hundredth over a step of three hundredths is 540.
  EXPECT_EQ(a.fuel, 130000000 - 540);
  // The fuel weighs one unit per 100000, rounded down: 129999460 gives 1299. The extra load of 160
  // is left out until the option flags below are set.
  EXPECT_EQ(a.weight, 5539 + 1299);
  EXPECT_EQ(a.cgArm, -31);  // a nearly full tank: next to the full-tank arm
  Settings.optionFlags = 0x21;
  FuelAndWeight(a);
  EXPECT_EQ(a.weight, 5539 + 1299 + 160);
  a.fuel = 64000000;  // below half
  FuelAndWeight(a);
  EXPECT_EQ(a.cgArm, -125);
  // Less than the 540 a step burns: the fuel stops at 0 instead of going negative, and the
  // throttle is closed.
  a.fuel = 100;
  FuelAndWeight(a);
  EXPECT_EQ(a.fuel, 0);
  EXPECT_EQ(a.throttle, 0);
}

// The engine speed moves by 3 a step toward its target and is not stopped at it, so 1149 goes to
// 1152 and 1151 to 1148 around a target of 1150.
TEST_F(PrimTest, EngineSpeedStep) {
  AirItem& a = Aircraft(0, 100000, 0);  // record 0: idle 800, full 1150, dive 1400
  const struct {
    std::int16_t throttle, speed, engine;
    std::uint16_t pitch;
    std::int16_t next;
  } cases[] = {
      {1, 100, 500, 0, 497},                                   // closed: windmilling at 400
      {1, 100, 300, 0, 303},          {1, 90, 300, 0, 297},    // too slow to windmill: toward 0
      {100, 400, 1149, 0, 1152},                               // full: 1150
      {100, 400, 1151, 0, 1148},      {50, 400, 900, 0, 897},  // 800 + 175 x 175 / 350 = 887
      {100, 400, 1200, 0xE000, 1203},                          // diving 45 degrees: 1150 + 8192 x 250 / 10923 = 1337
  };
  for (const auto& c : cases) {
    a.throttle = c.throttle;
    a.speed = c.speed;
    a.engineSpeed = c.engine;
    a.Pitch = c.pitch;
    EngineSpeedStep(a);
    EXPECT_EQ(a.engineSpeed, c.next) << c.throttle << " " << c.engine;
  }
  AircraftType same = AircraftTypeOf(0);
  // The part-throttle formula divides by the range between idle and full, which is zero here. The
  // target is then 800, and 801 steps down to 798.
  same.fullEngineSpeed = same.idleEngineSpeed;  // no range: the idle speed
  a.type = &same;
  a.throttle = 100;
  a.engineSpeed = 801;
  EngineSpeedStep(a);
  EXPECT_EQ(a.engineSpeed, 798);
}

TEST_F(PrimTest, AcceleratedTimeSkipsTheBookkeeping) {
  AirItem& a = Aircraft(0, 100000, 0);
  a.fuel = 1000000;
  a.speed = 400;
  Clock.fixedStep = 1;
  // With a fixed step the fuel stays as it was. The normal call after it burns 540, sets speedMm
  // to a hundred times the speed and copies Roll to fmRoll.
  UpdateFlightState(a);
  EXPECT_EQ(a.fuel, 1000000);
  Clock.fixedStep = 0;
  a.Roll = 1234;
  UpdateFlightState(a);
  EXPECT_EQ(a.fuel, 1000000 - 540);
  EXPECT_EQ(a.speedMm, 40000);
  EXPECT_EQ(a.fmRoll, 1234);
}

TEST_F(PrimTest, TurnsAndDeflections) {
  AirItem& a = Aircraft(0, 100000, 0);
  MoveTarget.targetBearing = 10000;
  EXPECT_FALSE(TurnToBearing(a));
  EXPECT_EQ(a.Heading, 163);   // 5461 x 3 / 100 a step
  EXPECT_EQ(a.rudder, 32767);  // -(-10000) x 32767 / 3641, held to the range
  // Only 37 is left after the first step of 163, so the turn lands exactly on the bearing and
  // returns true.
  MoveTarget.targetBearing = 200;
  EXPECT_TRUE(TurnToBearing(a));
  EXPECT_EQ(a.Heading, 200);
  MobileItem& lorry = Mobile(0, 0, 0);
  lorry.Roll = 500;
  TurnToBearing(lorry);
  EXPECT_EQ(lorry.Roll, 0);
  EXPECT_EQ(Deflection(3641), -32767);
  // 364 x 32767 / 3641 is 3275 rounded down, with the sign turned round. An error of 3641 gives
  // full deflection.
  EXPECT_EQ(Deflection(-364), 3275);
}

TEST_F(PrimTest, BankedTurnRollsInThenOut) {
  AirItem& a = Aircraft(0, 100000, 0);
  a.speed = 400;
  a.skillByte = 8;
  MoveTarget.targetBearing = 0x2000;
  // The count is a guard: a turn that never finishes fails the check below instead of hanging the
  // test.
  int steps = 0;
  while (!BankedTurnToBearing(a) && steps < 2000) ++steps;
  EXPECT_LT(steps, 2000);
  EXPECT_EQ(a.Heading, 0x2000);
  EXPECT_EQ(a.Roll, 0);
}

TEST_F(PrimTest, PitchAndClimb) {
  AirItem& a = Aircraft(0, 100000, 0);
  MoveTarget.targetPitch = 1000;
  EXPECT_FALSE(PitchToward(a));
  EXPECT_EQ(a.Pitch, 136);  // 4551 x 3 / 100
  MoveTarget.targetPitch = 150;
  EXPECT_TRUE(PitchToward(a));
  // The remaining 14 is less than a step of 136, so the pitch ends on the target without passing
  // it.
  EXPECT_EQ(a.Pitch, 150);
  a.fmPitch = 150;
  a.speed = 90;  // the third entry of the angle table, under the tail-down cap
  ClimbToward(a);
  EXPECT_EQ(a.fmPitch, 150);
  EXPECT_EQ(a.aoa, 2549 < 4551 ? 2549 : 4551);
  // The nose points above the flight path by the angle of attack: 150 + 2549 = 2699.
  EXPECT_EQ(a.Pitch, 150 + a.aoa);
}

TEST_F(PrimTest, WaypointReachedBySpeedOrRange) {
  MobileItem& m = Mobile(0, 0, 0);
  m.speed = 300;  // 3 x 300 / 3 = 300 cm
  // With no arrival range set, the range to beat is the 300 worked out from the speed. The
  // comparison is strict: 299 has arrived, 300 has not.
  MoveTarget.arrivalRange = 0;
  MoveTarget.targetRange = 299;
  EXPECT_TRUE(WaypointReached(m));
  MoveTarget.targetRange = 300;
  EXPECT_FALSE(WaypointReached(m));
  MoveTarget.arrivalRange = 5000;
  MoveTarget.targetRange = 4999;
  EXPECT_TRUE(WaypointReached(m));
  // Each call takes off the 3 hundredths of a step: 4 becomes 1, and the next call stops at 0
  // rather than -2.
  m.moveTimer = 4;
  EXPECT_EQ(CountDownMoveTimer(m), 1);
  EXPECT_EQ(CountDownMoveTimer(m), 0);
  EXPECT_EQ(m.moveTimer, 0);
}

}  // namespace
