// Process entry: the platform takes its own options and starts its backend,
// then the shell runs as WinMain with the rest of the command line.
#include <cstdio>
#include <string>

#include "shell/winmain.h"
#include "platform/os.h"

#ifndef SKYDUEL_VERSION
#define SKYDUEL_VERSION "0"
#endif

namespace {

// The game's own options, as its one-letter scan reads them.
const char kGameOptions[] =
    "  -B n              input delay of the lock-step exchange, in frames\n"
    "  -F [file]         the file manager's access log (-F alone: standard error)\n"
    "  -G word           group play (\"Squadnet\")\n"
    "  -R n              link class\n"
    "  -S out|in         career position\n"
    "  -T minutes        time limit of a multiplayer game (5, 10, 60; anything else 30)\n"
    "  -W own host count a launch from the online lobby\n";

}  // namespace

int main(int argc, char** argv) {
  os::Options options;
  const std::string commandLine = os::TakeOptions(argc, argv, options);
  if (!options.error.empty()) {
    std::fprintf(stderr, "skyduel: %s (try --help)\n", options.error.c_str());
    return 2;
  }
  if (options.help) {
    std::printf(
        "Usage: skyduel [platform options] [game options]\n\nPlatform options:\n%s\n"
        "Game options (one letter each, either case):\n%s",
        os::PlatformOptionsHelp(), kGameOptions);
    return 0;
  }
  if (options.version) {
    std::printf("skyduel %s\n", SKYDUEL_VERSION);
    return 0;
  }
  std::string why;
  if (!os::Start(options, &why)) {
    std::fprintf(stderr, "skyduel: cannot start: %s\n", why.c_str());
    return 1;
  }
  const int code = WinMain(commandLine.c_str(), os::SW_SHOWNORMAL);
  os::Stop();
  return code;
}
