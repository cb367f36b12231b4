// The transient manager: launches, kills, the purge, bombs and the frame's
// launches.
#include "movecode/transients.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "3d/3dcode.h"
#include "3d/3dcom.h"
#include "3d/animdata.h"
#include "3d/viewsel.h"
#include "common/fataltext.h"
#include "movecode/simfixture.h"
#include "movecode/transmove.h"

namespace {

constexpr int kAnimBytes = 128;
// The count is 16 bits wide with its low byte first, so it takes up bytes 9 and 10 of the store.
// Load and Bombs have to agree on that order.
constexpr int kRounds = 9;  // a store's rounds word
constexpr int kBullet = 53;
constexpr int kBomb = 57;

// Rack stores of the test aircraft: racks 0-3 with the bombs each holds
// (-1: no rack).
using testracks::racks;
using testracks::TestRack;

// Gives a transient a small animation block without any real shape data, and returns the block's
// size as the shape source expects.
int TestAnimData(Item& item) {
  item.AnimData = AllocAnimData(kAnimBytes);
  return kAnimBytes;
}
// Shapes of one size (radius 10 units of 16), plain (draw class 0).
int TestHeaderWord(int, int word) { return word == 1 ? 10 : 0; }
std::int32_t FlatGround(const Item&) { return 0; }
// Fills rack n with a zeroed store and its bomb count. Racks skipped over by the resize stay empty
// vectors, which TestRack reports as no rack. That differs from a rack loaded with 0 bombs, which
// exists but has nothing to drop.
void Load(int n, int bombs) {
  if (static_cast<int>(racks.size()) <= n) racks.resize(n + 1);
  racks[n].assign(WEAPON_STORE_SIZE, 0);
  racks[n][kRounds] = static_cast<std::uint8_t>(bombs);
  racks[n][kRounds + 1] = static_cast<std::uint8_t>(bombs >> 8);
}
// Rack n must have been loaded before: an absent one has no bytes to index.
int Bombs(int n) { return racks[n][kRounds] | (racks[n][kRounds + 1] << 8); }

// The motion's view of the world: flat ground, plain shapes, nothing hit,
// and every gun of an item at the item.
int PlainFlags(int) { return 0; }
// With no hits reported, shots in these tests end through their life or the ground and not through
// whatever items the test happens to place.
Item* NothingHit(Item&, std::int32_t[3], std::int32_t&) { return nullptr; }
std::uint8_t gunStore[WEAPON_STORE_SIZE] = {};
// The gun number is ignored and one shared store serves all guns, so a marker's later shots start
// at the item whichever member fires them.
std::uint8_t* GunAtItem(Item& item, int, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  x = item.X;
  y = item.Y;
  z = item.Z;
  return gunStore;
}

// The manager m belongs to the test, but the transient list in ThePersons, TransientPopulation and
// the racks are shared by the whole program. Tests that count transients rely on the set-up and
// tear-down to leave these empty.
class TransientTest : public TransientSimTest {
 protected:
  // The base set-up comes first because it resets the persons and the world that the transients
  // are linked into. The sources must be in place before the first launch, which asks them for
  // animation data and shape sizes.
  void SetUp() override {
    TransientSimTest::SetUp();
    SetTransientShapeSource({TestAnimData, TestHeaderWord, TestRack, FlatGround});
    ResetTransientManager(m);
    SetTransientMotionSource({FlatGround, PlainFlags, NothingHit, GunAtItem});
    racks.clear();
  }
  // The transients end before the base tear-down, while the world and the person lists that the
  // purge unlinks them from still hold them. EndTransients also puts the default sources back.
  void TearDown() override {
    EndTransients(m);
    SetFrameHooks({});
    racks.clear();
    TransientSimTest::TearDown();
  }
  // Launches a bullet shape without a launcher and files it in its sector, which LaunchTransient
  // leaves to its caller. The default movecode 22 is one that the cull may take.
  TransientItem& Launch(std::int32_t life, int movecode = 22) {
    TransientItem* t = LaunchTransient(m, nullptr, 53, life, movecode);
    EXPECT_NE(t, nullptr);
    LinkToWorld(m, *t, world);
    return *t;
  }
  // One step of every transient on the list, as the walk does it; the killed
  // ones stay until a purge.
  void Step() {
    // The list is copied first because a move can launch new transients, which then wait for the
    // next step. The copied pointers stay good since a killed transient remains allocated until a
    // purge.
    std::vector<TransientItem*> now;
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink) now.push_back(t);
    for (TransientItem* t : now) {
      // The sector has to be noted before the move: the item is still filed under it afterwards,
      // and removal needs that old number, not the one its new place gives.
      const std::uint16_t sector = SectorOfItem(*t);
      MoveTransient(m, *t, world);
      if (SectorOfItem(*t) != sector) {
        RemoveItemFromSector(world, *t, sector);
        AddItemToSector(world, *t);
      }
    }
  }
  // Killed transients count here too until a purge, since their shape outlasts their movecode.
  int OfShape(int shape) const {
    int n = 0;
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink) n += t->shape == shape;
    return n;
  }
  int KillListLength() const {
    int n = 0;
    for (TransientItem* t = m.killList; t; t = t->killLink) ++n;
    return n;
  }
  // The list has the newest first, so front() is the last launched and back() the first. A killed
  // transient drops out of the result because its movecode has become TRANSIENT_DEAD.
  std::vector<TransientItem*> OfMovecode(int code) const {
    std::vector<TransientItem*> out;
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->MoveCode() == code) out.push_back(t);
    return out;
  }
  TransientManager m{};
};

