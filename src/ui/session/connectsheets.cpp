/*
 * Sets up a multiplayer session through a chain of sheets: the main menu's button opens the
 * connection sheet, which opens the session list, which opens the player name sheet. The sheets
 * share their name lists and choices through SessionNames, and reach the network through the
 * Session object and a table of hooks. Each sheet holds a pointer to a result byte belonging to
 * its opener; it writes its answer there before it closes, and the opener's childClosed callback
 * reads it and passes it on. An answer from the last sheet so unwinds the whole chain to the menu,
 * which starts the session sheet or the main menu again.
 */
#include "ui/session/connectsheets.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "general/commsession.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/settings.h"
#include "graphics/pointer.h"
#include "graphics/wrapper.h"
#include "hardware/screenrec.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/frontend/mainmenu.h"
#include "ui/session/sessionsheet.h"
#include "ui/session/sessiontext.h"

// Shared by the sheets of the chain: the polls fill the two name tables from slot 1 on and keep
// slot 0 empty, while the chosen names are copies that later sheets and the hooks read.
SessionScreenNames SessionNames;

namespace {

constexpr std::uint16_t kLabelFlags = 0x8050;
constexpr std::uint16_t kRowFlags = 0x8800;
constexpr std::uint16_t kParagraphFlags = 0x8010;
// The texts' colour is the first of 16 shades the fonts add to it: 128 is
// the parchment ramp of the sheets' palette. (250 ran past the end of the
// palette into the transparent key and white, then wrapped to the greys.)
constexpr std::uint8_t kColour = 128, kColourAway = 16;
// The "Away" shades are used while another sheet is Launch.current, so a sheet lying under its
// child looks dimmed; see ColourFor.
constexpr std::uint8_t kSelectedColour = 30, kSelectedColourAway = 18;
constexpr std::uint8_t kFrameLight = 249, kFrameDark = 28;
constexpr std::int16_t kListRowHeight = 720;

ChainSheet* Chain(Sheet* sheet) { return static_cast<ChainSheet*>(sheet); }

// Prints a text into a box of the sheet's window; a text not printed is
// freed when temporary.
void PrintBox(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
              TextRef text, std::uint8_t colour) {
  const FormsHooks& hooks = CurrentFormsHooks();
  if (sheet->window == nullptr || hooks.printText == nullptr) {
    FreeTempString(TEXTSYSTEM, text);
    return;
  }
  hooks.printText(*sheet->window, x, y, w, h, flags, text, CONNECTSHEETS_FONT, colour);
}

// A name that came from the network or the keyboard, shown as it was typed.
void PrintName(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
               const char* name, std::size_t size, std::uint8_t colour) {
  // The copy is zeroed and takes at most one byte less than the smaller of the two sizes, so it
  // ends in a zero even when the source has none. The size must be at least 1, because the
  // subtraction is unsigned.
  char copy[PROVIDER_NAME_BYTES] = {};
  const std::size_t n = strnlen(name, std::min(size, sizeof copy) - 1);
  std::memcpy(copy, name, n);
  if (copy[0] == 0 || sheet->window == nullptr) return;
  PrintPeerText(*sheet->window, x, y, w, h, flags, copy, CONNECTSHEETS_FONT, colour);
}

std::uint8_t ColourFor(Sheet* sheet, bool selected) {
  const bool current = Launch.current == sheet;
  if (selected) return current ? kSelectedColour : kSelectedColourAway;
  return current ? kColour : kColourAway;
}

// Light lines on the top and left and dark ones on the right and bottom give a raised edge. The
// far edges are position plus size: a field at x 480 that is 12960 wide has its right line at
// 13440.
void DrawFrame(Sheet* sheet, const SheetItem* item) {
  auto line = CurrentFormsHooks().drawLine;
  if (line == nullptr || sheet->window == nullptr) return;
  WindowNode& w = *sheet->window;
  const std::int32_t right = item->x + item->width, bottom = item->y + item->height;
  line(w, item->x, item->y, right, item->y, kFrameLight);
  line(w, item->x, item->y, item->x, bottom, kFrameLight);
  line(w, right, item->y, right, bottom, kFrameDark);
  line(w, item->x, bottom, right, bottom, kFrameDark);
}

// A button that prints its text.
struct LabelButton : SheetItem {
  UITextRef text = 0;
};
// The cast is unchecked, so these draw callbacks belong only on items created as LabelButton. The
// background comes first, since the text is printed over what the last draw left.
void DrawLabel(Sheet* sheet, SheetItem* item, bool selected) {
  RestoreItemBackground(sheet, item);
  PrintBox(sheet, item->x, item->y, item->width, item->height, kLabelFlags, static_cast<LabelButton*>(item)->text,
           ColourFor(sheet, selected));
}
void DrawLabelPlain(Sheet* sheet, SheetItem* item) { DrawLabel(sheet, item, false); }
void DrawLabelSelected(Sheet* sheet, SheetItem* item) { DrawLabel(sheet, item, true); }

LabelButton* AddLabelButton(Sheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                            UITextRef text, ItemCallback activate, int placement) {
  auto* b = SheetItemInit(new LabelButton, x, y, w, h);
  b->text = text;
  b->draw = DrawLabelPlain;
  b->drawSelected = DrawLabelSelected;
  b->activate = activate;
  return AddSheetItem(sheet, placement, b);
}

// The list of names: slot value + 1 of the table on row `value`.
struct NameList {
  char* table;
  std::size_t bytes;
  int slots;
  // Row values count from 0 but names start in slot 1, so value 0 reads slot 1 and the highest
  // usable value is slots - 2. With 10 slots, value 8 reads slot 9 and value 9 gives the empty
  // string, which lets a list have more rows than there are names.
  const char* Name(std::int32_t value) const {
    if (value < 0 || value + 1 >= slots) return "";
    return table + static_cast<std::size_t>(value + 1) * bytes;
  }
};
// These are views of the global tables and not copies: a name written by a poll is seen by the
// next draw without renewing the NameList.
NameList ProviderNames() { return {&SessionNames.providers[0][0], PROVIDER_NAME_BYTES, PROVIDER_NAME_SLOTS}; }
NameList SessionListNames() { return {&SessionNames.sessions[0][0], SESSION_NAME_BYTES, SESSION_NAME_SLOTS}; }

// The pointer is the one AddNameList hands to MakeListBox, so the NameList behind it must live as
// long as the rows do.
NameList ListNames(const ListRow* row) { return *static_cast<const NameList*>(row->userData); }

// The name is looked up by the row's value at each draw, so a row shows another name as soon as
// its value changes; nothing is stored in the row itself.
void DrawRow(Sheet* sheet, SheetItem* item, bool selected) {
  auto* row = static_cast<ListRow*>(item);
  RestoreItemBackground(sheet, item);
  const NameList names = ListNames(row);
  PrintName(sheet, item->x, item->y, item->width, item->height, kRowFlags, names.Name(row->value), names.bytes,
            ColourFor(sheet, selected));
}
void DrawRowPlain(Sheet* sheet, SheetItem* item) { DrawRow(sheet, item, false); }
void DrawRowSelected(Sheet* sheet, SheetItem* item) { DrawRow(sheet, item, true); }

// The scroll bar: arrows and thumb are icons; the track is the picture with
// the name field's frame. A list that holds no more than its rows shows no bar.
void DrawScroll(Sheet* sheet, SheetItem* item, bool selected) {
  auto* part = static_cast<ScrollItem*>(item);
  // The list has to be longer than its visible rows: a count equal to rowsShown already draws no
  // part of the bar.
  if (part->list == nullptr || part->list->count <= part->list->rowsShown) return;
  // Steps -1 and 1 are the arrows and 0 is the thumb. A part with another step keeps icon -1 and
  // falls through to be drawn as the track.
  int icon = -1;
  if (part->step == -1) icon = selected ? 73 : 76;
  if (part->step == 1) icon = selected ? 74 : 71;
  if (part->step == 0) icon = selected ? 80 : 75;
  if (icon >= 0) {
    if (sheet->window != nullptr) DrawIcon(*sheet->window, part->x, part->y, icon);
    return;
  }
  RestoreItemBackground(sheet, item);
  DrawFrame(sheet, item);
}
void DrawScrollPlain(Sheet* sheet, SheetItem* item) { DrawScroll(sheet, item, false); }
void DrawScrollSelected(Sheet* sheet, SheetItem* item) { DrawScroll(sheet, item, true); }

ListBox* AddNameList(Sheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, NameList* names,
                     ItemCallback choose) {
  auto* l = new ListBox;
  SheetItemInit(l, x, y, w, kListRowHeight);
  l->stepX = 0;
  // The step down equals the row height and the step across is 0, so the rows stand in one column
  // without gaps.
  l->stepY = kListRowHeight;
  l->draw = DrawRowPlain;
  l->drawSelected = DrawRowSelected;
  l->activate = choose;
  l->partDraw = DrawScrollPlain;
  l->partDrawSelected = DrawScrollSelected;
  MakeListBox(l, sheet, CONNECTSHEETS_LIST_START, names, CONNECTSHEETS_LIST_ROWS, 0, 0);
  return l;
}

// A new count of names: at least the rows of the list; the rows show the
// names from the first shown one on.
void RefillList(Sheet* sheet, ListBox* list, int count) {
  // A short list is raised to the row count, so the count is never 0 and the rows without a name
  // print as blanks.
  list->count = count < CONNECTSHEETS_LIST_START ? CONNECTSHEETS_LIST_ROWS : count;
  // Keeps the last page full after the list shrinks: with 12 names, 8 rows and a first row of 6,
  // first becomes 4. The max covers a list shorter than its rows, where the difference is
  // negative. Current is then pulled back to the last name, and forward to the first shown one.
  if (list->first > list->count - list->rowsShown) list->first = std::max(0, list->count - list->rowsShown);
  if (list->current >= list->count) list->current = list->count - 1;
  if (list->current < list->first) list->current = list->first;
  for (std::size_t k = 0; k < list->rows.size(); ++k) {
    // The value must be set before the message goes out, because a row drawn in answer to it finds
    // its name by that value.
    list->rows[k]->value = list->first + static_cast<std::int32_t>(k);
    SheetItemMessage(sheet, 2, list->rows[k]);
  }
  for (ScrollItem* part : list->scroll)
    if (part != nullptr) SheetItemMessage(sheet, 2, part);
  UpdateScrollBar(sheet, list);
}

// The lists keep the addresses of these two objects as row data, so they have to outlive every
// sheet and cannot be locals of the functions that build them.
NameList providerNames = ProviderNames();
NameList sessionNames = SessionListNames();

// A name field: the picture under it, the name, then its frame.
struct NameField : SheetItem {
  // Points at the live buffer, such as the chosen name, so after a change of that buffer the field
  // only needs a message to show it.
  const char* text = nullptr;
  std::size_t size = 0;
  std::uint16_t flags = 0;
  std::int16_t drop = 0;  // how far below the field's top the name is printed
};
void DrawNameField(Sheet* sheet, SheetItem* item) {
  auto* f = static_cast<NameField*>(item);
  RestoreItemBackground(sheet, item);
  // The drop moves the text down and shortens its box by the same amount, so the lower edge stays
  // put: y 3200, height 880 and drop 160 print at 3360 in a height of 720. The frame is drawn
  // last, around the full box.
  PrintName(sheet, item->x, item->y + f->drop, item->width, item->height - f->drop, f->flags, f->text, f->size,
            ColourFor(sheet, false));
  DrawFrame(sheet, item);
}
NameField* AddNameField(Sheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, const char* text,
                        std::size_t size, std::uint16_t flags, std::int16_t drop) {
  auto* f = SetItemDraw(SheetItemInit(new NameField, x, y, w, h), DrawNameField);
  f->text = text;
  f->size = size;
  f->flags = flags;
  f->drop = drop;
  return AddSheetItem(sheet, PLACE_DRAWN, f);
}

// Clearing the whole target first removes the tail of a longer old name and supplies the end zero.
// The source must not lie in the target, and the size must be at least 1.
void CopyName(char* to, std::size_t size, const char* from) {
  std::memset(to, 0, size);
  std::memcpy(to, from, strnlen(from, size - 1));
}

// Any hook in this table may be null, so every use tests it first; a missing one is skipped or
// counts as a failure, depending on the caller.
SessionScreenCalls& Calls() { return CurrentSessionScreenCalls(); }
void Close(CommsSession& session) {
  if (Calls().closeSession != nullptr) Calls().closeSession(session);
}

// A child of the chain closed: this sheet closes with its child's answer.
void PassChildCode(Sheet* sheet, Sheet*, std::uint8_t code) {
  // The callback is removed before the sheet closes, so it cannot run a second time. Any code
  // other than joined is passed on as not joined.
  sheet->childClosed = nullptr;
  Chain(sheet)->CloseWith(code == SESSION_CHAIN_JOINED ? SESSION_CHAIN_JOINED : SESSION_CHAIN_NOT);
}

// ---------------------------------------------------------------------------
// The connection sheet.

void ProviderPoll(Sheet* sheet, SheetItem*) {
  // This is the draw callback of an item placed with PLACE_EVERY_FRAME; it paints nothing itself
  // and uses the draw as a timer. The item is added before the list is made, which is one case the
  // null test on the list covers.
  auto* s = static_cast<ConnectionSheet*>(sheet);
  // Not while a child is open: the enumeration renews the provider list,
  // and the session being opened reads the provider it selected from it.
  if (Calls().enumerateProviders == nullptr || s->list == nullptr || s->child != nullptr) return;
  int count = 0;
  bool changed = false;
  Calls().enumerateProviders(Session, &SessionNames.providers[1], count, changed);
  SessionNames.providers[0][0] = 0;
  // The first poll fills the rows even if the hook reports no change; after that only a change
  // does, which spares the rows a redraw on each frame.
  if (changed || !s->polled) RefillList(sheet, s->list, count);
  s->polled = true;
}

void ChooseProvider(Sheet* sheet, SheetItem* item) {
  auto* s = static_cast<ConnectionSheet*>(sheet);
  // Choosing a row only copies its name; the provider is not selected until SelectProviderButton
  // runs. A blank row copies an empty name and so clears the choice.
  CopyName(SessionNames.chosenProvider, PROVIDER_NAME_BYTES, providerNames.Name(static_cast<ListRow*>(item)->value));
  if (s->nameField != nullptr) SheetItemMessage(sheet, 2, s->nameField);
}

void ConnectionBack(Sheet* sheet, SheetItem*) { Chain(sheet)->CloseWith(SESSION_CHAIN_NOT); }

void SessionListClosed(Sheet* sheet, Sheet* closing) {
  // childResult already holds the answer here, because CloseWith writes it before it closes the
  // child.
  PassChildCode(sheet, closing, static_cast<ConnectionSheet*>(sheet)->childResult);
}
void ProviderPopupClosed(Sheet* sheet, Sheet*) {
  // A provider that could not be selected ends the whole chain once its popup is dismissed; the
  // player does not return to the provider list.
  sheet->childClosed = nullptr;
  Chain(sheet)->CloseWith(SESSION_CHAIN_NOT);
}

// ---------------------------------------------------------------------------
// The session list sheet.

void SessionPoll(Sheet* sheet, SheetItem*) {
  auto* s = static_cast<SessionListSheet*>(sheet);
  // Only request 1, set by JoinSessionButton, asks for an enumeration, and setting it back to 0
  // makes one request give one enumeration. HostSessionButton's 2 passes through untouched.
  if (Session.sessionListRequest == 1) {
    int count = 0;
    bool changed = false;
    if (Calls().enumerateSessions != nullptr && s->list != nullptr)
      Calls().enumerateSessions(Session, &SessionNames.sessions[1], count, changed);
    Session.sessionListRequest = 0;
    SessionNames.sessions[0][0] = 0;
    // changed can be true only if the hook ran, and that requires a list, so the list needs no
    // second test here.
    if (changed) RefillList(sheet, s->list, count);
  }
  // The poll runs again on the next frame.
  SheetItemMessage(sheet, 8);
}

void ChooseSession(Sheet* sheet, SheetItem* item) {
  auto* s = static_cast<SessionListSheet*>(sheet);
  CopyName(SessionNames.chosenSession, SESSION_NAME_BYTES, sessionNames.Name(static_cast<ListRow*>(item)->value));
  if (s->nameField != nullptr) SheetItemMessage(sheet, 2, s->nameField);
}

void OpenNameSheet(SessionListSheet* s) {
  if (s->child != nullptr) return;
  // Preset to not joined, so a name sheet that closes without writing an answer counts as
  // cancelled.
  s->childResult = SESSION_CHAIN_NOT;
  Sheet* name = MakePlayerNameSheet(PLAYERNAMESHEET_AT, Screen, &s->childResult);
  if (name == nullptr) return;
  if (!ChildSheet(s, name)) {
    delete name;
    return;
  }
  static_cast<ChainSheet*>(name)->PlaceOver(s);
  // Set only once the name sheet really is a child; on the failed paths above, the session list
  // stays open and keeps its old callback.
  s->childClosed = [](Sheet* sheet, Sheet* closing) {
    PassChildCode(sheet, closing, static_cast<SessionListSheet*>(sheet)->childResult);
  };
}

// ---------------------------------------------------------------------------
// The player name sheet.

void DrawTitle(Sheet* sheet, SheetItem* item) {
  PrintBox(sheet, item->x, item->y, item->width, item->height, kParagraphFlags, static_cast<LabelButton*>(item)->text,
           kColour);
}

void DrawEnteredName(Sheet* sheet, SheetItem* item) {
  auto* f = static_cast<TextField*>(item);
  // The background is restored even for an empty name, so a character that was just deleted
  // vanishes from the picture.
  RestoreItemBackground(sheet, item);
  if (f->text == nullptr || f->text[0] == 0) return;
  if (sheet->window == nullptr) return;
  PrintPeerText(*sheet->window, item->x, item->y, item->width, item->height, kParagraphFlags, f->text,
                CONNECTSHEETS_FONT, kSelectedColour);
}

// The OK and cancel buttons show the picture; selected, the plain look, or
// a fill of colour 240 over the markings screen's question pictures.
void DrawPictureOnly(Sheet* sheet, SheetItem* item) { RestoreItemBackground(sheet, item); }
void DrawPictureSelected(Sheet* sheet, SheetItem* item) {
  if (sheet->background >= 25970 && sheet->background <= 25972) {
    RestoreItemBackground(sheet, item);
    FillItem(sheet, item, 240);
  } else {
    DrawItemPlain(sheet, item);
  }
}

void FailurePopupClosed(Sheet* sheet, Sheet*) {
  auto* s = static_cast<PlayerNameSheet*>(sheet);
  // PlayerNameAccept leaves the sheet open under the popup; this finishes the failed attempt by
  // closing the session and sending not joined up the chain.
  sheet->childClosed = nullptr;
  s->failed = false;
  Close(Session);
  s->CloseWith(SESSION_CHAIN_NOT);
}

}  // namespace

