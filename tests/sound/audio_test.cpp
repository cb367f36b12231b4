// The audio service's sample side: the file readers and the mixer.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio.h"
#include "platform/audiobackend.h"
#include "platform/audioheadless.h"
#include "sound/soundfixture.h"

namespace {

using namespace ail;

// Counts up from -15000 in steps of `step` and drops back once the product reaches 30000. With the
// default 97, sample 309 is 14973 and sample 310 is -14930, so up to 310 samples are all different
// and a misplaced read shows.
std::vector<std::int16_t> Ramp(std::size_t n, int step = 97) {
  std::vector<std::int16_t> pcm(n);
  for (std::size_t i = 0; i < n; ++i) pcm[i] = static_cast<std::int16_t>((static_cast<int>(i) * step) % 30000 - 15000);
  return pcm;
}

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Holds a 16-bit stereo driver open for each test. It opens after the base fixture is up and
// closes before that goes down.
class AudioTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // The fields must agree: 2 channels of 16 bits make 4 bytes a frame, and 11025 frames of 4
    // bytes make 44100 bytes a second.
    PCMWAVEFORMAT f{WAVE_FORMAT_PCM, 2, 11025, 44100, 4, 16};
    ASSERT_EQ(AIL_waveOutOpen(&dig_, nullptr, 0, &f), 0);
  }
  void TearDown() override {
    AIL_waveOutClose(dig_);
    SoundTest::TearDown();
  }
  HDIGDRIVER dig_ = nullptr;
};

TEST_F(AudioTest, WaveReaderFindsFormatAndDataWhereverTheyAre) {
  const std::vector<std::int16_t> pcm = Ramp(300);
  const std::string plain = soundkit::WaveFile(pcm, 22050, 1);
  // The LIST body is 3 bytes long, and RIFF pads odd chunks to an even length, so a reader that
  // steps by the bare length would lose its place.
  const std::string late = soundkit::WaveFile(pcm, 22050, 1, 16, {{"LIST", "abc"}, {"junk", "12345678"}});
  for (const std::string& file : {plain, late}) {
    internal::Pcm p;
    ASSERT_TRUE(internal::ParseWave(Bytes(file), file.size(), &p));
    EXPECT_EQ(p.rate, 22050u);
    EXPECT_EQ(p.channels, 1);
    EXPECT_EQ(p.bits, 16);
    ASSERT_EQ(p.bytes, 600u);
    EXPECT_EQ(std::memcmp(p.data, pcm.data(), 600), 0);
  }
}

TEST_F(AudioTest, ReadersRefuseWhatTheyCannotPlayAndStayInsideTheFile) {
  const std::string good = soundkit::WaveFile(Ramp(100), 11025, 1);
  std::string compressed = good;
  // The RIFF header takes 12 bytes and the format chunk's id and length 8 more, so its body starts
  // at 20 with the tag.
  compressed[20] = 2;  // format tag: not PCM
  std::string hugeData = good;
  // The 16-byte format body ends at 36, the data chunk's id follows, and its length starts at 40.
  // Two bytes of FF turn 200 into 65535.
  hugeData[40] = '\xFF';  // data chunk length far past the end
  hugeData[41] = '\xFF';
  std::string noFormat = good;
  std::memcpy(&noFormat[12], "xfmt", 4);
  std::string voc = soundkit::VocFile(Ramp(100), 11025);
  // A voice file's header is 26 bytes and a block's type and length take 4, so the cut leaves a
  // block head with no data behind it.
  std::string vocCut = voc.substr(0, 30);  // block length past the end
  struct Case {
    const char* what;
    std::string bytes;
    bool wave, plays;
  } cases[] = {
      {"compressed", compressed, true, false},
      {"no format chunk", noFormat, true, false},
      {"empty", "", true, false},
      {"header only", good.substr(0, 12), true, false},
      {"voice file cut in its block", vocCut, false, false},
  };
  for (const Case& c : cases) {
    internal::Pcm p;
    const bool ok = c.wave ? internal::ParseWave(Bytes(c.bytes), c.bytes.size(), &p)
                           : internal::ParseVoc(Bytes(c.bytes), c.bytes.size(), &p);
    EXPECT_EQ(ok, c.plays) << c.what;
  }
  // A data length past the end plays what is there and no more.
  internal::Pcm p;
  ASSERT_TRUE(internal::ParseWave(Bytes(hugeData), hugeData.size(), &p));
  // 100 samples of 2 bytes, not the 65535 announced.
  EXPECT_EQ(p.bytes, 200u);
  EXPECT_LE(p.data + p.bytes, Bytes(hugeData) + hugeData.size());
}

TEST_F(AudioTest, VoiceFileBlockGivesRateAndEightBitData) {
  const std::string voc = soundkit::VocFile(Ramp(400), 11025);
  internal::Pcm p;
  ASSERT_TRUE(internal::ParseVoc(Bytes(voc), voc.size(), &p));
  EXPECT_EQ(p.bits, 8);
  EXPECT_EQ(p.channels, 1);
  // The file keeps the rate as one byte, 256 - 1000000 / rate. For 11025 the division gives 90 and
  // the byte is 166, which reads back as 1000000 / 90 = 11111, not 11025.
  EXPECT_EQ(p.rate, 1000000u / (256u - (256u - 1000000u / 11025u)));
  EXPECT_EQ(p.bytes, 400u);
}

