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
// Why SaveGameToFile wrote nothing.
enum class SaveFailure {
  None,    // written
  Exists,  // a new name, and a file of that name exists (or appeared while writing)
  Failed,  // any other failure: the directory cannot be written, the disc is full, a bad path
};

// Writes the saved game of the record to a game path (one from
// FILEMAN.PathInEnum of the saved-game list) whole: into a temporary file in
// the same directory, whose name no listing shows, flushed to disc and checked,
// then renamed onto the name in one step.
//   replace false: a new name. A file of that name, also one that appears
//     while the game is written, is never replaced: the result is
//     SaveFailure::Exists and that file stays as it was.
//   replace true: the old saved game of that name is replaced.
// True when written (*why None). On false nothing was written: an old saved
// game of the name is as it was and no temporary file is left; *why (when
// given) tells Exists from Failed, and os::LastFileError() gives the system's
// words for a failure.
bool SaveGameToFile(const char* gamePath, const MissionRecord& record, bool replace, SaveFailure* why = nullptr);
// SaveGameToFile replacing any old file; true when written.
bool SaveGameFile(const char* gamePath, const MissionRecord& record);

enum class LoadResult { Loaded, Refused };
// Reads a saved game. Any fault refuses the file (GameMode 11, nothing else
// changed): a header text that differs (a file of another kind), a mode that
// is not saved, a cut or damaged file, a campaign name that is not a plain
// name. A game of a campaign (modes 8 and 9) loads its campaign through the
// registered loader first: a campaign that cannot be loaded (the loader
// changes nothing then) refuses the file, and so does one whose value differs
// from the saved one; that campaign stays loaded, the record is not read.
LoadResult LoadSavedGameBytes(const std::uint8_t* bytes, std::size_t size, MissionRecord& record);
LoadResult LoadSavedGame(std::FILE* in, MissionRecord& record);

// A campaign name as a saved game may carry it: a plain file name, neither
// empty nor holding separators, a drive, control characters or "..".
bool PlainCampaignName(const char* name);

// A check of the record's fields that name the game's own files and texts
// (the screens register one that asks the file manager and the text system,
// which this layer cannot): given the mode and the record's bytes from
// MR_SAVEDFROM on, false refuses the file like any other fault. It runs after
// a campaign game's campaign was loaded, before anything else changes. Unset,
// nothing more is checked.
using SavedRecordCheck = bool (*)(std::uint8_t mode, const std::uint8_t* body);
void SetSavedRecordCheck(SavedRecordCheck check);

// Loads the campaign file of that name, setting CampaignValue; false when it
// cannot be loaded. The campaign screens register it; unset, no campaign loads.
void SetCampaignLoader(bool (*loadCampaignFile)(const char* name));