// ---------------------------------------------------------------------------

ChainSheet::ChainSheet(ScreenXY position, ScreenXY size, WindowNode* parent, std::uint8_t* result)
    : size(size), result(result) {
  // Without a parent the sheet makes no window of its own, and PlaceOver then does nothing. The
  // result pointer is kept, so the opener's byte must outlive this sheet.
  if (parent != nullptr) {
    MakeCornerWindow(ownWindow, *parent, LogicalRect{position.x, size.x, position.y, size.y});
    hasOwnWindow = true;
    window = &ownWindow;
  }
}

ChainSheet::~ChainSheet() {
  // The base destructor runs after this body, when the derived sheet and ownWindow are gone.
  // Clearing the callback and the window pointer leaves it nothing that refers to either.
  childClosed = nullptr;
  if (hasOwnWindow) FreeWindow(ownWindow);
  window = nullptr;
}

void ChainSheet::PlaceOver(const Sheet* parentSheet) {
  if (!hasOwnWindow || parentSheet == nullptr || parentSheet->window == nullptr) return;
  // Both corners of the own window go through screen coordinates into the parent's window, and the
  // size is their difference, so it holds even if the two windows scale differently. Corners at
  // (2000, 1000) and (9000, 5000) give a width of 7000 and a height of 4000.
  const ScreenXY from = ScreenToWindow(parentSheet->window, WindowToScreen(&ownWindow, ScreenXY{0, 0}));
  const ScreenXY to = ScreenToWindow(parentSheet->window, WindowToScreen(&ownWindow, size));
  x = from.x;
  y = from.y;
  width = static_cast<std::int16_t>(to.x - from.x);
  height = static_cast<std::int16_t>(to.y - from.y);
}

