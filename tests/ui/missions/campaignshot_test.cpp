// The mission-file screens as a player sees them on the sdl backend: the
// whole program (WinMain) on a virtual X display, a second thread playing the
// player, in the 1024 x 768 mode at scale 1 in the middle of the 1280 x 1024
// X screen. From the main menu: the mission files with their two lists, then
// "default" and OK: its battlefields with the description of the one in
// focus; each checked by the colours at its rows, its name field and its
// description. The screens are kept in the build tree
// (tests/ui/campaignshot<what>.ppm). Needs an X display (ctest runs it under
// xvfb-run at 1280 x 1024).
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hardware/ddrwinit.h"
#include "hardware/screenrec.h"
#include "ui/menuscreen.h"
#include "shell/winmain.h"
#include "ui/forms/forms.h"
#include "ui/frontend/mainmenu.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Picture = menuscreen::FrontPicture;

using menuscreen::PushWideClick;
using menuscreen::PushWideMove;
using menuscreen::Wide;
using menuscreen::WideShot;

struct Rect {
  int x, y, w, h;
};
void Click(const Rect& r) { PushWideClick(Wide(r.x + r.w / 2), Wide(r.y + r.h / 2)); }

using menuscreen::SavePPM;
using menuscreen::Settled;

// The main menu again in the 1024 x 768 mode, asked of the window's thread.
std::atomic<bool> wideMenuAsked{false}, wideMenuDone{false};
bool CampaignShotFrame() {
  if (wideMenuAsked && !wideMenuDone && Launch.root != nullptr && Screen != nullptr) {
    SetDisplayMode(*Screen, ScreenMode{1024, 8, -1});
    LaunchSheet(Launch.root, MakeMainMenu);
    wideMenuDone = true;
  }
  return DefaultFrame();
}

// Where the screens lie, in logical units.
constexpr Rect kMenuMissionFiles{6800, 400 + 1440 * 6, 12000, 1440};
constexpr std::uint16_t kMissionPicture = 26628, kBattlefieldPicture = 26629;
// The mission-file sheet: the first mission row ("default"), the first two
// campaign rows, the name field and OK.
constexpr Rect kMissionRow0{13200, 4400, 6800, 720};
constexpr Rect kCampaignRow0{5200, 4400, 6800, 720}, kCampaignRow1{5200, 5120, 6800, 720};
constexpr Rect kMissionName{7880, 640, 10400, 880};
constexpr Rect kMissionOk{19880, 840, 1480, 1560};
// The battlefield sheet: its first two rows, the name field, the description.
constexpr Rect kFileRow0{9080, 3440, 8000, 720}, kFileRow1{9080, 4160, 8000, 720};
constexpr Rect kFileName{9080, 2400, 8000, 880};
constexpr Rect kDescription{6720, 12240, 12160, 2640};

struct Box {
  int x, y, w, h;
};
constexpr Box WidePx(const Rect& r) { return {Wide(r.x), Wide(r.y), Wide(r.w), Wide(r.h)}; }

// Pixels of the box where the screen is not the sheet's picture, drawn at
// the window's origin as it is (past its edges the screen is colour 0).
int Differ(const WideShot& s, const Picture& p, const Box& b) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += s.At(x, y) != (x < p.width && y < p.height ? p.At(x, y) : p.Colour(0));
  return n;
}
// Pixels of a box of the screen in one colour.
int InColour(const WideShot& s, const Box& b, std::uint32_t colour) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += s.At(x, y) == colour;
  return n;
}
// The field's bevel: its top and left edges in colour 40, right and bottom in 56.
void ExpectBevel(const WideShot& s, const Picture& p, const Rect& r) {
  const Box b = WidePx(r);
  EXPECT_GT(InColour(s, {b.x, b.y, b.w, 1}, p.Colour(40)), b.w * 9 / 10) << "top edge";
  EXPECT_GT(InColour(s, {b.x, b.y, 1, b.h}, p.Colour(40)), b.h * 8 / 10) << "left edge";
  EXPECT_GT(InColour(s, {b.x, b.y + b.h, b.w, 1}, p.Colour(56)), b.w * 9 / 10) << "bottom edge";
}

struct Seen {
  bool menu = false, wideMenu = false;
  WideShot missions, battlefields;
};

