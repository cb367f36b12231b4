// The shape table and the load pass over shape instructions.
#include "3d/shapes.h"

#include <memory>
#include <vector>

#include "geom3d/imagemap.h"
#include "H/shapeops.h"
#include "general/winerror.h"

using namespace shapeops;

namespace {

[[noreturn]] void BadShape(const ShapeTable& table, int line) {
  FATAL_MSG(SHAPES_SRC, "Bad instruction in shape(%d), line: %d", table.currentShape, line);
}
#define BAD_SHAPE(table) BadShape(table, __LINE__)

inline std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void PutWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// What the pass keeps about the shape it is fixing up: where instructions
// start and where jumps go, so that every jump can be checked to land on an
// instruction once the walk is over.
struct PassState {
  std::int32_t length = 0;
  std::int32_t lastStart = 0;  // the last instruction
  std::vector<std::uint8_t> starts;
  std::vector<std::int32_t> targets;
};
PassState pass;

// What the pass proved, by shape number: the file's bytes it proved (the
// file manager's block, cached or held) and their sum. Kept beside the
// file manager's cache, not the table: a cached block that serves a later
// load was proved when it was translated.
struct ShapeProof {
  const std::uint8_t* file = nullptr;
  std::int32_t length = 0;  // the length word it proved
  std::uint64_t sum = 0;
  bool confirmed = false;  // the sum was checked against the bytes since the pass
};
ShapeProof proofs[SHAPE_SLOTS];

// The bytes the interpreter trusts the proof for besides the length word:
// the two program offsets and the instructions.
std::uint64_t ProgramSum(const std::uint8_t* file, std::int32_t length) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  auto mix = [&h](std::uint8_t b) { h = (h ^ b) * 0x100000001B3ull; };
  for (int i = 0; i < 4; ++i) mix(file[SHAPE_HEADER_AT + 14 + i]);
  for (std::int32_t i = SHAPE_CODE_AT; i < length; ++i) mix(file[i]);
  return h;
}

// Instructions that never go on to the next one.
bool EndsRun(Op op) {
  const Draw d = OPS[op].draw;
  return d == Draw::Ret || d == Draw::Goto || d == Draw::Switch || d == Draw::Fatal;
}

// ---------------------------------------------------------------------------
// The fix-up routines. The cursor is at the first operand byte; the operands
// were checked before a routine runs, so it reads only bytes that exist.

// A stored file offset becomes the offset from the reference point.
void Relocate(ShapeTable& table, std::uint8_t* word, const std::uint8_t* reference) {
  const std::int32_t stored = Word(word);
  const std::int32_t from = static_cast<std::int32_t>(reference - table.fileBase);
  PutWord(word, static_cast<std::uint16_t>(stored - from));
}

void Skip(std::uint8_t*& c, std::int32_t& r, std::int32_t bytes) {
  c += bytes;
  r -= bytes;
}

