// The wide row loop of the rasteriser, written once for any number of lanes:
// device3drasterwide.cpp includes it with WIDE_NAMESPACE, WIDE_LANES and
// WIDE_ENTRY set, once for SSE2 (4 lanes) and once for AVX2 (8 lanes).
//
// Every lane does the float operations of the reference pixel (Pipeline::Pixel
// and Sampler::Sample) in the same order; only the texel loads are done lane
// by lane. The attributes step along the row one pixel after another, as in
// the reference, so each pixel sees the same floats.

namespace d3d::raster::detail::WIDE_NAMESPACE {
namespace {

constexpr int N = WIDE_LANES;
typedef float VF __attribute__((vector_size(N * 4)));
typedef std::int32_t VI __attribute__((vector_size(N * 4)));
typedef std::uint32_t VU __attribute__((vector_size(N * 4)));
typedef std::uint16_t VH __attribute__((vector_size(N * 2)));

inline VF SplatF(float f) {
  VF v;
  for (int i = 0; i < N; ++i) v[i] = f;
  return v;
}
inline VI SplatI(std::int32_t k) {
  VI v;
  for (int i = 0; i < N; ++i) v[i] = k;
  return v;
}
inline VI Sel(VI m, VI a, VI b) { return (a & m) | (b & ~m); }
inline VF SelF(VI m, VF a, VF b) {
  return reinterpret_cast<VF>(Sel(m, reinterpret_cast<VI>(a), reinterpret_cast<VI>(b)));
}
inline VI MinI(VI a, VI b) { return Sel(a < b, a, b); }
inline bool Any(VI m) {
  std::int32_t any = 0;
  for (int i = 0; i < N; ++i) any |= m[i];
  return any != 0;
}

inline VI Clamp255V(VF v) {
  const VI pos = v > SplatF(0.0f);
  const VI big = v >= SplatF(255.0f);
  const VF safe = SelF(pos & ~big, v, SplatF(0.0f));
  return Sel(big, SplatI(255), __builtin_convertvector(safe, VI));
}

// x / 255 for 0 <= x <= 255 * 255.
inline VI Div255(VI x) { return (x + SplatI(1) + (x >> 8)) >> 8; }

inline VF HeldV(VF f) {
  f = SelF(f == f, f, SplatF(0.0f));
  f = SelF(f < SplatF(-kTexelLimit), SplatF(-kTexelLimit), f);
  return SelF(SplatF(kTexelLimit) < f, SplatF(kTexelLimit), f);
}

// floor() of a coordinate already held within the texel limit.
inline VI FloorI(VF f) {
  const VI t = __builtin_convertvector(f, VI);
  return t + (__builtin_convertvector(t, VF) > f);
}

inline VI WidenV(VU v, int width) {
  if (width <= 0) return SplatI(0);
  if (width >= 8) return reinterpret_cast<VI>((v >> (width - 8)) & 255u);
  if (width >= 4) return reinterpret_cast<VI>(((v << (8 - width)) | (v >> (2 * width - 8))) & 255u);
  if (width == 1) return reinterpret_cast<VI>((0u - v) & 255u);  // 0 or 255
  if (width == 2) return reinterpret_cast<VI>(v * 0x55u);
  VU out = v << (8 - width);
  for (int w = width; w < 8; w += width) out |= out >> width;
  return reinterpret_cast<VI>(out & 255u);
}

inline VI ChannelV(VU p, Channel c) { return WidenV((p >> c.shift) & ((1u << c.width) - 1), c.width); }

struct Colour {
  VI a, r, g, b;
};

struct WideSampler {
  const Sampler& s;
  const Texture& t;
  VU keyLow, keyHigh;

  explicit WideSampler(const Sampler& sampler) : s(sampler), t(*sampler.t) {
    for (int i = 0; i < N; ++i) keyLow[i] = t.keyLow, keyHigh[i] = t.keyHigh;
  }

