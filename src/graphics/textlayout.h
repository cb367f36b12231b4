// Text layout in boxes: word wrap into lines, alignment, margins, line
// spacing, tabs and escapes, in the window's current font. Positions and
// sizes are logical units.
#pragma once

#include <cstdint>

#include "graphics/wrapper.h"
#include "text/textformat.h"

struct LineRecord {
  std::int16_t width;
  std::uint16_t chars;
  std::int16_t gaps;  // negative when a newline ends the line
  const char* start;
  const char* end;  // where the next line begins
};

inline constexpr int LAYOUT_MAX_LINES = 50;
inline constexpr std::int32_t LAYOUT_CUT = 0x8000;

// Texts of the program itself break the layout's rules only by a fault: a
// word too wide for its box is fatal. Texts read from data files (campaigns,
// battlefields) have their over-wide words cut instead.
enum class TextSource { Program, Outside };

int WrapTextLines(LineRecord* lines, WindowNode& window, const char* text, int width, int spaceWidth,
                  int escape, TextSource source = TextSource::Program);
void JustifyTextInBox(LogicalPoint& result, WindowNode& window, LogicalPoint position,
                      LogicalPoint size, std::uint16_t flags, const char* text,
                      TextSource source = TextSource::Program);

// Texts by reference, laid out as JustifyTextInBox does. PrintBuiltText (and
// PrintText) take a text on a resident page (a built text) and free it when
// it is temporary; PrintSnip0 takes a Snip0 element straight from its page;
// PrintTextRef takes either.
void PrintBuiltText(LogicalPoint& result, WindowNode& window, LogicalPoint position,
                    LogicalPoint size, std::uint16_t flags, TextRef ref);
void PrintText(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size,
               std::uint16_t flags, TextRef ref);
void PrintSnip0(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size,
                std::uint16_t flags, TextRef ref);
void PrintTextRef(LogicalPoint& result, WindowNode& window, LogicalPoint position,
                  LogicalPoint size, std::uint16_t flags, TextRef ref);
