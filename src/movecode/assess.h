// The assessment of a mission when its flight is left: what happened in the
// world goes into the career. The working roster's pilots gain experience,
// change rating, score kills and fall or are wounded; the squadron score,
// the result and outcome flags and the career counters change; in career
// mode 3 the war events are evaluated and new raids scheduled. A flight that
// does not count sets outcome bit 0x800 and changes no career counter.
#pragma once

#include <cstdint>

struct AirItem;

// Result flags (the mission record's offset 2669).
inline constexpr std::uint32_t RESULT_HOME_DAMAGED = 0x1;
inline constexpr std::uint32_t RESULT_PLAYER_DOWN = 0x2;
inline constexpr std::uint32_t RESULT_CASUALTIES = 0x4;
inline constexpr std::uint32_t RESULT_PLAYER_HIT = 0x8;

// Outcome flags (offset 2673) that the assessment reads or sets.
inline constexpr std::uint32_t OUTCOME_BATTLE_LOST = 0x4;  // the battle of 25 April 1917
inline constexpr std::uint32_t OUTCOME_BATTLE_HELD = 0x8;
inline constexpr std::uint32_t OUTCOME_NOT_COUNTED = 0x800;
inline constexpr std::uint32_t OUTCOME_RATING_UP_A = 0x2000;
inline constexpr std::uint32_t OUTCOME_RATING_DOWN_A = 0x4000;
inline constexpr std::uint32_t OUTCOME_RATING_DOWN_B = 0x8000;
inline constexpr std::uint32_t OUTCOME_RATING_UP_B = 0x10000;
inline constexpr std::uint32_t OUTCOME_FAILURE_A = 0x40000;
inline constexpr std::uint32_t OUTCOME_LEADER_ATTACKED = 0x80000;
inline constexpr std::uint32_t OUTCOME_ESCORTED_LOST = 0x100000;
inline constexpr std::uint32_t OUTCOME_FAILED = 0x400000;
inline constexpr std::uint32_t OUTCOME_WON = 0x800000;

// Missions and dates with a rule of their own.
inline constexpr std::uint16_t MISSION_GREAT_VICTORY = 1007;
inline constexpr std::uint16_t MISSION_ESCORT = 1658;
inline constexpr std::uint16_t MISSION_DECISIVE = 1678;
inline constexpr std::uint32_t BATTLE_DATE = 546307200;  // 25 April 1917
inline constexpr std::uint16_t BATTLE_UID_FIRST = 3840;
inline constexpr std::uint16_t BATTLE_UID_LAST = 3951;
inline constexpr std::uint16_t WAR_HEADQUARTERS = 3167;  // lost: the attacks start over

inline constexpr int SCORE_MAX = 65534;
inline constexpr int ACE_KILLS = 5;

// Runs once when a flight is left, over the aircraft list of the mission.
void AssessMissionResults();

// The squadron score += amount: above 65535 it becomes 65534, below 0 it is 0.
void AddToScore(int amount);
// A working-roster pilot's rating += amount, held to 0 to 255; a pilot index
// outside the 24 records changes nothing.
void AdjustPilotRating(int pilot, int amount);
// Every pilot of every flight (flight x stride + position).
void AdjustAllPilots(int amount);
// The experience the pilot of the aircraft gains (one draw of the shared
// generator).
int ExperienceGain(const AirItem& aircraft, int pilot);
// Outcome bits 0x2000 and 0x10000 raise every pilot's rating by 20, 0x4000
// and 0x8000 lower it by 20, in the order 0x2000, 0x4000, 0x8000, 0x10000.
void ApplyOutcomeRatings();
// More wounded or dead pilots (the player's aside) than the casualty limit:
// result flag 0x4.
void CheckCasualties();

// The roster index of an aircraft's pilot, from its roster byte; -1 when it
// lies outside the working roster.
int PilotIndexOf(const AirItem& aircraft);
