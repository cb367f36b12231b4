// The outcome flags, the choice of screen after a flight, the interlude and
// the casualty notice, on the sample data set's texts. The screens that come
// after them are stand-ins that tell which was built.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "bfields/bfglobalvars.h"
#include "ui/datafixture.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/outcomeflags.h"
#include "text/textrefs.h"
#include "ui/debrief/afterflight.h"
#include "ui/debrief/casualty.h"
#include "ui/squadron/flightsetup.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/debrief/interlude.h"
#include "ui/frontend/mainmenu.h"
#include "ui/missions/missionfiles.h"
#include "ui/career/videowin.h"

namespace {

// The fake screens are plain Sheets that differ only in their background, so these three values
// must stay distinct for What() to tell them apart.
constexpr std::uint16_t kReport = 0x4141, kOutcome = 0x4242, kSession = 0x4343;
Sheet* Tagged(std::uint16_t tag) {
  auto* s = new Sheet;
  s->background = tag;
  return s;
}
Sheet* FakeReport() { return Tagged(kReport); }
Sheet* FakeOutcome() { return Tagged(kOutcome); }
Sheet* FakeSession() { return Tagged(kSession); }

// Which screen a builder returned: "report", "outcome", "session", "menu",
// "files", "none" or "other"; the sheet is deleted.
std::string What(Sheet* s) {
  // The real screens are recognised by type before any background is compared, so a menu or file
  // list is named correctly whatever picture it has. A sheet that matches nothing keeps "other",
  // which fails a comparison with a readable word.
  std::string w = "other";
  if (s == nullptr)
    w = "none";
  else if (dynamic_cast<MainMenuSheet*>(s) != nullptr)
    w = "menu";
  else if (dynamic_cast<BattlefieldFileSheet*>(s) != nullptr)
    w = "files";
  else if (s->background == kReport)
    w = "report";
  else if (s->background == kOutcome)
    w = "outcome";
  else if (s->background == kSession)
    w = "session";
  // The sheet passed in is used up here, so a builder call can be nested directly in What().
  // Deleting null does nothing, which covers the "none" case.
  delete s;
  return w;
}

// Lists the bits that are set in ascending order, so an expected vector must be written in
// ascending order too: {1, 43} matches, {43, 1} would not.
std::vector<int> SetBits(MissionRecord& r) {
  std::vector<int> bits;
  const OutcomeFlags f = OutcomeArray(r);
  for (int b = 0; b < OUTCOME_BITS; ++b)
    if (f.Test(b)) bits.push_back(b);
  return bits;
}

// The code under test works on globals: the record, the game mode, the mission entries, the end
// state and the start state. The fixture gives them known values before each test and puts them
// back afterwards, and its small setters let a test run many cases in one loop.
class AfterFlightTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("afterflight", 0));
    // Taken before any test calls Mission(), which overwrites the shared entry table; TearDown
    // copies it back.
    std::memcpy(savedEntries, MissionEntries, sizeof savedEntries);
    GameMode = GM_CAREER2;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER2]);
    // Entry number 1 in the record goes with MissionEntries[0], the element Mission() changes. The
    // two must stay paired, or the chooser would look at a different mission from the one the test
    // named.
    MissionRec.Set32(MR_ENTRY, 1);
    OutcomeArray().ClearAll();
    CareerArray().ClearAll();
    MissionEndState = 0;
    FlightStartState = 0;
    // The order is report, outcome, session. The fakes build bare tagged sheets, so these tests
    // depend on the choice of screen and not on what the real screens need.
    SetAfterFlightBuilders({FakeReport, FakeOutcome, FakeSession});
  }
  void TearDown() override {
    SetAfterFlightBuilders({});
    SetHomeFrameBuilders(DefaultHomeFrameBuilders());
    SetTabPrintObserver(nullptr);
    std::memcpy(MissionEntries, savedEntries, sizeof savedEntries);
    MissionEndState = 0;
    FlightStartState = 0;
    GameMode = GM_CAREER0;
    CloseData();
  }
  // A mission is told apart by the text number of its entry, so the numbers in the tables below,
  // such as 1658 or 1443, are values of this field.
  void Mission(std::uint16_t name) { MissionEntries[0].text = name; }
  // Negative values are stored as their 32-bit pattern, so a sum of -64 goes in as 0xFFFFFFC0 and
  // has to be read back as signed.
  void Grade(std::int32_t count, std::int32_t sum) {
    MissionRec.Set32(MR_GRADECOUNT, static_cast<std::uint32_t>(count));
    MissionRec.Set32(MR_GRADESUM, static_cast<std::uint32_t>(sum));
  }
  // Replaces the whole array instead of adding to it, so Bits({}) is the way to drop what an
  // earlier case in the same loop left behind.
  void Bits(std::initializer_list<int> bits) {
    OutcomeArray().ClearAll();
    for (int b : bits) OutcomeArray().Set(b);
  }
  // Read as signed because the strength can fall below zero: a stored 0xFFFFFFFF must compare as
  // -1.
  std::int32_t Strength() { return static_cast<std::int32_t>(MissionRec.U32(MR_SQUADRONSTRENGTH)); }

  MissionEntry savedEntries[MISSIONENTRY_COUNT];
};

