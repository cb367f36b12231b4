// The polygon object: every polygon of the 3-D world (shapes, the cockpit,
// the landscape) is drawn through the one PolygonObject. A caller names the
// target window once a frame, then for each polygon chooses a fill, adds the
// vertices in order round the polygon and calls DrawPolygon. The polygon is
// first offered to the 3-D renderer; without one (or when it declines) it is
// clipped, tested for facing and scan-converted here into the 8-bit window.
#pragma once

#include <climits>
#include <cstdint>

#include "files/fileman.h"
#include "geom3d/polyobject.h"
#include "geom3d/transform.h"
#include "graphics/span.h"
#include "graphics/wrapper.h"

// v >> n for the exponents of view-space values; n outside 0..31 stays
// defined, and a left shift (n < 0: a far limit in a fine scale) saturates.
inline std::int32_t PolyShift(std::int32_t v, int n) {
  if (n <= 0) {
    const std::int64_t wide = static_cast<std::int64_t>(v) * (std::int64_t{1} << (n < -31 ? 31 : -n));
    return static_cast<std::int32_t>(wide > INT32_MAX ? INT32_MAX : (wide < INT32_MIN ? INT32_MIN : wide));
  }
  return n > 31 ? (v < 0 ? -1 : 0) : v >> n;
}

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
