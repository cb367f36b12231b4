// World items: the one family of records for everything in the world.
//
// The kinds share a head and are told apart by a 5-bit class code in the
// head's class byte, not by virtual types; code that treats kinds differently
// switches on it. The records are plain data held only in memory (never
// written to a file): the larger kinds of the simulation (mobiles, aircraft,
// transients, waypoints) extend them in 3d/simlink.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

// Class codes (the top five bits of the class byte).
enum ItemClassCode : std::uint8_t {
  ICC_HEAD = 0,  // bare head, four cleared bytes
  ICC_WAYPOINT = 1,
  ICC_PLAIN = 2,     // plain world item: the head alone
  ICC_HEADING = 3,   // sector item with heading
  ICC_HP = 4,        // heading and pitch
  ICC_HPR = 5,       // heading, pitch and roll
  ICC_ON_PLAIN = 6,  // built on the plain world item (simulation)
  ICC_MOBILE = 7,    // MobileItem; also the View's eye
  ICC_TRANSIENT = 8,
  ICC_VIEW = 9,
  ICC_BFITEM = 10,    // made by the battlefield loader (ground mobile)
  ICC_AIRSTAGE = 11,  // while an AirItem is constructed
  ICC_AIR = 12,
};

// The four head bytes.
struct ItemHead {
  std::uint16_t uidWord;    // bits 0-11 the UID, bits 12-15 four item flags
  std::uint8_t classByte;   // bits 0-2 three class flags, bits 3-7 the class code
  std::uint8_t statusByte;  // bits 0-4 damage level, bits 5-6 status pair, bit 7 no field

  std::uint16_t UID() const { return uidWord & 0x0FFF; }
  void SetUID(std::uint16_t uid) { uidWord = static_cast<std::uint16_t>((uidWord & 0xF000) | (uid & 0x0FFF)); }
  bool ItemFlag(int bit) const { return (uidWord >> (12 + bit)) & 1; }  // bit 0-3: word bits 12-15
  void SetItemFlag(int bit, bool on) {
    std::uint16_t m = static_cast<std::uint16_t>(1u << (12 + bit));
    uidWord = static_cast<std::uint16_t>(on ? (uidWord | m) : (uidWord & ~m));
  }
  bool ClassFlag(int bit) const { return (classByte >> bit) & 1; }  // bit 0-2
  void SetClassFlag(int bit, bool on) {
    std::uint8_t m = static_cast<std::uint8_t>(1u << bit);
    classByte = static_cast<std::uint8_t>(on ? (classByte | m) : (classByte & ~m));
  }
  std::uint8_t ClassCode() const { return classByte >> 3; }
  // Keeps the three class flags.
  void SetClassCode(std::uint8_t code) { classByte = static_cast<std::uint8_t>((classByte & 7) | (code << 3)); }
  std::uint8_t DamageLevel() const { return statusByte & 0x1F; }
  void SetDamageLevel(std::uint8_t v) { statusByte = static_cast<std::uint8_t>((statusByte & ~0x1F) | (v & 0x1F)); }
  std::uint8_t StatusPair() const { return (statusByte >> 5) & 3; }
  void SetStatusPair(std::uint8_t v) { statusByte = static_cast<std::uint8_t>((statusByte & ~0x60) | ((v & 3) << 5)); }
};

// The head and the position (a waypoint continues here with fields of its own).
struct ItemPos : ItemHead {
  std::int32_t X;  // centimetres
  std::int32_t Y;  // height, Y up; 0 or less stands on the ground
  std::int32_t Z;
};

// The plain world item (class code 2).
struct Item : ItemPos {
  std::uint8_t* AnimData;  // owned when the class code is 2 or more
  Item* NextInSector;
  std::uint16_t shape;
};

// Items with angles (class codes 3 and above, as their code says which are used).
struct RotItem : Item {
  std::uint16_t Heading;
  std::uint16_t Pitch;
  std::uint16_t Roll;
};

// Item records are plain data: they are made with `new` and freed by
// DeleteItem through the ordinary deallocation, whatever their kind.
template <typename T>
T* NewItemRecord() {
  static_assert(std::is_trivially_destructible_v<T>, "item records are plain data");
  return new T();
}

// Constructors of the head part; each returns the item.
ItemHead& ItemHeaderClear(ItemHead& item);
Item& ItemBaseInit(Item& item);
RotItem& ItemClass5Init(RotItem& item);
RotItem& ViewItemInit(RotItem& item);
// The sector-listed item with heading (class code 3).
RotItem& WorldItemInit(RotItem& item);

// Destruction of the head: frees the animation block when the class code is
// 2 or more; AnimData is null afterwards in every case.
void DestroyItemHead(Item& item);

// Field-by-field copies. CopyItem is shallow (the animation block and the
// link are shared) and keeps bit 7 of the destination's status byte.
void CopyItemHead(ItemHead& dst, const ItemHead& src);
void CopyItemPos(ItemPos& dst, const ItemPos& src);
void CopyItem(Item& dst, const Item& src);
void CopyClass5Item(RotItem& dst, const RotItem& src);

// Owned-pointer operations of AnimData.
inline std::uint8_t* AnimDataOf(const Item& item) { return item.AnimData; }
inline void ClearAnimData(Item& item) { item.AnimData = nullptr; }
inline bool ClassCodeAtLeast(std::uint8_t a, std::uint8_t b) { return a >= b; }
inline bool OwnsAnimData(const ItemHead& item) { return ClassCodeAtLeast(item.ClassCode(), ICC_PLAIN); }

// Animation blocks: zeroed bytes of the heap that know their own size.
std::uint8_t* AllocAnimData(std::size_t bytes);
std::size_t AnimDataBytes(const std::uint8_t* block);  // 0 for null
void FreeAnimData(std::uint8_t* block);

// Deletes an item of any kind by its class code: codes 0 to 8 and 10 to 12
// free the animation block (code 2 or more) and the record; code 9 (the View)
// and codes above 12 are left untouched. A null item is ignored.
void DeleteItem(ItemHead* item);
