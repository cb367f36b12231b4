// The simulation's step in the dogfight: a hundred aircraft and two flak
// batteries of the sample battlefield, loaded by the loader onto flat ground
// and flown headless. The fight is flown 1000 steps first; each figure is
// then the mean of 10 000 steps. Beside it, in the same run: the step's
// stages timed one by one, and two references on the same aircraft:
// range, heading and pitch between each of their 4950 pairs, and a copy of
// their records.
//
// Run from the release build: build/<dir>/bench/dogfight_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "../tests/soak/dogfightworld.h"
#include "stagetimes.h"

namespace {

constexpr int WARM_UP_STEPS = 1000;
constexpr int TIMED_STEPS = 10000;

// The one fight of the run, opened and warmed up on first use.
dogfight::World* Fight() {
  static dogfight::World* fight = [] {
    auto* f = new dogfight::World;
    const std::string error = f->Open(std::filesystem::temp_directory_path().string());
    if (!error.empty()) {
      std::fprintf(stderr, "dogfight: %s\n", error.c_str());
      std::exit(1);
    }
    for (int s = 0; s < WARM_UP_STEPS; ++s) f->Step();
    std::atexit([] { Fight()->Close(); });
    return f;
  }();
  return fight;
}

void Counters(benchmark::State& state) {
  const dogfight::Census c = Fight()->Count();
  state.counters["flying"] = c.flying;
  state.counters["destroyed"] = c.destroyed;
  state.counters["in_combat"] = c.inCombat;
  state.counters["transients"] = TransientPopulation;
}

void BM_DogfightStep(benchmark::State& state) {
  dogfight::World* f = Fight();
  for (auto _ : state) {
    SimulateFrame();
    PurgeTransients(Transients, f->world);
    Clock.gameTime += Clock.stepLength;
    Clock.missionTime += Clock.stepLength;
  }
  Counters(state);
}
BENCHMARK(BM_DogfightStep)->Iterations(TIMED_STEPS)->Unit(benchmark::kMicrosecond);

// The stages one by one, over the same steps as the run above.
void BM_DogfightStages(benchmark::State& state) {
  dogfight::World* f = Fight();
  stagetimes::RunStages(state, f->world);
  Counters(state);
}
BENCHMARK(BM_DogfightStages)->Iterations(TIMED_STEPS)->Unit(benchmark::kMicrosecond);

// Reference: range, heading and pitch between every pair of the aircraft.
void BM_PairsRangeHeadingPitch(benchmark::State& state) {
  const std::vector<AirItem*> aircraft = Fight()->Aircraft();
  std::int64_t pairs = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < aircraft.size(); ++i)
      for (std::size_t j = i + 1; j < aircraft.size(); ++j) {
        std::int32_t range;
        std::uint16_t heading, pitch;
        Maths.RangeHeadingPitch(aircraft[j]->X - aircraft[i]->X, aircraft[j]->Y - aircraft[i]->Y,
                                aircraft[j]->Z - aircraft[i]->Z, range, heading, pitch);
        benchmark::DoNotOptimize(range);
        benchmark::DoNotOptimize(heading);
        benchmark::DoNotOptimize(pitch);
        ++pairs;
      }
  }
  state.counters["pairs"] = static_cast<double>(pairs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PairsRangeHeadingPitch)->Iterations(TIMED_STEPS)->Unit(benchmark::kMicrosecond);

// Reference: a copy of the aircraft's records.
void BM_CopyAircraftRecords(benchmark::State& state) {
  const std::vector<AirItem*> aircraft = Fight()->Aircraft();
  std::vector<AirItem> copy(aircraft.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < aircraft.size(); ++i) std::memcpy(&copy[i], aircraft[i], sizeof(AirItem));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * aircraft.size() * sizeof(AirItem)));
}
BENCHMARK(BM_CopyAircraftRecords)->Iterations(TIMED_STEPS)->Unit(benchmark::kMicrosecond);

}  // namespace
