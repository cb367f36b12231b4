// Reading the landscape source and drawing its blocks.
#include "landsrc.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace mkland {

namespace {

// Reads the text land source into hills, valleys, flats and shapes in world units, then draws
// single blocks from them. ReadLandSource has to finish first, because its last steps sort the
// shapes by precedence and fix the level of each flat. PlanBlock then picks what may touch one
// block, and BlockLandUse and HeightAt work from that plan. A plan holds pointers into the
// LandSource, so the source must outlive it and its lists must not change meanwhile. The land use
// of a point depends on its world position alone, so blocks that share an edge agree on it.
constexpr double METRE = 100;  // world units

// Returns false so that callers can report and leave in one statement; a null why drops the text.
bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// Unsigned arithmetic wraps, so the same inputs give the same value on each run. Patch relies on
// this to find a cell's patch again from any block.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b) {
  std::uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u;
  h ^= h >> 13;
  h *= 0xC2B2AE3Du;
  h ^= h >> 16;
  return h;
}

// Distance from (x, z) to the segment a-b.
double SegmentDistance(double x, double z, double ax, double az, double bx, double bz) {
  const double dx = bx - ax, dz = bz - az, len2 = dx * dx + dz * dz;
  // The projection of the point on the line, held to the segment's ends. For a segment from (0, 0)
  // to (10, 0) and the point (13, 4), t is 1.3, becomes 1, and the distance is 5. A segment of no
  // length counts as its first point.
  double t = len2 > 0 ? ((x - ax) * dx + (z - az) * dz) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double px = ax + t * dx - x, pz = az + t * dz - z;
  return std::sqrt(px * px + pz * pz);
}

// A wobbly edge, so woods and villages are not perfect discs.
double Edge(const Shape& s, double x, double z) {
  const double a = std::atan2(z - s.az, x - s.ax);
  // The phase comes from the centre, so shapes in different places get different outlines while
  // the same shape looks alike from each block.
  const double phase = std::fmod(s.ax * 0.000013 + s.az * 0.000007, 6.283);
  // The whole factors 5 and 11 make the outline close where the angle jumps from pi to -pi. The
  // radius can reach 1.16 times the size, and the bounding box must leave room for that.
  return s.size * (1 + 0.10 * std::sin(5 * a + phase) + 0.06 * std::sin(11 * a + 2 * phase));
}

bool Holds(const Shape& s, double x, double z) {
  // The box is a quick way out before the costlier tests, so it must enclose the whole shape or
  // parts of it would be cut off.
  if (x < s.minX || x > s.maxX || z < s.minZ || z > s.maxZ) return false;
  switch (s.form) {
    case Shape::SEGMENT:
      // Measuring to the centre line gives round ends, which fill the bends where two stretches of
      // a river or trench meet.
      return SegmentDistance(x, z, s.ax, s.az, s.bx, s.bz) <= s.size;
    case Shape::DISC: {
      const double dx = x - s.ax, dz = z - s.az;
      const double r = Edge(s, x, z);
      return dx * dx + dz * dz <= r * r;
    }
    default:
      return std::fabs(x - s.ax) <= s.size && std::fabs(z - s.az) <= s.depth;
  }
}

// Both end points are read, so a shape with one centre must have b set equal to a beforehand.
void Bound(Shape& s, double margin) {
  s.minX = std::min(s.ax, s.bx) - margin;
  s.maxX = std::max(s.ax, s.bx) + margin;
  s.minZ = std::min(s.az, s.bz) - margin;
  s.maxZ = std::max(s.az, s.bz) + margin;
}