// ---------------------------------------------------------------------------
// The outcome flags.

TEST_F(AfterFlightTest, OutcomeBit43IsBit3OfByte5AndNothingElse) {
  // A copy of the full record, so the loop can show that setting one bit changes one byte and
  // leaves its neighbours alone. 43 = 5 * 8 + 3, which gives byte 5 and mask 0x08.
  const MissionRecord before = MissionRec;
  OutcomeArray().Set(OB_MISSION_FAILED);
  for (int i = 0; i < MISSIONRECORD_SIZE; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(MissionRec.bytes[i], i == MR_OUTCOMEARRAY + 5 ? (before.bytes[i] | 0x08) : before.bytes[i]);
  }
  // The same bit as the second 32-bit word of the array sees it.
  EXPECT_EQ(MissionRec.U32(MR_OUTCOMEARRAY + 4), 0x800u);
  // In the 32-bit view the bit is 43 - 32 = 11, and 1 << 11 is 0x800. The plain number 43 must
  // reach the same bit as OB_MISSION_FAILED.
  EXPECT_TRUE(OutcomeArray().Test(43));
  EXPECT_FALSE(OutcomeArray().Test(42));
  OutcomeArray().Clear(43);
  EXPECT_EQ(std::memcmp(before.bytes, MissionRec.bytes, MISSIONRECORD_SIZE), 0);
}

TEST_F(AfterFlightTest, ArraysKeepToTheirBytes) {
  // Set returns the array, so bits chain.
  OutcomeArray().Set(0).Set(56).Set(31);
  EXPECT_EQ(SetBits(MissionRec), (std::vector<int>{0, 31, 56}));
  // Bit 56 is 7 * 8 + 0, the lowest bit of byte 7, and the highest number the outcome array
  // accepts.
  EXPECT_EQ(MissionRec.U8(MR_OUTCOMEARRAY + 7), 0x01);
  CareerArray().Set(28).Set(1);
  EXPECT_EQ(MissionRec.U32(MR_CAREERARRAY), (1u << 28) | 2u);

  // Numbers outside an array touch no neighbouring field.
  const MissionRecord before = MissionRec;
  // The first number past each array matters most: 29 still falls in byte 3 of the career array
  // and 57 in byte 7 of the outcome array, so the check must be on the bit number and not just on
  // the byte. Negative numbers are refused as well.
  CareerArray().Set(29).Set(32).Set(-1);
  OutcomeArray().Set(57).Set(64).Clear(-8);
  EXPECT_FALSE(CareerArray().Test(32));
  EXPECT_FALSE(OutcomeArray().Test(64));
  EXPECT_EQ(std::memcmp(before.bytes, MissionRec.bytes, MISSIONRECORD_SIZE), 0);

  // Clearing one array leaves the other.
  CareerArray().ClearAll();
  EXPECT_EQ(MissionRec.U32(MR_CAREERARRAY), 0u);
  EXPECT_EQ(SetBits(MissionRec), (std::vector<int>{0, 31, 56}));
  const std::uint8_t after = MissionRec.U8(MR_CAREERARRAY + CAREER_BYTES);
  // A non-zero marker in the byte right after the career array: a ClearAll that ran one byte too
  // far would turn it to 0. The old value is put back afterwards.
  MissionRec.Set8(MR_CAREERARRAY + CAREER_BYTES, 0x5A);
  CareerArray().ClearAll();
  EXPECT_EQ(MissionRec.U8(MR_CAREERARRAY + CAREER_BYTES), 0x5A);
  MissionRec.Set8(MR_CAREERARRAY + CAREER_BYTES, after);
}

TEST_F(AfterFlightTest, AnyOutcomeBit) {
  EXPECT_FALSE(OutcomeArray().Any());
  OutcomeArray().Set(OB_FROM_FLIGHT_SETUP);
  EXPECT_TRUE(OutcomeArray().Any());
  OutcomeArray().ClearAll();
  // A career bit must not count as an outcome bit, though both arrays live in the same record.
  CareerArray().Set(4);
  EXPECT_FALSE(OutcomeArray().Any());
}

// ---------------------------------------------------------------------------
// The choice of screen after a flight.

