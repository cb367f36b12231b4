// The saved-game screens as a player sees them on the sdl backend: the whole
// program (WinMain) on a virtual X display, a second thread playing the
// player. The load pop-up over the main menu and the save page with its tab
// in the home frame of the first career, in the 640 x 480 mode (doubled on
// the X screen) and in a 1024 x 768 one; the screens are kept in the build
// tree (tests/ui/saveshot<what>.ppm, saveshot<what>wide.ppm). Needs an X
// display (ctest runs it under xvfb-run at 1280 x 1024). The pictures, key
// table and texts of these screens are checked without a display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "general/gamestate.h"
#include "graphics/drawfixture.h"
#include "graphics/lbm.h"
#include "hardware/ddrwinit.h"
#include "hardware/screenrec.h"
#include "ui/menuscreen.h"
#include "shell/winmain.h"
#include "text/textrefs.h"
#include "ui/forms/forms.h"
#include "ui/career/homeframe.h"
#include "ui/saves/loadpage.h"
#include "ui/frontend/mainmenu.h"
#include "ui/saves/savepage.h"
#include "ui/career/uigen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// The data kit.

using menuscreen::DataFile;

using Picture = menuscreen::FrontPicture;

// A rectangle in pixels of the 640 x 480 mode (logical units / 40).
struct Box {
  int x, y, w, h;
  bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  Box At(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
};
constexpr Box Px(int x, int y, int w, int h) { return {x / 40, y / 40, w / 40, h / 40}; }

constexpr int kRecolourBase = 224;  // the front end's remap base: the buttons' run of colours

// The pictures' numbers.
constexpr std::uint16_t kLoadPopup = 0x6504;
constexpr std::uint16_t kSavePage = 0x65C2;                      // +656 of every career kind
constexpr std::uint16_t kSaveTab08 = 0x65C3, kSaveTab = 0x65C4;  // +658: modes 0 and 8, the rest
constexpr std::uint16_t kQuestions[4] = {0x6575, 0x6576, 0x6577, 0x6578};

// The hot-spots of the page (page window), the pop-up and the question box.
constexpr Box kPageSave = Px(3120, 7480, 1480, 1560);
constexpr Box kPageBack = Px(3120, 9120, 1520, 1480);
constexpr Box kPageDelete = Px(1280, 8840, 1360, 1720);
constexpr Box kPopupLoad = Px(11880, 600, 1480, 1560);
constexpr Box kPopupCancel = Px(11800, 2400, 1520, 1480);
constexpr Box kQuestionYes = Px(10200, 1960, 1360, 1480);
constexpr Box kQuestionNo = Px(10200, 3760, 1440, 1280);
// The name field and the twelve rows: the pop-up and the tab of modes 0 and
// 8 (from the tab area's corner), the tab of the other modes (from the
// screen's corner).
constexpr Box kNameField08 = Px(2800, 1760, 8000, 880);
constexpr Box kRows08 = Px(2800, 2800, 8000, 720 * 12);
constexpr Box kNameField = Px(5360, 3720, 8000, 880);
constexpr Box kRows = Px(5360, 4760, 8000, 720 * 12);

// Pixels of the box in the picture whose index lies in the buttons' run.
int ButtonPixels(const Picture& p, const Box& b) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += p.IndexAt(x, y) >= kRecolourBase && p.IndexAt(x, y) < kRecolourBase + 16;
  return n;
}
// The one colour index that fills the box, or -1.
int OneColour(const Picture& p, const Box& b) {
  const int c = p.IndexAt(b.x, b.y);
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x)
      if (p.IndexAt(x, y) != c) return -1;
  return c;
}

