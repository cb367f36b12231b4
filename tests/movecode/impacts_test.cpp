// Hits and their effects: the strength test of ground objects, objective and
// column claims, part damage of aircraft, falling wrecks, the player's guns,
// collisions of the player's aircraft and scripted hits.
#include "movecode/impacts.h"

#include <array>
#include <deque>
#include <vector>

#include "3d/animdata.h"
#include "3d/shapes.h"
#include "3d/viewsel.h"
#include "H/keyval3d.h"
#include "bfields/bfglobalvars.h"
#include "general/gamestate.h"
#include "input/keytests.h"
#include "movecode/handlers.h"
#include "movecode/movelist.h"
#include "movecode/transients.h"
#include "simfixture.h"

namespace {

// Shape headers by number: strength, size, type and flags as a test sets them.
std::array<ShapeHeader, 300> headers{};
// Gives a pointer into `headers`, or null for a number outside 0 to 299. A later SetShape
// therefore changes what a holder of the pointer sees.
const ShapeHeader* TestHeader(int shape) {
  return shape >= 0 && shape < static_cast<int>(headers.size()) ? &headers[static_cast<std::size_t>(shape)] : nullptr;
}
// Replaces the whole header, so fields not passed go back to their defaults. The number isn't
// checked here: it must lie within 0 to 299.
void SetShape(int shape, int strength, int radius = 10, int type = 0, int flags = 0) {
  ShapeHeader& h = headers[static_cast<std::size_t>(shape)];
  h = ShapeHeader{};
  h.damage = static_cast<std::uint16_t>(strength);
  h.radius = static_cast<std::uint16_t>(radius);
  h.type = static_cast<std::uint16_t>(type);
  h.flags = static_cast<std::uint8_t>(flags);
}

// The scripted shared generator: the queued draws in order, then `fill`.
std::deque<std::uint16_t> draws;
std::uint16_t fill = 0;
// Takes one draw from the front of the queue. Once it is empty each further draw gives `fill`, so
// a test lists just the draws whose values matter to it.
std::uint16_t Scripted() {
  if (draws.empty()) return fill;
  const std::uint16_t v = draws.front();
  draws.pop_front();
  return v;
}

// Two weapon stores whose rounds the tests set.
std::array<std::array<std::uint8_t, WEAPON_STORE_SIZE>, 2> stores{};
int storeCount = 0;
// Stores from `storeCount` on are reported as null, which is how a test gives an aircraft no guns.
// The three outputs are left as the caller had them.
std::uint8_t* TestLauncher(Item&, int n, std::int32_t&, std::int32_t&, std::int32_t&) {
  return n < storeCount ? stores[static_cast<std::size_t>(n)].data() : nullptr;
}
// The count lies low byte first in bytes 9 and 10 of the store: 500 is 0xF4 in byte 9 and 1 in
// byte 10.
int Rounds(int n) { return stores[static_cast<std::size_t>(n)][9] | (stores[static_cast<std::size_t>(n)][10] << 8); }
void SetRounds(int n, int rounds) {
  auto& s = stores[static_cast<std::size_t>(n)];
  s[9] = static_cast<std::uint8_t>(rounds & 0xFF);
  s[10] = static_cast<std::uint8_t>(rounds >> 8);
}

std::int32_t groundHeight = 0;
// Null means that the aircraft meets nothing.
Item* collisionWith = nullptr;
std::int32_t collisionMember = -1;
// Answers the same whatever item asks, with the meeting point at the item's origin.
Item* TestCollision(Item&, std::int32_t point[3], std::int32_t& member) {
  point[0] = point[1] = point[2] = 0;
  member = collisionMember;
  return collisionWith;
}

constexpr int kGroundShape = 127;  // destroyed, it launches nothing
constexpr int kBulletStrength = 4;
// A side is kept in the top two bits of a movecode: 1 becomes 0x40 and 2 becomes 0x80.
constexpr std::uint8_t kFriendly = 1;
constexpr std::uint8_t kHostile = 2;

// Replaces the sources the hit code asks (headers, members, stores, ground, collisions, random
// draws) with the scripted ones above, so that each outcome follows from numbers set in the test.
// The scripts are globals and outlive a test, which is why SetUp resets them all.
class ImpactTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ClearKeyTables();
    headers = {};
    SetShape(GUN_BULLET_SHAPE, kBulletStrength);
    SetShape(SHAPE_HIT_BLAST, 63);
    draws.clear();
    fill = 0;
    stores = {};
    storeCount = 0;
    groundHeight = 0;
    collisionWith = nullptr;
    collisionMember = -1;
    ImpactSources s{};
    s.header = TestHeader;
    // Whatever member is asked for, the answer is the item's own shape and the start of its
    // animation data, so a test sets a member's state through AnimData[0].
    s.member = [](const Item& item, int, std::uint16_t& shape, std::int32_t*) {
      shape = item.shape;
      return item.AnimData;
    };
    s.allMembersDestroyed = [](const Item&) { return 1; };
    s.launcher = TestLauncher;
    s.groundHeight = [](const Item&) { return groundHeight; };
    s.collision = TestCollision;
    // Makes the text number show which item was named: UID 300 gives 7300.
    s.uidText = [](int uid) { return static_cast<std::uint16_t>(7000 + uid); };
    SetImpactSources(s);
    SetImpactRandomSource(Scripted);
    GunnerSideB = kFriendly;
    // These hold the UIDs of objectives in the tests below; a value left from an earlier test
    // could turn a plain target into an objective.
    for (std::int32_t* v : {&MissionVariant0, &MissionVariant1, &MissionVariant2, &MissionVariant3, &MissionVariant4})
      *v = 0;
    remoteFire = 0;
    pendingHitUID = 0;
    pendingHitKind = 0;
    Transients.burstTime = 0;
    Transients.gunJammed = 0;
    Transients.gunInterval = 12;
    MissionRec.Set32(MR_RESULTFLAGS, 0);
    MissionRec.Set32(MR_OUTCOMEFLAGS, 0);
    ResetTransientManager(Transients);
    TransientShapeSource shapes{};
    shapes.newAnimData = [](Item& item) {
      item.AnimData = AllocAnimData(8);
      return 8;
    };
    // Reads the header as 16-bit words, low byte first, so word n is bytes 2n and 2n + 1. An
    // unknown shape or a word outside 0 to 9 gives 0.
    shapes.headerWord = [](int shape, int word) {
      const ShapeHeader* h = TestHeader(shape);
      if (!h || word < 0 || word >= 10) return 0;
      const auto* b = reinterpret_cast<const std::uint8_t*>(h);
      return b[2 * word] | (b[2 * word + 1] << 8);
    };
    SetTransientShapeSource(shapes);
    // The view already shows a crash: the crash views the hits ask for
    // leave it as it is.
    savedCrashState = GameView.crashState;
    GameView.crashState = 2;
  }
  // The order matters: transients are killed and purged while the test's sources are still set,
  // and the animation data is freed while `mobiles` still lists its items, before the base fixture
  // is torn down.
  void TearDown() override {
    // The launches' transients go with the test.
    for (TransientItem* t = ThePersons.transientList; t; t = t->transientLink)
      if (t->MoveCode() != TRANSIENT_DEAD) KillTransient(Transients, *t);
    PurgeTransients(Transients, world);
    ResetTransientManager(Transients);
    SetTransientShapeSource(TransientShapeSource{});
    GameView.crashState = savedCrashState;
    SetImpactSources(ImpactSources{});
    SetImpactRandomSource(nullptr);
    ClearKeyTables();
    for (auto& m : mobiles) FreeAnimData(m->AnimData);
    SimTest::TearDown();
  }

  // The low six bits of the movecode stay 0. Each call sets the shape's header again to strength
  // 10 and size 10, so a test that wants other values must call SetShape afterwards.
  AirItem& Plane(std::uint8_t side, int shape = 100) {
    AirItem& a = Aircraft(0, 100000, 0);
    a.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    a.movecode = static_cast<std::uint8_t>(side << 6);
    a.shape = static_cast<std::uint16_t>(shape);
    SetShape(shape, 10);
    return a;
  }
  // All targets share the header of kGroundShape: the strength given last holds for the earlier
  // ones too. Tests that need another size or flags set the shape after this call.
  MobileItem& Target(int strength, std::uint8_t side = kHostile, std::uint16_t uid = 0) {
    MobileItem& m = Mobile(0, 0, 0, uid);
    m.AnimData = AllocAnimData(3);
    m.shape = kGroundShape;
    m.movecode = static_cast<std::uint8_t>(side << 6);
    SetShape(kGroundShape, strength);
    return m;
  }
  // The bullet is never linked into the world. A deque keeps references to earlier bullets valid
  // when another is added. A null launcher means a hit without a shooter.
  TransientItem& Bullet(Item* launcher) {
    bullets.emplace_back();
    TransientItem& t = bullets.back();
    t.SetClassCode(ICC_TRANSIENT);
    t.shape = GUN_BULLET_SHAPE;
    t.launcher = launcher;
    return t;
  }
  ScoreTally& Tally(std::int8_t priority) {
    ScoreTally& t = NewScoreTally(ThePersons);
    t.priority = priority;
    return t;
  }
  // Member -1 stands for a hit that names no single member.
  void Hit(Item& item, TransientItem& t) { HitItem(Transients, item, t, world, -1); }
  static bool Destroyed(const Item& item) { return (item.uidWord & ITEM_DESTROYED) != 0; }
  // Bits 0 to 31 lie in the result flags and those from 32 in the outcome flags: 55 is bit 23 of
  // the second word.
  static bool Outcome(int bit) {
    return (MissionRec.U32(bit < 32 ? MR_RESULTFLAGS : MR_OUTCOMEFLAGS) >> (bit % 32)) & 1;
  }

  std::deque<TransientItem> bullets;
  std::uint8_t savedCrashState = 0;
};

