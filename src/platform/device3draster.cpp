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

namespace d3d::raster {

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

namespace {

struct Channel {
  int shift = 0, width = 0;
};

Channel ChannelOf(DWORD mask) {
  Channel c;
  if (mask == 0) return c;
  while ((mask & 1u) == 0) {
    mask >>= 1;
    ++c.shift;
  }
  while ((mask & 1u) != 0) {
    mask >>= 1;
    ++c.width;
  }
  return c;
}

// Widens a channel of `width` bits to 8 bits by repeating its top bits.
inline int Widen(std::uint32_t v, int width) {
  if (width <= 0) return 0;
  if (width >= 8) return static_cast<int>(v >> (width - 8)) & 255;
  if (width >= 4) return static_cast<int>((v << (8 - width)) | (v >> (2 * width - 8))) & 255;
  std::uint32_t out = v << (8 - width);
  for (int w = width; w < 8; w += width) out |= out >> width;
  return static_cast<int>(out & 255);
}

struct PixelFormat {
  Channel r, g, b, a;
  bool alpha = false;

  explicit PixelFormat(const dd::DDPIXELFORMAT& f)
      : r(ChannelOf(f.dwRBitMask)), g(ChannelOf(f.dwGBitMask)), b(ChannelOf(f.dwBBitMask)) {
    alpha = (f.dwFlags & dd::DDPF_ALPHAPIXELS) != 0 && f.dwRGBAlphaBitMask != 0;
    if (alpha) a = ChannelOf(f.dwRGBAlphaBitMask);
  }

  std::uint32_t Unpack(std::uint32_t p) const {  // -> 0xAARRGGBB
    const int rr = Widen((p >> r.shift) & ((1u << r.width) - 1), r.width);
    const int gg = Widen((p >> g.shift) & ((1u << g.width) - 1), g.width);
    const int bb = Widen((p >> b.shift) & ((1u << b.width) - 1), b.width);
    const int aa =
        alpha
            ? ((p >> a.shift) & ((1u << a.width) - 1)) != 0 ? Widen((p >> a.shift) & ((1u << a.width) - 1), a.width) : 0
            : 255;
    return static_cast<std::uint32_t>(aa) << 24 | static_cast<std::uint32_t>(rr) << 16 |
           static_cast<std::uint32_t>(gg) << 8 | static_cast<std::uint32_t>(bb);
  }

  std::uint16_t Pack(int rr, int gg, int bb) const {
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(rr) >> (8 - r.width)) << r.shift |
                                      (static_cast<std::uint32_t>(gg) >> (8 - g.width)) << g.shift |
                                      (static_cast<std::uint32_t>(bb) >> (8 - b.width)) << b.shift);
  }
};

inline int Clamp255(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<int>(v);
}

// A texel coordinate far outside the texture, or not a number at all (a
// texture coordinate divided by a vanishing w), is held within a range in
// which the conversion to an integer, the wrap arithmetic and the filter's
// second texel cannot overflow; a wrapped texture repeats long before that.
constexpr float kTexelLimit = 1 << 30;

inline float HeldTexelCoordinate(float f) {
  if (!(f == f)) return 0.0f;
  return std::clamp(f, -kTexelLimit, kTexelLimit);
}

inline bool DepthPasses(DWORD func, float z, float stored) {
  switch (func) {
    case D3DCMP_NEVER:
      return false;
    case D3DCMP_LESS:
      return z < stored;
    case D3DCMP_EQUAL:
      return z == stored;
    case D3DCMP_LESSEQUAL:
      return z <= stored;
    case D3DCMP_GREATER:
      return z > stored;
    case D3DCMP_NOTEQUAL:
      return z != stored;
    case D3DCMP_GREATEREQUAL:
      return z >= stored;
    default:
      return true;
  }
}

// One texture prepared for sampling.
struct Sampler {
  const Texture* t = nullptr;
  PixelFormat format;
  bool wrap = true;
  bool bilinear = false;
  bool pow2 = false;

  Sampler(const Texture* texture, const State& s)
      : t(texture), format(texture != nullptr ? texture->format : dd::DDPIXELFORMAT{}) {
    if (t == nullptr) return;
    wrap = s.values[D3DRENDERSTATE_TEXTUREADDRESS] != D3DTADDRESS_CLAMP;
    const DWORD mag = s.values[D3DRENDERSTATE_TEXTUREMAG];
    bilinear = mag == D3DFILTER_LINEAR || mag == D3DFILTER_MIPLINEAR || mag == D3DFILTER_LINEARMIPLINEAR ||
               mag == D3DFILTER_LINEARMIPNEAREST;
    pow2 = (t->width & (t->width - 1)) == 0 && (t->height & (t->height - 1)) == 0;
  }

