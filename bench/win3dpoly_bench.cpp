// Polygon submission to the 3-D renderer: polygons per second through the
// view-volume clipper, the vertex conversion and the batch, for a polygon
// wholly inside the view, one cut by two planes and one of 32 vertices cut by
// all six; beside memcpy of the vertex bytes each submission writes. The
// renderer has no device here, so the flushes only empty the batches.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/polygon.h"
#include "hardware/win3d.h"
#include "hardware/win3dint.h"

namespace {

constexpr float kPi = 3.14159265f;

PolyVertex At(float x, float y, float z) {
  auto fixed = [](float f) { return static_cast<std::int32_t>(std::lround(f * 256.0f)); };
  return PolyVertex{fixed(x), fixed(y), fixed(z), 0, 0, 0, 0, 0x80000, 8};
}

enum Shape { Inside, TwoPlanes, SixPlanes };

std::vector<PolyVertex> Make(Shape shape) {
  std::vector<PolyVertex> v;
  const int n = shape == SixPlanes ? 32 : 8;
  for (int i = 0; i < n; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
    const float c = std::cos(a), s = std::sin(a);
    if (shape == Inside) v.push_back(At(20 * c, 20 * s, 50));
    if (shape == TwoPlanes) v.push_back(At(70 + 40 * c, 40 * s, 50));  // past the right plane and the top
    if (shape == SixPlanes) {
      // A plane that cuts the view volume in a hexagon, one edge on each plane.
      const float x = 3000 * c, y = 3000 * s;
      v.push_back(At(x, y, 1 + (1 - x - y * 4 / 3) * 999 / 1001));
    }
  }
  return v;
}

struct Setup {
  std::unique_ptr<Renderer3D> r = std::make_unique<Renderer3D>();
  DisplayContext dc{};
  std::unique_ptr<PolygonObject> polygon = std::make_unique<PolygonObject>();
  std::vector<PolyVertex> vertices;
  std::vector<PolyVertex*> list;

  explicit Setup(Shape shape) : vertices(Make(shape)) {
    r->depthMode = 1;
    r->farClip = 1;
    for (int i = 0; i < 256; ++i) r->colours[i].colour = 0xFF000000u | static_cast<std::uint32_t>(i) * 0x010101u;
    RendererView = ViewConstants{};
    RendererView.farZ = 1000;
    RendererView.fogStart = 100;
    RendererView.fogEnd = 300;
    for (PolyVertex& p : vertices) list.push_back(&p);
    list.push_back(nullptr);
    polygon->primitiveKind = PrimFlat;
    polygon->handOverCount = static_cast<std::int16_t>(vertices.size());
    polygon->handOverList = list.data();
    polygon->colourOrImage = 200;
  }
};

void Submit(benchmark::State& state) {
  Setup s(static_cast<Shape>(state.range(0)));
  SubmitFlatPolygon(*s.r, s.dc, *s.polygon);
  const std::int64_t n = s.r->flatBatch.vertexCount;  // what one submission adds
  for (auto _ : state) {
    SubmitFlatPolygon(*s.r, s.dc, *s.polygon);
    benchmark::DoNotOptimize(s.r->flatBatch.vertices);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * n * static_cast<std::int64_t>(sizeof(d3d::D3DTLVERTEX)));
  state.counters["vertices"] = static_cast<double>(n);
}
BENCHMARK(Submit)->ArgName("shape")->Arg(Inside)->Arg(TwoPlanes)->Arg(SixPlanes);

// The reference: the bytes of one polygon's converted vertices copied into a
// batch-sized buffer, as many vertices as the clipped polygon has.
void Memcpy(benchmark::State& state) {
  Setup s(static_cast<Shape>(state.range(0)));
  SubmitFlatPolygon(*s.r, s.dc, *s.polygon);
  const std::size_t n = s.r->flatBatch.vertexCount;
  std::vector<d3d::D3DTLVERTEX> from(n), to(BATCH_VERTICES);
  std::size_t at = 0;
  for (auto _ : state) {
    if (at + n > to.size()) at = 0;
    std::memcpy(&to[at], from.data(), n * sizeof(d3d::D3DTLVERTEX));
    at += n;
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(n * sizeof(d3d::D3DTLVERTEX)));
}
BENCHMARK(Memcpy)->ArgName("shape")->Arg(Inside)->Arg(TwoPlanes)->Arg(SixPlanes);

}  // namespace
