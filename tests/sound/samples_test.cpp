// The sound layer's samples and voices: distance and pan, the frame's
// budget, voice reuse and theft, loading rules, the engine, the drivers.
#include <gtest/gtest.h>

#include <set>

#include "general/maths.h"
#include "platform/audioheadless.h"
#include "platform/headless.h"
#include "sound/soundfixture.h"

namespace {

// The checks read the sound object's fields next to the calls and handle states that the headless
// audio library keeps. A test puts its files in place before Start or MakeData. No frame passes by
// itself: UpdateSound stands for one, and a test that needs more starts or disc reads sets
// sampleBudget and readThisFrame by hand. PlaySample's result has three meanings here: above 0 it
// is the voice, 0 says the frame's budget is spent, and -1 says the sound was refused.
class SamplesTest : public SoundTest {
 protected:
  // Samples at every number the tests play, the engine loops long enough to keep playing.
  void StandardFiles() {
    for (FileNum f : {0x7401, 0x7402, 0x7403, 0x7404, 0x7405, 0x7406, 0x7410, 0x7411, 0x7420, 0x7442, 0x7443, 0x7446})
      File(f, Tone(11025, 20000));
  }
  // Voice 0 is the engine's own, so the searches for other sounds begin at voice 1.
  ail::HSAMPLE Handle(int voice) { return Sound.voices[voice].handle; }
};

// The input 4096 * 256 leaves 4096 after the final >> 8, so each far step reads as a plain shift:
// 512 is 4096 >> 3, 128 is >> 5 and 32 is >> 7. The near step falls off inside itself to 381 at
// 45535, and the next unit gives 512. From 159001 on the result is 0, which the voices take as out
// of earshot.
TEST_F(SamplesTest, DistanceStepsAtTheirBoundaries) {
  Start();
  struct Case {
    std::int32_t range, volume;
  } cases[] = {
      {0, 4096},    {45535, 381}, {45536, 512}, {71000, 512}, {71001, 128},
      {92014, 128}, {92015, 32},  {159000, 32}, {159001, 0},  {120000, 32},
  };
  for (const Case& c : cases) {
    std::int32_t range;
    std::uint16_t h, p;
    Maths.RangeHeadingPitch(0, 0, c.range, range, h, p);
    // If the range were rounded, a case one unit from a boundary would land in the wrong step, so
    // this is checked before the volume.
    ASSERT_EQ(range, c.range);  // straight ahead the range is exact
    // No pan is -1, so a call that left the output unwritten would show.
    std::int32_t pan = -1;
    EXPECT_EQ(Sound.PositionVolume(4096 * 256, {0, 0, c.range}, &pan), c.volume) << c.range;
    EXPECT_EQ(pan, 64);
  }
  // A 120 000-unit sound plays at 1/128 of the near volume (before the last >> 8).
  EXPECT_EQ(Sound.PositionVolume(128 * 256 * 256, {0, 0, 120000}, nullptr), 256);
}

// The expected pans fit 64 plus the folded bearing over 256. Behind right, 0x1FFF / 256 is 31 and
// gives 95; behind left, -0x2000 / 256 is -32 and gives 32. Folding makes a sound behind pan like
// its mirror image in front, so front and back can't be told apart by pan alone.
TEST_F(SamplesTest, BearingsFoldToTheFrontAndGivePans) {
  Start();
  struct Case {
    std::uint16_t eyeHeading;
    SoundPosition at;
    std::int32_t pan;
  } cases[] = {
      {0, {0, 0, 50000}, 64},        // ahead
      {0, {50000, 0, 0}, 127},       // right: 0x4000 folds to 0x3FFF
      {0, {-50000, 0, 0}, 1},        // left
      {0, {50000, 0, -50000}, 95},   // behind right: 0x6000 folds to 0x1FFF
      {0, {-50000, 0, -50000}, 32},  // behind left: -0x6000 folds to -0x2000
      {0, {0, 0, -50000}, 64},       // straight behind folds to ahead
      {0, {60, 0, 0}, 64},           // within 100 units: centred
      {0x4000, {50000, 0, 0}, 64},   // the eye turned toward it
  };
  for (const Case& c : cases) {
    // The heading is taken off the bearing to the sound: with the eye at 0x4000, a sound to the
    // east lies straight ahead and is centred. The listener outlives a case, so each one sets its
    // own heading.
    Listener().heading = c.eyeHeading;
    std::int32_t pan = -1;
    Sound.PositionVolume(100 * 256, c.at, &pan);
    // One step of tolerance leaves room for rounding in the computed bearing.
    EXPECT_NEAR(pan, c.pan, 1) << c.at.x << "," << c.at.z;
  }
}

// Of the 16 voices one is the engine's, and a third of the other 15 is 5. All seven requests use
// one sound, so its file is read once and the limit on disc reads can't be what stops the sixth.
TEST_F(SamplesTest, AtMostAThirdOfTheVoicesStartInAFrame) {
  StandardFiles();
  Start();
  Sound.UpdateSound();
  EXPECT_EQ(Sound.sampleBudget, 5);
  std::vector<int> got;
  for (int i = 0; i < 7; ++i) got.push_back(Sound.PlaySample(0x7411, 100, 0));
  for (int i = 0; i < 5; ++i) EXPECT_GT(got[static_cast<std::size_t>(i)], 0);
  // A spent budget gives 0 and not -1, so a caller can tell it from a refusal.
  EXPECT_EQ(got[5], 0);
  EXPECT_EQ(got[6], 0);
  EXPECT_EQ(ail::headless::CountCalls("AIL_start_sample"), 5);
  Sound.UpdateSound();
  EXPECT_GT(Sound.PlaySample(0x7411, 100, 0), 0);  // a new frame, a new budget
}

// The pair of sound and item identifies a loop. A repeated request finds the running voice and
// renews its loop count, here from 0 to 3, without using up budget; callers can therefore ask
// again in each frame.
TEST_F(SamplesTest, ALoopingSampleForTheSameItemKeepsOneVoice) {
  StandardFiles();
  Start();
  Listener().items[ItemNo(1)] = {0, 0, 1000};
  const int first = Sound.PlayLoopingSample(0x7420, ItemNo(1), 100, 0);
  // Without this a refusal in both calls would compare equal below and pass.
  ASSERT_GT(first, 0);
  const int budget = Sound.sampleBudget;
  EXPECT_EQ(Sound.PlayLoopingSample(0x7420, ItemNo(1), 100, 3), first);
  EXPECT_EQ(Sound.sampleBudget, budget);  // nothing new started
  EXPECT_EQ(ail::AIL_sample_loop_count(Handle(first)), 3);
  int playing = 0;
  for (int v = 1; v < Sound.voiceCount; ++v) playing += Sound.voices[v].sound == 0x7420;
  EXPECT_EQ(playing, 1);
  // Another item gets a voice of its own.
  Listener().items[ItemNo(2)] = {0, 0, 2000};
  EXPECT_NE(Sound.PlayLoopingSample(0x7420, ItemNo(2), 100, 0), first);
}

// The limit counts disc reads, not starts. A refused file stays closed and can be asked for again
// once readThisFrame is cleared, while a block still in the cache needs no read and gets past the
// limit.
TEST_F(SamplesTest, OneUncachedSampleFileIsReadAFrame) {
  StandardFiles();
  Start();
  FILEMAN.readThisFrame = 0;
  const std::uint32_t opens = GetFileBlockStats().discOpens;
  EXPECT_GT(Sound.PlaySample(0x7410, 100, 0), 0);  // read from disc: the frame's one
  EXPECT_EQ(Sound.PlaySample(0x7411, 100, 0), -1);
  // Slots count from 0 and file numbers from 1, so 0x7411 lives in slot 0x10.
  EXPECT_FALSE(Sound.samples[0x10].file.IsOpen());
  EXPECT_EQ(GetFileBlockStats().discOpens, opens + 1);
  // A file that waits in the cache still loads in the same frame.
  Sound.FreeSampleFile(0x7410);
  // The slot had given its file up, yet discOpens stays the same: the block came back from the
  // cache.
  EXPECT_GT(Sound.PlaySample(0x7410, 100, 0), 0);
  EXPECT_EQ(GetFileBlockStats().discOpens, opens + 1);
  FILEMAN.readThisFrame = 0;  // the UI frame clears it
  EXPECT_GT(Sound.PlaySample(0x7411, 100, 0), 0);
}

// The search for "fmt " stops after four chunks. With three chunks before it the rate is found as
// 22050; with four it is out of reach and the default 11025 holds. Data without a RIFF header gets
// format 1 and 44100.
TEST_F(SamplesTest, RateComesFromTheFirstFourChunksOfARiffFile) {
  std::vector<std::int16_t> pcm(3000, 1000);
  // The lengths 1 and 3 matter: RIFF pads odd chunks to an even size, so a reader that skips just
  // the stated length loses its place before "fmt ".
  const std::vector<soundkit::Chunk> three = {{"LIST", "a"}, {"junk", "bb"}, {"cue ", "ccc"}};
  const std::vector<soundkit::Chunk> four = {{"LIST", "a"}, {"junk", "bb"}, {"cue ", "ccc"}, {"note", "dddd"}};
  File(0x7401, soundkit::WaveFile(pcm, 22050, 1, 16, three));  // "fmt " is the fourth chunk
  File(0x7402, soundkit::WaveFile(pcm, 22050, 1, 16, four));   // ... the fifth
  File(0x7403, soundkit::WaveFile(pcm, 8000, 1));
  File(0x7404, "raw bytes that are no RIFF and no voice file....");
  Start();
  struct Case {
    FileNum sound;
    std::int32_t rate;
    std::uint8_t format;
  } cases[] = {{0x7401, 22050, 0}, {0x7402, 11025, 0}, {0x7403, 8000, 0}, {0x7404, 44100, 1}};
  for (const Case& c : cases) {
    // Each case reads a new file, so without the two resets the second would be refused for the
    // disc limit.
    FILEMAN.readThisFrame = 0;
    Sound.sampleBudget = 5;
    const int v = Sound.PlaySample(c.sound, 100, 0);
    ASSERT_GT(v, 0) << std::hex << c.sound;
    EXPECT_EQ(ail::AIL_sample_playback_rate(Handle(v)), c.rate) << std::hex << c.sound;
    EXPECT_EQ(Sound.samples[(c.sound & 0xFF) - 1].format, c.format);
  }
}

// The volume is tested before the file is touched, for placed and unplaced sounds alike, so a
// player with samples off pays for no disc access.
TEST_F(SamplesTest, NoSamplesMeansNothingIsLoaded) {
  StandardFiles();
  Start();
  Settings.sampleVolume = 0;
  const std::uint32_t opens = GetFileBlockStats().discOpens;
  EXPECT_EQ(Sound.PlaySample(0x7410, 100, 0), -1);
  EXPECT_EQ(Sound.PlaySampleAt(0x7410, nullptr, 100), -1);
  EXPECT_EQ(GetFileBlockStats().discOpens, opens);
}

// Sample numbers 0x7401 to 0x748C map to slots 0 to 139, and music numbers 0x7301 to 0x7323 to
// slots 0 to 34. The bad numbers are one below, one above and far above the range, a music file
// and another directory. Stopping or freeing them must simply return, as a slot of -1 would index
// outside the arrays.
TEST_F(SamplesTest, SoundNumbersOutsideTheSlotsPlayNothing) {
  StandardFiles();
  Start();
  for (FileNum bad : {0x7400, 0x748D, 0x74FF, 0x7301, 0x0001}) {
    EXPECT_EQ(SoundObject::SampleSlotOf(bad), -1) << std::hex << bad;
    EXPECT_EQ(Sound.PlaySample(bad, 100, 0), -1);
    Sound.StopSample(bad, nullptr);
    Sound.FreeSampleFile(bad);
  }
  EXPECT_EQ(SoundObject::SampleSlotOf(0x748C), 139);
  EXPECT_EQ(SoundObject::MusicSlotOf(0x7323), 34);
  EXPECT_EQ(SoundObject::MusicSlotOf(0x7324), -1);
}

// The first line is the count and the entries after it fill the slots in order. This list has 200
// entries for 140 slots, so the last 60 have to be dropped and not written past the array. Entry
// 139 is 128, since 139 % 7 is 6.
TEST_F(SamplesTest, VolumeListFillsSlotsAndStopsAtTheLastSlot) {
  std::string list = "200\r\n";
  for (int i = 0; i < 200; ++i) list += std::to_string(i % 7 == 0 ? 64 : 128) + "\r\n";
  File(SOUND_VOLUME_FILE, list);
  Start();
  EXPECT_EQ(Sound.samples[0].volume, 64);
  EXPECT_EQ(Sound.samples[1].volume, 128);
  EXPECT_EQ(Sound.samples[139].volume, 139 % 7 == 0 ? 64 : 128);
}

// Reading ends with the text even when the count is larger. The last number has no line end and
// still counts; 128 is the value of a slot the list doesn't reach.
TEST_F(SamplesTest, ShortVolumeListLeavesTheRestAsRecorded) {
  File(SOUND_VOLUME_FILE, "3\n10\n20");  // the count promises more than there is
  Start();
  EXPECT_EQ(Sound.samples[0].volume, 10);
  EXPECT_EQ(Sound.samples[1].volume, 20);
  EXPECT_EQ(Sound.samples[2].volume, 128);
}

// A slot's file is opened at its first play, so Start passes and the fatal error comes from
// PlaySample.
TEST_F(SamplesTest, ARefusedSampleFileIsFatal) {
  std::string broken = Tone();
  // Byte 20 is the low byte of the format tag: 12 bytes of RIFF header and 8 of chunk header come
  // before it.
  broken[20] = 3;  // a RIFF file in a format the library cannot play
  File(0x7410, broken);
  Start();
  const std::string text = FatalText([&] { Sound.PlaySample(0x7410, 100, 0); });
  EXPECT_NE(text.find("miles2437"), std::string::npos) << text;
}

// The age a voice must have before it is given up depends on the sound that wants it: 8 times that
// sound's slot. Low slots therefore take voices easily, and high ones wait longer.
TEST_F(SamplesTest, TheOldestVoiceIsTakenOnlyOnceOldEnough) {
  StandardFiles();
  Start();
  // Fill the 15 shared voices with slot 0x10's sound (minimum age 128).
  for (int i = 0; i < 15; ++i) {
    // Both limits are cleared before each request, so that a refusal further down can come from
    // the voices' ages alone.
    FILEMAN.readThisFrame = 0;
    Sound.sampleBudget = 1;
    ASSERT_GT(Sound.PlaySample(0x7411, 127, 0), 0);
  }
  // Slot 0x41's sound needs age 8 x 65 = 520: nothing that young is given up.
  FILEMAN.readThisFrame = 0;
  Sound.sampleBudget = 1;
  EXPECT_EQ(Sound.PlaySample(0x7442, 127, 0), -1);
  // Slot 1's sound needs age 8: the oldest (the lowest of equals) is taken.
  for (int v = 1; v < Sound.voiceCount; ++v) Sound.voices[v].age = 100;
  // At 300 against 100 voice 7 is the one oldest, and both ages are past the 8 that is needed.
  Sound.voices[7].age = 300;
  FILEMAN.readThisFrame = 0;
  Sound.sampleBudget = 1;
  EXPECT_EQ(Sound.PlaySample(0x7402, 127, 0), 7);
  EXPECT_EQ(Sound.voices[7].sound, 0x7402);
}

// UpdateSound copies the item's place into its voice and sets the volume anew from there.
// Detaching clears the item pointer but keeps the last place, so an item that goes away leaves its
// sound behind without a dangling pointer.
TEST_F(SamplesTest, VoicesFollowTheirItemsAndEndOutOfEarshot) {
  StandardFiles();
  Start();
  Listener().items[ItemNo(1)] = {0, 0, 1000};
  const int v = Sound.PlaySampleAt(0x7420, ItemNo(1), 127);
  ASSERT_GT(v, 0);
  Sound.engineRate = 11025;  // the frame's sample part runs once the engine has
  const std::int32_t near = ail::AIL_sample_volume(Handle(v));
  Listener().items[ItemNo(1)] = {0, 0, 60000};
  Sound.UpdateSound();
  // 60000 lies in the step that shifts by 3: 127 * 256 is 32512, >> 3 is 4064, and >> 8 is 15.
  EXPECT_EQ(ail::AIL_sample_volume(Handle(v)), (127 * 256 >> 3) >> 8);
  EXPECT_LT((127 * 256 >> 3) >> 8, near);
  EXPECT_EQ(Sound.voices[v].position.z, 60000);
  // Detached, it stays where the item was even when the item moves on.
  Sound.DetachSoundObject(ItemNo(1));
  EXPECT_EQ(Sound.voices[v].item, nullptr);
  Listener().items[ItemNo(1)] = {0, 0, 10};
  Sound.UpdateSound();
  EXPECT_EQ(Sound.voices[v].position.z, 60000);
  Listener().eye = {0, 0, -100000};  // now 160 000 away: silent, freed
  Sound.UpdateSound();
  // Past 159000 units the voice is not just muted: its slot goes to -1 and the sample ends, so
  // others can use it.
  EXPECT_EQ(Sound.voices[v].slot, -1);
  EXPECT_EQ(ail::AIL_sample_status(Handle(v)), ail::SMP_DONE);
}

// Rates bend at the type's 1000. Kind 2 at speed 900 gives 11025 - 700 = 10325, the other kind
// 12025 - 600 = 11425, and kind 2 at 1300 gives 11025 + 2100 = 13125. The middle of 1000 and 1400
// is 1200; above it the overspeed sound 0x7443 joins on a shared voice.
TEST_F(SamplesTest, EngineRateFollowsSpeedByKindAndOverspeedJoinsAboveTheMiddle) {
  StandardFiles();
  Start();
  Sound.engineLevel = 100;
  const EngineSoundType kind2{0x7410, 2, 50, 1000, 1400};
  const EngineSoundType other{0x7410, 1, 50, 1000, 1400};
  struct Case {
    const EngineSoundType* type;
    std::int32_t speed, rate;
    bool overspeed;
  } cases[] = {
      {&kind2, 900, 11025 - 7 * 100, false},
      {&other, 900, 12025 - 6 * 100, false},
      {&kind2, 1300, 11025 + 7 * 300, true},
  };
  for (const Case& c : cases) {
    FILEMAN.readThisFrame = 0;  // as each UI frame starts
    Sound.UpdateEngineSound(*c.type, c.speed, 50);
    Sound.UpdateSound();
    EXPECT_EQ(Sound.voices[0].sound, 0x7410);
    EXPECT_EQ(ail::AIL_sample_playback_rate(Handle(0)), c.rate) << c.speed;
    // A loop count of 0 means endless in this library, while the overspeed sound has 3 and runs
    // out unless it is renewed.
    EXPECT_EQ(ail::AIL_sample_loop_count(Handle(0)), 0);
    int over = -1;
    for (int v = 1; v < Sound.voiceCount; ++v)
      if (Sound.voices[v].sound == 0x7443 && ail::AIL_sample_status(Handle(v)) == ail::SMP_PLAYING) over = v;
    EXPECT_EQ(over > 0, c.overspeed) << c.speed;
    if (over > 0) {
      // That is 100 above the middle, times 4, so 11425.
      EXPECT_EQ(ail::AIL_sample_playback_rate(Handle(over)), (1300 - 1200) * 4 + 11025);
      EXPECT_EQ(ail::AIL_sample_loop_count(Handle(over)), 3);
    }
  }
  // At idle the engine voice turns to the idling sample at the throttle's volume.
  FILEMAN.readThisFrame = 0;
  // Speed 40 is under the type's 50, which selects the idling sample.
  Sound.UpdateEngineSound(kind2, 40, 100);
  Sound.UpdateSound();
  EXPECT_EQ(Sound.voices[0].sound, 0x7446);
  EXPECT_EQ(ail::AIL_sample_playback_rate(Handle(0)), 11025);
  EXPECT_EQ(ail::AIL_sample_volume(Handle(0)), 1);  // min(100 / 2, 800) / 256, at least 1
  // Stopped, nothing refreshes it until a reset.
  Sound.StopEngineSound();
  // The stop outlasts later updates: this call would otherwise start the engine again.
  Sound.UpdateEngineSound(kind2, 900, 50);
  Sound.UpdateSound();
  EXPECT_EQ(Sound.voices[0].slot, -1);
}

// The sputter shares voice 0 with the engine, so the sounds heard there over 200 frames must be
// the engine's, one of 0x7403 to 0x7406, or 0 for none. The test asks for membership and variety,
// not for an order.
TEST_F(SamplesTest, DamagedEnginesSputterOnTheEngineVoice) {
  StandardFiles();
  Start();
  const EngineSoundType other{0x7410, 1, 50, 1000, 1400};
  Sound.UpdateEngineSound(other, 900, 50);
  Sound.SetEngineDamage(other, 30);  // counts as 16
  EXPECT_EQ(Sound.engineDamage, 16);
  EXPECT_NE(Sound.engineState & ENGINE_DAMAGED, 0);
  std::set<FileNum> heard;
  for (int frame = 0; frame < 200; ++frame) {
    FILEMAN.readThisFrame = 0;
    Sound.UpdateSound();
    heard.insert(Sound.voices[0].sound);
    // The samples end by this clock alone; 200 steps of 50 ms make 10 seconds of sound.
    ail::headless::AdvanceDigital(50);
  }
  for (FileNum f : heard) EXPECT_TRUE(f == 0 || (f >= 0x7403 && f <= 0x7406) || f == 0x7410) << std::hex << f;
  EXPECT_GE(heard.size(), 3u);
}

// Device 0 is opened when it reports 32 voices. With 19, or when the query fails, the mapper
// (device -1) is used, and a failed query also shows one message box. None of these stops the
// digital output from opening.
TEST_F(SamplesTest, MidiDeviceChoiceAndTheCapabilityMessages) {
  struct Case {
    ail::U32 result;
    int voices;
    std::int32_t mapper;
    const char* text;
  } cases[] = {
      {ail::MMSYSERR_NOERROR, 32, 0, nullptr},
      {ail::MMSYSERR_NOERROR, 19, 768, nullptr},
      {ail::MMSYSERR_BADDEVICEID, 0, 768, "Your midi device cannot be identified."},
      {ail::MMSYSERR_INVALPARAM, 0, 768, "The specified pointer or structure is invalid."},
      {ail::MMSYSERR_NODRIVER, 0, 768, "The driver is not installed."},
      {ail::MMSYSERR_NOMEM, 0, 768, "The system is unable to load mapper string description."},
      {ail::MMSYSERR_ERROR, 0, 768, "Undefined Error Code"},
  };
  MakeData();
  for (const Case& c : cases) {
    // The sound is closed before its object is overwritten, while the handles are still known. The
    // recorded calls and message boxes are cleared next, because each case expects exactly one
    // open.
    Sound.CloseSound();
    Sound = SoundObject{};
    os::headless::Reset();
    ail::headless::Reset();
    ail::headless::SetMidiCaps(c.result, c.voices);
    Sound.InitSound();
    EXPECT_EQ(Sound.midiViaMapper, c.mapper) << c.voices;
    EXPECT_EQ(ail::headless::CountCalls(c.mapper == 0 ? "AIL_midiOutOpen 0" : "AIL_midiOutOpen -1"), 1);
    if (c.text == nullptr) {
      EXPECT_TRUE(os::headless::MessageBoxes().empty());
    } else {
      ASSERT_EQ(os::headless::MessageBoxes().size(), 1u);
      EXPECT_EQ(os::headless::MessageBoxes()[0].text, c.text);
      EXPECT_EQ(os::headless::MessageBoxes()[0].caption, "MIDI");
    }
    EXPECT_NE(Sound.digital, nullptr);  // start-up goes on
  }
}

// A driver that fails to open sets its volume to 0, and that is what later calls go by: playing is
// refused and SetVolumes can't raise either volume again.
TEST_F(SamplesTest, MissingDriversTurnVolumesOff) {
  MakeData();
  Settings.musicVolume = 64;
  ail::headless::FailMidiOpen(true);
  ail::headless::FailDigitalOpen(true);
  Sound.InitSound();
  EXPECT_EQ(+Settings.musicVolume, 0);
  EXPECT_EQ(+Settings.sampleVolume, 0);
  EXPECT_EQ(Sound.PlaySample(0x7401, 100, 0), -1);
  Sound.SetVolumes(100, 100, 50, 50, false);
  EXPECT_EQ(+Settings.sampleVolume, 0);
  EXPECT_EQ(+Settings.musicVolume, 0);
}

// The engine's level is scaled by slot 0's entry in the volume list, where 128 leaves it as it is:
// 64 * 96 is 6144, and >> 7 gives 48. A negative argument keeps the present value.
TEST_F(SamplesTest, SetVolumesScalesTheEngineAndKeepsMusicOffInMultiplayer) {
  std::string list = "1\r\n96\r\n";
  File(SOUND_VOLUME_FILE, list);
  Start();
  Sound.SetVolumes(100, -1, 64, 30, true);
  EXPECT_EQ(+Settings.sampleVolume, 100);
  EXPECT_EQ(ail::AIL_digital_master_volume(Sound.digital), 100);
  EXPECT_EQ(Sound.engineLevel, 64 * 96 >> 7);
  EXPECT_EQ(Sound.movieVolume, 30);
  Sound.SetVolumes(-1, -1, -1, -1, true);  // negative leaves all as they are
  EXPECT_EQ(+Settings.sampleVolume, 100);
  EXPECT_EQ(Sound.engineLevel, 64 * 96 >> 7);
  Session.multiplayer = 1;
  Settings.musicVolume = 64;
  // In multiplayer the stored 64 is turned to 0 and the asked 80 is not taken up.
  Sound.SetVolumes(-1, 80, -1, -1, false);
  EXPECT_EQ(+Settings.musicVolume, 0);
}

// The movie gets the output in mono at 22050 with full master volume, whatever the setting of 77
// says, and the game's voices are gone meanwhile. Going back restores stereo at 11025, the
// player's volume and all voices.
TEST_F(SamplesTest, MovieAndGameFormatsOfTheDigitalOutput) {
  StandardFiles();
  Start();
  Settings.sampleVolume = 77;
  ASSERT_TRUE(Sound.DigitalForMovie());
  EXPECT_EQ(ail::AIL_digital_rate(Sound.digital), 22050);
  EXPECT_EQ(ail::AIL_digital_channels(Sound.digital), 1);
  EXPECT_EQ(ail::AIL_digital_master_volume(Sound.digital), 127);
  EXPECT_EQ(Sound.voiceCount, 0);
  ASSERT_TRUE(Sound.DigitalForGame());
  EXPECT_EQ(ail::AIL_digital_rate(Sound.digital), 11025);
  EXPECT_EQ(ail::AIL_digital_channels(Sound.digital), 2);
  EXPECT_EQ(ail::AIL_digital_master_volume(Sound.digital), 77);
  EXPECT_EQ(Sound.voiceCount, SOUND_VOICES);
}

// The first call starts the wind loop and one of two burst samples, shakes the view and sets the
// hold to 100. While the hold lasts, calls just change the wind's rate: 12691 at speed 200 and
// 16025 at speed 1000.
TEST_F(SamplesTest, SpeedSampleBurstsOnceThenHoldsAndFollowsSpeed) {
  File(0x7438, Tone(11025, 20000));
  File(0x743C, Tone());
  File(0x743D, Tone());
  Start();
  // The temporary blocks close at once but stay cached; otherwise the wind and the burst would
  // need two disc reads in one frame.
  for (FileNum f : {0x7438, 0x743C, 0x743D}) FileBlock cached(f);  // all three wait in the cache
  Listener().items[ItemNo(1)] = {0, 0, 0};
  Sound.sampleBudget = 5;
  Sound.UpdateSpeedSample(0x7438, ItemNo(1), 200);
  EXPECT_EQ(ShakeValue(), 5);
  EXPECT_EQ(Sound.speedHold, 100);
  EXPECT_EQ(Sound.sampleBudget, 4);  // one unit a call, whatever it started
  int wind = -1, bursts = 0;
  for (int v = 1; v < Sound.voiceCount; ++v) {
    if (Sound.voices[v].sound == 0x7438) wind = v;
    bursts += Sound.voices[v].sound == 0x743C || Sound.voices[v].sound == 0x743D;
  }
  ASSERT_GT(wind, 0);
  EXPECT_EQ(bursts, 1);
  EXPECT_EQ(ail::AIL_sample_playback_rate(Handle(wind)), 5000 / 3 + 11025);
  // A value that the burst doesn't write shows whether the second call shakes the view again.
  ShakeValue() = -1;
  Sound.UpdateSpeedSample(0x7438, ItemNo(1), 1000);  // held: no burst, new rate
  EXPECT_EQ(ShakeValue(), -1);
  EXPECT_EQ(ail::AIL_sample_playback_rate(Handle(wind)), 15000 / 3 + 11025);
  // One release takes a single step off the hold, from 100 to 99, so it doesn't end it at once.
  Sound.ReleaseSpeedSample();
  EXPECT_EQ(Sound.speedHold, 99);
  Sound.sampleBudget = 0;
  Sound.UpdateSpeedSample(0x7438, ItemNo(1), 10);  // no budget: nothing at all
  // Speed 10 would have given another rate, so the old one shows that the call returned before
  // touching the voice.
  EXPECT_EQ(ail::AIL_sample_playback_rate(Handle(wind)), 15000 / 3 + 11025);
}

}  // namespace
