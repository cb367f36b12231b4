// The main menu as a player sees it on the sdl backend: the whole program
// (WinMain) runs on a virtual X display, a second thread plays the player
// (a click to skip the intro, F12, a click on QUIT) and reads the screen
// back from the X server. The menu's background is the menu picture's
// pixels, the buttons' text marks their boxes, and the F12 grab holds
// exactly what the screen shows. Needs an X display (ctest runs it under
// xvfb-run at 1280 x 1024).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ui/menuscreen.h"
#include "platform/os.h"
#include "platform/osfile.h"
#include "shell/winmain.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using menuscreen::Picture;
using menuscreen::PushClick;
using menuscreen::PushKey;
using menuscreen::Screenshot;

// The menu's buttons (pixels of the 640 x 480 screen): a column from x 170,
// 36 rows each from y 10; the text is printed inside each one.
constexpr int kButtonX = 170, kButtonW = 300, kButtonY = 10, kButtonH = 36, kButtons = 9;
bool InAButton(int x, int y) {
  return x >= kButtonX && x < kButtonX + kButtonW && y >= kButtonY && y < kButtonY + kButtons * kButtonH;
}

TEST(MenuShot, TheMenuOnScreenIsItsPictureWithTheButtonsAndTheGrabEqualsIt) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  Picture menu;
  ASSERT_TRUE(menu.Load(menuscreen::MenuPicture()));
  ASSERT_TRUE(menuscreen::StartGame(&why)) << why;

  const fs::path grab = fs::path(os::UserDataDir()) / "GRABS" / "GRAB00.LBM";
  Screenshot shown;
  bool menuSeen = false, grabbed = false;
  // The player: skip the intro until the menu's picture shows, grab it, read
  // the screen, and quit. Every wait is bounded, so a fault ends the run.
  const int code = menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    const Uint32 window = 0;  // the backend takes every event as its one window's
    for (int i = 0; i < 100 && !menuSeen && !done; ++i) {
      PushClick(20, 470, window);  // below the buttons: skips the intro, nothing on the menu
      std::this_thread::sleep_for(200ms);
      Screenshot s;
      menuSeen = s.Take() && menuscreen::ShowsMenu(s, menu);
    }
    if (menuSeen) {
      std::this_thread::sleep_for(300ms);
      PushKey(SDL_SCANCODE_F12, SDLK_F12, window);
      for (int i = 0; i < 100 && !fs::exists(grab); ++i) std::this_thread::sleep_for(100ms);
      std::this_thread::sleep_for(300ms);  // the grab file is whole
      // A steady screen: two reads a moment apart agree (a present may be
      // under way during one read).
      for (int i = 0; i < 20 && !grabbed; ++i) {
        Screenshot again;
        grabbed = fs::exists(grab) && shown.Take() && (std::this_thread::sleep_for(100ms), again.Take()) &&
                  again.rgb == shown.rgb;
      }
    }
    // QUIT, and failing that a close of the window.
    for (int i = 0; i < 50 && !done; ++i) {
      PushClick(300, 280, window);
      std::this_thread::sleep_for(200ms);
    }
  });
  os::Stop();

  EXPECT_EQ(code, 0);
  ASSERT_TRUE(menuSeen) << "the menu's picture never showed";
  ASSERT_TRUE(grabbed) << "F12 wrote no grab";
  EXPECT_TRUE(fs::exists(fs::path(os::UserDataDir()) / "SAVES" / "settings.cfg")) << "QUIT wrote no settings";

  Picture grabbedPicture;
  ASSERT_TRUE(grabbedPicture.Load(grab));
  // The grab is the screen, except for the pointer drawn over it: the pixels
  // where they differ fit in one pointer's box, which both checks leave out.
  int left = 640, top = 480, right = -1, bottom = -1;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (grabbedPicture.At(x, y) != shown.At(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right >= 0) {
    EXPECT_LE(right - left, 32) << "the grab and the screen differ from column " << left << " to " << right;
    EXPECT_LE(bottom - top, 32) << "the grab and the screen differ from row " << top << " to " << bottom;
  }
  // Where the pointer was last moved to (the grab may hold it too), and the
  // box where grab and screen differ.
  auto pointer = [&](int x, int y) {
    return (x >= 20 - 4 && x < 20 + 32 && y >= 470 - 32 && y < 480) ||
           (x >= left && x <= right && y >= top && y <= bottom);
  };

  // Outside the buttons the screen is the menu picture, pixel for pixel.
  int differ = 0, textPixels = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (pointer(x, y)) continue;
      if (InAButton(x, y)) {
        textPixels += shown.At(x, y) != menu.At(x, y);
      } else if (shown.At(x, y) != menu.At(x, y) && ++differ <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << shown.At(x, y) << ", the picture has "
                      << menu.At(x, y);
      }
    }
  EXPECT_EQ(differ, 0) << "pixels outside the buttons that are not the menu picture's";
  // Each button prints its text: every row of buttons has drawn pixels.
  EXPECT_GT(textPixels, 0);
  for (int b = 0; b < kButtons; ++b) {
    int drawn = 0;
    for (int y = kButtonY + b * kButtonH; y < kButtonY + (b + 1) * kButtonH; ++y)
      for (int x = kButtonX; x < kButtonX + kButtonW; ++x) drawn += shown.At(x, y) != menu.At(x, y);
    EXPECT_GT(drawn, 20) << "button " << b << " shows no text";
  }
}

}  // namespace
