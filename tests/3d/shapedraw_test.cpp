// Shapes drawn through the polygon object into a small 8-bit window.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "3d/3dcom.h"
#include "3d/animdata.h"
#include "3d/animsetup.h"
#include "3d/items.h"
#include "3d/simlink.h"
#include "graphics/polygon.h"
#include "graphics/span.h"
#include "shapefixture.h"
#include "../graphics/drawfixture.h"

namespace {

class ShapeDrawTest : public ShapeTest {
 protected:
  void SetUp() override {
    ShapeTest::SetUp();
    // Window coordinates run from the centre, as the frame's view window does.
    m.w.origin = m.pixels.data() + 8 * m.w.pitch + 12;
    m.Clip(-12, -8, 24, 16);
    // Colour c's haze row: c itself near, then colour 223.
    for (int c = 0; c < 256; ++c)
      for (int s = 0; s < 16; ++s) Shades.a[c * 16 + s] = static_cast<std::uint8_t>(s == 0 ? c : 223);
    SetPolyWindow(PolyObj, m.w);
    SetPolyCulling(PolyObj, 1);
    Trans3D.SetProjectionScale(m.w.width);
    std::int16_t one = 1;
    SwapSpanDepth(m.w, &one);
    Transform3D::MakeRotationMatrix(0, 0, 0, scene.view);
  }
  void TearDown() override {
    SetPolyCulling(PolyObj, 1);
    ShapeTest::TearDown();
  }
  void Draw(int shape, std::int32_t z, std::int32_t depth = 1000) {
    node = ShapeNode{0, 0, z, 0, depth, nullptr, nullptr, static_cast<std::uint16_t>(shape)};
    DrawShape(ShapeInterp, scene, m.w, node, scene.view);
  }
  std::vector<std::string> Picture() const {
    std::vector<std::string> out;
    for (int y = 0; y < m.w.height; ++y) {
      std::string row;
      for (int x = 0; x < m.w.width; ++x) {
        const int v = m.pixels[static_cast<std::size_t>(y * m.w.pitch + x)];
        row += v == 0 ? '.' : static_cast<char>('0' + v % 10);
      }
      out.push_back(row);
    }
    return out;
  }

