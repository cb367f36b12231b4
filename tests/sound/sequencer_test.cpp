// The audio service's MIDI side: the XMIDI reader and our sequencer, run by
// the headless backend's manual music clock (100 ms = 12 ticks).
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/audiobackend.h"
#include "platform/audioheadless.h"
#include "sound/soundfixture.h"

namespace {

using namespace ail;
using soundkit::MidiEvent;
using soundkit::MidiSequence;

// Each test builds XMIDI events with small helpers, packs them into a file image in memory, loads
// that into one sequence handle and steps the music clock by hand. Results are read back from the
// headless synthesiser's message log and from two globals filled by the trigger and end callbacks.
// Starting a sequence runs its tick 0 events at once; later ones wait for AdvanceMusic. Loading
// empties the log, so counts begin at the latest load. In event bytes the low four bits of the
// status are the channel, while log entries hold status and channel apart.
MidiEvent Ev(std::uint32_t tick, int status, int d1, int d2, std::uint32_t duration = 0) {
  MidiEvent e;
  e.tick = tick;
  e.status = static_cast<std::uint8_t>(status);
  e.data1 = static_cast<std::uint8_t>(d1);
  e.data2 = static_cast<std::uint8_t>(d2);
  e.duration = duration;
  return e;
}

// Global because the callbacks are plain functions with no context argument; SetUp empties both so
// that one test's results don't leak into the next.
std::vector<std::pair<int, int>> triggers;  // (channel, value)
int ended = 0;
void OnTrigger(HSEQUENCE, S32 channel, S32 value) { triggers.push_back({channel, value}); }
void OnEnd(HSEQUENCE) { ++ended; }

class SequencerTest : public SoundTest {
 protected:
  // The base class resets the headless backend, so it has to run before the driver is opened and
  // the handle allocated.
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_EQ(AIL_midiOutOpen(&mdi_, nullptr, 0), 0);
    seq_ = AIL_allocate_sequence_handle(mdi_);
    ASSERT_NE(seq_, nullptr);
    AIL_register_trigger_callback(seq_, OnTrigger);
    AIL_register_sequence_callback(seq_, OnEnd);
    triggers.clear();
    ended = 0;
  }
  // Closes the driver while the backend it was opened on is still set up, since the base TearDown
  // resets that backend.
  void TearDown() override {
    AIL_midiOutClose(mdi_);
    SoundTest::TearDown();
  }
  // The image is kept in file_ so that the pointer given to AIL_init_sequence stays valid until
  // the next Load. A failed ASSERT leaves only this function, not the calling test.
  void Load(const std::vector<MidiSequence>& seqs, int index = 0) {
    file_ = soundkit::XmidiFile(seqs);
    ASSERT_EQ(AIL_init_sequence(seq_, file_.data(), static_cast<S32>(file_.size()), index), 1);
    ail::headless::ClearSynthEvents();
  }
  // Synthesiser messages of one kind so far.
  static std::vector<ail::headless::SynthEvent> Sent(int status, int data1 = -1) {
    std::vector<ail::headless::SynthEvent> out;
    for (const auto& e : ail::headless::SynthEvents())
      if (e.status == status && (data1 < 0 || e.data1 == data1)) out.push_back(e);
    return out;
  }
  HMDIDRIVER mdi_ = nullptr;
  HSEQUENCE seq_ = nullptr;
  std::string file_;
};

