/*
 * Keeps a tree of sheets and runs it frame by frame: apply the recorded requests, redraw, take
 * input, present, then apply requests again. Handlers called during input only write their wishes
 * into Launch; ApplyPendingSheets carries them out, the close first, then the builder if the tree
 * is empty, then the pending child. An input event becomes an index through the key tables, and
 * the index picks a handler from the current sheet's event table or the default one. Siblings form
 * a one-way ring, so a walk ends on coming back to its start. Redraw counts on sheets and items
 * run down as they are drawn, so that a change reaches every screen buffer.
 */
#include "ui/forms/forms.h"

#include <utility>

#include "general/gameclock.h"
#include "general/winerror.h"
#include "text/textbuild.h"
#include "ui/forms/uitools.h"

#define FORMS_PATH "C:ui\\forms"

PendingLaunch Launch;
// Starts at 1 so that the first RedrawSheets puts the pointer on the current sheet's focus item,
// if it has one.
std::uint8_t PointerToFocusRequest = 1;
Sheet* SheetDrawnWhole = nullptr;

namespace {

FormsHooks hooks;

// The flag covers both tables at once: SetSharedKeyTables sets it too, and that keeps the files
// from being read.
struct SharedKeyTables {
  bool loaded = false;
  KeyEventTable events;
  std::vector<std::uint16_t> codes;
};
SharedKeyTables shared;

// The fire of the pointer's device as the frame last saw it.
bool fireHeld = false;

// Indices not named here keep a null handler, and DispatchOne drops their events. A sheet that
// wants other handlers takes its own copy through CopyEventTable and changes that.
EventTable MakeDefaultTable() {
  EventTable t{};
  t.entries[HOTKEY_ENTER].handler = ActivateFocus;
  t.entries[HOTKEY_HELP].handler = AltActionFocus;
  t.entries[HOTKEY_CANCEL].handler = EmptyHandler;
  t.entries[HOTKEY_NEXTCOMP].handler = NextFocus;
  t.entries[HOTKEY_PREVCOMP].handler = PreviousFocus;
  t.entries[HOTKEY_NEXTGROUP].handler = NextSheetFocus;
  t.entries[HOTKEY_PREVGROUP].handler = PreviousSheetFocus;
  t.entries[HOTKEY_ACCEPT].handler = EmptyHandler;
  t.entries[HOTKEY_LEFTMOUSE].handler = ClickFocus;
  t.entries[HOTKEY_RIGHTMOUSE].handler = AltClickFocus;
  t.entries[HOTKEY_CENTREMOUSE].handler = GrabRootScreen;
  t.entries[HOTKEY_LEFTMOUSERLS].handler = DragRelease;
  t.entries[HOTKEY_LEFTMOUSEHELD].handler = DragHeld;
  t.entries[HOTKEY_RIGHTONEDIT].handler = NextFocus;
  t.entries[HOTKEY_LEFTONEDIT].handler = PreviousFocus;
  t.entries[HOTKEY_BACKSPACEONEDIT].handler = AltActionFocus;
  t.entries[HOTKEY_SPACEBAR].handler = ActivateFocus;
  return t;
}
const EventTable defaultTable = MakeDefaultTable();

KeyEventTable LoadKeyEventFile(FileNum file) {
  FileBlock block(file);
  // Read as an empty table, a cut file would leave the sheets deaf to every
  // key and click: it is damaged, as a cut sprite file is.
  if (block.Size() < static_cast<std::int32_t>(sizeof(KeyEventEntry)))
    FATAL_MSG(FORMS_PATH, "Key-event table damaged (%x=%s): shorter than one entry", file,
              FILEMAN.FileNameFromNumber(file));
  return ReadKeyEventTable(block.Bytes(), static_cast<std::size_t>(block.Size()));
}

void LoadSharedKeyTables() {
  if (shared.loaded) return;
  shared.loaded = true;
  shared.events = LoadKeyEventFile(FIL_KEYEVENTS);
  FileBlock codes(FIL_KEYCODES);
  shared.codes = ReadKeyCodeTable(codes.Bytes(), static_cast<std::size_t>(codes.Size()));
}

bool HasFocusable(const Sheet* s) { return s->focusable != nullptr; }

void FreeItemList(SheetItem* first) {
  while (first != nullptr) {
    // The link lies in the item itself, so it is read before the item goes.
    SheetItem* next = first->link1;
    delete first;
    first = next;
  }
}

Sheet* RingBefore(Sheet* s) {
  // The ring has no back links, so the sheet before is found by going all the way round; a sheet
  // alone in its ring gets itself. The ring must be closed or the walk never ends.
  Sheet* p = s;
  while (p->sibling != s) p = p->sibling;
  return p;
}

// Takes a sheet out of the tree (its children, if any, take its place).
void Unlink(Sheet* s) {
  Sheet* parent = s->parent;
  Sheet* kids = s->child;
  const bool alone = s->sibling == s;
  Sheet* next = alone ? nullptr : s->sibling;
  Sheet* replacement = next;
  if (kids != nullptr) {
    for (Sheet* k = kids;;) {
      k->parent = parent;
      k = k->sibling;
      if (k == kids) break;
    }
    if (!alone) {
      // The children's ring is spliced in where the sheet stood: in A, s, B with children K1 and
      // K2 the ring becomes A, K1, K2, B. Both ends are looked up before either link changes,
      // because RingBefore walks those same links.
      Sheet* before = RingBefore(s);
      Sheet* lastKid = RingBefore(kids);
      before->sibling = kids;
      lastKid->sibling = s->sibling;
    }
    replacement = kids;
  } else if (!alone) {
    RingBefore(s)->sibling = s->sibling;
  }
  if (parent != nullptr) {
    // The parent points at one sheet of the ring only, so its pointer moves only if it named this
    // one. With no children and no siblings the replacement is null and the parent is left
    // childless.
    if (parent->child == s) parent->child = replacement;
  } else if (Launch.root == s) {
    Launch.root = replacement;
  }
  // The sheet is left as a ring of one, outside the tree, while its children live on in its old
  // place.
  s->child = nullptr;
  s->sibling = s;
  s->parent = nullptr;
}

bool InTree(const Sheet* s) { return s != nullptr && SheetIsInTree(s, Launch.root); }

void Notify(Sheet* closing, Sheet* target, SheetHandler Sheet::*which) {
  // Checked anew for each target, since the handler of an earlier notice may have destroyed it.
  if (!InTree(target)) return;
  // The input passes on even when the sheet has no handler: the screens
  // rely on the parent becoming current when a dialog closes.
  if (Launch.current == closing && HasFocusable(target)) Launch.current = target;
  // The closing sheet is passed from within its destructor: its items are already freed and its
  // tree links reset, so a handler can compare it but finds nothing in its lists.
  if (target->*which != nullptr) (target->*which)(target, closing);
}

void RedrawSheetWhole(Sheet* s) {
  if (s != nullptr) s->SetRedrawState(BufferCount(s));
}

// The sheet and its descendants drawn whole (a sheet in state 4 is skipped).
void DrawRingWhole(Sheet* first);
void DrawWhole(Sheet* s) {
  const int state = s->RedrawState();
  if (state != REDRAW_ALWAYS) {
    DrawSheet(s);
    // States 1 to 3 count the frames still to draw: from 2 the sheet is drawn whole in two frames
    // and then rests at 0. A sheet drawn only because its parent was keeps its 0.
    if (state >= 1 && state <= 3) s->SetRedrawState(state - 1);
  }
  // The children come after the sheet, so they lie over it, and they are drawn even when the sheet
  // itself was skipped.
  DrawRingWhole(s->child);
}
void DrawRingWhole(Sheet* first) {
  if (first == nullptr) return;
  Sheet* s = first;
  do {
    Sheet* next = s->sibling;
    DrawWhole(s);
    s = next;
  } while (s != first);
}

void DrawRing(Sheet* first) {
  if (first == nullptr) return;
  Sheet* s = first;
  do {
    // Three cases: at 1 to 3 the sheet and all below it are drawn whole; at 0 only its items with
    // a count left are drawn; at REDRAW_ALWAYS its own items are passed over. In the last two the
    // children are still judged by their own states.
    const int state = s->RedrawState();
    if (state >= 1 && state <= 3) {
      DrawWhole(s);
    } else {
      if (state == 0) {
        for (SheetItem* it = s->drawn; it != nullptr; it = it->link1) {
          if (it->RedrawCount() != 0) DrawSheetItem(s, it);
        }
      }
      DrawRing(s->child);
    }
    s = s->sibling;
  } while (s != first);
}

void Lock() {
  if (hooks.lockFrame) hooks.lockFrame();
}
void Unlock() {
  if (hooks.unlockFrame) hooks.unlockFrame();
}

// The focusable list runs newest first; "next" is the one added after the focus.
SheetItem* ItemBefore(Sheet* s, SheetItem* item) {
  // The newest item, at the head of the list, has nothing before it and gives null, which
  // NextFocus takes as the sign to wrap round.
  SheetItem* before = nullptr;
  for (SheetItem* it = s->focusable; it != nullptr && it != item; it = it->link2) before = it;
  return before;
}
SheetItem* LastFocusable(Sheet* s) {
  SheetItem* it = s->focusable;
  while (it != nullptr && it->link2 != nullptr) it = it->link2;
  return it;
}

void MoveSheetFocus(Sheet* sheet, bool forward) {
  if (sheet == nullptr) return;
  Sheet* s = sheet;
  Sheet* target = nullptr;
  if (forward) {
    for (s = sheet->sibling; s != sheet; s = s->sibling)
      if (HasFocusable(s)) {
        target = s;
        break;
      }
  } else {
    // The ring links one way: the previous one with focusables is the last found before coming back.
    for (s = sheet->sibling; s != sheet; s = s->sibling)
      if (HasFocusable(s)) target = s;
  }
  if (target != nullptr && target != sheet) {
    // The current sheet changes before the callbacks run, so they already see the new one in
    // Launch.
    Launch.current = target;
    // A sheet keeps its focus while another is current, so coming back lands on the same item. One
    // that never had a focus takes the head of its list, the item added last.
    if (target->focus == nullptr) target->focus = target->focusable;
    if (target->focus && target->focus->gainFocus) target->focus->gainFocus(target, target->focus);
    if (sheet->focus && sheet->focus->loseFocus) sheet->focus->loseFocus(sheet, sheet->focus);
  }
  // Raised even when no other sheet can take the focus; the pointer then returns to the item that
  // has it.
  PointerToFocusRequest = 1;
}

}  // namespace

