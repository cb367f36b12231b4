// The text system: every text the player reads is named by a TextRef and
// lies on a page. Pages 0 to 0x2F are text files of the data (one loaded at a
// time); pages 0xC0 to 0xC5 hold strings built at run time; 0xD0 to 0xD2 are
// the built-in equates that value lists read game variables through.
//
// A pointer into a loaded page is valid only until the next page is loaded:
// copy what you need (Snip0Text) before asking for another page.
#pragma once

#include <cstdint>

#include "text/textfile.h"
#include "text/textformat.h"

// The header every block begins with.
struct TextBlock {
  std::uint8_t kind;
  std::uint8_t params;       // parameter count (Snip0, SnipN)
  std::uint8_t lastelement;  // highest element of the block
};

// Pages 0xC0 .. 0xC5: strings built at run time; a null pointer is a free element.
struct TextIndirectBlock : TextBlock {
  char* textstarters[256];
};

// The loaded page file, checked when it was loaded: every offset, list and
// terminator lies inside `bytes`.
struct TextFileBlock : TextBlock {
  const std::uint8_t* bytes;
  std::uint32_t size;
  std::uint8_t page;
};

// One built-in equate. An Address names a program variable of `extent` bytes;
// nothing is ever read outside it.
struct TextEquate {
  std::uint32_t value;
  std::uint8_t shift, bits, width, style;
  const std::uint8_t* address;
  std::uint32_t extent;
};

struct TextEquateBlock : TextBlock {
  TextEquate entries[9];
};

inline constexpr int TEXT_TEMPSTRINGS = 50;  // page 0xC0 hands out elements 0 .. 49
inline constexpr int TEXT_PERMINUSE = 50;    // lastelement of a permanent page in use
inline constexpr int TEXT_PERMFREE = 255;    // lastelement of a free permanent page

struct TextSystem {
  TextSystem();
  ~TextSystem();
  TextSystem(const TextSystem&) = delete;
  TextSystem& operator=(const TextSystem&) = delete;

  TextBlock* pages[256];
  TextIndirectBlock* temporarypage;
  TextFile dynamicblock;  // the one loaded text file
  TextFileBlock loaded;   // its header and checked bounds
  TextRef currentpermpage;
  TextIndirectBlock indirect[6];  // pages 0xC0 .. 0xC5, for the whole run
  TextEquateBlock equates[3];     // pages 0xD0 .. 0xD2
};

extern TextSystem TEXTSYSTEM;

// Builds the object: run by TEXTSYSTEM's constructor, and by tests for a fresh start.
void TextSystemInit(TextSystem& ts);
// Enters the Const, Address and Offset equates as pages 0xD0, 0xD1 and 0xD2.
void RegisterBuiltInTexts(TextSystem& ts);

// The block of ref's page: the resident one, else the page file (loaded,
// replacing the one held before). Valid until the next load.
TextBlock* GetTextBlock(TextSystem& ts, TextRef ref);
// The text of element ref & 0xFF of a Snip0, SnipN or indirect block.
const char* TextElement(TextSystem& ts, TextBlock* block, TextRef ref);
// The text of ref, which must lie on a resident page; never loads a file.
const char* TextOfRef(TextSystem& ts, TextRef ref);
// A printable TextRef for a text without parameters: a built string as it is,
// a Snip0 element copied into a temporary string.
TextRef Snip0Text(TextSystem& ts, TextRef ref);
// The block of ref, which must be SnipN with exactly n parameters.
TextBlock* CheckSnipN(TextSystem& ts, TextRef ref, int n);

// Lists: the entry of list ref & 0xFF for a value.
TextRef TextListIndex(TextSystem& ts, TextBlock* block, TextRef ref, int value);
TextRef TextListRef(TextSystem& ts, TextRef ref, int value);
TextRef TextListText(TextSystem& ts, TextRef ref, int value);

// Whether a TextRef from outside (a saved game) names a text that the
// printing calls take without a fatal error: a built string that is there, or
// a text without parameters on a page the data set has. With a list value of
// 0 or more, ref must name a list, the value lie inside it and its entry
// resolve so. Never fatal for a bad reference; it may load the page file.
bool TextRefResolves(TextSystem& ts, TextRef ref, int listValue = -1);

// Names of world items: the TextRef of a UID's name, 0 when it has none.
TextRef UIDTextRef(TextSystem& ts, int uid);
// A printable name for a UID: its name, else "(UID" + four hex digits + ")".
TextRef UIDText(TextSystem& ts, int uid);

// Used by the builders: the loaded block's element e, checked (Snip0 / SnipN).
const char* SnipElement(TextSystem& ts, TextBlock* block, TextRef ref);
