// The new-game frame on the real forms layer and the sample data: the tab it
// opens with, the tab slide and its pending builder, where start and back
// lead by game mode, the permanent text of a campaign's pilot, and the
// choice tab's typed name; the description tabs' texts and fonts by mode.
#include <cstring>
#include <string>
#include <vector>

#include "ui/datafixture.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/missions.h"
#include "general/recordio.h"
#include "hardware/screenrec.h"
#include "text/textrefs.h"
#include "ui/career/gamekind.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/career/newgame.h"
#include "ui/career/videowin.h"

namespace {

Sheet* FakeMissionFiles() { return new Sheet; }

struct Printed {
  TextRef text = 0;
  std::string chars;  // the outside text, or what the TextRef reads as
  std::uint16_t flags = 0;
  std::int32_t x = 0, y = 0;
  std::int16_t advance = 0, top = 0, height = 0;  // the window's font then
};
std::vector<Printed> printed;

void Observe(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::uint16_t flags,
             TextRef text, const char* outside) {
  Printed p;
  p.text = text;
  p.chars = outside != nullptr ? outside : TextNow(text);
  p.flags = flags;
  p.x = x;
  p.y = y;
  if (sheet != nullptr && sheet->window != nullptr) GetFontSize(*sheet->window, &p.advance, &p.top, &p.height);
  printed.push_back(p);
}

// The scan codes of the test's key table (tests/ui/uifixture.h).
std::uint8_t ScanOf(char c) {
  if (c == ' ') return 0x39;
  const char* row = "qwertyuiop";
  const char* at = std::strchr(row, c);
  return at != nullptr ? static_cast<std::uint8_t>(0x10 + (at - row)) : 0;
}

std::string RecordName() {
  const char* n = reinterpret_cast<const char*>(MissionRec.bytes + MR_PLAYERNAME);
  return std::string(n, strnlen(n, MR_PLAYERNAME_SIZE));
}
void SetRecordName(const char* name) {
  std::memset(MissionRec.bytes + MR_PLAYERNAME, 0, MR_PLAYERNAME_SIZE);
  std::memcpy(MissionRec.bytes + MR_PLAYERNAME, name, std::strlen(name));
}

// The strings held on permanent page 0xC1.
int StringsOnFirstPermPage() {
  int n = 0;
  for (const char* s : TEXTSYSTEM.indirect[TextPageOf(TextPermMIN) - TEXTPAGE_BUILD].textstarters)
    if (s != nullptr) ++n;
  return n;
}

class NewGameTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("newgame", 0));
    savedScreen_ = Screen;
    Screen = &screen;
    ClockReset(Clock);
    Clock.frameDelta = 3;
    std::memset(MissionRec.bytes, 0, sizeof MissionRec.bytes);
    std::memset(CampaignHeader, 0, sizeof CampaignHeader);
    MissionRec.Set16(MR_PICTURE_NEWGAMEFRAME, 0x65B0);
    MissionRec.Set16(MR_PICTURE_NEWGAMETAB, 0x65C1);
    MissionRec.Set16(MR_PICTURE_NEWGAMEPAGE, 0x65B9);
    GameMode = GM_CAREER0;
    // The pointer stays over no item, unless a test moves it.
    *MousePosition() = {0, 19000};
    PointerToFocusRequest = 0;
    printed.clear();
    SetHomeFrameBuilders(DefaultHomeFrameBuilders());
  }
  void TearDown() override {
    SetTabPrintObserver(nullptr);
    CloseAll();
    SetHomeFrameBuilders(DefaultHomeFrameBuilders());
    Screen = savedScreen_;
    GameMode = GM_CAREER0;
    ClockReset(Clock);
    CloseData();
  }
  void CloseAll() { CloseAllSheets(); }
  // The frame as a root beside a bystander root, which keeps a launched
  // builder waiting once the frame has gone, so that the test sees it.
  NewGameFrame* StartFrame() {
    if (Launch.root == nullptr) AttachChildSheet(nullptr, new Sheet, screen);
    auto* f = static_cast<NewGameFrame*>(MakeNewGameFrame());
    if (f == nullptr) return nullptr;
    AttachChildSheet(nullptr, f, screen);
    ApplyPendingSheets(screen);  // the page
    return f;
  }
  // A button of the frame's page, pressed as a click would.
  void Press(NewGameFrame* f, std::uint8_t code) {
    ASSERT_NE(f->page, nullptr);
    for (SheetItem* it = f->page->drawn; it != nullptr; it = it->link1) {
      auto* spot = static_cast<HotSpot*>(it);
      if (spot->flow == code && it->activate != nullptr) {
        it->activate(f->page, it);
        return;
      }
    }
    FAIL() << "no button " << int{code};
  }
  // Frames until the tab built by `builder` is in and fully shown.
  void SlideInTab(NewGameFrame* f, SheetBuilder builder) {
    for (int i = 0; i < 80 && !(f->tab != nullptr && f->tabBuilder == builder && f->tab->parent == f &&
                                f->slideCounter >= f->switcher->height);
         ++i)
      Frame();
    ASSERT_EQ(f->tabBuilder, builder);
    ASSERT_EQ(f->tab->parent, f);
  }
  void PointToPageButton(NewGameFrame* f) { *MousePosition() = {static_cast<std::int16_t>(f->page->x + 2000), 2000}; }
  void PointToTab() { *MousePosition() = {1000, 18000}; }  // a corner of the tab area, over no text
  void Type(const char* chars) {
    for (const char* c = chars; *c; ++c) {
      UIKeyNoMouse key;
      key.keycode = ScanOf(*c);
      key.keyhit = KEYHIT;
      PostInputEvent(KeyTests, key);
    }
    Frame();
  }

  ScreenRecord* savedScreen_ = nullptr;
};

