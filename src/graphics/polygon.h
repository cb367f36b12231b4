// The polygon object: every polygon of the 3-D world (shapes, the cockpit,
// the landscape) is drawn through the one PolygonObject. A caller names the
// target window once a frame, then for each polygon chooses a fill, adds the
// vertices in order round the polygon and calls DrawPolygon. The polygon is
// first offered to the 3-D renderer; without one (or when it declines) it is
// clipped, tested for facing and scan-converted here into the 8-bit window.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "3d/transform.h"
#include "files/fileman.h"
#include "graphics/span.h"
#include "graphics/wrapper.h"

// One vertex: view-space x, y, z with 16 - e fraction bits, the pixel
// position in the target window's coordinates, u and v in 16.16 texels and
// the shade with 16 fraction bits per level (0x100000 is full light). Held
// in memory only: the fields keep their order, the record its natural
// alignment.
struct PolyVertex {
  std::int32_t x, y, z;
  std::int32_t sx, sy;
  std::int32_t u, v;
  std::int32_t shade;
  std::int16_t e;
};
static_assert(offsetof(PolyVertex, shade) == 28 && offsetof(PolyVertex, e) == 32);

// Vertices a caller may add to one polygon, and what the near and far clips
// may make of them.
inline constexpr int POLY_MAX_VERTICES = 32;
// The window clip adds one vertex in each of its four passes for a convex
// polygon, so its lists hold four more; a polygon that would need still more
// is refused like an overflow of the near and far clips.
inline constexpr int POLY_WINDOW_CLIP_VERTICES = POLY_MAX_VERTICES + 4;
inline constexpr int POLY_LIST_SLOTS = POLY_WINDOW_CLIP_VERTICES + 2;  // null before and after
inline constexpr int POLY_POOL_SIZE = 64;

// Fill modes (also the span kind of the routine they use).
inline constexpr std::uint8_t FillColour = 0;
inline constexpr std::uint8_t FillShadeDither = 1;
inline constexpr std::uint8_t FillShade = 2;
inline constexpr std::uint8_t FillImage = 3;
inline constexpr std::uint8_t FillImageKey = 4;
inline constexpr std::uint8_t FillShadedImageDither = 6;
inline constexpr std::uint8_t FillShadedImage = 7;

// Primitive kinds of the hand-over to the 3-D renderer.
inline constexpr std::int16_t PrimFlat = 0;
inline constexpr std::int16_t PrimTextured = 2;
inline constexpr std::int16_t PrimTexturedKey = 5;  // colour 254 transparent

// Per column of the target window: the rows between the cockpit mask's runs
// of colour 254 at its top and bottom, first row up to (not including) end.
struct ColumnLimit {
  std::int32_t first;
  std::int32_t end;
};

// What DrawPolygon hands the scan routine: the rows to fill from the top row,
// where each edge chain starts (list positions 1 .. count) and the direction
// the left chain walks (-1: backward through the list, +1: forward).
struct ScanFrame {
  std::int32_t rows = 0;
  std::int32_t top = 0;
  std::int32_t leftStart = 0;
  std::int32_t rightStart = 0;
  std::int8_t direction = -1;
};

// v >> n for the exponents of view-space values; n outside 0..31 stays
// defined, and a left shift (n < 0: a far limit in a fine scale) saturates.
inline std::int32_t PolyShift(std::int32_t v, int n) {
  if (n <= 0) {
    const std::int64_t wide = static_cast<std::int64_t>(v) * (std::int64_t{1} << (n < -31 ? 31 : -n));
    return static_cast<std::int32_t>(wide > INT32_MAX ? INT32_MAX : (wide < INT32_MIN ? INT32_MIN : wide));
  }
  return n > 31 ? (v < 0 ? -1 : 0) : v >> n;
}

struct PolygonObject;
using ScanRoutine = void (*)(PolygonObject& p, const ScanFrame& frame);

struct PolygonObject {
  // Read by the renderer's hand-over.
  std::int16_t primitiveKind = 0;
  std::int16_t handOverCount = 0;
  PolyVertex** handOverList = nullptr;
  std::int16_t colourOrImage = 0;  // colour, image number, or -1 for an image by address
  const std::uint8_t* imageData = nullptr;

  const std::uint8_t* blendTable = nullptr;
  ColumnLimit* columnLimits = nullptr;
  ColumnLimit* activeColumnLimits = nullptr;  // the buffer while polygons are tested against it
  SpanRoutine spanRoutine = nullptr;
  ScanRoutine scanRoutine = nullptr;
  ScanRoutine rowRoutine = nullptr;  // all vertices on one row (the frame's top)

  PolyVertex* nextFree = nullptr;
  PolyVertex* poolEnd = nullptr;
  PolyVertex** vertexList = nullptr;  // ivertz + 1
  PolyVertex* ivertz[POLY_LIST_SLOTS] = {};
  PolyVertex** windowClipList = nullptr;  // zvertz + 1, shared with the near and far clips
  PolyVertex** zvertzList = nullptr;
  PolyVertex* zvertz[POLY_LIST_SLOTS] = {};

  WindowNode* target = nullptr;
  std::int32_t clipLeft = 0, clipRight = 0, clipTop = 0, clipBottom = 0;  // inclusive
  std::int32_t nearLimit = 0;                                             // 0x10000 >> e
  std::int32_t farLimit = 0;                                              // far distance << (16 - e)
  std::int32_t farDistance = 0;                                           // world units; 0: no far plane
  std::int32_t vertexCount = 0;
  PolyVertex pool[POLY_POOL_SIZE] = {};