  VI Wrap(VI x, int size) const {
    if (s.wrap) {
      if (s.pow2) return x & SplatI(size - 1);
      for (int i = 0; i < N; ++i) {
        int v = x[i] % size;
        x[i] = v < 0 ? v + size : v;
      }
      return x;
    }
    x = Sel(x < SplatI(0), SplatI(0), x);
    return Sel(x >= SplatI(size), SplatI(size - 1), x);
  }

  // The texels at (x, y) of each lane; `shown` is false where one is keyed out.
  Colour Fetch(VI x, VI y, VI* shown) const {
    VU raw;
    Colour c;
    if (t.bits == 8) {
      VU argb;
      for (int i = 0; i < N; ++i) {
        raw[i] = t.texels[static_cast<std::ptrdiff_t>(y[i]) * t.pitch + x[i]];
        argb[i] = t.palette[raw[i]];
      }
      c.a = reinterpret_cast<VI>(argb >> 24);
      c.r = reinterpret_cast<VI>((argb >> 16) & 255u);
      c.g = reinterpret_cast<VI>((argb >> 8) & 255u);
      c.b = reinterpret_cast<VI>(argb & 255u);
    } else {
      for (int i = 0; i < N; ++i) {
        std::uint16_t v;
        std::memcpy(&v, t.texels + static_cast<std::ptrdiff_t>(y[i]) * t.pitch + 2 * x[i], 2);
        raw[i] = v;
      }
      const PixelFormat& f = s.format;
      c.r = ChannelV(raw, f.r);
      c.g = ChannelV(raw, f.g);
      c.b = ChannelV(raw, f.b);
      c.a = f.alpha ? ChannelV(raw, f.a) : SplatI(255);
    }
    *shown = t.keyed ? ~reinterpret_cast<VI>((raw >= keyLow) & (raw <= keyHigh)) : SplatI(-1);
    return c;
  }

