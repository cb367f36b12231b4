// The combat report: the record's half of the career step (the mission's
// kills and the best score, the squadron average, the roster taken over and
// the player's slot, his wound, the casualties and their replacements, the
// music), the frame's items by game mode and what they print.
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "bfields/bfreader.h"
#include "ui/datafixture.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/missions.h"
#include "general/outcomeflags.h"
#include "hardware/screenrec.h"
#include "text/textrefs.h"
#include "ui/missions/campaign.h"
#include "ui/debrief/careerstep.h"
#include "ui/debrief/combatreport.h"
#include "ui/career/hotspotpage.h"
#include "ui/debrief/reportpage.h"
#include "ui/debrief/rosterops.h"
#include "ui/career/uigen.h"

#include <gtest/gtest.h>

namespace {

// Names are plain numbers, so a test can tell which pilot sits in a slot after the step has moved
// people. The two ranges stay apart: the roster uses 1000 to 1023, the pool 2000 to 2007.
constexpr std::uint16_t ROSTER_NAME = 1000;  // roster slot i is named 1000 + i
constexpr std::uint16_t POOL_NAME = 2000;
constexpr std::int32_t DAY = 86400;
// Seconds counted from 1 January 1900: 6335 days of 86400 seconds, of which 6209 reach 1 January
// 1917 and the other 126 reach 7 May.
constexpr std::int32_t MAY_7_1917 = 547344000;

struct Music {
  FileNum music;
  std::int32_t volume, fade;
};
// Every start of the report music since the last clear. SetUp empties it but NewRecord does not,
// so a loop that counts starts per case has to clear it before each Step.
std::vector<Music> started;
void RecordMusic(FileNum music, std::int32_t volume, std::int32_t fade) { started.push_back({music, volume, fade}); }

struct Printed {
  std::int32_t x, y, width;
  std::uint16_t flags;
  std::string text;
};
std::vector<Printed> printed;
// A literal string takes precedence over the text reference, which is resolved to its text at the
// time of printing. The box height is not recorded.
void Watch(Sheet*, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t, std::uint16_t flags, TextRef text,
           const char* outside) {
  printed.push_back({x, y, width, flags, outside != nullptr ? std::string(outside) : TextNow(text)});
}

// Lists the set bits in ascending order. Expected vectors must therefore name their bits in
// ascending number, and comparing with one also proves that no other bit is set.
std::vector<int> SetBits(OutcomeFlags f) {
  std::vector<int> bits;
  for (int b = 0; b < f.bits; ++b)
    if (f.Test(b)) bits.push_back(b);
  return bits;
}

// The step and the frame work on globals (the mission record, the mission entries, the game mode,
// the campaign header, the screen), so the fixture gives each test a known record and puts the
// shared state back afterwards. Tests change the record through the small helpers, call Step, then
// read the record again.
class CombatReportTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("combatreport", 0));
    savedScreen = Screen;
    Screen = &screen;
    std::memcpy(savedEntries, MissionEntries, sizeof savedEntries);
    savedSide = BFPreview.family.e;
    std::memset(CampaignHeader, 0, sizeof CampaignHeader);
    // Tests that depend on chance start from the same random table, whichever tests ran before
    // them.
    Maths.ResetRandom();
    ResetReplacementNames();
    SetReportMusicStarter(RecordMusic);
    started.clear();
    printed.clear();
    NewRecord(GM_CAREER0);
  }
  void TearDown() override {
    SetReportMusicStarter(nullptr);
    SetTabPrintObserver(nullptr);
    std::memcpy(MissionEntries, savedEntries, sizeof savedEntries);
    BFPreview.family.e = savedSide;
    std::memset(CampaignHeader, 0, sizeof CampaignHeader);
    GameMode = GM_CAREER0;
    CloseData();
    Screen = savedScreen;
  }

  // A squadron of four flights of six, the player in slot 9 at rank 3, every
  // pilot fit with rating 100 and no kills in both rosters, eight pilots in
  // the replacement pool, both lists empty, three flights of six flown, and
  // a best score no mission beats.
  void NewRecord(std::uint8_t mode) {
    GameMode = mode;
    // Fields not set below are zero: career position, variant, rank points, counters. A test sets
    // its own values after this call, as they would be wiped otherwise.
    std::memset(MissionRec.bytes, 0, sizeof MissionRec.bytes);
    MissionRec.Set16(MR_FLIGHTSTRIDE, 6);
    // Only three of the four flights get a size, so slots 0 to 17 flew and slots 18 to 23 stayed
    // behind.
    for (int k = 0; k < 3; ++k) MissionRec.Set16(MR_FLIGHTSIZES + 2 * k, 6);
    MissionRec.Set16(MR_OWNSLOT, 9);
    MissionRec.Set16(MR_CHOSENSLOT, 9);
    MissionRec.Set8(MR_RANK, 3);
    // Out of reach of the kills used here, so the best score bit stays clear unless a test lowers
    // this value.
    MissionRec.Set16(MR_BESTMISSIONSCORE, 1000);
    MissionRec.Set32(MR_DATE, 540000000);
    for (int i = 0; i < ROSTER_PILOTS; ++i) {
      Pilot(MR_ROSTER, i, static_cast<std::uint16_t>(ROSTER_NAME + i), 0, 0);
      Pilot(MR_WORKROSTER, i, static_cast<std::uint16_t>(ROSTER_NAME + i), 0, 0);
      Rating(MR_ROSTER, i, 100);
      Rating(MR_WORKROSTER, i, 100);
    }
    // The two lists mark a free entry differently: -1 in the wounded list, 0 in the dead list,
    // where -1 is the state of a pilot who is really listed.
    for (int e = 0; e < WOUNDEDLIST_PILOTS; ++e) Pilot(MR_WOUNDED, e, 0, 0, -1);
    for (int e = 0; e < DEADLIST_PILOTS; ++e) Pilot(MR_DEAD, e, 0, 0, 0);
    for (int e = 0; e < REPLACEMENTPOOL_PILOTS; ++e) Pilot(MR_REPLACEMENTPOOL, e, POOL_NAME + e, 0, 0);
    // The pool is used from its top: with a count of 8 the next replacement is entry 7, named
    // 2007.
    MissionRec.Set16(MR_REPLACEMENTCOUNT, 8);
  }
  // Writes name, kills and state and leaves the rating as it was. A state of 0 is a fit pilot, -1
  // a dead one, and the positive values used below are wounded ones.
  static void Pilot(int list, int i, std::uint16_t name, std::int16_t kills, std::int16_t status) {
    std::uint8_t* p = MissionRec.Pilot(list, i);
    Put16At(p, PR_NAME, name);
    Put16At(p, PR_KILLS, static_cast<std::uint16_t>(kills));
    Put16At(p, PR_STATE, static_cast<std::uint16_t>(status));
  }
  static void Kills(int list, int i, std::int16_t kills) {
    Put16At(MissionRec.Pilot(list, i), PR_KILLS, static_cast<std::uint16_t>(kills));
  }
  static void Status(int list, int i, std::int16_t status) {
    Put16At(MissionRec.Pilot(list, i), PR_STATE, static_cast<std::uint16_t>(status));
  }
  static void Rating(int list, int i, std::uint8_t rating) { MissionRec.Pilot(list, i)[PR_RATING] = rating; }
  static std::uint16_t NameAt(int list, int i) { return Get16At(MissionRec.Pilot(list, i), PR_NAME); }
  static std::int16_t KillsAt(int list, int i) {
    return static_cast<std::int16_t>(Get16At(MissionRec.Pilot(list, i), PR_KILLS));
  }
  static std::int16_t StatusAt(int list, int i) {
    return static_cast<std::int16_t>(Get16At(MissionRec.Pilot(list, i), PR_STATE));
  }
  // The current mission entry, dated.
  void Entry(std::int32_t date) {
    // The record counts its entries from 1, so entry number 1 goes with index 0 of the table. Call
    // this after NewRecord, which sets the number back to zero.
    MissionEntries[0].date = static_cast<std::uint32_t>(date);
    MissionRec.Set32(MR_ENTRY, 1);
  }
  // Replaces the whole outcome, so bits of an earlier case cannot leak in. It gives the step its
  // input and belongs after NewRecord and before Step.
  static void Bits(std::initializer_list<int> bits) {
    OutcomeArray().ClearAll();
    for (int b : bits) OutcomeArray().Set(b);
  }
  static std::vector<int> Outcome() { return SetBits(OutcomeArray()); }
  static std::vector<int> Career() { return SetBits(CareerArray()); }
  // Each call runs the step on a new frame and drops the one before, so a returned reference is
  // good only until the next call.
  CombatReportFrame& Step() {
    frame = std::make_unique<CombatReportFrame>();
    RunReportStep(*frame);
    return *frame;
  }

  MissionEntry savedEntries[MISSIONENTRY_COUNT];
  char savedSide = 0;
  ScreenRecord* savedScreen = nullptr;
  std::unique_ptr<CombatReportFrame> frame;
};

