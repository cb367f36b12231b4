// stand-in: gunners
#include "ai/gunners.h"

GunnerList* ActiveGunnerList = nullptr;

void GunnerStep(GunnerList&) {}
void AddGunner(AirItem&) {}
void FlakBurstSighted(TransientItem&) {}
