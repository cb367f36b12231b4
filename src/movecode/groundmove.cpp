// Ground movers: vehicles along their routes and columns behind a leader.
#include "movecode/handlers.h"

void GroundVehicleStep(MobileItem&, World&) {}
void ConvoyStep(MobileItem&, World&) {}
