// A headless world with scripted joysticks, force feedback and game port,
// and one device slot bound to a plug-in loaded straight from the build.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "H/analpub.h"
#include "common/headlessworld.h"
#include "general/controls.h"
#include "input/analpub.h"
#include "input/keytests.h"
#include "platform/forcefeedback.h"
#include "platform/forcefeedbackheadless.h"
#include "platform/gameportheadless.h"
#include "platform/joystick.h"
#include "platform/joystickheadless.h"

// A packed record's field, copied out (gtest binds references).
inline SWord V(SWord v) { return v; }

inline std::string PluginPath(const char* name) { return std::string(SKYDUEL_PLUGIN_DIR) + "/" + name + ".so"; }
inline std::string TestPluginPath(const char* name) {
  return std::string(SKYDUEL_TEST_PLUGIN_DIR) + "/" + name + ".so";
}

// A test calls Bind first, then Initialise and PreCalib, and after that the calibration and read
// wrappers. All of them work on the same slot_, work_ and axes_, so what one call leaves there is
// what the next one sees.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnterHeadlessWorld("input", &root_);
    joy::headless::Reset();
    ff::headless::Reset();
    gameport::headless::Reset();
    joy::StartDeviceServices();
    std::memset(axes_, 0, sizeof axes_);
    // Four 0xFF bytes in a row are the table's end mark, so this fill makes it read as empty.
    std::memset(table_, 0xFF, sizeof table_);
    slot_ = DeviceSlot{};
    // The hook checks the stub around the table that operations points at, and refuses to bind if
    // its layout differs.
    slot_.operations = StubTable();
  }
  void TearDown() override {
    if (library_ != nullptr) {
      // CloseDown is code inside the library, so it has to run before dlclose unmaps it. A library
      // that loaded but never bound is only closed.
      if (DeviceBound(slot_)) slot_.operations->CloseDown(slot_, nullptr);
      dlclose(library_);
      library_ = nullptr;
    }
    KeyTests.ModeIs3D = 0;
    ClearKeyTables();
    joy::headless::Reset();
    ff::headless::Reset();
    gameport::headless::Reset();
    ResetFatalState();
    os::Stop();
    os::headless::Reset();
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw out of the teardown.
    std::filesystem::remove_all(root_, ec);
    os::ResetPathsForTests();
  }

  static DeviceHookFn HookOf(void* library) {
    return reinterpret_cast<DeviceHookFn>(dlsym(library, DEVICEHOOK_SYMBOL));
  }

  // Loads the plug-in fresh and binds slot_ to it.
  void Bind(const std::string& path) {
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failed assertion returns from Bind only, and the calling test runs on. TearDown still
    // closes whatever library_ holds.
    ASSERT_NE(library_, nullptr) << dlerror();
    DeviceHookFn hook = HookOf(library_);
    ASSERT_NE(hook, nullptr);
    // The hook returns null when it has bound, otherwise a text.
    ASSERT_EQ(hook(&slot_, stubstart2()), nullptr);
    ASSERT_TRUE(DeviceBound(slot_));
  }

  const DeviceOps& Ops() { return *slot_.operations; }
  Bool Initialise() { return Ops().Initialise(slot_, work_, axes_); }
  void PreCalib() { Ops().PreCalib(slot_, work_, axes_, table_ptr_); }
  Bool Centre(AxisUsesField u) { return Ops().CalibCenter(slot_, work_, axes_, u); }
  Bool Extreme(AxisUsesField u) { return Ops().CalibExtreme(slot_, work_, axes_, u); }
  Bool Read(AxisUsesField u, keytests* k) { return Ops().ReadPosition(slot_, work_, axes_, u, k); }

  std::string root_;
  void* library_ = nullptr;
  DeviceSlot slot_{};
  Axis axes_[AXIS_COUNT];
  UByte work_[5120] = {};
  AxisUsesEntry table_[AXISUSES_GROUPS];
  AxisUsesTable table_ptr_ = table_;
};

inline constexpr AxisUsesField Uses(std::initializer_list<int> uses) {
  AxisUsesField f = 0;
  // Repeated uses merge into one bit, and an empty list gives 0.
  for (int u : uses) f |= UsesBit(u);
  return f;
}
