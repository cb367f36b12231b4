// The new-game frame and its page: the flow over the page's codes, the tab
// switcher and the start of a career or a campaign.
#include "ui/newgame.h"

#include <cstring>
#include <new>

#include "general/missionrec.h"
#include "general/recordio.h"
#include "hardware/screenrec.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "ui/gamekind.h"
#include "ui/homeframe.h"
#include "ui/uigen.h"
#include "ui/videowin.h"

namespace {

// The frame's items in the main window.
constexpr std::int16_t kNameItem[4] = {17920, 16720, 7880, 2320};
constexpr std::uint16_t kPrintName = 0x8054;

// The page's buttons and the codes they store.
struct PageButton {
  std::int16_t x, y, w, h;
  std::uint8_t code;
  int options;
};
constexpr PageButton kButtons[] = {
    {400, 400, 4000, 3760, NEWGAME_START, HOTSPOT_FOCUS},
    {560, 4480, 1760, 1760, NEWGAME_SECOND_DESCRIPTION, 0},
    {2920, 6440, 1520, 1440, NEWGAME_PILOT_NAME, 0},
    {920, 7920, 1360, 1560, NEWGAME_FIRST_DESCRIPTION, 0},
    {3000, 9120, 1440, 1280, NEWGAME_BACK, 0},
};

NewGameFrame* AsFrame(Sheet* sheet) { return static_cast<NewGameFrame*>(sheet); }

bool CampaignMode() { return GameMode == GM_CAMPAIGN8 || GameMode == GM_CAMPAIGN9; }

// Attaches a new child of the frame: beside the existing children, or as the
// first. False when the frame's one pending child is taken this frame.
bool AttachToFrame(NewGameFrame* f, Sheet* s) { return f->child != nullptr ? NextChildSheet(f, s) : ChildSheet(f, s); }

// A new page for the frame, attached now or, when the pending child is
// taken, held until the switcher can attach it.
void AttachPage(NewGameFrame* f, Sheet* page) {
  if (page == nullptr) return;
  if (AttachToFrame(f, page)) {
    f->page = page;
  } else {
    delete f->waitingPage;
    f->waitingPage = page;
  }
}

void BuildPage(NewGameFrame* f) { AttachPage(f, MakeNewGamePage(NEWGAME_PAGE_POSITION, f->window, &f->state)); }

// Builds a tab and attaches it. False when the frame's one pending child is
// taken this frame: the caller asks again on a later frame. A builder that
// returns none leaves the frame without a tab.
bool AttachNewTab(NewGameFrame* f, SheetBuilder builder) {
  Sheet* t = builder();
  if (t == nullptr) return true;
  if (!AttachToFrame(f, t)) {
    delete t;
    return false;
  }
  f->tab = t;
  f->tabBuilder = builder;
  f->slideCounter = 0;
  return true;
}

// Closes the current tab at once (close code 7) and forgets it first, so
// that its closing starts nothing: the pending tab is attached by the
// switcher on its next call, leaving the frame's one pending close and its
// one pending child free for a page that closes in the same frame.
void CloseTabNow(NewGameFrame* f) {
  Sheet* t = f->tab;
  if (t == nullptr) return;
  f->tab = nullptr;
  f->tabBuilder = nullptr;
  SheetItemMessage(t, 7);
  DestroySheet(t);
}

// The choice tab, when it is the frame's tab.
NewGameChoiceTab* OpenChoiceTab(NewGameFrame* f) {
  if (f->tab == nullptr || f->tabBuilder != MakeNewGameChoiceTab) return nullptr;
  return static_cast<NewGameChoiceTab*>(f->tab);
}

// The record's player name as a permanent text on page 0xC1, named by the
// record's name text and by the own roster slot's pilot; the text the record
// held before is freed, so that starting again keeps one string on the page.
void MakePlayerNameText() {
  FreePlayerNameText(TEXTSYSTEM, MissionRec);
  char name[MR_PLAYERNAME_SIZE + 1];
  std::memcpy(name, MissionRec.bytes + MR_PLAYERNAME, MR_PLAYERNAME_SIZE);
  name[MR_PLAYERNAME_SIZE] = 0;
  TextRef page = TextPermMIN;
  const TextRef ref = AllocPermText(TEXTSYSTEM, TempString(TEXTSYSTEM, name), page);
  MissionRec.Set16(MR_PLAYERNAMEREF, ref);
  // The slot comes from the record (a campaign's header or a saved game).
  const int slot = MissionRec.I16(MR_PLAYERPILOT);
  if (slot >= 0 && slot < ROSTER_PILOTS) Put16At(MissionRec.Pilot(MR_ROSTER, slot), PR_NAME, ref);
}

// Replaces the frame by another root screen. The frame is gone (or going)
// afterwards: the caller returns at once.
void ReplaceFrame(NewGameFrame* f, SheetBuilder next) {
  f->pendingTabBuilder = nullptr;
  LaunchSheet(f, next);
}

// Acts on the code a closing page left. False when the frame was replaced:
// inside the frame's close handling it is destroyed at once.
bool ActOnState(NewGameFrame* f) {
  switch (f->state) {
    case NEWGAME_START:
      if (CampaignMode()) {
        // A name typed and not yet taken from the open choice tab is the
        // one the campaign starts with.
        if (NewGameChoiceTab* choice = OpenChoiceTab(f)) CommitChoiceTab(choice);
        MakePlayerNameText();
        ReplaceFrame(f, MakeHomeFrame);
      } else {
        // The first mission stores the name itself, after the frame (and
        // with it the choice tab) has gone.
        ReplaceFrame(f, StartFirstMission);
      }
      return false;
    case NEWGAME_BACK:
      if (CampaignMode()) {
        if (SheetBuilder files = HomeFrameBuilderTable().missionFileSheet) {
          ReplaceFrame(f, files);
          return false;
        }
        // No mission file sheet in the program yet: the frame stays.
        BuildPage(f);
        return true;
      }
      ReplaceFrame(f, MakeGameKindSheet);
      return false;
    case NEWGAME_OPENING:
    case NEWGAME_FIRST_DESCRIPTION:
    case NEWGAME_SECOND_DESCRIPTION:
    case NEWGAME_PILOT_NAME:
      BuildPage(f);
      return true;
    default:
      return true;
  }
}

void DrawPilotName(Sheet* frame, SheetItem* item) {
  RestoreItemBackground(frame, item);
  SetModeColours(frame);
  PrintOutsideText(frame, item->x, item->y, item->width, item->height, kPrintName,
                   reinterpret_cast<const char*>(MissionRec.bytes + MR_PLAYERNAME), MR_PLAYERNAME_SIZE);
}

}  // namespace

