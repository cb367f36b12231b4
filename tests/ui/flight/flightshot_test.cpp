// A flight as a player sees it on the sdl backend: the whole program
// (WinMain) on a virtual X display, a second thread playing the player: the
// intro skipped, Scramble!, the first aircraft, the first mission; the screen
// is read back in flight (and kept in the build tree as flightshot.ppm),
// then the exit key leaves it, the screen after the flight goes on to the
// menu and QUIT ends the run. Needs an X display (ctest runs it under
// xvfb-run at 1280 x 1024).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "general/settings.h"
#include "ui/afterflightkit.h"
#include "ui/menuscreen.h"
#include "ui/xscreen.h"
#include "platform/os.h"
#include "platform/osfile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using menuscreen::Picture;
using menuscreen::PushClick;
using menuscreen::PushKey;
using menuscreen::Screenshot;

// A point where the quick-flight lists show their parchment board and the
// menu its field: which of the two screens is up.
bool ShowsPictureAt(const Screenshot& s, const Picture& p) { return s.At(100, 300) == p.At(100, 300); }

void SavePPM(const Screenshot& s, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6 640 480 255\n";
  for (std::uint32_t c : s.rgb)
    out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
}

// The path both tests play from the player's thread: the intro skipped,
// Scramble!, the first aircraft and the first mission; `atMenu` runs once
// the menu shows, `inFlight` once the flight is up (it takes its screenshot
// there); then the exit key and QUIT. What the path saw is in the fields.
struct QuickFlightPath {
  bool menuSeen = false, listsSeen = false, flying = false, back = false;
  int code = -1;

  void Play(const Picture& menu, const Picture& quick, const std::function<void()>& atMenu,
            const std::function<void()>& inFlight) {
    code = menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
      menuSeen = menuscreen::WaitForMenu(menu, done);
      if (menuSeen) atMenu();
      for (int i = 0; i < 20 && menuSeen && !listsSeen && !done; ++i) {
        PushClick(300, 64);  // Scramble!
        std::this_thread::sleep_for(300ms);
        Screenshot s;
        listsSeen = s.Take() && ShowsPictureAt(s, quick);
      }
      if (listsSeen) {
        PushClick(300, 118);  // the first aircraft
        std::this_thread::sleep_for(500ms);
        PushClick(400, 168);  // the first mission
        // The flight is up once neither picture shows; then let it run.
        for (int i = 0; i < 100 && !flying && !done; ++i) {
          std::this_thread::sleep_for(200ms);
          Screenshot s;
          flying = s.Take() && !ShowsPictureAt(s, quick) && !menuscreen::ShowsMenu(s, menu);
        }
        inFlight();
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        // The screen after the flight (the combat report, or the outcome
        // frame of a graded flight) goes on to the menu by its continue.
        for (int i = 0; i < 50 && !back && !done; ++i) {
          std::this_thread::sleep_for(200ms);
          Screenshot s;
          back = s.Take() && menuscreen::ShowsMenu(s, menu);
          if (!back && i % 5 == 4) {
            PushClick(afterflight_kit::kReportContinueX, afterflight_kit::kReportContinueY);
            PushClick(afterflight_kit::kOutcomeContinueX, afterflight_kit::kOutcomeContinueY);
          }
        }
      }
      for (int i = 0; i < 50 && !done; ++i) {
        PushClick(300, 280);  // QUIT
        std::this_thread::sleep_for(200ms);
      }
    });
    os::Stop();
  }

  void Expect() const {
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(menuSeen) << "the menu's picture never showed";
    ASSERT_TRUE(listsSeen) << "Scramble! opened no aircraft list";
    ASSERT_TRUE(flying) << "the mission never started";
    EXPECT_TRUE(back) << "the exit key did not return to the menu";
  }
};

// Every flight starts the game on the X display with the menu's and the
// quick-flight lists' pictures at hand.
class FlightShot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(menu.Load(menuscreen::MenuPicture()));
    ASSERT_TRUE(quick.Load(fs::path(SKYDUEL_SAMPLE_DATA_DIR) / "FRONT" / "QUICK.LBM"));
    ASSERT_TRUE(menuscreen::StartGame(&why)) << why;
  }
  Picture menu, quick;
};

