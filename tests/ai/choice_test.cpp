// The computer pilot's choice of manoeuvre: the morale and skill gates, the
// chase test, the evasion and attack rule chains with their draws of the
// shared generator, disengaging, the non-fighting types, the angle tests,
// the spin check and the step in accelerated time.
#include "ai/manoeuvre.h"

#include <initializer_list>
#include <vector>

#include "3d/animdata.h"
#include "movecode/automove.h"
#include "movecode/handlers.h"
#include "simfixture.h"

namespace {

std::uint8_t* NoLauncher(Item&, int) { return nullptr; }
// One gun store (launcher 1) whose rounds the test sets.
std::uint8_t gunStore[WEAPON_STORE_SIZE] = {};
std::uint8_t* OneGun(Item&, int n) { return n == 1 ? gunStore : nullptr; }
// A gun (launcher 0) and a bomb rack (launcher 2, store kind 16).
std::uint8_t rackStore[WEAPON_STORE_SIZE] = {};
std::uint8_t* GunAndRack(Item&, int n) { return n == 0 ? gunStore : (n == 2 ? rackStore : nullptr); }
void SetRounds(std::uint8_t* store, int rounds) {
  store[9] = static_cast<std::uint8_t>(rounds);
  store[10] = static_cast<std::uint8_t>(rounds >> 8);
}

// Draw values that the scaled draws of the chains turn into a given entry.
std::uint16_t EvasionEntry(int e) { return static_cast<std::uint16_t>(e * 65536 / 12 + 100); }
std::uint16_t AttackEntry(int e) { return static_cast<std::uint16_t>(e * 65536 / 7 + 100); }
constexpr std::uint16_t kChanceYes = 60000;  // above 32768 once scaled
constexpr std::uint16_t kChanceNo = 1000;

class ChoiceTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    SetManoeuvreLauncherSource(NoLauncher);
    fighter = AircraftTypeOf(0);
    fighter.engineKind = 2;
    fighter.stallAngle = 2731;
    a = &Pilot(0, 50000, 0);
    t = &Pilot(0, 50000, 20000);
    a->target = t;
    t->attacker = a;
    Geometry(20000, 0, 0, 0);
  }
  void TearDown() override {
    SetManoeuvreLauncherSource(nullptr);
    SimTest::TearDown();
  }

  AirItem& Pilot(std::int32_t x, std::int32_t y, std::int32_t z) {
    AirItem& p = Aircraft(x, y, z);
    p.type = &fighter;
    p.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    p.morale = 200;
    p.skillByte = 7;
    p.manoeuvre = 1;  // character 1, kind 0
    p.SetMoveCode(57);
    return p;
  }
  // The measured geometry: range, bearing to the target, our heading and
  // the target's.
  void Geometry(std::int32_t range, std::uint16_t bearing, std::uint16_t heading, std::uint16_t targetHeading) {
    MoveTarget.targetRange = range;
    MoveTarget.targetBearing = bearing;
    a->fmHeading = heading;
    t->fmHeading = targetHeading;
  }
  // The target well off our nose, flying away across our path: no chase,
  // no attack, no rule that needs the target ahead or behind.
  void Abeam(std::int32_t range) { Geometry(range, 16384, 0, 16384); }
  // The next draws of the shared generator, in order (up to 27).
  static void ScriptDraws(std::initializer_list<std::uint16_t> draws) {
    RandomTable table{};
    table.j = 0;
    table.k = 27;
    int i = 0;
    for (std::uint16_t d : draws) table.value[i++] = d;
    ASSERT_TRUE(Maths.SetRandomTable(table));
  }
  static void Damage(AirItem& p) { SetPart(p, 0, 2); }

  AircraftType fighter{};
  AirItem* a = nullptr;
  AirItem* t = nullptr;
};

TEST_F(ChoiceTest, LowMoraleOrSkillFliesStraightWithoutDrawing) {
  struct Case {
    std::uint8_t morale, skill;
  } cases[] = {{39, 10}, {0, 15}, {200, 2}, {60, 2}};
  for (const Case& c : cases) {
    a->morale = c.morale;
    a->skillByte = c.skill;
    a->SetManoeuvreKind(0);
    a->SetFightMood(1);
    const std::uint16_t before = Maths.count;
    ChooseManoeuvre(*a);
    EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_STRAIGHTANDLEVEL) << int(c.morale) << " " << int(c.skill);
    EXPECT_EQ(a->FightMood(), 0);
    EXPECT_EQ(Maths.count, before);
  }
}