void ChainSheet::CloseWith(std::uint8_t code) {
  // The answer must be written before the sheet closes, since the opener's childClosed callback
  // reads it. Callers do nothing more with the sheet after this call.
  if (result != nullptr) *result = code;
  CloseSheet(this, 7);
}

Sheet* MakeConnectionSheet(ScreenXY position, WindowNode* parent, std::uint8_t* result) {
  // A new chain starts with no provider listed or chosen, whatever an earlier one left in the
  // shared tables.
  std::memset(SessionNames.providers, 0, sizeof SessionNames.providers);
  std::memset(SessionNames.chosenProvider, 0, sizeof SessionNames.chosenProvider);
  auto* s = new (std::nothrow) ConnectionSheet(position, CONNECTIONSHEET_SIZE, parent, result);
  if (s == nullptr) return nullptr;
  s->background = CONNECTIONSHEET_PICTURE;
  AddLabelButton(s, 0, 800, 12800, 800, TEXTSELECTSERVICE, SelectProviderButton,
                 PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS);
  AddLabelButton(s, 0, 1600, 12800, 800, TEXT_QUIT, ConnectionBack, PLACE_DRAWN | PLACE_FOCUSABLE);
  // The poll item lies over the first button's box but is not focusable, so it takes no focus from
  // the button; its box has no effect on what is drawn.
  auto* poll = SetItemDraw(SheetItemInit(new SheetItem, 0, 800, 12800, 800), ProviderPoll);
  AddSheetItem(s, PLACE_DRAWN | PLACE_EVERY_FRAME, poll);
  s->nameField =
      AddNameField(s, 480, 3200, 12960, 880, SessionNames.chosenProvider, PROVIDER_NAME_BYTES, kParagraphFlags, 160);
  s->list = AddNameList(s, 480, 4240, 12400, &providerNames, ChooseProvider);
  return s;
}

