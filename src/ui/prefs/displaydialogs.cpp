// The three dialogs the display panel opens one after another when the
// player changes the screen mode: the class of display driver, the modes of
// that class, and the question whether to keep the new mode.
#include <new>

#include "3d/3dcode.h"
#include "general/gameclock.h"
#include "hardware/screenrec.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/prefs/displaypanel.h"

namespace {

using displayprefs::AddItem;
using displayprefs::DisplayItem;

constexpr std::uint16_t kParagraph = 0x8010, kOneLine = 0x8050, kLeft = 0x8000;
constexpr std::uint8_t kText = 5, kSelected = 15, kGreyed = 8, kTitle = 14;
// PLACE_EVERY_FRAME matters in the confirmation dialog, whose countdown runs on the draws of its
// items.
constexpr int kDrawn = PLACE_DRAWN | PLACE_EVERY_FRAME;
constexpr int kChoosable = kDrawn | PLACE_FOCUSABLE;
// Given to the Cancel item in all three dialogs, so the focus starts on the choice that goes back.
constexpr int kFirstChoice = kChoosable | PLACE_FOCUS;

constexpr std::int16_t kDriverWidth = 12800, kDriverHeight = 12960, kDriverRow = 800;
constexpr std::int16_t kResolutionWidth = 6400, kResolutionRow = 720;

// The cast relies on the item having been made by displayprefs::AddItem, which allocates a
// DisplayItem; a plain SheetItem has no text field to read.
void Print(Sheet* sheet, SheetItem* item, std::uint16_t flags, std::uint8_t colour) {
  displayprefs::PrintItem(sheet, item->x, item->y, item->width, item->height, flags,
                          static_cast<DisplayItem*>(item)->text, colour);
}

// ---------------------------------------------------------------------------
// The driver dialog.

void DrawDriverFrame(Sheet* sheet, SheetItem* item) {
  displayprefs::DrawFrame(sheet, item);
  // Sets the window's font from the width in the settings: the narrow one below 640, whatever the
  // sign of the width.
  displayprefs::SetSettingsFont(sheet);
}
void DrawTitle(Sheet* sheet, SheetItem* item) { Print(sheet, item, kParagraph, kTitle); }
void DrawNote(Sheet* sheet, SheetItem* item) { Print(sheet, item, kLeft, kText); }
void DrawDriverRow(Sheet* sheet, SheetItem* item) { Print(sheet, item, kParagraph, kText); }
void DrawDriverRowSelected(Sheet* sheet, SheetItem* item) { Print(sheet, item, kParagraph, kSelected); }
void DrawRefusedRow(Sheet* sheet, SheetItem* item) { Print(sheet, item, kParagraph, kGreyed); }

// A secondary driver's row prints the driver's own description as
// DirectDraw gave it: taken as typed, so that nothing in it is read as a
// layout escape.
void PrintSecondary(Sheet* sheet, SheetItem* item, std::uint8_t colour) {
  if (Screen == nullptr) return;
  // Rows of secondary drivers carry their driver number plus 2, because 0 and 1 are taken by the
  // two fixed rows: value 2 is driver 0, value 3 is driver 1.
  const std::int32_t driver = static_cast<DisplayItem*>(item)->value - 2;
  const char* name = DriverName(*Screen, static_cast<std::int16_t>(driver));
  if (name == nullptr) return;
  displayprefs::PrintItem(sheet, item->x, item->y, item->width, item->height, kParagraph, TypedText(TEXTSYSTEM, name),
                          colour);
}
void DrawSecondary(Sheet* sheet, SheetItem* item) { PrintSecondary(sheet, item, kText); }
void DrawSecondarySelected(Sheet* sheet, SheetItem* item) { PrintSecondary(sheet, item, kSelected); }

void ChooseDriver(Sheet* sheet, SheetItem* item) {
  auto* dialog = static_cast<DisplayDriverDialog*>(sheet);
  // The row's value is the class itself; InClass filters the modes of the next dialog by it, so
  // the numbering here and there must agree.
  DisplayDriverClass = static_cast<std::int16_t>(static_cast<DisplayItem*>(item)->value);
  // Written before the sheet closes because DisplayPanelChildClosed picks the next step from this
  // byte; DISPLAY_LIST makes it open the resolution dialog.
  if (dialog->result != nullptr) *dialog->result = DISPLAY_LIST;
  CloseSheet(sheet, 8);
}

// The settings back as the preferences dialog found them, the screen in the
// menu mode, and code 4: the panel goes back to the mode it saved.
void CancelDriver(Sheet* sheet, SheetItem*) {
  auto* dialog = static_cast<DisplayDriverDialog*>(sheet);
  SheetItemMessage(sheet, 11);
  SheetItemMessage(sheet, 7);
  displayprefs::RestoreWorkCopy();
  if (dialog->result != nullptr) *dialog->result = DISPLAY_BACK;
  CloseSheet(sheet, 8);
}

// ---------------------------------------------------------------------------
// The resolution dialog.

void DrawPlainFrame(Sheet* sheet, SheetItem* item) { displayprefs::DrawFrame(sheet, item); }

// A depth other than 8 or 16 gets the 32-bit text. The height is worked out from the width, 800
// giving 800 * 3 / 4 = 600, which holds for the 4:3 modes FourByThree lets through. A negative
// width is shown without its sign.
UITextRef ModeRowText(ScreenMode m, bool fits) {
  UITextRef text;
  if (m.bits == 8)
    text = fits ? TEXT_RES256 : TEXT_RES256STAR;
  else if (m.bits == 16)
    text = fits ? TEXT_RES16BIT : TEXT_RES16BITSTAR;
  else
    text = fits ? TEXT_RES32BIT : TEXT_RES32BITSTAR;
  const std::int32_t w = m.width < 0 ? -m.width : m.width;
  return SnipN2(TEXTSYSTEM, text, NumberText(TEXTSYSTEM, w, 3, 0), NumberText(TEXTSYSTEM, w * 3 / 4, 3, 0));
}

void PrintModeRow(Sheet* sheet, SheetItem* item, bool fits, std::uint8_t colour) {
  const auto* dialog = static_cast<DisplayResolutionDialog*>(sheet);
  // The value is an index into the dialog's mode list, not the row's position on the screen, since
  // modes that are filtered out leave no row.
  const std::int32_t i = static_cast<DisplayItem*>(item)->value;
  if (i < 0 || i >= DISPLAY_LIST_ENTRIES) return;
  displayprefs::PrintItem(sheet, item->x, item->y, item->width, item->height, kOneLine,
                          ModeRowText(dialog->modes[i], fits), colour);
}
void DrawModeRow(Sheet* sheet, SheetItem* item) { PrintModeRow(sheet, item, true, kText); }
void DrawModeRowSelected(Sheet* sheet, SheetItem* item) { PrintModeRow(sheet, item, true, kSelected); }
void DrawUnfitRow(Sheet* sheet, SheetItem* item) { PrintModeRow(sheet, item, false, kGreyed); }
void DrawResolutionButton(Sheet* sheet, SheetItem* item) { Print(sheet, item, kOneLine, kText); }
void DrawResolutionButtonSelected(Sheet* sheet, SheetItem* item) { Print(sheet, item, kOneLine, kSelected); }

void ChooseMode(Sheet* sheet, SheetItem* item) {
  auto* dialog = static_cast<DisplayResolutionDialog*>(sheet);
  const std::int32_t i = static_cast<DisplayItem*>(item)->value;
  if (i < 0 || i >= DISPLAY_LIST_ENTRIES) return;
  const ScreenMode chosen = dialog->modes[i];
  // Compared before the settings are overwritten below; the other way round the two would be equal
  // and the screen would never switch. SameMode also compares the sign of the width, so 640 and
  // -640 count as different modes.
  if (!displayprefs::SameMode(SettingsScreenMode(Settings), chosen)) {
    displayprefs::SwitchTo(chosen);
    SheetItemMessage(sheet, 8);
    ForcePaletteUpdate(Scene, 1);
  }
  SetSettingsScreenMode(Settings, chosen);
  // The choice is not final yet: the panel opens the confirmation dialog, and DISPLAY_BACK from
  // there restores the mode it saved.
  if (dialog->result != nullptr) *dialog->result = DISPLAY_CONFIRM;
  CloseSheet(sheet, 8);
}

// Touches neither the screen nor the settings itself; DISPLAY_BACK makes the panel restore the
// mode it saved before the driver dialog opened.
void CancelResolution(Sheet* sheet, SheetItem*) {
  auto* dialog = static_cast<DisplayResolutionDialog*>(sheet);
  if (dialog->result != nullptr) *dialog->result = DISPLAY_BACK;
  CloseSheet(sheet, 8);
}

// Class 0 takes the 8-bit modes of whatever driver. The other classes take deeper modes: class 1
// those with driver -1, class n from 2 on those of driver n - 2, so class 3 lists driver 1.
bool InClass(ScreenMode m, int driverClass) {
  if (driverClass == 0) return m.bits == 8;
  if (m.bits == 8) return false;
  return driverClass == 1 ? m.driver == -1 : m.driver == driverClass - 2;
}

// Only modes of the 4:3 shape are offered; the list the dialog holds names
// widths alone, so the height is looked up in the screen's own list.
bool FourByThree(const WindowNode* window, int i) {
  // Same choice of screen as in MakeDisplayResolutionDialog, where the window's own screen comes
  // before the global one; otherwise index i could point into another screen's list.
  const ScreenRecord* screen = window != nullptr && window->head != nullptr ? window->head : Screen;
  // A mode whose height cannot be looked up is offered rather than hidden.
  if (screen == nullptr || i >= screen->display.modeCount) return true;
  const ScreenModeEntry& e = screen->display.modes[i];
  // Cross-multiplied to stay in whole numbers: 1024 x 768 gives 3072 on both sides and passes,
  // 1280 x 1024 gives 3840 against 4096 and is left out.
  return static_cast<std::int64_t>(e.width) * 3 == static_cast<std::int64_t>(e.height) * 4;
}

// ---------------------------------------------------------------------------
// The confirmation dialog.

// A new frame's round of draws starts with the frame item, drawn first. The
// round counts only when the game clock has reached a later 1/60 s than the
// last round that counted, so the countdown lasts as long on any machine.
void StartRound(DisplayConfirmDialog* dialog) {
  // The clock is widened to 64 bits before the multiplication so that it cannot wrap. Division
  // rounds down: 16 gives tick 0, 17 gives 1, 34 gives 2.
  const std::uint64_t tick = std::uint64_t{Clock.now.load(std::memory_order_relaxed)} * 60 / 1000;
  // The first round counts whatever its tick, as there is no earlier one to compare with.
  dialog->roundCounts = !dialog->anyRoundCounted || tick != dialog->countedTick;
  if (dialog->roundCounts) {
    dialog->countedTick = tick;
    dialog->anyRoundCounted = true;
  }
}

// The first answer stands. The countdown can run out in the same round as a click, and further
// draws may follow it; the flag keeps those from overwriting the result or closing the sheet
// again.
void Answer(DisplayConfirmDialog* dialog, std::uint8_t code) {
  if (dialog->answered) return;
  dialog->answered = true;
  if (dialog->result != nullptr) *dialog->result = code;
  CloseSheet(dialog, 8);
}

void CountDraw(DisplayConfirmDialog* dialog) {
  if (!dialog->roundCounts) return;
  // Tested before it is lowered, so a countdown at 2 gives the answer on the third counted draw.
  // It falls once per counted item, not once per round: the message and a button drawn unselected
  // take one each, a button drawn selected takes none.
  if (dialog->countdown-- == 0) Answer(dialog, DISPLAY_BACK);
}

void DrawConfirmFrame(Sheet* sheet, SheetItem* item) {
  displayprefs::DrawFrame(sheet, item);
  StartRound(static_cast<DisplayConfirmDialog*>(sheet));
}
void DrawCounted(Sheet* sheet, SheetItem* item) {
  Print(sheet, item, kParagraph, kText);
  CountDraw(static_cast<DisplayConfirmDialog*>(sheet));
}
void DrawConfirmSelected(Sheet* sheet, SheetItem* item) { Print(sheet, item, kParagraph, kSelected); }
// ChooseMode has already switched the screen and stored the mode in the settings, so keeping it
// needs no more than this code.
void ConfirmAccept(Sheet* sheet, SheetItem*) { Answer(static_cast<DisplayConfirmDialog*>(sheet), DISPLAY_KEEP); }
void ConfirmCancel(Sheet* sheet, SheetItem*) { Answer(static_cast<DisplayConfirmDialog*>(sheet), DISPLAY_BACK); }

}  // namespace

