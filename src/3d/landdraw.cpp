// The terrain: detail and distances per frame, the ring walk, the piece and
// quad visibility tests, the vertex grids with their seams, the terrain
// node's drawing and the fog factor.
#include "3d/landdraw.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "3d/drawtree.h"
#include "3d/ground.h"
#include "3d/lstream.h"
#include "3d/sky.h"
#include "general/gamestate.h"
#include "general/gameclock.h"
#include "general/settings.h"
#include "general/winerror.h"
#include "graphics/draw2d.h"
#include "graphics/polygon.h"
#include "hardware/hardpub.h"
#include "hardware/screenrec.h"
#include "hardware/win3d.h"

namespace {

// Builds and draws the terrain round the eye as nested square rings whose cells grow coarser with
// distance. DrawLandscape first has SetLandscapeDetail choose rings, distances and fog, then
// DrawTerrain walks the rings, and each piece is tested, turned into a vertex grid in a shared
// work buffer, and passed on. In software its cells become draw-tree nodes that DrawTerrainNode
// paints later, during the tree's walk, so vertices and quad records must last until then. With a
// renderer the grid goes straight to the hooks. SetLandDrawTree and SetLandWorkBuffer must have
// run before software drawing.
LandRenderHooks renderHooks{};
bool renderHooksSet = false;
bool (*detailKey)() = nullptr;

// Node records for the landscape's draw-tree nodes, one per node the tree
// can hold; handed out in order each frame.
std::vector<LandQuad> quads;
std::size_t quadsUsed = 0;

// A value stored at exponent `from` brought to exponent `to`.
std::int32_t Align(std::int64_t v, int from, int to) {
  // A stored value counts for v times 2 to its exponent, so going to a larger exponent shifts
  // right: 400 at exponent 2 becomes 50 at exponent 5. Going to a smaller one can overflow and is
  // clamped to 32 bits.
  const int n = to - from;
  if (n >= 0) return static_cast<std::int32_t>(n > 62 ? (v < 0 ? -1 : 0) : v >> n);
  const std::int64_t wide = v * (std::int64_t{1} << (-n > 31 ? 31 : -n));
  return static_cast<std::int32_t>(wide > INT32_MAX ? INT32_MAX : (wide < INT32_MIN ? INT32_MIN : wide));
}

// One bit per side of the view pyramid |x| <= z, |y| <= z: 1 and 2 for x, 4 behind, 8 beyond
// viewFar, 16 and 32 for y. The three coordinates share exponent e, so x and y compare with z
// unscaled; the far test alone needs the depth brought to a common scale.
int Outcode(const LandScap& sc, std::int32_t x, std::int32_t y, std::int32_t z, int e) {
  const std::int64_t w = std::llabs(static_cast<std::int64_t>(z));
  int code = 0;
  if (z < 0) code |= 4;
  if (PolyShift(z, 16 - e) > sc.viewFar) code |= 8;
  if (x < -w) code |= 1;
  if (x > w) code |= 2;
  if (y < -w) code |= 16;
  if (y > w) code |= 32;
  return code;
}

// Invisible when every corner is outside and either all share a side or
// every pair of corners does.
bool Rejected(const int* codes, int n) {
  // Codes 17, 24 and 9 have no bit common to all three, but 17 and 24 share 16, 24 and 9 share 8,
  // and 17 and 9 share 1, so the pair test rejects them.
  int all = ~0;
  for (int i = 0; i < n; i++) {
    if (codes[i] == 0) return false;
    all &= codes[i];
  }
  if (all) return true;
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++)
      if ((codes[i] & codes[j]) == 0) return false;
  return true;
}

int VertexCode(const LandScap& sc, const LandVertex& v) { return Outcode(sc, v.x, v.y, v.z, v.e); }

std::int32_t TerrainHeight(const LandScap& sc, std::int32_t x, std::int32_t z) {
  return AltHeight(sc, x, MirroredZ(z));
}
std::int32_t TerrainHeightHw(const LandScap& sc, std::int32_t x, std::int32_t z) {
  return AltHeightSlope(sc, x, MirroredZ(z), nullptr);
}

// The tile level of a software cell; anything else is a broken table.
int SoftwareLevel(std::int32_t cell) {
  switch (cell) {
    case 4096:
      return 0;
    case 8192:
      return 1;
    case 16384:
      return 2;
    case 32768:
      return 3;
    case 65536:
      return 4;
    default:
      (ErrorBreak(Error), FatalError(Error, "C:3d\\landscap%i ", 732));
  }
  return 0;
}

int HardwareLevel(std::int32_t cell) {
  for (int l = 0; l < 8; l++)
    if (cell == (4096 << l)) return l;
  (ErrorBreak(Error), FatalError(Error, "C:3d\\landscap%i ", 1078));
  return 0;
}

