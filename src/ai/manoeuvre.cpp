// AI manoeuvres: the step of a fighting aircraft, the choice of its next
// manoeuvre and the table of kinds.
#include "ai/manoeuvre.h"

#include "ai/routines.h"
#include "movecode/handlers.h"

void ManoeuvreStep(MobileItem&, World&) {}
void CombatManoeuvreRoutine(AirItem&, std::uint8_t) {}
