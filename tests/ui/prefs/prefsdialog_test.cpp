// The preferences dialog on the real forms layer, over a root sheet that
// stands for its opener, with fakes for the panels that record what they
// were built with: every button copies the live settings first and opens
// its panel where it belongs, the display button's two live bits, the
// answers of the device sheet, the close that tells no session anything and
// never writes the opener's byte, the dimmed buttons under a panel; then the
// registration and the three openers (the main menu, the home frame, the
// flight's builders) with the real dialog.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ui/datafixture.h"
#include "general/commsession.h"
#include "general/controls.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "input/devices.h"
#include "text/textrefs.h"
#include "ui/prefs/controlssheet.h"
#include "ui/prefs/devicesheet.h"
#include "ui/flight/flightscreen.h"
#include "ui/career/homeframe.h"
#include "ui/frontend/mainmenu.h"
#include "ui/prefs/prefsdialog.h"

namespace {

// A panel as the dialog sees it: what it was built with and what the two
// records held at that moment.
struct FakePanel : Sheet {
  explicit FakePanel(std::string n) : name(std::move(n)) {
    AddSheetItem(this, PLACE_FOCUS, new SheetItem(0, 0, 100, 100));
  }
  std::string name;
  ScreenXY position{-1, -1}, size{-1, -1};
  WindowNode* parentWindow = nullptr;
  std::uint8_t* result = nullptr;
  SettingsRecord liveAtBuild{}, copyAtBuild{};
};

std::vector<FakePanel*> built;
bool noControls = false;  // the controls builder answers none (nothing to calibrate)

FakePanel* Record(const char* name, ScreenXY at, WindowNode* window) {
  auto* p = new FakePanel(name);
  p->position = at;
  p->parentWindow = window;
  p->liveAtBuild = Settings;
  p->copyAtBuild = SettingsWorkCopy;
  built.push_back(p);
  return p;
}
template <int K>
Sheet* Panel(ScreenXY at, WindowNode* window) {
  static const char* const names[] = {"one", "two", "three", "sound", "display"};
  return Record(names[K], at, window);
}
Sheet* Devices(ScreenXY at, ScreenXY size, WindowNode* window, std::uint8_t* result) {
  FakePanel* p = Record("devices", at, window);
  p->size = size;
  p->result = result;
  return p;
}
Sheet* Controls_(ScreenXY at, WindowNode* window) { return noControls ? nullptr : Record("controls", at, window); }

PreferenceScreenBuilders Fakes() {
  PreferenceScreenBuilders b;
  b.panelOne = Panel<0>;
  b.panelTwo = Panel<1>;
  b.panelThree = Panel<2>;
  b.sound = Panel<3>;
  b.display = Panel<4>;
  b.devices = Devices;
  b.controls = Controls_;
  return b;
}

// Whatever goes to a session.
int sent = 0;
bool RecordSend(CommsSession&, const void*, std::uint32_t) {
  ++sent;
  return true;
}

// What the drawing hooks were asked for.
struct Recolour {
  std::int32_t x, y;
  std::uint8_t colour;
};
std::vector<Recolour> recoloured;
std::vector<FileNum> pictures;

class PrefsDialogTest : public UIDataTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenData("prefsdialog", 0));
    savedScreen_ = Screen;
    Screen = &screen;
    built.clear();
    noControls = false;
    sent = 0;
    recoloured.clear();
    pictures.clear();
    FormsHooks& h = CurrentFormsHooks();
    h.remapRect = [](WindowNode&, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::uint8_t c) {
      recoloured.push_back({x, y, c});
    };
    h.drawPicture = [](WindowNode&, FileNum file) { pictures.push_back(file); };
    SetSessionTransport({RecordSend, nullptr});
    SetPreferenceScreenBuilders(Fakes());
    SettingsDefaults(Settings);
    savedControls_ = Controls.slots[0].activeaxes;
  }
  void TearDown() override {
    UITest::TearDown();
    SetPreferenceScreenBuilders(DefaultPreferenceScreenBuilders());
    SetSessionTransport({nullptr, nullptr});
    SetHomeFrameBuilders(DefaultHomeFrameBuilders());
    SetFlightChildBuilders({});
    SetPreferencesBuilder(nullptr);
    Session.multiplayer = Session.host = 0;
    Controls.slots[0].activeaxes = savedControls_;
    Screen = savedScreen_;
    CloseData();
  }

  // The opener (a root sheet with a button) and the dialog as its child,
  // taking the input.
  void Open() {
    opener_ = new Sheet;
    opener_->window = &screen;
    AddSheetItem(opener_, PLACE_FOCUS, new SheetItem(0, 0, 100, 100));
    AttachChildSheet(nullptr, opener_, screen);
    callerByte_ = 0xEE;
    dialog_ = static_cast<PreferencesDialog*>(MakePreferencesDialog({0, 0}, &screen, &callerByte_));
    ASSERT_NE(dialog_, nullptr);
    ASSERT_TRUE(ChildSheet(opener_, dialog_));
    Frame();
    ASSERT_EQ(Launch.current, dialog_);
  }
  void Press(SheetItem* button) {
    button->activate(dialog_, button);
    Frame();
  }
  FakePanel* Child() { return dynamic_cast<FakePanel*>(dialog_->child); }
  // The open panel closes, as a panel does (its close code redraws the dialog).
  void CloseChild(int message = 7) {
    ASSERT_NE(dialog_->child, nullptr);
    CloseSheet(dialog_->child, message);
    Frame();
  }
  // The device sheet answers and closes without a message, as it does.
  void DevicesAnswer(std::uint8_t answer) {
    FakePanel* d = Child();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->name, "devices");
    *d->result = answer;
    CloseChild(0);
  }

  Sheet* opener_ = nullptr;
  PreferencesDialog* dialog_ = nullptr;
  std::uint8_t callerByte_ = 0;
  ScreenRecord* savedScreen_ = nullptr;
  AxisUsesField savedControls_ = 0;
};