// Times add up across the calls: 91 ms is 10.92 ticks, 292 ms is 35.04 and 301 ms is 36.12, so
// each pair of steps stops just before and just after an event.
TEST_F(SequencerTest, NotesStartAndEndOnTheirTicksAndTriggersReachTheCallback) {
  Load({{Ev(0, 0xC2, 40, 0), Ev(12, 0x92, 60, 100, 24), Ev(36, 0xB2, 119, 77), Ev(48, 0x92, 62, 90, 12)}});
  AIL_start_sequence(seq_);
  EXPECT_EQ(Sent(0xC0).size(), 1u);  // the program change at tick 0 runs on start
  ail::headless::AdvanceMusic(91);   // tick 10
  EXPECT_TRUE(Sent(0x90).empty());
  ail::headless::AdvanceMusic(9);  // tick 12
  ASSERT_EQ(Sent(0x90).size(), 1u);
  EXPECT_EQ(Sent(0x90)[0].data1, 60);
  // Each sequence has a block of 16 synthesiser channels, so channel 2 of sequence id 1 would be
  // 18.
  EXPECT_EQ(Sent(0x90)[0].channel, seq_->id * 16 + 2);
  ail::headless::AdvanceMusic(192);  // tick 35
  EXPECT_TRUE(Sent(0x80).empty());
  EXPECT_TRUE(triggers.empty());
  ail::headless::AdvanceMusic(9);  // tick 36: the note's 24 ticks are over
  EXPECT_EQ(Sent(0x80).size(), 1u);
  ASSERT_EQ(triggers.size(), 1u);
  EXPECT_EQ(triggers[0], std::make_pair(2, 77));
  EXPECT_EQ(AIL_sequence_status(seq_), SEQ_PLAYING);
  ail::headless::AdvanceMusic(300);
  EXPECT_EQ(AIL_sequence_status(seq_), SEQ_DONE);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(Sent(0x80).size(), 2u);  // nothing left sounding
}

TEST_F(SequencerTest, ForNextLoopsRepeatTheirCountOrForEver) {
  struct Case {
    int count;
    int notesAfterTwoSeconds;
    bool done;
  } cases[] = {{3, 3, true}, {1, 1, true}, {0, 20, false}};
  for (const Case& c : cases) {
    ail::headless::Reset();  // the music clock starts on a whole tick
    // A note every 12 ticks inside the loop.
    Load({{Ev(0, 0xB0, 116, c.count), Ev(0, 0x90, 64, 100, 6), Ev(12, 0xB0, 117, 127)}});
    AIL_start_sequence(seq_);
    ail::headless::AdvanceMusic(1995);
    EXPECT_EQ(static_cast<int>(Sent(0x90).size()), c.notesAfterTwoSeconds) << c.count;
    EXPECT_EQ(AIL_sequence_status(seq_) == SEQ_DONE, c.done) << c.count;
    AIL_end_sequence(seq_);
  }
}

// Count 0 asks for an endless loop, yet both its ends lie on tick 0. The body plays twice, then
// the sequencer goes on to key 65 at tick 12.
TEST_F(SequencerTest, ALoopWithNoTimeInItEndsInsteadOfSpinning) {
  Load({{Ev(0, 0xB0, 116, 0), Ev(0, 0x90, 64, 100, 6), Ev(0, 0xB0, 117, 127), Ev(12, 0x90, 65, 100, 1)}});
  AIL_start_sequence(seq_);
  ail::headless::AdvanceMusic(200);
  std::vector<int> keys;
  for (const auto& e : Sent(0x90)) keys.push_back(e.data1);
  EXPECT_EQ(keys, std::vector<int>({64, 64, 65}));
  EXPECT_EQ(AIL_sequence_status(seq_), SEQ_DONE);
}

