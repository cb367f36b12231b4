// Sighting: the known-aircraft table, who can see whom, the spotting roll,
// the group head-count and the sighting step's walk and reactions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/animdata.h"
#include "3d/landscap.h"
#include "ai/knownac.h"
#include "common/fataltext.h"
#include "simfixture.h"

namespace {

// The tests build small scenes of aircraft, run a table call, a sight check or a sighting step on
// them, and check the answers, the table, the cursor and the random draws used. SetUp replaces the
// five reactions with functions that log to calls and reply from answers, so a test can steer a
// scan and read its order. CanSee runs before SpotChanceValue, since the aiming code then reads
// that pair's bearing and pitch from MoveTarget. PeekDraw shows the coming draw without using it,
// which lets a test predict slots and rolls. Table, clock and cloud height are globals shared
// between tests.
enum class Reaction { FAR, FRIENDLY, ENEMY, RUN_IN, JOIN };

// One logged reaction. The defaulted comparison compares the aircraft by address, so two logs are
// equal when the same objects met in the same order.
struct Call {
  Reaction kind;
  AirItem* observer;
  AirItem* other;
  bool operator==(const Call&) const = default;
};

std::vector<Call> calls;
// Indexed by the Reaction value, so it needs one entry for each enumerator. SetUp sets them all to
// false, which means that no reaction acts unless a test asks for it.
bool answers[5] = {};

// The other aircraft comes as a pointer because JOIN has none to name and logs null.
bool Answer(Reaction k, AirItem& o, AirItem* r) {
  calls.push_back({k, &o, r});
  return answers[static_cast<int>(k)];
}

// These codes fit the low six bits of movecode, below the side. On side 1 the byte for COMBAT is
// 64 + 57 = 121.
constexpr std::uint8_t COMBAT = 57;
constexpr std::uint8_t RUN_IN = 55;
// Well below the cloud height that SetUp loads, so two aircraft at this height are on the same
// side of the layer.
constexpr std::int32_t HEIGHT = 100000;

class SightingTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ClearKnownAC();
    KnownAC.cursor = 0;
    // The cloud height outlives the test object, so the old value is kept here for TearDown to put
    // back.
    savedCloud = LANDSCAP.cloudHeight;
    LANDSCAP.cloudHeight = 10000000;  // everything below it
    // Half a turn: the sun stands behind an observer looking along +Z, so glare does not disturb
    // the measured chances. The pitch of 0x2000 is 45 degrees.
    Clock.sunHeading = 0x8000;
    Clock.sunPitch = 0x2000;
    calls.clear();
    for (bool& a : answers) a = false;
    SetSightingReactions({
        [](AirItem& o, AirItem& r) { return Answer(Reaction::FAR, o, &r); },
        [](AirItem& o, AirItem& r) { return Answer(Reaction::FRIENDLY, o, &r); },
        [](AirItem& o, AirItem& r) { return Answer(Reaction::ENEMY, o, &r); },
        [](AirItem& o, AirItem& r) { return Answer(Reaction::RUN_IN, o, &r); },
        [](AirItem& o) { return Answer(Reaction::JOIN, o, nullptr); },
    });
  }
  void TearDown() override {
    // The recording functions write to this file's own log, so the default reactions go back
    // before another fixture runs a step.
    SetSightingReactions(DefaultSightingReactions());
    ClearKnownAC();
    LANDSCAP.cloudHeight = savedCloud;
    SimTest::TearDown();
  }

  // Writes the whole byte: the side, 0 to 3, goes in the top two bits and the code in the low six.
  // Leaving out the code resets it to 0, so a later SetSide also takes an aircraft out of combat.
  static void SetSide(AirItem& a, int side, std::uint8_t code = 0) {
    a.movecode = static_cast<std::uint8_t>((side << 6) | code);
  }
  // A skill of 15 is the highest the four skill bits hold, so chances are not cut for skill unless
  // a test passes less.
  AirItem& Plane(std::int32_t x, std::int32_t y, std::int32_t z, int side, std::uint8_t skill = 15) {
    AirItem& a = Aircraft(x, y, z);
    SetSide(a, side);
    a.skillByte = skill;
    return a;
  }
  // Scales a 16-bit draw to a slot from 0 to 99: 32768 gives 50, and 65535 gives 6553500 >> 16 =
  // 99. The product is computed as int, so it does not overflow 16 bits.
  static int SlotOfDraw(std::uint16_t v) { return (v * 100) >> 16; }

  // A chain of formed-up followers that makes any aircraft leading it a
  // large unit (it is on no list and in no slot).
  MobileItem* Followers(int n) {
    // The chain is built on the first call and shared from then on, so a later call gets the same
    // chain whatever n it passes. A test that needs another length must call this before Certain
    // does. n must be at least 1, since front() needs an element.
    if (chain.empty()) {
      for (int i = 0; i < n; ++i) {
        AirItem& f = Aircraft(0, HEIGHT, -900000 - 1000 * i);
        f.SetFormedUp(true);
        // Links the previous follower to this one. The last keeps its own next, which ends the
        // count.
        if (!chain.empty()) chain.back()->next = &f;
        chain.push_back(&f);
      }
    }
    return chain.front();
  }
  // Observer o looks straight at r, 10 degrees below it, r shows its side and
  // its top to o, and r leads 60 aircraft: a spot that no draw can miss.
  void Certain(AirItem& o, AirItem& r) {
    // With r itself the 59 followers make 60.
    r.next = Followers(59);
    // Must come before the aiming below, which uses the bearing and pitch of this pair.
    ASSERT_TRUE(CanSee(o, r));
    o.Heading = MoveTarget.targetBearing;
    // A full circle is 65536, so 1820 is 10 degrees and the 16384 used below is a quarter turn.
    o.Pitch = static_cast<std::uint16_t>(MoveTarget.targetPitch - 1820);
    r.Heading = static_cast<std::uint16_t>(MoveTarget.targetBearing + 16384);
    r.Pitch = static_cast<std::uint16_t>(MoveTarget.targetPitch - 16384);
    // The largest draw is 65535 and a roll succeeds when the draw is not above the chance, so
    // 65536 or more cannot fail.
    ASSERT_GE(SpotChanceValue(o, r), 65536);
  }
  // Writes the slot directly, with no draw and no check for duplicates. Tests can therefore use
  // slots above 99 or put one aircraft in several slots, which AddKnownAC would not do.
  void Put(int slot, AirItem& a) { KnownAC.slots[slot] = &a; }
  // The slots in the order a step starting at `start` visits them.
  static std::vector<int> VisitOrder(int start) {
    // Down from the start to 0, then from the last slot down to just above the start. A start of 2
    // gives 2, 1, 0, 299, 298 and so on to 3, so each slot comes once.
    std::vector<int> order;
    for (int i = start; i >= 0; --i) order.push_back(i);
    for (int i = KNOWN_AC_SLOTS - 1; i > start; --i) order.push_back(i);
    return order;
  }

  std::int32_t savedCloud = 0;
  std::vector<AirItem*> chain;
};

