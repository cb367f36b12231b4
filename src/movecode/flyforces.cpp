// The forces, moments and integration of one physics step.
#include "movecode/flyforces.h"

void FlightForces(FlightModel&, AirItem&) {}
void AtmosphereAt(FlightModel&, AirItem&) {}
