#include "general/controls.h"

#include <cstring>

#include "general/recordio.h"

ControlRecord Controls = [] {
  ControlRecord c;
  ControlRecordInit(c);
  return c;
}();

namespace {
ControlDeviceHooks deviceHooks;

void PutAxis(ByteWriter& out, const Axis& a) {
  out.Put8(a.status);
  out.Put16(static_cast<std::uint16_t>(a.position));
  out.Put16(static_cast<std::uint16_t>(a.centre));
  out.Put16(static_cast<std::uint16_t>(a.min));
  out.Put16(static_cast<std::uint16_t>(a.max));
  for (int i = 0; i < 6; ++i) out.Put16(static_cast<std::uint16_t>(a.scale[i]));  // packed: by name
  out.Put16(a.axisname);
  out.Put16(a.centerreq);
  out.Put16(a.extremereq);
  out.Put16(a.minname);
  out.Put16(a.maxname);
}

void GetAxis(ByteReader& in, Axis& a) {
  a.status = in.Get8();
  a.position = static_cast<std::int16_t>(in.Get16());
  a.centre = static_cast<std::int16_t>(in.Get16());
  a.min = static_cast<std::int16_t>(in.Get16());
  a.max = static_cast<std::int16_t>(in.Get16());
  for (int i = 0; i < 6; ++i) a.scale[i] = static_cast<std::int16_t>(in.Get16());
  a.axisname = in.Get16();
  a.centerreq = in.Get16();
  a.extremereq = in.Get16();
  a.minname = in.Get16();
  a.maxname = in.Get16();
}
}  // namespace

void ControlRecordInit(ControlRecord& c) {
  std::memset(c.axes, 0, sizeof c.axes);
  for (DeviceSlot& s : c.slots) s = DeviceSlot{};
  std::memset(c.axisuses, AXISUSE_NONE, sizeof c.axisuses);
  c.currentdevice = CONTROL_FIRSTDEVICE;
}

void SetControlDeviceHooks(const ControlDeviceHooks& hooks) { deviceHooks = hooks; }
const ControlDeviceHooks& CurrentControlDeviceHooks() { return deviceHooks; }

void WriteControlRecord(ByteWriter& out, const ControlRecord& c) {
  for (const DeviceSlot& s : c.slots) {
    out.Put16(s.devfile);
    out.Put16(s.devicekind);
    out.Put32(s.activeaxes);
    out.PutBytes(s.LastButtons, DEVICE_STATE_SIZE);
  }
  for (const Axis& a : c.axes) PutAxis(out, a);
}

bool ReadControlRecord(ByteReader& in, ControlRecord& c, bool (*acceptDevice)(std::uint16_t)) {
  // Everything is parsed before the devices are touched, so that a short
  // file leaves the running devices alone.
  if (in.Left() < CONTROL_FILE_BYTES) return false;
  struct SavedSlot {
    std::uint16_t devfile, kind;
    std::uint32_t axes;
    std::uint8_t state[DEVICE_STATE_SIZE];
  } saved[DEVICE_SLOTS];
  for (SavedSlot& s : saved) {
    s.devfile = in.Get16();
    s.kind = in.Get16();
    s.axes = in.Get32();
    in.GetBytes(s.state, DEVICE_STATE_SIZE);
  }
  Axis axes[AXIS_COUNT];
  for (Axis& a : axes) GetAxis(in, a);
  if (!in.ok()) return false;

  if (deviceHooks.closeInputDevices) deviceHooks.closeInputDevices(c);
  for (int i = 0; i < DEVICE_SLOTS; ++i) {
    DeviceSlot& slot = c.slots[i];
    const SavedSlot& s = saved[i];
    if (s.devfile == DEVFILE_KEEPCURRENT || slot.devfile == DEVFILE_KEEPCURRENT) continue;
    if (acceptDevice && !acceptDevice(s.devfile)) continue;
    slot.devfile = s.devfile;
    slot.devicekind = s.kind;
    slot.activeaxes = s.axes;
    std::memcpy(slot.LastButtons, s.state, DEVICE_STATE_SIZE);
  }
  if (deviceHooks.loadInputDevices) deviceHooks.loadInputDevices(c);
  std::memcpy(c.axes, axes, sizeof axes);
  if (deviceHooks.loadGameDevices) deviceHooks.loadGameDevices(c);
  return true;
}
