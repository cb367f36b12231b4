// The home frame on the real forms layer and the headless backend: the flow
// of states a closing page leaves, the tab slide by the switcher, the device
// set-up cycle and the screens that are not there yet, with fakes for the
// pages, tabs and screens the frame opens that log their life; then a walk
// through the whole program with the frame's real pages.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ui/datafixture.h"
#include "general/controls.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/recordio.h"
#include "general/settings.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "shell/winmain.h"
#include "ui/flight/flightscreen.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/frontend/mainmenu.h"
#include "ui/career/uigen.h"

namespace {

std::string Log;
bool ReturnNone = false;

constexpr std::uint16_t kHomePicture = 0x6501, kNewsPicture = 0x6502, kSquadronPicture = 0x6503;
constexpr std::uint16_t kUnchanged = 0x1234;

struct FakeSheet : Sheet {
  FakeSheet(const char* n, bool focusable) : name(n) {
    Log += std::string("+") + name + ";";
    if (focusable) AddSheetItem(this, PLACE_FOCUS, new SheetItem(0, 0, 100, 100));
  }
  ~FakeSheet() override { Log += "~" + name + ";"; }
  std::string name;
  ScreenXY position{-1, -1}, size{};
  WindowNode* parentWindow = nullptr;
  std::uint8_t* result = nullptr;
};

std::string NameOf(const Sheet* s) { return s != nullptr ? static_cast<const FakeSheet*>(s)->name : ""; }
bool Has(const char* entry) { return Log.find(entry) != std::string::npos; }

const char* const kPages[] = {"home", "squadron", "news", "gamemenu", "category", "load", "save", "prefs"};
enum { P_HOME, P_SQUADRON, P_NEWS, P_GAMEMENU, P_CATEGORY, P_LOAD, P_SAVE, P_PREFS };
const char* const kTabs[] = {"missiontab", "squadtab", "newstab", "gamemenutab",
                             "builtintab", "loadtab",  "savetab", "pendingtab"};
enum { T_MISSION, T_SQUADRON, T_NEWS, T_GAMEMENU, T_BUILTIN, T_LOAD, T_SAVE, T_PENDING };
const char* const kRoots[] = {"missionfile", "gamekind", "interlude",  "routemap",
                              "markermap",   "markings", "flightsetup"};
enum { R_MISSIONFILE, R_GAMEKIND, R_INTERLUDE, R_ROUTEMAP, R_MARKERMAP, R_MARKINGS, R_FLIGHTSETUP };

template <int K>
Sheet* FakePage(ScreenXY at, WindowNode* window, std::uint8_t* state) {
  if (ReturnNone) return nullptr;
  auto* s = new FakeSheet(kPages[K], true);
  s->position = at;
  s->parentWindow = window;
  s->result = state;
  return s;
}
template <int K>
Sheet* FakeTab() {
  if (ReturnNone) return nullptr;
  return new FakeSheet(kTabs[K], false);
}
template <int K>
Sheet* FakeRoot() {
  return new FakeSheet(kRoots[K], true);
}
Sheet* FakeDevices(ScreenXY at, ScreenXY size, WindowNode* window, std::uint8_t* result) {
  if (ReturnNone) return nullptr;
  auto* s = new FakeSheet("devices", true);
  s->position = at;
  s->size = size;
  s->parentWindow = window;
  s->result = result;
  return s;
}
Sheet* FakeControls(ScreenXY at, WindowNode* window) {
  auto* s = new FakeSheet("controls", true);
  s->position = at;
  s->parentWindow = window;
  return s;
}
Sheet* NoControls(ScreenXY, WindowNode*) { return nullptr; }

HomeFrameBuilders Fakes() {
  HomeFrameBuilders b;
  b.homePage = FakePage<P_HOME>;
  b.missionTab = FakeTab<T_MISSION>;
  b.squadronPage = FakePage<P_SQUADRON>;
  b.squadronTab = FakeTab<T_SQUADRON>;
  b.newsPage = FakePage<P_NEWS>;
  b.newsTab = FakeTab<T_NEWS>;
  b.gameMenuPage = FakePage<P_GAMEMENU>;
  b.gameMenuTab = FakeTab<T_GAMEMENU>;
  b.missionCategoryPage = FakePage<P_CATEGORY>;
  b.builtInMissionTab = FakeTab<T_BUILTIN>;
  b.loadPage = FakePage<P_LOAD>;
  b.loadListTab = FakeTab<T_LOAD>;
  b.savePage = FakePage<P_SAVE>;
  b.saveListTab = FakeTab<T_SAVE>;
  b.preferencesDialog = FakePage<P_PREFS>;
  b.deviceSheet = FakeDevices;
  b.controlsSheet = FakeControls;
  b.missionFileSheet = FakeRoot<R_MISSIONFILE>;
  b.gameKindSheet = FakeRoot<R_GAMEKIND>;
  b.interludeSheet = FakeRoot<R_INTERLUDE>;
  b.routeMapSheet = FakeRoot<R_ROUTEMAP>;
  b.markerMapSheet = FakeRoot<R_MARKERMAP>;
  b.markingsSheet = FakeRoot<R_MARKINGS>;
  b.flightSetupSheet = FakeRoot<R_FLIGHTSETUP>;
  return b;
}

struct Rect {
  std::int32_t x, y, w, h;
  bool operator==(const Rect&) const = default;
};
std::vector<Rect> restored;

class HomeFrameTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("homeframe", 0));
    std::filesystem::create_directories(root_ + "/user");
    savedScreen_ = Screen;
    Screen = &screen;
    ClockReset(Clock);
    Clock.frameDelta = 3;
    std::memset(MissionRec.bytes, 0, sizeof MissionRec.bytes);
    MissionRec.Set16(MR_PICTURE_HOMEFRAME, kHomePicture);
    MissionRec.Set16(MR_PICTURE_NEWSFRAME, kNewsPicture);
    MissionRec.Set16(MR_PICTURE_SQUADRONFRAME, kSquadronPicture);
    GameMode = GM_CAREER0;
    ReturnNone = false;
    Log.clear();
    restored.clear();
    CurrentFormsHooks().restoreBackground = [](Sheet&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
      restored.push_back({x, y, w, h});
    };
    SetHomeFrameBuilders(Fakes());
  }
  void TearDown() override {
    CloseAll();
    CloseData();
    SetHomeFrameBuilders(DefaultHomeFrameBuilders());
    Screen = savedScreen_;
    GameMode = GM_CAREER0;
    ClockReset(Clock);
  }
  void CloseAll() { CloseAllSheets(); }
  // The frame as a root beside a bystander root, which keeps a launched
  // builder waiting once the frame has gone, so that the test sees what the
  // frame launched.
  HomeFrame* StartFrame(bool bystander) {
    if (bystander) AttachChildSheet(nullptr, new FakeSheet("bystander", false), screen);
    auto* f = static_cast<HomeFrame*>(MakeHomeFrame());
    if (f == nullptr) return nullptr;
    AttachChildSheet(nullptr, f, screen);
    ApplyPendingSheets(screen);  // the home page
    return f;
  }
  // Frames until the tab has slid all the way in.
  void SlideIn(HomeFrame* f) {
    for (int i = 0; i < 40 && (f->tab == nullptr || f->slideCounter < f->switcher->height); ++i) Frame();
  }
  // Frames until the current tab has gone (and its replacement is attached).
  void SlideOut(HomeFrame* f, Sheet* old) {
    for (int i = 0; i < 40 && (f->tab == old || f->tab == nullptr); ++i) Frame();
  }
  static bool InFrame(HomeFrame* f, const Sheet* s) {
    if (f->child == nullptr || s == nullptr) return false;
    const Sheet* c = f->child;
    do {
      if (c == s) return true;
      c = c->sibling;
    } while (c != f->child);
    return false;
  }
  static bool SettingsFileWritten(const std::string& root) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
      std::string n = e.path().filename().string();
      for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (n == "settings.cfg") return true;
    }
    return false;
  }
  static void RemoveSettingsFiles(const std::string& root) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
      std::string n = e.path().filename().string();
      for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (n == "settings.cfg") found.push_back(e.path());
    }
    for (const auto& p : found) std::filesystem::remove(p, ec);
  }

  ScreenRecord* savedScreen_ = nullptr;
};

