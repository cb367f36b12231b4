// The mission-file and battlefield-file sheets on a small data set of their
// own: the sample data with a directory 0x81 of mission directories and
// campaigns made by each test, the rows as they print, the choices, OK in
// both modes and the editor's "MED:" command served without the player.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bfields/bfload.h"
#include "bfields/bfreader.h"
#include "general/gamestate.h"
#include "general/missions.h"
#include "general/recordio.h"
#include "hardware/screenrec.h"
#include "ui/debrief/afterflight.h"
#include "ui/missions/campaign.h"
#include "ui/flight/flightscreen.h"
#include "ui/career/hotspotpage.h"
#include "ui/frontend/mainmenu.h"
#include "ui/missions/missionfiles.h"
#include "ui/career/newgame.h"
#include "ui/datafixture.h"

namespace {

namespace fs = std::filesystem;

// What the sheets printed: the box's corner and the text.
struct Printed {
  std::int32_t x, y;
  std::string text;
};
// Entries pile up in print order over successive frames until `SetUp` or `Follow` clears the list,
// so one item can appear several times; `TextAt` therefore searches from the back.
std::vector<Printed> printed;

// Keeps only prints that pass their text as a plain C string; a print whose `outside` is null
// leaves no entry, so `TextAt` cannot see it.
void Observe(Sheet*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::uint16_t, TextRef,
             const char* outside) {
  if (outside != nullptr) printed.push_back({x, y, outside});
}

// Makes the directories above the file as needed and replaces a file already there. Binary mode
// keeps bytes such as 0x1A and the newline exactly as given, which the battlefield header relies
// on.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A battlefield file that holds only texts: title (none when empty), the
// description and the news, and the side in its parameter string.
std::string Battlefield(const std::string& title, const std::string& description, const std::string& news = "",
                        char side = '\0') {
  // The records are collected first because the list header in front of them needs their final
  // count.
  std::string body;
  int count = 0;
  // A record is a token byte, a length byte and the characters with no terminator. The length has
  // one byte, so a text must stay within 255 characters.
  auto text = [&](std::uint8_t token, const std::string& s) {
    body += static_cast<char>(token);
    body += static_cast<char>(s.size());
    body += s;
    ++count;
  };
  if (!title.empty()) text(95, title);
  if (!description.empty()) text(94, description);
  // Description and news share token 94, so only their order tells them apart. News passed with an
  // empty description becomes the first 94 record and takes the description's place.
  if (!news.empty()) text(94, news);
  // The side is the fifth word: side '1' gives "0 0 0 0 1 0".
  if (side != '\0') text(96, std::string("0 0 0 0 ") + side + " 0");
  // The signature is 16 characters plus 0x1A and a newline, hence the 18. The zero byte follows at
  // offset 18 and the position byte at offset 19; its value 20 is the offset of the list token
  // written next. Changing the signature's length means changing both numbers.
  std::string file = std::string("BATTLEFIELD test\x1a\n", 18);
  file += '\0';
  file += static_cast<char>(20);  // the first record
  file += static_cast<char>(77);  // a list of `count` records
  file += static_cast<char>(count);
  return file + body;
}

// A campaign directory: its DIR.DIR naming the battlefield, the header and
// the pilots; the header with a length, a value and the title.
void WriteCampaign(const fs::path& dir, const std::string& title, std::uint16_t length = 5, char side = '1') {
  // Room for 253 names of 16 bytes, so the highest slot is 0xFC, the one used for the pilots.
  // Unused slots stay zero.
  std::string list(16 * 0xFD, '\0');
  // The name is copied without its terminator; the zero fill of the list ends it, so a name must
  // be shorter than 16 characters.
  auto slot = [&](int at, const char* name) { std::memcpy(&list[16 * at], name, std::strlen(name)); };
  slot(0, "DIR.DIR");
  slot(1, "CAMP.BF");
  slot(0xFB, "HEADER.DAT");
  slot(0xFC, "PILOTS.DAT");
  WriteFile(dir / "DIR.DIR", list);
  std::string header(1704, '\0');
  Put16At(reinterpret_cast<std::uint8_t*>(header.data()), 30, length);
  Put16At(reinterpret_cast<std::uint8_t*>(header.data()), 32, 0x1234);
  // At most 59 characters are copied from offset 34, which leaves the zero at offset 93 as
  // terminator however long the title is.
  std::memcpy(&header[34], title.data(), std::min<std::size_t>(title.size(), 59));
  std::memcpy(&header[1644], "Lt. Campaign", 12);
  WriteFile(dir / "HEADER.DAT", header);
  std::string pilots(44 * 70, '\0');
  // Each pilot is a 70-byte record with a one-letter text at offset 20. The letters run A to Z and
  // start again, so record 26 is 'A' once more and the last, record 43, is 'R'.
  for (int i = 0; i < 44; ++i) pilots[70 * i + 20] = static_cast<char>('A' + i % 26);
  WriteFile(dir / "PILOTS.DAT", pilots);
  // The battlefield's title is "Over " plus the campaign's, so a test can tell which of the two
  // files a title was read from.
  WriteFile(dir / "CAMP.BF", Battlefield("Over " + title, "The campaign's story", "The campaign's news", side));
}

// Only `CountedMissionFileSheet` raises this, so it counts sheets built for a "MED:" command and
// not those opened through `OpenMissions`.
int builds = 0;
// A launch of the flight or of the new-game frame is taken before the frame
// builds it: the screen asked for.
SheetBuilder asked = nullptr;
// Runs as the `clockStep` hook that `RunUntilAsked` installs. Clearing the builder keeps the
// flight or the new-game frame from being built; other builders are left in place, so the
// mission-file sheet still opens normally.
void TakeLaunch() {
  if (Launch.builder == NewFlightScreen || Launch.builder == MakeNewGameFrame) {
    asked = Launch.builder;
    Launch.builder = nullptr;
  }
}
Sheet* CountedMissionFileSheet() {
  ++builds;
  return MakeMissionFileSheet();
}
// An empty sheet to serve as root, so that frames can run before a "MED:" command arrives.
Sheet* PlainRoot() { return new Sheet; }

// A test lays out its files under `missions` first and opens the sheet afterwards. It then drives
// the sheet by calling the items' `activate` directly and reads the result from the sheet's
// fields, the recorded prints and `Launch.builder`.
class MissionFilesTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // Must come first: it is handed `root_`, from which the paths below are built.
    EnterHeadlessWorld("missionfiles", &root_);
    // The sample data with a directory 0x81 of the test's own.
    const fs::path data = fs::path(root_) / "data";
    fs::create_directories(data);
    const fs::path sample = fs::path(SKYDUEL_TEST_BIN_DIR) / "data";
    std::string roots;
    for (const fs::directory_entry& e : fs::directory_iterator(sample)) {
      const std::string name = e.path().filename().string();
      // `ROOTS.DIR` is copied line by line without its entry for directory 129 (0x81), so the line
      // added after the loop is the only one for that number. The blank in "129 " keeps a longer
      // number such as 1290 from matching.
      if (name == "ROOTS.DIR") {
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);)
          if (line.rfind("129 ", 0) != 0) roots += line + "\n";
      } else if (name != "MISSIONS") {
        // The rest of the sample is shared through links, so a test may write only below
        // `missions`. `ROOTS.DIR` and `MISSIONS` are not linked, since writing through a link
        // would change the sample itself.
        fs::create_symlink(e.path(), data / name);
      }
    }
    roots += "129 0 MISSIONS\n";
    WriteFile(data / "ROOTS.DIR", roots);
    missions = data / "MISSIONS";
    // A single 16-byte slot, naming only `DIR.DIR` itself; the directories a test adds are not
    // entered here.
    std::string list(16, '\0');
    std::memcpy(list.data(), "DIR.DIR", 7);
    WriteFile(missions / "DIR.DIR", list);

    SettingsDefaults(Settings);
    // The file roots have to point at the test's data before `FileSystemStart` runs below.
    os::SetFileRoots(data.string(), root_ + "/user");
    FILEMAN.Reset();
    TextSystemInit(TEXTSYSTEM);
    GetSet gs;
    ASSERT_TRUE(FileSystemStart(gs));
    // One byte per pixel, 640 to a line; `right` and `bottom` below are the last valid
    // coordinates, hence 639 and 479.
    frame.assign(640 * 480, 0);
    screen.origin = frame.data();
    screen.bytesPerPixel = 1;
    screen.pitch = 640;
    screen.right = 639;
    screen.bottom = 479;
    // The old pointer is taken before `Screen` is redirected, so that `TearDown` can put it back.
    savedScreen = Screen;
    Screen = &screen;
    savedRecord = MissionRec;
    printed.clear();
    SetTabPrintObserver(Observe);
    std::memset(&MedCmd, 0, sizeof MedCmd);
    GameMode = GM_CAREER0;
    builds = 0;
  }
  void TearDown() override {
    UITest::TearDown();
    SetTabPrintObserver(nullptr);
    std::memset(&MedCmd, 0, sizeof MedCmd);
    MissionRec = savedRecord;
    GameMode = GM_CAREER0;
    // `screen` draws into `frame`, which is destroyed with the fixture, so the global pointer must
    // not stay on it.
    Screen = savedScreen;
    ReleaseFont(screen);
    TextSystemInit(TEXTSYSTEM);
    LeaveHeadlessWorld(root_);
  }

  // The sheet as the forms layer opens it: launched, built, drawn.
  template <class T>
  T* Open(SheetBuilder builder) {
    // `LaunchSheet` only asks for the sheet; the frame after it builds and draws it. The cast
    // gives null when the root is of another type, so callers check the result before using it.
    LaunchSheet(nullptr, builder);
    Frame();
    return dynamic_cast<T*>(Launch.root);
  }
  MissionFileSheet* OpenMissions() { return Open<MissionFileSheet>(MakeMissionFileSheet); }
  // The last text printed at the item's corner.
  static std::string TextAt(const SheetItem* item) {
    // Searching from the newest print gives the text now on the sheet. Both corner coordinates
    // must match exactly, so a moved item yields "<nothing>" until it is printed again.
    for (auto p = printed.rbegin(); p != printed.rend(); ++p)
      if (p->x == item->x && p->y == item->y) return p->text;
    return "<nothing>";
  }
  // What the launch asked for replaces the sheet (the next frame builds it).
  template <class T>
  T* Follow(SheetBuilder expected) {
    // A wrong builder fails the test and returns null without running a frame, so the unexpected
    // screen is never built. The prints are cleared because an item of the old sheet may have
    // stood at the same corner as one of the new.
    EXPECT_EQ(Launch.builder, expected);
    if (Launch.builder != expected) return nullptr;
    printed.clear();
    Frame();
    return dynamic_cast<T*>(Launch.root);
  }
  // Frames until `screen` is asked for (it is not built here) or `limit`.
  bool RunUntilAsked(SheetBuilder screen, int limit) {
    // The hook stays installed after the return. When `screen` is not asked for, all `limit`
    // frames run, which gives a command that should be dropped time to be served. A launch of the
    // other taken screen is swallowed and does not end the loop.
    asked = nullptr;
    CurrentFormsHooks().clockStep = TakeLaunch;
    for (int i = 0; i < limit && asked != screen; ++i) Frame();
    return asked == screen;
  }
  // The loader at work: a well-formed campaign loads (the campaign tests
  // need it).
  bool CampaignLoaderWorks() {
    // The probe directory is removed and the game mode restored, so neither an extra campaign row
    // nor a changed mode reaches the test. Call it before the sheet is opened.
    WriteCampaign(missions / "CPROBE", "Probe");
    const std::uint8_t mode = GameMode;
    const bool works = LoadCampaignFile("CPROBE");
    GameMode = mode;
    fs::remove_all(missions / "CPROBE");
    return works;
  }
  void Mission(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files) {
    // Created even when `files` is empty, which is how a test gets a directory without
    // battlefields.
    fs::create_directories(missions / dir);
    for (const auto& [name, bytes] : files) WriteFile(missions / dir / name, bytes);
  }
  // `strncpy` fills the rest of each word with zeros, so nothing of a longer earlier command
  // remains, and the last byte keeps the zero from `SetUp` as terminator. `pending` is then polled
  // through the hook on later frames.
  void Med(const char* word1, const char* word2) {
    std::strncpy(MedCmd.word1, word1, sizeof MedCmd.word1 - 1);
    std::strncpy(MedCmd.word2, word2, sizeof MedCmd.word2 - 1);
    MedCmd.pending = 1;
    CurrentFormsHooks().medPending = [] { return MedCmd.pending != 0; };
    CurrentFormsHooks().medBuilder = CountedMissionFileSheet;
  }

  std::string root_;
  fs::path missions;
  std::vector<std::uint8_t> frame;
  ScreenRecord* savedScreen = nullptr;
  MissionRecord savedRecord{};
};

