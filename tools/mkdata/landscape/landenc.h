// The landscape block writer: raw heights and a colour part made by a greedy
// op encoder. Each op paints its own start pixel and then as many whole rows
// below as keep the same op, so the decoder's cursor always moves on; runs
// stop at column 256 so a 256-periodic pattern tiles without seams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkland {

inline constexpr int SIDE = 257;
inline constexpr int MAPBYTES = SIDE * SIDE;
inline constexpr int BLOCK = 4096;
inline constexpr int GRID = 35;

struct BitWriter {
  std::vector<std::uint8_t> bytes;
  std::uint32_t bit = 0;
  void Put(std::uint32_t v, int w) {
    for (int i = 0; i < w; i++, bit++) {
      if ((bit >> 3) >= bytes.size()) bytes.push_back(0);
      if (v >> i & 1) bytes[bit >> 3] |= static_cast<std::uint8_t>(1u << (bit & 7));
    }
  }
  // A 3-bit signed magnitude.
  void PutSM3(int v) { Put(v < 0 ? static_cast<std::uint32_t>((-v) << 1 | 1) : static_cast<std::uint32_t>(v << 1), 3); }
};

inline int CodeWidth(int n) {
  if (n == 1) return 0;
  int w = 1;
  while ((1 << w) < n) w++;
  return w;
}

// Encodes a map of op numbers (one per pixel, row 0 first) into a colour part.
inline std::vector<std::uint8_t> EncodeColours(const std::vector<std::uint8_t>& ops) {
  std::vector<int> list;
  int index[256];
  for (int& i : index) i = -1;
  for (std::uint8_t op : ops)
    if (index[op] < 0) {
      index[op] = static_cast<int>(list.size());
      list.push_back(op);
    }
  BitWriter b;
  b.Put(static_cast<std::uint32_t>(list.size()), 8);
  for (int op : list) b.Put(static_cast<std::uint32_t>(op), 8);
  const int w = CodeWidth(static_cast<int>(list.size()));
  std::vector<std::uint8_t> filled(MAPBYTES, 0);
  for (int cursor = 0; cursor < MAPBYTES; cursor++) {
    if (filled[cursor]) continue;
    const int r = cursor / SIDE, c = cursor % SIDE;
    const std::uint8_t op = ops[cursor];
    int len = 1;
    const int limit = c < 256 ? 256 - c : 1;
    while (len < 127 && len < limit && !filled[cursor + len] && ops[cursor + len] == op) len++;
    // Rows below that match the whole run.
    int rows = 0;
    for (int rr = r + 1; rr < SIDE; rr++) {
      bool same = true;
      for (int i = 0; i < len && same; i++) same = !filled[rr * SIDE + c + i] && ops[rr * SIDE + c + i] == op;
      if (!same) break;
      rows++;
    }
    b.Put(static_cast<std::uint32_t>(index[op]), w);
    if (len == 1 && rows == 0) {
      b.Put(0, 3);
    } else if (rows == 0) {
      b.Put(1, 3);
      b.Put(static_cast<std::uint32_t>(len), 7);
    } else {
      const int first = rows < 6 ? rows : 6;
      b.Put(static_cast<std::uint32_t>(first + 1), 3);
      b.Put(static_cast<std::uint32_t>(len), 7);
      int left = rows, group = first;
      while (group > 0) {
        b.Put(1, 1);  // keep the length
        b.PutSM3(0);  // no shift
        for (int i = 0; i < group; i++) b.Put(0, 1);
        left -= group;
        group = left < 7 ? left : 7;
        b.Put(static_cast<std::uint32_t>(group), 3);
      }
    }
    for (int rr = r; rr <= r + rows; rr++)
      for (int i = 0; i < len; i++) filled[rr * SIDE + c + i] = 1;
  }
  return b.bytes;
}

// A whole block: 0xFF, 1225 raw heights, the colour part. False when it
// does not fit in 4096 bytes.
inline bool EncodeBlock(const std::uint8_t heights[GRID * GRID], const std::vector<std::uint8_t>& ops,
                        std::string* out) {
  const std::vector<std::uint8_t> colours = EncodeColours(ops);
  if (1 + GRID * GRID + colours.size() > BLOCK) return false;
  out->assign(BLOCK, '\0');
  (*out)[0] = static_cast<char>(0xFF);
  for (int i = 0; i < GRID * GRID; i++) (*out)[1 + i] = static_cast<char>(heights[i]);
  for (std::size_t i = 0; i < colours.size(); i++) (*out)[1 + GRID * GRID + i] = static_cast<char>(colours[i]);
  return true;
}

}  // namespace mkland
