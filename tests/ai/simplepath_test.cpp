// The simplified path: its steering, its motion and its manoeuvres.
#include "ai/simplepath.h"

#include <cstdlib>
#include <vector>

#include "ai/manoeuvre.h"
#include "ai/routines.h"
#include "simfixture.h"

namespace {

using Routine = void (*)(AirItem&);

class SimplePathTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    SetTerrainContactSource(NoContact);
    SetGroundUnderSource(NoGroundUnder);
    SetSimpleGroundSource(FlatGround);
    groundHeight = 0;
    // A dither of 60: the type's speed steps are 1 a step.
    Clock.gameTime = 30;
  }
  void TearDown() override {
    SetSimpleGroundSource(nullptr);
    SimTest::TearDown();
  }
  static std::int32_t FlatGround(const Item&, std::uint16_t, std::uint16_t) { return groundHeight; }

  // A fighter in a kind, level at a height, heading north at a fair speed.
  AirItem& Fighter(std::int32_t y, std::uint8_t kind = MANOEUVRE_SELECT) {
    AirItem& a = Aircraft(0, y, 0);
    a.speed = 400;
    a.throttle = 80;
    a.fuel = a.type->fuelCapacity;  // a dry tank would close the throttle
    a.skillByte = 8;
    a.phase = 0x10;
    a.SetManoeuvreKind(kind);
    return a;
  }
  void Measure(AirItem& a) {
    if (a.target) RangeBearingToPoint(a, a.target->X, a.target->Y, a.target->Z);
  }
  // One step as the simplified path runs it: measure, routine, motion.
  void Step(AirItem& a, Routine r) {
    Measure(a);
    r(a);
    SimplifiedMotion(a);
  }
  // Steps while the kind stays; the number of steps it took to change, or 0
  // when it had not changed after the limit.
  int StepsUntilKindChanges(AirItem& a, Routine r, int limit) {
    const std::uint8_t kind = a.ManoeuvreKind();
    for (int n = 1; n <= limit; ++n) {
      Step(a, r);
      if (a.ManoeuvreKind() != kind) return n;
    }
    return 0;
  }

  static inline std::int32_t groundHeight = 0;
};

TEST_F(SimplePathTest, SetThrottleSimpleNeverLeavesMoreThanEighty) {
  const struct {
    int value;
    std::int16_t before, after;
  } cases[] = {
      {100, 0, 80},  {90, 50, 80}, {50, 80, 50},    {0, 80, 0},  // settings, the full value 80
      {-100, 0, 80}, {-100, 1, 1}, {-100, 100, 80},              // opens only a closed throttle
      {-1, 80, 0},   {-1, 79, 79}, {-1, 100, 80},   {-1, 0, 0},  // closes only a throttle at 80
  };
  for (const auto& c : cases) {
    AirItem& a = Fighter(100000);
    a.throttle = c.before;
    SetThrottleSimple(a, c.value);
    EXPECT_EQ(a.throttle, c.after) << c.value << " from " << c.before;
  }
}

