/*
 * Turns a text screen source into a 256-colour picture in memory, writes it out as picture bytes,
 * and reads such bytes back. DrawScreen runs the source one line at a time: palette, size and
 * scale set state, and the other statements paint through a Canvas straight into the caller's
 * pixels, so later lines cover earlier ones. Positions are given in logical units and turned into
 * pixels by the current scale. Symbols, plane parts, ellipses and free polygons are reduced to
 * unit-square corners and share one scanline fill. The size has to come before the first drawing,
 * while the palette may stand anywhere, since pixels hold colour numbers.
 */
#include "screendraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

namespace mkscreen {
namespace {

// A filled shape in the unit square of its box: a polygon of (x, y) pairs.
using Poly = std::vector<double>;

// The symbols, each one or more polygons in the unit square.
const std::map<std::string, std::vector<Poly>>& Glyphs() {
  // Keys are the words a source writes after button or glyph. Y grows downwards, and the last
  // corner joins the first. Polygons of one symbol are filled one after another, so where they
  // overlap, as in the middle of plus, the pixels stay filled; crossed into one outline they would
  // leave a hole.
  static const std::map<std::string, std::vector<Poly>> glyphs = {
      {"up", {{0.5, 0.22, 0.8, 0.74, 0.2, 0.74}}},
      {"down", {{0.2, 0.26, 0.8, 0.26, 0.5, 0.78}}},
      {"left", {{0.22, 0.5, 0.74, 0.2, 0.74, 0.8}}},
      {"right", {{0.26, 0.2, 0.78, 0.5, 0.26, 0.8}}},
      {"tick", {{0.14, 0.55, 0.28, 0.44, 0.44, 0.62, 0.78, 0.18, 0.9, 0.28, 0.45, 0.84}}},
      {"cross", {{0.2, 0.3, 0.3, 0.2, 0.8, 0.7, 0.7, 0.8}, {0.7, 0.2, 0.8, 0.3, 0.3, 0.8, 0.2, 0.7}}},
      {"bar", {{0.2, 0.4, 0.8, 0.4, 0.8, 0.6, 0.2, 0.6}}},
      {"minus", {{0.2, 0.42, 0.8, 0.42, 0.8, 0.58, 0.2, 0.58}}},
      {"plus", {{0.2, 0.42, 0.8, 0.42, 0.8, 0.58, 0.2, 0.58}, {0.42, 0.2, 0.58, 0.2, 0.58, 0.8, 0.42, 0.8}}},
      // Three pilots: heads over shoulders.
      {"people",
       {{0.14, 0.3, 0.3, 0.3, 0.3, 0.44, 0.14, 0.44},
        {0.42, 0.22, 0.58, 0.22, 0.58, 0.36, 0.42, 0.36},
        {0.7, 0.3, 0.86, 0.3, 0.86, 0.44, 0.7, 0.44},
        {0.08, 0.5, 0.36, 0.5, 0.36, 0.8, 0.08, 0.8},
        {0.36, 0.42, 0.64, 0.42, 0.64, 0.8, 0.36, 0.8},
        {0.64, 0.5, 0.92, 0.5, 0.92, 0.8, 0.64, 0.8}}},
      // A bandage's cross, and a grave's.
      {"wounded", {{0.38, 0.18, 0.62, 0.18, 0.62, 0.82, 0.38, 0.82}, {0.18, 0.38, 0.82, 0.38, 0.82, 0.62, 0.18, 0.62}}},
      {"killed",
       {{0.44, 0.12, 0.56, 0.12, 0.56, 0.86, 0.44, 0.86},
        {0.26, 0.3, 0.74, 0.3, 0.74, 0.42, 0.26, 0.42},
        {0.2, 0.82, 0.8, 0.82, 0.8, 0.9, 0.2, 0.9}}},
      // Turning arrows: a bent shaft with its head.
      {"turnleft",
       {{0.3, 0.3, 0.9, 0.3, 0.9, 0.75, 0.78, 0.75, 0.78, 0.44, 0.3, 0.44}, {0.1, 0.37, 0.34, 0.14, 0.34, 0.6}}},
      {"turnright",
       {{0.1, 0.3, 0.7, 0.3, 0.7, 0.44, 0.22, 0.44, 0.22, 0.75, 0.1, 0.75}, {0.9, 0.37, 0.66, 0.14, 0.66, 0.6}}},
      {"eye", {{0.08, 0.5, 0.3, 0.28, 0.7, 0.28, 0.92, 0.5, 0.7, 0.72, 0.3, 0.72}}},
      {"plane",
       {{0.46, 0.1, 0.54, 0.1, 0.54, 0.9, 0.46, 0.9},
        {0.06, 0.28, 0.94, 0.28, 0.94, 0.42, 0.06, 0.42},
        {0.3, 0.8, 0.7, 0.8, 0.7, 0.9, 0.3, 0.9}}},
      // A brush: its handle and its bristles.
      {"paint",
       {{0.6, 0.1, 0.72, 0.18, 0.42, 0.58, 0.32, 0.5}, {0.32, 0.5, 0.44, 0.6, 0.3, 0.86, 0.14, 0.86, 0.16, 0.7}}},
      {"door", {{0.24, 0.12, 0.66, 0.12, 0.66, 0.88, 0.24, 0.88}, {0.66, 0.5, 0.9, 0.5, 0.78, 0.36, 0.9, 0.36}}},
  };
  return glyphs;
}

// The markings' pictogram: the parts of a biplane seen from above.
const std::map<std::string, std::vector<Poly>>& PlaneParts() {
  // Kept apart from the symbols because the plane statement picks a part by name and paints it in
  // another colour over the rest.
  static const std::map<std::string, std::vector<Poly>> parts = {
      {"body", {{0.44, 0.16, 0.56, 0.16, 0.54, 0.9, 0.46, 0.9}}},
      {"nose", {{0.42, 0.04, 0.58, 0.04, 0.58, 0.16, 0.42, 0.16}}},
      {"wings", {{0.04, 0.24, 0.96, 0.24, 0.96, 0.44, 0.04, 0.44}}},
      {"tail", {{0.28, 0.8, 0.72, 0.8, 0.72, 0.92, 0.28, 0.92}}},
      {"insignia",
       {{0.12, 0.34, 0.18, 0.27, 0.24, 0.34, 0.18, 0.41}, {0.76, 0.34, 0.82, 0.27, 0.88, 0.34, 0.82, 0.41}}},
      {"band", {{0.41, 0.6, 0.59, 0.6, 0.59, 0.68, 0.41, 0.68}}},
  };
  return parts;
}

// Fixed palette entries: the symbols on buttons, the buttons' rim, the pictogram's plain parts and
// its marked part. A source's palette has to hold fitting colours at these numbers.
constexpr int GLYPH_COLOUR = 114, BORDER = 113, PLANE_COLOUR = 140, MARK_COLOUR = 26;

// Draws into a ScreenPicture it refers to but does not own. The picture's pixels must already hold
// width times height bytes, row by row. The scale is logical units to the pixel.
struct Canvas {
  ScreenPicture& p;
  int scale = 40;

