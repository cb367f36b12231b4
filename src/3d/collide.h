// Whether an item moving for one simulation step (a bullet, a bomb, debris,
// an aircraft) hits another item, and where. The search walks the 3 x 3
// sectors of the simulation's World round the moving item and tests the
// segment it travels this step against each candidate's shape box; group
// shapes are tested member by member.
#pragma once

#include <cstdint>

struct Item;

// The first item hit, or null. hitPoint receives the world point of the hit,
// memberIndex the group member hit (-1 when the item hit is not a group).
Item* FindCollision(Item& item, std::int32_t hitPoint[3], std::int32_t& memberIndex);

// The steps of the search.
// Candidates of one sector's list; outside the item's own sector only group
// shapes, which reach across sector borders.
Item* CheckSectorCollisions(Item& item, Item* list, std::int32_t hitPoint[3], std::int32_t& memberIndex,
                            bool ownSector);
// One candidate: its box, or each member's box that is not destroyed.
bool CollideWithItem(Item& item, Item& candidate, std::int32_t hitPoint[3], std::int32_t& memberIndex);
// The item's segment against the candidate's shape box, at the candidate's
// position as it stands.
bool SegmentHitsBox(const Item& item, const Item& candidate, std::int32_t hitPoint[3]);
// True (no hit) when both ends lie beyond the same face of the cube of half side r.
bool SegmentBoxReject(const std::int64_t start[3], const std::int64_t end[3], std::int64_t r);
// Moves start along the segment onto the box (half extents X, Y, Z) where it
// lies outside; false when the segment misses. Coordinates are X, Y, Z.
bool ClipSegmentToBox(std::int64_t start[3], const std::int64_t end[3], const std::int64_t half[3]);
