// Shapes drawn through the polygon object into a small 8-bit window.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "3d/3dcom.h"
#include "3d/items.h"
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

}  // namespace