// Strength test: a bullet of strength b destroys a member of strength s
// when s x R >> 14 < b; nothing destroys strength 0 or a member already hit.
TEST_F(ImpactTest, TheStrengthTestDecidesWhatIsDestroyed) {
  struct Case {
    int strength;
    std::uint8_t state;
    bool explosive;
    std::uint16_t draw;
    bool destroyed;
  };
  // 16 x 4095 >> 14 is 3, below 4, while 16 x 4096 >> 14 is exactly 4 and fails. The explosive
  // case of strength 63 would give 251, so its success shows that the draw is ignored. The draw of
  // 0 in the last two cases would pass the plain test, so there it is the state that protects the
  // member.
  const Case cases[] = {
      {0, 0, false, 0, false},     {0, 0, true, 0, false},       // strength 0: never
      {1, 0, true, 65535, true},   {63, 0, true, 65535, true},   // explosive: whatever can go
      {16, 0, false, 4095, true},  {16, 0, false, 4096, false},  // 16 x R >> 14 against 4
      {16, 0x18, false, 0, false}, {1, 0x08, false, 0, false},   // already hit: d = 5000
  };
  for (const Case& c : cases) {
    MobileItem& m = Target(c.strength);
    m.AnimData[0] = c.state;
    // Assigning drops a draw that an earlier case left unused; appending would shift the draws of
    // the cases after it.
    draws = {c.draw};
    TransientItem& t = Bullet(nullptr);
    HitGroundItem(Transients, m, t, world, -1, c.explosive);
    EXPECT_EQ(Destroyed(m), c.destroyed) << "strength " << c.strength << " draw " << c.draw;
    if (c.destroyed) {
      EXPECT_EQ(AnimState(m.AnimData), 3);
    }
  }
}

