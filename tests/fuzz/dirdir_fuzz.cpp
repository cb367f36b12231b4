// DIR.DIR name lists, binary or written by hand: the input is the list of a
// data directory; every slot is resolved to a path and opened, and the
// directory is enumerated.
#include <cstdint>

#include "fuzz/fuzzdata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    fuzz::PutDataSet({{0x42, "SOME", {"DIR.DIR"}}});
    fuzz::PutFile(fuzz::Game().data + "/SOME/A.BIN", "a");
    return true;
  }();
  (void)once;
  fuzz::PutFile(fuzz::Game().data + "/SOME/DIR.DIR", data, size);
  // Each slot on its own: a slot past the list's end is a correct refusal.
  for (int slot : {0, 1, 2, 3, 4, 7, 15, 31, 63, 127, 255})
    fuzz::Refused([slot] {
      FILEMAN.FileManStart();
      FILEMAN.FileExists(MakeFileNum(0x42, slot));
    });
  fuzz::Refused([] {
    FILEMAN.FileManStart();
    WildEnumList list;
    FILEMAN.WildEnum(list, MakeFileNum(0x42, 0));
    for (int i = 0; i < list.count; ++i) FILEMAN.PathInEnum(list, list.Entry(i));
    FILEMAN.WildEnumClose(list);
  });
  return 0;
}
