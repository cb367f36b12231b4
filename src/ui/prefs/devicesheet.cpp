#include "ui/prefs/devicesheet.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "files/plugin.h"
#include "general/controls.h"
#include "input/analpub.h"
#include "input/devices.h"
#include "platform/joystick.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/forms/uitools.h"

namespace {

constexpr std::uint16_t kEmbeddedPicture = 25987;
constexpr std::uint16_t kFullScreenPicture = 25988;
constexpr std::uint16_t kPopupPicture = 26627;
constexpr ScreenXY kPopupSize{20160, 12800};

constexpr FileNum kTitleFont = 26120;
constexpr FileNum kFont = 26114;
constexpr FileNum kFontSelected = 26116;
constexpr FileNum kRowFontSelected = 26117;
constexpr std::uint8_t kTextColour = 224;
constexpr std::uint8_t kSelectedColour = 16;
constexpr std::uint8_t kBevelLight = 40;
constexpr std::uint8_t kBevelDark = 56;

constexpr std::uint16_t kTitleFlags = 0x8050;
constexpr std::uint16_t kRowFlags = 0x8000;
constexpr std::uint16_t kButtonFlags = 0x8014;

constexpr std::int16_t kLabelIndent = 2400;
constexpr std::int16_t kBevelInset = 40;

// Uses 0 (the stick) and 1 (the elevator) go on and off together; turning
// the stick off takes the rudder and the throttle with it.
constexpr AxisUsesField kStickBits = (1u << 0) | (1u << 1);
constexpr AxisUsesField kStickOffBits = kStickBits | (1u << 2) | (1u << 3);

constexpr std::int16_t kPopupRowX = 2000, kPopupRowY = 2600, kPopupRowW = 8000, kPopupRowH = 960;

struct Box {
  std::int16_t x, y, w, h;
};
struct Layout {
  Box title, cancel, accept, rows[4], change;
};
constexpr Layout kFullScreen{
    {2720, 1600, 20160, 1600},
    {20920, 2320, 1440, 1280},
    {19200, 2160, 1360, 1480},
    {{6720, 3320, 10000, 1720}, {6720, 5840, 10000, 1760}, {6720, 8400, 10000, 2840}, {6720, 12040, 10000, 1560}},
    {18480, 12240, 4000, 2000}};
// The change button of the embedded layout stands in the corner of the size
// the caller gave.
Layout EmbeddedLayout(ScreenXY size) {
  return Layout{
      {0, -40, 20160, 1600},
      {18200, 720, 1440, 1280},
      {16480, 560, 1360, 1480},
      {{4000, 1760, 10000, 1720}, {4000, 4240, 10000, 1760}, {4000, 6800, 10000, 2840}, {4000, 10440, 10000, 1560}},
      {static_cast<std::int16_t>(size.x - 4400), static_cast<std::int16_t>(size.y - 2160), 4000, 2000}};
}

bool CanPrint(const Sheet* sheet) { return sheet->window != nullptr && CurrentFormsHooks().printText != nullptr; }

void PrintItem(Sheet* sheet, const SheetItem* item, std::int16_t indent, std::uint16_t flags, UITextRef text,
               FileNum font, std::uint8_t colour) {
  PrintInBox(sheet, item->x + indent, item->y, item->width - indent, item->height, flags, text, font, colour);
}

SheetItem* AddItem(Sheet* sheet, int placement, const Box& b, ItemCallback draw, ItemCallback drawSelected,
                   ItemCallback activate, std::int32_t value = 0) {
  auto* item = new DeviceRowItem;
  SheetItemInit(item, b.x, b.y, b.w, b.h);
  item->value = value;
  item->draw = draw;
  item->drawSelected = drawSelected;
  item->activate = activate;
  return AddSheetItem(sheet, placement, static_cast<SheetItem*>(item));
}

std::int32_t ValueOf(const SheetItem* item) { return static_cast<const DeviceRowItem*>(item)->value; }

// The change button and the two dialog buttons of either sheet.
void DrawBevel(Sheet* sheet, const SheetItem* item) {
  const FormsHooks& hooks = CurrentFormsHooks();
  if (sheet->window == nullptr || hooks.drawLine == nullptr) return;
  WindowNode& w = *sheet->window;
  const std::int32_t x0 = item->x, y0 = item->y;
  const std::int32_t x1 = item->x + item->width - kBevelInset, y1 = item->y + item->height - kBevelInset;
  hooks.drawLine(w, x0, y0, item->x + item->width, y0, kBevelLight);
  hooks.drawLine(w, x0, y0, x0, item->y + item->height, kBevelLight);
  hooks.drawLine(w, x1, y0, x1, y1, kBevelDark);
  hooks.drawLine(w, x0, y1, x1, y1, kBevelDark);
}

void DrawChangeButton(Sheet* sheet, SheetItem* item) {
  FillItem(sheet, item, kSelectedColour);
  DrawBevel(sheet, item);
  PrintItem(sheet, item, 0, kButtonFlags, TEXT_JOY_DRIVER_CHANGE, kFont, kTextColour);
}
void DrawChangeButtonSelected(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  DrawBevel(sheet, item);
  PrintItem(sheet, item, 0, kButtonFlags, TEXT_JOY_DRIVER_CHANGE, kFontSelected, kSelectedColour);
}

// ---------------------------------------------------------------------------
// The device sheet.

void DrawTitle(Sheet* sheet, SheetItem* item) {
  auto* d = static_cast<DeviceSheet*>(sheet);
  RestoreItemBackground(sheet, item);
  // A slot without a device has no name to show.
  if (d->chosenCode != 0) PrintItem(sheet, item, 0, kTitleFlags, d->chosenCode, kTitleFont, 0);
}

UITextRef RowLabel(int bit) {
  const bool on = (DeviceOptionSet(SettingsWorkCopy) & (1u << bit)) != 0;
  return TextListText(TEXTSYSTEM, on ? LIST_INPUTDEVICEENABLED : LIST_INPUTDEVICEDISABLED, bit);
}
void DrawRow(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  if (CanPrint(sheet)) PrintItem(sheet, item, kLabelIndent, kRowFlags, RowLabel(ValueOf(item)), kFont, kTextColour);
}
void DrawRowSelected(Sheet* sheet, SheetItem* item) {
  FillItem(sheet, item, kSelectedColour);
  if (CanPrint(sheet))
    PrintItem(sheet, item, kLabelIndent, kRowFlags, RowLabel(ValueOf(item)), kFontSelected, kSelectedColour);
}

void ToggleRow(Sheet* sheet, SheetItem* item) {
  const int bit = ValueOf(item);
  AxisUsesField set = DeviceOptionSet(SettingsWorkCopy);
  if (bit == 0)
    set = (set & 1u) != 0 ? set & ~kStickOffBits : set | kStickBits;
  else
    set ^= 1u << bit;
  SetDeviceOptionSet(SettingsWorkCopy, set);
  SheetItemMessage(sheet, 5);
}

void ChangeDevice(Sheet* sheet, SheetItem*) {
  auto* d = static_cast<DeviceSheet*>(sheet);
  d->childClosed = nullptr;
  SheetItemMessage(sheet, 5);
  d->chosenCode = Controls.slots[0].devicename;
  Sheet* popup = MakeDeviceChoicePopup(ScreenXY{0, 0}, d->window, &d->chosenCode);
  if (popup != nullptr && !ChildSheet(d, popup)) delete popup;
}

void Answer(DeviceSheet* d, std::uint8_t value) {
  if (d->result != nullptr) *d->result = value;
}

void CancelSheet(Sheet* sheet, SheetItem*) {
  auto* d = static_cast<DeviceSheet*>(sheet);
  Answer(d, DEVICESHEET_DONE);
  CloseSheet(d, 0);
}

// Binds slot 0 to the plug-in file. A file that cannot be bound leaves every
// device as it was; a device that does not start puts slot 0's old plug-in
// back. False in both cases.
bool RebindSlotZero(FileNum file) {
  if (!DevicePluginBindable(file)) return false;
  DeviceSlot& slot = Controls.slots[0];
  const std::uint16_t previous = slot.devfile;
  CloseInputDevices(Controls);
  slot.devfile = file;
  if (LoadInputDevices(Controls)) return true;
  CloseInputDevices(Controls);
  slot.devfile = previous;
  LoadInputDevices(Controls);
  return false;
}

// A notice over the device sheet, laid out on the whole screen: the parent's
// window, not the panel's own. `closed` runs when it has been read; false
// when none could be opened.
bool ShowNotice(DeviceSheet* d, UITextRef text, SheetHandler closed) {
  WindowNode* window = d->parent != nullptr && d->parent->window != nullptr ? d->parent->window : d->window;
  Sheet* notice = MakeNoticeSheet(window, text);
  d->childClosed = closed;
  if (notice == nullptr || !ChildSheet(d, notice)) {
    delete notice;
    d->childClosed = nullptr;
    return false;
  }
  return true;
}

// The notice of a device that could not be bound: the sheet closes when the
// player has read it.
void FailureNoticeClosed(Sheet* self, Sheet*) {
  self->childClosed = nullptr;
  CloseSheet(self, 0);
}
void ShowBindFailure(DeviceSheet* d) {
  Answer(d, DEVICESHEET_DONE);
  if (!ShowNotice(d, TEXT_JOY_DRIVER_FAILED, FailureNoticeClosed)) CloseSheet(d, 0);
}

// Whether a joystick answers on either id the stick plug-in looks at (the
// emulated game port is driven by one too).
bool AJoystickAnswers() {
  for (joy::UINT id = 0; id < 2; ++id) {
    joy::JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = joy::JOY_RETURNBUTTONS;
    if (joy::joyGetPosEx(id, &info) == joy::JOYERR_NOERROR) return true;
  }
  return false;
}

// The notice that no joystick is connected: the sheet stays open with the
// player's choices when it is read, so that he can turn the stick off or
// cancel; nothing is committed and nothing calibrated.
void NoJoystickNoticeClosed(Sheet* self, Sheet*) {
  self->childClosed = nullptr;
  SheetItemMessage(self, 5);
}
void ShowNoJoystick(DeviceSheet* d) {
  TextSystem& ts = TEXTSYSTEM;
  ShowNotice(d, AllocPermText(ts, SnipN1(ts, TEXT_JOY_NOSTICK, Snip0Text(ts, d->chosenCode)), d->textPage),
             NoJoystickNoticeClosed);
}

void AcceptSheet(Sheet* sheet, SheetItem*) {
  auto* d = static_cast<DeviceSheet*>(sheet);
  if ((DeviceOptionSet(SettingsWorkCopy) & 1u) != 0) {
    // The stick is in use: the parent calibrates it and commits the copy.
    // Another device is bound first: one that needs a joystick does not
    // start without it, and says so. The device in use calibrates only with
    // a joystick to answer; without one the calibration could only fail.
    if (d->chosenCode != d->initialCode) {
      if (!RebindSlotZero(static_cast<FileNum>(DEVICE_FILE_BASE + d->chosenCode))) {
        ShowBindFailure(d);
        return;
      }
    } else if (!AJoystickAnswers()) {
      ShowNoJoystick(d);
      return;
    }
    Answer(d, DEVICESHEET_CALIBRATE);
  } else {
    CommitSettingsWorkCopy();
    SetDeviceOption(Controls, 0, DeviceOptionSet(Settings));
    Answer(d, DEVICESHEET_DONE);
  }
  CloseSheet(d, 0);
}

// ---------------------------------------------------------------------------
// The device choice pop-up.

void DrawPopupTitle(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  PrintItem(sheet, item, 0, kTitleFlags, TEXT_JOY_DRIVER_SELECT, kTitleFont, 0);
}

UITextRef PopupRowText(const DeviceChoicePopup* p, const SheetItem* item) {
  const std::uint16_t code = static_cast<std::uint16_t>(ValueOf(item));
  const bool current = p->target != nullptr && *p->target == code;
  TextSystem& ts = TEXTSYSTEM;
  return SnipN2(ts, TEXT_DRIVERSTATUS, TempString(ts, current ? "*" : " "), Snip0Text(ts, code));
}
void DrawPopupRow(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  if (CanPrint(sheet))
    PrintItem(sheet, item, 0, kRowFlags, PopupRowText(static_cast<DeviceChoicePopup*>(sheet), item), kFont,
              kTextColour);
}
void DrawPopupRowSelected(Sheet* sheet, SheetItem* item) {
  FillItem(sheet, item, kSelectedColour);
  if (CanPrint(sheet))
    PrintItem(sheet, item, 0, kRowFlags, PopupRowText(static_cast<DeviceChoicePopup*>(sheet), item), kRowFontSelected,
              0);
}

void ChooseDevice(Sheet* sheet, SheetItem* item) {
  auto* p = static_cast<DeviceChoicePopup*>(sheet);
  SheetItemMessage(sheet, 5);
  if (p->target != nullptr) *p->target = static_cast<std::uint16_t>(ValueOf(item));
}

void CancelPopup(Sheet* sheet, SheetItem*) {
  auto* p = static_cast<DeviceChoicePopup*>(sheet);
  if (p->target != nullptr) *p->target = p->initialCode;
  CloseSheet(p, 7);
}
void AcceptPopup(Sheet* sheet, SheetItem*) { CloseSheet(sheet, 7); }

}  // namespace

