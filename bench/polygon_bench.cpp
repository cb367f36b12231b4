// The software polygon filler: span fill rates by treatment, and polygons
// per second by size, beside memset of the same frame buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/polygon.h"
#include "graphics/spansimd.h"

namespace {

struct Frame {
  int width, height;
  std::vector<std::uint8_t> pixels;
  WindowNode w;
  std::vector<std::uint8_t> blend;
  std::vector<std::uint8_t> texture;  // an image map of 64 x 64

  Frame(int width_, int height_)
      : width(width_), height(height_), pixels(static_cast<std::size_t>(width_ * height_), 0) {
    w.origin = pixels.data();
    w.bytesPerPixel = 1;
    w.pitch = static_cast<std::uint16_t>(width);
    w.x = 0;
    w.width = static_cast<std::int16_t>(width);
    w.right = static_cast<std::int16_t>(width - 1);
    w.y = 0;
    w.height = static_cast<std::int16_t>(height);
    w.bottom = static_cast<std::int16_t>(height - 1);
    w.unitsX = w.unitsY = 40;
    blend.resize(65536);
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b)
        blend[static_cast<std::size_t>(a * 256 + b)] = static_cast<std::uint8_t>((a + b) / 2);
    SetBlendTable(blend.data());
    texture.resize(1 + 64 * 64);
    texture[0] = 0x66;
    for (std::size_t i = 1; i < texture.size(); ++i) texture[i] = static_cast<std::uint8_t>(i * 7);
  }
};

// The dithered shades last: a colour's ramp (the cockpit's and the cloud's
// faces) and a texture raised within its ramps (the fogged cloud).
enum Treatment {
  Plain,
  Remap,
  Translucent,
  Textured,
  TexturedKey,
  ShadedTexture,
  TexturedRow,
  ShadeDither,
  TextureDither
};

void SpanState(Treatment t, const Frame& f) {
  Spans = ::SpanState{};
  Spans.blendTable = f.blend.data();
  Spans.width = 1;
  if (t == Remap) Spans.shadeLevel = 3;
  if (t == Translucent) Spans.translucent = 1;
}

void Memset(benchmark::State& state) {
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    std::memset(f.pixels.data(), static_cast<int>(state.iterations() & 0xFF), f.pixels.size());
    benchmark::DoNotOptimize(f.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(f.pixels.size()));
}

