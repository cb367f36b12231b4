// The forces, moments and integration of a physics step.
#include "movecode/flyforces.h"

#include <algorithm>
#include <cstdlib>

#include "3d/items.h"
#include "movecode/impacts.h"
#include "movecode/simfixture.h"

namespace {

class ForcesTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // Wings the load breaks go through the damage routine, which marks the
    // aircraft lost from its shape: no shapes here.
    ImpactSources none{};
    none.header = [](int) -> const ShapeHeader* { return nullptr; };
    SetImpactSources(none);
  }
  void TearDown() override {
    SetImpactSources({});
    SimTest::TearDown();
  }
  // An aircraft of a type in level flight at a height and speed (dm/s),
  // with a damage word, flown by the AI unless the test binds it.
  AirItem& Flying(int type, std::int32_t y, std::int16_t speed) {
    AirItem& a = Aircraft(0, y, 0, type);
    a.AnimData = AllocAnimData(114);
    a.speed = speed;
    a.speedCm = static_cast<std::int16_t>(speed * 10);
    a.speedMm = speed * 100;
    a.weight = static_cast<std::int16_t>(a.type->emptyWeight + 600);
    a.throttle = 100;
    a.aoa = 0;
    return a;
  }

  FlightModel model{};
};

TEST_F(ForcesTest, DeflectionCoefficientsOfTheStick) {
  const struct {
    std::int16_t stick;
    std::int32_t elevator, rudder;
  } cases[] = {
      {-32767, -198, -190}, {32767, 54, 190},  // full deflection either way
      {-32766, -192, -184}, {32765, 48, 184},  // the cubed full stick
      {0, -8, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeflectionCoefficient(model, c.stick), c.elevator) << c.stick;
    EXPECT_EQ(RudderCoefficient(model, c.stick), c.rudder) << c.stick;
  }
  // The model's own table, when set, is the one read.
  const std::uint16_t flat[10] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
  model.deflectionTable = flat;
  EXPECT_EQ(DeflectionCoefficient(model, 0), 92);
}

TEST_F(ForcesTest, LiftAndDragTables) {
  const AircraftType& t = AircraftTypeOf(0);
  const struct {
    std::int32_t angle, lift;
  } lift[] = {
      {0, 0},       {909, 625}, {2727, 1870}, {2731, 1867},  // the stall angle truncates toward the next entry
      {3636, 1100},                                          // past the stall the coefficient falls
      {32724, 0},   {32767, 0}, {32768, 0},                  // at and past the last entry it is held, not read beyond
  };
  for (const auto& c : lift) EXPECT_EQ(LiftTableAt(t, c.angle), c.lift) << c.angle;
  const struct { std::int32_t angle, drag; } drag[] = {{0, 10}, {909, 30}, {16362, 3000}, {0x4000, 3000}};
  for (const auto& c : drag) EXPECT_EQ(DragTableAt(t, c.angle), c.drag) << c.angle;
}

TEST_F(ForcesTest, WingLiftAtAndPastTheStall) {
  AirItem& a = Flying(0, 100000, 400);
  model.cosSlip = 32767;
  model.density = 1225;
  const std::int32_t atStall = WingLift(model, a, 2731, a.speedCm);
  EXPECT_EQ(model.liftCoefficient, 186);
  EXPECT_GT(atStall, 0);
  // A larger angle is held to the stall ...
  EXPECT_EQ(WingLift(model, a, 4000, a.speedCm), atStall);
  // ... unless the stall limit is off: then the coefficient falls toward 1100.
  Settings.realismFlags = 1 << 6;
  WingLift(model, a, 3300, a.speedCm);
  EXPECT_LT(model.liftCoefficient, 186);
  EXPECT_GT(model.liftCoefficient, 110);
}

