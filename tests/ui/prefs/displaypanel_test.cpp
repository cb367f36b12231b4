// The display panel and its driver, resolution and confirmation dialogs on
// the headless display with the drivers and modes each test offers: the mode
// the screen is put in, the rows and their colours, the pixel-size and
// detail clicks, the codes between the dialogs and the panel, and the
// confirmation's countdown on the game clock.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "3d/3dcode.h"
#include "general/gameclock.h"
#include "general/getset.h"
#include "hardware/ddrwinit.h"
#include "hardware/hardpub.h"
#include "hardware/screenrec.h"
#include "platform/displayheadless.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/prefs/displaypanel.h"
#include "ui/datafixture.h"

// Modes compared and shown whole in the expectations.
bool operator==(const ScreenMode& a, const ScreenMode& b) {
  return a.width == b.width && a.bits == b.bits && a.driver == b.driver;
}
std::ostream& operator<<(std::ostream& o, const ScreenMode& m) {
  return o << "(" << m.width << ", " << m.bits << ", " << m.driver << ")";
}

namespace {

using dd::headless::Driver;
using dd::headless::Mode;

struct Printed {
  int x, y, w, h;
  std::uint16_t flags;
  std::string text;
  int colour;
};
std::vector<Printed> printed;
void RecordPrint(WindowNode&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
                 UITextRef text, FileNum, std::uint8_t colour) {
  printed.push_back({x, y, w, h, flags, TextNow(text), colour});
  FreeTempString(TEXTSYSTEM, text);
}

struct Line {
  int x0, y0, x1, y1, colour;
};
std::vector<Line> lines;
std::vector<std::vector<int>> fills;

std::vector<ScreenMode> restarts;
void RecordRestart(ScreenMode m) { restarts.push_back(m); }

Driver Primary(std::vector<Mode> modes, bool refused = false) {
  Driver d = dd::headless::StandardPrimary();
  d.modes = std::move(modes);
  if (refused)
    d.devices = {{"Card", "HAL", dd::D3DCOLOR_RGB, dd::D3DPRASTERCAPS_FOGVERTEX, 0}};
  else
    d.devices = {{"Card", "HAL", dd::D3DCOLOR_RGB, dd::D3DPRASTERCAPS_FOGVERTEX, dd::D3DPTBLENDCAPS_MODULATEALPHA}};
  return d;
}

Driver Secondary(int n, std::vector<Mode> modes, std::uint32_t memory = 8u << 20) {
  Driver d;
  d.guid.Data1 = 0x100u + static_cast<std::uint32_t>(n);
  d.description = "Card " + std::to_string(n);
  d.name = "card" + std::to_string(n);
  d.caps = dd::DDCAPS_3D;
  d.videoMemory = memory;
  d.modes = std::move(modes);
  return d;
}

const std::vector<Mode> kEightBitOnly{{640, 480, 8, 60}, {800, 600, 8, 60}};
const std::vector<Mode> kWithSixteen{{640, 480, 8, 60}, {800, 600, 16, 60}, {1024, 768, 16, 60}};

class DisplayPanelTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("displaypanel", 0));
    dd::headless::Reset();
    ClockReset(Clock);
    SetRenderer3DHooks({});
    SetPresentHooks({});
    FormsHooks& h = CurrentFormsHooks();
    h.printText = RecordPrint;
    h.drawLine = [](WindowNode&, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                    std::uint8_t colour) {
      lines.push_back({x0, y0, x1, y1, colour});
    };
    h.fillRect = [](WindowNode&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t colour) {
      fills.push_back({x, y, w, h, colour});
    };
    printed.clear();
    lines.clear();
    fills.clear();
    restarts.clear();
    SetLandRestartObserver(RecordRestart);
    DisplayDriverClass = 0;
    savedScreen_ = Screen;
    *MousePosition() = {0, 19000};  // over no item
  }
  void TearDown() override {
    CloseAllSheets();
    ResetFormsForTests();
    SetLandRestartObserver(nullptr);
    if (display_ != nullptr) {
      ReleaseFont(*display_);
      display_->next = nullptr;
      display_.reset();
    }
    Screen = savedScreen_;
    dd::headless::Reset();
    ClockReset(Clock);
    CloseData();
  }

  // The display with these drivers, in the menu mode, as start-up leaves it;
  // a root sheet over it that stands for the preferences dialog.
  void OpenDisplay(const std::vector<Driver>& drivers) {
    dd::headless::SetDrivers(drivers);
    display_ = std::make_unique<ScreenRecord>();
    InitDirectDraw(*display_);
    ASSERT_TRUE(InitScreenMode(*display_, GetSet{}));
    Screen = display_.get();
    root_ = new Sheet;
    root_->window = display_.get();
    AttachChildSheet(nullptr, root_, *display_);
  }
  void SetMode(ScreenMode m) { SetSettingsScreenMode(Settings, m); }
  // As the preferences dialog opens it: the working copy, then the panel as its child.
  DisplayPrefsPanel* OpenPanel() {
    FillSettingsWorkCopy();
    auto* panel = static_cast<DisplayPrefsPanel*>(MakeDisplayPrefsPanel({18400, 2560}, display_.get()));
    EXPECT_NE(panel, nullptr);
    if (panel != nullptr) ChildSheet(root_, panel);
    return panel;
  }
  void Frame() { UIFrame(*display_); }

  // What the screen shows now.
  ScreenMode Showing() const {
    const DisplayContext& dc = display_->display;
    const ScreenModeEntry& e = dc.modes[dc.currentMode];
    return ScreenMode{static_cast<std::int16_t>(e.width), e.bits, e.driver};
  }

  // The sheet drawn whole once, and what it printed, in order.
  std::vector<Printed> Draw(Sheet* sheet) {
    printed.clear();
    DrawSheet(sheet);
    return printed;
  }
  static const Printed* PrintedAt(const std::vector<Printed>& p, int y) {
    for (const Printed& q : p)
      if (q.y == y) return &q;
    return nullptr;
  }
  static SheetItem* ItemAt(Sheet* sheet, int y, int x = -1) {
    for (SheetItem* it = sheet->drawn; it != nullptr; it = it->link1)
      if (it->y == y && (x < 0 || it->x == x)) return it;
    return nullptr;
  }
  static bool Focusable(Sheet* sheet, SheetItem* item) {
    for (SheetItem* it = sheet->focusable; it != nullptr; it = it->link2)
      if (it == item) return true;
    return false;
  }
  static void Click(Sheet* sheet, SheetItem* item) {
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->activate, nullptr);
    item->activate(sheet, item);
  }

  std::unique_ptr<ScreenRecord> display_;
  Sheet* root_ = nullptr;
  ScreenRecord* savedScreen_ = nullptr;
};

