// The way from the main menu into a session: the connection sheet (the
// service providers), the session list sheet (host a new session or join
// an open one) and the player name pop-up, which hosts or joins. They form
// a chain of children under the main menu and report one result upward
// through each parent's result byte: 27 a session was hosted or joined, 26
// not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "general/commsession.h"
#include "ui/forms/forms.h"
#include "ui/forms/uitools.h"

inline constexpr std::uint8_t SESSION_CHAIN_JOINED = 27;
inline constexpr std::uint8_t SESSION_CHAIN_NOT = 26;

// The shared name tables: slot 0 stays empty, the enumerations fill the rest.
// Names of at most 20 characters, as the session service keeps them.
inline constexpr int PROVIDER_NAME_SLOTS = 20;
inline constexpr std::size_t PROVIDER_NAME_BYTES = SESSION_NAME_CHARS + 1;
inline constexpr int SESSION_NAME_SLOTS = 50;
inline constexpr std::size_t SESSION_NAME_BYTES = SESSION_NAME_CHARS + 1;
struct SessionScreenNames {
  char providers[PROVIDER_NAME_SLOTS][PROVIDER_NAME_BYTES];
  char chosenProvider[PROVIDER_NAME_BYTES];
  char sessions[SESSION_NAME_SLOTS][SESSION_NAME_BYTES];
  char chosenSession[SESSION_NAME_BYTES];
};
extern SessionScreenNames SessionNames;

// Where the sheets stand and what they show.
inline constexpr ScreenXY CONNECTIONSHEET_AT{11160, 560};
inline constexpr ScreenXY CONNECTIONSHEET_SIZE{13720, 11080};
inline constexpr std::uint16_t CONNECTIONSHEET_PICTURE = 26631;
inline constexpr ScreenXY SESSIONLISTSHEET_AT{800, 8000};
inline constexpr ScreenXY SESSIONLISTSHEET_SIZE{9600, 9600};
inline constexpr std::uint16_t SESSIONLISTSHEET_PICTURE = 25862;
inline constexpr ScreenXY PLAYERNAMESHEET_AT{12800, 12000};
inline constexpr ScreenXY PLAYERNAMESHEET_SIZE{12080, 5520};
inline constexpr std::uint16_t PLAYERNAMESHEET_PICTURE = 25864;
inline constexpr ScreenXY SESSIONPOPUP_AT{12800, 12000};
inline constexpr FileNum CONNECTSHEETS_FONT = 0x6602;
inline constexpr int CONNECTSHEETS_LIST_ROWS = 6;
inline constexpr std::int32_t CONNECTSHEETS_LIST_START = 7;
// The name pop-up's field: 12 typed characters.
inline constexpr std::int16_t PLAYERNAME_FIELD = 14;

// A sheet of the chain with its own window over (position, size) of the
// parent's, its origin at the top-left corner.
struct ChainSheet : Sheet {
  ChainSheet(ScreenXY position, ScreenXY size, WindowNode* parent, std::uint8_t* result);
  ~ChainSheet() override;
  // Writes the code through the caller's byte and closes.
  void CloseWith(std::uint8_t code);
  // The sheet's rectangle in its parent sheet's window, where the forms
  // layer looks for the sheet under a click (the chain's sheets stand on the
  // screen's window, their parents' windows are their own boxes).
  void PlaceOver(const Sheet* parentSheet);
  ScreenXY size{};
  WindowNode ownWindow{};
  bool hasOwnWindow = false;
  std::uint8_t* result = nullptr;  // the caller's byte
};

struct ConnectionSheet : ChainSheet {
  using ChainSheet::ChainSheet;
  std::uint8_t childResult = 0;
  SheetItem* nameField = nullptr;
  ListBox* list = nullptr;
  bool polled = false;  // the first poll fills the rows whatever it reports
};

struct SessionListSheet : ChainSheet {
  using ChainSheet::ChainSheet;
  std::uint8_t childResult = 0;
  SheetItem* nameField = nullptr;
  ListBox* list = nullptr;
};

struct PlayerNameSheet : ChainSheet {
  using ChainSheet::ChainSheet;
  std::uint8_t childResult = 0;
  TextField* nameField = nullptr;
  char name[PLAYERNAME_FIELD + 1] = {};
  bool failed = false;  // the code pop-up of a failed host or join is open
};

Sheet* MakeConnectionSheet(ScreenXY position, WindowNode* parent, std::uint8_t* result);
Sheet* MakeSessionListSheet(ScreenXY position, WindowNode* parent, std::uint8_t* result);
Sheet* MakePlayerNameSheet(ScreenXY position, WindowNode* parent, std::uint8_t* result);

// The buttons' members, for the tests.
void SelectProviderButton(Sheet* sheet, SheetItem* item);
void HostSessionButton(Sheet* sheet, SheetItem* item);
void JoinSessionButton(Sheet* sheet, SheetItem* item);
void SessionListBackButton(Sheet* sheet, SheetItem* item);
void PlayerNameAccept(Sheet* sheet, SheetItem* item);
void PlayerNameCancel(Sheet* sheet, SheetItem* item);

// The main menu's multiplayer button: the session prepared, the mission and
// time-limit choices cleared, the connection sheet opened as the menu's
// child. When the chain closes, 27 starts game mode 6 and the session sheet,
// anything else shows the main menu again.
void MultiplayerButton(Sheet* menu, SheetItem* item);
void ConnectionChainClosed(Sheet* menu, Sheet* closing);
