// The sdl backend's window shows a test pattern drawn through a drawing
// window: the window's pixels are read back and compared by colour at known
// points. Needs an X display (ctest runs it under xvfb-run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "general/gameclock.h"
#include "graphics/wrapper.h"
#include "hardware/hardpub.h"
#include "platform/displaysdl.h"
#include "platform/os.h"
#include "sdlwindow.h"

namespace {

void Tick() { TimerAddMillisecond(Clock); }

std::uint8_t* PixelOf(const WindowNode& w, int x, int y) {
  return reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(w.origin) +
                                         static_cast<std::uintptr_t>(y * w.pitch + x * w.bytesPerPixel));
}

TEST(Screenshot, TheWindowShowsWhatWasDrawnThroughADrawingWindow) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  os::HWND window = nullptr;
  OpenSdlShotWindow("Shot", &window);
  if (window == nullptr) return;

  {
    ScreenRecord s;
    s.display.window = window;
    ASSERT_TRUE(InitDirectDraw(s));
    ASSERT_TRUE(InitScreenMode(s, GetSet{}));
    std::uint8_t rgb[768] = {};
    const std::uint32_t colours[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int i = 0; i < 5; ++i) {
      rgb[i * 3] = static_cast<std::uint8_t>(colours[i] >> 16);
      rgb[i * 3 + 1] = static_cast<std::uint8_t>(colours[i] >> 8);
      rgb[i * 3 + 2] = static_cast<std::uint8_t>(colours[i]);
    }
    SetPalette(s, rgb, 768);

    // A window of 320 x 240 pixels at (160, 120): its four quadrants red,
    // green, blue and white; the rest of the screen stays black.
    WindowNode w;
    MakeWindow(w, s, {6400, 12800, 4800, 9600}, 1);
    for (int y = w.y; y <= w.bottom; ++y)
      for (int x = w.x; x <= w.right; ++x) {
        const bool right = x >= w.x + w.width / 2, lower = y >= w.y + w.height / 2;
        *PixelOf(w, x, y) = static_cast<std::uint8_t>(1 + (right ? 1 : 0) + (lower ? 2 : 0));
      }

    PresentHooks hooks;
    hooks.idle = &Tick;  // the manual clock: no timer runs here
    SetPresentHooks(hooks);
    PresentFrame(s);

    ShownPicture picture;
    ASSERT_TRUE(picture.Read());
    auto shown = [&](int x, int y) { return picture.At(x, y); };
    struct Point {
      int x, y;
      std::uint32_t colour;
    } points[] = {
        {200, 150, 0xFF0000}, {440, 150, 0x00FF00}, {200, 330, 0x0000FF}, {440, 330, 0xFFFFFF},
        {160, 120, 0xFF0000}, {479, 359, 0xFFFFFF},  // the window's first and last pixels
        {159, 120, 0x000000}, {480, 359, 0x000000}, {10, 10, 0x000000},   {630, 470, 0x000000},
    };
    for (const Point& p : points)
      EXPECT_EQ(shown(p.x, p.y), p.colour)
          << p.x << "," << p.y << " in a window of " << picture.width << "x" << picture.height;
    FreeWindow(w);
    CloseDirectDraw(s);
  }
  os::DestroyWindow(window);
  os::Stop();
}

}  // namespace
