// The preference screens as a player sees them on the sdl backend: the whole
// program (WinMain) on a virtual X display, a second thread playing the
// player, in a 1024 x 768 mode at scale 1 in the middle of the 1280 x 1024 X
// screen. From the main menu: the preferences dialog, then over it the sound
// panel, option panel one, the input-device sheet and the display panel with
// its driver dialog, each checked by the colours at its buttons and rows.
// The screens are kept in the build tree (tests/ui/prefsshot<what>.ppm).
// Needs an X display (ctest runs it under xvfb-run at 1280 x 1024).
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "graphics/drawfixture.h"
#include "graphics/lbm.h"
#include "hardware/ddrwinit.h"
#include "hardware/screenrec.h"
#include "legible.h"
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
// A click at the middle of a rectangle in logical units (of the screen).
void ClickUnits(int x, int y, int w, int h) { PushWideClick(Wide(x + w / 2), Wide(y + h / 2)); }

// A screen once two reads a moment apart agree (redraws done).
using menuscreen::SavePPM;
using menuscreen::Settled;

// What the window's thread is asked to do next: the main menu again in the
// 1024 x 768 mode.
std::atomic<bool> wideMenuAsked{false}, wideMenuDone{false};
bool PrefsShotFrame() {
  if (wideMenuAsked && !wideMenuDone && Launch.root != nullptr && Screen != nullptr) {
    SetDisplayMode(*Screen, ScreenMode{1024, 8, -1});
    LaunchSheet(Launch.root, MakeMainMenu);
    wideMenuDone = true;
  }
  return DefaultFrame();
}

// Where the screens lie, in logical units of the screen.
struct Rect {
  int x, y, w, h;
};
constexpr Rect kMenuPreferences{6800, 400, 12000, 1440};
// The dialog's buttons.
constexpr Rect kClose{23920, 8760, 1000, 1440}, kDevices{21360, 760, 1360, 1360}, kPanelOne{23200, 640, 1880, 1720},
    kSound{21440, 3000, 920, 2320}, kDisplay{22680, 3480, 2760, 1200}, kPanelTwo{21000, 6120, 2400, 1480},
    kPanelThree{23600, 5680, 1840, 2240};
// The panels at (280, 2200) of the dialog: their cancel buttons.
constexpr int kPanelX = 280, kPanelY = 2200;
constexpr Rect kSoundCancel{kPanelX + 18200, kPanelY + 720, 1400, 1440};
constexpr Rect kPanelCancel{kPanelX + 18200, kPanelY + 720, 1440, 1280};
// The device sheet's change button (in the corner of its 20160 x 12800) and
// the choice pop-up's cancel, the pop-up lying over the sheet.
constexpr Rect kChangeDevice{kPanelX + 20160 - 4400, kPanelY + 12800 - 2160, 4000, 2000};
constexpr Rect kPopupCancel = kPanelCancel;
// The display panel at (18400, 2560): its cancel and the mode field.
constexpr int kDisplayX = 18400, kDisplayY = 2560;
constexpr Rect kDisplayCancel{kDisplayX + 3200, kDisplayY + 7200, 3200, 800};
constexpr Rect kDisplayMode{kDisplayX + 400, kDisplayY + 1200, 5600, 720};
// The driver dialog at (12000, 2560) of the screen: with one driver and its
// 3-D modes, Cancel is its fourth row.
constexpr Rect kDriverCancel{12000, 2560 + 3200, 12800, 800};

// The pictures.
constexpr std::uint16_t kDialogPicture = 0x6802;                                             // PREFS
constexpr std::uint16_t kFlyingPanel = 0x6581, kSoundPanel = 0x6585, kDevicePanel = 0x6583;  // FRONT
constexpr int kRecolourBase = 224;  // the front end's remap base: the buttons' run of colours

