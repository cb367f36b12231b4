// The text compiler's placement: names resolved, texts and lists claimed on their pages, value sequences checked.
#include "textcint.h"

namespace textc {

// Turns a name into an index into texts_. A value with its own text has one already, and the
// placeholder of a faulty value has an empty name; both are left alone.
void Compiler::Resolve(ValueRef& v, const char* what) {
  if (v.text >= 0 || v.name.empty()) return;
  auto it = names_.find(v.name);
  if (it == names_.end()) {
    Error(v.at, v.name + " is not defined");
    return;
  }
  // The kind is tested first because the index points into texts_ only for a Text symbol.
  if (it->second.kind != SymKind::Text || texts_[it->second.index].params != 0) {
    Error(v.at, std::string(what) + " must be a text without parameters: " + v.name + " is not");
    return;
  }
  v.text = it->second.index;
}

// emplace does not overwrite, so the first owner keeps the TextRef and the message can name it.
bool Compiler::Claim(int ref, const std::string& name, const Where& w) {
  auto [it, fresh] = taken_.emplace(ref, name);
  if (!fresh) {
    Error(w, name + ": TextRef " + Hex4(ref) + " is already taken by " + it->second);
    return false;
  }
  return true;
}

// Takes the lowest free TextRef in the range. Reserved values are passed over even if nothing in
// the sources uses their name, so they stay open for it. The error recorded with -1 keeps Build
// from writing pages.
int Compiler::FreeElement(int first, int last, const Where& w, const char* what) {
  for (int r = first; r <= last; ++r)
    if (!taken_.count(r) && !reservedValues_.count(r)) return r;
  Error(w, std::string("no free TextRef left for ") + what + " on page " + Hex2(first >> 8));
  return -1;
}

// Gives each text, list and value list its TextRef in three steps: reservations become fixed
// values, fixed values are checked and claimed, and the rest take what is free. The ranges tie a
// TextRef's page to the item's shape, which the page writers rely on.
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
    // ListPage works out the number of values from the page number, so a list may lie only on the
    // page for its size.
    first = TextListPage(static_cast<int>(l.values.size())) << 8;
    last = first + 0xFF;
  };
  auto label = [](const Text& t) { return t.name.empty() ? std::string("a list value") : t.name; };
  // A reserved name takes its value as if it were written with @VALUE.
  auto reserve = [this](const std::string& name, int& fixed, const Where& w) {
    auto it = reserved_.find(name);
    if (it == reserved_.end()) return;
    // A negative value means that the source gave no '@'. Giving the same value in both places is
    // fine; a different one is an error, and the item's own value then stays.
    if (fixed >= 0 && fixed != it->second.value) {
      Error(w, name + ": @" + Hex4(fixed) + " differs from its reservation " + Hex4(it->second.value) + " at " +
                   Pos(it->second.at));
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
      std::string rule =
          t.params == 0 ? "a text without parameters lies on pages 00 to 06 (0x0001 to 0x06EB)"
                        : "a text with " + std::to_string(t.params) + " parameters lies on page " + Hex2(first >> 8);
      Error(t.at, t.name + ": @" + Hex4(t.fixed) + " breaks the page rule: " + rule);
      continue;
    }
    if (Claim(t.fixed, t.name, t.at)) t.ref = t.fixed;
  }
  for (List& l : lists_) {
    // Lists with no values or too many have no page to be checked against. The last loop over the
    // lists reports them, so they are passed over here without a message.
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
      Error(s.at, s.name + ": @" + Hex4(s.fixed) + " breaks the page rule: value lists lie from " + Hex4(TextSeqMIN) +
                      " to " + Hex4(TextSeqMAX));
      continue;
    }
    if (Claim(s.fixed, s.name, s.at)) s.ref = s.fixed;
  }

  // Free numbers are handed out in source order, so a text added early can shift the numbers of
  // those after it. '@VALUE' or a reservation keeps a number stable.
  for (Text& t : texts_) {
    if (t.fixed >= 0) continue;
    int first, last;
    textRange(t, first, last);
    t.ref = FreeElement(first, last, t.at, "a text");
    // Nameless texts come from list values and UID names. They go under a general label so that a
    // clash message still has something to show.
    if (t.ref >= 0) taken_[t.ref] = label(t);
  }
  for (List& l : lists_) {
    if (l.values.empty()) {
      Error(l.at, "list " + l.name + " has no values");
      continue;
    }
    if (l.values.size() > TEXT_LIST_MAXSIZE) {
      Error(l.at, "list " + l.name + " has " + std::to_string(l.values.size()) + " values; a list holds at most " +
                      std::to_string(TEXT_LIST_MAXSIZE));
      continue;
    }
    // The size checks stand above this test so that lists with a fixed value get their size errors
    // too.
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
    case SymKind::List:
      ++i;
      // A list takes a plain value, so SeqValue is called and not SeqItem; a text or another list
      // here is an error.
      return SeqValue(s, i);
    case SymKind::Const:
    case SymKind::Address:
      return SeqValue(s, i);
    case SymKind::Offset:
      Error(s.at, s.name + ": the Offset equate " + t + " cannot begin an item");
      return false;
    case SymKind::Seq:
      Error(s.at, s.name + ": a value list cannot hold another (" + t + ")");
      return false;
  }
  return false;
}

// Reads a Const or an Address and, as long as the last equate yields a reference, one more Offset.
// If an Address and its first Offset both yield references and the second Offset does not, i moves
// by 3.
bool Compiler::SeqValue(const Seq& s, std::size_t& i) {
  auto find = [&](std::size_t k) -> const Symbol* {
    if (k >= s.tokens.size()) return nullptr;
    auto it = names_.find(s.tokens[k]);
    return it == names_.end() ? nullptr : &it->second;
  };
  const Symbol* v = find(i);
  if (!v || (v->kind != SymKind::Const && v->kind != SymKind::Address)) {
    // The tokens may have run out, so the message looks at s.tokens[i] only after testing i.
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

// Checks the grammar first and fills refs only for a list that is exactly one item. It must run
// after Place, because the refs of texts and lists are copied here.
void Compiler::CheckSequence(Seq& s) {
  std::size_t i = 0;
  if (!SeqItem(s, i)) return;
  if (i != s.tokens.size()) {
    Error(s.at, s.name + ": '" + s.tokens[i] + "' and what follows is more than one item");
    return;
  }
  for (const std::string& t : s.tokens) {
    // at() cannot throw here: the check above went through every token and found each in names_.
    const Symbol& sym = names_.at(t);
    switch (sym.kind) {
      case SymKind::Text:
        s.refs.push_back(static_cast<TextRef>(texts_[sym.index].ref));
        break;
      case SymKind::List:
        s.refs.push_back(static_cast<TextRef>(lists_[sym.index].ref));
        break;
      case SymKind::Const:
        s.refs.push_back(CONST_EQUATES[sym.index].ref);
        break;
      case SymKind::Address:
        s.refs.push_back(ADDRESS_EQUATES[sym.index].ref);
        break;
      case SymKind::Offset:
        s.refs.push_back(OFFSET_EQUATES[sym.index].ref);
        break;
      // SeqItem and SeqValue refuse a nested value list, so this case only completes the switch.
      case SymKind::Seq:
        break;
    }
  }
}

}  // namespace textc
