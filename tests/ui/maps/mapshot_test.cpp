// The route map as a player sees it on the sdl backend in the 1024 x 768
// mode: the whole program (WinMain) on a virtual X display, a second thread
// playing the player. A career's mission (the sample data set's first
// patrol) is shown on the route map: the map picture at the view, the route
// line from the start to the first waypoint and the waypoints' labels; a
// click on the first waypoint's label opens its pop-up with its picture.
// The third career's marker map: its picture, the patrol's two markers and
// the lines between them and the home point, in the front end's own 640 x
// 480 mode (its picture is one screen of that mode), shown doubled.
// The screens are kept in the build tree (tests/ui/mapshot<what>.ppm).
// Needs an X display (ctest runs it under xvfb-run at 1280 x 1024).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "general/gamestate.h"
#include "hardware/ddrwinit.h"
#include "hardware/screenrec.h"
#include "ui/menuscreen.h"
#include "shell/winmain.h"
#include "ui/forms/forms.h"
#include "ui/maps/mappopups.h"
#include "ui/maps/markermap.h"
#include "ui/maps/mapproj.h"
#include "ui/maps/routemap.h"
#include "ui/career/uigen.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Picture = menuscreen::FrontPicture;

constexpr std::uint16_t kFirstPatrol = 0x7A48;
constexpr std::uint16_t kInfoPicture = 0x658B;
// The route's colour; the labels' size; the colours of the labels' digits
// and of the place names.
constexpr int kRouteColour = 31;
constexpr int kLabelW = 400, kLabelH = 560;
constexpr int kDigitColour = 0, kNameColour = 14;

using menuscreen::PushWideClick;
using menuscreen::PushWideMove;
using menuscreen::Wide;
using menuscreen::WideShot;

// A screen once two reads a moment apart agree.
using menuscreen::SavePPM;
using menuscreen::Settled;

// What the route map showed, read on the window's thread between frames.
struct Layout {
  std::int32_t viewX = 0, viewY = 0, mapHeight = 0;
  std::int16_t mapWord = 0, markers = 0;
  RouteMarker marker[ROUTE_MARKERS];
  std::int16_t labelX = 0, labelY = 0;  // the first waypoint's label item
  bool named = false;                   // a place name lies wholly on the screen
  std::int16_t nameX = 0, nameY = 0, nameW = 0, nameH = 0;
};

struct Request {
  std::atomic<bool> route{false};
  std::atomic<bool> launched{false};
  std::atomic<bool> published{false};
  Layout layout;  // written once, before published
} request;

bool MapShotFrame() {
  if (request.route && !request.launched && Launch.root != nullptr && Screen != nullptr) {
    SetDisplayMode(*Screen, ScreenMode{1024, 8, -1});
    GameMode = GM_CAREER1;
    SetUpMissionForMode();
    MissionRec.Set16(MR_BATTLEFIELDFILE, kFirstPatrol);
    LaunchSheet(Launch.root, MakeRouteMapSheet);
    request.launched = true;
  } else if (request.launched && !request.published) {
    if (auto* r = dynamic_cast<RouteMapSheet*>(Launch.root); r != nullptr && r->RedrawState() == 0) {
      Layout& l = request.layout;
      l.viewX = r->viewX, l.viewY = r->viewY, l.mapHeight = r->mapHeight;
      l.mapWord = r->mapWord, l.markers = r->markerCount;
      std::copy(std::begin(RouteMarkers), std::end(RouteMarkers), std::begin(l.marker));
      if (r->markerCount > 1 && r->labelItems[1] != nullptr) {
        l.labelX = r->labelItems[1]->x;
        l.labelY = r->labelItems[1]->y;
      }
      for (int k = 0; k < r->nameCount && !l.named; ++k) {
        const RouteMapItem* n = r->nameItems[k];
        if (n == nullptr || n->x < 0 || n->y < 0 || n->x + n->width > 25600 || n->y + n->height > 19200) continue;
        l.named = true;
        l.nameX = n->x, l.nameY = n->y, l.nameW = n->width, l.nameH = n->height;
      }
      request.published = true;
    }
  }
  return DefaultFrame();
}

