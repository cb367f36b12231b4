// The software path of the polygon object: one exponent for all vertices,
// the near, far and window clips, the facing and cockpit tests, and the edge
// walk that hands each row to the fill's span routine.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "general/winerror.h"
#include "graphics/polygon.h"
#include "hardware/frameaddr.h"
#include "hardware/hardpub.h"

namespace {

constexpr const char* kPolygonPath = "C:graphics\\polygon%i ";
[[noreturn]] void PolygonFatal(int line) { FatalError(Error, kPolygonPath, line); }

// a + (b - a) * num / den, truncating. The product of two 33-bit
// differences can pass 64 bits, so it is formed in 128.
std::int32_t Lerp(std::int32_t a, std::int32_t b, std::int64_t num, std::int64_t den) {
  // No distance between the ends means there is nothing to interpolate, so the first value stands.
  // Otherwise a = 100, b = 200 and 1/4 give 125.
  if (den == 0) return a;
  const __int128 step = static_cast<__int128>(static_cast<std::int64_t>(b) - a) * num / den;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(a + step));
}

// Clipping draws on the same pool as the Add functions, and records are not handed back until the
// next polygon begins.
PolyVertex* TakeRecord(PolygonObject& p) {
  if (p.nextFree >= p.poolEnd) PolygonFatal(3339);  // "Out of vertex space"
  return p.nextFree++;
}

// The shaded image fills pass both this test and Textured, so their shade and their texture
// coordinates are carried along.
bool Shaded(const PolygonObject& p) {
  return p.fillMode == FillShadeDither || p.fillMode == FillShade || p.fillMode == FillShadedImageDither ||
         p.fillMode == FillShadedImage;
}

bool Textured(const PolygonObject& p) {
  return p.fillMode == FillImage || p.fillMode == FillImageKey || p.fillMode == FillShadedImageDither ||
         p.fillMode == FillShadedImage;
}

// An output list being written, with its capacity and the fatal line of an
// overflow.
struct ListOut {
  // Must have room for capacity + 1 pointers, since a null follows the last vertex.
  PolyVertex** slots;
  int count = 0;
  int capacity;
  void Add(PolyVertex* v, int line) {
    if (count >= capacity) PolygonFatal(line);
    slots[count++] = v;
    slots[count] = nullptr;
  }
};

// Brings a clip result back into ivertz, which frees zvertz for the next stage to write. A list
// already in ivertz is only terminated.
void TakeList(PolygonObject& p, const ListOut& out) {
  PolyVertex** list = p.ivertz + 1;
  if (out.slots != list) std::copy(out.slots, out.slots + out.count, list);
  list[out.count] = nullptr;
  p.vertexList = list;
  p.vertexCount = out.count;
}

// The crossing of edge C-N with the plane z = plane.
PolyVertex* Crossing(PolygonObject& p, const PolyVertex& c, const PolyVertex& n, std::int32_t plane, bool far) {
  // Ordering the ends by depth makes the result independent of the walking direction, so two
  // polygons sharing an edge cut it at the same point and leave no gap.
  const PolyVertex lo = n.z < c.z ? n : c;
  const PolyVertex hi = n.z < c.z ? c : n;
  // Halved so that the differences cannot overflow.
  const std::int64_t num = (plane >> 1) - (lo.z >> 1);
  // For a plane at 0x1000 between depths 0 and 0x4000 this gives 0x800 / 0x2000, a quarter of the
  // way.
  const std::int64_t den = (hi.z >> 1) - (lo.z >> 1);
  PolyVertex* v = TakeRecord(p);
  PolyVertex out = lo;
  out.x = Lerp(lo.x, hi.x, num, den);
  out.y = Lerp(lo.y, hi.y, num, den);
  out.u = Lerp(lo.u, hi.u, num, den);
  out.v = Lerp(lo.v, hi.v, num, den);
  out.shade = far ? 0xFF000 : Lerp(lo.shade, hi.shade, num, den);  // the far edge is fully shaded
  out.z = plane;
  out.e = lo.e;
  // The new point has no screen position yet, and the window clip and the scan work on sx and sy.
  Trans3D.ProjectToScreen(out.x, out.y, out.z, out.sx, out.sy);
  *v = out;
  return v;
}

