// The aircraft movecodes: take-off, the simplified fight's manoeuvre draw,
// landing and parking, bombing runs, wrecks rolling and tumbling to rest and
// crippled flight.
#include "movecode/achandlers.h"

#include <array>
#include <vector>

#include "3d/animdata.h"
#include "ai/engage.h"
#include "ai/manoeuvre.h"
#include "ai/steer.h"
#include "general/gamestate.h"
#include "movecode/automove.h"
#include "movecode/handlers.h"
#include "simfixture.h"

namespace {

constexpr std::int32_t kGround = 1000;

struct Released {
  std::int32_t range;  // to the aim point when the bombs went
};

// What the handlers launched, and the bombs the racks still hold.
struct Launches {
  int fires = 0, puffs = 0, bullets = 0, bombs = 0;
  int racked = 0;
  std::vector<Released> drops;
};
Launches launched;

std::int32_t FlatUnder(const Item&) { return kGround; }
std::int32_t FlatUnderStep(const Item&, std::uint16_t, std::uint16_t) { return kGround; }
std::int32_t FlatPoint(std::int32_t, std::int32_t, std::int32_t) { return kGround; }
int LevelContact(Item&, std::uint16_t& pitch, std::uint16_t& roll) {
  pitch = roll = 0;
  return 0;
}
std::uint8_t* NoLauncher(Item&, int, int, std::int32_t&, std::int32_t&, std::int32_t&) { return nullptr; }
bool NoMember(const Item&, int, std::int32_t&, std::int32_t&, std::int32_t&) { return false; }
int CountingDrop(AirItem&, World&) {
  if (launched.racked == 0) return 0;
  launched.drops.push_back({MoveTarget.targetRange});
  return launched.racked--;
}
void CountBomb(AirItem&, std::int32_t, std::int32_t, std::int32_t, World&) { ++launched.bombs; }
void CountBullet(AirItem&, std::int32_t, std::int32_t, std::int32_t, World&) { ++launched.bullets; }
void CountFire(Item&, World&) { ++launched.fires; }
void CountPuff(Item&, World&) { ++launched.puffs; }
void NoRepair(AirItem&) {}
bool NoKey() { return false; }

class AircraftHandlerTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    launched = Launches{};
    MissionRec.Set32(MR_GRADECOUNT, 0);
    MissionRec.Set32(MR_GRADESUM, 0);
    SetAircraftHandlerSources({FlatUnder, LevelContact, NoLauncher, NoMember, CountingDrop, CountBomb, CountBullet,
                               CountFire, CountPuff, NoRepair, NoKey});
    SetTerrainContactSource(NoContact);
    SetGroundUnderSource(FlatUnderStep);
    SetRouteGroundSource(FlatPoint);
  }
  void TearDown() override {
    SetAircraftHandlerSources({});
    SetRouteGroundSource(nullptr);
    SetFlightGroundSource(nullptr);
    TheFlightModel = FlightModel{};
    SimTest::TearDown();
  }

  AirItem& Plane(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t movecode, std::uint16_t uid = 0) {
    AirItem& a = Aircraft(x, y, z, 0, uid);
    a.SetMoveCode(movecode);
    a.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    a.fuel = 100000000;
    return a;
  }

  // The next draw of the shared generator answers v.
  static void NextDrawIs(std::uint16_t v) {
    RandomTable t = Maths.GetRandomTable();
    t.value[t.j] = v;
    t.value[t.k] = 0;
    ASSERT_TRUE(Maths.SetRandomTable(t));
  }
};

// Take-off: a leader on the runway keeps its nose down up to 200 and lifts
// it 6 degrees from 201; a wingman climbs out without turning; clear of the
// ground the leader turns onto its route and hands over to it.
TEST_F(AircraftHandlerTest, TakeOffRotatesAt201) {
  struct Case {
    std::int16_t speed;
    std::uint16_t pitch;
  };
  for (const Case c : {Case{200, 0}, Case{201, TAKEOFF_ROTATE_PITCH}}) {
    AirItem& a = Plane(0, kGround, 0, 4);
    a.speed = c.speed;
    TakeOffStep(a, world);
    EXPECT_EQ(MoveTarget.targetPitch, c.pitch) << c.speed;
    if (c.pitch == 0)
      EXPECT_EQ(a.fmPitch, 0) << c.speed;
    else
      EXPECT_GT(static_cast<std::int16_t>(a.fmPitch), 0) << c.speed;
    EXPECT_EQ(a.MoveCode(), 4);
  }
}

