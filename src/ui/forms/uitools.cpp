/*
 * Builds the ready-made parts of forms: list boxes with scroll bars, dialogs and popups, panels
 * that slide into view, and text fields. The maker functions create items, hook callbacks into
 * them and add them to a sheet, and user input then comes back through those callbacks. A list box
 * holds the state, while its rows and bar parts point back to it and are reused as it scrolls. A
 * text field edits its buffer in place, between BeginTextEntry and EndTextEntry, by swapping the
 * sheet's key handlers. Sliding panels advance by one step per call, and a negative position means
 * closing.
 */
#include "ui/forms/uitools.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "general/gameclock.h"
#include "general/winerror.h"
#include "text/textbuild.h"
#include "text/textref.h"

#define LISTBOX_PATH "C:ui\\uitools"

namespace {

// One size serves as the bar's thickness, the length of an arrow and of the thumb, and the least
// length of the track between the arrows.
constexpr std::int16_t BAR = 560;

// A press on the thumb sets this pair. ThumbDrag compares the sheet as well, so a drag on another
// sheet does not move this list.
ListBox* draggedList = nullptr;
Sheet* draggedSheet = nullptr;
// Closing panels count the last display buffers down before they go.
std::map<const Sheet*, int> closingCountdown;

// Row callbacks forward to the list's.
void RowDraw(Sheet* s, SheetItem* it) {
  ListRow* r = static_cast<ListRow*>(it);
  if (r->list->rowDraw) r->list->rowDraw(s, r);
}
void RowDrawSelected(Sheet* s, SheetItem* it) {
  ListRow* r = static_cast<ListRow*>(it);
  if (r->list->rowDrawSelected) r->list->rowDrawSelected(s, r);
}
void RowActivate(Sheet* s, SheetItem* it) {
  ListRow* r = static_cast<ListRow*>(it);
  if (r->list->activate) r->list->activate(s, r);
}
void RowAlt(Sheet* s, SheetItem* it) {
  ListRow* r = static_cast<ListRow*>(it);
  if (r->list->altAction) r->list->altAction(s, r);
}
void RowLoseFocus(Sheet* s, SheetItem* it) {
  ListRow* r = static_cast<ListRow*>(it);
  if (r->list->loseFocus) r->list->loseFocus(s, r);
}
// Moves the list's current value to the row that gains the focus. The list's own callback runs
// after the change, so it sees the new value, and its answer is passed on; without a callback the
// answer is 1.
int RowGainFocus(Sheet* s, SheetItem* it) {
  ListRow* r = static_cast<ListRow*>(it);
  ListBox* l = r->list;
  std::int32_t k = l->current - l->first;
  // The old current value must stand in a shown row, since k indexes the rows. Code that moves
  // first or current has to keep first <= current < first + rowsShown.
  ASSERT_FATAL(k >= 0 && k < l->rowsShown, LISTBOX_PATH);
  SheetItemMessage(s, 1, l->rows[static_cast<std::size_t>(k)]);
  l->current = r->value;
  int answer = l->gainFocus ? l->gainFocus(s, r) : 1;
  UpdateScrollBar(s, l);
  return answer;
}

void ScrollDraw(Sheet* s, SheetItem* it) {
  ScrollItem* b = static_cast<ScrollItem*>(it);
  if (b->list->draw) b->list->draw(s, b);
}
void ScrollDrawSelected(Sheet* s, SheetItem* it) {
  ScrollItem* b = static_cast<ScrollItem*>(it);
  if (b->list->drawSelected) b->list->drawSelected(s, b);
}

// Scrolling creates no rows: the same items take consecutive values from first on, and each gets
// message 1 because its content has changed.
void RefreshRows(Sheet* s, ListBox* l) {
  for (std::size_t k = 0; k < l->rows.size(); ++k) {
    l->rows[k]->value = l->first + static_cast<std::int32_t>(k);
    SheetItemMessage(s, 1, l->rows[k]);
  }
}

bool Vertical(const ListBox* l) { return l->stepY != 0; }
// The bar between its arrows: start and length along it.
std::int32_t BarStart(const ListBox* l) { return (Vertical(l) ? l->y : l->x) + BAR; }
// Along the rows from the first row's edge to the last row's; a list that
// shows no row (a slider) has its bar along its own rectangle.
std::int32_t BarLength(const ListBox* l) {
  const std::int32_t rows = std::max<std::int32_t>(l->rowsShown, 1);
  std::int32_t total = Vertical(l) ? (rows - 1) * l->stepY + l->height : (rows - 1) * l->stepX + l->width;
  return std::max<std::int32_t>(total - 2 * BAR, BAR);
}

// Turns the mouse place into a value in proportion to the track. On a track of 880 with 20 values,
// place 440 gives 440 * 20 / 880 = 10. The product is taken in 64 bits so that long lists cannot
// overflow it, and the clamp takes care of a mouse beyond either end.
void ThumbTo(Sheet* s, ListBox* l) {
  if (l->count <= 0) return;
  const ScreenXY p = KeyTests.lastkeymousexy;
  std::int32_t place = (Vertical(l) ? p.y : p.x) - BarStart(l);
  std::int32_t value = static_cast<std::int32_t>(static_cast<std::int64_t>(place) * l->count / BarLength(l));
  value = std::clamp<std::int32_t>(value, 0, l->count - 1);
  const std::int32_t old = l->current;
  l->current = value;
  UpdateScrollBar(s, l);
  if (value == old) return;
  // A slider has no rows to refresh, but first must follow current because ScrollListBox writes
  // both together.
  if (l->rowsShown == 0) {
    l->first = value;
    return;
  }
  // Puts the value near the middle of the box: value 10 with 5 rows of 20 gives first 8, so rows 8
  // to 12. The upper bound cannot be negative, because a list with rows has a bar only when it has
  // more values than rows.
  std::int32_t first = std::clamp<std::int32_t>(value - l->rowsShown / 2, 0, l->count - l->rowsShown);
  // The view stands still, so two rows change their look: the one that was current and the one
  // that is now. Both indexes are in range as long as the old value was in view.
  if (first == l->first) {
    SheetItemMessage(s, 1, l->rows[static_cast<std::size_t>(old - first)]);
    SheetItemMessage(s, 1, l->rows[static_cast<std::size_t>(value - first)]);
  } else {
    l->first = first;
    RefreshRows(s, l);
  }
}

void ThumbDrag(Sheet* s) {
  if (draggedList != nullptr && draggedSheet == s) ThumbTo(s, draggedList);
}

void ScrollActivate(Sheet* s, SheetItem* it) {
  ScrollItem* b = static_cast<ScrollItem*>(it);
  // Step 0 marks the thumb. It jumps to the mouse at once and then follows it through the sheet's
  // drag callback; the other four parts scroll by their step.
  if (b->step == 0) {
    ThumbTo(s, b->list);
    draggedList = b->list;
    draggedSheet = s;
    s->drag = ThumbDrag;
  } else {
    ScrollListBox(s, b->list, b->step);
  }
}

}  // namespace

