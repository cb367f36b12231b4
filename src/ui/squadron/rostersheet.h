// The squadron roster: the pilots of the working squadron placed in the three
// flights and the reserve, their columns, the flights' sizes and formations.
//
// The roster edits only the working copies in the mission record (the
// working squadron and the working flight block); the flight set-up sheet
// decides later whether they are kept. It is left only by its exit button,
// which builds the flight set-up sheet again over the same working copies.
#pragma once

#include <cstdint>

#include "ui/forms/forms.h"

// Four blocks of rows: the three flights and the pilots left over.
inline constexpr int ROSTER_BLOCKS = 4;
inline constexpr int ROSTER_FLIGHTS = 3;
inline constexpr int ROSTER_ICONS_PER_FLIGHT = 6;
inline constexpr int ROSTER_ICONS = ROSTER_FLIGHTS * ROSTER_ICONS_PER_FLIGHT;
// What the rows of a block show.
inline constexpr std::uint8_t ROSTER_KIND_NAME = 0;
inline constexpr std::uint8_t ROSTER_KIND_STATS = 1;      // morale, character, experience, kills
inline constexpr std::uint8_t ROSTER_KIND_FORMATION = 2;  // place in the flight's formation
inline constexpr std::uint8_t ROSTER_KIND_ORDERS = 3;     // orders; a click opens the orders pop-up
inline constexpr int ROSTER_KINDS = 4;

// The roster's pictures: its background and the pop-up's place over it.
inline constexpr std::uint16_t ROSTER_BACKGROUND = 25956;
inline constexpr ScreenXY ROSTER_POPUP_POSITION{3400, 5440};
inline constexpr ScreenXY ROSTER_POPUP_SIZE{16480, 13760};

// An item of the roster with the number it stands for: a slot, a block, a
// flight or an icon.
struct RosterItem : SheetItem {
  std::int32_t number = 0;
};
// A text of the roster: the legend (in its colour) and the count labels.
struct RosterTextItem : SheetItem {
  std::uint16_t text = 0;
  std::uint8_t colour = 0;
};

struct RosterSheet : Sheet {
  // Placement of the editing items: PLACE_DRAWN alone when the roster is only
  // shown, with PLACE_FOCUSABLE when it may be edited.
  std::uint8_t placement = PLACE_DRAWN | PLACE_FOCUSABLE;
  // The flight being laid out (meaningful only while the layout runs).
  std::int16_t flightCounter = 0;
  std::int16_t firstMark = -1;
  std::int16_t secondMark = -1;
  RosterItem* icons[ROSTER_ICONS] = {};
  std::uint8_t columnKind[ROSTER_BLOCKS] = {};
};

// The builder for LaunchSheet: reads everything from the mission record.
// None when memory is exhausted.
Sheet* MakeRosterSheet();

// Roster rows per block of the working flight block, as the 24 records can
// hold them (1 to 6 whatever the record says).
int RosterRows();
// Flight size of block b (0 to 3) of the working flight block, as stored.
int RosterFlightSize(int block);
// Formation type of block b of the working flight block, as stored.
int RosterFormationType(int block);

// Item operations (each with the sheet and the item whose number it reads).
void DrawRosterCell(Sheet* sheet, SheetItem* item);
void ClickRosterSlot(Sheet* sheet, SheetItem* item);
void ToggleInFlight(Sheet* sheet, SheetItem* item);
void ToggleFlight(Sheet* sheet, SheetItem* item);
void PreviousColumnKind(Sheet* sheet, SheetItem* item);
void NextColumnKind(Sheet* sheet, SheetItem* item);
void PreviousFormation(Sheet* sheet, SheetItem* item);
void NextFormation(Sheet* sheet, SheetItem* item);
void LeaveRosterSheet(Sheet* sheet, SheetItem* item);
// Exchanges the two marked records and clears both marks.
void SwapPilotRecords(RosterSheet* sheet);
// Places the six icons of each flight in its picture by the flight's
// formation type.
void LayoutFormationPictures(RosterSheet* sheet);