TEST_F(AircraftHandlerTest, TakeOffWingmanClimbsStraight) {
  AirItem& lead = Plane(0, kGround + 5000, 50000, 4);
  AirItem& wing = Plane(3000, kGround + 1000, 0, 4);
  wing.slot = 1 << 5;
  wing.leader = &lead;
  wing.speed = 210;
  wing.Heading = 0x1234;
  TakeOffStep(wing, world);
  EXPECT_EQ(MoveTarget.targetPitch, TAKEOFF_CLIMB_PITCH);
  EXPECT_EQ(wing.Heading, 0x1234);
  EXPECT_EQ(wing.MoveCode(), 4);
  // Clear of the ground it joins the route.
  wing.Y = kGround + TAKEOFF_CLEAR_HEIGHT + 10;
  TakeOffStep(wing, world);
  EXPECT_EQ(wing.MoveCode(), MC_ROUTE);
}

TEST_F(AircraftHandlerTest, TakeOffHandsOverToTheRoute) {
  Waypoint(0, 200000, 500000);
  AirItem& a = Plane(0, kGround + TAKEOFF_CLEAR_HEIGHT + 100, 0, 4);
  a.waypoint = route.front().get();
  a.speed = 224;
  a.Heading = 0;  // already on the waypoint's bearing
  TakeOffStep(a, world);
  EXPECT_EQ(a.MoveCode(), MC_ROUTE);
  EXPECT_EQ(a.moveTimer, 0);
}

// Every draw of 3 to 24 and its kind; kinds 6, 13-17 and 20-23 never come.
TEST_F(AircraftHandlerTest, ChooseRandomManoeuvreEveryDraw) {
  const std::array<std::uint8_t, 22> kind = {3, 4,  5,  4,  7,  8,  9,  10, 11, 12, 19,
                                             4, 18, 18, 10, 18, 19, 10, 19, 19, 3,  24};
  AirItem& a = Plane(0, 100000, 0, 11);
  a.speed = 500;
  for (int r = 3; r <= 24; ++r) {
    // The smallest draw that scales to r - 3.
    const std::uint16_t v = static_cast<std::uint16_t>(((r - 3) * 65536 + 21) / 22);
    a.manoeuvre = 2;  // character 2, kind 0
    NextDrawIs(v);
    ChooseRandomManoeuvre(a);
    EXPECT_EQ(a.ManoeuvreKind(), kind[r - 3]) << "draw " << r;
    EXPECT_EQ(a.Character(), 2) << "draw " << r;
    for (int never : {6, 13, 14, 15, 16, 17, 20, 21, 22, 23}) EXPECT_NE(a.ManoeuvreKind(), never);
  }
  // Low down the roll-off draw is a kind 4; slow, the loop flies straight.
  struct Case {
    std::int32_t y;
    std::int16_t speed;
    int draw;
    std::uint8_t kind;
  };
  for (const Case c :
       {Case{60959, 500, 11, 4}, Case{60960, 500, 11, 11}, Case{100000, 446, 15, 9}, Case{100000, 447, 15, 18}}) {
    a.Y = c.y;
    a.speed = c.speed;
    NextDrawIs(static_cast<std::uint16_t>(((c.draw - 3) * 65536 + 21) / 22));
    ChooseRandomManoeuvre(a);
    EXPECT_EQ(a.ManoeuvreKind(), c.kind) << c.y << " " << c.speed << " " << c.draw;
  }
}

// The simplified fight: a flight's last aircraft has nobody to fight and
// flies its route; the others pick a kind by range and count their steps.
TEST_F(AircraftHandlerTest, CombatStepPicksByRange) {
  FlightModelInit(TheFlightModel);
  TheFlightModel.world = &world;
  SetFlightGroundSource(FlatUnderStep);
  AirItem& a = Plane(0, 200000, 0, 11);
  AirItem& b = Plane(0, 200000, 80000, 11);
  a.next = &b;
  a.speed = 500;
  a.speedCm = 5000;
  a.speedMm = 50000;
  a.weight = static_cast<std::int16_t>(a.type->emptyWeight + 50);
  CombatStep(a, world);
  EXPECT_EQ(a.target, &b);
  EXPECT_EQ(a.ManoeuvreKind(), MANOEUVRE_STRAIGHTANDLEVEL);  // the first step binds and flies level
  EXPECT_EQ(a.throttle, 80);
  // The mission record grades the step of an aircraft not the player's.
  EXPECT_EQ(MissionRec.U32(MR_GRADECOUNT), 1u);
  EXPECT_EQ(MissionRec.U32(MR_GRADESUM), 80000u / 256);
  SetFlightGroundSource(nullptr);
  // The last of the flight flies its route.
  b.next = nullptr;
  CombatStep(b, world);
  EXPECT_EQ(b.target, nullptr);
  EXPECT_EQ(MissionRec.U32(MR_GRADECOUNT), 1u);
}

