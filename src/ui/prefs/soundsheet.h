// The sound panel of the preferences dialog: four volume sliders that preview
// their level as they move. The panel keeps its own working levels; accept
// stores them in the settings and restarts the sound layer with them, cancel
// gives the layer back the levels it found.
#pragma once

#include <cstdint>

#include "files/fileman.h"
#include "ui/prefs/prefs.h"
#include "ui/forms/uitools.h"

inline constexpr std::int16_t SOUNDSHEET_WIDTH = 20160;
inline constexpr std::int16_t SOUNDSHEET_HEIGHT = 16000;
inline constexpr std::uint16_t SOUNDSHEET_PICTURE = 0x6585;
inline constexpr int SOUND_LEVELS = 4;
inline constexpr std::int32_t SOUND_LEVEL_COUNT = 128;  // 0 to 127

// The previews.
inline constexpr FileNum SOUND_PREVIEW_SAMPLE = 0x7411;  // level 1
inline constexpr FileNum SOUND_PREVIEW_ENGINE = 0x7401;  // level 2
inline constexpr FileNum SOUND_PREVIEW_MOVIE = 0x744E;   // level 3
inline constexpr FileNum SOUND_PREVIEW_MUSIC = 0x731A;   // level 4

// What the panel calls of the sound layer. By default the calls go to the
// one Sound object; a test may put a recorder in their place.
struct SoundSheetCalls {
  void (*stopAllSamples)() = nullptr;
  void (*releaseSequences)(int keepSlot) = nullptr;
  void (*freeAllSamples)() = nullptr;
  // (digital, music, engine, movie, noMusicChange); a negative volume is left as it is.
  void (*setVolumes)(std::int32_t digital, std::int32_t music, std::int32_t engine, std::int32_t movie,
                     bool noMusicChange) = nullptr;
  void (*stopSample)(FileNum sound) = nullptr;
  void (*playSampleUnlessPlayingAt)(FileNum sound, std::int32_t volume) = nullptr;
  void (*changeMusic)(FileNum sound, std::int32_t volume, std::int32_t fadeMillis) = nullptr;
};
// The calls on the Sound object.
SoundSheetCalls DefaultSoundSheetCalls();
void SetSoundSheetCalls(const SoundSheetCalls& calls);
void ResetSoundSheetCallsForTests();

class SoundSheet : public PrefsSheet {
 public:
  SoundSheet(ScreenXY position, WindowNode* parent);
  ~SoundSheet() override;

  // One pair per level, in the order sample, engine, movie, music.
  struct LevelPair {
    std::int32_t working = 0;
    std::int32_t initial = 0;
  };
  LevelPair levels[SOUND_LEVELS];
  // The sliders; the sheet's item lists own them and their scroll parts.
  ListBox* sliders[SOUND_LEVELS] = {};
};

// The panel at `position` of the parent window, or null.
Sheet* MakeSoundSheet(ScreenXY position, WindowNode* parent);
// The accept button: the levels into the settings, the layer restarted.
void ApplySoundLevels(Sheet* sheet, SheetItem* item);
// The cancel button: the layer back at the levels found.
void CancelSoundLevels(Sheet* sheet, SheetItem* item);
