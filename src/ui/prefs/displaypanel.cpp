#include "ui/prefs/displaypanel.h"

#include <new>

#include "3d/3dcode.h"
#include "3d/landscap.h"
#include "3d/lstream.h"
#include "3d/simlink.h"
#include "graphics/sprites.h"
#include "hardware/hardpub.h"
#include "hardware/screenrec.h"
#include "movecode/flymodel.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"

namespace {

using displayprefs::DisplayItem;

void (*restartObserver)(ScreenMode) = nullptr;

constexpr FileNum kNarrowFont = 0x6606;
constexpr FileNum kFont = 0x6607;
constexpr std::uint16_t kOneLine = 0x8050;
constexpr std::uint8_t kText = 5, kSelected = 15, kGreyed = 8;
constexpr std::int16_t kPanelWidth = 6400, kPanelHeight = 12960;
// The rows that print inside an inset box.
constexpr std::int16_t kInset = 400;
constexpr ScreenXY kDriverDialogAt{12000, 2560};
constexpr ScreenXY kResolutionDialogAt{18400, 2560};
constexpr ScreenXY kResolutionDialogSize{6400, 12960};
// The detail rows from top to bottom: the bits of the detail byte they show.
constexpr int kDetailBits[] = {3, 0, 2, 1, 6};
constexpr std::int16_t kFirstDetailY = 2800, kRowStep = 800, kRowHeight = 720;

DisplayPrefsPanel* PanelOf(Sheet* sheet) { return static_cast<DisplayPrefsPanel*>(sheet); }
bool EightBitMode() { return Settings.displayDepth == 8; }

std::int16_t Magnitude(std::int16_t v) { return static_cast<std::int16_t>(v < 0 ? -v : v); }

void PrintButton(Sheet* sheet, SheetItem* item, std::uint8_t colour) {
  displayprefs::PrintItem(sheet, item->x, item->y, item->width, item->height, kOneLine,
                          static_cast<DisplayItem*>(item)->text, colour);
}
void DrawButton(Sheet* sheet, SheetItem* item) { PrintButton(sheet, item, kText); }
void DrawButtonSelected(Sheet* sheet, SheetItem* item) { PrintButton(sheet, item, kSelected); }

void DrawPanelFrame(Sheet* sheet, SheetItem* item) {
  displayprefs::DrawFrame(sheet, item);
  displayprefs::SetSettingsFont(sheet);
}

// The settings' mode: "w x h" for a mode of the list (stored negated), else
// the width alone.
UITextRef ModeText() {
  const std::int16_t width = Settings.displayWidth;
  if (width < 0) {
    const std::int32_t w = Magnitude(width);
    return SnipN2(TEXTSYSTEM, TEXT_GRAPHICSRESVESA, NumberText(TEXTSYSTEM, w, 3, 0),
                  NumberText(TEXTSYSTEM, w * 3 / 4, 3, 0));
  }
  return SnipN1(TEXTSYSTEM, TEXT_GRAPHICSRESVESB, NumberText(TEXTSYSTEM, width, 3, 0));
}
void PrintMode(Sheet* sheet, SheetItem* item, std::uint8_t colour) {
  displayprefs::PrintItem(sheet, item->x, item->y, item->width, item->height, kOneLine, ModeText(), colour);
}
void DrawMode(Sheet* sheet, SheetItem* item) { PrintMode(sheet, item, kText); }
void DrawModeSelected(Sheet* sheet, SheetItem* item) { PrintMode(sheet, item, kSelected); }

// The pixel-size and detail rows are greyed outside 8-bit modes.
void PrintRow(Sheet* sheet, SheetItem* item, UITextRef text, bool selected) {
  const std::uint8_t colour = !EightBitMode() ? kGreyed : selected ? kSelected : kText;
  displayprefs::PrintItem(sheet, item->x + kInset, item->y, item->width - 2 * kInset, item->height, kOneLine, text,
                          colour);
}

// A pixel size the list has no name for (one from a settings file written
// elsewhere) shows no text rather than ending the program; the next click
// brings it back into the list.
void PrintPixelSize(Sheet* sheet, SheetItem* item, bool selected) {
  const int size = PixelSize(Settings);
  const UITextRef text = size >= 0 && size <= SETTINGS_MAXCHOICE ? TextListText(TEXTSYSTEM, LIST_PIXELSIZE, size) : 0;
  if (text == 0) return;
  PrintRow(sheet, item, text, selected);
}
void DrawPixelSize(Sheet* sheet, SheetItem* item) { PrintPixelSize(sheet, item, false); }
void DrawPixelSizeSelected(Sheet* sheet, SheetItem* item) { PrintPixelSize(sheet, item, true); }

void PrintDetail(Sheet* sheet, SheetItem* item, bool selected) {
  const int bit = static_cast<DisplayItem*>(item)->value;
  const bool on = (Detail3D(Settings) >> bit & 1) != 0;
  PrintRow(sheet, item, TextListText(TEXTSYSTEM, on ? LIST_DETAIL3D_ENABLED : LIST_DETAIL3D_DISABLED, bit), selected);
}
void DrawDetail(Sheet* sheet, SheetItem* item) { PrintDetail(sheet, item, false); }
void DrawDetailSelected(Sheet* sheet, SheetItem* item) { PrintDetail(sheet, item, true); }

// 0, 1, 2, 0 ...; a value above 2 comes back to 0, a negative one climbs.
void StepPixelSize(Sheet* sheet, SheetItem*) {
  if (!EightBitMode()) return;
  std::int16_t size = static_cast<std::int16_t>(PixelSize(Settings) + 1);
  if (size > 2) size = 0;
  SetPixelSize(Settings, size);
  SheetItemMessage(sheet, 4);
}

void ToggleDetail(Sheet* sheet, SheetItem* item) {
  if (!EightBitMode()) return;
  FlipDetail3D(Settings, static_cast<DisplayItem*>(item)->value);
  SheetItemMessage(sheet, 4);
}

// The driver dialog opens in the screen's root window, left of and over the
// panel.
void OpenDriverDialog(Sheet* sheet, SheetItem*) {
  DisplayPrefsPanel* panel = PanelOf(sheet);
  if (Screen == nullptr || panel->child != nullptr) return;
  panel->savedMode = SettingsScreenMode(Settings);
  panel->childClosed = DisplayPanelChildClosed;
  panel->result = 0;
  Sheet* dialog = MakeDisplayDriverDialog(kDriverDialogAt, Screen, &panel->result);
  if (dialog != nullptr && !ChildSheet(panel, dialog)) delete dialog;
}

void Accept(Sheet* sheet, SheetItem*) {
  SheetItemMessage(sheet, 11);
  SheetItemMessage(sheet, 7);
  // The two bits the preferences dialog switched off while the panel is
  // open come back; the panel's own edits stay.
  CopyOptionBits(Settings, SettingsWorkCopy);
  if (!displayprefs::IsMenuMode(SettingsScreenMode(Settings))) displayprefs::SwitchTo(ScreenMode{640, 8, -1});
  CloseSheet(sheet, 7);
}

void Cancel(Sheet* sheet, SheetItem*) {
  SheetItemMessage(sheet, 11);
  SheetItemMessage(sheet, 7);
  displayprefs::RestoreWorkCopy();
  CloseSheet(sheet, 7);
}

// Whether the screen is in the mode now (any sign of the width); without a
// screen, whatever it is, it is not.
bool ScreenShows(ScreenMode m) {
  if (Screen == nullptr) return false;
  const DisplayContext& dc = Screen->display;
  if (dc.currentMode >= dc.modeCount) return false;
  const ScreenModeEntry& e = dc.modes[dc.currentMode];
  return e.width == Magnitude(m.width) && e.bits == m.bits && e.driver == m.driver;
}

void OpenChild(DisplayPrefsPanel* panel, Sheet* child) {
  if (child != nullptr && !ChildSheet(panel, child)) delete child;
}

}  // namespace

