// The front end's shared functions: setting up the mission of the current
// game mode, committing it before a flight, leaving a page by game mode, the
// text style of each mode, the career's news items, the icon of a UID band,
// the mission's date and time, and small utilities the screens share.
#pragma once

#include <cstdint>

#include "general/gamestate.h"
#include "ui/forms/forms.h"

struct MathsObject;

// The mission the player will see on the home frame, for the current game
// mode: the record from the mode's template, the mission entry and its
// randomly chosen set-up variant, the dead world cleared and aged.
void SetUpMissionForMode();
// The file-flight entry (battlefield files and campaigns) from the Family
// string of the battlefield last loaded for the screens: date, time of day,
// aircraft, flight size, formation and wind. The player's squadron takes
// its flights from these, so a battlefield without them cannot be flown.
void TakeBattlefieldParameters(MissionEntry& entry);
// The set-up variant of the entry named by a selector: element (selector mod
// count) of the entry's list, the remainder taken non-negative; an entry
// without a list leaves the variant zero. The choice steps of the home page
// and the mission rows use it, so that the variant belongs to the entry.
void SetUpVariantBySelector(MissionRecord& record, const MissionEntry& entry, std::int32_t selector);
// Committing the chosen mission before a flight: its values into the
// battlefield globals the flight reads, the roster into the working roster,
// and the copy of the mission record the debriefing works from.
void CommitMission();
// CommitMission, then the in-flight screen launched from the sheet.
void CommitAndLaunch(Sheet* sheet);
// Leaves a screen by game mode: the home frame in careers and campaigns,
// the flight in the modes that fly straight away, nothing otherwise.
void LeavePage(Sheet* sheet);

// The text font and colour of the current game mode in the sheet's window:
// pages and frames, tabs, and the casualty notice. The texts printed below
// keep the window's font and colour, so a screen sets its style first.
void SetModeColours(Sheet* sheet);
void SetModeColoursTab(Sheet* sheet);
void SetModeColoursNotice(Sheet* sheet);

// News items are 1 to 28; 29 is "no item".
inline constexpr std::uint8_t NEWS_NONE = 29;
// Prints news item `item` into the box (logical units) of the sheet's window.
void PrintNewsItem(Sheet* sheet, int item, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height);
// The text of news item `item` as it would be printed, a temporary string
// that the caller prints or frees; 0 when the item has nothing to print:
// numbers without a text, a name the record does not hold, a report the game
// mode does not have.
TextRef NewsItemText(int item);
// Whether the number has a text of its own: 1 to 24 and 28.
bool NewsItemHasText(int item);
// Move the current-item byte to the next or previous available news item;
// true when it moved.
bool NextNewsItem(std::uint8_t* item);
bool PrevNewsItem(std::uint8_t* item);

// The icon of a UID band (the band's first UID); 0 for a band without one.
int ItemTypeIcon(std::uint32_t band);
inline int ItemTypeIcon(Sheet*, std::uint32_t band) { return ItemTypeIcon(band); }

// The mission's date and start time printed into the item's rectangle.
void DrawMissionDate(Sheet* sheet, SheetItem* item);
void DrawMissionTime(Sheet* sheet, SheetItem* item);
// The texts they print, as temporary strings; the time is 0 without a
// current mission entry.
TextRef MissionDateText();
TextRef MissionTimeText();

// A value from 0 to n - 1 from the shared generator.
std::int32_t RandomBelow(std::int32_t n);
inline std::int32_t RandomBelow(MathsObject&, std::int32_t n) { return RandomBelow(n); }

// Copies the 24 pilot records of a squadron roster.
void CopySquadronPilots(std::uint8_t* destination, const std::uint8_t* source);
// An item embedded in a sheet's record, constructed with the default callbacks.
void ConstructSheetItem(SheetItem* place);
