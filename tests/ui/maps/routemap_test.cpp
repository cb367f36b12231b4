// The route map: the fitting of the view, the labels and their edge rule,
// the route layer's lines, names, category icons, clicks and the clean-up,
// over small worlds that the test's own loader makes.
#include "ui/maps/routemap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "3d/simlink.h"
#include "3d/world.h"
#include "bfields/bfglobals.h"
#include "bfields/bfroutes.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/gamestate.h"
#include "movecode/flymodel.h"
#include "ui/datafixture.h"
#include "ui/career/homeframe.h"

namespace {

// World centimetres that project to map unit `map` (0 or more) of area 2.
std::int32_t CmX(std::int32_t map) { return (MAP_AREA2.originX + (map * 11884 + 5802) / 5803) * 100; }
std::int32_t CmZ(std::int32_t map) { return (MAP_AREA2.originZ + (map * 11884 + 5802) / 5803) * 100; }

struct MapPoint {
  std::int32_t x, z;
};
struct PlacedItem {
  std::uint16_t uid;
  MapPoint at;
};

// What the test loader puts in the world: the start item (UID 50), the
// player's aircraft at the start with a route, and items by UID.
struct TestScene {
  MapPoint start{10000, 10000};
  std::vector<MapPoint> route;
  std::vector<PlacedItem> items;
  std::int32_t aircraftChoice = 0;  // global 21 as the loader saw it
};
TestScene scene;

template <class T>
T* Place(World& world, std::uint16_t uid, std::uint8_t classCode, MapPoint at) {
  T* item = NewItemRecord<T>();
  item->SetClassCode(classCode);
  item->SetUID(uid);
  item->X = CmX(at.x);
  item->Z = CmZ(at.z);
  AddItemToSector(world, *item);
  SetItemUID(uid, item);
  return item;
}

void TestLoader(Persons& persons, World& world) {
  scene.aircraftChoice = GetBFieldGlobal(persons, 21);
  Place<Item>(world, 50, ICC_PLAIN, scene.start);
  auto* player = Place<AirItem>(world, 60, ICC_AIR, scene.start);
  TheFlightModel.aircraft = player;
  WaypointItem* previous = nullptr;
  for (std::size_t i = 0; i < scene.route.size(); ++i) {
    auto* w = NewItemRecord<WaypointItem>();
    w->SetClassCode(ICC_WAYPOINT);
    w->SetUID(static_cast<std::uint16_t>(300 + i));
    w->X = CmX(scene.route[i].x);
    w->Z = CmZ(scene.route[i].z);
    w->previous = previous;
    if (previous != nullptr) previous->next = w;
    previous = w;
    SetItemUID(w->UID(), reinterpret_cast<Item*>(w));
    AdoptWaypoint(persons, w);
    if (i == 0) player->waypoint = w;
  }
  if (!scene.route.empty()) RegisterRoute(persons, 300);
  for (const PlacedItem& p : scene.items) Place<Item>(world, p.uid, ICC_PLAIN, p.at);
}

class RouteMapTest : public UIDataTest {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("routemap", 0));
    ResetPersons(ThePersons);
    ClearUIDTable();
    MissionRec = MissionRecord{};
    MissionRec.Set16(MR_MISSIONWORD, 50);
    MissionRec.Set16(MR_MAPWORD, 2);
    TheFlightModel = FlightModel{};
    GameMode = GM_CAREER0;
    scene = TestScene{};
    SetRouteMapLoader(TestLoader);
  }
  void TearDown() override {
    sheet.reset();
    SetRouteMapLoader(nullptr);
    ClearUIDTable();
    TheFlightModel = FlightModel{};
    CloseData();
  }
  RouteMapSheet& Open() {
    sheet.reset();  // the last sheet's clean-up must not run over this one's load
    sheet.reset(static_cast<RouteMapSheet*>(MakeRouteMapSheet()));
    EXPECT_NE(sheet, nullptr);
    return *sheet;
  }
  // A sheet over markers set by hand, nothing loaded.
  RouteMapSheet& Bare(const std::vector<MapPoint>& points) {
    sheet = std::make_unique<RouteMapSheet>();
    sheet->markerCount = static_cast<std::int16_t>(points.size());
    sheet->mapWord = 2;
    sheet->mapWidth = MAP_AREA2.width;
    sheet->mapHeight = MAP_AREA2.height;
    for (int i = 0; i < ROUTE_MARKERS; ++i) RouteMarkers[i] = RouteMarker{};
    for (std::size_t i = 0; i < points.size(); ++i) {
      RouteMarkers[i].x = points[i].x;
      RouteMarkers[i].z = points[i].z;
      RouteMarkers[i].flags = 0;
    }
    return *sheet;
  }
  static std::uint16_t Flags(int i) { return RouteMarkers[i].flags; }

  std::unique_ptr<RouteMapSheet> sheet;
};

