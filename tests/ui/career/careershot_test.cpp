// A new career as a player sees it on the sdl backend: the whole program
// (WinMain) on a virtual X display, a second thread playing the player, in
// the 640 x 480 mode doubled. From the main menu: the game-kind sheet with
// its video playing, stepped on to the next kind and to the third, and back;
// in a second run the first kind accepted, the new-game frame with each of
// its tabs, the pilot's name typed on the third, and then the credits. Each
// screen is checked by the colours of its picture areas, its video and its
// text rows, and kept in the build tree (tests/ui/careershot<what>.ppm).
// Needs an X display (ctest runs it under xvfb-run at 1280 x 1024).
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "ui/menuscreen.h"
#include "shell/winmain.h"
#include "ui/debrief/combatreport.h"

namespace {

using namespace std::chrono_literals;

using Picture = menuscreen::FrontPicture;
using Shot = menuscreen::Screenshot;

// Rectangles in logical units of the screen, and their pixels in the 640 x 480 mode.
struct Rect {
  int x, y, w, h;
};
struct Box {
  int x, y, w, h;
};
constexpr Box Px(const Rect& r) { return {r.x / 40, r.y / 40, r.w / 40, r.h / 40}; }
void Click(const Rect& r) { menuscreen::PushClick((r.x + r.w / 2) / 40, (r.y + r.h / 2) / 40); }

// The main menu's third and sixth buttons.
constexpr Rect kMenuCampaigns{6800, 400 + 2 * 1440, 12000, 1440}, kMenuCredits{6800, 400 + 5 * 1440, 12000, 1440};
// The game-kind sheet.
constexpr Rect kKindPictureArea{12800, 8640, 12800, 10560}, kKindVideo{12120, 560, 12800, 8000};
constexpr Rect kKindButtons[] = {
    {21800, 12680, 1400, 2320}, {21560, 8760, 3800, 3800},  {23800, 12680, 1400, 2320},
    {23920, 17440, 1440, 1280}, {23080, 15160, 1400, 1840},
};
constexpr Rect kKindNext = kKindButtons[2], kKindAccept = kKindButtons[1], kKindBack = kKindButtons[3];
// The new-game frame: its page at 20640, 0 and its buttons, the tab area,
// the choice tab's name field and the pilot's name under the page.
constexpr int kPageX = 20640;
constexpr Rect kPage{kPageX, 0, 4920, 10760};
constexpr Rect kSecond{kPageX + 560, 4480, 1760, 1760}, kName{kPageX + 2920, 6440, 1520, 1440},
    kFirst{kPageX + 920, 7920, 1360, 1560}, kStart{kPageX + 400, 400, 4000, 3760},
    kBack{kPageX + 3000, 9120, 1440, 1280};
constexpr Rect kTabArea{560, 5440, 16480, 11360};
constexpr Rect kNameField{560 + 3760, 5440 + 9600, 11680, 800};
// The credits: the intro over the top, the table under it.
constexpr Rect kCreditsVideo{0, 0, 25600, 11200};
constexpr int kCreditRowY[] = {11360, 12480, 13040, 13600, 14160, 14720, 15280, 16400, 17520};
constexpr int kCreditRowH[] = {1120, 560, 560, 560, 560, 560, 1120, 1120, 560};

// Where the pointer rests for a shot: the bottom right corner, over no item
// of these screens but the credits' leave item (a rest is no click).
constexpr int kRestX = 634, kRestY = 474;
bool Resting(int x, int y) { return x >= kRestX - 12 && y >= kRestY - 12; }
void Rest() {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = menuscreen::kLeft + kRestX * menuscreen::kScale;
  m.motion.y = menuscreen::kTop + kRestY * menuscreen::kScale;
  menuscreen::PushEvent(m);
}
void MoveTo(const Rect& r) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = menuscreen::kLeft + (r.x + r.w / 2) / 40 * menuscreen::kScale;
  m.motion.y = menuscreen::kTop + (r.y + r.h / 2) / 40 * menuscreen::kScale;
  menuscreen::PushEvent(m);
}

