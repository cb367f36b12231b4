// A flight as a player sees it on the sdl backend: the whole program
// (WinMain) on a virtual X display, a second thread playing the player: the
// intro skipped, Scramble!, the first aircraft, the first mission; the screen
// is read back in flight (and kept in the build tree as flightshot.ppm),
// then the exit key returns to the menu and QUIT ends the run. Needs an X
// display (ctest runs it under xvfb-run at 1280 x 1024).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "menuscreen.h"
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

TEST(FlightShot, ScrambleFliesTheThreeDViewAndTheExitKeyComesBack) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  Picture menu, quick;
  ASSERT_TRUE(menu.Load(menuscreen::MenuPicture()));
  ASSERT_TRUE(quick.Load(fs::path(SKYDUEL_SAMPLE_DATA_DIR) / "FRONT" / "QUICK.LBM"));
  ASSERT_TRUE(menuscreen::StartGame(&why)) << why;

  Screenshot inFlight;
  bool menuSeen = false, listsSeen = false, flying = false, back = false;
  const int code = menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    for (int i = 0; i < 100 && !menuSeen && !done; ++i) {
      PushClick(20, 470);  // skips the intro; nothing on the menu
      std::this_thread::sleep_for(200ms);
      Screenshot s;
      menuSeen = s.Take() && menuscreen::ShowsMenu(s, menu);
    }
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
      std::this_thread::sleep_for(2s);
      inFlight.Take();
      PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
      for (int i = 0; i < 50 && !back && !done; ++i) {
        std::this_thread::sleep_for(200ms);
        Screenshot s;
        back = s.Take() && menuscreen::ShowsMenu(s, menu);
      }
    }
    for (int i = 0; i < 50 && !done; ++i) {
      PushClick(300, 280);  // QUIT
      std::this_thread::sleep_for(200ms);
    }
  });
  os::Stop();

  EXPECT_EQ(code, 0);
  ASSERT_TRUE(menuSeen) << "the menu's picture never showed";
  ASSERT_TRUE(listsSeen) << "Scramble! opened no aircraft list";
  ASSERT_TRUE(flying) << "the mission never started";
  EXPECT_TRUE(back) << "the exit key did not return to the menu";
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

}  // namespace
