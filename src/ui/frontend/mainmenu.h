// The main menu: the root screen after the intro and the one most paths
// come back to. A column of text buttons; its pop-ups write their close code
// into the menu's state byte.
#pragma once

#include <cstdint>

#include "ui/forms/forms.h"

struct MainMenuSheet : Sheet {
  // Its children's closing starts nothing while the menu itself goes.
  ~MainMenuSheet() override { childClosed = nullptr; }
  std::uint8_t state = 0;
  // The load pop-up while it is open.
  Sheet* loadPopup = nullptr;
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

// Where the menu finds its notice for a saved game that could not be taken up.
void SetSavedGameNoticeSource(UITextRef (*source)());
Sheet* MakeMainMenu();
// The start-up form: the settings loaded and their volumes set first.
Sheet* StartMainMenu();

// Paints everything of the item's rectangle (taken in pixels) black, on
// displays other than 640 x 480.
void BlankOuterArea(Sheet* sheet, SheetItem* item);

// The screen the Scramble! button launches (quick flight, which lies above
// the menu); until one is given the button does nothing.
void SetScrambleBuilder(SheetBuilder builder);

// The screens of the campaign button (the choice of the career to start) and
// of the credits button; both lie above the menu. Until they are given the
// buttons do nothing.
void SetCampaignBuilder(SheetBuilder builder);
void SetCreditsBuilder(SheetBuilder builder);
// The mission-files button's screen (mission directories and campaigns).
void SetMissionFilesBuilder(SheetBuilder builder);
// The head-to-head button's action: it opens the multiplayer screens as the
// menu's child itself (they report back through the menu's state byte).
void SetMultiplayerAction(ItemCallback action);

// The load button's pop-up (the saved games of every kind) and the screen a
// loaded game opens; both lie above the menu and are given from there. The
// pop-up is built at a position in the menu's window with the address of the
// menu's state byte, into which it writes its close code. Until they are
// given the button does nothing.
using LoadPopupBuilder = Sheet* (*)(ScreenXY position, WindowNode* window, std::uint8_t* result);
void SetLoadGameScreens(LoadPopupBuilder popup, SheetBuilder loaded);
inline constexpr ScreenXY MAINMENU_LOADPOPUP_AT{6280, 240};
// The close code of a pop-up that loaded a game; any other rebuilds the menu.
inline constexpr std::uint8_t MAINMENU_GAME_LOADED = 7;
// The menu's child-closed handler while the load pop-up is open: the loaded
// game's screen on code 7, a fresh menu on any other.
void LoadPopupClosed(Sheet* menu, Sheet* closing);

// The preferences button's dialog (it lies above the menu and is given from
// there): built at (0, 0) of the menu's window with the address of the
// menu's state byte, which the button sets to 24 first. The menu has no
// child-closed handler for it: its close redraws the menu, which takes the
// input again. Until it is given the button only sets the state.
using PreferencesBuilder = Sheet* (*)(ScreenXY position, WindowNode* window, std::uint8_t* result);
void SetPreferencesBuilder(PreferencesBuilder builder);
inline constexpr std::uint8_t MAINMENU_PREFERENCES_STATE = 24;

// The shell's minimise request, which the forms layer cannot call itself.
void SetMinimiseRequest(void (*request)());
