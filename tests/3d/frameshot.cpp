// The sample scene's frame on the sdl backend: what the window shows after
// the present is the frame's own pixels through the screen palette, and the
// frame's pixels are those of the headless golden grab. Needs an X display
// (ctest runs it under xvfb-run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "3d/3dcode.h"
#include "common/goldenpgm.h"
#include "common/samplescene.h"
#include "general/gameclock.h"
#include "graphics/wrapper.h"
#include "hardware/hardpub.h"
#include "platform/osfile.h"
#include "../graphics/sdlwindow.h"

namespace {

void Tick() { TimerAddMillisecond(Clock); }

TEST(FrameShot, TheWindowShowsTheFrameThroughThePalette) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  os::HWND window = nullptr;
  OpenSdlShotWindow("FrameShot", &window);
  if (window == nullptr) return;
  const char* home = std::getenv("XDG_DATA_HOME");
  os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, home ? home : ".");
  {
    sample::Scene scene;
    std::string why;
    ASSERT_TRUE(scene.Open(&why, window)) << why;
    scene.SetEye(sample::Eye::Outside);
    scene.SetTimeOfDay(sample::NOON);
    scene.SettledFrame();
    // The present swaps the buffers: the frame's pixels are taken first.
    const std::vector<std::uint8_t> frame = scene.Pixels();
    const std::vector<std::uint8_t> grab = scene.Grab320();
    const std::vector<std::uint8_t> palette = scene.PaletteBytes();
    PresentHooks hooks;
    hooks.idle = &Tick;
    SetPresentHooks(hooks);
    PresentFrame(scene.Record());

    ShownPicture shown;
    ASSERT_TRUE(shown.Read());
    int differ = 0, checked = 0;
    for (int y = 0; y < 480; y += 3)
      for (int x = 0; x < 640; x += 3) {
        const std::uint8_t i = frame[static_cast<std::size_t>(y * 640 + x)];
        const std::uint32_t want = static_cast<std::uint32_t>(palette[i * 3]) << 16 |
                                   static_cast<std::uint32_t>(palette[i * 3 + 1]) << 8 | palette[i * 3 + 2];
        ++checked;
        if (shown.At(x, y) != want && ++differ <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << ": shown " << std::hex << shown.At(x, y) << ", colour "
                        << std::dec << int(i) << " is " << std::hex << want;
      }
    EXPECT_EQ(differ, 0) << "of " << checked;
    // The same frame as the headless golden check's.
    const std::string path = std::string(SKYDUEL_SOURCE_DIR) + "/tests/3d/golden/frames/outside_day.pgm";
    std::vector<std::uint8_t> want;
    if (golden::ReadPgm(path, 320, 240, want)) {
      EXPECT_EQ(grab, want);
    }
    SetPresentHooks({});
  }
  os::DestroyWindow(window);
  os::Stop();
}

}  // namespace
