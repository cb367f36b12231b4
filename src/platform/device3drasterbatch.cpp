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
// Triangles are set up by the pool, in runs of this many, when a batch holds
// at least kTrianglesForPool of them; fewer are set up by the calling thread.
constexpr std::size_t kSetUpRun = 64;
constexpr std::size_t kTrianglesForPool = 256;
// How many items of a band ahead of the one drawn are asked for from memory.
constexpr std::size_t kAhead = 4;

void ReferenceRows(const Pipeline& pipe, const TriangleSetup& t, int first, int last) {
  for (int y = first; y <= last; ++y) {
    int xs, xe;
    float at[kAttributes];
    if (RowSpan(t, pipe.target, y, &xs, &xe, at)) ScalarRow(pipe, t, y, xs, xe, at);
  }
}

RowsFunction RowsFor(Path path, const Pipeline& pipe) {
  if (path == Path::kReference || !WideEligible(pipe)) return &ReferenceRows;
  if (path == Path::kSse2 || !HasAvx2()) return Sse2Rows(pipe);
  return Avx2Rows(pipe);
}

}  // namespace

int DefaultThreads() {
  if (const char* env = std::getenv("SKYDUEL_RASTER_THREADS"); env != nullptr && *env != '\0') {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    if (*end == '\0' && n >= 1 && n <= kMaxThreads) return static_cast<int>(n);
  }
  // One per core otherwise: in device3d_bench the pool at one thread per core
  // (8) beats one thread at every size, even on lists of 20 000 triangles of
  // 10 pixels (3.5 against 7.9 ms untextured, 5.8 against 15 textured). A
  // batch under kRowsForPool rows never wakes the pool, so the many small
  // batches of a frame cost nothing more, and the workers are started only
  // by the first batch that needs them. The picture is the same either way.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxThreads));
}

struct Batch::Impl {
  struct Item {
    TriangleSetup setup;
    std::uint32_t pipeline;
  };
  // A triangle as it came, set up when the batch is drawn.
  struct Pending {
    D3DTLVERTEX v[3];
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
  std::vector<RowsFunction> rows;  // each pipeline's row loop
  std::vector<Pending> pending;
  std::vector<Item> items;
  std::vector<std::uint8_t> drawn;               // per item: its set-up found rows to draw
  std::vector<std::vector<std::uint32_t>> bins;  // per band: items, in order
  std::size_t rowCount = 0;

