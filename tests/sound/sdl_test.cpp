// The sdl audio backend on SDL's dummy audio driver: samples are mixed and
// end in real time on SDL's thread, and the sequencer runs there too, so
// trigger callbacks arrive on a thread of their own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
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

}  // namespace
