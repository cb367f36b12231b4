// The shape assembler and checker, and the image-map writer.
#include "shapeasm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "H/shapeops.h"
#include "manifest.h"
#include "writers.h"

namespace mkshape {

namespace fs = std::filesystem;
using namespace shapeops;

namespace {

// The length word and ten header words fill offsets 0 to 21, so the first instruction lies at 22.
// AssembleText reserves these bytes before it emits, and both walks of the checker depend on the
// same start.
constexpr int CODE_AT = 22;
// The header's own offsets (launchers, main and alternative program) are counted from here, while
// jump words inside the code count from the start of the shape. Code that turns one into the other
// must add or subtract this 2.
constexpr int HEADER_AT = 2;
constexpr int POLYGON_VERTICES_MAX = 32;
// The top file has depth 0 and an include is refused at depth 8, so a file that includes itself
// ends in a diagnostic instead of endless recursion.
constexpr int STATEMENT_NESTING_MAX = 8;

// One line of source split into words. File and line travel with it through every later stage, so
// that an error found while encoding can still name the place.
struct Statement {
  std::string file;
  int line = 0;
  std::vector<std::string> words;
};

// Coordinates are in world units and stay unscaled until Emitter::Encode writes them. A point's
// index is its position in Source::points, that is, the order of the .point lines.
struct Point {
  std::string name;
  std::int32_t xyz[3] = {};
};

struct Launcher {
  int kind = 0;
  std::int32_t xyz[3] = {};
  std::string file;
  int line = 0;
};

// For .byte and points, op keeps its initial value and one of the two flags is set instead. Encode
// must test the flags before it uses op.
struct Instruction {
  Statement where;
  Op op = garbage;
  std::vector<std::string> operands;
  bool raw = false;  // .byte: the operands are the bytes
  bool allPoints = false;
};

// Everything ParseSource collects, with labels kept as instruction indices because byte offsets
// are unknown until the code is emitted. A label after the last instruction has the index
// code.size().
struct Source {
  std::map<std::string, std::int32_t> names;
  std::vector<Point> points;
  std::map<std::string, int> pointIndex;
  std::vector<Launcher> launchers;
  std::vector<Instruction> code;
  std::map<std::string, std::size_t> labels;  // label -> index of the instruction after it
  // Filled as soon as a label is read, while labels is filled only when an instruction follows.
  // The test for duplicates therefore also catches two labels that wait for the same instruction.
  std::map<std::string, Statement> labelWhere;
  int type = 0;
  int strength = 0;
  int damage = 0;
  int flags = 0;
  // -1 means that no .class was given and the coordinates choose the class. In radius and extent,
  // -1 likewise means that the value is to be computed.
  int forcedClass = -1;
  bool group = false;
  std::int64_t radius = -1;
  std::int64_t extent[3] = {-1, -1, -1};
  std::string mainLabel, altLabel;
  Statement mainWhere, altWhere;
};

// Returns false so that a caller can report and give up in one statement.
bool Fail(Diagnostic& why, const Statement& at, const std::string& text) {
  why.file = at.file;
  why.line = at.line;
  why.text = text;
  return false;
}

// A comment is cut off first, at either sign. Commas then count as blanks, so ".point a, 1,2,3 ;
// tip" gives the five words .point, a, 1, 2 and 3, and doubled commas leave no empty word.
std::vector<std::string> Words(const std::string& raw) {
  std::string s = raw;
  for (char c : {'#', ';'}) {
    if (std::size_t p = s.find(c); p != std::string::npos) s.erase(p);
  }
  for (char& c : s) {
    if (c == ',' || c == '\t' || c == '\r') c = ' ';
  }
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

// Included statements are appended where the .include stands, so order across files is textual
// order. Each statement keeps the name and line of its own file. On failure, out may already hold
// the statements read before the error.
bool ReadStatements(const std::string& text, const std::string& name, int depth, std::vector<Statement>& out,
                    Diagnostic& why) {
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    Statement st{name, lineNo, Words(raw)};
    if (st.words.empty()) continue;
    if (st.words[0] == ".include") {
      if (st.words.size() != 2) return Fail(why, st, ".include takes one file");
      if (depth >= STATEMENT_NESTING_MAX) return Fail(why, st, "includes nest too deep");
      // The path is taken relative to the including file, not to the working directory: "tip.inc"
      // named in "a/b.s" becomes "a/tip.inc".
      const std::string path = (fs::path(name).parent_path() / st.words[1]).string();
      std::string inner, reason;
      if (!mkdata::ReadWholeFile(path, inner, &reason)) return Fail(why, st, "cannot read " + path);
      if (!ReadStatements(inner, path, depth + 1, out, why)) return false;
      continue;
    }
    out.push_back(st);
  }
  return true;
}

// The sign is removed before the name lookup, so "-SIZE" negates a .set name. Other tokens are
// read with base 0: "0x10" is 16 and "010" is 8. The digit test refuses a second sign, which
// strtoll alone would accept.
bool Number(const Source& src, const std::string& token, std::int64_t& value) {
  if (token.empty()) return false;
  bool negative = false;
  std::string t = token;
  if (t[0] == '-' || t[0] == '+') {
    negative = t[0] == '-';
    t.erase(0, 1);
  }
  if (t.empty()) return false;
  if (auto it = src.names.find(t); it != src.names.end()) {
    value = negative ? -static_cast<std::int64_t>(it->second) : it->second;
    return true;
  }
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 0);
  if (!end || *end != '\0' || !std::isdigit(static_cast<unsigned char>(t[0]))) return false;
  value = negative ? -v : v;
  return true;
}

// Built once, on the first call. Opcodes with a negative loadLength are left out, so writing one
// in a source ends as an unknown opcode.
const std::map<std::string, Op>& Mnemonics() {
  static const std::map<std::string, Op> table = [] {
    std::map<std::string, Op> m;
    for (int k = 0; k < OPCODE_COUNT; ++k) {
      if (OPS[k].loadLength >= 0) m[OPS[k].name] = static_cast<Op>(k);
    }
    return m;
  }();
  return table;
}

// Works in one pass. Numbers in directives are evaluated at once and need their .set name defined
// earlier. Operands of ordinary instructions stay as text until Encode runs after the whole parse,
// so they see the last value given to a name, even one set further down.
bool ParseSource(const std::vector<Statement>& statements, Source& src, Diagnostic& why) {
  auto need = [&](const Statement& st, std::size_t n) {
    if (st.words.size() != n + 1) {
      Fail(why, st, st.words[0] + " takes " + std::to_string(n) + " operand" + (n == 1 ? "" : "s"));
      return false;
    }
    return true;
  };
  auto num = [&](const Statement& st, std::size_t i, std::int64_t& v, std::int64_t lo, std::int64_t hi) {
    if (!Number(src, st.words[i], v)) return Fail(why, st, "not a number: " + st.words[i]);
    if (v < lo || v > hi) {
      return Fail(why, st, st.words[i] + " lies outside " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    return true;
  };
  std::vector<std::string> pendingLabels;
  // Each statement is copied because the label loop erases words from it.
  for (Statement st : statements) {
    // A label, alone or before the statement on its line.
    while (!st.words.empty() && st.words[0].size() > 1 && st.words[0].back() == ':') {
      const std::string label = st.words[0].substr(0, st.words[0].size() - 1);
      if (src.labels.count(label) || src.labelWhere.count(label)) return Fail(why, st, "label defined twice: " + label);
      src.labelWhere[label] = st;
      // The label waits until an instruction is stored. Directives in between do not take it, so a
      // label followed by .point and then doretno names the doretno.
      pendingLabels.push_back(label);
      st.words.erase(st.words.begin());
    }
    if (st.words.empty()) continue;
    const std::string& w0 = st.words[0];
    std::int64_t v = 0;
    if (w0 == ".set") {
      // Both signed and unsigned 32-bit spellings are accepted, but the value is stored signed:
      // 0xFFFFFFFF becomes -1.
      if (!need(st, 2) || !num(st, 2, v, -2147483648LL, 4294967295LL)) return false;
      src.names[st.words[1]] = static_cast<std::int32_t>(v);
    } else if (w0 == ".type") {
      if (!need(st, 1) || !num(st, 1, v, 0, 19)) return false;
      src.type = static_cast<int>(v);
    } else if (w0 == ".strength") {
      if (!need(st, 1) || !num(st, 1, v, 0, 63)) return false;
      src.strength = static_cast<int>(v);
    } else if (w0 == ".damage") {
      if (!need(st, 1) || !num(st, 1, v, 0, 255)) return false;
      src.damage = static_cast<int>(v);
    } else if (w0 == ".flags") {
      // Only bits 1 to 5 are open to the source. Bits 6 and 7 receive the draw class and bit 0 the
      // presence of launchers when the header is written.
      if (!need(st, 1) || !num(st, 1, v, 0, 0x3E)) return false;
      if (v & 1) return Fail(why, st, "flag bit 0 is computed from the launchers");
      src.flags = static_cast<int>(v);
    } else if (w0 == ".class") {
      if (!need(st, 1) || !num(st, 1, v, 0, 2)) return false;
      src.forcedClass = static_cast<int>(v);
    } else if (w0 == ".group") {
      if (!need(st, 0)) return false;
      src.group = true;
    } else if (w0 == ".radius") {
      // The header stores this in units of 16 in one word, so 65535 * 16 is the largest value that
      // can be kept without capping. The same limit holds for .extent.
      if (!need(st, 1) || !num(st, 1, v, 0, 65535 * 16)) return false;
      src.radius = v;
    } else if (w0 == ".extent") {
      if (!need(st, 3)) return false;
      for (int i = 0; i < 3; ++i) {
        if (!num(st, 1 + static_cast<std::size_t>(i), v, 0, 65535 * 16)) return false;
        src.extent[i] = v;
      }
    } else if (w0 == ".main" || w0 == ".alternative") {
      if (!need(st, 1)) return false;
      (w0 == ".main" ? src.mainLabel : src.altLabel) = st.words[1];
      (w0 == ".main" ? src.mainWhere : src.altWhere) = st;
    } else if (w0 == ".point") {
      if (!need(st, 4)) return false;
      Point p;
      p.name = st.words[1];
      if (src.pointIndex.count(p.name)) return Fail(why, st, "point defined twice: " + p.name);
      for (int i = 0; i < 3; ++i) {
        if (!num(st, 2 + static_cast<std::size_t>(i), v, -32768LL * 16, 32767LL * 16)) return false;
        p.xyz[i] = static_cast<std::int32_t>(v);
      }
      src.pointIndex[p.name] = static_cast<int>(src.points.size());
      src.points.push_back(p);
    } else if (w0 == ".launcher") {
      if (!need(st, 4)) return false;
      Launcher l;
      l.file = st.file;
      l.line = st.line;
      if (st.words[1] == "contact")
        l.kind = 0x30;
      else if (st.words[1] == "emitter")
        l.kind = 0x40;
      else if (num(st, 1, v, 0, 255))
        l.kind = static_cast<int>(v);
      else
        return false;
      for (int i = 0; i < 3; ++i) {
        if (!num(st, 2 + static_cast<std::size_t>(i), v, -32768LL * 16, 32767LL * 16)) return false;
        l.xyz[i] = static_cast<std::int32_t>(v);
      }
      src.launchers.push_back(l);
    } else if (w0 == "paint") {
      // paint BYTE SHADE C0 .. C7: the colour of what follows chosen by an
      // animation byte (0 to 7): a doifcaseno over eight dosetcolour256no,
      // each going on after the last.
      if (!need(st, 10) || !num(st, 1, v, 0, ANIMBYTES_COUNT - 1) || !num(st, 2, v, 0, 255)) return false;
      for (std::size_t k = 0; k < 8; ++k) {
        if (!num(st, 3 + k, v, 0, 0xFFFF)) return false;
      }
      // Labels for the expansion are made unique by the current code size. Each paint adds 16
      // instructions, so no two share a base.
      const std::string base = "paint" + std::to_string(src.code.size()) + ".";
      Instruction pick;
      pick.where = st;
      pick.op = doifcaseno;
      pick.operands.push_back(st.words[1]);
      for (int k = 0; k < 8; ++k) pick.operands.push_back(base + std::to_string(k));
      // A label written before the paint must name the doifcaseno, not the first colour, so the
      // waiting labels are bound before anything is stored.
      for (const std::string& l : pendingLabels) src.labels[l] = src.code.size();
      pendingLabels.clear();
      src.code.push_back(pick);
      for (int k = 0; k < 8; ++k) {
        const std::string label = base + std::to_string(k);
        // The index is that of the colour about to be stored. For a paint at the start of the
        // code, the doifcaseno is 0, the colours are 1, 3, 5 up to 15, the jumps lie between them,
        // and the end label becomes 16.
        src.labels[label] = src.code.size();
        src.labelWhere[label] = st;
        Instruction colour;
        colour.where = st;
        colour.op = dosetcolour256no;
        colour.operands = {st.words[3 + static_cast<std::size_t>(k)], st.words[2], "255"};
        src.code.push_back(colour);
        // The eighth colour needs no jump, since it runs on into whatever follows.
        if (k < 7) {
          Instruction jump;
          jump.where = st;
          jump.op = dogotono;
          jump.operands = {base + "end"};
          src.code.push_back(jump);
        }
      }
      src.labelWhere[base + "end"] = st;
      // Left waiting like a written label, so it binds to the next instruction, which may itself
      // be the doifcaseno of another paint. With nothing after it, it resolves to the end of the
      // shape, where the checker refuses the jumps.
      pendingLabels.push_back(base + "end");
    } else if (w0 == ".byte" || w0 == "points" || Mnemonics().count(w0)) {
      Instruction ins;
      ins.where = st;
      ins.raw = w0 == ".byte";
      ins.allPoints = w0 == "points";
      if (!ins.raw && !ins.allPoints) ins.op = Mnemonics().at(w0);
      ins.operands.assign(st.words.begin() + 1, st.words.end());
      // A .byte line counts as one instruction for labels, however many bytes it holds.
      for (const std::string& l : pendingLabels) src.labels[l] = src.code.size();
      pendingLabels.clear();
      src.code.push_back(ins);
    } else if (w0[0] == '.') {
      return Fail(why, st, "unknown directive " + w0);
    } else {
      return Fail(why, st, "unknown opcode " + w0);
    }
  }
  // Labels after the last instruction get the index one past the end, which labelAt turns into the
  // length of the shape.
  for (const std::string& l : pendingLabels) src.labels[l] = src.code.size();
  return true;
}

// Which operands of an instruction are coordinates (scaled by the draw class).
bool IsCoordinate(Op op, int charIndex, bool inTail, int tailIndex) {
  // charIndex counts the layout letters outside the brackets from 0, and tailIndex counts the
  // letters within one tail entry. Anything returned as true here takes part in the choice of draw
  // class and is scaled, so an opcode whose layout changes needs its positions changed here too.
  switch (op) {
    case dopointno:
      return !inTail && charIndex >= 1 && charIndex <= 3;
    case dopoint2xno:
      return !inTail && charIndex >= 2 && charIndex <= 4;
    case donpointsno:
      return inTail;
    case donpoint2xno:
      return inTail && tailIndex >= 1;
    case dontpointsno:
      return inTail ? tailIndex <= 2 : (charIndex >= 2 && charIndex <= 4);
    case doisphereno:
    case doosphereno:
      return !inTail && charIndex == 1;
    default:
      return false;
  }
}

// These letters take no operand from the source. Encode fills them itself: n with the opcode byte
// of doimagemapno, the others with 0.
bool Automatic(char c) { return c == 'x' || c == 'e' || c == 'n' || c == '0'; }
// Letters that hold the number of tail entries. Encode computes them when the layout has a
// bracketed tail; without one they are ordinary operands.
bool TailCount(char c) { return c == 'B' || c == 'W' || c == 'C' || c == 'K'; }

// Used twice over the same code: first with collecting set, to check operands and gather
// coordinates, then with the chosen shift, to write bytes. Both passes go through Encode so that
// they agree on which operands are coordinates.
struct Emitter {
  const Source& src;
  Diagnostic& why;
  int shift = 0;
  bool collecting = false;           // only gather coordinates
  std::vector<std::int64_t> coords;  // world units met in point instructions
  std::string bytes;
  // A jump word written as 0 for now. Labels may point forward, so the real offset goes in only
  // after all instructions and launchers are emitted.
  struct Patch {
    std::size_t at;
    std::string label;
    Statement where;
  };
  std::vector<Patch> patches;

  // Writes the low byte first. Negative values come out in two's complement: Put(-2, 2) writes FE
  // FF.
  void Put(std::int64_t v, int size) {
    for (int i = 0; i < size; ++i)
      bytes.push_back(static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
  }

  // Rounds to the nearest step, with halves going away from zero, so that mirrored points stay
  // mirrored. With shift 2 the divisor is 4: 5 gives 1, 6 gives 2 and -6 gives -2.
  std::int64_t Scale(std::int64_t v) const {
    if (shift == 0) return v;
    const std::int64_t d = std::int64_t{1} << shift;
    return v >= 0 ? (v + d / 2) / d : -((-v + d / 2) / d);
  }

  // A point name wins over a .set name or number. A plain number is limited only to 16 bits here;
  // the bound on point indices is left to the checker's load walk.
  bool PointOf(const Instruction& ins, const std::string& token, int& index) {
    if (auto it = src.pointIndex.find(token); it != src.pointIndex.end()) {
      index = it->second;
      return true;
    }
    std::int64_t v = 0;
    if (!Number(src, token, v) || v < 0 || v > 0xFFFF) {
      return Fail(why, ins.where, "not a point: " + token);
    }
    index = static_cast<int>(v);
    return true;
  }

  // Matches the operands against the opcode's layout string, in which each letter is one operand
  // and a bracketed group repeats per entry. The operand count is settled first, so the writing
  // loop can take tokens in order without running out.
  bool Encode(const Instruction& ins) {
    const Statement& at = ins.where;
    // Raw bytes are not matched to any layout. They become instructions only when the checker's
    // load walk decodes them along with the rest.
    if (ins.raw) {
      for (const std::string& t : ins.operands) {
        std::int64_t v = 0;
        if (!Number(src, t, v) || v < 0 || v > 255) return Fail(why, at, "not a byte: " + t);
        if (!collecting) Put(v, 1);
      }
      return true;
    }
    std::vector<std::string> operands = ins.operands;
    Op op = ins.op;
    if (ins.allPoints) {
      if (src.points.empty()) return Fail(why, at, "points without named points");
      // Turned into a donpointsno from index 0, so the indices it fills agree with pointIndex. The
      // coordinates are passed as text in order to take the normal path through gathering and
      // scaling. Two points give the operand 0 and six coordinates.
      op = donpointsno;
      operands = {"0"};
      for (const Point& p : src.points) {
        for (std::int32_t c : p.xyz) operands.push_back(std::to_string(c));
      }
    }
    const OpInfo& info = OPS[op];
    // An opcode without a layout gets one x per byte of its load length. Those letters are
    // automatic, so it accepts no operands and is padded with zeros.
    const std::string layout = *info.layout ? info.layout : std::string(static_cast<std::size_t>(info.loadLength), 'x');
    // The tail's entries: what is left once the fixed operands are taken.
    const std::size_t open = layout.find('('), close = layout.find(')');
    int fixedTokens = 0, entryTokens = 0;
    bool countedTail = false;
    for (std::size_t i = 0; i < layout.size(); ++i) {
      const char c = layout[i];
      if (c == '(' || c == ')' || Automatic(c)) continue;
      const bool inTail = open != std::string::npos && i > open && i < close;
      // The count is derived from the operands, never written by the user, so it adds nothing to
      // either token total.
      if (TailCount(c) && open != std::string::npos) {
        countedTail = true;
        continue;
      }
      (inTail ? entryTokens : fixedTokens)++;
    }
    std::int64_t entries = 0;
    if (countedTail) {
      // With one fixed operand and three per entry, seven operands leave 6, which makes two
      // entries. Eight leave 7, which does not divide by 3, and the statement is refused.
      const std::int64_t rest = static_cast<std::int64_t>(operands.size()) - fixedTokens;
      if (rest < 0 || entryTokens == 0 || rest % entryTokens != 0) {
        return Fail(why, at,
                    std::string(info.name) + " takes " + std::to_string(fixedTokens) + " operands and entries of " +
                        std::to_string(entryTokens));
      }
      entries = rest / entryTokens;
    } else if (static_cast<int>(operands.size()) != fixedTokens) {
      return Fail(why, at, std::string(info.name) + " takes " + std::to_string(fixedTokens) + " operands");
    }
    if (!collecting) Put(OpByte(op), 1);
    std::size_t token = 0;
    // Reference state for the relative operands, fresh for each instruction: o counts from
    // firstPoint or lastPoint, s from runningRef. It is set as letters are met, so the order of
    // the layout matters.
    int lastPoint = -1, firstPoint = -1;
    std::int64_t runningRef = 0;
    auto emitChar = [&](char c, int charIndex, bool inTail, int tailIndex, std::int64_t entry) -> bool {
      const int size = OperandSize(c);
      std::int64_t v = 0;
      if (Automatic(c)) {
        v = c == 'n' ? OpByte(doimagemapno) : 0;
        if (!collecting) Put(v, size);
        return true;
      }
      if (TailCount(c) && countedTail) {
        // C stores one more than the number of entries: three entries write 4. The other count
        // letters store the number itself.
        v = c == 'C' ? entries + 1 : entries;
        if (v > (size == 1 ? 255 : 65535)) return Fail(why, at, "too many entries");
        if (!collecting) Put(v, size);
        return true;
      }
      const std::string& t = operands[token++];
      int index = 0;
      switch (c) {
        case 'r':
        case 'p':
        case 'q':
          if (!PointOf(ins, t, index)) return false;
          lastPoint = index;
          if (firstPoint < 0) firstPoint = index;
          // r holds the index times 16 and p and q the plain index: point 5 is 80 or 5. runningRef
          // is kept in the times-16 form for all three, because s is a difference of such values.
          v = c == 'r' ? 16 * index : index;
          runningRef = 16 * index;
          break;
        case 'o': {
          if (src.pointIndex.count(t)) {
            // In a point run, entry e stands for point firstPoint + e, and the offset is taken
            // from that one. With firstPoint 10, entry 2 and a name for point 4, it is 16 * (4 -
            // 12) = -128. Outside a run the last point met is the base.
            const int base = info.pointRun ? firstPoint + static_cast<int>(entry) : lastPoint;
            v = 16 * (src.pointIndex.at(t) - base);
          } else {
            if (!Number(src, t, v)) return Fail(why, at, "not a point offset: " + t);
            // A plain number is already a distance in points, so 3 becomes 48.
            v *= 16;
          }
          break;
        }
        case 's':
          if (!PointOf(ins, t, index)) return false;
          // Must fit a signed byte, which allows steps of -8 to +7 points. From point 20, point 27
          // gives 112 and is accepted; point 28 gives 128 and is refused. The reference then moves
          // on, so a chain can go further than one step.
          v = 16 * index - runningRef;
          if (v < -128 || v > 127) return Fail(why, at, "point " + t + " lies too far from the one before");
          runningRef = 16 * index;
          break;
        case 'j':
        case 'k':
          // Of the two jump letters, only k may go without a label; 0 or - leaves the word at zero
          // and records no patch.
          if (c == 'k' && (t == "0" || t == "-")) {
            v = 0;
            break;
          }
          // All labels are known by now because parsing is complete, so a forward reference is
          // found as readily as a backward one and both passes report a wrong name.
          if (!src.labels.count(t)) return Fail(why, at, "unknown label " + t);
          if (!collecting) patches.push_back({bytes.size(), t, at});
          v = 0;
          break;
        default: {
          if (!Number(src, t, v)) return Fail(why, at, "not a number: " + t);
          if (IsCoordinate(op, charIndex, inTail, tailIndex)) {
            // Gathered before the draw class is known: they are scaled when emitted.
            if (collecting) {
              coords.push_back(v);
              // Returns before the range test, since a coordinate too large for its operand now
              // may fit once it is scaled.
              return true;
            }
            v = Scale(v);
          }
          // Accepts the signed and the unsigned reading of each size. In a word, -1 and 65535 both
          // pass and write the same two bytes.
          const std::int64_t lo = size == 4 ? -2147483648LL : (size == 2 ? -32768 : -128);
          const std::int64_t hi = size == 4 ? 4294967295LL : (size == 2 ? 65535 : 255);
          if (v < lo || v > hi) return Fail(why, at, t + " does not fit its operand");
          break;
        }
      }
      if (!collecting) Put(v, size);
      return true;
    };
    int charIndex = 0;
    for (std::size_t i = 0; i < layout.size(); ++i) {
      const char c = layout[i];
      if (c == '(') {
        for (std::int64_t e = 0; e < entries; ++e) {
          int tailIndex = 0;
          for (std::size_t k = open + 1; k < close; ++k, ++tailIndex) {
            if (!emitChar(layout[k], charIndex, true, tailIndex, e)) return false;
          }
        }
        // Moves to the closing bracket, and the loop's own step passes it, so letters after the
        // tail are still handled as fixed ones.
        i = close;
        continue;
      }
      if (!emitChar(c, charIndex++, false, 0, 0)) return false;
    }
    return true;
  }
};

// Rounds up, so a stored bound does not fall below the real one: 16 gives 1 and 17 gives 2.
std::int64_t Units16(std::int64_t v) { return (v + 15) / 16; }
std::int64_t Abs64(std::int64_t v) { return v < 0 ? -v : v; }

}  // namespace

// The steps depend on each other: the draw class needs all coordinates, emitting needs the class,
// patches need the final offsets, and the header needs all of these. A failure before out is reset
// leaves the caller's value as it was; a later one leaves it partly filled, with bytes not yet
// assigned.
bool AssembleText(const std::string& text, const std::string& name, Assembled& out, Diagnostic& why) {
  std::vector<Statement> statements;
  if (!ReadStatements(text, name, 0, statements, why)) return false;
  Source src;
  if (!ParseSource(statements, src, why)) return false;
  const Statement top{name, 1, {}};
  if (src.code.empty()) return Fail(why, top, "no instructions");

  // The coordinates decide the draw class.
  Emitter gather{src, why, 0, true, {}, {}, {}};
  // Operand errors already surface in this pass, before any output is touched.
  for (const Instruction& ins : src.code) {
    if (!gather.Encode(ins)) return false;
  }
  std::int64_t far = 0, radius2 = 0;
  std::int64_t ext[3] = {0, 0, 0};
  // Named points raise all three measures: the farthest single coordinate, the extent on each axis
  // and the squared distance from the origin.
  auto meet = [&](const std::int32_t xyz[3]) {
    std::int64_t r2 = 0;
    for (int i = 0; i < 3; ++i) {
      const std::int64_t a = Abs64(xyz[i]);
      far = std::max(far, a);
      ext[i] = std::max(ext[i], a);
      r2 += a * a;
    }
    radius2 = std::max(radius2, r2);
  };
  for (const Point& p : src.points) meet(p.xyz);
  // Launchers and the coordinates written directly in instructions count only towards the draw
  // class. They must fit their operands once scaled, but they do not enlarge the radius or the
  // extent.
  for (const Launcher& l : src.launchers) {
    for (std::int32_t c : l.xyz) far = std::max<std::int64_t>(far, Abs64(c));
  }
  for (std::int64_t c : gather.coords) far = std::max(far, Abs64(c));
  // The smallest class that reaches is chosen, as it rounds least. The reaches are 32767, 131068
  // and 524272: a coordinate of 40000 needs class 1, whose divisor of 4 stores it as 10000.
  int drawClass = 0;
  while (drawClass < 2 && far > (std::int64_t{32767} << (2 * drawClass))) ++drawClass;
  // A coarser class than needed may be forced, but not a finer one, because the coordinates would
  // overflow.
  if (src.forcedClass >= 0) {
    if (src.forcedClass < drawClass)
      return Fail(why, top, "the coordinates do not fit draw class " + std::to_string(src.forcedClass));
    drawClass = src.forcedClass;
  }
  if (far > (std::int64_t{32767} << 4)) return Fail(why, top, "coordinates beyond the reach of draw class 2");

  // A group's coordinates are written unscaled, whatever class the distances gave; its header
  // carries 3 in place of a class.
  Emitter emit{src, why, src.group ? 0 : 2 * drawClass, false, {}, {}, {}};
  // The header's space is reserved first, so that the size of bytes is each instruction's final
  // offset.
  emit.bytes.assign(CODE_AT, '\0');
  std::vector<std::int32_t> starts;
  out = Assembled{};
  out.file = name;
  out.type = src.type;
  out.group = src.group;
  for (const Instruction& ins : src.code) {
    // Must gain exactly one entry per item of src.code, before encoding it, because labels are
    // indices into this list.
    starts.push_back(static_cast<std::int32_t>(emit.bytes.size()));
    out.lines.push_back({starts.back(), ins.where.file, ins.where.line});
    if (!emit.Encode(ins)) return false;
  }
  // 0 can stand for no launchers because the code begins at 22. The list goes after all
  // instructions and is closed by its own doretno.
  std::int32_t launcherAt = 0;
  if (!src.launchers.empty()) {
    if (src.group) return Fail(why, top, "a group shape launches through its members");
    launcherAt = static_cast<std::int32_t>(emit.bytes.size());
    for (const Launcher& l : src.launchers) {
      out.lines.push_back({static_cast<std::int32_t>(emit.bytes.size()), l.file, l.line});
      out.launcherKinds.push_back(l.kind);
      out.launcherLines.push_back(l.line);
      emit.Put(OpByte(dolauncherno), 1);
      emit.Put(l.kind, 1);
      for (std::int32_t c : l.xyz) emit.Put(emit.Scale(c), 2);
    }
    // The closing doretno has no source line of its own, so errors on it are reported at the last
    // launcher.
    out.lines.push_back(
        {static_cast<std::int32_t>(emit.bytes.size()), src.launchers.back().file, src.launchers.back().line});
    emit.Put(OpByte(doretno), 1);
  }
  // The length and the jump targets are 16-bit words. The test comes before patching so that no
  // target is cut short.
  if (emit.bytes.size() > 65535) return Fail(why, top, "the shape is longer than 65535 bytes");
  auto labelAt = [&](const std::string& label) -> std::int32_t {
    const std::size_t i = src.labels.at(label);
    return i < starts.size() ? starts[i] : static_cast<std::int32_t>(emit.bytes.size());
  };
  for (const Emitter::Patch& p : emit.patches) {
    const std::int32_t target = labelAt(p.label);
    emit.bytes[p.at] = static_cast<char>(target & 0xFF);
    emit.bytes[p.at + 1] = static_cast<char>(target >> 8);
  }
  std::int32_t mainAt = starts.front(), altAt = -1;
  if (!src.mainLabel.empty()) {
    if (!src.labels.count(src.mainLabel)) return Fail(why, src.mainWhere, "unknown label " + src.mainLabel);
    mainAt = labelAt(src.mainLabel);
  }
  // Without .alternative, both header entries lead to the same program.
  altAt = mainAt;
  if (!src.altLabel.empty()) {
    if (!src.labels.count(src.altLabel)) return Fail(why, src.altWhere, "unknown label " + src.altLabel);
    altAt = labelAt(src.altLabel);
  }

  // Bounds in units of 16: a group takes its members' offsets unless told.
  if (src.group) {
    for (const Instruction& ins : src.code) {
      // Only members with all five operands count, and only the offset in operands 1 to 3 is used.
      // The size of the member shape itself is not added, so .radius and .extent are the way to
      // cover it. The draw class is settled by now and no longer changes.
      if (ins.op != dogroupno || ins.operands.size() != 5) continue;
      std::int32_t xyz[3];
      for (int i = 0; i < 3; ++i) {
        std::int64_t v = 0;
        Number(src, ins.operands[1 + static_cast<std::size_t>(i)], v);
        xyz[i] = static_cast<std::int32_t>(v);
      }
      meet(xyz);
    }
  }
  // A given .radius replaces the computed one. Otherwise a farthest point of (30, 40, 0) gives the
  // root of 2500, which is 50, and the header stores 50 / 16 rounded up, that is 4.
  std::int64_t radius =
      src.radius >= 0 ? src.radius : static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(radius2))));
  for (int i = 0; i < 3; ++i) {
    if (src.extent[i] >= 0) ext[i] = src.extent[i];
  }
  auto put16 = [&](int at, std::int64_t v) {
    emit.bytes[static_cast<std::size_t>(at)] = static_cast<char>(v & 0xFF);
    emit.bytes[static_cast<std::size_t>(at) + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  const std::int64_t length = static_cast<std::int64_t>(emit.bytes.size());
  put16(0, length);
  // The class sits in bits 6 and 7, and bit 0 tells that launchers exist. Class 1 with a launcher
  // and no other flags gives 0x41.
  const int flags = ((src.group ? 3 : drawClass) << 6) | src.flags | (src.launchers.empty() ? 0 : 1);
  emit.bytes[HEADER_AT + 1] = static_cast<char>(flags);
  auto capped = [](std::int64_t v) { return std::min<std::int64_t>(Units16(v), 65535); };
  put16(HEADER_AT + 2, capped(radius));
  // Relative to the header like the two program offsets below, with 0 kept for no launchers.
  put16(HEADER_AT + 4, launcherAt ? launcherAt - HEADER_AT : 0);
  put16(HEADER_AT + 6, src.group ? 0 : src.type);
  put16(HEADER_AT + 8, capped(ext[0]));
  put16(HEADER_AT + 10, capped(ext[1]));
  put16(HEADER_AT + 12, capped(ext[2]));
  put16(HEADER_AT + 14, mainAt - HEADER_AT);
  put16(HEADER_AT + 16, altAt - HEADER_AT);
  // Damage takes the high byte and strength the low one: damage 2 with strength 10 gives 522. The
  // ranges enforced in ParseSource keep them apart.
  put16(HEADER_AT + 18, (src.damage << 8) | src.strength);
  out.bytes = emit.bytes;
  return true;
}

bool Assemble(const std::string& path, Assembled& out, Diagnostic& why) {
  std::string text, reason;
  if (!mkdata::ReadWholeFile(path, text, &reason)) {
    why = {path, 0, reason};
    return false;
  }
  return AssembleText(text, path, out, why);
}

// ---------------------------------------------------------------------------
// The checker.

namespace {

// Works on the finished bytes, so it judges .byte data like any other code. LoadWalk must run
// first: it marks in starts, one flag per byte, where instructions begin, and all later walks test
// their targets against those marks.
struct Checker {
  const Assembled& shape;
  const std::set<int>& known;
  Diagnostic& why;
  const std::uint8_t* b = nullptr;
  std::int32_t length = 0;
  std::vector<std::uint8_t> starts;

  // On equal offsets the later line wins, so a statement that produced no bytes does not take the
  // blame for the next one.
  bool At(std::int32_t offset, const std::string& text) {
    // The statement whose bytes hold the offset.
    SourceLine best{0, shape.file, 0};
    for (const SourceLine& l : shape.lines) {
      if (l.offset <= offset && l.offset >= best.offset) best = l;
    }
    why = {best.file, best.line, text};
    return false;
  }

  // Does no bounds check; both bytes must lie within the shape. The walks rely on LoadWalk having
  // found each instruction complete.
  std::int32_t Word(std::int32_t at) const { return b[at] | (b[at + 1] << 8); }

  bool IsStart(std::int32_t at) const { return at >= CODE_AT && at < length && starts[static_cast<std::size_t>(at)]; }

  // The load walk: every instruction from the first to the length word.
  bool LoadWalk() {
    std::int32_t at = CODE_AT;
    while (at < length) {
      // The opcode number is in the upper seven bits; the lowest bit is ignored here.
      const int k = b[at] >> 1;
      if (k == 0 || k >= OPCODE_COUNT || k == dummyentry) return At(at, "unknown opcode byte " + std::to_string(b[at]));
      const Op op = static_cast<Op>(k);
      const OpInfo& info = OPS[op];
      starts[static_cast<std::size_t>(at)] = 1;
      std::string problem;
      const std::int32_t operandAt = at + 1;
      OperandWalk w = WalkOperands(op, b + operandAt, length - operandAt, [&](const Operand& o) {
        // Only the first problem of an instruction is kept, and the walk over its operands
        // continues without effect.
        if (!problem.empty()) return;
        if (o.point == -2)
          problem = "a point reference before point 0";
        else if (o.point >= POINT_COUNT)
          problem = "point index " + std::to_string(o.point) + " is 300 or more";
        else if (o.kind == 'm') {
          // The word is read as signed, so 0xFFFF means image map -1 and the limit applies in both
          // directions.
          const int v = static_cast<std::int16_t>(o.value);
          if (v > IMAGEMAP_MAX || v < -IMAGEMAP_MAX) problem = "image map " + std::to_string(v) + " beyond 511";
        } else if (o.kind == 'S' && (o.value < 1 || o.value > MEMBER_SHAPE_MAX)) {
          problem = "member shape " + std::to_string(o.value) + " outside 1 to 1022";
        } else if (o.kind == 'S' && !known.empty() && !known.count(o.value)) {
          problem = "unknown member shape " + std::to_string(o.value);
        } else if (o.kind == 'a' && o.value >= ANIMBYTES_COUNT) {
          problem = "animation byte " + std::to_string(o.value) + " beyond 26";
        }
      });
      if (!problem.empty()) return At(at, problem);
      if (w.length < 0) return At(at, std::string(info.name) + " runs past the end of the shape");
      if (w.error) {
        if (op == doswitchno || op == doifcaseno) return At(at, std::string(info.name) + " with n = 0");
        return At(at, std::string(info.name) + ": " + w.error);
      }
      // A run from index 298 may hold two points, ending at 299; a third would make 301, above the
      // 300 allowed.
      if (info.pointRun && w.firstPoint >= 0 && w.firstPoint + w.count > POINT_COUNT) {
        return At(at, "points run past index 299");
      }
      const bool polygon = op == dopolygonno || op == doquikpolyno || op == dosmoothpolyno ||
                           op == doquiksmoothpolyno || op == dorelpolyno || op == dosmthrelpolyno ||
                           op == doquikrelpolyno || op == dodrawnipolyno || op == dodrawnrpolyno;
      if (polygon && w.count > POLYGON_VERTICES_MAX) {
        return At(at, "a polygon of " + std::to_string(w.count) + " vertices (at most 32)");
      }
      at = operandAt + w.length;
    }
    return true;
  }

  // The target of jump word `wordAt` of the instruction at `at`.
  bool Target(std::int32_t at, std::int32_t wordAt, bool call, std::int32_t& target) {
    target = Word(wordAt);
    if (!IsStart(target)) return At(at, "a jump to offset " + std::to_string(target) + ", which is no instruction");
    // Jumps must go strictly forward, even a jump to itself being refused, so a chain of jumps
    // cannot loop. Calls may go back to shared code.
    if (!call && target <= at) return At(at, "a jump backward");
    return true;
  }

  // The draw walk: every branch from both programs, with what each handler reads.
  bool DrawWalk(std::int32_t entry) {
    // Each offset is walked once per program. This ends the walk when branches meet again or when
    // a call leads back to code already covered.
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(length), 0);
    std::vector<std::int32_t> pending{entry};
    while (!pending.empty()) {
      std::int32_t at = pending.back();
      pending.pop_back();
      // Keeps the instruction that led here, so that a bad landing is reported at its cause and
      // not at the landing place.
      std::int32_t previous = at;
      for (;;) {
        if (at >= length) return At(previous, "the draw walk runs past the end of the shape");
        if (seen[static_cast<std::size_t>(at)]) break;
        seen[static_cast<std::size_t>(at)] = 1;
        if (!IsStart(at)) {
          return At(previous, "the walks disagree: the draw walk reaches offset " + std::to_string(at) +
                                  " inside an instruction");
        }
        previous = at;
        const Op op = static_cast<Op>(b[at] >> 1);
        const OpInfo& info = OPS[op];
        const std::int32_t operandAt = at + 1;
        const OperandWalk w = WalkOperands(op, b + operandAt, length - operandAt, [](const Operand&) {});
        const std::int32_t next = operandAt + w.length;
        std::int32_t target = 0;
        bool stop = false;
        switch (info.draw) {
          case Draw::Invalid:
          case Draw::Fatal:
            return At(at, std::string("opcode ") + info.name + " ends the program when it is drawn");
          case Draw::Ret:
            stop = true;
            break;
          case Draw::Step:
          case Draw::Nop:
            // A no-op's load operand is doimagemapno, itself a no-op: both walks meet after it.
            at = next;
            break;
          case Draw::Call:
            if (!Target(at, operandAt, true, target)) return false;
            // The called code is queued and the walk goes on after the call, so both are covered
            // without tracking a return stack.
            pending.push_back(target);
            at = next;
            break;
          case Draw::Goto:
            if (!Target(at, operandAt, false, target)) return false;
            at = target;
            break;
          case Draw::IfCross:
            if (!Target(at, operandAt + 6, false, target)) return false;
            pending.push_back(target);
            at = next;
            break;
          case Draw::DrawBetween:
            if (!Target(at, operandAt, false, target)) return false;
            pending.push_back(target);
            at = next;
            break;
          case Draw::BitsOff:
            for (std::int32_t word : {operandAt + 1, operandAt + 3}) {
              // A zero word means no jump for that case, and the walk simply continues with the
              // next instruction.
              if (Word(word) == 0) continue;
              if (!Target(at, word, false, target)) return false;
              pending.push_back(target);
            }
            at = next;
            break;
          case Draw::Switch:
            // The landing place comes from the count word alone: a doswitchno at 30 with n = 3 has
            // its operands at 31 and lands on 37, which must be the start of an instruction.
            target = operandAt + 2 * Word(operandAt);
            if (!IsStart(target))
              return At(at, "doswitchno lands on offset " + std::to_string(target) + ", which is no instruction");
            at = target;
            break;
          case Draw::IfCase:
            for (int i = 0; i < b[operandAt + 2]; ++i) {
              if (!Target(at, operandAt + 3 + 2 * i, false, target)) return false;
              pending.push_back(target);
            }
            // Nothing falls through a doifcaseno: the walk continues only at its listed targets.
            // This is why LoadWalk must refuse n = 0.
            stop = true;
            break;
          case Draw::NSubs:
            for (int i = 0; i < Word(operandAt); ++i) {
              // These are calls, so backward targets are allowed, and the walk resumes after the
              // whole list.
              if (!Target(at, operandAt + 2 + 2 * i, true, target)) return false;
              pending.push_back(target);
            }
            at = next;
            break;
        }
        if (stop) break;
      }
    }
    return true;
  }

  // A group's program: levels, members, doretno.
  bool GroupWalk(std::int32_t entry) {
    std::int32_t at = entry;
    bool firstLevel = true;
    std::int32_t firstMemberTarget = -1;
    // A level is 11 bytes: the opcode, a jump word at 1 and a 32-bit low depth at 3, followed by
    // four more bytes. Zero or more levels may come before the members.
    while (at < length && (b[at] >> 1) == drawbetween) {
      const std::int32_t low = static_cast<std::int32_t>(b[at + 3] | (b[at + 4] << 8) | (b[at + 5] << 16) |
                                                         (static_cast<std::uint32_t>(b[at + 6]) << 24));
      std::int32_t target = 0;
      if (!Target(at, at + 1, false, target)) return false;
      if ((b[target] >> 1) != dogroupno) return At(at, "a level that does not jump to a member");
      if (firstLevel) {
        if (low > 0) return At(at, "the first level must begin at a depth of 0 or less");
        firstMemberTarget = target;
        firstLevel = false;
      }
      at += 11;
    }
    if (at >= length || (b[at] >> 1) != dogroupno) return At(at, "a group shape lists no member");
    // The levels are followed directly by the members, so the first level's target has to be the
    // offset reached here. Without levels the variable is still -1 and nothing is compared.
    if (firstMemberTarget >= 0 && firstMemberTarget != at)
      return At(entry, "the first level must jump to the first member");
    while (at < length && (b[at] >> 1) == dogroupno) at += 14;
    if (at >= length || (b[at] >> 1) != doretno)
      return At(at < length ? at : length - 1, "a group's members must end with doretno");
    return true;
  }

  bool Launchers() {
    const std::vector<int>& kinds = shape.launcherKinds;
    // Sets the place and clears the text, which the caller must fill in afterwards. The index must
    // be that of an existing launcher.
    auto line = [&](std::size_t i) {
      why = {shape.file, shape.launcherLines[i], ""};
      return false;
    };
    for (std::size_t i = LAUNCHER_STORES_CHECKED; i < kinds.size(); ++i) {
      if (kinds[i] != 0x30 && kinds[i] != 0x40) {
        line(i);
        why.text = "a fifth weapon launcher: past the fourth only contact points and emitters";
        return false;
      }
    }
    // Counts the first four launchers at most; the loop above has already limited what may follow
    // them.
    const std::size_t filled = std::min<std::size_t>(kinds.size(), LAUNCHER_STORES_CHECKED);
    if (shape.type == 10 && filled != 1 && !kinds.empty()) {
      line(0);
      why.text = "a shape of type 10 takes exactly one launcher";
      return false;
    }
    if (shape.type == 10 && kinds.empty()) {
      why = {shape.file, 1, "a shape of type 10 takes exactly one launcher"};
      return false;
    }
    if ((shape.type == 13 || shape.type == 14) && filled > 2) {
      line(2);
      why.text = "a shape of type " + std::to_string(shape.type) + " takes at most two launchers";
      return false;
    }
    return true;
  }
  static constexpr std::size_t LAUNCHER_STORES_CHECKED = 4;
};

}  // namespace

// The size is tested before the length word is read, and LoadWalk runs before anything that uses
// starts. A group is then followed through its main program only; other shapes are walked from
// both entries.
bool CheckShape(const Assembled& shape, const std::set<int>& knownShapes, Diagnostic& why) {
  Checker c{shape, knownShapes, why, nullptr, 0, {}};
  c.b = reinterpret_cast<const std::uint8_t*>(shape.bytes.data());
  c.length = static_cast<std::int32_t>(shape.bytes.size());
  if (c.length < CODE_AT || c.Word(0) != c.length) {
    why = {shape.file, 1, "the length word does not match the shape"};
    return false;
  }
  c.starts.assign(static_cast<std::size_t>(c.length), 0);
  if (!c.LoadWalk()) return false;
  const std::int32_t mainAt = HEADER_AT + c.Word(HEADER_AT + 14);
  const std::int32_t altAt = HEADER_AT + c.Word(HEADER_AT + 16);
  if (!c.IsStart(mainAt) || !c.IsStart(altAt)) return c.At(CODE_AT, "a program that starts inside an instruction");
  if (!c.Launchers()) return false;
  if (shape.group) return c.GroupWalk(mainAt);
  return c.DrawWalk(mainAt) && c.DrawWalk(altAt);
}

// An unreadable manifest gives an empty set, which CheckShape takes as a request not to check
// member numbers against a list.
std::set<int> ShapesOfManifest(const std::string& manifestPath) {
  std::set<int> numbers;
  mkdata::Manifest m;
  std::string why;
  if (!mkdata::ReadManifest(manifestPath, m, &why)) return numbers;
  for (const mkdata::Entry& e : m.entries) {
    // File numbers from 0x6F00 up to 0x6F00 + 1022 are shapes, so 0x6F05 is shape 5. The test on
    // the high byte keeps smaller numbers from giving a negative result.
    if (e.writer == "tool:shape" && (e.file >> 8) >= 0x6F && e.file - 0x6F00 < 1023) numbers.insert(e.file - 0x6F00);
  }
  return numbers;
}

}  // namespace mkshape
