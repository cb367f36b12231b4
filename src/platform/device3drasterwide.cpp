// The rasteriser's wide row loops: device3drasterwide.h built for SSE2 (the
// base of every x86-64 processor) and for AVX2, which is taken at run time
// where the processor has it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include <immintrin.h>

#include "platform/device3draster.h"

#define WIDE_NAMESPACE sse2
#define WIDE_LANES 4
#define WIDE_ROWS Rows
#include "platform/device3drasterwide.h"
#undef WIDE_NAMESPACE
#undef WIDE_LANES
#undef WIDE_ROWS

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define WIDE_NAMESPACE avx2
#define WIDE_LANES 8
#define WIDE_ROWS Rows
#include "platform/device3drasterwide.h"
#undef WIDE_NAMESPACE
#undef WIDE_LANES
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

void Sse2Rows(const Pipeline& pipe, const TriangleSetup& t, int first, int last) { sse2::Rows(pipe, t, first, last); }

void Avx2Rows(const Pipeline& pipe, const TriangleSetup& t, int first, int last) { avx2::Rows(pipe, t, first, last); }

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace d3d::raster::detail
