// The span routines, generated from one template per treatment, and the
// colour tables they read.
#include "graphics/span.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <tmmintrin.h>

#include "graphics/spansimd.h"
#include "hardware/frameaddr.h"

ShadeTables Shades{};
std::uint8_t RemapTable[256] = {};

namespace {

enum class Row { Plain, Remap, Translucent };

std::uint16_t DitherSeed(const SpanEdge& left) {
  const std::uint8_t* blend = Spans.blendTable;
  if (blend == nullptr) return 0;
  // The seed of a row is the word at 1024 + row; any row stays inside the table.
  const std::uint32_t off = (1024u + static_cast<std::uint32_t>(left.row)) & 0xFFFFu;
  return static_cast<std::uint16_t>(blend[off] | (blend[(off + 1) & 0xFFFFu] << 8));
}

inline std::uint16_t NextSeed(std::uint16_t seed) {
  const std::uint16_t s = static_cast<std::uint16_t>(seed + 0x9136);
  return static_cast<std::uint16_t>((s >> 3) | (s << 13));
}

// Dithered level: (shade + seed) >> 16, kept to 0..15. A shade below 0 (the
// fog value of a near vertex) is level 0, never the top level.
inline std::uint32_t DitherLevel(std::int32_t shade, std::uint16_t seed) {
  const std::int64_t level = (static_cast<std::int64_t>(shade) + seed) >> 16;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(level, 0, 15));
}

// Undithered level, kept inside a colour's 16 entries.
inline std::uint32_t PlainLevel(std::int32_t shade) {
  const std::int32_t level = shade >> 16;
  return static_cast<std::uint32_t>(std::clamp(level, 0, 15));
}

template <int W>
inline void Put(std::uint8_t* p, std::uint8_t v) {
  if constexpr (W == 1) {
    *p = v;
  } else if constexpr (W == 2) {
    const std::uint16_t pair = static_cast<std::uint16_t>(v * 0x0101u);
    std::memcpy(p, &pair, 2);
  } else {
    const std::uint32_t quad = v * 0x01010101u;
    std::memcpy(p, &quad, 4);
  }
}

template <int W>
constexpr int SampleShift() {
  return W == 1 ? 16 : (W == 2 ? 17 : 18);
}

// First sample and sample count of a span; false when it is empty.
template <int W>
inline bool Samples(std::uint8_t* row, const SpanEdge& l, const SpanEdge& r, std::uint8_t*& p, std::int32_t& n) {
  constexpr int shift = SampleShift<W>();
  const std::int32_t first = l.sx >> shift;
  n = (r.sx >> shift) - first + 1;
  if (n <= 0) return false;
  p = OffsetAddress(row, static_cast<std::intptr_t>(first) * W);
  return true;
}

// One division a span and value, in 32 bits when the difference fits.
inline std::int32_t Step(std::int32_t from, std::int32_t to, std::int32_t n) {
  const std::int64_t difference = static_cast<std::int64_t>(to) - from;
  if (difference > INT32_MIN && difference <= INT32_MAX) return static_cast<std::int32_t>(difference) / n;
  return static_cast<std::int32_t>(difference / n);
}

// What a sample interpolates and how its level is formed.
struct Walk {
  bool uv = false;
  bool shade = false;
  bool dither = false;
  bool holdV = false;      // v held when it changes by about one texel or less
  bool holdShade = false;  // shade held when it falls by less than one level
};

// Where a walk starts and how it steps: the first sample and the count, u,
// v and the shade with their steps, and the dither seed.
struct WalkStart {
  std::uint8_t* p = nullptr;
  std::int32_t n = 0;
  std::uint32_t u = 0, v = 0, du = 0, dv = 0;
  std::int32_t s = 0, ds = 0;
  std::uint16_t seed = 0;
};

