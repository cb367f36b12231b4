// The landscape's pictures, all drawn from the sample palette: the colour-map
// patterns that the block ops copy from, the cloud textures and heights, and
// the four day and night palettes.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "picture.h"

namespace mkland {

inline constexpr int FIRST_PATTERN = 3;
inline constexpr int LAST_PATTERN = 23;
inline constexpr int PATTERN_PERIOD = 256;

// One pattern line of the art source: "pattern <n> <kind> <ramp> [<ramp2>] <seed>".
struct PatternLine {
  int number = 0;
  std::string kind;  // fields, noise, wood, water, village, trench, grass, orchard, marsh, ploughed
  int ramp = 5, ramp2 = 5;
  unsigned seed = 1;
};

// The art source (data/landscape/art.txt):
//   palette <table, relative to the source>
//   pattern <n> <kind> <ramp> <ramp2> <seed>     one for each of 3 to 23
//   clouds <ramp> <seed>                         textures 9 and 173, heights 171
//   dusk|night|dawn <r> <g> <b>                  each palette's light, per cent
struct ArtSource {
  mkgfx::Rgb rgb{};
  std::vector<PatternLine> patterns;  // by number, 3 first
  int cloudRamp = 12;
  unsigned cloudSeed = 1;
  int light[3][3] = {{90, 70, 60}, {25, 30, 45}, {80, 65, 70}};  // dusk, night, dawn
};
bool ReadArtSource(std::istream& in, const std::string& sourceDir, ArtSource& art, std::string* why);

// Pattern n as its file: size byte, then the texels row by row. Patterns 3 to
// 5 are 512 x 512, the others 256 x 256; every one repeats every 256 texels
// both ways, so block edges meet, and holds only colours 16 to 253 (no low
// code, never the unfilled or transparent 254). The 16-bit set (hi) shades
// with every step of a ramp, the 8-bit set with every other one.
std::vector<std::uint8_t> PatternFile(const ArtSource& art, int n, bool hi);

// Image map 9 (hi false) or 173 (hi true): the cloud texture, 256 x 256.
std::vector<std::uint8_t> CloudTexture(const ArtSource& art, bool hi);
// Image map 171: 32 x 32 cloud-top heights (units of 128), repeating.
std::vector<std::uint8_t> CloudHeights(const ArtSource& art);
// Image map 172: a leading byte, the day, dusk, night and dawn palettes as
// stored triples (blue, red, green: the screen's (r, g, b) is the stored
// (b, c, a)), then room for the fifth palette the frame blends into.
std::vector<std::uint8_t> DayNightPalettes(const ArtSource& art);
inline constexpr int DAYNIGHT_BYTES = 1 + 5 * 768;

}  // namespace mkland
