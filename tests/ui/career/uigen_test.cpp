// The shared front-end functions on the sample data set: the mission set up
// by game mode, the commit into the battlefield globals, leaving a page, the
// text style by mode, the news items and their stepping, the band icons and
// the mission's date and time.
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bfields/bfglobals.h"
#include "bfields/bfreader.h"
#include "bfields/persons.h"
#include "general/deadworld.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/flight/flightscreen.h"
#include "ui/career/homeframe.h"
#include "ui/career/uigen.h"
#include "ui/datafixture.h"

namespace {

// The text is held as a string rather than a reference, so a test can compare it after the drawing
// code has returned, whatever has become of the reference by then.
struct Printed {
  std::int32_t x, y, w, h;
  std::uint16_t flags;
  std::string text;
};
// Filled by PrintHook in call order. SetUp empties it, and a test that counts prints empties it
// again before each draw.
std::vector<Printed> printed;

// SetUp installs this in place of the forms' text printing, so a draw leaves a record to compare.
// The window, the file number and the last byte are dropped.
void PrintHook(WindowNode&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
               UITextRef text, FileNum, std::uint8_t) {
  // References on pages below TEXTPAGE_BUILD are recorded with an empty text instead of being
  // looked up, so an expected wording fails against them. The hook does not free the text.
  const char* t = TextPageOf(text) >= TEXTPAGE_BUILD ? TextOfRef(TEXTSYSTEM, text) : "";
  printed.push_back({x, y, w, h, flags, t});
}

// A built text as a string, freed.
std::string Take(TextRef t) {
  // Reference 0 stands for no text and gives the empty string, which lets the tests compare items
  // without text against "".
  if (t == 0) return "";
  // The string must be copied out before the free, because the reference is given up on the next
  // line.
  std::string s = TextOfRef(TEXTSYSTEM, t);
  FreeTempString(TEXTSYSTEM, t);
  return s;
}
// Expected texts go through the text system's own builders, so the tests follow the wording in the
// sample data instead of spelling it out.
std::string Plain(TextRef ref) { return Take(Snip0Text(TEXTSYSTEM, ref)); }
// The order of a and b matters: they fill the text's two gaps in the order given.
std::string With2(TextRef ref, const char* a, const char* b) {
  return Take(SnipN2(TEXTSYSTEM, ref, TempString(TEXTSYSTEM, a), TempString(TEXTSYSTEM, b)));
}
std::string With1(TextRef ref, const char* a) { return Take(SnipN1(TEXTSYSTEM, ref, TempString(TEXTSYSTEM, a))); }

std::int32_t Global(int n) { return GetBFieldGlobal(ThePersons, n); }

// Works on process-wide state: the game mode, the mission record, the campaign entry and header,
// and the random generator. SetUp brings these to a known start, and TearDown restores the entry,
// the mode and the record before the data is closed.
class UIGenTest : public UIDataTest {
 protected:
  void SetUp() override {
    // A fatal failure inside OpenData leaves only that function; the macro makes SetUp stop as
    // well, so nothing below runs on data that did not open.
    ASSERT_NO_FATAL_FAILURE(OpenData("uigen", 0));
    CurrentFormsHooks().printText = PrintHook;
    printed.clear();
    // A copy, because tests write the date and the time of day through the reference that
    // CampaignMissionEntry returns.
    savedEntry = CampaignMissionEntry();
    std::memset(CampaignHeader, 0, sizeof CampaignHeader);
    std::memset(BFPreview.comment2, 0, sizeof BFPreview.comment2);
    GameMode = GM_CAREER0;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    // Puts the generator at its start, so a test can reset it again later and replay the very
    // draws the tested code took.
    Maths.ResetRandom();
  }
  void TearDown() override {
    // The sheet points at the fixture's screen, so it goes first, before the data is closed.
    page.reset();
    CampaignMissionEntry() = savedEntry;
    GameMode = GM_CAREER0;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    CloseData();
  }
  // Makes the slot the player's own and writes the score to that slot's pilot, so a report on the
  // player's score finds it whichever slot a test picks.
  void SetScore(int slot, int score) {
    MissionRec.Set16(MR_PLAYERPILOT, static_cast<std::uint32_t>(slot));
    Put16At(MissionRec.Pilot(MR_ROSTER, slot), PR_KILLS, static_cast<std::uint32_t>(score));
  }
  // A sheet drawing into the test's screen.
  Sheet* PageSheet() {
    // Each call destroys the sheet of the call before. The fixture keeps ownership, and the
    // returned pointer holds until the next call or TearDown.
    page = std::make_unique<Sheet>();
    page->window = &screen;
    return page.get();
  }
  MissionEntry savedEntry{};
  std::unique_ptr<Sheet> page;
};

TEST_F(UIGenTest, StartAltitudeFollowsTheWeather) {
  // The weather is a signed word: -1 is stored as 0xFFFF and has to give altitude 0. The other
  // altitudes are one, two or three times 152400, and do not simply rise with the weather number.
  const struct {
    std::int16_t weather;
    std::int32_t altitude;
  } cases[] = {{-1, 0}, {0, 152400}, {1, 304800}, {2, 152400}, {3, 304800}, {4, 457200}};
  for (const auto& c : cases) {
    MissionRec.Set16(MR_WEATHER, static_cast<std::uint16_t>(c.weather));
    CommitMission();
    EXPECT_EQ(Global(45), c.altitude) << "weather " << c.weather;
  }
}

TEST_F(UIGenTest, CommitWritesTheGlobalsAndTakesTheCopies) {
  // Only side 1 swaps the pair in globals 33 and 34; sides 0 and 2 give the same values.
  const struct {
    std::uint8_t side;
    std::int32_t a, b;
  } sides[] = {{1, 2, 1}, {0, 1, 2}, {2, 1, 2}};
  SetupMission(MissionRec, MissionEntries[MissionTable0[0]]);
  // The words have their top bit set to tell the two widenings apart: 0xF000 must arrive as 61440,
  // while a sign extension would give -4096.
  for (int i = 0; i < 5; ++i) MissionRec.Set16(MR_SETUPVARIANT + 2 * i, 0xF000u + static_cast<std::uint32_t>(i));
  MissionRec.Set16(MR_MISSIONWORD, 0xBEEF);
  // A briefing word of 0 asks the commit to fill in the battlefield number of the mission's entry,
  // which is checked below.
  MissionRec.Set16(MR_BRIEFINGWORD, 0);
  // Changes the roster after the set-up, so the work roster can match it at the end only if the
  // commit copies it.
  Put16At(MissionRec.Pilot(MR_ROSTER, 7), PR_KILLS, 77);
  for (const auto& s : sides) {
    MissionRec.Set8(MR_PLAYERSIDE, s.side);
    CommitMission();
    EXPECT_EQ(Global(33), s.a) << "side " << int(s.side);
    EXPECT_EQ(Global(34), s.b) << "side " << int(s.side);
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Global(55 + i), 0xF000 + i) << "zero-extended variant word " << i;
  EXPECT_EQ(Global(61), 0xBEEF);
  EXPECT_EQ(Global(86), 0);
  EXPECT_EQ(Global(87), 15);
  EXPECT_EQ(MissionRec.U16(MR_BRIEFINGWORD), std::uint16_t{MissionEntries[MissionTable0[0]].battlefield});
  // The whole record is compared, so the committed copy must also hold the briefing word the
  // commit filled in.
  EXPECT_EQ(std::memcmp(CommittedMissionRec.bytes, MissionRec.bytes, MISSIONRECORD_SIZE), 0);
  EXPECT_EQ(
      std::memcmp(MissionRec.bytes + MR_WORKROSTER, MissionRec.bytes + MR_ROSTER, ROSTER_PILOTS * PILOTRECORD_SIZE), 0);
}

TEST_F(UIGenTest, CareerSetUpTakesTheTableEntryAndARandomVariant) {
  // Leftovers of an earlier career are replaced.
  Put16At(MissionRec.Pilot(MR_DEAD, 4), PR_STATE, 5);
  MissionRec.Set16(MR_WEATHER, 9);
  SetUpMissionForMode();
  const MissionEntry& first = MissionEntries[MissionTable0[0]];
  EXPECT_EQ(MissionEntryOf(MissionRec.U32(MR_ENTRY)), &first);
  EXPECT_EQ(MissionRec.U32(MR_DATE), std::uint32_t{first.date});
  // An empty reserve slot is marked differently in the two lists: state -1 among the wounded, 0
  // among the dead. The 5 put in dead slot 4 above must be gone.
  for (int i = 0; i < RESERVE_PILOTS; ++i) {
    EXPECT_EQ(MissionRec.I16(MR_WOUNDED + PILOTRECORD_SIZE * i + PR_STATE), -1);
    EXPECT_EQ(MissionRec.I16(MR_DEAD + PILOTRECORD_SIZE * i + PR_STATE), 0);
  }
  // The variant index is one draw of the shared generator over the list's count.
  Maths.ResetRandom();
  // The set-up took the first draw after SetUp's reset, so resetting and drawing once more yields
  // the same number.
  const MissionStartList* list = MissionStartListOf(first);
  ASSERT_NE(list, nullptr);
  // Scales a 16-bit draw to an index from 0 to count - 1: with a count of 3, a draw of 32768 gives
  // 98304 >> 16 = 1, and the highest draw, 65535, gives 2.
  const int expected = (list->count * (Maths.RandomNext() & 0xFFFF)) >> 16;
  EXPECT_EQ(MissionRec.I16(MR_VARIANTSELECTOR), expected);
  const MissionStartPosition& p = MissionStartPositions[list->positions[expected]];
  EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT)), p.x);
  EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT + 8)), p.z);
  // The dead world's clock is set from the mission's date plus the record's own offset.
  EXPECT_EQ(DeadWorld.time, MissionRec.U32(MR_DATE) + MissionRec.U32(MR_DEADWORLDDATEOFFSET));

  // The other careers take their tables' first entries.
  for (std::uint8_t mode : {GM_CAREER1, GM_CAREER2, GM_CAREER3}) {
    GameMode = mode;
    SetUpMissionForMode();
    EXPECT_EQ(MissionEntryOf(MissionRec.U32(MR_ENTRY)), MissionEntryFor(mode, 0, 0)) << "mode " << int(mode);
  }
  // A mode without a mission of its own draws nothing and sets none up.
  GameMode = GM_QUICKFLIGHT;
  // The generator's draw counter shows whether a number was used up. The entry is still set from
  // the last career above, so the 0 expected below has to be written by this call.
  const std::uint16_t drawn = Maths.count;
  SetUpMissionForMode();
  EXPECT_EQ(Maths.count, drawn);
  EXPECT_EQ(MissionRec.U32(MR_ENTRY), 0u);
}

