/*
 * Runs the joystick calibration as a state machine driven by a drawing callback. CalibrationStep
 * reads the device into the sheet's positions, from which the markers are drawn, and sets the
 * prompts that the message area prints. A group of uses is centred, taken to its extremes and
 * judged; errors or warnings open a pop-up, which writes the player's answer into popupResult for
 * CalibrationPopupClosed to act on. The buttons change the state or close the sheet from outside
 * the step. The settings' work copy is committed after the last group, not when the sheet is
 * abandoned.
 */
#include "ui/prefs/controlssheet.h"

#include <new>

#include "general/controls.h"
#include "graphics/sprites.h"
#include "input/devices.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/forms/uitools.h"

namespace {

constexpr ScreenXY kSheetSize{25600, 19200};
constexpr ScreenXY kPopupPosition{2200, 2040};
constexpr ScreenXY kPopupSize{23400, 5840};

constexpr FileNum kTitleFont = 26120;
// The font the title leaves current; the message area and the report print with it.
constexpr FileNum kFont = 26114;
constexpr std::uint8_t kTitleColour = 0;
constexpr std::uint8_t kMessageColour = 13;
constexpr std::uint8_t kReportColour = 4;
constexpr std::uint8_t kFrameColour = 4;

constexpr std::uint16_t kTitleFlags = 0x8050;
constexpr std::uint16_t kLineFlags = 0x801c;
constexpr std::int32_t kLineStep = 800;

// The marker items: which field each shows.
enum MarkerKind : std::uint8_t { MARKER_SQUARE, MARKER_HORIZONTAL, MARKER_VERTICAL };

// DrawMarker casts its item to this type, so it may be installed on items of this type alone.
struct MarkerItem : SheetItem {
  MarkerKind kind = MARKER_SQUARE;
};

bool CanPrint(const Sheet* sheet) { return sheet->window != nullptr && CurrentFormsHooks().printText != nullptr; }

// A status judged: 0 and 4 (auto) are fine, a set warning bit makes the
// rest warnings, anything else is an error.
bool IsProblem(UByte status) { return status != AE_CORRECT && status != AE_AUTO; }
// Tells a warning from an error only for a status that IsProblem has already picked out.
bool IsWarning(UByte status) { return (status & AE_WARNING) != 0; }

// A name the device gave, as a parameter of a built text: the device's texts
// lie on a text page and are copied out first; a device that gave none
// fills in nothing.
UITextRef NameText(UITextRef name) { return name != 0 ? Snip0Text(TEXTSYSTEM, name) : TempString(TEXTSYSTEM, ""); }

ControlsSheet* AsControls(Sheet* sheet) { return static_cast<ControlsSheet*>(sheet); }

// DrawMessageArea reads the prompts, so they are changed before this is called.
void RedrawMessage(ControlsSheet* cs) { SheetItemMessage(cs, 1, cs->message); }

// Returns null when memory runs out. An item without a selected drawing of its own uses the plain
// one in both cases, and one without an activate callback gets null there.
SheetItem* AddItem(Sheet* sheet, int placement, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                   ItemCallback draw, ItemCallback drawSelected = nullptr, ItemCallback activate = nullptr) {
  auto* item = new (std::nothrow) SheetItem(x, y, w, h);
  if (item == nullptr) return nullptr;
  item->draw = draw;
  item->drawSelected = drawSelected != nullptr ? drawSelected : draw;
  item->activate = activate;
  return AddSheetItem(sheet, placement, item);
}

// ---------------------------------------------------------------------------
// The calibration sheet's drawing.

void DrawTitle(Sheet* sheet, SheetItem* item) {
  if (!CanPrint(sheet)) return;
  const UITextRef title = SnipN1(TEXTSYSTEM, TEXT_JOY_CONF, NameText(Controls.slots[0].devicename));
  PrintInBox(sheet, item->x, item->y, item->width, item->height, kTitleFlags, title, kTitleFont, kTitleColour);
  // The rest of the sheet prints in the current font: the text font again.
  std::int16_t advance = 0, top = 0, height = 0;
  SetFont(*sheet->window, kFont, &advance, &top, &height);
}

// The background is restored first, as the new prompts may fill fewer lines than the old. Empty
// prompts take no line: with prompts 0 and 2 set and the item at y 2040, the lines lie at 2040 and
// 2840, and the fire line follows at 3640.
void DrawMessageArea(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  const ControlsSheet* cs = AsControls(sheet);
  int line = 0;
  auto print = [&](UITextRef text) {
    PrintInBox(sheet, item->x, item->y + line * kLineStep, item->width, item->height, kLineFlags, text, kFont,
               kMessageColour);
    ++line;
  };
  // A release request in the first slot stands alone. The steps can therefore set that one slot
  // and leave the other three as they are.
  if (cs->prompts[0] == JOYSTIC_RELEASE) {
    print(JOYSTIC_RELEASE);
    return;
  }
  for (UITextRef prompt : cs->prompts)
    if (prompt != 0) print(prompt);
  print(JOYSTIC_PRESSFIRE);
}

// The buttons greyed while the result pop-up has the input, selected or not.
void DrawButtonSelected(Sheet* sheet, SheetItem* item) {
  // The unselected picture serves as the greyed one while another sheet is current and this one
  // has a child.
  if (Launch.current != sheet && sheet->child != nullptr)
    DrawPictureButton(sheet, item);
  else
    DrawPictureButtonSelected(sheet, item);
}

// Restoring the background wipes the marker left from the frame before, so the field has to be
// added to the sheet ahead of its marker.
void DrawFieldFrame(Sheet* sheet, SheetItem* item) {
  RestoreItemBackground(sheet, item);
  DrawItemFrame(sheet, item, kFrameColour);
}

// The marker picture with its top-left corner at `at` of the sheet's window.
void DrawMarkerPicture(Sheet* sheet, LogicalPoint at) {
  // The picture is drawn through a temporary window cut from the sheet's, which must be freed
  // again here. LogicalRect takes x, width, y, height in that order.
  const FormsHooks& hooks = CurrentFormsHooks();
  if (sheet->window == nullptr || hooks.drawPicture == nullptr) return;
  WindowNode marker;
  MakeCornerWindow(marker, *sheet->window, LogicalRect{at.x, CALIBRATIONMARKER_WIDTH, at.y, CALIBRATIONMARKER_HEIGHT});
  hooks.drawPicture(marker, CALIBRATIONMARKER_PICTURE);
  FreeWindow(marker);
}

// Positions 0 and 1 drive the square field, 2 the horizontal bar and 3 the vertical one. The sheet
// is not const here because the vertical bar updates heldBar.
void DrawMarker(Sheet* sheet, SheetItem* item) {
  ControlsSheet* cs = AsControls(sheet);
  const auto* m = static_cast<const MarkerItem*>(item);
  LogicalPoint at{};
  bool shown = false;
  switch (m->kind) {
    case MARKER_SQUARE:
      shown = SquareMarkerAt(*item, cs->positions[0], cs->positions[1], &at);
      break;
    case MARKER_HORIZONTAL:
      shown = HorizontalMarkerAt(*item, cs->positions[2], &at);
      break;
    case MARKER_VERTICAL:
      shown = VerticalMarkerAt(*item, cs->positions[3], &cs->heldBar, &at);
      break;
  }
  if (shown) DrawMarkerPicture(sheet, at);
}

// ---------------------------------------------------------------------------
// The steps.

void SetCentrePrompts(ControlsSheet* cs) {
  // The values start at 0, so a use for which the call fills in nothing leaves an empty prompt and
  // takes no line.
  for (int k = 0; k < 4; ++k) {
    UWord kind = 0, centre = 0, extreme = 0;
    ControlCalibration(Controls, cs->groupIndex, k, &kind, &centre, &extreme);
    cs->prompts[k] = centre;
  }
}

void SetExtremePrompts(ControlsSheet* cs) {
  for (int k = 0; k < 4; ++k) {
    UWord kind = 0, centre = 0, extreme = 0;
    ControlCalibration(Controls, cs->groupIndex, k, &kind, &centre, &extreme);
    cs->prompts[k] = extreme;
  }
}

// False when the pop-up could not be opened this frame: the judgement is
// tried again on the next.
bool OpenResultPopup(ControlsSheet* cs, UITextRef heading) {
  // The pop-up covers the same rectangle as the message area and gets the address of popupResult,
  // so it must not write there once this sheet is gone; PopupParentClosed sees to that.
  Sheet* popup = MakeCalibrationResultPopup(kPopupPosition, cs->window, &cs->popupResult, heading,
                                            CALIBRATIONPOPUP_PICTURE, cs->groupIndex);
  if (popup == nullptr) return false;
  const bool taken = cs->child == nullptr ? ChildSheet(cs, popup) : NextChildSheet(cs, popup);
  // A pop-up that was not taken still belongs to this function. The sheet's own fields are set
  // after this point, so a failure leaves them untouched and the step can try again.
  if (!taken) {
    delete popup;
    return false;
  }
  cs->popup = popup;
  cs->childClosed = CalibrationPopupClosed;
  SheetItemMessage(cs, 4);
  PointerToFocusRequest = 1;
  return true;
}

// The notice that the device is out of use after a refused calibration;
// the sheet closes when it has been read. False when none could be shown.
void OutOfUseNoticeClosed(Sheet* self, Sheet*) {
  // Cleared before the close, so the handler cannot run a second time for this sheet.
  self->childClosed = nullptr;
  CloseSheet(self, 7);
}
bool TellDeviceOutOfUse(ControlsSheet* cs) {
  TextSystem& ts = TEXTSYSTEM;
  // The name is put into a built text, which then goes to AllocPermText with the sheet's text page
  // because the notice shows it after this function has returned.
  const UITextRef text =
      AllocPermText(ts, SnipN1(ts, TEXT_JOY_NOTUSED, NameText(Controls.slots[0].devicename)), cs->textPage);
  Sheet* notice = MakeNoticeSheet(cs->window, text);
  if (notice == nullptr) return false;
  const bool taken = cs->child == nullptr ? ChildSheet(cs, notice) : NextChildSheet(cs, notice);
  if (!taken) {
    delete notice;
    return false;
  }
  cs->childClosed = OutOfUseNoticeClosed;
  return true;
}

// Moves to the end of the current phase: states 0 to 2 go to 2, 3 to 6 go to the judgement at 6,
// and 7 to 10 go to 10, which skips the test. States 13 and 14 are left alone, as the pop-up
// decides there.
void NextStep(Sheet* sheet, SheetItem*) {
  ControlsSheet* cs = AsControls(sheet);
  const std::uint8_t s = cs->state;
  if (s < CALIB_EXTREME_START) {
    cs->state = CALIB_CENTRE_RELEASE;
  } else if (s <= CALIB_JUDGE) {
    cs->state = CALIB_JUDGE;
  } else if (s <= CALIB_NEXT_GROUP) {
    cs->state = CALIB_NEXT_GROUP;
  }
}

// Puts the device back to the option held in Settings, and leaves without committing the work
// copy.
void AbandonCalibration(Sheet* sheet, SheetItem*) {
  SetDeviceOption(Controls, 0, DeviceOptionSet(Settings));
  CloseSheet(sheet, 7);
}

// ---------------------------------------------------------------------------
// The result pop-up.

void DrawReport(Sheet* sheet, SheetItem* item) {
  if (!CanPrint(sheet)) return;
  const auto* p = static_cast<CalibrationResultPopup*>(sheet);
  // Lines are 800 apart and there are at most six: the heading, one for each of four uses, and the
  // retry line. One problem thus puts the heading at 0, its line at 800 and the retry line at
  // 1600.
  std::int32_t y = item->y;
  auto print = [&](UITextRef text) {
    PrintInBox(sheet, item->x, y, item->width, item->height, kLineFlags, text, kFont, kReportColour);
    y += kLineStep;
  };
  print(p->heading);
  for (int k = 0; k < 4; ++k) {
    UWord name = 0, minName = 0, maxName = 0;
    const UByte s = ControlAxisValues(Controls, p->groupIndex, k, &name, &minName, &maxName);
    if (!IsProblem(s)) continue;
    const bool warning = IsWarning(s);
    // The low two bits say what is wrong, and the warning bit merely selects the milder wording.
    switch (s & 3) {
      case AE_MED:
        print(SnipN1(TEXTSYSTEM, warning ? JOY_WARN_CENTER : JOY_ERR_CENTER, NameText(name)));
        break;
      case AE_LOW:
        // Both side cases share one text; the first name tells which end is meant, the minimum
        // here and the maximum below.
        print(SnipN2(TEXTSYSTEM, warning ? JOY_WARN_SIDE : JOY_ERR_SIDE, NameText(minName), NameText(name)));
        break;
      case AE_HIGH:
        print(SnipN2(TEXTSYSTEM, warning ? JOY_WARN_SIDE : JOY_ERR_SIDE, NameText(maxName), NameText(name)));
        break;
      default:
        break;  // a status the devices never give (4 with flags): no line
    }
  }
  print(JOYSTIC_RETRY);
}

// The answer is written before the close, because CalibrationPopupClosed decides by it.
void ClosePopupWith(Sheet* sheet, std::uint8_t value) {
  auto* p = static_cast<CalibrationResultPopup*>(sheet);
  if (p->result != nullptr) *p->result = value;
  CloseSheet(sheet, 7);
}

// 1 makes the sheet calibrate the same group again. 0 goes on: to the test after warnings, or to
// taking the device out of use after errors.
void RetryPressed(Sheet* sheet, SheetItem*) { ClosePopupWith(sheet, 1); }
void ContinuePressed(Sheet* sheet, SheetItem*) { ClosePopupWith(sheet, 0); }

// The sheet whose byte the pop-up writes is gone: the pop-up goes with it.
void PopupParentClosed(Sheet* self, Sheet*) {
  // Cleared first, so that nothing is written through a pointer into the closed sheet.
  static_cast<CalibrationResultPopup*>(self)->result = nullptr;
  CloseSheet(self, 0);
}

// Fire on the device while the pop-up is open is a retry.
void WatchFire(Sheet* sheet, SheetItem*) {
  // The positions are read into a local array and dropped; what matters here is the return value,
  // which tells whether fire is pressed.
  auto* p = static_cast<CalibrationResultPopup*>(sheet);
  SWord positions[4];
  if (ReadControl(Controls, p->groupIndex, positions)) ClosePopupWith(sheet, 1);
}

}  // namespace

