// Ground contact of an aircraft flown by physics.
#include "movecode/flyground.h"

#include <cstdlib>

#include "3d/items.h"
#include "3d/viewsel.h"
#include "ai/messages.h"
#include "general/gamestate.h"
#include "movecode/flyforces.h"
#include "movecode/impacts.h"
#include "movecode/simfixture.h"
#include "movecode/movelist.h"

namespace {

// The terrain the tests put under the aircraft: a contact of a chosen kind
// on a slope of a chosen pitch and roll, at a chosen height.
struct FakeGround {
  int kind = 1;
  std::uint16_t pitch = 0, roll = 0;
  std::int32_t height = 0;
};
FakeGround fake;

int FakeContact(Item&, std::uint16_t& pitch, std::uint16_t& roll) {
  pitch = fake.pitch;
  roll = fake.roll;
  return fake.kind;
}
void FakeSettle(Item& item, std::uint16_t& pitch, std::uint16_t& roll) {
  pitch = fake.pitch;
  roll = fake.roll;
  item.Y = fake.height;
}
std::int32_t FakeHeight(const Item&, std::uint16_t, std::uint16_t) { return fake.height; }
std::uint16_t FakeShapeDamage(std::uint16_t) { return 0x45; }

constexpr std::uint32_t kCrashes = REALISM_GROUND_CRASHES;

class GroundContactTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    fake = FakeGround{};
    SetFlightGroundSources({FakeContact, FakeSettle, FakeHeight, FakeShapeDamage});
    // The damage routine marks a lost aircraft from its shape: no shapes here.
    ImpactSources none{};
    none.header = [](int) -> const ShapeHeader* { return nullptr; };
    SetImpactSources(none);
    // An outside view far from the aircraft: the crash view only marks itself.
    GameView = View{};
    GameView.rig = &GameView.rigs[RIG_CRASH];
    GameView.rig->distance = 6500;
    MissionRec.Set32(MR_RESULTFLAGS, 0);
    MissionRec.Set32(MR_OUTCOMEFLAGS, 0);
    MissionRec.Set16(MR_WINDX, 0);
    MissionRec.Set16(MR_WINDZ, 0);
    FlightView.effectFlags = 0;
  }
  void TearDown() override {
    SetFlightGroundSources({});
    SetImpactSources({});
    GameView = View{};
    SimTest::TearDown();
  }

  // The player's aircraft just above a level ground, bound to the model.
  AirItem& Landing(std::int16_t speed) {
    AirItem& a = Other(speed);
    player = &a;
    TheFlightModel.aircraft = &a;
    TheFlightModel.mode = FLIGHT_MANUAL;
    return a;
  }
  // An aircraft the model does not fly.
  AirItem& Other(std::int16_t speed) {
    AirItem& a = Aircraft(0, 0, 0);
    a.AnimData = AllocAnimData(114);
    a.speed = speed;
    TheFlightModel.groundLevel = 2;
    return a;
  }
  std::uint32_t Part(const AirItem& a, int bit) const { return (PartDamageWord(a) >> bit) & 3; }
  int LastClaim() const { return ThePersons.tallies ? ThePersons.tallies->priority : -1; }
  bool Outcome(int bit) const { return (MissionRec.U32(MR_OUTCOMEFLAGS) >> (bit - 32)) & 1; }
  bool CrashViewStarted() const { return (GameView.crashFlags & CRASH_ACTIVE) != 0; }
  void Step(AirItem& a) { PlayerGroundContact(TheFlightModel, a); }
};

