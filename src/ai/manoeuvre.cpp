// AI manoeuvres: choice and step.
#include "movecode/handlers.h"

void ManoeuvreStep(MobileItem&, World&) {}
