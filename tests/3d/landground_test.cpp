// Ground height under a point, from the Alt data cache while a flight
// streams, and from the blocks themselves while none does.
#include <cmath>

#include "3d/ground.h"
#include "landfixture.h"

namespace {

class LandGroundTest : public LandTest {
 protected:
  void SetUp() override {
    LandTest::SetUp();
    FillStreamWindow(LANDSTREAM, X0, Z0, 0);
    LandLive = 1;
    LANDSCAP.eyeX = X0;
    LANDSCAP.eyeZ = Z0;
  }
  // Heights (in units of 128) of the cell at (X0, Z0): c0, c1, c2, c3.
  void Cell(int h0, int h1, int h2, int h3) {
    std::uint8_t grid[35 * 35] = {};
    // Sample (r, c) of the block stands at X0b + 4096 (c - 1), Z0b + 4096 (32 - r).
    const int c = ((X0 - BX0) >> 12) % 32 + 1, r = 32 - ((Z0 - BZ0) >> 12) % 32;
    grid[r * 35 + c] = static_cast<std::uint8_t>(h0);
    grid[(r - 1) * 35 + c] = static_cast<std::uint8_t>(h1);
    grid[(r - 1) * 35 + c + 1] = static_cast<std::uint8_t>(h2);
    grid[r * 35 + c + 1] = static_cast<std::uint8_t>(h3);
    StoreAltData(LANDSCAP, X0, Z0, grid);
  }
  static constexpr std::int32_t X0 = BX0 + 50 * 0x20000 + 5 * 4096, Z0 = BZ0 + 50 * 0x20000 + 7 * 4096;
};

TEST_F(LandGroundTest, HeightsByAltitudeBand) {
  Cell(4, 8, 12, 8);                                // 512, 1024, 1536, 1024
  const std::int32_t x = X0 + 1000, z = Z0 + 3000;  // in (c0, c1, c2)
  const struct {
    std::int32_t y, want;
  } cases[] = {
      {60960, 15250},      // no lookup
      {60959, 1024 + 10},  // averaged: 128 + 256 + 384 + 256
      {30480, 1024 + 10},
      {30479, 0},  // below: corners under Y, still the average
      {0, 0},      // at the ground: the plane
  };
  // Plane of (c0, c1, c2) at (1000, 3000): 512 + 3000/4096 * 512 + 1000/4096 * 512.
  const std::int32_t plane = static_cast<std::int32_t>(std::lround(512 + 3000.0 / 8 + 1000.0 / 8)) + 10;
  for (const auto& c : cases) {
    const std::int32_t want = c.want ? c.want : (c.y == 0 ? plane : 1024 + 10);
    EXPECT_EQ(GroundHeight(GROUND, x, c.y, z), want) << c.y;
  }
  EXPECT_EQ(TriangleGroundHeight(GROUND, x, z), plane);
}

TEST_F(LandGroundTest, FlatCellsSeaAndContact) {
  Cell(5, 5, 5, 5);
  EXPECT_EQ(GroundHeight(GROUND, X0 + 10, 0, Z0 + 10), 640 + 10);
  EXPECT_EQ(TriangleGroundHeight(GROUND, X0 + 10, Z0 + 10), 640 + 10);
  EXPECT_TRUE(TouchesCell(GROUND, X0 + 10, 640 + 399, Z0 + 10));
  EXPECT_FALSE(TouchesCell(GROUND, X0 + 10, 640 + 401, Z0 + 10));
  Cell(0, 0, 0, 0);
  EXPECT_EQ(GroundHeight(GROUND, X0 + 10, 0, Z0 + 10), 0);  // sea: no 10 added
}

TEST_F(LandGroundTest, CornersOnlyNearTheEye) {
  Cell(5, 5, 5, 5);
  Corner c[4];
  LANDSCAP.eyeX = X0 - 400000;
  EXPECT_TRUE(TriangleCorners(LANDSCAP, X0, Z0, c));
  EXPECT_EQ(c[0].y, 640);
  LANDSCAP.eyeX = X0 - 400001;
  EXPECT_FALSE(TriangleCorners(LANDSCAP, X0, Z0, c));
  EXPECT_EQ(c[0].y, 0);
}

TEST_F(LandGroundTest, WithoutAFlightTheBlocksAreReadDirectly) {
  LandLive = 0;
  std::string block(4096, '\0');
  block[0] = static_cast<char>(0xFF);
  for (int i = 0; i < 35 * 35; i++) block[1 + i] = 9;
  PutRegionB(50, 50, block);
  EXPECT_EQ(GroundHeight(GROUND, X0 + 10, 0, Z0 + 10), 9 * 128 + 10);
  // Outside both regions: sea, and no read outside a file.
  EXPECT_EQ(GroundHeight(GROUND, 0x100, 0, 0x100), 0);
}

}  // namespace
