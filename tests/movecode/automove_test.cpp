// Route following: waypoint positions, formations, the waypoint actions over
// a group, going home and the faults of broken routes.
#include "movecode/automove.h"

#include <algorithm>
#include <array>
#include <string>

#include "3d/animdata.h"
#include "common/fataltext.h"
#include "movecode/formation.h"
#include "movecode/handlers.h"
#include "simfixture.h"

namespace {

constexpr std::int32_t kGround = 1000;

std::int32_t FlatGround(std::int32_t, std::int32_t, std::int32_t) { return kGround; }

// One weapon store whose 32-bit count the test sets.
std::array<std::uint8_t, WEAPON_STORE_SIZE> store{};
void SetCount(std::uint32_t count) {
  for (int i = 0; i < 4; ++i) store[7 + i] = static_cast<std::uint8_t>(count >> (8 * i));
}
std::uint8_t* OneStore(Item&) { return store.data(); }
std::uint8_t* NoStore(Item&) { return nullptr; }

class RouteTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    SetRouteGroundSource(FlatGround);
    SetRouteLauncherSource(NoStore);
    SetRouteTextSource([](std::uint16_t, int n) { return static_cast<std::uint16_t>(5000 + n); });
    SetRouteUidTextSource([](int) { return std::uint16_t{0}; });
    SetTerrainContactSource(NoContact);
    SetGroundUnderSource(NoGroundUnder);
    SetCount(0);
  }
  void TearDown() override {
    SetRouteGroundSource(nullptr);
    SetRouteLauncherSource(nullptr);
    SetRouteTextSource(nullptr);
    SetRouteUidTextSource(nullptr);
    SimTest::TearDown();
  }

  // Three aircraft in one flight on the first waypoint: the leader, then two.
  std::array<AirItem*, 3> Flight(std::uint8_t movecode = 0) {
    std::array<AirItem*, 3> f{};
    for (int i = 0; i < 3; ++i) {
      f[i] = &Aircraft(100000 * i, 200000, 0);
      f[i]->slot = static_cast<std::uint8_t>(i << 5);
      f[i]->SetMoveCode(movecode);
      f[i]->waypoint = route.front().get();
      f[i]->fuel = 100000000;
      if (i > 0) {
        f[i]->leader = f[0];
        f[i - 1]->next = f[i];
      }
    }
    return f;
  }

 public:
  using SimTest::route;  // the table's cases change the route
};

std::int32_t Distance(const ItemPos& a, std::int32_t x, std::int32_t y, std::int32_t z) {
  std::int32_t range = 0;
  std::uint16_t heading = 0, pitch = 0;
  Maths.RangeHeadingPitch(x - a.X, y - a.Y, z - a.Z, range, heading, pitch);
  return range;
}

using Point = std::array<std::int32_t, 3>;
Point Read(const std::int32_t* p) {
  EXPECT_EQ(p, &MoveTarget.targetX);
  return {MoveTarget.targetX, MoveTarget.targetY, MoveTarget.targetZ};
}

TEST_F(RouteTest, WaypointPositions) {
  Item target{};
  target.X = 1000000;
  target.Y = 50000;
  target.Z = -2000000;
  Item onGround{};
  onGround.X = 7000;
  onGround.Z = 9000;  // Y 0: stands on the ground

  WaypointItem& plain = Waypoint(100, 200000, 300);
  plain.arrivalRange = 12345;
  WaypointItem& offset = Waypoint(500, 600, -700);
  offset.target = &target;
  WaypointItem& base = Waypoint(10000, 40000, 20000, 0, 300);  // a waypoint others are placed by
  WaypointItem& relative = Waypoint(1, 2, 3);
  relative.target = reinterpret_cast<Item*>(static_cast<ItemPos*>(&base));
  WaypointItem& aboveTarget = Waypoint(10, -30480, 20);
  aboveTarget.target = &onGround;

  struct Case {
    WaypointItem* w;
    Point expected;
    std::int32_t arrival;
  };
  const Case cases[] = {
      {&plain, {100, 200000, 300}, 12345},
      {&offset, {1000500, 50600, -2000700}, 0},
      {&relative, {10001, 40002, 20003}, 0},
      // The target stands on the ground: its ground height, and the offset read as a height above it.
      {&aboveTarget, {7010, kGround + 30480, 9020}, 0},
  };
  for (const Case& c : cases) {
    MoveTarget.arrivalRange = -1;
    EXPECT_EQ(Read(WaypointPosition(c.w)), c.expected) << c.w->X;
    EXPECT_EQ(MoveTarget.arrivalRange, c.arrival) << c.w->X;
  }
  EXPECT_EQ(aboveTarget.Y, 30480);  // negated for good
  // Read again: the same height, not 30480 above sea level.
  EXPECT_EQ(Read(WaypointPosition(&aboveTarget)), (Point{7010, kGround + 30480, 9020}));
}