void FixupNone(ShapeTable&, std::uint8_t*&, std::int32_t&) {}
void FixupPolygon(ShapeTable&, std::uint8_t*& c, std::int32_t& r) { Skip(c, r, 2 * c[0]); }
void FixupSmoothPolygon(ShapeTable&, std::uint8_t*& c, std::int32_t& r) { Skip(c, r, 2 * c[0]); }
void FixupIPolyImage(ShapeTable&, std::uint8_t*& c, std::int32_t&) {
  WantImageMap(ImageMaps(), static_cast<std::int16_t>(Word(c)));
}
void FixupBumpPolyImages(ShapeTable&, std::uint8_t*& c, std::int32_t&) {
  WantImageMap(ImageMaps(), static_cast<std::int16_t>(Word(c + 2)));
  WantImageMap(ImageMaps(), static_cast<std::int16_t>(Word(c)));
}
void FixupGroupMember(ShapeTable& table, std::uint8_t*& c, std::int32_t&) { WantShape(table, Word(c)); }
void FixupNPoints(ShapeTable&, std::uint8_t*& c, std::int32_t& r) { Skip(c, r, 6 * Word(c + 2)); }
void FixupNTPoints(ShapeTable&, std::uint8_t*& c, std::int32_t& r) { Skip(c, r, 12 * Word(c + 2)); }
void FixupNPoint2x(ShapeTable&, std::uint8_t*& c, std::int32_t& r) { Skip(c, r, 8 * Word(c + 2)); }
void FixupNVec(ShapeTable&, std::uint8_t*& c, std::int32_t& r) { Skip(c, r, 3 * Word(c + 2)); }
void FixupJump(ShapeTable& table, std::uint8_t*& c, std::int32_t&) { Relocate(table, c, c); }
void FixupBitsOff(ShapeTable& table, std::uint8_t*& c, std::int32_t&) {
  if (Word(c + 1) != 0) Relocate(table, c + 1, c);
  if (Word(c + 3) != 0) Relocate(table, c + 3, c);
  c[5] = OpByte(doretno);
}
void FixupDrawBetween(ShapeTable& table, std::uint8_t*& c, std::int32_t&) { Relocate(table, c, c); }
void FixupIfCross(ShapeTable& table, std::uint8_t*& c, std::int32_t&) { Relocate(table, c + 6, c); }
void FixupNSubs(ShapeTable& table, std::uint8_t*& c, std::int32_t& r) {
  const int n = Word(c);
  for (int i = 0; i < n; ++i) Relocate(table, c + 2 + 2 * i, c + 2 + 2 * i);
  Skip(c, r, 2 + 2 * n);
}
void FixupIfCase(ShapeTable& table, std::uint8_t*& c, std::int32_t& r) {
  const int n = c[2];
  for (int i = 0; i < n; ++i) Relocate(table, c + 3 + 2 * i, c + 3 + 2 * i);
  Skip(c, r, 3 + 2 * n);
}
void FixupRelPoly(ShapeTable&, std::uint8_t*& c, std::int32_t& r) { Skip(c, r, c[0] - 1); }
void FixupDrawNIPoly(ShapeTable&, std::uint8_t*& c, std::int32_t& r) { Skip(c, r, c[0]); }
void FixupNIVerts(ShapeTable&, std::uint8_t*& c, std::int32_t& r) { Skip(c, r, 4 * c[1]); }
void FixupDrawNRPoly(ShapeTable&, std::uint8_t*& c, std::int32_t& r) { Skip(c, r, c[2]); }

FixupRoutine RoutineOf(Fixup f) {
  switch (f) {
    case Fixup::None:
      return FixupNone;
    case Fixup::Polygon:
      return FixupPolygon;
    case Fixup::SmoothPolygon:
      return FixupSmoothPolygon;
    case Fixup::IPolyImage:
      return FixupIPolyImage;
    case Fixup::BumpPolyImages:
      return FixupBumpPolyImages;
    case Fixup::GroupMember:
      return FixupGroupMember;
    case Fixup::NPoints:
      return FixupNPoints;
    case Fixup::NTPoints:
      return FixupNTPoints;
    case Fixup::NPoint2x:
      return FixupNPoint2x;
    case Fixup::NVec:
      return FixupNVec;
    case Fixup::Jump:
      return FixupJump;
    case Fixup::BitsOff:
      return FixupBitsOff;
    case Fixup::DrawBetween:
      return FixupDrawBetween;
    case Fixup::IfCross:
      return FixupIfCross;
    case Fixup::NSubs:
      return FixupNSubs;
    case Fixup::IfCase:
      return FixupIfCase;
    case Fixup::RelPoly:
      return FixupRelPoly;
    case Fixup::DrawNIPoly:
      return FixupDrawNIPoly;
    case Fixup::NIVerts:
      return FixupNIVerts;
    case Fixup::DrawNRPoly:
      return FixupDrawNRPoly;
  }
  return FixupNone;
}

// ---------------------------------------------------------------------------
// The checks of one instruction's operands, before its routine runs: every
// operand the interpreter or the animation code will use as an index, a
// count or a jump must be one they can follow without leaving the shape.

// A jump stored as the file offset `stored`, read back by the interpreter
// from `reference` (file offsets both); forward only, since every condition
// holds for the whole of a draw and a backward jump could only loop (the
// subroutine calls aside).
void CheckJump(const ShapeTable& table, Op op, std::int32_t stored, std::int32_t reference) {
  if (stored < SHAPE_CODE_AT || stored >= pass.length) BAD_SHAPE(table);
  const std::int32_t distance = stored - reference;
  const bool call = op == dogosubno || op == donsubsno;
  if (call) {
    if (distance < -32768 || distance > 32767) BAD_SHAPE(table);
  } else if (distance <= 0 || distance > ((op == dogotono || op == doifcaseno) ? 65535 : 32767)) {
    BAD_SHAPE(table);
  }
  pass.targets.push_back(stored);
}

