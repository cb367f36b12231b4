#include "shell/worldhooks.h"

#include <cstdint>

#include "3d/animdata.h"
#include "3d/items.h"
#include "bfields/uidtable.h"
#include "general/deadworld.h"

namespace {

// The dead world reads and writes the class code through a byte of its own:
// an item found by its UID keeps its class (and its class flags) whatever
// the entry holds, so what is written there is let go.
std::uint8_t foundClassCode = 0;

bool FindDeadWorldItem(int uid, DeadWorldItem& out) {
  if (uid < 0 || uid >= UIDTABLE_SIZE) return false;
  Item* item = UIDTable[uid];
  if (item == nullptr) return false;
  foundClassCode = item->ClassCode();
  out.uidWord = &item->uidWord;
  out.classByte = &foundClassCode;
  out.damageByte = &item->statusByte;
  // Waypoints are only a head and a position: the rest of an Item is not
  // theirs to read. The dead world passes over them by their class.
  if (!OwnsAnimData(*item)) return true;
  out.animData = item->AnimData;
  out.animSize = item->AnimData != nullptr ? AnimDataSize(item->shape) : 0;
  return true;
}

// An item loaded without animation data gets the block its shape makes, as
// the load would have given it before the first frame.
bool NewDeadWorldAnimData(int uid, DeadWorldItem& out) {
  if (uid < 0 || uid >= UIDTABLE_SIZE || UIDTable[uid] == nullptr || !OwnsAnimData(*UIDTable[uid])) return false;
  Item& item = *UIDTable[uid];
  out.animSize = NewAnimData(item, 0, AnimRandom::Shared);
  out.animData = item.AnimData;
  return out.animData != nullptr;
}

}  // namespace

void InstallDeadWorldHooks() {
  DeadWorldHooks hooks;
  hooks.findItem = FindDeadWorldItem;
  hooks.newAnimData = NewDeadWorldAnimData;
  SetDeadWorldHooks(hooks);
}
