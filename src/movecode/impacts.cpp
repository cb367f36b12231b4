// Impacts, hits and falling wrecks.
#include "movecode/handlers.h"

void FallingWreckStep(MobileItem&, World&) {}
void ApplyScriptedHit(World&) {}