TEST_F(FlightShot, ScrambleFliesTheThreeDViewAndTheExitKeyComesBack) {
  Screenshot inFlight;
  QuickFlightPath path;
  path.Play(
      menu, quick, [] {},
      [&] {
        std::this_thread::sleep_for(2s);
        inFlight.Take();
      });
  path.Expect();
  if (HasFatalFailure()) return;
  ASSERT_EQ(inFlight.rgb.size(), 640u * 480u);
  SavePPM(inFlight, fs::current_path() / "flightshot.ppm");
  // Below the bar's row the screen is a 3-D scene: neither picture, and many
  // colours (sky, ground, the cockpit).
  std::set<std::uint32_t> colours;
  int fromPictures = 0, pixels = 0;
  for (int y = 20; y < 480; y += 2)
    for (int x = 0; x < 640; x += 2) {
      ++pixels;
      colours.insert(inFlight.At(x, y));
      fromPictures += inFlight.At(x, y) == menu.At(x, y) || inFlight.At(x, y) == quick.At(x, y);
    }
  EXPECT_GT(colours.size(), 8u);
  EXPECT_LT(fromPictures, pixels / 4) << "the flight's view shows a front-end picture";
}

// The flight's own display mode: 800 x 600 from the settings, which the
// flight switches to and back from. Its screen on the X server: the picture
// at scale 1, centred.
constexpr int kWide = 800, kHigh = 600;
constexpr int kWideLeft = (1280 - kWide) / 2, kWideTop = (1024 - kHigh) / 2;
// The bar's rows at 800 x 600: 800 units (25 pixels) each.
constexpr int kBarRow = 25;

struct WideShot {
  std::vector<std::uint32_t> rgb;
  bool Take() { return xscreen::Read(kWideLeft, kWideTop, kWide, kHigh, &rgb); }
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * kWide + x)]; }
};

void SaveWidePPM(const WideShot& s, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6 " << kWide << " " << kHigh << " 255\n";
  for (std::uint32_t c : s.rgb)
    out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
}

// The colours of a rectangle and how often each shows.
std::map<std::uint32_t, int> Colours(const WideShot& s, int x0, int y0, int x1, int y1) {
  std::map<std::uint32_t, int> n;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++n[s.At(x, y)];
  return n;
}

