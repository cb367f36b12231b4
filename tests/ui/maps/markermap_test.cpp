// The marker map of game mode 3 over small worlds made for each test: the
// items the map shows and hides, the home point, the war events, the
// waypoint markers carried, snapped, dropped and kept in the mission record.
#include <gtest/gtest.h>

#include <vector>

#include "3d/items.h"
#include "3d/world.h"
#include "bfields/bfglobalvars.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/gamestate.h"
#include "hardware/screenrec.h"
#include "input/keytests.h"
#include "movecode/warevents.h"
#include "platform/os.h"
#include "ui/career/homeframe.h"
#include "ui/maps/mapproj.h"
#include "ui/maps/markermap.h"
#include "ui/datafixture.h"

namespace {

// An item of the test's world: UID, world X and Z in whole metres, damage.
struct Placed {
  std::uint16_t uid;
  std::int32_t metresX, metresZ;
  std::uint8_t damage = 0;
};
std::vector<Placed> placed;
// What the load saw of the mission record.
std::uint16_t battlefieldAtLoad = 0xFFFF;

// The map's screen is X 243466 to 255350 m, Z 278400 down to 269445 m.
constexpr std::int32_t kWest = 243466, kNorth = 278400;
constexpr std::int32_t kMidX = kWest + 5942, kMidZ = kNorth - 4477;

void FillWorld(World& world) {
  battlefieldAtLoad = MissionRec.U16(MR_BATTLEFIELDFILE);
  ClearUIDTable();
  for (const Placed& p : placed) {
    Item* item = NewItemRecord<Item>();
    ItemBaseInit(*item);
    item->SetUID(p.uid);
    item->X = p.metresX * 100;
    item->Y = 0;
    item->Z = p.metresZ * 100;
    item->SetDamageLevel(p.damage);
    AddItemToSector(world, *item);
    SetItemUID(p.uid, item);
  }
}

class MarkerMapTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("markermap", 0));
    MissionRec = MissionRecord{};
    GameMode = GM_CAREER3;
    PageLeftFlag = 0;
    ResetPersons(ThePersons);
    placed.clear();
    battlefieldAtLoad = 0xFFFF;
    SetMarkerMapLoader(FillWorld);
    // The new career's markers.
    WriteWaypointMarker(0, {0, 24560000, 100000, 27680200, 0, 0, -1});
    WriteWaypointMarker(1, {0, 25167800, 100000, 27000000, 0, 0, -1});
    savedScreen = Screen;
    Screen = &screen;
    *MousePosition() = ScreenXY{};
  }
  void TearDown() override {
    Close();
    Screen = savedScreen;
    SetMarkerMapLoader(nullptr);
    ClearUIDTable();
    CloseData();
  }

  MarkerMapSheet* Open() {
    Close();
    map = static_cast<MarkerMapSheet*>(MakeMarkerMapSheet());
    // The full-screen window a root sheet is given when it starts.
    if (map != nullptr) map->window = &screen;
    return map;
  }
  void Close() {
    DropPopup();
    delete map;
    map = nullptr;
  }

  // A pop-up the map asked for (once its builder exists), never attached here.
  void DropPopup() {
    if (Launch.pendingChild != nullptr) {
      EXPECT_EQ(Launch.pendingParent, map);
      delete Launch.pendingChild;
    }
    Launch.pendingChild = Launch.pendingParent = nullptr;
  }
  // The icon of the UID, or null.
  MarkerMapItem* IconOf(std::uint16_t uid) const {
    for (SheetItem* it = map->focusable; it; it = it->link2)
      if (it->activate == ShowMapItemInfo && static_cast<MarkerMapItem*>(it)->data == uid)
        return static_cast<MarkerMapItem*>(it);
    return nullptr;
  }
  // The name label of the UID, or null (labels take no focus).
  MarkerMapItem* LabelOf(std::uint16_t uid) const {
    for (SheetItem* it = map->drawn; it; it = it->link1)
      if (it->width == 6400 && it->height == 640 && static_cast<MarkerMapItem*>(it)->data == uid)
        return static_cast<MarkerMapItem*>(it);
    return nullptr;
  }
  // A marker picked up, carried to the screen point and dropped there,
  // through the forms layer's carry and drop events.
  void CarryAndDrop(int marker, ScreenXY to) {
    SheetItem* m = map->markerItem[marker];
    *MousePosition() = ScreenXY{m->x, m->y};
    map->focus = m;
    m->activate(map, m);
    ASSERT_EQ(map->held, m);
    *MousePosition() = to;
    DragHeld(map, 0);
    DragRelease(map, 0);
    EXPECT_EQ(map->held, nullptr);
  }

  MarkerMapSheet* map = nullptr;
  ScreenRecord* savedScreen = nullptr;
};

