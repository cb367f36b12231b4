// The 77-byte settings record: options, volumes, display mode and the CD
// stream tuning, kept in "settings.cfg" (settingsfile.h reads and writes the
// file). Several parts of the program know some fields by other names; those
// names are aliases of the same bytes here, so there is one layout.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct SettingsRecord {
  std::uint16_t streamTuning[4];  // 0: read-through limit, read-ahead step, interval, seek delay
  std::uint8_t screenBytes[32];   // 8: set by the preference screens
  union {                         // 40
    std::uint16_t optionBits16;
    std::uint16_t realismFlags;
  };
  union {  // 42; bits 25 to 30 are bits 1 to 6 of byte 45
    std::uint32_t optionBits32;
    std::uint32_t optionFlags;
  };
  std::int8_t optionValue46;    // 46: shown by the preferences
  std::uint8_t optionBits47;    // 47
  std::uint8_t pad48;           // 48
  std::uint16_t optionValue49;  // 49
  std::uint16_t optionValue51;  // 51
  std::uint16_t sampleVolume;   // 53: 0 to 127, 0 = no samples
  std::uint16_t engineVolume;   // 55
  std::uint16_t movieVolume;    // 57
  std::uint16_t musicVolume;    // 59: 0 to 127, 0 = no music
  // 61: the time-limit index (option -T: 0 to 3 for 5, 10, 30 and 60
  // minutes). A 16-bit field; readers that take a 32-bit word here would also
  // read optionValue63.
  std::uint16_t timeLimit;
  union {  // 63
    std::uint16_t optionValue63;
    std::int16_t barRows;  // rows of the flight's information bar, 0 to 3
  };
  std::int16_t displayWidth;   // 65: the ScreenMode's width (negative: the default kind)
  std::uint16_t displayDepth;  // 67: bits per pixel
  std::int16_t displayDriver;  // 69: -1 the default driver
  // 71: the three numbers of the edition's locale file 0x7131, read at every
  // load: [0] the altitude divisor (a height shows as value x 100 / divisor;
  // 10000 also writes ordinals as "3."), [1] the speed divisor, which also
  // names the font set (the "display word"), [2] a third number.
  std::uint16_t locale[3];
};
#pragma pack(pop)
static_assert(sizeof(SettingsRecord) == 77);
static_assert(offsetof(SettingsRecord, screenBytes) == 8);
static_assert(offsetof(SettingsRecord, optionBits16) == 40);
static_assert(offsetof(SettingsRecord, optionBits32) == 42);
static_assert(offsetof(SettingsRecord, optionValue46) == 46);
static_assert(offsetof(SettingsRecord, optionValue49) == 49);
static_assert(offsetof(SettingsRecord, sampleVolume) == 53);
static_assert(offsetof(SettingsRecord, musicVolume) == 59);
static_assert(offsetof(SettingsRecord, timeLimit) == 61);
static_assert(offsetof(SettingsRecord, displayWidth) == 65);
static_assert(offsetof(SettingsRecord, displayDriver) == 69);
static_assert(offsetof(SettingsRecord, locale) == 71);

inline constexpr std::size_t SETTINGSRECORD_SIZE = 77;
inline constexpr int SETTINGS_MAXVOLUME = 127;
inline constexpr int SETTINGS_TIMELIMITS = 4;
inline constexpr int SETTINGS_MAXCHOICE = 2;                    // +46, +49 and +51 each hold 0 to 2
inline constexpr int SETTINGS_MAXPERIOD = 8;                    // steps per lock-step exchange at most
inline constexpr std::uint16_t SETTINGS_MINREADTHROUGH = 2048;  // one CD sector

extern SettingsRecord Settings;
// The copy that the preference screens edit and write back.
extern SettingsRecord SettingsCopy;

// Sets every field to its default.
void SettingsDefaults(SettingsRecord& s);

// The record's 77 bytes, field by field.
class ByteWriter;
class ByteReader;
void WriteSettingsRecord(ByteWriter& out, const SettingsRecord& s);
void ReadSettingsRecord(ByteReader& in, SettingsRecord& s);

// A record read from a file: each value outside its range takes its default
// (the stream tuning, the volumes, the time-limit index and the three choices
// at +46, +49 and +51). Returns the
// number of values replaced.
int CheckSettingsRanges(SettingsRecord& s);

// The second locale number: the font set that the display and fonts test.
inline std::uint16_t DisplayWord(const SettingsRecord& s) { return s.locale[1]; }
// The locale numbers by their other names.
inline std::uint16_t AltitudeDivisor(const SettingsRecord& s) { return s.locale[0]; }
inline std::uint16_t SpeedDivisor(const SettingsRecord& s) { return s.locale[1]; }
