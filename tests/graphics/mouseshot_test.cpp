// The mouse and the window as a player meets them on the sdl backend: mouse
// positions arrive in pixels of the display mode whatever the window's size
// and scaling, the desktop's cursor is hidden as the pointer comes in, the
// window shows its last picture again after an expose or a resize, and a
// pointer moved between frames shows whole once the move is over. Needs an
// X display (ctest runs it under xvfb-run, also at 1920 x 1080).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "drawfixture.h"
#include "general/gameclock.h"
#include "shell/winmain.h"
#include "graphics/draw2d.h"
#include "graphics/pointer.h"
#include "graphics/wrapper.h"
#include "hardware/hardpub.h"
#include "input/keytests.h"
#include "platform/displaysdl.h"
#include "platform/os.h"
#include "platform/osfile.h"
#include "sdlwindow.h"

namespace {

void Tick() { TimerAddMillisecond(Clock); }

class MouseShot : public ::testing::Test {
 public:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    os::SetExitThrows(true);
    ResetShellForTests();
    ClockReset(Clock);
    PresentHooks hooks;
    hooks.idle = &Tick;  // no timer runs here
    SetPresentHooks(hooks);
  }
  void TearDown() override {
    if (screen != nullptr) {
      FreeWindow(whole);
      CloseDirectDraw(*screen);
      screen.reset();
    }
    Screen = nullptr;
    if (window != nullptr) os::DestroyWindow(window);
    window = nullptr;
    SetPresentHooks({});
    os::Stop();
    // The private directories OpenSdlShotWindow made.
    if (const char* dir = std::getenv("XDG_DATA_HOME");
        dir != nullptr && std::strncmp(dir, "/tmp/skyduelMouse", 17) == 0)
      std::filesystem::remove_all(dir);
  }

  // The shell's own window procedure on the sdl backend, a 640 x 480 x 8
  // screen with a picture shown: left half colour 1 (red), right half 2 (green).
  void Open(bool windowed, const char* scale = "fit") {
    OpenSdlShotWindow("Mouse", &window, WndProc, windowed, scale);
    ASSERT_NE(window, nullptr);
    Shell.window = window;
    screen = std::make_unique<ScreenRecord>();
    Screen = screen.get();
    screen->display.window = window;
    ASSERT_TRUE(InitDirectDraw(*screen));
    ASSERT_TRUE(InitScreenMode(*screen, GetSet{}));
    std::uint8_t rgb[768] = {};
    rgb[3] = 255;                      // 1 red
    rgb[7] = 255;                      // 2 green
    rgb[9] = rgb[10] = rgb[11] = 255;  // 3 white
    SetPalette(*screen, rgb, 768);
    MakeWindow(whole, *screen, {0, SCREEN_LOGICAL_WIDTH, 0, SCREEN_LOGICAL_HEIGHT}, 1);
    DrawAndPresent();
  }

  // Each buffer of the flip chain is drawn before it is shown.
  void DrawAndPresent() {
    SetColour(whole, 1);
    whole.FillRect(0, 0, 12800, 19200);
    SetColour(whole, 2);
    whole.FillRect(12800, 0, 12800, 19200);
    PresentFrame(*screen);
    Pump();
  }

  void Pump() {
    os::MSG msg;
    while (os::PeekMessage(&msg, os::PM_REMOVE)) os::DispatchMessage(&msg);
  }

  SDL_Window* Native() const { return static_cast<SDL_Window*>(os::NativeWindow(window)); }

  // A mouse move at window position (x, y), as SDL reports one; returns
  // where the pointer lands in logical units.
  ScreenXY MoveTo(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(Native());
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    Pump();
    return {keytests::hitqueueui->pointer.x, keytests::hitqueueui->pointer.y};
  }

  void Resize(int w, int h) {
    SDL_SetWindowSize(Native(), w, h);
    for (int i = 0; i < 50; ++i) {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(Native(), &ww, &wh);
      Pump();
      if (ww == w && wh == h) break;
      SDL_Delay(10);
    }
    Pump();
  }

  void Window(int* w, int* h) { SDL_GetWindowSize(Native(), w, h); }

  os::HWND window = nullptr;
  std::unique_ptr<ScreenRecord> screen;
  WindowNode whole;
};

struct Point {
  int x, y;    // in the window
  int px, py;  // the mode pixel it stands for
};

void ExpectLands(MouseShot& t, const std::vector<Point>& points, const char* what) {
  for (const Point& p : points) {
    const ScreenXY at = t.MoveTo(p.x, p.y);
    EXPECT_EQ(at.x, p.px * 40) << what << ": " << p.x << "," << p.y;
    EXPECT_EQ(at.y, p.py * 40) << what << ": " << p.x << "," << p.y;
  }
}

