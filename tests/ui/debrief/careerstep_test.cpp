// The combat report's continue: the screen it chooses, the ends of the
// careers, the career step (transfers, rank points held and raised by date,
// promotion, healing, the war-event credits) and the next mission's set-up
// with its dated effects.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bfields/bfload.h"
#include "bfields/bfreader.h"
#include "general/deadworld.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/outcomeflags.h"
#include "general/settings.h"
#include "ui/debrief/careerend.h"
#include "ui/debrief/careerstep.h"
#include "ui/debrief/casualty.h"
#include "ui/missions/campaign.h"
#include "ui/career/homeframe.h"
#include "ui/frontend/mainmenu.h"
#include "ui/missions/missionfiles.h"
#include "ui/debrief/nextmission.h"
#include "ui/debrief/outcome.h"
#include "ui/debrief/rosterops.h"
#include "ui/career/videowin.h"
#include "ui/uifixture.h"

#include <gtest/gtest.h>

namespace {

// Each list's names start 1000 apart, so a name still tells where a pilot came from after the step
// has moved him. Name 4001 found in roster slot 22 is the second pilot of the Wounded List.
constexpr std::uint16_t ROSTER_NAME = 1000;  // roster slot i is named 1000 + i
constexpr std::uint16_t POOL_NAME = 2000;
constexpr std::uint16_t RESERVE_NAME = 3000;
constexpr std::uint16_t WOUNDED_NAME = 4000;
// Only this many pool entries are filled. Career gives the rest status -1, the mark of a free
// entry, so a pilot who joins the pool must land at index 6.
constexpr int POOL = 6;
constexpr int RESERVES = 4;
constexpr std::int32_t DAY = 86400;

// Dates, seconds since 1 January 1900.
constexpr std::int32_t APR_22_1917 = 546048000;
// Each date is a midnight and therefore a whole number of days. 546134400 / 86400 = 6321, which is
// the 6209 days from 1900 to the start of 1917 plus the 112 days before 23 April.
constexpr std::int32_t APR_23_1917 = 546134400;
constexpr std::int32_t APR_25_1917 = 546307200;
constexpr std::int32_t MAY_6_1916 = 515721600;
constexpr std::int32_t MAY_16_1917 = 548121600;
constexpr std::int32_t MAY_17_1917 = 548208000;
constexpr std::int32_t MAY_18_1917 = 548294400;
constexpr std::int32_t MAY_20_1917 = 548467200;
constexpr std::int32_t JUN_30_1917 = 552009600;
constexpr std::int32_t SEP_12_1917 = 558403200;
constexpr std::int32_t OCT_10_1917 = 560822400;
constexpr std::int32_t MAR_10_1917 = 542332800;

// Only name, kills and status are written. The other bytes of the pilot keep their value, which is
// zero after the memset in Career. A status of -1 is stored as 0xFFFF.
void SetPilot(MissionRecord& r, int list, int i, std::uint16_t name, std::int16_t kills, std::int16_t status) {
  std::uint8_t* p = r.Pilot(list, i);
  Put16At(p, PR_NAME, name);
  Put16At(p, PR_KILLS, static_cast<std::uint16_t>(kills));
  Put16At(p, PR_STATE, static_cast<std::uint16_t>(status));
}
std::uint16_t NameOf(MissionRecord& r, int list, int i) { return Get16At(r.Pilot(list, i), PR_NAME); }
// The cast back to a signed 16-bit value matters: without it a free entry would read as 65535 and
// no comparison with -1 would hold.
std::int16_t StatusOf(MissionRecord& r, int list, int i) {
  return static_cast<std::int16_t>(Get16At(r.Pilot(list, i), PR_STATE));
}
// The Wounded List's days, up to its first free entry.
std::vector<int> WoundedDays(MissionRecord& r) {
  // The list counts as ended at its first -1, so an entry left behind a gap would not show up
  // here. The comparisons with daysAfter therefore also require the step to close the gaps after
  // healing.
  std::vector<int> v;
  for (int i = 0; i < WOUNDEDLIST_PILOTS && StatusOf(r, MR_WOUNDED, i) != -1; ++i)
    v.push_back(StatusOf(r, MR_WOUNDED, i));
  return v;
}
// Date and time of day are both in seconds, so their sum is one instant that can be compared with
// another or subtracted from it.
std::int32_t Instant(const MissionEntry& e) { return static_cast<std::int32_t>(e.date + e.timeOfDay); }

// Every battlefield file is the smallest there is: an empty header text and
// no records; with `battlefieldNews` two comments, the second the news.
bool battlefieldNews = false;
// File numbers in the order they were asked for, with repeats kept, so a test can tell one read
// from two reads of the same file.
std::vector<std::uint16_t> battlefieldsRead;
bool SmallBattlefields(std::uint16_t file, std::vector<std::uint8_t>& bytes) {
  // The number is noted but has no influence on the content. Which file the step chose can
  // therefore be checked only through this list and the numbers stored in the entry and the
  // record.
  battlefieldsRead.push_back(file);
  constexpr std::uint8_t kBFSave = 20, kLinkList = 77, kComment = 94, kNoContent = 0xFF;
  if (battlefieldNews)
    bytes = {0, kBFSave, kLinkList, 2, kComment, 1, 'C', kComment, 4, 'N', 'e', 'w', 's'};
  else
    bytes = {0, kBFSave, kNoContent};
  return true;
}

// The page the frame builds: counted, and a plain sheet.
int pagesBuilt = 0;
std::uint8_t* pageState = nullptr;
// Position and parent are ignored. The state pointer is kept so a test can check that the page was
// handed the address of the frame's own state, and not a copy. The caller takes over the new
// sheet.
Sheet* TestPage(ScreenXY, WindowNode*, std::uint8_t* state) {
  ++pagesBuilt;
  pageState = state;
  return new Sheet;
}
int tabsBuilt = 0;
Sheet* TestTab() {
  ++tabsBuilt;
  return new Sheet;
}

// The step works on program-wide data: the game mode, the settings, the mission table, the
// campaign header and the mission record. The fixture copies these before a test and puts them
// back afterwards, so tests may write straight into the table.
class CareerStepTest : public UITest {
 protected:
  // The order counts. The base fixture comes first, the copies are taken before anything is
  // changed, and Career comes last because it overwrites the record and looks up the mission
  // table.
  void SetUp() override {
    UITest::SetUp();
    savedMode = GameMode;
    savedOptions = Settings.optionFlags;
    // With no options set, healed pilots go to the replacement pool. The test of
    // OPTION_HEALEDTOROSTER turns that one on for itself.
    Settings.optionFlags = 0;
    std::memcpy(savedEntries.get(), MissionEntries, sizeof MissionEntries);
    std::memcpy(savedHeader.get(), CampaignHeader, sizeof CampaignHeader);
    savedRecord = std::make_unique<MissionRecord>(MissionRec);
    ResetReplacementNames();
    ClearDeadWorld(DeadWorld);
    battlefieldNews = false;
    battlefieldsRead.clear();
    SetBattlefieldFileSource(SmallBattlefields);
    frameOwner = std::make_unique<CombatReportFrame>();  // a sheet: after the forms layer is set up
    Career(GM_CAREER0, 5);
  }
  // Undoes SetUp from the inside out: the frame is a sheet and must be gone before the base
  // fixture takes the forms layer down.
  void TearDown() override {
    frameOwner.reset();
    SetBattlefieldFileSource(nullptr);
    std::memcpy(MissionEntries, savedEntries.get(), sizeof MissionEntries);
    std::memcpy(CampaignHeader, savedHeader.get(), sizeof CampaignHeader);
    MissionRec = *savedRecord;
    GameMode = savedMode;
    Settings.optionFlags = savedOptions;
    UITest::TearDown();
  }

