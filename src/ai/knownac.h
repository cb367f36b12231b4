// The table of aircraft the AI may sight, and the sighting step that walks it
// one observer at a time.
#pragma once

#include <cstdint>

struct AirItem;
struct Item;

inline constexpr int KNOWN_AC_SLOTS = 300;
// Aircraft are only ever added to the first 100 slots; the rest stay empty
// but are walked like the others.
inline constexpr int KNOWN_AC_FILLED = 100;

struct KnownACTable {
  std::int32_t cursor;  // the next observer's slot, 0-299
  AirItem* slots[KNOWN_AC_SLOTS];
};
extern KnownACTable KnownAC;

// The module's assertion positions.
inline constexpr const char* MSGAI_SRC = "C:ai\\msgai";
inline constexpr int MSGAI_ADDED_TWICE_LINE = 104;  // "Added AC already known"
inline constexpr int MSGAI_TABLE_FULL_LINE = 114;   // "Aircraft array is full!"

// Sighting gives up on anything this far away (cm, along X, Z and in range).
inline constexpr std::int32_t SIGHTING_RANGE = 500000;
// Beyond this a sighting is a far contact.
inline constexpr std::int32_t FAR_SIGHTING_RANGE = 300000;

// All slots empty; the cursor keeps its place.
void ClearKnownAC();
// Lists an aircraft (every aircraft the movement lists link) in a free slot
// of 0-99 picked with the shared generator. Listing one twice, or a 101st,
// is fatal.
void AddKnownAC(AirItem& aircraft);
// Unlists it; true when it was listed.
bool RemoveKnownAC(AirItem& aircraft);
// One observer's sighting: the aircraft at the cursor looks at every other
// listed aircraft and hands each one it spots to a reaction until one acts.
void SightingStep(KnownACTable& table);
// Whether the observer can see the other at all. On the way it measures the
// other into MoveTarget; when the other is out of sight it is dropped as the
// observer's target.
bool CanSee(AirItem& observer, Item& other);
// The chance, 65536 = certain, that the observer spots the other this step;
// reads the geometry CanSee left in MoveTarget.
std::int32_t SpotChanceValue(const AirItem& observer, const AirItem& other);
// One spotting roll: true when spotted (the observer's own target always is,
// without a draw).
bool SpotChance(AirItem& observer, AirItem& other);
// The head-count of the unit an aircraft belongs to.
int GroupStrength(const AirItem& aircraft);

// The reactions the sighting step hands a spotted aircraft to; each answers
// true when it acted. By default the engagement's own.
struct SightingReactions {
  bool (*farSighting)(AirItem& observer, AirItem& other);
  bool (*friendlySighting)(AirItem& observer, AirItem& other);
  bool (*enemySighting)(AirItem& observer, AirItem& other);
  bool (*runInSighting)(AirItem& observer, AirItem& other);
  bool (*joinLeaderFight)(AirItem& observer);
};
SightingReactions DefaultSightingReactions();
void SetSightingReactions(const SightingReactions& reactions);
