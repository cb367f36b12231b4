// The flight set-up sheet: the working copy it edits and when it is copied,
// view-only placement, the formation steps and their wrap, the casualty and
// roster buttons; and the formation layout's placements, with formations
// whose points lie on one line.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/fataltext.h"
#include "general/gamestate.h"
#include "graphics/textlayout.h"
#include "movecode/formation.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/debrief/casualty.h"
#include "ui/squadron/flightsetup.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/squadron/rostersheet.h"
#include "ui/squadron/squadscreens.h"
#include "ui/datafixture.h"

namespace {

// Builds the flight set-up sheet on a hand-filled mission record, calls its item callbacks
// directly and checks what they leave in the record, in the Launch requests and in the item
// positions. Entry copies the saved squadron over the working copy, the steps change the working
// copy or the sheet, and accept copies the result back, so saved values must be set before the
// sheet is built. The record, Launch and the formation table are shared globals, which the
// fixtures set up anew and the tests alter. Angles are 16-bit fractions of a turn: 65536 would be
// 360 degrees, so 16384 is 90.
constexpr std::uint16_t B90 = 16384, B180 = 32768, B270 = 49152;

// A flight formation whose five points are easy to follow: right, left, up
// and twice straight behind. Its box spans L 2000, W 4000, T 3000, H 5000.
const FlightFormation kCross = {
    0, {{2000, B90, 0, 1}, {2000, B270, 0, 1}, {3000, 0, 0, 2}, {1000, B180, 0, 0}, {2000, B180, 0, 0}}, 0};
// All five straight to the right: no height.
const FlightFormation kAbreast = {
    0, {{1000, B90, 0, 1}, {2000, B90, 0, 1}, {3000, B90, 0, 1}, {4000, B90, 0, 1}, {5000, B90, 0, 1}}, 0};

// The FB_ offsets count from the start of a flight block and hold for the saved and the working
// block alike, so the same offset given to SavedI16 and WorkI16 compares one field in both.
int SavedI16(int offset) { return MissionRec.I16(MR_SAVEDFLIGHTBLOCK + offset); }
int WorkI16(int offset) { return MissionRec.I16(MR_WORKFLIGHTBLOCK + offset); }
// A negative value survives the unsigned cast: -3 becomes 0xFFFFFFFD, and its low 16 bits, 0xFFFD,
// are -3 again when read as signed.
void SetSaved16(int offset, int v) { MissionRec.Set16(MR_SAVEDFLIGHTBLOCK + offset, static_cast<std::uint32_t>(v)); }
void SetWork16(int offset, int v) { MissionRec.Set16(MR_WORKFLIGHTBLOCK + offset, static_cast<std::uint32_t>(v)); }

// Returns a copy, so a snapshot taken before a step keeps the old bytes while the step changes the
// record.
std::vector<std::uint8_t> Bytes(int at, int n) { return {MissionRec.bytes + at, MissionRec.bytes + at + n}; }
// Joins roster and flight block in the same order and lengths as WorkingSquadron, which is what
// lets one comparison of the two vectors cover the whole squadron.
std::vector<std::uint8_t> SavedSquadron() {
  auto v = Bytes(MR_ROSTER, ROSTER_PILOTS * PILOTRECORD_SIZE);
  auto b = Bytes(MR_SAVEDFLIGHTBLOCK, FLIGHTBLOCK_RUN);
  v.insert(v.end(), b.begin(), b.end());
  return v;
}
std::vector<std::uint8_t> WorkingSquadron() {
  auto v = Bytes(MR_WORKROSTER, ROSTER_PILOTS * PILOTRECORD_SIZE);
  auto b = Bytes(MR_WORKFLIGHTBLOCK, FLIGHTBLOCK_RUN);
  v.insert(v.end(), b.begin(), b.end());
  return v;
}

// Follows link1, the chain of drawn items. Items come out in drawing order, and tests rely on it
// when they index the result or check which notice lies on top.
std::vector<SheetItem*> Drawn(Sheet* s) {
  std::vector<SheetItem*> items;
  for (SheetItem* it = s->drawn; it != nullptr; it = it->link1) items.push_back(it);
  return items;
}
// Follows link2, a chain apart from the drawn one: an item can be on the screen and still be out
// of the player's reach. View-only mode shows in just this difference.
bool Focusable(Sheet* s, const SheetItem* item) {
  for (SheetItem* it = s->focusable; it != nullptr; it = it->link2)
    if (it == item) return true;
  return false;
}
// Finds items by the callback they carry, so a test needs no knowledge of where the sheet keeps
// them. Where several share a callback, as the order rows do, they come in drawing order.
std::vector<SheetItem*> ItemsActing(Sheet* s, ItemCallback activate) {
  std::vector<SheetItem*> items;
  for (SheetItem* it : Drawn(s))
    if (it->activate == activate) items.push_back(it);
  return items;
}

struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};
Point At(const SheetItem* item) { return {item->x, item->y}; }

