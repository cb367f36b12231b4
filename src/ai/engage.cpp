// Engagement: entering combat, target choice and the group's reactions.
#include "movecode/handlers.h"

void Engage(AirItem&, Item*) {}
void EnemySighting(AirItem&, Item*) {}
