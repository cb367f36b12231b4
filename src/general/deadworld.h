// Dead-world data: what the player's missions changed in the world (ground
// objects destroyed or damaged), so that later missions of a career load the
// world in that state. Each change ages and is dropped when its time is up.
//
// The data is a stream of entries in up to 150 blocks of 256 bytes: a uid
// word (0 ends the stream), a class word (class byte, damage byte), a length
// and that many bytes of the item's animation data. Each field lies whole in
// one block: a field that would reach the end of the block (offset + size
// >= 256) starts at offset 0 of the next block. So a field of 255 bytes is
// the largest there is; an item with more animation data is not recorded.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int DEADWORLD_BLOCKS = 150;
inline constexpr int DEADWORLD_BLOCKSIZE = 256;
inline constexpr int DEADWORLD_MAXFIELD = DEADWORLD_BLOCKSIZE - 1;
inline constexpr int DEADWORLD_MAXUID = 4094;

// Units of the damage level's count, chosen by the status pair (bits 5-6).
inline constexpr std::uint32_t DEADWORLD_UNITS[4] = {900, 7200, 86400, 604800};

struct DeadWorldData {
  DeadWorldData() = default;
  ~DeadWorldData();
  DeadWorldData(const DeadWorldData&) = delete;
  DeadWorldData& operator=(const DeadWorldData&) = delete;

  std::uint8_t* blocks[DEADWORLD_BLOCKS] = {};  // nullptr when absent
  std::uint32_t time = 0;                       // seconds of the game calendar when last aged
};

extern DeadWorldData DeadWorld;

// A place in the block stream.
struct DeadWorldCursor {
  int block = 0;
  int offset = 0;
};

// Frees every block and starts an empty stream: block 0 present, first word 0.
void ClearDeadWorld(DeadWorldData& data);
// Frees every block (none present afterwards).
void FreeDeadWorldBlocks(DeadWorldData& data);

// The block-stream primitives. Append places a field (allocating the block
// it needs; fatal when that is a 151st) and returns false only for a field
// longer than DEADWORLD_MAXFIELD. Take and Skip return false, reading
// nothing, when the field's block is absent or past the last one.
bool AppendDeadWorld(DeadWorldData& data, const void* bytes, int length, DeadWorldCursor& at);
bool TakeDeadWorld(const DeadWorldData& data, void* bytes, int length, DeadWorldCursor& at);
bool SkipDeadWorld(const DeadWorldData& data, int length, DeadWorldCursor& at);

// The world items as the dead-world data sees them; the world module
// registers how it finds an item by UID and gives an item animation data.
struct DeadWorldItem {
  std::uint16_t* uidWord = nullptr;    // the item's first word: UID and item flags
  std::uint8_t* classByte = nullptr;   // class code
  std::uint8_t* damageByte = nullptr;  // damage level bits 0-4, status pair bits 5-6
  std::uint8_t* animData = nullptr;    // nullptr when the item has none
  int animSize = 0;                    // the AnimDataSize of its shape
};
inline constexpr std::uint8_t DEADWORLD_CLASS_WAYPOINT = 1;
inline constexpr std::uint8_t DEADWORLD_CLASS_AIRITEM = 12;
struct DeadWorldHooks {
  bool (*findItem)(int uid, DeadWorldItem& item) = nullptr;
  // Creates the item's animation data (filling animData and animSize); false when it cannot.
  bool (*newAnimData)(int uid, DeadWorldItem& item) = nullptr;
};
void SetDeadWorldHooks(const DeadWorldHooks& hooks);

// Records the current world: every item but waypoints and aircraft that has
// animation data and is damaged or has any animation byte set.
void PackDeadWorld(DeadWorldData& data);
// Applies the data to the world items just loaded.
void UnpackDeadWorld(const DeadWorldData& data);
// Ages the entries to `now` (seconds of the game calendar), dropping those
// whose count has run out; the stored time becomes now.
void AgeDeadWorld(DeadWorldData& data, std::uint32_t now);