// False when there is nothing to draw. Kept inline: called, its result goes
// back through memory and the callers' wide loads of it stall.
template <int W, Walk K>
[[gnu::always_inline]] inline bool StartWalk(std::uint8_t* row, const SpanEdge& l, const SpanEdge& r, WalkStart& w) {
  if (!Samples<W>(row, l, r, w.p, w.n)) return false;
  if constexpr (K.uv) {
    if (Spans.texture == nullptr) return false;
  }
  w.u = static_cast<std::uint32_t>(l.u);
  w.v = static_cast<std::uint32_t>(l.v);
  if constexpr (K.uv) {
    w.du = static_cast<std::uint32_t>(Step(l.u, r.u, w.n));
    bool held = false;
    if constexpr (K.holdV) {
      const std::int64_t across = static_cast<std::int64_t>(r.v) - l.v;
      held = across >= -0x10066 && across <= 0x10066;
    }
    w.dv = held ? 0 : static_cast<std::uint32_t>(Step(l.v, r.v, w.n));
  }
  w.s = l.shade;
  if constexpr (K.shade) {
    w.ds = Step(l.shade, r.shade, w.n);
    if constexpr (K.holdShade) {
      const std::int64_t fall = static_cast<std::int64_t>(l.shade) - r.shade;
      if (fall >= 0 && fall <= 0xFFFF) w.ds = 0;
    }
    if constexpr (K.dither) w.seed = DitherSeed(l);
  }
  return true;
}

// The level of the current sample; steps the shade and the seed.
template <Walk K>
inline std::uint32_t NextLevel(WalkStart& w) {
  std::uint32_t level = 0;
  if constexpr (K.shade) {
    if constexpr (K.dither) {
      level = DitherLevel(w.s, w.seed);
      w.seed = NextSeed(w.seed);
    } else {
      level = PlainLevel(w.s);
    }
    w.s = static_cast<std::int32_t>(static_cast<std::uint32_t>(w.s) + static_cast<std::uint32_t>(w.ds));
  }
  return level;
}

TexelWalk TexelsOf(const WalkStart& w) {
  return TexelWalk{Spans.texture, w.u, w.v, w.du, w.dv, Spans.uMask, Spans.vMask, Spans.vShift};
}

void Advance(TexelWalk& t, std::int32_t steps) {
  t.u += static_cast<std::uint32_t>(steps) * t.du;
  t.v += static_cast<std::uint32_t>(steps) * t.dv;
}

// The one loop of the textured and shaded spans: `write` gets the sample's
// address, its texel (0 without a texture) and its level. This is the
// reference the wide form below is held to.
template <int W, Walk K, typename F>
inline void WalkSpanScalar(std::uint8_t* row, const SpanEdge& l, const SpanEdge& r, F write) {
  WalkStart w;
  if (!StartWalk<W, K>(row, l, r, w)) return;
  const std::uint8_t* texture = Spans.texture;
  const std::uint32_t uMask = Spans.uMask, vMask = Spans.vMask;
  const int vShift = Spans.vShift;
  for (; w.n > 0; --w.n, w.p += W) {
    std::uint8_t t = 0;
    if constexpr (K.uv) {
      t = texture[((w.u & uMask) >> 16) + ((w.v & vMask) >> vShift)];
      w.u += w.du;
      w.v += w.dv;
    }
    write(w.p, t, NextLevel<K>(w));
  }
}

// Texels a block of the wide walk.
constexpr std::int32_t kBlock = 128;

// Every seed's successors laid out in a row: NextSeed splits the 65536
// seeds into a few cycles, each stored in order and followed by its first
// kBlock + 8 seeds again (round and round for a short cycle), so that the
// kBlock + 8 seeds after any seed are one run of memory. Made on first use
// (about 390 kB); a walk then reads its seeds instead of making each from
// the one before.
struct SeedOrbit {
  std::vector<std::uint16_t> seeds;
  std::vector<std::uint32_t> at;  // where each seed stands in its cycle's first pass

  SeedOrbit() : at(65536, UINT32_MAX) {
    seeds.reserve(65536 + 16 * (kBlock + 8));
    for (std::uint32_t first = 0; first < 65536; ++first) {
      if (at[first] != UINT32_MAX) continue;
      const std::size_t base = seeds.size();
      std::uint16_t x = static_cast<std::uint16_t>(first);
      do {
        at[x] = static_cast<std::uint32_t>(seeds.size());
        seeds.push_back(x);
        x = NextSeed(x);
      } while (x != first);
      const std::size_t length = seeds.size() - base;
      for (std::size_t k = 0; k < kBlock + 8; ++k) seeds.push_back(seeds[base + k % length]);
    }
  }
  // The seed and (at least) the kBlock + 8 after it.
  const std::uint16_t* From(std::uint16_t seed) const { return seeds.data() + at[seed]; }
};

