// The control record: the one global record of input assignments. 32 axes
// that the devices fill with positions, eight device slots, each bound to a
// device (a plug-in of directory 0xC9, or one built into the program), and
// the table of the axes each control uses. The device manager starts, polls
// and calibrates the devices; the settings file keeps the slots' file
// numbers, kinds, served axes and own state, and the 32 axes whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One axis, shared byte for byte with the plug-ins and kept in the settings file.
#pragma pack(push, 1)
struct Axis {
  std::uint8_t status;
  std::int16_t position;
  std::int16_t centre;
  std::int16_t min;
  std::int16_t max;
  std::int16_t scale[6];   // scale1 .. scale6
  std::uint16_t axisname;  // TextRefs
  std::uint16_t centerreq;
  std::uint16_t extremereq;
  std::uint16_t minname;
  std::uint16_t maxname;
};
#pragma pack(pop)
static_assert(sizeof(Axis) == 31);
static_assert(offsetof(Axis, position) == 1);
static_assert(offsetof(Axis, scale) == 9);
static_assert(offsetof(Axis, axisname) == 21);
static_assert(offsetof(Axis, maxname) == 29);

inline constexpr int AXIS_COUNT = 32;
inline constexpr int DEVICE_SLOTS = 8;
inline constexpr int DEVICE_STATE_SIZE = 16;
inline constexpr int AXISUSES_GROUPS = 6;  // at most five controls, then the end group
inline constexpr std::uint8_t AXISUSE_NONE = 255;
inline constexpr std::int32_t CONTROL_FIRSTDEVICE = 7;  // current device index at start

// A 32-bit set of axis indices: bit i when axis i is meant.
using AxisUsesField = std::uint32_t;

// Device file numbers of a slot.
inline constexpr std::uint16_t DEVFILE_FREE = 0xFFFF;      // nothing in the slot
inline constexpr std::uint16_t DEVFILE_BUILTIN = 0;        // a device of the program itself
inline constexpr int DEVFILE_DIRECTORY = 0xC9;             // plug-ins live in this directory
inline constexpr std::uint16_t DEVFILE_STANDARD = 0xC913;  // the device slot 0 starts with
// A slot saved with, or currently holding, this device keeps its current
// values when the settings are read.
inline constexpr std::uint16_t DEVFILE_KEEPCURRENT = 0xC90A;

// The loaded plug-in of a slot: the library handle, and locksize 1 when a
// library was loaded, -1 for a device built into the program, 0 for none.
struct StubLock {
  void* lockstart = nullptr;
  std::int32_t locksize = 0;
};

// The device interface's operation table; the device manager defines it.
struct DeviceOps;

struct DeviceSlot {
  const DeviceOps* operations = nullptr;  // the stub table until a plug-in binds
  union {
    std::uint16_t devicekind = 0;  // written by the device's Initialise
    std::uint16_t devicename;
  };
  AxisUsesField activeaxes = 0;  // the axes this device supplies
  StubLock lock;
  std::uint16_t devfile = DEVFILE_FREE;
  std::uint8_t LastButtons[DEVICE_STATE_SIZE] = {};  // the device's own state
};

struct ControlRecord {
  Axis axes[AXIS_COUNT];
  DeviceSlot slots[DEVICE_SLOTS];
  std::uint8_t axisuses[AXISUSES_GROUPS][4];  // per control four axis indices, 255 none
  std::int32_t currentdevice;
};

extern ControlRecord Controls;

// Every slot free with the stub table, kind 0 and no lock; axes zero; an empty
// uses table; the current device 7.
void ControlRecordInit(ControlRecord& c);

// What the device manager does around a read of the settings file. Unset
// entries do nothing (the manager registers them when it starts).
struct ControlDeviceHooks {
  bool (*closeInputDevices)(ControlRecord&) = nullptr;
  bool (*loadInputDevices)(ControlRecord&) = nullptr;
  bool (*loadGameDevices)(ControlRecord&) = nullptr;
};
void SetControlDeviceHooks(const ControlDeviceHooks& hooks);
const ControlDeviceHooks& CurrentControlDeviceHooks();

// Sizes in the settings file.
inline constexpr std::size_t CONTROL_SLOT_BYTES = 24;  // file number, kind, axes, state
inline constexpr std::size_t CONTROL_AXES_BYTES = AXIS_COUNT * sizeof(Axis);
inline constexpr std::size_t CONTROL_FILE_BYTES = DEVICE_SLOTS * CONTROL_SLOT_BYTES + CONTROL_AXES_BYTES;
static_assert(CONTROL_AXES_BYTES == 992);

class ByteWriter;
class ByteReader;

// Per slot its file number, kind, served axes and state, then the 32 axes.
void WriteControlRecord(ByteWriter& out, const ControlRecord& c);
// Reads what WriteControlRecord wrote, closing the devices first, loading them
// after the slots and loading their game state after the axes. A slot whose
// saved or current file number is DEVFILE_KEEPCURRENT, or whose saved file
// number `acceptDevice` refuses, keeps its current values. False when the
// bytes ran out (nothing is changed then).
bool ReadControlRecord(ByteReader& in, ControlRecord& c, bool (*acceptDevice)(std::uint16_t devfile));
