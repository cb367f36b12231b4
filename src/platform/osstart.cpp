// Start-up of the os service: the platform's own options and the choice of backend.
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/backend.h"
#include "platform/ospaths.h"
#include "platform/registry.h"

namespace os {

namespace {

// The names are the keys Start passes to FindBackend. They must match the strings chosen there, or
// starting ends with "no backend named ...".
const platform::BackendEntry<Backend> kBackends[] = {
    {"headless", &HeadlessBackend},
    {"sdl", &SdlBackend},
};

// Set only after a backend's own Start has succeeded and cleared at the end of Stop, so non-null
// means a started backend.
Backend* running = nullptr;
const char* runningName = "";
// Not cleared by Stop: StartedOptions and LobbyAddress go on giving the values of the last
// successful start.
Options startedOptions;

// Only the exact text "1" counts; "0", "yes" and an empty value all read as off.
bool EnvIsOne(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// Unset and empty both give "", which TakeOptions treats as not given.
std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

// A value outside the option's range is a mistake to report, not a default
// to fall back on silently.
void SetScale(Options& out, const std::string& v, const char* what) {
  if (v == "fit" || v == "integer") {
    out.scale = v;
  } else if (out.error.empty()) {
    // Only the first problem is kept, and out.scale stays as it was. SetVideoMemory and
    // TakeOptions follow the same rule for out.error.
    out.error = std::string(what) + " takes fit or integer, not " + v;
  }
}

void SetVideoMemory(Options& out, const std::string& v, const char* what) {
  char* end = nullptr;
  const unsigned long mib = std::strtoul(v.c_str(), &end, 10);
  // strtoul alone would accept leading spaces and a sign, so the text must be digits throughout. A
  // number too big for it comes back as the largest unsigned long and fails the upper limit. "64"
  // passes; "0", "-1", "64M" and "1025" do not.
  const bool digits = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
  if (digits && end != v.c_str() && *end == '\0' && mib >= 1 && mib <= 1024) {
    out.videoMemoryMiB = static_cast<unsigned>(mib);
  } else if (out.error.empty()) {
    out.error = std::string(what) + " takes a size in MiB from 1 to 1024, not " + v;
  }
}

}  // namespace

// Sorts the arguments in one pass: platform options go into out, the rest are moved down in argv
// and also joined with spaces for the return value. With argv {prog, "--headless", "x", "y"} it
// returns "x y" and leaves {prog, "x", "y", null}. argc itself is not changed, so the caller must
// go by the null. Mistakes don't stop the scan; they are left in out.error for the caller to look
// at.
std::string TakeOptions(int argc, char** argv, Options& out) {
  // The environment forms first, so that the command line overrides them.
  if (EnvIsOne("SKYDUEL_HEADLESS")) out.headless = true;
  if (EnvIsOne("SKYDUEL_WINDOWED")) out.windowed = true;
  if (std::string d = EnvText("SKYDUEL_DATA"); !d.empty()) out.dataDir = d;
  if (std::string s = EnvText("SKYDUEL_SCRIPT"); !s.empty()) out.script = s;
  if (std::string s = EnvText("SKYDUEL_LOBBY"); !s.empty()) out.lobby = s;
  if (std::string s = EnvText("SKYDUEL_SCALE"); !s.empty()) SetScale(out, s, "SKYDUEL_SCALE");
  if (std::string s = EnvText("SKYDUEL_VIDEO_MEMORY"); !s.empty()) SetVideoMemory(out, s, "SKYDUEL_VIDEO_MEMORY");

  std::string rest;
  int kept = 1;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    std::string_view a = argv[i];
    // An option that wants a value and has none is still taken off: a
    // platform option must never reach the game's letter scan.
    auto value = [&](std::string& into, const char* what) {
      if (i + 1 < argc && argv[i + 1] != nullptr) {
        // The next argument is the value whatever it looks like, and ++i keeps the loop from
        // reading it a second time as an option.
        into = argv[++i];
      } else if (out.error.empty()) {
        out.error = std::string(what) + " needs a value";
      }
    };
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--windowed") {
      out.windowed = true;
    } else if (a == "--data") {
      value(out.dataDir, "--data");
    } else if (a.substr(0, 7) == "--data=") {
      // 7 is the length of "--data=". With nothing after the sign the result is "", which
      // overrides SKYDUEL_DATA and leaves the choice to DataDir's own search.
      out.dataDir = std::string(a.substr(7));
    } else if (a == "--script") {
      value(out.script, "--script");
    } else if (a.substr(0, 9) == "--script=") {
      out.script = std::string(a.substr(9));
    } else if (a == "--lobby") {
      value(out.lobby, "--lobby");
    } else if (a.substr(0, 8) == "--lobby=") {
      out.lobby = std::string(a.substr(8));
    } else if (a == "--scale" || a.substr(0, 8) == "--scale=") {
      std::string v;
      if (a == "--scale")
        value(v, "--scale");
      else
        v = std::string(a.substr(8));
      // When the two-word form had no argument, value has already dealt with the error, so
      // SetScale is skipped. "--scale=" with nothing after it does go on to SetScale, which
      // refuses the empty text.
      if (!v.empty() || a != "--scale") SetScale(out, v, "--scale");
    } else if (a == "--video-memory" || a.substr(0, 15) == "--video-memory=") {
      std::string v;
      if (a == "--video-memory")
        value(v, "--video-memory");
      else
        v = std::string(a.substr(15));
      if (!v.empty() || a != "--video-memory") SetVideoMemory(out, v, "--video-memory");
    } else if (a == "--help") {
      out.help = true;
    } else if (a == "--version") {
      out.version = true;
    } else if (a.substr(0, 2) == "--") {
      // Long options are all the platform's: one it does not know is a
      // mistake, not something for the game's one-letter scan.
      if (out.error.empty()) out.error = "unknown option " + std::string(a);
    } else {
      if (!rest.empty()) rest += ' ';
      rest += a;
      // kept never runs ahead of i, so the slot written here has already been read.
      argv[kept++] = argv[i];
    }
  }
  // argv keeps the game's own arguments, closed by a null like a fresh argv
  // (written only inside the caller's argc entries).
  if (kept < argc) argv[kept] = nullptr;
  return rest;
}

