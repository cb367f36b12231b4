// Frames per second of the software 3-D frame at 640 x 480 x 8 on the sample
// scene: a still eye and an eye flying a fixed path, beside a memset of the
// same frame (the physical reference), with each stage's share of the time.
//
// Run from the release build: build/<dir>/bench/frame_bench (the sample data
// set is found beside the build, or through SKYDUEL_DATA).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "3d/3dcode.h"
#include "../tests/common/samplescene.h"
#include "platform/os.h"
#include "platform/osfile.h"

namespace {

// The run's own directory for what the program writes (the user's and the
// runtime directory), removed when the run ends.
struct Scratch {
  std::string dir;
  Scratch() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "skyduelbenchXXXXXX").string();
    if (!ec && mkdtemp(pattern.data()) != nullptr) dir = pattern;
  }
  ~Scratch() {
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// One scene for the whole run: opening it loads the shapes and image maps.
sample::Scene* OpenScene() {
  static sample::Scene* scene = nullptr;
  static bool tried = false;
  if (tried) return scene;
  tried = true;
  static Scratch scratch;
  const std::string& user = scratch.dir;
  if (user.empty()) return nullptr;
  setenv("XDG_DATA_HOME", user.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", user.c_str(), 1);
  os::Options options;
  options.headless = true;
  std::string why;
  if (!os::Start(options, &why)) return nullptr;
  os::SetFileRoots(sample::SampleDataDir(nullptr), user);
  scene = new sample::Scene;
  if (!scene->Open(&why)) {
    delete scene;
    scene = nullptr;
  }
  return scene;
}

void ReportStages(benchmark::State& state) {
  std::uint64_t total = 0;
  for (std::uint64_t n : Scene.stageNanos) total += n;
  if (total == 0) return;
  static const char* const names[STAGE_COUNT] = {"setup%", "items%", "landscape%", "tree%", "overlay%"};
  for (int i = 0; i < STAGE_COUNT; ++i)
    state.counters[names[i]] = 100.0 * static_cast<double>(Scene.stageNanos[i]) / static_cast<double>(total);
}

void RunFrames(benchmark::State& state, sample::Eye eye, bool flying) {
  sample::Scene* scene = OpenScene();
  if (scene == nullptr) {
    state.SkipWithError("the sample scene did not open (is the sample data set built?)");
    return;
  }
  scene->SetEye(eye);
  scene->FlyTo(0);
  scene->Frame();  // the palette and the shapes' first use out of the way
  for (std::uint64_t& n : Scene.stageNanos) n = 0;
  Scene.timing = true;
  int step = 0;
  for (auto _ : state) {
    if (flying) scene->FlyTo(++step);
    scene->Frame();
    benchmark::ClobberMemory();
  }
  Scene.timing = false;
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  ReportStages(state);
}

void BM_FrameStillOutside(benchmark::State& state) { RunFrames(state, sample::Eye::Outside, false); }
void BM_FrameStillCockpit(benchmark::State& state) { RunFrames(state, sample::Eye::Cockpit, false); }
void BM_FrameFlyingOutside(benchmark::State& state) { RunFrames(state, sample::Eye::Outside, true); }
void BM_FrameFlyingCockpit(benchmark::State& state) { RunFrames(state, sample::Eye::Cockpit, true); }

// The reference: every pixel of the same 640 x 480 frame written once.
void BM_MemsetFrame(benchmark::State& state) {
  sample::Scene* scene = OpenScene();
  if (scene == nullptr) {
    state.SkipWithError("the sample scene did not open");
    return;
  }
  WindowNode& w = scene->Window();
  std::uint8_t* top = w.origin + static_cast<std::intptr_t>(w.y) * w.pitch + w.x;
  std::uint8_t value = 0;
  for (auto _ : state) {
    ++value;
    if (w.pitch == w.width) {
      std::memset(top, value, static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.height));
    } else {
      for (int y = 0; y < w.height; ++y)
        std::memset(top + static_cast<std::intptr_t>(y) * w.pitch, value, static_cast<std::size_t>(w.width));
    }
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MemsetFrame);
BENCHMARK(BM_FrameStillOutside);
BENCHMARK(BM_FrameStillCockpit);
BENCHMARK(BM_FrameFlyingOutside);
BENCHMARK(BM_FrameFlyingCockpit);

}  // namespace
