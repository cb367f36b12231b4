// The 3-D frame: the palette of the time of day, the sector walk and its
// culls, group levels, the cockpit, the polls of a frame and the preload list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "3d/3dcode.h"
#include "3d/animdata.h"
#include "3d/drawtree.h"
#include "3d/landscap.h"
#include "3d/lstream.h"
#include "3d/viewsel.h"
#include "3d/world.h"
#include "H/bftypes.h"
#include "common/goldenpgm.h"
#include "common/samplescene.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "graphics/polygon.h"
#include "hardware/ddrwinit.h"
#include "platform/displayheadless.h"
#include "shapefixture.h"

namespace {

constexpr std::int32_t X0 = sample::ORIGIN_X;
constexpr std::int32_t Z0 = sample::ORIGIN_Z;
constexpr std::uint32_t D = 18000;  // dawn
constexpr std::uint32_t K = 75600;  // dusk

// A square of side 400 across the view, one colour (its colour word is
// twice the palette index).
std::string Square(int index, int half = 200) {
  const int colour = 2 * index;
  const std::string h = std::to_string(half), m = std::to_string(-half);
  return ".type 0\n.point a " + m + " " + m + " 0\n.point b " + h + " " + m + " 0\n.point c " + h + " " + h +
         " 0\n.point d " + m + " " + h +
         " 0\n"
         "        points\n        dosetcolour256no " +
         std::to_string(colour) +
         ", 0, 255\n        dopolygonno a, b, c, d\n        dopolygonno d, c, b, a\n"
         "        doretno\n";
}

// Stored palette k, colour c: (50k + 1, c mod 200, 7); the screen shows (b, c, a).
std::string DayNightFile(std::size_t bytes) {
  std::string f(bytes, '\0');
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 256; ++c) {
      const std::size_t at = 1 + static_cast<std::size_t>(k * 768 + c * 3);
      if (at + 2 >= bytes) continue;
      f[at] = static_cast<char>(50 * k + 1);
      f[at + 1] = static_cast<char>(c % 200);
      f[at + 2] = 7;
    }
  return f;
}

int polls = 0;
std::vector<std::string>* callLog = nullptr;
void CountPoll() {
  ++polls;
  if (callLog) callLog->push_back("poll");
}

AirItem* player = nullptr;
AirItem* Player() { return player; }

AircraftType TestType() {
  AircraftType t{};
  t.cockpitShapes[0] = 4;  // pass 0, other modes
  t.cockpitShapes[1] = 5;  // pass 0, mode 0
  t.cockpitShapes[2] = 6;  // pass 1, other modes
  t.cockpitShapes[3] = 7;  // pass 1, mode 0
  t.shadowShape = 8;
  return t;
}
const AircraftType kTestType = TestType();

class FrameTest : public ShapeTest {
 protected:
  void SetUp() override {
    ShapeTest::SetUp();
    Put("ROOTS.DIR", "111 0 SHAPES\n112 0 SHAPES2\n150 0 LAND\n151 0 IMAGES\n201 0 LISTS\n");
    std::vector<std::string> names = {"DIR.DIR"};
    for (int n = 1; n <= 172; ++n) names.push_back("I" + std::to_string(n));
    PutDirDir("IMAGES", names);
    PutDirDir("SHAPES2", {"DIR.DIR", "S257"});
    PutDirDir("LAND", {"DIR.DIR", "AUX1", "BLEND"});
    names = {"DIR.DIR"};
    for (int n = 1; n <= 9; ++n) names.push_back("L" + std::to_string(n));
    PutDirDir("LISTS", names);
    std::string blend(1 + 65536, '\0');
    for (std::size_t i = 1; i < blend.size(); ++i) blend[i] = static_cast<char>((i - 1) & 0xFF);
    Put("LAND/BLEND", blend);
    Put("IMAGES/I172", DayNightFile(3841));
    // Every other image map the landscape and the sky may ask for: 2 x 2 texels.
    for (int n = 1; n < 172; ++n) Put("IMAGES/I" + std::to_string(n), std::string("\x11\x10\x11\x12\x13", 5));
    for (int n : {1, 4, 5, 6, 7, 8}) PutShapeSource(n, Square(0x10 + n));
    PutShapeSource(SKY_SHAPE, Square(0x50, 150000));  // a dome round the eye
    PutShapeSource(2, Square(0x30));
    // A group: near, two of shape 1 and one of shape 2; far, only the last.
    PutShapeSource(3,
                   ".group\n        drawbetween near, 0, 50000\n        drawbetween far, 50000, 200000\n"
                   "near:\n        dogroupno 1, -900, 0, 0, 0\n        dogroupno 1, -300, 0, 0, 0\n"
                   "far:\n        dogroupno 2, 600, 0, 0, 0\n        doretno\n");
    Put("SHAPES2/S257", Assembled(Square(0x40)));
    FILEMAN.Reset();
    Start();

    os::headless::Reset();
    dd::headless::Reset();
    ClockReset(Clock);
    SetRenderer3DHooks({});
    SetPresentHooks({});
    screen = new ScreenRecord;
    Screen = screen;
    ASSERT_TRUE(InitDirectDraw(*screen));
    ASSERT_TRUE(InitScreenMode(*screen, GetSet{}));
    Settings.displayDepth = 8;
    MakeAlignedWindow(window, *screen, 2, 2, 1);
    SetPolyWindow(PolyObj, window);

    WorldInit(world);
    player = nullptr;
    SimLinkHooks links{};
    links.playerAircraft = &Player;
    SetSimLinkHooks(links);
    // The eye stays where each test puts it.
    FrameHooks hooks{};
    hooks.updateCamera = [](View&) {};
    SetFrameHooks(hooks);
    polls = 0;
    callLog = nullptr;
    SetLandPollHook(&CountPoll);
    MissionRec.Set32(MR_DAWN, D);
    MissionRec.Set32(MR_DUSK, K);
    MissionRec.Set16(MR_WEATHER, 1);
    InitView(GameView);
    GameView.current.ViewMode = 3;
    GameView.inCockpit = 0;
    PlaceEye(X0, 20000, Z0 - 5000);
    LANDSCAP.fogFar = 524288;
    LANDSCAP.cloudHeight = LANDSCAP.missionCloudHeight = 333332;
    Init3D(Scene);
    Scene.window = &window;
    sample::FlatGround(X0, Z0, 8);
  }

