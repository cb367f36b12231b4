#include "files/plugin.h"

#include <string>

#include "H/analpub.h"
#include "general/winerror.h"
#include "platform/os.h"
#include "platform/osfile.h"

namespace {
constexpr const char* kModule = "C:files\\loadlib";

// The ELF symbol of the hook's stdcall name: the one place the two meet.
const char* ExportSymbol(const char* name) { return std::string(name) == DEVICEHOOK_NAME ? DEVICEHOOK_SYMBOL : name; }
}  // namespace

std::intptr_t LoadPluginLibrary(StubLock& lock, std::intptr_t passThrough, const char* identity, FileNum file,
                                const void*, DeviceSlot& device) {
  if (file == PLUGIN_NONE) return 0;
  std::string path = os::MapPath(FILEMAN.FileNameFromNumber(file));
  // A path without a separator would make the loader search the system's
  // library directories instead of the data set.
  if (!path.empty() && path.find('/') == std::string::npos) path = "./" + path;
  void* library = path.empty() ? nullptr : os::LoadLibrary(path.c_str());
  lock.lockstart = library;
  lock.locksize = library != nullptr ? 1 : 0;
  // Only a loaded library is searched: a look-up without one would search the
  // program's own scope and could find another module's hook.
  void* hook = library != nullptr ? os::GetProcAddress(library, ExportSymbol(DEVICEHOOK_NAME)) : nullptr;
  if (hook == nullptr) FATAL_MSG(kModule, "Couldn't get function from dll. File %x", file);
  const char* refused = reinterpret_cast<DeviceHookFn>(hook)(&device, identity);
  if (refused != nullptr)
    FATAL_MSG(kModule, "Incompatible function from dll. File %x\n%s!=%s?\n", file, identity, refused);
  return passThrough;
}

void FreePluginLibrary(StubLock& lock) {
  if (lock.lockstart != nullptr && lock.locksize != -1) os::FreeLibrary(lock.lockstart);
  lock.lockstart = nullptr;
  lock.locksize = 0;
}
