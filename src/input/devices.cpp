#include "input/devices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "files/plugin.h"
#include "general/gameclock.h"
#include "general/recordio.h"
#include "general/settings.h"
#include "graphics/pointer.h"
#include "graphics/wrapper.h"
#include "input/analpub.h"
#include "input/keytests.h"
#include "platform/joystick.h"

namespace {

UByte* WorkArea() { return Screen != nullptr ? Screen->deviceWorkBuffer : nullptr; }

bool Holds(const DeviceSlot& s) { return s.lock.locksize != 0; }

bool ValidSlot(int slot) { return slot >= 0 && slot < DEVICE_SLOTS; }

// The uses group of a control, or null past the table.
const std::uint8_t* Group(const ControlRecord& c, int control) {
  return control >= 0 && control < AXISUSES_GROUPS ? c.axisuses[control] : nullptr;
}

const Axis* UseAxis(const ControlRecord& c, int control, int use) {
  const std::uint8_t* g = Group(c, control);
  if (g == nullptr || use < 0 || use > 3 || g[use] >= AXIS_COUNT) return nullptr;
  return &c.axes[g[use]];
}

DeviceSlot& Current(ControlRecord& c) {
  const int i = ValidSlot(c.currentdevice) ? c.currentdevice : CONTROL_FIRSTDEVICE;
  return c.slots[i];
}

using ControlOp = Bool (*)(ControlRecord& c, DeviceSlot& d, AxisUsesField uses);

Bool OnControl(ControlRecord& c, int control, SWord positions[4], ControlOp op) {
  const std::uint8_t* g = Group(c, control);
  AxisUsesField uses = 0;
  if (g != nullptr)
    for (int i = 0; i < 4; ++i) uses |= UsesBit(g[i]);
  const Bool result = op(c, Current(c), uses);
  for (int i = 0; i < 4; ++i) {
    const Axis* a = UseAxis(c, control, i);
    SWord v = AXIS_NOVALUE;
    if (a != nullptr) v = a->position;
    positions[i] = v;
  }
  return result;
}

struct PointerPoll {
  std::uint32_t hundredths = 0;
  // The hundredth of the last poll: counted from the frame's start (the
  // clock's last), which every frame moves on.
  std::uint32_t lastPolled = 0;
  std::uint32_t lastFrame = 0;
  bool fire = false;  // a device read for the pointer had its fire held
  bool drawn = false;
  std::int32_t drawnX = 0, drawnY = 0;
  int drawnValue = 0;
} pointerPoll;

}  // namespace

void InitDeviceSlots(ControlRecord& c) {
  for (DeviceSlot& s : c.slots) {
    s = DeviceSlot{};
    s.operations = StubTable();
  }
  c.currentdevice = CONTROL_FIRSTDEVICE;
}

namespace {
ControlRecord* started = nullptr;
// The devices close after the program's main returns. Registered once the
// services' own objects exist, so it runs before they are destroyed.
void CloseAtExit() {
  if (started != nullptr) CloseInputDevices(*started);
  started = nullptr;
}
}  // namespace