TEST_F(RouteTest, AHeightAboveTheGroundResolvesOnce) {
  WaypointItem& w = Waypoint(5000, -30480, 6000);
  EXPECT_EQ(Read(WaypointPosition(&w)), (Point{5000, kGround + 30480, 6000}));
  EXPECT_EQ(w.Y, kGround + 30480);
  // The ground under it may read otherwise later: the height stays absolute.
  SetRouteGroundSource([](std::int32_t, std::int32_t, std::int32_t) { return std::int32_t{9999}; });
  EXPECT_EQ(Read(WaypointPosition(&w)), (Point{5000, kGround + 30480, 6000}));
  // Where the ground reads 0 (not streamed) a ground-relative height waits.
  SetRouteGroundSource([](std::int32_t, std::int32_t, std::int32_t) { return std::int32_t{0}; });
  WaypointItem& far = Waypoint(0, -30480, 0);
  EXPECT_EQ(Read(WaypointPosition(&far)), (Point{0, -30480, 0}));
  EXPECT_EQ(far.Y, -30480);
}

TEST_F(RouteTest, TheViewsReadWaypointsThroughTheRoute) {
  RegisterSimHooks();
  WaypointItem& w = Waypoint(5000, -30480, 6000);
  std::int32_t x = 0, y = 0, z = 0;
  WaypointPosition(static_cast<const WaypointItem&>(w), x, y, z);
  EXPECT_EQ((Point{x, y, z}), (Point{5000, kGround + 30480, 6000}));
  EXPECT_EQ(w.Y, kGround + 30480);
}

TEST_F(RouteTest, ANullWaypointAndALoopOfRelativeWaypointsAreFatal) {
  EXPECT_EQ(FatalTextOf([] { WaypointPosition(nullptr); }), "C:movecode\\automove2641 ");

  WaypointItem& a = Waypoint(1, 1, 1, 0, 260);
  WaypointItem& b = Waypoint(2, 2, 2, 0, 261);
  a.target = reinterpret_cast<Item*>(static_cast<ItemPos*>(&b));
  b.target = reinterpret_cast<Item*>(static_cast<ItemPos*>(&a));
  const std::string text = FatalTextOf([&] { WaypointPosition(&a); });
  EXPECT_NE(text.find("loop of waypoints"), std::string::npos) << text;

  // A chain of 16 relative waypoints is still a route.
  std::vector<WaypointItem*> chain;
  for (int i = 0; i <= WAYPOINT_TARGET_DEPTH; ++i) chain.push_back(&Waypoint(10, 10, 10, 0, 300 + i));
  for (int i = 0; i < WAYPOINT_TARGET_DEPTH; ++i)
    chain[i]->target = reinterpret_cast<Item*>(static_cast<ItemPos*>(chain[i + 1]));
  EXPECT_EQ(FatalTextOf([&] { WaypointPosition(chain[0]); }), "");
  EXPECT_EQ(MoveTarget.targetX, 10 * (WAYPOINT_TARGET_DEPTH + 1));
}

TEST_F(RouteTest, WithoutAWaypointHomeOrAHalt) {
  Item home{};
  home.X = 300000;
  home.Y = -90000;  // raised by 80000 still a height above the ground
  home.Z = 400000;
  AirItem& a = Aircraft(0, 100000, 0);
  a.home = &home;
  EXPECT_EQ(Read(CurrentWaypointTarget(a)), (Point{300000, kGround + 10000, 400000}));
  EXPECT_EQ(MoveTarget.arrivalRange, 160000);
  EXPECT_EQ(a.MoveCode(), 0);

  // A ground mover at its route's end and a homeless aircraft stop where they are.
  MobileItem& column = Mobile(10, 20, 30);
  column.SetMoveCode(3);
  AirItem& homeless = Aircraft(40, 50, 60);
  EXPECT_EQ(Read(CurrentWaypointTarget(column)), (Point{10, 20, 30}));
  EXPECT_EQ(column.MoveCode(), 1);
  EXPECT_EQ(Read(CurrentWaypointTarget(homeless)), (Point{40, 50, 60}));
  EXPECT_EQ(homeless.MoveCode(), 1);
  // The views may ask for either: nothing is fatal and nothing changes.
  MobileItem& shown = Mobile(1, 2, 3);
  shown.SetMoveCode(5);
  EXPECT_EQ(FatalTextOf([&] { CurrentWaypointPosition(shown); }), "");
  EXPECT_EQ(shown.MoveCode(), 5);
  // The player is never halted by the route.
  AirItem& flown = Aircraft(7, 8, 9);
  player = &flown;
  CurrentWaypointTarget(flown);
  EXPECT_EQ(flown.MoveCode(), 0);
}