  void TearDown() override {
    callLog = nullptr;
    sample::ClearGround();
    Close3D(Scene);
    ClearPolyState(PolyObj);
    ResetView(GameView, nullptr);
    DeleteAllItems(world);
    WorldDone(world);
    player = nullptr;
    SetSimLinkHooks(DefaultSimLinkHooks());
    SetFrameHooks({});
    SetLandPollHook(nullptr);
    DestroyView(GameView);
    PolyObj.target = nullptr;  // the window goes with the test
    FreeWindow(window);
    screen->next = nullptr;
    CloseDirectDraw(*screen);
    Screen = nullptr;
    delete screen;
    dd::headless::Reset();
    ShapeTest::TearDown();
  }

  static void PlaceEye(std::int32_t x, std::int32_t y, std::int32_t z) {
    GameView.X = x;
    GameView.Y = y;
    GameView.Z = z;
    GameView.Heading = GameView.Pitch = GameView.Roll = 0;
  }

  template <typename T = RotItem>
  T* Add(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t code = ICC_HPR) {
    return sample::PlaceItem<T>(world, code, shape, x, y, z);
  }
  AirItem* AddPlayer(std::int32_t x, std::int32_t y, std::int32_t z) {
    player = Add<AirItem>(1, x, y, z, ICC_AIR);
    player->type = &kTestType;
    MakeAircraftAnimData(*player);
    return player;
  }

  // The shape nodes the sector walk and the stages put into the tree.
  std::vector<const DrawNode*> Nodes() const {
    std::vector<const DrawNode*> out;
    Collect(Scene.drawTree->root, out);
    return out;
  }
  static void Collect(const DrawNode* n, std::vector<const DrawNode*>& out) {
    if (!n) return;
    Collect(n->left, out);
    out.push_back(n);
    Collect(n->right, out);
  }
  std::vector<const DrawNode*> Walk() {
    SetEye(Scene, world, GameView);
    DrawSectorItems(Scene);
    DrawPlayerShadow(Scene, GameView);
    std::vector<const DrawNode*> n = Nodes();
    FreeEyeMatrices(Scene);
    return n;  // the shadow item lives on until the next walk or FreeFrameItems
  }
  static bool Holds(const std::vector<const DrawNode*>& nodes, const Item* item) {
    return std::any_of(nodes.begin(), nodes.end(), [&](const DrawNode* n) { return n->shape.item == item; });
  }

  // The screen colour c of palette k as the test file stores it.
  static std::vector<std::uint8_t> ScreenColour(int c, int a) {
    return {static_cast<std::uint8_t>(c % 200), 7, static_cast<std::uint8_t>(a)};
  }
  std::vector<std::uint8_t> Shown(int c) const {
    const std::uint8_t* p = screen->palette->rgb + c * 3;
    return {p[0], p[1], p[2]};
  }
  void Palette(std::uint32_t seconds) { SetDayNightPalette(Scene, seconds * 100); }

  ScreenRecord* screen = nullptr;
  WindowNode window;
  World world{};
};

// ---------------------------------------------------------------------------
// The palette of the time of day.