const SeedOrbit& Orbit() {
  static const SeedOrbit orbit;
  return orbit;
}

// The dithered levels of m samples (m <= kBlock) from the walk's shade and
// seed, as NextLevel gives them one by one; the walk moves past them (with
// levels written up to the next multiple of eight). (shade + seed) >> 16 is
// the shade's whole part plus the carry out of its fraction and the seed,
// which cannot leave 32 bits; eight levels at a time.
inline void DitherLevels(WalkStart& w, std::int32_t m, std::uint8_t* levels) {
  const std::uint16_t* seeds = Orbit().From(w.seed);
  w.seed = seeds[m];
  const std::uint32_t s0 = static_cast<std::uint32_t>(w.s), ds = static_cast<std::uint32_t>(w.ds);
  __m128i s = _mm_setr_epi32(static_cast<int>(s0), static_cast<int>(s0 + ds), static_cast<int>(s0 + 2 * ds),
                             static_cast<int>(s0 + 3 * ds));
  const __m128i step = _mm_set1_epi32(static_cast<int>(4 * ds)), low = _mm_set1_epi32(0xFFFF);
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(15);
  for (std::int32_t i = 0; i < m; i += 8) {
    const __m128i seed8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seeds + i));
    __m128i level[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i seed4 = h == 0 ? _mm_unpacklo_epi16(seed8, zero) : _mm_unpackhi_epi16(seed8, zero);
      const __m128i carry = _mm_srli_epi32(_mm_add_epi32(_mm_and_si128(s, low), seed4), 16);
      level[h] = _mm_add_epi32(_mm_srai_epi32(s, 16), carry);
      s = _mm_add_epi32(s, step);
    }
    // Levels of -32768 .. 32768 saturate into 16 bits and are kept to 15;
    // the bytes' unsigned saturation takes those below 0 to 0.
    const __m128i words = _mm_min_epi16(_mm_packs_epi32(level[0], level[1]), top);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(levels + i), _mm_packus_epi16(words, words));
  }
  w.s = static_cast<std::int32_t>(s0 + static_cast<std::uint32_t>(m) * ds);
}

// The dithered shade walks (with or without a texture), a block of levels at
// a time: `write` gets the sample's address, its texel and its level.
template <int W, Walk K, typename F>
inline void WalkDitheredWide(std::uint8_t* row, const SpanEdge& l, const SpanEdge& r, F write) {
  WalkStart w;
  if (!StartWalk<W, K>(row, l, r, w)) return;
  TexelWalk t{};
  if constexpr (K.uv) t = TexelsOf(w);
  alignas(16) std::uint8_t texels[kBlock];
  alignas(16) std::uint8_t levels[kBlock + 8];
  while (w.n > 0) {
    const std::int32_t m = std::min(w.n, kBlock);
    if constexpr (K.uv) FetchCurrentTexels(t, m, texels);
    DitherLevels(w, m, levels);
    for (std::int32_t i = 0; i < m; ++i, w.p += W) write(w.p, K.uv ? texels[i] : std::uint8_t{0}, levels[i]);
    if constexpr (K.uv) Advance(t, m);
    w.n -= m;
  }
}

__attribute__((target("ssse3"))) void LookUpLevelsSsse3(const std::uint8_t* ramp, const std::uint8_t* levels,
                                                        std::int32_t m, std::uint8_t* out) {
  const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp));
  for (std::int32_t i = 0; i < m; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_shuffle_epi8(table, _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i))));
}

void LookUpLevelsScalar(const std::uint8_t* ramp, const std::uint8_t* levels, std::int32_t m, std::uint8_t* out) {
  for (std::int32_t i = 0; i < m; ++i) out[i] = ramp[levels[i]];
}

// out[i] = ramp[levels[i]] for i < m, and past m to the next multiple of 16.
using LevelLookUp = void (*)(const std::uint8_t*, const std::uint8_t*, std::int32_t, std::uint8_t*);
const LevelLookUp LookUpLevels = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") ? &LookUpLevelsSsse3 : &LookUpLevelsScalar;
}();

template <int W, bool Key>
inline void PutTexels(const std::uint8_t* t, std::int32_t m, std::uint8_t* p);

