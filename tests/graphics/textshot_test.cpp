// The sdl backend's window shows text laid out in a box in two of the data
// kit's fonts and the pointer at a scripted position, checked by colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "general/gameclock.h"
#include "graphics/pointer.h"
#include "graphics/sprites.h"
#include "graphics/textlayout.h"
#include "graphics/wrapper.h"
#include "hardware/hardpub.h"
#include "platform/displaysdl.h"
#include "platform/os.h"
#include "sdlwindow.h"

namespace {

void ShotTick() { TimerAddMillisecond(Clock); }
void ShotPointer(std::int32_t* x, std::int32_t* y) {
  *x = 300 * 40;  // the scripted mouse position, pixel (300, 300)
  *y = 300 * 40;
}

std::vector<std::uint8_t> Sprites(const std::string& name) {
  std::ifstream in(std::string(SKYDUEL_SAMPLE_DATA_DIR) + "/GFX/" + name, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  void* data = bytes.data();
  auto size = static_cast<std::int32_t>(bytes.size());
  FixSpriteOffsets(&data, &size);
  return bytes;
}

TEST(Screenshot, TextInTwoFontsAndThePointer) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  std::vector<std::uint8_t> shade = Sprites("FONT02.FNT"), big = Sprites("FONT0E.FNT"),
                            pointer = Sprites("POINTER.SPR");
  ASSERT_GT(shade.size(), 8u);
  ASSERT_GT(big.size(), 8u);
  ASSERT_GT(pointer.size(), 8u);

  os::HWND window = nullptr;
  OpenSdlShotWindow("TextShot", &window);
  if (window == nullptr) return;
  {
    ScreenRecord s;
    s.display.window = window;
    ASSERT_TRUE(InitDirectDraw(s));
    ASSERT_TRUE(InitScreenMode(s, GetSet{}));
    // 0 black, 15 yellow; 16..31 a red ramp, 32..47 a green ramp.
    std::uint8_t rgb[768] = {};
    rgb[45] = rgb[46] = 255;
    for (int i = 1; i < 16; ++i) {
      rgb[3 * (16 + i)] = static_cast<std::uint8_t>(i * 17);
      rgb[3 * (32 + i) + 1] = static_cast<std::uint8_t>(i * 17);
    }
    SetPalette(s, rgb, 768);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) s.origin[y * s.pitch + x] = 0;

    LogicalPoint r{};
    s.currentFont = shade.data();
    s.colour = 32;  // the shade font's values 1..15 become 33..47
    JustifyTextInBox(r, s, {800, 800}, {16000, 2400}, 0x00,
                     "Squadron orders: patrol the lines at dawn and return by noon.");
    s.currentFont = big.data();
    JustifyTextInBox(r, s, {800, 4000}, {16000, 2400}, 0x10, "Victory!");
    s.currentFont = nullptr;

    UsePointerFile(s, pointer.data());
    PresentHooks hooks;
    hooks.idle = &ShotTick;
    SetPresentHooks(hooks);
    InstallPointerHooks(ShotPointer);
    PresentFrame(s);

    ShownPicture picture;
    ASSERT_TRUE(picture.Read());
    auto shown = [&](int x, int y) { return picture.At(x, y); };
    // Green ink only in the first box, red only in the second, black elsewhere.
    int green = 0, red = 0, stray = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 640; ++x) {
        const std::uint32_t c = shown(x, y);
        const bool box1 = x >= 20 && x < 420 && y >= 20 && y < 80, box2 = x >= 20 && x < 420 && y >= 100 && y < 160;
        if (c == 0) continue;
        if ((c & 0xFF00FF) == 0 && box1)
          ++green;
        else if ((c & 0x00FFFF) == 0 && box2)
          ++red;
        else
          ++stray;
      }
    EXPECT_GT(green, 200);
    EXPECT_GT(red, 100);
    EXPECT_EQ(stray, 0);
    // The arrow: yellow inside, its black outline at the hotspot, nothing beside it.
    EXPECT_EQ(shown(302, 306), 0xFFFF00u);
    EXPECT_EQ(shown(300, 300), 0x000000u);
    EXPECT_EQ(shown(330, 306), 0x000000u);
    ReleasePointer(s);
    SetPresentHooks({});
    CloseDirectDraw(s);
  }
  os::DestroyWindow(window);
  os::Stop();
}

}  // namespace
