// The display panel of the preferences dialog (screen mode, pixel size, 3-D
// detail) and its three dialogs: display driver, resolution, confirmation.
//
// The panel edits the live settings record; the working copy that the
// preferences dialog took before opening it is what Cancel goes back to.
// While the panel is open the screen runs in the mode the settings name; it
// closes in the 640-wide 8-bit mode of the front end.
#pragma once

#include <cstdint>

#include "ui/prefs/prefs.h"

struct LandStream;

// Codes a dialog of the panel writes into the panel's result byte before it
// closes: back to the saved mode, keep the mode, a resolution was chosen (ask
// to confirm it), a driver class was chosen (list its resolutions).
inline constexpr std::uint8_t DISPLAY_BACK = 4;
inline constexpr std::uint8_t DISPLAY_KEEP = 5;
inline constexpr std::uint8_t DISPLAY_CONFIRM = 6;
inline constexpr std::uint8_t DISPLAY_LIST = 7;

// Which driver's modes the resolution dialog lists: 0 the software driver's
// 8-bit modes, 1 the primary driver's other modes, n >= 2 the other modes of
// secondary driver n - 2. Set by the driver dialog; kept from one opening to
// the next, never saved.
extern std::int16_t DisplayDriverClass;

class DisplayPrefsPanel : public PrefsSheet {
 public:
  DisplayPrefsPanel(ScreenXY position, WindowNode* parent);

  // The settings' mode as it stood when the driver dialog was opened: what
  // code 4 goes back to.
  ScreenMode savedMode{640, 8, -1};
  // Written by the open dialog. 0 (no code) until one writes, and cleared
  // again each time a dialog is opened, so that a dialog that closes without
  // a code changes nothing.
  std::uint8_t result = 0;
};

class DisplayDriverDialog : public PrefsSheet {
 public:
  DisplayDriverDialog(ScreenXY position, WindowNode* parent, std::uint8_t* result);
  std::uint8_t* result;
};

inline constexpr int DISPLAY_LIST_ENTRIES = MODE_LIST_ENTRIES;

class DisplayResolutionDialog : public PrefsSheet {
 public:
  DisplayResolutionDialog(ScreenXY position, ScreenXY size, WindowNode* parent, std::uint8_t* result);
  std::uint8_t* result;
  // The screen's modes, widths negated; (0, 8, -1) past the last.
  ScreenMode modes[DISPLAY_LIST_ENTRIES] = {};
};

// Asks whether to keep a new mode and answers no by itself after about
// three seconds. It draws into the window it is given.
class DisplayConfirmDialog : public Sheet {
 public:
  DisplayConfirmDialog(WindowNode* window, std::uint8_t* result);
  std::uint8_t* result;
  // Lowered by one for each drawing of the question or of a button that is
  // not selected; the drawing that finds it at 0 answers as Cancel.
  std::int32_t countdown = 400;
  // The draws of a frame count only when at least 1/60 s of the game clock
  // has passed since the last frame that counted (ticks of 1/60 s).
  std::uint64_t countedTick = 0;
  bool anyRoundCounted = false;
  bool roundCounts = false;
  bool answered = false;
};

Sheet* MakeDisplayPrefsPanel(ScreenXY position, WindowNode* parent);
Sheet* MakeDisplayDriverDialog(ScreenXY position, WindowNode* parent, std::uint8_t* result);
Sheet* MakeDisplayResolutionDialog(ScreenXY position, ScreenXY size, WindowNode* parent, std::uint8_t* result);
Sheet* MakeDisplayConfirmDialog(WindowNode* window, std::uint8_t* result);

// The panel's child-closed handler: acts on the code in the result byte.
void DisplayPanelChildClosed(Sheet* self, Sheet* child);

// The landscape stream after a change of display mode: the next texture
// upload reloads every level and, while a flight's stream runs, the stream
// is emptied and filled again in the mode's depth.
void RestartLandStream(LandStream& stream, ScreenMode mode);
// Told of every restart the display screens make (tests); none by default.
void SetLandRestartObserver(void (*observer)(ScreenMode mode));

// What the panel and its dialogs share.
namespace displayprefs {

// An item of the panel or a dialog: its text and the value its click uses
// (a detail bit, a driver class or a mode list index).
struct DisplayItem : SheetItem {
  std::int32_t value = 0;
  UITextRef text = 0;
};
DisplayItem* AddItem(Sheet* sheet, int placement, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                     ItemCallback draw, ItemCallback drawSelected, ItemCallback activate, std::int32_t value = 0,
                     UITextRef text = 0);

// The frame: filled with colour 0, top and left edges 40, right and bottom
// edges (40 units inside) 56.
void DrawFrame(Sheet* sheet, SheetItem* item);
// Font 0x6606 while the settings' mode is narrower than 640, else 0x6607.
void SetSettingsFont(Sheet* sheet);
// Prints into the item's box in the window's font; a built text that is not
// printed is freed all the same.
void PrintItem(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
               UITextRef text, std::uint8_t colour);

bool SameMode(ScreenMode a, ScreenMode b);
// 640 (either sign) x 8 bits on the primary driver.
bool IsMenuMode(ScreenMode m);
// The screen in the mode the settings name (640 x 8 x -1 taken for any
// form of the menu mode), and the stream restarted with the mode taken.
void EnterSettingsMode();
// Switches the screen and restarts the stream with the mode.
void SwitchTo(ScreenMode m);
// Cancel of the panel and of the driver dialog: the whole working copy back
// into the settings, and the screen back to the menu mode (-640 when the
// restored width is -640).
void RestoreWorkCopy();

}  // namespace displayprefs