// One pass of the near (keep z >= plane) or far (keep z <= plane) clip, into
// a list of `capacity` vertices.
bool ClipZ(PolygonObject& p, bool far, int capacity, const int lines[3]) {
  // Walks the edges in order, keeping the vertices on the visible side and adding a crossing where
  // an edge changes side. The three numbers in lines are for overflow at a kept vertex, a leaving
  // edge and an entering edge.
  const int n = p.vertexCount;
  PolyVertex** in = p.vertexList;
  ListOut out{p.zvertzList, 0, capacity};
  const std::int32_t plane = far ? p.farLimit : p.nearLimit;
  for (int i = 0; i < n; ++i) {
    PolyVertex* c = in[i];
    // The modulo closes the polygon: the last vertex is paired with the first.
    PolyVertex* nx = in[(i + 1) % n];
    const bool cIn = far ? c->z <= plane : c->z >= plane;
    if (cIn) {
      out.Add(c, lines[0]);
      // The near test is strict and the far test is not: with a far plane at 500, a next vertex at
      // exactly 500 still gets a crossing of its own.
      const bool leaves = far ? nx->z >= plane : nx->z < plane;
      if (leaves) out.Add(Crossing(p, *c, *nx, plane, far), lines[1]);
    } else {
      const bool enters = far ? nx->z <= plane : nx->z >= plane;
      if (enters) out.Add(Crossing(p, *c, *nx, plane, far), lines[2]);
    }
  }
  // What is left has no area. The polygon's own list is not replaced in this case.
  if (out.count < 3) return false;
  TakeList(p, out);
  return true;
}

// Midpoint bisection of the 3-D edge until its projection meets the row (or
// column), so that textures stay on the surface at the window edges.
template <bool Row>
void Bisect(const PolyVertex& a, const PolyVertex& b, PolyVertex& out) {
  // The wanted row or column is taken from out itself, so the caller must have stored it there.
  const std::int32_t target = Row ? out.sy : out.sx;
  auto at = [](const PolyVertex& v) { return Row ? v.sy : v.sx; };
  const PolyVertex* found = nullptr;
  // An end already on the line is used as it is, without the rounding of the halving steps.
  if (target == at(a))
    found = &a;
  else if (target == at(b))
    found = &b;
  PolyVertex m{};
  if (found == nullptr) {
    // From here t is the end with the smaller screen coordinate and u the one with the larger; the
    // comparison below relies on that order.
    PolyVertex t = at(a) < at(b) ? a : b;
    PolyVertex u = at(a) < at(b) ? b : a;
    // The bound ends the search when rounding keeps the projection from ever landing on the
    // target; the last midpoint is then used.
    for (int i = 0; i < 100; ++i) {
      m = t;
      // Halving before adding cannot overflow but drops the low bits: 3 and 5 give 3, not 4.
      m.x = (t.x >> 1) + (u.x >> 1);
      m.y = (t.y >> 1) + (u.y >> 1);
      m.z = (t.z >> 1) + (u.z >> 1);
      m.u = static_cast<std::int32_t>(t.u + ((static_cast<std::int64_t>(u.u) - t.u) >> 1));
      m.v = static_cast<std::int32_t>(t.v + ((static_cast<std::int64_t>(u.v) - t.v) >> 1));
      m.shade = static_cast<std::int32_t>(t.shade + ((static_cast<std::int64_t>(u.shade) - t.shade) >> 1));
      Trans3D.ProjectToScreen(m.x, m.y, m.z, m.sx, m.sy);
      if (at(m) == target) break;
      if (at(m) < target)
        t = m;
      else
        u = m;
    }
    found = &m;
  }
  // Shade and the screen position are left out on purpose, since ClipAt has already set them along
  // the screen edge.
  out.x = found->x;
  out.y = found->y;
  out.z = found->z;
  out.u = found->u;
  out.v = found->v;
}

template <bool Row>
void ClipAt(PolygonObject& p, std::int32_t line, const PolyVertex& a, const PolyVertex& b, PolyVertex& out) {
  const std::int32_t a0 = Row ? a.sy : a.sx, b0 = Row ? b.sy : b.sx;
  // For an edge from row 10 to row 30 cut at row 15 the fraction is 5/20, and the other attributes
  // move a quarter of the way too.
  const std::int64_t num = static_cast<std::int64_t>(line) - a0, den = static_cast<std::int64_t>(b0) - a0;
  if (Row) {
    // Stored first because Bisect reads it as its target.
    out.sy = line;
    out.sx = Lerp(a.sx, b.sx, num, den);
  } else {
    out.sx = line;
    out.sy = Lerp(a.sy, b.sy, num, den);
  }
  if (Shaded(p)) out.shade = Lerp(a.shade, b.shade, num, den);
  if (Textured(p)) {
    // Without clip3D the texture is interpolated straight along the screen edge, which is cheaper
    // but ignores perspective.
    if (p.clip3D == 0) {
      out.u = Lerp(a.u, b.u, num, den);
      out.v = Lerp(a.v, b.v, num, den);
    } else {
      Bisect<Row>(a, b, out);
    }
  }
}