// Every picture of these screens is in the data set at its size, with a
// button in the run that shades under every hot-spot, and a plain field of
// its own colour under the name field and the rows, apart from the board.
TEST(SaveShot, ThePicturesHoldTheButtonsRowsAndNameFieldWhereTheScreensPutThem) {
  struct Want {
    const char* what;
    std::uint16_t file;
    int width, height;
    std::vector<Box> buttons;
    Box nameField, rows;  // w 0: none
  };
  const Want wants[] = {
      {"load pop-up", kLoadPopup, 340, 312, {kPopupLoad, kPopupCancel}, kNameField08, kRows08},
      {"save and load page", kSavePage, 124, 270, {kPageSave, kPageBack, kPageDelete}, {}, {}},
      {"tab of modes 0 and 8", kSaveTab08, 640, 480, {}, kNameField08, kRows08},
      {"tab of the other modes", kSaveTab, 640, 480, {}, kNameField, kRows},
      {"question of modes 0 and 8", kQuestions[0], 302, 138, {kQuestionYes, kQuestionNo}, {}, {}},
      {"question of mode 3", kQuestions[1], 302, 138, {kQuestionYes, kQuestionNo}, {}, {}},
      {"question of mode 1", kQuestions[2], 302, 138, {kQuestionYes, kQuestionNo}, {}, {}},
      {"question of modes 2 and 9", kQuestions[3], 302, 138, {kQuestionYes, kQuestionNo}, {}, {}},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.what);
    Picture p;
    ASSERT_TRUE(p.Load(w.file));
    EXPECT_EQ(p.width, w.width);
    EXPECT_EQ(p.height, w.height);
    for (const Box& b : w.buttons) EXPECT_GT(ButtonPixels(p, b), b.w * b.h * 3 / 4) << b.x << "," << b.y;
    if (w.nameField.w == 0) continue;
    const int field = OneColour(p, w.nameField), rows = OneColour(p, w.rows);
    EXPECT_GE(field, 0) << "the name field is not one colour";
    EXPECT_GE(rows, 0) << "the rows are not one colour";
    // The board round them differs, so that the field and the list show.
    const int board = p.IndexAt(w.rows.x - 4, w.rows.y + 8);
    EXPECT_NE(board, rows);
    EXPECT_NE(p.IndexAt(w.nameField.x - 4, w.nameField.y + 8), field);
    // Names are printed in the light greys of the tabs' style and, in the
    // name field of the current tab, in dark ink: both lie on middle tones.
    for (const int c : {rows, field}) {
      const std::uint8_t* v = &p.rgb[3 * c];
      EXPECT_LT(v[0] + v[1] + v[2], 3 * 170) << c;
      EXPECT_GT(v[0] + v[1] + v[2], 3 * 80) << c;
    }
  }
  // The question boxes tell the kinds apart by their frames.
  std::vector<std::uint32_t> frames;
  for (std::uint16_t q : kQuestions) {
    Picture p;
    ASSERT_TRUE(p.Load(q));
    frames.push_back(p.At(1, 60));
  }
  std::sort(frames.begin(), frames.end());
  EXPECT_EQ(std::unique(frames.begin(), frames.end()), frames.end());
}

// The save tab's key-event block: the pointer's clicks and the editing keys
// of the name field, ended where the file ends; and the texts the screens
// print, at the numbers code and saved games rely on, on the pages of their
// parameter counts.
TEST(SaveShot, TheSaveTabKeysAndTheScreensTextsAreInTheDataSet) {
  const std::vector<std::uint8_t> keys = DataFile("KEYS", 0x7503);
  ASSERT_FALSE(keys.empty()) << "no key block 0x7503";
  const KeyEventTable table = ReadKeyEventTable(keys.data(), keys.size());
  auto has = [&](int keycode, int event) {
    return std::any_of(table.begin(), table.end(),
                       [&](const KeyEventEntry& e) { return e.keycode == keycode && e.event == event; });
  };
  EXPECT_TRUE(has(100, HOTKEY_LEFTMOUSE));
  EXPECT_TRUE(has(100, HOTKEY_LEFTMOUSERLS));
  EXPECT_TRUE(has(28, HOTKEY_ENTER));
  EXPECT_TRUE(has(1, HOTKEY_CANCEL));
  EXPECT_TRUE(has(14, HOTKEY_BACKSPACEONEDIT));
  EXPECT_TRUE(has(75, HOTKEY_LEFTONEDIT));
  EXPECT_TRUE(has(77, HOTKEY_RIGHTONEDIT));
  EXPECT_TRUE(has(83, HOTKEY_DELETEONEDIT));
  // Letters are typed, never an event of the tab's own.
  for (const int row : {16, 30, 44})  // the scan codes of the rows Q to P, A to L, Z to M
    for (int letter = row; letter < row + (row == 16 ? 10 : row == 30 ? 9 : 7); ++letter)
      for (const KeyEventEntry& e : table) EXPECT_NE(e.keycode, letter) << "key " << letter << " is an event";
  // The table's own end entry is not read as an entry.
  for (const KeyEventEntry& e : table) EXPECT_NE(e.kind, 5);

  EXPECT_EQ(TEXT_SAVEGAMEERROR, 1204);
  EXPECT_EQ(TEXT_SURESAVE, 1838);
  // A text with n parameters lies on page 6 + n; a list of 12 values on 0x1A + 12.
  struct Placed {
    const char* name;
    unsigned ref, page;
  };
  const Placed placed[] = {{"TEXT_SAVEGAME", TEXT_SAVEGAME, 0x00},
                           {"TEXT_LOADGAME", TEXT_LOADGAME, 0x00},
                           {"TEXT_SURESAVE", TEXT_SURESAVE, 0x07},
                           {"TEXT_SAVEFAILED", TEXT_SAVEFAILED, 0x07},
                           {"TEXT_SAVEGAMENAME", TEXT_SAVEGAMENAME, 0x08},
                           {"TEXT_SAVEGAMEERROR", TEXT_SAVEGAMEERROR, 0x00},
                           {"LIST_CAMPAIGNINSTRUCTION", LIST_CAMPAIGNINSTRUCTION, 0x26}};
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.name);
    if (p.page == 0x00)
      EXPECT_LE(p.ref >> 8, 6u);
    else
      EXPECT_EQ(p.ref >> 8, p.page);
  }
  // The fonts the screens print with.
  for (std::uint16_t font : {0x6602, 0x6608, 0x6609}) EXPECT_FALSE(DataFile("GFX", font).empty()) << font;
}

