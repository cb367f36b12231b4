// The transients' motion: ballistics, the bullet's cadence, bombs, blasts
// and the end of each handler's life.
#include "movecode/transmove.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "3d/3dcode.h"
#include "3d/animdata.h"
#include "3d/viewsel.h"
#include "common/fataltext.h"
#include "movecode/simfixture.h"
#include "movecode/transients.h"

namespace {

constexpr int kAnimBytes = 128;
constexpr std::int32_t kGroundY = 1000;
constexpr std::int32_t kHigh = 70000;

int TestAnimData(Item& item) {
  item.AnimData = AllocAnimData(kAnimBytes);
  return kAnimBytes;
}
int NoHeaderWord(int, int) { return 0; }
std::int32_t TestGround(const Item&) { return kGroundY; }
int NoFlags(int) { return 0; }

// The collision searches a test sees: at which step, and what they answer.
int stepNumber = 0;
std::vector<int> searchSteps;
Item* hitTarget = nullptr;
Item* RecordSearch(Item& item, std::int32_t point[3], std::int32_t& member) {
  searchSteps.push_back(stepNumber);
  member = -1;
  point[0] = item.X;
  point[1] = item.Y;
  point[2] = item.Z;
  return hitTarget;
}

// One gun, just below the item that carries it.
std::uint8_t gunStore[WEAPON_STORE_SIZE] = {};
std::uint8_t* TestGun(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  if (n != 0) return nullptr;
  x = item.X;
  y = item.Y - 100;
  z = item.Z;
  return gunStore;
}

// Member 2 of any item: a hut 300 to the side, with its animation byte.
std::uint8_t hutAnim[4] = {};
std::uint8_t* TestMember(const Item& item, int n, std::uint16_t& shape, std::int32_t pos[3]) {
  if (n != 2) return nullptr;
  shape = 90;
  pos[0] = item.X + 300;
  pos[1] = item.Y;
  pos[2] = item.Z;
  return hutAnim;
}

class TransMoveTest : public TransientSimTest {
 protected:
  void SetUp() override {
    TransientSimTest::SetUp();
    TransientShapeSource shapes{};
    shapes.newAnimData = TestAnimData;
    shapes.headerWord = NoHeaderWord;
    shapes.ground = TestGround;
    SetTransientShapeSource(shapes);
    TransientMotionSource motion{};
    motion.ground = TestGround;
    motion.headerFlags = NoFlags;
    motion.collision = RecordSearch;
    motion.gun = TestGun;
    motion.member = TestMember;
    SetTransientMotionSource(motion);
    ResetTransientManager(m);
    stepNumber = 0;
    searchSteps.clear();
    hitTarget = nullptr;
  }
  void TearDown() override {
    EndTransients(m);
    TransientSimTest::TearDown();
  }

  TransientItem& Launch(int shape, std::int32_t life, int movecode, std::int32_t y = kHigh) {
    TransientItem* t = LaunchTransient(m, nullptr, shape, life, movecode);
    EXPECT_NE(t, nullptr);
    t->X = 1000;
    t->Y = y;
    t->Z = 1000;
    LinkToWorld(m, *t, world);
    return *t;
  }
  void Step(TransientItem& t) {
    ++stepNumber;
    MoveTransient(m, t, world);
  }
  static bool Dead(const TransientItem& t) { return t.MoveCode() == TRANSIENT_DEAD; }
  // Steps until the transient is killed; the steps taken (0: not within max).
  int StepsToDeath(TransientItem& t, int max = 10000) {
    for (int i = 1; i <= max; ++i) {
      Step(t);
      if (Dead(t)) return i;
    }
    return 0;
  }
  int CountShape(int shape) const {
    int n = 0;
    for (const TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->shape == shape && !Dead(*t)) ++n;
    return n;
  }