TEST_F(ChoiceTest, MiddlingMoraleIgnoresTheGeometryAndDrawsOnce) {
  const std::uint8_t kinds[4] = {MANOEUVRE_ACCIDENTALSPINOUT, MANOEUVRE_DIVEFORHOME, MANOEUVRE_STRAIGHTDIVE,
                                 MANOEUVRE_MILDSCISSORS};
  // A chase and a target dead ahead would each choose otherwise.
  const std::uint16_t bearings[] = {32768, 0, 16384};
  for (std::uint8_t morale : {40, 61, 80}) {
    for (std::uint16_t b : bearings) {
      Geometry(10000, b, 0, static_cast<std::uint16_t>(b + 32768));
      a->morale = morale;
      a->SetFightMood(2);
      const std::uint16_t r = PeekDraw();
      const std::uint16_t before = Maths.count;
      ChooseManoeuvre(*a);
      EXPECT_EQ(a->ManoeuvreKind(), kinds[(r * 4) >> 16]) << int(morale);
      EXPECT_EQ(Maths.count, before + 1);
      EXPECT_EQ(a->FightMood(), 0);
    }
  }
}

TEST_F(ChoiceTest, ChaseTestSendsThePilotIntoEvasion) {
  struct Case {
    std::int32_t range;
    std::uint16_t offTail;  // the target's bearing from our tail
    bool chased;
  } cases[] = {
      {14999, 14563, true},   // wide but close
      {15000, 14563, false},  // wide and no longer close
      {15000, 9101, true},    // narrow within 25000
      {24999, 9101, true},   {25000, 9101, false}, {10000, 9102, true}, {16000, 9102, false},
  };
  for (const Case& c : cases) {
    const auto bearing = static_cast<std::uint16_t>(32768 + c.offTail);
    // The target points straight at us.
    Geometry(c.range, bearing, 0, static_cast<std::uint16_t>(bearing + 32768));
    ScriptDraws({EvasionEntry(9), AttackEntry(0)});
    ChooseManoeuvre(*a);
    EXPECT_EQ(a->FightMood(), c.chased ? 2 : 0) << c.range << " " << c.offTail;
  }
  // A target behind that looks away is no chase.
  Geometry(10000, 32768, 0, 5462);
  ChooseManoeuvre(*a);
  EXPECT_EQ(a->FightMood(), 0);
}

TEST_F(ChoiceTest, TargetAheadChoosesAnAttack) {
  Geometry(20000, 5000, 0, 5000);
  ScriptDraws({AttackEntry(3)});
  ChooseManoeuvre(*a);
  EXPECT_EQ(a->FightMood(), 1);
  // No attack rule holds for this pilot: character 1 turns.
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_TURNINGFIGHT);
}

// No rule of either chain holds, so the pilot's character decides, and
// character 1 draws one number more.
TEST_F(ChoiceTest, CharacterFallThroughsAndTheirDraws) {
  struct Case {
    std::uint8_t character;
    std::uint8_t evasionKind, attackKind;
    int extraDraws;
  } cases[] = {
      {0, MANOEUVRE_TURNINGFIGHT, MANOEUVRE_GAINHEIGHT, 0},
      {1, MANOEUVRE_TURNINGFIGHT, MANOEUVRE_TURNINGFIGHT, 1},
      {2, MANOEUVRE_TURNINGFIGHT, MANOEUVRE_TURNINGFIGHT, 0},
      {3, MANOEUVRE_TURNINGFIGHT, MANOEUVRE_GAINHEIGHT, 0},
  };
  for (const Case& c : cases) {
    a->manoeuvre = c.character;
    Geometry(20000, 5000, 0, 5000);
    std::uint16_t before = Maths.count;
    ChooseEvasion(*a);
    EXPECT_EQ(a->ManoeuvreKind(), c.evasionKind) << int(c.character);
    EXPECT_EQ(Maths.count, before + 1 + c.extraDraws);

    a->SetManoeuvreKind(0);
    before = Maths.count;
    ChooseAttack(*a);
    EXPECT_EQ(a->ManoeuvreKind(), c.attackKind) << int(c.character);
    EXPECT_EQ(Maths.count, before + 1 + c.extraDraws);
  }
}

