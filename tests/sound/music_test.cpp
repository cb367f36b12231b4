// The music slots and the trigger state machine, run on the headless
// sequencer's manual clock (1 tick = 1/120 s).
#include <gtest/gtest.h>

#include "platform/audiobackend.h"
#include "platform/audioheadless.h"
#include "sound/soundfixture.h"

namespace {

using soundkit::MidiEvent;
using soundkit::MidiSequence;

MidiEvent Ev(std::uint32_t tick, int status, int d1, int d2, std::uint32_t duration = 0) {
  MidiEvent e;
  e.tick = tick;
  e.status = static_cast<std::uint8_t>(status);
  e.data1 = static_cast<std::uint8_t>(d1);
  e.data2 = static_cast<std::uint8_t>(d2);
  e.duration = duration;
  return e;
}
MidiEvent Trigger(std::uint32_t tick, int value) { return Ev(tick, 0xB0, 119, value); }

// A layer that loops every 72 ticks; the base layer's triggers: 126 at 12,
// 127 at 60, then the awaited value 99 and the cue at 66.
MidiSequence Layer(int key, int cue = -1) {
  MidiSequence s = {Ev(0, 0xB0, 116, 0), Ev(0, 0x90, key, 90, 60)};
  if (cue >= 0) {
    s.push_back(Trigger(12, 126));
    s.push_back(Trigger(60, 127));
    s.push_back(Trigger(66, 99));
    s.push_back(Trigger(66, cue));
  }
  s.push_back(Ev(72, 0xB0, 117, 127));
  return s;
}

// Sequence i of a theme plays key 70 + i for a long while.
std::vector<MidiSequence> Theme(int count) {
  std::vector<MidiSequence> out;
  for (int i = 0; i < count; ++i) out.push_back({Ev(0, 0x90, 70 + i, 100, 2000), Ev(2400, 0xB0, 1, 0)});
  return out;
}

class MusicTest : public SoundTest {
 protected:
  void Files(int cue = 51, int themeCount = 3) {
    File(0x7301, soundkit::XmidiFile({Layer(40, cue)}));
    File(0x7302, soundkit::XmidiFile({Layer(41)}));
    File(0x7303, soundkit::XmidiFile({Layer(42)}));
    File(0x7304, soundkit::XmidiFile({Layer(43)}));
    File(0x7305, soundkit::XmidiFile(Theme(themeCount)));
    File(0x7306, soundkit::XmidiFile(Theme(2)));
    File(0x7307, soundkit::XmidiFile(Theme(2)));
    File(0x7308, soundkit::XmidiFile(Theme(1)));
    File(0x7309, soundkit::XmidiFile(Theme(3)));
    File(0x730A, soundkit::XmidiFile({Layer(50)}));
    File(0x731A, soundkit::XmidiFile({Layer(51)}));
  }
  void StartMusic() {
    Settings.musicVolume = 64;
    Start();
    ASSERT_NE(Sound.midi, nullptr);
    Sound.StartMusicLayers(100);
    ASSERT_EQ(Sound.musicStarted, 1);
  }
  // Runs the music on to an absolute tick since the layers started.
  void RunTo(std::uint32_t tick) {
    ASSERT_GE(tick, tick_);
    const std::uint32_t ms = (tick * 1000 + 119) / 120;  // the first millisecond of that tick
    ail::headless::AdvanceMusic(ms - ms_);
    ms_ = ms;
    tick_ = tick;
  }
  // Layer marks (controller 107) sent to a handle's channels with a value.
  static int Marks(ail::HSEQUENCE h, int value) {
    const std::string head = "AIL_send_channel_voice_message " + std::to_string(h->id) + " B";
    const std::string tail = " 107 " + std::to_string(value);
    int n = 0;
    for (const std::string& c : ail::headless::Calls())
      if (c.compare(0, head.size(), head) == 0 && c.size() > tail.size() &&
          c.compare(c.size() - tail.size(), tail.size(), tail) == 0)
        ++n;
    return n;
  }
  ail::HSEQUENCE Handle(int slot) { return Sound.music[slot].handles[0]; }
  static bool Plays(ail::HSEQUENCE h) { return ail::AIL_sequence_status(h) == ail::SEQ_PLAYING; }
  // Note-ons the synthesiser got on a handle's channels, by key.
  static std::vector<int> KeysOn(ail::HSEQUENCE h) {
    std::vector<int> keys;
    for (const auto& e : ail::headless::SynthEvents())
      if (e.status == 0x90 && e.channel / 16 == h->id) keys.push_back(e.data1);
    return keys;
  }
  std::uint32_t tick_ = 0, ms_ = 0;
};

TEST_F(MusicTest, ThemeWaitsForItsCueOutsideTheSectionThenStartsOnTheNextBarMark) {
  Files();
  StartMusic();
  RunTo(13);  // just after 126
  Sound.ChangeMusic(0x7305, 90, 0);
  EXPECT_EQ(Sound.state.awaited, 99);
  EXPECT_NE(Sound.state.flags & MUSIC_CUE_WATCH, 0);
  EXPECT_EQ(Sound.state.section, 0);  // the request leaves the section
  ail::HSEQUENCE theme = Handle(4);
  RunTo(65);
  Sound.UpdateSound();
  EXPECT_EQ(Sound.state.flags & MUSIC_CUE_CAPTURED, 0);  // 127 passed, but no cue yet
  EXPECT_EQ(Sound.state.flags & MUSIC_THEME_READY, 0);
  RunTo(67);  // 99, then the cue 51
  EXPECT_NE(Sound.state.flags & MUSIC_CUE_CAPTURED, 0);
  EXPECT_EQ(Sound.state.captured, 51);
  EXPECT_FALSE(Plays(theme));
  Sound.UpdateSound();  // outside the section: the theme's sequence is made ready
  EXPECT_NE(Sound.state.flags & MUSIC_THEME_READY, 0);
  EXPECT_EQ(ail::AIL_sequence_status(theme), ail::SEQ_STOPPED);
  RunTo(72 + 13);  // the next 126
  Sound.UpdateSound();
  EXPECT_FALSE(Plays(theme));
  RunTo(72 + 59);
  EXPECT_FALSE(Plays(theme));
  RunTo(72 + 61);  // 127
  EXPECT_TRUE(Plays(theme));
  EXPECT_EQ(Sound.state.ending, theme);
  EXPECT_EQ(Sound.state.flags & (MUSIC_THEME_READY | MUSIC_CUE_WATCH | MUSIC_CUE_CAPTURED), 0);
  EXPECT_EQ(KeysOn(theme), std::vector<int>({70}));  // cue 51: sequence 0
  EXPECT_EQ(ail::AIL_sequence_volume(theme), 90);

  // The same theme again, while it plays: nothing changes, bit 0 stays as it is.
  const std::uint8_t flags = Sound.state.flags;
  ail::headless::ClearCalls();
  Sound.ChangeMusic(0x7305, 90, 0);
  EXPECT_EQ(Sound.state.flags, flags);
  EXPECT_EQ(ail::headless::CountCalls("AIL_"), 0);
}

TEST_F(MusicTest, CuesPickTheThemesSequenceAndOnesItLacksPlayTheFirst) {
  struct Case {
    int cue, key;
  } cases[] = {{51, 70}, {53, 72}, {58, 70}, {65, 71}, {70, 72}, {81, 71}, {85, 70}, {98, 70}};
  for (const Case& c : cases) {
    files_.clear();
    Files(c.cue, 3);
    tick_ = ms_ = 0;
    Sound.CloseSound();
    Sound = SoundObject{};
    ail::headless::Reset();
    FILEMAN.Reset();
    StartMusic();
    Sound.ChangeMusic(0x7305, 90, 0);
    RunTo(67);
    Sound.UpdateSound();
    RunTo(72 + 61);
    ASSERT_TRUE(Plays(Handle(4))) << c.cue;
    EXPECT_EQ(KeysOn(Handle(4)), std::vector<int>({c.key})) << c.cue;
  }
}

TEST_F(MusicTest, LayerSwitchWaitsForATriggerThenMarksTheLayers) {
  Files();
  StartMusic();
  // At the start slots 1 and 2 are held back; slot 0 sounds.
  for (int slot : {1, 2, 3}) EXPECT_EQ(Marks(Handle(slot), 96), 16) << slot;
  ail::headless::ClearCalls();
  Sound.ChangeMusic(0x7303, 110, 0);
  EXPECT_NE(Sound.state.flags & MUSIC_LAYER_SWITCH, 0);
  EXPECT_EQ(ail::headless::CountCalls("AIL_send_channel_voice_message"), 0);
  RunTo(13);  // 126: the switch is carried out
  EXPECT_EQ(Sound.state.flags & MUSIC_LAYER_SWITCH, 0);
  EXPECT_EQ(Marks(Handle(2), 32), 16);
  EXPECT_EQ(Marks(Handle(1), 96), 16);
  EXPECT_EQ(Marks(Handle(3), 96), 16);
  EXPECT_EQ(ail::AIL_sequence_volume(Handle(2)), 110);
}

TEST_F(MusicTest, StingersStartOnTheBarMarkAndKindOneRequestsDoNothing) {
  Files();
  StartMusic();
  const std::uint8_t flags = Sound.state.flags;
  Sound.ChangeMusic(0x7309, 100, 0);
  Sound.ChangeMusic(0x7308, 100, 0);
  EXPECT_EQ(Sound.state.flags, flags);
  EXPECT_FALSE(Plays(Handle(8)));

  Sound.StartMusic(2, 120, 0);
  EXPECT_NE(Sound.state.flags & MUSIC_STINGER, 0);
  RunTo(59);
  EXPECT_FALSE(Plays(Handle(8)));
  RunTo(61);
  EXPECT_TRUE(Plays(Handle(8)));
  EXPECT_EQ(KeysOn(Handle(8)), std::vector<int>({72}));
  EXPECT_EQ(Sound.state.flags & MUSIC_STINGER, 0);
}

TEST_F(MusicTest, WithTheMapperNoStingerPlaysAndItsFileIsNotLoaded) {
  Files();
  ail::headless::SetMidiCaps(ail::MMSYSERR_NOERROR, 8);
  StartMusic();
  EXPECT_EQ(Sound.midiViaMapper, 768);
  EXPECT_FALSE(Sound.music[8].file.IsOpen());
  EXPECT_EQ(Sound.state.current, Handle(3));
  EXPECT_EQ(Marks(Handle(3), 32), 16);
  ail::headless::ClearCalls();
  Sound.StartMusic(0, 100, 0);
  EXPECT_EQ(ail::headless::CountCalls("AIL_init_sequence"), 0);
  EXPECT_FALSE(Sound.music[8].file.IsOpen());
}

TEST_F(MusicTest, MusicVolumeZeroReleasesEverythingAndRaisingItLoadsTheFrontEndPiece) {
  Files();
  StartMusic();
  Sound.SetVolumes(-1, 0, -1, -1, false);
  EXPECT_EQ(+Settings.musicVolume, 0);
  EXPECT_EQ(Sound.musicStarted, 0);
  for (int s = 0; s <= 30; ++s) EXPECT_FALSE(Sound.music[s].file.IsOpen()) << s;
  EXPECT_FALSE(Plays(Handle(0)));
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(Handle(s), nullptr);
  Sound.SetVolumes(-1, 64, -1, -1, false);
  EXPECT_EQ(+Settings.musicVolume, 64);
  EXPECT_TRUE(Sound.music[25].file.IsOpen());
  EXPECT_EQ(Handle(25), Handle(0));  // pieces share slot 0's handle
}

TEST_F(MusicTest, APieceReplacesTheLayersAtTheNextTrigger) {
  Files();
  StartMusic();
  Sound.ChangeMusic(0x731A, 100, 0);
  EXPECT_NE(Sound.state.pieceFlags & 1, 0);
  EXPECT_EQ(ail::AIL_sequence_volume(Handle(0)), 100);
  RunTo(13);
  EXPECT_NE(Sound.state.pieceFlags & 2, 0);
  ail::headless::ClearSynthEvents();
  Sound.UpdateSound();
  EXPECT_EQ(Sound.state.currentPiece, 25);
  EXPECT_TRUE(Plays(Handle(0)));
  EXPECT_TRUE(Sound.music[25].file.IsOpen());
  EXPECT_FALSE(Sound.music[1].file.IsOpen());
  EXPECT_EQ(Sound.musicStarted, 0);
  RunTo(72 + 1);
  EXPECT_EQ(KeysOn(Handle(0)), std::vector<int>({51}));
  // Asking for the piece that plays changes nothing.
  const std::uint8_t pieceFlags = Sound.state.pieceFlags;
  Sound.ChangeMusic(0x731A, 100, 0);
  EXPECT_EQ(Sound.state.pieceFlags, pieceFlags);
}

// The flight asks for pieces by number whether the data set has them or not
// (a sighting, a bounce): one without a file must not fade out and release
// the layers that play, and a piece that exists still replaces them after.
TEST_F(MusicTest, ARequestWithoutAFileKeepsTheMusicThatPlays) {
  Files();
  StartMusic();
  for (FileNum missing : {FileNum{0x730B}, FileNum{0x731E}, FileNum{0x7322}}) {
    SCOPED_TRACE(missing);
    Sound.ChangeMusic(missing, 100, 0);
    EXPECT_EQ(Sound.state.pieceFlags, 0);
    EXPECT_EQ(ail::AIL_sequence_volume(Handle(0)), 100) << "the layers were faded out";
    RunTo(tick_ + 80);
    Sound.UpdateSound();
    EXPECT_TRUE(Plays(Handle(0)));
    EXPECT_EQ(Sound.musicStarted, 1);
    EXPECT_TRUE(Sound.music[1].file.IsOpen()) << "the layers were released";
  }
  Sound.ChangeMusic(0x731A, 100, 0);
  EXPECT_NE(Sound.state.pieceFlags & 1, 0);
}

TEST_F(MusicTest, SequenceCountsPastSixteenAreCut) {
  Files();
  File(0x7306, soundkit::XmidiFile(Theme(20)));
  StartMusic();
  EXPECT_EQ(Sound.music[5].sequenceCount, 16);
}

}  // namespace
