// Frames per second of the software 3-D frame at 640 x 480 x 8 on the sample
// scene: a still eye and an eye flying a fixed path, and a still eye on a
// fleet of biplanes (the shape interpreter's load), beside a memset of the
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
#include "3d/animdata.h"
#include "3d/items.h"
#include "H/bftypes.h"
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

// The weather word and the eye's height the frames are drawn with: the
// scene's own (weather 1, the clouds at 333 332, the eye on its path at about
// 30 000), or a flight at a given height under or over the low clouds of
// weather 0 (166 666), where the cloud layer fills much of the frame.
struct Sky {
  std::uint16_t weather = 1;
  std::int32_t eyeY = 0;  // 0: the path's own
};

void RunFrames(benchmark::State& state, sample::Eye eye, bool flying, Sky sky = {}) {
  sample::Scene* scene = OpenScene();
  if (scene == nullptr) {
    state.SkipWithError("the sample scene did not open (is the sample data set built?)");
    return;
  }
  scene->SetEye(eye);
  scene->SetWeather(sky.weather);
  scene->FlyTo(0);
  if (sky.eyeY != 0) scene->Player()->Y = sky.eyeY;
  scene->Frame();  // the palette and the shapes' first use out of the way
  for (std::uint64_t& n : Scene.stageNanos) n = 0;
  Scene.timing = true;
  int step = 0;
  for (auto _ : state) {
    if (flying) {
      scene->FlyTo(++step);
      if (sky.eyeY != 0) scene->Player()->Y = sky.eyeY;
    }
    scene->Frame();
    benchmark::ClobberMemory();
  }
  Scene.timing = false;
  scene->SetWeather(1);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  ReportStages(state);
}

// The fleet: FLEET_ROWS x FLEET_COLUMNS biplanes of the three sample types
// ahead of the player, all in view of the outside eye. Added once, by the
// benchmark registered last, so the other benchmarks see the scene without it.
constexpr int FLEET_ROWS = 8, FLEET_COLUMNS = 10;

void AddFleet(sample::Scene& scene) {
  static bool added = false;
  if (added) return;
  added = true;
  static const std::uint16_t types[3] = {SHAPE_CAMEL, SHAPE_DR1, SHAPE_SPAD};
  for (int r = 0; r < FLEET_ROWS; ++r) {
    for (int c = 0; c < FLEET_COLUMNS; ++c) {
      const std::int32_t x = sample::ORIGIN_X + (2 * c - FLEET_COLUMNS + 1) * 300 * (r + 4) / 4;
      const std::int32_t y = 30000 + (2 * r - FLEET_ROWS + 1) * 120 * (r + 4) / 4;
      const std::int32_t z = sample::ORIGIN_Z - 20000 + 2500 + r * 900;
      AirItem* a = sample::PlaceItem<AirItem>(scene.TheWorld(), ICC_AIR, types[(r + c) % 3], x, y, z,
                                              static_cast<std::uint16_t>((r * FLEET_COLUMNS + c) * 0x0D00));
      a->type = scene.Player()->type;
      MakeAircraftAnimData(*a);
    }
  }
}

void BM_FrameStillOutside(benchmark::State& state) { RunFrames(state, sample::Eye::Outside, false); }
void BM_FrameStillCockpit(benchmark::State& state) { RunFrames(state, sample::Eye::Cockpit, false); }
void BM_FrameFlyingOutside(benchmark::State& state) { RunFrames(state, sample::Eye::Outside, true); }
void BM_FrameFlyingCockpit(benchmark::State& state) { RunFrames(state, sample::Eye::Cockpit, true); }
// Flying just under the low clouds (their faces shaded by the fog, textured)
// and over them in the cockpit.
void BM_FrameUnderCloud(benchmark::State& state) { RunFrames(state, sample::Eye::Cockpit, true, Sky{0, 150000}); }
void BM_FrameOverCloud(benchmark::State& state) { RunFrames(state, sample::Eye::Cockpit, true, Sky{0, 185000}); }
void BM_FrameFleetOutside(benchmark::State& state) {
  if (sample::Scene* scene = OpenScene()) AddFleet(*scene);
  RunFrames(state, sample::Eye::Outside, false);
  state.counters["aircraft"] = FLEET_ROWS * FLEET_COLUMNS + 3;
}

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
BENCHMARK(BM_FrameUnderCloud);
BENCHMARK(BM_FrameOverCloud);
BENCHMARK(BM_FrameFleetOutside);  // last: the fleet stays in the scene

}  // namespace