// ---------------------------------------------------------------------------
// The screens.

// What the window's thread is asked to do next.
struct Request {
  std::atomic<bool> career{false};  // set up the first career and launch its home frame
  std::atomic<bool> menu{false};    // launch the main menu again
  std::atomic<int> display{640};    // in the display mode of this width
  std::atomic<bool> done{false};
} request;

bool SaveShotFrame() {
  if ((request.career || request.menu) && !request.done && Launch.root != nullptr && Screen != nullptr)
    SetDisplayMode(*Screen, ScreenMode{static_cast<std::int16_t>(request.display.load()), 8, -1});
  if (request.menu && !request.done && Launch.root != nullptr) {
    LaunchSheet(Launch.root, MakeMainMenu);
    request.done = true;
  }
  if (request.career && !request.done && Launch.root != nullptr) {
    GameMode = 0;
    SetUpMissionForMode();
    // The career's template names the pictures of the save page and tab
    // where its words are set; the data set's go where they are not.
    if (MissionRec.U16(MR_PICTURE_SAVEPAGE) == 0) MissionRec.Set16(MR_PICTURE_SAVEPAGE, kSavePage);
    if (MissionRec.U16(MR_PICTURE_SAVETAB) == 0) MissionRec.Set16(MR_PICTURE_SAVETAB, kSaveTab08);
    RegisterSaveScreens();
    LaunchSheet(Launch.root, MakeHomeFrame);
    request.done = true;
  }
  return DefaultFrame();
}

void SavePPM(const std::vector<std::uint32_t>& rgb, int width, int height, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6 " << width << " " << height << " 255\n";
  for (std::uint32_t c : rgb)
    out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
}

// The pointer moved, without a click, to a pixel of the 640 x 480 mode.
void PushMove(int x, int y) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = menuscreen::kLeft + x * menuscreen::kScale;
  m.motion.y = menuscreen::kTop + y * menuscreen::kScale;
  menuscreen::PushEvent(m);
}

// A screen once two reads a moment apart agree (slides and redraws done).
menuscreen::Screenshot Settled() {
  menuscreen::Screenshot s;
  for (int i = 0; i < 20; ++i) {
    menuscreen::Screenshot again;
    if (s.Take() && (std::this_thread::sleep_for(200ms), again.Take()) && again.rgb == s.rgb) break;
  }
  return s;
}

// Where the screens lie in the 640 x 480 mode.
constexpr int kMenuLoadX = 300, kMenuLoadY = 136;          // the menu's TEXT_LOADGAME button
constexpr int kPopupX = 157, kPopupY = 6;                  // the pop-up at (6280, 240)
constexpr int kPageX = 517, kPageY = 0;                    // the pages at (20680, 0)
constexpr int kTabX = 148, kTabY = 169;                    // the tab area of modes 0 and 8
constexpr int kHomeSaveX = kPageX + 36, kHomeSaveY = 188;  // the home page's save

