// The three option-bit panels of the preferences dialog: flight parameters,
// game difficulty and the extra switches. Each shows a title, cancel and
// accept, and rows that each stand for one bit of the flight or difficulty
// bits of the settings' working copy (two rows of the difficulty panel for a
// small number instead). A click changes the working copy at once; accept
// writes the whole copy into the settings, cancel drops it. In a multiplayer
// session some rows are locked, decided once when the panel is built.
#pragma once

#include <cstdint>

#include "ui/prefs/prefs.h"

inline constexpr std::int16_t PREFSPANEL_WIDTH = 20160;
inline constexpr std::int16_t PREFSPANEL_HEIGHT = 12800;
// The height of the panels whose rows reach below PREFSPANEL_HEIGHT, and of
// their pictures (504 x 400): such a panel shows its picture whole, the
// bottom of its frame included.
inline constexpr std::int16_t PREFSPANEL_DEEP_HEIGHT = 16000;

inline constexpr FileNum PREFSPANEL_TITLE_FONT = 26120;
inline constexpr FileNum PREFSPANEL_ROW_FONT = 26114;
inline constexpr FileNum PREFSPANEL_ROW_FONT_SELECTED = 26117;
inline constexpr std::uint8_t PREFSPANEL_TITLE_COLOUR = 0;
inline constexpr std::uint8_t PREFSPANEL_ROW_COLOUR = 224;
inline constexpr std::uint8_t PREFSPANEL_ROW_COLOUR_SELECTED = 0;
inline constexpr std::uint8_t PREFSPANEL_ROW_COLOUR_LOCKED = 7;
inline constexpr std::uint16_t PREFSPANEL_TITLE_PRINT = 0x8050;
inline constexpr std::uint16_t PREFSPANEL_ROW_PRINT = 0x8000;
// A row's label starts this far right of the row and is this much narrower.
inline constexpr std::int16_t PREFSPANEL_LABEL_INDENT = 2640;

// What a row edits.
enum PrefsRowKind : std::uint8_t {
  PREFSROW_FLIGHTPARAM,     // a bit of the flight option bits
  PREFSROW_DIFFICULTY,      // a bit of the 24 difficulty bits
  PREFSROW_AUTOPILOTSKILL,  // the autopilot's skill, 0 to 2
  PREFSROW_TARGETSIZE,      // the target size, 0 to 2
};

// Who may change a row.
enum PrefsRowLock : std::uint8_t {
  PREFSLOCK_ALWAYS,  // everyone, in a session or not
  PREFSLOCK_HOST,    // outside a session and the session's host
  PREFSLOCK_SOLO,    // only outside a session
};

// One row of a panel: its rectangle, what it edits, its bit number (the
// value rows have none) and who may change it.
struct PrefsRowLayout {
  PrefsRowKind kind;
  std::int32_t bit;
  std::int16_t x, y, w, h;
  PrefsRowLock lock;
};

// An option row on a panel. A locked row has no action and is drawn in the
// locked look.
struct PrefsOptionRow : SheetItem {
  std::int32_t bit = 0;
  PrefsRowKind kind = PREFSROW_FLIGHTPARAM;
  bool locked = false;
};

// The panels, each at `position` of `parent` in a window of its own of
// PREFSPANEL_WIDTH x PREFSPANEL_HEIGHT (deeper when its rows reach lower); null when memory runs out. Each
// closes itself with message 7 and writes no result.
Sheet* MakePrefsPanelOne(ScreenXY position, WindowNode* parent);
Sheet* MakePrefsPanelTwo(ScreenXY position, WindowNode* parent);
Sheet* MakePrefsPanelThree(ScreenXY position, WindowNode* parent);