DisplayDriverDialog::DisplayDriverDialog(ScreenXY position, WindowNode* parent, std::uint8_t* result)
    : PrefsSheet(position, ScreenXY{kDriverWidth, kDriverHeight}, parent, 0xFFFF), result(result) {}

Sheet* MakeDisplayDriverDialog(ScreenXY position, WindowNode* parent, std::uint8_t* result) {
  auto* dialog = new (std::nothrow) DisplayDriverDialog(position, parent, result);
  if (dialog == nullptr) return nullptr;
  // Its window lies left of the panel's, over the panel and what is left of it.
  dialog->x = -6000;
  SheetItemMessage(dialog, 8);

  // Added ahead of the rows because it fills its box: drawn later, it would paint over them. It
  // also sets the font they print in.
  AddItem(dialog, kDrawn, 0, 0, kDriverWidth, 8800, DrawDriverFrame, DrawDriverFrame, nullptr);
  AddItem(dialog, kDrawn, 0, 480, kDriverWidth, 720, DrawTitle, DrawTitle, nullptr, 0, TEXT_SELDRV);
  AddItem(dialog, kChoosable, 0, 1600, kDriverWidth, kDriverRow, DrawDriverRow, DrawDriverRowSelected, ChooseDriver, 0,
          TEXT_TOVAKDRV);

  std::int16_t y = 2400;
  bool refused = false;
  // A negative count also says that the row of class 1 is to be shown; adding 1000 gives back the
  // number of secondary drivers, so -998 means that row and 2 secondaries.
  std::int32_t count = Screen != nullptr ? DriverCount(*Screen) : 0;
  if (count < 0) {
    count += 1000;
    if (Screen == nullptr || ModeUsable(*Screen, -1)) {
      AddItem(dialog, kChoosable, 0, y, kDriverWidth, kDriverRow, DrawDriverRow, DrawDriverRowSelected, ChooseDriver, 1,
              TEXT_D3DDRV);
    } else {
      // Shown but out of reach: no focus placement and no activate callback, so class 1 cannot be
      // chosen from here.
      AddItem(dialog, kDrawn, 0, y, kDriverWidth, kDriverRow, DrawRefusedRow, DrawRefusedRow, nullptr, 1,
              TEXT_D3DDRVSTAR);
      refused = true;
    }
    y = static_cast<std::int16_t>(y + kDriverRow);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    // No text is stored; PrintSecondary asks the screen for the driver's name at each draw.
    AddItem(dialog, kChoosable, 0, y, kDriverWidth, kDriverRow, DrawSecondary, DrawSecondarySelected, ChooseDriver,
            i + 2);
    y = static_cast<std::int16_t>(y + kDriverRow);
  }
  AddItem(dialog, kFirstChoice, 0, y, kDriverWidth, kDriverRow, DrawDriverRow, DrawDriverRowSelected, CancelDriver, 0,
          TEXT_CANCEL);
  if (refused) AddItem(dialog, kDrawn, 320, 7840, 12400, 800, DrawNote, DrawNote, nullptr, 0, TEXT_NOTSUP);

  ForcePaletteUpdate(Scene, 1);
  // Switches the screen if the settings name something other than the menu mode, and restarts the
  // landscape stream in either case.
  displayprefs::EnterSettingsMode();
  return dialog;
}

