// The chase pilot: a stand-in for a player's hand on the stick in test
// flights. With SKYDUEL_CHASE_PILOT set in the environment it takes the
// mouse's place as the pointer source of the flight's controls: it turns
// toward the nearest other aircraft in the air, pulls its nose onto it and
// fires when the aim is close, and pulls out of a dive near the ground. Held
// keys and stick axes still win over it, control by control, as they do over
// the mouse. It only moves the own aircraft's controls, as a hand would: in a
// multiplayer game what it does reaches the others through the own
// aircraft's packets, like any player's flying.
#pragma once

#include <cstdint>

#include "movecode/flycontrols.h"

// Whether the environment asks for the chase pilot ("1", or "trace" to have
// it tell what it aims at on standard error now and then).
bool ChasePilotWanted();
// At the start of a flight: the chase pilot becomes the pointer source.
void StartChasePilot();

// The source itself, for tests.
bool ReadChasePilot(PointerFlightInput& out);

// The geometry it steers by, for tests: the offset (dx, dy, dz) of a target
// from an aircraft with the given attitude, in the aircraft's own axes.
struct ChaseAim {
  double ahead = 0, right = 0, up = 0;
};
ChaseAim AimInAircraftAxes(double dx, double dy, double dz, std::uint16_t heading, std::uint16_t pitch,
                           std::uint16_t roll);
// The stick for an aim: fractions of full deflection (POINTER_FULL_DEFLECTION)
// and whether to fire.
PointerFlightInput StickForAim(const ChaseAim& aim);