// The caller sets the list's place, steps, flags and callbacks beforehand, because they are read
// here to lay out the rows and the bar. Count, first and current are brought into range, so a
// caller may pass wishes that do not fit.
ListBox* MakeListBox(ListBox* l, Sheet* sheet, std::int32_t count, void* userData, std::int32_t rowsWanted,
                     std::int32_t firstWanted, std::int32_t current) {
  AddSheetItem(sheet, PLACE_OWNED, static_cast<SheetItem*>(l));
  l->count = count;
  l->userData = userData;
  std::int32_t rows = std::min(rowsWanted, count);
  if (rows < 0) rows = 0;
  // A page keeps one row of the old view in sight. With fewer than three rows the page depends on
  // the count instead: 2 up to 10 values, 5 up to 50, and a tenth above that, so 200 values give
  // 20.
  if (rows >= 3) {
    l->pageStep = rows - 1;
  } else {
    l->pageStep = count > 50 ? count / 10 : count <= 10 ? 2 : 5;
  }
  // A zero size takes the row step and shows no rows (a slider).
  if (l->width == 0 || l->height == 0) {
    if (l->width == 0) l->width = l->stepX;
    if (l->height == 0) l->height = l->stepY;
    rows = 0;
  }
  l->rowsShown = rows;
  current = std::clamp<std::int32_t>(current, 0, std::max(count - 1, 0));
  l->current = current;
  // Where the wanted view misses the current value, it is moved to leave one neighbour visible.
  // With 5 rows, first 0 and current 10, first becomes 10 - 5 + 2 = 7, showing 7 to 11. If the
  // list has just 11 values, the last clamp brings first back to 6.
  std::int32_t first = firstWanted;
  if (current < first) first = current - 1;
  if (first < 0) first = 0;
  if (rows > 0 && current > first + rows - 1) first = current - rows + 2;
  // The current value always stands in a row (with one row, the rule above
  // would put it past the box), and the last row never shows a value past
  // the list. A list without rows keeps its current value as its first.
  if (rows > 0) {
    first = std::clamp<std::int32_t>(first, current - rows + 1, current);
  } else {
    first = current;
  }
  first = std::clamp<std::int32_t>(first, 0, std::max(count - rows, 0));
  l->first = first;
  // The callbacks the caller put into draw and drawSelected are meant for rows. They must be saved
  // before the bar code below replaces them with those for the bar's parts.
  l->rowDraw = l->draw;
  l->rowDrawSelected = l->drawSelected;
  for (std::int32_t k = 0; k < rows; ++k) {
    ListRow* r = new ListRow;
    r->x = static_cast<std::int16_t>(l->x + k * l->stepX);
    r->y = static_cast<std::int16_t>(l->y + k * l->stepY);
    // The width is cut to a multiple of 40, less one: 1010 becomes 1000 and then 999.
    r->width = static_cast<std::int16_t>(l->width / 40 * 40 - 1);
    r->height = l->height;
    // Bits 11 to 14 come from the list, the lower bits stay the row's own, and bit 15 is cleared.
    r->flags = static_cast<std::uint16_t>((r->flags & 0x07FF) | (l->flags & 0x7800));
    r->value = first + k;
    r->userData = userData;
    r->list = l;
    r->draw = RowDraw;
    r->drawSelected = RowDrawSelected;
    r->activate = RowActivate;
    r->altAction = RowAlt;
    r->gainFocus = RowGainFocus;
    r->loseFocus = RowLoseFocus;
    l->rows.push_back(r);
    AddSheetItem(sheet, PLACE_DRAWN | PLACE_FOCUSABLE, static_cast<SheetItem*>(r));
  }
  // A list that shows no row (a slider) is all bar.
  if (rows < count || rows == 0) {
    l->draw = l->partDraw != nullptr ? l->partDraw : RestoreItemBackground;
    l->drawSelected = l->partDrawSelected != nullptr ? l->partDrawSelected : DrawItemPlain;
    // The order matters: UpdateScrollBar takes 1, 2 and 3 as the page area before the thumb, the
    // thumb, and the page area after it, while 0 and 4 are the arrows placed below.
    const std::int32_t steps[5] = {-1, -l->pageStep, 0, l->pageStep, 1};
    for (int i = 0; i < 5; ++i) {
      ScrollItem* b = new ScrollItem;
      b->step = steps[i];
      b->list = l;
      b->draw = ScrollDraw;
      b->drawSelected = ScrollDrawSelected;
      b->activate = ScrollActivate;
      if (Vertical(l)) {
        b->x = static_cast<std::int16_t>(l->x + l->width);
        b->width = BAR;
      } else {
        b->y = static_cast<std::int16_t>(l->y + l->height);
        b->height = BAR;
      }
      l->scroll[i] = b;
      AddSheetItem(sheet, PLACE_DRAWN | PLACE_FOCUSABLE, static_cast<SheetItem*>(b));
    }
    // The arrows stand at the two ends.
    const std::int32_t start = BarStart(l) - BAR, end = BarStart(l) + BarLength(l);
    if (Vertical(l)) {
      l->scroll[0]->y = static_cast<std::int16_t>(start);
      l->scroll[0]->height = BAR;
      l->scroll[4]->y = static_cast<std::int16_t>(end);
      l->scroll[4]->height = BAR;
    } else {
      l->scroll[0]->x = static_cast<std::int16_t>(start);
      l->scroll[0]->width = BAR;
      l->scroll[4]->x = static_cast<std::int16_t>(end);
      l->scroll[4]->width = BAR;
    }
  }
  UpdateScrollBar(sheet, l);
  return l;
}

