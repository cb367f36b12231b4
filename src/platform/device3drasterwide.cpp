// The rasteriser's wide row loops: device3drasterwide.h built for SSE2 (the
// base of every x86-64 processor) and for AVX2, which is taken at run time
// where the processor has it (eight lanes, and four for its short rows).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include <immintrin.h>

#include "platform/device3draster.h"

namespace d3d::raster::detail {

// What a row loop fixes when it is compiled; kAny (or a fog of -1) leaves a
// state to be read from the pipeline.
enum class Tex : std::uint8_t { kAny, kNone, k1555 };  // none, or bilinear 1:5:5:5
enum class Map : std::uint8_t { kAny, kModulate, kModulateAlpha, kDecalAlpha };
// The texture blend a fixed Map stands for.
constexpr DWORD MapBlendOf(Map m) {
  return m == Map::kModulate        ? DWORD{D3DTBLEND_MODULATE}
         : m == Map::kModulateAlpha ? DWORD{D3DTBLEND_MODULATEALPHA}
                                    : DWORD{D3DTBLEND_DECALALPHA};
}
enum class BlendKind : std::uint8_t { kAny, kOff, kSrcAlpha };  // source alpha over its inverse
enum class Depth : std::uint8_t { kAny, kLessEqualWritten };

struct LoopState {
  Tex tex = Tex::kAny;
  bool bilinear = false;  // with tex fixed to a texture
  Map map = Map::kAny;
  int fog = -1;
  BlendKind blend = BlendKind::kAny;
  Depth depth = Depth::kAny;
};

// The states the game's 3-D device draws most: untextured or a bilinear
// 1:5:5:5 texture (its first texture format with alpha), each with and
// without fog, opaque or blended by source alpha, depth tested less-or-equal
// and written.
constexpr LoopState kLoopStates[] = {
    {Tex::kNone, false, Map::kAny, 0, BlendKind::kOff, Depth::kLessEqualWritten},
    {Tex::kNone, false, Map::kAny, 1, BlendKind::kOff, Depth::kLessEqualWritten},
    {Tex::k1555, true, Map::kModulate, 0, BlendKind::kOff, Depth::kLessEqualWritten},
    {Tex::k1555, true, Map::kModulate, 1, BlendKind::kOff, Depth::kLessEqualWritten},
    {Tex::k1555, true, Map::kDecalAlpha, 0, BlendKind::kOff, Depth::kLessEqualWritten},
    {Tex::k1555, true, Map::kDecalAlpha, 1, BlendKind::kOff, Depth::kLessEqualWritten},
    {Tex::k1555, true, Map::kModulateAlpha, 0, BlendKind::kSrcAlpha, Depth::kLessEqualWritten},
    {Tex::k1555, true, Map::kModulateAlpha, 1, BlendKind::kSrcAlpha, Depth::kLessEqualWritten},
};

namespace {

bool Is1555(const PixelFormat& f) {
  return f.r.shift == 10 && f.r.width == 5 && f.g.shift == 5 && f.g.width == 5 && f.b.shift == 0 && f.b.width == 5 &&
         f.alpha && f.a.shift == 15 && f.a.width == 1;
}

// True when the pipeline's state is what the loop state fixes.
bool Matches(const LoopState& state, const Pipeline& p) {
  const Sampler& s = p.sampler;
  if (state.tex == Tex::kNone && s.t != nullptr) return false;
  if (state.tex == Tex::k1555 &&
      (s.t == nullptr || s.t->bits != 16 || !Is1555(s.format) || s.bilinear != state.bilinear))
    return false;
  if (state.map != Map::kAny && p.mapBlend != MapBlendOf(state.map)) return false;
  if (state.fog >= 0 && p.fog != (state.fog != 0)) return false;
  if (state.blend == BlendKind::kOff && p.blend) return false;
  if (state.blend == BlendKind::kSrcAlpha &&
      !(p.blend && p.srcBlend == D3DBLEND_SRCALPHA && p.destBlend == D3DBLEND_INVSRCALPHA))
    return false;
  if (state.depth == Depth::kLessEqualWritten && !(p.depthTest && p.depthWrite && p.depthFunc == D3DCMP_LESSEQUAL))
    return false;
  return true;
}

}  // namespace

}  // namespace d3d::raster::detail

#define WIDE_NAMESPACE sse2
#define WIDE_LANES 4
#define WIDE_GATHER 0
#define WIDE_ROWS RowsFor
#include "platform/device3drasterwide.h"
#undef WIDE_NAMESPACE
#undef WIDE_LANES
#undef WIDE_GATHER
#undef WIDE_ROWS

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define WIDE_NAMESPACE avx2narrow  // no entry: its rows are the AVX2 loop's short ones
#define WIDE_LANES 4
#define WIDE_GATHER 1
#include "platform/device3drasterwide.h"
#undef WIDE_NAMESPACE
#undef WIDE_LANES
#undef WIDE_GATHER
#define WIDE_NAMESPACE avx2
#define WIDE_LANES 8
#define WIDE_GATHER 1
#define WIDE_ROWS RowsFor
#include "platform/device3drasterwide.h"
#undef WIDE_NAMESPACE
#undef WIDE_LANES
#undef WIDE_GATHER
#undef WIDE_ROWS
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace d3d::raster::detail {

namespace {

bool FitsByte(Channel c) { return c.width <= 8 && c.shift < 16; }
bool FitsWord(Channel c) { return c.width <= 16 && c.shift < 16; }

}  // namespace

bool WideEligible(const Pipeline& pipe) {
  const PixelFormat& o = pipe.out;
  if (!FitsByte(o.r) || !FitsByte(o.g) || !FitsByte(o.b)) return false;
  if (pipe.sampler.t == nullptr || pipe.sampler.t->bits == 8) return true;
  const PixelFormat& f = pipe.sampler.format;
  return FitsWord(f.r) && FitsWord(f.g) && FitsWord(f.b) && (!f.alpha || FitsWord(f.a));
}

RowsFunction Sse2Rows(const Pipeline& pipe) { return sse2::RowsFor(pipe); }

RowsFunction Avx2Rows(const Pipeline& pipe) { return avx2::RowsFor(pipe); }

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace d3d::raster::detail
