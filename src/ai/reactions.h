// The AI's reactions to hits and losses.
#pragma once

struct AirItem;
struct Item;

// An aircraft was hit or shot at and is still flying: true when it turns on
// the shooter (draws of the shared generator decide for a pilot pressing its
// own attack and for a shooter of its own side).
bool BeingShotAt(AirItem& aircraft, Item* shooter);
// An aircraft was declared lost: the next of its flight (else the next
// flight) takes its place in every link; nothing in a multiplayer game.
void AircraftLost(AirItem& aircraft);
// A destroyed ground mobile leaves its column (halted); nothing in a
// multiplayer game.
void DetachDestroyedMobile(Item& mobile);
// A ground mobile the player's aircraft hit calls the player's flight to
// attack its column: a ground-attack waypoint in front of the route.
void JoinPlayersGroundAttack(Item& mobile);