// ---------------------------------------------------------------------------
// The mission's kills and the best score.

TEST_F(CombatReportTest, BestScoreByModeAndPosition) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    int position;
    std::int16_t best, kills;
    bool newBest, careerBit;
  };
  // A new best needs more kills than the old one; equal kills leave it. Careers 0, 1 and 3 are
  // shown taking one at a position above 0, while career 2 and the campaigns need a position above
  // 3 and then set the career bit as well.
  const Case cases[] = {
      {"career 0 from its second mission", GM_CAREER0, 5, 2, 3, true, false},
      {"career 0's first mission", GM_CAREER0, 0, 2, 3, false, false},
      {"kills equal to the best", GM_CAREER0, 5, 3, 3, false, false},
      {"career 1", GM_CAREER1, 1, 0, 1, true, false},
      {"career 3", GM_CAREER3, 1, 0, 1, true, false},
      {"career 2 needs a position above 3", GM_CAREER2, 3, 0, 4, false, false},
      {"career 2 at position 4", GM_CAREER2, 4, 0, 4, true, true},
      {"campaign 8 at position 4", GM_CAMPAIGN8, 4, 0, 2, true, true},
      {"campaign 9 at position 3", GM_CAMPAIGN9, 3, 0, 2, false, false},
      {"a quick flight keeps no score", GM_QUICKFLIGHT, 9, 0, 5, false, false},
      {"nor a battlefield flown by name", GM_FILEFLIGHT, 9, 0, 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewRecord(c.mode);
    MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(c.position));
    MissionRec.Set16(MR_BESTMISSIONSCORE, static_cast<std::uint16_t>(c.best));
    // The player starts with 7 kills in both rosters, so the mission's count has to come from the
    // difference: in the first case 10 - 7 = 3. Reading the total by mistake would show at once.
    Kills(MR_ROSTER, 9, 7);
    Kills(MR_WORKROSTER, 9, static_cast<std::int16_t>(7 + c.kills));
    EXPECT_EQ(Step().missionKills, c.kills);
    EXPECT_EQ(MissionRec.I16(MR_BESTMISSIONSCORE), c.newBest ? c.kills : c.best);
    EXPECT_EQ(OutcomeArray().Test(OB_BEST_SCORE), c.newBest);
    EXPECT_EQ(CareerArray().Test(CB_BEST_SCORE), c.careerBit);
  }
}

TEST_F(CombatReportTest, ANewBestInCareer0LeavesTheSquadronsBitsUnlooked) {
  // Three kills of the player, best 2, variant 1: the squadron's four kills
  // would set bit 16, and the 47th victory bit 7.
  MissionRec.Set16(MR_CAREERPOSITION, 5);
  MissionRec.Set16(MR_VARIANT, 1);
  MissionRec.Set16(MR_BESTMISSIONSCORE, 2);
  Kills(MR_ROSTER, 9, 44);
  Kills(MR_WORKROSTER, 9, 47);
  // Slot 0 adds the fourth squadron kill to the player's three (47 - 44), enough for
  // OB_SQUADRON_KILLS at variant 1. Only the new best may appear in the outcome all the same.
  Kills(MR_WORKROSTER, 0, 1);
  Step();
  EXPECT_EQ(MissionRec.I16(MR_BESTMISSIONSCORE), 3);
  EXPECT_EQ(Outcome(), (std::vector<int>{OB_BEST_SCORE}));
}

