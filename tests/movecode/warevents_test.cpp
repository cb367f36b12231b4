// The mission's sequence of battlefield files and the war of career mode 3.
#include "movecode/warevents.h"

#include <cstring>
#include <vector>

#include "bfields/bfglobals.h"
#include "general/gamestate.h"
#include "simfixture.h"

namespace {

int Unpacked = 0;
void CountUnpack() { ++Unpacked; }
std::uint16_t EntryFile() { return 0x7A33; }

class WarTest : public MissionSimTest {
 protected:
  void SetUp() override {
    MissionSimTest::SetUp();
    Unpacked = 0;
    MissionSources s;
    s.entryBattlefield = EntryFile;
    s.unpackDeadWorld = CountUnpack;
    SetMissionSources(s);
  }

  std::int32_t Global(int g) { return GetBFieldGlobal(ThePersons, g); }

  // An item of a band, standing alone (on no list).
  MobileItem& Target(std::uint16_t uid, std::uint8_t damage = 0) {
    MobileItem& m = Mobile(0, 0, 0, uid);
    m.SetDamageLevel(damage);
    return m;
  }

  // A group: a column of `size` items headed by `uid`, whose route's current
  // waypoint aims at `target`.
  MobileItem& Group(std::uint16_t uid, int size, Item* target) {
    MobileItem& head = Mobile(0, 0, 0, uid);
    MobileItem* last = &head;
    for (int i = 1; i < size; ++i) {
      MobileItem& m = Mobile(0, 0, 0);
      last->next = &m;
      m.leader = &head;
      last = &m;
    }
    WaypointItem& w = Waypoint(0, 0, 0, 0, static_cast<std::uint16_t>(0x100 + route.size()));
    w.target = target;
    head.waypoint = &w;
    return head;
  }