// The climb step moves the path pitch first (136 a step for the type, or
// onto a goal nearer than that); the bank limit reads the pitch it left.
TEST_F(SimplePathTest, SimplePursuitControlsLimitsTheBankInASteepClimb) {
  const struct {
    std::uint16_t fmPitch;  // before the climb step
    std::int16_t d;
    std::int16_t wantBank;
    std::uint16_t pitchAfter;
    std::int16_t bankAfter;
  } cases[] = {
      {908, 1, 8000, 909, 8000},                                    // 909: not yet a climb that limits
      {909, 1, 8000, 910, 6547},                                    // (8000 - 3641) x 1821 / 2731 + 3641
      {909, 1, -8000, 910, -6547},                                  // the sign stays
      {1820, 1, 8000, 1821, 5093},                                  // (8000 - 3641) x 910 / 2731 + 3641
      {2867, 1, 8000, 2731, 3641},                                  // past 2730 the climb goal is level: down to 2731
      {2868, 1, 8000, 2732, 3641},                                  // 2732 and more: 20 degrees
      {1820, 0, 8000, 1820, 8000},                                  // no climb wanted: no limit
      {1820, -100, 8000, 1720, 8000}, {1820, 1, 3641, 1821, 3641},  // 20 degrees or less is never limited
  };
  for (const auto& c : cases) {
    AirItem& a = Fighter(100000);
    a.speed = 600;  // an angle of attack of 0 at this speed
    a.fmPitch = c.fmPitch;
    a.wantBank = c.wantBank;
    SimplePursuitControls(a, c.d);
    EXPECT_EQ(a.fmPitch, c.pitchAfter) << c.fmPitch << " " << c.d;
    EXPECT_EQ(a.wantBank, c.bankAfter) << c.fmPitch << " " << c.d << " " << c.wantBank;
    // The roll moves toward the bank by at most the type's rate.
    const std::int32_t step = 10923 * 3 / 100;
    EXPECT_EQ(static_cast<std::int16_t>(a.Roll), c.bankAfter > 0 ? step : -step);
  }
}

TEST_F(SimplePathTest, SimplePursuitControlsBeyondTheAngleOfAttackOnlyLevels) {
  AirItem& a = Fighter(100000);
  a.speed = 600;
  a.fmPitch = 1000;
  a.aoa = static_cast<std::uint16_t>(-(ManoeuvreAoALimit + 1));  // the magnitude counts
  a.wantBank = 8000;
  SimplePursuitControls(a, 500);
  EXPECT_EQ(a.fmPitch, 1000 - 136);  // toward level, not up
  EXPECT_EQ(a.Roll, 0);              // no roll at all
  EXPECT_EQ(a.wantBank, 8000);
}

// Ground avoidance: an aim below 1500 feet with the pursuer less than 300
// feet above the ground under it; any target, the player's too.
TEST_F(SimplePathTest, PursuePointSimpleClimbsAwayLowOverTheGround) {
  const struct {
    std::int32_t y, ground, aimY;
    bool playerTarget;
    bool avoids;
  } cases[] = {
      {9000, 0, 5000, false, true},      {9000, 0, 5000, true, true},
      {19000, 10000, 5000, false, true},  // 9000 above its own ground
      {9144, 0, 5000, false, false},      // 300 feet exactly: pursues
      {9000, 0, 45720, false, false},     // the aim is not low
      {20000, 0, 5000, false, false},
  };
  for (const auto& c : cases) {
    groundHeight = c.ground;
    AirItem& a = Fighter(c.y);
    a.throttle = 50;
    a.fmPitch = 0;
    a.Roll = 2000;
    a.wantBank = 2000;
    AirItem& t = Aircraft(30000, c.aimY, 40000);
    t.Heading = 16384;
    a.target = &t;
    if (c.playerTarget) player = &t;
    Measure(a);
    const std::int32_t point[3] = {t.X, t.Y, t.Z};
    PursuePointSimple(a, 30480, point);
    if (c.avoids) {
      EXPECT_EQ(a.throttle, 100) << c.y << " " << c.aimY;
      EXPECT_EQ(a.fmPitch, 136) << c.y;  // toward 5 degrees
      EXPECT_EQ(a.Roll, 2000 - 327) << c.y;
    } else {
      EXPECT_EQ(a.throttle, 50) << c.y << " " << c.aimY;
      EXPECT_GT(a.wantBank, 0) << c.y;  // turning right toward the target
    }
    player = nullptr;
  }
}

TEST_F(SimplePathTest, SimplifiedMotionTurnsFromTheBank) {
  for (const std::int16_t roll : {5461, -5461}) {
    AirItem& a = Fighter(100000);
    a.Roll = static_cast<std::uint16_t>(roll);
    for (int i = 0; i < 10; ++i) SimplifiedMotion(a);
    const std::int32_t turned = static_cast<std::int16_t>(a.Heading);
    EXPECT_GT(roll > 0 ? turned : -turned, 100) << roll;
    EXPECT_EQ(a.fmHeading, a.Heading);
    EXPECT_EQ(a.fmRoll, a.Roll);
    EXPECT_EQ(roll > 0 ? a.turnRate > 0 : a.turnRate < 0, true);
  }
}

