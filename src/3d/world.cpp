// The World sector grid.
#include "3d/world.h"

#include "3d/animdata.h"
#include "3d/simlink.h"
#include "general/winerror.h"

namespace {
constexpr const char* WORLD_SRC = "C:3d\\world";
constexpr int EMPTY_SECTOR_LINE = 140;
}  // namespace

// World gives its array no initial values, so this must run before any other call reads the heads.
void WorldInit(World& world) {
  for (Item*& head : world.sectors) head = nullptr;
}

void WorldDone(World&) {}

void SectorCoords(const ItemPos& item, std::uint16_t& column, std::uint16_t& row) {
  // The unsigned cast makes the shift fill with zeros, and the mask wraps the grid: X = -1 becomes
  // 0xFFFFFFFF, then 4095, then column 31.
  column = static_cast<std::uint16_t>((static_cast<std::uint32_t>(item.X) >> SECTOR_SHIFT) & 31);
  row = static_cast<std::uint16_t>((static_cast<std::uint32_t>(item.Z) >> SECTOR_SHIFT) & 31);
}

std::uint16_t SectorIndex(std::uint16_t column, std::uint16_t row) {
  return static_cast<std::uint16_t>((column & 31) + 32 * (row & 31));
}

std::uint16_t SectorOfItem(const ItemPos& item) {
  std::uint16_t column = 0, row = 0;
  SectorCoords(item, column, row);
  return SectorIndex(column, row);
}

Item* SectorHead(const World& world, std::uint32_t index) {
  // Only the low 16 bits count; anything past the grid wraps into it.
  return world.sectors[(index & 0xFFFF) % SECTOR_COUNT];
}

void AddItemToSector(World& world, Item& item) {
  Item*& head = world.sectors[SectorOfItem(item)];
  item.NextInSector = head;
  head = &item;
}

// The sector comes from the item's current position, so call this before moving the item across a
// sector edge; afterwards only RemoveItemFromSector with the old index finds it.
void RemoveItem(World& world, Item& item) { RemoveItemFromSector(world, item, SectorOfItem(item)); }

void RemoveItemFromSector(World& world, Item& item, std::uint16_t index) {
  Item*& head = world.sectors[index % SECTOR_COUNT];
  if (!head) {
    ErrorBreak(Error);
    FatalError(Error, "%s%i ", WORLD_SRC, EMPTY_SECTOR_LINE);
  }
  if (head == &item) {
    head = item.NextInSector;
    return;
  }
  // Looks one item ahead, since unlinking needs the predecessor in a singly linked list. The
  // removed item's own NextInSector is left as it was.
  for (Item* p = head; p->NextInSector; p = p->NextInSector) {
    if (p->NextInSector == &item) {
      p->NextInSector = item.NextInSector;
      return;
    }
  }
  FATAL_MSG(WORLD_SRC, "C:3d\\world:Item not found in sector %04x\n", item.UID());
}

bool InViewRange(const World&, const ItemPos& item, const ItemPos& other) {
  // The bias turns a two-sided range test into one unsigned compare: a difference of -0x1000000
  // gives 0 and passes, while one unit less wraps to 0xFFFFFFFF and fails.
  const std::uint32_t dx = static_cast<std::uint32_t>(item.X) - static_cast<std::uint32_t>(other.X) + 0x1000000u;
  const std::uint32_t dz = static_cast<std::uint32_t>(item.Z) - static_cast<std::uint32_t>(other.Z) + 0x1000000u;
  return dx <= 0x2000000u && dz <= 0x2000000u;
}

void DeleteAllItems(World& world) {
  TransientManagerReset(Transients);
  for (int s = SECTOR_COUNT - 1; s >= 0; --s) {
    Item* item = world.sectors[s];
    world.sectors[s] = nullptr;
    while (item) {
      // The link is read first because it lives in the item about to be deleted.
      Item* next = item->NextInSector;
      DestroyItemHead(*item);
      DeleteItem(item);
      item = next;
    }
  }
}

void EnsureAnimData(World& world) {
  for (int s = SECTOR_COUNT - 1; s >= 0; --s) {
    for (Item* item = world.sectors[s]; item; item = item->NextInSector) {
      // Items that already have animation data keep it.
      if (!item->AnimData) NewAnimData(*item, 0, AnimRandom::Shared);
    }
  }
}
