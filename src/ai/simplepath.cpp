// stand-in: filled by the routines of this path
#include "ai/routines.h"

namespace simplepath {
void LookRound(AirItem&) {}
void TopCover(AirItem&) {}
void Scissors(AirItem&) {}
void MildScissors(AirItem&) {}
void TurningFight(AirItem&) {}
void Splits(AirItem&) {}
void ZoomAndDrop(AirItem&) {}
void StraightAndLevel(AirItem&) {}
void SpinOut(AirItem&) {}
void DiveForHome(AirItem&) {}
void GoHome(AirItem&) {}
void MoveAway(AirItem&) {}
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
}  // namespace simplepath

#include "ai/simplepath.h"

void ClimbTo(AirItem&, std::uint16_t) {}
void RollToward(AirItem&, std::int16_t) {}
void TurnToHeadingSimple(AirItem&, std::uint16_t) {}
bool TurnToHeadingSimpleWithin(AirItem&, std::uint16_t, std::uint16_t) { return false; }
bool ClimbToWithin(AirItem&, std::uint16_t, std::uint16_t) { return false; }
void PitchHoldSimple(AirItem&, std::uint16_t) {}
void SimplePursuitControls(AirItem&, std::int16_t) {}
void PursueSimple(AirItem&, std::int32_t) {}
void PursuePointSimple(AirItem&, std::int32_t, const std::int32_t*) {}
void SetThrottleSimple(AirItem&, int) {}
void SimplifiedMotion(AirItem&) {}
