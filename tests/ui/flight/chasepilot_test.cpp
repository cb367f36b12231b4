// The chase pilot of test flights: where it finds a target in the aircraft's
// own axes, the stick it gives for an aim, and, flying the flight model, that
// it lays the guns on an aircraft off to one side and fires, and in its
// spells on the ground makes a shallow pass at a lorry, firing in range
// without meeting the ground, or first flies off from one right below.
#include "ui/flight/chasepilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "general/gameclock.h"
#include "movecode/flatground.h"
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

// Three minutes in every six, each aircraft at its own point of that rhythm.
TEST(ChasePilotTest, TheSpellsOnTheGroundComeByTheGameTimeAndTheAircraft) {
  const struct {
    std::uint32_t step;
    std::uint16_t uid;
    bool spell;
  } cases[] = {
      {0, 0, true},    {5999, 0, true},  {6000, 0, false},  {11999, 0, false}, {12000, 0, true}, {0, 1, true},
      {4762, 1, true}, {4763, 1, false}, {10762, 1, false}, {10763, 1, true},  {0, 5, false},    {5815, 5, true},
  };
  for (const auto& c : cases) {
    AirItem a{};
    a.SetUID(c.uid);
    const std::uint32_t savedTime = Clock.gameTime, savedStep = Clock.stepLength;
    Clock.stepLength = 3;
    Clock.gameTime = c.step * 3;
    EXPECT_EQ(GroundSpell(a), c.spell) << "step " << c.step << ", UID " << c.uid;
    Clock.gameTime = savedTime;
    Clock.stepLength = savedStep;
  }
}

bool fired = false;
bool firedOutOfRange = false;
const Item* watchedTarget = nullptr;
bool Watched(PointerFlightInput& out) {
  const bool read = ReadChasePilot(out);
  fired = fired || out.leftButton;
  if (out.leftButton && watchedTarget != nullptr && TheFlightModel.aircraft != nullptr) {
    const AirItem& me = *TheFlightModel.aircraft;
    const double dx = double(watchedTarget->X) - me.X, dy = double(watchedTarget->Y) - me.Y,
                 dz = double(watchedTarget->Z) - me.Z;
    firedOutOfRange = firedOutOfRange || std::sqrt(dx * dx + dy * dy + dz * dz) > 60000;
  }
  return read;
}

class ChasePilotFlightTest : public flightfixture::FlightModelTest {
 protected:
  void SetUp() override {
    FlightModelTest::SetUp();
    flatground::Level<0>::Use();
    SetChaseGroundSource(flatground::Level<0>::At);
  }
  // The pilot as the environment asks for it, then watched.
  static void Start(const char* words) {
    setenv("SKYDUEL_CHASE_PILOT", words, 1);
    StartChasePilot();
    unsetenv("SKYDUEL_CHASE_PILOT");
    SetPointerFlightSource(Watched);
  }
  // A lorry on the flat ground, `z` cm ahead of the aircraft's start.
  MobileItem& Lorry(std::int32_t z) {
    MobileItem& lorry = Mobile(0, 0, z, 1201);
    lorry.shape = 1;
    return lorry;
  }
  // `steps` steps of the flight model, the lowest height it came down to.
  std::int32_t Fly(AirItem& me, int steps) {
    std::int32_t lowest = me.Y;
    for (int step = 0; step < steps; ++step) {
      ManualFlightStep(TheFlightModel);
      lowest = std::min(lowest, me.Y);
    }
    return lowest;
  }
  void TearDown() override {
    SetChaseGroundSource(nullptr);
    flatground::Leave();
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
  Start("1");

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

// A lorry on the ground (flat, at 0) 1.5 km ahead, the
// aircraft at 250 m in a spell on the ground: it runs in at the lorry, fires
// within gun range and breaks off before the ground.
TEST_F(ChasePilotFlightTest, InASpellOnTheGroundItMakesAShallowPassAtALorry) {
  AirItem& me = Flying(25000);
  MobileItem& lorry = Lorry(150000);
  ASSERT_TRUE(GroundSpell(me));
  SetFlightMode(TheFlightModel, &me, true);
  fired = firedOutOfRange = false;
  watchedTarget = &lorry;
  Start("ground");
  double nearest = 1e12;
  std::int32_t lowest = me.Y;
  for (int step = 0; step < 1000; ++step) {
    lowest = std::min(lowest, Fly(me, 1));
    nearest = std::min(nearest, std::hypot(double(lorry.X) - me.X, double(lorry.Z) - me.Z));
  }
  watchedTarget = nullptr;
  EXPECT_TRUE(fired) << "nearest " << nearest / 100 << " m";
  EXPECT_FALSE(firedOutOfRange);
  EXPECT_GT(lowest, 2000) << "it came down to " << lowest / 100 << " m";
  EXPECT_LT(nearest, 30000);
}

// Without the word "ground" it has no spells on the ground: the same lorry
// ahead, and nothing in the air, it only levels out.
TEST_F(ChasePilotFlightTest, WithoutItsSpellsOnTheGroundItLeavesTheLorryAlone) {
  AirItem& me = Flying(30000);
  Lorry(150000);
  SetFlightMode(TheFlightModel, &me, true);
  fired = firedOutOfRange = false;
  Start("1");
  EXPECT_GT(Fly(me, 1000), 25000);
  EXPECT_FALSE(fired);
}

// Right above a lorry, 1 km up, the line of sight too steep for a pass: it
// flies out and down first, and holds its fire.
TEST_F(ChasePilotFlightTest, RightAboveTheTargetItFliesOutBeforeItsPass) {
  AirItem& me = Flying(100000);
  const MobileItem& lorry = Lorry(5000);
  SetFlightMode(TheFlightModel, &me, true);
  fired = firedOutOfRange = false;
  Start("trace,ground");
  Fly(me, 600);
  EXPECT_FALSE(fired);
  EXPECT_GT(std::hypot(double(lorry.X) - me.X, double(lorry.Z) - me.Z), 60000);
  EXPECT_LT(me.Y, 90000);
}

// A whole spell from the height of a melee: 1.5 km up with a lorry 1 km
// off, in three minutes it circles down, passes at the lorry firing in
// range, comes round and passes again, and never comes near the ground.
TEST_F(ChasePilotFlightTest, FromHighAboveItCirclesDownAndPassesAgainAndAgain) {
  AirItem& me = Flying(150000);
  me.throttle = 100;
  watchedTarget = &Lorry(-100000);
  SetFlightMode(TheFlightModel, &me, true);
  fired = firedOutOfRange = false;
  Start("ground");
  int bursts = 0, quiet = 1000;  // steps since it last fired
  std::int32_t lowest = me.Y;
  for (int step = 0; step < 6000; ++step) {
    fired = false;
    lowest = std::min(lowest, Fly(me, 1));
    if (fired && quiet > 300) ++bursts;
    quiet = fired ? 0 : quiet + 1;
  }
  watchedTarget = nullptr;
  EXPECT_GE(bursts, 2);
  EXPECT_FALSE(firedOutOfRange);
  EXPECT_GT(lowest, 3000) << "it came down to " << lowest / 100 << " m";
}

}  // namespace
