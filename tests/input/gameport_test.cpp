// The two game-port plug-ins on a scripted port: the digital pad's frames
// and bounded waits, the analogue stick's timing of its lines.
#include <vector>

#include "input/devicefixture.h"

namespace {

// Pulses from sampled bits s0, s1, ... (three a pulse, bit 5 first).
std::vector<UByte> Pulses(const std::vector<bool>& s) {
  std::vector<UByte> p((s.size() + 2) / 3, 0);
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i]) p[i / 3] = static_cast<UByte>(p[i / 3] | 1u << (i % 3));
  return p;
}

// A 16-pulse stick frame built from the field table: buttons sent inverted.
std::vector<UByte> StickFrame(unsigned buttons, unsigned x, unsigned y, unsigned throttle, unsigned rudder,
                              unsigned hat) {
  std::vector<bool> s(48, false);
  auto put = [&](int at, int bits, unsigned v) {
    for (int i = 0; i < bits; ++i) s[at + i] = (v >> i) & 1;
  };
  put(0, 4, ~buttons & 0xF);
  put(4, 1, ~(buttons >> 4) & 1);
  put(9, 10, x);
  put(19, 10, y);
  put(30, 6, throttle);
  put(36, 6, rudder);
  put(42, 4, hat);
  return Pulses(s);
}

class DigStickTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Bind(PluginPath("digstick"));
    ASSERT_TRUE(Initialise());
  }
};

TEST_F(DigStickTest, SixteenPulseFramesGiveTheStick) {
  EXPECT_EQ(slot_.activeaxes, Uses({0, 1}));
  gameport::headless::SetPad(StickFrame(0, 1023, 0, 0, 32, 0));
  Read(Uses({0, 1}), nullptr);
  EXPECT_EQ(slot_.activeaxes, Uses({0, 1, 2, 3}));
  EXPECT_EQ(V(axes_[AU_AILERON].position), 32705);
  EXPECT_EQ(V(axes_[AU_ELEVATOR].position), -32767);
  EXPECT_EQ(V(axes_[AU_THROTTLE].position), 32766);
  EXPECT_EQ(V(axes_[AU_RUDDER].position), 1);  // 32 x 1024 - 32767
  EXPECT_EQ(DeviceWord(slot_, 0), 0u);
  gameport::headless::SetPad(StickFrame(0x11, 512, 512, 63, 0, 0));
  EXPECT_TRUE(Read(Uses({0}), nullptr));
  EXPECT_EQ(V(axes_[AU_THROTTLE].position), 573);
  EXPECT_EQ(V(axes_[AU_RUDDER].position), -32767);
  EXPECT_EQ(DeviceWord(slot_, 0), 0x101u);  // button 1, and button 5 on bit 8
  // Interrupts are off for the whole frame.
  EXPECT_EQ(gameport::headless::ReadsWithInterrupts(), 0u);
  EXPECT_GT(gameport::headless::Reads(), 0u);
}

TEST_F(DigStickTest, HatCodesAndOutOfRangeCodes) {
  struct Case {
    unsigned hat;
    ULong word;
  } cases[] = {{0, 0},        {1, 1u << 7},  {3, 1u << 6}, {5, 1u << 5}, {7, 1u << 4},
               {2, 1u << 23}, {8, 1u << 20}, {9, 0},       {10, 0},      {15, 0}};
  for (const Case& c : cases) {
    gameport::headless::SetPad(StickFrame(0, 512, 512, 0, 32, c.hat));
    EXPECT_FALSE(Read(Uses({0}), nullptr)) << c.hat;
    EXPECT_EQ(DeviceWord(slot_, 0), c.word) << c.hat;
  }
  // In flight h = 8 holds ROTLEFT.
  KeyTests.ModeIs3D = 1;
  gameport::headless::SetPad(StickFrame(0, 512, 512, 0, 32, 0));
  Read(Uses({0}), &KeyTests);
  gameport::headless::SetPad(StickFrame(0, 512, 512, 0, 32, 8));
  Read(Uses({0}), &KeyTests);
  EXPECT_TRUE(KeyPressedOrHeld(KeyTests, ROTLEFT));
}

TEST_F(DigStickTest, PadFramesOfFiveAndFifteenPulses) {
  // Five pulses: pulse 1 carries inverted 1, 0, 0 (lines 0, 1, 1); the rest idle.
  std::vector<UByte> five = {6, 7, 7, 7, 7};
  gameport::headless::SetPad(five);
  KeyTests.ModeIs3D = 1;
  EXPECT_FALSE(Read(Uses({0, 1}), &KeyTests));
  EXPECT_TRUE(KeyPressedOrHeld(KeyTests, ELEVATOR_FORWARD));
  EXPECT_EQ(DeviceWord(slot_, 0), 1u << 16);
  EXPECT_EQ(V(axes_[AU_AILERON].position), AXIS_NOVALUE);
  // Pulse 2 bit 5 low: w bit 3 (button word bit 19); pulse 2 bits 6, 7 low: w 4, 5 (bits 0, 1).
  five = {7, 0, 7, 7, 7};
  gameport::headless::SetPad(five);
  EXPECT_TRUE(Read(Uses({0, 1}), &KeyTests));
  EXPECT_EQ(DeviceWord(slot_, 0), (1u << 19) | 0x3u);
  EXPECT_FALSE(KeyPressedOrHeld(KeyTests, ELEVATOR_FORWARD));
  // Fifteen pulses: only bit 5, w bit i from pulse i + 1.
  std::vector<UByte> fifteen(15, 7);
  fifteen[4] = 6;   // w bit 4: button word bit 0
  fifteen[13] = 6;  // w bit 13: button word bit 13
  gameport::headless::SetPad(fifteen);
  EXPECT_TRUE(Read(Uses({0, 1}), nullptr));
  EXPECT_EQ(DeviceWord(slot_, 0), 0x1u | (1u << 13));
}

