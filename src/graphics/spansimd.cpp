// The texel walk and the hi-colour look-up, scalar and wide.
#include "graphics/spansimd.h"

#include <immintrin.h>

#include <cstring>

namespace {

#define SKYDUEL_AVX2 __attribute__((target("avx2")))

#define SKYDUEL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

bool HasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}

// The largest index the walk can form, or 0 when the wide forms cannot take
// it (a shift past the word, or indices past what a gather takes).
std::uint64_t LargestIndex(const TexelWalk& w) {
  if (w.vShift < 0 || w.vShift > 31) return 0;
  const std::uint64_t largest = std::uint64_t{w.uMask >> 16} + (w.vMask >> w.vShift);
  return largest < (1u << 30) ? largest : 0;
}

// AVX2 ----------------------------------------------------------------------

struct Avx2Walk {
  __m256i u, v, du, dv, uMask, vMask;
  __m128i shift;
};

SKYDUEL_AVX2 Avx2Walk StartAvx2(const TexelWalk& w) {
  alignas(32) std::uint32_t lu[8], lv[8];
  spansimd::LaneStarts<8>(w.u, w.du, lu);
  spansimd::LaneStarts<8>(w.v, w.dv, lv);
  Avx2Walk a;
  a.u = _mm256_load_si256(reinterpret_cast<const __m256i*>(lu));
  a.v = _mm256_load_si256(reinterpret_cast<const __m256i*>(lv));
  a.du = _mm256_set1_epi32(static_cast<int>(8 * w.du));
  a.dv = _mm256_set1_epi32(static_cast<int>(8 * w.dv));
  a.uMask = _mm256_set1_epi32(static_cast<int>(w.uMask));
  a.vMask = _mm256_set1_epi32(static_cast<int>(w.vMask));
  a.shift = _mm_cvtsi32_si128(w.vShift);
  return a;
}

SKYDUEL_AVX2 inline __m256i NextIndices(Avx2Walk& a) {
  const __m256i i = _mm256_add_epi32(_mm256_srli_epi32(_mm256_and_si256(a.u, a.uMask), 16),
                                     _mm256_srl_epi32(_mm256_and_si256(a.v, a.vMask), a.shift));
  a.u = _mm256_add_epi32(a.u, a.du);
  a.v = _mm256_add_epi32(a.v, a.dv);
  return i;
}

// Eight texels as the low bytes of eight words. Each word is gathered so that
// it ends at its texel when the texel is the fourth byte or later of the
// texture (and starts the texture otherwise), so no read leaves the bytes
// texture[0 .. max(index, 3)].
SKYDUEL_AVX2 inline __m256i GatherTexels(const std::uint8_t* texture, __m256i index) {
  const __m256i back = _mm256_min_epu32(index, _mm256_set1_epi32(3));
  const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(texture), _mm256_sub_epi32(index, back), 1);
  return _mm256_and_si256(_mm256_srlv_epi32(words, _mm256_slli_epi32(back, 3)), _mm256_set1_epi32(0xFF));
}

SKYDUEL_AVX2 void FetchGatherAvx2(const TexelWalk& w, int n, std::uint8_t* out) {
  const std::uint64_t largest = LargestIndex(w);
  if (largest < 3) {
    FetchTexelsSse2(w, n, out);
    return;
  }
  Avx2Walk a = StartAvx2(w);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (int i = 0; i < n; i += 32) {
    const __m256i t0 = GatherTexels(w.texture, NextIndices(a));
    const __m256i t1 = GatherTexels(w.texture, NextIndices(a));
    const __m256i t2 = GatherTexels(w.texture, NextIndices(a));
    const __m256i t3 = GatherTexels(w.texture, NextIndices(a));
    const __m256i bytes = _mm256_permutevar8x32_epi32(
        _mm256_packus_epi16(_mm256_packus_epi32(t0, t1), _mm256_packus_epi32(t2, t3)), order);
    if (n - i >= 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
    } else {
      alignas(32) std::uint8_t last[32];
      _mm256_store_si256(reinterpret_cast<__m256i*>(last), bytes);
      std::memcpy(out + i, last, static_cast<std::size_t>(n - i));
    }
  }
}

