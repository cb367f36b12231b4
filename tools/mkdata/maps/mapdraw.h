// The map pictures of the data kit: a view of the world in metres drawn as
// an IFF picture from land sources (the landscape's own text, or one of its
// kind for ground the landscape does not hold): open country shaded by its
// hills, woods, villages, rivers, trenches and aerodromes.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace mkmaps {

// A map source (.map), one command a line, '#' starting a comment:
//   palette <table>                  the screen palette (relative to the
//                                    source's directory, or absolute)
//   area <X> <Z> <scale> <w> <h>     a route map's area: origin X and Z (metres)
//                                    at its bottom-left corner, map units of
//                                    11884 / scale metres, w x h map units
//                                    (40 to the pixel)
//   view <west> <north> <across> <down> <w> <h>
//                                    a fixed view: w x h pixels over the
//                                    metres from (west, north) east and south
//   land <source>                    features of a land source (land.txt's
//                                    syntax; found as the palette)
//   colour <name> <index>            country, country2, hill, wood, village,
//                                    roof, water, trench, aerodrome, edge, mark,
//                                    grid
//   grid <metres>                    faint lines every so many metres
//   rect <colour> <x> <y> <w> <h>    a fill in pixels, over the map
//   arrow <colour> <x> <y> <w> <h>   a right-pointing arrow filling the box
// The view comes before the land lines; everything is drawn in the order of
// the kinds (country, hills, woods, villages, water, trenches, aerodromes,
// grid), then the fills in source order.
struct MapPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // row 0 at the top (north)
  std::vector<std::uint8_t> rgb;     // 768 bytes
};

bool DrawMap(std::istream& in, const std::string& sourceDir, MapPicture& out, std::string* why);
// The picture as a FORM PBM, as the program's picture loader reads it.
std::vector<std::uint8_t> MapPictureFile(const MapPicture& map);

// World metres to the pixel that holds them, for a route map's area.
struct AreaView {
  double originX = 0, originZ = 0;
  int scale = 1;
  int mapWidth = 0, mapHeight = 0;  // map units
};
void AreaPixel(const AreaView& a, double x, double z, int& column, int& row);

}  // namespace mkmaps