namespace {
// The uses of the manager's own assignment of slot 0 while the player has
// not assigned it (0 once he has): its stick axes get a dead band round the
// centre.
AxisUsesField defaultAssignment = 0;
const ControlRecord* defaultRecord = nullptr;

// The raw counts of a stick read through the joystick service (its
// positions divided by four).
constexpr SWord kTopCount = 16383;
// Of the full deflection, how much round the centre reads as the centre
// while the stick is uncalibrated: a stick at rest never settles exactly
// where it rested when the game started.
constexpr std::int32_t kDeadBand = 1024;

// The axes of the first stick the standard device would read (it tries ids
// 0 and 1): bit 0 a Z axis (a throttle), bit 1 an R axis (a rudder).
unsigned StickExtraAxes() {
  for (joy::UINT id = 0; id < 2; ++id) {
    joy::JOYCAPSA caps{};
    if (joy::joyGetDevCapsA(id, &caps, sizeof caps) != joy::JOYERR_NOERROR) continue;
    return ((caps.wCaps & joy::JOYCAPS_HASZ) ? 1u : 0u) | ((caps.wCaps & joy::JOYCAPS_HASR) ? 2u : 0u);
  }
  return 0;
}

// The scale words of an axis spanning min..max about its centre, as the
// extremes step computes them.
void ScaleToRange(Axis& a, SWord min, SWord max) {
  a.min = min;
  a.max = max;
  a.scale[1] = static_cast<SWord>(a.max > a.centre ? ((a.max - a.centre) >> 1) + 1 : 0);
  a.scale[0] = static_cast<SWord>(a.centre > a.min ? ((a.centre - a.min) >> 1) + 1 : 0);
}

// Until the player assigns the device of slot 0, a plugged-in stick flies
// the aircraft and drives the pointer in the menus: it serves the aileron
// and the elevator (and the rudder and throttle when it has those axes),
// and the pointer follows it. Each stick axis is centred where it rests now
// and spans the stick's whole travel; the throttle is closed at the high
// end of its travel (pulled back) and open at the low end. The settings
// file, once written, carries the assignment like any other, and the
// settings' option set shows it on the device sheet.
void AssignStickByDefault(ControlRecord& c) {
  DeviceSlot& s = c.slots[0];
  if (s.activeaxes != 0 || !DeviceBound(s) || s.devfile != DEVFILE_STANDARD) return;
  const std::int32_t current = c.currentdevice;
  const unsigned extra = StickExtraAxes();
  AxisUsesField uses = UsesBit(AU_AILERON) | UsesBit(AU_ELEVATOR) | UsesBit(AU_UI_X) | UsesBit(AU_UI_Y);
  if (extra & 2u) uses |= UsesBit(AU_RUDDER);
  if (extra & 1u) uses |= UsesBit(AU_THROTTLE);
  SetDeviceOption(c, 0, uses);
  if (PreCalibrate(c, 0) > 0) {
    SWord positions[4];
    CalibrateCentre(c, 0, positions);
    for (int u : {AU_AILERON, AU_ELEVATOR, AU_RUDDER, AU_THROTTLE}) {
      if (!UsesHas(uses, u)) continue;
      Axis& a = c.axes[u];
      if (a.status != AE_CORRECT) continue;  // no signal: the axis stays still
      if (u == AU_THROTTLE) a.centre = kTopCount;
      ScaleToRange(a, 0, kTopCount);
      a.position = 0;
    }
  }
  c.currentdevice = current;
  Put32At(Settings.screenBytes, 0, uses);
  defaultAssignment = uses;
  defaultRecord = &c;
}

// The dead band of the uncalibrated stick: positions within it read as the
// centre, and the rest of the travel is stretched to keep the full deflection.
SWord DeadBand(SWord v) {
  const std::int32_t m = v < 0 ? -std::int32_t{v} : v;
  if (m <= kDeadBand) return 0;
  const std::int32_t out = static_cast<std::int32_t>((std::int64_t{m} - kDeadBand) * 32767 / (32767 - kDeadBand));
  return static_cast<SWord>(v < 0 ? -out : out);
}
}  // namespace

void StartInputDevices(ControlRecord& c) {
  joy::StartDeviceServices();
  ControlDeviceHooks hooks;
  hooks.closeInputDevices = CloseInputDevices;
  hooks.loadInputDevices = LoadInputDevices;
  hooks.loadGameDevices = LoadGameDevices;
  SetControlDeviceHooks(hooks);
  for (DeviceSlot& s : c.slots)
    if (s.operations == nullptr) s.operations = StubTable();
  c.slots[0].devfile = DEVFILE_STANDARD;
  if (LoadInputDevices(c)) AssignStickByDefault(c);
  if (started == nullptr) std::atexit(CloseAtExit);
  started = &c;
}

bool LoadInputDevices(ControlRecord& c) {
  for (DeviceSlot& s : c.slots) {
    if (s.devfile == DEVFILE_FREE) continue;
    if (s.devfile != DEVFILE_BUILTIN) {
      s.operations = StubTable();
      LoadPluginLibrary(s.lock, 0, stubstart2(), s.devfile, stubstart(), s);
    }
    if (s.operations == nullptr) s.operations = StubTable();
    if (!s.operations->Initialise(s, WorkArea(), c.axes)) return false;
  }
  return true;
}