// The table.

TEST_F(SightingTest, AHundredAircraftFillSlotsZeroTo99AndThe101stIsFatal) {
  for (int i = 0; i < KNOWN_AC_FILLED; ++i) AddKnownAC(Aircraft(0, HEIGHT, 1000 * i));
  std::vector<AirItem*> seen;
  for (int i = 0; i < KNOWN_AC_SLOTS; ++i) {
    if (i < KNOWN_AC_FILLED) {
      ASSERT_NE(KnownAC.slots[i], nullptr) << i;
      // Comparing with all earlier entries shows that no aircraft took two slots.
      for (AirItem* s : seen) ASSERT_NE(s, KnownAC.slots[i]);
      seen.push_back(KnownAC.slots[i]);
    } else {
      ASSERT_EQ(KnownAC.slots[i], nullptr) << i;
    }
  }
  AirItem& extra = Aircraft(0, HEIGHT, -5000);
  // The 101st finds all of slots 0 to 99 taken. The 200 empty slots above them do not help.
  EXPECT_EQ(FatalTextOf([&] { AddKnownAC(extra); }), "C:ai\\msgai114 ");
}

TEST_F(SightingTest, AddingAnAircraftTwiceIsFatal) {
  AirItem& a = Aircraft(0, HEIGHT, 0);
  AddKnownAC(a);
  EXPECT_EQ(FatalTextOf([&] { AddKnownAC(a); }), "C:ai\\msgai104 ");
}