TEST_F(RouteMapTest, FittingDropsMarkersPassByPass) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> xs;  // map x of markers 0 to 9, all at map y 20000
    int passes;
    std::int32_t boxWidth;
    std::int32_t viewX;
  };
  const Case cases[] = {
      // Everything fits: the box of all ten.
      {"all",
       {12000, 14000, 16000, 18000, 20000, 22000, 24000, 26000, 28000, 30000},
       1,
       18000,
       12000 - (25600 - 18000) / 2},
      // Markers 0, 8 and 9 far out: the box of 1 to 7 with the seed.
      {"1-7",
       {1000, 20000, 22000, 24000, 26000, 28000, 30000, 32000, 50000, 52000},
       2,
       12000,
       20000 - (25600 - 12000) / 2},
      // Markers 1, 6 and 7 far too: 2 to 5.
      {"2-5",
       {1000, 2000, 22000, 24000, 26000, 28000, 50000, 51000, 52000, 53000},
       3,
       6000,
       22000 - (25600 - 6000) / 2},
      // Spread wide all along: the seed alone, at the screen's centre.
      {"seed", {1000, 9100, 17200, 25300, 33400, 41500, 49600, 57700, 65800, 73900}, 4, 0, 53720 - 25600},
  };
  for (const Case& c : cases) {
    std::vector<MapPoint> points;
    for (std::int32_t x : c.xs) points.push_back({x, 20000});
    RouteMapSheet& s = Bare(points);
    s.fitCentre = 5;
    FitRouteMapView(s);
    EXPECT_EQ(s.fitPass, c.passes) << c.what;
    EXPECT_EQ(s.boxWidth, c.boxWidth) << c.what;
    EXPECT_EQ(s.viewX, c.viewX) << c.what;
    EXPECT_EQ(s.viewY, 20000 + 9600) << c.what;
  }
}

TEST_F(RouteMapTest, ClipToEdgesAlongTheLine) {
  struct Case {
    std::int32_t ax, ay, bx, by;
    std::uint16_t bits;
    std::int32_t wantX, wantY;
  };
  const Case cases[] = {
      {10000, 10000, -10000, 20000, MARKER_OFFLEFT, 0, 15000},
      {10000, 10000, 30000, 10000, MARKER_OFFRIGHT, 25160, 10000},
      {10000, 10000, 10000, -4000, MARKER_OFFTOP, 10000, 0},
      {10000, 10000, 14000, 30000, MARKER_OFFBOTTOM, 11728, 18600},
      // Straight up from A: no left-edge crossing to divide by, only the top.
      {-100, 100, -100, -5000, MARKER_OFFLEFT | MARKER_OFFTOP, -100, 0},
      // A point level with A and flagged off the bottom stays where it is.
      {5000, 19000, 9000, 19000, MARKER_OFFBOTTOM, 9000, 19000},
  };
  for (const Case& c : cases) {
    std::int32_t x = c.bx, y = c.by;
    ClipToEdges(c.ax, c.ay, x, y, c.bits, 25200, 25160, 18640, 18600);
    EXPECT_EQ(x, c.wantX) << c.bx << "," << c.by;
    EXPECT_EQ(y, c.wantY) << c.bx << "," << c.by;
  }
}