// The 1024 x 768 mode at scale 1 in the middle of the 1280 x 1024 X screen.
struct WideShot {
  static constexpr int kLeft = 128, kTop = 128, kWidth = 1024, kHeight = 768;
  std::vector<std::uint32_t> rgb;
  bool Take() { return xscreen::Read(kLeft, kTop, kWidth, kHeight, &rgb); }
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * kWidth + x)]; }
};
// A click at a pixel of the 1024 x 768 mode.
void PushWideClick(int x, int y) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = WideShot::kLeft + x;
  m.motion.y = WideShot::kTop + y;
  menuscreen::PushEvent(m);
  for (Uint32 type : {Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
    SDL_Event b{};
    b.type = type;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    b.button.clicks = 1;
    b.button.x = WideShot::kLeft + x;
    b.button.y = WideShot::kTop + y;
    menuscreen::PushEvent(b);
  }
}
// Logical units to pixels of the 1024 x 768 mode.
constexpr int Wide(int units) { return units / 25; }

struct Seen {
  menuscreen::Screenshot popup, save;
  WideShot widePopup, wideSave;
  bool menu = false, popupShown = false, frame = false, wideMenu = false, wideFrame = false;
};

// The fraction of a line of the screen in one colour: the best of the line
// at `at` and its neighbours (a bevel's line lies on the field's edge or just
// outside it).
double LineIn(const menuscreen::Screenshot& s, bool horizontal, int at, int from, int to, std::uint32_t colour) {
  double best = 0;
  for (int d = -1; d <= 1; ++d) {
    int n = 0;
    for (int i = from; i < to; ++i) n += (horizontal ? s.At(i, at + d) : s.At(at + d, i)) == colour;
    best = std::max(best, static_cast<double>(n) / (to - from));
  }
  return best;
}
// Pixels of a box of the screen that are not the picture's there (the
// picture placed at `left`, `top`).
int Differ(const menuscreen::Screenshot& s, const Picture& p, const Box& b, int left, int top) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += s.At(left + x, top + y) != p.At(x, y);
  return n;
}
// Pixels of a button shown selected: the picture's colour filled with
// colour 16, or its run of the buttons' colours moved onto colour 16's.
int Selected(const menuscreen::Screenshot& s, const Picture& p, const Box& b, int left, int top) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) {
      const int i = p.IndexAt(x, y);
      const std::uint32_t c = s.At(left + x, top + y);
      n += c == p.Colour(16) || (i >= kRecolourBase && i < kRecolourBase + 16 && c == p.Colour(i - kRecolourBase + 16));
    }
  return n;
}
// Pixels of each list row (200 x 18 from the first row's corner) that are not
// the colour of the well under the rows: the printed names.
std::vector<int> RowInk(const menuscreen::Screenshot& s, int left, int top, std::uint32_t well) {
  std::vector<int> ink;
  for (int row = 0; row < 12; ++row) {
    int n = 0;
    for (int y = top + 18 * row + 2; y < top + 18 * row + 16; ++y)
      for (int x = left + 4; x < left + 196; ++x) n += s.At(x, y) != well;
    ink.push_back(n);
  }
  return ink;
}
// The name field's bevel: colour 40 along the top and the left, 56 along the
// right and the bottom.
void ExpectBevel(const menuscreen::Screenshot& s, const Picture& p, int x, int y, int w, int h) {
  EXPECT_GT(LineIn(s, true, y, x + 3, x + w - 3, p.Colour(40)), 0.9) << "top";
  EXPECT_GT(LineIn(s, false, x, y + 3, y + h - 3, p.Colour(40)), 0.9) << "left";
  EXPECT_GT(LineIn(s, true, y + h - 1, x + 3, x + w - 3, p.Colour(56)), 0.9) << "bottom";
  EXPECT_GT(LineIn(s, false, x + w - 1, y + 3, y + h - 3, p.Colour(56)), 0.9) << "right";
}