TEST_F(FrameTest, DawnAndDuskWindowsChooseAndBlendThePalettes) {
  struct Case {
    const char* what;
    std::uint32_t t;
    int index, step;  // what the scene keeps after the rebuild
    int first;        // the first stored byte of colour 5 on screen (blue)
    const std::uint8_t tint[3];
  };
  const Case cases[] = {
      // Index 2 at step 16 is step 0 of index 3: the dawn palette.
      {"a second before dawn", D - 1, 3, 0, 151, {96, 96, 110}},
      {"dawn", D, 3, 0, 151, {96, 96, 110}},
      {"half way into the day", D + 900, 3, 8, (151 * 8 + 1 * 8) / 16, {96, 96, 110}},
      {"the end of the dawn window: day", D + 1800, 0, 0, 1, {48, 48, 48}},
      {"past the dawn window: full day", D + 1801, 0, 0, 1, {48, 48, 48}},
      {"noon", 43200, 0, 0, 1, {48, 48, 48}},
      {"dusk", K, 1, 0, 51, {65, 57, 30}},
      {"late dusk", K + 1000, 1, 8, (51 * 8 + 101 * 8) / 16, {96, 96, 110}},
      {"midnight", 10, 2, 0, 101, {96, 96, 110}},
  };
  for (const Case& c : cases) {
    ForcePaletteUpdate(Scene, 0);
    Palette(c.t);
    EXPECT_EQ(Scene.paletteIndex, c.index) << c.what;
    EXPECT_EQ(Scene.blendStep, c.step) << c.what;
    EXPECT_EQ(Shown(5), ScreenColour(5, c.first)) << c.what;
    EXPECT_EQ(std::vector<std::uint8_t>(GameView.SceneTint, GameView.SceneTint + 3),
              std::vector<std::uint8_t>(c.tint, c.tint + 3))
        << c.what;
  }
  // Colour 255 is colour 250 of the current palette at night, black by day.
  ForcePaletteUpdate(Scene, 0);
  Palette(10);
  EXPECT_EQ(Shown(255), ScreenColour(250, 101));
  ForcePaletteUpdate(Scene, 0);
  Palette(43200);
  EXPECT_EQ(Shown(255), std::vector<std::uint8_t>({0, 0, 0}));
}

TEST_F(FrameTest, ThePaletteIsExaminedOncePerMinuteAndRebuiltOnlyOnAChange) {
  ForcePaletteUpdate(Scene, 0);
  Palette(D + 1800);  // step 16: day
  ASSERT_EQ(Shown(5), ScreenColour(5, 1));
  // A minute later the dawn window no longer applies, and nothing is rebuilt.
  screen->palette->rgb[5 * 3] = 99;
  Palette(D + 1860);
  EXPECT_EQ(screen->palette->rgb[5 * 3], 99);
  // Through the night the minutes that change nothing keep the tint.
  ForcePaletteUpdate(Scene, 0);
  Palette(3600);
  for (std::uint32_t t = 3660; t < 7200; t += 60) {
    GameView.SceneTint[0] = 1;
    Palette(t);
    EXPECT_EQ(GameView.SceneTint[0], 1) << t;  // not touched: no rebuild
  }
  // The image map in the cache is never written: the blend is the scene's.
  const std::uint8_t* file = GetImageMap(ImageMaps(), IMAGE_MAP_DAY_NIGHT, true);
  ForcePaletteUpdate(Scene, 0);
  Palette(D + 900);
  EXPECT_EQ(file[1], 1);
  EXPECT_EQ(file[1 + 3 * 768], 151);
  EXPECT_EQ(file[1 + 4 * 768], 0);  // the room for a fifth palette stays empty
}

TEST_F(FrameTest, AForcedDayPaletteIsInstalledOnceAndKeptUntilReleased) {
  ForcePaletteUpdate(Scene, 1);
  Palette(10);  // midnight
  EXPECT_EQ(Shown(5), ScreenColour(5, 1));
  EXPECT_EQ(Scene.cachedMinute, MINUTE_DAY_FROZEN);
  screen->palette->rgb[5 * 3] = 99;
  for (std::uint32_t t : {70u, 200u, K + 600}) {
    Palette(t);
    EXPECT_EQ(screen->palette->rgb[5 * 3], 99) << t;
  }
  ForcePaletteUpdate(Scene, 0);
  Palette(200);
  EXPECT_EQ(Shown(5), ScreenColour(5, 101));  // night again
}

TEST_F(FrameTest, AFlashLightensColours208To223ForOneRebuild) {
  ForcePaletteUpdate(Scene, 0);
  Palette(43200);
  const std::vector<std::uint8_t> plain(screen->palette->rgb, screen->palette->rgb + 768);
  Scene.flashBits = 1;
  ForcePaletteUpdate(Scene, 0);
  Palette(43200);
  for (int c = 0; c < 256; ++c) {
    for (int k = 0; k < 3; ++k) {
      const int want = c >= 208 && c <= 223 ? (15 * plain[c * 3 + k] + plain[250 * 3 + k]) / 16 : plain[c * 3 + k];
      ASSERT_EQ(screen->palette->rgb[c * 3 + k], want) << "colour " << c;
    }
  }
  EXPECT_EQ(Scene.flashBits & 1, 0);
  EXPECT_EQ(Scene.cachedMinute, MINUTE_RECOMPUTE);
  Palette(43200);  // the next frame, same minute: the plain palette again
  EXPECT_EQ(std::vector<std::uint8_t>(screen->palette->rgb, screen->palette->rgb + 768), plain);
}

