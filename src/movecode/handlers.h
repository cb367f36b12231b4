// The movecode handlers and the other steps that the movement walk calls.
// Each lives in the file that its part of the simulation fills; until that
// part is built a handler leaves its item as it is.
#pragma once

struct AirItem;
struct Item;
struct MobileItem;
struct TransientItem;
struct World;

// Route following (automove.cpp).
void WaypointStep(MobileItem& item, World& world, bool engageOnSight);
// Aircraft movecodes (achandlers.cpp).
void TakeOffStep(MobileItem& item, World& world);
void RespawnClimbStep(MobileItem& item, World& world);
void CrippledFlightStep(MobileItem& item, World& world);
void CombatStep(MobileItem& item, World& world);
void GroundRollStep(MobileItem& item, World& world);
void TumbleStep(MobileItem& item, World& world);
void BombingRunStep(MobileItem& item, World& world);
void GroundAttackStep(MobileItem& item, World& world);
void EscortAttackStep(MobileItem& item, World& world);
void LandingStep(MobileItem& item, World& world);
// Ground movers (groundmove.cpp).
void GroundVehicleStep(MobileItem& item, World& world);
void ConvoyStep(MobileItem& item, World& world);
// Hits (impacts.cpp).
void FallingWreckStep(MobileItem& item, World& world);
void ApplyScriptedHit(World& world);
// Transients: motion (transmove.cpp); the launches are in transients.h.
void TransientStep(TransientItem& item, World& world);
// Dead reckoning of an aircraft the network drives (lockstep.cpp).
void MoveNetworkAircraft(MobileItem& item, World& world);
// The lock-step state sums over the own aircraft (lockstep.cpp).
void AddToStateSums(const MobileItem& item);
void SubtractFromStateSums(const MobileItem& item);
// Tells the other players an aircraft is lost (lockstep.cpp).
void SendKillMessage(AirItem& aircraft, int endState, int deathType, Item* other, int weapon);
// The AI's step of an aircraft in combat (ai/manoeuvre.cpp); the rest of the
// AI's entry points are in ai/.
void ManoeuvreStep(MobileItem& item, World& world);
// Group orders of the player's keys (automove.cpp).
void GroupGoHome(AirItem& item);
void BreakOffAttack(AirItem& item);
