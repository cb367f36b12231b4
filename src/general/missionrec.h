// The mission record's operations: the built-in templates by game mode,
// starting a record from a template, copying it, and setting a mission up
// from an entry of the mission tables. The layout is in gamestate.h.
#pragma once

#include <cstdint>

#include "general/gamestate.h"

struct TextSystem;

// A stored record image whose first 32-bit word is its own length in bytes
// (at most 2695); the rest is the start of a MissionRecord.
struct MissionTemplate {
  std::uint8_t bytes[MISSIONRECORD_SIZE];
  std::uint32_t Length() const { return Get32At(bytes, 0); }
};
// The template of each GameMode 0 to 9 (modes 4 to 7 share one).
extern const MissionTemplate* ModeTemplateTable[GAMEMODE_COUNT];

// Copies the template's first n bytes (n its length word, at most 2695),
// zeroes the rest and sets the length word to 2695; when the first default
// position is still 0, sets both default positions and the count at 1116.
// The permanent text of the player's name that the record held is freed.
void InitMissionRecord(MissionRecord& record, const std::uint8_t* templ);
inline void InitMissionRecord(MissionRecord& record, const MissionTemplate& templ) {
  InitMissionRecord(record, templ.bytes);
}
// The same from a whole record (an exact copy), without freeing anything:
// the copy shares the source's name text and does not own it.
MissionRecord& CopyMissionRecord(MissionRecord& destination, const MissionRecord& source);

// (a + 0x4000) >> 15: the rounding of a product with a 1.15 factor.
inline std::int32_t RoundFixed15(std::int64_t a) { return static_cast<std::int32_t>((a + 0x4000) >> 15); }

// Dawn and dusk (seconds of the day) of a mission date; false for dates not
// after 00:00 on 1 January 1913, which keep the record's values.
bool DawnAndDusk(std::uint32_t date, std::uint32_t& dawn, std::uint32_t& dusk);

// Fills the record from the entry: the entry references, wind, date and time
// of day, the overrides, dawn and dusk, the mission's file, the flights and
// the player's place in the roster; clears the page-left flag.
void SetupMission(MissionRecord& record, const MissionEntry& entry, std::uint8_t gameMode = GameMode);

// Sets both entry references from the mode's table for the record's career
// position and variant; leaves them when the mode has no entry there.
// Returns the entry, or nullptr.
const MissionEntry* SelectMissionEntry(MissionRecord& record, std::uint8_t gameMode);

// Frees the permanent text of the player's name (offset 2667) when the record
// holds one, and clears the field.
void FreePlayerNameText(TextSystem& ts, MissionRecord& record);

// Binds the text system's Address equates to the variables they read: the
// objective and waypoint UIDs of MissionRec and the first entry of game mode 0.
void BindMissionTextAddresses(TextSystem& ts);

// What the shell runs at start, after the command line was read: binds the
// text equates and puts the career position of option -S into MissionRec.
void StartGameState(std::uint16_t careerPosition);