TEST_F(TransientTest, ALaunchIsCountedListedAndPlacedWhereItsLauncherIs) {
  AirItem& a = Aircraft(5000, 2000, -7000);
  // The two bits above the code are set here to show that the launch cuts them off; they would
  // otherwise be read as a side.
  TransientItem* t = LaunchTransient(m, &a, 300, 77, 20 | 0xC0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ClassCode(), ICC_TRANSIENT);
  EXPECT_EQ(t->movecode, 20) << "only the low six bits";
  EXPECT_EQ(t->launcher, &a);
  EXPECT_EQ(t->X, 5000);
  EXPECT_EQ(t->Z, -7000);
  EXPECT_EQ(t->life, 77);
  EXPECT_EQ(ThePersons.transientList, t);
  EXPECT_EQ(m.liveCount, 1);
  EXPECT_EQ(TransientPopulation, 1);
  EXPECT_FALSE(InSector(*t, SectorOfItem(*t))) << "the caller places it";
  LinkToWorld(m, *t, world);
  EXPECT_TRUE(InSector(*t, SectorOfItem(*t)));
}

TEST_F(TransientTest, AShapeAbove300IsFatalAndLaunchesNothing) {
  AirItem& a = Aircraft(0, 0, 0);
  // Shape 300 launched in the test before, so 301 is the first number refused at the upper end,
  // and -1 checks the lower one. The refusal has to come before anything is counted or listed.
  EXPECT_EQ(FatalTextOf([&] { LaunchTransient(m, &a, 301, 10, 20); }), "C:3d\\transite 2813 shape 301");
  EXPECT_EQ(FatalTextOf([&] { LaunchTransient(m, &a, -1, 10, 20); }), "C:3d\\transite 2813 shape -1");
  EXPECT_EQ(m.liveCount, 0);
  EXPECT_EQ(ThePersons.transientList, nullptr);
}

TEST_F(TransientTest, ThePurgeOf130FreesTheTwoShortestLived) {
  // Lives 130 down to 1, launched in a shuffled order.
  for (int i = 0; i < 130; ++i) Launch(1 + (i * 37) % 130);
  // 37 and 130 have no common factor, so the formula gives each life from 1 to 130 exactly once.
  // The cull therefore cannot succeed just by taking the list's first or last entries.
  ASSERT_EQ(m.liveCount, 130);
  PurgeTransients(m, world);
  EXPECT_EQ(m.liveCount, 128);
  EXPECT_EQ(TransientPopulation, 128);
  EXPECT_EQ(CountTransients(ThePersons.transientList), 128);
  EXPECT_EQ(m.killList, nullptr);
  std::int32_t least = 1000;
  for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink) least = std::min(least, t->life);
  EXPECT_EQ(least, 3) << "lives 1 and 2 went";
  // Nothing more to cull: a second purge changes nothing.
  PurgeTransients(m, world);
  EXPECT_EQ(CountTransients(ThePersons.transientList), 128);
}

TEST_F(TransientTest, ASecondKillCountsNothingAndTheTransientIsFreedOnce) {
  TransientItem& a = Launch(10);
  TransientItem& b = Launch(20);
  KillTransient(m, a);
  KillTransient(m, b);
  // The repeated kill comes after b has been put on the list, when a is no longer its tail.
  // Linking a again would lose b or make the list a loop.
  KillTransient(m, a);
  EXPECT_EQ(a.movecode, TRANSIENT_DEAD);
  EXPECT_EQ(KillListLength(), 2);
  EXPECT_EQ(m.killList, &a) << "oldest first";
  EXPECT_EQ(m.liveCount, 0) << "counted at the first kill only";
  EXPECT_EQ(TransientPopulation, 0);
  EXPECT_EQ(CountTransients(ThePersons.transientList), 2) << "a game of one counts them until the purge";
  PurgeTransients(m, world);  // a double free would end the sanitised run here
  EXPECT_EQ(ThePersons.transientList, nullptr);
  EXPECT_EQ(SectorHead(world, 0), nullptr);
}