TEST_F(UIGenTest, VariantBySelectorStaysInsideTheEntrysList) {
  const MissionEntry& entry = MissionEntries[MissionTable0[0]];  // three positions
  const MissionStartList* list = MissionStartListOf(entry);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3);
  // The selector wraps by a modulo that never goes negative. With three positions, 4 gives 1; -5
  // leaves a remainder of -2 in C++, and adding 3 gives 1, where the absolute value would have
  // given 2. -32768 comes to 1 in the same way.
  const struct {
    std::int32_t selector;
    int index;
  } cases[] = {{0, 0}, {4, 1}, {-5, 1}, {-3, 0}, {-32768, 1}};
  for (const auto& c : cases) {
    SetUpVariantBySelector(MissionRec, entry, c.selector);
    EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT)),
              MissionStartPositions[list->positions[c.index]].x)
        << "selector " << c.selector;
  }
  // An entry without a list (a count of 0) leaves the variant zero.
  const MissionEntry& none = MissionEntries[2];
  ASSERT_EQ(MissionStartListOf(none), nullptr);
  // Fills all 12 bytes with a nonzero pattern, so the zeros expected below must come from the call
  // and not from an earlier state.
  std::memset(MissionRec.bytes + MR_SETUPVARIANT, 0x5A, 12);
  SetUpVariantBySelector(MissionRec, none, 7);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(MissionRec.U8(MR_SETUPVARIANT + i), 0) << i;
}

