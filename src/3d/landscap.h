// The landscape block decoder, the tile levels with their caches and the Alt
// data cache of heights, and the LandScap object that the drawing and the
// height queries share.
#pragma once

#include <cstdint>

#include "3d/lstream.h"

inline constexpr int COLOURMAP_SIDE = 257;
inline constexpr int COLOURMAP_BYTES = COLOURMAP_SIDE * COLOURMAP_SIDE;  // 66049
inline constexpr int MAP_SENTINEL = COLOURMAP_BYTES;
inline constexpr int HEIGHTGRID_OFFSET = 66050;
inline constexpr int HEIGHTGRID_SIDE = 35;
inline constexpr int DECODED_BYTES = 67276;  // 67275 and a spare byte
inline constexpr int DECODE_WORK_BYTES = 67277;
inline constexpr std::uint8_t MAP_UNFILLED = 0xFE;
inline constexpr int BLANK_TILE_BYTES = 1027;
inline constexpr std::uint8_t BLANK_TEXEL = 0x77;
inline constexpr std::uint8_t ABSENT_PATTERN_COLOUR = 0x77;

struct LandTile {
  LandTile* prev = nullptr;  // LRU: toward the most recently used
  LandTile* next = nullptr;
  std::int32_t x = 0, z = 0;
  std::int32_t state = 0;  // 0 in use, -1 after removal from the index
  std::uint8_t* data = nullptr;
};

struct DecodedBlock {
  DecodedBlock* prev = nullptr;
  DecodedBlock* next = nullptr;
  std::int32_t x = 0, z = 0;
  std::uint8_t* data = nullptr;
};

struct RingLevel {
  std::int32_t side, cell;
};

struct Matrix3;
struct DrawTree;
struct WindowNode;

// The landscape drawing's one object: the frame's eye and distances, the
// ring tables, the work buffer of vertex grids, the cloud and tint state.
// Everything but the tint counters is set afresh each frame.
struct LandScap {
  const RingLevel* softwareRings;
  const RingLevel* hardwareRings;
  const RingLevel* rings;  // the current table
  // The work buffer (the 3-D frame's, lent by SetLandWorkBuffer): vertex
  // grids of the frame from base to end.
  std::uint8_t* workBase = nullptr;
  std::uint8_t* workCursor = nullptr;
  std::uint8_t* workEnd = nullptr;
  std::int32_t lastRing = 4;
  std::int32_t firstTerrainRing = 0;
  std::int32_t lastCloudRing = 4;
  std::int32_t firstCloudRing = 0;
  // Distances.
  std::int32_t fogStart = 0;
  std::int32_t fogRangeFar = 0;  // the fog far distance of the previous frame
  std::int32_t cloudShadeNear = 0, cloudShadeFar = 0;
  std::int32_t farDistance = 0;
  std::int32_t viewFar = 0;
  std::int32_t cloudFar = 0;
  std::int32_t fogNear = 262144, fogFar = 524288;  // FogFactor's N and F
  std::int32_t eyeX = 0, eyeY = 0, eyeZ = 0;
  std::int32_t heightAboveGround = 0;
  std::int32_t cloudDistance = 0;
  const Matrix3* view = nullptr;
  std::uint16_t heading = 0;
  std::uint16_t pitch = 0;
  std::int32_t depthWord = 0;
  std::uint8_t* altData = nullptr;  // size byte, then the samples
  std::int32_t cloudHeight = 333332;
  std::int32_t missionCloudHeight = 333332;
  std::int32_t tint[3] = {};  // 0..512 each
  std::uint8_t cloudTexture = 0;
  std::uint8_t inCloud = 0;
  std::uint8_t direct3D = 0;
  std::uint8_t pieceDrawn = 0;
  DrawTree* tree = nullptr;
  WindowNode* window = nullptr;
  // What did not fit this frame: pieces whose grid overflowed the work
  // buffer, quads without a node record. Counted, never drawn.
  std::int32_t skippedPieces = 0;
  std::int32_t skippedQuads = 0;
};

extern LandScap LANDSCAP;

// True when landscape option bit 1 (the blended colours) is set.
bool LandBlended();

