// The next-mission frame: after a mission that is to be flown again, a text
// that tells why, a continue that restores the career as it was committed
// and sets the same mission up again, and a button that leaves the career.
#pragma once

#include <cstdint>

#include "text/textformat.h"
#include "ui/debrief/debriefframe.h"

// The root-sheet builder; none when memory is short.
Sheet* MakeNextMissionFrame();
// The page: continue (code 5, the page's focus item) and leave (code 2).
Sheet* MakeNextMissionPage(ScreenXY position, WindowNode* parent, std::uint8_t* state);
// The tab: a title, why the mission is to be flown again, and a note.
Sheet* MakeNextMissionTab();
// The frame's switcher item: builds and slides in the tab.
void SwitchNextMissionTab(Sheet* frame, SheetItem* item);
// The frame's action on its page's code: continue and leave launch the next
// screen (false: the frame has been replaced); other codes do nothing.
bool NextMissionContinue(DebriefFrame* frame, std::uint8_t code);
// Draw callbacks of the tab's items.
void PrintNextMissionText(Sheet* tab, SheetItem* item);
void DrawTabTitle(Sheet* tab, SheetItem* item);
void DrawTabNote(Sheet* tab, SheetItem* item);

// The code the leave button stores (continue stores FRAME_CONTINUE).
inline constexpr std::uint8_t NEXTMISSION_LEAVE = 2;
// Where the tab prints why the mission is flown again, and its note.
inline constexpr std::int16_t NEXTMISSION_TEXT_BOX[4] = {3760, 4640, 12000, 7360};
inline constexpr std::int16_t NEXTMISSION_NOTE_BOX[4] = {3760, 10400, 12000, 3360};

// Continue's work on the record: the committed copy restored (the squadron
// and its lists as they were before the flight), the mission of the career
// position set up again with a new start position drawn from its list.
// Returns the screen to launch: the new-game frame at career position 0
// (the mode's mission set up afresh), the mission's video in the careers,
// the home frame in the campaigns; none in the other kinds.
SheetBuilder RestartCommittedMission();
// The screen the leave button leads to.
SheetBuilder NextMissionLeaveScreen(std::uint8_t gameMode);

// Why the mission is flown again, from the first outcome bit of 0, 1, 40, 2,
// 52, 51, 50 that is set: a text, or element GameMode of a list (`list` not
// 0). Both 0 when none is set.
struct NextMissionReason {
  TextRef text = 0;
  TextRef list = 0;
};
NextMissionReason ChooseNextMissionReason();
