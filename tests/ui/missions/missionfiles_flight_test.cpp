// The shipped mission groups and campaigns flown as a player meets them,
// headless from the main menu: Mission files, a group's battlefield and OK,
// the flight left by the exit key, its combat report, and back to the list;
// a campaign started from its new-game frame, taken off from its home frame,
// reported, and flown again on its next mission.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ui/headlessrun.h"

namespace {

using namespace headlessrun;

// Window pixels of the 640 x 480 mode: the middle of a rectangle in logical units.
constexpr int Px(int at, int size) { return (at + size / 2) / 40; }
// The main menu: buttons 1440 high from 400; the mission files are the
// seventh, quit the eighth.
constexpr int kMenuX = 300;
constexpr int MenuY(int button) { return Px(400 + 1440 * button, 1440); }
// The mission-file sheet: the mission list's rows from 13200, 4400 and the
// campaign list's from 5200, 4400 (6800 x 720 each); OK at 19880, 840.
constexpr int kGroupX = Px(13200, 6800), kCampaignX = Px(5200, 6800);
constexpr int RowY(int row) { return Px(4400 + 720 * row, 720); }
constexpr int kFilesOkX = Px(19880, 1480), kFilesOkY = Px(840, 1560);
// The battlefield-file sheet: rows from 9080, 3440 (8000 x 720), OK at
// 18160, 840, back at 18080, 2640.
constexpr int kFieldX = Px(9080, 8000);
constexpr int FieldY(int row) { return Px(3440 + 720 * row, 720); }
constexpr int kFieldOkX = Px(18160, 1480), kFieldOkY = Px(840, 1560);
constexpr int kFieldBackX = Px(18080, 1520), kFieldBackY = Px(2640, 1480);
// The pages of the right-hand column at 20680, 0 (the new-game page at
// 20640): its start; the home page's take-off and game menu, the game menu
// page's save-and-quit.
constexpr int kStartX = Px(20640 + 400, 4000), kStartY = Px(400, 3760);
constexpr int kPage = 20680;
constexpr int kTakeOffX = Px(kPage + 560, 3720), kTakeOffY = Px(400, 3640);
constexpr int kHomeGameMenuX = Px(kPage + 3000, 1440), kHomeGameMenuY = Px(9120, 1280);
constexpr int kGameQuitX = Px(kPage + 2680, 1840), kGameQuitY = Px(6200, 1400);
constexpr int kEsc = 0x1B, kEscScan = 0x01;

// The combat report's page picture (0x65CC) and the battlefield-file sheet's
// (26629), as the access log names them.
std::string SlotName(const std::string& dir, int slot) {
  const std::string list = Slurp((fs::path(SKYDUEL_TEST_BIN_DIR) / "data" / dir / "DIR.DIR").string());
  const std::size_t at = 16u * static_cast<std::size_t>(slot);
  if (list.size() < at + 16 || list[at] == 0) return {};
  std::string name = list.substr(at, 16);
  return dir + "\\" + name.substr(0, name.find('\0'));
}
std::string ReportPicture() { return SlotName("FRONT", 0xCC); }
std::string FieldSheetPicture() { return SlotName("PREFS", 26629 & 0xFF); }

// The reads that tell where a run went.
std::string Trail(const Outcome& r) {
  std::string t, previous;
  for (const auto& [clock, name] : r.reads) {
    if (name == previous || (name.find("FRONT") == std::string::npos && name.find("MISSIONS") == std::string::npos &&
                             name.find("PREFS") == std::string::npos && name.find("FLIGHT.MAP") == std::string::npos))
      continue;
    previous = name;
    t += ' ' + std::to_string(clock) + ':' + name;
  }
  return t;
}

// The index of the first read whose name ends in `tail`, at or after `from`.
std::size_t ReadAfter(const Outcome& r, const std::string& tail, std::size_t from) {
  for (std::size_t i = from; i < r.reads.size(); ++i) {
    const std::string& name = r.reads[i].second;
    if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) return i;
  }
  return r.reads.size();
}

bool DataHasMissions() {
  return fs::is_directory(fs::path(SKYDUEL_TEST_BIN_DIR) / "data" / "MISSIONS" / "CARRAS") &&
         !ReportPicture().empty() && !FieldSheetPicture().empty();
}

// The flights a run flew: the flight log starts each with a "flight" line.
std::string FlightLog() { return Home() + "/flight.log"; }
int FlightsFlown() {
  std::istringstream log(Slurp(FlightLog()));
  int n = 0;
  for (std::string line; std::getline(log, line);) n += line.rfind("flight ", 0) == 0;
  return n;
}
Outcome Fly(const std::string& script, int seconds) {
  fs::remove(FlightLog());
  return Skyduel(script, "", seconds, "SKYDUEL_FLIGHT_LOG=" + FlightLog());
}

// The first flight as the access log shows it: the flight's key map, read as
// the flight screen comes up, and its combat report after it. The index of
// the report's read, or the log's end when a step is missing.
std::size_t ExpectFlownToReport(const Outcome& r) {
  const std::size_t flight = r.IndexOf("KEYS\\FLIGHT.MAP");
  EXPECT_LT(flight, r.reads.size()) << "no flight:" << Trail(r) << "\n" << r.err;
  if (flight >= r.reads.size()) return flight;
  const std::size_t report = ReadAfter(r, ReportPicture(), flight);
  EXPECT_LT(report, r.reads.size()) << "no combat report after the flight:" << Trail(r);
  return report;
}
// The battlefield whose file was read last before the flight: the one OK
// loaded for it.
std::string FlownBattlefield(const Outcome& r) {
  std::string last;
  for (std::size_t i = 0; i < r.reads.size() && i < r.IndexOf("KEYS\\FLIGHT.MAP"); ++i)
    if (r.reads[i].second.size() > 3 && r.reads[i].second.compare(r.reads[i].second.size() - 3, 3, ".bf") == 0)
      last = r.reads[i].second;
  return last;
}

