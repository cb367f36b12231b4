// The in-flight map over a player's aircraft and route made for each test:
// the view chosen by the direction of the next waypoint, the icon, the
// labels and their trails per display buffer, the clock, the segment rule,
// and the live map's steps and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "3d/simlink.h"
#include "bfields/uidtable.h"
#include "ui/datafixture.h"
#include "ui/headlessrun.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "movecode/flymodel.h"
#include "ui/maps/flightmap.h"
#include "ui/maps/mapproj.h"
#include "ui/uifixture.h"

namespace {

// Map area 2 (the mission's map word 0): a player near its middle, where no
// view clamp bites.
constexpr std::int32_t kPlayerX = 42024700, kPlayerZ = 15474400;  // cm

struct Route {
  std::unique_ptr<AirItem> player{new AirItem{}};
  std::vector<std::unique_ptr<WaypointItem>> points;

  // A waypoint after the last, at an offset (cm) from the player; `hidden`
  // sets the bit that keeps it off the maps.
  WaypointItem* Add(std::int32_t dx, std::int32_t dz, bool hidden = false) {
    auto w = std::make_unique<WaypointItem>();
    *w = WaypointItem{};
    w->X = player->X + dx;
    w->Z = player->Z + dz;
    w->Y = 100000;
    if (hidden) w->uidWord = 0x2000;
    if (!points.empty()) {
      points.back()->next = w.get();
      w->previous = points.back().get();
    }
    points.push_back(std::move(w));
    return points.back().get();
  }
};

class FlightMapTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    ClearUIDTable();
    ClockReset(Clock);
    GameMode = 0;
    MissionRec.Set16(MR_MAPWORD, 0);
    MissionRec.Set16(MR_MISSIONWORD, 0);
    route.player->X = kPlayerX;
    route.player->Z = kPlayerZ;
    savedPlayer = TheFlightModel.aircraft;
    TheFlightModel.aircraft = route.player.get();
  }
  void TearDown() override {
    if (Launch.pendingClose == map) Launch.pendingClose = nullptr;
    if (Launch.current == map) Launch.current = nullptr;
    delete map;
    map = nullptr;
    TheFlightModel.aircraft = savedPlayer;
    GameMode = 0;
    SetClockFixedStep(Clock, 0);
    UITest::TearDown();
  }

  // The map over the screen, still (live false) or live; the player's
  // current waypoint is the route's first unless given.
  FlightMapSheet* Open(bool live, WaypointItem* current = nullptr) {
    route.player->waypoint = current != nullptr ? current : (route.points.empty() ? nullptr : route.points[0].get());
    const std::uint8_t flag = live ? 0 : 1;
    map = static_cast<FlightMapSheet*>(MakeFlightMapSheet(ScreenXY{0, 0}, &screen, &flag));
    return map;
  }
  std::int32_t PlayerMapX() const { return MapFromWorld(route.player->X, MAP_AREA2.originX, 5803); }
  std::int32_t PlayerMapY() const { return MapFromWorld(route.player->Z, MAP_AREA2.originZ, 5803); }
  static int DrawnItems(const Sheet* s) {
    int n = 0;
    for (const SheetItem* it = s->drawn; it != nullptr; it = it->link1) ++n;
    return n;
  }

  Route route;
  AirItem* savedPlayer = nullptr;
  FlightMapSheet* map = nullptr;
};

TEST(FlightMapSectors, HeadingsRoundEachSectorBoundary) {
  struct Case {
    std::uint16_t heading;
    int sector;
  } cases[] = {{61530, 7}, {61531, 0}, {65535, 0}, {0, 0},     {4186, 0},
               {4187, 1},  {16384, 2}, {32768, 4}, {45056, 5}, {49152, 6}};
  for (const Case& c : cases) EXPECT_EQ(FlightMapSector(c.heading), c.sector) << c.heading;
}

