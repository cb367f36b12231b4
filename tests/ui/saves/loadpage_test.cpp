// The load screens on the real forms layer, the sample data set and a user
// directory of each test's own: the home frame's load page and tab, and the
// main menu's load pop-up, with saved games written by the game-state layer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/datafixture.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/savegame.h"
#include "platform/osfile.h"
#include "text/textrefs.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/saves/loadpage.h"
#include "ui/frontend/mainmenu.h"
#include "ui/saves/savelists.h"

namespace {

// A word of the record that the tests set and look for (a byte the loader
// reads back from the file, outside every field it checks).
constexpr int kMarkAt = 2000;

class LoadScreensTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("loadpage", 0));
    savedScreen_ = Screen;
    Screen = &screen;
    ClockReset(Clock);
    Clock.frameDelta = 3;
    ResetSaveListsForTests();
    SetSaveListImageHook([](WindowNode&, int, std::int32_t, std::int32_t) {});
    savedBuilders_ = HomeFrameBuilderTable();
    SetHomeFrameBuilders(DefaultHomeFrameBuilders());
    RegisterLoadScreens();
    // The saved-game directory of this test's user directory.
    WildEnumList probe;
    FILEMAN.WildEnumPattern(probe, FIL_SAVEGAMEDIR, "*.?ZP", false);
    const char* gamePath = FILEMAN.PathInEnum(probe, "PROBE");
    ASSERT_NE(gamePath, nullptr);
    const std::string path = os::MapPath(gamePath);
    FILEMAN.WildEnumClose(probe);
    ASSERT_FALSE(path.empty());
    dir_ = std::filesystem::path(path).parent_path();
    std::filesystem::create_directories(dir_);
    for (const auto& e : std::filesystem::directory_iterator(dir_)) ASSERT_FALSE(e.is_regular_file()) << e.path();
  }
  void TearDown() override {
    CloseAll();
    SetLoadGameScreens(nullptr, nullptr);
    SetHomeFrameBuilders(savedBuilders_);
    ResetSaveListsForTests();
    Screen = savedScreen_;
    GameMode = GM_CAREER0;
    ClockReset(Clock);
    CloseData();
  }
  void CloseAll() { CloseAllSheets(); }

  // A career record of the mode with the mark, as the game-state layer
  // saves it.
  static void Career(std::uint8_t mode, std::uint8_t mark) {
    GameMode = mode;
    InitMissionRecord(MissionRec, *ModeTemplateTable[mode]);
    MissionRec.bytes[kMarkAt] = mark;
  }
  std::vector<std::uint8_t> SavedBytes(std::uint8_t mode, std::uint8_t mark) {
    const std::uint8_t before = GameMode;
    Career(mode, mark);
    std::vector<std::uint8_t> bytes = SaveGameBytes(MissionRec);
    GameMode = before;
    return bytes;
  }
  // A saved game written by SaveGame into the directory.
  void WriteSaved(const char* name, std::uint8_t mode, std::uint8_t mark) {
    const std::uint8_t before = GameMode;
    std::vector<std::uint8_t> keep(MissionRec.bytes, MissionRec.bytes + sizeof MissionRec.bytes);
    Career(mode, mark);
    std::FILE* out = std::fopen((dir_ / name).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(SaveGame(out, MissionRec));
    std::fclose(out);
    std::memcpy(MissionRec.bytes, keep.data(), keep.size());
    GameMode = before;
  }
  void WriteBytes(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::FILE* out = std::fopen((dir_ / name).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  void EmptyDirectory() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) std::filesystem::remove(e.path(), ec);
  }

  // The home frame as the root, with its home page and first tab.
  HomeFrame* StartFrame() {
    Launch.builder = MakeHomeFrame;
    Frame();
    auto* f = dynamic_cast<HomeFrame*>(Launch.root);
    if (f != nullptr) Frame();
    return f;
  }
  // The frame's page closes with FLOW_LOAD: the load page, and the load
  // tab once the old tab has slid out.
  LoadListTab* OpenLoadScreens(HomeFrame* f) {
    if (f->page == nullptr) return nullptr;
    *static_cast<HotSpotPage*>(f->page)->state = FLOW_LOAD;
    CloseSheet(f->page, 7);
    for (int i = 0; i < 60 && dynamic_cast<LoadListTab*>(f->tab) == nullptr; ++i) Frame();
    return dynamic_cast<LoadListTab*>(f->tab);
  }
  // Frames until the root sheet is no longer `old` (at most 10).
  void FramesUntilRootChanges(const Sheet* old) {
    for (int i = 0; i < 10 && Launch.root == old; ++i) Frame();
    Frame();
  }

  MainMenuSheet* StartMenu() {
    Launch.builder = MakeMainMenu;
    Frame();
    return dynamic_cast<MainMenuSheet*>(Launch.root);
  }
  static TextButton* MenuButton(Sheet* menu, UITextRef text) {
    for (SheetItem* it = menu->drawn; it != nullptr; it = it->link1)
      if (auto* b = dynamic_cast<TextButton*>(it); b != nullptr && b->text == text) return b;
    return nullptr;
  }
  // The menu's load button, and the pop-up it opens.
  LoadAnyPopup* OpenPopup(MainMenuSheet* menu) {
    TextButton* load = MenuButton(menu, TEXT_LOADGAME);
    if (load == nullptr) return nullptr;
    load->activate(menu, load);
    Frame();
    return dynamic_cast<LoadAnyPopup*>(menu->child);
  }
  static void ClickRow(SaveListSheet* sheet, int row) {
    ListRow* r = sheet->list->rows.at(static_cast<std::size_t>(row));
    r->activate(sheet, r);
  }
  // Whether the sheet is the main menu showing the refused-game notice.
  // The menu with its notice over it: the one that names the refused file, or without a
  // file read the general one.
  static bool MenuWithNotice(Sheet* root, const char* refused = nullptr) {
    auto* menu = dynamic_cast<MainMenuSheet*>(root);
    if (menu == nullptr || menu->child == nullptr) return false;
    for (SheetItem* it = menu->child->drawn; it != nullptr; it = it->link1) {
      auto* t = dynamic_cast<TextItem*>(it);
      if (t == nullptr) continue;
      if (refused == nullptr ? t->text == TEXT_SAVEGAMEERROR
                             : TextNow(t->text) == std::string(refused) + " cannot be read: the file is damaged.")
        return true;
    }
    return false;
  }
  static std::vector<std::uint8_t> Record() {
    return std::vector<std::uint8_t>(MissionRec.bytes, MissionRec.bytes + sizeof MissionRec.bytes);
  }

  std::filesystem::path dir_;
  ScreenRecord* savedScreen_ = nullptr;
  HomeFrameBuilders savedBuilders_;
};

