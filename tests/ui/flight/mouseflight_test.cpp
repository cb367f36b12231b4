// Mouse flight's source: the mouse's movements move the stick from the
// middle, wherever the pointer was when the flight started.
#include <gtest/gtest.h>

#include "input/keytests.h"
#include "platform/os.h"
#include "ui/flight/mouseflight.h"

namespace {

// The view of a 640 x 480 screen with no bar rows, in logical units (40 a
// pixel without a screen).
constexpr std::int32_t kWidth = 25600, kHeight = 19200, kUnit = 40;

PointerFlightInput Read() {
  PointerFlightInput in;
  EXPECT_TRUE(ReadMouseFlight(in));
  return in;
}

// The mouse at a window pixel, as the window's message brings it.
void MouseAt(std::int32_t x, std::int32_t y) {
  KeyTests.MouseMessage(os::WM_MOUSEMOVE, 0, static_cast<os::LPARAM>(x | (y << 16)));
}

TEST(MouseFlight, TheStickStartsInTheMiddleAndFollowsTheMouseWithinFullDeflection) {
  // The click that started the flight was far from the centre.
  MouseAt(400, 204);
  StartMouseFlight();
  SetMouseFlightView(0, 0, kWidth, kHeight);
  PointerFlightInput in = Read();
  EXPECT_EQ(in.x, 0);
  EXPECT_EQ(in.y, 0);
  // The button's release lands where the click was: still the middle.
  MouseAt(400, 204);
  in = Read();
  EXPECT_EQ(in.x, 0);
  EXPECT_EQ(in.y, 0);
  // A sixteenth of the width right and of the height up.
  MouseAt(400 + kWidth / 16 / kUnit, 204 - kHeight / 16 / kUnit);
  in = Read();
  EXPECT_EQ(in.x, 2048);
  EXPECT_EQ(in.y, -2048);
  // Far on: full deflection is a quarter of the view, and no more ...
  MouseAt(625, 0);
  in = Read();
  EXPECT_EQ(in.x, 8192);
  EXPECT_EQ(in.y, -8192);
  // ... so a move back tells at once.
  MouseAt(625 - kWidth / 16 / kUnit, 0);
  in = Read();
  EXPECT_EQ(in.x, 6144);
  EXPECT_EQ(in.y, -8192);
  // A new flight starts in the middle again.
  StartMouseFlight();
  SetMouseFlightView(0, 0, kWidth, kHeight);
  in = Read();
  EXPECT_EQ(in.x, 0);
  EXPECT_EQ(in.y, 0);
  StopMouseFlight();
}

TEST(MouseFlight, OnlyTheMouseMovesTheStickAndAHandBackCentresIt) {
  MouseAt(320, 240);
  StartMouseFlight();
  SetMouseFlightView(0, 0, kWidth, kHeight);
  // The pointer put elsewhere by the program (a focus, the middle of a new
  // sheet, a device's pointer axes) is no movement of the mouse.
  *MousePosition() = {25598, 0};
  PointerFlightInput in = Read();
  EXPECT_EQ(in.x, 0);
  EXPECT_EQ(in.y, 0);
  // The mouse moved from where it was, not from where the pointer was put.
  MouseAt(320 + kWidth / 16 / kUnit, 240);
  in = Read();
  EXPECT_EQ(in.x, 2048);
  EXPECT_EQ(in.y, 0);
  // Over a sheet the mouse points at its close control and clicks; the
  // flight given back has the stick in the middle, and moves on from there.
  MouseAt(614, 60);
  CentreMouseFlight();
  in = Read();
  EXPECT_EQ(in.x, 0);
  EXPECT_EQ(in.y, 0);
  MouseAt(614, 60 + kHeight / 16 / kUnit);
  in = Read();
  EXPECT_EQ(in.x, 0);
  EXPECT_EQ(in.y, 2048);
  StopMouseFlight();
}

TEST(MouseFlight, TheButtonIsTheFireButton) {
  StartMouseFlight();
  EXPECT_FALSE(Read().leftButton);
  MouseFlightButton(true);
  EXPECT_TRUE(Read().leftButton);
  MouseFlightButton(false);
  EXPECT_FALSE(Read().leftButton);
  StopMouseFlight();
}

}  // namespace
