// The combat report: the frame shown after every flight that is not a graded
// quick flight, and after the interlude. Building it runs the first half of
// the career step: the squadron as the flight left it is compared with the
// squadron before, the outcome and career bits set, the working roster
// taken over, the fallen and wounded replaced, and the report's music
// chosen. Its page's continue runs the second half (ui/debrief/careerstep.h).
#pragma once

#include <cstdint>

#include "general/gamestate.h"
#include "ui/debrief/debriefframe.h"

struct CombatReportFrame : DebriefFrame {
  // The roster slot healed pilots return to next; the career step sets it
  // to 23 before its healing pass.
  std::int16_t returnSlot = 0;
  // The kills the player made in this mission (set when the frame is built).
  std::int16_t missionKills = 0;
  // The code the page last closed with, when it was below 6.
  std::uint8_t lastPageState = FRAME_SHOW_PAGE;
};

// The most kills the player has made in one mission (16-bit signed).
inline constexpr int MR_BESTMISSIONSCORE = 2649;

// The music numbers of the report.
inline constexpr FileNum REPORT_MUSIC_GRIM = 29457;
inline constexpr FileNum REPORT_MUSIC_STEADY = 29458;
inline constexpr FileNum REPORT_MUSIC_PROUD = 29459;
inline constexpr FileNum REPORT_MUSIC_BRISK = 29460;
inline constexpr FileNum REPORT_MUSIC_MOURNING = 29461;
inline constexpr FileNum REPORT_MUSIC_HEROIC = 29462;
// What the music is started with.
inline constexpr std::int32_t REPORT_MUSIC_VOLUME = 127;
inline constexpr std::int32_t REPORT_MUSIC_FADE = 500;

// The item rectangles of the frame (x, y, width, height).
inline constexpr std::int16_t REPORT_NAME_BOX[4] = {17920, 16760, 7880, 880};
inline constexpr std::int16_t REPORT_TOTAL_KILLS[4] = {18400, 18240, 6400, 560};
inline constexpr std::int16_t REPORT_TOTAL_KILLS_CAMPAIGN[4] = {22000, 17680, 3600, 560};
inline constexpr std::int16_t REPORT_MISSION_KILLS[4] = {18400, 17680, 6400, 560};
inline constexpr std::int16_t REPORT_CAMPAIGN_GOAL[4] = {18400, 18240, 7200, 560};

// The root-sheet builder; none when memory is short (nothing of the record
// is changed then).
Sheet* NewCombatReport();
// The switcher's draw callback: the tab of the mission's event log.
void SwitchReportTab(Sheet* frame, SheetItem* item);

// The record's half of building the report, in order: the mission's kills
// into the frame, the squadron's kills and the best mission score, the
// squadron average, the working roster taken over (the player into the slot
// he chose), the player's wound, the casualties and their replacements, and
// the music. It runs once per report.
void RunReportStep(CombatReportFrame& frame, MissionRecord& record = MissionRec);
// The kills the squadron's pilots in the mission's three flights made in it
// (working roster against saved roster).
std::int16_t SquadronMissionKills(const MissionRecord& record = MissionRec);
// The squadron average of a roster (MR_ROSTER or MR_WORKROSTER): the mean
// rating of the four flights' pilots.
int SquadronAverage(const MissionRecord& record, int roster);
// The music the report's outcome calls for, or 0 when nothing does (the
// report then leaves it to chance).
FileNum ReportMusicFor(const MissionRecord& record = MissionRec);

// Where the report's music goes: Sound.ChangeMusic unless a test puts in
// its own; none restores it.
using ReportMusicStarter = void (*)(FileNum music, std::int32_t volume, std::int32_t fadeMillis);
void SetReportMusicStarter(ReportMusicStarter starter);

// Adds the frame's items for the game mode: the name box and the kill
// counts of the careers and campaigns, the campaign goal, the switcher.
void AddReportItems(CombatReportFrame* frame, int gameMode);

// The draw callbacks of the frame's items.
void DrawTotalKills(Sheet* frame, SheetItem* item);
void DrawMissionKills(Sheet* frame, SheetItem* item);
void DrawCampaignGoal(Sheet* frame, SheetItem* item);
