/*
 * Draws pixels, rectangles, lines and shaded discs straight into a window's frame memory, and
 * keeps the colour and texture settings for spans. Shapes are clipped to the window, then written
 * through PixelAt, at one or two bytes a pixel; the 16-bit colour is looked up in the window's
 * palette at drawing time. Spans is one state shared by all windows, so the last colour or texture
 * call decides it. Since SetColour and SetColourRange reset its masks to a small texture, a
 * texture has to be set after the colour.
 */
#include "graphics/draw2d.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "general/settings.h"
#include "hardware/frameaddr.h"
#include "hardware/hardpub.h"

namespace {

// Both hooks are null until installed: without a selector SelectWindowSpan returns null, and
// without a source SetTextureImage does nothing.
SpanSelector spanSelector = nullptr;
TextureSource textureSource = nullptr;

// The drawing bracket of the 2-D primitives: the frame surface is locked
// only while the lock level lies in 1 to 3 (never, as the program runs), so
// the test is made here before any call.
struct DrawBracket {
  // Null when no lock was taken. The decision is kept here so that the destructor releases exactly
  // what the constructor locked, even if LockLevel changes in between.
  ScreenRecord* s;
  explicit DrawBracket(WindowNode& w) : s(LockLevel >= 1 && LockLevel <= 3 ? w.head : nullptr) {
    if (s != nullptr) LockFrameSurface(*s, true, 1, 3);
  }
  ~DrawBracket() {
    if (s != nullptr) UnlockFrameSurface(*s, 1, 3);
  }
  // A copy would unlock the surface a second time.
  DrawBracket(const DrawBracket&) = delete;
  DrawBracket& operator=(const DrawBracket&) = delete;
};

// Window origins may lie outside the frame buffer (offset and aligned
// windows): rows are reached by address arithmetic on plain numbers.
std::uint8_t* PixelAt(WindowNode& w, int x, int y) {
  // Worked out in pointer-wide signed numbers, since x, y and the resulting offset may be
  // negative.
  return OffsetAddress(w.origin,
                       static_cast<std::intptr_t>(y) * w.pitch + static_cast<std::intptr_t>(x) * w.bytesPerPixel);
}

bool Inside(const WindowNode& w, int x, int y) {
  return x >= w.x && x < w.x + w.width && y >= w.y && y < w.y + w.height;
}

// Clips the rectangle to the window; false (with the rejection code) when nothing is left.
bool ClipRect(const WindowNode& w, int& x, int& y, int& width, int& height, int& bits) {
  // Bits: 1 top cut, 2 bottom, 4 left, 8 right. A miss reports both bits of its axis, so 3 or 12
  // can also mean a rectangle cut on both sides; the return value tells the two apart.
  bits = 0;
  if (y + height <= w.y || y >= w.y + w.height) {
    bits = 3;
    return false;
  }
  if (x + width <= w.x || x >= w.x + w.width) {
    bits = 12;
    return false;
  }
  // Top and left are cut before bottom and right, because the later tests need the moved corner.
  // With a window of rows 0 to 99, y = -10 and height 200 become 0 and 190, then 0 and 100.
  if (y < w.y) {
    height -= w.y - y;
    y = w.y;
    bits |= 1;
  }
  if (y + height > w.y + w.height) {
    height = w.y + w.height - y;
    bits |= 2;
  }
  if (x < w.x) {
    width -= w.x - x;
    x = w.x;
    bits |= 4;
  }
  if (x + width > w.x + w.width) {
    width = w.x + w.width - x;
    bits |= 8;
  }
  // Catches a rectangle that came in with no width or height; its rejection code may be 0.
  return width > 0 && height > 0;
}

std::uint16_t Colour565(const WindowNode& w) {
  // The slot is followed on each call, so a palette put into it shows in the next drawing. Without
  // a palette the colour is 0.
  const Palette* pal = w.paletteSlot != nullptr ? *w.paletteSlot : nullptr;
  if (pal == nullptr) return 0;
  const std::uint8_t* c = pal->rgb + 3 * w.colour;
  return Pack565(c[0], c[1], c[2]);
}

// One pixel value of the window's depth.
template <typename Pixel>
inline void Put(std::uint8_t* p, Pixel v) {
  // Copied bytewise, so p needs no alignment.
  std::memcpy(p, &v, sizeof v);
}

// n pixels of one value from p on.
inline void Run8(std::uint8_t* p, int n, std::uint8_t v) { std::memset(p, v, static_cast<std::size_t>(n)); }
inline void Run16(std::uint8_t* p, int n, std::uint16_t v) {
  // With equal bytes, such as 0x0000 or 0xFFFF, the run is a plain byte fill.
  if ((v & 0xFF) == (v >> 8)) {
    std::memset(p, v & 0xFF, static_cast<std::size_t>(n) * 2);
    return;
  }
  // Four pixels a 64-bit word, the rest one by one.
  const std::uint64_t quad = 0x0001000100010001ull * v;
  // The multiplication repeats v in all four lanes without carries: 0x1234 gives
  // 0x1234123412341234. A run of 7 is one word and three single pixels.
  for (; n >= 4; n -= 4, p += 8) std::memcpy(p, &quad, 8);
  for (; n > 0; --n, p += 2) Put(p, v);
}

// The line between two pixels that both lie inside the window, as the
// window's line rules have it: a vertical or horizontal line stops short of
// its far end, every other line writes both ends. No pixel is tested.
template <typename Pixel>
void LineInside(WindowNode& w, int x1, int y1, int x2, int y2, Pixel v) {
  constexpr int bpp = sizeof(Pixel);
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const std::ptrdiff_t pitch = w.pitch;
  if (dx == 0) {
    if (dy == 0) {
      Put(PixelAt(w, x1, y1), v);
      return;
    }
    // Starts at the smaller y whichever way the line was given, so the row left out is the one
    // with the larger y: 10 to 13 writes rows 10, 11 and 12.
    std::uint8_t* p = PixelAt(w, x1, std::min(y1, y2));
    for (int i = 0; i < dy; ++i, p += pitch) Put(p, v);
    return;
  }
  if (dy == 0) {
    std::uint8_t* p = PixelAt(w, std::min(x1, x2), y1);
    if constexpr (bpp == 1)
      Run8(p, dx, v);
    else
      Run16(p, dx, v);
    return;
  }
  if (dx >= dy) {
    // The ends are ordered along the longer axis, so a line covers the same pixels in both
    // directions.
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const std::ptrdiff_t step = y2 > y1 ? pitch : -pitch;
    std::uint8_t* p = PixelAt(w, x1, y1);
    Put(p, v);
    if (dx == dy) {
      for (int i = 0; i < dx; ++i) Put(p += step + bpp, v);
      return;
    }
    // Bresenham's error term, doubled to stay in integers. For dx = 4, dy = 1 it runs -2, 0, -6,
    // -4, -2: the row changes at the second step, and the five pixels lie on rows 0, 0, 1, 1, 1.
    int e = 2 * dy - dx;
    for (int i = 0; i < dx; ++i) {
      p += bpp;
      if (e < 0) {
        e += 2 * dy;
      } else {
        p += step;
        e += 2 * dy - 2 * dx;
      }
      Put(p, v);
    }
  } else {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const std::ptrdiff_t step = x2 > x1 ? bpp : -bpp;
    std::uint8_t* p = PixelAt(w, x1, y1);
    Put(p, v);
    // The same stepping with the axes exchanged: one row a step, and a column when the error
    // reaches 0.
    int e = 2 * dx - dy;
    for (int i = 0; i < dy; ++i) {
      p += pitch;
      if (e < 0) {
        e += 2 * dx;
      } else {
        p += step;
        e += 2 * dx - 2 * dy;
      }
      Put(p, v);
    }
  }
}

// Both ends inside: drawn at the window's depth (other depths draw nothing).
void DrawClipped(WindowNode& w, int x1, int y1, int x2, int y2) {
  if (w.origin == nullptr) return;
  if (w.bytesPerPixel == 1)
    LineInside<std::uint8_t>(w, x1, y1, x2, y2, w.colour);
  else if (w.bytesPerPixel == 2)
    LineInside<std::uint16_t>(w, x1, y1, x2, y2, Colour565(w));
}

// The integer clip: false when the line misses the window. Products are
// taken in 64 bits (the ends may lie far outside), and a clip that does not
// settle within a few steps (ends truncated back and forth) is rejected.
bool ClipLine(const WindowNode& window, int& x1, int& y1, int& x2, int& y2) {
  int c1 = OutCode(window, x1, y1), c2 = OutCode(window, x2, y2);
  for (int steps = 0; steps < 8; ++steps) {
    if ((c1 | c2) == 0) return true;
    if ((c1 & c2) != 0) return false;
    // One end is moved per round, the first while it is outside, then the second. Its code is
    // taken afresh, because a point brought to the top or bottom edge may still lie left or right.
    const bool first = c1 != 0;
    const int c = first ? c1 : c2;
    const std::int64_t dx = static_cast<std::int64_t>(x2) - x1, dy = static_cast<std::int64_t>(y2) - y1;
    std::int64_t x = 0, y = 0;
    // No division by zero here: this end is beyond an edge that the other end is not beyond, so
    // they differ on that axis. Example: (50,50) to (150,150) with bottom 99 moves the second end
    // to x = 50 + 100 * 49 / 100 = 99.
    if (c & 8) {
      y = window.bottom;
      x = x1 + dx * (y - y1) / dy;
    } else if (c & 4) {
      y = window.y;
      x = x1 + dx * (y - y1) / dy;
    } else if (c & 2) {
      x = window.right;
      y = y1 + dy * (x - x1) / dx;
    } else {
      x = window.x;
      y = y1 + dy * (x - x1) / dx;
    }
    // Held well inside the int range so that the narrowing cannot wrap.
    const int nx = static_cast<int>(std::clamp<std::int64_t>(x, INT32_MIN / 2, INT32_MAX / 2));
    const int ny = static_cast<int>(std::clamp<std::int64_t>(y, INT32_MIN / 2, INT32_MAX / 2));
    if (first) {
      x1 = nx;
      y1 = ny;
      c1 = OutCode(window, x1, y1);
    } else {
      x2 = nx;
      y2 = ny;
      c2 = OutCode(window, x2, y2);
    }
  }
  return false;
}

}  // namespace

