// The data kit's blend table and generated image maps.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "picture.h"

namespace mkimages {

// 65536 mixes: entry [a * 256 + b] is the palette index nearest the 50/50 mix
// of colours a and b. A colour mixed with itself is that colour, and the
// transparent colour 254 is never the answer for two other colours.
std::vector<std::uint8_t> BlendMixes(const mkgfx::Rgb& rgb);

// The blend table file: a size byte (256 x 256), then the mixes.
std::vector<std::uint8_t> BlendFile(const mkgfx::Rgb& rgb);

// An image-map source (.imap), drawn in palette indices:
//   size <w> <h>                       powers of two from 1 to 256
//   fill <colour>
//   gradient <top> <bottom>            rows from one index to the other
//   noise <first> <count> <seed>       each texel first + (random % count)
//   checker <a> <b> <cell>
//   rect <colour> <x> <y> <w> <h>
//   disc <colour> <cx> <cy> <r>
// A blend source holds "palette <table>" and "blend". Either is written as
// its file: image maps as their size byte (log2 w << 4 | log2 h) and texels.
bool Build(std::istream& in, const std::string& sourceDir, std::vector<std::uint8_t>& out, std::string* why);

}  // namespace mkimages
