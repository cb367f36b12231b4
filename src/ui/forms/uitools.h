// Ready-made parts built on the forms layer: list boxes with their scroll
// bar, the message box, the notice, the pop-ups, the sliding panel step and
// in-place text entry.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/forms/forms.h"

struct ListBox;

struct ListRow : SheetItem {
  std::int32_t value = 0;
  void* userData = nullptr;
  ListBox* list = nullptr;
};

// Up arrow, page-up zone, thumb, page-down zone, down arrow.
struct ScrollItem : SheetItem {
  std::int32_t step = 0;
  ListBox* list = nullptr;
};
// What a scroll part does: 0 the thumb, -1 and +1 the arrows, minus and plus
// the list's page step the zones before and after the thumb.
inline std::int32_t ScrollPartStep(const SheetItem* part) { return static_cast<const ScrollItem*>(part)->step; }

// The screen allocates it with its first-row rectangle, its row step and the
// row callbacks set; MakeListBox adds it to the sheet, which then owns it.
struct ListBox : SheetItem {
  std::int32_t count = 0;
  void* userData = nullptr;
  std::int16_t stepX = 0, stepY = 0;
  std::int32_t rowsShown = 0;
  std::int32_t first = 0;
  std::int32_t current = 0;
  std::int32_t pageStep = 1;
  std::vector<ListRow*> rows;  // row k shows value first + k
  ScrollItem* scroll[5] = {};
  // The screen's row draw callbacks (the list's own become the bar's look).
  ItemCallback rowDraw = nullptr;
  ItemCallback rowDrawSelected = nullptr;
  // The bar's look when the screen gives one before MakeListBox: called for
  // each scroll part, which tells its step (ScrollPartStep). Without them the
  // parts repaint the background, highlighted when selected.
  ItemCallback partDraw = nullptr;
  ItemCallback partDrawSelected = nullptr;
};

ListBox* MakeListBox(ListBox* list, Sheet* sheet, std::int32_t count, void* userData, std::int32_t rowsWanted,
                     std::int32_t firstWanted, std::int32_t current);
bool IsCurrentListRow(Sheet* sheet, SheetItem* row);
void UpdateScrollBar(Sheet* sheet, ListBox* list);
// One step of the arrows (+-1) or page zones (+-page).
void ScrollListBox(Sheet* sheet, ListBox* list, std::int32_t step);

// A sheet with its own window (message box, pop-ups).
struct DialogSheet : Sheet {
  ~DialogSheet() override;
  WindowNode ownWindow{};
  bool hasOwnWindow = false;
  std::uint8_t* result = nullptr;
};

// A text shown by the text system.
struct TextItem : SheetItem {
  UITextRef text = 0;
  FileNum font = 0;
  std::uint8_t colour = 0;
  std::uint16_t layoutFlags = 0;
};

inline constexpr std::int16_t DIALOG_WIDTH = 12080;
inline constexpr std::int16_t DIALOG_HEIGHT = 5520;

Sheet* MakeMessageBox(ScreenXY position, WindowNode* window, std::uint8_t* result, UITextRef text,
                      std::uint16_t background, std::uint8_t colour);
Sheet* MakeNoticeSheet(WindowNode* window, UITextRef text);
inline Sheet* MakeNoticeSheet(ScreenXY, WindowNode* window, UITextRef text, std::int32_t) {
  return MakeNoticeSheet(window, text);
}
Sheet* MakePopupSheet(ScreenXY position, WindowNode* window);
// The text pop-up's body is element `length` of list 0x2100, the value
// pop-up's element `value` of list 0x2500.
inline constexpr TextRef POPUP_TEXTLIST = 0x2100;
inline constexpr TextRef POPUP_VALUELIST = 0x2500;
Sheet* MakeTextPopupSheet(ScreenXY position, WindowNode* window, std::int32_t length);
Sheet* MakeValuePopupSheet(ScreenXY position, WindowNode* window, std::int32_t value);

