// The screens after a flight as a player sees them on the sdl backend: the
// whole program (WinMain) on a virtual X display, a second thread playing the
// player. The front end is put in the 1024 x 768 mode before the flight, which
// the settings have fly in the menus' 640 x 480 mode: the flight flies in that
// mode and the front end comes back in it, where its pictures are drawn.
// Saved careers are taken up from the main menu's load pop-up and flown from
// their home page until the exit key ends the flight: a career at the third rank with a fallen reserve pilot shows
// the combat report with its event log, then the casualty notice; one whose
// squadron may lose nobody is offered its mission again on the next-mission
// frame; one at its last position ends on the career-end frame. A graded
// quick flight flown from Scramble! ends on the outcome frame. The screens
// are kept in the build tree (tests/ui/debriefshot<what>.ppm, 640 x 480). Needs an X
// display (ctest runs it under xvfb-run at 1280 x 1024).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/fataltext.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/savegame.h"
#include "general/settings.h"
#include "graphics/drawfixture.h"
#include "graphics/textlayout.h"
#include "hardware/ddrwinit.h"
#include "hardware/screenrec.h"
#include "ui/prefs/legible.h"
#include "ui/menuscreen.h"
#include "shell/winmain.h"
#include "ui/forms/forms.h"
#include "ui/frontend/mainmenu.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using menuscreen::PushKey;
using menuscreen::PushWideClick;
using menuscreen::Wide;
using Picture = menuscreen::FrontPicture;

// A rectangle in logical units; the same in pixels of the 640 x 480 mode, at
// 40 units to the pixel.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
constexpr int Px(int units) { return units / 40; }
Rect ModeRect(const Rect& r) { return {Px(r.x), Px(r.y), Px(r.w), Px(r.h)}; }
// A click on a button of the front end before the flight (the 1024 x 768
// mode), and after it (the 640 x 480 mode).
void WideClick(const Rect& logical) { PushWideClick(Wide(logical.x + logical.w / 2), Wide(logical.y + logical.h / 2)); }
void Click(const Rect& logical) { menuscreen::PushClick(Px(logical.x + logical.w / 2), Px(logical.y + logical.h / 2)); }
// The pointer moved to a pixel of the 640 x 480 mode.
void PushMove(int x, int y) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = menuscreen::kLeft + x * menuscreen::kScale;
  m.motion.y = menuscreen::kTop + y * menuscreen::kScale;
  menuscreen::PushEvent(m);
}

// The 640 x 480 mode as the X server shows it (doubled), read at the centre
// of each of its pixels.
struct Shot {
  static constexpr int kWidth = 640, kHeight = 480;
  std::vector<std::uint32_t> rgb;
  bool Take() {
    menuscreen::Screenshot s;
    if (!s.Take()) return false;
    rgb = std::move(s.rgb);
    return true;
  }
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * kWidth + x)]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < kWidth && y < kHeight; }
};
// The screen once two reads a moment apart agree (at most 20 tries).
Shot Settled() {
  Shot s;
  for (int i = 0; i < 20; ++i) {
    Shot again;
    if (s.Take() && (std::this_thread::sleep_for(200ms), again.Take()) && again.rgb == s.rgb) break;
  }
  return s;
}
void SavePPM(const Shot& s, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6 " << Shot::kWidth << " " << Shot::kHeight << " 255\n";
  for (std::uint32_t c : s.rgb)
    out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
}

// What the screen held, read on the window's thread: the root sheet's
// picture and its children's, in the order of their ring.
struct Layout {
  std::uint16_t background = 0xFFFF;
  std::int16_t modeWidth = 0, modeDepth = 0;  // the display mode shown
  std::vector<std::uint16_t> children;
  std::uint16_t newGameFrame = 0, newGameTab = 0, homeFrame = 0;
  bool Has(std::uint16_t picture) const {
    return std::find(children.begin(), children.end(), picture) != children.end();
  }
};

// What the window's thread is asked to do next.
struct Request {
  std::atomic<bool> wide{false};  // the 1024 x 768 mode and the main menu again
  std::atomic<bool> wideDone{false};
  std::atomic<bool> menu{false};  // the main menu again, to quit from
  std::atomic<int> snapshot{0};   // a count: each new value asks for a layout
  std::atomic<int> taken{0};
  std::mutex lock;
  Layout layout;
} request;

