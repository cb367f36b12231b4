// Inside the joystick service: what a backend provides.
#pragma once

#include <cstdint>
#include <string>

namespace joy::internal {

inline constexpr int kAxes = 6;  // X, Y, Z, R, U, V

struct Stick {
  std::string name = "Joystick";
  int axes = 2;
  int buttons = 4;
  bool pov = false;
  std::uint32_t position[kAxes] = {32767, 32767, 32767, 32767, 32767, 32767};
  std::uint32_t buttonBits = 0;
  std::uint32_t povAngle = 0xFFFF;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  virtual unsigned Count() = 0;
  // The stick's make-up and current state; false when the id does not answer.
  // `positionFlags` are the flags of a position read, 0 for a capability read.
  virtual bool Read(unsigned id, Stick& out, std::uint32_t positionFlags) = 0;
};

// The registry, an explicit table so that the linker keeps both backends.
Backend* SdlJoystickBackend();
Backend* HeadlessJoystickBackend();
// The backend of the running os service, or null before os::Start.
Backend* CurrentJoystickBackend();

}  // namespace joy::internal
