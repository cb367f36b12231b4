#include "ui/prefs/soundsheet.h"

#include <new>

#include "general/settings.h"
#include "graphics/pointer.h"
#include "hardware/miles.h"
#include "text/textrefs.h"

namespace {

constexpr FileNum TITLE_FONT = 0x6608;
constexpr FileNum DISABLED_FONT = 0x6607;
constexpr std::uint16_t ONE_LINE_CENTRED = 0x8050;
constexpr int THUMB_IMAGE = 61;
constexpr int THUMB_IMAGE_SELECTED = 62;
constexpr std::int16_t THUMB_IMAGE_OFFSET = 280;
constexpr std::uint8_t SELECTED_FILL = 16;

// Where each slider stands and how long its bar is.
struct SliderPlace {
  std::int16_t x, y, length;
};
constexpr SliderPlace SLIDER_PLACES[SOUND_LEVELS] = {
    {5280, 3240, 8600},
    {6080, 5240, 7800},
    {5280, 8440, 8600},
    {5280, 12440, 8600},
};

// ---------------------------------------------------------------------------
// The calls on the sound layer.

SoundSheetCalls calls = DefaultSoundSheetCalls();

// The settings' four levels in the panel's order (the record is packed:
// its fields are read and written by value).
std::int32_t RecordLevel(int level) {
  switch (level) {
    case 0:
      return Settings.sampleVolume;
    case 1:
      return Settings.engineVolume;
    case 2:
      return Settings.movieVolume;
    default:
      return Settings.musicVolume;
  }
}

void SetRecordLevel(int level, std::int32_t value) {
  const auto v = static_cast<std::uint16_t>(value);
  switch (level) {
    case 0:
      Settings.sampleVolume = v;
      break;
    case 1:
      Settings.engineVolume = v;
      break;
    case 2:
      Settings.movieVolume = v;
      break;
    default:
      Settings.musicVolume = v;
      break;
  }
}

SoundSheet* Panel(Sheet* sheet) { return static_cast<SoundSheet*>(sheet); }

// Stops what plays and frees what is loaded, then starts the layer at the
// given levels (sample, engine, movie, music).
void RestartSoundLayer(const std::int32_t level[SOUND_LEVELS]) {
  calls.stopAllSamples();
  calls.releaseSequences(-1);
  calls.freeAllSamples();
  calls.setVolumes(level[0], level[3], level[1], level[2], false);
}

// ---------------------------------------------------------------------------
// Drawing.

void DrawTitle(Sheet* sheet, SheetItem* item) {
  PrintInBox(sheet, item->x, item->y, item->width, item->height, ONE_LINE_CENTRED, TEXT_SFXCONFIG, TITLE_FONT, 0);
}

int SliderIndex(SoundSheet* panel, const ListBox* list) {
  for (int i = 0; i < SOUND_LEVELS; ++i)
    if (panel->sliders[i] == list) return i;
  return -1;
}

// The slider's level made heard, at the level alone (the layer runs at full
// volume while the panel is open).
void Preview(SoundSheet* panel, int slider) {
  const std::int32_t level = panel->levels[slider].working;
  switch (slider) {
    case 0:
      calls.stopSample(SOUND_PREVIEW_MOVIE);
      calls.stopSample(SOUND_PREVIEW_ENGINE);
      calls.stopSample(SOUND_PREVIEW_SAMPLE);
      calls.playSampleUnlessPlayingAt(SOUND_PREVIEW_SAMPLE, level);
      break;
    case 1: {
      calls.stopSample(SOUND_PREVIEW_ENGINE);
      calls.stopSample(SOUND_PREVIEW_MOVIE);
      // The engine is heard through the sample volume.
      const std::int32_t volume = panel->levels[0].working * level / 128;
      if (volume != 0) calls.playSampleUnlessPlayingAt(SOUND_PREVIEW_ENGINE, volume);
      break;
    }
    case 2:
      calls.stopSample(SOUND_PREVIEW_ENGINE);
      calls.stopSample(SOUND_PREVIEW_MOVIE);
      if (level != 0) calls.playSampleUnlessPlayingAt(SOUND_PREVIEW_MOVIE, level);
      break;
    default:
      // Starts the music above 0 and releases it at 0.
      calls.setVolumes(-1, level, -1, -1, false);
      calls.changeMusic(SOUND_PREVIEW_MUSIC, 127, 500);
      break;
  }
}

void DrawThumb(Sheet* sheet, ScrollItem* part, bool selected) {
  SoundSheet* panel = Panel(sheet);
  ListBox* list = part->list;
  const int slider = SliderIndex(panel, list);
  if (slider < 0) return;
  panel->levels[slider].working = list->current;
  RestoreItemBackground(sheet, part);
  if (sheet->window != nullptr)
    DrawIcon(*sheet->window, part->x + THUMB_IMAGE_OFFSET, part->y + THUMB_IMAGE_OFFSET,
             selected ? THUMB_IMAGE_SELECTED : THUMB_IMAGE);
  // A whole redraw (the panel opening, the whole tree redrawn) plays nothing.
  if (sheet->RedrawState() != 0 || SheetDrawnWhole == sheet) return;
  Preview(panel, slider);
}

void DrawSliderPart(Sheet* sheet, SheetItem* item, bool selected) {
  ScrollItem* part = static_cast<ScrollItem*>(item);
  const std::int32_t step = ScrollPartStep(part);
  if (step == 0) {
    DrawThumb(sheet, part, selected);
  } else if (step == part->list->pageStep) {
    // The bar after the thumb says when the level is off.
    RestoreItemBackground(sheet, part);
    if (part->list->current == 0)
      PrintInBox(sheet, part->x, part->y, part->width, part->height, ONE_LINE_CENTRED, TEXT_DISABLED, DISABLED_FONT, 0);
  } else if (selected) {
    DrawItemPlain(sheet, part);
  } else {
    RestoreItemBackground(sheet, part);
  }
}

void DrawSlider(Sheet* sheet, SheetItem* item) { DrawSliderPart(sheet, item, false); }
void DrawSliderSelected(Sheet* sheet, SheetItem* item) { DrawSliderPart(sheet, item, true); }

SheetItem* AddButton(Sheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, ItemCallback action,
                     int placement) {
  auto* b = new (std::nothrow) SheetItem(x, y, w, h);
  if (b == nullptr) return nullptr;
  b->draw = DrawPictureButton;
  b->drawSelected = DrawPictureButtonSelected;
  b->activate = action;
  return AddSheetItem(sheet, placement, b);
}

}  // namespace

