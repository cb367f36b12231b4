// The cloud layer's fog level and faces, the horizon, and the screen tints.
#include "landfixture.h"

namespace {

class SkyTest : public LandDrawTest {
 protected:
  static constexpr std::int32_t EX = BX0 + 50 * 0x20000 + 0x10000, EZ = BZ0 + 50 * 0x20000 + 0x10000;
  static constexpr std::int32_t BASE = 333332;
  static constexpr std::int32_t TOP = BASE + CLOUD_THICKNESS + CLOUD_BUMP * 128;
  // Above the cloud the top under the eye is measured as the mean of its
  // corners, each taken a quarter at a time.
  static constexpr std::int32_t TOP_MEASURED = TOP & ~3;

  void SetUp() override {
    LandDrawTest::SetUp();
    LandLive = 1;
  }
};

TEST_F(SkyTest, FogLevelNearTheCloudAndInsideIt) {
  const struct {
    std::int32_t y;
    int level;
    bool inside;
  } cases[] = {
      {BASE - 4096, 0, false},
      {BASE - 4095, 1, false},
      {BASE, 16, false},
      {BASE + 1, 11, true},
      {TOP - 1, 11, true},
      {TOP_MEASURED + 4095, 1, false},
      {TOP_MEASURED + 4096, 0, false},
  };
  Settings.optionFlags = 1u << 27;  // textured clouds
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    Spans.shadeLevel = 0;
    Frame(EX, c.y, EZ);
    EXPECT_EQ(Spans.shadeLevel, c.level);
    EXPECT_EQ(LANDSCAP.inCloud != 0, c.inside);
    EXPECT_EQ(LANDSCAP.cloudTexture != 0, !c.inside);
    EXPECT_EQ(LANDSCAP.cloudHeight, BASE);  // put back after the top
  }
}

TEST_F(SkyTest, InsideTheCloudBothFacesAreFlatCloudColour) {
  const std::int32_t y = BASE + 3000;
  ResetDrawTree(tree_);
  Transform3D::MakeRotationMatrix(0, 0, 0, view_);
  DrawLandscape(LANDSCAP, m_.w, view_, EX, y, EZ, 0, 0);
  ASSERT_TRUE(LANDSCAP.inCloud);
  EXPECT_FALSE(Nodes(DN_CLOUD_TOP).empty());
  EXPECT_FALSE(Nodes(DN_CLOUD_BOTTOM).empty());
  const std::int32_t fogNear = LANDSCAP.fogNear, fogFar = LANDSCAP.fogFar;
  WalkDrawTree(tree_, m_.w);
  EXPECT_GT(Pixels(CLOUD_COLOUR), W * H / 2);
  // The cloud nodes measure fog by their own range and give the terrain's back.
  EXPECT_EQ(LANDSCAP.fogNear, fogNear);
  EXPECT_EQ(LANDSCAP.fogFar, fogFar);
}

TEST_F(SkyTest, RendererFogInsideTheCloudIsEightTimesFartherInWhite) {
  ResetLandStream(LANDSTREAM);
  Record();
  Frame(EX, BASE + 3000, EZ);
  ASSERT_TRUE(LANDSCAP.inCloud);
  const RendererCall* fog = rec_.Last("fog");
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(fog->a, 15);
  EXPECT_EQ(fog->b, LANDSCAP.cloudShadeNear * 8);
  EXPECT_EQ(fog->c, LANDSCAP.cloudShadeFar * 8);
  // Below the cloud, the horizon colour at the plain distances.
  rec_.calls.clear();
  Frame(EX, 1000, EZ);
  Frame(EX, 1000, EZ);
  fog = rec_.Last("fog");
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(fog->a, HORIZON_COLOUR);
  EXPECT_EQ(fog->c, LANDSCAP.cloudShadeFar);
  // The approach fog goes to the renderer as colour 5.
  rec_.calls.clear();
  Frame(EX, BASE - 100, EZ);
  const RendererCall* level = rec_.Last("tint");
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->a, 5);
  EXPECT_EQ(level->b, 16);
}