enum class Edge { Top, Bottom, Left, Right };

// The bounds are inclusive on all four sides, so a vertex lying on an edge of the window is kept
// without a crossing.
bool Inside(const PolygonObject& p, const PolyVertex& v, Edge e) {
  switch (e) {
    case Edge::Top:
      return v.sy >= p.clipTop;
    case Edge::Bottom:
      return v.sy <= p.clipBottom;
    case Edge::Left:
      return v.sx >= p.clipLeft;
    case Edge::Right:
      return v.sx <= p.clipRight;
  }
  return true;
}

// Starts as a copy of the inside vertex, so attributes the fill does not use keep that vertex's
// values. Cutting from inside to outside also gives one rounding for both directions of the edge;
// c supplies the exponent.
PolyVertex* Between(PolygonObject& p, const PolyVertex& inside, const PolyVertex& outside, const PolyVertex& c,
                    Edge e) {
  PolyVertex* v = TakeRecord(p);
  *v = inside;
  v->e = c.e;
  switch (e) {
    case Edge::Top:
      ClipAtRow(p, p.clipTop, inside, outside, *v);
      break;
    case Edge::Bottom:
      ClipAtRow(p, p.clipBottom, inside, outside, *v);
      break;
    case Edge::Left:
      ClipAtColumn(p, p.clipLeft, inside, outside, *v);
      break;
    case Edge::Right:
      ClipAtColumn(p, p.clipRight, inside, outside, *v);
      break;
  }
  return v;
}

// A window-clip overflow is refused as the near clip's is.
constexpr int kWindowClipOverflowLine = 1225;

// ---------------------------------------------------------------------------
// The edge walk

struct EdgeWalk {
  int pos = 0;  // the vertex this edge ends at (the next edge starts there)
  int dir = 1;
  SpanEdge e;
  std::int32_t dx = 0, du = 0, dv = 0, ds = 0;
  // Rows left before the next edge has to be started.
  std::int32_t counter = 0;
};

// Vertices are numbered from 1: with four of them 5 becomes 1 and 0 becomes 4. It corrects a
// single step past either end, not larger jumps.
int Wrap(int pos, int n) {
  if (pos > n) return 1;
  if (pos < 1) return n;
  return pos;
}

// One division an edge and attribute; in 32 bits when the difference fits
// (a 64-bit division costs several times as much, and small polygons are
// mostly edge set-ups).
std::int32_t Slope(std::int64_t difference, std::int32_t dy) {
  // INT32_MIN is left to the 64-bit division, because dividing it by -1 overflows in 32 bits.
  if (difference > INT32_MIN && difference <= INT32_MAX) return static_cast<std::int32_t>(difference) / dy;
  return static_cast<std::int32_t>(difference / dy);
}

std::int32_t Slope(std::int32_t from, std::int32_t to, std::int32_t dy) {
  return Slope(static_cast<std::int64_t>(to) - from, dy);
}

// Starts the edge from w.pos to the next vertex on another row.
void StartEdge(PolygonObject& p, EdgeWalk& w, bool first, bool shade, bool uv) {
  const int n = p.vertexCount;
  int next = Wrap(w.pos + w.dir, n);
  // Level edges cover no further rows and are passed over. The guard ends the loop when no vertex
  // on another row is found.
  for (int guard = n; guard > 0 && p.Vertex(next)->sy == p.Vertex(w.pos)->sy; --guard) {
    w.pos = next;
    next = Wrap(next + w.dir, n);
  }
  const PolyVertex& c = *p.Vertex(w.pos);
  const PolyVertex& t = *p.Vertex(next);
  std::int32_t dy = t.sy - c.sy;
  // Avoids a division by zero when the search found no other row.
  if (dy == 0) dy = 1;
  w.e.sx = static_cast<std::int32_t>(static_cast<std::int64_t>(c.sx) * 65536);
  w.dx = Slope((static_cast<std::int64_t>(t.sx) - c.sx) * 65536, dy);
  // Only the attributes of the fill are walked.
  w.e.u = c.u;
  w.e.v = c.v;
  w.e.shade = c.shade;
  if (uv) {
    w.du = Slope(c.u, t.u, dy);
    w.dv = Slope(c.v, t.v, dy);
  }
  if (shade) w.ds = Slope(c.shade, t.shade, dy);
  // The first edge also draws its starting row; a later one starts on a row that is already drawn.
  // From row 10 to 14 the counter is 5 for rows 10 to 14, and a following edge to row 20 counts 6
  // for rows 15 to 20.
  w.counter = first ? dy + 1 : dy;
  w.pos = next;
}

