// Set-up: the two- and three-page layouts, a refused wide scan line, the
// display-start method chosen by the timing of the two BIOS calls, the CRTC
// probe, and the timing loops across a long call and midnight.
#include "hardvesa/vesafixture.h"

namespace {

using namespace vesatest;

class SetupTest : public VesaFixture {};

TEST_F(SetupTest, ThreePagesOf640By480SitSideBySideOnAWideScanLine) {
  const vesa::ScreenRecord s = SetUpScreen(3);
  EXPECT_EQ(dos::headless::ModeSets(), std::vector<std::uint16_t>{0x4101});
  EXPECT_EQ(+s.bufferingMode, 3);
  EXPECT_EQ(+s.pitch, 1920);
  EXPECT_EQ(+s.pageSize, 10240u);  // 2560, then 1920 four times
  EXPECT_EQ(+s.page1Line, 5);
  EXPECT_EQ(+s.page1Column, 640);
  EXPECT_EQ(+s.modeWord, vesa::StartPlain);
  EXPECT_EQ(dos::headless::ScanLineBytes(), 1920u);

  const auto wide = Calls(0x4F06);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(dos::Low8(wide[0].in.ebx), 2);
  EXPECT_EQ(dos::Low16(wide[0].in.ecx), 1920);

  const auto maps = dos::headless::Mappings();
  ASSERT_EQ(maps.size(), 1u);
  EXPECT_EQ(maps[0].physical, physical_);
  EXPECT_EQ(maps[0].size, 942080u);
  EXPECT_EQ(+s.frameBuffer, maps[0].linear);
  EXPECT_EQ(+s.currentPage, 1);
  EXPECT_EQ(+s.origin, +s.frameBuffer + 10240);
  // Page 0 is on show.
  EXPECT_EQ(dos::headless::DisplayStart(), 0u);
  const auto last = dos::headless::BiosCalls().back();
  EXPECT_EQ(dos::Low16(last.in.eax), 0x4F07);
  EXPECT_EQ(dos::Low16(last.in.ebx), 0);
  EXPECT_EQ(dos::Low16(last.in.ecx), 0);
  EXPECT_EQ(dos::Low16(last.in.edx), 0);
  EXPECT_EQ(dos::headless::Faults(), 0u);
}

TEST_F(SetupTest, TwoPagesLieOneBelowTheOtherWithoutAWideScanLine) {
  const vesa::ScreenRecord s = SetUpScreen(2);
  EXPECT_EQ(+s.bufferingMode, 2);
  EXPECT_EQ(+s.pitch, 640);
  EXPECT_EQ(+s.pageSize, 307200u);
  EXPECT_EQ(+s.page1Line, 480);
  EXPECT_EQ(+s.page1Column, 0);
  const auto lengths = Calls(0x4F06);
  ASSERT_EQ(lengths.size(), 1u);  // only the two-page length
  EXPECT_EQ(dos::Low16(lengths[0].in.ecx), 640);
  ASSERT_EQ(dos::headless::Mappings().size(), 1u);
  EXPECT_EQ(dos::headless::Mappings()[0].size, 620800u);
  EXPECT_EQ(+s.origin, +s.frameBuffer + 307200);
}

TEST_F(SetupTest, ARefusedOrChangedWideScanLineLeavesTwoPages) {
  struct Case {
    const char* what;
    std::uint16_t ax, cx;
  };
  const Case cases[] = {
      {"refused", 0x024F, 0},
      {"failed", 0x014F, 1920},
      {"another length", 0x004F, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dos::headless::Reset();
    Start();
    dos::headless::QueueScanLineAnswer(c.ax, c.cx);
    const vesa::ScreenRecord s = SetUpScreen(3);
    EXPECT_EQ(+s.bufferingMode, 2);
    EXPECT_EQ(+s.pitch, 640);
    EXPECT_EQ(+s.pageSize, 307200u);
    EXPECT_EQ(+s.page1Line, 480);
    // The two-page length was set after the refusal.
    const auto lengths = Calls(0x4F06);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_EQ(dos::Low16(lengths[1].in.ecx), 640);
    EXPECT_EQ(dos::headless::ScanLineBytes(), 640u);
    EXPECT_EQ(dos::headless::Mappings()[0].size, 620800u);
  }
}

TEST_F(SetupTest, TheTimingOfTheTwoDisplayStartCallsChoosesTheMethod) {
  struct Case {
    std::uint16_t pages;
    std::uint32_t plain, inRetrace;
    std::uint16_t method;
    std::uint16_t line, column;  // page 1's display start afterwards
  };
  const Case cases[] = {
      {2, kSlow, kFast, vesa::StartPlain, 480, 0},
      {2, kSlow, kSlow, vesa::StartPlain, 480, 0},
      {2, kFast, kSlow, vesa::StartInRetrace, 480, 0},
      {2, kFast, kFast, vesa::StartThenWait, 480, 0},
      {3, kFast, kSlow, vesa::StartPlain, 5, 640},
      {3, kFast, kFast, vesa::StartPlain, 5, 640},
      {3, kSlow, kFast, vesa::StartInRetrace, 5, 640},
      // Both wait: the CRTC start address is written directly, v = 10240 / 4 / 256.
      {3, kSlow, kSlow, vesa::StartPlain, 0, 10 * 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages, costs " << c.plain << "/" << c.inRetrace);
    dos::headless::Reset();
    Start();
    Costs(c.plain, c.inRetrace);
    const vesa::ScreenRecord s = SetUpScreen(c.pages);
    EXPECT_EQ(+s.modeWord, c.method);
    EXPECT_EQ(+s.page1Line, c.line);
    EXPECT_EQ(+s.page1Column, c.column);
    // The counts went up by 8 a call from 80 and from 0; a slow call fits
    // well under 50 times in the measured ticks.
    const auto plain = StartCalls(0x00);
    const auto retrace = StartCalls(0x80);
    ASSERT_GE(plain.size(), 2u);
    EXPECT_EQ(dos::Low16(plain[0].in.ecx), 88);
    EXPECT_EQ(dos::Low16(plain[0].in.edx), 88);
    ASSERT_GE(retrace.size(), 1u);
    EXPECT_EQ(dos::Low16(retrace[0].in.ecx), 8);
    const std::size_t measuredPlain = plain.size() - 1;  // the last shows page 0
    EXPECT_EQ(measuredPlain > 52, c.plain == kFast) << measuredPlain << " plain calls";
  }
}

TEST_F(SetupTest, TheOneLineSaysSizeDepthPagesPitchAndStartMethodInWords) {
  struct Case {
    std::uint16_t pages;
    std::uint32_t plain, inRetrace;
    const char* line;
  };
  const Case cases[] = {
      {2, kFast, kSlow, "640 x 480, 8 bits, two pages, pitch 640 bytes, display start set in retrace"},
      {2, kFast, kFast, "640 x 480, 8 bits, two pages, pitch 640 bytes, display start set, then a retrace wait"},
      {3, kFast, kSlow, "640 x 480, 8 bits, three pages, pitch 1920 bytes, display start set"},
      {3, kSlow, kSlow, "640 x 480, 8 bits, three pages, pitch 1920 bytes, display start through the CRTC"},
  };
  for (const Case& c : cases) {
    dos::headless::Reset();
    Start();
    Costs(c.plain, c.inRetrace);
    EXPECT_EQ(vesa::DescribeSetup(SetUpScreen(c.pages)), c.line);
  }
}

TEST_F(SetupTest, TheProbeFindsThePagesInTheCrtcStartAddressAndPresentWritesItsHighByte) {
  Costs(kSlow, kSlow);
  vesa::ScreenRecord s = SetUpScreen(3);
  ASSERT_EQ(+s.page1Line, 0);
  ASSERT_EQ(+s.page1Column, 2560);
  // The probe's steps: 0, page 1, page 2 through the BIOS in retrace, then
  // the CRTC written directly and read back through the BIOS.
  const auto inRetrace = StartCalls(0x80);
  ASSERT_GE(inRetrace.size(), 3u);
  const auto* probe = &inRetrace[inRetrace.size() - 3];
  EXPECT_EQ(dos::Low16(probe[0].in.edx), 0);
  EXPECT_EQ(dos::Low16(probe[1].in.edx), 5);
  EXPECT_EQ(dos::Low16(probe[1].in.ecx), 640);
  EXPECT_EQ(dos::Low16(probe[2].in.edx), 10);
  EXPECT_EQ(dos::Low16(probe[2].in.ecx), 1280);
  EXPECT_EQ(StartCalls(0x01).size(), 1u);

  // Each present of page k writes start address high k * v and low 0, and
  // makes no BIOS call.
  for (std::uint16_t k : {1, 2, 0}) {
    SCOPED_TRACE(k);
    dos::headless::ClearRecords();
    vesa::Slots().present(s);
    const auto writes = dos::headless::PortWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(+writes[0].port, dos::VGA_CRTC_INDEX);
    EXPECT_EQ(+writes[0].width, 2);
    EXPECT_EQ(+writes[0].value, (k * 10) << 8 | 0x0C);
    EXPECT_EQ(+writes[1].value, 0x000D);
    EXPECT_EQ(dos::headless::BiosCallCount(), 0u);
    EXPECT_EQ(dos::headless::DisplayStart(), k * 10240u);
  }
}

TEST_F(SetupTest, AFailedProbeKeepsTheBiosDisplayStart) {
  Costs(kSlow, kSlow);
  dos::headless::SetDisplayStartInCrtc(false);
  vesa::ScreenRecord s = SetUpScreen(3);
  EXPECT_EQ(+s.modeWord, vesa::StartPlain);
  EXPECT_EQ(+s.page1Line, 5);
  EXPECT_EQ(+s.page1Column, 640);
  vesa::Slots().present(s);
  EXPECT_EQ(dos::headless::DisplayStart(), 10240u);
}

// The measured loops end once four ticks have passed, however the count gets
// there: a call that takes longer than a tick steps over t + 4, and at
// midnight the count starts again from 0.
TEST_F(SetupTest, TheTimingEndsAcrossALongCallAndAcrossMidnight) {
  struct Case {
    const char* what;
    std::uint32_t startTick;
    std::uint32_t plain, inRetrace;
  };
  const Case cases[] = {
      {"a call of two and a half ticks", 100, kSlow, kTick * 5 / 2},
      {"midnight", dos::TICKS_PER_DAY - 2, kSlow, kSlow},
      {"a long call over midnight", dos::TICKS_PER_DAY - 2, kTick * 5 / 2, kSlow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dos::headless::Reset();
    dos::headless::SetStartTick(c.startTick);
    Start();
    Costs(c.plain, c.inRetrace);
    const vesa::ScreenRecord s = SetUpScreen(2);
    EXPECT_EQ(+s.modeWord, vesa::StartPlain);
    // Few calls fit; none ran on past the four ticks.
    for (std::uint8_t bl : {0x00, 0x80}) {
      EXPECT_LE(StartCalls(bl).size(), 40u) << int{bl};
      EXPECT_GE(StartCalls(bl).size(), 1u) << int{bl};
    }
  }
}

TEST_F(SetupTest, EveryBiosCallRunsOnTheWorkAreaStack) {
  vesa::ScreenRecord s = SetUpScreen(3);
  vesa::Slots().present(s);
  const std::uint16_t segment = static_cast<std::uint16_t>(s.deviceWorkBuffer >> 4);
  ASSERT_EQ(+s.deviceWorkBuffer % 16, 0u);
  ASSERT_LT(+s.deviceWorkBuffer, 0x100000u);
  for (const auto& c : dos::headless::BiosCalls()) {
    ASSERT_EQ(c.interrupt, 0x10);
    ASSERT_EQ(+c.in.ss, segment);
    ASSERT_EQ(+c.in.sp, 0x1400);
    ASSERT_EQ(+c.in.es, segment);
    ASSERT_EQ(+c.in.ds, segment);
    ASSERT_EQ(+c.in.fs, segment);
    ASSERT_EQ(+c.in.gs, segment);
  }
  EXPECT_EQ(dos::headless::Faults(), 0u);
}

TEST_F(SetupTest, ReleaseFreesTheMappingAndASecondSetUpStartsAgain) {
  vesa::ScreenRecord s = SetUpScreen(3);
  vesa::Slots().clearScreenPointer(s);
  EXPECT_EQ(+s.origin, 0u);
  EXPECT_TRUE(dos::headless::Mappings().empty());

  ASSERT_TRUE(vesa::PrepareScreenRecord(0x101, 2, &s));
  vesa::Slots().setupScreen(s);
  EXPECT_EQ(dos::headless::Mappings().size(), 1u);
  EXPECT_EQ(+s.pageSize, 307200u);
  EXPECT_EQ(+s.origin, +s.frameBuffer + 307200);
}

}  // namespace