TEST_F(NewGameTest, OpensOnTheFirstDescriptionWithoutInput) {
  NewGameFrame* f = StartFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->state, NEWGAME_OPENING);
  ASSERT_NE(f->page, nullptr);
  EXPECT_EQ(f->page->x, 20640);
  EXPECT_EQ(f->page->width, 4920);
  EXPECT_EQ(f->page->height, 10760);
  EXPECT_EQ(Launch.current, f->page);
  EXPECT_EQ(f->page->focus->y, 400);  // the start button
  ASSERT_NO_FATAL_FAILURE(SlideInTab(f, MakeNewGameTextTab));
  EXPECT_EQ(f->state, NEWGAME_NONE);
  EXPECT_EQ(f->pendingTabBuilder, nullptr);
  EXPECT_EQ(Launch.current, f->page);  // a description takes no input
}

TEST_F(NewGameTest, AClickWhileTheOldTabSlidesOutOnlyReplacesThePendingBuilder) {
  NewGameFrame* f = StartFrame();
  ASSERT_NO_FATAL_FAILURE(SlideInTab(f, MakeNewGameTextTab));
  Sheet* first = f->tab;
  Press(f, NEWGAME_SECOND_DESCRIPTION);
  Frame();
  Frame();
  ASSERT_EQ(f->tab, first);
  EXPECT_LT(f->slideCounter, 0);  // sliding out
  EXPECT_EQ(f->pendingTabBuilder, MakeNewGameTextTabTwo);
  Press(f, NEWGAME_PILOT_NAME);
  Frame();
  EXPECT_EQ(f->tab, first);
  EXPECT_EQ(f->pendingTabBuilder, MakeNewGameChoiceTab);
  std::vector<SheetBuilder> seen;
  for (int i = 0; i < 80 && !(f->tabBuilder == MakeNewGameChoiceTab && f->slideCounter >= f->switcher->height); ++i) {
    Frame();
    if (f->tab != nullptr && (seen.empty() || seen.back() != f->tabBuilder)) seen.push_back(f->tabBuilder);
  }
  EXPECT_EQ(seen, (std::vector<SheetBuilder>{MakeNewGameTextTab, MakeNewGameChoiceTab}));
  EXPECT_EQ(f->pendingTabBuilder, nullptr);
  EXPECT_EQ(Launch.current, f->tab);  // the name is typed at once
  // The pointer over a page button gives the page the input; over the tab,
  // anywhere, the tab takes it back.
  PointToPageButton(f);
  Frame();
  EXPECT_EQ(Launch.current, f->page);
  PointToTab();
  Frame();
  EXPECT_EQ(Launch.current, f->tab);

  // The button of the tab shown slides it out and builds it again.
  Sheet* choice = f->tab;
  Press(f, NEWGAME_PILOT_NAME);
  for (int i = 0; i < 80 && f->tab == choice; ++i) Frame();
  ASSERT_NO_FATAL_FAILURE(SlideInTab(f, MakeNewGameChoiceTab));
  EXPECT_NE(f->page, nullptr);
}

