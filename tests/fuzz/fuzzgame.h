// The game's side of a fuzz target: one headless world for the process
// (private data, user and runtime directories), fatal errors that throw
// FatalExit, and Refused(), which runs one input and tells a correct refusal
// (a fatal error on bad data) from a finding (anything else escapes).
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/fileman.h"
#include "fuzz/fuzzdir.h"
#include "general/winerror.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "platform/osfile.h"

namespace fuzz {

struct GameWorld {
  std::string data, user;
};

inline const GameWorld& Game() {
  static GameWorld world = [] {
    GameWorld w;
    w.data = Root() + "/data";
    w.user = Root() + "/user";
    std::filesystem::create_directories(w.data);
    std::filesystem::create_directories(w.user);
    std::filesystem::create_directories(Root() + "/run");
    setenv("XDG_DATA_HOME", (Root() + "/xdg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (Root() + "/run").c_str(), 1);
    os::ResetPathsForTests();
    os::Options options;
    options.headless = true;
    std::string why;
    if (!os::Start(options, &why)) {
      std::fprintf(stderr, "fuzz: the headless backend did not start: %s\n", why.c_str());
      std::abort();
    }
    os::SetExitThrows(true);
    os::SetFileRoots(w.data, w.user);
    return w;
  }();
  return world;
}

// Runs fn; a fatal error is a correct end. Afterwards the fatal state, the
// headless records (message boxes, atoms) and the file manager start clean.
template <typename F>
bool Refused(F&& fn) {
  bool refused = false;
  try {
    fn();
  } catch (const os::FatalExit& e) {
    refused = true;
    if (e.code == 0) std::abort();  // a failure must never end with 0
    // SKYDUEL_FUZZ_VERBOSE=1 shows each refusal (for making seeds).
    if (std::getenv("SKYDUEL_FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "refused: %s\n", e.text.c_str());
  }
  ResetFatalState();
  os::headless::Reset();
  FILEMAN.Reset();
  return refused;
}

}  // namespace fuzz