// The same flight in an 800 x 600 mode with the whole bar: the information
// key twice takes it from one row to three, the pause key puts its message
// in the message row. The view below the bar is a 3-D scene, and the bar's
// rows are the bar: a background colour of their own with text on it.
TEST_F(FlightShot, AnEightHundredWideFlightShowsTheViewUnderThreeBarRows) {
  WideShot inFlight;
  QuickFlightPath path;
  path.Play(
      menu, quick,
      [] {
        // The flight's mode and one bar row, as the options would leave them
        // (the menu reads neither).
        Settings.displayWidth = kWide;
        Settings.displayDepth = 8;
        Settings.displayDriver = -1;
        Settings.barRows = 1;
      },
      [&] {
        std::this_thread::sleep_for(1s);
        PushKey(SDL_SCANCODE_I, SDLK_i);
        PushKey(SDL_SCANCODE_I, SDLK_i);
        PushKey(SDL_SCANCODE_P, SDLK_p);
        std::this_thread::sleep_for(2s);
        inFlight.Take();
        PushKey(SDL_SCANCODE_P, SDLK_p);
      });
  path.Expect();
  if (HasFatalFailure()) return;
  ASSERT_EQ(inFlight.rgb.size(), static_cast<std::size_t>(kWide * kHigh));
  SaveWidePPM(inFlight, fs::current_path() / "flightshot800.ppm");

  // Below the bar: a 3-D scene of many colours, not the menu's picture
  // (which, at 640 x 480 doubled, would cover this whole rectangle).
  std::set<std::uint32_t> viewColours;
  int fromMenu = 0, pixels = 0;
  for (int y = 3 * kBarRow + 2; y < kHigh; y += 2)
    for (int x = 0; x < kWide; x += 2) {
      ++pixels;
      viewColours.insert(inFlight.At(x, y));
      const int mx = (kWideLeft + x) / 2, my = (kWideTop + y - 32) / 2;
      fromMenu += mx < 640 && my >= 0 && my < 480 && inFlight.At(x, y) == menu.At(mx, my);
    }
  EXPECT_GT(viewColours.size(), 8u);
  EXPECT_LT(fromMenu, pixels / 4) << "the flight's view shows the menu's picture";
  // Each bar row: most of it the bar's background, and text on it (the
  // bar's fonts are drawn in a ramp of sixteen shades); the same background
  // in all three, and no more colours than the text and the lamps bring.
  std::uint32_t background[3] = {};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE("bar row " + std::to_string(row + 1));
    const auto n = Colours(inFlight, 0, row * kBarRow + 1, kWide, (row + 1) * kBarRow - 1);
    auto most = n.begin();
    for (auto it = n.begin(); it != n.end(); ++it)
      if (it->second > most->second) most = it;
    background[row] = most->first;
    EXPECT_GT(most->second, kWide * (kBarRow - 2) * 3 / 4) << "the row is not filled";
    EXPECT_GE(n.size(), 2u) << "the row shows no text";
    EXPECT_LE(n.size(), 20u) << "the row shows a picture, not the bar";
  }
  EXPECT_EQ(background[1], background[0]);
  EXPECT_EQ(background[2], background[0]);
}

}  // namespace

namespace {

// Pixels of the screen below the bar's row that differ between two shots.
int Differing(const Screenshot& a, const Screenshot& b) {
  int n = 0;
  for (int y = 20; y < 480; y += 2)
    for (int x = 0; x < 640; x += 2) n += a.At(x, y) != b.At(x, y);
  return n;
}

// The map key pressed (by `press`) twice over the flight: the view before,
// the map, the flight after it and a second later.
void ShootMapKeyTwice(Screenshot& before, Screenshot& map, Screenshot& after, Screenshot& later,
                      const std::function<void()>& press) {
  before.Take();
  press();
  std::this_thread::sleep_for(1500ms);
  map.Take();
  press();
  std::this_thread::sleep_for(1500ms);
  after.Take();
  std::this_thread::sleep_for(1s);
  later.Take();
}

// M in flight opens the in-flight map over the view (kept in the build tree
// as flightmapshot.ppm), M again closes it, and the flight goes on under the
// 3-D view until the exit key.
TEST_F(FlightShot, MOpensTheInFlightMapAndMAgainGivesTheFlightBack) {
  Screenshot before, map, after, later;
  QuickFlightPath path;
  path.Play(
      menu, quick, [] {},
      [&] {
        std::this_thread::sleep_for(2s);
        ShootMapKeyTwice(before, map, after, later, [] { PushKey(SDL_SCANCODE_M, SDLK_m); });
      });
  path.Expect();
  if (HasFatalFailure()) return;
  ASSERT_EQ(map.rgb.size(), 640u * 480u);
  SavePPM(map, fs::current_path() / "flightmapshot.ppm");
  const int pixels = 230 * 320;
  EXPECT_GT(Differing(before, map), pixels / 2) << "M showed no map over the view";
  EXPECT_GT(Differing(map, after), pixels / 2) << "M again left the map up";
  // The flight goes on: the view changes from one second to the next.
  EXPECT_GT(Differing(after, later), 0) << "the view stood still after the map closed";
}

}  // namespace