DisplayResolutionDialog::DisplayResolutionDialog(ScreenXY position, ScreenXY size, WindowNode* parent,
                                                 std::uint8_t* result)
    : PrefsSheet(position, size, parent, 0xFFFF), result(result) {}

Sheet* MakeDisplayResolutionDialog(ScreenXY position, ScreenXY size, WindowNode* parent, std::uint8_t* result) {
  auto* dialog = new (std::nothrow) DisplayResolutionDialog(position, size, parent, result);
  if (dialog == nullptr) return nullptr;
  // Width 0 marks an empty entry: whatever GetModeList does not fill in is skipped by the loop
  // below.
  for (ScreenMode& m : dialog->modes) m = ScreenMode{0, 8, -1};
  if (dialog->window != nullptr && dialog->window->head != nullptr)
    GetModeList(*dialog->window, dialog->modes);
  else if (Screen != nullptr)
    GetModeList(*Screen, dialog->modes);

  AddItem(dialog, kDrawn, 0, 0, kResolutionWidth, 12960, DrawPlainFrame, DrawPlainFrame, nullptr);
  std::int16_t y = 400;
  bool unfit = false;
  for (int i = 0; i < DISPLAY_LIST_ENTRIES; ++i) {
    const ScreenMode& m = dialog->modes[i];
    // A skipped mode does not advance y, so the rows stay together without gaps.
    if (m.width == 0 || !InClass(m, DisplayDriverClass) || !FourByThree(dialog->window, i)) continue;
    if (Screen == nullptr || ModeFits(*Screen, m)) {
      AddItem(dialog, kChoosable, 0, y, kResolutionWidth, kResolutionRow, DrawModeRow, DrawModeRowSelected, ChooseMode,
              i);
    } else {
      // Keeps its index although it cannot be chosen, because PrintModeRow needs it to find the
      // mode to print.
      AddItem(dialog, kDrawn, 0, y, kResolutionWidth, kResolutionRow, DrawUnfitRow, DrawUnfitRow, nullptr, i);
      unfit = true;
    }
    y = static_cast<std::int16_t>(y + kResolutionRow);
  }
  AddItem(dialog, kFirstChoice, 0, y, kResolutionWidth, kResolutionRow, DrawResolutionButton,
          DrawResolutionButtonSelected, CancelResolution, 0, TEXT_CANCEL);
  if (unfit) AddItem(dialog, kDrawn, 320, 12000, 12400, 800, DrawNote, DrawNote, nullptr, 0, TEXT_NOVRAM);
  return dialog;
}