void SetFormsHooks(const FormsHooks& h) { hooks = h; }
// Hands out the live hooks, not a copy: a change made through the reference counts from the next
// call.
FormsHooks& CurrentFormsHooks() { return hooks; }
const EventTable& DefaultEventTable() { return defaultTable; }

KeyEventTable ReadKeyEventTable(const std::uint8_t* data, std::size_t size) {
  KeyEventTable t;
  // Only full entries are read: 10 bytes give two at most, and the last 2 bytes are dropped. Null
  // data gives an empty table.
  for (std::size_t at = 0; data != nullptr && at + 4 <= size; at += 4) {
    KeyEventEntry e{data[at], data[at + 1], data[at + 2], data[at + 3]};
    if (e.kind == KEYENDOFLIST) break;
    t.push_back(e);
  }
  return t;
}

std::vector<std::uint16_t> ReadKeyCodeTable(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint16_t> codes(KEYCODE_ROWS * KEYCODE_COLUMNS, 0);
  // Words are stored low byte first, so the bytes 0x0D 0x01 read as 0x010D. An odd byte at the end
  // is left out, and the words not reached stay 0.
  for (std::size_t i = 0; data != nullptr && i < codes.size() && 2 * i + 1 < size; ++i)
    codes[i] = static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
  return codes;
}

void SetSharedKeyTables(KeyEventTable events, std::vector<std::uint16_t> codes) {
  shared.loaded = true;
  shared.events = std::move(events);
  // Brought to the full 432 words, because KeyCodeEvent indexes up to 53 * 8 + 7 = 431 without
  // checking the length again.
  codes.resize(KEYCODE_ROWS * KEYCODE_COLUMNS, 0);
  shared.codes = std::move(codes);
}