TEST_F(DisplayPanelTest, OpeningInTheMenuModeSwitchesNothingButRestartsTheStream) {
  for (std::int16_t width : {-640, 640}) {
    SCOPED_TRACE(width);
    ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kWithSixteen)}));
    SetMode({width, 8, -1});
    Scene.blendStep = 3;
    const std::uint16_t current = display_->display.currentMode;
    restarts.clear();
    DisplayPrefsPanel* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(display_->display.currentMode, current);
    EXPECT_EQ(restarts, (std::vector<ScreenMode>{{640, 8, -1}}));
    EXPECT_EQ(Scene.blendStep, -1);
    EXPECT_EQ(panel->result, 0);
    Frame();
    // The frame: fill 0, top and left edges 40, the others 56 inside it.
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front(), (std::vector<int>{0, 0, 6400, 8800, 0}));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].colour, 40);
    EXPECT_EQ(lines[1].colour, 40);
    EXPECT_EQ(lines[2].colour, 56);
    EXPECT_EQ(lines[2].x0, 6360);
    EXPECT_EQ(lines[3].y0, 8760);
    // The mode field: a negative width is a mode of the list, shown with its height.
    const std::vector<Printed> p = Draw(panel);
    ASSERT_NE(PrintedAt(p, 1200), nullptr);
    EXPECT_EQ(PrintedAt(p, 1200)->text, width < 0 ? "640 x 480" : "640 wide");
    TearDown();
    SetUp();
  }
}

