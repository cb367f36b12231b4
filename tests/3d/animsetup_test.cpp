// The animation set-up by shape type and the smoke-trail lists.
#include <algorithm>
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <vector>

#include "3d/animdata.h"
#include "3d/animsetup.h"
#include "3d/items.h"
#include "3d/simlink.h"
#include "general/commsession.h"
#include "shapefixture.h"

namespace {

struct Launched {
  AnimLaunch kind;
  std::int32_t y;
};
std::vector<Launched> launches;
std::vector<int> samples;

void OnLaunch(AnimLaunch kind, Item& item, std::int32_t, const std::int32_t*) { launches.push_back({kind, item.Y}); }
void OnSample(Item&, int sample, int, int, bool) { samples.push_back(sample); }
// The simulation's side of a sinking item: it moves the item as asked.
int sinks = 0;
void OnSink(Item& item, std::int32_t y, std::uint16_t shape) {
  ++sinks;
  item.Y = y;
  item.shape = shape;
}
const AnimHooks hooks{OnLaunch, OnSample, OnSink};
const AnimHooks noSinkHooks{OnLaunch, OnSample, nullptr};

class AnimSetupTest : public ShapeTest {
 protected:
  void SetUp() override {
    ShapeTest::SetUp();
    launches.clear();
    samples.clear();
    sinks = 0;
    scene.hooks = &hooks;
    ShapeInterp.scene = &scene;
    ShapeInterp.window = nullptr;
    Transform3D::MakeRotationMatrix(0, 0, 0, scene.view);
    ShapeInterp.matrix = &scene.view;
    ItemBaseInit(item);
    item.SetClassCode(ICC_PLAIN);
  }
  void TearDown() override {
    ShapeInterp.centreInView = 0;  // the sky's tint counters read it
    ShapeInterp.window = nullptr;
    for (int s = 0; s < TRAIL_SLOTS; ++s) FreeTrailList(ShapeInterp, s);
    FreeAnimData(item.AnimData);
    item.AnimData = nullptr;
    ShapeTest::TearDown();
  }
  // A shape of the type, and the item drawn with it.
  void Type(int shape, int type) { PutShapeSource(shape, ".type " + std::to_string(type) + "\ndoretno\n"); }
  void Setup(int shape, std::uint8_t* copy = nullptr) {
    node = ShapeNode{0, 0, 0x10000, 0, 1000, &item, copy, static_cast<std::uint16_t>(shape)};
    SetUpAnimation(ShapeInterp, node);
  }

