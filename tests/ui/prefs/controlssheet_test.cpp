// The calibration sheet over the real stick plug-in bound into device slot
// 0 and a scripted headless stick: the steps and their prompts, the result
// pop-up and what its answers do, the next and abandon buttons, the commit
// at the end, and where the markers go.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "devicedatafixture.h"
#include "general/controls.h"
#include "graphics/draw2d.h"
#include "graphics/textlayout.h"
#include "input/analpub.h"
#include "input/devices.h"
#include "platform/forcefeedbackheadless.h"
#include "platform/gameportheadless.h"
#include "platform/joystick.h"
#include "platform/joystickheadless.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/prefs/controlssheet.h"
#include "ui/prefs/prefs.h"

namespace {

struct Printed {
  std::string text;
  std::int32_t x, y;
  FileNum font;
  std::uint8_t colour;
};
std::vector<Printed> printed;

struct Picture {
  FileNum file;
  std::int32_t x, y;  // pixels of the screen where the picture's corner lies
};
std::vector<Picture> pictures;
const std::uint8_t* frameBase = nullptr;

struct Fill {
  std::int32_t x, y, w, h;
  std::uint8_t colour;
};
std::vector<Fill> fills;

std::string TextOf(UITextRef ref) {
  TextBlock* block = TextPageOf(ref) >= TEXTPAGE_BUILD ? nullptr : GetTextBlock(TEXTSYSTEM, ref);
  if (block == nullptr) return TextOfRef(TEXTSYSTEM, ref);
  return block->kind == TK_SNIP0 ? TextElement(TEXTSYSTEM, block, ref) : "";
}

// As the shell prints: font and colour, then the layout (which would end the
// program on a text that does not fit its box).
void PrintHook(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
               UITextRef text, FileNum font, std::uint8_t colour) {
  std::int16_t a = 0, t = 0, hh = 0;
  if (font != 0) SetFont(window, font, &a, &t, &hh);
  SetColour(window, colour);
  printed.push_back({TextOf(text), x, y, font, colour});
  LogicalPoint result{};
  PrintTextRef(result, window, {x, y}, {w, h}, flags, text);
}

constexpr AxisUsesField Bits(std::initializer_list<int> bits) {
  AxisUsesField f = 0;
  for (int b : bits) f |= 1u << b;
  return f;
}

constexpr std::uint32_t kMid = 32767, kLow = 0, kHigh = 65535;

class ControlsSheetTest : public DeviceDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("calib", 0));
    FormsHooks& h = CurrentFormsHooks();
    h.printText = PrintHook;
    frameBase = frame.data();
    h.drawPicture = [](WindowNode& w, FileNum file) {
      const std::ptrdiff_t at = w.origin - frameBase + w.y * 640 + w.x;
      pictures.push_back({file, static_cast<std::int32_t>(at % 640), static_cast<std::int32_t>(at / 640)});
    };
    h.remapRect = [](WindowNode&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t hh,
                     std::uint8_t colour) {
      fills.push_back({x, y, w, hh, colour});
    };
    printed.clear();
    pictures.clear();
    fills.clear();
    StartDevices();
    childClosedCalls = 0;
  }

  // A stick of four axes and eight buttons (with a hat of its own when
  // asked) behind the data set's stick plug-in in slot 0, and a parent
  // sheet to open the calibration from.
  void BindStick(bool pov = false) {
    joy::headless::Stick s;
    s.axes = 4;
    s.buttons = 8;
    s.pov = pov;
    stick_ = joy::headless::Plug(s);
    InitDeviceSlots(Controls);
    Controls.slots[0].devfile = DEVFILE_STANDARD;
    ASSERT_TRUE(LoadInputDevices(Controls));
    ASSERT_EQ(Controls.slots[0].devicename, JOYSTICK_DEVICE_NAME);
    parent_ = new Sheet;
    parent_->childClosed = [](Sheet*, Sheet*) { ++childClosedCalls; };
    AttachChildSheet(nullptr, parent_, screen);
  }

  // As the openers do: the settings copied, the working option set stored
  // into slot 0, then the sheet opened as the parent's child and one frame
  // run (the centre step has begun).
  ControlsSheet* Open(AxisUsesField uses, bool pov = false) {
    BindStick(pov);
    if (parent_ == nullptr) return nullptr;
    FillSettingsWorkCopy();
    SetDeviceOptionSet(SettingsWorkCopy, uses);
    SetDeviceOption(Controls, 0, uses);
    Sheet* s = MakeControlsSheet({0, 0}, parent_->window);
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return nullptr;
    EXPECT_TRUE(ChildSheet(parent_, s));
    Frame();
    return static_cast<ControlsSheet*>(s);
  }

  void Axes(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t r) {
    joy::headless::SetAxes(stick_, x, y, z, r);
  }
  void Fire(bool held) { joy::headless::SetButtons(stick_, held ? 1u : 0u); }
  // Fire pressed for a frame, then let go for a frame.
  void Press() {
    Fire(true);
    Frame();
    Fire(false);
    Frame();
  }
  // X and Y swept to both ends, rudder (R) and throttle (Z) too unless kept.
  void Sweep(bool rudder = true, bool throttle = true) {
    const std::uint32_t r0 = rudder ? kLow : kMid, r1 = rudder ? kHigh : kMid;
    const std::uint32_t z0 = throttle ? kLow : kMid, z1 = throttle ? kHigh : kMid;
    Axes(kLow, kLow, z0, r0);
    Frame();
    Axes(kHigh, kHigh, z1, r1);
    Frame();
    Axes(kMid, kMid, kMid, kMid);
    Frame();
  }
  // The centre taken and the extremes swept: fire pressed and let go twice.
  void CentreAndSweep(bool rudder = true, bool throttle = true) {
    Axes(kMid, kMid, kMid, kMid);
    Press();
    Frame();
    Sweep(rudder, throttle);
    Press();
  }

  bool IsOpen(const Sheet* s) const { return SheetIsInTree(s, Launch.root); }
  static std::vector<SheetItem*> Items(Sheet* s) {
    std::vector<SheetItem*> v;
    for (SheetItem* it = s->drawn; it != nullptr; it = it->link1) v.push_back(it);
    return v;
  }
  // Items of the sheet: 1 next, 2 abandon.
  void Activate(Sheet* s, int index) {
    SheetItem* it = Items(s)[static_cast<std::size_t>(index)];
    it->activate(s, it);
  }
  // What the message area printed since `printed` was last cleared.
  std::vector<std::string> MessageLines() const {
    std::vector<std::string> lines;
    for (const Printed& p : printed)
      if (p.colour == 13) lines.push_back(p.text + " @" + std::to_string(p.y));
    return lines;
  }
  static std::string At(UITextRef ref, int y) { return TextOf(ref) + " @" + std::to_string(y); }

  static int childClosedCalls;
  Sheet* parent_ = nullptr;
  unsigned stick_ = 0;
};
int ControlsSheetTest::childClosedCalls = 0;