TEST_F(DisplayPanelTest, ASixteenBitModeIsSetBeforeTheFirstDrawAndGreysTheRows) {
  ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kWithSixteen)}));
  SetMode({-800, 16, -1});
  SetPixelSize(Settings, 1);
  const std::uint32_t bits = Settings.optionBits32;
  DisplayPrefsPanel* panel = OpenPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(Showing(), (ScreenMode{800, 16, -1}));
  EXPECT_EQ(display_->modeWidth, 800);
  EXPECT_EQ(restarts, (std::vector<ScreenMode>{{-800, 16, -1}}));
  Frame();
  const std::vector<Printed> p = Draw(panel);
  for (int y : {2000, 2800, 3600, 4400, 5200, 6000}) {
    SCOPED_TRACE(y);
    ASSERT_NE(PrintedAt(p, y), nullptr);
    EXPECT_EQ(PrintedAt(p, y)->colour, 8);
    EXPECT_EQ(PrintedAt(p, y)->x, 400);
    EXPECT_EQ(PrintedAt(p, y)->w, 5600);
    Click(panel, ItemAt(panel, y));
  }
  EXPECT_EQ(PixelSize(Settings), 1);
  EXPECT_EQ(std::uint32_t{Settings.optionBits32}, bits);
  EXPECT_EQ(PrintedAt(p, 1200)->text, "800 x 600");
  EXPECT_EQ(PrintedAt(p, 1200)->colour, 5);
}

TEST_F(DisplayPanelTest, PixelSizeStepsZeroOneTwoZero) {
  ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kEightBitOnly)}));
  DisplayPrefsPanel* panel = OpenPanel();
  ASSERT_NE(panel, nullptr);
  Frame();
  struct Case {
    std::int16_t stored, next;
  } cases[] = {{0, 1}, {1, 2}, {2, 0}, {5, 0}, {-3, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SetPixelSize(Settings, c.stored);
    // A value the list has no name for prints nothing and ends nothing.
    const std::vector<Printed> before = Draw(panel);
    EXPECT_EQ(PrintedAt(before, 2000) != nullptr, c.stored >= 0 && c.stored <= 2);
    Click(panel, ItemAt(panel, 2000));
    EXPECT_EQ(PixelSize(Settings), c.next);
  }
  SetPixelSize(Settings, 2);
  const std::vector<Printed> p = Draw(panel);
  ASSERT_NE(PrintedAt(p, 2000), nullptr);
  EXPECT_EQ(PrintedAt(p, 2000)->text, TextNow(TextListText(TEXTSYSTEM, LIST_PIXELSIZE, 2)));
  EXPECT_EQ(PrintedAt(p, 2000)->colour, 5);
}

TEST_F(DisplayPanelTest, DetailRowsAreBitsThreeZeroTwoOneSixAndLeaveTheOthers) {
  ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kEightBitOnly)}));
  DisplayPrefsPanel* panel = OpenPanel();
  ASSERT_NE(panel, nullptr);
  Frame();
  Settings.optionBits32 = (Settings.optionBits32 & 0x00FFFFFFu) | (0xB0u << 24);  // bits 4, 5, 7 set
  const std::uint32_t difficulty = Settings.optionBits32 & 0x00FFFFFFu;
  const struct { int y, bit; } rows[] = {{2800, 3}, {3600, 0}, {4400, 2}, {5200, 1}, {6000, 6}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.bit);
    EXPECT_EQ(PrintedAt(Draw(panel), r.y)->text, TextNow(TextListText(TEXTSYSTEM, LIST_DETAIL3D_DISABLED, r.bit)));
    Click(panel, ItemAt(panel, r.y));
    EXPECT_EQ(Detail3D(Settings) >> r.bit & 1, 1);
    EXPECT_EQ(PrintedAt(Draw(panel), r.y)->text, TextNow(TextListText(TEXTSYSTEM, LIST_DETAIL3D_ENABLED, r.bit)));
  }
  EXPECT_EQ(Detail3D(Settings), 0xB0 | 0x4F);
  for (const auto& r : rows) Click(panel, ItemAt(panel, r.y));
  EXPECT_EQ(Detail3D(Settings), 0xB0);
  EXPECT_EQ(Settings.optionBits32 & 0x00FFFFFFu, difficulty);
}

