// The shape table: the one owner of the loaded shape files.
//
// Shape n (0 to 1022) is the data file 0x6F00 + n: a length word, a 20-byte
// header and a byte-coded program (the instruction set is H/shapeops.h). A
// load pass over the instructions runs when the file manager reads a shape
// afresh: it checks every instruction, turns the stored file offsets of
// jumps into self-relative ones, and marks the member shapes and image maps
// the shape needs as wanted. What it proves of the program is kept, so that
// the interpreter does not check it again on every draw.
#pragma once

#include <cstdint>

#include "files/fileman.h"

inline constexpr int SHAPE_SLOTS = 1023;
inline constexpr FileNum SHAPE_FILE_BASE = 0x6F00;
inline constexpr int SHAPE_HEADER_AT = 2;  // the header follows the length word
inline constexpr int SHAPE_CODE_AT = 22;   // the instructions follow the header
inline constexpr int SHAPE_FOR_LOAD_ZERO = 231;
inline constexpr int SHAPE_FOR_HEADER_ZERO = 1;

// Offsets in the header count from the header's start.
#pragma pack(push, 1)
struct ShapeHeader {
  std::uint8_t unused;
  std::uint8_t flags;                 // bits 6-7 draw class; bit 0 launchers; bit 3 billboard frames from 4 below
  std::uint16_t radius;               // units of 16
  std::uint16_t launcherOffset;       // 0: none
  std::uint16_t type;                 // 0-19; a group caches its members' animation size here
  std::uint16_t halfX, halfY, halfZ;  // units of 16
  std::uint16_t mainOffset;
  std::uint16_t altOffset;
  std::uint16_t damage;  // low 6 bits the strength
};
#pragma pack(pop)
static_assert(sizeof(ShapeHeader) == 20);

inline constexpr std::uint8_t SHAPE_FLAG_LAUNCHERS = 0x01;
inline constexpr int SHAPE_CLASS_GROUP = 3;

struct ShapeTable;
using FixupRoutine = void (*)(ShapeTable& table, std::uint8_t*& cursor, std::int32_t& left);
struct FixupEntry {
  FixupRoutine routine;
  std::uint16_t length;  // fixed operand bytes
};

struct ShapeTable {
  FileBlock** slots = nullptr;  // SHAPE_SLOTS handles; null where not loaded
  FixupEntry fixups[112] = {};
  std::uint16_t slotCount = 0;
  std::uint16_t loopCounter = 0;
  std::uint8_t wanted[128] = {};  // bit n: shape n is wanted
  std::uint8_t* maskPointer = nullptr;
  std::uint8_t* fileBase = nullptr;  // the shape being fixed up (its length word)
  std::uint16_t currentShape = 0;
  std::uint8_t unloadAllowed = 0;  // cleared while a shape is drawn

  ShapeTable() = default;
  ShapeTable(const ShapeTable&) = delete;
  ShapeTable& operator=(const ShapeTable&) = delete;
  ~ShapeTable();
};

// The one table, built and registered as the file manager's shape purge hook
// on first use (so after the file manager, and gone before it at exit).
ShapeTable& Shapes();

// Keeps every loaded shape loaded while it lives: a shape loaded on first use
// may make the file manager purge for memory, and a group being walked or a
// shape being drawn must stay.
struct ShapeUnloadHold {
  ShapeUnloadHold() : saved(Shapes().unloadAllowed) { Shapes().unloadAllowed = 0; }
  ~ShapeUnloadHold() { Shapes().unloadAllowed = saved; }
  ShapeUnloadHold(const ShapeUnloadHold&) = delete;
  ShapeUnloadHold& operator=(const ShapeUnloadHold&) = delete;
  std::uint8_t saved;
};

void ShapeTableInit(ShapeTable& table);
void ShapeTableClose(ShapeTable& table);

// Number 0 loads shape 231. False when the shape is loaded already.
bool LoadShape(ShapeTable& table, int number);
// Number 0 gives shape 1. Loads the shape when needed.
ShapeHeader* GetShapeHeader(ShapeTable& table, int number);
ShapeHeader* GetShapeHeader(int number);
// ORs a request of 1023 bits (128 bytes) into the wanted mask.
void WantShapes(ShapeTable& table, const std::uint8_t* mask);
void WantShape(ShapeTable& table, int number);
// Loads every wanted shape, pass after pass, until a pass loads nothing
// (loading marks a group's members as wanted).
void LoadWantedShapes(ShapeTable& table);
void UnloadShape(ShapeTable& table, int number);
// Unloads every wanted shape and clears its bit; nothing while unloading is not allowed.
void UnloadAllShapes(ShapeTable& table);
bool ShapeLoaded(const ShapeTable& table, int number);
bool ShapeWanted(const ShapeTable& table, int number);

inline int ShapeClass(const ShapeHeader& header) { return header.flags >> 6; }
int ShapeStrength(int number);

// The bytes of a loaded shape from its header: the length word lies before it.
inline std::uint8_t* HeaderBytes(ShapeHeader* header) { return reinterpret_cast<std::uint8_t*>(header); }
inline const std::uint8_t* HeaderBytes(const ShapeHeader* header) {
  return reinterpret_cast<const std::uint8_t*>(header);
}
// The length word: the instructions end at header offset length - 2.
std::uint16_t ShapeLength(const ShapeHeader* header);

// True when the program of the loaded shape (0 gives shape 1) is the one the
// load pass proved: every instruction starts where the one before it ends
// or where a jump, call, switch or case lands, its operands lie inside the
// shape, its counts, case tables and animation indexes are in range, and the
// last instruction never goes on past the end. The first question after a
// load also checks, once, that the proved bytes are unchanged (a sum over
// the length word, the program offsets and the instructions); a program
// changed in memory after loading is not proven, and runs checked.
bool ShapeProgramProven(const ShapeTable& table, int number);

// The file manager's translation of shape files (also used by the preload list).
void ShapeLoadCallback(void** data, std::int32_t* size);
void FixupShapeInstructions(ShapeTable& table, std::uint8_t*& cursor, std::int32_t& left);

// The fatal text of a refused shape: "Bad instruction in shape(%d), line: %d".
inline constexpr const char* SHAPES_SRC = "C:3d\\shapes";