TEST_F(TransientTest, TheCullPassesOverKilledTransients) {
  // 131 launched, the shortest-lived already killed this frame: 130 alive,
  // so the two shortest-lived of the living go, not the dead one again.
  std::vector<TransientItem*> all;
  // Lives 1 to 131 are launched and life 1 is killed, which leaves 130 alive and two to cull down
  // to 128.
  for (int i = 1; i <= 131; ++i) all.push_back(&Launch(i));
  KillTransient(m, *all[0]);
  PurgeTransients(m, world);
  EXPECT_EQ(m.liveCount, 128);
  EXPECT_EQ(TransientPopulation, 128);
  EXPECT_EQ(CountTransients(ThePersons.transientList), 128);
  std::int32_t least = 1000;
  for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink) least = std::min(least, t->life);
  // Lives 2 and 3 are culled. Had the dead transient been picked as one of the two, life 3 would
  // still be there.
  EXPECT_EQ(least, 4);
}

// A bomb that has not burst and a linked blast still counting down change
// the world when they end: the cull takes the shortest-lived of the others,
// however short-lived these are.
TEST_F(TransientTest, TheCullSparesBombsAndLinkedBlasts) {
  const struct {
    int movecode;
    bool spared;
  } cases[] = {{41, true}, {42, true}, {51, true}, {22, false}, {34, false}};
  for (const auto& c : cases) {
    TransientItem& shortest = Launch(1, c.movecode);
    // With the cap's worth of longer lives added there is one transient too many, so the purge
    // takes exactly one. When the short one is spared, the one with life 100 goes in its place.
    for (int i = 0; i < TRANSIENT_CAP; ++i) Launch(100 + i);
    PurgeTransients(m, world);
    EXPECT_EQ(m.liveCount, TRANSIENT_CAP) << c.movecode;
    bool alive = false;
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink) alive = alive || t == &shortest;
    EXPECT_EQ(alive, c.spared) << c.movecode;
    EndTransients(m);
    // EndTransients has just put the default sources back, so the next case needs the test's own
    // again before it launches.
    SetTransientShapeSource({TestAnimData, TestHeaderWord, TestRack, FlatGround});
    SetTransientMotionSource({FlatGround, PlainFlags, NothingHit, GunAtItem});
  }
}

// In a multiplayer game what is launched outside the shared stages, the
// frames and the battlefield's events is the machine's own: the shared
// counts, the smoke's crowd and the cull pass it by, and the cull keeps the
// own ones to the cap apart.
TEST_F(TransientTest, InAMultiplayerGameTheOwnTransientsAreCountedAndCulledApart) {
  Session.multiplayer = 1;
  std::vector<TransientItem*> shared;
  {
    // Launches are shared for as long as this object lives. The loop after the block runs without
    // it, so its 140 launches become the machine's own.
    const SharedLaunches s;
    for (int i = 0; i < 10; ++i) shared.push_back(&Launch(1 + i));
  }
  for (int i = 0; i < 140; ++i) Launch(500 + i);
  {
    const SharedLaunches s;
    // The inner scope wins over the shared one around it, which makes this the 141st own
    // transient.
    const OwnLaunches o;  // the copies of the others' shots, say
    Launch(2000);
  }
  for (TransientItem* t : shared) EXPECT_FALSE(t->own);
  // The head of the list is the newest launch, the one made under both scopes.
  EXPECT_TRUE(ThePersons.transientList->own);
  EXPECT_EQ(m.liveCount, 10);
  EXPECT_EQ(TransientPopulation, 10);
  EXPECT_EQ(m.ownLiveCount, 141);
  EXPECT_EQ(CountTransients(ThePersons.transientList), 10);
  PurgeTransients(m, world);
  EXPECT_EQ(m.liveCount, 10) << "the short-lived shared ones stay";
  // Only the own transients are over the cap: 141 come down to 128, while the 10 shared ones are
  // well under it and keep even their life of 1.
  EXPECT_EQ(m.ownLiveCount, TRANSIENT_CAP);
  for (TransientItem* t : shared) EXPECT_NE(t->MoveCode(), TRANSIENT_DEAD);
  Session.multiplayer = 0;
  TransientItem& single = Launch(5);
  EXPECT_FALSE(single.own) << "a game of one has no own transients";
}