// The dithered shade of one colour: its 16-entry ramp looked up sixteen
// levels at a time, the samples put sixteen at a time.
template <int W>
void ShadeDitherSpanWide(std::uint8_t* row, const SpanEdge& l, const SpanEdge& r, const std::uint8_t* ramp) {
  constexpr Walk kShade{.shade = true, .dither = true};
  WalkStart w;
  if (!StartWalk<W, kShade>(row, l, r, w)) return;
  alignas(16) std::uint8_t levels[kBlock + 16] = {};
  alignas(16) std::uint8_t colours[kBlock + 16];
  while (w.n > 0) {
    const std::int32_t m = std::min(w.n, kBlock);
    DitherLevels(w, m, levels);
    LookUpLevels(ramp, levels, m, colours);
    PutTexels<W, false>(colours, m, w.p);
    w.p += m * W;
    w.n -= m;
  }
}

// The dithered shade over a texture: each texel raised by its level within
// its own ramp of table A. The look-ups go one by one (4096 entries), their
// indices made and the samples put sixteen at a time.
template <int W>
void ShadedTextureDitherSpanWide(std::uint8_t* row, const SpanEdge& l, const SpanEdge& r, const std::uint8_t* a) {
  constexpr Walk kWalk{.uv = true, .shade = true, .dither = true, .holdShade = true};
  WalkStart w;
  if (!StartWalk<W, kWalk>(row, l, r, w)) return;
  TexelWalk t = TexelsOf(w);
  alignas(16) std::uint8_t texels[kBlock + 16] = {};
  alignas(16) std::uint8_t levels[kBlock + 16] = {};
  alignas(16) std::uint16_t index[kBlock + 16];
  alignas(16) std::uint8_t colours[kBlock + 16];
  const __m128i zero = _mm_setzero_si128();
  while (w.n > 0) {
    const std::int32_t m = std::min(w.n, kBlock);
    FetchCurrentTexels(t, m, texels);
    DitherLevels(w, m, levels);
    for (std::int32_t i = 0; i < m; i += 16) {
      const __m128i tx = _mm_load_si128(reinterpret_cast<const __m128i*>(texels + i));
      const __m128i lv = _mm_load_si128(reinterpret_cast<const __m128i*>(levels + i));
      // texel * 16 + level, in words
      _mm_store_si128(reinterpret_cast<__m128i*>(index + i),
                      _mm_or_si128(_mm_slli_epi16(_mm_unpacklo_epi8(tx, zero), 4), _mm_unpacklo_epi8(lv, zero)));
      _mm_store_si128(reinterpret_cast<__m128i*>(index + i + 8),
                      _mm_or_si128(_mm_slli_epi16(_mm_unpackhi_epi8(tx, zero), 4), _mm_unpackhi_epi8(lv, zero)));
    }
    for (std::int32_t i = 0; i < m; ++i) colours[i] = a[index[i]];
    PutTexels<W, false>(colours, m, w.p);
    Advance(t, m);
    w.p += m * W;
    w.n -= m;
  }
}

// The same samples with the texels fetched a block at a time by the wide
// fetch (and a dithered walk's levels made a block at a time), then written
// one by one.
template <int W, Walk K, typename F>
inline void WalkSpanWide(std::uint8_t* row, const SpanEdge& l, const SpanEdge& r, F write) {
  if constexpr (K.shade && K.dither) {
    WalkDitheredWide<W, K>(row, l, r, write);
  } else if constexpr (!K.uv) {
    WalkSpanScalar<W, K>(row, l, r, write);
  } else {
    WalkStart w;
    if (!StartWalk<W, K>(row, l, r, w)) return;
    TexelWalk t = TexelsOf(w);
    std::uint8_t texels[kBlock];
    while (w.n > 0) {
      const std::int32_t m = std::min(w.n, kBlock);
      FetchCurrentTexels(t, m, texels);
      for (std::int32_t i = 0; i < m; ++i, w.p += W) write(w.p, texels[i], NextLevel<K>(w));
      Advance(t, m);
      w.n -= m;
    }
  }
}

template <bool Wide, int W, Walk K, typename F>
inline void WalkSpan(std::uint8_t* row, const SpanEdge& l, const SpanEdge& r, F write) {
  if constexpr (Wide)
    WalkSpanWide<W, K>(row, l, r, write);
  else
    WalkSpanScalar<W, K>(row, l, r, write);
}

