// FFmpeg's libraries opened on demand for the movie decoder (movielib.h).
#include "platform/moviedec/movielib.h"

#include <dlfcn.h>

#include <mutex>

namespace smk::internal {

namespace {

#define SKYDUEL_AV_STR2(x) #x
#define SKYDUEL_AV_STR(x) SKYDUEL_AV_STR2(x)

struct LibInfo {
  const char* what;     // for the log
  const char* soname;   // with the headers' major version
  const char* version;  // the call that answers the library's version
  unsigned major;       // the headers' major version
};

const LibInfo kLibs[kAvLibs] = {
    {"libavutil", "libavutil.so." SKYDUEL_AV_STR(LIBAVUTIL_VERSION_MAJOR), "avutil_version", LIBAVUTIL_VERSION_MAJOR},
    {"libswresample", "libswresample.so." SKYDUEL_AV_STR(LIBSWRESAMPLE_VERSION_MAJOR), "swresample_version",
     LIBSWRESAMPLE_VERSION_MAJOR},
    {"libavcodec", "libavcodec.so." SKYDUEL_AV_STR(LIBAVCODEC_VERSION_MAJOR), "avcodec_version",
     LIBAVCODEC_VERSION_MAJOR},
    {"libavformat", "libavformat.so." SKYDUEL_AV_STR(LIBAVFORMAT_VERSION_MAJOR), "avformat_version",
     LIBAVFORMAT_VERSION_MAJOR},
};

// Libraries FFmpeg brings in that allocate when they load and never free it:
// unloading them would lose that memory on every movie (the leak checker sees
// it), so once loaded they stay. They are small beside the rest.
const char* const kKeptLoaded[] = {"libpixman-1.so.0", "libgomp.so.1", "libssh-gcrypt.so.4"};

struct State {
  std::mutex lock;
  int users = 0;
  void* handles[kAvLibs] = {};
  Av calls;
  std::string files[kAvLibs];  // empty: the soname
};

void KeepLoaded() {
  for (const char* keep : kKeptLoaded)
    if (void* h = dlopen(keep, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
}

State& S() {
  static State s;
  return s;
}

const char* FileOf(const State& s, int lib) { return s.files[lib].empty() ? kLibs[lib].soname : s.files[lib].c_str(); }

void CloseAll(State& s) {
  for (int i = kAvLibs - 1; i >= 0; --i) {
    if (s.handles[i] != nullptr) dlclose(s.handles[i]);
    s.handles[i] = nullptr;
  }
  s.calls = Av{};
}

// Opens every library and fills the table; on failure closes what it opened
// and says why in *why.
bool OpenAll(State& s, std::string* why) {
  for (int i = 0; i < kAvLibs; ++i) {
    const char* file = FileOf(s, i);
    s.handles[i] = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (s.handles[i] == nullptr) {
      const char* e = dlerror();
      *why = std::string("cannot open ") + file + (e != nullptr ? std::string(": ") + e : std::string());
      CloseAll(s);
      return false;
    }
    KeepLoaded();
    // The structures the headers describe change with the major version.
    using VersionCall = unsigned (*)();
    auto version = reinterpret_cast<VersionCall>(dlsym(s.handles[i], kLibs[i].version));
    if (version == nullptr) {
      *why = std::string(file) + " has no " + kLibs[i].version;
      CloseAll(s);
      return false;
    }
    const unsigned major = version() >> 16;
    if (major != kLibs[i].major) {
      *why = std::string(file) + " is " + kLibs[i].what + " " + std::to_string(major) + ", the game needs " +
             std::to_string(kLibs[i].major);
      CloseAll(s);
      return false;
    }
  }
#define SKYDUEL_AV_RESOLVE(lib, name)                                                    \
  s.calls.name = reinterpret_cast<decltype(&::name)>(dlsym(s.handles[lib], #name));      \
  if (s.calls.name == nullptr) {                                                         \
    *why = std::string(FileOf(s, lib)) + " has no " #name;                               \
    CloseAll(s);                                                                         \
    return false;                                                                        \
  }
  SKYDUEL_AV_CALLS(SKYDUEL_AV_RESOLVE)
#undef SKYDUEL_AV_RESOLVE
  return true;
}

}  // namespace

const Av* AcquireAv(std::string* why) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.users == 0) {
    std::string said;
    if (!OpenAll(s, &said)) {
      if (why != nullptr) *why = said;
      return nullptr;
    }
  }
  ++s.users;
  return &s.calls;
}

void ReleaseAv() {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.users == 0) return;
  if (--s.users == 0) CloseAll(s);
}

bool AvOpen() {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.users > 0;
}

void SetAvLibraryFile(AvLib lib, const std::string& file) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  s.files[lib] = file;
}

std::string AvLibraryFile(AvLib lib) { return kLibs[lib].soname; }

}  // namespace smk::internal