// The own launches draw their looks from a generator of their own in a
// multiplayer game, and the shared one stands where it stood; a game of one
// has one generator.
TEST_F(TransientTest, OwnLaunchesDrawTheirLooksApartInAMultiplayerGameOnly) {
  for (const bool multiplayer : {true, false}) {
    Session.multiplayer = multiplayer ? 1 : 0;
    SimEffects.Seed(1234);
    // A copy of the generator's state shows whether the launch drew from it: the state stays equal
    // in a multiplayer game and must differ in a game of one.
    const LocalRandom before = SimEffects;
    {
      const OwnLaunches o;
      LaunchGroundHit(m, Launch(50), world);
    }
    EXPECT_EQ(SimEffects.state == before.state, multiplayer) << multiplayer;
  }
  Session.multiplayer = 0;
}

TEST_F(TransientTest, SmokeTrailNumbersStartAgainEachMission) {
  std::vector<AirItem*> planes;
  for (int i = 0; i < 8; ++i) {
    AirItem& a = Aircraft(0, 1000, 0);
    a.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    planes.push_back(&a);
  }
  // Seven aircraft ask for six numbers. The seventh keeps 0, which stands for no trail, and the
  // eighth is held back until after the reset.
  for (int i = 0; i < 7; ++i) AssignSmokeTrail(m, *planes[i]);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(planes[i]->AnimData[AIR_TRAIL_NUMBER], i + 1);
  EXPECT_EQ(planes[6]->AnimData[AIR_TRAIL_NUMBER], 0) << "six at most";
  // An aircraft that already has a number asks again, and the count must stay at 6.
  AssignSmokeTrail(m, *planes[0]);
  EXPECT_EQ(m.smokeTrails, 6);
  // The mission reset, through the hook the 3-D world calls.
  RegisterSimHooks();
  // These fields are given values that the reset has to replace, so that the checks below cannot
  // pass on what a fresh manager holds.
  m.liveCount = 5;
  m.killList = nullptr;
  m.gunInterval = 0;
  RemoteFire() = 3;
  TransientManagerReset(m);
  EXPECT_EQ(m.smokeTrails, 0);
  EXPECT_EQ(m.liveCount, 0);
  EXPECT_EQ(m.gunInterval, 12);
  EXPECT_EQ(RemoteFire(), 0);
  AssignSmokeTrail(m, *planes[7]);
  EXPECT_EQ(planes[7]->AnimData[AIR_TRAIL_NUMBER], 1) << "a new mission's aircraft still smoke";
}

