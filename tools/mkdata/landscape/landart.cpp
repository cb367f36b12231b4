// Patterns, cloud images and day and night palettes for the landscape.
#include "landart.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace mkland {

namespace {

// Turns a text art source into tiling pattern textures, cloud images and four palettes.
// ReadArtSource has to succeed first, because PatternFile relies on its check that every pattern
// number is present. The drawing functions then paint one Tile through Put, which wraps
// coordinates and lets Shade pick the palette index. All randomness comes from Hash, so the same
// source gives the same bytes.
bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
  // The constant added to b keeps the lattice origin with seed 0 from hashing to 0, which the
  // shifts and multiplications below would leave at 0.
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// 0..1 from a lattice value.
double Unit(std::uint32_t h) { return (h & 0xFFFFFF) / 16777215.0; }

// Smooth value noise in 0..1 that repeats every `period` texels; `cells`
// lattice cells span one period.
double TiledNoise(double x, double y, int period, int cells, std::uint32_t seed) {
  // Texels become lattice units: with period 256 and 16 cells, x = 24 lies at 1.5, halfway through
  // cell 1.
  const double fx = x * cells / period, fy = y * cells / period;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const double tx = fx - ix, ty = fy - iy;
  auto at = [&](int i, int j) {
    // The lattice index wraps both ways, so with 16 cells 16 becomes 0 and -1 becomes 15. The last
    // cell thus blends into the first, which makes the noise tile.
    const int wi = ((i % cells) + cells) % cells, wj = ((j % cells) + cells) % cells;
    return Unit(Hash(static_cast<std::uint32_t>(wi), static_cast<std::uint32_t>(wj), seed));
  };
  // Smoothstep weights have zero slope at the lattice lines, so no creases show between cells;
  // 0.25 becomes about 0.156 and 0.5 stays 0.5.
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
  const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}

// Octaves of TiledNoise, 0..1.
double Fractal(double x, double y, int period, int cells, int octaves, std::uint32_t seed) {
  double sum = 0, weight = 0, amp = 1;
  for (int o = 0; o < octaves; o++) {
    // Doubling the cells keeps a whole number of them in the period, so each octave still tiles.
    // The seed step gives each octave its own lattice.
    sum += amp * TiledNoise(x, y, period, cells << o, seed + static_cast<std::uint32_t>(o) * 101);
    weight += amp;
    amp *= 0.5;
  }
  // Dividing by the summed weights (1.75 for three octaves) brings the result back to 0..1.
  return sum / weight;
}

// A shade of a ramp, position 1..13 (never the ramps' ends, never 254).
std::uint8_t Shade(int ramp, double t, bool hi) {
  // Callers may pass t outside 0..1, as it is clamped here. For ramp 3, t = 0.5 rounds 5.5 up to
  // 6, giving position 8 and index 56.
  int pos = 2 + static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * 11));
  // The low version keeps only the even positions, 2 to 12, so it has half as many shades.
  if (!hi) pos &= ~1;
  pos = std::clamp(pos, 2, 13);
  return static_cast<std::uint8_t>(ramp * 16 + pos);
}

// The 256 x 256 tile of one pattern.
class Tile {
 public:
  explicit Tile(bool hi) : hi_(hi), t_(PATTERN_PERIOD * PATTERN_PERIOD) {}
  // Coordinates may lie outside the tile: with a period of 256, -1 lands on 255. Shapes crossing
  // an edge therefore continue on the opposite side.
  std::uint8_t& at(int x, int y) { return t_[static_cast<std::size_t>(Wrap(y) * PATTERN_PERIOD + Wrap(x))]; }
  void Put(int x, int y, int ramp, double shade) { at(x, y) = Shade(ramp, shade, hi_); }
  const std::vector<std::uint8_t>& texels() const { return t_; }
  bool hi() const { return hi_; }

 private:
  static int Wrap(int v) { return ((v % PATTERN_PERIOD) + PATTERN_PERIOD) % PATTERN_PERIOD; }
  bool hi_;
  std::vector<std::uint8_t> t_;
};

constexpr int P = PATTERN_PERIOD;

void DrawNoise(Tile& t, int ramp, std::uint32_t seed, int cells, double lo, double hi) {
  // Stretches the noise from 0..1 to lo..hi, which sets the contrast.
  for (int y = 0; y < P; y++)
    for (int x = 0; x < P; x++) t.Put(x, y, ramp, lo + (hi - lo) * Fractal(x, y, P, cells, 3, seed));
}