TEST_F(MarkerMapTest, ShowsItemsInsideTheScreenOnly) {
  struct Case {
    const char* what;
    Placed item;
    bool shown;
    std::int16_t x, y;  // the icon's top-left when shown
  };
  // sx = (mX - 243466) x 25600 / 11884: 186 m gives 400 (x0 0), 187 m gives 402.
  const Case cases[] = {
      {"north-west corner (0, 0)", {2816, kWest, kNorth}, false, 0, 0},
      {"south-east corner (25600, 19200)", {2817, 255350, 269445}, false, 0, 0},
      {"sx 400: x0 0", {2818, kWest + 186, kMidZ}, false, 0, 0},
      {"sx 402", {2819, kWest + 187, kMidZ}, true, 2, 9198},
      {"sy 400: y0 0", {3072, kMidX, kNorth - 187}, false, 0, 0},
      {"sy 403", {3073, kMidX, kNorth - 188}, true, 12400, 3},
      {"x0 + 800 just inside the right edge", {3136, kWest + 11698, kMidZ}, true, 24799, 9198},
      {"x0 + 800 past the right edge", {3137, kWest + 11699, kMidZ}, false, 0, 0},
      {"band 3712 at the middle", {3712, kMidX, kMidZ}, true, 12400, 9198},
      {"band 3264", {3264, kMidX, kMidZ}, true, 12400, 9198},
      {"band 1408", {1408, kMidX, kMidZ}, true, 12400, 9198},
      {"UID 3123 never", {3123, kMidX, kMidZ}, false, 0, 0},
      {"band 2944 is not shown", {2944, kMidX, kMidZ}, false, 0, 0},
      {"far west: no wrap", {2820, -2000000, kMidZ}, false, 0, 0},
  };
  for (const Case& c : cases) placed.push_back(c.item);
  ASSERT_NE(Open(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MarkerMapItem* icon = IconOf(c.item.uid);
    ASSERT_EQ(icon != nullptr, c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(icon->x, c.x);
    EXPECT_EQ(icon->y, c.y);
    EXPECT_EQ(icon->width, 800);
    EXPECT_EQ(icon->height, 800);
  }
  EXPECT_EQ(map->background, MARKER_MAP_PICTURE);
}

TEST_F(MarkerMapTest, PlaceNamesAreLabelsCentredAboveLeftOfTheirPoint) {
  placed = {{1600, kMidX, kMidZ}, {1601, kWest + 1000, kMidZ}, {2559, kWest + 186 + 1489, kNorth - 188}};
  ASSERT_NE(Open(), nullptr);
  const MarkerMapItem* mid = LabelOf(1600);
  ASSERT_NE(mid, nullptr);
  EXPECT_EQ(mid->x, 12400 - 3200);
  EXPECT_EQ(mid->y, 9198 - 320);
  EXPECT_EQ(IconOf(1600), nullptr);
  // x0 + 3200 must stay left of the right edge only; a point 2154 units in
  // is shown, its label reaching off the left.
  const MarkerMapItem* west = LabelOf(1601);
  ASSERT_NE(west, nullptr);
  EXPECT_EQ(west->x, 2154 - 400 - 3200);
  // y0 3: the label's box may start above the screen.
  const MarkerMapItem* high = LabelOf(2559);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(high->y, 3 - 320);
}

TEST_F(MarkerMapTest, HomePointIsUID3122EvenOffScreen) {
  placed = {{HOME_POINT_UID, kWest, kNorth}};
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(map->homeSet);
  EXPECT_EQ(map->homeX, 0);
  EXPECT_EQ(map->homeY, 0);
  EXPECT_EQ(IconOf(HOME_POINT_UID), nullptr);

  // The new career's markers: the patrol triangle from home and back.
  ScreenXY p[4];
  ASSERT_EQ(PatrolLinePoints(*map, p), 4);
  EXPECT_EQ(p[0].x, 0);
  EXPECT_EQ(p[0].y, 0);
  EXPECT_EQ(p[1].x, 4596);
  EXPECT_EQ(p[1].y, 3426);
  EXPECT_EQ(p[2].x, 17689);
  EXPECT_EQ(p[2].y, 18010);
  EXPECT_EQ(p[3].x, 0);
  EXPECT_EQ(p[3].y, 0);
  // Free markers cover their points.
  EXPECT_EQ(map->markerItem[0]->x, 4596 - 200);
  EXPECT_EQ(map->markerItem[0]->y, 3426 - 280);
  EXPECT_EQ(ReadWaypointMarker(1).mapX, 17689);
  EXPECT_EQ(ReadWaypointMarker(1).mapY, 18010);

  // On screen it gets the icon of its band as well.
  placed = {{HOME_POINT_UID, kMidX, kMidZ}};
  ASSERT_NE(Open(), nullptr);
  EXPECT_NE(IconOf(HOME_POINT_UID), nullptr);
  EXPECT_EQ(map->homeX, 12800);
  EXPECT_EQ(map->homeY, 9598);
}

TEST_F(MarkerMapTest, WithoutAHomePointThePatrolJoinsTheMarkersOnly) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(map->homeSet);
  ScreenXY p[4];
  ASSERT_EQ(PatrolLinePoints(*map, p), 2);
  EXPECT_EQ(p[0].x, 4596);
  EXPECT_EQ(p[1].x, 17689);
}

TEST_F(MarkerMapTest, WarEventIconsArePushedInsideTheScreen) {
  // x0 -301 and 25001; a slot without strength and one whose target is not
  // in the world give nothing.
  placed = {{3960, kWest + 46, kMidZ}, {650, kWest + 11792, kNorth - 8955}, {3961, kMidX, kMidZ}};
  SetWarEvent(0, {3960, BF_RAID, 3});
  SetWarEvent(1, {3961, BF_RAID, 0});
  SetWarEvent(2, {3962, BF_RAID, 2});
  SetWarEvent(5, {650, BF_COUNTER_RAID, 1});
  ASSERT_NE(Open(), nullptr);
  const MarkerMapItem* west = IconOf(3960);
  ASSERT_NE(west, nullptr);
  EXPECT_EQ(west->x, 0);
  EXPECT_EQ(west->y, 9598 - 400);
  const MarkerMapItem* east = IconOf(650);
  ASSERT_NE(east, nullptr);
  EXPECT_EQ(east->x, 24800);
  EXPECT_EQ(east->y, 18400);
  EXPECT_EQ(IconOf(3961), nullptr);
  EXPECT_EQ(IconOf(3962), nullptr);
  // The last war-event icon holds the focus when the map opens.
  EXPECT_EQ(map->focus, east);
}

TEST_F(MarkerMapTest, DropOnAFreePointIsClampedAndKept) {
  ASSERT_NE(Open(), nullptr);
  CarryAndDrop(0, ScreenXY{100, 19000});
  const WaypointMarker w = ReadWaypointMarker(0);
  EXPECT_EQ(w.uid, 0);
  EXPECT_EQ(w.mapX, 800);
  EXPECT_EQ(w.mapY, 18080);
  EXPECT_EQ(w.x, 24383700);
  EXPECT_EQ(w.y, 100000);
  EXPECT_EQ(w.z, 26996800);
  EXPECT_EQ(map->markerItem[0]->x, 600);
  EXPECT_EQ(map->markerItem[0]->y, 17800);
  EXPECT_EQ(map->focus, map->markerItem[0]);
  EXPECT_EQ(screen.currentPointerImage, POINTER_PLAIN);
  // Idle again: the next click picks it up.
  EXPECT_EQ(map->markerItem[0]->activate, PickUpMarker);
  EXPECT_EQ(map->markerItem[0]->loseFocus, DeselectItem);

  // Opened again the point comes back through the projection a little off.
  ASSERT_NE(Open(), nullptr);
  const WaypointMarker again = ReadWaypointMarker(0);
  EXPECT_EQ(again.mapX, 799);
  EXPECT_EQ(again.mapY, 18078);
  EXPECT_EQ(map->markerItem[0]->x, 599);
  EXPECT_EQ(map->markerItem[0]->y, 17798);
}

TEST_F(MarkerMapTest, CarryingHighlightsATargetAndDropSnapsToIt) {
  placed = {{3712, kMidX, kMidZ}};
  ASSERT_NE(Open(), nullptr);
  MarkerMapItem* icon = IconOf(3712);
  ASSERT_NE(icon, nullptr);
  SheetItem* m = map->markerItem[1];
  *MousePosition() = ScreenXY{m->x, m->y};
  map->focus = m;
  m->activate(map, m);
  ASSERT_EQ(map->held, m);
  EXPECT_EQ(m->activate, CarryMarker);
  EXPECT_EQ(m->loseFocus, DropMarker);

  // Over the icon: highlighted, still held, the carrying pointer.
  *MousePosition() = ScreenXY{static_cast<std::int16_t>(icon->x + 100), static_cast<std::int16_t>(icon->y + 100)};
  DragHeld(map, 0);
  EXPECT_EQ(map->focus, icon);
  EXPECT_EQ(map->held, m);
  EXPECT_EQ(m->loseFocus, DropMarker);
  EXPECT_EQ(screen.currentPointerImage, POINTER_CARRYING);
  EXPECT_EQ(ReadWaypointMarker(1).uid, 0);

  // Released over the highlighted icon: snapped to it.
  DragRelease(map, 0);
  const WaypointMarker w = ReadWaypointMarker(1);
  EXPECT_EQ(w.uid, 3712);
  EXPECT_EQ(w.x, kMidX * 100);
  EXPECT_EQ(w.y, 100000);
  EXPECT_EQ(w.z, kMidZ * 100);
  EXPECT_EQ(w.mapX, icon->x + 400);
  EXPECT_EQ(w.mapY, icon->y + 400);
  EXPECT_EQ(w.slot, -1);
  EXPECT_EQ(m->x, icon->x + 400);
  EXPECT_EQ(m->y, icon->y - 400);
  EXPECT_EQ(map->focus, m);
  EXPECT_EQ(screen.currentPointerImage, POINTER_PLAIN);

  // It stays snapped when the map opens again, clear of the icon.
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(ReadWaypointMarker(1).uid, 3712);
  EXPECT_EQ(map->markerItem[1]->x, 12800);
  EXPECT_EQ(map->markerItem[1]->y, 9598 - 800);
}

TEST_F(MarkerMapTest, ClickWithoutMovingLeavesTheMarkerAsItWas) {
  ASSERT_NE(Open(), nullptr);
  const WaypointMarker before = ReadWaypointMarker(0);
  SheetItem* m = map->markerItem[0];
  const std::int16_t x = m->x, y = m->y;
  CarryAndDrop(0, ScreenXY{static_cast<std::int16_t>(x + 10), static_cast<std::int16_t>(y + 10)});
  const WaypointMarker after = ReadWaypointMarker(0);
  EXPECT_EQ(after.mapX, before.mapX);
  EXPECT_EQ(after.mapY, before.mapY);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.z, before.z);
  EXPECT_EQ(m->x, x);
  EXPECT_EQ(m->y, y);
  EXPECT_EQ(m->activate, PickUpMarker);
  DropPopup();
  // The other marker under the pointer counts as a click too.
  SheetItem* other = map->markerItem[1];
  CarryAndDrop(0, ScreenXY{static_cast<std::int16_t>(other->x + 10), static_cast<std::int16_t>(other->y + 10)});
  EXPECT_EQ(ReadWaypointMarker(0).mapX, before.mapX);
  DropPopup();

  // A map closed while a marker is carried gives the plain pointer back.
  *MousePosition() = ScreenXY{m->x, m->y};
  map->focus = m;
  m->activate(map, m);
  *MousePosition() = ScreenXY{100, 100};
  DragHeld(map, 0);
  EXPECT_EQ(screen.currentPointerImage, POINTER_CARRYING);
  Close();
  EXPECT_EQ(screen.currentPointerImage, POINTER_PLAIN);
}