// The spin-out rule draws only once the rest of its half holds; the draws
// are scripted, the first one picking the entry.
TEST_F(ChoiceTest, SpinOutRuleDrawsOnlyWhenItsHalfHolds) {
  struct Case {
    const char* name;
    std::uint8_t skill;
    bool damaged;
    std::int32_t height;
    std::vector<std::uint16_t> draws;
    std::uint8_t kind;
    int drawn;
  } cases[] = {
      {"damaged, chance taken", 7, true, 70000, {EvasionEntry(5), kChanceYes}, MANOEUVRE_SPINOUT, 2},
      {"damaged, chance missed", 7, true, 70000, {EvasionEntry(5), kChanceNo}, MANOEUVRE_SCISSORS, 2},
      {"both halves, second taken", 5, true, 70000, {EvasionEntry(5), kChanceNo, kChanceYes}, MANOEUVRE_SPINOUT, 3},
      {"both halves, both missed", 5, true, 70000, {EvasionEntry(5), kChanceNo, kChanceNo}, MANOEUVRE_SCISSORS, 3},
      {"unskilled only", 5, false, 70000, {EvasionEntry(5), kChanceYes}, MANOEUVRE_SPINOUT, 2},
      {"too low", 5, true, 60960, {EvasionEntry(5)}, MANOEUVRE_SCISSORS, 1},
  };
  for (const Case& c : cases) {
    a->skillByte = c.skill;
    a->Y = c.height;
    SetPart(*a, 0, c.damaged ? 2 : 0);
    Abeam(11000);
    RandomTable table{};
    table.k = 27;
    for (std::size_t i = 0; i < c.draws.size(); ++i) table.value[i] = c.draws[i];
    Maths.SetRandomTable(table);
    const std::uint16_t before = Maths.count;
    ChooseEvasion(*a);
    EXPECT_EQ(a->ManoeuvreKind(), c.kind) << c.name;
    EXPECT_EQ(Maths.count, before + c.drawn) << c.name;
  }
}

TEST_F(ChoiceTest, EvasionEntryNineFallsThroughToEntryZero) {
  // Damaged and far: entry 10 starts at the move-away rule, while entry 9
  // tries nothing and the pass from entry 0 reaches the go-home rule first.
  Damage(*a);
  Abeam(35000);
  ScriptDraws({EvasionEntry(10)});
  ChooseEvasion(*a);
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_MOVEAWAY);
  ScriptDraws({EvasionEntry(9)});
  ChooseEvasion(*a);
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_GOHOME);
}

TEST_F(ChoiceTest, DiveForHomeRuleAroundRange15000) {
  // Damaged, unskilled and faint-hearted: either half of the rule holds on
  // its side of 15000, neither at 15000, where the scissors rule follows.
  Damage(*a);
  a->skillByte = 5;
  a->morale = 100;
  struct Case {
    std::int32_t range;
    std::uint8_t kind;
  } cases[] = {{14999, MANOEUVRE_DIVEFORHOME}, {15000, MANOEUVRE_SCISSORS}, {15001, MANOEUVRE_DIVEFORHOME}};
  for (const Case& c : cases) {
    Abeam(c.range);
    ScriptDraws({EvasionEntry(6)});
    ChooseEvasion(*a);
    EXPECT_EQ(a->ManoeuvreKind(), c.kind) << c.range;
  }
}