double Smooth(double t) {
  // Callers pass ratios above 1 for points beyond a margin and count on getting exactly 1 back.
  // Inside the range the slope is zero at both ends, and 0.25 gives about 0.156.
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// The ground before the aerodromes are levelled.
double RawHeight(const LandSource& src, const std::vector<const Hill*>& hills,
                 const std::vector<const Valley*>& valleys, double x, double z) {
  double h = src.ground;
  for (const Hill* hill : hills) {
    const double dx = x - hill->x, dz = z - hill->z, d = std::sqrt(dx * dx + dz * dz);
    // A cosine bell: the full height at the centre, half of it at half the radius and nothing at
    // the rim, so there is no step. Overlapping hills add up.
    if (d < hill->radius) h += hill->height * 0.5 * (1 + std::cos(M_PI * d / hill->radius));
  }
  // Valley bottoms lie 4 metres under the general ground but never below 2 metres: ground at 5
  // metres gives a floor of 2, not 1.
  const double floor = std::max(2 * METRE, src.ground - 4 * METRE);
  for (const Valley* v : valleys) {
    const double d = SegmentDistance(x, z, v->ax, v->az, v->bx, v->bz);
    // A valley scales down the height above the floor, to nothing on its centre line. Ground
    // already at or below the floor is left alone, so a valley never raises land.
    if (d < v->halfWidth && h > floor) h = floor + (h - floor) * Smooth(d / v->halfWidth);
  }
  return h;
}

// A patch is worked out from its cell alone, so blocks need no shared table to agree on it. The
// country list must not be empty, as its size is a divisor here.
CountryPatch Patch(const LandSource& src, std::int64_t cx, std::int64_t cz) {
  // Negative cells wrap round in the unsigned sum. Distant cells can get the same number, (0,
  // 4096) and (1, 0) for one, and then share pattern and jitter; the id below still tells them
  // apart.
  const std::uint32_t cell = static_cast<std::uint32_t>(cx) * 4096u + static_cast<std::uint32_t>(cz);
  const std::uint32_t pick = Mix(cell, 0x51ED), jitter = Mix(cell, 0x7A3C);
  CountryPatch p;
  // The low 16 bits shift x and the high 16 shift z. Either offset runs from 0.2 to 0.8 of a cell,
  // so a centre stays clear of its cell's border.
  p.x = (static_cast<double>(cx) + 0.2 + 0.6 * (jitter & 0xFFFF) / 65535.0) * COUNTRY_CELL;
  p.z = (static_cast<double>(cz) + 0.2 + 0.6 * (jitter >> 16) / 65535.0) * COUNTRY_CELL;
  p.id = cx * 0x100000000LL + cz;
  // The pattern, and whether it is read upside down (the second orientation
  // group), so that neighbouring patches seldom look alike.
  p.op = src.country[pick % src.country.size()] + ((pick >> 16) & 1 ? 36 : 0);
  return p;
}

// The square orders distances as the root would, so it must only be compared with other squares.
double Distance2(const CountryPatch& p, double x, double z) {
  const double dx = x - p.x, dz = z - p.z;
  return dx * dx + dz * dz;
}

// The patch of (x, z): the nearest centre, ties to the lower id, so that
// every block that sees the point picks the same one.
const CountryPatch& Nearest(const std::vector<CountryPatch>& patches, double x, double z) {
  // The list must hold at least one patch.
  const CountryPatch* best = &patches.front();
  double bestD = Distance2(*best, x, z);
  for (const CountryPatch& p : patches) {
    const double d = Distance2(p, x, z);
    if (d < bestD || (d == bestD && p.id < best->id)) {
      best = &p;
      bestD = d;
    }
  }
  return *best;
}

// The patches that may hold a point of the block's map (x0..x0 + 0x20000,
// z0..z0 + 0x20000), the one of its corner (x0, z0) first. A centre lies in
// its own cell, so the nearest to any point is within two cells of it.
std::vector<CountryPatch> NearPatches(const LandSource& src, std::int32_t x0, std::int32_t z0) {
  // Adding as double keeps a corner near the top of the 32-bit range from overflowing.
  const double x1 = x0 + double{BLOCK_UNITS}, z1 = z0 + double{BLOCK_UNITS};
  std::vector<CountryPatch> all;
  for (auto cz = static_cast<std::int64_t>(std::floor(z0 / COUNTRY_CELL)) - 2; cz <= std::floor(z1 / COUNTRY_CELL) + 2;
       cz++)
    for (auto cx = static_cast<std::int64_t>(std::floor(x0 / COUNTRY_CELL)) - 2;
         cx <= std::floor(x1 / COUNTRY_CELL) + 2; cx++)
      all.push_back(Patch(src, cx, cz));
  // The farthest point of the rectangle from a centre is a corner: no point
  // of it is farther from its own patch than the smallest such reach. A
  // centre farther than that from the whole rectangle holds none of it.
  double reach = INFINITY;
  for (const CountryPatch& p : all) {
    double far = 0;
    for (double x : {double(x0), x1})
      for (double z : {double(z0), z1}) far = std::max(far, Distance2(p, x, z));
    reach = std::min(reach, far);
  }
  std::vector<CountryPatch> near;
  for (const CountryPatch& p : all) {
    // The gap between the centre and the rectangle on each axis, zero where the centre lies within
    // its span. The sum of squares is then comparable with reach.
    const double dx = std::max({x0 - p.x, 0.0, p.x - x1}), dz = std::max({z0 - p.z, 0.0, p.z - z1});
    if (dx * dx + dz * dz <= reach) near.push_back(p);
  }
  // Inside one patch (a patch is convex): all four corners in it.
  const CountryPatch corner = Nearest(near, x0, z0);
  bool one = true;
  for (double x : {double(x0), x1})
    for (double z : {double(z0), z1}) one = one && Nearest(near, x, z).id == corner.id;
  // A single patch lets BlockLandUse skip the search for each pixel.
  if (one) return {corner};
  // PlanBlock takes the block's main op from the front patch. The order makes no difference to
  // Nearest, which settles ties by id.
  std::stable_partition(near.begin(), near.end(), [&](const CountryPatch& p) { return p.id == corner.id; });
  return near;
}

// The pointers hold only until the vector next grows. They let RawHeight take either the whole
// land or the few items of a plan.
template <typename T>
std::vector<const T*> All(const std::vector<T>& v) {
  std::vector<const T*> out;
  for (const T& t : v) out.push_back(&t);
  return out;
}

}  // namespace

