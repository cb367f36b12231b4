// Gunners: the rings of pages, waking and sleeping, acquisition, the shell's
// life, the slew, who is spared, accelerated time, the guns without a record
// and the flak message.
#include "ai/gunners.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "3d/animdata.h"
#include "3d/landscap.h"
#include "ai/messages.h"
#include "bfields/bfevents.h"
#include "general/winerror.h"
#include "simfixture.h"
#include "text/textrefs.h"

namespace {

using Store = std::array<std::uint8_t, WEAPON_STORE_SIZE>;

// The gun stores of the test's gunners, every gun at its item's position.
std::map<const Item*, std::vector<Store>> guns;

// Answers -1 both for an item without an entry and for one with an empty gun list. It looks up
// with find, since operator[] would add an empty entry for every item asked about.
int TestFirstKind(const Item& item) {
  auto it = guns.find(&item);
  return it == guns.end() || it->second.empty() ? -1 : it->second[0][GUN_STORE_TYPE];
}
// Null marks an n past the item's last gun. The pointer leads into the item's vector, so a later
// Arm on the same item may move the stores and leave it dangling.
std::uint8_t* TestLauncher(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  auto it = guns.find(&item);
  if (it == guns.end() || n >= static_cast<int>(it->second.size())) return nullptr;
  x = item.X;
  y = item.Y;
  z = item.Z;
  return it->second[static_cast<std::size_t>(n)].data();
}
// Allocates only when the item has no data yet, so a second call keeps the first block instead of
// leaking it. The fixture frees these blocks in TearDown.
void TestAnimData(Item& item) {
  if (!item.AnimData) item.AnimData = AllocAnimData(8);
}
int TransientAnimData(Item& item) {
  item.AnimData = AllocAnimData(16);
  return 16;
}
int PlainHeader(int, int word) { return word == 1 ? 10 : 0; }
std::int32_t FlatGround(const Item&) { return 0; }

// Words lie in a store low byte first: 0x0701 is kept as 01 07. PutWord writes the same order, so
// the tests can plant a target's UID and read it back.
std::uint16_t Word(const Store& s, int at) { return static_cast<std::uint16_t>(s[at] | (s[at + 1] << 8)); }
void PutWord(Store& s, int at, std::uint16_t v) {
  s[at] = static_cast<std::uint8_t>(v & 0xFF);
  s[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

class GunnerTest : public TransientSimTest {
 protected:
  void SetUp() override {
    TransientSimTest::SetUp();
    guns.clear();
    SetTransientShapeSource({TransientAnimData, PlainHeader, nullptr, FlatGround});
    ResetTransientManager(Transients);
    SetGunnerSources({TestFirstKind, TestLauncher, TestAnimData, FlatGround});
    ForgetRefusedGunShapes();
    cloud = LANDSCAP.cloudHeight;
    // Lifts the cloud far above every target, so that height spares nobody unless a test lowers
    // it. TearDown puts the saved height back, because LANDSCAP outlives the test.
    LANDSCAP.cloudHeight = 0x40000000;
    GunnerSideA = 0;
    GunnerSideB = 0;
    list = GunnerList{};
    // Built after the sources are set and before any test item exists, so both halves start empty.
    // A test then fills them with AddGunner or frees the rings and builds again.
    BuildGunnerList(list, world);
  }
  void TearDown() override {
    // The pages hold bare item pointers, so the rings go while the items still exist.
    FreeGunnerRing(list.dormant);
    FreeGunnerRing(list.active);
    EndTransients(Transients);
    DeleteBattlefieldEvents(ThePersons);
    ClearMoveLists();
    SetGunnerSources({});
    LANDSCAP.cloudHeight = cloud;
    for (auto& i : items) FreeAnimData(i->AnimData);
    // The map is keyed by address and outlives the fixture. An entry left behind could arm an item
    // of a later test that happens to get the same address.
    guns.clear();
    TransientSimTest::TearDown();
  }

  // A ground item with one gun of a type; in the world, in no half yet.
  Item& GroundGun(int type, std::int32_t x = 0, std::int32_t y = 0, std::int32_t z = 0, std::uint16_t shape = 92) {
    // Each item has its own heap block because the world, the pages and the gun map all refer to
    // it by address. Growing the items vector moves the owning pointers but not the items, so the
    // returned reference stays good.
    auto item = std::make_unique<Item>();
    item->SetClassCode(ICC_PLAIN);
    item->X = x;
    item->Y = y;
    item->Z = z;
    item->shape = shape;
    Item& ref = *item;
    AddItemToSector(world, ref);
    items.push_back(std::move(item));
    Arm(ref, type);
    return ref;
  }
  static void Arm(Item& item, int type) {
    // The zeroed store means no target and no reload running. Each further call for the same item
    // adds another gun behind the earlier ones.
    Store s{};
    s[GUN_STORE_TYPE] = static_cast<std::uint8_t>(type);
    guns[&item].push_back(s);
  }
  // For items already armed: operator[] would make an empty list for any other item, and the index
  // would then run past its end.
  static Store& GunOf(const Item& item, int n = 0) { return guns[&item][static_cast<std::size_t>(n)]; }
  // An aircraft target on the aircraft list, of a side, with a movecode.
  AirItem& Target(std::int32_t x, std::int32_t y, std::int32_t z, int side = 2, std::uint8_t movecode = 2,
                  std::uint16_t uid = 0x701) {
    AirItem& a = Aircraft(x, y, z, 0, uid);
    // The side sits in the top two bits and the movecode in the low six: side 2 with movecode 57
    // gives 128 + 57 = 185. Guns remember a target by its UID, so targets that live together in a
    // test need different ones.
    a.movecode = static_cast<std::uint8_t>((side << 6) | movecode);
    LinkAircraft(a);
    return a;
  }

  bool InHalf(const GunnerHalf& half, const Item& item) const {
    // The pages form a ring without an end marker, so the walk tests after each page and stops on
    // returning to its start. It relies on a half having at least one page, which holds even when
    // the half is empty.
    const GunnerPage* p = half.page;
    do {
      for (const Item* s : p->slot)
        if (s == &item) return true;
      p = p->next;
    } while (p != half.page);
    return false;
  }
  static int Pages(const GunnerHalf& half) {
    int n = 0;
    const GunnerPage* p = half.page;
    do {
      ++n;
      p = p->next;
    } while (p != half.page);
    return n;
  }
  // One step of the list with its active cursor just before the gunner.
  void Visit(const Item& g) {
    for (int s = 0; s < GUNNER_PAGE_SLOTS; ++s) {
      if (list.active.page->slot[s] == &g) {
        // The step moves on from pos before it looks at a slot, so a gunner in slot 5 needs 4 and
        // one in slot 0 needs -1. It returns straight after the step, which may have moved the
        // gunner to the other half and changed the pages.
        list.active.pos = s - 1;
        GunnerStep(list);
        return;
      }
    }
    ADD_FAILURE() << "the gunner is not in the active half's current page";
  }
  std::vector<TransientItem*> Shells(int movecode) const {
    // Compares the movecode without its side bits, so shells of both sides count. Shells of
    // earlier cases are still in the list, which is why looping tests compare with a count taken
    // before the visit.
    std::vector<TransientItem*> out;
    for (TransientItem* t = TransientListHead(); t; t = t->transientLink)
      if (t->MoveCode() == movecode) out.push_back(t);
    return out;
  }

  GunnerList list{};
  std::vector<std::unique_ptr<Item>> items;
  std::int32_t cloud = 0;
};

TEST_F(GunnerTest, PagesFillUpAndAreFreedAsTheyEmpty) {
  std::vector<Item*> gs;
  for (int i = 0; i < 40; ++i) gs.push_back(&GroundGun(36, i * 100));
  GunnerHalf& half = list.dormant;
  for (int i = 0; i < 40; ++i) {
    const std::uint16_t drawn = Maths.count;
    // The difference is cut to 16 bits so that a wrap of the draw counter from 65535 to 0 still
    // counts as one.
    AddGunner(half, *gs[static_cast<std::size_t>(i)]);
    EXPECT_EQ(static_cast<std::uint16_t>(Maths.count - drawn), 1) << "one draw a gunner, item " << i;
  }
  EXPECT_EQ(Pages(half), 3) << "16 + 16 + 8";
  std::set<const Item*> seen;
  const GunnerPage* p = half.page;
  do {
    for (const Item* s : p->slot)
      if (s) {
        EXPECT_TRUE(seen.insert(s).second) << "each gunner once";
      }
    p = p->next;
  } while (p != half.page);
  EXPECT_EQ(seen.size(), 40u);

  Item& stranger = GroundGun(36);
  RemoveGunner(half, stranger);
  EXPECT_EQ(Pages(half), 3) << "an item in no page changes nothing";
  for (int i = 0; i < 40; ++i) {
    RemoveGunner(half, *gs[static_cast<std::size_t>(i)]);
    EXPECT_FALSE(InHalf(half, *gs[static_cast<std::size_t>(i)]));
  }
  EXPECT_EQ(Pages(half), 1) << "the ring's only page stays";
  // A single page must link to itself, or the ring walks would not come back to their start.
  EXPECT_EQ(half.page->next, half.page);
  for (const Item* s : half.page->slot) EXPECT_EQ(s, nullptr);
  // A page emptied again refills from its first free slots.
  AddGunner(half, *gs[0]);
  EXPECT_TRUE(InHalf(half, *gs[0]));
}

TEST_F(GunnerTest, AGunnerWakesWhenATargetComesNearAndSleepsWhenNothingIsLeft) {
  // Gun 36: reach 200000, so it wakes within 400000 in X and Z.
  Item& g = GroundGun(36);
  AddGunner(list.dormant, g);
  AirItem& a = Target(0, 30000, 500000);
  // One call for each slot of a page takes the cursor through the half's single page, whichever
  // slot the gun was put in.
  for (int i = 0; i < GUNNER_PAGE_SLOTS; ++i) WakeGunner(list);
  EXPECT_TRUE(InHalf(list.dormant, g)) << "500000 away";
  EXPECT_EQ(g.AnimData, nullptr);

  a.Z = 350000;
  for (int i = 0; i < GUNNER_PAGE_SLOTS; ++i) WakeGunner(list);
  EXPECT_FALSE(InHalf(list.dormant, g));
  ASSERT_TRUE(InHalf(list.active, g));
  EXPECT_NE(g.AnimData, nullptr) << "a woken gunner has its animation data";

  Visit(g);
  EXPECT_TRUE(InHalf(list.active, g)) << "out of reach but within reach + 200000: it stays awake";
  // The limit for staying awake is 200000 + 200000 = 400000, so at 450000 a single visit sends the
  // gun back to the dormant half.
  a.Z = 450000;
  Visit(g);
  EXPECT_TRUE(InHalf(list.dormant, g));
  EXPECT_FALSE(InHalf(list.active, g));
}

TEST_F(GunnerTest, ATargetOfItsOwnSideNeverWakesAGun) {
  Item& g = GroundGun(36);  // side 1
  AddGunner(list.dormant, g);
  // At 100000 the target is well inside the waking distance, so its side alone must keep the gun
  // asleep.
  Target(0, 30000, 100000, 1);
  for (int i = 0; i < GUNNER_PAGE_SLOTS; ++i) WakeGunner(list);
  EXPECT_TRUE(InHalf(list.dormant, g));
}

// Gun 36: a fixed shell life of 200 at 4000 dm/s; its target is dropped at a
// time of flight of 300 and fired at only below 170.
TEST_F(GunnerTest, AFixedShellLifeDropsATargetAtLifePlus100AndFiresOnlyBelowLifeMinus30) {
  struct Case {
    std::int32_t flight;
    bool fires;
    bool kept;
  };
  // The cases must stay in rising order of flight time, because z carries over from one case to
  // the next and the search below only moves outward.
  const Case cases[] = {{169, true, true}, {170, false, true}, {299, false, true}, {300, false, false}};
  std::int32_t z = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE("time of flight " + std::to_string(c.flight));
    Item& g = GroundGun(36);
    AddGunner(list.active, g);
    // The target straight ahead, 1000 up, at the distance of that time of flight.
    std::int32_t range = 0;
    std::uint16_t h = 0, p = 0;
    for (;; z += 10) {
      Maths.RangeHeadingPitchExact(0, 1000, z, range, h, p);
      // With range * 10 / 4000, a flight time of 169 starts at range 67600 and 170 at 68000. Steps
      // of 10 in z are far finer than the 400 between two values, so the search cannot jump over
      // one.
      if (range * 10 / 4000 >= c.flight) break;
    }
    ASSERT_EQ(range * 10 / 4000, c.flight);
    AirItem& a = Target(0, 1000, z, 2, 2, static_cast<std::uint16_t>(0x700 + c.flight));
    // Planting the UID skips the acquisition, so the single visit tests just the dropping and the
    // firing.
    PutWord(GunOf(g), GUN_STORE_TARGET, a.UID());
    const std::size_t before = Shells(25).size();
    Visit(g);
    EXPECT_EQ(Shells(25).size() - before, c.fires ? 1u : 0u);
    EXPECT_EQ(Word(GunOf(g), GUN_STORE_TARGET), c.kept ? a.UID() : 0);
    if (c.fires) {
      // The first case is the one that fires, so the list holds no other shell of this movecode
      // and the front one is its own.
      TransientItem* shell = Shells(25).front();
      EXPECT_EQ(shell->life, 200) << "the fixed life, whatever the time of flight";
      EXPECT_EQ(shell->shape, 53);
      EXPECT_EQ(shell->launcher, &g);
      EXPECT_EQ(shell->movecode >> 6, 1) << "the gun's side";
      EXPECT_EQ(Word(GunOf(g), GUN_STORE_RELOAD), 50) << "reloading";
    }
    RemoveGunner(list.active, g);
  }
}

// Guns 32 and 33 have no fixed life: however far the target, the shell lives
// its time of flight.
TEST_F(GunnerTest, AShellWithoutAFixedLifeLivesItsTimeOfFlight) {
  Item& g = GroundGun(32);
  AddGunner(list.active, g);
  // The target stands about 35 degrees up, near 6370 of the 65536 units in a circle. At 2602 a
  // visit the gun needs more than two visits to get there, hence the loop, which stops at the
  // first shell.
  AirItem& a = Target(0, 350000, 500000);
  PutWord(GunOf(g), GUN_STORE_TARGET, a.UID());
  for (int i = 0; i < 20 && Shells(48).empty(); ++i) Visit(g);
  ASSERT_EQ(Shells(48).size(), 1u) << "fired once the slow slew reached the aim";
  EXPECT_EQ(Word(GunOf(g), GUN_STORE_TARGET), a.UID()) << "a time of flight near 1220 drops nothing";
  TransientItem& shell = *Shells(48).front();
  EXPECT_NEAR(shell.life, 1220, 15);
  EXPECT_EQ(shell.shape, 56);
  EXPECT_GT(shell.velocityY, 0);
  EXPECT_GT(shell.horizontalSpeed, 0);
}

TEST_F(GunnerTest, AGunWhoseSlewLagsBehindItsTargetNeverFires) {
  // Gun 32 slews 2602 a visit; the target circles it at 4000 a visit (and
  // stays ahead as long as this runs), then the same target holds still.
  for (const bool circling : {true, false}) {
    SCOPED_TRACE(circling ? "circling" : "still");
    Item& g = GroundGun(32);
    AddGunner(list.active, g);
    AirItem& a = Target(0, 200000, 200000, 2, 2, circling ? 0x711 : 0x712);
    PutWord(GunOf(g), GUN_STORE_TARGET, a.UID());
    const std::size_t before = Shells(48).size();
    std::uint16_t bearing = 4000;
    // The target gains 4000 - 2602 = 1398 on the gun each visit. After 20 visits the lag is 27960,
    // still under the half circle of 32768. From the 24th visit on it would pass that, and the
    // shorter way round would lead the gun toward the target, so the count must not grow much.
    for (int i = 0; i < 20; ++i) {
      std::int16_t s = 0, c = 0;
      Maths.SinCos(bearing, s, c);
      // The product needs 64 bits: 32767 * 200000 is about 6.5 thousand million, beyond a 32-bit
      // integer.
      a.X = static_cast<std::int32_t>(s * 200000LL / 32768);
      a.Z = static_cast<std::int32_t>(c * 200000LL / 32768);
      Visit(g);
      if (circling) bearing = static_cast<std::uint16_t>(bearing + 4000);
    }
    EXPECT_EQ(Shells(48).size() - before, circling ? 0u : 1u);
    RemoveGunner(list.active, g);
  }
}

TEST_F(GunnerTest, DogfightersAndTargetsAboveTheCloudAreSparedByGroundGuns) {
  struct Case {
    const char* what;
    bool aircraftGunner;
    std::uint8_t movecode;
    std::int32_t cloud;
    bool acquired;
  };
  const Case cases[] = {
      {"a ground gun and a dogfighter", false, 57, 0x40000000, false},
      {"a ground gun and a target above the cloud", false, 2, 20000, false},
      {"a ground gun and a plain target", false, 2, 0x40000000, true},
      {"a rear gunner and a dogfighter", true, 57, 0x40000000, true},
  };
  std::uint16_t uid = 0x720;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LANDSCAP.cloudHeight = c.cloud;
    Item* g = nullptr;
    if (c.aircraftGunner) {
      AirItem& rear = Aircraft(0, 1000, 0);  // heading 0: its rear arc looks south
      // Side 1 makes the side 2 target below an enemy of this rear gunner.
      rear.movecode = 1 << 6;
      Arm(rear, 40);
      g = &rear;
    } else {
      g = &GroundGun(36);
    }
    AddGunner(list.active, *g);
    // The rear gunner's target goes behind its aircraft, at negative Z, to lie in the arc that
    // looks south. The ground gun's target stands at 30000 up, above the lowered cloud of 20000.
    const std::int32_t z = c.aircraftGunner ? -20000 : 40000;
    AirItem& a = Target(0, c.aircraftGunner ? 2000 : 30000, z, 2, c.movecode, ++uid);
    // Acquiring may take many visits, so a case gets up to 200. A spared target uses them all, and
    // the last visit leaves the gun in the dormant half.
    for (int i = 0; i < 200 && Word(GunOf(*g), GUN_STORE_TARGET) == 0; ++i) {
      // A gun that sees nothing to shoot at goes back to sleep: wake it again.
      if (!InHalf(list.active, *g)) {
        RemoveGunner(list.dormant, *g);
        AddGunner(list.active, *g);
      }
      Visit(*g);
    }
    EXPECT_EQ(Word(GunOf(*g), GUN_STORE_TARGET), c.acquired ? a.UID() : 0);
    EXPECT_EQ(InHalf(list.dormant, *g), !c.acquired) << "a spared target keeps no gun awake";
    // The gun may be in either half by now. Removing it from the one that does not hold it changes
    // nothing.
    RemoveGunner(list.active, *g);
    RemoveGunner(list.dormant, *g);
    a.movecode = 1 << 6;  // out of the next cases' way: a gun of side 1 ignores it
  }
}

TEST_F(GunnerTest, AGroundGunDropsATargetThatStartsADogfightWithoutFiring) {
  Item& g = GroundGun(36);
  AddGunner(list.active, g);
  // The range is 50000, a flight time of 125 and so below the firing limit of 170. The dogfight
  // movecode is therefore what stops the shot.
  AirItem& a = Target(0, 30000, 40000, 2, 57);
  PutWord(GunOf(g), GUN_STORE_TARGET, a.UID());
  Visit(g);
  EXPECT_EQ(Word(GunOf(g), GUN_STORE_TARGET), 0);
  EXPECT_TRUE(Shells(25).empty());
}

TEST_F(GunnerTest, InAcceleratedTimeOnlyGuns38To43Work) {
  Clock.fixedStep = 1;
  AirItem& a = Target(0, 30000, 40000);
  for (int type = 32; type <= 43; ++type) {
    SCOPED_TRACE("gun type " + std::to_string(type));
    Item& g = GroundGun(type);
    AddGunner(list.active, g);
    PutWord(GunOf(g), GUN_STORE_TARGET, a.UID());  // a gun with a target is never idle
    Visit(g);
    // Guns 32 to 37 go to sleep here although their stores name a target, which in normal time
    // would keep them awake.
    const bool works = type >= 38;
    EXPECT_EQ(InHalf(list.active, g), works);
    EXPECT_EQ(InHalf(list.dormant, g), !works);
    RemoveGunner(list.active, g);
    RemoveGunner(list.dormant, g);
  }
}

TEST_F(GunnerTest, AGunCodeWithoutAGunRecordMakesNoGunnerAndIsLoggedOncePerShape) {
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  std::FILE* was = Debug.stream;
  Debug.stream = log;
  Item& good = GroundGun(43, 0, 0, 0, 92);
  // Codes 44, 45 and 47 have no gun record, while 43 above has one. Shape 201 appears on two items
  // to show that the second adds no line to the log.
  GroundGun(44, 2000000, 0, 0, 200);
  GroundGun(47, 3000000, 0, 0, 201);
  GroundGun(47, 3100000, 0, 0, 201);
  AirItem& late = Aircraft(5000000, 1000, 0);
  Arm(late, 45);
  late.shape = 202;
  FreeGunnerRing(list.dormant);
  FreeGunnerRing(list.active);
  BuildGunnerList(list, world);
  ActiveGunnerList = &list;
  // The aircraft was already in the world when the list was built, so shape 202 is refused there
  // and again here, yet it may be logged just once.
  AddGunner(late);
  ActiveGunnerList = nullptr;
  // The stream is put back before the first check that can leave the test early, so that later
  // logging does not go to a closed file.
  Debug.stream = was;

  std::vector<const Item*> dormant;
  const GunnerPage* p = list.dormant.page;
  do {
    for (const Item* s : p->slot)
      if (s) dormant.push_back(s);
    p = p->next;
  } while (p != list.dormant.page);
  EXPECT_EQ(dormant, std::vector<const Item*>{&good});

  // C requires a repositioning between writing to a stream and reading from it, and the reading
  // has to start at the first line anyway.
  std::rewind(log);
  std::vector<std::string> lines;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, log)) lines.emplace_back(buffer);
  std::fclose(log);
  ASSERT_EQ(lines.size(), 3u) << "shapes 200, 201 and 202, once each";
  EXPECT_NE(lines[0].find("200"), std::string::npos);
  EXPECT_NE(lines[1].find("201"), std::string::npos);
  EXPECT_NE(lines[2].find("202"), std::string::npos);
}

