// The AI's answers to hits and losses: turning on a shooter, the formation
// mended after a loss, a column losing a vehicle and the player's flight
// called to a ground target.
#include "ai/reactions.h"

#include <vector>

#include "ai/engage.h"
#include "ai/knownac.h"
#include "ai/messages.h"
#include "airgroup.h"
#include "bfields/bfroutes.h"
#include "movecode/automove.h"
#include "text/textrefs.h"

namespace {

// Checks what aircraft, vehicle columns and the player's flight do when one of them is hit or
// lost. Each test builds linked formations, calls one reaction and then reads the links, move
// codes, waypoints and messages it left behind. The fixtures build on one another: aircraft groups
// first, then columns of vehicles, then a player's flight with a route and a column to attack. The
// player, the session flag, the random table and ThePersons are shared state, so a test sets what
// it needs before the call.
constexpr std::uint8_t kCombat = 57;
constexpr std::uint8_t kSideA = 1, kSideB = 2;

class ReactionsTest : public AirGroupTest {
 protected:
  void TearDown() override {
    DeleteRoutes(ThePersons);
    AirGroupTest::TearDown();
  }

  // An air group on the mission's aircraft list: flights of the sizes given,
  // each leader first, formed up.
  std::vector<std::vector<AirItem*>> Group(std::vector<int> sizes, std::int32_t x, std::uint8_t side) {
    std::vector<std::vector<AirItem*>> flights = FormedGroup(sizes, x, side);
    for (auto& flight : flights)
      for (AirItem* a : flight) LinkAircraft(*a);
    return flights;
  }
  // The nested vectors hold only pointers, so the reference stays good after the temporary group
  // is gone.
  AirItem& Lone(std::uint8_t side, std::int32_t x = 0) { return *Group({1}, x, side)[0][0]; }

  // The next draws of the shared generator.
  static void ScriptDraws(std::uint16_t first, std::uint16_t second) {
    // The first two draws read places 0 and 1 paired with places 2 and 3. The latter are zeroed so
    // that each draw comes out as the scripted number.
    RandomTable t = Maths.GetRandomTable();
    t.j = 0;
    t.k = 2;
    t.value[0] = first;
    t.value[2] = 0;
    t.value[1] = second;
    t.value[3] = 0;
    Maths.SetRandomTable(t);
  }
  // Counts from the 0 that ScriptDraws puts in j, so it is meaningful only after that call.
  static int DrawsTaken() { return Maths.GetRandomTable().j; }
  static const MessageEntry& Newest() { return ThePersons.messages.entries[0]; }
  static bool NoMessages() {
    for (const MessageEntry& e : ThePersons.messages.entries)
      if (e.kind != 0) return false;
    return true;
  }
};

// A draw below 4096 out of 65536 passes, a chance of 1 in 16. A friendly shooter costs one draw
// and pressing an attack costs another, so both together leave 1 in 256. A failed first draw ends
// the matter, which is why the last case takes one draw and not two. An enemy's hit on an aircraft
// that is not pressing an attack is answered without a draw.
TEST_F(ReactionsTest, HitsAreAnsweredByChanceForFriendsAndPilotsPressingTheirAttack) {
  struct Case {
    bool sameSide, pressing;
    std::uint16_t draw1, draw2;
    bool answers;
    int draws;
  } cases[] = {
      {false, false, 60000, 60000, true, 0}, {true, false, 4095, 0, true, 1},  {true, false, 4096, 0, false, 1},
      {false, true, 4095, 60000, true, 1},   {false, true, 4096, 0, false, 1}, {true, true, 0, 4095, true, 2},
      {true, true, 0, 4096, false, 2},       {true, true, 65535, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sameSide << c.pressing << " " << c.draw1 << " " << c.draw2);
    AirItem& v = Lone(kSideA);
    AirItem& s = Lone(c.sameSide ? kSideA : kSideB, 5000);
    AirItem& prey = Lone(kSideB, 9000);
    if (c.pressing) {
      v.SetMoveCode(kCombat);
      v.target = &prey;
      // Target and attacker are two ends of one link, so both are set. Answering the shooter must
      // also clear this end, or the prey would still count v as its attacker.
      prey.attacker = &v;
    }
    ScriptDraws(c.draw1, c.draw2);
    EXPECT_EQ(BeingShotAt(v, &s), c.answers);
    EXPECT_EQ(DrawsTaken(), c.draws);
    EXPECT_EQ(v.target, c.answers ? &s : (c.pressing ? &prey : nullptr));
    if (c.answers) {
      EXPECT_EQ(v.MoveCode(), kCombat);
      EXPECT_EQ(prey.attacker, nullptr);
    }
  }
}

TEST_F(ReactionsTest, OnlyAFlyingAircraftShotByAnAircraftAnswers) {
  AirItem& v = Lone(kSideA);
  AirItem& s = Lone(kSideB, 5000);
  Item gun{};
  // Draws of 0 would pass the chance test, so the refusals below come from the conditions
  // themselves. The count of 0 draws shows that they are checked before the generator is touched.
  ScriptDraws(0, 0);
  EXPECT_FALSE(BeingShotAt(v, &gun));
  EXPECT_FALSE(BeingShotAt(v, nullptr));
  v.uidWord |= ITEM_DESTROYED;
  EXPECT_FALSE(BeingShotAt(v, &s));
  EXPECT_EQ(v.target, nullptr);
  EXPECT_EQ(DrawsTaken(), 0);
}

TEST_F(ReactionsTest, ThePlayerHitIsToldAndGetsTheControls) {
  AirItem& me = Lone(kSideA);
  player = &me;
  AirItem& s = Lone(kSideB, 5000);
  Clock.fixedStep = 1;
  TheFlightModel.mode = FLIGHT_AUTOMATIC;
  EXPECT_TRUE(BeingShotAt(me, &s));
  EXPECT_EQ(Clock.fixedStep, 0);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_MANUAL);
  bool told = false;
  // Looks through the whole queue, so the result does not depend on which place the message has.
  for (const MessageEntry& e : ThePersons.messages.entries)
    told = told || (e.kind == 4 && e.text == TEXT_TAKINGHITS && e.subject == &s);
  EXPECT_TRUE(told);
}

