// The player's controls: keys and device axes into the aircraft's control
// demands and throttle, once a frame of manual flight.
#pragma once

#include <cstdint>

#include "H/analpub.h"

struct AirItem;
struct FlightModel;

inline constexpr int SENSITIVITY_TOP = 3;
inline constexpr std::uint16_t SAMPLE_SENSITIVITY_CHANGED = 29751;
inline constexpr std::uint16_t SAMPLE_SENSITIVITY_AT_LIMIT = 29752;
inline constexpr std::uint8_t MESSAGE_KIND_NOTICE = 6;

void PlayerControlStep(FlightModel& model, AirItem& aircraft);
void ReadPlayerControls(FlightModel& model, AirItem& aircraft);
void ThrottleKeys(FlightModel& model, AirItem& aircraft);
void SensitivityMessage(FlightModel& model);
// Back to the tables of a fresh start (the aileron row stays as it is
// until the first sensitivity change).
void ResetControlTables();

// The device axes the controls read; tests give their own.
using AxisPollFn = int (*)(AxisUsesField wanted, SWord* out);
void SetControlAxisSource(AxisPollFn fn);

// Mouse flight: the pointer as a stick. Its offset from the 3-D view's
// centre, as fractions of the view's width and height in 1.15 fixed point
// (32768 the whole width or height; right and down positive), and whether
// the left button is down. The controls read it once a frame where they read
// the keys; the simulation never looks at the pointer itself.
struct PointerFlightInput {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool leftButton = false;
};
// Fills the input; false when there is no pointer to read this frame.
using PointerFlightFn = bool (*)(PointerFlightInput& out);
// The source of mouse flight; null (the default) takes the pointer out of the
// controls, letting go of the fire key if its button held it.
void SetPointerFlightSource(PointerFlightFn fn);
// A quarter of the view from its centre is full deflection.
inline constexpr std::int32_t POINTER_FULL_DEFLECTION = 8192;
