// The input-device sheet over the data set's device plug-ins: the rows and
// what they switch, acceptance with and without the stick (committing, the
// plug-in rebound, a plug-in that cannot be bound), and the choice pop-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "ui/prefs/devicesheet.h"
#include "ui/prefs/prefs.h"

namespace {

struct Printed {
  std::string text;
  std::int32_t x, y;
  FileNum font;
  std::uint8_t colour;
};
std::vector<Printed> printed;

// As the shell prints: font and colour, then the layout (which would end the
// program on a text that does not fit its box).
void PrintHook(WindowNode& window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
               UITextRef text, FileNum font, std::uint8_t colour) {
  std::int16_t a = 0, t = 0, hh = 0;
  if (font != 0) SetFont(window, font, &a, &t, &hh);
  SetColour(window, colour);
  TextBlock* block = TextPageOf(text) >= TEXTPAGE_BUILD ? nullptr : GetTextBlock(TEXTSYSTEM, text);
  printed.push_back({block != nullptr && block->kind == TK_SNIP0 ? TextElement(TEXTSYSTEM, block, text)
                     : block == nullptr                          ? TextOfRef(TEXTSYSTEM, text)
                                                                 : "",
                     x, y, font, colour});
  LogicalPoint result{};
  PrintTextRef(result, window, {x, y}, {w, h}, flags, text);
}

constexpr AxisUsesField Bits(std::initializer_list<int> bits) {
  AxisUsesField f = 0;
  for (int b : bits) f |= 1u << b;
  return f;
}

// What the standard device of slot 0 reports: the plain joystick.
constexpr std::uint16_t kStickCode = JOYSTICK_DEVICE_NAME;
constexpr std::uint16_t kForceCode = JOYSTIC_SPARE_1;
constexpr std::uint16_t kPadCode = JOYSTIC_SPARE_0;

class DeviceSheetTest : public DeviceDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("devsheet", 0));
    CurrentFormsHooks().printText = PrintHook;
    printed.clear();
    StartDevices();
    joy::headless::Stick s;
    s.axes = 4;
    stick_ = joy::headless::Plug(s);
    InitDeviceSlots(Controls);
    Controls.slots[0].devfile = DEVFILE_STANDARD;
    ASSERT_TRUE(LoadInputDevices(Controls));
    ASSERT_EQ(Controls.slots[0].devicename, kStickCode);
    FillSettingsWorkCopy();
    parent_ = new Sheet;
    parent_->childClosed = [](Sheet*, Sheet*) { ++childClosedCalls; };
    childClosedCalls = 0;
    AttachChildSheet(nullptr, parent_, screen);
  }

  // The sheet as its openers make it, attached and drawn once.
  DeviceSheet* Open(ScreenXY position = {280, 2200}, ScreenXY size = {20160, 12800}) {
    result_ = 0xEE;
    Sheet* s = MakeDeviceSheet(position, size, parent_->window, &result_);
    EXPECT_NE(s, nullptr);
    EXPECT_TRUE(ChildSheet(parent_, s));
    Frame();
    return static_cast<DeviceSheet*>(s);
  }
  // The drawn items of a sheet in the order they were added.
  static std::vector<SheetItem*> Items(Sheet* s) {
    std::vector<SheetItem*> v;
    for (SheetItem* it = s->drawn; it != nullptr; it = it->link1) v.push_back(it);
    return v;
  }
  static void Click(Sheet* s, SheetItem* it) { it->activate(s, it); }
  // Sheet items: 0 title, 1 cancel, 2 accept, 3 to 6 the rows, 7 change.
  void ClickItem(Sheet* s, int index) {
    Click(s, Items(s)[static_cast<std::size_t>(index)]);
    Frame();
  }
  bool IsOpen(const Sheet* s) const { return SheetIsInTree(s, Launch.root); }

  // Opens the pop-up through the change button and clicks the row of `code`.
  DeviceChoicePopup* ChooseInPopup(DeviceSheet* d, std::uint16_t code) {
    ClickItem(d, 7);
    auto* p = static_cast<DeviceChoicePopup*>(d->child);
    if (p == nullptr) return nullptr;
    for (SheetItem* it : Items(p))
      if (static_cast<DeviceRowItem*>(it)->value == code && it->activate != nullptr) {
        Click(p, it);
        Frame();
        return p;
      }
    ADD_FAILURE() << "no row for device " << code;
    return p;
  }
  // The pop-up's rows: (code, y).
  static std::vector<std::pair<int, int>> Rows(Sheet* p) {
    std::vector<std::pair<int, int>> rows;
    const auto items = Items(p);
    for (std::size_t i = 3; i < items.size(); ++i)
      rows.emplace_back(static_cast<DeviceRowItem*>(items[i])->value, items[i]->y);
    return rows;
  }

  // Directory 0xC9 moved to a directory of the user's with its own name
  // list: slot n names names[n] ("" for none), each file a copy of the data
  // set's plug-in `copies[n]` or, for BROKEN.SO, bytes that are no library.
  void DeviceDirectory(const std::vector<std::pair<int, std::string>>& files) {
    const std::string dir = root_ + "/user/DEVS";
    std::filesystem::create_directories(dir);
    std::string list(16 * 0x14, '\0');
    std::memcpy(&list[0], "DIR.DIR", 7);
    for (const auto& [slot, name] : files) {
      std::memcpy(&list[16 * static_cast<std::size_t>(slot)], name.data(), name.size());
      if (name == "BROKEN.SO") {
        std::ofstream(dir + "/" + name) << "\x7f"
                                           "ELF not really a library";
      } else {
        const std::string from = os::MapPath(FILEMAN.FileNameFromNumber(static_cast<FileNum>(0xC900 + slot)));
        std::filesystem::copy_file(from, dir + "/" + name);
      }
    }
    std::ofstream(dir + "/DIR.DIR", std::ios::binary) << list;
    FILEMAN.SetDirectoryPath(0xC900, "U:\\DEVS");
  }

  static int childClosedCalls;
  Sheet* parent_ = nullptr;
  std::uint8_t result_ = 0;
  unsigned stick_ = 0;
};
int DeviceSheetTest::childClosedCalls = 0;

