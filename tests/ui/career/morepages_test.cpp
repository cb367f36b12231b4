// The squadron, news and mission-category pages of the home frame and their
// tabs, on the sample data with the real forms layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "common/fataltext.h"
#include "ui/datafixture.h"
#include "ui/prefs/legible.h"
#include "graphics/drawfixture.h"
#include "graphics/lbm.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/careerpages.h"
#include "ui/career/homeframe.h"
#include "ui/career/homepages.h"
#include "ui/career/hotspotpage.h"

namespace {

// The place handed to each page builder when a test calls it directly. The squadron test reads
// HOME_PAGE_X back from page->x.
constexpr ScreenXY kPagePosition{HOME_PAGE_X, HOME_PAGE_Y};

// Follows link1 from the head of the drawn list and keeps its order. The tests pick items by
// index, so the order in which a builder links its items is part of what they check. The pointers
// still belong to the sheet and die with it.
std::vector<SheetItem*> Drawn(Sheet* sheet) {
  std::vector<SheetItem*> items;
  for (SheetItem* i = sheet->drawn; i != nullptr; i = i->link1) items.push_back(i);
  return items;
}
// The cast is unchecked, so this is for pages, whose drawn items are all hot-spots. The tabs mix
// text items, list lines and rows and have to go through Drawn.
std::vector<HotSpot*> Spots(Sheet* page) {
  std::vector<HotSpot*> spots;
  for (SheetItem* i : Drawn(page)) spots.push_back(static_cast<HotSpot*>(i));
  return spots;
}
// The focusable items form a second list, threaded through link2, so an item can be drawn without
// being reachable by the focus. Items are compared by address.
bool Focusable(Sheet* sheet, SheetItem* item) {
  for (SheetItem* i = sheet->focusable; i != nullptr; i = i->link2)
    if (i == item) return true;
  return false;
}

// Fixture for both ways of testing: a page or tab built alone, or hung under a plain root, and the
// whole home frame run by Frame(). Pages and tabs take their content from the globals GameMode,
// MissionRec and CurrentNewsItem, so a test sets those first and builds afterwards.
class MorePagesTest : public UIDataTest {
 protected:
  void SetUp() override {
    // 0xFF is the blank value that Inked and the fills below rely on. A failure to open the data
    // ends SetUp here, and the test body does not run.
    ASSERT_NO_FATAL_FAILURE(OpenData("morepages", 0xFF));
    savedMode = GameMode;
    savedScreen = Screen;
    Screen = &screen;
    ClockReset(Clock);
    // A fixed step, so that the frame tests do not depend on how fast the machine runs.
    Clock.frameDelta = 3;
    SetMode(GM_CAREER1);
    std::int16_t a = 0, t = 0, h = 0;
    // The three numbers handed back are not used; the call is made for the font it selects on the
    // screen.
    SetFont(screen, 0x6602, &a, &t, &h);  // the start font
  }
  // Screen and GameMode return to the values SetUp saved. The mission record was not saved, so it
  // is filled afresh from the first career's template, and the news item goes back to 0.
  void TearDown() override {
    CloseData();
    Screen = savedScreen;
    ClockReset(Clock);
    GameMode = savedMode;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    CurrentNewsItem = 0;
  }
  // Changes the mode and refills the whole record from that mode's template, so the two agree.
  // Fields a test wants must be written after this call, as the tests here do. The mode must be a
  // valid index of ModeTemplateTable.
  void SetMode(std::uint8_t mode) {
    GameMode = mode;
    InitMissionRecord(MissionRec, *ModeTemplateTable[mode]);
  }
  // A root over the whole screen, then the page or tab as its child.
  Sheet* Root() {
    auto* root = new Sheet;
    // The root borrows the fixture's screen as its window. Tests that take the root down do it
    // with CloseSheet followed by ApplyPendingSheets, not with delete.
    root->window = &screen;
    AttachChildSheet(nullptr, root, screen);
    return root;
  }
  Sheet* Attach(Sheet* root, Sheet* child) {
    // A builder that returns null is reported here and not attached; the caller then gets the null
    // back.
    EXPECT_NE(child, nullptr);
    if (child != nullptr) AttachChildSheet(root, child, screen);
    return child;
  }
  // Counts the pixels that differ from 0xFF, so the frame has to be filled with 0xFF before the
  // drawing that is to be measured.
  int Inked() const {
    int n = 0;
    for (std::uint8_t p : frame) n += p != 0xFF;
    return n;
  }
  // Every drawn item of the sheet drawn once, in its own window.
  void DrawItems(Sheet* sheet) {
    // The caller must have set sheet->window first. Nothing is cleared between the items, so their
    // ink adds up.
    for (SheetItem* i : Drawn(sheet))
      if (i->draw != nullptr) i->draw(sheet, i);
  }
  // Activates a hot-spot of a page attached under a root; the page closes
  // when the frame applies its pending changes.
  void Activate(Sheet* page, SheetItem* spot) {
    // The callback gets the page and the spot as the forms layer would pass them. Once the pending
    // changes are applied a page that closed is gone, so neither pointer may be used again unless
    // the page is known to stay, as with the news steps.
    spot->activate(page, spot);
    ApplyPendingSheets(screen);
  }

  // The frame with its home page, as the main menu launches it.
  HomeFrame* StartFrame() {
    auto* f = static_cast<HomeFrame*>(MakeHomeFrame());
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return nullptr;
    AttachChildSheet(nullptr, f, screen);
    // Callers use f->page as soon as this returns, so the changes still pending after the attach
    // are applied here.
    ApplyPendingSheets(screen);
    return f;
  }

