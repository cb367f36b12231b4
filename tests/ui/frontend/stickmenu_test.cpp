// The main menu played with a joystick alone on the sdl backend: the whole
// program (WinMain) runs on a virtual X display with a virtual SDL stick,
// and a second thread plays the player with nothing but the stick: the
// stick moves the pointer (seen on the screen), and fire on "Leave the
// aerodrome" ends the game with the settings written.
// Needs an X display (ctest runs it under xvfb-run at 1280 x 1024).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "input/keytests.h"
#include "ui/menuscreen.h"
#include "platform/joysticksdl.h"
#include "platform/os.h"
#include "platform/osfile.h"
#include "shell/winmain.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using menuscreen::Picture;
using menuscreen::Screenshot;

// The pointer as the game holds it, in logical units (40 to a pixel).
ScreenXY Pointer() {
  const ScreenXY* p = MousePosition();
  return {p->x, p->y};
}

// Pixels of the box right of and below a pointer position that differ from the menu picture.
int PointerPixels(const Screenshot& s, const Picture& menu, ScreenXY at) {
  const int px = at.x / 40, py = at.y / 40;
  int n = 0;
  for (int y = std::max(py - 4, 0); y < std::min(py + 32, 480); ++y)
    for (int x = std::max(px - 4, 0); x < std::min(px + 32, 640); ++x) n += s.At(x, y) != menu.At(x, y);
  return n;
}

void Fire() {
  joy::sdl::SetVirtualButton(0, true);
  std::this_thread::sleep_for(300ms);
  joy::sdl::SetVirtualButton(0, false);
  std::this_thread::sleep_for(300ms);
}

// Steers the pointer to a point with small deflections (each poll adds the
// stick's scaled position to the pointer); true when it got there.
bool SteerTo(ScreenXY target, const std::atomic<bool>& done) {
  for (int i = 0; i < 400 && !done; ++i) {
    const ScreenXY p = Pointer();
    const int dx = target.x - p.x, dy = target.y - p.y;
    if (std::abs(dx) < 400 && std::abs(dy) < 200) {
      joy::sdl::SetVirtualAxis(0, 0);
      joy::sdl::SetVirtualAxis(1, 0);
      std::this_thread::sleep_for(200ms);
      const ScreenXY q = Pointer();
      if (std::abs(target.x - q.x) < 600 && std::abs(target.y - q.y) < 500) return true;
      continue;
    }
    auto speed = [](int d) { return static_cast<std::int16_t>(std::clamp(d / 8, -600, 600)); };
    joy::sdl::SetVirtualAxis(0, std::abs(dx) < 400 ? 0 : speed(dx));
    joy::sdl::SetVirtualAxis(1, std::abs(dy) < 200 ? 0 : speed(dy));
    std::this_thread::sleep_for(20ms);
  }
  joy::sdl::SetVirtualAxis(0, 0);
  joy::sdl::SetVirtualAxis(1, 0);
  return false;
}

TEST(StickMenu, TheStickAloneMovesThePointerAndPressesAButton) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  Picture menu;
  ASSERT_TRUE(menu.Load(menuscreen::MenuPicture()));
  ASSERT_TRUE(menuscreen::StartGame(&why)) << why;
  // Plugged in before the game starts, resting in the middle.
  if (!joy::sdl::AttachVirtualStick(4, 8, 1)) {
    os::Stop();
    GTEST_SKIP() << "SDL offers no virtual joystick here";
  }

  bool menuSeen = false, leftSeen = false, onQuit = false;
  ScreenXY before{}, after{};
  int pixelsBefore = -1, pixelsAfter = -1;
  const int code = menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    // Fire skips the intro (or it ends by itself); the menu's picture then shows.
    for (int i = 0; i < 60 && !menuSeen && !done; ++i) {
      Fire();
      Screenshot s;
      menuSeen = s.Take() && menuscreen::ShowsMenu(s, menu);
    }
    if (menuSeen) {
      std::this_thread::sleep_for(500ms);
      // Full deflection to the left: the pointer goes to the left edge and is drawn there.
      before = Pointer();
      Screenshot s;
      if (s.Take()) pixelsBefore = PointerPixels(s, menu, {0, before.y});
      joy::sdl::SetVirtualAxis(0, -32768);
      for (int i = 0; i < 50 && Pointer().x != 0; ++i) std::this_thread::sleep_for(50ms);
      joy::sdl::SetVirtualAxis(0, 0);
      std::this_thread::sleep_for(500ms);
      after = Pointer();
      Screenshot t;
      if (t.Take()) pixelsAfter = PointerPixels(t, menu, after);
      leftSeen = after.x == 0;
      // Onto "Leave the aerodrome" (the eighth button), and fire.
      onQuit = SteerTo({12000, 400 + 1440 * 7 + 720}, done);
      if (onQuit) Fire();
    }
    for (int i = 0; i < 40 && !done; ++i) std::this_thread::sleep_for(100ms);
  });
  const fs::path settings = fs::path(os::UserDataDir()) / "SAVES" / "settings.cfg";
  joy::sdl::DetachVirtualStick();
  os::Stop();

  ASSERT_TRUE(menuSeen) << "the menu's picture never showed";
  EXPECT_GT(before.x, 4000) << "the pointer started at the left edge";
  EXPECT_TRUE(leftSeen) << "the stick held left moved the pointer from " << before.x << " to " << after.x;
  EXPECT_EQ(pixelsBefore, 0) << "something was drawn at the left edge before the pointer went there";
  EXPECT_GT(pixelsAfter, 10) << "no pointer drawn at the left edge";
  ASSERT_TRUE(onQuit) << "the pointer never reached the button";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(settings)) << "fire on the button did not leave the aerodrome";
}

}  // namespace
