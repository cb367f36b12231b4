// The home frame's home page, mission tab, game menu page and tab on the
// sample data set's texts, in a 640 x 480 x 8 screen in memory: the hot-spots
// by game mode and their states, the mission-choice steps with the variant
// the selector names, and what the tabs print.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bfields/bfreader.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/settings.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/homeframe.h"
#include "ui/career/homepages.h"
#include "ui/career/hotspotpage.h"
#include "ui/datafixture.h"

namespace {

// What the tabs printed, in order.
struct Printed {
  // All four are in logical units, as the tab passed them, before any clipping or conversion to
  // pixels.
  std::int32_t x, y, w, h;
  std::uint16_t flags;
  std::string text;
};
// Watch appends to this list and SetUp empties it. Tests that draw several times clear it before
// each draw, so that index 0 is the line under test.
std::vector<Printed> printed;

// Installed by SetUp as the tab print observer. A line arrives either as a plain string in
// outside, which wins when it is not null, or as a text reference resolved here. The text is
// copied into a std::string at once, so a buffer that changes later does not alter the record.
void Watch(Sheet*, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags, TextRef text,
           const char* outside) {
  printed.push_back({x, y, w, h, flags, outside != nullptr ? std::string(outside) : TextNow(text)});
}

// The recolourings the forms layer asked for: the colour of each.
std::vector<int> remaps;
// Stands in for the forms layer's remapRect hook. It notes the colour and touches no pixels, so
// the tests check which shade was asked for and not how it looks.
void RemapHook(WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint8_t colour) {
  remaps.push_back(colour);
}

// The flow state each closing child left in the frame's state byte.
std::uint8_t frameState = 0;
// One entry per closed child, so the length shows how many closes there were as well as what state
// each one left.
std::vector<int> closedWith;
// Reads frameState at the moment of the close. A hot-spot that closed the page before storing its
// state would therefore be recorded with the 0xEE mark from SetUp.
void RecordClose(Sheet*, Sheet*) { closedWith.push_back(frameState); }

// Follows link1 from the head of the drawn list. The tests address items by their index here, so
// the order in which a page or tab adds its items is part of what they check.
std::vector<SheetItem*> Drawn(Sheet* s) {
  std::vector<SheetItem*> items;
  for (SheetItem* it = s->drawn; it != nullptr; it = it->link1) items.push_back(it);
  return items;
}
// The focusable items form a second list through the same items, chained by link2. Membership is
// by identity, not by position or content.
bool Focusable(Sheet* s, SheetItem* item) {
  for (SheetItem* it = s->focusable; it != nullptr; it = it->link2)
    if (it == item) return true;
  return false;
}

// A hot-spot as a table gives it: rectangle, active, the state it stores.
struct Spot {
  // Logical units relative to the page, 40 to a pixel in the 640 x 480 mode: 3720 x 3640 is 93 x
  // 91 pixels.
  std::int16_t x, y, w, h;
  bool active;
  // Compared only for an active spot that is not a choice step. For an inactive one the value is
  // just a label of which spot it is.
  int flow;
};
constexpr int kStep = -1;  // a choice step: stores 6 and stays

// Puts the shared globals (game mode, mission record, mission table, preview texts) into a known
// state around each test. The tests then build pages either loose, to call their handlers
// directly, or under a frame, to go through the forms layer.
class HomePagesTest : public UIDataTest {
 protected:
  // Also called in the middle of tests, after TearDown, where each case needs a fresh set of
  // sheets and an empty close log.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("homepages", 0));
    CurrentFormsHooks().remapRect = RemapHook;
    SetTabPrintObserver(Watch);
    printed.clear();
    remaps.clear();
    closedWith.clear();
    // The mission table is a global that the tests write to (pictures, texts, start lists). The
    // whole table is copied so that TearDown can undo any of it.
    std::memcpy(savedEntries, MissionEntries, sizeof savedEntries);
    GameMode = GM_CAREER0;
    // The record is filled from the template of mode 0 and stays so when a test changes GameMode
    // later. That is why the expected backgrounds are read back from the record instead of being
    // written out by mode.
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    PageLeftFlag = 0;
    ClearPreviewTexts();
    // A mark that shows whether a state was stored: a test that finds 0xEE afterwards knows
    // nothing wrote to the byte.
    frameState = 0xEE;
  }
  void TearDown() override {
    SetTabPrintObserver(nullptr);
    std::memcpy(MissionEntries, savedEntries, sizeof savedEntries);
    GameMode = GM_CAREER0;
    ClearPreviewTexts();
    CloseData();
  }

