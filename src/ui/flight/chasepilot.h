// The chase pilot: a stand-in for a player's hand on the stick in test
// flights. With SKYDUEL_CHASE_PILOT set in the environment it takes the
// mouse's place as the pointer source of the flight's controls: it turns
// toward the nearest other aircraft in the air, pulls its nose onto it and
// fires when the aim is close, and pulls out of a dive near the ground; when
// asked, now and then it goes down instead and makes shallow passes at the
// nearest item on the ground, the guns firing as it comes into range. Held
// keys and stick axes still win over it, control by control, as they do over
// the mouse. It only moves the own aircraft's controls, as a hand would: in a
// multiplayer game what it does reaches the others through the own
// aircraft's packets, like any player's flying.
#pragma once

#include <cstdint>

#include "movecode/flycontrols.h"

struct AirItem;
struct Item;

// Whether the environment asks for the chase pilot: "1", or a list of words
// with commas between them: "trace" has it tell what it aims at on standard
// error now and then, "ground" gives it its spells on the ground targets.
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
// Whether this is one of the aircraft's spells on the ground targets, by the
// game time and its UID.
bool GroundSpell(const AirItem& me);
// The stick for going after a target on the ground: `passing` is whether a
// pass at it is on, which this starts and ends; between passes it circles
// the target, down to where the next can start.
PointerFlightInput FlyAtGround(const AirItem& me, const Item& target, bool& passing);
// The height of the ground under an item it flies by: the landscape's; tests
// give a ground of their own (null restores the landscape's).
void SetChaseGroundSource(std::int32_t (*fn)(const Item&));