// A patchwork of fields, each with furrows one way and hedges along its
// sides. The fields are the cells of the nearest of some jittered points, on
// the tile as on a torus: fields run across the tile's edges like anywhere
// else, so neighbouring blocks of one pattern meet without a seam.
void DrawFields(Tile& t, int ramp, int hedge, std::uint32_t seed) {
  constexpr int GRID = 5;  // points along each side of the tile
  struct Field {
    double x, y;
    double base;
    int ramp;
    double dx, dy;  // furrow direction
    int spacing;
  };
  std::vector<Field> fields;
  for (int j = 0; j < GRID; j++)
    for (int i = 0; i < GRID; i++) {
      const std::uint32_t h = Hash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), seed);
      const std::uint32_t g = Hash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), seed + 1);
      Field f;
      // The jitter keeps each point between 0.15 and 0.85 of its grid square, so two points can't
      // coincide. Rotating g gives the y position and the angle below a different set of bits.
      f.x = (i + 0.15 + 0.7 * Unit(g)) * P / GRID;
      f.y = (j + 0.15 + 0.7 * Unit(g >> 8 | g << 24)) * P / GRID;
      f.base = 0.2 + 0.6 * Unit(h);
      // About one field in four takes the hedge ramp, for variety in the patchwork.
      f.ramp = (h >> 4) % 4 == 0 ? hedge : ramp;
      // Furrows run along one axis or the other, turned by at most 0.25 radians, about 14 degrees.
      const double angle = ((h >> 6) & 1 ? 0.0 : M_PI / 2) + 0.5 * (Unit(g >> 16 | g << 16) - 0.5);
      f.dx = std::cos(angle);
      f.dy = std::sin(angle);
      f.spacing = 3 + static_cast<int>((h >> 9) % 3);
      fields.push_back(f);
    }
  // The offset from a to b, the shorter way round the tile.
  auto around = [](double a, double b) {
    // On a 256-texel tile, going from 250 to 5 gives -245, which becomes 11 across the edge.
    double d = b - a;
    if (d >= P / 2.0) d -= P;
    if (d < -P / 2.0) d += P;
    return d;
  };
  // Owners are worked out for the whole tile first, because the hedge test below looks at
  // neighbours that a single pass wouldn't have reached.
  std::vector<int> owner(static_cast<std::size_t>(P) * P);
  for (int y = 0; y < P; y++)
    for (int x = 0; x < P; x++) {
      int best = 0;
      double bestD = INFINITY;
      for (int k = 0; k < static_cast<int>(fields.size()); k++) {
        const double dx = around(fields[k].x, x), dy = around(fields[k].y, y);
        if (dx * dx + dy * dy < bestD) {
          bestD = dx * dx + dy * dy;
          best = k;
        }
      }
      owner[static_cast<std::size_t>(y * P + x)] = best;
    }
  auto fieldAt = [&](int x, int y) { return owner[static_cast<std::size_t>(((y + P) % P) * P + (x + P) % P)]; };
  for (int y = 0; y < P; y++)
    for (int x = 0; x < P; x++) {
      const int k = fieldAt(x, y);
      const Field& f = fields[static_cast<std::size_t>(k)];
      // Looking only right and down marks one side of each border, so hedges stay one texel wide
      // instead of two.
      if (fieldAt(x + 1, y) != k || fieldAt(x, y + 1) != k) {
        t.Put(x, y, hedge,
              0.15 + 0.2 * Unit(Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed + 3)));
        continue;
      }
      // Furrows from the field's own point, so they run on across the tile's edges.
      const double along = around(f.x, x) * f.dy - around(f.y, y) * f.dx;
      // The offset across the furrows picks every spacing-th line as a furrow. The added term is a
      // whole number of spacings, so it keeps the operand positive without moving the lines: at
      // spacing 4, -4 becomes 3996 and is still a furrow.
      const bool furrow = static_cast<int>(std::floor(along + 1000.0 * f.spacing)) % f.spacing == 0;
      const double grain = 0.08 * TiledNoise(x, y, P, 64, seed + 7);
      t.Put(x, y, f.ramp, f.base + grain - (furrow ? 0.12 : 0));
    }
}

void DrawWood(Tile& t, int ramp, std::uint32_t seed) {
  for (int y = 0; y < P; y++)
    for (int x = 0; x < P; x++) {
      const double crowns = Fractal(x, y, P, 32, 2, seed);
      const double big = TiledNoise(x, y, P, 8, seed + 5);
      // Fine crowns over broader light and dark patches; the sum can run from -0.05 to 1.05, and
      // Shade clamps it.
      t.Put(x, y, ramp, crowns * 0.8 + big * 0.3 - 0.05);
    }
}