  ShapeScene scene;
  Item item{};
  ShapeNode node{};
};

TEST_F(AnimSetupTest, DamageStateIsBitsThreeAndFour) {
  const std::pair<int, int> cases[] = {{0x00, 0}, {0x08, 1}, {0x10, 0xFE}, {0x18, 0xFF}, {0xE7, 0}, {0xFF, 0xFF}};
  for (auto [byte, state] : cases) {
    const std::uint8_t data[1] = {static_cast<std::uint8_t>(byte)};
    ShapeInterp.anim[0] = 0x55;
    SetDamageState(ShapeInterp, data);
    EXPECT_EQ(ShapeInterp.anim[0], state) << byte;
  }
  ShapeInterp.anim[0] = 7;
  SetDamageState(ShapeInterp, nullptr);
  EXPECT_EQ(ShapeInterp.anim[0], 7);
}

TEST_F(AnimSetupTest, ClearingKeepsTheLastTwoBytes) {
  for (int i = 0; i < ANIM_BYTES; ++i) ShapeInterp.anim[i] = 9;
  ClearAnimBytes(ShapeInterp);
  for (int i = 0; i < ANIM_CLEARED; ++i) EXPECT_EQ(ShapeInterp.anim[i], 0) << i;
  EXPECT_EQ(ShapeInterp.anim[25], 9);
  EXPECT_EQ(ShapeInterp.anim[26], 9);
}

TEST_F(AnimSetupTest, TrailPointDiesAtItsFortiethAgeing) {
  item.X = 5;
  PushTrailPoint(ShapeInterp, 3, item);
  item.X = 6;
  PushTrailPoint(ShapeInterp, 3, item);  // the old point now follows the head
  for (int age = 1; age < 40; ++age) {
    AgeTrailList(ShapeInterp, 3);
    ASSERT_NE(TrailList(ShapeInterp, 3)->next, nullptr) << age;
  }
  EXPECT_EQ(TrailList(ShapeInterp, 3)->next->life, 1);
  AgeTrailList(ShapeInterp, 3);
  EXPECT_EQ(TrailList(ShapeInterp, 3)->next, nullptr);
  EXPECT_EQ(TrailList(ShapeInterp, 3)->x, 6);
}

TEST_F(AnimSetupTest, FreeingTouchesOnlySlotsOneToSix) {
  for (int slot = 0; slot < TRAIL_SLOTS; ++slot) PushTrailPoint(ShapeInterp, slot, item);
  EXPECT_EQ(TrailList(ShapeInterp, 0), nullptr);  // slot 0 is never used
  for (int slot : {-1, 0, 7, 8}) FreeTrailList(ShapeInterp, slot);
  for (int slot = 1; slot < TRAIL_SLOTS; ++slot) EXPECT_NE(TrailList(ShapeInterp, slot), nullptr) << slot;
  FreeTrailList(ShapeInterp, 4);
  EXPECT_EQ(TrailList(ShapeInterp, 4), nullptr);
  EXPECT_NE(TrailList(ShapeInterp, 5), nullptr);
}

TEST_F(AnimSetupTest, ResetAircraftAnimClearsTheTrailSlot) {
  ResetAircraftAnim(nullptr);
  item.SetUID(0x2AB);
  EXPECT_THAT(Refused([&] { ResetAircraftAnim(&item); }), ::testing::HasSubstr("Not an aircraft (ITEM 2ab)"));
  item.SetClassCode(ICC_AIR);
  item.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
  item.AnimData[AIR_TRAIL_SLOT] = 4;
  ResetAircraftAnim(&item);
  EXPECT_EQ(item.AnimData[AIR_TRAIL_SLOT], 0);
}

TEST_F(AnimSetupTest, WindTurnsTheShapeAndSetsItsFrame) {
  Type(1, 9);
  const std::pair<int, int> cases[] = {{0, 0}, {13, 0}, {14, 1}, {66, 4}, {67, 5}, {500, 5}, {-40, 0}};
  for (auto [wind, frame] : cases) {
    scene.windStrength = static_cast<std::int16_t>(wind);
    Setup(1);
    EXPECT_EQ(ShapeInterp.anim[24], frame) << wind;
  }
  // The heading of the wind replaces the node's rotation.
  scene.windHeading = 0x4000;
  Setup(1);
  Matrix3 expect;
  Transform3D::MakeMatrixHPR(0x4000, 0, 0, expect);
  ASSERT_EQ(ShapeInterp.matrix, &ShapeInterp.ownMatrix);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(ShapeInterp.ownMatrix.m[i], expect.m[i], 4) << i;  // the product rounds
  ShapeInterp.matrix = &scene.view;
}

TEST_F(AnimSetupTest, DestroyedShipCountsDownSinksAndExplodes) {
  Type(1, 8);
  item.SetClassCode(ICC_HEADING);
  item.AnimData = AllocAnimData(10);
  item.AnimData[0] = 0x18;  // destroyed
  item.AnimData[6] = 10;    // the count before sinking
  item.AnimData[2] = 0;     // base height 0
  item.Y = 2000;
  scene.fixedStep = 2;
  std::vector<int> frames;
  int draws = 0;
  while (item.shape != SHAPE_FOR_LOAD_ZERO && draws < 100) {
    Setup(1);
    frames.push_back(ShapeInterp.anim[8]);
    ++draws;
    if (draws == 9) {
      EXPECT_EQ(item.Y, 2000) << "no sinking while the count runs";
    }
  }
  // Ten draws of counting (the last one sinks as well): 2000 -> 1700 -> 1400
  // -> 1100 -> 800 -> 500, then the blast.
  EXPECT_EQ(draws, 15);
  EXPECT_EQ(item.Y, 500);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].kind, AnimLaunch::Explosion);
  EXPECT_EQ((std::vector<int>(frames.begin(), frames.begin() + 9)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
  EXPECT_EQ(sinks, 6) << "five steps down and the wreck";
}

TEST_F(AnimSetupTest, ASinkingShipIsMovedOnlyByTheSimulation) {
  // Drawing asks; without the simulation's hook the ship stays as it is.
  Type(1, 8);
  scene.hooks = &noSinkHooks;
  item.SetClassCode(ICC_HEADING);
  item.AnimData = AllocAnimData(10);
  item.AnimData[0] = 0x18;
  item.AnimData[1] = 1;  // sinking, the count run out
  item.Y = 2000;
  item.shape = 1;
  for (int draw = 0; draw < 20; ++draw) Setup(1);
  EXPECT_EQ(item.Y, 2000);
  EXPECT_EQ(item.shape, 1);
  EXPECT_EQ(sinks, 0);
}

TEST_F(AnimSetupTest, IntactShipNearbyDropsPieces) {
  Type(1, 8);
  item.AnimData = AllocAnimData(10);
  item.AnimData[6] = 10;
  Setup(1);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].kind, AnimLaunch::FallingPiece);
  scene.paused = true;
  Setup(1);
  EXPECT_EQ(launches.size(), 1u);
}