  // The page is not attached to any frame and the caller owns it. No forms pass runs for it, so
  // tests on such a page call draw and activate themselves.
  std::unique_ptr<Sheet> Home() {
    return std::unique_ptr<Sheet>(HomePage({HOME_PAGE_X, HOME_PAGE_Y}, &screen, &frameState));
  }
  // A tab drawn straight into the screen, in the tabs' font of the modes
  // other than 0, 3 and 8.
  std::unique_ptr<Sheet> Tab(SheetBuilder builder) {
    // The builder takes no window, so the tab gets one here before anything can be drawn. The font
    // goes into the same window; the metrics SetFont returns are not needed.
    std::unique_ptr<Sheet> tab(builder());
    tab->window = &screen;
    std::int16_t advance, top, height;
    SetFont(screen, 26126, &advance, &top, &height);
    return tab;
  }
  // Sets both halves a page depends on: the picture in the table's entry and the record's
  // reference to that entry. The picture also decides whether mode 0 offers its choice steps:
  // 25935 does, 25937 does not.
  void UseEntry(int index, std::uint16_t picture) {
    MissionEntries[index].picture = picture;
    MissionRec.Set32(MR_ENTRY, MissionEntryRef(&MissionEntries[index]));
  }
  // The page under a root sheet that stands for the frame, attached by the forms layer.
  Sheet* InFrame(Sheet* page) {
    // This local name hides the pixel buffer called frame that the strip test reads. The sheet is
    // made with new and handed to the forms layer; no test deletes it.
    auto* frame = new Sheet;
    frame->window = &screen;
    // Set before the page is attached, so that no close of the page can go unrecorded.
    frame->childClosed = RecordClose;
    AttachChildSheet(nullptr, frame, screen);
    ChildSheet(frame, page);
    Frame();
    Frame();
    return frame;
  }
  // The player's choice of the hot-spot at a point of the page (logical
  // units relative to the page), through the forms layer: the hot-spot takes
  // the focus and the Return key activates it. The pointer stands where no
  // item is.
  void ChoosePage(Sheet* page, std::int32_t x, std::int32_t y) {
    SheetItem* chosen = nullptr;
    // The loop does not stop at the first hit, so where items overlap the one latest in the drawn
    // list is taken.
    for (SheetItem* it : Drawn(page))
      if (ItemContains(it, {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)})) chosen = it;
    // A failed assertion here leaves this helper only; the calling test goes on to its own checks.
    ASSERT_NE(chosen, nullptr);
    *MousePosition() = {0, 19000};
    // The focus is requested for dark hot-spots too. Those cases then check that Return has no
    // effect on them.
    SetFocusItem(page, chosen);
    PostInputEvent(KeyTests, {0x1C, 0, KEYHIT});
    // The key is only posted above. It is handled, and a close it asks for carried out, while
    // Frame runs, so the test lets two passes go by before looking at the result.
    Frame();
    Frame();
  }
  // Compares the page's items with the table one by one, in drawn order. focusIndex names the item
  // that must have the focus and is ignored when the table is empty.
  void ExpectSpots(Sheet* page, const std::vector<Spot>& spots, std::size_t focusIndex) {
    const std::vector<SheetItem*> items = Drawn(page);
    // Must stop the helper on a mismatch, since the loop below indexes items by the table's
    // positions.
    ASSERT_EQ(items.size(), spots.size());
    for (std::size_t i = 0; i < spots.size(); ++i) {
      SCOPED_TRACE(i);
      auto* spot = static_cast<HotSpot*>(items[i]);
      const Spot& e = spots[i];
      EXPECT_EQ(spot->x, e.x);
      EXPECT_EQ(spot->y, e.y);
      EXPECT_EQ(spot->width, e.w);
      EXPECT_EQ(spot->height, e.h);
      EXPECT_EQ(spot->active, e.active);
      // Being active has to agree in three places: the flag, membership of the focusable list and
      // the presence of a handler. An inactive spot must have none of them.
      EXPECT_EQ(Focusable(page, spot), e.active);
      EXPECT_EQ(spot->activate != nullptr, e.active);
      // A choice step has a handler of its own, so all that is asked of it is that one exists.
      if (e.active && e.flow != kStep) {
        EXPECT_EQ(spot->activate, StoreFlowAndClose);
        EXPECT_EQ(spot->flow, e.flow);
      }
    }
    if (!spots.empty()) {
      EXPECT_EQ(page->focus, items[focusIndex]);
    } else {
      EXPECT_EQ(page->focus, nullptr);
    }
  }

  MissionEntry savedEntries[MISSIONENTRY_COUNT];
};

// ---------------------------------------------------------------------------
// The home page.