// Landing: parking spots 24 m apart by the UID's low nibble; an aircraft
// that has passed its spot stops: beyond 15000 at once (movecode 1), closer
// by slowing to a standstill.
TEST_F(AircraftHandlerTest, LandingParksBySpot) {
  MobileItem& field = Mobile(100000, kGround, 100000);
  const std::uint16_t uid = 0x0130;
  const std::int32_t spotX = field.X + (uid & 15) * 2400 - 7200;
  const std::int32_t spotZ = field.Z + ((uid >> 4) & 15) * 2400 - 7200;
  const std::int32_t spotY = field.Y - 100;
  AirItem& a = Plane(spotX, spotY, spotZ + 14900, 56, uid);
  AirItem& b = Plane(spotX, spotY, spotZ + 14900, 56, uid + 1);
  for (AirItem* p : {&a, &b}) {
    p->home = &field;
    p->Heading = 0;  // the spot lies behind
  }
  LandingStep(a, world);
  EXPECT_EQ(a.MoveCode(), 56);
  LandingStep(b, world);
  EXPECT_EQ(b.MoveCode(), MC_HALTED);  // its spot is 24 m further off: beyond 15000
  // Rolling on past its spot it slows to a standstill.
  a.Z = spotZ + 5000;
  a.speed = 20;
  for (int i = 0; i < 2000 && a.speed > 0; ++i) {
    Clock.gameTime += 3;  // the speed steps dither by the game time
    LandingStep(a, world);
  }
  EXPECT_EQ(a.MoveCode(), 56);
  EXPECT_EQ(a.speed, 0);
  EXPECT_LT(a.Z, spotZ + 15000);
}

TEST_F(AircraftHandlerTest, LandingFarFromHomeFliesHome) {
  MobileItem& field = Mobile(0, kGround, 0);
  AirItem& a = Plane(0, 200000, 500000, 56);
  a.home = &field;
  a.speed = 500;
  a.Heading = 0;
  LandingStep(a, world);
  // Route following took it: it steers for the point above home.
  EXPECT_EQ(MoveTarget.targetX, 0);
  EXPECT_EQ(MoveTarget.targetY, kGround + 80000);
  EXPECT_EQ(a.MoveCode(), 56);
}

// A level bombing run from 500 m: the bombs go where the fall time meets
// the height (about 500 m short at 50 m/s), one rack a step, and once the
// racks are empty the bomber goes on along its route.
class BombingRunTest : public AircraftHandlerTest {
 protected:
  void SetUp() override {
    AircraftHandlerTest::SetUp();
    target = &Mobile(0, kGround, 400000);
    Waypoint(0, 50000, 0, WPA_BOMB).target = target;
    Waypoint(0, 50000, 800000);
  }
  AirItem& Bomber(std::int32_t z) {
    AirItem& a = Plane(0, kGround + 50000, z, MC_BOMBING);
    a.waypoint = route.front().get();
    a.speed = a.horizontalSpeed = 500;
    a.Heading = 0;
    return a;
  }
  MobileItem* target = nullptr;
};

TEST_F(BombingRunTest, ReleasesInTheWindowOnly) {
  struct Case {
    std::int32_t range;
    bool drops;
  };
  for (const Case c : {Case{55000, false}, Case{50500, true}, Case{49500, true}, Case{48000, false}}) {
    launched = Launches{};
    launched.racked = 2;
    AirItem& a = Bomber(target->Z - c.range);
    BombingRunStep(a, world);
    EXPECT_EQ(launched.drops.size(), c.drops ? 1u : 0u) << c.range;
    EXPECT_EQ(a.MoveCode(), MC_BOMBING) << c.range;
  }
}