TEST_F(ChoiceTest, AttackRuleChainsFromTheDrawnEntry) {
  a->skillByte = 12;
  a->manoeuvre = 2;  // character 2
  t->peakAoa = 3000;
  t->Y = a->Y + 20000;
  // Dead ahead, on the target's tail, 20000 below it: entry 5 stands on
  // the tail.
  Geometry(20000, 0, 0, 0);
  ScriptDraws({AttackEntry(5)});
  ChooseAttack(*a);
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_STANDONTAIL);
  // Skill below 12 with a hard-turning target: entry 3 stays with the prey.
  a->skillByte = 11;
  ScriptDraws({AttackEntry(3)});
  ChooseAttack(*a);
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_STAYWITHPREY);
  // 30481 above the target: entry 4 dives and zooms.
  t->Y = a->Y - 30481;
  ScriptDraws({AttackEntry(4)});
  ChooseAttack(*a);
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_DIVEANDZOOM);
}

TEST_F(ChoiceTest, DisengagesBeyond250000) {
  struct Case {
    std::int32_t range;
    bool damaged;
    std::uint8_t kind;
    bool dropped;
  } cases[] = {
      {250001, false, MANOEUVRE_LOOKROUND, true},
      {250001, true, MANOEUVRE_DIVEFORHOME, true},
      {250000, false, MANOEUVRE_TURNINGFIGHT, false},  // character 2 turns: no disengage by range
  };
  for (const Case& c : cases) {
    a->target = t;
    t->attacker = a;
    a->manoeuvre = 2;  // character 2, no separation test
    SetPart(*a, 0, c.damaged ? 2 : 0);
    Abeam(c.range);
    a->SetFightMood(1);
    ChooseManoeuvre(*a);
    EXPECT_EQ(a->ManoeuvreKind(), c.kind) << c.range << c.damaged;
    if (c.dropped) {
      EXPECT_EQ(a->target, nullptr);
      EXPECT_EQ(t->attacker, nullptr);
      EXPECT_EQ(a->FightMood(), 0);
    } else {
      EXPECT_EQ(a->target, t);
    }
  }
}

TEST_F(ChoiceTest, MustDisengageTests) {
  Abeam(20000);
  EXPECT_FALSE(MustDisengage(*a));
  Damage(*a);
  EXPECT_TRUE(MustDisengage(*a));
  SetPart(*a, 0, 0);
  // The group's leader goes home.
  AirItem& leader = Pilot(1000, 50000, 0);
  a->groupLeader = &leader;
  leader.SetManoeuvreKind(MANOEUVRE_TOPCOVER);
  EXPECT_TRUE(MustDisengage(*a));
  leader.SetManoeuvreKind(MANOEUVRE_TURNINGFIGHT);
  EXPECT_FALSE(MustDisengage(*a));
  // Faint-hearted with the target far behind.
  a->morale = 119;
  Geometry(30001, 32768, 0, 0);
  EXPECT_TRUE(MustDisengage(*a));
  Geometry(30000, 32768, 0, 0);
  EXPECT_FALSE(MustDisengage(*a));
  // A gun out of rounds; one with a round left does not count.
  SetManoeuvreLauncherSource(OneGun);
  SetRounds(gunStore, 1);
  EXPECT_FALSE(MustDisengage(*a));
  SetRounds(gunStore, 0);
  EXPECT_TRUE(MustDisengage(*a));
}

// Each choice drops the bombs first, so an empty rack is what every fighter
// that carried bombs has: it must not read as out of ammunition, or such a
// pilot leaves every fight at its first choice.
TEST_F(ChoiceTest, AnEmptyBombRackIsNotOutOfAmmunition) {
  Abeam(20000);
  SetManoeuvreLauncherSource(GunAndRack);
  rackStore[4] = 16;
  SetRounds(rackStore, 0);
  SetRounds(gunStore, 500);
  EXPECT_FALSE(MustDisengage(*a));
  a->skillByte = 4;  // a pilot that would dive for home if it disengaged
  ChooseManoeuvre(*a);
  EXPECT_NE(a->ManoeuvreKind(), MANOEUVRE_DIVEFORHOME);
  EXPECT_EQ(a->target, t);
  // The guns empty: now it goes.
  SetRounds(gunStore, 0);
  EXPECT_TRUE(MustDisengage(*a));
  // A store of another kind without rounds still counts.
  SetRounds(gunStore, 500);
  rackStore[4] = 0;
  EXPECT_TRUE(MustDisengage(*a));
}

