// Transient items: launches and their motion.
#include "movecode/handlers.h"

void TransientStep(TransientItem&, World&) {}
void LaunchExplosion(Item&) {}