  // A career of the mode at a position: four flights of six, the player in
  // slot 9 at rank 0, a replacement pool of 6 and a reserve of 4, nobody
  // wounded, a squadron average that moves nobody, and the mission just
  // flown an hour before the next one starts.
  void Career(std::uint8_t mode, int position) {
    // The mode must be set before the call of Next at the end, which chooses between the table and
    // the campaign entry by it.
    GameMode = mode;
    MissionRecord& r = MissionRec;
    // Clearing the whole record also drops the career and outcome bits. Tests that loop over cases
    // call Career for each one and rely on this to begin without bits from the case before.
    std::memset(r.bytes, 0, sizeof r.bytes);
    r.Set32(MR_LENGTH, MISSIONRECORD_SIZE);
    r.Set16(MR_FLIGHTSTRIDE, 6);
    // With six pilots to a flight, slot 9 is the fourth post of the second flight (9 = 1 * 6 + 3).
    // It is not a first post, so a move to slot 0 on promotion can be seen.
    r.Set16(MR_OWNSLOT, 9);
    r.Set16(MR_CHOSENSLOT, 9);
    // An average of 120 brings no transfer even with a counter of 9, as the transfer test shows,
    // so the other tests see only the changes they ask for.
    r.Set8(MR_SQUADRONAVERAGE, 120);
    r.Set16(MR_CAREERPOSITION, static_cast<std::uint32_t>(position));
    for (int i = 0; i < ROSTER_PILOTS; ++i) SetPilot(r, MR_ROSTER, i, ROSTER_NAME + i, 0, 0);
    for (int i = 0; i < WOUNDEDLIST_PILOTS; ++i) SetPilot(r, MR_WOUNDED, i, 0, 0, -1);
    for (int i = 0; i < REPLACEMENTPOOL_PILOTS; ++i)
      SetPilot(r, MR_REPLACEMENTPOOL, i, POOL_NAME + i, 0, i < POOL ? 0 : -1);
    for (int i = 0; i < RESERVEPOOL_PILOTS; ++i) SetPilot(r, MR_RESERVEPOOL, i, RESERVE_NAME + i, 0, 0);
    r.Set16(MR_REPLACEMENTCOUNT, POOL);
    r.Set16(MR_RESERVECOUNT, RESERVES);
    // A mode or position without a next entry leaves the date at zero. Otherwise the gap of 3600
    // seconds is less than a day, which the step counts as one day of healing.
    if (const MissionEntry* next = Next()) FlownBefore(Instant(*next) - 3600);
  }
  // The mission the step sets up next (the table's, or the campaign's).
  const MissionEntry* Next() {
    // The step raises the position by one, so this looks one ahead and must be called before the
    // step. Called after it, it would return the mission after the one just set up. For a campaign
    // the position plays no part, since there is a single entry that the step fills again.
    const int position = MissionRec.I16(MR_CAREERPOSITION) + 1;
    if (GameMode == GM_CAMPAIGN8 || GameMode == GM_CAMPAIGN9) return &CampaignMissionEntry();
    return MissionEntryFor(GameMode, position, MissionRec.I16(MR_VARIANT));
  }
  MissionEntry& NextEntry() {
    // Passing the entry through its reference number gives a writable pointer to the same table
    // row. A change made here is seen by the step and undone only in TearDown, so it lasts through
    // all later cases of the same test.
    const MissionEntry* e = Next();
    EXPECT_NE(e, nullptr);
    return *MissionEntryOf(MissionEntryRef(e));
  }
  // For tests that have already moved the position themselves: there Next would look one mission
  // too far.
  MissionEntry& NextEntryAt(std::uint8_t mode, int position) {
    const MissionEntry* e = MissionEntryFor(mode, position, 0);
    EXPECT_NE(e, nullptr);
    return *MissionEntryOf(MissionEntryRef(e));
  }
  // The start instant of the mission just flown.
  void FlownBefore(std::int32_t instant) {
    // The whole instant goes into the date field and the time of day is zero, so the sum of the
    // two is exactly the instant given.
    MissionRec.Set32(MR_DATE, static_cast<std::uint32_t>(instant));
    MissionRec.Set32(MR_TIMEOFDAY, 0);
  }
  // Fills the list from its front, in the order given, and leaves the entries behind as they are.
  // Call it after Career, which frees the whole list.
  void Wounded(std::initializer_list<int> days) {
    int i = 0;
    for (int d : days) {
      SetPilot(MissionRec, MR_WOUNDED, i, static_cast<std::uint16_t>(WOUNDED_NAME + i), 0,
               static_cast<std::int16_t>(d));
      ++i;
    }
  }
  // Clears the array first, so that the bits listed are the only ones set when the step begins.
  void Bits(std::initializer_list<int> bits) {
    OutcomeFlags o = OutcomeArray();
    o.ClearAll();
    for (int b : bits) o.Set(b);
  }
  // Calls the decision directly, without a page or the forms layer. The call steps the career as
  // well as choosing the screen, so a second call moves on by another mission.
  SheetBuilder Continue() { return ScreenAfterReport(*frameOwner); }
  int Position() { return MissionRec.I16(MR_CAREERPOSITION); }
  std::uint16_t Points() { return MissionRec.U16(MR_RANKPOINTS); }
  int Rank() { return MissionRec.U8(MR_RANK); }

