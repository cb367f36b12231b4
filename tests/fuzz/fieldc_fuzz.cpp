// fieldc as a whole, in process, on a temporary directory: the input is the
// main battlefield source, then optionally (after a line "%%") a type file of
// enumerations and constants, then a globals list, which the response file
// names after the game's own declarations.
#include <cstdint>

#include "fuzz/fieldcwork.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = fuzz::FieldcWork();
  const auto parts = fuzz::SplitParts(data, size, 3);
  std::string response = fuzz::GameDeclarations();
  fuzz::PutFile(dir + "/main.bf", parts[0]);
  if (parts.size() > 1) {
    fuzz::PutFile(dir + "/extra.h", parts[1]);
    response += ", enum extra.h";
  }
  if (parts.size() > 2) {
    fuzz::PutFile(dir + "/extra.lst", parts[2]);
    response += ", Setval extra.lst";
  }
  fuzz::PutFile(dir + "/resp.rsp", response + " }\n");
  const int code = fuzz::RunFieldc("resp.rsp", "main.bf");
  // Every run ends in success or in the compiler's own error exit.
  if (code != 0 && code != BFERROREXIT) std::abort();
  return 0;
}