TEST_F(ChoiceTest, DisengageChoiceBelowTheRange) {
  Abeam(20000);
  a->morale = 119;
  ChooseDisengage(*a);
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_DIVEFORHOME);
  EXPECT_EQ(a->target, t);
  a->morale = 200;
  ChooseDisengage(*a);
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_MOVEAWAY);
}

TEST_F(ChoiceTest, DestroyedTargetIsDroppedAtTheNextChoice) {
  t->uidWord = static_cast<std::uint16_t>(t->uidWord | ITEM_DESTROYED);
  a->SetPhase(5);
  ChooseManoeuvre(*a);
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_LOOKROUND);
  EXPECT_EQ(a->Phase(), 0);
  EXPECT_EQ(a->target, nullptr);
  EXPECT_EQ(t->attacker, nullptr);

  // The dead target's link to another attacker stays.
  AirItem& other = Pilot(5000, 50000, 0);
  a->target = t;
  t->attacker = &other;
  ChooseManoeuvre(*a);
  EXPECT_EQ(a->target, nullptr);
  EXPECT_EQ(t->attacker, &other);
}

TEST_F(ChoiceTest, StepDropsADestroyedTargetAndReturnsANonFighterToItsRoute) {
  SetTerrainContactSource(NoContact);
  SetGroundUnderSource(NoGroundUnder);
  t->uidWord = static_cast<std::uint16_t>(t->uidWord | ITEM_DESTROYED);
  ManoeuvreStep(*a, world);
  EXPECT_EQ(a->target, nullptr);
  EXPECT_EQ(t->attacker, nullptr);
  EXPECT_EQ(a->MoveCode(), 57);

  // A type that does not fight goes back to its route once it has no target.
  fighter.engineKind = 0;
  ManoeuvreStep(*a, world);
  EXPECT_EQ(a->MoveCode(), MC_ROUTE);
}

TEST_F(ChoiceTest, LastBranchByEngineKind) {
  Abeam(20000);
  fighter.engineKind = 1;
  ChooseManoeuvre(*a);
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_GAINHEIGHT);
  fighter.engineKind = 2;
  ChooseManoeuvre(*a);
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_TURNINGFIGHT);
}

TEST_F(ChoiceTest, CharacterTwoHalfLoopsAwayFromAFarTargetBehind) {
  a->manoeuvre = 2;
  a->skillByte = 12;
  // Behind, looking away, beyond 25000: the half-loop turn.
  Geometry(25001, 32768, 0, 32768);
  ChooseManoeuvre(*a);
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_IMMELMANNTURN);
  Geometry(25000, 32768, 0, 32768);
  ChooseManoeuvre(*a);
  EXPECT_EQ(a->ManoeuvreKind(), MANOEUVRE_TURNINGFIGHT);
}

TEST_F(ChoiceTest, PathFollowsHeightAndThePlayer) {
  struct Case {
    std::int32_t height;
    bool targetIsPlayer, attackerIsPlayer, option;
    bool simplified;
  } cases[] = {
      {30480, true, false, false, false}, {30479, true, false, false, true},  {30480, false, true, false, false},
      {30480, false, false, false, true}, {30480, false, false, true, false}, {30479, false, false, true, true},
  };
  AirItem& human = Pilot(0, 0, -50000);
  for (const Case& c : cases) {
    a->Y = c.height;
    player = c.targetIsPlayer ? t : (c.attackerIsPlayer ? &human : nullptr);
    a->attacker = c.attackerIsPlayer ? &human : nullptr;
    Settings.optionFlags = c.option ? (1u << 20) : 0;
    Abeam(20000);
    ChooseManoeuvre(*a);
    EXPECT_EQ(a->Simplified(), c.simplified) << c.height << c.targetIsPlayer << c.attackerIsPlayer << c.option;
  }
  player = nullptr;
}

