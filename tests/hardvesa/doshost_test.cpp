// The emulated DOS machine under the module: memory and mappings, the BIOS
// answers the module relies on, the VGA registers, the tick count, and the
// hardvesa program on both backends.
#include <cstdlib>
#include <string>

#include "hardvesa/vesafixture.h"

namespace {

using namespace vesatest;

class DosHostTest : public VesaFixture {};

dos::RealModeRegs Int10(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  dos::RealModeRegs r{};
  r.eax = ax;
  r.ebx = bx;
  r.ecx = cx;
  r.edx = dx;
  dos::SimulateRealModeInterrupt(0x10, 0, 0, r);
  return r;
}

TEST_F(DosHostTest, MappingsCoverTheVideoMemoryOnlyAndStrayReachesAreFaults) {
  std::uint16_t bx = 0xE000, cx = 0;
  ASSERT_TRUE(dos::PhysicalAddressMapping(bx, cx, 0x0010, 0));  // 1 MB
  const std::uint32_t linear = static_cast<std::uint32_t>(bx) << 16 | cx;
  EXPECT_GE(linear, 0x100000u);
  dos::PokeLong(linear + 16, 0x11223344);
  EXPECT_EQ(dos::headless::VideoMemory()[16], 0x44);
  EXPECT_EQ(dos::headless::Faults(), 0u);

  EXPECT_EQ(dos::PeekByte(linear + 0x100000), 0);  // past the mapping
  dos::PokeByte(0xFFFFFFFF, 1);
  EXPECT_EQ(dos::PeekLong(0xFFFFE), 0u);  // across the end of conventional memory
  EXPECT_EQ(dos::headless::Faults(), 3u);

  // Beyond the 4 MB of video memory, or below it: refused, bx:cx left alone.
  std::uint16_t hx = 0xE000, lx = 0;
  EXPECT_FALSE(dos::PhysicalAddressMapping(hx, lx, 0x0041, 0));
  EXPECT_EQ(hx, 0xE000);
  hx = 0x000A;
  EXPECT_FALSE(dos::PhysicalAddressMapping(hx, lx, 0, 0x1000));

  ASSERT_TRUE(dos::FreePhysicalAddressMapping(bx, cx));
  EXPECT_FALSE(dos::FreePhysicalAddressMapping(bx, cx));
  dos::PeekByte(linear);
  EXPECT_EQ(dos::headless::Faults(), 4u);
}

TEST_F(DosHostTest, TheTickCountRunsOnTheClockAndStartsAgainAtMidnight) {
  dos::headless::Reset();
  dos::headless::SetStartTick(dos::TICKS_PER_DAY - 1);
  Start();
  EXPECT_EQ(dos::PeekLong(dos::BIOS_TICK_COUNT), dos::TICKS_PER_DAY - 1);
  EXPECT_EQ(dos::PeekByte(dos::BIOS_MIDNIGHT_FLAG), 0);
  dos::headless::AdvanceSubticks(2 * kTick);
  EXPECT_EQ(dos::PeekLong(dos::BIOS_TICK_COUNT), 1u);
  EXPECT_EQ(dos::PeekByte(dos::BIOS_MIDNIGHT_FLAG), 1);
}

TEST_F(DosHostTest, DisplayStartAndCrtcStartAddressAreOneRegister) {
  ASSERT_EQ(dos::Low16(Int10(0x4F02, 0x4101).eax), 0x004F);
  ASSERT_EQ(dos::Low16(Int10(0x4F06, 2, 1920).ecx), 1920);
  // Line 5, column 640 of a 1920-byte line: byte 10240, CRTC address 0x0A00.
  Int10(0x4F07, 0, 640, 5);
  EXPECT_EQ(dos::headless::Crtc(0x0C), 0x0A);
  EXPECT_EQ(dos::headless::Crtc(0x0D), 0x00);
  // A direct write moves it, and the BIOS reads it back from there.
  dos::outpw(dos::VGA_CRTC_INDEX, 0x140C);
  const dos::RealModeRegs r = Int10(0x4F07, 1);
  EXPECT_EQ(dos::Low16(r.eax), 0x004F);
  EXPECT_EQ(dos::Low16(r.edx), 10);
  EXPECT_EQ(dos::Low16(r.ecx), 1280);
  dos::outp(dos::VGA_CRTC_INDEX, 0x0C);
  EXPECT_EQ(dos::inp(dos::VGA_CRTC_DATA), 0x14);
  // Past the video memory, or an unknown mode: refused.
  EXPECT_EQ(dos::Low16(Int10(0x4F07, 0, 0, 0xFFFF).eax), 0x014F);
  EXPECT_EQ(dos::Low16(Int10(0x4F02, 0x4199).eax), 0x014F);
  EXPECT_EQ(dos::headless::ModeSets(), (std::vector<std::uint16_t>{0x4101, 0x4199}));
  EXPECT_EQ(dos::headless::CurrentMode(), 0x101);
}

TEST_F(DosHostTest, ScanLineLengthsFollowTheBiosRules) {
  Int10(0x4F02, 0x4111);  // 640 x 480 x 16
  struct Case {
    std::uint8_t bl;
    std::uint16_t cx;
    std::uint16_t ax, bxBytes, cxPixels;
  };
  const Case cases[] = {
      {2, 3840, 0x004F, 3840, 1920},  // in bytes: answers pixels
      {0, 1000, 0x004F, 2000, 1000},  // in pixels
      {2, 1000, 0x024F, 0, 0},        // shorter than the mode's width
      {2, 9000, 0x024F, 0, 0},        // longer than the BIOS allows
      {1, 0, 0x004F, 2000, 1000},     // get: the last accepted length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.bl} << " " << c.cx);
    const dos::RealModeRegs r = Int10(0x4F06, c.bl, c.cx);
    EXPECT_EQ(dos::Low16(r.eax), c.ax);
    if (c.ax != 0x004F) continue;
    EXPECT_EQ(dos::Low16(r.ebx), c.bxBytes);
    EXPECT_EQ(dos::Low16(r.ecx), c.cxPixels);
  }
}

TEST_F(DosHostTest, ARealModeStackOutsideConventionalMemoryIsRefused) {
  dos::RealModeRegs r{};
  r.eax = 0x4F02;
  r.ebx = 0x4101;
  r.ss = 0xFFFF;
  r.sp = 0xFFF0;
  EXPECT_FALSE(dos::SimulateRealModeInterrupt(0x10, 0, 0, r));
  EXPECT_EQ(dos::headless::CurrentMode(), 0);
  EXPECT_EQ(dos::headless::Faults(), 1u);
}

TEST_F(DosHostTest, DosMemoryBlocksAreParagraphAlignedBelow640K) {
  std::uint16_t a = 0, b = 0, sel = 0;
  ASSERT_TRUE(dos::AllocateDosMemory(320, &a, &sel));
  ASSERT_TRUE(dos::AllocateDosMemory(1, &b, &sel));
  EXPECT_EQ(b, a + 320);
  EXPECT_FALSE(dos::AllocateDosMemory(0xA000, &b, &sel));
}

TEST(HardvesaProgramTest, SetsTheModuleUpOnBothBackendsAndEnds) {
  const std::string program = std::string(SKYDUEL_TEST_BIN_DIR) + "/hardvesa";
  for (const char* env : {"SKYDUEL_HEADLESS=1", "SKYDUEL_HEADLESS=0"}) {
    SCOPED_TRACE(env);
    const std::string command = std::string("env ") + env + " " + program + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
}

}  // namespace
