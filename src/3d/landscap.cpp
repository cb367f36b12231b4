// Landscape blocks into colour maps and heights, colour maps into tiles, and
// the Alt data cache of heights that drawing and ground contact read.
#include "3d/landscap.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "geom3d/imagemap.h"
#include "files/winfile.h"
#include "general/gameclock.h"
#include "general/settings.h"
#include "general/winerror.h"

namespace {

// Every row holds a ring's side and its cell, both doubling from row to row, so the count of cells
// along a side stays constant: 65536 / 4096 = 16 in software. PrefetchTiles relies on the side
// being a whole multiple of the cell.
constexpr RingLevel SOFTWARE_RINGS[6] = {{65536, 4096},   {131072, 8192},   {262144, 16384},
                                         {524288, 32768}, {1048576, 65536}, {2097152, 131072}};
// The cells match the software table but the sides are half as long, which leaves 8 cells along a
// ring's side.
constexpr RingLevel HARDWARE_RINGS[6] = {{32768, 4096},   {65536, 8192},   {131072, 16384},
                                         {262144, 32768}, {524288, 65536}, {1048576, 131072}};

constexpr std::uint8_t LOWCODES_8[16] = {0x54, 0x54, 0x54, 0x54, 0xA5, 0x54, 0x54, 0xC0,
                                         0x54, 0x54, 0xC2, 0x54, 0x54, 0x54, 0xC0, 0x54};
constexpr std::uint8_t LOWCODES_HI[16] = {0x54, 0x54, 0x54, 0x54, 0x74, 0x54, 0x54, 0x10,
                                          0x54, 0x54, 0x14, 0x54, 0x54, 0x54, 0x4E, 0x54};
constexpr std::uint8_t RAMP_BASE[14] = {0x20, 0x28, 0x30, 0x38, 0x40, 0x50, 0x70,
                                        0x60, 0xA0, 0xC8, 0x90, 0xC0, 0x00, 0x08};

bool EightBit() { return Settings.displayDepth <= 8; }

// ---------------------------------------------------------------------------
// Bit reading, bounded to the block: bytes past its end read as zeros.

struct BitReader {
  const std::uint8_t* src;
  int size;
  int pos;
  int bit = 0;

  int Byte(int i) const { return i >= 0 && i < size ? src[i] : 0; }
  bool Exhausted() const { return pos >= size; }
  // Reads w bits, lowest bit first, from a 16-bit window at pos. The position moves on by at most
  // one byte per call, so w must not exceed 8. With bit = 6 and bytes B4 01, Field(3) takes the
  // two top bits of B4 (2) and the low bit of 01 (4), gives 6 and leaves bit = 1 in the next byte.
  std::uint32_t Field(int w) {
    const std::uint32_t word = static_cast<std::uint32_t>(Byte(pos) | Byte(pos + 1) << 8);
    const std::uint32_t v = (word >> bit) & ((1u << w) - 1);
    bit += w;
    if (bit >= 8) {
      bit -= 8;
      pos++;
    }
    return v;
  }
  int Bit() { return static_cast<int>(Field(1)); }
  // The low bit is the sign and the other two the magnitude, giving -3 to 3: code 6 is 3, code 7
  // is -3, and codes 0 and 1 both mean 0.
  int SignedMagnitude3() {
    const int v = static_cast<int>(Field(3));
    return (v & 1) ? -(v >> 1) : (v >> 1);
  }
  // Moves to the next byte only when the current one has been partly read, so a reader already on
  // a byte boundary loses nothing.
  void Align() {
    if (bit) {
      bit = 0;
      pos++;
    }
  }
};

// Bits in the magnitude of a delta, by the length it is spread over. A span of 2 or 3 can change
// by at most 1, a span of 8 has 5 bits (up to 31) and a span of 34 has 7 bits (up to 127). Another
// width at any threshold would shift every bit read after it.
int MagnitudeWidth(int span) {
  if (span <= 3) return 1;
  if (span <= 5) return 4;
  if (span <= 9) return 5;
  if (span <= 17) return 6;
  return 7;
}

// The value of a sign bit and the magnitude for a span (1: the short code).
int ReadDelta(BitReader& b, int span, bool shortCode) {
  // The two-bit forms of the short code, sign bit first, are 00 for 0, 01 for +1 and 11 for -1.
  // The spare form 10, a minus zero, serves as the escape to a full value of up to 127 either way.
  int sign = b.Bit();
  int mag;
  if (shortCode) {
    if (b.Bit()) {
      mag = 1;
    } else if (!sign) {
      return 0;
    } else {
      sign = b.Bit();  // escape: a new sign and seven bits
      mag = static_cast<int>(b.Field(7));
    }
  } else {
    mag = static_cast<int>(b.Field(MagnitudeWidth(span)));
  }
  return sign ? -mag : mag;
}

// Samples 1..L after sample 0 (= a) of a line with `stride` between samples.
void DecodeHeightLine(BitReader& b, std::uint8_t* line, int stride, int length, int a) {
  // The first half must be decoded before the second, which starts from the sample the first half
  // has just written. That sample can differ from the coded end value, because the step is
  // truncated. A line of length 1 cannot be split, so no split bit is read for it.
  if (length != 1 && b.Bit()) {
    const int first = length / 2;
    DecodeHeightLine(b, line, stride, first, a);
    DecodeHeightLine(b, line + first * stride, stride, length - first, line[first * stride]);
    return;
  }
  const int e = ReadDelta(b, length, length == 1);
  // Heights are stepped with 8 fraction bits and the step rounds toward zero. For a = 10, e = 3
  // and length 4 the step is 192 and the samples are 10, 11, 12, 13; for e = 1 and length 3 the
  // step is 85 and the last sample stays 10.
  const int step = ((a + e) * 256 - a * 256) / length;
  int acc = a * 256;
  for (int k = 1; k <= length; k++) {
    acc += step;
    line[k * stride] = static_cast<std::uint8_t>((acc >> 8) & 0xFF);
  }
}

// Fills a w x h area whose top row and left column are already known, either from the two lines in
// DecodeHeights or from areas decoded earlier. An area is split into parts or described by one
// corner delta. Width and height must be at least 2.
void DecodeHeightArea(BitReader& b, std::uint8_t* p, int w, int h) {
  constexpr int S = HEIGHTGRID_SIDE;
  const bool corner = w == 2 && h == 2;
  if (!corner && b.Bit()) {
    // The parts share their middle row and column: 35 samples give mid = 17 and two parts of 18.
    // The left part's right edge thus becomes the right part's left edge, and the same holds from
    // top to bottom, so the order of the calls below cannot change.
    const int mid = (w - 1) / 2, midH = (h - 1) / 2;
    if (w == 2) {
      DecodeHeightArea(b, p, w, midH + 1);
      DecodeHeightArea(b, p + midH * S, w, h - midH);
    } else if (h == 2) {
      DecodeHeightArea(b, p, mid + 1, h);
      DecodeHeightArea(b, p + mid, w - mid, h);
    } else {
      DecodeHeightArea(b, p, mid + 1, midH + 1);
      DecodeHeightArea(b, p + mid, w - mid, midH + 1);
      DecodeHeightArea(b, p + midH * S, mid + 1, h - midH);
      DecodeHeightArea(b, p + midH * S + mid, w - mid, h - midH);
    }
    return;
  }
  // Three corners are known at this point. The fourth is predicted as the point that completes a
  // plane through them, and the stream holds just the error of that guess.
  const int tl = p[0], tr = p[w - 1], bl = p[(h - 1) * S];
  int e;
  if (w == 2)
    e = ReadDelta(b, 1, h == 2);
  else
    e = ReadDelta(b, w - 1, false);
  // With tl = 10, tr = 14, bl = 12 and e = 1 the corner becomes 14 + 12 - 10 - 1 = 15. The error
  // is subtracted, not added.
  const int br = tr + bl - tl - e;
  // In a 2 x 2 area the other three samples are already set, so the new corner is the one sample
  // left to write.
  if (corner) {
    p[S + 1] = static_cast<std::uint8_t>(br & 0xFF);
    return;
  }
  {
    // The right edge runs down from the known top right sample to the new corner. It has to be
    // ready before the rows, which take their end value from it.
    const int step = (br * 256 - tr * 256) / (h - 1);
    int acc = tr * 256;
    for (int i = 1; i < h; i++) {
      acc += step;
      p[i * S + w - 1] = static_cast<std::uint8_t>((acc >> 8) & 0xFF);
    }
  }
  if (w >= 3) {
    for (int i = 1; i < h; i++) {
      std::uint8_t* row = p + i * S;
      const int l = row[0], r = row[w - 1];
      const int step = (r * 256 - l * 256) / (w - 1);
      int acc = l * 256;
      for (int c = 1; c < w; c++) {
        row[c] = static_cast<std::uint8_t>((acc >> 8) & 0xFF);
        acc += step;
      }
    }
  }
}

// The height part; returns the reader positioned at the colour part.
BitReader DecodeHeights(const std::uint8_t* src, std::uint8_t* grid) {
  BitReader b{src, LAND_BLOCKBYTES, 1};
  // A first byte of 0xFF marks a grid stored as plain bytes, with the colour part right after it.
  // In the coded form that byte is the first height, which therefore cannot be 255.
  if (src[0] == 0xFF) {
    std::memcpy(grid, src + 1, HEIGHTGRID_SIDE * HEIGHTGRID_SIDE);
    b.pos = 1 + HEIGHTGRID_SIDE * HEIGHTGRID_SIDE;
    return b;
  }
  const int a = src[0];
  grid[0] = static_cast<std::uint8_t>(a);
  // The left column comes first in the stream and the top row second, both starting from the
  // corner sample. 34 steps reach sample 34, and together the two lines give DecodeHeightArea the
  // edges it expects.
  DecodeHeightLine(b, grid, HEIGHTGRID_SIDE, 34, a);
  DecodeHeightLine(b, grid, 1, 34, a);
  DecodeHeightArea(b, grid, HEIGHTGRID_SIDE, HEIGHTGRID_SIDE);
  // The colour part starts on a whole byte, so the unread bits of the last height byte are
  // skipped.
  b.Align();
  return b;
}

// ---------------------------------------------------------------------------
// Colour ops.

struct Painter {
  // Paints runs of consecutive map cells for one op. Ops from 144 up are flat colours; below that
  // op / 36 is the orientation group and op % 36 the pattern. The texel is derived from the cell's
  // place in the map, so separate runs of one op join without a seam.
  const LandStream& ls;
  std::uint8_t* map;
  int op;