  std::unique_ptr<CombatReportFrame> frameOwner;
  std::uint8_t savedMode = 0;
  std::uint32_t savedOptions = 0;
  std::unique_ptr<MissionEntry[]> savedEntries = std::make_unique<MissionEntry[]>(MISSIONENTRY_COUNT);
  std::unique_ptr<std::uint8_t[]> savedHeader = std::make_unique<std::uint8_t[]>(CAMPAIGNHEADER_SIZE);
  std::unique_ptr<MissionRecord> savedRecord;
};

// ---------------------------------------------------------------------------
// The screen after the report.

TEST_F(CareerStepTest, KindsWithoutACareerLeaveWithoutAStep) {
  struct Case {
    std::uint8_t mode;
    std::initializer_list<int> bits;
    SheetBuilder screen;
  };
  // Bit 43 makes the continue leave without a step, even in the career modes and in a campaign.
  // The case {43, 8} shows that it also comes before the notice of a killed pilot. The last two
  // modes leave for the main menu without the bit.
  const Case cases[] = {
      {GM_QUICKFLIGHT, {43}, MakeMainMenu},        {GM_FILEFLIGHT, {43}, MakeBattlefieldFileSheet},
      {GM_CAREER0, {43, 8}, MakeNextMissionFrame}, {GM_CAREER3, {43}, MakeNextMissionFrame},
      {GM_CAMPAIGN8, {43}, MakeNextMissionFrame},  {GM_UNSAVED4, {}, MakeMainMenu},
      {GM_MULTIPLAYER, {}, MakeMainMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Career(c.mode, 5);
    // These values would not survive a step: the pilot with one day left would heal, and 5000
    // points at rank 0 would bring a promotion. An unchanged record therefore proves that no step
    // ran.
    Wounded({1, 4});
    MissionRec.Set16(MR_RANKPOINTS, 5000);
    Bits(c.bits);
    const MissionRecord before = MissionRec;
    EXPECT_EQ(Continue(), c.screen);
    // Nothing moved: position, points, rank, roster, lists, bits.
    EXPECT_EQ(std::memcmp(before.bytes, MissionRec.bytes, MISSIONRECORD_SIZE), 0);
  }
}

TEST_F(CareerStepTest, CareersEndByModeAndMarkTheirLastMission) {
  struct Case {
    std::uint8_t mode;
    int position;
    bool ends, lastBit;
  };
  // Modes 0 and 1 end from position 20 on, mode 2 at 14 and mode 3 at 15. The last-mission bit is
  // set by the step that reaches the final position, such as 19 to 20 or 13 to 14, but mode 3 sets
  // none. A campaign of length 6 ends at position 5, as positions count from 0.
  const Case cases[] = {
      {GM_CAREER0, 18, false, false}, {GM_CAREER0, 19, false, true},   {GM_CAREER0, 20, true, false},
      {GM_CAREER0, 22, true, false},  {GM_CAREER1, 18, false, false},  {GM_CAREER1, 19, false, true},
      {GM_CAREER1, 20, true, false},  {GM_CAREER2, 12, false, false},  {GM_CAREER2, 13, false, true},
      {GM_CAREER2, 14, true, false},  {GM_CAREER3, 13, false, false},  {GM_CAREER3, 14, false, false},
      {GM_CAREER3, 15, true, false},  {GM_CAMPAIGN8, 3, false, false}, {GM_CAMPAIGN9, 4, false, false},
      {GM_CAMPAIGN8, 5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.position));
    Put16At(CampaignHeader, CH_LENGTH, 6);
    Career(c.mode, c.position);
    const MissionRecord before = MissionRec;
    const SheetBuilder screen = Continue();
    if (c.ends) {
      EXPECT_EQ(screen, MakeCareerEndFrame);
      // An ended career must be left byte for byte as it was, because the career's end is reached
      // from the same record.
      EXPECT_EQ(std::memcmp(before.bytes, MissionRec.bytes, MISSIONRECORD_SIZE), 0);
    } else {
      EXPECT_NE(screen, MakeCareerEndFrame);
      EXPECT_EQ(Position(), c.position + 1);
      EXPECT_EQ(CareerArray().Test(CB_LAST_MISSION), c.lastBit);
    }
  }
}

TEST_F(CareerStepTest, GameMode0sLastMissionStepsAndTheNextContinueEndsTheCareer) {
  Career(GM_CAREER0, 19);
  EXPECT_EQ(Continue(), PlayMissionVideo);
  // The step from 19 to 20 marks the last mission, but the career goes on: mission 20 is still set
  // up and flown. Only the continue after it, which finds the position already at 20, ends the
  // career.
  EXPECT_TRUE(CareerArray().Test(CB_LAST_MISSION));
  EXPECT_EQ(Position(), 20);
  EXPECT_EQ(MissionRec.U32(MR_ENTRY), MissionEntryRef(MissionEntryFor(GM_CAREER0, 20, 0)));

  const MissionRecord before = MissionRec;
  EXPECT_EQ(Continue(), MakeCareerEndFrame);
  EXPECT_EQ(std::memcmp(before.bytes, MissionRec.bytes, MISSIONRECORD_SIZE), 0);
}

TEST_F(CareerStepTest, ThePathsByLostPilotsOutcomeAndQuiet) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    std::initializer_list<int> bits;
    SheetBuilder screen;
  };
  // Bits 8 and 9 lead to the casualty sheet in careers and campaigns alike, unless bit 4 or 5 is
  // set too; then the outcome screen is shown. Game mode 2 plays its event video for an outcome
  // where the others show the outcome screen. With no bits at all, careers play the mission video
  // and a campaign opens the home frame.
  const Case cases[] = {
      {"a pilot killed", GM_CAREER0, {8}, MakeCasualtySheet},
      {"a pilot wounded", GM_CAREER1, {9}, MakeCasualtySheet},
      {"lost pilots in the event career", GM_CAREER2, {8, 9}, MakeCasualtySheet},
      {"lost pilots in a campaign", GM_CAMPAIGN9, {9}, MakeCasualtySheet},
      {"the pool ran low: no notice", GM_CAREER0, {8, 4}, NewOutcomeScreen},
      {"the pool ran lower: no notice", GM_CAREER3, {9, 5}, NewOutcomeScreen},
      {"an outcome", GM_CAREER1, {14}, NewOutcomeScreen},
      {"an outcome in the event career", GM_CAREER2, {14}, PlayEventVideo},
      {"an outcome in a campaign", GM_CAMPAIGN8, {0}, NewOutcomeScreen},
      {"quiet", GM_CAREER0, {}, PlayMissionVideo},
      {"quiet, game mode 1", GM_CAREER1, {}, PlayMissionVideo},
      {"quiet, game mode 2", GM_CAREER2, {}, PlayMissionVideo},
      {"quiet, game mode 3", GM_CAREER3, {}, PlayMissionVideo},
      {"quiet campaign", GM_CAMPAIGN8, {}, MakeHomeFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Length 12 keeps position 5 well short of the campaign's last mission, so these cases step
    // and do not end.
    Put16At(CampaignHeader, CH_LENGTH, 12);
    Career(c.mode, 5);
    Bits(c.bits);
    EXPECT_EQ(Continue(), c.screen);
    EXPECT_EQ(Position(), 6);
  }
}

TEST_F(CareerStepTest, QuietMissionsThatTheStepMakesNewsOfShowTheirVideos) {
  // Game mode 1: a promotion to rank 2 (points held on 30 June 1917).
  Career(GM_CAREER1, 5);
  FlownBefore(JUN_30_1917);
  MissionRec.Set8(MR_RANK, 1);
  // 8000 points are the mark for rank 2. The outcome bit is set by the step itself, so the screen
  // has to be chosen after the step: judged by the bits before it, this mission would count as
  // quiet.
  MissionRec.Set16(MR_RANKPOINTS, 8000);
  EXPECT_EQ(Continue(), PlayPromotionVideo);
  EXPECT_EQ(Rank(), 2);
  EXPECT_TRUE(OutcomeArray().Test(OB_PROMOTED_RANK2));

  // Game mode 2: the battle of 25 April 1917 (the entry's battlefield changed
  // for the flight, restored by the fixture).
  Career(GM_CAREER2, 8);
  // The date is changed after Career, so only the next mission moves and the one just flown keeps
  // its instant. With 0 points the player stands low, which gives OB_APRIL_LOW.
  NextEntry().date = APR_25_1917;
  EXPECT_EQ(Continue(), PlayEventVideo);
  EXPECT_TRUE(OutcomeArray().Test(OB_APRIL_LOW));
}

