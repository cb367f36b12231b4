// The AI's reactions to hits and losses.
#pragma once

struct AirItem;
struct Item;

// An aircraft was hit or shot at and is still flying.
void BeingShotAt(AirItem& aircraft, Item* shooter);
// An aircraft was declared lost.
void AircraftLost(AirItem& aircraft);
// A destroyed ground mobile leaves its column.
void DetachDestroyedMobile(Item& mobile);
// A ground mobile the player's aircraft hit calls its flight to the attack.
void JoinPlayersGroundAttack(Item& mobile);
