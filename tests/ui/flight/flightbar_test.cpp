// The information bar drawn into a 640 x 480 x 8 headless screen with the
// sample data set's texts and fonts: what each panel prints, which panels
// the manager redraws, the pop-up and status rows and their timers.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "3d/viewsel.h"
#include "ai/messages.h"
#include "bfields/persons.h"
#include "common/headlessworld.h"
#include "files/fileman.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/getset.h"
#include "general/settings.h"
#include "graphics/draw2d.h"
#include "graphics/sprites.h"
#include "graphics/textlayout.h"
#include "hardware/screenrec.h"
#include "movecode/flymodel.h"
#include "movecode/moveprim.h"
#include "movecode/netplay.h"
#include "platform/osfile.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/flight/flightbar.h"
#include "ui/datafixture.h"

namespace {

// What was printed, panel by panel, in the order of printing.
struct Printed {
  std::int32_t x, y;
  std::string text;
  std::uint8_t colour;
  std::uint16_t flags;
};
std::vector<Printed> printed;

void PrintHook(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
               UITextRef text, FileNum font, std::uint8_t colour) {
  std::int16_t a = 0, t = 0, hh = 0;
  if (font != 0) SetFont(window, font, &a, &t, &hh);
  SetColour(window, colour);
  printed.push_back({x, y, TextNow(text), colour, flags});
  LogicalPoint result{};
  PrintTextRef(result, window, {x, y}, {w, h}, flags, text);
}
void FillHook(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t colour) {
  SetColour(window, colour);
  window.FillRect(x, y, w, h);
}

std::int32_t groundHeight = 0;
int gunRounds = 0, bombRounds = 0;

class FlightBarTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("bar", 0xEE));
    FormsHooks& h = CurrentFormsHooks();
    h.printText = PrintHook;
    h.fillRect = FillHook;
    printed.clear();

    Settings.barRows = 3;
    Settings.displayWidth = 640;
    Settings.displayDepth = 8;
    Settings.optionFlags = 0;
    Settings.locale[0] = Settings.locale[1] = 100;  // values shown as they are
    Clock.frameDelta = 10;
    groundHeight = 0;
    gunRounds = bombRounds = 0;
    SetBarSources({[](std::int32_t, std::int32_t, std::int32_t) { return groundHeight; },
                   [](Item&) { return gunRounds; }, [](Item&) { return bombRounds; }});
    ClearMessageQueue(ThePersons.messages);
    std::memset(Session.nameCopies, 0, sizeof Session.nameCopies);
    Net.allocation = {};
    savedView = GameView.current;
    GameView.current.changeCode = 0;
    GameView.current.ViewTarg = 1;
    GameView.current.ViewMode = 0;
    GameView.target = nullptr;
    GameView.viewedItem = nullptr;
    GameView.savedCamera = nullptr;
    GameView.targetRange = 0;
    GameView.targetBearing = 0;
    FlightView = {};

    type.stallAngle = 3000;
    air.type = &type;
    air.Y = 100000;
    air.SetClassCode(ICC_AIR);
    air.SetUID(0x123);
    TheFlightModel.aircraft = &air;

    bar = new FlightBarBase;
    bar->window = &screen;
    bar->rowsLaidOut = bar->rowsShown = Settings.barRows;
  }
  void TearDown() override {
    GameView.debugFlag = 0;
    GameView.viewedItem = nullptr;
    SetBarDebugItem(nullptr);
    delete bar;
    TheFlightModel.aircraft = nullptr;
    GameView.current = savedView;
    SetBarSources({});
    ClearMessageQueue(ThePersons.messages);
    std::memset(Session.nameCopies, 0, sizeof Session.nameCopies);
    Net.allocation = {};
    CloseData();
  }

  // The slots whose panels wait for a redraw.
  std::vector<int> Requested() const {
    std::vector<int> slots;
    for (int s = 0; s < BAR_PANEL_SLOTS; ++s)
      if (bar->panels[s] != nullptr && bar->panels[s]->RedrawCount() > 0) slots.push_back(s);
    return slots;
  }
  // As the forms layer draws the sheet: the manager, then every panel
  // waiting for a redraw, in the order they were added.
  std::vector<int> Step() {
    printed.clear();
    BarManager(bar, bar->layoutPanel);
    std::vector<int> drawn = Requested();
    for (SheetItem* it = bar->drawn; it != nullptr; it = it->link1)
      if (it != bar->layoutPanel && it->RedrawCount() > 0) DrawSheetItem(bar, it);
    return drawn;
  }
  // Steps until nothing more is asked for (the first frames lay the bar out).
  void Settle() {
    for (int i = 0; i < 5 && !Step().empty(); ++i) {
    }
  }
  void DrawAll() {
    printed.clear();
    for (SheetItem* it = bar->drawn; it != nullptr; it = it->link1)
      if (it != bar->layoutPanel && it->draw != nullptr) it->draw(bar, it);
  }
  void DrawSlot(int slot) {
    printed.clear();
    bar->panels[slot]->draw(bar, bar->panels[slot]);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const Printed& p : printed) t.push_back(p.text);
    return t;
  }
  std::uint8_t PixelAt(std::int32_t x, std::int32_t y) const { return frame[(y / 40) * 640 + x / 40]; }

  FlightBarBase* bar = nullptr;
  AircraftType type{};
  AirItem air{};
  ViewSpec savedView{};
};

