// The joystick service: the multimedia joystick calls in the shape the stick
// plug-in was written against (joyGetNumDevs, joyGetDevCapsA, joyGetPosEx).
// Positions are 0-65535 per axis (32767 centred), the hat is in hundredths
// of a degree (JOY_POVCENTERED when centred), buttons one bit each.
//
// Two backends, following the os service's (os::BackendName): "sdl" reads
// SDL2 joysticks; "headless" reads sticks a test or script plugs in
// (joystickheadless.h). Before os::Start there are no joysticks.
//
// The plug-ins are separate libraries: they reach this service (and the
// force-feedback and game-port services) through the program's exported
// symbols, so there is one copy of it in the process.
#pragma once

#include <cstdint>

namespace joy {

using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using MMRESULT = std::uint32_t;

inline constexpr MMRESULT JOYERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT JOYERR_PARMS = 165;
inline constexpr MMRESULT JOYERR_UNPLUGGED = 167;

// JOYINFOEX flags.
inline constexpr DWORD JOY_RETURNX = 0x1;
inline constexpr DWORD JOY_RETURNY = 0x2;
inline constexpr DWORD JOY_RETURNZ = 0x4;
inline constexpr DWORD JOY_RETURNR = 0x8;
inline constexpr DWORD JOY_RETURNU = 0x10;
inline constexpr DWORD JOY_RETURNV = 0x20;
inline constexpr DWORD JOY_RETURNPOV = 0x40;
inline constexpr DWORD JOY_RETURNBUTTONS = 0x80;
inline constexpr DWORD JOY_RETURNCENTERED = 0x400;
inline constexpr DWORD JOY_POVCENTERED = 0xFFFF;

// JOYCAPSA capability bits.
inline constexpr UINT JOYCAPS_HASZ = 0x1;
inline constexpr UINT JOYCAPS_HASR = 0x2;
inline constexpr UINT JOYCAPS_HASU = 0x4;
inline constexpr UINT JOYCAPS_HASV = 0x8;
inline constexpr UINT JOYCAPS_HASPOV = 0x10;

#pragma pack(push, 1)
struct JOYINFOEX {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwXpos, dwYpos, dwZpos, dwRpos, dwUpos, dwVpos;
  DWORD dwButtons;
  DWORD dwButtonNumber;  // buttons held
  DWORD dwPOV;
  DWORD dwReserved1, dwReserved2;
};
struct JOYCAPSA {
  WORD wMid, wPid;
  char szPname[32];
  UINT wXmin, wXmax, wYmin, wYmax, wZmin, wZmax;
  UINT wNumButtons;
  UINT wPeriodMin, wPeriodMax;
  UINT wRmin, wRmax, wUmin, wUmax, wVmin, wVmax;
  UINT wCaps;
  UINT wMaxAxes, wNumAxes, wMaxButtons;
  char szRegKey[32];
  char szOEMVxD[260];
};
#pragma pack(pop)
static_assert(sizeof(JOYINFOEX) == 52);
static_assert(sizeof(JOYCAPSA) == 404);

// The number of joystick ids that answer (0: none).
UINT joyGetNumDevs();
// JOYERR_NOERROR, or MMSYSERR_INVALPARAM for a short structure, or
// JOYERR_UNPLUGGED / MMSYSERR_BADDEVICEID for an id that does not answer.
MMRESULT joyGetDevCapsA(UINT id, JOYCAPSA* caps, UINT size);
// Fills what dwFlags asks for. JOYERR_PARMS when dwSize is not 52.
MMRESULT joyGetPosEx(UINT id, JOYINFOEX* info);

// Pulls in the joystick, force-feedback and game-port services (the device
// manager calls it before it binds the plug-ins that use them).
void StartDeviceServices();
const char* BackendName();  // "" before os::Start

}  // namespace joy
