// The chase pilot of test flights: where it finds a target in the aircraft's
// own axes, the stick it gives for an aim, and, flying the flight model, that
// it lays the guns on an aircraft off to one side and fires.
#include "ui/chasepilot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "movecode/flightfixture.h"

namespace {

constexpr std::uint16_t kQuarter = 16384;

TEST(ChasePilotTest, TheTargetIsFoundInTheAircraftsOwnAxes) {
  const struct {
    const char* what;
    double dx, dy, dz;
    std::uint16_t heading, pitch, roll;
    double ahead, right, up;
  } cases[] = {
      {"ahead, level", 0, 0, 100, 0, 0, 0, 100, 0, 0},
      {"to the right", 100, 0, 0, 0, 0, 0, 0, 100, 0},
      {"above", 0, 100, 0, 0, 0, 0, 0, 0, 100},
      {"a quarter turn right: +X ahead", 100, 0, 0, kQuarter, 0, 0, 100, 0, 0},
      {"a quarter turn right: -Z to the right", 0, 0, -100, kQuarter, 0, 0, 0, 100, 0},
      {"nose straight up: +Y ahead", 0, 100, 0, 0, kQuarter, 0, 100, 0, 0},
      {"nose straight up: the roof toward -Z", 0, 0, -100, 0, kQuarter, 0, 0, 0, 100},
      {"rolled right on its side: the roof toward +X", 100, 0, 0, 0, 0, kQuarter, 0, 0, 100},
      {"rolled right on its side: the right wing down", 0, -100, 0, 0, 0, kQuarter, 0, 100, 0},
      {"rolled left on its side", 0, 100, 0, 0, 0, static_cast<std::uint16_t>(-kQuarter), 0, 100, 0},
      {"upside down: below is above", 0, -100, 0, 0, 0, 2 * kQuarter, 0, 0, 100},
  };
  for (const auto& c : cases) {
    const ChaseAim aim = AimInAircraftAxes(c.dx, c.dy, c.dz, c.heading, c.pitch, c.roll);
    EXPECT_NEAR(aim.ahead, c.ahead, 0.01) << c.what;
    EXPECT_NEAR(aim.right, c.right, 0.01) << c.what;
    EXPECT_NEAR(aim.up, c.up, 0.01) << c.what;
  }
}

// The pointer's x rolls right as it grows, its y pulls the nose up.
TEST(ChasePilotTest, TheStickTurnsTowardTheAimAndFiresOnlyWhenItIsClose) {
  const struct {
    const char* what;
    ChaseAim aim;
    int x, y;  // the sign of each: -1, 0, 1
    bool fire;
  } cases[] = {
      {"dead ahead at 300 m", {30000, 0, 0}, 0, 0, true},
      {"just right at 300 m", {30000, 300, 0}, 1, 0, true},
      {"just above at 300 m", {30000, 0, 300}, 0, 1, true},
      {"just below at 300 m", {30000, 0, -300}, 0, -1, true},
      {"dead ahead but 600 m away", {60000, 0, 0}, 0, 0, false},
      {"5 degrees right: too far off to fire", {30000, 2625, 0}, 1, 0, false},
      {"off to the right", {10000, 20000, 0}, 1, 1, false},
      {"off to the left", {10000, -20000, 0}, -1, 1, false},
      {"overhead", {0, 0, 20000}, 0, 1, false},
      {"behind", {-30000, 100, 0}, 1, 1, false},
  };
  auto sign = [](std::int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
  for (const auto& c : cases) {
    const PointerFlightInput p = StickForAim(c.aim);
    EXPECT_EQ(sign(p.x), c.x) << c.what << ": x " << p.x;
    EXPECT_EQ(sign(p.y), c.y) << c.what << ": y " << p.y;
    EXPECT_EQ(p.leftButton, c.fire) << c.what;
    EXPECT_LE(std::abs(p.x), POINTER_FULL_DEFLECTION) << c.what;
    EXPECT_LE(std::abs(p.y), POINTER_FULL_DEFLECTION) << c.what;
  }
}

bool fired = false;
bool Watched(PointerFlightInput& out) {
  const bool read = ReadChasePilot(out);
  fired = fired || out.leftButton;
  return read;
}

class ChasePilotFlightTest : public flightfixture::FlightModelTest {
 protected:
  void TearDown() override {
    SetPointerFlightSource(nullptr);
    FlightModelTest::TearDown();
  }
};

// High over the ground (no landscape is asked there), an aircraft 400 m ahead
// and 100 m off to the right and above: the flight model, flown by the chase
// pilot, brings its nose onto him within some seconds and fires.
TEST_F(ChasePilotFlightTest, FlyingTheFlightModelItLaysTheGunsOnAnAircraftOffToOneSide) {
  AirItem& me = Flying(150000);
  AirItem& him = Aircraft(10000, 160000, 40000, 0, 1101);
  SetFlightMode(TheFlightModel, &me, true);
  ASSERT_EQ(TheFlightModel.aircraft, &me);
  fired = false;
  SetPointerFlightSource(Watched);

  auto offNose = [&] {
    const ChaseAim a = AimInAircraftAxes(double(him.X) - me.X, double(him.Y) - me.Y, double(him.Z) - me.Z, me.Heading,
                                         me.Pitch, me.Roll);
    return std::atan2(std::hypot(a.right, a.up), a.ahead) * 180 / 3.14159265358979;
  };
  const double start = offNose();
  double least = start;
  for (int step = 0; step < 250; ++step) {
    ManualFlightStep(TheFlightModel);
    least = std::min(least, offNose());
  }
  EXPECT_GT(start, 15.0);
  EXPECT_LT(least, 2.0) << "from " << start << " degrees off the nose";
  EXPECT_TRUE(fired);
}

}  // namespace