// Decoder.
// A pattern file holds what its ops read (need x need texels at least); a
// blend table file a size byte and 65536 mixes.
bool LandPatternFits(const std::uint8_t* data, std::int32_t size, int need);
bool LandBlendTableFits(const std::uint8_t* data, std::int32_t size);
void SelectPatternSet(LandStream& ls);
// Opens the patterns and the blend table (refusing files too small for their
// use), builds the tables, the blank tile and the work buffer.
void PrepareLandStream(LandStream& ls);
// Decodes a 4096-byte block into DECODED_BYTES at dst. The reader never
// looks past the block; a code naming no op ends the colours.
void DecodeBlock(LandStream& ls, const std::uint8_t* src, std::uint8_t* dst);
// Only the height grid, into the work buffer at HEIGHTGRID_OFFSET.
void DecodeBlockHeights(LandStream& ls, const std::uint8_t* src);
const std::uint8_t* ReadTileBlock(LandStream& ls, std::int32_t x, std::int32_t z);
void ReadHeightsAround(LandStream& ls, std::int32_t x, std::int32_t z);

// Tiles.
void ResetLandStream(LandStream& ls);
const std::uint8_t* GetDecodedBlock(LandStream& ls, std::int32_t x, std::int32_t z);
// The tile data (status byte, size byte 0x55, texels), or the blank tile
// while its block has not arrived.
std::uint8_t* GetTile(LandStream& ls, std::int32_t x, std::int32_t z, int level);
std::uint8_t* FindTile(LandStream& ls, std::int32_t x, std::int32_t z, int level);
void TouchTile(LandStream& ls, std::int32_t x, std::int32_t z, int level);
void QueueTileRequest(LandStream& ls, std::int32_t x, std::int32_t z, int level);
void DecodePendingTiles(LandStream& ls);
void DecodeAllPending(LandStream& ls);
void PrefetchTiles(LandScap& sc, LandStream& ls, std::int32_t x, std::int32_t z, bool deferred);
bool PurgeDecodedTiles(LandStream& ls, bool firstOnly);
void SetTilesInUse(LandStream& ls, bool on);
// Frees tiles, decoded blocks, tables, auxiliary files and the window.
void CloseLandStream(LandStream& ls);
// True when the tile of (x, z) at `level` is cached (tests, statistics).
bool TilePresent(const LandStream& ls, std::int32_t x, std::int32_t z, int level);

// Alt data cache.
void AllocAltDataCache(LandScap& sc);
void StoreAltData(LandScap& sc, std::int32_t x, std::int32_t z, const std::uint8_t* grid);
std::int32_t AltHeight(const LandScap& sc, std::int32_t x, std::int32_t zMirrored);
// The Z that the height cache's rows run by: 0x7FFFFFFF - Z, modulo 2^32.
inline std::int32_t MirroredZ(std::int32_t z) { return WorldOffset(0x7FFFFFFF, z); }
std::int32_t AltHeightSlope(const LandScap& sc, std::int32_t x, std::int32_t zMirrored, std::int32_t* slope);

struct Corner {
  std::int32_t x, y, z;
};
// The four corners of the 4096-unit cell under a point: c0 (x0, z0),
// c1 (x0, z0 + 4096), c2 (+4096, +4096), c3 (x0 + 4096, z0).
bool TriangleCorners(LandScap& sc, std::int32_t x, std::int32_t z, Corner c[4]);
// The corners of the cell under (x, z) from the blocks themselves, whatever
// the eye's cache holds (read once a block, kept until the stream closes):
// what every machine of a multiplayer game reads alike. False when the
// point's region is not the one the stream has open.
bool EyelessTriangleCorners(LandStream& ls, std::int32_t x, std::int32_t z, Corner c[4]);
void ForgetEyelessHeights();
void CloudCorners(LandScap& sc, std::int32_t x, std::int32_t z, Corner c[4]);
// The cloud top's height above the cloud base at a point, from image map
// 171's samples (map: its data, size byte first; null gives 0).
std::int32_t CloudTopSample(const std::uint8_t* map, std::int32_t x, std::int32_t z);
