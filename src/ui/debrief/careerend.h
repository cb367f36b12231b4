// The end of a career or a campaign: a closing picture and text by how it
// went, and a button on to the career's end video or, after a campaign, the
// mission and campaign files.
#pragma once

#include <cstdint>

#include "files/fileman.h"
#include "text/textformat.h"
#include "ui/debrief/debriefframe.h"

// The root-sheet builder; none when memory is short. By the game mode it
// chooses the frame's picture and stores the career's closing text in the
// record's outcome text; a campaign whose goal was missed gets outcome bit
// 43 first (the mission failed), which chooses its failure picture and text.
Sheet* MakeCareerEndFrame();
// The page of the frame's right-hand column: one button that stores 2 and
// closes the page. It stays open when its frame or a sibling closes.
Sheet* MakeCareerEndPage(ScreenXY position, WindowNode* parent, std::uint8_t* state);
// The tab with the closing text; the frame's tab factory.
Sheet* MakeCareerEndTab();
// The frame's switcher item: builds and slides in the tab.
void SwitchCareerEndTab(Sheet* frame, SheetItem* item);
// The frame's action on its page's code: 2 launches the next screen of the
// game mode (false: the frame has been replaced); other codes do nothing.
bool CareerEndContinue(DebriefFrame* frame, std::uint8_t code);
// The closing text: a campaign's success or failure text from its file, else
// the record's outcome text.
void PrintCareerEndText(Sheet* tab, SheetItem* item);

// The code the page's button stores.
inline constexpr std::uint8_t CAREEREND_LEAVE = 2;
// Where the closing text is printed in the tab, and how.
inline constexpr std::int16_t CAREEREND_TEXT_BOX[4] = {1200, 3600, 12000, 10160};
inline constexpr std::uint16_t CAREEREND_TEXT_FLAGS = 0x8000;

// Whether the loaded campaign's goal (its header's goal kind and thresholds,
// ui/missions/campaign.h) has been reached by the mission record. A goal kind outside
// 1 to 7 is never reached.
bool CampaignGoalReached();

// What the frame shows for a game mode: its picture (a file number, or none)
// and, in the careers, the closing text to store.
struct CareerEndChoice {
  FileNum picture = 0xFFFF;  // 0xFFFF: no picture chosen
  TextRef text = 0;          // 0: the outcome text is left as it is
};
// The choice by game mode, the player's kills and outcome bits 34 and 43; it
// changes nothing (the goal test has been made before it).
CareerEndChoice ChooseCareerEnd(std::uint8_t gameMode);
// The screen the page's button leads to in a game mode; none for the kinds
// that have no end.
SheetBuilder CareerEndNextScreen(std::uint8_t gameMode);
