// The outcome frame on the sample data set: the picture and line chosen from
// the outcome bits by game mode, the line with its figure or name, the
// button's next screen, and the frame pattern it shares with the other
// frames after a flight (the page, the tab slid in and replaced, the
// windows given back).
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "ui/datafixture.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/outcomeflags.h"
#include "text/textrefs.h"
#include "ui/debrief/afterflight.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/frontend/mainmenu.h"
#include "ui/missions/missionfiles.h"
#include "ui/debrief/outcome.h"
#include "ui/debrief/rosterops.h"
#include "ui/career/videowin.h"

namespace {

struct Printed {
  std::int32_t x, y, w, h;
  std::uint16_t flags;
  std::string text;
};
std::vector<Printed> printed;
void Watch(Sheet*, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags, TextRef text,
           const char*) {
  printed.push_back({x, y, w, h, flags, TextNow(text)});
}

bool picturesPresent = true;

class OutcomeTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("outcome", 0));
    savedScreen_ = Screen;
    Screen = &screen;
    ClockReset(Clock);
    Clock.frameDelta = 3;
    std::memset(MissionRec.bytes, 0, sizeof MissionRec.bytes);
    GameMode = GM_CAREER0;
    picturesPresent = true;
    CurrentFormsHooks().fileExists = [](FileNum) { return picturesPresent; };
    printed.clear();
  }
  void TearDown() override {
    SetTabPrintObserver(nullptr);
    CloseAllSheets();
    CloseData();
    Screen = savedScreen_;
    GameMode = GM_CAREER0;
    ClockReset(Clock);
  }
  static void Bits(std::initializer_list<int> bits) {
    OutcomeArray().ClearAll();
    for (int b : bits) OutcomeArray().Set(b);
  }
  static void Grade(std::int32_t count, std::int32_t sum) {
    MissionRec.Set32(MR_GRADECOUNT, static_cast<std::uint32_t>(count));
    MissionRec.Set32(MR_GRADESUM, static_cast<std::uint32_t>(sum));
  }
  // The frame as a root beside a bystander root, which keeps what the frame
  // launches waiting once the frame has gone, so that the test sees it.
  OutcomeFrame* StartFrame() {
    AttachChildSheet(nullptr, new Sheet, screen);
    auto* f = static_cast<OutcomeFrame*>(NewOutcomeScreen());
    if (f == nullptr) return nullptr;
    AttachChildSheet(nullptr, f, screen);
    ApplyPendingSheets(screen);  // the page
    return f;
  }
  void SlideIn(OutcomeFrame* f) {
    for (int i = 0; i < 40 && (f->tab == nullptr || f->slideCounter < f->switcher->height); ++i) Frame();
  }
  static bool InFrame(const Sheet* f, const Sheet* s) {
    if (f->child == nullptr || s == nullptr) return false;
    const Sheet* c = f->child;
    do {
      if (c == s) return true;
      c = c->sibling;
    } while (c != f->child);
    return false;
  }
  bool WindowLinked(const void* node) const {
    for (const WindowNode* w = screen.next; w != nullptr; w = w->next)
      if (w == node) return true;
    return false;
  }
  // The line as the tab's item prints it now.
  Printed Line() {
    Sheet* tab = MakeOutcomeTab();
    EXPECT_NE(tab, nullptr);
    if (tab == nullptr) return {};
    tab->window = &screen;
    std::int16_t advance, top, height;
    SetFont(screen, 26114, &advance, &top, &height);
    printed.clear();
    SetTabPrintObserver(Watch);
    tab->drawn->draw(tab, tab->drawn);
    SetTabPrintObserver(nullptr);
    delete tab;
    EXPECT_EQ(printed.size(), 1u);
    return printed.empty() ? Printed{} : printed.back();
  }

  int LinkedWindows() const {
    int n = 0;
    for (const WindowNode* w = screen.next; w != nullptr; w = w->next) ++n;
    return n;
  }

  ScreenRecord* savedScreen_ = nullptr;
  TextRef permPage_ = 0;
};

// ---------------------------------------------------------------------------
// The choice of picture and text.

