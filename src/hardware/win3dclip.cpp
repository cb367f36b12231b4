// The view constants and the view-volume clippers. Every execute buffer runs
// unclipped, so the renderer cuts polygons, lines, dots and landscape
// triangles against the view pyramid itself before they are converted: x
// from -z to z, y from -0.75 z to 0.75 z (a 90-degree field of view in the
// 4:3 shape of every mode), z from the near plane to the far distance.
#include <algorithm>
#include <bit>
#include <cmath>

#include "geom3d/transform.h"
#include "geom3d/polyobject.h"
#include "hardware/screenrec.h"
#include "hardware/win3d.h"
#include "hardware/win3dint.h"

// Every polygon the polygon object hands over fits the lists with the vertex
// each of the six planes can add.
static_assert(CLIP_LIST_VERTICES >= POLY_MAX_VERTICES + 6);

ViewConstants RendererView;

namespace {

constexpr std::uint8_t kSideBits = CLIP_LEFT | CLIP_RIGHT | CLIP_TOP | CLIP_BOTTOM;

// Within this of zero an edge's step counts as none (the side planes take
// the crossing from the edge's start instead of dividing by it).
constexpr float kFlat = 0.01f;

float Flatten(float d) { return d > -kFlat && d < kFlat ? 0.0f : d; }

// The stages in the order they run; the lists alternate, so six of them leave
// the result where the input started.
constexpr std::uint8_t kStages[6] = {CLIP_NEAR, CLIP_FAR, CLIP_RIGHT, CLIP_LEFT, CLIP_TOP, CLIP_BOTTOM};

// Where the edge a..b crosses a side plane: s = z, where s is x (right), -x
// (left), 4/3 y (top) or -4/3 y (bottom). Gives the crossing's s (= z) and
// its place t along the edge.
void SideCrossing(float s1, float z1, float s2, float z2, float& at, float& t) {
  const float ds = Flatten(s2 - s1);
  const float dz = Flatten(z2 - z1);
  if (ds == 0.0f) {
    at = s1;
  } else if (dz == 0.0f) {
    at = z1;
  } else {
    const float k = dz / ds;
    // k = 1 is an edge along the plane: it cannot cross it.
    at = std::fabs(1.0f - k) < 1e-6f ? s1 : (z1 - k * s1) / (1.0f - k);
  }
  if (ds != 0.0f)
    t = (at - s1) / ds;
  else if (dz != 0.0f)
    t = (at - z1) / dz;
  else
    t = 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
}

// The plane's own coordinate of a point: what is compared with z.
float PlaneValue(std::uint8_t plane, float x, float y) {
  switch (plane) {
    case CLIP_RIGHT:
      return x;
    case CLIP_LEFT:
      return -x;
    case CLIP_TOP:
      return y * 4.0f / 3.0f;
    default:
      return -y * 4.0f / 3.0f;
  }
}

void LerpClip(const ClipVertex& a, const ClipVertex& b, float t, ClipVertex& out) {
  out.x = a.x + (b.x - a.x) * t;
  out.y = a.y + (b.y - a.y) * t;
  out.z = a.z + (b.z - a.z) * t;
  out.spare[0] = out.spare[1] = 0.0f;
  out.u = a.u + (b.u - a.u) * t;
  out.v = a.v + (b.v - a.v) * t;
  out.shade = a.shade + (b.shade - a.shade) * t;
}

void Lerp(const ClipVertex& a, const ClipVertex& b, float t, ClipVertex& out) { LerpClip(a, b, t, out); }
void Lerp(const LandClipVertex& a, const LandClipVertex& b, float t, LandClipVertex& out) {
  LerpLandClip(a, b, t, out);
}

// The new vertex where the edge a..b crosses `plane`.
template <typename Vertex>
void Crossing(std::uint8_t plane, const Vertex& a, const Vertex& b, Vertex& out) {
  const ViewConstants& k = RendererView;
  if (plane == CLIP_NEAR || plane == CLIP_FAR) {
    const float at = plane == CLIP_NEAR ? k.nearZ : k.farZ;
    const float dz = b.z - a.z;
    Lerp(a, b, dz != 0.0f ? std::clamp((at - a.z) / dz, 0.0f, 1.0f) : 0.0f, out);
    out.z = at;
  } else {
    float at = 0.0f, t = 0.0f;
    SideCrossing(PlaneValue(plane, a.x, a.y), a.z, PlaneValue(plane, b.x, b.y), b.z, at, t);
    Lerp(a, b, t, out);
    out.z = at;
    if (plane == CLIP_RIGHT) out.x = at;
    if (plane == CLIP_LEFT) out.x = -at;
    if (plane == CLIP_TOP) out.y = 0.75f * at;
    if (plane == CLIP_BOTTOM) out.y = -0.75f * at;
  }
  // The later stages test only the side planes.
  out.code = static_cast<std::uint8_t>(ClipCodeOf(out.x, out.y, out.z, false) & kSideBits);
}

// One Sutherland-Hodgman stage from `in` to `out`. False when the polygon is
// gone (fewer than 3 vertices) or would outgrow the lists or the pool.
template <typename Vertex>
bool ClipStage(std::uint8_t plane, bool cut, ClipPool<Vertex>& pool, const ClipList<Vertex>& in,
               ClipList<Vertex>& out) {
  out.Clear();
  if (!cut) {  // the plane is passed through whole
    for (int i = 0; i < in.count; ++i) out.Append(in.vertices[i]);
    return out.count >= 3;
  }
  for (int i = 0; i < in.count; ++i) {
    Vertex* current = in.vertices[i];
    Vertex* next = in.vertices[i + 1 < in.count ? i + 1 : 0];
    const bool currentIn = (current->code & plane) == 0;
    const bool nextIn = (next->code & plane) == 0;
    if (currentIn && !out.Append(current)) return false;
    if (currentIn != nextIn) {
      Vertex* made = pool.New();
      if (made == nullptr) return false;
      Crossing(plane, *current, *next, *made);
      if (!out.Append(made)) return false;
    }
  }
  return out.count >= 3;
}

// The six stages on lists[0], the result left there.
template <typename Vertex>
int ClipAllPlanes(const Renderer3D& r, ClipPool<Vertex>& pool, ClipList<Vertex> (&lists)[2]) {
  int from = 0;
  for (std::uint8_t plane : kStages) {
    // With the depth mode off the far plane does not cut: what lies beyond
    // it is drawn where it is.
    const bool cut = plane != CLIP_FAR || r.depthMode != 0;
    if (!ClipStage(plane, cut, pool, lists[from], lists[1 - from])) return -1;
    from = 1 - from;
  }
  return 0;
}

// Codes of the polygon's vertices: 1 all inside, -1 all outside one plane, 0 to clip.
int TrivialCodes(const std::uint8_t* codes, int n) {
  std::uint8_t any = 0, all = 0xFF;
  for (int i = 0; i < n; ++i) {
    any |= codes[i];
    all &= codes[i];
  }
  if (any == 0) return 1;
  if (all != 0) return -1;
  return 0;
}

int ClipPolygonView(Renderer3D& r, const PolygonObject& polygon, bool textured) {
  const int n = polygon.handOverCount;
  if (n < 3 || n > CLIP_LIST_VERTICES || polygon.handOverList == nullptr) return -1;
  const bool far = r.farClip != 0;
  float x[CLIP_LIST_VERTICES], y[CLIP_LIST_VERTICES], z[CLIP_LIST_VERTICES];
  std::uint8_t codes[CLIP_LIST_VERTICES];
  for (int i = 0; i < n; ++i) {
    const PolyVertex* v = polygon.handOverList[i];
    if (v == nullptr) return -1;
    x[i] = ViewValue(v->x, v->e);
    y[i] = ViewValue(v->y, v->e);
    z[i] = ViewValue(v->z, v->e);
    codes[i] = ClipCodeOf(x[i], y[i], z[i], far);
  }
  const int trivial = TrivialCodes(codes, n);
  if (trivial != 0) return trivial;

  PolyClipState& s = PolyClip();
  s.pool.Reset();
  s.lists[0].Clear();
  for (int i = 0; i < n; ++i) {
    const PolyVertex& v = *polygon.handOverList[i];
    ClipVertex* c = s.pool.New();
    *c = ClipVertex{x[i],
                    y[i],
                    z[i],
                    {0.0f, 0.0f},
                    textured ? static_cast<float>(v.u) : 0.0f,
                    textured ? static_cast<float>(v.v) : 0.0f,
                    static_cast<float>(v.shade),
                    codes[i]};
    s.lists[0].Append(c);
  }
  return ClipAllPlanes(r, s.pool, s.lists);
}

ClipVertex lineEnds[2];

}  // namespace

