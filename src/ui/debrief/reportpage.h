// The combat report's two children: the page in the right-hand column with
// its continue button, and the tab with the title and the mission's event
// log, printed from the air groups' score tallies the flight left.
#pragma once

#include <cstdint>

#include "ui/forms/forms.h"

struct ScoreTally;

// The page at `position` of the frame's window; its button stores 5 through
// the state pointer and closes it. None when memory is short.
Sheet* MakeReportPage(ScreenXY position, WindowNode* parent, std::uint8_t* state);
// The tab with the report's title and its event log; the frame's tab factory.
Sheet* MakeReportTab();
void DrawReportTitle(Sheet* tab, SheetItem* item);
// Prints the log of the battlefield loader's tallies into the tab's window.
void PrintEventLog(Sheet* tab, SheetItem* item);

// The log of the list that starts at `head` (newest entry first), as
// PrintEventLog prints it. Every draw merges the repeats of an entry into
// it, stamps the entries' times so that each is distinct and prints them by
// time, the player's own flight first; the entries are changed in place
// (times, counts, names), so that the next draw finds the same log.
// True when it printed an entry.
bool PrintEventLogOf(Sheet* tab, ScoreTally* head);

// The time an entry merged into another is given: above any mission time,
// so that it is neither merged again nor printed.
inline constexpr std::uint32_t EVENT_LOG_CONSUMED = 860217856u;
// Entries within this many hundredths of each other, of one kind and one
// aircraft type, are one line of the log.
inline constexpr std::int32_t EVENT_LOG_MERGE_WINDOW = 12000;
// The most entries one draw stamps and prints; later (older) ones are left
// out of the log.
inline constexpr int EVENT_LOG_MAX_ENTRIES = 127;
// Where the log's lines start and the line position at which it stops.
inline constexpr std::int32_t EVENT_LOG_FIRST_LINE = 3440;
inline constexpr std::int32_t EVENT_LOG_BOTTOM = 18240;