  int WrapX(int x) const {
    const int w = t->width;
    if (wrap) {
      if (pow2) return x & (w - 1);
      x %= w;
      return x < 0 ? x + w : x;
    }
    return x < 0 ? 0 : (x >= w ? w - 1 : x);
  }
  int WrapY(int y) const {
    const int h = t->height;
    if (wrap) {
      if (pow2) return y & (h - 1);
      y %= h;
      return y < 0 ? y + h : y;
    }
    return y < 0 ? 0 : (y >= h ? h - 1 : y);
  }

  // Texel (x, y) as 0xAARRGGBB; false when it is keyed out.
  bool Fetch(int x, int y, std::uint32_t* out) const {
    const std::uint8_t* row = t->texels + static_cast<std::ptrdiff_t>(y) * t->pitch;
    std::uint32_t raw;
    if (t->bits == 8) {
      raw = row[x];
      *out = t->palette[raw];
    } else {
      std::uint16_t v;
      std::memcpy(&v, row + 2 * x, 2);
      raw = v;
      *out = format.Unpack(raw);
    }
    return !(t->keyed && raw >= t->keyLow && raw <= t->keyHigh);
  }

  // Texture colour at (u, v); false for a hole.
  bool Sample(float u, float v, std::uint32_t* out) const {
    const float fx = HeldTexelCoordinate(u * static_cast<float>(t->width));
    const float fy = HeldTexelCoordinate(v * static_cast<float>(t->height));
    if (!bilinear) {
      const int x = WrapX(static_cast<int>(std::floor(fx)));
      const int y = WrapY(static_cast<int>(std::floor(fy)));
      return Fetch(x, y, out);
    }
    const float gx = fx - 0.5f, gy = fy - 0.5f;
    const float bx = std::floor(gx), by = std::floor(gy);
    const float ax = gx - bx, ay = gy - by;
    const int x0 = static_cast<int>(bx), y0 = static_cast<int>(by);
    const int xs[2] = {WrapX(x0), WrapX(x0 + 1)};
    const int ys[2] = {WrapY(y0), WrapY(y0 + 1)};
    const float weights[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
    float acc[4] = {0, 0, 0, 0};
    float total = 0;
    bool nearestShown = true;
    const int nearest = (ax >= 0.5f ? 1 : 0) + (ay >= 0.5f ? 2 : 0);
    for (int i = 0; i < 4; ++i) {
      std::uint32_t c;
      const bool shown = Fetch(xs[i & 1], ys[i >> 1], &c);
      if (i == nearest) nearestShown = shown;
      if (!shown) continue;
      const float w = weights[i];
      acc[0] += w * static_cast<float>(c >> 24);
      acc[1] += w * static_cast<float>((c >> 16) & 255);
      acc[2] += w * static_cast<float>((c >> 8) & 255);
      acc[3] += w * static_cast<float>(c & 255);
      total += w;
    }
    if (!nearestShown || total <= 0.0f) return false;
    const float k = 1.0f / total;
    *out = static_cast<std::uint32_t>(Clamp255(acc[0] * k + 0.5f)) << 24 |
           static_cast<std::uint32_t>(Clamp255(acc[1] * k + 0.5f)) << 16 |
           static_cast<std::uint32_t>(Clamp255(acc[2] * k + 0.5f)) << 8 |
           static_cast<std::uint32_t>(Clamp255(acc[3] * k + 0.5f));
    return true;
  }
};

// Everything that is fixed for one primitive.
struct Pipeline {
  const Target& target;
  const State& state;
  PixelFormat out;
  Sampler sampler;
  bool depthTest, depthWrite, fog, blend;
  DWORD depthFunc, mapBlend, srcBlend, destBlend;
  int fogR, fogG, fogB;

