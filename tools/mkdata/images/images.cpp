// The blend table and image maps of the data kit.
#include "images.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mkimages {

namespace {

// Computes a 50/50 blend table from a palette, or draws an image map of palette indices from a
// line-based source. Build runs the commands in source order on one texel buffer, so later shapes
// cover earlier ones, and it picks the kind of output only after the last line. The caller's
// output is filled only once the whole source has been accepted.
constexpr int kTransparent = 254;

int Log2(int v) {
  // Stops at the first power of two not below v: 64 gives 6, while 48 stops at 64 and returns -1,
  // as 0 does.
  int n = 0;
  while ((1 << n) < v) ++n;
  return (1 << n) == v ? n : -1;
}

bool Fail(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return false;
}

}  // namespace

std::vector<std::uint8_t> BlendMixes(const mkgfx::Rgb& rgb) {
  std::vector<std::uint8_t> out(65536);
  for (int a = 0; a < 256; ++a) {
    for (int b = a; b < 256; ++b) {
      // A colour mixed with itself skips the search, so an equal colour at a lower index can't
      // replace it, and 254 with 254 stays 254.
      int best = a;
      if (a != b) {
        // The sums stay undivided so that odd ones lose nothing: channels 10 and 21 sum to 31, and
        // candidates 15 and 16 are then both 1 away.
        const int r = rgb[a * 3] + rgb[b * 3], g = rgb[a * 3 + 1] + rgb[b * 3 + 1],
                  bl = rgb[a * 3 + 2] + rgb[b * 3 + 2];
        long bestD = -1;
        for (int c = 0; c < 256; ++c) {
          if (c == kTransparent) continue;
          // Distances of doubled values: the mix is (x + y) / 2.
          const long dr = 2 * rgb[c * 3] - r, dg = 2 * rgb[c * 3 + 1] - g, db = 2 * rgb[c * 3 + 2] - bl;
          const long d = dr * dr + dg * dg + db * db;
          // The strict comparison leaves a tie with the lowest index; -1 marks that no candidate
          // has been taken yet.
          if (bestD < 0 || d < bestD) {
            bestD = d;
            best = c;
          }
        }
      }
      // The mix doesn't depend on the order of its two colours, so the loops cover b >= a and fill
      // both cells.
      out[static_cast<std::size_t>(a * 256 + b)] = static_cast<std::uint8_t>(best);
      out[static_cast<std::size_t>(b * 256 + a)] = static_cast<std::uint8_t>(best);
    }
  }
  return out;
}

std::vector<std::uint8_t> BlendFile(const mkgfx::Rgb& rgb) {
  std::vector<std::uint8_t> out{0x88};
  const std::vector<std::uint8_t> mixes = BlendMixes(rgb);
  out.insert(out.end(), mixes.begin(), mixes.end());
  return out;
}

bool Build(std::istream& in, const std::string& sourceDir, std::vector<std::uint8_t>& out, std::string* why) {
  int width = 0, height = 0;
  std::vector<std::uint8_t> texels;
  mkgfx::Rgb rgb{};
  bool havePalette = false, blend = false;
  std::string line;
  int lineNo = 0;
  auto at = [&](int x, int y) -> std::uint8_t& { return texels[static_cast<std::size_t>(y * width + x)]; };
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream s(line);
    std::string word;
    if (!(s >> word)) continue;
    if (word == "palette") {
      std::string name;
      s >> name;
      std::ifstream f(sourceDir + "/" + name);
      if (!f) return Fail(why, where + "no palette " + name);
      if (!mkgfx::ReadPalette(f, rgb, why)) return false;
      havePalette = true;
      continue;
    }
    if (word == "blend") {
      blend = true;
      continue;
    }
    if (word == "size") {
      s >> width >> height;
      if (!s || Log2(width) < 0 || Log2(height) < 0 || width > 256 || height > 256)
        return Fail(why, where + "sizes are powers of two up to 256");
      // A second size line starts again with every texel at index 0.
      texels.assign(static_cast<std::size_t>(width * height), 0);
      continue;
    }
    if (texels.empty()) return Fail(why, where + "size comes first");
    auto colour = [&](int v) { return v >= 0 && v < 256; };
    if (word == "fill") {
      int c = -1;
      s >> c;
      if (!colour(c)) return Fail(why, where + "bad colour");
      std::fill(texels.begin(), texels.end(), static_cast<std::uint8_t>(c));
    } else if (word == "gradient") {
      int top = -1, bottom = -1;
      s >> top >> bottom;
      if (!colour(top) || !colour(bottom)) return Fail(why, where + "bad colour");
      for (int y = 0; y < height; ++y) {
        // A single row would divide by zero, hence the special case. From 10 to 20 over 4 rows,
        // the integer division gives 10, 13, 16 and 20.
        const int c = height == 1 ? top : top + (bottom - top) * y / (height - 1);
        for (int x = 0; x < width; ++x) at(x, y) = static_cast<std::uint8_t>(c);
      }
    } else if (word == "noise") {
      int first = -1, count = 0;
      unsigned seed = 1;
      s >> first >> count >> seed;
      if (!colour(first) || count < 1 || !colour(first + count - 1)) return Fail(why, where + "bad colour run");
      for (auto& t : texels) {
        seed = seed * 1103515245u + 12345u;
        // Uses the bits from 16 up, because the low bits of a generator modulo 2^32 repeat in
        // short cycles. The same seed redraws the same texels.
        t = static_cast<std::uint8_t>(first + static_cast<int>((seed >> 16) % static_cast<unsigned>(count)));
      }
    } else if (word == "checker") {
      int a = -1, b = -1, cell = 0;
      s >> a >> b >> cell;
      if (!colour(a) || !colour(b) || cell < 1) return Fail(why, where + "bad checker");
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) at(x, y) = static_cast<std::uint8_t>(((x / cell + y / cell) & 1) ? b : a);
    } else if (word == "rect") {
      int c = -1, x0 = 0, y0 = 0, w = 0, h = 0;
      s >> c >> x0 >> y0 >> w >> h;
      if (!colour(c)) return Fail(why, where + "bad colour");
      // Clipped here because at() checks no bounds: x -2 with width 5 fills columns 0 to 2.
      for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) at(x, y) = static_cast<std::uint8_t>(c);
    } else if (word == "disc") {
      int c = -1, cx = 0, cy = 0, r = 0;
      s >> c >> cx >> cy >> r;
      if (!colour(c)) return Fail(why, where + "bad colour");
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) at(x, y) = static_cast<std::uint8_t>(c);
    } else {
      return Fail(why, where + "unknown command " + word);
    }
    // One check serves all the drawing commands; a short line may already have drawn, but the
    // texels are dropped with the failure.
    if (!s) return Fail(why, where + "missing values");
  }
  // A blend line wins over any drawing in the same source, and its palette may come before or
  // after it.
  if (blend) {
    if (!havePalette) return Fail(why, "a blend table needs its palette");
    out = BlendFile(rgb);
    return true;
  }
  if (texels.empty()) return Fail(why, "no size given");
  out.clear();
  // A 256 x 64 map gives 8 << 4 | 6, or 0x86.
  out.push_back(static_cast<std::uint8_t>(Log2(width) << 4 | Log2(height)));
  out.insert(out.end(), texels.begin(), texels.end());
  return true;
}

}  // namespace mkimages
