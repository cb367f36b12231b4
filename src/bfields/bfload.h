// Whole battlefield loads: a mission's sequence of files, a single file
// outside a mission, previews that keep only a file's texts, and the end
// checks and player aircraft references after a mission load. In a
// multiplayer game the host broadcasts each file number of the sequence with
// the battlefield globals, and every client reads the same files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bfields/bfglobals.h"

struct Persons;
struct World;

// The text of the end checks of a mission load (the record reader's refusals
// use BF_LOADER_FATAL of bfields/bfreader.h).
inline constexpr const char* BF_MISSION_FATAL = "C:bfields\\persons3%i ";
[[noreturn]] void BFMissionFatal(int line);

inline constexpr int BF_LINE_UNRESOLVED_SINGLE = 136;    // loader text: "Unresolved UIDS! One is: %x"
inline constexpr int BF_LINE_NOT_BFSAVE = 345;           // loader text: "Battlefield didn't start with BFSAVE!"
inline constexpr int BF_LINE_UNRESOLVED_MISSION = 1780;  // mission text: "Unresolved UIDS! One is: %x"
inline constexpr int BF_LINE_NO_PLAYER = 1785;           // mission text: "No player A/C set up on entering 3d!"
inline constexpr int BF_LINE_BROADCAST_BAD = 2140;       // loader text: a broadcast of a wrong length
inline constexpr int BF_LINE_BROADCAST_WAIT = 2141;      // loader text: no broadcast came in time
inline constexpr int BF_LINE_BROADCAST_SEND = 2142;      // loader text: the host could not send it

inline constexpr std::uint8_t T_BFSAVE = 20;  // the first record of every battlefield file

// The battlefield-number broadcast: tag, the sequence state after the call,
// the file number (0: none this step), then the globals from 0 on up to and
// including the first 0, at most all of them. Little-endian.
inline constexpr std::uint32_t BF_BROADCAST_TAG = 0xA4576BFEu;
inline constexpr int BF_BROADCAST_VALUES_MAX = BFIELDGLOBALS;
inline constexpr std::size_t BF_BROADCAST_HEADER = 8;
inline constexpr std::size_t BF_BROADCAST_MAX_BYTES = BF_BROADCAST_HEADER + 4 * BF_BROADCAST_VALUES_MAX;  // 528
inline constexpr std::uint32_t BF_BROADCAST_RECEIVE_BYTES = 1024;
inline constexpr std::uint32_t BF_BROADCAST_WAIT = 2000;  // hundredths a client waits and a host retries

struct BattlefieldBroadcast {
  std::uint16_t state = 0;
  std::uint16_t file = 0;
  int count = 0;  // values used: up to and including the first 0
  std::int32_t values[BF_BROADCAST_VALUES_MAX] = {};
};
// Writes the message into out (BF_BROADCAST_MAX_BYTES at least); its length.
std::size_t EncodeBattlefieldBroadcast(const BattlefieldBroadcast& message, std::uint8_t* out);
enum class BroadcastRead : std::uint8_t {
  NOT_OURS,   // another kind of message: dropped
  MALFORMED,  // the tag, but a length that no host sends
  READ,
};
// Reads a received message; the values stop at the first 0.
BroadcastRead DecodeBattlefieldBroadcast(const std::uint8_t* message, std::size_t length, BattlefieldBroadcast& out);

// The mission load into the world (the in-flight screen and the map screens).
void LoadMissionBattlefields(Persons& persons, World& world);
// One file into a world outside a mission (the markings preview): UIDs and
// tables reset first; fatal when forward references stay unresolved.
void LoadBattlefield(Persons& persons, World& world, std::uint16_t file);
// One file read for its texts only (bfields/bfreader.h's BFPreview): every
// text is emptied first, so a file without a title shows none; only the
// family record keeps what earlier files left.
void LoadBattlefieldForUI(std::uint16_t file);
// The file the last preview load read, for the mission-choice screens.
extern std::uint16_t BattlefieldDescriptionFile;

// Files the player chose (a mission group's battlefields, a campaign's) are
// checked before the loader meets them, so that a damaged one is refused and
// the game goes on. Neither check ever ends the program for a refusal of the
// loader.
//
// The texts of the file for the screens, as LoadBattlefieldForUI; false, with
// every text emptied, when the loader refuses the file.
bool PreviewBattlefieldBytes(std::uint16_t file, const std::uint8_t* data, std::size_t size);
// The whole file loaded as a flight would load it, into a world of its own
// that is freed again: false when the loader refuses it or references stay
// unresolved. The shared random numbers and the battlefield globals are left
// as they were, so that the flight after it is the one it would have been.
bool BattlefieldLoads(const std::uint8_t* data, std::size_t size);

// The next file of the mission (with the broadcast in a multiplayer game);
// updates the state word.
std::uint16_t NextBattlefieldNumber(Persons& persons, std::uint16_t& state);
// Reads one file into the world, or none for a preview.
void ReadBattlefieldFile(Persons& persons, World* world, std::uint16_t file);
// The same over bytes already in memory.
void ReadBattlefieldBytes(Persons& persons, World* world, const std::uint8_t* data, std::size_t size);
void FinishBattlefieldLoad(Persons& persons);
// UID bands at their starts, an empty UID table, then ClearBattlefieldState.
void ResetBattlefieldLoader(Persons& persons);
// No tallies, an empty message queue, empty item lists and sighting table,
// no player aircraft; globals 88 to 91 := 24.
void ClearBattlefieldState(Persons& persons);
// Frees what a load made in the world: its items, routes, events and pending
// references, and clears the UID table.
void FreeBattlefieldLoad(Persons& persons, World& world);

// Where a file's bytes come from: the file manager unless a test or a tool
// gives its own (null restores it). False when there is no such file.
using BattlefieldFileSource = bool (*)(std::uint16_t file, std::vector<std::uint8_t>& bytes);
void SetBattlefieldFileSource(BattlefieldFileSource source);
