// The pages after set-up: the present's cycle of shown and drawn pages, the
// pixel plot and the rectangle copy on the page on display, the palette.
#include <cstring>

#include "hardvesa/vesafixture.h"

namespace {

using namespace vesatest;

class PagesTest : public VesaFixture {};

TEST_F(PagesTest, ThreePagesCycleThroughTheDisplayStart) {
  vesa::ScreenRecord s = SetUpScreen(3);
  ASSERT_EQ(+s.modeWord, vesa::StartPlain);
  const std::uint32_t base = s.frameBuffer;
  struct Step {
    std::uint32_t shownLine, shownColumn, drawn;
  };
  // Shows 1, 2, 0, 1 and draws into 2, 0, 1, 2.
  const Step steps[] = {{5, 640, 2}, {10, 1280, 0}, {0, 0, 1}, {5, 640, 2}};
  for (const Step& step : steps) {
    dos::headless::ClearRecords();
    vesa::Slots().present(s);
    const auto calls = dos::headless::BiosCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(dos::Low16(calls[0].in.eax), 0x4F07);
    EXPECT_EQ(dos::Low8(calls[0].in.ebx), 0);
    EXPECT_EQ(dos::Low16(calls[0].in.edx), step.shownLine);
    EXPECT_EQ(dos::Low16(calls[0].in.ecx), step.shownColumn);
    EXPECT_EQ(+s.currentPage, step.drawn);
    EXPECT_EQ(+s.origin, base + step.drawn * 10240);
  }
}

TEST_F(PagesTest, TwoPagesInRetraceShowEachPageOnItsLines) {
  Costs(kFast, kSlow);
  vesa::ScreenRecord s = SetUpScreen(2);
  ASSERT_EQ(+s.modeWord, vesa::StartInRetrace);
  // Draw a mark at the top left of page 1, then show it.
  dos::PokeByte(s.origin, 0x5A);
  vesa::Slots().present(s);
  EXPECT_EQ(+s.currentPage, 0);
  EXPECT_EQ(+s.origin, +s.frameBuffer);
  const auto last = dos::headless::BiosCalls().back();
  EXPECT_EQ(dos::Low8(last.in.ebx), 0x80);
  EXPECT_EQ(dos::Low16(last.in.edx), 480);
  const dos::headless::Shown shown = dos::headless::ShownPicture();
  ASSERT_EQ(shown.pixels.size(), 640u * 480u);
  EXPECT_EQ(shown.pixels[0], 0x5A);
}

TEST_F(PagesTest, PlotWritesThePageOnDisplayAndReturnsTheOldByte) {
  vesa::ScreenRecord s = SetUpScreen(3);
  struct Case {
    std::uint16_t drawn;  // the current page index when plotting
    std::uint32_t shownPage;
  };
  // With page index 0 the page on display is the last one.
  const Case cases[] = {{1, 0}, {2, 1}, {0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawn);
    while (s.currentPage != c.drawn) vesa::Slots().present(s);
    const std::uint32_t at = s.frameBuffer + c.shownPage * 10240 + 7 * 1920 + 3;
    dos::PokeByte(at, 0x11);
    // Slot 4 takes the low 16 bits of x and y, and one byte of the colour.
    EXPECT_EQ(vesa::Slots().plotPixel(s, 0x10003, 0x70007, 0xABCD), 0x11u);
    EXPECT_EQ(dos::PeekByte(at), 0xCD);
    EXPECT_EQ(dos::PeekByte(at + 1), 0);
  }
  // The pixel is on show.
  ASSERT_EQ(+s.currentPage, 0);
  EXPECT_EQ(dos::headless::DisplayStart(), 2u * 10240u);
  EXPECT_EQ(dos::headless::ShownPicture().pixels[7 * 640 + 3], 0xCD);
  EXPECT_EQ(dos::headless::Faults(), 0u);
}

TEST_F(PagesTest, CopyRectBringsWholeWordsBackFromThePageOnDisplay) {
  vesa::ScreenRecord s = SetUpScreen(3);
  vesa::Slots().present(s);
  vesa::Slots().present(s);
  ASSERT_EQ(+s.currentPage, 0);  // page 2 is on display
  const std::uint32_t shown = s.frameBuffer + 2 * 10240;
  for (std::uint32_t row = 0; row < 4; ++row)
    for (std::uint32_t x = 0; x < 12; ++x)
      dos::PokeByte(shown + (10 + row) * 1920 + 20 + x, static_cast<std::uint8_t>(1 + row * 16 + x));

  const std::uint32_t destination = s.origin + 10 * 1920 + 20;
  // Ten bytes wide: two whole words a row; three rows.
  EXPECT_TRUE(vesa::Slots().copyRect(s, destination, 10, 3));
  for (std::uint32_t row = 0; row < 4; ++row) {
    for (std::uint32_t x = 0; x < 12; ++x) {
      const std::uint8_t want = row < 3 && x < 8 ? static_cast<std::uint8_t>(1 + row * 16 + x) : 0;
      ASSERT_EQ(dos::PeekByte(destination + row * 1920 + x), want) << row << "," << x;
    }
  }
  // No rows, or a width under one word, copies nothing.
  EXPECT_TRUE(vesa::Slots().copyRect(s, destination + 8, 3, 3));
  EXPECT_TRUE(vesa::Slots().copyRect(s, destination + 8, 12, 0));
  EXPECT_EQ(dos::PeekByte(destination + 8), 0);
  EXPECT_EQ(dos::headless::Faults(), 0u);
}

TEST_F(PagesTest, PaletteGoesToTheDacInSixBitsAndNothingGoesWithoutOne) {
  vesa::ScreenRecord s = SetUpScreen(3);
  for (std::uint32_t i = 0; i < 768; ++i) dos::PokeByte(s.palette + i, static_cast<std::uint8_t>(255 - i % 256));
  dos::headless::ClearRecords();
  vesa::Slots().uploadPalette(s);
  const auto writes = dos::headless::PortWrites();
  ASSERT_EQ(writes.size(), 769u);
  EXPECT_EQ(+writes[0].port, dos::VGA_DAC_WRITE_INDEX);
  EXPECT_EQ(+writes[0].value, 0);
  const std::uint8_t* dac = dos::headless::Dac();
  for (std::uint32_t i = 0; i < 768; ++i) ASSERT_EQ(dac[i], (255 - i % 256) >> 2) << i;

  s.palette = 0;
  dos::headless::ClearRecords();
  vesa::Slots().uploadPalette(s);
  EXPECT_TRUE(dos::headless::PortWrites().empty());
}

}  // namespace
