// The maps' geometry: projection, view clamps, the marker list from the
// player's route and the label places.
#include "ui/maps/mapproj.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "3d/simlink.h"
#include "bfields/uidtable.h"
#include "general/gamestate.h"
#include "movecode/flymodel.h"

namespace {

TEST(MapProjection, AreaFromTheMapWord) {
  EXPECT_EQ(&MissionMapArea(1), &MAP_AREA1);
  EXPECT_EQ(MissionMapArea(1).picture, 26029);
  for (std::int16_t word : {0, 2, -1, 300}) {
    EXPECT_EQ(&MissionMapArea(word), &MAP_AREA2) << word;
    EXPECT_EQ(MissionMapArea(word).picture, 26030);
  }
}

TEST(MapProjection, MetresTruncatedThenScaled) {
  const std::int32_t ox = MAP_AREA1.originX, s = MAP_AREA1.scale;
  struct Case {
    std::int32_t cm;
    std::int32_t map;
  };
  const Case cases[] = {
      {ox * 100, 0},         // on the origin
      {ox * 100 + 99, 0},    // 99 cm east: still the origin's metre
      {ox * 100 + 300, 1},   // 3 m x 5803 / 11884 = 1.46
      {ox * 100 - 100, 0},   // 1 m west: -0.49 truncates to 0
      {ox * 100 - 300, -1},  // 3 m west: -1.46 truncates to -1
      {ox * 100 + 1188400, 5803},
  };
  for (const Case& c : cases) EXPECT_EQ(MapFromWorld(c.cm, ox, s), c.map) << c.cm;
  // Negative world centimetres truncate toward zero too: -150 cm is -1 m.
  EXPECT_EQ(MapFromWorld(-150, 0, 11884), -1);
  EXPECT_EQ(MapFromWorld(-99, 0, 11884), 0);
}

TEST(MapProjection, FarWestDoesNotWrap) {
  // World X 0 on the small area's scale: -243466 m x 25600 does not fit in
  // 32 bits; the map point stays far west.
  EXPECT_EQ(MapFromWorld(0, MAP_SMALLAREA.originX, MAP_SMALLAREA.scale), -524463);
  std::int32_t sx = 0, sy = 0;
  SmallAreaScreenFromWorld(0, 0, sx, sy);
  EXPECT_EQ(sx, -524463);
  EXPECT_GT(sy, 19200);
}

TEST(MapProjection, InverseGivesMetres) {
  EXPECT_EQ(WorldMetresFromMap(0, 179569, 5803), 179569);
  EXPECT_EQ(WorldMetresFromMap(5803, 179569, 5803), 179569 + 11884);
  EXPECT_EQ(WorldMetresFromMap(-1, 179569, 5803), 179569 - 2);  // -2.05 truncated
}

TEST(MapView, Clamps) {
  struct Case {
    const MapArea* area;
    std::int32_t x, y, wantX, wantY;
  };
  const Case cases[] = {
      {&MAP_AREA2, -500, 30000, 0, 30000},
      {&MAP_AREA2, 1000, 10000, 1000, 19200},
      {&MAP_AREA1, 1000, 45000, 1000, 40280},
      {&MAP_AREA1, 40000, 30000, 52440 - 25600, 30000},  // past the right edge
      {&MAP_AREA2, 40000, 30000, 53720 - 25600, 30000},  // 32767 first, then the right edge
      {&MAP_AREA2, 0, 18000, 0, 19200},                  // 51160 - 18000 > 32767, then the bottom
  };
  for (const Case& c : cases) {
    std::int32_t x = c.x, y = c.y;
    ClampMapView(x, y, c.area->width, c.area->height);
    EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
  }
}

TEST(MarkerLabel, OnTheEllipse) {
  struct Case {
    int index;
    std::int32_t x, y;
  };
  // Marker at (10000, 10000): label 0 centred above, 2 right, 4 below, 6 left.
  const Case cases[] = {
      {0, 9800, 9440}, {2, 10200, 9720}, {4, 9800, 10000}, {6, 9400, 9720}, {8, 9800, 9440}, {16, 9800, 9440},
  };
  for (const Case& c : cases) {
    std::int32_t x = 0, y = 0;
    PlaceMarkerLabel(c.index, 10000, 10000, x, y);
    EXPECT_EQ(x, c.x) << c.index;
    EXPECT_EQ(y, c.y) << c.index;
  }
  std::int32_t x1 = 0, y1 = 0;
  PlaceMarkerLabel(1, 10000, 10000, x1, y1);
  EXPECT_GT(x1, 9800);  // up and to the right
  EXPECT_LT(x1, 10200);
  EXPECT_LT(y1, 9720);
  EXPECT_GT(y1, 9440);
}

// A player's aircraft with a route, a start item and targets under their
// UIDs; the records are the test's and freed with it.
class RouteMarkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearUIDTable();
    MissionRec = MissionRecord{};
    TheFlightModel = FlightModel{};
    SharedMapProjection() = MapProjection{MAP_AREA1.originX, MAP_AREA1.originZ, MAP_AREA1.scale};
    player.X = Cm(MAP_AREA1.originX, 500);
    player.Z = Cm(MAP_AREA1.originZ, 600);
    TheFlightModel.aircraft = &player;
    for (auto& m : markers) m = RouteMarker{};
  }
  void TearDown() override {
    ClearUIDTable();
    TheFlightModel = FlightModel{};
  }
  // World centimetres that project to map unit `map` from an origin.
  static std::int32_t Cm(std::int32_t origin, std::int32_t map) { return (origin + (map * 11884 + 5802) / 5803) * 100; }
  void Start(std::uint16_t uid, std::int32_t mx, std::int32_t mz) {
    start.SetUID(uid);
    start.X = Cm(MAP_AREA1.originX, mx);
    start.Z = Cm(MAP_AREA1.originZ, mz);
    SetItemUID(uid, &start);
    MissionRec.Set16(MR_MISSIONWORD, uid);
  }
  // A route of n waypoints at map (1000 i, 2000 i), the first the current one.
  void Route(int n) {
    route.clear();
    for (int i = 0; i < n; ++i) route.push_back(std::make_unique<WaypointItem>());
    for (int i = 0; i < n; ++i) {
      WaypointItem& w = *route[i];
      w.SetClassCode(ICC_WAYPOINT);
      w.SetUID(static_cast<std::uint16_t>(300 + i));
      w.X = Cm(MAP_AREA1.originX, 1000 * (i + 1));
      w.Y = 100000 + i;
      w.Z = Cm(MAP_AREA1.originZ, 2000 * (i + 1));
      w.action = static_cast<std::uint8_t>(i + 2);
      w.next = i + 1 < n ? route[i + 1].get() : nullptr;
      w.previous = i > 0 ? route[i - 1].get() : nullptr;
    }
    player.waypoint = n > 0 ? route[0].get() : nullptr;
  }

  AirItem player{};
  Item start{};
  Item target{};
  std::vector<std::unique_ptr<WaypointItem>> route;
  RouteMarker markers[ROUTE_MARKERS];
};

