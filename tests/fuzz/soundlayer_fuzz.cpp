// The sound layer's own reading of its data: the input is at once a sample
// file, the volume list and the base music layer. Start-up reads the list;
// the sample plays at a position and as the engine; the layers start, a
// theme and a piece are asked for, and the music runs on, calling the
// trigger state machine with whatever triggers the input holds.
#include <cstdint>

#include "fuzz/fuzzdata.h"
#include "general/settings.h"
#include "hardware/miles.h"
#include "platform/audioheadless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    std::vector<std::string> sounds(0x66), music(0x1B);
    sounds[0] = music[0] = "DIR.DIR";
    sounds[1] = "S1.WAV";
    sounds[0x65] = "VOLUMES.TXT";
    music[1] = "LAYER0.XMI";
    music[5] = "THEME.XMI";
    music[0x1A] = "PIECE.XMI";
    fuzz::PutDataSet({{0x73, "MUSIC", music}, {0x74, "SOUNDS", sounds}});
    return true;
  }();
  (void)once;
  const std::string& root = fuzz::Game().data;
  for (const char* f :
       {"/SOUNDS/S1.WAV", "/SOUNDS/VOLUMES.TXT", "/MUSIC/LAYER0.XMI", "/MUSIC/THEME.XMI", "/MUSIC/PIECE.XMI"})
    fuzz::PutFile(root + f, data, size);
  fuzz::Refused([&] {
    FILEMAN.FileManStart();
    SettingsDefaults(Settings);
    Sound.InitSound();
    FILEMAN.readThisFrame = 0;
    Sound.UpdateSound();
    Sound.PlaySample(0x7401, 127, 0x2000);
    const EngineSoundType engine{0x7401, 2, 10, 100, 140};
    Sound.UpdateEngineSound(engine, 130, 60);
    Sound.SetEngineDamage(engine, 3);
    Sound.StartMusicLayers(100);
    Sound.ChangeMusic(0x7305, 100, 0);
    for (int frame = 0; frame < 20; ++frame) {
      ail::headless::AdvanceMusic(100);
      ail::headless::AdvanceDigital(10);
      FILEMAN.readThisFrame = 0;
      Sound.UpdateSound();
      if (frame == 10) Sound.ChangeMusic(0x731A, 90, 200);
    }
  });
  Sound.CloseSound();
  ail::headless::ClearSynthEvents();
  ail::headless::ClearCalls();
  return 0;
}