void SelectProviderButton(Sheet* sheet, SheetItem*) {
  auto* s = static_cast<ConnectionSheet*>(sheet);
  if (s->child != nullptr) return;
  // A missing hook counts as a refusal and leads to the popup, just as a provider that the hook
  // turns down does.
  const bool chosen = Calls().selectProvider != nullptr && Calls().selectProvider(Session, SessionNames.chosenProvider);
  if (!chosen) {
    Sheet* popup = MakePopupSheet(SESSIONPOPUP_AT, Screen);
    if (popup == nullptr) return;
    if (!ChildSheet(sheet, popup)) {
      delete popup;
      return;
    }
    sheet->childClosed = ProviderPopupClosed;
    return;
  }
  // The first provider of that name is the one chosen.
  Session.chosenProvider = -1;
  for (std::size_t i = 0; i < Session.providers.size(); ++i)
    if (Session.providers[i].name == SessionNames.chosenProvider) {
      Session.chosenProvider = static_cast<std::int32_t>(i);
      break;
    }
  SheetItemMessage(sheet, 5);
  s->childResult = SESSION_CHAIN_NOT;
  Sheet* list = MakeSessionListSheet(SESSIONLISTSHEET_AT, Screen, &s->childResult);
  if (list == nullptr) return;
  if (!ChildSheet(sheet, list)) {
    delete list;
    return;
  }
  static_cast<ChainSheet*>(list)->PlaceOver(sheet);
  sheet->childClosed = SessionListClosed;
}