// Fixture for the tests that need no texts. It fills the saved squadron with values that differ by
// flight and pilot, so that a copy from the wrong place shows, and spoils the working copy.
// Several tests call SetUp and TearDown again around each case, because a case changes the record
// and the next one must not start from its leftovers.
class FlightSetupTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // The table must be filled before its pointers are saved; TearDown puts these back after tests
    // that swap entries for formations of their own.
    FormationTableInit();
    std::memcpy(savedTable, FlightFormationTable, sizeof savedTable);
    std::memset(MissionRec.bytes, 0, sizeof MissionRec.bytes);
    GameMode = GM_CAREER0;
    MissionRec.Set8(MR_CAREERPROGRESS, 3);
    MissionRec.Set16(MR_MISSIONCATEGORY, 1);
    // The saved squadron: pilots 1 to 24, three flights of 6, 4 and 2.
    for (int i = 0; i < ROSTER_PILOTS; ++i) {
      MissionRec.Set16(MR_ROSTER + PILOTRECORD_SIZE * i + PR_NAME, 0x100u + static_cast<std::uint32_t>(i));
      MissionRec.Set8(MR_ROSTER + PILOTRECORD_SIZE * i + PR_EXPERIENCE, static_cast<std::uint32_t>(i % 16));
    }
    const int sizes[] = {6, 4, 2}, types[] = {0, 1, 2}, orders[] = {1, 2, 3};
    for (int f = 0; f < 3; ++f) {
      SetSaved16(FB_SIZES + 2 * f, sizes[f]);
      SetSaved16(FB_FORMATIONS + 2 * f, types[f]);
      MissionRec.Set8(MR_SAVEDFLIGHTBLOCK + FB_ORDERS + f, static_cast<std::uint32_t>(orders[f]));
    }
    SetSaved16(FB_SQUADRONFORMATION, 2);
    SetSaved16(FB_ROWS, 6);
    MissionRec.Set8(MR_SAVEDFLIGHTBLOCK + FLIGHTBLOCK_RUN - 1, 5);  // the choice byte
    // A working copy that an earlier visit left different.
    std::memset(MissionRec.bytes + MR_WORKROSTER, 0x77, ROSTER_PILOTS * PILOTRECORD_SIZE);
    // Every 16-bit field of the working block now reads 0x0101, or 257, which no saved field
    // holds. A field that entry fails to copy therefore cannot match by chance.
    std::memset(MissionRec.bytes + MR_WORKFLIGHTBLOCK, 0x01, FLIGHTBLOCK_RUN);
  }
  void TearDown() override {
    std::memcpy(FlightFormationTable, savedTable, sizeof savedTable);
    GameMode = GM_CAREER0;
    UITest::TearDown();
  }
  // The sheet as the root of the tree, as a launch leaves it.
  FlightSetupSheet* Root(Sheet* built) {
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. The cast below holds because both callers pass a sheet from a flight set-up builder.
    EXPECT_NE(built, nullptr);
    AttachChildSheet(nullptr, built, screen);
    return static_cast<FlightSetupSheet*>(built);
  }
  // Enter starts from the saved squadron and overwrites the working copy; Reopen takes the working
  // copy as it stands. Choosing the wrong one hides or destroys changes made with SetWork16.
  FlightSetupSheet* Enter() { return Root(MakeFlightSetupSheet()); }
  FlightSetupSheet* Reopen() { return Root(ReopenFlightSetupSheet()); }

  const FlightFormation* savedTable[FORMATION_COUNT] = {};
};

// ---------------------------------------------------------------------------
// The working copy.

TEST_F(FlightSetupTest, EnteringCopiesTheSavedSquadronAndReopeningKeepsTheWorkingCopy) {
  FlightSetupSheet* s = Enter();
  EXPECT_EQ(WorkingSquadron(), SavedSquadron());
  EXPECT_EQ(s->squadronFormation, 2);
  CloseAllSheets();

  SetWork16(FB_SQUADRONFORMATION, 4);
  SetWork16(FB_FORMATIONS + 2, 6);
  MissionRec.Set8(MR_WORKROSTER + PR_EXPERIENCE, 15);
  // Taken after the three changes and before Reopen, so the comparison below fails if reopening
  // copies the saved squadron in again.
  const auto working = WorkingSquadron();
  s = Reopen();
  EXPECT_EQ(WorkingSquadron(), working);
  EXPECT_EQ(s->squadronFormation, 4);
}

