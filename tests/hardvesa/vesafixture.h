// The module on a fresh headless DOS machine: a record filled by the caller's
// side for a mode and a page count, and the machine's costs set per test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "hardvesa/vesahost.h"
#include "platform/doshost.h"
#include "platform/doshostheadless.h"

namespace vesatest {

inline constexpr std::uint32_t kTick = 65536;  // subticks
// A display-start call that returns at once, and one that takes a tenth of a
// tick (so that fewer than 50 fit in the measured ticks).
inline constexpr std::uint32_t kFast = kTick / 4096;
inline constexpr std::uint32_t kSlow = kTick / 10;

class VesaFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::headless::Reset();
    Start();
  }
  void TearDown() override { dos::Stop(); }

  void Start() {
    std::string why;
    ASSERT_TRUE(dos::Start(true, &why)) << why;
  }

  static void Costs(std::uint32_t plain, std::uint32_t inRetrace) {
    dos::headless::Costs c = dos::headless::DefaultCosts();
    c.setDisplayStart = plain;
    c.setDisplayStartInRetrace = inRetrace;
    dos::headless::SetCosts(c);
  }

  // A record for VESA mode 0x101 (640 x 480 x 8) set up through the slots.
  vesa::ScreenRecord SetUpScreen(std::uint16_t pages, std::uint16_t mode = 0x101) {
    vesa::ScreenRecord s{};
    EXPECT_TRUE(vesa::PrepareScreenRecord(mode, pages, &s));
    physical_ = s.frameBuffer;
    vesa::Slots().setupScreen(s);
    return s;
  }

  // The 4F07h calls since the records were last cleared.
  static std::vector<dos::headless::BiosCall> StartCalls(std::uint8_t bl) {
    std::vector<dos::headless::BiosCall> out;
    for (const auto& c : dos::headless::BiosCalls())
      if (dos::Low16(c.in.eax) == 0x4F07 && dos::Low8(c.in.ebx) == bl) out.push_back(c);
    return out;
  }

  static std::vector<dos::headless::BiosCall> Calls(std::uint16_t ax) {
    std::vector<dos::headless::BiosCall> out;
    for (const auto& c : dos::headless::BiosCalls())
      if (dos::Low16(c.in.eax) == ax) out.push_back(c);
    return out;
  }

  std::uint32_t physical_ = 0;
};

}  // namespace vesatest
