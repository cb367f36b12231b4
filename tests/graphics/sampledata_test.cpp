// The data kit's fonts and pointer file, loaded as start-up loads them.
#include <cstring>

#include "../files/filefixture.h"
#include "drawfixture.h"
#include "graphics/pointer.h"
#include "graphics/textlayout.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"

namespace {

class SampleGraphics : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, user_);
    GetSet gs;
    ASSERT_TRUE(FileSystemStart(gs));
  }
  // A 640 x 480 x 8 screen drawn into memory.
  static void MemoryScreen(ScreenRecord& s, std::vector<std::uint8_t>& frame) {
    frame.assign(640 * 480, 0);
    s.origin = frame.data();
    s.bytesPerPixel = 1;
    s.pitch = 640;
    s.width = 640;
    s.right = 639;
    s.height = 480;
    s.bottom = 479;
    s.unitsX = 40;
    s.unitsY = 40;
  }
};

TEST_F(SampleGraphics, StartFontAndPointerLoadAndDraw) {
  ScreenRecord s;
  std::vector<std::uint8_t> frame;
  MemoryScreen(s, frame);
  LoadStartFont(s);
  ASSERT_NE(s.currentFont, nullptr);
  EXPECT_EQ(FontGlyphCount(s), 224);  // Latin-1: codes 32 to 255
  EXPECT_EQ(SpriteCount(s.pointerFile), 94);
  for (int image : {1, 2, 27, 3, 29, 93}) EXPECT_NE(PointerImageData(s, static_cast<std::uint16_t>(image)), nullptr);
  std::int16_t advance = 0, top = 0, height = 0;
  GetFontSize(s, &advance, &top, &height);
  EXPECT_GT(advance, 0);
  EXPECT_GT(top, 0);
  EXPECT_GE(height, top);
  // A paragraph in the start font, with the window colour as the shade base.
  s.colour = 32;
  LogicalPoint r{};
  JustifyTextInBox(r, s, {400, 400}, {12000, 4000}, 0x30, "Flying Officer Smith reports for duty at the aerodrome.");
  int inked = 0;
  for (std::uint8_t p : frame) inked += p >= 32 && p < 48;
  EXPECT_GT(inked, 100);
  PlacePointer(s, 0, 1, 8000, 8000);
  DrawPointer(s, PointerImageData(s, 1), 0);
  EXPECT_EQ(frame[200 * 640 + 200], 0);  // the arrow's outline at its hotspot
  RestorePointer(s, 0);
  ReleasePointer(s);
  ReleaseFont(s);
}

TEST_F(SampleGraphics, TextsPrintByReference) {
  ScreenRecord s;
  std::vector<std::uint8_t> frame;
  MemoryScreen(s, frame);
  LoadStartFont(s);
  ASSERT_NE(s.currentFont, nullptr);
  s.colour = 32;
  TextSystemInit(TEXTSYSTEM);
  auto inked = [&] {
    int n = 0;
    for (std::uint8_t p : frame) n += p >= 32 && p < 48;
    return n;
  };
  const LogicalPoint at{400, 400}, box{12000, 4000};
  LogicalPoint r{};

  // A stored text without parameters, straight from its page, either way.
  PrintSnip0(r, s, at, box, 0x30, TEXT_CONTINUE);
  const int once = inked();
  EXPECT_GT(once, 20);
  std::fill(frame.begin(), frame.end(), 0);
  PrintTextRef(r, s, at, box, 0x30, TEXT_CONTINUE);
  EXPECT_EQ(inked(), once);

  // A built text is printed and, being temporary, given back.
  const TextRef built = TempString(TEXTSYSTEM, "Patrol the lines at dawn.");
  std::fill(frame.begin(), frame.end(), 0);
  PrintTextRef(r, s, at, box, 0x30, built);
  EXPECT_GT(inked(), 20);
  EXPECT_EQ(TEXTSYSTEM.indirect[0].textstarters[built & 0xFF], nullptr);

  // What each entry refuses (a fatal error leaves the file manager reset).
  EXPECT_EQ(FatalText([&] { PrintTextRef(r, s, at, box, 0x30, TEXT_SAVED); }),
            "TextRef var input to print (0700) was not simple type!");
  const TextRef another = TempString(TEXTSYSTEM, "x");
  EXPECT_EQ(
      FatalText([&] { PrintSnip0(r, s, at, box, 0x30, another); }), "Input to print was not actually Snip0! (" + [&] {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", another);
        return std::string(hex);
      }() + ")");
  TextSystemInit(TEXTSYSTEM);
  ReleasePointer(s);
  ReleaseFont(s);
}

}  // namespace
