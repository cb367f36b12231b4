// A campaign as a player meets it, headless: from the main menu the mission
// files, a campaign row and OK open the campaign's new-game frame, whose back
// leads to the mission files again (a mission group's OK there opens its
// battlefield sheet); the same frame's start, after the pilot's
// name is typed, opens the campaign's home frame, whose save page files the
// game, and a second run takes it up from the menu's load pop-up; and the
// editor's "MED:" line naming a campaign, which opens its new-game frame
// without the player.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/recordio.h"
#include "ui/headlessrun.h"

namespace {

using namespace headlessrun;

// Window pixels of the 640 x 480 mode: the middle of a rectangle in logical units.
constexpr int Px(int at, int size) { return (at + size / 2) / 40; }
// The main menu: its buttons 1440 high from 400; the mission files are the
// seventh, the load button the fourth.
constexpr int kMenuX = 300;
constexpr int MenuY(int button) { return Px(400 + 1440 * button, 1440); }
// The mission-file sheet: the campaign list's rows from 5200, 4400 (6800 x
// 720 each), OK at 19880, 840 (1480 x 1560).
constexpr int kCampaignX = Px(5200, 6800);
constexpr int CampaignRowY(int row) { return Px(4400 + 720 * row, 720); }
constexpr int kOkX = Px(19880, 1480), kOkY = Px(840, 1560);

// The sample campaign of the central side (game mode 8) is the second row.
constexpr const char* kCampaign = "CFLANDERS";
constexpr int kCampaignRow = 1;

std::string Trail(const Outcome& r) { return r.Trail({"FRONT", "PREFS", "MISSIONS", "SAVES"}); }

bool DataHasCampaign() { return fs::is_directory(fs::path(SKYDUEL_TEST_BIN_DIR) / "data" / "MISSIONS" / kCampaign); }
// The sheets' pictures, 26628 and 26629: slots 4 and 5 of directory 0x68.
bool DataHasPictures() {
  const std::string list = Slurp((fs::path(SKYDUEL_TEST_BIN_DIR) / "data" / "PREFS" / "DIR.DIR").string());
  return list.size() >= 16 * 6 && list[16 * 4] != 0 && list[16 * 5] != 0;
}
#define SKIP_WITHOUT_DATA()                                                             \
  if (!DataHasCampaign()) GTEST_SKIP() << "the data set has no campaign " << kCampaign; \
  if (!DataHasPictures()) GTEST_SKIP() << "the data set has no pictures 26628 and 26629 for the sheets"

// A picture as the access log names it: the name in its slot of its
// directory's DIR.DIR (the front end's FRONT, 0x65, and PREFS, 0x68).
std::string PictureRead(std::uint16_t file) {
  const char* dir = file >> 8 == 0x65 ? "FRONT" : file >> 8 == 0x68 ? "PREFS" : nullptr;
  if (dir == nullptr) return "?";
  const std::string list = Slurp((fs::path(SKYDUEL_TEST_BIN_DIR) / "data" / dir / "DIR.DIR").string());
  const std::size_t slot = 16u * (file & 0xFFu);
  if (list.size() < slot + 16 || list[slot] == 0) return "?";
  std::string name = list.substr(slot, 16);
  return std::string(dir) + "\\" + name.substr(0, name.find('\0'));
}
std::string FrontPicture(std::uint16_t file) { return file >> 8 == 0x65 ? PictureRead(file) : "?"; }

// The sheets' pictures, and the new-game frame's of the campaign's game mode
// (8): what the screens read on the way. The campaign's own files are read
// from the disk, not through the file manager, and so are not in the log:
// its new-game frame opening at all says that the campaign was loaded.
const std::string kMissionFilesPicture = PictureRead(26628);
const std::string kBattlefieldsPicture = PictureRead(26629);
std::string CampaignNewGameFrame() {
  const MissionTemplate* mode = ModeTemplateTable[GM_CAMPAIGN8];
  return mode == nullptr ? "?" : FrontPicture(Get16At(mode->bytes, MR_PICTURE_NEWGAMEFRAME));
}

// The index of the first read whose name holds `word` at or after `from`.
std::size_t ReadAfter(const Outcome& r, const std::string& word, std::size_t from) {
  for (std::size_t i = from; i < r.reads.size(); ++i)
    if (r.reads[i].second.find(word) != std::string::npos) return i;
  return r.reads.size();
}

// The new-game page's back (in the campaign modes it leads to the mission
// files); the menu's quit is its eighth button.
constexpr int kPageBackX = Px(20640 + 3000, 1440), kPageBackY = Px(9120, 1280);
// The mission-file sheet's first mission group (its list from 13200, 4400),
// and the battlefield sheet's back (18080, 2640; 1520 x 1480), which leads to
// the menu.
constexpr int kGroupX = Px(13200, 6800), kGroupY = Px(4400, 720);
constexpr int kFieldsBackX = Px(18080, 1520), kFieldsBackY = Px(2640, 1480);
// After a new-game frame's back, from `pass` on: the mission files' first
// group and OK open its battlefield sheet (only the mission files lead
// there); its back leads to the menu, which quits.
std::string GroupThenQuit(int pass) {
  return Click(pass, kGroupX, kGroupY) + Click(pass + 40, kOkX, kOkY) + Click(pass + 140, kFieldsBackX, kFieldsBackY) +
         Click(pass + 240, kMenuX, MenuY(7));
}

// The reads in order: each name read after the one before.
void ExpectInOrder(const Outcome& r, const std::vector<std::string>& words) {
  std::size_t last = 0;
  for (const std::string& w : words) {
    const std::size_t at = ReadAfter(r, w, last);
    ASSERT_LT(at, r.reads.size()) << w << " was not read after the reads before it:" << Trail(r) << "\n" << r.err;
    last = at;
  }
}

TEST(CampaignEnd, ACampaignChosenOnTheMissionFilesOpensItsNewGameFrame) {
  SKIP_WITHOUT_DATA();
  const std::string newGameFrame = CampaignNewGameFrame();
  ASSERT_NE(newGameFrame, "?") << "the data set lacks game mode 8's new-game frame";
  fs::remove_all(UserDir());
  // Menu, mission files, the campaign's row, OK: its new-game frame; the
  // page's back: the mission files again, where a group opens its sheet.
  const std::string script = std::string("0 end 0\n") + Click(5, 100, 100) + Click(60, kMenuX, MenuY(6)) +
                             Click(140, kCampaignX, CampaignRowY(kCampaignRow)) + Click(200, kOkX, kOkY) +
                             Click(300, kPageBackX, kPageBackY) + GroupThenQuit(400);
  const Outcome r = Skyduel(script, "", 40);
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);
  ExpectInOrder(r, {"FRONT\\MENU.LBM", kMissionFilesPicture, newGameFrame, kBattlefieldsPicture});
}

