// The load screens: inside a career or campaign the home frame's load page
// (load, back) with its list tab of the game mode's saved games, and from
// the main menu the load pop-up, which lists the saved games of every kind.
// Both read the chosen file (slot 0 of CurrentSaveList) through the
// saved-game reader, which also restores the game mode kept in the file; a
// file the reader refuses leaves game mode 11 and nothing else changed.
#pragma once

#include <cstdint>

#include "ui/forms/forms.h"
#include "ui/career/hotspotpage.h"
#include "ui/saves/savelists.h"

// Where the load page and its tab find their pictures in the mission record
// (the words the save page and tab use too).

// The pop-up of the main menu: its picture, its size in logical units.
inline constexpr std::uint16_t LOADPOPUP_PICTURE = 0x6504;
inline constexpr std::int16_t LOADPOPUP_WIDTH = 13600;
inline constexpr std::int16_t LOADPOPUP_HEIGHT = 12440;
// What the pop-up writes into its opener's byte: a game was loaded, or not
// (cancelled, the file did not open or was refused).
inline constexpr std::uint8_t LOADPOPUP_LOADED = 7;
inline constexpr std::uint8_t LOADPOPUP_NOT_LOADED = 5;

// The title fonts and the print flags of the titles.
inline constexpr FileNum LOADTITLE_FONT = 0x6608;
inline constexpr std::uint16_t LOADTITLE_FLAGS = 0x8010;

class LoadPage : public HotSpotPage {
 public:
  LoadPage(ScreenXY position, WindowNode* parent, std::uint8_t* state);

  SheetItem* loadButton = nullptr;
  SheetItem* backButton = nullptr;
  SheetItem* darkPatch = nullptr;
};

class LoadListTab : public SaveListSheet {
 public:
  LoadListTab();

  TabTextItem* title = nullptr;
};

class LoadAnyPopup : public SaveListSheet {
 public:
  LoadAnyPopup(ScreenXY position, WindowNode* parent, std::uint8_t* result);
  ~LoadAnyPopup() override;

  // Writes the code into the opener's byte and closes the pop-up (message 7).
  void CloseWith(std::uint8_t code);

  std::uint8_t* result = nullptr;
  WindowNode ownWindow{};
  bool hasOwnWindow = false;
  SheetItem* loadButton = nullptr;
  SheetItem* cancelButton = nullptr;
  TabTextItem* title = nullptr;
};

// The load page at `position` in the frame's window; `state` is the frame's
// state byte, into which it writes 6 (home) on load and on back. None when
// memory runs out.
Sheet* MakeLoadPage(ScreenXY position, WindowNode* window, std::uint8_t* state);
// The load-list tab of the current game mode, or none.
Sheet* MakeLoadListTab();
// The load pop-up at `position` in `window`; `result` receives 7 after a
// load the reader accepted, 5 otherwise. None when memory runs out.
Sheet* MakeLoadAnyPopup(ScreenXY position, WindowNode* window, std::uint8_t* result);

// The activations of the load buttons and of the page's back button and the
// pop-up's cancel (tests press them directly).
void LoadPageLoad(Sheet* page, SheetItem* item);
void LoadPageBack(Sheet* page, SheetItem* item);
void LoadPopupLoad(Sheet* popup, SheetItem* item);
void LoadPopupCancel(Sheet* popup, SheetItem* item);

// Puts the load page and tab into the home frame's builder table, and the
// pop-up with the home frame it leads to into the main menu's load button.
void RegisterLoadScreens();