TEST_F(HomePagesTest, HotSpotsByGameMode) {
  // The layouts of the three groups of game modes; news available or not.
  const std::vector<Spot> first = {
      {0, 0, 400, 400, true, FLOW_INTERLUDE},        {560, 400, 3720, 3640, true, FLOW_TAKEOFF},
      {400, 4600, 720, 1440, true, kStep},           {1520, 4600, 720, 1440, true, kStep},
      {2920, 4560, 1480, 1920, true, FLOW_SQUADRON}, {360, 6680, 2200, 1720, true, FLOW_SAVE},
      {3280, 7040, 840, 1200, false, FLOW_NEWS},     {600, 8800, 1600, 1640, true, FLOW_MAP},
      {3000, 9120, 1440, 1280, true, FLOW_GAME_MENU}};
  // Indices 2 and 3 are the two choice steps. They stay on the page, drawn but inactive, so the
  // item count does not change.
  std::vector<Spot> firstNoChoice = first;
  firstNoChoice[2].active = firstNoChoice[3].active = false;
  const std::vector<Spot> second = {{0, 0, 400, 400, true, FLOW_INTERLUDE},
                                    {560, 400, 3720, 3640, true, FLOW_TAKEOFF},
                                    {600, 4440, 1440, 1840, true, FLOW_MISSION_CATEGORY},
                                    {2920, 4560, 1480, 1920, true, FLOW_SQUADRON},
                                    {360, 6680, 2200, 1720, true, FLOW_SAVE},
                                    {3280, 7040, 840, 1200, false, FLOW_NEWS},
                                    {600, 8800, 1600, 1640, true, FLOW_MAP},
                                    {3000, 9120, 1440, 1280, true, FLOW_GAME_MENU}};
  // Index 2 is the mission category spot, which needs a career progress of at least 1.
  std::vector<Spot> secondLocked = second;
  secondLocked[2].active = false;
  const std::vector<Spot> third = {
      {0, 0, 400, 400, true, FLOW_INTERLUDE},        {560, 400, 3720, 3640, true, FLOW_TAKEOFF},
      {360, 4440, 2200, 1720, true, FLOW_SAVE},      {2920, 4560, 1480, 1920, true, FLOW_SQUADRON},
      {600, 6680, 1600, 1640, true, FLOW_MAP},       {3280, 7040, 840, 1200, false, FLOW_NEWS},
      {3000, 9120, 1440, 1280, true, FLOW_GAME_MENU}};
  // Index 4 is the map. At 2000 high it reaches from 6680 to 8680 instead of 8320.
  std::vector<Spot> thirdTall = third;
  thirdTall[4].h = 2000;

  // The news spot has index 6 in the first layout and 5 in the other two, which have one spot
  // fewer before it.
  std::vector<Spot> firstNews = first, secondNews = second, thirdNews = third;
  firstNews[6].active = secondNews[5].active = thirdNews[5].active = true;

  struct Case {
    const char* name;
    std::uint8_t mode;
    std::uint16_t picture;
    std::uint8_t progress;
    const std::vector<Spot>* spots;
    // Last and defaulted, so that rows without news can leave it out.
    std::uint32_t news = 0;
  } cases[] = {
      {"mode 0", 0, 25935, 0, &first},
      {"mode 0 with news", 0, 25935, 0, &firstNews, 1u << 5},
      {"mode 1 with news", 1, 25935, 1, &secondNews, 1u << 28},
      {"mode 2 with news", 2, 25935, 0, &thirdNews, 1u << 2},
      {"mode 2 with a news bit that has no text", 2, 25935, 0, &third, 1u << 25},
      {"mode 0, entry without choice", 0, 25937, 0, &firstNoChoice},
      // The steps walk the first career's table: a campaign's entry (picture
      // 0, as the loader leaves it) or any other has none.
      {"mode 8, campaign entry", 8, 0, 0, &firstNoChoice},
      {"mode 8, an entry with a choice picture", 8, 25935, 0, &firstNoChoice},
      {"mode 1, progress 0", 1, 25935, 0, &secondLocked},
      {"mode 1, progress 1", 1, 25935, 1, &second},
      {"mode 1, progress 4", 1, 25935, 4, &second},
      {"mode 1, progress 255 (signed: -1)", 1, 25935, 255, &secondLocked},
      {"mode 2", 2, 25935, 0, &third},
      {"mode 3, the taller map", 3, 25935, 0, &thirdTall},
      {"mode 9", 9, 25935, 0, &third},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameMode = c.mode;
    UseEntry(0, c.picture);
    MissionRec.Set8(MR_CAREERPROGRESS, c.progress);
    MissionRec.Set32(MR_NEWSSET, c.news);
    // Built after the mode, entry, progress and news are set, because the builder settles the
    // layout and the active spots from them.
    std::unique_ptr<Sheet> page = Home();
    // Take-off is item 1 in all three layouts and has the focus when the page opens.
    ExpectSpots(page.get(), *c.spots, 1);
    EXPECT_EQ(page->x, HOME_PAGE_X);
    EXPECT_EQ(page->width, HOTSPOT_PAGE_WIDTH);
    EXPECT_EQ(page->height, HOTSPOT_PAGE_HEIGHT);
    EXPECT_EQ(page->background, MissionRec.U16(MR_PICTURE_HOMEPAGE));
  }
  // These modes have no home page layout: the page is still built, but with no items and no focus.
  for (std::uint8_t mode : {4, 5, 6, 7, 10}) {
    SCOPED_TRACE(static_cast<int>(mode));
    GameMode = mode;
    std::unique_ptr<Sheet> page = Home();
    ExpectSpots(page.get(), {}, 0);
  }
}

TEST_F(HomePagesTest, PageWindowHasItsOriginAtThePageCorner) {
  std::unique_ptr<Sheet> page = Home();
  ASSERT_NE(page->window, nullptr);
  EXPECT_NE(page->window, &screen);
  // The window's own coordinates start at 0, 0. Where the page lies on the screen is carried by
  // the origin pointer alone, so page items can be drawn in page-relative units.
  EXPECT_EQ(page->window->x, 0);
  EXPECT_EQ(page->window->y, 0);
  EXPECT_EQ(page->window->width, HOTSPOT_PAGE_WIDTH / 40);
  EXPECT_EQ(page->window->height, HOTSPOT_PAGE_HEIGHT / 40);
  // The page's (0, 0) is the screen's pixel (517, 0).
  EXPECT_EQ(page->window->origin, screen.origin + HOME_PAGE_X / 40);
}