// A screen once two reads a moment apart agree (for a screen with a video:
// the last read after a few tries).
Shot Settled(int tries = 20) {
  Shot s;
  for (int i = 0; i < tries; ++i) {
    Shot again;
    if (s.Take() && (std::this_thread::sleep_for(200ms), again.Take()) && again.rgb == s.rgb) break;
  }
  return s;
}
// The screen once the box has changed from `before` by more than `pixels`
// (polled for at most 20 s, for a machine under load), then settled.
Shot SettledOnceChanged(const Shot& before, const Box& box, int pixels, int tries = 20);
void SavePPM(const Shot& s, const std::string& what) {
  std::ofstream out("careershot" + what + ".ppm", std::ios::binary);
  out << "P6 640 480 255\n";
  for (std::uint32_t c : s.rgb)
    out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
}

bool Inside(const Box& b, int x, int y) { return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h; }
// Pixels of the box where the screen is not the full-screen picture, with
// the boxes in `skip` left out; and how many were compared.
struct Count {
  int compared = 0, differ = 0;
};
Count Differ(const Shot& s, const Picture& p, const Box& b, const std::vector<Box>& skip = {}) {
  Count c;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) {
      if (Resting(x, y)) continue;
      bool skipped = false;
      for (const Box& k : skip) skipped = skipped || Inside(k, x, y);
      if (skipped) continue;
      ++c.compared;
      c.differ += s.At(x, y) != p.At(x, y);
    }
  return c;
}
// Pixels of the box that differ between two screens.
int Changed(const Shot& a, const Shot& b, const Box& box) {
  int n = 0;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) n += !Resting(x, y) && a.At(x, y) != b.At(x, y);
  return n;
}
Shot SettledOnceChanged(const Shot& before, const Box& box, int pixels, int tries) {
  for (int i = 0; i < 100; ++i) {
    Shot s;
    if (s.Take() && (before.rgb.size() != s.rgb.size() || Changed(before, s, box) > pixels)) break;
    std::this_thread::sleep_for(200ms);
  }
  return Settled(tries);
}
// Pixels of the box not in the colour.
int NotColour(const Shot& s, const Box& b, std::uint32_t colour) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += !Resting(x, y) && s.At(x, y) != colour;
  return n;
}

// A movie file's frame height (its header's third 32-bit word), 0 for none.
int MovieHeight(const std::vector<std::uint8_t>& file) {
  if (file.size() < 12) return 0;
  return file[8] | file[9] << 8 | file[10] << 16 | file[11] << 24;
}

// The letters of "Lt. Test": scan codes, and whether shift is held.
struct Letter {
  SDL_Scancode code;
  SDL_Keycode sym;
  bool shifted;
};
const Letter kTyped[] = {
    {SDL_SCANCODE_L, SDLK_l, true},          {SDL_SCANCODE_T, SDLK_t, false}, {SDL_SCANCODE_PERIOD, SDLK_PERIOD, false},
    {SDL_SCANCODE_SPACE, SDLK_SPACE, false}, {SDL_SCANCODE_T, SDLK_t, true},  {SDL_SCANCODE_E, SDLK_e, false},
    {SDL_SCANCODE_S, SDLK_s, false},         {SDL_SCANCODE_T, SDLK_t, false},
};
void Type(const Letter& l) { menuscreen::PushTypedKey(l.code, l.sym, l.shifted); }

struct Seen {
  bool menu = false, menuAgain = false, creditsLeft = false;
  int code = -1;
  Shot kind0, kind0Later, kind0Ended, kind1, kind2, first, second, choice, typed, credits, creditsLater;
  std::string nameAfterTab;
  std::uint16_t nameTextAfterStart = 0;
  bool flies = false;              // the first mission's battlefield is in the data set
  bool reportAfterFlight = false;  // the flight's exit key led to the combat report
};

