// The pointer on the headless display: drawn into the frame by the present,
// moved between frames on the visible surface, and taken out without trace.
#include "graphics/pointer.h"

#include <random>

#include "drawfixture.h"
#include "hardware/displayfixture.h"

namespace {

std::int32_t pointerX = 0, pointerY = 0;
void Position(std::int32_t* x, std::int32_t* y) {
  *x = pointerX;
  *y = pointerY;
}

// Image 1: 4 x 3 with a transparent run; image 2 a single pixel.
std::vector<std::uint8_t> PointerFile() {
  SpriteImage arrow{0, 1, 3, 4, {0x03, 200, 201, 202, 203, 0x80, 1, 0x01, 204, 205, 0x00, 206, 0x80, 2}};
  return BuildSprites(3, {Block(1, 1, 0), arrow, Block(1, 1, 99)});
}

void Tick() { TimerAddMillisecond(Clock); }

class PointerTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    PresentHooks h;
    h.idle = &Tick;
    SetPresentHooks(h);
  }
  void TearDown() override {
    if (screen != nullptr) ReleasePointer(*screen);
    DisplayFixture::TearDown();
  }
  // Both buffers hold the same pattern before the pointer shows.
  ScreenRecord& Patterned() {
    ScreenRecord& s = Open();
    for (int pass = 0; pass < 2; ++pass) {
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) PixelOf(s, x, y)[0] = static_cast<std::uint8_t>((x * 3 + y * 5) % 190);
      PresentFrame(s);
    }
    return s;
  }
  static std::uint8_t Pattern(int x, int y) { return static_cast<std::uint8_t>((x * 3 + y * 5) % 190); }
  // The visible picture equals the pattern with the arrow's pixels at (px, py) only.
  static int Differences(const std::vector<std::uint8_t>& pixels, int px, int py) {
    static const int cells[3][4] = {{200, 201, 202, 203}, {-1, -1, 204, 205}, {206, -1, -1, -1}};
    int bad = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        int want = Pattern(x, y);
        const int cx = x - (px - 1), cy = y - py;
        if (cx >= 0 && cx < 4 && cy >= 0 && cy < 3 && cells[cy][cx] >= 0) want = cells[cy][cx];
        bad += pixels[static_cast<std::size_t>(y * 640 + x)] != want;
      }
    return bad;
  }
  std::vector<std::uint8_t> file = PointerFile();
};

TEST_F(PointerTest, PresentDrawsThePointerAndLeavesNoTraceInTheFrame) {
  for (std::uint16_t mode : {BufferFlip, BufferBlit}) {
    SCOPED_TRACE(mode);
    ScreenRecord& s = Patterned();
    s.bufferingMode = mode;
    UsePointerFile(s, file.data());
    InstallPointerHooks(Position);
    std::mt19937 rng(7);
    for (int i = 0; i < 25; ++i) {
      // Half the walk runs off the edges of the screen.
      pointerX = static_cast<std::int32_t>(rng() % 700) * 40 - 1200;
      pointerY = static_cast<std::int32_t>(rng() % 500) * 40 - 400;
      PresentFrame(s);
      EXPECT_EQ(Differences(dd::headless::LastPresented().pixels, pointerX / 40, pointerY / 40), 0) << i;
      for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 3) ASSERT_EQ(PixelOf(s, x, y)[0], Pattern(x, y)) << x << "," << y;
    }
    ReleasePointer(s);
    screen->next = nullptr;
    screen.reset();
  }
}

TEST_F(PointerTest, MovePointerBetweenFramesRestoresBeforeItDraws) {
  ScreenRecord& s = Patterned();
  UsePointerFile(s, file.data());
  InstallPointerHooks(Position);
  pointerX = 4000;
  pointerY = 4000;
  PresentFrame(s);
  std::mt19937 rng(3);
  int lastX = 100, lastY = 100;
  for (int i = 0; i < 40; ++i) {
    // Small steps (overlapping rows) and jumps, some off the screen.
    const int nx = i % 3 == 0 ? static_cast<int>(rng() % 660) - 10 : lastX + static_cast<int>(rng() % 5) - 2;
    const int ny = i % 3 == 0 ? static_cast<int>(rng() % 500) - 10 : lastY + static_cast<int>(rng() % 3) - 1;
    MovePointer(s, nx * 40, ny * 40, 0);
    lastX = nx;
    lastY = ny;
    // The visible surface holds one pointer. Shown by two refreshes of a
    // corner pixel written and put back, past the display's refresh throttle.
    os::headless::AdvanceTime(20);
    const std::uint32_t corner = HwPlotPixel(s, 639, 479, 0);
    os::headless::AdvanceTime(20);
    HwPlotPixel(s, 639, 479, static_cast<std::uint8_t>(corner));
    os::headless::AdvanceTime(20);
    HwPlotPixel(s, 639, 479, static_cast<std::uint8_t>(corner));
    ASSERT_EQ(Differences(dd::headless::LastPresented().pixels, lastX, lastY), 0) << i;
  }
}

// A move between frames is a burst of writes to the visible surface: nothing
// of it shows until it is over, and then the whole move at once.
TEST_F(PointerTest, AMoveBetweenFramesShowsWholeOnceItIsOver) {
  ScreenRecord& s = Patterned();
  UsePointerFile(s, file.data());
  InstallPointerHooks(Position);
  pointerX = 4000;
  pointerY = 4000;
  PresentFrame(s);
  os::headless::AdvanceTime(dd::kRefreshMillis);
  const int before = dd::headless::Refreshes();
  MovePointer(s, 200 * 40, 150 * 40, 0);
  EXPECT_EQ(dd::headless::Refreshes(), before);  // never the move half done
  EXPECT_EQ(Differences(dd::headless::LastPresented().pixels, 100, 100), 0);
  os::headless::AdvanceTime(dd::kQuietMillis);
  LockScreenSurface(s, false);  // the next display call
  UnlockScreenSurface(s);
  EXPECT_EQ(dd::headless::Refreshes(), before + 1);
  EXPECT_EQ(Differences(dd::headless::LastPresented().pixels, 200, 150), 0);
}

TEST_F(PointerTest, ImagesOutsideTheFileOrTooBigAreRefused) {
  ScreenRecord& s = Open();
  UsePointerFile(s, file.data());
  EXPECT_EQ(PointerImageData(s, 3), nullptr);
  EXPECT_EQ(PointerImageData(s, 60000), nullptr);
  EXPECT_NE(PointerImageData(s, 1), nullptr);
  s.pointerSaves[0].bufferSize = 4;
  EXPECT_NE(FatalText([&] { PointerImageData(s, 1); }).find("Mouse character too big for buffer!"), std::string::npos);
}

TEST_F(PointerTest, MoveDoesNothingAtSixteenBits) {
  ScreenRecord& s = Open();
  UsePointerFile(s, file.data());
  s.bytesPerPixel = 2;
  const PointerSave* before = s.pointerSaves[0].current;
  MovePointer(s, 400, 400, 0);
  EXPECT_EQ(s.pointerSaves[0].current, before);
  s.bytesPerPixel = 1;
}

}  // namespace