int Play(Seen& seen) {
  menuscreen::Picture menu;
  if (!menu.Load(menuscreen::MenuPicture())) return -1;
  return menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    seen.menu = menuscreen::WaitForMenu(menu, done);
    if (!seen.menu || done) return;
    // The load pop-up over the menu, the pointer on its title (no item).
    menuscreen::PushClick(kMenuLoadX, kMenuLoadY);
    PushMove(kPopupX + 100, kPopupY + 20);
    std::this_thread::sleep_for(800ms);
    seen.popup = Settled();
    SavePPM(seen.popup.rgb, 640, 480, "saveshotpopup.ppm");
    Picture popup;
    seen.popupShown = popup.Load(kLoadPopup) && Differ(seen.popup, popup, {300, 120, 30, 180}, kPopupX, kPopupY) == 0;
    // Its cancel, then the first career's home frame and its save page.
    menuscreen::PushClick(kPopupX + 314, kPopupY + 78);
    std::this_thread::sleep_for(500ms);
    request.career = true;
    for (int i = 0; i < 50 && !request.done && !done; ++i) std::this_thread::sleep_for(100ms);
    seen.frame = request.done;
    std::this_thread::sleep_for(1500ms);
    menuscreen::PushClick(kHomeSaveX, kHomeSaveY);
    std::this_thread::sleep_for(1500ms);
    // The pointer onto the page's back button: the page takes the input.
    PushMove(kPageX + kPageBack.x + kPageBack.w - 6, kPageY + kPageBack.y + kPageBack.h - 6);
    std::this_thread::sleep_for(500ms);
    seen.save = Settled();
    SavePPM(seen.save.rgb, 640, 480, "saveshotsave.ppm");
    request.career = false;

    // The same at 1024 x 768: the menu again, its load button and the
    // pop-up; then the home frame and its save page.
    auto ask = [&](std::atomic<bool>& what) {
      request.display = 1024;
      request.done = false;
      what = true;
      for (int i = 0; i < 50 && !request.done && !done; ++i) std::this_thread::sleep_for(100ms);
      std::this_thread::sleep_for(1500ms);
      return request.done.load();
    };
    seen.wideMenu = ask(request.menu);
    request.menu = false;
    PushWideClick(Wide(6800 + 6000), Wide(400 + 3 * 1440 + 720));
    std::this_thread::sleep_for(1000ms);
    seen.widePopup.Take();
    SavePPM(seen.widePopup.rgb, WideShot::kWidth, WideShot::kHeight, "saveshotpopupwide.ppm");
    PushWideClick(Wide(6280 + 11800 + 760), Wide(240 + 2400 + 740));  // cancel
    std::this_thread::sleep_for(500ms);
    seen.wideFrame = ask(request.career);
    PushWideClick(Wide(20680 + 1460), Wide(7540));  // the home page's save
    std::this_thread::sleep_for(1500ms);
    seen.wideSave.Take();
    SavePPM(seen.wideSave.rgb, WideShot::kWidth, WideShot::kHeight, "saveshotsavewide.ppm");
    request.career = false;
  });
}