TEST_F(DeviceSheetTest, RowsSwitchTheirUsesInTheWorkingCopy) {
  struct Case {
    const char* what;
    AxisUsesField before;
    int row;  // item index 3 to 6
    AxisUsesField after;
  } cases[] = {
      {"stick off takes elevator, rudder and throttle, not the hat", Bits({0, 1, 2, 3, 7, 12}), 3, Bits({7, 12})},
      {"stick on sets the stick and elevator only", Bits({7}), 3, Bits({0, 1, 7})},
      {"stick on from nothing", 0, 3, Bits({0, 1})},
      {"rudder on", Bits({0, 1}), 4, Bits({0, 1, 2})},
      {"throttle off", Bits({0, 1, 3}), 5, Bits({0, 1})},
      {"hat on without the stick", 0, 6, Bits({7})},
  };
  DeviceSheet* d = Open();
  const SettingsRecord live = Settings;
  for (const Case& c : cases) {
    SetDeviceOptionSet(SettingsWorkCopy, c.before);
    ClickItem(d, c.row);
    EXPECT_EQ(DeviceOptionSet(SettingsWorkCopy), c.after) << c.what;
  }
  EXPECT_EQ(std::memcmp(&Settings, &live, sizeof live), 0);
  EXPECT_TRUE(IsOpen(d));

  // Each row's label follows its bit.
  SetDeviceOptionSet(SettingsWorkCopy, Bits({0, 1, 3}));
  printed.clear();
  SheetItemMessage(d, 5);
  Frame();
  std::vector<std::string> labels;
  for (const Printed& p : printed)
    if (p.x == 4000 + 2400) labels.push_back(p.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"Stick flies the aircraft: yes", "Rudder bar: no", "Throttle lever: yes",
                                              "Hat switch turns the view: no"}));
}