TEST_F(FlightBarTest, LampsChangeColourAtTwoDegreesOneDegreeAndTheStall) {
  const std::int16_t S = type.stallAngle;
  const struct {
    int angle;
    std::uint8_t colour;
  } cases[] = {
      {S - 547, 9}, {S - 546, 14}, {S - 184, 14}, {S - 183, 12}, {S, 12}, {S + 1, 4}, {-(S + 1), 4}, {-S, 12}, {0, 9},
  };
  Settle();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(StallLampColour(static_cast<std::uint16_t>(c.angle), S), c.colour);
    FlightView.rightWingAngle = static_cast<std::uint16_t>(c.angle);
    FlightView.leftWingAngle = static_cast<std::uint16_t>(-c.angle);
    Step();
    EXPECT_EQ(bar->panels[19]->value, c.colour);
    EXPECT_EQ(bar->panels[20]->value, c.colour);
    // Each lamp is filled with its colour.
    DrawSlot(19);
    DrawSlot(20);
    EXPECT_EQ(PixelAt(1280 + 320, 400), c.colour);
    EXPECT_EQ(PixelAt(320 + 320, 400), c.colour);
  }
}

TEST_F(FlightBarTest, NoRowsDrawsNoLabelOrValueButTheLamps) {
  Settings.barRows = 0;
  bar->rowsLaidOut = bar->rowsShown = 0;
  air.speedIndicator = 120;
  QueueMessage(ThePersons.messages, 6, TEXT_FLIGHTPAUSED, nullptr);
  Step();
  EXPECT_EQ(bar->panels[12]->value, -1);
  DrawAll();
  EXPECT_TRUE(printed.empty()) << printed.front().text;
  EXPECT_EQ(PixelAt(320 + 320, 400), 9);  // the lamps still fill
  EXPECT_EQ(PixelAt(4000 + 100, 400), 0xEE);
}

TEST_F(FlightBarTest, RowOnePrintsItsLabelsAndValues) {
  air.speedIndicator = 123;
  air.Heading = 0x4000;  // 90 degrees
  air.throttle = 150;    // clamped to 100
  gunRounds = 400;       // shown as 300
  bombRounds = 2;
  groundHeight = 20000;
  Settle();
  DrawAll();
  const std::vector<std::string> t = Texts();
  for (const char* want : {"Speed", "123", "mph", "Height", "80000", "ft", "090", "Rounds", "300", "2", "100"})
    EXPECT_NE(std::find(t.begin(), t.end(), want), t.end()) << want;
  // Labels in white on the black row, numbers right-aligned.
  for (const Printed& p : printed) {
    EXPECT_EQ(p.colour, ShadeFontColourFor(15));
    if (p.text == "123") {
      EXPECT_EQ(p.flags, 0x8020);
    }
  }
  EXPECT_EQ(PixelAt(2000, 100), 0);
}