// A click that closes the page in the very frame in which the first tab is
// asked for: the frame's one pending child is the tab's, and the new page
// follows a frame later instead of being lost.
TEST_F(NewGameTest, APageClosedWhileTheTabIsAttachedStillComesBack) {
  NewGameFrame* f = StartFrame();
  ASSERT_NE(f->page, nullptr);
  *MousePosition() = {20640 + 560 + 880, 4480 + 880};  // the second description's button
  PostInputEvent(KeyTests, {KEYCODE_LEFTMOUSE, 0, KEYHIT});
  Frame();
  EXPECT_EQ(f->tabBuilder, MakeNewGameTextTab);
  for (int i = 0; i < 3 && (f->page == nullptr || f->page->parent != f); ++i) Frame();
  ASSERT_NE(f->page, nullptr);
  EXPECT_EQ(f->page->parent, f);
  EXPECT_EQ(f->waitingPage, nullptr);
  // And the click's tab follows the first.
  ASSERT_NO_FATAL_FAILURE(SlideInTab(f, MakeNewGameTextTabTwo));
}

TEST_F(NewGameTest, StartAndBackByGameMode) {
  HomeFrameBuilderTable().missionFileSheet = FakeMissionFiles;
  struct Case {
    std::uint8_t mode, code;
    SheetBuilder expected;
  } cases[] = {
      {8, NEWGAME_BACK, FakeMissionFiles},   {9, NEWGAME_BACK, FakeMissionFiles},
      {0, NEWGAME_BACK, MakeGameKindSheet},  {1, NEWGAME_BACK, MakeGameKindSheet},
      {2, NEWGAME_BACK, MakeGameKindSheet},  {3, NEWGAME_BACK, MakeGameKindSheet},
      {8, NEWGAME_START, MakeHomeFrame},     {9, NEWGAME_START, MakeHomeFrame},
      {0, NEWGAME_START, StartFirstMission}, {1, NEWGAME_START, StartFirstMission},
      {2, NEWGAME_START, StartFirstMission}, {3, NEWGAME_START, StartFirstMission},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " code " + std::to_string(c.code));
    CloseAll();
    GameMode = c.mode;
    NewGameFrame* f = StartFrame();
    ASSERT_NE(f, nullptr);
    Frame();
    Press(f, c.code);
    Frame();
    EXPECT_FALSE(SheetIsInTree(f, Launch.root));
    EXPECT_EQ(Launch.builder, c.expected);
  }

  // Without a mission file sheet in the program, back in a campaign stays.
  CloseAll();
  HomeFrameBuilderTable().missionFileSheet = nullptr;
  GameMode = GM_CAMPAIGN8;
  NewGameFrame* f = StartFrame();
  Frame();
  Press(f, NEWGAME_BACK);
  Frame();
  EXPECT_TRUE(SheetIsInTree(f, Launch.root));
  EXPECT_EQ(Launch.builder, nullptr);
  ASSERT_NE(f->page, nullptr);
  EXPECT_EQ(f->page->parent, f);
}

TEST_F(NewGameTest, CampaignStartNamesTheOwnSlotWithOnePermanentText) {
  GameMode = GM_CAMPAIGN8;
  SetRecordName("Hauptmann Vogel");
  MissionRec.Set16(MR_PLAYERPILOT, 5);
  const int before = StringsOnFirstPermPage();
  int afterOne = -1;
  TextRef last = 0;
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE(run);
    NewGameFrame* f = StartFrame();
    ASSERT_NE(f, nullptr);
    Frame();
    Press(f, NEWGAME_START);
    Frame();
    ASSERT_EQ(Launch.builder, MakeHomeFrame);
    Launch.builder = nullptr;
    const TextRef ref = MissionRec.U16(MR_PLAYERNAMEREF);
    ASSERT_GE(ref, TextPermMIN);
    EXPECT_EQ(TextPageOf(ref), TextPageOf(TextPermMIN));
    EXPECT_EQ(TextNow(ref), "Hauptmann Vogel");
    EXPECT_EQ(Get16At(MissionRec.Pilot(MR_ROSTER, 5), PR_NAME), ref);
    if (run == 0) afterOne = StringsOnFirstPermPage();
    last = ref;
  }
  EXPECT_EQ(afterOne, before + 1);
  EXPECT_EQ(StringsOnFirstPermPage(), afterOne);
  EXPECT_EQ(TextNow(last), "Hauptmann Vogel");

  // An own slot outside the roster names no pilot.
  MissionRec.Set16(MR_PLAYERPILOT, static_cast<std::uint32_t>(-1));
  std::uint8_t roster[ROSTER_PILOTS * PILOTRECORD_SIZE];
  std::memcpy(roster, MissionRec.bytes + MR_ROSTER, sizeof roster);
  NewGameFrame* f = StartFrame();
  Frame();
  Press(f, NEWGAME_START);
  Frame();
  EXPECT_EQ(Launch.builder, MakeHomeFrame);
  EXPECT_EQ(std::memcmp(roster, MissionRec.bytes + MR_ROSTER, sizeof roster), 0);
}