TEST_F(HomeFrameTest, ConstructionByGameMode) {
  struct Case {
    std::uint8_t mode;
    Rect area;
  } cases[] = {{0, {5920, 6760, 13560, 12440}},
               {8, {5920, 6760, 13560, 12440}},
               {1, {3400, 5440, 16480, 11360}},
               {3, {3400, 5440, 16480, 11360}},
               {9, {3400, 5440, 16480, 11360}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    CloseAll();
    GameMode = c.mode;
    HomeFrame* f = StartFrame(false);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->state, FLOW_HOME);
    EXPECT_EQ(f->deviceSetup, DEVICE_SETUP_DONE);
    EXPECT_EQ(f->background, kHomePicture);
    EXPECT_EQ(f->window, &screen);
    EXPECT_EQ(f->childClosed, FrontEndFlow);
    auto* page = static_cast<FakeSheet*>(f->page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->name, "home");
    EXPECT_EQ(page->position.x, 20680);
    EXPECT_EQ(page->position.y, 0);
    EXPECT_EQ(page->parentWindow, &screen);
    EXPECT_EQ(page->result, &f->state);
    EXPECT_EQ(f->child, page);
    EXPECT_EQ(f->tab, nullptr);
    // The switcher over the tab area, then the two blanking items.
    SheetItem* sw = f->drawn;
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw, f->switcher);
    EXPECT_EQ(sw->draw, SwitchHomeTab);
    EXPECT_EQ((Rect{sw->x, sw->y, sw->width, sw->height}), c.area);
    EXPECT_EQ(sw->RedrawCount(), REDRAW_ALWAYS);
    SheetItem* b1 = sw->link1;
    ASSERT_NE(b1, nullptr);
    SheetItem* b2 = b1->link1;
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b1->draw, BlankOuterArea);
    EXPECT_EQ(b2->draw, BlankOuterArea);
    EXPECT_EQ((Rect{b1->x, b1->y, b1->width, b1->height}), (Rect{640, 0, 25600, 19200}));
    EXPECT_EQ((Rect{b2->x, b2->y, b2->width, b2->height}), (Rect{0, 480, 25600, 19200}));
    // The first frame attaches the mission tab (state 6) and clears the state.
    Frame();
    EXPECT_EQ(NameOf(f->tab), "missiontab");
    EXPECT_TRUE(InFrame(f, f->tab));
    EXPECT_EQ(f->state, FLOW_HOME_INIT);
  }
}

