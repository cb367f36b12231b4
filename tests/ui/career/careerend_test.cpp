// A new career as a player meets it, headless: from the main menu the game
// kinds (stepped on twice and accepted), the new-game frame, the pilot's name
// typed on its tab, the first description and start, which shows the first
// mission's video and flies it; and the credits, which a click leaves for the
// main menu again.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/savegame.h"
#include "ui/headlessrun.h"

namespace {

using namespace headlessrun;

// Where the screens' buttons lie, in window pixels of the 640 x 480 mode
// (1/40 of the logical units): the middle of each rectangle.
constexpr int Px(int at, int size) { return (at + size / 2) / 40; }
// The main menu's buttons: 12000 x 1440 from 6800, 400; the third is the
// campaigns, the sixth the credits.
constexpr int kMenuX = Px(6800, 12000);
constexpr int MenuY(int button) { return Px(400 + 1440 * button, 1440); }
// The game-kind sheet: next and accept.
constexpr int kNextX = Px(23800, 1400), kNextY = Px(12680, 2320);
constexpr int kAcceptX = Px(21560, 3800), kAcceptY = Px(8760, 3800);
// The new-game page at 20640, 0: the pilot's name, the first description and start.
constexpr int kPageX = 20640;
constexpr int kNameX = Px(kPageX + 2920, 1520), kNameY = Px(6440, 1440);
constexpr int kFirstX = Px(kPageX + 920, 1360), kFirstY = Px(7920, 1560);
constexpr int kStartX = Px(kPageX + 400, 4000), kStartY = Px(400, 3760);
// The frame's tab area (560, 5440, 16480 x 11360): the tab takes the typing
// while the pointer is over it.
constexpr int kTabX = Px(560, 16480), kTabY = Px(5440, 11360);

std::string Move(int pass, int x, int y) {
  return std::to_string(pass) + " mouse MOVE " + std::to_string(x) + ' ' + std::to_string(y) + '\n';
}
std::string KeyDown(int pass, int vk, int scan) {
  return std::to_string(pass) + " key DOWN " + std::to_string(vk) + ' ' + std::to_string(scan) + '\n';
}
std::string KeyUp(int pass, int vk, int scan) {
  return std::to_string(pass) + " key UP " + std::to_string(vk) + ' ' + std::to_string(scan) + '\n';
}

// A file of the data set as the access log names it: its directory and the
// name in that directory's DIR.DIR slot.
std::string LoggedName(std::uint16_t file) {
  const int dir = file >> 8;
  char directory[8];
  if (dir == 0x65)
    std::snprintf(directory, sizeof directory, "FRONT");
  else
    std::snprintf(directory, sizeof directory, "bf%02x", dir);
  const fs::path list = fs::path(SKYDUEL_TEST_BIN_DIR) / "data" / directory / "DIR.DIR";
  const std::string bytes = Slurp(list.string());
  const std::size_t slot = 16u * (file & 0xFFu);
  if (bytes.size() < slot + 16 || bytes[slot] == 0) return std::string(directory) + "\\?";
  std::string name = bytes.substr(slot, 16);
  name.resize(name.find('\0') == std::string::npos ? 16 : name.find('\0'));
  return std::string(directory) + '\\' + name;
}

// The front end's pictures, the movies and the battlefields the run read,
// in order, a file read again at once named once: where a run stopped.
std::string Trail(const Outcome& r) {
  std::string t, previous;
  for (const auto& [clock, name] : r.reads) {
    if (name == previous || (name.find("FRONT") == std::string::npos && name.find("bf") == std::string::npos)) continue;
    previous = name;
    t += ' ' + std::to_string(clock) + ':' + name;
  }
  return t;
}

bool EndsWith(const std::string& name, const std::string& tail) {
  return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

struct Letter {
  int vk, scan;
  bool shifted;
};
constexpr int kShiftVk = 0x10, kShiftScan = 0x2A;
// "Lt. Test", key by key.
const Letter kName[] = {{'L', 0x26, true}, {'T', 0x14, false}, {0xBE, 0x34, false}, {0x20, 0x39, false},
                        {'T', 0x14, true}, {'E', 0x12, false}, {'S', 0x1F, false},  {'T', 0x14, false}};

TEST(CareerEnd, ANewCareerIsChosenNamedAndStartedFromTheMenu) {
  fs::remove_all(UserDir());
  // The kind that two presses of next show, and its first mission.
  constexpr std::uint8_t kKind = 2;
  ASSERT_NE(ModeTemplateTable[kKind], nullptr);
  GameMode = kKind;
  InitMissionRecord(MissionRec, *ModeTemplateTable[kKind]);
  const MissionEntry* first = SelectMissionEntry(MissionRec, kKind);
  ASSERT_NE(first, nullptr);
  const std::uint16_t video = first->movie, battlefield = first->battlefield;
  ASSERT_NE(Get16At(ModeTemplateTable[kKind]->bytes, MR_PICTURE_NEWGAMEFRAME), 0)
      << "the career's template names no new-game frame picture";

  // Menu, campaigns; next, next, accept; the pilot's name, the name typed
  // over the tab, the first description, start.
  std::string script = std::string("0 end 0\n") + Click(5, 100, 100) + Click(60, kMenuX, MenuY(2)) +
                       Click(140, kNextX, kNextY) + Click(200, kNextX, kNextY) + Click(260, kAcceptX, kAcceptY) +
                       Click(360, kNameX, kNameY) + Move(460, kTabX, kTabY);
  int pass = 480;
  for (const Letter& l : kName) {
    if (l.shifted) script += KeyDown(pass - 2, kShiftVk, kShiftScan);
    script += Key(pass, l.vk, l.scan);
    if (l.shifted) script += KeyUp(pass + 3, kShiftVk, kShiftScan);
    pass += 10;
  }
  script += Click(pass + 40, kFirstX, kFirstY) + Click(pass + 200, kStartX, kStartY);
  const Outcome r = Skyduel(script, "", 60);

  const std::string menu = "FRONT\\MENU.LBM";
  const std::size_t menuAt = r.IndexOf(menu);
  ASSERT_LT(menuAt, r.reads.size()) << "the menu never showed:" << Trail(r);
  // The game kinds: kind 0's picture and video first, then kinds 1 and 2.
  std::size_t last = menuAt;
  for (std::uint8_t kind = 0; kind <= kKind; ++kind) {
    const std::uint16_t picture = Get16At(ModeTemplateTable[kind]->bytes, MR_PRESENTATIONPICTURE);
    const std::size_t at = r.IndexOf(LoggedName(picture));
    ASSERT_LT(at, r.reads.size()) << "kind " << +kind << ": " << LoggedName(picture) << " never shown:" << Trail(r);
    EXPECT_GT(at, last) << "kind " << +kind << Trail(r);
    last = at;
  }
  const std::uint16_t kindVideo = Get16At(ModeTemplateTable[0]->bytes, MR_PRESENTATIONVIDEO);
  EXPECT_LT(r.IndexOf(LoggedName(kindVideo)), r.reads.size()) << "the first kind's video never opened:" << Trail(r);
  // The new-game frame.
  const std::uint16_t framePicture = MissionRec.U16(MR_PICTURE_NEWGAMEFRAME);
  const std::size_t frameAt = r.IndexOf(LoggedName(framePicture));
  ASSERT_LT(frameAt, r.reads.size()) << LoggedName(framePicture) << " never shown:" << Trail(r);
  EXPECT_GT(frameAt, last) << Trail(r);
  // Start: the first mission's video, then its battlefield.
  if (video != MOVIE_NONE) {
    const std::size_t videoAt = r.IndexOf(LoggedName(video));
    ASSERT_LT(videoAt, r.reads.size()) << LoggedName(video) << " never opened:" << Trail(r);
    EXPECT_GT(videoAt, frameAt) << Trail(r);
  }
  // The flight: the mission's battlefield, when the data set has its directory.
  const std::string field = LoggedName(battlefield);
  if (field.back() == '?') GTEST_SKIP() << "the data set has no battlefield " << field << " for the first mission";
  // The run is stopped in its flight: the timeout's code.
  EXPECT_EQ(r.code, 124) << r.err;
  const std::size_t fieldAt = r.IndexOf(field);
  ASSERT_LT(fieldAt, r.reads.size()) << field << " never read:" << Trail(r);
  EXPECT_GT(fieldAt, frameAt) << Trail(r);
}

TEST(CareerEnd, TheCreditsOpenFromTheMenuAndAClickLeavesThem) {
  fs::remove_all(UserDir());
  // Menu, credits; a click on the table; credits again, a click on the
  // movie; the menu's quit.
  const std::string script = std::string("0 end 0\n") + Click(5, 100, 100) + Click(60, kMenuX, MenuY(5)) +
                             Click(200, 320, 400) + Click(260, kMenuX, MenuY(5)) + Click(400, 320, 100) +
                             Click(460, kMenuX, MenuY(7));
  // The intro fits the credits' video (280 rows), or it would end at its
  // first frame there.
  const std::string movie = Slurp((fs::path(SKYDUEL_TEST_BIN_DIR) / "data" / "bfc8" / "intro.smk").string());
  const int height =
      movie.size() < 12 ? 0 : static_cast<unsigned char>(movie[8]) | static_cast<unsigned char>(movie[9]) << 8;
  ASSERT_GT(height, 0) << "no intro in the data set";
  EXPECT_LE(height, 11200 / 40) << "the intro is taller than the credits' video";
  const Outcome r = Skyduel(script, "", 40);
  // The intro is read at start-up, again each time the credits open.
  std::vector<std::size_t> intro, menu;
  for (std::size_t i = 0; i < r.reads.size(); ++i) {
    const std::string& name = r.reads[i].second;
    if (EndsWith(name, "bfc8\\intro.smk")) intro.push_back(i);
    if (EndsWith(name, "FRONT\\MENU.LBM")) menu.push_back(i);
  }
  ASSERT_FALSE(menu.empty()) << "the menu never showed:" << Trail(r);
  ASSERT_TRUE(!intro.empty() && intro.back() > menu[0]) << "the credits never played the intro:" << Trail(r);
  // Only the menu quits: both clicks left the credits for it (its picture
  // is not read again, the picture cache holds it).
  ASSERT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);
  // The intro opened at start-up and again by the credits (two visits in a
  // row may read it as one run of the log).
  std::size_t opens = 0;
  for (std::size_t k = 0; k < intro.size(); ++k) opens += k == 0 || intro[k] > intro[k - 1] + 1;
  EXPECT_GE(opens, 2u) << Trail(r);
}

// A career taken up from the menu's load pop-up: its game menu's new
// mission opens the game kinds (a career has no mission files).
TEST(CareerEnd, TheHomeFramesNewMissionOpensTheGameKinds) {
  fs::remove_all(UserDir());
  fs::create_directories(UserDir() + "/SAVES");
  GameMode = 0;
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  if (const MissionEntry* e = SelectMissionEntry(MissionRec, 0)) SetupMission(MissionRec, *e, 0);
  const std::vector<std::uint8_t> bytes = SaveGameBytes(MissionRec);
  ASSERT_FALSE(bytes.empty());
  std::ofstream(UserDir() + "/SAVES/FIRST.CZP", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  // The menu's load button (the fourth), the pop-up's first row and load
  // (the pop-up at 157, 6); the home page's game menu (the pages at x 517),
  // the game menu page's new mission (680, 8600, 1360 x 1480).
  constexpr int kPopupX = 157, kPopupY = 6, kColumnX = 517;
  const std::string script = std::string("0 end 0\n") + Click(5, 100, 100) + Click(60, kMenuX, MenuY(3)) +
                             Click(120, kPopupX + 170, kPopupY + 70 + 9) +
                             Click(160, kPopupX + 297 + 18, kPopupY + 15 + 19) + Click(260, kColumnX + 93, 244) +
                             Click(360, kColumnX + Px(680, 1360), Px(8600, 1480)) +
                             Click(440, Px(23920, 1440), Px(17440, 1280)) + Click(500, kMenuX, MenuY(7));
  const Outcome r = Skyduel(script, "", 30);
  const std::size_t gameMenu = r.IndexOf("FRONT\\GAMEPG.LBM");
  ASSERT_LT(r.IndexOf("FRONT\\LOADANY.LBM"), r.reads.size()) << "the load pop-up never opened:" << Trail(r);
  ASSERT_LT(gameMenu, r.reads.size()) << "the career's game menu never opened:" << Trail(r);
  const std::size_t kinds = r.IndexOf(LoggedName(Get16At(ModeTemplateTable[0]->bytes, MR_PRESENTATIONPICTURE)));
  ASSERT_LT(kinds, r.reads.size()) << "the game kinds never opened:" << Trail(r);
  EXPECT_GT(kinds, gameMenu) << Trail(r);
  // Their back leads to the menu, whose quit ends the run (the menu's
  // picture is still in the picture cache: it is not read again).
  EXPECT_EQ(r.code, 0) << r.err << Trail(r);
}

}  // namespace