  // The pool: workers wake on a new generation, take bands until none is left.
  std::vector<std::thread> workers;
  std::mutex mutex;
  std::condition_variable wake, done;
  std::uint64_t generation = 0;
  int busy = 0;
  bool stopping = false;
  enum class Job { kSetUp, kBands } job = Job::kBands;
  std::atomic<std::size_t> nextBand{0};
  std::atomic<std::size_t> nextRun{0};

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
      rows.push_back(RowsFor(path, pipelines.back()));
    }
    return static_cast<std::uint32_t>(pipelines.size() - 1);
  }

  void DrawBand(std::size_t band) {
    const int top = static_cast<int>(band) * kBandRows, bottom = top + kBandRows - 1;
    const std::vector<std::uint32_t>& bin = bins[band];
    for (std::size_t k = 0; k < bin.size(); ++k) {
      // The items of a band lie apart in the list: the set-up a few ahead is
      // asked for while this one is drawn.
      if (k + kAhead < bin.size()) {
        const auto* next = reinterpret_cast<const char*>(&items[bin[k + kAhead]]);
        for (std::size_t line = 0; line < sizeof(Item); line += 64) __builtin_prefetch(next + line);
      }
      DrawRows(items[bin[k]], top, bottom);
    }
  }

  // The rows of an item from first to last (those it has).
  void DrawRows(const Item& item, int first, int last) {
    first = std::max(item.setup.yStart, first);
    last = std::min(item.setup.yEnd, last);
    if (first <= last) rows[item.pipeline](pipelines[item.pipeline], item.setup, first, last);
  }

  void DrawBands() {
    for (std::size_t band = nextBand.fetch_add(1); band < bins.size(); band = nextBand.fetch_add(1)) DrawBand(band);
  }

  // Sets up pending triangles a run at a time until none is left; each
  // triangle's set-up is its own, so the runs may go in any order.
  void SetUpRuns() {
    const std::size_t count = pending.size();
    for (std::size_t run = nextRun.fetch_add(1); run * kSetUpRun < count; run = nextRun.fetch_add(1)) {
      const std::size_t end = std::min(count, (run + 1) * kSetUpRun);
      for (std::size_t i = run * kSetUpRun; i < end; ++i) {
        const Pending& p = pending[i];
        Item& item = items[i];
        item.pipeline = p.pipeline;
        drawn[i] = SetUp(target, states[p.pipeline], p.v[0], p.v[1], p.v[2], &item.setup) ? 1 : 0;
      }
    }
  }

  void RunJob() {
    if (job == Job::kSetUp)
      SetUpRuns();
    else
      DrawBands();
  }

  void Work(std::uint64_t seen) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || generation != seen; });
      if (stopping) return;
      seen = generation;
      lock.unlock();
      RunJob();
      lock.lock();
      if (--busy == 0) done.notify_one();
    }
  }

  // Runs `what` on the calling thread and every worker, and waits for all.
  void RunOnPool(Job what) {
    const int helpers = threads - 1;
    if (static_cast<int>(workers.size()) != helpers) {
      StopPool();
      for (int i = 0; i < helpers; ++i) workers.emplace_back([this, now = generation] { Work(now); });
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      job = what;
      busy = helpers;
      ++generation;
    }
    wake.notify_all();
    RunJob();
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return busy == 0; });
  }

  // The pending triangles set up (by the pool when there are many) and
  // binned in the order they came.
  void SetUpPending() {
    items.resize(pending.size());
    drawn.resize(pending.size());
    nextRun.store(0);
    if (threads > 1 && pending.size() >= kTrianglesForPool) {
      RunOnPool(Job::kSetUp);
    } else {
      SetUpRuns();
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (drawn[i] == 0) continue;
      if (kept != i) items[kept] = items[i];
      if (Bin(kept)) ++kept;
    }
    items.resize(kept);
    pending.clear();
  }

  // Puts the set-up item at `index` into the bins of its rows' bands; false
  // (and nothing binned) when it has no rows inside the target.
  bool Bin(std::size_t index) {
    TriangleSetup& setup = items[index].setup;
    // Rows outside the target are outside every band (the clip may reach past it).
    setup.yStart = std::max(setup.yStart, 0);
    setup.yEnd = std::min(setup.yEnd, target.height - 1);
    if (setup.yStart > setup.yEnd) return false;
    for (int band = setup.yStart / kBandRows; band <= setup.yEnd / kBandRows; ++band)
      bins[static_cast<std::size_t>(band)].push_back(static_cast<std::uint32_t>(index));
    rowCount += static_cast<std::size_t>(setup.yEnd - setup.yStart + 1);
    return true;
  }

  void Draw() {
    nextBand.store(0);
    if (threads - 1 <= 0 || rowCount < kRowsForPool) {
      DrawBands();
      return;
    }
    RunOnPool(Job::kBands);
  }

  void Flush() {
    if (!pending.empty()) SetUpPending();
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
  // Drawn band by band when the batch is drawn, with one thread as with
  // many: a band's rows (16 of the target's width) stay in the cache while
  // every triangle of the band is drawn, where triangles drawn as they come
  // each fetch their rows' lines afresh.
  if (m.threads > 1) {  // set up by the pool when the batch is drawn
    m.pending.push_back({{a, b, c}, m.PipelineFor(state)});
    return;
  }
  m.items.emplace_back();
  Impl::Item& item = m.items.back();
  if (!SetUp(m.target, state, a, b, c, &item.setup)) {
    m.items.pop_back();
    return;
  }
  item.pipeline = m.PipelineFor(state);
  if (!m.Bin(m.items.size() - 1)) m.items.pop_back();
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