TEST_F(ChoiceTest, NonFightingChoiceByRangeAndSkill) {
  struct Case {
    std::int32_t range;
    std::uint8_t skill;
    std::uint8_t kind;
  } cases[] = {
      {50000, 15, MANOEUVRE_SELECT},       {49999, 9, MANOEUVRE_CLIMBFORHOME}, {25001, 8, MANOEUVRE_DIVEFORHOME},
      {25000, 12, MANOEUVRE_TURNINGFIGHT}, {25000, 5, MANOEUVRE_MILDSCISSORS}, {100, 6, MANOEUVRE_SCISSORS},
  };
  for (const Case& c : cases) {
    a->SetManoeuvreKind(0);
    a->SetPhase(3);
    a->skillByte = c.skill;
    MoveTarget.targetRange = c.range;
    ChooseNonCombatManoeuvre(*a);
    EXPECT_EQ(a->ManoeuvreKind(), c.kind) << c.range << " " << int(c.skill);
    EXPECT_EQ(a->Phase(), 0);
  }
  // Without a target it goes back to its route.
  a->target = nullptr;
  NonCombatStep(*a);
  EXPECT_EQ(a->MoveCode(), MC_ROUTE);
}

TEST_F(ChoiceTest, AngleTestsAtTheirEdgesAndAcrossZero) {
  struct Case {
    std::uint16_t difference;  // the angle the test measures
    bool holds;
  } cases[] = {{0, true},
               {1819, true},
               {1820, false},
               {static_cast<std::uint16_t>(-1820), true},
               {static_cast<std::uint16_t>(-1821), false}};
  for (const Case& c : cases) {
    // Our heading just west of north, so that the bearing crosses 0.
    const std::uint16_t h = 65000;
    a->fmHeading = h;
    t->fmHeading = h;
    MoveTarget.targetBearing = static_cast<std::uint16_t>(h + c.difference);
    EXPECT_EQ(TargetAhead(*a, 1820), c.holds) << c.difference;
    EXPECT_EQ(BehindTarget(*a, 1820), c.holds) << c.difference;
    MoveTarget.targetBearing = static_cast<std::uint16_t>(h + 32768 + c.difference);
    EXPECT_EQ(TargetBehind(*a, 1820), c.holds) << c.difference;
    EXPECT_EQ(TargetFacingUs(*a, 1820), c.holds) << c.difference;
  }
}

TEST_F(ChoiceTest, SpinCheck) {
  struct Case {
    std::uint16_t aoa;
    std::int16_t yawRate;
    std::uint8_t kind;
    bool spins;
  } cases[] = {
      {2732, 751, MANOEUVRE_TURNINGFIGHT, true},  {2732, -751, MANOEUVRE_SELECT, true},
      {2732, 750, MANOEUVRE_TURNINGFIGHT, false}, {2731, 2000, MANOEUVRE_TURNINGFIGHT, false},
      {2732, 2000, MANOEUVRE_SPINOUT, false},     {2732, 2000, MANOEUVRE_ACCIDENTALSPINOUT, false},
  };
  for (const Case& c : cases) {
    a->aoa = c.aoa;
    a->yawRate = c.yawRate;
    a->SetManoeuvreKind(c.kind);
    a->SetPhase(4);
    CheckForSpin(*a);
    EXPECT_EQ(a->ManoeuvreKind(), c.spins ? std::uint8_t{MANOEUVRE_SPINRECOVERY} : c.kind) << c.aoa << " " << c.yawRate;
    EXPECT_EQ(a->Phase(), c.spins ? 0 : 4);
    EXPECT_EQ(a->Character(), 1);
  }
}

TEST_F(ChoiceTest, AcceleratedTimeEndsOnlyTheFirstThreeKinds) {
  Clock.fixedStep = 1;
  for (std::uint8_t kind = 0; kind <= MANOEUVRE_SPINRECOVERY; ++kind) {
    a->SetMoveCode(57);
    a->target = t;
    a->SetManoeuvreKind(kind);
    const std::int32_t x = a->X, y = a->Y, z = a->Z;
    ManoeuvreStep(*a, world);
    const bool ends = kind <= MANOEUVRE_TOPCOVER;
    EXPECT_EQ(a->MoveCode(), ends ? MC_ROUTE : 57) << int(kind);
    EXPECT_EQ(a->target, ends ? nullptr : t) << int(kind);
    EXPECT_EQ(a->ManoeuvreKind(), kind);
    EXPECT_EQ(a->X, x);
    EXPECT_EQ(a->Y, y);
    EXPECT_EQ(a->Z, z);
  }
}

