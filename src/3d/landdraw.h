// Landscape drawing: the ground round the eye as nested square rings of
// quads whose cells double from ring to ring. In software every visible quad
// becomes a terrain node of the draw tree; with a 3-D renderer each ring
// piece goes to it as one vertex grid. The sky, clouds and tints are sky.h.
#pragma once

#include <cstdint>

#include "3d/landscap.h"
#include "geom3d/transform.h"

struct DrawNode;
struct SettingsRecord;

// What the landscape asks of a 3-D renderer. The lead wires these to the
// renderer; with no table (or hasRenderer false) the landscape draws in
// software only. ScreenLandRenderHooks forwards to the hardware module for
// the one screen record.
struct LandRenderHooks {
  bool (*hasRenderer)();
  void (*uploadLandTextures)(std::int32_t eyeX, std::int32_t eyeZ);
  void (*clearBackground)(std::uint8_t flag);  // 1: the sky colour, 0: the depth buffer
  void (*eyePosition)(std::int32_t* x, std::int32_t* z);
  void (*initRenderStates)();
  void (*drawLandPolygons)(int level, int columns, int rows, const LandVertex* vertices);
  bool (*setViewDepth)(std::int32_t distance, std::uint16_t value);
  void (*setFlatColour)(std::uint8_t colour, std::int32_t start, std::int32_t end);
  void (*setFogColour)(std::uint8_t colour, int level);
  std::uint8_t (*setRenderMode)(std::uint8_t mode);
  std::uint8_t (*setRenderOption)(std::uint8_t option);
  void (*setRenderGlobalFlag)(std::uint8_t value);
};
// Null: software only. The table is copied.
void SetLandRenderHooks(const LandRenderHooks* hooks);
LandRenderHooks ScreenLandRenderHooks();
// The program's wiring, once at start-up: the landscape draws through the
// screen's renderer, and the renderer's level textures take their tiles and
// missing blocks from the landscape stream.
void ConnectLandToRenderer();

// Bits 24 to 30 of the settings' option word: bit 0 the fog start, 1 the
// blended colours, 2 the horizon haze band, 3 the textured clouds.
std::uint8_t LandscapeOptions();
// One press of the detail key: the highest clear bit of 6..0 is set; with all
// seven set the shade word drops by one, and below 0 it becomes 2 with the
// landscape options cleared.
void RaiseLandscapeDetail(SettingsRecord& s);
// The detail key (pressed once since the last frame); none until set.
void SetLandDetailKey(bool (*pressed)());

// The 3-D frame lends its vertex buffer; the cursor goes back to the base at
// the start of each landscape pass and after each renderer piece.
void SetLandWorkBuffer(LandScap& sc, std::uint8_t* begin, std::uint8_t* end);
void ResetLandWorkBuffer(LandScap& sc);
// The frame's draw tree: the landscape's node emitters are registered in it.
void SetLandDrawTree(LandScap& sc, DrawTree* tree);

// The landscape pass of a frame, with the tiles-in-use flag set.
void DrawLandscape(LandScap& sc, WindowNode& window, const Matrix3& view, std::int32_t eyeX, std::int32_t eyeY,
                   std::int32_t eyeZ, std::uint16_t heading, std::uint16_t pitch);
void SetLandscapeDetail(LandScap& sc);
void DrawTerrain(LandScap& sc);
// -255..255 between the fog-factor near and far distances.
int FogFactor(const LandScap& sc, std::int32_t depth);
// The terrain node's drawing (node type 0).
void DrawTerrainNode(DrawTree& tree, DrawNode& node);
bool LandDirect3D();

// ---------------------------------------------------------------------------
// Shared by the terrain and the clouds (sky.cpp).

struct LandRect {
  std::int32_t x0, z0, width, depth;
  std::uint8_t seams;  // 1 last row, 2 last column, 4 first row, 8 first column
};

// One quad of a landscape node: four work-buffer vertices (row k, column j;
// k + 1, j; k + 1, j + 1; k, j + 1) and, for terrain, its tile.
struct LandQuad {
  LandVertex* k[4];
  const std::uint8_t* tile;
  std::uint8_t status;
  DrawNode* owner;
};

const LandRenderHooks* LandRenderer();
// The rings from `first` to `last` of the current table round (x, z): the
// first ring whole (seams 15), each later one in eight pieces round the one
// before. `piece` gets each piece with its ring.
void WalkRings(LandScap& sc, std::int32_t x, std::int32_t z, int first, int last,
               void (*piece)(LandScap& sc, const LandRect& r, int ring, void* ctx), void* ctx);
// The outcode test of a piece with its four corners at base + heights(x, z),
// or at the base when heights is null; the precision shift through *shift.
using LandHeightFn = std::int32_t (*)(const LandScap& sc, std::int32_t x, std::int32_t z);
bool PieceVisible(const LandScap& sc, const LandRect& r, LandHeightFn heights, std::int32_t base, std::int16_t* shift);
bool QuadVisible(const LandScap& sc, const LandVertex& a, const LandVertex& b, const LandVertex& c,
                 const LandVertex& d);
bool TriangleVisible(const LandScap& sc, const LandVertex& a, const LandVertex& b, const LandVertex& c);
// Takes room for n vertices from the work buffer; null (and the piece
// counted) when they do not fit.
LandVertex* TakeLandVertices(LandScap& sc, int n);
// A grid of (width / cell + 1) x (depth / cell + 1) vertices at the piece's
// shift, at base + heights(x, z) (or the base), the seam rule when `seams`.
struct LandGrid {
  LandVertex* v;
  int columns, rows;
  std::int16_t shift;
};
bool BuildLandGrid(LandScap& sc, const LandRect& r, std::int32_t cell, std::int16_t shift, LandHeightFn heights,
                   std::int32_t base, bool seams, LandGrid* out);
// A node of the given type for the quad (row k, column j), with its key.
LandQuad* NewLandNode(LandScap& sc, int type, std::int32_t key, LandVertex* k0, LandVertex* k1, LandVertex* k2,
                      LandVertex* k3);
LandQuad* NodeQuad(DrawNode& node);
// A node of `type` for each cell of the grid in front of the near limit
// (and, with testQuads, in view); with a level >= 0 the cell's tile too.
void EmitGridCells(LandScap& sc, const LandGrid& g, int type, bool testQuads, int level);
// Projects a vertex once, with its fog value.
void ProjectLandVertex(const LandScap& sc, LandVertex& v);
// The nearest and farthest view depth (world units) of a quad.
std::int32_t QuadNearest(const LandQuad& q);
std::int32_t DepthOf(const LandVertex& v);
// Sets the span width of the landscape's window.
void SetLandSpanWidth(LandScap& sc, std::int16_t width);
std::int16_t LandShadeWord();
bool EightBitDisplay();
// A triangle textured with corner coordinates, split n times.
struct LandTexVertex {
  LandVertex v;
  std::int16_t u, t;
};
void SubdivideTriangle(const LandScap& sc, int n, const std::uint8_t* texture, const LandTexVertex& a,
                       const LandTexVertex& b, const LandTexVertex& c);