std::int16_t DisplayDriverClass = 0;

namespace displayprefs {

DisplayItem* AddItem(Sheet* sheet, int placement, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                     ItemCallback draw, ItemCallback drawSelected, ItemCallback activate, std::int32_t value,
                     UITextRef text) {
  auto* item = SheetItemInit(new DisplayItem, x, y, w, h);
  item->value = value;
  item->text = text;
  SetItemActivate(SetItemDrawSelected(SetItemDraw(item, draw), drawSelected), activate);
  return AddSheetItem(sheet, placement, item);
}

void DrawFrame(Sheet* sheet, SheetItem* item) {
  if (sheet->window == nullptr) return;
  const FormsHooks& hooks = CurrentFormsHooks();
  WindowNode& w = *sheet->window;
  if (hooks.fillRect != nullptr) hooks.fillRect(w, item->x, item->y, item->width, item->height, 0);
  if (hooks.drawLine == nullptr) return;
  const std::int32_t left = item->x, top = item->y;
  const std::int32_t right = item->x + item->width - 40, bottom = item->y + item->height - 40;
  hooks.drawLine(w, left, top, right, top, 40);
  hooks.drawLine(w, left, top, left, bottom, 40);
  hooks.drawLine(w, right, top, right, bottom, 56);
  hooks.drawLine(w, left, bottom, right, bottom, 56);
}

void SetSettingsFont(Sheet* sheet) {
  if (sheet->window == nullptr) return;
  std::int16_t advance = 0, top = 0, height = 0;
  SetFont(*sheet->window, Magnitude(Settings.displayWidth) < 640 ? kNarrowFont : kFont, &advance, &top, &height);
}

void PrintItem(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
               UITextRef text, std::uint8_t colour) {
  const FormsHooks& hooks = CurrentFormsHooks();
  if (sheet->window == nullptr || hooks.printText == nullptr) {
    FreeTempString(TEXTSYSTEM, text);
    return;
  }
  hooks.printText(*sheet->window, x, y, w, h, flags, text, 0, colour);
}

bool SameMode(ScreenMode a, ScreenMode b) { return a.width == b.width && a.bits == b.bits && a.driver == b.driver; }
bool IsMenuMode(ScreenMode m) { return (m.width == 640 || m.width == -640) && m.bits == 8 && m.driver == -1; }

void SwitchTo(ScreenMode m) {
  if (Screen != nullptr) SetDisplayMode(*Screen, m);
  RestartLandStream(LANDSTREAM, m);
}

void EnterSettingsMode() {
  ScreenMode taken{640, 8, -1};
  const ScreenMode settings = SettingsScreenMode(Settings);
  if (!IsMenuMode(settings)) {
    taken = settings;
    if (Screen != nullptr) SetDisplayMode(*Screen, taken);
  }
  RestartLandStream(LANDSTREAM, taken);
}

void RestoreWorkCopy() {
  CommitSettingsWorkCopy();
  SwitchTo(ScreenMode{static_cast<std::int16_t>(Settings.displayWidth == -640 ? -640 : 640), 8, -1});
}

}  // namespace displayprefs