TEST_F(RouteTest, TheSteeringPointFollowsTheTargets) {
  Item target{};
  target.X = 1000;
  target.Y = -2000;
  target.Z = 3000;
  WaypointItem& w = Waypoint(10, 20, 30);
  AirItem& a = Aircraft(0, 0, 0);
  a.waypoint = &w;
  // No target: the waypoint as it is, its height not read against the ground.
  w.Y = -20;
  EXPECT_EQ(Read(CurrentWaypointTarget(a)), (Point{10, -20, 30}));
  // The group's target moves it, and then a height of 0 or less is above the ground.
  a.groupTarget = &target;
  EXPECT_EQ(Read(CurrentWaypointTarget(a)), (Point{1010, kGround + 2020, 3030}));
  // The waypoint's own target comes first.
  Item other{};
  other.X = 5;
  other.Y = 100000;
  w.target = &other;
  EXPECT_EQ(Read(CurrentWaypointTarget(a)), (Point{15, 99980, 30}));
}

TEST_F(RouteTest, WithoutAWaypointAnAircraftFliesHomeAndLands) {
  Item home{};
  home.X = 0;
  home.Y = 0;
  home.Z = 2000000;
  AirItem& a = Aircraft(0, 80000 + kGround, 0);
  a.home = &home;
  a.speed = a.type->cruiseSpeed;
  a.fuel = 100000000;
  World w{};
  int steps = 0;
  for (; steps < 200000 && a.MoveCode() == 0; ++steps) WaypointStep(a, w, false);
  EXPECT_GT(steps, 10000);  // it flew there: 18 km
  EXPECT_EQ(a.MoveCode(), MC_LANDING);
  EXPECT_LT(Distance(a, home.X, home.Y + 80000, home.Z), 160000);

  // An aircraft with neither waypoint nor home stops at once.
  AirItem& lost = Aircraft(0, 80000, 0);
  lost.speed = 100;
  WaypointStep(lost, w, false);
  EXPECT_EQ(lost.MoveCode(), 1);
  EXPECT_EQ(lost.X, 0);
}

TEST_F(RouteTest, EveryTermOfTheRouteStepRuns) {
  // Near the waypoint (not far), off to one side and below: speed, bank and
  // climb all move in the one step.
  WaypointItem& w = Waypoint(150000, 400000, 20000);
  AirItem& a = Aircraft(0, 300000, 0);
  a.waypoint = &w;
  a.speed = 200;
  Clock.gameTime = 63;  // the speed's rounding carries a step this time
  World world{};
  WaypointStep(a, world, false);
  EXPECT_NE(a.speed, 200);
  EXPECT_NE(a.Roll, 0);
  EXPECT_NE(a.Pitch, 0);
  EXPECT_EQ(a.moveTimer, 0);  // not settled: measured again next step
}

TEST_F(RouteTest, AWingmanOnAnotherWaypointFliesItsOwnRoute) {
  WaypointItem& first = Waypoint(0, 300000, 5000000);
  WaypointItem& second = Waypoint(-4000000, 300000, 0);
  auto f = Flight();
  for (AirItem* a : f) a->speed = a->type->cruiseSpeed;
  World w{};
  // Same waypoint as the leader: it steers for its slot.
  WaypointStep(*f[1], w, false);
  const Point slot = {MoveTarget.targetX, MoveTarget.targetY, MoveTarget.targetZ};
  EXPECT_NE(slot[2], first.Z);
  // Leader on the next waypoint: its own waypoint.
  f[0]->waypoint = &second;
  f[1]->moveTimer = 0;
  WaypointStep(*f[1], w, false);
  EXPECT_EQ((Point{MoveTarget.targetX, MoveTarget.targetY, MoveTarget.targetZ}), (Point{first.X, first.Y, first.Z}));
}

