// A window over a plain byte buffer, and sprite files built byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "general/winerror.h"
#include "graphics/sprites.h"
#include "graphics/wrapper.h"
#include "platform/os.h"
#include "common/fataltext.h"

// Points a WindowNode at a byte vector and at slots kept beside it, so drawing calls write into
// memory that tests read back through at and Count. Sprite data comes from Block, which makes one
// image, and BuildSprites, which packs images into one buffer and has FixSpriteOffsets finish it.
// The window holds addresses of its MemoryWindow's own members, so a copy would still point into
// the first one.
struct MemoryWindow {
  std::vector<std::uint8_t> pixels;
  WindowNode w;
  const std::uint8_t* font = nullptr;
  const std::uint8_t* images = nullptr;
  Palette palette{};
  Palette* paletteRef = &palette;
  std::uint8_t changed = 0;
  std::uint16_t ramps[16 * 32] = {};

  MemoryWindow(int width, int height, int bpp = 1) : pixels(static_cast<std::size_t>(width * height * bpp), 0) {
    w.origin = pixels.data();
    w.bytesPerPixel = static_cast<std::uint16_t>(bpp);
    w.pitch = static_cast<std::uint16_t>(width * bpp);
    w.x = 0;
    w.width = static_cast<std::int16_t>(width);
    // Right and bottom are inclusive: a width of 8 gives right 7.
    w.right = static_cast<std::int16_t>(width - 1);
    w.y = 0;
    w.height = static_cast<std::int16_t>(height);
    w.bottom = static_cast<std::int16_t>(height - 1);
    w.fontSlot = &font;
    w.imageSetSlot = &images;
    w.paletteSlot = &paletteRef;
    w.paletteChangedSlot = &changed;
    w.rampTableSlot = ramps;
    w.unitsX = 40;
    w.unitsY = 40;
  }
  // Narrows the clip rectangle.
  void Clip(int x, int y, int width, int height) {
    // Origin and pitch stay as they were, so at still addresses the whole buffer and can check
    // pixels outside the clip.
    w.x = static_cast<std::int16_t>(x);
    w.width = static_cast<std::int16_t>(width);
    w.right = static_cast<std::int16_t>(x + width - 1);
    w.y = static_cast<std::int16_t>(y);
    w.height = static_cast<std::int16_t>(height);
    w.bottom = static_cast<std::int16_t>(y + height - 1);
  }
  // Gives the first byte of the pixel, with no bounds check.
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * w.pitch + x * w.bytesPerPixel)]; }
  int Count(std::uint8_t v) const {
    int n = 0;
    // Counts bytes, not pixels, over the whole buffer: a 16-bit pixel with two equal bytes counts
    // twice.
    for (std::uint8_t p : pixels) n += p == v;
    return n;
  }
};

struct SpriteImage {
  std::int8_t voffset, advance;
  std::uint8_t height, width;
  std::vector<std::uint8_t> rows;
};

// Fixed up as loading does; the vector owns the bytes.
inline std::vector<std::uint8_t> BuildSprites(int kind, const std::vector<SpriteImage>& images) {
  std::vector<std::uint8_t> f(8, 0);
  f[5] = static_cast<std::uint8_t>(kind);
  f[6] = static_cast<std::uint8_t>(images.size());
  f[7] = static_cast<std::uint8_t>(images.size() >> 8);
  std::vector<std::uint8_t> rows;
  for (const SpriteImage& i : images) {
    // Offsets run from the first row byte, not the file's start: after a 4 by 2 Block, which takes
    // 10 bytes, the next image gets 10.
    const auto off = static_cast<std::uint32_t>(rows.size());
    f.insert(f.end(), {static_cast<std::uint8_t>(i.voffset), static_cast<std::uint8_t>(i.advance), i.height, i.width,
                       static_cast<std::uint8_t>(off), static_cast<std::uint8_t>(off >> 8),
                       static_cast<std::uint8_t>(off >> 16), static_cast<std::uint8_t>(off >> 24)});
    rows.insert(rows.end(), i.rows.begin(), i.rows.end());
  }
  f.insert(f.end(), rows.begin(), rows.end());
  void* data = f.data();
  auto size = static_cast<std::int32_t>(f.size());
  FixSpriteOffsets(&data, &size);
  return f;
}

// A solid block image of one colour, literal rows.
inline SpriteImage Block(int width, int height, std::uint8_t colour, std::int8_t voffset = 0,
                         std::int8_t advance = -1) {
  SpriteImage s{voffset,
                static_cast<std::int8_t>(advance < 0 ? width + 1 : advance),
                static_cast<std::uint8_t>(height),
                static_cast<std::uint8_t>(width),
                {}};
  for (int r = 0; r < height; ++r) {
    s.rows.push_back(static_cast<std::uint8_t>(width - 1));
    s.rows.insert(s.rows.end(), static_cast<std::size_t>(width), colour);
  }
  return s;
}
