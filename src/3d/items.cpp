// World items: constructors, copies and destruction of the head part.
#include "3d/items.h"

#include <new>

ItemHead& ItemHeaderClear(ItemHead& item) {
  item.uidWord = 0;
  item.classByte = 0;
  item.statusByte = 0;
  return item;
}

Item& ItemBaseInit(Item& item) {
  ItemHeaderClear(item);
  item.NextInSector = nullptr;
  item.SetClassCode(ICC_PLAIN);
  item.AnimData = nullptr;
  return item;
}

RotItem& ItemClass5Init(RotItem& item) {
  ItemHeaderClear(item);
  item.SetClassCode(ICC_PLAIN);
  item.NextInSector = nullptr;
  item.AnimData = nullptr;
  item.SetClassCode(ICC_HPR);
  return item;
}

RotItem& ViewItemInit(RotItem& item) {
  ItemBaseInit(item);
  item.SetClassCode(ICC_HP);
  return item;
}

RotItem& WorldItemInit(RotItem& item) {
  ItemBaseInit(item);
  item.SetClassCode(ICC_HEADING);
  return item;
}

// Each block keeps its size in front of it, so that code reading a block
// made for another shape (or in another form) can stay inside it.
namespace {
constexpr std::size_t ANIM_PREFIX = 8;
}

std::uint8_t* AllocAnimData(std::size_t bytes) {
  std::uint8_t* raw = new std::uint8_t[ANIM_PREFIX + (bytes == 0 ? 1 : bytes)]();
  const std::uint32_t size = static_cast<std::uint32_t>(bytes);
  for (int i = 0; i < 4; ++i) raw[i] = static_cast<std::uint8_t>(size >> (8 * i));
  return raw + ANIM_PREFIX;
}

std::size_t AnimDataBytes(const std::uint8_t* block) {
  if (!block) return 0;
  const std::uint8_t* raw = block - ANIM_PREFIX;
  return static_cast<std::size_t>(raw[0] | (raw[1] << 8) | (raw[2] << 16) | (static_cast<std::uint32_t>(raw[3]) << 24));
}

void FreeAnimData(std::uint8_t* block) {
  if (block) delete[](block - ANIM_PREFIX);
}

void DestroyItemHead(Item& item) {
  if (OwnsAnimData(item)) FreeAnimData(item.AnimData);
  item.AnimData = nullptr;
}

void CopyItemHead(ItemHead& dst, const ItemHead& src) {
  dst.SetUID(src.UID());
  for (int b = 0; b < 4; ++b) dst.SetItemFlag(b, src.ItemFlag(b));
  for (int b = 0; b < 3; ++b) dst.SetClassFlag(b, src.ClassFlag(b));
  dst.SetClassCode(src.ClassCode());
  dst.SetDamageLevel(src.DamageLevel());
  dst.SetStatusPair(src.StatusPair());
}

void CopyItemPos(ItemPos& dst, const ItemPos& src) {
  CopyItemHead(dst, src);
  dst.X = src.X;
  dst.Y = src.Y;
  dst.Z = src.Z;
}

void CopyItem(Item& dst, const Item& src) {
  CopyItemPos(dst, src);
  dst.AnimData = src.AnimData;
  dst.NextInSector = src.NextInSector;
  dst.shape = src.shape;
}

void CopyClass5Item(RotItem& dst, const RotItem& src) {
  CopyItem(dst, src);
  dst.Heading = src.Heading;
  dst.Pitch = src.Pitch;
  dst.Roll = src.Roll;
}

void DeleteItem(ItemHead* item) {
  if (!item) return;
  const std::uint8_t code = item->ClassCode();
  if (code == ICC_VIEW || code > ICC_AIR) return;
  // Codes 0 and 1 own no animation block, and a waypoint's record carries no
  // animation pointer at all: only the records that own one are touched.
  if (OwnsAnimData(*item)) DestroyItemHead(*static_cast<Item*>(item));
  ::operator delete(static_cast<void*>(item));
}