TEST(FlightMapAreas, TheMapShowsTheAreaThatHoldsTheOwnAircraft) {
  // World centimetres of a point inside each area and outside both.
  auto at = [](const MapArea& a, std::int32_t mx, std::int32_t my) {
    AirItem p{};
    p.X = (a.originX + static_cast<std::int32_t>(std::int64_t{mx} * 11884 / a.scale)) * 100;
    p.Z = (a.originZ + static_cast<std::int32_t>(std::int64_t{my} * 11884 / a.scale)) * 100;
    return p;
  };
  const AirItem inFirst = at(MAP_AREA1, 20000, 20000), inSecond = at(MAP_AREA2, 25605, 27236);
  AirItem nowhere{};
  nowhere.X = nowhere.Z = 2000000000;
  struct Case {
    const char* what;
    std::int16_t mapWord;
    const AirItem* player;
    const MapArea* shown;
  } cases[] = {
      {"the mission's own area", 1, &inFirst, &MAP_AREA1},
      {"the second area's mission over it", 2, &inSecond, &MAP_AREA2},
      {"a first-area mission flown over the second", 1, &inSecond, &MAP_AREA2},
      {"a second-area mission flown over the first", 2, &inFirst, &MAP_AREA1},
      {"outside both: the mission's", 1, &nowhere, &MAP_AREA1},
      {"no aircraft: the mission's", 2, nullptr, &MAP_AREA2},
  };
  for (const Case& c : cases) EXPECT_EQ(&FlightMapArea(c.mapWord, c.player), c.shown) << c.what;
}

TEST(FlightMapClock, HoursAndMinutesOfTheMissionTime) {
  struct Case {
    std::uint32_t seconds;
    std::int32_t hours, minutes;
  } cases[] = {{3723, 1, 2}, {59, 0, 0}, {24 * 3600 + 59 * 60 + 59, 24, 59}, {25 * 3600 + 7 * 60, 25, 7}};
  for (const Case& c : cases) {
    std::int32_t h = -1, m = -1;
    MissionClockTime(c.seconds * 100 + 99, h, m);
    EXPECT_EQ(h, c.hours) << c.seconds;
    EXPECT_EQ(m, c.minutes) << c.seconds;
  }
}

TEST(FlightMapSegments, TheMovingEndStopsOnTheInnerEdgeIn64Bits) {
  struct Case {
    const char* what;
    std::int32_t ax, ay, bx, by;
    std::uint16_t bits;
    std::int32_t wantX, wantY;
  } cases[] = {
      {"left", 12800, 9600, -12800, 19600, 1, 400, 14443},
      {"right", 12800, 9600, 38400, 9600, 2, 25200, 9600},
      {"top", 12800, 9600, 12800 + 9600, -9600, 4, 12800 + 4600, 400},
      {"bottom", 12800, 9600, 12800, 28000, 8, 12800, 18800},
      // The product leaves 32 bits: 2e9 x 12400.
      {"far west", 12800, 0, -2000000000, 2000000000, 1, 400, 12399},
      // Straight up off the left edge: no x difference to divide by, and the
      // top edge still applies.
      {"vertical, left bit", 12800, 9600, 12800, -9600, 1 | 4, 12800, 400},
      {"horizontal, top bit", 12800, 9600, -400, 9600, 1 | 4, 400, 9600},
  };
  for (const Case& c : cases) {
    std::int32_t bx = c.bx, by = c.by;
    ClipRouteSegment(c.ax, c.ay, bx, by, c.bits);
    EXPECT_EQ(bx, c.wantX) << c.what;
    EXPECT_EQ(by, c.wantY) << c.what;
  }
}

TEST_F(FlightMapTest, TheViewLeavesTheScreenAheadTowardsTheNextWaypoint) {
  // East of the player is a quarter turn: the player stands left of middle.
  route.Add(1000000, 0);
  ASSERT_NE(Open(false), nullptr);
  EXPECT_EQ(FlightMapSectorOf(route.player.get()), 2);
  EXPECT_EQ(map->viewX, PlayerMapX() - 6400);
  EXPECT_EQ(map->viewY, PlayerMapY() + 9600);
  EXPECT_EQ(map->playerIconItem->x, 6400 - 400);
  EXPECT_EQ(map->playerIconItem->y, 9600 - 400);
  EXPECT_EQ(map->background, 0xFFFF);
}

TEST_F(FlightMapTest, WaypointsFlownAndHiddenAreSkippedForTheHeading) {
  WaypointItem* flown = route.Add(0, 1000000);  // north, already behind
  route.Add(-1000000, 0, true);                 // west, hidden
  WaypointItem* next = route.Add(0, -1000000);  // south
  (void)flown;
  (void)next;
  route.player->waypoint = route.points[1].get();
  EXPECT_EQ(FlightMapSectorOf(route.player.get()), 4);
  EXPECT_EQ(NextShownWaypoint(route.player.get()), route.points[2].get());
}

