// The forces, moments and integration of one physics step of an aircraft.
#pragma once

#include <cstdint>

struct AirItem;
struct FlightModel;

// One step dt: atmosphere, thrust, wings, tail, body, rates, attitude, path,
// velocity, then the ground contact.
void FlightForces(FlightModel& model, AirItem& aircraft);
// Density, speed of sound and dynamic pressure at the aircraft's height.
void AtmosphereAt(FlightModel& model, AirItem& aircraft);