  std::uint8_t savedMode = 0;
  ScreenRecord* savedScreen = nullptr;
  // The byte whose address the page builders receive; an activated hot-spot writes its flow code
  // here. As a member it outlives the pages a test builds.
  std::uint8_t state = FLOW_HOME;
};

// What one hot-spot should look like, in logical units of 40 to a pixel: a width of 3720 is 93
// pixels. The flow is compared for active spots only, so an inactive row may carry any code.
struct SpotCase {
  std::int16_t x, y, w, h;
  bool active;
  std::uint8_t flow;
};
// Compares a page's hot-spots with the wanted rows in drawn order. An active spot must also be
// focusable and have an activate callback; an inactive one must have neither and be drawn by
// DrawItemDark.
void ExpectSpots(Sheet* page, const std::vector<SpotCase>& want, const char* what) {
  const std::vector<HotSpot*> spots = Spots(page);
  // A wrong count leaves this function before the loop can index past the shorter list. It does
  // not end the calling test, which goes on with its next statement.
  ASSERT_EQ(spots.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(testing::Message() << what << ", hot-spot " << i);
    EXPECT_EQ(spots[i]->x, want[i].x);
    EXPECT_EQ(spots[i]->y, want[i].y);
    EXPECT_EQ(spots[i]->width, want[i].w);
    EXPECT_EQ(spots[i]->height, want[i].h);
    EXPECT_EQ(spots[i]->active, want[i].active);
    EXPECT_EQ(Focusable(page, spots[i]), want[i].active);
    if (want[i].active) {
      EXPECT_EQ(spots[i]->flow, want[i].flow);
      EXPECT_NE(spots[i]->activate, nullptr);
    } else {
      EXPECT_EQ(spots[i]->activate, nullptr);
      EXPECT_EQ(spots[i]->draw, DrawItemDark);
    }
  }
}

// ---------------------------------------------------------------------------
// Squadron page and tab.

TEST_F(MorePagesTest, SquadronPageMarkingsByProgressAndCategoryAndFocusOnBack) {
  // The markings follow the progress: career 0 has them at 3 but not at 2, career 1 at 4 but not
  // at 3, career 3 already at 3. In career 1's rows the category runs the other way (4 with
  // progress 3, 3 with progress 4), so a page that looked at the category in place of the progress
  // would fail both.
  struct Case {
    std::uint8_t mode;
    std::uint8_t progress;
    std::int16_t category;
    bool markings;
  } cases[] = {
      {GM_CAREER0, 2, 0, false}, {GM_CAREER0, 3, 0, true}, {GM_CAREER1, 3, 4, false},
      {GM_CAREER1, 4, 3, true},  {GM_CAREER3, 3, 4, true}, {GM_CAREER2, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " progress " << int(c.progress) << " category "
                                    << c.category);
    SetMode(c.mode);
    MissionRec.Set8(MR_CAREERPROGRESS, c.progress);
    MissionRec.Set16(MR_MISSIONCATEGORY, static_cast<std::uint16_t>(c.category));
    // The page's background comes from this word of the record. Writing a value of the test's own
    // shows that the builder reads it there and does not use a fixed number.
    MissionRec.Set16(654, 0x6577);
    Sheet* page = SquadronPage(kPagePosition, &screen, &state);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->x, HOME_PAGE_X);
    EXPECT_EQ(page->width, HOTSPOT_PAGE_WIDTH);
    EXPECT_EQ(page->height, HOTSPOT_PAGE_HEIGHT);
    EXPECT_EQ(page->background, 0x6577);
    ExpectSpots(page,
                {{560, 400, 3720, 3640, true, FLOW_TAKEOFF},
                 {480, 6520, 1320, 1600, c.markings, FLOW_MARKINGS},
                 {2840, 6440, 1480, 1760, true, FLOW_FLIGHT_SETUP},
                 {2960, 4720, 1240, 1240, true, FLOW_DEVICES},
                 {520, 4600, 1160, 1360, true, FLOW_PREFERENCES},
                 {3520, 9120, 960, 1440, true, FLOW_HOME}},
                "squadron page");
    EXPECT_EQ(page->focus, Spots(page).back());
    // This page was never attached to a parent, so it is deleted directly and not closed through
    // the forms layer.
    delete page;
  }
}

