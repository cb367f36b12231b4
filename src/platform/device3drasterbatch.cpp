// The rasteriser's batch: triangles set up once, binned into bands of rows,
// and the bands drawn by a pool of threads. A pixel lies in one band only and
// a band's triangles are drawn in the order they came, so every pixel sees the
// same sequence of writes as when the triangles are drawn one after another;
// the rows themselves are computed exactly as the reference computes them.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/device3d.h"
#include "platform/device3draster.h"

namespace d3d::raster {

using namespace detail;

namespace {

constexpr int kBandRows = 16;
constexpr int kMaxThreads = 64;
// Below this many rows in a batch the pool's wake-up costs more than it saves.
constexpr std::size_t kRowsForPool = 256;

using RowFunction = void (*)(const Pipeline&, const TriangleSetup&, int, int, int, const float*);

void ReferenceRow(const Pipeline& pipe, const TriangleSetup& t, int y, int xs, int xe, const float* at) {
  float steps[kAttributes];
  std::memcpy(steps, at, sizeof steps);
  ScalarRow(pipe, t, y, xs, xe, steps);
}

RowFunction RowFor(Path path, const Pipeline& pipe) {
  if (path == Path::kReference || !WideEligible(pipe)) return &ReferenceRow;
  if (path == Path::kSse2 || !HasAvx2()) return &Sse2Row;
  return &Avx2Row;
}

}  // namespace

int DefaultThreads() {
  if (const char* env = std::getenv("SKYDUEL_RASTER_THREADS"); env != nullptr && *env != '\0') {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    if (*end == '\0' && n >= 1 && n <= kMaxThreads) return static_cast<int>(n);
  }
  // One thread unless asked for more: measured so far, the pool draws the
  // game's small triangles far slower than one thread does (its hand-off
  // costs more than their pixels), and a frame of the game is mostly small
  // triangles. SKYDUEL_RASTER_THREADS=N (up to one per core is useful) asks
  // for the pool; the picture is the same either way.
  return 1;
}

struct Batch::Impl {
  struct Item {
    TriangleSetup setup;
    std::uint32_t pipeline;
  };
  struct Stage {
    State state;
    std::deque<Pipeline>::size_type index;
  };

  int threads = 1;
  Path path = Path::kFastest;
  Target target;
  bool begun = false;
  std::deque<State> states;  // stable addresses: pipelines refer to them
  std::deque<Pipeline> pipelines;
  std::vector<RowFunction> rows;  // each pipeline's row loop
  std::vector<Item> items;
  std::vector<std::vector<std::uint32_t>> bins;  // per band: items, in order
  std::size_t rowCount = 0;

  // The pool: workers wake on a new generation, take bands until none is left.
  std::vector<std::thread> workers;
  std::mutex mutex;
  std::condition_variable wake, done;
  std::uint64_t generation = 0;
  int busy = 0;
  bool stopping = false;
  std::atomic<std::size_t> nextBand{0};

  ~Impl() { StopPool(); }