TEST_F(FlightMapTest, NoWaypointLeftGivesSectorFiveAndNoHeadingLine) {
  route.Add(1000000, 0);
  route.Add(2000000, 0, true);
  route.player->waypoint = route.points[1].get();  // only a hidden one is left
  ASSERT_EQ(FlightMapSectorOf(route.player.get()), 5);
  ASSERT_NE(Open(false, route.points[1].get()), nullptr);
  EXPECT_EQ(map->playerIconItem->x, 19200 - 400);
  EXPECT_EQ(map->playerIconItem->y, 4800 - 400);

  static int lines;
  lines = 0;
  FormsHooks h = CurrentFormsHooks();
  h.drawLine = [](WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint8_t) { ++lines; };
  SetFormsHooks(h);
  SheetItem* heading = map->routeLayerItem->link1;  // the heading line follows the route
  heading->draw(map, heading);
  EXPECT_EQ(lines, 0);
  // With the waypoint ahead again, the line is drawn.
  route.player->waypoint = route.points[0].get();
  heading->draw(map, heading);
  EXPECT_EQ(lines, 1);
}

TEST_F(FlightMapTest, TheHeadingLineRunsFromTheOpeningPlaceTowardsTheWaypoint) {
  route.Add(1000000, 0);
  ASSERT_NE(Open(false), nullptr);
  struct Seg {
    std::int32_t x0, y0, x1, y1;
    std::uint8_t colour;
  };
  static std::vector<Seg> segs;
  segs.clear();
  FormsHooks h = CurrentFormsHooks();
  h.drawLine = [](WindowNode&, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t c) {
    segs.push_back({x0, y0, x1, y1, c});
  };
  SetFormsHooks(h);
  // The player flies on: the line stays where the player was at opening.
  route.player->X += 200000;
  SheetItem* heading = map->routeLayerItem->link1;
  heading->draw(map, heading);
  ASSERT_EQ(segs.size(), 1u);
  const std::int32_t bx = MapFromWorld(kPlayerX + 1000000, MAP_AREA2.originX, 5803) - map->viewX;
  EXPECT_EQ(segs[0].x0, 6400 + 400);
  EXPECT_EQ(segs[0].y0, 9600 - 400);  // A and B on one row: A moves up
  EXPECT_EQ(segs[0].x1, bx);
  EXPECT_EQ(segs[0].y1, 9600);
  EXPECT_EQ(segs[0].colour, 31);
}

TEST_F(FlightMapTest, LabelsPastAScreenEdgeAreHiddenAndTheirSegmentsClipped) {
  // One waypoint on screen, one far beyond the right edge, one far below.
  route.Add(1000000, 0);
  route.Add(8000000, 0);
  route.Add(8000000, -8000000);
  ASSERT_NE(Open(false), nullptr);
  ASSERT_EQ(map->snapshotCount, 4);
  EXPECT_EQ(map->snapshot[1].flags, 0);
  EXPECT_EQ(map->snapshot[2].flags, MARKER_OFFRIGHT | MARKER_HIDDEN);
  EXPECT_EQ(map->snapshot[3].flags & MARKER_HIDDEN, MARKER_HIDDEN);

  static std::vector<std::int32_t> ends;
  ends.clear();
  FormsHooks h = CurrentFormsHooks();
  h.drawLine = [](WindowNode&, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t) {
    ends.insert(ends.end(), {x0, y0, x1, y1});
  };
  SetFormsHooks(h);
  map->routeLayerItem->draw(map, map->routeLayerItem);
  // Start item to 1, and 1 to 2 cut at the right edge; 2 to 3 (both hidden)
  // is not drawn.
  ASSERT_EQ(ends.size(), 8u);
  EXPECT_EQ(ends[6], 25200);
  EXPECT_EQ(ends[7], 9600);
}

TEST_F(FlightMapTest, AStillMapHasNoEveryFrameItemsAndClosesFromItsControl) {
  route.Add(1000000, 0);
  ASSERT_NE(Open(false), nullptr);
  const FlightMapSheet* still = map;
  const int stillItems = DrawnItems(still);
  SheetItem* close = map->focusable;
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->x, 24160);
  EXPECT_EQ(close->y, 2000);
  close->activate(map, close);
  EXPECT_TRUE(map->closing);
  EXPECT_EQ(Launch.pendingClose, map);
  Launch.pendingClose = nullptr;
  delete map;
  map = nullptr;
  ASSERT_NE(Open(true), nullptr);
  EXPECT_EQ(DrawnItems(map), stillItems + 2);
}