  void Run(int start, int length) {
    if (length <= 0) return;
    std::uint8_t* out = map + start;
    if (op >= 144) {
      std::memset(out, ls.opColour[op], static_cast<std::size_t>(length));
      return;
    }
    // Patterns 30 to 35 are set to null by PrepareLandStream, and their ops paint a fixed colour
    // instead.
    const std::uint8_t* pat = ls.opPattern[op];
    if (!pat) {
      std::memset(out, ABSENT_PATTERN_COLOUR, static_cast<std::size_t>(length));
      return;
    }
    const int g = op / 36, k = op % 36;
    const int r = start / COLOURMAP_SIDE, c = start % COLOURMAP_SIDE;
    // The pattern's first byte holds the size as two powers of two, width in the high four bits
    // and height in the low four: 0x98 is 512 wide and 256 high. The texels start at the next
    // byte.
    const int pw = 1 << (pat[0] >> 4), ph = 1 << (pat[0] & 15);
    const std::uint8_t* texels = pat + 1;
    int R, C, w, h;
    if (k <= 11) {
      w = h = 512;
      // The low two bits of k choose a 256 x 256 quarter of a 512 x 512 pattern. In group 0 bit 1
      // picks the lower half and bit 0 the right half.
      const int q = k & 3;
      const int hiR = (q & 2) ? 256 : 0, hiC = (q & 1) ? 256 : 0;
      switch (g) {
        case 0:
          R = r + hiR;
          C = c + hiC;
          break;
        case 1:
          if (k >= 4) {
            R = 255 - r;
            C = c;
          } else {
            // Here bit 0 of q picks the row half and bit 1 the column half, the reverse of group
            // 0. The larger row base is the starting point because rows count downward in this
            // mirrored group.
            static constexpr int RB[4] = {511, 255, 511, 255}, CB[4] = {0, 0, 256, 256};
            R = RB[q] - r;
            C = c + CB[q];
          }
          break;
        case 2:
          if (k >= 4) {
            R = 255 - r;
            C = 255 - c;
          } else {
            static constexpr int RB[4] = {511, 511, 255, 255}, CB[4] = {511, 255, 511, 255};
            R = RB[q] - r;
            C = CB[q] - c;
          }
          break;
        default:
          if (k >= 4) {
            R = r;
            C = 255 - c;
          } else {
            static constexpr int RB[4] = {0, 256, 0, 256}, CB[4] = {511, 511, 255, 255};
            R = r + RB[q];
            C = CB[q] - c;
          }
          break;
      }
      // Map rows and columns run to 256, one past a quarter, so the sum can leave the pattern. Row
      // 256 in the lower half gives 512 and wraps to 0, and 255 - 256 = -1 wraps to 511.
      R &= 511;
      C &= 511;
    } else if (g <= 1) {
      w = h = 256;
      R = g == 0 ? (r & 255) : 255 - (r & 255);
      C = c & 255;
    } else {
      w = pw;
      h = ph;
      // Masking instead of a division works because both sizes are powers of two. Columns are
      // mirrored in groups 2 and 3, rows in group 2 alone.
      R = (g == 2 ? h - 1 - r : r) & (h - 1);
      C = (w - 1 - c) & (w - 1);
    }
    if (g <= 1) {
      // A straight copy of consecutive pattern bytes; a read past the last
      // byte wraps to the first.
      const int total = w * h;
      int i = R * w + C;
      for (int n = 0; n < length; n++) {
        out[n] = texels[i];
        if (++i == total) i = 0;
      }
    } else {
      const std::uint8_t* row = texels + R * w;
      // The mirrored groups read the pattern row from right to left and wrap within that row,
      // unlike the straight copy above, which carries on into the next row.
      for (int n = 0; n < length; n++) out[n] = row[(C - n) & (w - 1)];
    }
  }
};

// Paints one op as a stack of runs, one for each map row, starting at the first unfilled cell. The
// 3-bit count 0 means a single cell and 1 a single run; a larger count adds rows, which then come
// in groups with their own edge movement.
void RunOp(const LandStream& ls, BitReader& b, std::uint8_t* map, int op, int start) {
  Painter paint{ls, map, op};
  int count = static_cast<int>(b.Field(3));
  if (count == 0) {
    paint.Run(start, 1);
    return;
  }
  std::int16_t length = static_cast<std::int16_t>(b.Field(7));
  // Nothing is painted when the first run would pass the end of the map. DecodeColours then finds
  // its cursor unmoved and stops.
  if (start + length > COLOURMAP_BYTES) return;
  paint.Run(start, length);
  if (count == 1) return;
  int rows = count - 1;
  int rowStart = start;
  for (;;) {
    // A group keeps the run's length or changes it. With `keep` set the run just slides sideways;
    // otherwise s moves the left edge and `widen` the right one, and a further bit per row can add
    // 1 to either.
    const int keep = b.Bit();
    const int s = b.SignedMagnitude3();
    const int widen = keep ? 0 : b.SignedMagnitude3();
    for (int i = 0; i < rows; i++) {
      const int d = s + b.Bit();
      rowStart += COLOURMAP_SIDE + d;
      // Subtracting d makes the right edge move by `widen` plus its bit, whatever the left edge
      // does. A run of 5 cells at column 10 with d = 1, widen = 2 and a set bit gets length 5 + 2
      // + 1 - 1 = 7, so it covers columns 11 to 17.
      if (!keep) length = static_cast<std::int16_t>(length + widen + b.Bit() - d);
      // A length of zero or less paints nothing in this row but does not end the op, since a later
      // row may widen again. The test treats it as 0, so a negative length cannot hide a start
      // beyond the map.
      if (rowStart < 0 || rowStart + (length > 0 ? length : 0) > COLOURMAP_BYTES) return;
      if (length > 0) paint.Run(rowStart, length);
    }
    // A zero count ends the op. Reads past the block's end give zeros, so a truncated block ends
    // here too.
    rows = static_cast<int>(b.Field(3));
    if (rows == 0) return;
  }
}

// Decodes the colour part: a count, a list of the ops used, then codes that index the list. No
// positions are stored, because each op starts at the first cell still unfilled. Both the fill
// value and the scan order are therefore part of the format.
void DecodeColours(const LandStream& ls, BitReader& b, std::uint8_t* map) {
  std::memset(map, MAP_UNFILLED, COLOURMAP_BYTES + 1);
  // The code width is the fewest bits that can index n ops: 5 ops need 3 bits, and a single op
  // needs none, as its code is always 0. Codes from n up are not in the list and end the decoding.
  const int n = static_cast<int>(b.Field(8));
  int w = 8;
  if (n == 1)
    w = 0;
  else if (n <= 2)
    w = 1;
  else if (n <= 4)
    w = 2;
  else if (n <= 8)
    w = 3;
  else if (n <= 16)
    w = 4;
  else if (n <= 32)
    w = 5;
  else if (n <= 64)
    w = 6;
  else if (n <= 128)
    w = 7;
  std::uint8_t list[256];
  for (int i = 0; i < n; i++) list[i] = static_cast<std::uint8_t>(b.Field(8));
  int cursor = 0, previous = -1;
  for (;;) {
    while (cursor < MAP_SENTINEL && map[cursor] != MAP_UNFILLED) cursor++;
    // An op that leaves its own starting cell unfilled would be started there again without end,
    // so an unmoved cursor stops the loop, as does running out of input.
    if (cursor >= MAP_SENTINEL || cursor == previous || b.Exhausted()) break;
    const int code = w ? static_cast<int>(b.Field(w)) : 0;
    if (code >= n) break;
    previous = cursor;
    RunOp(ls, b, map, list[code], cursor);
  }
  b.Align();
}

// Replaces copy codes in place: 0 takes the cell to the left, 1 the one above, 2 the one above and
// to the left. The scan runs in reading order, so these sources are already resolved and a colour
// followed by 0, 0 spreads over three cells. A copy code whose source would lie outside the map
// stays as it is.
void ResolveCopyCodes(std::uint8_t* m) {
  constexpr int S = COLOURMAP_SIDE;
  for (int r = 0; r < S; r++) {
    for (int c = 0; c < S; c++) {
      std::uint8_t& v = m[r * S + c];
      if (v >= 16) continue;
      if (v == 0) {
        if (c > 0) v = m[r * S + c - 1];
      } else if (v == 1) {
        if (r > 0) v = m[(r - 1) * S + c];
      } else if (v == 2) {
        if (r > 0 && c > 0) v = m[(r - 1) * S + c - 1];
      } else if (r < 256 && c < 256) {
        if (m[r * S + c + 1] >= 16)
          v = 0;
        else if (m[(r + 1) * S + c] >= 16)
          v = 1;
        else if (m[(r + 1) * S + c + 1] >= 16)
          v = 2;
      } else if (c == 256 && r < 256) {
        if (m[(r + 1) * S + c] >= 16) v = 1;
      } else if (r == 256 && c < 256) {
        if (m[r * S + c + 1] >= 16) m[r * S + c + 1] = 0;
      }
    }
  }
}

// Turns each code below 16 into its table colour mixed with the colours of its neighbours. Input
// and output must be different buffers: in place, later cells would mix with results instead of
// the decoded values.
void BlendLowCodes(const LandStream& ls, const std::uint8_t* in, std::uint8_t* out) {
  constexpr int S = COLOURMAP_SIDE;
  const std::uint8_t* T = ls.colourTable;
  const std::uint8_t* B = ls.blendTable;
  for (int r = 0; r < S; r++) {
    for (int c = 0; c < S; c++) {
      const int i = r * S + c;
      const std::uint8_t v = in[i];
      if (v >= 16) {
        out[i] = v;
        continue;
      }
      int x = T[v];
      // The last row and column lack neighbours on one side and take the plain table colour.
      if (r == 256 || c == 256) {
        out[i] = static_cast<std::uint8_t>(x);
        continue;
      }
      // Each mix feeds its result into the next table lookup, so the order of the neighbours is
      // part of the result and should not be rearranged.
      auto mix = [&](int dr, int dc) { x = B[T[in[(r + dr) * S + c + dc]] * 256 + x]; };
      if (r > 0 && c > 0) {
        mix(-1, -1);
        mix(-1, 0);
        mix(-1, 1);
        mix(0, -1);
        mix(0, 1);
        mix(1, -1);
        mix(1, 0);
        mix(1, 1);
      } else if (r == 0 && c > 0) {
        mix(1, -1);
        mix(1, 1);
        mix(0, -1);
        mix(0, 1);
        mix(1, 0);
      } else if (c == 0 && r > 0) {
        mix(-1, 1);
        mix(1, 1);
        mix(0, 1);
        mix(1, 0);
        mix(-1, 0);
      } else {
        mix(1, 1);
        mix(0, 1);
        mix(1, 0);
      }
      out[i] = static_cast<std::uint8_t>(x);
    }
  }
}

// A pattern must hold what its ops read: 512 x 512 for the first three
// files, 256 x 256 for the others.
void CheckPattern(const std::uint8_t* data, std::int32_t size, FileNum file, int need) {
  if (!LandPatternFits(data, size, need))
    FATAL_MSG("C:3d\\landscap", "Landscape pattern too small (%x=%s)", file, FILEMAN.FileNameFromNumber(file));
}

// ---------------------------------------------------------------------------
// Tiles and decoded blocks.

std::uint64_t Key(std::int32_t x, std::int32_t z) {
  // Both halves pass through unsigned 32 bits, otherwise a negative x would spread its sign into
  // the z half. x = -1, z = 2 gives 0x00000002FFFFFFFF.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(z)) << 32 | static_cast<std::uint32_t>(x);
}

// The node must be in this list. Its own links are cleared, which leaves it ready for PushFront.
template <typename Node>
void Unlink(Node*& head, Node*& tail, Node* n) {
  if (n->prev)
    n->prev->next = n->next;
  else
    head = n->next;
  if (n->next)
    n->next->prev = n->prev;
  else
    tail = n->prev;
  n->prev = n->next = nullptr;
}

// The head is the most recently used end and the tail is what gets recycled. The node must be out
// of the list first, since its old links are overwritten.
template <typename Node>
void PushFront(Node*& head, Node*& tail, Node* n) {
  n->prev = nullptr;
  n->next = head;
  if (head) head->prev = n;
  head = n;
  if (!tail) tail = n;
}

// Two leading bytes, the texels and one more byte. Levels 0 and 1 have 33 rows of 32 texels (2 +
// 1056 + 1 = 1059), because the blended forms write an extra bottom row; the others have 32 rows
// (1027).
int TileBytes(int level) { return level <= 1 ? 1059 : 1027; }

LandTile* Lookup(const LandStream& ls, std::int32_t x, std::int32_t z, int level) {
  const auto& idx = ls.levels[level].index;
  const auto it = idx.find(Key(x, z));
  return it == idx.end() ? nullptr : it->second;
}

// Fills the 32 x 32 texels of a tile from its block's colour map. A tile spans 8 << level map
// cells, so levels 0 and 1 enlarge the map, level 2 copies it one to one and higher levels skip
// cells.
void DeriveTile(const LandStream& ls, LandTile& t, int level, const std::uint8_t* block, std::int32_t blockX,
                std::int32_t blockZ) {
  const std::uint8_t* map = block;
  std::uint8_t* tex = t.data + 2;
  // Map rows run against z: row 256 lies on the block's low z edge. A tile 8 cells further up in z
  // starts at row 248, and its texel rows then go to smaller map rows.
  const int r0 = (blockZ >> 9) - t.z + 256;
  const int c0 = t.x - (blockX >> 9);
  auto px = [&](int r, int c) { return map[r * COLOURMAP_SIDE + c]; };
  const std::uint8_t* B = ls.blendTable;
  const bool blended = LandBlended() && B;
  if (level == 0 && blended) {
    // Nine rows are made for eight cells, since the vertical pass below needs a row under the last
    // cell. Across, each pair of neighbours gives four texels: the left colour, a mix nearer to
    // it, the middle mix and a mix nearer to the right colour.
    for (int k = 0; k <= 8; k++) {
      std::uint8_t* row = tex + 4 * k * 32;
      for (int j = 0; j < 8; j++) {
        const int lo = px(r0 - k, c0 + j), hi = px(r0 - k, c0 + j + 1);
        const int m = B[hi * 256 + lo];
        row[4 * j] = static_cast<std::uint8_t>(lo);
        row[4 * j + 1] = B[lo * 256 + m];
        row[4 * j + 2] = static_cast<std::uint8_t>(m);
        row[4 * j + 3] = B[hi * 256 + m];
      }
    }
    // Fills the three rows between each pair of finished rows. The middle row must come first, as
    // the other two are mixed from it.
    for (int k = 0; k < 8; k++) {
      std::uint8_t* a = tex + 4 * k * 32;
      for (int u = 0; u < 32; u++) {
        const int top = a[u], bottom = a[4 * 32 + u];
        const int mid = B[bottom * 256 + top];
        a[2 * 32 + u] = static_cast<std::uint8_t>(mid);
        a[32 + u] = B[top * 256 + mid];
        a[3 * 32 + u] = B[bottom * 256 + mid];
      }
    }
  } else if (level == 1 && blended) {
    for (int k = 0; k <= 16; k++) {
      std::uint8_t* row = tex + 2 * k * 32;
      for (int j = 0; j < 16; j++) {
        const int lo = px(r0 - k, c0 + j), hi = px(r0 - k, c0 + j + 1);
        row[2 * j] = static_cast<std::uint8_t>(lo);
        row[2 * j + 1] = B[hi * 256 + lo];
      }
    }
    for (int k = 0; k < 16; k++) {
      std::uint8_t* a = tex + 2 * k * 32;
      for (int u = 0; u < 32; u++) a[32 + u] = B[a[64 + u] * 256 + a[u]];
    }
  } else if (level <= 1) {
    const int rep = level == 0 ? 4 : 2;
    for (int v = 0; v < 32; v++)
      for (int u = 0; u < 32; u++) tex[v * 32 + u] = px(r0 - v / rep, c0 + u / rep);
  } else {
    // One map cell is picked for each texel, without averaging. At level 4 the step is 4, and 32
    // texels cover 128 cells.
    const int step = 1 << (level - 2);
    for (int v = 0; v < 32; v++)
      for (int u = 0; u < 32; u++) tex[v * 32 + u] = px(r0 - v * step, c0 + u * step);
  }
}

// Derives the tile into a new or the least recently used node; null while
// its block is missing.
LandTile* AllocTile(LandStream& ls, std::int32_t x, std::int32_t z, int level) {
  TileLevel& L = ls.levels[level];
  const std::int32_t wx = x << 9, wz = z << 9;
  // The block is fetched before a tile is taken, so a missing block does not cost the level its
  // oldest tile.
  const std::uint8_t* block = GetDecodedBlock(ls, wx, wz);
  if (!block) return nullptr;
  LandTile* t;
  if (L.count < L.limit || !L.lruTail) {
    // PurgeDecodedTiles refuses to work while this flag is set, so the tile lists cannot be
    // emptied during the allocation. The old value is put back, because the caller may have set
    // the flag itself.
    const std::uint8_t was = ls.tilesInUse;
    ls.tilesInUse = 1;
    t = new LandTile;
    t->data = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(TileBytes(level)), 1));
    ASSERT_FATAL(t->data != nullptr, "C:3d\\landscap");
    t->data[1] = 0x55;
    L.count++;
    ls.tilesInUse = was;
  } else {
    t = L.lruTail;
    Unlink(L.lruHead, L.lruTail, t);
    // The index entry has to go while the tile still holds its old x and z; after they change, the
    // old key would keep leading to this tile.
    L.index.erase(Key(t->x, t->z));
    t->state = -1;
  }
  t->x = x;
  t->z = z;
  t->state = 0;
  DeriveTile(ls, *t, level, block, wx & LAND_BLOCKMASK, wz & LAND_BLOCKMASK);
  // Deriving a tile also refreshes the block's heights in the Alt data cache, so the ground that
  // is drawn and the ground that is read for contact come from the same block.
  StoreAltData(LANDSCAP, wx, wz, block + HEIGHTGRID_OFFSET);
  L.index[Key(x, z)] = t;
  PushFront(L.lruHead, L.lruTail, t);
  return t;
}