TEST_F(AudioTest, SamplePlaysItsLengthThenEndsAndLoopsRepeat) {
  // 1102 frames at 11025 Hz: a tenth of a second.
  const std::string file = soundkit::WaveFile(Ramp(1102), 11025, 1);
  HSAMPLE s = AIL_allocate_sample_handle(dig_);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(AIL_set_sample_file(s, file.data(), static_cast<S32>(file.size())), 1);
  struct Case {
    S32 loops;
    std::uint32_t playingAfter;  // ms after which it is still playing
    // The two waits add up: one pass lasts about 100 ms and is checked at 90 and 110, two passes
    // at 190 and 210. The endless case comes last because only AIL_end_sample stops it.
    std::uint32_t doneAfter;     // further ms after which it has ended (0: never)
  } cases[] = {{1, 90, 20}, {2, 190, 20}, {0, 1000, 0}};
  for (const Case& c : cases) {
    AIL_set_sample_loop_count(s, c.loops);
    AIL_start_sample(s);
    ail::headless::AdvanceDigital(c.playingAfter);
    EXPECT_EQ(AIL_sample_status(s), SMP_PLAYING) << c.loops;
    if (c.doneAfter != 0) {
      ail::headless::AdvanceDigital(c.doneAfter);
      EXPECT_EQ(AIL_sample_status(s), SMP_DONE) << c.loops;
      EXPECT_EQ(AIL_sample_position(s), AIL_sample_size(s));
    }
  }
  AIL_end_sample(s);
  EXPECT_EQ(AIL_sample_status(s), SMP_DONE);
}

TEST_F(AudioTest, PanVolumeAndMasterShapeTheMix) {
  std::vector<std::int16_t> flat(2000, 12000);
  const std::string file = soundkit::WaveFile(flat, 11025, 1);
  HSAMPLE s = AIL_allocate_sample_handle(dig_);
  AIL_set_sample_file(s, file.data(), static_cast<S32>(file.size()));
  // Restarts the sample with the given settings, mixes 10 ms and takes the first left and right
  // values. The sample is constant and lasts about 180 ms, so its level doesn't depend on where it
  // is read.
  auto mix = [&](S32 volume, S32 pan, S32 master, int* left, int* right) {
    AIL_set_digital_master_volume(dig_, master);
    AIL_set_sample_volume(s, volume);
    AIL_set_sample_pan(s, pan);
    AIL_start_sample(s);
    ail::headless::AdvanceDigital(10);
    const std::vector<std::int16_t>& out = ail::headless::LastMix();
    *left = out[0];
    *right = out[1];
  };
  int l, r;
  mix(127, 64, 127, &l, &r);
  EXPECT_NEAR(l, 12000, 200);
  EXPECT_NEAR(r, 12000, 200);
  // Panning hard left silences the right but doesn't raise the left, which is already at full
  // level in the centre.
  mix(127, 0, 127, &l, &r);
  EXPECT_NEAR(l, 12000, 200);
  EXPECT_EQ(r, 0);
  mix(127, 127, 127, &l, &r);
  EXPECT_EQ(l, 0);
  mix(64, 64, 127, &l, &r);
  // Volume is linear: 12000 * 64 / 127 is about 6047.
  EXPECT_NEAR(l, 6000, 200);
  mix(127, 64, 0, &l, &r);
  EXPECT_EQ(l, 0);
}

TEST_F(AudioTest, PlaybackRateStretchesTheSample) {
  const std::string file = soundkit::WaveFile(Ramp(1102), 11025, 1);
  HSAMPLE s = AIL_allocate_sample_handle(dig_);
  AIL_set_sample_file(s, file.data(), static_cast<S32>(file.size()));
  AIL_set_sample_playback_rate(s, 5512);  // half speed: two tenths of a second
  AIL_start_sample(s);
  // At its own rate the sample would have ended at 100 ms, so still playing at 150 shows the
  // slower rate is in use.
  ail::headless::AdvanceDigital(150);
  EXPECT_EQ(AIL_sample_status(s), SMP_PLAYING);
  ail::headless::AdvanceDigital(60);
  EXPECT_EQ(AIL_sample_status(s), SMP_DONE);
}

TEST_F(AudioTest, HandlesRunOutAndTheDriverRefusesOddFormats) {
  std::vector<HSAMPLE> all;
  while (HSAMPLE s = AIL_allocate_sample_handle(dig_)) all.push_back(s);
  EXPECT_EQ(all.size(), static_cast<std::size_t>(internal::kMaxSamples));
  AIL_release_sample_handle(all[3]);
  // The pool is otherwise full, so the handle just released is the only one it can give.
  EXPECT_EQ(AIL_allocate_sample_handle(dig_), all[3]);

  HDIGDRIVER other = nullptr;
  PCMWAVEFORMAT eight{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8};
  EXPECT_NE(AIL_waveOutOpen(&other, nullptr, 0, &eight), 0);  // one driver at a time, 16-bit only
  EXPECT_EQ(other, nullptr);
}

}  // namespace
