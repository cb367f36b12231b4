/*
 * Breaks text into lines that fit a box and draws them with the window's font, in logical units
 * that are divided down to pixels just before each glyph. Next turns the bytes into tokens,
 * WrapTextLines measures them into the shared line table, and PrintLines reads the same text again
 * from the table to place the glyphs. JustifyTextInBox joins these steps and decides what happens
 * when the text does not fit: a program's own text is mostly a fatal error, an outside text is
 * cut. The functions taking a TextRef find the text and its source, then call it.
 */
#include "graphics/textlayout.h"
#include "text/textbuild.h"
#include "text/textref.h"

#include <algorithm>
#include <cstring>

#include "general/winerror.h"
#include "graphics/sprites.h"

#define LAYOUT_PATH "C:text\\textref"

namespace {

// Shared by each measuring and printing call, so a new layout overwrites the last one. The records
// point into the text itself, which has to stay in place until it is printed.
LineRecord lineTable[LAYOUT_MAX_LINES];

enum class Tok { End, Space, HardSpace, Tab, Newline, Control, Letter };

// bytes is how far the reader moves on; it is 0 for End, so the terminator is not passed.
struct Token {
  Tok kind;
  int code;
  int bytes;
};

// A font of 256 glyphs or more switches the reader to two-byte characters.
bool DoubleByte(const WindowNode& w) { return FontGlyphCount(w) >= 256; }

// Reads one token at p without moving it. Measuring and drawing both use it, so they agree on
// where each character begins. An escape of -1 turns escapes off.
Token Next(const WindowNode& w, const char* p, int escape) {
  const auto b = static_cast<std::uint8_t>(p[0]);
  if (b == 0) return {Tok::End, 0, 0};
  // The mark needs a byte after it: as the last byte of a text it is an ordinary letter, and the
  // terminator is not swallowed.
  if (escape >= 0 && b == escape && p[1] != 0) {
    const char e = p[1];
    if (e == 'n') return {Tok::Newline, 10, 2};
    if (e == 't') return {Tok::Tab, 9, 2};
    if (e == 's' || e == ' ') return {Tok::HardSpace, 32, 2};
    // Any other escaped byte stands for itself, so a doubled mark prints one.
    return {Tok::Letter, static_cast<std::uint8_t>(e), 2};
  }
  if (b == 32) return {Tok::Space, 32, 1};
  if (b == 9) return {Tok::Tab, 9, 1};
  if (b == 10) return {Tok::Newline, 10, 1};
  if (b < 32) return {Tok::Control, b, 1};
  if (b >= 0x80 && DoubleByte(w) && p[1] != 0) {
    const auto n = static_cast<std::uint8_t>(p[1]);
    // Lead bytes from 0xA0 up are packed down to start at 0: 0xA1 0x40 becomes (33 - 32) * 256 +
    // 64 = 320. Lower lead bytes keep their value, so 0x81 0x40 stays 0x8140.
    const int code = b < 0xA0 ? (b << 8) + n : (((b & 0x7F) - 32) << 8) + n;
    return {Tok::Letter, code, 2};
  }
  return {Tok::Letter, b, 1};
}

int SpaceAdvance(const WindowNode& w) {
  std::int16_t a = 0;
  GetFontSize(w, &a, nullptr, nullptr);
  return a;
}

int LetterWidth(const WindowNode& w, const Token& t) { return t.code > 255 ? SpaceAdvance(w) : CharWidth(w, t.code); }

[[noreturn]] void WordTooWide(const char* start, const char* reached) {
  const int shown =
      static_cast<int>(std::min<std::size_t>(std::strlen(start), static_cast<std::size_t>(reached - start) + 20));
  FATAL_MSG(LAYOUT_PATH, "Can't fit this word in box: %.*s", shown, start);
}

}  // namespace

