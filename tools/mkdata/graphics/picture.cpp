/*
 * Turns a text description of a picture into an IFF file of type PBM, with one byte a pixel and a
 * palette of 256 colours. Picture reads the source line by line, loads the palette and an optional
 * table of inks over it, paints gradients and rectangles into one pixel buffer, and hands the
 * result to PictureFile, which packs the rows and lays out the chunks. The size must come before
 * the first drawing, while the palette may stand anywhere; later drawings cover earlier ones. The
 * readers report a failure by filling *why, which must not be null, and returning false.
 */
#include "picture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mkgfx {

namespace {

// High byte first, as IFF wants. Bits above the low 16 are dropped, so a negative offset is stored
// in two's complement: -1 becomes FF FF.
void Put16(std::vector<std::uint8_t>& v, unsigned x) {
  v.push_back(static_cast<std::uint8_t>(x >> 8));
  v.push_back(static_cast<std::uint8_t>(x));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x >> 16);
  Put16(v, x & 0xFFFF);
}
void PutTag(std::vector<std::uint8_t>& v, const char* t) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(t[i]));
}

bool Colour(std::istream& in, std::uint8_t* rgb) {
  for (int i = 0; i < 3; ++i) {
    int c = -1;
    if (!(in >> c) || c < 0 || c > 255) return false;
    rgb[i] = static_cast<std::uint8_t>(c);
  }
  return true;
}

// Entry 0 is black and no other entry is, at either depth.
bool BlackOnlyAtZero(const Rgb& rgb, std::string* why) {
  // 16-bit modes keep only the top bits: black there is r < 8, g < 4, b < 8.
  const auto black565 = [&](int i) {
    // For example 7 3 7 counts as black and 0 4 0 does not. Entry 0 takes the same test, so 7 3 7
    // passes there and is refused elsewhere.
    return rgb[static_cast<std::size_t>(i * 3)] < 8 && rgb[static_cast<std::size_t>(i * 3 + 1)] < 4 &&
           rgb[static_cast<std::size_t>(i * 3 + 2)] < 8;
  };
  if (!black565(0)) return *why = "palette: entry 0 must be black", false;
  for (int i = 1; i < 256; ++i)
    if (black565(i)) return *why = "palette: entry " + std::to_string(i) + " is black in 16-bit modes", false;
  return true;
}

// The numbers of a source line, after its key; a comment starts with '#'.
bool NextLine(std::istream& in, int& lineNo, std::string& key, std::istringstream& rest) {
  std::string line;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    // The stream still holds the end or failure state of the line before, and str() does not reset
    // it; without clear() the next read would fail.
    rest.clear();
    rest.str(line);
    if (rest >> key) return true;
  }
  return false;
}

}  // namespace

bool ReadPalette(std::istream& in, Rgb& rgb, std::string* why) {
  rgb.fill(0);
  bool ramps[16] = {};
  std::string key;
  std::istringstream ls;
  int lineNo = 0;
  while (NextLine(in, lineNo, key, ls)) {
    const std::string at = "palette line " + std::to_string(lineNo);
    int n = -1;
    std::uint8_t a[3], b[3];
    // The range of n is tested before ramps[n] is read. A second ramp of the same number falls
    // through to the error below.
    if (key == "ramp" && ls >> n && n >= 0 && n < 16 && !ramps[n] && Colour(ls, a) && Colour(ls, b)) {
      ramps[n] = true;
      // Ramp n fills entries n * 16 to n * 16 + 15, both end colours included; the 7 rounds to the
      // nearest value. From 10 to 20, step 1 is (140 + 20 + 7) / 15 = 11. A ramp overwrites an
      // entry set earlier in its span, so single entries belong after their ramp.
      for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
          rgb[static_cast<std::size_t>((n * 16 + i) * 3 + c)] =
              static_cast<std::uint8_t>((a[c] * (15 - i) + b[c] * i + 7) / 15);
    } else if (key == "entry" && ls >> n && n >= 0 && n < 256 && Colour(ls, a)) {
      for (int c = 0; c < 3; ++c) rgb[static_cast<std::size_t>(n * 3 + c)] = a[c];
    } else {
      *why = at + ": expected \"ramp <0-15> r g b r g b\" (each ramp once) or \"entry <0-255> r g b\"";
      return false;
    }
  }
  for (int n = 0; n < 16; ++n)
    if (!ramps[n]) return *why = "palette: ramp " + std::to_string(n) + " is missing", false;
  // The check waits until the whole table is read, so an entry line can still mend a ramp that
  // starts at black.
  return BlackOnlyAtZero(rgb, why);
}