  // What the loader does with the sequence: reads every file it yields; each
  // file read makes items, the first of which global 129 names.
  struct Read {
    std::uint16_t file;
    std::int32_t strength, group, targetA, targetB;
  };
  std::vector<Read> RunSequence(std::uint16_t firstMade = 0x300) {
    std::vector<Read> files;
    std::uint16_t state = BATTLEFIELD_SEQUENCE_START;
    for (int calls = 0; calls < 200 && state != BATTLEFIELD_SEQUENCE_END; ++calls) {
      const std::uint16_t file = NextMissionBattlefield(ThePersons, state);
      if (file == 0) continue;
      files.push_back({file, Global(GLOBAL_WAR_STRENGTH), Global(GLOBAL_WAR_GROUP), Global(GLOBAL_TARGET_A),
                       Global(GLOBAL_TARGET_B)});
      SetBFieldGlobal(ThePersons, GLOBAL_FILE_FIRST_ITEM, firstMade++);
    }
    EXPECT_EQ(state, BATTLEFIELD_SEQUENCE_END);
    return files;
  }
  static std::vector<std::uint16_t> Files(const std::vector<Read>& reads) {
    std::vector<std::uint16_t> f;
    for (const Read& r : reads) f.push_back(r.file);
    return f;
  }
};

// Outside mode 3, and in mode 3 before the career has a position, the
// sequence is the entry's file and the closing file; only the first restores
// the dead world.
TEST_F(WarTest, OutsideTheWarTheSequenceIsTheMissionsFileThenTheClosingFile) {
  struct Case {
    std::uint8_t mode;
    std::uint16_t position, closing;
    std::vector<std::uint16_t> files;
    int unpacked;
  };
  const Case cases[] = {
      {GM_CAREER0, 1, 0x7A40, {0x7A33, 0x7A40}, 1},
      {GM_QUICKFLIGHT, 0, 0, {0x7A33}, 1},
      {GM_CAREER3, 0, 0x7A40, {0x7A33, 0x7A40}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Unpacked = 0;
    GameMode = c.mode;
    MissionRec.Set16(MR_CAREERPOSITION, c.position);
    MissionRec.Set16(MR_BATTLEFIELDFILE, c.closing);
    // War events that must not be replayed.
    SetWarEvent(0, {0x222, 0x7001, 3});
    EXPECT_EQ(Files(RunSequence()), c.files);
    EXPECT_EQ(Unpacked, c.unpacked);
  }
}

// The whole war: situation, events (a free slot still takes global 129),
// strikes, attacks on random targets, closing file.
TEST_F(WarTest, TheWarSequenceReplaysEventsStrikesAndAttacks) {
  GameMode = GM_CAREER3;
  MissionRec.Set16(MR_CAREERPOSITION, 2);
  MissionRec.Set16(MR_BATTLEFIELDFILE, 0x7A40);
  MissionRec.Set32(MR_ATTACKCOUNT, 3);
  SetWarEvent(0, {0x222, 0x7001, 3});
  SetWarEvent(2, {0x233, 0x7002, 2});
  MobileItem& struck = Target(0x590, 9);
  MissionRec.Set16(MR_STRIKETARGETS + 2 * 1, 0x590);
  Target(2900);
  Target(2901, 4);  // damaged: no attack on it
  Target(2850);

  const std::vector<Read> reads = RunSequence(0x300);
  const std::vector<std::uint16_t> expected = {
      0x7A33, BF_WAR_SITUATION, 0x7001, 0x7002, BF_STRIKE, BF_AIRCRAFT_TARGET, BF_AIRCRAFT_TARGET, BF_AIRCRAFT_TARGET,
      0x7A40};
  ASSERT_EQ(Files(reads), expected);
  EXPECT_EQ(Unpacked, 1);

  // Each event's file sees its strength and group.
  EXPECT_EQ(reads[2].strength, 3);
  EXPECT_EQ(reads[2].group, 0x222);
  EXPECT_EQ(reads[3].strength, 2);
  EXPECT_EQ(reads[3].group, 0x233);
  // The event files made 0x302 and 0x303 first: slot 0 and 2 take them, the
  // free slot 1 takes what global 129 still holds, and so do slots 3 to 11.
  EXPECT_EQ(GetWarEvent(0).target, 0x302);
  EXPECT_EQ(GetWarEvent(1).target, 0x302);
  EXPECT_EQ(GetWarEvent(2).target, 0x303);
  EXPECT_EQ(GetWarEvent(11).target, 0x303);
  EXPECT_EQ(GetWarEvent(1).strength, 0);

  // The strike: against the target put back undamaged, its first item kept.
  EXPECT_EQ(reads[4].group, 0x590);
  EXPECT_EQ(struck.DamageLevel(), 0);
  EXPECT_EQ(MissionRec.U16(MR_STRIKEITEMS + 2 * 1), 0x304);
  EXPECT_EQ(MissionRec.U16(MR_STRIKEITEMS), 0);

  // Attacks count down the undamaged random targets, round again; each goes
  // with the event of its index, or the nearest active one below it.
  EXPECT_EQ(reads[5].targetA, 2900);
  EXPECT_EQ(reads[6].targetA, 2850);
  EXPECT_EQ(reads[7].targetA, 2900);
  EXPECT_EQ(reads[5].targetB, 0x302);
  EXPECT_EQ(reads[6].targetB, 0x302);
  EXPECT_EQ(reads[7].targetB, 0x303);
}

// Without one undamaged random target the attacks end at once instead of
// searching for ever; a quiet front has none either.
TEST_F(WarTest, TheAttacksEndWithoutAnUndamagedRandomTarget) {
  GameMode = GM_CAREER3;
  MissionRec.Set32(MR_ATTACKCOUNT, 4);
  MissionRec.Set16(MR_BATTLEFIELDFILE, 0x7A40);
  Target(2900, 3);
  std::uint16_t state = BATTLEFIELD_SEQUENCE_ATTACKS;
  EXPECT_EQ(NextMissionBattlefield(ThePersons, state), 0);
  EXPECT_EQ(state, BATTLEFIELD_SEQUENCE_CLOSING);
  EXPECT_EQ(NextMissionBattlefield(ThePersons, state), 0x7A40);
  EXPECT_EQ(state, BATTLEFIELD_SEQUENCE_END);

  Target(2910);
  MissionRec.Set16(MR_BATTLEFIELDFILE, 0);
  state = BATTLEFIELD_SEQUENCE_ATTACKS;
  EXPECT_EQ(NextMissionBattlefield(ThePersons, state), 0);
  EXPECT_EQ(state, BATTLEFIELD_SEQUENCE_CLOSING);

  // No active event: the attack's second target is the target itself.
  MissionRec.Set16(MR_BATTLEFIELDFILE, 0x7A40);
  state = BATTLEFIELD_SEQUENCE_ATTACKS;
  EXPECT_EQ(NextMissionBattlefield(ThePersons, state), BF_AIRCRAFT_TARGET);
  EXPECT_EQ(Global(GLOBAL_TARGET_A), 2910);
  EXPECT_EQ(Global(GLOBAL_TARGET_B), 2910);

  // A state word the sequence does not know ends it.
  state = 0x4200;
  EXPECT_EQ(NextMissionBattlefield(ThePersons, state), 0);
  EXPECT_EQ(state, BATTLEFIELD_SEQUENCE_END);
}

// The closing step of mode 3 names the two objectives: present ones by UID
// and the kind of their band, missing ones by their stand-in and values.
TEST_F(WarTest, TheObjectivesFillTheirGlobals) {
  GameMode = GM_CAREER3;
  Target(2830);  // band 0xB00
  Target(0x590);
  struct Case {
    std::uint16_t uid;
    int at, target, values, kind;
    std::int32_t wantTarget, wantKind;
    bool present;
  };
  const Case cases[] = {
      {0, MR_OBJECTIVE1, 55, 107, 127, 2567, 4, false},
      {0x7FF, MR_OBJECTIVE1, 55, 107, 127, 2567, 4, false},  // names no item
      {2830, MR_OBJECTIVE1, 55, 107, 127, 2830, 4, true},
      {0x590, MR_OBJECTIVE1, 55, 107, 127, 0x590, 12, true},
      {0, MR_OBJECTIVE2, 56, 110, 128, 2566, 5, false},
      {2830, MR_OBJECTIVE2, 56, 110, 128, 2830, 5, true},
      {0x590, MR_OBJECTIVE2, 56, 110, 128, 0x590, 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid);
    MissionRec.Set16(MR_OBJECTIVE1, 0);
    MissionRec.Set16(MR_OBJECTIVE2, 0);
    MissionRec.Set16(c.at, c.uid);
    for (int i = 0; i < 3; ++i) MissionRec.Set32(c.at + 2 + 4 * i, static_cast<std::uint32_t>(1000 + i));
    std::uint16_t state = BATTLEFIELD_SEQUENCE_CLOSING;
    NextMissionBattlefield(ThePersons, state);
    EXPECT_EQ(Global(c.target), c.wantTarget);
    EXPECT_EQ(Global(c.kind), c.wantKind);
    EXPECT_EQ(Global(c.values), c.present ? 0 : 1000);
    EXPECT_EQ(Global(c.values + 1), 1001);
    EXPECT_EQ(Global(c.values + 2), c.present ? 0 : 1002);
    EXPECT_EQ(MissionRec.U16(c.at), c.present ? c.uid : 0);
  }
  EXPECT_EQ(Unpacked, 0);
}

// A group's objective is its route's target when that is a random target
// or undamaged and the front is not quiet; otherwise the group itself.
TEST_F(WarTest, AWarGroupsObjectiveIsItsRoutesTarget) {
  MobileItem& randomTarget = Target(2830, 5);
  MobileItem& damaged = Target(0x590, 5);
  MobileItem& standing = Target(0x591);
  struct Case {
    Item* target;
    std::uint16_t closing;
    std::int32_t want;
  };
  const Case cases[] = {
      {&randomTarget, 0x7A40, 2830}, {&standing, 0x7A40, 0x591}, {&damaged, 0x7A40, 0x400},
      {&standing, 0, 0x400},         {nullptr, 0x7A40, 0x400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    ClearUIDTable();
    SetItemUID(2830, &randomTarget);
    SetItemUID(0x590, &damaged);
    SetItemUID(0x591, &standing);
    Group(0x400, 1, c.target);
    MissionRec.Set16(MR_BATTLEFIELDFILE, c.closing);
    SetBFieldGlobal(ThePersons, GLOBAL_WAR_GROUP, 0x400);
    SetWarTargetGlobals(ThePersons, 0x400);
    EXPECT_EQ(Global(GLOBAL_WAR_OBJECTIVE), c.want);
  }
}

TEST_F(WarTest, AWarEventTakesAFreeSlotAndAGroupNoSlotNames) {
  for (int g = 0; g < WAR_GROUPS; ++g) MissionRec.Set16(MR_RAIDGROUPS + 2 * g, static_cast<std::uint32_t>(0x410 + g));
  SetWarEvent(0, {0x411, 0x7001, 2});
  SetWarEvent(5, {0x412, 0x7001, 0});  // free, but it still names its group
  ASSERT_TRUE(AddWarEvent(BF_RAID, 4));
  const WarEvent e = GetWarEvent(1);
  EXPECT_EQ(e.file, BF_RAID);
  EXPECT_EQ(e.strength, 4);
  EXPECT_TRUE(e.target == 0x410 || e.target == 0x413) << e.target;
  ASSERT_TRUE(AddWarEvent(BF_RAID, 4));
  EXPECT_EQ(GetWarEvent(2).target, e.target == 0x410 ? 0x413 : 0x410);
  // Every candidate named: nothing more is added.
  EXPECT_FALSE(AddWarEvent(BF_RAID, 4));
  EXPECT_EQ(GetWarEvent(3).strength, 0);
  EXPECT_EQ(GetWarEvent(5).target, 0x412);
  // No free slot at all.
  for (int g = 0; g < WAR_GROUPS; ++g) MissionRec.Set16(MR_RAIDGROUPS + 2 * g, static_cast<std::uint32_t>(0x430 + g));
  for (int i = 0; i < WAR_EVENTS; ++i) SetWarEvent(i, {0x500, 0x7001, 1});
  EXPECT_FALSE(AddWarEvent(BF_RAID, 4));
}

// Raids by the two bases: both standing, one raid a turn of the budget;
// both down, none ever; one standing, a raid for a draw above 49151.
TEST_F(WarTest, RaidsFollowTheTwoBases) {
  for (int g = 0; g < WAR_GROUPS; ++g) MissionRec.Set16(MR_RAIDGROUPS + 2 * g, static_cast<std::uint32_t>(0x410 + g));
  auto activeRaids = [] {
    int n = 0;
    for (int i = 0; i < WAR_EVENTS; ++i) n += GetWarEvent(i).strength != 0 && GetWarEvent(i).file == BF_RAID;
    return n;
  };
  MobileItem& a = Target(RAID_BASE_A);
  MobileItem& b = Target(RAID_BASE_B);
  MissionRec.Set32(MR_RAIDBUDGET, 1);
  ScheduleRaids(ThePersons);
  EXPECT_EQ(activeRaids(), 1);
  EXPECT_LE(static_cast<std::int32_t>(MissionRec.U32(MR_RAIDBUDGET)), 1 - 3600);
  // Eight raids under way: the budget stays for later.
  for (int i = 0; i < 8; ++i) SetWarEvent(i, {static_cast<std::uint16_t>(0x600 + i), BF_RAID, 4});
  MissionRec.Set32(MR_RAIDBUDGET, 3600);
  ScheduleRaids(ThePersons);
  EXPECT_EQ(activeRaids(), 8);
  EXPECT_EQ(MissionRec.U32(MR_RAIDBUDGET), 3600u);

  for (int i = 0; i < WAR_EVENTS; ++i) SetWarEvent(i, {});
  a.SetDamageLevel(2);
  b.SetDamageLevel(2);
  MissionRec.Set32(MR_RAIDBUDGET, 20 * 3600);
  ScheduleRaids(ThePersons);
  EXPECT_EQ(activeRaids(), 0);

  b.SetDamageLevel(0);
  for (int trial = 0; trial < 12; ++trial) {
    for (int i = 0; i < WAR_EVENTS; ++i) SetWarEvent(i, {});
    const bool wins = PeekDraw() > 49151;
    MissionRec.Set32(MR_RAIDBUDGET, 1);
    ScheduleRaids(ThePersons);
    EXPECT_EQ(activeRaids(), wins ? 1 : 0) << trial;
  }
}

// Counter raids spend their own budget, one for each badly damaged random
// target, whatever is left of the raid budget.
TEST_F(WarTest, CounterRaidsSpendTheCounterRaidBudget) {
  for (int g = 0; g < WAR_GROUPS; ++g) MissionRec.Set16(MR_RAIDGROUPS + 2 * g, static_cast<std::uint32_t>(0x410 + g));
  Target(RAID_BASE_A);
  Target(RAID_BASE_B);
  Target(2820, 7);
  Target(2821, 6);  // not damaged enough
  Target(2940, 9);
  MissionRec.Set32(MR_RAIDBUDGET, 0);
  MissionRec.Set32(MR_COUNTERRAIDBUDGET, 10 * 3600);
  ScheduleCounterRaids(ThePersons);
  int raids = 0;
  for (int i = 0; i < WAR_EVENTS; ++i) {
    const WarEvent e = GetWarEvent(i);
    if (e.strength == 0) continue;
    EXPECT_EQ(e.file, BF_COUNTER_RAID);
    EXPECT_EQ(e.strength, 1);
    ++raids;
  }
  EXPECT_EQ(raids, 2);
  EXPECT_LT(static_cast<std::int32_t>(MissionRec.U32(MR_COUNTERRAIDBUDGET)), 10 * 3600 - 2 * 3600 + 1);

  // No counter-raid budget: none, however much raid budget there is.
  for (int i = 0; i < WAR_EVENTS; ++i) SetWarEvent(i, {});
  MissionRec.Set32(MR_RAIDBUDGET, 10 * 3600);
  MissionRec.Set32(MR_COUNTERRAIDBUDGET, 0);
  ScheduleCounterRaids(ThePersons);
  for (int i = 0; i < WAR_EVENTS; ++i) EXPECT_EQ(GetWarEvent(i).strength, 0);
}

TEST_F(WarTest, EvaluatingTheEventsUpdatesStrengthsStrikesAndOutcomes) {
  MissionRec.Set16(MR_BATTLEFIELDFILE, 0x7A40);
  MobileItem& hit = Target(0x2C5, 4);
  MobileItem& held = Target(0x590);
  Group(0x400, 3, &hit).next->SetDamageLevel(1);  // two of three left
  Group(0x401, 2, &held);
  SetWarEvent(0, {0x400, BF_COUNTER_RAID, 3});
  SetWarEvent(1, {0x401, BF_RAID, 4});
  SetWarEvent(2, {0x402, BF_RAID, 4});  // its group is gone
  MissionRec.Set16(MR_STRIKETARGETS, 0x123);

  EvaluateWarEvents(ThePersons);
  EXPECT_EQ(GetWarEvent(0).strength, 2);
  EXPECT_EQ(GetWarEvent(1).strength, 2);
  EXPECT_EQ(GetWarEvent(2).strength, 0);
  EXPECT_EQ(MissionRec.U16(MR_STRIKETARGETS + 2), 0x2C5);
  EXPECT_EQ(MissionRec.U32(MR_OUTCOMEFLAGS), OUTCOME_WAR_TARGET_HELD);
  // Listed once however often it is found.
  EvaluateWarEvents(ThePersons);
  EXPECT_EQ(MissionRec.U16(MR_STRIKETARGETS + 4), 0);

  // The front's items: missing ones count for nothing; a hit one with clear
  // status bits sets 0x200.
  MissionRec.Set32(MR_OUTCOMEFLAGS, 0);
  for (int i = 0; i < WAR_EVENTS; ++i) SetWarEvent(i, {});
  MobileItem& front = Target(1465, 3);
  front.SetStatusPair(1);
  EvaluateWarEvents(ThePersons);
  EXPECT_EQ(MissionRec.U32(MR_OUTCOMEFLAGS), 0u);
  front.SetStatusPair(0);
  EvaluateWarEvents(ThePersons);
  EXPECT_EQ(MissionRec.U32(MR_OUTCOMEFLAGS), OUTCOME_FRONT_ITEM_HIT);

  // An active event against a protected group.
  MissionRec.Set32(MR_OUTCOMEFLAGS, 0);
  front.SetDamageLevel(0);
  MissionRec.Set16(MR_PROTECTEDGROUPS + 4, 0x401);
  SetWarEvent(5, {0x401, BF_RAID, 4});
  EvaluateWarEvents(ThePersons);
  EXPECT_TRUE(MissionRec.U32(MR_OUTCOMEFLAGS) & OUTCOME_PROTECTED_ATTACKED);
}

TEST_F(WarTest, TheWarStateReadsAndWritesTheRecordsBytes) {
  WarState w;
  w.raidBudget = -5;
  w.counterRaidBudget = 7200;
  w.raidGroups[3] = 0x413;
  w.protectedGroups[0] = 0x420;
  w.attackCount = 6;
  w.strikeTargets[15] = 0x590;
  w.strikeItems[0] = 0x300;
  w.objective1 = 2830;
  w.objective1Values[2] = -1;
  w.objective2 = 2831;
  w.objective2Values[0] = 99;
  w.events[11] = {0x400, BF_RAID, 4};
  WriteWarState(MissionRec, w);
  EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(1092)), -5);
  EXPECT_EQ(MissionRec.U16(1106), 0x413);
  EXPECT_EQ(MissionRec.U16(1150), 0x590);
  EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(1194)), -1);
  EXPECT_EQ(MissionRec.U32(1212), 99u);
  EXPECT_EQ(MissionRec.U16(1236 + 66 + 4), 4);
  const WarState back = ReadWarState(MissionRec);
  EXPECT_EQ(std::memcmp(&back.events, &w.events, sizeof w.events), 0);
  EXPECT_EQ(back.objective2, 2831);
  EXPECT_EQ(back.counterRaidBudget, 7200);
}

}  // namespace
