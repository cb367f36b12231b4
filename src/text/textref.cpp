#include "text/textref.h"

#include <cstring>

#include "general/winerror.h"
#include "text/textbuild.h"
#include "text/textint.h"

TextSystem TEXTSYSTEM;

TextSystem::TextSystem() : pages{}, temporarypage(nullptr), loaded{}, currentpermpage(0), indirect{}, equates{} {
  TextSystemInit(*this);
}

TextSystem::~TextSystem() { CloseTextFile(dynamicblock); }

namespace {

[[noreturn]] void Damaged(int page, const char* why) {
  FATAL_MSG(TEXT_SRC, "Text page %02X is damaged: %s!", page, why);
}

// A page file is outside input: before anything reads it, every offset, list
// and terminator it holds must lie inside it.
void CheckPage(const TextFileBlock& b) {
  const std::uint8_t* p = b.bytes;
  const std::uint32_t size = b.size;
  switch (b.kind) {
    case TK_SNIP0:
    case TK_SNIPN:
      if (b.kind == TK_SNIPN && b.params > TEXT_SNIPN_MAXPARAMS) Damaged(b.page, "more parameters than a text takes");
      if (size <= SNIP_TEXTAREA) Damaged(b.page, "no text area");
      for (int e = 0; e <= b.lastelement; ++e)
        if (SNIP_TEXTAREA + std::uint32_t{Read16(p + SNIP_OFFSETS + 2 * e)} >= size)
          Damaged(b.page, "a text lies outside the page");
      // Every text starts inside the page and the page ends with a NUL, so every text ends.
      if (p[size - 1] != 0) Damaged(b.page, "the last text is not terminated");
      return;
    case TK_LIST: {
      if (size < LIST_ENTRIES) Damaged(b.page, "no list header");
      const std::uint32_t entries = (b.lastelement + 1u) * Read16(p + LIST_SIZE);
      if (LIST_ENTRIES + 2 * entries > size) Damaged(b.page, "the lists reach outside the page");
      return;
    }
    case TK_SEQUENCE:
      if (size < SEQ_LISTAREA + 2 || (size - SEQ_LISTAREA) % 2 != 0) Damaged(b.page, "no list area");
      for (int e = 1; e <= b.lastelement; ++e)
        if (SEQ_LISTAREA + 2u * Read16(p + SEQ_STARTS + 2 * e) + 2 > size)
          Damaged(b.page, "a value list lies outside the page");
      // Every list starts inside the area and the area ends with an end mark, so every list ends.
      if (Read16(p + size - 2) != SEQ_END) Damaged(b.page, "the last value list is not terminated");
      return;
    default:
      Damaged(b.page, "not a kind of page file");
  }
}

}  // namespace

void TextSystemInit(TextSystem& ts) {
  // A second start (tests) gives back what the first one built.
  CloseTextFile(ts.dynamicblock);
  for (TextIndirectBlock& b : ts.indirect)
    for (char*& s : b.textstarters) {
      delete[] s;
      s = nullptr;
    }
  for (TextBlock*& p : ts.pages) p = nullptr;
  ts.loaded = TextFileBlock{};

  for (int i = 0; i < 6; ++i) {
    TextIndirectBlock& b = ts.indirect[i];
    b.kind = TK_INDIRECT;
    b.params = 0;
    b.lastelement = TEXT_PERMFREE;
    ts.pages[TEXTPAGE_BUILD + i] = &b;
  }
  ts.temporarypage = &ts.indirect[0];
  // Page 0xC1 is the text system's own permanent page for the whole run.
  ts.currentpermpage = TextPermMIN;
  ts.indirect[1].lastelement = TEXT_PERMINUSE;
  RegisterBuiltInTexts(ts);
}