NewGamePage::NewGamePage(ScreenXY position, WindowNode* parent, std::uint8_t* stateByte)
    : HotSpotPage(position, parent, stateByte, MissionRec.U16(MR_PICTURE_NEWGAMEPAGE)) {}

Sheet* MakeNewGamePage(ScreenXY position, WindowNode* window, std::uint8_t* state) {
  auto* page = new (std::nothrow) NewGamePage(position, window, state);
  if (page == nullptr) return nullptr;
  for (const PageButton& b : kButtons) AddHotSpot(page, true, b.x, b.y, b.w, b.h, b.code, b.options);
  return page;
}

NewGameFrame::NewGameFrame() {
  background = MissionRec.U16(MR_PICTURE_NEWGAMEFRAME);
  if (Screen != nullptr) window = Screen;
  childClosed = NewGameFlow;
}

NewGameFrame::~NewGameFrame() {
  // The page and the tab go with the frame, before its window does; their
  // closing starts nothing new. The choice tab stores the typed name here.
  childClosed = nullptr;
  pendingTabBuilder = nullptr;
  delete waitingPage;
  waitingPage = nullptr;
  DestroyChildSheets(this);
  tab = page = nullptr;
  FreeWindow(slideWindow);
}

Sheet* MakeNewGameFrame() {
  auto* f = new (std::nothrow) NewGameFrame;
  if (f == nullptr) return nullptr;
  if (Sheet* page = MakeNewGamePage(NEWGAME_PAGE_POSITION, f->window, &f->state)) {
    if (ChildSheet(f, page))
      f->page = page;
    else
      delete page;
  }
  auto* name = new (std::nothrow) SheetItem(kNameItem[0], kNameItem[1], kNameItem[2], kNameItem[3]);
  auto* sw =
      new (std::nothrow) SheetItem(NEWGAME_TAB_AREA[0], NEWGAME_TAB_AREA[1], NEWGAME_TAB_AREA[2], NEWGAME_TAB_AREA[3]);
  if (name == nullptr || sw == nullptr) {
    delete name;
    delete sw;
    delete f;
    return nullptr;
  }
  name->draw = DrawPilotName;
  AddSheetItem(f, PLACE_DRAWN, name);
  sw->draw = SwitchNewGameTab;
  AddSheetItem(f, PLACE_EVERY_FRAME, sw);
  f->switcher = sw;
  return f;
}

SheetBuilder NewGameTabBuilder(std::uint8_t state) {
  switch (state) {
    case NEWGAME_OPENING:
    case NEWGAME_FIRST_DESCRIPTION:
      return MakeNewGameTextTab;
    case NEWGAME_SECOND_DESCRIPTION:
      return MakeNewGameTextTabTwo;
    case NEWGAME_PILOT_NAME:
      return MakeNewGameChoiceTab;
    default:
      return nullptr;
  }
}

void NewGameFlow(Sheet* frame, Sheet* closing) {
  NewGameFrame* f = AsFrame(frame);
  if (closing == nullptr) return;
  if (closing == f->page) {
    f->page = nullptr;
    if (!ActOnState(f)) return;
  }
  if (closing == f->tab) {
    f->tab = nullptr;
    f->tabBuilder = nullptr;
    if (SheetBuilder next = f->pendingTabBuilder) {
      if (AttachNewTab(f, next)) f->pendingTabBuilder = nullptr;
    }
  }
}

void SwitchNewGameTab(Sheet* frame, SheetItem* item) {
  NewGameFrame* f = AsFrame(frame);
  if (Sheet* waiting = f->waitingPage) {
    if (AttachToFrame(f, waiting)) {
      f->waitingPage = nullptr;
      f->page = waiting;
    }
  }
  StepTabSlot(f, item, NewGameTabBuilder(f->state), NEWGAME_NONE, f->slideWindow, false, true, AttachNewTab,
              CloseTabNow);
}