// The handler's table, each case from the panel with its driver dialog just closed.
TEST_F(DisplayPanelTest, TheChildClosedHandlerActsOnCodesFourToSeven) {
  ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kWithSixteen)}));
  struct Case {
    std::uint8_t code;
    bool handlerAfter;
    bool backToSaved;
    bool confirmOpens, listOpens;
  } cases[] = {
      {4, false, true, false, false}, {5, false, false, false, false}, {6, true, false, true, false},
      {7, true, false, false, true},  {0, true, false, false, false},  {9, true, false, false, false},
  };
  DisplayPrefsPanel* panel = OpenPanel();
  ASSERT_NE(panel, nullptr);
  Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    // A change of mode stands: the settings and the screen in 800 x 16.
    panel->savedMode = {-640, 8, -1};
    SetMode({-800, 16, -1});
    SetDisplayMode(*display_, {-800, 16, -1});
    panel->childClosed = DisplayPanelChildClosed;
    panel->result = c.code;
    DisplayPanelChildClosed(panel, nullptr);
    EXPECT_EQ(panel->childClosed != nullptr, c.handlerAfter);
    EXPECT_EQ(SettingsScreenMode(Settings), (c.backToSaved ? ScreenMode{-640, 8, -1} : ScreenMode{-800, 16, -1}));
    EXPECT_EQ(Showing(), (c.backToSaved ? ScreenMode{640, 8, -1} : ScreenMode{800, 16, -1}));
    Sheet* pending = Launch.pendingChild;
    EXPECT_EQ(dynamic_cast<DisplayConfirmDialog*>(pending) != nullptr, c.confirmOpens);
    EXPECT_EQ(dynamic_cast<DisplayResolutionDialog*>(pending) != nullptr, c.listOpens);
    if (c.confirmOpens) {
      EXPECT_EQ(pending->window, panel->window);
    }
    if (pending != nullptr) {
      EXPECT_EQ(Launch.pendingParent, panel);
      // A new dialog starts with no code in the byte.
      EXPECT_EQ(panel->result, 0);
      Launch.pendingChild = Launch.pendingParent = nullptr;
      delete pending;
    }
  }
}

TEST_F(DisplayPanelTest, TheConfirmationLeftAloneAnswersCancelAfterAboutThreeSeconds) {
  ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kEightBitOnly)}));
  {
    std::uint8_t result = 0;
    auto* dialog = static_cast<DisplayConfirmDialog*>(MakeDisplayConfirmDialog(display_.get(), &result));
    ASSERT_NE(dialog, nullptr);
    ChildSheet(root_, dialog);
    Frame();
    // Cancel has the focus from the start.
    ASSERT_TRUE(ItemAt(dialog, 7200, 3200)->Selected());
    // Frames faster than 1/60 s of the game clock count once per 1/60 s.
    for (int i = 0; i < 1000; ++i) Frame();
    EXPECT_EQ(root_->child, dialog);
    int frames = 0;
    while (root_->child == dialog && frames < 1000) {
      Clock.now += 17;
      Frame();
      ++frames;
    }
    EXPECT_EQ(result, DISPLAY_BACK);
    // The 401st draw of the counted items, two a frame with a button
    // selected: the first frame and 200 more, about three and a third seconds.
    EXPECT_EQ(1 + frames, 201);
  }
}

TEST_F(DisplayPanelTest, TheConfirmationButtonsAnswerKeepAndBack) {
  ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kEightBitOnly)}));
  for (int x : {0, 3200}) {
    std::uint8_t result = 0;
    Sheet* dialog = MakeDisplayConfirmDialog(display_.get(), &result);
    ASSERT_NE(dialog, nullptr);
    ChildSheet(root_, dialog);
    Frame();
    const std::vector<Printed> p = Draw(dialog);
    ASSERT_NE(PrintedAt(p, 3200), nullptr);
    EXPECT_EQ(PrintedAt(p, 3200)->x, 160);
    Click(dialog, ItemAt(dialog, 7200, x));
    EXPECT_EQ(result, x == 0 ? DISPLAY_KEEP : DISPLAY_BACK);
    Frame();
    EXPECT_EQ(root_->child, nullptr);
  }
}