TEST_F(ReactionsTest, LostFlightLeaderHandsOverToItsWingman) {
  auto g = Group({3, 2}, 0, kSideA);
  AirItem& lost = *g[0][0];
  AirItem& enemy = Lone(kSideB, 50000);
  // The enemy and the lost leader are linked in both directions, so the loss has to clear the
  // enemy's target as well as its attacker.
  enemy.target = &lost;
  lost.attacker = &enemy;
  enemy.attacker = &lost;
  // The announcement takes its place from MoveTarget; these odd values show up again in the
  // message's X and Z.
  MoveTarget.targetX = 11;
  MoveTarget.targetY = 22;
  MoveTarget.targetZ = 33;
  AircraftLost(lost);
  AirItem& n = *g[0][1];
  EXPECT_EQ(n.slot, 0);
  EXPECT_EQ(n.leader, nullptr);
  EXPECT_EQ(n.groupLeader, nullptr);
  // The new leader inherits the link to the second flight. Without it that flight would drop out
  // of the group's chain.
  EXPECT_EQ(n.nextFlight, g[1][0]);
  EXPECT_EQ(g[0][2]->leader, &n);
  // The remaining wingman was in place on the old leader, so it has to form up again on the new
  // one.
  EXPECT_FALSE(g[0][2]->FormedUp());
  EXPECT_EQ(g[1][0]->groupLeader, &n);
  EXPECT_EQ(g[1][1]->groupLeader, &n);
  EXPECT_EQ(enemy.target, nullptr);
  EXPECT_EQ(enemy.attacker, nullptr);
  EXPECT_EQ(Newest().kind, 8);
  EXPECT_EQ(Newest().text, TEXT_LEADERKILLED);
  EXPECT_EQ(Newest().ownPosition, 1);
  EXPECT_EQ(Newest().X, 11);
  EXPECT_EQ(Newest().Z, 33);
  EXPECT_TRUE(SameAirGroup(&n, g[1][1]));
}

