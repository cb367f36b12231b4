// File blocks: the first bytes of the input are a script of opens (whole,
// parts at offsets, reopen from the cache, memory blocks), releases and
// purges over three files of one directory; the rest of the input is the
// files' contents, so their sizes vary with the input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzzdata.h"

namespace {

void Fill(void** data, std::int32_t* size) {
  if (*size > 0) std::memset(*data, 0x5A, static_cast<std::size_t>(*size));
}

// Replaces the buffer, as a translation may.
void Grow(void** data, std::int32_t* size) {
  const std::int32_t n = *size + 3;
  void* p = AllocBlockMemory(static_cast<std::size_t>(n));
  std::memset(p, 1, static_cast<std::size_t>(n));
  *data = p;
  *size = n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    fuzz::PutDataSet({{0x30, "BLK", {"DIR.DIR", "ONE.BIN", "TWO.BIN", "THREE.BIN"}}});
    return true;
  }();
  (void)once;
  const std::size_t script = size < 24 ? size : 24;
  const std::uint8_t* rest = data + script;
  const std::size_t left = size - script;
  const std::string dir = fuzz::Game().data + "/BLK/";
  fuzz::PutFile(dir + "ONE.BIN", rest, left);
  fuzz::PutFile(dir + "TWO.BIN", rest, left / 2);
  fuzz::PutFile(dir + "THREE.BIN", rest, left / 3);
  fuzz::Refused([&] {
    FILEMAN.FileManStart();
    FileBlock handles[4];
    for (std::size_t i = 0; i + 1 < script; i += 2) {
      const std::uint8_t op = data[i], arg = data[i + 1];
      FileBlock& h = handles[op & 3];
      const FileNum file = MakeFileNum(0x30, 1 + (op >> 2) % 3);
      const std::int32_t part = arg & 0x3F;
      const std::int32_t offset = (arg >> 6) * part;
      switch ((op >> 4) & 7) {
        case 0:
          OpenFileBlock(h, file);
          break;
        case 1:
          OpenFileBlock(h, file, nullptr, part, offset);
          break;
        case 2:
          OpenFileBlock(h, file, Grow);
          break;
        case 3:
          OpenFileBlock(h, MakeFileNum(0xFF, arg), Fill, part + 1);
          break;
        case 4:
          CloseFileBlock(h);
          break;
        case 5:
          MoveFileBlock(h, handles[arg & 3]);
          break;
        case 6:
          PurgeCachedBlocks(static_cast<std::size_t>(arg) * 16);
          break;
        default:
          DropDirectoryBlocks(0x30);
          break;
      }
      // Whatever a handle holds lies inside its block.
      for (FileBlock& b : handles)
        if (b.IsOpen() && b.Size() > 0) {
          volatile std::uint8_t first = b.Bytes()[0], last = b.Bytes()[b.Size() - 1];
          (void)first;
          (void)last;
        }
    }
  });
  return 0;
}