// Sixteen bytes stored, or (keyed) only those that are not the transparent
// colour.
template <bool Key>
inline void Store16(std::uint8_t* p, __m128i x) {
  if constexpr (Key) {
    const __m128i keep = _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(TRANSPARENT_COLOUR)));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    x = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, x));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
}

// m texels put at samples of W bytes from p, sixteen at a time.
template <int W, bool Key>
inline void PutTexels(const std::uint8_t* t, std::int32_t m, std::uint8_t* p) {
  std::int32_t i = 0;
  for (; i + 16 <= m; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
    std::uint8_t* q = p + i * W;
    if constexpr (W == 1) {
      Store16<Key>(q, x);
    } else {
      const __m128i lo = _mm_unpacklo_epi8(x, x), hi = _mm_unpackhi_epi8(x, x);
      if constexpr (W == 2) {
        Store16<Key>(q, lo);
        Store16<Key>(q + 16, hi);
      } else {
        Store16<Key>(q, _mm_unpacklo_epi16(lo, lo));
        Store16<Key>(q + 16, _mm_unpackhi_epi16(lo, lo));
        Store16<Key>(q + 32, _mm_unpacklo_epi16(hi, hi));
        Store16<Key>(q + 48, _mm_unpackhi_epi16(hi, hi));
      }
    }
  }
  for (; i < m; ++i)
    if (!Key || t[i] != TRANSPARENT_COLOUR) Put<W>(p + i * W, t[i]);
}

// The plain texture, keyed or not: the texels straight into the row.
template <int W, Walk K, bool Key>
void TextureSpanWide(std::uint8_t* row, const SpanEdge& l, const SpanEdge& r) {
  WalkStart w;
  if (!StartWalk<W, K>(row, l, r, w)) return;
  TexelWalk t = TexelsOf(w);
  if constexpr (W == 1 && !Key) {
    // Short spans inline: the call and its saved registers cost them more
    // than their texels (the fetch takes an odd shift to its scalar form).
    if (w.n < spansimd::SHORT_WALK && static_cast<unsigned>(t.vShift) <= 31)
      spansimd::FetchShort(t, w.n, w.p);
    else
      FetchCurrentTexels(t, w.n, w.p);
  } else {
    std::uint8_t texels[kBlock];
    while (w.n > 0) {
      const std::int32_t m = std::min(w.n, kBlock);
      FetchCurrentTexels(t, m, texels);
      PutTexels<W, Key>(texels, m, w.p);
      Advance(t, m);
      w.p += m * W;
      w.n -= m;
    }
  }
}

inline std::uint8_t ColourByte() { return static_cast<std::uint8_t>(Spans.colour); }

inline std::uint8_t Brighten(std::uint8_t t, std::uint8_t dest) {
  return static_cast<std::uint8_t>((t & 0xF0) + std::min(15, (t & 0x0F) + (dest & 0x0F)));
}

// ---------------------------------------------------------------------------
// The routines. Each is one (width, row, kind); kinds that share a fill
// reach the same body.

