// Gunners: the rear gunners of aircraft and the guns on the ground, in two
// rings (dormant and active) of 16-slot pages; one gunner aims and fires a
// step.
#pragma once

struct AirItem;
struct TransientItem;
struct World;

struct GunnerList;
// The list of the flight being flown; null outside a flight.
extern GunnerList* ActiveGunnerList;

void GunnerStep(GunnerList& list);
// An aircraft made after the list was built, whose shape's first launcher is
// a gun, joins the dormant gunners.
void AddGunner(AirItem& aircraft);
// A bursting anti-aircraft shell.
void FlakBurstSighted(TransientItem& shell);