TEST_F(RouteTest, TheGroupsFirstMayBeItsOwnGroupLeader) {
  WaypointItem& first = Waypoint(0, 300000, 5000000, WPA_BOMB);
  Waypoint(0, 300000, 6000000);
  auto f = Flight();
  for (AirItem* a : f) a->groupLeader = f[0];
  f[0]->speed = f[0]->type->cruiseSpeed;
  World w{};
  WaypointStep(*f[0], w, false);  // flies its route, not after itself
  EXPECT_EQ((Point{MoveTarget.targetX, MoveTarget.targetY, MoveTarget.targetZ}), (Point{first.X, first.Y, first.Z}));
  ApplyWaypointAction(*f[0], 0, &first, WPA_BOMB);  // and does not wait for itself
  EXPECT_EQ(f[0]->MoveCode(), MC_BOMBING);
}

TEST_F(RouteTest, FormingUpNeedsSpeedInHand) {
  Waypoint(0, 300000, 5000000);
  auto f = Flight();
  AirItem& lead = *f[0];
  AirItem& wing = *f[1];
  lead.Heading = wing.Heading = 0;
  struct Case {
    std::int16_t wingSpeed;
    bool formsUp;
  };
  for (const Case c : {Case{150, false}, Case{200, true}, Case{260, true}}) {
    lead.speed = 200;
    wing.speed = c.wingSpeed;
    wing.moveTimer = 0;
    wing.SetFormedUp(false);
    FormationPosition(wing);
    wing.X = MoveTarget.targetX;
    wing.Y = MoveTarget.targetY;
    wing.Z = MoveTarget.targetZ;
    FollowLeaderStep(wing);
    EXPECT_EQ(wing.FormedUp(), c.formsUp) << c.wingSpeed;
    EXPECT_TRUE(lead.SlowDownRequest());
  }
}

TEST_F(RouteTest, TheLeadersHardManoeuvreBreaksTheFormation) {
  Waypoint(0, 300000, 5000000);
  auto f = Flight();
  AirItem& lead = *f[0];
  AirItem& wing = *f[1];
  lead.speed = 200;
  lead.velocityZ = 200;
  lead.elevator = 1234;
  wing.SetFormedUp(true);
  // Level: the wingman copies the leader and moves by its velocity.
  const std::int32_t z = wing.Z;
  FollowLeaderStep(wing);
  EXPECT_TRUE(wing.FormedUp());
  EXPECT_EQ(wing.speed, 200);
  EXPECT_EQ(wing.elevator, 1234);
  EXPECT_GT(wing.Z, z);
  EXPECT_TRUE(wing.uidWord & ITEM_MOVED);
  // Rolled, within 20 degrees: placed at the slot.
  lead.Roll = 3641;
  FollowLeaderStep(wing);
  EXPECT_TRUE(wing.FormedUp());
  FormationPosition(wing);
  EXPECT_EQ((Point{wing.X, wing.Y, wing.Z}), (Point{MoveTarget.targetX, MoveTarget.targetY, MoveTarget.targetZ}));
  // Past 20 degrees the formation breaks, but not while time runs fixed-step.
  lead.Roll = 3642;
  wing.X += 20000;  // away from the slot, so that it cannot form up again at once
  Clock.fixedStep = 1;
  FollowLeaderStep(wing);
  EXPECT_TRUE(wing.FormedUp());
  Clock.fixedStep = 0;
  FollowLeaderStep(wing);
  EXPECT_FALSE(wing.FormedUp());
  // Either wing's angle of attack past 2549 does the same.
  lead.Roll = 0;
  lead.leftWingAngle = 2550;
  wing.X += 20000;
  wing.SetFormedUp(true);
  FollowLeaderStep(wing);
  EXPECT_FALSE(wing.FormedUp());
}

