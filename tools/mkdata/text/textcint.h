// The text compiler's inside, shared by its parts: the source reader
// (textcparse.cpp), the placement of texts on pages (textcplace.cpp), the
// page and header writers (textcpages.cpp) and the entry points (textc.cpp).
#pragma once

#include "textc.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "text/textformat.h"

namespace textc {

// Messages past this count are dropped silently; the list is then still not empty, so the
// compilation fails all the same.
constexpr std::size_t MAX_ERRORS = 50;

struct Where {
  std::string file;
  int line = 0;
};

inline std::string Pos(const Where& w) { return w.file + ":" + std::to_string(w.line); }
inline std::string At(const Where& w) { return Pos(w) + ": "; }

// Six characters and the terminator fit the buffer because the mask keeps four digits at most; -1
// comes out as 0xFFFF.
inline std::string Hex4(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%04X", v & 0xFFFF);
  return b;
}

inline std::string Hex2(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

struct Text {
  std::string name;  // "" for a list value's own text
  Where at;
  // -1 marks "not set" here and in ref, since 0 is itself a number a TextRef can have.
  int fixed = -1;  // the @VALUE, or -1
  int params = 0;
  std::string bytes;  // one byte per character, no terminator
  int ref = -1;       // placed TextRef
};

// A list value or a UID name: an unnamed text of its own, or a named one.
struct ValueRef {
  int text = -1;
  std::string name;
  Where at;
};

struct List {
  std::string name;
  Where at;
  int fixed = -1;
  std::vector<ValueRef> values;
  int ref = -1;
};

struct UidName {
  int uid = 0;
  ValueRef name;
};

struct Seq {
  std::string name;
  Where at;
  int fixed = -1;
  std::vector<std::string> tokens;
  std::vector<TextRef> refs;
  int ref = -1;
};

enum class SymKind { Text, List, Seq, Const, Address, Offset };
struct Symbol {
  SymKind kind;
  // A position stays right when those vectors grow and move their elements, which a pointer would
  // not.
  int index;  // into texts, lists or seqs; for equates the EquateDesc
};

inline bool IsNameChar(char c, bool first) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (!first && c >= '0' && c <= '9');
}

inline bool IsName(const std::string& s) {
  if (s.empty() || !IsNameChar(s[0], true)) return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return IsNameChar(c, false); });
}

// Decimal, or hexadecimal after 0x; a leading zero alone does not change the base, so 010 is 10. A
// bare "0x" is too short for the prefix test and fails at its x. On failure out is left as it was.
inline bool ParseNumber(const std::string& s, long& out) {
  if (s.empty()) return false;
  int base = 10;
  std::size_t i = 0;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  }
  long v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * base + d;
    // Testing after each digit keeps v far from overflow even where long has 32 bits: the largest
    // value reached is 0xFFFFFF * 16 + 15 = 0xFFFFFFF.
    if (v > 0xFFFFFF) return false;
  }
  out = v;
  return true;
}

// The carriage return counts as a blank, so lines cut at the newline of a CRLF file lose it here.
inline std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

inline std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// UTF-8 to the fonts' single bytes. Refuses what the fonts' range leaves
// out, and what any font in use lacks.
inline bool DecodeText(const std::string& in, std::string& out, std::string& why, const std::vector<FontCodes>& fonts) {
  out.clear();
  for (std::size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    std::uint32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      why = "not UTF-8 (byte " + Hex2(c) + ")";
      return false;
    }
    // Each following byte must have the form 10xxxxxx and adds six bits. C3 A9 gives 3, then 3 <<
    // 6 | 0x29 = 0xE9, which is stored as one byte.
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= in.size() || (static_cast<unsigned char>(in[i + k]) & 0xC0) != 0x80) {
        why = "not UTF-8 (a sequence is cut short)";
        return false;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
    }
    // The smallest code point that needs each number of extra bytes. C1 81 would decode to 0x41,
    // which is below 0x80 and fits one byte, so it is refused.
    static constexpr std::uint32_t SHORTEST[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < SHORTEST[extra]) {
      why = "not UTF-8 (an overlong sequence)";
      return false;
    }
    i += 1 + extra;
    char b[160];
    if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) {
      // The range test above has to come first: cp is then at most 0xFF, while bitset::test throws
      // for a position of 256 or more.
      for (const FontCodes& f : fonts) {
        if (f.codes.test(cp)) continue;
        std::snprintf(b, sizeof b, "character U+%04X is not in font %s", cp, f.name.c_str());
        why = b;
        return false;
      }
      out.push_back(static_cast<char>(cp));
      continue;
    }
    std::snprintf(b, sizeof b, "character U+%04X is outside the fonts' range", cp);
    why = b;
    return false;
  }
  return true;
}

