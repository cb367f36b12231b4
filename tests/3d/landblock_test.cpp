// Block decoding: blocks made by the data kit's writer decode to the map
// they were made from; hand-made bit streams pin the height coding; broken
// blocks stay inside their buffers.
#include <random>

#include "landfixture.h"

namespace {

class LandBlockTest : public LandDecodeTest {
 protected:
  static std::string Raw(const std::vector<std::uint8_t>& colourPart, std::uint8_t height = 7) {
    std::string b(1226, static_cast<char>(height));
    b[0] = static_cast<char>(0xFF);
    b.append(colourPart.begin(), colourPart.end());
    return b;
  }

  std::uint8_t Map(int r, int c) const { return out_[r * 257 + c]; }
  std::uint8_t Height(int r, int c) const { return out_[HEIGHTGRID_OFFSET + r * 35 + c]; }
};

// A land-use map: fields (pattern op 12), woods (pattern op 13, group 1),
// water (plain colour op 150) and a village square (plain op 200).
std::vector<std::uint8_t> LandUse() {
  std::vector<std::uint8_t> ops(mkland::MAPBYTES);
  for (int r = 0; r < 257; r++)
    for (int c = 0; c < 257; c++) {
      std::uint8_t op = 12;
      if (c > 180) op = 36 + 13;
      if (r > 100 && r < 120) op = 150;
      if (r >= 30 && r < 50 && c >= 40 && c < 61) op = 200;
      ops[r * 257 + c] = op;
    }
  return ops;
}

// The colour the decoder must paint for an op at (r, c) with runs that stop
// at column 256, as the writer makes them.
std::uint8_t Expected(int op, int r, int c) {
  if (op >= 144) {
    static constexpr int BASE[14] = {0x20, 0x28, 0x30, 0x38, 0x40, 0x50, 0x70, 0x60, 0xA0, 0xC8, 0x90, 0xC0, 0, 8};
    return static_cast<std::uint8_t>(BASE[(op - 144) / 8] + (op - 144) % 8);
  }
  const int k = op % 36, g = op / 36, file = k - 12 + 6;
  const int R = g == 0 ? (r & 255) : 255 - (r & 255);
  return PatternColour(file, R * 256 + (c & 255));
}

TEST_F(LandBlockTest, WriterBlocksDecodeToTheirLandUse) {
  const std::vector<std::uint8_t> ops = LandUse();
  std::uint8_t heights[35 * 35];
  for (int i = 0; i < 35 * 35; i++) heights[i] = static_cast<std::uint8_t>(1 + i % 90);
  std::string block;
  ASSERT_TRUE(mkland::EncodeBlock(heights, ops, &block));
  Decode(block);
  int wrong = 0;
  for (int r = 0; r < 257; r++)
    for (int c = 0; c < 257; c++)
      if (Map(r, c) != Expected(ops[r * 257 + c], r, c) && wrong++ < 5)
        ADD_FAILURE() << "pixel " << r << "," << c << " op " << int(ops[r * 257 + c]);
  EXPECT_EQ(wrong, 0);
  for (int i = 0; i < 35 * 35; i++) ASSERT_EQ(out_[HEIGHTGRID_OFFSET + i], heights[i]);
  EXPECT_EQ(out_[MAP_SENTINEL], MAP_UNFILLED);
}

TEST_F(LandBlockTest, SingleOpListsPixelsAndRuns) {
  mkland::BitWriter w;
  w.Put(1, 8);    // n = 1: no code bits
  w.Put(160, 8);  // colour 0x30
  w.Put(0, 3);    // count 0: one pixel
  w.Put(1, 3);    // count 1: one run of 5, no group header
  w.Put(5, 7);
  w.Put(2, 3);  // count 2: a run of 3 and one more row moved right by 1
  w.Put(3, 7);
  w.Put(1, 1);  // keep
  w.PutSM3(1);  // shift +1
  w.Put(0, 1);
  w.Put(0, 3);  // end of op
  Decode(Raw(w.bytes));
  EXPECT_EQ(Map(0, 0), 0x30);
  for (int c = 1; c <= 5; c++) EXPECT_EQ(Map(0, c), 0x30) << c;
  for (int c = 6; c <= 8; c++) EXPECT_EQ(Map(0, c), 0x30) << c;
  for (int c = 7; c <= 9; c++) EXPECT_EQ(Map(1, c), 0x30) << c;
  // Zero bits then paint single pixels until the block's bytes run out;
  // the reader stops there and the rest keeps the unfilled mark.
  EXPECT_EQ(Map(0, 9), 0x30);
  EXPECT_EQ(Map(256, 256), MAP_UNFILLED);
  // The heights came raw: the colour part started at byte 1226.
  EXPECT_EQ(Height(17, 17), 7);
}

TEST_F(LandBlockTest, CodesBeyondTheListEndTheColours) {
  for (int n : {0, 3}) {
    SCOPED_TRACE(n);
    mkland::BitWriter w;
    w.Put(static_cast<std::uint32_t>(n), 8);
    for (int i = 0; i < n; i++) w.Put(150, 8);
    if (n) {
      w.Put(1, 2);  // code 1 paints one pixel
      w.Put(0, 3);
    }
    w.Put(3, n ? 2 : 1);  // code 3 (n = 3) or 1 (n = 0): no such op
    w.Put(0, 3);
    Decode(Raw(w.bytes));
    EXPECT_EQ(Map(0, 0), n ? 0x20 + 6 : MAP_UNFILLED);
    EXPECT_EQ(Map(0, 1), MAP_UNFILLED);
  }
}

TEST_F(LandBlockTest, LowCodesTakeTheFixedColoursWithoutBlending) {
  Settings.optionFlags &= ~(1u << 25);
  mkland::BitWriter w;
  w.Put(2, 8);
  w.Put(144 + 8 * 12 + 4, 8);  // low code 4
  w.Put(144 + 8 * 13 + 2, 8);  // low code 10
  w.Put(0, 1);
  w.Put(0, 3);
  w.Put(1, 1);
  w.Put(0, 3);
  Decode(Raw(w.bytes));
  EXPECT_EQ(Map(0, 0), 0xA5);
  EXPECT_EQ(Map(0, 1), 0xC2);
}

// Coded heights, written to follow the decoder's recursion.
struct HeightWriter {
  mkland::BitWriter w;
  // A line of span L split all the way down; each unit step gets delta d
  // (escape for |d| > 1).
  void Line(int L, int d) {
    if (L == 1) {
      if (d == 0) {
        w.Put(0, 1);
        w.Put(0, 1);
      } else if (d == 1 || d == -1) {
        w.Put(d < 0, 1);
        w.Put(1, 1);
      } else {
        w.Put(1, 1);
        w.Put(0, 1);
        w.Put(d < 0, 1);
        w.Put(static_cast<std::uint32_t>(d < 0 ? -d : d), 7);
      }
      return;
    }
    w.Put(1, 1);
    Line(L / 2, d);
    Line(L - L / 2, d);
  }
};

TEST_F(LandBlockTest, CodedHeightsLinesEscapesAndTheLeftValueQuirk) {
  HeightWriter h;
  h.Line(34, -100);  // column 0: each sample 100 below the last, wrapping
  h.w.Put(0, 1);     // row 0: no split
  h.w.Put(0, 1);     // sign +
  h.w.Put(34, 7);    // +34 over 34 samples: +1 each
  h.w.Put(0, 1);     // the 35 x 35 area unsplit
  h.w.Put(0, 1);
  h.w.Put(0, 7);  // e = 0
  std::string block(1, static_cast<char>(20));
  block.append(h.w.bytes.begin(), h.w.bytes.end());
  Decode(block);
  EXPECT_EQ(Height(0, 0), 20);
  for (int r = 1; r <= 34; r++) EXPECT_EQ(Height(r, 0), static_cast<std::uint8_t>(20 - 100 * r)) << r;
  for (int c = 1; c <= 34; c++) EXPECT_EQ(Height(0, c), 20 + c) << c;
  // Column 1 of every row below takes that row's left value itself.
  for (int r = 1; r <= 34; r++) EXPECT_EQ(Height(r, 1), Height(r, 0)) << r;
}

TEST_F(LandBlockTest, EscapeCodeInASplitLine) {
  // A line of 34 where only the very first unit step escapes to +100.
  HeightWriter h;
  h.w.Put(1, 1);  // 34 -> 17 + 17
  h.w.Put(1, 1);  // 17 -> 8 + 9
  h.w.Put(1, 1);  // 8 -> 4 + 4
  h.w.Put(1, 1);  // 4 -> 2 + 2
  h.w.Put(1, 1);  // 2 -> 1 + 1
  h.w.Put(1, 1);
  h.w.Put(0, 1);
  h.w.Put(0, 1);
  h.w.Put(100, 7);  // sigma 1, m 0: escape, +100
  h.Line(1, 0);
  h.Line(2, 0);
  h.Line(4, 0);
  h.Line(9, 0);
  h.Line(17, 0);
  h.Line(34, 0);  // row 0 flat
  h.w.Put(0, 1);
  h.w.Put(0, 1);
  h.w.Put(0, 7);
  std::string block(1, static_cast<char>(5));
  block.append(h.w.bytes.begin(), h.w.bytes.end());
  Decode(block);
  EXPECT_EQ(Height(1, 0), 105);
  EXPECT_EQ(Height(34, 0), 105);
  EXPECT_EQ(Height(0, 34), 5);
}

TEST_F(LandBlockTest, ZeroAndRandomBlocksStayInBounds) {
  Decode(std::string(4096, '\0'));
  EXPECT_EQ(Map(0, 0), MAP_UNFILLED);
  EXPECT_EQ(Height(34, 34), 0);
  std::mt19937 rng(1234);
  for (int i = 0; i < 60; i++) {
    std::string b(4096, '\0');
    for (char& c : b) c = static_cast<char>(rng());
    if (i % 3 == 0) b[0] = static_cast<char>(0xFF);
    Decode(b);
    Settings.optionFlags ^= 1u << 25;  // alternate the blended colours
  }
  Settings.optionFlags &= ~(1u << 25);
}

TEST_F(LandBlockTest, PatternsTooSmallAreRefusedByName) {
  CloseLandStream(LANDSTREAM);
  Put("LAND/P4.PAT", Pattern(4, 8));  // 256 x 256 where 512 x 512 is read
  FILEMAN.Reset();
  FILEMAN.FileManStart();
  const std::string text = FatalText([] { PrepareLandStream(LANDSTREAM); });
  EXPECT_NE(text.find("P4.PAT"), std::string::npos) << text;
  CloseLandStream(LANDSTREAM);
  FILEMAN.Reset();
  Put("LAND/P4.PAT", Pattern(4, 9));
  Put("LAND/BLEND.TAB", std::string(1000, '\1'));
  FILEMAN.FileManStart();
  const std::string blend = FatalText([] { PrepareLandStream(LANDSTREAM); });
  EXPECT_NE(blend.find("BLEND.TAB"), std::string::npos) << blend;
}

}  // namespace