// The item must be a ListRow, as the cast is not checked.
bool IsCurrentListRow(Sheet*, SheetItem* it) {
  ListRow* r = static_cast<ListRow*>(it);
  return r->value == r->list->current;
}

// Places the thumb and the two page areas around it so that they fill the track. On a track of 880
// with 20 values and current 10, the thumb may travel 320: 320 * 10 / 19 = 168, cut to 160 with
// unit 40. The page areas then cover 0 to 160 and 720 to 880.
void UpdateScrollBar(Sheet* sheet, ListBox* l) {
  // No thumb means that all values fit into the rows and no bar was made, so callers need not
  // check.
  if (l->scroll[2] == nullptr) return;
  const std::int32_t start = BarStart(l), length = BarLength(l);
  std::int32_t pos = 0;
  // A list of one value or none leaves the thumb at the start, which also avoids dividing by zero.
  if (l->count > 1)
    pos = static_cast<std::int32_t>(static_cast<std::int64_t>(length - BAR) * l->current / (l->count - 1));
  std::int32_t unit = 40;
  if (sheet->window != nullptr) {
    std::int32_t u = Vertical(l) ? sheet->window->unitsY : sheet->window->unitsX;
    if (u > 0) unit = u;
  }
  pos -= pos % unit;
  ScrollItem* up = l->scroll[1];
  ScrollItem* thumb = l->scroll[2];
  ScrollItem* down = l->scroll[3];
  auto place = [&](ScrollItem* b, std::int32_t from, std::int32_t to) {
    if (Vertical(l)) {
      b->y = static_cast<std::int16_t>(from);
      b->height = static_cast<std::int16_t>(to - from);
    } else {
      b->x = static_cast<std::int16_t>(from);
      b->width = static_cast<std::int16_t>(to - from);
    }
    SheetItemMessage(sheet, 1, b);
  };
  place(up, start, start + pos);
  place(thumb, start + pos, start + pos + BAR);
  place(down, start + pos + BAR, start + length);
}