// Both claims land in one tally, the player's side in `total` and the enemy's in `negativeTotal`,
// with outcome bit 55 for the first and 54 for the second.
TEST_F(ImpactTest, AnObjectiveClaimsForWhoeverDestroysIt) {
  AirItem& own = Plane(kFriendly);
  AirItem& enemy = Plane(kHostile);
  player = &own;
  MobileItem& first = Target(1, kHostile, 300);
  MobileItem& second = Target(1, kFriendly, 301);
  MissionVariant0 = 300;
  MissionVariant3 = 301;

  // Passed as explosive, so that the destruction needs no particular draw.
  HitGroundItem(Transients, first, Bullet(&own), world, -1, true);
  ASSERT_NE(ThePersons.hitTallyA, nullptr);
  EXPECT_EQ(ThePersons.hitTallyA->priority, 19);
  EXPECT_EQ(ThePersons.hitTallyA->total, 1);
  EXPECT_EQ(ThePersons.hitTallyA->texts[3], 7300);
  EXPECT_TRUE(Outcome(55));
  EXPECT_FALSE(Outcome(54));
  EXPECT_EQ(ThePersons.messages.entries[0].text, 640);
  EXPECT_EQ(ThePersons.messages.entries[0].subject, &first);

  // Without this the first message would still stand in entry 0 and hide that the second hit sends
  // none.
  ClearMessageQueue(ThePersons.messages);
  HitGroundItem(Transients, second, Bullet(&enemy), world, -1, true);
  EXPECT_EQ(ThePersons.hitTallyA->negativeTotal, 1);
  EXPECT_TRUE(Outcome(54));
  EXPECT_EQ(ThePersons.messages.entries[0].kind, 0);  // no message
  EXPECT_EQ(ThePersons.hitTallyA->texts[3], 7301);
}

