// The wide row loop of the rasteriser, written once for any number of lanes:
// device3drasterwide.cpp includes it with WIDE_NAMESPACE, WIDE_LANES,
// WIDE_GATHER (AVX2's gathers read the texels) and WIDE_ROWS (the entry
// choosing a pipeline's row loop) set: for SSE2 (4 lanes), for AVX2 with 4
// lanes (the AVX2 loop's short rows) and for AVX2 with 8, in that order.
//
// A row loop is built for each LoopState of kLoopStates (the states drawn most, see
// device3drasterwide.cpp), with what its state fixes as constants, and one
// that reads every state from the pipeline for the rest; each gives the same
// pixels, only without the tests of what is fixed.
//
// Every lane does the float operations of the reference pixel (Pipeline::Pixel
// and Sampler::Sample) in the same order, leaving out only those that cannot
// change a value there (an addition to 0 of a number of +0 or more, a clamp of
// what lies inside the clamp: WideSampler::Sample says why); only the texel
// loads are done lane by lane. The attributes step along the row one pixel
// after another, as in the reference, so each pixel sees the same floats.

namespace d3d::raster::detail::WIDE_NAMESPACE {
namespace {

constexpr int N = WIDE_LANES;
typedef float VF __attribute__((vector_size(N * 4)));
typedef std::int32_t VI __attribute__((vector_size(N * 4)));
typedef std::uint32_t VU __attribute__((vector_size(N * 4)));
typedef std::uint16_t VH __attribute__((vector_size(N * 2)));
typedef float V8 __attribute__((vector_size(32)));

inline VI SplatI(std::int32_t k) { return VI{} + k; }
inline VF SplatF(float f) {  // the float's bits in every lane (so -0.0 stays -0.0)
  std::int32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return reinterpret_cast<VF>(SplatI(bits));
}
// m is a comparison's mask (each lane all ones or all zeros): its sign picks.
inline VI Sel(VI m, VI a, VI b) { return m < SplatI(0) ? a : b; }
inline VF SelF(VI m, VF a, VF b) {
  return reinterpret_cast<VF>(Sel(m, reinterpret_cast<VI>(a), reinterpret_cast<VI>(b)));
}
// The lesser and the greater of each lane (SSE4.1's instructions where the
// loop is built with AVX2, the comparison and its pick for SSE2).
inline VI MinI(VI a, VI b) {
#if WIDE_GATHER && WIDE_LANES == 8
  return reinterpret_cast<VI>(_mm256_min_epi32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
#elif WIDE_GATHER
  return reinterpret_cast<VI>(_mm_min_epi32(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
  return Sel(a < b, a, b);
#endif
}
inline VI MaxI(VI a, VI b) {
#if WIDE_GATHER && WIDE_LANES == 8
  return reinterpret_cast<VI>(_mm256_max_epi32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
#elif WIDE_GATHER
  return reinterpret_cast<VI>(_mm_max_epi32(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
  return Sel(a > b, a, b);
#endif
}
// a > b ? a : b, and a < b ? a : b, lane by lane, in one instruction each:
// where a is NaN (or a and b are zeros of either sign) the lane takes b.
inline VF MaxF(VF a, VF b) {
#if WIDE_LANES == 8
  return reinterpret_cast<VF>(_mm256_max_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b)));
#else
  return reinterpret_cast<VF>(_mm_max_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b)));
#endif
}
inline VF MinF(VF a, VF b) {
#if WIDE_LANES == 8
  return reinterpret_cast<VF>(_mm256_min_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b)));
#else
  return reinterpret_cast<VF>(_mm_min_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b)));
#endif
}
// m is a mask as above: true when any lane is set (its sign bits, in one move).
inline bool Any(VI m) {
#if WIDE_LANES == 8
  return _mm256_movemask_ps(reinterpret_cast<__m256>(m)) != 0;
#else
  return _mm_movemask_ps(reinterpret_cast<__m128>(m)) != 0;
#endif
}

#if WIDE_GATHER
// The 32-bit words at base + index * Scale bytes of each lane, in one gather.
template <int Scale>
inline VU GatherV(const void* base, VI index) {
#if WIDE_LANES == 8
  return reinterpret_cast<VU>(
      _mm256_i32gather_epi32(static_cast<const int*>(base), reinterpret_cast<__m256i>(index), Scale));
#else
  return reinterpret_cast<VU>(
      _mm_i32gather_epi32(static_cast<const int*>(base), reinterpret_cast<__m128i>(index), Scale));
#endif
}
inline VU ShiftRightV(VU v, VU bits) {
#if WIDE_LANES == 8
  return reinterpret_cast<VU>(_mm256_srlv_epi32(reinterpret_cast<__m256i>(v), reinterpret_cast<__m256i>(bits)));
#else
  return reinterpret_cast<VU>(_mm_srlv_epi32(reinterpret_cast<__m128i>(v), reinterpret_cast<__m128i>(bits)));
#endif
}
#endif