TEST_F(ControlsSheetTest, NothingToCalibrateMakesNoSheet) {
  BindStick();
  SetDeviceOption(Controls, 0, 0);
  EXPECT_EQ(MakeControlsSheet({0, 0}, parent_->window), nullptr);
}

TEST_F(ControlsSheetTest, AWholeGroupCentredSweptTestedAndCommitted) {
  const AxisUsesField before = DeviceOptionSet(Settings);
  ControlsSheet* cs = Open(Bits({0, 1, 2, 3}));
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(cs->groupCount, 1);
  EXPECT_EQ(cs->state, CALIB_CENTRE);
  // The title names the device, and the centre prompts stand in slot order
  // (the elevator has none), 800 apart, then the fire line.
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0].text, "Setting up the " + TextOf(JOYSTICK_DEVICE_NAME));
  EXPECT_EQ(printed[0].font, 26120);
  EXPECT_EQ(printed[0].colour, 0);
  EXPECT_EQ(MessageLines(), (std::vector<std::string>{At(JOYSTICK_X_CENTER, 2040), At(RUDDER_CENTER, 2840),
                                                      At(TROTTLE_CENTER, 3640), At(JOYSTIC_PRESSFIRE, 4440)}));
  for (const Printed& p : printed) {
    if (p.colour == 13) {
      EXPECT_EQ(p.font, 26114);
    }
  }

  // Fire takes the centre; while it is held the extremes already run, and
  // only the release line shows.
  Axes(kMid, kMid, kMid, kMid);
  Fire(true);
  Frame();
  EXPECT_EQ(cs->state, CALIB_CENTRE_RELEASE);
  printed.clear();
  Axes(kHigh, kMid, kMid, kMid);
  Frame();
  EXPECT_EQ(MessageLines(), std::vector<std::string>{At(JOYSTIC_RELEASE, 2040)});
  EXPECT_EQ(int{Controls.axes[AU_AILERON].max}, int{kHigh / 4}) << "extremes taken while fire was held";
  EXPECT_EQ(cs->state, CALIB_CENTRE_RELEASE);

  // Let go: the extremes prompts.
  Fire(false);
  Frame();
  EXPECT_EQ(cs->state, CALIB_EXTREME_START);
  printed.clear();
  Frame();
  EXPECT_EQ(cs->state, CALIB_EXTREME);
  EXPECT_EQ(MessageLines(), (std::vector<std::string>{At(JOYSTICK_X_EXTREME, 2040), At(RUDDER_EXTREME, 2840),
                                                      At(TROTTLE_EXTREME, 3640), At(JOYSTIC_PRESSFIRE, 4440)}));
  Sweep();
  Fire(true);
  Frame();
  EXPECT_EQ(cs->state, CALIB_JUDGE);
  Frame();
  EXPECT_EQ(cs->state, CALIB_JUDGE) << "judged only once fire is let go";
  Fire(false);
  Frame();
  EXPECT_EQ(cs->state, CALIB_TEST_START) << "a clean group goes straight to the test";
  EXPECT_EQ(cs->child, nullptr);
  printed.clear();
  Frame();
  EXPECT_EQ(MessageLines(), (std::vector<std::string>{At(JOYSTIC_TEST, 2040), At(JOYSTIC_PRESSFIRE, 2840)}));

  // The test ends with fire, pressed and let go; the last group commits the
  // working copy and closes.
  FlipFlightParam(SettingsWorkCopy, 3);
  Fire(true);
  Frame();
  EXPECT_EQ(cs->state, CALIB_TEST_RELEASE);
  EXPECT_EQ(DeviceOptionSet(Settings), before) << "nothing committed before the end";
  Fire(false);
  Frame();
  EXPECT_FALSE(IsOpen(cs));
  EXPECT_EQ(childClosedCalls, 1);
  EXPECT_EQ(std::memcmp(&Settings, &SettingsWorkCopy, sizeof Settings), 0);
  EXPECT_EQ(DeviceOptionSet(Settings), Bits({0, 1, 2, 3}));
  for (int u : {AU_AILERON, AU_ELEVATOR, AU_RUDDER, AU_THROTTLE})
    EXPECT_EQ(Controls.axes[u].status, AE_CORRECT) << "use " << u;
}