// Moves the view by step and leaves the current value alone while it stays in view. When the view
// hits an end, the current value moves instead: with 5 rows of 20, first 15 and current 17, a step
// of 1 keeps first at 15 and makes current 18.
void ScrollListBox(Sheet* sheet, ListBox* l, std::int32_t step) {
  const std::int32_t rows = l->rowsShown, oldFirst = l->first;
  if (rows == 0) {
    // A slider: the step moves the value alone.
    if (l->count <= 0) return;
    l->current = l->first = std::clamp<std::int32_t>(l->current + step, 0, l->count - 1);
    UpdateScrollBar(sheet, l);
    return;
  }
  l->first += step;
  if (l->first < 0) {
    l->first = 0;
    if (l->current < oldFirst + rows) {
      l->current += step;
    } else {
      l->current = rows - 1;
    }
  }
  if (l->first > l->count - rows) {
    l->first = l->count - rows;
    if (l->current < l->first) {
      l->current = l->first;
    } else {
      l->current = std::min(l->current + step, l->count - 1);
    }
  }
  // Pulls a value that has left the view to the nearest shown row, which keeps the rule
  // RowGainFocus asserts. It must come before the rows are refreshed, so that they draw with the
  // final value.
  l->current = std::clamp(l->current, l->first, l->first + rows - 1);
  RefreshRows(sheet, l);
  UpdateScrollBar(sheet, l);
}

// ---------------------------------------------------------------------------
// Dialogs.
DialogSheet::~DialogSheet() {
  // Only a window made by MakeDialog is freed here; the parent window passed to it stays with the
  // caller. The window pointer may point at ownWindow, so it is cleared along with it.
  if (hasOwnWindow) FreeWindow(ownWindow);
  window = nullptr;
}