TEST_F(TransientTest, TheTableLaunchesGiveShapeLifeAndMovecode) {
  AirItem& a = Aircraft(1000, 50000, 1000);
  a.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
  a.Heading = 0x4000;
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, which lets launchers with
    // differing extra arguments share one table.
    TransientItem* (*launch)(TransientManager&, AirItem&, World&);
    int count;
    int shape;
    std::int32_t life;
    int movecode;
  };
  const Case cases[] = {
      {"fire", [](TransientManager& m, AirItem& a, World& w) { return LaunchFire(m, a, w); }, 1, 54, 4500, 29},
      {"big fire", [](TransientManager& m, AirItem& a, World& w) { return LaunchBigFire(m, a, w); }, 1, 44, 4500, 29},
      {"smoke column", [](TransientManager& m, AirItem& a, World& w) { return LaunchSmokeColumn(m, a, 42, w); }, 1, 42,
       10000, 23},
      {"burst", [](TransientManager& m, AirItem& a, World& w) { return LaunchBurst(m, a, w); }, 1, 34, 20, 20},
      {"debris", [](TransientManager& m, AirItem& a, World& w) { return LaunchDebris14(m, a, w); }, 14, 40, 500, 30},
      {"sparks", [](TransientManager& m, AirItem& a, World& w) { return LaunchSparks(m, a, w); }, 2, 40, 50, 41},
      {"ring", [](TransientManager& m, AirItem& a, World& w) { return LaunchRing16(m, a, w); }, 16, 135, 100, 44},
      {"ground blast", [](TransientManager& m, AirItem& a, World& w) { return LaunchGroundBlast(m, a, w); }, 1, 56,
       4500, 46},
      {"attached smoke", [](TransientManager& m, AirItem& a, World& w) { return LaunchAttachedSmoke(m, a, w); }, 1, 34,
       4500, 40},
      {"smoke trail", [](TransientManager& m, AirItem& a, World& w) { return LaunchSmokeTrail(m, a, w); }, 1, 231, 6000,
       27},
      {"smoke trail once", [](TransientManager& m, AirItem& a, World& w) { return LaunchSmokeTrail(m, a, w); }, 0, 0, 0,
       0},
  };
  for (const Case& c : cases) {
    // The count is taken before the launch because earlier rows leave their transients on the
    // list. The last row depends on that order: the same aircraft already has its smoke trail, so
    // a second request returns null and adds nothing.
    const int before = CountTransients(ThePersons.transientList);
    TransientItem* t = c.launch(m, a, world);
    EXPECT_EQ(CountTransients(ThePersons.transientList) - before, c.count) << c.what;
    if (c.count == 0) {
      EXPECT_EQ(t, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(t, nullptr) << c.what;
    EXPECT_EQ(t->shape, c.shape) << c.what;
    EXPECT_EQ(t->life, c.life) << c.what;
    EXPECT_EQ(t->MoveCode(), c.movecode) << c.what;
    EXPECT_TRUE(InSector(*t, SectorOfItem(*t))) << c.what;
  }
  // Nothing was killed on the way, so the manager's count and the list must agree over all the
  // rows together.
  EXPECT_EQ(m.liveCount, CountTransients(ThePersons.transientList));
  const auto ring = OfMovecode(44);
  ASSERT_EQ(ring.size(), 16u);
  EXPECT_EQ(ring.back()->Heading, 4096) << "the first of the ring (the list's last)";
  EXPECT_EQ(ring.front()->Heading, 0) << "16 x 4096 wraps";
}

TEST_F(TransientTest, AnExplosionIsPulledTowardTheEyeAndCarriesThePullInItsAngles) {
  MobileItem& truck = Mobile(10000, 0, 0);
  GameView.X = 0;
  GameView.Y = 0;
  GameView.Z = 0;
  TransientItem* blast = LaunchExplosion(m, truck, world);
  ASSERT_NE(blast, nullptr);
  EXPECT_EQ(blast->shape, 25);
  EXPECT_EQ(blast->life, 250);
  EXPECT_EQ(blast->MoveCode(), 45);
  EXPECT_EQ(blast->extra, 10);
  // The header word gives a radius of 10 units of 16, so the pull is 164 and the blast stands at
  // 9836. Truck and eye differ along X alone, which is why the other two pulls are 0.
  EXPECT_EQ(blast->X, 10000 - (10 * 16 + 4)) << "by the shape's size toward the eye";
  // The angle fields are unsigned 16-bit words that carry the pull here, so it is read back as
  // signed.
  EXPECT_EQ(static_cast<std::int16_t>(blast->Roll), 10 * 16 + 4) << "X pull";
  EXPECT_EQ(blast->Pitch, 0) << "Y pull";
  EXPECT_EQ(blast->Heading, 0) << "Z pull";
  EXPECT_EQ(OfMovecode(30).size(), 14u) << "with its debris";
  // With a shape of its own it stays where the item is.
  TransientItem* other = LaunchExplosion(m, truck, world, 27);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->shape, 27);
  EXPECT_EQ(other->X, 10000);
  EXPECT_EQ(other->Roll, 0);
  // A puff needs a moving item.
  truck.speed = 2;
  // A speed of 2 still counts as standing, so no puff is launched.
  EXPECT_EQ(LaunchPuff(m, truck, world, 0), nullptr);
}

// In a multiplayer game the explosion is the shared world's, and each
// machine's eye is elsewhere: it stays where the item is.
TEST_F(TransientTest, InAMultiplayerGameAnExplosionIsNotPulledTowardTheEye) {
  MobileItem& truck = Mobile(10000, 0, 0);
  GameView.X = 0;
  GameView.Y = 0;
  GameView.Z = 0;
  Session.multiplayer = 1;
  TransientItem* blast = LaunchExplosion(m, truck, world);
  ASSERT_NE(blast, nullptr);
  // Truck, eye and shape are those of the test before; without the multiplayer flag X would be
  // 9836.
  EXPECT_EQ(blast->X, 10000);
  EXPECT_EQ(blast->Roll, 0);
  EXPECT_EQ(blast->Heading, 0);
}