// Patterns 3 to 5 have four ops each, one for each quarter, and this gives the first: 4 becomes 4
// and 5 becomes 8. From 6 on there is one op each, so 6 becomes 12 and 23 becomes 29.
int PatternOp(int pattern) { return pattern <= 5 ? (pattern - 3) * 4 : pattern + 6; }
// The groups of 36 differ in orientation, so the remainder decides the picture: op 5 is pattern 4,
// and ops 12 and 48 are both pattern 6.
int OpPattern(int op) {
  const int k = op % 36;
  return k < 12 ? 3 + k / 4 : k - 6;
}

bool ReadLandSource(std::istream& in, LandSource& src, std::string* why) {
  src = LandSource();
  std::string line;
  int lineNo = 0;
  bool country = false;
  bool uses[FEATURE_KINDS] = {};
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = "land line " + std::to_string(lineNo) + ": ";
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream s(line);
    std::string word;
    if (!(s >> word)) continue;
    auto pattern = [&](int& op) {
      int n = 0;
      if (!(s >> n) || n < 3 || n > 23) return false;
      op = PatternOp(n);
      return true;
    };
    // Converts to world units as it reads, so 5 in the source is stored as 500.
    auto metres = [&](double& v) {
      if (!(s >> v)) return false;
      v *= METRE;
      return true;
    };
    // Reads to the end of the line by letting an extraction fail, which leaves the stream unusable
    // for further reads. At least two points are needed to make one stretch.
    auto points = [&](std::vector<double>& xz) {
      double v;
      while (metres(v)) xz.push_back(v);
      return xz.size() >= 4 && xz.size() % 2 == 0;
    };
    if (word == "origin") {
      // Taken without the metre factor, so it is already in world units. It is added to features
      // as their lines are read, and so moves only those that come after it.
      if (!(s >> src.originX >> src.originZ)) return Fail(why, where + "origin <X> <Z>");
    } else if (word == "ground") {
      if (!metres(src.ground) || src.ground < 2 * METRE) return Fail(why, where + "ground <metres>, at least 2");
    } else if (word == "country") {
      // Several country lines add to one list. Patch draws from it by index, so a pattern named
      // twice comes up more often.
      int op;
      while (pattern(op)) src.country.push_back(op);
      if (src.country.empty()) return Fail(why, where + "country <pattern> ...");
      country = true;
      continue;
    } else if (word == "use") {
      // The order must match the numbers of the feature kinds: the position found here is the
      // index that BlockLandUse later looks up by a shape's kind.
      static const char* const names[FEATURE_KINDS] = {"aerodrome", "water", "trench", "village", "wood"};
      std::string what;
      s >> what;
      const auto it = std::find(std::begin(names), std::end(names), what);
      if (it == std::end(names) || !pattern(src.use[it - std::begin(names)]))
        return Fail(why, where + "use aerodrome|water|trench|village|wood <pattern>");
      uses[it - std::begin(names)] = true;
    } else if (word == "regionA") {
      if (!pattern(src.regionAOp) || !metres(src.regionAGround) || src.regionAGround < 2 * METRE)
        return Fail(why, where + "regionA <pattern> <metres>");
    } else if (word == "hill") {
      // The height has no lower limit, and a negative one makes a hollow.
      Hill h{};
      if (!metres(h.x) || !metres(h.z) || !metres(h.radius) || !metres(h.height) || h.radius <= 0)
        return Fail(why, where + "hill <x> <z> <radius> <height>");
      h.x += src.originX;
      h.z += src.originZ;
      src.hills.push_back(h);
    } else if (word == "river" || word == "trench") {
      double width = 0;
      std::vector<double> xz;
      if (!metres(width) || width <= 0 || !points(xz)) return Fail(why, where + word + " <width> <x> <z> <x> <z> ...");
      // Neighbouring points are joined in pairs, so three points, or six numbers, give two
      // segments that share the middle one.
      for (std::size_t i = 0; i + 3 < xz.size(); i += 2) {
        Shape sh{};
        sh.kind = word == "river" ? WATER : TRENCH;
        sh.form = Shape::SEGMENT;
        sh.ax = xz[i] + src.originX;
        sh.az = xz[i + 1] + src.originZ;
        sh.bx = xz[i + 2] + src.originX;
        sh.bz = xz[i + 3] + src.originZ;
        sh.size = width / 2;
        Bound(sh, sh.size);
        src.shapes.push_back(sh);
        // A river also lowers the land around it, over six times its width to either side but at
        // least 400 metres: a width of 20 metres gives 400, one of 100 gives 600. Trenches leave
        // the heights alone.
        if (sh.kind == WATER) src.valleys.push_back({sh.ax, sh.az, sh.bx, sh.bz, std::max(width * 6, 400 * METRE)});
      }
      continue;  // the point reader has used up the line
    } else if (word == "wood" || word == "village") {
      Shape sh{};
      sh.kind = word == "wood" ? WOOD : VILLAGE;
      sh.form = Shape::DISC;
      if (!metres(sh.ax) || !metres(sh.az) || !metres(sh.size) || sh.size <= 0)
        return Fail(why, where + word + " <x> <z> <radius>");
      sh.ax += src.originX;
      sh.az += src.originZ;
      sh.bx = sh.ax;
      sh.bz = sh.az;
      // The margin of 1.3 covers the wobble of Edge, which reaches 1.16.
      Bound(sh, sh.size * 1.3);
      src.shapes.push_back(sh);
    } else if (word == "aerodrome") {
      Shape sh{};
      sh.kind = AERODROME;
      sh.form = Shape::RECT;
      double w = 0, d = 0;
      if (!metres(sh.ax) || !metres(sh.az) || !metres(w) || !metres(d) || w <= 0 || d <= 0)
        return Fail(why, where + "aerodrome <x> <z> <width> <depth>");
      sh.ax += src.originX;
      sh.az += src.originZ;
      sh.bx = sh.ax;
      sh.bz = sh.az;
      sh.size = w / 2;
      sh.depth = d / 2;
      // Set by hand because Bound uses one margin for both axes, while a rectangle has two half
      // sizes.
      sh.minX = sh.ax - sh.size;
      sh.maxX = sh.ax + sh.size;
      sh.minZ = sh.az - sh.depth;
      sh.maxZ = sh.az + sh.depth;
      src.shapes.push_back(sh);
      // The level ground goes 50 metres past the field on each side and blends into the land over
      // the next 300. The level stays 0 for now, since later lines may still add hills or rivers.
      src.flats.push_back({sh.ax, sh.az, sh.size + 50 * METRE, sh.depth + 50 * METRE, 300 * METRE, 0});
    } else {
      return Fail(why, where + "unknown command " + word);
    }
    std::string extra;
    if (s >> extra) return Fail(why, where + "unexpected \"" + extra + "\"");
  }
  if (!country) return Fail(why, "the land source gives no country");
  for (int k = 0; k < FEATURE_KINDS; k++)
    if (!uses[k]) return Fail(why, "the land source gives no pattern for every feature (use ...)");
  // Precedence: aerodromes, water, trenches, villages, woods.
  std::stable_sort(src.shapes.begin(), src.shapes.end(),
                   [](const Shape& a, const Shape& b) { return a.kind < b.kind; });
  const auto hills = All(src.hills);
  const auto valleys = All(src.valleys);
  // Taken at the centre from the whole land, not from one block's plan, so each block that meets
  // the flat levels it to the same height.
  for (Flat& f : src.flats) f.level = RawHeight(src, hills, valleys, f.x, f.z);
  return true;
}

