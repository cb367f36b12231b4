// The AI's reactions: nothing yet.
#include "ai/reactions.h"

void BeingShotAt(AirItem&, Item*) {}
void AircraftLost(AirItem&) {}
void DetachDestroyedMobile(Item&) {}
void JoinPlayersGroundAttack(Item&) {}
void FlakBurstSighted(AirItem&, Item&) {}