TEST_F(FrameTest, HeavyWeatherHazesTowardsColour201AndTintsGrey) {
  MissionRec.Set16(MR_WEATHER, 2);
  ForcePaletteUpdate(Scene, 0);
  Palette(43200);
  // Day colour c is (c mod 200, 7, 1) on screen; colour 201 is (1, 7, 1).
  EXPECT_EQ(Shown(100), std::vector<std::uint8_t>({(100 + 3 * 1) / 4, 7, 1}));
  EXPECT_EQ(Shown(230), std::vector<std::uint8_t>({(30 + 15 * 1) / 16, 7, 1}));
  EXPECT_EQ(Shown(10), ScreenColour(10, 1));  // below 16: untouched
  EXPECT_EQ(GameView.SceneTint[0], 130);
  // Above the cloud the weather does not haze.
  GameView.Y = Scene.eyeY = 400000;
  Palette(43260);
  EXPECT_EQ(Scene.aboveCloud, 1);
  EXPECT_EQ(Shown(100), ScreenColour(100, 1));
  EXPECT_EQ(GameView.SceneTint[0], 48);
}

TEST_F(FrameTest, DayAndNightPalettesShorterThanFourPalettesAreRefused) {
  Put("IMAGES/I172", DayNightFile(3072));
  FILEMAN.Reset();
  Start();
  ForcePaletteUpdate(Scene, 0);
  const std::string text = Refused([&] { Palette(43200); });
  EXPECT_NE(text.find("3072 bytes, 3073 needed"), std::string::npos) << text;
}

TEST(FrameRangeFraction, TakesTheShareOfTheWayBetweenTwoValues) {
  struct Case {
    std::int32_t value, low, high, want;
  };
  const Case cases[] = {
      {0, 0, 100, 0},
      {-5, 0, 100, 0},
      {100, 0, 100, 255},
      {50, 0, 100, 128},
      {99, 0, 100, 253},
      {1, 0, 2, 128},
      {0x7FFFFE, 0, 0x1000000, 127},  // the wide form
      {0x800000, 0, 0x1000000, 128},
      {0x7FFFFFFF, INT32_MIN, 0x7FFFFFFF, 255},
      {0, INT32_MIN, 0x7FFFFFFF, 128},
  };
  for (const Case& c : cases) EXPECT_EQ(RangeFraction(&c.value, &c.low, &c.high), c.want) << c.value;
}

// ---------------------------------------------------------------------------
// The sector walk.

TEST_F(FrameTest, ItemsBeyond400000AreNotDrawnAndAircraftPassTheFogFarDistance) {
  struct Case {
    const char* what;
    std::uint8_t code;
    std::int32_t ahead;
    std::int32_t fogFar;
    bool drawn;
  };
  const Case cases[] = {
      {"a ground item at 400000", ICC_HPR, 400000, 524288, true},
      {"a ground item at 400001", ICC_HPR, 400001, 524288, false},
      {"an aircraft at 400001", ICC_AIR, 400001, 524288, false},
      {"a ground item beyond the fog far distance", ICC_HPR, 300000, 200000, false},
      {"an aircraft beyond the fog far distance", ICC_AIR, 300000, 200000, true},
  };
  for (const Case& c : cases) {
    LANDSCAP.fogFar = c.fogFar;
    Item* item = Add(1, GameView.X, GameView.Y, GameView.Z + c.ahead, c.code);
    EXPECT_EQ(Holds(Walk(), item), c.drawn) << c.what;
    EXPECT_EQ(LANDSCAP.fogFar, c.fogFar) << c.what << ": the far distance is restored";
    RemoveItem(world, *item);
    DeleteItem(item);
  }
}

TEST_F(FrameTest, AGroundItemIsDrawnAboveTheTerrainAndKeepsItsHeight) {
  // The flat ground reads 8 x 128, and heights stand 10 above it: an item
  // at -500 is drawn where one at the absolute height ground + 500 is, and
  // stays at -500 (drawing writes nothing into the world).
  PlaceEye(X0, 2000, Z0 - 5000);
  const std::int32_t ground = 8 * 128 + 10;
  Item* item = Add(1, X0, -500, Z0);
  Item* absolute = Add(1, X0, ground + 500, Z0);
  for (int frame = 0; frame < 2; ++frame) {
    const std::vector<const DrawNode*> nodes = Walk();
    const auto node = [&](const Item* of) {
      const auto at = std::find_if(nodes.begin(), nodes.end(), [&](const DrawNode* n) { return n->shape.item == of; });
      return at == nodes.end() ? nullptr : *at;
    };
    ASSERT_NE(node(item), nullptr) << frame;
    ASSERT_NE(node(absolute), nullptr) << frame;
    EXPECT_EQ(node(item)->shape.y, node(absolute)->shape.y) << frame;
    EXPECT_EQ(node(item)->shape.exponent, node(absolute)->shape.exponent) << frame;
    EXPECT_EQ(item->Y, -500) << frame;
  }
  // Where the terrain is unknown (height 0) the item waits, undrawn.
  std::memset(LANDSCAP.altData + 1, 0, 65536);
  Item* later = Add(1, X0 + 4096, -500, Z0);
  EXPECT_FALSE(Holds(Walk(), later));
  EXPECT_EQ(later->Y, -500);
}

