// What a pilot sees from the cockpit of each sample plane type, checked by
// properties that hold whatever the golden pictures say and whichever way
// the sky is drawn: in level flight the sky fills most of the top third,
// the ground shows in the band just below its far edge beside the nose,
// and the instruments lie inside the 640 x 480 view.
//
// SKYDUEL_VIEW_OUT=DIR writes each frame (NAME.pgm, palette indices) there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "3d/3dcom.h"
#include "3d/animdata.h"
#include "3d/items.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "common/goldenpgm.h"
#include "common/samplescene.h"
#include "graphics/polygon.h"
#include "graphics/span.h"
#include "H/bftypes.h"
#include "platform/displayheadless.h"
#include "shapefixture.h"
#include "../graphics/drawfixture.h"

namespace {

constexpr int W = 640, H = 480;

// The four cockpit shapes of each type: pass 0 in other modes and in mode
// 0, pass 1 in other modes and in mode 0.
struct CockpitType {
  const char* name;
  std::int16_t shapes[4];
};
const CockpitType TYPES[] = {
    {"dvii", {1, 2, 3, 4}},      {"spad", {5, 6, 7, 8}},         {"dr1", {9, 10, 11, 12}},
    {"camel", {13, 23, 22, 24}}, {"albatros", {14, 15, 16, 17}}, {"se5a", {18, 19, 20, 21}},
};

// The sky's colours: the haze and sky ramps of the sample palette (192 to
// 223), the 3-D background among them.
bool Sky(std::uint8_t c) { return c >= 192 && c <= 223; }

bool OuterColumn(int x) { return x < 100 || x >= W - 100; }

void Keep(const std::string& name, const std::vector<std::uint8_t>& pixels, int w, int h) {
  const char* dir = std::getenv("SKYDUEL_VIEW_OUT");
  if (dir && *dir) golden::WritePgm(std::string(dir) + "/" + name + ".pgm", w, h, pixels);
}

class CockpitViewTest : public SampleSceneTest {
 protected:
  // The level frame at noon from the player's seat in the given type, with
  // the cockpit (view mode 1) or without it (view mode 9, the same eye).
  std::vector<std::uint8_t> Frame(const CockpitType& t, bool cockpit, std::uint16_t roll = 0,
                                  std::uint16_t heading = 0) {
    Reopen();
    type = AircraftType{};
    type.shape = SHAPE_CAMEL;
    for (int i = 0; i < 4; ++i) type.cockpitShapes[i] = t.shapes[i];
    type.shadowShape = SHAPE_SHADOW;
    scene.Player()->type = &type;
    scene.Player()->Roll = roll;
    scene.Player()->Heading = heading;
    scene.SetEye(sample::Eye::Cockpit);
    if (!cockpit) {
      ViewSpec wanted{};
      wanted.ViewMode = 9;
      SetView(GameView, wanted);
    }
    scene.SetTimeOfDay(sample::NOON);
    scene.SettledFrame();
    return scene.Pixels();
  }

  AircraftType type{};
};

TEST_F(CockpitViewTest, LevelFlightShowsSkyAboveAndTheGroundBesideTheNose) {
  for (const CockpitType& t : TYPES) {
    SCOPED_TRACE(t.name);
    const std::vector<std::uint8_t> seen = Frame(t, true);
    const std::vector<std::uint8_t> world = Frame(t, false);
    Keep(std::string("cockpit_level_") + t.name, seen, W, H);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(W * H));
    ASSERT_EQ(world.size(), seen.size());
    auto at = [](const std::vector<std::uint8_t>& p, int x, int y) { return p[static_cast<std::size_t>(y * W + x)]; };

    // The upper wing and the struts leave most of the top third to the sky.
    int sky = 0;
    for (int y = 0; y < H / 3; ++y)
      for (int x = 0; x < W; ++x) sky += Sky(at(seen, x, y));
    EXPECT_GT(sky, W * H / 3 / 2) << "sky pixels in the top third";

    // Where the world alone shows the ground's far edge beside the nose: the
    // first row below the middle whose outer columns are mostly not sky.
    int edge = -1;
    for (int y = H / 2; y < H && edge < 0; ++y) {
      int ground = 0;
      for (int x = 0; x < W; ++x) ground += OuterColumn(x) && !Sky(at(world, x, y));
      if (ground > 100) edge = y;
    }
    ASSERT_GE(edge, 0) << "no ground below the horizon";
    ASSERT_LE(edge, H / 2 + 90) << "the ground begins far below the middle";
    // The band just below it is ground in the cockpit too: the rim and the
    // nose leave it open.
    int open = 0, band = 0;
    for (int y = edge; y < edge + 12; ++y)
      for (int x = 0; x < W; ++x) {
        if (!OuterColumn(x)) continue;
        ++band;
        open += at(seen, x, y) == at(world, x, y) && !Sky(at(seen, x, y));
      }
    EXPECT_GT(open, band * 4 / 5) << "the ground band below row " << edge << " is covered";

    // The cockpit does show: the nose below the middle and the panel at the
    // bottom differ from the world alone.
    int cockpit = 0;
    for (int y = H / 2; y < H; ++y)
      for (int x = W / 2 - 40; x < W / 2 + 40; ++x) cockpit += at(seen, x, y) != at(world, x, y);
    EXPECT_GT(cockpit, 80 * H / 4) << "the nose and the panel";
  }
}

