// The module's code block: the markers where a binder looks for them, the
// six entries with slot 4's of 20 bytes, and calls that follow the entries.
#include <cstring>
#include <string>
#include <vector>

#include "hardvesa/vesafixture.h"

namespace {

using namespace vesatest;

std::string Text(std::size_t offset, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(vesa::CodeBlock()) + offset, n);
}

TEST(CodeBlockTest, MarkersAndEntriesStandWhereABinderLooks) {
  EXPECT_STREQ(vesa::HardpubIdentity(), "TOVAKLIBC:hardware\\hardpubSep 25 1997");
  const std::uint8_t* b = vesa::CodeBlock();
  const std::size_t size = vesa::CodeBlockSize();
  EXPECT_EQ(Text(0, 17), std::string("TOVAKLIBHEADCODE\0", 17));

  // The 15 bytes before slot 0's entry: the head marker's last 11 letters,
  // its zero byte, a return and two filler bytes.
  const std::size_t slot0 = vesa::SlotEntryOffset(0);
  EXPECT_EQ(Text(slot0 - 15, 12), std::string("LIBHEADCODE\0", 12));
  EXPECT_EQ(b[slot0 - 3], 0xC3);

  // Entries of 8 bytes but slot 4's, of 20.
  const std::size_t sizes[] = {8, 8, 8, 8, 20, 8};
  for (std::size_t n = 0; n < 6; ++n) EXPECT_EQ(vesa::SlotEntryOffset(n + 1) - vesa::SlotEntryOffset(n), sizes[n]) << n;

  // The first "TOVA" after slot 0's entry is the real-code marker, 60 bytes on.
  std::size_t tova = slot0;
  while (tova + 4 <= size && std::memcmp(b + tova, "TOVA", 4) != 0) ++tova;
  EXPECT_EQ(tova - slot0, 60u);
  EXPECT_EQ(Text(tova, 17), std::string("TOVAKLIBREALCODE\0", 17));
  EXPECT_EQ(b[tova + 17], 0xC3);
  EXPECT_EQ(Text(size - 17, 17), std::string("TOVAKLIBEXITOVER\0", 17));
}

class CodeBlockCallTest : public VesaFixture {};

TEST_F(CodeBlockCallTest, SlotsRunTheBodyTheirEntryJumpsTo) {
  vesa::ScreenRecord s = SetUpScreen(3);
  std::vector<std::uint8_t> block(vesa::CodeBlock(), vesa::CodeBlock() + vesa::CodeBlockSize());
  const std::uint32_t at = s.frameBuffer + 2 * 1920 + 1;  // page 0 on display
  const std::uint32_t plot[3] = {1, 2, 0x77};
  std::uint32_t result = 0;
  ASSERT_TRUE(vesa::CallSlot(block.data(), block.size(), 4, s, plot, &result));
  EXPECT_EQ(dos::PeekByte(at), 0x77);

  // Slot 0's entry turned to slot 2's body: a call of slot 0 presents.
  const std::size_t e0 = vesa::SlotEntryOffset(0), e2 = vesa::SlotEntryOffset(2);
  auto displacement = [&](std::size_t entry) {
    std::uint32_t d = 0;
    for (int i = 0; i < 4; ++i) d |= static_cast<std::uint32_t>(block[entry + 1 + i]) << (8 * i);
    return d;
  };
  ASSERT_EQ(block[e0], 0xE9);
  const std::uint32_t toBody2 = displacement(e2) + static_cast<std::uint32_t>(e2 - e0);
  for (int i = 0; i < 4; ++i) block[e0 + 1 + i] = static_cast<std::uint8_t>(toBody2 >> (8 * i));
  const std::uint32_t none[3] = {};
  ASSERT_TRUE(vesa::CallSlot(block.data(), block.size(), 0, s, none, &result));
  EXPECT_EQ(+s.currentPage, 2);
  EXPECT_FALSE(dos::headless::Mappings().empty());  // slot 0's own body did not run

  // An entry that leads out of the block, or to no body, runs nothing.
  for (int i = 0; i < 4; ++i) block[e0 + 1 + i] = 0x7F;
  EXPECT_FALSE(vesa::CallSlot(block.data(), block.size(), 0, s, none, &result));
  block[e2] = 0xCC;
  EXPECT_FALSE(vesa::CallSlot(block.data(), block.size(), 2, s, none, &result));
  EXPECT_EQ(+s.currentPage, 2);
  EXPECT_FALSE(vesa::CallSlot(block.data(), block.size(), 6, s, none, &result));
}

}  // namespace
