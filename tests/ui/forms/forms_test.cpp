/*
 * Checks how sheets are attached, closed, drawn and given input, by building small trees and
 * running frames over them. Closing a sheet or asking for a child only records the request; the
 * next frame carries it out, so most checks come after a Frame call. Destroyed sheets write their
 * names to one shared log, which shows the order of destruction, and plain counters record draws
 * and activations. Input is posted to the shared KeyTests queue and taken by the current sheet
 * during a frame. The last part reads key tables, first from bytes given here and then from the
 * sample data set.
 */
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "ui/uifixture.h"

namespace {

// Filled by the destructors of the test sheets; must be cleared after a TearDown, which destroys
// sheets too.
std::string Log;

// A sheet that reports its own end. With withItem it gets a focusable item and can take the input;
// without one the input stays with its parent.
struct TestSheet : Sheet {
  explicit TestSheet(std::string n, bool withItem = true) : name(std::move(n)) {
    if (withItem) AddSheetItem(this, PLACE_FOCUS, new SheetItem(0, 0, 100, 100));
  }
  ~TestSheet() override { Log += "~" + name + ";"; }
  std::string name;
};

Sheet* BuildN() { return new TestSheet("N"); }
Sheet* BuildM() { return new TestSheet("M"); }

// Parent-closed handler of a child that goes with its parent.
void CloseSelf(Sheet* self, Sheet*) { CloseSheet(self, 0); }

class FormsTest : public UITest {
 public:
  // Attaches with no parent, which makes a root. Called twice, it gives two roots side by side.
  TestSheet* Root(const char* n) {
    auto* s = new TestSheet(n);
    AttachChildSheet(nullptr, s, screen);
    return s;
  }
  // Attaches at once. ChildSheet and NextChildSheet, by contrast, only leave a request for the
  // next frame.
  TestSheet* Child(Sheet* parent, const char* n, bool withItem = true) {
    auto* s = new TestSheet(n, withItem);
    AttachChildSheet(parent, s, screen);
    return s;
  }
};

TEST_F(FormsTest, SheetTreeScenarios) {
  struct Scenario {
    const char* name;
    std::function<void(FormsTest&)> run;
  };
  Scenario scenarios[] = {
      {"close own sheet and launch a child of the parent in one event",
       [](FormsTest& t) {
         TestSheet* r = t.Root("R");
         TestSheet* a = t.Child(r, "A");
         // A is only marked here and is still in the tree when B is requested. The frame must
         // first remove A and then attach B.
         EXPECT_TRUE(CloseSheet(a, 0));
         auto* b = new TestSheet("B");
         EXPECT_TRUE(NextChildSheet(r, b));
         t.Frame();
         EXPECT_EQ(Log, "~A;");
         EXPECT_EQ(r->child, b);
         // Siblings form a ring, so an only child is its own sibling and not followed by null.
         EXPECT_EQ(b->sibling, b);
         EXPECT_EQ(Launch.current, b);
       }},
      {"closing a sheet destroys its pending child unattached",
       [](FormsTest& t) {
         TestSheet* r = t.Root("R");
         // S keeps a root in the tree once R is gone, and so Launch.root is S in the last check.
         t.Root("S");
         auto* c = new TestSheet("C");
         ChildSheet(r, c);
         CloseSheet(r, 0);
         t.Frame();
         // C was requested but not attached, so no tree walk would find it; it has to be destroyed
         // through the pending request, and that happens before R goes.
         EXPECT_EQ(Log, "~C;~R;");
         EXPECT_EQ(Launch.pendingChild, nullptr);
         EXPECT_EQ(Launch.root->child, nullptr);
       }},
      {"children of a closing sheet move up beside its siblings",
       [](FormsTest& t) {
         TestSheet* r = t.Root("R");
         TestSheet* a = t.Child(r, "A");
         TestSheet* b = t.Child(r, "B");  // ring B, A
         TestSheet* x = t.Child(a, "X");
         CloseSheet(a, 0);
         t.Frame();
         EXPECT_EQ(x->parent, r);
         EXPECT_TRUE(SheetIsInTree(x, Launch.root));
         EXPECT_TRUE(SheetIsInTree(b, Launch.root));
         // X has taken A's place in the ring: B leads to X and X back to B. B must survive the
         // relinking.
         EXPECT_EQ(b->sibling, x);
         EXPECT_EQ(x->sibling, b);
       }},
      {"children closing with their root let the builder run at once",
       [](FormsTest& t) {
         TestSheet* r = t.Root("R");
         // With this handler A closes as soon as it is told that its parent has closed, so nothing
         // of the old tree stays behind.
         t.Child(r, "A")->parentClosed = CloseSelf;
         LaunchSheet(r, BuildN);
         // One frame has to do it all: close R, close A after it, find the tree empty and run the
         // builder.
         EXPECT_TRUE(UIFrame(t.screen));
         EXPECT_EQ(Log, "~R;~A;");  // the screen part goes first, then the tree is told
         ASSERT_NE(Launch.root, nullptr);
         EXPECT_EQ(static_cast<TestSheet*>(Launch.root)->name, "N");
       }},
      {"children that stay become roots and the builder waits",
       [](FormsTest& t) {
         TestSheet* r = t.Root("R");
         // This A has no parentClosed handler, so it outlives R.
         TestSheet* a = t.Child(r, "A");
         LaunchSheet(r, BuildN);
         t.Frame();
         EXPECT_EQ(Launch.root, a);
         EXPECT_EQ(a->parent, nullptr);
         // The builder is kept, not dropped: it waits while a root is left, here A.
         EXPECT_EQ(Launch.builder, BuildN);
       }},
      {"a closing root hands over to the next root, then the program ends",
       [](FormsTest& t) {
         TestSheet* r = t.Root("R");
         TestSheet* s = t.Root("S");
         CloseSheet(r, 0);
         EXPECT_TRUE(UIFrame(t.screen));
         EXPECT_EQ(Launch.root, s);
         CloseSheet(s, 0);
         // The frame that removes the last root with no builder waiting returns false, which ends
         // the program's loop.
         EXPECT_FALSE(UIFrame(t.screen));
       }},
      {"a child without focusable items leaves the input with its parent",
       [](FormsTest& t) {
         TestSheet* r = t.Root("R");
         t.Child(r, "A", false);
         // Attaching a child normally moves the input to it; A has nothing to focus, so R stays
         // current.
         EXPECT_EQ(Launch.current, r);
       }},
      {"the first builder of a frame wins",
       [](FormsTest& t) {
         TestSheet* r = t.Root("R");
         LaunchSheet(r, BuildN);
         // The second request must not replace the first, so N is built and M is not.
         LaunchSheet(r, BuildM);
         t.Frame();
         EXPECT_EQ(static_cast<TestSheet*>(Launch.root)->name, "N");
       }},
  };
  for (Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // The framework has already run SetUp once, so the old world is taken down first. The log is
    // cleared only after that, since TearDown may destroy sheets that write to it.
    TearDown();
    SetUp();
    Log.clear();
    s.run(*this);
  }
}

TEST_F(FormsTest, ChildRequestMisuseIsFatal) {
  TestSheet* r = Root("R");
  try {
    // A null child is a fatal error, not a request to do nothing. FAIL is reached only if no
    // exception came.
    NextChildSheet(r, nullptr);
    FAIL() << "no fatal";
  } catch (const os::FatalExit& e) {
    EXPECT_NE(e.text.find("C:ui\\forms"), std::string::npos);
  }
  // The first fatal leaves its mark in the shared state, which must be cleared before a second one
  // can be tested.
  ResetFatalState();
  // The other request function is tried while R already has a child.
  Child(r, "A");
  EXPECT_THROW(ChildSheet(r, nullptr), os::FatalExit);
}

int draws = 0;
void CountDraw(Sheet*, SheetItem*) { ++draws; }

// One redraw request has to reach every display buffer: one buffer needs one draw, two buffers
// need a draw in each of two frames, and an item placed with PLACE_EVERY_FRAME is drawn
// regardless.
TEST_F(FormsTest, RedrawCountsFollowTheBuffering) {
  struct Case {
    int buffering;
    int placement;
    std::vector<int> drawsPerFrame;  // after the sheet's own whole draws are over
  } cases[] = {{1, PLACE_DRAWN, {1, 0, 0}}, {2, PLACE_DRAWN, {1, 1, 0}}, {2, PLACE_EVERY_FRAME, {1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffering * 100 + c.placement);
    TearDown();
    SetUp();
    // Set after SetUp, which prepares the screen, and before the sheet is attached, so the
    // whole-sheet draws already go by this mode.
    screen.bufferingMode = static_cast<std::uint16_t>(c.buffering);
    auto* s = new TestSheet("R", false);
    SheetItem* it = AddSheetItem(s, c.placement, SetItemDraw(new SheetItem(0, 0, 10, 10), CountDraw));
    AttachChildSheet(nullptr, s, screen);
    // A new sheet is drawn whole for a while; those draws would be added to the counts if they
    // were not over first.
    for (int i = 0; i < 4; ++i) Frame();  // the whole-sheet draws are done
    draws = 0;
    SheetItemMessage(s, 1, it);
    if (c.placement == PLACE_EVERY_FRAME) {
      // The request must not lower the count of such an item to an ordinary number, or it would
      // stop being drawn after a few frames.
      EXPECT_EQ(it->RedrawCount(), REDRAW_ALWAYS);
    }
    for (std::size_t f = 0; f < c.drawsPerFrame.size(); ++f) {
      draws = 0;
      Frame();
      EXPECT_EQ(draws, c.drawsPerFrame[f]) << "frame " << f;
    }
  }
}

TEST_F(FormsTest, PlacementFocusAndOwnedOnly) {
  auto* s = new TestSheet("R", false);
  // Both draw handlers count, so the item is counted whether it is drawn as selected or not.
  SheetItem* focus =
      AddSheetItem(s, PLACE_FOCUS, SetItemDrawSelected(SetItemDraw(new SheetItem, CountDraw), CountDraw));
  SheetItem* owned = AddSheetItem(s, PLACE_OWNED, SetItemDraw(new SheetItem, CountDraw));
  EXPECT_EQ(s->focus, focus);
  EXPECT_EQ(s->drawn, focus);
  // The owned item is not linked behind the focus item; it hangs on a list of its own, out of
  // reach of the drawing.
  EXPECT_EQ(focus->link1, nullptr);
  EXPECT_EQ(s->owned, owned);
  draws = 0;
  AttachChildSheet(nullptr, s, screen);
  Frame();
  EXPECT_EQ(draws, 1);  // the owned item is never drawn (ASan checks it is freed)
}

TEST_F(FormsTest, FocusWrapsAndRefocusKeepsSelection) {
  auto* s = new TestSheet("R", false);
  SheetItem* first = AddSheetItem(s, PLACE_FOCUSABLE, new SheetItem(0, 0, 10, 10));
  SheetItem* second = AddSheetItem(s, PLACE_FOCUSABLE, new SheetItem(20, 0, 10, 10));
  SheetItem* last = AddSheetItem(s, PLACE_FOCUSABLE, new SheetItem(40, 0, 10, 10));
  AttachChildSheet(nullptr, s, screen);
  EXPECT_EQ(s->focus, last);  // the last added is first in the list
  // Focus moves in the order of adding and wraps: from the last added to the first.
  NextFocus(s, 0);
  EXPECT_EQ(s->focus, first);
  EXPECT_TRUE(first->Selected());
  EXPECT_FALSE(last->Selected());
  NextFocus(s, 0);
  EXPECT_EQ(s->focus, second);
  PreviousFocus(s, 0);
  // Two steps back from the second item: to the first, then around the end to the last.
  PreviousFocus(s, 0);
  EXPECT_EQ(s->focus, last);
  // Moving the focus to the item that has it already must not deselect it on the way.
  SetFocusItem(s, last);
  EXPECT_TRUE(last->Selected());
}

int activations = 0;
void Activate(Sheet*, SheetItem*) { ++activations; }
void CloseOnActivate(Sheet* s, SheetItem*) {
  ++activations;
  CloseSheet(s, 0);
}

// Events are posted to the queue and handled by the next frame, so each check needs a Frame
// between the post and the expectation.
TEST_F(FormsTest, DispatchOfQueuedEvents) {
  auto* r = new TestSheet("R", false);
  SheetItem* a = AddSheetItem(r, PLACE_FOCUSABLE, SetItemActivate(new SheetItem(0, 0, 4000, 4000), Activate));
  SheetItem* b = AddSheetItem(r, PLACE_FOCUSABLE, SetItemActivate(new SheetItem(8000, 0, 4000, 4000), Activate));
  AttachChildSheet(nullptr, r, screen);
  Frame();
  // A left click turns into HOTKEY_LEFTMOUSE: focus under the pointer, then activate.
  activations = 0;
  *MousePosition() = {1000, 1000};
  PostInputEvent(KeyTests, {KEYCODE_LEFTMOUSE, 0, KEYHIT});
  Frame();
  EXPECT_EQ(r->focus, a);
  EXPECT_EQ(activations, 1);
  EXPECT_FALSE(b->Selected());
  // A click acts where it was pressed: the pointer moved on before the
  // frame takes the queued click does not change the item it presses.
  *MousePosition() = {9000, 1000};
  // The event takes the pointer's position when it is posted, not when the frame handles it. At
  // 9000 it presses b, which spans 8000 to 12000.
  PostInputEvent(KeyTests, {KEYCODE_LEFTMOUSE, 0, KEYHIT});
  *MousePosition() = {1000, 1000};
  Frame();
  EXPECT_EQ(r->focus, b);
  EXPECT_EQ(activations, 2);
  *MousePosition() = {1000, 1000};
  PostInputEvent(KeyTests, {KEYCODE_LEFTMOUSE, 0, KEYHIT});
  *MousePosition() = {9000, 1000};
  Frame();
  EXPECT_EQ(r->focus, a);
  EXPECT_EQ(activations, 3);
  // A character key that no entry matches becomes event 33; one with code 0 does nothing.
  SetEventHandler(r, HOTKEY_ASCIICODE, EmptyHandler, 0);  // no own table: nothing changes
  // Gives the sheet an event table of its own; only from here on does setting a handler have an
  // effect.
  CopyEventTable(r, 0);
  // Static, so the lambda can count into it without a capture and still serve as a plain function.
  static int typed = 0;
  SetEventHandler(
      r, HOTKEY_ASCIICODE, [](Sheet*, std::int32_t) { ++typed; }, 0);
  PostInputEvent(KeyTests, {0x10, 0, KEYHIT});
  PostInputEvent(KeyTests, {0x30, 0, KEYHIT});
  Frame();
  // Two keys were posted and one counted: 0x30 has no character in the table used here, and it
  // does not overwrite the q as last character either.
  EXPECT_EQ(typed, 1);
  EXPECT_EQ(KeyTests.lastkeyasciicode, 'q');
  PostInputEvent(KeyTests, {0x10, KEYSH_ShiftL, KEYHIT});
  Frame();
  EXPECT_EQ(KeyTests.lastkeyasciicode, 'Q');
}

bool fireHeld = false;
bool FireHook() { return fireHeld; }

// The fire state is polled once a frame, and only its changes matter: going down gives a click,
// staying down gives nothing, going up gives the release.
TEST_F(FormsTest, TheDevicesFireIsTheLeftButtonInTheMenusOnly) {
  auto* r = new TestSheet("R", false);
  SheetItem* a = AddSheetItem(r, PLACE_FOCUSABLE, SetItemActivate(new SheetItem(0, 0, 4000, 4000), Activate));
  AddSheetItem(r, PLACE_FOCUSABLE, SetItemActivate(new SheetItem(8000, 0, 4000, 4000), Activate));
  AttachChildSheet(nullptr, r, screen);
  CurrentFormsHooks().deviceFire = FireHook;
  static int releases = 0;
  // The static keeps its value when the test is repeated in one process, so it is reset by hand.
  releases = 0;
  r->drag = [](Sheet*) { ++releases; };
  fireHeld = false;
  // A frame with the fire up, so that the press below is seen as a change.
  Frame();
  activations = 0;
  *MousePosition() = {1000, 1000};
  // Pressed: a click where the pointer is; held: nothing more; released: the button's release.
  fireHeld = true;
  Frame();
  EXPECT_EQ(r->focus, a);
  EXPECT_EQ(activations, 1);
  Frame();
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(releases, 0);
  fireHeld = false;
  Frame();
  EXPECT_EQ(releases, 1);
  // In flight the device reports its buttons itself: no click, and a fire
  // still held when the menus come back is no click either.
  KeyTests.ModeIs3D = 1;
  fireHeld = true;
  Frame();
  // The fire is still down from the flight. The state must have been followed in 3D mode as well,
  // or this frame would take it for a new press.
  KeyTests.ModeIs3D = 0;
  Frame();
  EXPECT_EQ(activations, 1);
  // Only after a frame with the fire let go does pressing it count again, taking the count from 1
  // to 2.
  fireHeld = false;
  Frame();
  fireHeld = true;
  Frame();
  EXPECT_EQ(activations, 2);
}

// The first key closes the child. The second must neither go to the closing sheet nor get lost: it
// waits in the queue until the parent is current.
TEST_F(FormsTest, TwoQueuedKeysWhenTheFirstClosesTheSheet) {
  auto* r = new TestSheet("R");
  AttachChildSheet(nullptr, r, screen);
  auto* c = new TestSheet("C", false);
  AddSheetItem(c, PLACE_FOCUS, SetItemActivate(new SheetItem(0, 0, 10, 10), CloseOnActivate));
  AttachChildSheet(r, c, screen);
  r->focus->activate = Activate;
  activations = 0;
  PostInputEvent(KeyTests, {0x1C, 0, KEYHIT});
  PostInputEvent(KeyTests, {0x1C, 0, KEYHIT});
  Frame();
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(Launch.current, r);
  Frame();
  EXPECT_EQ(activations, 2);  // the parent took the second key
}

TEST_F(FormsTest, MatchKeyEventShiftRules) {
  // An entry holds key, shift state, kind of stroke and event. No match gives 0, so 0 cannot serve
  // as an event here.
  KeyEventTable t = {{30, KEYSH_norm, KEYHIT, 1}, {30, KEYSH_Ctrl, KEYHIT, 2}, {30, KEYSH_norm, KEYREL, 3}};
  struct Case {
    std::uint8_t shifts, hit;
    // Shift state 0 counts as KEYSH_norm, and the right Ctrl key alone satisfies KEYSH_Ctrl. Alt
    // matches neither entry, and a held key is not a hit.
    int expect;
  } cases[] = {{0, KEYHIT, 1},          {KEYSH_norm, KEYHIT, 1}, {KEYSH_CtrlR, KEYHIT, 2},
               {KEYSH_AltL, KEYHIT, 0}, {KEYSH_norm, KEYREL, 3}, {KEYSH_norm, KEYHELD, 0}};
  for (const Case& c : cases) {
    UIKeyEvent e;
    e.keycode = 30, e.keyshifts = c.shifts, e.keyhit = c.hit;
    EXPECT_EQ(MatchKeyEvent(t, e), c.expect) << int(c.shifts) << "/" << int(c.hit);
  }
  // A torn table ends at its last whole entry; an event index past the table matches nothing.
  const std::uint8_t torn[] = {30, 1, 0, 77, 31, 1, 0};
  KeyEventTable r = ReadKeyEventTable(torn, sizeof torn);
  ASSERT_EQ(r.size(), 1u);
  UIKeyEvent e;
  e.keycode = 30, e.keyshifts = 1;
  EXPECT_EQ(MatchKeyEvent(r, e), 0);
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty vector, not an error; the caller has to check for
// it.
std::vector<std::uint8_t> ReadDataFile(const std::string& name) {
  std::ifstream in(std::string(SKYDUEL_TEST_BIN_DIR) + "/data/KEYS/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample data set's tables, as the data kit wrote them, read by the forms layer and the key table.
TEST_F(FormsTest, SampleKeyTablesReadBack) {
  auto events = ReadDataFile("KEYEVT.TAB");
  auto codes = ReadDataFile("KEYCODE.TAB");
  auto map = ReadDataFile("FLIGHT.MAP");
  ASSERT_FALSE(events.empty() || codes.empty() || map.empty()) << "sample data set not built";
  // KeyCodeEvent below takes no table and works from these shared ones, so they must be set first.
  // MatchKeyEvent is given its table directly.
  SetSharedKeyTables(ReadKeyEventTable(events.data(), events.size()), ReadKeyCodeTable(codes.data(), codes.size()));
  // A key yields either an event or a character code; the other is 0 in each row. Shift turns one
  // key into another event or another character.
  struct Case {
    std::uint8_t key, shifts, hit;
    int event;
    std::uint16_t code;
  } cases[] = {{KEYCODE_LEFTMOUSE, 0, KEYHIT, HOTKEY_LEFTMOUSE, 0},
               {KEYCODE_LEFTMOUSE, 0, KEYREL, HOTKEY_LEFTMOUSERLS, 0},
               {0x0F, KEYSH_norm, KEYHIT, HOTKEY_NEXTCOMP, 0},
               {0x0F, KEYSH_ShiftL, KEYHIT, HOTKEY_PREVCOMP, 0},
               {0x10, 0, KEYHIT, 0, 'q'},
               {0x10, KEYSH_ShiftR, KEYHIT, 0, 'Q'},
               {0x04, KEYSH_ShiftL, KEYHIT, 0, '#'}};
  const KeyEventTable table = ReadKeyEventTable(events.data(), events.size());
  for (const Case& c : cases) {
    UIKeyEvent e;
    e.keycode = c.key, e.keyshifts = c.shifts, e.keyhit = c.hit;
    EXPECT_EQ(MatchKeyEvent(table, e), c.event) << int(c.key);
    EXPECT_EQ(KeyCodeEvent(e), c.code) << int(c.key);
  }
  // Each mapping takes 4 bytes in the file, so the size divided by 4 is the number of entries.
  SetKeyMapEntries(KeyTests, reinterpret_cast<const KeyMapping*>(map.data()), map.size() / 4);
  // A key message carries the scan code in bits 16 to 23 of its last parameter. The virtual key is
  // 0 here, so the mapping must go by the scan code alone.
  KeyTests.KeyMessage(os::WM_KEYDOWN, 0, 0x39 << 16);
  EXPECT_TRUE(KeyPressed(KeyTests, SHOOT));
  // KeyTests is shared between tests, so the key is let up again and the event mode restored.
  KeyTests.KeyMessage(os::WM_KEYUP, 0, 0x39 << 16);
  SetEventMode(KeyTests);
}

}  // namespace