bool DevicePluginBindable(FileNum file) {
  DeviceSlot scratch;
  scratch.operations = StubTable();
  return PluginLibraryBindable(file, stubstart2(), scratch);
}

Sheet* MakeDeviceSheet(ScreenXY position, ScreenXY size, WindowNode* parent, std::uint8_t* result) {
  const bool embedded = position.x != 0;
  auto* d = new (std::nothrow) DeviceSheet(position, size, parent, embedded ? kEmbeddedPicture : kFullScreenPicture);
  if (d == nullptr) return nullptr;
  d->result = result;
  d->chosenCode = d->initialCode = Controls.slots[0].devicename;
  const Layout layout = embedded ? EmbeddedLayout(size) : kFullScreen;
  AddItem(d, PLACE_DRAWN, layout.title, DrawTitle, nullptr, nullptr);
  AddItem(d, PLACE_FOCUS, layout.cancel, DrawPictureButton, DrawPictureButtonSelected, CancelSheet);
  AddItem(d, PLACE_FOCUSABLE, layout.accept, DrawPictureButton, DrawPictureButtonSelected, AcceptSheet);
  for (int i = 0; i < 4; ++i)
    AddItem(d, PLACE_FOCUSABLE, layout.rows[i], DrawRow, DrawRowSelected, ToggleRow, DEVICESHEET_ROW_BITS[i]);
  AddItem(d, PLACE_FOCUSABLE, layout.change, DrawChangeButton, DrawChangeButtonSelected, ChangeDevice);
  return d;
}

