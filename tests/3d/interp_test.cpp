// The shape interpreter: the steering of programs, the fatal opcodes, the
// point transform and the arithmetic of clocks, haze and light.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <climits>
#include <set>

#include "3d/3dcom.h"
#include "3d/animdata.h"
#include "3d/items.h"
#include "3d/simlink.h"
#include "H/shapeops.h"
#include "graphics/span.h"
#include "shapefixture.h"

using namespace shapeops;

namespace {

// A file-level counter, because the scene's poll hook is a plain function and cannot reach the
// fixture. SetUp sets it back to 0, so a test reads only the polls of its own runs.
int polls = 0;
void CountPoll() { ++polls; }

// Written into every point's shade before a run. It has to differ from SHADE_NONE, which is how
// Written() recognises a point that the program has transformed.
constexpr std::int16_t UNTOUCHED = 1000;

// Runs small assembled programs through the one global ShapeInterp and looks at what they leave
// behind. Tests store a shape under a number, call Run with animation bytes and a depth, then read
// the points, the node or the colour. The interpreter's state outlives each run, so Run puts the
// points, the node and the animation bytes back to known values first.
class InterpTest : public ShapeTest {
 protected:
  void SetUp() override {
    ShapeTest::SetUp();
    Trans3D.SetProjectionScale(320);
    // With all three angles zero a point keeps its own axes, so a point 32767 ahead of a node 4000
    // ahead comes out near 36767. The matrix holds 1.15 fractions, which cannot hold exactly 1,
    // hence the small tolerance where depths are compared.
    Transform3D::MakeRotationMatrix(0, 0, 0, matrix);
    scene.poll = CountPoll;
    polls = 0;
  }

  // Runs shape n with the animation bytes given, the node at view depth z.
  void Run(int n, std::initializer_list<std::pair<int, int>> anim = {}, std::int32_t z = 0x10000,
           std::uint16_t exponent = 0) {
    // Points keep their values from one run to the next. Without this a point marked by an earlier
    // program would still count as written.
    for (ShapePoint& p : ShapeInterp.points) p = ShapePoint{0, 0, 0, 0, 0, 0, UNTOUCHED, 0, 0};
    // The node is built anew for each run because the interpreter writes to it: a large point
    // raises its exponent and shifts its z down to match.
    node = ShapeNode{0, 0, z, exponent, 1000, nullptr, nullptr, static_cast<std::uint16_t>(n)};
    // Bytes that the caller does not name read as 0. Byte 0 picks the damage state and bytes 10 to
    // 13 hold the bit states, so leftovers would change the branches taken.
    for (int i = 0; i < ANIM_BYTES; ++i) ShapeInterp.anim[i] = 0;
    for (auto [i, v] : anim) ShapeInterp.anim[i] = static_cast<std::uint8_t>(v);
    ShapeInterp.scene = &scene;
    ShapeInterp.matrix = &matrix;
    ShapeInterp.window = nullptr;
    RunShapeProgram(ShapeInterp, node);
  }
  // The points the last run transformed.
  static std::set<int> Written() {
    // Works only after the shades were set to UNTOUCHED and before the next run. A point counts
    // when its shade has become SHADE_NONE, whatever its coordinates are.
    std::set<int> s;
    for (int i = 0; i < SHAPE_POINTS; ++i)
      if (ShapeInterp.points[i].shade == SHADE_NONE) s.insert(i);
    return s;
  }