// The steady clock does not jump when the system time is set. Its starting point is unspecified,
// so only differences between two calls mean anything.
std::uint64_t GetTickCount64() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Asks glibc to hand unused heap memory back to the system; with another C library this does
// nothing.
void ReleaseFreeMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

// Written by hand: an option added to TakeOptions needs its lines here, and the 1 to 1024 range
// repeats the check in SetVideoMemory.
const char* PlatformOptionsHelp() {
  return "  --headless        run on the in-memory backend: no window, no sound, a manual clock\n"
         "                    (SKYDUEL_HEADLESS=1)\n"
         "  --windowed        a window instead of the full screen (SKYDUEL_WINDOWED=1)\n"
         "  --data DIR        the read-only game data (SKYDUEL_DATA)\n"
         "  --script FILE     with --headless: a script of input for the headless backend\n"
         "                    (SKYDUEL_SCRIPT)\n"
         "  --lobby HOST:PORT the lobby server of a game launched by it (SKYDUEL_LOBBY)\n"
         "  --scale MODE      the window: fit (largest aspect-correct size) or integer\n"
         "                    (whole multiples only) (SKYDUEL_SCALE)\n"
         "  --video-memory MIB  the video memory the display driver reports, 1 to 1024\n"
         "                    (SKYDUEL_VIDEO_MEMORY)\n"
         "  --help            print this and end\n"
         "  --version         print the version and end\n";
}

bool Start(const Options& options, std::string* why) {
  // A backend already running is ended first, so after a failed Start none is running.
  Stop();
  const char* want = options.headless ? "headless" : "sdl";
  Backend* chosen = platform::FindBackend(kBackends, want);
  if (chosen == nullptr) {
    if (why) *why = std::string("no backend named ") + want;
    return false;
  }
  // Comes before the backend starts, so that a DataDir call made during its start sees the new
  // option; it also drops the directory remembered from an earlier run.
  SetDataDirOption(options.dataDir);
  std::string reason;
  if (!chosen->Start(options, &reason)) {
    if (why) *why = std::string(want) + ": " + reason;
    return false;
  }
  running = chosen;
  runningName = want;
  startedOptions = options;
  // The user's directory is made now, so that one that cannot be is said at start.
  UserDataDir();
  return true;
}

// Does nothing when no backend runs, so Start and ExitProcess can call it at any time. running is
// cleared last, because the steps before it still need the backend.
void Stop() {
  if (running == nullptr) return;
  // Timers end first, so that no callback is started while the window is being taken down.
  running->TimerKillAll();
  if (CurrentWindow() != nullptr) {
    // Needs the handle, so it must come before ForgetWindow sets it to null. The window procedure
    // gets no WM_DESTROY on this path, unlike in DestroyWindow.
    ForgetClipboardViewer(CurrentWindow());
    running->DestroyNativeWindow();
  }
  ForgetWindow();
  running->Stop();
  running = nullptr;
  runningName = "";
}

const char* BackendName() { return runningName; }

const Options& StartedOptions() { return startedOptions; }

const std::string& LobbyAddress() { return startedOptions.lobby; }

Backend* CurrentBackend() { return running; }

// With no backend running the answer is "not interactive", not a failure.
Capabilities GetCapabilities() { return Capabilities{running != nullptr && running->Interactive()}; }

}  // namespace os