TEST_F(CombatReportTest, Career0SquadronKillsAndTheFortySeventhVictory) {
  struct Case {
    const char* what;
    std::int16_t squadronKills;
    int variant, position;
    std::int16_t ownBefore, ownAfter;
    std::vector<int> bits;
  };
  // Four kills set their bit at variant 1 but not at variant 0, and three are too few. The bit for
  // no kill is set at variant 1 and position 3; variant 2 or position 2 leaves it clear. The
  // victory bit marks the step from 46 to 47, not every total above it.
  const Case cases[] = {
      {"four kills, variant 1", 4, 1, 5, 0, 0, {OB_SQUADRON_KILLS}},
      {"four kills, variant 0", 4, 0, 5, 0, 0, {}},
      {"three kills", 3, 2, 5, 0, 0, {}},
      {"no kill, variant 1, position 3", 0, 1, 3, 0, 0, {OB_NO_SQUADRON_KILL}},
      {"no kill, variant 2", 0, 2, 3, 0, 0, {}},
      {"no kill at position 2", 0, 0, 2, 0, 0, {}},
      {"the 47th victory", 1, 0, 0, 46, 47, {OB_PLAYER_47_KILLS}},
      {"past it already", 1, 0, 0, 47, 48, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewRecord(GM_CAREER0);
    MissionRec.Set16(MR_VARIANT, static_cast<std::uint16_t>(c.variant));
    MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(c.position));
    Kills(MR_ROSTER, 9, c.ownBefore);
    // The player's own gain is part of the squadron's total. In the 47th victory case 1 - (47 -
    // 46) leaves nothing for slot 7.
    Kills(MR_WORKROSTER, 9, c.ownAfter);
    // The squadron's kills, less the player's, by a pilot of the second flight.
    Kills(MR_WORKROSTER, 7, static_cast<std::int16_t>(c.squadronKills - (c.ownAfter - c.ownBefore)));
    Step();
    EXPECT_EQ(Outcome(), c.bits);
  }
}

TEST_F(CombatReportTest, SquadronKillsCountTheFlightsFlown) {
  // Flights of 2, 1 and 0 pilots in a squadron of flights of six: slots 0,
  // 1 and 6 flew; kills in slots 2 and 12 were not made in this mission.
  MissionRec.Set16(MR_FLIGHTSIZES + 0, 2);
  MissionRec.Set16(MR_FLIGHTSIZES + 2, 1);
  MissionRec.Set16(MR_FLIGHTSIZES + 4, 0);
  // Slot 1 had 5 kills before the mission, so its 8 afterwards count as 3. Slot 6 is the first of
  // the second flight, as flights begin at multiples of the stride and not right behind the last
  // pilot who flew.
  Kills(MR_ROSTER, 1, 5);
  Kills(MR_WORKROSTER, 0, 2);
  Kills(MR_WORKROSTER, 1, 8);
  Kills(MR_WORKROSTER, 6, 1);
  Kills(MR_WORKROSTER, 2, 4);
  Kills(MR_WORKROSTER, 12, 4);
  EXPECT_EQ(SquadronMissionKills(), 2 + 3 + 1);
  // Counts larger than a flight stay within it.
  MissionRec.Set16(MR_FLIGHTSIZES + 4, 40);
  // A size of 40 is cut to the stride of 6, so the third flight covers slots 12 to 17 and adds the
  // 4 kills of slot 12. Uncut it would run beyond the 24 slots of the roster.
  EXPECT_EQ(SquadronMissionKills(), 2 + 3 + 1 + 4);
}

// ---------------------------------------------------------------------------
// The squadron average.

