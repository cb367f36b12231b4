#include "ui/career/homeframe.h"

#include <new>

#include "general/controls.h"
#include "general/gamestate.h"
#include "general/recordio.h"
#include "general/settings.h"
#include "general/settingsquit.h"
#include "input/devices.h"
#include "ui/career/homepages.h"
#include "ui/career/hotspotpage.h"
#include "ui/frontend/mainmenu.h"
#include "ui/career/uigen.h"
#include "ui/forms/uitools.h"

namespace {

HomeFrameBuilders builders = DefaultHomeFrameBuilders();

constexpr ScreenXY kPagePosition{HOME_PAGE_X, HOME_PAGE_Y};
constexpr ScreenXY kDialogPosition{0, 0};
constexpr ScreenXY kDialogSize{25600, 19200};

HomeFrame* AsFrame(Sheet* sheet) { return static_cast<HomeFrame*>(sheet); }

bool TabAreaIsNarrow() { return GameMode == GM_CAREER0 || GameMode == GM_CAMPAIGN8; }

void SetBackground(HomeFrame* f, int pictureOffset) { f->background = MissionRec.U16(pictureOffset); }

// Attaches a new child of the frame: beside the existing children, or as the
// first. False when the frame's one pending child is taken; the sheet is then
// freed here, never attached.
bool AttachToFrame(HomeFrame* f, Sheet* s) {
  const bool taken = f->child != nullptr ? NextChildSheet(f, s) : ChildSheet(f, s);
  if (!taken) delete s;
  return taken;
}

// Closes the current tab at once (close code 7). The close is applied here
// rather than queued as the frame's one pending close, which then stays free
// for a page that closes itself in the same frame; and the tab is forgotten
// first, so that its replacement (the pending tab builder) is attached by the
// switcher on its next call rather than now, leaving the frame's one pending
// child free for that page's successor too.
void CloseTabNow(HomeFrame* f) {
  Sheet* t = f->tab;
  if (t == nullptr) return;
  f->tab = nullptr;
  SheetItemMessage(t, 7);
  DestroySheet(t);  // clears the frame's pending close when it was this tab's
}

// Builds a tab and attaches it. False when the frame's one pending child is
// taken this frame: the caller asks again on a later frame. A builder that
// returns none leaves the frame without a tab.
bool AttachNewTab(HomeFrame* f, SheetBuilder builder) {
  Sheet* t = builder();
  if (t == nullptr) return true;
  if (!AttachToFrame(f, t)) return false;
  f->tab = t;
  f->slideCounter = 0;
  return true;
}

// The full-screen dialogs use the whole screen: the tab goes, and no tab
// follows it.
void DropTab(HomeFrame* f) {
  f->pendingTabBuilder = nullptr;
  CloseTabNow(f);
}

// Replaces the frame by another root screen. The frame is gone (or going)
// afterwards: the caller returns at once.
void ReplaceFrame(HomeFrame* f, SheetBuilder next) {
  f->pendingTabBuilder = nullptr;
  LaunchSheet(f, next);
}

// The first of the settings copy's eight device option words (device slot 0's).
AxisUsesField FirstDeviceOption(const SettingsRecord& s) { return Get32At(s.screenBytes, 0); }

struct PageRequest {
  HomePageBuilder builder = nullptr;
  ScreenXY position = kPagePosition;
};

// Acts on the state a closing page left. Returns false when the frame was
// replaced or closed: nothing of it may be touched after that, since inside
// the frame's close handling the forms layer destroys it at once.
bool ActOnState(HomeFrame* f) {
  const HomeFrameBuilders& b = builders;
  Sheet* page = nullptr;
  PageRequest built;
  bool unregistered = false;
  auto buildPage = [&](HomePageBuilder pb, ScreenXY at) {
    if (pb == nullptr) {
      unregistered = true;
      return false;
    }
    page = pb(at, f->window, &f->state);
    built = {pb, at};
    return true;
  };
  auto homePage = [&] {
    SheetItemMessage(f, 4);
    buildPage(b.homePage, kPagePosition);
    f->state = FLOW_HOME;
  };
  auto launch = [&](SheetBuilder next) {
    if (next == nullptr) {
      unregistered = true;
      return false;
    }
    ReplaceFrame(f, next);
    return true;
  };

  switch (f->state) {
    case FLOW_HOME_INIT:
      if (f->deviceSetup == DEVICE_SETUP_DONE) {
        homePage();
      } else if (f->deviceSetup == DEVICE_SETUP_CALIBRATE) {
        SetDeviceOption(Controls, 0, FirstDeviceOption(SettingsCopy));
        Sheet* controls = b.controlsSheet != nullptr ? b.controlsSheet(kDialogPosition, f->window) : nullptr;
        f->deviceSetup = DEVICE_SETUP_DONE;
        if (controls != nullptr) {
          page = controls;
        } else {
          // Nothing to calibrate (no calibration group, a plug-in that
          // failed, no memory): the device change the player accepted is
          // committed and the home page comes back.
          Settings = SettingsCopy;
          homePage();
        }
      }
      break;
    case FLOW_LOAD:
      if (b.loadPage != nullptr) SetBackground(f, MR_PICTURE_HOMEFRAME);
      buildPage(b.loadPage, kPagePosition);
      break;
    case FLOW_TAKEOFF:
      f->pendingTabBuilder = nullptr;
      CommitAndLaunch(f);
      return false;
    case FLOW_NEWS:
      if (b.newsPage != nullptr) SetBackground(f, MR_PICTURE_NEWSFRAME);
      buildPage(b.newsPage, kPagePosition);
      break;
    case FLOW_SQUADRON:
      if (b.squadronPage != nullptr) SetBackground(f, MR_PICTURE_SQUADRONFRAME);
      buildPage(b.squadronPage, kPagePosition);
      break;
    case FLOW_GAME_MENU:
      buildPage(b.gameMenuPage, kPagePosition);
      break;
    case FLOW_HOME:
      if (GameMode == GM_REFUSED) {
        // The main menu shows why the saved game was refused.
        ReplaceFrame(f, MakeMainMenu);
        return false;
      }
      if (b.homePage != nullptr) SetBackground(f, MR_PICTURE_HOMEFRAME);
      buildPage(b.homePage, kPagePosition);
      break;
    case FLOW_SAVE:
      if (b.savePage != nullptr) SetBackground(f, MR_PICTURE_HOMEFRAME);
      buildPage(b.savePage, kPagePosition);
      break;
    case FLOW_PREFERENCES:
      if (buildPage(b.preferencesDialog, kDialogPosition)) {
        f->state = FLOW_HOME_INIT;
        if (page != nullptr) DropTab(f);
      }
      break;
    case FLOW_DEVICES:
      if (b.deviceSheet == nullptr) {
        unregistered = true;
        break;
      }
      SettingsCopy = Settings;
      page = b.deviceSheet(kDialogPosition, kDialogSize, f->window, &f->deviceSetup);
      f->state = FLOW_HOME_INIT;
      if (page != nullptr) DropTab(f);
      break;
    case FLOW_NEW_MISSION:
      if (launch(GameMode == GM_CAMPAIGN8 || GameMode == GM_CAMPAIGN9 ? b.missionFileSheet : b.gameKindSheet))
        return false;
      break;
    case FLOW_MISSION_CATEGORY:
    case FLOW_MISSION_LIST:
      if (b.missionCategoryPage != nullptr) SetBackground(f, MR_PICTURE_HOMEFRAME);
      buildPage(b.missionCategoryPage, kPagePosition);
      break;
    case FLOW_INTERLUDE:
      if (launch(b.interludeSheet)) return false;
      break;
    case FLOW_SAVE_PREFS_QUIT:
      f->pendingTabBuilder = nullptr;
      SetBackground(f, MR_PICTURE_HOMEFRAME);
      SaveSettingsAndQuit(f);  // writes the settings file, then launches the empty builder
      return false;
    case FLOW_CLOSE:
      f->pendingTabBuilder = nullptr;
      CloseSheet(f, 7);
      return false;
    case FLOW_MAP:
      if (launch(GameMode == GM_CAREER3 ? b.markerMapSheet : b.routeMapSheet)) return false;
      break;
    case FLOW_MARKINGS:
      if (launch(b.markingsSheet)) return false;
      break;
    case FLOW_FLIGHT_SETUP:
      if (launch(b.flightSetupSheet)) return false;
      break;
    default:  // 14 to 17 and everything above 22: no action
      break;
  }

  if (unregistered) {
    // The screen of this state is not part of the program yet: the page
    // that closed comes back as it was.
    if (f->pageBuilder != nullptr) {
      page = f->pageBuilder(f->pagePosition, f->window, &f->state);
      built = {f->pageBuilder, f->pagePosition};
    }
  }
  if (page != nullptr && AttachToFrame(f, page)) {
    f->page = page;
    // Only pages of the column come back in place of an unbuilt screen.
    if (built.builder != nullptr && built.builder != b.preferencesDialog) {
      f->pageBuilder = built.builder;
      f->pagePosition = built.position;
    }
  }
  return true;
}

}  // namespace