TEST_F(ReactionsTest, LinksAreMendedAroundALoss) {
  // A wingman in the middle: its predecessor skips it.
  auto g = Group({3}, 0, kSideA);
  AircraftLost(*g[0][1]);
  EXPECT_EQ(g[0][0]->next, g[0][2]);
  // The aircraft behind moves up into the slot of the lost one, which keeps its own slot value and
  // so can still be compared.
  EXPECT_EQ(g[0][2]->slot, g[0][1]->slot);
  EXPECT_EQ(g[0][2]->leader, g[0][0]);
  EXPECT_TRUE(NoMessages());

  // A lone flight's leader: the next flight takes its place in the chain.
  auto h = Group({1, 1, 1}, 100000, kSideA);
  // Saved before the loss, since the following flight is expected to take over exactly this slot.
  const std::uint8_t slot = h[1][0]->slot;
  AircraftLost(*h[1][0]);
  EXPECT_EQ(h[0][0]->nextFlight, h[2][0]);
  EXPECT_EQ(h[2][0]->slot, slot);
  EXPECT_EQ(h[2][0]->groupLeader, h[0][0]);
  EXPECT_TRUE(NoMessages());
}

TEST_F(ReactionsTest, LastOfTheLastFlightOnlyLosesItsTargetLinks) {
  auto g = Group({1, 2}, 0, kSideA);
  AirItem& lost = *g[1][1];
  AirItem& enemy = Lone(kSideB, 50000);
  enemy.target = &lost;
  lost.attacker = &enemy;
  // Nobody follows the lost aircraft, so there is nothing to close up: its leader's next and its
  // own leader link stay as they were.
  AircraftLost(lost);
  EXPECT_EQ(g[1][0]->next, &lost);
  EXPECT_EQ(lost.leader, g[1][0]);
  EXPECT_TRUE(g[1][0]->FormedUp());
  EXPECT_EQ(enemy.target, nullptr);
  EXPECT_TRUE(NoMessages());
}

TEST_F(ReactionsTest, PlayerNextInLineIsToldToTakeTheLead) {
  auto g = Group({2}, 0, kSideA);
  player = g[0][1];
  // The same loss that tells others their leader was killed gives the player, as successor, the
  // text for taking the lead.
  AircraftLost(*g[0][0]);
  EXPECT_EQ(Newest().kind, 8);
  EXPECT_EQ(Newest().text, TEXT_ASSUMELEAD);
  EXPECT_EQ(g[0][1]->slot, 0);
  // The player's own loss is not announced.
  auto h = Group({2}, 90000, kSideA);
  player = h[0][0];
  // Empties out the message from the first half, which would otherwise make the check for silence
  // fail.
  ClearMessageQueue(ThePersons.messages);
  AircraftLost(*h[0][0]);
  EXPECT_TRUE(NoMessages());
  EXPECT_EQ(h[0][1]->leader, nullptr);
}

TEST_F(ReactionsTest, MultiplayerLossesChangeNothing) {
  auto g = Group({2}, 0, kSideA);
  std::vector<MobileItem*> column;
  for (int i = 0; i < 3; ++i) column.push_back(&Mobile(1000 * i, 0, 0));
  column[1]->leader = column[2]->leader = column[0];
  column[0]->next = column[1];
  column[1]->next = column[2];
  Session.multiplayer = 1;
  AircraftLost(*g[0][0]);
  DetachDestroyedMobile(*column[1]);
  EXPECT_EQ(g[0][1]->leader, g[0][0]);
  // 1 << 5 is 32, the wingman's slot from forming up. A hand-over would have set it to 0.
  EXPECT_EQ(g[0][1]->slot, 1 << 5);
  EXPECT_EQ(column[0]->next, column[1]);
  EXPECT_EQ(column[1]->MoveCode(), 0);
  EXPECT_TRUE(NoMessages());
  // The flag is global, so it has to be lowered again or later tests would see their reactions
  // switched off.
  Session.multiplayer = 0;
}

class ColumnTest : public ReactionsTest {
 protected:
  // A column: the head first; each member names the head as its leader.
  std::vector<MobileItem*> Column(std::vector<std::uint16_t> shapes) {
    std::vector<MobileItem*> c;
    for (std::uint16_t shape : shapes) {
      // The size is read before the vehicle is added, so it is the new member's index: the third
      // one stands at 2000 and gets slot 2.
      MobileItem& m = Mobile(1000 * static_cast<std::int32_t>(c.size()), 0, 0);
      m.shape = shape;
      m.slot = static_cast<std::uint8_t>(c.size());
      if (!c.empty()) {
        m.leader = c[0];
        c.back()->next = &m;
      }
      c.push_back(&m);
    }
    return c;
  }
  static std::vector<int> MoveCodes(const std::vector<MobileItem*>& c) {
    std::vector<int> v;
    for (MobileItem* m : c) v.push_back(m->MoveCode());
    return v;
  }
};