bool LoadGameDevices(ControlRecord& c) {
  for (DeviceSlot& s : c.slots) {
    if (!Holds(s) || s.operations == nullptr) continue;
    if (!s.operations->LoadGame(s, WorkArea(), c.axes)) return false;
  }
  return true;
}

bool CloseInputDevices(ControlRecord& c) {
  for (DeviceSlot& s : c.slots) {
    if (!Holds(s)) continue;
    if (s.operations != nullptr && !s.operations->CloseDown(s, nullptr)) return false;
    const bool unload = s.lock.locksize != -1;
    FreePluginLibrary(s.lock);
    // Its table lay in the library: nothing may call through it now.
    if (unload) s.operations = &NoDeviceOps;
  }
  return true;
}

void SetDeviceOption(ControlRecord& c, int slot, AxisUsesField value) {
  if (slot == 0 && &c == defaultRecord) defaultAssignment = 0;
  if (ValidSlot(slot)) c.slots[slot].activeaxes = value;
}
AxisUsesField GetDeviceOption(const ControlRecord& c, int slot) {
  return ValidSlot(slot) ? c.slots[slot].activeaxes : 0;
}

int PreCalibrate(ControlRecord& c, int slot) {
  if (!ValidSlot(slot)) return 0;
  c.currentdevice = slot;
  DeviceSlot& d = c.slots[slot];
  const AxisUsesTable table = c.axisuses;
  (d.operations != nullptr ? *d.operations : NoDeviceOps).PreCalib(d, WorkArea(), c.axes, table);
  int n = 0;
  while (n < AXISUSES_GROUPS) {
    const std::uint8_t* g = c.axisuses[n];
    if (g[0] == 0xFF && g[1] == 0xFF && g[2] == 0xFF && g[3] == 0xFF) break;
    ++n;
  }
  return n;
}

UByte ControlAxis(const ControlRecord& c, int control, int use) {
  const Axis* a = UseAxis(c, control, use);
  return a != nullptr ? a->status : static_cast<UByte>(AE_AUTO);
}

UByte ControlCalibration(const ControlRecord& c, int control, int use, UWord* deviceKind, UWord* centreReq,
                         UWord* extremeReq) {
  const Axis* a = UseAxis(c, control, use);
  const int cur = ValidSlot(c.currentdevice) ? c.currentdevice : CONTROL_FIRSTDEVICE;
  if (deviceKind != nullptr) *deviceKind = c.slots[cur].devicekind;
  if (centreReq != nullptr) *centreReq = a != nullptr ? a->centerreq : 0;
  if (extremeReq != nullptr) *extremeReq = a != nullptr ? a->extremereq : 0;
  return a != nullptr ? a->status : static_cast<UByte>(AE_AUTO);
}

UByte ControlAxisValues(const ControlRecord& c, int control, int use, UWord* name, UWord* minName, UWord* maxName) {
  const Axis* a = UseAxis(c, control, use);
  if (name != nullptr) *name = a != nullptr ? a->axisname : 0;
  if (minName != nullptr) *minName = a != nullptr ? a->minname : 0;
  if (maxName != nullptr) *maxName = a != nullptr ? a->maxname : 0;
  return a != nullptr ? a->status : static_cast<UByte>(AE_AUTO);
}

Bool CalibrateCentre(ControlRecord& c, int control, SWord positions[4]) {
  return OnControl(c, control, positions, [](ControlRecord& r, DeviceSlot& d, AxisUsesField u) -> Bool {
    if (!DeviceBound(d)) return BOOL_FALSE;
    return d.operations->CalibCenter(d, WorkArea(), r.axes, u);
  });
}

Bool CalibrateExtreme(ControlRecord& c, int control, SWord positions[4]) {
  return OnControl(c, control, positions, [](ControlRecord& r, DeviceSlot& d, AxisUsesField u) -> Bool {
    if (!DeviceBound(d)) return BOOL_FALSE;
    return d.operations->CalibExtreme(d, WorkArea(), r.axes, u);
  });
}

