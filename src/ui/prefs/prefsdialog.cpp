#include "ui/prefs/prefsdialog.h"

#include <new>

#include "general/commsession.h"
#include "general/controls.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "input/devices.h"
#include "text/textrefs.h"
#include "ui/prefs/controlssheet.h"
#include "ui/prefs/devicesheet.h"
#include "ui/prefs/displaypanel.h"
#include "ui/flight/flightscreen.h"
#include "ui/career/homeframe.h"
#include "ui/frontend/mainmenu.h"
#include "ui/prefs/prefspanels.h"
#include "ui/prefs/soundsheet.h"

namespace {

PreferenceScreenBuilders screens = DefaultPreferenceScreenBuilders();

using PanelBuilder = Sheet* (*)(ScreenXY position, WindowNode* parent);

PreferencesDialog* Dialog(Sheet* sheet) { return static_cast<PreferencesDialog*>(sheet); }

// The panel built in the dialog's window and made its child. A panel that
// could not be built leaves the dialog as it is.
void OpenChild(Sheet* dialog, Sheet* child) {
  if (child == nullptr) return;
  if (dialog->child != nullptr || !ChildSheet(dialog, child)) delete child;
}

// The steps every button that opens something shares: the live settings
// into the working copy, the handler for the closing child, the dialog
// redrawn (dimmed under the child).
void PrepareChild(Sheet* dialog, SheetHandler closed) {
  FillSettingsWorkCopy();
  dialog->childClosed = closed;
  SheetItemMessage(dialog, 5);
}

void OpenPanel(Sheet* dialog, PanelBuilder builder) {
  PrepareChild(dialog, nullptr);
  if (builder != nullptr) OpenChild(dialog, builder(PREFSDIALOG_PANEL_AT, dialog->window));
}

void PanelOne(Sheet* dialog, SheetItem*) { OpenPanel(dialog, screens.panelOne); }
void PanelTwo(Sheet* dialog, SheetItem*) { OpenPanel(dialog, screens.panelTwo); }
void PanelThree(Sheet* dialog, SheetItem*) { OpenPanel(dialog, screens.panelThree); }
void SoundPanel(Sheet* dialog, SheetItem*) { OpenPanel(dialog, screens.sound); }

// The display panel works on the live record; these two bits are off while
// it is open (the working copy keeps them, so the panel's cancel restores them).
void DisplayPanel(Sheet* dialog, SheetItem*) {
  PrepareChild(dialog, nullptr);
  Settings.optionBits16 = static_cast<std::uint16_t>(Settings.optionBits16 & ~PREFSDIALOG_DISPLAY_FLIGHT_BIT);
  Settings.optionBits32 &= ~PREFSDIALOG_DISPLAY_DIFFICULTY_BIT;
  if (screens.display != nullptr) OpenChild(dialog, screens.display(PREFSDIALOG_DISPLAY_AT, dialog->window));
}

void DevicePanel(Sheet* sheet, SheetItem*) {
  PreferencesDialog* dialog = Dialog(sheet);
  PrepareChild(dialog, DeviceSheetClosed);
  // The sheet always answers; until it does, its closing changes nothing.
  dialog->answer = 0;
  Sheet* devices = screens.devices != nullptr
                       ? screens.devices(PREFSDIALOG_PANEL_AT, PREFSDIALOG_DEVICE_SIZE, dialog->window, &dialog->answer)
                       : nullptr;
  if (devices == nullptr || dialog->child != nullptr || !ChildSheet(dialog, devices)) {
    delete devices;
    dialog->childClosed = nullptr;
  }
}

// Leaving the preferences: a session hears that this player left them and,
// from the host, the settings the game is played with.
void CloseDialog(Sheet* dialog, SheetItem*) {
  SendPrefsState(Session, 0);
  SendGameSettings(Session, Settings, MissionRec.U16(MR_CAREERPOSITION), Settings.timeLimit, false);
  CloseSheet(dialog, PREFSDIALOG_CLOSE_CODE);
}

void DrawTitle(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  PrintInBox(sheet, item->x, item->y, item->width, item->height, PREFSDIALOG_TITLE_PRINT, TEXT_PREFERENCES,
             PREFSDIALOG_TITLE_FONT, 0);
}

SheetItem* AddButton(Sheet* dialog, int placement, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                     ItemCallback activate) {
  auto* b = new (std::nothrow) SheetItem(x, y, w, h);
  if (b == nullptr) return nullptr;
  b->draw = DrawPictureButton;
  b->drawSelected = DrawPictureButtonSelected;
  b->activate = activate;
  return AddSheetItem(dialog, placement, b);
}

}  // namespace

PreferencesDialog::PreferencesDialog(ScreenXY position, WindowNode* parent)
    : PrefsSheet(position, ScreenXY{25600, 19200}, parent, PREFSDIALOG_PICTURE) {}

