#include "graphics/draw2d.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "general/settings.h"
#include "hardware/hardpub.h"

namespace {

std::uint8_t* PixelAt(WindowNode& w, int x, int y) {
  return w.origin + static_cast<std::ptrdiff_t>(y) * w.pitch + static_cast<std::ptrdiff_t>(x) * w.bytesPerPixel;
}

bool Inside(const WindowNode& w, int x, int y) {
  return x >= w.x && x < w.x + w.width && y >= w.y && y < w.y + w.height;
}

// Clips the rectangle to the window; false (with the rejection code) when nothing is left.
bool ClipRect(const WindowNode& w, int& x, int& y, int& width, int& height, int& bits) {
  bits = 0;
  if (y + height <= w.y || y >= w.y + w.height) {
    bits = 3;
    return false;
  }
  if (x + width <= w.x || x >= w.x + w.width) {
    bits = 12;
    return false;
  }
  if (y < w.y) { height -= w.y - y; y = w.y; bits |= 1; }
  if (y + height > w.y + w.height) { height = w.y + w.height - y; bits |= 2; }
  if (x < w.x) { width -= w.x - x; x = w.x; bits |= 4; }
  if (x + width > w.x + w.width) { width = w.x + w.width - x; bits |= 8; }
  return width > 0 && height > 0;
}

std::uint16_t Colour565(const WindowNode& w) {
  const Palette* pal = w.paletteSlot != nullptr ? *w.paletteSlot : nullptr;
  if (pal == nullptr) return 0;
  const std::uint8_t* c = pal->rgb + 3 * w.colour;
  return Pack565(c[0], c[1], c[2]);
}

// Writes one line pixel, never outside the window (the clip leaves ends on its edge).
template <typename Put>
void Bresenham(int x1, int y1, int x2, int y2, Put put) {
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  if (dx == 0) {
    const int y0 = std::min(y1, y2);
    if (dy == 0) { put(x1, y1); return; }
    for (int i = 0; i < dy; ++i) put(x1, y0 + i);
    return;
  }
  if (dy == 0) {
    const int x0 = std::min(x1, x2);
    for (int i = 0; i < dx; ++i) put(x0 + i, y1);
    return;
  }
  if (dx >= dy) {
    if (x1 > x2) { std::swap(x1, x2); std::swap(y1, y2); }
    const int sy = y2 > y1 ? 1 : -1;
    int e = 2 * dy - dx, x = x1, y = y1;
    put(x, y);
    for (int i = 0; i < dx; ++i) {
      ++x;
      if (dx == dy) y += sy;
      else if (e < 0) e += 2 * dy;
      else { y += sy; e += 2 * dy - 2 * dx; }
      put(x, y);
    }
  } else {
    if (y1 > y2) { std::swap(x1, x2); std::swap(y1, y2); }
    const int sx = x2 > x1 ? 1 : -1;
    int e = 2 * dx - dy, x = x1, y = y1;
    put(x, y);
    for (int i = 0; i < dy; ++i) {
      ++y;
      if (e < 0) e += 2 * dx;
      else { x += sx; e += 2 * dx - 2 * dy; }
      put(x, y);
    }
  }
}

void DrawClipped(WindowNode& w, int x1, int y1, int x2, int y2) {
  if (w.bytesPerPixel == 1) DrawLine8(w, x1, y1, x2, y2);
  else if (w.bytesPerPixel == 2) DrawLine16(w, x1, y1, x2, y2);
}

}  // namespace

void SetColour(WindowNode& window, std::uint8_t colour) {
  window.colour = colour;
  window.shadeRange = (colour < 16 || colour > 252) ? 1 : 16;
  if (DisplayWord(Settings) == 6) HiColourSetTag(colour);
}

void SetColourRange(WindowNode& window, std::uint8_t colour, int range) {
  if (range == -1) range = (colour < 16 || colour > 252) ? 1 : 16 - (colour & 15);
  window.shadeRange = static_cast<std::uint16_t>(range);
  window.colour = colour;
}

