// The shape interpreter's loop and handlers.
#include "3d/3dcom.h"

#include <climits>
#include <cstdlib>

#include "3d/animdata.h"
#include "3d/animsetup.h"
#include "3d/ground.h"
#include "geom3d/imagemap.h"
#include "3d/items.h"
#include "3d/landscap.h"
#include "3d/shapes.h"
#include "3d/sky.h"
#include "H/shapeops.h"
#include "general/maths.h"
#include "general/winerror.h"
#include "graphics/draw2d.h"
#include "graphics/polygon.h"
#include "graphics/span.h"
#include "hardware/hardpub.h"
#include "hardware/screenrec.h"

using namespace shapeops;

// Draws a shape by running its program, a string of one-byte opcodes with operands, once per tree
// node. DrawShape puts the frame, window, node and matrix into the interpreter, loads the
// animation bytes, and RunShapeProgram then finds the program's bounds and picks the checked or
// the proven loop. The loop hands each opcode to a handler, which reads its operands through ip
// and leaves ip at the next instruction. Handlers share the point table, the current colour and
// the polygon object, so a program must place its points before it shades, textures or joins them.
ShapeInterpreter ShapeInterp;

namespace {

// Joins two bytes, low byte first, so an operand may start at an odd address.
int W(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
// The same word with its sign: the bytes FE FF give 65534 from W and -2 here.
int SW(const std::uint8_t* p) { return static_cast<std::int16_t>(W(p)); }
std::int32_t D(const std::uint8_t* p) { return ReadOperand(p, 'd'); }

// Turns a pointer into the program into an offset from the shape's header, by undoing the step
// from header to code that RunShapeProgram added to codeStart. Error messages give this number as
// the line.
int ShapeOffset(const ShapeInterpreter& in, const std::uint8_t* p) {
  return static_cast<int>(p - (in.codeStart - (SHAPE_CODE_AT - SHAPE_HEADER_AT)));
}

// The abort keeps the promise of noreturn even if the message call comes back, so callers need no
// path for going on after a bad instruction.
[[noreturn]] void BadInstruction(const ShapeInterpreter& in, const std::uint8_t* at) {
  FATAL_MSG(SHAPES_SRC, "Bad instruction in shape(%d), line: %d", in.node ? in.node->shape : 0, ShapeOffset(in, at));
  std::abort();
}

// Each handler that steers, and the loop, come in two forms: Checked runs
// any program, checking each jump, count and operand length as it meets
// them; Proven runs the programs the load pass proved (ShapeProgramProven),
// whose jumps land on instructions and whose operands lie inside the shape.
// Checks of what the pass does not prove (point indexes, the depth of
// calls) stay in both.
enum class Run : bool { Checked, Proven };

// A jump target must be an instruction of the shape being drawn.
template <Run R>
const std::uint8_t* Target(const ShapeInterpreter& in, const std::uint8_t* at, std::int32_t offset) {
  // The offset counts from the address passed in, which is an operand and not the opcode before
  // it. A call whose operand lies at 100 and holds 10 goes to 110.
  const std::uint8_t* t = at + offset;
  // Tests only that the target lies inside the program; what it finds there is judged by the loop
  // when it decodes the next opcode.
  if (R == Run::Checked && (t < in.codeStart || t >= in.codeEnd)) BadInstruction(in, at);
  return t;
}

// Both loops depend on this test, since point indexes come straight from operands and the load
// pass does not prove them. The message names the start of the program because the handler's
// position is not passed in.
ShapePoint& Pt(ShapeInterpreter& in, int index) {
  if (index < 0 || index >= SHAPE_POINTS) BadInstruction(in, in.codeStart);
  return in.points[index];
}
// A reference is a point index times 16, and its low four bits are dropped: 0x30 means point 3.
// Some instructions hold plain indexes instead and go to Pt directly, so the two forms must not be
// mixed.
ShapePoint& Ref(ShapeInterpreter& in, int ref) { return Pt(in, ref >> 4); }

ProjectedPoint Projected(const ShapePoint& p) {
  return ProjectedPoint{p.x, p.y, p.z, p.sx, p.sy, static_cast<std::int16_t>(p.e)};
}

// Rotates an offset from the shape's centre (world units) by m into view
// space beside the node, aligned to the node's exponent, and projects it.
void Place(ShapeInterpreter& in, ShapePoint& out, const Matrix3& m, std::int32_t x, std::int32_t y, std::int32_t z) {
  ShapeNode& n = *in.node;
  // Rotates x, y and z in place and returns their exponent. A number v at exponent e stands for v
  // * 2^(e - 16) world units, so at exponent 16 it is plain units.
  const int e = Trans3D.TransformPoint(m, x, y, z);
  int pe = e;
  // The offset and the node can be added only at one exponent, so the finer of the two is shifted
  // down. An offset of 4096 at exponent 14 beside a node at 16 is shifted by 2 and becomes 1024,
  // the same distance.
  if (e < n.exponent) {
    const int s = n.exponent - e;
    x = PolyShift(x, s);
    y = PolyShift(y, s);
    z = PolyShift(z, s);
    pe = n.exponent;
  } else if (e > n.exponent) {
    // Here the node itself changes and stays changed for the points that follow. Points placed
    // earlier keep their old exponent, which is why each point carries its own in e.
    const int s = e - n.exponent;
    n.x = PolyShift(n.x, s);
    n.y = PolyShift(n.y, s);
    n.z = PolyShift(n.z, s);
    n.exponent = static_cast<std::uint16_t>(e);
  }
  // A rotated offset near the 32-bit limit beside a far node passes it: one
  // more step of the exponent, for the node as for the point, keeps the sum.
  auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  // Added in 64 bits so that a sum past the 32-bit range can be seen. With x at 2,000,000,000 and
  // the node at 1,000,000,000 the sum does not fit, but the halves give 1,500,000,000, which does.
  std::int64_t sx = static_cast<std::int64_t>(x) + n.x, sy = static_cast<std::int64_t>(y) + n.y,
               sz = static_cast<std::int64_t>(z) + n.z;
  if (!fits(sx) || !fits(sy) || !fits(sz)) {
    n.x = PolyShift(n.x, 1);
    n.y = PolyShift(n.y, 1);
    n.z = PolyShift(n.z, 1);
    n.exponent = static_cast<std::uint16_t>(n.exponent + 1);
    pe = n.exponent;
    sx = static_cast<std::int64_t>(PolyShift(x, 1)) + n.x;
    sy = static_cast<std::int64_t>(PolyShift(y, 1)) + n.y;
    sz = static_cast<std::int64_t>(PolyShift(z, 1)) + n.z;
  }
  out.x = static_cast<std::int32_t>(sx);
  out.y = static_cast<std::int32_t>(sy);
  out.z = static_cast<std::int32_t>(sz);
  out.e = static_cast<std::uint16_t>(pe);
  // Placing a point wipes the shade it had, so a vector instruction must come after the point it
  // lights. The texture position u, v is left alone.
  out.shade = SHADE_NONE;
  ProjectedPoint pp = Projected(out);
  Trans3D.ProjectToScreen(pp);
  out.sx = pp.sx;
  out.sy = pp.sy;
}

// Rotates a point of the shape's frame into view space beside the node.
void TransformInto(ShapeInterpreter& in, ShapePoint& out, std::int32_t x, std::int32_t y, std::int32_t z,
                   bool shifted = false) {
  // Shape coordinates are small and grow by the class shift: -3 with a shift of 4 becomes -48. The
  // shift is done unsigned because shifting a negative number left was undefined before C++20.
  // Callers that pass shifted have already scaled their numbers, and a second shift would throw
  // the point far out.
  if (!shifted) {
    x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << in.classShift);
    y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) << in.classShift);
    z = static_cast<std::int32_t>(static_cast<std::uint32_t>(z) << in.classShift);
  }
  Place(in, out, *in.matrix, x, y, z);
}

// The fog factor of 0 to 255 becomes one of 16 haze steps. A node at depth 300000 between limits
// 200000 and 400000 has factor 128 and so step 8. The depth is the node's, so one colour is hazed
// alike all over the shape.
std::uint8_t Hazed(const ShapeInterpreter& in, std::uint8_t colour) {
  return ShadeColour(colour, FogFactor(in.nodeDepth, in.fogNear, in.fogFar) >> 4);
}