TEST_F(ControlsSheetTest, TheHatLineStandsForAFourthUseThatNeedsNoCalibration) {
  struct Case {
    const char* what;
    bool pov;
    AxisUsesField uses;
    std::vector<UITextRef> lines;
    std::uint8_t state;
  } cases[] = {
      {"the stick's own hat",
       true,
       Bits({0, 1, 7}),
       {JOYSTICK_X_EXTREME, TEXT_COOLIEHATENABLED, JOYSTIC_PRESSFIRE},
       CALIB_EXTREME_HAT},
      {"a hat read as an axis",
       false,
       Bits({0, 1, 7}),
       {JOYSTICK_X_EXTREME, COOLIE_EXTREME, JOYSTIC_PRESSFIRE},
       CALIB_EXTREME},
      {"no fourth use", true, Bits({0, 1}), {JOYSTICK_X_EXTREME, JOYSTIC_PRESSFIRE}, CALIB_EXTREME},
  };
  for (const Case& c : cases) {
    ControlsSheet* cs = Open(c.uses, c.pov);
    ASSERT_NE(cs, nullptr) << c.what;
    Axes(kMid, kMid, kMid, kMid);
    Press();
    printed.clear();
    Frame();
    std::vector<std::string> want;
    for (std::size_t i = 0; i < c.lines.size(); ++i) want.push_back(At(c.lines[i], 2040 + 800 * static_cast<int>(i)));
    EXPECT_EQ(MessageLines(), want) << c.what;
    EXPECT_EQ(cs->state, c.state) << c.what;
    TearDown();
    SetUp();
  }
}