TEST_F(SimplePathTest, SimplifiedMotionKeepsHeightInLevelFlight) {
  AirItem& a = Fighter(100000);
  const std::int32_t demand = a.type->maxLevelSpeed * 7 / 8;
  for (int i = 0; i < 300; ++i) SimplifiedMotion(a);
  EXPECT_EQ(a.Y, 100000);
  EXPECT_EQ(a.X, 0);
  EXPECT_GT(a.Z, 300 * 119);   // north at 40 m/s or more
  EXPECT_EQ(a.speed, demand);  // the throttle's demand
  EXPECT_EQ(a.speedMm, a.speed * 100);
  EXPECT_TRUE(a.uidWord & ITEM_MOVED);
}

// A closed throttle slows toward 134, twice as fast close to the target.
TEST_F(SimplePathTest, SimpleSpeedWithAClosedThrottleClose) {
  const std::int32_t step = 1;
  for (const std::int32_t range : {6999, 7000}) {
    AirItem& a = Fighter(100000);
    a.throttle = 10;
    MoveTarget.targetRange = range;
    SimpleSpeed(a);
    EXPECT_EQ(a.speed, 400 - (range < 7000 ? 2 : 1) * step) << range;
  }
  // Diving, the demand follows the pitch above the climb speed.
  AirItem& d = Fighter(100000);
  d.speed = 100;
  d.fmPitch = static_cast<std::uint16_t>(-3641);
  d.Pitch = d.fmPitch;
  MoveTarget.targetRange = 100000;
  SimpleSpeed(d);
  EXPECT_EQ(d.speed, 100 + step);
}

// Timed manoeuvres: steps from the set-up until the kind changes, and what
// it changes to. The step is 3 hundredths.
TEST_F(SimplePathTest, TimedRoutinesRunTheirTimers) {
  const struct {
    const char* name;
    Routine routine;
    std::uint8_t kind;
    std::int32_t y;
    int steps;
    std::uint8_t next;
    std::int16_t throttle;
  } cases[] = {
      {"look round", simplepath::LookRound, MANOEUVRE_LOOKROUND, 100000, 2000, MANOEUVRE_TOPCOVER, 80},
      {"turning fight", simplepath::TurningFight, MANOEUVRE_TURNINGFIGHT, 100000, 501, 0, 80},
      {"straight and level", simplepath::StraightAndLevel, MANOEUVRE_STRAIGHTANDLEVEL, 100000, 667, 0, 80},
      {"spin out", simplepath::SpinOut, MANOEUVRE_SPINOUT, 200000, 200 + 134, 0, 80},
      {"vertical loop", simplepath::VerticalLoop, MANOEUVRE_VERTICALLOOP, 100000, 334, 0, 100},
      {"stay with prey", simplepath::StayWithPrey, MANOEUVRE_STAYWITHPREY, 100000, 500, 0, 80},
      {"stay with prey low", simplepath::StayWithPrey, MANOEUVRE_STAYWITHPREY, 21335, 1, 0, 80},
      {"straight dive", simplepath::StraightDive, MANOEUVRE_STRAIGHTDIVE, 1000000, 667, 0, 80},
      {"straight dive low", simplepath::StraightDive, MANOEUVRE_STRAIGHTDIVE, 30479, 1, 0, 80},
      {"shoot to frighten", simplepath::ShootToFrighten, MANOEUVRE_SHOOTTOFRIGHTEN, 100000, 67, MANOEUVRE_TURNINGFIGHT,
       80},
      {"gain height", simplepath::GainHeight, MANOEUVRE_GAINHEIGHT, 100000, 667, 0, 80},
      {"mild scissors", simplepath::MildScissors, MANOEUVRE_MILDSCISSORS, 100000, 501, 0, 80},
  };
  for (const auto& c : cases) {
    AirItem& a = Fighter(c.y, c.kind);
    a.throttle = 0;
    // A target far ahead, flying away on the same heading.
    AirItem& t = Aircraft(0, c.y, 200000);
    t.speed = 400;
    a.target = &t;
    const std::uint16_t draws = Maths.count;
    EXPECT_EQ(StepsUntilKindChanges(a, c.routine, 3000), c.steps) << c.name;
    EXPECT_EQ(a.ManoeuvreKind(), c.next) << c.name;
    if (c.next != MANOEUVRE_TURNINGFIGHT) {
      EXPECT_EQ(a.throttle, c.throttle) << c.name;
    }
    // Only the look round and the loop draw, once each, for their side (the
    // bursts of the shooting draw for the target's reaction).
    const bool draws1 = c.routine == simplepath::LookRound || c.routine == simplepath::VerticalLoop;
    if (c.routine != simplepath::ShootToFrighten) {
      EXPECT_EQ(static_cast<std::uint16_t>(Maths.count - draws), draws1 ? 1 : 0) << c.name;
    }
  }
}

