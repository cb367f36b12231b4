// Ground contact of an aircraft flown by physics: lift-off, rolling,
// touchdown, wingtip scrapes and crashes, and the end of the flight on the
// ground for the player's aircraft.
#pragma once

struct AirItem;
struct FlightModel;

// The last stage of every force step: moves the aircraft by the step and
// meets the terrain.
void PlayerGroundContact(FlightModel& model, AirItem& aircraft);