// The two blanking items paint everything outside the top-left 640 x 480
// pixels black on a larger display, and nothing on 640 x 480.
TEST_F(HomeFrameTest, TheOuterAreaIsBlackOnLargerDisplays) {
  static std::vector<std::pair<Rect, std::uint8_t>> fills;
  CurrentFormsHooks().fillRect = [](WindowNode&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                    std::uint8_t colour) {
    fills.push_back({{x, y, w, h}, colour});
  };
  struct Case {
    std::int16_t width, height, units;
    std::vector<std::pair<Rect, std::uint8_t>> want;
  } cases[] = {{640, 480, 40, {}}, {800, 600, 32, {{{20480, 0, 5120, 19200}, 0}, {{0, 15360, 25600, 3840}, 0}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    CloseAll();
    screen.width = c.width;
    screen.height = c.height;
    screen.right = static_cast<std::int16_t>(c.width - 1);
    screen.bottom = static_cast<std::int16_t>(c.height - 1);
    screen.unitsX = screen.unitsY = c.units;
    HomeFrame* f = StartFrame(false);
    ASSERT_NE(f, nullptr);
    fills.clear();
    Frame();
    EXPECT_EQ(fills, c.want);
  }
}

// What a closing page's state leads to.
struct Outcome {
  const char* page = nullptr;  // the page built, or none
  bool dialog = false;         // at (0, 0) rather than in the column
  int background = -1;         // the picture offset in the record; -1 unchanged
  SheetBuilder launched = nullptr;
  bool closed = false;    // the frame closed itself
  bool dropsTab = false;  // the tab closed and no tab pending
  int stateAfter = -1;    // -1: the state as the page stored it
};

Outcome Expected(int state, std::uint8_t mode, std::uint8_t flag) {
  Outcome o;
  switch (state) {
    case FLOW_HOME_INIT:
      if (flag == 1) o.page = "home", o.stateAfter = FLOW_HOME;
      if (flag == 3) o.page = "controls", o.dialog = true;
      break;
    case FLOW_LOAD:
      o.page = "load", o.background = MR_PICTURE_HOMEFRAME;
      break;
    case FLOW_TAKEOFF:
      o.launched = NewFlightScreen;
      break;
    case FLOW_NEWS:
      o.page = "news", o.background = MR_PICTURE_NEWSFRAME;
      break;
    case FLOW_SQUADRON:
      o.page = "squadron", o.background = MR_PICTURE_SQUADRONFRAME;
      break;
    case FLOW_GAME_MENU:
      o.page = "gamemenu";
      break;
    case FLOW_HOME:
      if (mode == GM_REFUSED)
        o.launched = MakeMainMenu;
      else
        o.page = "home", o.background = MR_PICTURE_HOMEFRAME;
      break;
    case FLOW_SAVE:
      o.page = "save", o.background = MR_PICTURE_HOMEFRAME;
      break;
    case FLOW_PREFERENCES:
      o.page = "prefs", o.dialog = true, o.dropsTab = true, o.stateAfter = 0;
      break;
    case FLOW_DEVICES:
      o.page = "devices", o.dialog = true, o.dropsTab = true, o.stateAfter = 0;
      break;
    case FLOW_NEW_MISSION:
      o.launched = mode == 8 || mode == 9 ? FakeRoot<R_MISSIONFILE> : FakeRoot<R_GAMEKIND>;
      break;
    case FLOW_MISSION_CATEGORY:
    case FLOW_MISSION_LIST:
      o.page = "category", o.background = MR_PICTURE_HOMEFRAME;
      break;
    case FLOW_INTERLUDE:
      o.launched = FakeRoot<R_INTERLUDE>;
      break;
    case FLOW_SAVE_PREFS_QUIT:
      o.launched = NoSheet;
      break;
    case FLOW_CLOSE:
      o.closed = true;
      break;
    case FLOW_MAP:
      o.launched = mode == 3 ? FakeRoot<R_MARKERMAP> : FakeRoot<R_ROUTEMAP>;
      break;
    case FLOW_MARKINGS:
      o.launched = FakeRoot<R_MARKINGS>;
      break;
    case FLOW_FLIGHT_SETUP:
      o.launched = FakeRoot<R_FLIGHTSETUP>;
      break;
    default:  // 14 to 17, 23: nothing
      break;
  }
  return o;
}

// Every state, with and without a tab, every device flag of state 0, in the
// game modes the flow tells apart. Under the address sanitizer this also
// shows that nothing of a frame replaced or closed inside its own close
// handling is touched afterwards.
TEST_F(HomeFrameTest, FlowStateTable) {
  const std::uint8_t modes[] = {0, 1, 3, 8, 9, 11};
  for (std::uint8_t mode : modes) {
    for (int state = 0; state <= 23; ++state) {
      for (bool withTab : {false, true}) {
        for (std::uint8_t flag : {std::uint8_t{1}, std::uint8_t{3}, std::uint8_t{7}}) {
          if (state != FLOW_HOME_INIT && flag != 1) continue;
          SCOPED_TRACE("mode " + std::to_string(mode) + " state " + std::to_string(state) + " tab " +
                       std::to_string(withTab) + " flag " + std::to_string(flag));
          CloseAll();
          GameMode = mode;
          HomeFrame* f = StartFrame(true);
          ASSERT_NE(f, nullptr);
          Sheet* tab = nullptr;
          if (withTab) {
            Frame();
            tab = f->tab;
            ASSERT_EQ(NameOf(tab), "missiontab");
            f->pendingTabBuilder = FakeTab<T_PENDING>;
          }
          Sheet* page = f->page;
          ASSERT_EQ(NameOf(page), "home");
          f->deviceSetup = flag;
          f->state = static_cast<std::uint8_t>(state);
          f->background = kUnchanged;
          Settings.screenBytes[0] = 0x11;
          SettingsCopy.screenBytes[0] = 0x0D;
          SettingsCopy.screenBytes[1] = SettingsCopy.screenBytes[2] = SettingsCopy.screenBytes[3] = 0;
          Controls.slots[0].activeaxes = 0;
          if (state == FLOW_SAVE_PREFS_QUIT) RemoveSettingsFiles(root_);
          Log.clear();

          CloseSheet(page, 7);
          ApplyPendingSheets(screen);

          const Outcome o = Expected(state, mode, flag);
          EXPECT_FALSE(Has("+pendingtab"));
          if (o.launched != nullptr || o.closed) {
            EXPECT_FALSE(SheetIsInTree(f, Launch.root));
            EXPECT_EQ(Launch.builder, o.launched);
            EXPECT_EQ(NameOf(Launch.root), "bystander");
            EXPECT_EQ(Launch.root->sibling, Launch.root);
            if (withTab) {
              EXPECT_TRUE(Has("~missiontab;"));
            }
            EXPECT_FALSE(Has("+"));  // nothing built in a frame that goes
            if (state == FLOW_SAVE_PREFS_QUIT) {
              EXPECT_TRUE(SettingsFileWritten(root_));
            }
            continue;
          }
          ASSERT_TRUE(SheetIsInTree(f, Launch.root));
          if (o.page != nullptr) {
            auto* p = static_cast<FakeSheet*>(f->page);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->name, o.page);
            EXPECT_TRUE(InFrame(f, p));
            EXPECT_EQ(p->position.x, o.dialog ? 0 : 20680);
            EXPECT_EQ(p->position.y, 0);
            EXPECT_EQ(p->parentWindow, &screen);
            if (state == FLOW_DEVICES) {
              EXPECT_EQ(p->result, &f->deviceSetup);
              EXPECT_EQ(p->size.x, 25600);
              EXPECT_EQ(p->size.y, 19200);
              EXPECT_EQ(std::memcmp(&SettingsCopy, &Settings, sizeof Settings), 0);
            } else if (std::string(o.page) != "controls") {
              EXPECT_EQ(p->result, &f->state);
            }
          } else {
            EXPECT_EQ(f->page, nullptr);
            EXPECT_FALSE(Has("+"));
          }
          EXPECT_EQ(f->background, o.background < 0 ? kUnchanged : MissionRec.U16(o.background));
          if (o.dropsTab) {
            EXPECT_EQ(f->tab, nullptr);
            EXPECT_EQ(f->pendingTabBuilder, nullptr);
            if (withTab) {
              EXPECT_TRUE(Has("~missiontab;"));
            }
          } else if (withTab) {
            EXPECT_EQ(f->tab, tab);
            EXPECT_TRUE(InFrame(f, tab));
            EXPECT_EQ(f->pendingTabBuilder, FakeTab<T_PENDING>);
          }
          EXPECT_EQ(f->state, o.stateAfter < 0 ? state : o.stateAfter);
          if (state == FLOW_HOME_INIT && flag == 3) {
            EXPECT_EQ(f->deviceSetup, DEVICE_SETUP_DONE);
            EXPECT_EQ(+Controls.slots[0].activeaxes, 0x0Du);  // the copy's first device word
            EXPECT_EQ(Settings.screenBytes[0], 0x11);         // the controls sheet commits, not the frame
          } else {
            EXPECT_EQ(f->deviceSetup, flag);
          }
        }
      }
    }
  }
}

// A builder that fails for lack of memory: nothing recorded or attached, the
// frame keeps its tab, and the state still does what it does to the frame.
TEST_F(HomeFrameTest, BuildersThatReturnNone) {
  for (std::uint8_t state : {FLOW_SQUADRON, FLOW_PREFERENCES, FLOW_DEVICES}) {
    SCOPED_TRACE(static_cast<int>(state));
    CloseAll();
    ReturnNone = false;
    HomeFrame* f = StartFrame(false);
    ASSERT_NE(f, nullptr);
    Frame();
    Sheet* tab = f->tab;
    ASSERT_NE(tab, nullptr);
    ReturnNone = true;
    f->state = state;
    CloseSheet(f->page, 7);
    ApplyPendingSheets(screen);
    EXPECT_EQ(f->page, nullptr);
    EXPECT_EQ(f->child, tab);
    EXPECT_EQ(f->tab, tab);
    EXPECT_EQ(tab->sibling, tab);
  }
  // A frame whose home page could not be built gets its tab all the same,
  // as its first child.
  CloseAll();
  ReturnNone = true;
  HomeFrame* f = StartFrame(false);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->page, nullptr);
  ReturnNone = false;
  Frame();
  EXPECT_EQ(NameOf(f->tab), "missiontab");
  EXPECT_EQ(f->child, f->tab);
}