TEST_F(ImpactTest, ColumnMembersClaimByTheirSide) {
  MobileItem& enemyTruck = Target(63, kHostile);
  MobileItem& ownTruck = Target(63, kFriendly);
  // 63 x 65535 >> 14 is 251, far from below 4. The claims that follow thus come from the hit
  // alone.
  fill = 65535;  // the bullet destroys nothing
  HitItem(Transients, enemyTruck, Bullet(nullptr), world, -1);
  HitItem(Transients, ownTruck, Bullet(nullptr), world, -1);
  ASSERT_NE(ThePersons.hitTallyB, nullptr);
  EXPECT_EQ(ThePersons.hitTallyB->priority, 18);
  EXPECT_EQ(ThePersons.hitTallyB->total, 1);
  EXPECT_EQ(ThePersons.hitTallyB->negativeTotal, 1);
  // The truck has already been claimed by the first hit: its destruction raises the priority from
  // 18 to 20 but leaves the total at 1.
  HitGroundItem(Transients, enemyTruck, Bullet(nullptr), world, -1, true);
  EXPECT_EQ(ThePersons.hitTallyB->priority, 20);
  EXPECT_EQ(ThePersons.hitTallyB->total, 1);
  EXPECT_TRUE(Destroyed(enemyTruck));
}

// Half of the player's hits do no damage but frighten a weak pilot; morale
// that would pass below 0 stops there.
TEST_F(ImpactTest, HalfThePlayersHitsOnlyFrighten) {
  struct Case {
    std::uint8_t skill, morale, after;
  };
  // A fright costs 51: 120 falls to 69, and 45 and 51 both end at 0. Morale 40 isn't touched at
  // all, so a pilot already that low loses nothing more, and a pilot of skill 7 keeps his 120.
  const Case cases[] = {{3, 120, 69}, {3, 45, 0}, {3, 51, 0}, {3, 40, 40}, {7, 120, 120}};
  AirItem& own = Plane(kFriendly);
  player = &own;
  own.tally = &Tally(TALLY_PLAYER_GROUP);
  for (const Case& c : cases) {
    AirItem& enemy = Plane(kHostile, 101);
    enemy.skillByte = c.skill;
    enemy.morale = c.morale;
    enemy.tally = &Tally(0);
    // A high draw picks the half that only frightens; a draw of 0, as in later tests, lets the hit
    // do damage.
    draws = {65535};
    Hit(enemy, Bullet(&own));
    EXPECT_EQ(enemy.morale, c.after) << int(c.morale);
    EXPECT_EQ(PartDamageWord(enemy), 0u);
    EXPECT_EQ(enemy.tally->priority, 6);
    EXPECT_EQ(enemy.AnimData[AIR_ATTACKER_WORD], own.uidWord & 0xFF);
  }
}

// A part's number is the bit position of its two-bit level in the damage word, which is why parts
// are even: panel 0 takes 2 along, and 4 takes 6. Losing a wing also marks the aircraft destroyed
// and sets movecode 9 while its side bits stay.
TEST_F(ImpactTest, AWingPanelTakesItsOuterPanelAlong) {
  struct Case {
    int part, pair;
  };
  for (const Case c : {Case{0, 2}, Case{4, 6}}) {
    AirItem& a = Plane(kHostile);
    SetPartDamage(Transients, a, world, c.part, 3, false, false, false, false);
    EXPECT_EQ(PartLevel(a, c.part), 3);
    EXPECT_EQ(PartLevel(a, c.pair), 3);
    EXPECT_TRUE(Destroyed(a));
    EXPECT_EQ(a.MoveCode(), 9);
    EXPECT_EQ(a.Side(), kHostile);
  }
  // Losing the gear doesn't bring an aircraft down, and damage to PART_NONE is dropped.
  AirItem& gear = Plane(kHostile);
  SetPartDamage(Transients, gear, world, PART_GEAR, 3, false, false, false, false);
  EXPECT_EQ(PartLevel(gear, PART_GEAR), 3);
  EXPECT_FALSE(Destroyed(gear));
  EXPECT_EQ(gear.MoveCode(), 0);
  SetPartDamage(Transients, gear, world, PART_NONE, 3, false, false, false, false);
  EXPECT_EQ(PartLevel(gear, PART_NONE), 0);
}