// Fills one record per line and returns their number. Letters are added up unchecked, and the
// width is tested at the next separator or the end; if it is too large, the line goes back to its
// last break. With letters of 10, spaces of 5 and W 30, "ab cd" reaches 45 at the end, returns to
// the break at width 20, and "cd" becomes the second line. A full table ends the work with text
// left over, which the caller can tell from the last record's end.
int WrapTextLines(LineRecord* lines, WindowNode& window, const char* text, int W, int S, int escape,
                  TextSource source) {
  int count = 0;
  const char* p = text;
  while (count < LAYOUT_MAX_LINES) {
    LineRecord& rec = lines[count];
    rec.start = p;
    int width = 0, chars = 0, gaps = 0;
    bool haveBreak = false;
    int breakWidth = 0, breakChars = 0, breakGaps = 0;
    const char* breakAt = nullptr;
    const char* fitAt = nullptr;
    int fitWidth = 0, fitChars = 0;
    for (;;) {
      const Token t = Next(window, p, escape);
      if (t.kind == Tok::Letter) {
        // Remembers the start of the latest letter that begins inside the width: with letters of
        // 10 and W 25 that is the third, so a cut there keeps two letters, 20 wide.
        if (width < W) {
          fitAt = p;
          fitWidth = width;
          fitChars = chars;
        }
        width += LetterWidth(window, t);
        ++chars;
        p += t.bytes;
        continue;
      }
      if (width > W) {
        if (haveBreak) {
          rec.width = static_cast<std::int16_t>(breakWidth);
          rec.chars = static_cast<std::uint16_t>(breakChars);
          rec.gaps = static_cast<std::int16_t>(breakGaps);
          // breakAt lies after the separator, so the next line does not begin with the space it
          // was broken at.
          rec.end = p = breakAt;
          break;
        }
        // In a single-byte font a program text with an unbreakable word too wide for the box stops
        // here; other texts are cut.
        if (!DoubleByte(window) && source == TextSource::Program) WordTooWide(rec.start, p);
        // Cut at the last character that still fits (at least one, to move on).
        if (fitAt == nullptr || fitAt == rec.start) {
          fitAt = rec.start + Next(window, rec.start, escape).bytes;
          fitWidth = LetterWidth(window, Next(window, rec.start, escape));
          fitChars = 1;
        }
        rec.width = static_cast<std::int16_t>(fitWidth);
        rec.chars = static_cast<std::uint16_t>(fitChars);
        rec.gaps = 1;
        rec.end = p = fitAt;
        break;
      }
      // The end of the text counts as a gap too, so gaps is one more than the spaces inside the
      // line. PrintLines relies on this when it spreads them.
      ++gaps;
      ++chars;
      // The width without this separator; a line broken here does not count its trailing space.
      const int before = width;
      if (t.kind == Tok::End) {
        rec.width = static_cast<std::int16_t>(width);
        rec.chars = static_cast<std::uint16_t>(chars - 1);
        rec.gaps = static_cast<std::int16_t>(gaps);
        rec.end = p;
        return count + 1;
      }
      p += t.bytes;
      if (t.kind == Tok::HardSpace || t.kind == Tok::Space) {
        width += S;
      } else if (t.kind == Tok::Tab) {
        // On to the next multiple of 800 from the line's start: 850 goes to 1600, and exactly 800
        // goes to 1600 as well.
        width = (width / 800 + 1) * 800;
        if (width > W && source == TextSource::Outside) {
          // The line ends at the tab; the next begins after it.
          rec.width = static_cast<std::int16_t>(before);
          rec.chars = static_cast<std::uint16_t>(chars);
          rec.gaps = static_cast<std::int16_t>(gaps);
          rec.end = p;
          break;
        }
        if (width > W) {
          const int shown = static_cast<int>(
              std::min<std::size_t>(std::strlen(rec.start), static_cast<std::size_t>(p - rec.start) + 11));
          FATAL_MSG(LAYOUT_PATH, "Can't fit TAB in box: end of: (%.*s)", shown, rec.start);
        }
      } else if (t.kind == Tok::Newline) {
        rec.width = static_cast<std::int16_t>(before);
        rec.chars = static_cast<std::uint16_t>(chars);
        // A negative count marks a line ended by a newline, which PrintLines leaves unspread when
        // justifying.
        rec.gaps = static_cast<std::int16_t>(-gaps);
        rec.end = p;
        break;
      }
      // A hard space has a width like any other but is no place to break.
      if (t.kind != Tok::HardSpace) {
        haveBreak = true;
        breakWidth = before;
        breakChars = chars;
        breakGaps = gaps;
        breakAt = p;
      }
    }
    ++count;
  }
  return count;
}

