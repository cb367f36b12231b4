// Value lists: a Sequence of TextRefs evaluated into one text, and the
// built-in equates through which it reads game variables.
#include <cstring>
#include <vector>

#include "general/winerror.h"
#include "text/textbuild.h"
#include "text/textint.h"

namespace {

const char* const INDEXWRONG = "((textref&0xff)<=tmptextblock->lastelement)&& (\"Low level index wrong!\")";

// Looks only at resident pages and never loads a file, so the page held in ts.loaded survives. The
// result refers into ts.equates and stays valid across later page loads.
TextEquate& Equate(TextSystem& ts, TextRef t, TextKind kind, const char* wrongKind) {
  TextBlock* b = ts.pages[TextPageOf(t)];
  if (!b) FATAL_MSG(TEXT_SRC, "TextRef not loaded !");
  if (b->kind != kind) FATAL_MSG(TEXT_SRC, "%s", wrongKind);
  if ((t & 0xFF) > b->lastelement) FATAL_MSG(TEXT_SRC, "%s", INDEXWRONG);
  return static_cast<TextEquateBlock*>(b)->entries[t & 0xFF];
}

// The bytes at offset..offset+width of a variable; the value list picks the
// offsets, so nothing past the variable's end is ever read.
const std::uint8_t* At(TextRef t, const std::uint8_t* address, std::uint32_t extent, std::uint32_t offset,
                       std::uint32_t width) {
  // The offset test must come first, since the unsigned subtraction would wrap otherwise. With
  // extent 8 and offset 6, 2 bytes are left, so width 4 is fatal. Width 0 lets the offset equal
  // the extent.
  if (!address || offset > extent || extent - offset < width)
    FATAL_MSG(TEXT_SRC, "Equate %04X reads outside its variable!", t);
  return address + offset;
}

std::uint32_t Word32(TextRef t, const std::uint8_t* address, std::uint32_t extent, std::uint32_t offset) {
  std::uint32_t w;
  // Copied bytewise because the address may be unaligned for a 32-bit load.
  std::memcpy(&w, At(t, address, extent, offset, 4), 4);
  return w;
}

std::uint32_t Word16(TextRef t, const std::uint8_t* address, std::uint32_t extent, std::uint32_t offset) {
  std::uint16_t w;
  std::memcpy(&w, At(t, address, extent, offset, 2), 2);
  return w;
}

// `bits` is the field's width less one: shift 8 and bits 7 take 0x56 out of 0x12345678. Bits 31
// needs the 64-bit shift, as 2 << 31 no longer fits 32 bits. Callers first make sure that shift +
// bits is at most 31.
std::uint32_t Field(std::uint32_t word, const TextEquate& q) {
  return static_cast<std::uint32_t>((word >> q.shift) & ((std::uint64_t{2} << q.bits) - 1));
}

[[noreturn]] void IllegalCombination() { FATAL_MSG(TEXT_SRC, "Illegal combination of shift + mask in GetVal"); }

TextRef ValueText(TextSystem& ts, const GetRetVal& r) {
  if (r.kind == GV_UID) return UIDText(ts, static_cast<int>(r.value & 0xFFFF));
  if (r.kind == GV_REFERENCE)
    FATAL_MSG(TEXT_SRC, "This Can't be happening to me ! You're trying to convert an incomplete GetRetVal!, Doh!");
  // The value is printed as signed: 0xFFFFFFFF goes in as -1.
  return NumberText(ts, static_cast<std::int32_t>(r.value), r.width, r.style);
}

// Fills one page of equates from its descriptors. n must be 1 to 9: a block has nine entries, and
// lastelement is n - 1.
void Enter(TextEquateBlock& b, TextKind kind, const EquateDesc* d, int n) {
  b.kind = kind;
  b.params = 0;
  b.lastelement = static_cast<std::uint8_t>(n - 1);
  for (int i = 0; i < n; ++i) {
    TextEquate& q = b.entries[i];
    // A variable set before a restart of the text system stays set.
    q = TextEquate{d[i].value, d[i].shift, d[i].bits, d[i].width, d[i].style, q.address, q.extent};
  }
}

}  // namespace