// The frame function: the requests served between two frames of the loop.
bool DebriefShotFrame() {
  if (request.wide && !request.wideDone && Launch.root != nullptr && Screen != nullptr) {
    SetDisplayMode(*Screen, ScreenMode{1024, 8, -1});
    LaunchSheet(Launch.root, MakeMainMenu);
    request.wideDone = true;
  }
  if (request.menu && Launch.root != nullptr && Launch.pendingClose == nullptr && Launch.pendingChild == nullptr) {
    LaunchSheet(Launch.root, MakeMainMenu);
    request.menu = false;
  }
  const int asked = request.snapshot;
  if (asked != request.taken && Launch.root != nullptr && Launch.pendingClose == nullptr &&
      Launch.pendingChild == nullptr) {
    std::lock_guard<std::mutex> hold(request.lock);
    Layout& l = request.layout;
    l = Layout{};
    l.background = Launch.root->background;
    if (Screen != nullptr) {
      l.modeWidth = Screen->modeWidth;
      l.modeDepth = Screen->modeDepth;
    }
    if (Sheet* first = Launch.root->child) {
      Sheet* c = first;
      do {
        l.children.push_back(c->background);
        c = c->sibling;
      } while (c != nullptr && c != first);
    }
    l.newGameFrame = MissionRec.U16(MR_PICTURE_NEWGAMEFRAME);
    l.newGameTab = MissionRec.U16(MR_PICTURE_NEWGAMETAB);
    l.homeFrame = MissionRec.U16(MR_PICTURE_HOMEFRAME);
    request.taken = asked;
  }
  return DefaultFrame();
}

// The layout of the screen shown now (at most 5 s).
Layout Snapshot(const std::atomic<bool>& done) {
  const int ask = request.snapshot + 1;
  request.snapshot = ask;
  for (int i = 0; i < 50 && request.taken != ask && !done; ++i) std::this_thread::sleep_for(100ms);
  std::lock_guard<std::mutex> hold(request.lock);
  return request.layout;
}

// Waits (at most `seconds`) for a screen the test knows by its layout.
bool WaitFor(const std::atomic<bool>& done, const std::function<bool(const Layout&)>& shows, int seconds,
             Layout* seen = nullptr) {
  for (int i = 0; i < seconds * 4 && !done; ++i) {
    const Layout l = Snapshot(done);
    if (shows(l)) {
      if (seen != nullptr) *seen = l;
      return true;
    }
    std::this_thread::sleep_for(250ms);
  }
  return false;
}

// Where the buttons lie, in logical units: the main menu's Scramble! and load, the load pop-up's first row
// and load, the home page's take-off (the pages in the column at 20680), the
// combat report page's continue, the casualty notice's continue; the quick
// flight lists' first aircraft and second mission (the one graded by the
// ranges flown).
constexpr int kPage = 20680;
const Rect kMenuScramble{6800, 400 + 1 * 1440, 12000, 1440};
const Rect kMenuLoad{6800, 400 + 3 * 1440, 12000, 1440};
const Rect kMenuQuit{6800, 400 + 7 * 1440, 12000, 1440};
const Rect kPopupRow{6280 + 2800, 240 + 2800, 8000, 720};
const Rect kPopupLoad{6280 + 11880, 240 + 600, 1480, 1560};
const Rect kTakeOff{kPage + 560, 400, 3720, 3640};
const Rect kReportContinue{kPage + 3160, 8920, 1400, 1480};
const Rect kCasualtyContinue{21080, 760, 4080, 3920};
const Rect kQuickAircraft{11600, 4320, 800, 800};
const Rect kQuickMission{15600, 7760, 800, 800};
// The tab area every frame after a flight slides its tab into, and in it the
// rows of the report's title and log, the next-mission frame's text, the
// outcome line's and the career end's boxes; the casualty notice's heading
// and its first name rows.
const Rect kTabArea{560, 5440, 16480, 11360};
Rect InTab(int x, int y, int w, int h) { return {kTabArea.x + x, kTabArea.y + y, w, h}; }
const Rect kReportTitle = InTab(3440, 2800, 13040, 720);
const Rect kReportLog = InTab(3760, 3440, 12000, 1120);
const Rect kNextMissionText = InTab(3760, 4640, 12000, 7360);
const Rect kLineBox = InTab(1200, 3600, 12000, 10160);
const Rect kCasualtyHeading{800, 800, 9600, 8000};
const Rect kCasualtyNames{6400, 5200, 4400, 560 * 2};
// Where the report prints the player's kills (this patrol's, then all of
// them, a line each), on the box at the foot of the frame's picture.
const Rect kReportKills{18400, 17680, 6400, 1120};
// Pictures of the data set by file number.
constexpr std::uint16_t kReportPage = 0x65CC, kNextMissionPage = 0x65CD, kCasualtyPicture = 0x6594;
constexpr std::uint16_t kOutcomeBoard = 0x651F, kCareerEndLost = 25999, kCareerEndWon = 25998;
constexpr std::uint16_t kMenuPicture = 0x650D;
// A pixel of the 640 x 480 mode where no button lies.
constexpr int kQuietX = 638, kQuietY = 478;