TEST_F(AnimSetupTest, AircraftTextureBandsBySixteenAndEightBits) {
  Type(1, 1);
  item.SetClassCode(ICC_AIR);
  item.AnimData = AllocAnimData(SINGLE_AIRCRAFT_ANIM_SIZE);
  for (int i = 0; i < 6; ++i) item.AnimData[69 + i] = static_cast<std::uint8_t>(i + 1);
  RecordingRenderer renderer;
  WindowNode window;
  renderer.Attach(window);
  ShapeInterp.window = &window;
  const std::vector<int> bands{1, 2, 3, 4, 5, 6}, none{0, 0, 0, 0, 0, 0};
  auto anim16 = [] { return std::vector<int>(ShapeInterp.anim + 1, ShapeInterp.anim + 7); };
  // Another aircraft: its own bands, the renderer untouched.
  Setup(1);
  EXPECT_EQ(anim16(), bands);
  EXPECT_TRUE(renderer.Calls("bytes").empty());
  // The player's aircraft in 16 bits: the renderer takes the bands.
  scene.player = &item;
  scene.sixteenBit = true;
  Setup(1);
  EXPECT_EQ(anim16(), none);
  EXPECT_EQ(renderer.Calls("bytes"), std::vector<std::string>{"bytes 1 2 3 4 5 6"});
  // In 8 bits the program moves the bands itself; the renderer's are cleared.
  scene.sixteenBit = false;
  Setup(1);
  EXPECT_EQ(anim16(), bands);
  EXPECT_EQ(renderer.Calls("bytes"), (std::vector<std::string>{"bytes 1 2 3 4 5 6", "bytes 0 0 0 0 0 0"}));
  ShapeInterp.window = nullptr;
}

TEST_F(AnimSetupTest, SkyTurnsDepthAndFarClipOff) {
  Type(1, 6);
  RecordingRenderer renderer;
  WindowNode window;
  window.unitsX = window.unitsY = 40;
  renderer.Attach(window);
  ShapeInterp.window = &window;
  ShapeInterp.savedRenderMode = 1;
  Setup(1);
  EXPECT_EQ(renderer.calls, (std::vector<std::string>{"mode 0", "option 0"}));
  EXPECT_EQ(ShapeInterp.savedRenderMode, 0);
  ShapeInterp.window = nullptr;
}

