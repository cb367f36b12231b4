// The information bar's drawing: one draw handler per panel slot, and the
// bar manager, the item drawn every frame that recomputes the shown values
// and redraws exactly the panels whose value changed.
#pragma once

#include <cstdint>
#include <string>

#include "ui/flight/flightscreen.h"

struct Item;

// Hundredths a message pop-up and a status line stay up.
inline constexpr std::int16_t BAR_POPUP_TIME = 300;
inline constexpr std::int16_t BAR_STATUS_TIME = 300;
// The option bit that lets a new message open a bar row of its own.
inline constexpr std::uint32_t OPTION_MESSAGE_POPUPS = 1u << 18;
// The bar's fonts: below 640 wide the small one.
inline constexpr FileNum BAR_FONT_SMALL = 0x6606;
inline constexpr FileNum BAR_FONT = 0x6607;

// Print layouts of the bar.
inline constexpr std::uint16_t BAR_PRINT_LABEL = 0x8000;
inline constexpr std::uint16_t BAR_PRINT_RIGHT = 0x8020;
inline constexpr std::uint16_t BAR_PRINT_MESSAGE = 0x8010;

// Colours (palette indices).
inline constexpr std::uint8_t BAR_BACKGROUND = 0;
inline constexpr std::uint8_t BAR_TEXT = 15;
inline constexpr std::uint8_t BAR_POPUP_TEXT = 14;
inline constexpr std::uint8_t BAR_LAMP_CLEAR = 9;                       // well below the stall
inline constexpr std::uint8_t BAR_LAMP_NEAR = 14;                       // within two degrees
inline constexpr std::uint8_t BAR_LAMP_EDGE = 12;                       // within the last degree, or at it
inline constexpr std::uint8_t BAR_LAMP_STALL = 4;                       // stalled
inline constexpr std::uint8_t BAR_MESSAGE_COLOURS[4] = {15, 7, 8, 13};  // newest first

// Shown values are clamped to these.
inline constexpr std::int32_t BAR_NUMBER_LIMIT = 99998;
inline constexpr std::int32_t BAR_RANGE_LIMIT = 99999;
inline constexpr std::int32_t BAR_HEIGHT_DIFFERENCE_LIMIT = 19000;

// The message panels name the players of a multiplayer game from the
// session: the copies of their names taken at the start (24 bytes each, not
// necessarily terminated; an empty one names nobody) and the allocation
// list's aircraft of each player number.

// Where the bar reads the world: the ground height under a point and the
// rounds of the aircraft's first launcher and of its first bomb rack. Tests
// give their own; null members restore the landscape's and the shapes'.
struct BarSources {
  std::int32_t (*ground)(std::int32_t x, std::int32_t y, std::int32_t z) = nullptr;
  int (*gunRounds)(Item& item) = nullptr;
  int (*bombRounds)(Item& item) = nullptr;
};
void SetBarSources(const BarSources& sources);

// The bar's debug line: while an item is given, row 1 shows only the item's
// UID, its map square and its X and Z. Null ends it. The bar's manager gives
// it every frame: the View's viewed item while the View's debug flag is set,
// else none.
void SetBarDebugItem(const Item* item);
// The map square of a position as the debug line writes it: six digits 1 to
// 8, the octal digits of its grid reference swapped in pairs.
std::string BarMapSquare(std::int32_t x, std::int32_t z);

// The draw handler of a slot's panel; null draws nothing.
ItemCallback BarPanelDraw(int slot);
// The bar manager (the layout panel's draw, every frame).
void BarManager(Sheet* sheet, SheetItem* item);

// The lamp colour for a wing angle against the stall angle.
std::uint8_t StallLampColour(std::uint16_t wingAngle, std::int16_t stallAngle);