std::int32_t CheckOperands(const ShapeTable& table, Op op, const std::uint8_t* operands, std::int32_t available) {
  const std::int32_t start = static_cast<std::int32_t>(operands - table.fileBase);
  const OpInfo& info = OPS[op];
  OperandWalk w = WalkOperands(op, operands, available, [&](const Operand& o) {
    if (o.point == -2 || o.point >= POINT_COUNT) BAD_SHAPE(table);
    switch (o.kind) {
      case 'm': {
        const int v = static_cast<std::int16_t>(o.value);
        if (v == -32768 || v > IMAGEMAP_MAX || v < -IMAGEMAP_MAX) BAD_SHAPE(table);
        break;
      }
      case 'S':
        if (o.value < 1 || o.value > MEMBER_SHAPE_MAX) BAD_SHAPE(table);
        break;
      case 'a':
        if (o.value >= ANIMBYTES_COUNT) BAD_SHAPE(table);
        break;
      case 'j': {
        // The reference point: the jump word itself, or the first operand byte.
        const bool self = op == dogosubno || op == dogotono || op == donsubsno || op == doifcaseno;
        CheckJump(table, op, o.value, self ? start + o.at : start);
        break;
      }
      case 'k':
        if (o.value != 0) CheckJump(table, op, o.value, start);
        break;
      case 'Z':
        if (o.value == 0 || start + 2 * o.value >= pass.length) BAD_SHAPE(table);
        pass.targets.push_back(start + 2 * o.value);
        break;
      default:
        break;
    }
  });
  if (w.length < 0 || w.error) BAD_SHAPE(table);
  if (info.pointRun && w.firstPoint >= 0 && w.firstPoint + w.count > POINT_COUNT) BAD_SHAPE(table);
  return w.length;
}

bool IsStart(std::int32_t fileOffset) {
  return fileOffset >= SHAPE_CODE_AT && fileOffset < pass.length && pass.starts[fileOffset] != 0;
}

Op OpAt(const std::uint8_t* base, std::int32_t at) { return static_cast<Op>(base[at] >> 1); }

// The next instruction after the one at `at` (walking a finished pass).
std::int32_t NextStart(std::int32_t at) {
  do {
    ++at;
  } while (at < pass.length && !pass.starts[at]);
  return at;
}

// After the walk: jumps land on instructions, the header's programs start on
// one, the launcher list and a group's member list end inside the shape.
void CheckShapeLayout(const ShapeTable& table) {
  for (std::int32_t t : pass.targets) {
    if (!IsStart(t)) BAD_SHAPE(table);
  }
  const std::uint8_t* base = table.fileBase;
  if (pass.length == SHAPE_CODE_AT) {
    // No instructions: nothing to run, but neither a launcher list nor members to walk.
    if (Word(base + SHAPE_HEADER_AT + 4) != 0 || (base[SHAPE_HEADER_AT + 1] >> 6) == SHAPE_CLASS_GROUP) {
      BAD_SHAPE(table);
    }
    return;
  }
  const std::int32_t mainAt = SHAPE_HEADER_AT + Word(base + SHAPE_HEADER_AT + 14);
  const std::int32_t altAt = SHAPE_HEADER_AT + Word(base + SHAPE_HEADER_AT + 16);
  if (!IsStart(mainAt) || !IsStart(altAt)) BAD_SHAPE(table);
  const std::uint16_t launchers = Word(base + SHAPE_HEADER_AT + 4);
  if (launchers != 0) {
    std::int32_t at = SHAPE_HEADER_AT + launchers;
    if (!IsStart(at)) BAD_SHAPE(table);
    for (;; at = NextStart(at)) {
      if (at >= pass.length) BAD_SHAPE(table);
      const Op op = OpAt(base, at);
      if (op == doretno || op == doendno) break;
      if (op != dolauncherno) BAD_SHAPE(table);
    }
  }
  if ((base[SHAPE_HEADER_AT + 1] >> 6) == SHAPE_CLASS_GROUP) {
    // The member walks go forward through levels and members until another
    // instruction: the shape's last one must be another, whatever the levels choose.
    const Op last = OpAt(base, pass.lastStart);
    if (last == dogroupno || last == drawbetween) BAD_SHAPE(table);
  }
}