// The first group's judgement: X swept far one way and only a little the
// other (a warning), or the rudder never moved (an error).
class ControlsSheetResultTest : public ControlsSheetTest {
 protected:
  ControlsSheet* ToWarning() {
    ControlsSheet* cs = Open(Bits({0, 1, 2, 3}));
    if (cs == nullptr) return nullptr;
    Axes(kMid, kMid, kMid, kMid);
    Press();
    Frame();
    Axes(kMid - 4000, kLow, kLow, kLow);
    Frame();
    Axes(kHigh, kHigh, kHigh, kHigh);
    Frame();
    Axes(kMid, kMid, kMid, kMid);
    Frame();
    Press();
    Frame();  // the pop-up drawn
    return cs;
  }
  ControlsSheet* ToError() {
    ControlsSheet* cs = Open(Bits({0, 1, 2, 3}));
    if (cs == nullptr) return nullptr;
    CentreAndSweep(false, true);
    Frame();  // the pop-up drawn
    return cs;
  }
  static std::vector<std::string> ReportLines() {
    std::vector<std::string> lines;
    for (const Printed& p : printed)
      if (p.colour == 4) lines.push_back(p.text);
    return lines;
  }
};

TEST_F(ControlsSheetResultTest, WarningsShowThePopupAndContinueGoesToTheTest) {
  ControlsSheet* cs = ToWarning();
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(Controls.axes[AU_AILERON].status, AE_HIGH | AE_WARNING);
  EXPECT_EQ(cs->state, CALIB_WARNINGS);
  auto* popup = dynamic_cast<CalibrationResultPopup*>(cs->child);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(Launch.current, popup);
  EXPECT_EQ(PointerToFocusRequest, 0) << "the pointer request was taken by the next redraw";
  // The report: heading, one line for the stick's short side, the retry line.
  EXPECT_EQ(ReportLines(),
            (std::vector<std::string>{TextOf(JOYSTIC_WARNING),
                                      "Check the " + TextOf(JOYSTICK_X_NAME) + ": " + TextOf(JOYSTICK_X_MAX) + ".",
                                      TextOf(JOYSTIC_RETRY)}));
  // The sheet's buttons are greyed while the pop-up has the input.
  bool greyedNext = false, greyedAbandon = false;
  for (const Fill& f : fills) {
    greyedNext |= f.colour == 48 && f.x == 23080 && f.y == 14280;
    greyedAbandon |= f.colour == 48 && f.x == 23240 && f.y == 16920;
  }
  EXPECT_TRUE(greyedNext && greyedAbandon);
  // Continue holds the focus.
  ASSERT_NE(popup->focus, nullptr);
  EXPECT_EQ(popup->focus->x, 21640);
  popup->focus->activate(popup, popup->focus);
  Frame();
  EXPECT_EQ(cs->child, nullptr);
  EXPECT_EQ(cs->childClosed, nullptr);
  EXPECT_EQ(cs->state, CALIB_TEST);
  EXPECT_TRUE(IsOpen(cs));
}

TEST_F(ControlsSheetResultTest, ErrorsAndContinueDisableTheDeviceAndCommitNothing) {
  const SettingsRecord live = Settings;
  ControlsSheet* cs = ToError();
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(Controls.axes[AU_RUDDER].status, AE_LOW);
  ASSERT_EQ(cs->state, CALIB_ERRORS);
  EXPECT_EQ(ReportLines(),
            (std::vector<std::string>{TextOf(JOYSTIC_ERROR),
                                      "The " + TextOf(RUDDER_NAME) + " did not reach its " + TextOf(RUDDER_MIN) + ".",
                                      TextOf(JOYSTIC_RETRY)}));
  auto* popup = static_cast<CalibrationResultPopup*>(cs->child);
  printed.clear();
  popup->focus->activate(popup, popup->focus);
  Frame();
  // Not without a word: a notice says the device is out of use, and the
  // sheet goes when it has been read.
  EXPECT_FALSE(IsOpen(popup));
  ASSERT_TRUE(IsOpen(cs));
  ASSERT_NE(cs->child, nullptr);
  EXPECT_EQ(childClosedCalls, 0);
  std::vector<std::string> texts;
  for (const Printed& p : printed) texts.push_back(p.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "The " + TextOf(JOYSTICK_DEVICE_NAME) +
                          " is not used until it is set up again. The settings stay as they were."),
            texts.end())
      << "no notice of the device out of use";
  EXPECT_EQ(Controls.slots[0].activeaxes, 0u);
  Sheet* notice = cs->child;
  notice->focus->activate(notice, notice->focus);
  Frame();
  EXPECT_FALSE(IsOpen(cs));
  EXPECT_FALSE(IsOpen(notice));
  EXPECT_EQ(childClosedCalls, 1);
  EXPECT_EQ(Controls.slots[0].activeaxes, 0u);
  EXPECT_EQ(DeviceOptionSet(SettingsWorkCopy), 0u);
  EXPECT_EQ(std::memcmp(&Settings, &live, sizeof live), 0);
}

