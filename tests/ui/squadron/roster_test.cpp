/*
 * Drives the squadron roster sheet and its orders pop-ups through real mouse events and frames,
 * then checks the mission record, the sheet's fields and the texts that were printed. The fixture
 * fills the working squadron with pilots whose name and kills tell the slot they started in, so a
 * test can read from the record who moved where. Print and repaint observers write into vectors
 * shared by the tests, and these must be cleared before a drawing whose output is to be judged. A
 * usual test sets the record, opens the sheet, clicks items found by their callback and number,
 * and compares the result with a table of cases. Tables run through Restart, because one case's
 * clicks would otherwise alter the record the next one starts from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui/datafixture.h"
#include "general/gamestate.h"
#include "input/keytests.h"
#include "movecode/formation.h"
#include "text/textbuild.h"
#include "text/textrefs.h"
#include "ui/squadron/flightsetup.h"
#include "ui/career/hotspotpage.h"
#include "ui/squadron/orderspopup.h"
#include "ui/squadron/rostersheet.h"

namespace {

// One text as it went to the screen. The colour is the window's at the moment of printing, which
// is how the tests see a highlight or a mark.
struct Printed {
  const Sheet* sheet;
  std::int32_t x, y, w, h;
  std::uint16_t flags;
  std::uint8_t colour;
  std::string text;
};
// Filled by Watch, a plain function with no object to write to, so the list lives at file level.
// SetUp and DrawOnly empty it.
std::vector<Printed> printed;

// Takes the text's characters at once with TextNow, as a reference kept for later could name a
// temporary text already freed. A print with no sheet or no window is recorded with colour 0.
void Watch(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
           TextRef text, const char*) {
  const std::uint8_t colour = sheet != nullptr && sheet->window != nullptr ? sheet->window->colour : 0;
  printed.push_back({sheet, x, y, w, h, flags, colour, TextNow(text)});
}

// A background repaint, placed in time against the prints: printsBefore is also the index the next
// printed text will get. A text at index 5 therefore came after any repaint whose printsBefore is
// 5 or less.
struct Repaint {
  const Sheet* sheet;
  std::int32_t x, y, w, h;
  std::size_t printsBefore;  // how many texts had been printed when it came
};
std::vector<Repaint> repaints;
void RecordRepaint(Sheet& sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  repaints.push_back({&sheet, x, y, w, h, printed.size()});
}

// Kills serve as a tag that travels with the record: the pilot of slot 20 has 120 kills, and
// wherever he is moved, 120 - 100 gives 20 again.
constexpr int kKillsBase = 100;  // a record's kills name the slot it started in
// Byte offset of a pilot's orders inside his record; they are read and written as a 16-bit word,
// so a choice also sets the byte after it.
constexpr int kPilotOrders = 6;

// Builds the expected text with the same formatter the sheet's numbers are compared to, so no
// digits or padding are spelled out here. The temporary text is copied before it is freed.
std::string Number(std::int32_t value, int width, int style) {
  const TextRef t = NumberText(TEXTSYSTEM, value, width, style);
  std::string s = TextNow(t);
  FreeTempString(TEXTSYSTEM, t);
  return s;
}

// Opens the game data, gives a known squadron and offers the helpers to find, click and draw
// single items. The starting state is 9 aircraft with 7 in use, flights of 4 and 3, and 6 rows per
// block, so slots 0-5 are flight 0, 6-11 flight 1, 12-17 flight 2 and 18-23 the reserve.
class RosterTest : public UIDataTest {
 protected:
  // The data must be open before any text is allocated or the record filled. Clearing the whole
  // record first keeps marks of an earlier test or case out of it; the values set afterwards are
  // the ones a test may rely on.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("roster", 0));
    FormationTableInit();
    printed.clear();
    repaints.clear();
    SetTabPrintObserver(Watch);
    CurrentFormsHooks().restoreBackground = RecordRepaint;
    GameMode = GM_CAREER0;
    std::memset(MissionRec.bytes, 0, sizeof MissionRec.bytes);
    // Rank 3 and category 1 in GM_CAREER0 make the roster editable; with rank 2 the clicks of most
    // tests would change nothing (see ViewOnlyRosterLeavesOnlyTheExit).
    MissionRec.Set8(MR_CAREERPROGRESS, 3);
    MissionRec.Set16(MR_MISSIONCATEGORY, 1);
    SetBlock(9, 7, {4, 3, 0, 0}, 6);
    // Restart runs SetUp again on the same object, so the page of the data just closed must not be
    // carried over into the new allocations.
    page_ = 0;
    for (int s = 0; s < ROSTER_PILOTS; ++s) {
      std::uint8_t* p = MissionRec.Pilot(MR_WORKROSTER, s);
      const std::string name = "P" + std::to_string(s);
      Put16At(p, PR_NAME, AllocPermText(TEXTSYSTEM, TempString(TEXTSYSTEM, name.c_str()), page_));
      Put16At(p, PR_KILLS, static_cast<std::uint16_t>(kKillsBase + s));
    }
  }
  // The observer is taken off before the data closes, so that no print is recorded, and no text
  // looked up, once the texts are gone.
  void TearDown() override {
    SetTabPrintObserver(nullptr);
    CloseData();
  }
  // A fresh start for the next case of a table.
  void Restart() {
    TearDown();
    SetUp();
  }

  // Stores the counts exactly as given, even when they contradict each other, which the tests of
  // odd records need. `sizes` must have at least four entries. Negative values go in as 16-bit
  // two's complement, so rows of -3 are stored as 65533 and are -3 again only when read as signed.
  static void SetBlock(std::int32_t available, std::int32_t inUse, std::vector<int> sizes, int rows) {
    MissionRec.Set32(MR_WORKFLIGHTBLOCK + FB_AVAILABLE, static_cast<std::uint32_t>(available));
    MissionRec.Set32(MR_WORKFLIGHTBLOCK + FB_INUSE, static_cast<std::uint32_t>(inUse));
    for (int b = 0; b < 4; ++b) MissionRec.Set16(MR_WORKFLIGHTBLOCK + FB_SIZES + 2 * b, sizes[b]);
    MissionRec.Set16(MR_WORKFLIGHTBLOCK + FB_ROWS, static_cast<std::uint16_t>(rows));
  }
  static std::int32_t InUse() { return static_cast<std::int32_t>(MissionRec.U32(MR_WORKFLIGHTBLOCK + FB_INUSE)); }
  static int Size(int b) { return MissionRec.I16(MR_WORKFLIGHTBLOCK + FB_SIZES + 2 * b); }
  static void SetFormation(int b, int type) { MissionRec.Set16(MR_WORKFLIGHTBLOCK + FB_FORMATIONS + 2 * b, type); }
  static int Formation(int b) { return MissionRec.I16(MR_WORKFLIGHTBLOCK + FB_FORMATIONS + 2 * b); }
  // The slot each record of the working squadron started in.
  static std::vector<int> Order() {
    // Reads the tags back in slot order: after slots 3 and 20 are exchanged, entry 3 is 20 and
    // entry 20 is 3. Comparing it with Identity() shows whether any record moved.
    std::vector<int> order;
    for (int s = 0; s < ROSTER_PILOTS; ++s)
      order.push_back(static_cast<std::int16_t>(Get16At(MissionRec.Pilot(MR_WORKROSTER, s), PR_KILLS)) - kKillsBase);
    return order;
  }
  static std::vector<int> Identity() {
    std::vector<int> order(ROSTER_PILOTS);
    for (int s = 0; s < ROSTER_PILOTS; ++s) order[s] = s;
    return order;
  }

  // The roster as the root sheet, started and drawn once.
  RosterSheet* Open() {
    // Goes the way the program does: the builder is named, ApplyPendingSheets makes the sheet the
    // root, and one frame draws it. The cast is unchecked, so it holds only while this builder
    // yields the root.
    Launch.builder = MakeRosterSheet;
    ApplyPendingSheets(screen);
    Frame();
    return static_cast<RosterSheet*>(Launch.root);
  }
  // Items are told apart by what they do and their number, since the same number is used by a
  // slot, its position box and others. It searches the drawn list and not the focusable one, so
  // items are also found on a view-only roster, where they take no focus. Returns null when
  // nothing matches.
  static RosterItem* Find(Sheet* sheet, ItemCallback activate, std::int32_t number) {
    for (SheetItem* i = sheet->drawn; i != nullptr; i = i->link1)
      if (auto* r = dynamic_cast<RosterItem*>(i); r != nullptr && r->activate == activate && r->number == number)
        return r;
    return nullptr;
  }
  static std::vector<RosterItem*> All(Sheet* sheet, ItemCallback draw) {
    std::vector<RosterItem*> items;
    for (SheetItem* i = sheet->drawn; i != nullptr; i = i->link1)
      if (auto* r = dynamic_cast<RosterItem*>(i); r != nullptr && r->draw == draw) items.push_back(r);
    return items;
  }
  // Follows link2, the chain of the focusable list; link1 chains the drawn list, and the two lists
  // differ in length on a view-only roster.
  static int FocusableCount(const Sheet* sheet) {
    int n = 0;
    for (const SheetItem* i = sheet->focusable; i != nullptr; i = i->link2) ++n;
    return n;
  }
  // A left click on the item's middle (the roster's window is the screen;
  // `origin` moves it for a pop-up's own window), then a frame.
  void Click(const SheetItem* item, ScreenXY origin = {}) {
    *MousePosition() = {static_cast<std::int16_t>(origin.x + item->x + item->width / 2),
                        static_cast<std::int16_t>(origin.y + item->y + item->height / 2)};
    // The position has to be set before the hit is posted, and the frame then handles the event.
    // The item must not be null, so a failed Find passed straight in ends the run. An item at x
    // 1000 and 400 wide in a window at 3400 is hit at 3400 + 1000 + 200 = 4600.
    PostInputEvent(KeyTests, {KEYCODE_LEFTMOUSE, 0, KEYHIT});
    Frame();
  }
  void ClickSlot(Sheet* sheet, int slot) { Click(Find(sheet, ClickRosterSlot, slot)); }
  // The texts printed into a box with its top-left at (x, y).
  static std::vector<std::string> PrintedAt(std::int32_t x, std::int32_t y) {
    // Gives the matches in printing order; comparing with a list of one text also proves that
    // nothing else was printed at that place.
    std::vector<std::string> texts;
    for (const Printed& p : printed)
      if (p.x == x && p.y == y) texts.push_back(p.text);
    return texts;
  }
  // A drawing of just this item.
  static void DrawOnly(Sheet* sheet, SheetItem* item) {
    // Calls the item's own draw callback outside a frame, so what `printed` holds afterwards comes
    // from this item alone. The selected look is used when the item has the focus, as after a
    // click on it.
    printed.clear();
    (item->Selected() ? item->drawSelected : item->draw)(sheet, item);
  }

  TextRef page_ = 0;
};

// ---------------------------------------------------------------------------
// Marks and swaps.

TEST_F(RosterTest, MarksAndSwapsAcrossBlocks) {
  struct Case {
    const char* what;
    std::vector<int> clicks;
    int first;                    // the mark left standing
    std::pair<int, int> swapped;  // the records exchanged, or {-1, -1}
  } cases[] = {
      {"a first click marks", {3}, 3, {-1, -1}},
      {"a click on the first mark changes nothing", {3, 3}, 3, {-1, -1}},
      {"a flying pilot with one of the reserve", {3, 3, 20}, -1, {3, 20}},
      {"two flights", {8, 14}, -1, {8, 14}},
      {"the reserve with flight 0 from the reserve", {22, 5}, -1, {5, 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    RosterSheet* r = Open();
    ASSERT_NE(r, nullptr);
    // The marks work as a small state: the first click sets firstMark, a click on another slot
    // exchanges the two records and sets both marks back to -1. For {3, 3, 20} the second click
    // leaves 3 marked, and the third exchanges 3 and 20.
    for (int s : c.clicks) ClickSlot(r, s);
    EXPECT_EQ(r->firstMark, c.first);
    EXPECT_EQ(r->secondMark, -1);
    std::vector<int> want = Identity();
    if (c.swapped.first >= 0) std::swap(want[c.swapped.first], want[c.swapped.second]);
    EXPECT_EQ(Order(), want);
    // Sizes and counts stay whatever moved.
    EXPECT_EQ(Size(0), 4);
    EXPECT_EQ(Size(1), 3);
    EXPECT_EQ(InUse(), 7);
  }
}

TEST_F(RosterTest, MarkedSlotShowsInColour14UntilTheSwap) {
  RosterSheet* r = Open();
  RosterItem* slot3 = Find(r, ClickRosterSlot, 3);
  RosterItem* slot4 = Find(r, ClickRosterSlot, 4);
  ClickSlot(r, 3);
  DrawOnly(r, slot3);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].text, "P3");
  EXPECT_EQ(printed[0].colour, 14);
  DrawOnly(r, slot4);
  EXPECT_EQ(printed[0].colour, 15);
  // The second click swaps, so the same slot now prints the other pilot, and in the ordinary
  // colour 15 because the mark has been dropped.
  ClickSlot(r, 4);
  DrawOnly(r, slot3);
  EXPECT_EQ(printed[0].text, "P4");
  EXPECT_EQ(printed[0].colour, 15);
}

// ---------------------------------------------------------------------------
// Into and out of a flight.

TEST_F(RosterTest, PositionBoxMovesPilotsInAndOut) {
  // A pilot leaving a flight is put just behind its remaining members, so that the flight always
  // fills the block's first rows. Leaving from slot 1 of a flight of 4 gives size 3, the men
  // behind him move up, and he lands on row 3: {0, 2, 3, 1, 4, 5}. The aircraft in use fall from 7
  // to 6.
  struct Case {
    const char* what;
    std::int32_t available;
    std::vector<int> boxes;  // position boxes clicked, by slot
    std::int32_t inUse;
    int size0, size1;
    std::vector<int> block0, block1;  // the slots the rows' records started in
  } cases[] = {
      {"a flying pilot leaves for the first row after the flight",
       9,
       {1},
       6,
       3,
       3,
       {0, 2, 3, 1, 4, 5},
       {6, 7, 8, 9, 10, 11}},
      {"the flight's last pilot stays on his row", 9, {3}, 6, 3, 3, {0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}},
      {"... and a second click takes him back in", 9, {3, 3}, 7, 4, 3, {0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}},
      {"a pilot outside joins as the new last", 9, {5}, 8, 5, 3, {0, 1, 2, 3, 5, 4}, {6, 7, 8, 9, 10, 11}},
      {"no free aircraft: nothing changes", 7, {5}, 7, 4, 3, {0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}},
      {"flight 1's leader leaves", 9, {6}, 6, 4, 2, {0, 1, 2, 3, 4, 5}, {7, 8, 6, 9, 10, 11}},
      {"slot 0's box does nothing", 9, {0}, 7, 4, 3, {0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    SetBlock(c.available, 7, {4, 3, 0, 0}, 6);
    RosterSheet* r = Open();
    for (int s : c.boxes) Click(Find(r, ToggleInFlight, s));
    EXPECT_EQ(InUse(), c.inUse);
    EXPECT_EQ(Size(0), c.size0);
    EXPECT_EQ(Size(1), c.size1);
    const std::vector<int> order = Order();
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), c.block0);
    EXPECT_EQ(std::vector<int>(order.begin() + 6, order.begin() + 12), c.block1);
    const std::vector<int> identity = Identity();
    // The other two blocks must be untouched: a move in or out stays within the pilot's own block.
    EXPECT_EQ(std::vector<int>(order.begin() + 12, order.end()),
              std::vector<int>(identity.begin() + 12, identity.end()));
  }
}

// The flight 0 of four men covers slots 0 to 3, so slot 3 is its last numbered place, shown
// counted from 1, and slot 4 the first outside it.
TEST_F(RosterTest, PositionBoxShowsItsNumberOnlyInsideTheFlight) {
  RosterSheet* r = Open();
  RosterItem* inside = Find(r, ToggleInFlight, 3);
  RosterItem* outside = Find(r, ToggleInFlight, 4);
  DrawOnly(r, inside);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].text, "4");
  DrawOnly(r, outside);
  EXPECT_TRUE(printed.empty());
}

TEST_F(RosterTest, FlightBoxStandsFlightsDownAndFillsThem) {
  // A filling flight grows by the smaller of its empty rows and the free aircraft. With size 1, 6
  // available and 4 in use, 2 are free, so it becomes 3 and 6 are in use. With 5 available and 7
  // in use the difference is -2, and this must not shrink the flight. Flight 0 keeps its leader
  // when standing down, the other flights go to 0.
  struct Case {
    const char* what;
    std::vector<int> sizes;
    std::int32_t available, inUse;
    int flight;
    int size;
    std::int32_t inUseAfter;
  } cases[] = {
      {"flight 0 stands down to its leader", {4, 3, 0, 0}, 9, 7, 0, 1, 4},
      {"flight 0 of its leader alone fills", {1, 3, 0, 0}, 9, 4, 0, 6, 9},
      {"flight 0 fills as far as aircraft are free", {1, 3, 0, 0}, 6, 4, 0, 3, 6},
      {"flight 1 stands down whole", {4, 3, 0, 0}, 9, 7, 1, 0, 4},
      {"an empty flight takes what is free", {4, 3, 0, 0}, 9, 7, 2, 2, 9},
      {"an empty flight with nothing free stays empty", {4, 3, 0, 0}, 7, 7, 2, 0, 7},
      {"counts that disagree add nothing", {4, 3, 0, 0}, 5, 7, 2, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    SetBlock(c.available, c.inUse, c.sizes, 6);
    RosterSheet* r = Open();
    Click(Find(r, ToggleFlight, c.flight));
    EXPECT_EQ(Size(c.flight), c.size);
    EXPECT_EQ(InUse(), c.inUseAfter);
    EXPECT_EQ(Order(), Identity());  // no record moves
    // The count below shows the aircraft in use now.
    for (SheetItem* i = r->drawn; i != nullptr; i = i->link1)
      if (i->x == 12480 && i->y == 18240) DrawOnly(r, i);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].text, Number(c.inUseAfter, 2, 0));
  }
}

// ---------------------------------------------------------------------------
// Column kinds.

TEST_F(RosterTest, ColumnKindsStepRoundAndChangeWhatSlotsShow) {
  RosterSheet* r = Open();
  // Slot 8 is row 2 of block 1 (6 + 2). The values are chosen so that the divisions show: 200 / 40
  // is entry 5, 17 / 3 is also 5, and 5 * 3 gives the stored 15.
  std::uint8_t* p = MissionRec.Pilot(MR_WORKROSTER, 8);
  p[PR_EXPERIENCE] = 17;
  p[PR_RATING] = 200;  // morale
  p[4] = 2;            // character
  Put16At(p, kPilotOrders, 3);
  SetFormation(1, 0);
  RosterItem* slot = Find(r, ClickRosterSlot, 8);  // block 1, row 2
  RosterItem* leader = Find(r, ClickRosterSlot, 6);
  RosterItem* next = Find(r, NextColumnKind, 1);
  RosterItem* previous = Find(r, PreviousColumnKind, 1);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(next, nullptr);

  // Kind 0: the name.
  DrawOnly(r, slot);
  EXPECT_EQ(PrintedAt(slot->x, slot->y), std::vector<std::string>{"P8"});

  // Kind 1: morale / 40, character, experience / 3 (17 shown and stored as 15), kills.
  Click(next);
  EXPECT_EQ(r->columnKind[1], 1);
  EXPECT_EQ(r->columnKind[0], 0);
  DrawOnly(r, slot);
  EXPECT_EQ(PrintedAt(slot->x + 80, slot->y), std::vector<std::string>{ListText(LIST_MORALE, 5)});
  EXPECT_EQ(PrintedAt(slot->x + 2560, slot->y), std::vector<std::string>{ListText(LIST_CHAR, 2)});
  EXPECT_EQ(PrintedAt(slot->x + 4480, slot->y), std::vector<std::string>{ListText(LIST_SKILL, 5)});
  EXPECT_EQ(PrintedAt(slot->x + 6000, slot->y), std::vector<std::string>{Number(108, 2, 0)});
  EXPECT_EQ(p[PR_EXPERIENCE], 15);

  // Kind 2: the leader's row is empty; row 2 shows element 1 of the flight's
  // formation (stacked V: 28 m at 240 degrees, 10 m above).
  Click(next);
  // The leader is the point the places are measured from, so row 1 takes the formation's element 0
  // and row 2 its element 1.
  EXPECT_EQ(r->columnKind[1], 2);
  DrawOnly(r, leader);
  EXPECT_TRUE(printed.empty());
  DrawOnly(r, slot);
  const TextRef info = SnipN3(TEXTSYSTEM, TEXT_FLIGHTINFO, NumberText(TEXTSYSTEM, 28, 4, 0),
                              NumberText(TEXTSYSTEM, 240, 3, 2), NumberText(TEXTSYSTEM, 10, 4, 4));
  const std::string wantInfo = TextNow(info);
  FreeTempString(TEXTSYSTEM, info);
  EXPECT_EQ(PrintedAt(slot->x + 400, slot->y), std::vector<std::string>{wantInfo});

  // Kind 3: the orders.
  Click(next);
  EXPECT_EQ(r->columnKind[1], 3);
  DrawOnly(r, slot);
  EXPECT_EQ(PrintedAt(slot->x, slot->y), std::vector<std::string>{ListText(LISTPILOTORDERSTITLE, 3)});

  // Round again both ways; a whole frame of every kind draws without a fault.
  Click(next);
  EXPECT_EQ(r->columnKind[1], 0);
  Click(previous);
  EXPECT_EQ(r->columnKind[1], 3);
  // Gives each block a different kind, so that a single frame runs the drawing of them all.
  for (int b = 0; b < ROSTER_BLOCKS; ++b) r->columnKind[b] = static_cast<std::uint8_t>(b);
  SheetItemMessage(r, 4);
  printed.clear();
  Frame();
  EXPECT_FALSE(printed.empty());
}

TEST_F(RosterTest, ColumnHeadingFollowsTheKind) {
  RosterSheet* r = Open();
  // Found by its position, in the lower left block, as well as its number, since other items also
  // carry the number 2.
  SheetItem* heading = nullptr;
  for (SheetItem* i = r->drawn; i != nullptr; i = i->link1)
    if (auto* ri = dynamic_cast<RosterItem*>(i); ri && ri->number == 2 && i->x == 6360 - 5000 && i->y == 9880 + 1600)
      heading = i;
  ASSERT_NE(heading, nullptr);
  const std::string want[] = {"", TextNow(TEXT_MORALE_ETC), TextNow(TEXT_RANGE_ETC), TextNow(TEXT_ORDERS)};
  for (int kind = 0; kind < ROSTER_KINDS; ++kind) {
    // The kind is written straight into the sheet; the heading looks it up when it is drawn, so no
    // click or frame is needed. Kind 0 is expected to give no text.
    r->columnKind[2] = static_cast<std::uint8_t>(kind);
    DrawOnly(r, heading);
    EXPECT_EQ(printed.empty() ? std::string() : printed[0].text, want[kind]) << "kind " << kind;
  }
}

TEST_F(RosterTest, BlockTitlesFollowTheGameMode) {
  struct Case {
    std::uint8_t mode;
    TextRef list;  // 0: no title
  } cases[] = {{GM_CAREER0, LIST_STAFFEL}, {GM_CAREER3, LIST_STAFFEL}, {GM_CAMPAIGN8, LIST_STAFFEL},
               {GM_CAREER1, LIST_FLIGHT},  {GM_CAREER2, LIST_FLIGHT},  {GM_CAMPAIGN9, LIST_FLIGHT},
               {GM_QUICKFLIGHT, 0},        {GM_MULTIPLAYER, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode});
    Restart();
    // Set after Restart, which puts the mode back to GM_CAREER0, and before Open, so that the
    // sheet is built in the mode under test.
    GameMode = c.mode;
    RosterSheet* r = Open();
    for (int b = 0; b < ROSTER_BLOCKS; ++b) {
      // Blocks 0 and 1 stand in the upper row, 2 and 3 below, even ones on the left: block 3 has
      // its title at x 14840, y 9880. The width is compared too, in case another item starts at
      // the same point.
      const std::int16_t x = b % 2 == 0 ? 6360 - 5080 : 19920 - 5080, y = b < 2 ? 240 : 9880;
      SheetItem* title = nullptr;
      for (SheetItem* i = r->drawn; i != nullptr; i = i->link1)
        if (i->x == x && i->y == y && i->width == 5080) title = i;
      ASSERT_NE(title, nullptr);
      DrawOnly(r, title);
      if (c.list == 0) {
        EXPECT_TRUE(printed.empty());
      } else {
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].text, ListText(c.list, b));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// View-only and leaving.

TEST_F(RosterTest, ViewOnlyRosterLeavesOnlyTheExit) {
  // The cases pin down the rule: a rank below 3 closes the roster, and category 4 closes it in
  // GM_CAREER1 though not in GM_CAREER2.
  struct Case {
    int rank;
    std::uint8_t mode;
    int category;
    bool editable;
  } cases[] = {
      {3, GM_CAREER0, 1, true}, {2, GM_CAREER0, 1, false}, {4, GM_CAREER1, 4, false},
      {4, GM_CAREER1, 3, true}, {4, GM_CAREER2, 4, true},  {0, GM_CAMPAIGN8, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rank " << c.rank << " mode " << int{c.mode} << " category " << c.category);
    Restart();
    MissionRec.Set8(MR_CAREERPROGRESS, static_cast<std::uint32_t>(c.rank));
    MissionRec.Set16(MR_MISSIONCATEGORY, static_cast<std::uint32_t>(c.category));
    GameMode = c.mode;
    RosterSheet* r = Open();
    ASSERT_NE(r, nullptr);
    RosterItem* exit = Find(r, LeaveRosterSheet, 0);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(r->focus, exit);
    // Slots but slot 0, 18 position boxes, the exit, 3 flight boxes, 8 kind
    // buttons and 6 formation arrows.
    EXPECT_EQ(FocusableCount(r), c.editable ? 23 + 18 + 1 + 3 + 8 + 6 : 1);
    // The whole record is compared and not just the squadron, so a view-only click that altered
    // any byte of it would show. The column kinds and marks live in the sheet, outside the record,
    // and are checked separately below.
    const std::vector<std::uint8_t> before(MissionRec.bytes, MissionRec.bytes + MISSIONRECORD_SIZE);
    ClickSlot(r, 3);
    ClickSlot(r, 20);
    Click(Find(r, ToggleInFlight, 2));
    Click(Find(r, ToggleFlight, 2));
    Click(Find(r, NextColumnKind, 0));
    Click(Find(r, NextFormation, 0));
    const bool changed = !std::equal(before.begin(), before.end(), MissionRec.bytes);
    EXPECT_EQ(changed, c.editable);
    if (!c.editable) {
      EXPECT_EQ(r->columnKind[0], 0);
      EXPECT_EQ(r->firstMark, -1);
    }
    // The exit takes the input in every case and leaves for the flight set-up.
    Click(exit);
    EXPECT_EQ(dynamic_cast<RosterSheet*>(Launch.root), nullptr);
  }
}

TEST_F(RosterTest, ExitBuildsTheFlightSetUpAgain) {
  RosterSheet* r = Open();
  // The callback is called directly, without a frame, so that its request can still be read from
  // Launch; the exit click in the test above runs a frame, which already carries it out.
  LeaveRosterSheet(r, Find(r, LeaveRosterSheet, 0));
  EXPECT_EQ(Launch.builder, ReopenFlightSetupSheet);
  EXPECT_EQ(Launch.pendingClose, r);
}

// ---------------------------------------------------------------------------
// Rows per block and flight sizes as a saved game may give them.

TEST_F(RosterTest, RowsPerBlockFromTheRecordStayWithinTheSquadron) {
  // The sheet brings the stored rows into 1 to 6. The -3 must be read as signed to end at 1; as an
  // unsigned 65533 it would end at 6. The sizes are wrong on purpose too: 9, 40 and -2 do not fit
  // a block.
  struct Case {
    int rows;    // as stored
    int usable;  // rows per block the sheet shows
    std::vector<int> sizes;
  } cases[] = {{0, 1, {1, 1, 0, 0}}, {9, 6, {9, 3, 0, 0}}, {-3, 1, {1, 0, 0, 0}}, {6, 6, {40, -2, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rows " << c.rows);
    Restart();
    SetBlock(12, 7, c.sizes, c.rows);
    RosterSheet* r = Open();
    ASSERT_NE(r, nullptr);
    const std::vector<RosterItem*> slots = All(r, DrawRosterCell);
    ASSERT_EQ(slots.size(), static_cast<std::size_t>(4 * c.usable));
    for (const RosterItem* s : slots) EXPECT_LT(s->number, ROSTER_PILOTS);
    // Every kind drawn, every box pressed: nothing reaches past the records
    // nor another block's (the sanitizer watches the rest).
    for (int b = 0; b < ROSTER_BLOCKS; ++b) r->columnKind[b] = static_cast<std::uint8_t>(b);
    SheetItemMessage(r, 4);
    Frame();
    const std::vector<int> before = Order();
    const int lastRow = c.usable - 1;
    // Presses the last row of flights 0 and 1, where a size larger than the block would reach into
    // the next one: slots 5 and 11 with 6 rows, slots 0 and 1 with one row. Records from 2 *
    // usable on must stay as they were.
    Click(Find(r, ToggleInFlight, lastRow));
    Click(Find(r, ToggleInFlight, c.usable + lastRow));
    const std::vector<int> after = Order();
    EXPECT_EQ(std::vector<int>(after.begin() + 2 * c.usable, after.end()),
              std::vector<int>(before.begin() + 2 * c.usable, before.end()));
    for (int b = 0; b < 2; ++b) {
      EXPECT_GE(Size(b), 0);
      EXPECT_LE(Size(b), c.usable);
    }
    Click(Find(r, ToggleFlight, 1));
    Click(Find(r, ToggleFlight, 2));
    for (int b = 0; b < 3; ++b) EXPECT_LE(Size(b), c.usable);
    Frame();
  }
}

// ---------------------------------------------------------------------------
// Formations and their pictures.

TEST_F(RosterTest, FormationArrowsWrapAndLayOutAgain) {
  // The arrows step through formations 0 to 7. A stored number above 7 goes to 0 with the forward
  // arrow, while the back arrow takes one off, so 9 becomes 8.
  struct Case {
    int start;
    bool forward;
    int after;
  } cases[] = {{7, true, 0}, {0, false, 7}, {3, true, 4}, {3, false, 2}, {9, true, 0}, {9, false, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << (c.forward ? " forward" : " back"));
    Restart();
    SetFormation(0, 13);  // straight behind: every icon on one line
    RosterSheet* r = Open();
    // Written after the sheet was opened with formation 13, so the icons still stand in a line
    // when the arrow is clicked. Only a new layout made by the click itself can break that line.
    SetFormation(0, c.start);
    Click(Find(r, c.forward ? NextFormation : PreviousFormation, 0));
    EXPECT_EQ(Formation(0), c.after);
    // Laid out again at once: no longer the line of formation 13.
    bool inLine = true;
    for (int k = 1; k < 6; ++k) inLine = inLine && r->icons[k]->x == r->icons[0]->x;
    EXPECT_FALSE(inLine);
  }
}

TEST_F(RosterTest, EveryFormationFillsItsPictureBox) {
  // Each picture is scaled to its box: the icons' left edges span 3800 across and their top edges
  // 2920 down. The limits one unit lower allow for a remainder lost in whole-number scaling.
  const std::int32_t left[3] = {8200, 9000, 8200};
  RosterSheet* r = Open();
  for (int type = 0; type < FORMATION_COUNT; ++type) {
    for (int f = 0; f < 3; ++f) SetFormation(f, type);
    LayoutFormationPictures(r);
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE(testing::Message() << "type " << type << " flight " << f);
      const std::int32_t top = 960 + 4800 * f;
      std::int32_t minX = 1 << 30, maxX = -minX, minY = minX, maxY = -minX;
      for (int k = 0; k < 6; ++k) {
        const RosterItem* icon = r->icons[6 * f + k];
        EXPECT_EQ(icon->width, 920);
        EXPECT_EQ(icon->height, 680);
        minX = std::min<std::int32_t>(minX, icon->x);
        maxX = std::max<std::int32_t>(maxX, icon->x);
        minY = std::min<std::int32_t>(minY, icon->y);
        maxY = std::max<std::int32_t>(maxY, icon->y);
      }
      if (minX == maxX) {
        EXPECT_EQ(minX, left[f] + 1900);  // no width: the middle of the box
      } else {
        EXPECT_EQ(minX, left[f]);
        EXPECT_GE(maxX, left[f] + 3799);
        EXPECT_LE(maxX, left[f] + 3800);
      }
      EXPECT_EQ(minY, top);
      EXPECT_GE(maxY, top + 2919);
      EXPECT_LE(maxY, top + 2920);
    }
  }
}

TEST_F(RosterTest, FormationStraightBehindStandsInTheMiddle) {
  // Type 13 puts the wingmen 15 m apart straight behind the leader: no width
  // to divide by, so the flight stands on the box's middle line.
  SetFormation(0, 13);
  RosterSheet* r = Open();
  // The middle is 8200 + 3800 / 2 = 10100, and the height of 2920 divided into five equal gaps
  // gives steps of 584, from 960 to 3880.
  const std::int32_t ys[6] = {960, 1544, 2128, 2712, 3296, 3880};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(r->icons[k]->x, 10100) << k;
    EXPECT_EQ(r->icons[k]->y, ys[k]) << k;
  }
}

TEST_F(RosterTest, IconsShowOnlyThePlacesTheFlightFills) {
  SetBlock(9, 7, {4, 3, 0, 0}, 6);
  RosterSheet* r = Open();
  const int sizes[3] = {4, 3, 0};
  for (int k = 0; k < ROSTER_ICONS; ++k) {
    DrawOnly(r, r->icons[k]);
    // Icons come in sixes, one group per flight, and the place counts from 1. Icon 8 is flight 1's
    // place 3 and is shown with a size of 3; icon 9 is place 4 and stays blank.
    const int place = k % 6 + 1;
    if (place <= sizes[k / 6]) {
      ASSERT_EQ(printed.size(), 1u) << k;
      EXPECT_EQ(printed[0].text, std::to_string(place));
      EXPECT_EQ(printed[0].colour, 0);
    } else {
      EXPECT_TRUE(printed.empty()) << k;
    }
  }
}

// ---------------------------------------------------------------------------
// The orders pop-ups.

class OrdersPopupTest : public RosterTest {
 protected:
  // A root sheet with the pop-up as its child, started.
  OrdersPopup* OpenPopup(bool flight, std::int16_t described, std::int16_t index) {
    // An empty root stands in for the roster, so only the pop-up's behaviour counts. Pending
    // sheets are applied twice: first to give the root its window, which the pop-up is made with,
    // then to start the pop-up as its child. No frame is drawn here; the caller does that.
    Launch.builder = [] { return new Sheet; };
    ApplyPendingSheets(screen);
    Sheet* root = Launch.root;
    Sheet* p = flight ? MakeFlightChoicePopup({3400, 5440}, {16480, 13760}, root->window, described, index)
                      : MakeRosterChoicePopup({3400, 5440}, {16480, 13760}, root->window, described, index);
    EXPECT_TRUE(ChildSheet(root, p));
    ApplyPendingSheets(screen);
    return static_cast<OrdersPopup*>(p);
  }
  static std::vector<OrdersEntry*> Entries(Sheet* p) {
    std::vector<OrdersEntry*> entries;
    for (SheetItem* i = p->drawn; i != nullptr; i = i->link1)
      if (auto* e = dynamic_cast<OrdersEntry*>(i)) entries.push_back(e);
    return entries;
  }
  static std::string DescriptionOf(bool flight, int e) {
    return ListText(flight ? LISTFLIGHTORDERSTEXT : LISTPILOTORDERSTEXT, e);
  }
};

TEST_F(OrdersPopupTest, BothOpenOnTheirLastEntry) {
  for (bool flight : {true, false}) {
    SCOPED_TRACE(flight ? "flight" : "pilot");
    Restart();
    OrdersPopup* p = OpenPopup(flight, 1, 1);
    const std::vector<OrdersEntry*> entries = Entries(p);
    ASSERT_EQ(entries.size(), flight ? 6u : 5u);
    EXPECT_EQ(Launch.current, p);
    EXPECT_EQ(p->focus, entries.back());
    EXPECT_TRUE(entries.back()->Selected());
    // The pop-up was opened with `described` 1, yet it shows the last entry, 5 for a flight and 4
    // for a pilot: starting puts the focus there, and the description follows the focus.
    EXPECT_EQ(p->described, static_cast<std::int16_t>(entries.size() - 1));
    printed.clear();
    Frame();
    // The last entry highlighted, its description shown.
    bool highlighted = false, described = false;
    for (const Printed& pr : printed) {
      if (pr.y == entries.back()->y && pr.colour == 12) highlighted = true;
      if (pr.y == 9200 && pr.text == DescriptionOf(flight, static_cast<int>(entries.size()) - 1)) described = true;
    }
    EXPECT_TRUE(highlighted);
    EXPECT_TRUE(described);
  }
}

TEST_F(OrdersPopupTest, MovingTheFocusRepaintsTheDescription) {
  OrdersPopup* p = OpenPopup(false, 0, 7);
  const std::vector<OrdersEntry*> entries = Entries(p);
  Frame();
  // The focus begins on entry 4, the last one, so each step in this order is a real change and
  // must set off a repaint.
  for (int e : {2, 0, 3}) {
    SCOPED_TRACE(e);
    printed.clear();
    repaints.clear();
    SetFocusItem(p, entries[e]);
    EXPECT_EQ(p->described, e);
    EXPECT_TRUE(entries[e]->Selected());
    Frame();
    // The box repainted from the picture first, then the new text over it.
    std::size_t text = printed.size();
    for (std::size_t i = 0; i < printed.size(); ++i)
      if (printed[i].y == 9200) text = i;
    ASSERT_LT(text, printed.size());
    EXPECT_EQ(printed[text].text, DescriptionOf(false, e));
    bool repainted = false;
    for (const Repaint& rp : repaints)
      if (rp.sheet == p && rp.x == 3760 && rp.y == 9200 && rp.w == 11040 && rp.h == 4560 && rp.printsBefore <= text)
        repainted = true;
    EXPECT_TRUE(repainted);
  }
}

TEST_F(OrdersPopupTest, AChoiceWritesOnlyItsTarget) {
  struct Case {
    bool flight;
    std::int16_t index;
    int entry;
    int at;  // the byte the choice goes to
  } cases[] = {
      {false, 7, 2, MR_WORKROSTER + PILOTRECORD_SIZE * 7 + kPilotOrders},
      {true, 1, 4, MR_WORKFLIGHTBLOCK + FB_ORDERS + 1},
      {true, 0, 0, MR_WORKFLIGHTBLOCK + FB_ORDERS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.flight ? "flight " : "slot ") << c.index);
    Restart();
    // Orders that differ from every choice, so that each write shows.
    MissionRec.Set8(MR_WORKFLIGHTBLOCK + FB_ORDERS, 9);
    MissionRec.Set8(MR_WORKFLIGHTBLOCK + FB_ORDERS + 1, 9);
    MissionRec.Set8(MR_WORKFLIGHTBLOCK + FB_ORDERS + 2, 9);
    for (int s = 0; s < ROSTER_PILOTS; ++s) Put16At(MissionRec.Pilot(MR_WORKROSTER, s), kPilotOrders, 0x0909);
    OrdersPopup* p = OpenPopup(c.flight, 1, c.index);
    Sheet* root = Launch.root;
    Frame();
    // Copied after the first frame, so that only the effect of the click is compared. The pilot's
    // orders are a word, low byte first: choice 2 turns 9, 9 into 2, 0. A flight's orders are a
    // single byte, and the next flight's byte must stay 9.
    std::vector<std::uint8_t> want(MissionRec.bytes, MissionRec.bytes + MISSIONRECORD_SIZE);
    want[c.at] = static_cast<std::uint8_t>(c.entry);
    if (!c.flight) want[c.at + 1] = 0;
    Click(Entries(p)[c.entry], {3400, 5440});
    EXPECT_EQ(std::vector<std::uint8_t>(MissionRec.bytes, MissionRec.bytes + MISSIONRECORD_SIZE), want);
    Frame();
    EXPECT_EQ(root->child, nullptr);
  }
}

TEST_F(OrdersPopupTest, RosterOrdersColumnOpensThePopupForItsSlot) {
  RosterSheet* r = Open();
  // Three steps bring block 1 from names to orders. Block 0 still shows names, which is why the
  // click on slot 3 sets a mark while the one on slot 7 opens the pop-up.
  Click(Find(r, NextColumnKind, 1));
  Click(Find(r, NextColumnKind, 1));
  Click(Find(r, NextColumnKind, 1));
  ASSERT_EQ(r->columnKind[1], 3);
  ClickSlot(r, 3);  // a mark standing before is cleared by an orders click
  EXPECT_EQ(r->firstMark, 3);
  ClickSlot(r, 7);
  EXPECT_EQ(r->firstMark, -1);
  Frame();
  auto* p = dynamic_cast<OrdersPopup*>(r->child);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->forFlight);
  EXPECT_EQ(p->index, 7);
  EXPECT_EQ(Launch.current, p);
  // The roster's buttons look dark while the pop-up takes the input, bare
  // again once it has gone.
  static std::vector<std::uint8_t> remaps;
  // The vector above is static because the hook's lambda has no capture and could not reach an
  // ordinary local.
  remaps.clear();
  CurrentFormsHooks().remapRect = [](WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::uint8_t colour) { remaps.push_back(colour); };
  RosterItem* kind = Find(r, NextColumnKind, 0);
  // Drawn directly instead of by a frame, so the single remap recorded belongs to this one button.
  kind->draw(r, kind);
  EXPECT_EQ(remaps, std::vector<std::uint8_t>{48});
  Click(Entries(p)[2], {3400, 5440});
  EXPECT_EQ(Get16At(MissionRec.Pilot(MR_WORKROSTER, 7), kPilotOrders), 2);
  Frame();
  EXPECT_EQ(r->child, nullptr);
  EXPECT_EQ(Launch.current, r);
  remaps.clear();
  kind->draw(r, kind);
  EXPECT_TRUE(remaps.empty());
  DrawOnly(r, Find(r, ClickRosterSlot, 7));
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].text, ListText(LISTPILOTORDERSTITLE, 2));
  // The mark on slot 3 followed by the click on slot 7 must not have counted as a swap.
  EXPECT_EQ(Order(), Identity());
}

}  // namespace