// The screens of other modules start unregistered: their states leave the
// frame with the page that closed, built again in its place.
TEST_F(HomeFrameTest, StatesWhoseScreensAreNotThereKeepThePage) {
  HomeFrameBuilders b = Fakes();
  b.loadPage = b.savePage = b.preferencesDialog = nullptr;
  b.loadListTab = b.saveListTab = nullptr;
  b.deviceSheet = nullptr;
  b.missionFileSheet = b.gameKindSheet = b.interludeSheet = b.routeMapSheet = b.markerMapSheet = b.markingsSheet =
      b.flightSetupSheet = nullptr;
  SetHomeFrameBuilders(b);
  HomeFrame* f = StartFrame(true);
  ASSERT_NE(f, nullptr);
  Frame();
  Sheet* tab = f->tab;
  ASSERT_NE(tab, nullptr);
  // To the squadron page first, so that the page kept is not the first one.
  f->state = FLOW_SQUADRON;
  CloseSheet(f->page, 7);
  ApplyPendingSheets(screen);
  ASSERT_EQ(NameOf(f->page), "squadron");
  for (std::uint8_t state : {FLOW_LOAD, FLOW_SAVE, FLOW_PREFERENCES, FLOW_DEVICES, FLOW_NEW_MISSION, FLOW_INTERLUDE,
                             FLOW_MAP, FLOW_MARKINGS, FLOW_FLIGHT_SETUP}) {
    SCOPED_TRACE(static_cast<int>(state));
    f->state = state;
    f->background = kUnchanged;
    Log.clear();
    CloseSheet(f->page, 7);
    ApplyPendingSheets(screen);
    ASSERT_TRUE(SheetIsInTree(f, Launch.root));
    EXPECT_EQ(Launch.builder, nullptr);
    auto* p = static_cast<FakeSheet*>(f->page);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, "squadron");
    EXPECT_EQ(p->position.x, HOME_PAGE_X);
    EXPECT_EQ(p->result, &f->state);
    EXPECT_EQ(f->background, kUnchanged);
    EXPECT_EQ(f->tab, tab);
    // A tab code without its tab changes no tab.
    Frame();
    EXPECT_EQ(f->tab, tab);
    EXPECT_FALSE(Has("~missiontab"));
  }
}