TEST_F(FlightBarTest, ShownValuesAreClampedAndAZeroDivisorReadsAsOne) {
  struct Case {
    const char* what;
    std::int32_t ground, viewedY, range;
    std::uint16_t altitudeDivisor;
    int slot;
    std::int32_t value;
    const char* text;
  } cases[] = {
      {"below ground", 200000, 0, 0, 100, 13, 0, "0"},
      {"height in feet", 0, 0, 0, 3048, 13, 3280, "3280"},
      {"height divisor 0", 99000, 0, 0, 0, 13, 100000, nullptr},
      {"range far out", 0, 0, 50000000, 100, 30, 99999, nullptr},
      {"range negative", 0, 0, -500, 100, 30, 0, "0"},
      {"far above", 0, 100000 + 19001, 0, 100, 32, 19000, "+19000"},
      {"far below", 0, 100000 - 19001, 0, 100, 32, -19000, "-19000"},
      {"just above", 0, 100000 + 18999, 0, 100, 32, 18999, "+18999"},
      {"divisor 0 clamps", 0, 100000 + 200, 0, 0, 32, 19000, "+19000"},
  };
  Item viewed{};
  GameView.target = &viewed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    groundHeight = c.ground;
    viewed.Y = c.viewedY;
    GameView.targetRange = c.range;
    Settings.locale[0] = c.altitudeDivisor;
    Settle();
    EXPECT_EQ(bar->panels[c.slot]->value, c.value);
    if (c.text != nullptr) {
      DrawSlot(c.slot);
      ASSERT_EQ(printed.size(), 1u);
      EXPECT_EQ(printed[0].text, c.text);
    }
  }
  // A number panel past its limit shows nothing.
  bar->panels[13]->value = 99999;
  DrawSlot(13);
  EXPECT_TRUE(printed.empty());
  bar->panels[13]->value = 99998;
  DrawSlot(13);
  EXPECT_EQ(Texts(), std::vector<std::string>{"99998"});
}

