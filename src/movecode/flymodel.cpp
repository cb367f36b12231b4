// The flight model's object.
#include "movecode/flymodel.h"

FlightModel TheFlightModel = [] {
  FlightModel m{};
  m.sensitivity = 2;
  return m;
}();

void ControlStiffness(FlightModel&, AirItem&) {}