TEST_F(DisplayPanelTest, DriverRowsByPrimaryModesAndDevice) {
  struct Case {
    const char* name;
    std::vector<Driver> drivers;
    std::vector<std::pair<int, std::string>> rows;  // y and text, after the title
    bool refused;
    int cancelY;
  } cases[] = {
      {"no secondary and no primary 3-D mode",
       {Primary(kEightBitOnly)},
       {{1600, TextNow(TEXT_TOVAKDRV)}, {2400, TextNow(TEXT_CANCEL)}},
       false,
       2400},
      {"primary 3-D modes and two secondaries",
       {Primary(kWithSixteen), Secondary(0, {{640, 480, 16, 60}}), Secondary(1, {})},
       {{1600, TextNow(TEXT_TOVAKDRV)},
        {2400, TextNow(TEXT_D3DDRV)},
        {3200, "Card 0"},
        {4000, "Card 1"},
        {4800, TextNow(TEXT_CANCEL)}},
       false,
       4800},
      {"primary 3-D device refused",
       {Primary(kWithSixteen, true), Secondary(0, {{640, 480, 16, 60}})},
       {{1600, TextNow(TEXT_TOVAKDRV)},
        {2400, TextNow(TEXT_D3DDRVSTAR)},
        {3200, "Card 0"},
        {4000, TextNow(TEXT_CANCEL)},
        {7840, TextNow(TEXT_NOTSUP)}},
       true,
       4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(OpenDisplay(c.drivers));
    std::uint8_t result = 0;
    Sheet* dialog = MakeDisplayDriverDialog({12000, 2560}, display_.get(), &result);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->x, -6000);
    ChildSheet(root_, dialog);
    Frame();
    const std::vector<Printed> p = Draw(dialog);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0].text, TextNow(TEXT_SELDRV));
    EXPECT_EQ(p[0].colour, 14);
    std::vector<std::pair<int, std::string>> rows;
    for (std::size_t i = 1; i < p.size(); ++i) rows.emplace_back(p[i].y, p[i].text);
    EXPECT_EQ(rows, c.rows);
    SheetItem* d3d = ItemAt(dialog, 2400);
    if (c.refused) {
      EXPECT_EQ(PrintedAt(p, 2400)->colour, 8);
      EXPECT_FALSE(Focusable(dialog, d3d));
      EXPECT_EQ(PrintedAt(p, 7840)->x, 320);
    }
    EXPECT_EQ(dialog->focus, ItemAt(dialog, c.cancelY));
    // A row sets the class and asks for its list.
    if (c.drivers.size() > 1) {
      Click(dialog, ItemAt(dialog, 3200));
      EXPECT_EQ(DisplayDriverClass, 2);
      EXPECT_EQ(result, DISPLAY_LIST);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(DisplayPanelTest, ResolutionRowsFollowTheClassAndGreyWhatDoesNotFit) {
  // The secondary's memory holds 800 x 600 x 16 three times over, not 1024 x 768.
  ASSERT_NO_FATAL_FAILURE(OpenDisplay(
      {Primary(kWithSixteen),
       Secondary(0, {{640, 480, 8, 60}, {800, 600, 16, 60}, {1024, 768, 16, 60}}, 3 * 800 * 600 * 2 + 2097152),
       Secondary(1, {})}));
  struct Case {
    std::int16_t driverClass;
    std::vector<std::pair<int, std::string>> rows;
    std::vector<int> colours;
  } cases[] = {
      {0,
       {{400, "640 x 480, 256 colours"}, {1120, "640 x 480, 256 colours"}, {1840, TextNow(TEXT_CANCEL)}},
       {5, 5, 15}},
      {1,
       {{400, "800 x 600, 65536 colours"}, {1120, "1024 x 768, 65536 colours"}, {1840, TextNow(TEXT_CANCEL)}},
       {5, 5, 15}},
      {2,
       {{400, "800 x 600, 65536 colours"},
        {1120, "1024 x 768, 65536 colours *"},
        {1840, TextNow(TEXT_CANCEL)},
        {12000, TextNow(TEXT_NOVRAM)}},
       {5, 8, 15, 5}},
      // A class with no modes: the frame and Cancel at 400.
      {3, {{400, TextNow(TEXT_CANCEL)}}, {15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driverClass);
    DisplayDriverClass = c.driverClass;
    std::uint8_t result = 0;
    Sheet* dialog = MakeDisplayResolutionDialog({18400, 2560}, {6400, 12960}, display_.get(), &result);
    ASSERT_NE(dialog, nullptr);
    ChildSheet(root_, dialog);
    Frame();
    fills.clear();
    const std::vector<Printed> p = Draw(dialog);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front(), (std::vector<int>{0, 0, 6400, 12960, 0}));
    std::vector<std::pair<int, std::string>> rows;
    std::vector<int> colours;
    for (const Printed& q : p) {
      rows.emplace_back(q.y, q.text);
      colours.push_back(q.colour);
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(colours, c.colours);
    Click(dialog, ItemAt(dialog, c.rows.size() > 2 ? c.rows[c.rows.size() - 2].first : 400));
    Frame();
    EXPECT_EQ(root_->child, nullptr);
  }
}

TEST_F(DisplayPanelTest, ChoosingARowStoresTheNegatedWidthAndSwitchesOnlyWhenItDiffers) {
  ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kWithSixteen)}));
  struct Case {
    ScreenMode settings;
    std::int16_t driverClass;
    int row;
    ScreenMode stored;
    bool switches;
  } cases[] = {
      {{640, 8, -1}, 0, 400, {-640, 8, -1}, false},  // the screen already shows it
      {{-640, 8, -1}, 0, 400, {-640, 8, -1}, false},
      {{-640, 8, -1}, 1, 1120, {-1024, 16, -1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    SetDisplayMode(*display_, {640, 8, -1});
    SetMode(c.settings);
    DisplayDriverClass = c.driverClass;
    std::uint8_t result = 0;
    Sheet* dialog = MakeDisplayResolutionDialog({18400, 2560}, {6400, 12960}, display_.get(), &result);
    ASSERT_NE(dialog, nullptr);
    ChildSheet(root_, dialog);
    Frame();
    const ScreenMode before = Showing();
    Click(dialog, ItemAt(dialog, c.row));
    EXPECT_EQ(SettingsScreenMode(Settings), c.stored);
    EXPECT_EQ(result, DISPLAY_CONFIRM);
    EXPECT_EQ(!(Showing() == before), c.switches);
    Frame();
  }
}

// The whole change of mode through the three dialogs, then the panel's
// Cancel or Accept.
TEST_F(DisplayPanelTest, AChangedModeEndsInTheMenuModeWhetherCancelledOrAccepted) {
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kWithSixteen)}));
    SetMode({-640, 8, -1});
    Settings.optionBits16 |= 0x80;
    Settings.optionBits32 |= 0x2;
    SetPixelSize(Settings, 0);
    FillSettingsWorkCopy();
    // The preferences dialog switches the two bits off for the panel's time.
    Settings.optionBits16 &= static_cast<std::uint16_t>(~0x80);
    Settings.optionBits32 &= ~0x2u;
    auto* panel = static_cast<DisplayPrefsPanel*>(MakeDisplayPrefsPanel({18400, 2560}, display_.get()));
    ASSERT_NE(panel, nullptr);
    ChildSheet(root_, panel);
    Frame();
    Click(panel, ItemAt(panel, 2000));  // pixel size 1
    Click(panel, ItemAt(panel, 1200));  // the mode field
    Frame();
    auto* driver = dynamic_cast<DisplayDriverDialog*>(panel->child);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(panel->savedMode, (ScreenMode{-640, 8, -1}));
    Click(driver, ItemAt(driver, 2400));  // the primary's 3-D modes
    Frame();
    auto* list = dynamic_cast<DisplayResolutionDialog*>(panel->child);
    ASSERT_NE(list, nullptr);
    Click(list, ItemAt(list, 400));  // 800 x 600 x 16
    EXPECT_EQ(Showing(), (ScreenMode{800, 16, -1}));
    Frame();
    auto* confirm = dynamic_cast<DisplayConfirmDialog*>(panel->child);
    ASSERT_NE(confirm, nullptr);
    Click(confirm, ItemAt(confirm, 7200, 0));  // keep it
    Frame();
    EXPECT_EQ(panel->child, nullptr);
    EXPECT_EQ(panel->childClosed, nullptr);
    EXPECT_EQ(SettingsScreenMode(Settings), (ScreenMode{-800, 16, -1}));
    EXPECT_EQ(Showing(), (ScreenMode{800, 16, -1}));

    restarts.clear();
    Click(panel, ItemAt(panel, 7200, accept ? 0 : 3200));
    Frame();
    EXPECT_EQ(root_->child, nullptr);
    EXPECT_EQ(Showing(), (ScreenMode{640, 8, -1}));
    EXPECT_EQ(restarts, (std::vector<ScreenMode>{{static_cast<std::int16_t>(accept ? 640 : -640), 8, -1}}));
    // Cancel restores every setting; Accept keeps the panel's edits and
    // brings back the two bits the preferences dialog cleared.
    EXPECT_EQ(SettingsScreenMode(Settings), (accept ? ScreenMode{-800, 16, -1} : ScreenMode{-640, 8, -1}));
    EXPECT_EQ(PixelSize(Settings), accept ? 1 : 0);
    EXPECT_EQ(Settings.optionBits16 & 0x80, 0x80);
    EXPECT_EQ(Settings.optionBits32 & 0x2, 0x2u);
    TearDown();
    SetUp();
  }
}