TEST_F(UIGenTest, CampaignStartByRank) {
  // The file flight puts nobody in the air, so the role moves ranks 0 to 2 to slot 0.
  const struct {
    std::int16_t rank;
    std::uint16_t standing;
    std::int16_t chosen, own;
  } cases[] = {{0, 1000, 11, 0}, {1, 5000, 9, 0}, {2, 8000, 3, 0}, {3, 12000, 0, 0}, {4, 18000, 0, 0}, {7, 0, 0, 0}};
  for (std::uint8_t mode : {GM_CAMPAIGN8, GM_CAMPAIGN9}) {
    for (const auto& c : cases) {
      GameMode = mode;
      // Each of the 14 bytes gets its own value, so a short or shifted copy into the campaign
      // block shows. The fill comes first so that it cannot wipe the fields set after it.
      for (int i = 0; i < 14; ++i) CampaignHeader[i] = static_cast<std::uint8_t>(0x40 + i);
      Put16At(CampaignHeader, CH_STARTSCORE, 37);
      Put16At(CampaignHeader, CH_STARTRANK, static_cast<std::uint16_t>(c.rank));
      std::strcpy(reinterpret_cast<char*>(CampaignHeader + CH_PILOTNAME), "Hauptmann Brandt");
      SetUpMissionForMode();
      const std::string what = "mode " + std::to_string(mode) + " rank " + std::to_string(c.rank);
      EXPECT_EQ(MissionRec.U8(MR_CAREERPROGRESS), c.rank & 0xFF) << what;
      EXPECT_EQ(MissionRec.U16(MR_SQUADRONSCORE), c.standing) << what;
      EXPECT_EQ(MissionRec.I16(MR_PLAYERPILOTTO), c.chosen) << what;
      EXPECT_EQ(MissionRec.I16(MR_PLAYERPILOT), c.own) << what;
      // The pilot given the start score is the player's, wherever the role moved him.
      EXPECT_EQ(Get16At(MissionRec.Pilot(MR_ROSTER, c.own), PR_KILLS), 37) << what;
      EXPECT_EQ(std::memcmp(MissionRec.bytes + MR_CAMPAIGNBLOCK, CampaignHeader, 14), 0) << what;
      EXPECT_STREQ(reinterpret_cast<const char*>(MissionRec.bytes + MR_PLAYERNAME), "Hauptmann Brandt") << what;
      // Compares addresses: the record must refer to the one writable campaign entry, not to a
      // copy or a row of the mission table.
      EXPECT_EQ(MissionEntryOf(MissionRec.U32(MR_ENTRY)), &CampaignMissionEntry()) << what;
    }
  }
}

