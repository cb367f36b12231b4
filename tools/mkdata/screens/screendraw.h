// The screen-picture writer of the data kit: the backgrounds of the screens
// whose buttons are hot-spots over the picture (the flight set-up, the
// roster, the orders pop-up, the markings screen and its questions). A
// source places panels and buttons in the screens' own logical units, so
// its numbers are the rectangles the screens give their items.
//
// A screen source (.scr), one statement a line, '#' starts a comment:
//
//   palette <table> [<inks>]    the palette table (graphics/picture.h), relative to the source,
//                               and a table of inks laid over it
//   size <w> <h> [<x> <y>]      the picture in pixels, and where it is placed
//   scale <units>               logical units to the pixel (default 40)
//   fill <c>                    the whole picture in colour c
//   rect <c> x y w h            a filled box
//   frame <c> x y w h           a one-pixel outline inside the box
//   panel <c> <rim> x y w h     a box of colour c in a two-pixel rim
//   button x y w h [glyph]      a button face: a dark border round a face in
//                               the recolour range 226 to 238 (what the
//                               screens shade when a button is inert or
//                               selected), with a symbol in colour 114
//   glyph <name> <c> x y w h    a symbol alone
//   gradient <c1> <c2> x y w h  bands from colour c1 at the top to c2 at the
//                               bottom, one band for each colour between
//   ellipse <c> x y w h         the ellipse inside the box, filled
//   poly <c> x y x y x y ...    a filled polygon of three or more corners
//   plane <part> x y w h        a biplane seen from above, one part marked in
//                               red: all, body, wings, nose, tail, insignia, band
//
// Coordinates are logical units (x, y of the top-left corner, then width and
// height), converted to pixels by the scale and rounded to the nearest pixel.
// Glyphs: up, down, left, right, tick, cross, bar, plus, minus, people,
// wounded, killed, turnleft, turnright, eye, plane, paint, door.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "picture.h"

namespace mkscreen {

// The recolour range of a button face.
inline constexpr int FACE_FIRST = 224, FACE_LAST = 239;

struct ScreenPicture {
  int width = 0, height = 0, x = 0, y = 0;
  mkgfx::Rgb rgb{};
  std::vector<std::uint8_t> pixels;  // row 0 at the top
  std::uint8_t At(int px, int py) const { return pixels[static_cast<std::size_t>(py * width + px)]; }
};

// Draws a source; false with "line N: why" when a statement is refused.
bool DrawScreen(std::istream& in, const std::string& sourceDir, ScreenPicture& out, std::string* why);
// The picture as an IFF FORM PBM.
std::vector<std::uint8_t> ScreenPictureFile(const ScreenPicture& picture);

// Reads a FORM PBM written by the data kit (literal and repeat runs) back
// into its pixels; false when the bytes are no such picture.
bool ReadPictureFile(const std::vector<std::uint8_t>& bytes, ScreenPicture& out);

}  // namespace mkscreen
