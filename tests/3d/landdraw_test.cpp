// Terrain drawing: the rings chosen by height, the distances and the fog
// factor, the seams between rings, the innermost piece, the bounded work
// buffer, a whole frame's landscape stages in software, and the grids handed
// to a recording renderer.
#include "landfixture.h"

namespace {

class TerrainTest : public LandDrawTest {
 protected:
  static constexpr std::int32_t EX = BX0 + 50 * 0x20000 + 0x10000, EZ = BZ0 + 50 * 0x20000 + 0x10000;

  // Sets the Alt data cache sample under (x, z), as the drawing reads it.
  static void SetSample(std::int32_t x, std::int32_t z, int sample) {
    LandScap& sc = LANDSCAP;
    AllocAltDataCache(sc);
    const int w = 1 << (sc.altData[0] >> 4), h = 1 << (sc.altData[0] & 15);
    const int col = (static_cast<std::uint32_t>(x) >> 12) & (w - 1);
    const int row = ((0x7FFFFFFFu - static_cast<std::uint32_t>(z)) >> 12) & (h - 1);
    sc.altData[1 + row * w + col] = static_cast<std::uint8_t>(sample);
  }

  static std::int32_t Ground(const LandScap& s, std::int32_t x, std::int32_t z) {
    return AltHeight(s, x, static_cast<std::int32_t>(0x7FFFFFFF - z));
  }

