// The saved-game lists and their file operations on the sample data set,
// each test in a user directory of its own: the kinds by game mode, the name
// check, a save under a new name, the question before writing over a file
// and both answers, saves that fail (a directory that cannot be written, a
// write cut off half way) with their notice, delete, the load of the chosen
// name, the list reference of the list sheets, and the shared drawing.
//
// Texts used (all in the text sources): TEXT_SURESAVE (one parameter, the
// file name), TEXT_SAVEFAILED (one parameter, the file name).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/savegame.h"
#include "platform/osfile.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/saves/savelists.h"
#include "ui/datafixture.h"

namespace {

namespace fs = std::filesystem;

// A save page of the least kind: the operations need nothing more.
class TestPage : public SaveFilePage {
 public:
  // The page is handed a pointer to the test's state byte, so after an operation the tests read in
  // state_ where the flow goes next.
  TestPage(WindowNode* window, std::uint8_t* state) : SaveFilePage({HOME_PAGE_X, HOME_PAGE_Y}, window, state, 0xFFFF) {
    AddSheetItem(this, PLACE_DRAWN | PLACE_FOCUS,
                 SetItemActivate(SheetItemInit(new SheetItem, 3120, 7480, 1480, 1560), SaveGameFile));
  }
};

// A list sheet with a name field over slot 0 in text entry, as the save tab has.
class TestTab : public SaveListSheet {
 public:
  // The mode must be set before a tab is built: the field's length comes from GameMode here, 10 +
  // 2 = 12 in mode 0 and 8 + 2 = 10 in mode 1.
  explicit TestTab(const char* pattern) : SaveListSheet(pattern) {
    // Slot 0 doubles as the typed name, so it is emptied before the field is laid over it.
    Name()[0] = 0;
    nameField = AddSheetItem(this, PLACE_DRAWN,
                             MakeNameField(new TextField, 2800, 1760, 8000, 880, Name(),
                                           static_cast<std::int16_t>(SaveNameLimit(GameMode) + 2)));
    // With LoadRowClick a chosen row puts the file's full name, extension included, into slot 0;
    // the tests that need a bare name write it there themselves.
    AddList(2800, 2800, 8000, LoadRowClick);
    CopyEventTable(this, 0);
    MakeCurrent();
  }
};

// The hooks are plain functions with no object to write to, so what they record lies at namespace
// level and SetUp empties it for each test.
std::vector<int> images;
void ImageHook(WindowNode&, int image, std::int32_t, std::int32_t) { images.push_back(image); }
std::vector<int> lines;
void LineHook(WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint8_t colour) {
  lines.push_back(colour);
}
std::vector<std::string> printed;
// A print that passes a text reference instead of a character string is recorded as an empty
// entry, so the count and order of prints still show.
void Watch(Sheet*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint16_t, TextRef,
           const char* outside) {
  printed.push_back(outside != nullptr ? outside : "");
}

// A test normally sets the mode and its files, then calls OpenScreen, Type and Save, and Answer if
// a question came up. It judges the result by LastSaveOutcome, the directory's contents and
// state_.
class SaveListsTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("savelists", 0));
    ResetSaveListsForTests();
    UseMode(GM_CAREER0);
    saves_ = root_ + "/user/SAVES";
    fs::create_directories(saves_);
    // A marker no operation here is expected to store: a state_ still at 0xEE shows that the flow
    // was left alone, while a save stores FLOW_HOME and a delete FLOW_SAVE.
    state_ = 0xEE;
    images.clear();
    lines.clear();
    printed.clear();
  }
  void TearDown() override {
    // Disarms a write failure that a test set but did not use up, so it cannot strike a write of a
    // later test.
    os::FailNextWriteAfter(-1);
    // The immutable flag has to go first: while it is set, even the superuser can neither change
    // the directory's permissions nor remove its files.
    if (immutable_) std::system(("chattr -i '" + saves_ + "'").c_str());
    SetTabPrintObserver(nullptr);
    std::error_code ignored;
    // Gives the owner's rights back after MakeUnwritable. The error code keeps a missing directory
    // from throwing in the middle of the clean-up.
    fs::permissions(saves_, fs::perms::owner_all, fs::perm_options::add, ignored);
    UITest::TearDown();
    ResetSaveListsForTests();
    GameMode = GM_CAREER0;
    CloseData();
  }

  // Mode and record change together, because the kind of file follows GameMode while the bytes of
  // a save come from MissionRec.
  void UseMode(std::uint8_t mode) {
    GameMode = mode;
    InitMissionRecord(MissionRec, *ModeTemplateTable[mode]);
  }
  void Put(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the next call looks for it. An existing file is replaced.
    std::ofstream(saves_ + "/" + name, std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, so a match with a text that is not empty also proves
  // that the file exists.
  std::string FileText(const std::string& name) {
    std::ifstream in(saves_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Takes in every entry whatever its extension, so a temporary file left behind shows up. It
  // sorts them because a directory iterator promises no order.
  std::vector<std::string> Listing() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(saves_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // What a save of the present MissionRec should hold. It is worked out at the call, so compare
  // before the record changes.
  static std::string SavedBytes() {
    const std::vector<std::uint8_t> b = SaveGameBytes(MissionRec);
    return std::string(b.begin(), b.end());
  }

  // A root standing for the home frame, the page as its child taking input,
  // the tab beside it.
  void OpenScreen(const char* pattern = nullptr) {
    frame_ = new Sheet;
    frame_->window = &screen;
    AttachChildSheet(nullptr, frame_, screen);
    page_ = new TestPage(&screen, &state_);
    ChildSheet(frame_, page_);
    // Each attachment gets a Frame of its own before the next step builds on it: the page is in
    // place before the tab is made its neighbour.
    Frame();
    tab_ = new TestTab(pattern != nullptr ? pattern : SaveKindOf(GameMode).pattern);
    NextChildSheet(frame_, tab_);
    Frame();
    // From here the name carries the cursor mark \x7F at its end, which is why a typed A reads
    // back as "A\x7F" until the entry ends or a save goes through.
    BeginTextEntry(tab_, tab_->nameField);
    LimitSaveNameTyping(tab_);
    // Input belongs to the page, as if its button were about to be pressed, though the typing goes
    // to the tab.
    Launch.current = page_;
  }
  // Feeds each character through the tab's own key table, so the filter on typed names is tested
  // too. It needs an open text entry: without a handler the assertion fails and Type returns, but
  // the calling test runs on.
  void Type(const char* chars) {
    for (const char* c = chars; *c; ++c) {
      KeyTests.lastkeyasciicode = static_cast<std::uint8_t>(*c);
      EventEntry& e = tab_->events->entries[HOTKEY_ASCIICODE];
      ASSERT_NE(e.handler, nullptr);
      e.handler(tab_, e.parameter);
    }
  }
  void CloseAll() { CloseAllSheets(); }
  // Tries a real file instead of reading permission bits, which do not hold back the superuser.
  // The probe is removed at once so that it stays out of Listing.
  bool Writable() {
    const std::string probe = saves_ + "/probe";
    const bool written = static_cast<bool>(std::ofstream(probe));
    fs::remove(probe);
    return written;
  }
  // Read-only; for the superuser, who writes there all the same, immutable.
  bool MakeUnwritable() {
    // Read and execute rights remain, so Listing and FileText still work on the closed directory.
    fs::permissions(saves_, fs::perms::owner_read | fs::perms::owner_exec);
    if (!Writable()) return true;
    // The flag is remembered for TearDown to undo. The directory is then probed again, and a false
    // result tells the test to skip.
    immutable_ = std::system(("chattr +i '" + saves_ + "' 2>/dev/null").c_str()) == 0;
    return immutable_ && !Writable();
  }
  // A successful save closes the page, so the tests look for it in the sheet tree before relying
  // on what it holds.
  bool PageOpen() const { return SheetIsInTree(page_, Launch.root); }
  // The Frame after the call lets sheets that the save opened or closed take effect, so a question
  // or a closed page can be checked right away.
  void Save() {
    SaveGameFile(page_, nullptr);
    Frame();
  }
  // Answers the open question as its buttons do, and lets it close.
  void Answer(std::uint8_t answer) {
    ASSERT_EQ(LastSaveOutcome(), SaveOutcome::Asked);
    ASSERT_NE(page_->Question(), nullptr);
    // The answer has to be in the page before the question closes, since the closing is what runs
    // the page's childClosed callback, ConfirmOverwrite. 1 means write over the file, 0 keep it.
    page_->answer = answer;
    CloseSheet(page_->Question(), 7);
    Frame();
  }

  std::string saves_;
  bool immutable_ = false;
  std::uint8_t state_ = 0;
  Sheet* frame_ = nullptr;
  TestPage* page_ = nullptr;
  TestTab* tab_ = nullptr;
};

TEST_F(SaveListsTest, EachModeHasItsKindQuestionAndNameLength) {
  struct Case {
    std::uint8_t mode;
    const char* pattern;
    const char* extension;
    FileNum question;
    int limit;
  };
  // A question picture of 0 marks the modes that do not ask: 4 to 7, 10 and 11. Their extension
  // keeps the question mark as a plain character, so a save there is looked for as "A.?ZP".
  const Case cases[] = {
      {0, "*.CZP", ".CZP", 0x6575, 10}, {1, "*.HZP", ".HZP", 0x6577, 8}, {2, "*.SZP", ".SZP", 0x6578, 8},
      {3, "*.TZP", ".TZP", 0x6576, 8},  {4, "*.?ZP", ".?ZP", 0, 8},      {5, "*.?ZP", ".?ZP", 0, 8},
      {6, "*.?ZP", ".?ZP", 0, 8},       {7, "*.?ZP", ".?ZP", 0, 8},      {8, "*.GZP", ".GZP", 0x6575, 10},
      {9, "*.AZP", ".AZP", 0x6578, 8},  {10, "*.?ZP", ".?ZP", 0, 8},     {11, "*.?ZP", ".?ZP", 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_STREQ(SaveKindOf(c.mode).pattern, c.pattern);
    EXPECT_STREQ(SaveKindOf(c.mode).extension, c.extension);
    EXPECT_EQ(SaveQuestionPicture(c.mode), c.question);
    EXPECT_EQ(SaveNameLimit(c.mode), c.limit);
  }
}

TEST_F(SaveListsTest, TheNameCheckRefusesWhatNamesNoFileOfItsOwn) {
  struct Case {
    const char* slot;
    bool ready;        // the page's buttons light up
    const char* file;  // the file the operations use, or null: nothing happens
  };
  // The two checks differ on purpose of the table: the buttons go by how the name begins, the
  // operations by the whole name. So "a/b" lights the buttons yet gives no file, while a cursor
  // before A leaves them dark and still gives "A.CZP". That literal is split because \x7FA would
  // be read as one hexadecimal escape.
  const Case cases[] = {
      {"", false, nullptr},
      {" DIRECTORY FULL", false, nullptr},
      {" A", false, nullptr},
      {"\x7F", false, nullptr},
      {"\x7F"
       "A",
       false, "A.CZP"},  // the cursor before the first character
      {"A\x7F", true, "A.CZP"},
      {"My game-2_\x7F", true, "My game-2_.CZP"},
      {"..", true, nullptr},
      {"a/b", true, nullptr},
      {"a\\b", true, nullptr},
      {"c:x", true, nullptr},
      {"a.b", true, nullptr},
      {"x*", true, nullptr},
  };
  WildEnumList list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    std::memset(list.names[0], 0, SAVENAME_SLOT);
    std::strcpy(list.names[0], c.slot);
    // This check has to come first, as CleanChosenName rewrites the slot when it accepts the name.
    EXPECT_EQ(ChosenNameReady(&list), c.ready);
    EXPECT_EQ(CleanChosenName(&list, GM_CAREER0), c.file != nullptr);
    // An accepted name loses its cursor mark and gains the extension in place; a refused one stays
    // exactly as it was.
    EXPECT_STREQ(list.names[0], c.file != nullptr ? c.file : c.slot);
  }
  EXPECT_FALSE(ChosenNameReady(nullptr));
  EXPECT_FALSE(CleanChosenName(nullptr, GM_CAREER0));
}

TEST_F(SaveListsTest, ANewNameIsSavedWithTheExtensionOfTheModeAndShownWithout) {
  OpenScreen();
  Type("A");
  EXPECT_STREQ(tab_->Name(), "A\x7F");
  Save();
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Saved);
  EXPECT_EQ(FileText("A.CZP"), SavedBytes());
  EXPECT_EQ(Listing(), std::vector<std::string>{"A.CZP"});
  EXPECT_EQ(state_, FLOW_HOME);
  EXPECT_FALSE(PageOpen());
  // The extension put on for the file is off again, and so is the cursor mark, as the entry ended
  // with the save.
  EXPECT_STREQ(tab_->Name(), "A");
}

TEST_F(SaveListsTest, TypingTakesOnlyTheCharactersOfAName) {
  OpenScreen();
  // Of these a, B, -, 1, _, the space and Z get through: seven characters, below mode 0's limit of
  // 10, so what is lacking was dropped by the filter and not by the length. A typed \x7F is
  // dropped too, since it would pass for the cursor mark.
  Type(
      "a/\\.:*?B-1_ \x7F"
      "Z");
  EXPECT_STREQ(tab_->Name(), "aB-1_ Z\x7F");
}

TEST_F(SaveListsTest, AnExistingNameAsksAndNoKeepsTheOldFile) {
  Put("A.CZP", "old bytes");
  OpenScreen();
  Type("A");
  Save();
  ASSERT_EQ(LastSaveOutcome(), SaveOutcome::Asked);
  EXPECT_NE(std::string(TextOfRef(TEXTSYSTEM, page_->question)).find("A.CZP"), std::string::npos);
  EXPECT_EQ(page_->childClosed, ConfirmOverwrite);
  // With a no the page must stay open and state_ untouched, so that the player can try another
  // name.
  Answer(0);
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Kept);
  EXPECT_EQ(FileText("A.CZP"), "old bytes");
  EXPECT_TRUE(PageOpen());
  EXPECT_EQ(state_, 0xEE);
  // The name as it was typed, without the extension; typing goes on.
  EXPECT_STREQ(tab_->Name(), "A\x7F");
  Type("B");
  EXPECT_STREQ(tab_->Name(), "AB\x7F");
}

TEST_F(SaveListsTest, AnExistingNameAnsweredYesTakesTheNewBytes) {
  Put("A.CZP", "old bytes");
  OpenScreen();
  Type("A");
  Save();
  Answer(1);
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Saved);
  EXPECT_EQ(FileText("A.CZP"), SavedBytes());
  EXPECT_EQ(Listing(), std::vector<std::string>{"A.CZP"});
  EXPECT_EQ(state_, FLOW_HOME);
  EXPECT_FALSE(PageOpen());
  EXPECT_STREQ(tab_->Name(), "A");
}

TEST_F(SaveListsTest, AFileThatAppearsWhileTheNewOneIsWrittenIsAskedAbout) {
  OpenScreen();
  Type("A");
  // The hook runs just before the finished file is put in its place, after the save has found the
  // name free. Placing must therefore notice the new file by itself and turn into a question
  // instead of replacing it.
  os::BeforeNextPlace([](const std::string& target) { std::ofstream(target, std::ios::binary) << "theirs"; });
  Save();
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Asked);
  EXPECT_EQ(FileText("A.CZP"), "theirs");
  // The listing also shows that no temporary file lies about while the question waits.
  EXPECT_EQ(Listing(), std::vector<std::string>{"A.CZP"});
}

