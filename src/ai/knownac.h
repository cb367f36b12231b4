// The table of aircraft the AI may sight, and the sighting step that walks it
// one observer at a time.
#pragma once

#include <cstdint>

struct AirItem;
struct Item;

inline constexpr int KNOWN_AC_SLOTS = 300;

struct KnownACTable {
  AirItem* slots[KNOWN_AC_SLOTS];
};
extern KnownACTable KnownAC;

// All slots empty.
void ClearKnownAC();
// Lists an aircraft (every aircraft the movement lists link).
void AddKnownAC(AirItem& aircraft);
// Unlists it; true when it was listed.
bool RemoveKnownAC(AirItem& aircraft);
// One observer's sighting.
void SightingStep(KnownACTable& table);
bool CanSee(AirItem& observer, Item& other);
bool SpotChance(AirItem& observer, AirItem& other);
// The head-count of the unit an aircraft belongs to.
int GroupStrength(const AirItem& aircraft);