TEST_F(LoadScreensTest, LoadPageAndTabLayout) {
  WriteSaved("ONE.CZP", GM_CAREER0, 1);
  WriteSaved("TWO.HZP", GM_CAREER1, 2);
  Career(GM_CAREER0, 0);
  HomeFrame* f = StartFrame();
  ASSERT_NE(f, nullptr);
  LoadListTab* tab = OpenLoadScreens(f);
  ASSERT_NE(tab, nullptr);
  auto* page = dynamic_cast<LoadPage*>(f->page);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->x, HOME_PAGE_X);
  EXPECT_EQ(page->width, 4920);
  EXPECT_EQ(page->height, 10760);
  EXPECT_EQ(page->background, MissionRec.U16(MR_PICTURE_SAVEPAGE));
  EXPECT_EQ(page->focus, page->loadButton);
  EXPECT_EQ(page->darkPatch->draw, DrawItemDark);
  // The dark patch is never chosen.
  for (SheetItem* it = page->focusable; it != nullptr; it = it->link2) EXPECT_NE(it, page->darkPatch);
  // Only the saved games of the mode's kind, the name field empty, the tab's
  // list the one the load button reads.
  EXPECT_EQ(tab->FileCount(), 1);
  EXPECT_STREQ(tab->FileName(0), "ONE.CZP");
  EXPECT_EQ(tab->nameBuffer[0], 0);
  EXPECT_EQ(CurrentSaveList, &tab->files);
  EXPECT_EQ(tab->background, MissionRec.U16(MR_PICTURE_SAVETAB));
  EXPECT_EQ(tab->title->text, TEXT_LOADGAME);
  EXPECT_EQ(tab->nameField->x, 2800);
  EXPECT_EQ(tab->nameField->y, 1760);
  EXPECT_EQ(tab->list->rows.at(0)->y, 2800);
  // A row click shows the whole name and makes it the chosen one.
  ClickRow(tab, 0);
  EXPECT_STREQ(tab->nameBuffer, "ONE.CZP");
  EXPECT_STREQ(tab->Name(), "ONE.CZP");
}