DisplayConfirmDialog::DisplayConfirmDialog(WindowNode* window, std::uint8_t* result) : result(result) {
  // The parameter hides the member of the same name, so this-> is needed. The dialog draws in the
  // window it is handed, which is the panel's.
  this->window = window;
}

Sheet* MakeDisplayConfirmDialog(WindowNode* window, std::uint8_t* result) {
  auto* dialog = new (std::nothrow) DisplayConfirmDialog(window, result);
  if (dialog == nullptr) return nullptr;
  // Must stay the first item: its draw decides whether the round counts, and the counted items
  // after it rely on that decision.
  AddItem(dialog, kDrawn, 0, 0, 6400, 8800, DrawConfirmFrame, DrawConfirmFrame, nullptr);
  AddItem(dialog, kFirstChoice, 3200, 7200, 3200, 1600, DrawCounted, DrawConfirmSelected, ConfirmCancel, 0,
          TEXT_CANCEL);
  AddItem(dialog, kChoosable, 0, 7200, 3200, 1600, DrawCounted, DrawConfirmSelected, ConfirmAccept, 0, TEXT_ACCEPT);
  // Has the counting draw for both states, so it lowers the countdown in every counted round,
  // wherever the focus is.
  AddItem(dialog, kDrawn, 160, 3200, 6080, 3200, DrawCounted, DrawCounted, nullptr, 0, TEXT_ACCEPTMSG);
  return dialog;
}
