// The program's front door as a player meets it: skyduel --headless with a
// script of clicks and keys, the file access log telling what it read.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/headlessrun.h"

namespace {

using namespace headlessrun;

// Menu buttons in window pixels: the column starts at x 170, rows 36 high from y 10.
constexpr int kQuitY = 280;  // TEXT_QUIT
constexpr int kButtonX = 300;

TEST(FrontDoor, ClickSkipsTheIntroAndQuitWritesTheSettings) {
  const Outcome r = Skyduel("0 end 0\n" + Click(5, 100, 100) + Click(40, kButtonX, kQuitY));
  ASSERT_EQ(r.code, 0) << r.err;
  const std::size_t movie = r.IndexOf("bfc8\\intro.smk"), menu = r.IndexOf("FRONT\\MENU.LBM");
  ASSERT_LT(movie, r.reads.size()) << "the intro was never opened";
  ASSERT_LT(menu, r.reads.size()) << "the menu was never built";
  EXPECT_LT(movie, menu);
  // The menu's fonts and texts are read once it is drawn.
  EXPECT_GE(r.FirstRead("GFX\\FONT08.FNT"), r.reads[menu].first);
  EXPECT_GE(r.FirstRead("GFX\\FONT09.FNT"), r.reads[menu].first);
  ASSERT_TRUE(fs::exists(SettingsFile()));
  EXPECT_EQ(fs::file_size(SettingsFile()), 1288u);
}

TEST(FrontDoor, UnskippedIntroPlaysToItsEndThenTheMenuWaits) {
  // Nobody clicks: the whole intro plays, the menu follows, and the run is
  // closed from outside after the script: no QUIT, so no settings file.
  const Outcome skipped = Skyduel("0 end 0\n" + Click(5, 100, 100) + Click(40, kButtonX, kQuitY));
  fs::remove(SettingsFile());
  const Outcome r = Skyduel("0 end 2000\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const long menu = r.FirstRead("FRONT\\MENU.LBM");
  ASSERT_GE(menu, 0);
  EXPECT_GT(menu, skipped.FirstRead("FRONT\\MENU.LBM")) << "the skip made no difference";
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

TEST(FrontDoor, MovieThatCannotOpenOrFitLaunchesTheMenuAtOnce) {
  // A data set whose intro file is empty, missing or a movie larger than the
  // screen, everything else linked to the built one.
  const fs::path built = fs::path(SKYDUEL_TEST_BIN_DIR) / "data";
  enum Intro { Empty, Missing, TooLarge };
  for (const Intro intro : {Empty, Missing, TooLarge}) {
    const char* names[] = {"empty movie file", "no movie file", "a movie larger than the screen"};
    SCOPED_TRACE(names[intro]);
    const fs::path data = fs::path(Home()) / ("data-" + std::to_string(intro));
    fs::create_directories(data / "bfc8");
    for (const auto& e : fs::directory_iterator(built))
      if (e.path().filename() != "bfc8") fs::create_directory_symlink(e.path(), data / e.path().filename());
    for (const auto& e : fs::directory_iterator(built / "bfc8"))
      if (e.path().filename() != "intro.smk") fs::create_symlink(e.path(), data / "bfc8" / e.path().filename());
    if (intro == Empty) std::ofstream(data / "bfc8" / "intro.smk");
    if (intro == TooLarge) {
      // 800 x 600 from the data kit's own movie writer: it opens, but no
      // frame of it fits a 640 x 480 screen.
      std::ofstream(Home() + "/large.movie") << "size 800 600\nrate 100\ncard 200 20 TOO LARGE\n";
      const std::string make = std::string(SKYDUEL_TEST_BIN_DIR) + "/tools/mkdata/sound/mksound " + Home() +
                               "/large.movie " + (data / "bfc8" / "intro.smk").string() + " >/dev/null";
      ASSERT_EQ(std::system(make.c_str()), 0);
    }
    fs::remove(SettingsFile());
    const Outcome r = Skyduel("0 end 0\n" + Click(10, kButtonX, kQuitY), "--data " + data.string());
    ASSERT_EQ(r.code, 0) << r.err;
    const long menu = r.FirstRead("FRONT\\MENU.LBM");
    ASSERT_GE(menu, 0) << "no menu";
    // The menu is there for the click at pass 10, long before any movie would end.
    EXPECT_TRUE(fs::exists(SettingsFile()));
  }
}

TEST(FrontDoor, EditorCommandWaitingAtStartGoesStraightToTheMenu) {
  // A mission editor's command that arrives before the first screen is
  // built: the intro is not played, the menu comes at once and still works.
  // A command naming a path is dropped whole, so the intro plays as usual.
  // One naming no listed mission group is dropped by the mission-file sheet,
  // which stays up as the player would open it: its back button leads to
  // the menu again.
  struct Case {
    const char* command;
    bool intro;
  } cases[] = {{"MED: mission1 flight", false}, {"MED: ../mission1 flight", true}};
  constexpr int kFilesBackX = (19840 + 760) / 40, kFilesBackY = (2600 + 760) / 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    fs::remove(SettingsFile());
    const Outcome r = Skyduel(std::string("0 end 0\n0 clipboard ") + c.command + "\n" +
                              (c.intro ? Click(5, 100, 100) + Click(40, kButtonX, kQuitY)
                                       : Click(40, kFilesBackX, kFilesBackY) + Click(100, kButtonX, kQuitY)));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.IndexOf("bfc8\\intro.smk") < r.reads.size(), c.intro);
    EXPECT_GE(r.FirstRead("FRONT\\MENU.LBM"), 0) << "no menu";
    EXPECT_TRUE(fs::exists(SettingsFile())) << "QUIT did not work";
  }
}

TEST(FrontDoor, OnlyTheFirstActivateEventWorksTheMenu) {
  // The pointer rests on QUIT, which takes the focus; then a key. Return
  // (event 1) quits; the space bar (event 32) does nothing, and the run ends
  // from outside without a settings file.
  struct Case {
    const char* name;
    const char* key;  // VK and scan code
    bool quits;
  } cases[] = {{"return", "13 0x1C", true}, {"space", "32 0x39", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(SettingsFile());
    std::ostringstream s;
    s << "0 end 100\n"
      << Click(5, 100, 100) << "40 mouse MOVE " << kButtonX << ' ' << kQuitY << '\n'
      << "60 key DOWN " << c.key << "\n61 key UP " << c.key << '\n';
    const Outcome r = Skyduel(s.str());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(fs::exists(SettingsFile()), c.quits);
  }
}

}  // namespace