  void Eye(std::int32_t x, std::int32_t y, std::int32_t z) {
    LandScap& sc = LANDSCAP;
    sc.eyeX = x;
    sc.eyeY = y;
    sc.eyeZ = z;
    sc.view = &view_;
    sc.window = &m_.w;
  }
};

TEST_F(TerrainTest, RingsFollowTheHeightAboveGroundAndTheCloud) {
  // Below 60960 the ground here reads 0; higher up the ground query gives 15250.
  const struct {
    int weather;
    std::int32_t y;
    int terrain, cloud;
  } cases[] = {
      {1, 33332, 0, 4},          {1, 33333, 1, 3},          {1, 15250 + 166665, 2, 2},
      {1, 15250 + 166666, 3, 1}, {1, 333332, 1, 1},  // at the base: the distance above it is 0
      {0, 166666 + 33332, 1, 1}, {0, 166666 + 83333, 3, 3}, {0, 366666, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    MissionRec.Set16(MR_WEATHER, static_cast<std::uint32_t>(c.weather));
    Eye(EX, c.y, EZ);
    SetLandscapeDetail(LANDSCAP);
    EXPECT_EQ(LANDSCAP.firstTerrainRing, c.terrain);
    EXPECT_EQ(LANDSCAP.firstCloudRing, c.cloud);
    EXPECT_EQ(LANDSCAP.lastRing, 4);
  }
  // An eye at the cloud base draws the terrain; one unit above, none.
  MissionRec.Set16(MR_WEATHER, 1);
  for (const std::int32_t y : {333332, 333333}) {
    Eye(EX, y, EZ);
    ResetDrawTree(tree_);
    SetLandscapeDetail(LANDSCAP);
    DrawTerrain(LANDSCAP);
    EXPECT_EQ(Nodes(DN_TERRAIN).empty(), y == 333333) << y;
  }
}

TEST_F(TerrainTest, DistancesAndTheFogFactor) {
  Eye(EX, 1000, EZ);
  SetLandscapeDetail(LANDSCAP);
  LandScap& sc = LANDSCAP;
  EXPECT_EQ(sc.farDistance, 262144);
  EXPECT_EQ(sc.fogNear, 197108);  // F - F/4, then half the way up by eye Y / 2
  EXPECT_EQ(sc.fogFar, 262487);   // H(F, eye Y)

  const struct {
    std::int32_t n, f, depth;
    int fog;
  } cases[] = {
      {262144, 524288, 262144, 0},      {262144, 524288, 0, -255},     {262144, 524288, -1, -255},
      {262144, 524288, 524288, 255},    {262144, 524288, 524289, 255}, {262144, 524288, 393216, 128},
      {262144, 524288, 131072, -128},   {0, 0x10000000, 0x900000, 9},  // a difference past 0x7FFFFE
      {0, 0x7FFFFFFF, 0x7FFFFFFF, 255},
  };
  for (const auto& c : cases) {
    sc.fogNear = c.n;
    sc.fogFar = c.f;
    EXPECT_EQ(FogFactor(sc, c.depth), c.fog) << c.n << " " << c.f << " " << c.depth;
  }
}

TEST_F(TerrainTest, SeamVerticesTakeTheirNeighboursMeanAndAreRaised) {
  // Heights 10, plus 10 at odd multiples of 4096 in X, plus 4 at odd ones in Z.
  const std::int32_t X0 = EX & ~0xFFFF, Z0 = EZ & ~0xFFFF;
  for (int j = -2; j <= 8; j++)
    for (int k = -2; k <= 8; k++) SetSample(X0 + j * 4096, Z0 + k * 4096, 10 + (j & 1) * 10 + (k & 1) * 4);
  Eye(EX, 40000, EZ);
  LandScap& sc = LANDSCAP;
  const struct {
    std::int32_t x0, z0;
    std::uint8_t seams;
    int j, k, delta;
  } cases[] = {
      {X0, Z0, 4, 1, 0, 1280},  // first row, odd X: the mean of 10 and 10, raised 2560
      {X0, Z0, 4, 2, 0, 2560},  // even: only raised
      {X0, Z0, 4, 1, 1, 0},     // off the flagged side
      {X0, Z0, 8, 0, 1, 2048},  // first column, odd Z: 1280 for 1792, raised
      {X0, Z0, 8, 0, 2, 2560},
      {X0, Z0, 12, 0, 0, 2560},               // a corner at even multiples
      {X0 + 4096, Z0 + 4096, 12, 0, 0, 768},  // at odd ones: the diagonal neighbours' mean
      {X0, Z0, 2, 4, 1, 2048},                // last column
      {X0, Z0, 1, 1, 4, 1280},                // last row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.seams) << " " << c.j << "," << c.k);
    const LandRect r{c.x0, c.z0, 4 * 4096, 4 * 4096, c.seams};
    LandGrid seam, plain;
    ResetLandWorkBuffer(sc);
    ASSERT_TRUE(BuildLandGrid(sc, r, 4096, 8, Ground, 0, true, &seam));
    ASSERT_TRUE(BuildLandGrid(sc, r, 4096, 8, Ground, 0, false, &plain));
    const int i = c.k * seam.columns + c.j;
    // Shift 8: a stored unit is 1/256 of a world unit.
    const std::int32_t delta = (seam.v[i].y - plain.v[i].y) / 256;
    EXPECT_NEAR(delta, c.delta, 2);
    EXPECT_EQ(std::int32_t{seam.v[i].x}, std::int32_t{plain.v[i].x});
  }
}

TEST_F(TerrainTest, TheInnermostPieceKeepsCellsTheQuadTestDrops) {
  Eye(EX, 2000, EZ);
  LandScap& sc = LANDSCAP;
  LandLive = 1;  // no block reads for the ground query
  SetLandscapeDetail(sc);
  ASSERT_EQ(sc.firstTerrainRing, 0);
  sc.lastRing = 0;
  DrawTerrain(sc);
  const std::vector<DrawNode*> inner = Nodes(DN_TERRAIN);
  int outside = 0;
  for (DrawNode* n : inner) {
    const LandQuad& q = *NodeQuad(*n);
    outside += !QuadVisible(sc, *q.k[0], *q.k[1], *q.k[2], *q.k[3]);
    std::int32_t depth = q.k[0]->z;  // the fields are packed: read them by value
    for (const LandVertex* v : q.k) depth = v->z > depth ? std::int32_t{v->z} : depth;
    EXPECT_GE(depth, 0x10000 >> q.k[0]->e);
  }
  EXPECT_GT(outside, 0);
  EXPECT_LT(inner.size(), 256u);  // cells wholly behind the eye are not kept
  // The next ring's pieces keep only the cells in view.
  ResetDrawTree(tree_);
  ResetLandWorkBuffer(sc);
  sc.lastRing = 1;
  DrawTerrain(sc);
  const std::vector<DrawNode*> both = Nodes(DN_TERRAIN);
  ASSERT_GT(both.size(), inner.size());
  for (std::size_t i = inner.size(); i < both.size(); i++) {
    const LandQuad& q = *NodeQuad(*both[i]);
    EXPECT_TRUE(QuadVisible(sc, *q.k[0], *q.k[1], *q.k[2], *q.k[3])) << i;
  }
}

TEST_F(TerrainTest, PiecesThatDoNotFitTheWorkBufferAreSkippedAndCounted) {
  // Room for the first ring's 17 x 17 vertices and little more.
  std::vector<std::uint8_t> small(300 * sizeof(LandVertex));
  SetLandWorkBuffer(LANDSCAP, small.data(), small.data() + small.size());
  LandLive = 1;
  Frame(EX, 2000, EZ);
  LandScap& sc = LANDSCAP;
  EXPECT_GT(sc.skippedPieces, 0) << Nodes(DN_TERRAIN).size() << " " << (sc.workCursor - sc.workBase);
  for (DrawNode* n : Nodes(DN_TERRAIN))
    for (LandVertex* v : NodeQuad(*n)->k) {
      EXPECT_GE(reinterpret_cast<std::uint8_t*>(v), small.data());
      EXPECT_LE(reinterpret_cast<std::uint8_t*>(v + 1), small.data() + small.size());
    }
  // Each frame starts from an empty buffer again.
  const std::int32_t skipped = sc.skippedPieces;
  Frame(EX, 2000, EZ);
  EXPECT_EQ(sc.skippedPieces, skipped);
}

TEST_F(TerrainTest, AFrameDrawsItsGroundSkyAndTilesInSoftware) {
  // Block (50, 50): the high-Z half colour 0x26, the low-Z half 0x31.
  std::vector<std::uint8_t> ops(mkland::MAPBYTES);
  for (int i = 0; i < mkland::MAPBYTES; i++) ops[i] = i / 257 < 128 ? 150 : 161;
  std::uint8_t heights[35 * 35];
  std::fill(std::begin(heights), std::end(heights), 1);
  std::string block;
  ASSERT_TRUE(mkland::EncodeBlock(heights, ops, &block));
  PutRegionB(50, 50, block);
  ResetLandStream(LANDSTREAM);
  FillStreamWindow(LANDSTREAM, EX, EZ, 0);
  LandLive = 1;
  // Looking ahead, pitched a little toward the ground, from 1000 over the
  // middle of the block.
  Frame(EX, 1000, EZ, 0, 0x600);
  EXPECT_EQ(At(W / 2, H - 1), 0x26);
  EXPECT_NE(At(W / 2, 0), 0);  // the horizon or the cloud base above
  EXPECT_FALSE(LANDSTREAM.tilesInUse);
  EXPECT_EQ(LANDSCAP.skippedPieces, 0);
  EXPECT_EQ(LANDSCAP.skippedQuads, 0);
  // Turned round, the low-Z half lies ahead.
  Frame(EX, 1000, EZ, 0x8000, 0x600);
  EXPECT_EQ(At(W / 2, H - 1), 0x31);
}

TEST_F(TerrainTest, TheRendererGetsGridsFromRingTwoUnlessTheFinestAreAllowed) {
  ResetLandStream(LANDSTREAM);
  Record();
  LandLive = 1;
  Frame(EX, 1000, EZ);  // the first frame still measures with the software table
  rec_.calls.clear();
  rec_.grids.clear();
  Frame(EX, 1000, EZ);
  LandScap& sc = LANDSCAP;
  EXPECT_EQ(sc.farDistance, 235929);
  EXPECT_EQ(sc.lastRing, 5);
  ASSERT_NE(rec_.Last("upload"), nullptr);
  EXPECT_EQ(rec_.Last("upload")->a, EX);
  ASSERT_NE(rec_.Last("depth"), nullptr);
  EXPECT_EQ(rec_.Last("depth")->a, sc.viewFar);
  EXPECT_GE(rec_.Count("clear"), 1);
  ASSERT_GE(rec_.Count("grid"), 1);
  for (const RendererCall& c : rec_.calls) {
    if (c.what != "grid") continue;
    EXPECT_GE(c.a, 2);
    EXPECT_LE(c.a, 5);
    EXPECT_LE(c.b * c.c, 81);
  }
  // Ring 2 is the first: one square, its texels from its own corner, 32 a cell.
  const std::vector<LandVertex> first = rec_.grids.front();
  const auto firstGrid =
      std::find_if(rec_.calls.begin(), rec_.calls.end(), [](const RendererCall& c) { return c.what == "grid"; });
  EXPECT_EQ(firstGrid->a, 2);
  EXPECT_EQ(firstGrid->b, 9);
  EXPECT_EQ(std::int32_t{first[0].tileX}, 0);
  EXPECT_EQ(std::int32_t{first[0].tileZ}, 0);
  EXPECT_EQ(std::int32_t{first[8].tileX}, 256);
  EXPECT_EQ(std::int32_t{first[80].tileZ}, 256);
  EXPECT_EQ(rec_.Count("init"), 0);

  // With option bit 1 the finest rings come too, behind the eye as well.
  Settings.optionFlags |= 1u << 25;
  rec_.calls.clear();
  Frame(EX, 1000, EZ, 0x8000);
  int fine = 0;
  for (const RendererCall& c : rec_.calls) fine += c.what == "grid" && c.a <= 2;
  EXPECT_EQ(fine, 1 + 8 + 8);

  // The renderer's answer to the eye exchange moves the squares.
  rec_.calls.clear();
  rec_.grids.clear();
  Settings.optionFlags &= ~(1u << 25);
  rec_.answer = true;
  rec_.answerX = EX + 0x8000;
  rec_.answerZ = EZ;
  Frame(EX, 1000, EZ);
  ASSERT_NE(rec_.Last("eye"), nullptr);
  EXPECT_EQ(rec_.Last("eye")->a, EX);
  ASSERT_FALSE(rec_.grids.empty());
  const LandVertex& moved = rec_.grids.front()[0];
  EXPECT_NEAR(static_cast<double>(moved.x >> (16 - moved.e)) - static_cast<double>(first[0].x >> (16 - first[0].e)),
              32768.0, 64.0);

  // Above the cloud: no terrain, the render states set up all the same.
  rec_.calls.clear();
  Frame(EX, 400000, EZ);
  EXPECT_EQ(rec_.Count("grid"), 0);
  EXPECT_EQ(rec_.Count("init"), 1);
}

TEST_F(TerrainTest, DetailKeyRaisesTheOptionsThenTheShadeWord) {
  SettingsRecord s{};
  s.optionValue51 = 1;
  const struct {
    std::uint32_t before;
    std::uint16_t shade;
    std::uint32_t after;
    std::uint16_t shadeAfter;
  } cases[] = {
      {0, 1, 0x40000000u, 1},
      {0x40000000u, 1, 0x60000000u, 1},
      {0x7F000000u, 1, 0x7F000000u, 0},  // all seven set: the shade word drops
      {0xFF000010u, 0, 0x00000010u, 2},  // below 0: back to 2, the options cleared
  };
  for (const auto& c : cases) {
    s.optionFlags = c.before;
    s.optionValue51 = c.shade;
    RaiseLandscapeDetail(s);
    EXPECT_EQ(std::uint32_t{s.optionFlags}, c.after) << std::hex << c.before;
    EXPECT_EQ(std::uint16_t{s.optionValue51}, c.shadeAfter);
  }
}

}  // namespace