Sheet* MakeSessionListSheet(ScreenXY position, WindowNode* parent, std::uint8_t* result) {
  std::memset(SessionNames.sessions, 0, sizeof SessionNames.sessions);
  std::memset(SessionNames.chosenSession, 0, sizeof SessionNames.chosenSession);
  auto* s = new (std::nothrow) SessionListSheet(position, SESSIONLISTSHEET_SIZE, parent, result);
  if (s == nullptr) return nullptr;
  s->background = SESSIONLISTSHEET_PICTURE;
  AddLabelButton(s, 0, 800, 9600, 800, TEXTCREATEGAME, HostSessionButton, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS);
  AddLabelButton(s, 0, 1600, 9600, 800, TEXTJOINGAME, JoinSessionButton, PLACE_DRAWN | PLACE_FOCUSABLE);
  auto* poll = SetItemDraw(SheetItemInit(new SheetItem, 0, 1600, 9600, 800), SessionPoll);
  AddSheetItem(s, PLACE_DRAWN | PLACE_EVERY_FRAME, poll);
  AddLabelButton(s, 0, 2400, 9600, 800, TEXT_QUIT, SessionListBackButton, PLACE_DRAWN | PLACE_FOCUSABLE);
  s->nameField = AddNameField(s, 480, 4000, 8000, 880, SessionNames.chosenSession, SESSION_NAME_BYTES, kLabelFlags, 0);
  s->list = AddNameList(s, 480, 5040, 8000, &sessionNames, ChooseSession);
  // SessionPoll refills the list only after an answered request that changed the names, so the
  // count and the scroll bar are set here for the time before that.
  s->list->count = CONNECTSHEETS_LIST_ROWS;
  UpdateScrollBar(s, s->list);
  return s;
}