TEST_F(ForcesTest, ASmallNegativeAngleOfAttackKeepsEachHalfsAngle) {
  // The aircraft's own angle replaces a half's only when its magnitude is
  // past the stall: pushing over a little keeps the halves' own angles.
  AirItem& a = Flying(0, 100000, 400);
  model.cosSlip = 32767;
  model.density = 1225;
  a.aoa = static_cast<std::uint16_t>(-500);
  WingLift(model, a, 1000, a.speedCm);
  EXPECT_EQ(model.liftCoefficient, LiftTableAt(*a.type, 1000) / 10);
  a.aoa = static_cast<std::uint16_t>(-4000);  // past the stall the aircraft's angle rules
  WingLift(model, a, 1000, a.speedCm);
  EXPECT_EQ(model.liftCoefficient, -LiftTableAt(*a.type, 4000) / 10);

  // So the ailerons still roll the aircraft when pushing over.
  a.aoa = static_cast<std::uint16_t>(-500);
  a.aileron = 20000;
  AtmosphereAt(model, a);
  WingForces(model, a);
  EXPECT_NE(model.rightLift, model.leftLift);
}

TEST_F(ForcesTest, TheAtmosphereIsHeldAtSeaLevelAnd22Km) {
  AirItem& a = Flying(0, 0, 500);
  const struct {
    std::int32_t y;
    std::int16_t sound, density;
  } cases[] = {
      {-5000, 340, 1225}, {0, 340, 1225},     {150000, 335, 1060},  // halfway through the second km
      {2200000, 299, 76}, {3000000, 299, 76},                       // above 22 km: that of 22 km
  };
  for (const auto& c : cases) {
    a.Y = c.y;
    AtmosphereAt(model, a);
    EXPECT_EQ(model.soundSpeed, c.sound) << c.y;
    EXPECT_EQ(model.density, c.density) << c.y;
  }
}

TEST_F(ForcesTest, DynamicPressureInSixtyFourBits) {
  AirItem& a = Flying(0, 0, 0);
  const std::int16_t speeds[] = {0, 1, 500, 1800, 32767};
  for (std::int16_t v : speeds) {
    a.speed = v;
    AtmosphereAt(model, a);
    EXPECT_EQ(model.dynamicPressure, static_cast<std::int64_t>(v) * v / 100 * 1225 / 2000) << v;
  }
}

TEST_F(ForcesTest, TheTailplaneSeesAtLeast179WhileAirborne) {
  AirItem& a = Flying(0, 100000, 0);
  a.elevator = -20000;
  AtmosphereAt(model, a);
  EXPECT_EQ(model.dynamicPressure, 0);
  TailplaneLift(model, a);
  const std::int32_t still = model.tailLift;
  EXPECT_NE(still, 0);
  a.speed = 179;
  a.speedCm = 1790;
  TailplaneLift(model, a);
  EXPECT_EQ(model.tailLift, still);
  a.speed = 0;
  a.speedCm = 0;
  a.Y = 0;  // on the ground nothing is raised
  TailplaneLift(model, a);
  EXPECT_EQ(model.tailLift, 0);
}

TEST_F(ForcesTest, NoSpeedGivesTheRateAnglesTheRawProduct) {
  AirItem& a = Flying(0, 100000, 0);
  a.pitchRateAverage = 10430;  // 472 cm/s at the tail
  a.yawRateAverage = 23;       // 1 cm/s at the fin
  for (std::int16_t cm : {static_cast<std::int16_t>(0), static_cast<std::int16_t>(-5)}) {
    a.speedCm = cm;
    TailCoefficient(model, a, 0);
    EXPECT_EQ(model.tailRateSpeed, 472);
    EXPECT_EQ(model.tailRateAngle, 472 * 10430) << cm;
    FinForce(model, a);
    EXPECT_EQ(model.finRateSpeed, 1);
    EXPECT_EQ(model.finRateAngle, 1820) << cm;  // 10430 squeezed and held to 10 degrees
  }
  a.speedCm = 20860;
  TailCoefficient(model, a, 0);
  EXPECT_EQ(model.tailRateAngle, 472 * 10430 / 20860);
  FinForce(model, a);
  EXPECT_EQ(model.finRateAngle, 0);
  a.yawRateAverage = -23;
  a.speedCm = 0;
  FinForce(model, a);
  EXPECT_EQ(model.finRateAngle, -1820);
}