TEST_F(MarkerMapTest, SnapToAWarEventKeepsItsSlotUntilTheEventEnds) {
  placed = {{650, kMidX, kMidZ}, {3712, kMidX - 3000, kMidZ}};
  SetWarEvent(3, {650, BF_COUNTER_RAID, 2});
  ASSERT_NE(Open(), nullptr);
  MarkerMapItem* icon = IconOf(650);
  ASSERT_NE(icon, nullptr);
  CarryAndDrop(0, ScreenXY{static_cast<std::int16_t>(icon->x + 400), static_cast<std::int16_t>(icon->y + 400)});
  EXPECT_EQ(ReadWaypointMarker(0).uid, 650);
  EXPECT_EQ(ReadWaypointMarker(0).slot, 3);
  // Another icon records no slot.
  MarkerMapItem* site = IconOf(3712);
  ASSERT_NE(site, nullptr);
  CarryAndDrop(1, ScreenXY{static_cast<std::int16_t>(site->x + 400), static_cast<std::int16_t>(site->y + 400)});
  EXPECT_EQ(ReadWaypointMarker(1).uid, 3712);
  EXPECT_EQ(ReadWaypointMarker(1).slot, -1);

  // While the event runs the marker follows its target. (Closing the map
  // ages the events over its world, where the target is no group: the
  // test gives the strength back each time.)
  placed[0].metresX += 500;
  Close();
  SetWarEvent(3, {650, BF_COUNTER_RAID, 2});
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(ReadWaypointMarker(0).uid, 650);
  EXPECT_EQ(ReadWaypointMarker(0).x, (kMidX + 500) * 100);
  std::int32_t sx = 0, sy = 0;
  SmallAreaScreenFromWorld((kMidX + 500) * 100, kMidZ * 100, sx, sy);
  EXPECT_EQ(ReadWaypointMarker(0).mapX, sx);
  EXPECT_EQ(map->markerItem[0]->x, sx);
  EXPECT_EQ(map->markerItem[0]->y, sy - 800);

  // The event ended: a free point where it was.
  Close();
  SetWarEvent(3, {650, BF_COUNTER_RAID, 0});
  ASSERT_NE(Open(), nullptr);
  const WaypointMarker w = ReadWaypointMarker(0);
  EXPECT_EQ(w.uid, 0);
  EXPECT_EQ(w.mapX, sx);
  EXPECT_EQ(map->markerItem[0]->x, sx - 200);
  EXPECT_EQ(map->markerItem[0]->y, sy - 280);
  EXPECT_EQ(ReadWaypointMarker(1).uid, 3712);
}