TEST_F(ImpactTest, AWingHitDoesNothingHalfTheTime) {
  AirItem& a = Plane(kHostile);
  // A draw of 32766 is still a miss and 32767 is the first that counts. One hit then raises the
  // level by one step, from 0 to 1.
  draws = {0, 32766};  // part 0, then the miss draw
  HitAircraft(Transients, a, world, false, nullptr);
  EXPECT_EQ(PartDamageWord(a), 0u);
  draws = {0, 32767};
  HitAircraft(Transients, a, world, false, nullptr);
  EXPECT_EQ(PartLevel(a, 0), 1);
}

// A part at level 2: the tank goes only on R <= 8000, any other part unless
// R < 8000.
TEST_F(ImpactTest, TheSecondLevelBreaksAroundEightThousand) {
  struct Case {
    int part;
    std::uint16_t partDraw, draw;
    int level;
  };
  // The part draws 62000 and 55000 select the tank and the motor. The tests at 8000 run in
  // opposite directions: a low draw breaks the tank, a high one the motor, and 8000 itself breaks
  // both.
  const Case cases[] = {
      {PART_TANK, 62000, 8000, 3},
      {PART_TANK, 62000, 8001, 2},
      {PART_MOTOR, 55000, 7999, 2},
      {PART_MOTOR, 55000, 8000, 3},
  };
  for (const Case& c : cases) {
    AirItem& a = Plane(kHostile);
    SetPart(a, c.part, 2);
    draws = {c.partDraw, c.draw};
    HitAircraft(Transients, a, world, false, nullptr);
    EXPECT_EQ(PartLevel(a, c.part), c.level) << c.part << " " << c.draw;
    if (c.part == PART_TANK) {
      EXPECT_EQ(a.shape, c.level == 3 ? SHAPE_EXPLODED_WRECK : 100);
    }
  }
}

TEST_F(ImpactTest, ADestroyedTankBlowsTheAircraftUp) {
  AirItem& a = Plane(kHostile);
  // Byte 93 and the smoke flag are set beforehand so that their clearing by the explosion can be
  // seen.
  a.AnimData[93] = 2;
  a.AnimData[AIR_SMOKE_FLAG_BYTE] = AIR_SMOKE_FLAG;
  // SetPartDamage records the level, then PartHitEffect is called for the same part and level; the
  // checks see the result of both.
  SetPartDamage(Transients, a, world, PART_TANK, 3, true, false, false, false);
  PartHitEffect(Transients, a, PART_TANK, 3, world);
  EXPECT_EQ(a.shape, SHAPE_EXPLODED_WRECK);
  EXPECT_EQ(a.MoveCode(), 7);
  EXPECT_EQ(AnimState(a.AnimData), 3);
  EXPECT_EQ(a.AnimData[AIR_SMOKE_FLAG_BYTE] & AIR_SMOKE_FLAG, 0);
  EXPECT_EQ(a.AnimData[93], 0);
  EXPECT_EQ(PartDamageWord(a) & 0x3FFF, 0x3FFFu);  // parts 0 to 12 all destroyed
}

TEST_F(ImpactTest, AnExplodedWreckBurnsOutOnTheGround) {
  AirItem& a = Plane(kHostile);
  a.shape = SHAPE_EXPLODED_WRECK;
  a.SetMoveCode(7);
  a.Y = 1000;
  a.Roll = 100;
  SetPart(a, 0, 3);
  // Far below the wreck's Y of 1000, so the first step is one of free fall.
  groundHeight = -100000;
  FallingWreckStep(a, world);
  EXPECT_EQ(a.shape, SHAPE_EXPLODED_WRECK);
  // In integers 3 x 364 x 3 / 10 is 327, so the roll goes from 100 to 427.
  EXPECT_EQ(a.Roll, 100 + 3 * 364 * 3 / 10);  // toward the damaged wing
  // Raising the ground above the wreck makes the next step its landing, which puts it at ground
  // height, level and with no vertical speed.
  groundHeight = 1000000;
  EXPECT_EQ(Transients.liveCount, 0);
  FallingWreckStep(a, world);
  EXPECT_EQ(a.shape, SHAPE_BURNT_OUT);
  EXPECT_EQ(Transients.liveCount, 1);  // one fire
  EXPECT_EQ(a.Y, 1000000);
  EXPECT_EQ(a.Pitch, 0);
  EXPECT_EQ(a.Roll, 0);
  EXPECT_EQ(a.velocityY, 0);
  const std::int32_t y = a.Y;
  // A second fire here would mean that a landed wreck is handled as a new landing on each step.
  FallingWreckStep(a, world);  // at rest: nothing more
  EXPECT_EQ(a.Y, y);
  EXPECT_EQ(Transients.liveCount, 1);
  EXPECT_EQ(MissionEndState, 0);
}