// The menu's picture, loaded for WaitForMenu and ShowsMenu.
bool MenuAgain(const menuscreen::Picture& menu, const std::atomic<bool>& done) {
  for (int i = 0; i < 25 && !done; ++i) {
    std::this_thread::sleep_for(200ms);
    Shot s;
    if (s.Take() && menuscreen::ShowsMenu(s, menu)) return true;
  }
  return false;
}

// The menu's quit, pressed until the game ends.
void Quit(const std::atomic<bool>& done) {
  for (int i = 0; i < 50 && !done; ++i) {
    menuscreen::PushClick(300, 280);
    std::this_thread::sleep_for(200ms);
  }
}

// The game kinds: the first with its video, twice a moment apart; the next
// two kinds; then back to the menu.
int PlayKinds(Seen& seen) {
  menuscreen::Picture menu;
  if (!menu.Load(menuscreen::MenuPicture())) return -1;
  return menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    seen.menu = menuscreen::WaitForMenu(menu, done);
    if (!seen.menu || done) return;
    // Two reads while the video plays (it lasts 1.4 s).
    Click(kMenuCampaigns);
    Rest();
    std::this_thread::sleep_for(300ms);
    seen.kind0.Take();
    SavePPM(seen.kind0, "kind0");
    std::this_thread::sleep_for(150ms);
    seen.kind0Later.Take();
    SavePPM(seen.kind0Later, "kind0later");
    // The video has ended: the sheet stays as it was under it.
    std::this_thread::sleep_for(2500ms);
    seen.kind0Ended = Settled();
    SavePPM(seen.kind0Ended, "kind0ended");
    for (Shot* into : {&seen.kind1, &seen.kind2}) {
      Click(kKindNext);
      Rest();
      std::this_thread::sleep_for(800ms);
      *into = Settled(3);
      SavePPM(*into, into == &seen.kind1 ? "kind1" : "kind2");
    }
    Click(kKindBack);
    seen.menuAgain = MenuAgain(menu, done);
    if (!seen.menuAgain || done) return;
    Quit(done);
  });
}

// One run from the menu for the game kinds.
const Seen& MenuRun() {
  static Seen seen;
  static bool ran = false;
  if (!ran) {
    ran = true;
    std::string why;
    if (!menuscreen::StartGame(&why)) {
      ADD_FAILURE() << why;
      return seen;
    }
    seen.code = PlayKinds(seen);
    os::Stop();
  }
  return seen;
}

