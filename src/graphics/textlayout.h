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

// A text never wraps into more lines than the table holds: the rest is cut,
// as a box too low cuts it, and the result's x is LAYOUT_CUT.
inline constexpr int LAYOUT_MAX_LINES = 50;
inline constexpr std::int32_t LAYOUT_CUT = 0x8000;

// The layout flag that turns the backslash into an ordinary character.
inline constexpr std::uint16_t LAYOUT_NO_ESCAPES = 0x0800;

// Texts of the program itself break the layout's rules only by a fault of our
// data, which is fatal. Texts from outside (campaigns and battlefields, on the
// permanent pages, and what the player typed) never end the program: an
// over-wide word is cut, a TAB that cannot fit breaks the line, a single line
// too wide is shown cut with "..." at its end and the cut result, and a box
// that cannot hold a line prints nothing and returns the cut result.
enum class TextSource { Program, Outside };
// By the page: the permanent pages hold the outside texts.
TextSource SourceOfText(TextRef ref);

int WrapTextLines(LineRecord* lines, WindowNode& window, const char* text, int width, int spaceWidth, int escape,
                  TextSource source = TextSource::Program);
void JustifyTextInBox(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size,
                      std::uint16_t flags, const char* text, TextSource source = TextSource::Program);
// The height (logical units) a text takes laid out as a paragraph in a box of
// the width with the flags, in the window's current font: its lines times the
// line step, and the margins. A screen that places one text under or over
// another asks it before it prints.
int ParagraphHeight(WindowNode& window, std::int32_t width, std::uint16_t flags, const char* text,
                    TextSource source = TextSource::Program);
int ParagraphHeight(WindowNode& window, std::int32_t width, std::uint16_t flags, TextRef ref);

// Texts by reference, laid out as JustifyTextInBox does. PrintBuiltText (and
// PrintText) take a text on a resident page (a built text) and free it when
// it is temporary; PrintSnip0 takes a Snip0 element straight from its page;
// PrintTextRef takes either.
void PrintBuiltText(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size,
                    std::uint16_t flags, TextRef ref);
void PrintText(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size, std::uint16_t flags,
               TextRef ref);
void PrintSnip0(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size, std::uint16_t flags,
                TextRef ref);
void PrintTextRef(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size,
                  std::uint16_t flags, TextRef ref);
// What the player typed, shown as typed: no escapes, an outside text.
void PrintTypedText(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size,
                    std::uint16_t flags, const char* text);