// Unlike another aircraft's wreck, which leaves MissionEndState at 0, the player's sets it to 6 on
// landing and goes on under movecode 13.
TEST_F(ImpactTest, ThePlayersWreckEndsTheMissionAndTumbles) {
  AirItem& a = Plane(kFriendly);
  player = &a;
  a.SetMoveCode(7);
  groundHeight = 1000000;
  FallingWreckStep(a);
  EXPECT_EQ(MissionEndState, 6);
  EXPECT_EQ(a.MoveCode(), 13);
}

// Puts the player in an aircraft with two stores of 500 rounds each, and runs PlayerWeapons once
// for each Step.
class GunTest : public ImpactTest {
 protected:
  void SetUp() override {
    ImpactTest::SetUp();
    gun = &Plane(kFriendly);
    player = gun;
    storeCount = 2;
    SetRounds(0, 500);
    SetRounds(1, 500);
  }
  static void Hold() { SetKeyState(KeyTests, SHOOT, true, true); }
  static void Release() { SetKeyState(KeyTests, SHOOT, false, false); }
  void Step() { PlayerWeapons(Transients, gun, world); }
  AirItem* gun = nullptr;
};

// With jamming on, a held burst jams once (R + 64000) x burstTime passes
// 25600000: after 197 hundredths at the earliest, 400 at the latest.
TEST_F(GunTest, AContinuousBurstJamsBetween197And400) {
  // Bit 9 switches jamming on.
  Settings.optionFlags = 1u << 9;
  // The two extreme draws bound the time. With 65535 the factor is 129535: 197 gives 25518395,
  // still short, and 198 gives 25647930. With 0 the factor is 64000, and 400 gives exactly
  // 25600000, which must be passed, not just reached.
  for (std::uint16_t r : {std::uint16_t{65535}, std::uint16_t{0}}) {
    Transients.gunJammed = 0;
    fill = r;
    Hold();
    Step();                      // the press
    EXPECT_EQ(stores[0][7], 1);  // armed
    int steps = 0;
    // The limit of 1000 ends the loop if the gun never jams; the checks after it then fail instead
    // of hanging.
    while (!Transients.gunJammed && steps < 1000) {
      Step();
      ++steps;
    }
    const std::uint32_t jammedAt = Transients.burstTime;
    EXPECT_GT(jammedAt, r == 65535 ? 197u : 400u);
    // The few hundredths of slack are there because burstTime can grow by more than one in a step
    // and so overshoot the limit.
    EXPECT_LE(jammedAt, r == 65535 ? 200u : 403u);
    EXPECT_EQ(gun->gunTimer, 0);
    Step();  // jammed: holding fires nothing
    EXPECT_EQ(Transients.burstTime, jammedAt);
    // The key is let go for a step before the guns are cleared. Clearing also sets burstTime back
    // to 0, so the second draw starts a fresh burst.
    Release();
    Step();
    SetKeyState(KeyTests, UNJAMGUNS, false, true);
    Step();
    EXPECT_EQ(Transients.gunJammed, 0);
    EXPECT_EQ(Transients.burstTime, 0u);
  }
}

TEST_F(GunTest, AScriptFiresThreeBurstsWithoutTheKey) {
  Settings.optionFlags = 1u << 0;  // rounds are used up
  remoteFire = 3;
  // Forty steps leave time for all three bursts; each takes one round from each store, 500 to 497,
  // and the gun timer is back at 0.
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_EQ(remoteFire, 0);
  EXPECT_EQ(Rounds(0), 497);
  EXPECT_EQ(Rounds(1), 497);
  EXPECT_EQ(gun->gunTimer, 0);
}

TEST_F(GunTest, ThePlayersRoundsLastUnlessUsedUp) {
  Hold();
  Step();
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(Rounds(0), 500);
  // Bit 0 makes the rounds count. The key is still held from before, so this option alone
  // separates the two halves of the test, and both stores empty at the same rate.
  Settings.optionFlags = 1u << 0;
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_LT(Rounds(0), 500);
  EXPECT_EQ(Rounds(0), Rounds(1));
}

// Collisions run with option bits 1 and 13 set. PlayerCollisions takes no world argument, so
// MoveWorld must point at the test's world, and TearDown puts the old pointer back.
class CollisionTest : public ImpactTest {
 protected:
  void SetUp() override {
    ImpactTest::SetUp();
    Settings.optionFlags = (1u << 1) | (1u << 13);
    p = &Plane(kFriendly, 110);
    SetShape(110, 10, 10);
    player = p;
    p->horizontalSpeed = 500;
    savedWorld = MoveWorld;
    MoveWorld = &world;
  }
  void TearDown() override {
    MoveWorld = savedWorld;
    ImpactTest::TearDown();
  }
  AirItem* p = nullptr;
  World* savedWorld = nullptr;
};

