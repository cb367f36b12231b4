// Plug-in binding: loads a device plug-in's library by file number, finds its
// hook and lets it bind the device object; and unloads it again.
#pragma once

#include <cstdint>

#include "files/fileman.h"
#include "general/controls.h"

// A reserved number: nothing is loaded for it.
inline constexpr FileNum PLUGIN_NONE = 0xFFFE;

// Loads the library of `file` into `lock`, looks up its hook and calls it
// with the device object and `identity`. Returns `passThrough` (0 for
// PLUGIN_NONE). Fatal "Couldn't get function from dll. File %x" (and the file's name) when the
// library does not load or has no hook, and "Incompatible function from dll.
// File %x\n%s!=%s?\n" when the hook refuses the object. `headMarker` is the
// caller's stub head (kept for the interface; the hook finds the stub through
// the object's table).
std::intptr_t LoadPluginLibrary(StubLock& lock, std::intptr_t passThrough, const char* identity, FileNum file,
                                const void* headMarker, DeviceSlot& device);

// Whether LoadPluginLibrary would bind `file` without a fatal error: the file
// exists, passes the library check, loads, and its hook takes `scratch` (a
// device object as the caller would bind it, with its stub table) with
// `identity`. The library is unloaded again.
bool PluginLibraryBindable(FileNum file, const char* identity, DeviceSlot scratch);

// Unloads the library unless locksize is -1 (a device that must stay), and
// clears the lock either way.
void FreePluginLibrary(StubLock& lock);