struct Seen {
  bool menu = false, wide = false;
  Layout flight;  // as the flight showed
  std::map<std::string, Shot> shot;
  std::map<std::string, Layout> layout;
  std::string stoppedAt;  // the first screen that did not come
};

// The menu, the 1024 x 768 mode, then the path.
int Play(Seen& seen, const std::function<void(const std::atomic<bool>&)>& path) {
  menuscreen::Picture menu;
  if (!menu.Load(menuscreen::MenuPicture())) return -1;
  return menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    seen.menu = menuscreen::WaitForMenu(menu, done);
    if (!seen.menu || done) return;
    // The settings fly in the menus' own 640 x 480 mode, which the front
    // end is not in when the flight starts.
    Settings.displayWidth = 640;
    Settings.displayDepth = 8;
    Settings.displayDriver = -1;
    request.wide = true;
    for (int i = 0; i < 50 && !request.wideDone && !done; ++i) std::this_thread::sleep_for(100ms);
    seen.wide = request.wideDone;
    if (!seen.wide || done) return;
    std::this_thread::sleep_for(1500ms);
    path(done);
    // The run ends as a player ends it, from the main menu's quit (in the
    // menus' mode the flight left): the screens it leaves are gone before
    // the next run starts.
    request.menu = true;
    std::this_thread::sleep_for(1500ms);
    for (int i = 0; i < 50 && !done; ++i) {
      Click(kMenuQuit);
      std::this_thread::sleep_for(200ms);
    }
  });
}

// Waits for a screen; once it shows (and its tab has slid in), its layout
// and a settled shot of it are kept (and saved as debriefshot<what>.ppm).
bool Await(Seen& seen, const std::atomic<bool>& done, const std::string& what,
           const std::function<bool(const Layout&)>& shows, int seconds = 20) {
  Layout l;
  if (!WaitFor(done, shows, seconds, &l)) {
    if (seen.stoppedAt.empty()) seen.stoppedAt = what;
    return false;
  }
  PushMove(kQuietX, kQuietY);
  std::this_thread::sleep_for(2500ms);
  // The layout once the tab has slid in.
  const Layout settled = Snapshot(done);
  seen.layout[what] = shows(settled) ? settled : l;
  seen.shot[what] = Settled();
  SavePPM(seen.shot[what], "debriefshot" + what + ".ppm");
  return true;
}

bool ShowsHomeFrame(const Layout& l) { return l.background == l.homeFrame && !l.children.empty(); }
bool Flying(const Layout& l) { return l.background == 0xFFFF && l.children.empty(); }
bool ShowsReport(const Layout& l) { return l.background == l.newGameFrame && l.Has(kReportPage); }

// Lets the flight fly a little, then the exit key.
void EndTheFlight() {
  std::this_thread::sleep_for(3000ms);
  PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
}

// From the menu: the one saved career taken up, flown from its home page and
// its flight ended by the exit key; the combat report awaited and shot.
bool FlyCareerToReport(Seen& seen, const std::atomic<bool>& done) {
  WideClick(kMenuLoad);
  std::this_thread::sleep_for(1000ms);
  WideClick(kPopupRow);
  std::this_thread::sleep_for(300ms);
  WideClick(kPopupLoad);
  Layout l;
  if (!WaitFor(done, ShowsHomeFrame, 15, &l)) {
    seen.stoppedAt = "home frame";
    return false;
  }
  std::this_thread::sleep_for(1000ms);
  WideClick(kTakeOff);
  if (!WaitFor(done, Flying, 20, &seen.flight)) {
    seen.stoppedAt = "flight";
    return false;
  }
  EndTheFlight();
  return Await(seen, done, "report", ShowsReport);
}

// A career of the first kind at a rank and career position as the
// game-state layer files it (its mission that of the position, or the
// first), then changed by the case.
std::vector<std::uint8_t> CareerSave(std::uint8_t rank, int position, const std::function<void()>& change) {
  GameMode = 0;
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(position));
  const MissionEntry* e = SelectMissionEntry(MissionRec, 0);
  if (e == nullptr) {
    MissionRec.Set16(MR_CAREERPOSITION, 0);
    e = SelectMissionEntry(MissionRec, 0);
  }
  if (e != nullptr) SetupMission(MissionRec, *e, 0);
  MissionRec.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(position));
  if (MissionRec.U16(MR_PICTURE_SAVEPAGE) == 0) MissionRec.Set16(MR_PICTURE_SAVEPAGE, 0x65C2);
  if (MissionRec.U16(MR_PICTURE_SAVETAB) == 0) MissionRec.Set16(MR_PICTURE_SAVETAB, 0x65C3);
  MissionRec.bytes[MR_CAREERPROGRESS] = rank;
  if (change) change();
  return SaveGameBytes(MissionRec);
}
// The reserve pilot who has fallen before the flight: the report finds him
// among the casualties.
constexpr int kFallenSlot = 20;
void FallenReserve() { Put16At(MissionRec.Pilot(MR_ROSTER, kFallenSlot), PR_STATE, 0xFFFF); }