TEST_F(ControlsSheetResultTest, RetryByButtonOrFireCalibratesTheSameGroupAgain) {
  struct Case {
    const char* what;
    bool errors;
    bool byFire;
  } cases[] = {
      {"errors, retry button", true, false},
      {"errors, fire", true, true},
      {"warnings, fire", false, true},
  };
  for (const Case& c : cases) {
    ControlsSheet* cs = c.errors ? ToError() : ToWarning();
    ASSERT_NE(cs, nullptr) << c.what;
    auto* popup = dynamic_cast<CalibrationResultPopup*>(cs->child);
    ASSERT_NE(popup, nullptr) << c.what;
    if (c.byFire) {
      Fire(true);
    } else {
      SheetItem* retry = Items(popup)[1];
      ASSERT_EQ(retry->x, 21560);
      retry->activate(popup, retry);
    }
    printed.clear();
    Frame();
    Frame();
    EXPECT_FALSE(IsOpen(popup)) << c.what;
    EXPECT_TRUE(IsOpen(cs)) << c.what;
    EXPECT_EQ(cs->groupIndex, 0) << c.what;
    // Back in the centre step (fire, when held, has already taken the centre).
    EXPECT_EQ(cs->state, c.byFire ? CALIB_CENTRE_RELEASE : CALIB_CENTRE) << c.what;
    EXPECT_EQ(DeviceOptionSet(SettingsWorkCopy), Bits({0, 1, 2, 3})) << c.what;
    bool centrePrompt = false;
    for (const Printed& p : printed) centrePrompt |= p.text == TextOf(JOYSTICK_X_CENTER);
    EXPECT_TRUE(centrePrompt) << c.what;
    Fire(false);
    TearDown();
    SetUp();
  }
}

// The pop-up writes into the sheet's byte: a sheet closed under it (as a
// closing flight closes its children) takes the pop-up with it.
TEST_F(ControlsSheetResultTest, ThePopupGoesWithTheSheet) {
  ControlsSheet* cs = ToError();
  ASSERT_NE(cs, nullptr);
  Sheet* popup = cs->child;
  ASSERT_NE(popup, nullptr);
  CloseSheet(cs, 7);
  Fire(true);  // the pop-up would take this as a retry
  Frame();
  Frame();
  EXPECT_FALSE(IsOpen(cs));
  EXPECT_FALSE(IsOpen(popup));
  EXPECT_EQ(Launch.root, parent_);
  EXPECT_EQ(parent_->child, nullptr);
}

TEST_F(ControlsSheetTest, NextSkipsByState) {
  ControlsSheet* cs = Open(Bits({0, 1, 2, 3}));
  ASSERT_NE(cs, nullptr);
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {
      {0, 2}, {1, 2}, {2, 2}, {3, 6}, {4, 6}, {5, 6}, {6, 6}, {7, 10}, {8, 10}, {9, 10}, {10, 10}, {13, 13}, {14, 14},
  };
  for (const auto& [from, to] : cases) {
    cs->state = from;
    Activate(cs, 1);
    EXPECT_EQ(cs->state, to) << "from " << int{from};
  }
}