TEST_F(SequencerTest, VolumeFadesOverItsTimeAndTheLayerMarkSilencesChannels) {
  // The long note and the event at tick 2400 keep the sequence playing through the fade, which is
  // over by about tick 121.
  Load({{Ev(0, 0xB0, 7, 127), Ev(0, 0xB1, 7, 127), Ev(0, 0x90, 60, 100, 2000), Ev(2400, 0xB2, 1, 0)}});
  AIL_start_sequence(seq_);
  EXPECT_EQ(AIL_sequence_volume(seq_), 127);
  AIL_set_sequence_volume(seq_, 0, 1000);
  ail::headless::AdvanceMusic(500);
  EXPECT_NEAR(AIL_sequence_volume(seq_), 64, 2);
  ail::headless::AdvanceMusic(510);
  EXPECT_EQ(AIL_sequence_volume(seq_), 0);
  EXPECT_EQ(Sent(0xB0, 7).back().data2, 0);

  AIL_set_sequence_volume(seq_, 127, 0);
  const int ch1 = seq_->id * 16 + 1;
  // The newest controller 7 value sent to a channel, or -1 if there was none; later entries
  // overwrite earlier ones.
  auto lastVolumeOf = [&](int channel) {
    int v = -1;
    for (const auto& e : Sent(0xB0, 7))
      if (e.channel == channel) v = e.data2;
    return v;
  };
  EXPECT_EQ(lastVolumeOf(ch1), 127);
  // Controller 107 at 96 mutes the channel and at 32 gives back its former volume. The clock
  // stands still here, so the volume messages must go out within the call itself.
  AIL_send_channel_voice_message(mdi_, seq_, 0xB1, 107, 96);
  EXPECT_EQ(lastVolumeOf(ch1), 0);
  EXPECT_EQ(lastVolumeOf(seq_->id * 16), 127);  // channel 0 keeps sounding
  AIL_send_channel_voice_message(mdi_, seq_, 0xB1, 107, 32);
  EXPECT_EQ(lastVolumeOf(ch1), 127);
  AIL_set_XMIDI_master_volume(mdi_, 0);
  EXPECT_EQ(lastVolumeOf(ch1), 0);
}

TEST_F(SequencerTest, ReaderFindsEachSequenceAndRefusesBrokenFiles) {
  const std::vector<MidiSequence> three = {{Ev(0, 0x90, 60, 1, 1)}, {Ev(0, 0x90, 61, 1, 1)}, {Ev(0, 0x90, 62, 1, 1)}};
  const std::string file = soundkit::XmidiFile(three);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  int count = 0;
  ASSERT_TRUE(internal::XmidiSequenceCount(bytes, file.size(), &count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(bytes[20], 3);  // the count sits at byte 20, as the music slots read it
  // One handle is loaded again for each index; the keys 60, 61 and 62 tell which sequence was
  // really picked.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(AIL_init_sequence(seq_, file.data(), static_cast<S32>(file.size()), i), 1);
    ail::headless::ClearSynthEvents();
    AIL_start_sequence(seq_);
    ASSERT_EQ(Sent(0x90).size(), 1u);
    EXPECT_EQ(Sent(0x90)[0].data1, 60 + i);
  }
  EXPECT_EQ(AIL_init_sequence(seq_, file.data(), static_cast<S32>(file.size()), 3), 0);
  EXPECT_EQ(AIL_init_sequence(seq_, file.data(), static_cast<S32>(file.size()), -1), 0);
  EXPECT_EQ(AIL_init_sequence(seq_, file.data(), 30, 0), 0);  // cut inside the directory
  std::string lying = file;
  lying[7] = '\x7F';  // FORM length past the end
  EXPECT_EQ(AIL_init_sequence(seq_, lying.data(), static_cast<S32>(lying.size()), 0), 0);
  // The third sequence was started above, but after the refused loads the handle must not report
  // that it is playing.
  EXPECT_EQ(AIL_sequence_status(seq_), SEQ_DONE);

  std::vector<internal::XmiEvent> events;
  std::string why;
  // The last byte, 0x81, has its high bit set, which promises another byte of the duration.
  const std::uint8_t cutNote[] = {0x90, 60, 100, 0x81};  // duration never ends
  EXPECT_FALSE(internal::XmidiReadEvents(cutNote, sizeof cutNote, &events, &why));
  // After a delay of 16 ticks the meta event announces 0x20, or 32, bytes of text, but only one
  // follows.
  const std::uint8_t cutMeta[] = {0x10, 0xFF, 0x01, 0x20, 'a'};
  EXPECT_FALSE(internal::XmidiReadEvents(cutMeta, sizeof cutMeta, &events, &why));
}

}  // namespace
