// The flight model's object: modes, control shaping and limits, the buffet
// and the step of whole force steps.
#include "movecode/flymodel.h"

#include <cstring>

#include "3d/animdata.h"
#include "3d/items.h"
#include "general/controls.h"
#include "input/keytests.h"
#include "movecode/flycontrols.h"
#include "movecode/flightfixture.h"

namespace {

using namespace flightfixture;

// The expected values fit the cube divided by 2^30 and rounded down: 16384 is 2^14, its cube is
// 2^42, and the result is 2^12 = 4096. The signs are not mirror images. 32767 gives 32765, while
// -32767 comes to a little under -32765 and so drops to -32766.
TEST(CubeControlTest, TheCubeRoundsTowardMinusInfinity) {
  const struct {
    std::int16_t in, out;
  } cases[] = {{32767, 32765}, {-32767, -32766}, {16384, 4096}, {-16384, -4096},
               {1000, 0},      {-1000, -1},      {0, 0},        {-32768, -32768}};
  for (const auto& c : cases) EXPECT_EQ(CubeControl(c.in), c.out) << c.in;
  // Rounding down shows most around the centre: the smallest negative input already answers -1,
  // while positive inputs up to 1023 answer 0. 1024 cubed is exactly 2^30, so it is the first
  // positive input to answer 1.
  for (int v = -1024; v <= -1; ++v) EXPECT_EQ(CubeControl(static_cast<std::int16_t>(v)), -1) << v;
  for (int v = 1; v <= 1023; ++v) EXPECT_EQ(CubeControl(static_cast<std::int16_t>(v)), 0) << v;
  EXPECT_EQ(CubeControl(1024), 1);
}

// A request of 3 means the mode that is not current, so from automatic it gives manual and then
// automatic again. Once the mode is locked, neither 3 nor a request by number moves it.
TEST_F(FlightModelTest, ToggleAsksForTheOtherModeUnlessLocked) {
  AirItem& a = Flying();
  SetFlightMode(TheFlightModel, &a, false);
  ASSERT_EQ(TheFlightModel.aircraft, &a);
  ToggleFlightMode(TheFlightModel, 3);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_MANUAL);
  ToggleFlightMode(TheFlightModel, 3);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_AUTOMATIC);
  ToggleFlightMode(TheFlightModel, FLIGHT_LOCKED);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_LOCKED);
  for (int request : {3, 0, 1}) {
    ToggleFlightMode(TheFlightModel, request);
    EXPECT_EQ(TheFlightModel.mode, FLIGHT_LOCKED) << request;
  }
  // Only a new aircraft leaves the lock.
  AirItem& b = Flying();
  // Asking for manual with the aircraft already bound leaves the lock in place; the same request
  // with b rebinds the model and takes effect.
  SetFlightMode(TheFlightModel, &a, true);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_LOCKED);
  SetFlightMode(TheFlightModel, &b, true);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_MANUAL);
  EXPECT_EQ(TheFlightModel.aircraft, &b);
}

// Binding leaves traces on the aircraft, and the test uses them as a probe: moveTimer goes to 0,
// so a planted value that survives a call shows that nothing was bound.
TEST_F(FlightModelTest, SetFlightModeBindsOnlyOnAChange) {
  AirItem& a = Flying();
  a.moveTimer = 77;
  a.phase = 0x35;
  a.manoeuvre = 0x2B;
  SetFlightMode(TheFlightModel, &a, true);
  EXPECT_EQ(a.moveTimer, 0);
  EXPECT_EQ(a.phase, 0x30);      // the phase cleared, the flags kept
  EXPECT_EQ(a.manoeuvre, 0x03);  // the kind cleared, the character kept
  // The same aircraft in the same mode: nothing is bound again.
  a.moveTimer = 55;
  // ResetFlightState would put 2 here, so a sensitivity still at 0 shows that no reset ran either.
  TheFlightModel.sensitivity = 0;
  SetFlightMode(TheFlightModel, &a, true);
  ToggleFlightMode(TheFlightModel, FLIGHT_MANUAL);
  EXPECT_EQ(a.moveTimer, 55);
  EXPECT_EQ(TheFlightModel.sensitivity, 0);
  // The aircraft is the same but the mode differs, and that alone is enough to bind again and zero
  // the timer.
  SetFlightMode(TheFlightModel, &a, false);
  EXPECT_EQ(a.moveTimer, 0);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_AUTOMATIC);
  a.moveTimer = 55;
  SetFlightMode(TheFlightModel, &a, false);
  EXPECT_EQ(a.moveTimer, 55);
}