TEST_F(ForcesTest, EngineThrustHoldsItsTableAndNeverPullsBack) {
  // Type 7 flies record 16, whose thrust falls from 7000 to 200 N.
  AirItem& a = Flying(7, 0, 0);
  AtmosphereAt(model, a);
  const struct {
    std::int16_t speed;
    std::int32_t thrust;
  } cases[] = {
      {-50, 7000}, {0, 7000}, {50, 6200}, {1000, 200}, {1500, 200},
  };
  for (const auto& c : cases) {
    a.speed = c.speed;
    EngineThrust(model, a);
    EXPECT_EQ(model.thrust, c.thrust) << c.speed;
  }
  // Above about 16 km the air gives no thrust, and none backwards.
  a.speed = 500;
  for (std::int32_t y : {1600000, 1700000, 2000000, 2500000}) {
    a.Y = y;
    AtmosphereAt(model, a);
    EngineThrust(model, a);
    EXPECT_GE(model.thrust, 0) << y;
  }
  EXPECT_EQ(model.thrust, 0);
}

TEST_F(ForcesTest, ThrottleOfThePlayerAndOfAnAttacker) {
  AirItem& a = Flying(0, 0, 0);
  a.throttle = 50;
  AtmosphereAt(model, a);
  EngineThrust(model, a);
  EXPECT_EQ(model.thrust, 2500);
  a.SetManoeuvreKind(6);  // an attacking AI pilot adds three per skill point
  a.skillByte = 10;
  EngineThrust(model, a);
  EXPECT_EQ(model.thrust, 80 * 5000 / 100);
  model.aircraft = &a;  // the model's own: the kind does not count
  EngineThrust(model, a);
  EXPECT_EQ(model.thrust, 2500);
}

TEST_F(ForcesTest, EachDestroyedPanelTakesThreeQuartersOfItsHalfsLift) {
  AirItem& a = Flying(0, 100000, 400);
  a.aoa = 1000;
  AtmosphereAt(model, a);
  WingForces(model, a);
  const std::int32_t left = model.leftLift, right = model.rightLift;
  ASSERT_GT(left, 1000);
  ASSERT_GT(right, 1000);
  const struct {
    int bits[2];
    std::int32_t left, right;
  } cases[] = {
      {{0, -1}, left - left * 3 / 4, right},
      {{2, -1}, left - left * 3 / 4, right},
      {{0, 2}, 0, right},  // both panels of a side leave nothing
      {{6, -1}, left, right - right * 3 / 4},
      {{4, 6}, left, 0},
      {{8, -1}, left, right},  // the tail is no wing panel
  };
  for (const auto& c : cases) {
    a.AnimData[AIR_PART_DAMAGE] = a.AnimData[AIR_PART_DAMAGE + 1] = 0;
    for (int b : c.bits)
      if (b >= 0) SetPart(a, b, 3);
    WingForces(model, a);
    EXPECT_EQ(model.leftLift, c.left) << c.bits[0] << "," << c.bits[1];
    EXPECT_EQ(model.rightLift, c.right) << c.bits[0] << "," << c.bits[1];
    EXPECT_EQ(model.lift, model.leftLift + model.rightLift);
  }
  // A damaged level below 3 takes nothing.
  a.AnimData[AIR_PART_DAMAGE] = 0;
  SetPart(a, 0, 2);
  WingForces(model, a);
  EXPECT_EQ(model.leftLift, left);
  // Pushed into negative lift, a half with a panel gone gives none; the
  // whole half still pulls down.
  a.AnimData[AIR_PART_DAMAGE] = 0;
  a.aoa = static_cast<std::uint16_t>(-1500);
  WingForces(model, a);
  ASSERT_LT(model.leftLift, 0);
  ASSERT_LT(model.rightLift, 0);
  const std::int32_t whole = model.rightLift;
  SetPart(a, 0, 3);
  WingForces(model, a);
  EXPECT_EQ(model.leftLift, 0);
  EXPECT_EQ(model.rightLift, whole);
}

