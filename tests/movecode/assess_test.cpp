// The mission's assessment: pilots, score, flags and career counters.
#include "movecode/assess.h"

#include <cstring>

#include "3d/animdata.h"
#include "general/gamestate.h"
#include "movecode/impacts.h"
#include "movecode/warevents.h"
#include "simfixture.h"

namespace {

std::uint16_t MissionNumber = 0;
std::uint32_t MissionDate = 0;

class AssessTest : public MissionSimTest {
 protected:
  void SetUp() override {
    MissionSimTest::SetUp();
    GameMode = GM_CAREER0;
    MissionNumber = 0;
    MissionDate = 0;
    MissionSources s;
    s.missionNumber = [] { return MissionNumber; };
    s.missionDate = [] { return MissionDate; };
    SetMissionSources(s);
    // Two flights of three, four roster places a flight; the casualty limit
    // out of the way.
    MissionRec.Set16(MR_FLIGHTCOUNT, 2);
    MissionRec.Set16(MR_FLIGHTSIZES, 3);
    MissionRec.Set16(MR_FLIGHTSIZES + 2, 3);
    MissionRec.Set16(MR_FLIGHTSTRIDE, 4);
    MissionRec.Set16(MR_CASUALTYLIMIT, 10);
    for (int i = 0; i < ROSTER_PILOTS; ++i) Pilot(i)[PR_RATING] = 100;
  }

  static std::uint8_t* Pilot(int i) { return MissionRec.Pilot(MR_WORKROSTER, i); }
  static std::int16_t State(int i) { return static_cast<std::int16_t>(Get16At(Pilot(i), PR_STATE)); }
  static int Kills(int i) { return Get16At(Pilot(i), PR_KILLS); }