// ---------------------------------------------------------------------------

bool SquareMarkerAt(const SheetItem& field, SWord p0, SWord p1, LogicalPoint* at) {
  // The half travel is what remains beside the marker, so it stays in the field at full
  // deflection, apart from the fixed shift of 40. For the field at 9600 with width 6800, hx is
  // 2440: a reading of 0 gives x 12080, 16384 gives 13300 and -32768 gives 9640.
  const std::int32_t hx = (field.width - CALIBRATIONMARKER_WIDTH) / 2;
  const std::int32_t hy = (field.height - CALIBRATIONMARKER_HEIGHT) / 2;
  at->x = field.x + hx + p0 * hx / 32768 + 40;
  at->y = field.y + hy + p1 * hy / 32768 - 40;
  return true;
}

bool HorizontalMarkerAt(const SheetItem& field, SWord p2, LogicalPoint* at) {
  if (p2 == AXIS_NOVALUE) return false;
  // The same reckoning as for the square field, but on one axis: y stays at the top of the field.
  const std::int32_t hx = (field.width - CALIBRATIONMARKER_WIDTH) / 2;
  at->x = field.x + hx + p2 * hx / 32768 + 40;
  at->y = field.y;
  return true;
}

bool VerticalMarkerAt(const SheetItem& field, SWord p3, std::int32_t* held, LogicalPoint* at) {
  if (p3 == AXIS_NOVALUE) return false;
  // A reading at either end shows the magnitude shown before it.
  std::int32_t v = p3 < 0 ? -p3 : p3;
  if (v == 32767) {
    v = *held & 0xFFFF;
  } else {
    *held = v;
  }
  // The bar shows a magnitude, so readings of either sign move it up from the bottom. With the
  // field at y 7920 and height 6800 the travel is 5440: magnitude 0 gives y 13360, and 16384 gives
  // 10640.
  const std::int32_t travel = field.height - CALIBRATIONMARKER_HEIGHT;
  at->x = field.x;
  at->y = field.y + travel - v * travel / 32768;
  return true;
}