// The parameter a marker at s[i] names in a text of n parameters (0: none), and its length.
inline int MarkerAt(const std::string& s, std::size_t i, int n, int* length) {
  if (s[i] != '%' || i + 1 >= s.size()) return 0;
  char d = s[i + 1];
  if (d >= '1' && d <= '9') {
    *length = 2;
    return d - '0';
  }
  // The three-byte form exists only in texts of more than nine parameters; elsewhere %0 is
  // ordinary text.
  if (d == '0' && n > 9 && i + 2 < s.size()) {
    *length = 3;
    // Subtracting 37 maps '/' (47) to 10 and '0' to '4' (48 to 52) to 11 to 15. Other characters
    // give numbers out of range, even 0 for a second '%', so callers must judge by length, which
    // they set to 0 beforehand, and check the result themselves.
    return static_cast<unsigned char>(s[i + 2]) - 37;
  }
  return 0;
}

// Counts a text's parameters from its markers (declared < 0) and checks them:
// each marker at most once, none above the count, at most one left out.
inline bool CheckMarkers(const std::string& s, int declared, int& params, std::string& why) {
  int n = declared;
  if (n < 0) {
    // The count is not known yet, so the scan passes 15 to have both marker forms recognised. A
    // valid three-byte marker decides the count; otherwise the highest single digit does. "%1 %2"
    // gives 2, and "%0/" gives 10.
    int one = 0, three = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      int len = 0;
      int k = MarkerAt(s, i, 15, &len);
      if (len == 2) one = std::max(one, k);
      if (len == 3 && k >= 10 && k <= TEXT_SNIPN_MAXPARAMS) three = std::max(three, k);
    }
    n = three > 0 ? three : one;
  }
  if (n > TEXT_SNIPN_MAXPARAMS) {
    why = "a text has at most " + std::to_string(TEXT_SNIPN_MAXPARAMS) + " parameters";
    return false;
  }
  params = n;
  // With no parameters nothing more is checked, so a text declared /0 may hold "%1" as it stands.
  if (n == 0) return true;
  // Indexed by parameter number; slot 0 stays unused and is left out of the count of missing ones
  // below.
  std::vector<int> seen(n + 1, 0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    int len = 0;
    int k = MarkerAt(s, i, n, &len);
    if (len == 0) continue;
    if (k < 1 || k > n) {
      why = "marker " + s.substr(i, len) + " names no parameter of a text with " + std::to_string(n);
      return false;
    }
    if (seen[k]++) {
      why = "marker " + s.substr(i, len) + " appears twice";
      return false;
    }
    // Steps over the rest of the marker, so that its last byte is not taken for the start of
    // another one.
    i += len - 1;
  }
  // A lone "%2" counts as two parameters with one missing and passes; a lone "%3" leaves out two
  // and is refused.
  int missing = static_cast<int>(std::count(seen.begin() + 1, seen.end(), 0));
  if (missing > 1) {
    why = "a text of " + std::to_string(n) + " parameters may leave out one marker, not " + std::to_string(missing);
    return false;
  }
  return true;
}

// Low byte first: 0x7131 is stored as 31 71. Both bytes must already exist in b, as nothing is
// grown here; Push16 appends instead.
inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

