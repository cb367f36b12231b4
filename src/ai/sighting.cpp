// stand-in: sighting and the known-aircraft table
#include "ai/knownac.h"

KnownACTable KnownAC{};

void ClearKnownAC() {}
void AddKnownAC(AirItem&) {}
bool RemoveKnownAC(AirItem&) { return false; }
void SightingStep(KnownACTable&) {}
bool CanSee(AirItem&, Item&) { return false; }
bool SpotChance(AirItem&, AirItem&) { return false; }
int GroupStrength(const AirItem&) { return 0; }
