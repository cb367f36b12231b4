// Font sources of the data kit and the characters they can draw: shared by
// the font renderer (mkgfx) and the text compiler (mktext), so that a text
// is refused exactly when a font it may be printed in lacks a character.
//
// A font source (.font):   face <ttf path>  size <pixels>  kind 2|3
//                          [colour <first palette index of a 16-colour ramp>]
//                          [count <glyphs, from 32>]
//                          [line <pixels>] [top <pixels>]
// Fonts cover Latin-1 by default: 224 glyphs, codes 32 to 255.
// The layout steps from line to line by the font's line height and puts a
// box's first baseline `top` pixels below the box; both default to the
// face's own (its line height and ascent). The combat report's log prints
// the small font (font07) with its lines 4 pixels closer than the line
// height and starts each paragraph on the last baseline of the one before:
// so that its lines read apart, the line height is the glyphs' extent (tall
// capital to descender) plus a bare row plus those 4 pixels, and the top is
// the extent plus the bare row; and a casualty's row of 14 pixels still holds
// a line.
#pragma once

#include <bitset>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace mkgfx {

struct FontSource {
  std::string face;
  int size = 12;
  int kind = 2;
  int colour = 0;
  int count = 224;
  int line = 0;  // 0: the face's line height
  int top = 0;   // 0: the face's ascent
};

bool ReadFontSource(std::istream& in, FontSource& out, std::string* why);

// The value of every pixel of a shade font's glyphs: the top of the 16
// steps of a colour's run.
inline constexpr int FONT_SHADE_TOP = 15;

// The narrowest space advance of a font (pixels): three pixels when halved.
inline constexpr int FONT_MIN_SPACE = 6;

// The text field's cursor mark: drawn as the face's box for a missing
// character, never a character of a text.
inline constexpr int FONT_CURSOR_MARK = 0x7F;

// The codes (32 .. 32 + count - 1, at most 255) the face has a glyph of its
// own for. Codes it lacks are written as the glyph of '?'.
bool FontCoverage(const FontSource& source, std::bitset<256>& codes, std::string* why);

// A whole sprite file for the font: entry i is the glyph of code 32 + i.
bool RenderFont(const FontSource& source, std::vector<std::uint8_t>& out, std::string* why);

// The sprite file layout, shared with the pointer and icon images.
struct Image {
  int width = 0, height = 0, advance = 0, voffset = 0;
  std::vector<int> pixels;  // -1 transparent
};
std::vector<std::uint8_t> SpriteFile(int kind, const std::vector<Image>& images);

}  // namespace mkgfx
