// The outcome frame: a picture and one line that tell how a mission ended,
// chosen from the outcome bits by the kind of game, and a button that goes
// on to the kind's next screen.
#pragma once

#include <cstdint>

#include "general/gamestate.h"
#include "text/textref.h"
#include "ui/debrief/debriefframe.h"

// Where the frame's one button lies in its page (the frame's button face
// lies under it), and the box the line is printed into in the tab's window.
inline constexpr std::int16_t OUTCOME_BUTTON[4] = {560, 400, 4080, 4000};
inline constexpr std::int16_t OUTCOME_LINE_ITEM[4] = {560, 5440, 16480, 13760};
inline constexpr std::int16_t OUTCOME_LINE_BOX[4] = {1200, 3600, 12000, 10160};
inline constexpr std::uint16_t OUTCOME_LINE_FLAGS = 0x8000;
// The tab's board.
inline constexpr FileNum OUTCOME_TAB_PICTURE = 25887;

// What the outcome bits chose for a kind of game: the picture (a file
// number, drawn only when the data set holds it) and the line's text. A
// choice may set the picture and leave the text (a quick flight with no
// text bit set).
struct OutcomeChoice {
  bool hasPicture = false;
  FileNum picture = 0;
  bool hasText = false;
  TextRef text = 0;
};
// The choice for `mode` from the record's outcome bits (and, for a quick
// flight, its markings choice); false when nothing was chosen.
bool ChooseOutcome(std::uint8_t mode, OutcomeChoice& choice, MissionRecord& record = MissionRec);

// The figure the grading lines show: the mean of the flight's range
// measurements in metres, ((sum / count) x 256) / 100 with both divisions
// truncating; 100 when nothing was measured (count 0).
std::int32_t OutcomeFigure(const MissionRecord& record);

struct OutcomeFrame : DebriefFrame {
  SheetItem* switcher = nullptr;
  SheetItem* buttonFace = nullptr;
};

// The root-sheet builder (a graded quick flight's next screen, and the
// combat report's after a career mission with news); none when memory is
// short. The picture and the stored line text are chosen here, once, by the
// game mode of the moment.
Sheet* NewOutcomeScreen();
Sheet* MakeOutcomePage(ScreenXY position, WindowNode* parent, std::uint8_t* state);
Sheet* MakeOutcomeTab();
// The frame's switcher: the shared tab step with the outcome tab.
void SwitchOutcomeTab(Sheet* frame, SheetItem* item);
// The frame's action on its page's code: the continue code launches the
// next screen of the game mode (false: the frame is being replaced); any
// other code, and a game mode with no next screen, does nothing.
bool OutcomeContinue(DebriefFrame* frame, std::uint8_t code);
// The next screen of a game mode after the outcome frame; none for the
// kinds that have none (4, 6 and above 9).
SheetBuilder OutcomeNextScreen(std::uint8_t mode);
// The draw callback of the tab's line: the stored text, with the name of
// the pilot last put on the Dead List or the figure where it takes one.
void PrintOutcomeLine(Sheet* tab, SheetItem* item);