// Pool and lists are emptied together. A list left behind would point at entries that
// QueueTileRequest hands out again.
void DiscardRequests(LandStream& ls) {
  for (TileLevel& L : ls.levels) L.pending = nullptr;
  ls.requestsInUse = 0;
}

// Takes the newest request of a level, whose list must not be empty. The count drops although the
// freed entry need not be the last in the pool, so nothing may be queued before RunPending has
// discarded the rest.
bool TakeRequest(LandStream& ls, int level) {
  TileLevel& L = ls.levels[level];
  TileRequest* r = L.pending;
  L.pending = r->next;
  ls.requestsInUse--;
  // The same tile may have been requested several times; the lookup makes the repeats cost
  // nothing.
  if (!Lookup(ls, r->x, r->z, level)) AllocTile(ls, r->x, r->z, level);
  return true;
}

int LowestPending(const LandStream& ls, int from) {
  for (int l = from; l < TILE_LEVELS; l++)
    if (ls.levels[l].pending) return l;
  return -1;
}

// Works through the requests from level 0 upward. With a budget it stops about three hundredths of
// a second after it began, but at least one request is done. What remains is dropped, and is
// queued again when FindTile or TouchTile next misses the tile.
void RunPending(LandStream& ls, bool budget) {
  int level = LowestPending(ls, 0);
  if (level < 0) return;
  const auto t0 = static_cast<std::uint16_t>(ElapsedHundredths(Clock) + 3);
  while (level >= 0) {
    TakeRequest(ls, level);
    if (budget) {
      const auto now = static_cast<std::uint16_t>(ElapsedHundredths(Clock));
      // The signed 16-bit difference stays right when the clock's low word wraps. With a deadline
      // of 65534 and a time of 1 it is 3, which counts as past.
      if (static_cast<std::int16_t>(static_cast<std::uint16_t>(now - t0)) > 0) break;
    }
    if (!ls.levels[level].pending) level = LowestPending(ls, level + 1);
  }
  DiscardRequests(ls);
}

