// The World sector grid.
#include "3d/world.h"

#include <gtest/gtest.h>

#include <vector>

#include "3d/simlink.h"
#include "common/headlessworld.h"
#include "general/winerror.h"
#include "platform/os.h"
#include "common/fataltext.h"

namespace {

// Checks the grid that files items into 32 by 32 sectors: how coordinates map to a sector, which
// items count as in view, and how each sector's linked list grows, shrinks and is emptied. Each
// test starts with a freshly initialised world, builds items with At, and reads a sector back
// through List, which follows the same links that adding and removing change. Teardown puts back
// the hooks and the fatal state, since some tests alter them.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnterHeadlessWorld("world", &root_);
    WorldInit(world);
  }
  void TearDown() override {
    SetSimLinkHooks(DefaultSimLinkHooks());
    ResetFatalState();
    os::Stop();
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the teardown.
    std::filesystem::remove_all(root_, ec);
  }
  static Item At(std::int32_t x, std::int32_t z, std::uint16_t uid = 0) {
    Item item{};
    ItemBaseInit(item);
    item.SetUID(uid);
    item.X = x;
    item.Z = z;
    return item;
  }
  static std::string FatalText(const std::function<void()>& fn) { return FatalTextOf(fn); }
  // Returns the items' own addresses, head first, so a comparison checks both identity and order.
  std::vector<Item*> List(std::uint16_t sector) {
    std::vector<Item*> out;
    for (Item* i = SectorHead(world, sector); i; i = i->NextInSector) out.push_back(i);
    return out;
  }
  World world;
  std::string root_;
};

TEST_F(WorldTest, SectorsWrapAtTheEdgesOfTheGrid) {
  struct Case {
    std::int32_t x, z;
    std::uint16_t column, row;
  };
  // A sector spans 0x00100000 units, so bits 20 to 24 of a coordinate give its column or row. For
  // -0x00100001, which is 0xFFEFFFFF unsigned, the shift leaves 0xFFE, and its low five bits are
  // 30.
  const Case cases[] = {
      {0, 0, 0, 0},
      {0x000FFFFF, 0x00100000, 0, 1},
      {0x01FFFFFF, 0x01FFFFFF, 31, 31},
      {0x02000000, 0x02000000, 0, 0},  // one grid further: the same sector as 0
      {-1, -1, 31, 31},                // the shift is unsigned
      {-0x00100001, 5, 30, 0},
      {INT32_MIN, INT32_MAX, 0, 31},
  };
  for (const Case& c : cases) {
    Item item = At(c.x, c.z);
    // 99 lies outside 0 to 31, so an output left unwritten fails the test.
    std::uint16_t column = 99, row = 99;
    SectorCoords(item, column, row);
    EXPECT_EQ(column, c.column) << c.x;
    EXPECT_EQ(row, c.row) << c.z;
    EXPECT_EQ(SectorOfItem(item), c.column + 32 * c.row);
  }
  // 0xFFFF is one step below 0 in 16 bits, so a neighbour off the low edge wraps to 31.
  EXPECT_EQ(SectorIndex(0xFFFF, 0), 31);
  EXPECT_EQ(SectorIndex(32, 0xFFFF), 0 + 32 * 31);
  EXPECT_EQ(SectorIndex(33, 33), 1 + 32);
}

TEST_F(WorldTest, InViewRangeIncludesItsBounds) {
  const Item eye = At(0x01000000, -0x00800000);
  struct Case {
    std::int64_t dx, dz;
    bool in;
  };
  // The limit is 0x1000000 on each axis, 16 sectors or half the grid.
  const Case cases[] = {
      {0x1000000, 0, true}, {0x1000001, 0, false},  {-0x1000000, 0, true},         {-0x1000001, 0, false},
      {0, 0x1000000, true}, {0, -0x1000001, false}, {0x1000000, -0x1000000, true},
  };
  for (const Case& c : cases) {
    const Item item = At(static_cast<std::int32_t>(eye.X + c.dx), static_cast<std::int32_t>(eye.Z + c.dz));
    EXPECT_EQ(InViewRange(world, item, eye), c.in) << c.dx << " " << c.dz;
  }
  // Differences that pass 32 bits wrap as the grid does.
  const Item far = At(INT32_MIN + 10, 0);
  const Item near = At(INT32_MAX - 10, 0);
  // The X difference wraps to 21 in 32 bits, well inside the limit.
  EXPECT_TRUE(InViewRange(world, far, near));
}

TEST_F(WorldTest, ListsPushAtTheHeadAndUnlinkAnywhere) {
  Item a = At(5, 5, 1), b = At(6, 6, 2), c = At(7, 7, 3), other = At(0x01FFFFFF, 0, 4);
  AddItemToSector(world, a);
  AddItemToSector(world, b);
  AddItemToSector(world, c);
  AddItemToSector(world, other);
  EXPECT_EQ(List(0), (std::vector<Item*>{&c, &b, &a}));
  EXPECT_EQ(List(31), (std::vector<Item*>{&other}));
  RemoveItem(world, b);  // the middle
  EXPECT_EQ(List(0), (std::vector<Item*>{&c, &a}));
  EXPECT_EQ(b.NextInSector, &a);  // the removed item's link is left as it was
  RemoveItem(world, a);           // the last: its predecessor ends the list
  EXPECT_EQ(List(0), (std::vector<Item*>{&c}));
  EXPECT_EQ(c.NextInSector, nullptr);
  RemoveItem(world, c);  // the only one: the sector is empty
  EXPECT_EQ(SectorHead(world, 0), nullptr);
  EXPECT_EQ(SectorHead(world, 31 + 0x10000), &other);  // only the low 16 bits count
}

TEST_F(WorldTest, RemovingWhatIsNotThereIsFatal) {
  Item a = At(5, 5, 0xABC), b = At(6, 6, 0x123);
  EXPECT_EQ(FatalText([&] { RemoveItem(world, a); }), "C:3d\\world140 ");
  AddItemToSector(world, a);
  // Sector 0 now holds a but not b, so the search runs off the list's end, unlike the empty sector
  // above. The text ends with b's UID in four hex digits.
  EXPECT_EQ(FatalText([&] { RemoveItem(world, b); }), "C:3d\\world:Item not found in sector 0123\n");
}

TEST_F(WorldTest, DeleteAllItemsResetsTransientsFirstAndFreesEverything) {
  // Static because the hook's lambda captures nothing; cleared because the contents would survive
  // into a repeated run.
  static std::vector<std::string> events;
  events.clear();
  SimLinkHooks hooks = DefaultSimLinkHooks();
  hooks.transientManagerReset = [](TransientManager&) { events.push_back("reset"); };
  SetSimLinkHooks(hooks);
  DeleteAllItems(world);  // an empty world still resets the manager
  EXPECT_EQ(events, std::vector<std::string>{"reset"});

  // Column 3i and row i put the five items in sectors 0, 35, 70, 105 and 140.
  for (int i = 0; i < 5; ++i) {
    RotItem* item = NewItemRecord<RotItem>();
    WorldItemInit(*item);
    item->X = i * 0x00300000;
    item->Z = 0x00100000 * i;
    item->AnimData = AllocAnimData(4);
    AddItemToSector(world, *item);
  }
  DeleteAllItems(world);  // the sanitizer reports any record or block left
  for (int s = 0; s < SECTOR_COUNT; ++s) EXPECT_EQ(SectorHead(world, s), nullptr) << s;
  // One reset for each call, not for each item.
  EXPECT_EQ(events.size(), 2u);
}

}  // namespace