// Two groups: the stick, and a second pair of axes on the view uses. Each
// test step is left through the next button.
TEST_F(ControlsSheetTest, NextInTheTestStepMovesOnAndTheLastGroupCommits) {
  ControlsSheet* cs = Open(Bits({0, 1, 8, 9}));
  ASSERT_NE(cs, nullptr);
  ASSERT_EQ(cs->groupCount, 2);
  FlipFlightParam(SettingsWorkCopy, 5);
  cs->state = CALIB_TEST;
  Activate(cs, 1);
  printed.clear();
  Frame();
  EXPECT_EQ(cs->groupIndex, 1);
  EXPECT_EQ(cs->state, CALIB_CENTRE_START) << "the second group starts over at its centre";
  Frame();
  EXPECT_EQ(cs->state, CALIB_CENTRE);
  bool secondPrompt = false;
  for (const Printed& p : printed) secondPrompt |= p.text == TextOf(JOYSTICK2_X_CENTER);
  EXPECT_TRUE(secondPrompt);
  EXPECT_TRUE(IsOpen(cs));
  EXPECT_NE(std::memcmp(&Settings, &SettingsWorkCopy, sizeof Settings), 0);

  cs->state = CALIB_TEST;
  Activate(cs, 1);
  Frame();
  EXPECT_FALSE(IsOpen(cs));
  EXPECT_EQ(childClosedCalls, 1);
  EXPECT_EQ(std::memcmp(&Settings, &SettingsWorkCopy, sizeof Settings), 0);
}

TEST_F(ControlsSheetTest, AbandonRestoresTheCommittedOptionSetAndCommitsNothing) {
  SetDeviceOptionSet(Settings, Bits({0, 1}));
  ControlsSheet* cs = Open(Bits({0, 1, 2, 3}));
  ASSERT_NE(cs, nullptr);
  const SettingsRecord live = Settings;
  EXPECT_EQ(Controls.slots[0].activeaxes, Bits({0, 1, 2, 3}));
  Activate(cs, 2);
  Frame();
  EXPECT_FALSE(IsOpen(cs));
  EXPECT_EQ(childClosedCalls, 1);
  EXPECT_EQ(Controls.slots[0].activeaxes, Bits({0, 1}));
  EXPECT_EQ(std::memcmp(&Settings, &live, sizeof live), 0);
  EXPECT_EQ(DeviceOptionSet(SettingsWorkCopy), Bits({0, 1, 2, 3}));
}

TEST(CalibrationMarkers, SquareAndHorizontalBarFollowThePositions) {
  SheetItem square(9600, 7960, 6800, 6800), bar(9600, 15520, 6800, 2000);
  struct Case {
    SWord p0, p1;
    LogicalPoint at;
  } squareCases[] = {
      {32767, 32767, {14519, 13359}},
      {-32768, -32768, {9640, 7920}},  // an empty slot: against the left and top edges
      {0, 0, {12080, 10640}},
      {-32767, 16384, {9641, 12000}},
  };
  for (const Case& c : squareCases) {
    LogicalPoint at{};
    EXPECT_TRUE(SquareMarkerAt(square, c.p0, c.p1, &at));
    EXPECT_EQ(at.x, c.at.x) << c.p0;
    EXPECT_EQ(at.y, c.at.y) << c.p1;
  }
  struct BarCase {
    SWord p2;
    bool shown;
    std::int32_t x;
  } barCases[] = {{32767, true, 14519}, {-32767, true, 9641}, {0, true, 12080}, {-32768, false, 0}};
  for (const BarCase& c : barCases) {
    LogicalPoint at{-1, -1};
    EXPECT_EQ(HorizontalMarkerAt(bar, c.p2, &at), c.shown) << c.p2;
    if (c.shown) {
      EXPECT_EQ(at.x, c.x) << c.p2;
      EXPECT_EQ(at.y, 15520) << c.p2;
    }
  }
}

TEST(CalibrationMarkers, VerticalBarHoldsItsLastMagnitudeAtEitherEnd) {
  SheetItem bar(17280, 7920, 2000, 6800);
  struct Step {
    SWord p3;
    bool shown;
    std::int32_t y, held;
  } steps[] = {
      {32767, true, 13360, 0},                                  // the first end reading after opening: the bottom
      {0, true, 13360, 0},                                      // 0 at the bottom
      {16384, true, 10640, 16384},                              // half travel
      {32767, true, 10640, 16384},                              // an end reading: where the last put it
      {-32767, true, 10640, 16384}, {-32768, false, 0, 16384},  // an empty slot: not drawn, nothing kept
      {-8192, true, 12000, 8192},                               // the magnitude counts
      {32766, true, 7921, 32766},
  };
  std::int32_t held = 0;
  for (const Step& s : steps) {
    LogicalPoint at{-1, -1};
    EXPECT_EQ(VerticalMarkerAt(bar, s.p3, &held, &at), s.shown) << s.p3;
    if (s.shown) {
      EXPECT_EQ(at.x, 17280) << s.p3;
      EXPECT_EQ(at.y, s.y) << s.p3;
    }
    EXPECT_EQ(held, s.held) << s.p3;
  }
}

