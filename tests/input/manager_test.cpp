// The device manager over devices of the test's own: which slot serves an
// axis, slots nothing is bound to, the control calls and the pointer.
#include <vector>

#include "general/gameclock.h"
#include "graphics/wrapper.h"
#include "input/devicefixture.h"
#include "input/devices.h"

namespace {

// A device that writes (slot index * 1000 + axis) into every axis it is
// asked for, and counts its calls.
struct Fake {
  static std::vector<int> reads;  // slot index of each ReadPosition
  static int initialised;
  static Bool Init(DeviceSlot&, UByte*, Axis*) {
    ++initialised;
    return BOOL_TRUE;
  }
  static Bool LoadGame(DeviceSlot&, UByte*, Axis*) { return BOOL_TRUE; }
  static Bool Close(DeviceSlot&, UByte*) { return BOOL_TRUE; }
  static void Pre(DeviceSlot&, UByte*, Axis*, const AxisUsesTable& t) {
    const UByte rows[3][4] = {{0, 1, 2, 3}, {4, 5, 255, 255}, {255, 255, 255, 255}};
    std::memcpy(t[0], rows, sizeof rows);
  }
  static Bool Calib(DeviceSlot&, UByte*, Axis*, const AxisUsesField&) { return BOOL_TRUE; }
  static Bool ReadPos(DeviceSlot& d, UByte*, Axis* axes, const AxisUsesField& uses, keytests*) {
    const int index = static_cast<int>(d.devicekind);
    reads.push_back(index);
    for (int i = 0; i < AXIS_COUNT; ++i)
      if (UsesHas(uses, i)) axes[i].position = static_cast<SWord>(index * 1000 + i);
    return BOOL_TRUE;
  }
};
std::vector<int> Fake::reads;
int Fake::initialised = 0;
const DeviceOps kFakeOps = {Fake::Init,  Fake::LoadGame, Fake::Close,   Fake::Pre,
                            Fake::Calib, Fake::Calib,    Fake::ReadPos, nullptr};

class ManagerTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    InitDeviceSlots(c_);
    std::memset(c_.axes, 0, sizeof c_.axes);
    std::memset(c_.axisuses, 0xFF, sizeof c_.axisuses);
    Fake::reads.clear();
    Fake::initialised = 0;
  }
  void Give(int slot, AxisUsesField axes) {
    DeviceSlot& s = c_.slots[slot];
    s.operations = &kFakeOps;
    s.devicekind = static_cast<std::uint16_t>(slot);
    s.activeaxes = axes;
  }
  ControlRecord c_{};
};

TEST_F(ManagerTest, EachAxisIsReadFromTheFirstSlotServingIt) {
  Give(1, Uses({0, 1, 4}));
  Give(3, Uses({1, 2}));
  SWord out[4];
  ASSERT_EQ(PollDevices(c_, Uses({0, 1, 2, 5}), out), 4);
  EXPECT_EQ(out[0], 1000);  // slot 1
  EXPECT_EQ(out[1], 1001);  // slot 1, not slot 3
  EXPECT_EQ(out[2], 3002);  // only slot 3 serves it
  EXPECT_EQ(out[3], AXIS_NOVALUE);
  EXPECT_EQ(Fake::reads, (std::vector<int>{1, 3}));
}

TEST_F(ManagerTest, SlotsWithoutADeviceAreNeverCalled) {
  // Slot 0 claims the axes but nothing is bound to it (the stub table); slot
  // 2 had a device that was unloaded. Neither takes the axes nor recurses.
  c_.slots[0].activeaxes = Uses({0});
  c_.slots[0].devfile = DEVFILE_BUILTIN;
  c_.slots[2].activeaxes = Uses({0, 1});
  c_.slots[2].operations = &NoDeviceOps;
  Give(4, Uses({1}));
  SWord out[2];
  PollDevices(c_, Uses({0, 1}), out);
  EXPECT_EQ(out[0], AXIS_NOVALUE);
  EXPECT_EQ(out[1], 4001);
  EXPECT_EQ(Fake::reads, (std::vector<int>{4}));
  // Loading a built-in slot finds no device there (and stops), without looping.
  EXPECT_FALSE(LoadInputDevices(c_));
  EXPECT_EQ(Fake::initialised, 0);
  // Calibration on a slot without a device answers false.
  c_.currentdevice = 0;
  c_.axisuses[0][0] = 0;
  SWord pos[4];
  EXPECT_FALSE(CalibrateCentre(c_, 0, pos));
}