TEST_F(RouteMapTest, LabelsOffScreenMovedOrHiddenAndTheirSegmentDropped) {
  // Marker 0 on screen, 1 and 2 off the right edge.
  RouteMapSheet& s = Bare({{10000, 9600}, {40000, 9600}, {45000, 9600}});
  s.viewX = 0;
  s.viewY = 19200;
  for (int i = 0; i < 3; ++i) {
    s.labelItems[i] = new RouteMapItem;
    s.labelItems[i]->data = i;
    AddSheetItem(&s, PLACE_DRAWN | PLACE_FOCUSABLE, s.labelItems[i]);
  }
  PlaceRouteLabels(s);
  EXPECT_EQ(Flags(0), 0);
  EXPECT_EQ(s.labelItems[0]->x, 9800);
  EXPECT_EQ(s.labelItems[0]->y, 9040);
  // Label 1 slides along the line from label 0 to its marker onto the edge.
  EXPECT_EQ(Flags(1), MARKER_OFFRIGHT);
  EXPECT_EQ(s.labelItems[1]->x, 25160);
  EXPECT_EQ(s.labelItems[1]->y, 9040 + 560 * (25200 - 9800) / (40000 - 9800));
  // Label 2 follows an off-screen label: hidden where it was parked.
  EXPECT_EQ(Flags(2), MARKER_OFFRIGHT | MARKER_HIDDEN);
  EXPECT_EQ(s.labelItems[2]->x, 20);

  const std::vector<RouteSegment> segments = RouteLayerSegments(s);
  ASSERT_EQ(segments.size(), 1u);  // 1 to 2: both labels off, no line
  EXPECT_EQ(segments[0].ax, 10000);
  EXPECT_EQ(segments[0].ay, 9600);
  EXPECT_EQ(segments[0].bx, 25560);
  EXPECT_EQ(segments[0].by, 9600);
  EXPECT_TRUE(segments[0].icons);
}

TEST_F(RouteMapTest, FirstMarkerOffScreen) {
  // 0 and 1 off the left: both hidden. 2 on screen pulls 1's label back to
  // the edge and shows it again; the line 1-2 is drawn from 2, without marks.
  RouteMapSheet& s = Bare({{1000, 9600}, {2000, 9600}, {12000, 9600}});
  s.viewX = 5000;
  s.viewY = 19200;
  PlaceRouteLabels(s);
  EXPECT_EQ(Flags(0), MARKER_OFFLEFT | MARKER_HIDDEN);
  EXPECT_EQ(Flags(1), MARKER_OFFLEFT);
  EXPECT_EQ(Flags(2), 0);
  const std::vector<RouteSegment> segments = RouteLayerSegments(s);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].ax, 7000);
  EXPECT_EQ(segments[0].bx, 0);
  EXPECT_EQ(segments[0].by, 9600);
  EXPECT_FALSE(segments[0].icons);
}

TEST_F(RouteMapTest, StartOnlyRoute) {
  scene.start = {45000, 30000};
  RouteMapSheet& s = Open();
  EXPECT_EQ(s.markerCount, 1);
  EXPECT_TRUE(RouteLayerSegments(s).empty());
  // Centred on the start item, then kept on the map.
  EXPECT_EQ(s.viewX, 53720 - 25600);
  EXPECT_EQ(s.viewY, 30000 + 9600);
  // Label 0 is never drawn and its click does nothing.
  const std::int32_t viewX = s.viewX;
  ClickRouteLabel(&s, s.labelItems[0]);
  EXPECT_EQ(s.viewX, viewX);
  EXPECT_EQ(Launch.pendingChild, nullptr);
}

