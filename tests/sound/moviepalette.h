// The palette the movie tests write into their movies: a ramp in each
// channel, so that every colour index reads back as colours of its own.
#pragma once

#include <array>
#include <cstdint>

inline std::array<std::uint8_t, 768> TestMoviePalette() {
  std::array<std::uint8_t, 768> pal{};
  for (int c = 0; c < 256; ++c) {
    pal[3 * c] = static_cast<std::uint8_t>(c);
    pal[3 * c + 1] = static_cast<std::uint8_t>(255 - c);
    pal[3 * c + 2] = static_cast<std::uint8_t>(c / 2);
  }
  return pal;
}