void SetTextureImagePtr(WindowNode& window, const std::uint8_t* image) {
  const int h = image[0];
  window.textureMaskX = ((1 << (h >> 4)) - 1) << 16;
  window.textureMaskY = ((1 << (h & 15)) - 1) << 16;
  window.textureShift = 16 - (h >> 4);
  window.textureImage = image + 1;
}

int PlotPixel(WindowNode& window, int x, int y, std::uint8_t colour) {
  if (!Inside(window, x, y)) return -1;
  std::uint8_t* p = PixelAt(window, x, y);
  int at = 0;
  if (window.bytesPerPixel == 2 || window.bytesPerPixel == 4) at = 1;
  else if (window.bytesPerPixel != 1) return -1;
  const int old = p[at];
  p[at] = colour;
  return old;
}

int FillRect(WindowNode& window, int x, int y, int width, int height) {
  int bits = 0;
  if (!ClipRect(window, x, y, width, height, bits)) return bits;
  if (window.bytesPerPixel != 1) return bits;
  const std::uint8_t c = window.colour;
  const std::uint32_t word = 0x01010101u * c;
  for (int r = 0; r < height; ++r) {
    std::uint8_t* p = PixelAt(window, x, y + r);
    int n = width;
    while (n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 3) != 0) { *p++ = c; --n; }
    for (; n >= 4; n -= 4, p += 4) std::memcpy(p, &word, 4);
    while (n-- > 0) *p++ = c;
  }
  return bits;
}

int RemapRect(WindowNode& window, int x, int y, int width, int height) {
  int bits = 0;
  if (!ClipRect(window, x, y, width, height, bits)) return bits;
  if (window.bytesPerPixel != 1) return bits;
  const std::uint8_t base = window.remapBase;
  const std::uint8_t end = static_cast<std::uint8_t>(base + (window.shadeRange & 0xFF));
  for (int r = 0; r < height; ++r) {
    std::uint8_t* p = PixelAt(window, x, y + r);
    for (int i = 0; i < width; ++i)
      if (p[i] >= base && p[i] < end) p[i] = static_cast<std::uint8_t>(p[i] - base + window.colour);
  }
  return bits;
}

void ClearWindow(WindowNode& window, std::uint8_t colour) {
  SetColour(window, colour);
  FillRect(window, window.x, window.y, window.width, window.height);
}

int OutCode(const WindowNode& w, int x, int y) {
  int c = 0;
  if (y > w.bottom) c |= 8;
  else if (y < w.y) c |= 4;
  if (x > w.right) c |= 2;
  else if (x < w.x) c |= 1;
  return c;
}

void DrawLine(WindowNode& window, int x1, int y1, int x2, int y2) {
  int c1 = OutCode(window, x1, y1), c2 = OutCode(window, x2, y2);
  for (;;) {
    if ((c1 | c2) == 0) break;
    if ((c1 & c2) != 0) return;
    const bool first = c1 != 0;
    const int c = first ? c1 : c2;
    std::int32_t x = 0, y = 0;
    const std::int32_t dx = x2 - x1, dy = y2 - y1;
    if (c & 8) { y = window.bottom; x = x1 + dx * (y - y1) / dy; }
    else if (c & 4) { y = window.y; x = x1 + dx * (y - y1) / dy; }
    else if (c & 2) { x = window.right; y = y1 + dy * (x - x1) / dx; }
    else { x = window.x; y = y1 + dy * (x - x1) / dx; }
    if (first) { x1 = static_cast<std::int16_t>(x); y1 = static_cast<std::int16_t>(y); c1 = OutCode(window, x1, y1); }
    else { x2 = static_cast<std::int16_t>(x); y2 = static_cast<std::int16_t>(y); c2 = OutCode(window, x2, y2); }
  }
  DrawClipped(window, x1, y1, x2, y2);
}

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
      const bool a = (c1 & bit) != 0;
      if (!a && (c2 & bit) == 0) continue;
      float& mx = a ? x1 : x2;
      float& my = a ? y1 : y2;
      if (bit <= 2) {
        const float edge = bit == 1 ? window.y : window.bottom;
        mx = x1 + (x2 - x1) * (edge - y1) / (y2 - y1);
        my = edge;
      } else {
        const float edge = bit == 4 ? window.x : window.right;
        my = y1 + (y2 - y1) * (edge - x1) / (x2 - x1);
        mx = edge;
      }
      (a ? c1 : c2) = code(mx, my);
      if ((c1 & c2) != 0) return;
    }
    // Rounding may leave an end a hair outside: such a line is not drawn.
    if ((c1 | c2) != 0) return;
  }
  DrawClipped(window, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
              static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2));
}

