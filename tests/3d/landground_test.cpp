// Ground height under a point, from the Alt data cache while a flight
// streams, and from the blocks themselves while none does.
#include <cmath>
#include <utility>
#include <vector>

#include "3d/animdata.h"
#include "3d/ground.h"
#include "general/commsession.h"
#include "groundfixture.h"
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

// The machines of a multiplayer game read one ground under every point,
// wherever their eyes are: from the blocks themselves, as a game without a
// flight reads them; a single-player flight keeps its eye's cache (nothing
// far from the eye).
TEST_F(LandGroundTest, AMultiplayerGameReadsTheGroundFromTheBlocksWhereverItsEyeIs) {
  std::string block(4096, '\0');
  block[0] = static_cast<char>(0xFF);
  for (int i = 0; i < 35 * 35; i++) block[1 + i] = static_cast<char>(1 + (i * 7) % 50);
  PutRegionB(50, 50, block);
  std::vector<std::pair<std::int32_t, std::int32_t>> points;
  for (int k = 0; k < 6; k++)
    for (int m = 0; m < 6; m++)
      points.emplace_back(BX0 + 50 * 0x20000 + k * 19000 + 7, BZ0 + 50 * 0x20000 + m * 21000 + 3);
  LandLive = 0;
  std::vector<std::int32_t> direct;
  for (const auto& [x, z] : points) direct.push_back(GroundHeight(GROUND, x, 0, z));
  ASSERT_NE(direct[7], 0);
  LandLive = 1;
  LANDSCAP.eyeX = X0 + 0x400000;  // the eye far away: its cache holds nothing here
  LANDSCAP.eyeZ = Z0 + 0x400000;
  EXPECT_EQ(GroundHeight(GROUND, points[7].first, 0, points[7].second), 0) << "single player: the eye's cache";
  Session.multiplayer = 1;
  for (std::size_t i = 0; i < points.size(); i++)
    EXPECT_EQ(GroundHeight(GROUND, points[i].first, 0, points[i].second), direct[i]) << i;
  // Again, now from the grids kept.
  for (std::size_t i = 0; i < points.size(); i++)
    EXPECT_EQ(GroundHeight(GROUND, points[i].first, 0, points[i].second), direct[i]) << i;
  Session.multiplayer = 0;
}

// Items settling onto the terrain through their contact points.
class GroundContactTest : public GroundShapeTest {
 protected:
  void SetUp() override {
    GroundShapeTest::SetUp();
    // Contact point n hangs 100 (n + 1) below the item; the second shape's
    // level point 4 stands 500 above it.
    std::string low = ".type 5\n", high = ".type 5\n";
    for (int n = 0; n < 6; ++n) {
      low += ".launcher contact 0 " + std::to_string(-100 * (n + 1)) + " 0\n";
      high += ".launcher contact 0 " + std::to_string(n == 4 ? 500 : -100 * (n + 1)) + " 0\n";
    }
    PutShapeSource(LOW, low + "doretno\n");
    PutShapeSource(HIGH, high + "doretno\n");
  }
  void TearDown() override {
    FreeAnimData(item.AnimData);
    GroundShapeTest::TearDown();
  }
  void Place(int shape, std::int32_t y, std::uint16_t heading = 0) {
    FreeAnimData(item.AnimData);
    item = RotItem{};
    ItemBaseInit(item);
    item.SetClassCode(ICC_HPR);
    item.shape = static_cast<std::uint16_t>(shape);
    item.X = X0;
    item.Y = y;
    item.Z = Z0;
    item.Heading = heading;
    NewAnimData(item, 0);
  }
  static constexpr int LOW = 1, HIGH = 2;
  // A cell inside its block; the item stands at (2048, 1024) in it.
  static constexpr std::int32_t X0 = 0x2100000 + 0x20000 * 3 + 4096 * 5 + 2048;
  static constexpr std::int32_t Z0 = 0x800000 + 0x20000 * 4 + 4096 * 6 + 1024;
  RotItem item{};
};