HomeFrameBuilders DefaultHomeFrameBuilders() {
  HomeFrameBuilders b;
  b.homePage = HomePage;
  b.missionTab = MissionTab;
  b.squadronPage = SquadronPage;
  b.squadronTab = SquadronTab;
  b.newsPage = NewsPage;
  b.newsTab = NewsTab;
  b.gameMenuPage = GameMenuPage;
  b.gameMenuTab = GameMenuTab;
  b.missionCategoryPage = MissionCategoryPage;
  b.builtInMissionTab = BuiltInMissionTab;
  return b;
}

HomeFrameBuilders& HomeFrameBuilderTable() { return builders; }

void SetHomeFrameBuilders(const HomeFrameBuilders& table) { builders = table; }

SheetBuilder HomeTabBuilder(std::uint8_t state) {
  switch (state) {
    case FLOW_LOAD:
      return builders.loadListTab;
    case FLOW_NEWS:
      return builders.newsTab;
    case FLOW_SQUADRON:
      return builders.squadronTab;
    case FLOW_GAME_MENU:
      return builders.gameMenuTab;
    case FLOW_HOME:
    case FLOW_MISSION_CATEGORY:
      return builders.missionTab;
    case FLOW_SAVE:
      return builders.saveListTab;
    case FLOW_MISSION_LIST:
      return builders.builtInMissionTab;
    default:
      return nullptr;
  }
}

