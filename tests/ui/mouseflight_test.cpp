// Mouse flight's source: the mouse's movements move the stick from the
// middle, wherever the pointer was when the flight started.
#include <gtest/gtest.h>

#include "input/keytests.h"
#include "ui/mouseflight.h"

namespace {

// The view of a 640 x 480 screen under one bar row, in logical units.
constexpr std::int32_t kWidth = 25600, kHeight = 18400;

PointerFlightInput Read() {
  PointerFlightInput in;
  EXPECT_TRUE(ReadMouseFlight(in));
  return in;
}

TEST(MouseFlight, TheStickStartsInTheMiddleAndFollowsTheMouseWithinFullDeflection) {
  // The click that started the flight was far from the centre.
  *MousePosition() = {16000, 8160};
  StartMouseFlight();
  SetMouseFlightView(0, 800, kWidth, kHeight);
  PointerFlightInput in = Read();
  EXPECT_EQ(in.x, 0);
  EXPECT_EQ(in.y, 0);
  // The button's release lands where the click was: still the middle.
  *MousePosition() = {16000, 8160};
  in = Read();
  EXPECT_EQ(in.x, 0);
  EXPECT_EQ(in.y, 0);
  // A sixteenth of the width right and of the height up.
  *MousePosition() = {16000 + kWidth / 16, 8160 - kHeight / 16};
  in = Read();
  EXPECT_EQ(in.x, 2048);
  EXPECT_EQ(in.y, -2048);
  // Far on: full deflection is a quarter of the view, and no more ...
  *MousePosition() = {25000, 0};
  in = Read();
  EXPECT_EQ(in.x, 8192);
  EXPECT_EQ(in.y, -8192);
  // ... so a move back tells at once.
  *MousePosition() = {25000 - kWidth / 16, 0};
  in = Read();
  EXPECT_EQ(in.x, 6144);
  EXPECT_EQ(in.y, -8192);
  // A new flight starts in the middle again.
  StartMouseFlight();
  SetMouseFlightView(0, 800, kWidth, kHeight);
  in = Read();
  EXPECT_EQ(in.x, 0);
  EXPECT_EQ(in.y, 0);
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