  TransientManager& m = Transients;
};

TEST_F(TransMoveTest, ShapesUpTo300LaunchAndBeyondIsFatal) {
  EXPECT_EQ(Launch(300, 10, 22).shape, 300);
  EXPECT_NE(FatalTextOf([&] { LaunchTransient(m, nullptr, 301, 10, 22); }), "");
}

TEST_F(TransMoveTest, ABulletOfAShapeAbove200IsFatalInItsStep) {
  TransientItem& ok = Launch(200, 51, 25);
  Step(ok);
  EXPECT_EQ(ok.life, 48);
  TransientItem& bad = Launch(201, 51, 25);
  EXPECT_EQ(FatalTextOf([&] { Step(bad); }), "C:3d\\transite3380 ");
}

TEST_F(TransMoveTest, BallisticsDragsThenMovesAlongTheHeading) {
  TransientItem& t = Launch(40, 100, 22);
  t.Heading = 0x4000;  // along +X
  t.horizontalSpeed = 4096;
  t.velocityY = 1440;
  TransientBallistics(m, t, 1, 1);
  // Gravity 2, then 3 x 4096 / 4096 and 3 x 1438 / 144 come off.
  EXPECT_EQ(t.horizontalSpeed, 4093);
  EXPECT_EQ(t.velocityY, 1438 - 29);
  EXPECT_EQ(t.X, 1000 + 4093 * 3 / 10);
  EXPECT_EQ(t.Z, 1000);
  EXPECT_EQ(t.Y, kHigh + 1409 * 3 / 10);
  EXPECT_NE(t.uidWord & ITEM_MOVED, 0);
  EXPECT_EQ(t.Pitch, Maths.ArcTan2Coarse(1409, 4093));

  // The vertical speed stays inside 16 bits however long it falls.
  t.velocityY = -32767;
  TransientBallistics(m, t, 0, 0);
  EXPECT_EQ(t.velocityY, -32768);
}

TEST_F(TransMoveTest, ABulletLooksForHitsInItsFirstStepAndEveryFourth) {
  TransientItem& b = Launch(53, 51, 25);  // the low two bits set
  b.horizontalSpeed = 100;
  EXPECT_EQ(StepsToDeath(b), 17);  // 51 down to 0 by 3
  EXPECT_EQ(searchSteps, (std::vector<int>{1, 5, 9, 13, 17}));
}

TEST_F(TransMoveTest, ABulletStopsAtTheGroundOrAtWhatItHits) {
  TransientItem& low = Launch(53, 51, 25, kGroundY);
  Step(low);
  EXPECT_EQ(low.life, 0);  // the ground test comes first
  EXPECT_TRUE(Dead(low));
  EXPECT_TRUE(searchSteps.empty());
  EXPECT_EQ(low.Y, kGroundY);

  // In a multiplayer game another machine judges the hits of bullets that
  // are not the own aircraft's: the bullet still stops there.
  Session.multiplayer = 1;
  Mobile(1000, kHigh, 1000);
  hitTarget = mobiles.back().get();
  hitTarget->shape = 230;  // no puff on this one
  TransientItem& b = Launch(53, 51, 25);
  const int before = CountTransients(ThePersons.transientList);
  Step(b);
  EXPECT_TRUE(Dead(b));
  EXPECT_EQ(b.Y, kHigh);  // back where it was after the hit
  EXPECT_EQ(CountTransients(ThePersons.transientList), before);

  hitTarget->shape = 40;
  TransientItem& c = Launch(53, 51, 25);
  Step(c);
  EXPECT_TRUE(Dead(c));
  EXPECT_EQ(CountShape(52), 1);  // the puff where it struck
}

TEST_F(TransMoveTest, ASmokeColumnGoesOnceTheListHolds64) {
  TransientItem& column = Launch(42, 10000, 23);
  for (int i = 0; i < 62; ++i) Launch(40, 1000, 22);
  Step(column);  // 63 on the list
  EXPECT_FALSE(Dead(column));
  Launch(40, 1000, 22);
  Step(column);
  EXPECT_TRUE(Dead(column));
}

TEST_F(TransMoveTest, AFarDelayedBlastFlashesTheSkyWithoutABurst) {
  TransientItem& far = Launch(56, 0, 34);
  far.X = 200000;
  Scene.blendStep = 5;
  Step(far);
  EXPECT_TRUE(Dead(far));
  EXPECT_EQ(Scene.blendStep, -1);
  EXPECT_EQ(CountShape(34), 0);

  // Near the eye and ahead of it: a burst with splinters, and no flash.
  TransientItem& near = Launch(56, 0, 34, 0);
  near.Z = 50000;
  Scene.blendStep = 5;
  Step(near);
  EXPECT_TRUE(Dead(near));
  EXPECT_EQ(Scene.blendStep, 5);
  EXPECT_EQ(CountShape(34), 1);
  EXPECT_EQ(CountShape(139), 4);
}

// In a multiplayer game the burst is part of the shared world: it comes, and
// its draws are made, far from the eye as near it; the far one still
// flashes this machine's sky.
TEST_F(TransMoveTest, InAMultiplayerGameADelayedBlastBurstsAndDrawsAlikeWhereverTheEyeIs) {
  Session.multiplayer = 1;
  std::vector<std::uint16_t> next;
  for (const bool far : {true, false}) {
    const LocalRandom start = SimEffects;
    TransientItem& blast = Launch(56, 0, 34, 0);
    blast.X = far ? 200000 : 1000;
    blast.Z = 50000;
    const int bursts = CountShape(34), splinters = CountShape(139);
    Scene.blendStep = 5;
    Step(blast);
    EXPECT_TRUE(Dead(blast));
    EXPECT_EQ(CountShape(34) - bursts, 1) << (far ? "far" : "near");
    EXPECT_EQ(CountShape(139) - splinters, 4) << (far ? "far" : "near");
    EXPECT_EQ(Scene.blendStep, far ? -1 : 5);
    next.push_back(SimEffects.Next());
    SimEffects = start;
  }
  EXPECT_EQ(next[0], next[1]) << "the far blast drew otherwise than the near one";
}

TEST_F(TransMoveTest, ADelayedBlastsLauncherCounterFollowsItsLife) {
  Mobile(0, 0, 0);
  MobileItem& site = *mobiles.back();
  site.AnimData = AllocAnimData(8);
  TransientItem& t = Launch(56, 9, 34);
  t.launcher = &site;
  Step(t);
  std::int16_t counter = 0;
  std::memcpy(&counter, site.AnimData + ANIM_COUNTER, 2);
  EXPECT_EQ(counter, 6);
  FreeAnimData(site.AnimData);
  site.AnimData = nullptr;
  t.launcher = nullptr;
}

TEST_F(TransMoveTest, ABombBurstsOnTheGroundAndLivesOnAsABlast) {
  TransientItem& bomb = Launch(57, 10003, 42, 5000);
  bomb.extra = 9853;
  int steps = 0;
  while (bomb.shape == 57 && steps < 1000) {
    Step(bomb);
    ++steps;
  }
  ASSERT_EQ(bomb.shape, 56);
  EXPECT_EQ(bomb.Y, kGroundY + 100);
  EXPECT_EQ(bomb.velocityY, 0);
  EXPECT_EQ(bomb.horizontalSpeed, 0);
  EXPECT_EQ(bomb.extra, 0);
  EXPECT_EQ(bomb.life % 4, 0);  // the ground is met on a fourth step
  EXPECT_GE(CountShape(45) + CountShape(46) + CountShape(47) + CountShape(48), 5);
  EXPECT_FALSE(Dead(bomb));
  // As a blast it hits nothing more, and it goes when its life is out.
  searchSteps.clear();
  EXPECT_GT(StepsToDeath(bomb), 0);
  EXPECT_TRUE(searchSteps.empty());
}

TEST_F(TransMoveTest, AReleasedBombStopsOnTheGroundAndGoesTheStepAfter) {
  TransientItem& bomb = Launch(57, 10003, 41, kGroundY + 40);
  bomb.extra = 9853;
  Step(bomb);
  EXPECT_FALSE(Dead(bomb));
  ASSERT_GT(bomb.life, 0);
  bomb.velocityY = -400;
  Step(bomb);
  EXPECT_EQ(bomb.life, 0);
  EXPECT_EQ(bomb.Y, kGroundY);
  EXPECT_FALSE(Dead(bomb));
  Step(bomb);
  EXPECT_TRUE(Dead(bomb));
}

TEST_F(TransMoveTest, AFragment132BouncesOffTheGround) {
  TransientItem& f = Launch(132, 2000, 50, kGroundY + 5);
  f.velocityY = -300;
  Step(f);
  EXPECT_EQ(f.Y, kGroundY + 50);
  EXPECT_GE(f.velocityY, 50);
  EXPECT_LT(f.velocityY, 150);
  EXPECT_FALSE(Dead(f));
}

TEST_F(TransMoveTest, AMarkerWithoutShotsLeftFiresNothing) {
  TransientItem& marker = Launch(74, 0, 54);
  marker.extra = 0;
  auto listed = [] {
    int n = 0;
    for (const TransientItem* t = ThePersons.transientList; t; t = t->transientLink) ++n;
    return n;
  };
  const int before = listed();
  Step(marker);
  EXPECT_TRUE(Dead(marker));
  EXPECT_EQ(listed(), before) << "nothing launched";
  EXPECT_EQ(CountTransients(ThePersons.transientList), before)
      << "a game of one counts the killed marker until the frame's purge";
  Session.multiplayer = 1;
  EXPECT_EQ(CountTransients(ThePersons.transientList), before - 1) << "a multiplayer game counts the live ones";
  Session.multiplayer = 0;
}

TEST_F(TransMoveTest, AMarkerChainOf3FiresThreeBulletsAMarkerLifeApart) {
  AirItem& gunner = Aircraft(1000, kHigh, 1000);
  TransientItem& from = Launch(53, 100, 22);
  TransientItem* first = LaunchMarker(m, from, 1, 3, &gunner, 0, world);
  ASSERT_NE(first, nullptr);
  std::vector<TransientItem*> bullets;
  std::vector<int> firedAt;
  for (int step = 1; step <= 60; ++step) {
    MoveTransientList(ThePersons.transientList, world);
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink) {
      if (t->MoveCode() != 25 || std::find(bullets.begin(), bullets.end(), t) != bullets.end()) continue;
      bullets.push_back(t);
      firedAt.push_back(step);
      EXPECT_EQ(t->launcher, &gunner);
      EXPECT_EQ(t->Y, kHigh - 100);    // at the gun
      EXPECT_EQ(t->movecode >> 6, 1);  // the marker's side
    }
  }
  // A marker lives 20 hundredths and a step at 0: 8 steps of 3.
  EXPECT_EQ(firedAt, (std::vector<int>{8, 16, 24}));
}