TEST_F(MorePagesTest, PagesStoreTheirFlowStatesAndClose) {
  // Every leading hot-spot of the three pages, through the forms layer.
  struct Case {
    const char* what;
    // The three page builders share this signature, which lets one table drive them all.
    Sheet* (*build)(ScreenXY, WindowNode*, std::uint8_t*);
    // Index in drawn order. News next and previous are left out: with the single news item set
    // below they are inactive, and with more items they keep the page open.
    std::size_t spot;
    std::uint8_t flow;
    // With -1 the category word must still hold the 0 written before the page was built.
    std::int16_t category;  // the category a hot-spot chooses, or -1
  } cases[] = {
      {"squadron take-off", SquadronPage, 0, FLOW_TAKEOFF, -1},
      {"squadron markings", SquadronPage, 1, FLOW_MARKINGS, -1},
      {"squadron flight set-up", SquadronPage, 2, FLOW_FLIGHT_SETUP, -1},
      {"squadron devices", SquadronPage, 3, FLOW_DEVICES, -1},
      {"squadron preferences", SquadronPage, 4, FLOW_PREFERENCES, -1},
      {"squadron back", SquadronPage, 5, FLOW_HOME, -1},
      {"news back", NewsPage, 1, FLOW_HOME, -1},
      {"category back", MissionCategoryPage, 0, FLOW_HOME, -1},
      {"category take-off", MissionCategoryPage, 1, FLOW_TAKEOFF, -1},
      {"category mission", MissionCategoryPage, 2, FLOW_MISSION_CATEGORY, -1},
      {"category 2", MissionCategoryPage, 3, FLOW_MISSION_LIST, 2},
      {"category 4", MissionCategoryPage, 4, FLOW_MISSION_LIST, 4},
      {"category 1", MissionCategoryPage, 5, FLOW_MISSION_LIST, 1},
      {"category 3", MissionCategoryPage, 6, FLOW_MISSION_LIST, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMode(GM_CAREER1);
    // Progress 4 opens the markings and all four categories. With less, some rows would stop at
    // the check that their spot is active.
    MissionRec.Set8(MR_CAREERPROGRESS, 4);
    MissionRec.Set16(MR_MISSIONCATEGORY, 0);
    MissionRec.Set32(MR_NEWSSET, 1u << 2);
    Sheet* root = Root();
    Sheet* page = Attach(root, c.build(kPagePosition, &screen, &state));
    // Wipes what the case before left. Several neighbouring rows want the same code, such as the
    // four that want FLOW_MISSION_LIST, and would otherwise pass even if their spot stored
    // nothing.
    state = 0xEE;
    HotSpot* spot = Spots(page)[c.spot];
    ASSERT_TRUE(spot->active);
    Activate(page, spot);
    EXPECT_EQ(state, c.flow);
    EXPECT_EQ(root->child, nullptr) << "the page closed";
    EXPECT_EQ(MissionRec.I16(MR_MISSIONCATEGORY), c.category >= 0 ? c.category : 0);
    CloseSheet(root, 0);
    ApplyPendingSheets(screen);
  }
}

TEST_F(MorePagesTest, SquadronTabListsFlightsWithPilotsAtTheirPlaces) {
  // Counts 2, 1, 0 with four slots a flight: flight 0 with slots 0 and 1,
  // flight 1 with slot 4, no third flight.
  struct Layout {
    // The first career and campaign 8 share one layout, the later careers another. The title
    // numbers are x, y, width and height.
    std::uint8_t mode;
    std::int16_t firstY, headerWidth, pilotX;
    std::int16_t title[4];
  } layouts[] = {
      {GM_CAREER0, 1680, 6240, 6560, {0, 0, 13560, 12440}},
      {GM_CAMPAIGN8, 1680, 6240, 6560, {0, 0, 13560, 12440}},
      {GM_CAREER1, 4800, 7200, 7520, {3640, 2960, 11440, 13760}},
      {GM_CAREER3, 4800, 7200, 7520, {3640, 2960, 11440, 13760}},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(testing::Message() << "mode " << int(l.mode));
    SetMode(l.mode);
    // The flight sizes are three 16-bit words in a row, and the record is addressed in bytes,
    // hence the offsets 0, 2 and 4.
    MissionRec.Set16(MR_FLIGHTSIZES + 0, 2);
    MissionRec.Set16(MR_FLIGHTSIZES + 2, 1);
    MissionRec.Set16(MR_FLIGHTSIZES + 4, 0);
    // The stride is the distance between the first slots of two flights, so flight 1 begins at
    // slot 4 although flight 0 fills only slots 0 and 1.
    MissionRec.Set16(MR_FLIGHTSTRIDE, 4);
    MissionRec.Set16(662, 0x6578);
    Sheet* tab = SquadronTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->background, 0x6578);
    EXPECT_EQ(tab->parentClosed, CloseTabWithParent);
    const std::vector<SheetItem*> items = Drawn(tab);
    // The title, two flight headers and three pilot lines. The empty third flight gets no header
    // either.
    ASSERT_EQ(items.size(), 6u);
    auto* title = static_cast<TabTextItem*>(items[0]);
    EXPECT_EQ(title->text, TEXT_FLIGHTDETAILS);
    EXPECT_EQ(title->x, l.title[0]);
    EXPECT_EQ(title->y, l.title[1]);
    EXPECT_EQ(title->width, l.title[2]);
    EXPECT_EQ(title->height, l.title[3]);
    // The value is the flight's number on a header and the roster slot on a pilot line. A header
    // shares its y with its first pilot, and pilots are 560 apart. The second flight starts 1400
    // below the first: two pilot lines make 1120, and 280 more separate the flights. In career 1
    // that puts it at 4800 + 1400 = 6200.
    struct Line {
      std::int16_t x, y, w, h;
      std::int32_t value;
    } want[] = {
        {0, l.firstY, l.headerWidth, 720, 0},
        {l.pilotX, l.firstY, 8000, 560, 0},
        {l.pilotX, static_cast<std::int16_t>(l.firstY + 560), 8000, 560, 1},
        {0, static_cast<std::int16_t>(l.firstY + 1400), l.headerWidth, 720, 1},
        {l.pilotX, static_cast<std::int16_t>(l.firstY + 1400), 8000, 560, 4},
    };
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(testing::Message() << "line " << i);
      auto* line = static_cast<SquadronListItem*>(items[i + 1]);
      EXPECT_EQ(line->x, want[i].x);
      EXPECT_EQ(line->y, want[i].y);
      EXPECT_EQ(line->width, want[i].w);
      EXPECT_EQ(line->height, want[i].h);
      EXPECT_EQ(line->value, want[i].value);
      EXPECT_EQ(line->draw, i == 0 || i == 3 ? DrawFlightHeader : DrawPilotLine);
      EXPECT_EQ(Focusable(tab, line), false);
    }
    delete tab;
  }
}

TEST_F(MorePagesTest, SquadronTabPrintsNamesFromTheTextPagesAndTypedOnes) {
  for (std::uint8_t mode : {GM_CAREER0, GM_CAREER1, GM_CAREER3, GM_CAMPAIGN8}) {
    SCOPED_TRACE(testing::Message() << "mode " << int(mode));
    SetMode(mode);
    MissionRec.Set16(MR_FLIGHTSIZES + 0, 2);
    MissionRec.Set16(MR_FLIGHTSIZES + 2, 1);
    MissionRec.Set16(MR_FLIGHTSIZES + 4, 1);
    MissionRec.Set16(MR_FLIGHTSTRIDE, 4);
    // Slot 1 holds a name the player typed (a permanent built string).
    TextRef page = 0;
    // The call also fills in the page that holds the string, which is needed to free it at the end
    // of the loop.
    const TextRef typed = AllocPermText(TEXTSYSTEM, TypedText(TEXTSYSTEM, "Lt. Typed Name"), page);
    ASSERT_GE(typed, 0xC100);
    // Byte offset of the name in roster slot 1: the start of the roster, one whole pilot record,
    // then the field. Flight 0 has two pilots, so this slot is among those drawn.
    MissionRec.Set16(MR_ROSTER + PILOTRECORD_SIZE * 1 + PR_NAME, typed);
    Sheet* tab = SquadronTab();
    tab->window = &screen;
    const std::vector<SheetItem*> items = Drawn(tab);
    for (SheetItem* item : items) {
      // Each item gets a clean frame, so that the ink of one cannot hide another that prints
      // nothing.
      std::fill(frame.begin(), frame.end(), 0xFF);
      EXPECT_EQ(FatalTextOf([&] { item->draw(tab, item); }), "");
      EXPECT_GT(Inked(), 0) << "item at y " << item->y;
    }
    delete tab;
    // Freed only after the tab is gone, because the roster's slot 1 refers to this text while the
    // tab's items are drawn.
    FreePermPage(TEXTSYSTEM, page);
  }
}

