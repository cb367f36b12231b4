// Engagement: the sighting reactions, entering and leaving combat, the
// run-in with the pairing of whole formations, the role and duty picks and
// the time-acceleration test.
#include "ai/engage.h"

#include <vector>

#include "ai/knownac.h"
#include "ai/manoeuvre.h"
#include "ai/messages.h"
#include "airgroup.h"
#include "movecode/achandlers.h"
#include "movecode/automove.h"
#include "text/textrefs.h"

namespace {

// These are the movecode values the tests expect from MoveCode(): 57 once an aircraft is in
// combat, 55 while it runs in on an opponent.
constexpr std::uint8_t kCombat = 57;
constexpr std::uint8_t kRunIn = 55;
constexpr std::uint8_t kSideA = 1, kSideB = 2;

// Each test builds its own flights, sets MoveTarget.targetRange by hand and calls one engagement
// function directly. The range a sighting uses is therefore the one written there, which often
// disagrees with the aircraft's X positions, such as 250000 for two aircraft placed 10000 apart.
class EngageTest : public AirGroupTest {
 protected:
  // An air group of a side: flights of the sizes given, each leader first;
  // all formed up, the wingmen marked in the skill byte.
  std::vector<std::vector<AirItem*>> Group(std::vector<int> sizes, std::int32_t x, std::uint8_t side,
                                           ScoreTally* tally = nullptr) {
    std::vector<std::vector<AirItem*>> flights = FormedGroup(sizes, x, side);
    for (auto& flight : flights)
      for (std::size_t i = 0; i < flight.size(); ++i) {
        // Bit 7 marks a wingman, bits 4 to 6 hold the duty and start at 0, and the low four bits
        // are 8 for both. A leader is thus 0x08 and a wingman 0x88.
        flight[i]->skillByte = static_cast<std::uint8_t>(i ? 0x88 : 0x08);
        flight[i]->tally = tally;
      }
    return flights;
  }
  // A lone aircraft is the leader of a one-aircraft flight in a one-flight group, so the leader
  // and group rules still apply to it.
  AirItem& Lone(std::uint8_t side, std::int32_t x = 0, ScoreTally* tally = nullptr) {
    return *Group({1}, x, side, tally)[0][0];
  }
  // Entry 0 is taken as the latest message, so a test that checks several cases clears the queue
  // where an earlier message could be mistaken for a new one.
  static const MessageEntry& Newest() { return ThePersons.messages.entries[0]; }
  static bool NoMessages() {
    // Kind 0 marks an empty entry.
    for (const MessageEntry& e : ThePersons.messages.entries)
      if (e.kind != 0) return false;
    return true;
  }
  // The role sits in the top three bits of phase and the lower five are kept: role 2 on a phase of
  // 0x05 gives 0x45. Roles run from 0 to 7; a larger value would be cut off by the cast.
  static void Role(AirItem& a, int role) { a.phase = static_cast<std::uint8_t>((a.phase & 0x1F) | (role << 5)); }
  static void Duty(AirItem& a, int duty) {
    // Mask 0x8F keeps the wingman bit and the low four bits, so duty 3 on a leader turns 0x08 into
    // 0x38. A duty above 7 would spill into bit 7 and turn a leader into a wingman.
    a.skillByte = static_cast<std::uint8_t>((a.skillByte & 0x8F) | (duty << 4));
  }