// Where a window shows on the screen, in pixels: its rectangle moved by as
// much as its origin lies from the screen's.
Rect OnScreen(const WindowNode& w) {
  const WindowNode& s = *w.head;
  const std::ptrdiff_t moved = w.origin - s.origin;
  return {w.x + static_cast<std::int32_t>(moved % s.pitch / s.bytesPerPixel),
          w.y + static_cast<std::int32_t>(moved / s.pitch), w.width, w.height};
}

// The tab rises from the bottom of the tab area. The first career kind's
// narrow area places its tab's items from its own corner (the window's
// origin there), the wide one in the screen's coordinates.
TEST_F(HomeFrameTest, TheTabSlidesUpIntoTheTabArea) {
  struct Case {
    std::uint8_t mode;
    Rect pixels;  // the tab area in pixels
    bool originAtArea;
  } cases[] = {{0, {148, 169, 339, 311}, true}, {1, {85, 136, 412, 284}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    CloseAll();
    GameMode = c.mode;
    HomeFrame* f = StartFrame(false);
    ASSERT_NE(f, nullptr);
    const std::int32_t height = f->switcher->height;
    Frame();
    ASSERT_NE(f->tab, nullptr);
    EXPECT_EQ(f->slideCounter, 960);  // 320 units a hundredth, 3 hundredths a frame
    EXPECT_EQ(f->tab->window, &f->tabWindow);
    EXPECT_EQ(OnScreen(f->tabWindow).y, c.pixels.y + c.pixels.h - 24);
    EXPECT_EQ(f->tabWindow.height, 24);
    const std::ptrdiff_t origin = f->tabWindow.origin - f->tabWindow.head->origin;
    EXPECT_EQ(origin, c.originAtArea
                          ? c.pixels.y * f->tabWindow.head->pitch + c.pixels.x * f->tabWindow.head->bytesPerPixel
                          : 0);
    int frames = 1;
    while (f->slideCounter < height && frames < 40) {
      const std::int32_t before = f->slideCounter;
      Frame();
      ++frames;
      EXPECT_EQ(f->slideCounter, std::min(before + 960, height));
    }
    EXPECT_EQ(frames, (height + 959) / 960);
    EXPECT_EQ(OnScreen(f->tabWindow), c.pixels);
    // Shown: the slide only keeps the window.
    Frame();
    EXPECT_EQ(f->slideCounter, height);
    EXPECT_TRUE(restored.empty());
  }
}

// A page that stores a tab code and stays: the old tab slides down out of
// view, repainting the background it uncovers, and the new one slides up.
TEST_F(HomeFrameTest, AStoredTabCodeReplacesTheTabBySlides) {
  for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(mode));
    CloseAll();
    GameMode = mode;
    HomeFrame* f = StartFrame(false);
    ASSERT_NE(f, nullptr);
    const std::int32_t height = f->switcher->height;
    SlideIn(f);
    Sheet* old = f->tab;
    ASSERT_EQ(f->slideCounter, height);
    restored.clear();
    Log.clear();

    f->state = FLOW_SQUADRON;
    Frame();
    // Negated, then the first step of the slide out; the state waits.
    EXPECT_EQ(f->slideCounter, -(height - 1) + 960);
    EXPECT_EQ(f->state, FLOW_SQUADRON);
    EXPECT_EQ(f->tab, old);
    EXPECT_EQ(f->pendingTabBuilder, FakeTab<T_SQUADRON>);
    ASSERT_FALSE(restored.empty());
    const Rect strip{f->switcher->x, f->switcher->y + 1, f->switcher->width, height - 1};
    EXPECT_EQ(restored[0], strip);
    const Rect extra{f->switcher->x, f->switcher->y + 10240, 2160, 3520};
    EXPECT_EQ(restored.size(), mode == 0 ? 1u : 2u);
    if (mode != 0) {
      EXPECT_EQ(restored[1], extra);
    }

    SlideOut(f, old);
    EXPECT_TRUE(Has("~missiontab;+squadtab;"));
    EXPECT_EQ(NameOf(f->tab), "squadtab");
    EXPECT_TRUE(InFrame(f, f->tab));
    EXPECT_EQ(f->state, FLOW_HOME_INIT);
    EXPECT_EQ(f->pendingTabBuilder, nullptr);
    SlideIn(f);
    EXPECT_EQ(f->slideCounter, height);
    EXPECT_EQ(NameOf(f->page), "home");  // the page stayed throughout
  }
}

TEST_F(HomeFrameTest, TheLatestRequestWinsWhileTheTabSlidesOut) {
  HomeFrame* f = StartFrame(false);
  ASSERT_NE(f, nullptr);
  SlideIn(f);
  Sheet* old = f->tab;
  Log.clear();
  f->state = FLOW_SQUADRON;
  Frame();
  f->state = FLOW_NEWS;
  Frame();
  f->state = FLOW_GAME_MENU;
  Frame();
  EXPECT_EQ(f->pendingTabBuilder, FakeTab<T_GAMEMENU>);
  SlideOut(f, old);
  EXPECT_EQ(NameOf(f->tab), "gamemenutab");
  EXPECT_FALSE(Has("+squadtab"));
  EXPECT_FALSE(Has("+newstab"));
}