  // An aircraft on the aircraft list (the last one linked is assessed
  // first), in the air group of `leader` when one is given.
  AirItem& Plane(std::uint16_t uid, int flight = 0, int position = 0, AirItem* leader = nullptr) {
    AirItem& a = Aircraft(0, 0, 0, 0, uid);
    a.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
    a.rosterSlot = static_cast<std::uint8_t>(flight | (position << 5));
    a.slot = a.rosterSlot;
    a.leader = leader;
    a.groupLeader = leader ? leader : &a;
    a.skillByte = 0x96;
    a.listLink = ThePersons.aircraftList;
    ThePersons.aircraftList = &a;
    return a;
  }
  static void HitBy(AirItem& a, const AirItem& attacker) {
    a.AnimData[AIR_ATTACKER_WORD] = static_cast<std::uint8_t>(attacker.uidWord & 0xFF);
    a.AnimData[AIR_ATTACKER_WORD + 1] = static_cast<std::uint8_t>(attacker.uidWord >> 8);
  }
  static std::uint32_t Result() { return MissionRec.U32(MR_RESULTFLAGS); }
  static std::uint32_t Outcome() { return MissionRec.U32(MR_OUTCOMEFLAGS); }
};

TEST_F(AssessTest, TheSquadronScoreOfWonAndFailedMissions) {
  struct Case {
    int score;
    std::uint32_t outcome;
    std::uint16_t mission;
    int wantScore, wantRating;
  };
  const Case cases[] = {
      {1500, OUTCOME_FAILED, 5, 0, 100},
      {5000, OUTCOME_FAILED, 5, 3000, 100},
      {65000, OUTCOME_WON, MISSION_GREAT_VICTORY, 65534, 140},
      {100, OUTCOME_WON, 5, 2100, 100},
      {100, 0, MISSION_DECISIVE, 4100, 140},
      {3000, OUTCOME_FAILED, MISSION_DECISIVE, 1000, 80},
      {65535, 0, 5, 65535, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    for (int i = 0; i < ROSTER_PILOTS; ++i) Pilot(i)[PR_RATING] = 100;
    MissionRec.Set16(MR_SQUADRONSCORE, static_cast<std::uint32_t>(c.score));
    MissionRec.Set32(MR_OUTCOMEFLAGS, c.outcome);
    MissionNumber = c.mission;
    AssessMissionResults();
    EXPECT_EQ(MissionRec.U16(MR_SQUADRONSCORE), c.wantScore);
    EXPECT_EQ(Pilot(5)[PR_RATING], c.wantRating);
  }
}

// Flight f's pilot j is f x stride + j; ratings stop at 0 and 255; an index
// past the working roster touches nothing (the bytes after it are others').
TEST_F(AssessTest, EveryPilotIsFoundByTheStrideAndRatingsStopAtTheirEnds) {
  for (int i = 0; i < ROSTER_PILOTS; ++i) Pilot(i)[PR_RATING] = 30;
  AdjustAllPilots(-40);
  for (int i = 0; i < ROSTER_PILOTS; ++i) {
    const bool flown = i == 0 || i == 1 || i == 2 || i == 4 || i == 5 || i == 6;
    EXPECT_EQ(Pilot(i)[PR_RATING], flown ? 0 : 30) << i;
  }
  AdjustAllPilots(300);
  EXPECT_EQ(Pilot(6)[PR_RATING], 255);
  EXPECT_EQ(Pilot(3)[PR_RATING], 30);

  std::uint8_t after[20];
  for (int i = 0; i < 20; ++i)
    MissionRec.bytes[MR_WORKROSTER + 24 * PILOTRECORD_SIZE + i] = static_cast<std::uint8_t>(i);
  std::memcpy(after, MissionRec.bytes + MR_WORKROSTER + 24 * PILOTRECORD_SIZE, sizeof after);
  MissionRec.Set16(MR_FLIGHTCOUNT, 3);
  MissionRec.Set16(MR_FLIGHTSIZES + 4, 1);
  MissionRec.Set16(MR_FLIGHTSTRIDE, 12);
  AdjustAllPilots(7);
  AdjustPilotRating(24, 7);
  AdjustPilotRating(-1, 7);
  EXPECT_EQ(std::memcmp(after, MissionRec.bytes + MR_WORKROSTER + 24 * PILOTRECORD_SIZE, sizeof after), 0);
  EXPECT_EQ(Pilot(12)[PR_RATING], 37);
}

TEST_F(AssessTest, OutcomeBitsMoveEveryRatingInTheirOrder) {
  for (int i = 0; i < ROSTER_PILOTS; ++i) Pilot(i)[PR_RATING] = 10;
  MissionRec.Set32(MR_OUTCOMEFLAGS,
                   OUTCOME_RATING_UP_A | OUTCOME_RATING_DOWN_A | OUTCOME_RATING_DOWN_B | OUTCOME_RATING_UP_B);
  ApplyOutcomeRatings();
  // 10 + 20 - 20 - 20 (held at 0) + 20.
  EXPECT_EQ(Pilot(0)[PR_RATING], 20);
  EXPECT_EQ(Pilot(3)[PR_RATING], 10);
}

TEST_F(AssessTest, ExperienceGrowsToFifteenAndNoFurther) {
  AirItem& own = Plane(0x480);
  player = &own;
  own.skillByte = 0xFF;
  Pilot(0)[PR_EXPERIENCE] = 3;
  const std::uint32_t r = PeekDraw();
  EXPECT_EQ(ExperienceGain(own, 0), static_cast<int>(12u * 0xFF * r / 0xFF0000u));

  for (int round = 0; round < 40; ++round) {
    Pilot(0)[PR_EXPERIENCE] = 14;
    AssessMissionResults();
    EXPECT_LE(Pilot(0)[PR_EXPERIENCE], 15);
    EXPECT_GE(Pilot(0)[PR_EXPERIENCE], 14);
  }
  Pilot(0)[PR_EXPERIENCE] = 15;
  EXPECT_EQ(ExperienceGain(own, 0), 0);
  AssessMissionResults();
  EXPECT_EQ(Pilot(0)[PR_EXPERIENCE], 15);
}

// The fates of a wingman of the player's group: his rating starts from the
// aircraft's skill byte.
TEST_F(AssessTest, AWingmansFateSetsHisStateAndRating) {
  struct Case {
    const char* name;
    int level, partLevel;
    bool attacked, groupHit;
    int wantRating, stateLow, stateHigh, losses;
  };
  const Case cases[] = {
      {"shot down", 3, 0, false, false, 0x96, -1, -1, 1},
      {"heavy damage", 0, 2, false, false, 0x96 - 40, 2, 5, 0},
      {"light damage", 0, 1, false, false, 0x96 - 20, 2, 3, 0},
      {"attacked", 0, 0, true, false, 0x96 - 10, 0, 0, 0},
      {"the group hit something", 0, 0, false, true, 0x96 + 40, 0, 0, 0},
      {"nothing", 0, 0, false, false, 0x96, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThePersons.aircraftList = nullptr;
    std::memset(MissionRec.bytes + MR_WORKROSTER, 0, ROSTER_PILOTS * PILOTRECORD_SIZE);
    MissionRec.Set16(MR_PILOTSLOST, 0);
    AirItem& enemy = Plane(0x500);
    enemy.movecode = 2 << 6;
    AirItem& lead = Plane(0x480);
    AirItem& wing = Plane(0x481, 1, 2, &lead);  // pilot 1 x 4 + 2
    player = &lead;
    wing.SetDamageLevel(static_cast<std::uint8_t>(c.level));
    SetPart(wing, 0, static_cast<std::uint32_t>(c.partLevel));
    if (c.attacked) HitBy(wing, enemy);
    if (c.groupHit) {
      HitBy(enemy, lead);
      SetPart(enemy, 4, 1);
    }
    AssessMissionResults();
    EXPECT_EQ(Pilot(6)[PR_RATING], c.wantRating);
    EXPECT_GE(State(6), c.stateLow);
    EXPECT_LE(State(6), c.stateHigh);
    EXPECT_EQ(MissionRec.U16(MR_PILOTSLOST), c.losses);
    EXPECT_EQ(Result(), 0u);
  }
}

TEST_F(AssessTest, ThePlayersOwnFateSetsResultFlags) {
  AirItem& own = Plane(0x480);
  player = &own;
  own.SetDamageLevel(2);
  AssessMissionResults();
  EXPECT_EQ(Result(), RESULT_PLAYER_DOWN);
  EXPECT_EQ(State(0), 0);

  MissionRec.Set32(MR_RESULTFLAGS, 0);
  own.SetDamageLevel(0);
  SetPart(own, 8, 3);
  AssessMissionResults();
  EXPECT_EQ(Result(), RESULT_PLAYER_HIT);
  EXPECT_EQ(State(0), 0);

  // A damaged home base.
  MissionRec.Set32(MR_RESULTFLAGS, 0);
  SetPart(own, 8, 0);
  MobileItem& home = Mobile(0, 0, 0, 0xC01);
  own.home = &home;
  home.SetDamageLevel(1);
  AssessMissionResults();
  EXPECT_EQ(Result(), RESULT_HOME_DAMAGED);
}

// Friendly fire inside the group costs the pilot who fired twice his value.
TEST_F(AssessTest, FriendlyFireCostsTheShooter) {
  AirItem& lead = Plane(0x480);
  AirItem& wing = Plane(0x481, 0, 1, &lead);
  player = &lead;
  // The leader is assessed first, so that the cost stays on his rating.
  ThePersons.aircraftList = &lead;
  lead.listLink = &wing;
  wing.listLink = nullptr;
  lead.manoeuvre = 0x07;
  HitBy(wing, lead);
  AssessMissionResults();
  EXPECT_EQ(Pilot(1)[PR_RATING], 0x96 - 10);
  EXPECT_EQ(Pilot(0)[PR_RATING], 0x96 - 14);
}

// A kill that makes five is one new ace; the sixth is not; the player's
// own kills add to the score.
TEST_F(AssessTest, KillsCreditThePilotAndMakeAces) {
  struct Case {
    int killsBefore, level;
    std::uint32_t part;
    int wantKills, wantAces, wantDowned, wantRating;
    bool byPlayer;
    int wantScore;
  };
  const Case cases[] = {
      // A hit that leaves a mark is also the group's hit: + 40 on top.
      {4, 1, 0, 5, 1, 1, 0x96 + 40 + 18, false, 0},  {5, 1, 0, 6, 0, 1, 0x96 + 40 + 18, false, 0},
      {2, 1, 0, 3, 0, 1, 0x96 + 40 + 18, true, 750}, {2, 0, 1, 2, 0, 0, 0x96 + 40 + 9, false, 0},
      {2, 0, 0, 2, 0, 0, 0x96 + 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.killsBefore);
    ThePersons.aircraftList = nullptr;
    std::memset(MissionRec.bytes + MR_COUNTERS, 0, 10);
    MissionRec.Set16(MR_SQUADRONSCORE, 0);
    AirItem& enemy = Plane(0x500);  // assessed last
    enemy.movecode = 2 << 6;
    AirItem& lead = Plane(0x480);
    AirItem& wing = Plane(0x481, 0, 1, &lead);
    player = &lead;
    AirItem& shooter = c.byPlayer ? lead : wing;
    const int pilot = c.byPlayer ? 0 : 1;
    shooter.manoeuvre = 0x09;
    Put16At(Pilot(pilot), PR_KILLS, static_cast<std::uint16_t>(c.killsBefore));
    enemy.SetDamageLevel(static_cast<std::uint8_t>(c.level));
    SetPart(enemy, 2, c.part);
    HitBy(enemy, shooter);
    AssessMissionResults();
    EXPECT_EQ(Kills(pilot), c.wantKills);
    EXPECT_EQ(MissionRec.U16(MR_ACESMADE), c.wantAces);
    EXPECT_EQ(MissionRec.U16(MR_ENEMYDOWNED), c.wantDowned);
    EXPECT_EQ(Pilot(pilot)[PR_RATING], c.wantRating);
    EXPECT_EQ(MissionRec.U16(MR_SQUADRONSCORE), c.wantScore);
  }
}

// A flight that does not count marks 0x800 and leaves the career counters.
TEST_F(AssessTest, AFlightThatDoesNotCountChangesNoCounter) {
  struct Case {
    std::uint32_t result, outcome;
    bool counts;
  };
  const Case cases[] = {
      {0, OUTCOME_WON, true},
      {RESULT_HOME_DAMAGED, OUTCOME_WON, false},
      {RESULT_PLAYER_DOWN, OUTCOME_WON, false},
      {RESULT_CASUALTIES, OUTCOME_WON, false},
      {RESULT_PLAYER_HIT, OUTCOME_WON, true},
      {0, OUTCOME_WON | OUTCOME_PROTECTED_ATTACKED, false},
      {0, OUTCOME_WON | OUTCOME_ESCORTED_LOST, false},
      {0, OUTCOME_WON | OUTCOME_FAILURE_A, false},
      {0, OUTCOME_WON | OUTCOME_LEADER_ATTACKED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.result << " " << c.outcome);
    ThePersons.aircraftList = nullptr;
    std::memset(MissionRec.bytes + MR_COUNTERS, 0, 10);
    AirItem& enemy = Plane(0x500);
    enemy.movecode = 2 << 6;
    AirItem& lead = Plane(0x480);
    player = &lead;
    enemy.SetDamageLevel(1);
    HitBy(enemy, lead);
    MissionRec.Set32(MR_RESULTFLAGS, c.result);
    MissionRec.Set32(MR_OUTCOMEFLAGS, c.outcome);
    AssessMissionResults();
    EXPECT_EQ((Outcome() & OUTCOME_NOT_COUNTED) != 0, !c.counts);
    EXPECT_EQ(MissionRec.U16(MR_MISSIONSWON), c.counts ? 1 : 0);
    EXPECT_EQ(MissionRec.U16(MR_ENEMYDOWNED), c.counts ? 1 : 0);
  }
}

TEST_F(AssessTest, TooManyCasualtiesFailTheFlight) {
  MissionRec.Set16(MR_CASUALTYLIMIT, 1);
  MissionRec.Set16(MR_PLAYERPILOT, 3);
  Put16At(Pilot(3), PR_STATE, static_cast<std::uint16_t>(-1));  // the player's own does not count
  Put16At(Pilot(7), PR_STATE, 2);
  CheckCasualties();
  EXPECT_EQ(Result(), 0u);
  Put16At(Pilot(20), PR_STATE, static_cast<std::uint16_t>(-1));
  CheckCasualties();
  EXPECT_EQ(Result(), RESULT_CASUALTIES);
}

// In the mission of 25 April 1917 of mode 2 the battle is held while one of
// its items stands.
TEST_F(AssessTest, TheBattleOfAprilIsHeldWhileOneOfItsItemsStands) {
  GameMode = GM_CAREER2;
  MissionDate = BATTLE_DATE;
  MobileItem& a = Mobile(0, 0, 0, 3840);
  MobileItem& b = Mobile(0, 0, 0, 3951);
  a.SetDamageLevel(1);
  AssessMissionResults();
  EXPECT_EQ(Outcome() & (OUTCOME_BATTLE_HELD | OUTCOME_BATTLE_LOST), OUTCOME_BATTLE_HELD);
  MissionRec.Set32(MR_OUTCOMEFLAGS, 0);
  b.SetDamageLevel(4);
  AssessMissionResults();
  EXPECT_EQ(Outcome() & (OUTCOME_BATTLE_HELD | OUTCOME_BATTLE_LOST), OUTCOME_BATTLE_LOST);
  MissionRec.Set32(MR_OUTCOMEFLAGS, 0);
  MissionDate = BATTLE_DATE + 86400;
  AssessMissionResults();
  EXPECT_EQ(Outcome() & (OUTCOME_BATTLE_HELD | OUTCOME_BATTLE_LOST), 0u);
}

// Mode 3 after the flight: destroyed strike targets go, the attack count
// grows to at most 8 and starts over when the headquarters fall; kills
// shorten it again, not below 4.
TEST_F(AssessTest, TheWarMovesOnAfterAModeThreeMission) {
  GameMode = GM_CAREER3;
  MobileItem& gone = Mobile(0, 0, 0, 0x590);
  gone.SetDamageLevel(3);
  Mobile(0, 0, 0, 0x591);
  MissionRec.Set16(MR_STRIKETARGETS, 0x590);
  MissionRec.Set16(MR_STRIKETARGETS + 2, 0x591);
  MissionRec.Set16(MR_STRIKEITEMS + 2, 0x300);
  struct Case {
    std::int32_t before;
    bool headquartersLost;
    std::int32_t after;
  };
  const Case cases[] = {{3, false, 5}, {4, false, 5}, {7, false, 8}, {8, false, 8}, {6, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    SetItemUID(0x590, &gone);
    MobileItem& hq = Mobile(0, 0, 0, WAR_HEADQUARTERS);
    hq.SetDamageLevel(c.headquartersLost ? 1 : 0);
    MissionRec.Set32(MR_ATTACKCOUNT, static_cast<std::uint32_t>(c.before));
    AssessMissionResults();
    EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_ATTACKCOUNT)), c.after);
  }
  EXPECT_EQ(MissionRec.U16(MR_STRIKETARGETS), 0);
  EXPECT_EQ(MissionRec.U16(MR_STRIKETARGETS + 2), 0x591);
  EXPECT_EQ(MissionRec.U16(MR_STRIKEITEMS + 2), 0);

  // Six kills: three attacks fewer, but not below 4.
  GameMode = GM_CAREER0;
  AirItem& lead = Plane(0x480);
  player = &lead;
  for (int i = 0; i < 6; ++i) {
    AirItem& enemy = Plane(static_cast<std::uint16_t>(0x500 + i));
    enemy.movecode = 2 << 6;
    enemy.SetDamageLevel(1);
    HitBy(enemy, lead);
  }
  MissionRec.Set32(MR_ATTACKCOUNT, 8);
  AssessMissionResults();
  EXPECT_EQ(MissionRec.U32(MR_ATTACKCOUNT), 5u);
  MissionRec.Set32(MR_ATTACKCOUNT, 6);
  AssessMissionResults();
  EXPECT_EQ(MissionRec.U32(MR_ATTACKCOUNT), 4u);
}

}  // namespace