SpanState Spans;

// The masks keep the whole-texel bits of 16.16 coordinates and wrap them at the texture's size:
// log2 width 6 gives 0x3F0000. A masked v shifted right by vShift is row times width: row 3 with
// shift 10 gives 192 = 3 * 64.
void SetSpanParams(std::uint8_t colour, int log2Width, int log2Height, const std::uint8_t* texture) {
  Spans.colour = 0x01010101u * colour;
  Spans.uMask = ((1u << (log2Width & 15)) - 1) << 16;
  Spans.vMask = ((1u << (log2Height & 15)) - 1) << 16;
  Spans.vShift = static_cast<std::uint8_t>(16 - (log2Width & 15));
  Spans.texture = texture;
}

// Exchanges rather than sets, so a second call with the same variable restores the earlier width.
// Null leaves it alone.
void SwapSpanDepth(WindowNode&, std::int16_t* value) {
  if (value != nullptr) std::swap(Spans.width, *value);
}

void SetSpanTranslucent(WindowNode&, std::int16_t flag) { Spans.translucent = flag; }

// Returns the earlier selector, so a caller can put it back.
SpanSelector SetSpanRoutineSelector(SpanSelector select) { return std::exchange(spanSelector, select); }

// The result may be null and has to be tested before use.
SpanRoutine SelectWindowSpan(WindowNode&, int kind) {
  return spanSelector != nullptr ? spanSelector(static_cast<std::int8_t>(kind)) : nullptr;
}