Bool ReadControl(ControlRecord& c, int control, SWord positions[4]) {
  return OnControl(c, control, positions, [](ControlRecord& r, DeviceSlot& d, AxisUsesField u) -> Bool {
    if (!DeviceBound(d)) return BOOL_FALSE;
    return d.operations->ReadPosition(d, WorkArea(), r.axes, u, nullptr);
  });
}

namespace {
// PollDevices, and whether a device read had its fire held.
int Poll(ControlRecord& c, AxisUsesField wanted, SWord* out, bool* fire) {
  AxisUsesField remaining = wanted, served = 0;
  for (DeviceSlot& s : c.slots) {
    // A slot nothing is bound to takes no axes: a later device may serve them.
    if (!DeviceBound(s)) continue;
    const AxisUsesField m = s.activeaxes & remaining;
    if (m == 0) continue;
    remaining &= ~m;
    served |= m;
    if (s.operations->ReadPosition(s, WorkArea(), c.axes, m, &KeyTests) && fire != nullptr) *fire = true;
  }
  // The stick axes of slot 0's own assignment (as long as the slot still
  // serves it) are read through the dead band.
  const DeviceSlot& first = c.slots[0];
  const AxisUsesField banded =
      defaultAssignment != 0 && first.activeaxes == defaultAssignment && &c == defaultRecord
          ? first.activeaxes & (UsesBit(AU_AILERON) | UsesBit(AU_ELEVATOR) | UsesBit(AU_RUDDER))
          : 0;
  int n = 0;
  for (int i = 0; i < AXIS_COUNT; ++i)
    if (UsesHas(wanted, i)) {
      SWord v = c.axes[i].position;
      if (UsesHas(banded, i)) v = DeadBand(v);
      out[n++] = UsesHas(served, i) ? v : AXIS_NOVALUE;
    }
  return n;
}
}  // namespace

int PollDevices(ControlRecord& c, AxisUsesField wanted, SWord* out) { return Poll(c, wanted, out, nullptr); }

void UpdatePointerFromDevices(int value) {
  PointerPoll& p = pointerPoll;
  const std::uint32_t h = ElapsedHundredths(Clock);
  p.hundredths = h;
  if (h == 0) {
    p.lastPolled = 0;
    return;
  }
  // The elapsed count starts again with every frame: at a steady frame rate
  // each frame sees the same count, and must still poll once.
  if (h == p.lastPolled && Clock.last == p.lastFrame) return;
  p.lastPolled = h;
  p.lastFrame = Clock.last;
  SWord v[2];
  p.fire = false;
  Poll(Controls, UsesBit(AU_UI_X) | UsesBit(AU_UI_Y), v, &p.fire);
  ScreenXY* pos = MousePosition();
  std::int32_t x = pos->x, y = pos->y;
  // In flight the pointer has nothing to point at: a device read here only
  // for its buttons (which it reports as key actions) leaves it where it is.
  if (v[0] != AXIS_NOVALUE && !KeyTests.ModeIs3D) {
    x += v[0];
    if (v[1] != AXIS_NOVALUE) y += v[1];
  }
  std::int32_t left = 0, top = 0, right = SCREEN_LOGICAL_WIDTH - 1, bottom = SCREEN_LOGICAL_HEIGHT - 1;
  if (Screen != nullptr && Screen->logical.width > 0 && Screen->logical.height > 0) {
    left = Screen->logical.x;
    top = Screen->logical.y;
    right = left + Screen->logical.width - 1;
    bottom = top + Screen->logical.height - 1;
  }
  x = std::clamp(x, left, right);
  y = std::clamp(y, top, bottom);
  pos->x = static_cast<std::int16_t>(x);
  pos->y = static_cast<std::int16_t>(y);
  if (p.drawn && p.drawnX == x && p.drawnY == y && p.drawnValue == value) return;
  p.drawn = true;
  p.drawnX = x;
  p.drawnY = y;
  p.drawnValue = value;
  if (Screen != nullptr) MovePointer(*Screen, x, y, 0);
}

bool PointerFireHeld() { return pointerPoll.fire; }

void ResetPointerPolling() { pointerPoll = PointerPoll{}; }