TEST_F(FrameTest, AnItemWithoutAnimationDataIsDrawnFromTheFramesOwnBlock) {
  // The group's members and a plain shape each get a copy for their node;
  // the items are given no block of their own.
  Item* plain = Add(1, X0, 20000, Z0 + 3000);
  Item* group = Add(3, X0 + 2000, 20000, Z0 + 3000);
  ASSERT_GT(AnimDataSize(1), 0);
  PlaceEye(X0, 20000, Z0 - 10000);
  const std::vector<const DrawNode*> nodes = Walk();
  int members = 0;
  for (const DrawNode* n : nodes) {
    EXPECT_NE(n->shape.anim, nullptr) << n->shape.shape;
    if (n->shape.item == group) ++members;
  }
  EXPECT_TRUE(Holds(nodes, plain));
  EXPECT_EQ(members, 3);
  EXPECT_EQ(plain->AnimData, nullptr);
  EXPECT_EQ(group->AnimData, nullptr);
  EXPECT_EQ(group->shape, 3);
}

TEST_F(FrameTest, GroupLevelsChooseTheMembersAndTheAnimationPartsFollow) {
  RotItem* group = Add(3, X0, 20000, Z0);
  NewAnimData(*group, 0);
  const int part = AnimDataSize(1);
  ASSERT_GT(part, 0);
  ASSERT_EQ(AnimDataSize(3), 2 * part + AnimDataSize(2));
  // Mark each member's part so that the node's copy tells which it got.
  for (int m = 0; m < 3; ++m) group->AnimData[m * part] = static_cast<std::uint8_t>(0x40 + m);
  struct Case {
    const char* what;
    std::int32_t depth;
    std::vector<std::uint16_t> shapes;  // drawn members, nearest first
  };
  const Case cases[] = {
      {"near", 20000, {1, 1, 2}},
      {"below the first level, within its lowered minimum", -6000 + 7000, {1, 1, 2}},
      {"far", 100000, {2}},
      {"beyond every level", 250000, {}},
  };
  for (const Case& c : cases) {
    PlaceEye(X0, 20000, Z0 - c.depth);
    std::vector<const DrawNode*> nodes = Walk();
    std::vector<std::uint16_t> shapes;
    for (const DrawNode* n : nodes) shapes.push_back(n->shape.shape);
    std::sort(shapes.begin(), shapes.end());
    EXPECT_EQ(shapes, c.shapes) << c.what;
    for (const DrawNode* n : nodes)
      if (n->shape.shape == 2) {
        ASSERT_NE(n->shape.anim, nullptr);
        EXPECT_EQ(n->shape.anim[0], 0x42) << c.what << ": the last member's part";
      }
    EXPECT_EQ(group->shape, 3) << c.what;
  }
  // The level's minimum in the shape is untouched.
  const ShapeHeader* h = GetShapeHeader(3);
  const std::uint8_t* level = HeaderBytes(h) + h->mainOffset + 1;
  EXPECT_EQ(level[2] | (level[3] << 8) | (level[4] << 16) | (level[5] << 24), 0);
}

TEST_F(FrameTest, InTheCockpitTheOwnAircraftAndItsShadowAreNotDrawn) {
  AirItem* own = AddPlayer(X0, 2500, Z0 + 3000);
  Item* other = Add(1, X0, 2500, Z0 + 6000, ICC_AIR);
  PlaceEye(X0, 3000, Z0 - 2000);
  std::vector<const DrawNode*> outside = Walk();
  EXPECT_TRUE(Holds(outside, own));
  EXPECT_TRUE(std::any_of(outside.begin(), outside.end(), [](const DrawNode* n) { return n->type == DN_SHADOW; }));

  GameView.inCockpit = 1;
  GameView.current.ViewMode = 1;
  PlaceEye(own->X, own->Y, own->Z);
  std::vector<const DrawNode*> inside = Walk();
  EXPECT_FALSE(Holds(inside, own));
  EXPECT_TRUE(Holds(inside, other));
  EXPECT_FALSE(std::any_of(inside.begin(), inside.end(), [](const DrawNode* n) { return n->type == DN_SHADOW; }));
}

TEST_F(FrameTest, TheSkyShapeStandsAtTheEyeOnlyAboveTheDrawnCloudTop) {
  struct Case {
    const char* what;
    std::int32_t y;
    int paletteIndex;
    bool drawn;
    std::uint8_t state;  // bits 3 and 4 of its first animation byte
  };
  // The cloud top lies 6666 above the cloud base of 333332 here.
  const Case cases[] = {
      {"below the cloud base", 300000, 0, false, 0},          {"above the base, inside the cloud", 339000, 0, false, 0},
      {"above the cloud top by day", 340100, 0, true, 0},     {"above the cloud top at dusk", 340100, 1, true, 0x18},
      {"above the cloud top at dawn", 340100, 3, true, 0x18},
  };
  for (const Case& c : cases) {
    PlaceEye(X0, c.y, Z0);
    Scene.paletteIndex = c.paletteIndex;
    SetEye(Scene, world, GameView);
    DrawSkyShape(Scene, GameView);
    const std::vector<const DrawNode*> nodes = Nodes();
    EXPECT_EQ(Scene.skyY, c.y) << c.what;
    ASSERT_EQ(nodes.size(), c.drawn ? 1u : 0u) << c.what;
    if (c.drawn) {
      EXPECT_EQ(nodes[0]->shape.shape, SKY_SHAPE) << c.what;
      ASSERT_NE(nodes[0]->shape.anim, nullptr);
      EXPECT_EQ(nodes[0]->shape.anim[0] & 0x18, c.state) << c.what;
    }
    EXPECT_EQ(LANDSCAP.fogFar, 524288) << c.what;
    FreeEyeMatrices(Scene);
    FreeFrameItems(Scene);
  }
}

