/*
 * Exercises the ready-made controls: list boxes with their scroll bars, text fields, message
 * boxes, notices and sliding panels. Handlers are mostly called directly with the state they read,
 * such as the last mouse point or character, set in KeyTests beforehand; frames are run only where
 * a sheet has to be attached or removed. Expected positions are in layout units, with list rows
 * 800 units high.
 */
#include <cstring>

#include "general/gameclock.h"
#include "ui/uifixture.h"

namespace {

class UIToolsTest : public UITest {
 protected:
  Sheet* Root() {
    auto* s = new Sheet;
    AttachChildSheet(nullptr, s, screen);
    return s;
  }
  // Makes a vertical list at the top left, 8000 units wide. Both first and current are wishes: the
  // list may start elsewhere to keep the current value in view.
  ListBox* List(Sheet* s, std::int32_t count, std::int32_t rows, std::int32_t first, std::int32_t current) {
    auto* l = SheetItemInit(new ListBox, 0, 0, 8000, 800);
    l->stepY = 800;
    return MakeListBox(l, s, count, nullptr, rows, first, current);
  }
};

// The rows shown are the smaller of count and rows, and a bar appears only if some values do not
// fit. Value 40 in ten rows starts the list at 32, which puts it in the second-to-last row; 99
// would start it at 91, but 100 values in ten rows allow 90 at most.
TEST_F(UIToolsTest, ListBoxLayoutAndPaging) {
  struct Case {
    std::int32_t count, rows, first, current;
    std::int32_t rowsShown, pageStep, firstShown;
    bool bar;
  } cases[] = {
      {3, 15, 0, 0, 3, 2, 0, false},     {100, 10, 0, 0, 10, 9, 0, true}, {12, 2, 0, 0, 2, 5, 0, true},
      {5, 2, 0, 0, 2, 2, 0, true},       {200, 2, 0, 0, 2, 20, 0, true},  {100, 10, 0, 40, 10, 9, 32, true},
      {100, 10, 0, 99, 10, 9, 90, true},  // the last value: the last row shows 99, never 100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count * 1000 + c.current);
    TearDown();
    SetUp();
    ListBox* l = List(Root(), c.count, c.rows, c.first, c.current);
    EXPECT_EQ(l->rowsShown, c.rowsShown);
    EXPECT_EQ(l->pageStep, c.pageStep);
    EXPECT_EQ(l->first, c.firstShown);
    EXPECT_EQ(l->scroll[2] != nullptr, c.bar);
    EXPECT_LT(l->rows.back()->value, c.count);
  }
  // Paging down from the top of 100 values in 10 rows shows 9 to 18.
  TearDown();
  SetUp();
  Sheet* s = Root();
  ListBox* l = List(s, 100, 10, 0, 0);
  // Paging moves the current value along with the rows, from 0 to 9, so it stays in view.
  l->scroll[3]->activate(s, l->scroll[3]);
  EXPECT_EQ(l->rows.front()->value, 9);
  EXPECT_EQ(l->rows.back()->value, 18);
  EXPECT_EQ(l->current, 9);
  // Twenty steps of 9 ask for 180 more; the list stops with its last row on 99.
  for (int i = 0; i < 20; ++i) ScrollListBox(s, l, 9);
  EXPECT_EQ(l->first, 90);
  EXPECT_EQ(l->current, 99);
  ScrollListBox(s, l, -1000);
  EXPECT_EQ(l->first, 0);
}

TEST_F(UIToolsTest, DraggingTheThumbToTheEndSelectsTheLast) {
  Sheet* s = Root();
  ListBox* l = List(s, 100, 10, 0, 0);
  ScrollItem* thumb = l->scroll[2];
  // Activating the thumb reads the point of the press from here and starts a drag.
  KeyTests.lastkeymousexy = {8100, 200};
  thumb->activate(s, thumb);
  EXPECT_EQ(s->drag != nullptr, true);
  // The ten rows end at 8000, so the pointer is beyond the last place the thumb can reach; value
  // and thumb must both stop at their ends.
  KeyTests.lastkeymousexy = {8100, 8000};  // past the bar's end
  DragHeld(s, 0);
  DragRelease(s, 0);
  EXPECT_EQ(s->drag, nullptr);
  EXPECT_EQ(l->current, 99);
  EXPECT_EQ(l->first, 90);
  // The thumb rests exactly against the lower arrow, with no gap or overlap.
  EXPECT_EQ(thumb->y + thumb->height, l->scroll[4]->y);
}

TEST_F(UIToolsTest, TextEntryEdits) {
  Sheet* s = Root();
  char buf[6] = "ab";
  TextField* f = AddSheetItem(s, PLACE_FOCUSABLE, MakeTextField(SheetItemInit(new TextField, 0, 0, 100, 100), buf, 6));
  BeginTextEntry(s, f);
  // The cursor is a mark, 0x7F, inside the text itself. With the closing zero it takes two of the
  // buffer's six bytes, which leaves four for characters.
  EXPECT_STREQ(buf, "ab\x7F");
  // Types without a frame: the handler finds its character in KeyTests, so that is set first.
  auto typeChar = [&](char c) {
    KeyTests.lastkeyasciicode = static_cast<std::uint8_t>(c);
    s->events->entries[HOTKEY_ASCIICODE].handler(s, 0);
  };
  auto ev = [&](int i) { s->events->entries[i].handler(s, 0); };
  typeChar('c');
  typeChar('d');
  EXPECT_STREQ(buf, "abcd\x7F");
  typeChar('e');  // a field of 6 takes 4 characters
  EXPECT_STREQ(buf, "abcd\x7F");
  // Five steps for four characters; the extra one must not move the mark before the start.
  for (int i = 0; i < 5; ++i) ev(HOTKEY_LEFTONEDIT);  // not before 0
  EXPECT_STREQ(buf,
               "\x7F"
               "abcd");
  ev(HOTKEY_BACKSPACEONEDIT);  // at the start: nothing
  EXPECT_STREQ(buf,
               "\x7F"
               "abcd");
  typeChar('x');  // full buffer: the last character falls off, the size stays
  EXPECT_STREQ(buf,
               "x\x7F"
               "abc");
  // Four characters and the mark. The insertion must not let the length grow past what the buffer
  // holds.
  EXPECT_EQ(f->length, 5);
  for (int i = 0; i < 4; ++i) ev(HOTKEY_RIGHTONEDIT);
  ev(HOTKEY_DELETEONEDIT);  // at the end: nothing
  EXPECT_STREQ(buf, "xabc\x7F");
  ev(HOTKEY_BACKSPACEONEDIT);
  EXPECT_STREQ(buf, "xab\x7F");
  // Cancel empties the text but leaves the entry running, so typing goes on at once.
  ev(HOTKEY_CANCEL);
  EXPECT_STREQ(buf, "\x7F");
  typeChar('z');
  // Ending takes the mark out of the buffer, sets the cursor to -1 and puts back the handlers the
  // entry had replaced, as the space bar shows.
  EXPECT_STREQ(EndTextEntry(s, f), "z");
  EXPECT_EQ(f->cursor, -1);
  EXPECT_EQ(s->events->entries[HOTKEY_SPACEBAR].handler, ActivateFocus);
}

// The first button answers 1, the second 0 and has the focus at the start. Either one closes the
// box on the next frame and gives the input back to the parent.
TEST_F(UIToolsTest, MessageBoxAnswersAndNoticeCloses) {
  for (int button = 0; button < 2; ++button) {
    SCOPED_TRACE(button);
    TearDown();
    SetUp();
    Sheet* r = Root();
    std::uint8_t answer = 9;
    Sheet* box = MakeMessageBox({2000, 2000}, &screen, &answer, 100, 0, 3);
    ChildSheet(r, box);
    Frame();
    ASSERT_EQ(Launch.current, box);
    // The last item added heads the list, so the first button is the one behind it.
    SheetItem* yes = box->focusable->link2;  // the first button (added first)
    EXPECT_EQ(box->focus, box->focusable);   // the second is the focus
    SheetItem* pressed = button == 0 ? yes : box->focus;
    pressed->activate(box, pressed);
    r->SetRedrawState(0);
    Frame();
    EXPECT_EQ(answer, button == 0 ? 1 : 0);
    EXPECT_EQ(r->child, nullptr);
    EXPECT_EQ(Launch.current, r);
  }
  // The last pass left its root in place, so the notice can use it.
  Sheet* r = Launch.root;
  ChildSheet(r, MakeNoticeSheet(&screen, 50));
  Frame();
  *MousePosition() = {25000, 100};
  PostInputEvent(KeyTests, {KEYCODE_LEFTMOUSE, 0, KEYHIT});
  Frame();
  EXPECT_EQ(r->child, nullptr);
}

// A frame delta of 3 moves the panel 960 units, and the box's height of 12800 is the limit: 12000
// would become 12960 and is cut to 12800. A delta of 10 takes it to the end in one step.
TEST_F(UIToolsTest, SlidePanelSteps) {
  Sheet* r = Root();
  SheetItem* box = AddSheetItem(r, PLACE_DRAWN, new SheetItem(0, 4000, 8000, 12800));
  struct Case {
    std::uint16_t delta;
    std::int32_t from, to;
  } cases[] = {{3, 0, 960}, {10, 0, 12800}, {3, 12000, 12800}, {3, -5000, -4040}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    auto* panel = new Sheet;
    ChildSheet(r, panel);
    Frame();
    WindowNode w;
    std::uint8_t open = 1;
    std::int32_t pos = c.from;
    Clock.frameDelta = c.delta;
    SlidePanelStep(r, box, w, pos, panel, open, false);
    EXPECT_EQ(pos, c.to);
    EXPECT_EQ(open, 1);
    // The old panel has to be gone before the next case attaches its own to the same root.
    CloseSheet(panel, 0);
    Frame();
  }
  // Closing with two display buffers: one more call before the panel goes.
  screen.bufferingMode = 2;
  auto* panel = new Sheet;
  ChildSheet(r, panel);
  Frame();
  WindowNode w;
  std::uint8_t open = 1;
  // Already past the closed end, so the first call has no way left to go. It still keeps the panel
  // open, because the other buffer has yet to be drawn; the second call closes it.
  std::int32_t pos = -100;
  Clock.frameDelta = 3;
  SlidePanelStep(r, box, w, pos, panel, open, true);
  EXPECT_EQ(open, 1);
  SlidePanelStep(r, box, w, pos, panel, open, true);
  EXPECT_EQ(open, 0);
  Frame();
  EXPECT_EQ(r->child, nullptr);
}

// Fewer than two rows leave no second-to-last row, so a single row must start at the current value
// itself.
TEST_F(UIToolsTest, TheCurrentValueIsAlwaysInAListRow) {
  struct Case {
    std::int32_t count, rows, first, current, firstShown;
  } cases[] = {
      {10, 1, 0, 5, 5},      // one row: the value itself
      {10, 1, 8, 5, 5},      // before the wanted first
      {10, 2, 0, 5, 5},      // two rows: the second-to-last row is the first
      {100, 10, 0, 40, 32},  // the second-to-last row, as before
      {10, 1, 0, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows * 1000 + c.current);
    TearDown();
    SetUp();
    Sheet* s = Root();
    ListBox* l = List(s, c.count, c.rows, c.first, c.current);
    EXPECT_EQ(l->first, c.firstShown);
    // Hovering a row first redraws the row of the current value, which must be shown.
    ListRow* row = l->rows.front();
    // Taking the focus makes the row's value the current one.
    EXPECT_EQ(row->gainFocus(s, row), 1);
    EXPECT_EQ(l->current, row->value);
  }
}

TEST_F(UIToolsTest, AListWithoutRowsIsASliderWithItsBar) {
  Sheet* s = Root();
  // A zero width: no rows, a horizontal bar of 8000 units under the item.
  auto* l = SheetItemInit(new ListBox, 0, 0, 0, 800);
  // With no rows, the step across gives the length of the bar, so the two arrows lie at 0 and up
  // against 8000.
  l->stepX = 8000;
  MakeListBox(l, s, 20, nullptr, 10, 0, 5);
  EXPECT_EQ(l->rowsShown, 0);
  ASSERT_NE(l->scroll[2], nullptr);
  EXPECT_EQ(l->current, 5);
  EXPECT_EQ(l->scroll[0]->x, 0);
  EXPECT_EQ(l->scroll[4]->x + l->scroll[4]->width, 8000);
  // The arrows step the value; the thumb follows the pointer.
  l->scroll[4]->activate(s, l->scroll[4]);
  EXPECT_EQ(l->current, 6);
  ScrollListBox(s, l, -100);
  EXPECT_EQ(l->current, 0);
  // A press near the right arrow. Activating the thumb moves it to the pointer at once, to the
  // last of 20 values, 19.
  KeyTests.lastkeymousexy = {8000 - 560, 900};
  l->scroll[2]->activate(s, l->scroll[2]);
  EXPECT_EQ(l->current, 19);
  DragRelease(s, 0);
  EXPECT_EQ(l->scroll[2]->x + l->scroll[2]->width, l->scroll[4]->x);
}

// Two entries run at the same time, one in each sheet. The child's field is destroyed in the
// middle of its entry, so the parent's handlers must find their own field and not the one edited
// last.
TEST_F(UIToolsTest, TypingReachesOnlyTheSheetsOwnField) {
  Sheet* parent = Root();
  char parentText[8] = "p";
  TextField* pf =
      AddSheetItem(parent, PLACE_FOCUSABLE, MakeTextField(SheetItemInit(new TextField, 0, 0, 100, 100), parentText, 8));
  BeginTextEntry(parent, pf);
  auto* child = new Sheet;
  char childText[8] = "c";
  TextField* cf =
      AddSheetItem(child, PLACE_FOCUSABLE, MakeTextField(SheetItemInit(new TextField, 0, 0, 100, 100), childText, 8));
  ChildSheet(parent, child);
  Frame();
  BeginTextEntry(child, cf);
  // The child closes without ending its entry: its field goes with it.
  CloseSheet(child, 0);
  Frame();
  ASSERT_EQ(parent->child, nullptr);
  KeyTests.lastkeyasciicode = 'x';
  parent->events->entries[HOTKEY_ASCIICODE].handler(parent, 0);
  // Takes back the x just typed; the next call types it again, which leaves px.
  parent->events->entries[HOTKEY_BACKSPACEONEDIT].handler(parent, 0);
  parent->events->entries[HOTKEY_ASCIICODE].handler(parent, 0);
  EXPECT_STREQ(EndTextEntry(parent, pf), "px");
}

TEST_F(UIToolsTest, AChildClosedBeforeItIsAttachedIsDroppedWhole) {
  Sheet* r = Root();
  // Static, so the handler can pass the sheet on without a capture. It is left dangling once the
  // frame has destroyed the sheet.
  static Sheet* made = nullptr;
  SheetItem* open = SetItemActivate(SheetItemInit(new SheetItem, 0, 0, 100, 100), [](Sheet* s, SheetItem*) {
    made = new Sheet;
    ChildSheet(s, made);
    CloseSheet(made, 0);
  });
  AddSheetItem(r, PLACE_FOCUS, open);
  Frame();
  open->activate(r, open);
  Frame();  // the close destroys it; the child request must go with it
  EXPECT_EQ(r->child, nullptr);
  EXPECT_EQ(Launch.pendingChild, nullptr);
  EXPECT_EQ(Launch.current, r);
  // One more frame shows that nothing still refers to the destroyed sheet.
  Frame();
}

}  // namespace
