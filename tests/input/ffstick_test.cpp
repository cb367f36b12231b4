// The force-feedback stick on a scripted joystick: reads, hat, calibration,
// scaling, button reporting and the force commands it plays.
#include <string>
#include <vector>

#include "input/devicefixture.h"

namespace {

using Calls = std::vector<std::string>;

class FfStickTest : public DeviceTest {
 protected:
  // A stick with X, Y, Z, R and four buttons (and a hat when asked).
  void Start(bool hat, int forcePort = -1) {
    joy::headless::Stick s;
    s.axes = 4;
    s.buttons = 8;
    s.pov = hat;
    stick_ = joy::headless::Plug(s);
    if (forcePort >= 0) ff::headless::SetStick(forcePort, ff::STICKSTATUS_FORCES);
    Bind(PluginPath("ffstick"));
    ASSERT_TRUE(Initialise());
  }
  // The raw counts the plug-in sees are a quarter of the positions.
  void Counts(std::uint32_t x, std::uint32_t y) { joy::headless::SetAxes(stick_, x * 4, y * 4, 32767, 32767); }
  // Reads until a full read has happened (every fourth call).
  void FullRead(AxisUsesField uses, keytests* k = nullptr) {
    const std::uint64_t before = joy::headless::PositionReads(stick_);
    for (int i = 0; i < 4; ++i) {
      Read(uses, k);
      if (joy::headless::LastFlags(stick_) != 0xC0 && joy::headless::PositionReads(stick_) > before) return;
    }
    FAIL() << "no full read in four calls";
  }
  unsigned stick_ = 0;
};

TEST_F(FfStickTest, InitialiseFindsTheForcePortAndTheJoystick) {
  Start(false, 2);
  EXPECT_EQ(slot_.devicename, 35);
  EXPECT_EQ(ff::headless::Calls(), (Calls{"SetJoystickPort(0)", "InitStick(0)", "CloseStick()", "SetJoystickPort(1)",
                                          "InitStick(0)", "CloseStick()", "SetJoystickPort(2)", "InitStick(0)",
                                          "GetStickStatus()", "ClearForces()", "EnableForces()"}));
  ff::headless::ClearCalls();
  EXPECT_TRUE(Ops().CloseDown(slot_, nullptr));
  EXPECT_EQ(ff::headless::Calls(), (Calls{"ClearForces()", "CloseStick()"}));
}

TEST_F(FfStickTest, NoJoystickIsNoDevice) {
  Bind(PluginPath("ffstick"));
  EXPECT_FALSE(Initialise());
}

TEST_F(FfStickTest, HatAnglesGiveOneDirectionBit) {
  Start(true);
  slot_.activeaxes = Uses({AU_AILERON, AU_ELEVATOR, AU_COOLIEHAT});
  PreCalib();
  struct Case {
    std::uint32_t angle;
    int bit;  // -1: none
  } cases[] = {{0, 5}, {4500, 5}, {35000, 5}, {9000, 6}, {18000, 7}, {27000, 4}, {0xFFFF, -1}};
  for (const Case& c : cases) {
    joy::headless::SetPov(stick_, c.angle);
    FullRead(Uses({AU_AILERON}));
    const ULong word = DeviceWord(slot_, 0);
    EXPECT_EQ(word & 0xF0, c.bit < 0 ? 0u : 1u << c.bit) << c.angle;
  }
}

TEST_F(FfStickTest, WithoutAHatButtonsOneAndTwoCodeIt) {
  Start(false);
  slot_.activeaxes = Uses({AU_AILERON, AU_ELEVATOR, AU_THROTTLE, AU_COOLIEHAT});
  PreCalib();
  ASSERT_EQ(axes_[AU_COOLIEHAT].status, AE_AUTO);
  struct Case {
    std::uint32_t buttons;
    ULong word;
  } cases[] = {{0x1, 0x1}, {0x3, 1u << 4}, {0x7, 1u << 5}, {0xB, 1u << 6}, {0xF, 1u << 7}};
  for (const Case& c : cases) {
    joy::headless::SetButtons(stick_, c.buttons);
    Read(Uses({AU_AILERON}), nullptr);
    EXPECT_EQ(DeviceWord(slot_, 0), c.word) << c.buttons;
  }
}

TEST_F(FfStickTest, ButtonsAreReportedAsKeysInFlightAndStoredWithoutKeys) {
  Start(false);
  slot_.activeaxes = Uses({AU_AILERON, AU_ELEVATOR});
  PreCalib();
  // Without a key object: nothing pressed, yet word 0 follows and the
  // result says a first-four button is held.
  joy::headless::SetButtons(stick_, 0x1);
  EXPECT_TRUE(Read(Uses({AU_AILERON}), nullptr));
  EXPECT_EQ(DeviceWord(slot_, 0), 1u);
  KeyTests.ModeIs3D = 1;
  EXPECT_FALSE(KeyPressedOrHeld(KeyTests, SHOOT));  // that change is not reported later
  // Button 2 and button 5 (moved up to bit 8, whose key is none).
  joy::headless::SetButtons(stick_, 0x2 | 0x10);
  EXPECT_TRUE(Read(Uses({AU_AILERON}), &KeyTests));
  EXPECT_TRUE(KeyPressed(KeyTests, ROTRESET));
  EXPECT_FALSE(KeyPressedOrHeld(KeyTests, SHOOT));
  EXPECT_EQ(DeviceWord(slot_, 0), 0x2u | 0x100u);
  joy::headless::SetButtons(stick_, 0);
  EXPECT_FALSE(Read(Uses({AU_AILERON}), &KeyTests));
  EXPECT_FALSE(KeyPressedOrHeld(KeyTests, ROTRESET));
}

TEST_F(FfStickTest, CallsThatReadNothingReportTheSameWord) {
  Start(false);
  slot_.activeaxes = Uses({AU_AILERON, AU_ELEVATOR, AU_VIEWH, AU_VIEWP});
  PreCalib();
  joy::headless::SetButtons(stick_, 0x21);  // buttons 1 and 6: bits 0 and 9
  Read(Uses({AU_AILERON}), nullptr);
  ASSERT_EQ(DeviceWord(slot_, 0), 0x201u);
  // The view pair is not read from the stick: the word stays as it was.
  KeyTests.ModeIs3D = 1;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Read(Uses({AU_VIEWH, AU_VIEWP}), &KeyTests));
    EXPECT_EQ(DeviceWord(slot_, 0), 0x201u);
  }
}

