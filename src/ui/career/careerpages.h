// The squadron, news and mission-category pages of the home frame and their
// tabs: what other screens and tests need of them beyond the builders of
// ui/career/homepages.h.
#pragma once

#include <cstdint>

#include "general/gamestate.h"
#include "text/textformat.h"
#include "ui/forms/forms.h"

// ---------------------------------------------------------------------------
// Squadron tab: a flight header per flight with pilots, then a line per pilot.

// A line of the squadron tab: the flight number of a header, the roster slot
// of a pilot line.
struct SquadronListItem : SheetItem {
  std::int32_t value = 0;
};
// Pilot lines follow each other at this step; flights are a gap apart.
inline constexpr int SQUADRON_PILOT_HEIGHT = 560;
inline constexpr int SQUADRON_FLIGHT_GAP = 280;
// The roster slot a pilot line reads: the slot clamped to the roster (a saved
// game may hold pilot counts and a stride whose product reaches past it).
int SquadronRosterSlot(std::int32_t value);
void DrawFlightHeader(Sheet* tab, SheetItem* item);
void DrawPilotLine(Sheet* tab, SheetItem* item);

// ---------------------------------------------------------------------------
// News: the item the news tab shows (reset by the news page to the first
// available item, stepped by its next and previous hot-spots).
extern std::uint8_t CurrentNewsItem;

struct NewsTabSheet : Sheet {
  std::uint8_t newsItem = 0;  // CurrentNewsItem when the tab was built
};
// Activations of the news page's next and previous hot-spots: the current item
// steps, wrapping round the available items, and the news tab is asked for.
void NextNewsHotSpot(Sheet* page, SheetItem* item);
void PrevNewsHotSpot(Sheet* page, SheetItem* item);

// ---------------------------------------------------------------------------
// The second career's built-in missions by mission choice (0 or 1) and
// category (0 to 4; the page chooses 1 to 4). The rows of a category end at
// the first null, within its six slots.
inline constexpr int BUILTIN_CHOICES = 2;
inline constexpr int BUILTIN_CATEGORIES = 5;
inline constexpr int BUILTIN_SLOTS = 6;
extern const MissionEntry* const BuiltInMissionTable[BUILTIN_CHOICES][BUILTIN_CATEGORIES][BUILTIN_SLOTS];
// The rows of a choice and category, both clamped to the table's range (the
// record's words may come from a saved game).
const MissionEntry* const* BuiltInMissionRows(int choice, int category);

// The built-in mission tab: the rows of the mission choice and category, and
// the text of the mission now set up.
struct BuiltInMissionTabSheet : Sheet {
  TextRef missionText = 0;
  SheetItem* description = nullptr;
};
// A row of the built-in mission tab: its row number, 0 for the first.
struct MissionRowItem : SheetItem {
  std::int32_t row = 0;
};
inline constexpr std::int16_t MISSION_ROW_X = 3640;
inline constexpr std::int16_t MISSION_ROW_Y = 3600;
inline constexpr std::int16_t MISSION_ROW_WIDTH = 12240;
inline constexpr std::int16_t MISSION_ROW_HEIGHT = 720;
// Draw callback of a row (its label from the category's text list); the
// draw-selected callback is the same in the selected colour.
void DrawMissionRow(Sheet* tab, SheetItem* row);
void DrawMissionRowSelected(Sheet* tab, SheetItem* row);
// Activate callback of a row: that mission set up on the career's current
// date, with the variant the selector names, and shown as the description.
void PickMissionRow(Sheet* tab, SheetItem* row);