// The other modes' layout, and a tab that goes clears the list reference.
TEST_F(LoadScreensTest, LoadTabOfTheOtherModes) {
  WriteSaved("TWO.HZP", GM_CAREER1, 2);
  GameMode = GM_CAREER1;
  Sheet* built = MakeLoadListTab();
  ASSERT_NE(built, nullptr);
  auto* tab = static_cast<LoadListTab*>(built);
  EXPECT_EQ(tab->FileCount(), 1);
  EXPECT_EQ(tab->nameField->x, 5360);
  EXPECT_EQ(tab->nameField->y, 3720);
  EXPECT_EQ(tab->list->rows.at(0)->x, 5360);
  EXPECT_EQ(tab->list->rows.at(0)->y, 4760);
  EXPECT_EQ(tab->title->x, 3640);
  EXPECT_EQ(CurrentSaveList, &tab->files);
  delete built;
  EXPECT_EQ(CurrentSaveList, nullptr);
}

TEST_F(LoadScreensTest, LoadWithoutAChosenRowGoesHomeUnchanged) {
  WriteSaved("ONE.CZP", GM_CAREER0, 1);
  Career(GM_CAREER0, 9);
  const std::vector<std::uint8_t> before = Record();
  HomeFrame* f = StartFrame();
  ASSERT_NE(f, nullptr);
  LoadListTab* tab = OpenLoadScreens(f);
  ASSERT_NE(tab, nullptr);
  auto* page = dynamic_cast<LoadPage*>(f->page);
  ASSERT_NE(page, nullptr);
  // Slot 0 still holds the pattern, which opens nothing.
  EXPECT_STREQ(tab->Name(), "*.CZP");
  page->loadButton->activate(page, page->loadButton);
  for (int i = 0; i < 60 && (f->page == nullptr || dynamic_cast<LoadPage*>(f->page) != nullptr); ++i) Frame();
  EXPECT_EQ(Launch.root, f);
  ASSERT_NE(f->page, nullptr);
  EXPECT_EQ(dynamic_cast<LoadPage*>(f->page), nullptr);  // the home page again
  EXPECT_EQ(GameMode, GM_CAREER0);
  EXPECT_EQ(Record(), before);
}

// A load the page makes: the file's record replaces the game's; one the
// reader refuses goes through the home state to the main menu and its
// notice, game mode 0 afterwards, the record as it was.
TEST_F(LoadScreensTest, LoadPageLoadsOrGoesToTheMenuWithTheNotice) {
  std::vector<std::uint8_t> otherHeader = SavedBytes(GM_CAREER0, 5);
  otherHeader[1 + 3] ^= 0x20;
  WriteBytes("BAD.CZP", otherHeader);
  WriteSaved("GOOD.CZP", GM_CAREER0, 7);
  Career(GM_CAREER0, 9);
  const std::vector<std::uint8_t> before = Record();

  HomeFrame* f = StartFrame();
  ASSERT_NE(f, nullptr);
  LoadListTab* tab = OpenLoadScreens(f);
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(tab->FileCount(), 2);
  ASSERT_STREQ(tab->FileName(1), "GOOD.CZP");
  ClickRow(tab, 1);
  auto* page = dynamic_cast<LoadPage*>(f->page);
  ASSERT_NE(page, nullptr);
  page->loadButton->activate(page, page->loadButton);
  for (int i = 0; i < 60 && (f->page == nullptr || dynamic_cast<LoadPage*>(f->page) != nullptr); ++i) Frame();
  EXPECT_EQ(Launch.root, f);
  EXPECT_EQ(GameMode, GM_CAREER0);
  EXPECT_EQ(MissionRec.bytes[kMarkAt], 7);

  // The refused one.
  const std::vector<std::uint8_t> loaded = Record();
  tab = OpenLoadScreens(f);
  ASSERT_NE(tab, nullptr);
  ASSERT_STREQ(tab->FileName(0), "BAD.CZP");
  ClickRow(tab, 0);
  page = dynamic_cast<LoadPage*>(f->page);
  ASSERT_NE(page, nullptr);
  page->loadButton->activate(page, page->loadButton);
  FramesUntilRootChanges(f);
  EXPECT_TRUE(MenuWithNotice(Launch.root, "BAD.CZP"));
  EXPECT_EQ(GameMode, GM_CAREER0);
  EXPECT_EQ(Record(), loaded);
  EXPECT_NE(Record(), before);
}