TEST_F(HomePagesTest, ActiveHotSpotsAreDarkUnlessThePageHasTheInput) {
  UseEntry(0, 25937);  // the choice steps are inert
  std::unique_ptr<Sheet> page = Home();
  std::vector<SheetItem*> items = Drawn(page.get());
  SheetItem* takeOff = items[1];
  SheetItem* inert = items[2];
  // Stands for whichever other sheet has the input; nothing but its address matters.
  Sheet other;
  struct Case {
    Sheet* current;
    SheetItem* item;
    // The expected colours, not the global list of the same name. Only an active spot on the
    // current sheet draws with no recolouring; the other three combinations ask for 48.
    std::vector<int> remaps;
  } cases[] = {{page.get(), takeOff, {}}, {&other, takeOff, {48}}, {page.get(), inert, {48}}, {&other, inert, {48}}};
  for (const Case& c : cases) {
    remaps.clear();
    Launch.current = c.current;
    c.item->draw(page.get(), c.item);
    EXPECT_EQ(remaps, c.remaps);
  }
  remaps.clear();
  takeOff->drawSelected(page.get(), takeOff);
  EXPECT_EQ(remaps, std::vector<int>{16});
  // Launch.current points at a sheet on this test's stack, so it must be cleared before that sheet
  // goes away.
  Launch.current = nullptr;
}

TEST_F(HomePagesTest, HotSpotsStoreTheirStateAndClose) {
  // Through the forms layer: a hot-spot that leads on stores its state and
  // the page closes; a dark one does nothing.
  struct Case {
    // The points also tell the layouts apart. At 1000, 7000 mode 0 has the save spot and mode 2
    // the map; 1000, 8500 in mode 3 lies on the map only because of its extra height, since a map
    // of 1640 would end at 8320.
    std::uint8_t mode;
    std::uint8_t progress;
    std::int16_t x, y;
    int closed;  // the state the closing page left, or -1: the page stays
  } cases[] = {
      {0, 0, 100, 100, FLOW_INTERLUDE}, {0, 0, 2000, 2000, FLOW_TAKEOFF}, {0, 0, 3500, 5000, FLOW_SQUADRON},
      {0, 0, 1000, 7000, FLOW_SAVE},    {0, 0, 1000, 9500, FLOW_MAP},     {0, 0, 3500, 9500, FLOW_GAME_MENU},
      {0, 0, 3500, 7500, -1},           {1, 0, 1000, 5000, -1},           {1, 1, 1000, 5000, FLOW_MISSION_CATEGORY},
      {3, 0, 1000, 8500, FLOW_MAP},     {2, 0, 1000, 7000, FLOW_MAP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " at " << c.x << ", " << c.y);
    TearDown();
    SetUp();
    GameMode = c.mode;
    UseEntry(0, 25935);
    MissionRec.Set8(MR_CAREERPROGRESS, c.progress);
    // Held by a plain pointer because the page is handed to the frame. After a close it is not
    // followed again; the checks look at frame->child.
    Sheet* page = HomePage({HOME_PAGE_X, HOME_PAGE_Y}, &screen, &frameState);
    Sheet* frame = InFrame(page);
    ChoosePage(page, c.x, c.y);
    if (c.closed < 0) {
      EXPECT_TRUE(closedWith.empty());
      EXPECT_EQ(frame->child, page);
      EXPECT_EQ(frameState, 0xEE);
    } else {
      // Comparing the whole list demands exactly one close, with the state already stored when it
      // came.
      EXPECT_EQ(closedWith, std::vector<int>{c.closed});
      EXPECT_EQ(frame->child, nullptr);
    }
  }
}

// ---------------------------------------------------------------------------
// The first career's mission choice.

class MissionChoiceTest : public HomePagesTest {
 protected:
  void SetUp() override {
    HomePagesTest::SetUp();
    // Position 1's three rows: each entry with its own list of variants
    // (three, two, and none).
    for (int choice = 0; choice < 3; ++choice) {
      // The lookup gives a const entry, but it lies in the writable global table, which the base
      // class puts back in TearDown.
      entry[choice] = const_cast<MissionEntry*>(MissionEntryFor(GM_CAREER0, 1, choice));
      ASSERT_NE(entry[choice], nullptr);
      // With this picture the choice steps are live for all three rows, so a step can follow
      // another whatever row it landed on.
      entry[choice]->picture = 25935;
    }
    entry[0]->startList = 2;  // two variants: positions 3 and 4
    entry[1]->startList = 0;  // none
    entry[2]->startList = 1;  // three: positions 0, 1 and 2
    MissionRec.Set16(MR_CAREERPOSITION, 1);
    MissionRec.Set32(MR_ENTRY, MissionEntryRef(entry[0]));
  }
  // The set-up variant as the record holds it.
  MissionStartPosition Variant() const {
    // The record keeps the three coordinates as consecutive 32-bit words, read unsigned and turned
    // back into signed values here.
    return {static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT)),
            static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT + 4)),
            static_cast<std::int32_t>(MissionRec.U32(MR_SETUPVARIANT + 8))};
  }
  // A position is an index into MissionStartPositions; a negative one stands for a variant that
  // must be all zero.
  void ExpectVariant(int position) {
    const MissionStartPosition v = Variant();
    if (position < 0) {
      EXPECT_EQ(v.x, 0);
      EXPECT_EQ(v.y, 0);
      EXPECT_EQ(v.z, 0);
      return;
    }
    EXPECT_EQ(v.x, MissionStartPositions[position].x);
    EXPECT_EQ(v.y, MissionStartPositions[position].y);
    EXPECT_EQ(v.z, MissionStartPositions[position].z);
  }
  // Calls the handler directly, without focus or key. It does not test for a missing handler, so
  // the record's entry must have a choice picture when the page is built.
  void Step(Sheet* page, int which) {  // 2 previous, 3 next
    SheetItem* item = Drawn(page)[static_cast<std::size_t>(which)];
    item->activate(page, item);
  }
  MissionEntry* entry[3] = {};
};

