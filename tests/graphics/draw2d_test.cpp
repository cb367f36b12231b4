// Colour state, pixels, rectangles, lines and discs on a window in memory.
#include "graphics/draw2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "drawfixture.h"
#include "general/settings.h"

namespace {

TEST(ColourState, ShadeRangesAndTextureMasks) {
  SettingsDefaults(Settings);
  MemoryWindow m(8, 8);
  const struct {
    int colour, range, want;
  } cases[] = {{15, 0, 1}, {253, 0, 1}, {16, 0, 16}, {252, 0, 16}, {37, -1, 11}, {250, -1, 6}, {5, -1, 1}, {40, 3, 3}};
  for (const auto& c : cases) {
    if (c.range == 0)
      SetColour(m.w, static_cast<std::uint8_t>(c.colour));
    else
      SetColourRange(m.w, static_cast<std::uint8_t>(c.colour), c.range);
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
  const struct {
    int x, y, w, h, bits, filled;
  } cases[] = {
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
  const struct {
    int x1, y1, x2, y2, pixels;
    bool firstEnd, lastEnd;
  } cases[] = {
      {10, 5, 14, 5, 4, true, false},  // horizontal: the far end is not written
      {10, 5, 10, 9, 4, true, false}, {10, 5, 14, 7, 5, true, true}, {14, 7, 10, 5, 5, true, true},
      {3, 3, 3, 3, 1, true, true},    {2, 2, 6, 6, 5, true, true},   {5, 1, 7, 9, 9, true, true},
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

TEST(NearClip, APlanePointBeyondTheFrontEndsScaleSaturates) {
  // The front end has 16 fraction bits (exponent 0), the far end none: the
  // point on the plane lies 6.7e8 units out, past what 16 fraction bits hold.
  MemoryWindow m(1, 1);
  ViewPoint a{0, 0, 32768, 0}, b{2000000000, -2000000000, 2, 16};
  EXPECT_TRUE(ClipLine3D(m.w, a, b));
  EXPECT_EQ(a.x, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(a.y, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(a.z, 65536);
  EXPECT_EQ(b.x, 2000000000);
}

TEST(Discs, RadiusZeroDrawsNothingAndADiscIsBrightestInTheMiddle) {
  MemoryWindow m(40, 40);
  DrawCircle(m.w, 0, 0, 0, 20, 20);
  EXPECT_EQ(m.Count(0), 1600);
  DrawCircle(m.w, 0, 0, 8, 20, 20);
  EXPECT_GT(m.at(20, 20), m.at(13, 20));
  EXPECT_GE(m.at(20, 20), 32);
  EXPECT_LE(m.at(20, 20), 47);
  EXPECT_EQ(m.at(20, 10), 0);       // outside the radius
  DrawCircle(m.w, 0, 0, 30, 0, 0);  // mostly outside: clipped, no stray writes
}

// 16-bit windows are filled with the colour's 5:6:5 pixel, exactly as far as
// the clipped rectangle goes, at every alignment.
TEST(Rectangles, SixteenBitFillsWriteThePalettePixel) {
  const struct {
    int x, y, w, h, bits, filled;
  } cases[] = {
      {2, -1, 3, 3, 1, 6}, {14, 14, 5, 5, 10, 4}, {3, 0, 1, 16, 0, 16}, {0, 0, 16, 16, 0, 256}, {1, 1, 7, 3, 0, 21},
  };
  for (const bool sameBytes : {false, true}) {
    for (const auto& c : cases) {
      for (int shift = 0; shift < 3; ++shift) {
        MemoryWindow m(16 + 3, 16, 2);
        m.Clip(shift, 0, 16, 16);
        // Colour 9 packs to 0xF801 (two different bytes); colour 0 to 0x0000.
        m.palette.rgb[3 * 9] = 255;
        m.palette.rgb[3 * 9 + 2] = 8;
        const std::uint16_t want = sameBytes ? 0xFFFF : 0xF801;
        if (sameBytes) std::fill(m.palette.rgb + 27, m.palette.rgb + 30, 255);
        std::fill(m.pixels.begin(), m.pixels.end(), 0x11);
        SetColour(m.w, 9);
        EXPECT_EQ(FillRect(m.w, c.x + shift, c.y, c.w, c.h), c.bits);
        int filled = 0, other = 0;
        for (std::size_t i = 0; i + 1 < m.pixels.size(); i += 2) {
          const std::uint16_t p = static_cast<std::uint16_t>(m.pixels[i] | m.pixels[i + 1] << 8);
          filled += p == want;
          other += p != want && p != 0x1111;
        }
        EXPECT_EQ(filled, c.filled) << c.x << "," << c.y << " shift " << shift;
        EXPECT_EQ(other, 0);
      }
    }
  }
  MemoryWindow full(640, 480, 2);
  full.palette.rgb[3 * 9] = 255;
  SetColour(full.w, 9);
  FillRect(full.w, 0, 0, 640, 480);
  EXPECT_EQ(full.Count(0xF8), 640 * 480);  // every high byte: all 614,400 bytes written
}

// Ends far outside the window (products past 32 bits): the line drawn is the
// part of the true line inside the window, and nothing outside it.
TEST(Lines, FarEndsClipInSixtyFourBits) {
  const struct {
    int x1, y1, x2, y2;
  } cases[] = {
      {-65535, -33068, 65535, 33068}, {-65535, -65535, 65535, 65535}, {-40000, 10, 40000, 11},
      {10, -2000000, 12, 2000000},    {65535, 33068, -5, 3},
  };
  for (const auto& c : cases) {
    MemoryWindow m(40, 30);
    SetColour(m.w, 9);
    DrawLine(m.w, c.x1, c.y1, c.x2, c.y2);
    const double dx = static_cast<double>(c.x2) - c.x1, dy = static_cast<double>(c.y2) - c.y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    int drawn = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        if (m.at(x, y) != 9) continue;
        ++drawn;
        const double off = std::abs(dy * (x - c.x1) - dx * (y - c.y1)) / length;
        EXPECT_LT(off, 1.5) << c.x1 << "," << c.y1 << ": pixel " << x << "," << y;
      }
    EXPECT_GT(drawn, 0) << c.x1 << "," << c.y1;
  }
}

TEST(Lines, TheDepthsOwnLinesClipEndsOutsideTheWindow) {
  for (int bpp : {1, 2}) {
    MemoryWindow m(10, 10, bpp);
    m.Clip(2, 2, 6, 6);
    m.palette.rgb[3 * 9] = 255;
    SetColour(m.w, 9);
    if (bpp == 1)
      DrawLine8(m.w, -5, 5, 20, 5);
    else
      DrawLine16(m.w, -5, 5, 20, 5);
    // The colour's byte: the pixel itself at 8 bits, the high byte of 0xF800 at 16.
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(m.pixels[static_cast<std::size_t>(5 * m.w.pitch + x * bpp + bpp - 1)] != 0, x >= 2 && x < 7)
          << bpp << ": " << x;
  }
}

// The colour and texture calls set the span fillers' state as well.
TEST(SpanState, ColourAndTextureReachTheSpans) {
  SettingsDefaults(Settings);
  MemoryWindow m(4, 4);
  SetColour(m.w, 0x25);
  EXPECT_EQ(Spans.colour, 0x25252525u);
  EXPECT_EQ(Spans.uMask, 0x30000u);  // a 4 x 4 texture
  EXPECT_EQ(Spans.vMask, 0x30000u);
  EXPECT_EQ(Spans.vShift, 14);
  const std::uint8_t image[3] = {0x65, 1, 2};
  SetTextureImagePtr(m.w, image);
  EXPECT_EQ(Spans.uMask, 0x3F0000u);
  EXPECT_EQ(Spans.vMask, 0x1F0000u);
  EXPECT_EQ(Spans.vShift, 10);
  EXPECT_EQ(Spans.texture, image + 1);
  EXPECT_EQ(Spans.colour, 0x25252525u);
  SetColourRange(m.w, 0x40, 4);
  EXPECT_EQ(Spans.colour, 0x40404040u);
  EXPECT_EQ(Spans.texture, image + 1);  // the window's texture stays
  EXPECT_EQ(Spans.uMask, 0x30000u);

  std::int16_t width = 1;
  SwapSpanDepth(m.w, &width);
  EXPECT_EQ(Spans.width, 1);
  EXPECT_EQ(width, 4);
  SwapSpanDepth(m.w, &width);
  EXPECT_EQ(Spans.width, 4);
  SetSpanTranslucent(m.w, 1);
  EXPECT_EQ(Spans.translucent, 1);
  SetSpanTranslucent(m.w, 0);

  // No routine until the span fillers register their table.
  const SpanSelector fillers = SetSpanRoutineSelector(nullptr);
  EXPECT_EQ(SelectWindowSpan(m.w, 3), nullptr);
  static int asked;
  SetSpanRoutineSelector([](int kind) -> SpanRoutine {
    asked = kind;
    return nullptr;
  });
  SelectWindowSpan(m.w, 0xFF);
  EXPECT_EQ(asked, -1);  // the kind is a signed byte
  SetSpanRoutineSelector(fillers);

  // An image number reaches the image maps through their source.
  static const std::uint8_t map[2] = {0x22, 7};
  const TextureSource maps = SetTextureImageSource(nullptr);
  SetTextureImage(m.w, 5);  // no source: nothing changes
  EXPECT_EQ(m.w.textureImage, image + 1);
  SetTextureImageSource([](int n) -> const std::uint8_t* { return n == 5 ? map : nullptr; });
  SetTextureImage(m.w, 5);
  EXPECT_EQ(m.w.textureImage, map + 1);
  EXPECT_EQ(Spans.uMask, 0x30000u);
  SetTextureImage(m.w, 6);  // not there: the texture stays
  EXPECT_EQ(m.w.textureImage, map + 1);
  SetTextureImageSource(maps);
}

}  // namespace