TEST_F(SaveListsTest, ModesThatNeverAskLeaveAnExistingFileAlone) {
  for (std::uint8_t mode : {4, 5, 6, 7}) {
    SCOPED_TRACE(static_cast<int>(mode));
    UseMode(mode);
    // The old file must exist before the save, because an existing name is what would raise the
    // question in the other modes.
    Put("A.?ZP", "old");
    OpenScreen();
    Type("A");
    Save();
    EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Nothing);
    EXPECT_EQ(page_->Question(), nullptr);
    EXPECT_TRUE(PageOpen());
    EXPECT_EQ(state_, 0xEE);
    EXPECT_EQ(FileText("A.?ZP"), "old");
    // The next pass builds a whole new screen, so this one's sheets have to go first.
    CloseAll();
  }
}

TEST_F(SaveListsTest, AWriteCutOffHalfWayKeepsTheOldFileAndLeavesNoTemporary) {
  Put("A.CZP", "old bytes");
  OpenScreen();
  Type("A");
  Save();
  // Set after the first Save, which merely asks, so that the failure strikes the write that the
  // yes sets off.
  os::FailNextWriteAfter(100);
  Answer(1);
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Failed);
  EXPECT_EQ(FileText("A.CZP"), "old bytes");
  EXPECT_EQ(Listing(), std::vector<std::string>{"A.CZP"});
  EXPECT_TRUE(PageOpen());
  EXPECT_EQ(state_, 0xEE);
  // The notice names the file; a click closes it and the page stays.
  EXPECT_NE(std::string(TextOfRef(TEXTSYSTEM, page_->notice)).find("A.CZP"), std::string::npos);
  // The notice takes the question's place as the page's child, so Question() returns it until it
  // is closed.
  ASSERT_NE(page_->Question(), nullptr);
  CloseSheet(page_->Question(), 8);
  Frame();
  EXPECT_TRUE(PageOpen());
  EXPECT_EQ(page_->Question(), nullptr);

  // A new name cut off the same way leaves nothing.
  Type("B");
  os::FailNextWriteAfter(10);
  Save();
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Failed);
  EXPECT_EQ(Listing(), std::vector<std::string>{"A.CZP"});
  EXPECT_EQ(state_, 0xEE);
}