// H(a, b): the larger magnitude plus the smaller times 1/4 + 1/16 + 1/32,
// each fraction a shift of the previous term.
std::int32_t Hypot(std::int32_t a, std::int32_t b) {
  // Hypot(300, 400) gives 400 + 75 + 18 + 9 = 502, where the exact length is 500. The sum is made
  // in 64 bits and clamped.
  std::int64_t x = std::llabs(static_cast<std::int64_t>(a)), y = std::llabs(static_cast<std::int64_t>(b));
  if (x < y) std::swap(x, y);
  const std::int64_t t1 = y >> 2, t2 = t1 >> 2, t3 = t2 >> 1;
  const std::int64_t h = x + t1 + t2 + t3;
  return static_cast<std::int32_t>(h > INT32_MAX ? INT32_MAX : h);
}

// The part Hypot adds for the smaller term, without ordering the two terms first.
std::int32_t ShiftSum(std::int64_t v) {
  const std::int64_t t1 = v >> 2, t2 = t1 >> 2, t3 = t2 >> 1;
  return static_cast<std::int32_t>(t1 + t2 + t3);
}

void SoftwarePiece(LandScap& sc, const LandRect& r, int ring, void*);
void HardwarePiece(LandScap& sc, const LandRect& r, int ring, void* ctx);

// The position the rings were centred on, carried through the walk's ctx so that DrawPieceHw
// derives its texel origins from the same point as the ring corners.
struct HwWalk {
  std::int32_t x, z;
};

void DrawPiece(LandScap& sc, const LandRect& r, std::int32_t cell, std::int16_t s) {
  const int level = SoftwareLevel(cell);
  LandGrid g;
  if (!BuildLandGrid(sc, r, cell, s, TerrainHeight, 0, true, &g)) return;
  // The innermost piece keeps every cell in front of the eye.
  EmitGridCells(sc, g, DN_TERRAIN, r.seams != 15, level);
  LandPoll();
}

void SoftwarePiece(LandScap& sc, const LandRect& r, int ring, void*) {
  std::int16_t s;
  if (!PieceVisible(sc, r, TerrainHeight, 0, &s)) return;
  DrawPiece(sc, r, sc.rings[ring].cell, s);
}

void DrawPieceHw(LandScap& sc, const LandRect& r, int ring, std::int16_t s, const HwWalk& at) {
  const std::int32_t cell = sc.rings[ring].cell;
  const int level = HardwareLevel(cell);
  // From level 2 up a cell spans 32 texel steps (16384 >> 9, 32768 >> 10); levels 0 and 1 keep the
  // shift of 9 and span 8 and 16.
  const int t = level <= 1 ? 9 : level + 7;
  // Rings 0 and 1 lay their texels out from ring 2's square.
  const RingLevel& o = sc.rings[ring < 2 ? 2 : ring];
  // The same snapping as in WalkRings, so a ring from 2 up counts its texels from its own low
  // corner.
  const std::int32_t ox = WorldAdd(at.x & -(2 * o.cell), -o.side / 2);
  const std::int32_t oz = WorldAdd(at.z & -(2 * o.cell), -o.side / 2);
  LandGrid g;
  if (!BuildLandGrid(sc, r, cell, s, TerrainHeightHw, 0, true, &g)) return;
  for (int k = 0; k < g.rows; k++)
    for (int j = 0; j < g.columns; j++) {
      LandVertex& v = g.v[k * g.columns + j];
      v.tileX = WorldOffset(WorldAdd(r.x0, j * cell), ox) >> t;
      v.tileZ = WorldOffset(WorldAdd(r.z0, k * cell), oz) >> t;
    }
  const LandRenderHooks* hw = LandRenderer();
  if (hw && hw->drawLandPolygons) hw->drawLandPolygons(level, g.columns, g.rows, g.v);
  sc.pieceDrawn = 1;
  // The hook has had the vertices by now and no tree node points at them, so the buffer can be
  // reused for the next piece. The software path must not do this, because its quads keep pointers
  // into the buffer.
  sc.workCursor = sc.workBase;
  LandPoll();
}

void HardwarePiece(LandScap& sc, const LandRect& r, int ring, void* ctx) {
  // PieceVisible fills s even when it answers false. It has to stay first in the condition, since
  // the finest rings go on to use s whatever the answer.
  std::int16_t s;
  // The three finest rings are drawn whatever the test says.
  if (!PieceVisible(sc, r, TerrainHeightHw, 0, &s) && ring > 2) return;
  DrawPieceHw(sc, r, ring, s, *static_cast<HwWalk*>(ctx));
}

// The terrain node's corner coordinates by the status byte FindTile gave:
// the whole tile, or a quarter of its parent.
constexpr std::int16_t TILE_UV[5][4][2] = {{{0, 0}, {0, 31}, {31, 31}, {31, 0}},
                                           {{0, 0}, {0, 15}, {15, 15}, {15, 0}},
                                           {{16, 0}, {16, 15}, {31, 15}, {31, 0}},
                                           {{0, 16}, {0, 31}, {15, 31}, {15, 16}},
                                           {{16, 16}, {16, 31}, {31, 31}, {31, 16}}};

