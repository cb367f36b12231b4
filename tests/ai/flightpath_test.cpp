// The flight-model path's manoeuvres: their phases and exits, the pursuit's
// ground avoidance, the gun attack's tolerances and bursts, the group tests
// and the simplified fight of movecode 11 flying a routine.
#include "ai/flightpath.h"

#include <functional>
#include <string>
#include <vector>

#include "3d/animdata.h"
#include "ai/manoeuvre.h"
#include "ai/messages.h"
#include "ai/routines.h"
#include "movecode/achandlers.h"
#include "movecode/automove.h"
#include "movecode/flyground.h"
#include "movecode/handlers.h"
#include "movecode/impacts.h"
#include "simfixture.h"

namespace {

constexpr std::uint8_t kCombat = 57;
constexpr std::int32_t kHigh = 200000;  // well above every height test of the routines
constexpr int kAnimBytes = 128;

// Four gun stores at the aircraft, each with the rounds given.
std::uint8_t stores[4][WEAPON_STORE_SIZE];
int storeCount = 0;
std::uint8_t* TestStore(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  if (n >= storeCount) return nullptr;
  x = item.X;
  y = item.Y;
  z = item.Z;
  return stores[n];
}
void LoadGuns(int count, int rounds) {
  storeCount = count;
  for (auto& s : stores) {
    for (auto& b : s) b = 0;
    s[STORE_ROUND_COUNT] = static_cast<std::uint8_t>(rounds);
    s[STORE_ROUND_COUNT + 1] = static_cast<std::uint8_t>(rounds >> 8);
  }
}
void SetRounds(int n, int rounds) {
  stores[n][STORE_ROUND_COUNT] = static_cast<std::uint8_t>(rounds);
  stores[n][STORE_ROUND_COUNT + 1] = static_cast<std::uint8_t>(rounds >> 8);
}
int Rounds(int n) { return stores[n][STORE_ROUND_COUNT] | (stores[n][STORE_ROUND_COUNT + 1] << 8); }

int TestAnimData(Item& item) {
  item.AnimData = AllocAnimData(kAnimBytes);
  return kAnimBytes;
}
int TestHeaderWord(int, int word) { return word == 1 ? 10 : 0; }
std::int32_t SeaLevel(const Item&) { return 0; }
std::int32_t FlatUnder(const Item&, std::uint16_t, std::uint16_t) { return 0; }

class FlightPathTest : public TransientSimTest {
 protected:
  void SetUp() override {
    TransientSimTest::SetUp();
    InitManoeuvreLimits();
    SetTransientShapeSource({TestAnimData, TestHeaderWord, nullptr, SeaLevel});
    ResetTransientManager(Transients);
    SetPursuitGroundSource(SeaLevel);
    SetGunStoreSource(TestStore);
    LoadGuns(2, 100);
    ClearMessageQueue(ThePersons.messages);
    MoveWorld = &world;
  }
  void TearDown() override {
    EndTransients(Transients);
    SetGunStoreSource(nullptr);
    SetPursuitGroundSource(nullptr);
    TransientSimTest::TearDown();
  }

  // A fighter in combat flying level north at a fighting speed.
  AirItem& Fighter(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t kind = MANOEUVRE_TURNINGFIGHT) {
    AirItem& a = Aircraft(x, y, z);
    a.SetMoveCode(kCombat);
    a.SetManoeuvreKind(kind);
    a.skillByte = 8;
    a.speed = 500;
    a.throttle = 100;
    return a;
  }
  // Measures a's target as the step does before the routine.
  static void Measure(const AirItem& a) { RangeBearingToPoint(a, a.target->X, a.target->Y, a.target->Z); }

  // Kills and frees the bullets of the last case; the sources stay.
  void ClearBullets() {
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->MoveCode() != TRANSIENT_DEAD) KillTransient(Transients, *t);
    PurgeTransients(Transients, world);
  }
  static int Bullets() {
    int n = 0;
    for (const TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->MoveCode() != TRANSIENT_DEAD && t->shape == GUN_BULLET_SHAPE) ++n;
    return n;
  }
  // Runs a routine step by step (measuring the target first, as the step
  // does) until the kind changes; answers the steps it took, or -1.
  static int RunUntilKindChanges(AirItem& a, void (*routine)(AirItem&), int most) {
    const std::uint8_t kind = a.ManoeuvreKind();
    for (int i = 1; i <= most; ++i) {
      if (a.target) Measure(a);
      routine(a);
      if (a.ManoeuvreKind() != kind) return i;
    }
    return -1;
  }
};