TEST_F(ManagerTest, ControlsReadTheirFourUses) {
  Give(5, Uses({0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(PreCalibrate(c_, 5), 2);
  EXPECT_EQ(c_.currentdevice, 5);
  c_.axes[2].status = AE_HIGH;
  EXPECT_EQ(ControlAxis(c_, 0, 2), AE_HIGH);
  SWord pos[4];
  EXPECT_TRUE(ReadControl(c_, 1, pos));
  EXPECT_EQ(pos[0], 5004);
  EXPECT_EQ(pos[1], 5005);
  EXPECT_EQ(pos[2], AXIS_NOVALUE);
  EXPECT_EQ(pos[3], AXIS_NOVALUE);
  // The end group: no axes at all.
  EXPECT_TRUE(CalibrateCentre(c_, 2, pos));
  for (SWord p : pos) EXPECT_EQ(p, AXIS_NOVALUE);
  for (int use = 0; use < 4; ++use) EXPECT_EQ(ControlAxis(c_, 2, use), AE_AUTO);
}

class PointerTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    ResetPointerPolling();
    saved_ = Controls;
    Controls = c_;
    Clock.last = Clock.now.load();
    *MousePosition() = ScreenXY{12800, 9600};
  }
  void TearDown() override {
    Controls = saved_;
    ResetPointerPolling();
    ManagerTest::TearDown();
  }
  void Tick(int ms) { Clock.now.fetch_add(static_cast<std::uint32_t>(ms)); }
  ControlRecord saved_{};
};

// A device whose pointer axes move by fixed deltas.
SWord deltaX = 0, deltaY = 0;
Bool PointerRead(DeviceSlot&, UByte*, Axis* axes, const AxisUsesField&, keytests*) {
  axes[AU_UI_X].position = deltaX;
  axes[AU_UI_Y].position = deltaY;
  ++Fake::initialised;  // counts the polls
  return BOOL_TRUE;
}
const DeviceOps kPointerOps = {Fake::Init,  Fake::LoadGame, Fake::Close, Fake::Pre,
                               Fake::Calib, Fake::Calib,    PointerRead, nullptr};

TEST_F(PointerTest, PolledOncePerHundredthAndKeptOnTheScreen) {
  Controls.slots[0].operations = &kPointerOps;
  Controls.slots[0].activeaxes = Uses({AU_UI_X, AU_UI_Y});
  deltaX = 30000;
  deltaY = -30000;
  UpdatePointerFromDevices(0);  // no time has passed: not polled
  EXPECT_EQ(Fake::initialised, 0);
  EXPECT_EQ(MousePosition()->x, 12800);
  Tick(10);
  UpdatePointerFromDevices(0);
  UpdatePointerFromDevices(0);  // the same hundredth
  EXPECT_EQ(Fake::initialised, 1);
  EXPECT_EQ(MousePosition()->x, SCREEN_LOGICAL_WIDTH - 1);
  EXPECT_EQ(MousePosition()->y, 0);
  Tick(10);
  deltaX = -32767;
  deltaY = 32767;
  UpdatePointerFromDevices(0);
  UpdatePointerFromDevices(0);
  EXPECT_EQ(Fake::initialised, 2);
  EXPECT_EQ(MousePosition()->x, 0);
  EXPECT_EQ(MousePosition()->y, SCREEN_LOGICAL_HEIGHT - 1);
}

TEST_F(PointerTest, EveryFrameOfASteadyRatePollsOnce) {
  // Each frame takes 20 ms and its frame step moves the clock's last on by
  // as much, so every frame sees the same elapsed count.
  Controls.slots[0].operations = &kPointerOps;
  Controls.slots[0].activeaxes = Uses({AU_UI_X, AU_UI_Y});
  deltaX = -100;
  deltaY = 40;
  for (int frame = 1; frame <= 5; ++frame) {
    Tick(20);
    UpdatePointerFromDevices(0);  // the input dispatch's two calls
    UpdatePointerFromDevices(0);
    EXPECT_EQ(Fake::initialised, frame);
    EXPECT_EQ(MousePosition()->x, 12800 - 100 * frame);
    EXPECT_EQ(MousePosition()->y, 9600 + 40 * frame);
    Clock.last += 20;
  }
}

}  // namespace
