// Routes: every waypoint freed once however routes share it; items' status by UID.
#include "bfields/bfroutes.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "3d/simlink.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"

namespace {

class BFRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetUIDBands(ThePersons); }
  void TearDown() override {
    DeleteRoutes(ThePersons);
    ClearUIDTable();
  }

  // A waypoint as the loader makes one: entered under its UID and chained
  // after the previous one.
  static WaypointItem* Waypoint(std::uint16_t uid, WaypointItem* previous = nullptr) {
    auto* w = NewItemRecord<WaypointItem>();
    w->SetClassCode(ICC_WAYPOINT);
    w->SetUID(uid);
    AddToUIDTable(ThePersons, w);
    AdoptWaypoint(ThePersons, w);
    if (previous) previous->next = w;
    w->previous = previous;
    return w;
  }
  static WaypointItem* Route(std::initializer_list<std::uint16_t> uids) {
    WaypointItem* first = nullptr;
    WaypointItem* last = nullptr;
    for (std::uint16_t uid : uids) {
      last = Waypoint(uid, last);
      if (!first) first = last;
    }
    RegisterRoute(ThePersons, first->UID());
    return first;
  }
};

// Routes that share, repeat and loop: under the sanitizers a waypoint freed
// twice or never shows here.
TEST_F(BFRoutesTest, EachWaypointIsFreedOnce) {
  WaypointItem* a = Route({300, 301, 302});
  // A second route written under the same first UID.
  Route({300, 303});
  // A route that goes on along the first route's waypoints.
  WaypointItem* c = Route({310});
  c->next = a->next;
  a->next->previous = c;
  // A route registered twice.
  RegisterRoute(ThePersons, 310);
  // A route that loops back to its first waypoint.
  WaypointItem* d = Route({320, 321});
  d->next->next = d;
  // A waypoint that a later link left out of every chain.
  WaypointItem* e = Route({330, 331, 332});
  e->next = e->next->next;
  // An item of the world that took over a waypoint's UID keeps its entry.
  Item plain{};
  plain.SetClassCode(ICC_PLAIN);
  plain.SetUID(302);
  AddToUIDTable(ThePersons, &plain);
  EXPECT_EQ(RouteCount(ThePersons), 6);

  DeleteRoutes(ThePersons);
  EXPECT_EQ(RouteCount(ThePersons), 0);
  for (std::uint16_t uid : {300, 301, 303, 310, 320, 321, 330, 331, 332}) EXPECT_EQ(ItemFromUID(uid), nullptr) << uid;
  EXPECT_EQ(ItemFromUID(302), &plain);
  DeleteRoutes(ThePersons);  // frees nothing a second time
}

TEST_F(BFRoutesTest, RoutesThatHoldNoWaypoint) {
  DeleteRoutes(ThePersons);
  RegisterRoute(ThePersons, 4095);  // an empty route
  Item plain{};
  plain.SetClassCode(ICC_PLAIN);
  plain.SetUID(2600);
  AddToUIDTable(ThePersons, &plain);
  RegisterRoute(ThePersons, 2600);  // a UID that is no waypoint's
  DeleteRoutes(ThePersons);
  EXPECT_EQ(ItemFromUID(2600), &plain);
}

TEST_F(BFRoutesTest, StatusByUID) {
  Item item{};
  item.SetClassCode(ICC_PLAIN);
  item.SetUID(2600);
  item.statusByte = 0x80 | 0x60 | 3;
  AddToUIDTable(ThePersons, &item);
  const std::uint16_t plain = ICC_PLAIN << 3;

  struct Case {
    std::uint16_t value;
    std::uint8_t status;  // the status byte afterwards
  } cases[] = {{0x1F00, 0x80 | 0x1F}, {0x6000, 0x80 | 0x60}, {0x8000, 0x80}, {0x00FF, 0x80}};
  for (const Case& c : cases) {
    const std::uint16_t before = GetItemStatus(ThePersons, 2600);
    EXPECT_EQ(SetItemStatus(ThePersons, 2600, c.value), before) << std::hex << c.value;
    EXPECT_EQ(item.statusByte, c.status) << std::hex << c.value;
    EXPECT_EQ(GetItemStatus(ThePersons, 2600), plain | (c.status << 8));
  }
  item.statusByte = 5;
  SetItemStatus(ThePersons, 2600, 0x1F00);
  EXPECT_EQ(item.statusByte, 0x1F);  // bit 7 stays clear too

  EXPECT_EQ(SetItemStatus(ThePersons, 2601, 0x1F00), 0);
  EXPECT_EQ(GetItemStatus(ThePersons, 2601), 0);
  EXPECT_EQ(GetItemStatus(ThePersons, 4095), 0);
}

TEST_F(BFRoutesTest, GroupStatusOfAColumnOnItsRoute) {
  Item target{};
  target.SetClassCode(ICC_PLAIN);
  target.SetUID(2816);
  target.statusByte = 2;
  AddToUIDTable(ThePersons, &target);
  WaypointItem* w = Route({400});
  w->statusByte = 0x40;
  w->target = &target;
  MobileItem column[3]{};
  for (int i = 0; i < 3; ++i) {
    column[i].SetClassCode(ICC_BFITEM);
    column[i].SetUID(static_cast<std::uint16_t>(640 + i));
    column[i].waypoint = w;
    if (i < 2) column[i].next = &column[i + 1];
    AddToUIDTable(ThePersons, &column[i]);
  }
  column[1].statusByte = 4;  // damaged

  std::uint16_t first = 1, second = 1;
  std::int32_t count = -1;
  EXPECT_EQ(GetItemGroupStatus(ThePersons, 640, first, second, count), (ICC_PLAIN << 3) | (2 << 8));
  EXPECT_EQ(first, 400);
  EXPECT_EQ(second, 2816);
  EXPECT_EQ(count, 2);
  // From the second of the column on; its waypoint has no target.
  w->target = nullptr;
  EXPECT_EQ(GetItemGroupStatus(ThePersons, 641, first, second, count), (ICC_WAYPOINT << 3) | (0x40 << 8));
  EXPECT_EQ(second, 4095);
  EXPECT_EQ(count, 1);
  // No item: 0, outputs untouched.
  first = second = 7;
  count = 7;
  EXPECT_EQ(GetItemGroupStatus(ThePersons, 650, first, second, count), 0);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(second, 7);
  EXPECT_EQ(count, 7);
}

}  // namespace
