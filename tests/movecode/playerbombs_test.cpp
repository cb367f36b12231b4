// The player's weapon keys on an aircraft that carries guns and a bomb rack,
// in the order an aircraft's shape lists its launchers (the guns, then the
// rack): fire shoots the guns alone and leaves the bombs on the rack, B lets
// the bombs go one a press.
#include <array>

#include "3d/animdata.h"
#include "H/keyval3d.h"
#include "input/keytests.h"
#include "movecode/impacts.h"
#include "movecode/transients.h"
#include "simfixture.h"

namespace {

constexpr int kKind = 4, kRounds = 9;  // a store's kind byte and its rounds word
constexpr int kRackKind = 16;
constexpr int kBullet = 53, kBomb = 57;
constexpr int kGuns = 2, kRack = 2;  // launchers 0 and 1 are guns, 2 the rack

std::array<std::array<std::uint8_t, WEAPON_STORE_SIZE>, 3> stores{};
void Fill(int n, int kind, int count) {
  auto& s = stores[static_cast<std::size_t>(n)];
  s.fill(0);
  s[kKind] = static_cast<std::uint8_t>(kind);
  s[kRounds] = static_cast<std::uint8_t>(count);
  s[kRounds + 1] = static_cast<std::uint8_t>(count >> 8);
}
int Count(int n) {
  const auto& s = stores[static_cast<std::size_t>(n)];
  return s[kRounds] | (s[kRounds + 1] << 8);
}
// Weapon launcher n of any kind, as the fire key asks for it...
std::uint8_t* AnyLauncher(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  if (n < 0 || n >= static_cast<int>(stores.size())) return nullptr;
  x = item.X + 100 * n;
  y = item.Y - 100;
  z = item.Z;
  return stores[static_cast<std::size_t>(n)].data();
}
// ...and of the rack's kind only, as the bomb release asks for it.
std::uint8_t* RackLauncher(Item& item, int n, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  std::uint8_t* s = AnyLauncher(item, n, x, y, z);
  return s != nullptr && (s[kKind] & 0xF0) == kRackKind ? s : nullptr;
}
int EightBytes(Item& item) {
  item.AnimData = AllocAnimData(8);
  return 8;
}
int SmallShapes(int, int word) { return word == 1 ? 10 : 0; }
std::int32_t FlatGround(const Item&) { return 0; }

class PlayerBombsTest : public TransientSimTest {
 protected:
  void SetUp() override {
    TransientSimTest::SetUp();
    ClearKeyTables();
    ImpactSources s{};
    s.launcher = AnyLauncher;
    s.groundHeight = FlatGround;
    SetImpactSources(s);
    SetTransientShapeSource({EightBytes, SmallShapes, RackLauncher, FlatGround});
    ResetTransientManager(Transients);
    Settings.optionFlags = 1;  // rounds and bombs are used up
    a = &Aircraft(0, 100000, 0);
    a->AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    player = a;
    Fill(0, 0, 500);
    Fill(1, 0, 500);
    Fill(kRack, kRackKind, 4);
    a->extraLoad = 4 * 80;
  }
  void TearDown() override {
    EndTransients(Transients);
    SetImpactSources({});
    ClearKeyTables();
    TransientSimTest::TearDown();
  }
  // One step of the player's weapons with the fire key held (pressed on the
  // first step of a burst) and B pressed or not.
  void Step(bool fire, bool firstOfBurst = false, bool bomb = false) {
    SetKeyState(KeyTests, SHOOT, fire, fire && firstOfBurst);
    SetKeyState(KeyTests, DROPBOMB, false, bomb);
    PlayerWeapons(Transients, a, world);
  }
  void Burst(int steps) {
    Step(true, true);
    for (int i = 1; i < steps; ++i) Step(true);
    Step(false);
  }
  int Launched(int shape) const {
    int n = 0;
    for (const TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->shape == shape && t->MoveCode() != TRANSIENT_DEAD && t->launcher == a) ++n;
    return n;
  }

  AirItem* a = nullptr;
};

TEST_F(PlayerBombsTest, TheGunsFireAndTheRackKeepsItsBombs) {
  Burst(60);
  const int fired = 500 - Count(0);
  ASSERT_GT(fired, 0);
  EXPECT_EQ(Count(1), Count(0));
  EXPECT_EQ(Launched(kBullet), kGuns * fired);  // a bullet a gun a shot, none from the rack
  EXPECT_EQ(Count(kRack), 4);
  EXPECT_EQ(a->extraLoad, 320);
  EXPECT_EQ(Launched(kBomb), 0);
}

// A player who has shot his guns dry still has his bombs: fire finds no
// ammunition in them (nothing flies), and B drops them one a press.
TEST_F(PlayerBombsTest, WithTheGunsEmptyFireShootsNothingAndBDropsTheBombs) {
  Fill(0, 0, 0);
  Fill(1, 0, 0);
  Burst(60);
  EXPECT_EQ(Launched(kBullet), 0);
  EXPECT_EQ(Count(kRack), 4);

  for (int left = 3; left >= 0; --left) {
    Step(false, false, true);
    Step(false);
    EXPECT_EQ(Count(kRack), left);
    EXPECT_EQ(a->extraLoad, 80 * left);
    EXPECT_EQ(Launched(kBomb), 4 - left);
  }
  Step(false, false, true);  // the rack is empty: nothing falls
  EXPECT_EQ(Launched(kBomb), 4);
  for (const TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
    if (t->shape == kBomb) {
      EXPECT_EQ(t->MoveCode(), 42);  // hanging, to fall on its step
      EXPECT_EQ(t->X, a->X + 100 * kRack);
    }
}

}  // namespace
