// The sample data set's aircraft at rest on the ground: the ground code
// settles a level machine on its level contact point (contact point 4), so
// that point must be the machine's lowest. On any other point it sinks into
// the ground by the difference, and the player's shadow (16 above the
// ground) then lies over its lower wing, which the Z buffer of 16-bit
// modes shows as a dark block over the whole machine.
#include <cstdlib>
#include <string>
#include <vector>

#include "3d/animdata.h"
#include "3d/ground.h"
#include "3d/items.h"
#include "3d/landscap.h"
#include "3d/lstream.h"
#include "general/settings.h"
#include "shapefixture.h"

namespace {

class AircraftRestTest : public SampleDataTest {
 protected:
  void SetUp() override {
    SampleDataTest::SetUp();
    Settings.displayDepth = 8;
    LandLive = 1;
  }
  void TearDown() override {
    FreeAnimData(item.AnimData);
    std::free(LANDSCAP.altData);
    LANDSCAP.altData = nullptr;
    LandLive = 0;
    SampleDataTest::TearDown();
  }
  // The block round (X0, Z0) flat at h x 128, as a flight's stream fills
  // the Alt data cache near the eye.
  static void FlatGround(int h) {
    LANDSCAP.eyeX = X0;
    LANDSCAP.eyeZ = Z0;
    LANDSTREAM.windowOriginX = (X0 & LAND_BLOCKMASK) - WINDOW_CENTRE * LAND_BLOCKSPAN;
    LANDSTREAM.windowOriginZ = (Z0 & LAND_BLOCKMASK) + WINDOW_CENTRE * LAND_BLOCKSPAN;
    std::uint8_t grid[35 * 35];
    for (std::uint8_t& s : grid) s = static_cast<std::uint8_t>(h);
    StoreAltData(LANDSCAP, X0, Z0, grid);
  }
  void Place(std::uint16_t shape, std::int32_t y) {
    FreeAnimData(item.AnimData);
    item = RotItem{};
    ItemBaseInit(item);
    item.SetClassCode(ICC_HPR);
    item.shape = shape;
    item.X = X0;
    item.Y = y;
    item.Z = Z0;
    NewAnimData(item, 0);
  }
  static constexpr std::int32_t X0 = 0x2100000 + 0x20000 * 3 + 4096 * 5 + 2048;
  static constexpr std::int32_t Z0 = 0x800000 + 0x20000 * 4 + 4096 * 6 + 1024;
  RotItem item{};
};

TEST_F(AircraftRestTest, ALevelAircraftRestsWithNoContactPointBelowTheGround) {
  FlatGround(5);  // 640, the ground 650
  const std::int32_t ground = 650;
  // Every aircraft shape of the sample data set: the biplanes in their
  // types' colours and markings, and the two two-seaters.
  std::vector<std::uint16_t> shapes = {35, 36, 169, 171, 172};
  for (std::uint16_t n = 151; n <= 167; ++n) shapes.push_back(n);
  for (const std::uint16_t shape : shapes) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    // Placed with its middle on the ground: the contact lifts it onto its
    // level point, and settling leaves it there.
    Place(shape, ground);
    std::uint16_t pitch = 0, roll = 0;
    EXPECT_EQ(TerrainContact(GROUND, item, pitch, roll), 1);
    const std::int32_t rest = item.Y;
    SettleOnGround(item, pitch, roll);
    EXPECT_EQ(item.Y, rest);
    EXPECT_GT(rest, ground) << "the machine's middle is under the ground";
    for (int c = 0; c < 6; ++c) {
      std::int32_t x = 0, y = 0, z = 0;
      ContactPointPosition(item, c, x, y, z);
      EXPECT_GE(y, ground) << "contact point " << c << " is " << ground - y << " under the ground";
    }
    // Contact point 4 (the level one) is on the ground itself.
    std::int32_t x = 0, y = 0, z = 0;
    ContactPointPosition(item, 4, x, y, z);
    EXPECT_EQ(y, ground);
  }
}

}  // namespace
