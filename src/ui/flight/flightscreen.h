// The in-flight screen: the sheet that lives while a mission is flown. Its
// construction starts the mission (the world loaded, shapes, gunners, the
// 3-D frame and the landscape stream); each UI frame its view item draws one
// world frame, inside which the simulation poll runs, and its key item reads
// the flight keys; once the mission has ended a countdown hands over to the
// screen after the flight. Its destruction assesses the mission and frees
// everything the mission made.
#pragma once

#include <cstdint>

#include "3d/items.h"
#include "3d/world.h"
#include "ui/forms/forms.h"

struct GunnerList;

inline constexpr int BAR_PANEL_SLOTS = 33;
inline constexpr int BAR_EMPTY_SLOT = 25;
inline constexpr std::int16_t BAR_ROW_HEIGHT = 800;  // logical units
inline constexpr int BAR_MAX_ROWS = 3;
inline constexpr std::int16_t END_COUNTDOWN = 500;  // hundredths of game time
inline constexpr FileNum FLIGHT_KEY_MAP = 29959;

// Option bits of the settings the flight reads.
inline constexpr std::uint32_t OPTION_FRAME_RATE = 0x100;
inline constexpr std::uint32_t OPTION_START_PAUSED = 0x20000;

// One panel of the information bar: its slot, what it shows and the value it
// last drew.
struct BarPanel : SheetItem {
  int slot = -1;  // -1: the layout panel
  std::int32_t parameter = 0;
  std::int32_t value = 0;
  bool hasValue = false;
  // A message panel's last drawn entry: its kind and text.
  std::uint8_t shownKind = 0;
  std::uint16_t shownText = 0;
};

// The information bar above the 3-D view.
struct FlightBarBase : Sheet {
  FlightBarBase();
  std::int16_t rowsLaidOut = 0;  // the row count the layout panel last laid out
  std::int16_t layoutCountdown = 0;
  std::int16_t rowsShown = 0;  // bar rows above the view, 0 to 3
  // Hundredths left of the message pop-up (barWord3) and of the status line
  // (barWord4); 0 when not running.
  std::int16_t barWord3 = 0, barWord4 = 0;
  BarPanel* panels[BAR_PANEL_SLOTS] = {};
  BarPanel* layoutPanel = nullptr;
  // The status line's code, and the message the pop-up shows.
  std::uint8_t statusCode = 0;
  std::uint8_t popupOwnPosition = 0;
  std::uint8_t popupKind = 0;
  std::uint16_t popupText = 0;
  Item* popupSubject = nullptr;
  std::int32_t popupX = 0, popupY = 0, popupZ = 0;
};

struct FlightScreen : FlightBarBase {
  FlightScreen();
  ~FlightScreen() override;  // leaves the flight
  std::uint8_t firstFrame = 1;
  std::uint8_t mapMode = 0;       // handed to the flight map and the preferences
  std::uint8_t deviceResult = 0;  // handed to the device sheet
  World world{};
  Item plainItem{};   // class code 0x10
  RotItem rotItem{};  // class code 0x38
  Sheet* childSheet = nullptr;
  GunnerList* gunners = nullptr;
};

// The shared bar row height the panels read.
extern std::int16_t BarRowHeight;
// Hundredths until the screen after the flight once the mission has ended.
extern std::int16_t FlightEndCountdown;
// The two clipboard-command bytes; a set flag ends the flight.
extern std::uint8_t ClipboardCommand[2];

// The builder front-end screens launch: the whole mission start.
Sheet* NewFlightScreen();
// The flight being flown, or none.
FlightScreen* CurrentFlightScreen();

// What the flight's child keys open. The sheets come with the screens that
// own them; until a builder is registered the key does nothing. The controls
// (calibration) sheet follows the device sheet when it answers 3; none
// built (nothing to calibrate, or no builder) commits the settings copy the
// device sheet left.
struct FlightChildBuilders {
  Sheet* (*flightMap)(Sheet* flight, std::uint8_t* mapMode) = nullptr;
  Sheet* (*preferences)(Sheet* flight, std::uint8_t* result) = nullptr;
  Sheet* (*deviceSheet)(Sheet* flight, std::uint8_t* result) = nullptr;
  Sheet* (*controlsSheet)(Sheet* flight) = nullptr;
};
void SetFlightChildBuilders(const FlightChildBuilders& builders);
// The table in use, for a module to register its own builders field by field.
FlightChildBuilders& FlightChildBuilderTable();
// The flight's child-closed handler while the device sheet is open: by the
// device result, 3 stores the settings copy's device option set into device
// slot 0 and opens the controls sheet, whose closing gives the flight back;
// every other answer, and a 3 with nothing to calibrate (the copy then
// committed), gives the flight back at once.
void FlightDeviceSheetClosed(Sheet* flight, Sheet* closing);

// The screen after the flight (the debriefing screens register their own).
void SetAfterFlightBuilder(SheetBuilder builder);