TEST_F(DisplayPanelTest, AcceptRestoresTheTwoClearedBitsEvenWithNothingChanged) {
  ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kEightBitOnly)}));
  Settings.optionBits16 = 0x80 | 0x01;
  Settings.optionBits32 = 0x00000003u;
  FillSettingsWorkCopy();
  Settings.optionBits16 = 0x01;
  Settings.optionBits32 = 0x00000001u;
  auto* panel = static_cast<DisplayPrefsPanel*>(MakeDisplayPrefsPanel({18400, 2560}, display_.get()));
  ASSERT_NE(panel, nullptr);
  ChildSheet(root_, panel);
  Frame();
  Click(panel, ItemAt(panel, 2800));  // detail bit 3
  const std::uint16_t current = display_->display.currentMode;
  restarts.clear();
  Click(panel, ItemAt(panel, 7200, 0));
  EXPECT_EQ(std::uint16_t{Settings.optionBits16}, 0x81);
  EXPECT_EQ(std::uint32_t{Settings.optionBits32}, 0x08000003u);
  // Already in the menu mode: neither a switch nor a restart.
  EXPECT_EQ(display_->display.currentMode, current);
  EXPECT_TRUE(restarts.empty());
}

// The driver dialog's Cancel puts the whole working copy back, the screen in
// the menu mode, and reports code 4, so the panel goes back to its saved mode.
TEST_F(DisplayPanelTest, DriverCancelRestoresTheCopyAndGoesBackToTheSavedMode) {
  ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kWithSixteen)}));
  SetMode({-800, 16, -1});
  DisplayPrefsPanel* panel = OpenPanel();
  ASSERT_NE(panel, nullptr);
  Frame();
  ASSERT_EQ(Showing(), (ScreenMode{800, 16, -1}));
  Click(panel, ItemAt(panel, 1200));
  Frame();
  auto* driver = dynamic_cast<DisplayDriverDialog*>(panel->child);
  ASSERT_NE(driver, nullptr);
  SetPixelSize(Settings, 2);  // an edit the copy does not have
  SheetItem* cancel = driver->focus;
  ASSERT_NE(cancel, nullptr);
  Click(driver, cancel);
  EXPECT_EQ(panel->result, DISPLAY_BACK);
  EXPECT_EQ(PixelSize(Settings), PixelSize(SettingsWorkCopy));
  Frame();
  EXPECT_EQ(panel->child, nullptr);
  EXPECT_EQ(panel->childClosed, nullptr);
  // The panel runs in the mode the settings name again.
  EXPECT_EQ(SettingsScreenMode(Settings), (ScreenMode{-800, 16, -1}));
  EXPECT_EQ(Showing(), (ScreenMode{800, 16, -1}));
}

}  // namespace