// A name typed into the open choice tab is the one a campaign starts with,
// also when the tab is still open as start is pressed.
TEST_F(NewGameTest, CampaignStartTakesTheNameTypedIntoTheOpenTab) {
  for (std::uint8_t mode : {GM_CAMPAIGN8, GM_CAMPAIGN9}) {
    SCOPED_TRACE(int{mode});
    CloseAll();
    GameMode = mode;
    SetRecordName("");
    MissionRec.Set16(MR_PLAYERPILOT, 2);
    NewGameFrame* f = StartFrame();
    Press(f, NEWGAME_PILOT_NAME);
    ASSERT_NO_FATAL_FAILURE(SlideInTab(f, MakeNewGameChoiceTab));
    PointToPageButton(f);  // where the click left it
    Frame();
    PointToTab();
    Frame();
    ASSERT_EQ(Launch.current, f->tab);
    Type("typewriter");
    EXPECT_EQ(RecordName(), "");  // not taken yet
    Press(f, NEWGAME_START);
    Frame();
    ASSERT_EQ(Launch.builder, MakeHomeFrame);
    EXPECT_EQ(RecordName(), "typewriter");
    const TextRef ref = MissionRec.U16(MR_PLAYERNAMEREF);
    EXPECT_EQ(TextNow(ref), "typewriter");
    EXPECT_EQ(Get16At(MissionRec.Pilot(MR_ROSTER, 2), PR_NAME), ref);
  }
}

TEST_F(NewGameTest, TheChoiceTabGivesBackTheNameByTheThirteenthCharacterRule) {
  struct Case {
    const char* recorded;
    const char* shown;  // in the field, without the cursor mark
    const char* back;
  } cases[] = {
      {"qwertyuiopqwer", "qwertyuiopqwer", "qwertyuiopqw r"},               // 14 letters: the 13th replaced
      {"qwertyuiopqwe", "qwertyuiopqwe", "qwertyuiopqw "},                  // 13 letters
      {"qwertyuiopqw", "qwertyuiopqw", "qwertyuiopqw"},                     // 12: no 13th character
      {"qwe rtyuiopqwer", "qwe rtyuiopqwer", "qwe rtyuiopqwer"},            // a blank among the first 13
      {"qwertyuiopqw rty", "qwertyuiopqw rty", "qwertyuiopqw rty"},         // the 13th itself a blank
      {"Hauptmann von Vogelsang", "Hauptmann von Vo", "Hauptmann von Vo"},  // longer: its first 16
      {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL NOP"},
      {"", "", ""},
  };
  SetTabPrintObserver(Observe);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    SetRecordName(c.recorded);
    auto* tab = static_cast<NewGameChoiceTab*>(MakeNewGameChoiceTab());
    ASSERT_NE(tab, nullptr);
    tab->window = &screen;
    EXPECT_EQ(std::string(tab->name), std::string(c.shown) + TEXT_CURSOR_MARK);
    printed.clear();
    tab->nameField->draw(tab, tab->nameField);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].chars, std::string(c.shown) + TEXT_CURSOR_MARK);
    EXPECT_EQ(printed[0].flags, 0x8010);
    delete tab;
    EXPECT_EQ(RecordName(), c.back);
  }
}

// The name goes into the open choice tab wherever the pointer rests: over
// the page's button that opened it (where the click left it), over the
// frame, or over the tab; backspace takes back what was typed. Without the
// tab, the same keys leave everything alone.
TEST_F(NewGameTest, TheNameIsTypedIntoTheTabWhereverThePointerRests) {
  SetRecordName("");
  NewGameFrame* f = StartFrame();
  // Before the tab: letters over the page type nowhere.
  PointToPageButton(f);
  Frame();
  ASSERT_EQ(Launch.current, f->page);
  Type("uiop");
  EXPECT_EQ(f->tabBuilder, MakeNewGameTextTab);
  Press(f, NEWGAME_PILOT_NAME);
  ASSERT_NO_FATAL_FAILURE(SlideInTab(f, MakeNewGameChoiceTab));
  auto* tab = static_cast<NewGameChoiceTab*>(f->tab);
  const struct {
    const char* where;
    ScreenXY at;
    const char* typed;
  } places[] = {
      {"the page's button", {static_cast<std::int16_t>(f->page->x + 2000), 2000}, "qw"},
      {"the frame", {25000, 18500}, "er"},
      {"the tab", {1000, 18000}, "ty"},
  };
  std::string name;
  for (const auto& p : places) {
    SCOPED_TRACE(p.where);
    *MousePosition() = p.at;
    Frame();
    Type(p.typed);
    name += p.typed;
    EXPECT_EQ(std::string(tab->name), name + TEXT_CURSOR_MARK);
  }
  // Backspace over the page: the last letter goes.
  PointToPageButton(f);
  Frame();
  ASSERT_EQ(Launch.current, f->page);
  PostInputEvent(KeyTests, UIKeyNoMouse{0x0E, 0, KEYHIT});
  Frame();
  name.pop_back();
  EXPECT_EQ(std::string(tab->name), name + TEXT_CURSOR_MARK);
  CloseSheet(f, 0);
  ApplyPendingSheets(screen);
  EXPECT_EQ(RecordName(), name);
}