SKYDUEL_AVX2 void FetchIndexedAvx2(const TexelWalk& w, int n, std::uint8_t* out) {
  if (w.vShift < 0 || w.vShift > 31) {
    FetchTexelsScalar(w, n, out);
    return;
  }
  // As the SSE2 form, sixteen indices a block.
  Avx2Walk a = StartAvx2(w);
  const std::uint8_t* texture = w.texture;
  alignas(32) std::uint32_t index[16];
  for (int i = 0; i < n; i += 16) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), NextIndices(a));
    _mm256_store_si256(reinterpret_cast<__m256i*>(index + 8), NextIndices(a));
    if (n - i >= 16) {
      for (int k = 0; k < 16; ++k) out[i + k] = texture[index[k]];
    } else {
      for (int k = 0; i + k < n; ++k) out[i + k] = texture[index[k]];
    }
  }
}

// Sixteen hi-colour pixels from sixteen colour indices. As for the texels,
// each word is gathered so that it ends at its entry (or starts the table).
SKYDUEL_AVX2 inline __m256i GatherWords(const std::uint16_t* table, __m256i index) {
  const __m256i back = _mm256_min_epu32(index, _mm256_set1_epi32(1));
  const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), _mm256_sub_epi32(index, back), 2);
  return _mm256_and_si256(_mm256_srlv_epi32(words, _mm256_slli_epi32(back, 4)), _mm256_set1_epi32(0xFFFF));
}

SKYDUEL_AVX2 void LookUpAvx2(const std::uint16_t* table, const std::uint8_t* src, int n, std::uint8_t* dst) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m256i lo = GatherWords(table, _mm256_cvtepu8_epi32(s));
    const __m256i hi = GatherWords(table, _mm256_cvtepu8_epi32(_mm_srli_si128(s, 8)));
    const __m256i pixels = _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), pixels);
  }
  LookUpWordsScalar(table, src + i, n - i, dst + 2 * i);
}

// The table split into byte planes for vpshufb, sixteen entries a 16-byte
// table: lo[h][k] and hi[h][k] are the low and high bytes of entry 16h + k.
// Within each half of the table (h 0..7 and 8..15) the planes hold the
// differences lo[h] ^ lo[h + 1] (the last of the half as it is), so that
// XOR-ing the look-ups of every h whose group is at or above an index's
// group leaves that index's entry.
struct NibblePlanes {
  alignas(32) std::uint16_t source[256];  // the table the planes were made from
  alignas(16) std::uint8_t lo[16][16];
  alignas(16) std::uint8_t hi[16][16];
};

// The last table's planes, kept per thread and made again when any entry of
// the table differs (the copy starts zero, and so do the planes of a table
// of zeros). Checking costs about as much as sixteen pixels.
thread_local NibblePlanes nibblePlanes{};

SKYDUEL_AVX2 const NibblePlanes& PlanesOf(const std::uint16_t* table) {
  NibblePlanes& p = nibblePlanes;
  __m256i differ = _mm256_setzero_si256();
  for (int k = 0; k < 256; k += 16)
    differ =
        _mm256_or_si256(differ, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + k)),
                                                 _mm256_load_si256(reinterpret_cast<const __m256i*>(p.source + k))));
  if (_mm256_testz_si256(differ, differ)) return p;
  std::memcpy(p.source, table, sizeof p.source);
  for (int h = 0; h < 16; ++h) {
    for (int k = 0; k < 16; ++k) {
      const std::uint16_t e = table[16 * h + k];
      const std::uint16_t next = h % 8 == 7 ? 0 : table[16 * (h + 1) + k];
      p.lo[h][k] = static_cast<std::uint8_t>((e ^ next) & 0xFF);
      p.hi[h][k] = static_cast<std::uint8_t>((e ^ next) >> 8);
    }
  }
  return p;
}

