// The table of unique item identifiers: every item of the world that was just
// loaded or just flown, by its 12-bit UID, and the hand-out of fresh UIDs
// from the bands of bfields/uidbands.h.
#pragma once

#include <cstdint>

struct Item;
struct Persons;

inline constexpr int UIDTABLE_SIZE = 4095;  // UIDs 0 to 4094; 4095 names no item

extern Item* UIDTable[UIDTABLE_SIZE];

// The item registered under the UID, or null when none (4095 included).
Item* ItemFromUID(std::uint16_t uid);
// Registers an item under a UID (null clears the entry); UIDs of 4095 and up
// are ignored.
void SetItemUID(std::uint16_t uid, Item* item);
void ClearUIDTable();

// Enters an item of any kind under the UID in its UID word, replacing any
// earlier entry. An item under 4095 (no band gave it a UID) is not entered.
template <typename T>
void AddToUIDTable(Persons&, T* item) {
  SetItemUID(item->UID(), reinterpret_cast<Item*>(item));
}

// The start of a mission load or of a single battlefield: every band's cursor
// at its start (the unassigned bands become 4095 and hand out nothing), and
// an empty table.
void ResetUIDBands(Persons& persons);
// The next fresh UID of the band that starts at bandStart. 4095 when no band
// starts there (no cursor moves); fatal when the band is used up (a band hands
// out every UID up to two below the next band's start).
std::uint16_t AllocateBandUID(Persons& persons, std::uint16_t bandStart);
// The UID an item asking for uid receives: uid itself while no item holds it,
// else the next fresh UID of uid's band (the first holder keeps its UID).
std::uint16_t UIDForNewItem(Persons& persons, std::uint16_t uid);
// The cursor of band i (0 to 29): the next UID it hands out.
std::uint16_t BandCursor(int band);