// A whole frame in full-width spans, one routine call a row.
void Spans_(benchmark::State& state) {
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const auto t = static_cast<Treatment>(state.range(2));
  SpanState(t, f);
  SetSpanParams(37, 6, 6, f.texture.data() + 1);
  const int kind = t == TexturedKey     ? SpanTextureKey
                   : t == ShadedTexture ? SpanShadedTexture
                   : t == ShadeDither   ? SpanShadeDither
                   : t == TextureDither ? SpanShadedTextureDither
                   : t >= Textured      ? SpanTexture
                                        : SpanSolid;
  // The routine drawn with, or (table 0) its one-sample-at-a-time reference.
  SpanRoutine routine = SelectSpanRoutine(kind);
  if (state.range(3) == 0) routine = SpanRoutinesScalar[t == Remap ? 3 : (t == Translucent ? 6 : 0)][kind];
  SpanEdge l, r;
  l.sx = 0;
  r.sx = (f.width - 1) << 16;
  l.u = 0;
  r.u = 63 << 16;
  l.v = 0;
  // Across the image diagonally, or along one of its rows.
  r.v = t == TexturedRow ? 0 : 63 << 16;
  l.shade = 2 << 16;
  r.shade = 9 << 16;
  for (auto _ : state) {
    std::uint8_t* row = f.pixels.data();
    for (int y = 0; y < f.height; ++y, row += f.width) {
      l.row = y;
      routine(row, l, r);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(f.pixels.size()));
}

// Short spans, as the near cloud's subdivided triangles draw them: each row
// of the frame cut into spans of `len` samples of `width` bytes, each walking
// its own stretch of the image diagonally, through the plain texture routine
// (table 1) or its one-sample reference (table 0).
void ShortSpans(benchmark::State& state) {
  Frame f(640, 480);
  const int len = static_cast<int>(state.range(0)), width = static_cast<int>(state.range(1));
  SpanState(Plain, f);
  Spans.width = static_cast<std::int16_t>(width);
  SetSpanParams(37, 6, 6, f.texture.data() + 1);
  const int group = width == 1 ? 0 : (width == 2 ? 1 : 2);
  const SpanRoutine routine =
      state.range(2) == 0 ? SpanRoutinesScalar[group][SpanTexture] : SelectSpanRoutine(SpanTexture);
  const int shift = width == 1 ? 16 : (width == 2 ? 17 : 18);
  const int spans = f.width / (len * width);
  SpanEdge l, r;
  for (auto _ : state) {
    std::uint8_t* row = f.pixels.data();
    for (int y = 0; y < f.height; ++y, row += f.width) {
      l.row = y;
      for (int k = 0; k < spans; ++k) {
        l.sx = (k * len) << shift;
        r.sx = ((k + 1) * len - 1) << shift;
        l.u = (k * 5 + y) << 15;
        r.u = l.u + (len << 15) + 0x3A71;
        l.v = (y * 3 + k) << 14;
        r.v = l.v + (len << 14) + 0x1F3;
        routine(row, l, r);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(f.height) * spans * len);
}

// The textured span's texel fetch alone, by form (0 scalar, 1 SSE2, 2 AVX2
// gathers, 3 AVX2 indices with one load a texel), over the same frame as
// Spans: a diagonal walk across the 64 x 64 image each row.
void Fetch(benchmark::State& state) {
  Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const TexelFetch forms[] = {&FetchTexelsScalar, &FetchTexelsSse2, FetchTexelsAvx2Gather(), FetchTexelsAvx2Indexed()};
  const TexelFetch fetch = forms[state.range(2)];
  if (fetch == nullptr) {
    state.SkipWithError("no AVX2");
    return;
  }
  TexelWalk walk{f.texture.data() + 1, 0, 0, 0, 0, 63u << 16, 63u << 16, 10};
  walk.du = walk.dv = static_cast<std::uint32_t>((63 << 16) / f.width);
  for (auto _ : state) {
    std::uint8_t* row = f.pixels.data();
    for (int y = 0; y < f.height; ++y, row += f.width) fetch(walk, f.width, row);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(f.pixels.size()));
}

// Polygons through the object: a grid of triangles of the given size
// covering the frame, filled with one colour or the texture.
void Polygons(benchmark::State& state) {
  Frame f(640, 480);
  const int size = static_cast<int>(state.range(0));
  const bool textured = state.range(1) != 0;
  SpanState(Plain, f);
  PolygonObject& p = PolyObj;
  SetPolyWindow(p, f.w);
  Trans3D.SetProjectionScale(640);
  std::int64_t polygons = 0, pixels = 0;
  for (auto _ : state) {
    for (int y = 0; y + size <= f.height; y += size) {
      for (int x = 0; x + size <= f.width; x += size) {
        if (textured)
          SetPolyImagePtr(p, f.texture.data());
        else
          SetPolyColour(p, static_cast<std::uint8_t>(x + y));
        const ProjectedPoint a{0, 0, 8 << 16, x, y, 0}, b{0, 0, 8 << 16, x + size - 1, y, 0},
            c{0, 0, 8 << 16, x, y + size - 1, 0};
        AddPolyVertexUV(p, a, 0, 0);
        AddPolyVertexUV(p, b, 63, 0);
        AddPolyVertexUV(p, c, 0, 63);
        DrawPolygon(p);
        ++polygons;
        pixels += static_cast<std::int64_t>(size) * (size + 1) / 2;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(polygons);
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(Memset)->ArgNames({"w", "h"})->Args({640, 480})->Args({1024, 768});
BENCHMARK(Spans_)
    ->Name("Spans")
    ->ArgNames({"w", "h", "kind", "table"})
    ->ArgsProduct({{640}, {480}, {Plain, Remap, Translucent}, {1}})
    ->ArgsProduct(
        {{640}, {480}, {Textured, TexturedKey, ShadedTexture, TexturedRow, ShadeDither, TextureDither}, {0, 1}})
    ->ArgsProduct({{1024}, {768}, {Plain, Remap, Translucent}, {1}})
    ->ArgsProduct({{1024}, {768}, {Textured}, {0, 1}});
BENCHMARK(ShortSpans)->ArgNames({"len", "width", "table"})->ArgsProduct({{8, 16, 32, 64}, {1, 2, 4}, {0, 1}});
BENCHMARK(Fetch)->ArgNames({"w", "h", "form"})->ArgsProduct({{640}, {480}, {0, 1, 2, 3}});
BENCHMARK(Polygons)->ArgNames({"size", "textured"})->ArgsProduct({{4, 8, 48, 480}, {0, 1}});