void DrawWater(Tile& t, int ramp, std::uint32_t seed) {
  for (int y = 0; y < P; y++)
    for (int x = 0; x < P; x++) {
      const double swell = TiledNoise(x, y, P, 8, seed);
      // Exactly 16 waves fit the tile's height, so top and bottom meet. The swell bends the wave
      // lines by up to 6 texels.
      const double ripple = 0.5 + 0.5 * std::sin((y + 6 * swell) * 2 * M_PI * 16 / P);
      t.Put(x, y, ramp, 0.35 + 0.25 * swell + 0.12 * ripple);
    }
}

// Gardens, lanes and roofs.
void DrawVillage(Tile& t, int roofs, int gardens, std::uint32_t seed) {
  // Painted from the bottom up: gardens, then lanes, then roofs, which may cover parts of a lane.
  DrawNoise(t, gardens, seed, 16, 0.3, 0.7);
  for (int i = 0; i < P; i++)
    for (int w = 0; w < 3; w++) {
      // The lanes use ramp 9 whatever ramps the pattern line names, so the palette's ramp 9 has to
      // suit them.
      t.Put(i, 64 + w, 9, 0.6);
      t.Put(i, 192 + w, 9, 0.6);
      t.Put(96 + w, i, 9, 0.6);
      t.Put(224 + w, i, 9, 0.6);
    }
  for (int k = 0; k < 150; k++) {
    // Separate bit ranges of one hash place and size each roof, 4 to 9 texels wide and 3 to 7
    // deep.
    const std::uint32_t h = Hash(static_cast<std::uint32_t>(k), 17, seed);
    const int x0 = static_cast<int>(h % P), y0 = static_cast<int>((h >> 8) % P);
    const int w = 4 + static_cast<int>((h >> 16) % 6), d = 3 + static_cast<int>((h >> 20) % 5);
    const double shade = 0.3 + 0.4 * Unit(h >> 3);
    // The middle row is lighter, like a ridge: with d = 5 that is row 2.
    for (int y = 0; y < d; y++)
      for (int x = 0; x < w; x++) t.Put(x0 + x, y0 + y, roofs, y == d / 2 ? shade + 0.25 : shade);
  }
}

// Churned earth, a zigzag trench line with its traverses, and shell holes.
void DrawTrench(Tile& t, int earth, std::uint32_t seed) {
  DrawNoise(t, earth, seed, 32, 0.25, 0.6);
  for (int k = 0; k < 90; k++) {
    const std::uint32_t h = Hash(static_cast<std::uint32_t>(k), 29, seed);
    const int cx = static_cast<int>(h % P), cy = static_cast<int>((h >> 8) % P);
    const int r = 2 + static_cast<int>((h >> 16) % 6);
    // The loops reach one texel beyond the radius to leave room for the light rim; inside it, the
    // hole brightens from 0.05 at the centre to 0.15.
    for (int y = -r - 1; y <= r + 1; y++)
      for (int x = -r - 1; x <= r + 1; x++) {
        const int d2 = x * x + y * y;
        if (d2 <= r * r)
          t.Put(cx + x, cy + y, earth, 0.05 + 0.1 * d2 / (r * r));
        else if (d2 <= (r + 1) * (r + 1))
          t.Put(cx + x, cy + y, earth, 0.75);
      }
  }
  for (int x = 0; x < P; x++) {
    // Over each 32 texels y falls from 136 to 121, then climbs from 120 to 135. Steps are always
    // one texel, and x = 255 at 135 meets x = 0 at 136, so the line joins across tiles.
    const int y = 128 + ((x / 16) % 2 ? (x % 16) - 8 : 8 - (x % 16));
    for (int w = -1; w <= 1; w++) t.Put(x, y + w, earth, 0.0);
  }
}

void DrawGrass(Tile& t, int ramp, std::uint32_t seed) {
  for (int y = 0; y < P; y++)
    for (int x = 0; x < P; x++) {
      // Stripes of 16 texels alternate between a darker and a lighter level, with noise too weak
      // to bridge the gap.
      const bool stripe = (x / 16) & 1;
      t.Put(x, y, ramp, (stripe ? 0.55 : 0.45) + 0.06 * TiledNoise(x, y, P, 64, seed));
    }
}