// Values wrap as the 32-bit registers of the walk do (texture coordinates
// repeat; a wild shade only lands on some level).
inline std::int32_t Wrapped(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Slopes of attributes outside the fill remain 0, so adding them changes nothing.
void StepEdge(EdgeWalk& w) {
  w.e.sx = Wrapped(w.e.sx, w.dx);
  w.e.u = Wrapped(w.e.u, w.du);
  w.e.v = Wrapped(w.e.v, w.dv);
  w.e.shade = Wrapped(w.e.shade, w.ds);
}

// Holds the frame surface for the length of a scope, so the unlock happens on leaving it however
// that comes about. A window without a screen record needs no lock.
struct FrameLock {
  ScreenRecord* s;
  explicit FrameLock(WindowNode& w) : s(w.head) {
    if (s != nullptr) LockFrameSurface(*s, true, 1, 3);
  }
  ~FrameLock() {
    if (s != nullptr) UnlockFrameSurface(*s, 1, 3);
  }
  // A copy would unlock the surface a second time.
  FrameLock(const FrameLock&) = delete;
  FrameLock& operator=(const FrameLock&) = delete;
};

// What is done to the edge ends for one row. Cross joins the row to the one above, with the change
// kept in the running edge or merely passed to the span; ShadeFloor raises negative shades to 0;
// Nudge moves the raw ends outward by 1.
enum class Adjust { None, CrossKept, CrossPassed, ShadeFloor, Nudge, ShadeFloorNudge };

template <Adjust A>
void Walk(PolygonObject& p, const ScanFrame& f) {
  WindowNode& w = *p.target;
  // Tested before the lock is taken, so there is nothing to undo on return.
  if (w.origin == nullptr || p.spanRoutine == nullptr) return;
  FrameLock lock(w);
  std::uint8_t* row = OffsetAddress(w.origin, static_cast<std::intptr_t>(f.top) * w.pitch);
  EdgeWalk left, right;
  left.pos = f.leftStart;
  left.dir = f.direction;
  // The two sides run round the vertex list in opposite directions from the top and meet at the
  // bottom.
  right.pos = f.rightStart;
  right.dir = -f.direction;
  const bool shade = Shaded(p), uv = Textured(p);
  StartEdge(p, left, true, shade, uv);
  StartEdge(p, right, true, shade, uv);
  left.e.row = f.top;
  std::int32_t prevLeft = 0, prevRight = 0;
  // Clip columns in 16.16. The right one includes its whole pixel: 319 becomes 0x13FFFFF.
  const std::int32_t clipLeft = PolyShift(p.clipLeft, -16);
  const std::int32_t clipRight = PolyShift(p.clipRight, -16) | 0xFFFF;
  for (std::int32_t r = 0; r < f.rows; ++r) {
    // The routine reads the running edges; what is adjusted only for the
    // call is put back after it (no copies of the edges a row).
    SpanEdge& l = left.e;
    SpanEdge& rt = right.e;
    std::int32_t keepLeft = l.sx, keepRight = rt.sx;
    const std::int32_t shadeLeft = l.shade, shadeRight = rt.shade;
    if constexpr (A == Adjust::CrossKept || A == Adjust::CrossPassed) {
      // Rows of a sliver touch the row above.
      if (r > 0) {
        // If the row above ended at column 50 and this one would start at 53, it starts at 50, so
        // thin shapes have no holes.
        l.sx = std::min(l.sx, prevRight);
        rt.sx = std::max(rt.sx, prevLeft);
      }
      if constexpr (A == Adjust::CrossKept) {
        // Storing the adjusted ends makes the next row step from them instead of from the true
        // edge.
        keepLeft = l.sx;
        keepRight = rt.sx;
      }
      prevLeft = l.sx;
      prevRight = rt.sx;
    }
    if constexpr (A == Adjust::ShadeFloor || A == Adjust::ShadeFloorNudge) {
      // Interpolation can carry a shade below zero, which would select a level before the first.
      // The original value is put back after the call so the slope is undisturbed.
      l.shade = std::max(l.shade, 0);
      rt.shade = std::max(rt.shade, 0);
    }
    if constexpr (A == Adjust::Nudge || A == Adjust::ShadeFloorNudge) {
      // The raw 16.16 values against the integer clip edges.
      if (l.sx > p.clipLeft) l.sx -= 1;
      if (rt.sx < p.clipRight) rt.sx += 1;
    }
    // The clips keep a convex polygon's edges inside the window; a polygon
    // that folds over itself can walk an edge past its end, so no span may
    // leave the clip rectangle.
    l.sx = std::max(l.sx, clipLeft);
    rt.sx = std::min(rt.sx, clipRight);
    p.spanRoutine(row, l, rt);
    l.sx = keepLeft;
    rt.sx = keepRight;
    if constexpr (A == Adjust::ShadeFloor || A == Adjust::ShadeFloorNudge) {
      l.shade = shadeLeft;
      rt.shade = shadeRight;
    }
    // The new edge is loaded at the shared vertex, whose row has just been drawn, and the step
    // below then moves it to the following row.
    if (--left.counter == 0) StartEdge(p, left, false, shade, uv);
    if (--right.counter == 0) StartEdge(p, right, false, shade, uv);
    StepEdge(left);
    StepEdge(right);
    ++left.e.row;
    row = OffsetAddress(row, w.pitch);
  }
}

template <bool ShadeFloor>
void OneRow(PolygonObject& p, const ScanFrame& f) {
  WindowNode& w = *p.target;
  if (w.origin == nullptr || p.spanRoutine == nullptr) return;
  // With no height to walk, the span simply joins the leftmost and the rightmost vertex.
  int lo = 1, hi = 1;
  for (int i = 2; i <= p.vertexCount; ++i) {
    const std::int32_t x = p.Vertex(i)->sx;
    if (x < p.Vertex(lo)->sx)
      lo = i;
    else if (x > p.Vertex(hi)->sx)
      hi = i;
  }
  // Both are still the same vertex when the polygon lies in a single column; nothing is drawn
  // then.
  if (lo == hi) return;
  auto edge = [&](const PolyVertex& v) {
    SpanEdge e;
    e.sx = static_cast<std::int32_t>(static_cast<std::int64_t>(v.sx) * 65536);
    e.row = f.top;
    e.u = v.u;
    e.v = v.v;
    e.shade = ShadeFloor ? std::max(v.shade, 0) : v.shade;
    return e;
  };
  const SpanEdge l = edge(*p.Vertex(lo)), r = edge(*p.Vertex(hi));
  FrameLock lock(w);
  p.spanRoutine(OffsetAddress(w.origin, static_cast<std::intptr_t>(f.top) * w.pitch), l, r);
}

}  // namespace