TEST_F(SightingTest, TheNewSlotIsDrawnAndStepsDownThenWrapsTo99) {
  // A drawn slot with room below and above it.
  while (SlotOfDraw(PeekDraw()) < 1 || SlotOfDraw(PeekDraw()) > 97) Maths.RandomNext();
  // Peeked, not drawn, so AddKnownAC below gets this same value and its slot is known beforehand.
  const int s = SlotOfDraw(PeekDraw());
  AirItem& taken = Aircraft(0, HEIGHT, 0);
  AirItem& a = Aircraft(0, HEIGHT, 1000);
  AirItem& b = Aircraft(0, HEIGHT, 2000);

  // Free: the drawn slot itself, with one draw.
  const std::uint16_t before = Maths.count;
  AddKnownAC(a);
  EXPECT_EQ(Maths.count, before + 1);
  EXPECT_EQ(KnownAC.slots[s], &a);
  // The aircraft must leave the table before it is added again, because a second listing is fatal.
  ASSERT_TRUE(RemoveKnownAC(a));

  // Taken: the slot below.
  while (SlotOfDraw(PeekDraw()) < 1 || SlotOfDraw(PeekDraw()) > 97) Maths.RandomNext();
  const int t = SlotOfDraw(PeekDraw());
  // Put uses no draw, so t is still the slot that the next AddKnownAC starts from.
  Put(t, taken);
  AddKnownAC(a);
  EXPECT_EQ(KnownAC.slots[t - 1], &a);
  RemoveKnownAC(a);

  // Everything from the drawn slot down taken: the highest free slot.
  while (SlotOfDraw(PeekDraw()) < 1 || SlotOfDraw(PeekDraw()) > 97) Maths.RandomNext();
  const int u = SlotOfDraw(PeekDraw());
  // Fills 0 to u, so the search down from u finds nothing and wraps. With u = 40, slots 41 to 99
  // are still open and 99 is taken first. The limit of 97 on the draws keeps 99 free, also from
  // the aircraft left in slot t.
  for (int i = 0; i <= u; ++i) Put(i, taken);
  AddKnownAC(b);
  EXPECT_EQ(KnownAC.slots[99], &b);
}

TEST_F(SightingTest, RemoveAnswersWhetherTheAircraftWasListed) {
  AirItem& a = Aircraft(0, HEIGHT, 0);
  AirItem& other = Aircraft(0, HEIGHT, 1000);
  EXPECT_FALSE(RemoveKnownAC(a));
  // Slot 250 lies outside the range that AddKnownAC fills, so this shows that removal searches the
  // whole table.
  Put(250, a);  // any slot counts
  Put(3, other);
  EXPECT_TRUE(RemoveKnownAC(a));
  EXPECT_EQ(KnownAC.slots[250], nullptr);
  EXPECT_FALSE(RemoveKnownAC(a));
  EXPECT_EQ(KnownAC.slots[3], &other);
  // Would be fatal if the removal above had left an entry behind.
  AddKnownAC(a);  // listed again after removal
  ClearKnownAC();
  for (AirItem* s : KnownAC.slots) EXPECT_EQ(s, nullptr);
}

// Who can see whom.

TEST_F(SightingTest, SightEndsShortOf500000) {
  struct Case {
    std::int32_t dx, dz;
    bool seen;
  };
  // Both axes within the distance is not enough: the range must be too.
  const Case cases[] = {
      {499000, 0, true},   {0, -499000, true},      {500000, 0, false},     {0, 500000, false},
      {-500001, 0, false}, {400000, 400000, false}, {300000, 300000, true},
  };
  for (const Case& c : cases) {
    AirItem& o = Plane(0, HEIGHT, 0, 1);
    AirItem& r = Plane(c.dx, HEIGHT, c.dz, 2);
    // Set beforehand so that the check below can tell a dropped target from one that was never
    // there. At 400000 on both axes the range is about 565700 and the target goes; at 300000 it is
    // about 424300 and it stays.
    o.target = &r;
    EXPECT_EQ(CanSee(o, r), c.seen) << c.dx << "," << c.dz;
    // Out of sight, the observer's target is dropped.
    EXPECT_EQ(o.target, c.seen ? &r : nullptr) << c.dx << "," << c.dz;
  }
  // Just inside, the range factor is all but 0 and still not 0.
  AirItem& o = Plane(0, HEIGHT, 0, 1);
  AirItem& r = Plane(0, HEIGHT, 499000, 2);
  // Measures the new pair first, as the two chances below depend on it.
  ASSERT_TRUE(CanSee(o, r));
  EXPECT_GT(SpotChanceValue(o, r), 0);
  EXPECT_LT(SpotChanceValue(o, r), 100);
}

TEST_F(SightingTest, TheCloudLayerHidesEachSideFromTheOther) {
  LANDSCAP.cloudHeight = 200000;
  struct Case {
    std::int32_t oy, ry;
    bool seen;
  };
  const Case cases[] = {
      {250000, 150000, false}, {150000, 250000, false}, {200000, 199999, false},  // at the height counts as above
      {150000, 100000, true},  {250000, 300000, true},  {200000, 210000, true},
  };
  for (const Case& c : cases) {
    AirItem& o = Plane(0, c.oy, 0, 1);
    AirItem& r = Plane(0, c.ry, 20000, 2);  // close: only the layer can hide it
    o.target = &r;
    EXPECT_EQ(CanSee(o, r), c.seen) << c.oy << " " << c.ry;
    EXPECT_EQ(o.target, c.seen ? &r : nullptr) << c.oy << " " << c.ry;
  }
}