TEST_F(FlightMapTest, ALiveMapStepsWhileTheClockHasFixedStepsAndClosesWhenItLeavesThem) {
  route.Add(1000000, 0);
  ASSERT_NE(Open(true), nullptr);
  SetClockFixedStep(Clock, 1);
  // Not the current sheet (a pop-up over it): nothing runs.
  Launch.current = nullptr;
  StepFlightMapSimulation(map, nullptr);
  EXPECT_EQ(Clock.gameTime, 0u);
  Launch.current = map;
  StepFlightMapSimulation(map, nullptr);
  EXPECT_GE(Clock.gameTime, Clock.stepLength);
  EXPECT_FALSE(map->closing);
  // The flight left fixed steps: the next frame closes the map.
  SetClockFixedStep(Clock, 0);
  const std::uint32_t before = Clock.gameTime;
  StepFlightMapSimulation(map, nullptr);
  EXPECT_TRUE(map->closing);
  EXPECT_EQ(Launch.pendingClose, map);
  EXPECT_EQ(Clock.gameTime, before);
}

TEST_F(FlightMapTest, ALiveMapClosesWhenTheIconLeavesTheScreen) {
  route.Add(1000000, 0);
  ASSERT_NE(Open(true), nullptr);
  UpdateFlightMapRoute(map, nullptr);
  EXPECT_FALSE(map->closing);
  // 19000 units east: the icon's right edge reaches the screen's.
  route.player->X += 19000 * 11884 / 5803 * 100;
  UpdateFlightMapRoute(map, nullptr);
  EXPECT_TRUE(map->closing);
  EXPECT_EQ(Launch.pendingClose, map);
}

TEST_F(FlightMapTest, InGameModeThreeTheIconStaysInsideTheFixedScreen) {
  GameMode = 3;
  ASSERT_NE(Open(true), nullptr);
  EXPECT_EQ(map->viewX, 0);
  EXPECT_EQ(map->viewY, 19200);
  EXPECT_EQ(map->background, MAP_SMALLAREA.picture);
  struct Case {
    const char* what;
    std::int32_t x, z;  // metres
    std::int16_t iconX, iconY;
  } cases[] = {
      {"far west", 200000, 274000, 40, -1},
      {"far east", 300000, 274000, 25600 - 840, -1},
      {"far north", 249000, 300000, -1, 40},
      {"far south", 249000, 200000, -1, 19200 - 840},
  };
  for (const Case& c : cases) {
    route.player->X = c.x * 100;
    route.player->Z = c.z * 100;
    UpdateFlightMapRoute(map, nullptr);
    EXPECT_FALSE(map->closing) << c.what;
    if (c.iconX >= 0) {
      EXPECT_EQ(map->playerIconItem->x, c.iconX) << c.what;
    }
    if (c.iconY >= 0) {
      EXPECT_EQ(map->playerIconItem->y, c.iconY) << c.what;
    }
  }
  // Inside, the icon sits where the marker map puts the same place.
  route.player->X = 24940000;
  route.player->Z = 27400000;
  UpdateFlightMapRoute(map, nullptr);
  std::int32_t sx = 0, sy = 0;
  SmallAreaScreenFromWorld(route.player->X, route.player->Z, sx, sy);
  EXPECT_EQ(map->playerIconItem->x, sx - 400);
  EXPECT_EQ(map->playerIconItem->y, sy - 400);
}

