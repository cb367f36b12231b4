// The shape instruction set: one row for each of the 112 opcode indexes.
//
// A shape instruction is an opcode byte (2 x index; the low bit is ignored)
// and its operands. Three readers walk shape programs and all take their
// knowledge from this table: the load pass of the shape table (fixed lengths,
// counted tails, relocation, wanted marks and the checks on what the file
// holds), the interpreter (what each handler reads and where it goes next) and
// the data kit's shape assembler and checker (mnemonics and operand layouts).
//
// Operand layouts, one character an operand, little-endian and unaligned:
//   x  byte not read              b  byte            w  word          d  32-bit word
//   s  signed step byte of a relative polygon (added to the running reference)
//   r  point reference word (16 x point index)      o  point reference offset word
//   p  point index word           q  point index byte
//   m  signed image-map number word (|n| at most 511)
//   a  animation-byte index word (below ANIMBYTES_COUNT)
//   S  member shape number word (1 to 1022)
//   j  jump word (stored as a file offset, relocated by the load pass)
//   k  jump word of dobitsoffno: 0 means no jump
//   e  end byte of dobitsoffno (the load pass writes doretno's opcode byte)
//   n  byte that must be doimagemapno's opcode byte (see ShapeDraw::Nop)
//   0  count word that must be 0 (the tail the load walk cannot count)
//   B  count byte, W count word, C count byte of at least 1 whose tail has c-1
//      entries, K count byte of at least 1, Z switch word of at least 1
//   (...) the tail: its operands repeated by the last count
// Opcodes with an empty layout have loadLength unread operand bytes.
// Tables laid out by hand: the formatter leaves this file alone.
// clang-format off
#ifndef SKYDUEL_H_SHAPEOPS_H
#define SKYDUEL_H_SHAPEOPS_H

#include <cstdint>

