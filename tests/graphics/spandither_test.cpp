// The dithered shade spans (a colour's ramp, and a texture raised within its
// ramps), whose wide forms take their seeds from a table of every seed's
// successors and their levels several at a time: held to the one-sample
// routines at every starting seed and at shades at the ends of the range.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/span.h"

namespace {

// Rows 0 to 2 are the plain rows, 3 to 5 the remapping and 6 to 8 the
// translucent ones (sample widths 1, 2 and 4 in each).
constexpr int kDitheredKinds[] = {SpanShadeDither, SpanShadedTextureDither};
constexpr int kRow = 1400;

class SpanDither : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(7171);
    blend.resize(65536);
    for (auto& b : blend) b = static_cast<std::uint8_t>(random());
    SetBlendTable(blend.data());
    for (auto& r : RemapTable) r = static_cast<std::uint8_t>(random());
    texture.resize(1 << 12);
    for (auto& t : texture) t = static_cast<std::uint8_t>(random());
    SetSpanParams(77, 6, 6, texture.data());
  }
  void TearDown() override { Spans = SpanState{}; }

  // The seed of the span's row is the blend table's word at 1024 + row.
  void SeedRow(int row, std::uint16_t seed) {
    blend[1024 + static_cast<std::size_t>(row)] = static_cast<std::uint8_t>(seed);
    blend[1025 + static_cast<std::size_t>(row)] = static_cast<std::uint8_t>(seed >> 8);
  }

  static SpanEdge Edge(int sample, std::int32_t shade, int row, int width) {
    SpanEdge e;
    e.sx = static_cast<std::int32_t>(sample * width) << 16;
    e.u = sample * 0x5000;
    e.v = sample * 0x3100;
    e.shade = shade;
    e.row = row;
    return e;
  }

  // The wide routine of (row group, kind) against the one-sample one over
  // the same bytes; the message names the first sample that differs.
  static ::testing::AssertionResult SameAsScalar(int group, int kind, const SpanEdge& l, const SpanEdge& r) {
    std::vector<std::uint8_t> want(kRow, 0x5A), got(kRow, 0x5A);
    SpanRoutinesScalar[group][kind](want.data(), l, r);
    SpanRoutines[group][kind](got.data(), l, r);
    for (int i = 0; i < kRow; ++i)
      if (got[i] != want[i])
        return ::testing::AssertionFailure() << "byte " << i << " is " << int{got[i]} << ", the scalar routine's "
                                             << int{want[i]} << " (row group " << group << ", kind " << kind << ")";
    return ::testing::AssertionSuccess();
  }

  std::vector<std::uint8_t> blend, texture;
};

// Every seed a row can start from, on spans that run past one block of the
// wide walk, so that every seed's successors (the ends of its cycle too) and
// the seed a second block starts from are read.
TEST_F(SpanDither, EveryStartingSeedGivesTheScalarRoutinesBytes) {
  const int width = 1, samples = 140;
  for (std::uint32_t seed = 0; seed < 65536; ++seed) {
    SeedRow(5, static_cast<std::uint16_t>(seed));
    const SpanEdge l = Edge(3, 2 << 16, 5, width), r = Edge(3 + samples, 13 << 16, 5, width);
    // The plain row for every seed; the other rows and the texture every
    // thirteenth (the seeds are the same walk for every routine).
    ASSERT_TRUE(SameAsScalar(0, SpanShadeDither, l, r)) << "seed " << seed;
    if (seed % 13 != 0) continue;
    for (int group : {0, 3, 6}) {
      for (int kind : kDitheredKinds) ASSERT_TRUE(SameAsScalar(group, kind, l, r)) << "seed " << seed;
    }
  }
}

// Shades at the ends of the 32-bit range and at the edges of the levels:
// a level far below 0 or above 15 is kept to the ramp, and a shade that
// steps past the end of the range wraps as the one-sample walk's does.
TEST_F(SpanDither, ShadesAtTheEndsOfTheRangeGiveTheScalarRoutinesBytes) {
  const std::int32_t shades[] = {
      INT32_MIN,      INT32_MIN + 1, -(16 << 16),        -1,       0, 0xFFFF, 0x10000, 15 << 16,
      (16 << 16) - 1, 16 << 16,      INT32_MAX - 0xFFFF, INT32_MAX};
  SeedRow(9, 0xBEEF);
  for (int width : {1, 2, 4}) {
    const int group = width == 1 ? 0 : (width == 2 ? 1 : 2);
    for (std::int32_t from : shades)
      for (std::int32_t to : shades)
        for (int samples : {1, 7, 8, 9, 129, 300}) {
          if ((3 + samples) * width >= kRow - 8) continue;
          const SpanEdge l = Edge(3, from, 9, width), r = Edge(3 + samples, to, 9, width);
          for (int g : {group, group + 3, group + 6})
            for (int kind : kDitheredKinds)
              ASSERT_TRUE(SameAsScalar(g, kind, l, r))
                  << "shade " << from << " to " << to << ", " << samples << " samples of width " << width;
        }
  }
}

// Whatever the seed, a shade wholly above the top level draws the ramp's
// last entry, and one wholly below 0 the colour itself.
TEST_F(SpanDither, ShadesOutsideTheLevelsDrawTheRampsEnds) {
  struct Case {
    std::int32_t shade;
    int level;
  } cases[] = {{INT32_MAX, 15}, {40 << 16, 15}, {16 << 16, 15}, {-1 - 0xFFFF, 0}, {-(40 << 16), 0}, {INT32_MIN, 0}};
  for (const Case& c : cases) {
    for (std::uint16_t seed : {0x0000, 0x7FFF, 0xFFFF}) {
      SeedRow(2, seed);
      std::vector<std::uint8_t> row(kRow, 0x5A);
      SpanRoutines[0][SpanShadeDither](row.data(), Edge(10, c.shade, 2, 1), Edge(210, c.shade, 2, 1));
      for (int x = 10; x <= 210; ++x)
        ASSERT_EQ(row[x], Shades.a[77 * 16 + c.level]) << "shade " << c.shade << " seed " << seed << " x " << x;
      EXPECT_EQ(row[9], 0x5A);
      EXPECT_EQ(row[211], 0x5A);
    }
  }
}

}  // namespace