void JoinSessionButton(Sheet* sheet, SheetItem*) {
  auto* s = static_cast<SessionListSheet*>(sheet);
  // Each press asks for a fresh session list, also when no name is chosen yet. The usual course is
  // therefore two presses: the first fills the list, and the second, after a row has been picked,
  // goes on to the name sheet.
  Session.sessionListRequest = 1;
  if (SessionNames.chosenSession[0] == 0) return;
  if (Calls().setJoinConnection != nullptr) Calls().setJoinConnection(Session);
  SheetItemMessage(sheet, 5);
  OpenNameSheet(s);
}

void HostSessionButton(Sheet* sheet, SheetItem*) {
  SheetItemMessage(sheet, 5);
  // The name sheet is not told which button opened it, so what is stored in the session here and
  // by the hook has to tell hosting from joining.
  Session.sessionListRequest = 2;
  if (Calls().setHostConnection != nullptr) Calls().setHostConnection(Session);
  OpenNameSheet(static_cast<SessionListSheet*>(sheet));
}

void SessionListBackButton(Sheet* sheet, SheetItem*) {
  Session.sessionListRequest = 0;
  Close(Session);
  SheetItemMessage(sheet, 5);
  Chain(sheet)->CloseWith(SESSION_CHAIN_NOT);
}