TEST_F(PrefsDialogTest, TheDialogIsAWholeScreenOverItsPictureWithTheFocusOnClose) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(dialog_->background, PREFSDIALOG_PICTURE);
  EXPECT_EQ(dialog_->focus, dialog_->closeButton);
  // Seven buttons take the focus; the title does not.
  int focusable = 0;
  for (SheetItem* it = dialog_->focusable; it != nullptr; it = it->link2) {
    EXPECT_NE(it, dialog_->title);
    ++focusable;
  }
  EXPECT_EQ(focusable, 7);
  ASSERT_NE(dialog_->window, nullptr);
  EXPECT_EQ(dialog_->window->width, 640);
  EXPECT_EQ(dialog_->window->height, 480);
  // The title, printed in its box over the picture.
  static std::vector<std::string> prints;
  prints.clear();
  CurrentFormsHooks().printText = [](WindowNode&, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                     std::uint16_t flags, UITextRef text, FileNum font, std::uint8_t colour) {
    prints.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h) +
                     " " + std::to_string(flags) + " " + std::to_string(text) + " " + std::to_string(font) + " " +
                     std::to_string(colour));
  };
  SheetItemMessage(dialog_, 5);
  Frame();
  const std::string title = "0,0,20680,1600 " + std::to_string(0x8050) + " " + std::to_string(TEXT_PREFERENCES) + " " +
                            std::to_string(0x6608) + " 0";
  EXPECT_EQ(prints, std::vector<std::string>{title});
}

