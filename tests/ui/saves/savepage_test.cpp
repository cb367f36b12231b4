// The save page and the save-list tab on the sample data set, each test in a
// user directory of its own: typing a name and saving it, the full directory
// (24 saved games) with its notice and the rows still choosable, the
// highlight rules of the page's buttons, the characters a name takes, both
// layouts, delete, and the registration in the home frame's table.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/savegame.h"
#include "hardware/screenrec.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/saves/savelists.h"
#include "ui/saves/savepage.h"
#include "ui/datafixture.h"

namespace {

namespace fs = std::filesystem;

// What the tab printed, in order.
std::vector<std::string> printed;
void Watch(Sheet*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint16_t, TextRef text,
           const char* outside) {
  printed.push_back(outside != nullptr ? std::string(outside) : TextNow(text));
}

// The recolourings asked for (the highlight is remap colour 16).
std::vector<int> remaps;
void RemapHook(WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint8_t colour) {
  remaps.push_back(colour);
}

class SavePageTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("savepage", 0));
    CurrentFormsHooks().remapRect = RemapHook;
    SetTabPrintObserver(Watch);
    printed.clear();
    remaps.clear();
    ResetSaveListsForTests();
    GameMode = GM_CAREER0;
    InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
    saves_ = root_ + "/user/SAVES";
    fs::create_directories(saves_);
    state_ = 0xEE;
    savedScreen_ = Screen;
  }
  void TearDown() override {
    SetTabPrintObserver(nullptr);
    UITest::TearDown();
    SetHomeFrameBuilders(DefaultHomeFrameBuilders());
    Screen = savedScreen_;
    ClockReset(Clock);
    ResetSaveListsForTests();
    GameMode = GM_CAREER0;
    CloseData();
  }

  void UseMode(std::uint8_t mode) {
    GameMode = mode;
    InitMissionRecord(MissionRec, *ModeTemplateTable[mode]);
  }
  // `n` saved games "G00.CZP" ... of the extension, each a few bytes.
  void MakeSaves(int n, const char* extension = ".CZP") {
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "G%02d%s", i, extension);
      std::ofstream(saves_ + "/" + name, std::ios::binary) << "old" << i;
    }
  }
  std::string FileText(const std::string& name) {
    std::ifstream in(saves_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A root sheet standing for the home frame, with the save page as its
  // child and the tab beside it, attached by the forms layer; the page takes
  // input.
  void OpenScreen() {
    *MousePosition() = {0, 19000};  // over no item
    frame_ = new Sheet;
    frame_->window = &screen;
    AttachChildSheet(nullptr, frame_, screen);
    page_ = static_cast<SavePage*>(MakeSavePage({HOME_PAGE_X, HOME_PAGE_Y}, &screen, &state_));
    ASSERT_NE(page_, nullptr);
    ChildSheet(frame_, page_);
    Frame();
    tab_ = static_cast<SaveListTab*>(MakeSaveListTab());
    ASSERT_NE(tab_, nullptr);
    NextChildSheet(frame_, tab_);
    Frame();
    Frame();
    Launch.current = page_;
  }
  void Type(const char* chars) {
    ASSERT_NE(tab_->events, nullptr);
    for (const char* c = chars; *c; ++c) {
      KeyTests.lastkeyasciicode = static_cast<std::uint8_t>(*c);
      if (EventHandler h = tab_->events->entries[HOTKEY_ASCIICODE].handler) h(tab_, 0);
    }
  }
  void Press(SheetItem* button) {
    button->activate(page_, button);
    Frame();
  }
  void ClickRow(int k) {
    ASSERT_LT(static_cast<std::size_t>(k), tab_->list->rows.size());
    ListRow* row = tab_->list->rows[static_cast<std::size_t>(k)];
    row->activate(tab_, row);
  }
  // What the name field prints now.
  std::string FieldText() {
    printed.clear();
    DrawSaveNameField(tab_, tab_->nameField);
    return printed.empty() ? std::string("<nothing>") : printed.back();
  }
  std::string NameInField(const char* name) {
    const TextRef hint = TextListText(TEXTSYSTEM, LIST_CAMPAIGNINSTRUCTION, GameMode);
    const TextRef t = SnipN2(TEXTSYSTEM, TEXT_SAVEGAMENAME, TypedText(TEXTSYSTEM, name), hint);
    std::string s = TextNow(t);
    FreeTempString(TEXTSYSTEM, t);
    return s;
  }

  std::string saves_;
  std::uint8_t state_ = 0;
  Sheet* frame_ = nullptr;
  SavePage* page_ = nullptr;
  SaveListTab* tab_ = nullptr;
  ScreenRecord* savedScreen_ = nullptr;
};

TEST_F(SavePageTest, WithRoomATypedNameIsSavedAndTheListThenFills) {
  MakeSaves(23);
  ASSERT_NO_FATAL_FAILURE(OpenScreen());
  EXPECT_FALSE(tab_->Full());
  EXPECT_EQ(CurrentSaveList, &tab_->files);
  EXPECT_EQ(tab_->FileCount(), 23);
  // Typing from the start: the cursor mark stands in the empty name.
  EXPECT_STREQ(tab_->Name(), "\x7F");
  EXPECT_EQ(tab_->events->entries[HOTKEY_SPACEBAR].handler, nullptr);
  Type("NEW");
  EXPECT_STREQ(tab_->Name(), "NEW\x7F");
  EXPECT_EQ(FieldText(), NameInField("NEW\x7F"));
  Press(page_->saveButton);
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Saved);
  EXPECT_EQ(state_, FLOW_HOME);
  ASSERT_TRUE(fs::exists(saves_ + "/NEW.CZP"));
  const std::vector<std::uint8_t> bytes = SaveGameBytes(MissionRec);
  EXPECT_EQ(FileText("NEW.CZP"), std::string(bytes.begin(), bytes.end()));

  // The directory now holds 24 of the kind: a new tab takes no new name.
  CurrentSaveList = nullptr;
  std::unique_ptr<SaveListTab> full(static_cast<SaveListTab*>(MakeSaveListTab()));
  EXPECT_EQ(full->FileCount(), 24);
  EXPECT_TRUE(full->Full());
  EXPECT_STREQ(full->Name(), "");
}