TEST_F(MissionChoiceTest, StepsWrapBothWaysAndTakeTheVariantTheSelectorNames) {
  struct Case {
    int from;
    int which;  // 2 previous, 3 next
    // Signed, and reduced to an index that is never negative. The C++ remainder of -5 by 3 is -2;
    // the expected index is -2 + 3 = 1, which in the list {0, 1, 2} is position 1.
    std::int16_t selector;
    int choice;    // after the step
    int position;  // the start position the variant copies, -1 zero
  } cases[] = {
      {0, 2, 4, 2, 1},   // 0 back to 2; three variants, 4 mod 3 = 1: list {0, 1, 2}
      {2, 3, 4, 0, 3},   // 2 on to 0; two variants, 4 mod 2 = 0: list {3, 4}
      {0, 3, 4, 1, -1},  // 0 on to 1; no variants: zero
      {1, 2, 5, 0, 4},   // 1 back to 0; 5 mod 2 = 1
      {1, 3, -5, 2, 1},  // a negative selector: -5 mod 3 taken as 1
      {1, 2, -5, 0, 4},  // -5 mod 2 taken as 1
      {1, 3, -3, 2, 0},  // -3 mod 3 = 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from << (c.which == 2 ? " back" : " on") << ", selector "
                                      << c.selector);
    MissionRec.Set16(MR_MISSIONCHOICE, static_cast<std::uint32_t>(c.from));
    // Negative selectors go in as their 16-bit pattern, -5 as 0xFFFB, and are read back signed
    // below.
    MissionRec.Set16(MR_VARIANTSELECTOR, static_cast<std::uint16_t>(c.selector));
    // A variant left by the entry before.
    MissionRec.Set32(MR_SETUPVARIANT, 0x12345678);
    frameState = 0xEE;
    std::unique_ptr<Sheet> page = Home();
    Step(page.get(), c.which);
    EXPECT_EQ(MissionRec.I16(MR_MISSIONCHOICE), c.choice);
    // A step must keep the choice, the entry reference, the date and the variant in agreement,
    // because the record stores each of them separately.
    EXPECT_EQ(MissionRec.U32(MR_ENTRY), MissionEntryRef(entry[c.choice]));
    const std::uint32_t date = entry[c.choice]->date;
    EXPECT_EQ(MissionRec.U32(MR_DATE), date);
    ExpectVariant(c.position);
    // The tab code of the mission tab; the page stays open.
    EXPECT_EQ(frameState, FLOW_HOME);
    EXPECT_EQ(Launch.pendingClose, nullptr);
    // The selector is reduced on the fly and not written back, so the next entry can apply it to a
    // list of another length.
    EXPECT_EQ(MissionRec.I16(MR_VARIANTSELECTOR), c.selector);
  }
}

TEST_F(MissionChoiceTest, ValuesFromASavedGameStayInsideTheTable) {
  struct Case {
    // The range is applied to the stepped value, not to the saved one. Clamping 7 to 2 first would
    // make a step back give 1, but 2 is expected; a step on gives 8, which wraps to 0.
    std::int16_t position, choice;
    int which;
    int expectPosition, expectChoice;
  } cases[] = {
      {1, 7, 3, 1, 0},     // a choice past the three comes back to the first
      {1, 7, 2, 1, 2},     // and stepping back from it to the last
      {1, -4, 2, 1, 2},    // below zero
      {300, 0, 3, 20, 1},  // a position past the table: its last row
      {-2, 1, 3, 0, 2},    // before it: the first row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.position << " / " << c.choice);
    MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(c.position));
    MissionRec.Set16(MR_MISSIONCHOICE, static_cast<std::uint16_t>(c.choice));
    // The case before left the record at another row's entry. Going back to entry 0 makes sure the
    // page is built with live steps.
    MissionRec.Set32(MR_ENTRY, MissionEntryRef(entry[0]));
    std::unique_ptr<Sheet> page = Home();
    Step(page.get(), c.which);
    EXPECT_EQ(MissionRec.I16(MR_MISSIONCHOICE), c.expectChoice);
    EXPECT_EQ(MissionRec.U32(MR_ENTRY), MissionEntryRef(MissionEntryFor(GM_CAREER0, c.expectPosition, c.expectChoice)));
    // The record's own position is left as it was.
    EXPECT_EQ(MissionRec.I16(MR_CAREERPOSITION), c.position);
  }
}

TEST_F(MissionChoiceTest, AStepKeepsThePageAndAsksForTheMissionTab) {
  MissionRec.Set16(MR_MISSIONCHOICE, 0);
  Sheet* page = HomePage({HOME_PAGE_X, HOME_PAGE_Y}, &screen, &frameState);
  Sheet* frame = InFrame(page);
  // The next step covers x from 1520 to 2240 and y from 4600 to 6040, so this point is well inside
  // it.
  ChoosePage(page, 1800, 5200);  // next
  EXPECT_EQ(frameState, FLOW_HOME);
  EXPECT_TRUE(closedWith.empty());
  EXPECT_EQ(frame->child, page);
  EXPECT_EQ(MissionRec.I16(MR_MISSIONCHOICE), 1);
}