TEST_F(GroundContactTest, TouchdownSpeedDecidesACrashLandingOnlyWithCrashesOn) {
  const struct {
    std::int16_t speed;
    std::uint32_t realism;
    bool crash;
  } cases[] = {
      {357, kCrashes, false},
      {358, kCrashes, true},  // the crash speed itself is still gentle
      {358, 0, false},
      {900, 0, false},  // with crashes off every touchdown is gentle
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " realism " << c.realism);
    ResetPersons(ThePersons);
    GameView.crashFlags = 0;
    Settings.realismFlags = c.realism;
    AirItem& a = Landing(c.speed);
    a.uidWord = static_cast<std::uint16_t>(a.uidWord | ITEM_DESTROYED);
    a.statusByte = 0x1F;
    a.SetMoveCode(0);
    Step(a);
    EXPECT_TRUE(a.OnGround());
    // Either way the aircraft is whole again.
    EXPECT_EQ(a.uidWord & ITEM_DESTROYED, 0);
    EXPECT_EQ(a.DamageLevel(), 0);
    if (c.crash) {
      EXPECT_EQ(a.MoveCode(), 12);
      EXPECT_EQ(Part(a, PART_ENGINE), 3u);
      EXPECT_EQ(Part(a, PART_UNDERCARRIAGE), 3u);
      EXPECT_EQ(LastClaim(), CLAIM_CRASH_LANDING);
      EXPECT_EQ(ViewEffect(), 5);
      EXPECT_EQ(TheFlightModel.mode, FLIGHT_LOCKED);
      EXPECT_TRUE(CrashViewStarted());
      EXPECT_EQ(a.moveTimer, 0);
    } else {
      EXPECT_EQ(a.MoveCode(), 0);
      EXPECT_EQ(a.moveTimer, TOUCHDOWN_HOLD);
      EXPECT_EQ(PartDamageWord(a), 0u);
      EXPECT_EQ(LastClaim(), -1);
      EXPECT_EQ(ViewEffect(), 3);
      EXPECT_FALSE(CrashViewStarted());
    }
    EXPECT_EQ(MissionEndState, 0);  // a single-player crash landing is not the end
  }
}

TEST_F(GroundContactTest, AMultiplayerCrashLandingLosesTheAircraft) {
  Session.multiplayer = 1;
  Settings.realismFlags = kCrashes;
  AirItem& a = Landing(500);
  Step(a);
  EXPECT_EQ(MissionEndState, 6);
  EXPECT_EQ(a.MoveCode(), 12);
}

TEST_F(GroundContactTest, WithCrashesOffWingtipsAndNoseInAreWheels) {
  for (int kind : {2, 3, 4}) {
    SCOPED_TRACE(kind);
    fake.kind = kind;
    AirItem& a = Landing(200);
    a.Roll = 8000;
    Step(a);
    EXPECT_EQ(a.moveTimer, TOUCHDOWN_HOLD);
    EXPECT_EQ(PartDamageWord(a), 0u);
    EXPECT_EQ(a.shape, 0);
    EXPECT_EQ(MissionEndState, 0);
  }
}

TEST_F(GroundContactTest, AWingtipScrapesUpToTwentyDegreesAndTearsPastThem) {
  Settings.realismFlags = kCrashes;
  const struct {
    int kind;
    std::uint16_t roll;
    int part;
    bool torn;
    std::int16_t yawRate;
  } cases[] = {
      {2, 3640, PART_LEFT_WING, false, -113},
      {2, 3641, PART_LEFT_WING, true, 0},
      {3, static_cast<std::uint16_t>(-3640), PART_RIGHT_WING, false, 113},
      {3, static_cast<std::uint16_t>(-3641), PART_RIGHT_WING, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " roll " << c.roll);
    ResetPersons(ThePersons);
    fake.kind = c.kind;
    AirItem& a = Landing(200);
    a.Roll = c.roll;
    Step(a);
    if (c.torn) {
      EXPECT_EQ(Part(a, c.part), 3u);
      EXPECT_EQ(a.MoveCode(), 13);
      EXPECT_EQ(LastClaim(), CLAIM_CRASH);
      EXPECT_EQ(TheFlightModel.mode, FLIGHT_LOCKED);
    } else {
      EXPECT_EQ(Part(a, c.part), 2u);
      EXPECT_EQ(a.MoveCode(), 0);
      EXPECT_EQ(a.yawRate, c.yawRate);
      EXPECT_EQ(LastClaim(), CLAIM_WINGTIP_SCRAPE);
    }
  }
  // A scraped panel that is already gone stays gone.
  fake.kind = 2;
  AirItem& a = Landing(200);
  a.Roll = 100;
  a.AnimData[AIR_PART_DAMAGE] = 3;
  Step(a);
  EXPECT_EQ(Part(a, PART_LEFT_WING), 3u);
}