inline void Push16(std::vector<std::uint8_t>& b, int v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// The entries placed on a page, by element; returns the highest element used.
template <typename T>
int OnPage(const std::vector<T>& all, int page, std::vector<const T*>& onPage) {
  // One slot for each value of a TextRef's low byte; free elements stay null. The pointers lead
  // into all, so that vector must not grow while they are in use.
  onPage.assign(256, nullptr);
  // An empty page and one with only element 0 both return 0; the slot itself tells them apart.
  int last = 0;
  for (const T& x : all)
    if (x.ref >= 0 && (x.ref >> 8) == page) {
      onPage[x.ref & 0xFF] = &x;
      last = std::max(last, x.ref & 0xFF);
    }
  return last;
}

// Named entries in TextRef order, for the header.
template <typename T>
std::vector<const T*> ByRef(const std::vector<T>& all) {
  // Points into all without copying, so the result lasts only as long as that vector is unchanged.
  // Entries not yet placed have ref -1 and would sort first, so this belongs after placing.
  std::vector<const T*> out;
  for (const T& x : all)
    if (!x.name.empty()) out.push_back(&x);
  std::sort(out.begin(), out.end(), [](const T* a, const T* b) { return a->ref < b->ref; });
  return out;
}

// Holds the state of one compilation across all sources: Parse is called for each source in turn,
// then Build once. The errors and fonts are held by reference and must outlive the object.
class Compiler {
 public:
  Compiler(std::vector<std::string>& errors, const std::vector<FontCodes>& fonts) : errors_(errors), fonts_(fonts) {
    // The equates enter names_ before any source is read. Each index counts within its own table,
    // so it means something only together with the kind; a name found in two tables keeps the
    // later entry.
    auto enter = [this](const auto& table, SymKind kind) {
      for (std::size_t i = 0; i < std::size(table); ++i) names_[table[i].name] = Symbol{kind, static_cast<int>(i)};
    };
    enter(CONST_EQUATES, SymKind::Const);
    enter(ADDRESS_EQUATES, SymKind::Address);
    enter(OFFSET_EQUATES, SymKind::Offset);
  }

  void Parse(const TextSource& src);
  void Build(TextCompileResult& out);

 private:
  // Reporting does not stop anything by itself; the caller has to return or carry on, and a filled
  // error list makes CompileTextSources fail at the end.
  void Error(const Where& w, const std::string& msg) {
    if (errors_.size() < MAX_ERRORS) errors_.push_back(At(w) + msg);
  }
  void ParseLine(const Where& w, const std::string& line);
  void ParseText(const Where& w, const std::string& head, const std::string& body);
  void ParseListValue(const Where& w, const std::string& line);
  bool ParseValueRef(const Where& w, const std::string& rest, ValueRef& v);
  bool ParseHead(const Where& w, const std::vector<std::string>& words, std::size_t from, int& fixed, int* declared);
  bool TextBody(const Where& w, const std::string& raw, std::string& bytes);
  void Declare(const std::string& name, SymKind kind, int index, const Where& w);

  void Resolve(ValueRef& v, const char* what);
  void Place();
  bool Claim(int ref, const std::string& name, const Where& w);
  int FreeElement(int first, int last, const Where& w, const char* what);
  void CheckSequence(Seq& s);
  bool SeqItem(const Seq& s, std::size_t& i);
  bool SeqValue(const Seq& s, std::size_t& i);

  std::vector<std::uint8_t> SnipPage(int page);
  std::vector<std::uint8_t> ListPage(int page);
  std::vector<std::uint8_t> UidPage();
  std::vector<std::uint8_t> SeqPage();
  std::string Header();

  std::vector<std::string>& errors_;
  const std::vector<FontCodes>& fonts_;
  std::vector<Text> texts_;
  std::vector<List> lists_;
  std::vector<UidName> uids_;
  std::vector<Seq> seqs_;
  std::map<std::string, Symbol> names_;
  std::map<std::string, Where> declaredAt_;
  std::map<int, std::string> taken_;  // TextRef -> name
  std::set<int> usedUids_;
  struct Reservation {
    int value;
    Where at;
  };
  std::map<std::string, Reservation> reserved_;  // names whose TextRef is fixed before their text exists
  std::set<int> reservedValues_;
  int openList_ = -1;  // list whose values are being read
};

}  // namespace textc