TEST_F(TransientTest, BulletLivesKeepTheSharedGeneratorAndTheirTestSteps) {
  AirItem& a = Aircraft(0, 100000, 0);
  a.Pitch = 0;
  a.Heading = 0;
  Maths.ResetRandom();
  // The first draw is read and the generator reset, so that LaunchBullet makes the same draw and
  // its life can be worked out here.
  const std::uint16_t r = Maths.RandomNext();
  Maths.ResetRandom();
  TransientItem* t = LaunchBullet(m, a, 53, 10, 20, 30, world);
  ASSERT_NE(t, nullptr);
  // The draw scales to 0 to 29, giving 50 to 79 before the two low bits are set. A draw of 32768
  // gives 50 + 15 = 65, which becomes 67.
  EXPECT_EQ(t->life, (50 + ((r * 30) >> 16)) | 3);
  EXPECT_EQ(t->life & 3, 3);
  EXPECT_EQ(t->X, 10);
  // 32767 is the cosine of a level pitch, just short of 1 in 15-bit fractions, so 6000 comes out
  // as 5999 and the northward part below, scaled a second time, as 5998.
  EXPECT_EQ(t->horizontalSpeed, (6000 * 32767) >> 15);
  EXPECT_EQ(t->velocityZ, (t->horizontalSpeed * 32767) >> 15) << "along the heading";
  EXPECT_EQ(t->MoveCode(), 25);
  // A look draws nothing from the shared generator.
  const std::uint16_t next = Maths.RandomNext();
  Maths.ResetRandom();
  Maths.RandomNext();
  LaunchDebris14(m, a, world);
  LaunchGroundHit(m, a, world);
  EXPECT_EQ(Maths.RandomNext(), next);
}

TEST_F(TransientTest, DelayedBlastsSpreadTheirDelaysAndWaitForTheLastOne) {
  MobileItem& gun = Mobile(200000, 0, 200000);
  // The running counter of the delays lives in this block, so the gun needs one before the launch.
  // The fixture frees the blocks of aircraft but not of mobiles, so the test frees it itself.
  gun.AnimData = AllocAnimData(16);
  TransientItem* last = LaunchDelayedBlasts(m, gun, world);
  ASSERT_NE(last, nullptr);
  const auto blasts = OfMovecode(34);
  ASSERT_GE(blasts.size(), 3u);
  ASSERT_LE(blasts.size(), 5u);
  // Starting below zero lets the first blast have a delay of 0.
  std::int32_t previous = -1;
  // The list holds the last first: delays fall along it.
  for (auto it = blasts.rbegin(); it != blasts.rend(); ++it) {
    const TransientItem* b = *it;
    EXPECT_EQ(b->shape, 56);
    EXPECT_GE(b->life, previous) << "a running sum";
    previous = b->life;
    EXPECT_LE(std::abs(b->X - gun.X), 32768);
    EXPECT_LE(std::abs(b->Z - gun.Z), 32768);
  }
  std::int16_t counter = 0;
  std::memcpy(&counter, gun.AnimData + ANIM_COUNTER, 2);
  // The newest blast holds the sum of all the delays, which is what the counter has grown to from
  // zero.
  EXPECT_EQ(counter, blasts.front()->life) << "the counter grows by every delay";
  // The delays are random and may all be 0. The counter then does not run, and a second launch
  // would not be refused.
  if (counter > 0) {
    EXPECT_EQ(LaunchDelayedBlasts(m, gun, world), nullptr) << "not again while the counter runs";
    EXPECT_EQ(OfMovecode(34).size(), blasts.size());
  }
  FreeAnimData(gun.AnimData);
  gun.AnimData = nullptr;
}

TEST_F(TransientTest, AMarkerChainOfThreeRemembersWhoFiresAgain) {
  MobileItem& gun = Mobile(0, 0, 0);
  TransientMotion motion;
  motion.x = 100;
  motion.y = 2000;
  motion.heading = 0x2000;
  motion.horizontalSpeed = 4000;
  // The last arguments are side 2, a chain of 3, the firing item and its member 1. The marker has
  // to carry all of them, as it fires the next round by itself.
  TransientItem* shell = LaunchTransientFull(m, &gun, kBullet, 100, 25, motion, 2, 3, &gun, 1, world);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->movecode >> 6, 2);
  EXPECT_EQ(shell->Heading, 0x2000);
  EXPECT_TRUE(InSector(*shell, SectorOfItem(*shell)));
  const auto markers = OfMovecode(54);
  ASSERT_EQ(markers.size(), 1u);
  const TransientItem& marker = *markers[0];
  EXPECT_EQ(marker.shape, 74);
  EXPECT_EQ(marker.life, 20);
  EXPECT_EQ(marker.extra, 3);
  EXPECT_EQ(marker.movecode >> 6, 2);
  EXPECT_EQ(marker.Heading, 0x2000) << "the shell's attitude";
  EXPECT_EQ(MarkerItem(marker), &gun);
  EXPECT_EQ(MarkerMember(marker), 1);
  EXPECT_EQ(marker.launcher, &gun) << "never the shell, which may be freed first";
  EXPECT_EQ(m.liveCount, 2);
}

