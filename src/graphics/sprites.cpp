/*
 * Decodes run-length sprite rows into a window's pixels and looks after the one open font that
 * text is drawn with. A sprite file first passes FixSpriteOffsets, which checks it and stores its
 * size in the header; SpriteEnd reads that size back, so the row functions depend on the fix-up
 * having run. SetFont opens the font and puts its address in the window's fontSlot, where the
 * size, width and glyph functions look for it. DrawGlyph goes through DrawSpriteImage and the row
 * functions down to Decode, which clips and writes the pixels.
 */
#include "graphics/sprites.h"

#include <algorithm>
#include <cstring>

#include "files/fileman.h"
#include "general/settings.h"
#include "general/winerror.h"
#include "graphics/draw2d.h"
#include "graphics/spansimd.h"

namespace {

// The address in a window's fontSlot points into this block, so closing the block and clearing the
// slot go together.
FileBlock fontBlock;

std::uint32_t Read32(const std::uint8_t* p) {
  // The top byte is widened before its shift, because 0x80 or more moved up 24 bits does not fit a
  // signed int.
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t FileSize(const std::uint8_t* file) { return Read32(file); }

enum class RowMode { Palette, Shade };

// Walks one row's codes and returns the address of the next row, even when the row lies outside
// the window and nothing is written. left counts the pixels still due; a run longer than that is
// shortened, so no row draws past its width.
const std::uint8_t* Decode(WindowNode& w, const std::uint8_t* d, const std::uint8_t* end, int width, int x, int row,
                           int clipLeft, int clipRight, RowMode mode) {
  clipLeft = std::max(clipLeft, static_cast<int>(w.x));
  clipRight = std::min(clipRight, w.x + w.width - 1);
  const bool rowInside = row >= w.y && row < w.y + w.height && w.origin != nullptr;
  std::uint8_t* line = rowInside ? w.origin + static_cast<std::ptrdiff_t>(row) * w.pitch : nullptr;
  // One run of n pixels from column col, clipped once, with the depth and the
  // mode chosen once for the run; a repeat run reads its one value.
  const auto putRun = [&](int col, const std::uint8_t* v, int n, bool repeat) {
    // b is one past the last column. A run of 8 from column 10, clipped to 12..15, gives a = 12, b
    // = 16 and four pixels, with literal data read from its third byte.
    const int a = std::max(col, clipLeft), b = std::min(col + n, clipRight + 1);
    if (line == nullptr || a >= b) return;
    const std::uint8_t* src = repeat ? v : v + (a - col);
    const int count = b - a;
    if (w.bytesPerPixel == 1) {
      std::uint8_t* p = line + a;
      if (mode == RowMode::Shade) {
        // The sum wraps at 256: value 250 with colour 10 is stored as 4.
        const std::uint8_t c = w.colour;
        if (repeat)
          std::memset(p, static_cast<std::uint8_t>(*src + c), static_cast<std::size_t>(count));
        else
          for (int i = 0; i < count; ++i) p[i] = static_cast<std::uint8_t>(src[i] + c);
      } else if (repeat) {
        std::memset(p, *src, static_cast<std::size_t>(count));
      } else {
        std::memcpy(p, src, static_cast<std::size_t>(count));
      }
    } else if (w.bytesPerPixel == 2) {
      // The mode is not looked at here, since both go through the HiColour table; DrawGlyphImage
      // calls a different set-up function for each before it draws.
      std::uint8_t* p = line + 2 * a;
      if (repeat)
        for (int i = 0; i < count; ++i) std::memcpy(p + 2 * i, &HiColour.entries[*src], 2);
      else
        LookUpWords(HiColour.entries, src, count, p);
    }
  };
  int col = x;
  int left = width;
  while (left > 0 && d < end) {
    const std::uint8_t code = *d++;
    if (code < 0x80) {
      const int n = std::min<int>(code + 1, static_cast<int>(end - d));
      const int run = std::min(n, left);
      // Only the part between the clip columns is touched.
      putRun(col, d, run, false);
      // The data moves on by the full run even when the width cut it short; otherwise the next row
      // would start in the middle of these pixels.
      d += n;
      col += run;
      left -= run;
      if (n < code + 1) break;  // the file ended inside the run
    } else if (code == 0x80) {
      if (d >= end) break;
      const int run = std::min(*d++ + 1, left);
      col += run;
      left -= run;
    } else {
      if (d >= end) break;
      const std::uint8_t v = *d++;
      // Code 0xFE repeats 257 - 254 = 3 times, and the longest repeat, 0x81, 128 times.
      const int run = std::min(257 - code, left);
      putRun(col, &v, run, true);
      col += run;
      left -= run;
    }
  }
  return d;
}

void DrawGlyphImage(WindowNode& w, const std::uint8_t* font, int index, bool shade) {
  const SpriteEntry* e = SpriteAt(font, index);
  if (e == nullptr) return;
  if (shade)
    ColourRampToHiColour(w);
  else
    PaletteToHiColour(w);
  // voffset is signed and counts from the cursor line, so a negative one puts the glyph's top row
  // above it.
  DrawSpriteImage(w, SpriteRows(font, index), SpriteEnd(font), w.textCursorX, w.textCursorY + e->voffset, e->width,
                  e->height, shade);
}

}  // namespace

const char* SpriteFileDamage(const std::uint8_t* p, std::size_t total) {
  if (p == nullptr || total < 8) return "shorter than its header";
  // The sums are kept in 64 bits so that no 32-bit offset can wrap and pass the tests below.
  const std::uint64_t n = static_cast<std::uint64_t>(p[6] | p[7] << 8);
  const std::uint64_t rows = 8 + 8 * n;
  if (rows > total) return "its entry table runs past the end";
  const std::uint8_t* end = p + total;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* e = p + 8 + 8 * i;
    const std::uint64_t offset = Read32(e + 4);
    // An offset equal to the space left is let through: an image without pixels may sit there, and
    // one with pixels fails at its first code.
    if (offset > total - rows) return "an image starts past the end";
    if (e[2] == 0 || e[3] == 0) continue;
    // Every row of the image must be whole inside the file.
    const std::uint8_t* d = p + rows + offset;
    for (int r = 0; r < e[2]; ++r) {
      int left = e[3];
      while (left > 0) {
        if (d >= end) return "an image's rows run past the end";
        const std::uint8_t code = *d++;
        // The bytes that must follow the code: code 0x05 needs 6 literals, the other two kinds
        // need one. This is tested before *d is read.
        const std::ptrdiff_t need = code < 0x80 ? code + 1 : 1;
        if (end - d < need) return "an image's rows run past the end";
        // A last run may take left below zero. That is accepted, because the drawing code shortens
        // such a run itself.
        left -= code < 0x80 ? code + 1 : code == 0x80 ? *d + 1 : 257 - code;
        d += need;
      }
    }
  }
  return nullptr;
}

