// The flight model's object.
#include "movecode/flymodel.h"

FlightModel TheFlightModel{0, 0, 2, 0, 0, 0, 0, 0, 0};

void ControlStiffness(FlightModel&, AirItem&) {}
