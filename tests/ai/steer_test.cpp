// The steering of the flight-model path: pitch and roll demands with their
// damping, the inverted elevator, the angle-of-attack hold, the rudder's
// slew, the attitude tests and the throttle.
#include "ai/steer.h"

#include "3d/animdata.h"
#include "simfixture.h"

namespace {

// Each test flies one aircraft whose type record is a member of the fixture, so the pointer in the
// aircraft holds only while that test runs.
class SteerTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    type = AircraftTypeOf(0);
    // The type was copied by value, so this stall angle stays within the test.
    type.stallAngle = 2731;
    a = &Aircraft(0, 50000, 0);
    a->type = &type;
    a->AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
  }
  AircraftType type{};
  AirItem* a = nullptr;
};

TEST_F(SteerTest, PitchDemandDampingAndInvertedFlight) {
  struct Case {
    const char* name;
    std::uint16_t pitch, fmPitch;
    // The error left by the previous call; damping works on its change. A rise from 0 to 1000 adds
    // 13736 to the steady 4577, making 18313, while a fall from 1500 takes off 6868 and turns the
    // elevator to 2291.
    std::int16_t pitchErr;
    std::uint16_t roll;
    // The raw demand keeps its sign in every attitude; the elevator is its negative for rolls from
    // 16385 to 49152, both included.
    std::int16_t raw, elevator;
  } cases[] = {
      // 2 x 25000 x 1000 / 10923, pulling for a pitch above.
      {"steady", 1000, 0, 1000, 0, -4577, -4577},
      {"below", 0, 1000, -1000, 0, 4577, 4577},
      {"across zero", 500, 65036, 1000, 0, -4577, -4577},
      {"full", 6000, 0, 6000, 0, -25000, -25000},
      {"damped", 1000, 0, 0, 0, -18313, -18313},
      {"damped back", 1000, 0, 1500, 0, 2291, 2291},
      {"damping full", 1000, 0, -1000, 0, -25000, -25000},
      {"on its side", 1000, 0, 1000, 16384, -4577, -4577},
      {"inverted", 1000, 0, 1000, 16385, -4577, 4577},
      {"inverted left", 1000, 0, 1000, 49152, -4577, 4577},
      {"not quite inverted left", 1000, 0, 1000, 49153, -4577, -4577},
  };
  for (const Case& c : cases) {
    a->fmPitch = c.fmPitch;
    a->pitchErr = c.pitchErr;
    a->fmRoll = c.roll;
    SteerToPitch(*a, c.pitch, 2);
    EXPECT_EQ(a->elevatorRaw, c.raw) << c.name;
    EXPECT_EQ(a->elevator, c.elevator) << c.name;
    // The call must store the new error for the next call's damping. The cast wraps the difference
    // to the short way round: 500 - 65036 becomes 1000.
    EXPECT_EQ(a->pitchErr, static_cast<std::int16_t>(c.pitch - c.fmPitch)) << c.name;
  }
}

TEST_F(SteerTest, StalledWingHalvesThePitchGainUnlessThePitchFalls) {
  // One unit past the stall angle of 2731, so gain 2 acts as 1: 25000 x 1000 / 10923 = 2288.
  a->leftWingAngle = 2732;
  a->pitchErr = 1000;
  SteerToPitch(*a, 1000, 2);
  EXPECT_EQ(a->elevator, -2288);
  // The first call left the error at 1000, so no damping enters here and the full gain alone gives
  // 4577.
  a->pitchRate = -1;
  SteerToPitch(*a, 1000, 2);
  EXPECT_EQ(a->elevator, -4577);
  // Gain 1 halves to nothing: only the damping is left.
  a->pitchRate = 0;
  a->pitchErr = 1000;
  SteerToPitch(*a, 1000, 1);
  EXPECT_EQ(a->elevator, 0);
}

TEST_F(SteerTest, RollDemandAndDamping) {
  struct Case {
    std::uint16_t roll, fmRoll;
    std::int16_t rollErr;
    // The gain scales the error and its change alike: in the last case 3 x 200 x 32767 / 16384 and
    // 3 x 100 x 32767 / 8192 both truncate to 1199.
    int gain;
    std::int16_t aileron;
  } cases[] = {
      {8192, 0, 8192, 1, 16383},                                // 8192 x 32767 / 16384
      {20000, 0, 20000, 1, 32767},                              // capped
      {4096, 0, 0, 1, 24574},                                   // 8191 + 32767 x 4096 / 8192
      {static_cast<std::uint16_t>(-4096), 0, 8192, 1, -32767},  // full damping, capped
      {100, 65436, 100, 3, 2398},  // across zero: 1199 for the error of 200, 1199 for its change of 100
  };
  for (const Case& c : cases) {
    a->fmRoll = c.fmRoll;
    a->rollErr = c.rollErr;
    SteerToRoll(*a, c.roll, c.gain);
    EXPECT_EQ(a->aileron, c.aileron) << c.roll << " " << c.fmRoll;
    EXPECT_EQ(a->rollErr, static_cast<std::int16_t>(c.roll - c.fmRoll));
  }
}

