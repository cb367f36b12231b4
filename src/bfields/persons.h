// The battlefield loader's state record. The simulation reads its lists, its
// message queue and its tallies; the loader keeps the rest. The UID table, the
// routes, the events and the forward references live beside it in their own
// modules (bfields/uidtable.h, bfroutes.h, bfevents.h, bfposn.h).
#pragma once

#include <cstdint>

#include "3d/simlink.h"
#include "ai/messages.h"

struct World;

inline constexpr int SHAPE_MASK_BITS = 1024;
inline constexpr int SHAPE_MASK_BYTES = SHAPE_MASK_BITS / 8;

struct Persons {
  MobileItem* aircraftList;  // every aircraft of the mission, through listLink
  MobileItem* mobileList;    // every other mobile
  TransientItem* transientList;
  MessageQueue messages;
  ScoreTally* tallies;     // newest first, one per battlefield file read
  AirItem playerWorkCopy;  // the player's aircraft as the lock-step layer keeps it
  std::uint8_t paintKind;

  std::uint8_t previewOnly;  // 1 while a preview load reads a file: texts only, nothing created
  // The record the player's flight step works on: the player's own aircraft in
  // single player, &playerWorkCopy in multiplayer (a copy that owns no
  // animation block). Null before the first mission load.
  AirItem* playerWork;
  AirItem* playerAircraft;  // the player's aircraft as the last mission load made it
  World* world;             // where the items of the file being read go; null in a preview
  std::uint8_t* shapeMask;  // SHAPE_MASK_BYTES, only while one file is read: the shapes its simple items use
  ScoreTally* hitTallyA;    // tallies the hit effects create on demand; cleared by each mission load
  ScoreTally* hitTallyB;
  std::uint16_t tallyFlag;  // cleared at start-up
};
extern Persons ThePersons;

// Between missions: empty lists and queue, no tallies.
void ResetPersons(Persons& persons);