void SetColour(WindowNode& window, std::uint8_t colour) {
  window.colour = colour;
  // Colours 16 to 252 get a range of 16 shades, the others stand alone with a range of 1.
  window.shadeRange = (colour < 16 || colour > 252) ? 1 : 16;
  // The span masks become those of a 4 x 4 texture.
  SetSpanParams(colour, 2, 2, window.textureImage);
  if (DisplayWord(Settings) == 6) HiColourSetTag(colour);
}

void SetColourRange(WindowNode& window, std::uint8_t colour, int range) {
  // -1 asks for the shades left in the colour's group of 16: colour 37 is the sixth of its group,
  // so the range is 11.
  if (range == -1) range = (colour < 16 || colour > 252) ? 1 : 16 - (colour & 15);
  window.shadeRange = static_cast<std::uint16_t>(range);
  window.colour = colour;
  SetSpanParams(colour, 2, 2, window.textureImage);
}

// Reads the size byte, then keeps a pointer to the texels behind it without copying, so the image
// has to stay in memory while it is in use. Size byte 0x76 means 128 by 64, with a shift of 9.
// Null keeps the texture set before.
void SetTextureImagePtr(WindowNode& window, const std::uint8_t* image) {
  if (image == nullptr) return;
  const int h = image[0];
  window.textureMaskX = ((1 << (h >> 4)) - 1) << 16;
  window.textureMaskY = ((1 << (h & 15)) - 1) << 16;
  window.textureShift = 16 - (h >> 4);
  window.textureImage = image + 1;
  SetSpanParams(window.colour, h >> 4, h & 15, image + 1);
}