void AddPoint(const ShapePoint& p) {
  const ProjectedPoint pp = Projected(p);
  // Zero is a real shade, as FlipVector makes it from 256, so the test must let it through and
  // turn away negative values only.
  if (p.shade >= 0)
    AddPolyVertexShaded(PolyObj, pp, p.shade);
  else
    AddPolyVertex(PolyObj, pp);
}
void AddTextured(const ShapePoint& p) {
  const ProjectedPoint pp = Projected(p);
  if (p.shade >= 0)
    AddPolyVertexUVShade(PolyObj, pp, p.u, p.v, p.shade);
  else
    AddPolyVertexUV(PolyObj, pp, p.u, p.v);
}

void Draw(ShapeInterpreter&) {
  if (PolyObj.target) DrawPolygon(PolyObj);
}
// The textured draws of the own aircraft and transients give the renderer
// back the render mode that a negative image number switched off.
void DrawKept(ShapeInterpreter& in) {
  Draw(in);
  // DrawShape fills savedRenderMode before the program starts, so after a draw without a negative
  // image this just sets the mode the shape began with.
  if (in.ownOrTransient) ShapeRenderMode(in, in.savedRenderMode);
}

PolyVertex HandOver(const ShapePoint& p) {
  return PolyVertex{p.x, p.y, p.z, p.sx, p.sy, 0, 0, 0, static_cast<std::int16_t>(p.e)};
}

// A line in the current colour offered to the renderer; true when it took it.
bool OfferLine(const ShapeInterpreter& in, const ShapePoint& a, const ShapePoint& b) {
  // With no screen record there is no renderer to ask, and the caller must clip and draw the line
  // itself.
  ScreenRecord* s = ShapeScreen(in);
  if (!s) return false;
  const PolyVertex va = HandOver(a), vb = HandOver(b);
  const PolyVertex* ends[2] = {&va, &vb};
  return SubmitShapePolygon(*s, ShapePrimitive{ends, in.colour});
}
// A 2-D line between screen positions, clipped to the window.
void WindowLine(ShapeInterpreter& in, std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
  // ClipCode is given no colour, so the window's colour has to be set just before it.
  SetColour(*in.window, in.colour);
  ClipCode(*in.window, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(bx), static_cast<float>(by));
}

template <Run R>
void RunFrom(ShapeInterpreter& in, const std::uint8_t* ip);

// A call in the program is a nested call of the loop, and the return opcode ends that inner loop.
// The depth limit stays in the proven form too, since a shape that calls itself would otherwise
// use up the machine's stack.
template <Run R>
void Subroutine(ShapeInterpreter& in, const std::uint8_t* target) {
  if (in.depth >= SUBROUTINE_DEPTH_MAX) BadInstruction(in, target);
  ++in.depth;
  RunFrom<R>(in, target);
  --in.depth;
}

// ---- handlers --------------------------------------------------------------

void StepOver(ShapeInterpreter& in, const std::uint8_t*& ip, int op) {
  const OperandWalk w =
      WalkOperands(static_cast<Op>(op), ip, static_cast<std::int32_t>(in.codeEnd - ip), [](const Operand&) {});
  // ip already stands past the opcode byte, so the error is reported one byte back, at the
  // instruction itself.
  if (w.length < 0 || w.error) BadInstruction(in, ip - 1);
  ip += w.length;
}
// A proven instruction's operands: a fixed length, or a walk of its counted tail.
bool HasTail(const char* layout) {
  // An opening bracket in the layout marks a part repeated by a count, whose length must be walked
  // each time. HandlerFor asks this while filling the tables, so the drawing loop never searches a
  // layout string.
  for (; *layout; ++layout)
    if (*layout == '(') return true;
  return false;
}
// The loop has already passed the opcode, so loadLength has to count the operand bytes alone.
void StepFixed(ShapeInterpreter&, const std::uint8_t*& ip, int op) { ip += OPS[op].loadLength; }
// The walk gets no real end to test against, because the load pass has shown that the operands lie
// inside the shape.
void StepCounted(ShapeInterpreter&, const std::uint8_t*& ip, int op) {
  ip += WalkOperands(static_cast<Op>(op), ip, INT32_MAX, [](const Operand&) {}).length;
}
void Nothing(ShapeInterpreter&, const std::uint8_t*&, int) {}
void Fatal(ShapeInterpreter&, const std::uint8_t*&, int op) { FATAL_MSG(COM3D_SRC, "%s", OPS[op].fatalText); }

void Point(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  TransformInto(in, Ref(in, W(ip)), SW(ip + 2), SW(ip + 4), SW(ip + 6));
  ip += 8;
}
void NPoints(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  // The first operand is a reference, but the points after it go into successive slots. A count of
  // 0 places nothing and still leaves ip past the four bytes of the head.
  const int first = W(ip) >> 4, c = W(ip + 2);
  const std::uint8_t* e = ip + 4;
  for (int i = 0; i < c; ++i, e += 6) TransformInto(in, Pt(in, first + i), SW(e), SW(e + 2), SW(e + 4));
  ip = e;
}
void Point2x(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const int a = W(ip), o = SW(ip + 2);
  const int x = SW(ip + 4), y = SW(ip + 6), z = SW(ip + 8);
  TransformInto(in, Ref(in, a), x, y, z);
  // The partner is the same point mirrored in x. Both numbers are in reference form, so they are
  // added before Ref divides by 16: 0x20 with offset 0x10 fills points 2 and 3.
  TransformInto(in, Ref(in, a + o), -x, y, z);
  ip += 10;
}
void NPoint2x(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  int a = W(ip) >> 4;
  const int c = W(ip + 2);
  const std::uint8_t* e = ip + 4;
  // The mirror offset counts from the slot of the current entry, and that slot moves on by one
  // each time. From slot 4 an offset of 0x30 puts the mirrored point in slot 7, and the next entry
  // starts from slot 5.
  for (int i = 0; i < c; ++i, e += 8, ++a) {
    const int o = SW(e), x = SW(e + 2), y = SW(e + 4), z = SW(e + 6);
    TransformInto(in, Pt(in, a), x, y, z);
    TransformInto(in, Pt(in, a + (o >> 4)), -x, y, z);
  }
  ip = e;
}
void TPoints(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const int first = W(ip) >> 4, c = W(ip + 2);
  const std::int32_t cx = SW(ip + 4) * (1 << in.classShift), cy = SW(ip + 6) * (1 << in.classShift),
                     cz = SW(ip + 8) * (1 << in.classShift);
  Matrix3 m;
  // Only the roll is set, so the points turn about an axis along the shape's z, by an angle that
  // depends on the animation clock alone.
  Transform3D::MakeMatrixHPR(0, 0, RotorAngle(in.clock), m);
  // The head is 16 bytes, of which the reference, the count and the centre are read here. Each
  // entry takes 12 bytes and gives its position in the first six.
  const std::uint8_t* e = ip + 16;
  for (int i = 0; i < c; ++i, e += 12) {
    // The points are turned about the given centre, so it is taken off before the rotation and put
    // back after it. Without that they would circle the shape's origin.
    std::int32_t x = SW(e) * (1 << in.classShift) - cx;
    std::int32_t y = SW(e + 2) * (1 << in.classShift) - cy;
    std::int32_t z = SW(e + 4) * (1 << in.classShift) - cz;
    const int r = Trans3D.TransformPoint(m, x, y, z);
    // The rotated offset goes back to exponent 16, plain units, before the centre is added,
    // because the centre is in plain units.
    x = PolyShift(x, 16 - r) + cx;
    y = PolyShift(y, 16 - r) + cy;
    z = PolyShift(z, 16 - r) + cz;
    // The class shift is already in these numbers, hence the last argument.
    TransformInto(in, Pt(in, first + i), x, y, z, true);
  }
  ip = e;
}

