// The text compiler's writers: the pages and the header of named TextRefs.
#include "textcint.h"

namespace textc {

// Builds the file image of one text page: a fixed header with a table of 16-bit offsets, then the
// zero-ended texts. The vector starts as SNIP_TEXTAREA zero bytes, so elements without a text keep
// offset 0.
std::vector<std::uint8_t> Compiler::SnipPage(int page) {
  std::vector<const Text*> onPage;
  const int last = OnPage(texts_, page, onPage);
  std::vector<std::uint8_t> b(SNIP_TEXTAREA, 0);
  // Pages 0 to 6 share one kind and store 0 in byte 1. Higher pages store page - 6, so page 7
  // stores 1 and page 0x19 stores 19.
  b[0] = page <= 6 ? TK_SNIP0 : TK_SNIPN;
  b[1] = static_cast<std::uint8_t>(page <= 6 ? 0 : page - 6);
  b[2] = static_cast<std::uint8_t>(last);
  b.push_back(0);  // offset 0: the empty text that unused elements show
  for (int e = 0; e <= last; ++e) {
    if (!onPage[e]) continue;
    // Offsets count from the text area. The lone zero byte takes offset 0, so the first text
    // starts at 1; if it has 5 bytes, the next one starts at 7, after its end byte.
    std::size_t offset = b.size() - SNIP_TEXTAREA;
    if (offset > 0xFFFF) {
      Error(onPage[e]->at, "page " + Hex2(page) + " holds more than 64 KB of text");
      break;
    }
    Put16(b, SNIP_OFFSETS + 2 * e, static_cast<int>(offset));
    b.insert(b.end(), onPage[e]->bytes.begin(), onPage[e]->bytes.end());
    b.push_back(0);
  }
  return b;
}

// The page number alone gives the number of values, from 0 on page 0x1A to 19 on page 0x2D.
// Indexing values[v] relies on Place having put each list on the page of its size.
std::vector<std::uint8_t> Compiler::ListPage(int page) {
  int size = page - 0x1A;
  std::vector<const List*> onPage;
  const int last = OnPage(lists_, page, onPage);
  std::vector<std::uint8_t> b(LIST_ENTRIES, 0);
  b[0] = TK_LIST;
  b[2] = static_cast<std::uint8_t>(last);
  Put16(b, LIST_SIZE, size);
  for (int e = 0; e <= last; ++e)
    for (int v = 0; v < size; ++v) {
      const ValueRef* r = onPage[e] ? &onPage[e]->values[v] : nullptr;
      // An element without a list still takes its full row, filled with 0xFFFF, so that the rows
      // keep a fixed stride.
      Push16(b, r && r->text >= 0 ? texts_[r->text].ref : 0xFFFF);
    }
  return b;
}

// Three levels over the UID's nibbles: row 0 by the high nibble, then a row
// per high nibble and one per high byte; the low byte of an inner entry is
// the row of the next level.
std::vector<std::uint8_t> Compiler::UidPage() {
  std::vector<std::vector<int>> rows(1, std::vector<int>(UID_ROWSIZE, UID_NONAME));
  // Returns the row below an entry and adds it on first use. The entry is indexed again at the end
  // because emplace_back may move the rows.
  auto child = [&](int row, int slot) {
    if (rows[row][slot] == UID_NONAME) {
      rows[row][slot] = static_cast<int>(rows.size());
      rows.emplace_back(UID_ROWSIZE, UID_NONAME);
    }
    return rows[row][slot] & 0xFF;
  };
  // Sorting a copy makes the row numbers depend on the UIDs and not on their order in the source.
  std::vector<UidName> sorted = uids_;
  std::sort(sorted.begin(), sorted.end(), [](const UidName& a, const UidName& b) { return a.uid < b.uid; });
  for (const UidName& u : sorted) {
    if (u.name.text < 0) continue;
    int r1 = child(0, u.uid >> 8);
    // If UID 0x123 comes first, its 1 opens row 1, its 2 opens row 2, and the TextRef goes into
    // slot 3 of row 2.
    int r2 = child(r1, (u.uid >> 4) & 15);
    // Full use would need 1 + 16 + 256 = 273 rows, but a row number has one byte. Row 256 would
    // come back from child as 0, and the name would overwrite the root row.
    if (rows.size() > 256) {
      Error(u.name.at, "the UID names need more than 256 rows");
      break;
    }
    rows[r2][u.uid & 15] = texts_[u.name.text].ref;
  }
  std::vector<std::uint8_t> b(LIST_ENTRIES, 0);
  b[0] = TK_LIST;
  b[2] = static_cast<std::uint8_t>(std::min<std::size_t>(rows.size(), 256) - 1);
  Put16(b, LIST_SIZE, UID_ROWSIZE);
  for (std::size_t r = 0; r < rows.size() && r < 256; ++r)
    for (int v : rows[r]) Push16(b, v);
  return b;
}

// Starts are counted in 16-bit words, not bytes. Two refs at element 0 take words 0 to 2 with
// their SEQ_END, so element 1 starts at 3. An empty element still gets its own SEQ_END.
std::vector<std::uint8_t> Compiler::SeqPage() {
  std::vector<const Seq*> onPage;
  const int last = OnPage(seqs_, TEXTPAGE_SEQUENCE, onPage);
  std::vector<std::uint8_t> b(SEQ_LISTAREA, 0);
  b[0] = TK_SEQUENCE;
  b[2] = static_cast<std::uint8_t>(last);
  for (int e = 0; e <= last; ++e) {
    Put16(b, SEQ_STARTS + 2 * e, static_cast<int>((b.size() - SEQ_LISTAREA) / 2));
    if (onPage[e])
      for (TextRef r : onPage[e]->refs) Push16(b, r);
    Push16(b, SEQ_END);
  }
  return b;
}

std::string Compiler::Header() {
  struct Line {
    int ref;
    std::string name, note;
  };
  std::map<std::string, std::vector<Line>> groups;
  // The map sorts by group name, so this keeps the order in which the groups first appeared:
  // texts, then lists, then value lists.
  std::vector<std::string> order;
  auto add = [&](const std::string& group, Line l) {
    if (!groups.count(group)) order.push_back(group);
    groups[group].push_back(std::move(l));
  };
  for (const Text* t : ByRef(texts_)) {
    std::string group =
        t->params == 0 ? "Texts without parameters"
                       : "Texts with " + std::to_string(t->params) + (t->params == 1 ? " parameter" : " parameters");
    add(group, {t->ref, t->name, ""});
  }
  for (const List* l : ByRef(lists_)) add("Lists", {l->ref, l->name, std::to_string(l->values.size()) + " values"});
  for (const Seq* s : ByRef(seqs_)) add("Value lists", {s->ref, s->name, ""});

  std::string h =
      "// Made by the text compiler from the text sources; edit those, not this.\n"
      "#pragma once\n\n#include <cstdint>\n";
  for (const std::string& g : order) {
    h += "\n// " + g + ".\n";
    for (const Line& l : groups[g]) {
      h += "inline constexpr std::uint16_t " + l.name + " = " + Hex4(l.ref) + ";  // " + std::to_string(l.ref);
      if (!l.note.empty()) h += ", " + l.note;
      h += "\n";
    }
  }
  return h;
}

// The order matters: Place needs the finished value counts, and CheckSequence copies the refs that
// Place gives out. All these steps run even after an error, so that one run reports as much as it
// can; out stays untouched if there was one.
void Compiler::Build(TextCompileResult& out) {
  for (List& l : lists_)
    for (ValueRef& v : l.values) Resolve(v, "a list value");
  for (UidName& u : uids_) Resolve(u.name, "a UID name");
  Place();
  for (Seq& s : seqs_) CheckSequence(s);
  if (!errors_.empty()) return;

  // Pages that no writer below fills stay empty vectors.
  out.pages.assign(TEXTPAGE_LASTFILE + 1, {});
  for (int p = 0; p <= 0x19; ++p) out.pages[p] = SnipPage(p);
  for (int p = 0x1A; p <= 0x2D; ++p) out.pages[p] = ListPage(p);
  out.pages[TEXTPAGE_UIDNAMES] = UidPage();
  out.pages[TEXTPAGE_SEQUENCE] = SeqPage();
  out.header = Header();
}

}  // namespace textc