// A click at the middle of each button (in units of the screen) opens its
// panel in the dialog's window, where the panel belongs; each one after the
// live record went into the working copy, which held something else before.
TEST_F(PrefsDialogTest, EachButtonCopiesTheLiveSettingsAndOpensItsPanelInPlace) {
  struct Case {
    const char* name;
    std::int32_t x, y, w, h;  // the button, in units
    ScreenXY at;
    ScreenXY size;
    bool deviceHandler;
  };
  const Case cases[] = {
      {"one", 23200, 640, 1880, 1720, {280, 2200}, {-1, -1}, false},
      {"two", 21000, 6120, 2400, 1480, {280, 2200}, {-1, -1}, false},
      {"three", 23600, 5680, 1840, 2240, {280, 2200}, {-1, -1}, false},
      {"sound", 21440, 3000, 920, 2320, {280, 2200}, {-1, -1}, false},
      {"display", 22680, 3480, 2760, 1200, {18400, 2560}, {-1, -1}, false},
      {"devices", 21360, 760, 1360, 1360, {280, 2200}, {20160, 12800}, true},
  };
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    built.clear();
    Settings.sampleVolume = 11;
    Settings.musicVolume = 99;
    Settings.optionBits16 = 0x0085;
    SettingsWorkCopy = Settings;
    SettingsWorkCopy.sampleVolume = 55;  // a stale copy
    SettingsWorkCopy.optionBits16 = 0x1234;
    dialog_->childClosed = DeviceSheetClosed;  // left over; a panel button clears it

    *MousePosition() = {static_cast<std::int16_t>(c.x + c.w / 2), static_cast<std::int16_t>(c.y + c.h / 2)};
    PostInputEvent(KeyTests, {KEYCODE_LEFTMOUSE, 0, KEYHIT});
    Frame();
    Frame();
    ASSERT_EQ(built.size(), 1u);
    FakePanel* p = built[0];
    EXPECT_EQ(p->name, c.name);
    EXPECT_EQ(dialog_->child, p);
    EXPECT_EQ(Launch.current, p);
    EXPECT_EQ(p->parentWindow, dialog_->window);
    EXPECT_EQ(p->position.x, c.at.x);
    EXPECT_EQ(p->position.y, c.at.y);
    EXPECT_EQ(p->size.x, c.size.x);
    EXPECT_EQ(p->size.y, c.size.y);
    EXPECT_EQ(+p->copyAtBuild.sampleVolume, 11u);
    EXPECT_EQ(+p->copyAtBuild.musicVolume, 99u);
    EXPECT_EQ(+p->copyAtBuild.optionBits16, 0x0085u);
    if (c.deviceHandler) {
      EXPECT_EQ(dialog_->childClosed, DeviceSheetClosed);
      EXPECT_EQ(p->result, &dialog_->answer);
    } else {
      EXPECT_EQ(dialog_->childClosed, nullptr);
    }
    EXPECT_EQ(callerByte_, 0xEE);
    dialog_->childClosed = nullptr;
    CloseChild();
    ASSERT_EQ(dialog_->child, nullptr);
    ASSERT_EQ(Launch.current, dialog_);
  }
}

// The display panel edits the live record: two of its bits are off while it
// is open, whatever the panel does; the working copy keeps them (the panel's
// cancel restores the record from it). Nothing else changes.
TEST_F(PrefsDialogTest, TheDisplayButtonClearsTwoLiveBitsAndTheCopyKeepsThem) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Settings.optionBits16 = 0xFFFF;
  Settings.optionBits32 = 0xA5FFFFFFu;
  Press(dialog_->displayButton);
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(+Settings.optionBits16, 0xFF7Fu);
  EXPECT_EQ(+Settings.optionBits32, 0xA5FFFFFDu);
  EXPECT_EQ(+SettingsWorkCopy.optionBits16, 0xFFFFu);
  EXPECT_EQ(+SettingsWorkCopy.optionBits32, 0xA5FFFFFFu);
  // The panel sees the record with the bits already off.
  EXPECT_EQ(+built[0]->liveAtBuild.optionBits16, 0xFF7Fu);
  // Left unchanged, the bits stay off.
  CloseChild();
  EXPECT_EQ(+Settings.optionBits16, 0xFF7Fu);
  // The other buttons leave the live record alone.
  const SettingsRecord before = Settings;
  for (SheetItem* b : {dialog_->panelOneButton, dialog_->panelTwoButton, dialog_->panelThreeButton,
                       dialog_->soundButton, dialog_->devicesButton}) {
    Press(b);
    dialog_->childClosed = nullptr;
    CloseChild();
  }
  EXPECT_EQ(std::memcmp(&Settings, &before, sizeof before), 0);
}