// The actions over a group of three on the second of four waypoints.
TEST_F(RouteTest, ActionsOverAGroup) {
  struct Case {
    const char* name;
    std::uint8_t action;
    void (*prepare)(RouteTest&, std::array<AirItem*, 3>&);
    std::array<int, 3> waypoints;  // index on the route; -1 = none
    std::array<int, 3> movecodes;
  };
  auto none = [](RouteTest&, std::array<AirItem*, 3>&) {};
  const Case cases[] = {
      {"advance", 0, none, {2, 2, 2}, {0, 0, 0}},
      {"end of route", 3, none, {-1, -1, -1}, {0, 0, 0}},
      {"loop: back to its start",
       5,
       [](RouteTest&, std::array<AirItem*, 3>&) { SetCount(20u << 16); },
       {0, 0, 0},
       {0, 0, 0}},
      {"loop: 19 rounds in the high half",
       5,
       [](RouteTest&, std::array<AirItem*, 3>&) { SetCount((19u << 16) | 0xFFFF); },
       {2, 2, 2},
       {0, 0, 0}},
      {"loop: no launcher",
       5,
       [](RouteTest&, std::array<AirItem*, 3>&) { SetRouteLauncherSource(NoStore); },
       {2, 2, 2},
       {0, 0, 0}},
      {"loop: time passed",
       5,
       [](RouteTest& t, std::array<AirItem*, 3>&) {
         SetCount(500u << 16);
         t.route[2]->time = 100;
         Clock.missionTime = 101;
       },
       {2, 2, 2},
       {0, 0, 0}},
      {"loop: the leader's fuel",
       5,
       [](RouteTest&, std::array<AirItem*, 3>& f) {
         SetCount(500u << 16);
         static Item home{};
         f[0]->home = &home;
         f[0]->fuel = 0;
         MoveTarget.targetRange = 1000000;
       },
       {2, 2, 2},
       {0, 0, 0}},
      {"first only", 16, none, {2, 1, 1}, {0, 0, 0}},
      {"loiter", 6, none, {1, 1, 1}, {0, 0, 0}},
      {"loiter: the leader's fuel",
       7,
       [](RouteTest&, std::array<AirItem*, 3>& f) {
         static Item home{};
         f[0]->home = &home;
         f[0]->fuel = 0;
         MoveTarget.targetRange = 1000000;
       },
       {2, 1, 1},
       {0, 0, 0}},
      {"nothing", 22, none, {1, 1, 1}, {0, 0, 0}},
      {"skip to the loop",
       23,
       [](RouteTest& t, std::array<AirItem*, 3>&) { t.route[2]->action = 5; },
       {3, 3, 3},
       {0, 0, 0}},
      {"vanish", 17, none, {1, 1, 1}, {1, 1, 1}},
      {"bombing, nobody to wait for", 8, none, {1, 1, 1}, {14, 14, 14}},
      {"loop end with rounds",
       14,
       [](RouteTest&, std::array<AirItem*, 3>&) { SetCount(500u << 16); },
       {2, 2, 2},
       {0, 0, 0}},
      {"loop end out of rounds: past the loop",
       14,
       [](RouteTest& t, std::array<AirItem*, 3>&) { t.route[2]->action = 5; },
       {3, 3, 3},
       {0, 0, 0}},
      {"land",
       25,
       [](RouteTest&, std::array<AirItem*, 3>& f) {
         static Item home{};
         f[0]->home = f[1]->home = &home;
       },
       {1, 1, 1},
       {56, 56, 1}},
  };
  for (const Case& c : cases) {
    SetRouteLauncherSource(OneStore);
    SetCount(0);
    Clock.missionTime = 0;
    route.clear();
    Waypoint(0, 300000, 0, WPA_LOOP_BACK);
    WaypointItem& w = Waypoint(100000, 300000, 0, c.action);
    Waypoint(200000, 300000, 0);
    Waypoint(300000, 300000, 0);
    auto f = Flight();
    for (AirItem* a : f) a->waypoint = &w;
    c.prepare(*this, f);
    ApplyWaypointAction(*f[0], 0, &w, c.action);
    for (int i = 0; i < 3; ++i) {
      const int at = f[i]->waypoint
                         ? static_cast<int>(std::find_if(route.begin(), route.end(),
                                                         [&](auto& r) { return r.get() == f[i]->waypoint; }) -
                                            route.begin())
                         : -1;
      EXPECT_EQ(at, c.waypoints[i]) << c.name << " member " << i;
      EXPECT_EQ(f[i]->MoveCode(), c.movecodes[i]) << c.name << " member " << i;
    }
  }
}

