// The credits: the intro movie over the top of the screen, again and again,
// above the table of who made the game; any activation goes back to the menu.
#pragma once

#include <cstdint>

#include "files/fileman.h"
#include "ui/forms/forms.h"

// The root sheet of the credits. It keeps a link to the video window that
// plays the intro above the table (none while no window could be made).
struct IntroReplaySheet : Sheet {
  ~IntroReplaySheet() override;
  Sheet* video = nullptr;
  // Whether the current video drew a frame: one that never could is not
  // started again when it closes.
  bool videoPlayed = false;
};

// A line of the table: the item and the text it prints.
struct CreditText : SheetItem {
  UITextRef text = 0;
};

// The intro movie and the part of the screen it plays in (logical units).
inline constexpr FileNum CREDITS_MOVIE = 51201;
inline constexpr ScreenXY CREDITS_VIDEO_AT{0, 0};
inline constexpr ScreenXY CREDITS_VIDEO_SIZE{25600, 11200};
// How the table prints.
inline constexpr FileNum CREDITS_FONT = 0x6607;
inline constexpr std::uint8_t CREDITS_COLOUR = 255;
inline constexpr std::uint16_t CREDITS_PRINT = 0x8000;
// The table: a title column and a names column, rows from y 11360 down.
inline constexpr std::int16_t CREDITS_TITLE_X = 400, CREDITS_TITLE_W = 5600;
inline constexpr std::int16_t CREDITS_NAMES_X = 5800, CREDITS_NAMES_W = 19600;
inline constexpr std::int16_t CREDITS_FIRST_Y = 11360;
inline constexpr std::int16_t CREDITS_LINE_H = 560;
inline constexpr int CREDITS_ROWS = 9;

// The builder: none when the sheet cannot be had. The pointer shows image 0
// while the sheet is up.
Sheet* MakeIntroReplaySheet();

// The sheet's child-closed handler: when its video window is the child that
// closed, the next one starts at once, so the movie plays from its start again.
void RestartIntroVideo(Sheet* self, Sheet* closing);
