// Inside the 3-D renderer: the execute-buffer writer shared by every buffer
// the renderer builds, and the size of the current display mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hardware/win3d.h"

struct ModeSize {
  std::int32_t width, height;
};
ModeSize ModeOf(const DisplayContext& dc);
// The viewport over the whole mode, its depth range from the far distance.
void SetViewport3D(Renderer3D& r, DisplayContext& dc);

// Writes instructions into a locked buffer; never past its end (a stream
// that would not fit stops short and keeps room for its EXIT).
class ExecuteWriter {
 public:
  ExecuteWriter(std::uint8_t* base, std::size_t capacity) : base_(base), capacity_(capacity) {}

  std::size_t Position() const { return pos_; }
  bool Overflowed() const { return overflow_; }

  void Bytes(const void* data, std::size_t n) {
    if (base_ == nullptr || overflow_ || pos_ + n + kExitRoom > capacity_) {
      overflow_ = true;
      return;
    }
    std::memcpy(base_ + pos_, data, n);
    pos_ += n;
  }
  void Instruction(std::uint8_t opcode, std::size_t size, std::size_t count) {
    const d3d::D3DINSTRUCTION in{opcode, static_cast<std::uint8_t>(size), static_cast<std::uint16_t>(count)};
    Bytes(&in, sizeof in);
  }
  void State(d3d::DWORD type, d3d::DWORD value) {
    const d3d::D3DSTATE s{type, value};
    Bytes(&s, sizeof s);
  }
  // The data of a TRIANGLE, LINE or POINT starts 8-aligned: when the header
  // itself would be 8-aligned, an empty TRIANGLE goes first.
  void Align() {
    if (pos_ % 8 == 0) Instruction(d3d::D3DOP_TRIANGLE, sizeof(d3d::D3DTRIANGLE), 0);
  }
  void ProcessVertices(std::uint32_t start, std::uint32_t count) {
    Instruction(d3d::D3DOP_PROCESSVERTICES, sizeof(d3d::D3DPROCESSVERTICES), 1);
    const d3d::D3DPROCESSVERTICES pv{d3d::D3DPROCESSVERTICES_COPY, static_cast<std::uint16_t>(start),
                                     static_cast<std::uint16_t>(start), count, 0};
    Bytes(&pv, sizeof pv);
  }
  void Exit() {
    if (base_ == nullptr) return;
    const d3d::D3DINSTRUCTION in{d3d::D3DOP_EXIT, 0, 0};
    std::memcpy(base_ + pos_, &in, sizeof in);  // room kept by Bytes
    pos_ += sizeof in;
  }

 private:
  static constexpr std::size_t kExitRoom = sizeof(d3d::D3DINSTRUCTION);
  std::uint8_t* base_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  bool overflow_ = false;
};

enum class RunKind { Batch, Plain, OwnScene };

// One execute buffer: created and locked on construction, run once, released.
class ExecuteBuffer3D {
 public:
  ExecuteBuffer3D(Renderer3D& r, std::uint32_t size);
  ~ExecuteBuffer3D();
  ExecuteBuffer3D(const ExecuteBuffer3D&) = delete;
  ExecuteBuffer3D& operator=(const ExecuteBuffer3D&) = delete;

  // Unlocks, describes (the first `vertexBytes` hold `vertexCount` vertices),
  // and executes on the renderer's viewport.
  void Run(DisplayContext& dc, std::uint32_t vertexCount, std::uint32_t vertexBytes, RunKind kind,
           const d3d::D3DRECT* extent = nullptr);

  ExecuteWriter writer{nullptr, 0};

 private:
  Renderer3D& r_;
  d3d::Direct3DExecuteBuffer* buffer_ = nullptr;
};

// ---------------------------------------------------------------------------
// View-volume clipping and vertex conversion (win3dclip.cpp, win3dpoly.cpp)

struct PolyVertex;
struct LandVertex;

// Clip codes: one bit per plane of the view pyramid |x| <= z, |y| <= 0.75 z,
// near <= z <= far.
inline constexpr std::uint8_t CLIP_LEFT = 1;
inline constexpr std::uint8_t CLIP_RIGHT = 2;
inline constexpr std::uint8_t CLIP_NEAR = 4;
inline constexpr std::uint8_t CLIP_FAR = 8;
inline constexpr std::uint8_t CLIP_BOTTOM = 0x10;
inline constexpr std::uint8_t CLIP_TOP = 0x20;

