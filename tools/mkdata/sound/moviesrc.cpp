// Movie sources: title cards (text through FreeType on a toned ground) and a
// simple animation (a biplane crossing the sky), with an optional sound bed.
//
//   size <w> <h>            multiples of 4 (default 320 200)
//   rate <ms>               milliseconds a frame (default 100)
//   face <ttf path>         the face of the cards' text
//   sound <rate> <hz>       a soft chord on <hz> under the whole movie
//   tint <r> <g> <b>        the frames after it: entries 0-63 run from near
//                           black to this colour instead of sepia
//   palette <table>         the frames after it take the data kit's screen
//                           palette (a palette table, relative to the source),
//                           so that a movie inside a screen keeps its colours
//   ink <ground> <text> <step>   the cards' colours: the ground from <ground>
//                           (darkest, at the edges) to <ground> + 8, the text's
//                           four levels <text> + n * <step> (default 2 30 10)
//   card <frames> <px> <text>[|<text>...]   lines centred, px high
//   fly <frames>            the biplane from left to right over fields
//   fade <frames>           the palette down to black
//
// The palette: 0-63 a sepia ramp (or the tint's), 64-127 the sky, 128-191 fields, 192-255 greys.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "picture.h"
#include "soundkit.h"

namespace soundkit {

namespace {

std::array<std::uint8_t, 768> BasePalette() {
  std::array<std::uint8_t, 768> p{};
  auto ramp = [&](int first, int r0, int g0, int b0, int r1, int g1, int b1) {
    for (int i = 0; i < 64; ++i) {
      p[3 * (first + i)] = static_cast<std::uint8_t>(r0 + (r1 - r0) * i / 63);
      p[3 * (first + i) + 1] = static_cast<std::uint8_t>(g0 + (g1 - g0) * i / 63);
      p[3 * (first + i) + 2] = static_cast<std::uint8_t>(b0 + (b1 - b0) * i / 63);
    }
  };
  ramp(0, 16, 10, 4, 244, 228, 196);
  ramp(64, 40, 70, 130, 200, 220, 236);
  ramp(128, 30, 48, 16, 150, 160, 90);
  ramp(192, 0, 0, 0, 255, 255, 255);
  return p;
}

struct Canvas {
  int w, h;
  std::vector<std::uint8_t> px;
  void Set(int x, int y, std::uint8_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y) * w + x] = c;
  }
  void Rect(int x, int y, int rw, int rh, std::uint8_t c) {
    for (int j = 0; j < rh; ++j)
      for (int i = 0; i < rw; ++i) Set(x + i, y + j, c);
  }
};

struct Ink {
  int ground = 2, text = 30, step = 10;
};

bool DrawText(Canvas& c, const std::string& face, int px, const std::vector<std::string>& lines, const Ink& ink,
              std::string* why) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) {
    *why = "FreeType would not start";
    return false;
  }
  FT_Face f;
  if (FT_New_Face(lib, face.c_str(), 0, &f) != 0) {
    FT_Done_FreeType(lib);
    *why = "cannot open face " + face;
    return false;
  }
  FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px));
  const int lineHeight = px * 3 / 2;
  int y = (c.h - lineHeight * static_cast<int>(lines.size())) / 2 + px;
  for (const std::string& line : lines) {
    int width = 0;
    for (unsigned char ch : line)
      if (FT_Load_Char(f, ch, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(f->glyph->advance.x >> 6);
    int x = (c.w - width) / 2;
    for (unsigned char ch : line) {
      if (FT_Load_Char(f, ch, FT_LOAD_RENDER) != 0) continue;
      const FT_Bitmap& b = f->glyph->bitmap;
      for (unsigned r = 0; r < b.rows; ++r)
        for (unsigned col = 0; col < b.width; ++col) {
          const int g = b.buffer[r * static_cast<unsigned>(b.pitch) + col];
          if (g < 40) continue;
          // Quantised to four steps of the sepia ramp: few pixel pairs, small trees.
          const int level = std::min(3, g / 64);
          const int xx = x + f->glyph->bitmap_left + static_cast<int>(col);
          const int yy = y - f->glyph->bitmap_top + static_cast<int>(r);
          c.Set(xx, yy, static_cast<std::uint8_t>(ink.text + level * ink.step));
        }
      x += static_cast<int>(f->glyph->advance.x >> 6);
    }
    y += lineHeight;
  }
  FT_Done_Face(f);
  FT_Done_FreeType(lib);
  return true;
}

void DrawPlane(Canvas& c, int x, int y) {
  const std::uint8_t dark = 4, mid = 12;
  c.Rect(x, y, 48, 6, mid);             // fuselage
  c.Rect(x + 40, y - 2, 8, 10, dark);   // engine cowling
  c.Rect(x + 18, y - 10, 12, 3, dark);  // upper wing
  c.Rect(x + 16, y + 8, 14, 3, dark);   // lower wing
  c.Rect(x + 20, y - 7, 2, 15, mid);    // struts
  c.Rect(x + 27, y - 7, 2, 15, mid);
  c.Rect(x, y - 6, 4, 6, dark);       // tail fin
  c.Rect(x + 48, y - 4, 2, 14, 220);  // propeller
}

}  // namespace

