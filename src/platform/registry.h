// The one registry of every platform service's backends: each service keeps
// an explicit table of (name, factory) (not self-registering objects, so
// that the linker cannot drop a backend that lives in a static library), and
// chooses from it by name; the services of the game's window follow the os
// service's choice.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/os.h"

namespace platform {

template <class Backend>
struct BackendEntry {
  const char* name;
  Backend* (*get)();
};

// The backend registered under name, or nullptr (no such name, or none).
template <class Backend, std::size_t N>
Backend* FindBackend(const BackendEntry<Backend> (&table)[N], const char* name) {
  if (name == nullptr) return nullptr;
  for (const BackendEntry<Backend>& e : table) {
    if (std::strcmp(e.name, name) == 0) return e.get();
  }
  return nullptr;
}

// The backend of the same name as the running os backend.
template <class Backend, std::size_t N>
Backend* FollowOsBackend(const BackendEntry<Backend> (&table)[N]) {
  return FindBackend(table, os::BackendName());
}

}  // namespace platform