TextureSource SetTextureImageSource(TextureSource imageMap) { return std::exchange(textureSource, imageMap); }

void SetTextureImage(WindowNode& window, int image) {
  if (textureSource == nullptr) return;
  SetTextureImagePtr(window, textureSource(image));
}

int PlotPixel(WindowNode& window, int x, int y, std::uint8_t colour) {
  // -1 marks a pixel that was not written; the old value returned otherwise lies in 0 to 255.
  if (!Inside(window, x, y) || window.origin == nullptr) return -1;
  int at = 0;
  if (window.bytesPerPixel == 2 || window.bytesPerPixel == 4)
    at = 1;
  else if (window.bytesPerPixel != 1)
    return -1;
  DrawBracket bracket(window);
  std::uint8_t* p = PixelAt(window, x, y);
  const int old = p[at];
  p[at] = colour;
  return old;
}

int FillRect(WindowNode& window, int x, int y, int width, int height) {
  int bits = 0;
  if (!ClipRect(window, x, y, width, height, bits)) return bits;
  // The clip bits are returned even when the depth or a missing origin prevents drawing, so they
  // tell how the rectangle lay, not whether it was filled.
  if (window.origin == nullptr || (window.bytesPerPixel != 1 && window.bytesPerPixel != 2)) return bits;
  DrawBracket bracket(window);
  std::uint8_t* p = PixelAt(window, x, y);
  if (window.bytesPerPixel == 1) {
    for (int r = 0; r < height; ++r, p += window.pitch) Run8(p, width, window.colour);
  } else {
    const std::uint16_t v = Colour565(window);
    Run16(p, width, v);
    // The first row once, the others copied from it.
    const std::uint8_t* first = p;
    for (int r = 1; r < height; ++r) std::memcpy(p += window.pitch, first, static_cast<std::size_t>(width) * 2);
  }
  return bits;
}

int RemapRect(WindowNode& window, int x, int y, int width, int height) {
  int bits = 0;
  if (!ClipRect(window, x, y, width, height, bits)) return bits;
  if (window.bytesPerPixel != 1 || window.origin == nullptr) return bits;
  DrawBracket bracket(window);
  const std::uint8_t base = window.remapBase;
  // Exclusive, and held in 8 bits: base plus range has to stay below 256 for pixels to match.
  const std::uint8_t end = static_cast<std::uint8_t>(base + (window.shadeRange & 0xFF));
  // Shades keep their place within the range: with base 32, range 16 and colour 64, a pixel of 37
  // becomes 69 and one of 48 is left alone.
  const std::uint8_t to = window.colour;
  std::uint8_t* p = PixelAt(window, x, y);
  for (int r = 0; r < height; ++r, p += window.pitch)
    for (int i = 0; i < width; ++i)
      if (p[i] >= base && p[i] < end) p[i] = static_cast<std::uint8_t>(p[i] - base + to);
  return bits;
}

void ClearWindow(WindowNode& window, std::uint8_t colour) {
  // The clearing colour stays the window's colour afterwards; set another before drawing on.
  SetColour(window, colour);
  FillRect(window, window.x, window.y, window.width, window.height);
}

// Bits: 8 below, 4 above, 2 right, 1 left, with bottom and right counted as inside. ClipCode and
// ClipRect number their edges differently, so the codes must not be mixed.
int OutCode(const WindowNode& w, int x, int y) {
  int c = 0;
  if (y > w.bottom)
    c |= 8;
  else if (y < w.y)
    c |= 4;
  if (x > w.right)
    c |= 2;
  else if (x < w.x)
    c |= 1;
  return c;
}

void DrawLine(WindowNode& window, int x1, int y1, int x2, int y2) {
  // Clipped before the bracket, so a line that misses the window takes no lock.
  if (!ClipLine(window, x1, y1, x2, y2)) return;
  DrawBracket bracket(window);
  DrawClipped(window, x1, y1, x2, y2);
}