TEST_F(RouteTest, TheWalkCoversTheFlightsAndSkipsMembersElsewhere) {
  Waypoint(0, 300000, 0);
  WaypointItem& w = Waypoint(100000, 300000, 0);
  WaypointItem& after = Waypoint(200000, 300000, 0);
  WaypointItem& last = Waypoint(300000, 300000, 0);
  auto f = Flight();
  for (AirItem* a : f) a->waypoint = &w;
  f[1]->SetMoveCode(57);
  f[2]->waypoint = &after;
  // A second flight after the first, its leader linked back to the first (a ring).
  AirItem& lead2 = Aircraft(0, 300000, 0);
  AirItem& wing2 = Aircraft(0, 300000, 0);
  lead2.slot = 1;
  wing2.slot = (1 << 5) | 1;
  wing2.leader = &lead2;
  lead2.next = &wing2;
  lead2.waypoint = wing2.waypoint = &w;
  f[0]->nextFlight = &lead2;
  lead2.nextFlight = f[0];
  // Started from a wingman: the rest of its flight, then the next flight.
  ApplyWaypointAction(*f[1], 57, &w, 0);
  EXPECT_EQ(f[1]->waypoint, &after);
  EXPECT_EQ(lead2.waypoint, &w);  // another movecode
  f[1]->SetMoveCode(0);
  f[1]->waypoint = &w;
  ApplyWaypointAction(*f[0], 0, &w, 0);
  EXPECT_EQ(f[0]->waypoint, &after);
  EXPECT_EQ(f[1]->waypoint, &after);
  EXPECT_EQ(f[2]->waypoint, &after);  // was there already: not advanced again
  EXPECT_EQ(lead2.waypoint, &after);
  EXPECT_EQ(wing2.waypoint, &after);
  EXPECT_NE(f[2]->waypoint, &last);
}

TEST_F(RouteTest, TheGroupWaitsAtABombingWaypointForTheGroupLeader) {
  Item objective{};
  Waypoint(0, 300000, 0);
  WaypointItem& w = Waypoint(100000, 300000, 0, WPA_BOMB);
  w.target = &objective;
  WaypointItem& after = Waypoint(200000, 300000, 0);
  auto f = Flight();
  AirItem& bomber = Aircraft(0, 300000, 0);
  bomber.waypoint = &w;
  for (AirItem* a : f) {
    a->waypoint = &w;
    a->groupLeader = &bomber;
  }
  // The group is tied to the bomber's: the group's first aircraft has it as its group leader.
  ApplyWaypointAction(*f[0], 0, &w, WPA_BOMB);
  for (AirItem* a : f) {
    EXPECT_EQ(a->waypoint, &w);
    EXPECT_EQ(a->MoveCode(), 0);
  }
  EXPECT_EQ(f[0]->moveTimer, 18000);  // first of its flight
  EXPECT_EQ(f[1]->moveTimer, 0);
  f[0]->velocityY = -1;
  ApplyWaypointAction(*f[0], 0, &w, WPA_BOMB);
  EXPECT_EQ(f[0]->moveTimer, 1000);
  // Once the bomber has gone on, so do they.
  bomber.waypoint = &after;
  ApplyWaypointAction(*f[0], 0, &w, WPA_BOMB);
  for (AirItem* a : f) EXPECT_EQ(a->waypoint, &after);
}

TEST_F(RouteTest, AJumpPlacesTheItemAndArrivesAtOnce) {
  Waypoint(0, 300000, 0, WPA_JUMP);
  WaypointItem& there = Waypoint(1000000, 300000, 0);
  there.speed = 250;
  WaypointItem& after = Waypoint(1000000, 300000, 1000000);
  AirItem& a = Aircraft(0, 300000, 0);
  a.waypoint = route.front().get();
  a.Roll = 5000;
  ArriveAtWaypoint(a);
  EXPECT_EQ((Point{a.X, a.Y, a.Z}), (Point{there.X, there.Y, there.Z}));
  EXPECT_EQ(a.waypoint, &after);  // arrived at the new waypoint, which advanced
  EXPECT_EQ(a.speed, 250);
  EXPECT_EQ(a.Roll, 0);
  EXPECT_EQ(a.Heading, 0);  // toward +Z
  // A jump at the route's end goes nowhere and does not arrive again and again.
  WaypointItem& last = Waypoint(0, 300000, 0, WPA_JUMP);
  a.waypoint = &last;
  EXPECT_EQ(FatalTextOf([&] { ArriveAtWaypoint(a); }), "");
  EXPECT_EQ(a.waypoint, &last);
}

TEST_F(RouteTest, RepeatUntilDestroyed) {
  Item objective{};
  Waypoint(0, 300000, 0);
  WaypointItem& w = Waypoint(100000, 300000, 0, WPA_UNTIL_DESTROYED);
  w.target = &objective;
  Waypoint(200000, 300000, 0);
  AirItem& a = Aircraft(0, 0, 0);
  MobileItem& truck = Mobile(0, 0, 0);
  truck.SetMoveCode(3);
  a.waypoint = truck.waypoint = &w;
  ApplyWaypointAction(a, 0, &w, WPA_UNTIL_DESTROYED);
  EXPECT_EQ(a.waypoint, w.previous);
  ApplyWaypointAction(truck, 3, &w, WPA_UNTIL_DESTROYED);
  EXPECT_EQ(truck.waypoint, &w);
  EXPECT_EQ(truck.moveTimer, 2000);
  objective.uidWord |= ITEM_DESTROYED;
  a.waypoint = &w;
  ApplyWaypointAction(a, 0, &w, WPA_UNTIL_DESTROYED);
  EXPECT_EQ(a.waypoint, w.next);
}