// The device sheet's answers. It commits nothing itself on 3: the working
// copy holds its settings, and the dialog stores the device option set and
// opens the calibration, or commits the copy when there is nothing to
// calibrate. 0 keeps the handler (a sheet of the device sheet's closed
// first); 1 and the rest commit nothing.
TEST_F(PrefsDialogTest, TheDeviceSheetsAnswers) {
  struct Case {
    const char* what;
    std::uint8_t answer;
    bool calibrates;    // the controls builder gives a sheet
    bool handlerStays;  // DeviceSheetClosed still the dialog's handler
    bool storesOption;  // the copy's option set in device slot 0
    bool controlsOpen;  // the calibration sheet is the dialog's child
    bool commits;       // the copy in the live record
  };
  const Case cases[] = {
      {"0: nothing yet", 0, true, true, false, false, false},
      {"1: done", 1, true, false, false, false, false},
      {"3: calibrate", 3, true, false, true, true, false},
      {"3: nothing to calibrate", 3, false, false, true, false, true},
      {"2: nothing", 2, true, true, false, false, false},
      {"200: nothing", 200, true, true, false, false, false},
  };
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    noControls = !c.calibrates;
    built.clear();
    SettingsDefaults(Settings);
    Settings.musicVolume = 10;
    Controls.slots[0].activeaxes = 0x100;
    Press(dialog_->devicesButton);
    ASSERT_EQ(built.size(), 1u);
    // The sheet's edits, in the working copy.
    SettingsWorkCopy.musicVolume = 77;
    SetDeviceOptionSet(SettingsWorkCopy, 0x0D);
    DevicesAnswer(c.answer);
    EXPECT_EQ(dialog_->childClosed == DeviceSheetClosed, c.handlerStays);
    EXPECT_EQ(Controls.slots[0].activeaxes, c.storesOption ? 0x0Du : 0x100u);
    FakePanel* child = Child();
    EXPECT_EQ(child != nullptr && child->name == "controls", c.controlsOpen);
    if (c.controlsOpen) {
      EXPECT_EQ(child->position.x, 0);
      EXPECT_EQ(child->position.y, 0);
      EXPECT_EQ(child->parentWindow, dialog_->window);
      EXPECT_EQ(Launch.current, child);
    }
    EXPECT_EQ(+Settings.musicVolume, c.commits ? 77u : 10u);
    if (c.commits) {
      EXPECT_EQ(std::memcmp(&Settings, &SettingsWorkCopy, sizeof Settings), 0);
    }
    EXPECT_EQ(callerByte_, 0xEE);
    if (dialog_->child != nullptr) CloseChild();
    dialog_->childClosed = nullptr;
    // The controls sheet's closing runs no device handling again.
    EXPECT_EQ(+Settings.musicVolume, c.commits ? 77u : 10u);
    ASSERT_EQ(dialog_->child, nullptr);
  }
}