TEST_F(SightingTest, RulesThatHideAnAircraftKeepTheTarget) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture; all they change comes
    // in as arguments.
    void (*set)(AirItem& o, AirItem& r, AirItem& third);
  };
  const Case cases[] = {
      {"destroyed", [](AirItem&, AirItem& r, AirItem&) { r.uidWord |= ITEM_DESTROYED; }},
      {"formed-up follower",
       [](AirItem&, AirItem& r, AirItem& third) {
         r.leader = &third;
         r.SetFormedUp(true);
       }},
      {"a friend of a fighting pilot",
       [](AirItem& o, AirItem& r, AirItem& third) {
         // SetSide without a code puts r on the observer's side and on its route, so the
         // observer's combat code and its target are what hide r.
         SetSide(r, 1);
         SetSide(o, 1, COMBAT);
         o.target = &third;
       }},
      {"an enemy wingman in a dogfight",
       [](AirItem&, AirItem& r, AirItem& third) {
         r.leader = &third;
         SetSide(r, 2, COMBAT);
         r.target = &third;
       }},
      {"already engaged",
       [](AirItem&, AirItem& r, AirItem& third) {
         r.attacker = &third;
         third.target = &r;
         SetSide(third, 1, RUN_IN);
       }},
  };
  for (const Case& c : cases) {
    AirItem& o = Plane(0, HEIGHT, 0, 1);
    AirItem& r = Plane(0, HEIGHT, 20000, 2);
    AirItem& third = Plane(5000, HEIGHT, 20000, 1);
    c.set(o, r, third);
    // Gives o a target where the case set none, so that keeping it can be checked. In the case of
    // the fighting pilot it stays the third aircraft, which the rule depends on.
    if (!o.target) o.target = &r;
    Item* const target = o.target;
    EXPECT_FALSE(CanSee(o, r)) << c.what;
    EXPECT_EQ(o.target, target) << c.what;
  }
  // Each rule needs all its parts: an attacker on its route does not hide r,
  // nor does a wingman in combat without a target, nor a friend of a pilot
  // in combat without one.
  AirItem& o = Plane(0, HEIGHT, 0, 1);
  AirItem& r = Plane(0, HEIGHT, 20000, 2);
  AirItem& third = Plane(5000, HEIGHT, 20000, 1);
  // The changes from here on add up on the same three aircraft. The third stays on code 0, so its
  // attack on r does not count as an engagement in any of the checks.
  r.attacker = &third;
  third.target = &r;
  EXPECT_TRUE(CanSee(o, r));
  r.leader = &third;
  SetSide(r, 2, COMBAT);
  EXPECT_TRUE(CanSee(o, r));
  // Puts r on side 1 with code 0, which also ends the combat code set for the wingman check. The
  // observer then fights without a target.
  SetSide(r, 1);
  SetSide(o, 1, COMBAT);
  EXPECT_TRUE(CanSee(o, r));
}

// The spotting roll.

TEST_F(SightingTest, SkillZeroSpotsAtTwoSeventeenthsOfSkillFifteen) {
  AirItem& o = Plane(0, HEIGHT, 0, 1, 15);
  AirItem& r = Plane(30000, HEIGHT + 5000, 80000, 2);
  ASSERT_TRUE(CanSee(o, r));
  const std::int32_t best = SpotChanceValue(o, r);
  // A chance this large keeps the integer divisions below meaningful; near 0 the results would all
  // round to nothing.
  ASSERT_GT(best, 1000);
  // The low four bits are 0 here. The chance scales with (skill + 2) / 17: skill 0 gives 2/17,
  // skill 7 gives 9/17 and skill 15 the full value. A best of 1700 would become 200 and 900.
  o.skillByte = 0xF0;  // the bits above the skill are not skill
  EXPECT_EQ(SpotChanceValue(o, r), best * 2 / 17);
  o.skillByte = 7;
  EXPECT_EQ(SpotChanceValue(o, r), best * 9 / 17);
}

TEST_F(SightingTest, TheRollSpotsWhenTheDrawIsNotAboveTheChance) {
  AirItem& o = Plane(0, HEIGHT, 0, 1, 8);
  int spotted = 0, missed = 0;
  for (int i = 0; i < 40; ++i) {
    // Ranges run from 60000 to 372000, so the chance falls from good to slight and the loop meets
    // both hits and misses.
    AirItem& r = Plane(0, HEIGHT, 60000 + 8000 * i, 2);
    ASSERT_TRUE(CanSee(o, r));
    const std::int32_t chance = SpotChanceValue(o, r);
    // Read before the roll, since SpotChance uses up this draw.
    const std::uint16_t draw = PeekDraw();
    const std::uint16_t before = Maths.count;
    const bool got = SpotChance(o, r);
    EXPECT_EQ(Maths.count, before + 1);
    EXPECT_EQ(got, draw <= chance) << i;
    (got ? spotted : missed)++;
  }
  EXPECT_GT(spotted, 0);
  EXPECT_GT(missed, 0);
}

