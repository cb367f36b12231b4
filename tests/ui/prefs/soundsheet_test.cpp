// The sound panel: its sliders' previews, accept and cancel, told by the
// calls it makes of a recording sound layer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "general/settings.h"
#include "text/textrefs.h"
#include "ui/prefs/soundsheet.h"
#include "ui/uifixture.h"

namespace {

std::vector<std::string> soundCalls;

struct Printed {
  std::int32_t x, y, w, h;
  std::uint16_t flags;
  UITextRef text;
  FileNum font;
};
std::vector<Printed> printed;

void Record(const char* format, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
  char line[96];
  std::snprintf(line, sizeof line, format, a, b, c, d, e);
  soundCalls.emplace_back(line);
}

// As the layer keeps them with both drivers present: the sample, movie and
// music volumes land in the settings.
SoundSheetCalls Recorder() {
  SoundSheetCalls c;
  c.stopAllSamples = [] { Record("stop all"); };
  c.releaseSequences = [](int keep) { Record("release %ld", keep); };
  c.freeAllSamples = [] { Record("free all"); };
  c.setVolumes = [](std::int32_t digital, std::int32_t music, std::int32_t engine, std::int32_t movie, bool keep) {
    Record("volumes %ld %ld %ld %ld %ld", digital, music, engine, movie, keep ? 1 : 0);
    if (digital >= 0) Settings.sampleVolume = static_cast<std::uint16_t>(digital);
    if (movie >= 0) Settings.movieVolume = static_cast<std::uint16_t>(movie);
    if (music >= 0) Settings.musicVolume = static_cast<std::uint16_t>(music);
  };
  c.stopSample = [](FileNum sound) { Record("stop %lX", sound); };
  c.playSampleUnlessPlayingAt = [](FileNum sound, std::int32_t volume) { Record("play %lX %ld", sound, volume); };
  c.changeMusic = [](FileNum sound, std::int32_t volume, std::int32_t fade) {
    Record("music %lX %ld %ld", sound, volume, fade);
  };
  return c;
}

class SoundSheetTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    soundCalls.clear();
    printed.clear();
    SetSoundSheetCalls(Recorder());
    CurrentFormsHooks().printText = [](WindowNode&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                       std::uint16_t flags, UITextRef text, FileNum font, std::uint8_t) {
      printed.push_back({x, y, w, h, flags, text, font});
    };
    saved = Settings;
    SetLevels(100, 90, 80, 70);
  }
  void TearDown() override {
    UITest::TearDown();
    ResetSoundSheetCallsForTests();
    Settings = saved;
  }

  static void SetLevels(int sample, int engine, int movie, int music) {
    Settings.sampleVolume = static_cast<std::uint16_t>(sample);
    Settings.engineVolume = static_cast<std::uint16_t>(engine);
    Settings.movieVolume = static_cast<std::uint16_t>(movie);
    Settings.musicVolume = static_cast<std::uint16_t>(music);
  }
  static std::vector<int> RecordLevels() {
    return {Settings.sampleVolume, Settings.engineVolume, Settings.movieVolume, Settings.musicVolume};
  }

  // The panel opened over a root sheet and drawn once; the calls of the
  // opening are forgotten unless asked for.
  SoundSheet* Open(bool keepCalls = false) {
    root = new Sheet;
    AttachChildSheet(nullptr, root, screen);
    Sheet* made = MakeSoundSheet({280, 2200}, &screen);
    EXPECT_NE(made, nullptr);
    ChildSheet(root, made);
    Frame();
    EXPECT_EQ(root->child, made);
    if (!keepCalls) soundCalls.clear();
    printed.clear();
    return static_cast<SoundSheet*>(made);
  }
  // The slider moved by a step, and the frame that draws it.
  void Move(SoundSheet* panel, int slider, std::int32_t step) {
    ScrollListBox(panel, panel->sliders[slider], step);
    Frame();
  }
  SheetItem* Button(SoundSheet* panel, std::int16_t x) {
    for (SheetItem* it = panel->focusable; it != nullptr; it = it->link2)
      if (it->x == x && it->y < 1000) return it;
    ADD_FAILURE() << "no button at " << x;
    return nullptr;
  }
  void Press(SoundSheet* panel, std::int16_t x) {
    SheetItem* b = Button(panel, x);
    ASSERT_NE(b, nullptr);
    b->activate(panel, b);
    Frame();
    EXPECT_EQ(root->child, nullptr);
  }
  void Accept(SoundSheet* panel) { Press(panel, 16480); }
  void Cancel(SoundSheet* panel) { Press(panel, 18200); }
  std::vector<Printed> PrintedText(UITextRef text) const {
    std::vector<Printed> found;
    for (const Printed& p : printed)
      if (p.text == text) found.push_back(p);
    return found;
  }

  Sheet* root = nullptr;
  SettingsRecord saved{};
};

