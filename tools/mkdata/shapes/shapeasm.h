// The shape assembler and checker of the data kit.
//
// Shape source, one statement a line ('#' or ';' starts a comment; operands
// are separated by blanks or commas):
//
//   .include FILE          another source, relative to this one
//   .set NAME VALUE        a named number
//   .type N                the shape type (animation data)
//   .strength N            the damage the shape takes (0 to 63)
//   .damage N              further bits of the damage word (8 to 15)
//   .flags N               header flag bits 1 to 5 (0, 6 and 7 are computed)
//   .class N               the draw class 0 to 2 (default: the smallest the coordinates fit)
//   .group                 a group shape: its program places members
//   .radius R / .extent X Y Z   override the computed bounds (world units)
//   .main LABEL            the main program (default: the first instruction)
//   .alternative LABEL     the program of the destroyed shape (default: the main one)
//   .point NAME X Y Z      a named point, numbered in order (world units)
//   .launcher KIND X Y Z   KIND a number, "contact" (0x30) or "emitter" (0x40)
//   LABEL:                 a label
//   MNEMONIC OPERANDS      an instruction of the opcode table
//   points                 donpointsno of every named point
//   paint BYTE SHADE C0 .. C7   the colour chosen by animation byte BYTE (0 to 7):
//                          dosetcolour256no Cn, SHADE, 255 for its value n
//
// Operands follow the opcode table's layout: counts, end bytes, unread bytes
// and the byte after an operand-less switch are filled in by the assembler;
// a point operand is a point name or an index; a jump is a label; the
// coordinates of point instructions and launchers are world units, stored
// shifted down by the draw class.
//
// The header is computed: radius and half extents from the points (in units
// of 16, rounded up), the draw class from the coordinate range, the launcher
// list (placed after the program, ended by doretno) and its flag.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace mkshape {

struct Diagnostic {
  std::string file;
  int line = 0;
  std::string text;
  std::string Format() const { return file + ":" + std::to_string(line) + ": " + text; }
};

// Where each instruction of the assembled bytes came from.
struct SourceLine {
  std::int32_t offset = 0;  // file offset of the opcode byte
  std::string file;
  int line = 0;
};

struct Assembled {
  std::string bytes;
  std::vector<SourceLine> lines;
  int type = 0;
  bool group = false;
  std::string file;    // the top source
  int headerLine = 0;  // for refusals of the shape as a whole
  std::vector<int> launcherKinds;
  std::vector<int> launcherLines;
};

// Assembles a source; false with the diagnostic at the source's file and line.
bool Assemble(const std::string& path, Assembled& out, Diagnostic& why);
bool AssembleText(const std::string& text, const std::string& name, Assembled& out, Diagnostic& why);

// Follows every branch of both walks of an assembled shape: the load walk
// (fixed lengths and counted tails) and the draw walk (what each handler
// reads), and the member list of a group. `knownShapes` are the shape
// numbers a group may place (empty: any from 1 to 1022).
bool CheckShape(const Assembled& shape, const std::set<int>& knownShapes, Diagnostic& why);

// The shape numbers a manifest's "tool:shape" lines make.
std::set<int> ShapesOfManifest(const std::string& manifestPath);

}  // namespace mkshape