TEST_F(CareerStepTest, AQuietCampaignMissionIsReadAgainBeforeTheHomeFrame) {
  Put16At(CampaignHeader, CH_LENGTH, 12);
  Career(GM_CAMPAIGN8, 2);
  // Cleared here so that the list holds only what the continue reads.
  battlefieldsRead.clear();
  EXPECT_EQ(Continue(), MakeHomeFrame);
  // The step's set-up and the home frame's: each the next position's file.
  EXPECT_EQ(battlefieldsRead, (std::vector<std::uint16_t>{31748, 31748}));
  // The file number has to agree in three places: the campaign entry, the record's mission file
  // and the list of reads. The record also has to point at the campaign entry, and not at a row of
  // the table.
  EXPECT_EQ(std::uint16_t{CampaignMissionEntry().battlefield}, 31748);
  EXPECT_EQ(MissionRec.U16(MR_MISSIONFILE), 31748);
  EXPECT_EQ(MissionRec.U32(MR_ENTRY), MissionEntryRef(&CampaignMissionEntry()));
  EXPECT_EQ(Position(), 3);

  // A saved game past the campaign's end reads the last mission's file.
  Career(GM_CAMPAIGN8, 20);
  battlefieldsRead.clear();
  // Position 20 of 12 is not taken as the end, unlike position 5 of 6 above: the step goes on and
  // limits the file to the last mission. That is index 11, eight after position 3, hence 31748 + 8
  // = 31756.
  EXPECT_EQ(Continue(), MakeHomeFrame);
  EXPECT_EQ(battlefieldsRead, (std::vector<std::uint16_t>{31756, 31756}));
}

// ---------------------------------------------------------------------------
// Rank points and promotion.

TEST_F(CareerStepTest, RankPointsAreHeldAndRaisedOnTheCareersDates) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    std::int32_t date;
    int rank;
    std::uint16_t points;
    std::uint16_t pointsAfter;
    int rankAfter;
  };
  // A hold does not cut to the limit but to 750 below it: 6000 becomes 4250 under the limit of
  // 5000, and 9000 becomes 7250 under 8000. A raise only lifts points that are too low, so 7000
  // stays 7000 in game mode 2. That raise applies on 10 March alone; a day later 100 points stay
  // 100.
  const Case cases[] = {
      {"held below 5000 before 23 April 1917", GM_CAREER1, APR_22_1917, 0, 6000, 4250, 0},
      {"the hold ends on 23 April", GM_CAREER1, APR_23_1917, 1, 6000, 6000, 1},
      {"not raised before 17 May", GM_CAREER1, MAY_16_1917, 0, 4000, 4000, 0},
      {"raised to 5000 on 17 May, a promotion", GM_CAREER1, MAY_17_1917, 0, 4000, 5000, 1},
      {"held below 8000 before 20 May", GM_CAREER1, MAY_18_1917, 1, 9000, 7250, 1},
      {"raised through every window by 10 October, one rank", GM_CAREER1, OCT_10_1917, 0, 0, 5000, 1},
      {"game mode 2 on 10 March 1917", GM_CAREER2, MAR_10_1917, 0, 100, 5000, 1},
      {"game mode 2 the day after", GM_CAREER2, MAR_10_1917 + DAY, 0, 100, 100, 0},
      {"game mode 2 keeps more", GM_CAREER2, MAR_10_1917, 1, 7000, 7000, 1},
      {"game mode 0 has no dates", GM_CAREER0, APR_22_1917, 1, 6000, 6000, 1},
      {"game mode 2's dates are not game mode 1's", GM_CAREER1, MAR_10_1917, 0, 100, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Career(c.mode, 5);
    FlownBefore(c.date);
    MissionRec.Set8(MR_RANK, static_cast<std::uint32_t>(c.rank));
    MissionRec.Set16(MR_RANKPOINTS, c.points);
    // Both functions are called directly and in the order of the step. The points are settled
    // first, so a raise to 5000 can bring a promotion at once, and a hold can prevent one. The
    // date used is that of the mission just flown.
    HoldAndRaiseRankPoints(MissionRec, c.mode);
    PromoteByRankPoints(MissionRec, c.mode);
    EXPECT_EQ(Points(), c.pointsAfter);
    EXPECT_EQ(Rank(), c.rankAfter);
  }
}

TEST_F(CareerStepTest, PromotionIsOneRankAndMovesTheJuniorRanksToTheFirstPost) {
  struct Case {
    std::uint8_t mode;
    int rank;
    std::uint16_t points;
    int rankAfter;
    std::uint16_t pointsAfter;
    int ownAfter;
    int outcomeBit;  // -1 none
  };
  // The marks are 5000, 8000, 12000 and 18000 points for ranks 1 to 4. A promotion gives one rank
  // and cuts the points to its mark: 30000 at rank 0 becomes rank 1 with 5000, so a second
  // promotion has to be earned. Ranks 1 to 3 bring the first post, rank 4 leaves the slot alone,
  // and a rank outside the marks, such as 200, stays as it is.
  const Case cases[] = {
      {GM_CAREER0, 0, 5000, 1, 5000, 0, -1},
      {GM_CAREER0, 0, 4999, 0, 4999, 9, -1},
      {GM_CAREER0, 0, 30000, 1, 5000, 0, -1},
      {GM_CAREER1, 1, 8000, 2, 8000, 0, OB_PROMOTED_RANK2},
      {GM_CAREER1, 2, 12000, 3, 12000, 0, OB_PROMOTED_RANK3},
      {GM_CAREER0, 2, 12000, 3, 12000, 0, -1},
      {GM_CAREER0, 3, 18000, 4, 18000, 9, -1},
      {GM_CAREER1, 3, 18000, 4, 18000, 9, -1},
      {GM_CAREER0, 4, 65535, 4, 65535, 9, -1},
      {GM_CAREER0, 200, 65535, 200, 65535, 9, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + ": rank " + std::to_string(c.rank) + ", " + std::to_string(c.points));
    Career(c.mode, 5);
    MissionRec.Set8(MR_RANK, static_cast<std::uint32_t>(c.rank));
    MissionRec.Set16(MR_RANKPOINTS, c.points);
    PromoteByRankPoints(MissionRec, c.mode);
    EXPECT_EQ(Rank(), c.rankAfter);
    EXPECT_EQ(Points(), c.pointsAfter);
    EXPECT_EQ(CareerArray().Test(CB_PROMOTION), c.rankAfter != c.rank);
    // Both slot fields have to follow the player when he moves, or the record would go on pointing
    // at the pilot who took his old place.
    EXPECT_EQ(MissionRec.I16(MR_OWNSLOT), c.ownAfter);
    EXPECT_EQ(MissionRec.I16(MR_CHOSENSLOT), c.ownAfter);
    // The player and the pilot of the first post changed places.
    EXPECT_EQ(NameOf(MissionRec, MR_ROSTER, c.ownAfter), ROSTER_NAME + 9);
    // The expression 9 - ownAfter names the other slot of the pair. After a move to 0 the former
    // first pilot must be in slot 9; without a move he must still be in slot 0.
    EXPECT_EQ(NameOf(MissionRec, MR_ROSTER, 9 - c.ownAfter), ROSTER_NAME);
    // An outcomeBit of -1 equals neither bit, so such a case requires both to be clear.
    for (int bit : {OB_PROMOTED_RANK2, OB_PROMOTED_RANK3}) EXPECT_EQ(OutcomeArray().Test(bit), bit == c.outcomeBit);
  }
}