  MemoryWindow m{24, 16};
  ShapeScene scene;
  ShapeNode node{};
};

// A square of side 4 at the centre; its front in colour 7, its back in 5,
// and the alternative program (damage state 0xFF) in 3.
const char* const SQUARE =
    ".main front\n.alternative broken\n"
    "front: dopointno 0, -2, -2, 0\ndopointno 1, 2, -2, 0\ndopointno 2, 2, 2, 0\ndopointno 3, -2, 2, 0\n"
    "dosetcolour256no 14, 1, 255\ndopolygonno 3, 2, 1, 0\n"
    "dosetcolour256no 10, 1, 255\ndopolygonno 0, 1, 2, 3\ndoretno\n"
    "broken: dopointno 0, -2, -2, 0\ndopointno 1, 2, -2, 0\ndopointno 2, 2, 2, 0\n"
    "dosetcolour256no 6, 1, 255\ndopolygonno 2, 1, 0\ndoretno\n";

TEST_F(ShapeDrawTest, SquareAtTheCentreMatchesItsPicture) {
  PutShapeSource(1, SQUARE);
  Draw(1, 16 << 16);
  const std::vector<std::string> expect = {
      "........................", "........................", "........................", "........................",
      "........................", "........................", "..........77777.........", "..........77777.........",
      "..........77777.........", "..........77777.........", "..........77777.........", "........................",
      "........................", "........................", "........................", "........................"};
  EXPECT_EQ(Picture(), expect);
  // The back face (colour 5) is nowhere: its winding turns it away.
  EXPECT_EQ(m.Count(5), 0);
  // Twice as far, half the size: nothing outside the projected square.
  std::fill(m.pixels.begin(), m.pixels.end(), 0);
  Draw(1, 32 << 16);
  EXPECT_EQ(m.at(12, 8), 7);
  EXPECT_EQ(m.Count(7), 9);
}

TEST_F(ShapeDrawTest, DamageAndHazeChangeWhatIsDrawn) {
  PutShapeSource(1, SQUARE);
  struct Case {
    const char* what;
    std::uint8_t damage;
    std::int32_t depth;
    std::uint8_t centre;
  };
  const Case cases[] = {
      {"intact and near", 0x00, 1000, 7},
      {"at the near haze distance", 0x00, 200000, 7},
      {"beyond the far haze distance", 0x00, 500000, 223},
      {"destroyed: the alternative program", 0x18, 1000, 3},
  };
  for (const Case& c : cases) {
    std::fill(m.pixels.begin(), m.pixels.end(), 0);
    std::uint8_t* copy = AllocAnimData(4);
    copy[0] = c.damage;
    node = ShapeNode{0, 0, 16 << 16, 0, c.depth, nullptr, copy, 1};
    DrawShape(ShapeInterp, scene, m.w, node, scene.view);
    EXPECT_EQ(node.anim, nullptr) << c.what;  // the copy is freed once drawn
    EXPECT_EQ(m.at(12, 8), c.centre) << c.what;
  }
}

// A square of side 8 whose four points carry texture corners.
const char* const TEXTURED =
    "dopointno 0, -4, -4, 0\ndopointno 1, 4, -4, 0\ndopointno 2, 4, 4, 0\ndopointno 3, -4, 4, 0\n"
    "donivertsno 0, 0, 0, 1, 0, 1, 1, 0, 1\n";

class ShapeHandOverTest : public ShapeDrawTest {
 protected:
  void SetUp() override {
    ShapeDrawTest::SetUp();
    Put("IMAGES/I1", std::string("\x11\x05\x05\x05\x05", 5));  // 2 x 2 of colour 5
    renderer.option = 0;
    ItemBaseInit(own);
    own.SetClassCode(ICC_AIR);
    ItemBaseInit(other);
    other.SetClassCode(ICC_PLAIN);
  }
  void TearDown() override {
    m.w.head = nullptr;
    ShapeDrawTest::TearDown();
  }
  void DrawItem(int shape, Item* item, std::int32_t z = 16 << 16) {
    std::fill(m.pixels.begin(), m.pixels.end(), 0);
    node = ShapeNode{0, 0, z, 0, 1000, item, nullptr, static_cast<std::uint16_t>(shape)};
    DrawShape(ShapeInterp, scene, m.w, node, scene.view);
  }

