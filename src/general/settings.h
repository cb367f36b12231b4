// The 77-byte settings record, kept in "settings.cfg". Its file handling
// (load, save, the locale numbers of file 0x7131) comes with the settings
// screens; until then the record exists with its defaults, and the shell and
// the display read and write the fields they need through these accessors.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct SettingsRecord {
  std::uint16_t streamTuning[4];  // 0: read-through limit, read-ahead step, interval, seek delay
  std::uint8_t screenBytes[32];   // 8: set by the preference screens
  std::uint16_t optionBits16;     // 40
  std::uint32_t optionBits32;     // 42
  std::uint8_t optionValue46;     // 46
  std::uint8_t optionBits47;      // 47
  std::uint8_t pad48;             // 48
  std::uint16_t optionValue49;    // 49
  std::uint16_t optionValue51;    // 51
  std::uint16_t sampleVolume;     // 53
  std::uint16_t engineVolume;     // 55
  std::uint16_t movieVolume;      // 57
  std::uint16_t musicVolume;      // 59
  std::uint16_t timeLimit;        // 61: time-limit index (option -T)
  std::uint16_t optionValue63;    // 63
  std::int16_t displayWidth;      // 65
  std::uint16_t displayDepth;     // 67
  std::int16_t displayDriver;     // 69
  std::uint16_t locale[3];        // 71: ordinal style, font set (the "display word"), third
};
#pragma pack(pop)
static_assert(sizeof(SettingsRecord) == 77);
static_assert(offsetof(SettingsRecord, optionBits16) == 40);
static_assert(offsetof(SettingsRecord, sampleVolume) == 53);
static_assert(offsetof(SettingsRecord, timeLimit) == 61);
static_assert(offsetof(SettingsRecord, displayWidth) == 65);
static_assert(offsetof(SettingsRecord, locale) == 71);

extern SettingsRecord Settings;

// Sets every field to its default.
void SettingsDefaults(SettingsRecord& s);

// The second locale number: the font set that the display and fonts test.
inline std::uint16_t DisplayWord(const SettingsRecord& s) { return s.locale[1]; }
