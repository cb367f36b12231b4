// The war around a mission and the mission's sequence of battlefield files.
//
// A mission loads the current mission entry's file, then, in career mode 3
// with a career position, the war situation, the twelve war events, the
// sixteen strike targets and the attacks on random targets, and last the
// closing file. The war lives in the mission record (its war bytes, 1092 to
// 1307); after each mode-3 mission the assessment evaluates the events and
// schedules new raids here.
#pragma once

#include <cstdint>

#include "general/gamestate.h"

struct Persons;

// The state word: the high byte the state, the low byte an index.
inline constexpr std::uint16_t BATTLEFIELD_SEQUENCE_START = 0;
inline constexpr std::uint16_t BATTLEFIELD_SEQUENCE_CLOSING = 0x0100;
inline constexpr std::uint16_t BATTLEFIELD_SEQUENCE_SITUATION = 0x0200;
inline constexpr std::uint16_t BATTLEFIELD_SEQUENCE_FIRSTEVENT = 0x0300;
inline constexpr std::uint16_t BATTLEFIELD_SEQUENCE_FIRSTSTRIKE = 0x0400;
inline constexpr std::uint16_t BATTLEFIELD_SEQUENCE_ATTACKS = 0x0500;
inline constexpr std::uint16_t BATTLEFIELD_SEQUENCE_EVENTS = 0x0600;
inline constexpr std::uint16_t BATTLEFIELD_SEQUENCE_STRIKES = 0x0700;
inline constexpr std::uint16_t BATTLEFIELD_SEQUENCE_END = 0xFF00;

// The war's battlefield files.
inline constexpr std::uint16_t BF_AIRCRAFT_TARGET = 31283;  // an attack on a random target
inline constexpr std::uint16_t BF_WAR_SITUATION = 31284;
inline constexpr std::uint16_t BF_STRIKE = 31285;  // replayed against a strike target
inline constexpr std::uint16_t BF_RAID = 31287;
inline constexpr std::uint16_t BF_COUNTER_RAID = 31288;

inline constexpr int WAR_EVENTS = 12;
inline constexpr int WAR_STRIKES = 16;
inline constexpr int WAR_GROUPS = 4;
inline constexpr int ATTACKS_MIN = 4;
inline constexpr int ATTACKS_MAX = 8;

// The UIDs the war looks at.
inline constexpr std::uint16_t RANDOM_TARGET_FIRST = 2816;  // band 0xB00
inline constexpr std::uint16_t RANDOM_TARGET_LAST = 2943;
inline constexpr std::uint16_t RAID_BASE_A = 3326;  // whose standing decides the raids
inline constexpr std::uint16_t RAID_BASE_B = 3327;
inline constexpr std::uint16_t OBJECTIVE1_MISSING = 2567;
inline constexpr std::uint16_t OBJECTIVE2_MISSING = 2566;

// The battlefield globals the sequence sets.
inline constexpr int GLOBAL_WAR_STRENGTH = 10;
inline constexpr int GLOBAL_TARGET_A = 55;
inline constexpr int GLOBAL_TARGET_B = 56;
inline constexpr int GLOBAL_WAR_GROUP = 57;
inline constexpr int GLOBAL_WAR_OBJECTIVE = 58;
inline constexpr int GLOBAL_OBJECTIVE1_VALUES = 107;  // 107 to 109
inline constexpr int GLOBAL_OBJECTIVE2_VALUES = 110;  // 110 to 112
inline constexpr int GLOBAL_OBJECTIVE1_KIND = 127;
inline constexpr int GLOBAL_OBJECTIVE2_KIND = 128;
inline constexpr int GLOBAL_FILE_FIRST_ITEM = 129;  // the loader's: the first item a file made

// Outcome flags of the war.
inline constexpr std::uint32_t OUTCOME_PROTECTED_ATTACKED = 0x100;
inline constexpr std::uint32_t OUTCOME_FRONT_ITEM_HIT = 0x200;
inline constexpr std::uint32_t OUTCOME_WAR_TARGET_HELD = 0x400;

// One war event: a battlefield file replayed against a target group.
struct WarEvent {
  std::uint16_t target = 0;
  std::uint16_t file = 0;
  std::uint16_t strength = 0;  // 0: a free slot
};

// The whole war as the mission record holds it (bytes 1092 to 1307); the
// world hash reads it through ReadWarState, or hashes MissionRec's bytes
// MR_WARDATA to MR_WAREND directly.
struct WarState {
  std::int32_t raidBudget = 0;
  std::int32_t counterRaidBudget = 0;
  std::uint16_t raidGroups[WAR_GROUPS] = {};
  std::uint16_t protectedGroups[WAR_GROUPS] = {};
  std::int32_t attackCount = 0;
  std::uint16_t strikeTargets[WAR_STRIKES] = {};
  std::uint16_t strikeItems[WAR_STRIKES] = {};
  std::uint16_t objective1 = 0;
  std::int32_t objective1Values[3] = {};
  std::uint16_t objective2 = 0;
  std::int32_t objective2Values[3] = {};
  WarEvent events[WAR_EVENTS] = {};
};
WarState ReadWarState(const MissionRecord& record);
void WriteWarState(MissionRecord& record, const WarState& war);

WarEvent GetWarEvent(int slot);
void SetWarEvent(int slot, const WarEvent& event);

// The next battlefield file of the mission, or 0 when there is nothing to
// read on this call; updates the state word, which ends at
// BATTLEFIELD_SEQUENCE_END. The current mission entry's file comes first;
// the closing file (the mission record's offset 123) comes last. A state
// word the sequence does not know ends it.
std::uint16_t NextMissionBattlefield(Persons& persons, std::uint16_t& state);
// The closing file; 0 means the front is quiet.
std::uint16_t ClosingBattlefieldFile();

// Global 58 for the group named by global 57 (the group's UID): its route's
// current target when that lies in band 0xB00 or is undamaged and the front
// is not quiet, else the group itself.
void SetWarTargetGlobals(Persons& persons, std::uint16_t group);
// A war event in the first free slot against one of the four raid groups
// that no slot names; false when there is no free slot or no such group.
bool AddWarEvent(std::uint16_t file, std::uint16_t strength);
// Spend the raid budget on raids (file 31287).
void ScheduleRaids(Persons& persons);
// Spend the counter-raid budget on counter raids (file 31288), one for each
// badly damaged random target while the budget and the raids last.
void ScheduleCounterRaids(Persons& persons);
bool AddCounterRaid(Persons& persons);
// After a mode-3 mission: every war event's strength from its group, the
// strike targets the counter raids hit, and outcome bits 0x100 to 0x400.
void EvaluateWarEvents(Persons& persons);

// What the sequence and the assessment need of the layers above the
// simulation: the current mission entry's battlefield file, mission number
// and date, and the restoring of the dead-world data into the world just
// loaded. The program registers them; a null member restores its default,
// which knows no entry (0) and restores nothing.
struct MissionSources {
  std::uint16_t (*entryBattlefield)() = nullptr;
  std::uint16_t (*missionNumber)() = nullptr;
  std::uint32_t (*missionDate)() = nullptr;  // seconds since 1 January 1900
  void (*unpackDeadWorld)() = nullptr;
};
void SetMissionSources(const MissionSources& sources);

// The battlefield file of the current mission entry alone (null restores the
// default).
using MissionEntryBattlefieldFn = std::uint16_t (*)();
void SetMissionEntryBattlefieldSource(MissionEntryBattlefieldFn source);

std::uint16_t CurrentMissionNumber();
std::uint32_t CurrentMissionDate();