// The pilot lines on the tab's board as the front end shows them: the board
// picture drawn (its colours become the screen's, as every picture's do), the
// lines printed over it; each inked pixel against the board under it.
TEST_F(MorePagesTest, TheSquadronTabsPilotLinesReadOnTheirBoard) {
  for (std::uint8_t mode : {GM_CAREER0, GM_CAREER1, GM_CAREER3, GM_CAMPAIGN8}) {
    SCOPED_TRACE(testing::Message() << "mode " << int(mode));
    SetMode(mode);
    // Only the first flight is given a size. The count of four lines checked below also needs the
    // template to leave the other two flights empty.
    MissionRec.Set16(MR_FLIGHTSIZES + 0, 4);
    MissionRec.Set16(MR_FLIGHTSTRIDE, 4);
    MemoryWindow board(640, 480);
    ScreenRecord head;
    // The board gets a screen record of its own, separate from the one the names are printed
    // through.
    board.w.head = &head;
    head.pictureCache = {-1, 1000000, 0};
    FileBlock block;
    // The picture's number comes from the record, so each mode is checked against the board that
    // belongs to it.
    OpenFileBlock(block, MissionRec.U16(MR_PICTURE_TAB));
    ASSERT_TRUE(block.IsOpen());
    LoadILBM(board.w, block.Bytes(), static_cast<std::int32_t>(block.Size()));
    CloseFileBlock(block);
    std::fill(frame.begin(), frame.end(), 0xFF);
    Sheet* tab = SquadronTab();
    tab->window = &screen;
    int lines = 0;
    // Only the pilot lines are printed. Ink from the title or the headers would otherwise count
    // towards the names' contrast.
    for (SheetItem* item : Drawn(tab))
      if (item->draw == DrawPilotLine) {
        item->draw(tab, item);
        ++lines;
      }
    delete tab;
    ASSERT_EQ(lines, 4);
    // Turns a palette index into one 0xRRGGBB number; entry 5, for instance, is read from bytes
    // 15, 16 and 17. Text and board both go through the board's palette, since the picture's
    // colours become the screen's.
    const auto colour = [&](int index) {
      const std::uint8_t* c = board.palette.rgb + 3 * index;
      return static_cast<std::uint32_t>(c[0]) << 16 | static_cast<std::uint32_t>(c[1]) << 8 | c[2];
    };
    std::vector<double> contrast;
    // The frame and the board are both 640 by 480, so one index names the same pixel in each.
    for (std::size_t i = 0; i < frame.size(); ++i)
      if (frame[i] != 0xFF) contrast.push_back(legible::Contrast(colour(frame[i]), colour(board.pixels[i])));
    ASSERT_GT(contrast.size(), 100u) << "no names printed";
    // Sorting puts the median at size / 2. Judging by the median lets some pixels fall on a part
    // of the board close to their own colour, as long as at least half of the ink reaches 4.5.
    std::sort(contrast.begin(), contrast.end());
    EXPECT_GE(contrast[contrast.size() / 2], 4.5) << "the names do not stand out from the board";
  }
}

TEST_F(MorePagesTest, SquadronSlotsStayInsideTheRoster) {
  // A saved game's counts and stride whose lines reach past the 24 pilots.
  EXPECT_EQ(SquadronRosterSlot(-3), 0);
  EXPECT_EQ(SquadronRosterSlot(0), 0);
  EXPECT_EQ(SquadronRosterSlot(23), 23);
  EXPECT_EQ(SquadronRosterSlot(24), 23);
  // The sum is 65542, which cut to 16 bits would be 6, a valid but wrong slot. The result 23 shows
  // that the slot is limited at full width.
  EXPECT_EQ(SquadronRosterSlot(2 * 32767 + 8), 23);

  SetMode(GM_CAREER1);
  // With a stride of 12, flight 1 starts at slot 12 and passes the roster's end after twelve
  // lines, while flight 2 would start at slot 24, already outside.
  MissionRec.Set16(MR_FLIGHTSIZES + 0, 3);
  MissionRec.Set16(MR_FLIGHTSIZES + 2, 32767);
  MissionRec.Set16(MR_FLIGHTSIZES + 4, 3);
  MissionRec.Set16(MR_FLIGHTSTRIDE, 12);
  Sheet* tab = SquadronTab();
  tab->window = &screen;
  int lines = 0;
  for (SheetItem* item : Drawn(tab)) {
    if (item->draw != DrawPilotLine) continue;
    ++lines;
    EXPECT_GE(item->y, 0);
    // 19200 logical units are the 480 pixel rows of the screen at 40 units each. A y that
    // overflowed 16 bits could turn negative, which the check before this one catches.
    EXPECT_LT(item->y, 19200);
    // Slots 24 and above print the last pilot's name, never what lies beyond.
    EXPECT_EQ(FatalTextOf([&] { item->draw(tab, item); }), "");
  }
  // More than three lines means the oversized flight was not simply dropped. The upper bound
  // allows flight 0's three and at most one whole roster beyond them.
  EXPECT_GT(lines, 3);
  EXPECT_LE(lines, 3 + ROSTER_PILOTS);
  delete tab;
}

// ---------------------------------------------------------------------------
// News page and tab.