TEST_F(TransientTest, AMarkerChainOfThreeFiresThreeMoreBullets) {
  MobileItem& gun = Mobile(0, 50000, 0);
  TransientMotion motion;
  motion.y = 50000;
  TransientItem* first = LaunchTransientFull(m, &gun, kBullet, 100, 25, motion, 1, 3, &gun, 0, world);
  ASSERT_NE(first, nullptr);
  int shots = 0;
  // The steps are plenty for three markers to run down one after the other, since each next marker
  // starts when the one before it fires.
  for (int step = 0; step < 40; ++step) Step();
  shots = OfShape(kBullet);
  EXPECT_EQ(shots, 4) << "the first and one from each of three markers";
  // Spent markers are dead but still listed, as no purge has run, so all three are found: their
  // chain numbers go 3, 2, 1.
  EXPECT_EQ(OfShape(74), 3) << "the last marker fires no more";
  for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink) {
    if (t->shape != 74) continue;
    EXPECT_EQ(t->MoveCode(), TRANSIENT_DEAD);
  }
}

TEST_F(TransientTest, ASmokeColumnGoesOnceTheSkyHolds64Transients) {
  MobileItem& wreck = Mobile(0, 0, 0);
  TransientItem* column = LaunchSmokeColumn(m, wreck, 42, world);
  ASSERT_NE(column, nullptr);
  // With the column itself that makes 63, one short of the limit. The long lives keep the number
  // from changing during the steps.
  for (int i = 0; i < 62; ++i) Launch(5000);
  Step();
  EXPECT_EQ(column->MoveCode(), 23) << "63 on the list: it stays";
  Launch(5000);
  Step();
  EXPECT_EQ(column->MoveCode(), TRANSIENT_DEAD) << "64 on the list";
}

TEST_F(TransientTest, AFarDelayedBlastFlashesTheSkyAndBurstsNothing) {
  // Near the eye, straight ahead of it, the blasts burst and splinter; far
  // away only the sky lights.
  const struct {
    const char* what;
    std::int32_t z;
    bool bursts;
  } cases[] = {{"near", 20000, true}, {"far", 500000, false}};
  for (const auto& c : cases) {
    MobileItem& gun = Mobile(0, 0, c.z);
    gun.AnimData = AllocAnimData(16);
    ASSERT_NE(LaunchDelayedBlasts(m, gun, world), nullptr) << c.what;
    const int blasts = static_cast<int>(OfMovecode(34).size());
    for (int step = 0; step < 200; ++step) Step();  // the delays add up to 495 at most
    EXPECT_EQ(OfMovecode(34).size(), 0u) << c.what << ": every blast went off";
    // A blast that goes off is killed but not yet purged, so the kill list has to hold at least as
    // many entries as there were blasts.
    EXPECT_GE(KillListLength(), blasts) << c.what;
    EXPECT_EQ(OfShape(34) > 0, c.bursts) << c.what;
    EXPECT_EQ(OfShape(139) > 0, c.bursts) << c.what << ": splinters with a burst";
    // The next case must start from an empty list, because its shape counts would otherwise
    // include the dead bursts and splinters of this one.
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->MoveCode() != TRANSIENT_DEAD) KillTransient(m, *t);
    PurgeTransients(m, world);
    FreeAnimData(gun.AnimData);
    gun.AnimData = nullptr;
  }
}