// Makes the three equate pages resident, so GetTextBlock returns them without touching the loaded
// file. TextSystemInit must clear the page table before this call, not after it.
void RegisterBuiltInTexts(TextSystem& ts) {
  Enter(ts.equates[0], TK_CONST, CONST_EQUATES, static_cast<int>(std::size(CONST_EQUATES)));
  Enter(ts.equates[1], TK_ADDRESS, ADDRESS_EQUATES, static_cast<int>(std::size(ADDRESS_EQUATES)));
  Enter(ts.equates[2], TK_OFFSET, OFFSET_EQUATES, static_cast<int>(std::size(OFFSET_EQUATES)));
  ts.pages[TEXTPAGE_CONST] = &ts.equates[0];
  ts.pages[TEXTPAGE_ADDRESS] = &ts.equates[1];
  ts.pages[TEXTPAGE_OFFSET] = &ts.equates[2];
}

// Stores the pointer, not a copy: the variable must outlive its use here, and each evaluation
// reads its value at that moment. `size` is the limit that At enforces.
void SetTextAddress(TextSystem& ts, TextAddr equate, const void* address, std::uint32_t size) {
  TextEquate& q = Equate(ts, equate, TK_ADDRESS, "Address equate didn't lead to address textblock");
  q.address = static_cast<const std::uint8_t*>(address);
  q.extent = size;
}

// Reads one value and leaves the cursor on the entry after it. A constant takes one entry; an
// address takes one, plus the offsets that follow while the result is still a reference.
GetRetVal GetVal(TextSystem& ts, const TextRef*& cursor) {
  const TextRef t = *cursor;
  if (t < TextConstMIN || t > TextOffsetMAX) FATAL_MSG(TEXT_SRC, "TextRef unrecognised by GetVal command");
  GetRetVal r;
  if (TextPageOf(t) == TEXTPAGE_CONST) {
    const TextEquate& q = Equate(ts, t, TK_CONST, "Const equate didn't lead to const textblock");
    // For a constant, shift and bits are only checked; the value is taken whole.
    if (q.shift + q.bits > 31) FATAL_MSG(TEXT_SRC, "Illegal values for this constant");
    r.value = q.value;
    r.width = q.width;
    r.style = q.style;
    ++cursor;
    return r;
  }
  if (TextPageOf(t) != TEXTPAGE_ADDRESS) FATAL_MSG(TEXT_SRC, "Trying to directly call an offset value");

  const TextEquate& q = Equate(ts, t, TK_ADDRESS, "Address equate didn't lead to address textblock");
  // A sum up to 31 describes a field inside one 32-bit word. A larger sum marks a special case,
  // where shift must be 31 and bits selects the action: 31 and 3 give 34, while 31 and 0 still
  // mean the plain top bit.
  if (q.shift + q.bits <= 31) {
    r.value = Field(Word32(t, q.address, q.extent, 0), q);
    r.width = q.width;
    r.style = q.style;
  } else {
    if (q.shift != 31) FATAL_MSG(TEXT_SRC, "TextAddr shift value not 31 for specialcases!");
    switch (q.bits) {
      case 1:
      case 4:
        // Nothing is read yet; the address and its extent are carried on for the offsets to work
        // on.
        r.kind = GV_REFERENCE;
        r.address = q.address;
        r.extent = q.extent;
        r.width = q.width;
        r.style = q.style;
        break;
      case 3:
      case 5:
        // The descriptor's number is stored as the kind unchanged, so 3 and 5 must agree with the
        // GV_ values that ValueText tests.
        r.kind = q.bits;
        r.value = Word32(t, q.address, q.extent, 0);
        break;
      default:
        // 2 would read an address out of a 32-bit word, which cannot hold one here.
        IllegalCombination();
    }
  }
  ++cursor;

  // Each offset either moves the reference on or reads the value and ends the loop. An address
  // that yields a reference therefore needs at least one offset after it.
  while (r.kind == GV_REFERENCE) {
    const TextRef o = *cursor;
    if (TextPageOf(o) != TEXTPAGE_OFFSET)
      FATAL_MSG(TEXT_SRC, "Not an Offset ! in Get Val. By the way, what's Val done wrong anyway ?");
    const TextEquate& f = Equate(ts, o, TK_OFFSET, "Offset equate didn't lead to offset textblock");
    if (f.shift + f.bits <= 31) {
      // Width and style stay those of the address equate; the offset's own are not used.
      r.value = Field(Word32(o, r.address, r.extent, f.value), f);
      r.kind = GV_NUMBER;
    } else {
      if (f.shift != 31) FATAL_MSG(TEXT_SRC, "Offset shift value not 31 for specialcases!");
      switch (f.bits) {
        case 1:
        case 4:
          // Width 0 checks only the new start. The extent shrinks along with it, so later offsets
          // keep to the same variable: extent 20 and offset 8 leave 12 bytes.
          r.address = At(o, r.address, r.extent, f.value, 0);
          r.extent -= f.value;
          break;
        case 3:
        case 5:
          r.kind = f.bits;
          r.value = Word16(o, r.address, r.extent, f.value);
          break;
        default:
          IllegalCombination();
      }
    }
    ++cursor;
  }
  return r;
}

