// The device's rasteriser: triangles, lines and points of pre-transformed
// vertices into a 16-bit surface, with the pixel pipeline of the execute-
// buffer device (Z test, texture, texture blend, fog, alpha blend, write).
//
// Pixel centres sit on integer coordinates; a pixel on a shared edge belongs
// to the triangle for which the edge is a left or top edge, so a mesh covers
// every pixel once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/device3d.h"
#include "platform/device3draster.h"

namespace d3d::raster {

// The array's own initialiser leaves every state not set here at 0, so perspective-correct
// texturing, for one, starts off. The states set here are those whose starting value is something
// else, such as the blend factors ONE and ZERO, which replace the old pixel.
State::State() {
  values[D3DRENDERSTATE_TEXTUREADDRESS] = D3DTADDRESS_WRAP;
  values[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
  values[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
  values[D3DRENDERSTATE_ZWRITEENABLE] = 1;
  values[D3DRENDERSTATE_LASTPIXEL] = 1;
  values[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
  values[D3DRENDERSTATE_TEXTUREMIN] = D3DFILTER_NEAREST;
  values[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
  values[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
  values[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
  values[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
  values[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
  values[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
}

using namespace detail;

// Takes colours, alpha and fog as floats on a 0 to 255 scale, and u and v with any perspective
// division already done. It does not check x and y, so callers must clip to the target first. The
// depth test and the colour key both return before anything is written, so a hidden pixel or a
// hole leaves colour and depth as they were.
void Pipeline::Pixel(int x, int y, float z, float r, float g, float b, float a, float f, float u, float v) const {
  float* depth = nullptr;
  if (depthTest) {
    // Depth rows are target.width floats apart, unlike pixel rows, which are pitch bytes apart.
    depth = target.depth + static_cast<std::ptrdiff_t>(y) * target.width + x;
    if (!DepthPasses(depthFunc, z, *depth)) return;
  }
  int cr = Clamp255(r), cg = Clamp255(g), cb = Clamp255(b), ca = Clamp255(a);
  if (sampler.t != nullptr) {
    std::uint32_t t;
    if (!sampler.Sample(u, v, &t)) return;  // a colour-keyed hole
    const int ta = static_cast<int>(t >> 24), tr = static_cast<int>((t >> 16) & 255),
              tg = static_cast<int>((t >> 8) & 255), tb = static_cast<int>(t & 255);
    switch (mapBlend) {
      case D3DTBLEND_DECAL:
      case D3DTBLEND_COPY:
        cr = tr, cg = tg, cb = tb, ca = ta;
        break;
      case D3DTBLEND_DECALALPHA:
        // Texture alpha weighs texel against vertex colour: texel 200 with alpha 64 over vertex
        // 100 gives (200 * 64 + 100 * 191) / 255 = 125. The alpha passed on to the blend stays the
        // vertex's.
        cr = (tr * ta + cr * (255 - ta)) / 255;
        cg = (tg * ta + cg * (255 - ta)) / 255;
        cb = (tb * ta + cb * (255 - ta)) / 255;
        break;
      case D3DTBLEND_MODULATEALPHA:
        cr = tr * cr / 255, cg = tg * cg / 255, cb = tb * cb / 255, ca = ta * ca / 255;
        break;
      default:  // MODULATE: the texture's alpha when it has one
        cr = tr * cr / 255, cg = tg * cg / 255, cb = tb * cb / 255;
        // Here the texture's alpha replaces the vertex alpha, where MODULATEALPHA multiplies the
        // two.
        if (ModulateTakesTextureAlpha()) ca = ta;
        break;
    }
  }
  // A factor of 255 keeps the colour and 0 gives pure fog colour. Fog comes before the alpha
  // blend, so only the source is fogged and not what is already in the surface.
  if (fog) {
    const int k = Clamp255(f);
    cr = (cr * k + fogR * (255 - k)) / 255;
    cg = (cg * k + fogG * (255 - k)) / 255;
    cb = (cb * k + fogB * (255 - k)) / 255;
  }
  auto* p = reinterpret_cast<std::uint16_t*>(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch) + x;
  if (blend) {
    std::uint16_t old;
    std::memcpy(&old, p, 2);
    const std::uint32_t d = out.Unpack(old);
    const int dr = static_cast<int>((d >> 16) & 255), dg = static_cast<int>((d >> 8) & 255),
              db = static_cast<int>(d & 255);
    // The two weighted terms can add up to more than 255: with both factors at 255, source 200 and
    // target 100 give 300, which is capped. Each line reads just its own channel and ca, so
    // overwriting cr does not disturb green and blue.
    cr = std::min(255, (cr * Factor(srcBlend, cr, ca, dr) + dr * Factor(destBlend, cr, ca, dr)) / 255);
    cg = std::min(255, (cg * Factor(srcBlend, cg, ca, dg) + dg * Factor(destBlend, cg, ca, dg)) / 255);
    cb = std::min(255, (cb * Factor(srcBlend, cb, ca, db) + db * Factor(destBlend, cb, ca, db)) / 255);
  }
  const std::uint16_t packed = out.Pack(cr, cg, cb);
  std::memcpy(p, &packed, 2);
  // Needs depthTest as well, since depth is null without it.
  if (depthWrite) *depth = z;
}

namespace {

inline float ColourChannel(D3DCOLOR c, int shift) { return static_cast<float>((c >> shift) & 255); }

// Infinities and NaNs must be stopped here, because converting them to int later is undefined.
// Colours are integers and need no check.
bool Finite(const D3DTLVERTEX& v) {
  return std::isfinite(v.sx) && std::isfinite(v.sy) && std::isfinite(v.sz) && std::isfinite(v.rhw) &&
         std::isfinite(v.tu) && std::isfinite(v.tv);
}

// Keeps coordinates far outside any surface from losing all precision.
constexpr float kCoordinateLimit = 1.0e6f;

// Narrows the steps first .. last of a line whose coordinate runs from `from`
// by `delta` over `steps` steps (rounded to the nearest pixel at each step) to
// those that can fall in lo .. hi; false when none can. The bounds keep a
// pixel's margin, so every step that lands inside stays in the range: a line
// from far outside crosses the target without walking the miles before it.
bool StepsInside(int from, int delta, int steps, int lo, int hi, int* first, int* last) {
  if (hi < lo) return false;
  if (delta == 0) return from >= lo && from <= hi;
  // Solves for the steps where the line is one pixel outside either bound. From -1000 by 2000 in
  // 2000 steps against 0 .. 639, enter is 999 and leave 1640.
  double enter = static_cast<double>(lo - 1 - from) * steps / delta;
  double leave = static_cast<double>(hi + 1 - from) * steps / delta;
  // A line running towards smaller coordinates meets hi first.
  if (delta < 0) std::swap(enter, leave);
  // The quotients can exceed the int range, so they are clamped as doubles before the cast. The
  // limits -1 and last + 1 lie just outside the steps, so a line that misses still ends with first
  // > last.
  const double end = *last + 1.0;
  *first = std::max(*first, static_cast<int>(std::clamp(std::floor(enter), -1.0, end)));
  *last = std::min(*last, static_cast<int>(std::clamp(std::ceil(leave), -1.0, end)));
  return *first <= *last;
}

}  // namespace

namespace detail {

// Returns false when there is nothing to draw: no area, culled, or no row inside the clip. The
// corners must have passed Drawable, or the row casts could overflow.
bool SetUp(const Target& target, const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c,
           TriangleSetup* out) {
  const D3DTLVERTEX* v[3] = {&a, &b, &c};
  const double x0 = a.sx, y0 = a.sy;
  const double e1x = b.sx - x0, e1y = b.sy - y0, e2x = c.sx - x0, e2y = c.sy - y0;
  // With y pointing down, (0,0), (10,0), (0,10) gives 10 * 10 - 0 * 0 = 100, clockwise.
  const double area = e1x * e2y - e2x * e1y;  // > 0: clockwise on the screen
  if (area == 0.0) return false;
  const DWORD cull = state.values[D3DRENDERSTATE_CULLMODE];
  if ((cull == D3DCULL_CCW && area < 0) || (cull == D3DCULL_CW && area > 0)) return false;

  const bool textured = state.texture != nullptr;
  // One corner with rhw at or below 0 turns the whole triangle to plain linear texturing.
  const bool perspective =
      textured && state.values[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0 && a.rhw > 0 && b.rhw > 0 && c.rhw > 0;
  const bool flat = state.values[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;

  float values[3][kAttributes];
  for (int i = 0; i < 3; ++i) {
    const D3DTLVERTEX& p = *v[i];
    // Flat shading takes colour and fog from the first vertex; depth and texture coordinates still
    // vary.
    const D3DTLVERTEX& shade = flat ? a : p;
    const float w = perspective ? p.rhw : 1.0f;
    values[i][kZ] = p.sz;
    values[i][kR] = ColourChannel(shade.color, 16);
    values[i][kG] = ColourChannel(shade.color, 8);
    values[i][kB] = ColourChannel(shade.color, 0);
    values[i][kA] = ColourChannel(shade.color, 24);
    values[i][kFog] = ColourChannel(shade.specular, 24);
    // u / w is linear across the screen where u is not, so the product with rhw is interpolated
    // and ScalarRow divides it out per pixel.
    values[i][kU] = p.tu * w;
    values[i][kV] = p.tv * w;
    values[i][kW] = w;
  }
  const double inv = 1.0 / area;
  // Solves each attribute's plane from its differences along the two edges from a. For corners
  // (0,0), (10,0), (0,10) with values 0, 255, 0, dx is 255 * 10 / 100 = 25.5 and dy is 0. The
  // signed area makes this hold for both windings.
  for (int k = 0; k < kAttributes; ++k) {
    const double d1 = values[1][k] - values[0][k], d2 = values[2][k] - values[0][k];
    out->planes[k].at0 = values[0][k];
    out->planes[k].dx = static_cast<float>((d1 * e2y - d2 * e1y) * inv);
    out->planes[k].dy = static_cast<float>((d2 * e1x - d1 * e2x) * inv);
  }

  // Edge functions, positive inside.
  const double sign = area > 0 ? 1.0 : -1.0;
  for (int i = 0; i < 3; ++i) {
    const D3DTLVERTEX& p = *v[i];
    const D3DTLVERTEX& q = *v[(i + 1) % 3];
    // E(x, y) = (x - px)(qy - py) - (y - py)(qx - px), flipped so the third vertex is inside.
    const double A = -(static_cast<double>(q.sy) - p.sy) * sign;
    const double B = (static_cast<double>(q.sx) - p.sx) * sign;
    out->edges[i] = {A, B, -(A * p.sx + B * p.sy)};
  }
  out->x0 = x0;
  out->y0 = y0;
  out->perspective = perspective;

  const double minY = std::min({static_cast<double>(a.sy), static_cast<double>(b.sy), static_cast<double>(c.sy)});
  const double maxY = std::max({static_cast<double>(a.sy), static_cast<double>(b.sy), static_cast<double>(c.sy)});
  // Rows are those whose integer centre lies between the extremes: 2.3 to 7.9 gives 3 to 7. yEnd
  // is inclusive, while clipBottom is not.
  out->yStart = std::max(target.clipTop, static_cast<int>(std::ceil(minY)));
  out->yEnd = std::min(target.clipBottom - 1, static_cast<int>(std::floor(maxY)));
  return out->yStart <= out->yEnd;
}

// Draws xs to xe inclusive and steps `at` in place, so the caller's values are used up. The
// batch's faster paths must give the same bytes, so a change in this arithmetic has to be matched
// there.
void ScalarRow(const Pipeline& pipe, const TriangleSetup& t, int y, int xs, int xe, float at[kAttributes]) {
  for (int x = xs; x <= xe; ++x) {
    float u = at[kU], tv = at[kV];
    // The interpolated w can round down to 0 near an edge even when every corner is positive; the
    // test avoids dividing by it.
    if (t.perspective && at[kW] > 0) {
      const float w = 1.0f / at[kW];
      u *= w;
      tv *= w;
    }
    pipe.Pixel(x, y, at[kZ], at[kR], at[kG], at[kB], at[kA], at[kFog], u, tv);
    for (int k = 0; k < kAttributes; ++k) at[k] += t.planes[k].dx;
  }
}

// An unfit corner drops the whole triangle; it is not clipped to the limit.
bool Drawable(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
  for (const D3DTLVERTEX* p : {&a, &b, &c})
    if (!Finite(*p) || std::fabs(p->sx) > kCoordinateLimit || std::fabs(p->sy) > kCoordinateLimit) return false;
  return true;
}

// Returns true when the fill mode was handled here and no solid fill should follow. It runs before
// SetUp, so culling does not apply to points and wireframes. Under flat shading each side takes
// the colour of its own start vertex.
bool DrawOutline(const Target& target, const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b,
                 const D3DTLVERTEX& c) {
  const DWORD fill = state.values[D3DRENDERSTATE_FILLMODE];
  if (fill == D3DFILL_POINT) {
    for (const D3DTLVERTEX* p : {&a, &b, &c}) DrawPoint(target, state, *p);
    return true;
  }
  if (fill == D3DFILL_WIREFRAME) {
    DrawLine(target, state, a, b);
    DrawLine(target, state, b, c);
    DrawLine(target, state, c, a);
    return true;
  }
  return false;
}

}  // namespace detail

void DrawTriangle(const Target& target, const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b,
                  const D3DTLVERTEX& c) {
  if (!Drawable(a, b, c) || DrawOutline(target, state, a, b, c)) return;
  TriangleSetup t;
  if (!SetUp(target, state, a, b, c, &t)) return;
  // Built once per triangle, after SetUp has ruled out those with nothing to draw.
  const Pipeline pipe(target, state);
  for (int y = t.yStart; y <= t.yEnd; ++y) {
    int xs, xe;
    float at[kAttributes];
    if (RowSpan(t, target, y, &xs, &xe, at)) ScalarRow(pipe, t, y, xs, xe, at);
  }
}

// Walks one pixel per step along the longer axis, rounding the other. Depth, colour, fog and
// texture coordinates are mixed linearly, with no perspective correction.
void DrawLine(const Target& target, const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b) {
  if (!Finite(a) || !Finite(b)) return;
  if (std::fabs(a.sx) > kCoordinateLimit || std::fabs(a.sy) > kCoordinateLimit || std::fabs(b.sx) > kCoordinateLimit ||
      std::fabs(b.sy) > kCoordinateLimit)
    return;
  Pipeline pipe(target, state);
  const int x0 = static_cast<int>(std::floor(a.sx + 0.5f)), y0 = static_cast<int>(std::floor(a.sy + 0.5f));
  const int x1 = static_cast<int>(std::floor(b.sx + 0.5f)), y1 = static_cast<int>(std::floor(b.sy + 0.5f));
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  // A nonzero LASTPIXEL leaves the end pixel out, so joined lines do not draw their shared corner
  // twice, which would show when blending. A line within one pixel still draws it.
  const int count = state.values[D3DRENDERSTATE_LASTPIXEL] != 0 ? std::max(steps, 1) : steps + 1;
  int first = 0, last = count - 1;
  // The second call narrows the range left by the first, so only steps near the target on both
  // axes remain.
  if (steps != 0 && (!StepsInside(x0, x1 - x0, steps, target.clipLeft, target.clipRight - 1, &first, &last) ||
                     !StepsInside(y0, y1 - y0, steps, target.clipTop, target.clipBottom - 1, &first, &last)))
    return;
  const bool flat = state.values[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
  const D3DTLVERTEX& e = flat ? a : b;
  for (int i = first; i <= last; ++i) {
    // Position and mix come from i counted from the line's true start, not from `first`, so
    // clipping does not shift pixels or colours.
    const float t = steps == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(steps);
    const int x = steps == 0 ? x0 : x0 + static_cast<int>(std::lround(static_cast<double>(x1 - x0) * i / steps));
    const int y = steps == 0 ? y0 : y0 + static_cast<int>(std::lround(static_cast<double>(y1 - y0) * i / steps));
    // Still needed, because StepsInside keeps a margin of a pixel on each side.
    if (x < target.clipLeft || x >= target.clipRight || y < target.clipTop || y >= target.clipBottom) continue;
    auto mix = [t](float p, float q) { return p + (q - p) * t; };
    pipe.Pixel(x, y, mix(a.sz, b.sz), mix(ColourChannel(a.color, 16), ColourChannel(e.color, 16)),
               mix(ColourChannel(a.color, 8), ColourChannel(e.color, 8)),
               mix(ColourChannel(a.color, 0), ColourChannel(e.color, 0)),
               mix(ColourChannel(a.color, 24), ColourChannel(e.color, 24)),
               mix(ColourChannel(a.specular, 24), ColourChannel(e.specular, 24)), mix(a.tu, b.tu), mix(a.tv, b.tv));
  }
}

void DrawPoint(const Target& target, const State& state, const D3DTLVERTEX& v) {
  if (!Finite(v) || std::fabs(v.sx) > kCoordinateLimit || std::fabs(v.sy) > kCoordinateLimit) return;
  // Rounds to the nearest pixel centre, halves upwards: 2.5 becomes 3 and -0.5 becomes 0.
  const int x = static_cast<int>(std::floor(v.sx + 0.5f)), y = static_cast<int>(std::floor(v.sy + 0.5f));
  if (x < target.clipLeft || x >= target.clipRight || y < target.clipTop || y >= target.clipBottom) return;
  Pipeline pipe(target, state);
  pipe.Pixel(x, y, v.sz, ColourChannel(v.color, 16), ColourChannel(v.color, 8), ColourChannel(v.color, 0),
             ColourChannel(v.color, 24), ColourChannel(v.specular, 24), v.tu, v.tv);
}

}  // namespace d3d::raster