TEST_F(GroundContactTest, ANoseInWrecksTheAircraft) {
  Settings.realismFlags = kCrashes;
  fake.kind = 4;
  fake.pitch = 500;
  fake.roll = 700;
  fake.height = 1234;
  const struct {
    std::uint16_t shape, wreck;
  } cases[] = {{10, SHAPE_WRECK_AIRCRAFT}, {SHAPE_BURNING_AIRCRAFT, SHAPE_BURNT_WRECK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    ResetPersons(ThePersons);
    MissionEndState = 0;
    AirItem& a = Landing(300);
    a.shape = c.shape;
    a.statusByte = 0x80;
    a.SetMoveCode(0);
    a.movecode = static_cast<std::uint8_t>(a.movecode | 0x40);
    Step(a);
    EXPECT_EQ(a.shape, c.wreck);
    EXPECT_EQ(a.movecode, 0x41);  // halted, side kept
    EXPECT_NE(a.uidWord & ITEM_DESTROYED, 0);
    EXPECT_EQ(a.statusByte, 0x80 | 0x45);  // the header's damage and class, the top bit kept
    EXPECT_EQ(PartDamageWord(a) & AIR_PART_DAMAGE_ALL, AIR_PART_DAMAGE_ALL);
    EXPECT_EQ(a.Y, 1234);
    EXPECT_EQ(a.Pitch, 500);
    EXPECT_EQ(a.Roll, 700);
    EXPECT_EQ(MissionEndState, 6);
    EXPECT_EQ(LastClaim(), CLAIM_CRASH);
  }
  // Another aircraft is wrecked the same way but ends nothing.
  MissionEndState = 0;
  AirItem& b = Other(300);
  b.shape = 10;
  Step(b);
  EXPECT_EQ(b.shape, SHAPE_WRECK_AIRCRAFT);
  EXPECT_EQ(b.MoveCode(), 1);
  EXPECT_EQ(MissionEndState, 0);
}

TEST_F(GroundContactTest, ATornWingOrANoseInLosesTheAircraftToItsFlight) {
  Settings.realismFlags = kCrashes;
  // Another aircraft's wing torn off on the ground goes through the damage
  // routine: the aircraft is lost, not only its damage word written.
  fake.kind = 2;
  AirItem& torn = Other(200);
  Step(torn);
  EXPECT_EQ(Part(torn, PART_LEFT_WING), 3u);
  EXPECT_NE(torn.uidWord & ITEM_DESTROYED, 0);
  // A leader nosing in leaves his flight: who followed him follows the next.
  fake.kind = 4;
  AirItem& lead = Other(300);
  AirItem& second = Other(300);
  AirItem& third = Other(300);
  for (AirItem* x : {&third, &second, &lead}) LinkAircraft(*x);
  lead.next = &second;
  second.leader = third.leader = &lead;
  Step(lead);
  EXPECT_NE(lead.uidWord & ITEM_DESTROYED, 0);
  EXPECT_EQ(third.leader, &second);
  EXPECT_EQ(second.leader, nullptr);
}

// On its wheels the attitude lies between the tail up (level with the
// slope) and the tail down on its skid; at either stop the rotation into it
// ends, so that a roll never see-saws from one stop to the other.
TEST_F(GroundContactTest, TheGroundAttitudeRestsAtItsStopsWithoutASeeSaw) {
  const std::uint16_t slope = 300;
  AirItem& a = Other(200);
  const std::int32_t tail = a.type->tailDownAngle;
  const struct {
    std::int32_t above;  // the pitch above the slope
    std::int16_t rate;
    std::int32_t wantAbove;
    std::int16_t wantRate;
  } cases[] = {
      {-900, -200, 0, 0},          // the nose below the slope: tail up, the drop ended
      {-900, 150, 0, 150},         // already rising again: the rate goes on
      {tail + 500, 200, tail, 0},  // past the skid: resting on it
      {tail + 500, -100, tail, -100},
      {tail / 2, -300, tail / 2, -300},  // between the stops: free
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.above);
    a.Pitch = static_cast<std::uint16_t>(slope + c.above);
    a.pitchRate = c.rate;
    a.fmPitch = slope;
    GroundAttitude(TheFlightModel, a, 0, slope);
    EXPECT_EQ(static_cast<std::int16_t>(a.Pitch - slope), c.wantAbove);
    EXPECT_EQ(a.pitchRate, c.wantRate);
  }
}

TEST_F(GroundContactTest, AnotherAircraftLosesItsWheelsOnAnyTouchdown) {
  AirItem& a = Other(100);
  Step(a);
  EXPECT_EQ(a.speed, OTHER_TOUCHDOWN_SPEED);
  EXPECT_EQ(Part(a, PART_UNDERCARRIAGE), 3u);
  EXPECT_EQ(a.MoveCode(), 12);
  EXPECT_EQ(LastClaim(), -1);
  EXPECT_EQ(MissionEndState, 0);
  // With crashes on its taken speed is a crash landing.
  Settings.realismFlags = kCrashes;
  AirItem& b = Other(100);
  Step(b);
  EXPECT_EQ(Part(b, PART_ENGINE), 3u);
  EXPECT_EQ(b.MoveCode(), 12);
}

