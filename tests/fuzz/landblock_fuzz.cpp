// Landscape blocks, patterns and the blend table. The input is decoded as a
// 4096-byte block (cut or padded with zeros) with pattern images and a blend
// table made in memory, once with plain and once with blended colours, and
// its heights alone. Then the same bytes are taken as a pattern file and as
// a blend-table file: each is checked as the loader checks it and, when it
// passes, a fixed block that paints with every pattern orientation (or
// blends) is decoded with it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "3d/landscap.h"
#include "general/settings.h"

namespace {

// A block of raw heights whose colours are runs of the listed ops in turn.
std::vector<std::uint8_t> RunsBlock(const std::vector<std::uint8_t>& ops, int codeBits) {
  std::vector<std::uint8_t> b(LAND_BLOCKBYTES, 0);
  b[0] = 0xFF;
  std::uint32_t bit = 0;
  std::uint8_t* p = b.data() + 1226;
  auto put = [&](std::uint32_t v, int w) {
    for (int i = 0; i < w; i++, bit++)
      if (v >> i & 1) p[bit >> 3] |= static_cast<std::uint8_t>(1u << (bit & 7));
  };
  put(static_cast<std::uint32_t>(ops.size()), 8);
  for (std::uint8_t op : ops) put(op, 8);
  int left = 257 * 257;
  for (int i = 0; left > 0; i++) {
    const int run = left < 127 ? left : 127;
    put(static_cast<std::uint32_t>(i % ops.size()), codeBits);
    put(1, 3);  // one row
    put(static_cast<std::uint32_t>(run), 7);
    left -= run;
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> big(1 + 512 * 512), small(1 + 256 * 256), blend(65536), table(256),
      work(DECODE_WORK_BYTES), out(DECODED_BYTES);
  // Ops of the 512 patterns and of the others, in each of the four groups,
  // and a plain colour and low codes for the blending.
  static const std::vector<std::uint8_t> patternBlock = RunsBlock({0, 37, 74, 111, 12, 48, 84, 120}, 3);
  static const bool once = [] {
    big[0] = 0x99;
    small[0] = 0x88;
    for (std::size_t i = 1; i < big.size(); i++) big[i] = static_cast<std::uint8_t>(16 + i % 200);
    for (std::size_t i = 1; i < small.size(); i++) small[i] = static_cast<std::uint8_t>(16 + i % 190);
    for (int i = 0; i < 65536; i++) blend[i] = static_cast<std::uint8_t>(((i >> 8) + (i & 255)) / 2);
    for (int v = 0; v < 256; v++) table[v] = static_cast<std::uint8_t>(v < 16 ? 0x54 : v);
    LandStream& ls = LANDSTREAM;
    for (int op = 144; op < 256; op++) ls.opColour[op] = static_cast<std::uint8_t>(op);
    ls.colourTable = table.data();
    ls.work = work.data();
    Settings.displayDepth = 8;
    return true;
  }();
  (void)once;
  LandStream& ls = LANDSTREAM;
  auto setPatterns = [&](const std::uint8_t* large, const std::uint8_t* other) {
    for (int g = 0; g < 4; g++)
      for (int k = 0; k < 30; k++) ls.opPattern[g * 36 + k] = k <= 11 ? large : other;
  };
  setPatterns(big.data(), small.data());
  ls.blendTable = blend.data();

  std::uint8_t block[LAND_BLOCKBYTES] = {};
  std::memcpy(block, data, size < sizeof block ? size : sizeof block);
  for (int blended = 0; blended < 2; blended++) {
    Settings.optionFlags = blended ? 1u << 25 : 0;
    DecodeBlock(ls, block, out.data());
  }
  DecodeBlockHeights(ls, block);

  const auto n = static_cast<std::int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
  Settings.optionFlags = 0;
  if (LandPatternFits(data, n, 256)) {
    setPatterns(LandPatternFits(data, n, 512) ? data : big.data(), data);
    DecodeBlock(ls, patternBlock.data(), out.data());
    setPatterns(big.data(), small.data());
  }
  if (LandBlendTableFits(data, n)) {
    ls.blendTable = data + 1;
    Settings.optionFlags = 1u << 25;
    DecodeBlock(ls, patternBlock.data(), out.data());
    DecodeBlock(ls, block, out.data());
    ls.blendTable = blend.data();
    Settings.optionFlags = 0;
  }
  return 0;
}
