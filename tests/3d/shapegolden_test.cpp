// Golden pictures of the sample shapes: each drawn by the software
// rasteriser into a small 8-bit window and compared byte for byte with the
// picture committed under golden/shapes/ (binary PGM, one grey level per
// palette index). A mismatch writes NAME.actual.pgm and NAME.diff.pgm (255
// where the pixels differ) into $SKYDUEL_GOLDEN_OUT, else the working
// directory; SKYDUEL_REGENERATE_GOLDEN=1 writes the expectations anew.
//
// Every picture also passes checks that no regeneration can hide: the
// colour at its centre, a colour that only a face turned away would give,
// and no pixel outside the projection of the shape's bounding box.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "3d/3dcom.h"
#include "3d/animdata.h"
#include "3d/animsetup.h"
#include "3d/items.h"
#include "3d/simlink.h"
#include "files/fileman.h"
#include "graphics/polygon.h"
#include "graphics/span.h"
#include "common/goldenpgm.h"
#include "shapefixture.h"
#include "../graphics/drawfixture.h"

namespace {

constexpr int WIDTH = 64, HEIGHT = 48;
constexpr int NONE = -1;

struct Golden {
  const char* name;
  const char* shows;  // what the picture shows
  int shape;
  std::int32_t distance;  // world units ahead of the eye
  std::uint16_t heading, pitch, roll;
  std::int32_t depth = 1000;  // the haze's depth
  bool destroyed = false;
  int frame = 0;           // of animated billboards
  int centre = NONE;       // the colour at the window's centre
  int absent = NONE;       // a colour only a face turned away would give
  int present = NONE;      // and one the picture must show
  bool boxed = true;       // the eye lies outside the shape
  std::int32_t below = 0;  // the shape's centre this far below the eye
};

// Colours by the sample sources: colour words are twice the palette index.
constexpr int TRIM_151 = 0x34 / 2;  // the biplane's nose, a face turned away from behind
constexpr int WING_151 = 0x90 / 2;
constexpr int BODY_151 = 0x12C / 2;
constexpr int WRECK_151 = 0x04 / 2;
constexpr int UNDERSIDE_37 = 0x110 / 2;
constexpr int ZENITH = 0x1A8 / 2, DUSK_ZENITH = 0x1E8 / 2;  // the sky's two programs
constexpr int COMPASS_CARD = 136, NEEDLE = 0x1E / 2;        // the white needles
// Billboard centres by their image maps: the fireball's frames 0 and 2, the
// smoke and puff discs.

// Headings: 0 turns the shape's nose away from the eye, 0x8000 towards it.
const Golden CASES[] = {
    // Looking at the nose from a little above the wings.
    {"biplane_front", "a biplane nose on, a little above its wings: cowling and both wings", 151, 800, 0x8000, 0, 0,
     1000, false, 0, TRIM_151, NONE, TRIM_151, true, 50},
    {"biplane_behind", "a biplane from behind: tail and wings, the nose hidden", 151, 800, 0, 0, 0, 1000, false, 0,
     NONE, TRIM_151, WING_151, true, 50},
    {"biplane_banked", "a biplane banked and pitched up, turned across the view", 151, 900, 0x5000, 0x0800, 0x1800},
    {"biplane_wreck", "a wrecked biplane from the side: the wreck, no wings", 151, 900, 0x4000, 0, 0, 1000, true, 0,
     WRECK_151, WING_151},
    {"biplane_hazed", "a biplane far off in the haze", 151, 900, 0x5000, 0x0800, 0, 300000, false, 0, NONE, BODY_151},
    {"cockpit_ahead", "the cockpit looking ahead: rim, cowling and the compass card", 1, 0, 0, 0, 0, 1000, false, 0,
     NONE, NONE, COMPASS_CARD, false},
    {"cockpit_mode0", "the other cockpit looking a little up: the dials' white needles", 2, 0, 0, 0x0C00, 0, 1000,
     false, 0, NONE, NONE, NEEDLE, false},
    {"hangar", "a hangar seen three-quarter on", 80, 3000, 0x9000, 0, 0},
    {"tent", "a tent from a corner", 81, 1500, 0x2000, 0, 0},
    {"windsock", "a windsock: the cone on its pole", 82, 1200, 0, 0, 0},
    {"depot", "a depot building side on", 83, 3000, 0x6000, 0, 0},
    {"bridge", "a bridge at an angle", 84, 3000, 0x3000, 0, 0},
    {"balloon", "an observation balloon: envelope over its basket", 85, 3000, 0x1000, 0, 0},
    {"church", "a church: nave and tower", 86, 3000, 0xA000, 0, 0},
    {"tree", "a tree", 87, 2500, 0, 0, 0},
    {"lorry", "a lorry three-quarter on", 90, 1200, 0x7000, 0, 0},
    {"staffcar", "a staff car three-quarter on", 91, 1200, 0x9000, 0, 0},
    {"fieldgun", "a field gun close by", 92, 600, 0x9000, 0, 0},
    {"sky", "the day sky from inside its dome: the zenith blue", 146, 0, 0, 0, 0, 1000, false, 0, NONE, DUSK_ZENITH,
     ZENITH, false},
    {"sky_dusk", "the dusk sky from inside its dome: the evening zenith", 146, 0, 0, 0, 0, 1000, true, 0, NONE, ZENITH,
     DUSK_ZENITH, false},
    {"shadow", "an aircraft's shadow on the ground below", 170, 1500, 0x2000, 0, 0, 1000, false, 0, NONE, NONE, NONE,
     true, 300},
    {"impact", "a shell's impact burst", 231, 400, 0x1000, 0x1000, 0},
    {"explosion_frame0", "an explosion's fireball, first frame", 25, 2000, 0, 0, 0, 1000, false, 0, 60},
    {"explosion_frame2", "an explosion's fireball, third frame", 25, 2000, 0, 0, 0, 1000, false, 2, 200},
    {"trailpuff", "a puff of trail smoke", 30, 400, 0, 0, 0, 1000, false, 0, 200},
    // The scrap's doped side (checks of 140 and 142) and its plain underside
    // (136): each view shows one of them only.
    {"fallpiece_top", "a falling scrap from above: its doped side", 37, 300, 0, 0xD000, 0, 1000, false, 0, NONE,
     UNDERSIDE_37, 140},
    {"fallpiece_under", "a falling scrap from below: its plain underside", 37, 300, 0, 0x3000, 0, 1000, false, 0, NONE,
     140, UNDERSIDE_37},
    {"scatter", "scattered debris", 38, 400, 0, 0, 0},
    {"bombblast", "a bomb's blast", 56, 2000, 0, 0, 0, 1000, false, 1},
    {"fragment", "a small fragment close by", 132, 100, 0x1000, 0, 0},
    {"puff", "a puff of anti-aircraft smoke", 135, 1000, 0, 0, 0, 1000, false, 0, 204},
};

std::string GoldenPath(const std::string& name) {
  return std::string(SKYDUEL_SOURCE_DIR) + "/tests/3d/golden/shapes/" + name + ".pgm";
}

class ShapeGoldenTest : public SampleDataTest {
 protected:
  void SetUp() override {
    SampleDataTest::SetUp();
    // The sample blend table gives the haze its shade tables; the span layer
    // keeps a pointer to it, so it lives as long as the program.
    static std::vector<std::uint8_t> blend;
    if (blend.empty()) {
      FileBlock block;
      OpenFileBlock(block, BLEND_TABLE_FILE);
      ASSERT_GE(block.Size(), 1 + BLEND_TABLE_BYTES);
      blend.assign(block.Bytes() + 1, block.Bytes() + 1 + BLEND_TABLE_BYTES);
    }
    SetBlendTable(blend.data());
    // Window coordinates run from the centre, as the frame's view window does.
    m.w.origin = m.pixels.data() + (HEIGHT / 2) * m.w.pitch + WIDTH / 2;
    m.Clip(-WIDTH / 2, -HEIGHT / 2, WIDTH, HEIGHT);
    SetPolyWindow(PolyObj, m.w);
    SetPolyCulling(PolyObj, 1);
    Trans3D.SetProjectionScale(m.w.width);
    Transform3D::MakeRotationMatrix(0, 0, 0, scene.view);
    ItemBaseInit(player);
    player.SetClassCode(ICC_AIR);
    player.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    // The instruments' readings: engine speed, height, card, ball.
    auto word = [&](int at, int v) {
      player.AnimData[at] = static_cast<std::uint8_t>(v);
      player.AnimData[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    word(97, 120);
    player.Y = 3050;
    word(101, 0x2000);
    word(111, 341 * 3);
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
    SetPolyCulling(PolyObj, 1);
    SampleDataTest::TearDown();
  }

  // Draws a case and returns its picture.
  std::vector<std::uint8_t> Draw(const Golden& g) {
    std::fill(m.pixels.begin(), m.pixels.end(), 0);
    std::int16_t one = 1;
    SwapSpanDepth(m.w, &one);
    FreeAnimData(item.AnimData);
    item = AirItem{};
    ItemBaseInit(item);
    item.SetClassCode(g.shape == 151 ? ICC_AIR : ICC_PLAIN);
    item.shape = static_cast<std::uint16_t>(g.shape);
    item.Heading = g.heading;
    item.AnimData = AllocAnimData(static_cast<std::size_t>(std::max(AnimDataSize(g.shape), 16)));
    if (g.destroyed) item.AnimData[0] = 0x18;
    if (g.shape == 151) {
      EXPECT_GE(AnimDataBytes(item.AnimData), 69u + std::size(markings)) << "room for the markings";
      if (AnimDataBytes(item.AnimData) >= 69u + std::size(markings))
        std::copy(std::begin(markings), std::end(markings), item.AnimData + 69);
    }
    // The counters step once before the program reads them.
    item.AnimData[1] = static_cast<std::uint8_t>((g.frame + 3) & 3);
    ShapeInterp.anim[25] = static_cast<std::uint8_t>((g.frame + 2) % 3);
    std::uint8_t* copy = AllocAnimData(16);
    copy[0] = item.AnimData[0];
    copy[1] = static_cast<std::uint8_t>(g.heading);  // turrets turn by their data
    copy[2] = static_cast<std::uint8_t>(g.heading >> 8);
    scene.cockpitView = g.shape <= 24;
    Transform3D::MakeMatrixHPR(g.heading, g.pitch, g.roll, matrix);
    Transform3D::MultiplyMatrix(matrix, scene.view);
    node = ShapeNode{0,
                     -g.below * 65536,
                     g.distance * 65536,
                     0,
                     g.depth,
                     g.shape <= 24 ? &player : &item,
                     copy,
                     static_cast<std::uint16_t>(g.shape)};
    const ShapeNode start = node;
    DrawShape(ShapeInterp, scene, m.w, node, matrix);
    box = BoxOnScreen(start, g.shape);
    return m.pixels;
  }

  struct Box {
    int left, top, right, bottom;
  };
  // The projection of the header's box round the node, in window pixels
  // from the top left.
  Box BoxOnScreen(const ShapeNode& n, int shape) {
    const ShapeHeader* h = GetShapeHeader(Shapes(), shape);
    Box b{WIDTH, HEIGHT, -1, -1};
    for (int i = 0; i < 8; ++i) {
      std::int32_t x = (i & 1 ? 16 : -16) * h->halfX, y = (i & 2 ? 16 : -16) * h->halfY,
                   z = (i & 4 ? 16 : -16) * h->halfZ;
      const int e = Trans3D.TransformPoint(matrix, x, y, z);
      std::int64_t vx = static_cast<std::int64_t>(x) << e, vy = static_cast<std::int64_t>(y) << e,
                   vz = static_cast<std::int64_t>(z) << e;
      vx += n.x;
      vy += n.y;
      vz += n.z;
      if (vz <= 0) return Box{-WIDTH, -HEIGHT, 2 * WIDTH, 2 * HEIGHT};
      std::int32_t sx, sy;
      Trans3D.ProjectToScreen(static_cast<std::int32_t>(vx), static_cast<std::int32_t>(vy),
                              static_cast<std::int32_t>(vz), sx, sy);
      b.left = std::min(b.left, sx + WIDTH / 2);
      b.right = std::max(b.right, sx + WIDTH / 2);
      b.top = std::min(b.top, sy + HEIGHT / 2);
      b.bottom = std::max(b.bottom, sy + HEIGHT / 2);
    }
    return b;
  }

  MemoryWindow m{WIDTH, HEIGHT};
  ShapeScene scene;
  Matrix3 matrix{};
  ShapeNode node{};
  AirItem player{}, item{};
  std::uint8_t markings[6] = {};  // the biplane's paints: wings, nose, tail, insignia, body, band
  Box box{};
};

TEST_F(ShapeGoldenTest, SampleShapesMatchTheirPictures) {
  for (const Golden& g : CASES) {
    SCOPED_TRACE(std::string(g.name) + ": " + g.shows);
    const std::vector<std::uint8_t> got = Draw(g);
    int drawn = 0;
    for (std::uint8_t p : got) drawn += p != 0;
    EXPECT_GT(drawn, 0) << "nothing drawn";

    // The checks that hold whatever the expectation says.
    const int centre = got[static_cast<std::size_t>((HEIGHT / 2) * WIDTH + WIDTH / 2)];
    if (g.centre != NONE) {
      EXPECT_EQ(centre, g.centre);
    }
    if (g.absent != NONE) {
      EXPECT_EQ(std::count(got.begin(), got.end(), g.absent), 0) << "a face turned away shows";
    }
    if (g.present != NONE) {
      EXPECT_GT(std::count(got.begin(), got.end(), g.present), 0);
    }
    if (g.boxed) {
      int outside = 0;
      for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
          if (got[static_cast<std::size_t>(y * WIDTH + x)] != 0 &&
              (x < box.left - 1 || x > box.right + 1 || y < box.top - 1 || y > box.bottom + 1))
            ++outside;
      EXPECT_EQ(outside, 0) << "pixels outside the box " << box.left << ".." << box.right << " x " << box.top << ".."
                            << box.bottom;
    }

    if (golden::Regenerating()) {
      EXPECT_TRUE(golden::WritePgm(GoldenPath(g.name), WIDTH, HEIGHT, got));
      continue;
    }
    std::vector<std::uint8_t> want;
    ASSERT_TRUE(golden::ReadPgm(GoldenPath(g.name), WIDTH, HEIGHT, want))
        << GoldenPath(g.name) << " (SKYDUEL_REGENERATE_GOLDEN=1 makes it)";
    if (got != want) {
      std::vector<std::uint8_t> diff(got.size());
      int differ = 0;
      for (std::size_t i = 0; i < got.size(); ++i) {
        diff[i] = got[i] == want[i] ? 0 : 255;
        differ += got[i] != want[i];
      }
      golden::WritePgm(golden::OutputPath(g.name, "actual"), WIDTH, HEIGHT, got);
      golden::WritePgm(golden::OutputPath(g.name, "diff"), WIDTH, HEIGHT, diff);
      ADD_FAILURE() << differ << " pixels differ; wrote " << golden::OutputPath(g.name, "actual") << " and "
                    << golden::OutputPath(g.name, "diff");
    }
  }
}

// The wings are seen from above and from below alike: a face turned away
// from the eye is not drawn, so each wing needs one for either side (the
// struts alone, drawn in the wings' colour, give a few dozen pixels).
TEST_F(ShapeGoldenTest, TheWingsShowFromAboveAndFromBelow) {
  const struct {
    const char* what;
    std::int32_t below;  // the aircraft's centre below the eye
  } views[] = {{"from above", 300}, {"from below", -300}};
  for (const auto& v : views) {
    SCOPED_TRACE(v.what);
    const Golden g{"wings", v.what, 151, 800, 0x6000, 0, 0, 1000, false, 0, NONE, NONE, NONE, true, v.below};
    const std::vector<std::uint8_t> got = Draw(g);
    EXPECT_GT(std::count(got.begin(), got.end(), WING_151), WIDTH * HEIGHT / 50) << "the wings' colour";
  }
}

// An eye behind the aircraft and between its wings' planes, as the outside
// view has it in a banked turn: the upper wing is seen from below and the
// lower from above at once. The planes share one vanishing line through the
// centre of the view; the upper wing lies wholly on one side of it, the lower
// on the other, and each must show there. The tailplane, between the wings
// in height, is painted apart; the struts crossing the line give a few pixels.
TEST_F(ShapeGoldenTest, BothWingsShowFromBetweenTheirPlanes) {
  const struct {
    const char* what;
    std::int32_t below;  // the aircraft's centre below the eye
    std::uint16_t roll;
  } views[] = {
      {"level, the eye nearer the lower wing", 50, 0},
      {"level, the eye nearer the upper wing", 120, 0},
      {"banked 43 degrees", 80, 0x1E90},
      {"banked 43 degrees the other way", 80, 0xE170},
  };
  markings[2] = 4;  // a green tail
  for (const auto& v : views) {
    SCOPED_TRACE(v.what);
    const Golden g{"wings", v.what, 151, 500, 0, 0, v.roll, 1000, false, 0, NONE, NONE, NONE, false, v.below};
    const std::vector<std::uint8_t> got = Draw(g);
    // The image of the span through the centre is the vanishing line; the
    // side the wings' upright points to is the upper wing's.
    auto screenOf = [&](std::int32_t x, std::int32_t y, std::int32_t& sx, std::int32_t& sy) {
      std::int32_t z = 0;
      const int e = Trans3D.TransformPoint(matrix, x, y, z);
      Trans3D.ProjectToScreen(static_cast<std::int32_t>((static_cast<std::int64_t>(x) << e) >> 6),
                              static_cast<std::int32_t>((static_cast<std::int64_t>(y) << e) >> 6), 1000 << 16, sx, sy);
    };
    std::int32_t cx = 0, cy = 0, sx = 0, sy = 0, ux = 0, uy = 0;
    Trans3D.ProjectToScreen(0, 0, 1000 << 16, cx, cy);
    screenOf(16384, 0, sx, sy);
    screenOf(0, 16384, ux, uy);
    const auto side = [&](std::int64_t px, std::int64_t py) {
      return static_cast<std::int64_t>(sx - cx) * (py - cy) - static_cast<std::int64_t>(sy - cy) * (px - cx);
    };
    const std::int64_t up = side(ux, uy);
    ASSERT_NE(up, 0);
    int upper = 0, lower = 0;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x) {
        if (got[static_cast<std::size_t>(y * WIDTH + x)] != WING_151) continue;
        const std::int64_t s = side(x - WIDTH / 2, y - HEIGHT / 2);
        if (s != 0) ++((s > 0) == (up > 0) ? upper : lower);
      }
    EXPECT_GT(upper, WIDTH * HEIGHT / 40) << "the upper wing's underside";
    EXPECT_GT(lower, WIDTH * HEIGHT / 40) << "the lower wing's upper side";
  }
}

TEST_F(ShapeGoldenTest, TranslucentFireballMixesOnlyWithTheOption) {
  // The fireball over a painted background: opaque without the option,
  // each texel mixed with what lies under it through the blend table with it.
  const Golden fireball{"explosion", "an explosion's fireball", 25, 2000, 0, 0, 0};
  const std::vector<std::uint8_t> plain = Draw(fireball);
  auto over = [&](std::uint16_t options) {
    scene.optionFlags = options;
    std::fill(m.pixels.begin(), m.pixels.end(), 0);
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x) m.pixels[static_cast<std::size_t>(y * WIDTH + x)] = 100;
    std::uint8_t* copy = AllocAnimData(16);
    node = ShapeNode{0, 0, 2000 * 65536, 0, 1000, &item, copy, 25};
    item.AnimData[1] = 3;  // frame 0 after the step
    Transform3D::MakeRotationMatrix(0, 0, 0, matrix);
    DrawShape(ShapeInterp, scene, m.w, node, matrix);
    return m.pixels;
  };
  const std::vector<std::uint8_t> opaque = over(0), seeThrough = over(0x400);
  EXPECT_EQ(Spans.translucent, 0);  // turned off after the draw
  const std::size_t centre = (HEIGHT / 2) * WIDTH + WIDTH / 2;
  const std::uint8_t texel = plain[centre];
  ASSERT_NE(texel, 0);
  EXPECT_EQ(opaque[centre], texel);
  const std::uint8_t* blend = Spans.blendTable;
  ASSERT_NE(blend, nullptr);
  const std::uint8_t a = blend[texel * 256 + 100], b = blend[100 * 256 + texel];
  EXPECT_TRUE(seeThrough[centre] == a || seeThrough[centre] == b) << int(seeThrough[centre]);
  EXPECT_NE(seeThrough, opaque);
  // Outside the fireball the background stays.
  EXPECT_EQ(seeThrough[0], 100);
}

}  // namespace
