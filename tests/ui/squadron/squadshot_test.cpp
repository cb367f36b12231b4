// The squadron's screens as a player sees them on the sdl backend in the
// 1024 x 768 mode: the whole program (WinMain) on a virtual X display, a
// second thread playing the player. A career at the third rank is taken up
// from a saved game through the main menu's load pop-up; from its squadron
// page the flight set-up shows the three flights in their formation
// pictures; its roster, switched to the orders column, opens the orders
// pop-up from a pilot's slot; after accepting, the squadron page opens the
// markings screen, whose preview shows the squadron's aircraft turning. The
// screens are kept in the build tree (tests/ui/squadshot<what>.ppm). Needs
// an X display (ctest runs it under xvfb-run at 1280 x 1024).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/savegame.h"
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
using menuscreen::PushEvent;
using menuscreen::PushWideClick;
using menuscreen::PushWideMove;
using menuscreen::SavePPM;
using menuscreen::Settled;
using menuscreen::Wide;
using menuscreen::WideShot;
using Picture = menuscreen::FrontPicture;

// The pictures of the screens, by file number.
constexpr std::uint16_t kSetupPicture = 0x6801;   // the flight set-up's
constexpr std::uint16_t kRosterPicture = 0x6564;  // the roster's
constexpr std::uint16_t kOrdersPicture = 0x6563;  // the orders pop-ups'
constexpr std::uint16_t kLoadPopupPicture = 0x6504;
// The mission record's word naming the markings screen's picture.
constexpr int kMarkingsPictureWord = 680;

// A picture of the data set by its file number: its directory's name from
// the directory byte.
bool LoadPicture(Picture& p, std::uint16_t file) {
  switch (file >> 8) {
    case 0x65:
      return p.Load("FRONT", file);
    case 0x68:
      return p.Load("PREFS", file);
    default:
      return false;
  }
}

// A rectangle in logical units, and the same in pixels of the 1024 x 768 mode.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
Rect WideRect(const Rect& r) { return {Wide(r.x), Wide(r.y), Wide(r.w), Wide(r.h)}; }
int MidX(const Rect& r) { return r.x + r.w / 2; }
int MidY(const Rect& r) { return r.y + r.h / 2; }

// What a screen held when it was shown, read on the window's thread.
struct Layout {
  std::uint16_t background = 0xFFFF;
  std::vector<Rect> items;  // the root's drawn items, in the order they were made
  bool child = false;       // a sheet is open over the root
  std::int16_t sizes[3] = {};
  std::uint16_t markingsPicture = 0;
};

// What the window's thread is asked to do next.
struct Request {
  std::atomic<bool> wide{false};  // the 1024 x 768 mode and the main menu again
  std::atomic<bool> wideDone{false};
  std::atomic<int> snapshot{0};  // a count: each new value asks for a layout
  std::atomic<int> taken{0};
  std::mutex lock;
  Layout layout;
} request;

