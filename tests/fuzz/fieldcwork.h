// fieldc's working directory in the fuzz process: the game's declarations
// (copied from the source tree), the header directory, and the paths kept
// inside it. Output and console are dropped after each input.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bfields/fieldc/bferror.h"
#include "bfields/fieldc/fieldc.h"
#include "bfields/fieldc/updfile.h"
#include "fuzz/fuzzdir.h"

namespace fuzz {

// The header directory and the sample levels' output directories (fieldc
// writes into directories that exist).
inline void MakeOutputDirs(const std::string& work) {
  for (const char* d : {"h", "bf1", "bf6e", "bf7a", "bfc8"}) std::filesystem::create_directories(work + "/" + d);
}

inline const std::string& FieldcWork() {
  static const std::string dir = [] {
    const std::string d = Root() + "/fieldc";
    std::filesystem::create_directories(d + "/src/H");
    for (const char* f : {"bfassoc.lst", "uidbands.h", "bftypes.h", "bfglobals.lst"})
      std::filesystem::copy_file(std::string(SKYDUEL_SOURCE_DIR) + "/src/H/" + f, d + "/src/H/" + f,
                                 std::filesystem::copy_options::overwrite_existing);
    if (::chdir(d.c_str()) != 0) std::abort();
    ConfinePaths(true);
    MakeOutputDirs(d);
    return d;
  }();
  return dir;
}

inline std::string& FieldcConsole() {
  static std::string console;
  return console;
}

// The game's declarations as the build's response file names them.
inline std::string GameDeclarations() {
  return "{ Type src\\H\\bfassoc.lst, enum src\\H\\uidbands.h, enum src\\H\\bftypes.h, Setval src\\H\\bfglobals.lst";
}

// Runs fieldc on files already written; anything it throws past its own
// error path (BFAbort is caught inside) is a finding and escapes.
inline int RunFieldc(const char* response, const char* source) {
  FieldcConsole().clear();
  SetConsoleCapture(&FieldcConsole());
  const char* argv[] = {"fieldc", response, source};
  const int code = FieldcMain(3, argv);
  // SKYDUEL_FUZZ_VERBOSE=1 shows what each input did (for making seeds).
  if (std::getenv("SKYDUEL_FUZZ_VERBOSE") != nullptr)
    std::fprintf(stderr, "fieldc exit %d\n%s\n", code, FieldcConsole().c_str());
  ResetFieldc();
  SetConsoleCapture(nullptr);
  ClearDir(FieldcWork(), {"src"});
  MakeOutputDirs(FieldcWork());
  return code;
}

}  // namespace fuzz
