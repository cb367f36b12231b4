// Ground contact of an aircraft flown by physics.
#include "movecode/flyground.h"

void PlayerGroundContact(FlightModel&, AirItem&) {}