TEST_F(SightingTest, TheOwnTargetIsSpottedWithoutADrawAndTheUnseenOnesDrawNothing) {
  // With skill 0 and a range near the limit a roll would almost surely miss, so a true answer
  // comes from the target rule.
  AirItem& o = Plane(0, HEIGHT, 0, 1, 0);
  AirItem& r = Plane(0, HEIGHT, 480000, 2);  // a chance of next to nothing
  o.target = &r;
  const std::uint16_t before = Maths.count;
  EXPECT_TRUE(SpotChance(o, r));
  EXPECT_EQ(Maths.count, before);
  // Beyond sight range, so the answer is no before a roll is made.
  AirItem& far = Plane(0, HEIGHT, 600000, 2);
  EXPECT_FALSE(SpotChance(o, far));
  EXPECT_EQ(Maths.count, before);
}

TEST_F(SightingTest, TheRangeFactorFallsFromOneToNothing) {
  // Measured straight ahead at the best angles, apart from the range the
  // chance stays the same: its ratio follows the range factor.
  AirItem& o = Plane(0, HEIGHT, 0, 1);
  // Turns both aircraft afresh for each range, so the angles are alike and cancel in the ratios.
  // It uses EXPECT because an ASSERT cannot return from a function that gives back a value.
  auto at = [&](std::int32_t z) {
    AirItem& r = Plane(0, HEIGHT, z, 2);
    EXPECT_TRUE(CanSee(o, r));
    o.Heading = MoveTarget.targetBearing;
    o.Pitch = static_cast<std::uint16_t>(MoveTarget.targetPitch - 1820);
    r.Heading = static_cast<std::uint16_t>(MoveTarget.targetBearing + 16384);
    r.Pitch = static_cast<std::uint16_t>(MoveTarget.targetPitch - 16384);
    return static_cast<double>(SpotChanceValue(o, r));
  };
  // At 1000 the range factor is practically 1, so this is the reference. The ratios then drop to
  // 0.95, 0.5, 0.05 and 0.025 in steps of 100000.
  const double near = at(1000);
  EXPECT_NEAR(at(100000) / near, 0.95, 0.01);
  EXPECT_NEAR(at(200000) / near, 0.5, 0.01);
  EXPECT_NEAR(at(300000) / near, 0.05, 0.01);
  EXPECT_NEAR(at(400000) / near, 0.025, 0.005);
}

TEST_F(SightingTest, SunGlareOnlyAboveTheCloudLayer) {
  LANDSCAP.cloudHeight = 200000;
  // With the layer at 200000, the first pair is above it and the second below it.
  for (const std::int32_t y : {300000, 100000}) {
    AirItem& o = Plane(0, y, 0, 1);
    AirItem& r = Plane(20000, y + 8000, 60000, 2);
    ASSERT_TRUE(CanSee(o, r));
    // A quarter turn away from the line of sight gives the chance without glare. Below, the sun is
    // set exactly on the line to r.
    Clock.sunHeading = static_cast<std::uint16_t>(MoveTarget.targetBearing + 0x4000);
    const double clear = SpotChanceValue(o, r);
    Clock.sunHeading = MoveTarget.targetBearing;
    Clock.sunPitch = MoveTarget.targetPitch;
    const double glare = SpotChanceValue(o, r);
    if (y > LANDSCAP.cloudHeight)
      EXPECT_NEAR(glare / clear, 0.1, 0.01);
    else
      EXPECT_EQ(glare, clear);
  }
}

TEST_F(SightingTest, ALargeGroupIsEasierToSee) {
  AirItem& o = Plane(0, HEIGHT, 0, 1);
  AirItem& r = Plane(0, HEIGHT, 150000, 2);
  ASSERT_TRUE(CanSee(o, r));
  const double alone = SpotChanceValue(o, r);  // 49100 + 1300
  // Builds the short chain of 19 here; no call to Certain may come before it in this test.
  Followers(19);
  struct Case {
    int n;
    double factor;
  };
  // Up to 8 aircraft the factor is 49100 + 1300 a head: 2 give 51700 and 8 give 59500. The larger
  // groups follow 53760 + 655 a head: 9 give 59655 and 20 give 66860. Divided by the 50400 of a
  // lone aircraft, 2 give about 1.026.
  const Case cases[] = {{2, 51700}, {8, 59500}, {9, 59655}, {20, 66860}};
  for (const Case& c : cases) {
    // Joins the chain late enough to leave n - 1 followers: for n = 2 that is chain[18], the last
    // one, and for n = 20 it is chain[0].
    r.next = chain[20 - c.n];  // leads n - 1 formed-up aircraft
    ASSERT_EQ(GroupStrength(r), c.n);
    EXPECT_NEAR(SpotChanceValue(o, r) / alone, c.factor / 50400.0, 0.002) << c.n;
  }
}