TEST_F(SaveListsTest, ADirectoryThatCannotBeWrittenGivesTheNotice) {
  Put("A.CZP", "old bytes");
  OpenScreen();
  Type("B");
  // The screen is opened and the name typed while the directory is still normal, so the save alone
  // meets the closed one.
  if (!MakeUnwritable()) GTEST_SKIP() << "the saved-game directory cannot be made unwritable for this user";
  Save();
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Failed);
  EXPECT_NE(page_->Question(), nullptr);
  EXPECT_TRUE(PageOpen());
  EXPECT_EQ(state_, 0xEE);
  EXPECT_EQ(FileText("A.CZP"), "old bytes");

  // Over the old file: nothing is written either, whether or not it asks first.
  CloseSheet(page_->Question(), 8);
  Frame();
  // The open entry is ended before slot 0 is written directly, so the name stands there without a
  // cursor mark.
  EndTextEntry(tab_, tab_->nameField);
  std::strcpy(tab_->Name(), "A");
  Save();
  // Both paths are allowed: a question answered with yes, or a failure straight away. The end must
  // be the same.
  if (LastSaveOutcome() == SaveOutcome::Asked) Answer(1);
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Failed);
  EXPECT_TRUE(PageOpen());
  EXPECT_EQ(state_, 0xEE);
  EXPECT_EQ(FileText("A.CZP"), "old bytes");
}