bool SquadShotFrame() {
  if (request.wide && !request.wideDone && Launch.root != nullptr && Screen != nullptr) {
    SetDisplayMode(*Screen, ScreenMode{1024, 8, -1});
    LaunchSheet(Launch.root, MakeMainMenu);
    request.wideDone = true;
  }
  const int asked = request.snapshot;
  if (asked != request.taken && Launch.root != nullptr && Launch.pendingClose == nullptr &&
      Launch.pendingChild == nullptr) {
    std::lock_guard<std::mutex> hold(request.lock);
    Layout& l = request.layout;
    l = Layout{};
    l.background = Launch.root->background;
    for (const SheetItem* it = Launch.root->drawn; it != nullptr; it = it->link1)
      l.items.push_back({it->x, it->y, it->width, it->height});
    l.child = Launch.root->child != nullptr;
    for (int f = 0; f < 3; ++f) l.sizes[f] = MissionRec.I16(MR_WORKFLIGHTBLOCK + FB_SIZES + 2 * f);
    l.markingsPicture = MissionRec.U16(kMarkingsPictureWord);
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

// The left button held down at a pixel for a while, then let go.
void PushWideHold(int x, int y, std::chrono::milliseconds held) {
  PushWideMove(x, y);
  for (Uint32 type : {Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
    SDL_Event b{};
    b.type = type;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    b.button.clicks = 1;
    b.button.x = WideShot::kLeft + x;
    b.button.y = WideShot::kTop + y;
    PushEvent(b);
    if (type == SDL_MOUSEBUTTONDOWN) std::this_thread::sleep_for(held);
  }
}

// A career of the first kind (game mode 0) at the third rank as the
// game-state layer files it.
std::vector<std::uint8_t> CareerSave() {
  GameMode = 0;
  InitMissionRecord(MissionRec, *ModeTemplateTable[0]);
  if (const MissionEntry* e = SelectMissionEntry(MissionRec, 0)) SetupMission(MissionRec, *e, 0);
  if (MissionRec.U16(MR_PICTURE_SAVEPAGE) == 0) MissionRec.Set16(MR_PICTURE_SAVEPAGE, 0x65C2);
  if (MissionRec.U16(MR_PICTURE_SAVETAB) == 0) MissionRec.Set16(MR_PICTURE_SAVETAB, 0x65C3);
  MissionRec.bytes[MR_CAREERPROGRESS] = 3;
  // The first career's markings picture, where its template names none.
  if (MissionRec.U16(kMarkingsPictureWord) == 0) MissionRec.Set16(kMarkingsPictureWord, 0x6524);
  return SaveGameBytes(MissionRec);
}

// Where the buttons lie, in logical units (the 1024 x 768 mode at 25 to the
// pixel): the main menu's load, the load pop-up's first row and load; the
// first career's home page (squadron) and the squadron page (markings,
// flight set-up), in the column at 20680.
constexpr int kPage = 20680;
const Rect kMenuLoad{6800, 400 + 3 * 1440, 12000, 1440};
const Rect kPopupRow{6280 + 2800, 240 + 2800, 8000, 720};
const Rect kPopupLoad{6280 + 11880, 240 + 600, 1480, 1560};
const Rect kHomeSquadron{kPage + 2920, 4560, 1480, 1920};
const Rect kSquadronMarkings{kPage + 480, 6520, 1320, 1600};
const Rect kSquadronSetup{kPage + 2840, 6440, 1480, 1760};
// The flight set-up: accept, the roster button; the flight rows.
const Rect kAccept{24040, 7560, 1440, 1480};
const Rect kRosterButton{23000, 3280, 1480, 2000};
const Rect kSquadronName{360, 1000, 21040, 720};
Rect FlightLabel(int f) { return {400, 16680 + 720 * f, 4960, 720}; }
Rect OrdersBox(int f) { return {5360, 16680 + 720 * f, 8000, 720}; }
// The roster: block 0's previous-kind button, its second slot, block 1's
// first slot; exit. The orders pop-up at (3400, 5440), its entries.
const Rect kPreviousKind0{6360, 240, 720, 1400};
const Rect kSlot1{240 + 1120, 2800 + 1120, 6760, 1600};
const Rect kSlot6{13800 + 1120, 2800, 6760, 1600};
const Rect kRosterExit{23880, 7520, 1360, 1480};
constexpr int kPopupX = 3400, kPopupY = 5440, kPopupW = 16480, kPopupH = 13760;
Rect OrdersEntry(int e) { return {kPopupX + 3760, kPopupY + 4000 + 800 * e, 11040, 800}; }
const Rect kOrdersDescription{kPopupX + 3760, kPopupY + 9200, 11040, 4560};
// The markings screen: its preview, the group title row,
// the hold button that turns the model.
const Rect kPreview{0, 5520, 19200, 13200};
const Rect kGroupTitle{12760, 360, 6120, 720};
const Rect kTurn{20160, 1480, 1280, 840};

// A pixel of the 1024 x 768 mode over no item of these screens.
constexpr int kQuietX = 1020, kQuietY = 764;

void Click(const Rect& logical) { PushWideClick(Wide(MidX(logical)), Wide(MidY(logical))); }

struct Seen {
  bool menu = false, wide = false;
  Layout setup, roster, markings;
  WideShot setupShot, rosterShot, markingsShot, turnedShot;
};

int Play(Seen& seen) {
  menuscreen::Picture menu;
  if (!menu.Load(menuscreen::MenuPicture())) return -1;
  return menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    seen.menu = menuscreen::WaitForMenu(menu, done);
    if (!seen.menu || done) return;
    request.wide = true;
    for (int i = 0; i < 50 && !request.wideDone && !done; ++i) std::this_thread::sleep_for(100ms);
    seen.wide = request.wideDone;
    if (!seen.wide || done) return;
    std::this_thread::sleep_for(1500ms);
    // The saved career: load, its first row, load; home: squadron, flight set-up.
    Click(kMenuLoad);
    std::this_thread::sleep_for(1000ms);
    Click(kPopupRow);
    std::this_thread::sleep_for(300ms);
    Click(kPopupLoad);
    std::this_thread::sleep_for(2000ms);
    Click(kHomeSquadron);
    std::this_thread::sleep_for(1500ms);
    Click(kSquadronSetup);
    std::this_thread::sleep_for(1500ms);
    PushWideMove(kQuietX, kQuietY);
    std::this_thread::sleep_for(500ms);
    seen.setup = Snapshot(done);
    seen.setupShot = Settled();
    SavePPM(seen.setupShot, "squadshotsetup.ppm");

    // The roster; block 0's column to the orders (kind 3, one back from
    // 0); the second slot's orders pop-up, the pointer away from its entries.
    Click(kRosterButton);
    std::this_thread::sleep_for(1500ms);
    Click(kPreviousKind0);
    std::this_thread::sleep_for(500ms);
    Click(kSlot1);
    std::this_thread::sleep_for(1000ms);
    PushWideMove(kQuietX, kQuietY);
    std::this_thread::sleep_for(500ms);
    seen.roster = Snapshot(done);
    seen.rosterShot = Settled();
    SavePPM(seen.rosterShot, "squadshotroster.ppm");
    // An entry chosen; exit, accept; squadron, markings.
    Click(OrdersEntry(2));
    std::this_thread::sleep_for(500ms);
    Click(kRosterExit);
    std::this_thread::sleep_for(1500ms);
    Click(kAccept);
    std::this_thread::sleep_for(2000ms);
    Click(kHomeSquadron);
    std::this_thread::sleep_for(1500ms);
    Click(kSquadronMarkings);
    std::this_thread::sleep_for(4000ms);
    PushWideMove(kQuietX, kQuietY);
    std::this_thread::sleep_for(500ms);
    seen.markings = Snapshot(done);
    seen.markingsShot.Take();
    SavePPM(seen.markingsShot, "squadshotmarkings.ppm");
    // The model turned with a hold button, then shown again.
    PushWideHold(Wide(MidX(kTurn)), Wide(MidY(kTurn)), 1500ms);
    PushWideMove(kQuietX, kQuietY);
    std::this_thread::sleep_for(500ms);
    seen.turnedShot.Take();
    SavePPM(seen.turnedShot, "squadshotmarkingsturned.ppm");
  });
}

// Pixels of a screen box (1024 x 768 pixels) that are not the picture's
// there (the picture at the screen's `left`, `top`), counted where the
// picture reaches; and how many were compared.
struct Count {
  int differ = 0, compared = 0;
};
Count Differ(const WideShot& s, const Picture& p, const Rect& box, int left = 0, int top = 0) {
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
// The printed pixels of a screen box: those unlike what lies under the
// print, the picture (at the screen's `left`, `top`) where it reaches;
// beyond it, where other screens may have left their colours, those of
// colours that fill less than a quarter of the box's part there. Their
// colours, with how many pixels show each.
std::map<std::uint32_t, int> Ink(const WideShot& s, const Picture* p, const Rect& box, int left = 0, int top = 0) {
  auto covered = [&](int x, int y) {
    return p != nullptr && x - left >= 0 && y - top >= 0 && x - left < p->width && y - top < p->height;
  };
  std::map<std::uint32_t, int> beyond;
  int outside = 0;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x)
      if (s.Inside(x, y) && !covered(x, y)) ++beyond[s.At(x, y)], ++outside;
  std::map<std::uint32_t, int> ink;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) {
      if (!s.Inside(x, y)) continue;
      const std::uint32_t c = s.At(x, y);
      if (covered(x, y) ? c != p->At(x - left, y - top) : beyond[c] * 4 < outside) ++ink[c];
    }
  return ink;
}
int InkCount(const std::map<std::uint32_t, int>& ink) {
  int n = 0;
  for (const auto& [colour, k] : ink) n += k;
  return n;
}
// The fraction of a row of the screen in one colour, the best of the row and
// its neighbours (a line lies on the box's edge or next to it).
double RowIn(const WideShot& s, int y, int from, int to, std::uint32_t colour) {
  double best = 0;
  for (int d = -1; d <= 1; ++d) {
    int n = 0, all = 0;
    for (int x = from; x < to; ++x) {
      if (!s.Inside(x, y + d)) continue;
      ++all;
      n += s.At(x, y + d) == colour;
    }
    if (all > 0) best = std::max(best, static_cast<double>(n) / all);
  }
  return best;
}
Rect Inset(const Rect& r, int by) { return {r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by}; }
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
// What a flight picture (in pixels) draws: its five lines with a pixel to
// spare, and the title band between the top edge and the rule.
std::vector<Rect> Outline(const Rect& p) {
  const int rule = Wide(680);
  return {{p.x - 1, p.y - 1, p.w + 2, rule + 3},
          {p.x - 1, p.y + p.h - 2, p.w + 2, 3},
          {p.x - 1, p.y - 1, 3, p.h + 2},
          {p.x + p.w - 2, p.y - 1, 3, p.h + 2}};
}