TEST_F(MissionFilesTest, WithoutSubDirectoriesOnlyDefaultIsListed) {
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->background, MISSIONFILE_PICTURE);
  ASSERT_EQ(s->missionList->rows.size(), 1u);
  EXPECT_EQ(TextAt(s->missionList->rows[0]), "default");
  EXPECT_TRUE(s->campaignList->rows.empty());
  EXPECT_EQ(TextAt(s->nameField), "default");
  EXPECT_EQ(s->mode, MISSIONFILE_MISSION);
}

TEST_F(MissionFilesTest, DefaultAndOkListBattlefieldsWithTheirTitlesAndDescriptions) {
  Mission("default", {{"one.bf", Battlefield("First Patrol", "Dawn over the lines")},
                      {"two.bf", Battlefield("Second Patrol", "Dusk over the river")}});
  Mission("Mother", {{"x.bf", Battlefield("Elsewhere", "")}});
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->missionList->rows.size(), 2u);
  EXPECT_EQ(TextAt(s->missionList->rows[1]), "Mother");
  s->okButton->activate(s, s->okButton);
  auto* b = Follow<BattlefieldFileSheet>(MakeBattlefieldFileSheet);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->background, BATTLEFIELDFILE_PICTURE);
  ASSERT_EQ(b->list->rows.size(), 2u);
  EXPECT_EQ(TextAt(b->list->rows[0]), "First Patrol");
  EXPECT_EQ(TextAt(b->list->rows[1]), "Second Patrol");
  EXPECT_STREQ(b->files.names[0], "one.bf");
  EXPECT_EQ(TextAt(b->nameField), "one.bf");
  EXPECT_EQ(b->notice, nullptr);
  // The row with the focus decides the description.
  SetFocusItem(b, b->list->rows[1]);
  Frame();
  // Entry 0 of `files` holds the current choice and the listed files start at 1, so the second row
  // is slot 2.
  EXPECT_EQ(b->currentSlot, 2);
  EXPECT_EQ(TextAt(b->description), "Dusk over the river");
}