TEST_F(ForcesTest, EachDestroyedPanelTakesHalfOfItsHalfsDrag) {
  AirItem& a = Flying(0, 100000, 400);
  a.aoa = 1000;
  AtmosphereAt(model, a);
  WingForces(model, a);
  Drag(model, a);
  const std::int32_t left = model.leftDrag, right = model.rightDrag;
  ASSERT_GT(left, 0);
  SetPart(a, 2, 3);
  Drag(model, a);
  EXPECT_EQ(model.leftDrag, left - left / 2);
  EXPECT_EQ(model.rightDrag, right);
  SetPart(a, 0, 3);
  Drag(model, a);
  EXPECT_EQ(model.leftDrag, 0);
}

TEST_F(ForcesTest, WingMomentsAreScaledLikeEveryProductWithASine) {
  // 1000 N more lift on the right at no angle of attack rolls the aircraft
  // left by a few milliradians a second in one step, not to the clamp.
  AirItem& a = Flying(0, 100000, 400);
  model.rightLift = 1000;
  model.leftLift = 0;
  RollRateStep(model, a);
  // (-1000 x 32767 + 0x4000) >> 15 = -1000; x 852 / 400; x 1000 / 500 x 3 / 100.
  EXPECT_EQ(a.rollRate, -127);

  // 1000 N more drag on the right yaws it right, likewise.
  model.rightLift = model.leftLift = 0;
  model.rightDrag = 1000;
  YawRateStep(model, a);
  // 1000 x 852 / 400 = 2130; x 1000 / 1200 x 3 / 100.
  EXPECT_EQ(a.yawRate, 53);
}

TEST_F(ForcesTest, RatesStayWithinTheirLimits) {
  for (int type : {0, 1, 2, 7, 12}) {
    AirItem& a = Flying(type, 200000, 1200);
    a.Heading = a.fmHeading = 0;
    a.pitchRate = 6000;
    a.yawRate = -6000;
    a.rollRate = 6284;
    model.rightLift = 2000000000;
    model.leftLift = -2000000000;
    model.rightDrag = 2000000000;
    model.finForce = -2000000000;
    PitchRateStep(model, a);
    YawRateStep(model, a);
    RollRateStep(model, a);
    EXPECT_LE(std::abs(a.pitchRate), RATE_LIMIT);
    EXPECT_LE(std::abs(a.yawRate), 4000);
    EXPECT_LE(std::abs(a.rollRate), RATE_LIMIT);
  }
}

TEST_F(ForcesTest, FullStickFlightKeepsRatesAndPitchInRange) {
  // Every type through many steps of hard stick, rudder and throttle: the
  // rates stay within their limits and the pitch never stands vertical.
  const struct {
    std::int16_t aileron, elevator, rudder;
  } sticks[] = {{32765, -32766, 32767}, {-32766, 32765, -32767}, {0, -32766, 0}};
  for (int type = 0; type < 22; ++type) {
    for (const auto& s : sticks) {
      AirItem& a = Flying(type, 300000, 500);
      model = FlightModel{};
      model.aircraft = &a;
      a.aileron = s.aileron;
      a.elevator = s.elevator;
      a.rudder = s.rudder;
      for (int step = 0; step < 600; ++step) {
        FlightForces(model, a);
        ASSERT_LE(std::abs(a.pitchRate), RATE_LIMIT) << type << " " << step;
        ASSERT_LE(std::abs(a.yawRate), 4000) << type << " " << step;
        ASSERT_LE(std::abs(a.rollRate), RATE_LIMIT) << type << " " << step;
        ASSERT_NE(a.Pitch, 0x4000) << type << " " << step;
        ASSERT_NE(a.Pitch, 0xC000) << type << " " << step;
        ASSERT_GE(a.speedMm, 0);
      }
    }
  }
}