SoundSheetCalls DefaultSoundSheetCalls() {
  SoundSheetCalls c;
  c.stopAllSamples = [] { Sound.StopAllSamples(); };
  c.releaseSequences = [](int keep) { Sound.ReleaseSequences(keep); };
  c.freeAllSamples = [] { Sound.FreeAllSamples(); };
  c.setVolumes = [](std::int32_t digital, std::int32_t music, std::int32_t engine, std::int32_t movie,
                    bool noMusicChange) { Sound.SetVolumes(digital, music, engine, movie, noMusicChange); };
  c.stopSample = [](FileNum sound) { Sound.StopSample(sound, nullptr); };
  c.playSampleUnlessPlayingAt = [](FileNum sound, std::int32_t volume) {
    Sound.PlaySampleUnlessPlayingAt(sound, nullptr, volume, 0, 0);
  };
  c.changeMusic = [](FileNum sound, std::int32_t volume, std::int32_t fade) { Sound.ChangeMusic(sound, volume, fade); };
  return c;
}

void SetSoundSheetCalls(const SoundSheetCalls& c) {
  // A call left empty keeps going to the sound layer.
  const SoundSheetCalls d = DefaultSoundSheetCalls();
  calls.stopAllSamples = c.stopAllSamples ? c.stopAllSamples : d.stopAllSamples;
  calls.releaseSequences = c.releaseSequences ? c.releaseSequences : d.releaseSequences;
  calls.freeAllSamples = c.freeAllSamples ? c.freeAllSamples : d.freeAllSamples;
  calls.setVolumes = c.setVolumes ? c.setVolumes : d.setVolumes;
  calls.stopSample = c.stopSample ? c.stopSample : d.stopSample;
  calls.playSampleUnlessPlayingAt =
      c.playSampleUnlessPlayingAt ? c.playSampleUnlessPlayingAt : d.playSampleUnlessPlayingAt;
  calls.changeMusic = c.changeMusic ? c.changeMusic : d.changeMusic;
}

