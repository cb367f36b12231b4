/*
 * Saves the pixels under a software mouse pointer and puts them back later. Drawing walks the
 * run-length codes of an image and copies them to a save buffer with covered pixels in place of
 * the literals, so restoring is a second walk over that copy. LoadPointer or UsePointerFile has to
 * supply the image file and the buffers first, and PlacePointer sets the rectangle that drawing
 * and restoring read. The present reaches these routines through installed hooks, while
 * MovePointer works row by row with clipping and swaps the two save records.
 */
#include "graphics/pointer.h"

#include <algorithm>

#include "files/fileman.h"
#include "general/winerror.h"
#include "graphics/draw2d.h"
#include "graphics/sprites.h"
#include "hardware/hardpub.h"

namespace {

// After LoadPointer s.pointerFile points into this block, so the code that closes it clears that
// pointer too.
FileBlock pointerBlock;
// Owns the memory that pointerSaves[0] and [1] borrow; freeing goes by this array, so swapping the
// current pointers cannot lose a buffer.
std::uint8_t* ownedBuffers[2] = {};

using Plot = int (*)(ScreenRecord& s, int x, int y, std::uint8_t v);

int PlotFrame(ScreenRecord& s, int x, int y, std::uint8_t v) { return PlotPixel(s, x, y, v); }

// One row of image codes drawn at (left, row): codes are copied into the save
// buffer, each literal pixel replaced by the pixel it covered. Repeat codes
// cannot be saved this way: they are copied and their columns left alone.
void DrawPointerRow(ScreenRecord& s, const std::uint8_t*& c, const std::uint8_t* end, PointerSave& rec,
                    std::uint16_t& at, int row, Plot plot) {
  // Here left counts the columns still to cover, not a position; the row ends when its codes add
  // up to rec.width.
  int col = rec.left;
  int left = rec.width;
  const auto keep = [&](std::uint8_t b) {
    // Bytes that do not fit are dropped while at keeps counting.
    if (at < rec.bufferSize) rec.buffer[at] = b;
    ++at;
  };
  while (left > 0 && c < end) {
    const std::uint8_t code = *c++;
    keep(code);
    // A code below 0x80 is followed by code + 1 literal pixels: 0x02 brings three.
    if (code < 0x80) {
      for (int i = 0; i <= code; ++i) {
        if (c >= end) return;
        const int old = plot(s, col + i, row, *c++);
        // A negative result, as PlotClipped gives outside the screen, is stored as 0 so the saved
        // stream keeps one byte per column.
        keep(static_cast<std::uint8_t>(old < 0 ? 0 : old));
      }
      col += code + 1;
      left -= code + 1;
    } else {
      if (c >= end) return;
      const std::uint8_t k = *c++;
      keep(k);
      // 0x80 takes its length from the next byte (k = 99 skips 100 columns); above it the length
      // is 257 - code, so 0xFE skips 3.
      const int run = code == 0x80 ? k + 1 : 257 - code;
      col += run;
      left -= run;
    }
  }
}

// Needs the same left and width as when the row was drawn. The offset at runs on from row to row,
// so rows must be restored in the order they were saved.
void RestorePointerRow(ScreenRecord& s, std::uint16_t& at, PointerSave& rec, int row, Plot plot) {
  int col = rec.left;
  int left = rec.width;
  const std::uint8_t* b = rec.buffer;
  while (left > 0 && at < rec.bufferSize) {
    const std::uint8_t code = b[at++];
    if (code < 0x80) {
      for (int i = 0; i <= code && at < rec.bufferSize; ++i) plot(s, col + i, row, b[at++]);
      col += code + 1;
      left -= code + 1;
    } else {
      if (at >= rec.bufferSize) return;
      const std::uint8_t k = b[at++];
      const int run = code == 0x80 ? k + 1 : 257 - code;
      col += run;
      left -= run;
    }
  }
}

const std::uint8_t* ImageEnd(const ScreenRecord& s) { return SpriteEnd(s.pointerFile); }

int PlotVisible(ScreenRecord& s, int x, int y, std::uint8_t v) { return PlotClipped(s, x, y, v); }

void FreeBuffers(ScreenRecord& s) {
  for (int i = 0; i < 2; ++i) {
    delete[] ownedBuffers[i];
    ownedBuffers[i] = nullptr;
    s.pointerSaves[i].buffer = nullptr;
    s.pointerSaves[i].bufferSize = 0;
  }
}

}  // namespace