template <bool Wide, int W, Row R, int K>
void SpanFill(std::uint8_t* row, const SpanEdge& l, const SpanEdge& r) {
  constexpr Walk kShade{.shade = true, .dither = true};
  const std::uint8_t* a = Shades.a;

  if constexpr (K == SpanBrighten || K == SpanBrightenKey) {
    // Single pixels at every width.
    WalkSpan<Wide, 1, Walk{.uv = true}>(row, l, r, [](std::uint8_t* p, std::uint8_t t, std::uint32_t) {
      if (K == SpanBrightenKey && t == TRANSPARENT_COLOUR) return;
      *p = Brighten(t, *p);
    });
  } else if constexpr (K == SpanSolid) {
    std::uint8_t* p;
    std::int32_t n;
    if (!Samples<W>(row, l, r, p, n)) return;
    if constexpr (R == Row::Translucent) {
      const std::uint8_t* blend = Spans.blendTable;
      if (blend == nullptr) return;
      const std::uint32_t c = ColourByte() * 256u;
      for (; n > 0; --n, p += W) Put<W>(p, blend[c + *p]);
    } else {
      const std::uint8_t c = R == Row::Remap ? RemapTable[ColourByte()] : ColourByte();
      std::memset(p, c, static_cast<std::size_t>(n) * W);
    }
  } else if constexpr (K == SpanShadeDither || K == SpanShade) {
    const std::uint32_t c = ColourByte() * 16u;
    if constexpr (R == Row::Remap) {
      // Dithered whichever the kind; the single-pixel width is not remapped.
      WalkSpan<Wide, W, kShade>(row, l, r, [a, c](std::uint8_t* p, std::uint8_t, std::uint32_t level) {
        const std::uint8_t shaded = a[c + level];
        Put<W>(p, W == 1 ? shaded : RemapTable[shaded]);
      });
    } else if constexpr (K == SpanShadeDither || R == Row::Translucent) {
      if constexpr (Wide) {
        ShadeDitherSpanWide<W>(row, l, r, a + c);
      } else {
        WalkSpan<Wide, W, kShade>(
            row, l, r, [a, c](std::uint8_t* p, std::uint8_t, std::uint32_t level) { Put<W>(p, a[c + level]); });
      }
    } else {
      WalkSpan<Wide, W, Walk{.shade = true}>(
          row, l, r, [a, c](std::uint8_t* p, std::uint8_t, std::uint32_t level) { Put<W>(p, a[c + level]); });
    }
  } else if constexpr (K == SpanTexture || K == SpanTexture5 || K == SpanTextureKey) {
    constexpr bool key = K == SpanTextureKey;
    if constexpr (R == Row::Remap) {
      WalkSpan<Wide, W, Walk{.uv = true}>(row, l, r, [](std::uint8_t* p, std::uint8_t t, std::uint32_t) {
        if (key && t == TRANSPARENT_COLOUR) return;
        Put<W>(p, RemapTable[t]);
      });
    } else if constexpr (R == Row::Translucent && key) {
      const std::uint8_t* blend = Spans.blendTable;
      if (blend == nullptr) return;
      WalkSpan<Wide, W, Walk{.uv = true}>(row, l, r, [blend](std::uint8_t* p, std::uint8_t t, std::uint32_t) {
        if (t == TRANSPARENT_COLOUR) return;
        Put<W>(p, blend[*p * 256u + t]);
      });
    } else {
      // The translucent row draws the plain texture for kinds 3 and 5.
      constexpr Walk walk{.uv = true, .holdV = W == 1};
      if constexpr (Wide) {
        TextureSpanWide<W, walk, key>(row, l, r);
      } else {
        WalkSpan<Wide, W, walk>(row, l, r, [](std::uint8_t* p, std::uint8_t t, std::uint32_t) {
          if (key && t == TRANSPARENT_COLOUR) return;
          Put<W>(p, t);
        });
      }
    }
  } else {
    static_assert(K == SpanShadedTextureDither || K == SpanShadedTexture);
    if constexpr (R == Row::Remap) {
      // The shade raises the texel within its ramp, then the remap.
      WalkSpan<Wide, W, Walk{.uv = true, .shade = true}>(
          row, l, r, [](std::uint8_t* p, std::uint8_t t, std::uint32_t level) {
            Put<W>(p, RemapTable[(t & 0xF0) + std::min<std::uint32_t>(15, (t & 0x0Fu) + level)]);
          });
    } else if constexpr (K == SpanShadedTextureDither || R == Row::Translucent) {
      if constexpr (Wide) {
        ShadedTextureDitherSpanWide<W>(row, l, r, a);
      } else {
        WalkSpan<Wide, W, Walk{.uv = true, .shade = true, .dither = true, .holdShade = true}>(
            row, l, r, [a](std::uint8_t* p, std::uint8_t t, std::uint32_t level) { Put<W>(p, a[t * 16u + level]); });
      }
    } else {
      // Only the sample widths hold a shade that changes by less than a level.
      WalkSpan<Wide, W, Walk{.uv = true, .shade = true, .holdShade = W != 1}>(
          row, l, r, [a](std::uint8_t* p, std::uint8_t t, std::uint32_t level) { Put<W>(p, a[t * 16u + level]); });
    }
  }
}

}  // namespace

#define SPAN_ROW(R, W)                                                                                          \
  {                                                                                                             \
    &SpanFill<WIDE, W, R, 0>, &SpanFill<WIDE, W, R, 1>, &SpanFill<WIDE, W, R, 2>, &SpanFill<WIDE, W, R, 3>,     \
        &SpanFill<WIDE, W, R, 4>, &SpanFill<WIDE, W, R, 5>, &SpanFill<WIDE, W, R, 6>, &SpanFill<WIDE, W, R, 7>, \
        &SpanFill<WIDE, 1, Row::Plain, 8>, &SpanFill<WIDE, 1, Row::Plain, 9>                                    \
  }