BlockPlan PlanBlock(const LandSource& src, RegionCorner region, int bx, int bz) {
  BlockPlan p;
  p.x0 = region.x + bx * BLOCK_UNITS;
  p.z0 = region.z + bz * BLOCK_UNITS;
  p.patches = NearPatches(src, p.x0, p.z0);
  p.countryOp = p.patches.front().op;
  std::copy(std::begin(src.use), std::end(src.use), std::begin(p.use));
  // The grid reaches one sample (4096) below the corner and 33 above.
  const double minX = p.x0 - 4096.0, minZ = p.z0 - 4096.0;
  const double maxX = p.x0 + 33 * 4096.0, maxZ = p.z0 + 33 * 4096.0;
  auto meets = [&](double a0, double a1, double b0, double b1) {
    // Touching counts as meeting. Taking one item too many is harmless, because the exact tests
    // come later, but leaving one out would cut it at the block's border.
    return a0 <= maxX && a1 >= minX && b0 <= maxZ && b1 >= minZ;
  };
  // The sorted order is kept, and BlockLandUse needs it to settle overlaps.
  for (const Shape& s : src.shapes)
    if (meets(s.minX, s.maxX, s.minZ, s.maxZ)) p.shapes.push_back(&s);
  for (const Hill& h : src.hills)
    if (meets(h.x - h.radius, h.x + h.radius, h.z - h.radius, h.z + h.radius)) p.hills.push_back(&h);
  for (const Flat& f : src.flats) {
    const double rx = f.halfX + f.margin, rz = f.halfZ + f.margin;
    if (meets(f.x - rx, f.x + rx, f.z - rz, f.z + rz)) p.flats.push_back(&f);
  }
  for (const Valley& v : src.valleys)
    if (meets(std::min(v.ax, v.bx) - v.halfWidth, std::max(v.ax, v.bx) + v.halfWidth,
              std::min(v.az, v.bz) - v.halfWidth, std::max(v.az, v.bz) + v.halfWidth))
      p.valleys.push_back(&v);
  return p;
}