TEST_F(MarkerMapTest, AWarEventMarkerWithoutItsTargetBecomesAFreePoint) {
  struct Case {
    const char* what;
    std::int16_t slot;
    WarEvent event;
  };
  const Case cases[] = {
      {"target not in the world", 4, {651, BF_COUNTER_RAID, 2}},
      {"slot past the table", 40, {651, BF_COUNTER_RAID, 2}},
      {"negative slot", -7, {651, BF_COUNTER_RAID, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Close();
    SetWarEvent(4, c.event);
    WriteWaypointMarker(0, {651, 24560000, 100000, 27680200, 0, 0, c.slot});
    ASSERT_NE(Open(), nullptr);
    const WaypointMarker w = ReadWaypointMarker(0);
    EXPECT_EQ(w.uid, 0);
    EXPECT_EQ(w.mapX, 4596);
    EXPECT_EQ(map->markerItem[0]->x, 4596 - 200);
    SetWarEvent(4, {});
  }
}

TEST_F(MarkerMapTest, IconsByBandAndDamage) {
  placed = {{2816, kMidX, kMidZ}, {2817, kMidX, kMidZ, 3}, {2818, kMidX, kMidZ, 31}, {3072, kMidX, kMidZ, 5}};
  MissionRec.Set16(MR_STRIKETARGETS + 2 * 7, 2818);
  ASSERT_NE(Open(), nullptr);
  struct Case {
    std::uint16_t uid;
    int plain, selected;
  };
  const Case cases[] = {
      {2816, 10, 36},  // undamaged random target
      {2817, 7, 33},   // damaged: the wreck
      {2818, 0, 33},   // destroyed: nothing until highlighted
      {3072, 3, 29},   // damage shows only in band 2816
      {2819, 10, 36},  // not in the world: the band's icon
      {0, 0, 0},       // a band without an icon
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid);
    EXPECT_EQ(MarkerMapIcon(c.uid, false), c.plain);
    EXPECT_EQ(MarkerMapIcon(c.uid, true), c.selected);
  }
}

TEST_F(MarkerMapTest, LoadsWithoutTheMissionBattlefieldAndFreesTheWorld) {
  placed = {{3712, kMidX, kMidZ}, {1600, kMidX, kMidZ}};
  MissionRec.Set16(MR_BATTLEFIELDFILE, 0x7A05);
  MissionRec.Set8(MR_AIRCRAFTTYPE, 0xFE);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(battlefieldAtLoad, 0);
  EXPECT_EQ(PlayerAircraftType, -2);
  EXPECT_NE(ItemFromUID(3712), nullptr);
  Close();
  EXPECT_EQ(MissionRec.U16(MR_BATTLEFIELDFILE), 0x7A05);
  EXPECT_EQ(ItemFromUID(3712), nullptr);
  EXPECT_EQ(ItemFromUID(1600), nullptr);
}

TEST_F(MarkerMapTest, TheMissionLoadExpectsNoPlayerAircraft) {
  // The mission's own battlefield, with the player's aircraft, is left out
  // of the map's load: a career that expects its aircraft still opens the
  // map, and the flight still expects it afterwards.
  SetMarkerMapLoader(nullptr);
  MissionRec.Set32(MR_AIRCRAFTINUSE, 6);
  MissionRec.Set16(MR_BATTLEFIELDFILE, 0x7A05);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(MissionRec.U32(MR_AIRCRAFTINUSE), 6u);
  EXPECT_EQ(ReadWaypointMarker(0).mapX, 4596);
  Close();
  EXPECT_EQ(MissionRec.U16(MR_BATTLEFIELDFILE), 0x7A05);
}

TEST_F(MarkerMapTest, ContinueSetsTheVisitedFlagAndGoesHome) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(map->continueItem, nullptr);
  EXPECT_EQ(map->continueItem->x, 24280);
  EXPECT_EQ(map->continueItem->y, 17440);
  map->continueItem->activate(map, map->continueItem);
  EXPECT_EQ(PageLeftFlag, 1);
  EXPECT_EQ(Launch.builder, MakeHomeFrame);
  Launch.builder = nullptr;
  Launch.pendingClose = nullptr;
}

}  // namespace