// The three speeds are one value at growing resolution: a speed of 700 becomes 7000 in speedCm and
// 70000 in speedMm. The checks that join rates with | need only one comparison, because the result
// is 0 only if every rate is 0.
TEST_F(FlightModelTest, ResetFlightStateStartsTheFlightFromTheAttitude) {
  AirItem& a = Flying(100000, 700);
  a.Heading = 1000;
  a.Pitch = 2000;
  a.Roll = 3000;
  a.pitchRate = a.yawRate = a.rollRate = 50;
  a.contact = 0x85;
  a.pilotKilled = 1;
  a.turnRate = a.pitchRateAverage = a.rollRateAverage = a.yawRateAverage = 9;
  TheFlightModel.sensitivity = 3;
  TheFlightModel.trimMoment = 400;
  ResetFlightState(TheFlightModel, a);
  EXPECT_EQ(TheFlightModel.sensitivity, 2);
  EXPECT_EQ(TheFlightModel.trimMoment, 0);
  EXPECT_EQ(a.trimThrottle, 80);
  EXPECT_EQ(a.contact, 0x05);
  EXPECT_EQ(a.fmRoll, 3000);
  EXPECT_EQ(a.bankAngle, 3000);
  EXPECT_EQ(a.fmHeading, 1000);
  EXPECT_EQ(a.fmPitch, 2000);
  EXPECT_EQ(a.speedCm, 7000);
  EXPECT_EQ(a.speedMm, 70000);
  EXPECT_EQ(a.pitchRate | a.yawRate | a.rollRate, 0);
  EXPECT_EQ(a.turnRate | a.pitchRateAverage | a.rollRateAverage | a.yawRateAverage, 0);
  EXPECT_EQ(a.pilotKilled, 0);
  // At rest the path keeps its pitch; a fast record's cm/s holds at the top.
  a.speed = 0;
  // Pitch is still 2000 here, so a path pitch that stays 5 shows it was not copied from the
  // attitude at zero speed.
  a.fmPitch = 5;
  ResetFlightState(TheFlightModel, a);
  EXPECT_EQ(a.fmPitch, 5);
  // Ten times 4000 is 40000, more than 16 bits with a sign can hold, so speedCm stops at 32767
  // instead of wrapping to a negative speed.
  a.speed = 4000;
  ResetFlightState(TheFlightModel, a);
  EXPECT_EQ(a.speedCm, 32767);
}

// Part 16 at level 3 takes all three controls but leaves the throttle at 80. Parts 18 and 12 cut
// the throttle, and their losses combine: level 2 of part 12 alone leaves 50, both parts at level
// 2 leave 20, and level 3 of either leaves 0.
TEST_F(FlightModelTest, DamageTakesControlsAndThrottle) {
  AirItem& a = Flying();
  a.aileron = a.elevator = a.rudder = 9000;
  SetPart(a, 16, 3);
  ControlLimits(TheFlightModel, a);
  EXPECT_EQ(a.aileron | a.elevator | a.rudder, 0);
  EXPECT_EQ(a.throttle, 80);

  const struct {
    std::uint32_t engineA, engineB;
    std::int16_t throttle;
  } cases[] = {{0, 0, 100}, {1, 0, 60}, {0, 1, 75}, {2, 2, 20}, {0, 2, 50}, {3, 0, 0}, {0, 3, 0}};
  for (const auto& c : cases) {
    SetPart(a, 18, c.engineA);
    SetPart(a, 12, c.engineB);
    // ControlLimits writes the reduced throttle back into the aircraft, so each case must start
    // from 100 again or the cuts would pile up.
    a.throttle = 100;
    ControlLimits(TheFlightModel, a);
    EXPECT_EQ(a.throttle, c.throttle) << c.engineA << " " << c.engineB;
  }
}

