// The one palette of the screen, its changed flag, and the hi-colour table
// that turns palette indices (or shade values) into 5:6:5 pixels.
#include <cstring>
#include <new>

#include "graphics/wrapper.h"

HiColourTable HiColour;

void SetPalette(WindowNode& window, const std::uint8_t* rgb, int count) {
  if (window.paletteSlot == nullptr || rgb == nullptr) return;
  Palette*& palette = *window.paletteSlot;
  if (palette == nullptr) palette = new (std::nothrow) Palette{};
  if (palette == nullptr) return;
  const int n = count < 0 ? 0 : count > 768 ? 768 : count;
  // Only the tail from the first difference is copied: most calls change nothing.
  for (int i = 0; i < n; ++i) {
    if (palette->rgb[i] != rgb[i]) {
      std::memcpy(palette->rgb + i, rgb + i, static_cast<std::size_t>(n - i));
      *window.paletteChangedSlot = 1;
      // The hi-colour table was built from the old colours: the next drawing
      // through it builds it again.
      HiColour.tag = -2;
      return;
    }
  }
}

void MarkPaletteChanged(WindowNode& window) {
  if (window.paletteChangedSlot != nullptr) *window.paletteChangedSlot = 1;
}

void PaletteToHiColour(WindowNode& window) {
  if (window.bytesPerPixel <= 1 || HiColour.tag == -1) return;
  const Palette* p = window.paletteSlot != nullptr ? *window.paletteSlot : nullptr;
  if (p == nullptr) return;
  HiColour.tag = -1;
  for (int i = 0; i < 256; ++i) HiColour.entries[i] = Pack565(p->rgb[i * 3], p->rgb[i * 3 + 1], p->rgb[i * 3 + 2]);
}

// A shaded glyph's value v stands for the palette colour v steps up the run
// from the window colour, in 16-bit windows as in 8-bit ones: the fonts' steps
// are palette steps. (Read through a ramp from black, the fonts' small values
// came out all but black.)
void ColourRampToHiColour(WindowNode& window) {
  const std::int32_t c = window.colour;
  if (window.bytesPerPixel <= 1 || HiColour.tag == c) return;
  const Palette* p = window.paletteSlot != nullptr ? *window.paletteSlot : nullptr;
  if (p == nullptr) return;
  HiColour.tag = c;
  for (std::int32_t v = 0; v < 256; ++v) {
    const std::int32_t i = (c + v) & 0xFF;
    HiColour.entries[v] = Pack565(p->rgb[i * 3], p->rgb[i * 3 + 1], p->rgb[i * 3 + 2]);
  }
}

void HiColourSetTag(std::uint8_t colour) { HiColour.tag = colour; }