// The first entry that fits decides, so the order of the table matters. A result of 0 means no
// match.
int MatchKeyEvent(const KeyEventTable& table, const UIKeyEvent& e) {
  for (const KeyEventEntry& k : table) {
    if (k.keycode != e.keycode || k.kind != e.keyhit) continue;
    // An event without shifts needs the KEYSH_norm bit in the mask. One with shifts needs a single
    // bit in common, not all: shifts 0x03 fit a mask of 0x01. An entry whose event number is out
    // of range ends the search with 0, so the result can index an event table.
    if ((e.keyshifts == 0 && (k.shiftmask & KEYSH_norm) != 0) || (e.keyshifts & k.shiftmask) != 0)
      return k.event < HOTKEY_COUNT ? k.event : 0;
  }
  return 0;
}

std::uint16_t KeyCodeEvent(const UIKeyEvent& e) {
  // Code 86 shares the row of 43; its own number would lie past the last row, 53, and give 0.
  int scan = e.keycode == 86 ? 43 : e.keycode;
  if (scan >= KEYCODE_ROWS || e.keyhit == KEYREL || shared.codes.empty()) return 0;
  // The highest shift bit set picks the column and the others are ignored. With shifts 0x42, bits
  // 6 and 1, bit 6 wins and gives column 2, so scan code 30 reads word 30 * 8 + 2 = 242. No shifts
  // gives column 0.
  static const int columnOfBit[8] = {0, 1, 4, 5, 6, 7, 2, 3};
  int column = 0;
  for (int bit = 7; bit >= 0; --bit) {
    if (e.keyshifts & (1 << bit)) {
      column = columnOfBit[bit];
      break;
    }
  }
  return shared.codes[static_cast<std::size_t>(scan * KEYCODE_COLUMNS + column)];
}

// ---------------------------------------------------------------------------
// Sheets.
Sheet::Sheet() { LoadSharedKeyTables(); }

Sheet::~Sheet() {
  if (textPage != 0) {
    if (hooks.freePermPage)
      hooks.freePermPage(textPage);
    else
      FreePermPage(TEXTSYSTEM, textPage);
  }
  // Both tables belong to the sheet, as CopyEventTable makes them with new. The default table and
  // the shared key table are not touched.
  delete events;
  events = nullptr;
  delete keyEvents;
  keyEvents = nullptr;
  // Each item added by AddSheetItem is in exactly one of these two lists, so freeing both deletes
  // it once. The focusable and third lists only refer to the same items and are not freed.
  FreeItemList(drawn);
  FreeItemList(owned);
  drawn = owned = focusable = third = focus = held = editing = nullptr;
  // Requests that name this sheet are dropped, or the next ApplyPendingSheets would use a sheet
  // that is gone.
  if (Launch.pendingClose == this) Launch.pendingClose = nullptr;
  // A child closed before it was ever attached takes its request with it.
  if (Launch.pendingChild == this) Launch.pendingChild = Launch.pendingParent = nullptr;
  if (Launch.pendingParent == this) {
    Sheet* orphan = Launch.pendingChild;
    // Cleared before the delete, so the orphan's own destructor finds no request left that names
    // it.
    Launch.pendingChild = Launch.pendingParent = nullptr;
    delete orphan;
  }
  if (InTree(this)) {
    // The relatives are noted down first because Unlink resets the links they are read from.
    Sheet* firstChild = child;
    Sheet* next = sibling != this ? sibling : nullptr;
    Sheet* up = parent;
    Unlink(this);
    // The order settles who gets the input: child, next sibling, parent. The first of them still
    // in the tree with a focusable item becomes current, and the later ones then no longer find
    // the closing sheet current.
    Notify(this, firstChild, &Sheet::parentClosed);
    Notify(this, next, &Sheet::siblingClosed);
    Notify(this, up, &Sheet::childClosed);
  }
  // Nobody took the input over; RedrawSheets falls back to the root.
  if (Launch.current == this) Launch.current = nullptr;
}

void DestroySheet(Sheet* sheet) {
  // A pending child of the closing sheet goes first, never attached.
  if (Launch.pendingChild != nullptr && Launch.pendingParent == sheet) {
    Sheet* orphan = Launch.pendingChild;
    Launch.pendingChild = Launch.pendingParent = nullptr;
    delete orphan;
  }
  // Deletes this one sheet only. Its children move up into its place, so a caller that wants them
  // gone too calls DestroyChildSheets first.
  delete sheet;
}

void DestroyChildSheets(Sheet* sheet) {
  if (SheetIsInTree(sheet, Launch.root)) {
    // A destroyed child leaves its own children in its place, so the loop goes on through the
    // grandchildren until nothing is left below the sheet.
    while (Sheet* c = sheet->child) {
      DestroySheet(c);
      if (sheet->child == c) break;  // not unlinked: cannot happen in the tree, but never loop
    }
    return;
  }
  while (Sheet* c = sheet->child) {
    // The destructor unlinks only sheets in the tree, so here the child is taken out of the ring
    // first. From A, B, C the sheet's pointer moves to B and C is linked to B before A is
    // destroyed.
    sheet->child = c->sibling != c ? c->sibling : nullptr;
    if (sheet->child != nullptr) {
      Sheet* before = sheet->child;
      while (before->sibling != c) before = before->sibling;
      before->sibling = c->sibling;
    }
    c->parent = nullptr;
    c->sibling = c;
    DestroySheet(c);
  }
}

// Serves as a builder for LaunchSheet: once the last sheet has closed it leaves the tree empty,
// and UIFrame answers false.
Sheet* NoSheet() { return nullptr; }

// Searches the root's whole ring and everything below it. The sheet looked for is only compared by
// address and never read, so the question may be asked of one already destroyed.
bool SheetIsInTree(const Sheet* sheet, const Sheet* root) {
  if (root == nullptr || sheet == nullptr) return false;
  const Sheet* s = root;
  do {
    if (s == sheet || SheetIsInTree(sheet, s->child)) return true;
    s = s->sibling;
  } while (s != root);
  return false;
}

bool ChildSheet(Sheet* sheet, Sheet* child) {
  ASSERT_FATAL(sheet != nullptr && sheet->child == nullptr, FORMS_PATH);
  // One child can wait at a time. On false the caller still owns the child; on true it belongs to
  // Launch until it is attached, or is deleted if the parent closes first.
  if (child == nullptr || Launch.pendingChild != nullptr) return false;
  Launch.pendingChild = child;
  Launch.pendingParent = sheet;
  return true;
}