TEST(SquadShot, TheFlightSetupTheRosterWithItsOrdersPopupAndTheTurningMarkingsModelShow) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  const fs::path saves = fs::path(getenv("XDG_DATA_HOME")) / "skyduel" / "SAVES";
  fs::create_directories(saves);
  {
    const std::vector<std::uint8_t> save = CareerSave();
    ASSERT_FALSE(save.empty());
    std::ofstream out(saves / "RANK3.CZP", std::ios::binary);
    out.write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
  }
  ASSERT_TRUE(menuscreen::StartGame(&why)) << why;
  SetFrameFunction(SquadShotFrame);
  Seen seen;
  const int code = Play(seen);
  SetFrameFunction(nullptr);
  os::Stop();
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(seen.menu) << "the menu's picture never showed";
  ASSERT_TRUE(seen.wide) << "the 1024 x 768 mode was never set";
  // The pictures all carry the screen palette; the load pop-up's is there.
  Picture palette;
  ASSERT_TRUE(LoadPicture(palette, kLoadPopupPicture));

  {
    SCOPED_TRACE("the flight set-up (tests/ui/squadshotsetup.ppm)");
    const Layout& l = seen.setup;
    const WideShot& s = seen.setupShot;
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    ASSERT_EQ(l.background, kSetupPicture) << "the squadron page's flight set-up opened no flight set-up sheet";
    Picture setup;
    ASSERT_TRUE(LoadPicture(setup, kSetupPicture)) << "the data set has no flight set-up picture";
    // The items: seven buttons, 18 aircraft icons, then per flight its
    // picture and two arrows.
    ASSERT_GE(l.items.size(), 7u + 18u + 9u);
    std::vector<Rect> icons(l.items.begin() + 7, l.items.begin() + 25);
    std::vector<Rect> pictures;
    for (int f = 0; f < 3; ++f) pictures.push_back(l.items[static_cast<std::size_t>(25 + 3 * f)]);
    for (const Rect& r : icons) EXPECT_TRUE(r.w == 920 && r.h == 680) << "an icon of " << r.w << " x " << r.h;
    for (const Rect& r : pictures) EXPECT_TRUE(r.w == 4880 && r.h == 4520) << "a picture of " << r.w << " x " << r.h;

    // The background picture at the origin, as it is, wherever no item lies.
    int same = 0, samples = 0;
    for (int y = 2; y < 478; y += 6)
      for (int x = 2; x < 638; x += 6) {
        bool free = true;
        for (const Rect& r : l.items) free = free && !Overlap(Inset(WideRect(r), -2), {x, y, 1, 1});
        if (!free) continue;
        ++samples;
        same += s.At(x, y) == setup.At(x, y);
      }
    ASSERT_GT(samples, 200);
    EXPECT_GT(same, samples * 95 / 100) << same << " of " << samples << " points show the picture";

    // Each flight's picture: its top edge and the title rule 680 below it
    // in one of the outline colours, flight 0's in colour 14; its name and
    // letter printed in the title band.
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE("flight " + std::to_string(f));
      const Rect p = WideRect(pictures[static_cast<std::size_t>(f)]);
      double best = 0, rule = 0;
      for (const int c : {4, 14, 15}) {
        if (f == 0 && c != 14) continue;
        best = std::max(best, RowIn(s, p.y, p.x + 2, p.x + p.w - 2, palette.Colour(c)));
        rule = std::max(rule, RowIn(s, p.y + Wide(680), p.x + 2, p.x + p.w - 2, palette.Colour(c)));
      }
      EXPECT_GT(best, 0.8) << "the picture's top edge";
      EXPECT_GT(rule, 0.8) << "the title rule";
      // The letter at the band's left, the name across its middle (the
      // arrows stand at its right end).
      const Rect letter{p.x + 3, p.y + 3, Wide(1000), Wide(680) - 6};
      const Rect name{p.x + Wide(1000), p.y + 3, Wide(2880), Wide(680) - 6};
      EXPECT_GT(InkCount(Ink(s, &setup, letter)), 6) << "no flight letter in the title band";
      EXPECT_GT(InkCount(Ink(s, &setup, name)), 20) << "no formation name in the title band";
    }
    // The icons of the flights' pilots are drawn, each over its box; those
    // past a flight's size are not (where no drawn icon lies over them).
    std::vector<bool> drawn(18);
    for (int k = 0; k < 18; ++k) drawn[static_cast<std::size_t>(k)] = k % 6 + 1 <= l.sizes[k / 6];
    int shown = 0;
    for (int k = 0; k < 18; ++k) {
      const Rect box = WideRect(icons[static_cast<std::size_t>(k)]);
      const Count c = Differ(s, setup, box);
      if (drawn[static_cast<std::size_t>(k)]) {
        if (c.compared < box.w * box.h) continue;  // past the picture
        ++shown;
        EXPECT_GT(c.differ, c.compared / 20) << "icon " << k << " shows nothing";
        continue;
      }
      bool covered = false;
      for (int j = 0; j < 18; ++j)
        covered = covered || (drawn[static_cast<std::size_t>(j)] &&
                              Overlap(Inset(WideRect(icons[static_cast<std::size_t>(j)]), -1), box));
      for (const Rect& p : pictures)
        for (const Rect& line : Outline(WideRect(p))) covered = covered || Overlap(line, box);
      if (!covered && c.compared == box.w * box.h) {
        EXPECT_EQ(c.differ, 0) << "icon " << k << " past its flight's size";
      }
    }
    EXPECT_GT(shown, 0) << "no pilot's icon lies on the picture";
    // The squadron formation's name over the pictures, printed in the
    // middle of its row (where the picture lies).
    Rect row = Inset(WideRect(kSquadronName), 3);
    row.w = std::min(row.w, setup.width - row.x);
    EXPECT_GT(InkCount(Ink(s, &setup, row)), 20) << "no squadron formation name";
    // The flight rows: each label and orders box framed and printed in colour 15.
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE("flight row " + std::to_string(f));
      for (const Rect& r : {WideRect(FlightLabel(f)), WideRect(OrdersBox(f))}) {
        EXPECT_GT(RowIn(s, r.y, r.x + 2, r.x + r.w - 2, palette.Colour(15)), 0.8) << "the frame's top at " << r.x;
        EXPECT_GT(InkCount(Ink(s, &setup, Inset(r, 3))), 15) << "nothing printed at " << r.x;
      }
    }
    // The legend's labels and the rows' texts read on what lies under them
    // (the picture, and beside and below it the box's own ground: its
    // commonest colour there), the legend's inside its boxes; the rows'
    // frames are their own colour, measured inside them.
    const auto screen = [&](int x, int y) { return s.At(x, y); };
    const struct {
      const char* what;
      Rect box;
      int ring;
    } texts[] = {{"the legend's lower label", WideRect({21680, 16880, 4000, 800}), 2},
                 {"the legend's level label", WideRect({21680, 14160, 4000, 800}), 2},
                 {"the legend's higher label", WideRect({21680, 11480, 4000, 800}), 2},
                 {"flight row 0's label", Inset(WideRect(FlightLabel(0)), 2), 0},
                 {"flight row 1's label", Inset(WideRect(FlightLabel(1)), 2), 0},
                 {"flight row 2's label", Inset(WideRect(FlightLabel(2)), 2), 0},
                 {"flight row 0's orders", Inset(WideRect(OrdersBox(0)), 2), 0},
                 {"flight row 1's orders", Inset(WideRect(OrdersBox(1)), 2), 0},
                 {"flight row 2's orders", Inset(WideRect(OrdersBox(2)), 2), 0}};
    for (const auto& t : texts) {
      SCOPED_TRACE(t.what);
      const int w = std::min(t.box.w, WideShot::kWidth - t.box.x);
      // Beside the picture the ground is what the screen before left there,
      // which can be more than one colour: those of the measured box's top
      // and bottom rows, which the centred text does not reach. Text is
      // measured against the commonest of them.
      std::map<std::uint32_t, int> ground;
      const int top = t.box.y - t.ring, bottom = t.box.y + t.box.h + t.ring - 1;
      for (const int y : {top, bottom})
        for (int x = t.box.x - t.ring; x < t.box.x + w + t.ring; ++x)
          if (s.Inside(x, y) && (x >= setup.width || y >= setup.height)) ++ground[s.At(x, y)];
      std::uint32_t common = palette.Colour(0);
      for (int most = 0; const auto& [colour, n] : ground)
        if (n > most) most = n, common = colour;
      const auto under = [&](int x, int y) {
        if (x < setup.width && y < setup.height) return setup.At(x, y);
        return ground.count(s.At(x, y)) != 0 ? s.At(x, y) : common;
      };
      const legible::Ink ink =
          legible::Measure(screen, under, t.box.x, t.box.y, w, t.box.h, t.ring, WideShot::kWidth, WideShot::kHeight);
      EXPECT_GT(ink.pixels, 20) << "no text";
      EXPECT_EQ(ink.outside, 0) << "the text leaves its box";
      EXPECT_GE(ink.contrast, 4.5);
    }
  }
  {
    SCOPED_TRACE("the roster with the orders pop-up (tests/ui/squadshotroster.ppm)");
    const Layout& l = seen.roster;
    const WideShot& s = seen.rosterShot;
    ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    ASSERT_EQ(l.background, kRosterPicture) << "the roster button opened no roster";
    ASSERT_TRUE(l.child) << "the slot opened no pop-up";
    Picture roster, orders;
    ASSERT_TRUE(LoadPicture(roster, kRosterPicture)) << "the data set has no roster picture";
    ASSERT_TRUE(LoadPicture(orders, kOrdersPicture)) << "the data set has no orders picture";
    const int px = Wide(kPopupX), py = Wide(kPopupY);
    // The pop-up's picture at its place; its texts over it.
    const Count c = Differ(s, orders, {px, py, Wide(kPopupW), Wide(kPopupH)}, px, py);
    ASSERT_GT(c.compared, 10000);
    EXPECT_LT(c.differ, c.compared * 4 / 10) << c.differ << " of " << c.compared << " differ from its picture";
    EXPECT_GT(c.differ, 0) << "the pop-up prints nothing";
    // It opens with its last entry (4) under the focus, printed in its own
    // colour (12, the others in 4): ink of colours that no other entry
    // shows; the description box printed.
    std::map<std::uint32_t, int> ink[5];
    for (int e = 0; e < 5; ++e) {
      ink[e] = Ink(s, &orders, WideRect(OrdersEntry(e)), px, py);
      EXPECT_GT(InkCount(ink[e]), 15) << "entry " << e << " prints nothing";
    }
    int own = 0, shared = 0;
    for (const auto& [colour, n] : ink[4]) {
      bool elsewhere = false;
      for (int e = 0; e < 4; ++e) elsewhere = elsewhere || ink[e].count(colour) != 0;
      (elsewhere ? shared : own) += n;
    }
    EXPECT_GT(own, 15) << "the last entry is not highlighted (" << shared << " pixels as the others)";
    EXPECT_GT(InkCount(Ink(s, &orders, WideRect(kOrdersDescription), px, py)), 40) << "no description";
    // The roster round it: its picture above the pop-up, and the first slots
    // of blocks 0 and 1 printed in colour 15.
    const Count top = Differ(s, roster, {0, 0, 640, Wide(240) - 1});
    EXPECT_EQ(top.differ, 0) << "the roster's picture does not show above its blocks";
    for (const Rect& slot : {Rect{240 + 1120, 2800, 6760, 1120}, kSlot6})
      EXPECT_GT(InkCount(Ink(s, &roster, WideRect(slot))), 20) << "slot at " << slot.x << " prints nothing";
  }
  {
    SCOPED_TRACE("the markings screen (tests/ui/squadshotmarkings.ppm, squadshotmarkingsturned.ppm)");
    const Layout& l = seen.markings;
    const WideShot& a = seen.markingsShot;
    const WideShot& b = seen.turnedShot;
    ASSERT_EQ(a.rgb.size(), static_cast<std::size_t>(WideShot::kWidth * WideShot::kHeight));
    ASSERT_EQ(b.rgb.size(), a.rgb.size());
    ASSERT_TRUE(l.child) << "the markings screen has no preview";
    ASSERT_EQ(l.background, l.markingsPicture) << "the squadron page's markings opened no markings screen";
    const Rect preview = WideRect(kPreview);
    // The model over the preview's background, the screen's picture (from
    // the screen's corner, as the preview's window keeps it).
    Picture back;
    ASSERT_TRUE(LoadPicture(back, l.markingsPicture)) << "the data set has no markings picture " << l.markingsPicture;
    const Count model = Differ(a, back, preview);
    ASSERT_GT(model.compared, 10000);
    EXPECT_GT(model.differ, 500) << "the preview shows no model: " << model.differ << " of " << model.compared
                                 << " differ";
    EXPECT_LT(model.differ, model.compared / 2) << "the preview's background does not show";
    // Turned, the model shows otherwise.
    int turned = 0;
    for (int y = preview.y; y < preview.y + preview.h; ++y)
      for (int x = preview.x; x < preview.x + preview.w; ++x) turned += a.At(x, y) != b.At(x, y);
    EXPECT_GT(turned, 200) << "the model did not turn";
    // The group title printed over the screen. (The pilot's name row is not
    // checked here: in this mode the preview's background covers it.)
    EXPECT_GT(InkCount(Ink(a, &back, WideRect(kGroupTitle))), 20) << "no group title";
  }
}

}  // namespace