TEST_F(SaveListsTest, ADirectoryThatIsNoDirectoryGivesTheNotice) {
  OpenScreen();
  Type("B");
  // A plain file in the directory's place stops the superuser as well, so this test needs no skip.
  fs::remove_all(saves_);
  std::ofstream(saves_, std::ios::binary) << "a file where the directory should be";
  Save();
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Failed);
  EXPECT_NE(page_->Question(), nullptr);
  EXPECT_TRUE(PageOpen());
  EXPECT_EQ(state_, 0xEE);
  EXPECT_TRUE(fs::is_regular_file(saves_));
  // The directory is put back for the clean-up, which expects one at this path.
  fs::remove(saves_);
  fs::create_directories(saves_);
}

TEST_F(SaveListsTest, ANameThatFailsTheCheckSavesAndDeletesNothing) {
  Put("A.CZP", "old");
  OpenScreen();
  for (const char* name : {"", " DIRECTORY FULL", "\x7F"}) {
    SCOPED_TRACE(name);
    // The whole slot is cleared so that nothing of the name before it remains behind the new one's
    // end.
    std::memset(tab_->Name(), 0, SAVENAME_SLOT);
    std::strcpy(tab_->Name(), name);
    Save();
    DeleteSavedGame(page_, nullptr);
    Frame();
    EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Nothing);
    EXPECT_EQ(Listing(), std::vector<std::string>{"A.CZP"});
    EXPECT_EQ(state_, 0xEE);
    // The list stays current after a refused name, unlike after a real delete, which clears the
    // reference.
    EXPECT_EQ(CurrentSaveList, &tab_->files);
  }
}

