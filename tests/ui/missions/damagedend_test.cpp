// Damaged content as a player meets it, headless: a campaign or a mission
// group whose files are cut or damaged, and a saved game with a damaged
// picture word, are refused where the player meets them; the program stays
// on its screen and quits from the menu as ever.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/savegame.h"
#include "ui/headlessrun.h"

namespace {

using namespace headlessrun;

constexpr int Px(int at, int size) { return (at + size / 2) / 40; }
// The main menu's buttons, 1440 high from 400: load the fourth, mission files
// the seventh, quit the eighth.
constexpr int kMenuX = 300;
constexpr int MenuY(int button) { return Px(400 + 1440 * button, 1440); }
// The mission-file sheet: the mission list's first row ("default") at 13200,
// 4400 (6800 x 720), OK at 19880, 840, back at 19840, 2600.
constexpr int kDefaultRowX = Px(13200, 6800), kDefaultRowY = Px(4400, 720);
constexpr int kOkX = Px(19880, 1480), kOkY = Px(840, 1560);
constexpr int kSheetBackX = Px(19840, 1520), kSheetBackY = Px(2600, 1520);
// The battlefield sheet's back at 18080, 2640.
constexpr int kFilesBackX = Px(18080, 1520), kFilesBackY = Px(2640, 1480);
// The load pop-up at 157, 6: its first row, its load button.
constexpr int kPopupRowX = 157 + 170, kPopupRowY = 6 + 70 + 9;
constexpr int kPopupLoadX = 157 + 297 + 18, kPopupLoadY = 6 + 15 + 19;

const fs::path kSample = fs::path(SKYDUEL_TEST_BIN_DIR) / "data";

// A data set of the test's own: the sample's directories linked, its mission
// directory copied, so that a case can damage the copies.
std::string OwnData() {
  const fs::path data = fs::path(Home()) / "data";
  fs::remove_all(data);
  fs::create_directories(data);
  for (const auto& e : fs::directory_iterator(kSample)) {
    if (e.path().filename() == "MISSIONS")
      fs::copy(e.path(), data / "MISSIONS", fs::copy_options::recursive);
    else
      fs::create_symlink(e.path(), data / e.path().filename());
  }
  return data.string();
}

std::vector<char> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void Write(const fs::path& p, const std::vector<char>& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
std::vector<char> Cut(std::vector<char> bytes, std::size_t keep) {
  bytes.resize(std::min(bytes.size(), keep));
  return bytes;
}

// The campaign and mission-group damage, each met as Mission files opens (every
// campaign's row loads it) or as the group's battlefield list draws its rows.
struct Damage {
  const char* what;
  const char* file;  // under MISSIONS
  std::vector<char> (*bytes)(const std::vector<char>& sound);
  bool inGroup;  // met on the battlefield list of "default"
};

TEST(DamagedEnd, DamagedMissionFilesAreRefusedAndTheGameGoesOn) {
  if (!fs::is_directory(kSample / "MISSIONS" / "CARRAS") || !fs::exists(kSample / "MISSIONS" / "default" / "patrol.bf"))
    GTEST_SKIP() << "the data set has no campaign CARRAS or battlefield default/patrol.bf";
  const Damage cases[] = {
      {"an empty campaign battlefield", "CARRAS/arras.bf", [](const std::vector<char>&) { return std::vector<char>{}; },
       false},
      {"a cut campaign battlefield", "CARRAS/arras.bf", [](const std::vector<char>& b) { return Cut(b, 300); }, false},
      {"a campaign DIR.DIR of two bytes", "CARRAS/DIR.DIR",
       [](const std::vector<char>&) {
         return std::vector<char>{'x', 'x'};
       },
       false},
      {"a cut group battlefield", "default/patrol.bf", [](const std::vector<char>& b) { return Cut(b, 200); }, true},
      {"a group battlefield cut after its header", "default/patrol.bf",
       [](const std::vector<char>& b) { return Cut(b, b.size() - 1); }, true},
  };
  for (const Damage& c : cases) {
    fs::remove_all(UserDir());
    const std::string data = OwnData();
    const fs::path file = fs::path(data) / "MISSIONS" / c.file;
    Write(file, c.bytes(Bytes(kSample / "MISSIONS" / c.file)));
    // Menu, mission files; for a group: its row, OK, then the list's back;
    // the sheet's back, then the menu's quit.
    std::string script = "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, MenuY(6));
    if (c.inGroup)
      script += Click(140, kDefaultRowX, kDefaultRowY) + Click(200, kOkX, kOkY) + Click(300, kFilesBackX, kFilesBackY);
    else
      script += Click(300, kSheetBackX, kSheetBackY);
    script += Click(400, kMenuX, MenuY(7));
    const Outcome r = Skyduel(script, "--data " + data, 40);
    EXPECT_EQ(r.code, 0) << c.what << "\n" << r.err << r.Trail({"FRONT", "PREFS", "MISSIONS"});
    EXPECT_EQ(r.err.find("SysError"), std::string::npos) << c.what << "\n" << r.err;
    if (c.inGroup) {
      EXPECT_LT(r.IndexOf("PREFS\\BFFILE.LBM"), r.reads.size()) << c.what << ": no battlefield list";
    }
    EXPECT_TRUE(fs::exists(SettingsFile())) << c.what << ": the menu's quit did not run";
  }
}

// One damaged field of a saved game, each of which a page after the load
// would use as a file number, a text or a list index: the file is refused at
// the load pop-up, the menu stays with its notice and quits; the file stays as
// it was. The sound file of the same kind opens the home frame and its
// squadron page, so the table's refusals are the damage's alone.
struct SavedDamage {
  const char* what;
  int at;  // record offset
  int size;
  std::uint32_t value;
};

TEST(DamagedEnd, ASavedGameWithADamagedFieldIsRefusedAtTheMenu) {
  GameMode = 0;
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  if (const MissionEntry* e = SelectMissionEntry(MissionRec, 0)) SetupMission(MissionRec, *e, 0);
  const std::vector<std::uint8_t> sound = SaveGameBytes(MissionRec);
  const int player = MissionRec.I16(MR_PLAYERPILOT);
  const int other = player == 0 ? 1 : 0;
  auto pilot = [](int list, int index, int field) { return list + PILOTRECORD_SIZE * index + field; };
  // The fuzz corpus's career0.sav names no home frame picture.
  const SavedDamage cases[] = {
      {"the home frame's picture word", MR_PICTURE_HOMEFRAME, 2, 0},
      {"a picture word naming a directory's list", MR_PICTURE_SQUADRONPAGE, 2, 0x6500},
      {"a picture word past its directory's list", MR_PICTURE_HOMEPAGE, 2, 0x65FF},
      {"a picture word in a directory no list defines", MR_PICTURE_NEWSPAGE, 2, 0xEE01},
      {"a picture word in a directory that has no list", MR_PICTURE_NEWGAMEFRAME, 2, 0x0403},
      {"a roster pilot's name text on a page of no file", pilot(MR_ROSTER, other, PR_NAME), 2, 0x3F01},
      {"a roster pilot's name text past its page", pilot(MR_ROSTER, other, PR_NAME), 2, 0x06FF},
      {"a roster pilot's name text that takes a parameter", pilot(MR_ROSTER, other, PR_NAME), 2, 0x0700},
      {"a roster pilot's name text on a free built page", pilot(MR_ROSTER, other, PR_NAME), 2, 0xC480},
      {"a dead pilot's name text", pilot(MR_DEAD, 0, PR_NAME), 2, 0x3F01},
      {"a wounded pilot's name text", pilot(MR_WOUNDED, 3, PR_NAME), 2, 0xC5FE},
      {"a news pilot's name text", MR_NEWSPILOTS + 2, 2, 0xC3FF},
      {"the weather word", MR_WEATHER, 2, 40},
      {"a negative weather word", MR_WEATHER, 2, 0xFFFF},
      {"a pilot's temper", pilot(MR_ROSTER, other, 4), 1, 200},
      {"a pilot's orders", pilot(MR_ROSTER, other, 6), 2, 0x7000},
  };
  const std::size_t body = 1 + SAVEGAME_HEADER_SIZE + 4;  // mode 0: the mode byte, the header, the length word
  // Menu, the pop-up's first row, load, a click on the notice or the home
  // page; then the home page's squadron hot-spot (2920, 4560 on the page at
  // x 517), and the menu's quit.
  const std::string script = "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, MenuY(3)) +
                             Click(120, kPopupRowX, kPopupRowY) + Click(160, kPopupLoadX, kPopupLoadY) +
                             Click(260, 320, 240) + Click(300, 517 + Px(2920, 1480), Px(4560, 1920)) +
                             Click(400, kMenuX, MenuY(7));
  struct Run {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool damaged;
  };
  std::vector<Run> runs = {{"the sound file", sound, false}};
  for (const SavedDamage& c : cases) {
    std::vector<std::uint8_t> bytes = sound;
    const std::size_t at = body + static_cast<std::size_t>(c.at - MR_SAVEDFROM);
    ASSERT_LE(at + static_cast<std::size_t>(c.size), bytes.size()) << c.what;
    for (int i = 0; i < c.size; ++i)
      bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.value >> (8 * i));
    ASSERT_NE(bytes, sound) << c.what << ": the case changes nothing";
    runs.push_back({c.what, bytes, true});
  }
  for (const Run& run : runs) {
    fs::remove_all(UserDir());
    fs::create_directories(UserDir() + "/SAVES");
    const std::string path = UserDir() + "/SAVES/BROKEN.CZP";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(run.bytes.data()), static_cast<std::streamsize>(run.bytes.size()));
    // The sound run stays in the home frame when its script ends: the timeout ends it.
    const Outcome r = run.damaged ? Skyduel(script, "", 40)
                                  : Skyduel(script.substr(0, script.rfind(Click(400, kMenuX, MenuY(7)))), "", 8);
    if (r.IndexOf("FRONT\\LOADANY.LBM") == r.reads.size())
      GTEST_SKIP() << "the main menu's load button opens no load pop-up in this build";
    EXPECT_EQ(r.err.find("SysError"), std::string::npos) << run.what << "\n" << r.err;
    const std::vector<char> after = Bytes(path);
    EXPECT_EQ(std::vector<std::uint8_t>(after.begin(), after.end()), run.bytes) << run.what;
    if (!run.damaged) {
      // The home frame and its squadron page; the script ends there.
      EXPECT_LT(r.IndexOf("FRONT\\HOMEA.LBM"), r.reads.size()) << r.err << r.Trail({"FRONT", "SAVES"});
      EXPECT_LT(r.IndexOf("FRONT\\SQUADPG.LBM"), r.reads.size()) << r.err << r.Trail({"FRONT", "SAVES"});
      continue;
    }
    EXPECT_EQ(r.code, 0) << run.what << "\n" << r.err << r.Trail({"FRONT", "SAVES"});
    EXPECT_EQ(r.IndexOf("FRONT\\HOMEA.LBM"), r.reads.size()) << run.what << ": the damaged game opened the home frame";
    EXPECT_TRUE(fs::exists(SettingsFile())) << run.what << ": the menu's quit did not run after the notice";
  }
}

}  // namespace