void RestartLandStream(LandStream& stream, ScreenMode mode) {
  if (restartObserver != nullptr) restartObserver(mode);
  if (Screen != nullptr) ForceTextureUpload(*Screen);
  if (LandLive == 0) return;
  // The stream decodes for the depth the settings name: the mode's depth
  // for the time of the refill.
  const std::uint16_t depth = Settings.displayDepth;
  Settings.displayDepth = static_cast<std::uint16_t>(mode.bits);
  CloseLandStream(stream);
  ResetLandStream(stream);
  if (const AirItem* a = TheFlightModel.aircraft) FillStreamWindow(stream, a->X, a->Z, a->Heading);
  Settings.displayDepth = depth;
}

void SetLandRestartObserver(void (*observer)(ScreenMode)) { restartObserver = observer; }

DisplayPrefsPanel::DisplayPrefsPanel(ScreenXY position, WindowNode* parent)
    : PrefsSheet(position, ScreenXY{kPanelWidth, kPanelHeight}, parent, 0xFFFF) {}

Sheet* MakeDisplayPrefsPanel(ScreenXY position, WindowNode* parent) {
  auto* panel = new (std::nothrow) DisplayPrefsPanel(position, parent);
  if (panel == nullptr) return nullptr;
  SheetItemMessage(panel, 8);
  // The opener is held (not drawn while the panel is) only when the panel
  // switches the screen to another mode, where its picture no longer fits:
  // in the menus' own mode the whole-tree redraw would otherwise paint the
  // root screen where the dialog was and leave the panel over it.
  if (!displayprefs::IsMenuMode(SettingsScreenMode(Settings))) SheetItemMessage(Launch.current, 9);

  using displayprefs::AddItem;
  constexpr int kDrawn = PLACE_DRAWN | PLACE_EVERY_FRAME;
  constexpr int kChoosable = kDrawn | PLACE_FOCUSABLE;
  AddItem(panel, kDrawn, 0, 0, 6400, 8800, DrawPanelFrame, DrawPanelFrame, nullptr);
  AddItem(panel, kChoosable | PLACE_FOCUS, 3200, 7200, 3200, 800, DrawButton, DrawButtonSelected, Cancel, 0,
          TEXT_CANCEL);
  AddItem(panel, kChoosable, 0, 7200, 3200, 800, DrawButton, DrawButtonSelected, Accept, 0, TEXT_ACCEPT);
  AddItem(panel, kChoosable, 400, 1200, 5600, 720, DrawMode, DrawModeSelected, OpenDriverDialog);
  AddItem(panel, kChoosable, 0, 2000, 6400, kRowHeight, DrawPixelSize, DrawPixelSizeSelected, StepPixelSize);
  std::int16_t y = kFirstDetailY;
  for (int bit : kDetailBits) {
    AddItem(panel, kChoosable, 0, y, 6400, kRowHeight, DrawDetail, DrawDetailSelected, ToggleDetail, bit);
    y = static_cast<std::int16_t>(y + kRowStep);
  }

  ForcePaletteUpdate(Scene, 1);
  displayprefs::EnterSettingsMode();
  return panel;
}