bool NextChildSheet(Sheet* sheet, Sheet* child) {
  ASSERT_FATAL(sheet != nullptr && sheet->child != nullptr, FORMS_PATH);
  if (child == nullptr || Launch.pendingChild != nullptr) return false;
  // Follows the first children down to the last one and asks for a place beside it. With the sheet
  // over A and A over B, the walk ends at B and the new child becomes a child of A.
  Sheet* deepest = sheet;
  while (deepest->child != nullptr) deepest = deepest->child;
  Launch.pendingChild = child;
  Launch.pendingParent = deepest->parent;
  return true;
}

bool CloseSheet(Sheet* sheet, int message) {
  if (sheet == nullptr) return false;
  // Sent while the sheet is still linked, so that message 7, for one, can reach its parent.
  // Message 0 does nothing.
  SheetItemMessage(sheet, message, nullptr);
  // In phase 1 a close is already being carried out, as when a closed handler shuts a further
  // sheet. This one is destroyed at once, and the caller must not use it afterwards.
  if (Launch.phase == 1) {
    DestroySheet(sheet);  // also drops a pending child of it
    return true;
  }
  // One close is held at a time; a second request before the next ApplyPendingSheets is refused.
  if (Launch.pendingClose != nullptr) return false;
  Launch.pendingClose = sheet;
  return true;
}

bool LaunchSheet(Sheet* sheet, SheetBuilder builder) {
  // The first builder recorded stays until the tree is empty and ApplyPendingSheets takes it.
  // Later calls neither replace it nor close their sheet.
  if (Launch.builder != nullptr) return Launch.builder != builder;
  Launch.builder = builder;
  return CloseSheet(sheet, 0);
}

bool LaunchSheetIfFile(Sheet* sheet, SheetBuilder builder, FileNum file) {
  bool exists = hooks.fileExists ? hooks.fileExists(file) : FILEMAN.FileExists(file);
  if (exists) return LaunchSheet(sheet, builder);
  if (sheet != nullptr) {
    Sheet* notice = MakeNoticeSheet(sheet->window, 1174);
    // The two requests have opposite conditions on the sheet's child, and the wrong one would stop
    // the program.
    bool taken = sheet->child == nullptr ? ChildSheet(sheet, notice) : NextChildSheet(sheet, notice);
    // A refused notice still belongs to this function, and nothing else would delete it.
    if (!taken) delete notice;
  }
  return false;
}

void RedrawSheetTree() {
  if (Launch.root != nullptr) SheetItemMessage(Launch.root, 8, nullptr);
}

int BufferCount(const Sheet* sheet) {
  if (sheet == nullptr || sheet->window == nullptr) return 1;
  int n = sheet->window->bufferingMode;
  // Kept within 1 to 3 because 4 would read as REDRAW_ALWAYS: a mode of 0 gives 1, a mode of 5
  // gives 3. One draw for each buffer is needed, or an older buffer would bring the old picture
  // back.
  return n < 1 ? 1 : n > 3 ? 3 : n;
}

void StartSheet(Sheet* sheet, ScreenRecord& screen) {
  // The window comes first, since the buffer count on the next line is read from it.
  if (sheet->window == nullptr) sheet->window = &screen;
  sheet->SetRedrawState(BufferCount(sheet));
  if (sheet->focus == nullptr) sheet->focus = sheet->focusable;
  if (sheet->focus != nullptr && sheet->focus->gainFocus) sheet->focus->gainFocus(sheet, sheet->focus);
}

void AttachChildSheet(Sheet* parent, Sheet* child, ScreenRecord& screen) {
  if (parent != nullptr) {
    if (child->window == nullptr) child->window = parent->window;
    if (parent->child != nullptr) {
      Sheet* first = parent->child;
      // The newcomer is linked in after the first child and then made first itself: from A, B with
      // C added the ring runs A, C, B and the parent points at C.
      child->sibling = first->sibling;
      first->sibling = child;
      if (HasFocusable(child) && Launch.current == first) Launch.current = child;
    } else {
      child->sibling = child;
    }
    parent->child = child;
    child->parent = parent;
    // The input moves down only from the parent or from nowhere, and only to a child that can hold
    // a focus, so a plain picture sheet leaves the keys where they were.
    if (HasFocusable(child) && (Launch.current == parent || Launch.current == nullptr)) Launch.current = child;
  } else {
    child->parent = nullptr;
    if (Launch.root != nullptr) {
      // Beside an existing root the new sheet joins the ring, but the root pointer stays.
      child->sibling = Launch.root->sibling;
      Launch.root->sibling = child;
    } else {
      child->sibling = child;
      Launch.root = child;
    }
    Launch.current = child;
  }
  StartSheet(child, screen);
}

void ApplyPendingSheets(ScreenRecord& screen) {
  Launch.phase = 1;
  const bool closed = Launch.pendingClose != nullptr;
  if (Sheet* closing = Launch.pendingClose) {
    // Taken out of Launch before the sheet is destroyed, so its destructor and the handlers it
    // calls see no close still waiting.
    Launch.pendingClose = nullptr;
    DestroySheet(closing);  // drops its pending child too
  }
  Launch.phase = 2;
  // The builder waits until the tree is empty. If closing a sheet let its children move up to the
  // root, it stays recorded for a later pass.
  if (Launch.root == nullptr && Launch.builder != nullptr) {
    SheetBuilder b = Launch.builder;
    // Cleared before the call, so the sheet being built can already record a launch of its own.
    Launch.builder = nullptr;
    if (Sheet* r = b()) {
      r->parent = nullptr;
      r->sibling = r;
      Launch.root = Launch.current = r;
      StartSheet(r, screen);
    }
  }
  if (Launch.pendingChild != nullptr) {
    Sheet* child = Launch.pendingChild;
    Sheet* parent = Launch.pendingParent;
    // Cleared before attaching, because StartSheet calls gainFocus, which may ask for a further
    // child. That one waits for the next pass.
    Launch.pendingChild = Launch.pendingParent = nullptr;
    AttachChildSheet(parent, child, screen);
  }
  Launch.phase = 0;
  // What the closed screen freed and the next one did not take (an intro's
  // movie buffers and pictures) goes back to the system.
  if (closed) os::ReleaseFreeMemory();
}

