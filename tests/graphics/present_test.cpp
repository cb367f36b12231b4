// The frame present on a manual clock: its pacing, the stalled-timer
// watchdog, the palette upload and the pointer around the present.
#include <string>
#include <vector>

#include "hardware/displayfixture.h"

namespace {

// The manual clock: each poll of a wait adds a millisecond every `every` polls.
int pollsPerMillisecond = 1;
int polls = 0;
std::uint64_t wallNow = 0;
std::uint64_t wallStep = 0;

void Tick() {
  if (pollsPerMillisecond > 0 && ++polls % pollsPerMillisecond == 0) TimerAddMillisecond(Clock);
}

std::uint64_t Wall() { return wallNow += wallStep; }

class PresentTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    pollsPerMillisecond = 1;
    polls = 0;
    wallNow = 0;
    wallStep = 0;
    PresentHooks h;
    h.idle = &Tick;
    h.wallMillis = &Wall;
    SetPresentHooks(h);
  }
};

TEST_F(PresentTest, FramesLastAtLeastTheBaseStep) {
  struct Case {
    std::uint32_t drawnIn;  // ms since the last frame step when the present starts
    std::uint32_t shownAt;  // ms when the picture went up
    std::uint32_t endsAt;
  } cases[] = {
      {10, 20, 30},  // a quick frame waits for 2 hundredths, then is held to 3
      {0, 20, 30},
      {25, 25, 30},  // past the first wait: shown at once, held to the step
      {45, 45, 45},  // slower than the step: both waits end at once
  };
  ScreenRecord& s = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawnIn);
    ClockReset(Clock);
    Clock.now = c.drawnIn;
    const int before = dd::headless::FramePresents();
    PresentFrame(s);
    EXPECT_EQ(Clock.now.load(), c.endsAt);
    EXPECT_EQ(Clock.lastPresentTime, c.shownAt / 10);
    EXPECT_EQ(dd::headless::FramePresents(), before + 1);
  }
}

TEST_F(PresentTest, AClockStandingStillForTwoSecondsIsFatal) {
  ScreenRecord& s = Open();
  pollsPerMillisecond = 0;  // the timer has died
  wallStep = 100;
  EXPECT_EQ(FatalText([&] { PresentFrame(s); }), "Timer interrupts have died!");
  EXPECT_GE(wallNow, TIMER_DEAD_MILLIS);
  EXPECT_LT(wallNow, TIMER_DEAD_MILLIS + 300);
}

TEST_F(PresentTest, ASlowOrFastPollingClockThatMovesIsNeverFatal) {
  ScreenRecord& s = Open();
  // A millisecond every 1.5 s of real time: slow, but moving.
  pollsPerMillisecond = 15;
  wallStep = 100;
  EXPECT_EQ(FatalText([&] { PresentFrame(s); }), "");
  EXPECT_EQ(Clock.now.load(), 30u);
  // Far more than a million polls inside a healthy 30 ms wait.
  ClockReset(Clock);
  pollsPerMillisecond = 50000;
  wallStep = 0;
  polls = 0;
  EXPECT_EQ(FatalText([&] { PresentFrame(s); }), "");
  EXPECT_GT(polls, 1000000);
}

TEST_F(PresentTest, TwoPaletteChangesInAFrameAreUploadedOnceAfterTheFrameIsShown) {
  ScreenRecord& s = Open();
  PresentFrame(s);  // the start-up mark
  const int sets = dd::headless::PaletteSets();
  std::uint8_t rgb[768] = {};
  rgb[0] = 10;
  SetPalette(s, rgb, 768);
  rgb[0] = 200;
  SetPalette(s, rgb, 768);
  ClockReset(Clock);
  PresentFrame(s);
  EXPECT_EQ(dd::headless::PaletteSets(), sets + 1);
  EXPECT_EQ(s.paletteChanged, 0);
  EXPECT_EQ(dd::headless::PresentedRGB(0, 0), 200u << 16);
  ClockReset(Clock);
  PresentFrame(s);
  EXPECT_EQ(dd::headless::PaletteSets(), sets + 1);
}

std::vector<std::string> calls;

TEST_F(PresentTest, ThePointerIsDrawnIntoTheFrameAndRestoredFromTheBufferThatComesBack) {
  calls.clear();
  PresentHooks h = CurrentPresentHooks();
  static const std::uint8_t codes[] = {0};
  h.pointerImageData = [](ScreenRecord&, std::uint16_t image) {
    calls.push_back("data " + std::to_string(image));
    return codes;
  };
  h.pointerPosition = [](std::int32_t* x, std::int32_t* y) {
    *x = 400;
    *y = 800;
  };
  h.placePointer = [](ScreenRecord&, int save, std::uint16_t, std::int32_t x, std::int32_t y) {
    calls.push_back("place " + std::to_string(save) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  h.drawPointer = [](ScreenRecord& s, const std::uint8_t*, int save) {
    calls.push_back("draw " + std::to_string(save));
    s.origin[20 * 640 + 10] = 0x77;  // the pointer, into the finished frame
  };
  h.restorePointer = [](ScreenRecord&, int save) { calls.push_back("restore " + std::to_string(save)); };
  SetPresentHooks(h);

  ScreenRecord& s = Open();
  WindowNode w;
  MakeWindow(w, s, {0, 800, 0, 800}, 1);
  std::uint8_t* drawnInto = s.origin;
  PresentFrame(s);
  EXPECT_EQ(calls, (std::vector<std::string>{"data 1", "place 0 400,800", "draw 0", "restore 1"}));
  EXPECT_EQ(dd::headless::LastPresented().pixels[20 * 640 + 10], 0x77);
  // The save records alternate with the buffers, and the windows moved to the new drawing buffer.
  EXPECT_EQ(s.pointerSaves[0].current, &s.pointerSaves[1]);
  EXPECT_NE(s.origin, drawnInto);
  EXPECT_EQ(w.origin, s.origin);
}

}  // namespace