void FileSave(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const fs::path saves = fs::path(getenv("XDG_DATA_HOME")) / "skyduel" / "SAVES";
  fs::create_directories(saves);
  std::ofstream out(saves / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One run of the program on the player's path.
Seen RunThePath(const std::function<void(Seen&, const std::atomic<bool>&)>& path) {
  Seen seen;
  // The X server starts afresh when its last client has gone, as the last
  // run's window has: a start that meets it doing so is tried again.
  std::string why;
  bool started = false;
  for (int i = 0; i < 20 && !started; ++i) {
    started = menuscreen::StartGame(&why);
    if (!started) std::this_thread::sleep_for(250ms);
  }
  if (!started) {
    seen.stoppedAt = "start: " + why;
    return seen;
  }
  SetFrameFunction(DebriefShotFrame);
  request.wide = false;
  request.wideDone = false;
  request.menu = false;
  const int code = Play(seen, [&](const std::atomic<bool>& done) { path(seen, done); });
  SetFrameFunction(nullptr);
  os::Stop();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(seen.menu) << "the menu's picture never showed";
  EXPECT_TRUE(seen.wide) << "the 1024 x 768 mode was never set";
  return seen;
}

// Pixels of a screen box (pixels of the 640 x 480 mode) unlike the picture
// there (drawn at the screen's `left`, `top`), counted where the picture
// reaches; and how many were compared.
struct Count {
  int differ = 0, compared = 0;
};
Count Differ(const Shot& s, const Picture& p, const Rect& box, int left = 0, int top = 0) {
  Count c;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) {
      const int px = x - left, py = y - top;
      if (!s.Inside(x, y) || px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
      ++c.compared;
      c.differ += s.At(x, y) != p.At(px, py);
    }
  return c;
}
// The printed pixels of a box: those unlike the picture under them (drawn
// at `left`, `top`), by colour.
std::map<std::uint32_t, int> Ink(const Shot& s, const Picture& p, const Rect& box, int left = 0, int top = 0) {
  std::map<std::uint32_t, int> ink;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) {
      const int px = x - left, py = y - top;
      if (!s.Inside(x, y) || px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
      if (s.At(x, y) != p.At(px, py)) ++ink[s.At(x, y)];
    }
  return ink;
}
int InkCount(const std::map<std::uint32_t, int>& ink) {
  int n = 0;
  for (const auto& [colour, k] : ink) n += k;
  return n;
}
// The share of the ink in colours of a kind: the title's shades of red, the
// log's greys.
bool Reddish(std::uint32_t c) {
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return r > g + 20 && r > b + 30;
}
bool Grey(std::uint32_t c) {
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return std::abs(r - g) < 16 && std::abs(g - b) < 16;
}
double Share(const std::map<std::uint32_t, int>& ink, bool (*kind)(std::uint32_t)) {
  int n = 0;
  for (const auto& [colour, k] : ink) n += kind(colour) ? k : 0;
  const int all = InkCount(ink);
  return all == 0 ? 0 : static_cast<double>(n) / all;
}
// The rows of a box that hold ink: text lines show as runs of them.
int InkedRows(const Shot& s, const Picture& p, const Rect& box, int left, int top) {
  int rows = 0;
  for (int y = box.y; y < box.y + box.h; ++y) rows += InkCount(Ink(s, p, {box.x, y, box.w, 1}, left, top)) > 0;
  return rows;
}

// The frame's background at the screen's corner wherever its tab and page
// leave it: most of the points of its left-hand strip above the tab area
// show it.
void ExpectFramePicture(const Shot& s, const Picture& frame) {
  const Count c = Differ(s, frame, {0, 0, Px(kTabArea.x + kTabArea.w), Px(kTabArea.y) - 2});
  ASSERT_GT(c.compared, 10000);
  EXPECT_LT(c.differ, c.compared / 10) << c.differ << " of " << c.compared << " differ from the frame's picture";
}
// The tab's board over the tab area, from the area's corner; its rows of
// text over it.
Count TabBoard(const Shot& s, const Picture& board) {
  return Differ(s, board, ModeRect(kTabArea), Px(kTabArea.x), Px(kTabArea.y));
}
std::map<std::uint32_t, int> TabInk(const Shot& s, const Picture& board, const Rect& box) {
  return Ink(s, board, ModeRect(box), Px(kTabArea.x), Px(kTabArea.y));
}
// The text of a box on the tab's board, measured against the board under
// it: inside the box (nothing in a ring of two pixels round it) and read.
void ExpectLegibleOnBoard(const Shot& s, const Picture& board, const Rect& box) {
  const int left = Px(kTabArea.x), top = Px(kTabArea.y);
  const auto screen = [&](int x, int y) { return s.At(x, y); };
  const auto under = [&](int x, int y) {
    const int bx = x - left, by = y - top;
    return bx >= 0 && by >= 0 && bx < board.width && by < board.height ? board.At(bx, by) : s.At(x, y);
  };
  const Rect b = ModeRect(box);
  const legible::Ink ink = legible::Measure(screen, under, b.x, b.y, b.w, b.h, 2, Shot::kWidth, Shot::kHeight);
  EXPECT_GT(ink.pixels, 100) << "no text";
  EXPECT_EQ(ink.outside, 0) << "the text leaves its box";
  EXPECT_GE(ink.contrast, 4.5) << "the text does not read on the board";
}

// The flight flew in the settings' 640 x 480 x 8 mode, not in the front
// end's 1024 x 768 it was started from, and the screen after it is back in
// the menus' mode.
void ExpectMenusMode(const Seen& seen, const Layout& after) {
  EXPECT_EQ(std::abs(seen.flight.modeWidth), 640) << "the flight did not fly in the settings' mode";
  EXPECT_EQ(seen.flight.modeDepth, 8);
  EXPECT_EQ(std::abs(after.modeWidth), 640) << "the front end did not come back in the menus' mode";
  EXPECT_EQ(after.modeDepth, 8);
}

std::string Describe(const Layout& l) {
  std::string t = "background " + std::to_string(l.background) + ", children";
  for (std::uint16_t c : l.children) t += ' ' + std::to_string(c);
  return t;
}

TEST(DebriefShot, AFlightEndedByTheExitKeyShowsTheCombatReportWithItsLogThenTheCasualtyNotice) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  // A squadron that may lose a pilot without the mission being taken again:
  // five pilots in the replacement pool (its count is also the most pilots
  // a mission may cost).
  FileSave("RANK3.CZP", CareerSave(3, 1, [] {
             FallenReserve();
             MissionRec.Set16(MR_CASUALTYLIMIT, 5);
           }));
  const Seen seen = RunThePath([](Seen& seen, const std::atomic<bool>& done) {
    if (!FlyCareerToReport(seen, done)) return;
    Click(kReportContinue);
    if (!Await(seen, done, "casualty", [](const Layout& l) { return l.background == kCasualtyPicture; })) return;
    // The notice's continue: the next mission's video, a click, the home frame.
    Click(kCasualtyContinue);
    std::this_thread::sleep_for(2000ms);
    menuscreen::PushClick(kQuietX, kQuietY);
    Layout l;
    if (!WaitFor(done, ShowsHomeFrame, 20, &l)) seen.stoppedAt = "the next mission's home frame";
  });
  if (HasFailure()) return;
  EXPECT_EQ(seen.stoppedAt, "") << "the path stopped before it";
  {
    SCOPED_TRACE("the combat report (tests/ui/debriefshotreport.ppm)");
    ASSERT_EQ(seen.shot.count("report"), 1u);
    const Layout& l = seen.layout.at("report");
    const Shot& s = seen.shot.at("report");
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(Shot::kWidth * Shot::kHeight));
    ASSERT_TRUE(l.Has(l.newGameTab)) << "no tab: " << Describe(l);
    ExpectMenusMode(seen, l);
    Picture frame, board, page;
    ASSERT_TRUE(frame.Load(l.newGameFrame));
    ASSERT_TRUE(board.Load(l.newGameTab));
    ASSERT_TRUE(page.Load(kReportPage));
    ExpectFramePicture(s, frame);
    // The page in the right-hand column, as its picture.
    const Count p = Differ(s, page, {Px(kPage), 0, page.width, page.height}, Px(kPage), 0);
    ASSERT_GT(p.compared, 10000);
    EXPECT_LT(p.differ, p.compared / 10) << "the report's page does not show";
    // The tab slid in whole: its board over the area, little of it printed.
    const Count t = TabBoard(s, board);
    ASSERT_GT(t.compared, 50000);
    EXPECT_LT(t.differ, t.compared / 10) << t.differ << " of " << t.compared << " differ from the tab's board";
    // The title in the title colour, and the log below it: the player's
    // flight first (what the flight met follows it, one printed line each).
    const auto title = TabInk(s, board, kReportTitle);
    EXPECT_GT(InkCount(title), 60) << "no title";
    EXPECT_GT(Share(title, Reddish), 0.6) << "the title is not printed in its red shades";
    const auto log = TabInk(s, board, kReportLog);
    EXPECT_GT(InkCount(log), 150) << "no event log";
    EXPECT_GT(Share(log, Grey), 0.9) << "the log is not printed in its grey shades";
    const int rows = InkedRows(s, board, ModeRect(kReportLog), Px(kTabArea.x), Px(kTabArea.y));
    EXPECT_GE(rows, 4) << "not a line of log";
    // Below the log's lines the board is bare.
    const Rect below = InTab(3760, 3440 + 2400, 12000, 4000);
    EXPECT_EQ(InkCount(TabInk(s, board, below)), 0) << "the log runs on below its lines";
    // The player's kills beside the name box: their two lines printed over
    // the frame's picture.
    const Rect kills = ModeRect(kReportKills);
    EXPECT_GT(InkCount(Ink(s, frame, {kills.x, kills.y, kills.w, kills.h / 2})), 20) << "no kills this patrol";
    EXPECT_GT(InkCount(Ink(s, frame, {kills.x, kills.y + kills.h / 2, kills.w, kills.h / 2})), 20)
        << "no victories in all";
  }
  {
    SCOPED_TRACE("the casualty notice (tests/ui/debriefshotcasualty.ppm)");
    ASSERT_EQ(seen.shot.count("casualty"), 1u);
    const Shot& s = seen.shot.at("casualty");
    Picture notice;
    ASSERT_TRUE(notice.Load(kCasualtyPicture));
    // The notice's picture at the corner; its heading, body and the one name
    // of the Dead List printed over it, and nothing in the row below.
    const Count c = Differ(s, notice, {0, 0, notice.width, notice.height});
    ASSERT_GT(c.compared, 100000);
    EXPECT_LT(c.differ, c.compared / 8) << c.differ << " of " << c.compared << " differ from its picture";
    EXPECT_GT(InkCount(Ink(s, notice, ModeRect(kCasualtyHeading))), 100) << "no heading";
    const Rect names = ModeRect(kCasualtyNames);
    EXPECT_GT(InkCount(Ink(s, notice, {names.x, names.y, names.w, names.h / 2})), 20) << "no name on the Dead List";
    EXPECT_EQ(InkCount(Ink(s, notice, {names.x, names.y + names.h / 2 + 1, names.w, names.h / 2 - 1})), 0)
        << "a second name on the Dead List";
  }
}