bool RenderMovie(const std::string& text, Movie& m, std::string* why, const std::string& dir) {
  m = Movie{};
  std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  int soundHz = 0;
  Ink ink;
  std::array<std::uint8_t, 768> base = BasePalette();
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string cmd;
    if (!(w >> cmd)) continue;
    auto fail = [&](const std::string& what) {
      *why = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    if (cmd == "size") {
      if (!(w >> m.width >> m.height) || m.width < 4 || m.height < 4 || m.width % 4 || m.height % 4 || m.width > 1024 ||
          m.height > 768 || !m.frames.empty())
        return fail("size wants multiples of 4, before any frame");
    } else if (cmd == "rate") {
      if (!(w >> m.msPerFrame) || m.msPerFrame < 10 || m.msPerFrame > 1000) return fail("rate wants 10 to 1000 ms");
    } else if (cmd == "face") {
      w >> face;
    } else if (cmd == "sound") {
      if (!(w >> m.audioRate >> soundHz) || m.audioRate < 8000 || m.audioRate > 48000 || soundHz <= 0)
        return fail("sound wants a rate and a frequency");
    } else if (cmd == "tint") {
      int r = -1, g = -1, b = -1;
      if (!(w >> r >> g >> b) || r < 0 || g < 0 || b < 0 || r > 255 || g > 255 || b > 255)
        return fail("tint wants three values 0 to 255");
      for (int i = 0; i < 64; ++i) {
        base[3 * i] = static_cast<std::uint8_t>(r / 12 + (r - r / 12) * i / 63);
        base[3 * i + 1] = static_cast<std::uint8_t>(g / 12 + (g - g / 12) * i / 63);
        base[3 * i + 2] = static_cast<std::uint8_t>(b / 12 + (b - b / 12) * i / 63);
      }
    } else if (cmd == "palette") {
      std::string table;
      if (!(w >> table)) return fail("palette wants a palette table");
      if (!dir.empty() && table[0] != '/') table = dir + "/" + table;
      std::ifstream pf(table);
      if (!pf) return fail("cannot open palette table " + table);
      std::string bad;
      if (!mkgfx::ReadPalette(pf, base, &bad)) return fail(bad);
    } else if (cmd == "ink") {
      Ink k;
      if (!(w >> k.ground >> k.text >> k.step) || k.ground < 0 || k.ground + 8 > 255 || k.text < 0 || k.step < 0 ||
          k.text + 3 * k.step > 255)
        return fail("ink wants a ground, a text colour and a step within the palette");
      ink = k;
    } else if (cmd == "card" || cmd == "fly" || cmd == "fade") {
      int frames = 0;
      if (!(w >> frames) || frames < 1 || frames > 1000) return fail(cmd + " wants 1 to 1000 frames");
      Canvas c{m.width, m.height, std::vector<std::uint8_t>(static_cast<std::size_t>(m.width * m.height), 6)};
      if (cmd == "card") {
        int px = 0;
        std::string rest;
        if (!(w >> px) || px < 6 || px > 200) return fail("card wants a text height");
        std::getline(w, rest);
        rest.erase(0, rest.find_first_not_of(' '));
        std::vector<std::string> lines;
        std::size_t from = 0;
        while (from <= rest.size()) {
          std::size_t bar = rest.find('|', from);
          if (bar == std::string::npos) bar = rest.size();
          lines.push_back(rest.substr(from, bar - from));
          from = bar + 1;
        }
        // A toned ground: darker at the edges.
        for (int y = 0; y < c.h; ++y) {
          const int edge = std::min(y, c.h - 1 - y) * 16 / std::max(1, c.h / 2);
          c.Rect(0, y, c.w, 1, static_cast<std::uint8_t>(ink.ground + std::min(edge, 8)));
        }
        if (!DrawText(c, face, px, lines, ink, why)) return false;
        for (int i = 0; i < frames; ++i) {
          m.frames.push_back(c.px);
          m.palettes.push_back(base);
        }
      } else if (cmd == "fly") {
        for (int i = 0; i < frames; ++i) {
          Canvas f = c;
          const int horizon = c.h * 2 / 3;
          for (int y = 0; y < horizon; ++y) f.Rect(0, y, c.w, 1, static_cast<std::uint8_t>(64 + 40 * y / horizon));
          for (int y = horizon; y < c.h; ++y)
            f.Rect(0, y, c.w, 1, static_cast<std::uint8_t>(128 + 8 + ((y - horizon) / 8) % 3 * 6));
          const int x = -60 + (c.w + 120) * i / std::max(1, frames - 1);
          DrawPlane(f, x, c.h / 3 + static_cast<int>(8 * std::sin(i * 0.3)));
          m.frames.push_back(f.px);
          m.palettes.push_back(base);
        }
      } else {
        if (m.frames.empty()) return fail("fade needs a frame before it");
        const std::vector<std::uint8_t> last = m.frames.back();
        const std::array<std::uint8_t, 768> from = m.palettes.back();
        for (int i = 1; i <= frames; ++i) {
          std::array<std::uint8_t, 768> p = from;
          for (std::uint8_t& v : p) v = static_cast<std::uint8_t>(v * (frames - i) / frames);
          m.frames.push_back(last);
          m.palettes.push_back(p);
        }
      }
    } else {
      return fail("unknown command " + cmd);
    }
  }
  if (m.frames.empty()) {
    *why = "no frames";
    return false;
  }
  if (m.audioRate > 0) {
    const std::size_t n = static_cast<std::size_t>(m.audioRate) * m.msPerFrame * m.frames.size() / 1000;
    m.audio.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / m.audioRate;
      const double swell = 0.5 - 0.5 * std::cos(std::min(1.0, t / 2.0) * 3.14159265);
      const double v = std::sin(6.2831853 * soundHz * t) + 0.5 * std::sin(6.2831853 * soundHz * 1.5 * t) +
                       0.3 * std::sin(6.2831853 * soundHz * 2 * t);
      m.audio[i] = static_cast<std::int16_t>(std::lround(v * swell * 5000));
    }
  }
  return true;
}

}  // namespace soundkit