TEST_F(UIGenTest, CampaignNameIsCopiedBounded) {
  GameMode = GM_CAMPAIGN9;
  // With every byte of the field an 'A', a copy that looks for a terminator would run on past the
  // field.
  std::memset(CampaignHeader + CH_PILOTNAME, 'A', CH_PILOTNAME_SIZE);  // no terminator in the file
  MissionRec.Set16(MR_BATTLEFIELDFILE, 0);
  SetUpMissionForMode();
  const char* name = reinterpret_cast<const char*>(MissionRec.bytes + MR_PLAYERNAME);
  EXPECT_EQ(strnlen(name, MR_PLAYERNAME_SIZE), 59u);
  // Two characters spilled past the name would read as 0x4141 here.
  EXPECT_EQ(MissionRec.U16(MR_PLAYERNAME + MR_PLAYERNAME_SIZE), 0) << "the field after the name is untouched";
}

TEST_F(UIGenTest, LeavePageByGameMode) {
  // Indexed by game mode. Modes 6, 10 and 11 have no page to go to, so leaving must request
  // neither a new page nor the closing of the old one.
  const SheetBuilder expected[12] = {MakeHomeFrame,   MakeHomeFrame,   MakeHomeFrame, MakeHomeFrame,
                                     NewFlightScreen, NewFlightScreen, nullptr,       NewFlightScreen,
                                     MakeHomeFrame,   MakeHomeFrame,   nullptr,       nullptr};
  for (std::uint8_t mode = 0; mode < 12; ++mode) {
    // Handed to the sheet tree by AttachChildSheet, so the test ends it with CloseSheet and
    // ApplyPendingSheets and does not delete it.
    auto* root = new Sheet;
    AttachChildSheet(nullptr, root, screen);
    GameMode = mode;
    LeavePage(root);
    EXPECT_EQ(Launch.builder, expected[mode]) << "mode " << int(mode);
    EXPECT_EQ(Launch.pendingClose, expected[mode] != nullptr ? root : nullptr) << "mode " << int(mode);
    // Nothing is built: the test closes the sheet itself.
    Launch.builder = nullptr;
    // The request has to be cleared before the sheets are applied, or the page just left would
    // still be marked for closing after the test has closed it.
    Launch.pendingClose = nullptr;
    CloseSheet(root, 0);
    ApplyPendingSheets(screen);
  }
}