// Timed routines end on their timers (step 3: a timer of t hundredths runs
// out in the t/3-th step) and end in the kind the table says; the look
// round always hands over to top cover and draws once.
TEST_F(FlightPathTest, TimedRoutinesEndOnTheirTimers) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    void (*routine)(AirItem&);
    int steps;
    std::uint8_t next;
    int draws;
  };
  const Case cases[] = {
      {"look round", MANOEUVRE_LOOKROUND, flightpath::LookRound, 500, MANOEUVRE_TOPCOVER, 1},
      {"barrel roll", MANOEUVRE_BARRELROLL, flightpath::BarrelRoll, 134, MANOEUVRE_SELECT, 0},
      {"straight and level", MANOEUVRE_STRAIGHTANDLEVEL, flightpath::StraightAndLevel, 667, MANOEUVRE_SELECT, 0},
      {"sideslip", MANOEUVRE_SIDESLIP, flightpath::SideSlip, 334, MANOEUVRE_SELECT, 0},
      {"straight dive", MANOEUVRE_STRAIGHTDIVE, flightpath::StraightDive, 667, MANOEUVRE_SELECT, 0},
      {"shoot to frighten", MANOEUVRE_SHOOTTOFRIGHTEN, flightpath::ShootToFrighten, 67, MANOEUVRE_TURNINGFIGHT, 0},
      {"climb", MANOEUVRE_CLIMB, flightpath::Climb, 667, MANOEUVRE_SELECT, 0},
      // Their phase 0 only sets up: the timer starts a step later.
      {"move away", MANOEUVRE_MOVEAWAY, flightpath::MoveAway, 668, MANOEUVRE_SELECT, 0},
      {"follow next", MANOEUVRE_FOLLOWNEXT, flightpath::FollowNext, 501, MANOEUVRE_SELECT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AirItem& a = Fighter(0, kHigh, 0, c.kind);
    AirItem& t = Fighter(0, kHigh + 20000, 90000);  // far above and ahead: no chase, no shot
    a.target = &t;
    Maths.ResetRandom();
    const std::uint16_t before = Maths.count;
    EXPECT_EQ(RunUntilKindChanges(a, c.routine, 2000), c.steps);
    EXPECT_EQ(a.ManoeuvreKind(), c.next);
    if (c.next != MANOEUVRE_SELECT) {
      EXPECT_EQ(a.Phase(), 0) << "the next kind starts from its beginning";
    }
    if (c.kind != MANOEUVRE_SHOOTTOFRIGHTEN) {
      EXPECT_EQ(Maths.count - before, c.draws);
    }
  }
}

// The look round banks to the side its draw gives; a top-cover wingman
// climbs for a minute and then circles for ever, level below its leader.
TEST_F(FlightPathTest, TopCoverWingmanCirclesForEver) {
  AirItem& leader = Fighter(0, kHigh, 0, MANOEUVRE_TOPCOVER);
  AirItem& wing = Fighter(5000, kHigh - 1000, 0, MANOEUVRE_TOPCOVER);
  wing.slot = 1 << 5;
  wing.leader = &leader;
  wing.groupLeader = &leader;
  leader.next = &wing;
  flightpath::TopCover(wing);
  EXPECT_EQ(wing.Phase(), 1);
  EXPECT_EQ(wing.throttle, 100);
  EXPECT_TRUE(wing.wantBank == 5462 || wing.wantBank == -5461);
  for (int i = 0; i < 6000; ++i) flightpath::TopCover(wing);
  EXPECT_EQ(wing.ManoeuvreKind(), MANOEUVRE_TOPCOVER);
  EXPECT_EQ(wing.Phase(), 2);
  EXPECT_EQ(wing.MoveCode(), kCombat);
  EXPECT_EQ(MoveTarget.targetPitch, 0) << "below its leader it holds level";
  wing.Y = kHigh + 1000;
  flightpath::TopCover(wing);
  EXPECT_EQ(MoveTarget.targetPitch, 1456);
}