bool UIFrame(ScreenRecord& screen) {
  ApplyPendingSheets(screen);
  if (hooks.updateSound) hooks.updateSound();
  RedrawSheets();
  // Stands ahead of the input, so that its builder is recorded before one that a key launches in
  // the same frame.
  if (hooks.medPending && hooks.medBuilder && hooks.medPending() && Launch.root != nullptr)
    LaunchSheet(Launch.root, hooks.medBuilder);
  DispatchInput();
  if (hooks.present) {
    hooks.present(screen);
  } else {
    PresentFrame(screen);
  }
  if (hooks.clockStep) {
    hooks.clockStep();
  } else {
    ClockFrameStep(Clock);
  }
  FILEMAN.readThisFrame = 0;
  // A second pass, so that what the input asked for is done before the caller learns whether a
  // root is left. The pass at the top catches requests made between frames.
  ApplyPendingSheets(screen);
  return Launch.root != nullptr;
}

// ---------------------------------------------------------------------------
// Items.
int SelectItem(Sheet* sheet, SheetItem* item) {
  SheetItemMessage(sheet, 3, item);
  // The answer means that the focus is accepted; HoverFocusAt takes 0 from an item with
  // ITEM_MAY_REFUSE as a refusal.
  return 1;
}
void DeselectItem(Sheet* sheet, SheetItem* item) { SheetItemMessage(sheet, 2, item); }

SheetItem* AddSheetItem(Sheet* sheet, int placement, SheetItem* item) {
  // Each bit brings in those it depends on, in this order: 0x10 becomes 0x12 and then 0x13.
  // PLACE_THIRD alone gains PLACE_OWNED, so every item ends in a list from which the destructor
  // frees it.
  if (placement & PLACE_FOCUS) placement |= PLACE_FOCUSABLE;
  if (placement & (PLACE_FOCUSABLE | PLACE_EVERY_FRAME)) placement |= PLACE_DRAWN;
  if ((placement & (PLACE_DRAWN | PLACE_FOCUSABLE)) == 0) placement |= PLACE_OWNED;
  if (placement & PLACE_DRAWN) {
    item->link1 = nullptr;
    // Added at the end, so items are drawn in the order they were added and later ones lie on top.
    SheetItem** at = &sheet->drawn;
    while (*at != nullptr) at = &(*at)->link1;
    *at = item;
  } else {
    item->link1 = sheet->owned;
    sheet->owned = item;
  }
  if (placement & PLACE_FOCUSABLE) {
    // Added at the front, so the newest is found first by ItemUnderPointer, matching the drawing
    // order. The focusable and third lists share link2, so an item can be in only one of them.
    item->link2 = sheet->focusable;
    sheet->focusable = item;
  } else if (placement & PLACE_THIRD) {
    item->link2 = sheet->third;
    sheet->third = item;
  }
  if (placement & PLACE_FOCUS) sheet->focus = item;
  if (placement & PLACE_EVERY_FRAME) {
    item->SetRedrawCount(REDRAW_ALWAYS);
  } else {
    // Before the sheet has a window the count can stay 0: StartSheet has the sheet drawn whole,
    // and that draws items whatever their count.
    item->SetRedrawCount(sheet->window != nullptr ? BufferCount(sheet) : 0);
  }
  return item;
}

void SheetItemMessage(Sheet* sheet, int message, SheetItem* item) {
  // Messages 1 to 3 concern the item, 4 to 8 ask for a whole redraw of the sheet, its ring, its
  // parent or the root, and 9 to 11 set the state in which a sheet's own items are passed over.
  // Other numbers do nothing.
  switch (message) {
    case 1:
    case 2:
    case 3:
      if (item == nullptr) return;
      // An item drawn every frame keeps its count; a buffer count in its place would run down to 0
      // and stop it.
      if (item->RedrawCount() != REDRAW_ALWAYS) item->SetRedrawCount(BufferCount(sheet));
      if (message == 2) item->flags = static_cast<std::uint16_t>(item->flags & ~ITEM_SELECTED);
      if (message == 3) item->flags = static_cast<std::uint16_t>(item->flags | ITEM_SELECTED);
      return;
    case 4:
    case 5:
      RedrawSheetWhole(sheet);
      return;
    case 6:
      if (sheet == nullptr) return;
      for (Sheet* s = sheet;;) {
        RedrawSheetWhole(s);
        s = s->sibling;
        if (s == sheet) break;
      }
      return;
    case 7:
      if (sheet) RedrawSheetWhole(sheet->parent);
      return;
    case 8:
      RedrawSheetWhole(Launch.root);
      return;
    case 9:
      if (sheet) sheet->SetRedrawState(REDRAW_ALWAYS);
      return;
    case 10:
      if (sheet && sheet->parent) sheet->parent->SetRedrawState(REDRAW_ALWAYS);
      return;
    case 11:
      if (Launch.root) Launch.root->SetRedrawState(REDRAW_ALWAYS);
      return;
    default:
      return;
  }
}

void CopyEventTable(Sheet* sheet, FileNum keyEventFile) {
  // The copy is made once, so handlers set with SetEventHandler outlast a second call. The key
  // table is replaced each time a file is given.
  if (sheet->events == nullptr) sheet->events = new EventTable(defaultTable);
  if (keyEventFile != 0) {
    delete sheet->keyEvents;
    sheet->keyEvents = new KeyEventTable(LoadKeyEventFile(keyEventFile));
  }
}

void SetEventHandler(Sheet* sheet, int index, EventHandler handler, std::int32_t parameter) {
  // Without a table of its own from CopyEventTable the sheet is left as it is, since the default
  // table is shared by the others.
  if (sheet == nullptr || sheet->events == nullptr || index < 0 || index >= HOTKEY_COUNT) return;
  sheet->events->entries[index].handler = handler;
  sheet->events->entries[index].parameter = parameter;
}