// The close button: no session hears anything (nothing goes out through the
// transport), the opener's byte is as the opener left it, and the opener is
// redrawn and takes the input again.
TEST_F(PrefsDialogTest, ClosingWithoutASessionSendsNothingAndLeavesTheOpenersByte) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Session.multiplayer = 0;
  Session.host = 0;
  MissionRec.Set16(MR_CAREERPOSITION, 7);
  Frame();
  Frame();  // the opener's redraws have run out
  ASSERT_EQ(opener_->RedrawState(), 0);
  dialog_->closeButton->activate(dialog_, dialog_->closeButton);
  EXPECT_GT(opener_->RedrawState(), 0) << "the close code did not redraw the opener";
  Frame();
  EXPECT_EQ(opener_->child, nullptr);
  EXPECT_EQ(Launch.current, opener_);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(callerByte_, 0xEE);
  EXPECT_EQ(Launch.root, opener_);
}

// While a panel is open the buttons are greyed (colour 48 over their box);
// once it has closed the dialog is drawn whole again, picture and all. The focus button is
// highlighted in colour 16.
TEST_F(PrefsDialogTest, TheButtonsAreGreyedUnderAPanel) {
  ASSERT_NO_FATAL_FAILURE(Open());
  auto count = [](SheetItem* b, std::uint8_t colour) {
    int n = 0;
    for (const Recolour& r : recoloured) n += r.x == b->x && r.y == b->y && r.colour == colour;
    return n;
  };
  EXPECT_GT(count(dialog_->closeButton, 16), 0);
  recoloured.clear();
  Press(dialog_->soundButton);
  Frame();
  ASSERT_NE(Child(), nullptr);
  for (SheetItem* b : {dialog_->devicesButton, dialog_->panelOneButton, dialog_->displayButton, dialog_->panelTwoButton,
                       dialog_->panelThreeButton})
    EXPECT_GT(count(b, 48), 0) << b->x << "," << b->y;
  recoloured.clear();
  pictures.clear();
  CloseChild();
  Frame();
  EXPECT_EQ(count(dialog_->panelOneButton, 48), 0);
  EXPECT_NE(std::find(pictures.begin(), pictures.end(), PREFSDIALOG_PICTURE), pictures.end());
}

// A panel that could not be built leaves the dialog taking the input.
TEST_F(PrefsDialogTest, APanelThatIsNotThereLeavesTheDialogAsItIs) {
  PreferenceScreenBuilders none;
  SetPreferenceScreenBuilders(none);
  ASSERT_NO_FATAL_FAILURE(Open());
  for (SheetItem* b : {dialog_->panelOneButton, dialog_->panelTwoButton, dialog_->panelThreeButton,
                       dialog_->soundButton, dialog_->displayButton, dialog_->devicesButton}) {
    Press(b);
    EXPECT_EQ(dialog_->child, nullptr);
    EXPECT_EQ(dialog_->childClosed, nullptr);
    EXPECT_EQ(Launch.current, dialog_);
  }
  EXPECT_EQ(callerByte_, 0xEE);
}

TEST_F(PrefsDialogTest, RegistrationGivesEveryOpenerItsScreens) {
  const HomeFrameBuilders before = HomeFrameBuilderTable();
  RegisterPreferenceScreens();
  HomeFrameBuilders expected = before;
  expected.preferencesDialog = MakePreferencesDialog;
  expected.deviceSheet = MakeDeviceSheet;
  expected.controlsSheet = MakeControlsSheet;
  EXPECT_EQ(std::memcmp(&HomeFrameBuilderTable(), &expected, sizeof expected), 0);
  const FlightChildBuilders& f = FlightChildBuilderTable();
  EXPECT_EQ(f.flightMap, nullptr);  // not the dialog's to give
  ASSERT_NE(f.preferences, nullptr);
  ASSERT_NE(f.deviceSheet, nullptr);
  ASSERT_NE(f.controlsSheet, nullptr);

  // The flight's sheets cover its whole screen in its own window.
  Sheet flight;
  flight.window = &screen;
  std::uint8_t result = 25;
  Sheet* d = f.preferences(&flight, &result);
  ASSERT_NE(dynamic_cast<PreferencesDialog*>(d), nullptr);
  EXPECT_EQ(d->window->width, 640);
  EXPECT_EQ(d->window->height, 480);
  delete d;
  built.clear();
  std::unique_ptr<Sheet> devices(f.deviceSheet(&flight, &result));
  std::unique_ptr<Sheet> controls(f.controlsSheet(&flight));
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(built[0]->name, "devices");
  EXPECT_EQ(built[0]->position.x, 0);
  EXPECT_EQ(built[0]->size.x, 25600);
  EXPECT_EQ(built[0]->size.y, 19200);
  EXPECT_EQ(built[0]->result, &result);
  EXPECT_EQ(built[0]->parentWindow, &screen);
  EXPECT_EQ(built[1]->name, "controls");
  EXPECT_EQ(built[1]->parentWindow, &screen);
  EXPECT_EQ(result, 25);

  // A flight builder given before is kept.
  FlightChildBuilders given;
  given.preferences = [](Sheet*, std::uint8_t*) -> Sheet* { return nullptr; };
  SetFlightChildBuilders(given);
  RegisterPreferenceScreens();
  EXPECT_EQ(FlightChildBuilderTable().preferences, given.preferences);
  EXPECT_NE(FlightChildBuilderTable().deviceSheet, nullptr);
}

