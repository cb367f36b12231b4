// The main menu: the root screen after the intro and the one most paths
// come back to. A column of text buttons; its pop-ups write their close code
// into the menu's state byte.
#pragma once

#include <cstdint>

#include "ui/forms.h"

struct MainMenuSheet : Sheet {
  std::uint8_t state = 0;
};

// A sheet item followed by the text it prints.
struct TextButton : SheetItem {
  UITextRef text = 0;
};

inline constexpr std::uint16_t MAINMENU_PICTURE = 25869;
inline constexpr FileNum MAINMENU_FONT = 26114;
inline constexpr FileNum MAINMENU_FONT_FOCUS = 26120;
inline constexpr FileNum MAINMENU_FONT_BUTTON = 26121;
inline constexpr std::uint16_t MAINMENU_PRINT = 0x8050;

Sheet* MakeMainMenu();
// The start-up form: the settings loaded and their volumes set first.
Sheet* StartMainMenu();

// Paints everything of the item's rectangle (taken in pixels) black, on
// displays other than 640 x 480.
void BlankOuterArea(Sheet* sheet, SheetItem* item);

// The screen the Scramble! button launches (quick flight, which lies above
// the menu); until one is given the button does nothing.
void SetScrambleBuilder(SheetBuilder builder);

// The shell's minimise request, which the forms layer cannot call itself.
void SetMinimiseRequest(void (*request)());