// The loss grows with the excess over M and is complete at 3M: at 2M half of 16384 goes, leaving
// 8192. A pull, which is a negative elevator, suffers only an eighth of that loss: 8192 / 8 = 1024
// at 2M and 16384 / 8 = 2048 at 3M. One unit past 3M the pull loses this relief too and drops
// straight to 0.
TEST_F(FlightModelTest, OverspeedTakesAuthorityAndPullingUpKeepsMostOfIt) {
  AirItem& a = Flying();
  const std::int16_t m = static_cast<std::int16_t>(a.type->maxLevelSpeed);
  ASSERT_GT(m, 0);
  struct Case {
    const char* what;
    std::int32_t speed;
    std::int16_t elevator, aileron;
    std::int16_t wantElevator, wantAileron;
  };
  const Case cases[] = {
      {"at M nothing changes", m, 16384, 16384, 16384, 16384},
      {"2M pushing halves", 2 * m, 16384, 16384, 8192, 8192},
      {"2M pulling keeps seven eighths", 2 * m, -16384, -16384, -16384 + 1024, -8192},
      {"3M is reduced, not zeroed", 3 * m, -16384, 16384, -16384 + 2048, 0},
      {"past 3M no answer", 3 * m + 1, -16384, 16384, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.speed = static_cast<std::int16_t>(c.speed);
    a.elevator = c.elevator;
    a.aileron = c.aileron;
    a.rudder = c.aileron;
    ControlLimits(TheFlightModel, a);
    EXPECT_EQ(a.elevator, c.wantElevator);
    EXPECT_EQ(a.aileron, c.wantAileron);
    EXPECT_EQ(a.rudder, c.wantAileron);
  }
  // With overspeed effects off the controls stay as they are.
  Settings.realismFlags = REALISM_NO_STRAIN;
  // This is the speed at which the last case above lost all its elevator, so an unchanged -16384
  // can only come from the setting.
  a.speed = static_cast<std::int16_t>(3 * m + 1);
  a.elevator = -16384;
  ControlLimits(TheFlightModel, a);
  EXPECT_EQ(a.elevator, -16384);
}

// Angles count 65536 to the turn, so the band starts about 2 degrees below the stall angle and
// changes to the stronger buffet about 1 degree below it. The stall angle itself lies outside. The
// last case has a size inside the band but a negative sign, and starts nothing.
TEST_F(FlightModelTest, TheBuffetRisesToTheStallAndStopsASecondAfter) {
  AirItem& a = Flying();
  SetFlightMode(TheFlightModel, &a, false);
  const std::int32_t s = a.type->stallAngle;
  const struct {
    std::int32_t aoa;
    std::int16_t position;  // 0: no buffet starts
  } cases[] = {
      {s - 364, 0}, {s - 363, BUFFET_NEAR}, {s - 184, BUFFET_NEAR}, {s - 183, BUFFET_STALL}, {s - 1, BUFFET_STALL},
      {s, 0},       {-s + 200, 0}};
  for (const auto& c : cases) {
    Shake().position = 0;
    a.buffetTimer = 0;
    a.aoa = static_cast<std::uint16_t>(c.aoa);
    ManualFlightStep(TheFlightModel);
    EXPECT_EQ(static_cast<std::int16_t>(Shake().position), c.position) << c.aoa;
    EXPECT_EQ(a.buffetTimer, c.position ? BUFFET_HOLD : 0) << c.aoa;
  }

  // Out of the band the hold runs down a step at a time; with a step of 3 it
  // stops at the first step past 100 hundredths.
  for (std::uint32_t dt : {3u, 4u, 7u}) {
    // The two bounds on elapsed admit a single multiple of each step: 102 for steps of 3, 100 for
    // steps of 4 and 105 for steps of 7. The limit of 200 inside the loop makes a buffet that
    // never clears fail the test instead of hanging it.
    SCOPED_TRACE(dt);
    Clock.stepLength = dt;
    a.aoa = static_cast<std::uint16_t>(s - 100);
    ManualFlightStep(TheFlightModel);
    a.aoa = 0;
    FB_LX(Shake()) = 77;
    std::uint32_t elapsed = 0;
    while (!ShakeCleared()) {
      ManualFlightStep(TheFlightModel);
      elapsed += dt;
      ASSERT_LE(elapsed, 200u);
    }
    EXPECT_GE(elapsed, 100u);
    EXPECT_LT(elapsed, 100u + dt);
    EXPECT_EQ(a.buffetTimer, 0);
  }
}

// The new rest is the old rest plus the clock's step, less as many whole steps of that length as
// fit. With a step of 4 and a rest of 9 the sum is 13: three steps run and 1 is kept. The ground
// level comes out 2 above the terrain height, 12347 for 12345.
TEST_F(FlightModelTest, StepForcesRunsWholeStepsAndKeepsTheRest) {
  AirItem& a = Flying();
  groundY = 12345;
  const struct {
    std::uint32_t dt;
    std::uint16_t before, after;
  } cases[] = {{3, 0, 0}, {3, 2, 2}, {3, 5, 2}, {4, 3, 3}, {4, 9, 1}};
  for (const auto& c : cases) {
    Clock.stepLength = c.dt;
    TheFlightModel.stepRemainder = c.before;
    StepForces(TheFlightModel, a);
    EXPECT_EQ(TheFlightModel.stepRemainder, c.after) << c.dt << " " << c.before;
    EXPECT_EQ(TheFlightModel.groundLevel, 12347);
  }
  // A clock without a step runs none and keeps the rest.
  Clock.stepLength = 0;
  TheFlightModel.stepRemainder = 2;
  const std::int32_t y = a.Y;
  StepForces(TheFlightModel, a);
  EXPECT_EQ(TheFlightModel.stepRemainder, 2);
  EXPECT_EQ(a.Y, y);
}

// keyboardStick is the probe: a step with a real aircraft clears it, so a 1 that survives the null
// call shows the function left before touching the model. The second half proves that the clearing
// does happen.
TEST_F(FlightModelTest, PhysicsStepOfANullAircraftDoesNothing) {
  TheFlightModel.keyboardStick = 1;
  AircraftPhysicsStep(TheFlightModel, nullptr);
  EXPECT_EQ(TheFlightModel.keyboardStick, 1);
  ManualFlightStep(TheFlightModel);  // no aircraft: returns at once
  AirItem& a = Flying();
  a.buffetTimer = 40;
  a.jolt = 5;
  AircraftPhysicsStep(TheFlightModel, &a);
  EXPECT_EQ(TheFlightModel.keyboardStick, 0);
  EXPECT_EQ(a.buffetTimer, 0);
  EXPECT_EQ(a.jolt, 0);
}

// The shared table must match byte for byte after 20 steps, so that flying by hand does not shift
// the sequence other users of that generator see. The check that SimEffects.state changed keeps
// this from passing merely because nothing was drawn.
TEST_F(FlightModelTest, ManualFlightDrawsNothingFromTheSharedGenerator) {
  AirItem& a = Flying(200000, 400);
  player = &a;
  SetFlightMode(TheFlightModel, &a, true);
  // In the strain band and close to the structural limit: the samples draw.
  const RandomTable before = Maths.GetRandomTable();
  const std::uint32_t effects = SimEffects.state;
  for (int i = 0; i < 20; ++i) {
    // The state is set again before each step, with the three speeds in agreement, so that all 20
    // steps start from the same strained condition whatever the previous one did to it.
    a.rightWingAngle = 2600;
    a.speed = static_cast<std::int16_t>(a.type->structuralSpeed);
    a.speedCm = static_cast<std::int16_t>(a.speed * 10);
    a.speedMm = a.speed * 100;
    ManualFlightStep(TheFlightModel);
  }
  const RandomTable after = Maths.GetRandomTable();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_NE(SimEffects.state, effects);
  EXPECT_EQ(ViewEffect(), 3);
}

// A position of 1 marks newly written stiffness words. The test clears it by hand, so a 0 after
// the next call means that the call found too little change in pressure to write again.
TEST_F(FlightModelTest, TheStickStiffensWithTheDynamicPressure) {
  AirItem& a = Flying(0, 0);
  SetFlightMode(TheFlightModel, &a, true);
  Settings.optionFlags = OPTION_STICK_STIFFNESS;
  Axis& stiff = Controls.axes[AU_FB_CTRLSTIFF];
  ControlStiffness(TheFlightModel, a);
  // At rest: 36208640 >> 14.
  EXPECT_EQ(FB_LX(stiff), 2210);
  EXPECT_EQ(FB_LZ(stiff), 2210);
  EXPECT_EQ(static_cast<std::int16_t>(stiff.position), 1);
  // Not due again until the pressure moves by more than 40.
  stiff.position = 0;
  ControlStiffness(TheFlightModel, a);
  EXPECT_EQ(static_cast<std::int16_t>(stiff.position), 0);
  a.speed = 1000;
  a.speedCm = 10000;
  a.speedMm = 100000;
  ControlStiffness(TheFlightModel, a);
  EXPECT_EQ(static_cast<std::int16_t>(stiff.position), 1);
  // The base term alone gives the 2210 seen at rest, and pressure adds to it. The result is capped
  // at 32767, which takes effect from a pressure of 21115; without the cap the 16-bit word would
  // wrap negative.
  const std::int64_t k = (static_cast<std::int64_t>(TheFlightModel.dynamicPressure) * 23712 + 36208640) >> 14;
  EXPECT_EQ(FB_LX(stiff), static_cast<std::int16_t>(k > 32767 ? 32767 : k));
  // Without the option the words are cleared.
  Settings.optionFlags = 0;
  a.speed = a.speedCm = 0;
  a.speedMm = 0;
  ControlStiffness(TheFlightModel, a);
  EXPECT_EQ(FB_LX(stiff), 0);
  EXPECT_EQ(FB_LZ(stiff), 0);
}

// Here a is both the player's aircraft and the one bound to the model, while b is neither and gets
// the shared flags. The null pointer check shows that IsHumanAircraft can be asked without an
// aircraft.
TEST_F(FlightModelTest, TheModelsOwnAircraftReadsThePlayersSettings) {
  AirItem& a = Flying();
  AirItem& b = Flying();
  player = &a;
  SetFlightMode(TheFlightModel, &a, true);
  Settings.realismFlags = 0x42;
  Settings.optionFlags = 0x4000;
  EXPECT_EQ(RealismFor(TheFlightModel, a), 0x42u);
  EXPECT_EQ(OptionsFor(TheFlightModel, a), 0x4000u);
  EXPECT_EQ(RealismFor(TheFlightModel, b), SharedRealism());
  EXPECT_EQ(OptionsFor(TheFlightModel, b), SharedOptions());
  EXPECT_TRUE(IsPlayerAircraft(&a));
  EXPECT_TRUE(IsHumanAircraft(&a));
  EXPECT_FALSE(IsPlayerAircraft(&b));
  EXPECT_FALSE(IsHumanAircraft(nullptr));
}

}  // namespace