// Blocks of 32 indices (one or two) looked up at once, each plane loaded
// once for them. For the lower half of the table, c = index + 0x70
// - 16g with unsigned saturation has its top bit clear (so vpshufb looks up
// its low nibble instead of giving zero) exactly for the indices below 128
// whose group is g or less; the upper half the same on index ^ 0x80.
template <int Blocks>
SKYDUEL_AVX2 inline void LookUpNibbleBlocks(const NibblePlanes& p, const std::uint8_t* src, std::uint8_t* dst) {
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80)), step = _mm256_set1_epi8(16);
  __m256i x[Blocks], c[Blocks], lo[Blocks], hi[Blocks];
  for (int b = 0; b < Blocks; ++b) {
    x[b] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32 * b));
    lo[b] = hi[b] = _mm256_setzero_si256();
  }
  for (int half = 0; half < 2; ++half) {
    for (int b = 0; b < Blocks; ++b) c[b] = half == 0 ? x[b] : _mm256_xor_si256(x[b], flip);
#pragma GCC unroll 8
    for (int g = 7; g >= 0; --g) {
      const int h = 8 * half + g;
      const __m256i tl = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p.lo[h])));
      const __m256i th = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p.hi[h])));
      for (int b = 0; b < Blocks; ++b) {
        lo[b] = _mm256_xor_si256(lo[b], _mm256_shuffle_epi8(tl, c[b]));
        hi[b] = _mm256_xor_si256(hi[b], _mm256_shuffle_epi8(th, c[b]));
      }
      // Kept in step order: left free the compiler runs every shuffle first
      // and spills their results.
      for (int b = 0; b < Blocks; ++b) asm("" : "+x"(lo[b]), "+x"(hi[b]));
      if (g > 0)
        for (int b = 0; b < Blocks; ++b) c[b] = _mm256_adds_epu8(c[b], step);
    }
  }
  for (int b = 0; b < Blocks; ++b) {
    const __m256i a = _mm256_unpacklo_epi8(lo[b], hi[b]), z = _mm256_unpackhi_epi8(lo[b], hi[b]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 64 * b), _mm256_permute2x128_si256(a, z, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 64 * b + 32), _mm256_permute2x128_si256(a, z, 0x31));
  }
}

// Runs shorter than this go to the scalar form: the planes' check would
// cost more than the shuffles save.
constexpr int NIBBLE_RUN = 48;

SKYDUEL_AVX2 void LookUpNibblesAvx2(const std::uint16_t* table, const std::uint8_t* src, int n, std::uint8_t* dst) {
  int i = 0;
  if (n >= NIBBLE_RUN) {
    const NibblePlanes& p = PlanesOf(table);
    for (; i + 64 <= n; i += 64) LookUpNibbleBlocks<2>(p, src + i, dst + 2 * i);
    if (i + 32 <= n) {
      LookUpNibbleBlocks<1>(p, src + i, dst + 2 * i);
      i += 32;
    }
  }
  LookUpWordsScalar(table, src + i, n - i, dst + 2 * i);
}

// On the processors measured the gathers lose to one load a texel.
// AVX-512 ----------------------------------------------------------------