  Pipeline(const Target& tg, const State& s) : target(tg), state(s), out(tg.format), sampler(s.texture, s) {
    depthTest = tg.depth != nullptr && s.values[D3DRENDERSTATE_ZENABLE] != 0;
    depthWrite = depthTest && s.values[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    depthFunc = s.values[D3DRENDERSTATE_ZFUNC];
    fog = s.values[D3DRENDERSTATE_FOGENABLE] != 0;
    blend = s.values[D3DRENDERSTATE_BLENDENABLE] != 0;
    mapBlend = s.values[D3DRENDERSTATE_TEXTUREMAPBLEND];
    srcBlend = s.values[D3DRENDERSTATE_SRCBLEND];
    destBlend = s.values[D3DRENDERSTATE_DESTBLEND];
    const DWORD fc = s.values[D3DRENDERSTATE_FOGCOLOR];
    fogR = static_cast<int>((fc >> 16) & 255);
    fogG = static_cast<int>((fc >> 8) & 255);
    fogB = static_cast<int>(fc & 255);
  }

  static int Factor(DWORD f, int channel, int srcC, int srcA, int dstC) {
    switch (f) {
      case D3DBLEND_ZERO:
        return 0;
      case D3DBLEND_ONE:
        return 255;
      case D3DBLEND_SRCCOLOR:
        return srcC;
      case D3DBLEND_INVSRCCOLOR:
        return 255 - srcC;
      case D3DBLEND_SRCALPHA:
        return srcA;
      case D3DBLEND_INVSRCALPHA:
        return 255 - srcA;
      case D3DBLEND_DESTALPHA:
        return 255;  // the target keeps no alpha
      case D3DBLEND_INVDESTALPHA:
        return 0;
      case D3DBLEND_DESTCOLOR:
        return dstC;
      case D3DBLEND_INVDESTCOLOR:
        return 255 - dstC;
      default:
        (void)channel;
        return 255;
    }
  }

  // One pixel: colour channels 0..255 as floats, fog 0..255, texture coordinates.
  void Pixel(int x, int y, float z, float r, float g, float b, float a, float f, float u, float v) {
    float* depth = nullptr;
    if (depthTest) {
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
          cr = (tr * ta + cr * (255 - ta)) / 255;
          cg = (tg * ta + cg * (255 - ta)) / 255;
          cb = (tb * ta + cb * (255 - ta)) / 255;
          break;
        case D3DTBLEND_MODULATEALPHA:
          cr = tr * cr / 255, cg = tg * cg / 255, cb = tb * cb / 255, ca = ta * ca / 255;
          break;
        default:  // MODULATE: the texture's alpha when it has one
          cr = tr * cr / 255, cg = tg * cg / 255, cb = tb * cb / 255;
          if (sampler.t->bits == 16 && sampler.format.alpha) ca = ta;
          break;
      }
    }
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
      cr = std::min(255, (cr * Factor(srcBlend, 0, cr, ca, dr) + dr * Factor(destBlend, 0, cr, ca, dr)) / 255);
      cg = std::min(255, (cg * Factor(srcBlend, 1, cg, ca, dg) + dg * Factor(destBlend, 1, cg, ca, dg)) / 255);
      cb = std::min(255, (cb * Factor(srcBlend, 2, cb, ca, db) + db * Factor(destBlend, 2, cb, ca, db)) / 255);
    }
    const std::uint16_t packed = out.Pack(cr, cg, cb);
    std::memcpy(p, &packed, 2);
    if (depthWrite) *depth = z;
  }
};

inline float ChannelOf(D3DCOLOR c, int shift) { return static_cast<float>((c >> shift) & 255); }

// An attribute as a plane over the screen.
struct Plane {
  float at0 = 0, dx = 0, dy = 0;  // value at (x0, y0) and gradients
};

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
  double enter = static_cast<double>(lo - 1 - from) * steps / delta;
  double leave = static_cast<double>(hi + 1 - from) * steps / delta;
  if (delta < 0) std::swap(enter, leave);
  const double end = *last + 1.0;
  *first = std::max(*first, static_cast<int>(std::clamp(std::floor(enter), -1.0, end)));
  *last = std::min(*last, static_cast<int>(std::clamp(std::ceil(leave), -1.0, end)));
  return *first <= *last;
}

}  // namespace