TEST_F(OutcomeTest, TheFirstSetBitOfTheModesTableChooses) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::initializer_list<int> bits;
    FileNum picture;
    TextRef text;
  };
  const Case cases[] = {
      {"target hit before everything", GM_CAREER0, {49, 16, 10, 54}, 25999, 986},
      {"the other target", GM_CAMPAIGN8, {55, 3}, 25998, 985},
      {"bit 15 before bit 16", GM_CAREER0, {16, 15}, 26001, 1585},
      {"landed far, last of the table", GM_CAMPAIGN8, {49}, 25998, 1101},
      {"the ace's line", GM_CAREER0, {6, 7}, 25999, 1850},
      {"mode 1 has no bit 7", GM_CAREER1, {7, 11}, 26018, 1601},
      {"mode 1's best score", GM_CAREER1, {14, 49}, 26014, 1604},
      {"mode 2's grade in chain order", GM_CAREER2, {23, 31, 26}, 26008, 1857},
      {"mode 9's raid before spirits", GM_CAMPAIGN9, {10, 38, 39}, 26008, 1139},
      {"mode 2's script end", GM_CAREER2, {29, 28}, 26008, 1621},
      {"mode 2's override over the target hit", GM_CAREER2, {54, 37}, 26008, 1057},
      {"the first override wins", GM_CAMPAIGN9, {49, 36, 12}, 26009, 1058},
      {"an override with nothing chained", GM_CAREER2, {49}, 26008, 1101},
      {"mode 3's war events", GM_CAREER3, {42, 41, 6}, 26001, 1628},
      {"mode 3's named mission in its place", GM_CAREER3, {49, 37}, 26002, 1057},
      {"mode 3's failed mission", GM_CAREER3, {36, 49}, 25999, 1058},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bits(c.bits);
    OutcomeChoice choice;
    ASSERT_TRUE(ChooseOutcome(c.mode, choice));
    EXPECT_TRUE(choice.hasPicture);
    EXPECT_TRUE(choice.hasText);
    EXPECT_EQ(choice.picture, c.picture);
    EXPECT_EQ(choice.text, c.text);
  }
}

// The lines of the pool and of the player's wound stand elsewhere than the
// menu's and the session's texts they would share a number with.
TEST_F(OutcomeTest, ThePoolAndWoundLines) {
  struct Case {
    std::uint8_t mode;
    int bit;
    FileNum picture;
    TextRef text;
  };
  const Case cases[] = {
      {GM_CAREER0, 3, 25999, TEXT_OUTCOME_WOUNDED},
      {GM_CAREER1, 3, 26015, TEXT_OUTCOME_WOUNDED},
      {GM_CAREER2, 3, 26009, TEXT_OUTCOME_WOUNDED_LATE},
      {GM_CAREER3, 3, 25999, TEXT_OUTCOME_WOUNDED_LATE},
      {GM_CAREER0, 4, 26000, TEXT_OUTCOME_EARLY_POOL_EMPTY},
      {GM_CAREER3, 4, 26000, TEXT_OUTCOME_RAIDS_POOL_EMPTY},
      {GM_CAREER1, 4, 26016, 1592},
      {GM_CAMPAIGN8, 5, 26001, TEXT_OUTCOME_POOL_LOW},
      {GM_CAREER3, 5, 26001, TEXT_OUTCOME_POOL_LOW},
      {GM_CAMPAIGN9, 5, 26010, 1593},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " bit " + std::to_string(c.bit));
    Bits({c.bit});
    OutcomeChoice choice;
    ASSERT_TRUE(ChooseOutcome(c.mode, choice));
    EXPECT_EQ(choice.picture, c.picture);
    EXPECT_EQ(choice.text, c.text);
    EXPECT_NE(TextNow(choice.text), "");
  }
}

// Every line a table can choose prints from the data set (the target lines
// are the event log's and are left to its tests).
TEST_F(OutcomeTest, EveryLineOfTheTablesPrints) {
  Grade(10, 400);
  MissionRec.Set16(MR_DEAD + PR_NAME, TEXT_NEWPILOT_ALLIED_1);
  for (std::uint8_t mode : {GM_CAREER0, GM_CAREER1, GM_CAREER2, GM_CAREER3, GM_QUICKFLIGHT}) {
    for (int bit = 0; bit < OUTCOME_BITS; ++bit) {
      SCOPED_TRACE(std::to_string(mode) + " bit " + std::to_string(bit));
      Bits({bit});
      OutcomeChoice choice;
      ChooseOutcome(mode, choice);
      if (!choice.hasText || choice.text == 985 || choice.text == 986) continue;
      MissionRec.Set16(MR_OUTCOMETEXT, choice.text);
      EXPECT_GT(Line().text.size(), 20u);
    }
  }
}