  Colour Sample(VF u, VF v, VI* shownOut) const {
    const VF fx = HeldV(u * SplatF(static_cast<float>(t.width)));
    const VF fy = HeldV(v * SplatF(static_cast<float>(t.height)));
    if (!s.bilinear) return Fetch(Wrap(FloorI(fx), t.width), Wrap(FloorI(fy), t.height), shownOut);
    const VF gx = fx - SplatF(0.5f), gy = fy - SplatF(0.5f);
    const VI x0 = FloorI(gx), y0 = FloorI(gy);
    const VF bx = __builtin_convertvector(x0, VF), by = __builtin_convertvector(y0, VF);
    const VF ax = gx - bx, ay = gy - by;
    const VI xs[2] = {Wrap(x0, t.width), Wrap(x0 + SplatI(1), t.width)};
    const VI ys[2] = {Wrap(y0, t.height), Wrap(y0 + SplatI(1), t.height)};
    const VF one = SplatF(1.0f);
    const VF weights[4] = {(one - ax) * (one - ay), ax * (one - ay), (one - ax) * ay, ax * ay};
    VF acc[4] = {SplatF(0), SplatF(0), SplatF(0), SplatF(0)};
    VF total = SplatF(0);
    VI nearestShown = SplatI(-1);
    const VI nearest = (SplatI(0) - (ax >= SplatF(0.5f))) + (SplatI(0) - (ay >= SplatF(0.5f))) * SplatI(2);
    for (int i = 0; i < 4; ++i) {
      VI shown;
      const Colour c = Fetch(xs[i & 1], ys[i >> 1], &shown);
      nearestShown = Sel(nearest == SplatI(i), shown, nearestShown);
      const VF w = weights[i];
      acc[0] = SelF(shown, acc[0] + w * __builtin_convertvector(c.a, VF), acc[0]);
      acc[1] = SelF(shown, acc[1] + w * __builtin_convertvector(c.r, VF), acc[1]);
      acc[2] = SelF(shown, acc[2] + w * __builtin_convertvector(c.g, VF), acc[2]);
      acc[3] = SelF(shown, acc[3] + w * __builtin_convertvector(c.b, VF), acc[3]);
      total = SelF(shown, total + w, total);
    }
    *shownOut = nearestShown & ~(total <= SplatF(0.0f));
    const VF k = one / SelF(*shownOut, total, one);
    const VF half = SplatF(0.5f);
    return {Clamp255V(acc[0] * k + half), Clamp255V(acc[1] * k + half), Clamp255V(acc[2] * k + half),
            Clamp255V(acc[3] * k + half)};
  }
};

inline VI DepthPassesV(DWORD func, VF z, VF stored) {
  switch (func) {
    case D3DCMP_NEVER:
      return SplatI(0);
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
      return SplatI(-1);
  }
}

inline VI FactorV(DWORD f, VI srcC, VI srcA, VI dstC) {
  switch (f) {
    case D3DBLEND_ZERO:
    case D3DBLEND_INVDESTALPHA:
      return SplatI(0);
    case D3DBLEND_SRCCOLOR:
      return srcC;
    case D3DBLEND_INVSRCCOLOR:
      return SplatI(255) - srcC;
    case D3DBLEND_SRCALPHA:
      return srcA;
    case D3DBLEND_INVSRCALPHA:
      return SplatI(255) - srcA;
    case D3DBLEND_DESTCOLOR:
      return dstC;
    case D3DBLEND_INVDESTCOLOR:
      return SplatI(255) - dstC;
    default:  // ONE, DESTALPHA (the target keeps no alpha) and the unknown
      return SplatI(255);
  }
}

inline VI BlendChannel(const Pipeline& p, VI c, VI a, VI d) {
  const VI sum = c * FactorV(p.srcBlend, c, a, d) + d * FactorV(p.destBlend, c, a, d);
  return Div255(MinI(sum, SplatI(255 * 255)));  // min(255, sum / 255)
}

inline VU PackV(const PixelFormat& f, VI r, VI g, VI b) {
  const VU ur = reinterpret_cast<VU>(r), ug = reinterpret_cast<VU>(g), ub = reinterpret_cast<VU>(b);
  return (ur >> (8 - f.r.width)) << f.r.shift | (ug >> (8 - f.g.width)) << f.g.shift |
         (ub >> (8 - f.b.width)) << f.b.shift;
}

// The first n elements of a lane vector from or to memory; a whole vector is one load or store.
template <class Vector, class Element>
inline void Load(Vector* v, const Element* from, std::size_t n) {
  if (n == N) {
    std::memcpy(v, from, sizeof(Vector));
    return;
  }
  for (std::size_t i = 0; i < n; ++i) (*v)[i] = from[i];
}
template <class Vector, class Element>
inline void Store(Element* to, const Vector& v, std::size_t n) {
  if (n == N) {
    std::memcpy(to, &v, sizeof(Vector));
    return;
  }
  for (std::size_t i = 0; i < n; ++i) to[i] = v[i];
}

// Pixels x .. x + count - 1 (count <= N) of row y; `at` holds the first
// pixel's attributes on entry and the one after the last on return.
inline void Block(const Pipeline& p, const WideSampler* ws, const TriangleSetup& t, int y, int x, int count,
                  float at[kAttributes]) {
  const bool textured = ws != nullptr;
  float lanes[kAttributes][N];
  const int last = textured ? kW : (p.fog ? kFog : kA);
  for (int k = 0; k <= last; ++k)
    for (int i = count; i < N; ++i) lanes[k][i] = 0.0f;  // lanes past the row's end
  for (int i = 0; i < count; ++i)
    for (int k = 0; k <= last; ++k) {
      lanes[k][i] = at[k];
      at[k] += t.planes[k].dx;
    }
  VF v[kAttributes];
  for (int k = 0; k <= last; ++k) std::memcpy(&v[k], lanes[k], sizeof(VF));
  const std::size_t n = static_cast<std::size_t>(count);

  VI live;
  for (int i = 0; i < N; ++i) live[i] = i < count ? -1 : 0;
  float* depthRow = p.depthTest ? p.target.depth + static_cast<std::ptrdiff_t>(y) * p.target.width + x : nullptr;
  VF stored = SplatF(0);
  if (p.depthTest) {
    Load(&stored, depthRow, n);
    live &= DepthPassesV(p.depthFunc, v[kZ], stored);
    if (!Any(live)) return;
  }
  VI cr = Clamp255V(v[kR]), cg = Clamp255V(v[kG]), cb = Clamp255V(v[kB]), ca = Clamp255V(v[kA]);
  if (textured) {
    VF u = v[kU], tv = v[kV];
    if (t.perspective) {
      const VI divide = v[kW] > SplatF(0.0f);
      const VF w = SplatF(1.0f) / SelF(divide, v[kW], SplatF(1.0f));
      u = SelF(divide, u * w, u);
      tv = SelF(divide, tv * w, tv);
    }
    VI shown;
    const Colour tc = ws->Sample(u, tv, &shown);
    live &= shown;
    if (!Any(live)) return;
    const VI k255 = SplatI(255);
    switch (p.mapBlend) {
      case D3DTBLEND_DECAL:
      case D3DTBLEND_COPY:
        cr = tc.r, cg = tc.g, cb = tc.b, ca = tc.a;
        break;
      case D3DTBLEND_DECALALPHA:
        cr = Div255(tc.r * tc.a + cr * (k255 - tc.a));
        cg = Div255(tc.g * tc.a + cg * (k255 - tc.a));
        cb = Div255(tc.b * tc.a + cb * (k255 - tc.a));
        break;
      case D3DTBLEND_MODULATEALPHA:
        cr = Div255(tc.r * cr), cg = Div255(tc.g * cg), cb = Div255(tc.b * cb), ca = Div255(tc.a * ca);
        break;
      default:
        cr = Div255(tc.r * cr), cg = Div255(tc.g * cg), cb = Div255(tc.b * cb);
        if (p.ModulateTakesTextureAlpha()) ca = tc.a;
        break;
    }
  }
  if (p.fog) {
    const VI k = Clamp255V(v[kFog]);
    const VI rest = SplatI(255) - k;
    cr = Div255(cr * k + SplatI(p.fogR) * rest);
    cg = Div255(cg * k + SplatI(p.fogG) * rest);
    cb = Div255(cb * k + SplatI(p.fogB) * rest);
  }
  auto* row = reinterpret_cast<std::uint16_t*>(p.target.pixels + static_cast<std::ptrdiff_t>(y) * p.target.pitch) + x;
  VH old16 = {};
  Load(&old16, row, n);
  const VU old = __builtin_convertvector(old16, VU);
  if (p.blend) {
    const VI dr = ChannelV(old, p.out.r), dg = ChannelV(old, p.out.g), db = ChannelV(old, p.out.b);
    cr = BlendChannel(p, cr, ca, dr);
    cg = BlendChannel(p, cg, ca, dg);
    cb = BlendChannel(p, cb, ca, db);
  }
  const VU packed =
      reinterpret_cast<VU>(Sel(live, reinterpret_cast<VI>(PackV(p.out, cr, cg, cb)), reinterpret_cast<VI>(old)));
  const VH out16 = __builtin_convertvector(packed, VH);
  Store(row, out16, n);
  if (p.depthWrite) {
    const VF z = SelF(live, v[kZ], stored);
    Store(depthRow, z, n);
  }
}

}  // namespace

void WIDE_ENTRY(const Pipeline& pipe, const TriangleSetup& t, int y, int xs, int xe, const float atStart[kAttributes]) {
  float at[kAttributes];
  std::memcpy(at, atStart, sizeof at);
  if (pipe.sampler.t != nullptr) {
    const WideSampler ws(pipe.sampler);
    for (int x = xs; x <= xe; x += N) Block(pipe, &ws, t, y, x, std::min(N, xe - x + 1), at);
  } else {
    for (int x = xs; x <= xe; x += N) Block(pipe, nullptr, t, y, x, std::min(N, xe - x + 1), at);
  }
}

}  // namespace d3d::raster::detail::WIDE_NAMESPACE