TEST_F(MissionChoiceTest, VariantBySelectorWithoutEntryOrVariants) {
  // Something other than zero, so that the check proves the variant was cleared and not merely
  // never set.
  MissionRec.Set32(MR_SETUPVARIANT, 77);
  MissionRec.Set32(MR_ENTRY, 0);
  TakeVariantBySelector(MissionRec);
  ExpectVariant(-1);
  MissionRec.Set32(MR_SETUPVARIANT, 77);
  MissionRec.Set32(MR_ENTRY, MissionEntryRef(entry[1]));  // count 0
  // With no variants there is nothing to divide by, so the empty list has to be dealt with before
  // the selector is reduced.
  MissionRec.Set16(MR_VARIANTSELECTOR, static_cast<std::uint16_t>(-5));
  TakeVariantBySelector(MissionRec);
  ExpectVariant(-1);
}

// ---------------------------------------------------------------------------
// The mission tab.

TEST_F(HomePagesTest, MissionTabItemsAndBackgroundByMode) {
  UseEntry(0, 25935);
  struct Case {
    std::uint8_t mode;
    std::uint16_t background;  // 0: the record's tab picture
    // Modes 0 and 8 share one arrangement and the other careers and campaigns another, with the
    // title further right and a wider text box.
    std::int16_t titleX, textW;
  } cases[] = {{0, 25935, 0, 13560}, {8, 25935, 0, 13560}, {1, 0, 3640, 16480}, {3, 0, 3640, 16480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    GameMode = c.mode;
    std::unique_ptr<Sheet> tab(MissionTab());
    EXPECT_EQ(tab->background, c.background != 0 ? c.background : MissionRec.U16(MR_PICTURE_TAB));
    EXPECT_EQ(tab->parentClosed, CloseTabWithParent);
    // A tab offers nothing to focus; it is there to be read.
    EXPECT_EQ(tab->focusable, nullptr);
    const std::vector<SheetItem*> items = Drawn(tab.get());
    // The order is title, date, time, wind, weather, mission text. The tests below pick their line
    // by this index.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0]->x, c.titleX);
    EXPECT_EQ(items[5]->width, c.textW);
    // Date and wind share a row, and so do time and weather.
    EXPECT_EQ(items[1]->y, items[3]->y);
    EXPECT_EQ(items[2]->y, items[4]->y);
  }
}

TEST_F(HomePagesTest, WindLine) {
  GameMode = GM_CAREER1;
  // The direction is a 16-bit circle cut into eight parts of 0x2000 without rounding: 0xDFFF still
  // falls in part 6 and 0xE000 begins part 7.
  const std::string west = ListText(LIST_WIND, 6), northWest = ListText(LIST_WIND, 7);
  struct Case {
    std::int16_t speed;
    std::uint16_t direction;
    // The speed shown is speed * 100 / divisor: 30 with 50 gives 60, and 40 with 1000 gives 4,
    // padded to two places. The calm text depends on the stored speed, not the converted one, as
    // that 4 is still printed as a wind.
    std::uint16_t divisor;
    std::string text;
  } cases[] = {
      {21, 0xE000, 100, "Hardly a breath of wind"},
      {22, 0xDFFF, 100, "Wind of 22 miles an hour from the " + west},
      {22, 0xE000, 100, "Wind of 22 miles an hour from the " + northWest},
      {22, 0xFFFF, 100, "Wind of 22 miles an hour from the " + northWest},
      {30, 0x0000, 50, "Wind of 60 miles an hour from the " + ListText(LIST_WIND, 0)},
      {40, 0x2000, 1000, "Wind of  4 miles an hour from the " + ListText(LIST_WIND, 1)},
      {35, 0x4000, 0, "Wind of 35 miles an hour from the " + ListText(LIST_WIND, 2)},       // unconverted
      {35, 0x4000, 0xFFFB, "Wind of 35 miles an hour from the " + ListText(LIST_WIND, 2)},  // -5: unconverted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MissionRec.Set16(MR_WIND2, static_cast<std::uint16_t>(c.speed));
    MissionRec.Set16(MR_WINDHEADING, c.direction);
    // The divisor comes from the player's locale settings. It is read as signed, and zero or less
    // leaves the speed unconverted.
    Settings.locale[1] = c.divisor;
    std::unique_ptr<Sheet> tab = Tab(MissionTab);
    SheetItem* wind = Drawn(tab.get())[3];
    printed.clear();
    wind->draw(tab.get(), wind);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].text, c.text);
    EXPECT_EQ(printed[0].flags, 0x8000);
    EXPECT_EQ(printed[0].x, wind->x);
    EXPECT_EQ(printed[0].y, wind->y);
  }
}

TEST_F(HomePagesTest, WeatherLine) {
  GameMode = GM_CAREER2;
  for (int weather = 0; weather < 5; ++weather) {
    MissionRec.Set16(MR_WEATHER, static_cast<std::uint16_t>(weather));
    std::unique_ptr<Sheet> tab = Tab(MissionTab);
    SheetItem* item = Drawn(tab.get())[4];
    printed.clear();
    item->draw(tab.get(), item);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].text, "Weather: " + ListText(LIST_WEATHER, weather));
  }
}