TEST_F(FlightMapTest, EraseAndTrailItemsTakeTurnsByDisplayBuffer) {
  route.Add(1000000, 0);
  route.Add(1000000, 600000);
  for (std::uint16_t buffers = 1; buffers <= 3; ++buffers) {
    SCOPED_TRACE(buffers);
    screen.bufferingMode = buffers;
    route.player->X = kPlayerX;
    ASSERT_NE(Open(true), nullptr);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(map->eraseItems[b] != nullptr, b < buffers) << b;
    for (int i = 0; i < 3; ++i)
      for (int row = 0; row < 3; ++row) EXPECT_NE(map->trailItems[row][i], nullptr);
    EXPECT_EQ(map->trailItems[0][3], nullptr);
    EXPECT_EQ(map->labelItems[3], nullptr);
    for (int frame = 1; frame <= 4; ++frame) {
      route.player->X += 20000;  // the icon moves on
      UpdateFlightMapRoute(map, nullptr);
      const int b = frame % buffers;
      ASSERT_EQ(map->bufferIndex, b);
      const SheetItem* icon = map->playerIconItem;
      EXPECT_EQ(map->eraseItems[b]->x, icon->x);
      EXPECT_EQ(map->eraseItems[b]->y, icon->y);
      EXPECT_EQ(map->eraseItems[b]->RedrawCount(), buffers);
      // Each visible label's trail of this buffer lies where the label was.
      for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(map->trailItems[b][i]->x, map->labelItems[i]->x) << i;
        EXPECT_EQ(map->trailItems[b][i]->y, map->labelItems[i]->y) << i;
        EXPECT_EQ(map->trailItems[b][i]->RedrawCount(), buffers) << i;
      }
    }
    delete map;
    map = nullptr;
  }
}

TEST_F(FlightMapTest, ALiveFrameNeverCountsMoreMarkersThanItHasItemsFor) {
  route.Add(1000000, 0);
  route.Add(1000000, 600000, true);
  ASSERT_NE(Open(true), nullptr);
  ASSERT_EQ(map->snapshotCount, 2);
  const int items = DrawnItems(map);
  // The hidden waypoint is shown from now on: three markers, items for two.
  route.points[1]->uidWord = 0;
  UpdateFlightMapRoute(map, nullptr);
  EXPECT_EQ(DrawnItems(map), items);
  EXPECT_EQ(map->labelItems[2], nullptr);
  EXPECT_EQ(map->snapshotCount, 2);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(map->trailItems[row][2], nullptr);
}

// The clock as printed, on the data set's texts.
class FlightMapClockText : public UIDataTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenData("flightmapclock", 0)); }
  void TearDown() override {
    delete map;
    CloseData();
  }
  FlightMapSheet* map = nullptr;
};

TEST_F(FlightMapClockText, TheClockPrintsPaddedHoursAndMinutesPastADay) {
  AirItem* saved = TheFlightModel.aircraft;
  TheFlightModel.aircraft = nullptr;
  GameMode = 0;
  const std::uint8_t still = 1;
  map = static_cast<FlightMapSheet*>(MakeFlightMapSheet(ScreenXY{0, 0}, &screen, &still));
  TheFlightModel.aircraft = saved;
  ASSERT_NE(map, nullptr);
  static std::string printed;
  FormsHooks h = CurrentFormsHooks();
  h.printText = [](WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint16_t, UITextRef t,
                   FileNum, std::uint8_t) { printed = TextNow(t); };
  SetFormsHooks(h);
  SheetItem* clock = map->drawn;
  while (clock->link1 != nullptr) clock = clock->link1;  // the last item
  EXPECT_EQ(clock->x, 23520);
  struct Case {
    std::uint32_t seconds;
    const char* text;
  } cases[] = {{3723, "01:02"}, {25 * 3600 + 7 * 60 + 5, "25:07"}};
  for (const Case& c : cases) {
    Clock.missionTime = c.seconds * 100;
    printed.clear();
    clock->draw(map, clock);
    EXPECT_EQ(printed, c.text);
  }
  Clock.missionTime = 0;
}

}  // namespace

// The map drawn on the data set's map pictures, in a 640 x 480 screen.
class FlightMapDrawn : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("flightmapdrawn", 77));
    ClockReset(Clock);
    GameMode = 0;
    MissionRec.Set16(MR_MAPWORD, 0);
    MissionRec.Set16(MR_MISSIONWORD, 0);
    ClearUIDTable();
    saved = TheFlightModel.aircraft;
    TheFlightModel.aircraft = route.player.get();
    FormsHooks h = CurrentFormsHooks();
    h.drawLine = [](WindowNode& w, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t c) {
      w.colour = c;
      w.DrawLine(x0, y0, x1, y1);
    };
    SetFormsHooks(h);
  }
  void TearDown() override {
    SetClockFixedStep(Clock, 0);
    TheFlightModel.aircraft = saved;
    CloseData();
  }
  std::uint8_t Pixel(int x, int y) const { return frame[static_cast<std::size_t>(y) * 640 + x]; }

  Route route;
  AirItem* saved = nullptr;
};