TEST_F(SaveListsTest, DeleteRemovesTheFileClearsTheListAndKeepsThePage) {
  Put("G00.CZP", "0");
  Put("G01.CZP", "1");
  Put("G02.CZP", "2");
  // Same name, other kind: it must survive, which shows that the delete goes by the mode's
  // extension and not by the name alone.
  Put("G01.HZP", "other kind");
  OpenScreen();
  ASSERT_EQ(tab_->FileCount(), 3);
  // The row chosen, as the save tab's row click leaves it.
  std::strcpy(tab_->Name(), "G01");
  DeleteSavedGame(page_, nullptr);
  Frame();
  EXPECT_EQ(Listing(), (std::vector<std::string>{"G00.CZP", "G01.HZP", "G02.CZP"}));
  // The listing in the tab is out of date now, so the reference is dropped, and FLOW_SAVE asks for
  // the save tab again.
  EXPECT_EQ(CurrentSaveList, nullptr);
  EXPECT_EQ(state_, FLOW_SAVE);
  EXPECT_TRUE(PageOpen());

  // The tab built again lists the directory without the file.
  CloseSheet(tab_, 0);
  Frame();
  tab_ = new TestTab(SaveKindOf(GameMode).pattern);
  NextChildSheet(frame_, tab_);
  Frame();
  EXPECT_EQ(CurrentSaveList, &tab_->files);
  ASSERT_EQ(tab_->FileCount(), 2);
  EXPECT_STREQ(tab_->FileName(0), "G00.CZP");
  EXPECT_STREQ(tab_->FileName(1), "G02.CZP");
  // An index past the last file gives an empty string, not a leftover of the earlier listing.
  EXPECT_STREQ(tab_->FileName(2), "");
}