TEST_F(CombatReportTest, SquadronAverageCrossings) {
  struct Case {
    int before, after;
    std::vector<int> bits;
  };
  // The upper marks are crossed from below: 239 to 240 counts, 240 to 250 does not. The lower
  // marks are crossed from above: 81 to 80 counts, 80 to 20 does not. One mission can cross two
  // marks, as 179 to 240 and 100 to 0 do, and then both bits are set.
  const Case cases[] = {
      {239, 240, {OB_AVERAGE_240}},
      {179, 240, {OB_AVERAGE_240, OB_AVERAGE_180}},
      {240, 250, {}},
      {179, 180, {OB_AVERAGE_180}},
      {81, 80, {OB_AVERAGE_80}},
      {80, 20, {}},
      {100, 0, {OB_AVERAGE_80, OB_AVERAGE_0}},
      {1, 0, {OB_AVERAGE_0}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
    NewRecord(GM_CAREER1);
    for (int i = 0; i < ROSTER_PILOTS; ++i) {
      // Every pilot gets the same rating, so the mean is exactly the number in the table and no
      // rounding blurs the crossing.
      Rating(MR_ROSTER, i, static_cast<std::uint8_t>(c.before));
      Rating(MR_WORKROSTER, i, static_cast<std::uint8_t>(c.after));
    }
    Step();
    EXPECT_EQ(Outcome(), c.bits);
    EXPECT_EQ(MissionRec.U8(MR_SQUADRONAVERAGE), c.after);
  }
}

TEST_F(CombatReportTest, SquadronAverageTakesTheFourFlightsOnly) {
  // Flights of four: slots 0 to 15. Their mean truncates; the slots behind
  // them do not count.
  MissionRec.Set16(MR_FLIGHTSTRIDE, 4);
  for (int i = 0; i < ROSTER_PILOTS; ++i) Rating(MR_WORKROSTER, i, i < 16 ? 200 : 0);
  // The sum of the sixteen is 15 * 200 + 215 = 3215, and 3215 / 16 = 200.9, which truncates to
  // 200. With slot 1 at 216 it becomes 3231 / 16 = 201.9, so 201.
  Rating(MR_WORKROSTER, 0, 215);
  EXPECT_EQ(SquadronAverage(MissionRec, MR_WORKROSTER), 200);
  Rating(MR_WORKROSTER, 1, 216);
  EXPECT_EQ(SquadronAverage(MissionRec, MR_WORKROSTER), 201);
  // A flight size beyond what the roster holds takes the whole roster.
  MissionRec.Set16(MR_FLIGHTSTRIDE, 30000);
  // Four flights of 30000 would ask for 120000 slots. The average stops at the roster's 24, the
  // eight zero ratings included: 3231 / 24 gives 134.
  EXPECT_EQ(SquadronAverage(MissionRec, MR_WORKROSTER), (16 * 200 + 15 + 16) / 24);
}

// ---------------------------------------------------------------------------
// The roster taken over and the player's slot.

TEST_F(CombatReportTest, TheWorkingRosterIsTakenOverAndThePlayerMovesToHisChosenSlot) {
  MissionRec.Set16(MR_OWNSLOT, 7);
  MissionRec.Set16(MR_CHOSENSLOT, 2);
  // These two pilots exist in the working roster only, so finding them in the roster proves the
  // copy. Slot 20 belongs to the flight that did not fly, which shows that the whole roster is
  // copied and not just the pilots flown.
  Pilot(MR_WORKROSTER, 7, 77, 12, 0);
  Pilot(MR_WORKROSTER, 20, 99, 3, 0);
  Step();
  EXPECT_EQ(MissionRec.I16(MR_OWNSLOT), 2);
  EXPECT_EQ(NameAt(MR_ROSTER, 2), 77);
  EXPECT_EQ(KillsAt(MR_ROSTER, 2), 12);
  // The move is an exchange: the pilot who held the chosen slot 2 goes to the player's old slot 7,
  // so nobody is lost or doubled.
  EXPECT_EQ(NameAt(MR_ROSTER, 7), ROSTER_NAME + 2);
  EXPECT_EQ(NameAt(MR_ROSTER, 20), 99);
  for (int i : {0, 1, 3, 6, 8, 23}) EXPECT_EQ(NameAt(MR_ROSTER, i), ROSTER_NAME + i) << i;
}

// ---------------------------------------------------------------------------
// The player's wound.

TEST_F(CombatReportTest, ASeriousWoundAndTheMissionItCosts) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    int position;
    std::int32_t daysToNext;  // 0: not looked at
    bool woundAfter;
    int positionAfter;
  };
  // In careers 0 and 1 a next mission no more than a day away is missed and the position goes up
  // by one; two or three days leave it. Career 2 at 11 and career 3 at 12 keep both wound and
  // position even on the same day. Late in a career (18 in career 0, 12 in career 2 and campaign
  // 9, 13 in career 3) the wound bit is cleared and no mission is skipped.
  const Case cases[] = {
      {"career 1, next mission a day later", GM_CAREER1, 5, 1, true, 6},
      {"career 1, next mission three days later", GM_CAREER1, 5, 3, true, 5},
      {"career 0, the same day", GM_CAREER0, 4, 0, true, 5},
      {"career 0, two days later", GM_CAREER0, 4, 2, true, 4},
      {"career 0 late: the wound is forgotten", GM_CAREER0, 18, 1, false, 18},
      {"career 2 at 11", GM_CAREER2, 11, 0, true, 11},
      {"career 2 at 12", GM_CAREER2, 12, 0, false, 12},
      {"campaign 9 at 12", GM_CAMPAIGN9, 12, 0, false, 12},
      {"career 3 at 12", GM_CAREER3, 12, 0, true, 12},
      {"career 3 at 13", GM_CAREER3, 13, 0, false, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewRecord(c.mode);
    MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(c.position));
    // The next date depends on the position, so it is read after the position is set and before
    // the step can move it. The record's date is then placed the wanted number of days earlier,
    // for example 3 * 86400 = 259200 seconds.
    const std::int32_t next = NextMissionDate(MissionRec, c.mode);
    MissionRec.Set32(MR_DATE, static_cast<std::uint32_t>(next - c.daysToNext * DAY));
    Bits({OB_PLAYER_WOUNDED});
    Step();
    EXPECT_EQ(OutcomeArray().Test(OB_PLAYER_WOUNDED), c.woundAfter);
    EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), c.positionAfter);
  }
  // Without the wound the next mission comes as it comes.
  NewRecord(GM_CAREER1);
  MissionRec.Set16(MR_CAREERPOSITION, 5);
  // No time at all before the next mission, the tightest gap, so only the missing wound can
  // explain that the position stays at 5.
  MissionRec.Set32(MR_DATE, static_cast<std::uint32_t>(NextMissionDate(MissionRec, GM_CAREER1)));
  Step();
  EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), 5);
}

// ---------------------------------------------------------------------------
// Casualties.

TEST_F(CombatReportTest, TwoDeadAtRank3AreReplacedAndThePoolFallsBelow7) {
  // One loss in the third flight and one in the fourth, which did not fly: casualties are taken
  // from the whole roster.
  Pilot(MR_WORKROSTER, 14, ROSTER_NAME + 14, 2, -1);
  Pilot(MR_WORKROSTER, 20, ROSTER_NAME + 20, 9, -1);
  Step();
  EXPECT_EQ(Outcome(), (std::vector<int>{OB_POOL_BELOW_7, OB_ACE_KILLED, OB_SHOW_DEAD}));
  EXPECT_EQ(NameAt(MR_DEAD, 0), ROSTER_NAME + 14);
  EXPECT_EQ(NameAt(MR_DEAD, 1), ROSTER_NAME + 20);
  EXPECT_EQ(StatusAt(MR_DEAD, 0), -1);
  EXPECT_EQ(StatusAt(MR_DEAD, 1), -1);
  EXPECT_EQ(StatusAt(MR_DEAD, 2), 0);
  // This is the index of the last entry filled, not the number of dead: two dead give 1.
  EXPECT_EQ(MissionRec.I16(MR_LASTDEADPILOT), 1);
  // The pool's top two, the newer in the later slot.
  EXPECT_EQ(NameAt(MR_ROSTER, 14), POOL_NAME + 7);
  EXPECT_EQ(NameAt(MR_ROSTER, 20), POOL_NAME + 6);
  EXPECT_EQ(StatusAt(MR_ROSTER, 14), 0);
  // Two replacements bring the pool from 8 to 6, which crosses the mark of 7 and explains
  // OB_POOL_BELOW_7 in the outcome.
  EXPECT_EQ(MissionRec.I16(MR_REPLACEMENTCOUNT), 6);
  // The player stays where he was: at rank 3 nobody's post is his to take.
  EXPECT_EQ(MissionRec.I16(MR_OWNSLOT), 9);
  EXPECT_EQ(MissionRec.U8(MR_RANK), 3);
  EXPECT_EQ(Career(), std::vector<int>{});
  ASSERT_FALSE(started.empty());
  // The pool's rule comes before the one for a killed ace, which is set here too and would have
  // chosen other music.
  EXPECT_EQ(started.back().music, REPORT_MUSIC_STEADY);  // bit 5's
}