// A rectangle of pixels.
struct Box {
  int x, y, w, h;
};
// Logical units to pixels of the 640 x 480 mode, and of the 1024 x 768 one.
constexpr Box Px(const Rect& r, int dx = 0, int dy = 0) {
  return {(r.x + dx) / 40, (r.y + dy) / 40, r.w / 40, r.h / 40};
}
constexpr Box WidePx(const Rect& r) { return {Wide(r.x), Wide(r.y), Wide(r.w), Wide(r.h)}; }

// Where the pointer rests for a shot: the bottom right corner of the 640 x
// 480 mode, over no item; nothing is checked there.
constexpr int kRestX = 634, kRestY = 474;
bool Resting(int x, int y) { return x >= kRestX - 12 && y >= kRestY - 12; }

// A screen read, in pixels of a mode: the 640 x 480 one (doubled) or the
// 1024 x 768 one.
struct Shot {
  int width = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};
Shot Of(const menuscreen::Screenshot& s) { return {640, s.rgb}; }
Shot Of(const WideShot& s) { return {WideShot::kWidth, s.rgb}; }

// Pixels of the box (of the picture, placed at left, top) where the screen is not the picture.
int Differ(const Shot& s, const Picture& p, const Box& b, int left, int top) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += !Resting(left + x, top + y) && s.At(left + x, top + y) != p.At(x, y);
  return n;
}
// Pixels of the picture's buttons' run in the box, and how many of them
// show moved onto the run from `colour` (a button greyed (48) or
// highlighted (16)).
struct RunCount {
  int pixels = 0, moved = 0;
};
RunCount Recoloured(const Shot& s, const Picture& p, const Box& b, int left, int top, int colour) {
  RunCount r;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) {
      const int i = p.IndexAt(x, y);
      if (i < kRecolourBase || i >= kRecolourBase + 16) continue;
      ++r.pixels;
      r.moved += s.At(left + x, top + y) == p.Colour(i - kRecolourBase + colour);
    }
  return r;
}
// Pixels of a box of the screen in one colour.
int InColour(const Shot& s, const Box& b, std::uint32_t colour) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += s.At(x, y) == colour;
  return n;
}

struct Seen {
  bool menu = false, wideMenu = false;
  menuscreen::Screenshot dialog640, panelOne640;
  // The other screens in the mode the menus run in, as a player sees them.
  menuscreen::Screenshot sound640, panelTwo640, panelThree640, devices640, popup640, display640, driver640;
  WideShot dialog, sound, panelOne, devices, display, driver;
};

// A screen once two reads a moment apart agree, in the 640 x 480 mode.
menuscreen::Screenshot Settled640() {
  menuscreen::Screenshot s;
  for (int i = 0; i < 20; ++i) {
    menuscreen::Screenshot again;
    if (s.Take() && (std::this_thread::sleep_for(200ms), again.Take()) && again.rgb == s.rgb) break;
  }
  return s;
}
void SavePPM640(const menuscreen::Screenshot& s, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6 640 480 255\n";
  for (std::uint32_t c : s.rgb)
    out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
}
// A click at the middle of a rectangle in logical units, in the 640 x 480 mode.
void Click640(const Rect& r, int dx = 0, int dy = 0) {
  menuscreen::PushClick((r.x + dx + r.w / 2) / 40, (r.y + dy + r.h / 2) / 40);
}
void Rest640() {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = menuscreen::kLeft + kRestX * menuscreen::kScale;
  m.motion.y = menuscreen::kTop + kRestY * menuscreen::kScale;
  menuscreen::PushEvent(m);
}

