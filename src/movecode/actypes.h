// The aircraft types: one constant record per type, reached by type number.
#pragma once

#include <cstdint>

#include "3d/simlink.h"

inline constexpr int AIRCRAFT_TYPE_COUNT = 24;
inline constexpr int AIRCRAFT_RECORDS = 21;
inline constexpr int TYPE_GROUND_DEFAULT = 22;
inline constexpr std::uint16_t NO_SAMPLE = 0xFFFF;

extern const AircraftType* AircraftTypes[AIRCRAFT_TYPE_COUNT];

// Fills the table; it runs before main, and again harmlessly.
void AircraftTypeInit();
// The record of a type number; numbers outside the table take type 22's.
const AircraftType& AircraftTypeOf(int type);
// Record r (0 to 20) in the table's own order.
const AircraftType& AircraftRecord(int r);
