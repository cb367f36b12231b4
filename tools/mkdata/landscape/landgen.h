// The landscape generator: every block of a region from the land source,
// encoded once per distinct land-use map, simplified until it fits its 4096
// bytes, and handed to a checker before it is used.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "landsrc.h"

namespace mkland {

// The colour a pattern op of the first two orientation groups (ops 0 to 65)
// paints at map pixel (r, c), given the pattern files 3 to 23 (index n - 3):
// runs never cross column 256 and the patterns repeat every 256, so this is
// the pattern's texel (r & 255, c & 255), or row 255 - (r & 255) read upside
// down, whichever quarter of a 512 x 512 pattern the op names.
std::uint8_t OpColour(const std::vector<std::vector<std::uint8_t>>& patterns, int op, int r, int c);

// The land-use map a block is made from, at simplification level s: every
// pixel takes the op of the pixel at (r & ~m, c & ~m), m = 2^s - 1 (level 0
// leaves the map as it is).
std::vector<std::uint8_t> Simplify(const std::vector<std::uint8_t>& ops, int level);

// Encodes heights and ops into a block, simplifying the ops until the block
// fits; *level gets the level used, *used the ops encoded and *length the
// bytes the block needs (the rest of its 4096 are zeros).
std::string EncodeFitting(const std::uint8_t heights[GRID * GRID], const std::vector<std::uint8_t>& ops, int* level,
                          std::vector<std::uint8_t>* used, int* length = nullptr);

// Checks a block against the heights and ops it was made from; false with
// the reason. The generator gives it every distinct colour part once and
// every block's heights.
using BlockCheck = std::function<bool(const std::string& block, const std::uint8_t* heights,
                                      const std::vector<std::uint8_t>* ops, std::string* why)>;

struct RegionBlocks {
  std::vector<std::string> distinct;  // the distinct blocks
  std::vector<std::uint32_t> at;      // by bz * REGION_BLOCKS + bx: index into distinct
  int colourParts = 0;                // distinct land-use maps encoded
  int simplified = 0;                 // of those, how many had to be simplified
  int largest = 0;                    // bytes of the largest block
};

// Every block of a region. `progress` is called now and then with the blocks
// done so far.
bool BuildRegion(const LandSource& src, RegionCorner region, const BlockCheck& check, RegionBlocks& out,
                 const std::function<void(int done, const RegionBlocks&)>& progress, std::string* why);

// Region A: one block (the source's regionA pattern, flat) for every place.
bool BuildUniformBlock(const LandSource& src, const BlockCheck& check, std::string& block, std::string* why);

// Writes a region's file for one stream direction (0 to 3): block (bx, bz)
// at the file index of that direction's order, through a temporary file and
// a rename.
bool WriteRegionFile(const std::string& path, const RegionBlocks& blocks, int direction, std::string* why);
// Writes the same block at every index.
bool WriteUniformFile(const std::string& path, const std::string& block, std::string* why);

// The program's decoder as the checker: the block's heights must be the
// grid, and (when ops are given) its colour map every pixel's OpColour.
BlockCheck DecoderCheck(const std::vector<std::vector<std::uint8_t>>& patterns);

}  // namespace mkland
