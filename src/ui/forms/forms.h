// The forms layer: the sheet tree, the UI frame, sheet items, event tables,
// input dispatch, focus and drag. Every screen, page, tab, pop-up and dialog
// is a Sheet; screens never switch directly but record requests that the
// frame applies between its steps, so no sheet dies while its own code runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/fileman.h"
#include "graphics/wrapper.h"
#include "input/keytests.h"
#include "text/textformat.h"

class Sheet;
struct SheetItem;

using ItemCallback = void (*)(Sheet* sheet, SheetItem* item);
using FocusCallback = int (*)(Sheet* sheet, SheetItem* item);
using SheetHandler = void (*)(Sheet* self, Sheet* other);
using EventHandler = void (*)(Sheet* sheet, std::int32_t parameter);
using SheetBuilder = Sheet* (*)();
using DragHandler = void (*)(Sheet* sheet);
// The forms layer's texts are the text system's references.
using UITextRef = TextRef;

// Item flag bits.
inline constexpr std::uint16_t ITEM_TICK = 0x0040;
inline constexpr std::uint16_t ITEM_REDRAW_MASK = 0x0380;
inline constexpr int ITEM_REDRAW_SHIFT = 7;
inline constexpr std::uint16_t ITEM_SELECTED = 0x0400;
inline constexpr int ITEM_HPLACE_SHIFT = 11;
inline constexpr int ITEM_VPLACE_SHIFT = 13;
inline constexpr std::uint16_t ITEM_MAY_REFUSE = 0x8000;
inline constexpr std::uint16_t ITEM_DEFAULT_FLAGS = 0x3800;

// Placement bits of AddSheetItem.
inline constexpr int PLACE_DRAWN = 0x01;
inline constexpr int PLACE_FOCUSABLE = 0x02;
inline constexpr int PLACE_THIRD = 0x04;
inline constexpr int PLACE_OWNED = 0x08;
inline constexpr int PLACE_FOCUS = 0x10;
inline constexpr int PLACE_EVERY_FRAME = 0x20;

// The redraw count that marks an item (or a sheet state) drawn every frame / not drawn.
inline constexpr int REDRAW_ALWAYS = 4;

int SelectItem(Sheet* sheet, SheetItem* item);
void DeselectItem(Sheet* sheet, SheetItem* item);

struct SheetItem {
  SheetItem() = default;
  SheetItem(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) : x(x), y(y), width(w), height(h) {}
  virtual ~SheetItem() = default;
  SheetItem(const SheetItem&) = delete;
  SheetItem& operator=(const SheetItem&) = delete;

  SheetItem* link1 = nullptr;  // drawn list or owned list
  SheetItem* link2 = nullptr;  // focusable list or third list
  std::int16_t x = 0, y = 0, width = 0, height = 0;
  std::uint16_t flags = ITEM_DEFAULT_FLAGS;
  ItemCallback draw = nullptr;
  ItemCallback drawSelected = nullptr;
  ItemCallback activate = nullptr;
  ItemCallback altAction = nullptr;
  FocusCallback gainFocus = SelectItem;
  ItemCallback loseFocus = DeselectItem;
  ItemCallback tick = nullptr;

  int RedrawCount() const { return (flags & ITEM_REDRAW_MASK) >> ITEM_REDRAW_SHIFT; }
  void SetRedrawCount(int n) {
    flags = static_cast<std::uint16_t>((flags & ~ITEM_REDRAW_MASK) | ((n & 7) << ITEM_REDRAW_SHIFT));
  }
  bool Selected() const { return (flags & ITEM_SELECTED) != 0; }
};

// Constructors in place, as the screens call them.
template <class T>
T* SheetItemInit(T* item, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
  item->x = x, item->y = y, item->width = w, item->height = h;
  return item;
}
template <class T>
T* SheetItemDefaults(T* item) {
  return item;
}