namespace {

struct FontSize {
  std::int16_t advance = 0, top = 0, height = 0;
  bool operator==(const FontSize&) const = default;
};
FontSize SizeOf(const WindowNode& w) {
  FontSize f;
  GetFontSize(w, &f.advance, &f.top, &f.height);
  return f;
}

// The panel's texts and the driver dialog's are printed in the narrow font
// below 640 wide, so the font changes as the stored mode crosses 640.
TEST_F(DisplayPanelTest, TheFontFollowsTheStoredWidth) {
  ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary({{320, 240, 8, 60}, {640, 480, 8, 60}, {800, 600, 8, 60}})}));
  std::int16_t a = 0, t = 0, h = 0;
  SetFont(*display_, 0x6606, &a, &t, &h);
  const FontSize narrow = SizeOf(*display_);
  SetFont(*display_, 0x6607, &a, &t, &h);
  const FontSize wide = SizeOf(*display_);
  ASSERT_FALSE(narrow == wide);
  DisplayPrefsPanel* panel = OpenPanel();
  ASSERT_NE(panel, nullptr);
  Frame();
  for (std::int16_t width : {-320, 512, -640, 640, -800}) {
    SCOPED_TRACE(width);
    SetMode({width, 8, -1});
    Draw(panel);
    EXPECT_EQ(SizeOf(*panel->window), (width > -640 && width < 640) ? narrow : wide);
  }
}

}  // namespace

