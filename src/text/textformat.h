// TextRef ranges, the layout of the text page files and the built-in equates.
// Shared by the text system, which reads the pages, and by the text compiler
// of the data kit, which writes them; so it holds constants only.
#pragma once

#include <cstdint>

// A text reference: page in the high byte, element in the low byte.
using TextRef = std::uint16_t;

// The ranges are all TextRefs; the names say at a call where a value comes from.
using TextSnip0 = TextRef;
using TextSnipN = TextRef;
using TextList = TextRef;
using TextSeq = TextRef;
using TextBuild = TextRef;
using TextPerm = TextRef;
using TextPage = TextRef;
using TextConst = TextRef;
using TextAddr = TextRef;
using TextOffset = TextRef;

inline constexpr int TextPageOf(TextRef ref) { return ref >> 8; }

// Pages 0 to 6: texts without parameters; page 6 + N: texts with N parameters.
inline constexpr TextRef TextSnip0MIN = 0x0000;
inline constexpr TextRef TextSnip0MAX = 0x06EB;
inline constexpr int TEXT_SNIPN_MAXPARAMS = 15;  // SnipN1 .. SnipN15
inline constexpr TextRef TextSnipNMIN(int n) { return static_cast<TextRef>((6 + n) << 8); }
inline constexpr TextRef TextSnip1MIN = 0x0700;
inline constexpr TextRef TextSnip19MIN = 0x1900;
// Page 0x1A + n: lists of n values each.
inline constexpr TextRef TextListMIN = 0x1A00;
inline constexpr TextRef TextListMAX = 0x2D00;
inline constexpr int TEXT_LIST_MAXSIZE = 19;
inline constexpr int TextListPage(int size) { return 0x1A + size; }
inline constexpr TextRef TEXTUID_namespage = 0x2E00;
inline constexpr TextRef TextSeqMIN = 0x2F00;
inline constexpr TextRef TextSeqMAX = 0x2F3C;
// Resident pages.
inline constexpr TextRef TextBuildMIN = 0xC000;
inline constexpr TextRef TextPermMIN = 0xC100;
inline constexpr TextRef TextPermMAX = 0xC5FF;
inline constexpr TextRef TextConstMIN = 0xD000;
inline constexpr TextRef TextAddrMIN = 0xD100;
inline constexpr TextRef TextOffsetMIN = 0xD200;
inline constexpr TextRef TextOffsetMAX = 0xD203;

inline constexpr int TEXTPAGE_UIDNAMES = 0x2E;
inline constexpr int TEXTPAGE_SEQUENCE = 0x2F;
inline constexpr int TEXTPAGE_LASTFILE = 0x2F;  // pages 0 .. 0x2F come from files
inline constexpr int TEXTPAGE_BUILD = 0xC0;
inline constexpr int TEXTPAGE_PERMFIRST = 0xC1;
inline constexpr int TEXTPAGE_PERMLAST = 0xC5;
inline constexpr int TEXTPAGE_CONST = 0xD0;
inline constexpr int TEXTPAGE_ADDRESS = 0xD1;
inline constexpr int TEXTPAGE_OFFSET = 0xD2;

// File numbers: the page p file, and the three locale numbers.
inline constexpr std::uint16_t TEXTFILE_FIRST = 0x7101;
inline constexpr std::uint16_t TEXTFILE_LOCALE = 0x7131;
inline constexpr std::uint16_t TextPageFile(int page) { return static_cast<std::uint16_t>(TEXTFILE_FIRST + page); }

// Block kinds (byte 0 of every block).
enum TextKind : std::uint8_t {
  TK_SNIP0 = 1,
  TK_SNIPN = 2,
  TK_LIST = 3,
  TK_INDIRECT = 4,
  TK_SEQUENCE = 5,
  TK_CONST = 8,
  TK_ADDRESS = 9,
  TK_OFFSET = 10,
};