  int Px(int units) const { return static_cast<int>(std::lround(static_cast<double>(units) / scale)); }
  // Clips to the picture, so a box may hang over an edge, and a width or height of zero or less
  // paints nothing. The colour is cut to a byte, so callers check its range first.
  void Rect(int c, int x, int y, int w, int h) {
    for (int py = std::max(0, y); py < std::min(p.height, y + h); ++py)
      for (int px = std::max(0, x); px < std::min(p.width, x + w); ++px)
        p.pixels[static_cast<std::size_t>(py * p.width + px)] = static_cast<std::uint8_t>(c);
  }
  void Frame(int c, int x, int y, int w, int h, int t) {
    Rect(c, x, y, w, t);
    Rect(c, x, y + h - t, w, t);
    Rect(c, x, y, t, h);
    Rect(c, x + w - t, y, t, h);
  }
  // Scanline fill of a unit-square polygon laid over the box (x, y, w, h).
  void Fill(int c, const Poly& unit, int x, int y, int w, int h) {
    // Even-odd fill: for each pixel row, find where the outline crosses the row's middle, sort the
    // crossings and paint between pairs. The bar symbol, 0.4 to 0.6 high, in a box 10 pixels high
    // fills rows 4 and 5, whose middles lie at 0.45 and 0.55.
    const std::size_t n = unit.size() / 2;
    for (int py = std::max(0, y); py < std::min(p.height, y + h); ++py) {
      const double sy = (py - y + 0.5) / h;
      std::vector<double> xs;
      for (std::size_t i = 0; i < n; ++i) {
        const double x1 = unit[2 * i], y1 = unit[2 * i + 1];
        const double x2 = unit[2 * ((i + 1) % n)], y2 = unit[2 * ((i + 1) % n) + 1];
        // Counting one end of an edge but not the other makes a corner on the row's middle count
        // once where the outline passes through it, which keeps the crossings paired. Level edges
        // drop out too, so the division is never by zero.
        if ((y1 <= sy) != (y2 <= sy)) xs.push_back(x1 + (sy - y1) * (x2 - x1) / (y2 - y1));
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
        // Both ends are rounded the same way and the right one is left out, so shapes sharing an
        // edge meet without a gap or an overlap.
        const int from = std::max(x, static_cast<int>(std::lround(x + xs[i] * w)));
        const int to = std::min(x + w, static_cast<int>(std::lround(x + xs[i + 1] * w)));
        for (int px = std::max(0, from); px < std::min(p.width, to); ++px)
          p.pixels[static_cast<std::size_t>(py * p.width + px)] = static_cast<std::uint8_t>(c);
      }
    }
  }
  // The button face: border, a face shaded down in six bands, a light top
  // and left edge, a dark bottom and right edge.
  void Button(int x, int y, int w, int h) {
    Rect(BORDER, x, y, w, h);
    const int ix = x + 1, iy = y + 1, iw = w - 2, ih = h - 2;
    // A button of two pixels or less either way is all rim and has no face to shade.
    if (iw <= 0 || ih <= 0) return;
    for (int band = 0; band < 6; ++band) {
      // Each band ends where the next begins, so rounding leaves no gap. A face 46 pixels high
      // starts its bands at 0, 7, 15, 23, 30 and 38, in colours 234 down to 229.
      const int top = iy + ih * band / 6, bottom = iy + ih * (band + 1) / 6;
      Rect(234 - band, ix, top, iw, bottom - top);
    }
    Rect(238, ix, iy, iw, 1);
    Rect(238, ix, iy, 1, ih);
    // Drawn after the light edges, so the top right and bottom left corners come out dark.
    Rect(226, ix, iy + ih - 1, iw, 1);
    Rect(226, ix + iw - 1, iy, 1, ih);
  }
};

// Reads exactly n numbers and leaves the rest of the line in the stream, which is how a button's
// symbol and a size's position can follow. On failure v holds the numbers read so far.
bool ReadInts(std::istringstream& ls, std::vector<int>& v, std::size_t n) {
  v.clear();
  for (std::size_t i = 0; i < n; ++i) {
    int k = 0;
    if (!(ls >> k)) return false;
    v.push_back(k);
  }
  return true;
}

}  // namespace

bool DrawScreen(std::istream& in, const std::string& sourceDir, ScreenPicture& out, std::string* why) {
  // Clearing the contents keeps the object in place, so the canvas made next refers to the
  // caller's picture. When a statement fails, the picture keeps what was drawn up to then.
  out = ScreenPicture{};
  Canvas cv{out};
  bool havePalette = false;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // A hash starts a comment anywhere in a line. Blank lines are skipped below but still counted,
    // so messages give the source's own line number.
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    std::string key;
    if (!(ls >> key)) continue;
    const std::string at = "line " + std::to_string(lineNo) + ": ";
    // Returns false so that a statement can report and leave in one step; the caller may pass no
    // place for the message.
    const auto fail = [&](const std::string& text) {
      if (why) *why = at + text;
      return false;
    };
    // Pixels are bytes, so 256 would otherwise wrap round to colour 0.
    const auto colourOk = [](int c) { return c >= 0 && c < 256; };
    std::vector<int> v;
    if (key == "palette") {
      std::string name;
      if (!(ls >> name)) return fail("palette wants a table");
      std::ifstream table(sourceDir + "/" + name);
      if (!table) return fail("cannot read palette " + name);
      std::string reason;
      if (!mkgfx::ReadPalette(table, out.rgb, &reason)) return fail(reason);
      // The optional second table is applied over the palette just read, so its order after the
      // first matters. Both names are taken relative to the source's directory.
      if (std::string inks; ls >> inks) {
        std::ifstream over(sourceDir + "/" + inks);
        if (!over) return fail("cannot read inks " + inks);
        if (!mkgfx::ReadPaletteInks(over, out.rgb, &reason)) return fail(reason);
      }
      havePalette = true;
      continue;
    }
    if (key == "size") {
      // These numbers are pixels, whatever the scale. An even width needs no pad byte at a row's
      // end, which fits ReadPictureFile's count of width times height bytes.
      if (!ReadInts(ls, v, 2) || v[0] < 2 || v[0] > 4096 || v[0] % 2 != 0 || v[1] < 1 || v[1] > 4096)
        return fail("size wants an even width and a height of 1 to 4096");
      out.width = v[0];
      out.height = v[1];
      // The position is optional: with only one number, y becomes 0. The explicit zeros also clear
      // a position left by an earlier size.
      if (!(ls >> out.x)) out.x = 0;
      if (!(ls >> out.y)) out.y = 0;
      // Starts the picture in colour 0; a second size statement wipes what was drawn before it.
      out.pixels.assign(static_cast<std::size_t>(out.width * out.height), 0);
      continue;
    }
    if (key == "scale") {
      if (!ReadInts(ls, v, 1) || v[0] < 1) return fail("scale wants a number of units to the pixel");
      // Holds for the statements that follow, until the next scale.
      cv.scale = v[0];
      continue;
    }
    if (out.pixels.empty()) return fail("drawing before the size");
    // The box of a statement in pixels, from its four logical numbers.
    const auto box = [&](std::size_t first, int& x, int& y, int& w, int& h) {
      // The two edges are rounded, not the width, so neighbouring boxes share their edge. At scale
      // 40 a box 20 units wide at 0 covers one pixel, but at 20 both edges round to 1 and the box
      // is refused as empty.
      x = cv.Px(v[first]);
      y = cv.Px(v[first + 1]);
      w = cv.Px(v[first] + v[first + 2]) - x;
      h = cv.Px(v[first + 1] + v[first + 3]) - y;
      return w > 0 && h > 0;
    };
    int x = 0, y = 0, w = 0, h = 0;
    if (key == "fill") {
      if (!ReadInts(ls, v, 1) || !colourOk(v[0])) return fail("fill wants a colour");
      cv.Rect(v[0], 0, 0, out.width, out.height);
    } else if (key == "rect" || key == "frame") {
      if (!ReadInts(ls, v, 5) || !colourOk(v[0]) || !box(1, x, y, w, h)) return fail(key + " wants a colour and a box");
      if (key == "rect")
        cv.Rect(v[0], x, y, w, h);
      else
        cv.Frame(v[0], x, y, w, h, 1);
    } else if (key == "panel") {
      if (!ReadInts(ls, v, 6) || !colourOk(v[0]) || !colourOk(v[1]) || !box(2, x, y, w, h))
        return fail("panel wants two colours and a box");
      cv.Rect(v[0], x, y, w, h);
      cv.Frame(v[1], x, y, w, h, 2);
    } else if (key == "button") {
      if (!ReadInts(ls, v, 4) || !box(0, x, y, w, h)) return fail("button wants a box");
      cv.Button(x, y, w, h);
      std::string glyph;
      if (ls >> glyph) {
        const auto g = Glyphs().find(glyph);
        if (g == Glyphs().end()) return fail("unknown glyph " + glyph);
        // Inset by one pixel to keep the symbol off the rim.
        for (const Poly& poly : g->second) cv.Fill(GLYPH_COLOUR, poly, x + 1, y + 1, w - 2, h - 2);
      }
    } else if (key == "glyph") {
      std::string glyph;
      ls >> glyph;
      const auto g = Glyphs().find(glyph);
      if (g == Glyphs().end()) return fail("unknown glyph " + glyph);
      if (!ReadInts(ls, v, 5) || !colourOk(v[0]) || !box(1, x, y, w, h)) return fail("glyph wants a colour and a box");
      for (const Poly& poly : g->second) cv.Fill(v[0], poly, x, y, w, h);
    } else if (key == "gradient") {
      // Bands stepping through the palette from the first colour at the top
      // to the last at the bottom, one band a colour.
      if (!ReadInts(ls, v, 6) || !colourOk(v[0]) || !colourOk(v[1]) || !box(2, x, y, w, h))
        return fail("gradient wants two colours and a box");
      // Both end colours count, and dir lets the colours run downwards. From 20 to 17 over 10 rows
      // gives four bands starting at rows 0, 2, 5 and 7. With more colours than rows, some bands
      // are empty and paint nothing.
      const int steps = std::abs(v[1] - v[0]) + 1, dir = v[1] >= v[0] ? 1 : -1;
      for (int band = 0; band < steps; ++band) {
        const int top = y + h * band / steps, bottom = y + h * (band + 1) / steps;
        cv.Rect(v[0] + dir * band, x, top, w, bottom - top);
      }
    } else if (key == "ellipse") {
      if (!ReadInts(ls, v, 5) || !colourOk(v[0]) || !box(1, x, y, w, h))
        return fail("ellipse wants a colour and a box");
      Poly round;
      // A 48-cornered polygon touching the box's sides stands in for the curve.
      for (int i = 0; i < 48; ++i) {
        const double a = 2 * 3.14159265358979 * i / 48;
        round.push_back(0.5 + 0.5 * std::cos(a));
        round.push_back(0.5 + 0.5 * std::sin(a));
      }
      cv.Fill(v[0], round, x, y, w, h);
    } else if (key == "poly") {
      // A colour, then three or more corners (x y pairs) in logical units.
      std::vector<int> xy;
      for (int k = 0; ls >> k;) xy.push_back(k);
      // One colour plus pairs makes an odd count, and three corners make at least 7 numbers.
      if (xy.size() < 7 || xy.size() % 2 == 0 || !colourOk(xy[0]))
        return fail("poly wants a colour and three or more corners");
      const int c = xy[0];
      int minX = xy[1], maxX = xy[1], minY = xy[2], maxY = xy[2];
      for (std::size_t i = 1; i < xy.size(); i += 2) {
        minX = std::min(minX, xy[i]), maxX = std::max(maxX, xy[i]);
        minY = std::min(minY, xy[i + 1]), maxY = std::max(maxY, xy[i + 1]);
      }
      // A flat shape has no area to fill.
      if (maxX == minX || maxY == minY) return fail("poly wants corners that span a box");
      // The pixels the corners touch; a shape thinner than a pixel still
      // gets one row or column to fall in.
      x = static_cast<int>(std::floor(static_cast<double>(minX) / cv.scale));
      y = static_cast<int>(std::floor(static_cast<double>(minY) / cv.scale));
      w = std::max(1, static_cast<int>(std::ceil(static_cast<double>(maxX) / cv.scale)) - x);
      h = std::max(1, static_cast<int>(std::ceil(static_cast<double>(maxY) / cv.scale)) - y);
      // The corners in the unit square of their pixel box.
      Poly unit;
      for (std::size_t i = 1; i < xy.size(); i += 2) {
        // With scale 40, corners from 50 to 130 units give a box from pixel 1, 3 wide; 50 becomes
        // (1.25 - 1) / 3, so the part of a pixel survives into the fill.
        unit.push_back((static_cast<double>(xy[i]) / cv.scale - x) / w);
        unit.push_back((static_cast<double>(xy[i + 1]) / cv.scale - y) / h);
      }
      cv.Fill(c, unit, x, y, w, h);
    } else if (key == "plane") {
      std::string part;
      ls >> part;
      if (part != "all" && !PlaneParts().count(part)) return fail("unknown part " + part);
      if (!ReadInts(ls, v, 4) || !box(0, x, y, w, h)) return fail("plane wants a part and a box");
      // The plain parts come first so that the chosen one, painted last, covers them. With all,
      // the same four parts take the mark colour, and the insignia and band stay out.
      for (const auto& [name, polys] : PlaneParts()) {
        if (name == "insignia" || name == "band") continue;  // marks, drawn only when chosen
        for (const Poly& poly : polys) cv.Fill(part == "all" ? MARK_COLOUR : PLANE_COLOUR, poly, x, y, w, h);
      }
      if (part != "all")
        for (const Poly& poly : PlaneParts().at(part)) cv.Fill(MARK_COLOUR, poly, x, y, w, h);
    } else {
      return fail("bad drawing \"" + key + "\"");
    }
  }
  // Also catches an empty source; there is no line to name here.
  if (!havePalette || out.pixels.empty()) {
    if (why) *why = "a picture needs a palette and a size";
    return false;
  }
  return true;
}

