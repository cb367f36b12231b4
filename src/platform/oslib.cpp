// Plug-in libraries and the end of the process.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"

namespace os {

namespace {

// A successful call leaves the old text standing, so this can't be used to test whether a call
// failed.
std::string lastLoaderError;
bool exitThrows = false;

void NoteLoaderError() {
  // dlerror hands over its text once and then forgets it, so it is copied at once.
  const char* e = dlerror();
  lastLoaderError = e != nullptr ? e : "";
}

}  // namespace

void* LoadLibrary(const char* path) {
  if (path == nullptr) {
    lastLoaderError = "no library path";
    return nullptr;
  }
  dlerror();
  // RTLD_NOW makes a library with unresolved functions fail here, not at the first call into it.
  void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) NoteLoaderError();
  return lib;
}

void* GetProcAddress(void* library, const char* name) {
  if (library == nullptr || name == nullptr) {
    lastLoaderError = "no library or no name";
    return nullptr;
  }
  // Emptied first so that a symbol whose value is null, which is no loader error, records "" and
  // not an older failure.
  dlerror();
  void* sym = dlsym(library, name);
  if (sym == nullptr) NoteLoaderError();
  return sym;
}

bool FreeLibrary(void* library) {
  if (library == nullptr) return false;
  if (dlclose(library) != 0) {
    NoteLoaderError();
    return false;
  }
  return true;
}

std::string LibraryError() { return lastLoaderError; }

void SetExitThrows(bool throws) { exitThrows = throws; }

void ExitProcess(int code, const char* text) {
  // Throwing leaves before Stop, so the backend is still running when the exception is caught.
  if (exitThrows) throw FatalExit{code, text != nullptr ? text : ""};
  // A running timer thread must be joined before static destructors run.
  Stop();
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace os