TEST_F(CombatReportTest, PoolCountBitsAndTheWoundedList) {
  struct Case {
    const char* what;
    std::int16_t pool;
    int wounded;
    std::vector<int> bits;
  };
  // A pool bit marks the crossing and not the low level: 7 to 2 passes both marks and sets both
  // bits, 2 to 1 was below 3 already and sets neither, and 8 to 7 is not yet below 7.
  const Case cases[] = {
      {"3 to 2", 3, 1, {OB_POOL_BELOW_3, OB_SHOW_WOUNDED}},
      {"7 to 6", 7, 1, {OB_POOL_BELOW_7, OB_SHOW_WOUNDED}},
      {"7 to 2", 7, 5, {OB_POOL_BELOW_3, OB_POOL_BELOW_7, OB_SHOW_WOUNDED}},
      {"2 to 1", 2, 1, {OB_SHOW_WOUNDED}},
      {"8 to 7", 8, 1, {OB_SHOW_WOUNDED}},
      {"an empty pool sends new pilots", 0, 2, {OB_SHOW_WOUNDED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewRecord(GM_CAREER2);
    MissionRec.Set16(MR_REPLACEMENTCOUNT, static_cast<std::uint16_t>(c.pool));
    // Each wounded pilot gets a state of his own, 2, 3, 4 and so on, so the checks below notice if
    // two entries change places on the way to the list.
    for (int k = 0; k < c.wounded; ++k) Status(MR_WORKROSTER, 13 + k, static_cast<std::int16_t>(2 + k));
    Step();
    EXPECT_EQ(Outcome(), c.bits);
    // The count stops at zero: an empty pool with two wounded stays at 0 while both slots are
    // still filled.
    const int left = c.pool > c.wounded ? c.pool - c.wounded : 0;
    EXPECT_EQ(MissionRec.I16(MR_REPLACEMENTCOUNT), left);
    for (int k = 0; k < c.wounded; ++k) {
      EXPECT_EQ(NameAt(MR_WOUNDED, k), ROSTER_NAME + 13 + k);
      EXPECT_EQ(StatusAt(MR_WOUNDED, k), 2 + k);
      // Only the change of pilot is checked, because pilots sent in when the pool is empty do not
      // carry a name from the pool's range.
      EXPECT_NE(NameAt(MR_ROSTER, 13 + k), ROSTER_NAME + 13 + k);
      EXPECT_EQ(StatusAt(MR_ROSTER, 13 + k), 0);
    }
    // The entry behind the last wounded pilot still has to be marked free, so nobody was listed
    // twice.
    EXPECT_EQ(StatusAt(MR_WOUNDED, c.wounded), -1);
  }
}

TEST_F(CombatReportTest, BelowRank3TheSquadronLosesNobody) {
  MissionRec.Set8(MR_RANK, 2);
  // One day before the date from which pilot 803 is lost, so his place in slot 20 brings no
  // casualty by the date rule.
  Entry(MAY_7_1917 - DAY);
  Status(MR_WORKROSTER, 6, -1);
  Status(MR_WORKROSTER, 14, 4);
  Pilot(MR_WORKROSTER, 20, TEXT_PILOT_803, 30, 0);
  Step();
  // Below rank 3 the dead and the wounded pilot become fit again in their own slots, and the lists
  // and the pool stay untouched.
  for (int i = 0; i < ROSTER_PILOTS; ++i) EXPECT_EQ(StatusAt(MR_ROSTER, i), 0) << i;
  EXPECT_EQ(NameAt(MR_ROSTER, 6), ROSTER_NAME + 6);
  EXPECT_EQ(NameAt(MR_ROSTER, 14), ROSTER_NAME + 14);
  EXPECT_EQ(StatusAt(MR_DEAD, 0), 0);
  EXPECT_EQ(StatusAt(MR_WOUNDED, 0), -1);
  EXPECT_EQ(MissionRec.I16(MR_REPLACEMENTCOUNT), 8);
  EXPECT_EQ(Outcome(), std::vector<int>{});
  EXPECT_EQ(MissionRec.I16(MR_OWNSLOT), 9);
}

TEST_F(CombatReportTest, ThePilotOf803FallsFrom7May1917AndThePlayerTakesHisPost) {
  // Rank 0, the player in slot 9 of flight 1; pilot 803 leads that flight
  // (slot 6). From 7 May 1917 he is lost, whatever the flight left him.
  for (std::int32_t date : {MAY_7_1917 - 1, MAY_7_1917, MAY_7_1917 + 40 * DAY}) {
    SCOPED_TRACE(date);
    NewRecord(GM_CAREER1);
    MissionRec.Set8(MR_RANK, 0);
    // The date rule reads the mission entry and not the record's own date. The three dates are the
    // last second before the day, its first second, which already counts, and a day well after it.
    Entry(date);
    Pilot(MR_WORKROSTER, 6, TEXT_PILOT_803, 30, 0);
    Status(MR_WORKROSTER, 8, 3);  // the rank keeps this one fit
    Step();
    if (date < MAY_7_1917) {
      EXPECT_EQ(NameAt(MR_ROSTER, 6), TEXT_PILOT_803);
      EXPECT_EQ(Outcome(), std::vector<int>{});
      EXPECT_EQ(MissionRec.I16(MR_OWNSLOT), 9);
      continue;
    }
    EXPECT_EQ(NameAt(MR_DEAD, 0), TEXT_PILOT_803);
    // OB_SHOW_DEAD is not set although he is in the dead list, and the one replacement takes the
    // pool from 8 to 7, which crosses no mark.
    EXPECT_EQ(Outcome(), std::vector<int>{OB_ACE_KILLED});
    // His post is the player's now, one rank up; the pool's top takes the
    // player's old slot.
    EXPECT_EQ(MissionRec.I16(MR_OWNSLOT), 6);
    EXPECT_EQ(MissionRec.U8(MR_RANK), 1);
    // The changes follow one from another: slot 6 falls empty, the player (name 1009) moves up
    // from slot 9, and the pool's top pilot, 2007, fills slot 9.
    EXPECT_EQ(NameAt(MR_ROSTER, 6), ROSTER_NAME + 9);
    EXPECT_EQ(NameAt(MR_ROSTER, 9), POOL_NAME + 7);
    EXPECT_EQ(MissionRec.U16(MR_SUPERIORNAME), TEXT_PILOT_803);
    EXPECT_EQ(Career(), (std::vector<int>{CB_SUPERIOR_KILLED, CB_FIELD_PROMOTION}));
    EXPECT_EQ(StatusAt(MR_ROSTER, 8), 0);
    EXPECT_EQ(StatusAt(MR_WOUNDED, 0), -1);
  }
}

TEST_F(CombatReportTest, OnlyCareersAndCampaignsCountTheirCasualties) {
  for (std::uint8_t mode : {GM_UNSAVED4, GM_QUICKFLIGHT, GM_MULTIPLAYER, GM_FILEFLIGHT}) {
    SCOPED_TRACE(static_cast<int>(mode));
    NewRecord(mode);
    Status(MR_WORKROSTER, 14, -1);
    Status(MR_WORKROSTER, 15, 3);
    Step();
    // In these modes the states come over with the working roster as they are: nobody is listed,
    // replaced or made fit again.
    EXPECT_EQ(StatusAt(MR_ROSTER, 14), -1);
    EXPECT_EQ(StatusAt(MR_ROSTER, 15), 3);
    EXPECT_EQ(StatusAt(MR_DEAD, 0), 0);
    EXPECT_EQ(MissionRec.I16(MR_REPLACEMENTCOUNT), 8);
    EXPECT_EQ(Outcome(), std::vector<int>{});
  }
}

// ---------------------------------------------------------------------------
// Music.

TEST_F(CombatReportTest, MusicByTheFirstRuleThatApplies) {
  struct Case {
    std::vector<int> bits;
    FileNum music;
  };
  // Where a case has two bits, the earlier rule wins. OB_PLAYER_KILLED alone gives 29461, but with
  // OB_PLAYER_ITEM_STATE it gives 29458; OB_SQUADRON_KILLS gives 29460 although OB_STATE_OTHER
  // alone would give 29458.
  const Case cases[] = {
      {{OB_PLAYER_ITEM_STATE, OB_PLAYER_KILLED}, 29458},
      {{OB_PLAYER_KILLED}, 29461},
      {{OB_TOO_MANY_CASUALTIES}, 29461},
      {{OB_PLAYER_WOUNDED}, 29458},
      {{OB_POOL_BELOW_3, OB_POOL_BELOW_7}, 29457},
      {{OB_POOL_BELOW_7}, 29458},
      {{OB_ACE_KILLED, OB_SHOW_DEAD}, 29462},
      {{OB_PLAYER_47_KILLS}, 29459},
      {{OB_SHOW_DEAD}, 29461},
      {{OB_SHOW_WOUNDED}, 29461},
      {{OB_AVERAGE_240}, 29462},
      {{OB_AVERAGE_180}, 29459},
      {{OB_AVERAGE_80}, 29457},
      {{OB_AVERAGE_0}, 29458},
      {{OB_BEST_SCORE}, 29462},
      {{OB_NO_SQUADRON_KILL}, 29460},
      {{OB_SQUADRON_KILLS, OB_STATE_OTHER}, 29460},
      {{OB_STATE_OTHER}, 29458},
      {{OB_STATE_LANDED_AWAY}, 29460},
      {{OB_STATE_LANDED_HOME, OB_GRADE_8000}, 29460},
      {{OB_GRADE_HIGH}, 29460},
      {{OB_END_STATE3}, 29460},
      {{OB_APRIL_LOW}, 29462},
      {{OB_APRIL_HIGH}, 29458},
      {{OB_WAR_40}, 29458},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.music);
    // A quick flight keeps no best score and counts no casualties, so the step adds no such bits
    // and the music follows from the bits of the case.
    NewRecord(GM_QUICKFLIGHT);
    OutcomeArray().ClearAll();
    for (int b : c.bits) OutcomeArray().Set(b);
    started.clear();
    Step();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].music, c.music);
    EXPECT_EQ(started[0].volume, 127);
    EXPECT_EQ(started[0].fade, 500);
  }
}

