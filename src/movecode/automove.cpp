// Route following and waypoint actions.
#include "movecode/automove.h"

#include "movecode/handlers.h"

void WaypointStep(MobileItem&, World&, bool) {}
void GroupGoHome(AirItem&) {}
void BreakOffAttack(AirItem&) {}
void PlayerRouteCheck(AirItem&) {}
