#include "general/settings.h"

#include <cstring>
#include <initializer_list>

#include "general/recordio.h"

SettingsRecord Settings = [] {
  SettingsRecord s;
  SettingsDefaults(s);
  return s;
}();

SettingsRecord SettingsCopy = Settings;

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
  // The information bar starts with its first row shown.
  s.barRows = 1;
  s.displayWidth = -640;
  s.displayDepth = 8;
  s.displayDriver = -1;
}

void WriteSettingsRecord(ByteWriter& out, const SettingsRecord& s) {
  // Packed fields are read and written by name, never through references.
  for (int i = 0; i < 4; ++i) out.Put16(s.streamTuning[i]);
  out.PutBytes(s.screenBytes, sizeof s.screenBytes);
  out.Put16(s.optionBits16);
  out.Put32(s.optionBits32);
  out.Put8(static_cast<std::uint8_t>(s.optionValue46));
  out.Put8(s.optionBits47);
  out.Put8(s.pad48);
  out.Put16(s.optionValue49);
  out.Put16(s.optionValue51);
  out.Put16(s.sampleVolume);
  out.Put16(s.engineVolume);
  out.Put16(s.movieVolume);
  out.Put16(s.musicVolume);
  out.Put16(s.timeLimit);
  out.Put16(s.optionValue63);
  out.Put16(static_cast<std::uint16_t>(s.displayWidth));
  out.Put16(s.displayDepth);
  out.Put16(static_cast<std::uint16_t>(s.displayDriver));
  for (int i = 0; i < 3; ++i) out.Put16(s.locale[i]);
}

void ReadSettingsRecord(ByteReader& in, SettingsRecord& s) {
  for (int i = 0; i < 4; ++i) s.streamTuning[i] = in.Get16();
  in.GetBytes(s.screenBytes, sizeof s.screenBytes);
  s.optionBits16 = in.Get16();
  s.optionBits32 = in.Get32();
  s.optionValue46 = static_cast<std::int8_t>(in.Get8());
  s.optionBits47 = in.Get8();
  s.pad48 = in.Get8();
  s.optionValue49 = in.Get16();
  s.optionValue51 = in.Get16();
  s.sampleVolume = in.Get16();
  s.engineVolume = in.Get16();
  s.movieVolume = in.Get16();
  s.musicVolume = in.Get16();
  s.timeLimit = in.Get16();
  s.optionValue63 = in.Get16();
  s.displayWidth = static_cast<std::int16_t>(in.Get16());
  s.displayDepth = in.Get16();
  s.displayDriver = static_cast<std::int16_t>(in.Get16());
  for (int i = 0; i < 3; ++i) s.locale[i] = in.Get16();
}

int CheckSettingsRanges(SettingsRecord& s) {
  SettingsRecord d;
  SettingsDefaults(d);
  int replaced = 0;
  auto in = [&replaced](std::uint16_t v, std::uint16_t low, std::uint16_t high, std::uint16_t def) {
    if (v >= low && v <= high) return v;
    ++replaced;
    return def;
  };
  // A read-through limit below a sector, or a read-ahead step of 0, never
  // moves a streamed read forward.
  s.streamTuning[0] = in(s.streamTuning[0], SETTINGS_MINREADTHROUGH, 0xFFFF, d.streamTuning[0]);
  s.streamTuning[1] = in(s.streamTuning[1], 1, 0xFFFF, d.streamTuning[1]);
  s.streamTuning[2] = in(s.streamTuning[2], 0, 1000, d.streamTuning[2]);
  s.streamTuning[3] = in(s.streamTuning[3], 0, 6000, d.streamTuning[3]);
  s.sampleVolume = in(s.sampleVolume, 0, SETTINGS_MAXVOLUME, d.sampleVolume);
  s.engineVolume = in(s.engineVolume, 0, SETTINGS_MAXVOLUME, d.engineVolume);
  s.movieVolume = in(s.movieVolume, 0, SETTINGS_MAXVOLUME, d.movieVolume);
  s.musicVolume = in(s.musicVolume, 0, SETTINGS_MAXVOLUME, d.musicVolume);
  s.timeLimit = in(s.timeLimit, 0, SETTINGS_TIMELIMITS - 1, d.timeLimit);
  // The three choices of the preferences (target size, autopilot skill, pixel
  // size): the 3-D code shifts by the pixel size, so a large one must not pass.
  const std::uint8_t v46 = static_cast<std::uint8_t>(s.optionValue46);  // a signed byte: -1 is 255 here
  s.optionValue46 =
      static_cast<std::int8_t>(in(v46, 0, SETTINGS_MAXCHOICE, static_cast<std::uint8_t>(d.optionValue46)));
  s.optionValue49 = in(s.optionValue49, 0, SETTINGS_MAXCHOICE, d.optionValue49);
  s.optionValue51 = in(s.optionValue51, 0, SETTINGS_MAXCHOICE, d.optionValue51);
  // The bar's rows index its layout: a count past 3 would lay out rows that do not exist.
  s.optionValue63 = in(s.optionValue63, 0, 3, d.optionValue63);
  return replaced;
}
