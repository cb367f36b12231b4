// The animation set-up by shape type: what the interpreter's animation bytes
// hold before a shape's program runs, the work of the world some types do at
// that moment, and the aircraft smoke trails.
#pragma once

#include <cstdint>

#include "3d/3dcom.h"

struct Item;

inline constexpr int TRAIL_SLOTS = 7;  // slots 1 to 6 are used
inline constexpr int TRAIL_LIFE = 40;
inline constexpr int AIR_TRAIL_SLOT = 93;

struct TrailPoint {
  std::int32_t x, y, z;
  TrailPoint* next;  // the older point
  std::uint16_t life;
  std::uint8_t spare;
};

void ClearAnimBytes(ShapeInterpreter& in);
// Bits 3 and 4 of the block's first byte as a signed two-bit state.
void SetDamageState(ShapeInterpreter& in, const std::uint8_t* data);
TrailPoint* TrailList(const ShapeInterpreter& in, int slot);
// Slots outside 1 to 6 do nothing.
void FreeTrailList(ShapeInterpreter& in, int slot);
void PushTrailPoint(ShapeInterpreter& in, int slot, const Item& item);
// One draw of the trail's aircraft: every point ages; the oldest die.
void AgeTrailList(ShapeInterpreter& in, int slot);
// Fatal for an item that is not an aircraft; a null item does nothing.
void ResetAircraftAnim(Item* item);
// The set-up of the node's shape type (called by SetShapeAnimation).
void SetUpAnimation(ShapeInterpreter& in, ShapeNode& node);
// Drops the frame counters a multiplayer game's drawing kept apart from the
// items (a new mission's items are new).
void ForgetDrawnCounters();