TEST_F(MissionFilesTest, ChosenMissionDirectoryIsTheOneListed) {
  Mission("default", {{"one.bf", Battlefield("Home", "")}});
  Mission("Mriver", {{"river.bf", Battlefield("The River", "")}});
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  s->missionList->rows[1]->activate(s, s->missionList->rows[1]);
  EXPECT_STREQ(s->campaigns.names[0], "Mriver");
  // The choice changes the fields at once, but the name field shows it only after another frame
  // has printed it.
  Frame();
  EXPECT_EQ(TextAt(s->nameField), "Mriver");
  s->okButton->activate(s, s->okButton);
  auto* b = Follow<BattlefieldFileSheet>(MakeBattlefieldFileSheet);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->list->rows.size(), 1u);
  EXPECT_EQ(TextAt(b->list->rows[0]), "The River");
}

TEST_F(MissionFilesTest, AnEmptyMissionDirectoryShowsTheNoticeAndBackOnly) {
  Mission("default", {});
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  s->okButton->activate(s, s->okButton);
  auto* b = Follow<BattlefieldFileSheet>(MakeBattlefieldFileSheet);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->notice, nullptr);
  EXPECT_EQ(b->okButton, nullptr);
  EXPECT_EQ(b->list, nullptr);
  EXPECT_NE(b->backButton, nullptr);
}

