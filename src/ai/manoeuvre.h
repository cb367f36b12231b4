// The AI's manoeuvres: the per-step manoeuvre of an aircraft in combat, the
// routines of the simplified fight, and the combat entry and exit the
// movecode handlers call. The manoeuvre routines change nothing until the
// AI flies them.
#pragma once

#include <cstdint>

struct AirItem;
struct Item;
struct MobileItem;
struct World;

// Manoeuvre kinds (bits 2-7 of the manoeuvre byte).
inline constexpr std::uint8_t MANOEUVRE_SELECT = 0;
inline constexpr std::uint8_t MANOEUVRE_STRAIGHTANDLEVEL = 9;
inline constexpr std::uint8_t MANOEUVRE_ACCIDENTALSPINOUT = 16;
inline constexpr std::uint8_t MANOEUVRE_VERTICALLOOP = 18;
inline constexpr std::uint8_t MANOEUVRE_SPINRECOVERY = 29;
inline constexpr std::uint8_t MANOEUVRE_FOLLOWNEXT = 30;
inline constexpr std::uint8_t MANOEUVRE_CLIMB = 31;

// The routine of a manoeuvre kind as the simplified fight of movecode 11
// runs it (kinds without one run nothing).
void CombatManoeuvreRoutine(AirItem& aircraft, std::uint8_t kind);

// Throttle: 0-100 sets it; -1 closes a full throttle; -100 opens a closed one.
void SetThrottle(AirItem& aircraft, int value);

// Combat entry and exit.
//
// The aircraft leaves its fight: movecode 0 (side kept), no target, and the
// old target's attacker link cleared when it names the aircraft.
void EndCombat(AirItem& aircraft);
// The fight of the aircraft's group ends (its own flight, then the flights
// after it): members in combat in kinds 0-2 while the aircraft fights,
// afterwards every member on the aircraft's movecode.
void EndGroupCombat(AirItem& aircraft);
// Every member of the aircraft's group on its movecode, not badly damaged
// and able to fight, engages its own target.
void EngageGroup(AirItem& aircraft);
// Both reduce to the same group leader (items that are not aircraft compare
// as they are).
bool SameAirGroup(const Item* a, const Item* b);