TEST_F(CareerStepTest, GameMode1sHoldRunsBeforeThePromotionInTheStep) {
  Career(GM_CAREER1, 5);
  FlownBefore(APR_22_1917);
  // 6000 points would be enough for rank 1. They are held to 4250 first, so the rank stays 0; with
  // the two steps exchanged the player would be promoted before the hold.
  MissionRec.Set16(MR_RANKPOINTS, 6000);
  EXPECT_EQ(Continue(), PlayMissionVideo);
  EXPECT_EQ(Points(), 4250);
  EXPECT_EQ(Rank(), 0);
  EXPECT_FALSE(CareerArray().Test(CB_PROMOTION));
}

// ---------------------------------------------------------------------------
// Transfers, healing, time.

TEST_F(CareerStepTest, TransfersByTheSquadronAverageAndTheMissionsCounter) {
  struct Case {
    int average, counter;
    int counterAfter;
    int careerBit;  // -1 none
  };
  // The further the average lies from the middle, the fewer missions must pass before a transfer:
  // at 240 or 39 a counter of 0 is enough, at 200 and 60 it takes 3, at 180 it takes 6. A transfer
  // sets the counter back to 0, and without one it grows by 1.
  const Case cases[] = {
      {200, 3, 0, CB_TRANSFERRED_IN},
      {200, 2, 3, -1},
      {240, 0, 0, CB_TRANSFERRED_IN},
      {180, 6, 0, CB_TRANSFERRED_IN},
      {180, 5, 6, -1},
      {60, 2, 3, -1},
      {60, 3, 0, CB_TRANSFERRED_OUT},
      {39, 0, 0, CB_TRANSFERRED_OUT},
      {120, 9, 10, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("average " + std::to_string(c.average) + ", counter " + std::to_string(c.counter));
    Career(GM_CAREER0, 5);
    SetPilot(MissionRec, MR_ROSTER, 20, ROSTER_NAME + 20, 7, 0);  // an ace to send away
    MissionRec.Set8(MR_SQUADRONAVERAGE, static_cast<std::uint32_t>(c.average));
    MissionRec.Set16(MR_MISSIONSSINCECHANGE, static_cast<std::uint32_t>(c.counter));
    Continue();
    EXPECT_EQ(MissionRec.I16(MR_MISSIONSSINCECHANGE), c.counterAfter);
    EXPECT_EQ(CareerArray().Test(CB_TRANSFERRED_IN), c.careerBit == CB_TRANSFERRED_IN);
    EXPECT_EQ(CareerArray().Test(CB_TRANSFERRED_OUT), c.careerBit == CB_TRANSFERRED_OUT);
    // The comparison counts as 1 or 0. A transfer in takes one from the reserve (4 to 3) and adds
    // one to the pool (6 to 7); a transfer out leaves the reserve alone and takes one from the
    // pool (6 to 5).
    EXPECT_EQ(MissionRec.I16(MR_RESERVECOUNT), RESERVES - (c.careerBit == CB_TRANSFERRED_IN));
    EXPECT_EQ(MissionRec.I16(MR_REPLACEMENTCOUNT),
              POOL + (c.careerBit == CB_TRANSFERRED_IN) - (c.careerBit == CB_TRANSFERRED_OUT));
  }
}

TEST_F(CareerStepTest, TheWoundedHealByTheDaysBetweenTheTwoMissions) {
  struct Case {
    const char* what;
    std::int32_t gap;  // seconds between the two start instants
    std::vector<int> daysAfter;
  };
  // The days are the whole days in the gap, but at least one. 2 * DAY - 1 seconds is 172799, which
  // holds one whole day, so {1, 2, 3} becomes {1, 2}. With two whole days, the first two pilots
  // heal and the third has one day left. A negative gap also counts as one day and never adds
  // days.
  const Case cases[] = {
      {"an hour: one day", 3600, {1, 2}},
      {"the same instant: one day", 0, {1, 2}},
      {"a second short of two days: one", 2 * DAY - 1, {1, 2}},
      {"two days", 2 * DAY, {1}},
      {"three days and more", 3 * DAY + 7, {}},
      {"time running back: one day", -5 * DAY, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Career(GM_CAREER0, 5);
    // The gap is measured back from the next mission's start, so the entry has to be looked up
    // before the step moves the position.
    FlownBefore(Instant(NextEntry()) - c.gap);
    Wounded({1, 2, 3});
    Bits({9});
    Continue();
    EXPECT_EQ(WoundedDays(MissionRec), c.daysAfter);
    // The healed went onto the replacement pool, fit.
    const int healed = 3 - static_cast<int>(c.daysAfter.size());
    // The healed are appended behind the six already in the pool, in the order of the list: name
    // 4000 at index 6, 4001 at index 7.
    EXPECT_EQ(MissionRec.I16(MR_REPLACEMENTCOUNT), POOL + healed);
    for (int i = 0; i < healed; ++i) {
      EXPECT_EQ(NameOf(MissionRec, MR_REPLACEMENTPOOL, POOL + i), WOUNDED_NAME + i);
      EXPECT_EQ(StatusOf(MissionRec, MR_REPLACEMENTPOOL, POOL + i), 0);
    }
    // The bit is set only while somebody is still on the list after healing, not because somebody
    // was on it before.
    EXPECT_EQ(OutcomeArray().Test(OB_SHOW_WOUNDED), !c.daysAfter.empty());
  }
}

TEST_F(CareerStepTest, HealedPilotsReturnToTheRostersLastSlotsWithTheOption) {
  Career(GM_CAREER0, 5);
  Settings.optionFlags = OPTION_HEALEDTOROSTER;
  // The gap set by Career is an hour, so one day passes: the two pilots with one day left heal and
  // the 5 becomes 4.
  Wounded({1, 1, 5});
  Continue();
  // The return slot counts down from the last roster slot: the first healed pilot takes 23, the
  // second 22, and 21 is the next to be filled.
  EXPECT_EQ(frameOwner->returnSlot, 21);
  EXPECT_EQ(NameOf(MissionRec, MR_ROSTER, 23), WOUNDED_NAME + 0);
  EXPECT_EQ(NameOf(MissionRec, MR_ROSTER, 22), WOUNDED_NAME + 1);
  EXPECT_EQ(StatusOf(MissionRec, MR_ROSTER, 23), 0);
  EXPECT_EQ(WoundedDays(MissionRec), std::vector<int>{4});
}

TEST_F(CareerStepTest, GameMode3sWarEventCreditsGrowByTheExactSeconds) {
  // Game mode 0 runs as the counterpart: the same gap must leave its two values unchanged.
  for (std::uint8_t mode : {GM_CAREER3, GM_CAREER0}) {
    SCOPED_TRACE(int(mode));
    Career(mode, 5);
    // 123457 seconds are one day and 37057 seconds. A count in whole days, like the one used for
    // healing, would add only 86400 and fail here.
    FlownBefore(Instant(NextEntry()) - 123457);
    MissionRec.Set32(MR_WARTIME, 1000);
    // The second value starts below zero to show that the fields are signed 32-bit numbers: -50 +
    // 123457 = 123407.
    MissionRec.Set32(MR_WARTIME + 4, static_cast<std::uint32_t>(-50));
    Continue();
    const bool grows = mode == GM_CAREER3;
    EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_WARTIME)), grows ? 1000 + 123457 : 1000);
    EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_WARTIME + 4)), grows ? 123407 : -50);
  }
}