TEST_F(AfterFlightTest, GradeOfMission1658ByQuotient) {
  // The grade comes from sum / count in whole numbers. 353 / 3 truncates to 117 and stays at bit
  // 25, while 118 / 1 passes the last limit and gives 26. Negative quotients such as -64 / 2 = -32
  // fall in the lowest grade, and the largest sum must still land in the highest one and not wrap
  // round.
  struct Case {
    std::int32_t count, sum;
    int bit;
  };
  // The limits 8000, 15000 and 30000 fall between quotients 31 and 32, 58
  // and 59, 117 and 118; a quotient truncates.
  const Case cases[] = {{10, 310, 23}, {10, 320, 24}, {10, 400, 24}, {1, 58, 24},   {1, 59, 25},        {3, 353, 25},
                        {1, 117, 25},  {1, 118, 26},  {2, -64, 23},  {-1, 200, 23}, {1, 0x7FFFFFFF, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.sum));
    Mission(1658);
    Bits({});
    Grade(c.count, c.sum);
    MissionEndState = 11;
    EXPECT_EQ(What(ChooseScreenAfterFlight()), "report");
    EXPECT_EQ(SetBits(MissionRec), std::vector<int>{c.bit});
  }
}

TEST_F(AfterFlightTest, EndStateZeroGradesBeforeTheRatio) {
  GameMode = GM_QUICKFLIGHT;
  Mission(681);
  // The end state is still the 0 from SetUp. By quotient these sums would give different grades,
  // 40 giving bit 24 for example, so the constant bit 31 shows that state 0 is decided before the
  // ratio is used.
  for (std::int32_t sum : {0, 310, 400, 100000}) {
    SCOPED_TRACE(sum);
    Bits({});
    Grade(10, sum);
    EXPECT_EQ(What(ChooseScreenAfterFlight()), "outcome");
    EXPECT_EQ(SetBits(MissionRec), std::vector<int>{31});
  }
}

// No range measured: the grade of ratio 10000, not a division by zero.
TEST_F(AfterFlightTest, ACountOfZeroGradesAsRatio10000) {
  // Read before any call of Grade(), so this is the ratio of the record as its template leaves it.
  EXPECT_EQ(MissionGradeRatio(MissionRec), 10000);
  GameMode = GM_QUICKFLIGHT;
  Mission(681);
  // A large sum with a count of 0 must not influence the result. The ratio 10000 lies between the
  // limits 8000 and 15000, hence bit 24.
  Grade(0, 123456);
  MissionEndState = 7;
  EXPECT_EQ(What(ChooseScreenAfterFlight()), "outcome");
  EXPECT_EQ(SetBits(MissionRec), std::vector<int>{24});

  GameMode = GM_CAREER2;
  Mission(1658);
  // Bit 24 is still set from the quick flight above; without this the second check could pass on
  // the old bit.
  Bits({});
  MissionEndState = 10;
  EXPECT_EQ(What(ChooseScreenAfterFlight()), "report");
  EXPECT_EQ(SetBits(MissionRec), std::vector<int>{24});
}

