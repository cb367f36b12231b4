// The text compiler: turns the text sources into the page files 0x7101 ..
// 0x7130, the locale file 0x7131 and the header of named TextRefs.
//
// A source is plain UTF-8, one entry per line; blank lines and lines whose
// first non-blank character is '#' are skipped:
//
//   NAME [@VALUE] [/N] : text     a text. Its parameters are counted from its
//                                 markers (%1 .. %9; %0 followed by '/' or 0..4
//                                 for 10 .. 15); /N gives the count when a
//                                 marker is left out. @VALUE fixes the TextRef.
//   list NAME [@VALUE]            a list; its values follow, numbered from 0:
//     0 : text                      an unnamed text of its own,
//     1 = NAME                      or a named text without parameters
//   end
//   uid 0x0E80 : text             the name of a world item by its UID
//   uid 0x0E81 = NAME
//   seq NAME [@VALUE] : ITEM ...  a value list: names of texts, lists and
//                                 equates (DATA_..., TV_...), evaluated as one item
//
// A text runs from after the colon to the end of the line, blanks at both ends
// dropped; write it in double quotes to keep them. Characters must lie in the
// fonts' range (U+0020 to U+007E and U+00A0 to U+00FF), and every font in use
// must have them (a text may be printed in any font); they are stored as
// single bytes. Values are decimal or 0x hexadecimal.
//
// Placing: a text with N parameters lies on page 6 + N (pages 0 to 6, up to
// 0x06EB, when it has none), a list of n values on page 0x1A + n, a value list
// on page 0x2F (up to 0x2F3C). Fixed values are placed first; the others take
// the free elements in source order (TextRef 0 is never handed out: it means
// "no text" in records).
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

struct TextSource {
  std::string name;  // shown in messages
  std::string text;
};

struct TextCompileResult {
  std::vector<std::vector<std::uint8_t>> pages;  // page p (0 .. 0x2F), each a whole file
  std::string header;                            // the generated textrefs.h
  std::vector<std::string> errors;               // "file:line: message"
};

// A font in use: its name (for messages) and the single-byte codes it draws.
struct FontCodes {
  std::string name;
  std::bitset<256> codes;
};

// Compiles all sources together (names are shared between them). False, with
// the errors, when any source breaks a rule; nothing of the output is then
// valid. With fonts given, a character one of them lacks is refused.
bool CompileTextSources(const std::vector<TextSource>& sources, TextCompileResult& out,
                        const std::vector<FontCodes>& fonts = {});

// The locale source: three decimal numbers (altitude divisor, speed divisor,
// third number), '#' comments allowed. Writes the file 0x7131.
bool CompileLocale(const TextSource& source, std::vector<std::uint8_t>& out, std::string& error);

// Names of the files in the text directory: DIR.DIR slot 1 + p holds page p.
std::string TextPageFileName(int page);
inline constexpr const char* TEXT_LOCALE_FILENAME = "LOCALE.TXT";