void Polygon(ShapeInterpreter& in, const std::uint8_t*& ip, int op) {
  const int c = ip[0];
  const std::uint8_t* r = ip + 1;
  // Smooth polygons need a base colour and a range for the vertex shades to run through; the
  // others take one flat colour.
  if (op == dosmoothpolyno || op == doquiksmoothpolyno)
    SetPolyShade(PolyObj, in.colour, static_cast<std::int16_t>(in.shadeRange));
  else
    SetPolyColour(PolyObj, in.colour);
  // The quick smooth form ignores the shades stored in the points: its first two vertices get 0
  // and the rest 255, so the order of the vertices sets the direction of the shading.
  for (int i = 0; i < c; ++i, r += 2) {
    const ShapePoint& p = Ref(in, W(r));
    if (op == doquiksmoothpolyno)
      AddPolyVertexShaded(PolyObj, Projected(p), i < 2 ? 0 : 255);
    else
      AddPoint(p);
  }
  Draw(in);
  ip = r;
}
void RelPolygon(ShapeInterpreter& in, const std::uint8_t*& ip, int op) {
  const int c = ip[0];
  int ref = W(ip + 1);
  const std::uint8_t* s = ip + 3;
  if (op == dosmthrelpolyno)
    SetPolyShade(PolyObj, in.colour, static_cast<std::int16_t>(in.shadeRange));
  else
    SetPolyColour(PolyObj, in.colour);
  for (int i = 0; i < c; ++i) {
    // Only the first reference is whole; each later one is a signed byte added to the one before.
    // From 0x40, the steps 16 and -32 give 0x50 and 0x30, so points 4, 5 and 3. One byte reaches
    // at most 8 points back or 7 forward.
    if (i > 0) ref += static_cast<std::int8_t>(*s++);
    const ShapePoint& p = Ref(in, ref);
    if (op == dosmthrelpolyno) {
      // The smooth form sets shades by position here too: none for the first vertex, 3 for the
      // second and third, 255 for the rest.
      if (i == 0)
        AddPolyVertex(PolyObj, Projected(p));
      else
        AddPolyVertexShaded(PolyObj, Projected(p), i < 3 ? 3 : 255);
    } else if (op == doquikrelpolyno) {
      AddPolyVertex(PolyObj, Projected(p));
    } else {
      AddPoint(p);
    }
  }
  Draw(in);
  ip = s;
}

void SetColourFromImage(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const int a = W(ip);
  const int image = std::abs(SW(ip + 2));
  ip += 4;
  const std::uint8_t* map = GetImageMap(ImageMaps(), image);
  // ip has already moved past the operands, so when the image or the animation byte is not there
  // the program goes on in step and the colour stays as it was.
  if (!map || a >= ANIM_BYTES) return;
  // The map's first byte holds the powers of two of its size, width in the high half: 0x87 is 256
  // wide and 128 high.
  const int width = 1 << (map[0] >> 4), height = 1 << (map[0] & 15);
  // A row past the image takes its last row.
  int row = 64 * in.anim[a];
  if (row >= height) row = height - 1;
  // Takes the first pixel of the row; the 1 steps over the size byte in front of the pixels.
  in.colour = Hazed(in, map[1 + static_cast<std::size_t>(row) * static_cast<std::size_t>(width)]);
  if (in.window) SetColour(*in.window, in.colour);
}
void SetColour256(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  // The colour is stored doubled, so 340 means colour 170; the lowest bit carries nothing here.
  in.colour = Hazed(in, static_cast<std::uint8_t>((W(ip) >> 1) & 0xFF));
  in.shadeRange = ip[2];
  in.texture = ip[3];
  ip += 4;
  if (in.window) {
    // 255 means no texture. From the fog's near limit outward the texture is left unset as well.
    if (in.texture != 255 && in.nodeDepth < in.fogNear) SetTextureImage(*in.window, in.texture);
    SetColourRange(*in.window, in.colour, in.shadeRange);
  }
}

void DrawLine3D(ShapeInterpreter& in, const ShapePoint& a, const ShapePoint& b) {
  // The renderer is asked first, and the code below runs only when it declines the line.
  if (!in.window || OfferLine(in, a, b)) return;
  ViewPoint va{a.x, a.y, a.z, a.e}, vb{b.x, b.y, b.z, b.e};
  if (!ClipLine3D(*in.window, va, vb)) return;
  std::int32_t ax, ay, bx, by;
  // The stored screen positions cannot be used, because the clip may have moved either end. The
  // ends are copies, so the shape's points stay whole for later instructions.
  Trans3D.ProjectToScreen(va.x, va.y, va.z, ax, ay);
  Trans3D.ProjectToScreen(vb.x, vb.y, vb.z, bx, by);
  WindowLine(in, ax, ay, bx, by);
}
void Line(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const ShapePoint& a = Ref(in, W(ip));
  const ShapePoint& b = Ref(in, W(ip + 2));
  ip += 4;
  DrawLine3D(in, a, b);
}
void Dot(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const ShapePoint& p = Ref(in, W(ip));
  const std::uint8_t colour = in.node->shape == 53 ? 14 : ip[2];
  // The instruction is four bytes long although only three are read.
  ip += 4;
  if (!in.window) return;
  // A point near the eye can project far outside the window, and the product with the window's
  // units could pass 32 bits; it is formed in 64. A dot beyond 0x7FFF units either way is dropped
  // before the renderer is asked.
  const std::int64_t x = static_cast<std::int64_t>(p.sx) * in.window->unitsX;
  const std::int64_t y = static_cast<std::int64_t>(p.sy) * in.window->unitsY;
  if (x < -0x7FFF || x > 0x7FFF || y < -0x7FFF || y > 0x7FFF) return;
  const std::uint8_t hazed = Hazed(in, colour);
  if (ScreenRecord* s = ShapeScreen(in)) {
    const PolyVertex v = HandOver(p);
    const PolyVertex* one[1] = {&v};
    if (SubmitShapePrimitive(*s, ShapePrimitive{one, hazed})) return;
  }
  in.window->PlotPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), hazed);  // logical units
}

void CreateIPoly(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const auto n = static_cast<std::int16_t>(SW(ip));
  ip += 2;
  // A negative image on the own aircraft or a transient draws without the
  // depth test in 16-bit modes; the draw that follows gives it back.
  if (n < 0 && in.ownOrTransient && in.scene && in.scene->sixteenBit) in.savedRenderMode = ShapeRenderMode(in, 0);
  SetPolyImage(PolyObj, n);
}
void DrawIPoly(ShapeInterpreter& in, const std::uint8_t*&, int op) {
  if (op != dodrawipolysno) {
    DrawKept(in);
    return;
  }
  // The polygon object is shared by all shapes, so the forced 3-D clip lasts for this one draw and
  // the old setting is put back.
  const std::uint8_t clip = PolyObj.clip3D;
  PolyObj.clip3D = 1;
  Draw(in);
  PolyObj.clip3D = clip;
}
void CopyIVert(ShapeInterpreter& in, const std::uint8_t*& ip, int op) {
  // The index here is plain, not a reference. The texture position stays in the point, so the form
  // that only stores it can prepare a point for a later polygon.
  ShapePoint& p = Pt(in, W(ip));
  p.u = static_cast<std::int16_t>(W(ip + 2));
  p.v = static_cast<std::int16_t>(W(ip + 4));
  ip += 6;
  if (op == docopyivertno) AddTextured(p);
}
void NIVerts(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  // First slot and count are single bytes. This only fills in texture positions; DrawNIPoly and
  // DrawNRPoly use them later.
  const int first = ip[0], n = ip[1];
  const std::uint8_t* e = ip + 2;
  for (int i = 0; i < n; ++i, e += 4) {
    ShapePoint& p = Pt(in, first + i);
    p.u = static_cast<std::int16_t>(W(e));
    p.v = static_cast<std::int16_t>(W(e + 2));
  }
  ip = e;
}
void DrawNIPoly(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const int n = ip[0];
  // The points must have been placed and given their texture positions before this, and the image
  // chosen by an earlier instruction.
  for (int i = 0; i < n; ++i) AddTextured(Pt(in, ip[1 + i]));
  ip += 1 + n;
  DrawKept(in);
}
// One step of the animation byte moves the texture by 64, so a byte of 2 gives 128. An index
// outside the animation bytes gives no shift instead of a read past their end.
int AnimShift(const ShapeInterpreter& in, int a) { return a >= 0 && a < ANIM_BYTES ? 64 * in.anim[a] : 0; }
void DrawNRPoly(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const int a = W(ip), n = ip[2];
  // With animation byte 26, outside 16-bit modes, the polygon is drawn in the current colour alone
  // and no texture shift is made.
  const bool flat = a == 26 && !in.scene->sixteenBit;
  if (flat) SetPolyColour(PolyObj, in.colour);
  for (int i = 0; i < n; ++i) {
    const ShapePoint& p = Pt(in, ip[3 + i]);
    if (flat)
      AddPolyVertex(PolyObj, Projected(p));
    else
      AddTextured(p);
  }
  ip += 3 + n;
  // The shift works on the polygon's list, so it has to come after the last vertex and before the
  // draw.
  if (!flat) ShiftPolyList(PolyObj, AnimShift(in, a));
  DrawKept(in);
}
void DrawRPoly(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  ShiftPolyList(PolyObj, AnimShift(in, W(ip)));
  ip += 2;
  DrawKept(in);
}