TEST(SaveShot, TheLoadPopupOverTheMenuAndTheSavePageWithItsTabShowTheirButtonsRowsAndNameField) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  // Saved games of two kinds in the player's directory: the pop-up lists
  // both, the first career's tab only its own.
  const fs::path saves = fs::path(getenv("XDG_DATA_HOME")) / "skyduel" / "SAVES";
  fs::create_directories(saves);
  std::ofstream(saves / "ALPHA.CZP") << "x";
  std::ofstream(saves / "BRAVO.HZP") << "x";
  ASSERT_TRUE(menuscreen::StartGame(&why)) << why;
  SetFrameFunction(SaveShotFrame);
  Seen seen;
  const int code = Play(seen);
  SetFrameFunction(nullptr);
  os::Stop();
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(seen.menu) << "the menu's picture never showed";
  Picture popup, page, tab;
  ASSERT_TRUE(popup.Load(kLoadPopup));
  ASSERT_TRUE(page.Load(kSavePage));
  ASSERT_TRUE(tab.Load(kSaveTab08));

  {
    SCOPED_TRACE("the load pop-up");
    ASSERT_TRUE(seen.popupShown) << "the menu's load button opened no pop-up (tests/ui/saveshotpopup.ppm)";
    const menuscreen::Screenshot& s = seen.popup;
    // The frame and the empty parchment are the picture's.
    EXPECT_EQ(Differ(s, popup, {0, 0, 340, 3}, kPopupX, kPopupY), 0);
    EXPECT_EQ(Differ(s, popup, {0, 290, 340, 20}, kPopupX, kPopupY), 0);
    // The focus button (load) is selected, cancel bare.
    EXPECT_GT(Selected(s, popup, kPopupLoad, kPopupX, kPopupY), kPopupLoad.w * kPopupLoad.h / 2);
    EXPECT_EQ(Differ(s, popup, kPopupCancel, kPopupX, kPopupY), 0);
    // The name field, empty, in its bevel.
    ExpectBevel(s, popup, kPopupX + kNameField08.x, kPopupY + kNameField08.y, kNameField08.w, kNameField08.h);
    // Both files are rows, in order; the rest of the rows are empty.
    const std::vector<int> ink =
        RowInk(s, kPopupX + kRows08.x, kPopupY + kRows08.y, popup.At(kRows08.x + 1, kRows08.y + 1));
    EXPECT_GT(ink[0], 20);
    EXPECT_GT(ink[1], 20);
    for (int row = 2; row < 12; ++row) EXPECT_EQ(ink[row], 0) << "row " << row;
  }
  {
    SCOPED_TRACE("the save page and its tab");
    ASSERT_TRUE(seen.frame);
    const menuscreen::Screenshot& s = seen.save;
    ASSERT_EQ(Differ(s, page, {0, 0, 123, 150}, kPageX, kPageY), 0)
        << "the save page's picture does not show (tests/ui/saveshotsave.ppm)";
    // Back is the focus and selected; save and delete, with no name, bare.
    EXPECT_GT(Selected(s, page, kPageBack, kPageX, kPageY), kPageBack.w * kPageBack.h / 2);
    EXPECT_EQ(Differ(s, page, kPageSave, kPageX, kPageY), 0);
    EXPECT_EQ(Differ(s, page, kPageDelete, kPageX, kPageY), 0);
    // The tab: its name field in its bevel, holding the hint (and the
    // cursor mark) on the light field; the career's one file is the one row
    // (the other kind's is not listed).
    ExpectBevel(s, tab, kTabX + kNameField08.x, kTabY + kNameField08.y, kNameField08.w, kNameField08.h);
    int hint = 0;
    const std::uint32_t field = tab.At(kNameField08.x + 1, kNameField08.y + 1);
    for (int y = kTabY + kNameField08.y + 3; y < kTabY + kNameField08.y + kNameField08.h - 3; ++y)
      for (int x = kTabX + kNameField08.x + 3; x < kTabX + kNameField08.x + kNameField08.w - 3; ++x)
        hint += s.At(x, y) != field;
    EXPECT_GT(hint, 40) << "the name field prints nothing";
    const std::vector<int> ink = RowInk(s, kTabX + kRows08.x, kTabY + kRows08.y, tab.At(kRows08.x + 1, kRows08.y + 1));
    EXPECT_GT(ink[0], 20);
    for (int row = 1; row < 12; ++row) EXPECT_EQ(ink[row], 0) << "row " << row;
  }
  // 1024 x 768: the pictures lie at their windows' origins as they are
  // (640 x 480 art), the items where their logical places fall; the name
  // field's bevel shows there.
  auto shows = [](const WideShot& s, const Picture& p, const Box& b, int left, int top) {
    int same = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) same += s.At(left + x, top + y) == p.At(x, y);
    return same;
  };
  auto bevelLine = [](const WideShot& s, bool horizontal, int at, int from, int to, std::uint32_t colour) {
    double best = 0;
    for (int d = -1; d <= 1; ++d) {
      int n = 0;
      for (int i = from; i < to; ++i) n += (horizontal ? s.At(i, at + d) : s.At(at + d, i)) == colour;
      best = std::max(best, static_cast<double>(n) / (to - from));
    }
    return best;
  };
  {
    SCOPED_TRACE("the load pop-up at 1024 x 768 (tests/ui/saveshotpopupwide.ppm)");
    ASSERT_TRUE(seen.wideMenu);
    const WideShot& s = seen.widePopup;
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    const Box empty{300, 120, 30, 160};
    EXPECT_EQ(shows(s, popup, empty, Wide(6280), Wide(240)), empty.w * empty.h);
    const int x = Wide(6280 + 2800), y = Wide(240 + 1760), w = Wide(8000), h = Wide(880);
    EXPECT_GT(bevelLine(s, true, y, x + 3, x + w - 3, popup.Colour(40)), 0.9) << "top";
    EXPECT_GT(bevelLine(s, true, y + h - 1, x + 3, x + w - 3, popup.Colour(56)), 0.9) << "bottom";
  }
  {
    SCOPED_TRACE("the save page at 1024 x 768 (tests/ui/saveshotsavewide.ppm)");
    ASSERT_TRUE(seen.wideFrame);
    const WideShot& s = seen.wideSave;
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    const Box top{0, 0, 123, 150};
    EXPECT_EQ(shows(s, page, top, Wide(20680), 0), top.w * top.h);
    const int x = Wide(5920 + 2800), y = Wide(6760 + 1760), w = Wide(8000), h = Wide(880);
    EXPECT_GT(bevelLine(s, true, y, x + 3, x + w - 3, tab.Colour(40)), 0.9) << "top";
    EXPECT_GT(bevelLine(s, true, y + h - 1, x + 3, x + w - 3, tab.Colour(56)), 0.9) << "bottom";
  }
}

}  // namespace