// 0 for v <= 0 or NaN, 255 for v >= 255, else v truncated. MaxF gives 0 for
// a NaN or a zero; 255.0 and every float between truncate to themselves.
inline VI Clamp255V(VF v) { return __builtin_convertvector(MinF(MaxF(v, SplatF(0.0f)), SplatF(255.0f)), VI); }

// x / 255 for 0 <= x <= 65535: (x * 0x8081) >> 23, the product's high half
// from one 16-bit multiply (each lane's upper half and the constant's are 0,
// and so is their product), shifted by 7.
inline VI Div255(VI x) {
#if WIDE_LANES == 8
  const __m256i high = _mm256_mulhi_epu16(reinterpret_cast<__m256i>(x), _mm256_set1_epi32(0x8081));
  return reinterpret_cast<VI>(_mm256_srli_epi32(high, 7));
#else
  const __m128i high = _mm_mulhi_epu16(reinterpret_cast<__m128i>(x), _mm_set1_epi32(0x8081));
  return reinterpret_cast<VI>(_mm_srli_epi32(high, 7));
#endif
}

// f held within the texel limit, a NaN taken as 0 (its lanes cleared first,
// so the limits meet only numbers; at a limit itself either pick is the limit).
inline VF HeldV(VF f) {
  f = reinterpret_cast<VF>(reinterpret_cast<VI>(f) & (f == f));
  return MinF(MaxF(f, SplatF(-kTexelLimit)), SplatF(kTexelLimit));
}