TEST_F(CombatReportTest, MusicOfAPromotionDue) {
  struct Case {
    int rank;
    std::uint16_t points;
    FileNum music;  // 0: left to chance
  };
  // The points must exceed the mark: 5001 at rank 0 is due, 5000 is not. At rank 4 no promotion is
  // left, so even 65535, the most the field holds, does not choose this music.
  const Case cases[] = {
      {0, 5001, 29459}, {0, 5000, 0}, {2, 12001, 29459}, {3, 18001, 29459}, {3, 18000, 0}, {4, 65535, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rank << " " << c.points);
    NewRecord(GM_CAREER2);
    MissionRec.Set8(MR_RANK, static_cast<std::uint32_t>(c.rank));
    MissionRec.Set16(MR_RANKPOINTS, c.points);
    EXPECT_EQ(ReportMusicFor(), c.music);
  }
  // Bits before the promotion win; the grade bits after it lose.
  MissionRec.Set16(MR_RANKPOINTS, 9000);
  // At rank 1 the 9000 points are enough for a promotion. It beats OB_STATE_OTHER, which alone
  // gives 29458, and loses to OB_SQUADRON_KILLS with 29460.
  MissionRec.Set8(MR_RANK, 1);
  Bits({OB_STATE_OTHER});
  EXPECT_EQ(ReportMusicFor(), 29459);
  Bits({OB_SQUADRON_KILLS});
  EXPECT_EQ(ReportMusicFor(), 29460);
}

