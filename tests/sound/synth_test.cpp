// The sdl backend's music synthesiser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audiobackend.h"
#include "platform/audiosynth.h"

namespace {

using ail::internal::MusicSynth;

struct Message {
  int at;  // frame it comes before
  int status, channel, data1, data2;
};

// A tune over several sequences' channels: programs chosen before and while
// notes sound on the channel, a program first chosen in the middle, the drum
// channels of the first and second sequence, bends, controllers and
// pressure, and notes left to ring out after a program change.
const Message kTune[] = {
    {0, 0xC0, 0, 19, 0},      {0, 0xB0, 0, 7, 110},    {0, 0x90, 0, 60, 100},    {0, 0xC0, 1, 33, 0},
    {0, 0x90, 1, 36, 90},     {0, 0x90, 9, 36, 127},   {2205, 0x90, 9, 42, 100}, {4410, 0x90, 25, 38, 110},
    {6000, 0xE0, 0, 0, 80},   {8000, 0xC0, 0, 56, 0},  {8000, 0x90, 0, 67, 96},  {9000, 0x80, 0, 60, 0},
    {11025, 0xC0, 17, 73, 0}, {11025, 0x90, 17, 72, 80}, {12000, 0xB0, 17, 10, 20}, {13000, 0xD0, 17, 60, 0},
    {14000, 0xA0, 17, 72, 50}, {15000, 0xC0, 200, 48, 0}, {15000, 0x90, 200, 55, 120}, {16000, 0x80, 1, 36, 0},
    {17000, 0xC0, 1, 0, 0},   {17000, 0x90, 1, 48, 100}, {20000, 0x80, 0, 67, 0},  {22050, 0x80, 17, 72, 0},
    {22050, 0xC0, 17, 127, 0}, {22050, 0x90, 17, 60, 127}, {30000, 0x80, 200, 55, 0}, {33075, 0x80, 1, 48, 0},
    {33075, 0x80, 17, 60, 0},
};
constexpr int kFrames = 44100;

std::vector<std::int16_t> Play(MusicSynth& synth) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(kFrames) * 2);
  int done = 0;
  for (const Message& m : kTune) {
    if (m.at > done) {
      synth.Render(out.data() + static_cast<std::size_t>(done) * 2, m.at - done);
      done = m.at;
    }
    synth.Event(m.status, m.channel, m.data1, m.data2);
  }
  // The rest in the audio callback's blocks, the last one short.
  while (done < kFrames) {
    const int n = std::min(1024, kFrames - done);
    synth.Render(out.data() + static_cast<std::size_t>(done) * 2, n);
    done += n;
  }
  return out;
}

// The synthesiser is made when music first starts rather than when the MIDI
// driver opens, so a tune always begins on a new one: it must then come out
// the same to the last bit whenever it is played. (On a synthesiser that has
// run for a while the reverb's modulation is elsewhere in its cycle, so the
// same tune differs in the last bits with how long it idled before.)
TEST(MusicSynth, ATuneOnANewSynthesiserComesOutTheSameEveryTime) {
  const std::string font = ail::internal::MusicSoundFont();
  if (font.empty()) GTEST_SKIP() << "no General MIDI soundfont is installed";
  std::string why;
  auto first = MusicSynth::Open(font, 44100, &why);
  ASSERT_NE(first, nullptr) << why;
  EXPECT_EQ(MusicSynth::Alive(), 1);
  const std::vector<std::int16_t> a = Play(*first);
  auto second = MusicSynth::Open(font, 44100, &why);
  ASSERT_NE(second, nullptr) << why;
  EXPECT_EQ(MusicSynth::Alive(), 2);
  const std::vector<std::int16_t> b = Play(*second);
  // Music was made: most of the second is not silent, on both sides.
  int loud = 0;
  for (std::size_t i = 0; i < a.size(); i += 2) loud += (a[i] > 200 || a[i] < -200) && (a[i + 1] > 200 || a[i + 1] < -200);
  EXPECT_GT(loud, kFrames / 4);
  ASSERT_EQ(a.size(), b.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  EXPECT_EQ(differ, 0u);
  first.reset();
  EXPECT_EQ(MusicSynth::Alive(), 1);
  second.reset();
  EXPECT_EQ(MusicSynth::Alive(), 0);
}

TEST(MusicSynth, AFontThatCannotBeLoadedIsNoSynthesiser) {
  std::string why;
  for (const char* font : {"", "/nonexistent/font.sf2", "/proc/self/status"}) {
    EXPECT_EQ(MusicSynth::Open(font, 44100, &why), nullptr) << font;
    EXPECT_NE(why.find("soundfont"), std::string::npos) << why;
    why.clear();
  }
}

}  // namespace