// A clipped polygon holds at most the polygon object's 32 vertices plus one
// for each of the six planes (a convex polygon gains at most one a plane); an
// append past that drops the polygon. The pools hold the vertices the stages
// make.
inline constexpr int CLIP_LIST_VERTICES = 32 + 6;
inline constexpr int CLIP_LIST_SLOTS = CLIP_LIST_VERTICES + 1;  // a null after the last
inline constexpr int CLIP_POOL_SIZE = 64;

#pragma pack(push, 1)
struct ClipVertex {
  float x, y, z;  // view space
  float spare[2];
  float u, v, shade;
  std::uint8_t code;
};
struct LandClipVertex {
  float u, v;  // texels of the level texture
  float x, y, z;
  std::int16_t fog;
  std::uint8_t code;
};
#pragma pack(pop)
static_assert(sizeof(ClipVertex) == 33 && sizeof(LandClipVertex) == 23);

template <typename Vertex>
struct ClipList {
  Vertex* vertices[CLIP_LIST_SLOTS];
  int count;
  void Clear() {
    count = 0;
    vertices[0] = nullptr;
  }
  // False, and nothing added, when the list is full.
  bool Append(Vertex* v) {
    if (v == nullptr || count >= CLIP_LIST_VERTICES) return false;
    vertices[count++] = v;
    vertices[count] = nullptr;
    return true;
  }
};

template <typename Vertex>
struct ClipPool {
  Vertex vertices[CLIP_POOL_SIZE];
  int used;
  void Reset() { used = 0; }
  // Null once every vertex is taken (the polygon is then dropped).
  Vertex* New() { return used < CLIP_POOL_SIZE ? &vertices[used++] : nullptr; }
};

// The polygon clipper's state: the stages alternate between the two lists
// and leave the result in lists[0].
struct PolyClipState {
  ClipPool<ClipVertex> pool;
  ClipList<ClipVertex> lists[2];
};
PolyClipState& PolyClip();  // made on first use, never freed

// The landscape clipper's state: its own pool and stage lists (the result in
// lists[0]), and the near and far halves of the fog split, which takes its
// new vertices from the same pool.
struct LandClipState {
  ClipPool<LandClipVertex> pool;
  ClipList<LandClipVertex> lists[2];
  ClipList<LandClipVertex> nearList, farList;
};
LandClipState& LandClip();  // made on first use, never freed

// The value of a stored view coordinate: stored x 2^e / 65536.
float ViewValue(std::int32_t stored, std::int16_t e);
// The clip code of a view-space point; without `far` the far bit stays clear.
std::uint8_t ClipCodeOf(float x, float y, float z, bool far);
// A point of the edge a..b at t (0 at a): u, v, x, y, z linear, the fog
// value linear and rounded. The code is left for the caller.
void LerpLandClip(const LandClipVertex& a, const LandClipVertex& b, float t, LandClipVertex& out);
// A landscape vertex as a clip vertex (u, v from its tile position, fog value).
void LandClipFrom(const LandVertex& in, LandClipVertex& out);

// Clippers: 1 inside (draw the caller's own vertices), 0 clipped (the result
// list), -1 nothing visible. The polygon clippers take the polygon object's
// hand-over list; ClipLandTriangle three landscape vertices, its result in
// LandClip().lists[0].
int ClipTexturedPolygon(Renderer3D& r, const PolygonObject& polygon);
int ClipFlatPolygon(Renderer3D& r, const PolygonObject& polygon);
int ClipLandTriangle(Renderer3D& r, const LandVertex* const vertices[3]);
// A line's clipped end points (when ClipLineView answered 0).
int ClipLineView(Renderer3D& r, const PolyVertex* const ends[2]);
const ClipVertex* ClippedLineEnds();
// A dot at or beyond 0.9 of the far distance is moved to it first, into
// `moved` (the dot as drawn); 1 when it is then inside the view, else -1.
int ClipDotView(Renderer3D& r, const PolyVertex& dot, PolyVertex& moved);

// The common vertex conversion: sx, sy, sz, rhw of a view-space point and
// the fog byte in the specular alpha (polygons and the landscape). Lines and
// dots keep sy a pixel inside the clamp rectangle and mix their fog into the
// colour themselves (MixPointFog); their specular is 0xFFFFFFFF.
std::uint8_t FogByteAt(const Renderer3D& r, float z);
void ConvertPolygonVertex(const Renderer3D& r, float x, float y, float z, d3d::D3DTLVERTEX& out);
void ConvertPointVertex(const Renderer3D& r, float x, float y, float z, d3d::D3DTLVERTEX& out);
d3d::D3DCOLOR MixPointFog(const Renderer3D& r, float z, d3d::D3DCOLOR colour);
// Truncation toward zero that saturates (NaN gives 0) instead of overflowing.
std::int32_t TruncateFloat(float f);
