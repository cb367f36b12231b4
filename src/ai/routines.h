// The manoeuvre routines, one per kind, in the two paths of the fight: the
// flight-model path steers through the controls (flightpath.cpp), the
// simplified path moves the aircraft's attitude directly (simplepath.cpp).
// Each takes the fighting aircraft; a routine ends its manoeuvre by setting
// kind 0 (character bits kept). Kinds 14 and 23 have no routine in either
// path; the simplified path flies kinds 3, 10, 16 and 29 with the routines
// of kinds 4, 6, 11 and 6.
#pragma once

struct AirItem;

namespace flightpath {
void LookRound(AirItem& a);         // 1
void TopCover(AirItem& a);          // 2
void BarrelRoll(AirItem& a);        // 3
void Scissors(AirItem& a);          // 4
void MildScissors(AirItem& a);      // 5
void TurningFight(AirItem& a);      // 6
void Splits(AirItem& a);            // 7
void ZoomAndDrop(AirItem& a);       // 8
void StraightAndLevel(AirItem& a);  // 9
void SideSlip(AirItem& a);          // 10
void SpinOut(AirItem& a);           // 11
void DiveForHome(AirItem& a);       // 12
void GoHome(AirItem& a);            // 13
void MoveAway(AirItem& a);          // 15
void AccidentalSpinOut(AirItem& a); // 16
void LowGYoYo(AirItem& a);          // 17
void VerticalLoop(AirItem& a);      // 18
void ImmelmannTurn(AirItem& a);     // 19
void HeadOnOffset(AirItem& a);      // 20
void StayWithPrey(AirItem& a);      // 21
void DiveAndZoom(AirItem& a);       // 22
void ClimbForHome(AirItem& a);      // 24
void StraightDive(AirItem& a);      // 25
void StandOnTail(AirItem& a);       // 26
void ShootToFrighten(AirItem& a);   // 27
void GainHeight(AirItem& a);        // 28
void SpinRecovery(AirItem& a);      // 29
void FollowNext(AirItem& a);        // 30, movecode 11 only
void Climb(AirItem& a);             // 31, movecode 11 only
}  // namespace flightpath

namespace simplepath {
void LookRound(AirItem& a);         // 1
void TopCover(AirItem& a);          // 2
void Scissors(AirItem& a);          // 4 (and 3)
void MildScissors(AirItem& a);      // 5
void TurningFight(AirItem& a);      // 6 (and 10, 29)
void Splits(AirItem& a);            // 7
void ZoomAndDrop(AirItem& a);       // 8
void StraightAndLevel(AirItem& a);  // 9
void SpinOut(AirItem& a);           // 11 (and 16)
void DiveForHome(AirItem& a);       // 12
void GoHome(AirItem& a);            // 13
void MoveAway(AirItem& a);          // 15
void LowGYoYo(AirItem& a);          // 17
void VerticalLoop(AirItem& a);      // 18
void ImmelmannTurn(AirItem& a);     // 19
void HeadOnOffset(AirItem& a);      // 20
void StayWithPrey(AirItem& a);      // 21
void DiveAndZoom(AirItem& a);       // 22
void ClimbForHome(AirItem& a);      // 24
void StraightDive(AirItem& a);      // 25
void StandOnTail(AirItem& a);       // 26
void ShootToFrighten(AirItem& a);   // 27
void GainHeight(AirItem& a);        // 28
}  // namespace simplepath
