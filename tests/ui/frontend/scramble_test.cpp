// Scramble! as a player meets it, headless: the main menu's button, the
// aircraft list, the mission list, a flight over the sample landscape, the
// exit key back to the menu, and QUIT.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "ui/headlessrun.h"

namespace {

using namespace headlessrun;

constexpr int kMenuX = 300, kScrambleY = 64, kQuitY = 280;
// The lists' rows in window pixels: 36 high, aircraft from y 100, missions from y 150.
int AircraftRowY(int row) { return 118 + 36 * row; }
int MissionRowY(int row) { return 168 + 36 * row; }
constexpr int kAircraftX = 300, kMissionX = 400;
constexpr int kF12 = 0x7B, kF12Scan = 0x58, kEsc = 0x1B, kEscScan = 0x01, kF4 = 0x73, kF4Scan = 0x3E;
constexpr int kI = 0x49, kIScan = 0x17;

// The size of a grab (an IFF picture: the BMHD chunk's first two words).
bool GrabSize(const std::string& path, int& width, int& height) {
  std::ifstream f(path, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), {});
  if (d.size() < 24 || std::string(d.begin() + 12, d.begin() + 16) != "BMHD") return false;
  width = d[20] << 8 | d[21];
  height = d[22] << 8 | d[23];
  return true;
}

struct Case {
  const char* what;
  int aircraftRow;
  int missionRow;
  const char* battlefield;  // the mission's own file, then the second file
  const char* second;
};

TEST(Scramble, AMissionFliesFromTheMenuAndTheExitKeyComesBack) {
  const Case cases[] = {
      {"First Flight, first group", 0, 0, "bf7a\\qf7a41.bf", "bf6e\\qf6eb4.bf"},
      {"First Flight, second group", 2, 0, "bf7a\\qf7a39.bf", "bf6e\\qf6ebd.bf"},
      {"Ground Attack, first group", 0, 4, "bf7a\\qf7a44.bf", "bf6e\\qf6eb4.bf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(UserDir());
    const std::string script = "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, kScrambleY) +
                               Click(120, kAircraftX, AircraftRowY(c.aircraftRow)) +
                               Click(180, kMissionX, MissionRowY(c.missionRow)) + Key(900, kF12, kF12Scan) +
                               Key(1000, kEsc, kEscScan) + ContinueAfterFlight(1100) + Click(1220, kMenuX, kQuitY);
    const Outcome r = Skyduel(script, "", 240);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::size_t menu = r.IndexOf("FRONT\\MENU.LBM"), quick = r.IndexOf("FRONT\\QUICK.LBM");
    const std::size_t field = r.IndexOf(c.battlefield), second = r.IndexOf(c.second);
    const std::size_t keys = r.IndexOf("KEYS\\FLIGHT.MAP");
    ASSERT_LT(quick, r.reads.size()) << "the quick-flight lists never opened";
    EXPECT_LT(menu, quick);
    ASSERT_LT(field, r.reads.size()) << "the mission's battlefield was never read";
    EXPECT_LT(quick, field);
    EXPECT_LT(field, second) << "the second battlefield file did not follow";
    EXPECT_LT(second, r.reads.size());
    EXPECT_LT(field, keys) << "the flight's keys were not loaded";
    // The grab during the flight is the 3-D view under one bar row: the
    // screen's width, one row (20 pixels) short of its height.
    int width = 0, height = 0;
    ASSERT_TRUE(GrabSize(UserDir() + "/GRABS/GRAB00.LBM", width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 460);
    // Back at the menu, QUIT wrote the settings and left.
    EXPECT_TRUE(fs::exists(SettingsFile()));
  }
}

// Replay: the same inputs fly the same world, whatever the view shows. A
// flight in the air with enemies about (Follow the Leader) is flown three
// times from the menu, once with the chase view chosen; the world hash
// every 1000 steps is the same in all three.
TEST(Scramble, TheSameInputsReplayTheSameWorldInAnyView) {
  std::vector<std::string> logs;
  for (const bool chase : {false, false, true}) {
    SCOPED_TRACE(chase ? "chase view" : "cockpit view");
    fs::remove_all(UserDir());
    const std::string log = Home() + "/hash.txt";
    fs::remove(log);
    const std::string script = "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, kScrambleY) +
                               Click(120, kAircraftX, AircraftRowY(0)) + Click(180, kMissionX, MissionRowY(1)) +
                               (chase ? Key(300, kF4, kF4Scan) : std::string()) + Key(3200, kEsc, kEscScan) +
                               ContinueAfterFlight(3300) + Click(3420, kMenuX, kQuitY);
    const Outcome r = Skyduel(script, "", 240, "SKYDUEL_HASH_LOG=" + log);
    ASSERT_EQ(r.code, 0) << r.err;
    logs.push_back(Slurp(log));
    EXPECT_GE(std::count(logs.back().begin(), logs.back().end(), '\n'), 2) << logs.back();
  }
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_EQ(logs[0], logs[2]);
}

// The information key cycles the bar's rows 1, 2, 3, 0, 1: each grab of the
// view (taken after the key) is the screen's height less 20 pixels a row.
TEST(Scramble, TheInformationKeyCyclesTheBarRowsAboveTheView) {
  fs::remove_all(UserDir());
  std::string script = "0 end 0\n" + Click(5, 100, 100) + Click(60, kMenuX, kScrambleY) +
                       Click(120, kAircraftX, AircraftRowY(0)) + Click(180, kMissionX, MissionRowY(1));
  for (int i = 0; i < 4; ++i) script += Key(300 + 40 * i, kI, kIScan) + Key(320 + 40 * i, kF12, kF12Scan);
  script += Key(500, kEsc, kEscScan) + ContinueAfterFlight(600) + Click(720, kMenuX, kQuitY);
  const Outcome r = Skyduel(script, "", 240);
  ASSERT_EQ(r.code, 0) << r.err;
  const int expected[] = {440, 420, 480, 460};  // 2, 3, 0 and 1 rows
  for (int i = 0; i < 4; ++i) {
    int width = 0, height = 0;
    const std::string grab = UserDir() + "/GRABS/GRAB0" + std::to_string(i) + ".LBM";
    ASSERT_TRUE(GrabSize(grab, width, height)) << grab;
    EXPECT_EQ(width, 640) << i;
    EXPECT_EQ(height, expected[i]) << "after " << i + 1 << " presses";
  }
}

}  // namespace