  void StopPool() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : workers) t.join();
    workers.clear();
    stopping = false;
  }

  std::uint32_t PipelineFor(const State& s) {
    if (states.empty() || states.back().texture != s.texture ||
        std::memcmp(states.back().values, s.values, sizeof s.values) != 0) {
      states.push_back(s);
      pipelines.emplace_back(target, states.back());
      rows.push_back(RowFor(path, pipelines.back()));
    }
    return static_cast<std::uint32_t>(pipelines.size() - 1);
  }

  void DrawBand(std::size_t band) {
    const int top = static_cast<int>(band) * kBandRows, bottom = top + kBandRows - 1;
    for (const std::uint32_t index : bins[band]) DrawRows(items[index], top, bottom);
  }

  // The rows of an item from first to last (those it has).
  void DrawRows(const Item& item, int first, int last) {
    const Pipeline& pipe = pipelines[item.pipeline];
    const RowFunction row = rows[item.pipeline];
    last = std::min(item.setup.yEnd, last);
    for (int y = std::max(item.setup.yStart, first); y <= last; ++y) {
      int xs, xe;
      float at[kAttributes];
      if (RowSpan(item.setup, target, y, &xs, &xe, at)) row(pipe, item.setup, y, xs, xe, at);
    }
  }

  void DrawBands() {
    for (std::size_t band = nextBand.fetch_add(1); band < bins.size(); band = nextBand.fetch_add(1)) DrawBand(band);
  }

  void Work(std::uint64_t seen) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || generation != seen; });
      if (stopping) return;
      seen = generation;
      lock.unlock();
      DrawBands();
      lock.lock();
      if (--busy == 0) done.notify_one();
    }
  }

  void Draw() {
    nextBand.store(0);
    const int helpers = threads - 1;
    if (helpers <= 0 || rowCount < kRowsForPool) {
      DrawBands();
      return;
    }
    if (static_cast<int>(workers.size()) != helpers) {
      StopPool();
      for (int i = 0; i < helpers; ++i) workers.emplace_back([this, now = generation] { Work(now); });
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      busy = helpers;
      ++generation;
    }
    wake.notify_all();
    DrawBands();
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return busy == 0; });
  }

  void Flush() {
    if (!items.empty()) Draw();
    items.clear();
    for (auto& bin : bins) bin.clear();
    rowCount = 0;
    pipelines.clear();
    states.clear();
    rows.clear();
  }
};

Batch::Batch(int threads) : impl_(std::make_unique<Impl>()) { SetThreads(threads); }
Batch::~Batch() = default;

void Batch::SetThreads(int threads) {
  Flush();
  impl_->threads = threads <= 0 ? DefaultThreads() : std::min(threads, kMaxThreads);
}
int Batch::Threads() const { return impl_->threads; }

void Batch::SetPath(Path path) {
  Flush();
  impl_->path = path;
}
Path Batch::GetPath() const { return impl_->path; }

void Batch::Begin(const Target& target) {
  Flush();
  impl_->target = target;
  impl_->begun = true;
  const std::size_t bands = target.height <= 0 ? 0 : static_cast<std::size_t>(target.height - 1) / kBandRows + 1;
  impl_->bins.resize(bands);
}

void Batch::Triangle(const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
  Impl& m = *impl_;
  if (!m.begun || !Drawable(a, b, c)) return;
  if (state.values[D3DRENDERSTATE_FILLMODE] == D3DFILL_POINT ||
      state.values[D3DRENDERSTATE_FILLMODE] == D3DFILL_WIREFRAME) {
    m.Flush();
    DrawOutline(m.target, state, a, b, c);
    return;
  }
  Impl::Item item;
  if (!SetUp(m.target, state, a, b, c, &item.setup)) return;
  // Rows outside the target are outside every band (the clip may reach past it).
  item.setup.yStart = std::max(item.setup.yStart, 0);
  item.setup.yEnd = std::min(item.setup.yEnd, m.target.height - 1);
  if (item.setup.yStart > item.setup.yEnd) return;
  item.pipeline = m.PipelineFor(state);
  if (m.threads == 1) {  // nothing to share out: drawn at once, while its rows are still in the cache
    m.DrawRows(item, item.setup.yStart, item.setup.yEnd);
    return;
  }
  const auto index = static_cast<std::uint32_t>(m.items.size());
  m.items.push_back(item);
  for (int band = item.setup.yStart / kBandRows; band <= item.setup.yEnd / kBandRows; ++band)
    m.bins[static_cast<std::size_t>(band)].push_back(index);
  m.rowCount += static_cast<std::size_t>(item.setup.yEnd - item.setup.yStart + 1);
}

void Batch::Line(const State& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b) {
  if (!impl_->begun) return;
  Flush();
  DrawLine(impl_->target, state, a, b);
}

void Batch::Point(const State& state, const D3DTLVERTEX& v) {
  if (!impl_->begun) return;
  Flush();
  DrawPoint(impl_->target, state, v);
}

void Batch::Flush() { impl_->Flush(); }

}  // namespace d3d::raster
