// The notice of the squadron's dead pilots, or of its wounded pilots with
// their days of recovery. The combat report's continue opens it after a
// flight that left casualties, and the flight set-up's dead and wounded
// buttons open it (outcome bit 56 set): its continue then returns there.
#pragma once

#include <cstdint>

#include "text/textformat.h"
#include "ui/forms/forms.h"

// Outcome bit 8 shows the Dead List, else bit 9 the Wounded List.
inline constexpr int CASUALTY_MAX_DEAD = 18;       // names shown at most
inline constexpr int CASUALTY_WOUNDED_SHOWN = 12;  // the first entries of the Wounded List looked at
inline constexpr int CASUALTY_LIST_ENTRIES = 20;

// An item that prints a text.
struct CasualtyTextItem : SheetItem {
  TextRef text = 0;
};
// An item that prints a value: a pilot's name (a TextRef) or days of recovery.
struct CasualtyValueItem : SheetItem {
  std::int32_t value = 0;
};

struct CasualtySheet : Sheet {
  SheetItem* continueButton = nullptr;
  CasualtyTextItem* heading = nullptr;  // none when opened from the flight set-up
  CasualtyTextItem* body = nullptr;
  CasualtyValueItem* daysHeading = nullptr;
  SheetItem* footer = nullptr;
  // The name items in order, and with the Wounded List the days beside them.
  CasualtyValueItem* names[CASUALTY_MAX_DEAD] = {};
  CasualtyValueItem* days[CASUALTY_WOUNDED_SHOWN] = {};
  int nameCount = 0;
};

// What the notice shows in a game mode: its picture and its texts.
struct CasualtyTexts {
  FileNum picture;
  TextRef deadHeading, deadBody, woundedHeading, woundedBody;
};
// The game modes 0 to 3, 8 and 9; none for another mode (the notice then
// holds only its continue button).
const CasualtyTexts* CasualtyTextsOf(std::uint8_t gameMode);

// The root-sheet builder; none when memory runs out.
Sheet* MakeCasualtySheet();
// The continue button's activation: back to the flight set-up (outcome bit
// 56, the whole outcome array cleared), else the game mode's way on: the
// mission video in the careers, the home frame in the campaigns.
void LeaveCasualtySheet(Sheet* sheet, SheetItem* item);