TEST_F(FlightBarTest, TheRelativeBearingNamesItsSide) {
  const struct {
    std::uint16_t heading, bearing;
    std::int32_t value;
    const char* text;
  } cases[] = {
      {0, 0x1000, 22, "022R"},   {0x1000, 0, -22, "022L"},     {0x4000, 0x4000, 0, "000\xB0"},
      {0, 0x8000, -180, "180L"}, {0xF000, 0x0800, 33, "033R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    air.Heading = c.heading;
    GameView.targetBearing = c.bearing;
    Settle();
    EXPECT_EQ(bar->panels[31]->value, c.value);
    DrawSlot(31);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
  }
  // A view type without a target shows no bearing.
  bar->panels[29]->value = 3;
  DrawSlot(31);
  EXPECT_TRUE(printed.empty());
}

TEST_F(FlightBarTest, OnlyChangedValuesAreRedrawn) {
  air.speedIndicator = 100;
  Settle();
  EXPECT_TRUE(Step().empty());
  air.speedIndicator = 101;
  EXPECT_EQ(Step(), std::vector<int>{12});
  EXPECT_EQ(Texts(), std::vector<std::string>{"101"});
  air.Heading = 0x8000;
  GameView.targetBearing = 0x8000;  // the same relative bearing
  EXPECT_EQ(Step(), std::vector<int>{14});
  FlightView.rightWingAngle = 3001;
  EXPECT_EQ(Step(), std::vector<int>{19});
  EXPECT_TRUE(Step().empty());
  // A new entry in the queue redraws the panels whose entry moved.
  QueueMessage(ThePersons.messages, 3, TEXT_FLIGHTPAUSED, nullptr);
  ThePersons.messages.changed = 0;  // no pop-up: the panels themselves
  EXPECT_EQ(Step(), std::vector<int>{21});
  EXPECT_TRUE(Step().empty());
}

TEST_F(FlightBarTest, ARowMoreRedrawsOnlyThatRow) {
  Settings.barRows = 1;
  bar->rowsLaidOut = bar->rowsShown = 1;
  Settle();
  Settings.barRows = bar->rowsShown = 2;
  EXPECT_EQ(Step(), (std::vector<int>{21, 22, 23, 24}));
  Settings.barRows = bar->rowsShown = 3;
  EXPECT_EQ(Step(), (std::vector<int>{18, 28, 29, 30, 31, 32}));
  const std::vector<std::string> t = Texts();
  for (const char* want : {"View:", "From:", "Enemy", "Padlock", "Range", "Bearing", "Above"})
    EXPECT_NE(std::find(t.begin(), t.end(), want), t.end()) << want;
  // A view type without a target shows neither the range labels nor fields.
  GameView.current.ViewMode = 3;
  GameView.current.changeCode = 1;
  Step();
  DrawAll();
  const std::vector<std::string> u = Texts();
  EXPECT_NE(std::find(u.begin(), u.end(), "Outside"), u.end());
  EXPECT_EQ(std::find(u.begin(), u.end(), "Range"), u.end());
}

TEST_F(FlightBarTest, TheRepaintCounterRedrawsTheRowsOutsideEightBitModes) {
  Settings.barRows = 1;
  bar->rowsLaidOut = bar->rowsShown = 1;
  Settle();
  const std::vector<int> rowOne = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20};
  bar->layoutCountdown = 2;
  EXPECT_TRUE(Step().empty());  // 8 bits: the display keeps what was drawn
  EXPECT_EQ(bar->layoutCountdown, 2);
  Settings.displayDepth = 16;
  EXPECT_EQ(Step(), rowOne);
  EXPECT_EQ(Step(), rowOne);
  EXPECT_EQ(bar->layoutCountdown, 0);
  EXPECT_TRUE(Step().empty());
}

TEST_F(FlightBarTest, AMessageAtOneRowOpensASecondRowForThreeSeconds) {
  Settings.barRows = 1;
  bar->rowsLaidOut = bar->rowsShown = 1;
  Settings.optionFlags = OPTION_MESSAGE_POPUPS;
  Settle();
  QueueMessage(ThePersons.messages, 6, TEXT_FLIGHTPAUSED, nullptr);
  EXPECT_EQ(Step(), std::vector<int>{26});
  EXPECT_EQ(bar->rowsShown, 2);
  EXPECT_EQ(bar->panels[26]->y, 800);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].text, "Paused");
  EXPECT_EQ(printed[0].colour, ShadeFontColourFor(14));
  EXPECT_EQ(printed[0].flags, 0x8010);
  EXPECT_EQ(ThePersons.messages.changed, 0);
  Clock.frameDelta = 100;
  Step();
  Step();
  EXPECT_EQ(bar->rowsShown, 2);
  Step();  // 3 s gone
  EXPECT_EQ(bar->rowsShown, 1);
  EXPECT_EQ(bar->barWord3, 0);
  EXPECT_EQ(bar->panels[26]->y, 800);

  // Without the option a message leaves the one row alone.
  Settings.optionFlags = 0;
  QueueMessage(ThePersons.messages, 3, TEXT_FLIGHTRESUMED, nullptr);
  EXPECT_TRUE(Step().empty());
  EXPECT_EQ(bar->rowsShown, 1);
}