// Steps the squadron formation from 2 to 3 and flight 1's from 1 to 2, changes an order and a
// pilot in the working copy, then accepts. The callbacks are called directly, for rank 1 too, and
// still take effect: view-only mode keeps the player from the items but is not tested by the steps
// themselves.
TEST_F(FlightSetupTest, AcceptCopiesTheWorkingCopyBackAndLeavesByGameMode) {
  struct Case {
    std::uint8_t mode;
    int rank;
    SheetBuilder launched;
  };
  const Case cases[] = {
      {GM_CAREER0, 3, MakeHomeFrame},
      {GM_CAREER0, 1, MakeHomeFrame},  // view only: accept still copies (the roster may have changed it)
      {GM_MULTIPLAYER, 4, nullptr},    // nothing launched: the sheet stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " rank " << c.rank);
    SetUp();
    GameMode = c.mode;
    MissionRec.Set8(MR_CAREERPROGRESS, static_cast<std::uint32_t>(c.rank));
    FlightSetupSheet* s = Enter();
    NextSquadronFormation(s, nullptr);
    NextFlightFormation(s, s->nextArrows[1]);
    MissionRec.Set8(MR_WORKFLIGHTBLOCK + FB_ORDERS + 2, 5);
    MissionRec.Set8(MR_WORKROSTER + 3 * PILOTRECORD_SIZE + PR_EXPERIENCE, 14);
    AcceptFlightSetup(s, nullptr);
    // The squadron step changed only the sheet's own field. Accept has to write that into the
    // working block before it copies the block back; in the other order the saved formation would
    // stay 2.
    EXPECT_EQ(WorkI16(FB_SQUADRONFORMATION), 3);
    EXPECT_EQ(SavedSquadron(), WorkingSquadron());
    EXPECT_EQ(SavedI16(FB_SQUADRONFORMATION), 3);
    EXPECT_EQ(SavedI16(FB_FORMATIONS + 2), 2);
    EXPECT_EQ(MissionRec.U8(MR_ROSTER + 3 * PILOTRECORD_SIZE + PR_EXPERIENCE), 14);
    // SetUp put 5 in the last byte of the saved run and 1 in the working one. An entry copy one
    // byte short would leave the 1 there, and accept would carry it into the saved block.
    EXPECT_EQ(MissionRec.U8(MR_SAVEDFLIGHTBLOCK + FLIGHTBLOCK_RUN - 1), 5);
    EXPECT_EQ(Launch.builder, c.launched);
    EXPECT_EQ(Launch.pendingClose, c.launched != nullptr ? s : nullptr);
    TearDown();
  }
}

TEST_F(FlightSetupTest, CancelKeepsTheSavedSquadronAndTheNextEntryShowsIt) {
  const auto saved = SavedSquadron();
  FlightSetupSheet* s = Enter();
  NextSquadronFormation(s, nullptr);
  // Flight 0 has formation 0, so one step back wraps to 7 and is written to the working copy at
  // once. After the next entry the same field must read 0 again.
  PreviousFlightFormation(s, s->previousArrows[0]);
  MissionRec.Set8(MR_WORKROSTER + PR_EXPERIENCE, 9);
  CancelFlightSetup(s, nullptr);
  EXPECT_EQ(SavedSquadron(), saved);
  EXPECT_EQ(Launch.builder, MakeHomeFrame);
  EXPECT_NE(WorkingSquadron(), saved);  // the working copy keeps the changes meanwhile
  CloseAllSheets();

  // The home frame's flight set-up state builds the sheet through its table.
  RegisterSquadronScreens();
  // RegisterSquadronScreens fills this table, so it has to run first. The check is fatal because
  // the next line calls through the pointer.
  ASSERT_EQ(HomeFrameBuilderTable().flightSetupSheet, MakeFlightSetupSheet);
  s = Root(HomeFrameBuilderTable().flightSetupSheet());
  EXPECT_EQ(WorkingSquadron(), saved);
  EXPECT_EQ(s->squadronFormation, 2);
  EXPECT_EQ(WorkI16(FB_FORMATIONS), 0);
}