std::vector<std::uint8_t> ScreenPictureFile(const ScreenPicture& p) {
  return mkgfx::PictureFile(p.width, p.height, p.x, p.y, p.rgb.data(), p.pixels.data());
}

bool ReadPictureFile(const std::vector<std::uint8_t>& b, ScreenPicture& out) {
  // Checks its own bounds, unlike be32 and be16, whose callers must know that the bytes are there.
  const auto tag = [&](std::size_t at, const char* t) {
    return at + 4 <= b.size() && std::equal(t, t + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const auto be32 = [&](std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | b[at + 3];
  };
  const auto be16 = [&](std::size_t at) { return static_cast<int>((b[at] << 8) | b[at + 1]); };
  if (!tag(0, "FORM") || !tag(8, "PBM ")) return false;
  out = ScreenPicture{};
  bool body = false;
  // Walks the chunks up to the end of the bytes, ignoring the length stored in the FORM header.
  // Unknown chunks are stepped over.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = be32(at + 4);
    const std::size_t data = at + 8;
    if (data + size > b.size()) return false;
    if (tag(at, "BMHD") && size >= 20) {
      out.width = be16(data);
      out.height = be16(data + 2);
      out.x = be16(data + 4);
      out.y = be16(data + 6);
    } else if (tag(at, "CMAP") && size == 768) {
      std::copy(b.begin() + static_cast<std::ptrdiff_t>(data), b.begin() + static_cast<std::ptrdiff_t>(data + 768),
                out.rgb.begin());
    } else if (tag(at, "BODY") && out.width > 0) {
      out.pixels.clear();
      std::size_t i = data;
      const std::size_t end = data + size, want = static_cast<std::size_t>(out.width) * out.height;
      while (out.pixels.size() < want && i < end) {
        // A count byte below 128 is followed by that many plus one plain bytes; above 128, the
        // next byte is repeated 257 - n times, so 254 gives three copies. 128 itself does nothing.
        const int n = b[i++];
        if (n < 128) {
          if (i + n + 1 > end) return false;
          out.pixels.insert(out.pixels.end(), b.begin() + static_cast<std::ptrdiff_t>(i),
                            b.begin() + static_cast<std::ptrdiff_t>(i + n + 1));
          i += static_cast<std::size_t>(n) + 1;
        } else if (n > 128) {
          if (i >= end) return false;
          out.pixels.insert(out.pixels.end(), static_cast<std::size_t>(257 - n), b[i++]);
        }
      }
      // Fails both when the data run out early and when the last run goes past the picture's end.
      if (out.pixels.size() != want) return false;
      body = true;
    }
    // Chunks start at even offsets, so an odd size is followed by a pad byte.
    at = data + size + (size % 2);
  }
  // A missing colour table is no failure: the palette then stays as the fresh picture had it.
  return body;
}

}  // namespace mkscreen