// A tab that has not moved yet (counter 0) closes at once; a paused clock
// stalls the slide both ways.
TEST_F(HomeFrameTest, ACounterOfZeroClosesAtOnceAndAPausedClockStalls) {
  FormsHooks& h = CurrentFormsHooks();
  h.clockStep = [] {
    for (int i = 0; i < 30; ++i) TimerAddMillisecond(Clock);  // 30 ms a frame on the manual clock
    ClockFrameStep(Clock);
  };
  Clock.frameDelta = 0;
  SetClockPaused(Clock, 1);
  HomeFrame* f = StartFrame(false);
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 5; ++i) Frame();
  Sheet* old = f->tab;
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(f->slideCounter, 0);  // stalled while paused

  Log.clear();
  f->state = FLOW_NEWS;
  Frame();
  EXPECT_TRUE(Has("~missiontab;"));
  EXPECT_FALSE(Has("+newstab"));
  EXPECT_EQ(f->tab, nullptr);
  EXPECT_EQ(f->state, FLOW_HOME_INIT);
  Frame();
  EXPECT_EQ(NameOf(f->tab), "newstab");

  // Running: the slide moves on with the clock.
  SetClockPaused(Clock, 0);
  Frame();
  Frame();
  const std::int32_t moving = f->slideCounter;
  EXPECT_GT(moving, 0);
  SetClockPaused(Clock, 1);
  Frame();  // the frame delta of the paused frame is 0 from here on
  const std::int32_t held = f->slideCounter;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(f->slideCounter, held);
  // Sliding out is stalled too: the old tab stays until the clock runs.
  SetClockPaused(Clock, 0);
  SlideIn(f);
  old = f->tab;
  f->state = FLOW_SQUADRON;
  Frame();
  SetClockPaused(Clock, 1);
  Frame();
  const std::int32_t out = f->slideCounter;
  ASSERT_LT(out, 0);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(f->slideCounter, out);
  EXPECT_EQ(f->tab, old);
  SetClockPaused(Clock, 0);
  SlideOut(f, old);
  EXPECT_EQ(NameOf(f->tab), "squadtab");
}

// A page that closes itself in the frame in which the slide closes the tab:
// both closes happen, and the latest tab code wins.
void StoreSquadronAndClose(Sheet* page, SheetItem*) {
  auto* p = static_cast<FakeSheet*>(page);
  *p->result = FLOW_SQUADRON;
  CloseSheet(p, 7);
}
Sheet* LeavingHomePage(ScreenXY at, WindowNode* window, std::uint8_t* state) {
  auto* s = static_cast<FakeSheet*>(FakePage<P_HOME>(at, window, state));
  s->focus->activate = StoreSquadronAndClose;
  return s;
}

TEST_F(HomeFrameTest, APageClosingInTheFrameTheTabGoesIsNotDropped) {
  HomeFrameBuilders b = Fakes();
  b.homePage = LeavingHomePage;
  SetHomeFrameBuilders(b);
  Clock.frameDelta = 10;  // a whole slide in one frame
  HomeFrame* f = StartFrame(false);
  ASSERT_NE(f, nullptr);
  SlideIn(f);
  ASSERT_EQ(f->slideCounter, f->switcher->height);
  ASSERT_EQ(Launch.current, f->page);
  Log.clear();
  f->state = FLOW_GAME_MENU;                    // the page asks for another tab ...
  PostInputEvent(KeyTests, {0x1C, 0, KEYHIT});  // ... and leaves in the frame the old tab goes
  Frame();
  EXPECT_TRUE(Has("~missiontab;"));
  EXPECT_TRUE(Has("~home;"));
  EXPECT_EQ(NameOf(f->page), "squadron");
  EXPECT_TRUE(InFrame(f, f->page));
  EXPECT_EQ(f->background, kSquadronPicture);
  Frame();
  EXPECT_EQ(NameOf(f->tab), "squadtab");
  EXPECT_FALSE(Has("+gamemenutab"));
}

// The device set-up cycle: the device sheet replaces the page and the tab;
// with a change that needs the controls assigned again the controls sheet
// follows, and when there is none (no calibration group, a failed plug-in,
// or no controls screen at all) the accepted settings are committed and the
// home page comes back.
void AcceptWithCalibration(Sheet* sheet, SheetItem*) {
  auto* p = static_cast<FakeSheet*>(sheet);
  SettingsCopy.musicVolume = 77;
  Put32At(SettingsCopy.screenBytes, 0, 0x0D);
  *p->result = DEVICE_SETUP_CALIBRATE;
  CloseSheet(p, 7);
}
Sheet* CalibratingDevices(ScreenXY at, ScreenXY size, WindowNode* window, std::uint8_t* result) {
  auto* s = static_cast<FakeSheet*>(FakeDevices(at, size, window, result));
  s->focus->activate = AcceptWithCalibration;
  return s;
}
void CloseControls(Sheet* sheet, SheetItem*) { CloseSheet(sheet, 7); }
Sheet* ClosingControls(ScreenXY at, WindowNode* window) {
  auto* s = static_cast<FakeSheet*>(FakeControls(at, window));
  s->focus->activate = CloseControls;
  return s;
}

