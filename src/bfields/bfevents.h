// Battlefield events and globals: the events a battlefield's items carry,
// run when their time comes or when an item triggers them, and the files an
// event names.
#pragma once

struct Item;
struct Persons;
struct World;

// Runs the due events; trigger is the item whose events are asked (none once
// a frame), subject the item that met it (the player's aircraft once a frame).
void TriggerBattlefieldEvents(Persons& persons, World& world, Item* trigger, Item* subject);