TEST_F(NewGameTest, TheChoiceTabTakesSixteenCharactersAndClosingTheFrameCommits) {
  SetRecordName("");
  NewGameFrame* f = StartFrame();
  Press(f, NEWGAME_PILOT_NAME);
  ASSERT_NO_FATAL_FAILURE(SlideInTab(f, MakeNewGameChoiceTab));
  PointToTab();
  Frame();
  ASSERT_EQ(Launch.current, f->tab);
  Type("typewriter qwerty uiop");
  auto* tab = static_cast<NewGameChoiceTab*>(f->tab);
  EXPECT_EQ(std::string(tab->name), std::string("typewriter qwert") + TEXT_CURSOR_MARK);
  EXPECT_EQ(RecordName(), "");
  CloseSheet(f, 0);
  ApplyPendingSheets(screen);
  EXPECT_FALSE(SheetIsInTree(f, Launch.root));
  EXPECT_EQ(RecordName(), "typewriter qwert");
}

TEST_F(NewGameTest, DescriptionTabsPrintByGameMode) {
  std::int16_t a = 0, t = 0, h = 0;
  SetFont(screen, 0x6602, &a, &t, &h);
  const std::vector<std::int16_t> first{a, t, h};
  SetFont(screen, 0x660E, &a, &t, &h);
  const std::vector<std::int16_t> other{a, t, h};
  ASSERT_NE(first, other);

  MissionRec.Set16(MR_NEWGAME_FIRSTTEXT, TEXT_SOMME);
  MissionRec.Set16(MR_NEWGAME_SECONDTEXT, TEXT_VERDUN);
  std::strcpy(reinterpret_cast<char*>(CampaignHeader + CH_FIRSTDESCRIPTION), "The first \\n campaign text");
  std::strcpy(reinterpret_cast<char*>(CampaignHeader + CH_SECONDDESCRIPTION), "The second campaign text");
  struct Case {
    std::uint8_t mode;
    bool printed, firstFont, campaign;
  } cases[] = {
      {0, true, true, false}, {1, true, false, false}, {2, true, false, false},  {3, true, true, false},
      {8, true, true, true},  {9, true, false, true},  {5, false, false, false}, {7, false, false, false},
  };
  SetTabPrintObserver(Observe);
  for (const Case& c : cases) {
    for (bool second : {false, true}) {
      SCOPED_TRACE("mode " + std::to_string(c.mode) + (second ? " second" : " first"));
      GameMode = c.mode;
      Sheet* tab = second ? MakeNewGameTextTabTwo() : MakeNewGameTextTab();
      ASSERT_NE(tab, nullptr);
      tab->window = &screen;
      EXPECT_EQ(tab->background, 0x65C1);
      ASSERT_NE(tab->drawn, nullptr);
      EXPECT_EQ(tab->drawn->x, 3600);
      EXPECT_EQ(tab->drawn->y, 2800);
      printed.clear();
      tab->drawn->draw(tab, tab->drawn);
      if (!c.printed) {
        EXPECT_TRUE(printed.empty());
      } else {
        ASSERT_EQ(printed.size(), 1u);
        const Printed& p = printed[0];
        EXPECT_EQ(p.flags, 0x8000);
        EXPECT_EQ((std::vector<std::int16_t>{p.advance, p.top, p.height}), c.firstFont ? first : other);
        if (c.campaign) {
          EXPECT_EQ(p.text, 0);
          EXPECT_EQ(p.chars, second ? "The second campaign text" : "The first \\n campaign text");
        } else {
          EXPECT_EQ(p.text, second ? TEXT_VERDUN : TEXT_SOMME);
        }
      }
      delete tab;
    }
  }
}

}  // namespace
