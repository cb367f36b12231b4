// The simulation's poll and step.
#include "movecode/simframe.h"

#include "3d/simlink.h"
#include "ai/gunners.h"
#include "ai/knownac.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "movecode/flymodel.h"
#include "movecode/handlers.h"
#include "movecode/impacts.h"
#include "movecode/movelist.h"

namespace {

World* simWorld = nullptr;
void (*streamPoll)() = nullptr;

}  // namespace

void SetSimulatedWorld(World* world) { simWorld = world; }
World* SimulatedWorld() { return simWorld; }
void SetSimStreamPoll(void (*poll)()) { streamPoll = poll; }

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
  SightingStep(KnownAC);
  MoveAllMobiles(world);
  if (ActiveGunnerList) GunnerStep(*ActiveGunnerList);
  MoveAllTransients(world);
  ManualFlightStep(TheFlightModel);
  PlayerCollisions(Transients);
  PlayerWeapons(Transients, TheFlightModel.aircraft, world);
}