TEST_F(AfterFlightTest, QuickFlights) {
  GameMode = GM_QUICKFLIGHT;
  // The quotient is 40, so grading by the ranges gives bit 24. Any other bit in the table must
  // therefore come from the end state.
  Grade(10, 400);
  struct Case {
    const char* name;
    std::uint16_t mission;
    std::int32_t state;
    std::initializer_list<int> before;
    const char* screen;
    std::vector<int> after;
  };
  // Mission 681 is graded by the ranges and 679 by the end state, where 11 gives 22, 10 gives 21,
  // 0 gives 30 and 6 gives 19. A bit 1 set beforehand skips the grade and changes the screen to
  // the report. The last row uses state 15, which costs aircraft in a career but leaves no bit in
  // a quick flight.
  const Case cases[] = {
      {"player killed: the report, no grade", 681, 11, {1}, "report", {1}},
      {"graded by the ranges", 681, 11, {}, "outcome", {24}},
      {"graded by the state, landed home", 679, 11, {}, "outcome", {22}},
      {"graded by the state, landed away", 679, 10, {}, "outcome", {21}},
      {"graded by the state, none", 679, 0, {}, "outcome", {30}},
      {"graded by the state, another", 679, 6, {}, "outcome", {19}},
      {"another mission", 1443, 15, {}, "report", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mission(c.mission);
    Bits(c.before);
    MissionEndState = c.state;
    EXPECT_EQ(What(ChooseScreenAfterFlight()), c.screen);
    EXPECT_EQ(SetBits(MissionRec), c.after);
  }
}

TEST_F(AfterFlightTest, LostAircraftLeavesExactlyBits1And43) {
  for (std::uint8_t mode : {GM_CAREER0, GM_CAREER2, GM_CAMPAIGN9}) {
    SCOPED_TRACE(static_cast<int>(mode));
    GameMode = mode;
    Mission(1443);
    // Old bits from both ends of the array, so the test can tell replacing from adding: state 6
    // has to wipe them all before it sets 1 and 43.
    Bits({0, 8, 9, 30, 51, 56});
    MissionRec.Set32(MR_SQUADRONSTRENGTH, 12);
    MissionEndState = 6;
    EXPECT_EQ(What(ChooseScreenAfterFlight()), "report");
    EXPECT_EQ(SetBits(MissionRec), (std::vector<int>{1, 43}));
    // Losing the player's aircraft this way takes nothing off the squadron's strength, unlike
    // state 15.
    EXPECT_EQ(Strength(), 12);
  }
}

TEST_F(AfterFlightTest, EndStatesFromScripts) {
  GameMode = GM_CAREER1;
  Mission(100);
  MissionRec.Set32(MR_SQUADRONSTRENGTH, 1);
  // Mission 100 adds no bits of its own in these cases, so what is left comes from the state
  // alone. States 7, 16 and 10 show that a state without a bit still leads to the report.
  const std::pair<std::int32_t, std::vector<int>> cases[] = {{2, {27}}, {3, {29}}, {4, {28}}, {14, {37}},
                                                             {7, {}},   {16, {}},  {10, {}}};
  for (const auto& [state, bits] : cases) {
    SCOPED_TRACE(state);
    Bits({});
    MissionEndState = state;
    EXPECT_EQ(What(ChooseScreenAfterFlight()), "report");
    EXPECT_EQ(SetBits(MissionRec), bits);
  }
  EXPECT_EQ(Strength(), 1);
  // State 15 costs two aircraft, once, even on mission 1443; the strength
  // may go below 0.
  GameMode = GM_CAREER3;
  Mission(1443);
  Bits({});
  MissionEndState = 15;
  EXPECT_EQ(What(ChooseScreenAfterFlight()), "report");
  EXPECT_EQ(SetBits(MissionRec), std::vector<int>{36});
  // 1 - 2 = -1. State 15 and mission 1443 can each cost two aircraft, and taking both would give
  // -3.
  EXPECT_EQ(Strength(), -1);
}

TEST_F(AfterFlightTest, NamedMissionsBySubState) {
  GameMode = GM_CAREER1;
  struct Case {
    std::uint16_t mission;
    std::int32_t state, subState;
    std::vector<int> bits;
    std::int32_t lost;
  };
  // In states 0, 10 and 11 the sub-state decides: 14 gives the good bit (37 or 39) and no loss,
  // any other value here gives 36 or 38 and two aircraft lost. Other states leave the sub-state
  // unused, so 12051 with state 2 gets just bit 27 even at sub-state 14.
  const Case cases[] = {
      {1443, 10, 5, {36}, 2},  {1443, 10, 14, {37}, 0},  {1443, 0, 0, {36}, 2},    {1443, 11, 14, {37}, 0},
      {1443, 7, 5, {}, 0},     {12051, 10, 5, {38}, 2},  {12051, 11, 14, {39}, 0}, {12051, 0, 3, {38}, 2},
      {12051, 2, 14, {27}, 0}, {12051, 14, 14, {37}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mission) + " state " + std::to_string(c.state) + " global 92 " +
                 std::to_string(c.subState));
    Mission(c.mission);
    Bits({});
    MissionRec.Set32(MR_SQUADRONSTRENGTH, 9);
    MissionEndState = c.state;
    // The sub-state is read from FlightStartState, the value the trace calls global 92.
    FlightStartState = c.subState;
    EXPECT_EQ(What(ChooseScreenAfterFlight()), "report");
    EXPECT_EQ(SetBits(MissionRec), c.bits);
    EXPECT_EQ(Strength(), 9 - c.lost);
  }
}

TEST_F(AfterFlightTest, MissionsOfTheThirdCareer) {
  // A quotient of 40 would give bit 24 on mission 1658, so its absence from the first rows shows
  // that bit 51 or 52 prevented the grade.
  Grade(10, 400);
  struct Case {
    std::uint8_t mode;
    std::uint16_t mission;
    std::int32_t state;
    std::initializer_list<int> before;
    std::vector<int> after;
  };
  // The mission rules hold in GM_CAREER2 alone among the modes tried: the same missions in
  // GM_CAREER1 or GM_CAMPAIGN8 set nothing. Mission 1655 is graded by the state, and state 2 adds
  // its own bit 27 to the grade 19, so both rules can apply to one flight.
  const Case cases[] = {
      {GM_CAREER2, 1658, 11, {51}, {51}},  // the escort's leader was hit: no grade
      {GM_CAREER2, 1658, 11, {52}, {52}},  {GM_CAREER2, 1658, 0, {}, {31}},  {GM_CAREER1, 1658, 11, {}, {}},
      {GM_CAREER2, 1659, 0, {}, {30}},     {GM_CAREER2, 1659, 10, {}, {}},   {GM_CAREER2, 1655, 10, {}, {21}},
      {GM_CAREER2, 1655, 2, {}, {19, 27}}, {GM_CAMPAIGN8, 1655, 10, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.mission) + " " + std::to_string(c.state));
    GameMode = c.mode;
    Mission(c.mission);
    Bits(c.before);
    MissionEndState = c.state;
    EXPECT_EQ(What(ChooseScreenAfterFlight()), "report");
    EXPECT_EQ(SetBits(MissionRec), c.after);
  }
}