// Kind 19 loads no timer of its own.
TEST_F(SimplePathTest, ImmelmannTurnRunsOnTheTimerItInherits) {
  const struct {
    std::uint16_t timer;
    int steps;
  } cases[] = {{0, 1}, {3, 1}, {4, 2}, {300, 100}};
  for (const auto& c : cases) {
    AirItem& a = Fighter(100000, MANOEUVRE_IMMELMANNTURN);
    a.throttle = 100;
    a.moveTimer = c.timer;
    EXPECT_EQ(StepsUntilKindChanges(a, simplepath::ImmelmannTurn, 1000), c.steps) << c.timer;
    EXPECT_EQ(a.Phase(), 1);
    EXPECT_EQ(a.throttle, 80);
    EXPECT_GT(static_cast<std::int16_t>(a.fmPitch), 0) << c.timer;  // it climbed
  }
}

// The scissors never break off for the target's aspect or range; only the
// timer ends them, unless a leg is reached in the step it runs out.
TEST_F(SimplePathTest, ScissorsEndOnlyByTheTimer) {
  AirItem& a = Fighter(100000, MANOEUVRE_SCISSORS);
  AirItem& t = Aircraft(0, 100000, 40000);  // turned away and beyond 25000
  t.Heading = 0;
  a.target = &t;
  Measure(a);
  simplepath::Scissors(a);
  EXPECT_EQ(a.Phase(), 1);
  EXPECT_EQ(a.throttle, 80);
  EXPECT_EQ(a.wantHeading, 21845);
  // The legs alternate each time the heading comes within 18204.
  a.fmHeading = 21845 - 18203;
  Measure(a);
  simplepath::Scissors(a);
  EXPECT_EQ(a.Phase(), 2);
  EXPECT_EQ(a.wantHeading, 21845 - 18203 + 21845);
  a.fmHeading = 0;
  // Run out while no leg is reached: phase 3, done in the next step.
  a.moveTimer = 3;
  simplepath::Scissors(a);
  EXPECT_EQ(a.Phase(), 3);
  EXPECT_EQ(a.ManoeuvreKind(), MANOEUVRE_SCISSORS);
  simplepath::Scissors(a);
  EXPECT_EQ(a.ManoeuvreKind(), MANOEUVRE_SELECT);
  // Run out in the step a leg is reached: the next leg goes on.
  AirItem& b = Fighter(100000, MANOEUVRE_SCISSORS);
  b.target = &t;
  b.SetPhase(2);
  b.wantHeading = 100;
  b.moveTimer = 3;
  simplepath::Scissors(b);
  EXPECT_EQ(b.Phase(), 1);
  EXPECT_EQ(b.ManoeuvreKind(), MANOEUVRE_SCISSORS);
}