void FixSpriteOffsets(void** data, std::int32_t* size) {
  if (data == nullptr || *data == nullptr || size == nullptr) return;
  auto* p = static_cast<std::uint8_t*>(*data);
  // A negative size becomes 0 and is then refused as shorter than the header.
  const std::uint32_t total = static_cast<std::uint32_t>(std::max<std::int32_t>(*size, 0));
  if (const char* why = SpriteFileDamage(p, total)) {
    // The file is named as the file manager knows it: the one being loaded.
    const FileNum file = FILEMAN.currentFile;
    const char* path = file != INVALIDFILENUM ? FILEMAN.FileNameFromNumber(file) : "(not a file)";
    FATAL_MSG("C:graphics\\wrapper", "Sprite file damaged (%x=%s): %s", file, path, why);
  }
  // Offsets stay offsets; the header's first bytes (not used) keep the size.
  p[0] = static_cast<std::uint8_t>(total);
  p[1] = static_cast<std::uint8_t>(total >> 8);
  p[2] = static_cast<std::uint8_t>(total >> 16);
  p[3] = static_cast<std::uint8_t>(total >> 24);
}

int SpriteKind(const std::uint8_t* file) { return file != nullptr ? file[5] : 0; }
int SpriteCount(const std::uint8_t* file) { return file != nullptr ? file[6] | file[7] << 8 : 0; }

const SpriteEntry* SpriteAt(const std::uint8_t* file, int i) {
  if (file == nullptr || i < 0 || i >= SpriteCount(file)) return nullptr;
  return reinterpret_cast<const SpriteEntry*>(file + 8 + 8 * i);
}

const std::uint8_t* SpriteRows(const std::uint8_t* file, int i) {
  // An index outside the table gives the end address, so the row loops find no data and draw
  // nothing.
  if (SpriteAt(file, i) == nullptr) return SpriteEnd(file);
  const std::uint8_t* base = file + 8 + 8 * SpriteCount(file);
  return std::min(base + Read32(file + 8 + 8 * i + 4), SpriteEnd(file));
}

const std::uint8_t* SpriteEnd(const std::uint8_t* file) { return file + FileSize(file); }

const std::uint8_t* DrawRow(WindowNode& window, const std::uint8_t* data, const std::uint8_t* end, int width, int x,
                            int row, int clipLeft, int clipRight) {
  return Decode(window, data, end, width, x, row, clipLeft, clipRight, RowMode::Palette);
}

const std::uint8_t* DrawShadeRow(WindowNode& window, const std::uint8_t* data, const std::uint8_t* end, int width,
                                 int x, int row, int clipLeft, int clipRight) {
  return Decode(window, data, end, width, x, row, clipLeft, clipRight, RowMode::Shade);
}

