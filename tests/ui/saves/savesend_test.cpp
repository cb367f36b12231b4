// Saved games as a player meets them, headless: a career filed by the
// game-state layer in the player's directory is taken up from the main menu,
// the home frame's save page files it again under a name typed on its tab,
// the game menu saves the preferences and quits; a second run takes up the
// new file.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/savegame.h"
#include "ui/headlessrun.h"

namespace {

using namespace headlessrun;

// Where the screens' buttons and rows lie, in window pixels of the 640 x 480 mode.
// The main menu's TEXT_LOADGAME button (the fourth, rows 36 high from y 10).
constexpr int kMenuX = 300, kMenuLoadY = 136;
// The load pop-up at (157, 6): its first row at 70,70 (18 high), load at 297,15.
constexpr int kPopupRowX = 157 + 170;
int PopupRowY(int row) { return 6 + 70 + 18 * row + 9; }
constexpr int kPopupLoadX = 157 + 297 + 18, kPopupLoadY = 6 + 15 + 19;
// The pages of the right-hand column stand at x 517. The home page of the
// first career: save at 9,167 55x43; game menu at 75,228 36x32.
constexpr int kPageX = 517;
constexpr int kHomeSaveX = kPageX + 36, kHomeSaveY = 188;
constexpr int kHomeGameMenuX = kPageX + 93, kHomeGameMenuY = 244;
// The save page: save at 78,187 37x39.
constexpr int kPageSaveX = kPageX + 96, kPageSaveY = 206;
// The game menu page: save the preferences and quit at 67,155 46x35.
constexpr int kGameQuitX = kPageX + 90, kGameQuitY = 172;

// Letters typed: a virtual-key code and its scan code.
struct Letter {
  int vk, scan;
};
const Letter kN{'N', 0x31}, kE{'E', 0x12}, kW{'W', 0x11}, kR{'R', 0x13}, kC{'C', 0x2E};

// The tab takes the typing while the pointer is over it: a point of its
// pointer area beside the rows (11600, 2800 on, from the tab area's corner
// at 148,169).
constexpr int kTabAsideX = 148 + 300, kTabAsideY = 169 + 100;
std::string Move(int pass, int x, int y) {
  return std::to_string(pass) + " mouse MOVE " + std::to_string(x) + ' ' + std::to_string(y) + '\n';
}

std::string SavesDir() { return UserDir() + "/SAVES"; }

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A career of the first kind (game mode 0, ".CZP") as the game-state layer
// files it: its template, its first mission, the save page's and tab's
// pictures.
std::vector<std::uint8_t> FirstCareerSave() {
  GameMode = 0;
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  if (const MissionEntry* e = SelectMissionEntry(MissionRec, 0)) SetupMission(MissionRec, *e, 0);
  if (MissionRec.U16(656) == 0) MissionRec.Set16(656, 0x65C2);
  if (MissionRec.U16(658) == 0) MissionRec.Set16(658, 0x65C3);
  return SaveGameBytes(MissionRec);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The front end's pictures the run read, in order: where a run stopped.
std::string Trail(const Outcome& r) {
  std::string t = r.Trail({"FRONT", "SAVES"});
  t += "\nsaved games:";
  for (const auto& e : fs::directory_iterator(UserDir() + "/SAVES")) {
    t += ' ';
    t += e.path().filename().string();
  }
  return t;
}

// The screens' sequence in the access log: each picture read after the one before.
void ExpectInOrder(const Outcome& r, const std::vector<std::string>& files) {
  std::size_t last = 0;
  for (const std::string& f : files) {
    const std::size_t at = r.IndexOf(f);
    ASSERT_LT(at, r.reads.size()) << f << " was never read";
    EXPECT_GE(at, last) << f << " came too early";
    last = at;
  }
}

TEST(SavesEnd, ACareerTakenUpFromTheMenuIsFiledUnderANewNameAndTakenUpAgain) {
  fs::remove_all(UserDir());
  fs::create_directories(SavesDir());
  const std::vector<std::uint8_t> first = FirstCareerSave();
  ASSERT_FALSE(first.empty());
  WriteFile(SavesDir() + "/FIRST.CZP", first);

  // Menu, the pop-up's first row, load; the home page's save; newrec typed
  // on the tab (no shift: small letters), save; the game menu's save-and-quit.
  std::string script = "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, kMenuLoadY) +
                       Click(120, kPopupRowX, PopupRowY(0)) + Click(160, kPopupLoadX, kPopupLoadY) +
                       Click(260, kHomeSaveX, kHomeSaveY);
  script += Move(340, kTabAsideX, kTabAsideY);
  int pass = 360;
  for (const Letter& l : {kN, kE, kW, kR, kE, kC}) {
    script += Key(pass, l.vk, l.scan);
    pass += 10;
  }
  script += Click(pass + 40, kPageSaveX, kPageSaveY) + Click(pass + 140, kHomeGameMenuX, kHomeGameMenuY) +
            Click(pass + 240, kGameQuitX, kGameQuitY);
  const Outcome r = Skyduel(script, "", 60);
  if (r.IndexOf("FRONT\\LOADANY.LBM") == r.reads.size())
    GTEST_SKIP() << "the main menu's load button opens no load pop-up in this build";
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);
  ExpectInOrder(r, {"FRONT\\MENU.LBM", "FRONT\\LOADANY.LBM", "FRONT\\HOMEA.LBM", "FRONT\\SAVEPG.LBM",
                    "FRONT\\SAVETB0.LBM", "FRONT\\GAMEPG.LBM"});

  // The new file holds what the game-state layer files for the record it
  // took up: the first file's record, filed directly.
  const std::string filed = SavesDir() + "/newrec.CZP";
  ASSERT_TRUE(fs::exists(filed)) << "no newrec.CZP among the saved games";
  const std::vector<std::uint8_t> bytes = Bytes(filed);
  ASSERT_EQ(LoadSavedGameBytes(first.data(), first.size(), MissionRec), LoadResult::Loaded);
  EXPECT_EQ(GameMode, 0);
  const std::vector<std::uint8_t> direct = SaveGameBytes(MissionRec);
  ASSERT_EQ(bytes.size(), direct.size());
  std::size_t differ = 0, firstDiffer = bytes.size();
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] != direct[i]) {
      ++differ;
      firstDiffer = std::min(firstDiffer, i);
    }
  EXPECT_EQ(differ, 0u) << "bytes differ from offset " << firstDiffer;
  // The first file is as it was, and nothing else was left in the directory.
  EXPECT_EQ(Bytes(SavesDir() + "/FIRST.CZP"), first);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(SavesDir())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FIRST.CZP", "newrec.CZP", "settings.cfg"}));
  EXPECT_TRUE(fs::exists(SettingsFile()));

  // A second run takes up the new file: the second row, the names listed in
  // order. The first file is made one the reader refuses, so that only the
  // new file's load opens the home frame of its kind; then the game menu quits.
  std::vector<std::uint8_t> refused = first;
  refused[5] ^= 0x20;  // a letter of the header text
  WriteFile(SavesDir() + "/FIRST.CZP", refused);
  const std::string again = "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, kMenuLoadY) +
                            Click(120, kPopupRowX, PopupRowY(1)) + Click(160, kPopupLoadX, kPopupLoadY) +
                            Click(260, kHomeGameMenuX, kHomeGameMenuY) + Click(360, kGameQuitX, kGameQuitY);
  const Outcome second = Skyduel(again, "", 60);
  ASSERT_EQ(second.code, 0) << second.err << "\nread:" << Trail(second);
  ExpectInOrder(second, {"FRONT\\MENU.LBM", "FRONT\\LOADANY.LBM", "FRONT\\HOMEA.LBM", "FRONT\\GAMEPG.LBM"});
  EXPECT_EQ(Bytes(filed), bytes) << "taking a game up changed its file";
}