// The group's first aircraft in top cover: after two minutes with nobody of
// its group fighting near it the group leaves combat and, for the player's
// group with a wingman, says it has regrouped; a fighting wingman near by
// keeps it circling.
TEST_F(FlightPathTest, TopCoverLeaderRegroupsWhenTheFightIsOver) {
  struct Case {
    const char* name;
    std::uint8_t wingKind;
    std::int32_t wingDistance;
    bool playerGroup;
    bool regrouped;
    bool message;
  };
  const Case cases[] = {
      {"wingman fighting near", MANOEUVRE_TURNINGFIGHT, 100000, true, false, false},
      {"wingman fighting far off", MANOEUVRE_TURNINGFIGHT, 400000, true, true, true},
      {"wingman in top cover", MANOEUVRE_TOPCOVER, 100000, true, true, true},
      {"another group", MANOEUVRE_TOPCOVER, 100000, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMessageQueue(ThePersons.messages);
    ScoreTally tally{};
    tally.priority = c.playerGroup ? TALLY_PLAYER_GROUP : 2;
    AirItem& lead = Fighter(0, kHigh, 0, MANOEUVRE_TOPCOVER);
    AirItem& wing = Fighter(c.wingDistance, kHigh, 0, c.wingKind);
    wing.slot = 1 << 5;
    wing.leader = &lead;
    wing.groupLeader = &lead;
    lead.next = &wing;
    lead.tally = wing.tally = &tally;
    for (int i = 0; i < 2000 + 2000 + 1; ++i) flightpath::TopCover(lead);
    EXPECT_EQ(lead.MoveCode() != kCombat, c.regrouped);
    EXPECT_EQ(lead.Phase(), c.regrouped ? 3 : 2);
    EXPECT_EQ(ThePersons.messages.entries[0].kind != 0, c.message);
  }
}

// One step of a routine from a set-up geometry: the exits that do not wait
// for a timer.
TEST_F(FlightPathTest, RoutinesLeaveOnTheirConditions) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    void (*routine)(AirItem&);
    std::uint8_t phase;
    std::function<void(AirItem& a, AirItem& t)> setup;
    std::uint8_t kindAfter;
    std::uint8_t phaseAfter;
  };
  auto behind = [](AirItem& a, AirItem& t) {  // the target's tail toward us, 10000 ahead
    t.Z = a.Z + 10000;
  };
  auto facing = [](AirItem& a, AirItem& t) {  // the target faces us
    t.Z = a.Z + 10000;
    t.fmHeading = 32768;
  };
  const Case cases[] = {
      {"scissors phase 2 without aspect", MANOEUVRE_SCISSORS, flightpath::Scissors, 2, behind, MANOEUVRE_SELECT, 2},
      {"scissors phase 2 facing", MANOEUVRE_SCISSORS, flightpath::Scissors, 2, facing, MANOEUVRE_SCISSORS, 2},
      {"scissors phase 1 without aspect", MANOEUVRE_SCISSORS, flightpath::Scissors, 1, behind, MANOEUVRE_SCISSORS, 1},
      {"scissors phase 2 beyond 25000", MANOEUVRE_SCISSORS, flightpath::Scissors, 2,
       [](AirItem& a, AirItem& t) {
         t.Z = a.Z + 26000;
         t.fmHeading = 32768;
       },
       MANOEUVRE_SELECT, 2},
      {"mild scissors phase 2 without aspect", MANOEUVRE_MILDSCISSORS, flightpath::MildScissors, 2, behind,
       MANOEUVRE_MILDSCISSORS, 3},
      {"mild scissors phase 3", MANOEUVRE_MILDSCISSORS, flightpath::MildScissors, 3, facing, MANOEUVRE_SELECT, 3},
      {"head-on offset without a head-on", MANOEUVRE_HEADONOFFSET, flightpath::HeadOnOffset, 0, behind,
       MANOEUVRE_SELECT, 1},
      {"head-on offset close", MANOEUVRE_HEADONOFFSET, flightpath::HeadOnOffset, 0,
       [](AirItem& a, AirItem& t) {
         t.Z = a.Z + 7000;
         t.fmHeading = 32768;
       },
       MANOEUVRE_HEADONOFFSET, 2},
      {"stay with prey too low", MANOEUVRE_STAYWITHPREY, flightpath::StayWithPrey, 1,
       [](AirItem& a, AirItem& t) {
         a.Y = 21335;
         t.Y = 21335;
         t.Z = 10000;
         a.moveTimer = 1000;
       },
       MANOEUVRE_SELECT, 1},
      {"dive for home: target beyond 185196", MANOEUVRE_DIVEFORHOME, flightpath::DiveForHome, 0,
       [](AirItem& a, AirItem& t) { t.Z = a.Z + 185300; }, MANOEUVRE_SELECT, 0},
      {"dive for home low, target near", MANOEUVRE_DIVEFORHOME, flightpath::DiveForHome, 0,
       [](AirItem& a, AirItem& t) {
         a.Y = t.Y = 30000;
         t.Z = a.Z + 100000;
       },
       MANOEUVRE_SELECT, 0},
      {"dive for home high, home within 185196", MANOEUVRE_DIVEFORHOME, flightpath::DiveForHome, 0,
       [](AirItem& a, AirItem& t) {
         t.Z = a.Z + 185000;
         a.home = &t;
         t.Y = a.Y;
       },
       MANOEUVRE_SELECT, 0},
      {"go home: target within 15000", MANOEUVRE_GOHOME, flightpath::GoHome, 1,
       [](AirItem& a, AirItem& t) {
         t.Z = a.Z + 14000;
         a.moveTimer = 400;
       },
       MANOEUVRE_SELECT, 1},
      {"go home: target beyond 390000", MANOEUVRE_GOHOME, flightpath::GoHome, 0,
       [](AirItem& a, AirItem& t) { t.Z = a.Z + 391000; }, MANOEUVRE_SELECT, 1},
      {"climb for home: target beyond 250000", MANOEUVRE_CLIMBFORHOME, flightpath::ClimbForHome, 1,
       [](AirItem& a, AirItem& t) { t.Z = a.Z + 251000; }, MANOEUVRE_SELECT, 1},
      {"straight dive below 30480", MANOEUVRE_STRAIGHTDIVE, flightpath::StraightDive, 1,
       [](AirItem& a, AirItem& t) {
         a.Y = 30000;
         t.Z = 50000;
         a.moveTimer = 1000;
       },
       MANOEUVRE_SELECT, 1},
      {"accidental spin out goes on as a spin out", MANOEUVRE_ACCIDENTALSPINOUT, flightpath::AccidentalSpinOut, 0,
       behind, MANOEUVRE_SPINOUT, 2},
      {"gain height as the target's attacker", MANOEUVRE_GAINHEIGHT, flightpath::GainHeight, 0,
       [](AirItem& a, AirItem& t) {
         t.Z = a.Z + 50000;
         t.attacker = &a;
       },
       MANOEUVRE_TURNINGFIGHT, 1},
      {"gain height otherwise", MANOEUVRE_GAINHEIGHT, flightpath::GainHeight, 0,
       [](AirItem& a, AirItem& t) {
         a.Y = 100000;
         t.Z = a.Z + 50000;
       },
       MANOEUVRE_GAINHEIGHT, 1},
      {"dive and zoom: target not below", MANOEUVRE_DIVEANDZOOM, flightpath::DiveAndZoom, 0,
       [](AirItem& a, AirItem& t) {
         t.Z = a.Z + 50000;
         t.Y = a.Y + 1000;
       },
       MANOEUVRE_SELECT, 1},
      {"dive and zoom: target below and near", MANOEUVRE_DIVEANDZOOM, flightpath::DiveAndZoom, 0,
       [](AirItem& a, AirItem& t) {
         t.Z = a.Z + 20000;
         t.Y = a.Y - 10000;
       },
       MANOEUVRE_DIVEANDZOOM, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AirItem& a = Fighter(0, kHigh, 0, c.kind);
    AirItem& t = Fighter(0, kHigh, 0);
    a.target = &t;
    a.SetPhase(c.phase);
    a.moveTimer = 1000;
    a.wantHeading = 32768;  // a reversal far off
    c.setup(a, t);
    Measure(a);
    c.routine(a);
    EXPECT_EQ(a.ManoeuvreKind(), c.kindAfter);
    EXPECT_EQ(a.Phase(), c.phaseAfter);
  }
}