TEST_F(GroundContactTest, OnlyWithin400OfTheCell) {
  KnownGround(X0, Z0, 5);  // 640 everywhere, the ground 650
  const struct {
    std::int32_t above;
    int code;
  } cases[] = {{401, 0}, {400, 0}, {399, 1}, {-50, 1}, {30479 - 640, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.above);
    Place(LOW, 640 + c.above);
    std::uint16_t pitch = 0x1234, roll = 0x5678;
    EXPECT_EQ(TerrainContact(GROUND, item, pitch, roll), c.code);
    if (c.code == 0) {
      EXPECT_EQ(item.Y, 640 + c.above);  // left alone
      EXPECT_EQ(pitch, 0x1234);
      EXPECT_EQ(roll, 0x5678);
    } else {
      EXPECT_EQ(item.Y, 650 + 500);  // level: point 4 on the ground
      EXPECT_EQ(pitch, 0);
      EXPECT_EQ(roll, 0);
    }
  }
  // Above 30479 nothing is looked at, even over a mountain.
  KnownGround(X0, Z0, 250);
  Place(LOW, 30480);
  std::uint16_t pitch = 7, roll = 7;
  EXPECT_EQ(TerrainContact(GROUND, item, pitch, roll), 0);
  EXPECT_EQ(pitch, 7);
}

TEST_F(GroundContactTest, ContactOnlyRaisesSettlingAlsoLowers) {
  KnownGround(X0, Z0, 5);
  std::uint16_t pitch = 0, roll = 0;
  // The alternative state (bits 10 and 11 of the word at 75) rests on point 5.
  Place(LOW, 1000);
  item.AnimData[76] |= 0x0C;
  EXPECT_EQ(TerrainContact(GROUND, item, pitch, roll), 1);
  EXPECT_EQ(item.Y, 650 + 600);
  item.AnimData[76] &= ~0x04;
  item.Y = 1000;
  EXPECT_EQ(TerrainContact(GROUND, item, pitch, roll), 1);
  EXPECT_EQ(item.Y, 650 + 500);

  // Point 4 above the item would put it below where it is.
  Place(HIGH, 1000);
  pitch = roll = 0x1111;
  EXPECT_EQ(TerrainContact(GROUND, item, pitch, roll), 0);
  EXPECT_EQ(item.Y, 1000);
  EXPECT_EQ(pitch, 0);  // touching: the slope is given all the same
  EXPECT_EQ(roll, 0);
  SettleOnGround(item, pitch, roll);
  EXPECT_EQ(item.Y, 1000 + 650 - (1000 + 499));  // turning 500 up comes to 499
}

TEST_F(GroundContactTest, TheSlopeChoosesTheContactPoint) {
  // Rising 2560 toward +Z: 32 degrees, past the 15 that choose a side.
  const int cell[4] = {10, 30, 30, 10};
  KnownGround(X0, Z0, 10, cell);
  const std::int32_t plane = 1280 + 2560 / 4 + 10;  // at a quarter of the cell's depth
  EXPECT_EQ(GroundHeight(GROUND, X0, 0, Z0), plane);
  const struct {
    std::uint16_t heading;
    int code, contact, settle;  // TerrainContact's code and point; SettleOnGround's point
    bool nose;                  // the slope shows in the pitch, else in the roll
  } cases[] = {
      {0x0000, 4, 2, 3, true},   // nose up the slope
      {0x8000, 1, 3, 2, true},   // nose down
      {0x4000, 3, 1, 0, false},  // the slope falls to the right
      {0xC000, 2, 0, 1, false},  // and rises to the right
      {0x0800, 4, 2, 3, true},   // a little off the fall line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    Place(LOW, 2000, c.heading);
    std::uint16_t pitch = 0, roll = 0;
    EXPECT_EQ(TerrainContact(GROUND, item, pitch, roll), c.code);
    EXPECT_EQ(item.Y, plane + 100 * (c.contact + 1));
    const std::int16_t tilt = static_cast<std::int16_t>(c.nose ? pitch : roll);
    const std::int16_t other = static_cast<std::int16_t>(c.nose ? roll : pitch);
    EXPECT_GT(std::abs(tilt), GROUND_ATTITUDE);
    EXPECT_LT(std::abs(other), std::abs(tilt));

    std::uint16_t p = 0, r = 0;
    SlopeUnderItem(item, c.heading, p, r);
    EXPECT_EQ(p, pitch);
    EXPECT_EQ(r, roll);
    // Settling takes the ends and sides the other way round.
    item.Y = 2000;
    SettleOnGround(item, p, r);
    EXPECT_EQ(item.Y, plane + 100 * (c.settle + 1));
    EXPECT_EQ(GroundHeightUnderItem(item, p, r), item.Y);
  }
}

}  // namespace
