// The landscape at the ends of the world's range: the stream window, the
// cell corners, the terrain, the clouds and the horizon with the eye at
// (0, 0) and at (2^31 - 1, 2^31 - 1), on the ground and at the top of the
// height range. The sanitizer build runs these; every sum near the limit
// must wrap or saturate by design, never overflow.
#include "landfixture.h"

namespace {

class WorldEdgeTest : public LandDrawTest {
 protected:
  void SetUp() override {
    LandDrawTest::SetUp();
    ResetLandStream(LANDSTREAM);
  }
};

constexpr std::int32_t TOP = INT32_MAX;

struct EdgeEye {
  std::int32_t x, z;
};
constexpr EdgeEye EDGE_EYES[] = {{0, 0}, {TOP, TOP}, {INT32_MIN, INT32_MIN}, {TOP, INT32_MIN}};

TEST_F(WorldEdgeTest, TheStreamWindowWrapsRoundTheEndsOfTheRange) {
  for (const EdgeEye& e : EDGE_EYES) {
    SCOPED_TRACE(testing::Message() << e.x << ", " << e.z);
    FillStreamWindow(LANDSTREAM, e.x, e.z, 0);
    // The eye's block is the window's centre; the slots beyond the range's
    // end hold the ground just past the other end (sea here).
    LandLive = 1;
    EXPECT_TRUE(InWindowCentre(LANDSTREAM, e.x, e.z));
    EXPECT_NE(WindowBlock(LANDSTREAM, e.x, e.z), nullptr);
    EXPECT_NE(WindowBlock(LANDSTREAM, WorldAdd(e.x, 9 * LAND_BLOCKSPAN), WorldAdd(e.z, -9 * LAND_BLOCKSPAN)), nullptr);
    EXPECT_EQ(WindowBlock(LANDSTREAM, WorldAdd(e.x, 11 * LAND_BLOCKSPAN), e.z), nullptr);
    // Flying on past the end: the window steps with the eye and stays round it.
    std::int32_t x = e.x;
    for (int step = 0; step < 8; step++) {
      x = WorldAdd(x, LAND_BLOCKSPAN);
      StreamPoll(LANDSTREAM, x, e.z, 0x4000);
      while (LANDSTREAM.queue) ServiceDataRequests(LANDSTREAM);
    }
    EXPECT_TRUE(InWindowCentre(LANDSTREAM, x, e.z));
    LandLive = 0;
    CloseLandStream(LANDSTREAM);
    ResetLandStream(LANDSTREAM);
  }
}

TEST_F(WorldEdgeTest, CellCornersStayInRangeAndHoldThePoint) {
  for (const EdgeEye& e : EDGE_EYES) {
    SCOPED_TRACE(testing::Message() << e.x << ", " << e.z);
    Corner c[4];
    TriangleCorners(LANDSCAP, e.x, e.z, c);
    EXPECT_EQ(c[2].x - c[0].x, 4096);
    EXPECT_EQ(c[2].z - c[0].z, 4096);
    // The point lies in the cell or, in the last cell below 2^31, just past it.
    EXPECT_GE(static_cast<std::int64_t>(e.x) - c[0].x, 0);
    EXPECT_LT(static_cast<std::int64_t>(e.x) - c[0].x, 8192);
    CloudCorners(LANDSCAP, e.x, e.z, c);
    EXPECT_EQ(c[3].x - c[0].x, 4096);
    EXPECT_GE(c[0].y, LANDSCAP.cloudHeight);
  }
}

TEST_F(WorldEdgeTest, AFrameDrawsAtEveryEndOfTheRange) {
  const std::int32_t heights[] = {0, 1000, TOP};
  for (const bool renderer : {false, true}) {
    if (renderer) Record();
    for (const EdgeEye& e : EDGE_EYES)
      for (const std::int32_t y : heights)
        for (const std::uint16_t pitch : {std::uint16_t{0}, std::uint16_t{0xD000}}) {
          SCOPED_TRACE(testing::Message() << (renderer ? "renderer " : "software ") << e.x << ", " << y << ", " << e.z
                                          << " pitch " << pitch);
          std::fill(m_.pixels.begin(), m_.pixels.end(), 0);
          Frame(e.x, y, e.z, 0x2000, pitch);
          const bool above = y > LANDSCAP.cloudHeight;
          if (!renderer && pitch == 0) {
            // Level, the horizon closes the view at the eye's height: below the
            // cloud the strips reach up to it, above it they fill the view.
            EXPECT_EQ(At(W / 2, above ? H / 2 : H / 2 - 2), HORIZON_COLOUR);
          }
          if (!above && !renderer) {
            EXPECT_FALSE(Nodes(DN_TERRAIN).empty());
          }
          if (above) {
            EXPECT_TRUE(Nodes(DN_TERRAIN).empty());
          }
        }
  }
}

}  // namespace
