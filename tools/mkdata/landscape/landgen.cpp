// Blocks of the landscape regions and their four block files.
#include "landgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unordered_map>

#include "3d/landscap.h"
#include "landart.h"
#include "3d/lstream.h"
#include "general/settings.h"
#include "writers.h"

namespace mkland {

namespace {

// Builds the 4096-byte blocks of a region and writes them to files in the order a stream direction
// asks for. BuildRegion plans each place, encodes a land-use map the first time it turns up, and
// joins the stored colour bytes to new heights when the map comes back. A block must pass the
// checker before it enters the distinct list, and places refer to that list by index.
// WriteRegionFile then turns places into file positions. Failures travel up as false, with the
// reason in a string.
bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// The colour part can be shared between blocks because the heights sit raw in a fixed 1225 bytes
// ahead of it, so neither depends on the other.
struct ColourPart {
  std::string bytes;  // the colour part and the zeros after it
  int level = 0;
};

// Writes `count` blocks, block i from blockAt(i), to a temporary file beside
// path, then renames it over path.
template <typename BlockAt>
bool WriteBlocks(const std::string& path, std::int32_t count, BlockAt blockAt, std::string* why) {
  namespace fs = std::filesystem;
  if (!mkdata::MakeDirectories(fs::path(path).parent_path().string(), why)) return false;
  const std::string tmp = path + ".tmp";
  {
    // The inner scope closes the stream before the rename below.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(why, "cannot write " + tmp);
    // Exactly BLOCK bytes are read from what blockAt returns, so a shorter string would be read
    // past its end.
    for (std::int32_t i = 0; i < count; i++) out.write(blockAt(i).data(), BLOCK);
    // Flushing before the rename lets a failed write show up while the file at path is still the
    // old one.
    if (!out.flush()) return Fail(why, "cannot write " + tmp);
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return Fail(why, "cannot rename " + tmp);
  }
  return true;
}

}  // namespace

std::uint8_t OpColour(const std::vector<std::vector<std::uint8_t>>& patterns, int op, int r, int c) {
  const std::vector<std::uint8_t>& p = patterns[static_cast<std::size_t>(OpPattern(op) - FIRST_PATTERN)];
  // The high four bits of the size byte are the base-two logarithm of the width: 8 gives 256 and 9
  // gives 512. The width is needed as the row stride even though only the first 256 columns are
  // read.
  const int w = 1 << (p[0] >> 4);
  // Row 256 wraps to row 0. For an op of the second group, such as 41, row 0 reads texel row 255
  // and row 10 reads 245.
  const int row = op < 36 ? (r & 255) : 255 - (r & 255);
  return p[1 + static_cast<std::size_t>(row * w + (c & 255))];
}

std::vector<std::uint8_t> Simplify(const std::vector<std::uint8_t>& ops, int level) {
  if (level == 0) return ops;
  // Level 3 clears the low three bits, so pixel 13 takes the op of pixel 8. Row and column 256 map
  // to themselves up to level 8, which keeps the shared edge apart from the rest.
  const int m = ~((1 << level) - 1);
  std::vector<std::uint8_t> out(ops.size());
  for (int r = 0; r < SIDE; r++)
    for (int c = 0; c < SIDE; c++) out[r * SIDE + c] = ops[(r & m) * SIDE + (c & m)];
  return out;
}

std::string EncodeFitting(const std::uint8_t heights[GRID * GRID], const std::vector<std::uint8_t>& ops, int* level,
                          std::vector<std::uint8_t>* used, int* length) {
  for (int s = 0;; s++) {
    // Each level starts again from the full map, and levels rise from 0, so the first that leaves
    // at most 2870 colour bytes loses the least detail.
    std::vector<std::uint8_t> map = Simplify(ops, s);
    const std::vector<std::uint8_t> colours = EncodeColours(map);
    // At level 8 a map has at most four runs of one op each: it always fits.
    if (1 + GRID * GRID + colours.size() <= BLOCK || s == 8) {
      *level = s;
      // The caller needs this map for checking, because a simplified block decodes to it and not
      // to the ops passed in.
      if (used) *used = std::move(map);
      if (length) *length = static_cast<int>(1 + GRID * GRID + colours.size());
      return BlockBytes(heights, colours);
    }
  }
}

BlockCheck DecoderCheck(const std::vector<std::vector<std::uint8_t>>& patterns) {
  // The decoder's work buffer is the stream's own; it goes with the stream.
  std::shared_ptr<LandStream> ls(new LandStream, [](LandStream* p) {
    std::free(p->work);
    delete p;
  });
  // Copies of the returned function share this buffer and the stream, so calls must not overlap.
  auto decoded = std::make_shared<std::vector<std::uint8_t>>(DECODED_BYTES);
  // The stream keeps raw pointers into these patterns, so the function owns its own copy and does
  // not lean on the caller's vector.
  auto kept = std::make_shared<const std::vector<std::vector<std::uint8_t>>>(patterns);
  // Ops 0 to 11 are the quarters of patterns 3 to 5 and 12 to 29 are patterns 6 to 23. The four
  // groups of 36 point at the same pictures.
  for (int k = 0; k < 30; k++)
    for (int g = 0; g < 4; g++)
      ls->opPattern[g * 36 + k] = (*kept)[static_cast<std::size_t>(OpPattern(k) - FIRST_PATTERN)].data();
  return [ls, decoded, kept](const std::string& block, const std::uint8_t* heights,
                             const std::vector<std::uint8_t>* ops, std::string* why) {
    // The plain 8-bit decode: no blending, low codes (none are used) fixed.
    Settings.displayDepth = 8;
    // Both settings are global and keep these values after the check returns.
    Settings.optionFlags &= ~(1u << 25);
    const auto* src = reinterpret_cast<const std::uint8_t*>(block.data());
    const std::uint8_t* grid;
    if (ops) {
      DecodeBlock(*ls, src, decoded->data());
      grid = decoded->data() + HEIGHTGRID_OFFSET;
      for (int i = 0; i < MAPBYTES; i++) {
        const std::uint8_t want = OpColour(*kept, (*ops)[static_cast<std::size_t>(i)], i / SIDE, i % SIDE);
        if ((*decoded)[static_cast<std::size_t>(i)] != want) {
          char text[96];
          std::snprintf(text, sizeof text, "pixel (%d, %d) decodes to %d, not %d", i / SIDE, i % SIDE,
                        (*decoded)[static_cast<std::size_t>(i)], want);
          return Fail(why, text);
        }
      }
    } else {
      // Without ops the colours are not compared, and the height grid is read from the stream's
      // work buffer, not from the decoded one.
      DecodeBlockHeights(*ls, src);
      grid = ls->work + HEIGHTGRID_OFFSET;
    }
    if (std::memcmp(grid, heights, GRID * GRID) != 0) return Fail(why, "the heights decode differently");
    return true;
  };
}

// On a failed check the block's place is put in front of the checker's reason, so why must not be
// null.
bool BuildRegion(const LandSource& src, RegionCorner region, const BlockCheck& check, RegionBlocks& out,
                 const std::function<void(int done, const RegionBlocks&)>& progress, std::string* why) {
  out = RegionBlocks();
  out.at.assign(REGION_BLOCKS * REGION_BLOCKS, 0);
  std::unordered_map<std::string, ColourPart> parts;  // by land-use map (one byte: a uniform map's op)
  std::unordered_map<std::string, std::uint32_t> blocks;
  std::vector<std::uint8_t> ops, used;
  std::uint8_t heights[GRID * GRID];
  for (int bz = 0; bz < REGION_BLOCKS; bz++) {
    for (int bx = 0; bx < REGION_BLOCKS; bx++) {
      const BlockPlan plan = PlanBlock(src, region, bx, bz);
      BlockHeights(src, plan, heights);
      const bool uniform = BlockLandUse(plan, ops);
      // A one-byte key cannot equal a full map's key of 66049 bytes, so uniform and mixed blocks
      // never share an entry by accident.
      const std::string key =
          uniform ? std::string(1, static_cast<char>(plan.countryOp)) : std::string(ops.begin(), ops.end());
      auto found = parts.find(key);
      std::string block;
      if (found == parts.end()) {
        ColourPart part;
        int length = 0;
        block = EncodeFitting(heights, ops, &part.level, &used, &length);
        out.largest = std::max(out.largest, length);
        if (!check(block, heights, &used, why)) {
          *why = "block (" + std::to_string(bx) + ", " + std::to_string(bz) + "): " + *why;
          return false;
        }
        // The zeros after the colours are kept too, so 1 + 1225 + 2870 bytes give a full block
        // when the part is reused.
        part.bytes = block.substr(1 + GRID * GRID);
        out.colourParts++;
        if (part.level) out.simplified++;
        parts.emplace(key, std::move(part));
      } else {
        block = std::string(1, static_cast<char>(0xFF));
        block.append(reinterpret_cast<const char*>(heights), GRID * GRID);
        block += found->second.bytes;
      }
      // The size is taken before the push below, so it is the new block's index. For a block
      // already known, emplace changes nothing and returns the old index.
      auto [it, added] = blocks.emplace(block, static_cast<std::uint32_t>(out.distinct.size()));
      if (added) {
        // Null ops ask for the heights alone, as this colour part was decoded in full with the
        // block that first used it.
        if (found != parts.end() && !check(block, heights, nullptr, why)) {
          *why = "block (" + std::to_string(bx) + ", " + std::to_string(bz) + "): " + *why;
          return false;
        }
        out.distinct.push_back(block);
      }
      out.at[static_cast<std::size_t>(bz * REGION_BLOCKS + bx)] = it->second;
    }
    if (progress) progress((bz + 1) * REGION_BLOCKS, out);
  }
  return true;
}

bool BuildUniformBlock(const LandSource& src, const BlockCheck& check, std::string& block, std::string* why) {
  std::uint8_t heights[GRID * GRID];
  // The same rounding and limits as in HeightAt, so flat ground gets the same stored height in
  // either kind of region.
  const int h = std::clamp(static_cast<int>(std::lround(src.regionAGround / HEIGHT_UNIT)), 1, 255);
  std::memset(heights, h, sizeof heights);
  const std::vector<std::uint8_t> ops(MAPBYTES, static_cast<std::uint8_t>(src.regionAOp));
  int level = 0;
  std::vector<std::uint8_t> used;
  block = EncodeFitting(heights, ops, &level, &used);
  return check(block, heights, &used, why);
}

bool WriteRegionFile(const std::string& path, const RegionBlocks& blocks, int direction, std::string* why) {
  constexpr int N = REGION_BLOCKS;
  // BlockFileIndex goes from place to file position, while WriteBlocks asks by file position, so
  // the inverse table is built first.
  std::vector<std::uint32_t> order(static_cast<std::size_t>(N * N));
  for (int bz = 0; bz < N; bz++)
    for (int bx = 0; bx < N; bx++)
      order[static_cast<std::size_t>(BlockFileIndex(direction, bx, bz, N))] =
          blocks.at[static_cast<std::size_t>(bz * N + bx)];
  return WriteBlocks(
      path, N * N,
      [&](std::int32_t i) -> const std::string& { return blocks.distinct[order[static_cast<std::size_t>(i)]]; }, why);
}

bool WriteUniformFile(const std::string& path, const std::string& block, std::string* why) {
  return WriteBlocks(
      path, REGION_BLOCKS * REGION_BLOCKS, [&](std::int32_t) -> const std::string& { return block; }, why);
}

}  // namespace mkland