TEST_F(UIGenTest, TextStyleBySide) {
  struct Style {
    std::uint8_t colour;
    std::uint16_t range;
  };
  // Modes 0, 3 and 8 share one style, in which only the page's range differs from that of the tab
  // and the notice. The other modes listed use 32 and 16 throughout.
  const struct {
    std::uint8_t mode;
    Style page, tab, notice;
  } cases[] = {
      {0, {0, 1}, {0, 16}, {0, 16}},     {3, {0, 1}, {0, 16}, {0, 16}},     {8, {0, 1}, {0, 16}, {0, 16}},
      {1, {32, 16}, {32, 16}, {32, 16}}, {2, {32, 16}, {32, 16}, {32, 16}}, {9, {32, 16}, {32, 16}, {32, 16}},
      {5, {32, 16}, {32, 16}, {32, 16}},
  };
  Sheet* sheet = PageSheet();
  for (const auto& c : cases) {
    GameMode = c.mode;
    const std::pair<void (*)(Sheet*), Style> calls[] = {
        {SetModeColours, c.page}, {SetModeColoursTab, c.tab}, {SetModeColoursNotice, c.notice}};
    for (const auto& [call, style] : calls) {
      // 99 occurs in neither style, so a colour or range that the call fails to set cannot pass by
      // keeping the value of the row before. The calls reach the screen through the sheet's
      // window.
      screen.colour = 99;
      screen.shadeRange = 99;
      call(sheet);
      EXPECT_EQ(screen.colour, style.colour) << "mode " << int(c.mode);
      EXPECT_EQ(screen.shadeRange, style.range) << "mode " << int(c.mode);
    }
  }
}

TEST_F(UIGenTest, LastMissionReportAtItsThresholds) {
  // Modes 0 and 1 judge the player's score, with 53 and 26 as the lowest good ones; mode 2 judges
  // the squadron's standing and ignores the score. The two failure texts take their numbers in
  // opposite order: target then score in mode 0, score then target in mode 1.
  const struct {
    std::uint8_t mode;
    int score;
    std::uint16_t standing;
    std::string text;
  } cases[] = {
      {0, 52, 0, With2(TEXT_CIRCUS_LASTMSN_BAD, "53", "52")},
      {0, 53, 0, Plain(TEXT_CIRCUS_LASTMSN_GOOD)},
      {1, 25, 0, With2(TEXT_HAT_LASTMSN_BAD, "25", "26")},
      {1, 26, 0, Plain(TEXT_HAT_LASTMSN_GOOD)},
      {2, 0, 27000, Plain(TEXT_NEWS_WEAKPOSITION)},
      {2, 0, 27001, Plain(TEXT_NEWS_AVERAGEPOSITION)},
      {2, 0, 30000, Plain(TEXT_NEWS_AVERAGEPOSITION)},
      {2, 0, 30001, Plain(TEXT_NEWS_STRONGPOSITION)},
      {3, 99, 0, ""},
      {8, 99, 0, ""},
  };
  for (const auto& c : cases) {
    GameMode = c.mode;
    // A slot other than 0 shows that the score is read from the player's own pilot and not from
    // the first in the roster.
    SetScore(5, c.score);
    MissionRec.Set16(MR_SQUADRONSCORE, c.standing);
    EXPECT_EQ(Take(NewsItemText(11)), c.text) << "mode " << int(c.mode) << " score " << c.score;
  }
}

TEST_F(UIGenTest, ProgressReportAgainstTheFallingTarget) {
  MissionEntry& entry = CampaignMissionEntry();
  // Points the record at the writable entry, so the date set in each row below is the one the
  // report reads.
  MissionRec.Set32(MR_ENTRY, MissionEntryRef(&entry));
  // Dates are in seconds, and the first one counts as day 0. On that day 52 is good, 39 to 51
  // average and 38 bad; 31 days (31 * 86400 seconds) later a score of 15 is already good, and 10
  // is the bad one.
  const struct {
    std::uint32_t date;
    int score;
    TextRef text;
    const char* day;
  } cases[] = {
      {515289600, 52, TEXT_CIRCUS_UPDATE_GOOD, "0"},
      {515289600, 51, TEXT_CIRCUS_UPDATE_AVERAGE, "0"},
      {515289600, 39, TEXT_CIRCUS_UPDATE_AVERAGE, "0"},
      {515289600, 38, TEXT_CIRCUS_UPDATE_BAD, "0"},
      {515289600 + 31 * 86400, 15, TEXT_CIRCUS_UPDATE_GOOD, "31"},
      {515289600 + 31 * 86400, 11, TEXT_CIRCUS_UPDATE_AVERAGE, "31"},
      {515289600 + 31 * 86400, 10, TEXT_CIRCUS_UPDATE_BAD, "31"},
  };
  for (const auto& c : cases) {
    entry.date = c.date;
    SetScore(0, c.score);
    EXPECT_EQ(Take(NewsItemText(12)), With1(c.text, c.day)) << "day " << c.day << " score " << c.score;
  }
}