TEST(DebriefShot, ASquadronThatLostMorePilotsThanItMayIsOfferedItsMissionAgain) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  // A squadron that may lose nobody (an empty replacement pool): the fallen
  // reserve pilot is one too many.
  FileSave("RANK3.CZP", CareerSave(3, 1, [] {
             FallenReserve();
             MissionRec.Set16(MR_CASUALTYLIMIT, 0);
           }));
  const Seen seen = RunThePath([](Seen& seen, const std::atomic<bool>& done) {
    if (!FlyCareerToReport(seen, done)) return;
    Click(kReportContinue);
    Await(seen, done, "nextmission", [](const Layout& l) {
      return l.background == l.newGameFrame && l.Has(kNextMissionPage) && l.Has(l.newGameTab);
    });
  });
  if (HasFailure()) return;
  EXPECT_EQ(seen.stoppedAt, "") << "the path stopped before it";
  SCOPED_TRACE("the next-mission frame (tests/ui/debriefshotnextmission.ppm)");
  ASSERT_EQ(seen.shot.count("nextmission"), 1u);
  const Layout& l = seen.layout.at("nextmission");
  const Shot& s = seen.shot.at("nextmission");
  ExpectMenusMode(seen, l);
  Picture frame, board, page;
  ASSERT_TRUE(frame.Load(l.newGameFrame));
  ASSERT_TRUE(board.Load(l.newGameTab));
  ASSERT_TRUE(page.Load(kNextMissionPage));
  ExpectFramePicture(s, frame);
  const Count p = Differ(s, page, {Px(kPage), 0, page.width, page.height}, Px(kPage), 0);
  ASSERT_GT(p.compared, 10000);
  EXPECT_LT(p.differ, p.compared / 10) << "the next-mission page does not show";
  const Count t = TabBoard(s, board);
  ASSERT_GT(t.compared, 50000);
  EXPECT_LT(t.differ, t.compared / 8) << t.differ << " of " << t.compared << " differ from the tab's board";
  // The title above the tab's text, and why the mission is to be flown
  // again: two lines at least.
  EXPECT_GT(InkCount(TabInk(s, board, kReportTitle)), 100) << "no title";
  EXPECT_GE(InkedRows(s, board, ModeRect(kNextMissionText), Px(kTabArea.x), Px(kTabArea.y)), 14) << "no reason given";
}

