// The new-game frame: a new career or a loaded campaign introduced and
// started; its page of five buttons and its three tabs (two descriptions and
// the pilot's name being typed).
//
// The frame follows the home frame's page-and-tab pattern: the page stores a
// code in the frame's state byte and closes itself (close code 7); the
// frame's child-closed handler, NewGameFlow, acts on the code, and its
// switcher item slides the old tab out and the code's tab in.
#pragma once

#include <cstdint>

#include "general/gamestate.h"
#include "graphics/wrapper.h"
#include "ui/debrief/debriefframe.h"
#include "ui/forms/forms.h"
#include "ui/career/hotspotpage.h"
#include "ui/forms/uitools.h"

// Codes the page stores in the frame's state byte.
inline constexpr std::uint8_t NEWGAME_NONE = 0;
inline constexpr std::uint8_t NEWGAME_START = 2;
inline constexpr std::uint8_t NEWGAME_BACK = 5;
inline constexpr std::uint8_t NEWGAME_OPENING = 6;  // the state at construction: the first description
inline constexpr std::uint8_t NEWGAME_FIRST_DESCRIPTION = 11;
inline constexpr std::uint8_t NEWGAME_SECOND_DESCRIPTION = 14;
inline constexpr std::uint8_t NEWGAME_PILOT_NAME = 15;

// The campaign's two description texts in its header (campaign modes).
inline constexpr int CH_SECONDDESCRIPTION = 94;
inline constexpr int CH_SECONDDESCRIPTION_SIZE = 310;
inline constexpr int CH_FIRSTDESCRIPTION = 404;
inline constexpr int CH_FIRSTDESCRIPTION_SIZE = 620;

// Where the page stands in the frame's window, and the switcher's rectangle
// (the area the tabs slide into; their items count from its corner).
inline constexpr ScreenXY NEWGAME_PAGE_POSITION{20640, 0};
inline constexpr std::int16_t NEWGAME_TAB_AREA[4] = {560, 5440, 16480, 11360};

// The longest pilot's name the choice tab takes, and its buffer: the
// characters, the text-entry cursor mark and the terminator, with room over.
inline constexpr int NEWGAME_NAME_CHARS = 16;
inline constexpr int NEWGAME_NAME_BUFFER = 20;
inline constexpr std::int16_t NEWGAME_NAME_FIELD_SIZE = NEWGAME_NAME_CHARS + 2;

// The frame of the after-flight screens' kind, with its own flow over the
// page's codes: each code names the tab it shows.
struct NewGameFrame : DebriefFrame {
  NewGameFrame();
  SheetItem* switcher = nullptr;
};

// The page in the frame's right-hand column: a page of hot-spots in its own
// window of 4920 x 10760 units at the position given, with the frame's state
// byte; each button stores its code and closes the page.
struct NewGamePage : HotSpotPage {
  NewGamePage(ScreenXY position, WindowNode* parent, std::uint8_t* state);
};

// The tab in which the player types the pilot's name at once; the name goes
// into the career record when the tab is destroyed.
struct NewGameChoiceTab : Sheet {
  ~NewGameChoiceTab() override;
  char name[NEWGAME_NAME_BUFFER] = {};
  TextField* nameField = nullptr;
};

// The frame's builder, for LaunchSheet (none when memory is exhausted).
Sheet* MakeNewGameFrame();
// The page at `position` of the frame's window with the frame's state byte.
Sheet* MakeNewGamePage(ScreenXY position, WindowNode* window, std::uint8_t* state);
// The frame's child-closed handler.
void NewGameFlow(Sheet* frame, Sheet* closing);
// The draw callback of the frame's switcher item, run every frame.
void SwitchNewGameTab(Sheet* frame, SheetItem* item);
// The tab builder of a state, or none.
SheetBuilder NewGameTabBuilder(std::uint8_t state);

// The tabs: the first description (states 6 and 11), the second (14) and
// the pilot's name (15).
Sheet* MakeNewGameTextTab();
Sheet* MakeNewGameTextTabTwo();
Sheet* MakeNewGameChoiceTab();

// Copies a typed name into the career record's player name: at most 16
// characters, the cursor mark left out; a name whose first 13 characters hold
// no blank gets a blank in place of the 13th.
void StoreTypedPilotName(MissionRecord& record, const char* typed);
// The open choice tab's name into the record now, as its destruction would.
void CommitChoiceTab(NewGameChoiceTab* tab);
