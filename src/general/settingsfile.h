// The settings file "settings.cfg" in the user's data directory 0x34 (1288
// bytes): the saved games' header text, the 77-byte SettingsRecord, per
// device slot its file number, kind, served axes and own state (24 bytes
// each), and the 32 axes of the ControlRecord (992 bytes). Three numbers of
// the edition's locale file 0x7131 go into the record at every load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "general/controls.h"
#include "general/settings.h"

inline constexpr std::size_t SETTINGSFILE_SIZE = 27 + SETTINGSRECORD_SIZE + CONTROL_FILE_BYTES;
static_assert(SETTINGSFILE_SIZE == 1288);
inline constexpr const char* SETTINGSFILE_NAME = "settings.cfg";
inline constexpr std::uint16_t FIL_SETTINGSDIR = 0x3400;  // a file number of directory 0x34
inline constexpr std::uint16_t FIL_LOCALE = 0x7131;

// The header, the record and the control record's device part.
std::vector<std::uint8_t> WriteSettingsBody(const SettingsRecord& s, const ControlRecord& c);
// Reads what WriteSettingsBody wrote. A file whose header differs, or that is
// short, is ignored: false, and the record and slots stay as they are. Values
// outside their ranges take their defaults; a slot whose device file is not
// a plug-in the data set lists keeps its current values. Applies the volumes.
bool ReadSettingsBody(const std::uint8_t* bytes, std::size_t size, SettingsRecord& s, ControlRecord& c);

// Defaults, then the file when it is there, then the locale file.
void LoadSettings();
// Writes Settings and Controls through a temporary file and a rename; false
// (the old file left whole) when the directory or the file cannot be written,
// with the file's path and the system's reason in *why.
bool SaveSettingsFile(std::string* why = nullptr);

// The three numbers of the locale file: decimal, separated by bytes up to 32.
void ReadLocaleNumbers(const std::uint8_t* bytes, std::size_t size, SettingsRecord& s);

// True for a free slot, a built-in device, or a plug-in file of directory
// 0xC9 that the data set's list of that directory names and that exists: a
// device file (0xC90C to 0xC90E, 0xC913) or a file listed with the name of a
// shared library (".SO"). The directory's other files (the preload list) are
// never a device.
bool DeviceFileAccepted(std::uint16_t devfile);

// The sound layer's SetVolumes (sample, music, engine, movie, and the flag
// that leaves the running music alone), registered by the sound layer.
void SetSettingsVolumeHook(void (*setVolumes)(int sample, int music, int engine, int movie, int keepMusic));
