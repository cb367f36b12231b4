// Steering and motion of the simplified path: the attitude moves at the
// type's rates instead of through the flight model.
#pragma once

#include <cstdint>

#include "movecode/moveprim.h"

struct AirItem;

// Pitch goal for the flight path, then one climb step toward it.
void ClimbTo(AirItem& a, std::uint16_t pitch);
// The Item roll moves toward the roll by at most the type's roll rate a step.
void RollToward(AirItem& a, std::int16_t roll);
void TurnToHeadingSimple(AirItem& a, std::uint16_t heading);
bool TurnToHeadingSimpleWithin(AirItem& a, std::uint16_t heading, std::uint16_t tolerance);
bool ClimbToWithin(AirItem& a, std::uint16_t pitch, std::uint16_t tolerance);
void PitchHoldSimple(AirItem& a, std::uint16_t pitch);
// Climb and bank of a pursuit wanting a pitch change: no climb beyond the
// angle-of-attack limit, none past 15 degrees, less bank the steeper the
// climb.
void SimplePursuitControls(AirItem& a, std::int16_t pitchDifference);
// Measures the target and pursues it.
void PursueSimple(AirItem& a, std::int32_t limit);
// Lead pursuit of a point with the target's geometry measured; an aim low
// over the ground makes the aircraft climb away at full throttle.
void PursuePointSimple(AirItem& a, std::int32_t limit, const std::int32_t point[3]);
// Like SetThrottle with 80 as the full value; never above 80.
void SetThrottleSimple(AirItem& a, int value);

// One step of simplified motion after a routine: heading from bank, speed
// demand, velocity, displacement with collision, flight-state bookkeeping.
void SimplifiedMotion(AirItem& a);
// The speed demand of the simplified path, applied through the pitch.
void SimpleSpeed(AirItem& a);

// The ground height under an aircraft that the pursuit and the spin-out
// read; tests put a terrain of their own here (null restores the
// landscape's).
void SetSimpleGroundSource(GroundUnderFn fn);