TEST(MissionFilesFlight, EveryShippedBattlefieldFliesToItsCombatReportAndBackToItsList) {
  if (!DataHasMissions()) GTEST_SKIP() << "the data set lacks MISSIONS or the sheets' pictures";
  // The mission list: "default" first, then the groups by name; each
  // group's files by name. The time of day is the one each battlefield's
  // Family string gives its mission: the flight's clock starts there.
  struct Case {
    const char* group;
    int groupRow;
    const char* file;
    int fileRow;
    long timeOfDay;  // seconds
  } const cases[] = {
      {"default", 0, "escort.bf", 0, 36000},    {"default", 0, "patrol.bf", 1, 28800},
      {"MCAMBRAI", 1, "lowlevel.bf", 0, 32400}, {"MMESSINES", 2, "balloons.bf", 0, 50400},
      {"MMESSINES", 2, "dawn.bf", 1, 18000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + "/" + c.file);
    fs::remove_all(UserDir());
    // Menu, mission files, the group's row, OK; the file's row, OK: the
    // flight. The exit key ends it; the report's continue leads back to the
    // group's list, whose back leads to the menu, which quits.
    const std::string script = std::string("0 end 0\n") + Click(5, 100, 100) + Click(60, kMenuX, MenuY(6)) +
                               Click(140, kGroupX, RowY(c.groupRow)) + Click(200, kFilesOkX, kFilesOkY) +
                               Click(300, kFieldX, FieldY(c.fileRow)) + Click(360, kFieldOkX, kFieldOkY) +
                               Key(700, kEsc, kEscScan) +
                               Click(900, afterflight_kit::kReportContinueX, afterflight_kit::kReportContinueY) +
                               Click(1000, kFieldBackX, kFieldBackY) + Click(1100, kMenuX, MenuY(7));
    const Outcome r = Fly(script, 60);
    EXPECT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);
    EXPECT_EQ(FlightsFlown(), 1);
    const std::string group = std::string("MISSIONS\\") + c.group + "\\";
    const std::string flown = FlownBattlefield(r);
    EXPECT_EQ(flown.substr(flown.find("MISSIONS")), group + c.file) << Trail(r);
    const std::size_t report = ExpectFlownToReport(r);
    if (report < r.reads.size()) {
      // The clock counts hundredths of a second from the mission's start time.
      const long start = r.reads[r.IndexOf("KEYS\\FLIGHT.MAP")].first;
      EXPECT_GE(start, c.timeOfDay * 100);
      EXPECT_LT(start, c.timeOfDay * 100 + 100);
    }
    // The list is drawn again: its battlefields are read after the report.
    EXPECT_LT(ReadAfter(r, group + c.file, report), r.reads.size())
        << "the report did not lead back to the group's list:" << Trail(r);
  }
}

TEST(MissionFilesFlight, EachShippedCampaignFliesTwoMissionsFromItsNewGameFrame) {
  if (!DataHasMissions()) GTEST_SKIP() << "the data set lacks MISSIONS or the sheets' pictures";
  struct Case {
    const char* campaign;
    int row;
    const char* battlefield;
  } const cases[] = {{"CARRAS", 0, "arras.bf"}, {"CFLANDERS", 1, "flanders.bf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.campaign);
    fs::remove_all(UserDir());
    // Menu, mission files, the campaign's row, OK: its new-game frame, whose
    // start (with the campaign's own pilot name) opens the home frame.
    // Take-off, the exit key, the report's continue: the next mission's home
    // frame (a click where the outcome frame's continue would be is
    // take-off there). The second mission the same way; then the game
    // menu's save-and-quit.
    std::string script = std::string("0 end 0\n") + Click(5, 100, 100) + Click(60, kMenuX, MenuY(6)) +
                         Click(140, kCampaignX, RowY(c.row)) + Click(200, kFilesOkX, kFilesOkY) +
                         Click(300, kStartX, kStartY);
    int pass = 450;
    for (int mission = 0; mission < 2; ++mission) {
      script += Click(pass, kTakeOffX, kTakeOffY) + Key(pass + 350, kEsc, kEscScan) +
                Click(pass + 550, afterflight_kit::kReportContinueX, afterflight_kit::kReportContinueY);
      pass += 700;
    }
    script += Click(pass, kHomeGameMenuX, kHomeGameMenuY) + Click(pass + 100, kGameQuitX, kGameQuitY);
    const Outcome r = Fly(script, 90);
    EXPECT_EQ(r.code, 0) << r.err << "\nread:" << Trail(r);
    const std::string flown = FlownBattlefield(r);
    EXPECT_EQ(flown.substr(flown.find("MISSIONS")), std::string("MISSIONS\\") + c.campaign + "\\" + c.battlefield);
    ExpectFlownToReport(r);
    // The second mission's screens come from the caches: the flight log
    // tells the flights apart.
    EXPECT_EQ(FlightsFlown(), 2) << "the campaign did not fly its second mission:" << Trail(r);
  }
}

}  // namespace