TEST_F(LoadScreensTest, BackOnTheLoadPageGoesHome) {
  Career(GM_CAREER1, 3);
  const std::vector<std::uint8_t> before = Record();
  HomeFrame* f = StartFrame();
  ASSERT_NE(f, nullptr);
  ASSERT_NE(OpenLoadScreens(f), nullptr);
  auto* page = dynamic_cast<LoadPage*>(f->page);
  ASSERT_NE(page, nullptr);
  page->backButton->activate(page, page->backButton);
  Frame();
  ASSERT_NE(f->page, nullptr);
  EXPECT_EQ(dynamic_cast<LoadPage*>(f->page), nullptr);
  EXPECT_EQ(GameMode, GM_CAREER1);
  EXPECT_EQ(Record(), before);
}

TEST_F(LoadScreensTest, PopupListsEveryKindAndAnHZPFileOpensTheHomeFrameInMode1) {
  WriteSaved("CAREER.CZP", GM_CAREER0, 1);
  WriteSaved("HAT.HZP", GM_CAREER1, 2);
  WriteBytes("NOTES.TXT", {1, 2, 3});
  GameMode = GM_CAREER0;
  MainMenuSheet* menu = StartMenu();
  ASSERT_NE(menu, nullptr);
  LoadAnyPopup* popup = OpenPopup(menu);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(Launch.current, popup);
  EXPECT_EQ(popup->x, 6280);
  EXPECT_EQ(popup->y, 240);
  EXPECT_EQ(popup->background, LOADPOPUP_PICTURE);
  EXPECT_EQ(popup->focus, popup->loadButton);
  EXPECT_EQ(CurrentSaveList, &popup->files);
  ASSERT_EQ(popup->FileCount(), 2);
  EXPECT_STREQ(popup->FileName(0), "CAREER.CZP");
  EXPECT_STREQ(popup->FileName(1), "HAT.HZP");
  // The row under the pointer is lit and becomes the list's current value.
  ListRow* hovered = popup->list->rows.at(1);
  hovered->gainFocus(popup, hovered);
  EXPECT_TRUE(hovered->Selected());
  EXPECT_EQ(popup->list->current, 1);
  hovered->loseFocus(popup, hovered);
  EXPECT_FALSE(hovered->Selected());
  ClickRow(popup, 1);
  EXPECT_STREQ(popup->nameBuffer, "HAT.HZP");
  popup->loadButton->activate(popup, popup->loadButton);
  EXPECT_EQ(menu->state, LOADPOPUP_LOADED);
  FramesUntilRootChanges(menu);
  EXPECT_NE(dynamic_cast<HomeFrame*>(Launch.root), nullptr);
  EXPECT_EQ(GameMode, GM_CAREER1);
  EXPECT_EQ(MissionRec.bytes[kMarkAt], 2);
  EXPECT_EQ(CurrentSaveList, nullptr);
}

// The menu's pictures and texts drawn since the hooks were set.
std::vector<FileNum> picturesDrawn;
std::vector<std::uint16_t> textsPrinted;
void RecordPicture(WindowNode&, FileNum file) { picturesDrawn.push_back(file); }
void RecordText(WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint16_t, UITextRef text,
                FileNum, std::uint8_t) {
  textsPrinted.push_back(text);
}

