// mkicon: draws the game's desktop icon (a biplane against a dawn sky, seen
// from the front) and writes it as a PNG of the given size.
//   mkicon <size> <out.png>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "writers.h"

namespace {

// Gives the running value of the reflected CRC-32 that PNG uses, taken bit by bit from the low
// end. It starts from all ones and leaves out the final inversion, which Chunk applies.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n, std::uint32_t c = 0xFFFFFFFFu) {
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return c;
}

void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}

// The length counts the data alone, but the CRC covers the four type letters as well, so both are
// joined in one body first. An empty chunk such as IEND still gets a length of 0 and a CRC.
void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  Put32(png, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

// A zlib stream of stored (uncompressed) blocks: small and always valid.
std::vector<std::uint8_t> Zlib(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t at = 0;
  // A stored block has a 16-bit length, hence the limit of 65535. At size 256 the raw data is 256
  // * 1025 = 262400 bytes: four full blocks and a last one of 260. The test stands at the end so
  // that empty input still yields a final block.
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    // The length and then its complement go low byte first, unlike the big-endian numbers of the
    // PNG chunks.
    z.push_back(n & 0xFF);
    z.push_back(n >> 8);
    z.push_back(~n & 0xFF);
    z.push_back((~n >> 8) & 0xFF);
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
  } while (at < raw.size());
  // The stream ends with the Adler-32 of the uncompressed bytes. Both sums stay below 65521, so
  // each fills its own 16 bits when joined.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, b << 16 | a);
  return z;
}

struct Rgba {
  std::uint8_t r, g, b, a;
};

// The picture in unit coordinates (-1..1, y up).
Rgba Shade(double x, double y) {
  const double d = std::sqrt(x * x + y * y);
  if (d > 0.96) return {0, 0, 0, 0};
  const Rgba rim = {60, 40, 20, 255};
  if (d > 0.90) return rim;
  const double t = (y + 1) / 2;  // dawn: warm low, blue high
  // Only |y| up to 0.90 gets here, so t stays within 0.05 to 0.95 and each result fits a byte.
  Rgba sky = {static_cast<std::uint8_t>(230 - 150 * t), static_cast<std::uint8_t>(150 + 20 * t),
              static_cast<std::uint8_t>(90 + 140 * t), 255};
  const Rgba wood = {120, 82, 40, 255}, canvas = {196, 180, 120, 255}, dark = {40, 30, 20, 255};
  // The first shape hit wins, so the order of the tests is the depth: the cowling must come before
  // the larger fuselage disc about the same centre, which would hide it.
  auto box = [&](double x0, double x1, double y0, double y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
  if (box(-0.80, 0.80, 0.18, 0.28)) return canvas;                                    // upper wing
  if (box(-0.72, 0.72, -0.22, -0.13)) return canvas;                                  // lower wing
  if (box(-0.55, -0.51, -0.13, 0.18) || box(0.51, 0.55, -0.13, 0.18)) return wood;    // struts
  if (x * x + (y + 0.02) * (y + 0.02) < 0.028) return dark;                           // cowling
  if (x * x + (y + 0.02) * (y + 0.02) < 0.045) return wood;                           // fuselage
  if (box(-0.45, 0.45, -0.03, 0.0) && std::fabs(x) > 0.23) return dark;               // propeller blur
  if (box(-0.10, 0.10, -0.45, -0.22) || box(-0.30, 0.30, -0.50, -0.45)) return dark;  // wheels, axle
  return sky;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkicon SIZE OUT.png\n");
    return 2;
  }
  // Text that is no number becomes 0 here, which the range check refuses.
  const int size = std::atoi(argv[1]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "mkicon: size %s out of range\n", argv[1]);
    return 2;
  }
  std::vector<std::uint8_t> raw;
  for (int j = 0; j < size; ++j) {
    raw.push_back(0);  // filter: none
    for (int i = 0; i < size; ++i) {
      // 4x4 samples a pixel, for smooth edges.
      unsigned r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const double x = ((i + (sx + 0.5) / 4) / size) * 2 - 1;
          const double y = 1 - ((j + (sy + 0.5) / 4) / size) * 2;
          const Rgba c = Shade(x, y);
          // Weighting by alpha keeps clear samples from darkening an edge. With 4 rim samples of
          // red 60 and 12 clear ones, r / a is 61200 / 1020 = 60 and the alpha is 1020 / 16 = 63.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      raw.push_back(a ? static_cast<std::uint8_t>(r / a) : 0);
      raw.push_back(a ? static_cast<std::uint8_t>(g / a) : 0);
      raw.push_back(a ? static_cast<std::uint8_t>(b / a) : 0);
      raw.push_back(static_cast<std::uint8_t>(a / 16));
    }
  }
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  Put32(ihdr, size);
  Put32(ihdr, size);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", Zlib(raw));
  Chunk(png, "IEND", {});
  std::string why;
  if (!mkdata::WriteFileAtomic(argv[2], std::string(png.begin(), png.end()), &why)) {
    std::fprintf(stderr, "mkicon: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