TEST_F(OutcomeTest, QuickFlightsTakeTheirPictureFromTheMarkings) {
  struct Case {
    std::uint8_t markings;
    std::initializer_list<int> bits;
    FileNum picture;
    bool hasText;
    TextRef text;
  };
  const Case cases[] = {
      {2, {24, 31}, 25998, true, 1861},     {3, {19, 23, 49}, 25998, true, 1860}, {0, {22, 19}, 26008, true, 1641},
      {1, {49, 54, 10}, 26008, true, 1101}, {4, {54, 10, 3}, 26008, false, 0},    {3, {}, 25998, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markings);
    Bits(c.bits);
    MissionRec.Set8(MR_AIRCRAFTTYPE, c.markings);
    OutcomeChoice choice;
    EXPECT_TRUE(ChooseOutcome(GM_QUICKFLIGHT, choice));
    EXPECT_TRUE(choice.hasPicture);
    EXPECT_EQ(choice.picture, c.picture);
    EXPECT_EQ(choice.hasText, c.hasText);
    if (c.hasText) {
      EXPECT_EQ(choice.text, c.text);
    }
  }
}

TEST_F(OutcomeTest, KindsWithoutATableChooseNothing) {
  Bits({3, 4, 5, 6, 10, 19, 23, 31, 37, 49, 54, 55});
  for (std::uint8_t mode : {GM_UNSAVED4, GM_MULTIPLAYER, GM_FILEFLIGHT, std::uint8_t{10}, GM_REFUSED}) {
    SCOPED_TRACE(static_cast<int>(mode));
    OutcomeChoice choice;
    EXPECT_FALSE(ChooseOutcome(mode, choice));
    EXPECT_FALSE(choice.hasPicture);
    EXPECT_FALSE(choice.hasText);
  }
  // Nor does a table mode with none of its bits set.
  Bits({0, 1, 2, 8, 9, 43, 56});
  for (std::uint8_t mode : {GM_CAREER0, GM_CAREER1, GM_CAREER2, GM_CAREER3, GM_CAMPAIGN8, GM_CAMPAIGN9}) {
    SCOPED_TRACE(static_cast<int>(mode));
    OutcomeChoice choice;
    EXPECT_FALSE(ChooseOutcome(mode, choice));
  }
}

// The frame keeps what it chose: the picture as its background when the data
// set holds it, the text in the record; with nothing chosen, no picture and
// the text stored before.
TEST_F(OutcomeTest, TheFrameStoresItsChoiceOnce) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::initializer_list<int> bits;
    bool present;
    std::uint16_t background;
    TextRef text;
  };
  const Case cases[] = {
      {"a table's choice", GM_CAREER1, {12}, true, 26013, 1603},
      {"the picture missing from the data", GM_CAREER1, {12}, false, 0xFFFF, 1603},
      {"no bit of the table", GM_CAREER0, {8, 9}, true, 0xFFFF, TEXT_OUTCOME_LANDED_HOME},
      {"a kind without a table", GM_FILEFLIGHT, {54}, true, 0xFFFF, TEXT_OUTCOME_LANDED_HOME},
      {"a quick flight with no text bit", GM_QUICKFLIGHT, {54}, true, 26008, TEXT_OUTCOME_LANDED_HOME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameMode = c.mode;
    Bits(c.bits);
    picturesPresent = c.present;
    MissionRec.Set16(MR_OUTCOMETEXT, TEXT_OUTCOME_LANDED_HOME);
    Sheet* f = NewOutcomeScreen();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->background, c.background);
    EXPECT_EQ(MissionRec.U16(MR_OUTCOMETEXT), c.text);
    // Read once: another mode later changes nothing of the built frame.
    GameMode = GM_CAREER2;
    EXPECT_EQ(f->background, c.background);
    delete f;
  }
}

// ---------------------------------------------------------------------------
// The line.

TEST_F(OutcomeTest, TheFigure) {
  struct Case {
    std::int32_t count, sum, figure;
  };
  const Case cases[] = {
      {0, 123456, 100},                      // nothing measured
      {0, 0, 100},           {100, 150, 2},  // quotient 1: 256 / 100
      {100, 99, 0},                          // a sum below the count
      {10, 400, 102},        {1, 3, 7},
      {-3, 10, -7},                                   // truncating toward zero both times
      {1, -100, -256},       {-1, INT_MIN, INT_MAX},  // no fault on the one quotient 32 bits cannot hold
      {1, INT_MAX, INT_MAX}, {1, INT_MIN, INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.sum));
    Grade(c.count, c.sum);
    EXPECT_EQ(OutcomeFigure(MissionRec), c.figure);
  }
}