TEST_F(SteerTest, TurnToHeadingBanksTowardTheHeading) {
  a->skillByte = 7;
  a->fmHeading = 0;
  TurnToHeading(*a, 2000);
  EXPECT_GT(a->wantBank, 0);
  EXPECT_GT(a->aileron, 0);
  a->fmRoll = 0;
  // Clears the error of the first turn, which would otherwise count as a change in the second.
  a->rollErr = 0;
  TurnToHeading(*a, static_cast<std::uint16_t>(-2000));
  EXPECT_LT(a->wantBank, 0);
  EXPECT_LT(a->aileron, 0);
}

TEST_F(SteerTest, AngleOfAttackHoldStaysInsideTheElevatorRange) {
  // A step of 3: up 240, down 120.
  struct Case {
    // Read as signed, so -3000 lies below the held angle although it is stored as 62536. An angle
    // equal to the held one also lowers the elevator.
    std::uint16_t aoa;
    // A step that would reach 25000 either way is dropped whole, not clamped: 24759 goes to 24999,
    // but 24760 stays.
    std::int16_t elevator, after;
  } cases[] = {
      {3000, 0, 240},
      {3000, 24759, 24999},
      {3000, 24760, 24760},
      {2548, 0, -120},
      {2548, -24879, -24999},
      {2548, -24880, -24880},
      {static_cast<std::uint16_t>(-3000), 0, -120},
  };
  for (const Case& c : cases) {
    a->aoa = c.aoa;
    a->elevator = c.elevator;
    HoldAoA(*a, 2548);
    EXPECT_EQ(a->elevator, c.after) << c.aoa << " " << c.elevator;
    EXPECT_EQ(a->elevatorRaw, c.after);
  }
}

TEST_F(SteerTest, RudderSlewsAtMost1000AHundredth) {
  // A step of 3 hundredths allows 3000, so the second call has only 2000 left and stops exactly on
  // the demand.
  RudderTo(*a, 5000);
  EXPECT_EQ(a->rudder, 3000);
  RudderTo(*a, 5000);
  EXPECT_EQ(a->rudder, 5000);
  RudderTo(*a, -5000);
  EXPECT_EQ(a->rudder, 2000);
  RudderTo(*a, 1000);
  EXPECT_EQ(a->rudder, 1000);
}

TEST_F(SteerTest, AttitudeTestsAcrossZero) {
  a->fmPitch = a->fmHeading = 65036;
  a->Pitch = a->Heading = 65036;
  // 65036 stands for -500, which is 1000 away from 500; the limit itself is outside, so 1001
  // passes and 1000 fails.
  EXPECT_TRUE(PitchWithin(*a, 500, 1001));
  EXPECT_FALSE(PitchWithin(*a, 500, 1000));
  EXPECT_TRUE(HeadingWithin(*a, 500, 1001));
  EXPECT_FALSE(HeadingWithin(*a, 500, 1000));
  EXPECT_TRUE(ItemPitchWithin(*a, 500, 1001));
  EXPECT_TRUE(ItemHeadingWithin(*a, 500, 1001));
  // The item's own attitude, not the flight model's.
  a->Pitch = a->Heading = 0;
  EXPECT_FALSE(ItemPitchWithin(*a, 30000, 1001));
  EXPECT_FALSE(ItemHeadingWithin(*a, 30000, 1001));
  // The flight model's pitch is still 65036, only 36 away; the item's pitch of 0 would be 536 away
  // and fail.
  EXPECT_TRUE(PitchWithin(*a, 65000, 100));
}

TEST_F(SteerTest, ThrottleOpensAndClosesOnlyFromItsEnds) {
  struct Case {
    std::int16_t before;
    // Zero and above set the throttle directly; -1 closes it only from 100, and -100 opens it only
    // from 0.
    int value;
    std::int16_t after;
  } cases[] = {{99, -1, 99}, {100, -1, 0}, {1, -100, 1}, {0, -100, 100}, {37, 55, 55}, {100, 0, 0}};
  for (const Case& c : cases) {
    a->throttle = c.before;
    SetThrottle(*a, c.value);
    EXPECT_EQ(a->throttle, c.after) << c.before << " " << c.value;
  }
}

}  // namespace