struct Seen {
  bool menu = false, route = false;
  WideShot map, popup;
};

int Play(Seen& seen) {
  menuscreen::Picture menu;
  if (!menu.Load(menuscreen::MenuPicture())) return -1;
  return menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    seen.menu = menuscreen::WaitForMenu(menu, done);
    if (!seen.menu || done) return;
    request.route = true;
    for (int i = 0; i < 100 && !request.published && !done; ++i) std::this_thread::sleep_for(100ms);
    seen.route = request.published;
    if (!seen.route || done) return;
    // The pointer in the top-left corner, over no item of the map.
    PushWideMove(2, 2);
    std::this_thread::sleep_for(1000ms);
    seen.map = Settled();
    SavePPM(seen.map, "mapshotroute.ppm");
    const Layout& l = request.layout;
    if (l.markers < 2) return;
    PushWideClick(Wide(l.labelX + kLabelW / 2), Wide(l.labelY + kLabelH / 2));
    std::this_thread::sleep_for(1000ms);
    PushWideMove(2, 2);
    std::this_thread::sleep_for(500ms);
    seen.popup = Settled();
    SavePPM(seen.popup, "mapshotpopup.ppm");
    PushWideClick(2, 2);  // any click closes it
    std::this_thread::sleep_for(500ms);
  });
}

// A marker's screen pixel in the 1024 x 768 mode.
int SX(const Layout& l, const RouteMarker& m) { return Wide(m.x - l.viewX); }
int SY(const Layout& l, const RouteMarker& m) { return Wide(l.viewY - m.z); }

// How many pixels of the rectangle (screen pixels) show the colour.
int CountColour(const WideShot& s, int x0, int y0, int x1, int y1, std::uint32_t colour) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += s.Inside(x, y) && s.At(x, y) == colour;
  return n;
}

// Whether the colour shows at the point or next to it.
bool Near(const WideShot& s, int x, int y, std::uint32_t colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (s.Inside(x + dx, y + dy) && s.At(x + dx, y + dy) == colour) return true;
  return false;
}