// Page files (little-endian). Header: kind, parameter count, lastelement.
// Snip0 / SnipN: 16-bit offsets of element e at 3 + 2e, texts at 517 + offset.
inline constexpr int SNIP_OFFSETS = 3;
inline constexpr int SNIP_TEXTAREA = 517;
// TextList: 16-bit size (values per list) at 3, entry (e, v) at 5 + 2 (e size + v).
inline constexpr int LIST_SIZE = 3;
inline constexpr int LIST_ENTRIES = 5;
// Sequence: 16-bit start of element e at 3 + 2e (element 0 starts at 0); the
// lists at 519 + 2 start, each a run of TextRefs ended by 0xFFFF.
inline constexpr int SEQ_STARTS = 3;
inline constexpr int SEQ_LISTAREA = 519;
inline constexpr TextRef SEQ_END = 0xFFFF;
// UID names: a TextList of rows of 16; 0xFFFF means "no name".
inline constexpr int UID_ROWSIZE = 16;
inline constexpr TextRef UID_NONAME = 0xFFFF;

// Built-in equates: the value lists of briefings read game variables through them.
inline constexpr TextConst DATA_1234 = 0xD000;
inline constexpr TextConst DATA_ZERO = 0xD001;
inline constexpr TextConst DATA_ONE = 0xD002;
inline constexpr TextAddr TV_MAINOBJ = 0xD100;
inline constexpr TextAddr TV_SUBOBJ = 0xD101;
inline constexpr TextAddr TV_WP1 = 0xD102;
inline constexpr TextAddr TV_WP2 = 0xD103;
inline constexpr TextAddr TV_WP3 = 0xD104;
inline constexpr TextAddr DATA_MISSION = 0xD105;
inline constexpr TextAddr DATA_IUENTRIES = 0xD106;
inline constexpr TextAddr DATA_MISSIONIND1 = 0xD107;
inline constexpr TextOffset DATA_MISSIONIND2 = 0xD200;
inline constexpr TextOffset DATA_HEADING = 0xD201;
inline constexpr TextOffset DATA_RPM = 0xD202;

// One equate: its value (a constant, or an Offset's byte offset; Address
// values are set at run time) and descriptor. bits keeps bits + 1 bits; when
// shift + bits passes 31, shift is 31 and bits picks a special case.
struct EquateDesc {
  const char* name;
  TextRef ref;
  std::uint32_t value;
  std::uint8_t shift, bits, width, style;
};

inline constexpr EquateDesc CONST_EQUATES[] = {
    {"DATA_1234", DATA_1234, 1234, 0, 31, 8, 1},
    {"DATA_ZERO", DATA_ZERO, 0, 0, 31, 0, 3},
    {"DATA_ONE", DATA_ONE, 1, 0, 31, 0, 3},
};
inline constexpr EquateDesc ADDRESS_EQUATES[] = {
    {"TV_MAINOBJ", TV_MAINOBJ, 0, 31, 5, 0, 0},
    {"TV_SUBOBJ", TV_SUBOBJ, 0, 31, 5, 0, 0},
    {"TV_WP1", TV_WP1, 0, 31, 5, 0, 0},
    {"TV_WP2", TV_WP2, 0, 31, 5, 0, 0},
    {"TV_WP3", TV_WP3, 0, 31, 5, 0, 0},
    {"DATA_MISSION", DATA_MISSION, 0, 0, 31, 5, 1},
    {"DATA_IUENTRIES", DATA_IUENTRIES, 0, 0, 15, 3, 2},
    {"DATA_MISSIONIND1", DATA_MISSIONIND1, 0, 31, 1, 0, 0},
};
inline constexpr EquateDesc OFFSET_EQUATES[] = {
    {"DATA_MISSIONIND2", DATA_MISSIONIND2, 4, 0, 31, 0, 0},
    {"DATA_HEADING", DATA_HEADING, 26, 4, 3, 0, 0},
    {"DATA_RPM", DATA_RPM, 147, 4, 3, 0, 0},
};

// True when an equate yields a reference (kind 4) that Offsets must follow.
inline constexpr bool EquateYieldsReference(const EquateDesc& e) {
  return e.shift + e.bits > 31 && (e.bits == 1 || e.bits == 2 || e.bits == 4);
}