TEST_F(GunnerTest, TheListsOfAFlightAreMadeAndFreedAndTakeLateAircraft) {
  AirItem& late = Aircraft(0, 1000, 0);
  Arm(late, 40);
  AddGunner(late);  // no flight: nothing to join
  GunnerList* flight = NewGunnerList(world);
  ASSERT_EQ(ActiveGunnerList, flight);
  EXPECT_TRUE(InHalf(flight->dormant, late)) << "already in the world when the list was built";
  // Building the list already took the aircraft in. Without this removal the next check would pass
  // even if AddGunner did nothing.
  RemoveGunner(flight->dormant, late);
  AddGunner(late);
  EXPECT_TRUE(InHalf(flight->dormant, late));
  EXPECT_FALSE(InHalf(flight->active, late));
  FreeGunnerList(flight);
  EXPECT_EQ(ActiveGunnerList, nullptr);
  FreeGunnerList(nullptr);
}

TEST_F(GunnerTest, AnEventItemRunsItsEventsForANearAircraftAndLeavesBothHalves) {
  Item& post = GroundGun(36, 0, 0, 0, 81);
  // GroundGun arms whatever it makes. With the entry gone TestFirstKind answers -1, so the item
  // can join the list through its event alone.
  guns.erase(&post);  // no gun: only its events
  EventValues v;
  v.setCount = 1;
  v.index[0] = 13;
  v.value[0] = 77;
  ASSERT_NE(CreateEvent(ThePersons, v, &post), nullptr);
  // The rings from SetUp were built before the event existed, so the list has to be built again to
  // find the item.
  FreeGunnerRing(list.dormant);
  FreeGunnerRing(list.active);
  BuildGunnerList(list, world);
  EXPECT_TRUE(InHalf(list.dormant, post)) << "a trigger item joins the dormant half";

  GunnerSideA = 1;
  Target(0, 1000, 900000, 2);
  for (int i = 0; i < GUNNER_PAGE_SLOTS; ++i) WakeGunner(list);
  ASSERT_TRUE(InHalf(list.active, post)) << "an aircraft within 1000000 wakes it";
  Visit(post);
  EXPECT_TRUE(InHalf(list.active, post)) << "900000 away: nothing yet";
  EXPECT_EQ(GetBFieldGlobal(ThePersons, 13), 0);

  Target(0, 1000, 300000, 1, 2, 0x702);  // of side 1, global 33: ignored
  Visit(post);
  EXPECT_EQ(GetBFieldGlobal(ThePersons, 13), 0);
  // The third aircraft is as near as the second but of the other side, so the side decides that
  // the events run. Afterwards the item is in neither half, and no later step can run them again.
  Target(0, 1000, 300000, 2, 2, 0x703);
  Visit(post);
  EXPECT_EQ(GetBFieldGlobal(ThePersons, 13), 77);
  EXPECT_FALSE(InHalf(list.active, post));
  EXPECT_FALSE(InHalf(list.dormant, post));
  // ThePersons outlives the test, so the global goes back to 0 for the tests that follow.
  SetBFieldGlobal(ThePersons, 13, 0);
}

