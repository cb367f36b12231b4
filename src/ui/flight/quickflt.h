// Quick flight: one ready-made mission without a career. The player picks
// one of eight aircraft, then one of eight missions for it, and flies at once.
#pragma once

#include <cstdint>

#include "ui/forms/forms.h"

inline constexpr std::uint16_t QUICK_PICTURE = 0x650B;
inline constexpr FileNum QUICK_FONT = 0x6609;
inline constexpr FileNum QUICK_FONT_FOCUS = 0x6608;
inline constexpr FileNum QUICK_FONT_TEXT = 0x6605;
inline constexpr std::uint16_t QUICK_PRINT = 0x8060;
inline constexpr std::uint16_t QUICK_PRINT_PARAGRAPH = 0x8000;
inline constexpr int QUICK_ROWS = 8;
inline constexpr std::int32_t QUICK_QUIT_ROW = 99;

struct QuickAircraftSheet : Sheet {};
struct QuickMissionSheet : Sheet {
  SheetItem* panel = nullptr;
  std::uint16_t description = 0;  // the text the panel shows
};

Sheet* MakeQuickAircraftSheet();
Sheet* MakeQuickMissionSheet();
// The activate callback of a mission row: the mission set up, committed and flown.
void StartQuickMission(Sheet* sheet, SheetItem* row);
// The aircraft rows of the second group fly missions 8 to 15.
bool SecondAircraftGroup(int row);
// The row of either sheet that carries `value` (an aircraft row, a mission
// index or QUICK_QUIT_ROW), or none.
SheetItem* QuickRowOf(Sheet* sheet, std::int32_t value);