// The main menu's preferences button: state 24, the dialog as the menu's
// child at (0, 0) over the menu's window; closed, the menu takes the input
// and is drawn again (its buttons print only while it has the input), and
// the button opens the dialog once more.
TEST_F(PrefsDialogTest, TheMainMenuOpensTheDialogAndIsUsableAfterIt) {
  std::vector<UITextRef> printed;
  static std::vector<UITextRef>* sink;
  sink = &printed;
  CurrentFormsHooks().printText = [](WindowNode&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint16_t,
                                     UITextRef text, FileNum, std::uint8_t) { sink->push_back(text); };
  RegisterPreferenceScreens();
  Launch.builder = MakeMainMenu;
  Frame();
  auto* menu = static_cast<MainMenuSheet*>(Launch.root);
  ASSERT_NE(menu, nullptr);
  SheetItem* prefs = nullptr;
  for (SheetItem* it = menu->drawn; it != nullptr; it = it->link1)
    if (auto* b = dynamic_cast<TextButton*>(it); b != nullptr && b->text == TEXT_PREFERENCES) prefs = b;
  ASSERT_NE(prefs, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    menu->state = 0;
    prefs->activate(menu, prefs);
    Frame();
    EXPECT_EQ(menu->state, MAINMENU_PREFERENCES_STATE);
    auto* dialog = dynamic_cast<PreferencesDialog*>(menu->child);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Launch.current, dialog);
    // A second press while it is open opens nothing more.
    prefs->activate(menu, prefs);
    Frame();
    EXPECT_EQ(menu->child, dialog);
    printed.clear();
    dialog->closeButton->activate(dialog, dialog->closeButton);
    Frame();
    EXPECT_EQ(Launch.root, menu);
    EXPECT_EQ(menu->child, nullptr);
    EXPECT_EQ(Launch.current, menu);
    EXPECT_EQ(menu->state, MAINMENU_PREFERENCES_STATE);
    EXPECT_NE(std::find(printed.begin(), printed.end(), TEXT_SCRAMBLE), printed.end()) << "the menu was not redrawn";
  }
}