TEST_F(ChoiceTest, KindTable) {
  EXPECT_EQ(ManoeuvreText(MANOEUVRE_SELECT) + MANOEUVRE_SPINRECOVERY, ManoeuvreText(MANOEUVRE_SPINRECOVERY));
  EXPECT_EQ(ManoeuvreText(MANOEUVRE_FOLLOWNEXT), 0);
  EXPECT_EQ(ManoeuvreText(40), 0);
  for (unsigned kind : {14u, 23u, 40u}) {
    EXPECT_EQ(ManoeuvreEntryOf(kind).routineA, nullptr) << kind;
    EXPECT_EQ(ManoeuvreEntryOf(kind).routineB, nullptr) << kind;
  }
  EXPECT_EQ(ManoeuvreEntryOf(3).routineB, ManoeuvreEntryOf(4).routineB);
  EXPECT_EQ(ManoeuvreEntryOf(10).routineB, ManoeuvreEntryOf(6).routineB);
  EXPECT_EQ(ManoeuvreEntryOf(16).routineB, ManoeuvreEntryOf(11).routineB);
  EXPECT_EQ(ManoeuvreEntryOf(29).routineB, ManoeuvreEntryOf(6).routineB);
  std::vector<unsigned> kept;
  for (unsigned kind = 0; kind < MANOEUVRE_KINDS; ++kind)
    if (ManoeuvreEntryOf(kind).keptWithoutTarget) kept.push_back(kind);
  EXPECT_EQ(kept, (std::vector<unsigned>{1, 2, 12, 13, 24, 25, 29}));
}

// Bomb racks: two loaded, one empty.
using testracks::racks;
using testracks::TestRack;
int TestAnimData(Item& item) {
  item.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
  return AIRCRAFT_ANIM_SIZE;
}
int TestHeaderWord(int, int word) { return word == 1 ? 10 : 0; }
std::int32_t FlatGround(const Item&) { return 0; }

class BombChoiceTest : public TransientSimTest {
 protected:
  void SetUp() override {
    TransientSimTest::SetUp();
    SetTransientShapeSource({TestAnimData, TestHeaderWord, TestRack, FlatGround});
    SetManoeuvreLauncherSource(NoLauncher);
    ResetTransientManager(Transients);
    racks.assign(3, std::vector<std::uint8_t>(WEAPON_STORE_SIZE, 0));
    SetRounds(racks[0].data(), 2);
    SetRounds(racks[2].data(), 1);
    fighter = AircraftTypeOf(0);
    fighter.engineKind = 2;
    a = &Aircraft(0, 50000, 0);
    t = &Aircraft(0, 50000, 20000);
    for (AirItem* p : {a, t}) {
      p->type = &fighter;
      p->AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
      p->morale = 200;
      p->skillByte = 7;
      p->manoeuvre = 1;
    }
    a->target = t;
    a->extraLoad = 400;
    MoveTarget.targetRange = 20000;
    MoveTarget.targetBearing = 16384;
    t->fmHeading = 16384;
    MoveWorld = &world;
  }
  void TearDown() override {
    EndTransients(Transients);
    SetManoeuvreLauncherSource(nullptr);
    racks.clear();
    TransientSimTest::TearDown();
  }
  int Bombs(int n) const { return racks[n][9] | (racks[n][10] << 8); }

  AircraftType fighter{};
  AirItem* a = nullptr;
  AirItem* t = nullptr;
};

TEST_F(BombChoiceTest, AComputerPilotDropsItsBombsWhenItChooses) {
  ChooseManoeuvre(*a);
  EXPECT_EQ(Bombs(0), 0);
  EXPECT_EQ(Bombs(2), 0);
  EXPECT_EQ(a->extraLoad, 400 - 3 * 80);
}

TEST_F(BombChoiceTest, ThePlayerKeepsItsBombs) {
  player = a;
  ChooseManoeuvre(*a);
  player = nullptr;
  EXPECT_EQ(Bombs(0), 2);
  EXPECT_EQ(Bombs(2), 1);
  EXPECT_EQ(a->extraLoad, 400);
}

}  // namespace