TEST_F(DigStickTest, NoValidFrameChangesNothingAndNeverStalls) {
  gameport::headless::SetPad(StickFrame(1, 512, 512, 0, 32, 0));
  Read(Uses({0}), nullptr);
  const ULong word = DeviceWord(slot_, 0);
  const SWord x = axes_[0].position;
  struct Case {
    const char* what;
    std::vector<UByte> bytes;
    UByte idle;
  } cases[] = {
      {"no device: the clock never falls", {}, 0xF0},
      {"a clock stuck low", {0x00}, 0x00},
      {"four pulses", {}, 0},
  };
  cases[2].bytes.clear();
  for (const Case& c : cases) {
    if (std::string(c.what) == "four pulses") {
      gameport::headless::SetPad({7, 7, 7, 7});
    } else {
      gameport::headless::SetRaw(c.bytes, c.idle);
    }
    const std::uint64_t before = gameport::headless::Reads();
    EXPECT_FALSE(Read(Uses({0}), nullptr)) << c.what;
    EXPECT_LT(gameport::headless::Reads() - before, 20000u) << c.what;
    EXPECT_EQ(DeviceWord(slot_, 0), word) << c.what;
    EXPECT_EQ(V(axes_[0].position), x) << c.what;
  }
  // Nothing to calibrate.
  PreCalib();
  EXPECT_EQ(table_[0][0], 0xFF);
  EXPECT_EQ(table_[0][3], 0xFF);
}

class AnaStickTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Bind(PluginPath("anastick"));
    ASSERT_TRUE(Initialise());
    EXPECT_EQ(slot_.devicename, 36);
  }
  // Raw bytes after each write, then lines low and buttons up.
  void Samples(const std::vector<UByte>& s) { gameport::headless::SetRaw(s, 0xF0); }
  static std::vector<UByte> Run(std::initializer_list<std::pair<UByte, int>> runs) {
    std::vector<UByte> v;
    for (auto [b, n] : runs) v.insert(v.end(), n, b);
    return v;
  }
};

TEST_F(AnaStickTest, ALineHighAtThe21stReadCountsFromTheStart) {
  slot_.activeaxes = Uses({0, 1});
  PreCalib();
  // Y rises late (read 4) and falls at read 31; X falls at read 51.
  Samples(Run({{0xF1, 3}, {0xF3, 27}, {0xF1, 20}}));
  Centre(Uses({0, 1}));
  EXPECT_EQ(V(axes_[1].centre), 29);
  EXPECT_EQ(V(axes_[0].centre), 48);
}

TEST_F(AnaStickTest, OnlyBYInUseTimesOnlyThatLine) {
  SetDeviceAxisUse(slot_, 0, 0xFF);
  SetDeviceAxisUse(slot_, 1, 0xFF);
  SetDeviceAxisUse(slot_, 2, 0xFF);
  SetDeviceAxisUse(slot_, 3, AU_THROTTLE);
  axes_[AU_THROTTLE].status = AE_MED;
  // Stick A stays high far longer than B-Y.
  Samples(Run({{0xFB, 30}, {0xF3, 200}}));
  const std::uint64_t before = gameport::headless::Reads();
  Centre(Uses({AU_THROTTLE}));
  EXPECT_EQ(gameport::headless::Reads() - before, 31u);
  EXPECT_EQ(V(axes_[AU_THROTTLE].centre), 29);
}

TEST_F(AnaStickTest, TheWalkStopsAtASampleOfZero) {
  slot_.activeaxes = Uses({0, 1});
  PreCalib();
  // All buttons held and both lines low at read 9; X high again after it
  // (a walk going on would time X to the read-21 fall: 17).
  Samples(Run({{0x03, 8}, {0x00, 1}, {0x01, 11}, {0x00, 1}}));
  EXPECT_TRUE(Centre(Uses({0, 1})));  // held buttons confirm
  EXPECT_EQ(V(axes_[0].centre), 7);
  EXPECT_EQ(V(axes_[1].centre), 7);
}

TEST_F(AnaStickTest, CentringNeedsMoreThanFortyCounts) {
  slot_.activeaxes = Uses({0, 1});
  PreCalib();
  struct Step {
    std::uint32_t reads;
    SWord position;
  } steps[] = {{101, 0}, {141, 0}, {142, 32767}};
  for (const Step& s : steps) {
    const std::uint32_t lines[4] = {s.reads, s.reads, 0, 0};
    gameport::headless::SetAnalogue(lines, 0);
    Centre(Uses({0}));
    EXPECT_EQ(V(axes_[0].position), s.position) << s.reads;
  }
  // A line that never falls gets the count reached at the end.
  const std::uint32_t never[4] = {gameport::internal::kLineNever, 50, 0, 0};
  gameport::headless::SetAnalogue(never, 0x1);
  axes_[0].status = AE_MED;
  EXPECT_TRUE(Centre(Uses({0})));
  EXPECT_GE(V(axes_[0].centre), 4990);
}

}  // namespace
