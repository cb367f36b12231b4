// The sample data set's sounds and music, as the sound layer reads them.
#include <gtest/gtest.h>

#include "platform/audioheadless.h"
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

}  // namespace
