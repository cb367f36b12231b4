// The collision search: what a moving item may hit, where, and which group
// member; and the UID bands it consults.
#include "3d/collide.h"

#include <vector>

#include "3d/animdata.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "bfields/uidbands.h"
#include "general/commsession.h"
#include "groundfixture.h"

namespace {

World* testWorld = nullptr;
AirItem* testPlayer = nullptr;

constexpr int TARGET = 1;  // box: half 800 x 400 x 800, radius 1600
constexpr int BULLET = 2;  // no size of its own
constexpr int GROUP = 3;   // two TARGET members, the second 3000 along X
constexpr int LONG = 4;    // box: half 160 x 400 x 1600
constexpr std::uint32_t OPTION_PLAYER = 1u << 1, OPTION_SCENERY = 1u << 30;

class CollideTest : public GroundShapeTest {
 protected:
  void SetUp() override {
    GroundShapeTest::SetUp();
    PutShapeSource(TARGET, ".type 0\n.radius 1600\n.extent 800 400 800\ndoretno\n");
    PutShapeSource(BULLET, ".type 0\n.radius 0\n.extent 0 0 0\ndoretno\n");
    PutShapeSource(GROUP,
                   ".group\n.radius 4000\n.extent 4000 400 800\n"
                   "dogroupno 1, 0, 0, 0, 0x40\n"
                   "dogroupno 1, 3000, 0, 0, 0x40\n"
                   "doretno\n");
    PutShapeSource(LONG, ".type 0\n.radius 1600\n.extent 160 400 1600\ndoretno\n");
    WorldInit(world);
    testWorld = &world;
    testPlayer = nullptr;
    SimLinkHooks hooks = DefaultSimLinkHooks();
    hooks.simulationWorld = [] { return testWorld; };
    hooks.playerAircraft = [] { return testPlayer; };
    SetSimLinkHooks(hooks);
    // Transients' boxes at 10 units to the header's 16.
    Settings.optionValue46 = 0;
    Settings.optionBits32 = OPTION_SCENERY;
    GameView.hiddenMode = 0;
    Session.multiplayer = 0;
  }
  void TearDown() override {
    for (ItemHead* i : items) DeleteItem(i);
    SetSimLinkHooks(DefaultSimLinkHooks());
    testWorld = nullptr;
    testPlayer = nullptr;
    GameView.hiddenMode = 0;
    Session.multiplayer = 0;
    GroundShapeTest::TearDown();
  }

  template <typename T>
  T& Make(std::uint8_t code, int shape, std::int32_t x, std::int32_t y, std::int32_t z, bool listed = true) {
    T* item = NewItemRecord<T>();
    ItemBaseInit(*item);
    item->SetClassCode(code);
    item->shape = static_cast<std::uint16_t>(shape);
    item->X = x;
    item->Y = y;
    item->Z = z;
    NewAnimData(*item, 0);
    items.push_back(item);
    if (listed) AddItemToSector(world, *item);
    return *item;
  }
  Item& Target(std::int32_t x, std::int32_t y, std::int32_t z, int shape = TARGET) {
    return Make<Item>(ICC_PLAIN, shape, x, y, z);
  }
  // A bullet at (x, y, z) travelling v + v / 8 this step.
  TransientItem& Bullet(std::int32_t x, std::int32_t y, std::int32_t z, std::int16_t vx, std::int16_t vy = 0,
                        std::int16_t vz = 0, Item* launcher = nullptr) {
    TransientItem& b = Make<TransientItem>(ICC_TRANSIENT, BULLET, x, y, z, false);
    b.velocityX = vx;
    b.velocityY = vy;
    b.velocityZ = vz;
    b.launcher = launcher;
    return b;
  }
  Item* Find(Item& item) {
    hit[0] = hit[1] = hit[2] = 0x7EEEEEEE;
    member = 99;
    return FindCollision(item, hit, member);
  }