namespace {

// The text cursor's x after the line, its start when the line has no space or tab.
struct Printed {
  int lastX, lastY;
};

// Draws the first `printable` lines of the table from (pos.x, y0), one line step apart.
Printed PrintLines(WindowNode& window, int printable, LogicalPoint pos, LogicalPoint size, int align, int space,
                   int step, int y0, int escape) {
  // Logical units per pixel, kept at 1 or more because it is used as a divisor.
  const int unit = std::max<int>(1, window.unitsX);
  int prevStep = space, r = 0, counter = unit;
  int y = y0;
  Printed out{pos.x, y0};
  for (int i = 0; i < printable; ++i, y += step) {
    const LineRecord& line = lineTable[i];
    int base = pos.x, x = pos.x;
    if (align == 0x10) {
      // base is the point tab stops are measured from: the box's middle or right edge here, its
      // left edge otherwise.
      base = pos.x + size.x / 2;
      x = base - line.width / 2;
    } else if (align == 0x20) {
      base = pos.x + size.x;
      x = base - line.width;
    }
    int spaceStep = space;
    if (align == 0x30) {
      if (line.gaps <= 0) {
        r = 0;
      } else {
        // The free width is shared among the inner spaces: a line of 2000 in a box of 2300 with
        // gaps 4 has three of them, and each gets 100. With no inner space there is nothing to
        // divide by, and the previous step is used.
        const int extra = line.gaps >= 2 ? (size.x - line.width) / (line.gaps - 1) : prevStep;
        if (extra > 4 * space) r = extra % unit;
        spaceStep = space + extra - r;
      }
      prevStep = spaceStep;
    }
    // Only a space or tab moves lastX on from here; letters after the last one leave it as it is.
    out.lastX = x;
    out.lastY = y;
    // For a broken line the last separator counted is the one it was broken at; for the last line
    // the count is one too high, and line.end stops the loop.
    const int seps = line.gaps < 0 ? -line.gaps : line.gaps;
    int seen = 0;
    for (const char* p = line.start; p < line.end && seen < seps;) {
      const Token t = Next(window, p, escape);
      if (t.kind == Tok::End) break;
      p += t.bytes;
      if (t.kind == Tok::Letter) {
        // The cursor is set anew from x for each glyph, so the step DrawGlyph adds is not used and
        // rounding to pixels does not build up along the line.
        window.textCursorX = static_cast<std::int16_t>(x / unit);
        window.textCursorY = static_cast<std::int16_t>(window.unitsY > 0 ? y / window.unitsY : 0);
        DrawGlyph(window, t.code);
        x += LetterWidth(window, t);
        continue;
      }
      ++seen;
      if (t.kind == Tok::Space || t.kind == Tok::HardSpace) {
        x += spaceStep;
        if (r != 0) {
          // Spreads the part of the stretch that is less than a pixel. With unit 5 and r 3 the
          // counter runs 5, 2, then -1, which adds a whole pixel and leaves 4; five gaps get three
          // extra pixels, 15 units in all.
          counter -= r;
          if (counter <= 0) {
            x += unit;
            counter += unit;
          }
        }
        out.lastX = x;
      } else if (t.kind == Tok::Tab) {
        x = base + ((x - base) / 800 + 1) * 800;
        out.lastX = x;
      }
    }
  }
  return out;
}

// An outside text too wide for its single line: the part that fits with
// "..." after it, on one line record.
constexpr const char CUT_MARK[] = "...";

// Fills record 0 with as much as fits beside the mark, stopping at a newline. JustifyTextInBox
// draws the mark itself, after the line.
void CutSingleLine(WindowNode& window, const char* text, int W, int S, int escape) {
  int markWidth = 0;
  for (const char* m = CUT_MARK; *m != 0; ++m) markWidth += CharWidth(window, *m);
  if (markWidth > W) markWidth = 0;  // not even the mark fits: the text alone, cut
  const int room = W - markWidth;
  LineRecord& rec = lineTable[0];
  rec.start = text;
  int width = 0, chars = 0, gaps = 0;
  const char* p = text;
  for (;;) {
    const Token t = Next(window, p, escape);
    if (t.kind == Tok::End || t.kind == Tok::Newline) break;
    int next = width;
    if (t.kind == Tok::Letter)
      next += LetterWidth(window, t);
    else if (t.kind == Tok::Space || t.kind == Tok::HardSpace)
      next += S;
    else if (t.kind == Tok::Tab)
      next = (width / 800 + 1) * 800;
    if (next > room) break;
    width = next;
    ++chars;
    if (t.kind != Tok::Letter) ++gaps;
    p += t.bytes;
  }
  // The mark is included so that centring and right alignment place text and mark as one piece.
  rec.width = static_cast<std::int16_t>(width + markWidth);
  rec.chars = static_cast<std::uint16_t>(chars);
  // One more than the separators found, as in WrapTextLines; without it PrintLines would stop
  // after the last space and drop the word behind it.
  rec.gaps = static_cast<std::int16_t>(gaps + 1);
  rec.end = p;
}

}  // namespace

