// The movecode handlers of aircraft.
#include "movecode/handlers.h"

void TakeOffStep(MobileItem&, World&) {}
void RespawnClimbStep(MobileItem&, World&) {}
void CrippledFlightStep(MobileItem&, World&) {}
void CombatStep(MobileItem&, World&) {}
void GroundRollStep(MobileItem&, World&) {}
void TumbleStep(MobileItem&, World&) {}
void BombingRunStep(MobileItem&, World&) {}
void GroundAttackStep(MobileItem&, World&) {}
void EscortAttackStep(MobileItem&, World&) {}
void LandingStep(MobileItem&, World&) {}