TEST_F(RouteTest, LandingHaltsAGroundMover) {
  MobileItem& truck = Mobile(0, 0, 0);
  truck.SetMoveCode(3);
  ArriveAtWaypoint(truck);  // no waypoint: landing
  EXPECT_EQ(truck.MoveCode(), 1);
  EXPECT_EQ(truck.waypoint, nullptr);
}

TEST_F(RouteTest, FuelShortCountsTheWayHome) {
  Item home{};
  AirItem& a = Aircraft(0, 0, 0);
  const AircraftType& t = *a.type;
  MoveTarget.targetRange = 100 * t.cruiseSpeed;  // 1000 of time to home
  const std::int64_t need = (1000 + 180000) * static_cast<std::int64_t>(t.cruiseFuelFlow);
  a.fuelReserve = 0;
  a.fuel = static_cast<std::int32_t>(need - 1);
  EXPECT_FALSE(FuelShort(a, 180000));  // no home: never short
  a.home = &home;
  EXPECT_TRUE(FuelShort(a, 180000));
  a.fuel = static_cast<std::int32_t>(need);
  EXPECT_FALSE(FuelShort(a, 180000));
}

TEST_F(RouteTest, GoingHomeSendsTheGroupToTheEndOfItsRoute) {
  Waypoint(0, 300000, 0);
  Waypoint(100000, 300000, 0, WPA_LOOP);
  Waypoint(200000, 300000, 0, WPA_END_ROUTE);
  WaypointItem& last = Waypoint(300000, 300000, 0);
  auto f = Flight();
  AirItem& second = Aircraft(0, 300000, 0);
  second.slot = 1;
  second.waypoint = route.front().get();
  f[0]->nextFlight = &second;
  GroupGoHome(*f[2]);
  for (AirItem* a : f) EXPECT_EQ(a->waypoint, route[2].get());
  EXPECT_EQ(second.waypoint, route[2].get());
  EXPECT_EQ(ThePersons.messages.entries[0].text, 627);
  // From a loop waypoint at the end of the walk, the one after it.
  route[2]->action = 0;
  route[3]->action = WPA_LOOP;
  GroupGoHome(*f[0]);
  EXPECT_EQ(f[0]->waypoint, nullptr);  // the loop was the last: home
  EXPECT_EQ(last.next, nullptr);
}

TEST_F(RouteTest, ThePlayerArrivesByTheRouteCheck) {
  Waypoint(0, 300000, 100000);
  WaypointItem& after = Waypoint(0, 300000, 900000);
  AirItem& a = Aircraft(0, 300000, 60000);
  player = &a;
  a.waypoint = route.front().get();
  route.front()->uidWord &= ~0x2000;  // this one announces itself
  TheFlightModel.mode = FLIGHT_LOCKED;
  PlayerRouteCheck(a);
  EXPECT_EQ(a.waypoint, route.front().get());
  TheFlightModel.mode = FLIGHT_MANUAL;
  PlayerRouteCheck(a);  // within arrival + 50000
  EXPECT_EQ(a.waypoint, &after);
  EXPECT_EQ(ThePersons.messages.entries[0].kind, 2);
  EXPECT_EQ(ThePersons.messages.entries[0].text, 656);  // no action and no target
  EXPECT_EQ(ThePersons.messages.entries[0].Z, 100000);
  // Far and off course: the steering hint.
  a.Heading = 0x8000;
  PlayerRouteCheck(a);
  EXPECT_EQ(ThePersons.messages.entries[0].kind, 1);
  EXPECT_EQ(ThePersons.messages.entries[0].Z, 900000);
}

TEST_F(RouteTest, BreakingOffSendsTheFighterHome) {
  AirItem& lead = Aircraft(0, 0, 0);
  AirItem& wing = Aircraft(0, 0, 0);
  AirItem& enemy = Aircraft(0, 0, 0);
  wing.slot = 1 << 5;
  wing.groupLeader = &lead;
  lead.SetMoveCode(57);
  lead.target = &enemy;
  enemy.attacker = &lead;
  BreakOffAttack(wing);  // the wingman's key acts on its group's first
  EXPECT_EQ(lead.ManoeuvreKind(), 2);
  EXPECT_EQ(lead.target, nullptr);
  EXPECT_EQ(enemy.attacker, nullptr);
}