// ---------------------------------------------------------------------------
// Shared steps

float ViewValue(std::int32_t stored, std::int16_t e) {
  // 2^(e - 16) built straight from its exponent bits (the exponents of the
  // 3-D code lie well inside a float's normal range); ldexp for the rest.
  const int shift = e - 16;
  if (shift < -126 || shift > 127) return std::ldexp(static_cast<float>(stored), shift);
  return static_cast<float>(stored) * std::bit_cast<float>(static_cast<std::uint32_t>(shift + 127) << 23);
}

std::uint8_t ClipCodeOf(float x, float y, float z, bool far) {
  const ViewConstants& k = RendererView;
  std::uint8_t code = 0;
  if (z < k.nearZ) code |= CLIP_NEAR;
  if (far && z > k.farZ) code |= CLIP_FAR;
  // Behind the eye the pyramid's sides are taken from |z|.
  const float side = z < k.nearZ && z < 0.0f ? -z : z;
  if (x < -side) code |= CLIP_LEFT;
  if (x > side) code |= CLIP_RIGHT;
  const float y43 = y * 4.0f / 3.0f;
  if (y43 < -side) code |= CLIP_BOTTOM;
  if (y43 > side) code |= CLIP_TOP;
  return code;
}

void LerpLandClip(const LandClipVertex& a, const LandClipVertex& b, float t, LandClipVertex& out) {
  out.u = a.u + (b.u - a.u) * t;
  out.v = a.v + (b.v - a.v) * t;
  out.x = a.x + (b.x - a.x) * t;
  out.y = a.y + (b.y - a.y) * t;
  out.z = a.z + (b.z - a.z) * t;
  const float fog = static_cast<float>(a.fog) + static_cast<float>(b.fog - a.fog) * t;
  out.fog = static_cast<std::int16_t>(std::lround(std::clamp(fog, -32768.0f, 32767.0f)));
}