Sheet* MakeDeviceChoicePopup(ScreenXY position, WindowNode* parent, std::uint16_t* code) {
  auto* p = new (std::nothrow) DeviceChoicePopup(position, kPopupSize, parent, kPopupPicture);
  if (p == nullptr) return nullptr;
  p->target = code;
  p->initialCode = code != nullptr ? *code : 0;
  AddItem(p, PLACE_DRAWN, Box{0, 0, kPopupSize.x, 2000}, DrawPopupTitle, nullptr, nullptr);
  AddItem(p, PLACE_FOCUS, Box{18200, 720, 1440, 1280}, DrawPictureButton, DrawPictureButtonSelected, CancelPopup);
  AddItem(p, PLACE_FOCUSABLE, Box{16480, 560, 1360, 1480}, DrawPictureButton, DrawPictureButtonSelected, AcceptPopup);
  // Installed devices only, one under the other without gaps.
  std::int16_t y = kPopupRowY;
  for (std::uint16_t c = DEVICE_CODE_FIRST; c <= DEVICE_CODE_LAST; ++c) {
    if (!FILEMAN.FileExists(static_cast<FileNum>(DEVICE_FILE_BASE + c))) continue;
    AddItem(p, PLACE_FOCUSABLE, Box{kPopupRowX, y, kPopupRowW, kPopupRowH}, DrawPopupRow, DrawPopupRowSelected,
            ChooseDevice, c);
    y = static_cast<std::int16_t>(y + kPopupRowH);
  }
  return p;
}