  // The global interpreter is given pointers to these members, and they die with the fixture. Each
  // run therefore sets the scene and matrix pointers again before it starts the program.
  ShapeScene scene;
  Matrix3 matrix{};
  ShapeNode node{};
};

// A program that marks point k when it reaches "mark k".
// (The assembler takes point indexes and writes the references.)
std::string Mark(int k) { return "dopointno " + std::to_string(k) + ", 0, 0, 100\n"; }

// Each steering opcode's branches: the program, the animation bytes, the
// node's depth and the points it marks.
struct SteeringCase {
  const char* what;
  std::string source;
  // Pairs of animation byte index and value; bytes not listed are 0 for the run.
  std::vector<std::pair<int, int>> anim;
  std::int32_t z;
  std::set<int> written;
};
std::vector<SteeringCase> SteeringCases() {
  // The operand 4 names a pair of bits starting at bit 4 of byte 10, so 0x10 is state 1, 0x20
  // state 2 and 0x30 state 3. Operand 62 in a later case is met by 0x40 in byte 13: 62 modulo 32
  // is 30, which is three bytes on from byte 10, bit 6.
  const std::string bits =
      "dobitsoffno 4, a, b\n" + Mark(0) + "doretno\na: " + Mark(1) + "doretno\nb: " + Mark(2) + "doretno\n";
  // The range includes its low end and leaves out its high end: a depth of 100 jumps to m, while
  // 99 and 200 go on to the next instruction.
  const std::string between = "drawbetween m, 100, 200\n" + Mark(0) + "doretno\nm: " + Mark(1) + "doretno\n";
  // The animation byte is reduced modulo the number of words in the table, so a value of 7 with
  // three words takes word 7 - 2 * 3 = 1, the label b.
  const std::string cases3 =
      "doifcaseno 5, a, b, c\na: " + Mark(0) + "doretno\nb: " + Mark(1) + "doretno\nc: " + Mark(2) + "doretno\n";
  return {
      {"bits state 0 goes on", bits, {{10, 0x00}}, 0x10000, {0}},
      {"bits state 1 jumps A", bits, {{10, 0x10}}, 0x10000, {1}},
      {"bits state 2 jumps B", bits, {{10, 0x20}}, 0x10000, {2}},
      {"bits state 3 ends the program", bits, {{10, 0x30}}, 0x10000, {}},
      {"bits in the last byte of the word",
       "dobitsoffno 62, a, 0\n" + Mark(0) + "doretno\na: " + Mark(1) + "doretno\n",
       {{13, 0x40}},
       0x10000,
       {1}},
      {"bits state 3 ends only the subroutine",
       "dogosubno s\n" + Mark(3) + "doretno\ns: dobitsoffno 0, 0, 0\n" + Mark(0) + "doretno\n",
       {{10, 3}},
       0x10000,
       {3}},
      {"a zero jump goes on", "dobitsoffno 0, 0, 0\n" + Mark(0) + "doretno\n", {{10, 1}}, 0x10000, {0}},
      {"case 7 of 3 takes word 1", cases3, {{5, 7}}, 0x10000, {1}},
      {"case 0 takes word 0", cases3, {{5, 0}}, 0x10000, {0}},
      // r = z >> (16 - exponent): exponent 0 gives z >> 16.
      {"between at low jumps", between, {}, 100 << 16, {1}},
      {"between below low goes on", between, {}, 99 << 16, {0}},
      {"between at high goes on", between, {}, 200 << 16, {0}},
      {"switch 1 goes on after its operand", "doswitchno 1\n" + Mark(0) + "doretno\n", {}, 0x10000, {0}},
      {"switch 3 skips two words",
       "doswitchno 3\ndosmokedonno\ndoflipvectorno 5\n" + Mark(1) + "doretno\n",
       {},
       0x10000,
       {1}},
      {"goto jumps forward", "dogotono e\n" + Mark(0) + "e: " + Mark(1) + "doretno\n", {}, 0x10000, {1}},
      {"nested calls return to their callers",
       "dogosubno a\n" + Mark(3) + "doretno\na: dogosubno b\n" + Mark(1) + "doretno\nb: " + Mark(2) + "doretno\n",
       {},
       0x10000,
       {1, 2, 3}},
      {"each sub-program runs in turn",
       "donsubsno a, b\n" + Mark(3) + "doretno\na: " + Mark(1) + "doretno\nb: " + Mark(2) + "doretno\n",
       {},
       0x10000,
       {1, 2, 3}},
  };
}

TEST_F(InterpTest, SteeringOpcodesChooseTheirBranch) {
  int n = 1;
  for (const SteeringCase& c : SteeringCases()) {
    PutShapeSource(n, c.source);
    std::initializer_list<std::pair<int, int>> none{};
    (void)none;
    // The steps of Run are repeated here because Run takes an initializer list, and the case's
    // animation bytes are held in a vector.
    for (int i = 0; i < ANIM_BYTES; ++i) ShapeInterp.anim[i] = 0;
    for (ShapePoint& p : ShapeInterp.points) p.shade = UNTOUCHED;
    node = ShapeNode{0, 0, c.z, 0, 1000, nullptr, nullptr, static_cast<std::uint16_t>(n)};
    for (auto [i, v] : c.anim) ShapeInterp.anim[i] = static_cast<std::uint8_t>(v);
    ShapeInterp.scene = &scene;
    ShapeInterp.matrix = &matrix;
    RunShapeProgram(ShapeInterp, node);
    EXPECT_EQ(Written(), c.written) << c.what;
    ++n;
  }
}

// A program the load pass proved runs without the per-run checks; the same
// program changed after loading (here only the ignored low bit of its first
// opcode byte) runs checked. Both take the same branches.
TEST_F(InterpTest, ProvenAndCheckedRunsSteerAlike) {
  int n = 1;
  for (const SteeringCase& c : SteeringCases()) {
    for (const bool proven : {true, false}) {
      PutShapeSource(n, c.source);
      // Fetching the header has to come before the byte is changed, since the proof belongs to the
      // loaded shape. The program's first opcode lies 20 bytes into the shape.
      std::uint8_t* code = HeaderBytes(GetShapeHeader(Shapes(), n)) + 20;
      if (!proven) code[0] ^= 1;
      EXPECT_EQ(ShapeProgramProven(Shapes(), n), proven) << c.what;
      for (int i = 0; i < ANIM_BYTES; ++i) ShapeInterp.anim[i] = 0;
      for (ShapePoint& p : ShapeInterp.points) p.shade = UNTOUCHED;
      for (auto [i, v] : c.anim) ShapeInterp.anim[i] = static_cast<std::uint8_t>(v);
      node = ShapeNode{0, 0, c.z, 0, 1000, nullptr, nullptr, static_cast<std::uint16_t>(n)};
      ShapeInterp.scene = &scene;
      ShapeInterp.matrix = &matrix;
      RunShapeProgram(ShapeInterp, node);
      EXPECT_EQ(Written(), c.written) << c.what << (proven ? " (proven)" : " (checked)");
      // The proven and the checked run each get a shape number of their own, so the altered bytes
      // of one never serve the other.
      ++n;
    }
  }
}

// What the load pass does not prove is still refused as the program runs:
// a program that runs past its end, and steering changed after loading.
TEST_F(InterpTest, UnprovenProgramsKeepTheirChecks) {
  struct Case {
    const char* what;
    std::string shape;
    std::vector<std::pair<int, int>> changed;  // code offset, new byte
  };
  // One point instruction, an opcode and eight operand bytes, with no doretno after it. Execution
  // would walk off the end of the shape.
  const std::string point = std::string(1, static_cast<char>(OpByte(dopointno))) + std::string(8, '\0');
  // Offsets count from the first opcode. A point instruction takes 9 bytes, so offset 9 in the
  // opcode 0 case is the doretno behind it. In doifcaseno offset 1 is the animation byte's index
  // and offset 3 the number of words.
  const Case cases[] = {
      {"the last instruction goes on past the end", Raw(point), {}},
      {"an opcode past the instruction set", Assembled("doretno\n"), {{0, 0xF0}}},
      {"opcode 0", Assembled(Mark(1) + "doretno\n"), {{9, 0}}},
      {"a jump past the end", Assembled("dogotono e\ne: doretno\n"), {{1, 0x40}}},
      {"a jump onto its own operand", Assembled("dogotono e\ne: doretno\n"), {{1, 0}}},
      {"a case table of no words", Assembled("doifcaseno 5, a\na: doretno\n"), {{3, 0}}},
      {"a case on animation byte 27", Assembled("doifcaseno 5, a\na: doretno\n"), {{1, 27}}},
      {"sub-programs past the end", Assembled("donsubsno a\na: doretno\n"), {{1, 9}}},
      {"a call past the end", Assembled("dogosubno s\ndoretno\ns: doretno\n"), {{1, 0x40}}},
  };
  int n = 1;
  for (const Case& c : cases) {
    PutShape(n, c.shape);
    std::uint8_t* code = HeaderBytes(GetShapeHeader(Shapes(), n)) + 20;
    for (auto [at, value] : c.changed) code[at] = static_cast<std::uint8_t>(value);
    // Checked before the run: the program must be known as unproven, or the interpreter would
    // leave out the very checks that the next expectation relies on.
    EXPECT_FALSE(ShapeProgramProven(Shapes(), n)) << c.what;
    EXPECT_THAT(Refused([&] { Run(n); }), ::testing::HasSubstr("Bad instruction in shape(" + std::to_string(n) + ")"))
        << c.what;
    ++n;
  }
}

TEST_F(InterpTest, SwitchSkipsWhatItJumpsOver) {
  // Switch 1 runs the flip of point 5; switch 3 does not.
  PutShapeSource(1, "doswitchno 1\ndosmokedonno\ndoflipvectorno 5\ndoretno\n");
  PutShapeSource(2, "doswitchno 3\ndosmokedonno\ndoflipvectorno 5\ndoretno\n");
  Run(1);
  // The flip replaces a shade s by 256 - s, here 256 - 1000 = -744. A changed shade thus shows
  // that the instruction ran, and an unchanged one that it was skipped.
  EXPECT_EQ(ShapeInterp.points[5].shade, 256 - UNTOUCHED);
  Run(2);
  EXPECT_EQ(ShapeInterp.points[5].shade, UNTOUCHED);
}

TEST_F(InterpTest, IfCrossFollowsTheWinding) {
  // Point 3 marks the program going on and point 4 marks the jump, so each run shows which branch
  // was taken.
  const std::string tail = "doifcrossno 0, 1, 2, away\n" + Mark(3) + "doretno\naway: " + Mark(4) + "doretno\n";
  PutShapeSource(1, "dopointno 0, 0, 0, 100\ndopointno 1, 50, 0, 100\ndopointno 2, 0, 50, 100\n" + tail);
  PutShapeSource(2, "dopointno 0, 0, 0, 100\ndopointno 2, 50, 0, 100\ndopointno 1, 0, 50, 100\n" + tail);
  Run(1);
  const bool firstFaces = Written().count(3) == 1;
  // Exactly one of the two branches must have run. Which winding counts as facing is left open;
  // the second shape swaps points 1 and 2 and must take the opposite branch.
  EXPECT_NE(firstFaces, Written().count(4) == 1);
  Run(2);
  EXPECT_EQ(Written().count(3) == 1, !firstFaces);
  EXPECT_EQ(Written().count(4) == 1, firstFaces);
}

TEST_F(InterpTest, SubProgramsPollOncePerEntry) {
  PutShapeSource(1, "donsubsno a, b, a\ndoretno\na: doretno\nb: doretno\n");
  Run(1);
  // The list a, b, a enters a twice, and both entries count. The main program adds no poll of its
  // own.
  EXPECT_EQ(polls, 3);
}

TEST_F(InterpTest, DamageStateSelectsTheProgram) {
  PutShapeSource(1, ".main m\n.alternative alt\nm: " + Mark(1) + "doretno\nalt: " + Mark(2) + "doretno\n");
  // Only 0xFF in animation byte 0 selects the alternative program. 0xFE, one below it, still runs
  // the main one.
  for (int state : {0, 1, 0xFE}) {
    Run(1, {{0, state}});
    EXPECT_EQ(Written(), std::set<int>{1}) << state;
  }
  Run(1, {{0, 0xFF}});
  EXPECT_EQ(Written(), std::set<int>{2});
}

TEST_F(InterpTest, FatalOpcodesEndWithTheirText) {
  // Several opcodes share a text, such as the two radar ones and the three that report DOMAPPOLY.
  // The shape's number or the opcode name in the failure message tells them apart, not the text.
  const std::pair<Op, const char*> cases[] = {
      {donopno, "Not a real instruction (DONOP)\n"},
      {doendno, "Not a real instruction (DOEND)\n"},
      {dotcolourno, "ILLEGAL instruction - dotcolour"},
      {donoradarno, "Not a real instruction (DONORADAR)\n"},
      {doradarno, "Not a real instruction (DONORADAR)\n"},
      {dosetcolourallno, "ILLEGAL instruction - dosetcolourall"},
      {doiconno, "Not a real instruction (DOICON)\n"},
      {dodeltafieldno, "Not a real instruction (DODELTAFIELD)\n"},
      {doactualsetshiftno, "Not a real instruction (DOACTUALSETSHIFT)\n"},
      {dostackposno, "Not a real instruction (DOSTACKPOS)\n"},
      {dounstackposno, "Not a real instruction (DOUNSTACKPOS)\n"},
      {dousestackposno, "Not a real instruction (DOUSESTACKPOS)\n"},
      {dosetcolourhno, "ILLEGAL instruction - dosetcolourh"},
      {doreposno, "Not a real instruction (DOREPOS)\n"},
      {dodepthcolourno, "Not a real instruction (DODEPTHCOLOUR)\n"},
      {dodepthpolyno, "Not a real instruction (DODEPTHPOLY)\n"},
      {donextvecno, "Not a real instruction (DONEXTVEC)\n"},
      {domappolyno, "Not a real instruction (DOMAPPOLY)\n"},
      {dosetmapmapno, "Not a real instruction (DOMAPPOLY)\n"},
      {do3dbreakno, "Not a real instruction (DOMAPPOLY)\n"},
  };
  int n = 1;
  for (auto [op, text] : cases) {
    std::string code(1, static_cast<char>(OpByte(op)));
    // The operands are filled with zeros to the length the load pass expects, so that it finds the
    // doretno behind them.
    code += std::string(static_cast<std::size_t>(OPS[op].loadLength), '\0');
    code += static_cast<char>(OpByte(doretno));
    PutShape(n, Raw(code));
    // The shape has to load. The refusal under test belongs to running the opcode, not to loading
    // it.
    ASSERT_NE(GetShapeHeader(Shapes(), n), nullptr) << OPS[op].name;
    const std::string got = Refused([&] { Run(n); });
    EXPECT_THAT(got, ::testing::HasSubstr(text)) << OPS[op].name;
    ++n;
  }
}

TEST_F(InterpTest, RunawayProgramsAreRefused) {
  // A subroutine that calls itself, and one whose calls nest past the bound.
  PutShapeSource(1, "s: dogosubno s\ndoretno\n");
  EXPECT_THAT(Refused([&] { Run(1); }), ::testing::HasSubstr("Bad instruction in shape(1)"));
  std::string deep;
  // Forty nested calls, l0 to l40, are refused, while the 32 of the next program are accepted. The
  // test leaves the exact bound between those two open.
  for (int i = 0; i < 40; ++i)
    deep += "l" + std::to_string(i) + ": dogosubno l" + std::to_string(i + 1) + "\ndoretno\n";
  deep += "l40: doretno\n";
  PutShapeSource(2, deep);
  EXPECT_THAT(Refused([&] { Run(2); }), ::testing::HasSubstr("Bad instruction in shape(2)"));
  // Thirty-two levels still draw.
  std::string ok;
  for (int i = 0; i < 32; ++i) ok += "l" + std::to_string(i) + ": dogosubno l" + std::to_string(i + 1) + "\ndoretno\n";
  ok += "l32: " + Mark(7) + "doretno\n";
  PutShapeSource(3, ok);
  // An empty text means that the run ended without a fatal error.
  EXPECT_EQ(Refused([&] { Run(3); }), "");
  // A zero switch would run its own operand as an instruction.
  PutShapeSource(4, "doswitchno 1\ndoretno\n");
  std::uint8_t* code = HeaderBytes(GetShapeHeader(Shapes(), 4)) + 20;
  code[1] = 0;
  EXPECT_THAT(Refused([&] { Run(4); }), ::testing::HasSubstr("Bad instruction in shape(4)"));
  // Points whose count, changed after loading, runs past the shape's end.
  PutShapeSource(5, "donpointsno 0, 1, 1, 1\ndoretno\n");
  code = HeaderBytes(GetShapeHeader(Shapes(), 5)) + 20;
  // Offset 3 holds the number of points. The shape carries the coordinates of one point, so a
  // count of 200 reaches far beyond its bytes.
  code[3] = 200;
  EXPECT_THAT(Refused([&] { Run(5); }), ::testing::HasSubstr("Bad instruction in shape(5)"));
}

TEST_F(InterpTest, GroupShapesAreNotRun) {
  PutShapeSource(1, ".group\ndogroupno 2, 0, 0, 0, 0\ndoretno\n");
  PutShapeSource(2, "doretno\n");
  EXPECT_THAT(Refused([&] { Run(1); }), ::testing::HasSubstr("Bad shape type field (SHAPE NUMBER 1)"));
}

TEST_F(InterpTest, ALargerExponentIsTakenByTheNodeAndLaterPoints) {
  // Coordinates past what 15 bits hold (draw class 2: stored >> 4).
  PutShapeSource(1, "dopointno 0, 480000, 480000, 480000\ndopointno 1, 16, 16, 16\ndoretno\n");
  Run(1, {}, 0x4000, 0);
  // 480000 >> 4 is 30000, which fits in 15 bits. Point 1 would fit without any shift, but it comes
  // later and takes the node's raised exponent too; the node's depth becomes 0x4000 >> 4 = 0x400.
  const int e = node.exponent;
  EXPECT_EQ(e, 4);
  EXPECT_EQ(ShapeInterp.points[0].e, e);
  EXPECT_EQ(ShapeInterp.points[1].e, e);
  EXPECT_EQ(node.z, 0x4000 >> e);
}

TEST_F(InterpTest, APointNearTheLimitBesideAFarNodeTakesOneMoreStepOfExponent) {
  // 32767 ahead rotates to just under 2^31 at exponent 0; beside a node 4000
  // ahead the sum passes 32 bits. The node and the points after it take
  // exponent 1, and every point still lies where it should.
  PutShapeSource(1, "dopointno 0, 0, 0, 32767\ndopointno 1, 0, 0, -32767\ndopointno 2, 0, 0, 1\ndoretno\n");
  Run(1, {}, 4000 << 16, 0);
  EXPECT_EQ(node.exponent, 1);
  EXPECT_EQ(node.z, (4000 << 16) >> 1);
  // Each expected depth is the point's own z plus the node's 4000. Shifting p.z right by 16 - e,
  // here 15, brings it back to these whole units.
  const std::int32_t ahead[3] = {32767 + 4000, -32767 + 4000, 1 + 4000};
  for (int i = 0; i < 3; ++i) {
    const ShapePoint& p = ShapeInterp.points[i];
    EXPECT_EQ(p.e, 1) << i;
    EXPECT_NEAR(p.z >> (16 - p.e), ahead[i], 2) << i;  // the matrix's 1.15 and the bit given up
    EXPECT_EQ(p.x, 0) << i;
  }
}

TEST_F(InterpTest, ColourFromAnImageRowTakesTheLastRowPastTheImage) {
  // A 2 x 2 image: rows (5, 6) and (7, 8).
  Put("IMAGES/I1", std::string("\x11\x05\x06\x07\x08", 5));
  PutShapeSource(1, "dosetcolourno 3, -1\ndoretno\n");
  // Makes the shade entry for texel i equal to i, so the colour read back below is the texel's own
  // number.
  for (int i = 0; i < 256; ++i) Shades.a[i * 16] = static_cast<std::uint8_t>(i);
  Run(1, {{3, 0}});
  EXPECT_EQ(ShapeInterp.colour, 5);
  Run(1, {{3, 1}});  // row 64: past the image
  EXPECT_EQ(ShapeInterp.colour, 7);
  Run(1, {{3, 255}});
  EXPECT_EQ(ShapeInterp.colour, 7);
}

TEST_F(InterpTest, CompassCardSwingsATenthTowardsTheHeading) {
  PutShapeSource(1,
                 "donpointsno 0, -1, -1, 4, 1, -1, 4, 1, 1, 4\ndopointno 3, -1, 1, 4\n"
                 "docompassno 0, 1, 2, 3, 1, 64, 8\ndoretno\n");
  Put("IMAGES/I1", std::string("\x00\x05", 2));
  static AirItem air;
  air = AirItem{};
  ItemBaseInit(air);
  air.SetClassCode(ICC_AIR);
  air.Heading = 1000;
  // The card's angle lives in bytes 101 and 102 of this block, low byte first, and is carried from
  // one run to the next.
  air.AnimData = AllocAnimData(AIRCRAFT_ANIM_SIZE);
  scene.player = &air;
  struct Case {
    std::uint16_t view;
    int card;
  };
  // Looking ahead the card moves from 0 to 1000 - 900; looking back it stays.
  for (const Case c : {Case{0x8000, 0}, Case{0, 100}, Case{0, 190}}) {
    scene.viewHeading = c.view;
    // Built by hand because the node must point to the aircraft, and Run always gives it a null
    // item.
    node = ShapeNode{0, 0, 0x10000, 0, 1000, &air, nullptr, 1};
    ShapeInterp.scene = &scene;
    ShapeInterp.matrix = &matrix;
    RunShapeProgram(ShapeInterp, node);
    EXPECT_EQ(air.AnimData[101] | (air.AnimData[102] << 8), c.card) << c.view;
  }
  FreeAnimData(air.AnimData);
  air.AnimData = nullptr;
  scene.player = nullptr;
}

TEST(AnimClock, WrapsWithoutOverflow) {
  ShapeInterpreter& in = ShapeInterp;
  in.clock = INT32_MAX - 5;
  AdvanceAnimClock(in, 10);
  // Passing INT32_MAX takes INT32_MAX off the sum: 5 short of it plus 10 leaves 5. Landing exactly
  // on INT32_MAX, as in the next case, does not wrap.
  EXPECT_EQ(in.clock, 5);
  EXPECT_EQ(in.clockTenths, 0);
  in.clock = INT32_MAX - 10;
  AdvanceAnimClock(in, 10);
  EXPECT_EQ(in.clock, INT32_MAX);
  in.clock = 100;
  AdvanceAnimClock(in, 23);
  EXPECT_EQ(in.clock, 123);
  EXPECT_EQ(in.clockTenths, 12);
  // The clock belongs to the global interpreter, so it is put back to 0 for the tests that follow.
  in.clock = 0;
}

TEST(RotorAngle, ProductWrapsAsThirtyTwoBits) {
  EXPECT_EQ(RotorAngle(0), 0);
  EXPECT_EQ(RotorAngle(1), 64447);
  EXPECT_EQ(RotorAngle(200000), 40985);  // the product passes the sign bit
  EXPECT_EQ(RotorAngle(400000), 42650);  // the product passes 2^32
}

TEST(Fog, FactorAtNearFarAndBetween) {
  EXPECT_EQ(FogFactor(200000, 200000, 400000), 0);
  EXPECT_EQ(FogFactor(0, 200000, 400000), 0);
  EXPECT_EQ(FogFactor(400000, 200000, 400000), 255);
  EXPECT_EQ(FogFactor(INT32_MAX, 200000, 400000), 255);
  // Halfway between near and far gives half of 256. One unit short of far already gives 255, and
  // no distance tried goes above it.
  EXPECT_EQ(FogFactor(300000, 200000, 400000), 128);
  EXPECT_EQ(FogFactor(399999, 200000, 400000), 255);
}

TEST(Light, DirectionIsScaledToTheEstimatedLength) {
  std::int32_t v[3];
  LightDirection(0, 1000, 0, v);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 256);
  LightDirection(-1000, 0, 0, v);
  EXPECT_EQ(v[0], -256);
  // The far corners of the world stay in range (the products need 64 bits).
  LightDirection(1 << 24, 1 << 24, -(1 << 24), v);
  // An exact length would give 256 / sqrt(3), about 148, for each component. The length is only
  // estimated, so the bound of 130 leaves room for an estimate that is somewhat too long.
  for (int i = 0; i < 3; ++i) EXPECT_GE(std::abs(v[i]), 130) << i;
  EXPECT_LT(v[2], 0);
}

TEST(Light, AnItemAtTheLightIsLitFromAbove) {
  // Every difference within 0..127 gives a zero length estimate.
  for (auto [x, y, z] : {std::tuple{0, 0, 0}, std::tuple{0, 0, 0}}) {
    // Starts from values that are wrong in every component, so a function that left v alone would
    // fail the test.
    std::int32_t v[3] = {1, 1, 1};
    LightDirection(x, y, z, v);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 256);
    EXPECT_EQ(v[2], 0);
  }
  std::int32_t v[3];
  LightDirection(1, 0, 0, v);  // u = 1, L = 0 + 0
  EXPECT_EQ(v[1], 256);
}

}  // namespace