TEST_F(DeviceSheetTest, AcceptWithoutTheStickCommitsTheWholeCopy) {
  DeviceSheet* d = Open();
  // Without the stick a device chosen in the pop-up is not bound.
  ClickItem(ChooseInPopup(d, kPadCode), 2);
  SetDeviceOptionSet(SettingsWorkCopy, Bits({0, 1, 2, 7}));
  ClickItem(d, 3);  // the stick off: uses 7 stays
  SettingsWorkCopy.sampleVolume = 17;
  SettingsWorkCopy.timeLimit = 3;
  SettingsWorkCopy.optionBits32 ^= 0x00800001u;
  Put32At(SettingsWorkCopy.screenBytes, 28, 0xA5A5A5A5u);  // the last slot's option word
  SettingsWorkCopy.locale[2] = 9;
  ASSERT_NE(std::memcmp(&Settings, &SettingsWorkCopy, sizeof Settings), 0);
  const void* library = Controls.slots[0].lock.lockstart;

  ClickItem(d, 2);
  EXPECT_FALSE(IsOpen(d));
  EXPECT_EQ(result_, DEVICESHEET_DONE);
  EXPECT_EQ(childClosedCalls, 1);
  EXPECT_EQ(std::memcmp(&Settings, &SettingsWorkCopy, sizeof Settings), 0);
  EXPECT_EQ(Controls.slots[0].activeaxes, Bits({7}));
  EXPECT_EQ(Controls.slots[0].lock.lockstart, library);  // no device rebound
  EXPECT_EQ(Controls.slots[0].devfile, DEVFILE_STANDARD);
}

TEST_F(DeviceSheetTest, AcceptWithTheStickAndTheSameDeviceReloadsNothing) {
  DeviceSheet* d = Open();
  SetDeviceOptionSet(SettingsWorkCopy, Bits({0, 1}));
  SettingsWorkCopy.musicVolume = 3;
  const SettingsRecord live = Settings;
  const DeviceSlot before = Controls.slots[0];
  // Choosing the device already bound is no change either.
  ChooseInPopup(d, kStickCode);
  ClickItem(d->child, 2);
  ASSERT_EQ(d->child, nullptr);

  ClickItem(d, 2);
  EXPECT_FALSE(IsOpen(d));
  EXPECT_EQ(result_, DEVICESHEET_CALIBRATE);
  EXPECT_EQ(std::memcmp(&Settings, &live, sizeof live), 0);  // the parent commits after calibrating
  EXPECT_EQ(static_cast<int>(SettingsWorkCopy.musicVolume), 3);
  const DeviceSlot& after = Controls.slots[0];
  EXPECT_EQ(after.lock.lockstart, before.lock.lockstart);
  EXPECT_EQ(after.operations, before.operations);
  EXPECT_EQ(after.devfile, DEVFILE_STANDARD);
  EXPECT_EQ(after.activeaxes, before.activeaxes);  // the parent stores the option set
}

TEST_F(DeviceSheetTest, AnotherDeviceIsBoundOnAcceptance) {
  DeviceSheet* d = Open();
  SetDeviceOptionSet(SettingsWorkCopy, Bits({0, 1}));
  const SettingsRecord live = Settings;
  DeviceChoicePopup* p = ChooseInPopup(d, kPadCode);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(d->chosenCode, kPadCode);
  EXPECT_EQ(Controls.slots[0].devfile, DEVFILE_STANDARD);  // nothing bound before acceptance
  ClickItem(p, 2);                                         // OK keeps the choice
  EXPECT_EQ(d->chosenCode, kPadCode);
  // The title names the chosen device.
  printed.clear();
  SheetItemMessage(d, 5);
  Frame();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0].text, "Game port pad");
  EXPECT_EQ(printed[0].font, 26120);

  ClickItem(d, 2);
  EXPECT_EQ(result_, DEVICESHEET_CALIBRATE);
  EXPECT_EQ(Controls.slots[0].devfile, DEVICE_FILE_BASE + kPadCode);
  EXPECT_EQ(Controls.slots[0].devicename, kPadCode);
  EXPECT_EQ(std::memcmp(&Settings, &live, sizeof live), 0);
}

