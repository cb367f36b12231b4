// Screen grabs as the game writes them (GRABS/GRABnn.LBM from an 8-bit
// window, GRABnn.TGA from a 16-bit one), read back by the tests that look at
// a screen.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace iffgrab {

// A screen grab (GRABS/GRABnn.LBM, a chunky "PBM " form with its body packed
// by rows): the palette indices of its pixels, and its palette (red, green,
// blue per index) when the form holds one.
struct Grab {
  int width = 0, height = 0;
  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> palette;
  bool Read(const std::vector<std::uint8_t>& d) {
    auto be32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(d[at]) << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3];
    };
    if (d.size() < 12 || std::memcmp(d.data(), "FORM", 4) != 0) return false;
    int packing = 0;
    const std::uint8_t* body = nullptr;
    std::size_t bodySize = 0;
    for (std::size_t at = 12; at + 8 <= d.size();) {
      const std::uint32_t n = be32(at + 4);
      if (at + 8 + n > d.size()) return false;
      const std::uint8_t* c = d.data() + at + 8;
      if (std::memcmp(d.data() + at, "BMHD", 4) == 0 && n >= 20) {
        width = c[0] << 8 | c[1];
        height = c[2] << 8 | c[3];
        packing = c[10];
      } else if (std::memcmp(d.data() + at, "CMAP", 4) == 0) {
        // A shorter palette leaves its missing colours black.
        palette.assign(768, 0);
        std::memcpy(palette.data(), c, std::min<std::size_t>(n, 768));
      } else if (std::memcmp(d.data() + at, "BODY", 4) == 0) {
        body = c;
        bodySize = n;
      }
      at += 8 + n + (n & 1);
    }
    if (body == nullptr || width <= 0 || height <= 0) return false;
    const std::size_t row = static_cast<std::size_t>(width + (width & 1));
    std::vector<std::uint8_t> all;
    for (std::size_t p = 0; all.size() < row * static_cast<std::size_t>(height) && p < bodySize;) {
      if (packing == 0) {
        all.push_back(body[p++]);
        continue;
      }
      const int k = body[p++];
      if (k < 128) {
        for (int i = 0; i <= k && p < bodySize; ++i) all.push_back(body[p++]);
      } else if (k > 128 && p < bodySize) {
        all.insert(all.end(), static_cast<std::size_t>(257 - k), body[p++]);
      }
    }
    if (all.size() < row * static_cast<std::size_t>(height)) return false;
    index.clear();
    for (int y = 0; y < height; ++y)
      index.insert(index.end(), all.begin() + static_cast<std::ptrdiff_t>(row * y),
                   all.begin() + static_cast<std::ptrdiff_t>(row * y + width));
    return true;
  }
  std::uint8_t At(int x, int y) const { return index[static_cast<std::size_t>(y * width + x)]; }
};

// A 16-bit window's grab (GRABS/GRABnn.TGA: uncompressed, 24 bits, rows from
// the top): blue, green and red per pixel, in the file's order.
struct TgaGrab {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgr;
  bool Read(const std::vector<std::uint8_t>& f) {
    if (f.size() < 18 || f[2] != 2 || f[16] != 24 || f[17] != 0x20) return false;
    width = f[12] | f[13] << 8;
    height = f[14] | f[15] << 8;
    if (f.size() != 18 + static_cast<std::size_t>(width) * height * 3) return false;
    bgr.assign(f.begin() + 18, f.end());
    return true;
  }
  const std::uint8_t* At(int x, int y) const { return &bgr[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

}  // namespace iffgrab