// Setters return the item so that screens build items in one chained expression.
template <class T>
T* SetItemDraw(T* item, ItemCallback f) {
  item->draw = f;
  return item;
}
template <class T>
T* SetItemDrawSelected(T* item, ItemCallback f) {
  item->drawSelected = f;
  return item;
}
template <class T>
T* SetItemActivate(T* item, ItemCallback f) {
  item->activate = f;
  return item;
}
template <class T>
T* SetItemAltAction(T* item, ItemCallback f) {
  item->altAction = f;
  return item;
}
template <class T>
T* SetItemGainFocus(T* item, FocusCallback f) {
  item->gainFocus = f;
  return item;
}
template <class T>
T* SetItemLoseFocus(T* item, ItemCallback f) {
  item->loseFocus = f;
  return item;
}

// Input event indices.
enum HotKey : std::uint8_t {
  HOTKEY_UNRECOGNISED = 0,
  HOTKEY_ENTER,
  HOTKEY_HELP,
  HOTKEY_CANCEL,
  HOTKEY_NEXTCOMP,
  HOTKEY_PREVCOMP,
  HOTKEY_NEXTGROUP,
  HOTKEY_PREVGROUP,
  HOTKEY_ACCEPT,
  HOTKEY_LEFTMOUSE,
  HOTKEY_RIGHTMOUSE,
  HOTKEY_CENTREMOUSE,
  HOTKEY_LEFTMOUSERLS,
  HOTKEY_U2,
  HOTKEY_U3,
  HOTKEY_U4,
  HOTKEY_U5,
  HOTKEY_U6,
  HOTKEY_U7,
  HOTKEY_U8,
  HOTKEY_U9,
  HOTKEY_U10,
  HOTKEY_U11,
  HOTKEY_U12,
  HOTKEY_U13,
  HOTKEY_U14,
  HOTKEY_U15,
  HOTKEY_LEFTMOUSEHELD,
  HOTKEY_RIGHTONEDIT,
  HOTKEY_LEFTONEDIT,
  HOTKEY_BACKSPACEONEDIT,
  HOTKEY_DELETEONEDIT,
  HOTKEY_SPACEBAR,
  HOTKEY_ASCIICODE,
  HOTKEY_COUNT
};
static_assert(HOTKEY_COUNT == 34);

struct EventEntry {
  std::int32_t parameter = 0;
  EventHandler handler = nullptr;
};
struct EventTable {
  EventEntry entries[HOTKEY_COUNT];
};
const EventTable& DefaultEventTable();

// A key-event table as read from its file: 4-byte entries, ended by kind KEYENDOFLIST.
struct KeyEventEntry {
  std::uint8_t keycode, shiftmask, kind, event;
};
static_assert(sizeof(KeyEventEntry) == 4);
using KeyEventTable = std::vector<KeyEventEntry>;  // without the end entry

inline constexpr FileNum FIL_KEYEVENTS = 0x7501;
inline constexpr FileNum FIL_KEYCODES = 0x7504;
inline constexpr int KEYCODE_ROWS = 54;
inline constexpr int KEYCODE_COLUMNS = 8;

// Reads a key-event table: entries up to the first end entry, or to the end
// of the data when it has none (a torn file never reads past its bytes).
KeyEventTable ReadKeyEventTable(const std::uint8_t* data, std::size_t size);
// The key-code table is stored by scan-code row: code(scan, column) is the
// 16-bit word at (scan * 8 + column) * 2. A short file gives 0 past its end.
std::vector<std::uint16_t> ReadKeyCodeTable(const std::uint8_t* data, std::size_t size);
// The shared tables: loaded from 0x7501 and 0x7504 on the first sheet
// construction unless given here first (tests, tools).
void SetSharedKeyTables(KeyEventTable events, std::vector<std::uint16_t> codes);
int MatchKeyEvent(const KeyEventTable& table, const UIKeyEvent& event);
std::uint16_t KeyCodeEvent(const UIKeyEvent& event);