// A device that cannot be bound is said, and the one in use stays: a file
// that is no library (which the plug-in loader would end the program on),
// and a plug-in that loads but whose device does not start.
TEST_F(DeviceSheetTest, ADeviceThatCannotBeBoundKeepsTheOldOne) {
  DeviceDirectory({{0x0C, "DIGSTICK.SO"}, {0x0F, "BROKEN.SO"}, {0x13, "STICK.SO"}});
  ASSERT_TRUE(FILEMAN.FileExists(0xC90F));
  EXPECT_FALSE(DevicePluginBindable(0xC90F));
  EXPECT_TRUE(DevicePluginBindable(0xC90C));
  EXPECT_FALSE(DevicePluginBindable(0xC910));  // no file at all
  const void* library = Controls.slots[0].lock.lockstart;

  DeviceSheet* d = Open();
  SetDeviceOptionSet(SettingsWorkCopy, Bits({0, 1}));
  SettingsWorkCopy.sampleVolume = 1;
  const SettingsRecord live = Settings;
  ChooseInPopup(d, 37);
  ClickItem(d->child, 2);
  ClickItem(d, 2);
  EXPECT_EQ(result_, DEVICESHEET_DONE);
  EXPECT_EQ(Controls.slots[0].devfile, DEVFILE_STANDARD);
  EXPECT_EQ(Controls.slots[0].lock.lockstart, library);
  EXPECT_EQ(Controls.slots[0].devicename, kStickCode);
  EXPECT_EQ(std::memcmp(&Settings, &live, sizeof live), 0);
  // The notice is up over the parent's window; the sheet closes behind it.
  ASSERT_TRUE(IsOpen(d));
  ASSERT_NE(d->child, nullptr);
  EXPECT_EQ(d->child->window, parent_->window);
  EXPECT_EQ(childClosedCalls, 0);
  ClickItem(d->child, static_cast<int>(Items(d->child).size()) - 1);
  EXPECT_FALSE(IsOpen(d));
  EXPECT_EQ(childClosedCalls, 1);
  EXPECT_EQ(result_, DEVICESHEET_DONE);
}

TEST_F(DeviceSheetTest, ADeviceThatDoesNotStartPutsTheOldPluginBack) {
  // Slot 0 holds the pad; the force-feedback stick does not start without a
  // joystick.
  CloseInputDevices(Controls);
  Controls.slots[0].devfile = DEVICE_FILE_BASE + kPadCode;
  ASSERT_TRUE(LoadInputDevices(Controls));
  joy::headless::Unplug(stick_);

  DeviceSheet* d = Open({0, 0}, {25600, 19200});
  SetDeviceOptionSet(SettingsWorkCopy, Bits({0, 1}));
  const SettingsRecord live = Settings;
  ChooseInPopup(d, kForceCode);
  ClickItem(d->child, 2);
  ClickItem(d, 2);
  EXPECT_EQ(result_, DEVICESHEET_DONE);
  const DeviceSlot& s = Controls.slots[0];
  EXPECT_EQ(s.devfile, DEVICE_FILE_BASE + kPadCode);
  EXPECT_EQ(s.devicename, kPadCode);
  EXPECT_TRUE(DeviceBound(s));
  EXPECT_EQ(std::memcmp(&Settings, &live, sizeof live), 0);
  ASSERT_NE(d->child, nullptr);  // the notice
  printed.clear();
  SheetItemMessage(d->child, 5);
  Frame();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0].text, "That device could not be started. The one in use before is kept.");
}