TEST_F(ForcesTest, PitchIsNeverStoredStraightUpOrDown) {
  AirItem& a = Flying(0, 100000, 400);
  a.Pitch = 0x4000;
  AttitudeStep(model, a);
  EXPECT_EQ(a.Pitch, 0x4001);
  a.Pitch = 0xC000;
  AttitudeStep(model, a);
  EXPECT_EQ(a.Pitch, 0xBFFF);

  // A loop passes over the top and comes back with heading and roll turned.
  a.Pitch = 0;
  a.Heading = 0x1000;
  a.fmRoll = 0;
  a.pitchRate = 4000;
  bool over = false;
  for (int step = 0; step < 400; ++step) {
    AttitudeStep(model, a);
    ASSERT_NE(a.Pitch, 0x4000) << step;
    ASSERT_NE(a.Pitch, 0xC000) << step;
    const std::int16_t p = static_cast<std::int16_t>(a.Pitch);
    ASSERT_LE(p, 0x4001) << step;
    ASSERT_GE(p, -0x4001) << step;
    if (a.Heading > 0x8000) over = true;
  }
  EXPECT_TRUE(over);
}

TEST_F(ForcesTest, RotateAttitudeTurnsAboutTheAircraftsOwnAxes) {
  const auto near = [](std::uint16_t got, std::uint16_t want) {
    return std::abs(static_cast<std::int16_t>(got - want)) <= 40;
  };
  std::uint16_t h = 0x2000, p = 0, r = 0;
  RotateAttitude(h, p, r, 0, 0, 0);
  EXPECT_TRUE(near(h, 0x2000) && near(p, 0) && near(r, 0)) << h << " " << p << " " << r;
  h = 0, p = 0, r = 0;
  RotateAttitude(h, p, r, 1000, 0, 0);
  EXPECT_TRUE(near(h, 0) && near(p, 1000) && near(r, 0)) << h << " " << p << " " << r;
  h = 0, p = 0, r = 0;
  RotateAttitude(h, p, r, 0, 1000, 0);
  EXPECT_TRUE(near(h, 1000) && near(p, 0) && near(r, 0)) << h << " " << p << " " << r;
  // Banked 90 degrees to the right, pulling the nose up turns right.
  h = 0, p = 0, r = 0x4000;
  RotateAttitude(h, p, r, 1000, 0, 0);
  EXPECT_TRUE(near(h, 1000) && near(p, 0) && near(r, 0x4000)) << h << " " << p << " " << r;
}

TEST_F(ForcesTest, VelocityGivesTheAnglesOfAttackAndSideslip) {
  AirItem& a = Flying(0, 100000, 400);
  const struct {
    std::uint16_t heading, pitch, pathHeading, pathPitch;
    std::int32_t aoa, slip;
  } cases[] = {
      {0, 0, 0, 0, 364, 0},
      {0, 1000, 0, 0, 1364, 0},                // nose above the path
      {0, 0, 0, 1000, 364 - 1000, 0},          // path above the nose
      {0x3000, 0, 0x3000 + 500, 0, 364, 500},  // path to the right of the nose
  };
  for (const auto& c : cases) {
    a.Heading = c.heading;
    a.Pitch = c.pitch;
    a.fmRoll = 0;
    a.fmHeading = c.pathHeading;
    a.fmPitch = c.pathPitch;
    VelocityStep(model, a);
    EXPECT_NEAR(static_cast<std::int16_t>(a.aoa), c.aoa, 20) << c.pitch << " " << c.pathPitch;
    EXPECT_NEAR(static_cast<std::int16_t>(a.slipAngle), c.slip, 20) << c.pathHeading;
  }
  // At rest on the ground nothing moves.
  a.Y = 0;
  a.speed = 3;
  VelocityStep(model, a);
  EXPECT_EQ(a.velocityX | a.velocityY | a.velocityZ | a.horizontalSpeed | a.sinkRate, 0);
}