TEST_F(OutcomeTest, TheLineTakesTheFigureWhereItHasOne) {
  GameMode = GM_QUICKFLIGHT;
  Grade(1, 3);  // figure 7
  struct Case {
    TextRef text;
    const char* line;
  };
  const Case cases[] = {
      {1859, "Good work: the mean distance was 7 metres."},
      {1857, "Poor work: the mean distance was  7 metres."},
      {1858, "Fair work: the mean distance was  7 metres."},
      {1860, "Excellent work: the mean distance was only  7 metres."},
      {1861, "You broke off the exercise. The figure on the board stands at  7."},
      {1641, "A clean landing back at your own aerodrome. Well flown."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MissionRec.Set16(MR_OUTCOMETEXT, c.text);
    const Printed p = Line();
    EXPECT_EQ(p.text, c.line);
    EXPECT_EQ((std::vector<int>{p.x, p.y, p.w, p.h}), (std::vector<int>{1200, 3600, 12000, 10160}));
    EXPECT_EQ(p.flags, 0x8000);
  }
  // Nothing measured: the figure 100, wider than the padding.
  Grade(0, 5000);
  MissionRec.Set16(MR_OUTCOMETEXT, 1861);
  EXPECT_EQ(Line().text, "You broke off the exercise. The figure on the board stands at 100.");
}

// The ace's line names the pilot last put on the Dead List, whenever that
// was; an entry number outside the list names its nearest entry.
TEST_F(OutcomeTest, TheAcesLineNamesTheLastDeadPilot) {
  const TextRef names[] = {TEXT_NEWPILOT_ALLIED_1, TEXT_NEWPILOT_ALLIED_2, TEXT_NEWPILOT_ALLIED_3};
  auto dead = [](int entry, TextRef name) { MissionRec.Set16(MR_DEAD + PILOTRECORD_SIZE * entry + PR_NAME, name); };
  dead(0, names[0]);
  dead(4, names[1]);
  dead(19, names[2]);
  MissionRec.Set16(MR_OUTCOMETEXT, 1850);
  const std::pair<std::int16_t, const char*> cases[] = {
      {4, "2/Lt. H. Blakeway"},   {0, "2/Lt. C. Ambridge"},  {19, "2/Lt. T. Crossland"},
      {20, "2/Lt. T. Crossland"}, {-3, "2/Lt. C. Ambridge"}, {32767, "2/Lt. T. Crossland"},
  };
  for (const auto& [entry, name] : cases) {
    SCOPED_TRACE(entry);
    MissionRec.Set16(MR_LASTDEADPILOT, static_cast<std::uint16_t>(entry));
    EXPECT_EQ(Line().text, std::string(name) + " has been killed. The squadron has lost one of its finest pilots.");
  }
  // A name the player typed is a built string already.
  const TextRef typed = AllocPermText(TEXTSYSTEM, TempString(TEXTSYSTEM, "Capt. Q. Nobody"), permPage_);
  dead(4, typed);
  MissionRec.Set16(MR_LASTDEADPILOT, 4);
  EXPECT_EQ(Line().text, "Capt. Q. Nobody has been killed. The squadron has lost one of its finest pilots.");
  FreePermPage(TEXTSYSTEM, permPage_);
}

// ---------------------------------------------------------------------------
// The frame, its page and its tab.

TEST_F(OutcomeTest, BuiltWithItsPageAndItems) {
  GameMode = GM_CAREER1;
  Bits({14});
  OutcomeFrame* f = StartFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->window, &screen);
  EXPECT_EQ(f->state, FRAME_SHOW_PAGE);
  EXPECT_EQ(f->tab, nullptr);
  ASSERT_NE(f->page, nullptr);
  EXPECT_EQ(f->child, f->page);
  EXPECT_EQ((std::vector<int>{f->page->x, f->page->y, f->page->width, f->page->height}),
            (std::vector<int>{20680, 0, 4920, 10760}));

  // The switcher, every frame, then the face under the page's button.
  ASSERT_EQ(f->drawn, f->switcher);
  ASSERT_NE(f->switcher, nullptr);
  EXPECT_EQ(f->switcher->draw, SwitchOutcomeTab);
  EXPECT_EQ((std::vector<int>{f->switcher->x, f->switcher->y, f->switcher->width, f->switcher->height}),
            (std::vector<int>{560, 5440, 16480, 11360}));
  EXPECT_EQ(f->switcher->RedrawCount(), REDRAW_ALWAYS);
  ASSERT_EQ(f->switcher->link1, f->buttonFace);
  EXPECT_EQ(f->buttonFace->link1, nullptr);
  EXPECT_EQ(f->buttonFace->draw, DrawItemPlain);
  EXPECT_EQ(f->buttonFace->drawSelected, DrawItemPlain);
  EXPECT_EQ(f->focusable, nullptr);

  // The page's one button: focusable, drawn by nothing of its own, exactly
  // over the face.
  Sheet* page = f->page;
  SheetItem* b = page->focusable;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(page->drawn, b);
  EXPECT_EQ(b->link1, nullptr);
  EXPECT_EQ(b->link2, nullptr);
  EXPECT_EQ(b->draw, nullptr);
  EXPECT_EQ((std::vector<int>{b->x + 20680, b->y, b->width, b->height}),
            (std::vector<int>{f->buttonFace->x, f->buttonFace->y, f->buttonFace->width, f->buttonFace->height}));
}