TEST_F(GroundContactTest, LiftOffClearsTheContactAndRunsTheHoldDown) {
  // The smallest climb still lifts off: an average rounded to 0 counts as 1 cm.
  AirItem& a = Landing(300);
  a.contact = AIR_ON_GROUND;
  a.velocityY = 1;
  a.moveTimer = 50;
  Step(a);
  EXPECT_FALSE(a.OnGround());
  EXPECT_EQ(a.moveTimer, 47);
  // Without contact the hold runs down to 0 and no further.
  fake.kind = 0;
  a.velocityY = a.lastVelocityY = 0;
  a.moveTimer = 2;
  Step(a);
  EXPECT_EQ(a.moveTimer, 0);
  // No climb on the ground: the wheels stay down.
  AirItem& b = Landing(300);
  b.contact = AIR_ON_GROUND;
  fake.height = 0;
  Step(b);
  EXPECT_TRUE(b.OnGround());
}

TEST_F(GroundContactTest, SlowRollingEasesTheRatesAndSettlesOnTheTail) {
  AirItem& a = Landing(50);
  a.contact = AIR_ON_GROUND;
  a.moveTimer = 10;
  a.rollRate = 2;
  a.yawRate = -100;
  a.pitchRate = 100;
  a.Pitch = 0;
  a.rollRateAverage = 77;
  Step(a);
  EXPECT_EQ(a.moveTimer, ROLLING_HOLD);
  EXPECT_EQ(a.rollRate, 0);  // eased to 0, not past it
  EXPECT_EQ(a.yawRate, -97);
  EXPECT_EQ(a.pitchRate, 97);
  EXPECT_EQ(a.Pitch, 24);
  EXPECT_EQ(a.rollRateAverage, 0);
  const std::uint16_t tail = a.type->tailDownAngle;
  for (int i = 0; i < 200; ++i) Step(a);
  EXPECT_EQ(a.Pitch, tail);
  // Fast it keeps its attitude, held between the slope and the tail.
  a.speed = 300;
  a.Pitch = static_cast<std::uint16_t>(tail + 900);
  Step(a);
  EXPECT_EQ(a.Pitch, tail);
}

TEST_F(GroundContactTest, AtRestTheFlightEndsByTheRangeToHome) {
  const struct {
    std::int32_t range;
    int state, claim;
  } cases[] = {{39999, END_LANDED_HOME, CLAIM_LANDED_HOME}, {40000, END_LANDED_AWAY, CLAIM_LANDED_AWAY}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    ResetPersons(ThePersons);
    MissionEndState = 0;
    AirItem& a = Landing(0);
    MobileItem& field = Mobile(c.range, 0, 0);
    a.home = &field;
    a.contact = AIR_ON_GROUND;
    a.moveTimer = 50;
    Clock.gameTime = 3001;
    TheFlightModel.restCheckTime = 0;
    Step(a);
    EXPECT_EQ(MissionEndState, c.state);
    EXPECT_EQ(LastClaim(), c.claim);
    EXPECT_EQ(TheFlightModel.restCheckTime, 3001);
  }
}

