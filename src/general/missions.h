// The mission tables: each career kind plays a fixed sequence of built-in
// missions, one table per game mode, indexed by the career position (and in
// game mode 0 by the variant too). Entries may be shared between positions.
// Records refer to an entry by its index into MissionEntries plus one (0 is
// none), never by address.
#pragma once

#include <cstdint>

#include "general/gamestate.h"

inline constexpr int MISSIONTABLE_ENTRIES = 114;  // the tables' own entries
inline constexpr int QUICKMISSION_COUNT = 16;     // then the quick flights' (game mode 5)
inline constexpr int QUICKMISSION_FIRST = MISSIONTABLE_ENTRIES;
inline constexpr int FILEFLIGHT_ENTRY = QUICKMISSION_FIRST + QUICKMISSION_COUNT;  // the game mode 7 entry
// Then the three missions a multiplayer session chooses from (game mode 6).
inline constexpr int MULTIPLAYER_MISSIONS = 3;
inline constexpr int MULTIPLAYERMISSION_FIRST = FILEFLIGHT_ENTRY + 1;
inline constexpr int MISSIONENTRY_COUNT = MULTIPLAYERMISSION_FIRST + MULTIPLAYER_MISSIONS;
inline constexpr int MISSIONTABLE0_SIZE = 63;  // game mode 0: position x 3 + variant
inline constexpr int MISSIONTABLE1_SIZE = 22;
inline constexpr int MISSIONTABLE3_SIZE = 16;
inline constexpr int MISSIONTABLE2_SIZE = 15;  // game modes 2, 8 and 9
inline constexpr int MISSION_VARIANTS = 3;

extern MissionEntry MissionEntries[MISSIONENTRY_COUNT];
extern const std::uint16_t MissionTable0[MISSIONTABLE0_SIZE];
extern const std::uint16_t MissionTable1[MISSIONTABLE1_SIZE];
extern const std::uint16_t MissionTable3[MISSIONTABLE3_SIZE];
extern const std::uint16_t MissionTable2[MISSIONTABLE2_SIZE];

// The table of a game mode (nullptr and 0 for modes without one).
const std::uint16_t* MissionTableOf(int gameMode, int* size);
// The table slot of a position: game mode 0 takes position x 3 + variant,
// the others the position. -1 when the mode has no table or the slot lies
// outside it (a variant outside 0 to 2 included).
int MissionSlot(int gameMode, int position, int variant);
// The entry for a position, or nullptr.
const MissionEntry* MissionEntryFor(int gameMode, int position, int variant);

// Entry references as records hold them: index + 1, 0 for none.
std::uint32_t MissionEntryRef(const MissionEntry* entry);
MissionEntry* MissionEntryOf(std::uint32_t ref);

// The loaded campaign: the header of its campaign file (1704 bytes, laid out
// as the file: start score at 0, start rank at 2, the 14 bytes of the
// campaign block from 0, the player's default name at 1644), kept until the
// next campaign is loaded. The campaign's mission is the file-flight entry,
// which the battlefield loader fills from the campaign's battlefield.
inline constexpr int CAMPAIGNHEADER_SIZE = 1704;
inline constexpr int CH_STARTSCORE = 0;    // 16-bit signed
inline constexpr int CH_STARTRANK = 2;     // 16-bit signed, 0 to 4
inline constexpr int CH_BLOCK_SIZE = 14;   // bytes 0 to 13: the campaign block
inline constexpr int CH_PILOTNAME = 1644;  // 60 bytes, NUL-terminated in a good file
inline constexpr int CH_PILOTNAME_SIZE = 60;
extern std::uint8_t CampaignHeader[CAMPAIGNHEADER_SIZE];
inline MissionEntry& CampaignMissionEntry() { return MissionEntries[FILEFLIGHT_ENTRY]; }

// The quick flights: entries 0 to 7 the eight missions of the first group
// of aircraft, 8 to 15 the same missions for the second group.
extern MissionEntry* const QuickMissionTable[QUICKMISSION_COUNT];

// The multiplayer missions, in the session sheet's order of choices: equal
// but for their battlefield (0x7A49, 0x7A4B, 0x7A4A) and the formation every
// flight flies (9, 10, 11); twelve aircraft in flights of four, the start
// list of the two aerodromes. Written with the texts at start.
extern MissionEntry* const MultiplayerMissionTable[MULTIPLAYER_MISSIONS];
void FillMultiplayerMissionEntries();

// The two text fields of every table entry, as named texts.
struct MissionEntryText {
  std::uint16_t title;
  std::uint16_t text;
};
extern const MissionEntryText MissionEntryTexts[MISSIONTABLE_ENTRIES];
// Writes the text fields of the table entries (the module does it at start;
// tests call it again after clearing them). The file-flight entry keeps 0.
void FillMissionEntryTexts();

// Start positions of a mission (read by the map screens): an entry's field at
// +14 names a list record, a 16-bit count and that many 32-bit indices into
// MissionStartPositions.
struct MissionStartPosition {
  std::int32_t x, y, z;  // centimetres
};
static_assert(sizeof(MissionStartPosition) == 12);
inline constexpr int MISSIONSTART_MAXLIST = 3;
#pragma pack(push, 1)
struct MissionStartList {
  std::uint16_t count;
  std::uint32_t positions[MISSIONSTART_MAXLIST];
};
#pragma pack(pop)
static_assert(sizeof(MissionStartList) == 14);
inline constexpr int MISSIONSTART_LISTS = 5;
inline constexpr int MISSIONSTART_POSITIONS = 10;
extern const MissionStartList MissionStartLists[MISSIONSTART_LISTS];
extern const MissionStartPosition MissionStartPositions[MISSIONSTART_POSITIONS];
// The list an entry names, or nullptr.
const MissionStartList* MissionStartListOf(const MissionEntry& entry);
