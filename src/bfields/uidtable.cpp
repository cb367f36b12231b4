// The UID table.
#include "bfields/uidtable.h"

Item* UIDTable[UIDTABLE_SIZE] = {};

Item* ItemFromUID(std::uint16_t uid) { return uid < UIDTABLE_SIZE ? UIDTable[uid] : nullptr; }

void SetItemUID(std::uint16_t uid, Item* item) {
  if (uid < UIDTABLE_SIZE) UIDTable[uid] = item;
}

void ClearUIDTable() {
  for (Item*& entry : UIDTable) entry = nullptr;
}