TEST_F(UIGenTest, NewsItemsPrintTheirTexts) {
  const TextRef name = Get16At(MissionRec.Pilot(MR_ROSTER, 4), PR_NAME);
  const std::string pilot = Plain(name);
  // The same name goes into all three pilot words, so this test does not tell which word an item
  // reads.
  MissionRec.Set16(MR_NEWSPILOTS, name);
  MissionRec.Set16(MR_NEWSPILOTS + 2, name);
  MissionRec.Set16(MR_NEWSPILOTS + 4, name);
  // Picks entry 2 of the promotion lists, which items 5 and 7 are compared with.
  MissionRec.Set8(MR_CAREERPROGRESS, 2);
  const struct {
    int item;
    std::string text;
  } cases[] = {
      {1, With1(TEXT_NEWS_RECOVERED, pilot.c_str())},
      {2, With1(TEXT_NEWS_ACEJOINED, pilot.c_str())},
      {3, With1(TEXT_NEWS_TRANSFER, pilot.c_str())},
      {5, Take(TextListText(TEXTSYSTEM, LIST_MERITPROMOTION, 2))},
      {6, With1(TEXT_NEWS_PROMOTEOVERDEADMAN, pilot.c_str())},
      {7, Take(TextListText(TEXTSYSTEM, LIST_DEADMANPROMOTION, 2))},
      {8, With1(TEXT_NEWS_PROMOTEOVERWOUNDEDMAN, pilot.c_str())},
      {9, Plain(TEXT_SPRINGINTROGOODEND)},
      {13, Plain(TEXT_HAT_25_GOOD)},
      {18, Plain(TEXT_HAT_75_BAD)},
      {19, Plain(TEXT_SPRING_25_GOOD)},
      {24, Plain(TEXT_SPRING_75_BAD)},
      {28, Plain(TEXT_SPRINGBESTDAY)},
  };
  Sheet* sheet = PageSheet();
  for (const auto& c : cases) {
    printed.clear();
    PrintNewsItem(sheet, c.item, 100, 200, 9000, 4000);
    ASSERT_EQ(printed.size(), 1u) << "item " << c.item;
    EXPECT_EQ(printed[0].text, c.text) << "item " << c.item;
    EXPECT_EQ(printed[0].flags, 0x8000);
    EXPECT_EQ(printed[0].x, 100);
    EXPECT_EQ(printed[0].h, 4000);
  }
  // The expected texts come from the same builder as the printed ones, so this checks separately
  // that the name really lands in the sentence.
  EXPECT_NE(Take(NewsItemText(3)).find(pilot), std::string::npos) << "item 3 names the transferred pilot";
}

TEST_F(UIGenTest, ItemFourByMode) {
  MissionRec.Set32(MR_ENTRY, MissionEntryRef(&MissionEntries[MissionTable0[0]]));
  // The comment is in place for the career as well, so a career that took its text from the
  // battlefield instead of the entry's title would fail.
  std::strcpy(BFPreview.comment2, "Orders from the campaign's battlefield");
  GameMode = GM_CAREER0;
  EXPECT_EQ(Take(NewsItemText(4)), Plain(MissionEntries[MissionTable0[0]].title));
  for (std::uint8_t mode : {GM_CAMPAIGN8, GM_CAMPAIGN9}) {
    GameMode = mode;
    EXPECT_EQ(Take(NewsItemText(4)), "Orders from the campaign's battlefield") << "mode " << int(mode);
  }
  // A comment that fills its buffer is read no further than the buffer.
  std::memset(BFPreview.comment2, 'x', sizeof BFPreview.comment2);
  // One byte of the buffer is kept for the terminator, so a full buffer yields its size less one.
  EXPECT_EQ(Take(NewsItemText(4)).size(), sizeof BFPreview.comment2 - 1);
}

