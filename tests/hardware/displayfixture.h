// A screen record on the headless display, as start-up makes it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "general/gameclock.h"
#include "general/winerror.h"
#include "graphics/wrapper.h"
#include "hardware/hardpub.h"
#include "platform/displayheadless.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "common/fataltext.h"

class DisplayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    os::SetExitThrows(true);
    ResetFatalState();
    os::Options options;
    options.headless = true;
    std::string why;
    ASSERT_TRUE(os::Start(options, &why)) << why;
    os::headless::Reset();
    dd::headless::Reset();
    ClockReset(Clock);
    SetRenderer3DHooks({});
    SetPresentHooks({});
    BindShellMinimised(nullptr);
    SetPolygonLimitsRelease(nullptr);
    HiColour.tag = -2;
  }

  void TearDown() override {
    // Windows made on a test's stack are gone by now: forget them before the
    // record closes the display (which would move them).
    if (screen != nullptr) screen->next = nullptr;
    screen.reset();
    dd::headless::Reset();
    os::Stop();
    ResetFatalState();
  }

  // InitDirectDraw and InitScreenMode, as start-up runs them.
  ScreenRecord& Open() {
    screen = std::make_unique<ScreenRecord>();
    InitDirectDraw(*screen);
    EXPECT_TRUE(InitScreenMode(*screen, GetSet{}));
    return *screen;
  }

  // The text of the fatal error that `f` ends in ("" when it returns).
  template <typename F>
  std::string FatalText(F f) {
    return FatalTextOf(f);
  }

  // Pixel (x, y) of a window, as the drawing code reaches it.
  static std::uint8_t* PixelOf(const WindowNode& w, int x, int y) {
    return reinterpret_cast<std::uint8_t*>(
        reinterpret_cast<std::uintptr_t>(w.origin) +
        static_cast<std::uintptr_t>(static_cast<std::intptr_t>(y) * w.pitch +
                                    static_cast<std::intptr_t>(x) * w.bytesPerPixel));
  }

  // Writes `value` into every pixel of a window's rectangle.
  static void FillWindow(const WindowNode& w, std::uint8_t value) {
    for (int y = w.y; y <= w.bottom; ++y)
      for (int x = w.x; x <= w.right; ++x)
        for (int b = 0; b < w.bytesPerPixel; ++b) PixelOf(w, x, y)[b] = value;
  }

  std::unique_ptr<ScreenRecord> screen;
};