// ---------------------------------------------------------------------------
// Whole frames.

TEST_F(FrameTest, AFramePollsThreeTimesBeforeTheCameraAndTwiceInEachCockpitPass) {
  std::vector<std::string> log;
  callLog = &log;
  FrameHooks hooks{};
  static std::vector<std::string>* cameraLog = nullptr;
  cameraLog = &log;
  hooks.updateCamera = [](View&) { cameraLog->push_back("camera"); };
  SetFrameHooks(hooks);
  const std::uint8_t frames = Scene.frameCounter;
  AddPlayer(X0, 20000, Z0);
  PlaceEye(X0, 20000, Z0);
  GameView.current.ViewMode = 1;
  ForcePaletteUpdate(Scene, 0);
  DrawWorldFrame(Scene, window, world, GameView);  // the palette and the tiles settle
  log.clear();
  DrawWorldFrame(Scene, window, world, GameView);
  // Three polls before the camera; then the shadow's and the tiles' at least
  // (the landscape polls on its own too).
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
            (std::vector<std::string>{"poll", "poll", "poll", "camera"}));
  const long outside = std::count(log.begin(), log.end(), "poll");
  EXPECT_GE(outside, 5);

  // The same frame in the cockpit: the own aircraft is not drawn, and each of
  // the two cockpit passes polls twice and once for its one node.
  GameView.inCockpit = 1;
  DrawWorldFrame(Scene, window, world, GameView);
  log.clear();
  PolyObj.viewKey[0] = 12345;  // the mask pass must draw
  DrawWorldFrame(Scene, window, world, GameView);
  EXPECT_EQ(std::count(log.begin(), log.end(), "poll"), outside + 2 * (2 + 1));
  callLog = nullptr;
  EXPECT_EQ(static_cast<std::uint8_t>(Scene.frameCounter - frames), 4);
  EXPECT_EQ(Scene.viewMatrix, nullptr);  // the matrices live for one frame
}

TEST_F(FrameTest, TheCockpitTakesTheShapeOfItsPassAndMode) {
  AddPlayer(X0, 20000, Z0);
  struct Case {
    int mode, pass;
    std::uint16_t shape;
    std::uint16_t type;
  };
  const Case cases[] = {{1, 0, 4, DN_SHAPE}, {0, 0, 5, DN_SHAPE_HPR}, {1, 1, 6, DN_SHAPE}, {0, 1, 7, DN_SHAPE_HPR}};
  for (const Case& c : cases) {
    GameView.current.ViewMode = static_cast<std::uint8_t>(c.mode);
    PlaceEye(X0, 20000, Z0);
    SetEye(Scene, world, GameView);
    std::uint16_t seen = 0, type = 0;
    static std::uint16_t* seenShape = nullptr;
    static std::uint16_t* seenType = nullptr;
    seenShape = &seen;
    seenType = &type;
    // The cockpit's node is drawn inside the pass: look at it as it is walked.
    Scene.drawTree->land[0] = nullptr;
    SetLandPollHook([] {
      if (const DrawNode* n = Scene.drawTree->root) {
        *seenShape = n->shape.shape;
        *seenType = n->type;
      }
    });
    PolyObj.viewKey[0] = 12345;  // the mask must be rebuilt
    DrawCockpit(Scene, GameView, c.pass, 0, 0, 0);
    SetLandPollHook(&CountPoll);
    EXPECT_EQ(seen, c.shape) << c.mode << "/" << c.pass;
    EXPECT_EQ(type, c.type) << c.mode << "/" << c.pass;
    FreeEyeMatrices(Scene);
  }
  // The mask pass draws nothing while the view's angles stay as they were.
  SetEye(Scene, world, GameView);
  polls = 0;
  PolyObj.viewKey[0] = 12345;
  DrawCockpit(Scene, GameView, 1, 0, 0, 0);
  EXPECT_EQ(polls, 3);
  DrawCockpit(Scene, GameView, 1, 0, 0, 0);
  EXPECT_EQ(polls, 3);
  FreeEyeMatrices(Scene);
}

TEST_F(FrameTest, APreviewFrameDrawsInEightBitsAndRestoresTheDepth) {
  Settings.displayDepth = 16;
  Item* item = Add(1, X0, 20000, Z0 + 3000);
  PlaceEye(X0, 20000, Z0);
  DrawPreviewFrame(Scene, window, world, GameView, nullptr);
  EXPECT_EQ(static_cast<int>(Settings.displayDepth), 16);
  EXPECT_EQ(polls, 1);  // only the walk of the one node polls
  (void)item;
  const std::uint8_t* centre = window.origin;
  EXPECT_EQ(*centre, 0x11);  // drawn in software, in the square's colour
}

// ---------------------------------------------------------------------------
// The preload list.