TEST_F(RouteMarkersTest, NoWaypointGivesTheStartItemAlone) {
  Start(77, 4000, 3000);
  Route(0);
  EXPECT_EQ(BuildRouteMarkers(markers, false), 1);
  EXPECT_EQ(markers[0].uid, 77);
  EXPECT_EQ(markers[0].x, 4000);
  EXPECT_EQ(markers[0].z, 3000);
  EXPECT_EQ(markers[0].flags, 0);
  EXPECT_EQ(markers[0].action, 1);
  for (int i = 1; i < ROUTE_MARKERS; ++i) EXPECT_EQ(markers[i].flags, MARKER_EMPTY) << i;
}

TEST_F(RouteMarkersTest, MissingStartItemStandsOnThePlayer) {
  MissionRec.Set16(MR_MISSIONWORD, 99);  // no item has it
  Route(1);
  EXPECT_EQ(BuildRouteMarkers(markers, false), 2);
  EXPECT_EQ(markers[0].uid, 99);
  EXPECT_EQ(markers[0].x, 500);
  EXPECT_EQ(markers[0].z, 600);
}

TEST_F(RouteMarkersTest, AtMostTenFromTheCurrentWaypoint) {
  Start(77, 4000, 3000);
  Route(12);
  EXPECT_EQ(BuildRouteMarkers(markers, false), 10);
  for (int i = 1; i < ROUTE_MARKERS; ++i) {
    EXPECT_EQ(markers[i].x, 1000 * i) << i;
    EXPECT_EQ(markers[i].z, 2000 * i) << i;
    EXPECT_EQ(markers[i].y, 100000 + i - 1) << i;  // centimetres on the route map
    EXPECT_EQ(markers[i].action, i + 1) << i;
    EXPECT_EQ(markers[i].uid, 0) << i;  // no target
    EXPECT_EQ(markers[i].flags, 0) << i;
  }
  // The walk starts at the current waypoint, not the chain's first.
  player.waypoint = route[4].get();
  EXPECT_EQ(BuildRouteMarkers(markers, false), 9);
  EXPECT_EQ(markers[1].x, 5000);
  EXPECT_EQ(markers[9].flags, MARKER_EMPTY);
}

TEST_F(RouteMarkersTest, HiddenWaypointsSkipped) {
  Start(77, 4000, 3000);
  Route(4);
  route[1]->uidWord |= 0x2000;
  route[2]->uidWord |= 0x2000;
  EXPECT_EQ(BuildRouteMarkers(markers, false), 3);
  EXPECT_EQ(markers[1].x, 1000);
  EXPECT_EQ(markers[2].x, 4000);
}

TEST_F(RouteMarkersTest, TargetPlusOffset) {
  Start(77, 4000, 3000);
  Route(2);
  target.uidWord = 0x3123;  // item flags above the UID
  target.X = Cm(MAP_AREA1.originX, 10000) - MAP_AREA1.originX * 100;
  target.Y = 5000;
  target.Z = 0;
  route[0]->target = &target;
  route[0]->X = MAP_AREA1.originX * 100;
  route[0]->Z = Cm(MAP_AREA1.originZ, 700);
  EXPECT_EQ(BuildRouteMarkers(markers, false), 3);
  EXPECT_EQ(markers[1].uid, 0x123);
  EXPECT_EQ(markers[1].x, 10000);
  EXPECT_EQ(markers[1].z, 700);
  EXPECT_EQ(markers[1].y, 5000 + 100000);
  EXPECT_EQ(markers[2].uid, 0);
  EXPECT_EQ(markers[2].x, 2000);
}

TEST_F(RouteMarkersTest, InFlightFromTheFirstWaypointInFeet) {
  Start(77, 4000, 3000);
  Route(5);
  route[0]->Y = 91440;  // 3000 ft
  player.waypoint = route[2].get();
  markers[7].flags = 3;  // the in-flight map never empties its slots
  EXPECT_EQ(BuildRouteMarkers(markers, true), 6);
  EXPECT_EQ(markers[1].x, 1000);
  EXPECT_EQ(markers[1].y, 3000);
  EXPECT_EQ(markers[7].flags, 3);
  // A looped chain ends its walk back where it started.
  route[0]->previous = route[4].get();
  route[4]->next = route[0].get();
  EXPECT_EQ(BuildRouteMarkers(markers, true), 10);
}

}  // namespace
