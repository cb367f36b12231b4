// Sighting and the known-aircraft table.
#include "movecode/handlers.h"

void AddKnownAC(AirItem&) {}