TEST(DebriefShot, TheLastMissionOfACareerEndsOnTheCareerEndFrame) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  FileSave("LAST.CZP", CareerSave(1, 20, nullptr));
  const Seen seen = RunThePath([](Seen& seen, const std::atomic<bool>& done) {
    if (!FlyCareerToReport(seen, done)) return;
    Click(kReportContinue);
    Await(seen, done, "careerend", [](const Layout& l) {
      return (l.background == kCareerEndLost || l.background == kCareerEndWon) && l.Has(kOutcomeBoard);
    });
  });
  if (HasFailure()) return;
  EXPECT_EQ(seen.stoppedAt, "") << "the path stopped before it";
  SCOPED_TRACE("the career-end frame (tests/ui/debriefshotcareerend.ppm)");
  ASSERT_EQ(seen.shot.count("careerend"), 1u);
  const Layout& l = seen.layout.at("careerend");
  const Shot& s = seen.shot.at("careerend");
  ExpectMenusMode(seen, l);
  // The template's pilot has fewer than 52 victories: the career ends badly.
  EXPECT_EQ(l.background, kCareerEndLost);
  Picture frame, board;
  ASSERT_TRUE(frame.Load(l.background));
  ASSERT_TRUE(board.Load(kOutcomeBoard));
  ExpectFramePicture(s, frame);
  const Count t = TabBoard(s, board);
  ASSERT_GT(t.compared, 20000);
  EXPECT_LT(t.differ, t.compared / 4) << t.differ << " of " << t.compared << " differ from the tab's board";
  // The closing text: several lines.
  EXPECT_GE(InkedRows(s, board, ModeRect(kLineBox), Px(kTabArea.x), Px(kTabArea.y)), 14) << "no closing text";
  ExpectLegibleOnBoard(s, board, kLineBox);
}