TEST_F(ForcesTest, ExtraLoadDragInSixtyFourBits) {
  AirItem& a = Flying(0, 100000, 2000);
  a.extraLoad = 20000;
  BodyDrag(model, a);
  const std::int32_t clean = model.bodyDrag;
  Settings.optionFlags = 0x21;
  BodyDrag(model, a);
  const std::int64_t v2 = 20000LL * 20000 / 100;
  const std::int64_t base = v2 * 5200 / 2000000 + v2 * 20000 / (545 * 545) / 2;
  EXPECT_EQ(model.bodyDrag, base + base * (0x8000 - 32767) / 4000);
  EXPECT_GT(model.bodyDrag, clean);
}

TEST_F(ForcesTest, ALevelFlightStaysSane) {
  AirItem& a = Flying(0, 150000, 490);
  model.aircraft = &a;
  a.throttle = 80;
  for (int step = 0; step < 2000; ++step) FlightForces(model, a);
  EXPECT_GT(a.speed, 0);
  EXPECT_EQ(a.speed, a.speedCm / 10);
  EXPECT_EQ(a.Roll, a.fmRoll);
}

TEST_F(ForcesTest, NoTailLeavesNoTailForces) {
  AirItem& a = Flying(0, 100000, 400);
  model.tailLift = model.finForce = 12345;  // left by another aircraft
  SetPart(a, 8, 3);
  FlightForces(model, a);
  EXPECT_EQ(model.tailLift, 0);
  EXPECT_EQ(model.finForce, 0);
}

TEST_F(ForcesTest, KeyboardTrimHoldsThePitchOnceTheThrottleSettles) {
  AirItem& a = Flying(0, 100000, 490);
  model.keyboardStick = 1;
  model.lift = 6000;
  model.tailLift = -400;
  AtmosphereAt(model, a);
  a.throttle = a.trimThrottle = 80;
  a.trimHold = 0;
  KeyboardTrim(model, a);
  EXPECT_NE(model.trimMoment, 0);
  EXPECT_EQ(a.cgArm, a.type->liftArm);
  const std::int64_t limit =
      std::llabs(static_cast<std::int64_t>(TailCoefficient(model, a, 32767)) * model.dynamicPressure *
                 a.type->tailArea / 10000 * a.type->tailLiftFactor / 100 / 100 * a.type->tailArm / 100);
  EXPECT_LE(std::llabs(model.trimMoment), limit);

  // A new throttle setting waits two seconds before the next trim; the
  // trim found is held meanwhile, without the stop of the rate the nose
  // had when it was found.
  const std::int32_t steady = model.trimSteady;
  a.pitchRate = 400;
  a.throttle = 60;
  model.lift = 9000;
  KeyboardTrim(model, a);
  EXPECT_EQ(model.trimMoment, std::clamp<std::int64_t>(steady, -limit, limit));
  EXPECT_EQ(a.trimHold, 200);
  EXPECT_EQ(a.trimThrottle, 60);
  KeyboardTrim(model, a);
  EXPECT_EQ(a.trimHold, 197);

  // Near the stall no trim is kept.
  model.trimMoment = 500;
  a.rightWingAngle = static_cast<std::uint16_t>(a.type->stallAngle - 364);
  KeyboardTrim(model, a);
  EXPECT_EQ(model.trimMoment, 0);
}