  RecordingRenderer renderer;
  AirItem own{};
  Item other{};
};

TEST_F(ShapeHandOverTest, EachShapeReadsTheModesAndSixteenBitsSetsThemBack) {
  PutShapeSource(1, SQUARE);
  renderer.Attach(m.w);
  scene.player = &own;
  scene.sixteenBit = true;
  DrawItem(1, &own);
  const std::vector<std::string> own16 = {"batch 1",  "mode 1",  "mode 1", "option 1",
                                          "option 0", "batch 0", "mode 1", "option 0"};
  EXPECT_EQ(renderer.calls, own16);
  // Another item in 8 bits: the modes are read and left as they were.
  renderer.calls.clear();
  scene.sixteenBit = false;
  DrawItem(1, &other);
  EXPECT_EQ(renderer.calls, (std::vector<std::string>{"mode 1", "mode 1", "option 1", "option 0"}));
  EXPECT_EQ(m.at(12, 8), 7);  // the software filler drew it
}

TEST_F(ShapeHandOverTest, NegativeImageDrawsTheOwnAircraftWithoutDepthTest) {
  PutShapeSource(1, std::string(TEXTURED) +
                        "docreateipolyno -1\ndocopyivertno 3, 0, 0\ndocopyivertno 2, 1, 0\n"
                        "docopyivertno 1, 1, 1\ndocopyivertno 0, 0, 1\ndodrawipolyno\ndoretno\n");
  PutShapeSource(2, std::string(TEXTURED) +
                        "docreateipolyno 1\ndocopyivertno 3, 0, 0\ndocopyivertno 2, 1, 0\n"
                        "docopyivertno 1, 1, 1\ndocopyivertno 0, 0, 1\ndodrawipolyno\ndoretno\n");
  renderer.Attach(m.w);
  scene.player = &own;
  scene.sixteenBit = true;
  struct Case {
    const char* what;
    int shape;
    Item* item;
    bool sixteen;
    std::vector<std::string> modes;
  };
  const Case cases[] = {
      // Read, switched off for the polygon, given back after it, then 1.
      {"own, negative, 16 bits", 1, &own, true, {"mode 1", "mode 1", "mode 0", "mode 1", "mode 1"}},
      {"own, positive", 2, &own, true, {"mode 1", "mode 1", "mode 1", "mode 1"}},
      {"another item", 1, &other, true, {"mode 1", "mode 1", "mode 1"}},
      {"own, 8 bits", 1, &own, false, {"mode 1", "mode 1", "mode 1"}},
  };
  for (const Case& c : cases) {
    renderer.calls.clear();
    scene.sixteenBit = c.sixteen;
    DrawItem(c.shape, c.item);
    EXPECT_EQ(renderer.Calls("mode"), c.modes) << c.what;
    EXPECT_EQ(renderer.mode, 1) << c.what;
    EXPECT_EQ(m.at(12, 8), 5) << c.what;  // the magnitude is the image
  }
}

TEST_F(ShapeHandOverTest, LinesAndDotsAreOfferedToTheRendererFirst) {
  PutShapeSource(1,
                 "dopointno 0, -4, 0, 0\ndopointno 1, 4, 0, 0\ndopointno 2, 0, 3, 0\n"
                 "dosetcolour256no 14, 0, 255\ndolineno 0, 1\ndodotno 2, 9\ndoretno\n");
  renderer.Attach(m.w);
  DrawItem(1, &other);
  EXPECT_EQ(renderer.Calls("line"), std::vector<std::string>{"line 7"});
  EXPECT_EQ(renderer.Calls("dot"), std::vector<std::string>{"dot 9"});
  EXPECT_EQ(m.Count(7), 0);
  EXPECT_EQ(m.Count(9), 0);
  // Declined, they are drawn in the window.
  renderer.take = false;
  DrawItem(1, &other);
  EXPECT_GT(m.Count(7), 4);
  EXPECT_EQ(m.Count(9), 1);
  // Without a renderer at all, the same.
  m.w.head = nullptr;
  DrawItem(1, &other);
  EXPECT_GT(m.Count(7), 4);
  EXPECT_EQ(m.Count(9), 1);
}

TEST_F(ShapeHandOverTest, BandIndexTwentySixIsFlatOnlyInEightBits) {
  PutShapeSource(1, std::string(TEXTURED) +
                        "dosetcolour256no 14, 0, 255\ndocreateipolyno 1\ndodrawnrpolyno 26, 3, 2, 1, 0\ndoretno\n");
  PutShapeSource(2, std::string(TEXTURED) +
                        "dosetcolour256no 14, 0, 255\ndocreateipolyno 1\ndodrawnrpolyno 3, 3, 2, 1, 0\ndoretno\n");
  DrawItem(1, &other);
  EXPECT_EQ(m.at(12, 8), 7);  // the current colour
  scene.sixteenBit = true;
  DrawItem(1, &other);
  EXPECT_EQ(m.at(12, 8), 5);  // the texture
  scene.sixteenBit = false;
  DrawItem(2, &other);
  EXPECT_EQ(m.at(12, 8), 5);
}

TEST_F(ShapeHandOverTest, InspectionDrawsTheBoxGrownByTheHitBoxSetting) {
  PutShapeSource(1, ".extent 24 8 8\n" + std::string(SQUARE));
  auto leftmost = [&] {
    for (int x = 0; x < m.w.width; ++x)
      for (int y = 0; y < m.w.height; ++y)
        if (m.at(x, y) == 2) return x;
    return -1;
  };
  DrawItem(1, &other, 160 << 16);
  EXPECT_EQ(m.Count(2), 0);
  scene.inspection = true;
  DrawItem(1, &other, 160 << 16);
  const int normal = leftmost();
  EXPECT_GE(normal, 0);
  scene.hitBoxEnlargement = 2;
  DrawItem(1, &other, 160 << 16);
  const int doubled = leftmost();
  EXPECT_GE(doubled, 0);
  EXPECT_LT(doubled, normal);
  // Its corners are the header's, not the program's points.
  EXPECT_EQ(ShapeInterp.points[0].x < 0, true);
}

class SmokeTrailTest : public ShapeHandOverTest {
 protected:
  void SetUp() override {
    ShapeHandOverTest::SetUp();
    own.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    own.AnimData[AIR_TRAIL_SLOT] = 2;
    PutShapeSource(1, "dopointno 0, 0, 0, 0\ndosmktrailno 0, 1, 2, 2\ndoretno\n");
  }
  void TearDown() override {
    for (int s = 0; s < TRAIL_SLOTS; ++s) FreeTrailList(ShapeInterp, s);
    FreeAnimData(own.AnimData);
    own.AnimData = nullptr;
    ShapeHandOverTest::TearDown();
  }
  // Trail points behind the aircraft at 4, 8, ... world units, the newest farthest.
  void Trail(int points) {
    AirItem at{};
    ItemBaseInit(at);
    for (int i = 1; i <= points; ++i) {
      at.Z = 4 * i;
      PushTrailPoint(ShapeInterp, 2, at);
    }
  }
};

TEST_F(SmokeTrailTest, SegmentsRunThroughThePointsAfterTheFirstThree) {
  Trail(3);
  DrawItem(1, &own);
  EXPECT_EQ(m.Count(5), 0);
  EXPECT_EQ(ShapeInterp.points[0].z, 16 << 16);  // the start point is left alone
  FreeTrailList(ShapeInterp, 2);
  Trail(5);
  DrawItem(1, &own);
  EXPECT_GT(m.Count(5), 0);
  // The last segment ends at the oldest point, 4 units behind the aircraft's
  // centre, which lies 16 ahead of the eye.
  EXPECT_NEAR(ShapeInterp.points[0].z, 20 << 16, 1 << 12);
  EXPECT_NEAR(ShapeInterp.points[0].x, 0, 1 << 12);
  EXPECT_EQ(ShapeInterp.lightFlag, 0);
}

TEST_F(SmokeTrailTest, NoTrailOutsideSlotsOneToSix) {
  Trail(6);
  for (int slot : {0, 7, 200}) {
    own.AnimData[AIR_TRAIL_SLOT] = static_cast<std::uint8_t>(slot);
    DrawItem(1, &own);
    EXPECT_EQ(m.Count(5), 0) << slot;
    EXPECT_EQ(ShapeInterp.points[0].z, 16 << 16) << slot;
  }
}

TEST_F(ShapeHandOverTest, DialNeedlePointsByTheIntegerSine) {
  // Needle 1000 long from the centre (its tail as long as itself); the
  // reading turns it: 0 points up, a quarter turn right, an eighth between.
  PutShapeSource(1, "dodialno 0, 0, 4000, 1000, 0, 100000, 1, 1000, 0\ndoretno\n");
  own.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
  struct Case {
    int value;
    std::uint16_t view;
    int dx, dy;
  };
  const Case cases[] = {{0, 0, 0, 1000},
                        {0x4000, 0, 1000, 0},
                        {0x2000, 0, 707, 707},
                        {-0x4000, 0, -1000, 0},
                        {0x4000, 0x8000, 0, 0}};  // looking back: no needle
  for (const Case& c : cases) {
    own.AnimData[97] = static_cast<std::uint8_t>(c.value);
    own.AnimData[98] = static_cast<std::uint8_t>(c.value >> 8);
    scene.viewHeading = c.view;
    for (ShapePoint& p : ShapeInterp.points) p = ShapePoint{};
    DrawItem(1, &own, 0);
    const ShapePoint& p = ShapeInterp.points[0];
    const ShapePoint& q = ShapeInterp.points[1];
    EXPECT_NEAR((q.x - p.x) / 65536.0, c.dx, 1.0) << c.value;
    EXPECT_NEAR((q.y - p.y) / 65536.0, c.dy, 1.0) << c.value;
  }
  FreeAnimData(own.AnimData);
  own.AnimData = nullptr;
}

}  // namespace