TEST_F(MorePagesTest, NewsPageOpensOnTheFirstItemAndStepsRoundBothWays) {
  SetMode(GM_CAREER0);
  // Each bit is one news item by its number, so this set holds items 2, 5 and 11.
  MissionRec.Set32(MR_NEWSSET, (1u << 2) | (1u << 5) | (1u << 11));
  MissionRec.Set16(668, 0x6579);
  // Item 17 is not in the set. Building the page must replace it with the first item that is, 2.
  CurrentNewsItem = 17;
  Sheet* root = Root();
  Sheet* page = Attach(root, NewsPage(kPagePosition, &screen, &state));
  EXPECT_EQ(page->background, 0x6579);
  EXPECT_EQ(CurrentNewsItem, 2);
  ExpectSpots(page,
              {{440, 360, 4000, 3760, false, 0},
               {3520, 9120, 960, 1440, true, FLOW_HOME},
               {2640, 5480, 1400, 2240, true, FLOW_NEWS},
               {880, 5440, 1400, 2280, true, FLOW_NEWS}},
              "three items");
  EXPECT_EQ(page->focus, Spots(page)[1]);
  HotSpot* next = Spots(page)[2];
  HotSpot* previous = Spots(page)[3];
  // Starting from 2: on to 5 and 11, round to 2 again, then 5.
  const std::uint8_t forward[] = {5, 11, 2, 5};
  for (std::uint8_t want : forward) {
    // Cleared before each click, so that FLOW_NEWS from the previous click cannot pass for this
    // one's.
    state = 0;
    Activate(page, next);
    EXPECT_EQ(CurrentNewsItem, want);
    EXPECT_EQ(state, FLOW_NEWS);
    EXPECT_EQ(root->child, page) << "the page stays";
  }
  // Starting from 5, where the forward steps ended: back to 2, round to 11, then 5, 2 and 11. The
  // last value matters, because the tab built next has to hold it.
  const std::uint8_t backward[] = {2, 11, 5, 2, 11};
  for (std::uint8_t want : backward) {
    state = 0;
    Activate(page, previous);
    EXPECT_EQ(CurrentNewsItem, want);
    EXPECT_EQ(state, FLOW_NEWS);
  }
  // The tab shows the item that was current when it was built.
  auto* tab = static_cast<NewsTabSheet*>(NewsTab());
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->newsItem, 11);
  // This moves the current item round from 11 to 2, yet the tab must keep its 11. A tab is not
  // updated in place; a new item needs a new tab, which the frame test further down checks.
  Activate(page, next);
  EXPECT_EQ(tab->newsItem, 11);
  delete tab;
}

TEST_F(MorePagesTest, NewsPageWithOneItemCannotStep) {
  // One bit each, high and low in the word, so the single item is found wherever it stands and the
  // steps stay shut.
  for (std::uint32_t set : {1u << 28, 1u << 1, 1u << 3}) {
    SCOPED_TRACE(testing::Message() << "news set " << set);
    SetMode(GM_CAREER1);
    MissionRec.Set32(MR_NEWSSET, set);
    Sheet* page = NewsPage(kPagePosition, &screen, &state);
    const std::vector<HotSpot*> spots = Spots(page);
    EXPECT_FALSE(spots[0]->active);
    EXPECT_TRUE(spots[1]->active);
    EXPECT_FALSE(spots[2]->active);
    EXPECT_FALSE(spots[3]->active);
    delete page;
  }
}

TEST_F(MorePagesTest, NewsTabLayoutAndTitleByMode) {
  struct Case {
    std::uint8_t mode;
    std::int16_t title[4], text[4];
  } cases[] = {
      {GM_CAREER0, {0, 120, 13560, 2400}, {0, 0, 13560, 12440}},
      {GM_CAMPAIGN8, {0, 120, 13560, 2400}, {0, 0, 13560, 12440}},
      {GM_CAREER1, {4000, 2960, 10800, 13760}, {3400, 5440, 16480, 13760}},
      {GM_CAREER3, {4000, 2960, 10800, 13760}, {3400, 5440, 16480, 13760}},
      {GM_CAMPAIGN9, {4000, 2960, 10800, 13760}, {3400, 5440, 16480, 13760}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
    SetMode(c.mode);
    MissionRec.Set16(662, 0x657A);
    // A saved game's mission choice outside the three names is kept inside.
    MissionRec.Set16(MR_MISSIONCHOICE, 9);
    CurrentNewsItem = 4;
    Sheet* tab = NewsTab();
    EXPECT_EQ(tab->background, 0x657A);
    EXPECT_EQ(tab->parentClosed, CloseTabWithParent);
    const std::vector<SheetItem*> items = Drawn(tab);
    ASSERT_EQ(items.size(), 2u);
    // Pointers to the two wanted boxes, so that one loop can compare x, y, width and height for
    // both items.
    const std::int16_t* want[] = {c.title, c.text};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(items[i]->x, want[i][0]);
      EXPECT_EQ(items[i]->y, want[i][1]);
      EXPECT_EQ(items[i]->width, want[i][2]);
      EXPECT_EQ(items[i]->height, want[i][3]);
    }
    tab->window = &screen;
    std::fill(frame.begin(), frame.end(), 0xFF);
    EXPECT_EQ(FatalTextOf([&] { items[0]->draw(tab, items[0]); }), "");
    EXPECT_GT(Inked(), 0) << "the title shows";
    // Only the title has to leave ink. The news text must draw without a fatal text, but may show
    // nothing.
    EXPECT_EQ(FatalTextOf([&] { items[1]->draw(tab, items[1]); }), "");
    delete tab;
  }
}

// ---------------------------------------------------------------------------
// Mission category page and the built-in mission tab.

TEST_F(MorePagesTest, CategoriesUnlockByProgress) {
  struct Case {
    // Signed on purpose: -1 goes into the record as the byte 255 and must open nothing, so the
    // page has to read it back as a signed number.
    std::int8_t progress;
    // One flag for each category by its number. The hot-spots stand in the order 2, 4, 1, 3, which
    // is why the flags appear in that order in the rows below.
    bool c1, c2, c3, c4;
  } cases[] = {
      {0, false, false, false, false}, {1, true, false, false, false}, {2, true, true, false, false},
      {4, true, true, true, true},     {7, true, true, true, true},    {-1, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "progress " << int(c.progress));
    SetMode(GM_CAREER1);
    MissionRec.Set8(MR_CAREERPROGRESS, static_cast<std::uint8_t>(c.progress));
    Sheet* page = MissionCategoryPage(kPagePosition, &screen, &state);
    // The same number in every mode and not a word of the record. The frame test at the end
    // recognises this page by it.
    EXPECT_EQ(page->background, 25933);
    ExpectSpots(page,
                {{3520, 9120, 1000, 1400, true, FLOW_HOME},
                 {560, 400, 3720, 3640, true, FLOW_TAKEOFF},
                 {200, 9240, 2440, 1240, true, FLOW_MISSION_CATEGORY},
                 {160, 6960, 2040, 2000, c.c2, FLOW_MISSION_LIST},
                 {120, 4080, 2360, 2560, c.c4, FLOW_MISSION_LIST},
                 {2640, 6800, 2080, 1920, c.c1, FLOW_MISSION_LIST},
                 {2720, 4200, 1920, 2240, c.c3, FLOW_MISSION_LIST}},
                "category page");
    // Take-off, the later of the two focus hot-spots, has the focus.
    EXPECT_EQ(page->focus, Spots(page)[1]);
    delete page;
  }
}

