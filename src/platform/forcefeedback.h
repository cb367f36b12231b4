// The force-feedback service: the sixteen calls of the force-feedback stick
// library in the shape the stick plug-in makes them. Integer arguments;
// forces are in hundredths of the stick's range (-100 to 100).
//
// Two backends, following the os service's: "sdl" plays the calls on an SDL2
// haptic device (ports are SDL's haptic indices; a stick without one does
// not answer InitStick, and the calls then do nothing); "headless" answers on
// the port a test chooses and records every call (forcefeedbackheadless.h).
#pragma once

#include <cstdint>

namespace ff {

// Bit 3 of the status word: forces can be enabled.
inline constexpr int STICKSTATUS_FORCES = 0x08;
inline constexpr int STICK_PORTS = 5;  // ports 0 to 4

int SetJoystickPort(int port);
// Non-zero low byte: a stick answered on the selected port.
int InitStick(int mode);
int CloseStick();
int GetStickStatus(int* status);
int EnableForces();
int ClearForces();
int XSpring(int stiffness, int low, int high);
int YSpring(int stiffness, int low, int high);
int XVibration(int low, int high, int period);
int YVibration(int low, int high, int period);
int XVibrationClear();
int YVibrationClear();
int Buffeting(int strength);
int BuffetingClear();
int XYVectorForce(int x, int y);
int VectorForceClear();

const char* BackendName();  // "" before os::Start

}  // namespace ff