// The first kind accepted: the new-game frame with each of its tabs, the
// name typed on the third, the first description again and start.
void PlayNewGame(Seen& seen, const menuscreen::Picture& menu, const std::atomic<bool>& done) {
  Shot menuShot;
  menuShot.Take();
  Click(kMenuCampaigns);
  Rest();
  seen.kind0 = SettledOnceChanged(menuShot, Px(kKindPictureArea), 1000, 3);
  Click(kKindAccept);
  Rest();
  // Each screen is taken once it has come: the page slid in, each tab
  // drawn over the last.
  const Box page = Px(kPage), tab = Px(kTabArea);
  seen.first = SettledOnceChanged(seen.kind0, page, page.w * page.h / 4);
  SavePPM(seen.first, "newgamefirst");
  Click(kSecond);
  Rest();
  seen.second = SettledOnceChanged(seen.first, tab, 200);
  SavePPM(seen.second, "newgamesecond");
  Click(kName);
  Rest();
  seen.choice = SettledOnceChanged(seen.second, tab, 200);
  SavePPM(seen.choice, "newgamechoice");
  // The name typed over the tab, which takes the typing while the pointer
  // is over it.
  MoveTo({kTabArea.x + 400, kTabArea.y + 400, 0, 0});
  std::this_thread::sleep_for(200ms);
  for (int i = 0; i < 20; ++i) menuscreen::PushKey(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
  for (const Letter& l : kTyped) Type(l);
  Rest();
  std::this_thread::sleep_for(500ms);
  seen.typed = Settled();
  SavePPM(seen.typed, "newgametyped");
  // The first description again: the name goes into the career as the
  // tab goes.
  Click(kFirst);
  Rest();
  std::this_thread::sleep_for(2000ms);
  seen.nameAfterTab = reinterpret_cast<const char*>(MissionRec.bytes + MR_PLAYERNAME);
  if (seen.flies) {
    // Start: the first mission's video, then its flight, left by its
    // exit key for the combat report; the run ends there.
    Click(kStart);
    std::this_thread::sleep_for(1500ms);
    seen.nameTextAfterStart = MissionRec.U16(MR_PLAYERNAMEREF);
    for (int i = 0; i < 20 && !done && !seen.reportAfterFlight; ++i) {
      menuscreen::PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
      std::this_thread::sleep_for(300ms);
      seen.reportAfterFlight = dynamic_cast<CombatReportFrame*>(Launch.root) != nullptr;
    }
    return;
  }
  // Back to the game kinds, and from there to the menu.
  Click(kBack);
  std::this_thread::sleep_for(1000ms);
  Click(kKindBack);
  seen.menuAgain = MenuAgain(menu, done);
}

// Then, from the menu again (after a flown first mission, in a run of their
// own), the credits, left by a click on the movie.
int PlayNewGameAndCredits(Seen& seen, bool newGame) {
  menuscreen::Picture menu;
  if (!menu.Load(menuscreen::MenuPicture())) return -1;
  return menuscreen::PlayWinMain([&](const std::atomic<bool>& done) {
    seen.menu = menuscreen::WaitForMenu(menu, done);
    if (!seen.menu || done) return;
    if (newGame) PlayNewGame(seen, menu, done);
    // A flown first mission ends the run on its combat report.
    if (done || (newGame && seen.reportAfterFlight)) return;
    Click(kMenuCredits);
    Rest();
    std::this_thread::sleep_for(600ms);
    seen.credits = Settled(2);
    SavePPM(seen.credits, "credits");
    // The intro's first card stands still for a while: the next shot comes
    // once the movie has moved on.
    std::this_thread::sleep_for(2500ms);
    seen.creditsLater = Settled(1);
    SavePPM(seen.creditsLater, "creditslater");
    menuscreen::PushClick(320, 100);
    seen.creditsLeft = MenuAgain(menu, done);
    Quit(done);
  });
}

// The kind shown: its picture over the picture area (but the focus button,
// drawn recoloured), and a movie in the video rectangle.
void ExpectKind(const Shot& s, int kind, bool video) {
  Picture p;
  const std::uint16_t picture = Get16At(ModeTemplateTable[kind]->bytes, MR_PRESENTATIONPICTURE);
  ASSERT_TRUE(p.Load(picture)) << picture;
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(s.rgb.size(), 640u * 480u);
  const Box videoBox = Px(kKindVideo);
  const Count area = Differ(s, p, Px(kKindPictureArea), {Px(kKindAccept), videoBox});
  EXPECT_LT(area.differ, area.compared / 50) << "the picture area does not show kind " << kind << "'s picture";
  if (video) {
    const Count v = Differ(s, p, videoBox);
    EXPECT_GT(v.differ, v.compared / 2) << "no movie frame over the picture in the video rectangle";
  }
}

// The kind's picture drawn over the picture area, whatever the colours the
// screen shows it in: every colour index of the picture shows as one colour
// (but for a few pixels), so the picture's shapes stand where they should.
void ExpectKindLayout(const Shot& s, int kind) {
  Picture p;
  ASSERT_TRUE(p.Load(Get16At(ModeTemplateTable[kind]->bytes, MR_PRESENTATIONPICTURE)));
  ASSERT_EQ(s.rgb.size(), 640u * 480u);
  const Box area = Px(kKindPictureArea), video = Px(kKindVideo);
  int compared = 0, stray = 0;
  std::uint32_t first[256] = {};
  bool have[256] = {};
  for (int y = area.y; y < area.y + area.h; ++y)
    for (int x = area.x; x < area.x + area.w; ++x) {
      bool button = false;  // the focus button shows recoloured
      for (const Rect& b : kKindButtons) button = button || Inside(Px(b), x, y);
      if (Resting(x, y) || button || Inside(video, x, y)) continue;
      const int i = p.IndexAt(x, y);
      ++compared;
      if (!have[i]) have[i] = true, first[i] = s.At(x, y);
      stray += s.At(x, y) != first[i];
    }
  EXPECT_LT(stray, compared / 50) << "the picture area does not show kind " << kind << "'s picture";
}

TEST(CareerShot, TheGameKindsShowEachKindsPictureAndVideo) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  const Seen& seen = MenuRun();
  EXPECT_EQ(seen.code, 0);
  ASSERT_TRUE(seen.menu) << "the menu's picture never showed";
  {
    SCOPED_TRACE("the first kind (tests/ui/careershotkind0.ppm)");
    ExpectKind(seen.kind0, 0, true);
    // While the video plays the picture around it stays.
    EXPECT_EQ(Changed(seen.kind0, seen.kind0Later, Px(kKindPictureArea)), 0);
  }
  {
    SCOPED_TRACE("the first kind after its video (tests/ui/careershotkind0ended.ppm)");
    ExpectKindLayout(seen.kind0Ended, 0);
  }
  {
    SCOPED_TRACE("the second kind (tests/ui/careershotkind1.ppm)");
    ExpectKindLayout(seen.kind1, 1);  // it has no video
  }
  {
    SCOPED_TRACE("the third kind (tests/ui/careershotkind2.ppm)");
    ExpectKindLayout(seen.kind2, 2);
  }
  EXPECT_TRUE(seen.menuAgain) << "back did not lead to the menu";
}