void DrawOrchard(Tile& t, int ramp, int trees, std::uint32_t seed) {
  DrawNoise(t, ramp, seed, 16, 0.4, 0.6);
  // One round crown of radius 3 sits in each 16 x 16 square, covering 5 to 11 within it, so crowns
  // never touch. The shade rises from the upper left to the lower right.
  for (int y = 0; y < P; y += 16)
    for (int x = 0; x < P; x += 16)
      for (int dy = -3; dy <= 3; dy++)
        for (int dx = -3; dx <= 3; dx++)
          if (dx * dx + dy * dy <= 9) t.Put(x + 8 + dx, y + 8 + dy, trees, 0.2 + 0.05 * (dx + dy));
}

void DrawMarsh(Tile& t, int ramp, int water, std::uint32_t seed) {
  for (int y = 0; y < P; y++)
    for (int x = 0; x < P; x++) {
      const double n = Fractal(x, y, P, 8, 3, seed);
      // One noise field decides both place and shade: values under 0.38 form pools, the rest is
      // ground.
      if (n < 0.38)
        t.Put(x, y, water, 0.3 + n);
      else
        t.Put(x, y, ramp, n * 0.7);
    }
}

void DrawPloughed(Tile& t, int ramp, std::uint32_t seed) {
  for (int y = 0; y < P; y++)
    for (int x = 0; x < P; x++) {
      // With 64 ridges over 256 texels each takes 4, and the sine gives 0.5, 1, 0.5, 0 before
      // repeating.
      const double ridge = 0.5 + 0.5 * std::sin(x * 2 * M_PI * 64 / P);
      t.Put(x, y, ramp, 0.25 + 0.3 * ridge + 0.1 * TiledNoise(x, y, P, 32, seed));
    }
}

const PatternLine* FindPattern(const ArtSource& art, int n) {
  // The result points into art.patterns, so it lasts only until that vector changes; a missing
  // number gives null.
  for (const PatternLine& p : art.patterns)
    if (p.number == n) return &p;
  return nullptr;
}

}  // namespace

bool ReadArtSource(std::istream& in, const std::string& sourceDir, ArtSource& art, std::string* why) {
  static const char* const kinds[] = {"fields", "noise", "wood",    "water", "village",
                                      "trench", "grass", "orchard", "marsh", "ploughed"};
  std::string line;
  int lineNo = 0;
  bool palette = false;
  // Only the patterns are reset. The cloud and light values keep what the caller passed in when
  // the source has no line for them.
  art.patterns.clear();
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = "art line " + std::to_string(lineNo) + ": ";
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream s(line);
    std::string word;
    if (!(s >> word)) continue;
    // Ramps 0 and 15 are refused; the latter would reach the indices from 240 up, 254 among them.
    auto ramp = [](int r) { return r >= 1 && r <= 14; };
    if (word == "palette") {
      std::string name;
      s >> name;
      std::ifstream f(sourceDir + "/" + name);
      if (!f) return Fail(why, where + "no palette " + name);
      if (!mkgfx::ReadPalette(f, art.rgb, why)) return false;
      palette = true;
    } else if (word == "pattern") {
      PatternLine p;
      s >> p.number >> p.kind >> p.ramp >> p.ramp2 >> p.seed;
      if (!s) return Fail(why, where + "pattern <n> <kind> <ramp> <ramp2> <seed>");
      if (p.number < FIRST_PATTERN || p.number > LAST_PATTERN || FindPattern(art, p.number))
        return Fail(why, where + "pattern numbers run from 3 to 23, once each");
      if (!ramp(p.ramp) || !ramp(p.ramp2)) return Fail(why, where + "ramps run from 1 to 14");
      if (std::find(std::begin(kinds), std::end(kinds), p.kind) == std::end(kinds))
        return Fail(why, where + "unknown pattern kind " + p.kind);
      art.patterns.push_back(p);
    } else if (word == "clouds") {
      s >> art.cloudRamp >> art.cloudSeed;
      if (!s || !ramp(art.cloudRamp)) return Fail(why, where + "clouds <ramp> <seed>");
    } else if (word == "dusk" || word == "night" || word == "dawn") {
      // Rows 0, 1 and 2 hold dusk, night and dawn, the order in which DayNightPalettes reads them.
      int* light = art.light[word == "dusk" ? 0 : word == "night" ? 1 : 2];
      s >> light[0] >> light[1] >> light[2];
      if (!s) return Fail(why, where + word + " <r> <g> <b>");
      for (int c = 0; c < 3; c++)
        if (light[c] < 0 || light[c] > 200) return Fail(why, where + "light runs from 0 to 200 per cent");
    } else {
      return Fail(why, where + "unknown command " + word);
    }
  }
  if (!palette) return Fail(why, "the art source names no palette");
  // This check is what lets PatternFile use its lookup without a null test.
  for (int n = FIRST_PATTERN; n <= LAST_PATTERN; n++)
    if (!FindPattern(art, n)) return Fail(why, "no pattern " + std::to_string(n));
  return true;
}