// Leaves the limit alone but drops the level's request list without lowering the pool count, so a
// caller must discard the requests afterwards.
void FreeTiles(TileLevel& L) {
  for (LandTile* t = L.lruHead; t;) {
    LandTile* next = t->next;
    std::free(t->data);
    delete t;
    t = next;
  }
  L.index.clear();
  L.lruHead = L.lruTail = nullptr;
  L.pending = nullptr;
  L.count = 0;
}

std::uint8_t* Blank(LandStream& ls) {
  if (!ls.blankTile) {
    ls.blankTile = static_cast<std::uint8_t*>(std::malloc(BLANK_TILE_BYTES));
    ASSERT_FATAL(ls.blankTile != nullptr, "C:3d\\landscap");
    std::memset(ls.blankTile, BLANK_TEXEL, BLANK_TILE_BYTES);
    ls.blankTile[1] = 0x55;
  }
  // The blank tile is shared by all callers, and byte 0 is reset each time it is handed out.
  ls.blankTile[0] = 0;
  return ls.blankTile;
}

// Gives up the tiles of just one level per call, the lowest that has any.
bool PurgeHook() { return PurgeDecodedTiles(LANDSTREAM, true); }

}  // namespace

LandScap LANDSCAP{SOFTWARE_RINGS, HARDWARE_RINGS, SOFTWARE_RINGS};