// The two steps store their results in different places. The flight step writes flight 2's
// formation, 2 to 3, into the working copy, which outlives the sheet; the squadron step's 3 is
// only a field of the sheet and goes with it, so reopening reads 2 from the working copy.
TEST_F(FlightSetupTest, TheRosterVisitDropsTheSquadronFormationButKeepsFlightFormations) {
  FlightSetupSheet* s = Enter();
  NextSquadronFormation(s, nullptr);
  NextFlightFormation(s, s->nextArrows[2]);
  EXPECT_EQ(s->squadronFormation, 3);
  ShowRoster(s, nullptr);
  EXPECT_EQ(Launch.builder, MakeRosterSheet);
  EXPECT_EQ(Launch.pendingClose, s);
  // Closes by hand the sheet that ShowRoster has only marked in Launch.pendingClose, so that
  // Reopen builds the root of an empty tree.
  CloseAllSheets();

  s = Reopen();  // the roster's exit
  EXPECT_EQ(s->squadronFormation, 2);
  EXPECT_EQ(WorkI16(FB_FORMATIONS + 4), 3);
}

// ---------------------------------------------------------------------------
// Placement and focus.

TEST_F(FlightSetupTest, ViewOnlyByRankOrSoloMissionWithItsNotices) {
  struct Case {
    int rank;
    std::uint8_t mode;
    int category;
    bool editable;
    std::vector<TextRef> notices;
  };
  const Case cases[] = {
      {3, GM_CAREER0, 1, true, {}},
      {2, GM_CAREER0, 1, false, {TEXT_ORDERSIGNORED}},
      {3, GM_CAREER1, 4, false, {TEXT_ROVINGCOMMISSIONSOLO}},
      // Both notices on one rectangle, the second drawn over the first.
      {0, GM_CAREER1, 4, false, {TEXT_ORDERSIGNORED, TEXT_ROVINGCOMMISSIONSOLO}},
      {4, GM_CAREER2, 4, true, {}},  // the solo mission is game mode 1's only
      {3, GM_CAREER1, 3, true, {}},
  };
  // These items must be drawn in view-only mode as well, and only drop out of the focus chain. An
  // item missing altogether fails the check for an empty list.
  const ItemCallback editing[] = {NextSquadronFormation, PreviousSquadronFormation, NextFlightFormation,
                                  PreviousFlightFormation, ChooseFlightOrders};
  const ItemCallback always[] = {AcceptFlightSetup, CancelFlightSetup, ShowRoster, ShowDeadPilots, ShowWoundedPilots};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rank " << c.rank << " mode " << int(c.mode) << " category " << c.category);
    SetUp();
    MissionRec.Set8(MR_CAREERPROGRESS, static_cast<std::uint32_t>(c.rank));
    MissionRec.Set16(MR_MISSIONCATEGORY, static_cast<std::uint32_t>(c.category));
    GameMode = c.mode;
    FlightSetupSheet* s = Enter();
    EXPECT_EQ(s->editingPlacement, c.editable ? 3 : 1);
    for (ItemCallback a : editing) {
      const auto items = ItemsActing(s, a);
      ASSERT_FALSE(items.empty());
      for (SheetItem* it : items) EXPECT_EQ(Focusable(s, it), c.editable);
    }
    for (ItemCallback a : always) {
      const auto items = ItemsActing(s, a);
      ASSERT_EQ(items.size(), 1u);
      EXPECT_TRUE(Focusable(s, items[0]));
    }
    // Notices are recognised by their rectangle alone, and the value of such an item is its text
    // reference. The list keeps drawing order, so comparing it also checks which of two notices
    // covers the other.
    std::vector<TextRef> notices;
    for (SheetItem* it : Drawn(s))
      if (it->x == 14480 && it->y == 1160 && it->width == 6720 && it->height == 4480)
        notices.push_back(static_cast<TextRef>(static_cast<FlightSetupItem*>(it)->value));
    EXPECT_EQ(notices, c.notices);
    TearDown();
  }
}

TEST_F(FlightSetupTest, TheRosterButtonHasTheFocusAndEveryFlightItsItems) {
  SetSaved16(FB_SIZES + 4, 0);  // a flight of none still has its picture, arrows and row
  FlightSetupSheet* s = Enter();
  ASSERT_NE(s->focus, nullptr);
  EXPECT_EQ(s->focus->activate, ShowRoster);
  EXPECT_EQ(Launch.current, s);
  // Three rows although flight 2 has no aircraft: the sheet builds its items by flight and not by
  // flight size. Callbacks can therefore index the arrows and pictures of every flight.
  EXPECT_EQ(ItemsActing(s, ChooseFlightOrders).size(), 3u);
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(s->pictures[f]->value, f);
    EXPECT_EQ(s->nextArrows[f]->activate, NextFlightFormation);
    EXPECT_EQ(s->previousArrows[f]->activate, PreviousFlightFormation);
  }
  for (int i = 0; i < SETUP_ICONS; ++i) EXPECT_EQ(s->icons[i]->value, i + 1);
}

