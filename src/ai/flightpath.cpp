// stand-in: filled by the routines of this path
#include "ai/routines.h"

namespace flightpath {
void LookRound(AirItem&) {}
void TopCover(AirItem&) {}
void BarrelRoll(AirItem&) {}
void Scissors(AirItem&) {}
void MildScissors(AirItem&) {}
void TurningFight(AirItem&) {}
void Splits(AirItem&) {}
void ZoomAndDrop(AirItem&) {}
void StraightAndLevel(AirItem&) {}
void SideSlip(AirItem&) {}
void SpinOut(AirItem&) {}
void DiveForHome(AirItem&) {}
void GoHome(AirItem&) {}
void MoveAway(AirItem&) {}
void AccidentalSpinOut(AirItem&) {}
void LowGYoYo(AirItem&) {}
void VerticalLoop(AirItem&) {}
void ImmelmannTurn(AirItem&) {}
void HeadOnOffset(AirItem&) {}
void StayWithPrey(AirItem&) {}
void DiveAndZoom(AirItem&) {}
void ClimbForHome(AirItem&) {}
void StraightDive(AirItem&) {}
void StandOnTail(AirItem&) {}
void ShootToFrighten(AirItem&) {}
void GainHeight(AirItem&) {}
void SpinRecovery(AirItem&) {}
void FollowNext(AirItem&) {}
void Climb(AirItem&) {}
}  // namespace flightpath

#include "ai/flightpath.h"

void PitchHold(AirItem&, std::uint16_t) {}
void PursuitControls(AirItem&, std::int16_t) {}
void Pursue(AirItem&, std::int32_t) {}
void PursuePoint(AirItem&, std::int32_t, const std::int32_t*) {}
void DiveAtTarget(AirItem&) {}
void DiveAtLeadPoint(AirItem&) {}
void AttackCheck(AirItem&, int) {}
void FireGuns(AirItem&) {}
bool GroupFightOver(const AirItem&) { return true; }
bool GroupNearby(const AirItem&) { return true; }