// The head-count.

TEST_F(SightingTest, GroupStrengthOfBrokenAndFormedFlights) {
  // Group leader g with two formed followers, a straggler and one more formed
  // behind it; a second flight h (formed) with one formed follower; a third
  // flight k (broken away) with one; a fourth (formed) never reached.
  AirItem& g = Aircraft(0, HEIGHT, 0);
  AirItem& g1 = Aircraft(0, HEIGHT, 1);
  AirItem& g2 = Aircraft(0, HEIGHT, 2);
  AirItem& g3 = Aircraft(0, HEIGHT, 3);
  AirItem& g4 = Aircraft(0, HEIGHT, 4);
  AirItem& h = Aircraft(0, HEIGHT, 5);
  AirItem& h1 = Aircraft(0, HEIGHT, 6);
  AirItem& k = Aircraft(0, HEIGHT, 7);
  AirItem& k1 = Aircraft(0, HEIGHT, 8);
  AirItem& m = Aircraft(0, HEIGHT, 9);
  g.next = &g1;
  g1.next = &g2;
  g2.next = &g3;
  g3.next = &g4;
  for (AirItem* f : {&g1, &g2, &g3, &g4}) f->leader = &g;
  // g3 is left out, so the count of the first flight stops there. g4 is formed up but stands
  // behind the straggler and is not counted, which leaves 1 + 2.
  for (AirItem* f : {&g1, &g2, &g4}) f->SetFormedUp(true);
  h.next = &h1;
  h1.leader = &h;
  h1.SetFormedUp(true);
  k.next = &k1;
  k1.leader = &k;
  k1.SetFormedUp(true);
  g.nextFlight = &h;
  h.nextFlight = &k;
  k.nextFlight = &m;
  for (AirItem* f : {&h, &k, &m}) f->groupLeader = &g;
  // h is formed up and k is not, so the walk from g adds the 2 of h and ends at k. It does not get
  // to m, although m is formed up.
  h.SetFormedUp(true);
  m.SetFormedUp(true);
  const AirItem& lone = Aircraft(0, HEIGHT, 10);

  struct Case {
    const char* who;
    const AirItem* a;
    int n;
  };
  const Case cases[] = {
      {"a straggler", &g3, 1},
      {"the group leader", &g, (1 + 2) + (1 + 1)},
      {"a formed follower of the leader", &g1, 5},
      {"a formed-up flight leader", &h, 5},
      {"its formed follower", &h1, 5},
      {"a flight leader broken away", &k, 2},
      {"its formed follower", &k1, 2},
      {"a lone aircraft", &lone, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupStrength(*c.a), c.n) << c.who;
  // The walk goes on while each next flight leader is formed up.
  k.SetFormedUp(true);
  // With k formed up the walk adds its 2 and goes on to m, a flight of 1, for 8 in all.
  EXPECT_EQ(GroupStrength(g), 3 + 2 + 2 + 1);
  // Flights linked round in a ring count once.
  m.nextFlight = &g;
  // With g formed up too, the formation test alone no longer stops the walk; it must notice that
  // it is back at its start.
  g.SetFormedUp(true);
  EXPECT_EQ(GroupStrength(g), 3 + 2 + 2 + 1);
}

// The step.

TEST_F(SightingTest, TheCursorTakesOneSlotAStepAndWraps) {
  AirItem& o = Plane(0, HEIGHT, 0, 1);
  Put(299, o);
  // The first step looks at slot 298, which is empty, and the second at 299, where the observer
  // is.
  KnownAC.cursor = 298;
  const std::uint16_t before = Maths.count;
  SightingStep(KnownAC);  // an empty slot: no draw
  EXPECT_EQ(KnownAC.cursor, 299);
  EXPECT_EQ(Maths.count, before);
  SightingStep(KnownAC);
  EXPECT_EQ(KnownAC.cursor, 0);
  EXPECT_EQ(Maths.count, before + 1);  // the start, and nobody else to see
}

TEST_F(SightingTest, ObserversThatDoNotLookDrawNothing) {
  // Static so that a lambda without captures can reach it.
  static AircraftType noFight;
  struct Case {
    const char* what;
    void (*set)(AirItem& o, AirItem& other);
  };
  const Case cases[] = {
      {"destroyed", [](AirItem& o, AirItem&) { o.uidWord |= ITEM_DESTROYED; }},
      {"formed-up follower",
       [](AirItem& o, AirItem& other) {
         o.leader = &other;
         o.SetFormedUp(true);
       }},
      {"badly damaged", [](AirItem& o, AirItem&) { SetPart(o, 8, 2); }},
      {"of engine kind 0",
       [](AirItem& o, AirItem&) {
         // The type is copied before its engine kind changes, so other aircraft of the same type
         // keep theirs.
         noFight = *o.type;
         noFight.engineKind = 0;
         o.type = &noFight;
       }},
      {"in combat with a target",
       [](AirItem& o, AirItem& other) {
         SetSide(o, 1, COMBAT);
         o.target = &other;
       }},
  };
  for (const Case& c : cases) {
    ClearKnownAC();
    calls.clear();
    AirItem& o = Plane(0, HEIGHT, 0, 1);
    o.AnimData = AllocAnimData(SINGLE_AIRCRAFT_ANIM_SIZE);
    AirItem& other = Plane(0, HEIGHT, 10000, 2);
    // Makes the sighting sure apart from the case, so an empty log shows that the observer did not
    // look and not that a roll failed.
    Certain(o, other);
    // The last case sets a target itself; the others must be stopped by their own condition.
    o.target = nullptr;
    c.set(o, other);
    Put(0, o);
    Put(1, other);
    KnownAC.cursor = 0;
    const std::uint16_t before = Maths.count;
    SightingStep(KnownAC);
    // Not even the start slot is drawn, yet the cursor below still moves on.
    EXPECT_EQ(Maths.count, before) << c.what;
    EXPECT_TRUE(calls.empty()) << c.what;
    EXPECT_EQ(KnownAC.cursor, 1) << c.what;
  }
}

TEST_F(SightingTest, FriendlySightingsInTheWalkOrderNeverEndTheScan) {
  AirItem& o = Plane(0, HEIGHT, 0, 1);
  const int slots[] = {0, 7, 42, 99, 150, 299};
  std::vector<AirItem*> friends;
  for (int i = 0; i < 6; ++i) {
    // All the friends stand on one line ahead at one height, so aiming o at the next one keeps it
    // aimed at those before.
    AirItem& f = Plane(0, HEIGHT, 10000 + 3000 * i, 1);
    Certain(o, f);
    Put(slots[i], f);
    friends.push_back(&f);
  }
  Put(60, o);
  KnownAC.cursor = 60;
  // The start is the step's first draw and lies between 0 and 99, so slots 150 and 299 are reached
  // after the wrap. A start of 50 gives the order 42, 7, 0, 299, 150, 99.
  const int start = SlotOfDraw(PeekDraw());
  SightingStep(KnownAC);
  std::vector<Call> want;
  for (const int s : VisitOrder(start))
    for (int i = 0; i < 6; ++i)
      if (slots[i] == s) want.push_back({Reaction::FRIENDLY, &o, friends[i]});
  EXPECT_EQ(calls, want);
}

TEST_F(SightingTest, EachSightingGoesToItsReaction) {
  struct Case {
    const char* what;
    int side;           // the other's
    std::uint8_t code;  // the observer's movecode
    bool far;
    std::vector<Reaction> asked;
  };
  // Range is judged before side and movecode: the far neutral is reported, though a near one is
  // ignored, and the far enemy goes to FAR even during the run-in.
  const Case cases[] = {
      {"friend", 1, 0, false, {Reaction::FRIENDLY}},
      {"enemy", 2, 0, false, {Reaction::ENEMY}},
      {"neutral", 0, 0, false, {}},
      {"side 3", 3, 0, false, {}},
      {"enemy in the run-in", 2, RUN_IN, false, {Reaction::RUN_IN}},
      {"far friend", 1, 0, true, {Reaction::FAR}},
      {"far neutral", 0, 0, true, {Reaction::FAR}},
      {"far enemy in the run-in", 2, RUN_IN, true, {Reaction::FAR}},
  };
  for (const Case& c : cases) {
    ClearKnownAC();
    calls.clear();
    AirItem& o = Plane(0, HEIGHT, 0, 1);
    SetSide(o, 1, c.code);
    AirItem& r = Plane(0, HEIGHT, c.far ? 350000 : 20000, c.side);
    if (c.far)
      o.target = &r;  // seen without a draw
    else
      Certain(o, r);
    Put(5, o);
    Put(6, r);
    KnownAC.cursor = 5;
    SightingStep(KnownAC);
    std::vector<Reaction> asked;
    for (const Call& call : calls) {
      asked.push_back(call.kind);
      EXPECT_EQ(call.observer, &o);
      EXPECT_EQ(call.other, &r);
    }
    EXPECT_EQ(asked, c.asked) << c.what;
  }
}

TEST_F(SightingTest, AReactionThatActsEndsTheStepButTheRunInsAnswerDoesNot) {
  // Both answers are true in each pass; the observer's code decides which reaction is asked. The
  // drawn start decides whether a or b comes first, so the test counts the calls and does not name
  // the aircraft.
  for (const std::uint8_t code : {std::uint8_t{0}, RUN_IN}) {
    ClearKnownAC();
    calls.clear();
    AirItem& o = Plane(0, HEIGHT, 0, 1);
    SetSide(o, 1, code);
    AirItem& a = Plane(0, HEIGHT, 20000, 2);
    AirItem& b = Plane(0, HEIGHT, 25000, 2);
    Certain(o, a);
    Certain(o, b);
    Put(0, o);
    Put(1, a);
    Put(2, b);
    KnownAC.cursor = 0;
    answers[static_cast<int>(Reaction::ENEMY)] = true;
    answers[static_cast<int>(Reaction::RUN_IN)] = true;
    SightingStep(KnownAC);
    EXPECT_EQ(calls.size(), code == RUN_IN ? 2u : 1u) << int{code};
  }
}

TEST_F(SightingTest, TheLeadersFightIsJoinedFirst) {
  for (const bool joins : {true, false}) {
    ClearKnownAC();
    calls.clear();
    // True ends the step after the join. False lets the scan go on to the enemy, whose reaction is
    // the second call.
    answers[static_cast<int>(Reaction::JOIN)] = joins;
    AirItem& o = Plane(0, HEIGHT, 0, 1);
    AirItem& leader = Plane(-3000, HEIGHT, 0, 1);
    AirItem& enemy = Plane(0, HEIGHT, 20000, 2);
    SetSide(leader, 1, COMBAT);
    leader.target = &enemy;
    o.leader = &leader;  // not formed up: it looks for itself
    Certain(o, enemy);
    Put(0, o);
    Put(1, enemy);
    KnownAC.cursor = 0;
    const std::uint16_t before = Maths.count;
    SightingStep(KnownAC);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], (Call{Reaction::JOIN, &o, nullptr}));
    // The start, and the enemy's roll when the scan goes on.
    EXPECT_EQ(Maths.count, before + (joins ? 1 : 2));
    EXPECT_EQ(calls.size(), joins ? 1u : 2u);
  }
  // A leader in combat without a target, or on its route with one, is not joined.
  ClearKnownAC();
  calls.clear();
  AirItem& o = Plane(0, HEIGHT, 0, 1);
  AirItem& leader = Plane(-3000, HEIGHT, 0, 1);
  SetSide(leader, 1, COMBAT);
  o.leader = &leader;
  Put(0, o);
  SightingStep(KnownAC);
  leader.target = &o;
  // Now the leader has a target but no combat code, the other half of the condition.
  SetSide(leader, 1, 0);
  KnownAC.cursor = 0;
  SightingStep(KnownAC);
  EXPECT_TRUE(calls.empty());
}