// A barrel roll rolls toward the side the aircraft already turns, and the
// spin recovery waits for the spin to stop before it takes the attitude
// from the Item.
TEST_F(FlightPathTest, BarrelRollAndSpinRecovery) {
  for (std::int32_t turn : {-200, 200}) {
    AirItem& a = Fighter(0, kHigh, 0, MANOEUVRE_BARRELROLL);
    a.turnRate = turn;
    flightpath::BarrelRoll(a);
    EXPECT_EQ(a.aileron, turn < 0 ? -32767 : 32767);
    EXPECT_EQ(a.elevator, -12000);
  }
  AirItem& s = Fighter(0, kHigh, 0, MANOEUVRE_SPINRECOVERY);
  s.rudder = 20000;
  s.yawRate = 900;
  s.Pitch = 60000;
  s.Heading = 1234;
  s.fmRoll = 777;
  flightpath::SpinRecovery(s);
  EXPECT_EQ(s.Phase(), 1);
  EXPECT_EQ(s.rudder, -20000) << "the rudder is reversed";
  EXPECT_EQ(s.throttle, 1);
  s.yawRate = 249;
  flightpath::SpinRecovery(s);
  EXPECT_EQ(s.Phase(), 2);
  EXPECT_EQ(s.rudder, 0);
  EXPECT_EQ(s.yawRate, 0);
  EXPECT_EQ(s.throttle, 100);
  EXPECT_EQ(s.fmPitch, 60000);
  EXPECT_EQ(s.fmHeading, 1234);
  EXPECT_EQ(s.bankAngle, 777);
  s.fmPitch = 10;  // the nose above the horizon
  flightpath::SpinRecovery(s);
  EXPECT_EQ(s.ManoeuvreKind(), MANOEUVRE_SELECT);
  EXPECT_EQ(s.elevator, -4000);
}

