// The interlude between missions, opened from the home page: a career passes
// a mission without a flight. One picture with one invisible button, which
// opens the combat report as after a flight in which nothing happened.
#pragma once

#include <cstdint>

#include "ui/forms/forms.h"

inline constexpr FileNum INTERLUDE_PICTURE = 25889;
// The rank points the interlude adds, unless the sum would pass 65535.
inline constexpr std::uint16_t INTERLUDE_RANK_POINTS = 4000;

struct InterludeSheet : Sheet {
  SheetItem* button = nullptr;
};

// The root-sheet builder of the home frame's flow state 12: the saved roster
// into the working copy, both arrays of outcome flags cleared, the rank
// points raised. None when memory is short (the roster is copied all the same).
Sheet* MakeInterludeSheet();
// The button's activation: the combat report launched as the next root sheet.
void LaunchCombatReport(Sheet* sheet, SheetItem* item);