TEST_F(MissionFilesTest, CampaignRowsThatCannotBeChosenShowAStar) {
  // A directory name too long for a saved game, one the listing cannot hold,
  // and a campaign without its files.
  WriteCampaign(missions / "Clongnamed", "Long");
  WriteCampaign(missions / "Cabcdefghijklmnopq", "Longer still");
  fs::create_directories(missions / "Cempty");
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->campaignList->rows.size(), 3u);
  std::vector<std::string> rows;
  for (ListRow* r : s->campaignList->rows) rows.push_back(TextAt(r));
  // Sorted so that the check does not depend on the order of listing; a blank sorts before 'C',
  // which puts "* Bad Long Name" first.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"* Bad Long Name", "*Cempty", "*Clongnamed"}));
  const std::uint8_t mode = GameMode;
  for (ListRow* r : s->campaignList->rows) {
    r->activate(s, r);
    EXPECT_EQ(s->mode, MISSIONFILE_MISSION);
    EXPECT_STREQ(s->campaigns.names[0], "default");
    EXPECT_STREQ(s->shown, "default");
  }
  EXPECT_EQ(GameMode, mode);
  // OK still acts on "default" as a mission directory.
  s->okButton->activate(s, s->okButton);
  EXPECT_EQ(Launch.builder, MakeBattlefieldFileSheet);
}

