#include "general/settings.h"

#include <cstring>
#include <initializer_list>

SettingsRecord Settings = [] {
  SettingsRecord s;
  SettingsDefaults(s);
  return s;
}();

void SettingsDefaults(SettingsRecord& s) {
  std::memset(&s, 0, sizeof s);
  s.streamTuning[0] = 0x3800;  // read-through limit, bytes
  s.streamTuning[1] = 2048;    // read-ahead step, bytes
  s.streamTuning[2] = 13;      // read-ahead interval, frames
  s.streamTuning[3] = 300;     // seek delay, frames
  s.optionBits16 = (1u << 2) | (1u << 6) | (1u << 7);
  std::uint32_t bits = 0;
  for (int b : {0, 1, 3, 5, 6, 7, 11, 13, 14, 15, 16, 18, 22, 25, 26, 27, 28, 29, 30}) bits |= 1u << b;
  s.optionBits32 = bits;
  s.optionValue46 = 2;
  s.optionValue49 = 1;
  s.optionValue51 = 1;
  s.sampleVolume = 64;
  s.engineVolume = 64;
  s.movieVolume = 64;
  s.musicVolume = 64;
  s.displayWidth = -640;
  s.displayDepth = 8;
  s.displayDriver = -1;
}