TEST_F(RouteTest, ThePlayersGroupGetsItsControlsBackAndHearsOfItsObjective) {
  Item objective{};
  ScoreTally tally{};
  tally.priority = TALLY_PLAYER_GROUP;
  Waypoint(0, 300000, 0);
  WaypointItem& bomb = Waypoint(100000, 300000, 0, WPA_BOMB);
  bomb.target = &objective;
  Waypoint(200000, 300000, 0, WPA_END_ROUTE);
  auto f = Flight();
  AirItem& flown = *f[1];
  player = &flown;
  TheFlightModel.aircraft = &flown;
  TheFlightModel.mode = FLIGHT_AUTOMATIC;
  for (AirItem* a : f) a->tally = &tally;
  // Arriving before a bombing waypoint: its objective is in sight.
  ArriveAtWaypoint(*f[0]);
  EXPECT_EQ(f[0]->waypoint, &bomb);
  EXPECT_EQ(ThePersons.messages.entries[0].text, 639);
  EXPECT_EQ(ThePersons.messages.entries[0].subject, &objective);
  // The end of the route: real time and the stick again.
  Clock.fixedStep = 1;
  for (AirItem* a : f) a->waypoint = route[2].get();
  f[0]->groupLeader = f[0];
  ApplyWaypointAction(*f[0], 0, route[2].get(), WPA_END_ROUTE);
  EXPECT_EQ(Clock.fixedStep, 0);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_MANUAL);
  EXPECT_EQ(f[0]->groupLeader, nullptr);
  for (AirItem* a : f) EXPECT_EQ(a->waypoint, nullptr);
}

// The attack waypoint of a balloon attack lies on the balloon itself. The
// automatic flight (accelerated) hands the player his aircraft back at the
// waypoint, and collisions are tested again from that step: it must arrive
// short of the balloon, not at the speed rule's few metres from its middle.
// Flown by hand, or by a group that is not the player's, the waypoint is
// reached as before.
TEST_F(RouteTest, TheAutomaticFlightHandsTheAttackBackShortOfItsTarget) {
  ScoreTally tally{};
  tally.priority = TALLY_PLAYER_GROUP;
  constexpr std::int32_t kBalloonZ = 400000;
  Waypoint(0, 300000, 0);
  Waypoint(0, 300000, kBalloonZ, WPA_GROUND_ATTACK);  // no target: on the balloon
  Waypoint(0, 300000, 2 * kBalloonZ, WPA_END_ROUTE);
  struct Case {
    const char* what;
    bool playersGroup;
    std::uint8_t mode;
    bool handedBackShort;
  };
  const Case cases[] = {
      {"the player's aircraft on the automatic flight", true, FLIGHT_AUTOMATIC, true},
      {"a group not the player's", false, FLIGHT_AUTOMATIC, false},
      {"the player's group while he flies by hand", true, FLIGHT_MANUAL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AirItem& a = Aircraft(0, 300000, 0);
    a.waypoint = route[1].get();
    a.fuel = 100000000;
    a.speed = a.horizontalSpeed = static_cast<std::int16_t>(a.type->cruiseSpeed);
    a.tally = c.playersGroup ? &tally : nullptr;
    AirItem& other = Aircraft(0, 0, -900000);
    player = c.playersGroup ? &a : &other;
    TheFlightModel.aircraft = player;
    TheFlightModel.mode = c.mode;
    Clock.fixedStep = c.mode == FLIGHT_AUTOMATIC ? 1 : 0;
    std::int32_t at = -1;
    for (int s = 0; s < 20000 && at < 0; ++s) {
      WaypointStep(a, world, false);
      if (a.MoveCode() == MC_GROUND_ATTACK) at = Distance(a, 0, 300000, kBalloonZ);
    }
    ASSERT_GE(at, 0) << "the attack never began";
    if (c.handedBackShort) {
      EXPECT_GT(at, 15000);  // well clear of the balloon, and beyond the guns' reach
      EXPECT_EQ(TheFlightModel.mode, FLIGHT_MANUAL);
      EXPECT_EQ(Clock.fixedStep, 0);
    } else {
      EXPECT_LT(at, 1000);
    }
  }
}

}  // namespace
