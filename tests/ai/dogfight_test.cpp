// The dogfight battlefield flown by its computer pilots alone: fifty a side,
// in groups paired against each other. Both sides must fight it out: each
// loses aircraft to the other's guns, not to the ground or to nothing.
#include <gtest/gtest.h>

#include "movecode/moveprim.h"
#include "soak/dogfightworld.h"

namespace {

struct SideCount {
  int lost = 0;    // destroyed in the air after taking hits
  int hit = 0;     // took at least one hit
  int fought = 0;  // ever in the combat movecode
};

class DogfightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string parent = ::testing::TempDir();
    ASSERT_EQ(fight.Open(parent.empty() ? std::string(".") : parent), "");
  }
  void TearDown() override { fight.Close(); }
  dogfight::World fight;
};

TEST_F(DogfightTest, BothSidesShootDownTheOthersAircraft) {
  const std::vector<AirItem*> aircraft = fight.Aircraft();
  ASSERT_EQ(aircraft.size(), static_cast<std::size_t>(dogfight::AIRCRAFT));
  std::vector<bool> fought(aircraft.size(), false), hit(aircraft.size(), false), lost(aircraft.size(), false);
  for (int s = 0; s < 20000; ++s) {
    fight.Step();
    for (std::size_t i = 0; i < aircraft.size(); ++i) {
      const AirItem& a = *aircraft[i];
      if (a.MoveCode() == dogfight::COMBAT_MOVECODE) fought[i] = true;
      if (PartDamageWord(a) != 0) hit[i] = true;
      if ((a.uidWord & ITEM_DESTROYED) && !lost[i]) lost[i] = true;
    }
  }
  SideCount side[3];
  for (std::size_t i = 0; i < aircraft.size(); ++i) {
    SideCount& c = side[aircraft[i]->Side() & 3];
    c.fought += fought[i];
    c.hit += hit[i];
    c.lost += lost[i] && hit[i];
  }
  for (int s = 1; s <= 2; ++s)
    std::printf("side %d: %d fought, %d hit, %d shot down\n", s, side[s].fought, side[s].hit, side[s].lost);
  for (int s = 1; s <= 2; ++s) {
    EXPECT_GT(side[s].lost, 0) << "side " << s << " lost nothing to the other's guns";
  }
}

}  // namespace