TEST_F(AfterFlightTest, ScreensByGameMode) {
  Mission(1443);
  // In a career this mission and state set bit 36, so an empty array in the other modes means the
  // state was passed over, not that there was nothing to record.
  MissionEndState = 15;
  const std::pair<std::uint8_t, const char*> cases[] = {
      {GM_UNSAVED4, "menu"}, {GM_MULTIPLAYER, "session"}, {GM_FILEFLIGHT, "report"}, {GM_CAREER0, "report"}};
  for (const auto& [mode, screen] : cases) {
    SCOPED_TRACE(static_cast<int>(mode));
    GameMode = mode;
    Bits({});
    EXPECT_EQ(What(ChooseScreenAfterFlight()), screen);
    // Only the careers and campaigns turn the end state into bits.
    EXPECT_EQ(SetBits(MissionRec).empty(), mode != GM_CAREER0);
  }
  // Without the screens: the main menu (a battlefield file's flight returns
  // to its list, which the mission files' tests follow).
  SetAfterFlightBuilders({});
  const std::pair<std::uint8_t, const char*> fallbacks[] = {
      {GM_MULTIPLAYER, "menu"}, {GM_CAREER1, "menu"}, {GM_QUICKFLIGHT, "menu"}, {GM_CAMPAIGN8, "menu"}};
  for (const auto& [mode, screen] : fallbacks) {
    SCOPED_TRACE(static_cast<int>(mode));
    GameMode = mode;
    EXPECT_EQ(What(ChooseScreenAfterFlight()), screen);
  }
}

// ---------------------------------------------------------------------------
// The interlude.

TEST_F(AfterFlightTest, InterludeRankPoints) {
  // The interlude adds 4000 points, but only if the sum fits in 16 bits. 61535 + 4000 = 65535 just
  // fits; 61536 would reach 65536 and wrap to 0, so from there on the score is left as it is.
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {{1000, 5000},   {0, 4000},      {61535, 65535},
                                                           {61536, 61536}, {62000, 62000}, {65535, 65535}};
  for (const auto& [points, after] : cases) {
    SCOPED_TRACE(points);
    MissionRec.Set16(MR_SQUADRONSCORE, points);
    // Building the sheet is what awards the points; it need not be shown or activated. Each call
    // therefore counts again, and the test resets the score for every case.
    std::unique_ptr<Sheet> s(MakeInterludeSheet());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(MissionRec.U16(MR_SQUADRONSCORE), after);
  }
}

TEST_F(AfterFlightTest, InterludeStartsAStepWithNothingFlown) {
  for (int p = 0; p < ROSTER_PILOTS; ++p) {
    // Each roster pilot gets a different number of kills and the working roster gets values that
    // do not match, so a copy that is missing, too short or shifted by a record shows in the
    // comparison.
    MissionRec.Set16(MR_ROSTER + PILOTRECORD_SIZE * p + PR_KILLS, static_cast<std::uint32_t>(p));
    MissionRec.Set16(MR_WORKROSTER + PILOTRECORD_SIZE * p + PR_KILLS, 99);
    MissionRec.Set16(MR_WORKROSTER + PILOTRECORD_SIZE * p + PR_STATE, 0xFFFF);
  }
  // The byte after the last working record, to catch a copy that runs past the roster.
  const std::uint8_t past = MissionRec.U8(MR_WORKROSTER + PILOTRECORD_SIZE * ROSTER_PILOTS);
  Bits({1, 43, 56});
  CareerArray().Set(4).Set(28);
  std::unique_ptr<Sheet> s(MakeInterludeSheet());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(
      std::memcmp(MissionRec.Pilot(MR_WORKROSTER, 0), MissionRec.Pilot(MR_ROSTER, 0), PILOTRECORD_SIZE * ROSTER_PILOTS),
      0);
  EXPECT_EQ(MissionRec.U8(MR_WORKROSTER + PILOTRECORD_SIZE * ROSTER_PILOTS), past);
  EXPECT_FALSE(OutcomeArray().Any());
  EXPECT_EQ(MissionRec.U32(MR_CAREERARRAY), 0u);

  // One button, the focus, at its place, over the interlude's picture.
  auto* sheet = dynamic_cast<InterludeSheet*>(s.get());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->background, INTERLUDE_PICTURE);
  SheetItem* b = sheet->button;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(sheet->focus, b);
  EXPECT_EQ(sheet->drawn, b);
  EXPECT_EQ(b->link1, nullptr);
  EXPECT_EQ(sheet->focusable, b);
  EXPECT_EQ((std::vector<int>{b->x, b->y, b->width, b->height}), (std::vector<int>{18120, 1240, 2600, 2720}));

  // Its activation launches the combat report.
  LaunchSheet(nullptr, [] { return MakeInterludeSheet(); });
  ApplyPendingSheets(screen);
  ASSERT_NE(dynamic_cast<InterludeSheet*>(Launch.root), nullptr);
  auto* root = static_cast<InterludeSheet*>(Launch.root);
  // Activation only names the next builder in Launch; the report is built and becomes the root at
  // the following ApplyPendingSheets. That is why the builder is checked first and the root after
  // it.
  root->button->activate(root, root->button);
  EXPECT_EQ(Launch.builder, NewCombatReportScreen);
  ApplyPendingSheets(screen);
  ASSERT_NE(Launch.root, nullptr);
  // NewCombatReportScreen goes through the builders registered in SetUp, so the sheet that arrives
  // is the fake report.
  EXPECT_EQ(Launch.root->background, kReport);
}