TEST_F(CockpitViewTest, BankedTheHorizonTiltsBehindAFixedCockpit) {
  // Banked 45 degrees the world turns and the cockpit stays: the panel's
  // rows are the same as in level flight, the sky's are not.
  const CockpitType& t = TYPES[3];
  const std::vector<std::uint8_t> level = Frame(t, true), banked = Frame(t, true, 0x2000);
  Keep("cockpit_banked_camel", banked, W, H);
  int panelSame = 0, skyDiffers = 0;
  for (int x = 0; x < W; ++x) {
    panelSame +=
        level[static_cast<std::size_t>((H - 10) * W + x)] == banked[static_cast<std::size_t>((H - 10) * W + x)];
    skyDiffers +=
        level[static_cast<std::size_t>((H / 2 + 30) * W + x)] != banked[static_cast<std::size_t>((H / 2 + 30) * W + x)];
  }
  EXPECT_EQ(panelSame, W);
  EXPECT_GT(skyDiffers, W / 8);
}

// Looking ahead the compass card and the inclinometer show on whatever
// course the aircraft flies: they are hidden only when the view turns away
// from the nose, not when the aircraft turns away from north.
TEST_F(CockpitViewTest, TheInstrumentsShowOnEveryCourse) {
  constexpr std::uint8_t CARD = 136, BALL_WINDOW = 8;
  const CockpitType& t = TYPES[0];
  for (std::uint16_t heading : {0x0000, 0x2000, 0x3800, 0x4000, 0x8000, 0xB000, 0xE000}) {
    SCOPED_TRACE("heading " + std::to_string(heading));
    const std::vector<std::uint8_t> seen = Frame(t, true, 0, heading);
    const std::vector<std::uint8_t> world = Frame(t, false, 0, heading);
    ASSERT_EQ(seen.size(), world.size());
    int card = 0, ball = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i] == world[i]) continue;
      card += seen[i] == CARD;
      ball += seen[i] == BALL_WINDOW;
    }
    EXPECT_GT(card, 100) << "compass card";
    EXPECT_GT(ball, 100) << "inclinometer";
  }
}

// The instruments drawn alone into a canvas twice the view's size round the
// same projection: every pixel they set lies inside the 640 x 480 view.
class CockpitInstrumentsTest : public SampleDataTest {
 protected:
  static constexpr int CW = 2 * W, CH = 2 * H;

  void SetUp() override {
    SampleDataTest::SetUp();
    m.w.origin = m.pixels.data() + (CH / 2) * m.w.pitch + CW / 2;
    m.Clip(-CW / 2, -CH / 2, CW, CH);
    SetPolyWindow(PolyObj, m.w);
    SetPolyCulling(PolyObj, 1);
    Trans3D.SetProjectionScale(W);
    Transform3D::MakeRotationMatrix(0, 0, 0, matrix);
    ItemBaseInit(player);
    player.SetClassCode(ICC_AIR);
    player.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    player.Y = 30000;
    player.AnimData[97] = 120;  // the engine's speed
    scene.player = &player;
    scene.cockpitView = true;
  }
  void TearDown() override {
    FreeAnimData(player.AnimData);
    player.AnimData = nullptr;
    std::int16_t one = 1;
    SwapSpanDepth(m.w, &one);
    SetPolyCulling(PolyObj, 1);
    SampleDataTest::TearDown();
  }

  std::vector<std::uint8_t> Draw(int shape, std::uint16_t viewHeading) {
    std::fill(m.pixels.begin(), m.pixels.end(), 0);
    scene.viewHeading = viewHeading;
    node = ShapeNode{0, 0, 0, 0, 1000, &player, AllocAnimData(16), static_cast<std::uint16_t>(shape)};
    DrawShape(ShapeInterp, scene, m.w, node, matrix);
    return m.pixels;
  }

