// The UID table and the band cursors.
#include "bfields/uidtable.h"

#include "bfields/bfrefusal.h"
#include "bfields/uidbands.h"

// Registers items by UID and hands out fresh UIDs through one advancing cursor per band. A reset
// rewinds the cursors and empties the table together, so it must come before the items of a load
// are entered. Handing out a UID does not register it; the caller enters the item afterwards.
Item* UIDTable[UIDTABLE_SIZE] = {};

namespace {

// Until the first reset every cursor stands at its band's start.
std::uint16_t bandCursor[UID_BANDS] = {};
bool cursorsSet = false;

void SetCursorsToStarts() {
  for (int i = 0; i < UID_BANDS; ++i) bandCursor[i] = UIDBandStarts[i];
  cursorsSet = true;
}

constexpr int kBandOverlapLine = 1910;

}  // namespace

Item* ItemFromUID(std::uint16_t uid) { return uid < UIDTABLE_SIZE ? UIDTable[uid] : nullptr; }

void SetItemUID(std::uint16_t uid, Item* item) {
  if (uid < UIDTABLE_SIZE) UIDTable[uid] = item;
}

void ClearUIDTable() {
  for (Item*& entry : UIDTable) entry = nullptr;
}

void ResetUIDBands(Persons&) {
  bandCursor[0] = UIDBandStarts[0];
  // Band 0 stays outside the loop because a start of 0 is valid there.
  for (int i = 1; i < UID_BANDS; ++i) {
    if (UIDBandStarts[i] == 0) UIDBandStarts[i] = UID_NONE;
    bandCursor[i] = UIDBandStarts[i];
  }
  cursorsSet = true;
  ClearUIDTable();
}

std::uint16_t AllocateBandUID(Persons&, std::uint16_t bandStart) {
  if (!cursorsSet) SetCursorsToStarts();
  int band = 0;
  while (band < UID_BANDS && UIDBandStarts[band] != bandStart) ++band;
  if (band == UID_BANDS) return UID_NONE;
  const std::uint16_t uid = bandCursor[band];
  bandCursor[band] = static_cast<std::uint16_t>(uid + 1);
  // The closing 0xFFFF counts as -1, so the last band can hand out nothing.
  const std::int16_t nextStart = static_cast<std::int16_t>(UIDBandStarts[band + 1]);
  // The cursor has already moved here: with a band from 64 and the next at 128, 126 is returned,
  // but the request that would give 127 is refused.
  if (static_cast<std::int16_t>(bandCursor[band]) >= nextStart)
    BFRefuse("C:bfields\\persons3%i ", kBandOverlapLine);  // "UIDband table overlap!"
  return uid;
}

std::uint16_t UIDForNewItem(Persons& persons, std::uint16_t uid) {
  // UIDs of 4095 and up find no item and come back unchanged.
  if (!ItemFromUID(uid)) return uid;
  return AllocateBandUID(persons, UIDBandOf(uid));
}

std::uint16_t BandCursor(int band) {
  if (!cursorsSet) SetCursorsToStarts();
  return band >= 0 && band < UID_BANDS ? bandCursor[band] : UID_NONE;
}