namespace {

// The line step and the space width the flags give in the window's font.
struct Spacing {
  int step = 0, space = 0, top = 0;
};
Spacing SpacingOf(const WindowNode& window, std::uint16_t flags) {
  std::int16_t S = 0, top = 0, height = 0;
  GetFontSize(window, &S, &top, &height);
  int step = height;
  // Flag values not listed keep the font's own height. The last case can make the step zero or
  // negative in a low font, which is why JustifyTextInBox tests it before dividing.
  switch (flags & 0x700) {
    case 0x200:
      step += 80;
      break;
    case 0x400:
      step += 160;
      break;
    case 0x600:
      step += 320;
      break;
    case 0x700:
      step -= 160;
      break;
    default:
      break;
  }
  int space = S;
  switch (flags & 0xC000) {
    case 0x4000:
      space = S * 2;
      break;
    case 0x8000:
      space = S / 2;
      break;
    case 0xC000:
      space = 0;
      break;
    default:
      break;
  }
  return {step, space, top};
}

}  // namespace

// Uses the same margins, wrapping and line step as JustifyTextInBox, so a box of the returned
// height holds the lines counted. Five lines of step 200 with m = 1 give 1000 + 64 = 1064. A width
// used up by the margins gives the margins alone.
int ParagraphHeight(WindowNode& window, std::int32_t width, std::uint16_t flags, const char* text, TextSource source) {
  const Spacing sp = SpacingOf(window, flags);
  const int m = flags & 15;
  const int w = std::max(0, width - 64 * m);
  if (w == 0 || text == nullptr) return 64 * m;
  const int escape = (flags & LAYOUT_NO_ESCAPES) != 0 ? -1 : '\\';
  return WrapTextLines(lineTable, window, text, w, sp.space, escape, source) * sp.step + 64 * m;
}