TEST_F(CareerStepTest, TheDeadWorldAgesToTheNewMissionsStart) {
  Career(GM_CAREER0, 5);
  // Read before the step, because afterwards the position has moved and the lookup would give a
  // later mission.
  const std::int32_t next = Instant(NextEntry());
  Continue();
  EXPECT_EQ(static_cast<std::int32_t>(DeadWorld.time), next);
}

// ---------------------------------------------------------------------------
// The next mission's set-up.

TEST_F(CareerStepTest, TheNextMissionIsTheTablesWithANewStartDraw) {
  struct Case {
    std::uint8_t mode;
    int position, variant;
  };
  const Case cases[] = {
      {GM_CAREER0, 5, 2}, {GM_CAREER0, 5, 7}, {GM_CAREER1, 3, 0}, {GM_CAREER2, 6, 0}, {GM_CAREER3, 9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.position));
    Career(c.mode, c.position);
    MissionRec.Set16(MR_VARIANT, static_cast<std::uint32_t>(c.variant));
    // A variant beyond the table's columns takes the last.
    const int column = c.mode == GM_CAREER0 ? std::min(c.variant, 2) : 0;
    const MissionEntry* next = MissionEntryFor(c.mode, c.position + 1, column);
    ASSERT_NE(next, nullptr);
    MissionEntry& e = *MissionEntryOf(MissionEntryRef(next));
    // Three start positions to draw from.
    e.startList = 0;
    // The entry stores the list's index plus one. The loop does not stop at a match, so the last
    // list with three positions is used.
    for (int l = 0; l < MISSIONSTART_LISTS; ++l)
      if (MissionStartLists[l].count == 3) e.startList = static_cast<std::uint32_t>(l + 1);
    std::set<int> drawn;
    for (int draw = 0; draw < 12; ++draw) {
      Career(c.mode, c.position);
      MissionRec.Set16(MR_VARIANT, static_cast<std::uint32_t>(c.variant));
      // SetUpNextMissionByMode expects the position to be raised already, which the step normally
      // does before it. Here it is done by hand, and the record is made afresh for each draw.
      MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint32_t>(c.position + 1));
      SetUpNextMissionByMode(MissionRec, c.mode);
      EXPECT_EQ(MissionRec.U32(MR_ENTRY), MissionEntryRef(&e));
      EXPECT_EQ(MissionRec.U32(MR_ENTRY2), MissionEntryRef(&e));
      EXPECT_EQ(MissionRec.U32(MR_DATE), std::uint32_t{e.date});
      const MissionStartList* list = MissionStartListOf(e);
      ASSERT_NE(list, nullptr);
      // The index drawn is kept in the record, and the three coordinates must be those of that
      // same position. Testing x, y and z against it catches a set-up that draws a second time for
      // the coordinates.
      const int index = MissionRec.I16(MR_VARIANTSELECTOR);
      drawn.insert(index);
      ASSERT_GE(index, 0);
      ASSERT_LT(index, list->count);
      const MissionStartPosition& p = MissionStartPositions[list->positions[index]];
      EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT)), p.x);
      EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT + 4)), p.y);
      EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT + 8)), p.z);
    }
    // Twelve draws of three do not all fall alike.
    EXPECT_GT(drawn.size(), 1u);
  }
}

TEST_F(CareerStepTest, TheMissionsNewsMarksItsCareerBit) {
  for (std::uint16_t title : {0, 1234}) {
    Career(GM_CAREER1, 5);
    // Any title other than 0 counts as news for a career; the number itself does not matter.
    NextEntry().title = title;
    Continue();
    EXPECT_EQ(CareerArray().Test(CB_MISSION_NEWS), title != 0);
  }
  // A campaign's news is its battlefield's: the table's text does not count.
  Put16At(CampaignHeader, CH_LENGTH, 12);
  // The title is 1234 in both rounds, so the bit can only follow the second comment of the
  // battlefield. That makes the bit depend on the file having been read during the step.
  for (bool news : {false, true}) {
    Career(GM_CAMPAIGN9, 5);
    CampaignMissionEntry().title = 1234;
    battlefieldNews = news;
    Continue();
    EXPECT_EQ(CareerArray().Test(CB_MISSION_NEWS), news);
  }
}