TEST_F(AfterFlightTest, RegisteringGivesTheHomeFrameItsInterlude) {
  // Starts from an empty table, so the interlude found below can only have come from the
  // registration.
  SetHomeFrameBuilders(HomeFrameBuilders{});
  RegisterAfterFlightScreens();
  EXPECT_EQ(HomeFrameBuilderTable().interludeSheet, MakeInterludeSheet);
}

// ---------------------------------------------------------------------------
// The casualty notice.

struct Printed {
  std::int32_t x, y;
  std::uint16_t flags;
  std::string text;
};
// A global because the print observer is a plain function with no object to write to. SetUp
// empties it for each test.
std::vector<Printed> printed;
void Watch(Sheet*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::uint16_t flags, TextRef text,
           const char*) {
  // The text is turned into a string at the moment of printing, so the record stays valid if the
  // text is freed or rebuilt afterwards.
  printed.push_back({x, y, flags, TextNow(text)});
}

class CasualtyTest : public AfterFlightTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AfterFlightTest::SetUp());
    // Makes every entry free, and the two lists mark that differently: a dead entry counts when
    // its status is -1, while a wounded entry holds the days left and is free at -1. Swapping the
    // two values would fill both lists.
    for (int e = 0; e < CASUALTY_LIST_ENTRIES; ++e) {
      Entry(MR_DEAD, e, 0, 0);
      Entry(MR_WOUNDED, e, 0, -1);
    }
    printed.clear();
  }
  // A list entry with a name from the sample texts and a status.
  void Entry(int list, int e, TextRef name, std::int16_t status) {
    MissionRec.Set16(list + PILOTRECORD_SIZE * e + PR_NAME, name);
    MissionRec.Set16(list + PILOTRECORD_SIZE * e + PR_STATE, static_cast<std::uint16_t>(status));
  }
  std::unique_ptr<CasualtySheet> Notice() {
    Sheet* s = MakeCasualtySheet();
    auto* c = dynamic_cast<CasualtySheet*>(s);
    // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal form.
    // The caller gets null if the sheet is of another type, and otherwise owns the notice.
    EXPECT_NE(c, nullptr);
    return std::unique_ptr<CasualtySheet>(c);
  }
  // Every item of the notice drawn into the screen, in the order it was added.
  void Draw(CasualtySheet* s) {
    SetTabPrintObserver(Watch);
    // The notice is not attached to a parent here, so it has to be given a window, and the window
    // a font, before its items can draw.
    s->window = &screen;
    std::int16_t advance, top, height;
    SetFont(screen, 26114, &advance, &top, &height);
    std::vector<SheetItem*> items;
    for (SheetItem* it = s->drawn; it != nullptr; it = it->link1) items.push_back(it);
    // The button is left out, so the number of prints depends on the notice's texts alone.
    for (SheetItem* it : items)
      if (it != s->continueButton && it->draw != nullptr) it->draw(s, it);
    SetTabPrintObserver(nullptr);
  }
  static std::vector<std::string> Texts() {
    std::vector<std::string> t;
    for (const Printed& p : printed) t.push_back(p.text);
    return t;
  }
};

