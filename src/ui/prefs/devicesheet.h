// The input-device sheet: the device of slot 0 and which of its uses are on,
// and the pop-up that chooses another device plug-in.
#pragma once

#include <cstdint>

#include "files/fileman.h"
#include "ui/prefs/prefs.h"

// Answers in the result byte when it closes.
inline constexpr std::uint8_t DEVICESHEET_DONE = 1;
inline constexpr std::uint8_t DEVICESHEET_CALIBRATE = 3;

// The plug-in of device code c is file DEVICE_FILE_BASE + c; the codes a
// player may choose are also the texts of the devices' names.
inline constexpr FileNum DEVICE_FILE_BASE = 0xC8EA;
inline constexpr std::uint16_t DEVICE_CODE_FIRST = 33;
inline constexpr std::uint16_t DEVICE_CODE_LAST = 39;

// The four uses the sheet shows, in row order (the elevator, use 1, goes
// with the stick row).
inline constexpr int DEVICESHEET_ROW_BITS[4] = {0, 2, 3, 7};

class DeviceSheet : public PrefsSheet {
 public:
  DeviceSheet(ScreenXY position, ScreenXY size, WindowNode* parent, std::uint16_t picture)
      : PrefsSheet(position, size, parent, picture) {}

  std::uint8_t* result = nullptr;
  // What acceptance binds to slot 0, and slot 0's device when the sheet opened.
  std::uint16_t chosenCode = 0;
  std::uint16_t initialCode = 0;
};

class DeviceChoicePopup : public PrefsSheet {
 public:
  DeviceChoicePopup(ScreenXY position, ScreenXY size, WindowNode* parent, std::uint16_t picture)
      : PrefsSheet(position, size, parent, picture) {}

  std::uint16_t* target = nullptr;  // the device sheet's chosen code
  std::uint16_t initialCode = 0;    // the chosen code when the pop-up opened
};

// A row of the device sheet (its use bit) or of the pop-up (its device code).
struct DeviceRowItem : SheetItem {
  std::int32_t value = 0;
};

// Null when memory runs out. A position whose x is not 0 gives the layout
// embedded in the preferences dialog, with the change button placed by `size`;
// x 0 the full-screen one. The caller opens it with ChildSheet.
Sheet* MakeDeviceSheet(ScreenXY position, ScreenXY size, WindowNode* parent, std::uint8_t* result);
// One row per device code whose plug-in file exists; `code` is written by a
// click on a row, and put back as it was by the pop-up's cancel.
Sheet* MakeDeviceChoicePopup(ScreenXY position, WindowNode* parent, std::uint16_t* code);

// Whether the plug-in file could be bound to a device: it exists, is an intact
// shared library, loads, and its hook accepts the program's device object.
// Nothing stays loaded.
bool DevicePluginBindable(FileNum file);