TEST_F(UIGenTest, ItemsWithoutTextPrintNothing) {
  // Numbers a saved game's news bits may hold, and a name the record does not hold.
  Sheet* sheet = PageSheet();
  // Covers 0, gaps between the items with text, and numbers outside the 32 news bits, 200 and -1.
  for (int item : {0, 25, 26, 27, 29, 30, 200, -1}) {
    EXPECT_EQ(Take(NewsItemText(item)), "") << item;
    PrintNewsItem(sheet, item, 0, 0, 1000, 1000);
  }
  MissionRec.Set16(MR_NEWSPILOTS + 2, 0);
  PrintNewsItem(sheet, 3, 0, 0, 1000, 1000);
  // The list is not cleared between the draws, so this one check covers every item above.
  EXPECT_TRUE(printed.empty());
}

TEST_F(UIGenTest, NewsSteppingSkipsWhatHasNoText) {
  // Bit n of the news set stands for item n: {2, 5, 11} becomes 4 + 32 + 2048 = 2084.
  auto set = [](std::initializer_list<int> bits) {
    std::uint32_t v = 0;
    for (int b : bits) v |= 1u << b;
    MissionRec.Set32(MR_NEWSSET, v);
  };
  // Item 0 means that none is shown yet, so the first step forward lands on the lowest item set.
  std::uint8_t item = 0;
  set({2, 5, 11});
  std::vector<int> seen;
  while (NextNewsItem(&item)) seen.push_back(item);
  EXPECT_EQ(seen, (std::vector<int>{2, 5, 11}));
  // The step that finds nothing leaves the item alone, so the last one found is still current and
  // stepping back starts from it.
  EXPECT_EQ(item, 11);
  seen.clear();
  while (PrevNewsItem(&item)) seen.push_back(item);
  EXPECT_EQ(seen, (std::vector<int>{5, 2}));
  EXPECT_EQ(item, 2);

  set({3});
  item = 0;
  EXPECT_TRUE(NextNewsItem(&item));
  EXPECT_EQ(item, 3);

  // 28 is the last item; 29 and numbers without text are never landed on, nor 0.
  set({0, 25, 26, 27, 28, 29, 30, 31});
  item = 24;
  // From 24 the step passes over 25, 26 and 27, whose bits are set but which have no text.
  EXPECT_TRUE(NextNewsItem(&item));
  EXPECT_EQ(item, 28);
  EXPECT_FALSE(NextNewsItem(&item));
  EXPECT_EQ(item, 28);
  // Below 28 only 27, 26, 25 and 0 are set, and none of them can be shown, so there is nothing to
  // go back to.
  EXPECT_FALSE(PrevNewsItem(&item));
  EXPECT_EQ(item, 28);
  item = 29;
  EXPECT_FALSE(NextNewsItem(&item));
  EXPECT_EQ(item, 29);
  item = 1;
  EXPECT_FALSE(PrevNewsItem(&item));
  EXPECT_EQ(item, 1);
  // From "no item" and from an odd byte, stepping back finds the last item.
  for (std::uint8_t from : {29, 200}) {
    // 200 lies far beyond the 32 bits of the set, so the search must begin at the last item rather
    // than test a bit of that number.
    item = from;
    EXPECT_TRUE(PrevNewsItem(&item));
    EXPECT_EQ(item, 28) << int(from);
  }
  set({});
  item = 0;
  EXPECT_FALSE(NextNewsItem(&item));
  EXPECT_EQ(item, 0);
}

TEST_F(UIGenTest, BandIcons) {
  // Only exact band values have an icon: 640 gives 14 while 641 gives 0. The last row is 65536 +
  // 640, which would wrongly find icon 14 if the band were cut to 16 bits.
  const std::pair<std::uint32_t, int> table[] = {
      {640, 14},  {1152, 8}, {1280, 17}, {1408, 19}, {1600, 26}, {2816, 10}, {3072, 3},   {3136, 12},
      {3200, 6},  {3264, 5}, {3328, 11}, {3392, 23}, {3456, 25}, {3520, 16}, {3712, 18},  {3840, 9},
      {3952, 13}, {0, 0},    {641, 0},   {1024, 0},  {3951, 0},  {4095, 0},  {0x10280, 0}};
  for (const auto& [band, icon] : table) {
    EXPECT_EQ(ItemTypeIcon(band), icon) << band;
    // The form with a leading pointer must give the same icon when that pointer is null.
    EXPECT_EQ(ItemTypeIcon(nullptr, band), icon) << band;
  }
}