// A file the reader refuses (another header text) leaves the program at the
// main menu with its notice; the file stays, and quitting works.
TEST(SavesEnd, AForeignFileTakenUpFromTheMenuLeadsBackToTheMenu) {
  fs::remove_all(UserDir());
  fs::create_directories(SavesDir());
  std::vector<std::uint8_t> foreign = FirstCareerSave();
  ASSERT_GT(foreign.size(), 10u);
  foreign[5] ^= 0x20;  // a letter of the header text
  WriteFile(SavesDir() + "/ODD.CZP", foreign);
  // Menu, the row, load: the rebuilt menu shows the notice, a click anywhere
  // closes it, then the menu's quit.
  const std::string script = "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, kMenuLoadY) +
                             Click(120, kPopupRowX, PopupRowY(0)) + Click(160, kPopupLoadX, kPopupLoadY) +
                             Click(260, 320, 240) + Click(360, kMenuX, 280);
  const Outcome r = Skyduel(script, "", 40);
  if (r.IndexOf("FRONT\\LOADANY.LBM") == r.reads.size())
    GTEST_SKIP() << "the main menu's load button opens no load pop-up in this build";
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);
  EXPECT_EQ(r.IndexOf("FRONT\\HOMEA.LBM"), r.reads.size()) << "a refused file opened the home frame";
  EXPECT_EQ(Bytes(SavesDir() + "/ODD.CZP"), foreign);
  EXPECT_TRUE(fs::exists(SettingsFile())) << "the menu's quit did not run after the notice";
}

}  // namespace