// Changes single entries of a palette already read and leaves the others alone. The black rule is
// checked again because an ink may break it.
bool ReadPaletteInks(std::istream& in, Rgb& rgb, std::string* why) {
  std::string key;
  std::istringstream ls;
  int lineNo = 0;
  while (NextLine(in, lineNo, key, ls)) {
    int n = -1;
    std::uint8_t a[3];
    if (key != "entry" || !(ls >> n) || n < 0 || n > 255 || !Colour(ls, a))
      return *why = "inks line " + std::to_string(lineNo) + ": expected \"entry <0-255> r g b\"", false;
    for (int c = 0; c < 3; ++c) rgb[static_cast<std::size_t>(n * 3 + c)] = a[c];
  }
  return BlackOnlyAtZero(rgb, why);
}

// Packs one row as ByteRun1: a control byte of 0 to 127 precedes that many plus one literal bytes,
// and 257 - k precedes a byte repeated k times. The row 5 5 5 7 8 8 becomes 254 5, 0 7, 255 8.
// Runs stop at 128, so the control byte 128 is never written.
void PackRow(const std::uint8_t* row, int w, std::vector<std::uint8_t>& out) {
  int i = 0;
  while (i < w) {
    int k = 1;
    if (i + 1 < w && row[i] == row[i + 1]) {
      while (i + k < w && k < 128 && row[i + k] == row[i]) ++k;
      out.push_back(static_cast<std::uint8_t>(257 - k));
      out.push_back(row[i]);
    } else {
      // A literal run ends where a repeat of two or more begins.
      while (i + k < w && k < 128 && !(i + k + 1 < w && row[i + k] == row[i + k + 1])) ++k;
      out.push_back(static_cast<std::uint8_t>(k - 1));
      out.insert(out.end(), row + i, row + i + k);
    }
    i += k;
  }
}

