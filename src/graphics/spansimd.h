// The wide inner loops of the span routines and the 16-bit sprite rows: the
// texel walk of a textured span and the hi-colour look-up of a row, each in
// a scalar form (the reference) and forms over several pixels at once (SSE2,
// and AVX2 or AVX-512 where the processor has them), chosen once at
// start-up. Every form gives the same bytes as the scalar one.
#pragma once

#include <emmintrin.h>

#include <cstdint>

// A textured span's walk: texel i is
//   texture[((u_i & uMask) >> 16) + ((v_i & vMask) >> vShift)]
// with u_i = u + i * du and v_i = v + i * dv in 32-bit wrapping arithmetic.
struct TexelWalk {
  const std::uint8_t* texture = nullptr;
  std::uint32_t u = 0, v = 0, du = 0, dv = 0;
  std::uint32_t uMask = 0, vMask = 0;
  int vShift = 0;
};

// Writes texels 0 to n - 1 of the walk to out[0 .. n - 1]. The wide forms
// read only inside texture[0 .. max(largest index, 3)].
using TexelFetch = void (*)(const TexelWalk& walk, int n, std::uint8_t* out);
// Writes n 16-bit pixels, table[src[i]], to dst (any alignment).
using WordLookup = void (*)(const std::uint16_t* table, const std::uint8_t* src, int n, std::uint8_t* dst);

void FetchTexelsScalar(const TexelWalk& walk, int n, std::uint8_t* out);
inline void FetchTexelsSse2(const TexelWalk& walk, int n, std::uint8_t* out);
void LookUpWordsScalar(const std::uint16_t* table, const std::uint8_t* src, int n, std::uint8_t* dst);

// The AVX2 forms: null when the processor lacks AVX2. The gather form reads
// the texels with the processor's gathers, the other with one load a texel
// from indices formed sixteen at a time; the look-up gathers its words.
TexelFetch FetchTexelsAvx2Gather();
TexelFetch FetchTexelsAvx2Indexed();
WordLookup LookUpWordsAvx2();
// AVX2 without gathers: the table split in sixteen 16-entry byte tables,
// looked up with vpshufb 32 pixels at a time (runs of 48 or more; the
// planes are kept per thread until the table changes).
WordLookup LookUpWordsAvx2Nibbles();
// The table held in AVX-512 registers (AVX-512 F, BW and VL), or null.
WordLookup LookUpWordsAvx512();

// The forms the routines use (the fastest this processor has; for texels,
// on walks of LONG_WALK texels or more); the setters return what they
// replace (for tests and benchmarks).
extern TexelFetch FetchTexels;
extern WordLookup LookUpWords;
TexelFetch SetTexelFetch(TexelFetch fetch);
WordLookup SetWordLookup(WordLookup lookup);

// ---------------------------------------------------------------------------
// The SSE2 form, inline: the span routines call it directly.

namespace spansimd {

// Lanes from + i * step for i = 0 .. Lanes - 1.
template <int Lanes>
inline void LaneStarts(std::uint32_t from, std::uint32_t step, std::uint32_t* out) {
  for (int i = 0; i < Lanes; ++i) out[i] = from + static_cast<std::uint32_t>(i) * step;
}

// Four samples' indices at a time.
struct Sse2Walk {
  __m128i u, v, du, dv, uMask, vMask, shift;

  explicit Sse2Walk(const TexelWalk& w) {
    alignas(16) std::uint32_t lu[4], lv[4];
    LaneStarts<4>(w.u, w.du, lu);
    LaneStarts<4>(w.v, w.dv, lv);
    u = _mm_load_si128(reinterpret_cast<const __m128i*>(lu));
    v = _mm_load_si128(reinterpret_cast<const __m128i*>(lv));
    du = _mm_set1_epi32(static_cast<int>(4 * w.du));
    dv = _mm_set1_epi32(static_cast<int>(4 * w.dv));
    uMask = _mm_set1_epi32(static_cast<int>(w.uMask));
    vMask = _mm_set1_epi32(static_cast<int>(w.vMask));
    shift = _mm_cvtsi32_si128(w.vShift);
  }
  // The next eight indices.
  void Next8(std::uint32_t* index) {
    for (int k = 0; k < 8; k += 4) {
      const __m128i i =
          _mm_add_epi32(_mm_srli_epi32(_mm_and_si128(u, uMask), 16), _mm_srl_epi32(_mm_and_si128(v, vMask), shift));
      _mm_store_si128(reinterpret_cast<__m128i*>(index + k), i);
      u = _mm_add_epi32(u, du);
      v = _mm_add_epi32(v, dv);
    }
  }
};

// Walks shorter than this (most of a near cloud's spans) cost less one
// texel at a time: setting up the vector lanes and moving each index out of
// them costs more than the few indices the lanes would share.
inline constexpr int SHORT_WALK = 16;

inline void FetchShort(const TexelWalk& w, int n, std::uint8_t* out) {
  // Copies: the stores into `out` could otherwise change the walk.
  std::uint32_t u = w.u, v = w.v;
  const std::uint32_t du = w.du, dv = w.dv, uMask = w.uMask, vMask = w.vMask;
  const int vShift = w.vShift;
  const std::uint8_t* texture = w.texture;
  for (int i = 0; i < n; ++i) {
    out[i] = texture[((u & uMask) >> 16) + ((v & vMask) >> vShift)];
    u += du;
    v += dv;
  }
}

}  // namespace spansimd

inline void FetchTexelsSse2(const TexelWalk& w, int n, std::uint8_t* out) {
  if (w.vShift < 0 || w.vShift > 31) {
    FetchTexelsScalar(w, n, out);
    return;
  }
  if (n < spansimd::SHORT_WALK) {
    spansimd::FetchShort(w, n, out);
    return;
  }
  // Eight indices formed at once, then one load a texel; the last block's
  // indices are formed whole and only its samples read.
  spansimd::Sse2Walk s(w);
  const std::uint8_t* texture = w.texture;
  alignas(16) std::uint32_t index[8];
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    s.Next8(index);
    for (int k = 0; k < 8; ++k) out[i + k] = texture[index[k]];
  }
  if (i < n) {
    s.Next8(index);
    for (int k = 0; i + k < n; ++k) out[i + k] = texture[index[k]];
  }
}

// Walks of this many texels or more go to the current form; shorter ones
// (most of a 3-D frame's) to the SSE2 form inline, which costs less to start.
inline constexpr int LONG_WALK = 64;

inline void FetchCurrentTexels(const TexelWalk& w, int n, std::uint8_t* out) {
  if (n < LONG_WALK || FetchTexels == &FetchTexelsSse2)
    FetchTexelsSse2(w, n, out);
  else
    FetchTexels(w, n, out);
}