// Must use up the same bytes as Decode for the same row, or every row after a skipped one would be
// drawn from the wrong place.
const std::uint8_t* SkipRow(const std::uint8_t* d, const std::uint8_t* end, int width) {
  int left = width;
  while (left > 0 && d < end) {
    const std::uint8_t code = *d++;
    if (code < 0x80) {
      const int n = std::min<int>(code + 1, static_cast<int>(end - d));
      d += n;
      left -= n;
    } else {
      if (d >= end) break;
      left -= code == 0x80 ? *d + 1 : 257 - code;
      ++d;
    }
  }
  return d;
}

void DrawSpriteImage(WindowNode& w, const std::uint8_t* rows, const std::uint8_t* end, int x, int top, int width,
                     int height, bool shade) {
  int row = top;
  const int last = std::min(top + height - 1, w.y + w.height - 1);
  // Rows differ in length, so those above the window have to be walked to find the first visible
  // one: with top -3 and a window at 0, three are skipped. Rows below the window are not read at
  // all.
  for (; row < w.y && row <= top + height - 1; ++row) rows = SkipRow(rows, end, width);
  for (; row <= last; ++row)
    rows = shade ? DrawShadeRow(w, rows, end, width, x, row, x, x + width - 1)
                 : DrawRow(w, rows, end, width, x, row, x, x + width - 1);
}

int SetFont(WindowNode& window, std::uint16_t file, std::int16_t* advance, std::int16_t* top, std::int16_t* height) {
  // The slot is cleared as soon as the old font is closed, so it does not point into a closed
  // block while the new one is opened.
  if (fontBlock.IsOpen()) fontBlock.Close();
  if (window.fontSlot != nullptr) *window.fontSlot = nullptr;
  if (DisplayWord(Settings) == 6) {
    // The colour is chosen from the requested number, so this has to come before file is replaced
    // below.
    if (file == 0x6608 || file == 0x6603 || file == 0x6605) SetColour(window, 0);
    if (file == 0x6601 || file == 0x6602 || file == 0x6604 || file == 0x6606) SetColour(window, 15);
    file = file == 0x6607 ? 0x6612 : 0x6611;
  }
  // FixSpriteOffsets is handed over as the load step; SpriteEnd needs the size it writes.
  OpenFileBlock(fontBlock, file, FixSpriteOffsets, 0x7FFFFFFF);
  if (window.fontSlot != nullptr) *window.fontSlot = fontBlock.Bytes();
  GetFontSize(window, advance, top, height);
  return 1;
}

void ReleaseFont(WindowNode& window) {
  if (fontBlock.IsOpen()) fontBlock.Close();
  if (window.fontSlot != nullptr) *window.fontSlot = nullptr;
}

void GetFontSize(const WindowNode& window, std::int16_t* advance, std::int16_t* top, std::int16_t* height) {
  const std::uint8_t* font = window.fontSlot != nullptr ? *window.fontSlot : nullptr;
  // Entry 0 is code 32, the space, and its measures stand for the whole font. Its voffset is
  // negated, so -12 gives a top of 12 pixels; without a font all three results are 0.
  const SpriteEntry* space = SpriteAt(font, 0);
  const int a = space != nullptr ? space->advance : 0;
  const int t = space != nullptr ? -space->voffset : 0;
  const int h = space != nullptr ? space->height : 0;
  if (advance != nullptr) *advance = static_cast<std::int16_t>(a * window.unitsX);
  if (top != nullptr) *top = static_cast<std::int16_t>(t * window.unitsY);
  if (height != nullptr) *height = static_cast<std::int16_t>(h * window.unitsY);
}

int CharWidth(const WindowNode& window, int c) {
  const std::uint8_t* font = window.fontSlot != nullptr ? *window.fontSlot : nullptr;
  const SpriteEntry* e = SpriteAt(font, c - 32);
  // A code outside the table is as wide as the question mark, which DrawGlyph puts in place of
  // codes past the end.
  if (e == nullptr) e = SpriteAt(font, '?' - 32);
  return e != nullptr ? e->advance * window.unitsX : 0;
}

int FontGlyphCount(const WindowNode& window) {
  return SpriteCount(window.fontSlot != nullptr ? *window.fontSlot : nullptr);
}

void DrawGlyph(WindowNode& window, int c) {
  const std::uint8_t* font = window.fontSlot != nullptr ? *window.fontSlot : nullptr;
  // Codes below 32 have no glyph: the entry would lie before the table.
  if (font == nullptr || c < 32) return;
  const int n = SpriteCount(font);
  if (c >= 32 + n) c = '?';
  const SpriteEntry* e = SpriteAt(font, c - 32);
  if (e == nullptr) return;
  const int kind = SpriteKind(font);
  // Other kinds draw nothing, yet the cursor still moves on.
  if (kind == 2 || kind == 3) DrawGlyphImage(window, font, c - 32, kind == 2);
  // Codes above 255 step by the advance of the space, the same width LetterWidth gives them in the
  // layout.
  const SpriteEntry* step = c > 255 ? SpriteAt(font, 0) : e;
  window.textCursorX = static_cast<std::int16_t>(window.textCursorX + step->advance);
}