TEST_F(RouteMapTest, BuildsFromTheMission) {
  scene.start = {10000, 10000};
  scene.route = {{12000, 12000}, {15000, 11000}};
  MissionRec.Set8(MR_AIRCRAFTTYPE, 0xFE);
  RouteMapSheet& s = Open();
  EXPECT_EQ(scene.aircraftChoice, -2);  // a signed byte
  EXPECT_EQ(SharedMapProjection().scale, 5803);
  EXPECT_EQ(SharedMapProjection().originX, MAP_AREA2.originX);
  EXPECT_EQ(s.markerCount, 3);
  EXPECT_EQ(s.fitCentre, 1);
  EXPECT_EQ(RouteMarkers[3].flags, MARKER_EMPTY);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RouteMarkers[i].flags, 0) << i;
  EXPECT_EQ(RouteLayerSegments(s).size(), 2u);
  RouteSegment heading{};
  ASSERT_TRUE(RouteHeadingLine(s, heading));
  EXPECT_EQ(heading.bx, 12000 - s.viewX);
  EXPECT_EQ(heading.by, s.viewY - 12000);
  // The continue button has the focus.
  ASSERT_NE(s.focus, nullptr);
  EXPECT_EQ(s.focus->x, 24160);
  EXPECT_EQ(s.focus->y, 2000);
}

TEST_F(RouteMapTest, ClickOnMovedLabelRecentres) {
  scene.start = {5000, 10000};
  scene.route = {{8000, 10000}, {38000, 30000}};
  scene.items = {{3080, {8500, 10500}}, {3081, {37000, 29000}}};
  RouteMapSheet& s = Open();
  ASSERT_EQ(s.markerCount, 3);
  ASSERT_NE(Flags(2), 0);  // far off to the right and up
  NextRouteCategory(&s, nullptr);
  EXPECT_EQ(s.category, 1);
  EXPECT_EQ(RouteCategorySlots[0], 3080);

  ClickRouteLabel(&s, s.labelItems[2]);
  EXPECT_EQ(s.fitCentre, 2);
  EXPECT_EQ(Flags(2), 0);
  EXPECT_EQ(s.labelItems[2]->x, RouteMarkers[2].labelX);
  EXPECT_EQ(38000 - s.viewX, 25600 / 2);
  // The category stays while one of its items is still on screen.
  EXPECT_EQ(s.category, 1);
  EXPECT_EQ(RouteCategorySlots[0], 3081);
  EXPECT_EQ(s.categoryShown, 1);
}

TEST_F(RouteMapTest, CategoryButton) {
  {
    // Nothing of any category on screen: once round to none.
    RouteMapSheet& s = Open();
    NextRouteCategory(&s, nullptr);
    EXPECT_EQ(s.category, 0);
    EXPECT_EQ(s.categoryShown, 0);
  }
  // Only category 3 on screen, and an item of category 1 off it.
  scene.items = {{3200, {11000, 11000}}, {3072, {50000, 50000}}};
  RouteMapSheet& s = Open();
  NextRouteCategory(&s, nullptr);
  EXPECT_EQ(s.category, 3);
  EXPECT_EQ(RouteCategorySlots[0], 3200);
  EXPECT_EQ(RouteCategorySlots[1], 0);
  NextRouteCategory(&s, nullptr);
  EXPECT_EQ(s.category, 0);
  EXPECT_EQ(RouteCategorySlots[0], 0);
}