// The stick to be set up with no joystick connected: a notice says so, the
// parent is not asked to calibrate, nothing is committed or rebound, and the
// sheet stays open with the player's choices; with the stick turned off the
// same acceptance then commits them.
TEST_F(DeviceSheetTest, WithoutAJoystickTheStickIsNotCalibratedAndTheChoicesStay) {
  joy::headless::Unplug(stick_);
  DeviceSheet* d = Open();
  SetDeviceOptionSet(SettingsWorkCopy, Bits({0, 1, 3}));
  SettingsWorkCopy.musicVolume = 5;
  const SettingsRecord live = Settings, copy = SettingsWorkCopy;
  const DeviceSlot before = Controls.slots[0];
  printed.clear();
  ClickItem(d, 2);
  EXPECT_EQ(result_, 0xEE) << "the sheet answered its parent";
  EXPECT_EQ(childClosedCalls, 0);
  ASSERT_TRUE(IsOpen(d));
  ASSERT_NE(d->child, nullptr);
  EXPECT_EQ(d->child->window, parent_->window);
  std::vector<std::string> texts;
  for (const Printed& p : printed) texts.push_back(p.text);
  EXPECT_NE(
      std::find(texts.begin(), texts.end(),
                "No joystick is connected, so the Joystick cannot be set up. Connect one, or turn the stick off."),
      texts.end())
      << "no notice of the missing joystick";
  EXPECT_EQ(std::memcmp(&Settings, &live, sizeof live), 0);
  EXPECT_EQ(std::memcmp(&SettingsWorkCopy, &copy, sizeof copy), 0);
  EXPECT_EQ(Controls.slots[0].lock.lockstart, before.lock.lockstart);
  EXPECT_EQ(Controls.slots[0].devfile, before.devfile);
  EXPECT_EQ(Controls.slots[0].activeaxes, before.activeaxes);

  // Read: the sheet again, as the player left it.
  ClickItem(d->child, static_cast<int>(Items(d->child).size()) - 1);
  ASSERT_TRUE(IsOpen(d));
  EXPECT_EQ(d->child, nullptr);
  EXPECT_EQ(DeviceOptionSet(SettingsWorkCopy), Bits({0, 1, 3}));
  ClickItem(d, 3);  // the stick off
  ClickItem(d, 2);
  EXPECT_FALSE(IsOpen(d));
  EXPECT_EQ(result_, DEVICESHEET_DONE);
  EXPECT_EQ(static_cast<int>(Settings.musicVolume), 5);
  EXPECT_EQ(DeviceOptionSet(Settings), 0u);
}