// The old file is let go before the new one is opened, so s.pointerFile does not point into closed
// bytes meanwhile.
void LoadPointer(ScreenRecord& s, std::uint16_t file) {
  if (pointerBlock.IsOpen()) pointerBlock.Close();
  s.pointerFile = nullptr;
  FreeBuffers(s);
  OpenFileBlock(pointerBlock, file, FixSpriteOffsets, 0x7FFFFFFF);
  UsePointerFile(s, pointerBlock.Bytes());
}

// The file is not copied: its memory must stay valid until another file is set or ReleasePointer
// is called.
void UsePointerFile(ScreenRecord& s, const std::uint8_t* file) {
  FreeBuffers(s);
  s.pointerFile = file;
  // Sized from entry 0's advance as the file asks, but never from a negative
  // one, and at least the largest image's codes so no image overruns it.
  const SpriteEntry* e0 = SpriteAt(s.pointerFile, 0);
  // An advance of 16 and a height of 20 ask for 320 bytes.
  int size = e0 != nullptr ? std::max(0, static_cast<int>(e0->advance)) * e0->height : 0;
  const int n = SpriteCount(s.pointerFile);
  for (int i = 0; i < n; ++i) {
    // An image's code length is the distance to the next image's rows, or to the end of the file
    // for the last one.
    const std::uint8_t* next = i + 1 < n ? SpriteRows(s.pointerFile, i + 1) : ImageEnd(s);
    const std::uint8_t* here = SpriteRows(s.pointerFile, i);
    if (next > here) size = std::max(size, static_cast<int>(std::min<std::ptrdiff_t>(next - here, 0xFFFF)));
  }
  size = std::min(size, 0xFFFF);
  for (int i = 0; i < 2; ++i) {
    // At least one byte is allocated, so the buffer is not null even when bufferSize is 0.
    ownedBuffers[i] = new std::uint8_t[static_cast<std::size_t>(std::max(size, 1))]();
    s.pointerSaves[i].buffer = ownedBuffers[i];
    s.pointerSaves[i].bufferSize = static_cast<std::uint16_t>(size);
  }
}

void ReleasePointer(ScreenRecord& s) {
  if (pointerBlock.IsOpen()) pointerBlock.Close();
  s.pointerFile = nullptr;
  FreeBuffers(s);
}

// Sets the rectangle only, and must run before the draw. Without an image it becomes empty, so
// drawing and restoring loop over no rows.
void PlacePointer(ScreenRecord& s, int save, std::uint16_t image, std::int32_t x, std::int32_t y) {
  PointerSave& rec = *s.pointerSaves[save].current;
  const SpriteEntry* e = SpriteAt(s.pointerFile, image);
  if (e == nullptr || s.unitsX == 0 || s.unitsY == 0) {
    rec.width = rec.height = 0;
    return;
  }
  rec.width = e->width;
  rec.height = e->height;
  // With x = 640, unitsX = 2 and an advance of 3 the left column is 320 - 3 = 317.
  rec.left = static_cast<std::int16_t>(static_cast<std::int16_t>(x / s.unitsX) - e->advance);
  rec.top = static_cast<std::int16_t>(static_cast<std::int16_t>(y / s.unitsY) + e->voffset);
}

const std::uint8_t* PointerImageData(ScreenRecord& s, std::uint16_t image) {
  if (SpriteAt(s.pointerFile, image) == nullptr) return nullptr;
  const std::uint8_t* here = SpriteRows(s.pointerFile, image);
  // The last image has no successor to measure against, so it skips the size check.
  const std::uint8_t* next = image + 1 < SpriteCount(s.pointerFile) ? SpriteRows(s.pointerFile, image + 1) : here;
  if (next > here && next - here > s.pointerSaves[0].bufferSize)
    FATAL_MSG("C:graphics\\wrapper", "Mouse character too big for buffer!");
  return here;
}

