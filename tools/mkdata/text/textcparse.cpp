// The text compiler's source reader: one directive or text a line.
#include "textcint.h"

namespace textc {

// Adds a name to the table that later lookups use. The index must be the position the item is
// about to get, so callers declare first and push after. A duplicate keeps its first meaning; the
// caller still pushes the item, but the recorded error stops Build before any output.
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

// Reads the words after a name: '@' and a number up to 0xFFFF fixes the TextRef, and '/' and a
// number gives the parameter count. Callers pass null for declared where a count makes no sense,
// and '/' is then an unexpected word.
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
  // One outer pair of quotes is dropped after trimming, so a quoted text can keep blanks at its
  // ends. A single quote character stays as it is.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  std::string why;
  if (!DecodeText(t, bytes, why, fonts_)) {
    Error(w, why);
    return false;
  }
  return true;
}

// Reads a value in one of two forms. ': text' adds a nameless text to texts_ at once and stores
// its index. '= NAME' stores just the name, which may be defined further down; Resolve turns it
// into an index later.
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

// The name is declared only after the head, the body and the markers have passed, so a faulty text
// leaves no name behind. A count of -1 tells CheckMarkers that the head gave none.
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
  // The reference stays valid through ParseValueRef, which can grow texts_ but not lists_.
  List& l = lists_[openList_];
  std::size_t i = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  long n = 0;
  if (i == 0 || !ParseNumber(line.substr(0, i), n)) {
    Error(w, "expected a numbered value of list " + l.name + " or 'end'");
    return;
  }
  // Values must be numbered from 0 without gaps: after values 0 and 1 only 2 is accepted. The
  // number is not stored, since the position in the vector carries it.
  if (n != static_cast<long>(l.values.size())) {
    Error(w,
          "value " + std::to_string(n) + " of list " + l.name + " should be number " + std::to_string(l.values.size()));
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
  // An open list takes every line up to 'end', so a directive's keyword has no effect inside it.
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
    // The value starts at -1 to notice a missing '@'. With at least three words this also catches
    // a head that ParseHead refuses, in which case both messages are recorded.
    if (words.size() < 3 || !IsName(words[1]) || !ParseHead(w, words, 2, value, nullptr) || value < 0) {
      Error(w, "expected 'reserve NAME @VALUE'");
      return;
    }
    if (reserved_.count(words[1])) {
      Error(w, words[1] + " is already reserved at " + Pos(reserved_[words[1]].at));
      return;
    }
    // Two names may not share a value, or both would claim the same TextRef in Place.
    for (const auto& [name, r] : reserved_)
      if (r.value == value) {
        Error(w, Hex4(value) + " is already reserved for " + name);
        return;
      }
    // A reservation may stand before or after the text, list or value list it names, because Place
    // applies it once parsing is done.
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
    // The list opens even if Declare refused its name, so that its values are not read as texts of
    // their own.
    openList_ = static_cast<int>(lists_.size());
    lists_.push_back(l);
    return;
  }
  std::size_t colon = line.find(':');
  std::size_t equals = line.find('=');
  if (key == "uid") {
    // npos is the largest size_t, so the minimum is the sign that is there, or the first of the
    // two, and npos only if both are missing.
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
    // The number counts as used even if the value after it turns out to be faulty.
    if (!usedUids_.insert(static_cast<int>(uid)).second) {
      Error(w, "UID " + head[1] + " is named twice");
      return;
    }
    UidName u;
    u.uid = static_cast<int>(uid);
    // The cut keeps the ':' or '=' because ParseValueRef chooses the form by it.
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
    // Items stay as words here, so a value list may use names defined later. CheckSequence looks
    // them up after placement.
    s.tokens = Words(line.substr(colon + 1));
    if (s.tokens.empty()) {
      Error(w, "value list " + s.name + " is empty");
      return;
    }
    Declare(s.name, SymKind::Seq, static_cast<int>(seqs_.size()), w);
    seqs_.push_back(s);
    return;
  }
  // The first colon splits the line, so the text itself may hold more of them.
  ParseText(w, line.substr(0, colon), line.substr(colon + 1));
}

void Compiler::Parse(const TextSource& src) {
  Where w{src.name, 0};
  std::size_t pos = 0;
  const std::string& t = src.text;
  // A UTF-8 byte order mark would otherwise become part of the first word.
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
  // A list must end in the source that opened it. Closing it here keeps the next source from being
  // read as its values.
  if (openList_ >= 0) {
    Error(lists_[openList_].at, "list " + lists_[openList_].name + " has no 'end'");
    openList_ = -1;
  }
}

}  // namespace textc
