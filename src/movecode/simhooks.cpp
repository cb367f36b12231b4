// The simulation's hooks into the 3-D world.
#include "movecode/simhooks.h"

#include "3d/simlink.h"
#include "bfields/persons.h"
#include "movecode/flymodel.h"
#include "movecode/movelist.h"

namespace {

World* MovedWorld() { return MoveWorld; }
Item* QueueSubject(int entry) { return MessageQueueSubject(ThePersons.messages, entry); }
// The aircraft the player flies is the one the flight model holds.
AirItem* ModelAircraft() { return TheFlightModel.aircraft; }

}  // namespace

void RegisterSimHooks() {
  SimLinkHooks hooks = CurrentSimLinkHooks();
  hooks.aircraftList = AircraftListHead;
  hooks.simulationWorld = MovedWorld;
  hooks.messageSubject = QueueSubject;
  hooks.playerAircraft = ModelAircraft;
  SetSimLinkHooks(hooks);
}