TEST_F(SightingTest, AnEnemyInSightBringsBackRealTimeWhenTheOptionIsOn) {
  struct Case {
    const char* what;
    std::uint32_t options;
    int side;
    bool isTarget;
    bool stops;
  };
  const Case cases[] = {
      {"enemy", 1u << 3, 2, false, true},
      {"option off", 0, 2, false, false},
      {"other option bits", ~(1u << 3), 2, false, false},
      {"friend", 1u << 3, 1, false, false},
      {"the own target", 1u << 3, 2, true, false},
      {"neutral", 1u << 3, 0, false, true},
  };
  for (const Case& c : cases) {
    ClearKnownAC();
    Settings.optionFlags = c.options;
    SetClockFixedStep(Clock, 4);
    TheFlightModel.mode = FLIGHT_AUTOMATIC;
    AirItem& o = Plane(0, HEIGHT, 0, 1);
    AirItem& r = Plane(0, HEIGHT, 20000, c.side);
    Certain(o, r);
    // Set after the aiming, so the same sure sighting is tested with the one difference that o
    // already has this target.
    if (c.isTarget) o.target = &r;
    Put(0, o);
    Put(1, r);
    KnownAC.cursor = 0;
    SightingStep(KnownAC);
    EXPECT_EQ(Clock.fixedStep, c.stops ? 0 : 4) << c.what;
    EXPECT_EQ(TheFlightModel.mode, c.stops ? FLIGHT_MANUAL : FLIGHT_AUTOMATIC) << c.what;
  }
  // The TearDown here does not restore the option flags or the fixed step, so the test resets
  // both.
  Settings.optionFlags = 0;
  SetClockFixedStep(Clock, 0);
}

}  // namespace