namespace {

// A new mode left unconfirmed: the countdown answers code 4 and the panel
// puts the screen and the settings back in the saved mode.
TEST_F(DisplayPanelTest, AnUnconfirmedModeGoesBackToTheSavedMode) {
  ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kWithSixteen)}));
  SetMode({-640, 8, -1});
  DisplayPrefsPanel* panel = OpenPanel();
  ASSERT_NE(panel, nullptr);
  Frame();
  Click(panel, ItemAt(panel, 1200));
  Frame();
  ASSERT_NE(dynamic_cast<DisplayDriverDialog*>(panel->child), nullptr);
  Click(panel->child, ItemAt(panel->child, 2400));
  Frame();
  ASSERT_NE(dynamic_cast<DisplayResolutionDialog*>(panel->child), nullptr);
  Click(panel->child, ItemAt(panel->child, 1120));  // 1024 x 768 x 16
  Frame();
  ASSERT_NE(dynamic_cast<DisplayConfirmDialog*>(panel->child), nullptr);
  EXPECT_EQ(Showing(), (ScreenMode{1024, 16, -1}));
  EXPECT_EQ(SettingsScreenMode(Settings), (ScreenMode{-1024, 16, -1}));
  restarts.clear();
  for (int i = 0; i < 400 && panel->child != nullptr; ++i) {
    Clock.now += 17;
    Frame();
  }
  EXPECT_EQ(panel->child, nullptr);
  EXPECT_EQ(panel->childClosed, nullptr);
  EXPECT_EQ(Showing(), (ScreenMode{640, 8, -1}));
  EXPECT_EQ(SettingsScreenMode(Settings), (ScreenMode{-640, 8, -1}));
  EXPECT_EQ(restarts, (std::vector<ScreenMode>{{-640, 8, -1}}));
}

}  // namespace

namespace {

// The dialog's list holds widths alone; a mode of another shape in the
// screen's list (which the display layer does not offer today) is not offered.
TEST_F(DisplayPanelTest, OnlyFourByThreeModesAreOffered) {
  ASSERT_NO_FATAL_FAILURE(OpenDisplay({Primary(kWithSixteen)}));
  ASSERT_EQ(display_->display.modes[1].width, 800);
  display_->display.modes[1].height = 500;
  DisplayDriverClass = 1;
  std::uint8_t result = 0;
  Sheet* dialog = MakeDisplayResolutionDialog({18400, 2560}, {6400, 12960}, display_.get(), &result);
  ASSERT_NE(dialog, nullptr);
  ChildSheet(root_, dialog);
  Frame();
  const std::vector<Printed> p = Draw(dialog);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].text, "1024 x 768, 65536 colours");
  EXPECT_EQ(p[0].y, 400);
  EXPECT_EQ(p[1].y, 1120);
}

}  // namespace