TEST(MapShot, TheRouteMapShowsItsPictureRouteAndLabelsAndAWaypointPopup) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  Picture info;
  if (!info.Load(kInfoPicture)) GTEST_SKIP() << "the data set has no pop-up picture yet";
  ASSERT_TRUE(menuscreen::StartGame(&why)) << why;
  SetFrameFunction(MapShotFrame);
  Seen seen;
  const int code = Play(seen);
  SetFrameFunction(nullptr);
  os::Stop();
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(seen.menu) << "the menu's picture never showed";
  ASSERT_TRUE(seen.route) << "the route map never opened";
  const Layout& l = request.layout;
  ASSERT_GE(l.markers, 2) << "the first patrol shows no waypoint";
  Picture map;
  ASSERT_TRUE(map.Load(MissionMapArea(l.mapWord).picture));

  {
    SCOPED_TRACE("the route map (tests/ui/mapshotroute.ppm)");
    const WideShot& s = seen.map;
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    // The map picture at the view: picture point (viewX, height - viewY)
    // on the screen's top-left, its pixels as they are. Sampled on a grid
    // in the lower half, away from the buttons and the scale bar.
    const int ox = Wide(l.viewX), oy = Wide(l.mapHeight - l.viewY);
    int same = 0, samples = 0;
    for (int y = 400; y < 680; y += 20)
      for (int x = 240; x < 900; x += 20) {
        const int px = x + ox, py = y + oy;
        if (px < 0 || py < 0 || px >= map.width || py >= map.height) continue;
        ++samples;
        same += s.At(x, y) == map.At(px, py);
      }
    ASSERT_GT(samples, 50);
    EXPECT_GT(same, samples * 8 / 10) << same << " of " << samples << " points show the map picture";

    // The route from the start to the first waypoint, in the route's colour,
    // where the line between them is on the screen.
    const RouteMarker& a = l.marker[0];
    const RouteMarker& b = l.marker[1];
    const int ax = SX(l, a), ay = SY(l, a), bx = SX(l, b), by = SY(l, b);
    const std::uint32_t route = map.Colour(kRouteColour);
    int onLine = 0, points = 0;
    for (int k = 1; k < 10; ++k) {
      const int x = ax + (bx - ax) * k / 10, y = ay + (by - ay) * k / 10;
      if (!s.Inside(x, y)) continue;
      ++points;
      onLine += Near(s, x, y, route);
    }
    ASSERT_EQ(a.flags | b.flags, 0) << "the start's or the first waypoint's label is not in its place";
    ASSERT_GT(points, 5);
    EXPECT_GE(onLine, points - 2) << onLine << " of " << points << " points of the route show its colour";

    // The first waypoint's label: its icon drawn over the map.
    int drawn = 0;
    for (int y = Wide(l.labelY); y < Wide(l.labelY + kLabelH); ++y)
      for (int x = Wide(l.labelX); x < Wide(l.labelX + kLabelW); ++x) {
        const int px = x + ox, py = y + oy;
        if (!s.Inside(x, y) || px < 0 || py < 0 || px >= map.width || py >= map.height) continue;
        drawn += s.At(x, y) != map.At(px, py);
      }
    EXPECT_GT(drawn, Wide(kLabelW) * Wide(kLabelH) / 5) << "the label shows no icon";

    // Its number in the digits' colour on the label's white, inside the
    // icon's frame: a digit that took another colour (or the white itself)
    // leaves none there. The white is found around the label's item.
    const int lx = Wide(l.labelX), ly = Wide(l.labelY), lw = Wide(kLabelW), lh = Wide(kLabelH);
    const auto white = [](std::uint32_t c) {
      return (c >> 16 & 0xFF) >= 245 && (c >> 8 & 0xFF) >= 245 && (c & 0xFF) >= 245;
    };
    int wx0 = INT32_MAX, wy0 = INT32_MAX, wx1 = -1, wy1 = -1;
    for (int y = ly - 8; y < ly + lh + 8; ++y)
      for (int x = lx - 8; x < lx + lw + 8; ++x)
        if (s.Inside(x, y) && white(s.At(x, y))) {
          wx0 = std::min(wx0, x), wy0 = std::min(wy0, y), wx1 = std::max(wx1, x), wy1 = std::max(wy1, y);
        }
    ASSERT_GE(wx1 - wx0, 4) << "the first waypoint's label shows no white";
    ASSERT_GE(wy1 - wy0, 4) << "the first waypoint's label shows no white";
    const int ink = CountColour(s, wx0 + 1, wy0 + 1, wx1, wy1, map.Colour(kDigitColour));
    EXPECT_GE(ink, 4) << "the first waypoint's label shows no digit";

    // A place name in the names' colour.
    ASSERT_TRUE(l.named) << "no place name lies on the screen";
    const int nx = Wide(l.nameX), ny = Wide(l.nameY);
    const int lit = CountColour(s, nx, ny, nx + Wide(l.nameW), ny + Wide(l.nameH), map.Colour(kNameColour));
    EXPECT_GE(lit, 10) << "the place name is not in the names' colour";
  }
  {
    SCOPED_TRACE("the waypoint pop-up (tests/ui/mapshotpopup.ppm)");
    const WideShot& s = seen.popup;
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    // Its picture at the box, placed from the label as both maps place it.
    const ScreenXY box = InfoBoxPosition(l.labelX, l.labelY);
    const int bx = Wide(box.x), by = Wide(box.y);
    int same = 0, samples = 0;
    for (int y = 0; y < std::min(info.height, Wide(INFOBOX_HEIGHT)); ++y)
      for (int x = 0; x < std::min(info.width, Wide(INFOBOX_WIDTH)); ++x) {
        if (!s.Inside(bx + x, by + y)) continue;
        ++samples;
        same += s.At(bx + x, by + y) == info.At(x, y);
      }
    ASSERT_GT(samples, 1000);
    // Texts lie over the picture: most of it still shows as it is.
    EXPECT_GT(same, samples * 6 / 10) << same << " of " << samples;
    EXPECT_LT(same, samples) << "the pop-up prints nothing";
  }
}

