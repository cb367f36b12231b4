// The landscape source: a short text that describes the ground of the two
// regions (hills, rivers, villages, woods, fields, trenches, flat aerodromes),
// and its rasterisation into each block's land-use map of ops and its grid
// of heights.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "landenc.h"

namespace mkland {

inline constexpr int REGION_BLOCKS = 112;
inline constexpr std::int32_t BLOCK_UNITS = 0x20000;
inline constexpr int HEIGHT_UNIT = 128;  // world units of one height step

struct RegionCorner {
  std::int32_t x, z;  // the (minX, minZ) corner
};
inline constexpr RegionCorner REGION_A{0x1000000, 0x1400000};
inline constexpr RegionCorner REGION_B{0x2100000, 0x800000};

// The op of pattern n in its first orientation group: patterns 3, 4 and 5
// are the big ones (four ops each, one per quarter), 6 to 23 one op each.
// The same op + 36 reads the pattern upside down (the second group).
int PatternOp(int pattern);
// The pattern a pattern op copies from.
int OpPattern(int op);

enum FeatureKind : std::uint8_t { AERODROME, WATER, TRENCH, VILLAGE, WOOD, FEATURE_KINDS };

struct Shape {
  FeatureKind kind;
  // A segment (ax, az)-(bx, bz) with half width `size`, a disc at (ax, az)
  // of radius `size`, or a rectangle (ax, az) +- (size, depth).
  enum Form : std::uint8_t { SEGMENT, DISC, RECT } form;
  double ax, az, bx, bz, size, depth;
  double minX, minZ, maxX, maxZ;  // bounds, world units
};

struct Hill {
  double x, z, radius, height;  // world units
};

struct Flat {
  double x, z, halfX, halfZ, margin;  // world units
  double level;                       // the ground's height at (x, z) without the flat
};

struct Valley {
  double ax, az, bx, bz, halfWidth;  // a river segment's valley
};

// All lengths in world units (the source gives metres from its origin).
struct LandSource {
  double originX = 0, originZ = 0;
  double ground = 1200;         // the open country's height
  std::vector<int> country;     // ops of open country, one picked per block
  int use[FEATURE_KINDS] = {};  // op of each feature
  int regionAOp = 0;            // region A: one block everywhere
  double regionAGround = 1200;
  std::vector<Hill> hills;
  std::vector<Shape> shapes;  // in order of precedence: the first that holds a point wins
  std::vector<Flat> flats;
  std::vector<Valley> valleys;
};

// The source, line by line ('#' starts a comment):
//   origin <X> <Z>                    world position of (0, 0) below
//   ground <m>                        height of the open country
//   country <pattern> ...             patterns of open country
//   use wood|village|water|trench|aerodrome <pattern>
//   regionA <pattern> <m>             region A: one pattern, flat
//   hill <x> <z> <radius> <height>
//   river <width> <x> <z> <x> <z> ...
//   trench <width> <x> <z> <x> <z> ...
//   wood <x> <z> <radius>
//   village <x> <z> <radius>
//   aerodrome <x> <z> <width> <depth>
// Positions and sizes in metres, x toward +X (east), z toward +Z (north).
bool ReadLandSource(std::istream& in, LandSource& src, std::string* why);

// The open country is cut into patches, one pattern each: the cells of the
// patch centres nearest to each point, one centre jittered inside every
// square of COUNTRY_CELL. A patch's op depends on its centre alone, so
// neighbouring blocks agree along their shared edges.
inline constexpr double COUNTRY_CELL = 4.0 * BLOCK_UNITS;

struct CountryPatch {
  double x, z;      // its centre, world units
  std::int64_t id;  // the same for the same patch in every block
  int op;           // of the first or the second orientation group
};

// The shapes, hills, flats and valleys near one block, picked once.
struct BlockPlan {
  std::int32_t x0 = 0, z0 = 0;        // the block's corner
  int countryOp = 0;                  // the country of a block inside one patch, else of its corner (x0, z0)
  std::vector<CountryPatch> patches;  // the patches that may hold a point of the block (nearest first at x0, z0)
  int use[FEATURE_KINDS] = {};
  std::vector<const Shape*> shapes;
  std::vector<const Hill*> hills;
  std::vector<const Flat*> flats;
  std::vector<const Valley*> valleys;
};
BlockPlan PlanBlock(const LandSource& src, RegionCorner region, int bx, int bz);

// The land-use map of a block: MAPBYTES ops, row 0 the high-Z edge.
// Returns true when every op is the country's (ops then holds just that).
bool BlockLandUse(const BlockPlan& plan, std::vector<std::uint8_t>& ops);
// The block's 35 x 35 heights (row 0 the high-Z overlap, column 0 the low-X
// one), from the same function of world position as every neighbour's, so
// overlaps agree; never 0.
void BlockHeights(const LandSource& src, const BlockPlan& plan, std::uint8_t grid[GRID * GRID]);
// The height step (1..255) of one world point.
int HeightAt(const LandSource& src, const BlockPlan& plan, double x, double z);

}  // namespace mkland