// Phases of the manoeuvres that end on the attitude they reach.
TEST_F(SimplePathTest, AttitudeRoutinesPassTheirPhases) {
  const struct {
    const char* name;
    Routine routine;
    std::uint8_t kind;
    std::vector<int> phases;  // the phases seen, in order
    std::int16_t throttle;    // at the end
    int maxSteps;
  } cases[] = {
      {"split-S", simplepath::Splits, MANOEUVRE_SPLITS, {1, 2}, 80, 400},
      // Wings level already: the zoom starts in the first step.
      {"zoom and drop", simplepath::ZoomAndDrop, MANOEUVRE_ZOOMANDDROP, {2, 3}, 80, 400},
      {"low yo-yo", simplepath::LowGYoYo, MANOEUVRE_LOWGYOYO, {1, 2}, 80, 600},
  };
  for (const auto& c : cases) {
    AirItem& a = Fighter(300000, c.kind);
    AirItem& t = Aircraft(20000, 280000, 20000);
    a.target = &t;
    std::vector<int> seen;
    int steps = 0;
    while (a.ManoeuvreKind() == c.kind && steps < c.maxSteps) {
      Step(a, c.routine);
      ++steps;
      if (seen.empty() || seen.back() != a.Phase()) seen.push_back(a.Phase());
    }
    EXPECT_EQ(a.ManoeuvreKind(), MANOEUVRE_SELECT) << c.name;
    EXPECT_EQ(seen, c.phases) << c.name;
    EXPECT_EQ(a.throttle, c.throttle) << c.name;
  }
}

TEST_F(SimplePathTest, SplitsRollsInvertedThenDives) {
  AirItem& a = Fighter(300000, MANOEUVRE_SPLITS);
  for (int i = 0; i < 400 && a.ManoeuvreKind() == MANOEUVRE_SPLITS; ++i) {
    Step(a, simplepath::Splits);
    if (a.Phase() == 1) {
      EXPECT_EQ(a.throttle, 80);
    }
    if (a.Phase() == 2 && a.ManoeuvreKind() == MANOEUVRE_SPLITS) {
      EXPECT_EQ(a.throttle, 0);
      EXPECT_GT(std::abs(static_cast<std::int16_t>(a.Roll)), 32768 - 1820 - 327);
    }
  }
  // Done with the nose well down, before the 15 seconds.
  EXPECT_EQ(a.ManoeuvreKind(), MANOEUVRE_SELECT);
  EXPECT_LT(static_cast<std::int16_t>(a.fmPitch), -12743);
  EXPECT_GT(a.moveTimer, 0);
}

TEST_F(SimplePathTest, TopCoverWingmanHoldsForEver) {
  AirItem& leader = Fighter(100000);
  for (const std::int32_t y : {90000, 110000}) {
    AirItem& a = Fighter(y, MANOEUVRE_TOPCOVER);
    a.slot = 1 << 5;
    a.groupLeader = &leader;
    for (int i = 0; i < 2001; ++i) simplepath::TopCover(a);
    EXPECT_EQ(a.Phase(), 2) << y;
    const std::uint16_t goal = MoveTarget.targetPitch;
    for (int i = 0; i < 5000; ++i) simplepath::TopCover(a);
    EXPECT_EQ(a.Phase(), 2) << y;
    EXPECT_EQ(a.ManoeuvreKind(), MANOEUVRE_TOPCOVER) << y;
    // Below its leader it levels off, else it climbs at 7 degrees.
    EXPECT_EQ(goal, y < 100000 ? 0 : 1274) << y;
    // The side drawn, its bank eased while the climb steepened.
    EXPECT_GE(std::abs(a.wantBank), 3641);
    EXPECT_LE(std::abs(a.wantBank), 5462);
  }
}