class Sheet {
 public:
  Sheet();           // SheetInit
  virtual ~Sheet();  // SheetDestroy: the one virtual operation
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  SheetHandler siblingClosed = nullptr;
  SheetHandler childClosed = nullptr;
  SheetHandler parentClosed = nullptr;
  SheetItem* drawn = nullptr;
  SheetItem* focusable = nullptr;
  SheetItem* third = nullptr;
  SheetItem* owned = nullptr;
  SheetItem* focus = nullptr;
  // An item that has taken hold of the sheet: events 27 and 12 carry and drop it.
  SheetItem* held = nullptr;
  // The text field of this sheet being edited (its items live as long as it).
  SheetItem* editing = nullptr;
  EventTable* events = nullptr;
  KeyEventTable* keyEvents = nullptr;
  WindowNode* window = nullptr;
  std::uint16_t background = 0xFFFF;
  std::int16_t x = 0, y = 0, width = 25600, height = 19200;
  DragHandler drag = nullptr;
  UITextRef textPage = 0;
  std::uint16_t redraw = 0;
  Sheet* child = nullptr;
  Sheet* sibling = this;
  Sheet* parent = nullptr;

  int RedrawState() const { return redraw & 7; }
  void SetRedrawState(int n) { redraw = static_cast<std::uint16_t>((redraw & ~7) | (n & 7)); }
};

// Frame state.
struct PendingLaunch {
  Sheet* root = nullptr;
  Sheet* current = nullptr;
  Sheet* pendingChild = nullptr;
  Sheet* pendingParent = nullptr;
  Sheet* pendingClose = nullptr;
  std::uint8_t phase = 0;  // 0 idle, 1 applying closes, 2 building and attaching
  SheetBuilder builder = nullptr;
};
extern PendingLaunch Launch;
// Set to 1 by a sheet; the next redraw moves the pointer onto the focus item.
extern std::uint8_t PointerToFocusRequest;

// What the forms layer calls of modules that draw, print, play or grab.
// Every hook may be left empty: the call then does nothing.
struct FormsHooks {
  void (*lockFrame)() = nullptr;
  void (*unlockFrame)() = nullptr;
  // The picture `file` drawn whole into the window.
  void (*drawPicture)(WindowNode& window, FileNum file) = nullptr;
  // The sheet's background redrawn inside a rectangle of its window, through a temporary window.
  void (*restoreBackground)(Sheet& sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) = nullptr;
  // A rectangle filled with a colour.
  void (*fillRect)(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   std::uint8_t colour) = nullptr;
  // Recolour a rectangle through the window's remap: the run of colours from
  // the remap base moves onto the run from `colour`.
  void (*remapRect)(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    std::uint8_t colour) = nullptr;
  void (*drawLine)(WindowNode& window, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   std::uint8_t colour) = nullptr;
  void (*printText)(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                    std::uint16_t layoutFlags, UITextRef text, FileNum font, std::uint8_t colour) = nullptr;
  // A text field's characters (the cursor mark 0x7F among them).
  void (*printChars)(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                     const char* text) = nullptr;
  void (*updateSound)() = nullptr;
  void (*updatePointerFromDevices)(int value) = nullptr;
  // Whether the pointer's device has its fire held (taken as the left button).
  bool (*deviceFire)() = nullptr;
  void (*grabScreen)(WindowNode& window) = nullptr;
  void (*freePermPage)(UITextRef& page) = nullptr;
  bool (*fileExists)(FileNum file) = nullptr;
  // The "MED:" command: pending, and the builder launched for it.
  bool (*medPending)() = nullptr;
  SheetBuilder medBuilder = nullptr;
  // Default PresentFrame and ClockFrameStep.
  void (*present)(ScreenRecord& screen) = nullptr;
  void (*clockStep)() = nullptr;
};
void SetFormsHooks(const FormsHooks& hooks);
FormsHooks& CurrentFormsHooks();