bool BlockLandUse(const BlockPlan& plan, std::vector<std::uint8_t>& ops) {
  ops.assign(MAPBYTES, static_cast<std::uint8_t>(plan.countryOp));
  const bool onePatch = plan.patches.size() <= 1;
  if (plan.shapes.empty() && onePatch) return true;
  // Several patches rule out a uniform answer even if they share an op; the map is then merely
  // keyed in full by BuildRegion.
  bool plain = onePatch;
  for (int r = 0; r < SIDE; r++) {
    // Row 0 is the edge with the highest z, z0 + 131072, and row 256 lies on z0 itself. Pixels are
    // 512 units apart.
    const double z = plan.z0 + 512.0 * (256 - r);
    for (int c = 0; c < SIDE; c++) {
      const double x = plan.x0 + 512.0 * c;
      if (!onePatch)
        ops[static_cast<std::size_t>(r * SIDE + c)] = static_cast<std::uint8_t>(Nearest(plan.patches, x, z).op);
      // The first shape that holds the point wins, so an aerodrome hides a wood beneath it.
      for (const Shape* s : plan.shapes)
        if (Holds(*s, x, z)) {
          ops[static_cast<std::size_t>(r * SIDE + c)] = static_cast<std::uint8_t>(plan.use[s->kind]);
          plain = false;
          break;
        }
    }
  }
  return plain;
}

int HeightAt(const LandSource& src, const BlockPlan& plan, double x, double z) {
  double h = RawHeight(src, plan.hills, plan.valleys, x, z);
  for (const Flat* f : plan.flats) {
    // The distance outside the level rectangle on each axis, zero within it. Inside, t is 0 and
    // the height is exactly the flat's level.
    const double ox = std::max(0.0, std::fabs(x - f->x) - f->halfX);
    const double oz = std::max(0.0, std::fabs(z - f->z) - f->halfZ);
    // At 150 of the 300 metres of margin t is 0.5, halfway between level and land; from 300 on it
    // is 1 and the land is unchanged.
    const double t = Smooth(std::sqrt(ox * ox + oz * oz) / f->margin);
    h = f->level + (h - f->level) * t;
  }
  // The limits keep the value within one byte and never let it be 0.
  return std::clamp(static_cast<int>(std::lround(h / HEIGHT_UNIT)), 1, 255);
}

void BlockHeights(const LandSource& src, const BlockPlan& plan, std::uint8_t grid[GRID * GRID]) {
  for (int r = 0; r < GRID; r++)
    for (int c = 0; c < GRID; c++)
      grid[r * GRID + c] =
          static_cast<std::uint8_t>(HeightAt(src, plan, plan.x0 + 4096.0 * (c - 1), plan.z0 + 4096.0 * (32 - r)));
}

}  // namespace mkland
