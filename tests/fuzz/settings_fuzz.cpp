// The settings file: the input is a whole "settings.cfg", read by the
// program's loader from the user directory over a data set with a plug-in
// directory, so that device numbers are checked against a real list. The
// same bytes are then read as a locale file.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "fuzz/fuzzgame.h"
#include "general/controls.h"
#include "general/settings.h"
#include "general/settingsfile.h"

namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string DirDir(const std::vector<std::string>& names) {
  std::string b;
  for (const std::string& n : names) {
    std::string slot = n;
    slot.resize(16, '\0');
    b += slot;
  }
  return b;
}

const fuzz::GameWorld& World() {
  static bool made = [] {
    const fuzz::GameWorld& w = fuzz::Game();
    Write(w.data + "/ROOTS.DIR", "4 U:\n52 4 SAVES\n113 0 TEXT\n201 0 PLUGINS\n");
    Write(w.data + "/DIR.DIR", DirDir({"DIR.DIR", "ROOTS.DIR"}));
    std::vector<std::string> text(0x32, "X");
    text[0] = "DIR.DIR";
    text[0x31] = "LOCALE.TXT";
    Write(w.data + "/TEXT/DIR.DIR", DirDir(text));
    Write(w.data + "/TEXT/LOCALE.TXT", "3048 161 0");
    Write(w.data + "/PLUGINS/DIR.DIR", DirDir({"DIR.DIR", "A.SO", "B.SO", "C.SO"}));
    Write(w.data + "/PLUGINS/B.SO", "plug-in");
    return true;
  }();
  (void)made;
  return fuzz::Game();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::GameWorld& w = World();
  Write(w.user + "/SAVES/settings.cfg", std::string(reinterpret_cast<const char*>(data), size));
  fuzz::Refused([&] {
    FILEMAN.FileManStart();
    ControlRecordInit(Controls);
    Controls.slots[0].devfile = 0xC902;  // a device the data set lists
    LoadSettings();
    // What a load lets through stays within the ranges the program relies on.
    if (Settings.streamTuning[0] < SETTINGS_MINREADTHROUGH || Settings.streamTuning[1] == 0) std::abort();
    if (Settings.sampleVolume > SETTINGS_MAXVOLUME || Settings.musicVolume > SETTINGS_MAXVOLUME) std::abort();
    for (const DeviceSlot& s : Controls.slots)
      if (!DeviceFileAccepted(s.devfile)) std::abort();
    SettingsRecord s;
    SettingsDefaults(s);
    ReadLocaleNumbers(data, size, s);
  });
  return 0;
}