TEST_F(MouseShot, WindowedThenResizedPositionsArriveInModePixels) {
  Open(true);
  int w = 0, h = 0;
  Window(&w, &h);
  ASSERT_EQ(w, 640);
  ExpectLands(*this, {{0, 0, 0, 0}, {320, 240, 320, 240}, {639, 479, 639, 479}}, "640 x 480 window");

  Resize(1280, 960);
  Window(&w, &h);
  if (w != 1280 || h != 960) GTEST_SKIP() << "the window manager kept the window at " << w << "x" << h;
  ExpectLands(*this, {{640, 480, 320, 240}, {1279, 959, 639, 479}, {1, 1, 0, 0}}, "resized to 1280 x 960");

  // Bars above and below: a position in them lands on the edge row.
  Resize(800, 700);
  Window(&w, &h);
  if (w != 800 || h != 700) GTEST_SKIP() << "the window manager kept the window at " << w << "x" << h;
  ExpectLands(*this, {{400, 350, 320, 240}, {400, 10, 320, 0}, {799, 690, 639, 479}}, "resized to 800 x 700");
}

TEST_F(MouseShot, AResizeMapsTheRestingMouseAgainAtOnce) {
  // The mouse rests at the window's (320, 240) through two resizes: the
  // pointer (and so what a click would hit) follows the new mapping without
  // waiting for the mouse to move.
  Open(true);
  // The X server's own pointer is put there too, so that nothing it reports
  // later (an enter, a move) disagrees with the resting position.
  SDL_WarpMouseInWindow(Native(), 320, 240);
  const ScreenXY at = MoveTo(320, 240);
  EXPECT_EQ(at.x, 320 * 40);
  EXPECT_EQ(at.y, 240 * 40);
  struct Case {
    int w, h;
    int px, py;  // the mode pixel (320, 240) of the window stands for then
  } cases[] = {{1280, 960, 160, 120}, {960, 720, 213, 160}};
  for (const Case& c : cases) {
    Resize(c.w, c.h);
    int w = 0, h = 0;
    Window(&w, &h);
    if (w != c.w || h != c.h) GTEST_SKIP() << "the window manager kept the window at " << w << "x" << h;
    EXPECT_EQ(keytests::hitqueueui->pointer.x, c.px * 40) << c.w << "x" << c.h;
    EXPECT_EQ(keytests::hitqueueui->pointer.y, c.py * 40) << c.w << "x" << c.h;
  }
}

TEST_F(MouseShot, IntegerScalingFramesThePictureAndMapsThroughIt) {
  Open(true, "integer");
  Resize(1400, 1000);
  int w = 0, h = 0;
  Window(&w, &h);
  if (w != 1400 || h != 1000) GTEST_SKIP() << "the window manager kept the window at " << w << "x" << h;
  // Twice the mode (1280 x 960) centred: bars of 60 at the sides, 20 above and below.
  ExpectLands(*this, {{60, 20, 0, 0}, {700, 500, 320, 240}, {1339, 979, 639, 479}, {5, 5, 0, 0}, {1395, 995, 639, 479}},
              "integer scaling in 1400 x 1000");
  ShownPicture shown;
  ASSERT_TRUE(shown.Read());
  EXPECT_EQ(shown.pixels[static_cast<std::size_t>(500 * shown.width + 30)] & 0xFFFFFF, 0u);  // the bar
  EXPECT_EQ(shown.pixels[static_cast<std::size_t>(500 * shown.width + 70)] & 0xFFFFFF, 0xFF0000u);
}

TEST_F(MouseShot, FullScreenPositionsArriveInModePixels) {
  Open(false);
  int w = 0, h = 0;
  Window(&w, &h);
  if (w == 1920 && h == 1080) {
    // 1440 x 1080 between bars of 240: the screen's centre is the mode's.
    ExpectLands(*this, {{960, 540, 320, 240}, {240, 0, 0, 0}, {10, 540, 0, 240}, {1910, 1079, 639, 479}},
                "full screen 1920 x 1080");
  } else if (w == 1024 && h == 768) {
    ExpectLands(*this, {{512, 384, 320, 240}, {1023, 767, 639, 479}, {0, 0, 0, 0}}, "full screen 1024 x 768");
  } else {
    GTEST_SKIP() << "a desktop of " << w << "x" << h;
  }
}