namespace {

// A key pressed, held through `repeats` of the keyboard's repeats, released.
void PushHeldKey(SDL_Scancode code, SDL_Keycode sym, int repeats) {
  for (int i = 0; i <= repeats + 1; ++i) {
    SDL_Event e{};
    const bool up = i == repeats + 1;
    e.type = up ? SDL_KEYUP : SDL_KEYDOWN;
    e.key.state = up ? SDL_RELEASED : SDL_PRESSED;
    e.key.repeat = !up && i > 0;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    menuscreen::PushEvent(e);
    std::this_thread::sleep_for(40ms);
  }
}

// Pixels of one bar row (20 rows at 640 x 480) that differ between two shots.
int RowDiffers(const Screenshot& a, const Screenshot& b, int row) {
  int n = 0;
  for (int y = row * 20 + 1; y < row * 20 + 19; ++y)
    for (int x = 0; x < 640; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

// The relative luminance of a colour and the contrast ratio of two.
double Luminance(std::uint32_t c) {
  auto channel = [](std::uint32_t v) {
    const double s = static_cast<double>(v & 0xFF) / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c >> 16) + 0.7152 * channel(c >> 8) + 0.0722 * channel(c);
}
double Contrast(std::uint32_t a, std::uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The bar's first row: its background (the commonest colour) and the text
// colour that stands out from it least; the text must read at 4.5 to 1.
double WeakestTextContrast(const Screenshot& s, int row) {
  std::map<std::uint32_t, int> n;
  for (int y = row * 20 + 1; y < row * 20 + 19; ++y)
    for (int x = 100; x < 640; ++x) ++n[s.At(x, y)];
  auto most = n.begin();
  for (auto it = n.begin(); it != n.end(); ++it)
    if (it->second > most->second) most = it;
  double weakest = 1e9;
  // Colours of a few pixels only are the edges of the glyphs.
  for (const auto& [colour, count] : n)
    if (colour != most->first && count >= 40) weakest = std::min(weakest, Contrast(colour, most->first));
  return weakest;
}

// P pauses with "Paused" in a second bar row, P again says the flight goes
// on, and the next P says "Paused" again; the bar's text reads against its
// row. The map key held down opens the map once and leaves it up, held
// again it gives the flight back for good: the keyboard's repeats neither
// close the map they opened nor open the one they closed.
TEST_F(FlightShot, ThePauseNoticesFollowTheKeyAndAHeldMapKeyActsOnce) {
  Screenshot paused, resumed, pausedAgain, before, map, after, later;
  QuickFlightPath path;
  path.Play(
      menu, quick, [] {},
      [&] {
        std::this_thread::sleep_for(2s);
        for (Screenshot* s : {&paused, &resumed, &pausedAgain}) {
          PushKey(SDL_SCANCODE_P, SDLK_p);
          std::this_thread::sleep_for(1s);
          s->Take();
        }
        PushKey(SDL_SCANCODE_P, SDLK_p);
        std::this_thread::sleep_for(4s);  // the last notice has gone
        ShootMapKeyTwice(before, map, after, later, [] { PushHeldKey(SDL_SCANCODE_M, SDLK_m, 8); });
      });
  path.Expect();
  if (HasFatalFailure()) return;
  ASSERT_EQ(later.rgb.size(), 640u * 480u);
  SavePPM(paused, fs::current_path() / "flightpauseshot.ppm");
  // The notice row: text, then another text, then the first one again.
  EXPECT_GT(RowDiffers(before, paused, 1), 40) << "no notice when the flight paused";
  EXPECT_GT(RowDiffers(paused, resumed, 1), 40) << "the notice still says the flight is paused";
  EXPECT_EQ(RowDiffers(paused, pausedAgain, 1), 0) << "the second pause shows another notice";
  EXPECT_GE(WeakestTextContrast(paused, 0), 4.5) << "the bar's first row";
  EXPECT_GE(WeakestTextContrast(paused, 1), 4.5) << "the notice";
  const int pixels = 230 * 320;
  EXPECT_GT(Differing(before, map), pixels / 2) << "the held key left no map up";
  EXPECT_GT(Differing(map, after), pixels / 2) << "the held key left the map up";
  EXPECT_GT(Differing(map, later), pixels / 2) << "the map came back after it closed";
}

}  // namespace