Sheet* MakePreferencesDialog(ScreenXY position, WindowNode* parent, std::uint8_t*) {
  auto* d = new (std::nothrow) PreferencesDialog(position, parent);
  if (d == nullptr) return nullptr;
  constexpr int kButton = PLACE_DRAWN | PLACE_FOCUSABLE;
  // On a display larger than 640 x 480 the picture covers its top-left
  // corner only: the rest is painted black, so that nothing of the screen
  // under the dialog shows beside it.
  for (std::int16_t bx : {std::int16_t{640}, std::int16_t{0}}) {
    auto* blank = new (std::nothrow) SheetItem(bx, bx == 0 ? 480 : 0, 25600, 19200);
    if (blank == nullptr) {
      delete d;
      return nullptr;
    }
    blank->draw = BlankOuterArea;
    AddSheetItem(d, PLACE_DRAWN, blank);
  }
  auto* title = new (std::nothrow) SheetItem(0, 0, 20680, 1600);
  if (title == nullptr) {
    delete d;
    return nullptr;
  }
  title->draw = title->drawSelected = DrawTitle;
  d->title = AddSheetItem(d, PLACE_DRAWN, title);
  d->closeButton = AddButton(d, kButton | PLACE_FOCUS, 23920, 8760, 1000, 1440, CloseDialog);
  d->devicesButton = AddButton(d, kButton, 21360, 760, 1360, 1360, DevicePanel);
  d->panelOneButton = AddButton(d, kButton, 23200, 640, 1880, 1720, PanelOne);
  d->soundButton = AddButton(d, kButton, 21440, 3000, 920, 2320, SoundPanel);
  d->displayButton = AddButton(d, kButton, 22680, 3480, 2760, 1200, DisplayPanel);
  d->panelTwoButton = AddButton(d, kButton, 21000, 6120, 2400, 1480, PanelTwo);
  d->panelThreeButton = AddButton(d, kButton, 23600, 5680, 1840, 2240, PanelThree);
  if (d->closeButton == nullptr || d->devicesButton == nullptr || d->panelOneButton == nullptr ||
      d->soundButton == nullptr || d->displayButton == nullptr || d->panelTwoButton == nullptr ||
      d->panelThreeButton == nullptr) {
    delete d;
    return nullptr;
  }
  return d;
}

void DeviceSheetClosed(Sheet* sheet, Sheet*) {
  PreferencesDialog* dialog = Dialog(sheet);
  switch (dialog->answer) {
    case DEVICESHEET_DONE:
      dialog->childClosed = nullptr;
      SheetItemMessage(dialog, 5);
      return;
    case DEVICESHEET_CALIBRATE: {
      SetDeviceOption(Controls, 0, DeviceOptionSet(SettingsWorkCopy));
      dialog->childClosed = nullptr;
      SheetItemMessage(dialog, 5);
      Sheet* controls = screens.controls != nullptr ? screens.controls(ScreenXY{0, 0}, dialog->window) : nullptr;
      if (controls != nullptr && dialog->child == nullptr && ChildSheet(dialog, controls)) return;
      delete controls;
      // Nothing to calibrate (or no memory for it): the device sheet's
      // edits are kept without calibration.
      CommitSettingsWorkCopy();
      return;
    }
    default:  // 0 and anything else: nothing yet
      return;
  }
}

PreferenceScreenBuilders DefaultPreferenceScreenBuilders() {
  PreferenceScreenBuilders b;
  b.panelOne = MakePrefsPanelOne;
  b.panelTwo = MakePrefsPanelTwo;
  b.panelThree = MakePrefsPanelThree;
  b.sound = MakeSoundSheet;
  b.display = MakeDisplayPrefsPanel;
  b.devices = MakeDeviceSheet;
  b.controls = MakeControlsSheet;
  return b;
}

void SetPreferenceScreenBuilders(const PreferenceScreenBuilders& builders) { screens = builders; }

namespace {

// The flight opens them over its whole screen, in its own window.
Sheet* FlightPreferences(Sheet* flight, std::uint8_t* result) {
  return MakePreferencesDialog(ScreenXY{0, 0}, flight->window, result);
}
Sheet* FlightDevices(Sheet* flight, std::uint8_t* result) {
  return screens.devices != nullptr ? screens.devices(ScreenXY{0, 0}, ScreenXY{25600, 19200}, flight->window, result)
                                    : nullptr;
}
Sheet* FlightControls(Sheet* flight) {
  return screens.controls != nullptr ? screens.controls(ScreenXY{0, 0}, flight->window) : nullptr;
}

}  // namespace

void RegisterPreferenceScreens() {
  HomeFrameBuilders& home = HomeFrameBuilderTable();
  home.preferencesDialog = MakePreferencesDialog;
  home.deviceSheet = MakeDeviceSheet;
  home.controlsSheet = MakeControlsSheet;
  // The flight keeps a builder it was given before (a test's own).
  FlightChildBuilders& flight = FlightChildBuilderTable();
  if (flight.preferences == nullptr) flight.preferences = FlightPreferences;
  if (flight.deviceSheet == nullptr) flight.deviceSheet = FlightDevices;
  if (flight.controlsSheet == nullptr) flight.controlsSheet = FlightControls;
  SetPreferencesBuilder(MakePreferencesDialog);
}