using Calls = std::vector<std::string>;

TEST_F(SoundSheetTest, OpeningQuietsTheLayerAndPlaysNoPreview) {
  SoundSheet* panel = Open(true);
  EXPECT_EQ(soundCalls, (Calls{"stop all", "release -1", "volumes 127 127 -1 -1 1"}));
  // Each slider stands at its level, with its own working and initial pair.
  const int levels[4] = {100, 90, 80, 70};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(panel->levels[i].working, levels[i]);
    EXPECT_EQ(panel->levels[i].initial, levels[i]);
    EXPECT_EQ(panel->sliders[i]->current, levels[i]);
    EXPECT_EQ(panel->sliders[i]->pageStep, 12);
    EXPECT_EQ(panel->sliders[i]->rowsShown, 0);
    EXPECT_EQ(panel->sliders[i]->scroll[2]->height, 560);
  }
  // The cancel button holds the focus; the title is printed.
  EXPECT_EQ(panel->focus, Button(panel, 18200));
  // A redraw of the whole tree plays nothing either.
  soundCalls.clear();
  RedrawSheetTree();
  Frame();
  EXPECT_EQ(soundCalls, Calls{});
}

TEST_F(SoundSheetTest, EachSliderPreviewsItsLevel) {
  struct Case {
    int slider;
    int sample;  // level 1 at the start
    int engine;  // level 2 at the start
    std::int32_t step;
    Calls calls;
  } cases[] = {
      {0, 100, 90, -100, {"stop 744E", "stop 7401", "stop 7411", "play 7411 0"}},
      {0, 100, 90, 1, {"stop 744E", "stop 7401", "stop 7411", "play 7411 101"}},
      // The engine is heard through level 1: at 0 it is silent whatever level 2 is.
      {1, 64, 63, 1, {"stop 7401", "stop 744E", "play 7401 32"}},
      {1, 0, 100, 12, {"stop 7401", "stop 744E"}},
      {1, 127, 0, 1, {"stop 7401", "stop 744E"}},  // 127 x 1 / 128 rounds to nothing
      {2, 100, 90, 1, {"stop 7401", "stop 744E", "play 744E 81"}},
      {2, 100, 90, -100, {"stop 7401", "stop 744E"}},
      {3, 100, 90, -12, {"volumes -1 58 -1 -1 0", "music 731A 127 500"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slider * 1000 + c.step);
    TearDown();
    SetUp();
    SetLevels(c.sample, c.engine, 80, 70);
    SoundSheet* panel = Open();
    Move(panel, c.slider, c.step);
    EXPECT_EQ(soundCalls, c.calls);
  }
}

TEST_F(SoundSheetTest, CancelGivesTheLayerBackTheLevelsItFound) {
  SoundSheet* panel = Open();
  Move(panel, 3, -127);  // the music off
  EXPECT_EQ(panel->levels[3].working, 0);
  Move(panel, 3, 70);  // and back
  Move(panel, 1, -40);
  Move(panel, 2, 20);
  soundCalls.clear();
  Cancel(panel);
  // The music restarts at its own volume, and the layer is emptied first.
  EXPECT_EQ(soundCalls, (Calls{"stop all", "release -1", "free all", "volumes 100 70 90 80 0"}));
  EXPECT_EQ(RecordLevels(), (std::vector<int>{100, 90, 80, 70}));
}

TEST_F(SoundSheetTest, AcceptStoresTheWorkingLevelsAndRestartsTheLayer) {
  // Unchanged sliders: the layer is restarted and its samples freed all the same.
  SoundSheet* panel = Open();
  Accept(panel);
  EXPECT_EQ(soundCalls, (Calls{"stop all", "release -1", "free all", "volumes 100 70 90 80 0"}));
  EXPECT_EQ(RecordLevels(), (std::vector<int>{100, 90, 80, 70}));

  panel = Open();
  Move(panel, 0, -12);
  Move(panel, 1, 1);
  Move(panel, 2, -100);
  Move(panel, 3, 100);
  soundCalls.clear();
  Accept(panel);
  EXPECT_EQ(soundCalls, (Calls{"stop all", "release -1", "free all", "volumes 88 127 91 0 0"}));
  EXPECT_EQ(RecordLevels(), (std::vector<int>{88, 91, 0, 127}));
}

TEST_F(SoundSheetTest, TheDraggedThumbIsTheLevel) {
  SoundSheet* panel = Open();
  ListBox* music = panel->sliders[3];
  ScrollItem* thumb = music->scroll[2];
  // Dragged past the bar's end, then onto its start.
  KeyTests.lastkeymousexy = {static_cast<std::int16_t>(music->scroll[4]->x + 400), thumb->y};
  thumb->activate(panel, thumb);
  DragRelease(panel, 0);
  Frame();
  EXPECT_EQ(panel->levels[3].working, 127);
  KeyTests.lastkeymousexy = {music->x, thumb->y};
  thumb->activate(panel, thumb);
  DragRelease(panel, 0);
  Frame();
  EXPECT_EQ(panel->levels[3].working, 0);
  EXPECT_EQ(soundCalls,
            (Calls{"volumes -1 127 -1 -1 0", "music 731A 127 500", "volumes -1 0 -1 -1 0", "music 731A 127 500"}));
  soundCalls.clear();
  Accept(panel);
  EXPECT_EQ(soundCalls, (Calls{"stop all", "release -1", "free all", "volumes 100 0 90 80 0"}));
}

TEST_F(SoundSheetTest, ASliderAtNothingSaysOffBesideItsThumb) {
  SetLevels(100, 0, 80, 70);
  root = new Sheet;
  AttachChildSheet(nullptr, root, screen);
  auto* panel = static_cast<SoundSheet*>(MakeSoundSheet({280, 2200}, &screen));
  ChildSheet(root, panel);
  Frame();
  // Only the engine's slider is at 0: its bar after the thumb says so.
  std::vector<Printed> off = PrintedText(TEXT_DISABLED);
  ASSERT_EQ(off.size(), 1u);
  const ScrollItem* after = panel->sliders[1]->scroll[3];
  EXPECT_EQ(off[0].x, after->x);
  EXPECT_EQ(off[0].w, after->width);
  EXPECT_EQ(off[0].x, panel->sliders[1]->scroll[2]->x + 560);
  EXPECT_EQ(off[0].font, 0x6607);
  EXPECT_EQ(off[0].flags, 0x8050);
  ASSERT_EQ(PrintedText(TEXT_SFXCONFIG).size(), 1u);
  EXPECT_EQ(PrintedText(TEXT_SFXCONFIG)[0].font, 0x6608);

  // Moving it up clears the word; moving another down to 0 shows it there.
  printed.clear();
  Move(panel, 1, 1);
  EXPECT_TRUE(PrintedText(TEXT_DISABLED).empty());
  Move(panel, 3, -127);
  off = PrintedText(TEXT_DISABLED);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].x, panel->sliders[3]->scroll[3]->x);
  EXPECT_EQ(off[0].y, panel->sliders[3]->scroll[3]->y);
}

TEST_F(SoundSheetTest, WithoutSoundDriversThePanelStillOpensAndCloses) {
  ResetSoundSheetCallsForTests();  // the Sound object itself, with no drivers
  SoundSheet* panel = Open();
  Move(panel, 0, 1);
  Move(panel, 3, -1);
  Cancel(panel);
  // Without drivers the layer keeps no sample or music volume.
  EXPECT_EQ(RecordLevels(), (std::vector<int>{0, 90, 80, 0}));
}

}  // namespace