TEST_F(OutcomeTest, TheFirstDrawBuildsTheTabBesideThePageAndSlidesItIn) {
  OutcomeFrame* f = StartFrame();
  ASSERT_NE(f, nullptr);
  Sheet* page = f->page;
  Frame();
  ASSERT_NE(f->tab, nullptr);
  EXPECT_EQ(f->state, FRAME_IDLE);
  EXPECT_TRUE(InFrame(f, f->tab));
  EXPECT_TRUE(InFrame(f, page));
  EXPECT_EQ(f->page, page);
  EXPECT_EQ(f->tab->background, OUTCOME_TAB_PICTURE);
  EXPECT_EQ(f->tab->window, &f->slideWindow);
  EXPECT_EQ(f->slideCounter, 960);
  SheetItem* line = f->tab->drawn;
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->draw, PrintOutcomeLine);
  EXPECT_EQ((std::vector<int>{line->x, line->y, line->width, line->height}),
            (std::vector<int>{560, 5440, 16480, 13760}));
  SlideIn(f);
  EXPECT_EQ(f->slideCounter, f->switcher->height);
  Sheet* tab = f->tab;
  Frame();
  EXPECT_EQ(f->tab, tab);  // shown, it stays
}

// The tab asked for again slides out and a new one takes its place; a tab
// that has not moved yet goes at once.
TEST_F(OutcomeTest, ATabAskedForAgainIsReplaced) {
  OutcomeFrame* f = StartFrame();
  ASSERT_NE(f, nullptr);
  SlideIn(f);
  Sheet* old = f->tab;
  const std::int32_t height = f->switcher->height;
  f->state = FRAME_SHOW_PAGE;
  Frame();
  EXPECT_EQ(f->tab, old);
  EXPECT_LT(f->slideCounter, 0);
  EXPECT_EQ(f->slideCounter, -(height - 1) + 960);
  EXPECT_EQ(f->pendingTabBuilder, MakeOutcomeTab);
  // Out to its end, closed, and a new one built (addresses may be reused,
  // so the test watches the slide rather than the pointer).
  bool gone = false;
  for (int i = 0; i < 40 && !(gone && f->tab != nullptr); ++i) {
    Frame();
    if (f->tab == nullptr) gone = true;
    if (!gone) {
      EXPECT_EQ(f->tab, old);
    }
  }
  EXPECT_TRUE(gone);
  ASSERT_NE(f->tab, nullptr);
  EXPECT_GE(f->slideCounter, 0);
  EXPECT_TRUE(InFrame(f, f->tab));
  EXPECT_EQ(f->state, FRAME_IDLE);
  EXPECT_EQ(f->pendingTabBuilder, nullptr);
  SlideIn(f);
  EXPECT_EQ(f->slideCounter, height);

  // A stalled clock leaves the new tab at 0: asked again, it closes at once
  // and the next one comes on the next frame.
  CloseAllSheets();
  Clock.frameDelta = 0;
  f = StartFrame();
  ASSERT_NE(f, nullptr);
  Frame();
  old = f->tab;
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(f->slideCounter, 0);
  f->state = FRAME_SHOW_PAGE;
  Frame();
  EXPECT_EQ(f->tab, nullptr);
  EXPECT_EQ(f->state, FRAME_IDLE);
  Frame();
  ASSERT_NE(f->tab, nullptr);
  EXPECT_TRUE(InFrame(f, f->tab));
}