// Bit 25 of the option word is bit 1 of LandscapeOptions().
bool LandBlended() { return (Settings.optionFlags >> 25) & 1; }

// ---------------------------------------------------------------------------
// Decoder entries.

bool LandPatternFits(const std::uint8_t* data, std::int32_t size, int need) {
  if (!data || size < 1) return false;
  // The limit of 12 on either exponent keeps the product at 16777216 or less, so the size sum
  // below cannot overflow. A header of 0x99 with need 512 asks for at least 262145 bytes.
  const int lw = data[0] >> 4, lh = data[0] & 15;
  return lw <= 12 && lh <= 12 && (1 << lw) >= need && (1 << lh) >= need && size >= 1 + (1 << lw) * (1 << lh);
}

// One leading byte and 256 x 256 results, indexed by one colour times 256 plus the other.
bool LandBlendTableFits(const std::uint8_t* data, std::int32_t size) { return data && size >= 1 + 65536; }

void SelectPatternSet(LandStream& ls) {
  const FileNum first = EightBit() ? 3 : 0x0A03;
  // The first entry doubles as the mark of the set now selected, so the list and low codes are
  // rebuilt only when the display changes between the two sets. CloseLandStream zeroes it to force
  // a rebuild.
  if (ls.patternList[0] == first) return;
  static constexpr FileNum BASE[30] = {3, 3,  3,  3,  4,  4,  4,  4,  5,  5,  5,  5,  6,  7,  8,
                                       9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  for (int i = 0; i < 30; i++) ls.patternList[i] = static_cast<FileNum>(BASE[i] + (first - 3));
  std::memcpy(ls.lowCodes, EightBit() ? LOWCODES_8 : LOWCODES_HI, 16);
}

// Builds the tables that decoding reads: patterns, flat colours, blend table and colour table. The
// pattern set must be selected first, because it also supplies the low codes that go into the
// colour table. Buffers from an earlier call are reused.
void PrepareLandStream(LandStream& ls) {
  SelectPatternSet(ls);
  for (int k = 0; k < 30; k++) {
    std::int32_t size = 0;
    const std::uint8_t* data = GetLandscapeFile(ls, ls.patternList[k], &size);
    CheckPattern(data, size, static_cast<FileNum>(ls.patternList[k] + LAND_AUXBASE), k <= 11 ? 512 : 256);
    // The four orientation groups share the same pattern data; the Painter does the mirroring as
    // it reads.
    for (int g = 0; g < 4; g++) ls.opPattern[g * 36 + k] = data;
  }
  for (int k = 30; k < 36; k++)
    for (int g = 0; g < 4; g++) ls.opPattern[g * 36 + k] = nullptr;
  // 14 ramps of 8 shades fill ops 144 to 255 exactly. Op 153 is ramp 1, shade 1, and gets 0x28 + 1
  // = 0x29.
  for (int i = 0; i < 14; i++)
    for (int j = 0; j < 8; j++) ls.opColour[144 + 8 * i + j] = static_cast<std::uint8_t>(RAMP_BASE[i] + j);
  std::int32_t size = 0;
  const std::uint8_t* blend = GetLandscapeFile(ls, 2, &size);
  if (!LandBlendTableFits(blend, size))
    FATAL_MSG("C:3d\\landscap", "Blend table too small (%x=%s)", LAND_AUXBASE + 2,
              FILEMAN.FileNameFromNumber(LAND_AUXBASE + 2));
  ls.blendTable = blend + 1;
  if (!ls.colourTable) ls.colourTable = static_cast<std::uint8_t*>(std::malloc(256));
  ASSERT_FATAL(ls.colourTable != nullptr, "C:3d\\landscap");
  // Colours from 16 up map to themselves, so BlendLowCodes can pass any neighbour through the
  // table without testing it.
  for (int v = 0; v < 256; v++) ls.colourTable[v] = v < 16 ? ls.lowCodes[v] : static_cast<std::uint8_t>(v);
  Blank(ls);
  if (!ls.work) ls.work = static_cast<std::uint8_t*>(std::calloc(DECODE_WORK_BYTES, 1));
  ASSERT_FATAL(ls.work != nullptr, "C:3d\\landscap");
}

// Writes a whole block to dst, the colour map at the start and the height grid at
// HEIGHTGRID_OFFSET. The heights must be decoded first, since the colour part begins where their
// reader stops.
void DecodeBlock(LandStream& ls, const std::uint8_t* src, std::uint8_t* dst) {
  BitReader b = DecodeHeights(src, dst + HEIGHTGRID_OFFSET);
  // Blending reads neighbours while it writes, so the map is first decoded into the work buffer
  // and then blended into dst. Without blending it goes straight to dst and the low codes are
  // replaced in place.
  const bool blended = EightBit() && LandBlended() && ls.blendTable && ls.work;
  std::uint8_t* map = blended ? ls.work : dst;
  DecodeColours(ls, b, map);
  LandPoll();
  if (blended) {
    ResolveCopyCodes(ls.work);
    BlendLowCodes(ls, ls.work, dst);
    // BlendLowCodes writes just the map cells, so the end marker has to be set in dst separately.
    dst[MAP_SENTINEL] = MAP_UNFILLED;
  } else {
    std::uint8_t table[256];
    for (int v = 0; v < 256; v++)
      table[v] = ls.colourTable ? ls.colourTable[v] : (v < 16 ? ls.lowCodes[v] : static_cast<std::uint8_t>(v));
    for (int i = 0; i < COLOURMAP_BYTES; i++)
      if (dst[i] < 16) dst[i] = table[dst[i]];
  }
  LandPoll();
}

// Decodes heights alone into the shared work buffer, creating it when needed, so this also works
// before PrepareLandStream. The next decode into that buffer overwrites the result.
void DecodeBlockHeights(LandStream& ls, const std::uint8_t* src) {
  if (!ls.work) ls.work = static_cast<std::uint8_t*>(std::calloc(DECODE_WORK_BYTES, 1));
  ASSERT_FATAL(ls.work != nullptr, "C:3d\\landscap");
  DecodeHeights(src, ls.work + HEIGHTGRID_OFFSET);
}

namespace {

// The block of region `r` (in `file`) at (x, z), read at once; a flat block
// (sea) beyond the region, zeros when the read fails.
void ReadRegionBlock(LandStream& ls, const RegionBounds& r, FileNum file, std::int32_t x, std::int32_t z,
                     std::uint8_t block[LAND_BLOCKBYTES]) {
  // The subtraction is done in 64 bits because the distance between two world positions may not
  // fit in 32. The shift divides by 131072 and rounds down, so a point one unit below the region
  // gives block -1 and not 0.
  const std::int64_t bx = (static_cast<std::int64_t>(x) - r.minX) >> 17;
  const std::int64_t bz = (static_cast<std::int64_t>(z) - r.minZ) >> 17;
  if (bx < 0 || bz < 0 || bx >= ls.blocksPerSide || bz >= ls.blocksPerSide) {
    MakeFlatBlock(block);  // no ground beyond the region: sea
    return;
  }
  const std::int32_t index =
      BlockFileIndex(0, static_cast<std::int32_t>(bx), static_cast<std::int32_t>(bz), ls.blocksPerSide);
  void* got = nullptr;
  for (int tries = 0; !got && tries < 4096; tries++)
    got = ReadCDStreamBlock(file, LAND_BLOCKBYTES, index * LAND_BLOCKBYTES, CDREAD_IMMEDIATE);
  if (got) {
    // The stream's buffer is copied and released here, so the caller owns the bytes in `block` and
    // has nothing to free.
    std::memcpy(block, got, LAND_BLOCKBYTES);
    FreeBlockMemory(got);
  } else {
    std::memset(block, 0, LAND_BLOCKBYTES);
  }
}

}  // namespace

const std::uint8_t* ReadTileBlock(LandStream& ls, std::int32_t x, std::int32_t z) {
  const RegionBounds& r = RegionOf(ls, x, z);
  const FileNum file = (&r == &ls.regionA) ? 0x8C08 : 0x8C04;
  // The stream may have the other region's file open; the files are switched before the read, as
  // the block index counts within one region's file.
  if (ls.regionOriginX != r.minX || ls.regionOriginZ != r.minZ || CDStreams.slots[0].file != file ||
      !CDStreams.slots[0].handle)
    ChooseLandscapeFiles(ls, x, z);
  std::uint8_t block[LAND_BLOCKBYTES];
  ReadRegionBlock(ls, r, file, x, z, block);
  DecodeBlockHeights(ls, block);
  StoreAltData(LANDSCAP, x, z, ls.work + HEIGHTGRID_OFFSET);
  // The pointer is to the shared work buffer and holds good until the next decode there. Callers
  // that need the heights for longer find them in the Alt data cache.
  return ls.work;
}

void ReadHeightsAround(LandStream& ls, std::int32_t x, std::int32_t z) {
  for (int dz = -1; dz <= 1; dz++)
    for (int dx = -1; dx <= 1; dx++)
      ReadTileBlock(ls, WorldAdd(x, dx * LAND_BLOCKSPAN), WorldAdd(z, dz * LAND_BLOCKSPAN));
}

// ---------------------------------------------------------------------------
// Heights that do not depend on the eye.
//
// The Alt data cache holds the ground round this machine's eye: elsewhere it
// reads 0, and what it holds depends on where the view has been. Machines of
// one multiplayer game must read the same ground under every item, so their
// simulation reads it from the blocks themselves: each block's height grid
// read once from the landscape file and kept while the stream stays open.

namespace {

void CellCorners(std::int32_t x, std::int32_t z, Corner c[4]);

using HeightGrid = std::array<std::uint8_t, HEIGHTGRID_SIDE * HEIGHTGRID_SIDE>;
// Pointers to the stored grids stay valid while others are added, since this map does not move its
// elements. They end when ForgetEyelessHeights clears it.
std::unordered_map<std::uint64_t, HeightGrid> eyelessGrids;

// The height grid of the block at (x, z), or null when its region's file is
// not the one the stream has open (the live cache then serves).
const HeightGrid* EyelessGrid(LandStream& ls, std::int32_t x, std::int32_t z) {
  const RegionBounds& r = RegionOf(ls, x, z);
  const FileNum file = (&r == &ls.regionA) ? 0x8C08 : 0x8C04;
  // Unlike ReadTileBlock, a mismatch here does not switch the files, so a height query cannot
  // change what the stream has open.
  if (ls.regionOriginX != r.minX || ls.regionOriginZ != r.minZ || CDStreams.slots[0].file != file ||
      !CDStreams.slots[0].handle)
    return nullptr;
  const std::int64_t bx = (static_cast<std::int64_t>(x) - r.minX) >> 17;
  const std::int64_t bz = (static_cast<std::int64_t>(z) - r.minZ) >> 17;
  const bool inside = bx >= 0 && bz >= 0 && bx < ls.blocksPerSide && bz < ls.blocksPerSide;
  // The file number keeps blocks with equal indices in the two regions apart. Positions outside a
  // region share a single key, because they all decode to the same flat block.
  const std::uint64_t key =
      inside ? (std::uint64_t{file} << 48) | (static_cast<std::uint64_t>(bx) << 24) | static_cast<std::uint64_t>(bz)
             : ~std::uint64_t{0};
  if (const auto it = eyelessGrids.find(key); it != eyelessGrids.end()) return &it->second;
  std::uint8_t block[LAND_BLOCKBYTES];
  ReadRegionBlock(ls, r, file, x, z, block);
  HeightGrid& grid = eyelessGrids[key];
  DecodeHeights(block, grid.data());
  return &grid;
}

}  // namespace

// Each corner looks up its own block, as a cell on a block edge has corners in up to four. On
// false some heights may already be filled in, so the caller must not use any of them.
bool EyelessTriangleCorners(LandStream& ls, std::int32_t x, std::int32_t z, Corner c[4]) {
  CellCorners(x, z, c);
  for (int i = 0; i < 4; i++) {
    const HeightGrid* grid = EyelessGrid(ls, c[i].x, c[i].z);
    if (!grid) return false;
    // Sample (r, k) of a block stands at its corner + 4096 (k - 1) in X and
    // + 4096 (32 - r) in Z, as the cache stores it.
    const int k = ((c[i].x & (LAND_BLOCKSPAN - 1)) >> 12) + 1, r = 32 - ((c[i].z & (LAND_BLOCKSPAN - 1)) >> 12);
    // One height step is 128 world units, the same scale as in AltHeightSlope: a sample of 200
    // gives 25600.
    c[i].y = (*grid)[static_cast<std::size_t>(r * HEIGHTGRID_SIDE + k)] * 128;
  }
  return true;
}

void ForgetEyelessHeights() { eyelessGrids.clear(); }

// ---------------------------------------------------------------------------
// Tile entries.

void ResetLandStream(LandStream& ls) {
  if (ls.needsPreparation) {
    PrepareLandStream(ls);
    ls.needsPreparation = 0;
  }
  // The lists below are emptied without freeing anything, so CloseLandStream must have released an
  // earlier stream's tiles and blocks. This check covers the decoded blocks alone.
  ASSERT_FATAL(ls.decodedCount == 0, "C:3d\\landscap");
  for (int l = 0; l < TILE_LEVELS; l++) {
    ls.levels[l].index.clear();
    ls.levels[l].lruHead = ls.levels[l].lruTail = nullptr;
    ls.levels[l].pending = nullptr;
    ls.levels[l].count = 0;
    ls.levels[l].limit = l == 5 ? 128 : 256;
  }
  ls.decodedIndex.clear();
  ls.decodedHead = ls.decodedTail = nullptr;
  ls.decodedLimit = DECODED_LIMIT;
  ls.requestsInUse = 0;
  SetLandscapePurgeHook(PurgeHook);
}

// Returns the decoded block that contains (x, z), or null while its bytes have not arrived. The
// data belongs to the cache and may be overwritten once later calls push the block to the tail.
const std::uint8_t* GetDecodedBlock(LandStream& ls, std::int32_t x, std::int32_t z) {
  const std::int32_t bx = x & LAND_BLOCKMASK, bz = z & LAND_BLOCKMASK;
  const auto it = ls.decodedIndex.find(Key(bx, bz));
  if (it != ls.decodedIndex.end()) {
    DecodedBlock* d = it->second;
    Unlink(ls.decodedHead, ls.decodedTail, d);
    PushFront(ls.decodedHead, ls.decodedTail, d);
    return d->data;
  }
  // Only data that has arrived is decoded: a slot still waiting for its read
  // holds another block's bytes.
  const std::uint8_t* raw = WindowBlock(ls, bx, bz);
  if (!raw) return nullptr;
  DecodedBlock* d;
  if (ls.decodedCount < ls.decodedLimit || !ls.decodedTail) {
    d = new DecodedBlock;
    d->data = static_cast<std::uint8_t*>(std::calloc(DECODED_BYTES, 1));
    ASSERT_FATAL(d->data != nullptr, "C:3d\\landscap");
    ls.decodedCount++;
  } else {
    // The oldest block's buffer is reused. It leaves the index under its old corner before x and z
    // change.
    d = ls.decodedTail;
    Unlink(ls.decodedHead, ls.decodedTail, d);
    ls.decodedIndex.erase(Key(d->x, d->z));
  }
  // The block is in neither index nor list while it is decoded, so a lookup made meanwhile cannot
  // return half-finished data.
  DecodeBlock(ls, raw, d->data);
  d->x = bx;
  d->z = bz;
  ls.decodedIndex[Key(bx, bz)] = d;
  PushFront(ls.decodedHead, ls.decodedTail, d);
  return d->data;
}

// Gets a tile at once, deriving it when needed, and falls back to the blank tile for a bad level
// or a missing block. The result is never null.
std::uint8_t* GetTile(LandStream& ls, std::int32_t x, std::int32_t z, int level) {
  if (level < 0 || level >= TILE_LEVELS) return Blank(ls);
  // Snaps to the tile's corner in map cells. At level 2 a tile covers 32 cells, so x = 77 becomes
  // 64.
  const std::int32_t m = ~((8 << level) - 1);
  x &= m;
  z &= m;
  LandTile* t = Lookup(ls, x, z, level);
  if (t) {
    TileLevel& L = ls.levels[level];
    Unlink(L.lruHead, L.lruTail, t);
    PushFront(L.lruHead, L.lruTail, t);
  } else {
    t = AllocTile(ls, x, z, level);
  }
  if (!t) return Blank(ls);
  t->data[0] = 0;
  return t->data;
}

// The drawing's lookup, which prefers a coarser tile now to a wait. It tries the exact tile, then
// the one a level up while queuing the exact one, and derives at once only if both are absent and
// the level is 3 or lower. Levels stop at 4 because level + 1 is read. Unlike GetTile it does not
// snap x and z.
std::uint8_t* FindTile(LandStream& ls, std::int32_t x, std::int32_t z, int level) {
  if (level < 0 || level > 4) return Blank(ls);
  if (LandTile* t = Lookup(ls, x, z, level)) {
    TileLevel& L = ls.levels[level];
    Unlink(L.lruHead, L.lruTail, t);
    PushFront(L.lruHead, L.lruTail, t);
    t->data[0] = 0;
    return t->data;
  }
  const std::int32_t pm = ~((1 << (level + 4)) - 1);
  const std::int32_t px = x & pm, pz = z & pm;
  if (LandTile* p = Lookup(ls, px, pz, level + 1)) {
    // Byte 0 tells which quarter of the coarser tile to use: 1 low x and z, 2 high x, 3 high z, 4
    // both high; 0 means the whole tile. At level 0, x = 24, z = 16 has its parent at (16, 16) and
    // gives 2. The byte sits in the shared tile, so the next call can change it.
    p->data[0] = static_cast<std::uint8_t>(z == pz ? (x == px ? 1 : 2) : (x == px ? 3 : 4));
    QueueTileRequest(ls, x, z, level);
    return p->data;
  }
  if (level > 3) {
    QueueTileRequest(ls, x, z, level);
    return Blank(ls);
  }
  LandTile* t = AllocTile(ls, x, z, level);
  if (!t) return Blank(ls);
  t->data[0] = 0;
  return t->data;
}

// Marks a tile as recently used, or queues it, without deriving anything now. The level must be
// valid, as it is used before any check.
void TouchTile(LandStream& ls, std::int32_t x, std::int32_t z, int level) {
  if (LandTile* t = Lookup(ls, x, z, level)) {
    TileLevel& L = ls.levels[level];
    Unlink(L.lruHead, L.lruTail, t);
    PushFront(L.lruHead, L.lruTail, t);
    return;
  }
  QueueTileRequest(ls, x, z, level);
}

void QueueTileRequest(LandStream& ls, std::int32_t x, std::int32_t z, int level) {
  // A full pool drops the request silently; the tile simply stays absent until it is asked for
  // again.
  if (ls.requestsInUse >= TILE_REQUESTS || level < 0 || level >= TILE_LEVELS) return;
  // Requests are only ever freed all together, so the pool fills in order.
  TileRequest& r = ls.requestPool[ls.requestsInUse++];
  r.x = x;
  r.z = z;
  r.next = ls.levels[level].pending;
  ls.levels[level].pending = &r;
}

void DecodePendingTiles(LandStream& ls) {
  RunPending(ls, true);
  LandPoll();
}

void DecodeAllPending(LandStream& ls) { RunPending(ls, false); }

void PrefetchTiles(LandScap& sc, LandStream& ls, std::int32_t x, std::int32_t z, bool deferred) {
  sc.depthWord = static_cast<std::int32_t>((static_cast<std::uint32_t>(sc.depthWord) & 0xFFFF0000u) | 0x4000u);
  for (int l = 0; l <= 4; l++) {
    sc.workCursor = sc.workBase;  // no grid of a frame is alive while tiles are prefetched
    const RingLevel& ring = sc.rings[l];
    // A level 0 tile covers 8 cells of 512 units, or 4096, so the level follows from doubling that
    // up to the ring's cell: 16384 gives level 2.
    int level = 0;
    while ((4096 << level) < ring.cell && level < 5) level++;
    // The centre is snapped to twice the cell, which is the next ring's cell, so that the rings'
    // edges line up. For x = 10000, cell 4096 and side 65536 the ring starts at 8192 - 32768 =
    // -24576.
    const std::int32_t x0 = WorldAdd(x & -(2 * ring.cell), -ring.side / 2);
    const std::int32_t z0 = WorldAdd(z & -(2 * ring.cell), -ring.side / 2);
    const int cells = ring.side / ring.cell;
    for (int j = 0; j < cells; j++)
      for (int i = 0; i < cells; i++)
        TouchTile(ls, WorldAdd(x0, i * ring.cell) >> 9, WorldAdd(z0, j * ring.cell) >> 9, level);
    // Decoding after each ring empties the pool before the next one; a software ring alone can
    // queue 16 x 16 = 256 tiles. When deferred, the requests stay queued for a later call.
    if (!deferred) DecodeAllPending(ls);
  }
}

// Frees tiles from level 0 upward and reports whether there were any. While tiles are in use it
// does nothing, because drawing holds bare pointers to their data.
bool PurgeDecodedTiles(LandStream& ls, bool firstOnly) {
  if (ls.tilesInUse) return false;
  bool freed = false;
  for (TileLevel& L : ls.levels) {
    const bool had = L.count > 0;
    FreeTiles(L);
    freed = freed || had;
    if (firstOnly && had) break;
  }
  DiscardRequests(ls);
  return freed;
}

void SetTilesInUse(LandStream& ls, bool on) { ls.tilesInUse = on ? 1 : 0; }

bool TilePresent(const LandStream& ls, std::int32_t x, std::int32_t z, int level) {
  return level >= 0 && level < TILE_LEVELS && Lookup(ls, x, z, level) != nullptr;
}

void CloseLandStream(LandStream& ls) {
  ForgetEyelessHeights();
  // The purge refuses while tiles are in use, so the flag is lowered for this one call and then
  // restored.
  const std::uint8_t was = ls.tilesInUse;
  ls.tilesInUse = 0;
  PurgeDecodedTiles(ls, false);
  ls.tilesInUse = was;
  for (DecodedBlock* d = ls.decodedHead; d;) {
    DecodedBlock* next = d->next;
    std::free(d->data);
    delete d;
    d = next;
  }
  ls.decodedHead = ls.decodedTail = nullptr;
  ls.decodedIndex.clear();
  ls.decodedCount = 0;
  ls.requestsInUse = 0;
  for (FileBlock*& f : ls.aux) {
    if (f) CloseFileBlock(*f);
    delete f;
    f = nullptr;
  }
  ls.auxOpen = 0;
  // Patterns and the blend table point into data obtained from GetLandscapeFile, so they are
  // dropped and not freed. The colour table, work buffer and blank tile were allocated here and
  // are freed.
  for (auto& p : ls.opPattern) p = nullptr;
  ls.blendTable = nullptr;
  std::free(ls.colourTable);
  ls.colourTable = nullptr;
  std::free(ls.work);
  ls.work = nullptr;
  std::free(ls.blankTile);
  ls.blankTile = nullptr;
  // Together these two make the next ResetLandStream prepare the stream again, with the pattern
  // set chosen afresh.
  ls.patternList[0] = 0;
  ls.needsPreparation = 1;
  CloseStreamWindow(ls);
  LandScap& sc = LANDSCAP;
  if (sc.altData) {
    const int size = sc.altData[0];
    // The cache is kept and cleared if its width suits the present display, 256 samples for 8-bit
    // and 512 otherwise; after a change of depth it is replaced.
    const bool fits = EightBit() ? (size >= 0x80 && size <= 0x8F) : (size >= 0x90 && size <= 0x9F);
    if (fits) {
      std::memset(sc.altData + 1, 0, static_cast<std::size_t>(1 << (size >> 4)) << (size & 15));
    } else {
      std::free(sc.altData);
      sc.altData = nullptr;
      AllocAltDataCache(sc);
    }
  }
}

// ---------------------------------------------------------------------------
// Alt data cache.

void AllocAltDataCache(LandScap& sc) {
  if (sc.altData) return;
  const bool eight = EightBit();
  const std::size_t samples = eight ? 65536 : 262144;
  sc.altData = static_cast<std::uint8_t*>(std::calloc(samples + 2, 1));
  if (!sc.altData) (ErrorBreak(Error), FatalError(Error, "C:3d\\landscap%i ", eight ? 2551 : 2539));
  // The same size byte as in a pattern: 0x88 is 256 x 256 samples and 0x99 is 512 x 512, matching
  // the sample counts above.
  sc.altData[0] = eight ? 0x88 : 0x99;
}

// Copies a block's 32 x 32 heights into the cache, which wraps in both directions: with 256
// samples a side, blocks 1048576 units apart share a place and the later one wins.
void StoreAltData(LandScap& sc, std::int32_t x, std::int32_t z, const std::uint8_t* grid) {
  AllocAltDataCache(sc);
  const int w = 1 << (sc.altData[0] >> 4), h = 1 << (sc.altData[0] & 15);
  const std::uint32_t zc = static_cast<std::uint32_t>(z) & ~0xFFFu;
  // Rows run against z, and masking the low five bits finds the first row of the block. With 256
  // rows, z = 0 gives row 255 and so row0 = 224; that block's sample at z = 0 then lands in row
  // 255.
  const int row0 = static_cast<int>(((0x7FFFFFFFu - zc) >> 12) & static_cast<std::uint32_t>(h - 1)) & ~31;
  const int col0 = static_cast<int>((static_cast<std::uint32_t>(x) >> 12) & static_cast<std::uint32_t>(w - 1)) & ~31;
  std::uint8_t* samples = sc.altData + 1;
  // Rows and columns 1 to 32 of the grid are kept. The border samples around them are left out.
  for (int i = 1; i <= 32; i++) std::memcpy(samples + (row0 + i - 1) * w + col0, grid + i * HEIGHTGRID_SIDE + 1, 32);
}

// Expects z already mirrored, as MirroredZ gives it, because the cache rows are stored that way.
// Without a cache the height and slope are 0.
std::int32_t AltHeightSlope(const LandScap& sc, std::int32_t x, std::int32_t zMirrored, std::int32_t* slope) {
  if (!sc.altData) {
    if (slope) *slope = 0;
    return 0;
  }
  const int w = 1 << (sc.altData[0] >> 4), h = 1 << (sc.altData[0] & 15);
  const int col = static_cast<int>((static_cast<std::uint32_t>(x) >> 12) & static_cast<std::uint32_t>(w - 1));
  const int row = static_cast<int>((static_cast<std::uint32_t>(zMirrored) >> 12) & static_cast<std::uint32_t>(h - 1));
  const std::uint8_t* s = sc.altData + 1 + row * w;
  // The slope is the rise from the sample one cell lower in x, not yet divided by the cell width.
  // Column 0 wraps to the last one, in keeping with the wrapping cache.
  if (slope) *slope = (s[col] - s[(col - 1) & (w - 1)]) * 128;
  return s[col] * 128;
}

std::int32_t AltHeight(const LandScap& sc, std::int32_t x, std::int32_t zMirrored) {
  return AltHeightSlope(sc, x, zMirrored, nullptr);
}

namespace {

// The corners of the 4096-unit cell under (x, z). The last cell below 2^31
// has no far corners in 32 bits: there the cell before it is taken, whose
// plane the point then lies just beyond.
void CellCorners(std::int32_t x, std::int32_t z, Corner c[4]) {
  constexpr std::int32_t LAST = (INT32_MAX - 4096) & ~0xFFF;
  const std::int32_t x0 = (x & ~0xFFF) > LAST ? LAST : x & ~0xFFF;
  const std::int32_t z0 = (z & ~0xFFF) > LAST ? LAST : z & ~0xFFF;
  // The corners go round the cell from low x and z: first up in z, then across in x, then back
  // down. Heights are left at 0 for the caller to fill.
  c[0] = {x0, 0, z0};
  c[1] = {x0, 0, z0 + 4096};
  c[2] = {x0 + 4096, 0, z0 + 4096};
  c[3] = {x0 + 4096, 0, z0};
}

}  // namespace

// Gives the cell's corners with heights from the cache. While LandLive is set it returns false for
// points outside the stream window's centre or more than 400000 units from the eye along either
// axis, and the heights are then left at 0.
bool TriangleCorners(LandScap& sc, std::int32_t x, std::int32_t z, Corner c[4]) {
  CellCorners(x, z, c);
  if (LandLive) {
    const std::int64_t dx = std::llabs(WorldOffset(x, sc.eyeX));
    const std::int64_t dz = std::llabs(WorldOffset(z, sc.eyeZ));
    if (!InWindowCentre(LANDSTREAM, x, z) || (dx > dz ? dx : dz) >= 400001) return false;
  }
  AllocAltDataCache(sc);
  for (int i = 0; i < 4; i++) c[i].y = AltHeight(sc, c[i].x, MirroredZ(c[i].z));
  return true;
}

void CloudCorners(LandScap& sc, std::int32_t x, std::int32_t z, Corner c[4]) {
  CellCorners(x, z, c);
  const std::uint8_t* map = ImageMapLoaded(ImageMaps(), 171) ? GetImageMap(ImageMaps(), 171) : nullptr;
  // The sum is made in 64 bits and clamped, so a high cloud level cannot wrap round. When image
  // map 171 is not loaded the samples are 0 and the clouds lie flat at cloudHeight.
  for (int i = 0; i < 4; i++) c[i].y = Saturate32(std::int64_t{CloudTopSample(map, c[i].x, c[i].z)} + sc.cloudHeight);
}

std::int32_t CloudTopSample(const std::uint8_t* map, std::int32_t x, std::int32_t z) {
  if (!map) return 0;
  // The image repeats over the world: one sample covers 4096 units and the masks wrap at its size,
  // which must be a power of two in each direction.
  const int w = 1 << (map[0] >> 4), h = 1 << (map[0] & 15);
  const int col = static_cast<int>((static_cast<std::uint32_t>(x) >> 12) & static_cast<std::uint32_t>(w - 1));
  const int row =
      static_cast<int>(((0x7FFFFFFFu - static_cast<std::uint32_t>(z)) >> 12) & static_cast<std::uint32_t>(h - 1));
  return map[1 + row * w + col] * 128;
}