TEST_F(CollisionTest, ASolidObjectAlwaysBlowsThePlayerUp) {
  MobileItem& wall = Target(1);
  // Flag 0x02 marks the object as solid. At strength 1 and equal sizes h would be 1, well below
  // the aircraft's 10, so it is the flag that causes the explosion.
  SetShape(kGroundShape, 1, 10, 0, 0x02);
  collisionWith = &wall;
  PlayerCollisions(Transients);
  EXPECT_EQ(p->shape, SHAPE_EXPLODED_WRECK);
  EXPECT_EQ(p->MoveCode(), 7);
  EXPECT_EQ(p->horizontalSpeed, 0);  // h is 0
  EXPECT_TRUE(Destroyed(wall));
}

TEST_F(CollisionTest, ASmallWeakObjectBreaksTheAircraftAndSlowsIt) {
  MobileItem& fence = Target(4);
  SetShape(kGroundShape, 4, 20);  // h = 4 x 320 / 160 = 8, below the aircraft's 10
  collisionWith = &fence;
  fill = 40000;  // part 0 breaks
  PlayerCollisions(Transients);
  EXPECT_NE(p->shape, SHAPE_EXPLODED_WRECK);
  EXPECT_EQ(PartLevel(*p, 0), 3);
  EXPECT_EQ(PartLevel(*p, PART_MOTOR), 3);
  EXPECT_EQ(p->MoveCode(), 7);
  EXPECT_EQ(TheFlightModel.mode, FLIGHT_LOCKED);
  // The speed lost is h itself, 500 to 492.
  EXPECT_EQ(p->horizontalSpeed, 500 - 8);
}

// A shape of size 0 would divide by 0; it counts as size 1.
TEST_F(CollisionTest, AnAircraftOfSizeZeroStillCollides) {
  SetShape(110, 10, 0);
  MobileItem& fence = Target(1);
  SetShape(kGroundShape, 1, 0);
  collisionWith = &fence;
  PlayerCollisions(Transients);
  EXPECT_EQ(p->horizontalSpeed, 0);
  EXPECT_TRUE(Destroyed(fence));
}

TEST_F(CollisionTest, CollisionsNeedBothOptionBits) {
  // Bit 1 without bit 13: the aircraft flies through the wall and neither is changed.
  Settings.optionFlags = 1u << 1;
  MobileItem& wall = Target(1);
  collisionWith = &wall;
  PlayerCollisions(Transients);
  EXPECT_EQ(p->horizontalSpeed, 500);
  EXPECT_FALSE(Destroyed(wall));
}

TEST_F(ImpactTest, AScriptedHitAppliesOnceAndClears) {
  AirItem& a = Plane(kHostile);
  a.SetUID(420);
  // Enters the aircraft under its UID, so that the scripted hit, which knows just the number, can
  // find it.
  SetItemUID(420, &a);
  pendingHitUID = 420;
  // 0x103 is taken as kind 3, which blows the aircraft up.
  pendingHitKind = 0x103;  // only the low byte counts
  ApplyScriptedHit(Transients, world);
  EXPECT_EQ(a.shape, SHAPE_EXPLODED_WRECK);
  EXPECT_EQ(pendingHitUID, 0);
  EXPECT_EQ(pendingHitKind, 0);

  MobileItem& m = Target(5, kHostile, 421);
  pendingHitUID = 421;
  pendingHitKind = 7;  // no such kind: nothing
  ApplyScriptedHit(Transients, world);
  EXPECT_EQ(AnimState(m.AnimData), 0);
  EXPECT_FALSE(Destroyed(m));
  EXPECT_EQ(pendingHitUID, 0);

  // The request is cleared even when no item answers to it; otherwise it would stay pending and
  // could strike an item given that UID later.
  pendingHitUID = 999;  // names no item
  pendingHitKind = 3;
  ApplyScriptedHit(Transients, world);
  EXPECT_EQ(pendingHitUID, 0);
  EXPECT_EQ(pendingHitKind, 0);
}

