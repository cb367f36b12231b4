// The simulation's poll and step.
#include "movecode/simframe.h"

#include "3d/simlink.h"
#include "bfields/persons.h"
#include "ai/gunners.h"
#include "ai/knownac.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "movecode/flymodel.h"
#include "movecode/handlers.h"
#include "movecode/impacts.h"
#include "movecode/movelist.h"
#include "movecode/worldhash.h"

namespace {

World* simWorld = nullptr;
void (*streamPoll)() = nullptr;
SimStageWatcher stageWatcher = nullptr;
std::FILE* hashLog = nullptr;
int hashEvery = 1000;
std::uint32_t stepsOfFlight = 0;  // steps since the world was set

void Stage(SimStage stage) {
  if (stageWatcher) stageWatcher(stage);
}

}  // namespace

void SetSimulatedWorld(World* world) {
  simWorld = world;
  stepsOfFlight = 0;
}
void SetWorldHashLog(std::FILE* log, int every) {
  hashLog = log;
  hashEvery = every > 0 ? every : 1000;
}
World* SimulatedWorld() { return simWorld; }
void SetSimStreamPoll(void (*poll)()) { streamPoll = poll; }
void SetSimStageWatcher(SimStageWatcher watcher) { stageWatcher = watcher; }

void processloop() {
  // The pause and the clock come first: most polls find no step due.
  if (Clock.paused) return;
  if (!ClockTryStep(Clock) && !Session.framePending) return;
  if (!simWorld) return;
  // Streaming waits while steps are falling behind, and in fixed-step time.
  if (!Clock.fixedStep && !(Clock.stepPosition & STEP_DUE) && streamPoll) streamPoll();
  if (!Session.multiplayer) {
    SimulateFrame();
    return;
  }
  LockStepPoll();
}

void SimulateFrame() {
  if (!simWorld) return;
  World& world = *simWorld;
  Stage(SIM_SIGHTING);
  SightingStep(KnownAC);
  Stage(SIM_MOBILES);
  MoveAllMobiles(world);
  Stage(SIM_GUNNER);
  if (ActiveGunnerList) GunnerStep(*ActiveGunnerList);
  Stage(SIM_TRANSIENTS);
  MoveAllTransients(world);
  Stage(SIM_PLAYER_FLIGHT);
  ManualFlightStep(TheFlightModel);
  Stage(SIM_PLAYER_COLLISIONS);
  PlayerCollisions(Transients);
  Stage(SIM_PLAYER_WEAPONS);
  PlayerWeapons(Transients, TheFlightModel.aircraft, world);
  Stage(SIM_STEP_END);
  ++stepsOfFlight;
  if (hashLog && stepsOfFlight % static_cast<std::uint32_t>(hashEvery) == 0) {
    std::fprintf(hashLog, "%u %016llx\n", stepsOfFlight, static_cast<unsigned long long>(WorldHash(ThePersons)));
    std::fflush(hashLog);
  }
}