  World world;
  std::vector<ItemHead*> items;
  std::int32_t hit[3] = {};
  std::int32_t member = 0;
  // Well inside sector (2, 3).
  static constexpr std::int32_t X = 0x280000, Y = 5000, Z = 0x380000;
};

TEST_F(CollideTest, WhatABulletPassesThrough) {
  struct Case {
    const char* what;
    bool hits;
    std::uint32_t options;
    int hidden;
  };
  const Case cases[] = {
      {"plain", true, OPTION_SCENERY, 0},
      {"launcher", false, OPTION_SCENERY, 0},
      {"transient", false, OPTION_SCENERY, 0},
      {"player", false, OPTION_SCENERY, 0},
      {"player", true, OPTION_SCENERY | OPTION_PLAYER, 0},
      {"player", false, OPTION_SCENERY | OPTION_PLAYER, 1},
      {"aircraft 8", false, OPTION_SCENERY, 0},
      {"aircraft 8 side 3", false, OPTION_SCENERY, 0},
      {"aircraft 9", true, OPTION_SCENERY, 0},
      {"scenery band", false, 0, 0},
      {"scenery band", true, OPTION_SCENERY, 0},
      {"past the scenery band", true, 0, 0},
      {"destroyed", false, OPTION_SCENERY, 0},
      {"damaged", true, OPTION_SCENERY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorldInit(world);
    Settings.optionBits32 = c.options;
    GameView.hiddenMode = static_cast<std::uint8_t>(c.hidden);
    const std::string what = c.what;
    Item* candidate = nullptr;
    Item* launcher = nullptr;
    if (what == "transient") {
      TransientItem& t = Make<TransientItem>(ICC_TRANSIENT, TARGET, X, Y, Z);
      candidate = &t;
    } else if (what.rfind("player", 0) == 0 || what.rfind("aircraft", 0) == 0) {
      AirItem& a = Make<AirItem>(ICC_AIR, TARGET, X, Y, Z);
      a.movecode = what == "aircraft 8" ? 8 : what == "aircraft 8 side 3" ? 0xC8 : what == "aircraft 9" ? 9 : 0;
      if (what.rfind("player", 0) == 0) testPlayer = &a;
      candidate = &a;
    } else {
      candidate = &Target(X, Y, Z);
      if (what == "launcher") launcher = candidate;
      if (what == "scenery band") candidate->SetUID(0x47F);
      if (what == "past the scenery band") candidate->SetUID(0x480);
      if (what == "destroyed") candidate->AnimData[0] = 0x18;
      if (what == "damaged") candidate->AnimData[0] = 0x08;
    }
    // From inside the box when fired by it, else from 2000 short of it.
    TransientItem& b = Bullet(launcher ? X : X - 2000, Y, Z, 8000, 0, 0, launcher);
    EXPECT_EQ(Find(b), c.hits ? candidate : nullptr);
    testPlayer = nullptr;
  }
}

TEST_F(CollideTest, HitPointsOnTheNearFaceOrAtTheStart) {
  Item& target = Target(X, Y, Z);
  // Transient boxes: 10 x the header's 50, 25, 50. Points on a face come
  // from 13-bit factors: within a unit.
  struct Case {
    std::int32_t dx, dy, dz;
    std::int16_t vx, vy, vz;
    bool hits;
    std::int32_t hx, hy, hz;
  };
  const Case cases[] = {
      {-2000, 0, 0, 8000, 0, 0, true, -500, 0, 0},          // through the -X face
      {0, 2000, 100, 0, -8000, 0, true, 0, 250, 100},       // down through the top
      {-9000, 0, 600, 16000, 0, -1000, true, -500, 0, 69},  // slanting in: 8500 of 18000 along
      {100, 50, -30, 8000, 0, 0, true, 100, 50, -30},       // starting inside: its start, exactly
      {-2000, 251, 0, 8000, 0, 0, false, 0, 0, 0},          // just over the top
      {-2000, 0, 0, 1000, 0, 0, false, 0, 0, 0},            // falls short
      {-2000, 0, 0, -8000, 0, 0, false, 0, 0, 0},           // flies away
      {-2000, 0, 501, 8000, 0, 0, false, 0, 0, 0},          // passes beside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " " << c.dz);
    TransientItem& b = Bullet(X + c.dx, Y + c.dy, Z + c.dz, c.vx, c.vy, c.vz);
    EXPECT_EQ(Find(b), c.hits ? &target : nullptr);
    if (!c.hits) continue;
    EXPECT_EQ(member, -1);
    const int within = c.dx == c.hx && c.dy == c.hy && c.dz == c.hz ? 0 : 1;
    EXPECT_NEAR(hit[0], X + c.hx, within);
    EXPECT_NEAR(hit[1], Y + c.hy, within);
    EXPECT_NEAR(hit[2], Z + c.hz, within);
  }
}

TEST_F(CollideTest, BoxesScaleWithTheMoverAndTheSetting) {
  Item& target = Target(X, Y, Z);
  // Past the transient's 500 but inside 16 x 50 (an aircraft's) and 20 x 50.
  TransientItem& b = Bullet(X - 700, Y, Z, 0);
  EXPECT_EQ(Find(b), nullptr);
  Settings.optionValue46 = 1;
  EXPECT_EQ(Find(b), &target);
  AirItem& plane = Make<AirItem>(ICC_AIR, BULLET, X - 700, Y, Z, false);
  Settings.optionValue46 = 0;
  EXPECT_EQ(Find(plane), &target);
  // An aircraft's own travel counts a quarter: 9000 / 4 reaches from 3000 short.
  plane.X = X - 3000;
  plane.velocityX = 8000;
  EXPECT_EQ(Find(plane), &target);
  EXPECT_EQ(hit[0], X - 800);
  plane.velocityX = 1000;
  EXPECT_EQ(Find(plane), nullptr);
}

TEST_F(CollideTest, GroupMembersOneByOne) {
  Item& group = Make<Item>(ICC_PLAIN, GROUP, X, Y, Z);
  TransientItem& b = Bullet(X - 2000, Y, Z, 8000);  // through both members
  ASSERT_EQ(AnimDataBytes(group.AnimData), 2u);
  EXPECT_EQ(Find(b), &group);
  EXPECT_EQ(member, 0);
  EXPECT_EQ(hit[0], X - 500);
  for (std::uint8_t destroyed : {0x08, 0x10, 0x18}) {
    group.AnimData[0] = destroyed;  // either bit passes through a member
    EXPECT_EQ(Find(b), &group) << int(destroyed);
    EXPECT_EQ(member, 1);
    EXPECT_EQ(hit[0], X + 3000 - 500);
  }
  group.AnimData[1] = 0x08;
  EXPECT_EQ(Find(b), nullptr);
  // Outside the square of 20 x 250 + 5000 round the group nothing is tested.
  group.AnimData[0] = group.AnimData[1] = 0;
  b.X = X - 10001;
  b.velocityX = 16000;
  EXPECT_EQ(Find(b), nullptr);
  b.X = X - 10000;
  EXPECT_EQ(Find(b), &group);
}

TEST_F(CollideTest, NeighbourSectorsGiveOnlyGroups) {
  const std::int32_t border = 0x200000;  // between columns 1 and 2
  struct Case {
    std::int32_t x;
    int shape;
    bool found;
  };
  const Case cases[] = {
      {border - 200, GROUP, true},    // column 1
      {border + 200, GROUP, true},    // column 2, the bullet's own
      {border - 200, TARGET, false},  // a plain shape across the border
      {border + 200, TARGET, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x - border << " shape " << c.shape);
    WorldInit(world);
    Item& candidate = Target(c.x, Y, Z, c.shape);
    TransientItem& b = Bullet(border, Y, Z, 0);  // exactly on the border: inside either box
    EXPECT_EQ(Find(b), c.found ? &candidate : nullptr);
    if (c.found) {
      EXPECT_EQ(hit[0], border);
    }
  }
  // The walk wraps round the grid: column 0 finds a group in column 31.
  WorldInit(world);
  Item& wrapped = Target(-200, Y, Z, GROUP);
  TransientItem& b = Bullet(0, Y, Z, 0);
  EXPECT_EQ(Find(b), &wrapped);
  // With no World to search there is nothing to hit.
  testWorld = nullptr;
  EXPECT_EQ(Find(b), nullptr);
  EXPECT_EQ(member, -1);
}

TEST_F(CollideTest, TurnedAndMovingCandidates) {
  // A long box turned a quarter: its length lies along X.
  RotItem& turned = Make<RotItem>(ICC_HPR, LONG, X, Y, Z);
  turned.Heading = 0x4000;
  TransientItem& b = Bullet(X + 800, Y, Z - 2000, 0, 0, 8000);
  EXPECT_EQ(Find(b), &turned);
  EXPECT_NEAR(hit[0], X + 800, 2);
  EXPECT_NEAR(hit[2], Z - 100, 2);
  turned.Heading = 0;
  EXPECT_EQ(Find(b), nullptr);

  // A mobile coming at a still bullet: its own travel counts in a game of
  // one, not in a multiplayer game.
  WorldInit(world);
  MobileItem& mover = Make<MobileItem>(ICC_MOBILE, TARGET, X, Y, Z);
  mover.velocityX = -1000;  // 1125 this step: its face from 500 to -625
  TransientItem& still = Bullet(X - 600, Y, Z, 0);
  EXPECT_EQ(Find(still), &mover);
  Session.multiplayer = 1;
  EXPECT_EQ(Find(still), nullptr);
}

TEST_F(CollideTest, GroundItemsKeepTheirHeightUntilTheGroundIsKnown) {
  // Far from the eye the ground reads 0: the item is hit where it would
  // stand over sea level, and keeps its height above the ground.
  Item& hut = Target(X, -200, Z);
  TransientItem& b = Bullet(X - 2000, 200, Z, 8000);
  EXPECT_EQ(Find(b), &hut);
  EXPECT_EQ(hit[1], 200);
  EXPECT_EQ(hut.Y, -200);
  // Once the ground under it is known it stands on it for good.
  KnownGround(X, Z, 5);  // 640, and 10 on top
  b.Y = 650 + 200;
  EXPECT_EQ(Find(b), &hut);
  EXPECT_EQ(hut.Y, 650 + 200);
  KnownGround(X, Z, 0);
  EXPECT_EQ(Find(b), &hut);
  EXPECT_EQ(hut.Y, 650 + 200);
}

// In a multiplayer game the search takes the height above the ground for its
// own test and leaves the world alone: it runs for one machine's aircraft,
// and an item it changed would stand otherwise on that machine than on the
// others (a player's copy that flew on under the ground after his crash was
// lifted by the ground's height on every machine but his own).
TEST_F(CollideTest, AMultiplayerSearchLeavesTheCandidatesHeightAlone) {
  KnownGround(X, Z, 5);  // 640, and 10 on top
  Session.multiplayer = 1;
  Item& hut = Target(X, -200, Z);
  AirItem& copy = Make<AirItem>(ICC_AIR, TARGET, X + 40000, -139, Z);
  TransientItem& atHut = Bullet(X - 2000, 650 + 200, Z, 8000);
  EXPECT_EQ(Find(atHut), &hut) << "hit where it stands";
  EXPECT_EQ(hit[1], 650 + 200);
  EXPECT_EQ(hut.Y, -200);
  TransientItem& atCopy = Bullet(X + 40000 - 2000, 650 + 139, Z, 8000);
  EXPECT_EQ(Find(atCopy), &copy);
  EXPECT_EQ(copy.Y, -139);
  // A game of one stores it, as before.
  Session.multiplayer = 0;
  EXPECT_EQ(Find(atHut), &hut);
  EXPECT_EQ(hut.Y, 650 + 200);
}

TEST(UIDBands, TheBandOfAUID) {
  const struct {
    std::uint16_t uid, band;
  } cases[] = {
      {0, 0},       {255, 0},     {256, 256},   {767, 640},     {768, 768},     {1151, 768},
      {1152, 1152}, {1599, 1472}, {1600, 1600}, {2559, 1600},   {3951, 3840},   {3952, 3952},
      {4094, 3952}, {4095, 4095}, {4096, 4095}, {0x7FFF, 4095}, {0x8000, 4095}, {0xFFFF, 4095},
  };
  const std::uint16_t saved[2] = {UIDBandStarts[28], UIDBandStarts[29]};
  // The two unassigned bands read 0 before the loader's first reset and 4095
  // after it: neither moves a UID into band 0.
  for (std::uint16_t unassigned : {0, 4095}) {
    UIDBandStarts[28] = UIDBandStarts[29] = unassigned;
    for (const auto& c : cases) EXPECT_EQ(UIDBandOf(c.uid), c.band) << c.uid << " with " << unassigned;
  }
  UIDBandStarts[28] = saved[0];
  UIDBandStarts[29] = saved[1];
}

}  // namespace
