// Tiles: derivation from the decoded block, the parent and blank answers,
// the request pool, LRU replacement and the per-frame time budget.
#include "landfixture.h"

namespace {

constexpr std::uint8_t TOP = 0x26, BOTTOM = 0x31;  // plain ops 150 and 161

class LandTilesTest : public LandTest {
 protected:
  void SetUp() override {
    LandTest::SetUp();
    // Block (50, 50) of region B: the high-Z half of its map one colour, the
    // low-Z half another.
    std::vector<std::uint8_t> ops(mkland::MAPBYTES);
    for (int i = 0; i < mkland::MAPBYTES; i++) ops[i] = i / 257 < 128 ? 150 : 161;
    std::uint8_t heights[35 * 35];
    for (int i = 0; i < 35 * 35; i++) heights[i] = static_cast<std::uint8_t>(1 + (i / 35));
    std::string block;
    ASSERT_TRUE(mkland::EncodeBlock(heights, ops, &block));
    PutRegionB(50, 50, block);
    ResetLandStream(LANDSTREAM);
    FillStreamWindow(LANDSTREAM, X0 + 0x10000, Z0 + 0x10000, 0);
  }
  static constexpr std::int32_t X0 = BX0 + 50 * 0x20000, Z0 = BZ0 + 50 * 0x20000;
  static constexpr std::int32_t TX = X0 >> 9, TZ = Z0 >> 9;  // the block's tile corner
};

TEST_F(LandTilesTest, TilesCopyTheirBlocksMapTheRightWayUp) {
  const std::uint8_t* low = GetTile(LANDSTREAM, TX, TZ, 2);
  const std::uint8_t* high = GetTile(LANDSTREAM, TX, TZ + 224, 2);
  EXPECT_EQ(low[0], 0);
  EXPECT_EQ(low[1], 0x55);
  EXPECT_EQ(low[2], BOTTOM);               // row 0 is the low-Z edge
  EXPECT_EQ(high[2 + 31 * 32 + 31], TOP);  // toward +Z
  const std::uint8_t* whole = GetTile(LANDSTREAM, TX, TZ, 5);
  EXPECT_EQ(whole[2], BOTTOM);
  EXPECT_EQ(whole[2 + 31 * 32], TOP);
  // The heights went into the cache on the way.
  EXPECT_EQ(AltHeight(LANDSCAP, X0, 0x7FFFFFFF - Z0), 33 * 128);  // grid row 32
}

TEST_F(LandTilesTest, ParentQuartersBlankTileAndDerivationAtOnce) {
  // Level 4 with no parent: blank, and a request.
  const std::uint8_t* blank = FindTile(LANDSTREAM, TX, TZ, 4);
  EXPECT_EQ(blank[5], BLANK_TEXEL);
  EXPECT_FALSE(TilePresent(LANDSTREAM, TX, TZ, 4));
  DecodePendingTiles(LANDSTREAM);
  EXPECT_TRUE(TilePresent(LANDSTREAM, TX, TZ, 4));
  // Level 3 under that parent: the parent's data with the quarter meant.
  const struct { int dx, dz, status; } quarters[] = {{0, 0, 1}, {64, 0, 2}, {0, 64, 3}, {64, 64, 4}};
  for (const auto& q : quarters) {
    const std::uint8_t* got = FindTile(LANDSTREAM, TX + q.dx, TZ + q.dz, 3);
    EXPECT_EQ(got[0], q.status) << q.dx << "," << q.dz;
    EXPECT_FALSE(TilePresent(LANDSTREAM, TX + q.dx, TZ + q.dz, 3));
  }
  DecodePendingTiles(LANDSTREAM);
  EXPECT_TRUE(TilePresent(LANDSTREAM, TX + 64, TZ + 64, 3));
  // Level 3 with no parent is derived at once.
  EXPECT_FALSE(TilePresent(LANDSTREAM, TX + 128, TZ, 4));
  const std::uint8_t* now = FindTile(LANDSTREAM, TX + 128, TZ, 3);
  EXPECT_EQ(now[0], 0);
  EXPECT_TRUE(TilePresent(LANDSTREAM, TX + 128, TZ, 3));
}

TEST_F(LandTilesTest, RequestPoolAndLeastRecentlyUsedReplacement) {
  for (int i = 0; i < 257; i++) TouchTile(LANDSTREAM, TX + 8 * (i % 32), TZ + 8 * (i / 32), 0);
  EXPECT_EQ(LANDSTREAM.requestsInUse, 256);  // the 257th was dropped
  DecodeAllPending(LANDSTREAM);
  EXPECT_EQ(LANDSTREAM.requestsInUse, 0);
  EXPECT_EQ(LANDSTREAM.levels[0].count, 256);
  EXPECT_FALSE(TilePresent(LANDSTREAM, TX + 8 * (256 % 32), TZ + 8 * (256 / 32), 0));
  // Requests come off last in, first out: tile 255 was derived first and
  // is the least recently used; touching it leaves tile 254 to go.
  auto tx = [](int i) { return TX + 8 * (i % 32); };
  auto tz = [](int i) { return TZ + 8 * (i / 32); };
  TouchTile(LANDSTREAM, tx(255), tz(255), 0);
  GetTile(LANDSTREAM, TX, TZ + 8 * 20, 0);
  EXPECT_EQ(LANDSTREAM.levels[0].count, 256);
  EXPECT_TRUE(TilePresent(LANDSTREAM, tx(255), tz(255), 0));
  EXPECT_FALSE(TilePresent(LANDSTREAM, tx(254), tz(254), 0));
  EXPECT_TRUE(TilePresent(LANDSTREAM, TX, TZ + 8 * 20, 0));
  // A purge with firstOnly frees only the first level holding tiles.
  GetTile(LANDSTREAM, TX, TZ, 2);
  SetTilesInUse(LANDSTREAM, true);
  EXPECT_FALSE(PurgeDecodedTiles(LANDSTREAM, true));
  SetTilesInUse(LANDSTREAM, false);
  EXPECT_TRUE(PurgeDecodedTiles(LANDSTREAM, true));
  EXPECT_EQ(LANDSTREAM.levels[0].count, 0);
  EXPECT_EQ(LANDSTREAM.levels[2].count, 1);
}

void AdvanceClock() { Clock.now.fetch_add(15); }  // each decode polls twice: 3 hundredths

TEST_F(LandTilesTest, BudgetStopsDerivationAlsoAcrossTheClockWrap) {
  SetLandPollHook(AdvanceClock);
  const std::uint32_t starts[2] = {1000, 65534u * 10};  // the second wraps at 16 bits
  for (int run = 0; run < 2; run++) {
    SCOPED_TRACE(run);
    Clock.last = 0;
    Clock.now.store(starts[run]);
    // Six tiles in six blocks not decoded yet: every derivation decodes.
    for (int i = 0; i < 6; i++) QueueTileRequest(LANDSTREAM, TX + (run * 6 + i - 5) * 256, TZ - 2 * 256, 2);
    DecodePendingTiles(LANDSTREAM);
    int derived = 0;
    for (int i = 0; i < 6; i++) derived += TilePresent(LANDSTREAM, TX + (run * 6 + i - 5) * 256, TZ - 2 * 256, 2);
    EXPECT_EQ(derived, 2);
    EXPECT_EQ(LANDSTREAM.requestsInUse, 0);  // the rest were discarded
  }
}

TEST_F(LandTilesTest, TilesOfBlocksNotArrivedAreBlankAndNotKept) {
  const std::int32_t z = Z0 + 0x20000 * 11;  // beyond the window
  const std::uint8_t* t = GetTile(LANDSTREAM, TX, z >> 9, 2);
  EXPECT_EQ(t, LANDSTREAM.blankTile);
  EXPECT_FALSE(TilePresent(LANDSTREAM, TX, z >> 9, 2));
}

}  // namespace