TEST_F(FfStickTest, CentringMovesThePositionOnlyPastTheRange) {
  Start(false);
  slot_.activeaxes = Uses({AU_AILERON, AU_ELEVATOR});
  PreCalib();
  const AxisUsesField x = Uses({AU_AILERON});
  Counts(1000, 1000);
  Centre(x);
  EXPECT_EQ(axes_[0].status, AE_CORRECT);
  EXPECT_EQ(V(axes_[0].position), 0);
  Counts(1140, 1000);  // range 140: not yet
  Centre(x);
  EXPECT_EQ(V(axes_[0].position), 0);
  Counts(1141, 1000);  // range 141: (141 * 65534) / 141 - 32767
  Centre(x);
  EXPECT_EQ(V(axes_[0].position), 32767);
  // A use without signal stays uncalibrated.
  Counts(5, 1000);
  axes_[0].status = AE_MED;
  Centre(x);
  EXPECT_EQ(axes_[0].status, AE_MED);
  EXPECT_EQ(V(axes_[0].position), 0);
}

TEST_F(FfStickTest, ExtremesSetTheStatusOfEachSide) {
  Start(false, 0);
  slot_.activeaxes = Uses({AU_AILERON, AU_ELEVATOR});
  struct Case {
    std::uint32_t low, high;
    UByte status;
  } cases[] = {
      {6000, 10000, AE_CORRECT},            // 2000 each side
      {8000, 10000, AE_LOW},                // no low side
      {7000, 15000, AE_HIGH | AE_WARNING},  // high side more than twice the low
      {1000, 9000, AE_LOW | AE_WARNING},    // low side more than twice the high
      {6000, 8000, AE_LOW | AE_WARNING},    // no high side
  };
  for (const Case& c : cases) {
    PreCalib();
    Counts(8000, 8000);
    Centre(Uses({0, 1}));
    Counts(c.low, 8000);
    Extreme(Uses({0, 1}));
    Counts(c.high, 8000);
    Extreme(Uses({0, 1}));
    EXPECT_EQ(axes_[0].status, c.status) << c.low << ".." << c.high;
  }
  // Scaling after calibration: the centre is 0, the ends are full.
  PreCalib();
  Counts(8000, 8000);
  Centre(Uses({0, 1}));
  for (std::uint32_t v : {6000u, 10000u}) {
    Counts(v, v);
    Extreme(Uses({0, 1}));
  }
  Counts(10000, 8000);
  FullRead(Uses({0, 1}));
  EXPECT_EQ(V(axes_[0].position), 32767);
  EXPECT_EQ(V(axes_[1].position), 0);
  Counts(7000, 8000);
  FullRead(Uses({0, 1}));
  EXPECT_EQ(V(axes_[0].position), -1000 * 16384 / 1001);
}

TEST_F(FfStickTest, WithoutForcesACalibratedStickCarriesTheWarning) {
  Start(false);  // no force port answers
  slot_.activeaxes = Uses({AU_AILERON, AU_ELEVATOR});
  PreCalib();
  Counts(8000, 8000);
  Centre(Uses({0, 1}));
  Counts(6000, 6000);
  Extreme(Uses({0, 1}));
  Counts(10000, 10000);
  Extreme(Uses({0, 1}));
  EXPECT_EQ(axes_[0].status, AE_LOW | AE_WARNING);
  EXPECT_EQ(V(axes_[0].axisname), 35);
  EXPECT_EQ(V(axes_[0].minname), 44);
}