TEST_F(SimplePathTest, GoingHomeWithoutAHome) {
  // Dive for home: bearing 0, and the target's range for the home's.
  AirItem& a = Fighter(100000, MANOEUVRE_DIVEFORHOME);
  a.Heading = a.fmHeading = 16384;
  AirItem& t = Aircraft(0, 100000, 100000);
  a.target = &t;
  Measure(a);
  simplepath::DiveForHome(a);
  EXPECT_EQ(a.ManoeuvreKind(), MANOEUVRE_SELECT);  // the target is within a mile
  EXPECT_LT(a.wantBank, 0);                        // turning left, toward north

  // With a home beyond the mile it keeps going, turning toward it.
  AirItem& b = Fighter(100000, MANOEUVRE_DIVEFORHOME);
  AirItem& far = Aircraft(0, 100000, 100000);
  Item home{};
  home.X = 400000;
  home.Z = 0;
  b.target = &far;
  b.home = &home;
  Measure(b);
  simplepath::DiveForHome(b);
  EXPECT_EQ(b.ManoeuvreKind(), MANOEUVRE_DIVEFORHOME);
  EXPECT_GT(b.wantBank, 0);  // east: a right turn
  EXPECT_EQ(static_cast<std::int16_t>(b.fmPitch), -136);

  // Climb for home: ends once the target is beyond 250000.
  AirItem& c = Fighter(100000, MANOEUVRE_CLIMBFORHOME);
  AirItem& gone = Aircraft(0, 100000, 250001);
  c.target = &gone;
  Measure(c);
  simplepath::ClimbForHome(c);
  EXPECT_EQ(c.ManoeuvreKind(), MANOEUVRE_SELECT);
  EXPECT_EQ(c.wantHeading, 0);
}

TEST_F(SimplePathTest, GainHeightTurnsToTheFightWhenAttacked) {
  AirItem& a = Fighter(100000, MANOEUVRE_GAINHEIGHT);
  AirItem& t = Aircraft(0, 100000, 20000);
  a.target = &t;
  t.attacker = &a;
  Measure(a);
  simplepath::GainHeight(a);
  EXPECT_EQ(a.ManoeuvreKind(), MANOEUVRE_TURNINGFIGHT);
  EXPECT_EQ(a.Phase(), 1);
  EXPECT_EQ(a.moveTimer, 1500);
  // Not attacked: the climbing turn on the side it was turning.
  for (const std::int32_t rate : {0, 1}) {
    AirItem& b = Fighter(100000, MANOEUVRE_GAINHEIGHT);
    b.target = &t;
    b.turnRate = rate;
    simplepath::GainHeight(b);
    EXPECT_EQ(b.wantBank, rate < 1 ? -3641 : 3641);
    EXPECT_EQ(b.moveTimer, 2000 - 3);
  }
}