TEST_F(SavePageTest, AFullDirectoryShowsTheNoticeAndKeepsEveryRowChoosable) {
  MakeSaves(24);
  ASSERT_NO_FATAL_FAILURE(OpenScreen());
  ASSERT_TRUE(tab_->Full());
  // The notice is the field's own: slot 0 stays an empty name, and the first
  // listed game keeps its name.
  EXPECT_EQ(FieldText(), SAVELIST_FULL_NOTICE);
  EXPECT_STREQ(tab_->Name(), "");
  EXPECT_STREQ(tab_->FileName(0), "G00.CZP");
  // No typing.
  Type("AB");
  EXPECT_STREQ(tab_->Name(), "");
  EXPECT_EQ(tab_->editing, nullptr);
  // Save and delete with the notice showing do nothing.
  Press(page_->saveButton);
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Nothing);
  EXPECT_EQ(page_->Question(), nullptr);

  // The first row: its name without the extension, and save asks.
  ClickRow(0);
  EXPECT_STREQ(tab_->Name(), "G00");
  EXPECT_EQ(tab_->focus, tab_->nameField);
  EXPECT_EQ(tab_->editing, nullptr);
  EXPECT_EQ(FieldText(), NameInField("G00"));
  Press(page_->saveButton);
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Asked);
  ASSERT_NE(page_->Question(), nullptr);
  const TextRef expected = SnipN1(TEXTSYSTEM, TEXT_SURESAVE, TempString(TEXTSYSTEM, "G00.CZP"));
  EXPECT_EQ(TextNow(page_->question), TextNow(expected));
  FreeTempString(TEXTSYSTEM, expected);
  EXPECT_EQ(state_, 0xEE);
  EXPECT_EQ(FileText("G00.CZP"), "old0");
}

TEST_F(SavePageTest, ARowClickWithRoomTypesOnAfterTheChosenName) {
  MakeSaves(3);
  ASSERT_NO_FATAL_FAILURE(OpenScreen());
  Type("XY");
  ClickRow(2);
  EXPECT_STREQ(tab_->Name(), "G02\x7F");
  EXPECT_EQ(tab_->editing, tab_->nameField);
  Type("Z");
  EXPECT_STREQ(tab_->Name(), "G02Z\x7F");
  // The focus moving on to a row keeps the entry.
  ListRow* row = tab_->list->rows[0];
  SetFocusItem(tab_, row);
  EXPECT_EQ(tab_->editing, tab_->nameField);
  Type("1");
  EXPECT_STREQ(tab_->Name(), "G02Z1\x7F");
}

