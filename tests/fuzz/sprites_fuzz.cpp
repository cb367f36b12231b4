// Sprite files: the input is loaded through the file manager as the start
// font and as the pointer file, as start-up loads them, and every glyph, icon
// and pointer image is drawn.
#include <cstdint>
#include <vector>

#include "fuzz/fuzzdata.h"
#include "graphics/pointer.h"
#include "graphics/sprites.h"
#include "graphics/wrapper.h"

namespace {

constexpr int W = 96, H = 64;

// Pitch equals width, so the window covers the pixel buffer exactly; right and bottom are
// inclusive, 95 and 63.
void Window(ScreenRecord& s, std::vector<std::uint8_t>& pixels) {
  s.origin = pixels.data();
  s.bytesPerPixel = 1;
  s.pitch = W;
  s.x = 0;
  s.width = W;
  s.right = W - 1;
  s.y = 0;
  s.height = H;
  s.bottom = H - 1;
  s.unitsX = 40;
  s.unitsY = 40;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    // A name's index is the file's number within group 0x66, so the font is file 0x6602.
    std::vector<std::string> gfx(14, "UNUSED.BIN");
    gfx[0] = "DIR.DIR";
    gfx[2] = "FONT02.FNT";
    gfx[13] = "POINTER.SPR";
    fuzz::PutDataSet({{0x66, "GFX", gfx}});
    return true;
  }();
  (void)once;
  fuzz::PutFile(fuzz::Game().data + "/GFX/FONT02.FNT", data, size);
  fuzz::PutFile(fuzz::Game().data + "/GFX/POINTER.SPR", data, size);

  static ScreenRecord s;
  static std::vector<std::uint8_t> pixels(W * H);
  Window(s, pixels);
  fuzz::Refused([&] {
    FILEMAN.FileManStart();
    std::int16_t advance, top, height;
    SetFont(s, START_FONT_FILE, &advance, &top, &height);
    s.textCursorX = 2;
    s.textCursorY = 20;
    // Codes run past 255 to try ones no byte can hold; going back to -10 starts glyphs left of the
    // window, so both side edges are crossed.
    for (int c = 0; c < 300; ++c) {
      if (s.textCursorX > W) s.textCursorX = -10;
      CharWidth(s, c);
      DrawGlyph(s, c);
    }
    LoadPointer(s, POINTER_FILE);
    s.imageSetSlot = &s.pointerFile;
    const int n = SpriteCount(s.pointerFile);
    // Two indexes past the count are tried too, and a file that claims a huge count stops at 64.
    for (int i = 0; i < n + 2 && i < 64; ++i) {
      DrawIcon(s, 40 * (i % W), 40 * 30, i);
      if (PointerImageData(s, static_cast<std::uint16_t>(i)) == nullptr) continue;
      PlacePointer(s, 0, static_cast<std::uint16_t>(i), 40 * 20, 40 * 20);
      DrawPointer(s, PointerImageData(s, static_cast<std::uint16_t>(i)), 0);
    }
  });
  // Outside the guarded block, so that a load cut off midway is released too: the record is static
  // and serves the next input.
  ReleaseFont(s);
  ReleasePointer(s);
  s.imageSetSlot = nullptr;
  return 0;
}