TEST_F(CareerStepTest, DatedEffectsOfTheNextMission) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    std::int32_t date;
    int kills;
    std::uint16_t points;
    std::vector<int> careerBits;
    int outcomeBit;                                                                  // -1 none
    int variant, baseText1, baseText2, baseBattlefield, markings, entryBattlefield;  // -1: unchanged
  };
  // Some dates split by the player's record: on 20 May 1917 six kills give career bit 13 and five
  // give 14, and on 25 April 1917 27000 points stand high and 26999 low. Several effects can come
  // together, as on 28 March 1917, which sets a bit, the variant, both base texts and the base
  // battlefield.
  const Case cases[] = {
      {"May 1916", GM_CAREER0, MAY_6_1916, 0, 0, {12}, -1, -1, -1, -1, -1, -1, -1},
      {"20 May 1917, six kills", GM_CAREER1, MAY_20_1917, 6, 0, {13}, -1, -1, -1, -1, -1, -1, -1},
      {"20 May 1917, five", GM_CAREER1, MAY_20_1917, 5, 0, {14}, -1, -1, -1, -1, -1, -1, -1},
      {"12 September 1917", GM_CAREER1, SEP_12_1917, 0, 0, {}, -1, 1, 3161, 2575, 28350, 5, -1},
      {"14 September 1917", GM_CAREER1, 558576000, 0, 0, {}, -1, -1, -1, -1, 28351, -1, -1},
      {"2 October 1917, 20 kills", GM_CAREER1, 560131200, 20, 0, {17}, -1, -1, -1, -1, -1, -1, -1},
      {"23 October 1917", GM_CAREER1, 561945600, 0, 0, {}, -1, -1, -1, -1, 28353, -1, -1},
      {"21 March 1917, ten kills", GM_CAREER2, 543283200, 10, 0, {19}, -1, -1, -1, -1, -1, -1, -1},
      {"24 March 1917", GM_CAREER2, 543542400, 0, 0, {}, -1, -1, -1, -1, 28345, -1, -1},
      {"26 March 1917: variant 1", GM_CAREER2, 543715200, 0, 0, {}, -1, 1, -1, -1, -1, -1, -1},
      {"28 March 1917, 19 kills", GM_CAREER2, 543888000, 19, 0, {22}, -1, 1, 3186, 2625, 28346, -1, -1},
      {"2 April 1917, 30 kills", GM_CAREER2, 544320000, 30, 0, {23}, -1, 1, 3186, 2625, -1, -1, -1},
      {"25 April 1917, standing high",
       GM_CAREER2,
       APR_25_1917,
       0,
       27000,
       {},
       OB_APRIL_HIGH,
       1,
       3186,
       2625,
       -1,
       -1,
       30745},
      {"25 April 1917, standing low",
       GM_CAREER2,
       APR_25_1917,
       0,
       26999,
       {},
       OB_APRIL_LOW,
       1,
       3186,
       2625,
       -1,
       -1,
       30744},
      {"game mode 3", GM_CAREER3, 0, 0, 0, {}, -1, 1, 3122, 2639, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Career(c.mode, 7);
    // The position is set to 8 directly because no step runs here. The entry is therefore taken
    // with NextEntryAt, as NextEntry would give the one for position 9.
    MissionRec.Set16(MR_CAREERPOSITION, 8);
    MissionEntry& e = NextEntryAt(c.mode, 8);
    // A date of 0 keeps the table's own. Game mode 3's effects are thus tested without choosing a
    // day for them.
    if (c.date != 0) e.date = static_cast<std::uint32_t>(c.date);
    e.override36 = e.override40 = 0;  // the entry sets no base texts or battlefield itself
    // Slot 9 is the player's own, so these are his kills, on which the dated bits depend.
    SetPilot(MissionRec, MR_ROSTER, 9, ROSTER_NAME + 9, static_cast<std::int16_t>(c.kills), 0);
    MissionRec.Set16(MR_RANKPOINTS, c.points);
    MissionRec.Set16(MR_VARIANT, 0);
    // The values 11, 12, 13 and 2 are markers that differ from every expected result, so a field
    // the set-up wrote can be told from one it left alone.
    MissionRec.Set16(MR_OVERRIDE16, 11);
    MissionRec.Set16(MR_OVERRIDE18, 12);
    MissionRec.Set16(MR_BATTLEFIELDFILE, 13);
    MissionRec.Set8(MR_AIRCRAFTTYPE, 2);
    // Taken before the set-up, which may change the entry in the table itself. It is read anew for
    // each case, because a change made by an earlier one stays in the table until TearDown.
    const std::uint16_t battlefield = e.battlefield;
    SetUpNextMissionByMode(MissionRec, c.mode);

    // The full list of set bits is compared, so a case also fails when a bit is set that it does
    // not name.
    std::vector<int> bits;
    for (int b = 0; b < CAREER_BITS; ++b)
      if (CareerArray().Test(b)) bits.push_back(b);
    EXPECT_EQ(bits, c.careerBits);
    for (int b : {OB_APRIL_LOW, OB_APRIL_HIGH}) EXPECT_EQ(OutcomeArray().Test(b), b == c.outcomeBit);
    auto expect = [](int want, int unchanged) { return want < 0 ? unchanged : want; };
    EXPECT_EQ(MissionRec.I16(MR_VARIANT), expect(c.variant, 0));
    EXPECT_EQ(MissionRec.U16(MR_OVERRIDE16), expect(c.baseText1, 11));
    EXPECT_EQ(MissionRec.U16(MR_OVERRIDE18), expect(c.baseText2, 12));
    EXPECT_EQ(MissionRec.U16(MR_BATTLEFIELDFILE), expect(c.baseBattlefield, 13));
    EXPECT_EQ(MissionRec.U8(MR_AIRCRAFTTYPE), expect(c.markings, 2));
    const std::uint16_t entryBattlefield = e.battlefield;
    EXPECT_EQ(entryBattlefield, expect(c.entryBattlefield, battlefield));
    // The record must hold the file after the dated change, for instance 30745 for the high
    // standing. Storing the number before the effect would load the old battlefield.
    EXPECT_EQ(MissionRec.U16(MR_MISSIONFILE), entryBattlefield);
  }
}

TEST_F(CareerStepTest, GameMode2sFirstMissionsGradeTheStanding) {
  struct Case {
    int position;  // after the step
    int gradeBit;
    std::uint16_t points, pointsAfter;
    int markings;
    int careerBit;  // -1 none
  };
  // The grade bits count only for the first three missions. At position 3, OB_GRADE_8000 turns 0
  // points into 3000 with career bit 9, while OB_GRADE_15000 turns 1000 into 2500 with bit 10. At
  // position 4 the same grade bit leaves the 100 points as they are. Only position 1 changes the
  // aircraft type from 2 to 0.
  const Case cases[] = {
      {1, OB_GRADE_8000, 100, 3000, 0, -1},   {2, OB_STATE_OTHER, 100, 0, 2, -1},  {3, OB_GRADE_8000, 0, 3000, 2, 9},
      {3, OB_GRADE_15000, 1000, 2500, 2, 10}, {4, OB_GRADE_8000, 100, 100, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("position " + std::to_string(c.position));
    Career(GM_CAREER2, c.position - 1);
    MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint32_t>(c.position));
    MissionRec.Set8(MR_AIRCRAFTTYPE, 2);
    MissionRec.Set16(MR_RANKPOINTS, c.points);
    Bits({c.gradeBit});
    SetUpNextMissionByMode(MissionRec, GM_CAREER2);
    EXPECT_EQ(Points(), c.pointsAfter);
    EXPECT_EQ(MissionRec.U8(MR_AIRCRAFTTYPE), c.markings);
    EXPECT_EQ(CareerArray().Test(9), c.careerBit == 9);
    EXPECT_EQ(CareerArray().Test(10), c.careerBit == 10);
  }
}

// ---------------------------------------------------------------------------
// The frame's children.