// The save list shows its names as they are typed and chosen, without the
// extension every file of the list has; its row click gives the same name.
TEST_F(SavePageTest, TheSaveListShowsItsNamesWithoutTheirExtension) {
  MakeSaves(3);
  ASSERT_NO_FATAL_FAILURE(OpenScreen());
  printed.clear();
  DrawSaveRow(tab_, tab_->list->rows[1]);
  DrawSaveRowSelected(tab_, tab_->list->rows[2]);
  EXPECT_EQ(printed, (std::vector<std::string>{"G01", "G02"}));
  EXPECT_STREQ(tab_->FileName(1), "G01.CZP") << "the listing keeps the file's name";
  ClickRow(1);
  EXPECT_STREQ(tab_->Name(), "G01\x7F");
}

TEST_F(SavePageTest, TypingTakesOnlyTheCharactersOfANameUpToTheModesLimit) {
  struct Case {
    std::uint8_t mode;
    const char* typed;
    const char* name;
  };
  const Case cases[] = {
      {GM_CAREER0, "a/b\\c.d:e*f?g", "abcdefg\x7F"},    {GM_CAREER0, "Ab 9-_~\"<>|", "Ab 9-_\x7F"},
      {GM_CAREER0, "ABCDEFGHIJKLMN", "ABCDEFGHIJ\x7F"}, {GM_CAMPAIGN8, "ABCDEFGHIJKLMN", "ABCDEFGHIJ\x7F"},
      {GM_CAREER1, "ABCDEFGHIJKLMN", "ABCDEFGH\x7F"},   {GM_CAREER3, "..\\..\\x", "x\x7F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    UseMode(c.mode);
    tab_ = static_cast<SaveListTab*>(MakeSaveListTab());
    std::unique_ptr<SaveListTab> owner(tab_);
    Type(c.typed);
    EXPECT_STREQ(tab_->Name(), c.name);
    tab_ = nullptr;
  }
}

TEST_F(SavePageTest, SaveAndDeleteHighlightOnlyWithAUsableName) {
  MakeSaves(2);
  ASSERT_NO_FATAL_FAILURE(OpenScreen());
  // '#' stands for the cursor mark.
  struct Case {
    const char* name;
    bool highlighted;
  };
  const Case cases[] = {{"", false},   {"#", false},  {"#AB", false}, {" AB", false},
                        {"AB#", true}, {"A#B", true}, {"AB", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    for (char& ch : name)
      if (ch == '#') ch = TEXT_CURSOR_MARK;
    std::strcpy(tab_->Name(), name.c_str());
    for (SheetItem* button : {page_->saveButton, page_->deleteButton}) {
      remaps.clear();
      button->drawSelected(page_, button);
      EXPECT_EQ(remaps == std::vector<int>{16}, c.highlighted);
      EXPECT_LE(remaps.size(), 1u);
    }
    // Back highlights whatever the name.
    remaps.clear();
    page_->backButton->drawSelected(page_, page_->backButton);
    EXPECT_EQ(remaps, std::vector<int>{16});
  }
  // Without a list none of the named buttons highlights.
  std::strcpy(tab_->Name(), "AB");
  CurrentSaveList = nullptr;
  remaps.clear();
  page_->saveButton->drawSelected(page_, page_->saveButton);
  EXPECT_TRUE(remaps.empty());
  CurrentSaveList = &tab_->files;

  // Another sheet takes input: the button gives up its selection; the
  // page's own child (the question) current: the background only.
  SheetItemMessage(page_, 3, page_->saveButton);
  Launch.current = tab_;
  remaps.clear();
  page_->saveButton->drawSelected(page_, page_->saveButton);
  EXPECT_TRUE(remaps.empty());
  EXPECT_FALSE(page_->saveButton->Selected());
  SheetItemMessage(page_, 3, page_->backButton);
  auto question = std::make_unique<Sheet>();
  page_->child = question.get();
  Launch.current = question.get();
  page_->backButton->drawSelected(page_, page_->backButton);
  EXPECT_TRUE(remaps.empty());
  EXPECT_TRUE(page_->backButton->Selected());
  page_->child = nullptr;
  Launch.current = page_;
}

TEST_F(SavePageTest, PageButtonsAndBothTabLayouts) {
  ASSERT_NO_FATAL_FAILURE(OpenScreen());
  struct Rect {
    std::int16_t x, y, w, h;
  };
  auto expectRect = [](const SheetItem* it, Rect r) {
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->x, r.x);
    EXPECT_EQ(it->y, r.y);
    EXPECT_EQ(it->width, r.w);
    EXPECT_EQ(it->height, r.h);
  };
  expectRect(page_->saveButton, {3120, 7480, 1480, 1560});
  expectRect(page_->backButton, {3120, 9120, 1520, 1480});
  expectRect(page_->deleteButton, {1280, 8840, 1360, 1720});
  EXPECT_EQ(page_->focus, page_->backButton);
  EXPECT_EQ(page_->background, MissionRec.U16(MR_PICTURE_SAVEPAGE));
  EXPECT_EQ(page_->pageX, HOME_PAGE_X);
  // Back: 6, and the page closes.
  Press(page_->backButton);
  EXPECT_EQ(state_, FLOW_HOME);
  EXPECT_EQ(frame_->child, tab_);
  EXPECT_EQ(tab_->sibling, tab_);

  struct Layout {
    std::uint8_t mode;
    Rect title, name, firstRow, areaA, areaB;
    bool ownFocus;
  };
  const Layout layouts[] = {
      {GM_CAREER0,
       {0, 120, 13560, 2400},
       {2800, 1760, 8000, 880},
       {2800, 2800, 0, 720},
       {11600, 2800, 2000, 19200},
       {0, 0, 13600, 2800},
       true},
      {GM_CAMPAIGN8,
       {0, 120, 13560, 2400},
       {2800, 1760, 8000, 880},
       {2800, 2800, 0, 720},
       {11600, 2800, 2000, 19200},
       {0, 0, 13600, 2800},
       true},
      {GM_CAREER1,
       {3640, 2800, 11440, 13760},
       {5360, 3720, 8000, 880},
       {5360, 4760, 0, 720},
       {14160, 4760, 4000, 19200},
       {0, 0, 18160, 4760},
       false},
      {GM_CAREER3,
       {3640, 2800, 11440, 13760},
       {5360, 3720, 8000, 880},
       {5360, 4760, 0, 720},
       {14160, 4760, 4000, 19200},
       {0, 0, 18160, 4760},
       false},
  };
  MakeSaves(1, ".CZP");
  MakeSaves(1, ".GZP");
  MakeSaves(1, ".HZP");
  MakeSaves(1, ".TZP");
  for (const Layout& l : layouts) {
    SCOPED_TRACE(int{l.mode});
    UseMode(l.mode);
    std::unique_ptr<SaveListTab> tab(static_cast<SaveListTab*>(MakeSaveListTab()));
    expectRect(tab->title, l.title);
    EXPECT_EQ(tab->title->text, TEXT_SAVEGAME);
    expectRect(tab->nameField, l.name);
    ASSERT_EQ(tab->list->rows.size(), 1u);
    EXPECT_EQ(tab->list->rows[0]->x, l.firstRow.x);
    EXPECT_EQ(tab->list->rows[0]->y, l.firstRow.y);
    EXPECT_EQ(tab->list->stepY, SAVELIST_ROWSTEP);
    expectRect(tab->areaA, l.areaA);
    expectRect(tab->areaB, l.areaB);
    EXPECT_EQ(tab->background, MissionRec.U16(MR_PICTURE_SAVETAB));
    EXPECT_EQ(tab->parentClosed, CloseTabWithParent);
    ASSERT_NE(tab->keyEvents, nullptr);
    EXPECT_EQ(tab->events->entries[HOTKEY_SPACEBAR].handler, nullptr);
    // Only this kind is listed.
    EXPECT_STREQ(tab->files.names[0], "\x7F");
    EXPECT_EQ(std::string(tab->FileName(0)), std::string("G00") + SaveKindOf(l.mode).extension);
    // In modes 0 and 8 a pointer area takes the highlight from the name field.
    SheetItemMessage(tab.get(), 3, tab->nameField);
    tab->areaA->gainFocus(tab.get(), tab->areaA);
    EXPECT_TRUE(tab->areaA->Selected());
    EXPECT_EQ(tab->nameField->Selected(), !l.ownFocus);
    // So does a row, through the list's callbacks; elsewhere the row is only selected.
    SheetItemMessage(tab.get(), 3, tab->nameField);
    ListRow* row = tab->list->rows[0];
    row->gainFocus(tab.get(), row);
    EXPECT_TRUE(row->Selected());
    EXPECT_EQ(tab->nameField->Selected(), !l.ownFocus);
    row->loseFocus(tab.get(), row);
    EXPECT_FALSE(row->Selected());
    CurrentSaveList = nullptr;
  }
}

TEST_F(SavePageTest, DeleteRebuildsTheListAndKeepsThePage) {
  MakeSaves(3);
  ASSERT_NO_FATAL_FAILURE(OpenScreen());
  ClickRow(1);
  ASSERT_STREQ(tab_->Name(), "G01\x7F");
  Press(page_->deleteButton);
  EXPECT_FALSE(fs::exists(saves_ + "/G01.CZP"));
  EXPECT_TRUE(fs::exists(saves_ + "/G00.CZP"));
  EXPECT_EQ(state_, FLOW_SAVE);
  EXPECT_EQ(CurrentSaveList, nullptr);
  EXPECT_TRUE(SheetIsInTree(page_, Launch.root));
  // The tab built again lists the directory without the file.
  std::unique_ptr<SaveListTab> again(static_cast<SaveListTab*>(MakeSaveListTab()));
  EXPECT_EQ(again->FileCount(), 2);
  EXPECT_STREQ(again->FileName(1), "G02.CZP");
  EXPECT_EQ(CurrentSaveList, &again->files);
  again.reset();
  EXPECT_EQ(CurrentSaveList, nullptr);
}

TEST_F(SavePageTest, TheHomeFrameOpensTheSaveScreensOnceRegistered) {
  const HomeFrameBuilders before = HomeFrameBuilderTable();
  RegisterSaveScreens();
  EXPECT_EQ(HomeFrameBuilderTable().savePage, MakeSavePage);
  EXPECT_EQ(HomeFrameBuilderTable().saveListTab, MakeSaveListTab);
  EXPECT_EQ(HomeTabBuilder(FLOW_SAVE), MakeSaveListTab);
  // Nothing else of the table changes.
  HomeFrameBuilders expected = before;
  expected.savePage = MakeSavePage;
  expected.saveListTab = MakeSaveListTab;
  EXPECT_EQ(std::memcmp(&HomeFrameBuilderTable(), &expected, sizeof expected), 0);
}

// The whole way through the home frame: a page that stores 7 opens the save
// page and the switcher slides the save tab in; a save closes the page, and
// the tab goes with the home page's return, taking its list reference.
TEST_F(SavePageTest, ThroughTheHomeFrameASaveLeadsHome) {
  MakeSaves(2);
  Screen = &screen;
  ClockReset(Clock);
  Clock.frameDelta = 10;
  *MousePosition() = {0, 19000};
  RegisterSaveScreens();
  auto* f = static_cast<HomeFrame*>(MakeHomeFrame());
  ASSERT_NE(f, nullptr);
  AttachChildSheet(nullptr, f, screen);
  ApplyPendingSheets(screen);
  ASSERT_NE(f->page, nullptr);
  f->state = FLOW_SAVE;
  CloseSheet(f->page, 7);
  for (int i = 0; i < 20 && dynamic_cast<SaveListTab*>(f->tab) == nullptr; ++i) Frame();
  auto* page = dynamic_cast<SavePage*>(f->page);
  auto* tab = dynamic_cast<SaveListTab*>(f->tab);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(CurrentSaveList, &tab->files);
  EXPECT_EQ(tab->FileCount(), 2);
  for (const char* c = "ACE"; *c; ++c) {
    KeyTests.lastkeyasciicode = static_cast<std::uint8_t>(*c);
    tab->events->entries[HOTKEY_ASCIICODE].handler(tab, 0);
  }
  Launch.current = page;
  page->saveButton->activate(page, page->saveButton);
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Saved);
  EXPECT_TRUE(fs::exists(saves_ + "/ACE.CZP"));
  for (int i = 0; i < 40 && f->tab == tab; ++i) Frame();
  EXPECT_EQ(dynamic_cast<SavePage*>(f->page), nullptr);
  EXPECT_NE(f->page, nullptr);
  EXPECT_NE(f->tab, tab);
  EXPECT_EQ(CurrentSaveList, nullptr);
}

}  // namespace