void DrawLine8(WindowNode& window, int x1, int y1, int x2, int y2) {
  const std::uint8_t c = window.colour;
  Bresenham(x1, y1, x2, y2, [&](int x, int y) {
    if (Inside(window, x, y)) *PixelAt(window, x, y) = c;
  });
}

void DrawLine16(WindowNode& window, int x1, int y1, int x2, int y2) {
  const std::uint16_t c = Colour565(window);
  Bresenham(x1, y1, x2, y2, [&](int x, int y) {
    if (Inside(window, x, y)) std::memcpy(PixelAt(window, x, y), &c, 2);
  });
}

bool ClipLine3D(WindowNode&, ViewPoint& a, ViewPoint& b) {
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
  const double t = (1 - nz) / (fz - nz);
  f.x = static_cast<std::int32_t>((nx + (fx - nx) * t) * sf);
  f.y = static_cast<std::int32_t>((ny + (fy - ny) * t) * sf);
  f.z = static_cast<std::int32_t>(sf);
  return true;
}

namespace {

void DiscRow(WindowNode& w, int n, int k, int r, int cx, int cy) {
  const int row = cy + k;
  if (row < w.y || row > w.y + w.height - 1 || n == 0 || r == 0) return;
  n = std::abs(n);
  const int h = static_cast<std::int16_t>((256 - std::abs(k) * 256 / r) / n);
  int level = w.bytesPerPixel == 1 ? 0 : 255;
  for (int i = 0; i < 2 * n; ++i) {
    const int x = cx - n + 1 + i;
    const bool rising = i < n;
    if (Inside(w, x, row)) {
      std::uint8_t* p = PixelAt(w, x, row);
      if (w.bytesPerPixel == 1) {
        *p = static_cast<std::uint8_t>(32 + (level >> 4));
      } else if (w.bytesPerPixel == 2) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        const std::uint32_t f = static_cast<std::uint32_t>(level);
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
    if (w.bytesPerPixel == 1) level = rising ? std::min(255, level + h) : std::max(0, level - h);
    else level = rising ? std::max(0, level - h) : std::min(255, level + h);
  }
}

}  // namespace

void DrawCircle(WindowNode& window, int, int, int radius, int cx, int cy) {
  if (radius <= 0) return;
  ScreenRecord* s = window.head;
  if (s != nullptr && s->display.primary != nullptr) LockScreenSurface(*s, false);
  int d = 3 - 2 * radius, x = 0, y = radius;
  for (;;) {
    DiscRow(window, y, -x, radius, cx, cy);
    DiscRow(window, y, x, radius, cx, cy);
    DiscRow(window, x, -y, radius, cx, cy);
    DiscRow(window, x, y, radius, cx, cy);
    if (d < 0) { d += 4 * x + 6; ++x; }
    else { d += 4 * (x - y) + 10; ++x; --y; }
    if (x > y) break;
    if (x == y) {
      DiscRow(window, y, -x, radius, cx, cy);
      DiscRow(window, y, x, radius, cx, cy);
      DiscRow(window, x, -y, radius, cx, cy);
      DiscRow(window, x, y, radius, cx, cy);
      break;
    }
  }
  if (s != nullptr && s->display.primary != nullptr) UnlockScreenSurface(*s);
}

int EmptyGlyph() { return 0; }