TEST_F(GunnerTest, AFriendlyFlakBurstIsReportedAtTheShell) {
  struct Case {
    int type;
    std::int32_t friendly;
    std::uint16_t text;  // 0: no message
  };
  const Case cases[] = {{32, 1, TEXT_GERMANFLAKSIGHTED}, {33, 2, TEXT_ALLIEDFLAKSIGHTED}, {32, 2, 0}, {33, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("gun " + std::to_string(c.type) + ", friendly side " + std::to_string(c.friendly));
    // Emptied for each case, so that entry 0 can hold nothing but this case's message.
    ClearMessageQueue(ThePersons.messages);
    GunnerSideB = c.friendly;
    Item& g = GroundGun(c.type);
    TransientItem shell{};
    shell.launcher = &g;
    shell.movecode = static_cast<std::uint8_t>((GunTypeRecord(c.type)->side << 6) | 48);
    shell.X = 1234;
    shell.Y = 56789;
    shell.Z = -4321;
    FlakBurstSighted(shell);
    const MessageEntry& e = ThePersons.messages.entries[0];
    if (c.text == 0) {
      EXPECT_EQ(e.kind, 0);
      continue;
    }
    EXPECT_EQ(e.kind, 7);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.ownPosition, 1);
    // The gun stands at the origin, so these coordinates can only have come from the shell.
    EXPECT_EQ(e.X, 1234);
    EXPECT_EQ(e.Y, 56789);
    EXPECT_EQ(e.Z, -4321);
  }
}

}  // namespace