std::vector<std::uint8_t> PatternFile(const ArtSource& art, int n, bool hi) {
  const PatternLine& p = *FindPattern(art, n);
  Tile t(hi);
  // Adding n separates patterns that share a seed. The hi flag stays out of it, so both versions
  // show the same layout.
  const std::uint32_t seed = p.seed * 7919u + static_cast<std::uint32_t>(n);
  if (p.kind == "fields")
    DrawFields(t, p.ramp, p.ramp2, seed);
  else if (p.kind == "noise")
    DrawNoise(t, p.ramp, seed, 16, 0.2, 0.8);
  else if (p.kind == "wood")
    DrawWood(t, p.ramp, seed);
  else if (p.kind == "water")
    DrawWater(t, p.ramp, seed);
  else if (p.kind == "village")
    DrawVillage(t, p.ramp, p.ramp2, seed);
  else if (p.kind == "trench")
    DrawTrench(t, p.ramp, seed);
  else if (p.kind == "grass")
    DrawGrass(t, p.ramp, seed);
  else if (p.kind == "orchard")
    DrawOrchard(t, p.ramp, p.ramp2, seed);
  else if (p.kind == "marsh")
    DrawMarsh(t, p.ramp, p.ramp2, seed);
  else
    DrawPloughed(t, p.ramp, seed);
  // Patterns up to 5 are written at 512 x 512, with the tile repeated by the modulo below; the
  // others are 256 x 256. The size byte is 0x99 or 0x88.
  const int log2 = n <= 5 ? 9 : 8, side = 1 << log2;
  std::vector<std::uint8_t> out(1 + static_cast<std::size_t>(side) * side);
  out[0] = static_cast<std::uint8_t>(log2 << 4 | log2);
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++)
      out[1 + static_cast<std::size_t>(y) * side + x] = t.texels()[static_cast<std::size_t>((y % P) * P + x % P)];
  return out;
}

std::vector<std::uint8_t> CloudTexture(const ArtSource& art, bool hi) {
  std::vector<std::uint8_t> out(1 + 256 * 256);
  out[0] = 0x88;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      // The hi version shifts the seed, so its clouds differ in shape and not just in the number
      // of shades.
      const double n = Fractal(x, y, 256, 4, 4, art.cloudSeed + (hi ? 1 : 0));
      out[1 + static_cast<std::size_t>(y) * 256 + x] = Shade(art.cloudRamp, 0.3 + 0.9 * n, hi);
    }
  return out;
}

std::vector<std::uint8_t> CloudHeights(const ArtSource& art) {
  std::vector<std::uint8_t> out(1 + 32 * 32);
  out[0] = 0x55;
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      const double n = Fractal(x, y, 32, 4, 2, art.cloudSeed + 11);
      // Heights run from 0 to 60, and the noise period equals the 32-texel side, so the map tiles.
      out[1 + static_cast<std::size_t>(y) * 32 + x] = static_cast<std::uint8_t>(std::lround(n * 60));
    }
  return out;
}

std::vector<std::uint8_t> DayNightPalettes(const ArtSource& art) {
  std::vector<std::uint8_t> out(DAYNIGHT_BYTES, 0);
  for (int p = 0; p < 4; p++) {
    // Day, dusk, night, dawn; colours 0 to 15 stay the day's in all four.
    for (int c = 0; c < 256; c++) {
      int rgb[3];
      for (int ch = 0; ch < 3; ch++) {
        const int v = art.rgb[static_cast<std::size_t>(c * 3 + ch)];
        // Light is a percentage: 200 at 50 gives 100, while 200 at 150 would give 300 and is
        // capped at 255 to fit a byte.
        rgb[ch] = (p == 0 || c < 16) ? v : std::min(255, v * art.light[p - 1][ch] / 100);
      }
      // Byte 0 keeps its zero and the palettes follow it: palette 1, colour 2 starts at 1 + 768 +
      // 6 = 775.
      std::uint8_t* stored = &out[1 + static_cast<std::size_t>(p) * 768 + static_cast<std::size_t>(c) * 3];
      stored[0] = static_cast<std::uint8_t>(rgb[2]);  // blue
      stored[1] = static_cast<std::uint8_t>(rgb[0]);  // red
      stored[2] = static_cast<std::uint8_t>(rgb[1]);  // green
    }
  }
  return out;
}

}  // namespace mkland
