// The rasteriser's insides, shared by the reference pixel loop
// (device3draster.cpp), the wide span loops (device3drasterwide.cpp) and the
// banded, threaded batch (device3drasterbatch.cpp).
//
// The reference is the plain per-pixel code; every other path must give the
// same bytes: the wide loops do the same float operations in the same order
// for each pixel, only on several pixels at once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/device3d.h"

namespace d3d::raster::detail {

struct Channel {
  int shift = 0, width = 0;
};

inline Channel ChannelOf(DWORD mask) {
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

  // The raw texel at (x, y): a palette index or a 16-bit value.
  std::uint32_t Raw(int x, int y) const {
    const std::uint8_t* row = t->texels + static_cast<std::ptrdiff_t>(y) * t->pitch;
    if (t->bits == 8) return row[x];
    std::uint16_t v;
    std::memcpy(&v, row + 2 * x, 2);
    return v;
  }
  bool Keyed(std::uint32_t raw) const { return t->keyed && raw >= t->keyLow && raw <= t->keyHigh; }

  // Texel (x, y) as 0xAARRGGBB; false when it is keyed out.
  bool Fetch(int x, int y, std::uint32_t* out) const {
    const std::uint32_t raw = Raw(x, y);
    *out = t->bits == 8 ? t->palette[raw] : format.Unpack(raw);
    return !Keyed(raw);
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

// Everything that is fixed for one primitive's state.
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

  // The texture's alpha replaces the vertex alpha under MODULATE.
  bool ModulateTakesTextureAlpha() const { return sampler.t->bits == 16 && sampler.format.alpha; }

  static int Factor(DWORD f, int srcC, int srcA, int dstC) {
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
        return 255;
    }
  }

  // One pixel: colour channels 0..255 as floats, fog 0..255, texture coordinates.
  void Pixel(int x, int y, float z, float r, float g, float b, float a, float f, float u, float v) const;
};

// The attributes a triangle interpolates: z, r, g, b, a, fog, u (or u*w), v (or v*w), w.
constexpr int kAttributes = 9;
enum Attribute { kZ = 0, kR, kG, kB, kA, kFog, kU, kV, kW };

// An attribute as a plane over the screen.
struct Plane {
  float at0 = 0, dx = 0, dy = 0;  // value at (x0, y0) and gradients
};

// A filled triangle after setup: what every row of it needs.
struct TriangleSetup {
  struct Edge {
    double A, B, C;
  } edges[3];
  Plane planes[kAttributes];
  double x0 = 0, y0 = 0;
  int yStart = 0, yEnd = -1;  // rows inside the clip rectangle, both included
  bool perspective = false;
};

// False when a vertex is not finite or lies too far out to draw.
bool Drawable(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c);
// Draws the triangle as points or lines when its fill mode asks for that; false for a solid fill.
bool DrawOutline(const Target& target, const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b,
                 const D3DTLVERTEX& c);

// Culls and sets up a filled triangle; false when it draws nothing (not
// finite, too far out, degenerate, culled, or wholly above or below the clip).
// Fill modes other than solid are the caller's.
bool SetUp(const Target& target, const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c,
           TriangleSetup* out);

// Row y of a set-up triangle: its first and last pixel inside the clip, and
// the attributes at the first; false when the row is empty.
inline bool RowSpan(const TriangleSetup& t, const Target& target, int y, int* xsOut, int* xeOut,
                    float at[kAttributes]) {
  double left = -1e30, right = 1e30;
  bool leftIn = true, rightIn = true;
  for (const TriangleSetup::Edge& e : t.edges) {
    const double rest = e.B * y + e.C;
    if (e.A == 0.0) {
      // A horizontal edge: a top edge (inside below) keeps its own row.
      if (rest < 0 || (rest == 0 && !(e.B > 0))) return false;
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
  int xs = static_cast<int>(std::ceil(std::max(left, -1e9)));
  if (!leftIn && xs == left) ++xs;
  int xe = static_cast<int>(std::floor(std::min(right, 1e9)));
  if (!rightIn && xe == right) --xe;
  xs = std::max(xs, target.clipLeft);
  xe = std::min(xe, target.clipRight - 1);
  if (xs > xe) return false;
  const float fx = static_cast<float>(xs - t.x0), fy = static_cast<float>(y - t.y0);
  for (int k = 0; k < kAttributes; ++k) at[k] = t.planes[k].at0 + t.planes[k].dx * fx + t.planes[k].dy * fy;
  *xsOut = xs;
  *xeOut = xe;
  return true;
}

// The reference row loop: one pixel at a time.
void ScalarRow(const Pipeline& pipe, const TriangleSetup& t, int y, int xs, int xe, float at[kAttributes]);

// The wide row loops; each gives the reference's bytes.
enum class Width { kScalar, kSse2, kAvx2 };
// False for formats whose channels the wide loops do not take (wider than a
// byte in the target, or than a texel word in the texture): those rows take the reference.
bool WideEligible(const Pipeline& pipe);
// Draws rows first .. last of a set-up triangle (those it has), with what its
// rows share made once.
using RowsFunction = void (*)(const Pipeline&, const TriangleSetup&, int, int);
// The wide row loop for a pipeline's state, chosen once for the pipeline (a
// loop built for that state where there is one); the AVX2 form draws rows of
// four pixels or fewer four lanes wide.
RowsFunction Sse2Rows(const Pipeline& pipe);
RowsFunction Avx2Rows(const Pipeline& pipe);
bool HasAvx2();

}  // namespace d3d::raster::detail
