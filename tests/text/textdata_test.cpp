// The sample data set's texts, read through the file manager as the program
// reads them, with the generated header of named TextRefs.
#include <cstring>
#include <set>

#include "files/fileman.h"
#include "general/getset.h"
#include "graphics/drawfixture.h"
#include "hardware/screenrec.h"
#include "platform/osfile.h"
#include "text/textrefs.h"
#include "textfixture.h"

namespace {

static_assert(TEXT_SAVEGAMEERROR == 1204 && TEXT_CAMPAIGN == 1288 && TEXT_SURESAVE == 1838);
static_assert(LIST_DETAIL3D_ENABLED == 0x2102 && LIST_PIXELSIZE == 0x1D01 && JOYSTIC_SPARE_2 == 36);

class TextDataTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    SetTextFileSource(nullptr);
    os::SetFileRoots(SKYDUEL_SAMPLE_DATA, root_ + "/user");
    FILEMAN.Reset();
    GetSet gs;
    EXPECT_EQ(FatalText([&] { ASSERT_TRUE(FileSystemStart(gs)); }), "");
  }
  void TearDown() override {
    SetTextAddress(ts, TV_MAINOBJ, nullptr, 0);
    TextSystemInit(ts);  // the loaded page goes back before the file manager forgets it
    FILEMAN.Reset();
    os::SetFileRoots("", "");
    TextTest::TearDown();
  }
};

TEST_F(TextDataTest, TextsListsAndNamesOfTheSampleSet) {
  EXPECT_EQ(Take(Snip0Text(ts, TEXT_SAVEGAMEERROR)).rfind("That saved game could not be read.", 0), 0u);
  EXPECT_EQ(Take(TextListText(ts, LIST_SESSIONRESULT, 4)), "At least two pilots are needed to take off.");
  EXPECT_EQ(Take(UIDText(ts, 0x300)), "the aerodrome at Vert-Galant");
  EXPECT_EQ(Take(SnipN2(ts, TEXT_RES256, NumberText(ts, 640, 0, 0), NumberText(ts, 480, 0, 0))),
            "640 x 480, 256 colours");
  const std::uint32_t uid = 0x010;
  SetTextAddress(ts, TV_MAINOBJ, &uid, sizeof uid);
  EXPECT_EQ(Take(VariableText(ts, TEXT_SEQOBJECTIVE)), "Your objective today is Arras.");
  EXPECT_EQ(TempStringsInUse(), 0);
}

TEST_F(TextDataTest, SwitchingBetweenTwoPagesReadsEachOnce) {
  auto round = [&] {
    Take(Snip0Text(ts, TEXT_SAVEGAMEERROR));  // page 4
    Take(Snip0Text(ts, TEXT_CAMPAIGN));       // page 5
  };
  const std::uint32_t before = GetFileBlockStats().discReads;
  round();
  const std::uint32_t first = GetFileBlockStats().discReads;
  EXPECT_GE(first - before, 2u);
  for (int i = 0; i < 3; ++i) round();
  EXPECT_EQ(GetFileBlockStats().discReads, first);  // the file manager's cache answers
}

TEST_F(TextDataTest, TheLocaleFileHoldsTheEditionsNumbers) {
  FileBlock locale(TEXTFILE_LOCALE);
  ASSERT_TRUE(locale.IsOpen());
  // Feet from centimetres, miles an hour from decimetres a second.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(locale.Bytes()), locale.Size()), "3048 447 0\r\n");
}

