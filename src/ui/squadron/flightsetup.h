// The flight set-up sheet before a career mission: the working copy of the
// squadron's formations and orders, the way to the roster and to the notices
// of the pilots lost in the last mission, accept and cancel; and the layout of
// its three formation pictures.
#pragma once

#include <cstdint>

#include "text/textref.h"
#include "ui/forms/forms.h"

inline constexpr int SETUP_FLIGHTS = 3;
inline constexpr int SETUP_ICONS_PER_FLIGHT = 6;
inline constexpr int SETUP_ICONS = SETUP_FLIGHTS * SETUP_ICONS_PER_FLIGHT;

// The squadron formations and flight formation types the arrows step through.
inline constexpr int SQUADRON_FORMATIONS_SELECTABLE = 5;
inline constexpr int FLIGHT_FORMATIONS_SELECTABLE = 8;

// The background picture of the sheet.
inline constexpr std::uint16_t FLIGHTSETUP_PICTURE = 26625;

// An item of the sheet with one value: a flight index, an icon number
// (1 to 18) or a TextRef (the legend labels and the notices).
struct FlightSetupItem : SheetItem {
  std::int32_t value = 0;
};

class FlightSetupSheet : public Sheet {
 public:
  // The placement of the editing controls: PLACE_DRAWN (view only) or
  // PLACE_DRAWN | PLACE_FOCUSABLE.
  std::uint8_t editingPlacement = PLACE_DRAWN | PLACE_FOCUSABLE;
  FlightSetupItem* pictures[SETUP_FLIGHTS] = {};
  FlightSetupItem* nextArrows[SETUP_FLIGHTS] = {};
  FlightSetupItem* previousArrows[SETUP_FLIGHTS] = {};
  // Icon 6f + p shows place p + 1 of flight f.
  FlightSetupItem* icons[SETUP_ICONS] = {};
  // The squadron formation being edited (kept in the working block only on accept).
  std::int16_t squadronFormation = 0;
  // The flight being fitted while RelayoutFlights runs.
  std::int16_t layoutFlight = 0;
};

// Copies the saved squadron into the working copy, then builds the sheet
// (none when memory is exhausted).
Sheet* MakeFlightSetupSheet();
// The same sheet over the working copy as it stands (back from the roster or
// a casualty notice).
Sheet* ReopenFlightSetupSheet();

// The items' actions.
void AcceptFlightSetup(Sheet* sheet, SheetItem* item);
void CancelFlightSetup(Sheet* sheet, SheetItem* item);
void ShowRoster(Sheet* sheet, SheetItem* item);
void ShowDeadPilots(Sheet* sheet, SheetItem* item);
void ShowWoundedPilots(Sheet* sheet, SheetItem* item);
void PreviousSquadronFormation(Sheet* sheet, SheetItem* item);
void NextSquadronFormation(Sheet* sheet, SheetItem* item);
void PreviousFlightFormation(Sheet* sheet, SheetItem* item);
void NextFlightFormation(Sheet* sheet, SheetItem* item);
void ChooseFlightOrders(Sheet* sheet, SheetItem* item);

// The formation layout: the flight pictures, their arrows and the leaders'
// icons placed by the squadron formation, then each flight's icons by its
// formation type (FitFlightFormation, which starts from where the squadron
// step put the flight leader's icon).
void RelayoutFlights(FlightSetupSheet* sheet);
void FitFlightFormation(FlightSetupSheet* sheet, int flight);