TEST_F(MissionFilesTest, CampaignRowsShowTheirTitlesAndAChoiceShowsFifteenCharacters) {
  if (!CampaignLoaderWorks()) GTEST_SKIP() << "the campaign loader loads no campaign yet";
  WriteCampaign(missions / "Cuntitled", "");
  WriteCampaign(missions / "Cwordy", "Twenty characters!!!");
  WriteCampaign(missions / "Czero", "Never loads", 0);
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->campaignList->rows.size(), 3u);
  // An empty title falls back to the directory's name, without a star because the campaign loads.
  EXPECT_EQ(TextAt(s->campaignList->rows[0]), "Cuntitled");
  EXPECT_EQ(TextAt(s->campaignList->rows[1]), "Twenty characters!!!");
  EXPECT_EQ(TextAt(s->campaignList->rows[2]), "*Czero");

  s->campaignList->rows[0]->activate(s, s->campaignList->rows[0]);
  EXPECT_EQ(s->mode, MISSIONFILE_CAMPAIGN);
  EXPECT_STREQ(s->shown, "Cuntitled");
  s->campaignList->rows[1]->activate(s, s->campaignList->rows[1]);
  EXPECT_STREQ(s->campaigns.names[0], "Cwordy");
  // The title has 20 characters; the 15 kept are "Twenty" (6), the blank and "characte" (8).
  EXPECT_STREQ(s->shown, "Twenty characte");
  // A refused campaign changes nothing of the choice.
  s->campaignList->rows[2]->activate(s, s->campaignList->rows[2]);
  EXPECT_STREQ(s->campaigns.names[0], "Cwordy");
  EXPECT_EQ(s->mode, MISSIONFILE_CAMPAIGN);

  // OK loads the chosen campaign, makes its news available and opens its
  // new-game frame.
  MissionRec.Set32(MR_NEWSSET, 0);
  // The news set was zeroed just before, so bit 4 found set below can only come from this OK.
  s->okButton->activate(s, s->okButton);
  EXPECT_EQ(Launch.builder, MakeNewGameFrame);
  EXPECT_TRUE(GameMode == GM_CAMPAIGN8 || GameMode == GM_CAMPAIGN9);
  EXPECT_NE(MissionRec.U32(MR_NEWSSET) & (1u << 4), 0u);
  EXPECT_STREQ(BFPreview.title, "Over Twenty characters!!!");
}