TEST_F(AnimSetupTest, AircraftTrailAgesAndGrowsOnlyInItsSlot) {
  Type(1, 1);
  item.SetClassCode(ICC_AIR);
  item.AnimData = AllocAnimData(SINGLE_AIRCRAFT_ANIM_SIZE);
  item.AnimData[AIR_TRAIL_SLOT] = 2;
  for (int i = 0; i < 45; ++i) Setup(1);
  int n = 0;
  for (TrailPoint* p = TrailList(ShapeInterp, 2); p; p = p->next) ++n;
  EXPECT_EQ(n, 40);
  item.AnimData[AIR_TRAIL_SLOT] = 9;  // no such slot: nothing is pushed
  Setup(1);
  for (int s = 0; s < TRAIL_SLOTS; ++s)
    if (s != 2) {
      EXPECT_EQ(TrailList(ShapeInterp, s), nullptr) << s;
    }
}

TEST_F(AnimSetupTest, SharedCounterOfTypeSixteen) {
  Type(1, 16);
  std::uint8_t* copy = nullptr;
  std::vector<int> frames;
  ShapeInterp.anim[25] = 2;  // the counter carries over from shape to shape
  for (int i = 0; i < 4; ++i) {
    Setup(1, copy);
    frames.push_back(ShapeInterp.anim[8]);
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 0}));
  // A destroyed one shows frame 3 and the count goes on from there.
  std::uint8_t* dead = AllocAnimData(15);
  dead[0] = 0x18;
  Setup(1, dead);
  EXPECT_EQ(ShapeInterp.anim[8], 3);
  FreeAnimData(dead);
}

// The frame counters the drawing steps in an item (a running vehicle's
// type 12, a burning one's type 15, shape 145 of type 16, an exploded
// aircraft's at byte 94 beside its smoke bit, a sinking item's flag,
// countdown and frame): a game of one keeps them in the item; a multiplayer
// game keeps them apart, so that what one machine's eye sees leaves the
// shared world alone, and the frames run on just the same.
TEST_F(AnimSetupTest, AMultiplayerGamesDrawingStepsItsFrameCountersApartFromTheItem) {
  constexpr std::uint8_t kSmoke = 0x04;
  const struct {
    int shape, type;
    std::uint8_t flags;  // byte 0: 0x18 destroyed
    std::vector<int> frames;
  } cases[] = {{1, 12, 0, {1, 2, 3, 0, 1}},
               {1, 15, 0x18, {1, 2, 3, 0, 1}},
               {145, 16, 0, {1, 2, 3, 0, 1}},
               {149, 1, 0, {1, 2, 3, 0, 1}},
               {150, 8, 0x18, {1, 2, 3, 4, 5}}};
  for (const auto& c : cases) {
    for (const bool multiplayer : {false, true}) {
      Session.multiplayer = multiplayer ? 1 : 0;
      ForgetDrawnCounters();
      Type(c.shape, c.type);
      FreeAnimData(item.AnimData);
      item.AnimData = AllocAnimData(120);
      item.AnimData[0] = c.flags;
      item.AnimData[94] = kSmoke;
      const std::vector<std::uint8_t> before(item.AnimData, item.AnimData + 120);
      std::vector<int> frames;
      for (int i = 0; i < 5; ++i) {
        Setup(c.shape);
        frames.push_back(ShapeInterp.anim[8]);
      }
      EXPECT_EQ(frames, c.frames) << c.shape << ' ' << c.type << ' ' << multiplayer;
      const bool untouched = std::equal(before.begin(), before.end(), item.AnimData);
      EXPECT_EQ(untouched, multiplayer) << c.shape << ' ' << c.type;
    }
  }
  Session.multiplayer = 0;
  ForgetDrawnCounters();
}

}  // namespace