// The second run: the new-game frame (when the templates name its pictures),
// then the credits.
bool NewGameReady() { return Get16At(ModeTemplateTable[0]->bytes, MR_PICTURE_NEWGAMEFRAME) != 0; }
const Seen& SecondRun() {
  static Seen seen;
  static bool ran = false;
  if (!ran) {
    ran = true;
    // Start flies only when the data set has the first mission's battlefield.
    MissionRecord record;
    InitMissionRecord(record, *ModeTemplateTable[0]);
    if (const MissionEntry* first = SelectMissionEntry(record, 0)) {
      char directory[8];
      std::snprintf(directory, sizeof directory, "bf%02x", first->battlefield >> 8);
      seen.flies = !menuscreen::DataFile(directory, first->battlefield).empty();
    }
    std::string why;
    if (!menuscreen::StartGame(&why)) {
      ADD_FAILURE() << why;
      return seen;
    }
    seen.code = PlayNewGameAndCredits(seen, NewGameReady());
    os::Stop();
    if (seen.reportAfterFlight && seen.code == 0) {
      // The credits from the menu of a run of their own.
      if (!menuscreen::StartGame(&why)) {
        ADD_FAILURE() << why;
        return seen;
      }
      seen.code = PlayNewGameAndCredits(seen, false);
      os::Stop();
    }
  }
  return seen;
}