  // Both tallies start zeroed. A test that needs the player's group sets this one to
  // TALLY_PLAYER_GROUP before any sighting, and then reads the priority that the other one was
  // raised to.
  ScoreTally playerTally{};
  ScoreTally otherTally{};
};

TEST_F(EngageTest, NeutralAircraftDrawNoReactionAndLeaveTheScanGoing) {
  playerTally.priority = TALLY_PLAYER_GROUP;
  // Sides 0 and 3 are neither of the two fighting sides. The ranges run from close to far so that
  // each distance band of the sighting functions is tried with them.
  for (std::uint8_t side : {0, 3}) {
    for (std::int32_t range : {20000, 120000, 250000, 400000}) {
      AirItem& o = Lone(kSideA, 0, &playerTally);
      AirItem& r = Lone(side, 5000, &otherTally);
      MoveTarget.targetRange = range;
      SCOPED_TRACE(testing::Message() << "side " << int(side) << " range " << range);
      EXPECT_FALSE(FarSighting(o, r));
      EXPECT_FALSE(FriendlySighting(o, r));
      EXPECT_FALSE(EnemySighting(o, r));
      // The run-in movecode is set only now, because the three sightings before it are meant to
      // see an aircraft that is still on its route.
      o.SetMoveCode(kRunIn);
      EXPECT_FALSE(RunInSighting(o, r));
      EXPECT_EQ(o.target, nullptr);
      EXPECT_EQ(o.MoveCode(), kRunIn);
      EXPECT_EQ(r.attacker, nullptr);
      EXPECT_TRUE(NoMessages());
      EXPECT_TRUE(music.empty());
      // otherTally is shared by all passes of both loops, so a rise in any earlier pass would
      // still show here.
      EXPECT_EQ(otherTally.priority, 0);
    }
  }
}

TEST_F(EngageTest, FriendlySightingNeverEndsTheScanEvenWhenItStartsAFight) {
  auto us = Group({1}, 0, kSideA);
  auto friends = Group({1}, 10000, kSideA);
  auto enemy = Group({1}, 20000, kSideB);
  AirItem& o = *us[0][0];
  AirItem& r = *friends[0][0];
  AirItem& q = *enemy[0][0];
  r.SetMoveCode(kCombat);
  r.target = &q;
  r.SetFightMood(2);  // being chased
  MoveTarget.targetRange = 250000;
  EXPECT_FALSE(FriendlySighting(o, r));
  // o comes to help: a run-in on r's opponent.
  EXPECT_EQ(o.MoveCode(), kRunIn);
  // The helper's target is the friend's opponent q, not the friend r that was sighted, and q is
  // linked back to the helper as its attacker.
  EXPECT_EQ(o.target, &q);
  EXPECT_EQ(q.attacker, &o);

  // Close by, the formation only breaks up.
  auto us2 = Group({2}, 0, kSideA);
  // The first half left o as q's attacker. Clearing the link lets the second flight meet q
  // unclaimed, so the different result comes from the range alone.
  q.attacker = nullptr;
  MoveTarget.targetRange = 185196;
  EXPECT_FALSE(FriendlySighting(*us2[0][0], r));
  // The movecode stays 0 although the target is set: at this range the flight loosens up and
  // watches q but does not run in yet.
  EXPECT_EQ(us2[0][0]->MoveCode(), 0);
  EXPECT_EQ(us2[0][0]->target, &q);
  EXPECT_FALSE(us2[0][0]->FormedUp());
  EXPECT_FALSE(us2[0][1]->FormedUp());
}

// At 250000 either reason is enough, being chased or sharing the flight; at 310000 both are
// needed. The distance at which the rule tightens lies between those two values.
TEST_F(EngageTest, FriendlySightingHelpsOnlyAChasedOrOwnWingmanFarOff) {
  struct Case {
    bool chased, sameLeader;
    std::int32_t range;
    bool helps;
  } cases[] = {
      {false, false, 250000, false}, {true, false, 250000, true},  {false, true, 250000, true},
      {true, false, 310000, false},  {false, true, 310000, false}, {true, true, 310000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chased << c.sameLeader << " " << c.range);
    auto us = Group({2}, 0, kSideA);
    AirItem& o = *us[0][0];
    auto other = Group({2}, 5000, kSideA);
    // us[0][1] has the observer o as its leader, while other[0][1] is a wingman of another group
    // on the same side.
    AirItem& r = c.sameLeader ? *us[0][1] : *other[0][1];
    AirItem& q = Lone(kSideB, 30000);
    r.SetMoveCode(kRunIn);
    r.target = &q;
    // Mood 2 means being chased; mood 1 stands for a fight in which the friend is not chased.
    r.SetFightMood(c.chased ? 2 : 1);
    MoveTarget.targetRange = c.range;
    EXPECT_FALSE(FriendlySighting(o, r));
    EXPECT_EQ(o.MoveCode() == kRunIn, c.helps);
    EXPECT_EQ(o.target, &q);  // it keeps an eye on the opponent either way
  }
}

TEST_F(EngageTest, FarFriendSeenByThePlayersGroupIsReported) {
  playerTally.priority = TALLY_PLAYER_GROUP;
  AirItem& o = Lone(kSideA, 0, &playerTally);
  AirItem& r = Lone(kSideA, 5000, &otherTally);
  MoveTarget.targetRange = 260000;
  EXPECT_FALSE(FriendlySighting(o, r));
  EXPECT_EQ(Newest().kind, 7);
  EXPECT_EQ(Newest().text, TEXT_FRIENDLYSIGHTED);
  // The subject here is the friend that was seen. FarSighting instead reports the aircraft that
  // did the seeing, as the next test shows.
  EXPECT_EQ(Newest().subject, &r);
  EXPECT_EQ(otherTally.priority, 3);
  EXPECT_EQ(music, std::vector<int>{29468});
}

TEST_F(EngageTest, FarSightingTakesAnEnemyAsTargetAndRaisesTallies) {
  playerTally.priority = TALLY_PLAYER_GROUP;
  AirItem& o = Lone(kSideA, 0, &playerTally);
  AirItem& r = Lone(kSideB, 5000, &otherTally);
  EXPECT_FALSE(FarSighting(o, r));
  EXPECT_EQ(o.target, &r);
  // A far sighting only sets the target; the movecode does not change, so the aircraft stays on
  // its route.
  EXPECT_EQ(o.MoveCode(), 0);
  EXPECT_EQ(Newest().text, TEXT_UNKNOWNSIGHTED);
  EXPECT_EQ(Newest().subject, &o);
  EXPECT_EQ(otherTally.priority, 3);
  EXPECT_EQ(music, std::vector<int>{29452});

  ScoreTally seenTally{};
  // o2 flies under otherTally, which stands at 3 from the first half of the test rather than at
  // zero. The aircraft it sees starts from a zeroed tally and ends at 2.
  AirItem& o2 = Lone(kSideB, 0, &otherTally);
  AirItem& friendFar = Lone(kSideB, 9000, &seenTally);
  EXPECT_FALSE(FarSighting(o2, friendFar));
  EXPECT_EQ(o2.target, nullptr);  // a friend is no target
  EXPECT_EQ(seenTally.priority, 2);
}

TEST_F(EngageTest, CharacterDecidesWhetherAFarEnemyIsTakenOn) {
  playerTally.priority = TALLY_PLAYER_GROUP;
  const AircraftType& type = AircraftTypeOf(0);
  // The midpoint lies above the combat ceiling and below the absolute one, which is what separates
  // character 0 from character 1. The plain height of 100000 has to stay under both ceilings for
  // the other cases to mean anything.
  const std::int32_t betweenCeilings = (type.combatCeiling + type.ceiling) / 2;
  const std::int32_t aboveCeiling = type.ceiling + 1000;
  // Character 0 declines above the combat ceiling or when outnumbered three to one. Character 1
  // goes on up to the absolute ceiling but still minds the odds. Character 2 ignores the odds yet
  // not the ceiling, and character 3 declines even an even fight at low height.
  struct Case {
    int character;
    std::int32_t height;
    int enemies;  // strength of the enemy's flight against our one aircraft
    bool takesOn;
  } cases[] = {
      {0, 100000, 1, true},          {0, betweenCeilings, 1, false}, {0, 100000, 3, false},
      {1, betweenCeilings, 1, true}, {1, aboveCeiling, 1, false},    {1, 100000, 3, false},
      {2, 100000, 3, true},          {2, aboveCeiling, 1, false},    {3, 100000, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "character " << c.character << " height " << c.height);
    ClearMessageQueue(ThePersons.messages);
    AirItem& o = Lone(kSideA, 0, &playerTally);
    // The character is the low two bits of this byte, so writing the bare number also leaves the
    // manoeuvre kind at 0.
    o.manoeuvre = static_cast<std::uint8_t>(c.character);
    auto enemy = Group({c.enemies}, 200000, kSideB);
    AirItem& r = *enemy[0][0];
    r.Y = c.height;
    // This is one unit more than the 185196 that counts as close by in the friendly sighting test.
    MoveTarget.targetRange = 185197;
    EXPECT_EQ(EnemySighting(o, r), c.takesOn);
    // The enemy becomes the target even when the aircraft declines; only the movecode and the
    // return value tell the two outcomes apart.
    EXPECT_EQ(o.target, &r);
    EXPECT_EQ(o.MoveCode(), c.takesOn ? kRunIn : 0);
    if (!c.takesOn) {
      EXPECT_EQ(Newest().kind, 7);
      EXPECT_EQ(Newest().text, TEXT_UNFRIENDLYSIGHTED);
    }
  }
}

TEST_F(EngageTest, CloseEnemyIsEngagedAtOnceAndThePlayersGroupBounced) {
  playerTally.priority = TALLY_PLAYER_GROUP;
  auto us = Group({2}, 0, kSideA, &playerTally);
  AirItem& r = Lone(kSideB, 5000, &otherTally);
  AirItem& o = *us[0][0];
  // One unit under 50000, EnemySighting skips the run-in and goes straight to combat.
  MoveTarget.targetRange = 49999;
  EXPECT_TRUE(EnemySighting(o, r));
  EXPECT_EQ(o.MoveCode(), kCombat);
  EXPECT_EQ(o.Side(), kSideA);
  EXPECT_EQ(o.target, &r);
  EXPECT_EQ(r.attacker, &o);
  EXPECT_FALSE(us[0][1]->FormedUp());
  EXPECT_EQ(Newest().kind, 4);
  EXPECT_EQ(Newest().text, TEXT_BOUNCED);
  // The second piece belongs to the bounce: the aircraft already running in, further down, gets
  // 29451 alone and no message.
  EXPECT_EQ(music, (std::vector<int>{29451, 29456}));
  EXPECT_EQ(otherTally.priority, 5);  // engaged by the player's group

  // Already running in: no bounce.
  ClearMessageQueue(ThePersons.messages);
  music.clear();
  // r still has o as its attacker here, and that does not stop a second aircraft from entering
  // combat with it.
  AirItem& o2 = *Group({1}, 0, kSideA, &playerTally)[0][0];
  o2.SetMoveCode(kRunIn);
  EXPECT_TRUE(EnemySighting(o2, r));
  EXPECT_EQ(o2.MoveCode(), kCombat);
  EXPECT_EQ(music, std::vector<int>{29451});
  EXPECT_TRUE(NoMessages());
}

TEST_F(EngageTest, WingmanWaitsForAFreeLeader) {
  auto us = Group({3}, 0, kSideA);
  AirItem& r = Lone(kSideB, 90000);
  AirItem& w = *us[0][2];
  MoveTarget.targetRange = 90000;
  EXPECT_TRUE(EnemySighting(w, r));
  // The leader has no target and is still on its route, so the wingman notes the enemy, breaks
  // formation and holds in this movecode instead of running in.
  EXPECT_EQ(w.MoveCode(), MC_ROUTE_ENGAGE);
  EXPECT_EQ(w.target, &r);
  EXPECT_FALSE(w.FormedUp());

  // With the leader busy the wingman runs in by itself.
  AirItem& w1 = *us[0][1];
  // A target alone is enough to make the leader count as busy; its movecode is still 0.
  us[0][0]->target = &r;
  EXPECT_TRUE(EnemySighting(w1, r));
  EXPECT_EQ(w1.MoveCode(), kRunIn);
  EXPECT_EQ(w1.target, &r);
}

// Roles 0 and 1 pick nobody. Role 2 goes round the flight from the member after t, skips those
// attacked and tries t last. Role 3 takes the next member whether attacked or not. Roles 4 and 7
// take t itself.
TEST_F(EngageTest, RolePicksFromTheLeadersOpponent) {
  auto enemy = Group({3}, 0, kSideB);
  AirItem& t0 = *enemy[0][0];
  AirItem& t1 = *enemy[0][1];
  AirItem& t2 = *enemy[0][2];
  AirItem& busy = Lone(kSideA, 50000);
  AirItem& w = Lone(kSideA, 60000);
  struct Case {
    int role;
    AirItem* t;
    std::vector<AirItem*> attacked;
    AirItem* pick;
  } cases[] = {
      {0, &t0, {}, nullptr},
      {1, &t0, {}, nullptr},
      {2, &t0, {}, &t1},
      {2, &t0, {&t1}, &t2},
      {2, &t1, {&t2}, &t0},       // past the last, round from the flight's leader
      {2, &t1, {&t2, &t0}, &t1},  // t itself is the last candidate
      {2, &t1, {&t0, &t1, &t2}, nullptr},
      {3, &t0, {&t1, &t2}, &t1},
      {3, &t2, {}, &t0},
      {4, &t1, {&t1}, &t1},
      {7, &t2, {}, &t2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "role " << c.role);
    // Attacker links are cleared and set again for each case because all cases share the same
    // three enemies.
    for (AirItem* t : {&t0, &t1, &t2}) t->attacker = nullptr;
    for (AirItem* t : c.attacked) t->attacker = &busy;
    Role(w, c.role);
    EXPECT_EQ(ChooseTargetByRole(w, *c.t), c.pick);
  }
  // A lone aircraft is its own next member.
  AirItem& alone = Lone(kSideB, 90000);
  Role(w, 3);
  EXPECT_EQ(ChooseTargetByRole(w, alone), &alone);
}

// Duty 3 seeks the next flight leader nobody attacks, going round the group with t's own flight
// last; duty 4 takes the next flight leader regardless. Duty 5 looks for an unattacked member of
// t's flight first and, finding none, falls back to the next flight's leader. Duties 6 and 7 take
// t itself, and 0 and 2 nobody.
TEST_F(EngageTest, DutyPicksFromTheOpponentsGroup) {
  auto enemy = Group({2, 1, 2}, 0, kSideB);
  AirItem& f0 = *enemy[0][0];
  AirItem& f0w = *enemy[0][1];
  AirItem& f1 = *enemy[1][0];
  AirItem& f2 = *enemy[2][0];
  AirItem& f2w = *enemy[2][1];
  AirItem& busy = Lone(kSideA, 50000);
  AirItem& f = Lone(kSideA, 60000);
  struct Case {
    int duty;
    AirItem* t;
    std::vector<AirItem*> attacked;
    AirItem* pick;
  } cases[] = {
      {0, &f0, {}, nullptr},      {2, &f0, {}, nullptr},
      {3, &f0, {}, &f1},          {3, &f0, {&f1}, &f2},
      {3, &f2w, {}, &f0},  // from a wingman's flight, round to the first flight
      {3, &f1, {&f2, &f0}, &f1},  {3, &f1, {&f0, &f1, &f2}, nullptr},
      {4, &f0, {&f1, &f2}, &f1},  {5, &f0, {}, &f0w},
      {5, &f0, {&f0w}, &f0},  // t itself, unattacked, is the last of its flight
      {5, &f0, {&f0, &f0w}, &f1}, {5, &f0, {&f0, &f0w, &f1, &f2}, &f1},  // the flight then attacked or not
      {6, &f2w, {&f2w}, &f2w},    {7, &f1, {}, &f1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "duty " << c.duty);
    for (auto& flight : enemy)
      for (AirItem* t : flight) t->attacker = nullptr;
    for (AirItem* t : c.attacked) t->attacker = &busy;
    Duty(f, c.duty);
    EXPECT_EQ(ChooseTargetByDuty(f, *c.t), c.pick);
  }
}

TEST_F(EngageTest, FlightLeaderPairsItsWholeGroupWithTheEnemyGroup) {
  auto us = Group({3, 2}, 0, kSideA);
  auto them = Group({3, 2}, 150000, kSideB);
  AirItem& o = *us[0][0];
  // Roles and duties must be set before the sighting, since that one call on the leader assigns
  // targets to both flights.
  Role(*us[0][1], 2);  // next unattacked member
  Role(*us[0][2], 4);  // the leader's opponent's pick itself
  Duty(*us[1][0], 3);  // the next unattacked flight
  Role(*us[1][1], 2);
  // o sees a wingman of the enemy's first flight: it goes for the group's
  // first aircraft instead.
  MoveTarget.targetRange = 120000;
  EXPECT_TRUE(EnemySighting(o, *them[0][2]));
  EXPECT_EQ(o.target, them[0][0]);
  EXPECT_EQ(us[0][1]->target, them[0][1]);
  // Role 4 returns the aircraft it is given, and what comes out is the first wingman's pick, not
  // the leader's target. Each wingman therefore chooses starting from the pick made just before
  // it.
  EXPECT_EQ(us[0][2]->target, them[0][1]);
  // Duty 3 starts from the enemy's first flight, already taken, and moves on to the leader of the
  // second. The wingman's role 2 then starts from that leader and takes the next free aircraft,
  // them[1][1].
  EXPECT_EQ(us[1][0]->target, them[1][0]);
  EXPECT_EQ(us[1][1]->target, them[1][1]);
  for (auto& flight : us)
    for (AirItem* a : flight) {
      EXPECT_EQ(a->MoveCode(), kRunIn);
      EXPECT_FALSE(a->FormedUp());
    }
  EXPECT_EQ(them[0][0]->attacker, &o);
  EXPECT_EQ(them[0][1]->attacker, us[0][1]);  // the first to pick it keeps it
  EXPECT_EQ(them[1][0]->attacker, us[1][0]);
}

TEST_F(EngageTest, FlightsThatCannotFightKeepTheirCourse) {
  auto us = Group({1, 2}, 0, kSideA);
  auto them = Group({1, 1}, 150000, kSideB);
  AirItem& f = *us[1][0];
  // Duty 0: untouched but for the formation.
  EXPECT_EQ(AssignFlightTargets(f, them[0][0]), them[0][0]);
  EXPECT_EQ(f.MoveCode(), 0);
  EXPECT_FALSE(f.FormedUp());
  // A badly damaged leader does not run in; its wingman still picks.
  Duty(f, 7);
  Role(*us[1][1], 4);
  // The damage is done after the duty is set, so the flight still has a valid pick and only the
  // leader's own run-in is held back.
  SetPart(f, 8, 2);
  // The leader's pick is returned although it does not run in itself, and its wingman with role 4
  // takes that same aircraft.
  EXPECT_EQ(AssignFlightTargets(f, them[1][0]), them[1][0]);
  EXPECT_EQ(f.MoveCode(), 0);
  EXPECT_EQ(us[1][1]->MoveCode(), kRunIn);
  EXPECT_EQ(us[1][1]->target, them[1][0]);
}

TEST_F(EngageTest, EngageSetsTheAttackerLinksAndTallies) {
  ScoreTally enemyTally{};
  playerTally.priority = TALLY_PLAYER_GROUP;
  AirItem& me = Lone(kSideA, 0, &playerTally);
  player = &me;
  AirItem& a = Lone(kSideB, 1000, &enemyTally);
  AirItem& old = Lone(kSideA, 2000);
  // t shares the player's tally without being the player, which makes a's attack one on the
  // player's group.
  AirItem& t = Lone(kSideA, 3000, &playerTally);
  // An existing pair of links is set up so that the test can show Engage releasing the old target
  // before it claims the new one.
  a.target = &old;
  old.attacker = &a;
  a.SetFormedUp(true);
  a.moveTimer = 77;
  // Kind 9 and character 2 pack into 38. Engage must clear the kind and keep the character, so the
  // byte cannot simply be zeroed.
  a.manoeuvre = static_cast<std::uint8_t>((9 << 2) | 2);
  Clock.fixedStep = 1;
  Engage(a, &t);
  EXPECT_EQ(old.attacker, nullptr);
  EXPECT_EQ(t.attacker, &a);
  EXPECT_EQ(a.target, &t);
  EXPECT_EQ(a.MoveCode(), kCombat);
  EXPECT_EQ(a.Side(), kSideB);
  EXPECT_EQ(a.ManoeuvreKind(), 0);
  EXPECT_EQ(a.Character(), 2);
  EXPECT_EQ(a.moveTimer, 0);
  EXPECT_FALSE(a.FormedUp());
  // The engagement also ends the fixed time step and puts the flight model back to manual.
  EXPECT_EQ(Clock.fixedStep, 0);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_MANUAL);
  EXPECT_EQ(enemyTally.priority, 4);  // an enemy goes for the player's group

