// Group members, launchers and animation data over small assembled shapes.
#include "3d/animdata.h"

#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "general/maths.h"
#include "shapefixture.h"

namespace {

class AnimDataTest : public ShapeTest {
 protected:
  void TearDown() override {
    for (Item* i : items) {
      FreeAnimData(i->AnimData);
      delete static_cast<AirItem*>(i);
    }
    SetSimLinkHooks(DefaultSimLinkHooks());
    ShapeTest::TearDown();
  }
  AirItem& NewItem(int shape, std::uint8_t code = ICC_HPR) {
    AirItem* item = new AirItem{};
    ItemBaseInit(*item);
    item->SetClassCode(code);
    item->shape = static_cast<std::uint16_t>(shape);
    item->X = 1000;
    item->Y = 2000;
    item->Z = -3000;
    items.push_back(item);
    return *item;
  }
  static int U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
  std::vector<Item*> items;
};

std::string WithLaunchers(int type, const std::vector<std::string>& kinds) {
  std::string s = ".type " + std::to_string(type) + "\n";
  int x = 10;
  for (const std::string& k : kinds) s += ".launcher " + k + " " + std::to_string(x++) + " 20 30\n";
  return s + "doretno\n";
}

TEST_F(AnimDataTest, AShapeWithoutLaunchersHasNone) {
  PutShapeSource(1, ".type 1\ndoretno\n");
  AirItem& item = NewItem(1);
  EXPECT_EQ(NewAnimData(item, 0), 96);
  EXPECT_EQ(item.AnimData[0], 0xC0);
  EXPECT_EQ(LauncherCount(1), 0);
  EXPECT_EQ(GetLauncherPos(1, 0), nullptr);
  std::int32_t x = 7, y = 8, z = 9;
  EXPECT_EQ(FindWeaponLauncher(item, 0, x, y, z), nullptr);
  EXPECT_EQ(x, 7);  // nothing written
  ContactPointPosition(item, 0, x, y, z);
  EXPECT_EQ(x, 1000);  // without contact points: the item's own position
  EXPECT_EQ(z, -3000);
}

TEST_F(AnimDataTest, StoresFollowTheLauncherList) {
  PutShapeSource(1, WithLaunchers(1, {"40", "16", "contact", "99", "contact", "emitter"}));
  AirItem& item = NewItem(1, ICC_AIR);
  EXPECT_EQ(NewAnimData(item, 3), 96);
  const std::uint8_t* a = item.AnimData;
  EXPECT_EQ(a[0], 0xC4);  // four stores filled
  EXPECT_EQ(a[1 + 4], 40);
  EXPECT_EQ(U16(a + 1 + 9), 534);
  EXPECT_EQ(a[18 + 4], 16);
  EXPECT_EQ(U16(a + 18 + 9), 3);   // the launcher counter
  EXPECT_EQ(item.extraLoad, 240);  // 3 x 80 lands in the aircraft
  EXPECT_EQ(a[35 + 4], 0x30);
  EXPECT_EQ(U16(a + 35 + 9), 0);
  EXPECT_EQ(a[52 + 4], 99);  // a kind the table lacks: only its kind
  EXPECT_EQ(LauncherCount(1), 6);

  // Launchers turn with the item; 1.0 is 0x7FFF, so 10 units out land 9 out.
  std::int32_t x = 0, y = 0, z = 0;
  EXPECT_EQ(FindWeaponLauncher(item, 0, x, y, z), a + 1);
  EXPECT_EQ(x, 1000 + 9);
  EXPECT_EQ(FindWeaponLauncher(item, 0, x, y, z, 0), a + 1);     // 0 and -1 both mean any kind
  EXPECT_EQ(FindWeaponLauncher(item, 0, x, y, z, 0x20), a + 1);  // guns by their high nibble
  x = y = z = 0;
  EXPECT_EQ(FindWeaponLauncher(item, 0, x, y, z, 16), nullptr);  // another kind: the item's position
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(FindWeaponLauncher(item, 2, x, y, z), nullptr);  // a contact point holds no store
  item.AnimData[0] |= 0x18;                                  // destroyed: no launchers at all
  EXPECT_EQ(FindWeaponLauncher(item, 0, x, y, z), nullptr);

  ContactPointPosition(item, 1, x, y, z);  // the second contact point, at (14, 20, 30)
  EXPECT_EQ(x, 1000 + 13);
  EXPECT_EQ(y, 2000 + 19);
  EXPECT_EQ(z, -3000 + 29);
  item.Heading = 0x4000;  // a quarter turn: forward becomes +X
  PutShapeSource(2, ".type 1\n.launcher contact 0 0 1000\ndoretno\n");
  item.shape = 2;
  ContactPointPosition(item, 0, x, y, z);
  EXPECT_EQ(x, 1000 + 999);
  EXPECT_EQ(z, -3000);
}

TEST_F(AnimDataTest, PastTheFourthOnlyContactsAndEmitters) {
  PutShapeSource(1, WithLaunchers(1, {"40", "40", "contact", "contact", "emitter"}));
  PutShapeSource(2, WithLaunchers(1, {"40", "40", "contact", "contact", "0"}));
  AirItem& good = NewItem(1);
  NewAnimData(good, 0);
  EXPECT_EQ(good.AnimData[0] & 7, 4);
  AirItem& bad = NewItem(2);
  EXPECT_EQ(Refused([&] { NewAnimData(bad, 0); }), "Weapon launcher index out of range; shape 2");
}

TEST_F(AnimDataTest, TypesThatLimitTheirLaunchers) {
  struct Case {
    int type;
    int launchers;
    bool refused;
  };
  const Case cases[] = {{10, 0, true}, {10, 1, false}, {10, 2, true}, {13, 2, false},
                        {13, 3, true}, {14, 2, false}, {14, 3, true}};
  int n = 1;
  for (const Case& c : cases) {
    std::string s = ".type " + std::to_string(c.type) + "\n";
    for (int i = 0; i < c.launchers; ++i) s += ".launcher 41 " + std::to_string(i) + " 0 0\n";
    PutShapeSource(n, s + "doretno\n");
    AirItem& item = NewItem(n);
    const std::string text = Refused([&] { NewAnimData(item, 0); });
    EXPECT_EQ(!text.empty(), c.refused) << c.type << " with " << c.launchers << ": " << text;
    ++n;
  }
  // A type-14 part keeps room for one store: the second launcher counts but
  // is written nowhere, and asking for it gives no store.
  PutShapeSource(20, WithLaunchers(14, {"41", "41"}));
  AirItem& gun = NewItem(20);
  EXPECT_EQ(NewAnimData(gun, 0), 18);
  EXPECT_EQ(gun.AnimData[0], 0x62);
  std::int32_t x = 0, y = 0, z = 0;
  EXPECT_NE(FindWeaponLauncher(gun, 0, x, y, z), nullptr);
  EXPECT_EQ(FindWeaponLauncher(gun, 1, x, y, z), nullptr);
}

TEST_F(AnimDataTest, GroupsLayOutTheirMembersParts) {
  PutShapeSource(1, ".type 0\ndoretno\n");       // 1 byte
  PutShapeSource(2, WithLaunchers(10, {"41"}));  // 18 bytes, launches
  PutShapeSource(3, ".type 8\ndoretno\n");       // 10 bytes
  PutShapeSource(9,
                 ".group\n"
                 "drawbetween near, -100, 500\n"
                 "drawbetween far, 500, 9000\n"
                 "near: dogroupno 1, 10, 0, 0, 0x40\n"
                 "far: dogroupno 2, 20, 5, -20, 0x40\n"
                 "dogroupno 3, 30, 0, 0, 0\n"
                 "doretno\n");
  AirItem& item = NewItem(9);
  EXPECT_EQ(NewAnimData(item, 0), 1 + 18 + 10);
  const ShapeHeader* h = GetShapeHeader(Shapes(), 9);
  EXPECT_EQ(h->type, 29);           // the cached size
  EXPECT_NE(h->launcherOffset, 0);  // some member launches
  EXPECT_EQ(h->flags & SHAPE_FLAG_LAUNCHERS, 1);
  EXPECT_EQ(item.AnimData[1], 0x61);   // the field gun's part after the 1-byte part
  EXPECT_EQ(item.AnimData[19], 0x80);  // type 8
  EXPECT_EQ(U16(item.AnimData + 19 + 6), 10);

  // Levels: range equal to low jumps, equal to high goes on.
  const std::uint8_t* cursor = HeaderBytes(h) + h->mainOffset;
  std::uint16_t shape = 0;
  std::int32_t x = 0, y = 0, z = 0;
  EXPECT_EQ(NextGroupMember(cursor, shape, x, y, z, 500), 0x40 * 2 + 1);
  EXPECT_EQ(shape, 2);
  cursor = HeaderBytes(h) + h->mainOffset;
  NextGroupMember(cursor, shape, x, y, z, 9000);  // in no range: from the first member
  EXPECT_EQ(shape, 1);

  // The weapon of the group comes from its launching member, offset included.
  EXPECT_NE(FindWeaponLauncher(item, 0, x, y, z), nullptr);
  EXPECT_EQ(x, 1000 + 20 + 9);  // the member offset and the launcher (10, 20, 30) turned
  EXPECT_EQ(y, 2000 + 5 + 19);
  EXPECT_EQ(FindWeaponLauncher(item, 1, x, y, z), nullptr);

  // Target points: vital members that are not destroyed.
  EXPECT_TRUE(NthTargetPoint(item, 1, x, y, z));
  EXPECT_EQ(x, 20);
  EXPECT_EQ(z, -20);
  EXPECT_EQ(AllMembersDestroyed(item), 0);
  item.AnimData[0] |= 0x18;
  EXPECT_TRUE(GroupMemberLauncherCount(item, 0, x, y, z));
  EXPECT_EQ(x, 20);  // the destroyed first is passed over
  EXPECT_FALSE(NthTargetPoint(item, 1, x, y, z));
  item.AnimData[1] |= 0x18;
  EXPECT_EQ(AllMembersDestroyed(item), 2);

  std::int32_t pos[3] = {};
  EXPECT_EQ(MemberPosition(item, 2, shape, pos), item.AnimData + 19);
  EXPECT_EQ(shape, 3);
  EXPECT_EQ(pos[0], 1030);
}

TEST_F(AnimDataTest, TheNearestShelterPoint) {
  PutShapeSource(140, ".type 0\ndoretno\n");
  PutShapeSource(144, ".type 0\ndoretno\n");
  PutShapeSource(141, ".type 7\ndoretno\n");
  PutShapeSource(9,
                 ".group\n"
                 "dogroupno 141, 0, 0, 0, 0\n"  // the shelter itself is no shelter point
                 "dogroupno 140, 5000, 0, 0, 0\n"
                 "dogroupno 144, 0, 0, -2000, 0\n"
                 "doretno\n");
  AirItem& item = NewItem(9);
  NewAnimData(item, 0);
  const std::int32_t from[3] = {1000, 2000, -3000 + 100};
  std::int32_t pos[3] = {};
  std::uint16_t heading = 1;
  ASSERT_TRUE(NearestMemberOfKind(item, from, pos, heading));
  EXPECT_EQ(pos[0], 1000);
  EXPECT_EQ(pos[2], -5000);
  EXPECT_EQ(heading, 0x8000);  // straight back along -Z
  PutShapeSource(10, ".group\ndogroupno 141, 0, 0, 0, 0\ndoretno\n");
  AirItem& none = NewItem(10);
  EXPECT_FALSE(NearestMemberOfKind(none, from, pos, heading));
}

TEST_F(AnimDataTest, AGroupSizeOfOneIsSummedAgainEveryTime) {
  PutShapeSource(1, ".type 0\ndoretno\n");
  PutShapeSource(2, ".type 0\ndoretno\n");
  PutShapeSource(8, ".group\ndogroupno 1, 0, 0, 0, 0\ndoretno\n");
  PutShapeSource(9, ".group\ndogroupno 1, 0, 0, 0, 0\ndogroupno 2, 0, 0, 0, 0\ndoretno\n");
  EXPECT_EQ(AnimDataSize(8), 1);
  EXPECT_EQ(AnimDataSize(9), 2);
  GetShapeHeader(Shapes(), 1)->type = 3;  // the member grows to 4 bytes
  EXPECT_EQ(AnimDataSize(8), 4);          // a cached 1 is no cache
  EXPECT_EQ(AnimDataSize(9), 2);          // a cached 2 is kept
}

TEST_F(AnimDataTest, AGroupThatPlacesItselfIsRefused) {
  PutShapeSource(5, ".group\ndogroupno 5, 0, 0, 0, 0\ndoretno\n");
  // Groups 11 to 19 each place the next; 20 is a single shape.
  for (int n = 11; n <= 19; ++n) {
    PutShapeSource(n, ".group\ndogroupno " + std::to_string(n + 1) + ", 0, 0, 0, 0\ndoretno\n");
  }
  PutShapeSource(20, ".type 3\ndoretno\n");
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Refused([] { AnimDataSize(5); }).rfind("Group shapes nested too deep", 0), 0u);
    AirItem& self = NewItem(5);
    EXPECT_EQ(Refused([&] { NewAnimData(self, 0); }).rfind("Group shapes nested too deep", 0), 0u);
  }
  // A refusal leaves the count of nested groups as it was: nine deep is
  // refused, eight are fine.
  EXPECT_NE(Refused([] { AnimDataSize(11); }), "");
  EXPECT_EQ(Refused([] { EXPECT_EQ(AnimDataSize(12), 4); }), "");
}