TEST_F(CasualtyTest, NineteenDeadShowEighteenNames) {
  GameMode = GM_CAREER1;
  for (int e = 0; e < 19; ++e) Entry(MR_DEAD, e, static_cast<TextRef>(TEXT_CASUALTY_DEAD_HEAD0 + e % 3), -1);
  Bits({OB_SHOW_DEAD, OB_SHOW_WOUNDED});
  // A wounded pilot is on file and his list is asked for, so his absence from the notice shows
  // that the Dead List takes precedence.
  Entry(MR_WOUNDED, 0, TEXT_CASUALTY_DAYS, 4);
  auto s = Notice();
  ASSERT_EQ(s->nameCount, 18);
  for (int k = 0; k < 18; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s->names[k]->value, TEXT_CASUALTY_DEAD_HEAD0 + k % 3);
    EXPECT_EQ(s->names[k]->x, 6400);
    EXPECT_EQ(s->names[k]->y, 5200 + 560 * k);
  }
  // Bits 8 and 9: the Dead List only, with the heading and body of the mode.
  EXPECT_EQ(s->daysHeading, nullptr);
  EXPECT_EQ(s->footer, nullptr);
  ASSERT_NE(s->heading, nullptr);
  EXPECT_EQ(s->heading->text, TEXT_CASUALTY_DEAD_HEAD1);
  EXPECT_EQ(s->body->text, TEXT_CASUALTY_DEAD_BODY1);
  Draw(s.get());
  // Heading, body and 18 names make 20 prints, so name k is printed[2 + k]. The last, k = 17,
  // stands at 5200 + 9520 = 14720.
  ASSERT_EQ(printed.size(), 20u);
  EXPECT_EQ(printed[0].text, "Killed on active service");
  EXPECT_EQ(printed[2].text, "Killed in action");
  EXPECT_EQ(printed[2].flags, 0x8044);
  EXPECT_EQ(printed[3].text, "Fallen before Cambrai");
  EXPECT_EQ(printed[19].y, 5200 + 560 * 17);
}

TEST_F(CasualtyTest, TheDeadListEndsAtItsFirstFreeEntry) {
  GameMode = GM_CAREER0;
  // Status 0 in the first entry ends the list although the second is filled, so the count is 0. A
  // name alone does not make an entry used, and the heading and body are still built for an empty
  // list.
  Entry(MR_DEAD, 0, TEXT_CASUALTY_DAYS, 0);
  Entry(MR_DEAD, 1, TEXT_CASUALTY_DAYS, -1);
  Bits({OB_SHOW_DEAD});
  auto s = Notice();
  EXPECT_EQ(s->nameCount, 0);
  ASSERT_NE(s->heading, nullptr);
  ASSERT_NE(s->body, nullptr);

  Entry(MR_DEAD, 0, TEXT_CASUALTY_DAYS, -1);
  // Any status other than -1 ends the list, not just 0, so the filled entry 2 is not reached.
  Entry(MR_DEAD, 1, TEXT_CASUALTY_DAYS, 3);
  Entry(MR_DEAD, 2, TEXT_CASUALTY_DAYS, -1);
  EXPECT_EQ(Notice()->nameCount, 1);
}

TEST_F(CasualtyTest, WoundedListSkipsFreeEntriesWithoutAGap) {
  GameMode = GM_CAREER2;
  MissionRec.Set16(MR_CASUALTYLIMIT, 7);
  Entry(MR_WOUNDED, 0, TEXT_CASUALTY_DEAD_HEAD0, 5);
  Entry(MR_WOUNDED, 1, TEXT_CASUALTY_DEAD_HEAD1, -1);  // a gap
  Entry(MR_WOUNDED, 2, TEXT_CASUALTY_DEAD_HEAD2, 12);
  // Entry 11 is the last one read, and the filled entry 12 checks that limit from the other side.
  Entry(MR_WOUNDED, 11, TEXT_CASUALTY_DEAD_HEAD3, 1);
  Entry(MR_WOUNDED, 12, TEXT_CASUALTY_DEAD_HEAD8, 9);  // past the first twelve
  Bits({OB_SHOW_WOUNDED});
  auto s = Notice();
  ASSERT_EQ(s->nameCount, 3);
  const TextRef names[] = {TEXT_CASUALTY_DEAD_HEAD0, TEXT_CASUALTY_DEAD_HEAD2, TEXT_CASUALTY_DEAD_HEAD3};
  const int days[] = {5, 12, 1};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s->names[k]->value, names[k]);
    EXPECT_EQ(s->days[k]->value, days[k]);
    // Rows follow the number of names shown, not the entry number: entries 0, 2 and 11 stand at
    // 5760, 6320 and 6880. The first row is one step of 560 below the days heading at 5200.
    EXPECT_EQ(s->names[k]->y, 5760 + 560 * k);
    EXPECT_EQ(s->days[k]->y, s->names[k]->y);
    EXPECT_EQ(s->days[k]->x, 10800);
  }
  EXPECT_EQ(s->heading->text, TEXT_CASUALTY_WOUNDED_HEAD12);
  EXPECT_EQ(s->body->text, TEXT_CASUALTY_WOUNDED_BODY2);
  ASSERT_NE(s->daysHeading, nullptr);
  EXPECT_EQ(s->daysHeading->value, TEXT_CASUALTY_DAYS);
  EXPECT_EQ(s->daysHeading->y, 5200);

  Draw(s.get());
  const std::vector<std::string> texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Replacement pilots waiting: 7"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "12"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Days to recover"), texts.end());
}

