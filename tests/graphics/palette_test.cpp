// The palette, its changed flag and the hi-colour table.
#include <cstring>
#include <utility>

#include "hardware/displayfixture.h"

namespace {

class PaletteTest : public DisplayFixture {};

TEST_F(PaletteTest, OnlyADifferenceMarksThePaletteChanged) {
  ScreenRecord& s = Open();
  WindowNode w;
  MakeWindow(w, s, {0, 800, 0, 800}, 1);
  std::uint8_t rgb[768];
  for (int i = 0; i < 768; ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
  SetPalette(w, rgb, 768);
  ASSERT_NE(s.palette, nullptr);
  EXPECT_EQ(std::memcmp(s.palette->rgb, rgb, 768), 0);

  s.paletteChanged = 0;
  SetPalette(w, rgb, 768);  // the same colours
  EXPECT_EQ(s.paletteChanged, 0);
  rgb[767] ^= 1;  // blue of colour 255
  SetPalette(w, rgb, 768);
  EXPECT_EQ(s.paletteChanged, 1);
  EXPECT_EQ(s.palette->rgb[767], rgb[767]);

  // Counts are bounded by the palette's size; a short count compares a prefix.
  s.paletteChanged = 0;
  rgb[767] ^= 1;
  SetPalette(w, rgb, 3);
  EXPECT_EQ(s.paletteChanged, 0);
  SetPalette(w, rgb, 100000);
  EXPECT_EQ(s.paletteChanged, 1);
  MarkPaletteChanged(w);
  EXPECT_EQ(s.paletteChanged, 1);
}

TEST_F(PaletteTest, HiColourTableHoldsThePaletteOrAColoursRamp) {
  ScreenRecord& s = Open();
  std::uint8_t rgb[768] = {};
  rgb[9 * 3] = 255;      // colour 9: red
  rgb[4 * 3 + 1] = 255;  // colour 4: green
  rgb[4 * 3 + 2] = 8;
  SetPalette(s, rgb, 768);

  // 8-bit windows have no use for the table.
  s.colour = 9;
  ColourRampToHiColour(s);
  PaletteToHiColour(s);
  EXPECT_EQ(HiColour.tag, -2);

  SetDisplayMode(s, {640, 16, -1});
  s.colour = 9;
  ColourRampToHiColour(s);
  EXPECT_EQ(HiColour.tag, 9);
  // A shade value is the colour that many palette steps up from the window
  // colour, as an 8-bit window stores it; the run wraps past colour 255.
  rgb[10 * 3 + 2] = 200;  // colour 10: blue
  rgb[3 * 3] = 17;        // colour 3, 250 steps up from 9
  SetPalette(s, rgb, 768);
  ColourRampToHiColour(s);
  const std::pair<int, std::uint16_t> run[] = {
      {0, 0xF800}, {1, Pack565(0, 0, 200)}, {2, 0}, {251, Pack565(0, 255, 8)}, {250, Pack565(17, 0, 0)}};
  for (const auto& [value, pixel] : run) EXPECT_EQ(HiColour.entries[value], pixel) << "shade value " << value;
  // Back to the colours the rest of the case reads.
  rgb[10 * 3 + 2] = 0;
  rgb[3 * 3] = 0;
  SetPalette(s, rgb, 768);

  PaletteToHiColour(s);
  EXPECT_EQ(HiColour.tag, -1);
  EXPECT_EQ(HiColour.entries[9], 0xF800);
  EXPECT_EQ(HiColour.entries[4], Pack565(0, 255, 8));
  // A palette change makes the next drawing through the table build it again.
  rgb[9 * 3] = 0;
  SetPalette(s, rgb, 768);
  EXPECT_EQ(HiColour.tag, -2);
  PaletteToHiColour(s);
  EXPECT_EQ(HiColour.entries[9], 0);
  // Setting the same colours again changes nothing and keeps the table.
  SetPalette(s, rgb, 768);
  EXPECT_EQ(HiColour.tag, -1);

  HiColourSetTag(4);
  ColourRampToHiColour(s);  // the colour setting said colour 9 is not what the table holds
  EXPECT_EQ(HiColour.tag, 9);
  EXPECT_EQ(HiColour.entries[0], 0);  // colour 9 is black now
}

}  // namespace