// The new-game page at 20640, 0: the pilot's name and start; the frame's tab
// area (560, 5440, 16480 x 11360) takes the typing while the pointer is over it.
constexpr int kNewGamePageX = 20640;
constexpr int kNameX = Px(kNewGamePageX + 2920, 1520), kNameY = Px(6440, 1440);
constexpr int kStartX = Px(kNewGamePageX + 400, 4000), kStartY = Px(400, 3760);
constexpr int kNewGameTabX = Px(560, 16480), kNewGameTabY = Px(5440, 11360);
// The home frame's pages at 20680, 0; the home page of game mode 8: news at
// 3280, 7040 (840 x 1200), save at 360, 6680 (2200 x 1720), the game menu at
// 3000, 9120 (1440 x 1280).
constexpr int kHomePageX = 20680;
constexpr int kHomeNewsX = Px(kHomePageX + 3280, 840), kHomeNewsY = Px(7040, 1200);
constexpr int kHomeSaveX = Px(kHomePageX + 360, 2200), kHomeSaveY = Px(6680, 1720);
constexpr int kHomeGameMenuX = Px(kHomePageX + 3000, 1440), kHomeGameMenuY = Px(9120, 1280);
// The news page's back at 3520, 9120 (960 x 1440).
constexpr int kNewsBackX = Px(kHomePageX + 3520, 960), kNewsBackY = Px(9120, 1440);
// The save page's save at 3120, 7480 (1480 x 1560); the save tab (from its
// area's corner at 148, 169) takes the typing while the pointer is beside
// its rows.
constexpr int kPageSaveX = Px(kHomePageX + 3120, 1480), kPageSaveY = Px(7480, 1560);
constexpr int kSaveTabAsideX = 148 + 300, kSaveTabAsideY = 169 + 100;
// The game menu page: save the preferences and quit at 2680, 6200 (1840 x 1400).
constexpr int kGameQuitX = Px(kHomePageX + 2680, 1840), kGameQuitY = Px(6200, 1400);
// The menu's load pop-up at 157, 6: its first row at 70, 70 (18 high), load at 297, 15.
constexpr int kPopupRowX = 157 + 170, kPopupRowY = 6 + 70 + 9;
constexpr int kPopupLoadX = 157 + 297 + 18, kPopupLoadY = 6 + 15 + 19;