void LandClipFrom(const LandVertex& in, LandClipVertex& out) {
  out.u = static_cast<float>(in.tileX);
  out.v = static_cast<float>(in.tileZ);
  out.x = ViewValue(in.x, in.e);
  out.y = ViewValue(in.y, in.e);
  out.z = ViewValue(in.z, in.e);
  out.fog = in.fog;
  out.code = ClipCodeOf(out.x, out.y, out.z, true);
}

PolyClipState& PolyClip() {
  static PolyClipState* state = new PolyClipState();
  return *state;
}

LandClipState& LandClip() {
  static LandClipState* state = new LandClipState();
  return *state;
}

std::int32_t TruncateFloat(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483520.0f) return INT32_MAX;  // the largest float below 2^31
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(f);
}

// ---------------------------------------------------------------------------
// The clippers

int ClipTexturedPolygon(Renderer3D& r, const PolygonObject& polygon) { return ClipPolygonView(r, polygon, true); }
int ClipFlatPolygon(Renderer3D& r, const PolygonObject& polygon) { return ClipPolygonView(r, polygon, false); }

int ClipLandTriangle(Renderer3D& r, const LandVertex* const vertices[3]) {
  LandClipVertex in[3];
  std::uint8_t codes[3];
  for (int i = 0; i < 3; ++i) {
    if (vertices[i] == nullptr) return -1;
    LandClipFrom(*vertices[i], in[i]);
    codes[i] = in[i].code;
  }
  const int trivial = TrivialCodes(codes, 3);
  if (trivial != 0) return trivial;
  LandClipState& s = LandClip();
  s.pool.Reset();
  s.lists[0].Clear();
  for (const LandClipVertex& v : in) {
    LandClipVertex* c = s.pool.New();
    *c = v;
    s.lists[0].Append(c);
  }
  return ClipAllPlanes(r, s.pool, s.lists);
}