// The window's translucent spans on or off; the polygon takes the new routine.
void Translucent(ShapeInterpreter& in, std::int16_t on) {
  if (!in.window) return;
  SetSpanTranslucent(*in.window, on);
  // Must follow the change of the window's setting; otherwise the polygon object would go on with
  // the routine it chose for the old one.
  ReselectSpans(PolyObj);
}
void SmokeOff(ShapeInterpreter& in, const std::uint8_t*&, int) { Translucent(in, 0); }
void DrawOPoly(ShapeInterpreter& in, const std::uint8_t*&, int) {
  Translucent(in, 0);
  Draw(in);
  Translucent(in, 0);
}

void Vector(ShapeInterpreter& in, ShapePoint& p, const std::uint8_t* n) {
  // Multiplies the light by the normal, both in the shape's frame, and maps the result to a shade.
  // A product of 0 gives s = 140 and shade 140; 16256 gives s = 280 and shade 0, facing the light.
  // From s = 23 down the shade stays at 256, which s = 24 also yields, so there is no step at the
  // limit.
  const std::int32_t s = (in.light[0] * static_cast<std::int8_t>(n[0]) + in.light[1] * static_cast<std::int8_t>(n[1]) +
                          in.light[2] * static_cast<std::int8_t>(n[2]) + 16256) /
                         116;
  p.shade = static_cast<std::int16_t>(s > 23 ? 280 - s : 256);
}
void DoVector(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  if (in.scene->sixteenBit) Vector(in, Pt(in, W(ip)), ip + 2);
  ip += 5;
}
void NVec(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const int first = W(ip), c = W(ip + 2);
  const std::uint8_t* e = ip + 4;
  for (int i = 0; i < c; ++i, e += 3) Vector(in, Pt(in, first + i), e);
  ip = e;
}
void FlipVector(ShapeInterpreter& in, const std::uint8_t*& ip, int op) {
  const int first = W(ip);
  const int n = op == doflipnvecno ? W(ip + 2) : 1;
  for (int i = 0; i < n; ++i) {
    ShapePoint& p = Pt(in, first + i);
    // The shade of the opposite face: 140 becomes 116, and 256 becomes 0. Applying it twice
    // restores the old value.
    p.shade = static_cast<std::int16_t>(256 - p.shade);
  }
  ip += op == doflipnvecno ? 4 : 2;
}
void TransformLight(ShapeInterpreter& in, const std::uint8_t*&, int) {
  // Without an item there is no place to measure the light's direction from, and the shape keeps
  // its light flag off.
  if (!in.scene->sixteenBit || !in.node->item) return;
  const Item& item = *in.node->item;
  std::int32_t y = 0;
  StandingHeight(item, y);  // where the frame drew it
  std::int32_t v[3];
  // The differences are taken in 64 bits, since two 32-bit positions can lie further apart than 32
  // bits hold. The shift by 7 brings them back into range, and only their direction matters.
  LightDirection(static_cast<std::int32_t>((static_cast<std::int64_t>(in.scene->skyX) - item.X) >> 7),
                 static_cast<std::int32_t>((static_cast<std::int64_t>(in.scene->skyY) - y) >> 7),
                 static_cast<std::int32_t>((static_cast<std::int64_t>(in.scene->skyZ) - item.Z) >> 7), v);
  std::uint16_t h, p, r;
  ItemAngles(item, h, p, r);
  // The normals are stored in the shape's own frame, so the light is turned into that frame by the
  // inverse of the item's attitude. This costs one rotation instead of one per normal.
  Transform3D::MakeInverseMatrix(h, p, r, in.lightMatrix);
  const int e = Trans3D.TransformPoint(in.lightMatrix, v[0], v[1], v[2]);
  if (e < in.node->exponent) {
    for (std::int32_t& c : v) c = PolyShift(c, in.node->exponent - e);
  }
  for (int i = 0; i < 3; ++i) in.light[i] = v[i] / 0x8000;
  // From here on the polygon object lights vertices without a shade fully. DrawShape clears the
  // flag before and after the program, so it does not reach the next shape.
  in.lightFlag = 1;
}

// ---- billboards, bands and smoke trails ------------------------------------

// A size of the shape's frame at a point's exponent, kept inside 32 bits.
std::int32_t ScaledSize(const ShapeInterpreter& in, std::int32_t size, int e) {
  // Brings a size to the exponent of the point it will be added to. A size of 8 with class shift 4
  // is 128 units; at exponent 14 the shift is 6 and the result 512. Multiplying avoids shifting a
  // negative number left.
  const int shift = in.classShift + 16 - e;
  std::int64_t v = static_cast<std::int64_t>(size);
  v = shift >= 0 ? v * (std::int64_t{1} << (shift > 40 ? 40 : shift)) : v >> (-shift > 62 ? 62 : -shift);
  // The result is held to half the 32-bit range, however large the size or small the exponent.
  return static_cast<std::int32_t>(v > INT32_MAX / 2 ? INT32_MAX / 2 : (v < INT32_MIN / 2 ? INT32_MIN / 2 : v));
}

// Moves a copy of the point across the view only. Its depth and exponent stay, which is what makes
// billboards face the eye, and dx and dy must already be at that exponent.
ShapePoint Offset(const ShapePoint& p, std::int32_t dx, std::int32_t dy) {
  ShapePoint q = p;
  q.x = static_cast<std::int32_t>(static_cast<std::int64_t>(p.x) + dx);
  q.y = static_cast<std::int32_t>(static_cast<std::int64_t>(p.y) + dy);
  ProjectedPoint pp = Projected(q);
  Trans3D.ProjectToScreen(pp);
  q.sx = pp.sx;
  q.sy = pp.sy;
  return q;
}

void SetImage(std::int16_t n) {
  // Maps are looked up by the plain number; the sign matters only to the polygon object.
  GetImageMap(ImageMaps(), n < 0 ? -n : n);
  SetPolyImage(PolyObj, n);
}

// The window's span width for a billboard's draw (and 1 after it); the
// polygon takes the routine of the new width.
void SpanDepth(ShapeInterpreter& in, std::int16_t value) {
  if (!in.window) return;
  SwapSpanDepth(*in.window, &value);
  ReselectSpans(PolyObj);
}
std::int16_t WideSpans(const ShapeInterpreter& in) {
  // The mask keeps the shift within 0 to 3, so spans are 1, 2, 4 or 8 wide.
  return static_cast<std::int16_t>(1 << (in.scene->spanDepthShift & 3));
}

void AddCorners(const ShapePoint c[4], const int uv[4][2], bool reversed = false) {
  for (int j = 0; j < 4; ++j) {
    // Taking the corners backwards turns the winding round, while each corner keeps its own
    // texture position, so the picture does not change.
    const int i = reversed ? 3 - j : j;
    AddPolyVertexUV(PolyObj, Projected(c[i]), static_cast<std::int16_t>(uv[i][0]), static_cast<std::int16_t>(uv[i][1]));
  }
}

// A textured square facing the eye: half size (in the shape's units), image,
// texture rectangle and the step of its frames.
struct Sprite {
  std::int32_t half;
  std::int16_t image;
  // u1 and v1 lie one past the rectangle; the corners use u1 - 1 and v1 - 1. step is the distance
  // in v from one frame to the next.
  int u0, v0, u1, v1, step;
};

void DrawBillboard(ShapeInterpreter& in, const ShapePoint& p, const Sprite& b, int op) {
  const std::int32_t h = ScaledSize(in, b.half, p.e);
  const ShapeHeader* header = GetShapeHeader(in.node->shape);
  // Shapes with this header flag count their frames from 4. With the flag set, animation byte 6
  // and a step of 32, k is 2 and the rectangle moves down by 64.
  const int k = in.anim[8] - ((header->flags & 0x08) ? 4 : 0);
  const int f = b.step * k;
  SetImage(b.image);
  const ShapePoint c[4] = {Offset(p, h, -h), Offset(p, -h, -h), Offset(p, -h, h), Offset(p, h, h)};
  const int uv[4][2] = {{b.u0, b.v0 + f}, {b.u1 - 1, b.v0 + f}, {b.u1 - 1, b.v1 - 1 + f}, {b.u0, b.v1 - 1 + f}};
  // The sky shape's sphere keeps the span width as it is; the other billboards widen it for the
  // draw and set it to 1 afterwards.
  const bool spans = !(op == doisphereno && in.node->shape == 146);
  if (spans) SpanDepth(in, WideSpans(in));
  const bool see = op == doosphereno && (in.scene->optionFlags & 0x400);
  if (see) Translucent(in, 1);
  AddCorners(c, uv);
  Draw(in);
  if (op == doosphereno) Translucent(in, 0);
  if (spans) SpanDepth(in, 1);
}

