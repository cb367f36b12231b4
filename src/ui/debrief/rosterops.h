// The squadron's roster between missions: the dead and wounded lists,
// replacements, promotion, transfers, healing and the squadron's standing.
//
// Every operation works on the pilot arrays of a mission record (the global
// MissionRec unless another is given): the saved roster (MR_ROSTER), the
// replacement pool and the reserve pool (stacks with their counts), the
// Wounded List (MR_WOUNDED) and the Dead List (MR_DEAD). Indices and counts
// read from the record are brought into their ranges at each use (the
// nearest valid value), so a damaged saved game never reaches outside an
// array.
#pragma once

#include <cstdint>

#include "general/gamestate.h"

// Fields of the mission record that gamestate.h does not name.
inline constexpr int MR_RESERVECOUNT = 55;                    // 16-bit signed: pilots in the reserve pool
inline constexpr int MR_REPLACEMENTCOUNT = 57;                // 16-bit signed: pilots in the replacement pool
inline constexpr int MR_OWNSLOT = MR_PLAYERPILOT;             // 59: the player's roster slot
inline constexpr int MR_CHOSENSLOT = MR_PLAYERPILOTTO;        // 61: the slot the player is to take
inline constexpr int MR_RANK = MR_CAREERPROGRESS;             // 53: byte, the player's rank 0 to 4
inline constexpr int MR_RANKPOINTS = MR_SQUADRONSCORE;        // 2647: 16-bit unsigned
inline constexpr int MR_MISSIONSSINCECHANGE = 2653;           // 16-bit signed: missions since the last transfer
inline constexpr int MR_LASTDEADPILOT = 2655;                 // 16-bit signed: the Dead List entry filled last
inline constexpr int MR_HEALEDNAME = MR_NEWSPILOTS;           // 2657: TextRef of the pilot who came back last
inline constexpr int MR_TRANSFERREDNAME = MR_NEWSPILOTS + 2;  // 2659: the pilot who came in last by transfer
inline constexpr int MR_SUPERIORNAME = MR_NEWSPILOTS + 4;     // 2661: whose post the player took last

inline constexpr int REPLACEMENTPOOL_PILOTS = 12;
inline constexpr int RESERVEPOOL_PILOTS = 8;
inline constexpr int WOUNDEDLIST_PILOTS = 20;
inline constexpr int DEADLIST_PILOTS = 20;
inline constexpr int MAX_RANK = 4;
inline constexpr std::int16_t LAST_RETURN_SLOT = ROSTER_PILOTS - 1;  // healed pilots fill 23, 22, ...

// The Settings option bit that sends healed pilots back into the roster's
// last slots instead of onto the replacement pool.
inline constexpr std::uint32_t OPTION_HEALEDTOROSTER = 0x80000;

// Copies the roster pilot of the slot into the first free Dead List entry,
// marked dead, and records the entry as LastDeadPilot. A full list drops its
// oldest entry (the others move up) and takes the pilot at the end.
void AddToDeadList(int slot, MissionRecord& record = MissionRec);
// Copies the roster pilot of the slot (his status the days of recovery) into
// the first free Wounded List entry; a full list drops its oldest entry.
void AddToWoundedList(int slot, MissionRecord& record = MissionRec);
// Fills the slot from the top of the replacement pool, which marks the entry
// it gave. An empty pool sends a new pilot instead (a name from the
// replacement names, experience and rating of the mode's newest pilot, no
// kills, fit); its count stays 0.
void TakeReplacementPilot(int slot, MissionRecord& record = MissionRec);
// When the vacancy at the slot is a post above the player (the commander's
// below rank 3, or his own flight's leader or deputy while his rank allows),
// the player takes it: one rank up, the news of the superior set, and the
// slot comes back as the player's former slot, which the replacement fills.
void PromoteIntoVacancy(int& slot, MissionRecord& record = MissionRec);

// One step of the combat report's casualty scan, at a roster slot: a dead
// pilot goes to the Dead List (outcome bit 8, or 6 for one with 5 kills or
// more), a wounded one to the Wounded List (outcome bit 9); the player may
// take his post, and the vacancy left is filled from the replacement pool.
// The player's own slot is passed over. Returns the slot the scan looks at
// next: the one after the casualty's, whatever slot the replacement took.
int ReplaceCasualty(int slot, MissionRecord& record = MissionRec);
// The whole scan, slots 0 to 23.
void ReplaceCasualties(MissionRecord& record = MissionRec);

// A pilot with fewer than 5 kills leaves for the replacement pool (or the
// squadron, when the pool is full) and the top of the reserve pool takes his
// place (career bit 2). Nothing happens with an empty reserve pool.
void TransferPilotIn(MissionRecord& record = MissionRec);
// A pilot with 5 kills or more leaves the squadron and the top of the
// replacement pool takes his place (career bit 3). Nothing happens with an
// empty replacement pool.
void TransferPilotOut(MissionRecord& record = MissionRec);
// The transfers of the career step by the squadron average: the missions
// counter grows by one; an average of 240 or more (200 with the counter
// above 3, 180 above 6) transfers a pilot in, one below 40 (80 with the
// counter above 3) transfers one out; either sets the counter to 0.
void TransferBySquadronAverage(MissionRecord& record = MissionRec);

// Wounded List entry `index`, whose days have run out, leaves the list (the
// entries behind move up) and comes back fit: with the option bit
// OPTION_HEALEDTOROSTER into the roster at the return slot, which then
// counts down (the player's own slot is passed over), else onto the
// replacement pool while it has room. Career bit 1 announces him.
void ReturnHealedPilot(std::int16_t& returnSlot, int index, MissionRecord& record = MissionRec);
// The healing pass between two missions: the return slot starts at 23, every
// entry of the Wounded List loses `days` (at least 1) and those at 0 or below
// come back through ReturnHealedPilot. Returns whether the list is empty
// afterwards.
bool HealWoundedPilots(std::int32_t days, std::int16_t& returnSlot, MissionRecord& record = MissionRec);

// The mission's grade (the first grade outcome bit set) into the rank
// points, kept within 0 to 3000; no grade bit leaves the points alone.
void AdjustStanding(MissionRecord& record = MissionRec);
// The date (seconds since 1 January 1900) of the mission after the career
// position, from the mode's mission table; the record's own mission date
// when the mode has no table.
std::int32_t NextMissionDate(const MissionRecord& record = MissionRec, int gameMode = GameMode);

// The replacement names given to new pilots cycle; this starts them again
// from the first (a new career).
void ResetReplacementNames();