TEST(CareerShot, TheNewGameFrameShowsEachTabAndTakesThePilotsName) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(NewGameReady()) << "the first career's template names no new-game frame picture";
  const Seen& seen = SecondRun();
  ASSERT_TRUE(seen.menu) << "the menu's picture never showed";
  const Box tab = Px(kTabArea), page = Px(kPage);
  {
    SCOPED_TRACE("the new-game frame (tests/ui/careershotnewgame*.ppm)");
    ASSERT_EQ(seen.first.rgb.size(), 640u * 480u);
    // Its own picture, and the page's at the right.
    Picture frame, pagePicture;
    ASSERT_TRUE(frame.Load(Get16At(ModeTemplateTable[0]->bytes, MR_PICTURE_NEWGAMEFRAME)));
    ASSERT_TRUE(pagePicture.Load(Get16At(ModeTemplateTable[0]->bytes, MR_PICTURE_NEWGAMEPAGE)));
    const Box bottom{0, 440, 440, 40};  // under the tab, left of the pilot's name
    const Count framed = Differ(seen.first, frame, bottom);
    EXPECT_LT(framed.differ, framed.compared / 50) << "the frame's picture does not show";
    EXPECT_GT(Changed(seen.kind0, seen.first, page), page.w * page.h / 4) << "the page did not open";
    // Each tab shows its own texts in the tab area.
    EXPECT_GT(Changed(seen.first, seen.second, tab), 200) << "the second description shows what the first did";
    EXPECT_GT(Changed(seen.second, seen.choice, tab), 200) << "the name tab shows what the second description did";
    EXPECT_GT(Changed(seen.first, seen.choice, tab), 200);
    // The typed name in the name field, and nowhere else in the tab.
    const Box field = Px(kNameField);
    EXPECT_GT(Changed(seen.choice, seen.typed, field), 40) << "the typed name does not show in the name field";
    const Box above{tab.x, tab.y, tab.w, field.y - tab.y};
    EXPECT_EQ(Changed(seen.choice, seen.typed, above), 0);
  }
  EXPECT_EQ(seen.nameAfterTab, "Lt. Test");
  if (!seen.flies) {
    EXPECT_TRUE(seen.menuAgain) << "the way back did not lead to the menu";
    GTEST_SKIP() << "the data set has no battlefield for the first mission: start not pressed";
  }
  EXPECT_NE(seen.nameTextAfterStart, 0) << "start made no text of the pilot's name";
  EXPECT_TRUE(seen.reportAfterFlight) << "the first mission's exit key did not lead to the combat report";
}

TEST(CareerShot, TheCreditsPlayTheIntroOverTheirTable) {
  std::string why;
  if (!menuscreen::ScreenFits(&why)) GTEST_SKIP() << why;
  const Seen& seen = SecondRun();
  ASSERT_TRUE(seen.menu) << "the menu's picture never showed";
  SCOPED_TRACE("the credits (tests/ui/careershotcredits.ppm)");
  ASSERT_EQ(seen.credits.rgb.size(), 640u * 480u);
  const Shot& s = seen.credits;
  // The sheet is cleared to colour 0; the table ends at 18080, so the
  // bottom rows are that colour alone.
  const std::uint32_t black = s.At(320, 470);
  EXPECT_EQ(NotColour(s, {0, 18080 / 40 + 2, 620, 480 - 18080 / 40 - 2}, black), 0);
  // Every row has its title on the left and its names on the right.
  for (int row = 0; row < 9; ++row) {
    const Box left = Px({400, kCreditRowY[row], 5600, 560}),
              right = Px({6000, kCreditRowY[row], 19400, kCreditRowH[row]});
    EXPECT_GT(NotColour(s, left, black), 10) << "row " << row + 1 << ": no title";
    EXPECT_GT(NotColour(s, right, black), 10) << "row " << row + 1 << ": no names";
  }
  // Nothing printed between the movie and the first row.
  EXPECT_EQ(NotColour(s, {0, 11200 / 40 + 1, 640, (11360 - 11200) / 40 - 1}, black), 0);
  // The intro fits the video rectangle (a taller movie would end at its
  // first frame there).
  const int introHeight = MovieHeight(menuscreen::DataFile("bfc8", 0xC801));
  ASSERT_LE(introHeight, kCreditsVideo.h / 40) << "the intro is taller than the credits' video";
  EXPECT_EQ(seen.code, 0);
  // The movie over the whole width of the top, moving.
  const Box video = Px(kCreditsVideo);
  EXPECT_GT(NotColour(s, video, black), video.w * video.h / 10) << "no movie frame at the top";
  EXPECT_GT(Changed(seen.credits, seen.creditsLater, video), 0) << "the movie does not move";
  EXPECT_TRUE(seen.creditsLeft) << "a click on the movie did not lead to the menu";
}

}  // namespace