TEST_F(HomeFrameTest, TheDeviceCycle) {
  struct Case {
    const char* name;
    HomeControlsBuilder controls;
  } cases[] = {{"no calibration group", NoControls}, {"no controls screen", nullptr}, {"calibration", ClosingControls}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseAll();
    HomeFrameBuilders b = Fakes();
    b.deviceSheet = CalibratingDevices;
    b.controlsSheet = c.controls;
    SetHomeFrameBuilders(b);
    SettingsDefaults(Settings);
    Settings.musicVolume = 10;
    Controls.slots[0].activeaxes = 0;
    HomeFrame* f = StartFrame(false);
    ASSERT_NE(f, nullptr);
    SlideIn(f);
    Log.clear();

    f->state = FLOW_DEVICES;
    CloseSheet(f->page, 7);
    Frame();
    ASSERT_EQ(NameOf(f->page), "devices");
    EXPECT_EQ(f->tab, nullptr);
    EXPECT_TRUE(Has("~missiontab;"));
    EXPECT_EQ(+SettingsCopy.musicVolume, 10);
    Frame();
    EXPECT_EQ(f->tab, nullptr);  // no tab while the dialog is up

    PostInputEvent(KeyTests, {0x1C, 0, KEYHIT});  // accepted with a stick: assign the controls again
    Frame();
    EXPECT_EQ(f->deviceSetup, DEVICE_SETUP_DONE);
    EXPECT_EQ(+Controls.slots[0].activeaxes, 0x0Du);
    if (c.controls == ClosingControls) {
      ASSERT_EQ(NameOf(f->page), "controls");
      EXPECT_EQ(+Settings.musicVolume, 10);  // the controls sheet commits, on its own accept
      PostInputEvent(KeyTests, {0x1C, 0, KEYHIT});
      Frame();
    } else {
      EXPECT_EQ(+Settings.musicVolume, 77);
      EXPECT_EQ(std::memcmp(&Settings, &SettingsCopy, sizeof Settings), 0);
    }
    ASSERT_EQ(NameOf(f->page), "home");
    EXPECT_EQ(f->state, FLOW_HOME);
    Frame();
    EXPECT_EQ(NameOf(f->tab), "missiontab");
  }
}

// A frame that goes takes its page and tab with it: launching another screen
// from outside leaves nothing of the frame behind, and the next root runs.
TEST_F(HomeFrameTest, TheFrameTakesItsPageAndTabWithIt) {
  HomeFrame* f = StartFrame(false);
  ASSERT_NE(f, nullptr);
  SlideIn(f);
  Log.clear();
  LaunchSheet(f, FakeRoot<R_INTERLUDE>);
  Frame();
  EXPECT_TRUE(Has("~home;"));
  EXPECT_TRUE(Has("~missiontab;"));
  EXPECT_EQ(NameOf(Launch.root), "interlude");
  EXPECT_EQ(Launch.root->sibling, Launch.root);
  EXPECT_EQ(Launch.root->child, nullptr);
}

// ---------------------------------------------------------------------------
// The whole program on the headless backends: past the intro to the main
// menu, where a mode-0 career is set up and the home frame launched over it;
// then the mouse visits the squadron, news and game menu pages, back home
// each time, and leaves through save-preferences-and-quit.

// What a page is, told by the flows its hot-spots store.
std::string PageKind(Sheet* page) {
  bool has[256] = {};
  for (SheetItem* it = page->focusable; it != nullptr; it = it->link2) {
    if (auto* h = dynamic_cast<HotSpot*>(it); h != nullptr && h->active) has[h->flow] = true;
  }
  if (has[FLOW_SQUADRON]) return "home";
  if (has[FLOW_FLIGHT_SETUP]) return "squadron";
  if (has[FLOW_SAVE_PREFS_QUIT]) return "gamemenu";
  if (has[FLOW_HOME]) return "news";
  return "?";
}

struct Walk {
  int frame = 0;
  int clickFrame = -1;
  int readyFrame = 0;
  std::size_t step = 0;
  bool launched = false;
  bool templateHadNoPictures = false;
  bool pressed = false;  // Return on the page shown now
  int keys = 0;
  Sheet* page = nullptr;
  std::vector<std::string> seen;  // each page shown, with the frame's background
  std::string problem;
} walk;

// The flows the walk leaves each page with, in order.
const std::uint8_t kWalkPlan[] = {FLOW_SQUADRON,  FLOW_HOME, FLOW_NEWS,      FLOW_HOME,
                                  FLOW_GAME_MENU, FLOW_HOME, FLOW_GAME_MENU, FLOW_SAVE_PREFS_QUIT};

os::LPARAM PixelAt(ScreenXY logical) {
  const std::int32_t ux = Screen != nullptr && Screen->unitsX > 0 ? Screen->unitsX : 40;
  const std::int32_t uy = Screen != nullptr && Screen->unitsY > 0 ? Screen->unitsY : 40;
  return static_cast<os::LPARAM>((logical.x / ux) | ((logical.y / uy) << 16));
}

void ClickAt(ScreenXY logical) {
  os::headless::Post(os::WM_MOUSEMOVE, 0, PixelAt(logical));
  os::headless::Post(os::WM_LBUTTONDOWN, os::MK_LBUTTON, PixelAt(logical));
  walk.clickFrame = walk.frame;
}

os::LPARAM KeyBits(unsigned scan, bool up) {
  std::uintptr_t l = 1u | ((scan & 0xFFu) << 16);
  if (up) l |= (1u << 30) | (1u << 31);
  return static_cast<os::LPARAM>(l);
}
void PressKey(os::WPARAM vk, unsigned scan) {
  os::headless::Post(os::WM_KEYDOWN, vk, KeyBits(scan, false));
  os::headless::Post(os::WM_KEYUP, vk, KeyBits(scan, true));
}

// One key towards the page's hot-spot that leads on with the flow: Tab moves
// the focus on, Return activates it once it is there. False when the page
// has no such hot-spot.
bool KeyTowards(Sheet* page, std::uint8_t flow, bool* activated) {
  for (SheetItem* it = page->focusable; it != nullptr; it = it->link2) {
    auto* h = dynamic_cast<HotSpot*>(it);
    if (h == nullptr || !h->active || h->flow != flow || h->activate != StoreFlowAndClose) continue;
    *activated = page->focus == h;
    if (*activated)
      PressKey(0x0D, 0x1C);
    else
      PressKey(0x09, 0x0F);
    return true;
  }
  return false;
}