TEST_F(TransMoveTest, ALinkedBlastDestroysItsMemberOnce) {
  std::memset(hutAnim, 0, sizeof hutAnim);
  Mobile(1000, kHigh, 1000);
  MobileItem& site = *mobiles.back();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TransientItem& blast = Launch(56, 0, 51);
    blast.launcher = &site;
    blast.extra = 0x102;  // member 2 in the low byte
    const int explosions = CountShape(90), splinters = CountShape(131);
    Step(blast);
    EXPECT_TRUE(Dead(blast));
    EXPECT_EQ(hutAnim[0] & 0x18, 0x18);
    // The first blast only: an explosion of the member's shape at the
    // member, belonging to the item (the blast is gone after this frame).
    EXPECT_EQ(CountShape(90), explosions + (round == 0 ? 1 : 0));
    EXPECT_EQ(CountShape(131), splinters + (round == 0 ? 8 : 0));
  }
  for (const TransientItem* t = ThePersons.transientList; t; t = t->transientLink) {
    if (t->shape != 90) continue;
    EXPECT_EQ(t->launcher, &site);
    EXPECT_EQ(t->X, 1300);
    EXPECT_TRUE(InSector(*t, SectorOfItem(*t)));
  }
}

// Each handler's end: the steps from a life of 6 (two steps of 3) until the
// transient is killed. Most live one step at 0; a bullet, a bomb and a flak
// shell end in the step their life runs out; 24 goes at once.
struct EndCase {
  int movecode;
  int shape;
  int steps;
};