void SetFocusItem(Sheet* sheet, SheetItem* item) {
  // Lose before gain, and nothing when the focus stays: an item re-focused
  // onto itself would otherwise end deselected.
  SheetItem* old = sheet->focus;
  if (old == item) return;
  if (old != nullptr && old->loseFocus) old->loseFocus(sheet, old);
  if (item != nullptr && item->gainFocus) item->gainFocus(sheet, item);
  // Set last, so both callbacks still see the old focus in the sheet. The answer of gainFocus is
  // not asked here: an item may refuse the pointer but not this call.
  sheet->focus = item;
}

bool TickFlaggedItems(Sheet* sheet) {
  bool any = false;
  // Only drawn items tick. The next link is read after the callback, so a tick must not free its
  // own item.
  for (SheetItem* it = sheet->drawn; it != nullptr; it = it->link1) {
    if ((it->flags & ITEM_TICK) && it->tick) {
      it->tick(sheet, it);
      any = true;
    }
  }
  return any;
}

// ---------------------------------------------------------------------------
// Drawing.
void DrawSheetItem(Sheet* sheet, SheetItem* item) {
  Lock();
  int n = item->RedrawCount();
  // Lowered before the callback runs, so a redraw that the callback asks for is kept for the next
  // frame.
  if (n >= 1 && n <= 3) item->SetRedrawCount(n - 1);
  // A selected item uses drawSelected alone; where that is null, nothing is drawn while it is
  // selected.
  ItemCallback f = item->Selected() ? item->drawSelected : item->draw;
  if (f) f(sheet, item);
  Unlock();
}

void DrawSheet(Sheet* sheet) {
  Sheet* outer = SheetDrawnWhole;
  // Tells RestoreItemBackground that the picture underneath is being laid down afresh. The former
  // value comes back at the end, so one whole draw may run inside another.
  SheetDrawnWhole = sheet;
  if (sheet->background != 0xFFFF && sheet->window != nullptr && hooks.drawPicture) {
    Lock();
    hooks.drawPicture(*sheet->window, sheet->background);
    Unlock();
  }
  for (SheetItem* it = sheet->drawn; it != nullptr; it = it->link1) DrawSheetItem(sheet, it);
  SheetDrawnWhole = outer;
}

void RedrawSheets() {
  const bool move = PointerToFocusRequest != 0;
  // Cleared before drawing, so a request raised by a draw callback lasts until the next frame.
  PointerToFocusRequest = 0;
  if (Launch.current == nullptr) Launch.current = Launch.root;
  DrawRing(Launch.root);
  if (move && Launch.current != nullptr && Launch.current->focus != nullptr) PointerToFocus(Launch.current->focus);
}

void DrawItemFrame(Sheet* sheet, SheetItem* it, std::uint8_t colour) {
  if (!hooks.drawLine || sheet->window == nullptr) return;
  // The far corner is the last unit inside: x 100 and width 50 give 149, the last x that
  // ItemContains accepts.
  const std::int32_t r = it->x + it->width - 1, b = it->y + it->height - 1;
  hooks.drawLine(*sheet->window, it->x, it->y, r, it->y, colour);
  hooks.drawLine(*sheet->window, r, it->y, r, b, colour);
  hooks.drawLine(*sheet->window, r, b, it->x, b, colour);
  hooks.drawLine(*sheet->window, it->x, b, it->x, it->y, colour);
}

void FillItem(Sheet* sheet, SheetItem* it, std::uint8_t colour) {
  if (hooks.remapRect && sheet->window != nullptr)
    hooks.remapRect(*sheet->window, it->x, it->y, it->width, it->height, colour);
}

void RestoreItemBackground(Sheet* sheet, SheetItem* it) {
  // Nothing to restore while the whole sheet is drawn, since DrawSheet has just laid the picture,
  // nor when the sheet has no picture, 0xFFFF.
  if (SheetDrawnWhole == sheet || sheet->background == 0xFFFF) return;
  if (hooks.restoreBackground) hooks.restoreBackground(*sheet, it->x, it->y, it->width, it->height);
}

void DrawItemPlain(Sheet* sheet, SheetItem* it) {
  // Restored first because FillItem recolours what is already there; without this a second draw
  // would work on the result of the first.
  RestoreItemBackground(sheet, it);
  FillItem(sheet, it, 16);
}

void DrawItemDark(Sheet* sheet, SheetItem* it) {
  RestoreItemBackground(sheet, it);
  FillItem(sheet, it, 48);
}

