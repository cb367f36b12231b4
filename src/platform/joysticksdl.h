// Control of the sdl joystick service for tests and demonstrations: a
// virtual SDL2 joystick that the service lists like a real one.
#pragma once

#include <cstdint>

namespace joy::sdl {

// Attaches a virtual stick (returns false when SDL refuses); one at a time.
bool AttachVirtualStick(int axes, int buttons, int hats);
void DetachVirtualStick();
// SDL values: axes -32768..32767, buttons 0/1, hats SDL's hat bits (1 up,
// 2 right, 4 down, 8 left).
void SetVirtualAxis(int axis, std::int16_t value);
void SetVirtualButton(int button, bool down);
void SetVirtualHat(int hat, std::uint8_t value);

}  // namespace joy::sdl