// Opened over the menu, the pop-up has the screen drawn again under it: the
// menu's board without its buttons, then the pop-up, so that no button's
// text (the last one reaches below the pop-up) is left beside it.
TEST_F(LoadScreensTest, ThePopupCoversTheMenusButtonsWholly) {
  WriteSaved("CAREER.CZP", GM_CAREER0, 1);
  MainMenuSheet* menu = StartMenu();
  ASSERT_NE(menu, nullptr);
  Frame();
  FormsHooks& hooks = CurrentFormsHooks();
  const FormsHooks saved = hooks;
  picturesDrawn.clear();
  textsPrinted.clear();
  hooks.drawPicture = RecordPicture;
  hooks.printText = RecordText;
  LoadAnyPopup* popup = OpenPopup(menu);
  for (int i = 0; i < 3; ++i) Frame();
  hooks = saved;
  ASSERT_NE(popup, nullptr);
  const auto menuAt = std::find(picturesDrawn.begin(), picturesDrawn.end(), menu->background);
  ASSERT_NE(menuAt, picturesDrawn.end()) << "the menu under the pop-up was not drawn again";
  EXPECT_NE(std::find(menuAt, picturesDrawn.end(), LOADPOPUP_PICTURE), picturesDrawn.end())
      << "the pop-up was not drawn over the menu";
  for (UITextRef t : {TEXT_SCRAMBLE, TEXT_QUIT, TEXT_MINIMISE})
    EXPECT_EQ(std::count(textsPrinted.begin(), textsPrinted.end(), t), 0) << "the menu printed its button " << t;
}

TEST_F(LoadScreensTest, CancelLeavesTheModeAndRebuildsTheMenu) {
  WriteSaved("HAT.HZP", GM_CAREER1, 2);
  Career(GM_CAREER3, 4);
  const std::vector<std::uint8_t> before = Record();
  MainMenuSheet* menu = StartMenu();
  ASSERT_NE(menu, nullptr);
  LoadAnyPopup* popup = OpenPopup(menu);
  ASSERT_NE(popup, nullptr);
  ClickRow(popup, 0);
  popup->cancelButton->activate(popup, popup->cancelButton);
  EXPECT_EQ(menu->state, LOADPOPUP_NOT_LOADED);
  FramesUntilRootChanges(menu);
  auto* fresh = dynamic_cast<MainMenuSheet*>(Launch.root);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->child, nullptr);
  EXPECT_EQ(GameMode, GM_CAREER3);
  EXPECT_EQ(Record(), before);
  EXPECT_EQ(CurrentSaveList, nullptr);
}

// Files the reader refuses, and a load with no row chosen: the menu comes
// back with the notice, game mode 0, the record untouched; the program runs
// on (the menu takes the load button again).
TEST_F(LoadScreensTest, RefusedFilesComeBackAsTheNoticeAndTheProgramRunsOn) {
  std::vector<std::uint8_t> otherHeader = SavedBytes(GM_CAREER1, 5);
  otherHeader[1] = 'X';
  std::vector<std::uint8_t> truncated = SavedBytes(GM_CAREER1, 5);
  truncated.resize(truncated.size() / 2);
  std::vector<std::uint8_t> mode7 = SavedBytes(GM_CAREER1, 5);
  mode7[0] = GM_FILEFLIGHT;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;  // empty: no file, no row chosen
  } cases[] = {{"another header text", otherHeader},
               {"a truncated file", truncated},
               {"mode byte 7", mode7},
               {"an empty file", {}},
               {"no row chosen", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseAll();
    EmptyDirectory();
    const bool chooseRow = std::strcmp(c.what, "no row chosen") != 0;
    if (chooseRow) WriteBytes("DAMAGED.HZP", c.bytes);
    Career(GM_CAREER0, 9);
    const std::vector<std::uint8_t> before = Record();
    MainMenuSheet* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    LoadAnyPopup* popup = OpenPopup(menu);
    ASSERT_NE(popup, nullptr);
    if (chooseRow) {
      ASSERT_EQ(popup->FileCount(), 1);
      ClickRow(popup, 0);
    }
    popup->loadButton->activate(popup, popup->loadButton);
    EXPECT_EQ(menu->state, LOADPOPUP_NOT_LOADED);
    FramesUntilRootChanges(menu);
    EXPECT_TRUE(MenuWithNotice(Launch.root, chooseRow ? "DAMAGED.HZP" : nullptr));
    EXPECT_EQ(GameMode, GM_CAREER0);
    EXPECT_EQ(Record(), before);
    // The notice goes with a click; the menu's load button works again.
    auto* again = dynamic_cast<MainMenuSheet*>(Launch.root);
    ASSERT_NE(again, nullptr);
    CloseSheet(again->child, 8);
    Frame();
    ASSERT_EQ(again->child, nullptr);
    LoadAnyPopup* next = OpenPopup(again);
    ASSERT_NE(next, nullptr);
    next->cancelButton->activate(next, next->cancelButton);
    FramesUntilRootChanges(again);
    EXPECT_NE(dynamic_cast<MainMenuSheet*>(Launch.root), nullptr);
  }
}