TEST_F(AnimDataTest, TypeSevenDrawsFromTheGeneratorOfItsCaller) {
  PutShapeSource(141, ".type 7\ndoretno\n");
  PutShapeSource(7, ".type 7\ndoretno\n");
  AirItem& shelter = NewItem(141);
  const std::uint16_t before = Maths.count;
  NewAnimData(shelter, 0, AnimRandom::Shared);
  EXPECT_EQ(U16(shelter.AnimData + 1), 0);
  EXPECT_EQ(Maths.count, before);  // shape 141 draws nothing
  AirItem& other = NewItem(7);
  NewAnimData(other, 0, AnimRandom::Effects);
  EXPECT_EQ(Maths.count, before);  // the frame's own generator
  NewAnimData(other, 0, AnimRandom::Shared);
  EXPECT_EQ(Maths.count, static_cast<std::uint16_t>(before + 1));
  EXPECT_EQ(other.AnimData[0], 0x40);
}

TEST_F(AnimDataTest, AircraftFormAndReplenishedStores) {
  PutShapeSource(1, WithLaunchers(1, {"40", "16", "2"}));
  AirItem& a = NewItem(1, ICC_AIR);
  NewAnimData(a, 4);
  a.AnimData[1 + 9] = 10;  // store 0 down to 10 rounds
  a.AnimData[1 + 10] = 0;
  a.AnimData[1 + 7] = 5;
  MakeAircraftAnimData(a);
  EXPECT_EQ(AnimDataBytes(a.AnimData), 114u);
  EXPECT_EQ(a.AnimData[0], 0xC3);
  a.AnimData[113] = 0xFF;
  ReplenishStores(a);
  EXPECT_EQ(U16(a.AnimData + 1 + 9), 110);
  EXPECT_EQ(U16(a.AnimData + 1 + 7), 0);
  EXPECT_EQ(U16(a.AnimData + 18 + 9), 0);    // bombs: none
  EXPECT_EQ(U16(a.AnimData + 35 + 9), 667);  // already full: at most the maximum
  EXPECT_EQ(a.AnimData[113], 0xFE);
}