  // A target already fighting back keeps its attacker; the player's aircraft
  // never becomes one.
  AirItem& b = Lone(kSideB, 4000);
  // t now targets a, its own attacker, so b's engagement must not replace that link.
  t.target = &a;
  Engage(b, &t);
  EXPECT_EQ(t.attacker, &a);
  AirItem& e = Lone(kSideB, 5000, &otherTally);
  Engage(me, &e);
  // The player gets its target and the enemy's tally rises to 5, but the link back from the enemy
  // is left empty.
  EXPECT_EQ(e.attacker, nullptr);
  EXPECT_EQ(me.target, &e);
  EXPECT_EQ(otherTally.priority, 5);

  // No target: combat with none.
  Engage(b, nullptr);
  EXPECT_EQ(b.target, nullptr);
  EXPECT_EQ(b.MoveCode(), kCombat);
}

TEST_F(EngageTest, PlayersAutopilotNamesItsOpponent) {
  AirItem& me = Lone(kSideA);
  player = &me;
  AirItem& e = Lone(kSideB, 5000);
  TheFlightModel.mode = FLIGHT_AUTOMATIC;
  Engage(me, &e);
  EXPECT_EQ(Newest().kind, 6);
  EXPECT_EQ(Newest().text, TEXT_GM_ENEMYACCLOSE);
  EXPECT_EQ(Newest().subject, &e);

  AircraftType bomberType = AircraftTypeOf(0);
  // The change is made on a local copy, so the shared aircraft type that the other cases use keeps
  // its engine kind.
  bomberType.engineKind = 0;
  WaypointItem& w = Waypoint(0, 0, 0);
  e.waypoint = &w;
  // The waypoint's action decides before the aircraft type does: action 7 names a spotter even for
  // a bomber, and the bomber text appears only with action 0. With a waypoint the message kind is
  // 5, without one it was 6.
  struct Case {
    int action;
    bool bomber;
    std::uint16_t text;
  } cases[] = {
      {6, false, TEXT_ENEMYISRECONN},      {7, true, TEXT_ENEMYISSPOTTER}, {10, false, TEXT_THREATTOBALLOON},
      {13, false, TEXT_ENEMYONGROUNDATTK}, {0, true, TEXT_ENEMYISBOMBER},  {0, false, TEXT_GM_ENEMYACCLOSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    w.action = static_cast<std::uint8_t>(c.action);
    e.type = c.bomber ? &bomberType : &AircraftTypeOf(0);
    // Engage leaves the flight model in manual mode, so automatic has to be restored for every
    // case.
    TheFlightModel.mode = FLIGHT_AUTOMATIC;
    Engage(me, &e);
    EXPECT_EQ(Newest().kind, 5);
    EXPECT_EQ(Newest().text, c.text);
  }
  // In manual flight nothing is said.
  ClearMessageQueue(ThePersons.messages);
  // The last pass of the loop already switched to manual, which is why no mode is set here.
  Engage(me, &e);
  EXPECT_TRUE(NoMessages());
}

TEST_F(EngageTest, RunInSightingLooksOnlyAtCloseAircraft) {
  // At 49999 the new enemy is taken even though the present target is nearer, at 20000. At 60000
  // it is taken only if there is no target or the present one is beyond about 100000; a target at
  // 90000 is kept although it is farther than the new enemy. At 100000 nothing happens.
  struct Case {
    std::int32_t range;
    std::int32_t ownTargetAt;  // 0: no target
    bool engages;
  } cases[] = {
      {49999, 20000, true}, {60000, 0, true}, {60000, 100001, true}, {60000, 90000, false}, {100000, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    AirItem& o = Lone(kSideA);
    o.SetMoveCode(kRunIn);
    // The observer stands at X 0, so this X is the real distance to its present target, while the
    // range to r comes from MoveTarget.
    if (c.ownTargetAt) o.target = &Lone(kSideB, c.ownTargetAt);
    Item* before = o.target;
    AirItem& r = Lone(kSideB, 1000);
    MoveTarget.targetRange = c.range;
    RunInSighting(o, r);
    EXPECT_EQ(o.target, c.engages ? &r : before);
    // Checking the distance to the present target must not leave that distance behind in
    // MoveTarget.
    EXPECT_EQ(MoveTarget.targetRange, c.range);  // the geometry to r is kept
  }
  // Nothing for a wingman or for an aircraft someone is attacking already.
  auto us = Group({2}, 0, kSideA);
  AirItem& r = Lone(kSideB, 1000);
  us[0][1]->SetMoveCode(kRunIn);
  MoveTarget.targetRange = 1000;
  EXPECT_FALSE(RunInSighting(*us[0][1], r));
  // Any attacker counts, here even the observer's own wingman, and the short range of 1000 does
  // not override it.
  r.attacker = us[0][1];
  us[0][0]->SetMoveCode(kRunIn);
  EXPECT_FALSE(RunInSighting(*us[0][0], r));
}

TEST_F(EngageTest, JoinLeaderFightTakesTheFirstFreeCloseMember) {
  auto us = Group({2}, 0, kSideA);
  auto them = Group({3}, 0, kSideB);
  us[0][0]->SetMoveCode(kCombat);
  us[0][0]->target = them[0][1];
  // Of the three enemies the first is already attacked and the second, though it is the leader's
  // target, is too far away, which leaves only the third.
  them[0][0]->attacker = us[0][0];
  them[0][1]->X = 400000;  // free but too far
  EXPECT_TRUE(JoinLeaderFight(*us[0][1]));
  EXPECT_EQ(us[0][1]->target, them[0][2]);
  EXPECT_EQ(us[0][1]->MoveCode(), kCombat);
  // With the third attacked as well no candidate is left, and the call returns false instead of
  // doubling up on one.
  them[0][2]->attacker = us[0][0];
  us[0][1]->target = nullptr;
  EXPECT_FALSE(JoinLeaderFight(*us[0][1]));
}

TEST_F(EngageTest, EndGroupCombatAsksOnceAFlightWhetherTheAircraftFights) {
  auto us = Group({3, 2}, 0, kSideA);
  AirItem& lead = *us[0][0];
  AirItem& enemy = Lone(kSideB, 90000);
  // Each row gives the manoeuvres of one flight. The second flight has two aircraft, and the loop
  // is bounded by the flight's size, so the unused third entry is never read.
  const std::uint8_t kinds[][3] = {{MANOEUVRE_LOOKROUND, MANOEUVRE_SCISSORS, MANOEUVRE_TOPCOVER},
                                   {MANOEUVRE_TURNINGFIGHT, MANOEUVRE_SELECT}};
  for (int f = 0; f < 2; ++f)
    for (int i = 0; i < static_cast<int>(us[f].size()); ++i) {
      us[f][i]->SetMoveCode(kCombat);
      us[f][i]->SetManoeuvreKind(kinds[f][i]);
      us[f][i]->target = &enemy;
    }
  EndGroupCombat(lead);
  // Its own flight by the kinds: the scissors fight on.
  EXPECT_EQ(lead.MoveCode(), 0);
  EXPECT_EQ(us[0][1]->MoveCode(), kCombat);
  EXPECT_EQ(us[0][2]->MoveCode(), 0);
  // Later flights once the leader has left: every one in combat.
  EXPECT_EQ(us[1][0]->MoveCode(), 0);
  EXPECT_EQ(us[1][1]->MoveCode(), 0);
  EXPECT_EQ(us[1][0]->target, nullptr);
}

TEST_F(EngageTest, AccelerationIsRefusedWithoutWaypointOrNearAFight) {
  AirItem& me = Lone(kSideA);
  player = &me;
  // Without a waypoint the refusal message names the home item, so the player needs one.
  Item home{};
  me.home = &home;
  EXPECT_FALSE(AccelerationAllowed());
  EXPECT_EQ(Newest().kind, 6);
  EXPECT_EQ(Newest().text, TEXT_ENTERLANDING);
  EXPECT_EQ(Newest().subject, &home);

  me.waypoint = &Waypoint(0, 0, 100000);
  EXPECT_TRUE(AccelerationAllowed());

  AirItem& friendly = Lone(kSideA, 300000);
  AirItem& foe = Lone(kSideB, 320000);
  friendly.SetMoveCode(kCombat);
  friendly.target = &foe;
  // The check goes through the KnownAC table, so the player and both others must be entered there,
  // in widely spaced slots.
  KnownAC.slots[0] = &me;
  KnownAC.slots[250] = &friendly;
  KnownAC.slots[260] = &foe;
  ClearMessageQueue(ThePersons.messages);
  EXPECT_FALSE(AccelerationAllowed());
  EXPECT_EQ(Newest().kind, 6);
  EXPECT_EQ(Newest().text, 0);
  EXPECT_EQ(Newest().subject, &foe);  // a friend's fight is named by its enemy

  // The roles are swapped: now only the enemy is in combat, against the friend, and the message
  // must still name the enemy.
  friendly.SetMoveCode(0);
  foe.SetMoveCode(kCombat);
  foe.target = &friendly;
  EXPECT_FALSE(AccelerationAllowed());
  EXPECT_EQ(Newest().subject, &foe);

  // The friend stays at 300000 but is no longer in combat, so only the distance of the fighting
  // enemy counts. The limit lies between 320000 and 400000.
  foe.X = 400000;  // the fight is far enough
  EXPECT_TRUE(AccelerationAllowed());
  // No fight is near at this point, so the refusal comes from the damage alone.
  SetPart(me, 4, 2);  // damaged
  EXPECT_FALSE(AccelerationAllowed());
}

TEST_F(EngageTest, MusicOnlyForTheGroupsFirstAircraftOrThePlayer) {
  auto us = Group({2}, 0, kSideA);
  PlayerGroupMusic(*us[0][1], 29451);
  EXPECT_TRUE(music.empty());
  // The same wingman that was refused a moment ago is now the player, and that alone lets its
  // music through.
  player = us[0][1];
  PlayerGroupMusic(*us[0][1], 29451);
  // The leader is not the player here and qualifies as the first aircraft of its group.
  PlayerGroupMusic(*us[0][0], 29452);
  EXPECT_EQ(music, (std::vector<int>{29451, 29452}));
}

}  // namespace