// The low four bits of flags set a margin of 32 units each per side, 0x30 the alignment and 0x40 a
// single line instead of a paragraph. pos is a copy, so result may be the same variable the caller
// passed for it.
void JustifyTextInBox(LogicalPoint& result, WindowNode& window, LogicalPoint pos, LogicalPoint size,
                      std::uint16_t flags, const char* text, TextSource source) {
  const bool outside = source == TextSource::Outside;
  const Spacing spacing = SpacingOf(window, flags);
  const int step = spacing.step, space = spacing.space, top = spacing.top;
  const int escape = (flags & LAYOUT_NO_ESCAPES) != 0 ? -1 : '\\';
  const int m = flags & 15;
  pos.x += 32 * m;
  pos.y += 32 * m;
  size.x = std::max(0, size.x - 64 * m);
  size.y = std::max(0, size.y - 64 * m);
  const int align = flags & 0x30;
  // An outside text in a box the program got wrong: nothing printed, nothing fatal.
  const auto nothing = [&] {
    result.x = LAYOUT_CUT;
    result.y = pos.y;
  };
  int count = 0, printable = 0;
  bool cut = false;
  int y0 = pos.y;
  if ((flags & 0x40) != 0) {
    if ((flags & 1) != 0 && size.x == 0) {
      if (outside) return nothing();
      FATAL_MSG(LAYOUT_PATH, "Can't justify text if width is zero! (%s)", text);
    }
    // A box without a width is measured against the screen's.
    const int W = size.x != 0 ? size.x : SCREEN_LOGICAL_WIDTH;
    count = WrapTextLines(lineTable, window, text, W, space, escape, source);
    // A newline in the text also gives a second line, so it counts as not fitting.
    if (count != 1) {
      if (!outside) {
        if (size.x != 0) FATAL_MSG(LAYOUT_PATH, "Text doesn't fit width (%i): %s", size.x, text);
        FATAL_MSG(LAYOUT_PATH, "Text doesn't fit width of screen! (%s)", text);
      }
      CutSingleLine(window, text, W, space, escape);
      cut = true;
    }
    // Centres the letters on the height: in a box of 400 with top 200 the cursor line is at 300,
    // and the letters reach from 100 down to it. With no height, pos.y is the cursor line itself.
    if (size.y != 0) y0 = pos.y + (size.y + top) / 2;
    printable = 1;
  } else {
    if (size.x == 0 || size.y == 0) {
      if (outside) return nothing();
      FATAL_MSG(LAYOUT_PATH, "Paragraph aligned text requires a proper box! (%s)", text);
    }
    count = WrapTextLines(lineTable, window, text, size.x, space, escape, source);
    y0 = pos.y + top;
    // Whole lines only: a height of 1000 with step 300 holds three. A step of zero or less sets no
    // limit.
    printable = step > 0 ? size.y / step : count;
    if (printable < count) {
      if (printable == 0) {
        if (outside) return nothing();
        FATAL_MSG(LAYOUT_PATH, "%s", "printablelines&&\"Can't fit 1 line of text in height.\"");
      }
      cut = true;
    } else {
      printable = count;
    }
    // More lines than the table holds: the rest is cut as by a low box.
    if (count == LAYOUT_MAX_LINES && *lineTable[count - 1].end != 0) cut = true;
  }

  const bool cutLine = (flags & 0x40) != 0 && cut;
  // A cut line is not spread: justified, it stands at the left.
  const int lineAlign = cutLine && align == 0x30 ? 0 : align;
  Printed done = PrintLines(window, printable, pos, size, lineAlign, space, step, y0, escape);
  if (cutLine) {
    // The cut mark after the part shown (its width is counted in the line's).
    const LineRecord& line = lineTable[0];
    int markWidth = 0;
    for (const char* c = CUT_MARK; *c != 0; ++c) markWidth += CharWidth(window, *c);
    const int W = size.x != 0 ? size.x : SCREEN_LOGICAL_WIDTH;
    // The same test as in CutSingleLine; when the mark was too wide there, its width was not
    // counted and it must not be drawn.
    if (markWidth <= W) {
      const int unit = std::max<int>(1, window.unitsX);
      int start = pos.x;
      if (lineAlign == 0x10)
        start = pos.x + size.x / 2 - line.width / 2;
      else if (lineAlign == 0x20)
        start = pos.x + size.x - line.width;
      int x = start + line.width - markWidth;
      for (const char* c = CUT_MARK; *c != 0; ++c) {
        window.textCursorX = static_cast<std::int16_t>(x / unit);
        window.textCursorY = static_cast<std::int16_t>(window.unitsY > 0 ? done.lastY / window.unitsY : 0);
        DrawGlyph(window, *c);
        x += CharWidth(window, *c);
      }
    }
  }
  // LAYOUT_CUT in x tells the caller that part of the text was left out; y is still that of the
  // last line drawn.
  result.x = cut ? LAYOUT_CUT : done.lastX;
  result.y = done.lastY;
}