bool Picture(std::istream& in, const std::string& sourceDir, std::vector<std::uint8_t>& out, std::string* why) {
  Rgb rgb{};
  bool havePalette = false;
  int w = 0, h = 0, px = 0, py = 0;
  std::vector<std::uint8_t> pixels;
  std::string key;
  std::istringstream ls;
  int lineNo = 0;
  while (NextLine(in, lineNo, key, ls)) {
    const std::string at = "line " + std::to_string(lineNo);
    if (key == "palette") {
      std::string name;
      ls >> name;
      std::ifstream table(sourceDir + "/" + name);
      if (!table) return *why = at + ": cannot read palette " + name, false;
      if (!ReadPalette(table, rgb, why)) return false;
      if (std::string inks; ls >> inks) {
        std::ifstream over(sourceDir + "/" + inks);
        if (!over) return *why = at + ": cannot read inks " + inks, false;
        if (!ReadPaletteInks(over, rgb, why)) return false;
      }
      havePalette = true;
      continue;
    }
    if (key == "size") {
      // Rows of standard chunky pictures are whole 16-bit words.
      if (!(ls >> w >> h) || w < 2 || w > 4096 || w % 2 != 0 || h < 1 || h > 4096)
        return *why = at + ": size wants an even width and a height of 1 to 4096", false;
      // The offsets are optional. They are reset to 0 when absent, so that a second size line does
      // not keep those of the first.
      if (!(ls >> px)) px = 0;
      if (!(ls >> py)) py = 0;
      pixels.assign(static_cast<std::size_t>(w * h), 0);
      continue;
    }
    if (pixels.empty()) return *why = at + ": drawing before the size", false;
    std::vector<int> v;
    for (int n; ls >> n;) v.push_back(n);
    const auto colourOk = [](int c) { return c >= 0 && c < 256; };
    if (key == "gradient" && v.size() == 4 && v[0] < v[1] && colourOk(v[2]) && colourOk(v[3])) {
      // Ordered dither between neighbouring colours hides the bands.
      static constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
      // The condition v[0] < v[1] keeps span above 0. The end row is left out, so the colour
      // reaches v[3] at most.
      const int span = v[1] - v[0], steps = v[3] - v[2];
      for (int y = std::max(0, v[0]); y < std::min(h, v[1]); ++y)
        for (int x = 0; x < w; ++x) {
          const int pos16 = (y - v[0]) * steps * 16 / span;  // in sixteenths of a colour step
          // With rows 0 to 160 and colours 16 to 31, row 8 gives pos16 = 12; its thresholds 0, 8,
          // 2, 10 then yield 16, 17, 16, 17. A falling gradient subtracts the threshold, since
          // division rounds toward zero and this mirrors the rising case.
          const int c = v[2] + (pos16 + (steps < 0 ? -bayer[y & 3][x & 3] : bayer[y & 3][x & 3])) / 16;
          pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(c);
        }
    } else if (key == "rect" && v.size() == 5 && colourOk(v[0])) {
      for (int y = std::max(0, v[2]); y < std::min(h, v[2] + v[4]); ++y)
        for (int x = std::max(0, v[1]); x < std::min(w, v[1] + v[3]); ++x)
          pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(v[0]);
    } else {
      return *why = at + ": bad drawing \"" + key + "\"", false;
    }
  }
  if (!havePalette || pixels.empty()) return *why = "a picture needs a palette and a size", false;

  out = PictureFile(w, h, px, py, rgb.data(), pixels.data());
  return true;
}

std::vector<std::uint8_t> PictureFile(int w, int h, int px, int py, const std::uint8_t* rgb,
                                      const std::uint8_t* pixels) {
  std::vector<std::uint8_t> body;
  // Each row is packed by itself, so no run crosses from one row into the next.
  for (int r = 0; r < h; ++r) PackRow(pixels + static_cast<std::ptrdiff_t>(r) * w, w, body);
  const bool pad = body.size() % 2 != 0;
  std::vector<std::uint8_t> out;
  PutTag(out, "FORM");
  // The sum is the PBM tag, the BMHD and CMAP chunks with their 8-byte headers, the BODY header,
  // and the body made even. The pad byte counts here but not in BODY's own length: a body of 101
  // bytes gives 918 here and 101 there.
  Put32(out, static_cast<std::uint32_t>(4 + 28 + 776 + 8 + body.size() + (pad ? 1 : 0)));
  PutTag(out, "PBM ");
  PutTag(out, "BMHD");
  Put32(out, 20);
  Put16(out, static_cast<unsigned>(w));
  Put16(out, static_cast<unsigned>(h));
  Put16(out, static_cast<unsigned>(px));
  Put16(out, static_cast<unsigned>(py));
  out.insert(out.end(), {8, 0, 1, 0});  // 8 planes, no mask, ByteRun1
  Put16(out, 254);                      // the transparent colour
  // The pixel aspect is 1:1, and the page size that follows equals the picture's.
  out.insert(out.end(), {1, 1});
  Put16(out, static_cast<unsigned>(w));
  Put16(out, static_cast<unsigned>(h));
  PutTag(out, "CMAP");
  Put32(out, 768);
  out.insert(out.end(), rgb, rgb + 768);
  PutTag(out, "BODY");
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (pad) out.push_back(0);
  return out;
}

}  // namespace mkgfx
