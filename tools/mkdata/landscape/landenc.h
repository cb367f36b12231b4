// The landscape block writer: raw heights and a colour part made by a greedy
// op encoder. Each op paints its own start pixel and then as many rows below
// as its shifts can follow, so the decoder's cursor always moves on; runs
// stop at column 256 so a 256-periodic pattern tiles without seams.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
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

// One op of the greedy encoder: a run in its start row and the runs it
// carries down into the rows below, each [start, end) in map columns.
struct OpRows {
  int row = 0;
  std::vector<std::pair<int, int>> runs;
};

// The op at `cursor` and the rows it paints. A run stays inside columns
// 0..255 or is the single column 256, so a pattern that repeats every 256
// pixels meets the next block without a seam; the first run is at most 127
// long. Each row below may start 3 to the left to 4 to the right of the row
// above and end as far either way (what a group's shift and widen can say);
// the widest such run of the same op, wholly unfilled, is taken.
inline OpRows GrowOp(const std::vector<std::uint8_t>& ops, const std::vector<std::uint8_t>& filled, int cursor) {
  const int r = cursor / SIDE, c = cursor % SIDE;
  const std::uint8_t op = ops[cursor];
  const int lo = c < 256 ? 0 : 256, hi = c < 256 ? 256 : SIDE;
  auto avail = [&](int rr, int cc) { return !filled[rr * SIDE + cc] && ops[rr * SIDE + cc] == op; };
  int end = c + 1;
  while (end - c < 127 && end < hi && avail(r, end)) end++;
  OpRows out;
  out.row = r;
  out.runs.push_back({c, end});
  int prevShift = 0;
  for (int rr = r + 1; rr < SIDE; rr++) {
    const auto [ps, pe] = out.runs.back();
    int bestS = -1, bestE = -1;
    for (int s = std::max(lo, ps - 3); s <= std::min(ps + 4, hi - 1); s++) {
      if (!avail(rr, s)) continue;
      int e = s + 1;
      while (e < std::min(pe + 4, hi) && avail(rr, e)) e++;
      if (e < pe - 3) continue;
      const bool better = bestS < 0 || e - s > bestE - bestS ||
                          (e - s == bestE - bestS && std::abs(s - ps - prevShift) < std::abs(bestS - ps - prevShift));
      if (better) {
        bestS = s;
        bestE = e;
      }
    }
    if (bestS < 0) break;
    prevShift = bestS - ps;
    out.runs.push_back({bestS, bestE});
  }
  return out;
}

// Writes an op's shape: count, length, then groups of rows, each with one
// shift and widen, so that every row moves its start by s or s + 1 and its
// end by w or w + 1.
inline void PutOpRows(BitWriter& b, const OpRows& o) {
  const int firstLength = o.runs[0].second - o.runs[0].first;
  const int rows = static_cast<int>(o.runs.size()) - 1;
  if (rows == 0) {
    if (firstLength == 1) {
      b.Put(0, 3);
    } else {
      b.Put(1, 3);
      b.Put(static_cast<std::uint32_t>(firstLength), 7);
    }
    return;
  }
  struct Group {
    int first, count, s, w;
    bool keep;
  };
  std::vector<Group> groups;
  for (int i = 1; i <= rows;) {
    const int cap = groups.empty() ? 6 : 7;
    int sMin = 99, sMax = -99, eMin = 99, eMax = -99, n = 0;
    bool keep = true;
    for (int j = i; j <= rows && n < cap; j++, n++) {
      const int ds = o.runs[j].first - o.runs[j - 1].first, de = o.runs[j].second - o.runs[j - 1].second;
      const int s0 = std::min(sMin, ds), s1 = std::max(sMax, ds), e0 = std::min(eMin, de), e1 = std::max(eMax, de);
      if (s1 - s0 > 1 || e1 - e0 > 1) break;
      sMin = s0;
      sMax = s1;
      eMin = e0;
      eMax = e1;
      keep = keep && ds == de;
    }
    const int s = std::max(-3, std::min(3, sMin)), w = std::max(-3, std::min(3, eMin));
    groups.push_back({i, n, s, w, keep});
    i += n;
  }
  b.Put(static_cast<std::uint32_t>(groups[0].count + 1), 3);
  b.Put(static_cast<std::uint32_t>(firstLength), 7);
  for (std::size_t g = 0; g < groups.size(); g++) {
    const Group& gr = groups[g];
    b.Put(gr.keep ? 1 : 0, 1);
    b.PutSM3(gr.s);
    if (!gr.keep) b.PutSM3(gr.w);
    for (int j = gr.first; j < gr.first + gr.count; j++) {
      b.Put(static_cast<std::uint32_t>(o.runs[j].first - o.runs[j - 1].first - gr.s), 1);
      if (!gr.keep) b.Put(static_cast<std::uint32_t>(o.runs[j].second - o.runs[j - 1].second - gr.w), 1);
    }
    b.Put(g + 1 < groups.size() ? static_cast<std::uint32_t>(groups[g + 1].count) : 0u, 3);
  }
}

// Encodes a map of op numbers (one per pixel, row 0 first) into a colour
// part. At most 255 different ops (the op list's count is one byte).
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
    const OpRows o = GrowOp(ops, filled, cursor);
    b.Put(static_cast<std::uint32_t>(index[ops[cursor]]), w);
    PutOpRows(b, o);
    for (std::size_t i = 0; i < o.runs.size(); i++)
      for (int cc = o.runs[i].first; cc < o.runs[i].second; cc++) filled[(o.row + static_cast<int>(i)) * SIDE + cc] = 1;
  }
  return b.bytes;
}

// A whole block of 4096 bytes: 0xFF, 1225 raw heights, the colour part, zeros.
inline std::string BlockBytes(const std::uint8_t heights[GRID * GRID], const std::vector<std::uint8_t>& colours) {
  std::string out(BLOCK, '\0');
  out[0] = static_cast<char>(0xFF);
  for (int i = 0; i < GRID * GRID; i++) out[1 + i] = static_cast<char>(heights[i]);
  for (std::size_t i = 0; i < colours.size() && 1 + GRID * GRID + i < BLOCK; i++)
    out[1 + GRID * GRID + i] = static_cast<char>(colours[i]);
  return out;
}

// The block of heights and ops. False when it does not fit in 4096 bytes.
inline bool EncodeBlock(const std::uint8_t heights[GRID * GRID], const std::vector<std::uint8_t>& ops,
                        std::string* out) {
  const std::vector<std::uint8_t> colours = EncodeColours(ops);
  if (1 + GRID * GRID + colours.size() > BLOCK) return false;
  *out = BlockBytes(heights, colours);
  return true;
}

}  // namespace mkland
