// The ASCII 3D Studio reader: the input is the scene file that the response
// file names after the game's declarations (so shapes resolve by name).
#include <cstdint>

#include "fuzz/fieldcwork.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = fuzz::FieldcWork();
  fuzz::PutFile(dir + "/scene.asc", data, size);
  fuzz::PutFile(dir + "/resp.rsp", fuzz::GameDeclarations() + ", Posn scene.asc }\n");
  // The smallest source that compiles: the scene is read before it.
  fuzz::PutFile(dir + "/main.bf", "{\nLevel 122, FileName bf7a\n}\n");
  const int code = fuzz::RunFieldc("resp.rsp", "main.bf");
  if (code != 0 && code != BFERROREXIT) std::abort();
  return 0;
}