TEST_F(FrameTest, ThePreloadListOpensEachFileOnceAndStopsAtZeroOrItsEnd) {
  struct Case {
    const char* what;
    std::string list;
    std::vector<FileNum> cached, absent;
  };
  const Case cases[] = {
      {"a shape, then 0", "28417\n0\n28418\n", {0x6F01}, {0x6F02}},
      {"separators below '0', the end without 0", "28418,28420 ", {0x6F02, 0x6F04}, {}},
      {"any other file, opened plain", "38828 ", {0x97AC}, {}},
  };
  for (const Case& c : cases) {
    Put("LISTS/L9", c.list);
    FILEMAN.Reset();
    Start();
    PreloadFiles();
    for (FileNum f : c.cached) EXPECT_TRUE(FileBlockCached(f)) << c.what << " " << f;
    for (FileNum f : c.absent) EXPECT_FALSE(FileBlockCached(f)) << c.what << " " << f;
    EXPECT_EQ(GetFileBlockStats().openBlocks, 0u) << c.what;
  }
}

TEST_F(FrameTest, APreloadedShapeAbove255IsDrawnFromItsTranslatedFile) {
  // Shape 257 is file 0x7001: the list opens it plain, and the shape table
  // must still get it translated when the item is drawn.
  Put("LISTS/L9", "28673 0");
  FILEMAN.Reset();
  Start();
  PreloadFiles();
  EXPECT_TRUE(FileBlockCached(0x7001));
  Add(257, X0, 20000, Z0 + 3000);
  PlaceEye(X0, 20000, Z0);
  ForcePaletteUpdate(Scene, 0);
  DrawWorldFrame(Scene, window, world, GameView);
  EXPECT_EQ(*window.origin, 0x40);
}

}  // namespace

// ---------------------------------------------------------------------------
// The sample scene: golden frames of the three kinds of view by day and at
// dusk, at 320 x 240 (every second pixel of every second row).

struct GoldenFrame {
  const char* name;
  sample::Eye eye;
  std::uint32_t time;
  const char* shows;  // what a pilot sees in it
};
const GoldenFrame GOLDEN_FRAMES[] = {
    {"cockpit_day", sample::Eye::Cockpit, sample::NOON,
     "cockpit by day: sky between the upper wing and the cowling, the horizon above the middle, fields beside the "
     "nose, the dials on the panel"},
    {"outside_day", sample::Eye::Outside, sample::NOON,
     "behind the own biplane by day: its wings across the horizon, hedged fields below, another biplane up right"},
    {"satellite_day", sample::Eye::Satellite, sample::NOON, "from high above by day: the fields and the aerodrome"},
    {"cockpit_dusk", sample::Eye::Cockpit, sample::DUSK + 600,
     "cockpit at dusk: the day's picture in the evening palette"},
    {"outside_dusk", sample::Eye::Outside, sample::DUSK + 600,
     "behind the own biplane at dusk: the day's picture in the evening palette"},
    {"satellite_dusk", sample::Eye::Satellite, sample::DUSK + 600,
     "from high above at dusk: the day's picture in the evening palette"},
};

class SampleFrameTest : public SampleSceneTest {
 protected:
  // Each picture from a scene opened afresh: what the caches hold from the
  // frames before must not show.
  std::vector<std::uint8_t> Draw(sample::Eye eye, std::uint32_t time) {
    Reopen();
    scene.SetEye(eye);
    scene.SetTimeOfDay(time);
    scene.SettledFrame();
    return scene.Grab320();
  }
  static int Distinct(const std::vector<std::uint8_t>& pixels) {
    bool seen[256] = {};
    int n = 0;
    for (std::uint8_t p : pixels) n += !seen[p] ? (seen[p] = true, 1) : 0;
    return n;
  }
};

TEST_F(SampleFrameTest, FramesMatchTheirGoldenGrabs) {
  for (const GoldenFrame& g : GOLDEN_FRAMES) {
    const std::vector<std::uint8_t> grab = Draw(g.eye, g.time);
    ASSERT_EQ(grab.size(), 320u * 240u);
    SCOPED_TRACE(std::string(g.name) + ", " + g.shows);
    // Checks no regeneration can hide: the frame shows items, not one colour.
    EXPECT_GE(Distinct(grab), 4);
    const std::string path = std::string(SKYDUEL_SOURCE_DIR) + "/tests/3d/golden/frames/" + g.name + ".pgm";
    EXPECT_EQ(golden::Check(path, g.name, 320, 240, grab), "");
  }
}

TEST_F(SampleFrameTest, TheViewsShowWhatTheyShouldAndDuskChangesOnlyThePalette) {
  // Outside: the player's biplane lies on the line of sight below the centre;
  // in the cockpit its own shape is never drawn, but the cockpit is.
  const std::vector<std::uint8_t> outside = Draw(sample::Eye::Outside, sample::NOON);
  const std::vector<std::uint8_t> palDay = scene.PaletteBytes();
  const std::vector<std::uint8_t> cockpit = Draw(sample::Eye::Cockpit, sample::NOON);
  EXPECT_NE(outside, cockpit);
  const std::vector<std::uint8_t> dusk = Draw(sample::Eye::Outside, sample::DUSK + 600);
  EXPECT_EQ(dusk, outside) << "the dusk frame differs in its palette, not its indices";
  EXPECT_NE(scene.PaletteBytes(), palDay);
  EXPECT_EQ(Scene.paletteIndex, 1);
}

