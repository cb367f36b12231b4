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

void ColourRampToHiColour(WindowNode& window) {
  const std::int32_t c = window.colour;
  if (window.bytesPerPixel <= 1 || HiColour.tag == c) return;
  const Palette* p = window.paletteSlot != nullptr ? *window.paletteSlot : nullptr;
  if (p == nullptr) return;
  HiColour.tag = c;
  const std::int32_t sr = p->rgb[c * 3] >> 2;
  const std::int32_t sg = p->rgb[c * 3 + 1] >> 1;
  const std::int32_t sb = p->rgb[c * 3 + 2] >> 2;
  auto pack = [](std::int32_t r, std::int32_t g, std::int32_t b) {
    return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
  };
  // From black up to nearly the colour; shade 0 is the colour itself.
  for (std::int32_t i = 0; i < 128; ++i) HiColour.entries[i] = pack((i * sr) >> 8, (i * sg) >> 8, (i * sb) >> 8);
  HiColour.entries[0] = HiColour.entries[127];
  // From white down to near the colour.
  std::int32_t r = 0x1FFF, g = 0x3FFF, b = 0x1FFF;
  for (std::int32_t i = 255; i >= 128; --i) {
    HiColour.entries[i] = pack(r >> 8, g >> 8, b >> 8);
    r += sr - 63;
    g += sg - 127;
    b += sb - 63;
  }
}

void HiColourSetTag(std::uint8_t colour) { HiColour.tag = colour; }