void Billboard(ShapeInterpreter& in, const std::uint8_t*& ip, int op) {
  const ShapePoint& p = Pt(in, W(ip));
  // The word at offset 16 is passed over unread, so the step comes from 18.
  const Sprite b{D(ip + 2),  static_cast<std::int16_t>(SW(ip + 6)), SW(ip + 8), SW(ip + 10), SW(ip + 12), SW(ip + 14),
                 SW(ip + 18)};
  ip += 20;
  DrawBillboard(in, p, b, op);
}

// The offset across a band of the given width, square to the screen
// direction from a to b.
void Across(const ShapePoint& a, const ShapePoint& b, std::int32_t w, std::int32_t& ox, std::int32_t& oy) {
  std::int64_t dx = static_cast<std::int64_t>(b.sx) - a.sx, dy = static_cast<std::int64_t>(b.sy) - a.sy;
  // Halving both parts together keeps the angle and brings the differences, which can be 33 bits
  // wide, into what ArcTan2 takes.
  while (dx > 0x3FFFFFFF || dx < -0x3FFFFFFF || dy > 0x3FFFFFFF || dy < -0x3FFFFFFF) {
    dx /= 2;
    dy /= 2;
  }
  // A full turn is 0x10000, so taking off 0x4000 turns the direction by a right angle, across the
  // band.
  const auto angle =
      static_cast<std::uint16_t>(Maths.ArcTan2(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)) - 0x4000);
  std::int16_t sn, cs;
  Maths.SinCosFine(angle, sn, cs);
  // Sine and cosine are scaled by 0x8000, and 0x4000 rounds the product. A width of 100 with a
  // sine of 16384 gives 50.
  ox = static_cast<std::int32_t>((static_cast<std::int64_t>(w) * sn + 0x4000) >> 15);
  oy = static_cast<std::int32_t>((static_cast<std::int64_t>(w) * cs + 0x4000) >> 15);
}

// A textured band from a to b; v0 and v1 already carry the frame's step.
void Band(ShapeInterpreter& in, const ShapePoint& a, const ShapePoint& b, std::int32_t width, std::int16_t n, int u0,
          int v0, int u1, int v1) {
  const std::uint8_t culling = SetPolyCulling(PolyObj, 0);
  // A band with either end behind the eye is left out whole, as there is no clip here.
  if (a.z >= 0 && b.z >= 0) {
    std::int32_t ox, oy;
    Across(a, b, ScaledSize(in, width, a.e), ox, oy);
    // The offset goes to both sides of each end, so the drawn band is twice the given width.
    const ShapePoint c[4] = {Offset(a, ox, oy), Offset(a, -ox, -oy), Offset(b, -ox, -oy), Offset(b, ox, oy)};
    const int uv[4][2] = {{u0, v0}, {u1 - 1, v0}, {u1 - 1, v1 - 1}, {u0, v1 - 1}};
    SetImage(n);
    SpanDepth(in, WideSpans(in));
    AddCorners(c, uv);
    Draw(in);
    if (in.scene->sixteenBit) {  // seen from both sides
      SetImage(n);
      AddCorners(c, uv, true);
      Draw(in);
    }
    SpanDepth(in, 1);
  }
  // Stands outside the depth test, so the caller's culling comes back even when nothing was drawn.
  SetPolyCulling(PolyObj, culling);
}

void Cylinder(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const ShapePoint& a = Pt(in, ip[0]);
  const ShapePoint& b = Pt(in, ip[1]);
  const int f = SW(ip + 16), k = in.anim[8];
  // Both v limits move by the same amount, which picks a frame without changing its height: a step
  // of 32 at animation byte 3 moves them by 96.
  Band(in, a, b, SW(ip + 2), static_cast<std::int16_t>(SW(ip + 4)), SW(ip + 6), SW(ip + 8) + f * k, SW(ip + 10),
       SW(ip + 12) + f * k);
  ip += 18;
}

// The item's smoke trail, oldest segments last: from point p through each
// trail point after the first three, a band and a puff at its end.
void SmokeTrail(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const int from = W(ip);
  const auto image = static_cast<std::int16_t>(SW(ip + 2));
  const int u1 = SW(ip + 4), v1 = SW(ip + 6);
  // ip moves on before the first return, so a shape without an item or trail still leaves the
  // program in step.
  ip += 8;
  const Item* item = in.node->item;
  if (!item || !in.scene) return;
  const std::uint8_t* d = item->AnimData;
  const int slot = AnimDataBytes(d) > AIR_TRAIL_SLOT ? d[AIR_TRAIL_SLOT] : 0;
  const TrailPoint* t = TrailList(in, slot);  // none outside slots 1 to 6
  const std::uint8_t light = in.lightFlag;
  // Trail vertices carry no shade, and with the flag set they would be lit fully; the old value is
  // put back at the end.
  in.lightFlag = 0;
  ShapePoint& start = Pt(in, from);
  // Point 1 serves as working space, so whatever the shape had placed there is lost.
  ShapePoint& end = Pt(in, 1);
  const int k = in.anim[8];
  for (int n = 0; t; t = t->next, ++n) {
    if (n < 3) continue;
    // Where the point lies from the item, seen as the item's own points are.
    auto rel = [](std::int32_t p, std::int32_t o) {
      // Item and trail point may lie further apart than 32 bits can hold, so the difference is
      // clamped instead of wrapping to the other side.
      const std::int64_t v = static_cast<std::int64_t>(p) - o;
      return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
    };
    // Trail points are positions in the world, so they go through the plain view matrix. The
    // shape's own matrix would swing the whole trail round with the aircraft.
    Place(in, end, in.scene->view, rel(t->x, item->X), rel(t->y, item->Y), rel(t->z, item->Z));
    // Frame k of the band takes the v range from v1 * k to v1 * (k + 1): 64 to 96 for v1 = 32 and
    // k = 2. The puffs use the frames that start one height further down.
    Band(in, start, end, 8, image, 0, v1 * k, u1, v1 + v1 * k);
    DrawBillboard(in, end, Sprite{3, image, 0, v1, u1, 2 * v1, v1}, doisphereno);
    // The segment's end becomes the next one's start. start is the program's own point, so after
    // this instruction that slot holds the last trail point and not its first position.
    start = end;
  }
  in.lightFlag = light;
}

// ---- cockpit instruments ---------------------------------------------------

// Instruments draw only while the view looks within 80 degrees of the nose:
// the eye's heading is kept negated, so adding the aircraft's own heading
// leaves the look's angle from the nose, whatever the course.
bool InstrumentsVisible(const ShapeInterpreter& in) {
  const Item* player = in.scene->player;
  std::uint16_t h = 0, p = 0, r = 0;
  if (player) ItemAngles(*player, h, p, r);
  // The sum wraps at 16 bits and is then read with a sign, so a look to the left comes out
  // negative. With 65536 to the circle, 14563 is 80 degrees.
  const auto a = static_cast<std::int16_t>(static_cast<std::uint16_t>(in.scene->viewHeading + h));
  return a >= -14563 && a <= 14563;
}

struct AnimWords {
  const std::uint8_t* data;
  std::size_t size;
  // An item with no data, or with a block too short for the word, reads as 0, so the dials need no
  // test of their own.
  int Word(std::size_t at) const { return data && at + 2 <= size ? SW(data + at) : 0; }
};
AnimWords InstrumentData(const ShapeInterpreter& in) {
  std::uint8_t* d = in.node->item ? in.node->item->AnimData : nullptr;
  return AnimWords{d, AnimDataBytes(d)};
}