// Built texts live on the pages from 0xC0 up, which never leave memory.
static bool OnResidentPage(TextRef ref) { return (ref >> 8) >= TEXTPAGE_BUILD; }

// Texts on the permanent pages count as outside text, so one that does not fit is cut instead of
// ending the program.
TextSource SourceOfText(TextRef ref) {
  const int page = TextPageOf(ref);
  return page >= TEXTPAGE_PERMFIRST && page <= TEXTPAGE_PERMLAST ? TextSource::Outside : TextSource::Program;
}

void PrintBuiltText(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size,
                    std::uint16_t flags, TextRef ref) {
  JustifyTextInBox(result, window, position, size, flags, TextOfRef(TEXTSYSTEM, ref), SourceOfText(ref));
  // Freed only after printing, because the line records point into the text. The reference is used
  // up by this call.
  FreeTempString(TEXTSYSTEM, ref);
}

void PrintTypedText(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size,
                    std::uint16_t flags, const char* text) {
  // With escapes off, a backslash that was typed is printed as it stands.
  JustifyTextInBox(result, window, position, size, static_cast<std::uint16_t>(flags | LAYOUT_NO_ESCAPES), text,
                   TextSource::Outside);
}

void PrintText(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size, std::uint16_t flags,
               TextRef ref) {
  PrintBuiltText(result, window, position, size, flags, ref);
}

void PrintSnip0(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size, std::uint16_t flags,
                TextRef ref) {
  // A built text is refused here without a block being looked up.
  TextBlock* block = OnResidentPage(ref) ? nullptr : GetTextBlock(TEXTSYSTEM, ref);
  if (block == nullptr || block->kind != TK_SNIP0)
    FATAL_MSG(LAYOUT_PATH, "Input to print was not actually Snip0! (%04X)", ref);
  JustifyTextInBox(result, window, position, size, flags, TextElement(TEXTSYSTEM, block, ref));
}

// Measuring does not free a built text, so it can be printed afterwards. A reference of the wrong
// kind gives height 0, where PrintTextRef stops with an error.
int ParagraphHeight(WindowNode& window, std::int32_t width, std::uint16_t flags, TextRef ref) {
  // Found as PrintTextRef finds it: a built text on its page, else a
  // program text's element.
  if (OnResidentPage(ref)) return ParagraphHeight(window, width, flags, TextOfRef(TEXTSYSTEM, ref), SourceOfText(ref));
  TextBlock* block = GetTextBlock(TEXTSYSTEM, ref);
  if (block == nullptr || block->kind != TK_SNIP0) return 0;
  return ParagraphHeight(window, width, flags, TextElement(TEXTSYSTEM, block, ref));
}

void PrintTextRef(LogicalPoint& result, WindowNode& window, LogicalPoint position, LogicalPoint size,
                  std::uint16_t flags, TextRef ref) {
  // A built text is freed by this print; a program text's element is only read.
  if (OnResidentPage(ref)) {
    PrintBuiltText(result, window, position, size, flags, ref);
    return;
  }
  TextBlock* block = GetTextBlock(TEXTSYSTEM, ref);
  if (block == nullptr || block->kind != TK_SNIP0)
    FATAL_MSG(LAYOUT_PATH, "TextRef var input to print (%04X) was not simple type!", ref);
  JustifyTextInBox(result, window, position, size, flags, TextElement(TEXTSYSTEM, block, ref));
}