TEST_F(MorePagesTest, TheTableHoldsFourSecondCareerMissionsACategory) {
  std::set<const MissionEntry*> career;
  // The set holds addresses inside MissionEntries, so the built-in table must point at those very
  // entries; an equal copy would not be found.
  for (int i = 0; i < MISSIONTABLE1_SIZE; ++i) career.insert(&MissionEntries[MissionTable1[i]]);
  for (int choice = 0; choice < BUILTIN_CHOICES; ++choice)
    for (int category = 0; category < BUILTIN_CATEGORIES; ++category) {
      SCOPED_TRACE(testing::Message() << "choice " << choice << " category " << category);
      const MissionEntry* const* rows = BuiltInMissionTable[choice][category];
      for (int row = 0; row < 4; ++row) EXPECT_EQ(career.count(rows[row]), 1u) << "row " << row;
      // A category has six slots, of which the first four are filled. The null ones are what a row
      // click has to cope with for rows 4 and 5.
      EXPECT_EQ(rows[4], nullptr);
      EXPECT_EQ(rows[5], nullptr);
    }
  // The categories that share their labels between the choices hold the same missions.
  for (int category : {3, 4})
    for (int row = 0; row < 4; ++row)
      EXPECT_EQ(BuiltInMissionTable[0][category][row], BuiltInMissionTable[1][category][row]);
}

TEST_F(MorePagesTest, BuiltInTabListsTheRowsOfTheChoiceAndCategory) {
  SetMode(GM_CAREER1);
  // Gives the record a current mission, whose text the tab must pick up when it is built.
  SetupMission(MissionRec, MissionEntries[MissionTable1[0]]);
  struct Case {
    std::int16_t choice, category;
    int tableChoice, tableCategory;  // where the rows come from
  } cases[] = {
      {0, 1, 0, 1},
      {0, 2, 0, 2},
      {1, 1, 1, 1},
      {1, 4, 1, 4},
      // A saved game's words outside the table come back to its edges.
      {5, 2, 1, 2},
      {-2, 3, 0, 3},
      {0, 9, 0, 4},
      {1, -7, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "choice " << c.choice << " category " << c.category);
    // The cast keeps the bits, so -2 is stored as 0xFFFE and becomes -2 again when the word is
    // read as signed.
    MissionRec.Set16(MR_MISSIONCHOICE, static_cast<std::uint16_t>(c.choice));
    MissionRec.Set16(MR_MISSIONCATEGORY, static_cast<std::uint16_t>(c.category));
    EXPECT_EQ(BuiltInMissionRows(c.choice, c.category), BuiltInMissionTable[c.tableChoice][c.tableCategory]);
    auto* tab = static_cast<BuiltInMissionTabSheet*>(BuiltInMissionTab());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->background, 25952);
    EXPECT_EQ(tab->parentClosed, CloseTabWithParent);
    EXPECT_EQ(tab->missionText, MissionEntries[MissionTable1[0]].text);
    const std::vector<SheetItem*> items = Drawn(tab);
    ASSERT_EQ(items.size(), 8u);
    // The 0 only fills the place of the description, which is not a fixed text and is checked
    // through tab->description instead.
    const TextRef texts[] = {TEXT_CHOOSEMISSION, 0, TEXT_UNDERLINE, TEXT_CURRENTMISSION};
    const std::int16_t ys[] = {2800, 7760, 6400, 7040}, hs[] = {13760, 6000, 760, 6720};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(items[i]->x, 3640);
      EXPECT_EQ(items[i]->width, 12240);
      EXPECT_EQ(items[i]->y, ys[i]);
      EXPECT_EQ(items[i]->height, hs[i]);
      if (i != 1) {
        EXPECT_EQ(static_cast<TabTextItem*>(items[i])->text, texts[i]);
      }
    }
    EXPECT_EQ(tab->description, items[1]);
    for (int r = 0; r < 4; ++r) {
      auto* row = static_cast<MissionRowItem*>(items[4 + r]);
      EXPECT_EQ(row->row, r);
      EXPECT_EQ(row->x, 3640);
      // The rows stand at 3600, 4320, 5040 and 5760, directly below one another.
      EXPECT_EQ(row->y, 3600 + 720 * r);
      EXPECT_EQ(row->width, 12240);
      EXPECT_EQ(row->height, 720);
      EXPECT_EQ(row->draw, DrawMissionRow);
      EXPECT_EQ(row->drawSelected, DrawMissionRowSelected);
      EXPECT_EQ(row->activate, PickMissionRow);
      EXPECT_TRUE(Focusable(tab, row));
    }
    // The rows can take the focus, but the tab does not give it to any of them when it is built.
    EXPECT_EQ(tab->focus, nullptr);
    // Every item draws; the rows print their labels where the category has them.
    tab->window = &screen;
    for (SheetItem* item : items) {
      std::fill(frame.begin(), frame.end(), 0xFF);
      EXPECT_EQ(FatalTextOf([&] { item->draw(tab, item); }), "") << "item at y " << item->y;
      // Category 0 has missions but no labels, so its rows must leave the frame blank. The other
      // items of the tab show in every category.
      const bool labelled = c.tableCategory != 0 || item->draw != DrawMissionRow;
      EXPECT_EQ(Inked() > 0, labelled) << "item at y " << item->y;
    }
    delete tab;
  }
}