#define SPAN_TABLE                                                                                      \
  {                                                                                                     \
    SPAN_ROW(Row::Plain, 1), SPAN_ROW(Row::Plain, 2), SPAN_ROW(Row::Plain, 4), SPAN_ROW(Row::Remap, 1), \
        SPAN_ROW(Row::Remap, 2), SPAN_ROW(Row::Remap, 4), SPAN_ROW(Row::Translucent, 1),                \
        SPAN_ROW(Row::Translucent, 2), SPAN_ROW(Row::Translucent, 4)                                    \
  }
#define WIDE true
const SpanRoutineTable SpanRoutines = SPAN_TABLE;
#undef WIDE
#define WIDE false
const SpanRoutineTable SpanRoutinesScalar = SPAN_TABLE;
#undef WIDE
#undef SPAN_TABLE
#undef SPAN_ROW

SpanRoutine SelectSpanRoutine(int kind) {
  if (kind < 0 || kind >= SPAN_KINDS) return nullptr;
  int group = 0;
  if (Spans.shadeLevel != 0)
    group = 3;
  else if (Spans.translucent != 0)
    group = 6;
  const int width = Spans.width == 1 ? 0 : (Spans.width == 2 ? 1 : 2);
  return SpanRoutines[group + width][kind];
}

void InstallSpans() { SetSpanRoutineSelector(&SelectSpanRoutine); }

void BuildShadeTable(const std::uint8_t* blend, std::uint8_t target, std::uint8_t* out) {
  // A repeated halving of the way from c to the target.
  static constexpr std::uint8_t mixes[15][3] = {{8, 0, 16}, {4, 0, 8},    {2, 0, 4},    {1, 0, 2},    {3, 2, 4},
                                                {6, 4, 8},  {5, 4, 6},    {7, 6, 8},    {12, 8, 16},  {10, 8, 12},
                                                {9, 8, 10}, {11, 10, 12}, {14, 12, 16}, {13, 12, 14}, {15, 14, 16}};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t r[17];
    r[0] = static_cast<std::uint8_t>(c);
    r[16] = target;
    for (const auto& m : mixes) r[m[0]] = blend[r[m[2]] * 256u + r[m[1]]];
    std::memcpy(out + c * 16, r, 16);
  }
}

void SetBlendTable(const std::uint8_t* table) {
  Spans.blendTable = table;
  if (table == nullptr) return;
  BuildShadeTable(table, SHADE_A_TARGET, Shades.a);
  for (int c = 0; c < 256; ++c) Shades.a[c * 16 + 15] = SHADE_A_TARGET;
  BuildShadeTable(table, SHADE_B_TARGET, Shades.b);
}

void SetBlendLevel(WindowNode&, std::int32_t level) {
  if (level == Spans.blendLevel) return;
  Spans.blendLevel = level;
  if (Spans.blendTable == nullptr) return;
  const std::uint8_t target = level == 0 ? 0 : (level == 1 ? 4 : 15);
  BuildShadeTable(Spans.blendTable, target, Shades.c);
}

namespace {

void SwapLevel(std::int8_t* level, const std::uint8_t* table) {
  if (level == nullptr || *level == Spans.shadeLevel) return;
  const std::int8_t previous = static_cast<std::int8_t>(Spans.shadeLevel);
  Spans.shadeLevel = *level;
  if (*level != 0) {
    // Levels past 15 act as 15 (and a negative one as none at all).
    const int step = std::clamp<int>(*level, 0, 15);
    for (int i = 0; i < 256; ++i) RemapTable[i] = table[i * 16 + step];
  }
  *level = previous;
}

}  // namespace

void SwapShadeLevel(WindowNode&, std::int8_t* level) { SwapLevel(level, Shades.b); }
void SwapDarkLevel(WindowNode&, std::int8_t* level) { SwapLevel(level, Shades.c); }

std::uint8_t ShadeColour(std::uint8_t colour, int step) {
  const std::uint8_t c = Shades.a[colour * 16 + (step & 15)];
  return Spans.shadeLevel != 0 ? RemapTable[c] : c;
}
