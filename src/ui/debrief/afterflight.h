// The choice of the screen that follows a flight, and the screens after a
// flight joined to the rest of the program.
#pragma once

#include <cstdint>

#include "general/gamestate.h"
#include "ui/forms/forms.h"

// The grade accumulators the flight fills are MR_GRADECOUNT and
// MR_GRADESUM of the record (gamestate.h).
// The squadron strength at the head of the saved flight block.
inline constexpr int MR_SQUADRONSTRENGTH = MR_SAVEDFLIGHTBLOCK + FB_AVAILABLE;

// The root-sheet builder the flight launches when it ends (and when it is
// quit). By game mode it turns the way the flight ended (the mission-end
// state, battlefield global 93, and the sub-state, global 92) into outcome
// bits, grades the named missions and builds the next screen: the main menu
// (game mode 4), the session sheet (6), the outcome frame of a graded quick
// flight, or the combat report. None when the screen could not be built.
Sheet* ChooseScreenAfterFlight();

// The screens after a flight that other modules build. A builder left empty
// stands for what the program has until its screen exists: the main menu,
// and after a battlefield file flown by name (game mode 7) the list it was
// chosen from.
struct AfterFlightBuilders {
  SheetBuilder combatReport = nullptr;   // the combat report, which carries the career on
  SheetBuilder outcomeScreen = nullptr;  // the outcome frame of a graded quick flight
  SheetBuilder sessionSheet = nullptr;   // the multiplayer session's sheet
};
AfterFlightBuilders& AfterFlightBuilderTable();
void SetAfterFlightBuilders(const AfterFlightBuilders& builders);
// The combat report (or what stands for it); the interlude opens it too.
Sheet* NewCombatReportScreen();

// The ratio of a mission's grade: (sum / count) x 256, the division
// truncating. A flight that measured no range (count 0) grades as ratio
// 10000. Kept in 64 bits, so that no count and sum the record can hold
// overflow it.
std::int64_t MissionGradeRatio(const MissionRecord& record);
// The outcome bit of the grade: 31 for a mission that ended in state 0, else
// 23, 24, 25 or 26 by the ratio's limits 8000, 15000 and 30000.
int GradeBit(std::int32_t endState, std::int64_t ratio);
// The outcome bit of the state grade: 30, 21, 22 for end states 0, 10, 11,
// 19 for any other.
int StateGradeBit(std::int32_t endState);

// A screen's background picture when the data set holds it, else none
// (0xFFFF): the screens after a flight show their texts without it.
std::uint16_t PictureIfPresent(FileNum picture);

// Joins the screens between and after flights to the home frame: the
// interlude is its flow state 12's screen. The shell calls it at start.
void RegisterAfterFlightScreens();