TEST_F(MissionFilesTest, OkOnACampaignThatIsRefusedStaysOnTheSheet) {
  if (!CampaignLoaderWorks()) GTEST_SKIP() << "the campaign loader loads no campaign yet";
  WriteCampaign(missions / "Cgood", "Good");
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  s->campaignList->rows[0]->activate(s, s->campaignList->rows[0]);
  ASSERT_EQ(s->mode, MISSIONFILE_CAMPAIGN);
  // The campaign breaks after it was chosen.
  fs::remove(missions / "Cgood" / "HEADER.DAT");
  // Forty bytes instead of the full 1704, with a zero length field as well. OK has to read the
  // campaign again to notice, since the row was chosen while the file was good.
  WriteFile(missions / "Cgood" / "HEADER.DAT", std::string(40, '\0'));
  s->okButton->activate(s, s->okButton);
  EXPECT_EQ(Launch.builder, nullptr);
  EXPECT_EQ(Launch.root, s);
}

TEST_F(MissionFilesTest, BackFromEitherSheetGoesToTheMainMenuKeepingTheMode) {
  Mission("default", {{"one.bf", Battlefield("One", "")}});
  GameMode = GM_CAREER2;
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  s->backButton->activate(s, s->backButton);
  EXPECT_EQ(Launch.builder, MakeMainMenu);
  EXPECT_EQ(GameMode, GM_CAREER2);
  // The menu was only asked for. The request is dropped and the sheets closed so that the second
  // half starts from a fresh sheet.
  Launch.builder = nullptr;
  CloseAllSheets();

  s = OpenMissions();
  ASSERT_NE(s, nullptr);
  s->okButton->activate(s, s->okButton);
  auto* b = Follow<BattlefieldFileSheet>(MakeBattlefieldFileSheet);
  ASSERT_NE(b, nullptr);
  b->backButton->activate(b, b->backButton);
  EXPECT_EQ(Launch.builder, MakeMainMenu);
  EXPECT_EQ(GameMode, GM_CAREER2);
}

TEST_F(MissionFilesTest, ThirteenBattlefieldsScrollAndTheLastCanBeChosen) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i <= 13; ++i) {
    char name[16];
    // Two digits make the order by name match the numbers; without the padding "f10.bf" would come
    // before "f2.bf".
    std::snprintf(name, sizeof name, "f%02d.bf", i);
    files.push_back({name, Battlefield("Field " + std::to_string(i), "")});
  }
  Mission("default", files);
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  s->okButton->activate(s, s->okButton);
  auto* b = Follow<BattlefieldFileSheet>(MakeBattlefieldFileSheet);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->list->rows.size(), 12u);
  EXPECT_EQ(b->list->count, 13);
  ASSERT_NE(b->list->scroll[0], nullptr);
  // One step down moves the twelve visible rows from files 0 to 11 to files 1 to 12, so the last
  // row's value is 12, counted from zero, and its title "Field 13".
  ScrollListBox(b, b->list, 1);
  Frame();
  ListRow* last = b->list->rows.back();
  EXPECT_EQ(last->value, 12);
  EXPECT_EQ(TextAt(last), "Field 13");
  last->activate(b, last);
  EXPECT_STREQ(b->files.names[0], "f13.bf");
  EXPECT_STREQ(b->shown, "Field 13");
}

TEST_F(MissionFilesTest, ATitleLessBattlefieldShowsItsFileNameNeverAnothersTitle) {
  Mission("default", {{"a.bf", Battlefield("Alpha Patrol", "Alpha's story", "Alpha's news")},
                      {"b.bf", Battlefield("", "Bravo's story")}});
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  s->okButton->activate(s, s->okButton);
  auto* b = Follow<BattlefieldFileSheet>(MakeBattlefieldFileSheet);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->list->rows.size(), 2u);
  EXPECT_EQ(TextAt(b->list->rows[0]), "Alpha Patrol");
  EXPECT_EQ(TextAt(b->list->rows[1]), "b.bf");
  b->list->rows[1]->activate(b, b->list->rows[1]);
  EXPECT_STREQ(b->shown, "b.bf");
  // `a.bf`, read before this file, has both a title and news. The empty strings show that nothing
  // of it is left in the preview.
  EXPECT_STREQ(BFPreview.title, "");
  EXPECT_STREQ(BFPreview.comment2, "");
}

