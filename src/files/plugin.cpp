#include "files/plugin.h"

#include <cstdint>
#include <string>
#include <vector>

#include "H/analpub.h"
#include "files/elfcheck.h"
#include "general/winerror.h"
#include "platform/os.h"
#include "platform/osfile.h"

namespace {
constexpr const char* kModule = "C:files\\loadlib";

constexpr std::int64_t kLargestPlugin = 64 << 20;

// The ELF symbol of the hook's stdcall name: the one place the two meet.
const char* ExportSymbol(const char* name) { return std::string(name) == DEVICEHOOK_NAME ? DEVICEHOOK_SYMBOL : name; }

// The system loader maps a library by the offsets in its headers and trusts
// them: a cut or damaged file would end the program with a signal. Only a
// file that passes our own check is handed to it.
bool IntactLibraryFile(const char* gamePath) {
  if (!os::IsRegularFile(gamePath)) return false;
  std::FILE* f = os::FileOpen(gamePath, "rb");
  if (f == nullptr) return false;
  const std::int64_t size = os::FileSize(f);
  std::vector<std::uint8_t> bytes(size > 0 && size <= kLargestPlugin ? static_cast<std::size_t>(size) : 0);
  const bool read = !bytes.empty() && os::FileRead(f, bytes.data(), bytes.size()) == bytes.size();
  os::FileClose(f);
  return read && SharedLibraryDamage(bytes.data(), bytes.size()) == nullptr;
}

// The library of a plug-in file, loaded only when the file passes the check;
// null otherwise.
void* OpenPluginLibrary(FileNum file, std::string& gamePath) {
  gamePath = FILEMAN.FileNameFromNumber(file);
  std::string path = os::MapPath(gamePath.c_str());
  // A path without a separator would make the loader search the system's
  // library directories instead of the data set.
  if (!path.empty() && path.find('/') == std::string::npos) path = "./" + path;
  return path.empty() || !IntactLibraryFile(gamePath.c_str()) ? nullptr : os::LoadLibrary(path.c_str());
}

// Only a loaded library is searched: a look-up without one would search the
// program's own scope and could find another module's hook.
DeviceHookFn HookOf(void* library) {
  return library != nullptr ? reinterpret_cast<DeviceHookFn>(os::GetProcAddress(library, ExportSymbol(DEVICEHOOK_NAME)))
                            : nullptr;
}
}  // namespace

std::intptr_t LoadPluginLibrary(StubLock& lock, std::intptr_t passThrough, const char* identity, FileNum file,
                                const void*, DeviceSlot& device) {
  if (file == PLUGIN_NONE) return 0;
  std::string gamePath;
  void* library = OpenPluginLibrary(file, gamePath);
  lock.lockstart = library;
  lock.locksize = library != nullptr ? 1 : 0;
  DeviceHookFn hook = HookOf(library);
  // The number is the message's own; the file's name below it tells the
  // player which file of the data set to replace.
  if (hook == nullptr) FATAL_MSG(kModule, "Couldn't get function from dll. File %x\n%s", file, gamePath.c_str());
  const char* refused = hook(&device, identity);
  if (refused != nullptr)
    FATAL_MSG(kModule, "Incompatible function from dll. File %x\n%s!=%s?\n", file, identity, refused);
  return passThrough;
}

bool PluginLibraryBindable(FileNum file, const char* identity, DeviceSlot scratch) {
  if (file == PLUGIN_NONE || !FILEMAN.FileExists(file)) return false;
  std::string gamePath;
  void* library = OpenPluginLibrary(file, gamePath);
  if (library == nullptr) return false;
  bool accepted = false;
  if (DeviceHookFn hook = HookOf(library)) {
    // The hook only rebinds the object's table: the caller's copy takes it.
    accepted = hook(&scratch, identity) == nullptr;
  }
  os::FreeLibrary(library);
  return accepted;
}

void FreePluginLibrary(StubLock& lock) {
  if (lock.lockstart != nullptr && lock.locksize != -1) os::FreeLibrary(lock.lockstart);
  lock.lockstart = nullptr;
  lock.locksize = 0;
}