TextBlock* GetTextBlock(TextSystem& ts, TextRef ref) {
  const int page = TextPageOf(ref);
  if (ts.pages[page]) return ts.pages[page];
  if (ref > TextSeqMAX) FATAL_MSG(TEXT_SRC, "Requested dynamic text block number too high!");
  // One text file at a time: what pointed into the last one is gone now.
  CloseTextFile(ts.dynamicblock);
  ts.loaded = TextFileBlock{};
  OpenTextFile(ts.dynamicblock, TextPageFile(page));
  TextFileBlock& b = ts.loaded;
  b.bytes = TextFileBytes(ts.dynamicblock);
  b.size = TextFileSize(ts.dynamicblock);
  b.page = static_cast<std::uint8_t>(page);
  if (b.size < 3) Damaged(page, "no header");
  b.kind = b.bytes[0];
  b.params = b.bytes[1];
  b.lastelement = b.bytes[2];
  CheckPage(b);
  return &b;
}

const char* TextElement(TextSystem&, TextBlock* block, TextRef ref) {
  const int e = ref & 0xFF;
  switch (block->kind) {
    case TK_SNIP0:
    case TK_SNIPN: {
      if (e > block->lastelement)
        FATAL_MSG(TEXT_SRC, "%s", "((textref&0xff)<=tmptextblock->lastelement)&& (\"Low level index wrong!\")");
      const TextFileBlock* b = static_cast<const TextFileBlock*>(block);
      return reinterpret_cast<const char*>(b->bytes + SNIP_TEXTAREA + Read16(b->bytes + SNIP_OFFSETS + 2 * e));
    }
    case TK_INDIRECT: {
      const char* s = static_cast<TextIndirectBlock*>(block)->textstarters[e];
      if (!s)
        FATAL_MSG(TEXT_SRC, "%s",
                  "(((TextIndirectBlock*) tmptextblock)->textstarters[textref&0xff]) &&(\"Low level index "
                  "wrong!\")");
      return s;
    }
    default:
      FATAL_MSG(TEXT_SRC, "Low level error: Only basic types derefable here! (%04X)", ref);
  }
}

const char* TextOfRef(TextSystem& ts, TextRef ref) {
  TextBlock* block = ts.pages[TextPageOf(ref)];
  if (!block) FATAL_MSG(TEXT_SRC, "%s", "(tmptextblock)&&(\"Only loaded text blocks work at this level\")");
  return TextElement(ts, block, ref);
}

const char* SnipElement(TextSystem& ts, TextBlock* block, TextRef ref) {
  if ((ref & 0xFF) > block->lastelement)
    FATAL_MSG(TEXT_SRC, "Text number too high in page: %04X (max %d)", ref, block->lastelement);
  return TextElement(ts, block, ref);
}

TextRef Snip0Text(TextSystem& ts, TextRef ref) {
  TextBlock* block = GetTextBlock(ts, ref);
  if (!block) FATAL_MSG(TEXT_SRC, "Text block not loaded! (%04X)", ref);
  if (block->kind == TK_INDIRECT) return ref;
  if (block->kind != TK_SNIP0) FATAL_MSG(TEXT_SRC, "Text block not snip 0! (%04X)", ref);
  if (block->params != 0) FATAL_MSG(TEXT_SRC, "Text block not zero parameters in snip0! (%04X)", ref);
  return Snip0ToTemp(ts, block, ref);
}

TextBlock* CheckSnipN(TextSystem& ts, TextRef ref, int n) {
  TextBlock* block = GetTextBlock(ts, ref);
  if (!block) FATAL_MSG(TEXT_SRC, "Text block not loaded! (%04X)", ref);
  if (block->kind != TK_SNIPN) FATAL_MSG(TEXT_SRC, "Text block not SnipN! (%04X)", ref);
  if (block->params != n) FATAL_MSG(TEXT_SRC, "Text block not %d parameters in SnipN! (%04X)", n, ref);
  return block;
}

TextRef TextListIndex(TextSystem&, TextBlock* block, TextRef ref, int value) {
  const TextFileBlock* b = static_cast<const TextFileBlock*>(block);
  const int size = Read16(b->bytes + LIST_SIZE);
  const int e = ref & 0xFF;
  if (value < 0 || value >= size)
    FATAL_MSG(TEXT_SRC, "Text list (%04X) is fixed size (%d) indexed by value too high (%d)!", ref, size, value);
  if (e > b->lastelement) FATAL_MSG(TEXT_SRC, "Text list TextRef (%04X) too high for block (Index is ok though!)", ref);
  return Read16(b->bytes + LIST_ENTRIES + 2 * (e * size + value));
}