void PurgeShapes() { UnloadAllShapes(Shapes()); }

bool ValidNumber(int number) { return number >= 0 && number < SHAPE_SLOTS; }

void CheckNumber(int number) {
  if (!ValidNumber(number)) FATAL_MSG(SHAPES_SRC, "Shape number %d out of range (0 to %d)", number, SHAPE_SLOTS - 1);
}

}  // namespace

// ---------------------------------------------------------------------------

ShapeTable::~ShapeTable() { ShapeTableClose(*this); }

namespace {
ShapeTable* globalTable = nullptr;
}

ShapeTable& Shapes() {
  static ShapeTable table;
  static const bool made = [] {
    globalTable = &table;
    ShapeTableInit(table);
    return true;
  }();
  (void)made;
  return table;
}

void ShapeTableInit(ShapeTable& table) {
  ShapeTableClose(table);
  for (std::uint8_t& b : table.wanted) b = 0;
  table.maskPointer = table.wanted;
  table.unloadAllowed = 1;
  for (int k = 0; k < OPCODE_COUNT; ++k) {
    const OpInfo& info = OPS[k];
    table.fixups[k] = info.loadLength < 0
                          ? FixupEntry{nullptr, 0}
                          : FixupEntry{RoutineOf(info.fixup), static_cast<std::uint16_t>(info.loadLength)};
  }
  table.slotCount = SHAPE_SLOTS;
  table.slots = new FileBlock*[SHAPE_SLOTS];
  if (&table == globalTable) {
    SetShapePurgeHook(&PurgeShapes);
    // A purge while a shape is drawn must leave its image maps loaded too.
    SetImageMapUnloadFlag(&table.unloadAllowed);
  }
  for (table.loopCounter = 0; table.loopCounter < table.slotCount; ++table.loopCounter) {
    table.slots[table.loopCounter] = nullptr;
    table.wanted[table.loopCounter >> 3] &= static_cast<std::uint8_t>(~(1u << (table.loopCounter & 7)));
  }
}

void ShapeTableClose(ShapeTable& table) {
  if (!table.slots) return;
  for (int n = 0; n < table.slotCount; ++n) UnloadShape(table, n);
  delete[] table.slots;
  table.slots = nullptr;
  table.slotCount = 0;
}

bool ShapeLoaded(const ShapeTable& table, int number) {
  return table.slots && ValidNumber(number) && table.slots[number] != nullptr;
}

bool ShapeWanted(const ShapeTable& table, int number) {
  return ValidNumber(number) && (table.wanted[number >> 3] >> (number & 7) & 1);
}

void WantShape(ShapeTable& table, int number) {
  if (ValidNumber(number)) table.wanted[number >> 3] |= static_cast<std::uint8_t>(1u << (number & 7));
}

void WantShapes(ShapeTable& table, const std::uint8_t* mask) {
  for (int i = 0; i < 128; ++i) table.wanted[i] |= mask[i];
  table.wanted[127] &= 0x7F;  // 1023 bits: no shape 1023
}

bool LoadShape(ShapeTable& table, int number) {
  if (number == 0) number = SHAPE_FOR_LOAD_ZERO;
  CheckNumber(number);
  if (table.slots[number]) return false;
  table.currentShape = static_cast<std::uint16_t>(number);
  auto handle = std::make_unique<FileBlock>();
  OpenFileBlock(*handle, static_cast<FileNum>(SHAPE_FILE_BASE + number), ShapeLoadCallback, WHOLEFILE, 0);
  table.slots[number] = handle.release();
  WantShape(table, number);
  return true;
}

ShapeHeader* GetShapeHeader(ShapeTable& table, int number) {
  if (number == 0) number = SHAPE_FOR_HEADER_ZERO;
  CheckNumber(number);
  if (!table.slots[number]) LoadShape(table, number);
  return reinterpret_cast<ShapeHeader*>(static_cast<std::uint8_t*>(table.slots[number]->Data()) + SHAPE_HEADER_AT);
}