// From another device the pop-up leads back to the plain joystick: its own
// file binds the stick library as the plain joystick, which calibrates
// without the force-feedback stick's warning and flies: the aileron follows
// the stick.
TEST_F(DeviceSheetTest, TheJoystickCanBeChosenBackAfterAnotherDevice) {
  // What the parent does on result 3: the option set into slot 0, then the
  // calibration (centre, both extremes) as the controls screen runs it.
  auto calibrate = [&] {
    SetDeviceOption(Controls, 0, DeviceOptionSet(SettingsWorkCopy));
    ASSERT_GT(PreCalibrate(Controls, 0), 0);
    SWord positions[4];
    joy::headless::SetAxes(stick_, 32767, 32767, 32767, 32767);
    CalibrateCentre(Controls, 0, positions);
    joy::headless::SetAxes(stick_, 0, 0, 32767, 32767);
    CalibrateExtreme(Controls, 0, positions);
    joy::headless::SetAxes(stick_, 65535, 65535, 32767, 32767);
    CalibrateExtreme(Controls, 0, positions);
    joy::headless::SetAxes(stick_, 32767, 32767, 32767, 32767);
    CalibrateCentre(Controls, 0, positions);
  };
  // The aileron as the flight reads it, the stick at `x` (a full read comes
  // every fourth read).
  auto aileron = [&](std::uint32_t x) {
    joy::headless::SetAxes(stick_, x, 32767, 32767, 32767);
    SWord v[1] = {AXIS_NOVALUE};
    for (int i = 0; i < 4; ++i) PollDevices(Controls, Bits({AU_AILERON}), v);
    return static_cast<int>(v[0]);
  };

  // Away to the force-feedback stick, which has no forces here and says so.
  DeviceSheet* d = Open();
  SetDeviceOptionSet(SettingsWorkCopy, Bits({0, 1}));
  ClickItem(ChooseInPopup(d, kForceCode), 2);
  ClickItem(d, 2);
  ASSERT_EQ(result_, DEVICESHEET_CALIBRATE);
  ASSERT_EQ(Controls.slots[0].devfile, DEVICE_FILE_BASE + kForceCode);
  EXPECT_EQ(Controls.slots[0].devicename, kForceCode);
  calibrate();
  EXPECT_EQ(Controls.axes[AU_AILERON].status, AE_LOW | AE_WARNING);

  // And back: the joystick's row is there, and its file is bound.
  d = Open();
  ClickItem(d, 7);
  ASSERT_NE(d->child, nullptr);
  ASSERT_FALSE(Rows(d->child).empty());
  EXPECT_EQ(Rows(d->child).front(), (std::pair<int, int>{kStickCode, 2600}));
  ClickItem(d->child, 1);
  ClickItem(ChooseInPopup(d, kStickCode), 2);
  EXPECT_EQ(d->chosenCode, kStickCode);
  ClickItem(d, 2);
  EXPECT_FALSE(IsOpen(d));
  EXPECT_EQ(result_, DEVICESHEET_CALIBRATE);
  const DeviceSlot& s = Controls.slots[0];
  EXPECT_EQ(s.devfile, DEVICE_FILE_BASE + kStickCode);
  EXPECT_EQ(s.devicename, kStickCode);
  EXPECT_TRUE(DeviceBound(s));
  calibrate();
  EXPECT_EQ(Controls.axes[AU_AILERON].status, AE_CORRECT);
  EXPECT_EQ(aileron(32767), 0);
  EXPECT_GT(aileron(65535), 30000);
  EXPECT_LT(aileron(0), -30000);
}

TEST_F(DeviceSheetTest, ThePopupOffersInstalledDevicesOnly) {
  DeviceSheet* d = Open();
  ClickItem(d, 7);
  Sheet* p = d->child;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->background, 26627);
  EXPECT_EQ(Rows(p), (std::vector<std::pair<int, int>>{{33, 2600}, {34, 3560}, {35, 4520}, {36, 5480}}));
  // Each row names its device and marks the chosen one: the standard file
  // is the plain joystick, until another row is clicked.
  auto shown = [&] {
    std::vector<std::string> rows;
    for (const Printed& r : printed)
      if (r.x == 2000) rows.push_back(r.text);
    return rows;
  };
  EXPECT_EQ(shown(),
            (std::vector<std::string>{"* Joystick", "  Game port pad", "  Force-feedback stick", "  Game port stick"}));
  printed.clear();
  Click(p, Items(p)[5]);
  Frame();
  EXPECT_EQ(shown(),
            (std::vector<std::string>{"  Joystick", "  Game port pad", "* Force-feedback stick", "  Game port stick"}));
  ClickItem(p, 1);
}

// Missing files leave no gaps; with none the pop-up has its title and
// buttons only.
TEST_F(DeviceSheetTest, ThePopupsRowsFollowTheFiles) {
  // Slots 0x0B and 0x11 of a directory of our own: copies of the pad.
  const std::string pad = os::MapPath(FILEMAN.FileNameFromNumber(0xC90C));
  const std::string dir = root_ + "/user/DEVS";
  std::filesystem::create_directories(dir);
  std::string list(16 * 0x12, '\0');
  std::memcpy(&list[0], "DIR.DIR", 7);
  std::memcpy(&list[16 * 0x0B], "FIRST.SO", 8);
  std::memcpy(&list[16 * 0x11], "LAST.SO", 7);
  std::filesystem::copy_file(pad, dir + "/FIRST.SO");
  std::filesystem::copy_file(pad, dir + "/LAST.SO");
  std::ofstream(dir + "/DIR.DIR", std::ios::binary) << list;
  FILEMAN.SetDirectoryPath(0xC900, "U:\\DEVS");
  std::uint16_t code = 35;
  Sheet* p = MakeDeviceChoicePopup({0, 0}, &screen, &code);
  EXPECT_EQ(Rows(p), (std::vector<std::pair<int, int>>{{33, 2600}, {39, 3560}}));
  delete p;

  std::filesystem::remove(dir + "/FIRST.SO");
  std::filesystem::remove(dir + "/LAST.SO");
  p = MakeDeviceChoicePopup({0, 0}, &screen, &code);
  EXPECT_EQ(Items(p).size(), 3u);
  delete p;
}