class ReportFrameTest : public CareerStepTest {
 protected:
  // The counters and the state pointer outlive a test, so they are reset here. The sheet in
  // closedOwner plays the page or tab that has just closed; the test owns it, and the frame must
  // only let go of it.
  void SetUp() override {
    CareerStepTest::SetUp();
    pagesBuilt = tabsBuilt = 0;
    pageState = nullptr;
    closedOwner = std::make_unique<Sheet>();
    SetUpDebriefFrame(frameOwner.get(), 0xFFFF, TestTab, TestPage, nullptr);
    frameOwner->childClosed = ReportContinue;
  }
  // Whatever the frame asked the forms layer to attach or close.
  void TearDown() override {
    // In most of these tests nothing applies the pending sheets, so a child the frame built still
    // belongs to nobody and is deleted here. The parent and the sheet to close are only cleared,
    // since they point at the frame owned by the fixture.
    delete Launch.pendingChild;
    Launch.pendingChild = Launch.pendingParent = nullptr;
    Launch.pendingClose = nullptr;
    // These may point at the child just deleted or at the closed sheet, so they are cleared before
    // the frame itself is destroyed.
    frameOwner->page = frameOwner->tab = nullptr;
    closedOwner.reset();
    CareerStepTest::TearDown();
  }
  std::unique_ptr<Sheet> closedOwner;
};

TEST_F(ReportFrameTest, CodeSixBuildsThePageAgainAndOtherCodesLeaveItClosed) {
  CombatReportFrame& frame = *frameOwner;
  Sheet& closed = *closedOwner;
  Career(GM_CAREER0, 5);
  frame.page = &closed;
  frame.state = FRAME_SHOW_PAGE;
  // The call stands for the forms layer reporting a closed child. The frame must recognise the
  // sheet as its page, forget it, and act on the code the page left in the frame's state.
  frame.childClosed(&frame, &closed);
  EXPECT_EQ(pagesBuilt, 1);
  ASSERT_NE(frame.page, nullptr);
  EXPECT_NE(frame.page, &closed);
  EXPECT_EQ(Launch.pendingChild, frame.page);
  EXPECT_EQ(Launch.pendingParent, &frame);
  // The new page must get the address of this frame's state, because that is where it leaves the
  // code read at its next closing.
  EXPECT_EQ(pageState, &frame.state);
  EXPECT_EQ(frame.lastPageState, FRAME_SHOW_PAGE);
  EXPECT_EQ(Launch.builder, nullptr);
  EXPECT_EQ(Position(), 5);
  // Deleted by hand because no forms layer takes the sheet over, and the next part starts again
  // with closed as the page.
  delete Launch.pendingChild;
  Launch.pendingChild = Launch.pendingParent = nullptr;

  frame.page = &closed;
  frame.state = 3;
  frame.childClosed(&frame, &closed);
  // With code 3 the page is forgotten and no other is built, so the count stays at 1. The code is
  // still noted in lastPageState, and the career does not move.
  EXPECT_EQ(frame.page, nullptr);
  EXPECT_EQ(pagesBuilt, 1);
  EXPECT_EQ(frame.lastPageState, 3);
  EXPECT_EQ(Launch.builder, nullptr);
  EXPECT_EQ(Position(), 5);

  // A sheet that is not the page is no page closing.
  frame.page = &closed;
  frame.state = FRAME_CONTINUE;
  // The state already says continue, so a frame that looked only at the code and not at which
  // sheet closed would launch the next screen here.
  Sheet other;
  frame.childClosed(&frame, &other);
  EXPECT_EQ(frame.page, &closed);
  EXPECT_EQ(Launch.builder, nullptr);
}

TEST_F(ReportFrameTest, ContinueStepsTheCareerAndLaunchesTheNextScreenInPlaceOfTheFrame) {
  CombatReportFrame& frame = *frameOwner;
  Sheet& closed = *closedOwner;
  Career(GM_CAREER0, 5);
  Bits({8});
  frame.page = &closed;
  frame.state = FRAME_CONTINUE;
  frame.childClosed(&frame, &closed);
  // Only the builder is noted at this point; the casualty sheet is not built yet. The frame is
  // marked for closing as well, so the new screen takes its place and does not lie on top of it.
  EXPECT_EQ(Launch.builder, MakeCasualtySheet);
  EXPECT_EQ(Launch.pendingClose, &frame);
  EXPECT_EQ(frame.lastPageState, FRAME_CONTINUE);
  EXPECT_EQ(frame.page, nullptr);
  EXPECT_EQ(Position(), 6);
}

TEST_F(ReportFrameTest, AClosingTabIsReplacedByTheOneWaiting) {
  CombatReportFrame& frame = *frameOwner;
  Sheet& closed = *closedOwner;
  frame.tab = &closed;
  frame.pendingTabBuilder = TestTab;
  frame.childClosed(&frame, &closed);
  EXPECT_EQ(tabsBuilt, 1);
  ASSERT_NE(frame.tab, nullptr);
  EXPECT_EQ(Launch.pendingChild, frame.tab);
  // The waiting builder must be cleared once used, or the next tab to close would be replaced by
  // the same one again. A closing tab does not step the career, so the position is still 5 from
  // SetUp.
  EXPECT_EQ(frame.pendingTabBuilder, nullptr);
  EXPECT_EQ(Position(), 5);
}

// A report frame as the forms layer runs it: the root, with its page.
CombatReportFrame* rootFrame = nullptr;
// childClosed is set before the page opens, so a closing page always finds its handler. The frame
// belongs to the sheet tree once it is launched; rootFrame only remembers it for the test.
Sheet* TestReportFrame() {
  auto* f = new CombatReportFrame;
  SetUpDebriefFrame(f, 0xFFFF, nullptr, TestPage, nullptr);
  f->childClosed = ReportContinue;
  OpenDebriefPage(f);
  rootFrame = f;
  return f;
}

TEST_F(ReportFrameTest, InTheSheetTreeTheContinueReplacesTheFrameAndItsPage) {
  Career(GM_QUICKFLIGHT, 0);
  // Launching only notes the request. The frame and its page exist in the tree after
  // ApplyPendingSheets, which is why each launch or close below is followed by that call.
  LaunchSheet(nullptr, TestReportFrame);
  ApplyPendingSheets(screen);
  ASSERT_EQ(Launch.root, rootFrame);
  ASSERT_NE(rootFrame->page, nullptr);
  EXPECT_EQ(rootFrame->child, rootFrame->page);

  // Code 6: a new page in the old one's place.
  Sheet* first = rootFrame->page;
  rootFrame->state = FRAME_SHOW_PAGE;
  // The state is set before the close, as a page would do it, because the frame reads it when the
  // closing is reported. The count of 2 below is the page opened with the frame plus the one that
  // replaced it.
  CloseSheet(first, 7);
  ApplyPendingSheets(screen);
  EXPECT_EQ(pagesBuilt, 2);
  ASSERT_NE(rootFrame->page, nullptr);
  EXPECT_EQ(rootFrame->child, rootFrame->page);
  EXPECT_EQ(Launch.root, rootFrame);

  // Code 5: the next screen is the whole tree.
  rootFrame->state = FRAME_CONTINUE;
  CloseSheet(rootFrame->page, 7);
  ApplyPendingSheets(screen);
  ASSERT_NE(Launch.root, nullptr);
  // The old frame may not be touched any more at this point, so the test asks only for the type of
  // the new root.
  EXPECT_EQ(dynamic_cast<CombatReportFrame*>(Launch.root), nullptr);
  EXPECT_EQ(Launch.builder, nullptr);
  // The frame has been replaced, so the pointer is cleared and no later test can follow it.
  rootFrame = nullptr;
}

}  // namespace