void DrawPointer(ScreenRecord& s, const std::uint8_t* codes, int save) {
  PointerSave& rec = *s.pointerSaves[save].current;
  if (codes == nullptr || rec.buffer == nullptr) return;
  std::uint16_t at = 0;
  for (int r = 0; r < rec.height; ++r) DrawPointerRow(s, codes, ImageEnd(s), rec, at, rec.top + r, PlotFrame);
}

void RestorePointer(ScreenRecord& s, int save) {
  PointerSave& rec = *s.pointerSaves[save].current;
  if (rec.buffer == nullptr) return;
  LockFrameSurface(s, true, 1, 3);
  std::uint16_t at = 0;
  for (int r = 0; r < rec.height; ++r) RestorePointerRow(s, at, rec, rec.top + r, PlotFrame);
  UnlockFrameSurface(s, 1, 3);
}

// Right and bottom are inclusive; -1 cannot be mistaken for a pixel value.
int PlotClipped(ScreenRecord& s, int x, int y, std::uint8_t value) {
  if (x < s.x || x > s.right || y < s.y || y > s.bottom) return -1;
  return static_cast<int>(HwPlotPixel(s, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), value));
}

// Record 0 describes the pointer now on the surface and record 1 receives the new one. Image 0
// means keep the current image.
void MovePointer(ScreenRecord& s, std::int32_t x, std::int32_t y, std::uint16_t image) {
  if (s.bytesPerPixel != 1) return;
  if (image == 0) image = s.currentPointerImage;
  const std::uint8_t* codes = PointerImageData(s, image);
  if (codes == nullptr) return;
  PlacePointer(s, 1, image, x, y);
  PointerSave& old = *s.pointerSaves[0].current;
  PointerSave& now = *s.pointerSaves[1].current;
  if (old.buffer == nullptr || now.buffer == nullptr) return;
  std::uint16_t oldAt = 0, newAt = 0;
  // Old rows 10 to 25 and new rows 14 to 29 give one pass over 10 to 29; last is exclusive.
  const int first = std::min(old.top, now.top);
  const int last = std::max(old.top + old.height, now.top + now.height);
  for (int row = first; row < last; ++row) {
    // Restored before drawn, so a row shared by both never loses the new pointer.
    if (row >= old.top && row < old.top + old.height) RestorePointerRow(s, oldAt, old, row, PlotVisible);
    if (row >= now.top && row < now.top + now.height)
      DrawPointerRow(s, codes, ImageEnd(s), now, newAt, row, PlotVisible);
  }
  // The background just saved becomes record 0 for the next move, without copying pixels.
  std::swap(s.pointerSaves[0].current, s.pointerSaves[1].current);
}

void DrawIcon(WindowNode& window, std::int32_t x, std::int32_t y, int n) {
  const std::uint8_t* set = window.imageSetSlot != nullptr ? *window.imageSetSlot : nullptr;
  if (set == nullptr || window.unitsX == 0 || window.unitsY == 0) return;
  // A number outside the set falls back to image 2.
  if (n < 0 || n >= SpriteCount(set)) n = 2;
  const SpriteEntry* e = SpriteAt(set, n);
  if (e == nullptr) return;
  PaletteToHiColour(window);
  DrawSpriteImage(window, SpriteRows(set, n), SpriteEnd(set), static_cast<std::int16_t>(x / window.unitsX) - e->advance,
                  static_cast<std::int16_t>(y / window.unitsY) + e->voffset, e->width, e->height, false);
}

namespace {
void HookDraw(ScreenRecord& s, const std::uint8_t* codes, int save) { DrawPointer(s, codes, save); }
}  // namespace

void InstallPointerHooks(void (*position)(std::int32_t* x, std::int32_t* y)) {
  // Starting from the current hooks keeps those that are not replaced here.
  PresentHooks h = CurrentPresentHooks();
  h.pointerImageData = PointerImageData;
  h.placePointer = PlacePointer;
  h.drawPointer = HookDraw;
  h.restorePointer = RestorePointer;
  h.pointerPosition = position;
  SetPresentHooks(h);
}

void LoadStartFont(ScreenRecord& s) {
  std::int16_t advance = 0, top = 0, height = 0;
  SetFont(s, START_FONT_FILE, &advance, &top, &height);
  LoadPointer(s, POINTER_FILE);
}
