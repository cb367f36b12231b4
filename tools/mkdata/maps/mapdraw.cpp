/*
 * Turns a map source into a picture of palette indices. DrawMap reads the whole source first and
 * paints only once the last line has been accepted, so a colour or grid line counts for the entire
 * map wherever it stands. The painting passes share one Canvas, which holds the projection from
 * pixels to metres and writes into the caller's picture; each pass covers what the earlier ones
 * left. Views are in metres but land features in centimetres, so the passes convert between them.
 * AreaPixel stands apart: it projects a single point with the truncations of a route map.
 */
#include "mapdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>

#include "landsrc.h"
#include "picture.h"

namespace mkmaps {

namespace {

constexpr double CM_PER_METRE = 100.0;
// With scale 5803 a map unit is 11884 / 5803 = 2.048 m, and a pixel of 40 units about 81.9 m.
constexpr double MAP_UNIT_METRES = 11884.0;  // metres of one map unit, times the scale
constexpr int UNITS_PER_PIXEL = 40;

// The palette indices of a map (the screen palette's ramps: fields, woods,
// earth, reds, water, khaki, greys).
struct Colours {
  int country = 85, hill = 89, wood = 99, village = 122, roof = 24, water = 187, trench = 115;
  int aerodrome = 156, edge = 148, mark = 15, grid = 83;
};

// A box in pixels, held back until the land and the grid are drawn. DrawMap accepts only positive
// sizes and colours 0 to 255; x and y may be negative, as DrawFill clips.
struct Fill {
  bool arrow = false;
  int colour = 0, x = 0, y = 0, w = 0, h = 0;
};

// The view: pixel (column, row) covers the metres east of west + column x dx
// and south of north - row x dz.
struct View {
  // Becomes true with the first area or view line; DrawMap refuses a land line before that.
  bool set = false;
  double west = 0, north = 0, dx = 1, dz = 1;
  int width = 0, height = 0;
};

// A fixed mix in place of random numbers, so the same source gives the same picture on every run.
// The arguments have different multipliers, so swapping them gives a second pattern.
std::uint32_t Hash(int a, int b) {
  std::uint32_t h =
      static_cast<std::uint32_t>(a) * 0x9E3779B1u ^ (static_cast<std::uint32_t>(b) + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

double SegmentDistance(double px, double pz, double ax, double az, double bx, double bz) {
  const double vx = bx - ax, vz = bz - az, len2 = vx * vx + vz * vz;
  // t is the place of the nearest point along the segment, 0 at a and 1 at b. Clamping it rounds
  // off the ends; a segment of no length counts as the point a.
  double t = len2 > 0 ? ((px - ax) * vx + (pz - az) * vz) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = ax + t * vx - px, ez = az + t * vz - pz;
  return std::sqrt(ex * ex + ez * ez);
}

class Canvas {
 public:
  // Keeps references only, so the view and the picture must outlive the canvas.
  Canvas(const View& v, MapPicture& out) : v_(v), out_(out) {
    out_.width = v.width;
    out_.height = v.height;
    out_.pixels.assign(static_cast<std::size_t>(v.width) * static_cast<std::size_t>(v.height), 0);
  }
  // Takes the middle of the pixel: with west 0 and dx 10, column 50 stands for 505 m.
  double X(int column) const { return v_.west + (column + 0.5) * v_.dx; }
  double Z(int row) const { return v_.north - (row + 0.5) * v_.dz; }
  // The pixels that may hold the metres from (x0, z0) to (x1, z1), widened by one.
  void Span(double x0, double z0, double x1, double z1, int& c0, int& r0, int& c1, int& r1) const {
    // The ends are clamped to the picture, so callers may pass a box that hangs over its border.
    // One that lies well outside yields a first column beyond the last, and their loops do
    // nothing.
    c0 = std::max(0, static_cast<int>(std::floor((x0 - v_.west) / v_.dx)) - 1);
    c1 = std::min(v_.width - 1, static_cast<int>(std::floor((x1 - v_.west) / v_.dx)) + 1);
    // Rows grow southwards, so the northern edge z1 gives the first row.
    r0 = std::max(0, static_cast<int>(std::floor((v_.north - z1) / v_.dz)) - 1);
    r1 = std::min(v_.height - 1, static_cast<int>(std::floor((v_.north - z0) / v_.dz)) + 1);
  }
  // Does no bounds check; callers must clip the column and row first.
  void Put(int column, int row, int colour) {
    out_.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(v_.width) + static_cast<std::size_t>(column)] =
        static_cast<std::uint8_t>(colour);
  }
  double PixelMetres() const { return std::min(v_.dx, v_.dz); }
  int Width() const { return v_.width; }
  int Height() const { return v_.height; }

 private:
  const View& v_;
  MapPicture& out_;
};

void DrawCountry(Canvas& c, const std::vector<mkland::LandSource>& lands, const Colours& k) {
  // The palette steps open country may climb, 89 - 85 = 4 by default. A hill colour below the
  // country's gives 0, which leaves the country flat.
  const int shades = std::max(0, k.hill - k.country);
  for (int r = 0; r < c.Height(); ++r)
    for (int col = 0; col < c.Width(); ++col) {
      const double x = c.X(col) * CM_PER_METRE, z = c.Z(r) * CM_PER_METRE;
      double h = 0;
      for (const mkland::LandSource& l : lands)
        for (const mkland::Hill& hill : l.hills) {
          const double dx = x - hill.x, dz = z - hill.z, d = std::sqrt(dx * dx + dz * dz);
          // A cosine bell: full height at the centre, half of it at half the radius, nothing at
          // the rim. Overlapping hills add up, and the test also keeps a zero radius out of the
          // division.
          if (d < hill.radius) h += hill.height * 0.5 * (1 + std::cos(M_PI * d / hill.radius));
        }
      // One shade for every 40 m of hill, a dither of the next one between.
      const double level = h / (40 * CM_PER_METRE);
      int shade = static_cast<int>(level);
      // The fraction decides how many pixels take the next shade: 50 m of hill is level 1.25, so
      // about a quarter of them get shade 2 and the rest shade 1.
      if ((Hash(col, r) & 0xFF) < static_cast<std::uint32_t>((level - shade) * 256)) ++shade;
      if ((Hash(r, col) & 0x0F) == 0) ++shade;  // the grain of the fields
      // The cap keeps high ground and grain from running past the hill colour into unrelated
      // palette entries.
      c.Put(col, r, k.country + std::min(shade, shades));
    }
}

// Paints one kind over all lands, so which kind covers which depends on the order of DrawMap's
// calls, not on the sources.
void DrawShapes(Canvas& c, const std::vector<mkland::LandSource>& lands, const Colours& k, mkland::FeatureKind kind) {
  const double pixel = c.PixelMetres() * CM_PER_METRE;
  for (const mkland::LandSource& l : lands)
    for (const mkland::Shape& s : l.shapes) {
      if (s.kind != kind) continue;
      double reach = 0;
      // Half the line's width, with a floor so that a narrow trench or river still shows: at 10 m
      // to the pixel a trench reaches at least 7 m to each side, water 9 m.
      if (s.form == mkland::Shape::SEGMENT) reach = std::max(s.size, pixel * (kind == mkland::WATER ? 0.9 : 0.7));
      // Must cover the largest radius used below: 2.5 pixels is the greater floor, and 1.2 leaves
      // room for a wood's edge, which wanders out to 1.15 times the radius.
      if (s.form == mkland::Shape::DISC) reach = std::max(s.size, pixel * 2.5) * 1.2;
      // A rectangle's size and depth are measured from its middle, so they are half its extent.
      const double minX = std::min(s.ax, s.bx) - reach - (s.form == mkland::Shape::RECT ? s.size : 0);
      const double maxX = std::max(s.ax, s.bx) + reach + (s.form == mkland::Shape::RECT ? s.size : 0);
      const double minZ = std::min(s.az, s.bz) - reach - (s.form == mkland::Shape::RECT ? s.depth : 0);
      const double maxZ = std::max(s.az, s.bz) + reach + (s.form == mkland::Shape::RECT ? s.depth : 0);
      int c0, r0, c1, r1;
      c.Span(minX / CM_PER_METRE, minZ / CM_PER_METRE, maxX / CM_PER_METRE, maxZ / CM_PER_METRE, c0, r0, c1, r1);
      for (int r = r0; r <= r1; ++r)
        for (int col = c0; col <= c1; ++col) {
          const double x = c.X(col) * CM_PER_METRE, z = c.Z(r) * CM_PER_METRE;
          switch (s.form) {
            case mkland::Shape::SEGMENT:
              if (SegmentDistance(x, z, s.ax, s.az, s.bx, s.bz) <= reach)
                c.Put(col, r, kind == mkland::WATER ? k.water : k.trench);
              break;
            case mkland::Shape::DISC: {
              const double radius = std::max(s.size, kind == mkland::VILLAGE ? pixel * 2.5 : pixel * 1.5);
              const double d = std::hypot(x - s.ax, z - s.az);
              if (kind == mkland::WOOD) {
                // A ragged edge: the radius varies a little from pixel to pixel.
                if (d <= radius * (0.85 + 0.3 * static_cast<double>(Hash(col, r) & 0xFF) / 255)) c.Put(col, r, k.wood);
              } else if (d <= radius) {
                // About one pixel in four becomes a roof; scaling the arguments sets this pattern
                // apart from the country's dither.
                c.Put(col, r, (Hash(col * 3, r * 5) % 4) == 0 ? k.roof : k.village);
              }
              break;
            }
            case mkland::Shape::RECT: {
              const double ex = std::abs(x - s.ax), ez = std::abs(z - s.az);
              const double w = std::max(s.size, pixel), d = std::max(s.depth, pixel);
              // The outermost band, one pixel wide, is the edge: with w 10000 and pixel 1000,
              // centres more than 9000 from the middle take it.
              if (ex <= w && ez <= d) c.Put(col, r, (ex > w - pixel || ez > d - pixel) ? k.edge : k.aerodrome);
              break;
            }
          }
        }
      // The aerodrome's mark: a white ring at its middle when it is wide enough.
      if (s.form == mkland::Shape::RECT && s.size >= 3 * pixel && s.depth >= 3 * pixel) {
        int mc0, mr0, mc1, mr1;
        c.Span(s.ax / CM_PER_METRE, s.az / CM_PER_METRE, s.ax / CM_PER_METRE, s.az / CM_PER_METRE, mc0, mr0, mc1, mr1);
        // Span widens a single point by one pixel each way, so the mean is the pixel holding it:
        // columns 49 to 51 give 50.
        const int mc = (mc0 + mc1) / 2, mr = (mr0 + mr1) / 2;
        for (int dr = -2; dr <= 2; ++dr)
          for (int dc = -2; dc <= 2; ++dc) {
            const int d2 = dr * dr + dc * dc;
            // In this 5 x 5 block only the squared distances 4 and 5 pass, which makes a ring of
            // 12 pixels. The ring may cross the picture's border, hence the bounds tests.
            if (d2 >= 3 && d2 <= 5 && mc + dc >= 0 && mc + dc < c.Width() && mr + dr >= 0 && mr + dr < c.Height())
              c.Put(mc + dc, mr + dr, k.mark);
          }
      }
    }
}

void DrawGrid(Canvas& c, double metres, int colour) {
  if (metres <= 0) return;
  for (int r = 0; r < c.Height(); ++r)
    for (int col = 0; col < c.Width(); ++col) {
      // A pixel is on a line when its eastern neighbour falls in another grid square: with 100 m
      // squares and 10 m pixels from 0, column 9 (95 m) is marked because column 10 is at 105 m.
      // Lines lie at multiples of the spacing from the world's zero, not from the view's corner.
      const bool east = std::floor(c.X(col) / metres) != std::floor(c.X(col + 1) / metres);
      const bool south = std::floor(c.Z(r) / metres) != std::floor(c.Z(r + 1) / metres);
      // Drawing every second pixel keeps the lines faint and lets the ground show through.
      if ((east || south) && (col + r) % 2 == 0) c.Put(col, r, colour);
    }
}

void DrawFill(Canvas& c, const Fill& f) {
  for (int y = std::max(0, f.y); y < std::min(c.Height(), f.y + f.h); ++y) {
    int x0 = f.x, x1 = f.x + f.w;
    if (f.arrow) {
      // A triangle pointing right: full height at the left edge, a point at the right.
      const double t = (y - f.y + 0.5) / f.h;
      // For a box 10 wide and 4 high the rows are 3, 8, 8 and 3 pixels long.
      x1 = f.x + static_cast<int>(f.w * (1 - std::abs(2 * t - 1)) + 0.5);
    }
    for (int x = std::max(0, x0); x < std::min(c.Width(), x1); ++x) c.Put(x, y, f.colour);
  }
}

bool Fail(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
  return false;
}

}  // namespace

void AreaPixel(const AreaView& a, double x, double z, int& column, int& row) {
  const auto unit = [&](double metres, double origin) {
    // Truncates twice, first to whole metres and then to whole map units: at scale 5803, 81 m from
    // the origin is 39.55 units and counts as 39.
    return static_cast<std::int64_t>(std::trunc((std::trunc(metres) - origin) * a.scale / MAP_UNIT_METRES));
  };
  const std::int64_t mx = unit(x, a.originX), my = unit(z, a.originZ);
  // Floor, not integer division, so map unit -1 falls in column -1 instead of 0. Nothing is
  // clipped here; a point off the area gives a pixel off the picture.
  column = static_cast<int>(std::floor(static_cast<double>(mx) / UNITS_PER_PIXEL));
  row = static_cast<int>(std::floor(static_cast<double>(a.mapHeight - my) / UNITS_PER_PIXEL));
}

// On failure returns false with the reason in why, and leaves out as it was, since nothing is
// written to it before the source has passed every check.
bool DrawMap(std::istream& in, const std::string& sourceDir, MapPicture& out, std::string* why) {
  View view;
  Colours colours;
  std::vector<mkland::LandSource> lands;
  std::vector<Fill> fills;
  double grid = 0;
  bool havePalette = false;
  mkgfx::Rgb rgb{};
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream s(line);
    std::string key;
    if (!(s >> key)) continue;
    const std::string at = "line " + std::to_string(lineNo) + ": ";
    if (key == "palette" || key == "land") {
      std::string name;
      if (!(s >> name)) return Fail(why, at + key + " <file>");
      std::ifstream f(name.front() == '/' ? name : sourceDir + "/" + name);
      if (!f) return Fail(why, at + "cannot read " + name);
      std::string sub;
      if (key == "palette") {
        if (!mkgfx::ReadPalette(f, rgb, &sub)) return Fail(why, name + ": " + sub);
        havePalette = true;
      } else {
        if (!view.set) return Fail(why, at + "land before the view (area or view)");
        lands.emplace_back();
        if (!mkland::ReadLandSource(f, lands.back(), &sub)) return Fail(why, name + ": " + sub);
      }
    } else if (key == "area") {
      double ox, oz;
      int scale, w, h;
      if (!(s >> ox >> oz >> scale >> w >> h) || scale <= 0 || w < UNITS_PER_PIXEL || h < UNITS_PER_PIXEL)
        return Fail(why, at + "area <X> <Z> <scale> <width> <height>");
      // The scale was checked above zero, so this division holds.
      const double unit = MAP_UNIT_METRES / scale;
      // The origin is the bottom-left corner while a view starts at the top, so the area's height
      // is added to reach north. Sizes round up: 52440 x 40280 units are 1311 x 1007 pixels, and
      // the width then becomes the even 1312.
      view = {true, ox, oz + h * unit, unit * UNITS_PER_PIXEL, unit * UNITS_PER_PIXEL,
              // Rows of chunky pictures are whole 16-bit words.
              ((w + UNITS_PER_PIXEL - 1) / UNITS_PER_PIXEL + 1) & ~1, (h + UNITS_PER_PIXEL - 1) / UNITS_PER_PIXEL};
    } else if (key == "view") {
      double west, north, across, down;
      int w, h;
      if (!(s >> west >> north >> across >> down >> w >> h) || across <= 0 || down <= 0 || w < 2 || w % 2 != 0 || h < 1)
        return Fail(why, at + "view <west> <north> <across> <down> <even width> <height>");
      view = {true, west, north, across / w, down / h, w, h};
    } else if (key == "colour") {
      std::string name;
      int index = -1;
      if (!(s >> name >> index) || index < 0 || index > 255) return Fail(why, at + "colour <name> <0-255>");
      // Maps each name to the member it sets, so a new colour needs a field in Colours and a line
      // here. A repeated colour line replaces the earlier value.
      static const std::map<std::string, int Colours::*> names = {
          {"country", &Colours::country}, {"hill", &Colours::hill},
          {"wood", &Colours::wood},       {"village", &Colours::village},
          {"roof", &Colours::roof},       {"water", &Colours::water},
          {"trench", &Colours::trench},   {"aerodrome", &Colours::aerodrome},
          {"edge", &Colours::edge},       {"mark", &Colours::mark},
          {"grid", &Colours::grid}};
      const auto it = names.find(name);
      if (it == names.end()) return Fail(why, at + "no colour named " + name);
      colours.*(it->second) = index;
    } else if (key == "grid") {
      if (!(s >> grid) || grid <= 0) return Fail(why, at + "grid <metres>");
    } else if (key == "rect" || key == "arrow") {
      Fill f;
      f.arrow = key == "arrow";
      if (!(s >> f.colour >> f.x >> f.y >> f.w >> f.h) || f.colour < 0 || f.colour > 255 || f.w <= 0 || f.h <= 0)
        return Fail(why, at + key + " <colour> <x> <y> <w> <h>");
      fills.push_back(f);
    } else {
      return Fail(why, at + "unknown command " + key);
    }
    std::string extra;
    // Leftover words are an error for every command, so a surplus number is reported instead of
    // silently dropped.
    if (s >> extra) return Fail(why, at + "unexpected \"" + extra + "\"");
  }
  if (!havePalette || !view.set) return Fail(why, "a map needs a palette and a view (area or view)");
  out.rgb.assign(rgb.begin(), rgb.end());
  Canvas canvas(view, out);
  // Has to come first, because it writes every pixel and would wipe out the other passes.
  DrawCountry(canvas, lands, colours);
  for (mkland::FeatureKind kind : {mkland::WOOD, mkland::VILLAGE, mkland::WATER, mkland::TRENCH, mkland::AERODROME})
    DrawShapes(canvas, lands, colours, kind);
  DrawGrid(canvas, grid, colours.grid);
  // Last, so that panels and arrows hide the grid; where fills overlap, the later line wins.
  for (const Fill& f : fills) DrawFill(canvas, f);
  return true;
}

std::vector<std::uint8_t> MapPictureFile(const MapPicture& map) {
  // Only bare pointers are passed on, so the map must hold its full pixels and palette, as it does
  // after a successful DrawMap.
  return mkgfx::PictureFile(map.width, map.height, 0, 0, map.rgb.data(), map.pixels.data());
}

}  // namespace mkmaps
