// The stick plug-in on the sdl backend, reading a virtual SDL joystick: the
// same path a real stick takes, and the pointer it moves.
#include <stdlib.h>

#include "general/gameclock.h"
#include "graphics/wrapper.h"
#include "input/devicefixture.h"
#include "input/devices.h"
#include "platform/joysticksdl.h"
#include "platform/osfile.h"

namespace {

// Fixture that binds the ffstick plug-in to slot 0 of the global Controls and feeds it from a
// virtual stick attached to a running platform layer. Data and runtime directories lie under a
// fresh temporary directory, which TearDown removes.
class SdlStickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment is set up before os::Start, so that the dummy video driver and the temporary
    // directories are in place when the platform starts.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    char pattern[] = "/tmp/skyduelsdlstickXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("XDG_DATA_HOME", (root_ + "/xdg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    std::filesystem::create_directories(root_ + "/run");
    os::ResetPathsForTests();
    os::Options o;
    o.headless = false;
    std::string why;
    ASSERT_TRUE(os::Start(o, &why)) << why;
    os::SetExitThrows(true);
    ASSERT_STREQ(joy::BackendName(), "sdl");
    joy::StartDeviceServices();
    // A skip here leaves library_ null. TearDown still runs after it, and its null check then
    // leaves Controls alone, as saved_ has not been filled yet.
    if (!joy::sdl::AttachVirtualStick(4, 8, 1)) GTEST_SKIP() << "SDL offers no virtual joystick here";
    library_ = dlopen(PluginPath("ffstick").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    saved_ = Controls;
    ControlRecordInit(Controls);
    InitDeviceSlots(Controls);
    DeviceSlot& s = Controls.slots[0];
    ASSERT_EQ(reinterpret_cast<DeviceHookFn>(dlsym(library_, DEVICEHOOK_SYMBOL))(&s, stubstart2()), nullptr);
  }
  void TearDown() override {
    // CloseDown runs code inside the library, so it comes before dlclose. Restoring Controls in
    // between also drops the slot's binding to the plug-in before its code is unmapped.
    if (library_ != nullptr) {
      Controls.slots[0].operations->CloseDown(Controls.slots[0], nullptr);
      Controls = saved_;
      dlclose(library_);
    }
    joy::sdl::DetachVirtualStick();
    ResetPointerPolling();
    os::Stop();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    os::ResetPathsForTests();
  }
  std::string root_;
  void* library_ = nullptr;
  ControlRecord saved_{};
};

TEST_F(SdlStickTest, TheStickMovesThePointer) {
  DeviceSlot& s = Controls.slots[0];
  ASSERT_TRUE(s.operations->Initialise(s, nullptr, Controls.axes));
  EXPECT_GE(joy::joyGetNumDevs(), 1u);
  // The stick drives the pointer axes, calibrated over the whole range.
  s.activeaxes = Uses({AU_UI_X, AU_UI_Y});
  s.operations->PreCalib(s, nullptr, Controls.axes, AxisUsesTable(Controls.axisuses));
  for (int u : {AU_UI_X, AU_UI_Y}) {
    Axis& a = Controls.axes[u];
    a.status = AE_CORRECT;
    // The centre splits the range 0 to 16383 into 8192 steps below and 8191 above, with the same
    // scale for both entries.
    a.centre = 8192;
    a.min = 0;
    a.max = 16383;
    a.scale[0] = a.scale[1] = 4097;
  }
  joy::sdl::SetVirtualAxis(0, 32767);  // full right
  joy::sdl::SetVirtualAxis(1, 0);      // centred
  // Elapsed time starts at zero. Clock.last then stays put while now gains 10 ms a step, so each
  // call sees a new hundredth and polls.
  Clock.last = Clock.now.load();
  *MousePosition() = ScreenXY{1000, 9600};
  for (int h = 1; h <= 4; ++h) {  // one full read in four
    Clock.now.fetch_add(10);
    UpdatePointerFromDevices(0);
  }
  EXPECT_EQ(MousePosition()->x, SCREEN_LOGICAL_WIDTH - 1);
  EXPECT_EQ(MousePosition()->y, 9600);
  joy::sdl::SetVirtualAxis(0, -32768);
  // Four more steps again take in one full read, whichever step it falls on.
  for (int h = 0; h < 4; ++h) {
    Clock.now.fetch_add(10);
    UpdatePointerFromDevices(0);
  }
  EXPECT_EQ(MousePosition()->x, 0);
}

// One stick position is read through the game port by two plug-ins in turn, each bound to a local
// slot instead of Controls.
TEST_F(SdlStickTest, TheGamePortFollowsTheStick) {
  joy::sdl::SetVirtualAxis(0, 32767);
  joy::sdl::SetVirtualAxis(1, -32768);
  joy::sdl::SetVirtualButton(0, true);
  // As an analogue stick: one-shot lengths of 24 to 1024 reads.
  void* ana = dlopen(PluginPath("anastick").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(ana, nullptr) << dlerror();
  DeviceSlot d{};
  d.operations = StubTable();
  ASSERT_EQ(reinterpret_cast<DeviceHookFn>(dlsym(ana, DEVICEHOOK_SYMBOL))(&d, stubstart2()), nullptr);
  Axis axes[AXIS_COUNT] = {};
  static UByte work[5120];
  d.activeaxes = Uses({0, 1});
  AxisUsesEntry table[AXISUSES_GROUPS];
  // PreCalib comes before CalibCenter and fills the table, which has no initial values.
  d.operations->PreCalib(d, work, axes, AxisUsesTable(table));
  EXPECT_TRUE(d.operations->CalibCenter(d, work, axes, Uses({0, 1})));  // button 1 held
  // Counted in reads: about a thousand at the right, a few dozen at the top.
  EXPECT_GT(V(axes[0].centre), 1000);
  EXPECT_LT(V(axes[1].centre), 40);
  dlclose(ana);
  // As a digital stick: 16-pulse frames.
  setenv("SKYDUEL_GAMEPORT", "pad", 1);
  void* dig = dlopen(PluginPath("digstick").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(dig, nullptr) << dlerror();
  DeviceSlot p{};
  p.operations = StubTable();
  ASSERT_EQ(reinterpret_cast<DeviceHookFn>(dlsym(dig, DEVICEHOOK_SYMBOL))(&p, stubstart2()), nullptr);
  EXPECT_TRUE(p.operations->ReadPosition(p, work, axes, Uses({0, 1}), nullptr));
  unsetenv("SKYDUEL_GAMEPORT");
  // Full right is the top 10-bit value: 1023 x 64 - 32767 = 32705. Full up is 0, which gives
  // -32767.
  EXPECT_EQ(V(axes[0].position), 1023 * 64 - 32767);
  EXPECT_EQ(V(axes[1].position), -32767);
  EXPECT_EQ(DeviceWord(p, 0), 1u);
  dlclose(dig);
}

}  // namespace
