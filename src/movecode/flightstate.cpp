// What a flight starts from.
#include "movecode/flightstate.h"

#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "ai/knownac.h"
#include "general/maths.h"
#include "movecode/flymodel.h"
#include "movecode/achandlers.h"
#include "movecode/flycontrols.h"
#include "movecode/moveprim.h"
#include "movecode/movelist.h"
#include "movecode/transients.h"

namespace {

// The view keeps the player's own choices (the distance limits, the key
// tables, the rigs' defaults); what a flight did to it goes.
void StartView(View& v) {
  v.crashFlags = 0;
  v.crashState = 0;
  v.crashCode = 0;
  v.hiddenMode = 0;
  v.sequenceState = 0;
  v.SceneTint[0] = v.SceneTint[1] = v.SceneTint[2] = 0;
  v.directionCode = 0;
  v.targetRange = 0;
  v.targetBearing = 0;
  v.enemyRange = v.friendRange = 0;
  v.skipSmoothing = 0;
  v.pendingAction = nullptr;
  v.current.speed = 50;
  v.current.smoothing = 1;
  v.current.targetChanged = 0;
  v.saved = v.impactSaved = v.current;
  ViewRequest = ScriptedViewRequest{};
  ResetView(v, nullptr);
}

}  // namespace

void StartFlightState() {
  Maths.ResetRandom();
  SimEffects = LocalRandom{};
  MoveTarget = MoveTargetRecord{};
  MoveWorld = nullptr;
  KnownAC.cursor = 0;

  FlightModel model{};
  FlightModelInit(model);
  model.sensitivity = 2;
  TheFlightModel = model;
  FlightView = FlightViewWords{};
  ResetControlStiffness();
  // The keyboard's step tables as at program start, with the sensitivity.
  ResetControlTables();
  ResetSharedPhysicsModel();

  ResetTransientManager(Transients);
  Transients.burstTime = 0;
  Transients.gunJammed = 0;
  for (std::int32_t& edge : Transients.scatterBox) edge = 0;
  Transients.clearedWord = 0;
  Transients.clearedByte = 0;

  StartView(GameView);
}