// Colours passed to the remap hook, one entry for each call. It lives outside the test because the
// hook is a plain function without an argument for the test's own data, and so it has to be
// cleared before use.
std::vector<int> remaps;
void RemapHook(WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint8_t colour) {
  remaps.push_back(colour);
}

// The same seven buttons are drawn twice, first with the sheet alone and then with the pop-up as
// its child. Only the second drawing may remap, once for each button and with colour 48.
TEST_F(FlightSetupTest, OrdersOpenThePopUpOverTheSheetAndTheButtonsDarken) {
  CurrentFormsHooks().remapRect = RemapHook;
  remaps.clear();
  FlightSetupSheet* s = Enter();
  const auto items = Drawn(s);
  // Relies on the build order: the buttons are the first seven items on the drawn chain. Items
  // added ahead of them would shift this range.
  const std::vector<SheetItem*> buttons(items.begin(), items.begin() + 7);
  for (SheetItem* b : buttons) b->draw(s, b);
  EXPECT_TRUE(remaps.empty());

  ChooseFlightOrders(s, ItemsActing(s, ChooseFlightOrders)[1]);
  EXPECT_EQ(Launch.pendingParent, s);
  ASSERT_NE(Launch.pendingChild, nullptr);
  // Choosing orders only records parent and child in Launch. The child is attached here, and until
  // then the sheet has no child that could darken the buttons.
  ApplyPendingSheets(screen);
  ASSERT_NE(s->child, nullptr);
  EXPECT_EQ(Launch.current, s->child);
  for (SheetItem* b : buttons) b->draw(s, b);
  EXPECT_EQ(remaps, std::vector<int>(7, 48));
}

// ---------------------------------------------------------------------------
// The formation steps.

TEST_F(FlightSetupTest, FormationStepsWrapAndTakeStoredValuesPastTheRange) {
  struct Case {
    bool squadron;
    int stored;
    bool next;
    int expected;
  };
  const Case cases[] = {
      {true, 4, true, 0},  {true, 0, false, 4},  {true, 2, true, 3},   {true, 9, true, 0},  {true, 9, false, 8},
      {false, 7, true, 0}, {false, 0, false, 7}, {false, 3, false, 2}, {false, 9, true, 0}, {false, 9, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.squadron ? "squadron " : "flight ") << c.stored
                                    << (c.next ? " next" : " previous"));
    SetUp();
    if (c.squadron)
      SetSaved16(FB_SQUADRONFORMATION, c.stored);
    else
      SetSaved16(FB_FORMATIONS + 2, c.stored);
    FlightSetupSheet* s = Enter();
    // Icon 6 is the leader of flight 1. Zero is a marker that the layout replaces when it runs
    // again, so a step that changed the number without moving the icons would leave it.
    s->icons[6]->x = 0;  // the layout runs again after each step
    if (c.squadron) {
      (c.next ? NextSquadronFormation : PreviousSquadronFormation)(s, nullptr);
      EXPECT_EQ(s->squadronFormation, c.expected);
      EXPECT_EQ(WorkI16(FB_SQUADRONFORMATION), c.stored);  // kept on the sheet until accept
    } else {
      (c.next ? NextFlightFormation : PreviousFlightFormation)(s, c.next ? s->nextArrows[1] : s->previousArrows[1]);
      EXPECT_EQ(WorkI16(FB_FORMATIONS + 2), c.expected);
      EXPECT_EQ(WorkI16(FB_FORMATIONS), 0);
      EXPECT_EQ(WorkI16(FB_FORMATIONS + 4), 2);
    }
    EXPECT_NE(s->icons[6]->x, 0);
    TearDown();
  }
}

// ---------------------------------------------------------------------------
// The casualty notices.

