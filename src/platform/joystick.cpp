// The joystick service's common part: the multimedia structures filled from
// the backend's stick state.
#include "platform/joystick.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/forcefeedback.h"
#include "platform/gameport.h"
#include "platform/joystickbackend.h"
#include "platform/os.h"
#include "platform/registry.h"

namespace joy {

namespace internal {

namespace {
const platform::BackendEntry<Backend> kBackends[] = {
    {"sdl", &SdlJoystickBackend},
    {"headless", &HeadlessJoystickBackend},
};
}  // namespace

Backend* CurrentJoystickBackend() { return platform::FollowOsBackend(kBackends); }

}  // namespace internal

using internal::Stick;

UINT joyGetNumDevs() {
  internal::Backend* b = internal::CurrentJoystickBackend();
  return b != nullptr ? b->Count() : 0;
}

MMRESULT joyGetDevCapsA(UINT id, JOYCAPSA* caps, UINT size) {
  if (caps == nullptr || size < sizeof(JOYCAPSA)) return MMSYSERR_INVALPARAM;
  internal::Backend* b = internal::CurrentJoystickBackend();
  // Count can include gaps left by unplugged sticks, so an id that passes here may still fail in
  // Read and come back as JOYERR_UNPLUGGED.
  if (b == nullptr || id >= b->Count()) return MMSYSERR_BADDEVICEID;
  Stick s;
  if (!b->Read(id, s, 0)) return JOYERR_UNPLUGGED;
  // Clearing comes first because the capability bits below are OR-ed in, and the axis minimums are
  // left at this zero.
  std::memset(caps, 0, sizeof *caps);
  // A name longer than 31 characters is cut to fit and still ends in a null.
  std::snprintf(caps->szPname, sizeof caps->szPname, "%s", s.name.c_str());
  caps->wXmax = caps->wYmax = caps->wZmax = caps->wRmax = caps->wUmax = caps->wVmax = 65535;
  caps->wNumButtons = static_cast<UINT>(std::clamp(s.buttons, 0, 32));
  caps->wPeriodMin = 10;
  caps->wPeriodMax = 1000;
  // X and Y have no capability bit, so the tests start at the third axis: 4 axes give HASZ and
  // HASR, 0x3 in all.
  const int axes = std::clamp(s.axes, 0, internal::kAxes);
  if (axes > 2) caps->wCaps |= JOYCAPS_HASZ;
  if (axes > 3) caps->wCaps |= JOYCAPS_HASR;
  if (axes > 4) caps->wCaps |= JOYCAPS_HASU;
  if (axes > 5) caps->wCaps |= JOYCAPS_HASV;
  if (s.pov) caps->wCaps |= JOYCAPS_HASPOV;
  caps->wMaxAxes = internal::kAxes;
  caps->wNumAxes = static_cast<UINT>(axes);
  caps->wMaxButtons = 32;
  return JOYERR_NOERROR;
}

MMRESULT joyGetPosEx(UINT id, JOYINFOEX* info) {
  // The size must match exactly here, while joyGetDevCapsA also takes a larger one.
  if (info == nullptr || info->dwSize != sizeof(JOYINFOEX)) return JOYERR_PARMS;
  internal::Backend* b = internal::CurrentJoystickBackend();
  if (b == nullptr || id >= b->Count()) return MMSYSERR_BADDEVICEID;
  Stick s;
  if (!b->Read(id, s, info->dwFlags)) return JOYERR_UNPLUGGED;
  const DWORD f = info->dwFlags;
  // An axis the stick lacks reads centred, as the driver reports it.
  auto axis = [&](int i) { return i < s.axes ? std::min<DWORD>(s.position[i], 65535) : 32767u; };
  // Only the fields asked for are written; the others keep what the caller had in them.
  if (f & JOY_RETURNX) info->dwXpos = axis(0);
  if (f & JOY_RETURNY) info->dwYpos = axis(1);
  if (f & JOY_RETURNZ) info->dwZpos = axis(2);
  if (f & JOY_RETURNR) info->dwRpos = axis(3);
  if (f & JOY_RETURNU) info->dwUpos = axis(4);
  if (f & JOY_RETURNV) info->dwVpos = axis(5);
  if (f & JOY_RETURNBUTTONS) {
    // Bits beyond the stick's own buttons are dropped: with 4 buttons the mask is 0xF, so bits
    // 0x13 become 0x3 and two are counted as held. 32 or more takes its own branch, as shifting a
    // 32-bit value by 32 is undefined.
    const DWORD mask = s.buttons >= 32 ? 0xFFFFFFFFu : ((1u << std::max(s.buttons, 0)) - 1);
    info->dwButtons = s.buttonBits & mask;
    info->dwButtonNumber = static_cast<DWORD>(__builtin_popcount(info->dwButtons));
  }
  // A hat angle must be below 36000, a full turn in hundredths; 35900 passes, while 36000, or a
  // stick with no hat, reads as centred.
  if (f & JOY_RETURNPOV) info->dwPOV = s.pov && s.povAngle < 36000 ? s.povAngle : JOY_POVCENTERED;
  return JOYERR_NOERROR;
}

const char* BackendName() {
  internal::Backend* b = internal::CurrentJoystickBackend();
  return b != nullptr ? b->Name() : "";
}

void StartDeviceServices() {
  // Naming one call of each service keeps all three in the program, where
  // the plug-ins find them.
  (void)joyGetNumDevs();
  (void)ff::BackendName();
  (void)gameport::BackendName();
}

}  // namespace joy
