// The calibration, scaling and hat logic shared by the two analogue stick
// plug-ins (the stick read through the joystick service, and the stick on
// the game port). Each gives its hardware read and its differences here.
#pragma once

#include "H/analpub.h"

struct StickHardware {
  // The raw range a use must span before centring moves its position.
  int centreRange;
  // A failed read skips a calibration step (the game-port read never fails).
  bool calibrationChecksRead;
  // Before a calibration read: make the next read a full one.
  void (*beforeCalibrationRead)();
  // Reads the hardware: raw counts into the positions of the uses word 3
  // names, the raw button word into *raw. True for a full read.
  bool (*readHardware)(DeviceSlot& dev, UByte* work, Axis* axes, ULong* raw);
  // The stick has a hat of its own, and its angle at the last full read.
  bool (*hasPov)();
  ULong (*povAngle)();
  // After the extremes were taken (may be null).
  void (*afterExtreme)(DeviceSlot& dev, Axis* axes, const AxisUsesField& uses);
  const KeyVal3D* keys;
};

// The roles PreCalib gives the device's uses (-1: none).
struct StickRoles {
  int stick = -1, rudder = -1, throttle = -1, second = -1;
};

// PreCalib's shared steps: statuses, roles, the uses table, the texts and
// LastButtons words 0-3.
StickRoles StickPreCalib(DeviceSlot& dev, Axis* axes, const AxisUsesTable& table);
Bool StickCalibCenter(const StickHardware& hw, DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses);
Bool StickCalibExtreme(const StickHardware& hw, DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses);
Bool StickReadPosition(const StickHardware& hw, DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses,
                       keytests* keys);
void StickScale(DeviceSlot& dev, Axis* axes);
// Shapes the raw word 2 into the button word (hat included) and reports it.
Bool StickReadButtons(const StickHardware& hw, DeviceSlot& dev, Axis* axes, keytests* keys);

// The axis a use byte names, or null for 0xFF and anything past the 32 axes
// (the bytes come back from the settings file).
inline Axis* UseAxis(Axis* axes, UByte use) { return use < AU_ARRSIZE ? &axes[use] : nullptr; }