TEST(DebriefShot, AGradedQuickFlightEndsOnTheOutcomeFrame) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  const Seen seen = RunThePath([](Seen& seen, const std::atomic<bool>& done) {
    WideClick(kMenuScramble);
    std::this_thread::sleep_for(1500ms);
    WideClick(kQuickAircraft);
    std::this_thread::sleep_for(800ms);
    WideClick(kQuickMission);
    if (!WaitFor(done, Flying, 20, &seen.flight)) {
      seen.stoppedAt = "flight";
      return;
    }
    EndTheFlight();
    Await(seen, done, "outcome", [](const Layout& l) {
      return l.background != kMenuPicture && l.background != 0xFFFF && l.Has(kOutcomeBoard);
    });
  });
  if (HasFailure()) return;
  EXPECT_EQ(seen.stoppedAt, "") << "the path stopped before it";
  SCOPED_TRACE("the outcome frame (tests/ui/debriefshotoutcome.ppm)");
  ASSERT_EQ(seen.shot.count("outcome"), 1u);
  const Layout& l = seen.layout.at("outcome");
  const Shot& s = seen.shot.at("outcome");
  ExpectMenusMode(seen, l);
  Picture frame, board;
  ASSERT_TRUE(frame.Load(l.background)) << Describe(l);
  ASSERT_TRUE(board.Load(kOutcomeBoard));
  ExpectFramePicture(s, frame);
  const Count t = TabBoard(s, board);
  ASSERT_GT(t.compared, 20000);
  EXPECT_LT(t.differ, t.compared / 4) << t.differ << " of " << t.compared << " differ from the tab's board";
  EXPECT_GE(InkedRows(s, board, ModeRect(kLineBox), Px(kTabArea.x), Px(kTabArea.y)), 7) << "no outcome line";
  ExpectLegibleOnBoard(s, board, kLineBox);
}

// The log's font as the data set holds it, fixed up as loading does; empty
// when the file is missing.
std::vector<std::uint8_t> DataFont(const char* name) {
  std::ifstream in(fs::path(SKYDUEL_SAMPLE_DATA_DIR) / "GFX" / name, std::ios::binary);
  std::vector<std::uint8_t> f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (f.size() > 8) {
    void* data = f.data();
    auto size = static_cast<std::int32_t>(f.size());
    FixSpriteOffsets(&data, &size);
  }
  return f;
}
// The runs of rows of a window that hold ink, as first and last row: a
// printed line is one run, from its tallest letter to its deepest
// descender, and lines that read apart have a bare row between them.
std::vector<std::pair<int, int>> InkBands(const MemoryWindow& m) {
  std::vector<std::pair<int, int>> bands;
  const int height = m.w.height, pitch = m.w.pitch;
  for (int y = 0; y < height; ++y) {
    const auto row = m.pixels.begin() + static_cast<std::ptrdiff_t>(y * pitch);
    if (std::all_of(row, row + pitch, [](std::uint8_t p) { return p == 0; })) continue;
    if (!bands.empty() && bands.back().second == y - 1)
      bands.back().second = y;
    else
      bands.emplace_back(y, y);
  }
  return bands;
}
std::string DescribeBands(const std::vector<std::pair<int, int>>& bands) {
  std::string t;
  for (const auto& [first, last] : bands) {
    t += ' ';
    t += std::to_string(first);
    t += '-';
    t += std::to_string(last);
  }
  return t;
}