TEST_F(SampleFrameTest, AFlyingEyeDrawsEveryFrameOfItsPath) {
  scene.SetEye(sample::Eye::Outside);
  const std::uint8_t before = Scene.frameCounter;
  for (int step = 0; step < 40; step += 8) {
    scene.FlyTo(step);
    scene.Tick(2);
    scene.Frame();
    EXPECT_GE(Distinct(scene.Pixels()), 4) << step;
  }
  EXPECT_EQ(static_cast<std::uint8_t>(Scene.frameCounter - before), 5);
}

namespace {

// Every field of every item of the world, one line per item in sector order,
// and the sector heads: what the world's hash will be made of. The player's
// animation block is its own but for the bytes the cockpit's instruments keep
// there between frames (the compass card and its swing, the blink), which
// are drawing state.
std::vector<std::string> WorldState(const World& world, const Item* player) {
  std::vector<std::string> out;
  const auto add = [](std::string& line, const char* name, long long v) {
    line += std::string(" ") + name + "=" + std::to_string(v);
  };
  const auto ptr = [](const void* p) { return static_cast<long long>(reinterpret_cast<std::uintptr_t>(p)); };
  for (int s = 0; s < SECTOR_COUNT; ++s) {
    if (!world.sectors[s]) continue;
    std::string head = "sector " + std::to_string(s);
    add(head, "head", ptr(world.sectors[s]));
    out.push_back(head);
    for (const Item* i = world.sectors[s]; i; i = i->NextInSector) {
      std::string line = "item";
      add(line, "at", ptr(i));
      add(line, "uid", i->uidWord);
      add(line, "class", i->classByte);
      add(line, "status", i->statusByte);
      add(line, "X", i->X);
      add(line, "Y", i->Y);
      add(line, "Z", i->Z);
      add(line, "anim", ptr(i->AnimData));
      add(line, "next", ptr(i->NextInSector));
      add(line, "shape", i->shape);
      const std::uint8_t code = i->ClassCode();
      if (code >= ICC_HEADING && code != ICC_VIEW) {
        const RotItem& r = static_cast<const RotItem&>(*i);
        add(line, "heading", r.Heading);
        add(line, "pitch", r.Pitch);
        add(line, "roll", r.Roll);
      }
      if (code == ICC_AIR) {
        const AirItem& a = static_cast<const AirItem&>(*i);
        for (long long v :
             {static_cast<long long>(a.velocityX), static_cast<long long>(a.velocityY),
              static_cast<long long>(a.velocityZ), static_cast<long long>(a.horizontalSpeed),
              static_cast<long long>(a.speed), ptr(a.listLink), ptr(a.waypoint), static_cast<long long>(a.movecode),
              static_cast<long long>(a.slot), ptr(a.leader), ptr(a.next), ptr(a.type),
              static_cast<long long>(a.formation), static_cast<long long>(a.mood), static_cast<long long>(a.moveTimer),
              ptr(a.profile), static_cast<long long>(a.extraLoad), static_cast<long long>(a.loadFactor),
              static_cast<long long>(a.pilotKilled)})
          add(line, "air", v);
      }
      const std::size_t bytes = AnimDataBytes(i->AnimData);
      line += " data";
      for (std::size_t b = 0; b < bytes; ++b) {
        const bool instruments = i == player && (b == 96 || (b >= 101 && b <= 102) || (b >= 109 && b <= 110));
        line += " " + (instruments ? std::string("-") : std::to_string(i->AnimData[b]));
      }
      out.push_back(line);
    }
  }
  return out;
}

}  // namespace

TEST_F(SampleFrameTest, DrawingInEveryViewModeLeavesTheWorldAsItWas) {
  // The player's aircraft stands on the ground (500 above it) beside an item
  // the simulation gave no animation data; every view mode draws a few
  // frames with its own camera, the clock running.
  for (std::uint8_t mode = 0; mode <= 9; ++mode) {
    SCOPED_TRACE(static_cast<int>(mode));
    std::string why;
    scene.Close();
    ASSERT_TRUE(scene.Open(&why)) << why;
    AirItem* player = scene.Player();
    player->Y = -500;
    RotItem* bare = sample::PlaceItem<RotItem>(scene.TheWorld(), ICC_HPR, SHAPE_LORRY, player->X + 800, 0,
                                               player->Z + 4000, 0x2000);
    ASSERT_EQ(bare->AnimData, nullptr);
    ViewSpec wanted{};
    wanted.ViewMode = mode;
    wanted.speed = 50;
    wanted.smoothing = 1;
    SetView(GameView, wanted);
    const std::vector<std::string> before = WorldState(scene.TheWorld(), player);
    for (int frame = 0; frame < 4; ++frame) {
      scene.Tick(3);
      scene.Frame();
    }
    EXPECT_EQ(WorldState(scene.TheWorld(), player), before);
    EXPECT_EQ(player->Y, -500);
  }
}