HomeFrame::HomeFrame() {
  background = MissionRec.U16(MR_PICTURE_HOMEFRAME);
  if (Screen != nullptr) window = Screen;
  childClosed = FrontEndFlow;
}

HomeFrame::~HomeFrame() {
  // The page and the tab go with the frame, before its window does; their
  // closing starts nothing new.
  childClosed = nullptr;
  pendingTabBuilder = nullptr;
  DestroyChildSheets(this);
  tab = page = nullptr;
  FreeWindow(tabWindow);
}

Sheet* MakeHomeFrame() {
  auto* f = new (std::nothrow) HomeFrame;
  if (f == nullptr) return nullptr;
  if (builders.homePage != nullptr) {
    if (Sheet* page = builders.homePage(kPagePosition, f->window, &f->state)) {
      if (ChildSheet(f, page)) {
        f->page = page;
        f->pageBuilder = builders.homePage;
        f->pagePosition = kPagePosition;
      } else {
        delete page;
      }
    }
  }
  f->deviceSetup = DEVICE_SETUP_DONE;
  const std::int16_t* area = TabAreaIsNarrow() ? HOME_TAB_AREA_08 : HOME_TAB_AREA;
  auto* sw = new (std::nothrow) SheetItem(area[0], area[1], area[2], area[3]);
  if (sw == nullptr) {
    delete f;
    return nullptr;
  }
  sw->draw = SwitchHomeTab;
  AddSheetItem(f, PLACE_EVERY_FRAME, sw);
  f->switcher = sw;
  for (std::int16_t bx : {std::int16_t{640}, std::int16_t{0}}) {
    auto* blank = new (std::nothrow) SheetItem(bx, bx == 0 ? 480 : 0, 25600, 19200);
    if (blank == nullptr) continue;  // the outer area then keeps what it showed
    blank->draw = BlankOuterArea;
    AddSheetItem(f, PLACE_DRAWN, blank);
  }
  return f;
}

void FrontEndFlow(Sheet* frame, Sheet* closing) {
  HomeFrame* f = AsFrame(frame);
  if (closing == nullptr) return;
  if (closing == f->page) {
    f->page = nullptr;
    if (!ActOnState(f)) return;
  }
  if (closing == f->tab) {
    f->tab = nullptr;
    if (SheetBuilder next = f->pendingTabBuilder) {
      if (AttachNewTab(f, next)) f->pendingTabBuilder = nullptr;
    }
  }
}

void SwitchHomeTab(Sheet* frame, SheetItem* item) {
  HomeFrame* f = AsFrame(frame);
  // The narrow tab area of the first career kind places its tabs' items
  // from its own corner; the wide one in the screen's coordinates.
  StepTabSlot(f, item, HomeTabBuilder(f->state), FLOW_HOME_INIT, f->tabWindow, !TabAreaIsNarrow(), TabAreaIsNarrow(),
              AttachNewTab, CloseTabNow);
}