namespace {

void DrawText(Sheet* s, SheetItem* it) {
  TextItem* t = static_cast<TextItem*>(it);
  if (CurrentFormsHooks().printText && s->window != nullptr)
    CurrentFormsHooks().printText(*s->window, t->x, t->y, t->width, t->height, t->layoutFlags, t->text, t->font,
                                  t->colour);
}

TextItem* AddText(Sheet* s, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, UITextRef text,
                  FileNum font, std::uint8_t colour, std::uint16_t layout) {
  // Printing frees a temporary string, and an item is drawn again and again:
  // such a text moves to the sheet's permanent page, freed when the sheet closes.
  if (TextPageOf(text) == TEXTPAGE_BUILD) text = AllocPermText(TEXTSYSTEM, text, s->textPage);
  TextItem* t = SetItemDraw(SheetItemInit(new TextItem, x, y, w, h), DrawText);
  t->text = text, t->font = font, t->colour = colour, t->layoutFlags = layout;
  return AddSheetItem(s, PLACE_DRAWN, t);
}

// On backgrounds 25970 to 25972 the selected button is a flat fill of 240 over the restored
// background; elsewhere it uses the plain drawing.
void ButtonSelected(Sheet* s, SheetItem* it) {
  if (s->background >= 25970 && s->background <= 25972) {
    RestoreItemBackground(s, it);
    FillItem(s, it, 240);
  } else {
    DrawItemPlain(s, it);
  }
}

// Unselected buttons draw just the background, so whatever the sheet's picture shows at that place
// is the button's look.
SheetItem* AddButton(Sheet* s, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, ItemCallback act,
                     int placement) {
  SheetItem* b = SetItemActivate(
      SetItemDrawSelected(SetItemDraw(SheetItemInit(new SheetItem, x, y, w, h), RestoreItemBackground), ButtonSelected),
      act);
  return AddSheetItem(s, placement, b);
}

// Needs a DialogSheet. The answer is stored before the sheet closes, and the dialog is not touched
// afterwards. A null result just closes the box.
void Answer(Sheet* s, std::uint8_t value) {
  DialogSheet* d = static_cast<DialogSheet*>(s);
  if (d->result != nullptr) *d->result = value;
  CloseSheet(s, 7);
}
void AnswerYes(Sheet* s, SheetItem*) { Answer(s, 1); }
void AnswerNo(Sheet* s, SheetItem*) { Answer(s, 0); }
void CloseWith7(Sheet* s, SheetItem*) { CloseSheet(s, 7); }
void CloseWith8(Sheet* s, SheetItem*) { CloseSheet(s, 8); }

DialogSheet* MakeDialog(ScreenXY pos, WindowNode* window, std::uint16_t background) {
  DialogSheet* d = new DialogSheet;
  d->background = background;
  if (window != nullptr) {
    // The box's items are laid out from its own top-left corner.
    MakeCornerWindow(d->ownWindow, *window, LogicalRect{pos.x, DIALOG_WIDTH, pos.y, DIALOG_HEIGHT});
    d->hasOwnWindow = true;
    d->window = &d->ownWindow;
  }
  return d;
}

void DrawNoticeFrame(Sheet* s, SheetItem* it) {
  FillItem(s, it, 5);
  DrawItemFrame(s, it, 8);
  // A temporary item that serves as a rectangle for the inner frame, 80 in from each side; it is
  // never added to the sheet.
  SheetItem inner(static_cast<std::int16_t>(it->x + 80), static_cast<std::int16_t>(it->y + 80),
                  static_cast<std::int16_t>(it->width - 160), static_cast<std::int16_t>(it->height - 160));
  DrawItemFrame(s, &inner, 8);
}

// The body is 9600 wide from 160 and so ends at 9760, left of the closing button at 10360.
Sheet* MakePopupCommon(ScreenXY pos, WindowNode* window, std::uint16_t picture, UITextRef title, UITextRef body,
                       std::int16_t bodyHeight) {
  DialogSheet* d = MakeDialog(pos, window, picture);
  AddText(d, 0, 120, DIALOG_WIDTH, 2400, title, 0x6608, 0, 0x8010);
  AddText(d, 160, 2400, 9600, bodyHeight, body, 0x6602, 15, 0x800C);
  AddButton(d, 10360, 3480, 1440, 1600, CloseWith7, PLACE_FOCUS);
  return d;
}

}  // namespace

// The result pointer must stay valid until the box closes. Only the two buttons write it, 1 or 0,
// so after any other close it keeps its old value. The button answering 0 is the one placed with
// the focus.
Sheet* MakeMessageBox(ScreenXY position, WindowNode* window, std::uint8_t* result, UITextRef text,
                      std::uint16_t background, std::uint8_t colour) {
  DialogSheet* d = MakeDialog(position, window, background);
  d->result = result;
  AddText(d, 160, 160, DIALOG_WIDTH, DIALOG_HEIGHT, text, 0, colour, 0x800C);
  AddButton(d, 10200, 1960, 1360, 1480, AnswerYes, PLACE_FOCUSABLE);
  AddButton(d, 10200, 3760, 1440, 1280, AnswerNo, PLACE_FOCUS);
  return d;
}