void Dial(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const std::uint8_t* o = ip;
  // Moved before the visibility test, so that a hidden dial is still stepped over.
  ip += 31;
  if (!InstrumentsVisible(in)) return;
  const AnimWords d = InstrumentData(in);
  const std::int64_t cx = SW(o), cy = -SW(o + 2), cz = SW(o + 4);
  const std::int64_t len = SW(o + 6), tail = SW(o + 26);
  // maximum is compared with the reading before the scale is applied, so it is in the reading's
  // units and not an angle.
  const std::int64_t maximum = D(o + 20), scale = SW(o + 24);
  std::int64_t v = 0;
  switch (o[30]) {
    case 0:
      v = d.Word(97);
      break;
    case 1:
      v = in.node->item ? static_cast<std::int64_t>(in.node->item->Y) * 10 / 305 : 0;
      break;
    case 2:
      v = static_cast<std::int64_t>(d.Word(99)) * 100 / 447;
      break;
    case 3:
      v = d.Word(107);
      break;
    default:
      break;
  }
  // Kind 1 has its scale in hundredths: a height of 3050 reads 100, and with scale 50 the needle
  // turns by 50 angle units. The products are 64 bits wide, and the cast to 16 bits below wraps
  // them to a turn.
  std::int64_t f = o[30] == 1 ? v * scale / 100 : v * scale;
  if (v > maximum) f = maximum * scale;
  const auto a = static_cast<std::uint16_t>(f + SW(o + 8) - 0x8000);
  std::int16_t sn, cs;
  Maths.SinCosFine(a, sn, cs);
  auto round15 = [](std::int64_t value) { return (value + 0x4000) >> 15; };
  const std::int64_t qx = cx - round15(len * sn), qy = cy - round15(len * cs);
  std::int64_t px = cx, py = cy;
  // The line runs from len + tail out to len, so a length of 40 with a tail of -10 draws the
  // stretch from 30 to 40. Equal values mean a line from the centre.
  if (len != tail) {
    px = cx - round15((len + tail) * sn);
    py = cy - round15((len + tail) * cs);
  }
  // Points 0 and 1 are overwritten by the needle, so a program cannot keep its own points there
  // across a dial.
  ShapePoint& p0 = Pt(in, 0);
  ShapePoint& p1 = Pt(in, 1);
  TransformInto(in, p0, static_cast<std::int32_t>(px), static_cast<std::int32_t>(py), static_cast<std::int32_t>(cz));
  TransformInto(in, p1, static_cast<std::int32_t>(qx), static_cast<std::int32_t>(qy), static_cast<std::int32_t>(cz));
  // No near clip: both ends must lie in front of the eye.
  if (p0.z > 0xFFFF && p1.z > 0xFFFF && in.window && !OfferLine(in, p0, p1)) WindowLine(in, p0.sx, p0.sy, p1.sx, p1.sy);
}

void Card(ShapeInterpreter& in, const std::uint8_t* o, const int uv[4][2]) {
  SetImage(static_cast<std::int16_t>(SW(o + 8)));
  for (int i = 0; i < 4; ++i) {
    // The corners are plain indexes in the first four words, with the image after them. They must
    // be in the same order as the texture positions the caller passes.
    const ShapePoint& p = Pt(in, W(o + 2 * i));
    AddPolyVertexUV(PolyObj, Projected(p), static_cast<std::int16_t>(uv[i][0]), static_cast<std::int16_t>(uv[i][1]));
  }
  Draw(in);
}

void Compass(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const std::uint8_t* o = ip;
  ip += 14;
  if (!InstrumentsVisible(in)) return;
  std::uint8_t* d = in.node->item ? in.node->item->AnimData : nullptr;
  // Bytes up to 110 are read and written below, so a shorter block is refused outright.
  if (!d || AnimDataBytes(d) < 111) return;
  std::uint16_t h = 0, p = 0, r = 0;
  ItemAngles(*in.node->item, h, p, r);
  const auto card = static_cast<std::uint16_t>(W(d + 101));
  // card is the heading shown at the last draw, and e is nine tenths of the distance still to go.
  // The 16-bit difference takes the short way round. From 0 to a heading of 1000, e is 900 and the
  // card moves to 100, then closes another tenth at each draw.
  const std::int32_t e = static_cast<std::int16_t>(static_cast<std::uint16_t>(h - card)) * 9 / 10;
  std::int32_t swing = SW(d + 109);
  const int turn = SW(d + 103);
  if ((in.scene->optionFlags & 4) && turn > 39 && swing == 0) {
    swing = (turn - 39) * 5;
    if (e <= 0) swing = -swing;
  } else {
    swing = 0;
  }
  std::uint16_t heading;
  if (swing == 0) {
    heading = static_cast<std::uint16_t>(h - e);
  } else {
    heading = static_cast<std::uint16_t>(card + 64 * swing);
    swing += swing > 0 ? -1 : 1;
  }
  d[109] = static_cast<std::uint8_t>(swing);
  d[110] = static_cast<std::uint8_t>(swing >> 8);
  const int width = SW(o + 10), height = SW(o + 12);
  // A full turn is 128 texture columns, and a quarter of the image's width shows at once. For a
  // width of 256 and a heading of 16384 the card runs from column 160 to 224.
  const int u0 = heading / 512 + width / 2, u1 = u0 + width / 4;
  const int uv[4][2] = {{u0, 0}, {u1, 0}, {u1, height}, {u0, height}};
  Card(in, o, uv);
  // Keeps the heading just shown, low byte first as W reads it; the lag at the next draw is
  // measured from it.
  d[101] = static_cast<std::uint8_t>(heading);
  d[102] = static_cast<std::uint8_t>(heading >> 8);
}

void Inclinometer(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const std::uint8_t* o = ip;
  ip += 14;
  if (!InstrumentsVisible(in)) return;
  const AnimWords d = InstrumentData(in);
  // The reading falls into steps of 341, held to seven either side. 700 gives step 2.
  int b = d.Word(111) / 341;
  b = b < -7 ? -7 : (b > 7 ? 7 : b);
  const int width = SW(o + 10), height = SW(o + 12);
  // The pictures for the steps lie one below another, so step 2 at a height of 16 uses rows 32 to
  // 48. One set serves both sides: positive steps swap the left and right edges.
  const int top = std::abs(b) * height, bottom = top + height;
  const int us = b > 0 ? width : 0, ue = b > 0 ? 0 : width;
  const int uv[4][2] = {{us, top}, {ue, top}, {ue, bottom}, {us, bottom}};
  Card(in, o, uv);
}

// ---- steering --------------------------------------------------------------

template <Run R>
void Call(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  // The subroutine runs on a copy of the pointer, so ip still stands on the operand when it
  // returns, and the step of 2 reaches the next instruction. The offset is signed and can lead
  // backwards.
  Subroutine<R>(in, Target<R>(in, ip, SW(ip)));
  ip += 2;
}
template <Run R>
void Goto(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  // The offset is read without a sign, so this jump goes forward only.
  ip = Target<R>(in, ip, W(ip));
}
template <Run R>
void IfCross(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const ShapePoint& a = Ref(in, W(ip));
  const ShapePoint& b = Ref(in, W(ip + 2));
  const ShapePoint& c = Ref(in, W(ip + 4));
  // Goes on when the three points lie on the side that EdgeSide accepts, and otherwise jumps. The
  // jump counts from the first operand, not from the word at 6 that holds it.
  if (Transform3D::EdgeSide(a, b, c))
    ip += 8;
  else
    ip = Target<R>(in, ip, SW(ip + 6));
}
template <Run R>
void Between(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  // Brings the node's depth to plain units, the units of the limits. The exponent must be read
  // afresh, since placing points may have raised it.
  const std::int32_t r = PolyShift(in.node->z, 16 - in.node->exponent);
  // The lower limit belongs to the range and the upper does not, so ranges that meet never both
  // apply.
  if (D(ip + 2) <= r && r < D(ip + 6))
    ip = Target<R>(in, ip, SW(ip));
  else
    ip += 10;
}
template <Run R>
void BitsOff(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const std::uint32_t word = static_cast<std::uint32_t>(in.anim[10]) | (static_cast<std::uint32_t>(in.anim[11]) << 8) |
                             (static_cast<std::uint32_t>(in.anim[12]) << 16) |
                             (static_cast<std::uint32_t>(in.anim[13]) << 24);
  // Each part has a two-bit state in animation bytes 10 to 13, read as one word. With 0x20 in byte
  // 10 and a shift of 4 the state is 2.
  const int s = static_cast<int>((word >> (ip[0] & 31)) & 3);
  const int a = W(ip + 1), b = W(ip + 3);
  if (s == 1 && a)
    ip = Target<R>(in, ip, a);
  else if (s == 2 && b)
    ip = Target<R>(in, ip, b);
  else if (s == 3)
    ip += 5;
  else
    ip += 6;
}
template <Run R>
void Switch(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const int n = W(ip);
  if (R == Run::Checked && n == 0) BadInstruction(in, ip - 1);  // would land on its own operand
  // The operand counts words, from its own place: 5 goes 10 bytes on.
  ip = Target<R>(in, ip, 2 * n);
}
template <Run R>
void IfCase(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const int a = W(ip), n = ip[2];
  if (R == Run::Checked && (n == 0 || a >= ANIM_BYTES)) BadInstruction(in, ip - 1);
  // The remainder keeps the choice inside the table whatever the animation byte holds: 7 with
  // three cases takes entry 1. A count of 0 would divide by zero, hence the test above.
  const std::uint8_t* word = ip + 3 + 2 * (in.anim[a] % n);
  // Each entry counts from its own address, so entries cannot be moved or copied without changing
  // their values.
  ip = Target<R>(in, word, W(word));
}
template <Run R>
void NSubs(ShapeInterpreter& in, const std::uint8_t*& ip, int) {
  const int n = W(ip);
  const std::uint8_t* word = ip + 2;
  for (int i = 0; i < n; ++i, word += 2) {
    // Polls before each part, so that the simulation's steps go on inside a shape with many
    // subroutines.
    if (in.scene && in.scene->poll) in.scene->poll();
    Subroutine<R>(in, Target<R>(in, word, SW(word)));
  }
  ip = word;
}

