// The sdl audio backend on SDL's dummy audio driver: samples are mixed and
// end in real time on SDL's thread, and the sequencer runs there too, so
// trigger callbacks arrive on a thread of their own. On SDL's disk driver,
// which writes what the device plays into one file, samples and music come
// out of one device at its rate.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/audio.h"
#include "platform/audiosynth.h"
#include "platform/tempdirs.h"
#include "soundkit.h"

namespace {

using namespace ail;

std::atomic<int> lastTrigger{-1};
std::atomic<bool> triggerOnOtherThread{false};
std::thread::id testThread;
void OnTrigger(HSEQUENCE, S32, S32 value) {
  triggerOnOtherThread = std::this_thread::get_id() != testThread;
  lastTrigger = value;
}

class SdlAudioTest : public BackendTest {
 protected:
  SdlAudioTest() : BackendTest(false) {}
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    BackendTest::SetUp();
  }
  template <typename F>
  static bool WaitFor(F done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
};

TEST_F(SdlAudioTest, SamplesPlayOutAndTriggersArriveFromTheSequencerThread) {
  ASSERT_EQ(AIL_startup(), 1);
  HDIGDRIVER dig = nullptr;
  PCMWAVEFORMAT f{WAVE_FORMAT_PCM, 2, 11025, 44100, 4, 16};
  ASSERT_EQ(AIL_waveOutOpen(&dig, nullptr, 0, &f), 0);
  const std::string file = soundkit::WaveFile(std::vector<std::int16_t>(1102, 8000), 11025, 1);
  HSAMPLE s = AIL_allocate_sample_handle(dig);
  ASSERT_EQ(AIL_set_sample_file(s, file.data(), static_cast<S32>(file.size())), 1);
  AIL_start_sample(s);
  EXPECT_EQ(AIL_sample_status(s), SMP_PLAYING);
  EXPECT_TRUE(WaitFor([&] { return AIL_sample_status(s) == SMP_DONE; }, 3000));

  MIDIOUTCAPS caps{};
  ASSERT_EQ(midiOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_GE(caps.wVoices, 20);  // device 0, not the mapper
  HMDIDRIVER mdi = nullptr;
  ASSERT_EQ(AIL_midiOutOpen(&mdi, nullptr, 0), 0);
  // The synthesiser, its font and FluidSynth's library wait for the music.
  EXPECT_EQ(internal::MusicSynth::Alive(), 0);
  EXPECT_FALSE(internal::FluidSynthOpen());
  void* linked = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(linked, nullptr) << "the program itself links FluidSynth";
  if (linked != nullptr) dlclose(linked);
  HSEQUENCE q = AIL_allocate_sequence_handle(mdi);
  soundkit::MidiEvent note, trig;
  note.status = 0x90;
  note.data1 = 60;
  note.data2 = 100;
  note.duration = 12;
  trig.tick = 12;
  trig.status = 0xB0;
  trig.data1 = 119;
  trig.data2 = 126;
  const std::string music = soundkit::XmidiFile({{note, trig}});
  ASSERT_EQ(AIL_init_sequence(q, music.data(), static_cast<S32>(music.size()), 0), 1);
  AIL_register_trigger_callback(q, OnTrigger);
  testThread = std::this_thread::get_id();
  EXPECT_EQ(internal::MusicSynth::Alive(), 0);
  AIL_start_sequence(q);
  const bool font = !internal::MusicSoundFont().empty();
  EXPECT_EQ(internal::MusicSynth::Alive(), font ? 1 : 0);
  EXPECT_EQ(internal::FluidSynthOpen(), font);
  EXPECT_TRUE(WaitFor([] { return lastTrigger.load() == 126; }, 3000));
  EXPECT_TRUE(triggerOnOtherThread.load());
  EXPECT_TRUE(WaitFor([&] { return AIL_sequence_status(q) == SEQ_DONE; }, 3000));
  AIL_start_sequence(q);  // the same synthesiser plays it again
  EXPECT_EQ(internal::MusicSynth::Alive(), font ? 1 : 0);
  AIL_shutdown();
  EXPECT_EQ(internal::MusicSynth::Alive(), 0);
}

// Samples and music go out through one device: a system that allows one
// open output (as SDL's disk writer does, with one file) still plays both.
class DiskAudioTest : public SdlAudioTest {
 protected:
  void SetUp() override {
    capture_ = dirs_.root() + "/capture.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture_.c_str(), 1);
    BackendTest::SetUp();
  }
  void TearDown() override {
    SdlAudioTest::TearDown();
    unsetenv("SDL_DISKAUDIOFILE");
  }
  // The file, as 16-bit stereo frames.
  std::vector<std::int16_t> Capture() const {
    std::ifstream in(capture_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> v(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), v.size() * 2);
    return v;
  }
  std::string capture_;
};

TEST_F(DiskAudioTest, SamplesAtTheirRateAndMusicShareOneOutput) {
  ASSERT_EQ(AIL_startup(), 1);
  HMDIDRIVER mdi = nullptr;
  ASSERT_EQ(AIL_midiOutOpen(&mdi, nullptr, 0), 0);
  HDIGDRIVER dig = nullptr;
  PCMWAVEFORMAT f{WAVE_FORMAT_PCM, 2, 11025, 44100, 4, 16};
  ASSERT_EQ(AIL_waveOutOpen(&dig, nullptr, 0, &f), 0) << "the samples found no output beside the music";
  // A square wave of 11025 / 14 Hz lasting 0.2 s, on the left only.
  std::vector<std::int16_t> tone(2205);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 7) % 2 == 0 ? 12000 : -12000;
  const std::string file = soundkit::WaveFile(tone, 11025, 1);
  HSAMPLE s = AIL_allocate_sample_handle(dig);
  ASSERT_EQ(AIL_set_sample_file(s, file.data(), static_cast<S32>(file.size())), 1);
  AIL_set_sample_pan(s, 0);
  AIL_start_sample(s);
  EXPECT_TRUE(WaitFor([&] { return AIL_sample_status(s) == SMP_DONE; }, 3000));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the last buffer reaches the file
  AIL_shutdown();                                               // closes the device and with it the file

  const std::vector<std::int16_t> v = Capture();
  ASSERT_GT(v.size(), 2u * 44100u / 5u);
  // The tone's frames: where the left channel sounds. At the device's
  // 44100 Hz it lasts 0.2 s and each half wave is 7 x 4 frames long.
  std::size_t first = v.size(), last = 0, crossings = 0, right = 0;
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    if (std::abs(v[i]) > 3000) {
      first = std::min(first, i / 2);
      last = i / 2;
    }
    right = std::max<std::size_t>(right, static_cast<std::size_t>(std::abs(v[i + 1])));
    if (i >= 2 && (v[i] > 0) != (v[i - 2] > 0) && std::abs(v[i] - v[i - 2]) > 6000) ++crossings;
  }
  ASSERT_LT(first, last) << "the sample never reached the device";
  const double length = static_cast<double>(last - first + 1);
  EXPECT_NEAR(length, 8820.0, 200.0) << "the sample did not play at its own rate";
  EXPECT_NEAR(static_cast<double>(crossings), length / 28.0, length / 28.0 / 10.0);
  EXPECT_LT(right, 3000u) << "the pan to the left was lost";
}

}  // namespace