// Keys typed: a virtual-key code, its scan code, and whether shift is held.
struct Letter {
  int vk, scan;
  bool shifted;
};
constexpr int kShiftVk = 0x10, kShiftScan = 0x2A;
constexpr int kBackspaceVk = 0x08, kBackspaceScan = 0x0E;

std::string Move(int pass, int x, int y) {
  return std::to_string(pass) + " mouse MOVE " + std::to_string(x) + ' ' + std::to_string(y) + '\n';
}
// The letters typed from `pass` on, ten passes apart; the pass after them.
int Type(std::string& script, int pass, const std::vector<Letter>& letters) {
  for (const Letter& l : letters) {
    if (l.shifted)
      script +=
          std::to_string(pass - 2) + " key DOWN " + std::to_string(kShiftVk) + ' ' + std::to_string(kShiftScan) + '\n';
    script += Key(pass, l.vk, l.scan);
    if (l.shifted)
      script +=
          std::to_string(pass + 3) + " key UP " + std::to_string(kShiftVk) + ' ' + std::to_string(kShiftScan) + '\n';
    pass += 10;
  }
  return pass;
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A saved game: its mode, the campaign's name (10 bytes) and value, the
// header text, the record's length word, then the record from byte 16.
constexpr std::size_t kSavedRecordAt = 1 + CAMPAIGNNAME_SAVED + 2 + SAVEGAME_HEADER_SIZE + 4;
std::size_t SavedAt(int recordOffset) { return kSavedRecordAt + static_cast<std::size_t>(recordOffset - MR_SAVEDFROM); }

// The campaign's header, whose word at 32 is the campaign's value.
std::vector<std::uint8_t> CampaignHeaderFile() {
  return Bytes((fs::path(SKYDUEL_TEST_BIN_DIR) / "data" / "MISSIONS" / kCampaign / "HEADER.DAT").string());
}

TEST(CampaignEnd, ACampaignStartedFromTheMissionFilesIsSavedAndTakenUpAgain) {
  SKIP_WITHOUT_DATA();
  const MissionTemplate* mode = ModeTemplateTable[GM_CAMPAIGN8];
  ASSERT_NE(mode, nullptr);
  const std::string homeFrame = FrontPicture(Get16At(mode->bytes, MR_PICTURE_HOMEFRAME));
  const std::string homePage = FrontPicture(Get16At(mode->bytes, MR_PICTURE_HOMEPAGE));
  // The campaign's mission names no tab picture: the mission tab shows the mode's own.
  const std::string missionTab = FrontPicture(Get16At(mode->bytes, MR_PICTURE_TAB));
  const std::string newsPage = FrontPicture(Get16At(mode->bytes, MR_PICTURE_NEWSPAGE));
  const std::string savePage = FrontPicture(Get16At(mode->bytes, MR_PICTURE_SAVEPAGE));
  const std::string gameMenu = FrontPicture(Get16At(mode->bytes, MR_PICTURE_GAMEMENUPAGE));
  for (const std::string& p : {homeFrame, homePage, missionTab, newsPage, savePage, gameMenu})
    ASSERT_NE(p, "?") << "the data set lacks a picture of game mode 8's home frame";
  const std::vector<std::uint8_t> header = CampaignHeaderFile();
  ASSERT_GE(header.size(), 34u);
  fs::remove_all(UserDir());

  // Menu, mission files, the campaign's row, OK: the new-game frame. Its
  // pilot's name: the campaign's own name cleared and "Lt. Test" typed over
  // the tab; start at once, the tab still open. The home page's news and the
  // news page's back; its save, "newcam" typed on the save tab, save; the
  // game menu's save-and-quit.
  std::string script = std::string("0 end 0\n") + Click(5, 100, 100) + Click(60, kMenuX, MenuY(6)) +
                       Click(140, kCampaignX, CampaignRowY(kCampaignRow)) + Click(200, kOkX, kOkY) +
                       Click(300, kNameX, kNameY) + Move(400, kNewGameTabX, kNewGameTabY);
  int pass = Type(script, 420, std::vector<Letter>(20, Letter{kBackspaceVk, kBackspaceScan, false}));
  pass = Type(script, pass,
              {{'L', 0x26, true},
               {'T', 0x14, false},
               {0xBE, 0x34, false},
               {0x20, 0x39, false},
               {'T', 0x14, true},
               {'E', 0x12, false},
               {'S', 0x1F, false},
               {'T', 0x14, false}});
  script += Click(pass + 40, kStartX, kStartY) + Click(pass + 200, kHomeNewsX, kHomeNewsY) +
            Click(pass + 300, kNewsBackX, kNewsBackY) + Click(pass + 400, kHomeSaveX, kHomeSaveY) +
            Move(pass + 480, kSaveTabAsideX, kSaveTabAsideY);
  pass = Type(script, pass + 500,
              {{'N', 0x31, false},
               {'E', 0x12, false},
               {'W', 0x11, false},
               {'C', 0x2E, false},
               {'A', 0x1E, false},
               {'M', 0x32, false}});
  script += Click(pass + 40, kPageSaveX, kPageSaveY) + Click(pass + 140, kHomeGameMenuX, kHomeGameMenuY) +
            Click(pass + 240, kGameQuitX, kGameQuitY);
  const Outcome r = Skyduel(script, "", 90);
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);
  // The news page opens only while the home page's news is lit: the
  // campaign's news is there. Its back shows the home page again from the
  // picture cache: that picture is not read twice.
  ExpectInOrder(r, {"FRONT\\MENU.LBM", kMissionFilesPicture, CampaignNewGameFrame(), homeFrame, homePage, missionTab,
                    newsPage, savePage, gameMenu});

  // The saved game: game mode 8, the campaign's name and value, the typed
  // name, and the campaign's own news among the record's news.
  const std::string filed = UserDir() + "/SAVES/newcam.GZP";
  ASSERT_TRUE(fs::exists(filed)) << "no newcam.GZP among the saved games:" << Trail(r);
  const std::vector<std::uint8_t> saved = Bytes(filed);
  ASSERT_GE(saved.size(), SavedAt(MISSIONRECORD_SIZE));
  EXPECT_EQ(saved[0], GM_CAMPAIGN8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data() + 1), std::strlen(kCampaign)), kCampaign);
  EXPECT_EQ(saved[1 + std::strlen(kCampaign)], 0) << "the campaign's name is not ended";
  EXPECT_EQ(Get16At(saved.data(), 1 + CAMPAIGNNAME_SAVED), Get16At(header.data(), 32)) << "the campaign's value";
  const char* player = reinterpret_cast<const char*>(saved.data() + SavedAt(MR_PLAYERNAME));
  EXPECT_EQ(std::string(player, strnlen(player, MR_PLAYERNAME_SIZE)), "Lt. Test");
  EXPECT_NE(Get32At(saved.data(), SavedAt(MR_NEWSSET)) & (1u << 4), 0u) << "the campaign's news is not in the game";

  // A second run takes the game up from the menu's load pop-up: the campaign
  // is read again and its home frame opens on its own mission (the tab's
  // picture) with the news still lit; the news page's back, then the game
  // menu quits.
  const std::string again = "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, MenuY(3)) +
                            Click(120, kPopupRowX, kPopupRowY) + Click(160, kPopupLoadX, kPopupLoadY) +
                            Click(260, kHomeNewsX, kHomeNewsY) + Click(360, kNewsBackX, kNewsBackY) +
                            Click(460, kHomeGameMenuX, kHomeGameMenuY) + Click(560, kGameQuitX, kGameQuitY);
  const Outcome second = Skyduel(again, "", 60);
  ASSERT_EQ(second.code, 0) << second.err << "\nread:" << Trail(second);
  ExpectInOrder(second, {"FRONT\\MENU.LBM", "FRONT\\LOADANY.LBM", homeFrame, homePage, missionTab, newsPage, gameMenu});
  EXPECT_EQ(Bytes(filed), saved) << "taking the game up changed its file";
}

TEST(CampaignEnd, AMedLineNamingACampaignOpensItsNewGameFrame) {
  SKIP_WITHOUT_DATA();
  const std::string newGameFrame = CampaignNewGameFrame();
  ASSERT_NE(newGameFrame, "?") << "the data set lacks game mode 8's new-game frame";
  fs::remove_all(UserDir());
  // The line arrives before the first frame; nothing is clicked until the
  // new-game frame is up. Its back leads to the mission files (the command
  // served once), where a group opens its sheet.
  const std::string script = std::string("0 end 0\n0 clipboard MED: ") + kCampaign + "\n" +
                             Click(300, kPageBackX, kPageBackY) + GroupThenQuit(400);
  const Outcome r = Skyduel(script, "", 40);
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);
  ExpectInOrder(r, {kMissionFilesPicture, newGameFrame, kBattlefieldsPicture});
  // The frame opened without a click: before the first one.
  const std::size_t frame = ReadAfter(r, newGameFrame, 0);
  ASSERT_LT(frame, r.reads.size());
  EXPECT_LT(r.reads[frame].first, 300) << Trail(r);
}

}  // namespace