// The viewing aid of inspection mode: the shape's box (the hit box when the
// settings enlarge it) as twelve lines in colour 2.
void DrawBoundingBox(ShapeInterpreter& in, const ShapeHeader& h) {
  // The operands of a colour instruction in program form: 4 is colour 2 doubled, then a shade
  // range of 1, and 255 for no texture.
  static const std::uint8_t colour[4] = {4, 0, 1, 255};
  const std::uint8_t* ip = colour;
  SetColour256(in, ip, dosetcolour256no);
  // The factor counts in halves: 2 leaves the box as it is, 3 makes it half as large again and 4
  // doubles it. A half size of 10 at 3 gives 240 units.
  const int grow = in.scene->hitBoxEnlargement == 1 ? 3 : (in.scene->hitBoxEnlargement == 2 ? 4 : 2);
  const std::int32_t ext[3] = {h.halfX * 16 * grow / 2, h.halfY * 16 * grow / 2, h.halfZ * 16 * grow / 2};
  // The bits of the corner's number choose the signs, x in bit 0, y in bit 1 and z in bit 2. Each
  // edge in the table joins two corners that differ in one bit.
  for (int i = 0; i < 8; ++i)
    TransformInto(in, in.points[i], i & 1 ? ext[0] : -ext[0], i & 2 ? ext[1] : -ext[1], i & 4 ? ext[2] : -ext[2], true);
  static const int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                   {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) DrawLine3D(in, in.points[e[0]], in.points[e[1]]);
}

// Each instruction's operands must end inside its shape before it runs.
template <>
void RunFrom<Run::Checked>(ShapeInterpreter& in, const std::uint8_t* ip) {
  for (;;) {
    if (ip < in.codeStart || ip >= in.codeEnd) BadInstruction(in, ip);
    const std::uint8_t* at = ip;
    // The opcode is the upper seven bits; the lowest bit is ignored.
    const int op = *ip++ >> 1;
    // Ends this run of the loop only: inside a subroutine that means back to the caller, at the
    // top level the end of the shape.
    if (op == doretno) return;
    if (op >= OPCODE_COUNT) BadInstruction(in, at);
    const ShapeHandler h = in.dispatch[op];
    if (!h) BadInstruction(in, at);
    const OpInfo& info = OPS[op];
    if (info.draw == Draw::Step || info.draw == Draw::Call || info.draw == Draw::Goto || info.draw == Draw::IfCross ||
        info.draw == Draw::DrawBetween || info.draw == Draw::BitsOff || info.draw == Draw::Switch ||
        info.draw == Draw::IfCase || info.draw == Draw::NSubs) {
      const OperandWalk w =
          WalkOperands(static_cast<Op>(op), ip, static_cast<std::int32_t>(in.codeEnd - ip), [](const Operand&) {});
      if (w.length < 0) BadInstruction(in, at);
      // The tables behind these two instructions have as many words as their count says, so the
      // whole table is tested before the handler reads an entry.
      if (op == donsubsno && ip + 2 + 2 * W(ip) > in.codeEnd) BadInstruction(in, at);
      if (op == doifcaseno && (ip + 3 > in.codeEnd || ip + 3 + 2 * ip[2] > in.codeEnd)) BadInstruction(in, at);
    }
    h(in, ip, op);
  }
}
// The load pass proved that each instruction is a valid opcode whose
// operands lie inside the shape, that each steering lands on one and that
// the last one does not go on.
template <>
void RunFrom<Run::Proven>(ShapeInterpreter& in, const std::uint8_t* ip) {
  for (;;) {
    const int op = *ip++ >> 1;
    if (op == doretno) return;
    in.provenDispatch[op](in, ip, op);
  }
}

template <Run R>
ShapeHandler HandlerFor(int op) {
  switch (OPS[op].draw) {
    case Draw::Invalid:
      return nullptr;
    case Draw::Nop:
      // This opcode is classed as doing nothing but does draw, so it has to be picked out before
      // the class decides.
      return op == dodrawipolysno ? DrawIPoly : Nothing;
    case Draw::Fatal:
      return Fatal;
    case Draw::Ret:
      // The loops return before they look a return up, so this only fills the slot.
      return Nothing;
    case Draw::Call:
      return Call<R>;
    case Draw::Goto:
      return Goto<R>;
    case Draw::IfCross:
      return IfCross<R>;
    case Draw::DrawBetween:
      return Between<R>;
    case Draw::BitsOff:
      return BitsOff<R>;
    case Draw::Switch:
      return Switch<R>;
    case Draw::IfCase:
      return IfCase<R>;
    case Draw::NSubs:
      return NSubs<R>;
    case Draw::Step:
      break;
  }
  switch (op) {
    case dopointno:
      return Point;
    case donpointsno:
      return NPoints;
    case dopoint2xno:
      return Point2x;
    case donpoint2xno:
      return NPoint2x;
    case dontpointsno:
      return TPoints;
    case dopolygonno:
    case doquikpolyno:
    case dosmoothpolyno:
    case doquiksmoothpolyno:
      return Polygon;
    case dorelpolyno:
    case dosmthrelpolyno:
    case doquikrelpolyno:
      return RelPolygon;
    case dosetcolourno:
      return SetColourFromImage;
    case dosetcolour256no:
      return SetColour256;
    case dolineno:
      return Line;
    case dodotno:
      return Dot;
    case docreateipolyno:
      return CreateIPoly;
    case dodrawipolyno:
      return DrawIPoly;
    case docopyivertno:
    case docopyivert2no:
      return CopyIVert;
    case donivertsno:
      return NIVerts;
    case dodrawnipolyno:
      return DrawNIPoly;
    case dodrawnrpolyno:
      return DrawNRPoly;
    case dodrawrpoly:
      return DrawRPoly;
    case dodrawopoly:
      return DrawOPoly;
    case dovectorno:
      return DoVector;
    case donvecno:
      return NVec;
    case doflipvectorno:
    case doflipnvecno:
      return FlipVector;
    case dotransformlightno:
      return TransformLight;
    case dosmokedonno:
    case dosmokedoffno:
      return SmokeOff;
    case doisphereno:
    case doosphereno:
      return Billboard;
    case doicylinderno:
      return Cylinder;
    case dosmktrailno:
      return SmokeTrail;
    case dodialno:
      return Dial;
    case docompassno:
      return Compass;
    case doinclnno:
      return Inclinometer;
    default:
      // Instructions that draw nothing here are still stepped over by the length of their
      // operands, or the next operand byte would run as an opcode.
      if (R == Run::Checked) return StepOver;
      return HasTail(OPS[op].layout) ? StepCounted : StepFixed;
  }
}

}  // namespace