// Pursuing anything but the player's aircraft at an aim height below 45720
// climbs away (level below speed 301, else a climbing turn); the player's
// aircraft is followed down until 9144 above the ground, then the pursuer
// evades.
TEST_F(FlightPathTest, PursuitKeepsClearOfTheGround) {
  struct Case {
    const char* name;
    bool human;
    std::int32_t height;
    std::int16_t speed;
    bool climbsAway;
    bool evades;
  };
  const Case cases[] = {
      {"computer's target, slow", false, 40000, 300, true, false},
      {"computer's target, fast", false, 40000, 301, true, false},
      {"the player low", true, 9144, 400, false, true},
      {"the player higher", true, 9145, 400, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AirItem& a = Fighter(0, c.height, 0);
    AirItem& t = Fighter(0, c.height, 8000);
    a.target = &t;
    a.speed = c.speed;
    a.throttle = 50;
    a.aileron = 1;
    player = c.human ? &t : nullptr;
    Pursue(a, 30480);
    EXPECT_EQ(a.throttle == 100, c.climbsAway);
    EXPECT_EQ(a.FightMood() == 2, c.evades);
    if (c.climbsAway) {
      // Level wings below 301, a 45-degree bank above; the nose comes up.
      if (c.speed < 301) {
        EXPECT_LE(a.aileron, 0) << "no roll wanted";
      } else {
        EXPECT_GT(a.aileron, 0);
      }
      EXPECT_LT(a.elevatorRaw, 0);
    }
  }
  player = nullptr;
}

// Close behind a target flying away the pursuit aims ahead of it, and a
// skilled pilot high up matches an inverted player's roll when it is not
// behind it.
TEST_F(FlightPathTest, PursuitLeadsAndMatchesAnInvertedPlayer) {
  AirItem& a = Fighter(0, kHigh, 0);
  AirItem& t = Fighter(2000, kHigh, 10000);
  a.target = &t;
  Measure(a);
  t.fmHeading = MoveTarget.targetBearing;  // flying straight away
  t.speed = 500;
  const std::int32_t direct = MoveTarget.targetRange;
  Pursue(a, 30480);
  EXPECT_GT(MoveTarget.targetRange, direct + 2000) << "the aim point lies ahead of the target";

  AirItem& b = Fighter(0, kHigh, 0);
  AirItem& p = Fighter(30000, kHigh, 0);
  b.target = &p;
  b.skillByte = 9;
  p.fmRoll = 32768;
  p.fmHeading = 0;  // crossing: b is not behind it
  player = &p;
  Measure(b);
  PursuitControls(b, 0);
  EXPECT_EQ(b.wantBank, -32768);
  b.skillByte = 8;
  b.wantBank = 100;
  PursuitControls(b, 0);
  EXPECT_EQ(b.wantBank, 100);
  player = nullptr;
}

// The turning fight ends with the choice's chase test: a target on our tail
// facing us sends the pilot into an evasion.
TEST_F(FlightPathTest, TurningFightEvadesWhenChased) {
  AirItem& a = Fighter(0, kHigh, 0);
  AirItem& t = Fighter(0, kHigh, -10000);
  t.fmHeading = 0;  // behind us, nose on us
  a.target = &t;
  Measure(a);
  flightpath::TurningFight(a);
  EXPECT_EQ(a.FightMood(), 2);
  EXPECT_NE(a.ManoeuvreKind(), MANOEUVRE_TURNINGFIGHT);

  AirItem& b = Fighter(0, kHigh, 0);
  AirItem& u = Fighter(0, kHigh, 10000);
  b.target = &u;
  Measure(b);
  flightpath::TurningFight(b);
  EXPECT_EQ(b.FightMood(), 0);
  EXPECT_EQ(b.ManoeuvreKind(), MANOEUVRE_TURNINGFIGHT);
}

// The firing tolerance by skill: up to 5 within 12 degrees, 6 to 11 within 8,
// 12 and above within 5, on both heading and pitch (the head-on offset does
// not swing the nose, so the errors stay as set).
TEST_F(FlightPathTest, GunToleranceBySkill) {
  struct Case {
    std::uint8_t skill;
    std::int32_t headingError, pitchError;
    bool fires;
  };
  const Case cases[] = {
      {0, 2180, 0, true},   {5, 2000, 2000, true}, {5, 2190, 0, false},  {6, 2000, 0, false}, {6, 1450, 1450, true},
      {11, 0, 1460, false}, {12, 1400, 0, false},  {12, 900, 900, true}, {15, 0, 910, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("skill " + std::to_string(c.skill) + " errors " + std::to_string(c.headingError) + ", " +
                 std::to_string(c.pitchError));
    ClearBullets();
    AirItem& a = Fighter(0, kHigh, 0, MANOEUVRE_HEADONOFFSET);
    AirItem& t = Fighter(0, kHigh, 10000);
    a.target = &t;
    a.skillByte = c.skill;
    a.Heading = static_cast<std::uint16_t>(-c.headingError);
    a.Pitch = static_cast<std::uint16_t>(c.pitchError);
    Measure(a);
    AttackCheck(a, ATTACK_FLIGHT_PATH);
    EXPECT_EQ(a.gunTimer == AI_GUN_INTERVAL, c.fires);
    EXPECT_EQ(Bullets(), c.fires ? 2 : 0);
  }
}

// The gun attack runs only within 20000 with the nose near the target and
// fires only at an aim point nearer than 15000; it opens a closed throttle
// beyond 6999, closes a full one nearer, swings the nose toward the aim at
// 30 degrees a second and raises the target's tally when the player's group
// shoots.
TEST_F(FlightPathTest, GunAttackRangesThrottleAndAim) {
  struct Case {
    const char* name;
    std::int32_t range;
    std::int16_t throttle;
    bool fires;
    std::int16_t throttleAfter;
  };
  const Case cases[] = {
      {"beyond 20000", 20000, 0, false, 0},           {"aim beyond 15000", 15000, 0, false, 0},
      {"closed throttle opens", 14000, 0, true, 100}, {"full throttle closes near", 6999, 100, true, 0},
      {"part throttle stays", 10000, 50, true, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearBullets();
    AirItem& a = Fighter(0, kHigh, 0);
    AirItem& t = Fighter(0, kHigh, c.range);
    a.target = &t;
    a.throttle = c.throttle;
    Measure(a);
    AttackCheck(a, ATTACK_FLIGHT_PATH);
    EXPECT_EQ(Bullets() != 0, c.fires);
    EXPECT_EQ(a.throttle, c.throttleAfter);
  }

  // The nose off by 10 degrees swings back 163 a step of 3.
  AirItem& a = Fighter(0, kHigh, 0);
  AirItem& t = Fighter(0, kHigh, 10000);
  ScoreTally ours{}, theirs{};
  ours.priority = TALLY_PLAYER_GROUP;
  theirs.priority = 2;
  a.tally = &ours;
  t.tally = &theirs;
  a.target = &t;
  a.skillByte = 3;
  a.Heading = 1820;
  a.Pitch = static_cast<std::uint16_t>(-1000);
  Measure(a);
  AttackCheck(a, ATTACK_FLIGHT_PATH);
  EXPECT_EQ(a.Heading, 1820 - 5461 * 3 / 100);
  EXPECT_EQ(a.Pitch, static_cast<std::uint16_t>(-1000 + 5461 * 3 / 100));
  EXPECT_EQ(theirs.priority, 6);
  EXPECT_EQ(ours.priority, TALLY_PLAYER_GROUP);
}

// A burst at most once in 12 hundredths: the gun timer counts down by the
// step and a burst fires when it goes below 0; each launcher with rounds
// fires one bullet and loses one round.
TEST_F(FlightPathTest, OneBurstPerGunInterval) {
  LoadGuns(3, 3);
  SetRounds(2, 0);
  AirItem& a = Fighter(0, kHigh, 0);
  AirItem& t = Fighter(0, kHigh, 10000);
  a.target = &t;
  Measure(a);
  std::vector<int> burstSteps;
  int bullets = 0;
  for (int step = 1; step <= 12; ++step) {
    FireGuns(a);
    if (Bullets() != bullets) burstSteps.push_back(step);
    bullets = Bullets();
  }
  EXPECT_EQ(burstSteps, (std::vector<int>{1, 6, 11}));
  EXPECT_EQ(bullets, 6) << "two loaded guns fire three times, the empty one never";
  EXPECT_EQ(Rounds(0), 0);
  EXPECT_EQ(Rounds(1), 0);
  EXPECT_EQ(Rounds(2), 0);
}

// Two friends on the same target: the one behind holds its burst while the
// other is within 10 degrees of its nose and nearer than the target along X
// or Z; the burst still counts (the timer is reloaded).
TEST_F(FlightPathTest, FriendsInTheLineOfFireHoldFire) {
  struct Case {
    const char* name;
    std::int32_t friendX, friendZ;
    bool sameTarget;
    bool fires;
  };
  const Case cases[] = {
      {"friend straight ahead", 0, 5000, true, false},
      {"friend ahead, 5 degrees off", 450, 5000, true, false},
      {"friend 20 degrees off", 1800, 5000, true, true},
      {"friend in line beyond the target, nearer along X", 0, 12000, true, false},
      {"friend off the line beyond the target", 11000, 12000, true, true},
      {"friend after another target", 0, 5000, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearBullets();
    AirItem& lead = Fighter(c.friendX, kHigh, c.friendZ);
    AirItem& a = Fighter(0, kHigh, 0);
    AirItem& t = Fighter(0, kHigh, 10000);
    AirItem& other = Fighter(50000, kHigh, 50000);
    lead.next = &a;
    a.leader = &lead;
    a.target = &t;
    lead.target = c.sameTarget ? static_cast<Item*>(&t) : &other;
    Measure(a);
    FireGuns(a);
    EXPECT_EQ(Bullets() != 0, c.fires);
    EXPECT_EQ(a.gunTimer, AI_GUN_INTERVAL);
  }
  // The flight leader looks along its flight from its next.
  ClearBullets();
  AirItem& lead = Fighter(0, kHigh, 0);
  AirItem& wing = Fighter(0, kHigh, 5000);
  AirItem& t = Fighter(0, kHigh, 10000);
  lead.next = &wing;
  wing.leader = &lead;
  lead.target = wing.target = &t;
  Measure(lead);
  FireGuns(lead);
  EXPECT_EQ(Bullets(), 0);
}

// The group tests on a group of two flights: the fight is over for a
// wingman once nobody fights in a kind other than looking round, top cover
// and the ways home, and always for the group's first aircraft; the group is
// "nearby" (done) once nobody fights, other than in top cover, within 400000.
TEST_F(FlightPathTest, GroupFightOverAndNearby) {
  struct Case {
    const char* name;
    std::uint8_t movecode;
    std::uint8_t kind;
    std::int32_t distance;
    bool over, nearby;
  };
  const Case cases[] = {
      {"second flight fights near", kCombat, MANOEUVRE_TURNINGFIGHT, 100000, false, false},
      {"second flight fights far off", kCombat, MANOEUVRE_TURNINGFIGHT, 450000, false, true},
      {"second flight goes home", kCombat, MANOEUVRE_GOHOME, 100000, true, false},
      {"second flight in top cover", kCombat, MANOEUVRE_TOPCOVER, 100000, true, true},
      {"second flight on its route", MC_ROUTE, MANOEUVRE_TURNINGFIGHT, 100000, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AirItem& first = Fighter(0, kHigh, 0, MANOEUVRE_TOPCOVER);
    AirItem& wing = Fighter(1000, kHigh, 0, MANOEUVRE_TOPCOVER);
    AirItem& second = Fighter(0, kHigh, c.distance, MANOEUVRE_TOPCOVER);
    AirItem& secondWing = Fighter(1000, kHigh, c.distance, c.kind);
    secondWing.SetMoveCode(c.movecode);
    first.next = &wing;
    wing.leader = &first;
    first.nextFlight = &second;
    second.next = &secondWing;
    secondWing.leader = &second;
    wing.slot = 1 << 5;
    second.slot = 1;
    secondWing.slot = (1 << 5) | 1;
    for (AirItem* m : {&wing, &second, &secondWing}) m->groupLeader = &first;
    EXPECT_EQ(GroupFightOver(wing), c.over);
    EXPECT_TRUE(GroupFightOver(first));
    EXPECT_EQ(GroupNearby(first), c.nearby);
  }
}

// Movecode 11 flies its kind through this path's routine: a climb starts
// with its timer, its throttle and its bank, and follow-next pursues the
// next of the flight.
TEST_F(FlightPathTest, SimplifiedFightFliesItsRoutine) {
  FlightModelInit(TheFlightModel);
  TheFlightModel.world = &world;
  SetFlightGroundSource(FlatUnder);
  SetFlightGroundSources({NoContact, nullptr, FlatUnder, nullptr});
  SetTerrainContactSource(NoContact);
  AirItem& a = Fighter(0, 30000, 0, MANOEUVRE_CLIMB);
  AirItem& b = Fighter(0, 30000, 80000);
  for (AirItem* p : {&a, &b}) {
    p->SetMoveCode(MC_SIMPLE_COMBAT);
    p->AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    p->fuel = 100000000;
    p->speedCm = 5000;
    p->speedMm = 50000;
    p->weight = static_cast<std::int16_t>(p->type->emptyWeight + 50);
  }
  a.next = &b;
  BindAircraft(TheFlightModel, a);
  a.turnRate = 10;
  a.SetManoeuvreKind(MANOEUVRE_CLIMB);
  a.SetPhase(0);
  CombatStep(a, world);
  EXPECT_EQ(a.ManoeuvreKind(), MANOEUVRE_CLIMB);
  EXPECT_EQ(a.Phase(), 1);
  EXPECT_EQ(a.moveTimer, 2000 - 3);
  EXPECT_EQ(a.throttle, 95) << "the climb keeps its throttle";
  EXPECT_EQ(a.wantBank, 3641) << "turning right it banks right";
  SetFlightGroundSources({});
  SetFlightGroundSource(nullptr);
}

}  // namespace
