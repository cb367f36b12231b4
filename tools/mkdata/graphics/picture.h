// The data kit's palette and IFF picture writer.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace mkgfx {

using Rgb = std::array<std::uint8_t, 768>;

// A palette table: "ramp <n> r g b r g b" for each of the 16 ramps (start and
// end colour, spread over the ramp's 16 entries) and "entry <i> r g b" for
// the fixed entries laid over them. Entry 0 must be the only colour that is
// black in 5:6:5.
bool ReadPalette(std::istream& in, Rgb& rgb, std::string* why);
// A table of inks laid over a palette: "entry <i> r g b" lines alone, each
// replacing one entry (a screen's text colours on the frames it prints on);
// the rules for black are the palette's.
bool ReadPaletteInks(std::istream& in, Rgb& rgb, std::string* why);

// A picture source (.pic):   palette <table, relative to the source> [<inks table>]
//                            size <w> <h> [<x> <y>]
//                            gradient <top> <bottom> <first colour> <last colour>
//                            rect <colour> <x> <y> <w> <h>
// written as FORM PBM with BMHD, CMAP and BODY rows in literal and repeat runs.
bool Picture(std::istream& in, const std::string& sourceDir, std::vector<std::uint8_t>& out, std::string* why);

// One row of palette indices in literal and repeat runs only: the program's
// row code and standard ByteRun1 agree on those.
void PackRow(const std::uint8_t* row, int width, std::vector<std::uint8_t>& out);
// A whole FORM PBM of w x h palette indices (row 0 at the top) with its
// 768-byte palette, placed at (px, py).
std::vector<std::uint8_t> PictureFile(int w, int h, int px, int py, const std::uint8_t* rgb,
                                      const std::uint8_t* pixels);

}  // namespace mkgfx