// The box is centred in an area of 25600 by 19200, with 6400 left free at the sides and 4800 above
// and below. An item over the whole area has the focus, so activating any spot closes the notice
// with 8.
Sheet* MakeNoticeSheet(WindowNode* window, UITextRef text) {
  Sheet* s = new Sheet;
  s->window = window;
  AddSheetItem(s, PLACE_DRAWN, SetItemDraw(SheetItemInit(new SheetItem, 6400, 4800, 12800, 9600), DrawNoticeFrame));
  AddText(s, 6400, 4800, 12800, 6400, text, 0x6601, 13, 0x801C);
  AddText(s, 6400, 9600, 12800, 6400, 94, 0x6601, 13, 0x801C);
  SheetItem* all = SetItemActivate(SheetItemInit(new SheetItem, 0, 0, 25600, 19200), CloseWith8);
  AddSheetItem(s, PLACE_FOCUS, all);
  return s;
}

Sheet* MakePopupSheet(ScreenXY position, WindowNode* window) {
  return MakePopupCommon(position, window, 25865, 735, 753, DIALOG_HEIGHT);
}

// The bodies are texts of lists 0x2100 and 0x2500, chosen by the given number.
Sheet* MakeTextPopupSheet(ScreenXY position, WindowNode* window, std::int32_t length) {
  const UITextRef body = TextListRef(TEXTSYSTEM, POPUP_TEXTLIST, length);
  return MakePopupCommon(position, window, 25866, length < 4 ? 734 : 735, body, 3120);
}

Sheet* MakeValuePopupSheet(ScreenXY position, WindowNode* window, std::int32_t value) {
  const UITextRef body = TextListRef(TEXTSYSTEM, POPUP_VALUELIST, value);
  return MakePopupCommon(position, window, 25865, value < 5 ? 734 : 735, body, DIALOG_HEIGHT);
}

// ---------------------------------------------------------------------------
// Sliding panels.
void SlidePanelStep(Sheet* sheet, SheetItem* box, WindowNode& panelWindow, std::int32_t& position, Sheet* panel,
                    std::uint8_t& openFlag, bool extra, bool originAtBox) {
  if (panel == nullptr || sheet->window == nullptr) return;
  const std::uint16_t delta = Clock.frameDelta;
  // Speed follows the frame time: a delta of 2 moves 640, so a box 3000 high is open after five
  // calls. A delta of 8 or more jumps by 12800.
  const std::int32_t step = delta >= 8 ? 12800 : 320 * delta;
  // Shows the lowest part of the box, so the panel rises from its bottom edge. The old window is
  // freed first because a new one is built into the same node at each step.
  auto rebuild = [&](std::int32_t shown) {
    if (shown <= 0) return;
    FreeWindow(panelWindow);
    if (originAtBox) {
      // The panel's items count from the box's top-left corner; the window
      // shows the strip of the box that has come into view.
      WindowNode corner;
      MakeCornerWindow(corner, *sheet->window, LogicalRect{box->x, box->width, box->y, box->height});
      MakeWindow(panelWindow, corner, LogicalRect{0, box->width, box->height - shown, shown}, 1);
      FreeWindow(corner);
    } else {
      MakeWindow(panelWindow, *sheet->window, LogicalRect{box->x, box->width, box->y + box->height - shown, shown}, 1);
    }
    panel->window = &panelWindow;
  };
  if (position >= 0) {
    if (position >= box->height) {
      panel->window = &panelWindow;
      return;
    }
    position = std::min<std::int32_t>(position + step, box->height);
    rebuild(position);
    SheetItemMessage(panel, 4);
    return;
  }
  FormsHooks& h = CurrentFormsHooks();
  const std::int32_t shown = std::min<std::int32_t>(-position, box->height - 1);
  // The strip shown so far gets its background back before the smaller panel is drawn, or the part
  // just given up would keep the old picture.
  if (h.restoreBackground) {
    h.restoreBackground(*sheet, box->x, box->y + box->height - shown, box->width, shown);
    if (extra) h.restoreBackground(*sheet, box->x, box->y + 10240, 2160, 3520);
  }
  position = std::min<std::int32_t>(-shown + step, 0);
  if (position < 0) {
    rebuild(-position);
    SheetItemMessage(panel, 4);
    return;
  }
  // In: each display buffer must lose the panel before it goes.
  auto found = closingCountdown.find(panel);
  // With three buffers the count starts at 2, so two calls wait and the third closes the panel.
  int left = found == closingCountdown.end() ? BufferCount(sheet) - 1 : found->second;
  if (left > 0) {
    closingCountdown[panel] = left - 1;
    // Stays below 0 so that the next call comes back to this branch; 0 would count as opening.
    position = -1;
    return;
  }
  // The map is keyed by address, so the entry must go with the panel, or a later sheet at the same
  // address would inherit its count.
  closingCountdown.erase(panel);
  CloseSheet(panel, 7);
  openFlag = 0;
}

