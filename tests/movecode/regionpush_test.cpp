// The single-player flight at the edge of the streamed region: once the
// flight's world is the simulated world, the view's update pushes the
// player's aircraft back inside, through that world so that its sector list
// stays right; in a multiplayer game, without a flight's world, before the
// stream runs or for another item the view follows, nothing moves.
#include <gtest/gtest.h>

#include "3d/lstream.h"
#include "3d/viewsel.h"
#include "movecode/simfixture.h"
#include "movecode/simframe.h"

namespace {

class RegionPushTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    GameView = View{};
    InitView(GameView);
    LandStreamInit(LANDSTREAM);
    keptLive = LandLive;
  }
  void TearDown() override {
    LandLive = keptLive;
    SetSimulatedWorld(nullptr);
    GameView = View{};
    InitView(GameView);
    Session.multiplayer = 0;
    SimTest::TearDown();
  }
  std::uint8_t keptLive = 0;
};

bool ListedOnce(const World& w, const Item& item) {
  int n = 0;
  for (std::uint32_t s = 0; s < 32 * 32; ++s)
    for (const Item* i = SectorHead(w, s); i; i = i->NextInSector) n += i == &item;
  return n == 1;
}

TEST_F(RegionPushTest, TheSinglePlayerAircraftIsPushedBackInsideTheRegion) {
  const RegionBounds& r = LANDSTREAM.regionA;
  const std::int32_t midX = (r.minX + r.maxX) / 2, midZ = (r.minZ + r.maxZ) / 2;
  const struct {
    const char* what;
    std::int32_t x, z;
    std::int32_t dx, dz;  // the push wanted
  } cases[] = {
      {"at the western edge", r.minX + 0x100, midZ, LAND_BLOCKSPAN, 0},
      {"at the eastern edge", r.maxX - 0x100, midZ, -LAND_BLOCKSPAN, 0},
      {"at the southern edge", midX, r.minZ + 0x100, 0, LAND_BLOCKSPAN},
      {"in the north-west corner", r.minX + 0x100, r.maxZ - 0x100, LAND_BLOCKSPAN, -LAND_BLOCKSPAN},
      {"well inside", midX, midZ, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    player = &Aircraft(c.x, 100000, c.z);
    SetSimulatedWorld(&world);
    ResetView(GameView, player);
    LandLive = 1;
    UpdateCamera(GameView);
    EXPECT_EQ(player->X, c.x + c.dx);
    EXPECT_EQ(player->Z, c.z + c.dz);
    EXPECT_TRUE(ListedOnce(world, *player));
    EXPECT_TRUE(InSector(*player, SectorOfItem(*player)));
    RemoveItem(world, *player);
  }
}

TEST_F(RegionPushTest, OnlyTheSinglePlayerFlightsOwnAircraftIsPushed) {
  const RegionBounds& r = LANDSTREAM.regionA;
  const std::int32_t x = r.minX + 0x100, z = (r.minZ + r.maxZ) / 2;
  const struct {
    const char* what;
    bool multiplayer, flightWorld, live, viewsOther;
  } cases[] = {
      {"a multiplayer game", true, true, true, false},
      {"no flight's world", false, false, true, false},
      {"before the stream runs", false, true, false, false},
      {"the view on another aircraft", false, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    player = &Aircraft(x, 100000, z);
    AirItem& other = Aircraft(x, 100000, z + 0x1000);
    SetSimulatedWorld(c.flightWorld ? &world : nullptr);
    ResetView(GameView, player);
    if (c.viewsOther) GameView.viewedItem = &other;
    Session.multiplayer = c.multiplayer ? 1 : 0;
    LandLive = c.live ? 1 : 0;
    UpdateCamera(GameView);
    EXPECT_EQ(player->X, x);
    EXPECT_EQ(other.X, x);
    Session.multiplayer = 0;
    RemoveItem(world, *player);
    RemoveItem(world, other);
  }
}

}  // namespace
