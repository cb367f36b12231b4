// The new-game frame and its page: the flow over the page's codes, the tab
// switcher and the start of a career or a campaign.
#include "ui/career/newgame.h"

#include <cstring>
#include <new>

#include "general/missionrec.h"
#include "general/recordio.h"
#include "hardware/screenrec.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "ui/debrief/debriefframe.h"
#include "ui/career/gamekind.h"
#include "ui/career/homeframe.h"
#include "ui/career/uigen.h"
#include "ui/career/videowin.h"

namespace {

// The frame's items in the main window.
constexpr std::int16_t kNameItem[4] = {17920, 16720, 7880, 2320};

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

void BuildPage(NewGameFrame* f) { AttachDebriefPage(f, MakeNewGamePage(NEWGAME_PAGE_POSITION, f->window, &f->state)); }

// The choice tab, when it is the frame's tab.
NewGameChoiceTab* OpenChoiceTab(NewGameFrame* f) {
  if (f->tab == nullptr || f->tabBuilder != MakeNewGameChoiceTab) return nullptr;
  return static_cast<NewGameChoiceTab*>(f->tab);
}

// While the choice tab takes the pilot's name, what the player types goes
// into it wherever the pointer rests: over the frame or over its page (their
// buttons take the pointer, and with it the keys, from the tab). Otherwise
// these keys do what they always do.
constexpr int kTypingEvents[] = {HOTKEY_ASCIICODE,   HOTKEY_SPACEBAR,   HOTKEY_BACKSPACEONEDIT, HOTKEY_DELETEONEDIT,
                                 HOTKEY_RIGHTONEDIT, HOTKEY_LEFTONEDIT, HOTKEY_CANCEL};
void TypeIntoNameTab(Sheet* sheet, std::int32_t index) {
  if (index < 0 || index >= HOTKEY_COUNT) return;
  NewGameFrame* frame = nullptr;
  for (Sheet* s = sheet; s != nullptr && frame == nullptr; s = s->parent) frame = dynamic_cast<NewGameFrame*>(s);
  NewGameChoiceTab* tab = frame != nullptr ? OpenChoiceTab(frame) : nullptr;
  if (tab != nullptr && tab->editing != nullptr && tab->events != nullptr) {
    const EventEntry& e = tab->events->entries[index];
    if (e.handler != nullptr) e.handler(tab, e.parameter);
    return;
  }
  const EventEntry& e = DefaultEventTable().entries[index];
  if (e.handler != nullptr) e.handler(sheet, e.parameter);
}

void PassTypingToNameTab(Sheet* sheet) {
  CopyEventTable(sheet, 0);
  for (int index : kTypingEvents) SetEventHandler(sheet, index, TypeIntoNameTab, index);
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

}  // namespace

NewGamePage::NewGamePage(ScreenXY position, WindowNode* parent, std::uint8_t* stateByte)
    : HotSpotPage(position, parent, stateByte, MissionRec.U16(MR_PICTURE_NEWGAMEPAGE)) {}

Sheet* MakeNewGamePage(ScreenXY position, WindowNode* window, std::uint8_t* state) {
  auto* page = new (std::nothrow) NewGamePage(position, window, state);
  if (page == nullptr) return nullptr;
  for (const PageButton& b : kButtons) AddHotSpot(page, true, b.x, b.y, b.w, b.h, b.code, b.options);
  PassTypingToNameTab(page);
  return page;
}

NewGameFrame::NewGameFrame() {
  state = NEWGAME_OPENING;
  background = MissionRec.U16(MR_PICTURE_NEWGAMEFRAME);
  childClosed = NewGameFlow;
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
  name->draw = DrawPilotNameBox;
  AddSheetItem(f, PLACE_DRAWN, name);
  sw->draw = SwitchNewGameTab;
  AddSheetItem(f, PLACE_EVERY_FRAME, sw);
  f->switcher = sw;
  PassTypingToNameTab(f);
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
  ReplaceClosedTab(f, closing);
}

void SwitchNewGameTab(Sheet* frame, SheetItem* item) {
  NewGameFrame* f = AsFrame(frame);
  AttachWaitingPage(f);
  StepTabSlot(f, item, NewGameTabBuilder(f->state), NEWGAME_NONE, f->slideWindow, false, true, AttachDebriefTab,
              CloseDebriefTabNow);
}