TEST_F(TextDataTest, EverySampleFontDrawsLatin1) {
  MemoryWindow m(64, 40);
  const FileNum fonts[] = {0x6601, 0x6602, 0x6603, 0x6604, 0x6605, 0x6606,
                           0x6607, 0x6608, 0x6609, 0x660E, 0x6611, 0x6612};
  for (FileNum f : fonts) {
    SCOPED_TRACE(f);
    std::int16_t a = 0, t = 0, h = 0;
    SetFont(m.w, f, &a, &t, &h);
    ASSERT_NE(m.font, nullptr);
    EXPECT_EQ(FontGlyphCount(m.w), 224);
    const auto glyph = [&](int c) {
      std::fill(m.pixels.begin(), m.pixels.end(), 0);
      m.w.textCursorX = 8;
      m.w.textCursorY = 30;
      DrawGlyph(m.w, c);
      return m.pixels;
    };
    // "Café": the e with an acute is a glyph of its own, neither "e" nor "?".
    EXPECT_NE(glyph(0xE9), glyph('?'));
    EXPECT_NE(glyph(0xE9), glyph('e'));
    EXPECT_NE(glyph(0xFF), glyph('?'));
    // Codes no face has (the C1 controls) draw as "?", as codes past the table do.
    EXPECT_EQ(glyph(0x85), glyph('?'));
  }
  // The fonts of display word 6 stand in for the others: palette fonts.
  for (FileNum f : {FileNum{0x6611}, FileNum{0x6612}}) {
    std::int16_t a = 0, t = 0, h = 0;
    SetFont(m.w, f, &a, &t, &h);
    EXPECT_EQ(SpriteKind(m.font), 3) << f;
  }
  ReleaseFont(m.w);
}

// What a reader needs of every font: words kept apart when the layout halves
// the space (as nearly every screen prints: a pixel or two runs them together), and a shaded font's letters in
// one colour of the window's run, the same in an 8-bit and a 16-bit window.
TEST_F(TextDataTest, EverySampleFontKeepsWordsApartAndShadesAlikeInEveryMode) {
  const FileNum fonts[] = {0x6601, 0x6602, 0x6603, 0x6604, 0x6605, 0x6606,
                           0x6607, 0x6608, 0x6609, 0x660E, 0x6611, 0x6612};
  MemoryWindow eight(64, 40), sixteen(64, 40, 2);
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                 static_cast<std::uint8_t>(i * 7)};
    for (MemoryWindow* m : {&eight, &sixteen}) std::memcpy(m->palette.rgb + 3 * i, rgb, 3);
  }
  for (FileNum f : fonts) {
    SCOPED_TRACE(f);
    std::int16_t a = 0, t = 0, h = 0;
    SetFont(eight.w, f, &a, &t, &h);
    ASSERT_NE(eight.font, nullptr);
    // Half the space is three pixels at least.
    EXPECT_GE(a / 2, 3 * eight.w.unitsX);
    if (SpriteKind(eight.font) != 2) continue;
    sixteen.font = eight.font;  // one font is resident at a time
    for (int colour : {0, 0x93, 0xF8}) {
      SCOPED_TRACE(colour);
      std::set<int> eightColours, sixteenPixels;
      for (MemoryWindow* m : {&eight, &sixteen}) {
        std::fill(m->pixels.begin(), m->pixels.end(), 0xAA);
        m->w.colour = static_cast<std::uint8_t>(colour);
        m->w.textCursorX = 8;
        m->w.textCursorY = 30;
        DrawGlyph(m->w, 'W');
      }
      for (std::size_t i = 0; i < eight.pixels.size(); ++i) {
        if (eight.pixels[i] != 0xAA) eightColours.insert(eight.pixels[i]);
        const int p = sixteen.pixels[2 * i] | sixteen.pixels[2 * i + 1] << 8;
        if (p != 0xAAAA) sixteenPixels.insert(p);
      }
      // One step of the run, the top one, and its colour in 16 bits.
      const int top = (colour + 15) & 0xFF;
      EXPECT_EQ(eightColours, std::set<int>{top});
      const std::uint8_t* rgb = sixteen.palette.rgb + 3 * top;
      EXPECT_EQ(sixteenPixels, std::set<int>{Pack565(rgb[0], rgb[1], rgb[2])});
    }
  }
  sixteen.font = nullptr;
  ReleaseFont(eight.w);
}

}  // namespace