TEST_F(FlightMapDrawn, ALiveMapDrawsItsRouteRunsAndGivesTheParentBackWhenFixedStepsEnd) {
  route.player->X = kPlayerX;
  route.player->Z = kPlayerZ;
  route.Add(1000000, 0);
  route.player->waypoint = route.points[0].get();
  screen.bufferingMode = 2;
  Launch.builder = [] { return new Sheet; };
  ApplyPendingSheets(screen);
  Sheet* parent = Launch.root;
  ASSERT_NE(parent, nullptr);
  const std::uint8_t live = 0;
  Sheet* m = MakeFlightMapSheet(ScreenXY{0, 0}, &screen, &live);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(ChildSheet(parent, m));
  SetClockFixedStep(Clock, 1);
  Frame();
  ASSERT_EQ(Launch.current, m);
  // The route from the player (screen 6400, 9600) east to the waypoint, in
  // the route's colour; the map everywhere under it.
  EXPECT_EQ(Pixel(200, 240), 31);
  EXPECT_NE(Pixel(320, 400), 77);
  const std::uint32_t mission = Clock.missionTime;
  for (int i = 0; i < 4; ++i) {
    route.player->X += 20000;
    Frame();
  }
  EXPECT_GT(Clock.gameTime, 0u);
  EXPECT_GT(Clock.missionTime, mission);
  EXPECT_EQ(Pixel(200, 240), 31);  // the route stays as at opening
  SetClockFixedStep(Clock, 0);
  Frame();
  Frame();
  EXPECT_EQ(parent->child, nullptr);
}

// The whole program, headless: a quick flight, the flight's map key, the
// map's close control, the exit key and QUIT.
namespace {

using namespace headlessrun;

constexpr int kMenuX = 300, kScrambleY = 64, kQuitY = 280;
constexpr int kAircraftX = 300, kAircraftY = 118, kMissionX = 400, kMissionY = 168;
constexpr int kEsc = 0x1B, kEscScan = 0x01, kM = 0x4D, kMScan = 0x32, kF12 = 0x7B, kF12Scan = 0x58;
constexpr int kT = 0x54, kTScan = 0x14;
// The size of a grab (an IFF picture: the BMHD chunk's first two words).
bool GrabSize(const std::string& path, int& width, int& height) {
  std::ifstream f(path, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), {});
  if (d.size() < 24 || std::string(d.begin() + 12, d.begin() + 16) != "BMHD") return false;
  width = d[20] << 8 | d[21];
  height = d[22] << 8 | d[23];
  return true;
}
// The close control's middle in window pixels (24560, 2400 in units).
constexpr int kCloseX = 614, kCloseY = 60;

// The map key opens the still map, the time-acceleration key the live one,
// which runs the flight on beneath it.
TEST(FlightMapHeadless, TheMapKeysOpenTheMapOverTheFlightAndItsControlGivesTheFlightBack) {
  struct Case {
    const char* what;
    int vk, scan;
  } cases[] = {{"still map", kM, kMScan}, {"live map", kT, kTScan}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(UserDir());
    const std::string script = "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, kScrambleY) +
                               Click(120, kAircraftX, kAircraftY) + Click(180, kMissionX, kMissionY) +
                               Key(300, c.vk, c.scan) + Click(1000, kCloseX, kCloseY) + Key(1100, kF12, kF12Scan) +
                               Key(1200, kEsc, kEscScan) + ContinueAfterFlight(1300) + Click(1420, kMenuX, kQuitY);
    const Outcome r = Skyduel(script, "", 120);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::size_t keys = r.IndexOf("KEYS\\FLIGHT.MAP");
    ASSERT_LT(keys, r.reads.size()) << "the flight never started";
    std::size_t map = r.reads.size();
    for (const char* picture : {"FRONT\\MAP1.LBM", "FRONT\\MAP2.LBM"}) map = std::min(map, r.IndexOf(picture));
    ASSERT_LT(map, r.reads.size()) << "the map was never drawn:" << r.Trail({"FRONT", "KEYS"});
    EXPECT_LT(keys, map);
    // Back in the flight, its grab is the 3-D view under one bar row.
    int width = 0, height = 0;
    ASSERT_TRUE(GrabSize(UserDir() + "/GRABS/GRAB00.LBM", width, height)) << "the flight did not come back";
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 460);
  }
}

}  // namespace