TEST_F(MorePagesTest, ARowClickKeepsTheDateAndSetsUpThatMissionWithItsVariant) {
  SetMode(GM_CAREER1);
  SetupMission(MissionRec, MissionEntries[MissionTable1[5]]);
  const std::uint32_t careerDate = 551000000;
  MissionRec.Set32(MR_DATE, careerDate);
  MissionRec.Set16(MR_CAREERPOSITION, 5);
  MissionRec.Set16(MR_MISSIONCHOICE, 0);
  MissionRec.Set16(MR_MISSIONCATEGORY, 2);
  // Marks the set-up variant's bytes before the first click. For a mission without a variant the
  // first word must come out as 0, so the click has to clear it and not just leave it alone.
  for (int i = 0; i < 12; ++i) MissionRec.Set8(MR_SETUPVARIANT + i, 0xAB);
  Sheet* root = Root();
  auto* tab = static_cast<BuiltInMissionTabSheet*>(Attach(root, BuiltInMissionTab()));
  const std::vector<SheetItem*> items = Drawn(tab);
  ApplyPendingSheets(screen);

  struct Case {
    int row;
    // Selectors 1 and -5 lead to start position 4 and selector 4 to position 3, as with a list of
    // two. C++ gives -5 % 2 as -1, so the remainder has to be brought up to 1 before it can index
    // the list.
    std::int16_t selector;
    bool hasVariant;
    std::int32_t x;  // the set-up variant's first word when it has one
  } cases[] = {
      {0, 1, true, MissionStartPositions[4].x},
      {0, -5, true, MissionStartPositions[4].x},  // the remainder taken non-negative
      {0, 4, true, MissionStartPositions[3].x},
      {1, 1, false, 0},
      {2, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " selector " << c.selector);
    const MissionEntry* entry = BuiltInMissionTable[0][2][c.row];
    // Ties the table above to the mission data: if an entry gains or loses its start list, the
    // case stops here and not at a puzzling coordinate.
    ASSERT_EQ(entry->startList != 0, c.hasVariant);
    MissionRec.Set16(MR_VARIANTSELECTOR, static_cast<std::uint16_t>(c.selector));
    // Cleared first, so that a redraw state other than 0 after the click can only come from that
    // click.
    tab->SetRedrawState(0);
    auto* row = items[4 + c.row];
    row->activate(tab, row);
    EXPECT_EQ(MissionRec.U32(MR_DATE), careerDate);
    EXPECT_EQ(MissionEntryOf(MissionRec.U32(MR_ENTRY)), entry);
    EXPECT_EQ(MissionRec.U16(MR_MISSIONFILE), entry->battlefield);
    EXPECT_EQ(static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT)), c.x);
    EXPECT_EQ(tab->missionText, entry->text);
    EXPECT_NE(tab->RedrawState(), 0) << "the tab is drawn again";
    // Nothing else of the career moves.
    EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), 5);
    EXPECT_EQ(MissionRec.I16(MR_MISSIONCATEGORY), 2);
    EXPECT_EQ(MissionRec.I16(MR_MISSIONCHOICE), 0);
  }
  CloseSheet(root, 0);
  ApplyPendingSheets(screen);
}

TEST_F(MorePagesTest, ARowClickWithWordsOutsideTheTableStaysInside) {
  SetMode(GM_CAREER1);
  SetupMission(MissionRec, MissionEntries[MissionTable1[0]]);
  MissionRec.Set16(MR_MISSIONCHOICE, 0);
  MissionRec.Set16(MR_MISSIONCATEGORY, 3);
  auto* tab = static_cast<BuiltInMissionTabSheet*>(BuiltInMissionTab());
  // The record's words change after the tab was built (a loaded game).
  MissionRec.Set16(MR_MISSIONCHOICE, 300);
  MissionRec.Set16(MR_MISSIONCATEGORY, static_cast<std::uint16_t>(-40));
  // A loose item that is in no list of the tab. It is enough here because the mission is chosen by
  // its row number.
  MissionRowItem row;
  row.row = 3;
  PickMissionRow(tab, &row);
  EXPECT_EQ(MissionEntryOf(MissionRec.U32(MR_ENTRY)), BuiltInMissionTable[1][0][3]);
  // A row past the category's missions, or outside the slots, sets nothing up.
  const std::uint32_t entry = MissionRec.U32(MR_ENTRY);
  // Rows 4 and 5 are the empty slots of the category; 6, -1 and 1000 lie outside the six. The
  // entry set up just before must survive them all.
  for (std::int32_t r : {4, 5, 6, -1, 1000}) {
    row.row = r;
    PickMissionRow(tab, &row);
    EXPECT_EQ(MissionRec.U32(MR_ENTRY), entry) << "row " << r;
  }
  delete tab;
}

// ---------------------------------------------------------------------------
// In the home frame.

TEST_F(MorePagesTest, InTheFrameTheNewsStepsRebuildTheNewsTab) {
  SetMode(GM_CAREER1);
  MissionRec.Set32(MR_NEWSSET, (1u << 2) | (1u << 5) | (1u << 11));
  HomeFrame* f = StartFrame();
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->page, nullptr);
  // The home page leads to the news.
  f->state = FLOW_NEWS;
  // Storing the flow code and then closing the page is what a hot-spot does, so the frame moves on
  // as if one had been clicked.
  CloseSheet(f->page, 7);
  // Gives null both while there is no tab and while another kind of tab is up, so the loop below
  // can wait on it.
  auto newsTab = [&] { return dynamic_cast<NewsTabSheet*>(f->tab); };
  // The change takes a number of frames. The limit of 60 turns a tab that never comes into a
  // failed check and not an endless loop.
  for (int i = 0; i < 60 && newsTab() == nullptr; ++i) Frame();
  ASSERT_NE(newsTab(), nullptr);
  EXPECT_EQ(newsTab()->newsItem, 2);
  ASSERT_NE(f->page, nullptr);
  EXPECT_EQ(f->page->background, MissionRec.U16(668));
  // Next and previous store the news tab's code; the frame builds it again.
  struct Step {
    // Spot 2 is next and spot 3 previous. From item 2 the steps go 5, 11, round to 2, and then
    // back round to 11.
    std::size_t spot;
    std::uint8_t item;
  } steps[] = {{2, 5}, {2, 11}, {2, 2}, {3, 11}};
  for (const Step& s : steps) {
    Sheet* old = f->tab;
    // Looked up anew at every step through f->page, so no pointer is carried over from before the
    // frames ran.
    HotSpot* spot = Spots(f->page)[s.spot];
    spot->activate(f->page, spot);
    // There may be no tab at all between the old one and the new one, so the wait goes on until
    // the frame holds a tab that is neither null nor the old one.
    for (int i = 0; i < 60 && (f->tab == old || f->tab == nullptr); ++i) Frame();
    ASSERT_NE(newsTab(), nullptr);
    EXPECT_EQ(newsTab()->newsItem, s.item);
  }
}

