// The graphics writer of the data kit: sprite files (fonts rendered through
// FreeType, pointer and icon images from a small vector description) in the
// run-length row code the program draws.
//
//   mkgfx <source> <output>
//
// A font source (.font):   face <ttf path>  size <pixels>  kind 2|3
//                          [colour <first palette index of a 16-colour ramp>]
//                          [count <glyphs, from 32>]
// An image source (.img):  image <w> <h> <hotspot x> <y offset>
//                          poly <colour> x y x y ...   (filled, in the image's pixels)
//                          rect <colour> x y w h
//                          ... one "image" line per entry, in order.
// A picture source (.pic): see picture.h; written as an IFF picture.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "picture.h"

namespace {

struct Image {
  int width = 0, height = 0, advance = 0, voffset = 0;
  std::vector<int> pixels;  // -1 transparent
};

// Literal and transparent runs only: the pointer's save buffer needs them.
void EncodeRow(const int* row, int width, std::vector<std::uint8_t>& out) {
  int i = 0;
  while (i < width) {
    int k = 0;
    if (row[i] < 0) {
      while (i + k < width && k < 256 && row[i + k] < 0) ++k;
      out.push_back(0x80);
      out.push_back(static_cast<std::uint8_t>(k - 1));
    } else {
      while (i + k < width && k < 128 && row[i + k] >= 0) ++k;
      out.push_back(static_cast<std::uint8_t>(k - 1));
      for (int j = 0; j < k; ++j) out.push_back(static_cast<std::uint8_t>(row[i + j]));
    }
    i += k;
  }
}

std::vector<std::uint8_t> SpriteFile(int kind, const std::vector<Image>& images) {
  std::vector<std::uint8_t> f = {'S', 'P', 'R', '1', 0, static_cast<std::uint8_t>(kind),
                                 static_cast<std::uint8_t>(images.size()), static_cast<std::uint8_t>(images.size() >> 8)};
  std::vector<std::uint8_t> rows;
  for (const Image& im : images) {
    const auto off = static_cast<std::uint32_t>(rows.size());
    f.insert(f.end(), {static_cast<std::uint8_t>(static_cast<std::int8_t>(im.voffset)),
                       static_cast<std::uint8_t>(static_cast<std::int8_t>(im.advance)),
                       static_cast<std::uint8_t>(im.height), static_cast<std::uint8_t>(im.width),
                       static_cast<std::uint8_t>(off), static_cast<std::uint8_t>(off >> 8),
                       static_cast<std::uint8_t>(off >> 16), static_cast<std::uint8_t>(off >> 24)});
    for (int r = 0; r < im.height; ++r) EncodeRow(im.pixels.data() + r * im.width, im.width, rows);
  }
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

bool Fail(const std::string& why) {
  std::fprintf(stderr, "mkgfx: %s\n", why.c_str());
  return false;
}

bool Font(std::istream& in, std::vector<std::uint8_t>& out) {
  std::string face, key;
  int size = 12, kind = 2, colour = 0, count = 96;
  while (in >> key) {
    if (key == "face") in >> face;
    else if (key == "size") in >> size;
    else if (key == "kind") in >> kind;
    else if (key == "colour") in >> colour;
    else if (key == "count") in >> count;
    else return Fail("unknown font key " + key);
  }
  FT_Library lib;
  FT_Face ft;
  if (FT_Init_FreeType(&lib) != 0) return Fail("FreeType does not start");
  if (FT_New_Face(lib, face.c_str(), 0, &ft) != 0) return Fail("cannot open face " + face);
  FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(size));
  const int ascent = static_cast<int>(ft->size->metrics.ascender >> 6);
  const int lineHeight = static_cast<int>(ft->size->metrics.height >> 6);
  std::vector<Image> glyphs;
  for (int c = 32; c < 32 + count; ++c) {
    Image im;
    if (FT_Load_Char(ft, static_cast<FT_ULong>(c), FT_LOAD_RENDER) == 0) {
      const FT_GlyphSlot g = ft->glyph;
      im.width = static_cast<int>(g->bitmap.width);
      im.height = static_cast<int>(g->bitmap.rows);
      im.advance = static_cast<int>(g->advance.x >> 6);
      im.voffset = -g->bitmap_top;
      for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
          const int level = g->bitmap.buffer[y * g->bitmap.pitch + x] >> 4;  // 16 shades
          // Shade fonts store the ramp position; palette fonts a colour.
          im.pixels.push_back(level == 0 ? -1 : kind == 2 ? level : colour + level);
        }
    }
    if (c == 32) {
      // The space carries the font's metrics: its height is the line height.
      im.width = 0;
      im.height = static_cast<int>(std::min(lineHeight, 255));
      im.voffset = -ascent;
      im.pixels.clear();
    }
    im.width = std::min(im.width, 255);
    im.height = std::min(im.height, 255);
    im.pixels.resize(static_cast<std::size_t>(im.width * im.height), -1);
    glyphs.push_back(im);
  }
  FT_Done_Face(ft);
  FT_Done_FreeType(lib);
  out = SpriteFile(kind, glyphs);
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
      for (int x = std::max(0, static_cast<int>(xs[i] + 0.5)); x < std::min(im.width, static_cast<int>(xs[i + 1] + 0.5)); ++x)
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
  const std::string temp = std::string(argv[2]) + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return Fail("cannot write " + temp), 1;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !ok || std::rename(temp.c_str(), argv[2]) != 0) {
    std::remove(temp.c_str());
    return Fail("cannot write " + std::string(argv[2])), 1;
  }
  return 0;
}