TEST_F(HomePagesTest, TitleLine) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    // A saved choice outside the list is clamped here, 9 to 2 and -3 to 0, whereas a step on the
    // home page wraps.
    std::int16_t choice;
    const char* title;  // the battlefield title buffer
    std::int16_t mapWord;
    std::string text;  // empty: nothing printed
  } cases[] = {
      {"mode 0 by the choice", 0, 1, "", 0, ListText(LIST_CRCCAMPAREA, 1)},
      {"mode 1", 1, 0, "", 0, ListText(LIST_HATCAMPAREA, 0)},
      {"mode 2", 2, 2, "", 0, ListText(LIST_SOCAMPAREA, 2)},
      {"mode 3", 3, 1, "", 0, ListText(LIST_TANKCAMPAREA, 1)},
      {"a saved choice past the list", 0, 9, "", 0, ListText(LIST_CRCCAMPAREA, 2)},
      {"a saved choice below it", 1, -3, "", 0, ListText(LIST_HATCAMPAREA, 0)},
      {"campaign with a title", 8, 0, "Over the Marne", 1, "Over the Marne"},
      {"campaign without, map 1", 9, 0, "", 1, "The Somme"},
      {"campaign without, map 0", 8, 0, "", 0, "Verdun"},
      {"mode 5", 5, 0, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameMode = c.mode;
    MissionRec.Set16(MR_MISSIONCHOICE, static_cast<std::uint16_t>(c.choice));
    MissionRec.Set16(MR_MAPWORD, static_cast<std::uint16_t>(c.mapWord));
    // strncpy fills the rest of the buffer with zeros, so nothing of the previous case's title
    // remains.
    std::strncpy(BFPreview.title, c.title, sizeof BFPreview.title);
    std::unique_ptr<Sheet> tab = Tab(MissionTab);
    // The tab keeps the choice it was built with.
    MissionRec.Set16(MR_MISSIONCHOICE, static_cast<std::uint16_t>(c.choice + 1));
    SheetItem* title = Drawn(tab.get())[0];
    printed.clear();
    title->draw(tab.get(), title);
    if (c.text.empty()) {
      EXPECT_TRUE(printed.empty());
      continue;
    }
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].text, c.text);
    EXPECT_EQ(printed[0].flags, 0x8010);
  }
}

TEST_F(HomePagesTest, ATitleThatFillsItsBufferIsPrintedToItsEnd) {
  GameMode = GM_CAMPAIGN9;
  // Leaves no terminating zero in the buffer, so the length must be bounded by the buffer's size.
  std::memset(BFPreview.title, 'A', sizeof BFPreview.title);
  std::unique_ptr<Sheet> tab = Tab(MissionTab);
  SheetItem* title = Drawn(tab.get())[0];
  title->draw(tab.get(), title);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].text, std::string(sizeof BFPreview.title, 'A'));
}

TEST_F(HomePagesTest, MissionText) {
  UseEntry(0, 25935);
  // Gives the entry a known text, different from the campaign's comment, so the cases can tell
  // which source was used.
  MissionEntries[0].text = TEXT_PROCEEDMAP;
  std::strncpy(BFPreview.comment, "Hold the line at the river.", sizeof BFPreview.comment);
  const std::string proceed = TextNow(TEXT_PROCEEDMAP), ready = TextNow(TEXT_AIRCRAFTREADY);
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::uint8_t mapConfirmed;
    std::string text;
    std::int32_t x, y, w, h;
  } cases[] = {
      {"mode 0: the entry's text", 0, 0, proceed, 320, 4400, 12880, 8040},
      {"mode 8: the battlefield's comment", 8, 0, "Hold the line at the river.", 320, 4400, 12880, 8040},
      {"mode 1", 1, 1, proceed, 3760, 6400, 12000, 7360},
      {"mode 9", 9, 0, "Hold the line at the river.", 3760, 6400, 12000, 7360},
      {"mode 3 before the map", 3, 0, proceed, 3760, 6400, 12000, 7360},
      {"mode 3 once the map is confirmed", 3, 1, ready, 3760, 6400, 12000, 7360},
      {"mode 6", 6, 0, "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameMode = c.mode;
    // The flag matters in mode 3 alone among these cases: mode 1 has it set and still prints the
    // entry's text.
    PageLeftFlag = c.mapConfirmed;
    std::unique_ptr<Sheet> tab = Tab(MissionTab);
    SheetItem* text = Drawn(tab.get())[5];
    printed.clear();
    text->draw(tab.get(), text);
    if (c.text.empty()) {
      EXPECT_TRUE(printed.empty());
      continue;
    }
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].text, c.text);
    EXPECT_EQ(printed[0].flags, 0x8000);
    EXPECT_EQ(printed[0].x, c.x);
    EXPECT_EQ(printed[0].y, c.y);
    EXPECT_EQ(printed[0].w, c.w);
    EXPECT_EQ(printed[0].h, c.h);
  }
}

TEST_F(HomePagesTest, TabDrawnWholeIntoAWindowSmallerThanItsBoxes) {
  // As the slide shows it: a strip of the tab area; every line prints clipped
  // to it and nothing outside the strip changes.
  UseEntry(0, 25935);
  // Above the 22 at which the wind line starts to name speed and direction, so the longer text is
  // the one being clipped.
  MissionRec.Set16(MR_WIND2, 40);
  for (std::uint8_t mode : {0, 1, 2, 3, 8, 9}) {
    SCOPED_TRACE(static_cast<int>(mode));
    GameMode = mode;
    // Every pixel starts as 0xEE, so any other value afterwards is a pixel the tab wrote.
    std::fill(frame.begin(), frame.end(), 0xEE);
    WindowNode strip;
    MakeWindow(strip, screen, LogicalRect{3400, 16480, 4400, 1800}, 1);
    std::unique_ptr<Sheet> tab(MissionTab());
    tab->window = &strip;
    std::int16_t advance, top, height;
    SetFont(strip, 26126, &advance, &top, &height);
    DrawSheet(tab.get());
    FreeWindow(strip);
    int inside = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        // The strip in pixels, each logical value divided by 40: 3400, 16480, 4400 and 1800 give
        // 85, 412, 110 and 45.
        const bool inStrip = x >= 85 && x < 85 + 412 && y >= 110 && y < 110 + 45;
        if (inStrip) {
          inside += frame[y * 640 + x] != 0xEE;
        } else {
          ASSERT_EQ(frame[y * 640 + x], 0xEE) << x << ", " << y;
        }
      }
    // The careers print their lines and the mission text into the strip.
    if (mode != GM_CAMPAIGN8 && mode != GM_CAMPAIGN9) {
      EXPECT_GT(inside, 0);
    }
  }
}