// Exits and phase changes of one step, from a set-up: the fighter at the
// origin heading north, its target placed by the case.
TEST_F(SimplePathTest, RoutinesLeaveTheirPhasesOnTheirTests) {
  struct Case {
    const char* name;
    Routine routine;
    std::uint8_t kind, phase;
    std::int32_t tx, ty, tz;  // the target, from the fighter at height 100000
    std::uint16_t tHeading;   // the target's heading
    std::int16_t speed;       // the fighter's
    std::uint8_t kindAfter, phaseAfter;
  };
  const std::int32_t h = 100000;
  const Case cases[] = {
      {"head-on, target behind", simplepath::HeadOnOffset, MANOEUVRE_HEADONOFFSET, 0, 0, h, -20000, 32768, 400,
       MANOEUVRE_SELECT, 1},
      {"head-on, closing", simplepath::HeadOnOffset, MANOEUVRE_HEADONOFFSET, 0, 0, h, 20000, 32768, 400,
       MANOEUVRE_HEADONOFFSET, 1},
      {"head-on, close: offset", simplepath::HeadOnOffset, MANOEUVRE_HEADONOFFSET, 0, 0, h, 7999, 32768, 400,
       MANOEUVRE_HEADONOFFSET, 2},
      {"head-on, offset: passed", simplepath::HeadOnOffset, MANOEUVRE_HEADONOFFSET, 2, 20000, h, 0, 32768, 400,
       MANOEUVRE_HEADONOFFSET, 3},
      {"stand on tail, slow", simplepath::StandOnTail, MANOEUVRE_STANDONTAIL, 0, 0, h + 5000, 10000, 0, 245,
       MANOEUVRE_SELECT, 1},
      {"stand on tail", simplepath::StandOnTail, MANOEUVRE_STANDONTAIL, 0, 0, h + 5000, 10000, 0, 246,
       MANOEUVRE_STANDONTAIL, 1},
      {"dive and zoom, target level", simplepath::DiveAndZoom, MANOEUVRE_DIVEANDZOOM, 0, 0, h, 40000, 0, 400,
       MANOEUVRE_SELECT, 1},
      {"dive and zoom, target below", simplepath::DiveAndZoom, MANOEUVRE_DIVEANDZOOM, 0, 0, h - 20000, 20000, 0, 400,
       MANOEUVRE_DIVEANDZOOM, 2},
      {"dive and zoom, far below", simplepath::DiveAndZoom, MANOEUVRE_DIVEANDZOOM, 0, 0, h - 20000, 40000, 0, 400,
       MANOEUVRE_DIVEANDZOOM, 1},
      {"go home, target close", simplepath::GoHome, MANOEUVRE_GOHOME, 1, 0, h, -14999, 0, 400, MANOEUVRE_SELECT, 1},
      {"go home", simplepath::GoHome, MANOEUVRE_GOHOME, 1, 0, h, -20000, 0, 400, MANOEUVRE_GOHOME, 1},
      {"go home, target gone", simplepath::GoHome, MANOEUVRE_GOHOME, 0, 0, h, -390001, 0, 400, MANOEUVRE_SELECT, 1},
      {"move away, set-up", simplepath::MoveAway, MANOEUVRE_MOVEAWAY, 0, 0, h, 20000, 0, 400, MANOEUVRE_MOVEAWAY, 1},
      {"move away, turned", simplepath::MoveAway, MANOEUVRE_MOVEAWAY, 1, 0, h, -20000, 0, 400, MANOEUVRE_MOVEAWAY, 2},
      {"move away, turning", simplepath::MoveAway, MANOEUVRE_MOVEAWAY, 1, 0, h, 20000, 0, 400, MANOEUVRE_MOVEAWAY, 1},
  };
  for (const Case& c : cases) {
    AirItem& a = Fighter(h, c.kind);
    a.SetPhase(c.phase);
    a.moveTimer = 1000;
    a.speed = c.speed;
    a.skillByte = 10;
    AirItem& t = Aircraft(c.tx, c.ty, c.tz);
    t.Heading = t.fmHeading = c.tHeading;
    t.speed = 400;
    a.target = &t;
    Measure(a);
    const std::uint16_t roll = a.Roll;
    c.routine(a);
    EXPECT_EQ(a.ManoeuvreKind(), c.kindAfter) << c.name;
    EXPECT_EQ(a.Phase(), c.phaseAfter) << c.name;
    if (c.routine == simplepath::MoveAway && c.phase == 0) {
      EXPECT_EQ(a.Roll, roll) << "no steering in the set-up";
      EXPECT_EQ(a.moveTimer, 2000);
    }
  }
}

// The spin out kicks the rudder to the side it was turning and banks 45
// degrees; the recovery centres it.
TEST_F(SimplePathTest, SpinOutRudderFollowsTheTurn) {
  for (const std::int32_t rate : {-5, 0, 5}) {
    AirItem& a = Fighter(200000, MANOEUVRE_SPINOUT);
    a.turnRate = rate;
    simplepath::SpinOut(a);
    EXPECT_EQ(a.rudder, rate <= 0 ? -32767 : 32767) << rate;
    EXPECT_EQ(a.wantBank, 8192);
    EXPECT_EQ(a.throttle, 1);
    EXPECT_EQ(a.Phase(), 1);
    a.moveTimer = 3;
    simplepath::SpinOut(a);
    EXPECT_EQ(a.Phase(), 2);
    EXPECT_EQ(a.rudder, 0);
    EXPECT_EQ(a.wantBank, 0);
    EXPECT_EQ(a.moveTimer, 400);
  }
}

}  // namespace