// The frame.
bool UIFrame(ScreenRecord& screen);
void ApplyPendingSheets(ScreenRecord& screen);
void AttachChildSheet(Sheet* parent, Sheet* child, ScreenRecord& screen);
void StartSheet(Sheet* sheet, ScreenRecord& screen);

// Requests.
bool ChildSheet(Sheet* sheet, Sheet* child);
bool NextChildSheet(Sheet* sheet, Sheet* child);
bool CloseSheet(Sheet* sheet, int message);
bool LaunchSheet(Sheet* sheet, SheetBuilder builder);
bool LaunchSheetIfFile(Sheet* sheet, SheetBuilder builder, FileNum file);
Sheet* NoSheet();
void RedrawSheetTree();  // message 8 to the root
bool SheetIsInTree(const Sheet* sheet, const Sheet* root);
// Destroys a sheet: flag 2 frees the memory (the only use of the program).
void DestroySheet(Sheet* sheet);
// Destroys every child of the sheet, whether the sheet is in the tree or was
// never attached (its children are then unlinked by hand).
void DestroyChildSheets(Sheet* sheet);

// Items and messages.
SheetItem* AddSheetItem(Sheet* sheet, int placement, SheetItem* item);
template <class T>
T* AddSheetItem(Sheet* sheet, int placement, T* item) {
  AddSheetItem(sheet, placement, static_cast<SheetItem*>(item));
  return item;
}
void SheetItemMessage(Sheet* sheet, int message, SheetItem* item = nullptr);
int BufferCount(const Sheet* sheet);
void CopyEventTable(Sheet* sheet, FileNum keyEventFile);
void SetEventHandler(Sheet* sheet, int index, EventHandler handler, std::int32_t parameter);
void SetFocusItem(Sheet* sheet, SheetItem* item);
bool TickFlaggedItems(Sheet* sheet);

// Drawing.
void DrawSheetItem(Sheet* sheet, SheetItem* item);
void DrawSheet(Sheet* sheet);
void RedrawSheets();
// The sheet being drawn whole right now, or none.
extern Sheet* SheetDrawnWhole;
void DrawItemFrame(Sheet* sheet, SheetItem* item, std::uint8_t colour);
void FillItem(Sheet* sheet, SheetItem* item, std::uint8_t colour);
void RestoreItemBackground(Sheet* sheet, SheetItem* item);
void DrawItemPlain(Sheet* sheet, SheetItem* item);
void DrawItemDark(Sheet* sheet, SheetItem* item);

// Dispatch and focus.
void DispatchInput();
ScreenXY ScreenToWindow(const WindowNode* window, ScreenXY p);
ScreenXY WindowToScreen(const WindowNode* window, ScreenXY p);
bool ItemContains(const SheetItem* item, ScreenXY local);
void PointerToFocus(SheetItem* item);
void HoverFocus();
bool ItemUnderPointer(ScreenXY position, Sheet** sheet, SheetItem** item);
void ActivateFocus(Sheet* sheet, std::int32_t);
void AltActionFocus(Sheet* sheet, std::int32_t);
void NextFocus(Sheet* sheet, std::int32_t);
void PreviousFocus(Sheet* sheet, std::int32_t);
void NextSheetFocus(Sheet* sheet, std::int32_t);
void PreviousSheetFocus(Sheet* sheet, std::int32_t);
void ClickFocus(Sheet* sheet, std::int32_t);
void AltClickFocus(Sheet* sheet, std::int32_t);
void GrabRootScreen(Sheet* sheet, std::int32_t);
void DragHeld(Sheet* sheet, std::int32_t);
void DragRelease(Sheet* sheet, std::int32_t);
void EmptyHandler(Sheet* sheet, std::int32_t);

// For tests: the frame state, the shared tables and the hooks back to their start.
void ResetFormsForTests();