TEST_F(GroundContactTest, TheRestTestWaitsThirtySeconds) {
  AirItem& a = Landing(0);
  MobileItem& field = Mobile(100, 0, 0);
  a.home = &field;
  a.contact = AIR_ON_GROUND;
  a.moveTimer = 50;
  const struct {
    std::uint32_t now;
    std::int32_t lastCheck;
    bool ends;
  } cases[] = {
      {3000, -10000, false},  // not in the first 30 s
      {4000, 1000, false},    // 30 s since the last test, not more
      {4001, 1000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    MissionEndState = 0;
    Clock.gameTime = c.now;
    TheFlightModel.restCheckTime = c.lastCheck;
    Step(a);
    EXPECT_EQ(MissionEndState, c.ends ? END_LANDED_HOME : 0);
  }
  // Still moving, never.
  MissionEndState = 0;
  a.speed = 1;
  Clock.gameTime = 9000;
  Step(a);
  EXPECT_EQ(MissionEndState, 0);
}

TEST_F(GroundContactTest, AtRestWithoutAHomeIsALandingAway) {
  AirItem& a = Landing(0);
  a.home = nullptr;
  a.contact = AIR_ON_GROUND;
  a.moveTimer = 50;
  Clock.gameTime = 6000;
  Step(a);
  EXPECT_EQ(MissionEndState, END_LANDED_AWAY);
  EXPECT_EQ(LastClaim(), CLAIM_LANDED_AWAY);
}

TEST_F(GroundContactTest, TheLandingSiteIsJudgedByTheNearestFieldOfEachSide) {
  constexpr std::int32_t kNone = 0x7FFFFFFF;
  const struct {
    std::int32_t ownX, otherX;  // kNone: that band has no item
    bool own49, other50;
  } cases[] = {
      {100000, 200000, false, false},  // within 1 km of the own side: no flag
      {100001, 500000, true, false},   // nearer the own side
      {300000, 200000, false, true},   // nearer the enemy, within 10 km of him
      {300000, 1000001, true, false},  // the enemy beyond 10 km
      {300000, kNone, true, false},    // no enemy field at all
      {kNone, 200000, false, true},    // no own field at all
      {kNone, kNone, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ownX << " " << c.otherX);
    ClearUIDTable();
    MissionRec.Set32(MR_OUTCOMEFLAGS, 0);
    AirItem& a = Landing(0);
    a.movecode = 0x40;  // side 1: band A is its own
    if (c.ownX != kNone) Mobile(c.ownX / 2, 0, c.ownX - c.ownX / 2, FIELD_BAND_A + 5);
    if (c.otherX != kNone) Mobile(-c.otherX, 0, 0, FIELD_BAND_B + 63);
    LandingSiteFlags(TheFlightModel, a);
    EXPECT_EQ(Outcome(OUTCOME_LANDED_OWN_SIDE), c.own49);
    EXPECT_EQ(Outcome(OUTCOME_LANDED_ENEMY_SIDE), c.other50);
  }
  // Another side's bands swap; the distance is the least of the band's items.
  ClearUIDTable();
  MissionRec.Set32(MR_OUTCOMEFLAGS, 0);
  AirItem& b = Landing(0);
  b.movecode = 0x80;
  Mobile(5000000, 0, 0, FIELD_BAND_A);
  Mobile(900000, 0, 0, FIELD_BAND_B);
  Mobile(0, 0, 50000, FIELD_BAND_B + 1);
  LandingSiteFlags(TheFlightModel, b);
  EXPECT_EQ(MissionRec.U32(MR_OUTCOMEFLAGS), 0u);
}

TEST_F(GroundContactTest, FarLandingSitesDoNotWrapTheDistance) {
  // |dX| + |dZ| is 4e9 cm: past 32 bits it would read as near.
  AirItem& a = Landing(0);
  a.X = 2000000000;
  a.movecode = 0x40;
  Mobile(-2000000000, 0, 0, FIELD_BAND_A);
  Mobile(2000000000, 0, 500000, FIELD_BAND_B);
  LandingSiteFlags(TheFlightModel, a);
  EXPECT_TRUE(Outcome(OUTCOME_LANDED_ENEMY_SIDE));
  EXPECT_FALSE(Outcome(OUTCOME_LANDED_OWN_SIDE));
}

TEST_F(GroundContactTest, ASidewaysTouchdownSwingsTheAircraftWithCrosswindOn) {
  for (bool crosswind : {false, true}) {
    SCOPED_TRACE(crosswind);
    Settings.realismFlags = crosswind ? REALISM_CROSSWIND : 0;
    AirItem& a = Landing(300);
    // About 6 degrees off the nose.
    a.velocityX = a.lastVelocityX = 100;
    a.velocityZ = a.lastVelocityZ = 1000;
    a.Heading = 0;
    a.slipAngle = 0;
    a.yawRate = 0;
    Step(a);
    const std::int64_t s = static_cast<std::int16_t>(a.slipAngle);
    if (crosswind) {
      EXPECT_NE(s, 0);
      EXPECT_EQ(a.yawRate, ((s * s) / 512 * -s) / 512);
    } else {
      EXPECT_EQ(s, 0);
      EXPECT_EQ(a.yawRate, 0);
    }
  }
}

TEST_F(GroundContactTest, AFarSidewaysTouchdownSwingsNoFasterThanAnyRate) {
  Settings.realismFlags = REALISM_CROSSWIND;
  AirItem& a = Landing(300);
  a.velocityZ = a.lastVelocityZ = 1000;
  a.Heading = 0x2000;  // 45 degrees off the track
  Step(a);
  EXPECT_EQ(std::abs(a.yawRate), RATE_LIMIT);
}

TEST_F(GroundContactTest, TheStepMovesByTheAverageVelocity) {
  fake.kind = 0;
  AirItem& a = Landing(300);
  a.Y = 100000;
  a.lastVelocityX = 101;
  a.velocityX = 100;  // average 100 (rounded toward zero), 30 cm a step
  a.lastVelocityZ = -101;
  a.velocityZ = -100;
  Step(a);
  EXPECT_EQ(a.X, 30);
  EXPECT_EQ(a.Z, -30);
  EXPECT_EQ(a.Y, 100000);
}

}  // namespace
