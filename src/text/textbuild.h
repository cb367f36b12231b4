// Texts built at run time, so that they have TextRefs like stored texts:
// temporary strings on page 0xC0, which live until their one consumer frees
// them, and permanent strings on pages 0xC1 .. 0xC5, which live as long as
// the owner of the page (a sheet, or the text system's own page 0xC1).
// Value lists (Sequences) are evaluated into one text here too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/textref.h"

// Temporary strings. AllocTempString hands out the first free element of
// page 0xC0 (at most 50 at a time) with `size` bytes of memory.
TextRef AllocTempString(TextSystem& ts, std::size_t size, char** memory);
// Frees ref when it is a temporary string; any other TextRef is left alone.
void FreeTempString(TextSystem& ts, TextRef ref);
// A copy of a C string.
TextRef TempString(TextSystem& ts, const char* text);
// What the player typed (a name), as a text that every print path shows as
// typed: the layout reads backslash escapes, so each backslash is doubled.
// The typed buffer itself, and what is saved from it, stay as typed.
TextRef TypedText(TextSystem& ts, const char* typed);
// A copy of element ref & 0xFF of a Snip0 block.
TextRef Snip0ToTemp(TextSystem& ts, TextBlock* block, TextRef ref);

// Parameter substitution: ref must be a text with exactly n parameters; each
// parameter is a TextRef on a resident page and is freed when temporary.
TextRef SnipNArray(TextSystem& ts, TextRef ref, int n, const TextRef* params);
inline TextRef SnipN1(TextSystem& ts, TextRef ref, TextRef p1) { return SnipNArray(ts, ref, 1, &p1); }
inline TextRef SnipN2(TextSystem& ts, TextRef ref, TextRef p1, TextRef p2) {
  const TextRef p[] = {p1, p2};
  return SnipNArray(ts, ref, 2, p);
}
inline TextRef SnipN3(TextSystem& ts, TextRef ref, TextRef p1, TextRef p2, TextRef p3) {
  const TextRef p[] = {p1, p2, p3};
  return SnipNArray(ts, ref, 3, p);
}
// SnipN4 .. SnipN15: the same with 4 to 15 parameters.
template <typename... P>
TextRef SnipN(TextSystem& ts, TextRef ref, P... params) {
  static_assert(sizeof...(P) >= 1 && sizeof...(P) <= TEXT_SNIPN_MAXPARAMS);
  const TextRef p[] = {static_cast<TextRef>(params)...};
  return SnipNArray(ts, ref, static_cast<int>(sizeof...(P)), p);
}

// Numbers. Styles: 0 and 1 padded with spaces to width, 2 with zeros, 3 as 0
// with an ordinal ending ("st", "nd", "rd", "th"; "." when the first locale
// number is 10000), 4 a sign, spaces to width, then the digits.
TextRef NumberText(TextSystem& ts, std::int32_t value, int width, int style);
inline constexpr int PlainNumberStyle() { return 0; }

// Permanent strings. pageWord is the owner's page (its base TextRef, 0 for
// none yet: the lowest free page is taken). ref is freed when temporary.
TextRef AllocPermText(TextSystem& ts, TextRef ref, TextRef& pageWord);
void FreePermText(TextSystem& ts, TextRef ref);
// Frees every string of the page, marks it free and clears the word.
void FreePermPage(TextSystem& ts, TextRef& pageWord);

// Value lists. What GetVal reads: a number (kind 0), a raw number (3), a
// reference that still needs an Offset equate (4) or a UID (5).
enum GetRetKind : std::uint8_t { GV_NUMBER = 0, GV_RAW = 3, GV_REFERENCE = 4, GV_UID = 5 };
struct GetRetVal {
  std::uint32_t value = 0;
  std::uint8_t kind = GV_NUMBER;
  std::uint8_t width = 0;
  std::uint8_t style = 0;
  // For a reference: the variable it points into and the bytes left there.
  const std::uint8_t* address = nullptr;
  std::uint32_t extent = 0;
};

// A printable text for a text variable: a Snip0 element copied, or a Sequence
// element evaluated.
TextRef VariableText(TextSystem& ts, TextRef ref);
// Evaluates one item of a value list and moves the cursor past it.
TextRef convlist(TextSystem& ts, const TextRef*& cursor);
// Reads one value (a Const, or an Address and the Offsets it needs).
GetRetVal GetVal(TextSystem& ts, const TextRef*& cursor);

// The program variable behind an Address equate (TV_MAINOBJ and the rest):
// set by the module that owns the variable, with its size in bytes.
void SetTextAddress(TextSystem& ts, TextAddr equate, const void* address, std::uint32_t size);