// ---------------------------------------------------------------------------

void UnifyVertexShift(PolygonObject& p) {
  // The largest exponent is chosen so that the others shift right, which can lose low bits but not
  // overflow: with e = 4 and a top of 6, x, y and z are shifted by 2. Scaling the three alike
  // leaves sx and sy valid.
  std::int16_t top = p.Vertex(1)->e;
  for (int i = 2; i <= p.vertexCount; ++i) top = std::max<std::int16_t>(top, p.Vertex(i)->e);
  for (int i = 1; i <= p.vertexCount; ++i) {
    PolyVertex* v = p.Vertex(i);
    if (v->e == top) continue;
    const int by = top - v->e;
    v->x = PolyShift(v->x, by);
    v->y = PolyShift(v->y, by);
    v->z = PolyShift(v->z, by);
    // Recorded in the vertex, so drawing the same polygon again does not shift it twice.
    v->e = top;
  }
  // With a top exponent of 16 this is farDistance itself, with 4 it is farDistance << 12,
  // saturated if too large.
  p.farLimit = PolyShift(p.farDistance, top - 16);
  p.nearLimit = PolyShift(0x10000, top);
}

bool ClipPolygonNearZ(PolygonObject& p) {
  static constexpr int lines[3] = {1225, 1289, 1361};  // "ZVERTZ buffer o'flow"
  return ClipZ(p, false, POLY_NEAR_CLIP_VERTICES, lines);
}