// ---------------------------------------------------------------------------
// The game menu.

TEST_F(HomePagesTest, GameMenuHotSpots) {
  for (std::uint8_t mode : {0, 1, 3, 8, 9}) {
    SCOPED_TRACE(static_cast<int>(mode));
    GameMode = mode;
    std::unique_ptr<Sheet> page(GameMenuPage({HOME_PAGE_X, HOME_PAGE_Y}, &screen, &frameState));
    ExpectSpots(page.get(),
                {{2920, 8760, 1440, 1280, true, FLOW_HOME},
                 {760, 6200, 1160, 1360, true, FLOW_LOAD},
                 {2680, 6200, 1840, 1400, true, FLOW_SAVE_PREFS_QUIT},
                 {680, 8600, 1360, 1480, true, FLOW_NEW_MISSION}},
                0);
    EXPECT_EQ(page->background, MissionRec.U16(MR_PICTURE_GAMEMENUPAGE));
    // Drawn as the bare background whether or not the page has the input.
    remaps.clear();
    // Launch.current was not set to this page, yet no recolouring may be asked for, unlike on the
    // home page.
    for (SheetItem* it : Drawn(page.get())) it->draw(page.get(), it);
    EXPECT_TRUE(remaps.empty());
  }
}

TEST_F(HomePagesTest, GameMenuClicksStoreTheirStates) {
  struct Case {
    std::int16_t x, y;
    int state;
  } cases[] = {{3600, 9400, FLOW_HOME},
               {1300, 6800, FLOW_LOAD},
               {3600, 6900, FLOW_SAVE_PREFS_QUIT},
               {1300, 9300, FLOW_NEW_MISSION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // Each choice closes the page, so every case starts again with new sheets and an empty close
    // log.
    TearDown();
    SetUp();
    Sheet* page = GameMenuPage({HOME_PAGE_X, HOME_PAGE_Y}, &screen, &frameState);
    Sheet* frame = InFrame(page);
    ChoosePage(page, c.x, c.y);
    EXPECT_EQ(closedWith, std::vector<int>{c.state});
    EXPECT_EQ(frame->child, nullptr);
  }
}

TEST_F(HomePagesTest, GameMenuTab) {
  struct Case {
    std::uint8_t mode;
    std::int32_t titleX, titleY, textX, textY;
  } cases[] = {
      {0, 0, 120, 320, 2400}, {8, 0, 120, 320, 2400}, {1, 3640, 2800, 3400, 5440}, {3, 3640, 2800, 3400, 5440}};
  const std::string title = TextNow(TEXT_QUITOPTIONS), text = TextNow(TEXT_QUITCAMPAIGN);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    GameMode = c.mode;
    std::unique_ptr<Sheet> tab = Tab(GameMenuTab);
    EXPECT_EQ(tab->background, MissionRec.U16(MR_PICTURE_TAB));
    EXPECT_EQ(tab->parentClosed, CloseTabWithParent);
    EXPECT_EQ(tab->focusable, nullptr);
    printed.clear();
    for (SheetItem* it : Drawn(tab.get())) it->draw(tab.get(), it);
    // One print each for the title and the explanation, in that order; the checks below rely on
    // it.
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].text, title);
    EXPECT_EQ(printed[0].flags, 0x8010);
    EXPECT_EQ(printed[0].x, c.titleX);
    EXPECT_EQ(printed[0].y, c.titleY);
    EXPECT_EQ(printed[1].text, text);
    EXPECT_EQ(printed[1].flags, 0x8000);
    EXPECT_EQ(printed[1].x, c.textX);
    EXPECT_EQ(printed[1].y, c.textY);
    // The explanation's lines stay inside the tab's window (the frame's tab
    // area), short of its edges.
    const std::int16_t* area = c.mode == 0 || c.mode == 8 ? HOME_TAB_AREA_08 : HOME_TAB_AREA;
    EXPECT_LT(printed[1].x + printed[1].w, area[2]);
    EXPECT_LT(printed[1].y + printed[1].h, area[3]);
    EXPECT_GT(printed[1].w, area[2] / 2);
  }
}

TEST_F(HomePagesTest, TabsCloseWithTheirParent) {
  // A tab under a frame that goes: its parent-closed handler closes it too.
  for (SheetBuilder builder : {MissionTab, GameMenuTab}) {
    TearDown();
    SetUp();
    auto* frame = new Sheet;
    frame->window = &screen;
    AttachChildSheet(nullptr, frame, screen);
    Sheet* tab = builder();
    tab->window = &screen;
    ChildSheet(frame, tab);
    Frame();
    ASSERT_EQ(frame->child, tab);
    // Only the frame is told to close. The root becoming null after the next pass shows that the
    // tab did not keep it open.
    CloseSheet(frame, 0);
    Frame();
    EXPECT_EQ(Launch.root, nullptr);
  }
}

}  // namespace