// ---------------------------------------------------------------------------
// Text entry.
namespace {

// The field the sheet is editing: each sheet keeps its own, so that typing on
// a parent never reaches a field of a child that has closed.
TextField* Editing(Sheet* s) { return s != nullptr ? static_cast<TextField*>(s->editing) : nullptr; }

void Changed(Sheet* s) {
  if (Editing(s) != nullptr) SheetItemMessage(s, 1, Editing(s));
}

// While a field is edited, the mark is a real character at text[cursor] and length includes it.
// The move takes the terminator along.
void RemoveMark(TextField* f) {
  if (f->cursor < 0 || f->cursor >= f->length) return;
  std::memmove(f->text + f->cursor, f->text + f->cursor + 1, static_cast<std::size_t>(f->length - f->cursor));
  --f->length;
}
// Needs a spare byte in the buffer. With "ab" and cursor 1 the mark lands between the letters and
// length becomes 3.
void PutMark(TextField* f) {
  std::memmove(f->text + f->cursor + 1, f->text + f->cursor, static_cast<std::size_t>(f->length - f->cursor + 1));
  f->text[f->cursor] = TEXT_CURSOR_MARK;
  ++f->length;
}

// Inserts before the mark. A full buffer loses its last character: size 5 holding a, b, mark, c
// becomes a, b, x, mark. The first test refuses when the mark itself would be the one pushed out.
void InsertChar(Sheet* s, char c) {
  TextField* f = Editing(s);
  if (f == nullptr || f->cursor >= f->size - 2) return;
  const bool full = f->length >= f->size - 1;
  const std::int16_t keep = full ? static_cast<std::int16_t>(f->length - 1) : f->length;
  std::memmove(f->text + f->cursor + 1, f->text + f->cursor, static_cast<std::size_t>(keep - f->cursor));
  f->text[f->cursor] = c;
  if (!full) ++f->length;
  f->text[f->length] = 0;
  ++f->cursor;
  Changed(s);
}

// The mark is taken out before the cursor moves, so the limits apply to the bare text, and
// removing it frees the byte that PutMark needs again.
void EntryRight(Sheet* s, std::int32_t) {
  TextField* f = Editing(s);
  if (f == nullptr) return;
  RemoveMark(f);
  if (f->cursor < f->length) ++f->cursor;
  PutMark(f);
  Changed(s);
}
void EntryLeft(Sheet* s, std::int32_t) {
  TextField* f = Editing(s);
  if (f == nullptr) return;
  RemoveMark(f);
  if (f->cursor > 0) --f->cursor;
  PutMark(f);
  Changed(s);
}
void EntryBackspace(Sheet* s, std::int32_t) {
  TextField* f = Editing(s);
  if (f == nullptr || f->cursor <= 0) return;
  // Pulls the mark, the rest and the terminator over the character before the mark.
  std::memmove(f->text + f->cursor - 1, f->text + f->cursor, static_cast<std::size_t>(f->length - f->cursor + 1));
  --f->cursor;
  --f->length;
  Changed(s);
}
void EntryDelete(Sheet* s, std::int32_t) {
  TextField* f = Editing(s);
  // Nothing follows the mark, so there is nothing to delete.
  if (f == nullptr || f->cursor + 1 >= f->length) return;
  std::memmove(f->text + f->cursor + 1, f->text + f->cursor + 2, static_cast<std::size_t>(f->length - f->cursor - 1));
  --f->length;
  Changed(s);
}
void EntryBlank(Sheet* s, std::int32_t) { InsertChar(s, ' '); }
void EntryChar(Sheet* s, std::int32_t) {
  std::uint16_t c = KeyTests.lastkeyasciicode;
  // Only printable single bytes go into a text: the mark and controls never.
  if (c >= 0x20 && c < 0x7F)
    InsertChar(s, static_cast<char>(c));
  else if (c >= 0xA0 && c <= 0xFF)
    InsertChar(s, static_cast<char>(c));
}
void EntryClear(Sheet* s, std::int32_t) {
  TextField* f = Editing(s);
  if (f == nullptr) return;
  f->text[0] = TEXT_CURSOR_MARK;
  f->text[1] = 0;
  f->length = 1;
  f->cursor = 0;
  Changed(s);
}

}  // namespace

