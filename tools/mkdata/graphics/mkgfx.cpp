// The graphics writer of the data kit: sprite files (fonts rendered through
// FreeType, pointer and icon images from a small vector description) in the
// run-length row code the program draws.
//
//   mkgfx <source> <output>
//
// A font source (.font):   see fontface.h (glyphs 32 to 255 by default)
// An image source (.img):  image <w> <h> <hotspot x> <y offset>
//                          poly <colour> x y x y ...   (filled, in the image's pixels)
//                          rect <colour> x y w h
//                          ... one "image" line per entry, in order.
// A picture source (.pic): see picture.h; written as an IFF picture.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fontface.h"
#include "picture.h"
#include "writers.h"

namespace {

using mkgfx::Image;
using mkgfx::SpriteFile;

bool Fail(const std::string& why) {
  std::fprintf(stderr, "mkgfx: %s\n", why.c_str());
  return false;
}

bool Font(std::istream& in, std::vector<std::uint8_t>& out) {
  mkgfx::FontSource source;
  std::string why;
  if (!mkgfx::ReadFontSource(in, source, &why) || !mkgfx::RenderFont(source, out, &why)) return Fail(why);
  return true;
}

void FillPoly(Image& im, int colour, const std::vector<double>& pts) {
  const std::size_t n = pts.size() / 2;
  for (int y = 0; y < im.height; ++y) {
    const double sy = y + 0.5;
    std::vector<double> xs;
    for (std::size_t i = 0; i < n; ++i) {
      const double x1 = pts[2 * i], y1 = pts[2 * i + 1];
      const double x2 = pts[2 * ((i + 1) % n)], y2 = pts[2 * ((i + 1) % n) + 1];
      if ((y1 <= sy) != (y2 <= sy)) xs.push_back(x1 + (sy - y1) * (x2 - x1) / (y2 - y1));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
      for (int x = std::max(0, static_cast<int>(xs[i] + 0.5));
           x < std::min(im.width, static_cast<int>(xs[i + 1] + 0.5)); ++x)
        im.pixels[static_cast<std::size_t>(y * im.width + x)] = colour;
  }
}

bool Images(std::istream& in, std::vector<std::uint8_t>& out) {
  std::vector<Image> images;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    std::string key;
    if (!(ls >> key)) continue;
    if (key == "image") {
      Image im;
      if (!(ls >> im.width >> im.height >> im.advance >> im.voffset) || im.width < 1 || im.width > 255 ||
          im.height < 1 || im.height > 255)
        return Fail("bad image at line " + std::to_string(lineNo));
      im.pixels.assign(static_cast<std::size_t>(im.width * im.height), -1);
      images.push_back(im);
      continue;
    }
    if (images.empty()) return Fail("drawing before an image at line " + std::to_string(lineNo));
    int colour = 0;
    ls >> colour;
    std::vector<double> v;
    for (double d; ls >> d;) v.push_back(d);
    if (key == "rect" && v.size() == 4) {
      FillPoly(images.back(), colour, {v[0], v[1], v[0] + v[2], v[1], v[0] + v[2], v[1] + v[3], v[0], v[1] + v[3]});
    } else if (key == "poly" && v.size() >= 6 && v.size() % 2 == 0) {
      FillPoly(images.back(), colour, v);
    } else {
      return Fail("bad drawing at line " + std::to_string(lineNo));
    }
  }
  out = SpriteFile(3, images);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkgfx <source.font|source.img> <output>\n");
    return 2;
  }
  const std::string src = argv[1];
  std::ifstream in(src);
  if (!in) return Fail("cannot read " + src), 1;
  std::vector<std::uint8_t> out;
  const auto endsWith = [&](const char* ext) {
    const std::string e = ext;
    return src.size() > e.size() && src.compare(src.size() - e.size(), e.size(), e) == 0;
  };
  if (endsWith(".pic")) {
    const std::size_t slash = src.rfind('/');
    std::string why;
    if (!mkgfx::Picture(in, slash == std::string::npos ? "." : src.substr(0, slash), out, &why))
      return Fail(src + ": " + why), 1;
  } else if (!(endsWith(".font") ? Font(in, out) : Images(in, out))) {
    return 1;
  }
  std::string why;
  if (!mkdata::WriteFileAtomic(argv[2], std::string(out.begin(), out.end()), &why)) return Fail(why), 1;
  return 0;
}