// ---------------------------------------------------------------------------
// Dispatch and focus.
namespace {

std::int32_t ScreenUnits(const WindowNode* w, bool horizontal) {
  const WindowNode* s = w->head != nullptr ? w->head : w;
  std::int32_t u = horizontal ? s->unitsX : s->unitsY;
  // The fallback also keeps the divisions in the two conversions away from zero.
  return u > 0 ? u : 40;
}

// Holds a value at the ends of the range, where a plain cast would wrap: 40000 becomes 32767, not
// -25536.
std::int16_t Clamp16(std::int32_t v) { return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Where the event being dispatched happened: a click acts on the item under
// the point where it was pressed, not where the pointer has gone since (the
// pointer is put back to the middle as a sheet starts, and a click queued
// before that would otherwise press whatever lies there).
const ScreenXY* dispatchedAt = nullptr;

void DispatchOne(const UIKeyEvent& e) {
  Sheet* cur = Launch.current != nullptr ? Launch.current : Launch.root;
  if (cur == nullptr) return;
  // The sheet's own keys go before the shared ones, so a sheet can give a key another meaning.
  // Only a key found in neither is tried as a character.
  int index = cur->keyEvents != nullptr ? MatchKeyEvent(*cur->keyEvents, e) : 0;
  if (index == 0) index = MatchKeyEvent(shared.events, e);
  if (index == 0) {
    std::uint16_t c = KeyCodeEvent(e);
    if (c != 0) {
      KeyTests.lastkeyasciicode = c;
      index = HOTKEY_ASCIICODE;
    }
  }
  const EventTable& table = cur->events != nullptr ? *cur->events : defaultTable;
  const EventEntry& entry = table.entries[index];
  if (entry.handler == nullptr) return;
  // Handlers find the place of the event here, in the units of the current sheet's window.
  KeyTests.lastkeymousexy = ScreenToWindow(cur->window, e.mousecoords);
  dispatchedAt = &e.mousecoords;
  entry.handler(cur, entry.parameter);
  // It points into the caller's event, which does not outlive the dispatch; later readers must
  // fall back to the live pointer.
  dispatchedAt = nullptr;
}

// The pointer's device fires as the left mouse button does: a press and a
// release where the pointer is, in the menus only (in flight the device
// reports its buttons as key actions itself).
void FireAsClick() {
  if (hooks.deviceFire == nullptr) return;
  const bool fire = hooks.deviceFire();
  // Only a change posts an event, so holding the fire gives one press and, on letting go, one
  // release.
  if (fire == fireHeld) return;
  // Remembered in flight too, so that a press made there does not turn up as a click once the
  // menus return.
  fireHeld = fire;
  if (KeyTests.ModeIs3D) return;
  UIKeyNoMouse key;
  key.keycode = KEYCODE_LEFTMOUSE;
  key.keyhit = fire ? KEYHIT : KEYREL;
  PostInputEvent(KeyTests, key);
}

}  // namespace

// The screen pixel of a window's item coordinate (0, 0): the window's origin,
// as far as it lies from the screen's. A window made over a part of its
// parent keeps the parent's origin (its items are placed in the parent's
// coordinates); one whose origin was moved to its own corner counts from
// there. A window with no screen behind it counts from its own corner.
static void WindowCorner(const WindowNode* w, std::int32_t* x, std::int32_t* y) {
  const WindowNode* s = w->head;
  if (s == nullptr || s == w || w->origin == nullptr || s->origin == nullptr || s->pitch == 0 ||
      s->bytesPerPixel == 0) {
    *x = w->x, *y = w->y;
    return;
  }
  const std::ptrdiff_t moved = w->origin - s->origin;
  std::ptrdiff_t rows = moved / s->pitch, rest = moved % s->pitch;
  // Division rounds towards zero, so an origin before the screen's needs a step back: with a pitch
  // of 640, -5 gives row 0 and rest -5, corrected to row -1 and rest 635. Going forward, 6420
  // gives row 10 and rest 20.
  if (rest < 0) rest += s->pitch, --rows;
  *y = static_cast<std::int32_t>(rows);
  *x = static_cast<std::int32_t>(rest / s->bytesPerPixel);
}

ScreenXY ScreenToWindow(const WindowNode* w, ScreenXY p) {
  if (w == nullptr) return p;
  const std::int32_t sx = ScreenUnits(w, true), sy = ScreenUnits(w, false);
  const std::int32_t ux = w->unitsX > 0 ? w->unitsX : sx, uy = w->unitsY > 0 ? w->unitsY : sy;
  std::int32_t cx = 0, cy = 0;
  WindowCorner(w, &cx, &cy);
  // With equal units the corner is simply subtracted, which keeps the parts of a pixel that the
  // division below would lose.
  if (ux == sx && uy == sy) return {Clamp16(p.x - cx * sx), Clamp16(p.y - cy * sy)};
  // Goes by way of whole pixels: with 40 units a pixel on the screen, 20 in the window and a
  // corner at 10, x 4000 is pixel 100, 90 from the corner, and so 1800.
  return {Clamp16((p.x / sx - cx) * ux), Clamp16((p.y / sy - cy) * uy)};
}

ScreenXY WindowToScreen(const WindowNode* w, ScreenXY p) {
  if (w == nullptr) return p;
  const std::int32_t sx = ScreenUnits(w, true), sy = ScreenUnits(w, false);
  const std::int32_t ux = w->unitsX > 0 ? w->unitsX : sx, uy = w->unitsY > 0 ? w->unitsY : sy;
  std::int32_t cx = 0, cy = 0;
  WindowCorner(w, &cx, &cy);
  if (ux == sx && uy == sy) return {Clamp16(p.x + cx * sx), Clamp16(p.y + cy * sy)};
  // The way back from ScreenToWindow: 1800 / 20 is 90, plus the corner 10 is 100, times 40 is
  // 4000. Parts of a pixel are lost here too.
  return {Clamp16((p.x / ux + cx) * sx), Clamp16((p.y / uy + cy) * sy)};
}

bool ItemContains(const SheetItem* it, ScreenXY p) {
  // The right and bottom edges are outside, so of two items side by side only one answers, and an
  // item of width 0 never does.
  return p.x >= it->x && p.x < it->x + it->width && p.y >= it->y && p.y < it->y + it->height;
}

void DispatchInput() {
  FormsHooks& h = hooks;
  if (h.updatePointerFromDevices) h.updatePointerFromDevices(0);
  FireAsClick();
  UIKeyEvent e;
  if (!ReadInputEvent(KeyTests, e)) {
    // The pointer's place moves the focus only when no event waits, so hovering cannot change the
    // focus just ahead of a queued key.
    HoverFocus();
  } else {
    // Stops as soon as a close or a child is requested, leaving the remaining events for the sheet
    // that is current after the change.
    do {
      DispatchOne(e);
    } while (Launch.pendingClose == nullptr && Launch.pendingChild == nullptr && Launch.root != nullptr &&
             ReadInputEvent(KeyTests, e));
  }
  if (h.updatePointerFromDevices) h.updatePointerFromDevices(0);
}

bool ItemUnderPointer(ScreenXY pos, Sheet** outSheet, SheetItem** outItem) {
  Sheet* cur = Launch.current;
  if (cur == nullptr) return false;
  // Already over the focus: there is nothing to change, and false also keeps gainFocus from being
  // called again each frame.
  if (cur->focus != nullptr && ItemContains(cur->focus, ScreenToWindow(cur->window, pos))) return false;
  Sheet* s = cur;
  do {
    // A sheet without a parent counts as under the pointer everywhere. The others are tested by
    // their rectangle, which is in the units of the parent's window, while their items are in
    // their own.
    bool inside = s->parent == nullptr;
    if (!inside) {
      ScreenXY q = ScreenToWindow(s->parent->window, pos);
      inside = q.x >= s->x && q.x < s->x + s->width && q.y >= s->y && q.y < s->y + s->height;
    }
    if (inside) {
      ScreenXY local = ScreenToWindow(s->window, pos);
      for (SheetItem* it = s->focusable; it != nullptr; it = it->link2) {
        if (ItemContains(it, local)) {
          *outSheet = s;
          *outItem = it;
          return true;
        }
      }
    }
    s = s->sibling;
  } while (s != cur);
  return false;
}

static void HoverFocusAt(ScreenXY at) {
  Sheet* s = nullptr;
  SheetItem* it = nullptr;
  if (!ItemUnderPointer(at, &s, &it)) return;
  // Gain comes before lose here, unlike SetFocusItem, because the item may refuse; the old focus
  // must then stay as it was.
  int answer = it->gainFocus ? it->gainFocus(s, it) : 1;
  if ((it->flags & ITEM_MAY_REFUSE) && answer == 0) return;
  Sheet* cur = Launch.current;
  if (cur != nullptr && cur->focus != nullptr && cur->focus != it && cur->focus->loseFocus)
    cur->focus->loseFocus(cur, cur->focus);
  Launch.current = s;
  s->focus = it;
}

void HoverFocus() { HoverFocusAt(*MousePosition()); }

void PointerToFocus(SheetItem* it) {
  if (it == nullptr || Launch.current == nullptr) return;
  std::int32_t x = it->x, y = it->y;
  // Two bits for each direction: 2 is the middle, 3 the far edge, 0 and 1 the near edge. The
  // default flags 0x3800 give 3 across and 1 down, so an item at x 100 and width 60 gets the
  // pointer at x 158 on its top edge.
  const int h = (it->flags >> ITEM_HPLACE_SHIFT) & 3, v = (it->flags >> ITEM_VPLACE_SHIFT) & 3;
  if (h == 2) x += it->width / 2 - 1;
  if (h == 3) x += it->width - 2;
  if (v == 2) y += it->height / 2 - 1;
  if (v == 3) y += it->height - 2;
  *MousePosition() = WindowToScreen(Launch.current->window, {Clamp16(x), Clamp16(y)});
}

void ActivateFocus(Sheet* sheet, std::int32_t) {
  if (sheet->focus && sheet->focus->activate) sheet->focus->activate(sheet, sheet->focus);
  // Left to the next redraw, by when the action may have made another sheet current; the pointer
  // then goes to that sheet's focus.
  PointerToFocusRequest = 1;
}

void AltActionFocus(Sheet* sheet, std::int32_t) {
  PointerToFocus(sheet->focus);
  if (sheet->focus && sheet->focus->altAction) sheet->focus->altAction(sheet, sheet->focus);
}

void NextFocus(Sheet* sheet, std::int32_t) {
  if (sheet->focusable != nullptr) {
    // With A, B, C added in turn the list runs C, B, A: from B the focus goes to C, and from C it
    // wraps to A. With no focus yet it starts at A, the oldest.
    SheetItem* to = sheet->focus ? ItemBefore(sheet, sheet->focus) : nullptr;
    if (to == nullptr) to = LastFocusable(sheet);
    SetFocusItem(sheet, to);
  }
  PointerToFocusRequest = 1;
}

void PreviousFocus(Sheet* sheet, std::int32_t) {
  if (sheet->focusable != nullptr) {
    // The other way round: from B to A, and from A back to the head, C.
    SheetItem* to = sheet->focus ? sheet->focus->link2 : nullptr;
    if (to == nullptr) to = sheet->focusable;
    SetFocusItem(sheet, to);
  }
  PointerToFocusRequest = 1;
}

void NextSheetFocus(Sheet* sheet, std::int32_t) { MoveSheetFocus(sheet, true); }
void PreviousSheetFocus(Sheet* sheet, std::int32_t) { MoveSheetFocus(sheet, false); }

void ClickFocus(Sheet*, std::int32_t) {
  const ScreenXY at = dispatchedAt != nullptr ? *dispatchedAt : *MousePosition();
  HoverFocusAt(at);
  // Read again, since HoverFocusAt may have made a sibling current; the sheet passed in may no
  // longer be the one clicked.
  Sheet* cur = Launch.current;
  // The point is tested once more because a click on empty ground or on a refusing item leaves the
  // old focus, which must not be activated from there.
  if (cur && cur->focus && ItemContains(cur->focus, ScreenToWindow(cur->window, at)) && cur->focus->activate)
    cur->focus->activate(cur, cur->focus);
}

void AltClickFocus(Sheet*, std::int32_t) {
  const ScreenXY at = dispatchedAt != nullptr ? *dispatchedAt : *MousePosition();
  HoverFocusAt(at);
  Sheet* cur = Launch.current;
  // The same test as for the left button, so a right click beside the focus does nothing.
  if (cur && cur->focus && ItemContains(cur->focus, ScreenToWindow(cur->window, at)) && cur->focus->altAction)
    cur->focus->altAction(cur, cur->focus);
}

void GrabRootScreen(Sheet*, std::int32_t) {
  if (hooks.grabScreen && Launch.root && Launch.root->window) hooks.grabScreen(*Launch.root->window);
}

void DragHeld(Sheet* sheet, std::int32_t) {
  // A drag handler goes before a held item; the item is carried only while no drag is set.
  if (sheet->drag) {
    sheet->drag(sheet);
  } else if (sheet->held && sheet->held->activate) {
    sheet->held->activate(sheet, sheet->held);  // carrying
  }
}

void DragRelease(Sheet* sheet, std::int32_t) {
  if (sheet->drag) {
    DragHandler d = sheet->drag;
    // Cleared before the last call, so the handler can tell the release from a held event by
    // finding sheet->drag null, and may set a new drag.
    sheet->drag = nullptr;
    d(sheet);
  } else if (SheetItem* h = sheet->held) {
    if (h->loseFocus) h->loseFocus(sheet, h);  // dropping
    // Let go only after loseFocus, which still finds the item in held.
    sheet->held = nullptr;
  }
}

void EmptyHandler(Sheet*, std::int32_t) {}

void ResetFormsForTests() {
  // The pointers are dropped, not deleted, so sheets still in the tree are the caller's to free
  // beforehand.
  Launch = PendingLaunch{};
  PointerToFocusRequest = 1;
  SheetDrawnWhole = nullptr;
  hooks = FormsHooks{};
  // The next sheet built reads the key files again unless SetSharedKeyTables is called after this.
  shared = SharedKeyTables{};
  fireHeld = false;
}