void DrawTriangle(const Target& target, const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b,
                  const D3DTLVERTEX& c) {
  if (!Finite(a) || !Finite(b) || !Finite(c)) return;
  const D3DTLVERTEX* v[3] = {&a, &b, &c};
  for (const D3DTLVERTEX* p : v)
    if (std::fabs(p->sx) > kCoordinateLimit || std::fabs(p->sy) > kCoordinateLimit) return;
  const DWORD fill = state.values[D3DRENDERSTATE_FILLMODE];
  if (fill == D3DFILL_POINT) {
    for (const D3DTLVERTEX* p : v) DrawPoint(target, state, *p);
    return;
  }
  if (fill == D3DFILL_WIREFRAME) {
    DrawLine(target, state, a, b);
    DrawLine(target, state, b, c);
    DrawLine(target, state, c, a);
    return;
  }
  const double x0 = a.sx, y0 = a.sy;
  const double e1x = b.sx - x0, e1y = b.sy - y0, e2x = c.sx - x0, e2y = c.sy - y0;
  const double area = e1x * e2y - e2x * e1y;  // > 0: clockwise on the screen
  if (area == 0.0) return;
  const DWORD cull = state.values[D3DRENDERSTATE_CULLMODE];
  if ((cull == D3DCULL_CCW && area < 0) || (cull == D3DCULL_CW && area > 0)) return;

  Pipeline pipe(target, state);
  const bool textured = state.texture != nullptr;
  const bool perspective =
      textured && state.values[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0 && a.rhw > 0 && b.rhw > 0 && c.rhw > 0;
  const bool flat = state.values[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;

  // Attributes: z, r, g, b, a, fog, u (or u*w), v (or v*w), w.
  constexpr int kAttributes = 9;
  float values[3][kAttributes];
  for (int i = 0; i < 3; ++i) {
    const D3DTLVERTEX& p = *v[i];
    const D3DTLVERTEX& shade = flat ? a : p;
    const float w = perspective ? p.rhw : 1.0f;
    values[i][0] = p.sz;
    values[i][1] = ChannelOf(shade.color, 16);
    values[i][2] = ChannelOf(shade.color, 8);
    values[i][3] = ChannelOf(shade.color, 0);
    values[i][4] = ChannelOf(shade.color, 24);
    values[i][5] = ChannelOf(shade.specular, 24);
    values[i][6] = p.tu * w;
    values[i][7] = p.tv * w;
    values[i][8] = w;
  }
  Plane planes[kAttributes];
  const double inv = 1.0 / area;
  for (int k = 0; k < kAttributes; ++k) {
    const double d1 = values[1][k] - values[0][k], d2 = values[2][k] - values[0][k];
    planes[k].at0 = values[0][k];
    planes[k].dx = static_cast<float>((d1 * e2y - d2 * e1y) * inv);
    planes[k].dy = static_cast<float>((d2 * e1x - d1 * e2x) * inv);
  }

  // Edge functions, positive inside.
  struct Edge {
    double A, B, C;
  } edges[3];
  const double sign = area > 0 ? 1.0 : -1.0;
  for (int i = 0; i < 3; ++i) {
    const D3DTLVERTEX& p = *v[i];
    const D3DTLVERTEX& q = *v[(i + 1) % 3];
    // E(x, y) = (x - px)(qy - py) - (y - py)(qx - px), flipped so the third vertex is inside.
    const double A = -(static_cast<double>(q.sy) - p.sy) * sign;
    const double B = (static_cast<double>(q.sx) - p.sx) * sign;
    edges[i] = {A, B, -(A * p.sx + B * p.sy)};
  }

  double minY = std::min({static_cast<double>(a.sy), static_cast<double>(b.sy), static_cast<double>(c.sy)});
  double maxY = std::max({static_cast<double>(a.sy), static_cast<double>(b.sy), static_cast<double>(c.sy)});
  int yStart = std::max(target.clipTop, static_cast<int>(std::ceil(minY)));
  int yEnd = std::min(target.clipBottom - 1, static_cast<int>(std::floor(maxY)));
  for (int y = yStart; y <= yEnd; ++y) {
    double left = -1e30, right = 1e30;
    bool leftIn = true, rightIn = true, empty = false;
    for (const Edge& e : edges) {
      const double rest = e.B * y + e.C;
      if (e.A == 0.0) {
        // A horizontal edge: a top edge (inside below) keeps its own row.
        if (rest < 0 || (rest == 0 && !(e.B > 0))) empty = true;
        continue;
      }
      const double x = -rest / e.A;
      if (e.A > 0) {  // inside to the right: a left edge, its pixels included
        if (x > left || (x == left && leftIn)) {
          left = x;
          leftIn = true;
        }
      } else {  // a right edge: its pixels excluded
        if (x < right || (x == right && rightIn)) {
          right = x;
          rightIn = false;
        }
      }
    }
    if (empty) continue;
    int xs = static_cast<int>(std::ceil(std::max(left, -1e9)));
    if (!leftIn && xs == left) ++xs;
    int xe = static_cast<int>(std::floor(std::min(right, 1e9)));
    if (!rightIn && xe == right) --xe;
    xs = std::max(xs, target.clipLeft);
    xe = std::min(xe, target.clipRight - 1);
    if (xs > xe) continue;

    const float fx = static_cast<float>(xs - x0), fy = static_cast<float>(y - y0);
    float at[kAttributes];
    for (int k = 0; k < kAttributes; ++k) at[k] = planes[k].at0 + planes[k].dx * fx + planes[k].dy * fy;
    for (int x = xs; x <= xe; ++x) {
      float u = at[6], tv = at[7];
      if (perspective && at[8] > 0) {
        const float w = 1.0f / at[8];
        u *= w;
        tv *= w;
      }
      pipe.Pixel(x, y, at[0], at[1], at[2], at[3], at[4], at[5], u, tv);
      for (int k = 0; k < kAttributes; ++k) at[k] += planes[k].dx;
    }
  }
}

void DrawLine(const Target& target, const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b) {
  if (!Finite(a) || !Finite(b)) return;
  if (std::fabs(a.sx) > kCoordinateLimit || std::fabs(a.sy) > kCoordinateLimit || std::fabs(b.sx) > kCoordinateLimit ||
      std::fabs(b.sy) > kCoordinateLimit)
    return;
  Pipeline pipe(target, state);
  const int x0 = static_cast<int>(std::floor(a.sx + 0.5f)), y0 = static_cast<int>(std::floor(a.sy + 0.5f));
  const int x1 = static_cast<int>(std::floor(b.sx + 0.5f)), y1 = static_cast<int>(std::floor(b.sy + 0.5f));
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  const int count = state.values[D3DRENDERSTATE_LASTPIXEL] != 0 ? std::max(steps, 1) : steps + 1;
  int first = 0, last = count - 1;
  if (steps != 0 && (!StepsInside(x0, x1 - x0, steps, target.clipLeft, target.clipRight - 1, &first, &last) ||
                     !StepsInside(y0, y1 - y0, steps, target.clipTop, target.clipBottom - 1, &first, &last)))
    return;
  const bool flat = state.values[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
  const D3DTLVERTEX& e = flat ? a : b;
  for (int i = first; i <= last; ++i) {
    const float t = steps == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(steps);
    const int x = steps == 0 ? x0 : x0 + static_cast<int>(std::lround(static_cast<double>(x1 - x0) * i / steps));
    const int y = steps == 0 ? y0 : y0 + static_cast<int>(std::lround(static_cast<double>(y1 - y0) * i / steps));
    if (x < target.clipLeft || x >= target.clipRight || y < target.clipTop || y >= target.clipBottom) continue;
    auto mix = [t](float p, float q) { return p + (q - p) * t; };
    pipe.Pixel(x, y, mix(a.sz, b.sz), mix(ChannelOf(a.color, 16), ChannelOf(e.color, 16)),
               mix(ChannelOf(a.color, 8), ChannelOf(e.color, 8)), mix(ChannelOf(a.color, 0), ChannelOf(e.color, 0)),
               mix(ChannelOf(a.color, 24), ChannelOf(e.color, 24)),
               mix(ChannelOf(a.specular, 24), ChannelOf(e.specular, 24)), mix(a.tu, b.tu), mix(a.tv, b.tv));
  }
}

void DrawPoint(const Target& target, const State& state, const D3DTLVERTEX& v) {
  if (!Finite(v) || std::fabs(v.sx) > kCoordinateLimit || std::fabs(v.sy) > kCoordinateLimit) return;
  const int x = static_cast<int>(std::floor(v.sx + 0.5f)), y = static_cast<int>(std::floor(v.sy + 0.5f));
  if (x < target.clipLeft || x >= target.clipRight || y < target.clipTop || y >= target.clipBottom) return;
  Pipeline pipe(target, state);
  pipe.Pixel(x, y, v.sz, ChannelOf(v.color, 16), ChannelOf(v.color, 8), ChannelOf(v.color, 0), ChannelOf(v.color, 24),
             ChannelOf(v.specular, 24), v.tu, v.tv);
}

}  // namespace d3d::raster