  std::uint8_t colour = 0;
  std::int16_t colourRange = 0;
  std::int16_t imageNumber = 0;
  std::int16_t viewKey[3] = {};
  std::uint8_t fillMode = 0;
  std::uint8_t nearFlag = 0;
  std::uint8_t backFaceTest = 0;
  std::uint8_t farFlag = 0;
  std::uint8_t clip3D = 0;  // window clip places new vertices by bisecting the 3-D edge
  std::uint8_t dither = 1;

  std::int32_t columnLimitCount = 0;  // entries of the column-limits buffer

  PolygonObject();
  ~PolygonObject();
  PolygonObject(const PolygonObject&) = delete;
  PolygonObject& operator=(const PolygonObject&) = delete;

  PolyVertex* Vertex(int position) const { return vertexList[position - 1]; }
};

// The one polygon object.
extern PolygonObject PolyObj;

// Window and per-frame state.
bool SetPolyWindow(PolygonObject& p, WindowNode& window);
std::uint8_t SetPolyCulling(PolygonObject& p, std::uint8_t on);  // -> the previous setting
void ReselectSpans(PolygonObject& p);

// Fill set-ups: each starts a new polygon.
void SetPolyColour(PolygonObject& p, std::uint8_t colour);
void SetPolyShade(PolygonObject& p, std::uint8_t colour, std::int16_t range);
void SetPolyImage(PolygonObject& p, std::int16_t number);
void SetPolyImagePtr(PolygonObject& p, const std::uint8_t* data);
void SetPolyShadedImage(PolygonObject& p, std::int16_t number, std::int16_t range);
void SetPolyShadedImagePtr(PolygonObject& p, const std::uint8_t* data, std::int16_t range);

// Vertices: each appends one and returns the new count. The shape code hands
// projected points, the landscape its work-buffer vertices.
int AddPolyVertex(PolygonObject& p, const ProjectedPoint& point);
int AddPolyVertexShaded(PolygonObject& p, const ProjectedPoint& point, std::int16_t shade);
int AddPolyVertexUV(PolygonObject& p, const ProjectedPoint& point, std::int16_t u, std::int16_t v);
int AddPolyVertexUVShade(PolygonObject& p, const ProjectedPoint& point, std::int16_t u, std::int16_t v,
                         std::int16_t shade);
int AddPolyPoint(PolygonObject& p, const LandVertex& vertex);
int AddPolyPointShaded(PolygonObject& p, const LandVertex& vertex, std::int16_t shade);
int AddPolyPointUV(PolygonObject& p, const LandVertex& vertex, std::int16_t u, std::int16_t v);
int AddPolyPointUVShade(PolygonObject& p, const LandVertex& vertex, std::int16_t u, std::int16_t v, std::int16_t shade);

void DrawPolygon(PolygonObject& p);
// Adds n << 16 to v of every vertex (texture scrolling).
void ShiftPolyList(PolygonObject& p, int n);

// The blend table of auxiliary landscape file 2, loaded once.
void LoadBlendTable(PolygonObject& p);
void ClearPolyState(PolygonObject& p);
// The cockpit's view key: true when the column limits must be built again.
bool SetPolyTriple(PolygonObject& p, std::int16_t a, std::int16_t b, std::int16_t c);
void AllocColumnLimits(PolygonObject& p);
void FreeColumnLimits(PolygonObject& p);
void BuildPolyEdgeTable(PolygonObject& p);

// The software path (polygonclip.cpp), in the order DrawPolygon runs it;
// each returns false when nothing is left to draw.
void UnifyVertexShift(PolygonObject& p);
bool ClipPolygonNearZ(PolygonObject& p);
bool PolyFacesViewer(PolygonObject& p);
bool ClipPolygonFarZ(PolygonObject& p);
bool ClipPolygonToWindow(PolygonObject& p);
bool HiddenByColumnLimits(PolygonObject& p);  // true: skipped
// Chooses the chains and calls the fill's scan (or single-row) routine.
void ScanPolygon(PolygonObject& p);
void ClipAtRow(PolygonObject& p, std::int32_t row, const PolyVertex& a, const PolyVertex& b, PolyVertex& out);
void ClipAtColumn(PolygonObject& p, std::int32_t column, const PolyVertex& a, const PolyVertex& b, PolyVertex& out);
void BisectAtRow(const PolyVertex& a, const PolyVertex& b, PolyVertex& out);
void BisectAtColumn(const PolyVertex& a, const PolyVertex& b, PolyVertex& out);

void ScanColour(PolygonObject& p, const ScanFrame& f);
void ScanShade(PolygonObject& p, const ScanFrame& f);
void ScanImage(PolygonObject& p, const ScanFrame& f);
void ScanImagePtr(PolygonObject& p, const ScanFrame& f);
void ScanShadedImage(PolygonObject& p, const ScanFrame& f);
void ScanShadedImagePtr(PolygonObject& p, const ScanFrame& f);
void RowColour(PolygonObject& p, const ScanFrame& f);
void RowShade(PolygonObject& p, const ScanFrame& f);
void RowImage(PolygonObject& p, const ScanFrame& f);
void RowShadedImage(PolygonObject& p, const ScanFrame& f);

// Where the polygon object reaches the rest of the 3-D code:
// the shape interpreter's light flag (AddPolyVertex gives full light while it
// is set), and the auxiliary landscape files (without a source, file 0x9602
// is opened here). Both may be null.
void BindShapeLightFlag(const std::uint8_t* flag);
using LandscapeFileSource = const std::uint8_t* (*)(int n, std::int32_t* size);
void SetLandscapeFileSource(LandscapeFileSource source);
inline constexpr FileNum BLEND_TABLE_FILE = 0x9602;
inline constexpr std::int32_t BLEND_TABLE_BYTES = 65536;