TEST_F(OutcomeTest, APageClosedWithStateSixIsBuiltAgain) {
  OutcomeFrame* f = StartFrame();
  ASSERT_NE(f, nullptr);
  SlideIn(f);
  Sheet* old = f->page;
  f->state = FRAME_SHOW_PAGE;
  CloseSheet(old, 7);
  ApplyPendingSheets(screen);
  ASSERT_NE(f->page, nullptr);
  EXPECT_NE(f->page, old);
  EXPECT_EQ((std::vector<int>{f->page->x, f->page->y}), (std::vector<int>{20680, 0}));
  Frame();
  EXPECT_TRUE(InFrame(f, f->page));
  EXPECT_NE(f->page->focusable, nullptr);
  // Any code but the continue does nothing: the frame stays without a page.
  f->state = 3;
  CloseSheet(f->page, 7);
  ApplyPendingSheets(screen);
  EXPECT_EQ(f->page, nullptr);
  EXPECT_EQ(Launch.builder, nullptr);
  Frame();
  EXPECT_EQ(f->page, nullptr);
  EXPECT_NE(f->tab, nullptr);
}

TEST_F(OutcomeTest, ContinueByGameMode) {
  const std::pair<std::uint8_t, SheetBuilder> cases[] = {
      {GM_CAREER0, PlayMissionVideo}, {GM_CAREER1, PlayMissionVideo}, {GM_CAREER2, PlayMissionVideo},
      {GM_CAREER3, PlayMissionVideo}, {GM_QUICKFLIGHT, MakeMainMenu}, {GM_FILEFLIGHT, MakeBattlefieldFileSheet},
      {GM_CAMPAIGN8, MakeHomeFrame},  {GM_CAMPAIGN9, MakeHomeFrame},  {GM_UNSAVED4, nullptr},
      {GM_MULTIPLAYER, nullptr},      {std::uint8_t{10}, nullptr},    {GM_REFUSED, nullptr},
  };
  for (const auto& [mode, next] : cases) {
    SCOPED_TRACE(static_cast<int>(mode));
    EXPECT_EQ(OutcomeNextScreen(mode), next);
  }

  // The button: code 5 and the page closed, then the mode's screen.
  for (std::uint8_t mode : {GM_FILEFLIGHT, GM_UNSAVED4, GM_MULTIPLAYER}) {
    SCOPED_TRACE(static_cast<int>(mode));
    CloseAllSheets();
    GameMode = mode;
    OutcomeFrame* f = StartFrame();
    ASSERT_NE(f, nullptr);
    Frame();
    Sheet* page = f->page;
    ASSERT_NE(page, nullptr);
    SheetItem* b = page->focusable;
    b->activate(page, b);
    EXPECT_EQ(f->state, FRAME_CONTINUE);
    ApplyPendingSheets(screen);
    if (mode == GM_FILEFLIGHT) {
      EXPECT_EQ(Launch.builder, MakeBattlefieldFileSheet);
    } else {
      // Nothing launched: the frame stays, without a page.
      EXPECT_EQ(Launch.builder, nullptr);
      EXPECT_EQ(f->page, nullptr);
      Frame();
      EXPECT_NE(f->tab, nullptr);
    }
    Launch.builder = nullptr;
  }
}

// The frame gives back every window it and its children made: the slide's
// and the page's.
TEST_F(OutcomeTest, ClosingTheFrameFreesItsWindows) {
  OutcomeFrame* f = StartFrame();
  ASSERT_NE(f, nullptr);
  SlideIn(f);
  const void* slide = &f->slideWindow;
  const void* page = &static_cast<HotSpotPage*>(f->page)->ownWindow;
  ASSERT_TRUE(WindowLinked(slide));
  ASSERT_TRUE(WindowLinked(page));
  CloseAllSheets();
  EXPECT_FALSE(WindowLinked(slide));
  EXPECT_FALSE(WindowLinked(page));

  // The same for a frame never attached, its page built with it.
  const int before = LinkedWindows();
  Sheet* loose = NewOutcomeScreen();
  ASSERT_NE(loose, nullptr);
  EXPECT_GT(LinkedWindows(), before);
  delete loose;
  EXPECT_EQ(LinkedWindows(), before);
}

}  // namespace