TEST_F(TransMoveTest, EachHandlerEndsItsTransient) {
  Mobile(1000, kHigh, 1000);
  MobileItem& holder = *mobiles.back();
  AirItem& smoker = Aircraft(1000, kHigh, 1000);
  smoker.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
  smoker.AnimData[AIR_SMOKE_FLAG_BYTE] = AIR_SMOKE_FLAG;
  const EndCase cases[] = {
      {20, 135, 3}, {21, 34, 3},  {22, 40, 3},  {23, 42, 3}, {24, 40, 1}, {25, 53, 2}, {26, 60, 3},
      {27, 231, 3}, {28, 30, 3},  {29, 54, 3},  {30, 40, 3}, {31, 54, 3}, {32, 38, 3}, {33, 37, 3},
      {34, 56, 3},  {35, 231, 3}, {36, 56, 3},  {37, 40, 3}, {38, 34, 3}, {39, 54, 3}, {40, 34, 3},
      {41, 57, 3},  {42, 57, 2},  {44, 135, 3}, {45, 25, 3}, {46, 56, 3}, {47, 52, 3}, {48, 56, 2},
      {50, 40, 3},  {51, 56, 3},  {52, 25, 3},  {53, 60, 3}, {54, 74, 3},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.movecode);
    TransientItem& t = Launch(c.shape, 6, c.movecode);
    t.other = &smoker;
    // A linked blast without its item destroys nothing.
    t.launcher = c.movecode == 51 ? nullptr : &holder;
    t.extra = c.movecode == 45 || c.movecode == 52 || c.movecode == 46 ? 10 : 0;
    EXPECT_EQ(StepsToDeath(t, 20), c.steps);
  }
  FreeAnimData(smoker.AnimData);
  smoker.AnimData = nullptr;
}

