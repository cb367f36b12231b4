// The sample aircraft's markings: each of the six marking bytes of an
// aircraft's animation block (69 to 74) repaints its own part of the shape,
// and 0 keeps the type's own colours. The insignia byte (the fourth) never
// paints the other side's insignia: its value 1 is the type's own insignia
// as 0 is, the others none or plain squares. The aircraft shapes of types 0 to 7
// are drawn by the software rasteriser as the program draws them, from the
// sample data set.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "3d/3dcom.h"
#include "3d/animdata.h"
#include "3d/animsetup.h"
#include "3d/items.h"
#include "3d/simlink.h"
#include "files/fileman.h"
#include "graphics/polygon.h"
#include "graphics/span.h"
#include "3d/shapefixture.h"
#include "graphics/drawfixture.h"

namespace {

constexpr int WIDTH = 96, HEIGHT = 72;
std::uint16_t PITCH = 0xE800;

// The shapes of aircraft types 0 to 7 (the markings screen's types): both
// sides' machines.
constexpr int TYPE_SHAPES[8] = {151, 154, 156, 152, 155, 153, 169, 157};
// The marking byte of the insignia on the upper wing (animation byte 72).
constexpr int kInsigniaByte = 3;

class PaintTest : public SampleDataTest {
 protected:
  void SetUp() override {
    SampleDataTest::SetUp();
    static std::vector<std::uint8_t> blend;
    if (blend.empty()) {
      FileBlock block;
      OpenFileBlock(block, BLEND_TABLE_FILE);
      ASSERT_GE(block.Size(), 1 + BLEND_TABLE_BYTES);
      blend.assign(block.Bytes() + 1, block.Bytes() + 1 + BLEND_TABLE_BYTES);
    }
    SetBlendTable(blend.data());
    m.w.origin = m.pixels.data() + (HEIGHT / 2) * m.w.pitch + WIDTH / 2;
    m.Clip(-WIDTH / 2, -HEIGHT / 2, WIDTH, HEIGHT);
    SetPolyWindow(PolyObj, m.w);
    SetPolyCulling(PolyObj, 1);
    Trans3D.SetProjectionScale(m.w.width);
    Transform3D::MakeRotationMatrix(0, 0, 0, scene.view);
    ItemBaseInit(player);
    player.SetClassCode(ICC_AIR);
    player.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    scene.player = &player;
    ShapeInterp.clock = 0;
  }
  void TearDown() override {
    FreeAnimData(player.AnimData);
    player.AnimData = nullptr;
    FreeAnimData(item.AnimData);
    item.AnimData = nullptr;
    std::int16_t one = 1;
    SwapSpanDepth(m.w, &one);
    SampleDataTest::TearDown();
  }

  // The aircraft with the six marking bytes, from above: nose on and from
  // behind, so that its wings, body, nose, tail and band all show.
  std::vector<std::uint8_t> Draw(int shape, const std::uint8_t (&markings)[6]) {
    std::vector<std::uint8_t> both = DrawFrom(shape, markings, 0xA000);
    const std::vector<std::uint8_t> behind = DrawFrom(shape, markings, 0x2000);
    both.insert(both.end(), behind.begin(), behind.end());
    return both;
  }
  std::vector<std::uint8_t> DrawFrom(int shape, const std::uint8_t (&markings)[6], std::uint16_t heading) {
    std::fill(m.pixels.begin(), m.pixels.end(), 0);
    std::int16_t one = 1;
    SwapSpanDepth(m.w, &one);
    FreeAnimData(item.AnimData);
    item = AirItem{};
    ItemBaseInit(item);
    item.SetClassCode(ICC_AIR);
    item.shape = static_cast<std::uint16_t>(shape);
    item.AnimData = AllocAnimData(static_cast<std::size_t>(std::max(AnimDataSize(shape), 96)));
    for (int i = 0; i < 6; ++i) item.AnimData[69 + i] = markings[i];
    std::uint8_t* copy = AllocAnimData(16);
    Transform3D::MakeMatrixHPR(heading, PITCH, 0, matrix);
    Transform3D::MultiplyMatrix(matrix, scene.view);
    ShapeNode node{0, 300 * 65536, 1400 * 65536, 0, 1000, &item, copy, static_cast<std::uint16_t>(shape)};
    DrawShape(ShapeInterp, scene, m.w, node, matrix);
    return m.pixels;
  }

  MemoryWindow m{WIDTH, HEIGHT};
  ShapeScene scene;
  Matrix3 matrix{};
  AirItem player{}, item{};
};

TEST_F(PaintTest, EveryMarkingByteRepaintsItsOwnPart) {
  for (int shape : TYPE_SHAPES) {
    SCOPED_TRACE(shape);
    const std::uint8_t plain[6] = {};
    const std::vector<std::uint8_t> own = Draw(shape, plain);
    ASSERT_GT(std::count_if(own.begin(), own.end(), [](std::uint8_t p) { return p != 0; }), 0);
    std::vector<std::vector<std::uint8_t>> changed;
    for (int byte = 0; byte < 6; ++byte) {
      SCOPED_TRACE(byte);
      std::set<std::vector<std::uint8_t>> looks;
      int asOwn = 0;
      for (std::uint8_t value = 1; value < 8; ++value) {
        std::uint8_t markings[6] = {};
        markings[byte] = value;
        const std::vector<std::uint8_t> got = Draw(shape, markings);
        asOwn += got == own;
        // Values 8 and up choose as their low three bits do.
        markings[byte] = static_cast<std::uint8_t>(value + 8);
        EXPECT_EQ(Draw(shape, markings), got);
        looks.insert(got);
        if (value == 1) changed.push_back(got);
      }
      // The seven paints are seven different looks; one of them may be the
      // type's own colour, no more. On the insignia byte exactly one is, the
      // type's own roundel or cross (value 1): a value that drew a fixed
      // roundel or cross would put one side's insignia on the other's
      // machines, and differ from the own look on those.
      EXPECT_EQ(looks.size(), 7u);
      if (byte == kInsigniaByte) {
        EXPECT_EQ(asOwn, 1);
        std::uint8_t one[6] = {};
        one[byte] = 1;
        EXPECT_EQ(Draw(shape, one), own) << "value 1 is not the type's own insignia";
      } else {
        EXPECT_LE(asOwn, 1);
      }
    }
    // Each byte paints a part of its own: no two bytes give the same picture.
    for (std::size_t a = 0; a < changed.size(); ++a)
      for (std::size_t b = a + 1; b < changed.size(); ++b) EXPECT_NE(changed[a], changed[b]) << a << " " << b;
  }
}

}  // namespace