TEST_F(FlightSetupTest, KilledAndWoundedSetExactlyTheirListBitAndTheReturnBit) {
  struct Case {
    ItemCallback action;
    std::array<std::uint8_t, 8> flags;
  };
  const Case cases[] = {
      {ShowDeadPilots, {0, 0x01, 0, 0, 0, 0, 0, 0x01}},
      {ShowWoundedPilots, {0, 0x02, 0, 0, 0, 0, 0, 0x01}},
  };
  for (const Case& c : cases) {
    SetUp();
    std::memset(MissionRec.bytes + MR_RESULTFLAGS, 0xFF, 8);
    MissionRec.Set8(MR_RESULTFLAGS + 8, 0x5A);  // the career word after them is left alone
    FlightSetupSheet* s = Enter();
    c.action(s, nullptr);
    std::array<std::uint8_t, 8> flags{};
    std::memcpy(flags.data(), MissionRec.bytes + MR_RESULTFLAGS, 8);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(MissionRec.U32(MR_RESULTFLAGS), c.action == ShowDeadPilots ? 0x100u : 0x200u);
    EXPECT_EQ(MissionRec.U32(MR_OUTCOMEFLAGS), 0x1000000u);
    EXPECT_EQ(MissionRec.U8(MR_RESULTFLAGS + 8), 0x5A);
    EXPECT_EQ(Launch.builder, MakeCasualtySheet);
    EXPECT_EQ(Launch.pendingClose, s);
    TearDown();
  }
}

// ---------------------------------------------------------------------------
// The layout.

// The leader points of squadron formations 1 (both flights straight behind)
// and 3 (both straight to the right): one axis without extent is centred.
TEST_F(FlightSetupTest, SquadronStepPlacesPicturesArrowsAndLeaders) {
  struct Case {
    int formation;
    std::array<Point, 3> leaders;
  };
  const Case cases[] = {
      {1, {{{8560, 2400}, {8560, 7584}, {8560, 12760}}}},
      {3, {{{600, 7580}, {8566, 7580}, {16520, 7580}}}},
  };
  // With one formation in every entry, each flight's leader has the same offset whatever type is
  // stored. For kCross that is 2000 * 3800 / 4000 = 1900 across and 3000 * 2920 / 5000 = 1752
  // down.
  for (int f = 0; f < FORMATION_COUNT; ++f) FlightFormationTable[f] = &kCross;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "squadron formation " << c.formation);
    SetSaved16(FB_SQUADRONFORMATION, c.formation);
    FlightSetupSheet* s = Enter();
    for (int k = 0; k < 3; ++k) {
      const Point p = c.leaders[k];
      EXPECT_EQ(At(s->pictures[k]), (Point{p.x - 80, p.y - 680})) << "flight " << k;
      EXPECT_EQ(At(s->nextArrows[k]), (Point{p.x + 4360, p.y - 480}));
      EXPECT_EQ(At(s->previousArrows[k]), (Point{p.x + 4000, p.y - 480}));
      // The flight step then moves the leader by its own formation's offset.
      EXPECT_EQ(At(s->icons[6 * k]), (Point{p.x + 1900, p.y + 1752}));
      // The width matches the flight box: icons start at most 3800 right of the leader point and
      // are 920 wide, so they end at 4720, and the picture runs from -80 to 4800, 80 past them on
      // either side.
      EXPECT_EQ(s->pictures[k]->width, 4880);
      EXPECT_EQ(s->icons[6 * k]->width, 920);
    }
    CloseAllSheets();
  }
}

