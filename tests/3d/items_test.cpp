// World items: constructors, copies and deletion by class code.
#include "3d/items.h"

#include <gtest/gtest.h>

#include <cstring>

#include "3d/simlink.h"

namespace {

struct HeadBytes {
  std::uint16_t uidWord;
  std::uint8_t classByte, statusByte;
};

HeadBytes Head(const ItemHead& h) { return {h.uidWord, h.classByte, h.statusByte}; }

// Every constructor on a record full of stale bytes: what it leaves in the head.
TEST(ItemsTest, ConstructorsLeaveTheirClassCodeAndClearTheHead) {
  struct Case {
    const char* name;
    RotItem& (*init)(RotItem&);
    std::uint8_t classByte;
    bool linksCleared;
  };
  static RotItem& (*base)(RotItem&) = [](RotItem& i) -> RotItem& {
    ItemBaseInit(i);
    return i;
  };
  static RotItem& (*clear)(RotItem&) = [](RotItem& i) -> RotItem& {
    ItemHeaderClear(i);
    return i;
  };
  const Case cases[] = {
      {"ItemHeaderClear", clear, 0x00, false},        {"ItemBaseInit", base, 0x10, true},
      {"WorldItemInit", WorldItemInit, 0x18, true},   {"ViewItemInit", ViewItemInit, 0x20, true},
      {"ItemClass5Init", ItemClass5Init, 0x28, true},
  };
  for (const Case& c : cases) {
    RotItem item;
    std::memset(&item, 0xA5, sizeof item);
    item.classByte = 0xFF;  // class flags set: the head is cleared before the code goes in
    RotItem& back = c.init(item);
    EXPECT_EQ(&back, &item) << c.name;
    const HeadBytes h = Head(item);
    EXPECT_EQ(h.uidWord, 0) << c.name;
    EXPECT_EQ(h.classByte, c.classByte) << c.name;
    EXPECT_EQ(h.statusByte, 0) << c.name;
    if (c.linksCleared) {
      EXPECT_EQ(item.AnimData, nullptr) << c.name;
      EXPECT_EQ(item.NextInSector, nullptr) << c.name;
    }
    // Position, shape and angles are not the constructors' business.
    EXPECT_EQ(static_cast<std::uint32_t>(item.X), 0xA5A5A5A5u) << c.name;
    EXPECT_EQ(item.shape, 0xA5A5) << c.name;
  }
}

TEST(ItemsTest, FieldsKeepTheirNeighbours) {
  Item item{};
  ItemBaseInit(item);
  item.SetUID(0xFFF);
  item.SetItemFlag(1, true);
  item.SetClassFlag(2, true);
  item.SetClassCode(ICC_AIR);
  item.SetDamageLevel(31);
  item.SetStatusPair(2);
  EXPECT_EQ(item.uidWord, 0x2FFF);
  EXPECT_EQ(item.classByte, 0x64);
  EXPECT_EQ(item.statusByte, 0x5F);
  item.SetUID(0x1234);  // a UID wider than 12 bits keeps the flags
  EXPECT_EQ(item.uidWord, 0x2234);
  item.SetClassCode(ICC_PLAIN);
  EXPECT_EQ(item.classByte, 0x14);
}

TEST(ItemsTest, CopiesAreShallowAndKeepTheDestinationsSpareBit) {
  Item src{};
  ItemBaseInit(src);
  src.uidWord = 0xF123;
  src.classByte = 0x2F;
  src.statusByte = 0x7F;  // bit 7 clear
  src.X = -5;
  src.Y = 7;
  src.Z = 0x7FFFFFFF;
  std::uint8_t block[4] = {};
  src.AnimData = block;
  src.shape = 151;
  Item dst{};
  dst.statusByte = 0x80;
  CopyItem(dst, src);
  EXPECT_EQ(dst.uidWord, 0xF123);
  EXPECT_EQ(dst.classByte, 0x2F);
  EXPECT_EQ(dst.statusByte, 0xFF);  // the copy keeps bit 7 of the destination
  EXPECT_EQ(dst.X, -5);
  EXPECT_EQ(dst.Z, 0x7FFFFFFF);
  EXPECT_EQ(dst.AnimData, block);  // shared, not copied
  EXPECT_EQ(dst.shape, 151);

  RotItem a{}, b{};
  ItemClass5Init(a);
  a.Heading = 1;
  a.Pitch = 2;
  a.Roll = 0xFFFF;
  b.statusByte = 0x80;
  CopyClass5Item(b, a);
  EXPECT_EQ(b.Roll, 0xFFFF);
  EXPECT_EQ(b.classByte, 0x28);
  EXPECT_EQ(b.statusByte, 0x80);
}

TEST(ItemsTest, HeadDestructionFreesOnlyOwnedBlocks) {
  // Class codes 0 and 1 do not own their block: it is forgotten, not freed.
  std::uint8_t notOwned[3] = {};
  Item low{};
  ItemHeaderClear(low);
  low.SetClassCode(ICC_WAYPOINT);
  low.AnimData = notOwned;
  DestroyItemHead(low);
  EXPECT_EQ(low.AnimData, nullptr);

  Item owner{};
  ItemBaseInit(owner);
  owner.AnimData = AllocAnimData(5);
  EXPECT_EQ(AnimDataBytes(owner.AnimData), 5u);
  DestroyItemHead(owner);  // freed (the sanitizer would report a leak otherwise)
  EXPECT_EQ(owner.AnimData, nullptr);
}

TEST(ItemsTest, DeleteItemGoesByClassCode) {
  DeleteItem(nullptr);

  // The View and unknown codes are left alone: not freed, not changed.
  for (std::uint8_t code : {std::uint8_t{ICC_VIEW}, std::uint8_t{13}, std::uint8_t{31}}) {
    RotItem view{};
    ViewItemInit(view);
    view.SetClassCode(code);
    std::uint8_t block[2] = {};
    view.AnimData = block;
    DeleteItem(&view);  // a stack record: freeing it would be reported
    EXPECT_EQ(view.AnimData, block) << int(code);
    EXPECT_EQ(view.ClassCode(), code);
  }

  // Heap records of every freeing class, each with a block of its own.
  for (int code : {ICC_PLAIN, ICC_HEADING, ICC_HPR, ICC_MOBILE, ICC_TRANSIENT, ICC_BFITEM, ICC_AIR}) {
    AirItem* item = NewItemRecord<AirItem>();
    ItemBaseInit(*item);
    item->SetClassCode(static_cast<std::uint8_t>(code));
    item->AnimData = AllocAnimData(3);
    DeleteItem(item);  // a leak or a bad free shows under the sanitizers
  }
  // A waypoint record carries no animation pointer: deleting it touches none.
  struct Waypoint : ItemPos {
    Waypoint* next;
  };
  Waypoint* w = NewItemRecord<Waypoint>();
  w->classByte = ICC_WAYPOINT << 3;
  DeleteItem(w);
}

}  // namespace