void DisplayPanelChildClosed(Sheet* self, Sheet*) {
  DisplayPrefsPanel* panel = PanelOf(self);
  switch (panel->result) {
    case DISPLAY_BACK:
      // Back to the mode that stood when the driver dialog opened. The screen
      // is checked as well as the settings: the driver dialog's Cancel has
      // put the screen in the menu mode while the settings may still name
      // the saved mode.
      if (!displayprefs::SameMode(SettingsScreenMode(Settings), panel->savedMode) || !ScreenShows(panel->savedMode)) {
        displayprefs::SwitchTo(panel->savedMode);
        SheetItemMessage(panel, 8);
        ForcePaletteUpdate(Scene, 1);
      }
      SetSettingsScreenMode(Settings, panel->savedMode);
      panel->childClosed = nullptr;
      break;
    case DISPLAY_KEEP:
      panel->childClosed = nullptr;
      break;
    case DISPLAY_CONFIRM:
      panel->result = 0;
      OpenChild(panel, MakeDisplayConfirmDialog(panel->window, &panel->result));
      break;
    case DISPLAY_LIST:
      panel->childClosed = DisplayPanelChildClosed;
      panel->result = 0;
      if (Screen != nullptr)
        OpenChild(panel,
                  MakeDisplayResolutionDialog(kResolutionDialogAt, kResolutionDialogSize, Screen, &panel->result));
      break;
    default:
      break;
  }
}