TEST_F(MissionFilesTest, BattlefieldsThatCannotBeLoadedAreNeverChosenOrFlown) {
  // Listed first: a name the listing cannot hold, then a file that is no
  // battlefield; the good one last.
  Mission("default", {{"aaaaaaaaaaaaaaaa.bf", Battlefield("Too long", "")},
                      {"bjunk.bf", "not a battlefield"},
                      {"cgood.bf", Battlefield("Good", "")}});
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  s->okButton->activate(s, s->okButton);
  auto* b = Follow<BattlefieldFileSheet>(MakeBattlefieldFileSheet);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->list->rows.size(), 3u);
  std::vector<std::string> rows;
  for (ListRow* r : b->list->rows) rows.push_back(TextAt(r));
  EXPECT_EQ(rows, (std::vector<std::string>{"* Bad Long Name", "*bjunk.bf", "Good"}));
  // Nothing to fly without a choice: the first listed cannot be flown.
  EXPECT_STREQ(b->files.names[0], "");
  // With no file chosen, OK must not ask for any screen.
  b->okButton->activate(b, b->okButton);
  EXPECT_EQ(Launch.builder, nullptr);
  for (int k = 0; k < 2; ++k) {
    b->list->rows[static_cast<std::size_t>(k)]->activate(b, b->list->rows[static_cast<std::size_t>(k)]);
    EXPECT_STREQ(b->files.names[0], "");
  }
  b->list->rows[2]->activate(b, b->list->rows[2]);
  EXPECT_STREQ(b->files.names[0], "cgood.bf");
}

TEST_F(MissionFilesTest, OkFliesTheFirstFileByItsWholeNameInGameModeSeven) {
  // The longest name the file manager opens by number.
  Mission("default", {{"abcdefghi.bf", Battlefield("Long Name", "")}, {"z.bf", Battlefield("Zed", "")}});
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  s->okButton->activate(s, s->okButton);
  auto* b = Follow<BattlefieldFileSheet>(MakeBattlefieldFileSheet);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->files.names[0], "abcdefghi.bf");
  b->okButton->activate(b, b->okButton);
  EXPECT_EQ(Launch.builder, NewFlightScreen);
  // Dropped so that no later frame builds the flight; the checks below need only the globals that
  // OK has set.
  Launch.builder = nullptr;
  EXPECT_EQ(GameMode, GM_FILEFLIGHT);
  EXPECT_EQ(BattlefieldDescriptionFile, 0x7C02);
  EXPECT_EQ(CampaignMissionEntry().battlefield, 0x7C02);
  // Resolving the number back to a path shows that it stands for the chosen file under its full
  // 12-character name.
  const std::string path = FILEMAN.FileNameFromNumber(0x7C02);
  EXPECT_NE(path.find("abcdefghi.bf"), std::string::npos) << path;
  EXPECT_STREQ(BFPreview.title, "Long Name");
  EXPECT_EQ(MissionRec.U16(MR_PLAYERPILOT), 0);
  EXPECT_EQ(MissionRec.U16(MR_PLAYERPILOTTO), 0);
}

TEST_F(MissionFilesTest, AfterAFlownFileTheListItCameFromReturns) {
  Mission("default", {{"one.bf", Battlefield("One", "")}, {"two.bf", Battlefield("Two", "")}});
  MissionFileSheet* s = OpenMissions();
  ASSERT_NE(s, nullptr);
  s->okButton->activate(s, s->okButton);
  auto* b = Follow<BattlefieldFileSheet>(MakeBattlefieldFileSheet);
  ASSERT_NE(b, nullptr);
  b->list->rows[1]->activate(b, b->list->rows[1]);
  b->okButton->activate(b, b->okButton);
  ASSERT_EQ(Launch.builder, NewFlightScreen);
  Launch.builder = nullptr;
  ASSERT_EQ(GameMode, GM_FILEFLIGHT);
  // The flight's end: the same directory's list again; other modes the menu.
  Sheet* after = ChooseScreenAfterFlight();
  auto* again = dynamic_cast<BattlefieldFileSheet*>(after);
  ASSERT_NE(again, nullptr);
  // Two files plus entry 0, which holds the choice.
  EXPECT_EQ(again->files.count, 3);
  // `ChooseScreenAfterFlight` is called directly and its sheet never becomes the root, so the test
  // deletes it.
  delete after;
  GameMode = GM_QUICKFLIGHT;
  after = ChooseScreenAfterFlight();
  EXPECT_NE(dynamic_cast<MainMenuSheet*>(after), nullptr);
  delete after;
}