TEST_F(FfStickTest, TimedForceCountsDownInFullReads) {
  Start(false, 0);
  slot_.activeaxes = Uses({AU_AILERON, AU_ELEVATOR});
  PreCalib();
  ff::headless::ClearCalls();
  Axis& force = axes_[AU_FB_CTRLFORCE];
  force.position = 3;
  FB_RZ(force) = -700;  // truncates toward zero: -2
  FB_RX(force) = 32767;
  FB_LX(force) = FB_LY(force) = FB_LZ(force) = 5;
  FullRead(Uses({0}));
  EXPECT_EQ(ff::headless::Calls(), (Calls{"XYVectorForce(-2,100)"}));
  EXPECT_EQ(V(force.position), -3);
  FullRead(Uses({0}));
  FullRead(Uses({0}));
  EXPECT_EQ(ff::headless::Calls().size(), 1u);
  EXPECT_EQ(FB_LX(force), 5);
  FullRead(Uses({0}));
  EXPECT_EQ(ff::headless::Calls(), (Calls{"XYVectorForce(-2,100)", "VectorForceClear()"}));
  EXPECT_EQ(V(force.position), 0);
  EXPECT_EQ(FB_LX(force), 0);
  EXPECT_EQ(FB_LY(force), 0);
  EXPECT_EQ(FB_LZ(force), 0);
}

TEST_F(FfStickTest, SpringsAndShakesPlayInOrder) {
  Start(false, 0);
  slot_.activeaxes = Uses({AU_AILERON, AU_ELEVATOR});
  PreCalib();
  ff::headless::ClearCalls();
  Axis& stiff = axes_[AU_FB_CTRLSTIFF];
  stiff.position = 1;
  FB_RZ(stiff) = 3270;
  FB_LX(stiff) = -654;
  FB_RY(stiff) = 327;
  FB_LZ(stiff) = -326;
  Axis& shake = axes_[AU_FB_CTRLSHAKE];
  shake.position = 1;
  FB_LX(shake) = 1000;
  FB_RX(shake) = 50;
  FB_LZ(shake) = -1000;
  FB_RZ(shake) = 60;
  axes_[AU_FB_PILOTFORCES].position = 9;  // not played
  FullRead(Uses({0}));
  EXPECT_EQ(ff::headless::Calls(), (Calls{"XSpring(10,-2,-2)", "YSpring(1,0,0)", "BuffetingClear()",
                                          "XVibration(3,3,50)", "YVibration(-3,-3,60)"}));
  EXPECT_EQ(V(stiff.position), 0);
  EXPECT_EQ(V(shake.position), 0);
  ff::headless::ClearCalls();
  shake.position = 32767;
  FullRead(Uses({0}));
  EXPECT_EQ(ff::headless::Calls(), (Calls{"XVibrationClear()", "YVibrationClear()", "Buffeting(100)"}));
}

TEST_F(FfStickTest, PreCalibTableAndRoles) {
  Start(true);
  struct Case {
    std::initializer_list<int> active;
    std::vector<UByte> table;  // entries until the end mark
  } cases[] = {
      {{0, 1, 2, 3}, {0, 1, 2, 3}},
      {{0, 1, 7}, {0, 1, 255, 7}},                           // hat from the stick's own hat
      {{8, 9, 12, 13}, {12, 13, 255, 255, 8, 9, 255, 255}},  // the last pair wins; a second pair
      {{4, 5, 3}, {4, 5, 255, 3}},
  };
  for (const Case& c : cases) {
    std::memset(table_, 0x77, sizeof table_);
    AxisUsesField f = 0;
    for (int u : c.active) f |= UsesBit(u);
    slot_.activeaxes = f;
    PreCalib();
    std::vector<UByte> got;
    for (int e = 0; e < AXISUSES_GROUPS; ++e) {
      if (table_[e][0] == 0xFF && table_[e][1] == 0xFF && table_[e][2] == 0xFF && table_[e][3] == 0xFF) break;
      got.insert(got.end(), table_[e], table_[e] + 4);
    }
    EXPECT_EQ(got, c.table);
  }
  // The full read asks for R with a rudder and Z with a throttle.
  struct Flags {
    AxisUsesField active;
    std::uint32_t flags;
  } flags[] = {{Uses({0, 1}), 0x4C3}, {Uses({0, 1, 2}), 0x4CB}, {Uses({0, 1, 3}), 0x4C7}};
  for (const Flags& f : flags) {
    slot_.activeaxes = f.active;
    PreCalib();
    Centre(Uses({0}));
    EXPECT_EQ(joy::headless::LastFlags(stick_), f.flags);
  }
  // With its own hat, use 7 is derived and the Z byte feeds nothing.
  slot_.activeaxes = Uses({0, 1, 7});
  PreCalib();
  EXPECT_EQ(axes_[7].status, AE_AUTO);
  EXPECT_EQ(DeviceAxisUse(slot_, 3), 0xFF);
}

}  // namespace
