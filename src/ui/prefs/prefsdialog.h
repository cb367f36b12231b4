// The preferences dialog: the hub whose picture shows the option groups, each
// a button that opens its panel; and the registration of every preference
// screen with the screens that open them.
//
// Before it opens a panel the dialog copies the live settings into the
// working copy; the panels edit the copy and commit or drop it themselves
// (the display panel edits the live record, the sound panel its own levels).
// The dialog has no cancel: its close button only tells a running session
// about the settings. Whoever opens it hands it a result byte already set to
// the opener's own code; the dialog never writes that byte, and the opener
// acts in its own child-closed handler when the dialog closes.
#pragma once

#include <cstdint>

#include "ui/prefs/prefs.h"

inline constexpr std::uint16_t PREFSDIALOG_PICTURE = 0x6802;
inline constexpr FileNum PREFSDIALOG_TITLE_FONT = 0x6608;
inline constexpr std::uint16_t PREFSDIALOG_TITLE_PRINT = 0x8050;
// Where the panels stand in the dialog's window, and the embedded device sheet's size.
inline constexpr ScreenXY PREFSDIALOG_PANEL_AT{280, 2200};
inline constexpr ScreenXY PREFSDIALOG_DISPLAY_AT{18400, 2560};
inline constexpr ScreenXY PREFSDIALOG_DEVICE_SIZE{20160, 12800};
// The close code of the dialog (its opener is redrawn).
inline constexpr int PREFSDIALOG_CLOSE_CODE = 7;
// The live bits the display button clears before its panel opens: bit 7 of
// the flight parameters and bit 1 of the difficulty bits.
inline constexpr std::uint16_t PREFSDIALOG_DISPLAY_FLIGHT_BIT = 1u << 7;
inline constexpr std::uint32_t PREFSDIALOG_DISPLAY_DIFFICULTY_BIT = 1u << 1;

class PreferencesDialog : public PrefsSheet {
 public:
  PreferencesDialog(ScreenXY position, WindowNode* parent);

  // The result byte the device sheet answers in.
  std::uint8_t answer = 0;
  // The items, in the order they were added.
  SheetItem* title = nullptr;
  SheetItem* closeButton = nullptr;
  SheetItem* devicesButton = nullptr;
  SheetItem* panelOneButton = nullptr;
  SheetItem* soundButton = nullptr;
  SheetItem* displayButton = nullptr;
  SheetItem* panelTwoButton = nullptr;
  SheetItem* panelThreeButton = nullptr;
};

// The dialog at `position` of the parent window, 25600 x 19200 units; none
// when memory runs out. The caller's result byte is not touched.
Sheet* MakePreferencesDialog(ScreenXY position, WindowNode* parent, std::uint8_t* callerResult);

// The dialog's child-closed handler while the device sheet is open: by the
// answer byte, 0 nothing (the handler stays); 1 the dialog back; 3 the
// working device option set into device slot 0 and the calibration sheet
// opened, or, when there is nothing to calibrate, the working copy
// committed whole; anything else nothing.
void DeviceSheetClosed(Sheet* dialog, Sheet* closing);

// The screens the dialog opens, replaceable for tests. The defaults are the
// preference screens' own builders.
struct PreferenceScreenBuilders {
  Sheet* (*panelOne)(ScreenXY position, WindowNode* parent) = nullptr;
  Sheet* (*panelTwo)(ScreenXY position, WindowNode* parent) = nullptr;
  Sheet* (*panelThree)(ScreenXY position, WindowNode* parent) = nullptr;
  Sheet* (*sound)(ScreenXY position, WindowNode* parent) = nullptr;
  Sheet* (*display)(ScreenXY position, WindowNode* parent) = nullptr;
  Sheet* (*devices)(ScreenXY position, ScreenXY size, WindowNode* parent, std::uint8_t* result) = nullptr;
  Sheet* (*controls)(ScreenXY position, WindowNode* parent) = nullptr;
};
PreferenceScreenBuilders DefaultPreferenceScreenBuilders();
void SetPreferenceScreenBuilders(const PreferenceScreenBuilders& builders);

// Gives the main menu, the home frame and the flight their preference screens
// (the flight's over its whole screen, in its window); a flight builder that
// was given before is kept.
void RegisterPreferenceScreens();
