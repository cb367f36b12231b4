// The simulation's poll and its one step. The 3-D frame polls many times
// while it draws; the poll runs at most one step of game time per call, and
// a step runs the stages of the world's simulation in a fixed order, the
// same on every machine of a multiplayer game.
#pragma once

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

// The multiplayer step: the lock step decides whether the frame may run and
// runs SimulateFrame itself (lockstep.cpp).
void LockStepPoll();