TEST_F(DeviceSheetTest, PopupCancelRestoresTheCodeAndChangeStartsFromSlotZero) {
  DeviceSheet* d = Open();
  DeviceChoicePopup* p = ChooseInPopup(d, 36);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(d->chosenCode, 36);
  ClickItem(p, 1);  // cancel
  EXPECT_EQ(d->child, nullptr);
  EXPECT_EQ(d->chosenCode, kStickCode);

  // An earlier choice kept with OK is dropped when the pop-up opens again.
  p = ChooseInPopup(d, kPadCode);
  ClickItem(p, 2);
  ASSERT_EQ(d->chosenCode, kPadCode);
  ClickItem(d, 7);
  ASSERT_NE(d->child, nullptr);
  EXPECT_EQ(d->chosenCode, kStickCode);
  EXPECT_EQ(static_cast<DeviceChoicePopup*>(d->child)->initialCode, kStickCode);
}

TEST_F(DeviceSheetTest, CancelForgetsTheChoiceAndTouchesNothing) {
  DeviceSheet* d = Open();
  SetDeviceOptionSet(SettingsWorkCopy, Bits({0, 1}));
  const SettingsRecord live = Settings;
  const DeviceSlot before = Controls.slots[0];
  ClickItem(ChooseInPopup(d, kPadCode), 2);
  ClickItem(d, 5);  // throttle on, in the copy only
  ClickItem(d, 1);
  EXPECT_FALSE(IsOpen(d));
  EXPECT_EQ(result_, DEVICESHEET_DONE);
  EXPECT_EQ(std::memcmp(&Settings, &live, sizeof live), 0);
  EXPECT_EQ(DeviceOptionSet(SettingsWorkCopy), Bits({0, 1, 3}));
  EXPECT_EQ(Controls.slots[0].devfile, before.devfile);
  EXPECT_EQ(Controls.slots[0].lock.lockstart, before.lock.lockstart);
  EXPECT_EQ(Controls.slots[0].activeaxes, before.activeaxes);
}

TEST_F(DeviceSheetTest, TheTwoLayouts) {
  // Embedded, the change button keeps to the corner of the size given.
  DeviceSheet* d = Open({280, 2200}, {19000, 12000});
  EXPECT_EQ(d->background, 25987);
  auto items = Items(d);
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(d->focus, items[1]);
  EXPECT_EQ(items[7]->x, 19000 - 4400);
  EXPECT_EQ(items[7]->y, 12000 - 2160);
  EXPECT_EQ(items[3]->x, 4000);
  EXPECT_EQ(items[0]->y, -40);
  ClickItem(d, 1);

  d = Open({0, 0}, {25600, 19200});
  EXPECT_EQ(d->background, 25988);
  items = Items(d);
  EXPECT_EQ(items[0]->x, 2720);
  EXPECT_EQ(items[3]->x, 6720);
  EXPECT_EQ(items[6]->y, 12040);
  EXPECT_EQ(items[7]->x, 18480);
  EXPECT_EQ(items[7]->y, 12240);
  // The title names slot 0's device, the change button says what it does.
  std::vector<std::string> texts;
  for (const Printed& p : printed) texts.push_back(p.text);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts.front(), "Joystick");
  EXPECT_EQ(texts.back(), "Change device");
}

}  // namespace