TEST_F(MorePagesTest, InTheFrameACategoryReopensThePageWithItsMissions) {
  SetMode(GM_CAREER1);
  SetupMission(MissionRec, MissionEntries[MissionTable1[3]]);
  // Progress 2 is just enough to open category 2, the one chosen below.
  MissionRec.Set8(MR_CAREERPROGRESS, 2);
  MissionRec.Set16(MR_MISSIONCHOICE, 1);
  const std::uint32_t date = MissionRec.U32(MR_DATE);
  HomeFrame* f = StartFrame();
  ASSERT_NE(f, nullptr);
  f->state = FLOW_MISSION_CATEGORY;
  CloseSheet(f->page, 7);
  // The old page may still be up, or there may be none, while the frame changes over, so the wait
  // looks at the background and not just for a page.
  for (int i = 0; i < 60 && (f->page == nullptr || f->page->background != 25933); ++i) Frame();
  ASSERT_NE(f->page, nullptr);
  ASSERT_EQ(f->page->background, 25933);
  // Category 2 (the fourth hot-spot): the page again, now with the list.
  Sheet* categories = f->page;
  // This pointer and the page's are good only until the click. The page closes and a new one is
  // built, so f->page is read again afterwards.
  HotSpot* patrols = Spots(categories)[3];
  ASSERT_TRUE(patrols->active);
  patrols->activate(categories, patrols);
  auto listTab = [&] { return dynamic_cast<BuiltInMissionTabSheet*>(f->tab); };
  for (int i = 0; i < 60 && listTab() == nullptr; ++i) Frame();
  ASSERT_NE(listTab(), nullptr);
  EXPECT_EQ(MissionRec.I16(MR_MISSIONCATEGORY), 2);
  ASSERT_NE(f->page, nullptr);
  EXPECT_EQ(f->page->background, 25933);
  std::vector<SheetItem*> rows;
  // The rows are found by their callback, which keeps this test free of their place in the tab's
  // list.
  for (SheetItem* i : Drawn(listTab()))
    if (i->activate == PickMissionRow) rows.push_back(i);
  ASSERT_EQ(rows.size(), 4u);
  rows[2]->activate(listTab(), rows[2]);
  Frame();
  EXPECT_EQ(MissionEntryOf(MissionRec.U32(MR_ENTRY)), BuiltInMissionTable[1][2][2]);
  EXPECT_EQ(MissionRec.U32(MR_DATE), date);
  EXPECT_EQ(listTab()->missionText, BuiltInMissionTable[1][2][2]->text);
}

TEST_F(MorePagesTest, TabsPrintOnlyInsideTheirWindow) {
  // The window the slide gives a tab: the whole tab area once it is in, a
  // strip at its bottom while it slides. The tabs' boxes reach past the area;
  // nothing of any tab may land outside the window.
  SetMode(GM_CAREER1);
  SetupMission(MissionRec, MissionEntries[MissionTable1[0]]);
  // Twelve pilots in three flights, so that the squadron list is long enough to put the window's
  // edges to the test.
  MissionRec.Set16(MR_FLIGHTSIZES + 0, 4);
  MissionRec.Set16(MR_FLIGHTSIZES + 2, 4);
  MissionRec.Set16(MR_FLIGHTSIZES + 4, 4);
  MissionRec.Set16(MR_FLIGHTSTRIDE, 4);
  MissionRec.Set16(MR_MISSIONCATEGORY, 2);
  MissionRec.Set32(MR_NEWSSET, 1u << 4);
  CurrentNewsItem = 4;
  // The area is stored as x, y, width, height, while LogicalRect takes x, width, y, height, hence
  // the crossed indices below.
  const std::int16_t* area = HOME_TAB_AREA;
  struct Case {
    const char* what;
    LogicalRect rect;
    // Whether ink is required in this window. The sliding strip is only 2400 units high, 60
    // pixels, and a tab may have nothing there.
    bool inked;
  } windows[] = {
      {"in", {area[0], area[2], area[1], area[3]}, true},
      {"sliding", {area[0], area[2], area[1] + area[3] - 2400, 2400}, false},
  };
  // (The news tab's boxes begin above the area in these modes: a short item
  // may show nothing at all.)
  struct Tab {
    const char* what;
    Sheet* (*build)();
    bool inked;
  } tabs[] = {{"squadron", SquadronTab, true}, {"news", NewsTab, false}, {"missions", BuiltInMissionTab, true}};
  for (const Case& c : windows)
    for (const Tab& t : tabs) {
      SCOPED_TRACE(testing::Message() << t.what << " tab, " << c.what);
      Sheet* tab = t.build();
      WindowNode window;
      MakeWindow(window, screen, c.rect, 1);
      tab->window = &window;
      std::fill(frame.begin(), frame.end(), 0xFF);
      DrawItems(tab);
      int inside = 0, outside = 0;
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
          if (frame[y * 640 + x] == 0xFF) continue;
          // The window's fields are in pixels, like the loop's x and y. The right and bottom edges
          // are exclusive.
          const bool in = x >= window.x && x < window.x + window.width && y >= window.y && y < window.y + window.height;
          (in ? inside : outside) += 1;
        }
      // Ink inside is asked for only where both the window and the tab promise it; that none falls
      // outside is asked of every pair.
      if (c.inked && t.inked) {
        EXPECT_GT(inside, 0);
      }
      EXPECT_EQ(outside, 0);
      FreeWindow(window);
      delete tab;
    }
}

}  // namespace
