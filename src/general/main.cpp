// Process entry: the platform takes its own options and starts its backend,
// then the shell runs as WinMain with the rest of the command line.
#include <cstdio>
#include <string>

#include "general/winmain.h"
#include "platform/headless.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  os::Options options;
  const std::string commandLine = os::TakeOptions(argc, argv, options);
  std::string why;
  if (!os::Start(options, &why)) {
    std::fprintf(stderr, "skyduel: cannot start the %s backend: %s\n",
                 options.headless ? "headless" : "sdl", why.c_str());
    return 1;
  }
  if (!options.script.empty() && !options.headless) {
    std::fprintf(stderr, "skyduel: --script drives the headless backend; add --headless\n");
    os::Stop();
    return 1;
  }
  if (!options.script.empty() && !os::headless::LoadScript(options.script, &why)) {
    std::fprintf(stderr, "skyduel: %s\n", why.c_str());
    os::Stop();
    return 1;
  }
  const int code = WinMain(commandLine.c_str(), os::SW_SHOWNORMAL);
  os::Stop();
  return code;
}
