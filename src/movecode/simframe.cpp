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
#include "movecode/netplay.h"
#include "movecode/transients.h"
#include "movecode/worldhash.h"

namespace {

World* simWorld = nullptr;
void (*streamPoll)() = nullptr;
SimStageWatcher stageWatcher = nullptr;
std::FILE* hashLog = nullptr;
int hashEvery = 1000;
std::uint32_t stepsOfFlight = 0;  // steps since the world was set
bool hashDetail = false;

void Stage(SimStage stage) {
  if (stageWatcher) stageWatcher(stage);
}

}  // namespace

void SetSimulatedWorld(World* world) {
  simWorld = world;
  stepsOfFlight = 0;
  // The 3-D world's share (the frame's launches, the view's region-edge push)
  // asks for the flight's world through the link.
  SimLinkHooks hooks = CurrentSimLinkHooks();
  hooks.currentWorld = SimulatedWorld;
  SetSimLinkHooks(hooks);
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
  // A multiplayer step that waits for its frame already took its clock step:
  // the retry takes none, so that time advances once for each step run.
  const bool retry = Session.multiplayer && Session.framePending;
  if (!retry && !ClockTryStep(Clock)) return;
  if (!simWorld) return;
  // Streaming waits while steps are falling behind, and in fixed-step time.
  if (!Clock.fixedStep && !(Clock.stepPosition & STEP_DUE) && streamPoll) streamPoll();
  if (!Session.multiplayer) {
    SimulateFrame();
    return;
  }
  LockStepPoll();
}

namespace {

void HashLine(std::uint32_t step) {
  if (!hashLog || step % static_cast<std::uint32_t>(hashEvery) != 0) return;
  std::fprintf(hashLog, "%u %016llx\n", step, static_cast<unsigned long long>(WorldHash(ThePersons)));
  if (hashDetail) {
    struct Line {
      std::FILE* log;
      std::uint32_t step;
    } line{hashLog, step};
    WorldHashParts(
        ThePersons,
        [](const char* name, std::uint64_t hash, void* context) {
          const Line& l = *static_cast<const Line*>(context);
          std::fprintf(l.log, "%u part %s %016llx\n", l.step, name, static_cast<unsigned long long>(hash));
        },
        &line);
  }
  std::fflush(hashLog);
}

}  // namespace

void SetWorldHashDetail(bool detail) { hashDetail = detail; }

void SimulateFrame() {
  if (!simWorld) return;
  World& world = *simWorld;
  Stage(SIM_SIGHTING);
  NetSharedStagesBegin();
  // A multiplayer step walks its shared transients in the shared stages and
  // its own ones after them.
  const bool ownApart = NetSharedStagesActive();
  SightingStep(KnownAC);
  Stage(SIM_MOBILES);
  MoveAllMobiles(world);
  Stage(SIM_GUNNER);
  if (ActiveGunnerList) GunnerStep(*ActiveGunnerList);
  Stage(SIM_TRANSIENTS);
  MoveAllTransients(world);
  NetSharedStagesEnd();
  // A multiplayer world is compared once the shared stages have run: what
  // follows is the own aircraft's alone (its flight, its draws).
  if (Session.multiplayer) HashLine(stepsOfFlight + 1);
  if (ownApart) MoveOwnTransients(world);
  Stage(SIM_PLAYER_FLIGHT);
  ManualFlightStep(TheFlightModel);
  Stage(SIM_PLAYER_COLLISIONS);
  PlayerCollisions(Transients);
  Stage(SIM_PLAYER_WEAPONS);
  PlayerWeapons(Transients, TheFlightModel.aircraft, world);
  // The cap's cull at the same point of every step, not by the drawn frames,
  // whose pace is each machine's and each view's own (the frames free the
  // killed ones: the drawing holds transients while it runs steps).
  CullTransients(Transients);
  Stage(SIM_STEP_END);
  ++stepsOfFlight;
  if (!Session.multiplayer) HashLine(stepsOfFlight);
}
