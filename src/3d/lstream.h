// The landscape stream: two square regions of 112 x 112 blocks on disc, each
// in four block files (one per travel direction, so that travel reads its
// file forwards), streamed into a 21 x 21 window of raw blocks centred on the
// eye. LandStream also carries the decoder tables and the tile caches
// (landscap.h), which share its lifetime.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "files/fileman.h"

inline constexpr int LAND_BLOCKBYTES = 4096;
inline constexpr std::int32_t LAND_BLOCKSPAN = 0x20000;  // world units a block side
inline constexpr std::int32_t LAND_BLOCKMASK = ~(LAND_BLOCKSPAN - 1);
inline constexpr int LAND_REGIONBLOCKS = 112;
inline constexpr int WINDOW_SIDE = 21;
inline constexpr int WINDOW_SLOTS = WINDOW_SIDE * WINDOW_SIDE;
inline constexpr int WINDOW_CENTRE = 10;
inline constexpr int SIDE_BLOCKS = 5;  // blocks read past each end of a line
inline constexpr int LAND_AUXFILES = 64;

// World X and Z are 32-bit and wrap round: a position moved by an offset, and
// the offset from one position to another, are taken modulo 2^32, so that
// ground near either end of the range lies next to the other end. Heights do
// not wrap.
inline std::int32_t WorldAdd(std::int32_t at, std::int64_t by) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(at) + static_cast<std::uint32_t>(by));
}
inline std::int32_t WorldOffset(std::int32_t to, std::int32_t from) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
}
// A 64-bit value brought into 32 bits, saturating.
inline std::int32_t Saturate32(std::int64_t v) {
  return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}
inline constexpr FileNum LAND_AUXBASE = 0x9600;

// One raw block of the window. `file` and `blockNumber` name the block the
// slot holds or waits for; `arrived` is set only once those bytes are in, so
// a slot whose read is still queued counts as missing.
// The block's corner (blockX, blockZ) says which ground it is, whichever of
// the region's four files it came from.
struct StreamSlot {
  std::int32_t blockNumber = -1;  // file offset / 4096
  std::uint8_t data[LAND_BLOCKBYTES];
  FileNum file = INVALIDFILENUM;
  std::int32_t blockX = 0, blockZ = 0;
  std::uint8_t arrived = 0;
};

struct StreamRequest {
  StreamRequest* next = nullptr;
  FileNum file = INVALIDFILENUM;
  std::int32_t offset = 0;
  StreamSlot* destination = nullptr;
};

struct RegionBounds {
  std::int32_t minX, minZ, maxX, maxZ;
};

struct LandTile;
struct DecodedBlock;
struct TileRequest;

inline constexpr int TILE_LEVELS = 6;
inline constexpr int TILE_REQUESTS = 256;
inline constexpr int DECODED_LIMIT = 16;

struct TileLevel {
  std::unordered_map<std::uint64_t, LandTile*> index;  // by (tile Z, tile X)
  LandTile* lruHead = nullptr;                         // most recently used
  LandTile* lruTail = nullptr;
  TileRequest* pending = nullptr;  // last in, first out
  int count = 0;
  int limit = 256;
};

struct TileRequest {
  TileRequest* next = nullptr;
  std::int32_t x = 0, z = 0;
};

struct LandStream {
  // Streaming.
  std::int32_t regionOriginX = 0, regionOriginZ = 0;
  FileNum files[4] = {INVALIDFILENUM, INVALIDFILENUM, INVALIDFILENUM, INVALIDFILENUM};
  StreamSlot* window[WINDOW_SLOTS] = {};
  std::int32_t windowOriginX = 0, windowOriginZ = 0;
  std::uint8_t direction = 0;
  FileNum currentFile = INVALIDFILENUM;
  StreamRequest* queue = nullptr;
  std::int32_t blocksPerSide = LAND_REGIONBLOCKS;
  RegionBounds regionA{0x1000000, 0x1400000, 0x1E00000, 0x2200000};
  RegionBounds regionB{0x2100000, 0x800000, 0x2F00000, 0x1600000};
  FileBlock* aux[LAND_AUXFILES] = {};
  std::uint64_t auxOpen = 0;
  std::uint8_t needsPreparation = 1;

