// The device state the settings file gives back to the plug-ins: a slot's
// served axes and its 16 bytes of own state, and the 32 axes (calibration
// and force-feedback commands included), followed by what the hardware says
// (joystick positions, buttons and hat; the game port's bytes). Each of the
// three plug-ins of the sample data set is bound to a slot with that state
// and read, calibrated and read again: none may reach outside its records.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "H/analpub.h"
#include "fuzz/fuzzgame.h"
#include "input/analpub.h"
#include "input/keytests.h"
#include "platform/forcefeedbackheadless.h"
#include "platform/gameportheadless.h"
#include "platform/joystick.h"
#include "platform/joystickheadless.h"

namespace {

struct Plugin {
  void* library;
  DeviceHookFn hook;
};

const std::vector<Plugin>& Plugins() {
  static std::vector<Plugin> plugins = [] {
    fuzz::Game();
    joy::StartDeviceServices();
    std::vector<Plugin> v;
    for (const char* name : {"FFSTICK.SO", "ANASTICK.SO", "DIGSTICK.SO"}) {
      const std::string path = std::string(SKYDUEL_SAMPLE_DATA_DIR) + "/DEVICES/" + name;
      void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (lib == nullptr) {
        std::fprintf(stderr, "fuzz: %s\n", dlerror());
        std::abort();
      }
      v.push_back({lib, reinterpret_cast<DeviceHookFn>(dlsym(lib, DEVICEHOOK_SYMBOL))});
    }
    return v;
  }();
  return plugins;
}

std::uint32_t Take(const std::uint8_t*& p, const std::uint8_t* end, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes && p < end; ++i) v |= std::uint32_t(*p++) << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Plugin>& plugins = Plugins();
  const std::uint8_t* p = data;
  const std::uint8_t* end = data + size;

  DeviceSlot state{};
  for (std::uint8_t& b : state.LastButtons) b = static_cast<std::uint8_t>(Take(p, end, 1));
  state.activeaxes = Take(p, end, 4);
  Axis axes[AXIS_COUNT];
  std::uint8_t raw[sizeof axes] = {};
  for (std::uint8_t& b : raw) b = static_cast<std::uint8_t>(Take(p, end, 1));
  std::memcpy(axes, raw, sizeof axes);

  joy::headless::Reset();
  ff::headless::Reset();
  gameport::headless::Reset();
  joy::headless::Stick stick;
  stick.axes = 4;
  stick.buttons = 8;
  stick.pov = (Take(p, end, 1) & 1) != 0;
  const unsigned id = joy::headless::Plug(stick);
  joy::headless::SetAxes(id, Take(p, end, 2), Take(p, end, 2), Take(p, end, 2), Take(p, end, 2));
  joy::headless::SetButtons(id, Take(p, end, 4));
  joy::headless::SetPov(id, Take(p, end, 2));
  ff::headless::SetStick(static_cast<int>(Take(p, end, 1) % 6), ff::STICKSTATUS_FORCES);
  gameport::headless::SetRaw(std::vector<std::uint8_t>(p, end), 0xF0);

  static UByte work[5120];
  KeyTests.ModeIs3D = 1;
  for (const Plugin& plugin : plugins) {
    DeviceSlot slot = state;
    slot.operations = StubTable();
    if (plugin.hook(&slot, stubstart2()) != nullptr) std::abort();
    Axis a[AXIS_COUNT];
    std::memcpy(a, axes, sizeof a);
    const DeviceOps& ops = *slot.operations;
    ops.Initialise(slot, work, a);
    // Initialise may set its own state; the saved one comes back after it.
    std::memcpy(slot.LastButtons, state.LastButtons, sizeof slot.LastButtons);
    slot.activeaxes = state.activeaxes;
    const AxisUsesField all = ~AxisUsesField(0);
    for (int i = 0; i < 5; ++i) ops.ReadPosition(slot, work, a, state.activeaxes, &KeyTests);
    ops.CalibCenter(slot, work, a, all);
    ops.CalibExtreme(slot, work, a, all);
    ops.ReadPosition(slot, work, a, all, nullptr);
    ops.CloseDown(slot, nullptr);
  }
  KeyTests.ModeIs3D = 0;
  ClearKeyTables();
  return 0;
}
