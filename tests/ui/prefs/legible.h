// What a player needs of a printed text, measured on a screen read back
// against the picture the text was printed over: that there is text in its
// box, that it stays inside the box (nothing of it over a frame or a
// neighbour), and that it stands out from what lies under it. Colours are
// 0xRRGGBB. Regenerated data cannot hide a fault from these: they compare
// the screen with the picture it shows, whatever the picture is.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace legible {

// Relative luminance, and the contrast ratio of two colours (1 to 21; small
// text reads from about 4.5, large or bold text from 3).
inline double Luminance(std::uint32_t rgb) {
  const auto channel = [](std::uint32_t v) {
    const double c = static_cast<double>(v & 0xFF) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
}
inline double Contrast(std::uint32_t a, std::uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Ink {
  int pixels = 0;         // in the box, where the screen is not the picture
  int outside = 0;        // the same in the ring round the box
  double contrast = 0.0;  // the median contrast of those pixels to the picture under them
};

// The ink of the box (x, y, w, h) of the screen: `screen(x, y)` and
// `under(x, y)` give the screen's and the picture's colour at a pixel;
// `ring` pixels round the box are looked at too, within `width` x `height`.
template <class Screen, class Under>
Ink Measure(const Screen& screen, const Under& under, int x, int y, int w, int h, int ring, int width, int height) {
  Ink ink;
  std::vector<double> contrasts;
  for (int py = std::max(0, y - ring); py < std::min(height, y + h + ring); ++py)
    for (int px = std::max(0, x - ring); px < std::min(width, x + w + ring); ++px) {
      const std::uint32_t s = screen(px, py), u = under(px, py);
      if (s == u) continue;
      if (px >= x && px < x + w && py >= y && py < y + h) {
        ++ink.pixels;
        contrasts.push_back(Contrast(s, u));
      } else {
        ++ink.outside;
      }
    }
  if (!contrasts.empty()) {
    std::nth_element(contrasts.begin(), contrasts.begin() + static_cast<std::ptrdiff_t>(contrasts.size() / 2),
                     contrasts.end());
    ink.contrast = contrasts[contrasts.size() / 2];
  }
  return ink;
}

}  // namespace legible
