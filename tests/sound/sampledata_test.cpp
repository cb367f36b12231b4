// The sample data set's sounds and music, as the sound layer reads them.
#include <gtest/gtest.h>

#include "platform/audioheadless.h"
#include "soundkit.h"
#include "sound/soundfixture.h"

namespace {

class SampleDataTest : public SoundTest {};

TEST_F(SampleDataTest, EverySampleLoadsAndEveryMusicSequenceReads) {
  os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, user_);
  GetSet gs;
  ASSERT_TRUE(FileSystemStart(gs));
  Settings.musicVolume = 64;
  Sound.InitSound();
  ASSERT_NE(Sound.digital, nullptr);
  Settings.sampleVolume = 64;
  // The volume list reached the slots: the engine sample is as recorded.
  EXPECT_EQ(Sound.samples[0].volume, 128);
  EXPECT_EQ(Sound.samples[0x11 - 1].volume, 110);
  int samples = 0;
  for (int slot = 0; slot < SAMPLE_SLOTS; ++slot) {
    const FileNum sound = MakeFileNum(SOUND_SAMPLE_DIR, slot + 1);
    if (sound == SOUND_VOLUME_FILE || !FILEMAN.FileExists(sound)) continue;
    FILEMAN.readThisFrame = 0;
    Sound.sampleBudget = 5;
    const int v = Sound.PlaySample(sound, 100, 0);
    ASSERT_GT(v, 0) << std::hex << sound;
    EXPECT_EQ(ail::AIL_sample_playback_rate(Sound.voices[v].handle), 11025);
    Sound.StopVoice(v);
    ++samples;
  }
  EXPECT_GE(samples, 30);
  for (FileNum f : {0x7443, 0x7446, 0x743C, 0x743D, 0x7401, 0x7411, 0x744E})
    EXPECT_TRUE(FILEMAN.FileExists(f)) << std::hex << f;
  // The engines and guns of the aircraft types and every sample the flight
  // plays (the numbers here are the only ones nothing plays), and the pieces
  // the weapons and their effects ask for.
  for (FileNum f = 0x7401; f <= 0x7462; ++f) {
    const bool none = f == 0x7424 || f == 0x7436 || f == 0x743E || f == 0x7441 || f == 0x7442 || f == 0x744C ||
                      f == 0x744D || f == 0x744F || f == 0x7450 || f == 0x7460;
    if (none) continue;
    EXPECT_TRUE(FILEMAN.FileExists(f)) << std::hex << f;
  }
  for (FileNum f : {0x7302, 0x7303, 0x7304, 0x730D, 0x730F, 0x731F})
    EXPECT_TRUE(FILEMAN.FileExists(f)) << std::hex << f;
  {
    // The flight's stingers: the hits ask for sequences up to 4.
    FileBlock stingers(0x7309);
    EXPECT_GE(stingers.Bytes()[20] | stingers.Bytes()[21] << 8, 5);
  }

  // Every sequence of every music file initialises; the base layer carries
  // the bar marks and each theme's awaited value with a cue after it.
  ail::HSEQUENCE q = ail::AIL_allocate_sequence_handle(Sound.midi);
  for (int slot = 0; slot < MUSIC_SLOTS; ++slot) {
    const FileNum file = MakeFileNum(SOUND_MUSIC_DIR, slot + 1);
    if (!FILEMAN.FileExists(file)) continue;
    FileBlock block(file);
    const int count = block.Bytes()[20] | block.Bytes()[21] << 8;
    ASSERT_GE(count, 1);
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(ail::AIL_init_sequence(q, block.Data(), block.Size(), i), 1) << std::hex << file << " " << i;
  }
  static std::vector<int> seen;
  seen.clear();
  FileBlock base(0x7301);
  ASSERT_EQ(ail::AIL_init_sequence(q, base.Data(), base.Size(), 0), 1);
  ail::AIL_register_trigger_callback(q, [](ail::HSEQUENCE, ail::S32, ail::S32 v) { seen.push_back(v); });
  ail::AIL_start_sequence(q);
  ail::headless::AdvanceMusic(10000);
  auto at = [&](int v) { return std::find(seen.begin(), seen.end(), v) - seen.begin(); };
  ASSERT_LT(at(126), static_cast<long>(seen.size()));
  EXPECT_LT(at(126), at(127));
  for (int theme = 4; theme <= 6; ++theme) {
    const long awaited = at(99 + theme - 4);
    ASSERT_LT(awaited + 1, static_cast<long>(seen.size())) << theme;
    EXPECT_GE(seen[static_cast<std::size_t>(awaited + 1)], 51);
    EXPECT_GT(awaited, at(127));  // outside the section
  }
}

// Zero crossings of a stretch of samples: twice its frequency a second.
int Crossings(const std::vector<std::int16_t>& pcm, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i) n += (pcm[i - 1] < 0) != (pcm[i] < 0);
  return n;
}

TEST(SampleSynthesis, AWhistleGlidesAndAFireCracklesTheSameEveryBuild) {
  std::vector<std::int16_t> a, b;
  int rate = 0;
  std::string why;
  ASSERT_TRUE(soundkit::SynthSample("whistle freq=2000 glide=0.25 seconds=1.0 seed=3 gain=0.5", a, &rate, &why)) << why;
  ASSERT_EQ(a.size(), 11025u);
  // From 2000 a second down to 500: four times the crossings at the start.
  const int early = Crossings(a, 0, 1100), late = Crossings(a, 9925, 11025);
  EXPECT_GT(early, 3 * late);
  EXPECT_LT(early, 5 * late);
  for (const char* source : {"crackle freq=8 seconds=1.0 seed=9 gain=0.6", "whistle freq=300 decay=4 seconds=0.5"}) {
    ASSERT_TRUE(soundkit::SynthSample(source, a, &rate, &why)) << why;
    ASSERT_TRUE(soundkit::SynthSample(source, b, &rate, &why)) << why;
    EXPECT_EQ(a, b) << source;
    int peak = 0;
    for (std::int16_t v : a) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 15000) << source;  // normalised to the gain, never silent
    EXPECT_LE(peak, 32000) << source;
  }
}

}  // namespace
