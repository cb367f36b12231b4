// The World: the spatial index of a mission's items, a wrapping grid of
// 32 x 32 sectors of 0x100000 units each, every sector the head of an
// intrusive list chained through the items' NextInSector. A World is a member
// of the screen that runs a 3-D scene, not a global.
#pragma once

#include <cstdint>

#include "3d/items.h"

inline constexpr int SECTOR_COUNT = 1024;
inline constexpr int SECTOR_SHIFT = 20;

struct World {
  Item* sectors[SECTOR_COUNT];
};

void WorldInit(World& world);
void WorldDone(World& world);  // the items stay: DeleteAllItems frees them first

void SectorCoords(const ItemPos& item, std::uint16_t& column, std::uint16_t& row);
// (column AND 31) + 32 x (row AND 31): -1 and 32 wrap to 31 and 0.
std::uint16_t SectorIndex(std::uint16_t column, std::uint16_t row);
std::uint16_t SectorOfItem(const ItemPos& item);
Item* SectorHead(const World& world, std::uint32_t index);

// Pushes the item at the head of its own sector's list. The item must be in
// no list (nothing checks it).
void AddItemToSector(World& world, Item& item);
void RemoveItem(World& world, Item& item);
// Fatal when the sector is empty or the item is not in its list.
void RemoveItemFromSector(World& world, Item& item, std::uint16_t index);

// The item lies within 0x1000000 units (16 sectors) of the other in X and Z, bounds included.
bool InViewRange(const World& world, const ItemPos& item, const ItemPos& other);

// Resets the transient manager, then empties the sectors from 1023 down to 0,
// deleting every item.
void DeleteAllItems(World& world);
// Animation data for every item that has none (when a mission starts).
void EnsureAnimData(World& world);
