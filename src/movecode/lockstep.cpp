// The lock-step layer's part of the movement walk.
#include "movecode/handlers.h"

void MoveNetworkAircraft(MobileItem&, World&) {}

void AddToStateSums(const MobileItem&) {}
void SubtractFromStateSums(const MobileItem&) {}
void SendKillMessage(AirItem&, int, int, Item*, int) {}