TEST_F(AnimDataTest, ThePlayersCockpitShapesGiveItsWeapons) {
  PutShapeSource(1, ".type 1\ndoretno\n");             // outside: no launchers
  PutShapeSource(22, WithLaunchers(1, {"40"}));        // cockpit word 32
  PutShapeSource(24, WithLaunchers(1, {"41", "41"}));  // cockpit word 34
  static AircraftType type{};
  type.cockpitShapes[2] = 22;
  type.cockpitShapes[3] = 24;
  static AirItem* player = nullptr;
  AirItem& p = NewItem(1, ICC_AIR);
  p.type = &type;
  player = &p;
  SimLinkHooks hooks = DefaultSimLinkHooks();
  hooks.playerAircraft = [] { return player; };
  SetSimLinkHooks(hooks);
  // The data of the cockpit shape stands in for the aircraft's own.
  p.shape = 24;
  NewAnimData(p, 0);
  p.shape = 1;
  std::int32_t x = 0, y = 0, z = 0;
  GameView.inCockpit = 1;
  GameView.current.ViewMode = 0;
  EXPECT_NE(FindWeaponLauncher(p, 1, x, y, z), nullptr);  // word 34
  GameView.inCockpit = 0;
  EXPECT_EQ(FindWeaponLauncher(p, 1, x, y, z), nullptr);  // the item's own shape
  GameView.current.ViewMode = 9;
  EXPECT_NE(FindWeaponLauncher(p, 0, x, y, z), nullptr);  // word 32 outside in mode 9
  GameView = View{};
}

}  // namespace
