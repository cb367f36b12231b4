// Saved games: the GameMode, the mission record and the dead-world data in
// one file of raw bytes (little-endian):
//
//   1      GameMode
//   10, 2  only for a GameMode above 7: the campaign name and value
//   27     the header text "Tovak Savegame: Oct 03 1997"
//   4      the mission record's length word (2695)
//   2679   the mission record's bytes 16 to 2694
//   4      the dead-world time
//   150 x  a byte 1 and the block's 256 bytes, or a byte 0 for an absent block
//
// A saved game is outside input: everything is checked before anything is
// changed, and a refused file sets GameMode 11 and changes nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "general/deadworld.h"
#include "general/gamestate.h"

inline constexpr std::size_t SAVEGAME_MAXSIZE = 1 + CAMPAIGNNAME_SAVED + 2 + SAVEGAME_HEADER_SIZE + 4 +
                                                SAVED_RECORD_BYTES + 4 + DEADWORLD_BLOCKS * (1 + DEADWORLD_BLOCKSIZE);

// The bytes of a saved game of the current GameMode, campaign and dead world.
std::vector<std::uint8_t> SaveGameBytes(const MissionRecord& record);
// Writes them to a stream the caller opened in byte mode; writes nothing to a
// stream that failed to open. False when a write failed.
bool SaveGame(std::FILE* out, const MissionRecord& record);
// Writes them to a file through a temporary file and a rename, so that a
// failed save leaves the old saved game whole.
bool SaveGameFile(const char* gamePath, const MissionRecord& record);

enum class LoadResult { Loaded, Refused };
// Reads a saved game. A header text that differs is fatal (as a file of
// another kind); any other fault refuses the file.
LoadResult LoadSavedGameBytes(const std::uint8_t* bytes, std::size_t size, MissionRecord& record);
LoadResult LoadSavedGame(std::FILE* in, MissionRecord& record);

// A campaign name as a saved game may carry it: a plain file name, neither
// empty nor holding separators, a drive, control characters or "..".
bool PlainCampaignName(const char* name);

// Loads the campaign file of that name, setting CampaignValue; false when it
// cannot be loaded. The campaign screens register it; unset, no campaign loads.
void SetCampaignLoader(bool (*loadCampaignFile)(const char* name));
