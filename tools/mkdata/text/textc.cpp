#include "textc.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "text/textformat.h"

namespace {

constexpr std::size_t MAX_ERRORS = 50;

struct Where {
  std::string file;
  int line = 0;
};

std::string Pos(const Where& w) { return w.file + ":" + std::to_string(w.line); }
std::string At(const Where& w) { return Pos(w) + ": "; }

std::string Hex4(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%04X", v & 0xFFFF);
  return b;
}

std::string Hex2(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

struct Text {
  std::string name;  // "" for a list value's own text
  Where at;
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
  int index;  // into texts, lists or seqs; for equates the EquateDesc
};

bool IsNameChar(char c, bool first) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (!first && c >= '0' && c <= '9');
}

bool IsName(const std::string& s) {
  if (s.empty() || !IsNameChar(s[0], true)) return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return IsNameChar(c, false); });
}

bool ParseNumber(const std::string& s, long& out) {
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
    if (v > 0xFFFFFF) return false;
  }
  out = v;
  return true;
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::vector<std::string> Words(const std::string& s) {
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
bool DecodeText(const std::string& in, std::string& out, std::string& why, const std::vector<FontCodes>& fonts) {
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
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= in.size() || (static_cast<unsigned char>(in[i + k]) & 0xC0) != 0x80) {
        why = "not UTF-8 (a sequence is cut short)";
        return false;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
    }
    static constexpr std::uint32_t SHORTEST[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < SHORTEST[extra]) {
      why = "not UTF-8 (an overlong sequence)";
      return false;
    }
    i += 1 + extra;
    char b[160];
    if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) {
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
int MarkerAt(const std::string& s, std::size_t i, int n, int* length) {
  if (s[i] != '%' || i + 1 >= s.size()) return 0;
  char d = s[i + 1];
  if (d >= '1' && d <= '9') {
    *length = 2;
    return d - '0';
  }
  if (d == '0' && n > 9 && i + 2 < s.size()) {
    *length = 3;
    return static_cast<unsigned char>(s[i + 2]) - 37;
  }
  return 0;
}

// Counts a text's parameters from its markers (declared < 0) and checks them:
// each marker at most once, none above the count, at most one left out.
bool CheckMarkers(const std::string& s, int declared, int& params, std::string& why) {
  int n = declared;
  if (n < 0) {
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
  if (n == 0) return true;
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
    i += len - 1;
  }
  int missing = static_cast<int>(std::count(seen.begin() + 1, seen.end(), 0));
  if (missing > 1) {
    why = "a text of " + std::to_string(n) + " parameters may leave out one marker, not " +
          std::to_string(missing);
    return false;
  }
  return true;
}

void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void Push16(std::vector<std::uint8_t>& b, int v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// The entries placed on a page, by element; returns the highest element used.
template <typename T>
int OnPage(const std::vector<T>& all, int page, std::vector<const T*>& onPage) {
  onPage.assign(256, nullptr);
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
  std::vector<const T*> out;
  for (const T& x : all)
    if (!x.name.empty()) out.push_back(&x);
  std::sort(out.begin(), out.end(), [](const T* a, const T* b) { return a->ref < b->ref; });
  return out;
}

class Compiler {
 public:
  Compiler(std::vector<std::string>& errors, const std::vector<FontCodes>& fonts) : errors_(errors), fonts_(fonts) {
    auto enter = [this](const auto& table, SymKind kind) {
      for (std::size_t i = 0; i < std::size(table); ++i)
        names_[table[i].name] = Symbol{kind, static_cast<int>(i)};
    };
    enter(CONST_EQUATES, SymKind::Const);
    enter(ADDRESS_EQUATES, SymKind::Address);
    enter(OFFSET_EQUATES, SymKind::Offset);
  }

  void Parse(const TextSource& src);
  void Build(TextCompileResult& out);

 private:
  void Error(const Where& w, const std::string& msg) {
    if (errors_.size() < MAX_ERRORS) errors_.push_back(At(w) + msg);
  }
  void ParseLine(const Where& w, const std::string& line);
  void ParseText(const Where& w, const std::string& head, const std::string& body);
  void ParseListValue(const Where& w, const std::string& line);
  bool ParseValueRef(const Where& w, const std::string& rest, ValueRef& v);
  bool ParseHead(const Where& w, const std::vector<std::string>& words, std::size_t from, int& fixed,
                 int* declared);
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

void Compiler::Declare(const std::string& name, SymKind kind, int index, const Where& w) {
  auto it = declaredAt_.find(name);
  if (it != declaredAt_.end()) {
    Error(w, name + " is already defined at " + Pos(it->second));
    return;
  }
  if (names_.count(name)) {
    Error(w, name + " is a built-in equate");
    return;
  }
  declaredAt_[name] = w;
  names_[name] = Symbol{kind, index};
}

bool Compiler::ParseHead(const Where& w, const std::vector<std::string>& words, std::size_t from, int& fixed,
                         int* declared) {
  for (std::size_t i = from; i < words.size(); ++i) {
    const std::string& t = words[i];
    long v = 0;
    if (t[0] == '@' && ParseNumber(t.substr(1), v) && v <= 0xFFFF) {
      fixed = static_cast<int>(v);
    } else if (declared && t[0] == '/' && ParseNumber(t.substr(1), v)) {
      *declared = static_cast<int>(v);
    } else {
      Error(w, "unexpected '" + t + "'");
      return false;
    }
  }
  return true;
}

bool Compiler::TextBody(const Where& w, const std::string& raw, std::string& bytes) {
  std::string t = Trim(raw);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  std::string why;
  if (!DecodeText(t, bytes, why, fonts_)) {
    Error(w, why);
    return false;
  }
  return true;
}

bool Compiler::ParseValueRef(const Where& w, const std::string& rest, ValueRef& v) {
  v.at = w;
  std::string r = Trim(rest);
  if (!r.empty() && r[0] == ':') {
    Text t;
    t.at = w;
    if (!TextBody(w, r.substr(1), t.bytes)) return false;
    std::string why;
    if (!CheckMarkers(t.bytes, -1, t.params, why)) {
      Error(w, why);
      return false;
    }
    if (t.params != 0) {
      Error(w, "a value's text cannot have parameters");
      return false;
    }
    v.text = static_cast<int>(texts_.size());
    texts_.push_back(t);
    return true;
  }
  if (!r.empty() && r[0] == '=') {
    v.name = Trim(r.substr(1));
    if (IsName(v.name)) return true;
  }
  Error(w, "expected ': text' or '= NAME'");
  return false;
}

void Compiler::ParseText(const Where& w, const std::string& head, const std::string& body) {
  std::vector<std::string> words = Words(head);
  if (words.empty()) {
    Error(w, "a text needs a name");
    return;
  }
  Text t;
  t.at = w;
  t.name = words[0];
  int declared = -1;
  if (!IsName(t.name)) {
    Error(w, "'" + t.name + "' is not a name");
    return;
  }
  if (!ParseHead(w, words, 1, t.fixed, &declared)) return;
  if (!TextBody(w, body, t.bytes)) return;
  std::string why;
  if (!CheckMarkers(t.bytes, declared, t.params, why)) {
    Error(w, t.name + ": " + why);
    return;
  }
  Declare(t.name, SymKind::Text, static_cast<int>(texts_.size()), w);
  texts_.push_back(t);
}

void Compiler::ParseListValue(const Where& w, const std::string& line) {
  List& l = lists_[openList_];
  std::size_t i = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  long n = 0;
  if (i == 0 || !ParseNumber(line.substr(0, i), n)) {
    Error(w, "expected a numbered value of list " + l.name + " or 'end'");
    return;
  }
  if (n != static_cast<long>(l.values.size())) {
    Error(w, "value " + std::to_string(n) + " of list " + l.name + " should be number " +
                 std::to_string(l.values.size()));
    return;
  }
  ValueRef v;
  if (ParseValueRef(w, line.substr(i), v))
    l.values.push_back(v);
  else
    l.values.push_back(ValueRef{-1, "", w});  // keep the numbering in step
}

void Compiler::ParseLine(const Where& w, const std::string& raw) {
  std::string line = Trim(raw);
  if (line.empty() || line[0] == '#') return;
  std::vector<std::string> words = Words(line);
  if (openList_ >= 0) {
    if (line == "end")
      openList_ = -1;
    else
      ParseListValue(w, line);
    return;
  }
  const std::string& key = words[0];
  if (key == "end") {
    Error(w, "'end' without a list");
    return;
  }
  if (key == "reserve") {
    int value = -1;
    if (words.size() < 3 || !IsName(words[1]) || !ParseHead(w, words, 2, value, nullptr) || value < 0) {
      Error(w, "expected 'reserve NAME @VALUE'");
      return;
    }
    if (reserved_.count(words[1])) {
      Error(w, words[1] + " is already reserved at " + Pos(reserved_[words[1]].at));
      return;
    }
    for (const auto& [name, r] : reserved_)
      if (r.value == value) {
        Error(w, Hex4(value) + " is already reserved for " + name);
        return;
      }
    reserved_[words[1]] = Reservation{value, w};
    reservedValues_.insert(value);
    return;
  }
  if (key == "list") {
    List l;
    l.at = w;
    if (words.size() < 2 || !IsName(words[1])) {
      Error(w, "expected 'list NAME'");
      return;
    }
    l.name = words[1];
    if (!ParseHead(w, words, 2, l.fixed, nullptr)) return;
    Declare(l.name, SymKind::List, static_cast<int>(lists_.size()), w);
    openList_ = static_cast<int>(lists_.size());
    lists_.push_back(l);
    return;
  }
  std::size_t colon = line.find(':');
  std::size_t equals = line.find('=');
  if (key == "uid") {
    std::size_t cut = std::min(colon, equals);
    std::vector<std::string> head = Words(line.substr(0, cut));
    long uid = 0;
    if (cut == std::string::npos || head.size() != 2 || !ParseNumber(head[1], uid)) {
      Error(w, "expected 'uid NUMBER : text' or 'uid NUMBER = NAME'");
      return;
    }
    if (uid > 0xFFF) {
      Error(w, "a UID has 12 bits: " + head[1] + " is too big");
      return;
    }
    if (!usedUids_.insert(static_cast<int>(uid)).second) {
      Error(w, "UID " + head[1] + " is named twice");
      return;
    }
    UidName u;
    u.uid = static_cast<int>(uid);
    if (ParseValueRef(w, line.substr(cut), u.name)) uids_.push_back(u);
    return;
  }
  if (colon == std::string::npos) {
    Error(w, "expected 'NAME : text'");
    return;
  }
  if (key == "seq") {
    Seq s;
    s.at = w;
    std::vector<std::string> head = Words(line.substr(0, colon));
    if (head.size() < 2 || !IsName(head[1])) {
      Error(w, "expected 'seq NAME : items'");
      return;
    }
    s.name = head[1];
    if (!ParseHead(w, head, 2, s.fixed, nullptr)) return;
    s.tokens = Words(line.substr(colon + 1));
    if (s.tokens.empty()) {
      Error(w, "value list " + s.name + " is empty");
      return;
    }
    Declare(s.name, SymKind::Seq, static_cast<int>(seqs_.size()), w);
    seqs_.push_back(s);
    return;
  }
  ParseText(w, line.substr(0, colon), line.substr(colon + 1));
}

void Compiler::Parse(const TextSource& src) {
  Where w{src.name, 0};
  std::size_t pos = 0;
  const std::string& t = src.text;
  if (t.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  while (pos < t.size()) {
    std::size_t end = t.find('\n', pos);
    if (end == std::string::npos) end = t.size();
    std::string line = t.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++w.line;
    ParseLine(w, line);
    pos = end + 1;
  }
  if (openList_ >= 0) {
    Error(lists_[openList_].at, "list " + lists_[openList_].name + " has no 'end'");
    openList_ = -1;
  }
}

void Compiler::Resolve(ValueRef& v, const char* what) {
  if (v.text >= 0 || v.name.empty()) return;
  auto it = names_.find(v.name);
  if (it == names_.end()) {
    Error(v.at, v.name + " is not defined");
    return;
  }
  if (it->second.kind != SymKind::Text || texts_[it->second.index].params != 0) {
    Error(v.at, std::string(what) + " must be a text without parameters: " + v.name + " is not");
    return;
  }
  v.text = it->second.index;
}

bool Compiler::Claim(int ref, const std::string& name, const Where& w) {
  auto [it, fresh] = taken_.emplace(ref, name);
  if (!fresh) {
    Error(w, name + ": TextRef " + Hex4(ref) + " is already taken by " + it->second);
    return false;
  }
  return true;
}

int Compiler::FreeElement(int first, int last, const Where& w, const char* what) {
  for (int r = first; r <= last; ++r)
    if (!taken_.count(r) && !reservedValues_.count(r)) return r;
  Error(w, std::string("no free TextRef left for ") + what + " on page " + Hex2(first >> 8));
  return -1;
}

void Compiler::Place() {
  auto textRange = [](const Text& t, int& first, int& last) {
    if (t.params == 0) {
      first = 1;  // TextRef 0 means "no text"
      last = TextSnip0MAX;
    } else {
      first = TextSnipNMIN(t.params);
      last = first + 0xFF;
    }
  };
  auto listRange = [](const List& l, int& first, int& last) {
    first = TextListPage(static_cast<int>(l.values.size())) << 8;
    last = first + 0xFF;
  };
  auto label = [](const Text& t) { return t.name.empty() ? std::string("a list value") : t.name; };
  // A reserved name takes its value as if it were written with @VALUE.
  auto reserve = [this](const std::string& name, int& fixed, const Where& w) {
    auto it = reserved_.find(name);
    if (it == reserved_.end()) return;
    if (fixed >= 0 && fixed != it->second.value) {
      Error(w, name + ": @" + Hex4(fixed) + " differs from its reservation " + Hex4(it->second.value) +
                   " at " + Pos(it->second.at));
      return;
    }
    fixed = it->second.value;
  };
  for (Text& t : texts_)
    if (!t.name.empty()) reserve(t.name, t.fixed, t.at);
  for (List& l : lists_) reserve(l.name, l.fixed, l.at);
  for (Seq& s : seqs_) reserve(s.name, s.fixed, s.at);

  // Fixed values first, so that the others fill the gaps around them.
  for (Text& t : texts_) {
    if (t.fixed < 0) continue;
    int first, last;
    textRange(t, first, last);
    if (t.fixed < first || t.fixed > last) {
      std::string rule = t.params == 0 ? "a text without parameters lies on pages 00 to 06 (0x0001 to 0x06EB)"
                                       : "a text with " + std::to_string(t.params) +
                                             " parameters lies on page " + Hex2(first >> 8);
      Error(t.at, t.name + ": @" + Hex4(t.fixed) + " breaks the page rule: " + rule);
      continue;
    }
    if (Claim(t.fixed, t.name, t.at)) t.ref = t.fixed;
  }
  for (List& l : lists_) {
    if (l.fixed < 0 || l.values.empty() || l.values.size() > TEXT_LIST_MAXSIZE) continue;
    int first, last;
    listRange(l, first, last);
    if (l.fixed < first || l.fixed > last) {
      Error(l.at, l.name + ": @" + Hex4(l.fixed) + " breaks the page rule: a list of " +
                      std::to_string(l.values.size()) + " values lies on page " + Hex2(first >> 8));
      continue;
    }
    if (Claim(l.fixed, l.name, l.at)) l.ref = l.fixed;
  }
  for (Seq& s : seqs_) {
    if (s.fixed < 0) continue;
    if (s.fixed < TextSeqMIN || s.fixed > TextSeqMAX) {
      Error(s.at, s.name + ": @" + Hex4(s.fixed) + " breaks the page rule: value lists lie from " +
                      Hex4(TextSeqMIN) + " to " + Hex4(TextSeqMAX));
      continue;
    }
    if (Claim(s.fixed, s.name, s.at)) s.ref = s.fixed;
  }

  for (Text& t : texts_) {
    if (t.fixed >= 0) continue;
    int first, last;
    textRange(t, first, last);
    t.ref = FreeElement(first, last, t.at, "a text");
    if (t.ref >= 0) taken_[t.ref] = label(t);
  }
  for (List& l : lists_) {
    if (l.values.empty()) {
      Error(l.at, "list " + l.name + " has no values");
      continue;
    }
    if (l.values.size() > TEXT_LIST_MAXSIZE) {
      Error(l.at, "list " + l.name + " has " + std::to_string(l.values.size()) +
                      " values; a list holds at most " + std::to_string(TEXT_LIST_MAXSIZE));
      continue;
    }
    if (l.fixed >= 0) continue;
    int first, last;
    listRange(l, first, last);
    l.ref = FreeElement(first, last, l.at, "a list");
    if (l.ref >= 0) taken_[l.ref] = l.name;
  }
  for (Seq& s : seqs_) {
    if (s.fixed >= 0) continue;
    s.ref = FreeElement(TextSeqMIN, TextSeqMAX, s.at, "a value list");
    if (s.ref >= 0) taken_[s.ref] = s.name;
  }
}

// One item of a value list, as the evaluator reads it: a text (and, for a
// text with N parameters, N items), a list followed by a value, or a value.
bool Compiler::SeqItem(const Seq& s, std::size_t& i) {
  if (i >= s.tokens.size()) {
    Error(s.at, s.name + ": the value list ends before its last item is complete");
    return false;
  }
  const std::string& t = s.tokens[i];
  auto it = names_.find(t);
  if (it == names_.end()) {
    Error(s.at, s.name + ": " + t + " is not defined");
    return false;
  }
  switch (it->second.kind) {
    case SymKind::Text: {
      ++i;
      for (int k = 0; k < texts_[it->second.index].params; ++k)
        if (!SeqItem(s, i)) return false;
      return true;
    }
    case SymKind::List: ++i; return SeqValue(s, i);
    case SymKind::Const:
    case SymKind::Address: return SeqValue(s, i);
    case SymKind::Offset:
      Error(s.at, s.name + ": the Offset equate " + t + " cannot begin an item");
      return false;
    case SymKind::Seq: Error(s.at, s.name + ": a value list cannot hold another (" + t + ")"); return false;
  }
  return false;
}

bool Compiler::SeqValue(const Seq& s, std::size_t& i) {
  auto find = [&](std::size_t k) -> const Symbol* {
    if (k >= s.tokens.size()) return nullptr;
    auto it = names_.find(s.tokens[k]);
    return it == names_.end() ? nullptr : &it->second;
  };
  const Symbol* v = find(i);
  if (!v || (v->kind != SymKind::Const && v->kind != SymKind::Address)) {
    Error(s.at, s.name + ": expected a Const or Address equate " +
                    (i < s.tokens.size() ? "at " + s.tokens[i] : "at the end"));
    return false;
  }
  bool reference = v->kind == SymKind::Address && EquateYieldsReference(ADDRESS_EQUATES[v->index]);
  ++i;
  while (reference) {
    const Symbol* o = find(i);
    if (!o || o->kind != SymKind::Offset) {
      Error(s.at, s.name + ": a reference must be followed by an Offset equate");
      return false;
    }
    reference = EquateYieldsReference(OFFSET_EQUATES[o->index]);
    ++i;
  }
  return true;
}

void Compiler::CheckSequence(Seq& s) {
  std::size_t i = 0;
  if (!SeqItem(s, i)) return;
  if (i != s.tokens.size()) {
    Error(s.at, s.name + ": '" + s.tokens[i] + "' and what follows is more than one item");
    return;
  }
  for (const std::string& t : s.tokens) {
    const Symbol& sym = names_.at(t);
    switch (sym.kind) {
      case SymKind::Text: s.refs.push_back(static_cast<TextRef>(texts_[sym.index].ref)); break;
      case SymKind::List: s.refs.push_back(static_cast<TextRef>(lists_[sym.index].ref)); break;
      case SymKind::Const: s.refs.push_back(CONST_EQUATES[sym.index].ref); break;
      case SymKind::Address: s.refs.push_back(ADDRESS_EQUATES[sym.index].ref); break;
      case SymKind::Offset: s.refs.push_back(OFFSET_EQUATES[sym.index].ref); break;
      case SymKind::Seq: break;
    }
  }
}

std::vector<std::uint8_t> Compiler::SnipPage(int page) {
  std::vector<const Text*> onPage;
  const int last = OnPage(texts_, page, onPage);
  std::vector<std::uint8_t> b(SNIP_TEXTAREA, 0);
  b[0] = page <= 6 ? TK_SNIP0 : TK_SNIPN;
  b[1] = static_cast<std::uint8_t>(page <= 6 ? 0 : page - 6);
  b[2] = static_cast<std::uint8_t>(last);
  b.push_back(0);  // offset 0: the empty text that unused elements show
  for (int e = 0; e <= last; ++e) {
    if (!onPage[e]) continue;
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
      Push16(b, r && r->text >= 0 ? texts_[r->text].ref : 0xFFFF);
    }
  return b;
}

// Three levels over the UID's nibbles: row 0 by the high nibble, then a row
// per high nibble and one per high byte; the low byte of an inner entry is
// the row of the next level.
std::vector<std::uint8_t> Compiler::UidPage() {
  std::vector<std::vector<int>> rows(1, std::vector<int>(UID_ROWSIZE, UID_NONAME));
  auto child = [&](int row, int slot) {
    if (rows[row][slot] == UID_NONAME) {
      rows[row][slot] = static_cast<int>(rows.size());
      rows.emplace_back(UID_ROWSIZE, UID_NONAME);
    }
    return rows[row][slot] & 0xFF;
  };
  std::vector<UidName> sorted = uids_;
  std::sort(sorted.begin(), sorted.end(), [](const UidName& a, const UidName& b) { return a.uid < b.uid; });
  for (const UidName& u : sorted) {
    if (u.name.text < 0) continue;
    int r1 = child(0, u.uid >> 8);
    int r2 = child(r1, (u.uid >> 4) & 15);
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
  std::vector<std::string> order;
  auto add = [&](const std::string& group, Line l) {
    if (!groups.count(group)) order.push_back(group);
    groups[group].push_back(std::move(l));
  };
  for (const Text* t : ByRef(texts_)) {
    std::string group = t->params == 0 ? "Texts without parameters"
                                       : "Texts with " + std::to_string(t->params) +
                                             (t->params == 1 ? " parameter" : " parameters");
    add(group, {t->ref, t->name, ""});
  }
  for (const List* l : ByRef(lists_))
    add("Lists", {l->ref, l->name, std::to_string(l->values.size()) + " values"});
  for (const Seq* s : ByRef(seqs_)) add("Value lists", {s->ref, s->name, ""});

  std::string h =
      "// Made by the text compiler from the text sources; edit those, not this.\n"
      "#pragma once\n\n#include <cstdint>\n";
  for (const std::string& g : order) {
    h += "\n// " + g + ".\n";
    for (const Line& l : groups[g]) {
      h +=
          "inline constexpr std::uint16_t " + l.name + " = " + Hex4(l.ref) + ";  // " + std::to_string(l.ref);
      if (!l.note.empty()) h += ", " + l.note;
      h += "\n";
    }
  }
  return h;
}

void Compiler::Build(TextCompileResult& out) {
  for (List& l : lists_)
    for (ValueRef& v : l.values) Resolve(v, "a list value");
  for (UidName& u : uids_) Resolve(u.name, "a UID name");
  Place();
  for (Seq& s : seqs_) CheckSequence(s);
  if (!errors_.empty()) return;

  out.pages.assign(TEXTPAGE_LASTFILE + 1, {});
  for (int p = 0; p <= 0x19; ++p) out.pages[p] = SnipPage(p);
  for (int p = 0x1A; p <= 0x2D; ++p) out.pages[p] = ListPage(p);
  out.pages[TEXTPAGE_UIDNAMES] = UidPage();
  out.pages[TEXTPAGE_SEQUENCE] = SeqPage();
  out.header = Header();
}

}  // namespace

bool CompileTextSources(const std::vector<TextSource>& sources, TextCompileResult& out,
                        const std::vector<FontCodes>& fonts) {
  out = TextCompileResult{};
  Compiler c(out.errors, fonts);
  for (const TextSource& s : sources) c.Parse(s);
  c.Build(out);
  if (!out.errors.empty()) {
    out.pages.clear();
    out.header.clear();
    return false;
  }
  return true;
}

bool CompileLocale(const TextSource& source, std::vector<std::uint8_t>& out, std::string& error) {
  std::vector<long> numbers;
  std::vector<Where> lines;  // where each number stands
  Where w{source.name, 0};
  const std::string& t = source.text;
  for (std::size_t pos = 0; pos < t.size();) {
    std::size_t end = t.find('\n', pos);
    if (end == std::string::npos) end = t.size();
    const std::string line = Trim(t.substr(pos, end - pos));
    ++w.line;
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    for (const std::string& word : Words(line)) {
      long v = 0;
      if (word.find_first_not_of("0123456789") != std::string::npos || !ParseNumber(word, v) || v > 0xFFFF) {
        error = At(w) + "'" + word + "' is not a decimal number from 0 to 65535";
        return false;
      }
      numbers.push_back(v);
      lines.push_back(w);
      if (numbers.size() > 3) {
        error = At(w) + "the locale file holds three numbers, not 4";
        return false;
      }
    }
  }
  if (numbers.size() != 3) {
    error = At(lines.empty() ? Where{source.name, 1} : lines.back()) +
            "the locale file holds three numbers, not " + std::to_string(numbers.size());
    return false;
  }
  for (int i = 0; i < 2; ++i)
    if (numbers[i] == 0) {
      error = At(lines[i]) + "the first two numbers divide heights and speeds: they cannot be 0";
      return false;
    }
  const std::string text = std::to_string(numbers[0]) + " " + std::to_string(numbers[1]) + " " +
                           std::to_string(numbers[2]) + "\r\n";
  out.assign(text.begin(), text.end());
  return true;
}

std::string TextPageFileName(int page) { return "TEXT" + Hex2(page) + ".PAG"; }
