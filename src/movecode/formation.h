// Formations: the constant slot tables and the station an aircraft keeps.
#pragma once

#include <cstdint>

struct AirItem;

struct FormationSlot {
  std::int32_t distance;  // cm
  std::uint16_t bearing;  // from the reference aircraft's heading
  std::int32_t height;    // cm above the reference
  std::uint16_t spare;    // 0, 1 or 2: for the set-up screens
};

inline constexpr int FLIGHT_FORMATION_SLOTS = 12;
inline constexpr int WING_FORMATION_SLOTS = 3;
inline constexpr int FORMATION_COUNT = 14;
inline constexpr int FORMATION_ESCORT = 12;

struct FlightFormation {
  std::uint16_t name;
  FormationSlot slots[FLIGHT_FORMATION_SLOTS];  // flight slots 1 to 12
  std::uint16_t spare;
};

struct WingFormation {
  std::uint16_t name;
  FormationSlot slots[WING_FORMATION_SLOTS];
  std::uint16_t spare;
};

extern const FlightFormation* FlightFormationTable[FORMATION_COUNT];
extern const WingFormation* WingFormationTable[FORMATION_COUNT];

// Gives the records their names.
void FormationTableInit();
// A formation number outside the table reads as 0.
int FormationIndex(int number);

// The station of the aircraft in its group, in MoveTarget's point.
std::int32_t* FormationPosition(AirItem& aircraft);
std::int32_t* EscortPosition(AirItem& aircraft);
std::int32_t* FormationSlotPosition(AirItem& aircraft, int number);
std::int32_t* WingSlotPosition(AirItem& aircraft, int number);
