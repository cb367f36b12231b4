// Waypoints, positions and forward references: references to items loaded
// later wait in the tree and are completed when the item comes; positions
// given as heights above the ground; members placed on their leaders.
#include "bfields/bfposn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "3d/simlink.h"
#include "3d/world.h"
#include "bfields/bfexpr.h"
#include "bfields/bfreader.h"
#include "bfields/bfroutes.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "common/fataltext.h"
#include "general/maths.h"
#include "movecode/actypes.h"
#include "movecode/formation.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"

namespace {

// Fixture for tests that work on the global ThePersons, the UID table and the move lists. The
// items belong to the test and outlive TearDown, since gtest destroys the fixture's fields after
// it. The globals must therefore be emptied in TearDown, while the items they point to still
// exist.
class PosnTest : public ::testing::Test {
 protected:
  // Sets each global back itself instead of relying on the test before it. The world is a field of
  // this test, so ThePersons.world has to be pointed at it anew each time.
  void SetUp() override {
    Maths.ResetRandom();
    ResetPersons(ThePersons);
    ClearForwardRefs(ThePersons);
    ResetUIDBands(ThePersons);
    ClearMoveLists();
    WorldInit(world);
    ThePersons.world = &world;
    groundLevel = 0;
    // The lambda captures nothing and reads groundLevel when it is called, so a test can move the
    // ground after SetUp and the next height follows it.
    SetPositionGroundSource([](const Item&) { return groundLevel; });
  }
  // Drops every pointer from the globals into this test: waiting references and table entries
  // point at items in owned, and ThePersons.world points at a field that is about to go.
  void TearDown() override {
    ClearForwardRefs(ThePersons);
    DeleteRoutes(ThePersons);
    ClearUIDTable();
    ClearMoveLists();
    WorldInit(world);
    SetPositionGroundSource(nullptr);
    ThePersons.world = nullptr;
  }

  // Makes an item of type T that lives as long as the test. With registered false the item has a
  // UID but is not in the table, so references to that UID go on waiting, or find another item.
  template <typename T>
  T& Make(std::uint8_t code, std::uint16_t uid, bool registered = true) {
    auto item = std::make_unique<T>();
    item->SetClassCode(code);
    item->SetUID(uid);
    T& ref = *item;
    // The cast does not adjust the address, so T has to begin with the layout of an Item.
    // WaypointTest::At casts back the same way.
    if (registered) SetItemUID(uid, reinterpret_cast<Item*>(&ref));
    // A shared_ptr<void> made from a unique_ptr<T> keeps T's deleter, so one vector can hold
    // several item types and destroy each correctly. The move passes on ownership and not the
    // object, so ref stays good.
    owned.push_back(std::shared_ptr<void>(std::move(item)));
    return ref;
  }
  // Searches a single sector, the one SectorOfItem gives for the item as it is now. An item linked
  // into another sector's list counts as not in the world.
  bool InWorld(const Item& item) const {
    for (const Item* i = SectorHead(world, SectorOfItem(item)); i; i = i->NextInSector)
      if (i == &item) return true;
    return false;
  }

  // Positions: a point, and a point counted from an item by UID.
  static BFValue Point(std::int32_t x, std::int32_t y, std::int32_t z) {
    auto* p = new BFPosition();
    p->x.SetValue(x);
    p->y.SetValue(y);
    p->z.SetValue(z);
    BFValue v;
    v.SetExpr(p);
    return v;
  }
  // Builds a position counted from another item: location holds the UID and offset holds a nested
  // Point. From(2601, 100, 0, 0) is 100 further along X than item 2601.
  static BFValue From(std::uint16_t uid, std::int32_t x, std::int32_t y, std::int32_t z) {
    auto* c = new BFCoords();
    c->location.SetValue(uid);
    c->offset = Point(x, y, z);
    BFValue v;
    v.SetExpr(c);
    return v;
  }

