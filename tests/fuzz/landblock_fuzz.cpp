// Landscape blocks: the input is decoded as a 4096-byte block (cut or padded
// with zeros) with pattern images and a blend table made in memory, once
// with plain and once with blended colours, and its heights alone.
#include <cstdint>
#include <cstring>
#include <vector>

#include "3d/landscap.h"
#include "general/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> big(1 + 512 * 512), small(1 + 256 * 256), blend(65536), table(256),
      work(DECODE_WORK_BYTES), out(DECODED_BYTES);
  static const bool once = [] {
    big[0] = 0x99;
    small[0] = 0x88;
    for (std::size_t i = 1; i < big.size(); i++) big[i] = static_cast<std::uint8_t>(16 + i % 200);
    for (std::size_t i = 1; i < small.size(); i++) small[i] = static_cast<std::uint8_t>(16 + i % 190);
    for (int i = 0; i < 65536; i++) blend[i] = static_cast<std::uint8_t>(((i >> 8) + (i & 255)) / 2);
    for (int v = 0; v < 256; v++) table[v] = static_cast<std::uint8_t>(v < 16 ? 0x54 : v);
    LandStream& ls = LANDSTREAM;
    for (int g = 0; g < 4; g++)
      for (int k = 0; k < 30; k++) ls.opPattern[g * 36 + k] = k <= 11 ? big.data() : small.data();
    for (int op = 144; op < 256; op++) ls.opColour[op] = static_cast<std::uint8_t>(op);
    ls.colourTable = table.data();
    ls.blendTable = blend.data();
    ls.work = work.data();
    Settings.displayDepth = 8;
    return true;
  }();
  (void)once;
  std::uint8_t block[LAND_BLOCKBYTES] = {};
  std::memcpy(block, data, size < sizeof block ? size : sizeof block);
  for (int blended = 0; blended < 2; blended++) {
    Settings.optionFlags = blended ? 1u << 25 : 0;
    DecodeBlock(LANDSTREAM, block, out.data());
  }
  DecodeBlockHeights(LANDSTREAM, block);
  return 0;
}
