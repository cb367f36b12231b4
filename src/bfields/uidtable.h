// The table of unique item identifiers: every item of the world that was just
// loaded or just flown, by its 12-bit UID.
#pragma once

#include <cstdint>

struct Item;

inline constexpr int UIDTABLE_SIZE = 4095;  // UIDs 0 to 4094; 4095 names no item

extern Item* UIDTable[UIDTABLE_SIZE];

// The item registered under the UID, or null when none (4095 included).
Item* ItemFromUID(std::uint16_t uid);
// Registers an item under a UID (null clears the entry); UIDs of 4095 and up
// are ignored.
void SetItemUID(std::uint16_t uid, Item* item);
void ClearUIDTable();