// Clips in floating point, one pass over the top, bottom, left and right edges in that order, and
// turns the ends into whole pixels only at the end.
void ClipCode(WindowNode& window, float x1, float y1, float x2, float y2) {
  const auto code = [&](float x, float y) {
    int c = 0;
    if (x < window.x) c |= 4;
    if (x > window.right) c |= 8;
    if (y < window.y) c |= 1;
    if (y > window.bottom) c |= 2;
    return c;
  };
  int c1 = code(x1, y1), c2 = code(x2, y2);
  if ((c1 & c2) != 0) return;
  if ((c1 | c2) != 0) {
    for (int bit = 1; bit <= 8; bit <<= 1) {
      // At most one end can be beyond this edge, since lines with both ends beyond a common edge
      // have left already; the divisors below are therefore not 0.
      const bool a = (c1 & bit) != 0;
      if (!a && (c2 & bit) == 0) continue;
      float& mx = a ? x1 : x2;
      float& my = a ? y1 : y2;
      if (bit <= 2) {
        const float edge = bit == 1 ? window.y : window.bottom;
        // The other coordinate is worked out before my is set, because my is y1 or y2 itself and
        // the formula needs its old value.
        mx = x1 + (x2 - x1) * (edge - y1) / (y2 - y1);
        my = edge;
      } else {
        const float edge = bit == 4 ? window.x : window.right;
        my = y1 + (y2 - y1) * (edge - x1) / (x2 - x1);
        mx = edge;
      }
      (a ? c1 : c2) = code(mx, my);
      // Moving an end can show that the line passes a corner: both ends are then beyond the same
      // edge.
      if ((c1 & c2) != 0) return;
    }
    // Rounding may leave an end a hair outside: such a line is not drawn.
    if ((c1 | c2) != 0) return;
  }
  DrawBracket bracket(window);
  DrawClipped(window, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), static_cast<std::int16_t>(x2),
              static_cast<std::int16_t>(y2));
}

// The depth's own line. Callers hand over clipped ends; ends outside the
// window go through the clip first, so no pixel outside it is ever written.
void DrawLine8(WindowNode& window, int x1, int y1, int x2, int y2) {
  // Takes no lock and does not look at the window's depth: the caller picks the routine that fits
  // the window and holds the surface if needed.
  if (!Inside(window, x1, y1) || !Inside(window, x2, y2)) {
    if (!ClipLine(window, x1, y1, x2, y2)) return;
  }
  if (window.origin != nullptr) LineInside<std::uint8_t>(window, x1, y1, x2, y2, window.colour);
}

void DrawLine16(WindowNode& window, int x1, int y1, int x2, int y2) {
  if (!Inside(window, x1, y1) || !Inside(window, x2, y2)) {
    if (!ClipLine(window, x1, y1, x2, y2)) return;
  }
  if (window.origin != nullptr) LineInside<std::uint16_t>(window, x1, y1, x2, y2, Colour565(window));
}

namespace {

// Truncates toward zero into 32 bits, saturating: a point on the plane can lie
// farther out than the scale of the front end can express.
std::int32_t TruncateToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

}  // namespace

// Clips against the plane at depth 1 in world units. False when both points are nearer; otherwise
// the nearer one, if it is in front of the plane, is moved onto it in place.
bool ClipLine3D(WindowNode&, ViewPoint& a, ViewPoint& b) {
  // Units per world unit at the point's own exponent: 65536 for e = 0, 16384 for e = 2. The two
  // points may have different exponents, so both are brought to world units first.
  const auto scale = [](const ViewPoint& p) { return std::ldexp(1.0, 16 - p.e); };
  const double sa = scale(a), sb = scale(b);
  const double az = a.z / sa, bz = b.z / sb;
  if (az < 1 && bz < 1) return false;
  if (az >= 1 && bz >= 1) return true;
  ViewPoint& f = az < 1 ? a : b;
  const ViewPoint& n = az < 1 ? b : a;
  const double sf = az < 1 ? sa : sb, sn = az < 1 ? sb : sa;
  const double fx = f.x / sf, fy = f.y / sf, fz = f.z / sf;
  const double nx = n.x / sn, ny = n.y / sn, nz = n.z / sn;
  // The share of the way from the kept point to the clipped one. The kept depth is at least 1 and
  // the other below it, so the divisor is not 0. Depths 5 and -3 give -4 / -8 = 0.5.
  const double t = (1 - nz) / (fz - nz);
  f.x = TruncateToInt32((nx + (fx - nx) * t) * sf);
  f.y = TruncateToInt32((ny + (fy - ny) * t) * sf);
  // Set to exactly 1 world unit instead of interpolated, so rounding cannot leave the point short
  // of the plane. The exponent of the point is unchanged.
  f.z = TruncateToInt32(sf);
  return true;
}

