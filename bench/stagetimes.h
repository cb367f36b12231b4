// The simulation step's stages timed one by one: a clock reading as each
// stage begins (through the step's stage watcher), and the purge of the dead
// transients after the step. The readings' own cost is in the timed step.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "3d/simlink.h"
#include "general/gameclock.h"
#include "movecode/simframe.h"
#include "movecode/transients.h"

namespace stagetimes {

using StageClock = std::chrono::steady_clock;
inline StageClock::time_point stageStart;
inline int stageRunning = -1;
inline double stageNs[SIM_STEP_END + 1] = {};

inline void StageWatcher(SimStage stage) {
  const StageClock::time_point now = StageClock::now();
  if (stageRunning >= 0) stageNs[stageRunning] += std::chrono::duration<double, std::nano>(now - stageStart).count();
  stageRunning = stage == SIM_STEP_END ? -1 : stage;
  stageStart = now;
}

// Runs the benchmark's steps over the world, then writes each stage's and the
// purge's time a step into the state's counters (in microseconds).
inline void RunStages(benchmark::State& state, World& world) {
  std::memset(stageNs, 0, sizeof stageNs);
  double purgeNs = 0;
  SetSimStageWatcher(StageWatcher);
  for (auto _ : state) {
    SimulateFrame();
    const StageClock::time_point p = StageClock::now();
    PurgeTransients(Transients, world);
    purgeNs += std::chrono::duration<double, std::nano>(StageClock::now() - p).count();
    Clock.gameTime += Clock.stepLength;
    Clock.missionTime += Clock.stepLength;
  }
  SetSimStageWatcher(nullptr);
  const double n = static_cast<double>(state.iterations());
  static const char* const names[SIM_STEP_END] = {"sighting_us",   "mobiles_us",     "gunner_us",    "transients_us",
                                                  "player_fly_us", "player_coll_us", "player_wpn_us"};
  for (int s = 0; s < SIM_STEP_END; ++s) state.counters[names[s]] = stageNs[s] / n / 1000.0;
  state.counters["purge_us"] = purgeNs / n / 1000.0;
}

}  // namespace stagetimes