  MemoryWindow m{CW, CH};
  ShapeScene scene;
  Matrix3 matrix{};
  ShapeNode node{};
  AirItem player{};
};

TEST_F(CockpitInstrumentsTest, EveryTypesInstrumentsLieInsideTheView) {
  constexpr std::uint8_t CARD = 136, BALL_WINDOW = 8;
  for (const CockpitType& t : TYPES)
    for (int which : {0, 1}) {
      SCOPED_TRACE(std::string(t.name) + (which ? " mode 0" : ""));
      const int shape = t.shapes[which];
      const std::vector<std::uint8_t> shown = Draw(shape, 0);
      // Turned round past 80 degrees the instruments are not drawn.
      const std::vector<std::uint8_t> hidden = Draw(shape, 0x8000);
      int inside = 0, outside = 0, card = 0, ball = 0;
      for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) {
          const std::size_t i = static_cast<std::size_t>(y * CW + x);
          if (shown[i] == hidden[i]) continue;
          const bool in = x >= CW / 2 - W / 2 && x < CW / 2 + W / 2 && y >= CH / 2 - H / 2 && y < CH / 2 + H / 2;
          (in ? inside : outside) += 1;
          card += shown[i] == CARD;
          ball += shown[i] == BALL_WINDOW;
        }
      EXPECT_EQ(outside, 0) << "instrument pixels off the view";
      // Legible at 640 x 480: the card and the inclinometer a few thousand
      // pixels between them, the needles on top.
      EXPECT_GT(card, 600) << "compass card";
      EXPECT_GT(ball, 600) << "inclinometer";
      EXPECT_GT(inside, card + ball) << "needles";
    }
}

}  // namespace

// A needle is read from across the cockpit: turned by its value it sweeps
// through the dial's middle, from behind the centre to near the rim, and
// not a stub at the rim. Two readings of each dial differ by two needles'
// worth of pixels.
TEST_F(CockpitInstrumentsTest, EachDialsNeedleRunsThroughTheMiddleOfItsFace) {
  for (const CockpitType& t : TYPES) {
    SCOPED_TRACE(t.name);
    const int shape = t.shapes[0];
    struct Reading {
      const char* dial;
      void (*set)(AirItem&, bool);
    } readings[] = {
        {"engine", [](AirItem& a, bool high) { a.AnimData[97] = high ? 140 : 20; }},
        {"altimeter", [](AirItem& a, bool high) { a.Y = high ? 150000 : 0; }},
    };
    for (const Reading& r : readings) {
      SCOPED_TRACE(r.dial);
      r.set(player, false);
      const std::vector<std::uint8_t> low = Draw(shape, 0);
      r.set(player, true);
      const std::vector<std::uint8_t> high = Draw(shape, 0);
      int moved = 0, left = CW, right = -1, top = CH, bottom = -1;
      for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) {
          if (low[static_cast<std::size_t>(y * CW + x)] == high[static_cast<std::size_t>(y * CW + x)]) continue;
          ++moved;
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      // A needle of four units at the panel's distance is some 16 pixels
      // long at 640 x 480; the stub of its last unit only 4.
      EXPECT_GE(moved, 16) << "the needle barely moves";
      EXPECT_GE(std::max(right - left, bottom - top), 12) << "the needle's sweep is too small";
    }
    player.AnimData[97] = 120;
    player.Y = 30000;
  }
}

// In the cockpit views the player's shots leave from the cockpit's own
// launchers: every type's cockpit shapes of those views (modes 1 and 0)
// carry its two guns, as the aircraft's own first two launchers are.
TEST_F(CockpitInstrumentsTest, TheCockpitViewsCarryThePilotsGuns) {
  for (const CockpitType& t : TYPES)
    for (int which : {2, 3}) {
      SCOPED_TRACE(std::string(t.name) + " cockpit shape " + std::to_string(t.shapes[which]));
      ASSERT_TRUE(LoadShape(Shapes(), t.shapes[which]));
      for (int n : {0, 1}) {
        const std::uint8_t* gun = GetLauncherPos(t.shapes[which], n);
        ASSERT_NE(gun, nullptr) << "launcher " << n;
        EXPECT_EQ(gun[0] & 0xF0, 0) << "launcher " << n << " is no gun";
      }
    }
}