  // Decoder tables (landscap.cpp).
  const std::uint8_t* opPattern[256] = {};  // pattern image per op, null for plain or absent
  std::uint8_t opColour[256] = {};
  FileNum patternList[30] = {};
  std::uint8_t lowCodes[16] = {};
  std::uint8_t* colourTable = nullptr;       // T, 256 bytes
  const std::uint8_t* blendTable = nullptr;  // B, 65536 bytes
  std::uint8_t* blankTile = nullptr;         // 1027 bytes
  std::uint8_t* work = nullptr;              // the decoder's work buffer

  // Tile caches.
  TileLevel levels[TILE_LEVELS];
  TileRequest requestPool[TILE_REQUESTS];
  int requestsInUse = 0;
  std::unordered_map<std::uint64_t, DecodedBlock*> decodedIndex;
  DecodedBlock* decodedHead = nullptr;
  DecodedBlock* decodedTail = nullptr;
  int decodedCount = 0;
  int decodedLimit = DECODED_LIMIT;
  std::uint8_t tilesInUse = 0;
};

extern LandStream LANDSTREAM;

// Set while a flight's landscape stream runs (the Ground object's flag).
extern std::uint8_t LandLive;

// The flight simulation's poll, which long landscape work calls between its
// stages. None until the simulation registers it.
void SetLandPollHook(void (*poll)());
void LandPoll();

void LandStreamInit(LandStream& ls);
int StreamDirectionOf(std::uint16_t heading);
// The region serving a position: A strictly inside its bounds, else B.
const RegionBounds& RegionOf(const LandStream& ls, std::int32_t x, std::int32_t z);
// The file index (offset / 4096) of block (bx, bz) of a region in the file
// of `direction`.
std::int32_t BlockFileIndex(int direction, std::int32_t bx, std::int32_t bz, std::int32_t n);
void ChooseLandscapeFiles(LandStream& ls, std::int32_t x, std::int32_t z);
// Rebuilds the whole window round the eye with immediate reads. The caller
// places the eye (the view update runs before this).
void FillStreamWindow(LandStream& ls, std::int32_t eyeX, std::int32_t eyeZ, std::uint16_t heading);
// One step of streaming with the eye where the view has it.
void StreamPoll(LandStream& ls, std::int32_t eyeX, std::int32_t eyeZ, std::uint16_t heading);
void StepWindow(LandStream& ls, int d);
void TurnStream(LandStream& ls, int d, std::int32_t eyeX, std::int32_t eyeZ);
void QueueDataRequest(LandStream& ls, const StreamRequest& request);
void ServiceDataRequests(LandStream& ls);
// Frees the window and the queue and closes the stream set (tiles: landscap.h).
void CloseStreamWindow(LandStream& ls);

// The 4096 bytes under a position, or null outside the window or while the
// slot's read has not arrived.
const std::uint8_t* WindowBlock(const LandStream& ls, std::int32_t x, std::int32_t z);
bool BlockMissing(const LandStream& ls, std::int32_t x, std::int32_t z);
bool InWindowCentre(const LandStream& ls, std::int32_t x, std::int32_t z);
// The push that keeps the followed item six blocks inside its region, from
// the bounds of the region the position lies in.
bool RegionEdgePush(const LandStream& ls, std::int32_t x, std::int32_t z, std::int32_t* dx, std::int32_t* dz);
// Data of auxiliary landscape file n (slot n & 0xFF, file n + 0x9600).
const std::uint8_t* GetLandscapeFile(LandStream& ls, int n, std::int32_t* size = nullptr);
std::uint32_t GridReference(std::int32_t x, std::int32_t z);

// A block of sea (height 0, one colour) made in memory, for window slots that
// lie beyond the region.
void MakeFlatBlock(std::uint8_t out[LAND_BLOCKBYTES]);