bool ClipPolygonFarZ(PolygonObject& p) {
  static constexpr int lines[3] = {1445, 1503, 1575};
  return ClipZ(p, true, POLY_FAR_CLIP_VERTICES, lines);
}

// Judges by the first three vertices, so at least three must be left in the list.
bool PolyFacesViewer(PolygonObject& p) { return Transform3D::EdgeSide(*p.Vertex(1), *p.Vertex(2), *p.Vertex(3)); }

bool ClipPolygonToWindow(PolygonObject& p) {
  // Polygons wholly inside the window skip the four passes and use no records.
  bool all = true;
  for (int i = 1; i <= p.vertexCount && all; ++i) {
    const PolyVertex& v = *p.Vertex(i);
    all = v.sx >= p.clipLeft && v.sx <= p.clipRight && v.sy >= p.clipTop && v.sy <= p.clipBottom;
  }
  if (all) return true;
  // The passes alternate between the two lists, so input and output differ. The incoming list is
  // in ivertz, hence the first pass writes the other one and the fourth ends in ivertz again.
  PolyVertex** lists[2] = {p.windowClipList, p.ivertz + 1};
  const Edge edges[4] = {Edge::Top, Edge::Bottom, Edge::Left, Edge::Right};
  for (int pass = 0; pass < 4; ++pass) {
    const Edge e = edges[pass];
    PolyVertex** in = p.vertexList;
    const int n = p.vertexCount;
    ListOut out{lists[pass & 1], 0, POLY_WINDOW_CLIP_VERTICES};
    for (int i = 0; i < n; ++i) {
      PolyVertex* c = in[i];
      PolyVertex* nx = in[(i + 1) % n];
      const bool cIn = Inside(p, *c, e), nIn = Inside(p, *nx, e);
      if (cIn) {
        out.Add(c, kWindowClipOverflowLine);
        if (!nIn) out.Add(Between(p, *c, *nx, *c, e), kWindowClipOverflowLine);
      } else if (nIn) {
        // The arguments are turned round because the next vertex is the inside one here; the
        // exponent still comes from the current vertex.
        out.Add(Between(p, *nx, *c, *c, e), kWindowClipOverflowLine);
      }
    }
    p.vertexList = out.slots;
    p.vertexCount = out.count;
    if (out.count < 3) {
      // Even an emptied polygon gets its list back in ivertz, so vertexList does not stay on the
      // scratch list.
      TakeList(p, out);
      return false;
    }
  }
  TakeList(p, ListOut{p.vertexList, p.vertexCount, POLY_WINDOW_CLIP_VERTICES});
  return true;
}

void ClipAtRow(PolygonObject& p, std::int32_t row, const PolyVertex& a, const PolyVertex& b, PolyVertex& out) {
  ClipAt<true>(p, row, a, b, out);
}

void ClipAtColumn(PolygonObject& p, std::int32_t column, const PolyVertex& a, const PolyVertex& b, PolyVertex& out) {
  ClipAt<false>(p, column, a, b, out);
}

// The row must already be in out.sy, and the column in out.sx for the sibling below.
void BisectAtRow(const PolyVertex& a, const PolyVertex& b, PolyVertex& out) { Bisect<true>(a, b, out); }
void BisectAtColumn(const PolyVertex& a, const PolyVertex& b, PolyVertex& out) { Bisect<false>(a, b, out); }

// Tests sample points only: the vertices, the middle of each edge and the mean of the vertices,
// nine points for a quad. A single one on or above the limit is enough to draw the polygon.
bool HiddenByColumnLimits(PolygonObject& p) {
  const ColumnLimit* limits = p.activeColumnLimits;
  if (limits == nullptr) return false;
  // The mask polygons are what the limits are measured from, so they must not be hidden by them.
  if (p.fillMode == FillColour && p.colour == TRANSPARENT_COLOUR) return false;
  // A point outside the buffer's columns is never behind the cockpit.
  auto onOrAbove = [&](std::int64_t x, std::int64_t y) {
    const std::int64_t column = x - p.clipLeft;
    if (column < 0 || column >= p.columnLimitCount) return true;
    return y <= limits[column].end;
  };
  std::int64_t sumX = 0, sumY = 0;
  const int n = p.vertexCount;
  for (int i = 1; i <= n; ++i) {
    const PolyVertex& v = *p.Vertex(i);
    const PolyVertex& w = *p.Vertex(i == n ? 1 : i + 1);
    if (onOrAbove(v.sx, v.sy)) return false;
    if (onOrAbove((static_cast<std::int64_t>(v.sx) + w.sx) >> 1, (static_cast<std::int64_t>(v.sy) + w.sy) >> 1))
      return false;
    sumX += v.sx;
    sumY += v.sy;
  }
  return !onOrAbove(sumX / n, sumY / n);
}