  World world{};
  std::vector<std::shared_ptr<void>> owned;
  // Static so that the lambda without captures can read it. Its value would carry over to the next
  // test, which is why SetUp sets it to 0.
  static inline std::int32_t groundLevel = 0;
};

TEST_F(PosnTest, ALinkWaitsForTheItemAndIsFilledWhenItComes) {
  auto& w = Make<WaypointItem>(ICC_WAYPOINT, 300);
  LinkToUID(ThePersons, w.target, 2600);
  // While it waits, the link holds a marker that differs from the address of the item it will get,
  // so code that follows links must test for it first.
  EXPECT_EQ(w.target, UNRESOLVED_LINK);
  EXPECT_TRUE(HasUnresolvedRefs(ThePersons));
  EXPECT_EQ(FirstUnresolvedUID(ThePersons), 2600);

  auto& t = Make<Item>(ICC_PLAIN, 2600);
  // HasUnresolvedRefs does more than answer: it completes the waits whose items have come and
  // reports whether others are left. The tests here call it before they look at the results.
  EXPECT_FALSE(HasUnresolvedRefs(ThePersons));
  EXPECT_EQ(w.target, &t);
  EXPECT_EQ(ForwardRefRoot(ThePersons), nullptr);

  // A UID already loaded links at once.
  auto& m = Make<MobileItem>(ICC_BFITEM, 512);
  LinkToUID(ThePersons, m.waypoint, 300);
  EXPECT_EQ(m.waypoint, &w);
  EXPECT_EQ(ForwardRefRoot(ThePersons), nullptr);
}

TEST_F(PosnTest, AUIDNoFileDefinesStaysUnresolved) {
  auto& a = Make<AirItem>(ICC_AIR, 1152);
  LinkToUID(ThePersons, a.home, 999);
  // A neighbouring UID must not satisfy the wait: 998 arrives, and the reference to 999 stays.
  Make<Item>(ICC_PLAIN, 998);
  EXPECT_TRUE(HasUnresolvedRefs(ThePersons));
  EXPECT_EQ(FirstUnresolvedUID(ThePersons), 999);
  EXPECT_EQ(a.home, UNRESOLVED_LINK);
}

TEST_F(PosnTest, EqualKeysAllResolveWhateverTheOrderOfQueueing) {
  // Many references on few keys, queued in an order that makes a deep tree:
  // every one is completed, none twice.
  std::vector<AirItem*> waiting;
  // Ten links on five UIDs: 2601 and 2605 are wanted three times each, 2609 twice, 2600 and 2610
  // once.
  const std::uint16_t keys[] = {2605, 2601, 2609, 2601, 2605, 2600, 2609, 2601, 2610, 2605};
  for (std::uint16_t key : keys) {
    // The UID is taken before the push_back, so the waiting aircraft get 1152 to 1161 and none of
    // them collides with a key.
    auto& a = Make<AirItem>(ICC_AIR, static_cast<std::uint16_t>(1152 + waiting.size()));
    LinkToUID(ThePersons, a.target, key);
    waiting.push_back(&a);
  }
  for (std::uint16_t key : {2600, 2601, 2605, 2609, 2610}) Make<Item>(ICC_PLAIN, key);
  EXPECT_FALSE(HasUnresolvedRefs(ThePersons));
  for (std::size_t i = 0; i < waiting.size(); ++i) EXPECT_EQ(waiting[i]->target, ItemFromUID(keys[i])) << i;
}

TEST_F(PosnTest, ALongChainResolvesWithoutDeepening) {
  // Each item's link waits for the next UID; items registered last to first.
  constexpr int N = 3000;
  std::vector<AirItem*> items;
  // Item i has UID i + 1 and waits for UID i + 2, so the keys are queued in rising order from 2 to
  // 3001. A plain binary tree would hold them as one long branch, and a walk that recursed along
  // it would go 3000 deep.
  for (int i = 0; i < N; ++i) {
    auto& a = Make<AirItem>(ICC_AIR, static_cast<std::uint16_t>(i + 1), false);
    items.push_back(&a);
    LinkToUID(ThePersons, a.target, static_cast<std::uint16_t>(i + 2));
  }
  // Registers UID 3001 first, a plain item that ends the chain, and then 3000 down to 1. The links
  // are checked after one call has worked through the whole queue.
  for (int i = N; i >= 0; --i) {
    if (i == N) {
      Make<Item>(ICC_PLAIN, static_cast<std::uint16_t>(N + 1));
    } else {
      SetItemUID(static_cast<std::uint16_t>(i + 1), items[i]);
    }
  }
  EXPECT_FALSE(HasUnresolvedRefs(ThePersons));
  EXPECT_EQ(items[0]->target, items[1]);
  EXPECT_EQ(items[N - 1]->target, ItemFromUID(N + 1));
}

TEST_F(PosnTest, NoExpressionKeepsThePlaceAndEntersTheWorld) {
  auto& item = Make<Item>(ICC_PLAIN, 2600);
  item.X = 1000;
  item.Y = 200;
  item.Z = -3000;
  BFValue none;
  // The result tells whether the item was stood on the ground. A positive Y is a height over sea
  // level, so it is kept and the answer is false.
  EXPECT_FALSE(SetItemPosition(ThePersons, item, none, true));
  EXPECT_TRUE(InWorld(item));
  EXPECT_EQ(item.Y, 200);
}

TEST_F(PosnTest, AHeightAboveTheGroundStandsOnItUpTo600) {
  struct Case {
    std::int32_t y;
    std::int32_t stands;  // over sea level, the ground lying at 1000
    bool onGround;
  };
  // A negative y is a height above the ground: -500 over ground at 1000 gives 1000 + 500 = 1500.
  // The result is true down to -600; -700 is still converted, to 1700, but no longer counts as on
  // the ground. Zero and positive values stay as they are.
  const Case cases[] = {{-500, 1500, true}, {-600, 1600, true}, {-700, 1700, false}, {0, 0, false}, {800, 800, false}};
  groundLevel = 1000;
  for (const Case& c : cases) {
    // Each pass registers a new item under the same UID and so replaces the table entry; the
    // earlier items stay alive in owned.
    auto& item = Make<Item>(ICC_PLAIN, 2600);
    item.Y = c.y;
    BFValue none;
    EXPECT_EQ(SetItemPosition(ThePersons, item, none, false), c.onGround) << c.y;
    EXPECT_EQ(item.Y, c.stands) << c.y;
    EXPECT_FALSE(PositionPending(item)) << c.y;
  }
}

TEST_F(PosnTest, PendingMarkSurvivesNegativeOffsets) {
  // A member placed on a leader whose place is not known keeps its offset
  // under the mark, also below the leader.
  for (std::int32_t y : {-2000, 0, 2000, 1 << 28}) {
    ItemPos p{};
    p.Y = y;
    MarkPositionPending(p);
    // In two's complement -2000 already has its upper bits set, so a mark that merely set one of
    // those bits in Y could be neither told apart nor taken off again.
    EXPECT_TRUE(PositionPending(p)) << y;
    ClearPositionPending(p);
    EXPECT_EQ(p.Y, y);
    EXPECT_FALSE(PositionPending(p)) << y;
  }
}

TEST_F(PosnTest, AColumnOnAPendingLeaderIsPlacedWhenTheLeaderIs) {
  // Formation 7 stands its members 100 m below the leader: the offset kept
  // under the pending mark is negative.
  auto& lead = Make<MobileItem>(ICC_BFITEM, 512);
  lead.formation = 7;
  // An eighth of a turn, given that 0x4000 is due east. The slot's offset is thus turned between
  // the axes, and X and Z both depend on the heading.
  lead.Heading = 0x2000;
  lead.Pitch = 0;
  MarkPositionPending(lead);  // waits for some base item
  auto& m = Make<MobileItem>(ICC_BFITEM, 513);
  m.formation = 7;
  m.leader = &lead;
  m.slot = 32;
  // The leader has no place yet, so the member stores its offset under the pending mark, queues a
  // wait on the leader's UID and stays out of the sectors.
  PlaceInFormation(ThePersons, m);
  EXPECT_TRUE(PositionPending(m));
  EXPECT_FALSE(InWorld(m));

  // The leader's place becomes known: the member stands at its slot from it.
  ClearPositionPending(lead);
  lead.X = 500000;
  lead.Y = 50000;
  lead.Z = 700000;
  EXPECT_FALSE(HasUnresolvedRefs(ThePersons));
  AirItem stand{};
  // FormationSlotPosition takes an AirItem, so the mobile part of the member, with its leader and
  // slot, is copied into one. This gives the expected place independently of the resolved wait.
  static_cast<MobileItem&>(stand) = m;
  const std::int32_t* p = FormationSlotPosition(stand, 7);
  EXPECT_FALSE(PositionPending(m));
  EXPECT_EQ(m.X, p[0]);
  EXPECT_EQ(m.Y, p[1]);
  // The leader's 50000 less 100 m, which is 10000 units, so one unit is a centimetre.
  EXPECT_EQ(m.Y, 40000);
  EXPECT_EQ(m.Z, p[2]);
  EXPECT_TRUE(InWorld(m));
}

TEST_F(PosnTest, AnAttitudeWaitsForTheLeaderAndForTheWaypoint) {
  auto& lead = Make<MobileItem>(ICC_BFITEM, 512);
  lead.Pitch = PITCH_PENDING;
  auto& m = Make<MobileItem>(ICC_BFITEM, 513);
  m.leader = &lead;
  m.slot = 32;
  m.Pitch = PITCH_PENDING;
  // The leader's own attitude is pending, so there is nothing to copy; the member is queued on the
  // leader's UID and keeps its mark.
  SetAttitudeFromRoute(ThePersons, m);
  EXPECT_EQ(m.Pitch, PITCH_PENDING);

  // The leader heads for a waypoint loaded later, due east of it.
  LinkToUID(ThePersons, lead.waypoint, 300);
  // The waypoint link is still a marker and gives no direction, so the leader now waits too. The
  // member depends on the leader and the leader on waypoint 300.
  SetAttitudeFromRoute(ThePersons, lead);
  EXPECT_EQ(lead.Pitch, PITCH_PENDING);
  auto& w = Make<WaypointItem>(ICC_WAYPOINT, 300);
  w.X = 100000;
  w.Y = 100;  // a height of 0 or less would ask the landscape
  w.Z = 0;
  lead.Y = 100;
  // One call has to settle the whole chain in order: the link to the waypoint, the leader's
  // attitude towards it, then the member's attitude from the leader.
  EXPECT_FALSE(HasUnresolvedRefs(ThePersons));
  EXPECT_EQ(lead.waypoint, &w);
  // A quarter turn is 0x4000, so the tolerance of 64 is about a third of a degree.
  EXPECT_NEAR(lead.Heading, 0x4000, 64);
  EXPECT_EQ(m.Heading, lead.Heading);
  EXPECT_EQ(m.Pitch, lead.Pitch);
}

TEST_F(PosnTest, AZeroUIDLeaderThatIsPendingIsFatal) {
  auto& lead = Make<MobileItem>(ICC_BFITEM, 0);
  lead.Pitch = 0;
  MarkPositionPending(lead);
  auto& m = Make<MobileItem>(ICC_BFITEM, 513);
  m.leader = &lead;
  m.slot = 32;
  // A member waits on its leader's UID, and UID 0 gives it no key to wait on, so the load must end
  // here instead of queueing the member.
  const std::string text = FatalTextOf([&] { PlaceInFormation(ThePersons, m); });
  EXPECT_NE(text.find("1477"), std::string::npos) << text;
}

TEST_F(PosnTest, AChainDefinedFromItsEndResolvesInOnePass) {
  // A relative to B relative to C, made in the order A, B, C.
  auto& a = Make<Item>(ICC_PLAIN, 2600);
  BFValue pa = From(2601, 100, 0, 0);
  SetItemPosition(ThePersons, a, pa, true);
  EXPECT_TRUE(PositionPending(a));
  EXPECT_FALSE(pa.HasExpr());  // the reference took it over
  auto& b = Make<Item>(ICC_PLAIN, 2601);
  BFValue pb = From(2602, 0, 0, 200);
  // B now exists under 2601 but has no place itself, so A's wait may not be completed from it yet.
  SetItemPosition(ThePersons, b, pb, true);
  auto& c = Make<Item>(ICC_PLAIN, 2602);
  BFValue pc = Point(400000, 300, 500000);
  SetItemPosition(ThePersons, c, pc, true);
  EXPECT_FALSE(InWorld(a));
  EXPECT_FALSE(InWorld(b));

  // C stands at (400000, 300, 500000). B adds 200 to Z and stands at 500200; A adds 100 to B's X
  // and stands at 400100, with B's Y and Z. Resolving A before B was placed would give A a wrong
  // position.
  EXPECT_FALSE(HasUnresolvedRefs(ThePersons));
  EXPECT_FALSE(PositionPending(a));
  EXPECT_FALSE(PositionPending(b));
  EXPECT_EQ(b.X, 400000);
  EXPECT_EQ(b.Z, 500200);
  EXPECT_EQ(a.X, 400100);
  EXPECT_EQ(a.Y, 300);
  EXPECT_EQ(a.Z, 500200);
  EXPECT_TRUE(InWorld(a));
  EXPECT_TRUE(InWorld(b));
  EXPECT_TRUE(InWorld(c));
}

TEST_F(PosnTest, ADeferredHeightIsMeasuredWhereTheItemEndsUp) {
  groundLevel = 2000;
  auto& a = Make<Item>(ICC_PLAIN, 2600);
  BFValue pa = From(2601, 0, -500, 0);
  SetItemPosition(ThePersons, a, pa, true);
  auto& b = Make<Item>(ICC_PLAIN, 2601);
  BFValue pb = Point(1000, 0, 1000);
  SetItemPosition(ThePersons, b, pb, true);
  EXPECT_FALSE(HasUnresolvedRefs(ThePersons));
  // B's Y of 0 and the offset of -500 add up to -500, which means 500 above the ground, so A
  // stands at 2000 + 500. The conversion has to come after the addition.
  EXPECT_EQ(a.Y, 2500);
}

TEST_F(PosnTest, AReferenceThatComesBackToItsOwnKeyIsFatal) {
  // A bearing taken from a simple item, which has no attitude: once the item
  // exists the position still waits for it.
  auto& a = Make<Item>(ICC_PLAIN, 2600);
  auto* c = new BFCoords();
  c->location.SetValue(2601);
  auto* r = new BFRotation();
  r->source.SetExpr(new BFUID(2601));
  r->bearing.SetValue(0x4000);
  r->range.SetValue(1000);
  c->rotation.SetExpr(r);
  BFValue pa;
  pa.SetExpr(c);
  SetItemPosition(ThePersons, a, pa, true);
  // The item brings a place but no attitude, so the bearing still cannot be worked out and the
  // position is queued again on 2601, the key just being resolved.
  Make<Item>(ICC_PLAIN, 2601);
  const std::string text = FatalTextOf([&] { HasUnresolvedRefs(ThePersons); });
  // The text is the source name persons2 with the number 1642 directly behind it.
  EXPECT_EQ(text, "C:bfields\\persons21642 ");
}

// A member waits for its leader's attitude on the leader's UID. When the item
// of that UID is the member itself (it leads itself, or its leader's UID was
// taken by the member), resolving the wait only queues it again: refused,
// not resolved for ever.
TEST_F(PosnTest, AWaitThatComesBackToItsOwnKeyIsFatal) {
  const struct {
    const char* what;
    bool selfLed;
    bool attitude;
  } cases[] = {
      {"placed on itself", true, false},
      {"attitude from itself", true, true},
      {"placed on a leader of its own UID", false, false},
      {"attitude from a leader of its own UID", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Has the member's UID but is left out of the table, so looking up 513 finds the member and
    // never this leader.
    auto& lead = Make<MobileItem>(ICC_BFITEM, 513, false);
    lead.Pitch = PITCH_PENDING;
    auto& m = Make<MobileItem>(ICC_BFITEM, 513);
    m.leader = c.selfLed ? &m : &lead;
    m.slot = 32;
    m.Pitch = PITCH_PENDING;
    if (c.attitude) {
      SetAttitudeFromRoute(ThePersons, m);
    } else {
      PlaceInFormation(ThePersons, m);
    }
    // The wait must really have been queued; otherwise the check below would say nothing about
    // resolving it.
    ASSERT_NE(ForwardRefRoot(ThePersons), nullptr);
    EXPECT_EQ(FatalTextOf([&] { HasUnresolvedRefs(ThePersons); }), "C:bfields\\persons21642 ");
    // The refused wait may still be in the tree, and the next case registers UID 513 again.
    ClearForwardRefs(ThePersons);
  }
}

// Items placed from each other in a ring of two or three wait for ever:
// the load ends with them unresolved.
TEST_F(PosnTest, APositionCycleEndsUnresolved) {
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    std::vector<Item*> items;
    for (int i = 0; i < n; ++i) {
      auto& a = Make<Item>(ICC_PLAIN, static_cast<std::uint16_t>(2600 + i));
      // The modulo closes the ring: for three items 2600 waits for 2601, 2601 for 2602 and 2602
      // for 2600.
      BFValue p = From(static_cast<std::uint16_t>(2600 + (i + 1) % n), 100, 0, 0);
      SetItemPosition(ThePersons, a, p, true);
      items.push_back(&a);
    }
    // The call must come back with the waits still open. Unlike an item that waits on itself, a
    // ring is not fatal here; the caller learns of it from the result.
    EXPECT_TRUE(HasUnresolvedRefs(ThePersons));
    for (Item* a : items) EXPECT_TRUE(PositionPending(*a));
    ClearForwardRefs(ThePersons);
  }
}

TEST_F(PosnTest, APositionOnAnUndefinedUIDStaysPendingOutOfTheWorld) {
  auto& a = Make<Item>(ICC_PLAIN, 2600);
  BFValue pa = From(999, 10, 20, 30);
  SetItemPosition(ThePersons, a, pa, true);
  EXPECT_TRUE(HasUnresolvedRefs(ThePersons));
  EXPECT_EQ(FirstUnresolvedUID(ThePersons), 999);
  // The item must not end up at its bare offset (10, 20, 30) as if that were a place in the world.
  EXPECT_TRUE(PositionPending(a));
  EXPECT_FALSE(InWorld(a));
}

class WaypointTest : public PosnTest {
 protected:
  // Creates a waypoint through a description, as the tests below need it, and returns its UID. A
  // previous of 4095 stands for none, and BF_UNSET leaves the range without a value.
  std::uint16_t Waypoint(std::uint16_t previous, BFValue position, std::int32_t range = BF_UNSET,
                         bool percent = false) {
    WaypointDesc d;
    d.previous = previous;
    d.position = std::move(position);
    if (range != BF_UNSET) d.range.SetValue(range);
    d.rangePercent = percent ? 1 : 0;
    return CreateWaypoint(ThePersons, d);
  }
  // The UID has to be that of a registered waypoint: the table's pointer is cast and dereferenced
  // without a check.
  static WaypointItem& At(std::uint16_t uid) { return *reinterpret_cast<WaypointItem*>(ItemFromUID(uid)); }
};

TEST_F(WaypointTest, ARouteChainsBothWaysWithUIDsFromBand256) {
  const std::uint16_t a = Waypoint(4095, Point(0, 1000, 0));
  const std::uint16_t b = Waypoint(a, Point(0, 1000, 100000));
  // SetUp reset the UID bands, so numbering starts at the band's first UID and the second waypoint
  // gets the next one.
  EXPECT_EQ(a, 256);
  EXPECT_EQ(b, 257);
  EXPECT_EQ(At(a).next, &At(b));
  EXPECT_EQ(At(b).previous, &At(a));
  EXPECT_EQ(At(a).previous, nullptr);
  EXPECT_EQ(At(b).next, nullptr);
  EXPECT_FALSE(InWorld(reinterpret_cast<Item&>(At(a))));  // waypoints stay out of the sectors
}

TEST_F(WaypointTest, PerCentRangeIsAShareOfTheLegAndZeroOnTheFirstWaypoint) {
  const std::uint16_t a = Waypoint(4095, Point(0, 1000, 0), 50, true);
  const std::uint16_t b = Waypoint(a, Point(0, 1000, 100000), 25, true);
  const std::uint16_t c = Waypoint(b, Point(0, 1000, 200000), 3000);
  // A percentage needs a leg to be taken from, and the first waypoint has none, so its 50 per cent
  // comes to 0.
  EXPECT_EQ(At(a).arrivalRange, 0u);
  // The leg from a to b is 100000 long and 25 per cent of it is 25000; the check allows 1250
  // either way. The next waypoint gives a plain range, which is stored unchanged.
  EXPECT_NEAR(static_cast<double>(At(b).arrivalRange), 25000.0, 25000.0 * 0.05);
  EXPECT_EQ(At(c).arrivalRange, 3000u);
}

TEST_F(WaypointTest, ATargetDefinedLaterIsFilledInAtTheEnd) {
  WaypointDesc d;
  d.position = Point(0, 1000, 0);
  d.target.SetValue(2700);
  const std::uint16_t a = CreateWaypoint(ThePersons, d);
  EXPECT_EQ(At(a).target, UNRESOLVED_LINK);
  auto& t = Make<Item>(ICC_PLAIN, 2700);
  EXPECT_FALSE(HasUnresolvedRefs(ThePersons));
  EXPECT_EQ(At(a).target, &t);
}

TEST_F(WaypointTest, AWaypointOnALaterItemIsPlacedButStaysOutOfTheSectors) {
  const std::uint16_t a = Waypoint(4095, From(2600, 0, 1000, 500));
  EXPECT_TRUE(PositionPending(At(a)));
  auto& t = Make<Item>(ICC_PLAIN, 2600);
  t.X = 300000;
  t.Y = 100;
  t.Z = 200000;
  EXPECT_FALSE(HasUnresolvedRefs(ThePersons));
  EXPECT_FALSE(PositionPending(At(a)));
  EXPECT_EQ(At(a).X, 300000);
  // The item's 100 plus the offset of 1000; Z is 200000 + 500 in the same way.
  EXPECT_EQ(At(a).Y, 1100);
  EXPECT_EQ(At(a).Z, 200500);
  // Looks through every sector, because InWorld would miss a waypoint linked into a sector other
  // than that of its present position.
  for (std::uint32_t sector = 0; sector < SECTOR_COUNT; ++sector)
    for (const Item* i = SectorHead(world, sector); i; i = i->NextInSector)
      EXPECT_NE(static_cast<const void*>(i), static_cast<const void*>(&At(a)));
}

TEST_F(WaypointTest, AReferenceLinksLoadedWaypointsAndRefusesUnloadedOnes) {
  const std::uint16_t a = Waypoint(4095, Point(0, 1000, 0));
  const std::uint16_t b = Waypoint(4095, Point(0, 1000, 5000));
  WaypointDesc ref;
  ref.previous = a;
  ref.setUID.SetValue(b);
  // With setUID given, the description names a loaded waypoint: the same UID comes back and the
  // two are linked both ways.
  EXPECT_EQ(CreateWaypoint(ThePersons, ref), b);
  EXPECT_EQ(At(a).next, &At(b));
  EXPECT_EQ(At(b).previous, &At(a));

  // At the top level (no previous waypoint) a reference links nothing.
  WaypointDesc top;
  top.setUID.SetValue(300);
  // UID 300 is not loaded, yet this is no error, because without a previous waypoint there is
  // nothing to link.
  EXPECT_EQ(CreateWaypoint(ThePersons, top), 300);

  WaypointDesc unloaded;
  unloaded.previous = a;
  unloaded.setUID.SetValue(300);
  // Here a has to be linked to 300, and a waypoint that is not loaded cannot take the link back,
  // so the load ends.
  EXPECT_EQ(FatalTextOf([&] { CreateWaypoint(ThePersons, unloaded); }), "C:bfields\\persons2564 ");
}

// Scripts our compiler takes, read back by the loader: a battlefield of the
// given body in directory level 110, compiled in a fresh directory.
class CompiledTest : public PosnTest {
 protected:
  void SetUp() override {
    PosnTest::SetUp();
    // Under the test's own home, which goes when the test ends.
    const char* home = getenv("HOME");
    // Building a string from a null pointer is undefined, so SetUp stops here; gtest then skips
    // the test body but still runs TearDown.
    ASSERT_NE(home, nullptr);
    dir_ = std::string(home) + "/fieldc";
    std::filesystem::create_directories(dir_ + "/h");
    // The script's level 110 is 0x6e in hexadecimal, hence bf6e. Compile looks for the compiled
    // file in this directory.
    std::filesystem::create_directories(dir_ + "/bf6e");
    // The response files name the headers relative to the working directory, so the link lets a
    // compiler run in dir_ find the real ones under src.
    std::filesystem::create_directory_symlink(SKYDUEL_SOURCE_DIR "/src", dir_ + "/src");
  }
  void TearDown() override {
    std::error_code ec;
    // remove_all removes a symbolic link itself and does not follow it, so the source tree behind
    // dir_/src is left alone. With the error code it reports failures without throwing.
    std::filesystem::remove_all(dir_, ec);
    PosnTest::TearDown();
  }
  // The compiled file's bytes, or "" when the compiler refused the script.
  // A scene of one named mesh object, a box, for the response file to name.
  void WriteScene(const std::string& name) {
    // The counts of 8 vertices and 4 faces in this heading have to agree with the two loops below.
    std::string s = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n\nNamed object: \"" + name +
                    "\"\nTri-mesh, Vertices: 8     Faces: 4\nVertex list:\n";
    // The bits of i choose the corner: 1 for X, 2 for Y and 4 for Z, so vertex 5 is (10, 0, 10).
    for (int i = 0; i < 8; ++i)
      s += "Vertex " + std::to_string(i) + ":  X: " + (i & 1 ? "10.0" : "0.0") + "     Y: " + (i & 2 ? "10.0" : "0.0") +
           "     Z: " + (i & 4 ? "10.0" : "0.0") + "\n";
    s += "Face list:\n";
    // Two triangles for each of two opposite sides, Z 0 and Z 10; the other sides are left open.
    const int faces[4][3] = {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}, {5, 7, 6}};
    for (int i = 0; i < 4; ++i)
      s += "Face " + std::to_string(i) + ":    A:" + std::to_string(faces[i][0]) + " B:" + std::to_string(faces[i][1]) +
           " C:" + std::to_string(faces[i][2]) + " AB:1 BC:1 CA:1\nMaterial:\"COCKPIT_1\"\nSmoothing:  1\n";
    std::ofstream(dir_ + "/scene.asc") << s;
    std::ofstream(dir_ + "/scene.rsp") << "{ Type src\\H\\bfassoc.lst, enum src\\H\\uidbands.h, enum src\\H\\bftypes.h,"
                                          " Setval src\\H\\bfglobals.lst, Posn scene.asc }\n";
    // Makes later calls of Compile use this response file, so the scene must be written before a
    // script that names its object is compiled.
    response_ = "scene.rsp";
  }
  std::string Compile(const std::string& defs, const std::string& body) {
    // The comma is written when there are definitions for it to separate. The stream is a
    // temporary, closed at the end of the statement, so the script is on disk before the compiler
    // starts.
    std::ofstream(dir_ + "/main.bf") << "{\nLevel 110, FileName bf6e,\n"
                                     << defs << (defs.empty() ? "" : ",\n") << "BattleField { FileName t.bf,\n"
                                     << body << "\n}\n}\n";
    // Runs in dir_ because the names are relative. Both output streams go to out.txt for the
    // failure message, and input comes from /dev/null so that a prompt cannot hang the test.
    const std::string command =
        "cd " + dir_ + " && " SKYDUEL_FIELDC " " + response_ + " main.bf > out.txt 2>&1 < /dev/null";
    if (std::system(command.c_str()) != 0) {
      std::ifstream out(dir_ + "/out.txt");
      ADD_FAILURE() << std::string(std::istreambuf_iterator<char>(out), {});
      return "";
    }
    std::ifstream in(dir_ + "/bf6e/t.bf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Reads the file's records after its text header and first record.
  void Read(const std::string& bytes) {
    // The cursor is given the string's own buffer, so bytes must stay alive and unchanged while
    // the records are read.
    BFCursor cursor(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    cursor.SkipToNul();
    // A failed assertion leaves just this function, so FatalTextOf would return no fatal text and
    // the caller's comparison would fail as well.
    ASSERT_EQ(cursor.Byte(), 20);  // T_bfsave
    ReadBattlefieldTopLevel(ThePersons, cursor, false);
  }

  std::string dir_;
  std::string response_ = "src/H/bfields.rsp";
};

TEST_F(CompiledTest, ConstructsTheCompilerTakesAndTheLoaderCannot) {
  struct Case {
    const char* what;
    const char* defs;
    const char* body;
    int line;
  };
  const Case cases[] = {
      {"an attitude in a position", "",
       "SimpleItem { Shape SHAPE_COCKPIT_1, Posn { X 100, Y 100, Z 100, Attitude { Heading 100 } } }", 1413},
      {"a target in a simple item", "SimpleItem hut = { Shape SHAPE_COCKPIT_1, Posn { X 100, Y 100, Z 100 } }",
       "SimpleItem hut, SimpleItem { Shape SHAPE_COCKPIT_1, Posn { X 100, Y 100, Z 100 }, Target hut }", 475},
      {"a formation in a ground item", "", "GroundGroup { GroundItem { Formation FORM_LINEASTERN } }", 548},
      {"a group as an absolute position",
       "ItemGroup g = { SimpleItem { Shape SHAPE_COCKPIT_1, Posn { X 100, Y 100, Z 100 } } }",
       "ItemGroup g, SimpleItem { Shape SHAPE_COCKPIT_1, Posn { Abs g } }", 1413},
      {"a mesh point as a waypoint", "", "Route { WayPoint Mark }", 683},
      {"a copied attitude", "AirItem lead = { Type PT_CAMEL, Shape SHAPE_COCKPIT_1 }",
       "AirGroup { NumInWing 1, NumInForm 1,\n"
       "AirItem { Type PT_CAMEL, Shape SHAPE_COCKPIT_1, Attitude { AirItem lead } } }",
       1141},
  };
  // Supplies the mesh object that the case with WayPoint Mark names. The other cases are compiled
  // with the same response file.
  WriteScene("Mark");
  for (const Case& c : cases) {
    const std::string bytes = Compile(c.defs, c.body);
    // The compiler must accept the script; otherwise the case would not show that it is the loader
    // that refuses it.
    ASSERT_FALSE(bytes.empty()) << c.what;
    const std::string text = FatalTextOf([&] { Read(bytes); });
    EXPECT_EQ(text, "C:bfields\\persons2" + std::to_string(c.line) + " ") << c.what;
    // Must come before the items are deleted, since waiting references can point at links inside
    // them. The loader made these items and owned does not hold them, so they are deleted through
    // the table; resetting the bands and the world then gives the next case a fresh start.
    ClearForwardRefs(ThePersons);
    for (int uid = 0; uid < UIDTABLE_SIZE; ++uid)
      if (Item* item = ItemFromUID(static_cast<std::uint16_t>(uid))) DeleteItem(item);
    ResetUIDBands(ThePersons);
    WorldInit(world);
  }
}

}  // namespace