TEST_F(FlightBarTest, NoRowsAndThePopupOptionShowAMessageInARowOfItsOwn) {
  Settings.barRows = 0;
  bar->rowsLaidOut = bar->rowsShown = 0;
  Settings.optionFlags = OPTION_MESSAGE_POPUPS;
  QueueMessage(ThePersons.messages, 6, TEXT_FLIGHTPAUSED, nullptr);
  Step();
  EXPECT_EQ(bar->rowsShown, 1);
  EXPECT_EQ(bar->panels[26]->y, 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Paused"});
}

TEST_F(FlightBarTest, AStatusCodeShowsItsLineBelowTheRowsForThreeSeconds) {
  const struct {
    std::uint8_t code;
    const char* text;
  } cases[] = {
      {2, "Impact view on"},
      {3, "Impact view off"},
      {4, "No target can be shown from this view"},
      {5, "That is the target already"},
      {6, "No target in range"},
      {7, "The target is out of sight"},
  };
  Settings.barRows = 1;
  bar->rowsLaidOut = bar->rowsShown = 1;
  Settle();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    GameView.current.changeCode = c.code;
    EXPECT_EQ(Step(), std::vector<int>{27});
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    EXPECT_EQ(GameView.current.changeCode, 0);
    EXPECT_EQ(bar->rowsShown, 2);
    EXPECT_EQ(bar->panels[27]->y, 800);
    Clock.frameDelta = 300;
    Step();
    Clock.frameDelta = 10;
    EXPECT_EQ(bar->rowsShown, 1);
    EXPECT_EQ(bar->panels[27]->y, 1600);
  }
}

class MessageKindsTest : public FlightBarTest {};

TEST_F(MessageKindsTest, EachKindShowsItsText) {
  Item east{}, west{}, ahead{}, enemy{}, other{};
  east.X = 100000;
  west.X = -100000;
  ahead.Z = 100000;
  enemy.Z = 10000;
  enemy.SetUID(0x456);
  other.SetUID(0x777);
  // The names and aircraft come from the session, as its start left them.
  std::memcpy(Session.nameCopies[0], "Alice", 6);
  std::memcpy(Session.nameCopies[1], "Bob\\n", 6);  // shown as typed: the backslash doubled for the layout
  // A name that fills its 24 bytes ends there.
  std::memset(Session.nameCopies[2], 'C', SESSION_NAMECOPY_BYTES);
  // The range is the movement code's measure of it.
  RangeBearingToPoint(air, enemy.X, enemy.Y, enemy.Z);
  const std::string combat = "Aircraft fighting, bearing 000, range " + std::to_string(MoveTarget.targetRange / 100);
  Net.allocation.aircraftUid[0] = 0x123;
  Net.allocation.aircraftUid[1] = 0x456;
  struct Case {
    const char* what;
    std::uint8_t kind;
    std::uint16_t text;
    Item* subject;
    const char* shown;  // null: nothing
  } cases[] = {
      {"course right", 1, 0, &east, "90 degrees right to the waypoint"},
      {"course left", 1, 0, &west, "89 degrees left to the waypoint"},
      {"on course", 1, 0, &ahead, "On course"},
      {"waypoint", 2, TEXT_FLIGHTPAUSED, nullptr, "Waypoint: Paused"},
      {"notice", 6, TEXT_FLIGHTRESUMED, nullptr, "Flying again"},
      {"combat", 6, 0, &enemy, combat.c_str()},
      {"plain kinds", 7, TEXT_FLIGHTPAUSED, nullptr, "Paused"},
      {"unknown kind", 9, TEXT_FLIGHTPAUSED, nullptr, nullptr},
      {"you crashed", 11, 1, nullptr, "You crashed"},
      {"player crashed", 12, 3, nullptr, "Bob\\\\n crashed"},
      {"long name", 13, 9, nullptr, "CCCCCCCCCCCCCCCCCCCCCCCC was killed"},
      {"collided", 11, 4, &enemy, "Alice collided with Bob\\\\n"},
      {"shot down", 11, 0, &enemy, "Bob\\\\n was shot down by Alice"},
      {"no such player", 14, 3, nullptr, nullptr},
      {"ninth player", 21, 3, nullptr, nullptr},
      {"subject no player", 11, 0, &other, nullptr},
      {"text past the list", 11, 11, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearMessageQueue(ThePersons.messages);
    QueueMessage(ThePersons.messages, c.kind, c.text, c.subject);
    DrawSlot(21);
    if (c.shown == nullptr) {
      EXPECT_TRUE(printed.empty()) << printed.front().text;
    } else {
      ASSERT_EQ(printed.size(), 1u);
      EXPECT_EQ(printed[0].text, c.shown);
      EXPECT_EQ(printed[0].colour, ShadeFontColourFor(15));
    }
    EXPECT_EQ(bar->panels[21]->shownKind, c.kind);
  }
}

TEST_F(MessageKindsTest, SettledMessagesLeaveTheQueue) {
  Item ahead{}, enemy{};
  ahead.Z = 100000;
  enemy.Z = 50000;
  QueueMessage(ThePersons.messages, 1, 0, &ahead);
  DrawSlot(21);
  EXPECT_EQ(ThePersons.messages.entries[0].kind, 0);  // on course: done with
  QueueMessage(ThePersons.messages, 6, 0, &enemy);
  DrawSlot(21);
  EXPECT_EQ(ThePersons.messages.entries[0].kind, 6);
  enemy.SetItemFlag(1, true);  // destroyed
  DrawSlot(21);
  EXPECT_EQ(ThePersons.messages.entries[0].kind, 0);
  // Older entries are drawn in fading colours.
  QueueMessage(ThePersons.messages, 3, TEXT_FLIGHTPAUSED, nullptr);
  QueueMessage(ThePersons.messages, 4, TEXT_FLIGHTPAUSED, nullptr);
  QueueMessage(ThePersons.messages, 5, TEXT_FLIGHTPAUSED, nullptr);
  QueueMessage(ThePersons.messages, 7, TEXT_FLIGHTPAUSED, nullptr);
  const std::uint8_t colours[] = {15, 7, 8, 13};
  for (int j = 0; j < 4; ++j) {
    DrawSlot(21 + j);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].colour, ShadeFontColourFor(colours[j]));
  }
}

