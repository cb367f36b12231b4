// The simulation's poll and its one step. The 3-D frame polls many times
// while it draws; the poll runs at most one step of game time per call, and
// a step runs the stages of the world's simulation in a fixed order, the
// same on every machine of a multiplayer game.
#pragma once

#include <cstdio>

struct World;

// The world the steps move: the in-flight screen sets it at mission start
// and clears it at the end. Without one the poll does nothing.
void SetSimulatedWorld(World* world);
World* SimulatedWorld();

// The landscape streamer's share of a poll (the in-flight screen's, which
// knows the eye); none by default.
void SetSimStreamPoll(void (*poll)());

// The poll: nothing while paused or when no step is due.
void processloop();
// One step: sighting, mobiles, one gunner, transients and scripted hits, the
// player's aircraft, its collisions, its weapons.
void SimulateFrame();

// The stages of a step, in the order it runs them; SIM_STEP_END follows the
// last one.
enum SimStage {
  SIM_SIGHTING,
  SIM_MOBILES,
  SIM_GUNNER,
  SIM_TRANSIENTS,
  SIM_PLAYER_FLIGHT,
  SIM_PLAYER_COLLISIONS,
  SIM_PLAYER_WEAPONS,
  SIM_STEP_END
};
// Called as each stage of a step begins, and once more when the step ends:
// the tests and the benchmark watch the stages through it (null for none).
using SimStageWatcher = void (*)(SimStage stage);
void SetSimStageWatcher(SimStageWatcher watcher);

// The multiplayer step is the lock step's (movecode/netplay.h: LockStepPoll):
// it decides whether the frame may run and runs SimulateFrame itself. While
// the frame has not arrived it runs nothing and leaves the session's
// frame-pending flag set, so that the next poll retries without waiting for
// a clock step.

// A log of the world hash every `every` steps of a flight ("step hash" lines,
// the steps counted from the mission's start), for replays and their tests;
// null writes none. The log stays the caller's to close.
void SetWorldHashLog(std::FILE* log, int every);
// With detail, each hash line is followed by one line per part of the world
// ("<step> part <name> <hash>", movecode/worldhash.h), so that two logs that
// differ tell where.
void SetWorldHashDetail(bool detail);
