/*
 * Finds chunks in an IFF picture, takes the palette from CMAP and decodes BODY row by row into a
 * window. Packed rows differ in length, so reaching a lower window means walking past the rows
 * above it. A cache, held by the window's head if it has one, remembers a reached row and its byte
 * offset, so that a later window further down the same picture can resume there.
 */
#include "graphics/lbm.h"

#include <algorithm>
#include <cstring>

#include "files/fileman.h"
#include "graphics/sprites.h"

namespace {

void (*picturePoll)(int) = nullptr;

std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1] << 16 | p[2] << 8 | p[3]);
}
std::int16_t Be16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] << 8 | p[1]); }

PictureCache& CacheOf(WindowNode& w) { return w.head != nullptr ? w.head->pictureCache : w.pictureCache; }

}  // namespace

void SetPicturePoll(void (*poll)(int)) { picturePoll = poll; }

const std::uint8_t* FindChunk(const char* name, const std::uint8_t* data, std::int32_t size, std::uint32_t* length) {
  if (data == nullptr || size < 8) return nullptr;
  const std::uint8_t* end = data + size;
  const auto found = [&](const std::uint8_t* c) {
    const std::uint32_t len = Be32(c + 4);
    if (length != nullptr) *length = static_cast<std::uint32_t>(std::min<std::ptrdiff_t>(len, end - (c + 8)));
    return c + 8;
  };
  if (std::memcmp(data, "FORM", 4) != 0) return std::memcmp(data, name, 4) == 0 ? found(data) : nullptr;
  const std::uint8_t* c = data + 12;
  while (end - c >= 8) {
    if (std::memcmp(c, name, 4) == 0) return found(c);
    // The search stops at BODY, so a chunk stored behind it is not found; a request for BODY
    // itself has already matched on the line before.
    if (std::memcmp(c, "BODY", 4) == 0) return nullptr;
    const std::uint32_t len = Be32(c + 4);
    if (len > static_cast<std::uint32_t>(end - c - 8)) return nullptr;
    c += 8 + len;
  }
  return nullptr;
}

void LoadPicture(WindowNode& window, std::uint16_t file) {
  PictureCache& cache = CacheOf(window);
  // The cached offset belongs to the previous file; a row number this large makes LoadILBM start
  // again from BODY.
  if (cache.lastFile != file) {
    cache.lastFile = file;
    cache.row = 1000000;
  }
  FileBlock block;
  OpenFileBlock(block, file);
  if (block.IsOpen()) LoadILBM(window, block.Bytes(), block.Size());
  block.Close();
}

// The cached row and offset must belong to this data; LoadPicture sees to that by comparing file
// numbers.
void LoadILBM(WindowNode& window, const std::uint8_t* data, std::int32_t size) {
  PictureCache& cache = CacheOf(window);
  std::uint32_t len = 0;
  const std::uint8_t* bmhd = FindChunk("BMHD", data, size, &len);
  // Without a header there is no size or place: nothing is drawn.
  if (bmhd == nullptr || len < 8) return;
  // Sizes are unsigned, positions signed: 0xFFF0 is a width of 65520 but an x of -16.
  const int w = static_cast<std::uint16_t>(Be16(bmhd)), h = static_cast<std::uint16_t>(Be16(bmhd + 2));
  const int x = Be16(bmhd + 4), y = Be16(bmhd + 6);
  const std::uint8_t* end = data + size;
  const std::uint8_t* pos = nullptr;
  int row = 0;
  // Decoding only runs forwards, so a window top above the cached row restarts at BODY; the
  // palette is set on this path alone.
  if (window.y < cache.row) {
    std::uint32_t clen = 0;
    const std::uint8_t* cmap = FindChunk("CMAP", data, size, &clen);
    if (cmap != nullptr && clen >= 768) SetPalette(window, cmap, 768);
    std::uint32_t blen = 0;
    pos = FindChunk("BODY", data, size, &blen);
    if (pos != nullptr) end = pos + blen;
    row = y;
  } else {
    if (cache.bodyOffset < 0 || cache.bodyOffset > size) return;
    pos = data + cache.bodyOffset;
    row = cache.row;
  }
  PaletteToHiColour(window);
  if (pos == nullptr) return;
  if (y + h < window.y || x + w < window.x || y > window.bottom || x > window.right) return;
  while (row < y + h && row < window.y) {
    pos = SkipRow(pos, end, w);
    ++row;
  }
  // The cache keeps the row the decoding has reached with its offset; a
  // picture that starts below the window's top has reached only its own first row.
  if (window.y > 0 && window.y < cache.row) {
    cache.row = row;
    cache.bodyOffset = static_cast<std::int32_t>(pos - data);
  }
  const int last = std::min(y + h, window.y + window.height);
  // The remainder goes first, so that each later group is a full 50: 120 rows are drawn as 20, 50
  // and 50, with a poll before each 50.
  int group = (last - row) % 50;
  if (group < 0) group = 0;
  const auto draw = [&](int count) {
    for (int i = 0; i < count && row < last; ++i, ++row)
      pos = DrawRow(window, pos, end, w, x, row, window.x, window.x + window.width - 1);
  };
  draw(group);
  while (row < last) {
    if (picturePoll != nullptr) picturePoll(0);
    draw(50);
  }
}

void LoadPicturePalette(WindowNode& window, std::uint16_t file) {
  if (!FILEMAN.FileExists(file)) return;
  FileBlock block;
  OpenFileBlock(block, file);
  if (block.IsOpen()) {
    std::uint32_t len = 0;
    const std::uint8_t* cmap = FindChunk("CMAP", block.Bytes(), block.Size(), &len);
    // All 256 colours of three bytes are required; a shorter map leaves the palette alone.
    if (cmap != nullptr && len >= 768) SetPalette(window, cmap, 768);
  }
  // Only the palette was wanted: the picture's bytes are given back rather
  // than kept in the cache, where nothing would open them again.
  FreeBlockMemory(DetachFileBlock(block));
}
