/*
 * Loads and saves the player's settings and control setup as one fixed-size body, and checks what
 * it loads. LoadSettings runs in layers: defaults, then a stored file if ReadSettingsBody takes
 * it, then the locale numbers, which replace those stored in the file. While the control record is
 * read, DeviceFileAccepted decides which device files may stay. SaveSettingsFile writes the
 * globals Settings and Controls, so edits still in SettingsCopy are not saved.
 */
#include "general/settingsfile.h"

#include <cstring>
#include <string>

#include "files/fileman.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/recordio.h"
#include "platform/osfile.h"

namespace {

// Null until SetSettingsVolumeHook is called; a load before that sets the volumes in the record
// but applies none.
void (*volumeHook)(int, int, int, int, int) = nullptr;

// The game path of a name in directory 0x34, "" when the directory has none.
std::string SettingsPath(WildEnumList& list, bool* present) {
  FILEMAN.WildEnumPattern(list, FIL_SETTINGSDIR, SETTINGSFILE_NAME, false);
  // A count of 1 means no match: DeviceFileAccepted likewise needs 2 and takes Entry(1).
  if (present) *present = list.count > 1;
  return FILEMAN.PathInEnum(list, SETTINGSFILE_NAME);
}

// Name `slot` of a directory's DIR.DIR as the file manager reads it: 16-byte
// slots in the binary form, else blank-separated names. "" past the list.
std::string ListedName(const std::vector<std::uint8_t>& t, int slot) {
  if (t.empty() || t[0] == 0) return "";
  // A zero in byte 12, just past the first slot's 12 name bytes, marks the binary form. Slot 3
  // then starts at byte 48 and needs 64 bytes in the list.
  if (t.size() > 12 && t[12] == 0) {
    const std::size_t at = static_cast<std::size_t>(slot) * 16;
    if (at + 16 > t.size()) return "";
    std::string name;
    for (std::size_t i = at; i < at + 12 && t[i] != 0; ++i) name += static_cast<char>(t[i]);
    return name;
  }
  int index = 0;
  for (std::size_t i = 0; i < t.size();) {
    while (i < t.size() && t[i] <= ' ') ++i;
    if (i >= t.size()) break;
    const std::size_t start = i;
    while (i < t.size() && t[i] > ' ') ++i;
    if (index++ == slot)
      return std::string(t.begin() + static_cast<std::ptrdiff_t>(start), t.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return "";
}

// The device files of the data set: the three game-port and stick plug-ins
// and the standard stick, and any file that the directory's list names as a
// shared library. Other files of the directory (the preload list) are data.
bool PluginFile(std::uint16_t devfile, const std::string& name) {
  if ((devfile >= 0xC90C && devfile <= 0xC90E) || devfile == DEVFILE_STANDARD) return true;
  const std::size_t n = name.size();
  // Setting bit 0x20 makes the test ignore case. At least one character must precede the
  // extension: "A.SO" passes, ".so" does not.
  return n > 3 && name[n - 3] == '.' && (name[n - 2] | 0x20) == 's' && (name[n - 1] | 0x20) == 'o';
}

// Only a regular file is read: a FIFO would block the read for good, and a
// directory or a device is no settings file.
bool ReadWhole(const char* gamePath, std::vector<std::uint8_t>& bytes, std::size_t limit) {
  if (!os::IsRegularFile(gamePath)) return false;
  std::FILE* f = os::FileOpen(gamePath, "rb");
  if (!f) return false;
  bytes.resize(limit);
  // Shrinks to the count really read. A short read still returns true, so callers must check the
  // length or contents.
  bytes.resize(os::FileRead(f, bytes.data(), limit));
  os::FileClose(f);
  return true;
}

}  // namespace

void SetSettingsVolumeHook(void (*setVolumes)(int, int, int, int, int)) { volumeHook = setVolumes; }

std::vector<std::uint8_t> WriteSettingsBody(const SettingsRecord& s, const ControlRecord& c) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(SETTINGSFILE_SIZE);
  ByteWriter out(bytes);
  out.PutBytes(SAVEGAME_HEADER, SAVEGAME_HEADER_SIZE);
  WriteSettingsRecord(out, s);
  WriteControlRecord(out, c);
  return bytes;
}

bool ReadSettingsBody(const std::uint8_t* bytes, std::size_t size, SettingsRecord& s, ControlRecord& c) {
  if (size < SETTINGSFILE_SIZE || std::memcmp(bytes, SAVEGAME_HEADER, SAVEGAME_HEADER_SIZE) != 0) return false;
  ByteReader in(bytes, size);
  in.Skip(SAVEGAME_HEADER_SIZE);
  // Reading goes into a copy, so a file refused further down leaves the caller's record untouched.
  // Values out of range are replaced and do not refuse the file.
  SettingsRecord read = s;
  ReadSettingsRecord(in, read);
  CheckSettingsRanges(read);
  if (!in.ok() || !ReadControlRecord(in, c, DeviceFileAccepted)) return false;
  s = read;
  // The hook's order is sample, music, engine, movie, which is not the record's order.
  if (volumeHook) volumeHook(s.sampleVolume, s.musicVolume, s.engineVolume, s.movieVolume, 1);
  return true;
}

bool DeviceFileAccepted(std::uint16_t devfile) {
  if (devfile == DEVFILE_FREE || devfile == DEVFILE_BUILTIN) return true;
  const int slot = devfile & FILENUMMASK;
  if (DirectoryOf(devfile) != DEVFILE_DIRECTORY || slot == 0) return false;
  if (FILEMAN.direntries[DEVFILE_DIRECTORY].source == DIRSOURCE_UNKNOWN) return false;
  WildEnumList list;
  FILEMAN.WildEnumPattern(list, MakeFileNum(DEVFILE_DIRECTORY, 0), "DIR.DIR", false);
  if (list.count < 2) return false;
  std::vector<std::uint8_t> dirdir;
  // Room for 256 slots of 16 bytes; a longer list is cut there. The path is taken from the
  // enumeration before it is closed.
  const bool read = ReadWhole(FILEMAN.PathInEnum(list, list.Entry(1)), dirdir, 16 * 256);
  FILEMAN.WildEnumClose(list);
  if (!read) return false;
  const std::string name = ListedName(dirdir, slot);
  if (name.empty() || !PluginFile(devfile, name)) return false;
  return FILEMAN.FileExists(devfile);
}

void ReadLocaleNumbers(const std::uint8_t* bytes, std::size_t size, SettingsRecord& s) {
  const char* p = reinterpret_cast<const char*>(bytes);
  std::int32_t left = static_cast<std::int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
  for (int i = 0; i < 3; ++i) {
    while (left > 0 && static_cast<unsigned char>(*p) <= ' ') ++p, --left;
    const char* start = p;
    std::int32_t counter = left;
    s.locale[i] = static_cast<std::uint16_t>(Maths.ParseDecimalCounted(p, counter));
    // The length used is measured from how far the parse moved p. With "10000 54", stopping after
    // the first number takes left from 8 to 3, and the blank then makes it 2.
    left -= static_cast<std::int32_t>(p - start);
  }
}

void LoadSettings() {
  SettingsDefaults(Settings);
  WildEnumList list;
  bool present = false;
  const std::string path = SettingsPath(list, &present);
  FILEMAN.WildEnumClose(list);
  std::vector<std::uint8_t> bytes;
  // Reads at most 1289 bytes; ReadSettingsBody needs 1288 and accepts more.
  if (present && ReadWhole(path.c_str(), bytes, SETTINGSFILE_SIZE + 1))
    ReadSettingsBody(bytes.data(), bytes.size(), Settings, Controls);

  FileBlock locale;
  OpenFileBlock(locale, FIL_LOCALE);
  ReadLocaleNumbers(locale.Bytes(), static_cast<std::size_t>(locale.Size()), Settings);
  CloseFileBlock(locale);
}

bool SaveSettingsFile(std::string* why) {
  WildEnumList list;
  const std::string path = SettingsPath(list, nullptr);
  FILEMAN.WildEnumClose(list);
  const std::size_t cut = path.find_last_of('\\');
  const std::vector<std::uint8_t> bytes = WriteSettingsBody(Settings, Controls);
  // The file is tried only once its directory is there; a path without a backslash skips that
  // step.
  if ((cut == std::string::npos || os::MakeDirectory(path.substr(0, cut).c_str())) &&
      os::WriteFileAtomic(path.c_str(), bytes.data(), bytes.size()))
    return true;
  if (why != nullptr) {
    // The reason is fetched before MapPath runs, so that call cannot replace it.
    const std::string reason = os::LastFileError();
    const std::string real = os::MapPath(path.c_str());
    *why = (real.empty() ? path : real) + ": " + reason;
  }
  return false;
}
