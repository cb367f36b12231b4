// Sprite files (fonts, the pointer file, icons) and the run-length row code
// shared with the pictures.
//
// A sprite file: 5 unused bytes, kind (byte 5), entry count n (16-bit), n
// 8-byte entries (vertical offset, advance, height, width, 32-bit data offset
// from the end of the table), then the rows. Row codes: 0x00..0x7F n: n + 1
// literal pixels; 0x80 k: k + 1 pixels left alone; 0x81..0xFF n: the next
// byte repeated 257 - n times.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/wrapper.h"

struct SpriteEntry {
  std::int8_t voffset;
  std::int8_t advance;
  std::uint8_t height;
  std::uint8_t width;
  std::uint32_t offset;
};
static_assert(sizeof(SpriteEntry) == 8);

// The load-time fix-up of every sprite file (fonts, the pointer file, icons):
// the header, the entry count, every image's offset and its rows are checked
// against the file's size, and a short or damaged file is fatal, naming the
// file being loaded. Offsets stay offsets (no address is kept in the data);
// the file's size goes into bytes 0..3, which the format leaves unused.
void FixSpriteOffsets(void** data, std::int32_t* size);
// Why a sprite file of `size` bytes cannot be used, or null when it can.
const char* SpriteFileDamage(const std::uint8_t* file, std::size_t size);

int SpriteKind(const std::uint8_t* file);
int SpriteCount(const std::uint8_t* file);
// Entry i (null past the table).
const SpriteEntry* SpriteAt(const std::uint8_t* file, int i);
const std::uint8_t* SpriteRows(const std::uint8_t* file, int i);
const std::uint8_t* SpriteEnd(const std::uint8_t* file);

// Each returns the address after the row; never reads at or past `end`.
// Columns clipLeft .. clipRight (and the window's own) are written.
const std::uint8_t* DrawRow(WindowNode& window, const std::uint8_t* data, const std::uint8_t* end, int width, int x,
                            int row, int clipLeft, int clipRight);
const std::uint8_t* DrawShadeRow(WindowNode& window, const std::uint8_t* data, const std::uint8_t* end, int width,
                                 int x, int row, int clipLeft, int clipRight);
const std::uint8_t* SkipRow(const std::uint8_t* data, const std::uint8_t* end, int width);

// Draws `height` rows from window pixel (x, top), clipped to the window.
void DrawSpriteImage(WindowNode& window, const std::uint8_t* rows, const std::uint8_t* end, int x, int top, int width,
                     int height, bool shade);

// The resident font.
int SetFont(WindowNode& window, std::uint16_t file, std::int16_t* advance, std::int16_t* top, std::int16_t* height);
void GetFontSize(const WindowNode& window, std::int16_t* advance, std::int16_t* top, std::int16_t* height);
int CharWidth(const WindowNode& window, int c);
int FontGlyphCount(const WindowNode& window);
void DrawGlyph(WindowNode& window, int c);
// Closes the resident font (shut-down, tests).
void ReleaseFont(WindowNode& window);
