// The simulation's hooks into the 3-D world.
#include "movecode/simhooks.h"

#include "3d/3dcode.h"
#include "3d/simlink.h"
#include "bfields/persons.h"
#include "movecode/automove.h"
#include "movecode/flymodel.h"
#include "movecode/movelist.h"
#include "movecode/moveprim.h"
#include "movecode/netplay.h"
#include "movecode/transients.h"

namespace {

World* MovedWorld() { return MoveWorld; }
Item* QueueSubject(int entry) { return MessageQueueSubject(ThePersons.messages, entry); }
// The aircraft the player flies is the one the flight model holds.
AirItem* ModelAircraft() { return TheFlightModel.aircraft; }
void RouteWaypointPosition(const WaypointItem& w, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  // Resolving a ground-relative height writes the waypoint once.
  WaypointPosition(const_cast<WaypointItem*>(&w));
  x = MoveTarget.targetX;
  y = MoveTarget.targetY;
  z = MoveTarget.targetZ;
}

}  // namespace

void RegisterSimHooks() {
  SimLinkHooks hooks = CurrentSimLinkHooks();
  hooks.aircraftList = AircraftListHead;
  hooks.simulationWorld = MovedWorld;
  hooks.messageSubject = QueueSubject;
  hooks.playerAircraft = ModelAircraft;
  hooks.waypointPosition = RouteWaypointPosition;
  hooks.transientManagerReset = ResetTransientManager;
  hooks.sendKillMessage = NetKillMessageHook;
  SetSimLinkHooks(hooks);
  FrameHooks frame;
  frame.animHooks = &SimAnimHooks();
  SetFrameHooks(frame);
}