TEST_F(ColumnTest, DestroyedMemberLeavesAndTowedVehiclesBehindStop) {
  // Shape 84 is a towed vehicle right behind the loss. It stops, and so does the ordinary vehicle
  // of shape 10 after it, which gives move code 1 from the destroyed member back.
  auto c = Column({10, 10, 10, 84, 10});
  DetachDestroyedMobile(*c[2]);
  EXPECT_EQ(c[1]->next, c[3]);
  EXPECT_EQ(c[2]->leader, nullptr);
  EXPECT_EQ(MoveCodes(c), (std::vector<int>{0, 0, 1, 1, 1}));

  auto d = Column({10, 10, 10, 10});
  DetachDestroyedMobile(*d[1]);
  EXPECT_EQ(d[0]->next, d[2]);
  // With no towed shape behind the gap, only the destroyed vehicle gets move code 1 and the rest
  // drive on.
  EXPECT_EQ(MoveCodes(d), (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(ColumnTest, DestroyedHeadHandsTheColumnToTheNext) {
  auto c = Column({10, 10, 83, 10, 86});
  // A value that differs from the next vehicle's own slot, 1, so that the hand-over of the head's
  // slot can be seen.
  c[0]->slot = 7;
  DetachDestroyedMobile(*c[0]);
  EXPECT_EQ(c[1]->leader, nullptr);
  EXPECT_EQ(c[1]->slot, 7);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(c[i]->leader, c[1]);
  // Unlike the loss of a middle member, only the towed shapes 83 and 86 stop here. The shape 10
  // between them keeps move code 0.
  EXPECT_EQ(MoveCodes(c), (std::vector<int>{1, 0, 1, 0, 1}));
}

class GroundAttackTest : public ColumnTest {
 protected:
  void SetUp() override {
    ColumnTest::SetUp();
    auto g = Group({2}, 0, kSideA);
    me = g[0][0];
    wing = g[0][1];
    player = me;
    // Each waypoint is linked behind the one made before, giving the route w1, w2, w3. Only w1
    // gets a UID, 300, which the rewriting test follows.
    w1 = &Waypoint(100, 200, 300, 0, 300);
    w2 = &Waypoint(400, 500, 600, 2);
    w3 = &Waypoint(700, 800, 900);
    column = Column({10, 10, 10});
  }
  // The attack point belongs to the column and not to the vehicle hit: X is 0 even when the hit
  // was on column[1], which stands at X 1000. It carries no UID, so a rewritten waypoint has to
  // give its old one up.
  static void ExpectAttack(const WaypointItem& w, Item* target) {
    EXPECT_EQ(w.ClassCode(), ICC_WAYPOINT);
    EXPECT_EQ(w.uidWord & 0x2000, 0x2000);
    EXPECT_EQ(w.UID(), 0);
    EXPECT_EQ(w.X, 0);
    EXPECT_EQ(w.Y, 400000);
    EXPECT_EQ(w.Z, 0);
    EXPECT_EQ(w.action, 13);
    EXPECT_EQ(w.arrivalRange, 250000u);
    EXPECT_EQ(w.speed, 0);
    EXPECT_EQ(w.time, 0u);
    EXPECT_EQ(w.target, target);
  }
  AirItem* me = nullptr;
  AirItem* wing = nullptr;
  WaypointItem *w1 = nullptr, *w2 = nullptr, *w3 = nullptr;
  std::vector<MobileItem*> column;
};

TEST_F(GroundAttackTest, AttackWaypointGoesBeforeALaterWaypoint) {
  me->waypoint = wing->waypoint = w2;
  // A hit on the second vehicle still makes the head the target, and the new waypoint is spliced
  // in between w1 and w2 with the links set in both directions.
  JoinPlayersGroundAttack(*column[1]);
  auto* nw = static_cast<WaypointItem*>(me->waypoint);
  ASSERT_NE(nw, w2);
  ExpectAttack(*nw, column[0]);  // the column's head
  EXPECT_EQ(w1->next, nw);
  EXPECT_EQ(nw->previous, w1);
  EXPECT_EQ(nw->next, w2);
  EXPECT_EQ(w2->previous, nw);
  // The wingman has to be sent to the new waypoint too, or it would fly on to w2 without its
  // leader.
  EXPECT_EQ(wing->waypoint, nw);
  EXPECT_EQ(me->MoveCode(), MC_GROUND_ATTACK);
  EXPECT_EQ(me->Side(), kSideA);

  // Attacking already: nothing more.
  JoinPlayersGroundAttack(*column[2]);
  EXPECT_EQ(me->waypoint, nw);
}

TEST_F(GroundAttackTest, BeforeTheFirstWaypointItIsRewrittenAndTheRouteGoesOnAtACopy) {
  // The UID table takes Item pointers, so the waypoint goes in by its ItemPos address, the same
  // base by which the lookup is compared at the end.
  SetItemUID(300, reinterpret_cast<Item*>(static_cast<ItemPos*>(w1)));
  me->waypoint = wing->waypoint = w1;
  JoinPlayersGroundAttack(*column[0]);
  // Nothing precedes w1, so it becomes the attack point in place and pointers to the start of the
  // route stay valid. Its old contents move to a copy that follows it.
  EXPECT_EQ(me->waypoint, w1);
  EXPECT_EQ(wing->waypoint, w1);
  ExpectAttack(*w1, column[0]);
  EXPECT_EQ(w1->previous, nullptr);
  WaypointItem* copy = w1->next;
  ASSERT_NE(copy, w2);
  EXPECT_EQ(copy->previous, w1);
  EXPECT_EQ(copy->next, w2);
  EXPECT_EQ(w2->previous, copy);
  EXPECT_EQ(copy->X, 100);
  EXPECT_EQ(copy->Y, 200);
  EXPECT_EQ(copy->UID(), 300);
  // UID 300 must now lead to the copy. Otherwise whatever looks up the original waypoint by number
  // would find the attack point.
  EXPECT_EQ(static_cast<ItemPos*>(ItemFromUID(300)), static_cast<ItemPos*>(copy));
  EXPECT_EQ(me->MoveCode(), MC_GROUND_ATTACK);
}

TEST_F(GroundAttackTest, ADamagedTargetPassesTheAttackDownTheColumn) {
  me->waypoint = w2;
  // The waypoint being flown already has a target in this column, so no waypoint is added: the
  // call can only change that target.
  w2->target = column[0];
  JoinPlayersGroundAttack(*column[1]);
  EXPECT_EQ(w2->target, column[0]);  // intact: it stays the target
  EXPECT_EQ(me->waypoint, w2);
  // Any damage to the head is enough here. The target passes to column[1], which is both the
  // vehicle just hit and the next in line, and the move code stays 0.
  column[0]->SetDamageLevel(1);
  JoinPlayersGroundAttack(*column[1]);
  EXPECT_EQ(w2->target, column[1]);
  EXPECT_EQ(me->MoveCode(), 0);
}

// A player's hit lands on every machine of a multiplayer game, each with its
// own player: a flight leader's machine alone would turn the route onto the
// target, and the machines would part. No route changes there.
TEST_F(GroundAttackTest, AMultiplayerGameLeavesTheRouteAsItIs) {
  me->waypoint = wing->waypoint = w2;
  Session.multiplayer = 1;
  JoinPlayersGroundAttack(*column[1]);
  // Lowered before the checks, so the global flag is back in place whatever they find.
  Session.multiplayer = 0;
  EXPECT_EQ(me->waypoint, w2);
  EXPECT_EQ(wing->waypoint, w2);
  EXPECT_EQ(w1->next, w2);
  EXPECT_EQ(w2->previous, w1);
  EXPECT_EQ(w2->target, nullptr);
  EXPECT_NE(me->MoveCode(), MC_GROUND_ATTACK);
}

TEST_F(GroundAttackTest, OnlyAPlayerLeadingAFlightCallsIt) {
  me->waypoint = w2;
  // Cutting the link to the wingman leaves a leader without a flight, which is not enough to call
  // an attack.
  me->next = nullptr;  // alone
  JoinPlayersGroundAttack(*column[0]);
  EXPECT_EQ(me->waypoint, w2);
  player = wing;  // a wingman
  wing->waypoint = w2;
  JoinPlayersGroundAttack(*column[0]);
  EXPECT_EQ(wing->waypoint, w2);
  // Neither call may have slipped an attack point into the route, so w1 still leads straight to
  // w2.
  EXPECT_EQ(w1->next, w2);
}

}  // namespace
