// The force-feedback stick: a joystick read through the joystick service,
// with forces played through the force-feedback service when the stick has
// them. Positions are read fully on every fourth read (the calls between read
// only the buttons and the hat); the calibration reads always read fully.
// The same library is the plain joystick when bound as the standard device.
#include "input/plugdevice.h"
#include "input/stickcalib.h"
#include "platform/forcefeedback.h"
#include "platform/joystick.h"

namespace {

constexpr UWord JOYSTICK_DEVICE_NAME = 33;  // the plain joystick's name
constexpr UWord JOYSTIC_SPARE_1 = 35;       // the force-feedback stick's name
constexpr UWord JOYSTIC_SPARE_10 = 44;
// The plain joystick's own file: a device's file is 0xC8EA + its code.
constexpr UWord DEVFILE_JOYSTICK = 0xC8EA + JOYSTICK_DEVICE_NAME;

const ButtonKeyBlock kKeys = {
    {'K', 'E', 'Y', 'S'},
    {SHOOT, ROTRESET, INOUTTOG, PADLOCKTOG, ROTLEFT, ROTDOWN, ROTRIGHT, ROTUP},
    {'T', 'U', 'N', 'E'},
    4,
    27,
    0,
};

joy::JOYINFOEX JoyInfoEx = {sizeof(joy::JOYINFOEX), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
joy::JOYINFOEX JoyInfoExbut = {sizeof(joy::JOYINFOEX), 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
joy::JOYCAPSA JoyCaps = {};
joy::UINT JoyID = 0;
int port = 0;  // the force-feedback port tried last; 5: none answered
bool IForceOK = false;
int srcount = 4;

constexpr int kNoPort = ff::STICK_PORTS;

int Div327(std::int32_t v) { return v / 327; }

// Forces become available once the stick's status says so.
void CheckForces() {
  int status = 0;
  ff::GetStickStatus(&status);
  if (status & ff::STICKSTATUS_FORCES) {
    IForceOK = true;
    ff::ClearForces();
    ff::EnableForces();
  }
}

void PlayForces(Axis* axes) {
  Axis& force = axes[AU_FB_CTRLFORCE];
  if (force.position != 0) {
    const std::int32_t p = force.position + 1;
    if (p == 0) {
      FB_LX(force) = FB_LY(force) = FB_LZ(force) = 0;
      ff::VectorForceClear();
      force.position = 0;
    } else if (p > 0) {
      ff::XYVectorForce(Div327(FB_RZ(force)), Div327(FB_RX(force)));
      force.position = static_cast<SWord>(1 - p);
    } else {
      force.position = static_cast<SWord>(p);
    }
  }
  Axis& stiff = axes[AU_FB_CTRLSTIFF];
  if (stiff.position != 0) {
    stiff.position = 0;
    ff::XSpring(Div327(FB_RZ(stiff)), Div327(FB_LX(stiff)), Div327(FB_LX(stiff)));
    ff::YSpring(Div327(FB_RY(stiff)), Div327(FB_LZ(stiff)), Div327(FB_LZ(stiff)));
  }
  Axis& shake = axes[AU_FB_CTRLSHAKE];
  if (shake.position != 0) {
    if (shake.position > 1) {
      ff::XVibrationClear();
      ff::YVibrationClear();
      ff::Buffeting(Div327(shake.position));
    } else {
      ff::BuffetingClear();
      ff::XVibration(Div327(FB_LX(shake)), Div327(FB_LX(shake)), FB_RX(shake));
      ff::YVibration(Div327(FB_LZ(shake)), Div327(FB_LZ(shake)), FB_RZ(shake));
    }
    shake.position = 0;
  }
}

bool ReadHWPos(DeviceSlot& dev, UByte*, Axis* axes, ULong* raw) {
  if (--srcount > 0) {
    if (joy::joyGetPosEx(JoyID, &JoyInfoExbut) == joy::JOYERR_NOERROR) *raw = JoyInfoExbut.dwButtons;
    return false;
  }
  if (joy::joyGetPosEx(JoyID, &JoyInfoEx) != joy::JOYERR_NOERROR) {
    srcount = 1;  // try a full read again at the next call
    return false;
  }
  srcount = kKeys.divider;
  const joy::DWORD counts[4] = {JoyInfoEx.dwXpos, JoyInfoEx.dwYpos, JoyInfoEx.dwRpos, JoyInfoEx.dwZpos};
  for (int i = 0; i < 4; ++i)
    if (Axis* a = UseAxis(axes, DeviceAxisUse(dev, i))) a->position = static_cast<SWord>((counts[i] & 0xFFFF) / 4);
  if (IForceOK) PlayForces(axes);
  *raw = JoyInfoEx.dwButtons;
  return true;
}

bool HasPov() { return (JoyCaps.wCaps & joy::JOYCAPS_HASPOV) != 0; }
ULong PovAngle() { return JoyInfoEx.dwPOV; }
void FullReadNext() { srcount = 1; }

// Bound as the standard device (the file slot 0 starts with) or from the
// plain joystick's own file (the device sheet's way back to it), the library
// is the plain joystick that every stick is read by: it plays forces when a
// force-feedback stick answers, but a stick without forces is no fault of
// it. Chosen as the force-feedback stick, it says when the forces are missing.
bool PlainStick(const DeviceSlot& dev) { return dev.devfile == DEVFILE_STANDARD || dev.devfile == DEVFILE_JOYSTICK; }

void AfterExtreme(DeviceSlot& dev, Axis* axes, const AxisUsesField& uses) {
  if (IForceOK || !UsesHas(uses, AU_AILERON) || axes[AU_AILERON].status != AE_CORRECT) return;
  if (port != kNoPort) CheckForces();
  if (!IForceOK && !PlainStick(dev)) {
    // Tell the player the stick has no forces.
    axes[AU_AILERON].axisname = JOYSTIC_SPARE_1;
    axes[AU_AILERON].minname = JOYSTIC_SPARE_10;
    axes[AU_AILERON].status = AE_LOW | AE_WARNING;
  }
}

const StickHardware kStick = {140, true, FullReadNext, ReadHWPos, HasPov, PovAngle, AfterExtreme, kKeys.entries};

Bool Initialise(DeviceSlot& dev, UByte*, Axis*) {
  while (port < kNoPort) {
    ff::SetJoystickPort(port);
    if (ff::InitStick(0) & 0xFF) break;
    ff::CloseStick();
    ++port;
  }
  if (port < kNoPort) CheckForces();
  dev.devicename = PlainStick(dev) ? JOYSTICK_DEVICE_NAME : JOYSTIC_SPARE_1;
  JoyInfoEx.dwSize = JoyInfoExbut.dwSize = sizeof(joy::JOYINFOEX);
  JoyInfoEx.dwFlags = 0x4CF;
  JoyInfoExbut.dwFlags = 0xC0;
  if (joy::joyGetNumDevs() == 0) return BOOL_FALSE;
  if (joy::joyGetPosEx(0, &JoyInfoEx) == joy::JOYERR_NOERROR) {
    JoyID = 0;
  } else if (joy::joyGetPosEx(1, &JoyInfoEx) == joy::JOYERR_NOERROR) {
    JoyID = 1;
  } else {
    return BOOL_FALSE;
  }
  return joy::joyGetDevCapsA(JoyID, &JoyCaps, sizeof JoyCaps) == joy::JOYERR_NOERROR ? BOOL_TRUE : BOOL_FALSE;
}

Bool LoadGame(DeviceSlot&, UByte*, Axis*) { return BOOL_TRUE; }

Bool CloseDown(DeviceSlot&, UByte*) {
  ff::ClearForces();
  ff::CloseStick();
  return BOOL_TRUE;
}

void PreCalib(DeviceSlot& dev, UByte*, Axis* axes, const AxisUsesTable& table) {
  if (!IForceOK && port != kNoPort) CheckForces();
  const StickRoles r = StickPreCalib(dev, axes, table);
  if (r.throttle == AU_COOLIEHAT && HasPov()) {
    // The hat comes from the stick's own hat, not from an axis.
    axes[AU_COOLIEHAT].status = AE_AUTO;
    axes[AU_COOLIEHAT].position = AXIS_NOVALUE;
    SetDeviceAxisUse(dev, 3, 0xFF);
  }
  JoyInfoEx.dwFlags = 0x4C3;
  if (UsesHas(dev.activeaxes, AU_RUDDER)) JoyInfoEx.dwFlags |= joy::JOY_RETURNR;
  if (UsesHas(dev.activeaxes, AU_THROTTLE)) JoyInfoEx.dwFlags |= joy::JOY_RETURNZ;
}

Bool CalibCenter(DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses) {
  return StickCalibCenter(kStick, dev, work, axes, uses);
}
Bool CalibExtreme(DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses) {
  return StickCalibExtreme(kStick, dev, work, axes, uses);
}
Bool ReadPosition(DeviceSlot& dev, UByte* work, Axis* axes, const AxisUsesField& uses, keytests* keys) {
  return StickReadPosition(kStick, dev, work, axes, uses, keys);
}

}  // namespace

const DeviceOps PluginDeviceOps = {Initialise,  LoadGame,     CloseDown,    PreCalib,
                                   CalibCenter, CalibExtreme, ReadPosition, nullptr};