TEST_F(CombatReportTest, WithNothingToTellOneDrawInThreeStartsMusic) {
  // The front end's generator decides, one draw a report: 0 starts 29460,
  // 1 or 2 leave the music that plays.
  int startedCount = 0, kept = 0;
  for (int k = 0; k < 60; ++k) {
    NewRecord(GM_CAREER3);
    const RandomTable before = Maths.GetRandomTable();
    const bool expectStart = RandomBelow(3) == 0;
    const RandomTable afterOneDraw = Maths.GetRandomTable();
    // The draw above was only a look ahead. Putting the table back lets the step draw the same
    // number, so the expected result is known before it runs.
    Maths.SetRandomTable(before);
    started.clear();
    Step();
    const RandomTable after = Maths.GetRandomTable();
    // Equal tables prove that the step took exactly one number from the generator, whether or not
    // music was started.
    EXPECT_EQ(std::memcmp(&after, &afterOneDraw, sizeof after), 0);
    if (expectStart) {
      ASSERT_EQ(started.size(), 1u);
      EXPECT_EQ(started[0].music, 29460);
      ++startedCount;
    } else {
      EXPECT_TRUE(started.empty());
      ++kept;
    }
  }
  // Sixty reports should start music about 20 times and keep it about 40 times. The bounds are
  // loose and only make sure that both branches were really tested.
  EXPECT_GT(startedCount, 5);
  EXPECT_GT(kept, 20);
}

// ---------------------------------------------------------------------------
// The frame.

TEST_F(CombatReportTest, TheFrameRunsTheStepOnceAndOpensItsPage) {
  // One casualty serves as a counter for the step: a single run leaves one name in the dead list
  // and takes the pool from 8 to 7.
  Pilot(MR_WORKROSTER, 14, ROSTER_NAME + 14, 2, -1);
  LaunchSheet(nullptr, NewCombatReport);
  ApplyPendingSheets(screen);
  auto* f = dynamic_cast<CombatReportFrame*>(Launch.root);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->childClosed, ReportContinue);
  EXPECT_EQ(f->tabFactory, MakeReportTab);
  EXPECT_EQ(f->pageBuilder, MakeReportPage);
  EXPECT_EQ(f->lastPageState, FRAME_SHOW_PAGE);
  EXPECT_EQ(f->window, &screen);
  // The page in the right-hand column, the first child.
  ASSERT_NE(f->page, nullptr);
  EXPECT_EQ(f->page->x, DEBRIEF_PAGE_POSITION.x);
  EXPECT_EQ(f->page->y, DEBRIEF_PAGE_POSITION.y);
  // The step ran: one pilot fell and was replaced.
  EXPECT_EQ(NameAt(MR_DEAD, 0), ROSTER_NAME + 14);
  EXPECT_EQ(MissionRec.I16(MR_REPLACEMENTCOUNT), 7);
  EXPECT_EQ(started.size(), 1u);
  // The switcher builds the tab and slides it in; the step is not run again.
  for (int k = 0; k < 4; ++k) Frame();
  // The root must still be the same frame after four more frames. The dead list, the pool and the
  // music count are then checked again, as a second run would show in them.
  ASSERT_EQ(Launch.root, f);
  EXPECT_NE(f->tab, nullptr);
  EXPECT_EQ(f->state, FRAME_IDLE);
  EXPECT_EQ(StatusAt(MR_DEAD, 1), 0);
  EXPECT_EQ(MissionRec.I16(MR_REPLACEMENTCOUNT), 7);
  EXPECT_EQ(started.size(), 1u);
}

// ---------------------------------------------------------------------------
// The frame's items and what they print.

struct ItemShape {
  // The comparison includes the callback, so two items with the same box but different drawing are
  // not equal.
  ItemCallback draw;
  std::int16_t x, y, width, height;
  bool operator==(const ItemShape&) const = default;
};
// Keeps the order of the drawn list, so the tests also fix the order in which items are added.
std::vector<ItemShape> Items(Sheet* s) {
  std::vector<ItemShape> v;
  for (SheetItem* it = s->drawn; it != nullptr; it = it->link1)
    v.push_back({it->draw, it->x, it->y, it->width, it->height});
  return v;
}