TEST_F(TransMoveTest, ASmokeTrailEndsWhenItsAircraftStopsSmoking) {
  AirItem& smoker = Aircraft(1000, kHigh, 1000);
  smoker.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
  smoker.AnimData[AIR_SMOKE_FLAG_BYTE] = AIR_SMOKE_FLAG;
  TransientItem& trail = Launch(231, 6000, 27);
  trail.other = &smoker;
  trail.extra = 10;
  for (int i = 0; i < 4; ++i) Step(trail);
  EXPECT_FALSE(Dead(trail));
  EXPECT_GE(CountShape(30), 1);  // puffs behind it
  EXPECT_EQ(trail.X, smoker.X);
  smoker.AnimData[AIR_SMOKE_FLAG_BYTE] = 0;
  Step(trail);
  EXPECT_TRUE(Dead(trail));

  // A life the step does not divide still ends: it stops at 0.
  smoker.AnimData[AIR_SMOKE_FLAG_BYTE] = AIR_SMOKE_FLAG;
  Clock.stepLength = 4;
  TransientItem& odd = Launch(231, 6, 27);
  odd.other = &smoker;
  odd.extra = 10;
  EXPECT_EQ(StepsToDeath(odd, 20), 3);
  FreeAnimData(smoker.AnimData);
  smoker.AnimData = nullptr;
}

TEST_F(TransMoveTest, AnExplosionRunsItsFramesUpAndDown) {
  TransientItem& e = Launch(25, 10000, 45);
  e.extra = 10;
  int top = 0;
  int steps = 0;
  while (!Dead(e) && steps < 100) {
    Step(e);
    ++steps;
    top = std::max(top, TransientCounter(e));
  }
  EXPECT_TRUE(Dead(e));
  EXPECT_EQ(top, 7);
  // Up to 7 two steps a frame, a step at 7, down two steps a frame, the end.
  EXPECT_EQ(steps, 2 * 7 + 2 + 2 * 7 + 2);
}

}  // namespace
