// The combat report's continue: the second half of the career step, which
// takes a career from one mission to the next, and the choice of the screen
// that follows the report.
#pragma once

#include <cstdint>

#include "general/gamestate.h"
#include "ui/debrief/combatreport.h"

// The rank points at which each rank is reached: entry r + 1 promotes rank r,
// and entry r is what the points become on reaching rank r. Rank 4 is the
// last: its entry 5, the largest value the points hold, promotes nobody.
inline constexpr std::uint16_t PROMOTION_POINTS[6] = {1000, 5000, 8000, 12000, 18000, 65535};

// The career's table entry of the record's career position (and in game mode
// 0 its variant), both kept within the mode's table; none in a mode without
// a table.
const MissionEntry* EntryForPosition(const MissionRecord& record, int gameMode);
// The start draw: one of the entry's start positions at random, into the
// record's variant selector and set-up variant.
void DrawStartPosition(MissionRecord& record, const MissionEntry& entry);

// The combat report frame's child-closed notice: a closing page's code 6
// builds the page again, code 5 moves the career on and launches the next
// screen; a closing tab with a replacement waiting is replaced.
void ReportContinue(Sheet* frame, Sheet* closing);

// The continue itself, on the mission record and the game mode: the screen
// to launch next (never none), after moving the career on by one mission
// when the career goes on. The main menu after a quick flight, the file list
// after a chosen battlefield, the next-mission frame (nothing moved) when the
// mission is to be flown again, the career-end frame (nothing moved) when the
// last mission has been flown; else the career step, then the casualty
// notice when pilots fell, the outcome screen or a video by game mode.
SheetBuilder ScreenAfterReport(CombatReportFrame& frame);

// Whether the continue at the career position ends the career, and whether
// it marks the mission it sets up as the career's last (career bit 11).
bool CareerEndsAt(int gameMode, int position);
bool LastMissionAt(int gameMode, int position);

// The career step between two missions: the transfers by the squadron
// average, the rank points held and raised on the dates of the careers, one
// promotion at most, the next mission set up with a new start draw, its
// news, the days that pass (the wounded heal through the frame's return
// slot, the war-event credits of game mode 3 grow) and the dead world aged.
void CareerStep(CombatReportFrame& frame);

// The rank-point rules of the career step on the date of the mission just
// flown (game modes 1 and 2), then the promotion when the points reach the
// next rank's. A promotion to ranks 1 to 3 moves the player to slot 0.
void HoldAndRaiseRankPoints(MissionRecord& record, int gameMode);
void PromoteByRankPoints(MissionRecord& record, int gameMode);

// The next mission of the career position (already stepped) by game mode,
// with the dated effects of the careers, ending with the start draw: the
// start-position index drawn below the entry's count of start positions and
// the start position copied from the list. Modes without missions of their
// own set nothing up.
void SetUpNextMissionByMode(MissionRecord& record, int gameMode);
// The campaign's mission of the career position: its battlefield file read
// for the screens and the campaign entry set up from it.
void SetUpCampaignMission(MissionRecord& record, int gameMode);