TEST_F(RouteMapTest, TwentyIconsOfLowestUID) {
  for (std::uint16_t i = 0; i < 25; ++i)
    scene.items.push_back({static_cast<std::uint16_t>(3072 + i), {8000 + 100 * i, 9000}});
  scene.items[0].at = {50000, 50000};  // the lowest, off screen
  RouteMapSheet& s = Open();
  NextRouteCategory(&s, nullptr);
  ASSERT_EQ(s.categoryShown, 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(RouteCategorySlots[i], 3073 + i) << i;
  // Each icon is centred on its item.
  EXPECT_EQ(s.categoryIcons[0]->x, 8100 - s.viewX - 400);
  EXPECT_EQ(s.categoryIcons[0]->y, s.viewY - 9000 - 400);
}

TEST_F(RouteMapTest, ItemNamesPlacedOrHidden) {
  scene.start = {20000, 20000};
  RouteMapSheet& s = Open();
  // The view is fixed by the start item; names go in relative to it.
  scene.items = {{1600, {s.viewX + 1000, s.viewY - 5000}}, {1601, {s.viewX + 30000, s.viewY - 5000}}};
  const std::int32_t viewX = s.viewX, viewY = s.viewY;
  RouteMapSheet& t = Open();
  ASSERT_EQ(t.viewX, viewX);
  ASSERT_EQ(t.viewY, viewY);
  ASSERT_EQ(t.nameCount, 2);
  EXPECT_EQ(t.nameItems[0]->x, 0);  // 1000 - 3200 raised to 0
  EXPECT_EQ(t.nameItems[0]->y, 5000 - 320);
  EXPECT_EQ(t.nameItems[0]->data, 1600);
  EXPECT_EQ(t.nameItems[1]->x, -1);
  EXPECT_EQ(t.nameItems[1]->y, -1);
}

TEST_F(RouteMapTest, PopupPlaces) {
  struct Case {
    std::int32_t x, y;
    std::int16_t wantX, wantY;
  };
  const Case cases[] = {
      {20000, 15000, 10000, 7000}, {8000, 3000, 8000, 3000}, {15599, 11199, 15599, 11199}, {15600, 11200, 5600, 3200}};
  for (const Case& c : cases) {
    const ScreenXY p = InfoBoxPosition(c.x, c.y);
    EXPECT_EQ(p.x, c.wantX) << c.x;
    EXPECT_EQ(p.y, c.wantY) << c.y;
  }
}

TEST_F(RouteMapTest, ContinueByGameMode) {
  RouteMapSheet& s = Open();
  GameMode = GM_MULTIPLAYER;
  RouteMapContinue(&s, nullptr);
  EXPECT_EQ(Launch.builder, nullptr);
  GameMode = GM_CAREER1;
  RouteMapContinue(&s, nullptr);
  EXPECT_EQ(Launch.builder, MakeHomeFrame);
  Launch.builder = nullptr;
  Launch.pendingClose = nullptr;
}

TEST_F(RouteMapTest, DeletingLeavesNoItemRouteOrAircraft) {
  scene.route = {{12000, 12000}, {15000, 11000}};
  scene.items = {{1600, {11000, 11000}}, {3200, {11000, 11000}}};
  Open();
  ASSERT_EQ(RouteCount(ThePersons), 1);
  ASSERT_NE(ItemFromUID(3200), nullptr);
  sheet.reset();
  EXPECT_EQ(RouteCount(ThePersons), 0);
  EXPECT_EQ(TheFlightModel.aircraft, nullptr);
  for (int uid = 0; uid < UIDTABLE_SIZE; ++uid) ASSERT_EQ(ItemFromUID(static_cast<std::uint16_t>(uid)), nullptr) << uid;
  // The records themselves are freed: the leak checker of the sanitized
  // build reports any that are not.
}

}  // namespace

namespace {

TEST_F(RouteMapTest, RouteLayerAndScaleBarDrawn) {
  scene.start = {10000, 10000};
  scene.route = {{20000, 10000}};
  RouteMapSheet& s = Open();
  s.window = &screen;
  ASSERT_NE(s.routeLayerItem, nullptr);
  s.routeLayerItem->draw(&s, s.routeLayerItem);
  // The leg runs level across the screen at map y 10000.
  const std::int32_t row = (s.viewY - 10000) / 40;
  const std::int32_t column = (15000 - s.viewX) / 40;
  EXPECT_EQ(frame[row * 640 + column], 31);
  EXPECT_EQ(frame[(row - 3) * 640 + column], 0);
  // The scale bar's upper half: its bottom line, 40 units past its right edge.
  for (SheetItem* item = s.drawn; item != nullptr; item = item->link1)
    if (item->y == 17600) item->draw(&s, item);
  EXPECT_EQ(frame[(18160 / 40) * 640 + 50], 14);
  EXPECT_EQ(frame[(18160 / 40) * 640 + 4350 / 40], 14);
  s.window = nullptr;
}

}  // namespace