namespace {

// Draws one row of a disc: k is the row's offset from the centre, n its half-width and r the
// radius. Eight-bit windows get colours 32 to 47, brightest in the middle; 16-bit windows have
// their existing pixels darkened.
void DiscRow(WindowNode& w, int n, int k, int r, int cx, int cy) {
  const int row = cy + k;
  // DrawCircle's first step passes n = 0 for the outermost rows; both n and r are divisors below.
  if (row < w.y || row > w.y + w.height - 1 || n == 0 || r == 0) return;
  n = std::abs(n);
  // The change in level per pixel, so that the middle peaks lower the farther the row is from the
  // centre. For r = 10, k = 5, n = 8 the peak is 128 and the step 16.
  const int h = static_cast<std::int16_t>((256 - std::abs(k) * 256 / r) / n);
  int level = w.bytesPerPixel == 1 ? 0 : 255;
  for (int i = 0; i < 2 * n; ++i) {
    const int x = cx - n + 1 + i;
    const bool rising = i < n;
    // The level moves on for pixels outside the window too, so a cut disc keeps its shading.
    if (Inside(w, x, row)) {
      std::uint8_t* p = PixelAt(w, x, row);
      if (w.bytesPerPixel == 1) {
        *p = static_cast<std::uint8_t>(32 + (level >> 4));
      } else if (w.bytesPerPixel == 2) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        const std::uint32_t f = static_cast<std::uint32_t>(level);
        // Each channel is scaled by level / 256 and kept within its own bits of the 5-6-5 pixel.
        // Full red at level 255: 31 * 255 >> 5 is 247, masked to 240, which is 30 in the top five
        // bits.
        const std::uint32_t b = ((v & 31u) * f) >> 8;
        const std::uint32_t g = (((v & 0x7E0u) * f) >> 8) & 0x7E0u;
        const std::uint32_t rr = ((((v >> 11) * f) >> 5) & 0xF8u) << 8;
        v = static_cast<std::uint16_t>(rr | g | b);
        std::memcpy(p, &v, 2);
      } else {
        return;
      }
    }
    // Brightest (8-bit) or darkest (16-bit) at the centre.
    if (w.bytesPerPixel == 1)
      level = rising ? std::min(255, level + h) : std::max(0, level - h);
    else
      level = rising ? std::max(0, level - h) : std::min(255, level + h);
  }
}

}  // namespace

void DrawCircle(WindowNode& window, int, int, int radius, int cx, int cy) {
  if (radius <= 0) return;
  ScreenRecord* s = window.head;
  if (s != nullptr && s->display.primary != nullptr) LockScreenSurface(*s, false);
  // Walks one eighth of the circle and mirrors it: rows at plus and minus x have half-width y,
  // rows at plus and minus y have half-width x. Radius 3 visits (0,3), (1,3) and (2,2), so the
  // rows out from the centre have half-widths 3, 3, 2 and 1.
  int d = 3 - 2 * radius, x = 0, y = radius;
  for (;;) {
    DiscRow(window, y, -x, radius, cx, cy);
    DiscRow(window, y, x, radius, cx, cy);
    DiscRow(window, x, -y, radius, cx, cy);
    DiscRow(window, x, y, radius, cx, cy);
    if (d < 0) {
      d += 4 * x + 6;
      ++x;
    } else {
      d += 4 * (x - y) + 10;
      ++x;
      --y;
    }
    if (x > y) break;
    // On the diagonal both pairs of rows coincide; they are drawn once more here and the walk
    // ends.
    if (x == y) {
      DiscRow(window, y, -x, radius, cx, cy);
      DiscRow(window, y, x, radius, cx, cy);
      DiscRow(window, x, -y, radius, cx, cy);
      DiscRow(window, x, y, radius, cx, cy);
      break;
    }
  }
  // The same test as for the lock, so the two calls stay paired.
  if (s != nullptr && s->display.primary != nullptr) UnlockScreenSurface(*s);
}