int Play(Seen& seen) {
  menuscreen::Picture menu;
  if (!menu.Load(menuscreen::MenuPicture())) return -1;
  return menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    seen.menu = menuscreen::WaitForMenu(menu, done);
    if (!seen.menu || done) return;
    wideMenuAsked = true;
    for (int i = 0; i < 50 && !wideMenuDone && !done; ++i) std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(1500ms);
    seen.wideMenu = wideMenuDone;
    if (!seen.wideMenu || done) return;
    auto shot = [&](WideShot& into, const char* name) {
      // The pointer off every item: the focus stays where the screen put it.
      PushWideMove(1010, 750);
      std::this_thread::sleep_for(800ms);
      into = Settled();
      SavePPM(into, std::string("campaignshot") + name + ".ppm");
    };
    Click(kMenuMissionFiles);
    std::this_thread::sleep_for(1500ms);
    shot(seen.missions, "missions");
    Click(kMissionRow0);
    std::this_thread::sleep_for(500ms);
    Click(kMissionOk);
    std::this_thread::sleep_for(1500ms);
    // The second row in focus: its description shows.
    PushWideMove(Wide(kFileRow1.x + kFileRow1.w / 2), Wide(kFileRow1.y + kFileRow1.h / 2));
    std::this_thread::sleep_for(800ms);
    seen.battlefields = Settled();
    SavePPM(seen.battlefields, "campaignshotbattlefields.ppm");
  });
}

TEST(CampaignShot, TheMissionFilesAndABattlefieldListShowTheirRowsNamesAndDescription) {
  Picture missions, battlefields;
  if (!missions.Load("PREFS", kMissionPicture) || !battlefields.Load("PREFS", kBattlefieldPicture))
    GTEST_SKIP() << "the data set has no pictures 26628 and 26629 for the sheets";
  if (!fs::is_directory(fs::path(SKYDUEL_SAMPLE_DATA_DIR) / "MISSIONS" / "default"))
    GTEST_SKIP() << "the data set has no mission directories";
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(menuscreen::StartGame(&why)) << why;
  SetFrameFunction(CampaignShotFrame);
  Seen seen;
  const int code = Play(seen);
  SetFrameFunction(nullptr);
  os::Stop();
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(seen.menu) << "the menu's picture never showed";
  ASSERT_TRUE(seen.wideMenu) << "the menu never came back at 1024 x 768";
  {
    SCOPED_TRACE("the mission files (tests/ui/campaignshotmissions.ppm)");
    const WideShot& s = seen.missions;
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    // The picture shows where nothing is printed.
    EXPECT_EQ(Differ(s, missions, {0, 0, 8, 160}), 0) << "the sheet's picture does not show";
    // "default" in the mission list and in the name field; both campaigns
    // in their list.
    for (const Rect& r : {kMissionRow0, kCampaignRow0, kCampaignRow1})
      EXPECT_GT(Differ(s, missions, WidePx(r)), 20) << "nothing printed in the row at " << r.x << "," << r.y;
    EXPECT_EQ(Differ(s, missions, WidePx({5200, 5840, 6800, 720})), 0) << "a third campaign row";
    const Box name = WidePx(kMissionName);
    EXPECT_GT(Differ(s, missions, {name.x + 2, name.y + 2, name.w - 4, name.h - 4}), 20) << "no name shown";
    ExpectBevel(s, missions, kMissionName);
  }
  {
    SCOPED_TRACE("the battlefields of \"default\" (tests/ui/campaignshotbattlefields.ppm)");
    const WideShot& s = seen.battlefields;
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    EXPECT_EQ(Differ(s, battlefields, {0, 0, 8, 160}), 0) << "the sheet's picture does not show";
    for (const Rect& r : {kFileRow0, kFileRow1})
      EXPECT_GT(Differ(s, battlefields, WidePx(r)), 20) << "nothing printed in the row at " << r.y;
    // No third row (its left half: the pointer rests on the second row's middle).
    EXPECT_EQ(Differ(s, battlefields, WidePx({9080, 4880, 3600, 720})), 0) << "a third row";
    const Box name = WidePx(kFileName);
    EXPECT_GT(Differ(s, battlefields, {name.x + 2, name.y + 2, name.w - 4, name.h - 4}), 20) << "no name shown";
    ExpectBevel(s, battlefields, kFileName);
    // A description of more than one line: a line of the small font inks
    // at most ten rows, so more than 17 inked rows are two lines or more.
    const Box text = WidePx(kDescription);
    int lines = 0;
    for (int y = text.y; y < text.y + text.h; ++y) lines += Differ(s, battlefields, {text.x, y, text.w, 1}) > 0;
    EXPECT_GT(lines, 17) << "no description shown";
  }
}

}  // namespace