TEST_F(FlightBarTest, TheFrameRateShowsNothingForAPausedClock) {
  Settings.optionFlags = OPTION_FRAME_RATE;
  Clock.frameDelta = 4;
  Settle();
  EXPECT_EQ(bar->panels[16]->value, 25);
  EXPECT_EQ(bar->panels[17]->value, 4);
  Clock.frameDelta = 0;
  Settle();
  EXPECT_EQ(bar->panels[16]->value, 0);
  EXPECT_EQ(bar->panels[17]->value, 0);
}

}  // namespace

namespace {

// The panels' palette indices in a 16-bit mode: fills take the colour's own
// 5:6:5 pixel (a remap would leave a 16-bit screen as it was).
TEST_F(FlightBarTest, PanelColoursHoldInASixteenBitMode) {
  Palette palette{};
  for (int i = 0; i < 256; ++i) {
    palette.rgb[3 * i] = static_cast<std::uint8_t>(i * 3);
    palette.rgb[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
    palette.rgb[3 * i + 2] = static_cast<std::uint8_t>(i * 7);
  }
  Palette* slot = &palette;
  std::vector<std::uint16_t> frame16(640 * 480, 0xBEEF);
  screen.origin = reinterpret_cast<std::uint8_t*>(frame16.data());
  screen.bytesPerPixel = 2;
  screen.pitch = 1280;
  screen.paletteSlot = &slot;
  auto pixel = [&](int colour) {
    return Pack565(palette.rgb[3 * colour], palette.rgb[3 * colour + 1], palette.rgb[3 * colour + 2]);
  };
  auto count = [&](int x0, int x1, std::uint16_t v) {
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = x0; x < x1; ++x) n += frame16[y * 640 + x] == v;
    return n;
  };
  FlightView.rightWingAngle = 3001;
  air.Heading = 0x4000;
  Settle();
  DrawSlot(19);
  EXPECT_EQ(frame16[10 * 640 + 40], pixel(4));
  DrawSlot(14);  // the heading: digits on the background colour
  EXPECT_GT(count(350, 380, pixel(0)), 0);
  // The digits are drawn over it in colour 15 itself: a run of one, which
  // the font's top step does not leave. Index 30, 15 steps up, is a colour
  // the night palette darkens (the bar of a night mission went dim).
  EXPECT_LT(count(350, 380, pixel(0)), 30 * 20);
  EXPECT_GT(count(350, 380, pixel(15)), 0);
  EXPECT_EQ(count(350, 380, pixel(0)) + count(350, 380, pixel(15)), 30 * 20);
  EXPECT_EQ(count(350, 380, pixel(30)), 0);
  EXPECT_EQ(count(350, 380, 0xBEEF), 0);
  screen.paletteSlot = nullptr;
}

// The map square: the grid reference's octal digits, highest first, each
// pair swapped so that X's digit comes before Z's, shown as 1 to 8.
TEST(BarMapSquare, WritesTheGridDigitsInPairsXBeforeZ) {
  const struct {
    std::int32_t x, z;
    const char* square;
  } cases[] = {
      {0, 0, "111111"},
      {1 << 17, 0, "111121"},                      // X's lowest digit
      {0, 1 << 17, "111112"},                      // Z's lowest digit
      {7 << 23, 0, "811111"},                      // X's highest digit
      {(3 << 23) | (5 << 20), 6 << 17, "416117"},  // X 3, 5, 0; Z 0, 0, 6
  };
  for (const auto& c : cases) EXPECT_EQ(BarMapSquare(c.x, c.z), c.square) << c.x << ", " << c.z;
}

// With the View's debug flag set the manager prints only the line of the
// View's viewed item over row 1: its UID in hexadecimal, its square, X and
// Z; no panel is asked to redraw. With the flag clear again the bar goes on.
TEST_F(FlightBarTest, TheDebugLineShowsTheItemAndNothingElse) {
  Settle();
  Item item{};
  item.SetUID(0x2AB);
  item.X = (2 << 23) | (1 << 17);
  item.Z = 4 << 20;
  air.speedIndicator = 321;  // a change the manager would otherwise show
  GameView.viewedItem = &item;
  GameView.debugFlag = 1;
  const std::vector<int> asked = Step();
  EXPECT_TRUE(asked.empty()) << ::testing::PrintToString(asked);
  const std::vector<std::string> t = Texts();
  const std::vector<std::string> want = {"Item    2AB", "Square 311521", "X " + std::to_string(item.X),
                                         "Z " + std::to_string(item.Z)};
  EXPECT_EQ(t, want);
  ASSERT_EQ(printed.size(), 4u);
  EXPECT_EQ(printed[1].x, 4400);
  EXPECT_EQ(printed[2].x, 8800);
  EXPECT_EQ(printed[3].x, 13200);
  // The line is cleared: the manager's box is background.
  EXPECT_EQ(PixelAt(2240 + 20, 20), 0);
  GameView.debugFlag = 0;
  Step();
  EXPECT_EQ(bar->panels[12]->value, 321);
  EXPECT_TRUE(printed.empty() || printed[0].text.rfind("Item", 0) != 0);
}

// The flag alone shows nothing of its own: the viewed item, and only it,
// is what the line names, and without one the bar goes on as ever. The
// flag clear, an item the View views changes nothing either.
TEST_F(FlightBarTest, TheDebugLineFollowsTheFlagAndTheViewedItem) {
  Settle();
  Item viewed{};
  viewed.SetUID(0x111);
  const struct {
    std::uint8_t flag;
    Item* item;
    bool line;
  } cases[] = {{1, nullptr, false}, {0, &viewed, false}, {1, &viewed, true}};
  for (const auto& c : cases) {
    GameView.debugFlag = c.flag;
    GameView.viewedItem = c.item;
    air.speedIndicator = static_cast<std::int16_t>(air.speedIndicator + 7);
    const std::vector<int> asked = Step();
    const bool line = !printed.empty() && printed[0].text == "Item    111";
    EXPECT_EQ(line, c.line) << int{c.flag} << (c.item ? " with" : " without") << " an item";
    // The panels are updated only without the line.
    EXPECT_EQ(asked.empty(), c.line) << int{c.flag} << (c.item ? " with" : " without") << " an item";
  }
}

}  // namespace
