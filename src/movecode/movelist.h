// The lists of everything that moves by itself, the walks that move them
// once a step, and the two movecode switches.
#pragma once

#include "3d/simlink.h"

// The World the current step moves: launches, waypoint events and impacts
// take it from here.
extern World* MoveWorld;

MobileItem* AircraftListHead();
MobileItem* MobileListHead();
TransientItem* TransientListHead();

void LinkAircraft(AirItem& item);
MobileItem& LinkMobile(MobileItem& item);
TransientItem& LinkTransient(TransientItem& item);
// Empties the three lists (they own nothing).
void ClearMoveLists();

void MoveItemList(MobileItem* head, World& world);
// In the shared stages of a multiplayer game the walk steps the shared
// transients alone; else all of them.
void MoveTransientList(TransientItem* head, World& world);
// The own transients of a multiplayer game (see transients.h), after the
// shared stages: their launches are own and their draws their own.
void MoveOwnTransients(World& world);
void MoveAllMobiles(World& world);
void MoveAllTransients(World& world);
void MoveByMoveCode(MobileItem& item, World& world);
void MoveTransientByMoveCode(TransientItem& item, World& world);

// Called after each movecode step of a walk (of an item or a transient): the replay
// tools and the tests watch the steps through it (null for none).
using MoveStepWatcher = void (*)(Item& item, World& world);
void SetMoveStepWatcher(MoveStepWatcher watcher);