Sheet* MakePlayerNameSheet(ScreenXY position, WindowNode* parent, std::uint8_t* result) {
  auto* s = new (std::nothrow) PlayerNameSheet(position, PLAYERNAMESHEET_SIZE, parent, result);
  if (s == nullptr) return nullptr;
  s->background = PLAYERNAMESHEET_PICTURE;
  CopyEventTable(s, 0);
  // Has to follow the copy of the event table, which would otherwise put the spacebar's handler
  // back; without one, the key can type a blank and does not press the focused button.
  SetEventHandler(s, HOTKEY_SPACEBAR, nullptr, 0);
  auto* title = SetItemDraw(SheetItemInit(new LabelButton, 400, 400, 8000, 1600), DrawTitle);
  title->text = TEXT_ENTERNAME;
  AddSheetItem(s, PLACE_DRAWN, title);
  auto* field = SheetItemInit(new TextField, 400, 2160, 8000, 960);
  // Typing goes straight into the sheet's own name buffer, which PlayerNameAccept reads later.
  MakeTextField(field, s->name, PLAYERNAME_FIELD);
  field->draw = field->drawSelected = DrawEnteredName;
  AddSheetItem(s, PLACE_DRAWN, field);
  s->nameField = field;
  // The first pass makes the accept button, which starts with the focus, and the second the cancel
  // button below it. Accept ends at 1960 + 1480 = 3440, so 320 units separate it from cancel at
  // 3760.
  for (int k = 0; k < 2; ++k) {
    auto* b = SheetItemInit(new SheetItem, 10200, k == 0 ? 1960 : 3760, 1680, k == 0 ? 1480 : 1280);
    b->draw = DrawPictureOnly;
    b->drawSelected = DrawPictureSelected;
    b->activate = k == 0 ? PlayerNameAccept : PlayerNameCancel;
    AddSheetItem(s, k == 0 ? PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS : PLACE_DRAWN | PLACE_FOCUSABLE, b);
  }
  // The field is not focusable, so its text entry is begun by hand; the player can type while the
  // focus rests on the accept button.
  BeginTextEntry(s, field);
  return s;
}

