// Directory lists: the input is ROOTS.DIR, and then one of the further lists
// (ROOTS.DIR naming the list directory); every directory they define has its
// path built and a file in it resolved.
#include <cstdint>

#include "fuzz/fuzzdata.h"

namespace {

// Every path is built; then a file of each of the first directories is
// looked up, each on its own (a directory without a DIR.DIR is a correct
// refusal, and must not hide the next one).
void ResolveAll(void (*start)()) {
  int known[8];
  int n = 0;
  fuzz::Refused([&] {
    start();
    for (int d = 0; d < 256; ++d) {
      if (FILEMAN.direntries[d].source == DIRSOURCE_UNKNOWN) continue;
      FILEMAN.BuildDirectoryPath(d, FileMan::PATH_END);
      if (n < 8) known[n++] = d;
    }
  });
  for (int i = 0; i < n; ++i)
    fuzz::Refused([&] {
      start();
      FILEMAN.FileExists(MakeFileNum(known[i], 1));
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = fuzz::Game().data;
  static const bool once = [] {
    fuzz::PutFile(fuzz::Game().data + "/DIR.DIR", fuzz::DirDirBytes({"DIR.DIR", "ROOTS.DIR"}));
    fuzz::PutFile(fuzz::Game().data + "/LISTS/DIR.DIR",
                  fuzz::DirDirBytes({"DIR.DIR", "X", "DIRS2.DIR", "X", "DIRS4.DIR", "X", "DIRS6.DIR", "DIRS7.DIR"}));
    for (const char* name : {"DIRS4.DIR", "DIRS6.DIR", "DIRS7.DIR"})
      fuzz::PutFile(fuzz::Game().data + "/LISTS/" + name, "");
    return true;
  }();
  (void)once;
  fuzz::PutFile(dir + "/ROOTS.DIR", data, size);
  ResolveAll([] { FILEMAN.FileManStart(); });
  fuzz::PutFile(dir + "/ROOTS.DIR", "15 0 LISTS\n");
  fuzz::PutFile(dir + "/LISTS/DIRS2.DIR", data, size);
  ResolveAll([] {
    GetSet gs;
    FileSystemStart(gs);
  });
  return 0;
}