// The log as the report prints it, in a window of its own: each paragraph
// in the text column's box with the log's flags (lines 160 units closer
// than the font's line height, half spaces), the next one from the y the
// print returned. Every line, the wrapped ones and the next paragraph's,
// reads apart from the one above: a bare row at least between the deepest
// descender of one and the tallest letter of the next.
TEST(DebriefShot, TheLogsWrappedLinesAndItsParagraphsStandApart) {
  constexpr std::int32_t kTextX = 5680, kTextWidth = 10080, kBoxHeight = 7360, kFirstLine = 3440;
  constexpr std::uint16_t kLogFlags = 0x8700;
  const struct {
    const char* what;
    const char* shot;    // kept as debriefshot<shot>.ppm
    const char* first;   // wraps into `lines` lines
    const char* second;  // one line
    std::size_t lines;
  } kCases[] = {
      {"a formation fought", "logformation", "Your flight fought 9 Albatros D.III and brought down 0 of the formation.",
       "They shot down 1 of your flight.", 2},
      // Descenders on every line and the tallest letters of Latin-1 (capitals
      // with accents, rings) on the next.
      {"names with accents", "lognames",
       "\xC9mile and J\xF6rg of Jasta 12 flying by the quay jig past \xC5ngby, \xC4gypten and Quimper, "
       "and \xC9mile and J\xF6rg of Jasta 12 flying by the quay jig past \xC5ngby, \xC4gypten and Quimper.",
       "J\xF6rg (jg) \xC9mile {qy} [\xC5] |gj|", 4},
  };
  const std::vector<std::uint8_t> font = DataFont("FONT07.FNT");
  ASSERT_GT(font.size(), 8u) << "no font 0x6607 in " << SKYDUEL_SAMPLE_DATA_DIR;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    MemoryWindow m(640, 480);
    m.font = font.data();
    LogicalPoint first{}, second{};
    EXPECT_EQ(FatalTextOf([&] {
                JustifyTextInBox(first, m.w, {kTextX, kFirstLine}, {kTextWidth, kBoxHeight}, kLogFlags, c.first);
                JustifyTextInBox(second, m.w, {kTextX, first.y}, {kTextWidth, kBoxHeight}, kLogFlags, c.second);
              }),
              "");
    EXPECT_NE(first.x, LAYOUT_CUT);
    EXPECT_NE(second.x, LAYOUT_CUT);
    const auto bands = InkBands(m);
    EXPECT_EQ(bands.size(), c.lines + 1) << "rows of ink:" << DescribeBands(bands);
    SavePPM(
        [&] {
          Shot s;
          for (std::uint8_t p : m.pixels) s.rgb.push_back(p != 0 ? 0xFFFFFFu : 0x203020u);
          return s;
        }(),
        std::string("debriefshot") + c.shot + ".ppm");
  }
}

// The small font holds a line in the lowest boxes it is printed in: a name's
// row on the casualty notice (14 pixels, its days printed as a paragraph)
// and a row of the flight's information bar (20 pixels); a line that does
// not fit such a box ends the game. The line stays inside the box.
TEST(DebriefShot, TheSmallFontsLineFitsItsLowestBoxes) {
  const struct {
    const char* what;
    std::int32_t height;
    std::uint16_t flags;
  } kBoxes[] = {
      {"a casualty's days", 560, 0x8010},
      {"a row of the information bar", 800, 0x8000},
  };
  const std::vector<std::uint8_t> font = DataFont("FONT07.FNT");
  ASSERT_GT(font.size(), 8u);
  for (const auto& b : kBoxes) {
    SCOPED_TRACE(b.what);
    MemoryWindow m(640, 480);
    m.font = font.data();
    constexpr int kY = 4000;
    LogicalPoint end{};
    EXPECT_EQ(FatalTextOf([&] {
                JustifyTextInBox(end, m.w, {4000, kY}, {8000, b.height}, b.flags, "Jg 128 days");
              }),
              "");
    EXPECT_NE(end.x, LAYOUT_CUT);
    const auto bands = InkBands(m);
    ASSERT_EQ(bands.size(), 1u) << DescribeBands(bands);
    EXPECT_GE(bands[0].first, kY / 40);
    EXPECT_LT(bands[0].second, (kY + b.height) / 40);
  }
}

}  // namespace