// A transient without a launcher hits with no shooter: no attacker word, no
// tallies; the hit itself still lands.
TEST_F(ImpactTest, AHitWithoutAShooterKeepsNoScore) {
  AirItem& a = Plane(kHostile);
  a.tally = &Tally(0);
  // A marker value: it must still be there after the hit.
  a.AnimData[AIR_ATTACKER_WORD] = 0x55;
  draws = {0, 62000};  // not the frightening half; the tank
  Hit(a, Bullet(nullptr));
  EXPECT_EQ(a.AnimData[AIR_ATTACKER_WORD], 0x55);
  EXPECT_EQ(a.tally->priority, 0);
  EXPECT_EQ(PartLevel(a, PART_TANK), 1);
}

TEST_F(ImpactTest, AKillOfThePlayersGroupNamesItsPilotOnlyInTheRoster) {
  AirItem& enemy = Plane(kHostile);
  enemy.tally = &Tally(0);
  struct Case {
    std::uint8_t slot;
    std::uint16_t pilot;
  };
  // Roster entries are 20 bytes long, so pilot 5 starts at byte 100.
  MissionRec.Set16(MR_ROSTER + 5 * 20, 0x4242);  // pilot 5: flight 1, place 1
  // Slot 0x21 leads to entry 5 and its pilot word. Slot 0x1F has no place in the roster, and the
  // pilot stays 0.
  for (const Case c : {Case{0x21, 0x4242}, Case{0x1F, 0}}) {
    AirItem& own = Plane(kFriendly);
    own.tally = &Tally(TALLY_PLAYER_GROUP);
    own.slot = c.slot;
    SetPart(own, PART_TANK, 2);
    // In order: the hit does damage, it strikes the tank, and 0 is within the 8000 that breaks a
    // tank at level 2.
    draws = {0, 62000, 0};
    Hit(own, Bullet(&enemy));
    EXPECT_TRUE(Destroyed(own));
    EXPECT_EQ(own.tally->pilot, c.pilot) << int(c.slot);
  }
  EXPECT_EQ(enemy.tally->priority, 8);
  // One for each of the two kills in the loop; the enemy's tally is shared by both cases.
  EXPECT_EQ(enemy.tally->negativeTotal, 2);
}

TEST_F(ImpactTest, OtherPlayersReportDamageAndCollisions) {
  AirItem& a = Plane(kHostile);
  a.SetMoveCode(3);
  // The level comes before the part here, the reverse of SetPartDamage.
  NetworkPartDamage(Transients, a, world, 3, PART_TAIL);
  EXPECT_EQ(PartLevel(a, PART_TAIL), 3);
  EXPECT_TRUE(Destroyed(a));
  EXPECT_EQ(a.MoveCode(), 3);  // the sender flies it down

  AirItem& flying = Plane(kHostile, 102);
  // An aircraft that is already a burnt-out wreck keeps its shape in a collision, while the flying
  // one explodes.
  AirItem& wreck = Plane(kFriendly, SHAPE_BURNT_OUT);
  World* saved = MoveWorld;
  MoveWorld = &world;
  NetCollision(Transients, flying, wreck);
  MoveWorld = saved;
  EXPECT_EQ(flying.shape, SHAPE_EXPLODED_WRECK);
  EXPECT_EQ(wreck.shape, SHAPE_BURNT_OUT);
}

TEST_F(ImpactTest, BadDamageIsLevelTwoOrThree) {
  AirItem& a = Plane(kHostile);
  EXPECT_FALSE(IsBadlyDamaged(a));
  // Two parts at level 1 don't add up to bad damage; a single part at level 2 is enough.
  SetPart(a, PART_TAIL, 1);
  SetPart(a, PART_PILOT, 1);
  EXPECT_FALSE(IsBadlyDamaged(a));
  SetPart(a, PART_TANK, 2);
  EXPECT_TRUE(IsBadlyDamaged(a));
}

TEST_F(ImpactTest, EveryShapeHasItsEffectKind) {
  EXPECT_EQ(HitEffectKind[0], 0);
  EXPECT_EQ(HitEffectKind[234], 0);
  EXPECT_EQ(HitEffectKind[264], 0);
  EXPECT_EQ(HitEffectKind[235], 1);
  EXPECT_EQ(HitEffectKind[126], 8);
  EXPECT_EQ(HitEffectKind[177], 11);
  EXPECT_EQ(HitEffectKind[98], 14);
  EXPECT_EQ(HitEffectKind[147], 18);
  EXPECT_EQ(HitEffectKind[86], 20);
  // Asked through the function, since 300 may not be used as a plain index as above; such a shape
  // gets kind 0.
  EXPECT_EQ(HitEffectKindOf(300), 0);
}

}  // namespace