ShapeHeader* GetShapeHeader(int number) { return GetShapeHeader(Shapes(), number); }

std::uint16_t ShapeLength(const ShapeHeader* header) { return Word(HeaderBytes(header) - SHAPE_HEADER_AT); }

int ShapeStrength(int number) { return GetShapeHeader(number)->damage & 0x3F; }

void LoadWantedShapes(ShapeTable& table) {
  bool loaded = true;
  while (loaded) {
    loaded = false;
    for (int n = 0; n < SHAPE_SLOTS; ++n) {
      if (ShapeWanted(table, n) && LoadShape(table, n)) loaded = true;
    }
  }
}

void UnloadShape(ShapeTable& table, int number) {
  if (!ShapeLoaded(table, number)) return;
  FileBlock* handle = table.slots[number];
  table.slots[number] = nullptr;
  CloseFileBlock(*handle);
  delete handle;
}

void UnloadAllShapes(ShapeTable& table) {
  if (!table.unloadAllowed) return;
  for (int n = 0; n < SHAPE_SLOTS; ++n) {
    if (!ShapeWanted(table, n)) continue;
    UnloadShape(table, n);
    table.wanted[n >> 3] &= static_cast<std::uint8_t>(~(1u << (n & 7)));
  }
}

bool ShapeProgramProven(const ShapeTable& table, int number) {
  if (number == 0) number = SHAPE_FOR_HEADER_ZERO;
  if (!ShapeLoaded(table, number)) return false;
  ShapeProof& proof = proofs[number];
  const auto* file = static_cast<const std::uint8_t*>(table.slots[number]->Data());
  if (proof.file == nullptr || proof.file != file) return false;
  if (!proof.confirmed) {
    if (Word(file) != proof.length || ProgramSum(file, proof.length) != proof.sum) {
      proof = ShapeProof{};
      return false;
    }
    proof.confirmed = true;
  }
  return true;
}

void ShapeLoadCallback(void** data, std::int32_t* size) {
  ShapeTable& table = Shapes();
  table.fileBase = static_cast<std::uint8_t*>(*data);
  // The file the manager translates: its proof is made afresh or not at all.
  const int number = static_cast<int>(FILEMAN.currentFile) - SHAPE_FILE_BASE;
  ShapeProof* proof = ValidNumber(number) ? &proofs[number] : nullptr;
  if (proof) *proof = ShapeProof{};
  // The length word says where the instructions end; it must lie inside the file.
  if (*size < SHAPE_CODE_AT) BAD_SHAPE(table);
  const std::int32_t length = Word(table.fileBase);
  if (length < SHAPE_CODE_AT || length > *size) BAD_SHAPE(table);
  pass.length = length;
  pass.starts.assign(static_cast<std::size_t>(length), 0);
  pass.targets.clear();
  std::uint8_t* cursor = table.fileBase + SHAPE_CODE_AT;
  std::int32_t left = length - SHAPE_CODE_AT;
  FixupShapeInstructions(table, cursor, left);
  CheckShapeLayout(table);
  // A program whose last instruction goes on would run past the shape's end:
  // the interpreter keeps its checks for it.
  if (proof && (length == SHAPE_CODE_AT || EndsRun(OpAt(table.fileBase, pass.lastStart)))) {
    *proof = ShapeProof{table.fileBase, length, ProgramSum(table.fileBase, length), false};
  }
}

void FixupShapeInstructions(ShapeTable& table, std::uint8_t*& c, std::int32_t& r) {
  while (r > 0) {
    const int k = c[0] >> 1;
    if (k == 0 || k >= OPCODE_COUNT || k == dummyentry) BAD_SHAPE(table);
    const std::int32_t at = static_cast<std::int32_t>(c - table.fileBase);
    if (at >= 0 && at < pass.length) {
      pass.starts[static_cast<std::size_t>(at)] = 1;
      pass.lastStart = at;
    }
    ++c;
    const std::int32_t operands = CheckOperands(table, static_cast<Op>(k), c, r - 1);
    const std::uint8_t* expected = c + operands;
    const FixupEntry& entry = table.fixups[k];
    entry.routine(table, c, r);
    c += entry.length;
    r -= entry.length + 1;
    if (c != expected || r < 0) BAD_SHAPE(table);
  }
}