TEST_F(BombingRunTest, RunDropsEveryBombThenMovesOn) {
  launched.racked = 3;
  AirItem& a = Bomber(target->Z - 150000);
  for (int i = 0; i < 3000 && a.MoveCode() == MC_BOMBING; ++i) BombingRunStep(a, world);
  ASSERT_EQ(launched.drops.size(), 3u);
  for (const Released& r : launched.drops) {
    EXPECT_GT(r.range, 40000);
    EXPECT_LT(r.range, 60000);
  }
  EXPECT_EQ(a.MoveCode(), MC_ROUTE);
  EXPECT_EQ(a.waypoint, route[1].get());
  EXPECT_LT(a.Z, target->Z);  // it let go before the target
}

TEST_F(BombingRunTest, EmptyRacksAtTheReleasePointMoveOn) {
  launched.racked = 0;
  AirItem& a = Bomber(target->Z - 50000);
  BombingRunStep(a, world);
  EXPECT_TRUE(launched.drops.empty());
  EXPECT_EQ(a.MoveCode(), MC_ROUTE);
  EXPECT_EQ(a.waypoint, route[1].get());
}

// A wreck tumbling on the ground turns over by the side its damage is on,
// noses over, and once settled burns once and stops.
TEST_F(AircraftHandlerTest, TumbleSettles) {
  struct Case {
    const char* name;
    int part;  // bit position of the damaged part, -1 none
    std::uint16_t roll, pitch;
    bool rolls, pitches;
  };
  const Case cases[] = {
      {"undamaged wreck", -1, 10000, 0, false, false},     {"right side turns over", 4, 10000, 0, true, false},
      {"right side past over", 4, 31000, 0, false, false}, {"left side rolls back", 2, 40000, 0, true, false},
      {"left side level", 2, 10000, 0, false, false},      {"nose over", -1, 0, 5000, false, true},
  };
  for (const Case& c : cases) {
    launched = Launches{};
    AirItem& a = Plane(0, kGround, 0, MC_TUMBLE);
    if (c.part >= 0) SetPart(a, c.part, 1);
    a.Roll = c.roll;
    a.Pitch = c.pitch;
    TumbleStep(a, world);
    const std::uint16_t step = 364 * 3;
    EXPECT_EQ(a.Roll, static_cast<std::uint16_t>(c.roll + (c.rolls ? (c.part >= 4 ? step : -step) : 0))) << c.name;
    EXPECT_EQ(a.Pitch, static_cast<std::uint16_t>(c.pitch + (c.pitches ? step : 0))) << c.name;
    const bool settled = !c.rolls && !c.pitches;
    EXPECT_EQ(a.MoveCode(), settled ? MC_HALTED : MC_TUMBLE) << c.name;
    EXPECT_EQ(launched.fires, settled ? 1 : 0) << c.name;
    EXPECT_EQ(launched.puffs, settled ? 0 : 1) << c.name;
  }
}

TEST_F(AircraftHandlerTest, TumbleOfADestroyedWreckBurnsNoMore) {
  AirItem& a = Plane(0, kGround, 0, MC_TUMBLE);
  player = &a;
  a.AnimData[0] = 0x18;  // already destroyed
  TumbleStep(a, world);
  EXPECT_EQ(launched.fires, 0);
  EXPECT_EQ(MissionEndState, 0);
  a.AnimData[0] = 0;
  TumbleStep(a, world);
  EXPECT_EQ(launched.fires, 1);
  EXPECT_EQ(MissionEndState, 6);
  // A burning wreck becomes a burnt-out one at once.
  AirItem& b = Plane(0, kGround, 0, MC_TUMBLE);
  b.shape = 149;
  TumbleStep(b, world);
  EXPECT_EQ(b.shape, 42);
  EXPECT_EQ(launched.fires, 2);
}

// Rolling to a stop: dust while rolling; stopped, a burning wreck burns out
// and the player's mission ends destroyed, an intact one landed, and the
// aircraft stays halted where it stopped (it neither sinks nor ends again).
TEST_F(AircraftHandlerTest, GroundRollStops) {
  struct Case {
    std::uint16_t shape;
    int endState;
    int fires;
    std::uint16_t shapeAfter;
  };
  for (const Case c : {Case{149, 6, 1, 42}, Case{10, 7, 0, 10}}) {
    launched = Launches{};
    MissionEndState = 0;
    AirItem& a = Plane(0, kGround, 0, MC_GROUND_ROLL);
    player = &a;
    a.shape = c.shape;
    a.speed = 30;
    a.throttle = 7;  // not a multiple of the step: it must stop at 0
    int steps = 0;
    while (a.MoveCode() == MC_GROUND_ROLL && steps < 100) {
      GroundRollStep(a, world);
      ++steps;
      EXPECT_GE(a.throttle, 0);
    }
    EXPECT_EQ(a.throttle, 0);
    EXPECT_EQ(a.speed, 0);
    EXPECT_EQ(steps, 10) << c.shape;
    EXPECT_EQ(launched.puffs, 9) << c.shape;
    EXPECT_EQ(launched.fires, c.fires) << c.shape;
    EXPECT_EQ(a.shape, c.shapeAfter) << c.shape;
    EXPECT_EQ(MissionEndState, c.endState) << c.shape;
    EXPECT_EQ(a.MoveCode(), MC_HALTED) << c.shape;
  }
}