// The field works directly in the caller's buffer, which must outlive it and already hold a text.
// Size counts the terminator, and the last byte is zeroed first so that strlen stops inside the
// buffer.
TextField* MakeTextField(TextField* f, char* buffer, std::int16_t size) {
  f->text = buffer;
  f->size = size;
  if (size > 0) buffer[size - 1] = 0;
  f->length = static_cast<std::int16_t>(std::strlen(buffer));
  f->draw = f->drawSelected = DrawTextField;
  f->loseFocus = FinishTextEntry;
  return f;
}

void BeginTextEntry(Sheet* sheet, TextField* f) {
  // The smallest usable buffer holds one character, the mark and the terminator.
  if (f == nullptr || f->size < 3) return;
  // A negative cursor means the field is not being edited. The text is cut to size - 2 to make
  // room for the mark, so size 5 keeps three characters. A field already in editing skips this, or
  // it would get a second mark.
  if (f->cursor < 0) {
    f->length =
        static_cast<std::int16_t>(std::min<std::size_t>(std::strlen(f->text), static_cast<std::size_t>(f->size - 2)));
    f->text[f->length] = 0;
    f->cursor = f->length;
    PutMark(f);
  }
  sheet->editing = f;
  if (sheet->events == nullptr) CopyEventTable(sheet, 0);
  SetEventHandler(sheet, HOTKEY_RIGHTONEDIT, EntryRight, 0);
  SetEventHandler(sheet, HOTKEY_LEFTONEDIT, EntryLeft, 0);
  SetEventHandler(sheet, HOTKEY_BACKSPACEONEDIT, EntryBackspace, 0);
  SetEventHandler(sheet, HOTKEY_DELETEONEDIT, EntryDelete, 0);
  SetEventHandler(sheet, HOTKEY_SPACEBAR, EntryBlank, 0);
  SetEventHandler(sheet, HOTKEY_ASCIICODE, EntryChar, 0);
  SetEventHandler(sheet, HOTKEY_CANCEL, EntryClear, 0);
  SheetItemMessage(sheet, 1, f);
}

// Takes the mark out, so the returned buffer holds the bare text. The keys get fixed handlers,
// mostly for moving and using the focus, not the ones they had before, so a sheet with its own
// handlers for them must set those again.
char* EndTextEntry(Sheet* sheet, TextField* f) {
  if (sheet->events != nullptr) {
    if (f->cursor >= 0) RemoveMark(f);
    f->cursor = -1;
    SetEventHandler(sheet, HOTKEY_RIGHTONEDIT, NextFocus, 0);
    SetEventHandler(sheet, HOTKEY_LEFTONEDIT, PreviousFocus, 0);
    SetEventHandler(sheet, HOTKEY_BACKSPACEONEDIT, AltActionFocus, 0);
    SetEventHandler(sheet, HOTKEY_DELETEONEDIT, nullptr, 0);
    SetEventHandler(sheet, HOTKEY_SPACEBAR, ActivateFocus, 0);
    SetEventHandler(sheet, HOTKEY_ASCIICODE, nullptr, 0);
    SetEventHandler(sheet, HOTKEY_CANCEL, EmptyHandler, 0);
    SheetItemMessage(sheet, 1, f);
  }
  // Ending one field must not stop the editing of another that has since taken over the sheet.
  if (sheet->editing == f) sheet->editing = nullptr;
  return f->text;
}

// Runs when the field loses the focus. Editing ends first, so the mark is out of the text before
// the item is deselected.
void FinishTextEntry(Sheet* sheet, SheetItem* it) {
  EndTextEntry(sheet, static_cast<TextField*>(it));
  DeselectItem(sheet, it);
}

// The mark is part of the text during editing and goes to printChars with it, so the cursor needs
// no drawing of its own here.
void DrawTextField(Sheet* sheet, SheetItem* it) {
  TextField* f = static_cast<TextField*>(it);
  RestoreItemBackground(sheet, it);
  if (CurrentFormsHooks().printChars && sheet->window != nullptr)
    CurrentFormsHooks().printChars(*sheet->window, f->x, f->y, f->width, f->height, f->text);
}

void ResetUIToolsForTests() {
  draggedList = nullptr;
  draggedSheet = nullptr;
  closingCountdown.clear();
}