// The marker map of the third career, opened the same way.
struct MarkerLayout {
  ScreenXY patrol[4] = {};
  int patrolPoints = 0;
  std::int16_t markerX[WAYPOINT_MARKERS] = {}, markerY[WAYPOINT_MARKERS] = {};
  std::int16_t markerW = 0, markerH = 0;
};

struct MarkerRequest {
  std::atomic<bool> open{false};
  std::atomic<bool> launched{false};
  std::atomic<bool> published{false};
  MarkerLayout layout;  // written once, before published
} markerRequest;

bool MarkerShotFrame() {
  if (markerRequest.open && !markerRequest.launched && Launch.root != nullptr && Screen != nullptr) {
    GameMode = GM_CAREER3;
    SetUpMissionForMode();
    // Past the career's first mission, so that the war and its home point
    // are on the map.
    MissionRec.Set16(MR_CAREERPOSITION, 1);
    LaunchSheet(Launch.root, MakeMarkerMapSheet);
    markerRequest.launched = true;
  } else if (markerRequest.launched && !markerRequest.published) {
    if (auto* m = dynamic_cast<MarkerMapSheet*>(Launch.root); m != nullptr && m->RedrawState() == 0) {
      MarkerLayout& l = markerRequest.layout;
      l.patrolPoints = PatrolLinePoints(*m, l.patrol);
      for (int i = 0; i < WAYPOINT_MARKERS; ++i) {
        if (m->markerItem[i] == nullptr) continue;
        l.markerX[i] = m->markerItem[i]->x, l.markerY[i] = m->markerItem[i]->y;
        l.markerW = m->markerItem[i]->width, l.markerH = m->markerItem[i]->height;
      }
      markerRequest.published = true;
    }
  }
  return DefaultFrame();
}

struct MarkerSeen {
  bool menu = false, map = false;
  menuscreen::Screenshot shot;
};

// The 640 x 480 screen once two reads a moment apart agree.
menuscreen::Screenshot SettledMode() {
  menuscreen::Screenshot s;
  for (int i = 0; i < 20; ++i) {
    menuscreen::Screenshot again;
    if (s.Take() && (std::this_thread::sleep_for(200ms), again.Take()) && again.rgb == s.rgb) break;
  }
  return s;
}

void SaveModePPM(const menuscreen::Screenshot& s, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6 640 480 255\n";
  for (std::uint32_t c : s.rgb)
    out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
}

// A mode pixel's point on the X screen.
void PushModeMove(int x, int y) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = menuscreen::kLeft + x * menuscreen::kScale;
  m.motion.y = menuscreen::kTop + y * menuscreen::kScale;
  menuscreen::PushEvent(m);
}

// Logical units to the 640 x 480 mode's pixels.
constexpr int Px(int units) { return units / 40; }

int PlayMarkers(MarkerSeen& seen) {
  menuscreen::Picture menu;
  if (!menu.Load(menuscreen::MenuPicture())) return -1;
  return menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    seen.menu = menuscreen::WaitForMenu(menu, done);
    if (!seen.menu || done) return;
    markerRequest.open = true;
    for (int i = 0; i < 100 && !markerRequest.published && !done; ++i) std::this_thread::sleep_for(100ms);
    seen.map = markerRequest.published;
    if (!seen.map || done) return;
    PushModeMove(2, 2);
    std::this_thread::sleep_for(1000ms);
    seen.shot = SettledMode();
    SaveModePPM(seen.shot, "mapshotmarkers.ppm");
  });
}