// Crippled flight: intact, the aircraft sinks gently banked; with a wing
// panel gone it spirals at the engine-off speed, rolling on by its sink
// pitch each step.
TEST_F(AircraftHandlerTest, CrippledFlightBySide) {
  struct Case {
    const char* name;
    int part;
    bool spiral;
  };
  const Case cases[] = {
      {"intact", -1, false},
      {"left inner panel gone", 0, true},
      {"right inner panel gone", 4, true},
  };
  for (const Case& c : cases) {
    AirItem& a = Plane(0, 200000, 0, MC_CRIPPLED);
    if (c.part >= 0) SetPart(a, c.part, 3);
    a.speed = 600;
    for (int i = 0; i < 20; ++i) CrippledFlightStep(a, world);
    const std::int16_t roll = static_cast<std::int16_t>(a.Roll);
    if (c.spiral) {
      EXPECT_EQ(static_cast<std::int16_t>(MoveTarget.targetPitch), -5462) << c.name;
      EXPECT_EQ(roll, 20 * (-5462 * 3 / 16)) << c.name;
    } else {
      EXPECT_EQ(static_cast<std::int16_t>(MoveTarget.targetPitch), -2731) << c.name;
      EXPECT_GE(roll, 2 * 728) << c.name;
      EXPECT_LE(roll, 2 * 1456) << c.name;
    }
    EXPECT_LT(a.Y, 200000) << c.name;
    EXPECT_EQ(a.MoveCode(), MC_CRIPPLED) << c.name;
  }
}

// Ground attack with guns: every loaded gun fires in the same step, every
// 10 hundredths, while the target passes under the nose within 35000.
std::array<std::array<std::uint8_t, WEAPON_STORE_SIZE>, 4> guns{};
std::uint8_t* FourGuns(Item&, int n, int kind, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  if (kind == LAUNCHER_BOMB_RACK) return nullptr;
  x = y = z = 0;
  return guns[static_cast<std::size_t>(n)].data();
}

TEST_F(AircraftHandlerTest, GroundAttackGunsFireTogether) {
  for (auto& g : guns) {
    g.fill(0);
    g[9] = 100;  // 100 rounds
  }
  SetAircraftHandlerSources({FlatUnder, LevelContact, FourGuns, NoMember, CountingDrop, CountBomb, CountBullet,
                             CountFire, CountPuff, NoRepair, NoKey});
  MobileItem& column = Mobile(0, kGround, 30000);
  Waypoint(0, 0, 0, WPA_GROUND_ATTACK).target = &column;
  AirItem& a = Plane(0, kGround + 5000, 0, MC_GROUND_ATTACK);
  a.waypoint = route.front().get();
  a.speed = a.horizontalSpeed = 400;
  a.Pitch = a.fmPitch = 0x1000;  // nose above the target
  GroundAttackStep(a, world);
  EXPECT_EQ(a.Phase(), ATTACK_GUNS);
  EXPECT_EQ(launched.bullets, 4);
  for (const auto& g : guns) EXPECT_EQ(g[9], 99);
  EXPECT_EQ(a.gunTimer, 10);
  launched.bullets = 0;
  a.Pitch = a.fmPitch = 0x1000;
  GroundAttackStep(a, world);  // 3 of the 10 hundredths gone
  EXPECT_EQ(launched.bullets, 0);
}

