// Steering and motion of the simplified path: the attitude moves at the
// type's rates instead of through the flight model.
#pragma once

#include <cstdint>

struct AirItem;

void ClimbTo(AirItem& a, std::uint16_t pitch);
void RollToward(AirItem& a, std::int16_t roll);
void TurnToHeadingSimple(AirItem& a, std::uint16_t heading);
bool TurnToHeadingSimpleWithin(AirItem& a, std::uint16_t heading, std::uint16_t tolerance);
bool ClimbToWithin(AirItem& a, std::uint16_t pitch, std::uint16_t tolerance);
void PitchHoldSimple(AirItem& a, std::uint16_t pitch);
void SimplePursuitControls(AirItem& a, std::int16_t pitchDifference);
void PursueSimple(AirItem& a, std::int32_t limit);
void PursuePointSimple(AirItem& a, std::int32_t limit, const std::int32_t point[3]);
// Like SetThrottle with 80 as the full value; never above 80.
void SetThrottleSimple(AirItem& a, int value);

// One step of simplified motion after a routine: heading from bank, speed
// demand, velocity, displacement with collision, flight-state bookkeeping.
void SimplifiedMotion(AirItem& a);