// Rolling on the ground tail-down, the weight the wing does not carry holds
// the tail on its skid against a nose-down moment; pushed forward, the
// stick lifts it; once the tail is up, or in the air, nothing holds it.
TEST_F(ForcesTest, TheSkidHoldsTheTailDownUntilTheStickLiftsIt) {
  const struct {
    const char* name;
    bool onGround, tailDown;
    std::int16_t elevator;
    bool held;
  } cases[] = {
      {"rolling tail-down, stick central", true, true, 0, true},
      {"rolling tail-down, stick back", true, true, -8000, true},
      {"rolling tail-down, stick forward", true, true, 8000, false},
      {"rolling with the tail up", true, false, 0, false},
      {"in the air", false, true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AirItem& a = Flying(0, 0, 120);
    model = FlightModel{};
    model.keyboardStick = 1;
    model.groundLevel = c.onGround ? 0 : -1000;
    AtmosphereAt(model, a);
    a.fmPitch = 0;
    a.Pitch = static_cast<std::uint16_t>(c.tailDown ? a.type->tailDownAngle : 0);
    a.elevator = c.elevator;
    model.lift = a.weight / 4;
    model.tailLift = 300;  // a gentle nose-down moment from the tail
    a.pitchRate = 0;
    PitchRateStep(model, a);
    if (c.held) {
      EXPECT_EQ(a.pitchRate, 0);
    } else {
      EXPECT_LT(a.pitchRate, 0);
    }
  }
}

TEST_F(ForcesTest, PitchRateOfAParkedAircraftAndTheLiftArm) {
  AirItem& a = Flying(0, 100000, 490);
  AtmosphereAt(model, a);
  model.tailLift = -3000;  // a strong pull
  a.contact = 0x05;        // parked
  PitchRateStep(model, a);
  EXPECT_EQ(a.pitchRate, 0);
  EXPECT_EQ(a.contact, 0x05);
  EXPECT_EQ(a.cgArm, 2 * a.type->liftArm);  // an analogue stick doubles the arm
  a.elevator = -1001;                       // a firm stick frees it, the step after moves it
  PitchRateStep(model, a);
  EXPECT_EQ(a.pitchRate, 0);
  EXPECT_EQ(a.contact, 0);
  PitchRateStep(model, a);
  EXPECT_GT(a.pitchRate, 0);

  // Option bit 11 keeps the arm the fuel gives.
  Settings.optionFlags = 1 << 11;
  a.cgArm = -77;
  PitchRateStep(model, a);
  EXPECT_EQ(a.cgArm, -77);
}

TEST_F(ForcesTest, LoadAndSpeedBreakTheWings) {
  const struct {
    bool own;
    std::uint32_t before;
    std::int16_t speed;
    std::uint32_t after;
    std::int32_t speedMm;
  } cases[] = {
      // 4 g with a left inner panel gone takes all four panels.
      {true, 0x03, 490, 0xFF, -1},
      {false, 0x03, 490, 0x03, -1},  // only the player's wings break by load
      // Past the structural limit the outer panels go, or an AI aircraft is held to it.
      {true, 0, 830, 0xCC, -1},
      {false, 0, 830, 0, 82000},
  };
  for (const auto& c : cases) {
    AirItem& a = Flying(0, 100000, c.speed);
    model = FlightModel{};
    model.aircraft = c.own ? &a : nullptr;
    a.AnimData[AIR_PART_DAMAGE] = static_cast<std::uint8_t>(c.before);
    a.loadFactor = 30;
    model.lift = c.speed == 490 ? 4 * a.weight : a.weight;
    const std::uint16_t draws = Maths.count;
    PathStep(model, a);
    EXPECT_EQ(PartDamageWord(a) & 0xFF, c.after) << c.own << " " << c.speed;
    if (c.speedMm >= 0) {
      EXPECT_EQ(a.speedMm, c.speedMm);
    }
    EXPECT_EQ(Maths.count, draws);  // the shared generator is not drawn
  }
}

TEST_F(ForcesTest, FinYawDampingReadsTheLowHalfSigned) {
  // Full rudder and 6.6 degrees of slip hold the fin coefficient at 140 with
  // or without the yaw rate, so only the damping differs.
  AirItem& a = Flying(0, 100000, 3276);
  a.speedCm = 32767;
  a.slipAngle = 1200;
  a.rudder = 32767;
  model.dynamicPressure = 100000;
  FinForce(model, a);
  const std::int32_t undamped = 7340 * 100000 / 10000 * 140 / 100;
  ASSERT_EQ(model.finForce, undamped);  // 0x19168: its low half reads -28312
  a.yawRateAverage = 0x4000;
  FinForce(model, a);
  EXPECT_EQ(model.finForce, undamped - 28312);
  a.yawRateAverage = -0x4000;
  FinForce(model, a);
  EXPECT_EQ(model.finForce, undamped + 28312);
}

}  // namespace