TEST_F(MouseShot, TheDesktopCursorHidesAsThePointerComesIn) {
  Open(true);
  SDL_ShowCursor(SDL_ENABLE);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_ENTER;
  e.window.windowID = SDL_GetWindowID(Native());
  SDL_PushEvent(&e);
  Pump();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  // Also when the first sign of the pointer is a move.
  e.window.event = SDL_WINDOWEVENT_LEAVE;
  SDL_PushEvent(&e);
  Pump();
  SDL_ShowCursor(SDL_ENABLE);
  MoveTo(100, 100);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(MouseShot, AnExposedOrResizedWindowShowsItsLastPictureAgain) {
  Open(true);
  ShownPicture shown;
  ASSERT_TRUE(shown.Read());
  EXPECT_EQ(shown.At(100, 100), 0xFF0000u);
  // Something wipes the window; no frame follows (the program runs none
  // while inactive), but the window system asks for a repaint.
  SDL_Renderer* r = SDL_GetRenderer(Native());
  ASSERT_NE(r, nullptr);
  SDL_SetRenderDrawColor(r, 0, 0, 255, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  ASSERT_TRUE(shown.Read());
  ASSERT_EQ(shown.At(100, 100), 0x0000FFu);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  e.window.windowID = SDL_GetWindowID(Native());
  SDL_PushEvent(&e);
  Pump();
  ASSERT_TRUE(shown.Read());
  EXPECT_EQ(shown.At(100, 100), 0xFF0000u);
  EXPECT_EQ(shown.At(500, 100), 0x00FF00u);

  Resize(1280, 960);
  int w = 0, h = 0;
  Window(&w, &h);
  if (w != 1280 || h != 960) GTEST_SKIP() << "the window manager kept the window at " << w << "x" << h;
  ASSERT_TRUE(shown.Read());
  ASSERT_EQ(shown.width, 1280);
  EXPECT_EQ(shown.At(100, 100), 0xFF0000u);
  EXPECT_EQ(shown.At(630, 470), 0x00FF00u);
}

TEST_F(MouseShot, APointerMovedBetweenFramesShowsWholeOnceTheMoveIsOver) {
  Open(true);
  // Pointer image 1: a white 8 x 8 block with its hotspot at its top left.
  const std::vector<std::uint8_t> file = BuildSprites(3, {Block(8, 8, 3, 0, 0), Block(8, 8, 3, 0, 0)});
  UsePointerFile(*screen, file.data());
  static ScreenXY at;
  at = {100 * 40, 100 * 40};
  InstallPointerHooks([](std::int32_t* x, std::int32_t* y) {
    *x = at.x;
    *y = at.y;
  });
  DrawAndPresent();
  ShownPicture shown;
  ASSERT_TRUE(shown.Read());
  ASSERT_EQ(shown.At(103, 103), 0xFFFFFFu);

  MovePointer(*screen, 200 * 40, 150 * 40, 0);
  os::Sleep(dd::kRefreshMillis + 5);  // the loop's next idle point
  ASSERT_TRUE(shown.Read());
  for (int y = 150; y < 158; ++y)
    for (int x = 200; x < 208; ++x) ASSERT_EQ(shown.At(x, y), 0xFFFFFFu) << x << "," << y;
  for (int y = 100; y < 108; ++y)
    for (int x = 100; x < 108; ++x) ASSERT_EQ(shown.At(x, y), 0xFF0000u) << x << "," << y;
  SetPresentHooks({});
  ReleasePointer(*screen);
}

// The program as it starts: its own window, palette and pointer. Two frames
// run; the pointer is moved to the middle of the window between them.
int startFrames = 0;
ShownPicture startShot;
bool StartShotFrame() {
  PresentFrame(*Screen);
  if (++startFrames == 1) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(os::NativeWindow(Shell.window)));
    e.motion.x = 320;
    e.motion.y = 240;
    SDL_PushEvent(&e);
    return true;
  }
  EXPECT_TRUE(startShot.Read());
  return false;
}

TEST(StartShot, TheRunningProgramShowsItsPointerInTheScreenPalette) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  std::string dir = "/tmp/skyduelStartXXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  os::ResetPathsForTests();
  os::SetExitThrows(true);
  ResetShellForTests();
  ClockReset(Clock);
  SetPresentHooks({});
  os::Options options;
  options.windowed = true;
  std::string why;
  ASSERT_TRUE(os::Start(options, &why)) << why;
  os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, dir);
  SetFrameFunction(StartShotFrame);
  EXPECT_EQ(WinMain("", os::SW_SHOWNORMAL), 0);
  SetFrameFunction(nullptr);
  os::Stop();
  std::filesystem::remove_all(dir);
  ASSERT_EQ(startFrames, 2);
  ASSERT_FALSE(startShot.pixels.empty());
  // Not black on black: the pointer's light body stands at the window's middle.
  int light = 0, lit = 0;
  for (int y = 230; y < 270; ++y)
    for (int x = 310; x < 350; ++x) {
      const std::uint32_t c = startShot.At(x, y);
      light += (c & 0xFF) >= 0xC0 && ((c >> 8) & 0xFF) >= 0xC0 && (c >> 16) >= 0xC0;
    }
  for (std::uint32_t p : startShot.pixels) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GT(light, 10);
  EXPECT_GT(lit, 10);
}

}  // namespace