namespace shapeops {

inline constexpr int OPCODE_COUNT = 112;
inline constexpr int POINT_COUNT = 300;       // entries of the interpreter's point buffer
inline constexpr int IMAGEMAP_MAX = 511;      // image maps 0 to 511
inline constexpr int MEMBER_SHAPE_MAX = 1022;
inline constexpr int ANIMBYTES_COUNT = 27;

// Opcode indexes by name.
enum Op : std::uint8_t {
  garbage = 0, dopointno, dopolygonno, dosetlcno, dosetcolourno, dolineno, doretno, doifcrossno,
  dogosubno, doifeqno, doifneno, donopno, dogroupno, dogotono, doendno, doifflagno, domovepntno,
  dodotno, dosmallno, dotcolourno, dovdotno, dovdot4no, doquikpolyno, donoradarno, doradarno,
  donpointsno, don4cmpntsno, do4cmpntno, dosetanimno, dotextureonno, dotextureoffno,
  dosetcolour256no, doswitchno, dosetcolourallno, dopoint2xno, do4cmpt2xno, doifcaseno,
  donincpntsno, dotransparentonno, dotransparentoffno, dosphereno, dosmokedonno, dosmokedoffno,
  donormalno, dosmoothpolyno, dovectorno, dotransformlightno, doiconno, dorelpolyno,
  dodeltafieldno, doactualsetshiftno, dostackposno, dounstackposno, dousestackposno, docaptureno,
  dosetcolourhno, doquiksmoothpolyno, doreposno, dodepthcolourno, dodepthpolyno, doimagemapno,
  docreateipolyno, docreateivertno, dodrawipolyno, docopyivertno, dosmthrelpolyno,
  doquikrelpolyno, donsubsno, dovblobno, dovblob4no, dojudderpntno, donvecno, donextvecno,
  donpoint2xno, dummyentry, docallshapeno, dosmokepntno, dobitsoffno, doplumepntno, doisphereno,
  dosetaniipolyno, dodrawipolysno, domappolyno, dosetmapmapno, do3dbreakno, docylinderno,
  dontpointsno, dosetmapoffno, dosetmappingplanerno, dosetmappingtanno, dosmktrailno,
  dooffsetpntno, doicylinderno, drawbetween, docreatebumppolyno, docopybvertno, dodrawbpolyno,
  dodrawrpoly, dodrawopoly, doosphereno, dolauncherno, dodialno, docompassno, doiswitchno,
  doinclnno, donivertsno, dodrawnipolyno, docopyivert2no, dodrawnrpolyno, doflipvectorno,
  doflipnvecno, dosetglassrangeno
};
static_assert(dosetglassrangeno == OPCODE_COUNT - 1);

inline constexpr std::uint8_t OpByte(Op op) { return static_cast<std::uint8_t>(op << 1); }

// The load pass's routine for an opcode.
enum class Fixup : std::uint8_t {
  None, Polygon, SmoothPolygon, IPolyImage, BumpPolyImages, GroupMember, NPoints, NTPoints,
  NPoint2x, NVec, Jump, BitsOff, DrawBetween, IfCross, NSubs, IfCase, RelPoly, DrawNIPoly,
  NIVerts, DrawNRPoly
};

// What the draw walk does with an instruction.
enum class Draw : std::uint8_t {
  Invalid,      // no instruction (indexes 0 and 74)
  Step,         // reads its operands and goes on after them
  Nop,          // reads nothing and steps over nothing: an operand byte that the load
                // walk counts must be doimagemapno, which the draw walk then runs as a no-op
  Fatal,        // ends the program at draw time
  Ret,          // ends the program or the subroutine
  Call,         // dogosubno: runs the subroutine, goes on after its operand
  Goto,         // dogotono: forward jump
  IfCross,      // goes on, or jumps (a face turned away)
  DrawBetween,  // jumps while the depth lies in the range, else goes on
  BitsOff,      // goes on, jumps A or B, or ends at its end byte
  Switch,       // continues at operand start + 2n
  IfCase,       // jumps through one of its n words
  NSubs,        // runs n subroutines, goes on after them
};

struct OpInfo {
  const char* name;
  std::int8_t loadLength;  // fixed operand bytes of the load walk; -1: no instruction
  Fixup fixup;
  Draw draw;
  const char* layout;
  bool pointRun;           // the count gives consecutive points from the first point operand
  const char* fatalText;   // the draw walk's text for Draw::Fatal
};

inline constexpr OpInfo OPS[OPCODE_COUNT] = {
    {"garbage", -1, Fixup::None, Draw::Invalid, "", false, nullptr},
    {"dopointno", 8, Fixup::None, Draw::Step, "rwww", false, nullptr},
    {"dopolygonno", 1, Fixup::Polygon, Draw::Step, "B(r)", false, nullptr},
    {"dosetlcno", 2, Fixup::None, Draw::Step, "", false, nullptr},
    {"dosetcolourno", 4, Fixup::None, Draw::Step, "am", false, nullptr},
    {"dolineno", 4, Fixup::None, Draw::Step, "rr", false, nullptr},
    {"doretno", 0, Fixup::None, Draw::Ret, "", false, nullptr},
    {"doifcrossno", 8, Fixup::IfCross, Draw::IfCross, "rrrj", false, nullptr},
    {"dogosubno", 2, Fixup::Jump, Draw::Call, "j", false, nullptr},
    {"doifeqno", 6, Fixup::None, Draw::Step, "", false, nullptr},
    {"doifneno", 6, Fixup::None, Draw::Step, "", false, nullptr},
    {"donopno", 1, Fixup::None, Draw::Fatal, "", false, "Not a real instruction (DONOP)\n"},
    {"dogroupno", 13, Fixup::GroupMember, Draw::Fatal, "Sdwdb", false,
     "Not a real instruction (DOGROUP)\n"},
    {"dogotono", 2, Fixup::Jump, Draw::Goto, "j", false, nullptr},
    {"doendno", 0, Fixup::None, Draw::Fatal, "", false, "Not a real instruction (DOEND)\n"},
    {"doifflagno", 4, Fixup::None, Draw::Step, "", false, nullptr},
    {"domovepntno", 6, Fixup::None, Draw::Step, "", false, nullptr},
    {"dodotno", 4, Fixup::None, Draw::Step, "rbx", false, nullptr},
    {"dosmallno", 8, Fixup::None, Draw::Step, "", false, nullptr},
    {"dotcolourno", 2, Fixup::None, Draw::Fatal, "", false, "ILLEGAL instruction - dotcolour"},
    {"dovdotno", 6, Fixup::None, Draw::Step, "", false, nullptr},
    {"dovdot4no", 6, Fixup::None, Draw::Step, "", false, nullptr},
    {"doquikpolyno", 1, Fixup::Polygon, Draw::Step, "B(r)", false, nullptr},
    {"donoradarno", 1, Fixup::None, Draw::Fatal, "", false, "Not a real instruction (DONORADAR)\n"},
    {"doradarno", 1, Fixup::None, Draw::Fatal, "", false, "Not a real instruction (DONORADAR)\n"},
    {"donpointsno", 4, Fixup::NPoints, Draw::Step, "rW(www)", true, nullptr},
    {"don4cmpntsno", 4, Fixup::None, Draw::Step, "w0", false, nullptr},
    {"do4cmpntno", 8, Fixup::None, Draw::Step, "", false, nullptr},
    {"dosetanimno", 6, Fixup::None, Draw::Step, "", false, nullptr},
    {"dotextureonno", 1, Fixup::None, Draw::Nop, "n", false, nullptr},
    {"dotextureoffno", 1, Fixup::None, Draw::Nop, "n", false, nullptr},
    {"dosetcolour256no", 4, Fixup::None, Draw::Step, "wbb", false, nullptr},
    {"doswitchno", 2, Fixup::None, Draw::Switch, "Z", false, nullptr},
    {"dosetcolourallno", 4, Fixup::None, Draw::Fatal, "", false,
     "ILLEGAL instruction - dosetcolourall"},
    {"dopoint2xno", 10, Fixup::None, Draw::Step, "rowww", false, nullptr},
    {"do4cmpt2xno", 10, Fixup::None, Draw::Step, "", false, nullptr},
    {"doifcaseno", 0, Fixup::IfCase, Draw::IfCase, "aK(j)", false, nullptr},
    {"donincpntsno", 6, Fixup::None, Draw::Step, "w0w", false, nullptr},
    {"dotransparentonno", 1, Fixup::None, Draw::Nop, "n", false, nullptr},
    {"dotransparentoffno", 1, Fixup::None, Draw::Nop, "n", false, nullptr},
    {"dosphereno", 6, Fixup::None, Draw::Step, "", false, nullptr},
    {"dosmokedonno", 0, Fixup::None, Draw::Step, "", false, nullptr},
    {"dosmokedoffno", 0, Fixup::None, Draw::Step, "", false, nullptr},
    {"donormalno", 4, Fixup::None, Draw::Step, "", false, nullptr},
    {"dosmoothpolyno", 1, Fixup::SmoothPolygon, Draw::Step, "B(r)", false, nullptr},
    {"dovectorno", 5, Fixup::None, Draw::Step, "pbbb", false, nullptr},
    {"dotransformlightno", 0, Fixup::None, Draw::Step, "", false, nullptr},
    {"doiconno", 1, Fixup::None, Draw::Fatal, "", false, "Not a real instruction (DOICON)\n"},
    {"dorelpolyno", 3, Fixup::RelPoly, Draw::Step, "Cr(s)", false, nullptr},
    {"dodeltafieldno", 0, Fixup::None, Draw::Fatal, "", false,
     "Not a real instruction (DODELTAFIELD)\n"},
    {"doactualsetshiftno", 0, Fixup::None, Draw::Fatal, "", false,
     "Not a real instruction (DOACTUALSETSHIFT)\n"},
    {"dostackposno", 0, Fixup::None, Draw::Fatal, "", false, "Not a real instruction (DOSTACKPOS)\n"},
    {"dounstackposno", 0, Fixup::None, Draw::Fatal, "", false,
     "Not a real instruction (DOUNSTACKPOS)\n"},
    {"dousestackposno", 0, Fixup::None, Draw::Fatal, "", false,
     "Not a real instruction (DOUSESTACKPOS)\n"},
    {"docaptureno", 2, Fixup::None, Draw::Step, "", false, nullptr},
    {"dosetcolourhno", 2, Fixup::None, Draw::Fatal, "", false, "ILLEGAL instruction - dosetcolourh"},
    {"doquiksmoothpolyno", 1, Fixup::SmoothPolygon, Draw::Step, "B(r)", false, nullptr},
    {"doreposno", 0, Fixup::None, Draw::Fatal, "", false, "Not a real instruction (DOREPOS)\n"},
    {"dodepthcolourno", 0, Fixup::None, Draw::Fatal, "", false,
     "Not a real instruction (DODEPTHCOLOUR)\n"},
    {"dodepthpolyno", 0, Fixup::None, Draw::Fatal, "", false,
     "Not a real instruction (DODEPTHPOLY)\n"},
    {"doimagemapno", 0, Fixup::None, Draw::Nop, "", false, nullptr},
    {"docreateipolyno", 2, Fixup::IPolyImage, Draw::Step, "m", false, nullptr},
    {"docreateivertno", 10, Fixup::None, Draw::Step, "", false, nullptr},
    {"dodrawipolyno", 0, Fixup::None, Draw::Step, "", false, nullptr},
    {"docopyivertno", 6, Fixup::None, Draw::Step, "pww", false, nullptr},
    {"dosmthrelpolyno", 3, Fixup::RelPoly, Draw::Step, "Cr(s)", false, nullptr},
    {"doquikrelpolyno", 3, Fixup::RelPoly, Draw::Step, "Cr(s)", false, nullptr},
    {"donsubsno", 0, Fixup::NSubs, Draw::NSubs, "W(j)", false, nullptr},
    {"dovblobno", 8, Fixup::None, Draw::Step, "", false, nullptr},
    {"dovblob4no", 8, Fixup::None, Draw::Step, "", false, nullptr},
    {"dojudderpntno", 6, Fixup::None, Draw::Step, "", false, nullptr},
    {"donvecno", 4, Fixup::NVec, Draw::Step, "pW(bbb)", true, nullptr},
    {"donextvecno", 3, Fixup::None, Draw::Fatal, "", false, "Not a real instruction (DONEXTVEC)\n"},
    {"donpoint2xno", 4, Fixup::NPoint2x, Draw::Step, "rW(owww)", true, nullptr},
    {"dummyentry", -1, Fixup::None, Draw::Invalid, "", false, nullptr},
    {"docallshapeno", 2, Fixup::None, Draw::Step, "", false, nullptr},
    {"dosmokepntno", 8, Fixup::None, Draw::Step, "", false, nullptr},
    {"dobitsoffno", 6, Fixup::BitsOff, Draw::BitsOff, "bkke", false, nullptr},
    {"doplumepntno", 1, Fixup::None, Draw::Nop, "n", false, nullptr},
    {"doisphereno", 20, Fixup::None, Draw::Step, "pdmwwwwxxw", false, nullptr},
    {"dosetaniipolyno", 1, Fixup::None, Draw::Step, "", false, nullptr},
    {"dodrawipolysno", 1, Fixup::None, Draw::Nop, "n", false, nullptr},
    {"domappolyno", 0, Fixup::None, Draw::Fatal, "", false, "Not a real instruction (DOMAPPOLY)\n"},
    {"dosetmapmapno", 0, Fixup::None, Draw::Fatal, "", false, "Not a real instruction (DOMAPPOLY)\n"},
    {"do3dbreakno", 0, Fixup::None, Draw::Fatal, "", false, "Not a real instruction (DOMAPPOLY)\n"},
    {"docylinderno", 4, Fixup::None, Draw::Step, "", false, nullptr},
    {"dontpointsno", 16, Fixup::NTPoints, Draw::Step, "rWwwwxxxxxx(wwwwww)", true, nullptr},
    {"dosetmapoffno", 0, Fixup::None, Draw::Nop, "", false, nullptr},
    {"dosetmappingplanerno", 1, Fixup::None, Draw::Nop, "n", false, nullptr},
    {"dosetmappingtanno", 1, Fixup::None, Draw::Nop, "n", false, nullptr},
    {"dosmktrailno", 8, Fixup::None, Draw::Step, "pmww", false, nullptr},
    {"dooffsetpntno", 17, Fixup::None, Draw::Step, "", false, nullptr},
    {"doicylinderno", 18, Fixup::None, Draw::Step, "qqwmwwwwxxw", false, nullptr},
    {"drawbetween", 10, Fixup::DrawBetween, Draw::DrawBetween, "jdd", false, nullptr},
    {"docreatebumppolyno", 4, Fixup::BumpPolyImages, Draw::Step, "mm", false, nullptr},
    {"docopybvertno", 6, Fixup::None, Draw::Step, "", false, nullptr},
    {"dodrawbpolyno", 0, Fixup::None, Draw::Nop, "", false, nullptr},
    {"dodrawrpoly", 2, Fixup::None, Draw::Step, "a", false, nullptr},
    {"dodrawopoly", 0, Fixup::None, Draw::Step, "", false, nullptr},
    {"doosphereno", 20, Fixup::None, Draw::Step, "pdmwwwwxxw", false, nullptr},
    {"dolauncherno", 7, Fixup::None, Draw::Step, "bwww", false, nullptr},
    {"dodialno", 31, Fixup::None, Draw::Step, "wwwwwxxxxxxxxxxdwwxxb", false, nullptr},
    {"docompassno", 14, Fixup::None, Draw::Step, "ppppmww", false, nullptr},
    {"doiswitchno", 10, Fixup::None, Draw::Step, "", false, nullptr},
    {"doinclnno", 14, Fixup::None, Draw::Step, "ppppmww", false, nullptr},
    {"donivertsno", 2, Fixup::NIVerts, Draw::Step, "qB(ww)", true, nullptr},
    {"dodrawnipolyno", 1, Fixup::DrawNIPoly, Draw::Step, "B(q)", false, nullptr},
    {"docopyivert2no", 6, Fixup::None, Draw::Step, "pww", false, nullptr},
    {"dodrawnrpolyno", 3, Fixup::DrawNRPoly, Draw::Step, "aB(q)", false, nullptr},
    {"doflipvectorno", 2, Fixup::None, Draw::Step, "p", false, nullptr},
    {"doflipnvecno", 4, Fixup::None, Draw::Step, "pW", true, nullptr},
    {"dosetglassrangeno", 2, Fixup::None, Draw::Step, "", false, nullptr},
};

// Bytes one layout character takes.
inline constexpr int OperandSize(char c) {
  switch (c) {
    case 'd': return 4;
    case 'w': case 'r': case 'o': case 'p': case 'm': case 'a': case 'S': case 'j': case 'k':
    case '0': case 'W': case 'Z': return 2;
    case 'x': case 'b': case 's': case 'q': case 'e': case 'n': case 'B': case 'C': case 'K':
      return 1;
    default: return 0;  // '(' and ')'
  }
}

// The fixed part of a layout (everything outside the tail) and the size of one tail entry.
struct LayoutSizes {
  int fixed;
  int entry;
};
inline constexpr LayoutSizes MeasureLayout(const char* layout) {
  LayoutSizes s{0, 0};
  bool inTail = false;
  for (const char* p = layout; *p; ++p) {
    if (*p == '(') inTail = true;
    else if (*p == ')') inTail = false;
    else if (inTail) s.entry += OperandSize(*p);
    else s.fixed += OperandSize(*p);
  }
  return s;
}

// The layouts agree with the load table's fixed lengths (the routines of
// donsubsno and doifcaseno step over all their operands themselves).
inline constexpr bool LayoutsMatchLengths() {
  for (const OpInfo& op : OPS) {
    if (op.loadLength < 0 || !*op.layout) continue;
    LayoutSizes s = MeasureLayout(op.layout);
    int fixed = (op.fixup == Fixup::NSubs || op.fixup == Fixup::IfCase) ? 0 : s.fixed;
    if (fixed != op.loadLength) return false;
  }
  return true;
}
static_assert(LayoutsMatchLengths(), "operand layouts and fixed lengths disagree");


// One operand as a walk meets it: its layout character, its offset from the
// first operand byte, its value (words little-endian, 'd' signed, 'w' and
// 'j' unsigned) and, for the point operands, the point index it names
// (-1 for others; a reference that names no index gives -2).
struct Operand {
  char kind;
  int at;
  std::int32_t value;
  int point;
};

// What a walk of one instruction's operands found.
struct OperandWalk {
  int length;          // operand bytes, or -1 when they run past `available`
  const char* error;   // a structural fault (a count out of its range), else nullptr
  int count;           // the last count operand (-1: none)
  int firstPoint;      // the first point operand's index (-1: none)
};

inline std::int32_t ReadOperand(const std::uint8_t* p, char kind) {
  switch (OperandSize(kind)) {
    case 4:
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                       (static_cast<std::uint32_t>(p[2]) << 16) |
                                       (static_cast<std::uint32_t>(p[3]) << 24));
    case 2: return static_cast<std::int32_t>(p[0] | (p[1] << 8));
    default: return p[0];
  }
}