bool WalkFrame() {
  Walk& w = walk;
  const int f = w.frame;
  if (w.clickFrame >= 0 && f > w.clickFrame) {
    os::headless::Post(os::WM_LBUTTONUP, 0, PixelAt(*MousePosition()));
    w.clickFrame = -1;
  }
  Sheet* root = Launch.root;
  if (!w.launched) {
    if (dynamic_cast<MainMenuSheet*>(root) != nullptr) {
      GameMode = GM_CAREER0;
      SetUpMissionForMode();
      // A news item, so that the home page's news hot-spot is active: the
      // first career's progress report.
      MissionRec.Set32(MR_NEWSSET, MissionRec.U32(MR_NEWSSET) | 1u << 12);
      // The pictures of the mode's front end come from its template; a
      // template that names none gets the data kit's set of game mode 0.
      if (MissionRec.U16(MR_PICTURE_HOMEFRAME) == 0) {
        w.templateHadNoPictures = true;
        const std::pair<int, std::uint16_t> pictures[] = {
            {MR_PICTURE_HOMEFRAME, 0x65B0},    {MR_PICTURE_NEWSFRAME, 0x65B1},    {MR_PICTURE_SQUADRONFRAME, 0x65B2},
            {MR_PICTURE_HOMEPAGE, 0x65B9},     {MR_PICTURE_SQUADRONPAGE, 0x65BD}, {MR_PICTURE_NEWSPAGE, 0x65BE},
            {MR_PICTURE_GAMEMENUPAGE, 0x65BF}, {MR_PICTURE_TAB, 0x65C0}};
        for (const auto& [at, file] : pictures) MissionRec.Set16(at, file);
      }
      LaunchSheet(root, MakeHomeFrame);
      w.launched = true;
    } else if (f == 5) {
      ClickAt({4000, 4000});  // a click skips the intro
    }
  } else if (auto* hf = dynamic_cast<HomeFrame*>(root)) {
    if (hf->page != nullptr && hf->page != w.page) {
      w.page = hf->page;
      w.pressed = false;
      w.keys = 0;
      w.readyFrame = f + 3;
      w.seen.push_back(PageKind(hf->page) + " " + std::to_string(hf->background));
    }
    if (w.page != nullptr && hf->page == w.page && !w.pressed && f >= w.readyFrame && w.step < std::size(kWalkPlan)) {
      bool activated = false;
      if (!KeyTowards(w.page, kWalkPlan[w.step], &activated)) {
        w.problem =
            "no hot-spot for flow " + std::to_string(kWalkPlan[w.step]) + " on the " + PageKind(w.page) + " page";
      } else if (activated) {
        ++w.step;
        w.pressed = true;
      } else if (++w.keys > 60) {
        w.problem = "the focus never reached the hot-spot for flow " + std::to_string(kWalkPlan[w.step]);
      }
      w.readyFrame = f + 2;  // the key is dispatched on the next frame
    }
  }
  ++w.frame;
  if (f > 3000 && w.problem.empty()) {
    w.problem = "stopped after 3000 frames";
    if (auto* hf = dynamic_cast<HomeFrame*>(root)) {
      w.problem += " in the home frame, state " + std::to_string(hf->state) + (hf->page ? ", a page" : ", no page") +
                   (hf->tab ? ", a tab" : ", no tab") + ", input to the " +
                   (Launch.current == hf->page  ? "page"
                    : Launch.current == hf->tab ? "tab"
                                                : "frame or other");
    }
  }
  if (!w.problem.empty()) return false;
  return DefaultFrame();
}

TEST(HomeFrameWalk, SquadronNewsGameMenuAndQuitThroughTheWholeProgram) {
  std::string root = std::string("/tmp/skyduelhomewalkXXXXXX");
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  std::filesystem::create_directories(root + "/run");
  setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
  os::ResetPathsForTests();
  os::Options options;
  options.headless = true;
  options.dataDir = std::string(SKYDUEL_TEST_BIN_DIR) + "/data";
  std::string why;
  ASSERT_TRUE(os::Start(options, &why)) << why;
  os::headless::Reset();
  os::headless::SetCloseAfter(0);  // the walk ends the run itself
  os::SetExitThrows(true);
  ResetFatalState();
  ResetShellForTests();
  ClockReset(Clock);
  walk = Walk{};
  SetFrameFunction(WalkFrame);
  int code = -1;
  std::string fatal;
  try {
    code = WinMain("", os::SW_SHOWNORMAL);
  } catch (const os::FatalExit& e) {
    fatal = e.text;
  }
  SetFrameFunction(nullptr);
  const bool written = std::filesystem::exists(std::filesystem::path(os::UserDataDir()) / "SAVES" / "settings.cfg");
  os::Stop();
  os::headless::Reset();
  GameMode = GM_CAREER0;
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  os::ResetPathsForTests();

  ASSERT_EQ(fatal, "");
  ASSERT_TRUE(walk.launched) << "the main menu never showed";
  std::string seen;
  for (const std::string& s : walk.seen) seen += s + "; ";
  ASSERT_EQ(walk.problem, "") << "pages seen: " << seen;
  const std::string home = std::to_string(MissionRec.U16(MR_PICTURE_HOMEFRAME));
  const std::vector<std::string> want = {
      "home " + home, "squadron " + std::to_string(MissionRec.U16(MR_PICTURE_SQUADRONFRAME)),
      "home " + home, "news " + std::to_string(MissionRec.U16(MR_PICTURE_NEWSFRAME)),
      "home " + home, "gamemenu " + home,
      "home " + home, "gamemenu " + home};
  EXPECT_EQ(walk.seen, want);
  EXPECT_EQ(walk.step, std::size(kWalkPlan));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(written);
  EXPECT_EQ(Launch.root, nullptr);
  if (walk.templateHadNoPictures) std::printf("note: the game mode 0 template names no front-end pictures\n");
}

}  // namespace
