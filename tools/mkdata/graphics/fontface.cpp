#include "fontface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace mkgfx {

namespace {

bool Fail(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return false;
}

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

// The face, open at its pixel size, closed with the object.
struct Face {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
    if (lib != nullptr) FT_Done_FreeType(lib);
  }
  bool Open(const FontSource& s, std::string* why) {
    if (FT_Init_FreeType(&lib) != 0) return Fail(why, "FreeType does not start");
    if (FT_New_Face(lib, s.face.c_str(), 0, &face) != 0) return Fail(why, "cannot open face " + s.face);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s.size));
    return true;
  }
  // The one test of whether a code has a glyph of the face's own.
  bool Has(int code) const { return code == 32 || FT_Get_Char_Index(face, static_cast<FT_ULong>(code)) != 0; }
};

}  // namespace

bool ReadFontSource(std::istream& in, FontSource& s, std::string* why) {
  std::string key;
  while (in >> key) {
    if (key == "face")
      in >> s.face;
    else if (key == "size")
      in >> s.size;
    else if (key == "kind")
      in >> s.kind;
    else if (key == "colour")
      in >> s.colour;
    else if (key == "count")
      in >> s.count;
    else if (key == "line")
      in >> s.line;
    else if (key == "top")
      in >> s.top;
    else
      return Fail(why, "unknown font key " + key);
    if (!in) return Fail(why, "bad value of font key " + key);
  }
  if (s.face.empty()) return Fail(why, "a font needs a face");
  if (s.kind != 2 && s.kind != 3) return Fail(why, "a font is of kind 2 (shades) or 3 (palette colours)");
  if (s.count < 1 || s.count > 0xFFFF - 32) return Fail(why, "bad glyph count");
  // The space glyph carries them: a height and a negated signed offset.
  if (s.line < 0 || s.line > 255) return Fail(why, "bad line height");
  if (s.top < 0 || s.top > 128) return Fail(why, "bad top");
  return true;
}

bool FontCoverage(const FontSource& source, std::bitset<256>& codes, std::string* why) {
  Face f;
  if (!f.Open(source, why)) return false;
  codes.reset();
  for (int c = 32; c < std::min(32 + source.count, 256); ++c)
    if (f.Has(c) && c != FONT_CURSOR_MARK) codes.set(static_cast<std::size_t>(c));
  return true;
}

std::vector<std::uint8_t> SpriteFile(int kind, const std::vector<Image>& images) {
  std::vector<std::uint8_t> f = {'S',
                                 'P',
                                 'R',
                                 '1',
                                 0,
                                 static_cast<std::uint8_t>(kind),
                                 static_cast<std::uint8_t>(images.size()),
                                 static_cast<std::uint8_t>(images.size() >> 8)};
  std::vector<std::uint8_t> rows;
  for (const Image& im : images) {
    const auto off = static_cast<std::uint32_t>(rows.size());
    f.insert(f.end(),
             {static_cast<std::uint8_t>(static_cast<std::int8_t>(im.voffset)),
              static_cast<std::uint8_t>(static_cast<std::int8_t>(im.advance)), static_cast<std::uint8_t>(im.height),
              static_cast<std::uint8_t>(im.width), static_cast<std::uint8_t>(off), static_cast<std::uint8_t>(off >> 8),
              static_cast<std::uint8_t>(off >> 16), static_cast<std::uint8_t>(off >> 24)});
    for (int r = 0; r < im.height; ++r) EncodeRow(im.pixels.data() + r * im.width, im.width, rows);
  }
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

bool RenderFont(const FontSource& s, std::vector<std::uint8_t>& out, std::string* why) {
  Face f;
  if (!f.Open(s, why)) return false;
  const int ascent = s.top != 0 ? s.top : static_cast<int>(f.face->size->metrics.ascender >> 6);
  const int lineHeight = s.line != 0 ? s.line : static_cast<int>(f.face->size->metrics.height >> 6);
  // A shade font's value is a step up the window colour's run of palette
  // colours. Its glyphs are hinted one-bit images in the run's top step
  // alone: crisp at small sizes, with no dark fringe of the run's lower steps
  // on a light background. A palette font keeps 16 levels of its colour ramp.
  const bool shade = s.kind == 2;
  const auto render = [&](FT_UInt index) {
    Image im;
    const FT_Int32 load = shade ? FT_LOAD_RENDER | FT_LOAD_TARGET_MONO : FT_LOAD_RENDER;
    if (FT_Load_Glyph(f.face, index, load) != 0) return im;
    const FT_GlyphSlot g = f.face->glyph;
    // The glyph is drawn from the text cursor: a left bearing becomes blank
    // columns before it, so that letters keep the face's spacing (a glyph
    // reaching left of the cursor starts at it).
    const int bearing = std::clamp(static_cast<int>(g->bitmap_left), 0, 8);
    im.width = std::min(static_cast<int>(g->bitmap.width) + bearing, 255);
    im.height = std::min(static_cast<int>(g->bitmap.rows), 255);
    im.advance = static_cast<int>(g->advance.x >> 6);
    im.voffset = -g->bitmap_top;
    const bool mono = g->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    for (int y = 0; y < im.height; ++y)
      for (int px = 0; px < im.width; ++px) {
        const int x = px - bearing;
        if (x < 0) {
          im.pixels.push_back(-1);
          continue;
        }
        const unsigned char* line = g->bitmap.buffer + y * g->bitmap.pitch;
        const int level = mono ? ((line[x >> 3] >> (7 - (x & 7))) & 1) * 15 : line[x] >> 4;  // 16 levels
        if (level == 0)
          im.pixels.push_back(-1);
        else if (shade)
          im.pixels.push_back(level >= 8 ? FONT_SHADE_TOP : -1);
        else
          im.pixels.push_back(s.colour + level);
      }
    return im;
  };
  const Image question = render(FT_Get_Char_Index(f.face, '?'));
  std::vector<Image> glyphs;
  for (int c = 32; c < 32 + s.count; ++c) {
    Image im;
    if (f.Has(c)) {
      im = render(FT_Get_Char_Index(f.face, static_cast<FT_ULong>(c)));
    } else if (c == FONT_CURSOR_MARK) {
      im = render(0);  // the face's box for a missing character
    } else {
      im = question;  // as the program draws a code past the table
    }
    if (c == 32) {
      // The space carries the font's metrics: its height is the line height.
      // Nearly every text is printed with the space halved: a small face's
      // own space, halved, is a pixel or two, which runs the words together.
      // So the space is at least FONT_MIN_SPACE; wider would widen lines
      // that only just fit their boxes.
      im.advance = std::max(im.advance, FONT_MIN_SPACE);
      im.width = 0;
      im.height = std::min(lineHeight, 255);
      im.voffset = -ascent;
      im.pixels.clear();
    }
    im.pixels.resize(static_cast<std::size_t>(im.width * im.height), -1);
    glyphs.push_back(im);
  }
  out = SpriteFile(s.kind, glyphs);
  return true;
}

}  // namespace mkgfx
