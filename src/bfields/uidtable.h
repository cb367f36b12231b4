// The table of unique item identifiers: every item of the world that was just
// loaded or just flown, by its 12-bit UID; and the radio-message queue whose
// items the view can follow.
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

// One slot of the radio-message queue: in use, and the message's item.
struct MessageSlot {
  std::uint8_t used;
  Item* item;
};
inline constexpr int MESSAGE_SLOTS = 6;

extern MessageSlot MessageQueue[MESSAGE_SLOTS];
