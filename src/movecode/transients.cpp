// Transient items: launches and their motion.
#include "movecode/handlers.h"

void LaunchExplosion(Item&, int) {}
void LaunchPuff(Item&, int) {}
void LaunchFire(Item&) {}
void LaunchSmokeColumn(Item&, int) {}
void LaunchBomb(AirItem&, int, int, int, bool) {}
int DropBombs(AirItem&) { return 0; }