TEST_F(TransientTest, BombRacks) {
  AirItem& a = Aircraft(0, 100000, 0);
  a.extraLoad = 150;
  struct Case {
    const char* what;
    bool player;
    std::uint32_t options;
    std::vector<int> loaded;  // bombs per rack; -1 no rack
    // The expected result is what is left in the last rack that dropped, not a total: in the first
    // row rack 2 goes from 5 to 4, although 5 bombs remain altogether.
    int result;
    std::vector<int> after;
    int launched;
    // A bomb takes 80 off the load, which stops at 0: two bombs from 150 give 0, one gives 70.
    // With counting off the load stays, as the racks do.
    int load;
  };
  const Case cases[] = {
      {"a computer's racks each drop one", false, 0, {2, 0, 5, -1}, 4, {1, 0, 4, -1}, 2, 0},
      {"empty racks drop nothing", false, 0, {0, 0, -1, -1}, 0, {0, 0, -1, -1}, 0, 150},
      {"the player's with counting on", true, 1, {3, -1, -1, -1}, 2, {2, -1, -1, -1}, 1, 70},
      {"the player's with counting off keep their bombs", true, 0, {3, 1, -1, -1}, 1, {3, 1, -1, -1}, 2, 150},
  };
  for (const Case& c : cases) {
    a.extraLoad = 150;
    player = c.player ? &a : nullptr;
    Settings.optionFlags = c.options;
    racks.clear();
    for (int n = 0; n < 4; ++n)
      if (c.loaded[n] >= 0) Load(n, c.loaded[n]);
    const int before = CountTransients(ThePersons.transientList);
    EXPECT_EQ(DropBombs(m, a, world), c.result) << c.what;
    EXPECT_EQ(CountTransients(ThePersons.transientList) - before, c.launched) << c.what;
    for (int n = 0; n < 4; ++n) {
      // A missing rack has no store for Bombs to read.
      if (c.after[n] < 0) continue;
      EXPECT_EQ(Bombs(n), c.after[n]) << c.what << " rack " << n;
    }
    EXPECT_EQ(a.extraLoad, c.load) << c.what;
  }
  for (TransientItem* b : OfMovecode(42)) {
    EXPECT_EQ(b->shape, kBomb);
    EXPECT_EQ(b->life, 10003);
    EXPECT_EQ(b->extra, 9853);
    EXPECT_EQ(b->Y, a.Y - 100) << "at the rack";
  }
  player = nullptr;
  racks.clear();
  Load(0, 2);
  Load(1, 0);
  Load(3, 1);
  a.extraLoad = 200;
  // The result counts the bombs released, 2 + 1, while a loaded rack puts a single falling item
  // into the world however many it held.
  EXPECT_EQ(DropAllBombs(m, a, world), 3);
  EXPECT_EQ(OfMovecode(41).size(), 2u) << "one falling bomb a loaded rack";
  EXPECT_EQ(Bombs(0), 0);
  EXPECT_EQ(Bombs(3), 0);
  EXPECT_EQ(a.extraLoad, 0) << "80 a bomb, not below 0";
}

TEST_F(TransientTest, AFrameLaunchThroughTheAnimationHooksLandsInTheManager) {
  RegisterSimHooks();
  // The hooks launch into the program's shared manager and not the fixture's m, so this one is
  // reset too and its count is compared with the one taken before.
  TransientManagerReset(Transients);  // a mission starts
  // The walk records the world it runs in, and a launch from an animation hook is given no world
  // of its own, so this must come before the first hook call.
  MoveAllMobiles(world);              // the simulation's world for the launches
  MobileItem& truck = Mobile(30000, 0, 30000);
  truck.speed = 100;
  truck.Heading = 0;
  const AnimHooks& hooks = SimAnimHooks();
  ASSERT_NE(hooks.launch, nullptr);
  const int before = Transients.liveCount;
  hooks.launch(AnimLaunch::Puff, truck, 0, nullptr);
  TransientItem* puff = ThePersons.transientList;
  ASSERT_NE(puff, nullptr);
  EXPECT_EQ(puff->shape, 135);
  EXPECT_EQ(puff->life, 40);
  EXPECT_EQ(puff->MoveCode(), 44);
  // The size is 10 * 16 = 160, scaled to 159 by the cosine of heading 0, so the puff stands at Z
  // 29841.
  EXPECT_EQ(puff->Z, 30000 - ((160 * 32767) >> 15)) << "behind the truck by its size";
  EXPECT_EQ(puff->Heading, 0x8000);
  EXPECT_EQ(Transients.liveCount, before + 1) << "the program's one manager";
  EXPECT_TRUE(InSector(*puff, SectorOfItem(*puff)));
  const std::int32_t at[3] = {1, 2, 3};
  truck.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
  // The calls are counted between launches: two pass without a piece and the third makes one, at
  // the place handed in.
  for (int i = 0; i < 3; ++i) hooks.launch(AnimLaunch::TrailPiece, truck, 0, at);
  ASSERT_EQ(OfMovecode(28).size(), 1u) << "every third call";
  EXPECT_EQ(OfMovecode(28)[0]->X, 1);
  // Both transients were counted by the shared manager, so they are killed and purged through it.
  // Left to the fixture's tear-down they would be taken off m's count instead.
  KillTransient(Transients, *puff);
  KillTransient(Transients, *OfMovecode(28)[0]);
  PurgeTransients(Transients, world);
  EXPECT_EQ(Transients.liveCount, before);
  FreeAnimData(truck.AnimData);
  truck.AnimData = nullptr;
  MoveWorld = nullptr;  // the fixture's world goes with the test
}

}  // namespace