namespace {

struct DrawnLine {
  std::int32_t x0, y0, x1, y1;
  std::uint8_t colour;
};
std::vector<DrawnLine> lines;

TEST_F(MarkerMapTest, PatrolLinesAreDrawnInTheRouteColour) {
  FormsHooks h = CurrentFormsHooks();
  h.drawLine = [](WindowNode&, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::uint8_t colour) {
    lines.push_back({x0, y0, x1, y1, colour});
  };
  SetFormsHooks(h);
  struct Case {
    const char* what;
    bool home;
    std::vector<DrawnLine> expected;
  };
  const Case cases[] = {
      {"the triangle from home",
       true,
       {{12800, 9598, 4596, 3426, 31}, {4596, 3426, 17689, 18010, 31}, {17689, 18010, 12800, 9598, 31}}},
      {"no home: the two markers", false, {{4596, 3426, 17689, 18010, 31}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    placed.clear();
    if (c.home) placed.push_back({HOME_POINT_UID, kMidX, kMidZ});
    ASSERT_NE(Open(), nullptr);
    lines.clear();
    map->routeItem->draw(map, map->routeItem);
    ASSERT_EQ(lines.size(), c.expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].x0, c.expected[i].x0);
      EXPECT_EQ(lines[i].y0, c.expected[i].y0);
      EXPECT_EQ(lines[i].x1, c.expected[i].x1);
      EXPECT_EQ(lines[i].y1, c.expected[i].y1);
      EXPECT_EQ(lines[i].colour, c.expected[i].colour);
    }
  }
}

// The pointer's logical position as the window message carries it, in pixels.
os::LPARAM PixelsOf(std::int32_t x, std::int32_t y) { return static_cast<os::LPARAM>(((y / 40) << 16) | (x / 40)); }

TEST_F(MarkerMapTest, TheMouseCarriesAMarkerOntoATarget) {
  placed = {{3712, kMidX, kMidZ}};
  Launch.builder = MakeMarkerMapSheet;
  Frame();
  auto* live = static_cast<MarkerMapSheet*>(Launch.root);
  ASSERT_NE(live, nullptr);
  // Pressed on marker 0 (its point 4596, 3426), moved with the button held
  // to the icon at the middle, let go there.
  KeyTests.MouseMessage(os::WM_LBUTTONDOWN, os::MK_LBUTTON, PixelsOf(4600, 3440));
  Frame();
  EXPECT_EQ(live->held, live->markerItem[0]);
  Frame();
  EXPECT_EQ(live->held, live->markerItem[0]);
  KeyTests.MouseMessage(os::WM_MOUSEMOVE, os::MK_LBUTTON, PixelsOf(12800, 9600));
  Frame();
  EXPECT_EQ(screen.currentPointerImage, POINTER_CARRYING);
  Frame();
  EXPECT_EQ(live->held, live->markerItem[0]);
  EXPECT_EQ(ReadWaypointMarker(0).uid, 0);
  KeyTests.MouseMessage(os::WM_LBUTTONUP, 0, PixelsOf(12800, 9600));
  Frame();
  EXPECT_EQ(live->held, nullptr);
  EXPECT_EQ(screen.currentPointerImage, POINTER_PLAIN);
  const WaypointMarker w = ReadWaypointMarker(0);
  EXPECT_EQ(w.uid, 3712);
  EXPECT_EQ(w.mapX, 12800);
  EXPECT_EQ(w.mapY, 9598);
  EXPECT_EQ(w.x, kMidX * 100);
  EXPECT_EQ(w.z, kMidZ * 100);
  EXPECT_EQ(live->focus, live->markerItem[0]);
}

}  // namespace