TEST_F(LoadScreensTest, NoSavedGamesGiveEmptyListsAndFields) {
  GameMode = GM_CAREER0;
  MainMenuSheet* menu = StartMenu();
  ASSERT_NE(menu, nullptr);
  LoadAnyPopup* popup = OpenPopup(menu);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->FileCount(), 0);
  EXPECT_TRUE(popup->list->rows.empty());
  EXPECT_EQ(popup->list->scroll[0], nullptr);
  EXPECT_EQ(popup->nameBuffer[0], 0);
  Frame();  // drawn with nothing in it

  Sheet* built = MakeLoadListTab();
  ASSERT_NE(built, nullptr);
  auto* tab = static_cast<LoadListTab*>(built);
  EXPECT_EQ(tab->FileCount(), 0);
  EXPECT_TRUE(tab->list->rows.empty());
  EXPECT_EQ(tab->nameBuffer[0], 0);
  delete built;
}

// The page's buttons: lit while the page has the input, the bare background
// while its own child has it, otherwise they let go of their selection.
TEST_F(LoadScreensTest, PageButtonsLightOnlyWhileThePageHasTheInput) {
  static std::vector<std::uint8_t> remaps;
  static int restores = 0;
  CurrentFormsHooks().remapRect = [](WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::uint8_t colour) { remaps.push_back(colour); };
  CurrentFormsHooks().restoreBackground = [](Sheet&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    ++restores;
  };
  std::uint8_t state = 0xEE;
  Sheet* built = MakeLoadPage({HOME_PAGE_X, HOME_PAGE_Y}, &screen, &state);
  ASSERT_NE(built, nullptr);
  auto* page = static_cast<LoadPage*>(built);
  Sheet child;
  Sheet other;
  enum Who { PAGE, CHILD, OTHER };
  struct Case {
    Who current;
    std::vector<std::uint8_t> remapped;
    bool staysSelected;
  } cases[] = {{PAGE, {16}, true}, {CHILD, {}, true}, {OTHER, {}, false}};
  for (SheetItem* button : {page->loadButton, page->backButton}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(static_cast<int>(c.current));
      remaps.clear();
      restores = 0;
      child.parent = c.current == CHILD ? page : nullptr;
      Launch.current = c.current == PAGE ? static_cast<Sheet*>(page) : c.current == CHILD ? &child : &other;
      button->flags |= ITEM_SELECTED;
      button->drawSelected(page, button);
      EXPECT_EQ(remaps, c.remapped);
      EXPECT_GE(restores, 1);
      EXPECT_EQ(button->Selected(), c.staysSelected);
    }
  }
  child.parent = nullptr;
  Launch.current = nullptr;
  // The dark patch where the save page has its delete button.
  remaps.clear();
  page->darkPatch->draw(page, page->darkPatch);
  EXPECT_EQ(remaps, std::vector<std::uint8_t>{48});
  EXPECT_EQ(state, 0xEE);
  delete built;
}

// Without its screens the menu's load button does nothing.
TEST_F(LoadScreensTest, TheLoadButtonWithoutItsScreensDoesNothing) {
  SetLoadGameScreens(nullptr, nullptr);
  MainMenuSheet* menu = StartMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(OpenPopup(menu), nullptr);
  EXPECT_EQ(menu->child, nullptr);
  EXPECT_EQ(Launch.root, menu);
}

}  // namespace