void ScanPolygon(PolygonObject& p) {
  const int n = p.vertexCount;
  int top = 1, bottom = 1;
  for (int i = 2; i <= n; ++i) {
    if (p.Vertex(i)->sy < p.Vertex(top)->sy) top = i;
    if (p.Vertex(i)->sy > p.Vertex(bottom)->sy) bottom = i;
  }
  ScanFrame f;
  const std::int32_t topRow = p.Vertex(top)->sy;
  f.top = topRow;
  // A polygon one row high has no edges to walk and goes to the single-row routine.
  if (topRow == p.Vertex(bottom)->sy) {
    if (p.rowRoutine != nullptr) p.rowRoutine(p, f);
    return;
  }
  int b = top, a = top;
  // On a flat top b moves forward and a backward to its two ends: if vertices 2 and 3 share the
  // top row, a is 2 and b is 3. The guards bound the walk by the vertex count.
  for (int guard = n; guard > 0 && p.Vertex(Wrap(b + 1, n))->sy == topRow; --guard) b = Wrap(b + 1, n);
  for (int guard = n; guard > 0 && p.Vertex(Wrap(a - 1, n))->sy == topRow; --guard) a = Wrap(a - 1, n);
  // This is the direction of the left side; Walk uses the opposite one for the right.
  f.direction = -1;
  f.leftStart = a;
  f.rightStart = b;
  const PolyVertex& va = *p.Vertex(a);
  const PolyVertex& vb = *p.Vertex(b);
  bool swap = va.sx > vb.sx;
  if (va.sx == vb.sx) {
    const PolyVertex& nx = *p.Vertex(Wrap(b + 1, n));
    const PolyVertex& pv = *p.Vertex(Wrap(a - 1, n));
    // Both sides start in the same column, so their slopes decide, cross-multiplied to avoid a
    // division. From (100, 10) with next (80, 20) and previous (130, 20), -200 < 300 holds and the
    // next side becomes the left one.
    swap = (static_cast<std::int64_t>(pv.sy) - vb.sy) * (static_cast<std::int64_t>(nx.sx) - va.sx) <
           (static_cast<std::int64_t>(nx.sy) - va.sy) * (static_cast<std::int64_t>(pv.sx) - vb.sx);
  }
  if (swap) {
    f.leftStart = b;
    f.rightStart = a;
    f.direction = 1;
  }
  // Both end rows count: 10 to 20 makes 11.
  f.rows = p.Vertex(bottom)->sy - topRow + 1;
  if (p.scanRoutine != nullptr) p.scanRoutine(p, f);
}

void ScanColour(PolygonObject& p, const ScanFrame& f) { Walk<Adjust::CrossKept>(p, f); }
void ScanShade(PolygonObject& p, const ScanFrame& f) { Walk<Adjust::ShadeFloor>(p, f); }
// The joined ends last for one row here, so the edges keep their true slopes, unlike in the colour
// fill.
void ScanImage(PolygonObject& p, const ScanFrame& f) { Walk<Adjust::CrossPassed>(p, f); }
void ScanImagePtr(PolygonObject& p, const ScanFrame& f) { Walk<Adjust::Nudge>(p, f); }
void ScanShadedImage(PolygonObject& p, const ScanFrame& f) { Walk<Adjust::None>(p, f); }
void ScanShadedImagePtr(PolygonObject& p, const ScanFrame& f) { Walk<Adjust::ShadeFloorNudge>(p, f); }
void RowColour(PolygonObject& p, const ScanFrame& f) { OneRow<false>(p, f); }
// The shade floor is applied once to the two ends, as there are no running edges to restore.
void RowShade(PolygonObject& p, const ScanFrame& f) { OneRow<true>(p, f); }
void RowImage(PolygonObject& p, const ScanFrame& f) { OneRow<false>(p, f); }
void RowShadedImage(PolygonObject& p, const ScanFrame& f) { OneRow<true>(p, f); }
