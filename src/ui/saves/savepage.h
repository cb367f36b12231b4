// The save screen of the home frame: the save page in the right-hand column
// (save, back, delete) and the save-list tab in the main area, which lists
// the saved games of the current game mode's kind and holds the name field.
#pragma once

#include <cstdint>

#include "ui/forms/forms.h"
#include "ui/saves/savelists.h"

// Where the save page and the tab find their pictures in the mission record.

// The key-event block of the save tab (typing a name).
inline constexpr FileNum FIL_SAVETAB_KEYS = 0x7503;

// What the name field shows while the directory has no room for a new name.
inline constexpr char SAVELIST_FULL_NOTICE[] = " DIRECTORY FULL ";

class SavePage : public SaveFilePage {
 public:
  SavePage(ScreenXY position, WindowNode* parent, std::uint8_t* state);
  ~SavePage() override;

  SheetItem* saveButton = nullptr;
  SheetItem* backButton = nullptr;
  SheetItem* deleteButton = nullptr;
};

class SaveListTab : public SaveListSheet {
 public:
  SaveListTab();
  ~SaveListTab() override;

  // True when the directory holds 24 or more saved games of the kind: no new
  // name can be typed, an existing one can still be chosen.
  bool Full() const { return files.count >= SAVELIST_FULLCOUNT; }
  // What the name field prints when the list is full and no row is chosen.
  // A buffer of its own: slot 0 of the list stays the chosen name.
  char fullNotice[sizeof SAVELIST_FULL_NOTICE] = {};
  TabTextItem* title = nullptr;
  SheetItem* areaA = nullptr;
  SheetItem* areaB = nullptr;
};

// The save page at `position` in the frame's window; `state` is the frame's
// state byte (6 after a save and on back, 7 after a delete). None when
// memory runs out.
Sheet* MakeSavePage(ScreenXY position, WindowNode* window, std::uint8_t* state);
// The save-list tab of the current game mode, or none.
Sheet* MakeSaveListTab();

// Puts the save page and tab into the home frame's builder table.
void RegisterSaveScreens();

// The save tab's handlers, for tests: a click on a list row, and the draw
// callback of the name field.
void SaveRowClick(Sheet* tab, SheetItem* row);
void DrawSaveNameField(Sheet* tab, SheetItem* field);
