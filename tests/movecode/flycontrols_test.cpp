// The player's controls.
#include "movecode/flycontrols.h"

#include "H/keyval3d.h"
#include "controlsfixture.h"
#include "input/keytests.h"
#include "text/textrefs.h"

namespace {

// Each test puts keys into the shared key tables or values into the stick's axes, runs a frame of
// the control read on an airborne aircraft, and checks what lands in the aircraft, the flight
// model and the message queue. The fixture starts all four axes at AXIS_NOVALUE, so keys act alone
// until a test sets an axis. Input must be set before the frame that reads it.
class ControlsTest : public ControlsSimTest {
 protected:
  static void Hold(KeyVal3D key) { SetKeyState(KeyTests, key, true, true); }
  static void Release(KeyVal3D key) { SetKeyState(KeyTests, key, false, false); }
  // Only the last flag is set, for a tap no longer down when the frame reads it; Hold sets both.
  static void Press(KeyVal3D key) { SetKeyState(KeyTests, key, false, true); }
};

TEST_F(ControlsTest, AHeldKeyStepsThroughItsTable) {
  AirItem& a = Aircraft(0, 100000, 0);
  Hold(ELEVATOR_BACK);
  // One entry per frame held; the last value repeats because the table's end is kept, not passed.
  const std::int16_t back[] = {-17550, -20475, -23400, -23400};
  for (std::int16_t v : back) {
    Frame(a);
    EXPECT_EQ(a.elevator, v);
  }
  Release(ELEVATOR_BACK);
  Frame(a);
  EXPECT_EQ(a.elevator, 0);
  Hold(AILERON_LEFT);
  Frame(a);
  EXPECT_EQ(a.aileron, -3448);  // the first aileron frame of the starting table
  Release(AILERON_LEFT);
  Hold(RUDDER_RIGHT);
  Frame(a);
  EXPECT_EQ(a.rudder, 8000);
}

TEST_F(ControlsTest, TheStickSteersOnlyWhileNoKeyOfItsControlIsHeld) {
  AirItem& a = Aircraft(0, 100000, 0);
  axisValues[AU_AILERON] = 16384;
  axisValues[AU_ELEVATOR] = -32768 + 1;
  axisValues[AU_RUDDER] = -100;
  Frame(a);
  // Each reading lands one nearer zero, and the elevator also changes sign: -32767 becomes 32766.
  EXPECT_EQ(a.aileron, 16383);
  EXPECT_EQ(a.elevator, 32766);
  EXPECT_EQ(a.rudder, -99);
  EXPECT_EQ(TheFlightModel.keyboardStick, 0);
  Hold(AILERON_RIGHT);
  Hold(RUDDER_LEFT);
  Frame(a);
  EXPECT_EQ(a.aileron, 3448);
  EXPECT_EQ(a.rudder, -8000);
  // No elevator key is down, so the stick keeps that control while keys take the other two.
  EXPECT_EQ(a.elevator, 32766);
}

TEST_F(ControlsTest, ThrottleAxisAndKeys) {
  AirItem& a = Aircraft(0, 100000, 0);
  a.fuel = 1000;
  a.throttle = 40;
  const struct {
    SWord axis;
    std::int16_t throttle;
  } cases[] = {{32767, 40}, {-32767, 40}, {32766, 100}, {-32766, 100}, {0, 0}, {16384, 50}};
  for (const auto& c : cases) {
    axisValues[AU_THROTTLE] = c.axis;
    Frame(a);
    EXPECT_EQ(a.throttle, c.throttle) << c.axis;
  }
  axisValues[AU_THROTTLE] = AXIS_NOVALUE;
  a.throttle = 95;
  Press(RPM_BIG_UP);
  Frame(a);
  EXPECT_EQ(a.throttle, 100);
  Press(RPM_30);
  Frame(a);
  EXPECT_EQ(a.throttle, 30);
  Press(RPM_MIN);
  Press(RPM_DOWN);
  Frame(a);
  EXPECT_EQ(a.throttle, 0);
  a.fuel = 0;  // with no fuel the keys do nothing
  Press(RPM_MIL);
  Frame(a);
  EXPECT_EQ(a.throttle, 0);
}

TEST_F(ControlsTest, SensitivityChangesTheTablesAndSaysSo) {
  AirItem& a = Aircraft(0, 100000, 0);
  TheFlightModel.sensitivity = 2;
  Press(SENS_UP);
  Frame(a);
  EXPECT_EQ(TheFlightModel.sensitivity, 3);
  EXPECT_EQ(ThePersons.messages.entries[0].kind, MESSAGE_KIND_NOTICE);
  EXPECT_EQ(ThePersons.messages.entries[0].text, TEXT_SENSITIVITY0 + 3);
  Hold(AILERON_RIGHT);
  Frame(a);
  // Five times the 3448 that the starting table gives on its first frame.
  EXPECT_EQ(a.aileron, 17240);
  Release(AILERON_RIGHT);
  // At the top only the refusal sample: no change, no message.
  ClearMessageQueue(ThePersons.messages);
  Press(SENS_UP);
  Frame(a);
  EXPECT_EQ(TheFlightModel.sensitivity, 3);
  EXPECT_EQ(ThePersons.messages.entries[0].kind, 0);
  Press(SENS_DOWN);
  Frame(a);
  EXPECT_EQ(TheFlightModel.sensitivity, 2);
  EXPECT_EQ(ThePersons.messages.entries[0].text, TEXT_SENSITIVITY0 + 2);
}

TEST_F(ControlsTest, TheLiftKeyIsForOnePlayerBelow20000Feet) {
  AirItem& a = Aircraft(0, 600000, 0);
  Press(CHEATLIFTKEY);
  Frame(a);
  // One press adds 15240 cm (500 feet). That passes 20000 feet (609600 cm), so the second press is
  // refused.
  EXPECT_EQ(a.Y, 615240);
  Press(CHEATLIFTKEY);
  Frame(a);
  EXPECT_EQ(a.Y, 615240);
  // Low enough for the lift, so only the multiplayer flag can refuse it.
  a.Y = 1000;
  Session.multiplayer = 1;
  Press(CHEATLIFTKEY);
  Frame(a);
  EXPECT_EQ(a.Y, 1000);
}

TEST_F(ControlsTest, RegroupKeyQueuesItsMessage) {
  AirItem& a = Aircraft(0, 100000, 0);
  Press(REFORMATION);
  // This goes through the whole control step, not just the control read that Frame makes.
  PlayerControlStep(TheFlightModel, a);
  EXPECT_EQ(ThePersons.messages.entries[0].kind, MESSAGE_KIND_NOTICE);
  EXPECT_EQ(ThePersons.messages.entries[0].text, TEXT_ATTEMPTINGTOREGROUP);
}

}  // namespace