// Each formation is stretched to 3800 by 2920 units, with a scale of its own for each axis. Five
// points abreast over 5000 give steps of 1000 * 3800 / 5000 = 760; five in line give steps of 2920
// / 5 = 584. The axis without extent puts the leader at half the box, 1460 down or 1900 across.
TEST_F(FlightSetupTest, FlightStepFillsTheBoxAndCentresAnAxisWithoutExtent) {
  struct Case {
    const char* name;
    const FlightFormation* formation;
    Point leader;                  // from the flight's leader point
    std::array<Point, 5> wingmen;  // from the leader's final place
  };
  // Type 13 of the table: all five straight behind the leader (no width).
  const Case cases[] = {
      {"cross", &kCross, {1900, 1752}, {{{1900, 0}, {-1900, 0}, {0, -1752}, {0, 584}, {0, 1168}}}},
      {"abreast", &kAbreast, {0, 1460}, {{{760, 0}, {1520, 0}, {2280, 0}, {3040, 0}, {3800, 0}}}},
      {"in line", nullptr, {1900, 0}, {{{0, 584}, {0, 1168}, {0, 1752}, {0, 2336}, {0, 2920}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSaved16(FB_SQUADRONFORMATION, 1);
    for (int f = 0; f < 3; ++f) SetSaved16(FB_FORMATIONS + 2 * f, 7);
    // All three flights use type 7, so replacing this one entry changes the whole sheet. The
    // in-line formation comes from the saved pointers, which the replacement does not touch.
    FlightFormationTable[7] = c.formation != nullptr ? c.formation : savedTable[13];
    FlightSetupSheet* s = Enter();
    const Point leaders[] = {{8560, 2400}, {8560, 7584}, {8560, 12760}};
    for (int k = 0; k < 3; ++k) {
      const Point l{leaders[k].x + c.leader.x, leaders[k].y + c.leader.y};
      EXPECT_EQ(At(s->icons[6 * k]), l) << "flight " << k;
      for (int j = 0; j < 5; ++j)
        EXPECT_EQ(At(s->icons[6 * k + j + 1]), (Point{l.x + c.wingmen[j].x, l.y + c.wingmen[j].y}))
            << "flight " << k << " wingman " << j;
    }
    CloseAllSheets();
    std::memcpy(FlightFormationTable, savedTable, sizeof savedTable);
  }
}

// Flight k's leader is icon rows * k, so nine rows would make flight 2's leader icon 18, while the
// last one is 17. The pictures depend on the squadron step alone and must stay in place for every
// row count; the icons are compared only for nine rows.
TEST_F(FlightSetupTest, RosterRowsOutsideTheRosterChooseLeadersWithinTheIcons) {
  // 0 rows would divide by zero and 9 would name icons past the eighteen.
  SetSaved16(FB_SQUADRONFORMATION, 1);
  std::vector<Point> pictures, icons;
  FlightSetupSheet* s = Enter();
  for (auto* p : s->pictures) pictures.push_back(At(p));
  for (auto* i : s->icons) icons.push_back(At(i));
  CloseAllSheets();
  for (const int rows : {0, -3, 9}) {
    SCOPED_TRACE(rows);
    SetSaved16(FB_ROWS, rows);
    s = Enter();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(At(s->pictures[k]), pictures[k]);
    // Nine rows are taken as six: the same layout.
    if (rows == 9) {
      for (int i = 0; i < SETUP_ICONS; ++i) EXPECT_EQ(At(s->icons[i]), icons[i]) << "icon " << i;
    }
    CloseAllSheets();
  }
}

// ---------------------------------------------------------------------------
// Drawing on the sample data's texts.

struct Printed {
  std::int32_t x, y;
  std::string text;
};
// Filled by Watch, the print observer, and cleared before each drawing that is checked, since it
// outlives the tests.
std::vector<Printed> printed;
// Text given as a plain string is taken before the text reference. Either is copied at once, so
// the record stays valid after a temporary text has been freed.
void Watch(Sheet*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::uint16_t, TextRef text,
           const char* outside) {
  printed.push_back({x, y, outside != nullptr ? std::string(outside) : TextNow(text)});
}

// Fixture for drawing with the sample data open. The print observer is global, so TearDown removes
// it before the data closes. Flight sizes 6, 3 and 0 cover a full flight, a partly filled one and
// an empty one.
class FlightSetupDrawTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("flightsetup", 0));
    FormationTableInit();
    std::memset(MissionRec.bytes, 0, sizeof MissionRec.bytes);
    GameMode = GM_CAREER0;
    MissionRec.Set8(MR_CAREERPROGRESS, 4);
    SetSaved16(FB_SIZES, 6);
    SetSaved16(FB_SIZES + 2, 3);
    SetSaved16(FB_SIZES + 4, 0);
    SetSaved16(FB_ROWS, 6);
    SetTabPrintObserver(Watch);
    printed.clear();
  }
  void TearDown() override {
    SetTabPrintObserver(nullptr);
    CloseData();
  }
  // The numbers printed on the icons, by icon.
  std::vector<int> NumberedIcons(FlightSetupSheet* s) {
    printed.clear();
    for (FlightSetupItem* icon : s->icons) icon->draw(s, icon);
    std::vector<int> numbered;
    for (const Printed& p : printed)
      for (int i = 0; i < SETUP_ICONS; ++i)
        if (p.x == s->icons[i]->x && p.y == s->icons[i]->y) numbered.push_back(i);
    return numbered;
  }
};

