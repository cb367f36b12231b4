// The home frame of a career as a player sees it on the sdl backend: the
// whole program (WinMain) on a virtual X display, a second thread playing the
// player. Past the intro, the program's own frame (on the window's thread)
// sets a career up and launches the home frame, first in the front end's
// 640 x 480 mode, then in a 1024 x 768 one; the screens are read back from the
// X server and kept in the build tree (tests/ui/homeshot<mode>.ppm at
// 640 x 480, homeshot<mode>wide.ppm at 1024 x 768). Needs an X display (ctest
// runs it under xvfb-run at 1280 x 1024).
#include <SDL.h>
#include <gtest/gtest.h>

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
#include "general/missions.h"
#include "graphics/drawfixture.h"
#include "graphics/lbm.h"
#include "hardware/ddrwinit.h"
#include "hardware/screenrec.h"
#include "ui/menuscreen.h"
#include "shell/winmain.h"
#include "ui/forms/forms.h"
#include "ui/career/homeframe.h"
#include "ui/career/uigen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// The pictures.

// The home frame's pictures by game mode: mission record +652 home frame,
// +670 news frame, +672 squadron frame, +664 home page, +654 squadron page,
// +668 news page, +660 game menu page, +662 tab.
constexpr int kPictureOffsets[8] = {652, 670, 672, 664, 654, 668, 660, 662};
struct ModePictures {
  int mode;
  std::uint16_t files[8];
};
constexpr ModePictures kModePictures[] = {
    {0, {0x65B0, 0x65B1, 0x65B2, 0x65B9, 0x65BD, 0x65BE, 0x65BF, 0x65C0}},
    {1, {0x65B3, 0x65B4, 0x65B5, 0x65BA, 0x65BD, 0x65BE, 0x65BF, 0x65C1}},
    {2, {0x65B3, 0x65B4, 0x65B5, 0x65BB, 0x65BD, 0x65BE, 0x65BF, 0x65C1}},
    {3, {0x65B6, 0x65B7, 0x65B8, 0x65BC, 0x65BD, 0x65BE, 0x65BF, 0x65C1}},
    {8, {0x65B0, 0x65B1, 0x65B2, 0x65B9, 0x65BD, 0x65BE, 0x65BF, 0x65C0}},
    {9, {0x65B3, 0x65B4, 0x65B5, 0x65BB, 0x65BD, 0x65BE, 0x65BF, 0x65C1}},
};
const ModePictures& PicturesOf(int mode) {
  for (const ModePictures& p : kModePictures)
    if (p.mode == mode) return p;
  return kModePictures[0];
}

using Picture = menuscreen::FrontPicture;

// Every picture the home frame, its pages and tabs, the missions and quick
// flight name is in the data set under its number, at its size: whole
// screens, the pages of the right-hand column (123 x 269), and the boards of
// the tabs, which fill the screen so that a tab shows board wherever its
// window's origin lies.
TEST(HomeShot, EveryPictureOfTheFrameAndItsPagesIsInTheDataSet) {
  struct Want {
    std::uint16_t file;
    int width, height;
  };
  std::vector<Want> wants;
  for (const ModePictures& p : kModePictures)
    for (int i = 0; i < 8; ++i)
      wants.push_back({p.files[i], i == 3 || (i >= 4 && i <= 6) ? 124 : 640, i == 3 || (i >= 4 && i <= 6) ? 270 : 480});
  wants.push_back({25933, 124, 270});  // the mission category page
  wants.push_back({25952, 640, 480});  // the built-in mission tab
  for (const MissionEntry& e : MissionEntries)
    if (e.picture != 0) wants.push_back({e.picture, 640, 480});
  for (std::uint16_t quick : {0x6513, 0x6516, 0x651B, 0x651C}) wants.push_back({quick, 640, 480});
  for (std::uint16_t report : {0x653D, 0x6540}) wants.push_back({report, 124, 270});  // the report's page
  for (const Want& w : wants) {
    SCOPED_TRACE(w.file);
    Picture p;
    ASSERT_TRUE(p.Load(w.file));
    EXPECT_EQ(p.width, w.width);
    EXPECT_EQ(p.height, w.height);
  }
}

// ---------------------------------------------------------------------------
// The screen.

// What the window's thread is asked to do next, and what it found.
struct Request {
  std::atomic<int> mode{-1};      // a game mode to set up and show, -1 none
  std::atomic<int> display{640};  // the display mode's width to show it in
  std::atomic<bool> done{false};  // the frame is launched
  // The set-up the frame shows: its mission's picture, whether news is
  // there, the career's progress.
  std::atomic<int> entryPicture{0};
  std::atomic<bool> news{false};
  std::atomic<int> progress{0};
} request;

