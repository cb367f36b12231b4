// The polygon object's record and its vertex: what the software filler
// (graphics/polygon.h, which holds its functions) and the 3-D renderer's
// hand-over (hardware) both read. Every polygon of the 3-D world (shapes, the
// cockpit, the landscape) is drawn through the one PolygonObject.
#pragma once

#include <cstddef>
#include <cstdint>

struct WindowNode;  // hardware/screenrec.h
struct SpanEdge;    // graphics/span.h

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

// Vertices a caller may add to one polygon.
inline constexpr int POLY_MAX_VERTICES = 32;
// Each clip stage's output lists are sized for the vertices that stage can
// add to a convex polygon: the near and far clips one each, the window clip
// one in each of its four passes. A polygon that would need still more is
// refused.
inline constexpr int POLY_NEAR_CLIP_VERTICES = POLY_MAX_VERTICES + 1;
inline constexpr int POLY_FAR_CLIP_VERTICES = POLY_NEAR_CLIP_VERTICES + 1;
inline constexpr int POLY_WINDOW_CLIP_VERTICES = POLY_FAR_CLIP_VERTICES + 4;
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

struct PolygonObject;
using ScanRoutine = void (*)(PolygonObject& p, const ScanFrame& frame);
// The span routine of the 2-D layer (graphics/draw2d.h declares the same).
using SpanRoutine = void (*)(std::uint8_t* row, const SpanEdge& left, const SpanEdge& right);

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

  // Made and destroyed by the filler (graphics/polygon.cpp), which wires the
  // span table and the image maps to it.
  PolygonObject();
  ~PolygonObject();
  PolygonObject(const PolygonObject&) = delete;
  PolygonObject& operator=(const PolygonObject&) = delete;

  PolyVertex* Vertex(int position) const { return vertexList[position - 1]; }
};
