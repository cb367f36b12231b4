// The battlefield loader's state record: what the simulation reads of it.
// The loader fills the rest of it in its place.
#pragma once

#include <cstdint>

#include "3d/simlink.h"
#include "ai/messages.h"

struct Persons {
  MobileItem* aircraftList;  // every aircraft of the mission, through listLink
  MobileItem* mobileList;    // every other mobile
  TransientItem* transientList;
  MessageQueue messages;
  ScoreTally* tallies;     // newest first, one per battlefield file read
  AirItem playerWorkCopy;  // the player's aircraft as the lock-step layer keeps it
  std::uint8_t paintKind;
};
extern Persons ThePersons;

// Between missions: empty lists and queue, no tallies.
void ResetPersons(Persons& persons);