// With six rows, icon i belongs to flight i / 6 and has place i % 6 + 1, shown only up to the
// flight's size. Icon 7 is thus number 2 of flight 1, and icons 9 to 11 stay blank because that
// flight has three aircraft.
TEST_F(FlightSetupDrawTest, IconsShowTheirPlaceUpToTheFlightSize) {
  auto* s = static_cast<FlightSetupSheet*>(MakeFlightSetupSheet());
  // The sheet is never attached to a tree here, so the test supplies the window to draw on and
  // deletes the sheet itself.
  s->window = &screen;
  EXPECT_EQ(NumberedIcons(s), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(printed[7].text, "2");
  // A roster of one row per block: every icon is a flight leader, and icons
  // past the three flights show nothing.
  SetWork16(FB_ROWS, 0);
  // Zero rows count as one, so icons 0 to 2 lead the three flights and flight 2, with size 0,
  // shows no number. The sheet is not rebuilt: drawing reads the row count from the working copy
  // each time.
  EXPECT_EQ(NumberedIcons(s), (std::vector<int>{0, 1}));
  delete s;
}

TEST_F(FlightSetupDrawTest, RelativePositionsAndOrdersPrintTheirTexts) {
  SetSaved16(FB_SQUADRONFORMATION, 0);
  MissionRec.Set8(MR_SAVEDFLIGHTBLOCK + FB_ORDERS, 2);
  MissionRec.Set8(MR_SAVEDFLIGHTBLOCK + FB_ORDERS + 1, 200);  // past the list: no title
  auto* s = static_cast<FlightSetupSheet*>(MakeFlightSetupSheet());
  s->window = &screen;
  std::vector<std::string> positions, orders;
  for (SheetItem* it : Drawn(s)) {
    printed.clear();
    if (it->x == 13360) {
      it->draw(s, it);
      for (const Printed& p : printed) positions.push_back(p.text);
    } else if (it->activate == ChooseFlightOrders && it->y < 16680 + 720 * 2) {
      it->draw(s, it);
      // A row that prints nothing is kept as an empty string, so the order 200 still has its place
      // in the list and is compared with "".
      orders.push_back(printed.empty() ? std::string() : printed[0].text);
    }
  }
  // Flight 1 of squadron formation 0: 100 m at 135 degrees, 50 m higher; flight 2 at 225 degrees, 100 m higher.
  const TextRef p1 = SnipN3(TEXTSYSTEM, TEXT_FLIGHTINFO, NumberText(TEXTSYSTEM, 100, 4, 0),
                            NumberText(TEXTSYSTEM, 135, 3, 2), NumberText(TEXTSYSTEM, 50, 4, 4));
  const TextRef p2 = SnipN3(TEXTSYSTEM, TEXT_FLIGHTINFO, NumberText(TEXTSYSTEM, 100, 4, 0),
                            NumberText(TEXTSYSTEM, 225, 3, 2), NumberText(TEXTSYSTEM, 100, 4, 4));
  EXPECT_EQ(positions, (std::vector<std::string>{TextNow(p1), TextNow(p2)}));
  // Freed only after the comparison above, which reads both temporary texts through TextNow.
  FreeTempString(TEXTSYSTEM, p1);
  FreeTempString(TEXTSYSTEM, p2);
  EXPECT_EQ(orders, (std::vector<std::string>{ListText(LISTFLIGHTORDERSTITLE, 2), ""}));
  delete s;
}

}  // namespace

namespace {

// The sheet's texts in the data set's fonts: each legend label on its one
// line of the 4000-unit box (100 pixels in the front end's mode: a longer
// label loses its last words at the screen's edge), each notice in its box.
class FlightSetupTextTest : public UIDataTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenData("setuptexts", 0xFF)); }
  void TearDown() override { CloseData(); }
};

TEST_F(FlightSetupTextTest, TheLegendsLabelsAndTheNoticesFitTheirBoxes) {
  struct Case {
    TextRef text;
    int width, height;
  } cases[] = {{TEXT_LOWER, 4000, 800},
               {TEXT_LEADERALT, 4000, 800},
               {TEXT_HIGHER, 4000, 800},
               {TEXT_ORDERSIGNORED, 6720, 4480},
               {TEXT_ROVINGCOMMISSIONSOLO, 6720, 4480}};
  std::int16_t space = 0, top = 0, height = 0;
  ASSERT_EQ(FatalTextOf([&] { SetFont(screen, 26114, &space, &top, &height); }), "");
  // Fatal, because the font height is the divisor in the line count below.
  ASSERT_GT(height, 0);
  LineRecord lines[LAYOUT_MAX_LINES];
  for (const Case& c : cases) {
    std::string text;
    ASSERT_EQ(FatalTextOf([&] { text = TextNow(c.text); }), "");
    SCOPED_TRACE(text);
    ASSERT_FALSE(text.empty());
    // Whole spaces, the widest a print may take them.
    const int count = WrapTextLines(lines, screen, text.c_str(), c.width, space, '\\', TextSource::Program);
    // The division rounds down, so a box slightly lower than the font would allow no line at all;
    // the minimum of 1 still grants a label its single line. With a font height of 900, for
    // example, 800 / 900 gives 0 and counts as 1, while a notice gets 4480 / 900 = 4 lines.
    EXPECT_LE(count, std::max(1, c.height / height)) << "font height " << height;
  }
}

}  // namespace