TEST_F(SaveListsTest, TheListReferenceGoesWithTheSheetThatSetIt) {
  TestTab* first = new TestTab("*.CZP");
  EXPECT_EQ(CurrentSaveList, &first->files);
  TestTab* second = new TestTab("*.CZP");
  EXPECT_EQ(CurrentSaveList, &second->files);
  // The older sheet goes while the reference already points at the newer one's list; a sheet may
  // clear the reference just when it is its own.
  delete first;
  EXPECT_EQ(CurrentSaveList, &second->files);
  delete second;
  EXPECT_EQ(CurrentSaveList, nullptr);
  // The page's buttons then do nothing.
  OpenScreen();
  delete tab_;
  tab_ = nullptr;
  // With no current list, save and load must both return before they touch a name.
  SaveGameFile(page_, nullptr);
  EXPECT_EQ(LastSaveOutcome(), SaveOutcome::Nothing);
  EXPECT_EQ(LoadChosenGame(), ChosenLoad::NotOpened);
}

TEST_F(SaveListsTest, TheChosenFileLoadsAndABadOneIsRefused) {
  UseMode(GM_CAREER1);
  std::strncpy(reinterpret_cast<char*>(MissionRec.bytes + MR_PLAYERNAME), "Kurt", MR_PLAYERNAME_SIZE - 1);
  SelectMissionEntry(MissionRec, GM_CAREER1);
  // One good save made in mode 1 is the source of all four files, so each bad one differs from it
  // in a known way.
  const std::string bytes = SavedBytes();
  Put("KURT.HZP", bytes);
  Put("CUT.CZP", bytes.substr(0, 200));
  // The mark and the 27 characters of text replace the first 28 bytes, so the length is unchanged
  // and the refusal can rest on the beginning alone.
  Put("OTHER.SZP", std::string(1, '\2') + "Other Savegame: Jan 01 1990" + bytes.substr(28));
  std::string seven = bytes;
  seven[0] = 7;
  Put("SEVEN.TZP", seven);
  UseMode(GM_CAREER0);

  TestTab* list = new TestTab(SAVEGAME_ANYKIND);
  // The listing is in order of name: CUT 0, KURT 1, OTHER 2, SEVEN 3. Row 1 is thus the good file
  // and the loop below takes the others.
  ASSERT_EQ(list->FileCount(), 4);
  EXPECT_STREQ(list->FileName(0), "CUT.CZP");
  EXPECT_STREQ(list->FileName(1), "KURT.HZP");
  // Nothing chosen: slot 0 still holds the pattern, which opens nothing.
  std::strcpy(list->Name(), SAVEGAME_ANYKIND);
  EXPECT_EQ(LoadChosenGame(), ChosenLoad::NotOpened);
  EXPECT_EQ(GameMode, GM_CAREER0);

  for (int row : {0, 2, 3}) {
    SCOPED_TRACE(row);
    ListRow r;
    r.value = row;
    LoadRowClick(list, &r);
    EXPECT_STREQ(list->nameBuffer, list->FileName(row));
    EXPECT_STREQ(list->Name(), list->FileName(row));
    // Set again on every pass, because a refused load leaves GM_REFUSED behind and the next check
    // would then prove nothing.
    GameMode = GM_CAREER0;
    EXPECT_EQ(LoadChosenGame(), ChosenLoad::Refused);
    EXPECT_EQ(GameMode, GM_REFUSED);
  }
  ListRow r;
  r.value = 1;
  LoadRowClick(list, &r);
  GameMode = GM_CAREER0;
  EXPECT_EQ(LoadChosenGame(), ChosenLoad::Loaded);
  // The mode comes from the file: the game stood in mode 0 and the list was of any kind.
  EXPECT_EQ(GameMode, GM_CAREER1);
  EXPECT_STREQ(reinterpret_cast<const char*>(MissionRec.bytes + MR_PLAYERNAME), "Kurt");
  delete list;
}

