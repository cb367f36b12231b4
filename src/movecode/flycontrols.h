// The player's controls: keys and device axes into the aircraft's control
// demands and throttle, once a frame of manual flight.
#pragma once

#include <cstdint>

#include "H/analpub.h"

struct AirItem;
struct FlightModel;

inline constexpr int SENSITIVITY_TOP = 3;
inline constexpr std::uint16_t TEXT_ATTEMPTINGTOREGROUP = 1115;
inline constexpr std::uint16_t TEXT_SENSITIVITY0 = 1125;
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