// One frame of a sliding panel: position 0 .. box height opens it, a
// negative position closes it; the panel is closed (message 7) and the open
// flag cleared once it is in and every display buffer has seen it go. The
// panel's items are placed in the sheet's coordinates, or with originAtBox
// from the box's top-left corner.
void SlidePanelStep(Sheet* sheet, SheetItem* box, WindowNode& panelWindow, std::int32_t& position, Sheet* panel,
                    std::uint8_t& openFlag, bool extra, bool originAtBox = false);
// The names other screens use for the same step.
inline void SlideTab(Sheet* frame, SheetItem* box, WindowNode& w, std::int32_t& position, Sheet* tab,
                     std::uint8_t& state, bool extra, bool originAtBox = false) {
  SlidePanelStep(frame, box, w, position, tab, state, extra, originAtBox);
}
// One frame of a frame's tab slot, from its every-frame switcher item. The
// frame F keeps `tab`, `pendingTabBuilder`, `slideCounter` and `state`;
// attach(f, builder) builds and attaches a tab (false: try again next frame)
// and closeNow(f) closes the current one at once. The tab of `next` (the
// state's tab, none for a state without one) opens when the slot is free and
// the state becomes `idle`; over an open tab the latest request waits while
// the old tab slides out, so that this step repeats until it has gone.
template <class F, class Attach, class CloseNow>
void StepTabSlot(F* f, SheetItem* item, SheetBuilder next, std::uint8_t idle, WindowNode& w, bool extra,
                 bool originAtBox, Attach attach, CloseNow closeNow) {
  if (next != nullptr) {
    if (f->tab == nullptr) {
      f->slideCounter = 0;
      f->pendingTabBuilder = nullptr;  // this request is the latest
      if (attach(f, next)) f->state = idle;
    } else {
      f->pendingTabBuilder = next;
      if (f->slideCounter > 0) {
        f->slideCounter = -f->slideCounter;
      } else if (f->slideCounter == 0) {
        f->state = idle;
        closeNow(f);
        return;
      }
    }
  } else if (f->tab == nullptr && f->pendingTabBuilder != nullptr) {
    // The tab that replaces one that has gone.
    if (attach(f, f->pendingTabBuilder)) f->pendingTabBuilder = nullptr;
  }
  Sheet* t = f->tab;
  if (t == nullptr) return;
  const std::int32_t before = f->slideCounter;
  SlideTab(f, item, w, f->slideCounter, t, f->state, extra, originAtBox);
  if (before < 0 && f->slideCounter == 0 && f->tab == t) {
    // The slide has run out and asked for the tab's close: applied at once.
    closeNow(f);
  }
}
inline void MakeTextView(Sheet* frame, SheetItem* box, WindowNode& w, std::int32_t& position, Sheet* tab,
                         std::uint8_t& state, bool extra) {
  SlidePanelStep(frame, box, w, position, tab, state, extra);
}

// A text field: the cursor mark 0x7F stands in the text while editing.
inline constexpr char TEXT_CURSOR_MARK = 0x7F;
struct TextField : SheetItem {
  std::int16_t cursor = -1;  // -1 while not editing
  char* text = nullptr;
  std::int16_t size = 0;    // bytes of the buffer, the terminator included
  std::int16_t length = 0;  // characters, the mark included
};
TextField* MakeTextField(TextField* field, char* buffer, std::int16_t size);
void BeginTextEntry(Sheet* sheet, TextField* field);
char* EndTextEntry(Sheet* sheet, TextField* field);
// The field's lose-focus callback: ends the entry.
void FinishTextEntry(Sheet* sheet, SheetItem* field);
void DrawTextField(Sheet* sheet, SheetItem* field);

inline std::uint32_t CombineFlags(std::uint32_t a, std::uint32_t b) { return a | b; }
inline std::uint32_t AsValue(std::uint32_t a) { return a; }

void ResetUIToolsForTests();