ControlsSheet::ControlsSheet(ScreenXY position, WindowNode* parent)
    : PrefsSheet(position, kSheetSize, parent, CONTROLSSHEET_PICTURE) {}

CalibrationResultPopup::CalibrationResultPopup(ScreenXY position, WindowNode* parent, std::uint8_t* resultByte,
                                               UITextRef headingText, FileNum picture, std::int32_t group)
    : PrefsSheet(position, kPopupSize, parent, picture), result(resultByte), groupIndex(group), heading(headingText) {
  // Pointer hits count inside its rectangle of the opener's window.
  x = position.x;
  y = position.y;
  width = kPopupSize.x;
  height = kPopupSize.y;
  // Lets the pop-up close itself, without an answer, when its opener goes away.
  parentClosed = PopupParentClosed;
}

Sheet* MakeControlsSheet(ScreenXY position, WindowNode* parent) {
  // Asked before anything is allocated, as a count of 0 means there is no group to go through.
  if (PreCalibrate(Controls, 0) == 0) return nullptr;
  auto* cs = new (std::nothrow) ControlsSheet(position, parent);
  if (cs == nullptr) return nullptr;
  // The count bounds groupIndex: the last group is groupCount - 1, and reaching groupCount ends
  // the calibration.
  cs->groupCount = PreCalibrate(Controls, 0);
  cs->groupIndex = 0;
  cs->heldBar = 0;
  cs->state = CALIB_CENTRE_START;

  // Once one item fails, the rest are skipped through the short-circuit, and a single delete below
  // disposes of the half-built sheet.
  bool built = AddItem(cs, PLACE_DRAWN, 0, 0, 25600, 1840, DrawTitle) != nullptr;
  built = built && AddItem(cs, PLACE_FOCUSABLE | PLACE_DRAWN, 23080, 14280, 1600, 1600, DrawPictureButton,
                           DrawButtonSelected, NextStep) != nullptr;
  built = built && AddItem(cs, PLACE_FOCUS | PLACE_FOCUSABLE | PLACE_DRAWN, 23240, 16920, 1400, 1280, DrawPictureButton,
                           DrawButtonSelected, AbandonCalibration) != nullptr;
  // This item has no size and draws nothing itself; its draw callback is what runs the
  // calibration.
  built = built && AddItem(cs, PLACE_EVERY_FRAME, 0, 0, 0, 0, CalibrationStep) != nullptr;
  built = built && AddItem(cs, PLACE_EVERY_FRAME, 9600, 7960, 6800, 6800, DrawFieldFrame) != nullptr;
  // AddItem makes plain items, so the markers, which carry a kind, are allocated here. Their
  // rectangles must match those of the fields, since the positions are worked out from them.
  auto marker = [&](MarkerKind kind, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
    auto* m = new (std::nothrow) MarkerItem;
    if (m == nullptr) return false;
    SheetItemInit(m, x, y, w, h);
    m->kind = kind;
    m->draw = m->drawSelected = DrawMarker;
    AddSheetItem(cs, PLACE_EVERY_FRAME, m);
    return true;
  };
  built = built && marker(MARKER_SQUARE, 9600, 7960, 6800, 6800);
  built = built && AddItem(cs, PLACE_EVERY_FRAME, 9600, 15520, 6800, 2000, DrawFieldFrame) != nullptr;
  built = built && AddItem(cs, PLACE_EVERY_FRAME, 17280, 7920, 2000, 6800, DrawFieldFrame) != nullptr;
  built = built && marker(MARKER_HORIZONTAL, 9600, 15520, 6800, 2000);
  built = built && marker(MARKER_VERTICAL, 17280, 7920, 2000, 6800);
  if (built) {
    // Kept in the sheet because RedrawMessage addresses this item; the steps rely on it being set.
    cs->message = AddItem(cs, PLACE_DRAWN, 2200, 2040, 23400, 5840, DrawMessageArea);
    built = cs->message != nullptr;
  }
  if (!built) {
    delete cs;
    return nullptr;
  }
  return cs;
}

