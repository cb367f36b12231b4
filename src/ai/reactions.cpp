// stand-in: the AI's reactions to hits and losses
#include "ai/reactions.h"

void BeingShotAt(AirItem&, Item*) {}
void AircraftLost(AirItem&) {}
void DetachDestroyedMobile(Item&) {}
void JoinPlayersGroundAttack(Item&) {}
