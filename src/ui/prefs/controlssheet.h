// The joystick calibration sheet: each group of the device's uses centred,
// taken to its extremes, judged and tried, with live markers.
#pragma once

#include <cstdint>

#include "ui/prefs/prefs.h"

// Pictures of the sheet, its result pop-up and the position marker.
inline constexpr FileNum CONTROLSSHEET_PICTURE = 25981;
inline constexpr FileNum CALIBRATIONPOPUP_PICTURE = 25982;
inline constexpr FileNum CALIBRATIONMARKER_PICTURE = 26022;
inline constexpr std::int32_t CALIBRATIONMARKER_WIDTH = 1920;
inline constexpr std::int32_t CALIBRATIONMARKER_HEIGHT = 1360;

// The steps of CalibrationStep.
enum CalibrationState : std::uint8_t {
  CALIB_CENTRE_START = 0,    // centre prompts shown, then on to 1
  CALIB_CENTRE = 1,          // centring until fire
  CALIB_CENTRE_RELEASE = 2,  // extremes taken while fire is still held
  CALIB_EXTREME_START = 3,   // extremes prompts shown, then on to 4
  CALIB_EXTREME = 4,         // extremes until fire (the hat line may come up)
  CALIB_EXTREME_HAT = 5,     // extremes until fire, the hat line shown
  CALIB_JUDGE = 6,           // fire released: judged
  CALIB_TEST_START = 7,      // test prompt shown
  CALIB_TEST = 8,            // free test until fire
  CALIB_TEST_RELEASE = 9,    // until fire is let go
  CALIB_NEXT_GROUP = 10,     // the next group, or the end
  CALIB_ERRORS = 13,         // the result pop-up is open over errors
  CALIB_WARNINGS = 14,       // ... over warnings only
};

class ControlsSheet : public PrefsSheet {
 public:
  ControlsSheet(ScreenXY position, WindowNode* parent);

  SheetItem* message = nullptr;  // the message area, redrawn by the steps
  std::uint8_t state = CALIB_CENTRE_START;
  SWord positions[4] = {AXIS_NOVALUE, AXIS_NOVALUE, AXIS_NOVALUE, AXIS_NOVALUE};
  std::int32_t groupCount = 0;
  std::int32_t groupIndex = 0;
  std::uint8_t popupResult = 0;  // written by the result pop-up
  UITextRef prompts[4] = {};     // lines of the message area, 0 none
  std::int32_t heldBar = 0;      // the last magnitude the vertical bar showed
  Sheet* popup = nullptr;        // the result pop-up while it is open
};

class CalibrationResultPopup : public PrefsSheet {
 public:
  CalibrationResultPopup(ScreenXY position, WindowNode* parent, std::uint8_t* result, UITextRef heading,
                         FileNum picture, std::int32_t group);

  std::uint8_t* result;
  std::int32_t groupIndex;
  UITextRef heading;
};

// None when the device serves no use (nothing to calibrate) or memory ran out.
Sheet* MakeControlsSheet(ScreenXY position, WindowNode* parent);
Sheet* MakeCalibrationResultPopup(ScreenXY position, WindowNode* parent, std::uint8_t* result, UITextRef heading,
                                  FileNum picture, std::int32_t group);

// The step item's drawing: one step of the calibration, once a frame.
void CalibrationStep(Sheet* sheet, SheetItem* item);
void CalibrationPopupClosed(Sheet* self, Sheet* child);

// Where a marker's top-left corner lies for the positions, in the field's
// coordinates (the field is the marker item's rectangle); false when the
// marker is not drawn. The vertical bar keeps the magnitude it last showed
// in *held and shows it again for a reading of +-32767.
bool SquareMarkerAt(const SheetItem& field, SWord p0, SWord p1, LogicalPoint* at);
bool HorizontalMarkerAt(const SheetItem& field, SWord p2, LogicalPoint* at);
bool VerticalMarkerAt(const SheetItem& field, SWord p3, std::int32_t* held, LogicalPoint* at);