// The career's template names no picture where its word is 0: the data set's
// pictures of the mode go there.
void GivePictures(int mode) {
  const ModePictures& p = PicturesOf(mode);
  for (int i = 0; i < 8; ++i)
    if (MissionRec.U16(kPictureOffsets[i]) == 0) MissionRec.Set16(kPictureOffsets[i], p.files[i]);
}

bool HomeShotFrame() {
  const int mode = request.mode.load();
  if (mode >= 0 && !request.done && Launch.root != nullptr) {
    if (Screen != nullptr)
      SetDisplayMode(*Screen, ScreenMode{static_cast<std::int16_t>(request.display.load()), 8, -1});
    GameMode = static_cast<std::uint8_t>(mode);
    SetUpMissionForMode();
    GivePictures(mode);
    const MissionEntry* entry = MissionEntryOf(MissionRec.U32(MR_ENTRY));
    request.entryPicture = entry != nullptr ? entry->picture : 0;
    std::uint8_t item = 0;
    request.news = NextNewsItem(&item);
    request.progress = static_cast<std::int8_t>(MissionRec.U8(MR_CAREERPROGRESS));
    LaunchSheet(Launch.root, MakeHomeFrame);
    request.done = true;
  }
  return DefaultFrame();
}

// The 640 x 480 mode shows doubled (menuscreen::Screenshot); a 1024 x 768
// one at scale 1 in the middle of the 1280 x 1024 X screen.
struct WideShot {
  static constexpr int kLeft = 128, kTop = 128, kWidth = 1024, kHeight = 768;
  std::vector<std::uint32_t> rgb;
  bool Take() { return xscreen::Read(kLeft, kTop, kWidth, kHeight, &rgb); }
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * kWidth + x)]; }
};

void SavePPM(const std::vector<std::uint32_t>& rgb, int width, int height, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6 " << width << " " << height << " 255\n";
  for (std::uint32_t c : rgb)
    out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
}

// A rectangle in pixels of the 640 x 480 mode (logical units / 40).
struct Box {
  int x, y, w, h;
  bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
constexpr Box Px(int x, int y, int w, int h) { return {x / 40, y / 40, w / 40, h / 40}; }

constexpr Box kPage = Px(20680, 0, 4920, 10760);
// The tab areas (the frame's switcher item) of modes 0 and 8, and the rest.
constexpr Box kTabArea08 = Px(5920, 6760, 13560, 12440);
constexpr Box kTabArea = Px(3400, 5440, 16480, 11360);
// Where the pointer was left: the clicks that skipped the intro.
constexpr Box kPointer{16, 438, 40, 42};

// The home page's hot-spots in modes 0 and 1, relative to the page.
enum Spot { kCorner, kTakeOff, kPrevious, kNext, kCategories, kSquadron, kSave, kNews, kMap, kGameMenu };
struct HotSpot {
  Spot spot;
  Box box;
};
const std::vector<HotSpot>& HotSpotsOf(int mode) {
  static const std::vector<HotSpot> first = {
      {kCorner, Px(0, 0, 400, 400)},           {kTakeOff, Px(560, 400, 3720, 3640)},
      {kPrevious, Px(400, 4600, 720, 1440)},   {kNext, Px(1520, 4600, 720, 1440)},
      {kSquadron, Px(2920, 4560, 1480, 1920)}, {kSave, Px(360, 6680, 2200, 1720)},
      {kNews, Px(3280, 7040, 840, 1200)},      {kMap, Px(600, 8800, 1600, 1640)},
      {kGameMenu, Px(3000, 9120, 1440, 1280)}};
  static const std::vector<HotSpot> second = {{kCorner, Px(0, 0, 400, 400)},
                                              {kTakeOff, Px(560, 400, 3720, 3640)},
                                              {kCategories, Px(600, 4440, 1440, 1840)},
                                              {kSquadron, Px(2920, 4560, 1480, 1920)},
                                              {kSave, Px(360, 6680, 2200, 1720)},
                                              {kNews, Px(3280, 7040, 840, 1200)},
                                              {kMap, Px(600, 8800, 1600, 1640)},
                                              {kGameMenu, Px(3000, 9120, 1440, 1280)}};
  return mode == 0 ? first : second;
}

// How a hot-spot shows on the current page: the focus is drawn selected (its
// button's colours in the recolour range moved onto colour 16's run), one
// that leads nowhere dark (onto colour 48's), the rest as the bare picture.
int ShadeOf(const HotSpot& h, int mode, int entryPicture, bool news, int careerProgress) {
  if (h.spot == kTakeOff) return 16;
  if (h.spot == kNews && !news) return 48;
  if ((h.spot == kPrevious || h.spot == kNext) && entryPicture == 25937) return 48;
  if (h.spot == kCategories && mode == 1 && careerProgress < 1) return 48;
  return -1;
}
constexpr int kRecolourBase = 224;  // the front end's remap base: the buttons' run of colours

// The pointer moved, without a click, to a point of the X screen.
void PushMove(int x, int y) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = x;
  m.motion.y = y;
  menuscreen::PushEvent(m);
}
struct Seen {
  menuscreen::Screenshot home;  // 640 x 480
  WideShot wide;                // 1024 x 768
  int entryPicture = 0, progress = 0;
  bool news = false;
  bool launched = false, wideLaunched = false;
};

