// Mouse flight: the pointer's offset from the view's centre steers the
// aileron and the elevator while no stick axis does, and its left button is
// the fire key.
#include <gtest/gtest.h>

#include "H/keyval3d.h"
#include "controlsfixture.h"
#include "input/keytests.h"
#include "movecode/flycontrols.h"

namespace {

PointerFlightInput pointer;
bool pointerPresent = true;
int pointerReads = 0;
bool TestPointer(PointerFlightInput& out) {
  ++pointerReads;
  out = pointer;
  return pointerPresent;
}

class MouseFlightTest : public ControlsSimTest {
 protected:
  void SetUp() override {
    ControlsSimTest::SetUp();
    pointer = PointerFlightInput{};
    pointerPresent = true;
    pointerReads = 0;
    SetPointerFlightSource(TestPointer);
  }
  void TearDown() override {
    SetPointerFlightSource(nullptr);
    ControlsSimTest::TearDown();
  }
  static bool Fire() { return KeyPressedOrHeld(KeyTests, SHOOT); }
};

}  // namespace

TEST_F(MouseFlightTest, TheOffsetFromTheCentreIsTheStick) {
  AirItem& a = Aircraft(0, 100000, 0);
  // Until the mouse first moves the keys fly, with their trim: a player who
  // never touches it is a keyboard pilot, not one holding a centred stick.
  TheFlightModel.keyboardStick = 1;
  a.aileron = a.elevator = 123;
  Frame(a);
  EXPECT_EQ(TheFlightModel.keyboardStick, 1);
  struct Case {
    std::int32_t x, y;  // fractions of the view, 32768 the whole
    std::int16_t aileron, elevator;
  };
  const Case cases[] = {
      {8192, 0, 32767, 0},              // a quarter of the width right: full right
      {0, 0, 0, 0},                     // back to the centre
      {-8192, 0, -32767, 0},            // and left
      {0, -8192, 0, 32767},             // a quarter of the height up: stick full forward
      {0, 8192, 0, -32767},             // down: full back
      {4096, -2048, 16383, 8191},       // part way, in proportion
      {16384, 16384, 32767, -32767},    // half the view away: clamped
      {-30000, -30000, -32767, 32767},  // beyond the view: clamped
  };
  for (const Case& c : cases) {
    pointer.x = c.x;
    pointer.y = c.y;
    a.aileron = a.elevator = 123;
    Frame(a);
    EXPECT_EQ(a.aileron, c.aileron) << c.x << ", " << c.y;
    EXPECT_EQ(a.elevator, c.elevator) << c.x << ", " << c.y;
    EXPECT_EQ(TheFlightModel.keyboardStick, 0);
  }
  EXPECT_EQ(pointerReads, 9);  // once a frame
}

TEST_F(MouseFlightTest, ABoundStickAxisOrAHeldKeyWins) {
  AirItem& a = Aircraft(0, 100000, 0);
  pointer.x = 8192;
  pointer.y = 8192;
  pointer.leftButton = true;
  // A stick axis on either control takes the pointer out altogether.
  axisValues[AU_AILERON] = 16384;
  Frame(a);
  EXPECT_EQ(a.aileron, 16383);
  EXPECT_EQ(a.elevator, 0);
  EXPECT_FALSE(Fire());
  axisValues[AU_AILERON] = AXIS_NOVALUE;
  axisValues[AU_ELEVATOR] = -16384;
  Frame(a);
  EXPECT_EQ(a.aileron, 0);
  EXPECT_EQ(a.elevator, 16383);
  EXPECT_FALSE(Fire());
  // A held key steers its own control; the pointer keeps the other.
  axisValues[AU_ELEVATOR] = AXIS_NOVALUE;
  SetKeyState(KeyTests, AILERON_LEFT, true, true);
  Frame(a);
  EXPECT_EQ(a.aileron, -3448);
  EXPECT_EQ(a.elevator, -32767);
  // No pointer to read, or no source: the keys alone, as before.
  SetKeyState(KeyTests, AILERON_LEFT, false, false);
  pointerPresent = false;
  Frame(a);
  EXPECT_EQ(a.aileron, 0);
  EXPECT_EQ(a.elevator, 0);
  EXPECT_EQ(TheFlightModel.keyboardStick, 1);
  pointerPresent = true;
  SetPointerFlightSource(nullptr);
  Frame(a);
  EXPECT_EQ(a.aileron, 0);
  EXPECT_EQ(TheFlightModel.keyboardStick, 1);
}

TEST_F(MouseFlightTest, TheLeftButtonIsTheFireKey) {
  AirItem& a = Aircraft(0, 100000, 0);
  Frame(a);
  EXPECT_FALSE(Fire());
  // The press latches the key once, as a key's press does, and holds it.
  pointer.leftButton = true;
  Frame(a);
  EXPECT_TRUE(KeyPressed(KeyTests, SHOOT));
  EXPECT_FALSE(KeyPressed(KeyTests, SHOOT));
  Frame(a);
  EXPECT_TRUE(Fire());
  pointer.leftButton = false;
  Frame(a);
  EXPECT_FALSE(Fire());
  // The button up does not let go of a fire key held on the keyboard.
  SetKeyState(KeyTests, SHOOT, true, false);
  Frame(a);
  EXPECT_TRUE(Fire());
  SetKeyState(KeyTests, SHOOT, false, false);
  // Taking the source away while its button is down lets go of the key.
  pointer.leftButton = true;
  Frame(a);
  EXPECT_TRUE(Fire());
  SetPointerFlightSource(nullptr);
  EXPECT_FALSE(Fire());
}