TEST_F(CombatReportTest, ItemsByGameMode) {
  const ItemShape name{DrawPilotNameBox, 17920, 16760, 7880, 880};
  const ItemShape total{DrawTotalKills, 18400, 18240, 6400, 560};
  // In a campaign the total moves up to the row of the mission's kills, y 17680, because the goal
  // takes the row at 18240. Both boxes end at x 25600: 22000 + 3600 and 18400 + 7200.
  const ItemShape totalCampaign{DrawTotalKills, 22000, 17680, 3600, 560};
  const ItemShape mission{DrawMissionKills, 18400, 17680, 6400, 560};
  const ItemShape goal{DrawCampaignGoal, 18400, 18240, 7200, 560};
  const ItemShape switcher{SwitchReportTab, 560, 5440, 16480, 11360};
  struct Case {
    int mode;
    std::vector<ItemShape> items;
  };
  // Every mode gets the switcher, as the last item. An unknown mode such as 10 gets nothing else.
  const Case cases[] = {
      {GM_CAREER0, {name, total, mission, switcher}},
      {GM_CAREER3, {name, total, mission, switcher}},
      {GM_UNSAVED4, {switcher}},
      {GM_QUICKFLIGHT, {mission, switcher}},
      {GM_MULTIPLAYER, {switcher}},
      {GM_FILEFLIGHT, {mission, switcher}},
      {GM_CAMPAIGN8, {name, totalCampaign, mission, goal, switcher}},
      {GM_CAMPAIGN9, {name, totalCampaign, mission, goal, switcher}},
      {10, {switcher}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CombatReportFrame f;
    AddReportItems(&f, c.mode);
    EXPECT_TRUE(Items(&f) == c.items);
    // The switcher is drawn every frame.
    SheetItem* last = f.drawn;
    while (last->link1 != nullptr) last = last->link1;
    EXPECT_EQ(last->RedrawCount(), REDRAW_ALWAYS);
  }
}

// Calls the draw callbacks directly, without running the step, so the kills of the mission are
// handed to the frame by the test and the record keeps just what the test wrote.
class ReportPrintTest : public CombatReportTest {
 protected:
  // Every item of the mode drawn on the screen; what was printed.
  std::vector<std::string> Draw(int mode, std::int16_t missionKills = 0) {
    CombatReportFrame f;
    f.window = &screen;
    f.missionKills = missionKills;
    AddReportItems(&f, mode);
    printed.clear();
    // The observer is set only while the items are drawn. The switcher is left out below, since it
    // handles the tab and is not one of the printed lines. The full records stay in printed, so a
    // test can check positions and flags after the call.
    SetTabPrintObserver(Watch);
    for (SheetItem* it = f.drawn; it != nullptr; it = it->link1)
      if (it->draw != SwitchReportTab) it->draw(&f, it);
    SetTabPrintObserver(nullptr);
    std::vector<std::string> texts;
    for (const Printed& p : printed) texts.push_back(p.text);
    return texts;
  }
};

TEST_F(ReportPrintTest, TheKillCountsUnderThePlayersName) {
  std::strcpy(reinterpret_cast<char*>(MissionRec.bytes + MR_PLAYERNAME), "J. Ashcombe");
  // The total is read from the roster at the player's own slot, so his kills have to be put into
  // slot 4 and not into the usual 9.
  MissionRec.Set16(MR_OWNSLOT, 4);
  Kills(MR_ROSTER, 4, 12);
  EXPECT_EQ(Draw(GM_CAREER0, 3), (std::vector<std::string>{"J. Ashcombe", "Victories: 12", "This patrol: 3"}));
  EXPECT_EQ(printed[1].flags, 0x8044);
  EXPECT_EQ(printed[1].y, 18240);
  EXPECT_EQ(printed[2].flags, 0x8044);
  // The second career counts its victories from its fourth mission.
  GameMode = GM_CAREER2;
  MissionRec.Set16(MR_CAREERPOSITION, 2);
  EXPECT_EQ(Draw(GM_CAREER2, 1)[1], "Victories: 0");
  // The position counts from 0, so 3 is the fourth mission and the first to show the 12 kills. The
  // global game mode is set along with the argument, which only chooses the items.
  MissionRec.Set16(MR_CAREERPOSITION, 3);
  EXPECT_EQ(Draw(GM_CAREER2, 1)[1], "Victories: 12");
  // A quick flight shows this mission's kills alone.
  GameMode = GM_QUICKFLIGHT;
  EXPECT_EQ(Draw(GM_QUICKFLIGHT, 2), std::vector<std::string>{"This patrol: 2"});
}

TEST_F(ReportPrintTest, TheCampaignGoalByItsKind) {
  // The widest counts the narrow boxes are to take.
  GameMode = GM_CAMPAIGN9;
  Kills(MR_ROSTER, 9, 999);
  MissionRec.Set16(MR_COUNTERS + 0, 11);  // ground targets
  MissionRec.Set16(MR_COUNTERS + 2, 4);   // aircraft lost
  MissionRec.Set16(MR_COUNTERS + 4, 6);   // ground forces lost
  MissionRec.Set16(MR_COUNTERS + 6, 2);   // aces
  MissionRec.Set16(MR_COUNTERS + 8, 35);  // squadron victories
  MissionRec.Set8(MR_RANK, 1);
  // All seven values differ, so a goal that reads the wrong word prints a wrong number. Goal 1
  // reads the first (20), goal 5 the fourth (12), and goal 7 the second, where rank 3 prints as
  // Major.
  const std::int16_t thresholds[] = {20, 3, 30, 12, 9, 5, 40};  // header words 14 to 26
  for (int k = 0; k < 7; ++k) Put16At(CampaignHeader, static_cast<std::size_t>(14 + 2 * k), thresholds[k]);
  struct Case {
    int kind;
    char side;
    const char* text;  // empty: nothing printed
  };
  const Case cases[] = {
      {1, 0, "Your victories: 999 of 20"},
      {2, 0, "Ground targets: 11 of 30"},
      {3, 0, "Squadron kills: 35 of 40"},
      {4, 0, "Aces made: 2 of 5"},
      {5, 0, "Aircraft lost: 4, limit 12"},
      {6, 0, "Ground losses: 6, limit 9"},
      {7, 0, "Rank: Lt.; goal: Major"},
      {7, 1, "Rank: Oblt.; goal: Major"},
      {0, 0, ""},
      {8, 0, ""},
      {-1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Put16At(CampaignHeader, CH_GOAL_KIND, static_cast<std::uint16_t>(c.kind));
    // The side chooses the set of rank names: rank 1 prints as Lt. for side 0 and Oblt. for side
    // 1. TearDown restores the value.
    BFPreview.family.e = c.side;
    const std::vector<std::string> texts = Draw(GM_CAMPAIGN9);
    // The name box, the total kills, the mission kills, then the goal.
    ASSERT_EQ(texts.size(), *c.text != '\0' ? 4u : 3u);
    EXPECT_EQ(texts[1], "Victories: 999");
    if (*c.text != '\0') {
      EXPECT_EQ(texts[3], c.text);
      EXPECT_EQ(printed[3].x, 18400);
      EXPECT_EQ(printed[3].width, 7200);
    }
  }
  // The longest rank names; a goal rank outside the ranks names the nearest.
  MissionRec.Set8(MR_RANK, 4);
  Put16At(CampaignHeader, CH_GOAL_KIND, 7);
  // Rank 9 does not exist, so the name of the highest rank, 4, is printed instead: goal and
  // current rank both read Lt. Col.
  Put16At(CampaignHeader, CH_GOAL_RANK, 9);
  BFPreview.family.e = 0;
  EXPECT_EQ(Draw(GM_CAMPAIGN9)[3], "Rank: Lt. Col.; goal: Lt. Col.");
}

}  // namespace
