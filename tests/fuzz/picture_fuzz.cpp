// IFF pictures: the input is drawn into the screen's window and into two
// windows lower on the screen (the row cache), in 8 and 16 bits per pixel.
#include <cstdint>
#include <vector>

#include "fuzz/fuzzgame.h"
#include "graphics/lbm.h"
#include "graphics/wrapper.h"

namespace {

// Lays a window over a 160 by 120 picture held in one static buffer, then loads the same input
// through it at three heights for both pixel sizes and searches it for two chunks. Moving the top
// leaves the origin at the buffer's start and only shrinks the height: top 40 gives rows 40 to
// 119, height 80.
void Window(WindowNode& w, std::vector<std::uint8_t>& pixels, int bpp, int width, int height, int top) {
  w.origin = pixels.data();
  w.bytesPerPixel = static_cast<std::uint16_t>(bpp);
  w.pitch = static_cast<std::uint16_t>(width * bpp);
  w.x = 0;
  w.width = static_cast<std::int16_t>(width);
  w.right = static_cast<std::int16_t>(width - 1);
  w.y = static_cast<std::int16_t>(top);
  w.height = static_cast<std::int16_t>(height - top);
  w.bottom = static_cast<std::int16_t>(height - 1);
  w.unitsX = 40;
  w.unitsY = 40;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Game();
  constexpr int W = 160, H = 120;
  static std::vector<std::uint8_t> pixels(W * H * 2);
  const auto n = static_cast<std::int32_t>(size);
  fuzz::Refused([&] {
    for (int bpp = 1; bpp <= 2; ++bpp) {
      ScreenRecord s;
      Window(s, pixels, bpp, W, H, 0);
      s.pictureCache.lastFile = -1;
      LoadILBM(s, data, n);
      // Copied after the first load, so the lower window starts with what that load left in the
      // screen's window; its head points at s, which outlives it.
      WindowNode lower = s;
      lower.head = &s;
      Window(lower, pixels, bpp, W, H, 40);
      LoadILBM(lower, data, n);
      Window(lower, pixels, bpp, W, H, 90);
      LoadILBM(lower, data, n);
      std::uint32_t length = 0;
      FindChunk("CMAP", data, n, &length);
      FindChunk("BODY", data, n, &length);
    }
  });
  return 0;
}