TEST_F(CasualtyTest, FromTheFlightSetUpItReturnsThere) {
  GameMode = GM_CAREER3;
  Entry(MR_DEAD, 0, TEXT_CASUALTY_DAYS, -1);
  Bits({OB_SHOW_DEAD, OB_FROM_FLIGHT_SETUP, 43});
  auto s = Notice();
  EXPECT_EQ(s->heading, nullptr);
  ASSERT_NE(s->body, nullptr);
  EXPECT_EQ(s->body->text, TEXT_CASUALTY_DEAD_BODY3);
  EXPECT_EQ(s->nameCount, 1);
  // The notice's picture of the mode, which the sample data has.
  EXPECT_EQ(s->background, 26004);
  EXPECT_EQ(CasualtyTextsOf(GM_CAREER3)->picture, 26004);

  ASSERT_EQ(s->focus, s->continueButton);
  // On this way back the whole outcome array is cleared, bit 43 included, and not just the bits
  // that asked for the notice.
  s->continueButton->activate(s.get(), s->continueButton);
  EXPECT_EQ(Launch.builder, ReopenFlightSetupSheet);
  EXPECT_FALSE(OutcomeArray().Any());
  // Takes back the pending launch, so no later ApplyPendingSheets builds the flight set-up.
  Launch.builder = nullptr;
}

TEST_F(CasualtyTest, ContinueByGameMode) {
  const std::pair<std::uint8_t, SheetBuilder> cases[] = {{GM_CAREER0, PlayMissionVideo}, {GM_CAREER1, PlayMissionVideo},
                                                         {GM_CAREER2, PlayMissionVideo}, {GM_CAREER3, PlayMissionVideo},
                                                         {GM_CAMPAIGN8, MakeHomeFrame},  {GM_CAMPAIGN9, MakeHomeFrame},
                                                         {GM_QUICKFLIGHT, nullptr}};
  for (const auto& [mode, next] : cases) {
    SCOPED_TRACE(static_cast<int>(mode));
    GameMode = mode;
    Bits({OB_SHOW_WOUNDED});
    auto s = Notice();
    s->continueButton->activate(s.get(), s->continueButton);
    EXPECT_EQ(Launch.builder, next);
    // Without OB_FROM_FLIGHT_SETUP the bits survive the button, in contrast to the return to the
    // flight set-up.
    EXPECT_TRUE(OutcomeArray().Test(OB_SHOW_WOUNDED));
    // Needed for the last case, which expects null: a builder left from the mode before would look
    // like a launch.
    Launch.builder = nullptr;
  }
}

TEST_F(CasualtyTest, NoticeByGameMode) {
  struct Case {
    std::uint8_t mode;
    FileNum picture;
    TextRef deadHeading, woundedBody;
  };
  // The two campaigns share their texts but not their picture, so neither column can be worked out
  // from the other.
  const Case cases[] = {
      {GM_CAREER0, 26004, TEXT_CASUALTY_DEAD_HEAD0, TEXT_CASUALTY_WOUNDED_BODY0},
      {GM_CAREER1, 26005, TEXT_CASUALTY_DEAD_HEAD1, TEXT_CASUALTY_WOUNDED_BODY1},
      {GM_CAREER2, 26006, TEXT_CASUALTY_DEAD_HEAD2, TEXT_CASUALTY_WOUNDED_BODY2},
      {GM_CAREER3, 26004, TEXT_CASUALTY_DEAD_HEAD3, TEXT_CASUALTY_WOUNDED_BODY3},
      {GM_CAMPAIGN8, 26004, TEXT_CASUALTY_DEAD_HEAD8, TEXT_CASUALTY_WOUNDED_BODY8},
      {GM_CAMPAIGN9, 26006, TEXT_CASUALTY_DEAD_HEAD8, TEXT_CASUALTY_WOUNDED_BODY8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const CasualtyTexts* t = CasualtyTextsOf(c.mode);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->picture, c.picture);
    EXPECT_EQ(t->deadHeading, c.deadHeading);
    EXPECT_EQ(t->woundedBody, c.woundedBody);
  }
  EXPECT_EQ(CasualtyTextsOf(GM_QUICKFLIGHT), nullptr);

  // With neither list asked for, and in a mode without a notice: the button only.
  for (std::uint8_t mode : {GM_CAREER1, GM_FILEFLIGHT}) {
    GameMode = mode;
    // Two ways to an empty notice: GM_FILEFLIGHT asks for the Dead List but has no texts for it,
    // while GM_CAREER1 has texts but neither list bit is set. Both must still give a button, or
    // the player could not go on.
    Bits({mode == GM_FILEFLIGHT ? OB_SHOW_DEAD : OB_FROM_FLIGHT_SETUP});
    auto s = Notice();
    EXPECT_EQ(s->drawn, s->continueButton);
    EXPECT_EQ(s->continueButton->link1, nullptr);
    EXPECT_EQ(s->background, 0xFFFF);
  }
}

}  // namespace