// The home frame's preferences state: the dialog at (0, 0) of the frame's
// window in place of its page; its close leads to the home page again.
TEST_F(PrefsDialogTest, TheHomeFrameOpensTheDialogAndComesHomeAfterIt) {
  GameMode = GM_CAREER0;
  InitMissionRecord(MissionRec, *ModeTemplateTable[GM_CAREER0]);
  RegisterPreferenceScreens();
  auto* f = static_cast<HomeFrame*>(MakeHomeFrame());
  ASSERT_NE(f, nullptr);
  AttachChildSheet(nullptr, f, screen);
  ApplyPendingSheets(screen);
  ASSERT_NE(f->page, nullptr);
  f->state = FLOW_PREFERENCES;
  CloseSheet(f->page, 7);
  Frame();
  auto* dialog = dynamic_cast<PreferencesDialog*>(f->page);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(f->state, FLOW_HOME_INIT);
  dialog->closeButton->activate(dialog, dialog->closeButton);
  Frame();
  ASSERT_NE(f->page, nullptr);
  EXPECT_EQ(dynamic_cast<PreferencesDialog*>(f->page), nullptr);
  EXPECT_EQ(f->page->background, MissionRec.U16(MR_PICTURE_HOMEPAGE));
  EXPECT_EQ(Launch.current, f->page);
  SetHomeFrameBuilders(DefaultHomeFrameBuilders());
}

}  // namespace

namespace {

// The flight's device key: the device sheet's answer 3 stores the settings
// copy's device option set into slot 0 and opens the controls sheet, whose
// closing gives the flight back; with nothing to calibrate the copy is
// committed and the flight comes back at once; 1 and other answers give it
// back with nothing committed. (The flight here is the bare screen, without
// a mission: what its handler does, not the flight's drawing.)
TEST_F(PrefsDialogTest, TheFlightsDeviceSheetAnswers) {
  struct Case {
    const char* what;
    std::uint8_t answer;
    bool calibrates;
    bool storesOption, controlsOpen, commits;
  };
  const Case cases[] = {
      {"1: done", 1, true, false, false, false},
      {"3: calibrate", 3, true, true, true, false},
      {"3: nothing to calibrate", 3, false, true, false, true},
      {"0: nothing", 0, true, false, false, false},
  };
  Screen = nullptr;  // the display stays as it is
  RegisterPreferenceScreens();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    noControls = !c.calibrates;
    built.clear();
    auto* f = new FlightScreen;
    f->window = &screen;
    AttachChildSheet(nullptr, f, screen);
    SettingsDefaults(Settings);
    Settings.musicVolume = 10;
    SettingsCopy = Settings;
    SettingsCopy.musicVolume = 77;  // what the device sheet accepted
    SetDeviceOptionSet(SettingsCopy, 0x0D);
    Controls.slots[0].activeaxes = 0x100;
    Sheet* devices = FlightChildBuilderTable().deviceSheet(f, &f->deviceResult);
    ASSERT_NE(devices, nullptr);
    ASSERT_TRUE(ChildSheet(f, devices));
    f->childSheet = devices;
    f->childClosed = FlightDeviceSheetClosed;
    Frame();
    f->layoutCountdown = 0;
    f->firstFrame = 0;
    f->deviceResult = c.answer;
    CloseSheet(devices, 0);
    Frame();
    EXPECT_EQ(Controls.slots[0].activeaxes, c.storesOption ? 0x0Du : 0x100u);
    auto* controls = dynamic_cast<FakePanel*>(f->child);
    EXPECT_EQ(controls != nullptr, c.controlsOpen);
    EXPECT_EQ(+Settings.musicVolume, c.commits ? 77u : 10u);
    // Given back: the bar laid out again and a first frame.
    EXPECT_EQ(f->firstFrame == 1 && f->layoutCountdown == 3, !c.controlsOpen);
    if (controls != nullptr) {
      EXPECT_EQ(controls->name, "controls");
      EXPECT_EQ(controls->parentWindow, &screen);
      EXPECT_EQ(f->childSheet, controls);
      CloseSheet(controls, 7);
      Frame();
      EXPECT_EQ(f->child, nullptr);
      EXPECT_EQ(f->childSheet, nullptr);
      EXPECT_TRUE(f->firstFrame == 1 && f->layoutCountdown == 3) << "the controls sheet's close left the flight down";
      EXPECT_EQ(+Settings.musicVolume, 10u);  // the controls sheet commits on its own accept
    }
    CloseSheet(f, 0);
    Frame();
  }
}

}  // namespace