Sheet* MakeCalibrationResultPopup(ScreenXY position, WindowNode* parent, std::uint8_t* result, UITextRef heading,
                                  FileNum picture, std::int32_t group) {
  auto* p = new (std::nothrow) CalibrationResultPopup(position, parent, result, heading, picture, group);
  if (p == nullptr) return nullptr;
  bool built = AddItem(p, PLACE_DRAWN, 0, 0, 23400, 5840, DrawReport) != nullptr;
  built = built && AddItem(p, PLACE_FOCUS | PLACE_FOCUSABLE | PLACE_DRAWN, 21560, 2040, 1600, 1600, DrawPictureButton,
                           DrawPictureButtonSelected, RetryPressed) != nullptr;
  // Added last, so the continue button holds the focus.
  built = built && AddItem(p, PLACE_FOCUS | PLACE_FOCUSABLE | PLACE_DRAWN, 21640, 4160, 1400, 1280, DrawPictureButton,
                           DrawPictureButtonSelected, ContinuePressed) != nullptr;
  built = built && AddItem(p, PLACE_EVERY_FRAME, 0, 0, 0, 0, WatchFire) != nullptr;
  if (!built) {
    delete p;
    return nullptr;
  }
  return p;
}

// Handles one state a call, except where a start state falls through to the state it leads to. The
// calls that read the device fill the sheet's positions through p, and that keeps the markers
// live.
void CalibrationStep(Sheet* sheet, SheetItem*) {
  ControlsSheet* cs = AsControls(sheet);
  SWord* p = cs->positions;
  const int group = cs->groupIndex;
  switch (cs->state) {
    case CALIB_CENTRE_START:
      SetCentrePrompts(cs);
      RedrawMessage(cs);
      cs->state = CALIB_CENTRE;
      [[fallthrough]];
    case CALIB_CENTRE:
      if (CalibrateCentre(Controls, group, p)) cs->state = CALIB_CENTRE_RELEASE;
      break;
    case CALIB_CENTRE_RELEASE:
      // The extremes are taken already while fire is still held.
      if (CalibrateExtreme(Controls, group, p)) {
        // The message stays while fire is held. SetExtremePrompts overwrites this slot once fire
        // is let go.
        cs->prompts[0] = JOYSTIC_RELEASE;
        RedrawMessage(cs);
      } else {
        cs->state = CALIB_EXTREME_START;
      }
      break;
    case CALIB_EXTREME_START:
      SetExtremePrompts(cs);
      RedrawMessage(cs);
      cs->state = CALIB_EXTREME;
      [[fallthrough]];
    case CALIB_EXTREME:
      // A fourth use that needs no calibration (the hat) says so.
      if (ControlAxis(Controls, group, 3) == AE_AUTO && cs->prompts[3] != 0) {
        // A state of its own keeps the prompt from being replaced and redrawn again each frame.
        // The extremes are still taken in this same call, so fire can lead straight on to the
        // judgement.
        cs->state = CALIB_EXTREME_HAT;
        cs->prompts[3] = TEXT_COOLIEHATENABLED;
        RedrawMessage(cs);
      }
      if (CalibrateExtreme(Controls, group, p)) cs->state = CALIB_JUDGE;
      break;
    case CALIB_EXTREME_HAT:
      if (CalibrateExtreme(Controls, group, p)) cs->state = CALIB_JUDGE;
      break;
    case CALIB_JUDGE: {
      // Counted anew on each call, since the state stays here while fire is held or a pop-up fails
      // to open.
      int errors = 0, warnings = 0;
      for (int k = 0; k < 4; ++k) {
        const UByte s = ControlAxis(Controls, group, k);
        if (!IsProblem(s)) continue;
        if (IsWarning(s))
          ++warnings;
        else
          ++errors;
      }
      // Fire must be let go before a pop-up opens, or WatchFire would take the press that ended
      // the extremes for a retry.
      if (ReadControl(Controls, group, p)) {
        cs->prompts[0] = JOYSTIC_RELEASE;
        RedrawMessage(cs);
      } else if (errors > 0) {
        // Errors outrank warnings: one error beside three warnings opens the error pop-up. The
        // state changes only if the pop-up did open.
        if (OpenResultPopup(cs, JOYSTIC_ERROR)) cs->state = CALIB_ERRORS;
      } else if (warnings > 0) {
        if (OpenResultPopup(cs, JOYSTIC_WARNING)) cs->state = CALIB_WARNINGS;
      } else {
        cs->state = CALIB_TEST_START;
      }
      break;
    }
    case CALIB_TEST_START:
      cs->prompts[0] = JOYSTIC_TEST;
      // The other slots still hold the extremes prompts and would be printed below the test line.
      cs->prompts[1] = cs->prompts[2] = cs->prompts[3] = 0;
      RedrawMessage(cs);
      cs->state = CALIB_TEST;
      break;
    case CALIB_TEST:
      if (ReadControl(Controls, group, p)) {
        cs->state = CALIB_TEST_RELEASE;
        cs->prompts[0] = JOYSTIC_RELEASE;
        RedrawMessage(cs);
      }
      break;
    case CALIB_TEST_RELEASE:
      // Waiting for the release keeps this press from ending the centring of the next group at
      // once.
      if (ReadControl(Controls, group, p)) break;
      [[fallthrough]];
    case CALIB_NEXT_GROUP:
      // With two groups, index 0 becomes 1 and centring starts over; 1 becomes 2 and the sheet
      // commits and closes. Calls that come before the sheet has gone stop here, so the commit is
      // not repeated.
      if (cs->groupIndex >= cs->groupCount) break;  // finished: the close is pending
      ++cs->groupIndex;
      if (cs->groupIndex < cs->groupCount) {
        cs->state = CALIB_CENTRE_START;
      } else {
        PointerToFocusRequest = 1;
        CommitSettingsWorkCopy();
        CloseSheet(cs, 7);
      }
      break;
    default:
      break;  // 13, 14: the result pop-up is open
  }
}

void CalibrationPopupClosed(Sheet* self, Sheet* child) {
  ControlsSheet* cs = AsControls(self);
  // Another child of the sheet (a notice) leaves the pop-up's handler in place.
  if (child != cs->popup) return;
  cs->popup = nullptr;
  // The handler goes first: a refused group closes the sheet, after its notice.
  cs->childClosed = nullptr;
  // Retry is tested before the state, so it applies after errors and warnings alike.
  if (cs->popupResult == 1) {
    cs->state = CALIB_CENTRE_START;  // the same group again
  } else if (cs->state == CALIB_ERRORS) {
    // The device is taken out of use; the settings stay as they were. The
    // player is told so before the sheet goes.
    SetDeviceOptionSet(SettingsWorkCopy, 0);
    // The state stays at CALIB_ERRORS, for which CalibrationStep does nothing, so the calibration
    // rests while the notice is read.
    SetDeviceOption(Controls, 0, 0);
    if (!TellDeviceOutOfUse(cs)) CloseSheet(cs, 7);
  } else {
    // The player accepted the warnings, so the group goes on to its test as if it had been judged
    // fine.
    cs->state = CALIB_TEST_START;
  }
}