int Play(Seen& seen) {
  menuscreen::Picture menu;
  if (!menu.Load(menuscreen::MenuPicture())) return -1;
  return menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    seen.menu = menuscreen::WaitForMenu(menu, done);
    if (!seen.menu || done) return;
    // The 640 x 480 mode the menus run in: the dialog, then option panel
    // one over it; the panel's cancel and the dialog's close.
    Click640(kMenuPreferences);
    Rest640();
    std::this_thread::sleep_for(800ms);
    seen.dialog640 = Settled640();
    SavePPM640(seen.dialog640, "prefsshotdialog640.ppm");
    Click640(kPanelOne);
    Rest640();
    std::this_thread::sleep_for(800ms);
    seen.panelOne640 = Settled640();
    SavePPM640(seen.panelOne640, "prefsshotpanelone640.ppm");
    Click640(kPanelCancel);
    std::this_thread::sleep_for(500ms);
    auto shot640 = [&](const Rect& open, menuscreen::Screenshot& into, const char* name, const Rect& cancel) {
      Click640(open);
      Rest640();
      std::this_thread::sleep_for(800ms);
      into = Settled640();
      SavePPM640(into, std::string("prefsshot") + name + "640.ppm");
      Click640(cancel);
      std::this_thread::sleep_for(500ms);
    };
    shot640(kSound, seen.sound640, "sound", kSoundCancel);
    shot640(kPanelTwo, seen.panelTwo640, "paneltwo", kPanelCancel);
    shot640(kPanelThree, seen.panelThree640, "panelthree", kPanelCancel);
    shot640(kDevices, seen.devices640, "devices", kPanelCancel);
    // The device sheet again, and its choice pop-up from its change button.
    Click640(kDevices);
    std::this_thread::sleep_for(800ms);
    shot640(kChangeDevice, seen.popup640, "popup", kPopupCancel);
    Click640(kPanelCancel);
    std::this_thread::sleep_for(500ms);
    // The display panel in the menus' own mode, then its driver dialog,
    // whose Cancel also closes the way back to the panel.
    Click640(kDisplay);
    Rest640();
    std::this_thread::sleep_for(800ms);
    seen.display640 = Settled640();
    SavePPM640(seen.display640, "prefsshotdisplay640.ppm");
    shot640(kDisplayMode, seen.driver640, "driver", kDriverCancel);
    Click640(kDisplayCancel);
    std::this_thread::sleep_for(500ms);
    Click640(kClose);
    std::this_thread::sleep_for(500ms);

    // The main menu again at 1024 x 768, and every screen from there.
    wideMenuAsked = true;
    for (int i = 0; i < 50 && !wideMenuDone && !done; ++i) std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(1500ms);
    seen.wideMenu = wideMenuDone;
    if (!seen.wideMenu || done) return;
    auto shot = [&](WideShot& into, const char* name) {
      // The pointer off every item: the focus stays where the screen put it.
      PushWideMove(1010, 750);
      std::this_thread::sleep_for(600ms);
      into = Settled();
      SavePPM(into, std::string("prefsshot") + name + ".ppm");
    };
    auto click = [](const Rect& r) { ClickUnits(r.x, r.y, r.w, r.h); };
    click(kMenuPreferences);
    std::this_thread::sleep_for(800ms);
    shot(seen.dialog, "dialog");
    click(kSound);
    std::this_thread::sleep_for(800ms);
    shot(seen.sound, "sound");
    click(kSoundCancel);
    std::this_thread::sleep_for(500ms);
    click(kPanelOne);
    std::this_thread::sleep_for(800ms);
    shot(seen.panelOne, "panelone");
    click(kPanelCancel);
    std::this_thread::sleep_for(500ms);
    click(kDevices);
    std::this_thread::sleep_for(800ms);
    shot(seen.devices, "devices");
    click(kPanelCancel);
    std::this_thread::sleep_for(500ms);
    click(kDisplay);
    std::this_thread::sleep_for(800ms);
    shot(seen.display, "display");
    click(kDisplayMode);
    std::this_thread::sleep_for(800ms);
    shot(seen.driver, "driver");
  });
}

const Rect kButtons[] = {kClose, kDevices, kPanelOne, kSound, kDisplay, kPanelTwo, kPanelThree};
constexpr Rect kTitle{0, 0, 20680, 1600};