// The program, played: the intro skipped, then for each mode the home frame
// at 640 x 480 and at 1024 x 768.
int Play(Seen (&seen)[2], bool* menuSeen) {
  menuscreen::Picture menu;
  if (!menu.Load(menuscreen::MenuPicture())) return -1;
  return menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    *menuSeen = menuscreen::WaitForMenu(menu, done);
    auto show = [&](int mode, int display) {
      request.display = display;
      request.mode = mode;
      request.done = false;  // last: the window's thread then sees the mode and display asked for
      for (int i = 0; i < 50 && !request.done && !done; ++i) std::this_thread::sleep_for(100ms);
      // The tab slides in over a few frames; then two reads a moment apart agree.
      std::this_thread::sleep_for(1500ms);
      return request.done.load();
    };
    for (int m = 0; m < 2 && *menuSeen && !done; ++m) {
      Seen& s = seen[m];
      s.launched = show(m, 640);
      // The pointer where the intro's clicks left it, off the page and the tab.
      PushMove(20 * menuscreen::kScale, menuscreen::kTop + 470 * menuscreen::kScale);
      std::this_thread::sleep_for(300ms);
      s.entryPicture = request.entryPicture;
      s.news = request.news;
      s.progress = request.progress;
      for (int i = 0; i < 20; ++i) {
        menuscreen::Screenshot again;
        if (s.home.Take() && (std::this_thread::sleep_for(200ms), again.Take()) && again.rgb == s.home.rgb) break;
      }
      SavePPM(s.home.rgb, 640, 480, "homeshot" + std::to_string(m) + ".ppm");
      s.wideLaunched = show(m, 1024);
      // The pointer inside the top-left 640 x 480 of the wide screen.
      PushMove(WideShot::kLeft + 300, WideShot::kTop + 300);
      std::this_thread::sleep_for(500ms);
      s.wide.Take();
      SavePPM(s.wide.rgb, WideShot::kWidth, WideShot::kHeight, "homeshot" + std::to_string(m) + "wide.ppm");
    }
    request.mode = -1;
  });
}

