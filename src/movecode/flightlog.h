// The flight log (SKYDUEL_FLIGHT_LOG=FILE): a line every ten simulation steps
// of the player's flight, so that a flight by hand can be read afterwards:
// where the aircraft was, how fast (as stored and as the bar shows it), its
// attitude, power, damage, movecode and the view.
#pragma once

#include <cstdio>

struct FlightModel;

// Called once per step of the player's flight, after the flight model's step.
void FlightLogStep(const FlightModel& model);
// Where the lines go (a test's own file); null turns the log off. Without a
// call the log opens SKYDUEL_FLIGHT_LOG at the first step, if it is set.
void SetFlightLog(std::FILE* file);
