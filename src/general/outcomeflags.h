// The outcome flags of the mission record: the bits a flight's assessment
// and the screens after it set, clear and test.
//
// Two bit arrays lie in the record, one after the other, and a saved game
// keeps them: the outcome array (bits 0 to 56, eight bytes at 2669) and the
// career array (bits 0 to 28, four bytes at 2677), each career bit making one
// news item of the home frame available. Bit n lies in byte n / 8 at bit
// n % 8, so an array reads as one little-endian bit string: outcome bits 0
// to 31 are the record's 32-bit word at 2669, bits 32 and up its word at 2673.
#pragma once

#include <cstdint>

#include "general/gamestate.h"

inline constexpr int MR_OUTCOMEARRAY = 2669;  // 8 bytes: outcome bits 0 to 56
inline constexpr int MR_CAREERARRAY = 2677;   // 4 bytes: career bits 0 to 28
inline constexpr int OUTCOME_BITS = 57;
inline constexpr int OUTCOME_BYTES = 8;
inline constexpr int CAREER_BITS = 29;
inline constexpr int CAREER_BYTES = 4;

// Outcome bits by what they tell.
inline constexpr int OB_PLAYER_ITEM_STATE = 0;
inline constexpr int OB_PLAYER_KILLED = 1;
inline constexpr int OB_TOO_MANY_CASUALTIES = 2;
inline constexpr int OB_PLAYER_WOUNDED = 3;
inline constexpr int OB_POOL_BELOW_3 = 4;
inline constexpr int OB_POOL_BELOW_7 = 5;
inline constexpr int OB_ACE_KILLED = 6;
inline constexpr int OB_PLAYER_47_KILLS = 7;
inline constexpr int OB_SHOW_DEAD = 8;     // a pilot was killed; the casualty notice shows the Dead List
inline constexpr int OB_SHOW_WOUNDED = 9;  // a pilot was wounded; the notice shows the Wounded List
inline constexpr int OB_AVERAGE_240 = 10;
inline constexpr int OB_AVERAGE_180 = 11;
inline constexpr int OB_AVERAGE_80 = 12;
inline constexpr int OB_AVERAGE_0 = 13;
inline constexpr int OB_BEST_SCORE = 14;
inline constexpr int OB_NO_SQUADRON_KILL = 15;
inline constexpr int OB_SQUADRON_KILLS = 16;
inline constexpr int OB_PROMOTED_RANK2 = 17;
inline constexpr int OB_PROMOTED_RANK3 = 18;
inline constexpr int OB_STATE_OTHER = 19;        // state grade: an end state other than 0, 10 and 11
inline constexpr int OB_STATE_20 = 20;           // never set
inline constexpr int OB_STATE_LANDED_AWAY = 21;  // state grade: end state 10
inline constexpr int OB_STATE_LANDED_HOME = 22;  // state grade: end state 11
inline constexpr int OB_GRADE_8000 = 23;         // grade: ratio below 8000
inline constexpr int OB_GRADE_15000 = 24;        // below 15000
inline constexpr int OB_GRADE_30000 = 25;        // below 30000
inline constexpr int OB_GRADE_HIGH = 26;         // 30000 or more
inline constexpr int OB_END_STATE2 = 27;
inline constexpr int OB_END_STATE4 = 28;
inline constexpr int OB_END_STATE3 = 29;
inline constexpr int OB_STATE_NONE = 30;  // state grade: end state 0
inline constexpr int OB_GRADE_NONE = 31;  // grade of a mission that ended in state 0
inline constexpr int OB_APRIL_LOW = 32;
inline constexpr int OB_APRIL_HIGH = 33;
inline constexpr int OB_BATTLE_LOST = 34;
inline constexpr int OB_BATTLE_HELD = 35;
inline constexpr int OB_MISSION_1443_FAILED = 36;
inline constexpr int OB_MISSION_1443_DONE = 37;
inline constexpr int OB_MISSION_12051_FAILED = 38;
inline constexpr int OB_MISSION_12051_DONE = 39;
inline constexpr int OB_WAR_40 = 40;
inline constexpr int OB_WAR_41 = 41;
inline constexpr int OB_WAR_42 = 42;
inline constexpr int OB_MISSION_FAILED = 43;  // the mission is offered again
inline constexpr int OB_LANDED_FAR = 49;
inline constexpr int OB_LANDED_ENEMY_SIDE = 50;
inline constexpr int OB_ESCORT_LEADER_HIT = 51;
inline constexpr int OB_ESCORT_LOST = 52;
inline constexpr int OB_TARGET_HIT = 54;
inline constexpr int OB_TARGET_OTHER = 55;
inline constexpr int OB_FROM_FLIGHT_SETUP = 56;  // the casualty notice returns to the flight set-up

// Career bits (news items).
inline constexpr int CB_HEALED = 1;
inline constexpr int CB_TRANSFERRED_IN = 2;
inline constexpr int CB_TRANSFERRED_OUT = 3;
inline constexpr int CB_MISSION_NEWS = 4;
inline constexpr int CB_PROMOTION = 5;
inline constexpr int CB_SUPERIOR_KILLED = 6;
inline constexpr int CB_FIELD_PROMOTION = 7;
inline constexpr int CB_SUPERIOR_WOUNDED = 8;
inline constexpr int CB_LAST_MISSION = 11;
inline constexpr int CB_BEST_SCORE = 28;

// One bit array of a record. The operations take a bit number below the
// array's size; a number outside it names no bit of the array: setting or
// clearing it changes nothing (no neighbouring field of the record) and
// testing it gives false.
struct OutcomeFlags {
  std::uint8_t* bytes = nullptr;
  int bits = 0;

  OutcomeFlags& Set(int bit);
  OutcomeFlags& Clear(int bit);
  bool Test(int bit) const;
  // Every byte of the array 0.
  void ClearAll();
  // Whether any byte of the array is not 0.
  bool Any() const;
  int Bytes() const { return (bits + 7) / 8; }
};

// The two arrays of a record (the mission record when none is given).
OutcomeFlags OutcomeArray(MissionRecord& record = MissionRec);
OutcomeFlags CareerArray(MissionRecord& record = MissionRec);