TEST_F(SaveListsTest, AnEmptyDirectoryListsNoRowsAndNoBar) {
  OpenScreen();
  EXPECT_EQ(tab_->FileCount(), 0);
  EXPECT_TRUE(tab_->list->rows.empty());
  // The first scroll part stands for the whole bar: with nothing to scroll, none is made.
  EXPECT_EQ(tab_->list->scroll[0], nullptr);
}

TEST_F(SaveListsTest, RowsNameFieldAndScrollPartsDrawAsTheListsShare) {
  // 14 files, G10 to G23, are two more than the 12 rows on show, which is what brings in the
  // scroll bar.
  for (int i = 0; i < 14; ++i) Put("G" + std::to_string(10 + i) + ".CZP", "x");
  SetSaveListImageHook(ImageHook);
  SetTabPrintObserver(Watch);
  CurrentFormsHooks().drawLine = LineHook;
  OpenScreen();
  ListBox* l = tab_->list;
  ASSERT_EQ(l->rows.size(), 12u);
  ASSERT_NE(l->scroll[2], nullptr);

  // Rows: the current one in colour 0, the others in 5, each its file's name.
  printed.clear();
  DrawSaveRow(tab_, l->rows[0]);
  EXPECT_EQ(screen.colour, 0);
  DrawSaveRow(tab_, l->rows[3]);
  EXPECT_EQ(screen.colour, 5);
  DrawSaveRowSelected(tab_, l->rows[3]);
  EXPECT_EQ(screen.colour, 0);
  // The list is not scrolled, so row k shows file k: rows[3] is G13, drawn once plain and once
  // selected.
  EXPECT_EQ(printed, (std::vector<std::string>{"G10.CZP", "G13.CZP", "G13.CZP"}));

  // The parts of the bar: thumb and arrows as images, the page areas bevelled.
  images.clear();
  lines.clear();
  for (ScrollItem* part : l->scroll) DrawScrollPart(tab_, part);
  for (ScrollItem* part : l->scroll) DrawScrollPartSelected(tab_, part);
  // The first three are the plain pass, the last three the selected one. The two page areas give
  // no image; each draws four bevel lines in both passes, 2 x 2 x 4 = 16.
  EXPECT_EQ(images, (std::vector<int>{70, 69, 71, 73, 72, 74}));
  EXPECT_EQ(lines, (std::vector<int>{40, 40, 56, 56, 40, 40, 56, 56, 40, 40, 56, 56, 40, 40, 56, 56}));

  // The load lists' name field: the chosen name, then its bevel.
  ListRow r;
  // 13 lies beyond the 12 rows on show: a row's value counts files in the listing, not places on
  // the screen, so it gives G23.
  r.value = 13;
  LoadRowClick(tab_, &r);
  printed.clear();
  lines.clear();
  DrawLoadNameField(tab_, tab_->nameField);
  EXPECT_EQ(printed, std::vector<std::string>{"G23.CZP"});
  EXPECT_EQ(lines, (std::vector<int>{40, 40, 56, 56}));
}

}  // namespace
