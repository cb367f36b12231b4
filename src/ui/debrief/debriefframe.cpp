/*
 * Keeps a frame's two children, a page and a tab, in step with its state byte. The switcher's draw
 * callback attaches a page left waiting, then hands the tab work to StepTabSlot with the attach
 * and close functions defined here. The child-closed notice runs the other way: it clears the
 * pointer to the closing child, then reopens the page, runs the frame's code action or attaches
 * the tab that was asked for. SetUpDebriefFrame must supply the builders and the action before
 * these paths have anything to build or run.
 */
#include "ui/debrief/debriefframe.h"

#include <new>

#include "general/gamestate.h"
#include "ui/debrief/afterflight.h"
#include "ui/career/uigen.h"
#include "ui/forms/uitools.h"

namespace {

constexpr std::uint16_t kPrintName = 0x8054;
constexpr int kRedrawParent = 7;

DebriefFrame* AsFrame(Sheet* sheet) { return static_cast<DebriefFrame*>(sheet); }

}  // namespace

DebriefFrame::DebriefFrame() {
  if (Screen != nullptr) window = Screen;
  childClosed = DebriefFrameChildClosed;
}

DebriefFrame::~DebriefFrame() {
  // Cleared before the children are destroyed: the notice would otherwise see the page close and
  // build a new one into a dying frame.
  childClosed = nullptr;
  pendingTabBuilder = nullptr;
  // A waiting page was never attached, so destroying the child sheets does not reach it and the
  // frame deletes it itself.
  delete waitingPage;
  waitingPage = nullptr;
  DestroyChildSheets(this);
  tab = page = nullptr;
  FreeWindow(slideWindow);
}

void SetUpDebriefFrame(DebriefFrame* frame, std::uint16_t picture, SheetBuilder tabFactory, PageBuilder pageBuilder,
                       FrameCodeAction codeAction) {
  frame->background = picture;
  frame->tabFactory = tabFactory;
  frame->pageBuilder = pageBuilder;
  frame->codeAction = codeAction;
  frame->childClosed = DebriefFrameChildClosed;
}

bool AttachToDebriefFrame(DebriefFrame* frame, Sheet* child) {
  return frame->child != nullptr ? NextChildSheet(frame, child) : ChildSheet(frame, child);
}

bool AttachDebriefTab(DebriefFrame* f, SheetBuilder builder) {
  Sheet* t = builder();
  // No tab counts as done, so the caller does not ask again; false is kept for a failed attach,
  // where the built tab is deleted and a retry builds a new one.
  if (t == nullptr) return true;
  if (!AttachToDebriefFrame(f, t)) {
    delete t;
    return false;
  }
  f->tab = t;
  f->tabBuilder = builder;
  f->slideCounter = 0;
  return true;
}

void CloseDebriefTabNow(DebriefFrame* f) {
  Sheet* t = f->tab;
  if (t == nullptr) return;
  f->tab = nullptr;
  f->tabBuilder = nullptr;
  // The message goes out while the sheet still exists; the notice that follows finds `tab` already
  // empty and ignores the closing sheet.
  SheetItemMessage(t, kRedrawParent);
  DestroySheet(t);
}

void AttachWaitingPage(DebriefFrame* f) {
  if (Sheet* waiting = f->waitingPage) {
    if (AttachToDebriefFrame(f, waiting)) {
      f->waitingPage = nullptr;
      f->page = waiting;
    }
  }
}

void OpenDebriefPage(DebriefFrame* f) {
  if (f->pageBuilder == nullptr) return;
  AttachDebriefPage(f, f->pageBuilder(DEBRIEF_PAGE_POSITION, f->window, &f->state));
}

void AttachDebriefPage(DebriefFrame* f, Sheet* page) {
  if (page == nullptr) return;
  if (AttachToDebriefFrame(f, page)) {
    f->page = page;
  } else {
    // Only one page can wait, so a newer one takes the place of the older, which the frame still
    // owns.
    delete f->waitingPage;
    f->waitingPage = page;
  }
}