void PlayerNameAccept(Sheet* sheet, SheetItem*) {
  auto* s = static_cast<PlayerNameSheet*>(sheet);
  // The sheet stays open beneath a failure popup, and this keeps a second press from starting
  // another attempt meanwhile.
  if (s->failed || s->child != nullptr) return;
  MissionRec.Set16(MR_CAREERPOSITION, 1);
  EndTextEntry(sheet, s->nameField);
  // At most twelve characters, always terminated.
  char name[PLAYERNAME_FIELD - 1] = {};
  std::memcpy(name, s->name, strnlen(s->name, sizeof name - 1));
  CopyName(Session.ownName, sizeof Session.ownName, name);
  // Code 0 means success. Without a hook the code is 6, so the attempt goes the same way as a
  // failed one and shows the popup.
  const int code = Calls().hostOrJoin != nullptr ? Calls().hostOrJoin(Session, name, SessionNames.chosenSession) : 6;
  if (code == 0) {
    s->CloseWith(SESSION_CHAIN_JOINED);
    return;
  }
  Sheet* popup = MakeValuePopupSheet(SESSIONPOPUP_AT, Screen, code);
  // With no popup there is no callback to end the attempt, so the session and the sheet are closed
  // right here. Deleting a null popup does nothing.
  if (popup == nullptr || !ChildSheet(sheet, popup)) {
    delete popup;
    Close(Session);
    s->CloseWith(SESSION_CHAIN_NOT);
    return;
  }
  s->failed = true;
  sheet->childClosed = FailurePopupClosed;
}

void PlayerNameCancel(Sheet* sheet, SheetItem*) {
  // Join or host has already prepared the connection by now, so cancelling must close the session
  // too. The answer then closes the session list and the connection sheet in turn.
  Close(Session);
  Chain(sheet)->CloseWith(SESSION_CHAIN_NOT);
}

// ---------------------------------------------------------------------------
// The main menu's button.

void MultiplayerButton(Sheet* sheet, SheetItem*) {
  auto* menu = static_cast<MainMenuSheet*>(sheet);
  if (menu->child != nullptr) return;
  if (Calls().initSession != nullptr) Calls().initSession(Session);
  MissionRec.Set16(MR_CAREERPOSITION, 0);
  Settings.timeLimit = 0;
  // This byte serves as the result of the whole chain, preset so that anything but an explicit
  // joined leads back to the main menu.
  menu->state = SESSION_CHAIN_NOT;
  Sheet* chain = MakeConnectionSheet(CONNECTIONSHEET_AT, menu->window, &menu->state);
  if (chain == nullptr) return;
  if (!ChildSheet(menu, chain)) {
    delete chain;
    return;
  }
  static_cast<ChainSheet*>(chain)->PlaceOver(menu);
  menu->childClosed = ConnectionChainClosed;
}

void ConnectionChainClosed(Sheet* sheet, Sheet*) {
  auto* menu = static_cast<MainMenuSheet*>(sheet);
  menu->childClosed = nullptr;
  // Joined arrives here only after the name sheet, the session list and the connection sheet have
  // each handed it on.
  if (menu->state != SESSION_CHAIN_JOINED) {
    LaunchSheet(menu, MakeMainMenu);
    return;
  }
  // The mode, the mission record and the time limit are set before the launch, so the session
  // sheet is built from multiplayer values and not from those of the last game.
  GameMode = GM_MULTIPLAYER;
  InitMissionRecord(MissionRec, *ModeTemplateTable[GM_MULTIPLAYER]);
  Settings.timeLimit = 2;
  LaunchSheet(menu, MakeSessionSheet);
}