TEST(HomeShot, TheHomeFrameOfTheFirstTwoCareersShowsItsPicturesButtonsAndText) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(menuscreen::StartGame(&why)) << why;
  SetFrameFunction(HomeShotFrame);
  Seen seen[2];
  bool menuSeen = false;
  const int code = Play(seen, &menuSeen);
  SetFrameFunction(nullptr);
  os::Stop();
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(menuSeen) << "the menu's picture never showed";

  for (int m = 0; m < 2; ++m) {
    SCOPED_TRACE("game mode " + std::to_string(m));
    const Seen& s = seen[m];
    ASSERT_TRUE(s.launched);
    const ModePictures& files = PicturesOf(m);
    Picture frame, page, board;
    ASSERT_TRUE(frame.Load(files.files[0]));
    ASSERT_TRUE(page.Load(files.files[3]));
    ASSERT_TRUE(board.Load(m == 0 ? static_cast<std::uint16_t>(s.entryPicture) : files.files[7]));
    const Box tab = m == 0 ? kTabArea08 : kTabArea;
    const std::vector<HotSpot>& spots = HotSpotsOf(m);
    auto inSpot = [&](int x, int y) {
      for (const HotSpot& h : spots)
        if (h.box.Holds(x - kPage.x, y - kPage.y)) return true;
      return false;
    };

    // The frame's picture everywhere the page and the tab leave it, pixel for pixel.
    int frameDiffers = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (!kPage.Holds(x, y) && !tab.Holds(x, y) && !kPointer.Holds(x, y))
          frameDiffers += s.home.At(x, y) != frame.At(x, y);
    EXPECT_EQ(frameDiffers, 0) << "pixels of the frame that are not its picture's";

    // The page: its picture, and over it each hot-spot's button as it should
    // show (bare, selected or dark), pixel for pixel.
    int pageDiffers = 0;
    for (int y = 0; y < kPage.h; ++y)
      for (int x = 0; x < kPage.w; ++x)
        if (!inSpot(kPage.x + x, y)) pageDiffers += s.home.At(kPage.x + x, y) != page.At(x, y);
    EXPECT_EQ(pageDiffers, 0) << "pixels of the page outside its hot-spots that are not its picture's";
    for (const HotSpot& h : spots) {
      SCOPED_TRACE("hot-spot " + std::to_string(h.spot));
      const int shade = ShadeOf(h, m, s.entryPicture, s.news, s.progress);
      int differ = 0, buttonPixels = 0;
      for (int y = h.box.y; y < h.box.y + h.box.h; ++y)
        for (int x = h.box.x; x < h.box.x + h.box.w; ++x) {
          const int i = page.IndexAt(x, y);
          const bool inRange = i >= kRecolourBase && i < kRecolourBase + 16;
          buttonPixels += inRange;
          const int shown = shade >= 0 && inRange ? i - kRecolourBase + shade : i;
          // In the screen's colours: the tab's board is the last picture
          // drawn, so its palette (the tabs' ink laid over the screen
          // palette) is the one the page shows in.
          differ += s.home.At(kPage.x + x, kPage.y + y) != board.Colour(shown);
        }
      // The picture draws a button under every hot-spot, in the run that shades.
      EXPECT_GT(buttonPixels, h.box.w * h.box.h / 4);
      EXPECT_EQ(differ, 0);
    }

    // The tab: its board fills the tab area, and the text rows on it are
    // drawn in the tab's text colours (the light greys of the first career's
    // style, the second's red ramp of its palette font).
    int boardPixels = 0, textPixels = 0, stray = 0;
    std::vector<int> textRows;
    for (int y = tab.y; y < tab.y + tab.h; ++y) {
      int rowText = 0;
      for (int x = tab.x; x < tab.x + tab.w; ++x) {
        if (kPointer.Holds(x, y)) continue;
        const std::uint32_t c = s.home.At(x, y);
        if (c == board.At(x, y)) {
          ++boardPixels;
          continue;
        }
        bool ink = false;
        for (int i = m == 0 ? 1 : 17; i < (m == 0 ? 20 : 32); ++i) ink = ink || c == board.Colour(i);
        if (ink) {
          ++rowText;
        } else if (++stray <= 3) {
          ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << c;
        }
      }
      textPixels += rowText;
      if (rowText > 0 && (textRows.empty() || textRows.back() < y - 1)) textRows.push_back(y);
    }
    EXPECT_GT(boardPixels, tab.w * tab.h / 2) << "the tab's board does not show";
    EXPECT_EQ(stray, 0) << "pixels in the tab area that are neither board nor text";
    if (m == 1) {
      // The wind and date row, and the mission's text below it.
      EXPECT_GE(textRows.size(), 2u);
      EXPECT_GT(textPixels, 300);
    }

    // 1024 x 768: the frame keeps to the top-left 640 x 480 pixels; outside
    // them the screen is black but for the page's and the tab's windows,
    // which lie where their logical places fall on the larger screen and show
    // their pictures.
    ASSERT_TRUE(s.wideLaunched);
    const Box widePage{20680 / 25, 0, 4920 / 25, 10760 / 25};
    const Box wideTab{tab.x * 40 / 25, tab.y * 40 / 25, tab.w * 40 / 25 + 1, tab.h * 40 / 25 + 1};
    int lit = 0, pageShown = 0;
    for (int y = 0; y < WideShot::kHeight; ++y)
      for (int x = 0; x < WideShot::kWidth; ++x) {
        if ((x < 640 && y < 480) || wideTab.Holds(x, y)) continue;
        if (widePage.Holds(x, y)) {
          if (x - widePage.x < page.width - 1 && y < page.height - 1)
            pageShown += s.wide.At(x, y) == page.At(x - widePage.x, y);
          continue;
        }
        lit += s.wide.At(x, y) != 0;
      }
    EXPECT_EQ(lit, 0) << "pixels outside the top-left 640 x 480 that are not black";
    EXPECT_GT(pageShown, page.width * page.height / 4);
    EXPECT_EQ(s.wide.At(20, 20), frame.At(20, 20));
  }
}

}  // namespace