// Walks the operands of `op` at `p` (the first operand byte), of which
// `available` bytes exist, calling visit(const Operand&) for each operand.
// The point-run rule and the relative references resolve point indexes here,
// so that every reader checks the same points.
template <typename Visit>
OperandWalk WalkOperands(Op op, const std::uint8_t* p, std::int32_t available, Visit&& visit) {
  const OpInfo& info = OPS[op];
  OperandWalk w{0, nullptr, -1, -1};
  if (!*info.layout) {
    w.length = info.loadLength < 0 ? 0 : info.loadLength;
    if (w.length > available) w.length = -1;
    return w;
  }
  int at = 0;
  int lastRefIndex = -1;  // the point of the last reference (relative forms build on it)
  std::int32_t runningRef = 0;
  auto one = [&](char k, int entry) -> bool {
    const int size = OperandSize(k);
    if (at + size > available) return false;
    Operand o{k, at, ReadOperand(p + at, k), -1};
    switch (k) {
      case 'r':
        runningRef = o.value;
        o.point = o.value >> 4;
        lastRefIndex = o.point;
        break;
      case 'p': case 'q':
        o.point = o.value;
        lastRefIndex = o.point;
        break;
      case 'o': {
        const int base = info.pointRun && w.firstPoint >= 0 ? w.firstPoint + entry : lastRefIndex;
        const int idx = base + (static_cast<std::int16_t>(o.value) >> 4);
        o.point = (base < 0 || idx < 0) ? -2 : idx;
        break;
      }
      case 's':
        runningRef += static_cast<std::int8_t>(o.value);
        o.point = runningRef < 0 ? -2 : (runningRef >> 4);
        break;
      case 'B': case 'W': case 'C': case 'K': case 'Z': case '0':
        w.count = o.value;
        break;
      default:
        break;
    }
    if (o.point >= 0 && w.firstPoint < 0 && (k == 'r' || k == 'p' || k == 'q')) w.firstPoint = o.point;
    at += size;
    visit(o);
    return true;
  };
  bool countLessOne = false;
  for (const char* c = info.layout; *c; ++c) countLessOne = countLessOne || *c == 'C';
  const char* tailStart = nullptr;
  for (const char* c = info.layout; *c; ++c) {
    if (*c == '(') {
      tailStart = c + 1;
      const char* end = tailStart;
      while (*end && *end != ')') ++end;
      // A 'C' count of at least 1 has a tail of c - 1 entries.
      const std::int32_t n = w.count < 0 ? 0 : (countLessOne ? w.count - 1 : w.count);
      for (std::int32_t e = 0; e < n; ++e) {
        for (const char* t = tailStart; t < end; ++t) {
          if (!one(*t, static_cast<int>(e))) {
            w.length = -1;
            return w;
          }
        }
      }
      c = end;
      if (!*c) break;
      continue;
    }
    if (!one(*c, 0)) {
      w.length = -1;
      return w;
    }
    if ((*c == 'K' || *c == 'Z' || *c == 'C') && w.count == 0) {
      w.error = "count of 0";
      w.length = at;
      return w;
    }
    if (*c == '0' && w.count != 0) {
      w.error = "counted tail";
      w.length = at;
      return w;
    }
    if (*c == 'n' && ReadOperand(p + at - 1, 'n') != OpByte(doimagemapno)) {
      w.error = "operand byte not doimagemapno";
      w.length = at;
      return w;
    }
  }
  w.length = at;
  return w;
}

}  // namespace shapeops

#endif
// clang-format on