TEST_F(UIGenTest, MissionDateAndTime) {
  Sheet* sheet = PageSheet();
  SheetItem item(1000, 2000, 8000, 800);
  // The dates are seconds counted from the start of 1900: 504835200 is 5843 days, or 16 years with
  // three leap days. 515289600 lies 121 days later, which reaches 1 May because February 1916 has
  // 29 days. The last row steps back over the turn of the year.
  const struct {
    std::uint32_t date;
    const char* text;
  } dates[] = {{515289600, "1st May 1916"}, {504835200, "1st January 1916"}, {504835200 - 86400, "31st December 1915"}};
  for (const auto& d : dates) {
    printed.clear();
    MissionRec.Set32(MR_DATE, d.date);
    DrawMissionDate(sheet, &item);
    ASSERT_EQ(printed.size(), 1u);
    // Searches for the date within the print, so other words around it do not matter.
    EXPECT_NE(printed[0].text.find(d.text), std::string::npos) << printed[0].text;
    EXPECT_EQ(printed[0].flags, 0x8020);
    EXPECT_EQ(printed[0].x, 1000);
    EXPECT_EQ(printed[0].y, 2000);
  }
  MissionEntry& entry = CampaignMissionEntry();
  MissionRec.Set32(MR_ENTRY, MissionEntryRef(&entry));
  // Seconds since midnight, 18420 here; hours and minutes are both padded to two digits.
  entry.timeOfDay = 5 * 3600 + 7 * 60;
  printed.clear();
  DrawMissionTime(sheet, &item);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].text, "05:07");
  EXPECT_EQ(printed[0].flags, 0x8020);
  // No current entry: no time.
  MissionRec.Set32(MR_ENTRY, 0);
  printed.clear();
  DrawMissionTime(sheet, &item);
  EXPECT_TRUE(printed.empty());
}

TEST_F(UIGenTest, SmallUtilities) {
  // RandomBelow takes the low 16 bits of one draw.
  Maths.ResetRandom();
  // The draws are noted first and the generator reset, so each RandomBelow call below meets a
  // number already known.
  std::vector<std::uint16_t> draws;
  for (int i = 0; i < 8; ++i) draws.push_back(Maths.RandomNext());
  Maths.ResetRandom();
  for (int i = 0; i < 8; ++i) {
    const std::int32_t n = 3 + 7 * i;
    EXPECT_EQ(RandomBelow(n), (n * draws[i]) >> 16);
  }
  // Exactly one draw a call; a further one would shift every later number.
  EXPECT_EQ(Maths.count, 8);

  // The four bytes past the last record are there to catch a copy that runs too long.
  std::uint8_t from[ROSTER_PILOTS * PILOTRECORD_SIZE + 4], to[ROSTER_PILOTS * PILOTRECORD_SIZE + 4];
  for (std::size_t i = 0; i < sizeof from; ++i) from[i] = static_cast<std::uint8_t>(i * 7);
  std::memset(to, 0xEE, sizeof to);
  CopySquadronPilots(to, from);
  EXPECT_EQ(std::memcmp(to, from, ROSTER_PILOTS * PILOTRECORD_SIZE), 0);
  EXPECT_EQ(to[ROSTER_PILOTS * PILOTRECORD_SIZE], 0xEE) << "exactly 24 records";

  // The item is the base of a larger record, so constructing it must reset the item's own fields
  // and stop there.
  struct Embedded : SheetItem {
    int extra = 5;
  } embedded;
  embedded.x = 7;
  // A handler and cleared flags are put in beforehand, so the null and the default flags expected
  // below must have been written by the call.
  embedded.draw = [](Sheet*, SheetItem*) {};
  embedded.flags = 0;
  ConstructSheetItem(&embedded);
  EXPECT_EQ(embedded.draw, nullptr);
  EXPECT_EQ(embedded.flags, ITEM_DEFAULT_FLAGS);
  EXPECT_EQ(embedded.gainFocus, SelectItem);
  EXPECT_EQ(embedded.loseFocus, DeselectItem);
  EXPECT_EQ(embedded.extra, 5) << "the record around the item is left alone";
}

}  // namespace