TEST_F(SkyTest, HorizonCoversTheFarDistanceAndIsLeftOutAboveTheCloudsWithARenderer) {
  LandScap& sc = LANDSCAP;
  // Software: the strips fill the view between the ground and the cloud in
  // every direction.
  for (const std::uint16_t heading : {0, 0x4000, 0x8000, 0xC000}) {
    SCOPED_TRACE(heading);
    std::fill(m_.pixels.begin(), m_.pixels.end(), 0);
    Frame(EX, 1000, EZ, heading);
    EXPECT_EQ(At(W / 2, H / 2 - 2), HORIZON_COLOUR);
  }
  ResetLandStream(LANDSTREAM);
  Record();
  const struct {
    int weather;
    std::int32_t y;
    bool drawn;
  } cases[] = {
      {0, 333332, true},  {0, 333333, false}, {1, 100000, true},
      {1, 200000, false}, {1, 499998, true},  {1, 499999, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    MissionRec.Set16(MR_WEATHER, static_cast<std::uint32_t>(c.weather));
    Frame(EX, c.y, EZ);  // sets the distances and the mission's cloud
    std::fill(m_.pixels.begin(), m_.pixels.end(), 0);
    rec_.calls.clear();
    sc.view = &view_;
    DrawHorizon(sc);
    EXPECT_EQ(Pixels(HORIZON_COLOUR) > 0, c.drawn);
    EXPECT_EQ(rec_.Count("clear"), c.drawn ? 0 : 1);
    ASSERT_GE(rec_.calls.size(), 5u);
    EXPECT_EQ(rec_.calls[0].what, "mode");
    EXPECT_EQ(rec_.calls[0].a, 0);
    EXPECT_EQ(rec_.calls.back().what, "option");
    EXPECT_EQ(rec_.calls.back().a, 1);
  }
}

TEST_F(SkyTest, HazeBandShadeByHeight) {
  Settings.optionFlags = 1u << 26;  // the haze band
  ResetDrawTree(tree_);
  int drawn = 0;
  // Below 166667 the band is unshaded; up to 266667 it fades; above, none.
  for (const std::int32_t y : {1000, 200000, 270000}) {
    SCOPED_TRACE(y);
    // High up the view is pitched toward the band below the horizon.
    const auto pitch = static_cast<std::uint16_t>(y > 100000 ? 0x1000 : 0);
    Frame(EX, y, EZ, 0, pitch);
    // Drawn on its own: high up the terrain covers it in the frame.
    std::fill(m_.pixels.begin(), m_.pixels.end(), 0);
    ResetDrawTree(tree_);
    LANDSCAP.view = &view_;
    DrawHorizon(LANDSCAP);
    const int band = Pixels(0x93);
    if (y < 266667) {
      EXPECT_GT(band, 0);
      drawn++;
    } else {
      EXPECT_EQ(band, 0);
    }
  }
  EXPECT_EQ(drawn, 2);
}

struct TintCase {
  const char* what;
  std::int32_t tint[3];
  bool player;
  std::int32_t load;
  std::uint8_t killed, centre;
  std::uint16_t bits;
  std::int32_t after[3];
  int colour;  // the renderer's tint colour, -1: none set
  int level;
};

AirItem tintPlayer{};
AirItem* TintPlayer() { return &tintPlayer; }

TEST_F(SkyTest, TintCountersAndTheTintShown) {
  const TintCase cases[] = {
      {"tint 0 stops at 512", {512, 0, 0}, true, 61, 0, 0, 0x40, {512, 0, 0}, 0, 32},
      {"and at 0", {0, 0, 0}, true, 60, 0, 0, 0x40, {0, 0, 0}, -1, 0},
      {"tint 1 drops at once", {0, 40, 0}, true, 0, 0, 0, 0, {0, 0, 0}, -1, 0},
      {"tint 1 counts up", {0, 40, 0}, true, 0, 1, 0, 0, {0, 41, 0}, 4, 2},
      {"tint 2 counts down", {0, 0, 40}, false, 0, 0, 0, 0x80, {0, 0, 39}, 15, 2},
      {"tint 2 alone without its bit", {0, 0, 40}, false, 0, 0, 1, 0, {0, 0, 41}, -1, 0},
      {"tint 0 without bit 6: tint 1", {100, 20, 0}, true, 61, 0, 0, 0x80, {101, 20, 0}, 4, 1},
      {"tint 0 without bit 6: tint 2", {100, 0, 50}, false, 0, 0, 1, 0x80, {100, 0, 51}, 15, 3},
      {"tint 0 with bit 6", {100, 0, 50}, false, 0, 0, 1, 0xC0, {100, 0, 51}, 0, 6},
  };
  ResetLandStream(LANDSTREAM);
  Record();
  LandScap& sc = LANDSCAP;
  sc.window = &m_.w;
  for (const TintCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 3; i++) sc.tint[i] = c.tint[i];
    tintPlayer.loadFactor = c.load;
    tintPlayer.pilotKilled = c.killed;
    ShapeInterp.centreInView = c.centre;
    Settings.optionBits16 = c.bits;
    SimLinkHooks hooks = DefaultSimLinkHooks();
    if (c.player) hooks.playerAircraft = TintPlayer;
    SetSimLinkHooks(hooks);
    rec_.calls.clear();
    const bool active = ScreenTint(sc);
    for (int i = 0; i < 3; i++) EXPECT_EQ(sc.tint[i], c.after[i]) << i;
    EXPECT_EQ(active, c.after[0] || c.after[1] || c.after[2]);
    const RendererCall* tint = rec_.Last("tint");
    if (c.colour < 0) {
      EXPECT_EQ(tint, nullptr);
    } else {
      ASSERT_NE(tint, nullptr);
      EXPECT_EQ(tint->a, c.colour);
      EXPECT_EQ(tint->b, c.level);
    }
  }
  ShapeInterp.centreInView = 0;
}

TEST_F(SkyTest, TintLevelsAndThePausedClock) {
  const struct {
    std::int32_t counter;
    int software, renderer;
  } levels[] = {{0, 0, 0}, {15, 0, 0}, {16, 0, 1}, {31, 0, 1}, {32, 1, 2}, {511, 15, 31}, {512, 16, 32}};
  for (const auto& l : levels) {
    EXPECT_EQ(SoftwareTintLevel(l.counter), l.software) << l.counter;
    EXPECT_EQ(RendererTintLevel(l.counter), l.renderer) << l.counter;
  }
  // In 8 bits the level darkens the palette: a small counter shows nothing.
  LandScap& sc = LANDSCAP;
  sc.window = &m_.w;
  Settings.optionBits16 = 0x80;
  ShapeInterp.centreInView = 1;
  sc.tint[2] = 30;
  Spans.shadeLevel = 0;
  EXPECT_TRUE(ScreenTint(sc));
  EXPECT_EQ(Spans.shadeLevel, 0);
  sc.tint[2] = 200;
  EXPECT_TRUE(ScreenTint(sc));
  EXPECT_EQ(Spans.shadeLevel, 6);
  // While the clock is paused the counters stand still.
  Clock.paused = 1;
  Frame(EX, 1000, EZ);
  EXPECT_EQ(sc.tint[2], 201);
  Clock.paused = 0;
  ShapeInterp.centreInView = 0;
}

}  // namespace