// Past a damaged target the attack passes along the column to the next
// vehicle; at the column's end the whole group leaves the attack.
TEST_F(AircraftHandlerTest, GroundAttackMovesAlongTheColumnThenLeaves) {
  for (auto& g : guns) {
    g.fill(0);
    g[9] = 100;
  }
  SetAircraftHandlerSources({FlatUnder, LevelContact, FourGuns, NoMember, CountingDrop, CountBomb, CountBullet,
                             CountFire, CountPuff, NoRepair, NoKey});
  MobileItem& last = Mobile(0, kGround, -300000);
  MobileItem& first = Mobile(0, kGround, -200000);
  first.next = &last;
  first.SetDamageLevel(1);
  last.SetDamageLevel(1);
  Waypoint(0, 0, 0, WPA_GROUND_ATTACK).target = &first;
  Waypoint(0, 50000, 500000);
  AirItem& a = Plane(0, kGround + 50000, 0, MC_GROUND_ATTACK);
  AirItem& b = Plane(5000, kGround + 50000, 0, MC_GROUND_ATTACK);
  a.next = &b;
  b.leader = &a;
  b.slot = 1 << 5;
  for (AirItem* p : {&a, &b}) {
    p->waypoint = route.front().get();
    p->speed = p->horizontalSpeed = 400;
    p->Heading = 0;  // the column lies behind, far off
  }
  GroundAttackStep(a, world);
  EXPECT_EQ(route.front()->target, &last);
  EXPECT_EQ(a.MoveCode(), MC_GROUND_ATTACK);
  a.moveTimer = 0;
  GroundAttackStep(a, world);
  EXPECT_EQ(a.MoveCode(), MC_ROUTE);
  EXPECT_EQ(b.MoveCode(), MC_ROUTE);
}

// Coming round for another pass with every gun empty the group leaves the
// attack at once, whatever the draw; with rounds left the draw decides.
TEST_F(AircraftHandlerTest, GroundAttackWithEmptyGunsLeaves) {
  SetAircraftHandlerSources({FlatUnder, LevelContact, FourGuns, NoMember, CountingDrop, CountBomb, CountBullet,
                             CountFire, CountPuff, NoRepair, NoKey});
  for (const int rounds : {0, 100}) {
    for (auto& g : guns) {
      g.fill(0);
      g[9] = static_cast<std::uint8_t>(rounds);
    }
    MobileItem& column = Mobile(0, kGround, -200000);
    Waypoint(0, 0, 0, WPA_GROUND_ATTACK).target = &column;
    AirItem& a = Plane(0, kGround + 50000, 0, MC_GROUND_ATTACK);
    a.waypoint = route.back().get();
    a.SetPhase(ATTACK_GUNS);
    a.speed = a.horizontalSpeed = 400;
    a.Heading = 0;
    a.Roll = 0x800;  // still banked: the one-in-four leave cannot come
    GroundAttackStep(a, world);
    EXPECT_EQ(a.MoveCode(), rounds == 0 ? MC_ROUTE : MC_GROUND_ATTACK) << rounds;
  }
}

// The intercept point (within the sine table's rounding): the target itself,
// or with the attack-offset option a point by the pilot's character
// (character 3 aims at the target).
TEST_F(AircraftHandlerTest, InterceptPointByCharacter) {
  AirItem& t = Plane(0, 100000, 0, 0);
  AirItem& a = Plane(0, 100000, -200000, MC_ESCORT_ATTACK);
  a.target = &t;
  struct Case {
    bool option;
    std::uint8_t character, side;
    std::int32_t x, y, z;
  };
  const Case cases[] = {
      {false, 0, 0, 0, 100000, 0},     {true, 3, 0, 0, 100000, 0},         {true, 0, 0, 0, 200000, -130000},
      {true, 1, 0, 0, 150000, -50000}, {true, 2, 1, 35355, 200000, 35355}, {true, 2, 2, -35355, 200000, -35355},
  };
  for (const Case& c : cases) {
    Settings.optionFlags = c.option ? 8u : 0u;
    a.manoeuvre = c.character;
    a.movecode = static_cast<std::uint8_t>((c.side << 6) | MC_ESCORT_ATTACK);
    const std::int32_t* p = InterceptPoint(a);
    EXPECT_NEAR(p[0], c.x, 5) << int{c.character};
    EXPECT_EQ(p[1], c.y) << int{c.character};
    EXPECT_NEAR(p[2], c.z, 5) << int{c.character};
  }
  // Farther off, the character-0 point lies closer behind the target.
  a.Z = -500000;
  Settings.optionFlags = 8;
  a.manoeuvre = 0;
  EXPECT_NEAR(InterceptPoint(a)[2], -50000, 5);
}

}  // namespace