// Subdivisions of an unfogged near quad, by height above ground and depth.
int Subdivisions(std::int32_t h, std::int32_t e) {
  // Each subdivision splits a triangle into four. At height 1500 and nearest depth 5000 the answer
  // is 2, so each of the quad's two triangles becomes 16.
  if (h <= 1023) return e <= 4095 ? 3 : 0;
  if (h <= 2047) return e <= 8191 ? 2 : 0;
  if (h <= 4095) return e < 8192 ? 1 : 0;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks and set-up.

void SetLandRenderHooks(const LandRenderHooks* hooks) {
  // The table is copied, so the caller may pass a local one, as ConnectLandToRenderer does. Null
  // switches the landscape back to software.
  renderHooksSet = hooks != nullptr;
  renderHooks = hooks ? *hooks : LandRenderHooks{};
}

const LandRenderHooks* LandRenderer() { return renderHooksSet ? &renderHooks : nullptr; }

bool LandDirect3D() {
  const LandRenderHooks* hw = LandRenderer();
  return hw && hw->hasRenderer && hw->hasRenderer();
}

LandRenderHooks ScreenLandRenderHooks() {
  LandRenderHooks h{};
  // This hook alone checks Screen. The others dereference it, so they may be called only once
  // LandDirect3D has returned true; a non-null LandRenderer is not enough.
  h.hasRenderer = [] { return Screen && HasRenderer(*Screen); };
  h.uploadLandTextures = [](std::int32_t x, std::int32_t z) { UploadLandTextures(*Screen, x, z); };
  h.clearBackground = [](std::uint8_t flag) { ClearBackground(*Screen, flag); };
  h.eyePosition = [](std::int32_t* x, std::int32_t* z) { RendererEyePosition(*Screen, x, z); };
  h.initRenderStates = [] { InitRenderStates(*Screen); };
  h.drawLandPolygons = [](int level, int columns, int rows, const LandVertex* v) {
    DrawLandPolygons(*Screen, level, columns, rows, v);
  };
  h.setViewDepth = [](std::int32_t d, std::uint16_t value) { return SetViewDepth(*Screen, d, value); };
  h.setFlatColour = [](std::uint8_t c, std::int32_t a, std::int32_t b) { SetFlatColour(*Screen, c, a, b); };
  h.setFogColour = [](std::uint8_t c, int level) { SetFogColour(*Screen, c, level); };
  h.setRenderMode = [](std::uint8_t m) { return SetRenderMode(*Screen, m); };
  h.setRenderOption = [](std::uint8_t o) { return SetRenderOption(*Screen, o); };
  h.setRenderGlobalFlag = [](std::uint8_t v) { SetRenderGlobalFlag(*Screen, v); };
  return h;
}

void ConnectLandToRenderer() {
  const LandRenderHooks screen = ScreenLandRenderHooks();
  SetLandRenderHooks(&screen);
  LandTileSource tiles;
  tiles.blockMissing = [](std::int32_t x, std::int32_t z) { return BlockMissing(LANDSTREAM, x, z); };
  tiles.getTile = [](std::int32_t x, std::int32_t z, int level) -> const std::uint8_t* {
    return GetTile(LANDSTREAM, x, z, level);
  };
  SetLandTileSource(tiles);
}

std::uint8_t LandscapeOptions() { return static_cast<std::uint8_t>((Settings.optionFlags >> 24) & 0x7F); }

void RaiseLandscapeDetail(SettingsRecord& s) {
  // Each call sets the highest clear bit of 30 down to 24. Once all seven are set, further calls
  // lower optionValue51, and from 0 the cycle restarts. Starting with no bits and value 2, seven
  // calls fill the bits, two bring the value to 0 and the tenth restores the start.
  for (int b = 6; b >= 0; b--) {
    if (!(s.optionFlags & (1u << (24 + b)))) {
      s.optionFlags |= 1u << (24 + b);
      return;
    }
  }
  if (s.optionValue51 == 0) {
    s.optionValue51 = 2;
    s.optionFlags &= 0x00FFFFFFu;
  } else {
    s.optionValue51 = static_cast<std::uint16_t>(s.optionValue51 - 1);
  }
}

void SetLandDetailKey(bool (*pressed)()) { detailKey = pressed; }

void SetLandWorkBuffer(LandScap& sc, std::uint8_t* begin, std::uint8_t* end) {
  // The buffer stays the caller's. It must be aligned for LandVertex, because vertices are placed
  // in it directly.
  sc.workBase = sc.workCursor = begin;
  sc.workEnd = end;
}

void ResetLandWorkBuffer(LandScap& sc) { sc.workCursor = sc.workBase; }

void SetLandDrawTree(LandScap& sc, DrawTree* tree) {
  sc.tree = tree;
  if (!tree) return;
  // One record for each node of both pools, so the pools must already be made. Resizing moves the
  // records, and NodeQuad then refuses pointers outside the new array.
  quads.assign(static_cast<std::size_t>(tree->sizeA + tree->sizeB), LandQuad{});
  quadsUsed = 0;
  tree->land[DN_TERRAIN] = DrawTerrainNode;
  tree->land[DN_CLOUD_BOTTOM] = DrawCloudNode;
  tree->land[DN_CLOUD_TOP] = DrawCloudNode;
  tree->land[DN_HAZE] = DrawHazeNode;
}

std::int16_t LandShadeWord() { return static_cast<std::int16_t>(Settings.optionValue51); }
bool EightBitDisplay() { return Settings.displayDepth <= 8; }

void SetLandSpanWidth(LandScap& sc, std::int16_t width) {
  if (sc.window) SwapSpanDepth(*sc.window, &width);
}

// ---------------------------------------------------------------------------
// The frame.

void DrawLandscape(LandScap& sc, WindowNode& window, const Matrix3& view, std::int32_t eyeX, std::int32_t eyeY,
                   std::int32_t eyeZ, std::uint16_t heading, std::uint16_t pitch) {
  sc.eyeX = eyeX;
  sc.eyeY = eyeY;
  sc.eyeZ = eyeZ;
  sc.heading = heading;
  sc.pitch = pitch;
  sc.view = &view;
  // The tree walk reaches the window through this pointer when terrain nodes set their span width,
  // so the window must outlive that walk.
  sc.window = &window;
  sc.workCursor = sc.workBase;
  sc.skippedPieces = sc.skippedQuads = 0;
  // Gives up all quad records of the previous frame at once: NodeQuad accepts only records below
  // this count.
  quadsUsed = 0;
  const std::uint8_t culling = SetPolyCulling(PolyObj, 1);
  SetLandscapeDetail(sc);
  LandPoll();
  if (sc.direct3D) DrawHorizon(sc);
  if (!Clock.paused) ScreenTint(sc);
  DrawTerrain(sc);
  DrawCloudPass(sc);
  SetPolyCulling(PolyObj, culling);
}

void SetLandscapeDetail(LandScap& sc) {
  const std::uint16_t weather = MissionRec.U16(MR_WEATHER);
  sc.missionCloudHeight = (weather == 1 || weather == 3) ? 333332 : 166666;
  sc.cloudHeight = sc.missionCloudHeight;
  sc.direct3D = LandDirect3D() ? 1 : 0;
  sc.lastRing = sc.lastCloudRing = sc.direct3D ? 5 : 4;
  if (sc.eyeY < sc.cloudHeight) {
    const std::int32_t h =
        Saturate32(static_cast<std::int64_t>(sc.eyeY) - PointGroundHeight(sc.eyeX, sc.eyeY, sc.eyeZ));
    sc.heightAboveGround = h;
    // The lower the eye, the finer the first terrain ring. At 50000 above ground three of the four
    // tests hold, so terrain starts at ring 1 and the clouds, the farther layer, at ring 3.
    sc.firstTerrainRing = 4 - (h < 366666) - (h < 166666) - (h < 66666) - (h < 33333);
    sc.firstCloudRing = 4 - sc.firstTerrainRing;
  } else {
    // Above the clouds both layers follow the distance to the cloud level: 50000 above it, two
    // tests hold and both start at ring 2.
    const std::int32_t d = sc.eyeY - sc.cloudHeight;
    sc.firstCloudRing = 4 - (d < 183333) - (d < 83333) - (d < 33333);
    sc.firstTerrainRing = sc.firstCloudRing;
  }
  // Distances from the table chosen by the previous frame.
  const RingLevel* t = sc.rings;
  const int n = sc.lastRing;
  std::int32_t F, E;
  if (sc.direct3D) {
    F = static_cast<std::int32_t>(((t[n].side >> 1) - t[n].cell) * 0.6);
    E = (t[n - 1].side >> 1) - t[n - 1].cell;
  } else {
    // Reads the table entry after the last ring walked, so with lastRing 4 the table must have an
    // entry 5.
    F = (t[n].side >> 1) - 2 * t[n + 1].cell;
    E = (t[n - 1].side >> 1) - 2 * t[n].cell;
  }
  // Comes before the option bits are read, so that a key press already counts in this frame.
  if (detailKey && detailKey()) RaiseLandscapeDetail(Settings);
  std::int32_t S;
  if (!(LandscapeOptions() & 1)) {
    // Fog starts at three quarters of F, or at half when option bit 0 is set; displays deeper than
    // 8 bits add an eighth. F = 80000 with the bit clear gives 60000, or 70000 on a deeper
    // display.
    S = F - (F >> 2);
    sc.cloudShadeNear = E - (E >> 3);
  } else {
    S = F - (F >> 1);
    sc.cloudShadeNear = E - (E >> 2);
  }
  if (!EightBitDisplay()) S += F >> 3;
  sc.farDistance = F;
  sc.viewFar = Hypot(F, sc.eyeY);
  sc.cloudFar =
      static_cast<std::int32_t>(std::llabs(static_cast<std::int64_t>(F)) +
                                ShiftSum(std::llabs(static_cast<std::int64_t>(sc.missionCloudHeight) - sc.eyeY)));
  if (sc.direct3D) {
    // fogRangeFar still holds the previous frame's value here and caps the start; the assignment
    // after this block replaces it.
    const std::int32_t h = Hypot(S, sc.eyeY);
    S = h < sc.fogRangeFar ? h : sc.fogRangeFar;
  }
  sc.fogRangeFar = sc.viewFar;
  sc.cloudShadeFar = sc.cloudFar;
  if (!sc.direct3D) {
    // Height pushes the fog start outwards, by at most half the way to the far limit. With S =
    // 60000, a far limit of 100000 and the eye at 30000, the smaller of 15000 and 20000 is added,
    // giving 75000.
    const std::int32_t a = sc.eyeY >> 1, b = (sc.fogRangeFar - S) >> 1;
    S += a < b ? a : b;
  }
  // FogFactor works from this pair. It is stored before the renderer's branch gives S and
  // fogRangeFar other values for SetFogRange.
  sc.fogNear = S;
  sc.fogFar = sc.fogRangeFar;
  if (sc.direct3D) {
    sc.cloudShadeFar = F;
    sc.fogRangeFar = F;
    const std::int32_t v = sc.viewFar;
    S = v - (v >> 1);
    sc.cloudShadeNear = v - (v >> 1) - (v >> 2);
    SetFogRange(sc, S, F);
    // Needs no null test: direct3D was set earlier in this call, and that requires a hook table.
    const LandRenderHooks* hw = LandRenderer();
    if (hw->setViewDepth) hw->setViewDepth(sc.viewFar, static_cast<std::uint16_t>(sc.depthWord));
  }
  sc.fogStart = S;
  // Switched only after the distances above have been taken from the old table.
  sc.rings = sc.direct3D ? sc.hardwareRings : sc.softwareRings;
  if (sc.direct3D) {
    const LandRenderHooks* hw = LandRenderer();
    if (hw->uploadLandTextures) hw->uploadLandTextures(sc.eyeX, sc.eyeZ);
    if (hw->clearBackground) hw->clearBackground(0);
  }
}

void DrawTerrain(LandScap& sc) {
  const LandRenderHooks* hw = sc.direct3D ? LandRenderer() : nullptr;
  sc.pieceDrawn = 0;
  // From above the cloud level no terrain is drawn; a renderer still gets its render states set
  // up.
  if (sc.eyeY > sc.cloudHeight) {
    if (hw) {
      std::int32_t x = sc.eyeX, z = sc.eyeZ;
      if (hw->eyePosition) hw->eyePosition(&x, &z);
      if (hw->initRenderStates) hw->initRenderStates();
    }
    return;
  }
  if (!hw) {
    WalkRings(sc, sc.eyeX, sc.eyeZ, sc.firstTerrainRing, sc.lastRing, SoftwarePiece, nullptr);
    return;
  }
  int r = sc.firstTerrainRing;
  // Without option bit 1 the renderer's terrain starts no finer than ring 2.
  if (!(LandscapeOptions() & 2) && r < 2) r = 2;
  HwWalk at{sc.eyeX, sc.eyeZ};
  // The renderer may answer with the position its textures were made for.
  if (hw->eyePosition) hw->eyePosition(&at.x, &at.z);
  WalkRings(sc, at.x, at.z, r, sc.lastRing, HardwarePiece, &at);
  if (!sc.pieceDrawn && hw->initRenderStates) hw->initRenderStates();
}

int FogFactor(const LandScap& sc, std::int32_t depth) {
  // The result is 0 at fogNear and rises to 255 at fogFar; negative values lie before the fog.
  // With N = 60000 and F = 100000, a depth of 70000 gives 10000 * 256 / 40000 = 64. When N equals
  // F the division is skipped and the result is 0 at that depth, -255 nearer and 255 beyond.
  const std::int64_t N = sc.fogNear, F = sc.fogFar, B = F - N;
  if (depth > F) return 255;
  if (depth < N - B) return -255;
  const std::int64_t diff = depth - N;
  std::int64_t f;
  if (diff > 0x7FFFFE)
    f = (B >> 8) != 0 ? diff / (B >> 8) : 255;
  else
    f = B != 0 ? diff * 256 / B : 0;
  return static_cast<int>(f < -255 ? -255 : (f > 255 ? 255 : f));
}

// ---------------------------------------------------------------------------
// Rings, pieces and grids.

void WalkRings(LandScap& sc, std::int32_t x, std::int32_t z, int first, int last,
               void (*piece)(LandScap& sc, const LandRect& r, int ring, void* ctx), void* ctx) {
  bool inner = false;
  std::int32_t xi = 0, zi = 0, si = 0;
  for (int i = first; i <= last && i < 6; i++) {
    const std::int32_t side = sc.rings[i].side, cell = sc.rings[i].cell;
    // The corner snaps to two cells, so it moves in steps that fit the next ring's doubled cells:
    // with cell 4096, an eye at 20000 snaps to 16384.
    const std::int32_t x0 = WorldAdd(x & -(2 * cell), -side / 2), z0 = WorldAdd(z & -(2 * cell), -side / 2);
    if (!inner) {
      // The first ring is one full square with all four seam bits. Callers recognise the innermost
      // piece by that 15.
      piece(sc, {x0, z0, side, side, 15}, i, ctx);
    } else {
      const std::int32_t xe = WorldAdd(xi, si), ze = WorldAdd(zi, si);
      const std::int32_t left = WorldOffset(xi, x0), right = WorldOffset(WorldAdd(x0, side), xe);
      const std::int32_t low = WorldOffset(zi, z0), high = WorldOffset(WorldAdd(z0, side), ze);
      // Eight pieces frame the previous ring's square. Their seam bits name only the sides on the
      // ring's outer border: 1 high z, 2 high x, 4 low z, 8 low x. Where the squares share an
      // edge, a piece has no width or depth and is skipped.
      const LandRect pieces[8] = {{x0, ze, left, high, 9}, {xi, ze, si, high, 1},  {xe, ze, right, high, 3},
                                  {x0, zi, left, si, 8},   {xe, zi, right, si, 2}, {x0, z0, left, low, 12},
                                  {xi, z0, si, low, 4},    {xe, z0, right, low, 6}};
      for (const LandRect& r : pieces)
        if (r.width > 0 && r.depth > 0) piece(sc, r, i, ctx);
    }
    inner = true;
    xi = x0;
    zi = z0;
    si = side;
  }
}

// Judges a piece by its four corners at their terrain heights. The shift it returns is one above
// the largest corner exponent, which gives the grid's vertices a bit of headroom, and is set for
// rejected pieces too.
bool PieceVisible(const LandScap& sc, const LandRect& r, LandHeightFn heights, std::int32_t base, std::int16_t* shift) {
  const std::int32_t xe = WorldAdd(r.x0, r.width), ze = WorldAdd(r.z0, r.depth);
  const std::int32_t xs[4] = {r.x0, xe, xe, r.x0};
  const std::int32_t zs[4] = {r.z0, r.z0, ze, ze};
  int codes[4];
  int most = 0;
  for (int i = 0; i < 4; i++) {
    const std::int64_t h = std::int64_t{base} + (heights ? heights(sc, xs[i], zs[i]) : 0);
    std::int32_t x = WorldOffset(xs[i], sc.eyeX);
    std::int32_t y = Saturate32(h - sc.eyeY);
    std::int32_t z = WorldOffset(zs[i], sc.eyeZ);
    const int e = Trans3D.TransformPoint(*sc.view, x, y, z);
    if (e > most) most = e;
    codes[i] = Outcode(sc, x, y, z, e);
  }
  *shift = static_cast<std::int16_t>(most + 1);
  return !Rejected(codes, 4);
}

bool QuadVisible(const LandScap& sc, const LandVertex& a, const LandVertex& b, const LandVertex& c,
                 const LandVertex& d) {
  const int codes[4] = {VertexCode(sc, a), VertexCode(sc, b), VertexCode(sc, c), VertexCode(sc, d)};
  return !Rejected(codes, 4);
}

bool TriangleVisible(const LandScap& sc, const LandVertex& a, const LandVertex& b, const LandVertex& c) {
  const int codes[3] = {VertexCode(sc, a), VertexCode(sc, b), VertexCode(sc, c)};
  return !Rejected(codes, 3);
}

LandVertex* TakeLandVertices(LandScap& sc, int n) {
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(LandVertex);
  // Blocks are handed out in a row and not freed singly; resetting the cursor frees them together.
  // Without room the piece is counted as skipped and left out.
  if (!sc.workCursor || n <= 0 || static_cast<std::size_t>(sc.workEnd - sc.workCursor) < bytes) {
    sc.skippedPieces++;
    return nullptr;
  }
  auto* v = reinterpret_cast<LandVertex*>(sc.workCursor);
  sc.workCursor += bytes;
  return v;
}

bool BuildLandGrid(LandScap& sc, const LandRect& r, std::int32_t cell, std::int16_t s, LandHeightFn heights,
                   std::int32_t base, bool seams, LandGrid* out) {
  // One more vertex than cells each way: a width of four cells needs five columns.
  const int columns = r.width / cell + 1, rows = r.depth / cell + 1;
  LandVertex* v = TakeLandVertices(sc, columns * rows);
  if (!v) return false;
  // The corner at the base height and one cell step along X and along Z,
  // rotated once. Only the heights over the base are added per vertex: a
  // vertical offset stays exact at the piece's shift only while it is small.
  std::int32_t cx = WorldOffset(r.x0, sc.eyeX);
  std::int32_t cy = Saturate32(std::int64_t{base} - sc.eyeY);
  std::int32_t cz = WorldOffset(r.z0, sc.eyeZ);
  const int ce = Trans3D.TransformPoint(*sc.view, cx, cy, cz);
  std::int32_t ax = cell, ay = 0, az = 0;
  const int ae = Trans3D.TransformPoint(*sc.view, ax, ay, az);
  std::int32_t bx = 0, by = 0, bz = cell;
  const int be = Trans3D.TransformPoint(*sc.view, bx, by, bz);
  // With the corner and both steps at exponent s, a vertex is corner + j * stepX + k * stepZ, with
  // no rotation of its own.
  const std::int64_t corner[3] = {Align(cx, ce, s), Align(cy, ce, s), Align(cz, ce, s)};
  const std::int64_t stepX[3] = {Align(ax, ae, s), Align(ay, ae, s), Align(az, ae, s)};
  const std::int64_t stepZ[3] = {Align(bx, be, s), Align(by, be, s), Align(bz, be, s)};
  auto height = [&](std::int32_t x, std::int32_t z) { return heights ? heights(sc, x, z) : 0; };
  for (int k = 0; k < rows; k++) {
    for (int j = 0; j < columns; j++) {
      const std::int32_t X = WorldAdd(r.x0, j * cell), Z = WorldAdd(r.z0, k * cell);
      std::int32_t h = height(X, Z);
      if (seams) {
        // Sides against the coarser ring: a vertex between two of its
        // vertices takes their mean, and the whole side is lifted a little
        // so that no crack shows.
        const bool alongX = (k == 0 && (r.seams & 4)) || (k == rows - 1 && (r.seams & 1));
        const bool alongZ = (j == 0 && (r.seams & 8)) || (j == columns - 1 && (r.seams & 2));
        // The coarser ring has vertices at even multiples of the cell. With cell 4096, X = 8192 is
        // one of them, while 12288 lies between two and takes their mean.
        const bool oddX = (X & cell) != 0, oddZ = (Z & cell) != 0;
        const std::int32_t xl = WorldAdd(X, -cell), xh = WorldAdd(X, cell);
        const std::int32_t zl = WorldAdd(Z, -cell), zh = WorldAdd(Z, cell);
        if (alongX && alongZ && oddX && oddZ)
          h = (height(xl, zl) + height(xh, zh)) / 2;
        else if (alongX && oddX)
          h = (height(xl, Z) + height(xh, Z)) / 2;
        else if (alongZ && oddZ)
          h = (height(X, zl) + height(X, zh)) / 2;
        // The lift grows with the piece's exponent: 80 at shift 3, 160 at shift 4.
        if (alongX || alongZ) h += 10 << s;
      }
      std::int32_t ox = 0, oy = 0, oz = 0;
      Transform3D::VerticalOffsetToView(*sc.view, h, s, ox, oy, oz);
      LandVertex& p = v[k * columns + j];
      // Eight steps per 4096 of world distance, the form in which EmitGridCells passes positions
      // to FindTile. DrawPieceHw overwrites both values.
      p.tileX = X >> 9;
      p.tileZ = Z >> 9;
      p.x = static_cast<std::int32_t>(corner[0] + j * stepX[0] + k * stepZ[0] + ox);
      p.y = static_cast<std::int32_t>(corner[1] + j * stepX[1] + k * stepZ[1] + oy);
      p.z = static_cast<std::int32_t>(corner[2] + j * stepX[2] + k * stepZ[2] + oz);
      p.sx = p.sy = 0;
      p.e = s;
      p.fog = 0;
      // Neighbouring quads share vertices, so projection waits for ProjectLandVertex, which does
      // it once for each.
      p.projected = 0;
    }
  }
  *out = {v, columns, rows, s};
  return true;
}

LandQuad* NewLandNode(LandScap& sc, int type, std::int32_t key, LandVertex* k0, LandVertex* k1, LandVertex* k2,
                      LandVertex* k3) {
  if (!sc.tree) return nullptr;
  DrawNode* node = NewDrawNode(*sc.tree, type);
  if (!node) {
    sc.skippedQuads++;
    return nullptr;
  }
  // A node taken back from the tree keeps the record it had this frame.
  LandQuad* q = NodeQuad(*node);
  if (!q) {
    if (quadsUsed >= quads.size()) {
      sc.skippedQuads++;
      return nullptr;
    }
    q = &quads[quadsUsed++];
  }
  *q = LandQuad{{k0, k1, k2, k3}, nullptr, 0, node};
  node->type = static_cast<std::uint16_t>(type);
  // The key must be set before InsertDrawNode, which sorts by it.
  node->shape.depth = key;
  node->shape.exponent = static_cast<std::uint16_t>(k0->e);
  node->land = q;
  InsertDrawNode(*sc.tree, *node);
  return q;
}

void EmitGridCells(LandScap& sc, const LandGrid& g, int type, bool testQuads, int level) {
  for (int k = 0; k + 1 < g.rows; k++) {
    for (int j = 0; j + 1 < g.columns; j++) {
      // The corners run from low x, low z to high z, then to high x, then back to low z. TILE_UV
      // and the split along k0-k2 both rely on this order.
      LandVertex* k0 = &g.v[k * g.columns + j];
      LandVertex* k1 = &g.v[(k + 1) * g.columns + j];
      LandVertex* k2 = &g.v[(k + 1) * g.columns + j + 1];
      LandVertex* k3 = &g.v[k * g.columns + j + 1];
      // The farthest corner becomes the depth key. Quads whose farthest corner is behind the eye
      // or barely in front are dropped: at shift 4 the limit is 4096.
      std::int32_t depth = k0->z;
      for (const LandVertex* v : {k1, k2, k3})
        if (v->z > depth) depth = v->z;
      if (depth < (0x10000 >> g.shift)) continue;
      if (testQuads && !QuadVisible(sc, *k0, *k1, *k2, *k3)) continue;
      LandQuad* q = NewLandNode(sc, type, PolyShift(depth, 16 - g.shift), k0, k1, k2, k3);
      // A negative level leaves the tile null, for node types without a terrain texture.
      if (!q || level < 0) continue;
      q->tile = FindTile(LANDSTREAM, k0->tileX, k0->tileZ, level);
      q->status = q->tile[0];
    }
  }
}

LandQuad* NodeQuad(DrawNode& node) {
  auto* q = static_cast<LandQuad*>(node.land);
  // Pool nodes keep their land pointer between frames, so it may be stale. It counts only if it
  // points at a record used this frame that names this node as its owner.
  if (!q || quads.empty() || q < quads.data() || q >= quads.data() + quadsUsed || q->owner != &node) return nullptr;
  return q;
}

std::int32_t DepthOf(const LandVertex& v) { return PolyShift(v.z, 16 - v.e); }

std::int32_t QuadNearest(const LandQuad& q) {
  std::int32_t d = DepthOf(*q.k[0]);
  for (int i = 1; i < 4; i++)
    if (DepthOf(*q.k[i]) < d) d = DepthOf(*q.k[i]);
  return d;
}

void ProjectLandVertex(const LandScap& sc, LandVertex& v) {
  if (v.projected) return;
  Trans3D.ProjectToScreen(v);
  v.fog = static_cast<std::int16_t>(FogFactor(sc, DepthOf(v)));
  v.projected = 1;
}

// Draws a triangle as up to 4 to the power n smaller ones, dropping invisible parts at each level.
// The four children keep the parent's winding.
void SubdivideTriangle(const LandScap& sc, int n, const std::uint8_t* texture, const LandTexVertex& a,
                       const LandTexVertex& b, const LandTexVertex& c) {
  if (!TriangleVisible(sc, a.v, b.v, c.v)) return;
  if (n > 0) {
    // Averages without aligning exponents, so both ends must share one, as the corners of a grid
    // do. Halving before adding avoids overflow, and swapping the ends gives the same midpoint, so
    // neighbouring triangles meet exactly.
    auto mid = [&](const LandTexVertex& p, const LandTexVertex& q) {
      LandTexVertex m = p;
      m.v.x = (p.v.x >> 1) + (q.v.x >> 1);
      m.v.y = (p.v.y >> 1) + (q.v.y >> 1);
      m.v.z = (p.v.z >> 1) + (q.v.z >> 1);
      m.v.e = static_cast<std::int16_t>((p.v.e + q.v.e) / 2);
      m.u = static_cast<std::int16_t>((p.u + q.u) / 2);
      m.t = static_cast<std::int16_t>((p.t + q.t) / 2);
      m.v.projected = 0;
      Trans3D.ProjectToScreen(m.v);
      m.v.projected = 1;
      return m;
    };
    const LandTexVertex ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
    SubdivideTriangle(sc, n - 1, texture, a, ab, ca);
    SubdivideTriangle(sc, n - 1, texture, ab, b, bc);
    SubdivideTriangle(sc, n - 1, texture, ab, bc, ca);
    SubdivideTriangle(sc, n - 1, texture, bc, c, ca);
    return;
  }
  SetPolyImagePtr(PolyObj, texture);
  AddPolyPointUV(PolyObj, a.v, a.u, a.t);
  AddPolyPointUV(PolyObj, b.v, b.u, b.t);
  AddPolyPointUV(PolyObj, c.v, c.u, c.t);
  DrawPolygon(PolyObj);
}

void DrawTerrainNode(DrawTree& tree, DrawNode& node) {
  (void)tree;
  // The draw routine's signature carries no LandScap, so this works on the global one, whichever
  // was used to build the nodes.
  LandScap& sc = LANDSCAP;
  LandQuad* q = NodeQuad(node);
  if (!q || !q->tile) return;
  for (LandVertex* v : q->k) ProjectLandVertex(sc, *v);
  // PolyObj is shared by all polygon drawing, so the limit set for quads reaching past viewFar is
  // cleared again at the end.
  PolyObj.farDistance = node.shape.depth > sc.viewFar ? sc.viewFar : 0;
  // The first byte of a tile is its status, and the pixels follow it. A status above 4 falls back
  // to the whole tile.
  const std::uint8_t* texture = q->tile + 1;
  const auto& uv = TILE_UV[q->status <= 4 ? q->status : 0];
  bool fogged = false;
  // One corner with positive fog sends the whole quad down the shaded path, which does not
  // subdivide.
  for (const LandVertex* v : q->k) fogged = fogged || v->fog > 0;
  const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
  if (!fogged) {
    SetLandSpanWidth(sc, LandShadeWord() >= 1 ? 2 : 1);
    const int n = Subdivisions(sc.heightAboveGround, QuadNearest(*q));
    for (const auto& t : tri) {
      LandTexVertex c[3];
      for (int i = 0; i < 3; i++) c[i] = {*q->k[t[i]], uv[t[i]][0], uv[t[i]][1]};
      SubdivideTriangle(sc, n, texture, c[0], c[1], c[2]);
    }
  } else {
    // The width doubles with each step of the setting: 0, 1 and 2 give 1, 2 and 4, while unfogged
    // quads stop at 2.
    SetLandSpanWidth(sc, static_cast<std::int16_t>(1 << (LandShadeWord() & 15)));
    for (const auto& t : tri) {
      SetPolyShadedImagePtr(PolyObj, texture, -1);
      for (int i : t) AddPolyPointUVShade(PolyObj, *q->k[i], uv[i][0], uv[i][1], q->k[i]->fog);
      DrawPolygon(PolyObj);
    }
  }
  PolyObj.farDistance = 0;
}