// The whole table in eight registers: each 64-entry quarter is one two-table
// permute by the index's low six bits, the quarter chosen by bits 6 and 7.
// Thirty-two pixels a step; the last step masked.
SKYDUEL_AVX512 void LookUpAvx512(const std::uint16_t* table, const std::uint8_t* src, int n, std::uint8_t* dst) {
  __m512i t[8];
  for (int k = 0; k < 8; ++k) t[k] = _mm512_loadu_si512(table + 32 * k);
  const __m512i bit6 = _mm512_set1_epi16(64), bit7 = _mm512_set1_epi16(128);
  for (int i = 0; i < n; i += 32) {
    const __mmask32 take = n - i >= 32 ? ~__mmask32{0} : (__mmask32{1} << (n - i)) - 1;
    const __m512i index = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(take, src + i));
    const __mmask32 upper = _mm512_test_epi16_mask(index, bit6), high = _mm512_test_epi16_mask(index, bit7);
    const __m512i low = _mm512_mask_blend_epi16(upper, _mm512_permutex2var_epi16(t[0], index, t[1]),
                                                _mm512_permutex2var_epi16(t[2], index, t[3]));
    const __m512i top = _mm512_mask_blend_epi16(upper, _mm512_permutex2var_epi16(t[4], index, t[5]),
                                                _mm512_permutex2var_epi16(t[6], index, t[7]));
    _mm512_mask_storeu_epi16(dst + 2 * i, take, _mm512_mask_blend_epi16(high, low, top));
  }
}

// On the processors measured the gathers lose to one load a texel, and the
// AVX2 indices win over the SSE2 ones on long walks only.
TexelFetch BestFetch() { return HasAvx2() ? &FetchIndexedAvx2 : &FetchTexelsSse2; }
// The gathers lose to the scalar form; the table in registers wins. The
// byte planes' shuffles alone beat the scalar form by 5 to 15 % on the
// AVX2 processor measured, but checking the planes against the table at
// each run costs that back on runs of 128: scalar there.
WordLookup BestLookup() { return HasAvx512() ? &LookUpAvx512 : &LookUpWordsScalar; }

}  // namespace

void FetchTexelsScalar(const TexelWalk& w, int n, std::uint8_t* out) {
  std::uint32_t u = w.u, v = w.v;
  for (int i = 0; i < n; ++i) {
    out[i] = w.texture[((u & w.uMask) >> 16) + ((v & w.vMask) >> w.vShift)];
    u += w.du;
    v += w.dv;
  }
}

void LookUpWordsScalar(const std::uint16_t* t, const std::uint8_t* src, int n, std::uint8_t* dst) {
  // Four table pixels a 64-bit store, the rest one by one.
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint64_t q = std::uint64_t{t[src[i]]} | std::uint64_t{t[src[i + 1]]} << 16 |
                            std::uint64_t{t[src[i + 2]]} << 32 | std::uint64_t{t[src[i + 3]]} << 48;
    std::memcpy(dst + 2 * i, &q, 8);
  }
  for (; i < n; ++i) std::memcpy(dst + 2 * i, &t[src[i]], 2);
}

TexelFetch FetchTexelsAvx2Gather() { return HasAvx2() ? &FetchGatherAvx2 : nullptr; }
TexelFetch FetchTexelsAvx2Indexed() { return HasAvx2() ? &FetchIndexedAvx2 : nullptr; }
WordLookup LookUpWordsAvx2() { return HasAvx2() ? &LookUpAvx2 : nullptr; }
WordLookup LookUpWordsAvx2Nibbles() { return HasAvx2() ? &LookUpNibblesAvx2 : nullptr; }
WordLookup LookUpWordsAvx512() { return HasAvx512() ? &LookUpAvx512 : nullptr; }

// The base forms from the start (so that a span drawn during start-up finds
// one), the processor's best once this file's initialisation runs.
TexelFetch FetchTexels = &FetchTexelsSse2;
WordLookup LookUpWords = &LookUpWordsScalar;

namespace {

const bool chosen = [] {
  FetchTexels = BestFetch();
  LookUpWords = BestLookup();
  return true;
}();

}  // namespace

TexelFetch SetTexelFetch(TexelFetch fetch) {
  const TexelFetch previous = FetchTexels;
  FetchTexels = fetch;
  return previous;
}

WordLookup SetWordLookup(WordLookup lookup) {
  const WordLookup previous = LookUpWords;
  LookUpWords = lookup;
  return previous;
}