void ResetSoundSheetCallsForTests() { calls = DefaultSoundSheetCalls(); }

SoundSheet::SoundSheet(ScreenXY position, WindowNode* parent)
    : PrefsSheet(position, ScreenXY{SOUNDSHEET_WIDTH, SOUNDSHEET_HEIGHT}, parent, SOUNDSHEET_PICTURE) {
  for (int i = 0; i < SOUND_LEVELS; ++i) levels[i].working = levels[i].initial = RecordLevel(i);
}

// The sliders' scroll parts are items of the sheet: the forms layer frees
// them with the rest.
SoundSheet::~SoundSheet() {
  for (ListBox*& s : sliders) s = nullptr;
}

Sheet* MakeSoundSheet(ScreenXY position, WindowNode* parent) {
  auto* panel = new (std::nothrow) SoundSheet(position, parent);
  if (panel == nullptr) return nullptr;
  auto* title = new (std::nothrow) SheetItem(0, 0, SOUNDSHEET_WIDTH, 1600);
  if (title == nullptr) {
    delete panel;
    return nullptr;
  }
  title->draw = DrawTitle;
  AddSheetItem(panel, PLACE_DRAWN, title);
  if (AddButton(panel, 18200, 720, 1400, 1440, CancelSoundLevels, PLACE_FOCUS) == nullptr ||
      AddButton(panel, 16480, 560, 1280, 1560, ApplySoundLevels, PLACE_FOCUSABLE) == nullptr) {
    delete panel;
    return nullptr;
  }
  for (int i = 0; i < SOUND_LEVELS; ++i) {
    auto* list = new (std::nothrow) ListBox;
    if (list == nullptr) {
      delete panel;
      return nullptr;
    }
    // No row rectangle: the list shows only its bar, the length of the row step.
    SheetItemInit(list, SLIDER_PLACES[i].x, SLIDER_PLACES[i].y, 0, 0);
    list->stepX = SLIDER_PLACES[i].length;
    list->stepY = 0;
    list->partDraw = DrawSlider;
    list->partDrawSelected = DrawSliderSelected;
    panel->sliders[i] =
        MakeListBox(list, panel, SOUND_LEVEL_COUNT, &panel->levels[i].working, 1, 0, panel->levels[i].working);
  }
  // Full volume while the panel is open, so that each preview is heard at
  // its slider's level; the music volume is set without starting music.
  // Done last: a panel that could not be made leaves the layer as it was.
  calls.stopAllSamples();
  calls.releaseSequences(-1);
  calls.setVolumes(127, 127, -1, -1, true);
  return panel;
}

void ApplySoundLevels(Sheet* sheet, SheetItem*) {
  SoundSheet* panel = Panel(sheet);
  std::int32_t level[SOUND_LEVELS];
  for (int i = 0; i < SOUND_LEVELS; ++i) {
    level[i] = panel->levels[i].working;
    SetRecordLevel(i, level[i]);
  }
  RestartSoundLayer(level);
  CloseSheet(sheet, 7);
}

void CancelSoundLevels(Sheet* sheet, SheetItem*) {
  SoundSheet* panel = Panel(sheet);
  std::int32_t level[SOUND_LEVELS];
  for (int i = 0; i < SOUND_LEVELS; ++i) level[i] = panel->levels[i].initial;
  RestartSoundLayer(level);
  CloseSheet(sheet, 7);
}