TEST(PrefsShot, ThePicturesHoldTheDialogsButtons) {
  Picture dialog;
  ASSERT_TRUE(dialog.Load("PREFS", kDialogPicture));
  EXPECT_EQ(dialog.width, 640);
  EXPECT_EQ(dialog.height, 480);
  // A button of the recolour run under every hot-spot, which greys and
  // highlights it.
  for (const Rect& r : kButtons) {
    const Box b = Px(r);
    int run = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x)
        run += dialog.IndexAt(x, y) >= kRecolourBase && dialog.IndexAt(x, y) < kRecolourBase + 16;
    EXPECT_GT(run, b.w * b.h / 4) << r.x << "," << r.y;
  }
  for (std::uint16_t panel : {kFlyingPanel, kSoundPanel, kDevicePanel}) {
    Picture p;
    EXPECT_TRUE(p.Load("FRONT", panel)) << panel;
  }
}

TEST(PrefsShot, TheDialogAndItsPanelsShowTheirButtonsAndRows) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(menuscreen::StartGame(&why)) << why;
  SetFrameFunction(PrefsShotFrame);
  Seen seen;
  const int code = Play(seen);
  SetFrameFunction(nullptr);
  os::Stop();
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(seen.menu) << "the menu's picture never showed";
  Picture dialog, flying, sound, devices;
  ASSERT_TRUE(dialog.Load("PREFS", kDialogPicture));
  ASSERT_TRUE(flying.Load("FRONT", kFlyingPanel));
  ASSERT_TRUE(sound.Load("FRONT", kSoundPanel));
  ASSERT_TRUE(devices.Load("FRONT", kDevicePanel));
  const Box title = Px(kTitle);

  {
    SCOPED_TRACE("the dialog at 640 x 480 (tests/ui/prefsshotdialog640.ppm)");
    const Shot s = Of(seen.dialog640);
    // Its picture, but for the title printed on it and the focus button.
    const Box close = Px(kClose);
    int differ = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool inTitle = y < title.y + title.h && x < title.x + title.w;
        const bool inClose = x >= close.x && x < close.x + close.w && y >= close.y && y < close.y + close.h;
        differ += !inTitle && !inClose && !Resting(x, y) && s.At(x, y) != dialog.At(x, y);
      }
    EXPECT_EQ(differ, 0) << "the dialog's picture does not show";
    EXPECT_GT(Differ(s, dialog, title, 0, 0), 100) << "no title";
    // Close has the focus: highlighted; the other buttons are the picture's.
    const RunCount highlighted = Recoloured(s, dialog, close, 0, 0, 16);
    EXPECT_GT(highlighted.moved, highlighted.pixels * 3 / 4);
  }
  {
    // Each other screen covers its own place of the one under it: the
    // panels at (280, 2200), the display panel at (18400, 2560) and its
    // driver dialog's frame at (12000, 2560).
    struct Opened {
      const char* name;
      const menuscreen::Screenshot* shot;
      const menuscreen::Screenshot* under;
      Rect place;
    };
    const Opened opened[] = {
        {"sound", &seen.sound640, &seen.dialog640, {kPanelX, kPanelY, 20160, 16000}},
        {"paneltwo", &seen.panelTwo640, &seen.dialog640, {kPanelX, kPanelY, 20160, 12800}},
        {"panelthree", &seen.panelThree640, &seen.dialog640, {kPanelX, kPanelY, 20160, 12800}},
        {"devices", &seen.devices640, &seen.dialog640, {kPanelX, kPanelY, 20160, 12800}},
        {"display", &seen.display640, &seen.dialog640, {kDisplayX, kDisplayY, 6400, 8800}},
        {"driver", &seen.driver640, &seen.display640, {12000, 2560, 6400, 8800}},
    };
    for (const Opened& o : opened) {
      SCOPED_TRACE(std::string("tests/ui/prefsshot") + o.name + "640.ppm");
      ASSERT_EQ(o.shot->rgb.size(), 640u * 480u);
      const Shot s = Of(*o.shot), u = Of(*o.under);
      const Box b = Px(o.place);
      int changed = 0;
      for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) changed += !Resting(x, y) && s.At(x, y) != u.At(x, y);
      EXPECT_GT(changed, b.w * b.h / 8) << "the screen did not open over its place";
    }
  }
  {
    // Each panel's window is as deep as its picture, so that the picture's
    // frame closes at the panel's foot: the picture's lowest rows show at
    // its place.
    struct Framed {
      const char* name;
      const menuscreen::Screenshot* shot;
      const char* directory;
      std::uint16_t picture;
    };
    const Framed framed[] = {
        {"sound", &seen.sound640, "FRONT", kSoundPanel},      {"paneltwo", &seen.panelTwo640, "FRONT", 0x6580},
        {"panelthree", &seen.panelThree640, "PREFS", 0x6808}, {"devices", &seen.devices640, "FRONT", kDevicePanel},
        {"popup", &seen.popup640, "PREFS", 0x6803},
    };
    for (const Framed& f : framed) {
      SCOPED_TRACE(std::string("tests/ui/prefsshot") + f.name + "640.ppm");
      Picture p;
      ASSERT_TRUE(p.Load(f.directory, f.picture));
      ASSERT_EQ(f.shot->rgb.size(), 640u * 480u);
      EXPECT_EQ(Differ(Of(*f.shot), p, {0, p.height - 3, p.width, 3}, kPanelX / 40, kPanelY / 40), 0)
          << "the foot of the panel's frame does not show";
    }
  }
  {
    SCOPED_TRACE("option panel one over the dialog at 640 x 480 (tests/ui/prefsshotpanelone640.ppm)");
    const Shot s = Of(seen.panelOne640);
    // The dialog's buttons are greyed under the panel, but for the one that
    // opened it, which has the focus and stays highlighted.
    for (const Rect& r : kButtons) {
      const bool opener = r.x == kPanelOne.x && r.y == kPanelOne.y;
      const RunCount shown = Recoloured(s, dialog, Px(r), 0, 0, opener ? 16 : 48);
      EXPECT_GT(shown.moved, shown.pixels * 3 / 4) << r.x << "," << r.y;
    }
    // The panel's picture at its place, 504 x 320; its cancel (the focus)
    // highlighted, accept bare; every row prints its label right of its
    // switch, in the box 2640 units in.
    const int left = kPanelX / 40, top = kPanelY / 40;
    EXPECT_EQ(flying.width, 504);
    EXPECT_EQ(flying.height, 320);
    const Box cancel = Px({18200, 720, 1440, 1280}), accept = Px({16480, 560, 1360, 1480});
    const RunCount highlighted = Recoloured(s, flying, cancel, left, top, 16);
    EXPECT_GT(highlighted.moved, highlighted.pixels * 3 / 4);
    EXPECT_EQ(Differ(s, flying, accept, left, top), 0);
    const Rect rows[] = {{2080, 2400, 8000, 2200},  {10520, 2400, 8400, 2200}, {2080, 4680, 7600, 1760},
                         {10520, 5120, 8000, 2000}, {2080, 7200, 7600, 2200},  {10400, 7200, 8800, 2000},
                         {2080, 9960, 8000, 2200},  {10360, 9440, 8400, 2200}};
    // Each label stays in its box and reads on the panel, and so does the
    // title in its band.
    const auto screen = [&](int x, int y) { return s.At(x, y); };
    const auto under = [&](int x, int y) {
      const int px = x - left, py = y - top;
      return px >= 0 && py >= 0 && px < flying.width && py < flying.height ? flying.At(px, py) : s.At(x, y);
    };
    for (const Rect& r : rows) {
      SCOPED_TRACE(testing::Message() << "the row at " << r.x << "," << r.y);
      const Box label = Px({r.x + 2640, r.y, r.w - 2640, r.h});
      EXPECT_GT(Differ(s, flying, label, left, top), 20) << "no label";
      const legible::Ink ink =
          legible::Measure(screen, under, left + label.x, top + label.y, label.w, label.h, 2, 640, 480);
      EXPECT_EQ(ink.outside, 0) << "the label leaves its box";
      EXPECT_GE(ink.contrast, 4.5);
    }
    const Box band = Px({0, 0, 16000, 1600});  // left of the buttons
    const legible::Ink title =
        legible::Measure(screen, under, left + band.x, top + band.y, band.w, band.h, 0, 640, 480);
    EXPECT_GT(title.pixels, 50) << "no title";
    EXPECT_GE(title.contrast, 3.0) << "the title";
  }

  {
    // The display panel's rows on its black frame, in the menus' mode and at
    // 1024 x 768: every row prints inside its box, reads against the frame
    // (Cancel, the focus, in its selected colour), and leaves the frame's
    // edges whole.
    struct Mode {
      const char* what;
      Shot shot;
      Box (*place)(const Rect&);
      int width, height;
    };
    const Mode modes[] = {
        {"tests/ui/prefsshotdisplay640.ppm", Of(seen.display640), [](const Rect& r) { return Px(r); }, 640, 480},
        {"tests/ui/prefsshotdisplay.ppm", Of(seen.display), WidePx, WideShot::kWidth, WideShot::kHeight}};
    // The rows' text boxes in the panel: the buttons and the mode field in
    // their whole boxes, the pixel-size and detail rows 400 units in at
    // either side.
    const Rect rows[] = {{3200, 7200, 3200, 800}, {0, 7200, 3200, 800},   {400, 1200, 5600, 720},
                         {400, 2000, 5600, 720},  {400, 2800, 5600, 720}, {400, 3600, 5600, 720},
                         {400, 4400, 5600, 720},  {400, 5200, 5600, 720}, {400, 6000, 5600, 720}};
    for (const Mode& m : modes) {
      SCOPED_TRACE(m.what);
      ASSERT_EQ(m.shot.rgb.size(), static_cast<std::size_t>(m.width * m.height));
      const Shot& s = m.shot;
      const Box frame = m.place({kDisplayX, kDisplayY, 6400, 8800});
      const Box inset = m.place({kDisplayX, kDisplayY, 6400 - 40, 8800 - 40});
      // Under the text the frame's fill; its edges and what lies round it
      // are the screen itself.
      const auto screen = [&](int x, int y) { return s.At(x, y); };
      const auto under = [&](int x, int y) {
        const bool fill = x > frame.x && y > frame.y && x < inset.x + inset.w && y < inset.y + inset.h;
        return fill ? dialog.Colour(0) : s.At(x, y);
      };
      for (const Rect& r : rows) {
        SCOPED_TRACE(testing::Message() << "the row at " << r.x << "," << r.y);
        const Box b = m.place({kDisplayX + r.x, kDisplayY + r.y, r.w, r.h});
        const legible::Ink ink = legible::Measure(screen, under, b.x, b.y, b.w, b.h, 1, m.width, m.height);
        EXPECT_GT(ink.pixels, 20) << "no text";
        EXPECT_EQ(ink.outside, 0) << "the text leaves its box";
        EXPECT_GE(ink.contrast, 4.5);
      }
      // The right and bottom edges in 56, whole.
      const Box right{inset.x + inset.w, frame.y + 1, 1, inset.y + inset.h - frame.y - 1};
      const Box bottom{frame.x + 1, inset.y + inset.h, inset.x + inset.w - frame.x - 1, 1};
      EXPECT_EQ(InColour(s, right, dialog.Colour(56)), right.h) << "right edge";
      EXPECT_EQ(InColour(s, bottom, dialog.Colour(56)), bottom.w) << "bottom edge";
    }
  }

  ASSERT_TRUE(seen.wideMenu) << "the menu never came back at 1024 x 768";
  // 1024 x 768: the pictures lie at their windows' origins as they are
  // (640 x 480 art), the items where their logical places fall.
  auto matching = [](const Shot& s, const Picture& p, int left, int top) {
    int same = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) same += s.At(left + x, top + y) == p.At(x, y);
    return static_cast<double>(same) / (p.width * p.height);
  };
  {
    SCOPED_TRACE("the dialog at 1024 x 768 (tests/ui/prefsshotdialog.ppm)");
    const Shot s = Of(seen.dialog);
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    EXPECT_EQ(Differ(s, dialog, {0, 70, 640, 410}, 0, 0), 0);
    // Beside and below the picture the screen is black: nothing of the
    // menu under it shows.
    const Box right{640, 0, 384, 768}, below{0, 480, 640, 288};
    EXPECT_GE(InColour(s, right, dialog.Colour(0)), right.w * right.h - 16 * 20) << "beside";  // the pointer
    EXPECT_EQ(InColour(s, below, dialog.Colour(0)), below.w * below.h) << "below";
  }
  for (const auto& [what, shot, picture] :
       {std::tuple{"the sound panel (tests/ui/prefsshotsound.ppm)", &seen.sound, &sound},
        std::tuple{"option panel one (tests/ui/prefsshotpanelone.ppm)", &seen.panelOne, &flying},
        std::tuple{"the device sheet (tests/ui/prefsshotdevices.ppm)", &seen.devices, &devices}}) {
    SCOPED_TRACE(what);
    const Shot s = Of(*shot);
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    EXPECT_GT(matching(s, *picture, Wide(kPanelX), Wide(kPanelY)), 0.75);
    // The dialog's picture shows round the panel.
    EXPECT_EQ(Differ(s, dialog, {0, 70, 8, 400}, 0, 0), 0);
  }
  {
    SCOPED_TRACE("the display panel (tests/ui/prefsshotdisplay.ppm)");
    const Shot s = Of(seen.display);
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    // Its frame: filled with colour 0, edged in 40 (top, left) and 56.
    const Box frame = WidePx({kDisplayX, kDisplayY, 6400, 8800});
    EXPECT_GT(InColour(s, {frame.x, frame.y, frame.w, 1}, dialog.Colour(40)), frame.w * 9 / 10) << "top edge";
    EXPECT_GT(InColour(s, {frame.x, frame.y, 1, frame.h}, dialog.Colour(40)), frame.h * 9 / 10) << "left edge";
    // The current mode printed in its field.
    const Box mode = WidePx(kDisplayMode);
    EXPECT_GT(mode.w * mode.h - InColour(s, mode, dialog.Colour(0)), 20) << "no mode shown";
  }
  {
    SCOPED_TRACE("the driver dialog (tests/ui/prefsshotdriver.ppm)");
    const Shot s = Of(seen.driver);
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    const Box frame = WidePx({12000, 2560, 12800, 8800});
    EXPECT_GT(InColour(s, {frame.x, frame.y, frame.w, 1}, dialog.Colour(40)), frame.w * 9 / 10) << "top edge";
    EXPECT_GT(InColour(s, {frame.x, frame.y, 1, frame.h}, dialog.Colour(40)), frame.h * 9 / 10) << "left edge";
    // Its title and the software driver's row print.
    for (const Rect& r : {Rect{12000, 2560 + 480, 12800, 720}, Rect{12000, 2560 + 1600, 12800, 800}}) {
      const Box b = WidePx(r);
      EXPECT_GT(b.w * b.h - InColour(s, b, dialog.Colour(0)), 20) << "nothing printed at " << r.y;
    }
  }
}

}  // namespace