// floor() of a coordinate already held within the texel limit (|f| <= 2^30:
// the floor is an integer that the conversion gives exactly).
inline VI FloorI(VF f) {
#if WIDE_GATHER && WIDE_LANES == 8
  return __builtin_convertvector(reinterpret_cast<VF>(_mm256_floor_ps(reinterpret_cast<__m256>(f))), VI);
#elif WIDE_GATHER
  return __builtin_convertvector(reinterpret_cast<VF>(_mm_floor_ps(reinterpret_cast<__m128>(f))), VI);
#else
  const VI t = __builtin_convertvector(f, VI);
  return t + (__builtin_convertvector(t, VF) > f);
#endif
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

// ChannelV for a channel known when compiling: the same operations, with
// constant shifts.
template <int Shift, int Width>
inline VI ChannelK(VU p) {
  const VU v = (p >> Shift) & ((1u << Width) - 1);
  if constexpr (Width >= 8) return reinterpret_cast<VI>((v >> (Width - 8)) & 255u);
  if constexpr (Width >= 4 && Width < 8)  // below 2^Width: the two halves fit a byte
    return reinterpret_cast<VI>((v << (8 - Width)) | (v >> (2 * Width - 8)));
  if constexpr (Width == 1) return reinterpret_cast<VI>((0u - v) & 255u);
  if constexpr (Width == 2) return reinterpret_cast<VI>(v * 0x55u);
  if constexpr (Width == 3) return WidenV(v, 3);
}

// A lane's 32-bit word as its two 16-bit halves.
typedef std::uint16_t VW __attribute__((vector_size(N * 4)));

// ChannelK of both 16-bit texels of each lane's word at once, in 16-bit
// halves (no step carries a bit across a half): the first texel's channel to
// `low`, the second's to `high`.
template <int Shift, int Width>
inline void PairChannelK(VU p, VI* low, VI* high) {
  static_assert(Width >= 1 && Width <= 6 && Width != 2 && Width != 3);
  VW v = (reinterpret_cast<VW>(p) >> Shift) & static_cast<std::uint16_t>((1u << Width) - 1);
  if constexpr (Width == 1)
    v = (0 - v) & 255;
  else
    v = (v << (8 - Width)) | (v >> (2 * Width - 8));
  const VU w = reinterpret_cast<VU>(v);
  *low = reinterpret_cast<VI>(w & 0xFFFFu);
  *high = reinterpret_cast<VI>(w >> 16);
}

// The 16-bit layouts drawn most, taken with constant shifts; any other takes
// the general unpack.
enum class Layout { kOther, k1555, k565, k555, k4444 };

inline bool Is(const Channel& c, int shift, int width) { return c.shift == shift && c.width == width; }

inline Layout LayoutOf(const PixelFormat& f) {
  if (Is(f.r, 10, 5) && Is(f.g, 5, 5) && Is(f.b, 0, 5)) {
    if (!f.alpha) return Layout::k555;
    if (Is(f.a, 15, 1)) return Layout::k1555;
  }
  if (Is(f.r, 11, 5) && Is(f.g, 5, 6) && Is(f.b, 0, 5) && !f.alpha) return Layout::k565;
  if (Is(f.r, 8, 4) && Is(f.g, 4, 4) && Is(f.b, 0, 4) && f.alpha && Is(f.a, 12, 4)) return Layout::k4444;
  return Layout::kOther;
}

struct Colour {
  VI a, r, g, b;
};

struct WideSampler {
  // What the loops read of the sampler and its texture, copied: a sampler
  // lives in a row loop's drawer, so these stay known across the loop's
  // stores of pixels, which to the compiler could be to any memory, where
  // members of the texture itself would be read again for every block.
  struct Mode {
    PixelFormat format;
    bool wrap, pow2, bilinear;
  } s;
  struct Texels {
    int width, height, bits;
    std::int32_t pitch;
    const std::uint8_t* texels;
    const std::uint32_t* palette;
    bool keyed;
  } t;
  VU keyLow, keyHigh;
  // The texels' bytes, from the first to the end of the last row's last texel.
  std::int64_t size = 0;
  // True when a lane's texel can be read as the four bytes around it, all
  // inside the texels (AVX2 gathers them in one instruction).
  bool gatherable = false;
  Layout layout = Layout::kOther;
  // The sizes as the loops use them, in every lane: as floats, the last
  // column and row, the pitch, and the last offset a word can be read at.
  VF widthF, heightF;
  VI lastX, lastY, pitchV, lastWord;

  explicit WideSampler(const Sampler& sampler)
      : s{sampler.format, sampler.wrap, sampler.pow2, sampler.bilinear}, t{sampler.t->width,  sampler.t->height,
                                                                           sampler.t->bits,   sampler.t->pitch,
                                                                           sampler.t->texels, sampler.t->palette,
                                                                           sampler.t->keyed} {
    for (int i = 0; i < N; ++i) keyLow[i] = sampler.t->keyLow, keyHigh[i] = sampler.t->keyHigh;
    if (t.pitch > 0 && t.width > 0 && t.height > 0)
      size = static_cast<std::int64_t>(t.pitch) * (t.height - 1) + static_cast<std::int64_t>(t.width) * (t.bits / 8);
    gatherable = size >= 4 && size <= (std::int64_t{1} << 30);
    if (t.bits == 16) layout = LayoutOf(s.format);
    widthF = SplatF(static_cast<float>(t.width));
    heightF = SplatF(static_cast<float>(t.height));
    lastX = SplatI(t.width - 1);
    lastY = SplatI(t.height - 1);
    pitchV = SplatI(t.pitch);
    lastWord = SplatI(gatherable ? static_cast<std::int32_t>(size - 4) : 0);
  }

#if WIDE_GATHER
  // The four bytes at each lane's offset, or from as far before it as keeps
  // the four inside the texels, shifted down to start at the offset.
  VU Gathered(VI offset) const {
    const VI base = MinI(offset, lastWord);
    return ShiftRightV(GatherV<1>(t.texels, base), reinterpret_cast<VU>((offset - base) * SplatI(8)));
  }
  // The `bytes` (1 or 2) at each lane's offset.
  VU Bytes(VI offset, int bytes) const { return Gathered(offset) & (bytes == 1 ? 0xFFu : 0xFFFFu); }
#endif

  // `last` is size - 1 in every lane.
  VI Wrap(VI x, int size, VI last) const {
    if (s.wrap) {
      if (s.pow2) return x & last;
      for (int i = 0; i < N; ++i) {
        int v = x[i] % size;
        x[i] = v < 0 ? v + size : v;
      }
      return x;
    }
    return MinI(MaxI(x, SplatI(0)), last);
  }

  // The 16-bit texel at each lane's byte offset in the low half of its word,
  // and in the high half the 16 bits after it where those lie within the
  // texels (the next texel of the row, when there is one).
  __attribute__((always_inline)) VU Words(VI offset) const {
#if WIDE_GATHER
    if (gatherable) return Gathered(offset);
#endif
    VU words;
    for (int i = 0; i < N; ++i) {
      const std::uint8_t* at = t.texels + offset[i];
      if (offset[i] + 4 <= size) {
        std::uint32_t w;
        std::memcpy(&w, at, 4);
        words[i] = w;
      } else {
        std::uint16_t h;
        std::memcpy(&h, at, 2);
        words[i] = h;
      }
    }
    return words;
  }

  // The 16-bit texels at (x0, y) and (x1, y) of each lane, the first in the
  // low half of the lane's word: one read a lane where x1 is x0 + 1 (all but a
  // wrapped or clamped edge column), a second only for a block that has such a column.
  __attribute__((always_inline)) VU Pairs(VI x0, VI x1, VI y) const {
    const VI row = y * pitchV;
    VU words = Words(row + x0 * SplatI(2));
    const VI apart = x1 != x0 + SplatI(1);
    if (Any(apart)) {
      const VU second = Words(row + x1 * SplatI(2)) & 0xFFFFu;
      words = reinterpret_cast<VU>(
          Sel(apart, reinterpret_cast<VI>((words & 0xFFFFu) | second << 16), reinterpret_cast<VI>(words)));
    }
    return words;
  }

  // The 16-bit texels `raw` unpacked; `shown` is false where one is keyed out.
  template <LoopState S>
  __attribute__((always_inline)) Colour Unpack16(VU raw, VI* shown) const {
    Colour c;
    switch (S.tex == Tex::k1555 ? Layout::k1555 : layout) {
      case Layout::k1555:
        c.r = ChannelK<10, 5>(raw), c.g = ChannelK<5, 5>(raw), c.b = ChannelK<0, 5>(raw);
        c.a = ChannelK<15, 1>(raw);
        break;
      case Layout::k555:
        c.r = ChannelK<10, 5>(raw), c.g = ChannelK<5, 5>(raw), c.b = ChannelK<0, 5>(raw), c.a = SplatI(255);
        break;
      case Layout::k565:
        c.r = ChannelK<11, 5>(raw), c.g = ChannelK<5, 6>(raw), c.b = ChannelK<0, 5>(raw), c.a = SplatI(255);
        break;
      case Layout::k4444:
        c.r = ChannelK<8, 4>(raw), c.g = ChannelK<4, 4>(raw), c.b = ChannelK<0, 4>(raw);
        c.a = ChannelK<12, 4>(raw);
        break;
      default: {
        const PixelFormat& f = s.format;
        c.r = ChannelV(raw, f.r);
        c.g = ChannelV(raw, f.g);
        c.b = ChannelV(raw, f.b);
        c.a = f.alpha ? ChannelV(raw, f.a) : SplatI(255);
        break;
      }
    }
    *shown = t.keyed ? ~reinterpret_cast<VI>((raw >= keyLow) & (raw <= keyHigh)) : SplatI(-1);
    return c;
  }

  // The two texels of each lane's word unpacked, as Unpack16 of each half
  // would (keys aside: for a texture without them).
  template <LoopState S>
  __attribute__((always_inline)) void UnpackPair(VU pair, Colour* first, Colour* second) const {
    switch (S.tex == Tex::k1555 ? Layout::k1555 : layout) {
      case Layout::k1555:
        PairChannelK<10, 5>(pair, &first->r, &second->r);
        PairChannelK<5, 5>(pair, &first->g, &second->g);
        PairChannelK<0, 5>(pair, &first->b, &second->b);
        PairChannelK<15, 1>(pair, &first->a, &second->a);
        return;
      case Layout::k555:
        PairChannelK<10, 5>(pair, &first->r, &second->r);
        PairChannelK<5, 5>(pair, &first->g, &second->g);
        PairChannelK<0, 5>(pair, &first->b, &second->b);
        first->a = second->a = SplatI(255);
        return;
      case Layout::k565:
        PairChannelK<11, 5>(pair, &first->r, &second->r);
        PairChannelK<5, 6>(pair, &first->g, &second->g);
        PairChannelK<0, 5>(pair, &first->b, &second->b);
        first->a = second->a = SplatI(255);
        return;
      case Layout::k4444:
        PairChannelK<8, 4>(pair, &first->r, &second->r);
        PairChannelK<4, 4>(pair, &first->g, &second->g);
        PairChannelK<0, 4>(pair, &first->b, &second->b);
        PairChannelK<12, 4>(pair, &first->a, &second->a);
        return;
      default: {
        VI shown;
        *first = Unpack16<S>(pair & 0xFFFFu, &shown);
        *second = Unpack16<S>(pair >> 16, &shown);
        return;
      }
    }
  }

  // The texels at (x, y) of each lane; `shown` is false where one is keyed out.
  template <LoopState S>
  __attribute__((always_inline)) Colour Fetch(VI x, VI y, VI* shown) const {
    VU raw;
    Colour c;
    if (S.tex == Tex::kAny && t.bits == 8) {
      VU argb;
#if WIDE_GATHER
      if (gatherable) {
        raw = Bytes(y * pitchV + x, 1);
        argb = GatherV<4>(t.palette, reinterpret_cast<VI>(raw));
      } else
#endif
      {
        for (int i = 0; i < N; ++i) {
          raw[i] = t.texels[static_cast<std::ptrdiff_t>(y[i]) * t.pitch + x[i]];
          argb[i] = t.palette[raw[i]];
        }
      }
      c.a = reinterpret_cast<VI>(argb >> 24);
      c.r = reinterpret_cast<VI>((argb >> 16) & 255u);
      c.g = reinterpret_cast<VI>((argb >> 8) & 255u);
      c.b = reinterpret_cast<VI>(argb & 255u);
    } else {
#if WIDE_GATHER
      if (gatherable) {
        raw = Bytes(y * pitchV + x * SplatI(2), 2);
      } else
#endif
      {
        for (int i = 0; i < N; ++i) {
          std::uint16_t v;
          std::memcpy(&v, t.texels + static_cast<std::ptrdiff_t>(y[i]) * t.pitch + 2 * x[i], 2);
          raw[i] = v;
        }
      }
      return Unpack16<S>(raw, shown);
    }
    *shown = t.keyed ? ~reinterpret_cast<VI>((raw >= keyLow) & (raw <= keyHigh)) : SplatI(-1);
    return c;
  }

  // The i-th of the filter's texels from the rows' pairs: row i / 2, its
  // first (even i) or second texel.
  __attribute__((always_inline)) static VU Half(const VU pairs[2], int i) {
    return (i & 1) != 0 ? pairs[i >> 1] >> 16 : pairs[i >> 1] & 0xFFFFu;
  }

  template <LoopState S>
  __attribute__((always_inline)) Colour Sample(VF u, VF v, VI* shownOut) const {
    const VF fx = HeldV(u * widthF);
    const VF fy = HeldV(v * heightF);
    if (S.tex == Tex::kAny ? !s.bilinear : !S.bilinear)
      return Fetch<S>(Wrap(FloorI(fx), t.width, lastX), Wrap(FloorI(fy), t.height, lastY), shownOut);
    const VF gx = fx - SplatF(0.5f), gy = fy - SplatF(0.5f);
    const VI x0 = FloorI(gx), y0 = FloorI(gy);
    const VF bx = __builtin_convertvector(x0, VF), by = __builtin_convertvector(y0, VF);
    const VF ax = gx - bx, ay = gy - by;
    const VI xs[2] = {Wrap(x0, t.width, lastX), Wrap(x0 + SplatI(1), t.width, lastX)};
    const VI ys[2] = {Wrap(y0, t.height, lastY), Wrap(y0 + SplatI(1), t.height, lastY)};
    const VF one = SplatF(1.0f);
    const VF weights[4] = {(one - ax) * (one - ay), ax * (one - ay), (one - ax) * ay, ax * ay};
    const VF half = SplatF(0.5f);
    // A 16-bit texture reads each row's two texels as one word.
    const bool paired = S.tex != Tex::kAny || t.bits == 16;
    VU pairs[2] = {};
    if (paired)
      for (int r = 0; r < 2; ++r) pairs[r] = Pairs(xs[0], xs[1], ys[r]);
    if (!t.keyed) {
      // Every texel shown. 0 <= ax, ay < 1 (ax is +0, never -0, where gx is
      // whole), so every weight and product is +0 or more and 0 plus one is
      // itself: the reference's sums from 0 start at the first product and
      // weight here. The first weight is at least 2^-24 squared, so the total
      // is above 0; and acc * k + 0.5 lies from 0.5 to below 256 (the
      // rounding of a few operations cannot take 255 times the total to 255.5
      // times it), where truncation is what Clamp255 gives.
      VF acc[4], total = weights[0];
      for (int r = 0; r < 2; ++r) {
        Colour c[2];
        if (paired)
          UnpackPair<S>(pairs[r], &c[0], &c[1]);
        else
          for (int i = 0; i < 2; ++i) c[i] = Fetch<S>(xs[i], ys[r], &shownOut[0]);
        for (int i = 0; i < 2; ++i) {
          const VF w = weights[2 * r + i];
          const VF p[4] = {w * __builtin_convertvector(c[i].a, VF), w * __builtin_convertvector(c[i].r, VF),
                           w * __builtin_convertvector(c[i].g, VF), w * __builtin_convertvector(c[i].b, VF)};
          for (int k = 0; k < 4; ++k) acc[k] = r == 0 && i == 0 ? p[k] : acc[k] + p[k];
          if (r + i > 0) total = total + w;
        }
      }
      *shownOut = SplatI(-1);
      const VF k = one / total;
      return {__builtin_convertvector(acc[0] * k + half, VI), __builtin_convertvector(acc[1] * k + half, VI),
              __builtin_convertvector(acc[2] * k + half, VI), __builtin_convertvector(acc[3] * k + half, VI)};
    }
    VF acc[4] = {SplatF(0), SplatF(0), SplatF(0), SplatF(0)};
    VF total = SplatF(0);
    VI nearestShown = SplatI(-1);
    const VI nearest = (SplatI(0) - (ax >= SplatF(0.5f))) + (SplatI(0) - (ay >= SplatF(0.5f))) * SplatI(2);
    // Some texels keyed out: the four in the filter's order, (x0, y0), (x1,
    // y0), (x0, y1), (x1, y1), each unpacked as it is weighed.
    for (int i = 0; i < 4; ++i) {
      VI shown;
      const Colour c = paired ? Unpack16<S>(Half(pairs, i), &shown) : Fetch<S>(xs[i & 1], ys[i >> 1], &shown);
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

// What a row loop reads of a pipeline and its triangle, copied into the
// drawer for the reason WideSampler copies its texture's.
struct Values {
  struct {
    std::uint8_t* pixels;
    std::int32_t pitch;
    int width;
    float* depth;
  } target;
  PixelFormat out;
  bool depthTest, depthWrite, fog, blend, modulateTakesTextureAlpha, perspective;
  DWORD depthFunc, mapBlend, srcBlend, destBlend;
  int fogR, fogG, fogB;

  Values(const Pipeline& p, const TriangleSetup& t)
      : target{p.target.pixels, p.target.pitch, p.target.width, p.target.depth},
        out(p.out),
        depthTest(p.depthTest),
        depthWrite(p.depthWrite),
        fog(p.fog),
        blend(p.blend),
        modulateTakesTextureAlpha(p.sampler.t != nullptr && p.ModulateTakesTextureAlpha()),
        perspective(t.perspective),
        depthFunc(p.depthFunc),
        mapBlend(p.mapBlend),
        srcBlend(p.srcBlend),
        destBlend(p.destBlend),
        fogR(p.fogR),
        fogG(p.fogG),
        fogB(p.fogB) {}
};

template <LoopState S>
inline VI BlendChannel(const Values& p, VI c, VI a, VI d) {
  const bool fixed = S.blend == BlendKind::kSrcAlpha;
  const VI sum = c * FactorV(fixed ? DWORD{D3DBLEND_SRCALPHA} : p.srcBlend, c, a, d) +
                 d * FactorV(fixed ? DWORD{D3DBLEND_INVSRCALPHA} : p.destBlend, c, a, d);
  return Div255(MinI(sum, SplatI(255 * 255)));  // min(255, sum / 255)
}

inline VU PackV(const PixelFormat& f, VI r, VI g, VI b) {
  const VU ur = reinterpret_cast<VU>(r), ug = reinterpret_cast<VU>(g), ub = reinterpret_cast<VU>(b);
  return (ur >> (8 - f.r.width)) << f.r.shift | (ug >> (8 - f.g.width)) << f.g.shift |
         (ub >> (8 - f.b.width)) << f.b.shift;
}

// All ones in lanes 0 .. count - 1, zeros past them: one comparison with the
// lanes' numbers.
inline VI LiveLanes(int count) {
  VI lane;
  for (int i = 0; i < N; ++i) lane[i] = i;
  return lane < SplatI(count);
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

// Each attribute's step along a row: z .. v as one vector of eight, w on its own.
struct Steps {
  V8 first;
  float w;
  explicit Steps(const TriangleSetup& t) {
    for (int k = 0; k < 8; ++k) first[k] = t.planes[k].dx;
    w = t.planes[kW].dx;
  }
};

// The attributes of a row's first N pixels, lane i holding what the reference
// holds at its i-th pixel from `at`: each attribute stepped by one addition a
// pixel, in order, all eight of z .. v in one vector add. Lanes past the row's
// end go on stepping (they are not live: whatever they hold is masked out).
// w is stepped only when `withW`.
__attribute__((always_inline)) inline void Spread(const Steps& steps, const float at[kAttributes], VF v[kAttributes],
                                                  bool withW) {
  alignas(32) float aos[N][8];
  V8 cur;
  std::memcpy(&cur, at, sizeof cur);
  for (int i = 0; i < N; ++i) {
    std::memcpy(aos[i], &cur, sizeof cur);
    if (i + 1 < N) cur += steps.first;
  }
#if WIDE_LANES == 8
  __m256 r[8];
  for (int i = 0; i < 8; ++i) r[i] = _mm256_load_ps(aos[i]);
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  const __m256 out[8] = {_mm256_permute2f128_ps(s0, s4, 0x20), _mm256_permute2f128_ps(s1, s5, 0x20),
                         _mm256_permute2f128_ps(s2, s6, 0x20), _mm256_permute2f128_ps(s3, s7, 0x20),
                         _mm256_permute2f128_ps(s0, s4, 0x31), _mm256_permute2f128_ps(s1, s5, 0x31),
                         _mm256_permute2f128_ps(s2, s6, 0x31), _mm256_permute2f128_ps(s3, s7, 0x31)};
  for (int k = 0; k < 8; ++k) v[k] = reinterpret_cast<VF>(out[k]);
#else
  for (int half = 0; half < 2; ++half) {
    __m128 r0 = _mm_load_ps(aos[0] + 4 * half), r1 = _mm_load_ps(aos[1] + 4 * half);
    __m128 r2 = _mm_load_ps(aos[2] + 4 * half), r3 = _mm_load_ps(aos[3] + 4 * half);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    v[4 * half + 0] = reinterpret_cast<VF>(r0);
    v[4 * half + 1] = reinterpret_cast<VF>(r1);
    v[4 * half + 2] = reinterpret_cast<VF>(r2);
    v[4 * half + 3] = reinterpret_cast<VF>(r3);
  }
#endif
  v[kW] = SplatF(0.0f);
  if (withW) {
    alignas(32) float w[N];
    w[0] = at[kW];
    for (int i = 1; i < N; ++i) w[i] = w[i - 1] + steps.w;
    std::memcpy(&v[kW], w, sizeof w);
  }
}

// The attributes N pixels on from `v`: N more additions of each one's step in
// each lane, the reference's own chain of additions from the row's start (a
// lane's next value depends only on its last). Attributes a loop does not read
// are left out by the compiler.
__attribute__((always_inline)) inline void Step(const Steps& steps, VF v[kAttributes], bool withW) {
  for (int k = 0; k < kAttributes; ++k) {
    if (k == kW && !withW) continue;
    const VF d = SplatF(k == kW ? steps.w : steps.first[k]);
    for (int i = 0; i < N; ++i) v[k] += d;
  }
}

// Pixels x .. x + count - 1 (count <= N) of row y, with the attributes `v`.
// `Out` is the target's layout when it is 5:6:5 or 5:5:5, else kOther.
template <Layout Out, LoopState S>
inline void Block(const Values& p, const WideSampler* ws, int y, int x, int count, const VF v[kAttributes]) {
  // What the loop state fixes is a constant here; the rest is read from the pipeline.
  const bool textured = S.tex == Tex::kAny ? ws != nullptr : S.tex != Tex::kNone;
  const bool depthTest = S.depth == Depth::kAny ? p.depthTest : true;
  const bool depthWrite = S.depth == Depth::kAny ? p.depthWrite : true;
  const DWORD depthFunc = S.depth == Depth::kAny ? p.depthFunc : DWORD{D3DCMP_LESSEQUAL};
  const DWORD mapBlend = S.map == Map::kAny ? p.mapBlend : MapBlendOf(S.map);
  const bool fog = S.fog < 0 ? p.fog : S.fog != 0;
  const bool blend = S.blend == BlendKind::kAny ? p.blend : S.blend == BlendKind::kSrcAlpha;
  // A block that stops short of the row's end but not of the target's is read
  // and written whole: its lanes past `count` are not live, so they write
  // back what they read (the row is this thread's alone).
  const std::size_t n = x + N <= p.target.width ? std::size_t{N} : static_cast<std::size_t>(count);

  VI live = LiveLanes(count);
  float* depthRow = depthTest ? p.target.depth + static_cast<std::ptrdiff_t>(y) * p.target.width + x : nullptr;
  VF stored = SplatF(0);
  if (depthTest) {
    Load(&stored, depthRow, n);
    live &= DepthPassesV(depthFunc, v[kZ], stored);
    if (!Any(live)) return;
  }
  VI cr = Clamp255V(v[kR]), cg = Clamp255V(v[kG]), cb = Clamp255V(v[kB]), ca = Clamp255V(v[kA]);
  if (textured) {
    VF u = v[kU], tv = v[kV];
    if (p.perspective) {
      const VI divide = v[kW] > SplatF(0.0f);
      const VF w = SplatF(1.0f) / SelF(divide, v[kW], SplatF(1.0f));
      u = SelF(divide, u * w, u);
      tv = SelF(divide, tv * w, tv);
    }
    VI shown;
    const Colour tc = ws->template Sample<S>(u, tv, &shown);
    live &= shown;
    if (!Any(live)) return;
    const VI k255 = SplatI(255);
    switch (mapBlend) {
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
        if (S.tex == Tex::kAny ? p.modulateTakesTextureAlpha : S.tex == Tex::k1555) ca = tc.a;
        break;
    }
  }
  if (fog) {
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
  if (blend) {
    VI dr, dg, db;
    if constexpr (Out == Layout::k565) {
      dr = ChannelK<11, 5>(old), dg = ChannelK<5, 6>(old), db = ChannelK<0, 5>(old);
    } else if constexpr (Out == Layout::k555) {
      dr = ChannelK<10, 5>(old), dg = ChannelK<5, 5>(old), db = ChannelK<0, 5>(old);
    } else {
      dr = ChannelV(old, p.out.r), dg = ChannelV(old, p.out.g), db = ChannelV(old, p.out.b);
    }
    cr = BlendChannel<S>(p, cr, ca, dr);
    cg = BlendChannel<S>(p, cg, ca, dg);
    cb = BlendChannel<S>(p, cb, ca, db);
  }
  VU fresh;
  if constexpr (Out == Layout::k565) {
    fresh = reinterpret_cast<VU>(cr) >> 3 << 11 | reinterpret_cast<VU>(cg) >> 2 << 5 | reinterpret_cast<VU>(cb) >> 3;
  } else if constexpr (Out == Layout::k555) {
    fresh = reinterpret_cast<VU>(cr) >> 3 << 10 | reinterpret_cast<VU>(cg) >> 3 << 5 | reinterpret_cast<VU>(cb) >> 3;
  } else {
    fresh = PackV(p.out, cr, cg, cb);
  }
  const VU packed = reinterpret_cast<VU>(Sel(live, reinterpret_cast<VI>(fresh), reinterpret_cast<VI>(old)));
  const VH out16 = __builtin_convertvector(packed, VH);
  Store(row, out16, n);
  if (depthWrite) {
    const VF z = SelF(live, v[kZ], stored);
    Store(depthRow, z, n);
  }
}

template <Layout Out, LoopState S>
void Blocks(const Values& pipe, const WideSampler* ws, const Steps& steps, int y, int xs, int xe,
            const float at[kAttributes]) {
  const bool withW = (S.tex == Tex::kAny ? ws != nullptr : S.tex != Tex::kNone) && pipe.perspective;
  VF v[kAttributes];
  Spread(steps, at, v, withW);
  for (int x = xs;;) {
    Block<Out, S>(pipe, ws, y, x, std::min(N, xe - x + 1), v);
    x += N;
    if (x > xe) break;
    Step(steps, v, withW);
  }
}

// What every row of one triangle shares (the steps, the target's layout and
// the sampler), made once for its rows rather than again for each: most rows
// of a small triangle are a few pixels.
template <LoopState S>
class RowDrawer {
 public:
  RowDrawer(const Pipeline& pipe, const TriangleSetup& t) : pipe_(pipe, t), steps_(t), out_(LayoutOf(pipe.out)) {
    if (pipe.sampler.t != nullptr) sampler_ = new (samplerBytes_) WideSampler(pipe.sampler);
  }
  RowDrawer(const RowDrawer&) = delete;
  RowDrawer& operator=(const RowDrawer&) = delete;

  // Row y from xs to xe, `at` the attributes at xs.
  void Row(int y, int xs, int xe, const float at[kAttributes]) const {
    if (out_ == Layout::k565)
      Blocks<Layout::k565, S>(pipe_, sampler_, steps_, y, xs, xe, at);
    else if (out_ == Layout::k555)
      Blocks<Layout::k555, S>(pipe_, sampler_, steps_, y, xs, xe, at);
    else
      Blocks<Layout::kOther, S>(pipe_, sampler_, steps_, y, xs, xe, at);
  }

 private:
  const Values pipe_;
  const Steps steps_;
  const Layout out_;
  // The sampler lives in the drawer (it has no empty state); none untextured.
  alignas(WideSampler) unsigned char samplerBytes_[sizeof(WideSampler)];
  const WideSampler* sampler_ = nullptr;
};

template <LoopState S>
void RowsOf(const Pipeline& pipe, const TriangleSetup& t, int first, int last) {
  const RowDrawer<S> wide(pipe, t);
#if WIDE_LANES == 8
  // A short row fills half a wide block at most: four lanes draw it (with
  // AVX2's gathers, in the loop built for four lanes with them).
  const avx2narrow::RowDrawer<S> narrow(pipe, t);
#endif
  for (int y = first; y <= last; ++y) {
    int xs, xe;
    float at[kAttributes];
    if (!RowSpan(t, pipe.target, y, &xs, &xe, at)) continue;
#if WIDE_LANES == 8
    if (xe - xs < 4) {
      narrow.Row(y, xs, xe, at);
      continue;
    }
#endif
    wide.Row(y, xs, xe, at);
  }
}

// The first of kLoopStates that the pipeline matches, else the loop that reads
// every state from the pipeline.
template <std::size_t... I>
RowsFunction Pick(const Pipeline& pipe, std::index_sequence<I...>) {
  RowsFunction rows = nullptr;
  ((rows = rows == nullptr && Matches(kLoopStates[I], pipe) ? &RowsOf<kLoopStates[I]> : rows), ...);
  return rows != nullptr ? rows : &RowsOf<LoopState{}>;
}

}  // namespace

#ifdef WIDE_ROWS
RowsFunction WIDE_ROWS(const Pipeline& pipe) { return Pick(pipe, std::make_index_sequence<std::size(kLoopStates)>{}); }
#endif

}  // namespace d3d::raster::detail::WIDE_NAMESPACE