// Evaluates one item in prefix order: a text with two parameters is followed by the items for
// both, each of which may itself take parameters. The cursor must not point into a loaded page,
// because evaluation can replace that page.
TextRef convlist(TextSystem& ts, const TextRef*& cursor) {
  const TextRef t = *cursor;
  TextBlock* block = GetTextBlock(ts, t);
  switch (block->kind) {
    case TK_SNIP0:
      ++cursor;
      return Snip0Text(ts, t);
    case TK_SNIPN: {
      ++cursor;
      const int n = block->params;  // the block is gone once the parameters load their pages
      // CheckPage refused any page with more parameters than this array holds.
      TextRef params[TEXT_SNIPN_MAXPARAMS];
      for (int k = 0; k < n; ++k) params[k] = convlist(ts, cursor);
      return SnipNArray(ts, t, n, params);
    }
    case TK_LIST:
      // The list itself is not applied to the value that follows.
      ++cursor;
      return ValueText(ts, GetVal(ts, cursor));
    case TK_CONST:
    case TK_ADDRESS:
      return ValueText(ts, GetVal(ts, cursor));
    case TK_OFFSET:
      FATAL_MSG(TEXT_SRC, "You have done a very,very bad thing to convlist!");
    default:
      FATAL_MSG(TEXT_SRC, "Type not recognised");
  }
}

// Turns a sequence into one printable text; a plain Snip0 reference is copied straight to a
// temporary string.
TextRef VariableText(TextSystem& ts, TextRef ref) {
  TextBlock* block = GetTextBlock(ts, ref);
  if (block->kind == TK_SNIP0) return Snip0ToTemp(ts, block, ref);
  if (block->kind != TK_SEQUENCE) FATAL_MSG(TEXT_SRC, "Sequence equate didn't lead to sequence textblock");
  const int e = ref & 0xFF;
  if (e > block->lastelement) FATAL_MSG(TEXT_SRC, "%s", INDEXWRONG);
  const TextFileBlock* b = static_cast<const TextFileBlock*>(block);
  // List 0 begins at the start of the area, so its slot in the start table is not read. Starts
  // count 16-bit entries: 5 means 10 bytes into the area.
  const std::uint32_t start = e == 0 ? 0 : Read16(b->bytes + SEQ_STARTS + 2 * e);
  // Evaluating loads other pages, which replaces this one: copy the list
  // first, up to and with its end mark (the page was checked to hold one).
  std::vector<TextRef> list;
  for (const std::uint8_t* p = b->bytes + SEQ_LISTAREA + 2 * start;; p += 2) {
    list.push_back(Read16(p));
    if (list.back() == SEQ_END) break;
  }
  // The cursor points into the vector, which must not grow from here on.
  const TextRef* cursor = list.data();
  const TextRef result = convlist(ts, cursor);
  // One item must use up the whole list; an entry left over before the end mark is fatal.
  if (*cursor != SEQ_END) FATAL_MSG(TEXT_SRC, "No -1 terminator on Sequence list!");
  return result;
}
