// Colour state, pixels, rectangles, lines and discs on a window in memory.
#include "graphics/draw2d.h"

#include <cstring>

#include "drawfixture.h"
#include "general/settings.h"

namespace {

TEST(ColourState, ShadeRangesAndTextureMasks) {
  SettingsDefaults(Settings);
  MemoryWindow m(8, 8);
  const struct { int colour, range, want; } cases[] = {
      {15, 0, 1}, {253, 0, 1}, {16, 0, 16}, {252, 0, 16}, {37, -1, 11}, {250, -1, 6}, {5, -1, 1}, {40, 3, 3}};
  for (const auto& c : cases) {
    if (c.range == 0) SetColour(m.w, static_cast<std::uint8_t>(c.colour));
    else SetColourRange(m.w, static_cast<std::uint8_t>(c.colour), c.range);
    EXPECT_EQ(m.w.shadeRange, c.want) << c.colour;
    EXPECT_EQ(m.w.colour, c.colour);
  }
  const std::uint8_t image[2] = {0x65, 7};
  SetTextureImagePtr(m.w, image);
  EXPECT_EQ(m.w.textureMaskX, 0x3F0000);
  EXPECT_EQ(m.w.textureMaskY, 0x1F0000);
  EXPECT_EQ(m.w.textureShift, 10);
  EXPECT_EQ(m.w.textureImage, image + 1);
}

TEST(Pixels, PlotWritesTheColourByteByDepthAndReturnsTheOld) {
  for (int bpp : {1, 2, 4}) {
    MemoryWindow m(4, 4, bpp);
    std::fill(m.pixels.begin(), m.pixels.end(), 0x11);
    EXPECT_EQ(PlotPixel(m.w, 1, 2, 0x99), 0x11);
    const std::size_t at = static_cast<std::size_t>(2 * m.w.pitch + bpp);
    EXPECT_EQ(m.pixels[at + (bpp == 1 ? 0 : 1)], 0x99);
    EXPECT_EQ(m.Count(0x99), 1);
    EXPECT_EQ(PlotPixel(m.w, 4, 0, 0x99), -1);
    EXPECT_EQ(PlotPixel(m.w, -1, 0, 0x99), -1);
    EXPECT_EQ(m.Count(0x99), 1);
  }
}

TEST(Rectangles, ClipBitsAndExactFill) {
  const struct { int x, y, w, h, bits, filled; } cases[] = {
      {-20, 2, 10, 3, 12, 0},  // wholly left
      {2, 30, 3, 3, 3, 0},     // wholly below
      {2, -1, 3, 3, 1, 6},     // over the top edge
      {14, 14, 5, 5, 10, 4},   // over the bottom-right corner
      {3, 0, 1, 16, 0, 16},    // one pixel wide
      {0, 0, 16, 16, 0, 256},
  };
  for (const auto& c : cases) {
    for (int shift = 0; shift < 4; ++shift) {
      MemoryWindow m(16 + 4, 16);
      m.Clip(shift, 0, 16, 16);
      SetColour(m.w, 7);
      EXPECT_EQ(FillRect(m.w, c.x + shift, c.y, c.w, c.h), c.bits) << c.x << "," << c.y;
      EXPECT_EQ(m.Count(7), c.filled) << c.x << "," << c.y << " shift " << shift;
    }
  }
}

TEST(Rectangles, RemapMovesTheRunAndAWrappedRunChangesNothing) {
  MemoryWindow m(8, 1);
  for (int i = 0; i < 8; ++i) m.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(238 + i);
  const std::vector<std::uint8_t> before = m.pixels;
  SetRemapBase(m.w, 240);
  SetColourRange(m.w, 64, 16);
  RemapRect(m.w, 0, 0, 8, 1);
  EXPECT_EQ(m.pixels, before);  // 240 + 16 wraps to 0: no pixel is in range
  SetColourRange(m.w, 64, 4);
  RemapRect(m.w, 0, 0, 8, 1);
  EXPECT_EQ(m.pixels, (std::vector<std::uint8_t>{238, 239, 64, 65, 66, 67, 244, 245}));
}

TEST(Lines, EndsAndCounts) {
  const struct { int x1, y1, x2, y2, pixels; bool firstEnd, lastEnd; } cases[] = {
      {10, 5, 14, 5, 4, true, false},  // horizontal: the far end is not written
      {10, 5, 10, 9, 4, true, false},
      {10, 5, 14, 7, 5, true, true},
      {14, 7, 10, 5, 5, true, true},
      {3, 3, 3, 3, 1, true, true},
      {2, 2, 6, 6, 5, true, true},
      {5, 1, 7, 9, 9, true, true},
  };
  for (const auto& c : cases) {
    MemoryWindow m(20, 12);
    SetColour(m.w, 9);
    DrawLine(m.w, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(m.Count(9), c.pixels) << c.x1 << "," << c.y1;
    EXPECT_EQ(m.at(c.x1, c.y1) == 9, c.firstEnd);
    EXPECT_EQ(m.at(c.x2, c.y2) == 9, c.lastEnd);
  }
}

TEST(Lines, ClippedLinesStayInsideAndRejectsDrawNothing) {
  MemoryWindow m(20, 20);
  m.Clip(5, 5, 10, 10);
  SetColour(m.w, 9);
  DrawLine(m.w, -30, 10, 40, 10);
  DrawLine(m.w, 0, 0, 19, 19);
  ClipCode(m.w, -30.5f, 7.0f, 40.0f, 12.0f);
  ClipCode(m.w, 0, 30, 19, 30);  // shares the below bit
  DrawLine(m.w, 0, 0, 4, 19);    // wholly left
  int inside = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool in = x >= 5 && x < 15 && y >= 5 && y < 15;
      if (m.at(x, y) == 9) {
        EXPECT_TRUE(in) << x << "," << y;
        ++inside;
      }
    }
  EXPECT_GE(inside, 20);
  EXPECT_EQ(m.at(5, 10), 9);
  EXPECT_EQ(m.at(5, 5), 9);
}

TEST(Lines, SixteenBitLinesUseThePaletteColour) {
  MemoryWindow m(8, 2, 2);
  m.palette.rgb[3 * 9] = 255;
  m.palette.rgb[3 * 9 + 2] = 8;
  SetColour(m.w, 9);
  DrawLine(m.w, 0, 1, 3, 1);
  std::uint16_t p;
  std::memcpy(&p, &m.pixels[static_cast<std::size_t>(m.w.pitch)], 2);
  EXPECT_EQ(p, (31 << 11) | 1);
}

TEST(NearClip, MovesTheFrontPointOntoTheUnitPlane) {
  MemoryWindow m(1, 1);
  // Exponent 4: 12 fraction bits.
  ViewPoint a{4096, 0, 2048, 4}, b{0, 8192, 8192, 4};
  EXPECT_TRUE(ClipLine3D(m.w, a, b));
  EXPECT_EQ(a.z, 4096);
  EXPECT_EQ(a.x, 4096 * 2 / 3);  // one third of the way towards b
  EXPECT_EQ(b.z, 8192);
  ViewPoint c{0, 0, 100, 4}, d{0, 0, 200, 4};
  EXPECT_FALSE(ClipLine3D(m.w, c, d));
  ViewPoint e{1, 2, 5000, 4}, f{3, 4, 4096, 4};
  EXPECT_TRUE(ClipLine3D(m.w, e, f));
  EXPECT_EQ(e.x, 1);
  EXPECT_EQ(f.z, 4096);
}

TEST(Discs, RadiusZeroDrawsNothingAndADiscIsBrightestInTheMiddle) {
  MemoryWindow m(40, 40);
  DrawCircle(m.w, 0, 0, 0, 20, 20);
  EXPECT_EQ(m.Count(0), 1600);
  DrawCircle(m.w, 0, 0, 8, 20, 20);
  EXPECT_GT(m.at(20, 20), m.at(13, 20));
  EXPECT_GE(m.at(20, 20), 32);
  EXPECT_LE(m.at(20, 20), 47);
  EXPECT_EQ(m.at(20, 10), 0);  // outside the radius
  DrawCircle(m.w, 0, 0, 30, 0, 0);  // mostly outside: clipped, no stray writes
}

}  // namespace