namespace {

// A machine of our own side outside the squadron, brought down or hit by the
// player's guns, is no victory: no kill for the pilot or the squadron's
// counter, no score and no credit to the rating. The same machine of the
// other side is one.
TEST_F(AssessTest, OnlyAMachineOfTheOtherSideIsAVictory) {
  struct Case {
    const char* what;
    std::uint8_t side;  // the player's is 0
    int level;
    int wantKills, wantDowned, wantRating, wantScore;
  };
  const Case cases[] = {
      // The group's hit (+ 40) marks any machine the group hit.
      {"ours, brought down", 0, 1, 0, 0, 0x96 + 40, 0},
      {"ours, hit", 0, 0, 0, 0, 0x96, 0},
      {"theirs, brought down", 2, 1, 1, 1, 0x96 + 40 + 18, 750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ThePersons.aircraftList = nullptr;
    std::memset(MissionRec.bytes + MR_COUNTERS, 0, 10);
    MissionRec.Set16(MR_SQUADRONSCORE, 0);
    Put16At(Pilot(0), PR_KILLS, 0);
    AirItem& other = Plane(0x500);  // another air group, assessed last
    other.movecode = static_cast<std::uint8_t>(c.side << 6);
    AirItem& lead = Plane(0x480);
    player = &lead;
    lead.manoeuvre = 0x09;
    other.SetDamageLevel(static_cast<std::uint8_t>(c.level));
    HitBy(other, lead);
    AssessMissionResults();
    EXPECT_EQ(Kills(0), c.wantKills);
    EXPECT_EQ(MissionRec.U16(MR_ENEMYDOWNED), c.wantDowned);
    EXPECT_EQ(Pilot(0)[PR_RATING], c.wantRating);
    EXPECT_EQ(MissionRec.U16(MR_SQUADRONSCORE), c.wantScore);
  }
}

}  // namespace