int ClipLineView(Renderer3D&, const PolyVertex* const ends[2]) {
  if (ends == nullptr || ends[0] == nullptr || ends[1] == nullptr) return -1;
  for (int i = 0; i < 2; ++i) {
    ClipVertex& c = lineEnds[i];
    c = ClipVertex{};
    c.x = ViewValue(ends[i]->x, ends[i]->e);
    c.y = ViewValue(ends[i]->y, ends[i]->e);
    c.z = ViewValue(ends[i]->z, ends[i]->e);
    c.shade = static_cast<float>(ends[i]->shade);
    c.code = ClipCodeOf(c.x, c.y, c.z, true);
  }
  if ((lineEnds[0].code | lineEnds[1].code) == 0) return 1;
  if ((lineEnds[0].code & lineEnds[1].code) != 0) return -1;
  const ViewConstants& k = RendererView;
  for (std::uint8_t plane : kStages) {
    const bool out0 = (lineEnds[0].code & plane) != 0, out1 = (lineEnds[1].code & plane) != 0;
    if (out0 && out1) return -1;
    if (!out0 && !out1) continue;
    // Distance inside the plane (>= 0 inside) at both ends; the outside end
    // moves to where it is 0.
    auto inside = [&](const ClipVertex& v) {
      switch (plane) {
        case CLIP_NEAR:
          return v.z - k.nearZ;
        case CLIP_FAR:
          return k.farZ - v.z;
        default:
          return v.z - PlaneValue(plane, v.x, v.y);
      }
    };
    const float d0 = inside(lineEnds[0]), d1 = inside(lineEnds[1]);
    const float t = d0 != d1 ? std::clamp(d0 / (d0 - d1), 0.0f, 1.0f) : 0.0f;
    ClipVertex moved{};
    LerpClip(lineEnds[0], lineEnds[1], t, moved);
    ClipVertex& end = lineEnds[out0 ? 0 : 1];
    end = moved;
    end.code = static_cast<std::uint8_t>(ClipCodeOf(end.x, end.y, end.z, true) & ~plane);
  }
  return 0;
}

const ClipVertex* ClippedLineEnds() { return lineEnds; }

int ClipDotView(Renderer3D&, const PolyVertex& dot, PolyVertex& moved) {
  moved = dot;
  const float z = ViewValue(dot.z, dot.e);
  const float nearFar = 0.9f * RendererView.farZ;
  if (z >= nearFar) {
    // Beyond the depth range's safe end the dot is pulled in (and drawn
    // from the moved record, truncated to its fixed point as stored).
    auto store = [&](float value) { return TruncateFloat(std::ldexp(value, 16 - dot.e)); };
    moved.x = store(ViewValue(dot.x, dot.e) * 0.9f);
    moved.y = store(ViewValue(dot.y, dot.e) * 0.9f);
    moved.z = store(nearFar);
  }
  const std::uint8_t code =
      ClipCodeOf(ViewValue(moved.x, moved.e), ViewValue(moved.y, moved.e), ViewValue(moved.z, moved.e), true);
  return code == 0 ? 1 : -1;
}

// ---------------------------------------------------------------------------
// View constants

void SetViewCentre(Renderer3D&, DisplayContext& dc, WindowNode& window) {
  if (window.unitsX <= 0 || window.unitsY <= 0) return;  // not a set-up window
  const std::int32_t w = window.logical.width / window.unitsX;
  const std::int32_t h = window.logical.height / window.unitsY;
  const std::int32_t H = ModeOf(dc).height;
  ViewRect3D& v = RendererView.rect;
  v.centreX = static_cast<float>(w / 2);
  v.centreY = static_cast<float>(H - h / 2);
  v.scaleX = static_cast<float>(w / 2);
  v.scaleY = static_cast<float>(h) * 2.0f / 3.0f + 0.5f;
  // The 3-D window starts at the screen's left edge and ends at its bottom.
  v.clampLeft = w / 2 - w / 2;
  v.clampRight = w / 2 + w / 2;
  v.clampTop = H - h / 2 - h / 2;
  v.clampBottom = H - h / 2 + h / 2;
}

bool SetFarDistance(Renderer3D& r, DisplayContext& dc, std::int32_t distance, std::uint16_t value) {
  ViewConstants& k = RendererView;
  k.farZ = static_cast<float>(distance);
  k.nearZ = 1.0f;
  k.depthScale = 1.0f;
  k.depthFactor = k.farZ / (k.farZ - 2.0f);
  k.depthNear = 4.0f;
  k.depthValue = value;
  r.farDistance = k.farZ;
  r.depthScale = 1.0f;
  if (r.viewport != nullptr) SetViewport3D(r, dc);
  return true;
}

std::uint8_t SwapFarClip(Renderer3D& r, DisplayContext&, std::uint8_t on) {
  const std::uint8_t old = r.farClip;
  r.farClip = on;
  return old;
}

void ProjectPoint3D(Renderer3D&, DisplayContext&, std::int16_t scaleX, std::int16_t scaleY, ProjectedPoint& point) {
  const float x = ViewValue(point.x, point.e);
  const float y = ViewValue(point.y, point.e);
  const float z = ViewValue(point.z, point.e);
  const float k = 1.0f / (z * RendererView.depthScale);
  point.sx = TruncateFloat(x * static_cast<float>(scaleX) * k);
  point.sy = TruncateFloat(-y * static_cast<float>(scaleY) * k);
}
