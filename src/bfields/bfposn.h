// Waypoints, item positions and forward references: how a battlefield's
// waypoints are made and chained into routes, how an item's position comes
// from its position expression, how members of a group take their places and
// attitudes, and the tree of references to items that are not loaded yet,
// resolved once the item they wait for exists.
#pragma once

#include <cstdint>

#include "3d/items.h"
#include "bfields/bfexpr.h"

struct AirItem;
struct MobileItem;
struct Persons;
struct WaypointDesc;

// Lines of the loader's fatal text (BFLoadFatal) for what this file refuses.
inline constexpr int BF_LINE_LINK_WAYPOINTS = 564;  // a waypoint reference between unloaded waypoints
inline constexpr int BF_LINE_ZERO_SOURCE = 1477;    // a pending formation leader of UID 0
inline constexpr int BF_LINE_RECURSIVE = 1642;      // a reference that waits again on the key it was resolved on

// The marker of a position that is not final yet: bit 30 of Y flipped, so
// that bits 30 and 31 differ (no real height comes near 2^30 cm).
inline constexpr std::int32_t POSITION_PENDING = 0x40000000;
// A pitch of this value: the attitude is not set yet.
inline constexpr std::uint16_t PITCH_PENDING = 0x8000;
// A Y below 0 is a height above the ground; up to this height the item stands on it.
inline constexpr std::int32_t ON_GROUND_HEIGHT = 600;

enum ForwardRefKind : std::uint8_t {
  FR_LINK = 1,              // store the item into a pointer field
  FR_POSITION = 2,          // re-evaluate the position and add it to the target's
  FR_POSITION_ADD = 3,      // the same, then add the target to the world
  FR_AIR_ATTITUDE = 4,      // SetAttitudeFromFormation
  FR_MOBILE_ATTITUDE = 5,   // SetAttitudeFromRoute
  FR_AIR_FORMATION = 6,     // PlaceAircraftInFormation
  FR_MOBILE_FORMATION = 7,  // PlaceInFormation
};

// Stores the item an FR_LINK reference waited for into its field.
using LinkStoreFn = void (*)(void* field, Item* item);

// A node of the forward-reference tree: smaller keys left, larger or equal right.
struct ForwardRef {
  std::uint8_t kind;
  void* target;       // the pointer field (FR_LINK) or the item to complete
  LinkStoreFn store;  // FR_LINK only
  BFExpr* position;   // owned; FR_POSITION and FR_POSITION_ADD, null for the referred item's own place
  std::uint16_t uid;  // the UID waited for
  ForwardRef* left;
  ForwardRef* right;
};

// The root of the pending references (empty after every complete load).
ForwardRef*& ForwardRefRoot(Persons& persons);
// Frees every pending reference and its expression (and an item a refused
// load left half made).
void ClearForwardRefs(Persons& persons);
// Whether the item's position is still pending; marking and clearing.
inline bool PositionPending(const ItemPos& item) {
  const auto y = static_cast<std::uint32_t>(item.Y);
  return (((y >> 30) ^ (y >> 31)) & 1) != 0;
}
inline void MarkPositionPending(ItemPos& item) {
  if (!PositionPending(item)) item.Y ^= POSITION_PENDING;
}
inline void ClearPositionPending(ItemPos& item) {
  if (PositionPending(item)) item.Y ^= POSITION_PENDING;
}

// Makes a waypoint from its description (chained after the description's
// previous waypoint) and returns its UID; 0 in a preview load.
std::uint16_t CreateWaypoint(Persons& persons, WaypointDesc& desc);

// The field := the item with that UID; when there is none yet the field is
// UNRESOLVED_LINK and a reference fills it in later.
void LinkFieldToUID(Persons& persons, void* field, LinkStoreFn store, std::uint16_t uid);
template <typename T>
void LinkToUID(Persons& persons, T*& field, std::uint16_t uid) {
  LinkFieldToUID(
      persons, &field, [](void* f, Item* item) { *static_cast<T**>(f) = reinterpret_cast<T*>(item); }, uid);
}

// Sets the item's position from the field's expression (which a deferred
// reference takes over); adds the item to the load's world when asked (never
// a waypoint). A Y below 0 is a height above the ground and becomes one over
// sea level; true when the item then stands on the ground.
bool SetItemPosition(Persons& persons, ItemPos& item, BFValue& position, bool addToWorld);

void PlaceInFormation(Persons& persons, MobileItem& mobile);
void PlaceAircraftInFormation(Persons& persons, AirItem& aircraft);
void SetAttitudeFromRoute(Persons& persons, MobileItem& mobile);
void SetAttitudeFromFormation(Persons& persons, AirItem& aircraft);

// Queues a reference on a UID (the expression, when given, is taken over).
// Fatal (BF_LINE_RECURSIVE) when the resolution of a reference queues the
// same work for the same item on the same UID again.
void QueueForwardRef(Persons& persons, void* target, std::uint16_t uid, ForwardRefKind kind, BFExpr* position = nullptr,
                     LinkStoreFn store = nullptr);
// Resolves what waits for the item; true when anything was resolved.
bool ResolveRefsTo(Persons& persons, ItemPos& item);
// Resolves what it can; true when references remain.
bool HasUnresolvedRefs(Persons& persons);
// The UID of some pending reference (the root's), or 4095 when none.
std::uint16_t FirstUnresolvedUID(Persons& persons);

// Enters the item in the sectors of the load's world (none in a preview).
void AddToWorld(Persons& persons, Item& item);

// The item a creation routine is making, until it is in the world's sectors
// or the UID table (where the load's freeing finds it). A load refused part
// way through its making leaves it here; ClearForwardRefs frees it.
void HoldUnfinishedItem(Item* item);
void ReleaseUnfinishedItem();

// The ground height a height above the ground is measured from: the
// landscape's unless a test or a headless load gives its own (null restores it).
using PositionGroundFn = std::int32_t (*)(const Item& item);
void SetPositionGroundSource(PositionGroundFn fn);