TextRef TextListRef(TextSystem& ts, TextRef ref, int value) {
  TextBlock* block = GetTextBlock(ts, ref);
  if (!block) FATAL_MSG(TEXT_SRC, "Text block not loaded! (%04X)", ref);
  if (block->kind != TK_LIST) FATAL_MSG(TEXT_SRC, "TextList type Text variable (%04X)not indexing TextList!", ref);
  return TextListIndex(ts, block, ref, value);
}

TextRef TextListText(TextSystem& ts, TextRef ref, int value) { return Snip0Text(ts, TextListRef(ts, ref, value)); }

bool TextRefResolves(TextSystem& ts, TextRef ref, int listValue) {
  const int page = TextPageOf(ref);
  TextBlock* block = ts.pages[page];
  if (block == nullptr) {
    // Only the page files a print or a list takes are loaded: a text without
    // parameters, else a list. Any other page (the texts with parameters, the
    // UID names, the sequences) cannot resolve, and loading one is checked
    // against what the printing calls take, which may end the program. A page
    // the data set lacks would end it in the file manager.
    const bool takenPage =
        listValue >= 0 ? page >= TextPageOf(TextListMIN) && page <= TextPageOf(TextListMAX) : ref <= TextSnip0MAX;
    if (!takenPage || !TextFileExists(TextPageFile(page))) return false;
    block = GetTextBlock(ts, ref);
  }
  const int e = ref & 0xFF;
  if (listValue >= 0) {
    if (block->kind != TK_LIST || e > block->lastelement) return false;
    const auto* b = static_cast<const TextFileBlock*>(block);
    if (listValue >= Read16(b->bytes + LIST_SIZE)) return false;
    return TextRefResolves(ts, TextListIndex(ts, block, ref, listValue));
  }
  switch (block->kind) {
    case TK_INDIRECT:
      return static_cast<TextIndirectBlock*>(block)->textstarters[e] != nullptr;
    case TK_SNIP0:
      return block->params == 0 && e <= block->lastelement;
    default:
      return false;
  }
}

TextRef UIDTextRef(TextSystem& ts, int uid) {
  TextBlock* block = GetTextBlock(ts, TEXTUID_namespage);
  if (!block) FATAL_MSG(TEXT_SRC, "UID Text block not loaded!");
  if (block->kind != TK_LIST) FATAL_MSG(TEXT_SRC, "UID Text block not resolved to list type!");
  if (uid < 0 || uid > 0xFFF) return 0;  // a UID has 12 bits: nothing else has a name
  const TextFileBlock* b = static_cast<const TextFileBlock*>(block);
  const int size = Read16(b->bytes + LIST_SIZE);
  if (size < UID_ROWSIZE) Damaged(b->page, "its rows are shorter than 16");
  auto entry = [&](int row, int column) -> TextRef {
    if (row > b->lastelement) Damaged(b->page, "a UID row lies outside the page");
    return Read16(b->bytes + LIST_ENTRIES + 2 * (row * size + column));
  };
  // Three levels over the UID's nibbles; an inner entry's low byte is the next row.
  const TextRef entry1 = entry(0, uid >> 8);
  if (entry1 == UID_NONAME) return 0;
  const TextRef entry2 = entry(entry1 & 0xFF, (uid >> 4) & 15);
  if (entry2 == UID_NONAME) return 0;
  const TextRef name = entry(entry2 & 0xFF, uid & 15);
  return name == UID_NONAME ? 0 : name;
}

TextRef UIDText(TextSystem& ts, int uid) {
  const TextRef name = UIDTextRef(ts, uid);
  if (name) return Snip0Text(ts, name);
  static const char HEX[] = "0123456789abcdef";
  char text[10] = {'(',           'U', 'I', 'D', HEX[(uid >> 12) & 15], HEX[(uid >> 8) & 15], HEX[(uid >> 4) & 15],
                   HEX[uid & 15], ')', '\0'};
  return TempString(ts, text);
}