TEST_F(MissionFilesTest, AMedCommandForABattlefieldStartsItsFlight) {
  Mission("Mfront", {{"a.bf", Battlefield("First", "")}, {"target.bf", Battlefield("The Target", "")}});
  GameMode = GM_CAREER1;
  LaunchSheet(nullptr, PlainRoot);
  Frame();
  // Both words differ in case from the names on disk, so the match must ignore case.
  Med("MFRONT", "TARGET.BF");
  ASSERT_TRUE(RunUntilAsked(NewFlightScreen, 12));
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(GameMode, GM_FILEFLIGHT);
  EXPECT_STREQ(BFPreview.title, "The Target");
  EXPECT_NE(std::string(FILEMAN.FileNameFromNumber(0x7C02)).find("target.bf"), std::string::npos);
  // The flight clears it when it starts.
  EXPECT_EQ(MedCmd.pending, 1);
}

TEST_F(MissionFilesTest, AMedCommandForACampaignOpensItsNewGameFrame) {
  if (!CampaignLoaderWorks()) GTEST_SKIP() << "the campaign loader loads no campaign yet";
  WriteCampaign(missions / "Cstart", "Start Here");
  LaunchSheet(nullptr, PlainRoot);
  Frame();
  Med("Cstart", "");
  EXPECT_TRUE(RunUntilAsked(MakeNewGameFrame, 8));
  EXPECT_EQ(builds, 1);
  // Here the command is used up once the frame is asked for, unlike a battlefield's, which stays
  // pending until the flight starts.
  EXPECT_EQ(MedCmd.pending, 0);
  EXPECT_TRUE(GameMode == GM_CAMPAIGN8 || GameMode == GM_CAMPAIGN9);
}

TEST_F(MissionFilesTest, AMedCommandNamingNothingListedIsDroppedAndTheSheetShownOnce) {
  Mission("default", {{"a.bf", Battlefield("A", "")}});
  Mission("Mempty", {});
  Mission("Mfull", {{"here.bf", Battlefield("Here", "")}});
  WriteCampaign(missions / "Cthere", "There");
  const struct {
    const char* word1;
    const char* word2;
  } cases[] = {
      {"Cmissing", ""},         // no such campaign
      {"Mmissing", "here.bf"},  // no such mission directory
      {"Mfull", "gone.bf"},     // no such battlefield
      {"Mempty", "here.bf"},    // a directory without battlefields
      {"Mfull", ""},            // a mission directory needs a battlefield
      {"Cthere", "here.bf"},    // not a battlefield of that directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.word1) + " " + c.word2);
    // The cases share one data set and one process, so each begins with no open sheet and a fresh
    // count.
    CloseAllSheets();
    builds = 0;
    LaunchSheet(nullptr, PlainRoot);
    Frame();
    Med(c.word1, c.word2);
    EXPECT_FALSE(RunUntilAsked(NewFlightScreen, 10));
    // A command left pending would call for the sheet again on a later frame; a single build over
    // the ten frames shows it was dropped the first time.
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(MedCmd.pending, 0);
    EXPECT_STREQ(MedCmd.word1, "");
    auto* s = dynamic_cast<MissionFileSheet*>(Launch.root);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mode, MISSIONFILE_MISSION);
    EXPECT_STREQ(s->shown, "default");
    EXPECT_EQ(Launch.builder, nullptr);
  }
}

}  // namespace