TEST_F(ControlsSheetTest, MarkersAreDrawnWhereTheLivePositionsPutThem) {
  ControlsSheet* cs = Open(Bits({0, 1, 2, 3}));
  ASSERT_NE(cs, nullptr);
  Axes(kMid, kMid, kMid, kMid);
  pictures.clear();
  Frame();
  // Centred on the first read: every position 0.
  for (SWord p : cs->positions) EXPECT_EQ(p, 0);
  std::vector<std::pair<int, int>> markers;
  for (const Picture& p : pictures)
    if (p.file == CALIBRATIONMARKER_PICTURE) markers.emplace_back(p.x, p.y);
  EXPECT_EQ(markers, (std::vector<std::pair<int, int>>{
                         {12080 / 40, 10640 / 40}, {12080 / 40, 15520 / 40}, {17280 / 40, 13360 / 40}}));

  // Without rudder and throttle the bars are not drawn.
  TearDown();
  SetUp();
  cs = Open(Bits({0, 1}));
  ASSERT_NE(cs, nullptr);
  pictures.clear();
  Frame();
  EXPECT_EQ(cs->positions[2], AXIS_NOVALUE);
  EXPECT_EQ(cs->positions[3], AXIS_NOVALUE);
  int drawn = 0;
  for (const Picture& p : pictures) drawn += p.file == CALIBRATIONMARKER_PICTURE;
  EXPECT_EQ(drawn, 1);
}

}  // namespace

namespace {

// The square marker's corner as the last frame drew it (pixels), or -1, -1.
std::pair<int, int> SquareMarker() {
  std::pair<int, int> at{-1, -1};
  for (const Picture& p : pictures)
    if (p.file == CALIBRATIONMARKER_PICTURE && p.y < 15520 / 40) at = {p.x, p.y};
  return at;
}

// A plain stick, without forces, on the standard device: the markers follow
// it through the extremes and the test, and once swept it is judged good.
TEST_F(ControlsSheetTest, TheMarkersFollowTheStickAndAGoodStickWithoutForcesPasses) {
  ControlsSheet* cs = Open(Bits({0, 1}));
  ASSERT_NE(cs, nullptr);
  Axes(kMid, kMid, kMid, kMid);
  Press();
  Frame();
  ASSERT_EQ(cs->state, CALIB_EXTREME);
  pictures.clear();
  Frame();
  const std::pair<int, int> centre = SquareMarker();
  // Swept to each corner, the marker goes to that corner of its field.
  struct Corner {
    std::uint32_t x, y;
    int dx, dy;  // the side the marker moves to
  };
  for (const Corner& c : {Corner{kLow, kLow, -1, -1}, Corner{kHigh, kHigh, 1, 1}, Corner{kLow, kHigh, -1, 1}}) {
    Axes(c.x, c.y, kMid, kMid);
    pictures.clear();
    Frame();
    const std::pair<int, int> at = SquareMarker();
    EXPECT_EQ(at.first < centre.first ? -1 : at.first > centre.first ? 1 : 0, c.dx) << c.x << "," << c.y;
    EXPECT_EQ(at.second < centre.second ? -1 : at.second > centre.second ? 1 : 0, c.dy) << c.x << "," << c.y;
  }
  Axes(kMid, kMid, kMid, kMid);
  Frame();
  Press();
  // No forces on the standard device is no fault: straight on to the test.
  EXPECT_EQ(cs->child, nullptr) << "a good stick was judged";
  EXPECT_EQ(Controls.axes[AU_AILERON].status, AE_CORRECT);
  Frame();
  ASSERT_EQ(cs->state, CALIB_TEST);
  // In the test the marker follows the stick again, on every fourth read.
  Axes(kHigh, kMid, kMid, kMid);
  for (int i = 0; i < 4; ++i) Frame();
  pictures.clear();
  Frame();
  EXPECT_EQ(cs->positions[0], 32767);
  EXPECT_EQ(SquareMarker().first, centre.first + 2439 / 40) << "not against the right edge of its field";
}

}  // namespace