SheetItem* AddDebriefSwitcher(DebriefFrame* frame, ItemCallback draw) {
  auto* sw =
      new (std::nothrow) SheetItem(DEBRIEF_TAB_AREA[0], DEBRIEF_TAB_AREA[1], DEBRIEF_TAB_AREA[2], DEBRIEF_TAB_AREA[3]);
  if (sw == nullptr) return nullptr;
  sw->draw = draw != nullptr ? draw : DrawDebriefSwitcher;
  return AddSheetItem(frame, PLACE_EVERY_FRAME | PLACE_DRAWN, sw);
}

SheetItem* AddDebriefButtonFace(DebriefFrame* frame) {
  auto* face = new (std::nothrow)
      SheetItem(DEBRIEF_BUTTON_FACE[0], DEBRIEF_BUTTON_FACE[1], DEBRIEF_BUTTON_FACE[2], DEBRIEF_BUTTON_FACE[3]);
  if (face == nullptr) return nullptr;
  face->draw = DrawItemPlain;
  face->drawSelected = DrawItemPlain;
  return AddSheetItem(frame, PLACE_DRAWN, face);
}

SheetItem* AddDebriefNameBox(DebriefFrame* frame, const std::int16_t rect[4]) {
  auto* box = new (std::nothrow) SheetItem(rect[0], rect[1], rect[2], rect[3]);
  if (box == nullptr) return nullptr;
  box->draw = DrawPilotNameBox;
  return AddSheetItem(frame, PLACE_DRAWN, box);
}

void DrawDebriefSwitcher(Sheet* frame, SheetItem* item) {
  DebriefFrame* f = AsFrame(frame);
  AttachWaitingPage(f);
  // Only state 6 passes a builder on; with 5, for example, the step gets none and just moves the
  // tab already there.
  const SheetBuilder next = f->state == FRAME_SHOW_PAGE ? f->tabFactory : nullptr;
  StepTabSlot(f, item, next, FRAME_IDLE, f->slideWindow, true, true, AttachDebriefTab, CloseDebriefTabNow);
}

void ReplaceClosedTab(DebriefFrame* f, Sheet* closing) {
  if (closing == nullptr || closing != f->tab) return;
  f->tab = nullptr;
  f->tabBuilder = nullptr;
  if (SheetBuilder next = f->pendingTabBuilder) {
    // When the attach fails the pending builder stays set, so the request is not lost.
    if (AttachDebriefTab(f, next)) f->pendingTabBuilder = nullptr;
  }
}

void DebriefFrameChildClosed(Sheet* frame, Sheet* closing) {
  DebriefFrame* f = AsFrame(frame);
  // Without this check a null sheet would match an empty page slot and set off the code action.
  if (closing == nullptr) return;
  if (closing == f->page) {
    // Emptied before the reopening, which may store the new page in the same field.
    f->page = nullptr;
    if (f->state == FRAME_SHOW_PAGE) {
      OpenDebriefPage(f);
    } else if (f->codeAction != nullptr && !f->codeAction(f, f->state)) {
      // The frame may no longer exist here, so nothing after this may touch it.
      return;  // the frame has been replaced
    }
  }
  ReplaceClosedTab(f, closing);
}

HotSpotPage* NewDebriefPage(ScreenXY position, WindowNode* parent, std::uint8_t* state, std::uint16_t picture) {
  auto* page = new (std::nothrow) HotSpotPage(position, parent, state, picture);
  if (page == nullptr) return nullptr;
  page->parentClosed = CloseTabWithParent;
  return page;
}

Sheet* NewDebriefTab(std::uint16_t picture) {
  auto* tab = new (std::nothrow) Sheet;
  if (tab == nullptr) return nullptr;
  tab->background = picture;
  tab->parentClosed = CloseTabWithParent;
  return tab;
}

void DrawPilotNameBox(Sheet* frame, SheetItem* item) {
  RestoreItemBackground(frame, item);
  SetModeColours(frame);
  PrintOutsideText(frame, item->x, item->y, item->width, item->height, kPrintName,
                   reinterpret_cast<const char*>(MissionRec.bytes + MR_PLAYERNAME), MR_PLAYERNAME_SIZE);
}

std::uint16_t RecordPicture(int offset) { return PictureIfPresent(MissionRec.U16(offset)); }