TEST(MapShot, TheMarkerMapShowsItsPictureMarkersAndPatrolLines) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  Picture map;
  ASSERT_TRUE(map.Load(MARKER_MAP_PICTURE)) << "the data set has no marker map picture";
  ASSERT_TRUE(menuscreen::StartGame(&why)) << why;
  SetFrameFunction(MarkerShotFrame);
  MarkerSeen seen;
  const int code = PlayMarkers(seen);
  SetFrameFunction(nullptr);
  os::Stop();
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(seen.menu) << "the menu's picture never showed";
  ASSERT_TRUE(seen.map) << "the marker map never opened";
  const MarkerLayout& l = markerRequest.layout;
  const menuscreen::Screenshot& s = seen.shot;
  SCOPED_TRACE("the marker map (tests/ui/mapshotmarkers.ppm)");
  ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(640 * 480));
  const auto inside = [](int x, int y) { return x >= 0 && y >= 0 && x < 640 && y < 480; };
  const auto near = [&](int x, int y, std::uint32_t colour) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (inside(x + dx, y + dy) && s.At(x + dx, y + dy) == colour) return true;
    return false;
  };

  // The picture from the screen's corner, its pixels as they are: sampled
  // on a grid away from the markers, lines and buttons.
  int same = 0, samples = 0;
  for (int y = 10; y < std::min(map.height, 470); y += 13)
    for (int x = 10; x < std::min(map.width, 630); x += 13) {
      ++samples;
      same += s.At(x, y) == map.At(x, y);
    }
  ASSERT_GT(samples, 200);
  EXPECT_GT(same, samples * 7 / 10) << same << " of " << samples << " points show the map picture";

  // The patrol lines in the route's colour: home, the two markers, home.
  ASSERT_EQ(l.patrolPoints, 4) << "no home point: the war was not loaded";
  const std::uint32_t route = map.Colour(kRouteColour);
  int onLine = 0, points = 0;
  for (int i = 0; i + 1 < l.patrolPoints; ++i) {
    const int ax = Px(l.patrol[i].x), ay = Px(l.patrol[i].y);
    const int bx = Px(l.patrol[i + 1].x), by = Px(l.patrol[i + 1].y);
    if (std::abs(bx - ax) + std::abs(by - ay) < 30) continue;
    for (int k = 2; k < 9; ++k) {
      const int x = ax + (bx - ax) * k / 10, y = ay + (by - ay) * k / 10;
      if (!inside(x, y)) continue;
      ++points;
      onLine += near(x, y, route);
    }
  }
  ASSERT_GT(points, 5);
  EXPECT_GE(onLine, points - 2) << onLine << " of " << points << " points of the patrol lines show its colour";

  // Each marker's icon drawn over the picture.
  for (int i = 0; i < WAYPOINT_MARKERS; ++i) {
    int drawn = 0, area = 0;
    for (int y = Px(l.markerY[i]); y < Px(l.markerY[i] + l.markerH); ++y)
      for (int x = Px(l.markerX[i]); x < Px(l.markerX[i] + l.markerW); ++x) {
        if (!inside(x, y) || x >= map.width || y >= map.height) continue;
        ++area;
        drawn += s.At(x, y) != map.At(x, y);
      }
    ASSERT_GT(area, 0) << "marker " << i << " lies off the screen";
    EXPECT_GT(drawn, area / 5) << "marker " << i << " shows no icon";
    // Its number in the digits' colour in the middle of the icon.
    const int mx = Px(l.markerX[i]), my = Px(l.markerY[i]), mw = Px(l.markerW), mh = Px(l.markerH);
    int ink = 0;
    for (int y = my + mh / 4; y < my + mh * 3 / 4; ++y)
      for (int x = mx + mw / 4; x < mx + mw * 3 / 4; ++x) ink += inside(x, y) && s.At(x, y) == map.Colour(kDigitColour);
    EXPECT_GE(ink, 2) << "marker " << i << " shows no digit";
  }
}

}  // namespace