ShapeInterpreter::ShapeInterpreter() {
  for (int op = 0; op < OPCODE_COUNT; ++op) {
    dispatch[op] = HandlerFor<Run::Checked>(op);
    provenDispatch[op] = HandlerFor<Run::Proven>(op);
  }
  // Zeroed and owned by the interpreter, and freed by its destructor. Only the shared interpreter
  // lends its light flag to the polygon object; others leave that binding alone.
  anim = new std::uint8_t[ANIM_BYTES]();
  // While the light flag is set the polygon object lights unshaded vertices fully.
  if (this == &ShapeInterp) BindShapeLightFlag(&lightFlag);
}
ShapeInterpreter::~ShapeInterpreter() {
  // The polygon object holds a pointer to the flag, which must go before the flag does.
  if (this == &ShapeInterp) BindShapeLightFlag(nullptr);
  delete[] anim;
}

ScreenRecord* ShapeScreen(const ShapeInterpreter& in) { return in.window ? in.window->head : nullptr; }
std::uint8_t ShapeRenderMode(const ShapeInterpreter& in, std::uint8_t mode) {
  ScreenRecord* s = ShapeScreen(in);
  // Returns the mode that was set before, which callers keep in order to restore it. Without a
  // screen record it returns the argument.
  return s ? SetRenderMode(*s, mode) : mode;
}
std::uint8_t ShapeRenderOption(const ShapeInterpreter& in, std::uint8_t option) {
  ScreenRecord* s = ShapeScreen(in);
  return s ? SetRenderOption(*s, option) : option;
}

void AdvanceAnimClock(ShapeInterpreter& in, std::int32_t elapsed) {
  const std::int64_t sum = static_cast<std::int64_t>(in.clock) + elapsed;
  // Past the 32-bit limit the clock starts again just above zero and not at a negative value: 5
  // over the limit becomes 5.
  in.clock = sum > INT32_MAX ? static_cast<std::int32_t>(sum - INT32_MAX) : static_cast<std::int32_t>(sum);
  in.clockTenths = in.clock / 10;
}

std::uint16_t RotorAngle(std::int32_t clock) {
  // The product may wrap, so it is formed unsigned, where wrapping is defined. The division by -10
  // makes the angle fall as the clock rises: a clock of 10 gives -10892, or 54644 as an angle.
  const std::uint32_t product = static_cast<std::uint32_t>(clock) * 10892u;
  return static_cast<std::uint16_t>(static_cast<std::int32_t>(product) / -10);
}

int FogFactor(std::int32_t d, std::int32_t fogNear, std::int32_t fogFar) {
  // The two tests together also cover limits that are equal or the wrong way round: any depth is
  // then answered here, and the division never meets a zero.
  if (d <= fogNear) return 0;
  if (d >= fogFar) return 255;
  const std::int64_t f = 256 * (static_cast<std::int64_t>(d) - fogNear) / (static_cast<std::int64_t>(fogFar) - fogNear);
  return f < 0 ? 0 : (f > 255 ? 255 : static_cast<int>(f));
}

void LightDirection(std::int32_t dx, std::int32_t dy, std::int32_t dz, std::int32_t out[3]) {
  std::int64_t m = std::llabs(dx), o = std::llabs(dy), t = std::llabs(dz);
  if (m < o) std::swap(m, o);
  if (m < t) m = t;
  const std::int64_t big = o > t ? o : t, small = o > t ? t : o;
  std::int64_t u = big >> 2;
  // A first guess at the length without a square root, from the largest part and fractions of the
  // others. For (300, 400, 0) it is 502.
  u = u + (u >> 2) + (u >> 3) + m + (small >> 2);
  std::int64_t l = 0;
  if (u != 0) {
    const std::int64_t sq =
        static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy + static_cast<std::int64_t>(dz) * dz;
    // One Newton step, half of sq / u + u, sharpens the guess: 249 + 251 = 500 for that example.
    // The result is then (153, 204, 0), a direction about 256 long.
    l = sq / (2 * u) + u / 2;
  }
  // Also reached from (1, 0, 0), where both halves of the step round down to 0. Without this case
  // the divisions below would be by zero.
  if (l == 0) {  // the item at the light: a fixed light from above
    out[0] = 0;
    out[1] = 256;
    out[2] = 0;
    return;
  }
  out[0] = static_cast<std::int32_t>(static_cast<std::int64_t>(dx) * 256 / l);
  out[1] = static_cast<std::int32_t>(static_cast<std::int64_t>(dy) * 256 / l);
  out[2] = static_cast<std::int32_t>(static_cast<std::int64_t>(dz) * 256 / l);
}

void SetShapeAnimation(ShapeInterpreter& in, ShapeNode& node) {
  SetUpAnimation(in, node);
  // The data has done its work once the animation bytes are set. The node owned it, and clearing
  // the pointer keeps it from being freed twice.
  FreeAnimData(node.anim);
  node.anim = nullptr;
}

void RunShapeProgram(ShapeInterpreter& in, ShapeNode& node) {
  in.node = &node;
  in.nodeDepth = node.depth;
  in.fogNear = 200000;
  in.fogFar = 400000;
  if (in.scene && in.scene->sixteenBit) {
    in.fogNear = 150000;
    // In 16-bit modes aircraft fade out over a longer distance than other shapes.
    in.fogFar = node.item && node.item->ClassCode() == ICC_AIR ? 450000 : 250000;
    SetFogRange(LANDSCAP, in.fogNear, in.fogFar);  // the renderer's fog follows the shape's
  }
  ShapeHeader* h = GetShapeHeader(node.shape);
  if (ShapeClass(*h) == SHAPE_CLASS_GROUP) FATAL_MSG(COM3D_SRC, "Bad shape type field (SHAPE NUMBER %d)", node.shape);
  in.classShift = static_cast<std::uint16_t>(ClassShift(*h));
  const std::uint8_t* base = HeaderBytes(h);
  in.codeStart = base + (SHAPE_CODE_AT - SHAPE_HEADER_AT);
  // The length counts from the start of the shape's data, while base stands at the header, so the
  // header's position is taken off.
  in.codeEnd = base + ShapeLength(h) - SHAPE_HEADER_AT;
  in.depth = 0;
  // The box is drawn before the program, which is then free to overwrite the points the box used.
  if (in.scene && in.scene->inspection && in.codeEnd > in.codeStart) DrawBoundingBox(in, *h);
  if (in.codeEnd <= in.codeStart) return;  // a shape without a program draws nothing
  // Byte 0 comes from SetShapeAnimation, which must have run for this node first. Both entry
  // offsets count from the header.
  const std::uint8_t* ip = base + (in.anim[0] == DAMAGE_ALTERNATIVE ? h->altOffset : h->mainOffset);
  if (ShapeProgramProven(Shapes(), node.shape))
    RunFrom<Run::Proven>(in, ip);
  else
    RunFrom<Run::Checked>(in, ip);
}

void DrawShape(ShapeInterpreter& in, const ShapeScene& scene, WindowNode& window, ShapeNode& node,
               const Matrix3& matrix) {
  in.scene = &scene;
  in.window = &window;
  in.node = &node;
  in.matrix = &matrix;
  // The interpreter keeps plain pointers into the shape's bytes while the program runs, and the
  // program may poll the simulation, so unloading is held off until the end.
  Shapes().unloadAllowed = 0;
  in.ownOrTransient = 0;
  ScreenRecord* screen = ShapeScreen(in);
  if (node.item && (node.item->ClassCode() == ICC_TRANSIENT || node.item == scene.player)) {
    in.ownOrTransient = 1;
    if (screen) SetBatchMode(*screen, 1);
  }
  // The renderer's mode and option as the shape finds them (set, then set back).
  in.savedRenderMode = ShapeRenderMode(in, 1);
  ShapeRenderMode(in, in.savedRenderMode);
  in.savedRenderOption = ShapeRenderOption(in, 1);
  ShapeRenderOption(in, in.savedRenderOption);
  in.lightFlag = 0;
  // Must come before the program, which reads the animation bytes from its entry point onward.
  SetShapeAnimation(in, node);
  RunShapeProgram(in, node);
  // The polygon object outlives the shape, so the next one starts with culling on whatever this
  // program left.
  SetPolyCulling(PolyObj, 1);
  Shapes().unloadAllowed = 1;
  in.lightFlag = 0;
  // Batch mode goes off and the render mode to 1 whatever the program did, while the option
  // returns to what the shape found.
  if (scene.sixteenBit && screen) {
    SetBatchMode(*screen, 0);
    SetRenderMode(*screen, 1);
    SetRenderOption(*screen, in.savedRenderOption);
  }
}
