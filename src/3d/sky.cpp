// The cloud layer's two faces, the horizon strips and haze band, the fog
// level of the cloud approach and the three screen tints.
#include "3d/sky.h"

#include <cstdlib>

#include "3d/3dcom.h"
#include "3d/drawtree.h"
#include "3d/ground.h"
#include "geom3d/imagemap.h"
#include "3d/landdraw.h"
#include "3d/simlink.h"
#include "general/gameclock.h"
#include "general/maths.h"
#include "general/settings.h"
#include "graphics/polygon.h"
#include "graphics/span.h"

namespace {

// Heights (world units) the horizon's lowest strip reaches down to, by eye
// Y / 33333, so that no gap shows under the far ring.
constexpr std::int32_t HORIZON_GROUND[13] = {0,      -4096,  -4096,  -5376,  -8192,  -9472, -9472,
                                             -13568, -13568, -13568, -13568, -13568, -13568};
// A full turn is 65536 units, so one step of the sweep is just under ten degrees.
constexpr int HORIZON_STEP = 1820;

// CloudRingWalk sets it for the length of one top walk and clears it again, because the height
// callback's parameters have no place for the map.
const std::uint8_t* cloudTopMap = nullptr;  // image map 171 while a top is built

// The cloud top's bumps over the raised cloud height.
std::int32_t CloudBumpAt(const LandScap&, std::int32_t x, std::int32_t z) { return CloudTopSample(cloudTopMap, x, z); }

// A piece out of view is dropped unless its seams value is 15. The height comes from
// sc.cloudHeight, which must hold the base height while the walk runs.
void CloudBottomPiece(LandScap& sc, const LandRect& r, int ring, void*) {
  std::int16_t s;
  const bool visible = PieceVisible(sc, r, nullptr, sc.cloudHeight, &s);
  if (!visible && r.seams != 15) return;
  LandGrid g;
  if (!BuildLandGrid(sc, r, sc.rings[ring].cell, s, nullptr, sc.cloudHeight, false, &g)) return;
  // The base keeps every such cell in software; the renderer's drops those
  // out of view.
  EmitGridCells(sc, g, DN_CLOUD_BOTTOM, sc.direct3D != 0, -1);
}

// Unlike the base, the top drops a piece out of view whatever its seams. The bumps are read
// through cloudTopMap, so this must run inside a CloudRingWalk with top set.
void CloudTopPiece(LandScap& sc, const LandRect& r, int ring, void*) {
  std::int16_t s;
  if (!PieceVisible(sc, r, nullptr, sc.cloudHeight, &s)) return;
  LandGrid g;
  if (BuildLandGrid(sc, r, sc.rings[ring].cell, s, CloudBumpAt, sc.cloudHeight, true, &g))
    EmitGridCells(sc, g, DN_CLOUD_TOP, r.seams != 15, -1);
  LandPoll();
}

// The caller must have sc.cloudHeight right before the call: the base height for the bottom,
// raised by CLOUD_THICKNESS for the top.
void CloudRingWalk(LandScap& sc, bool top) {
  if (top) cloudTopMap = GetImageMap(ImageMaps(), CLOUD_TOP_MAP);
  WalkRings(sc, sc.eyeX, sc.eyeZ, sc.firstCloudRing, sc.lastCloudRing, top ? CloudTopPiece : CloudBottomPiece, nullptr);
  cloudTopMap = nullptr;
}

// The value v runs from 0 (no cloud near) to 16 (at the cloud's face). An 8-bit display takes it
// as a palette level of the window, other displays through the renderer's colour hook; without a
// window or a hook nothing happens.
void SetDisplayFogLevel(LandScap& sc, int v) {
  if (EightBitDisplay()) {
    auto level = static_cast<std::int8_t>(v);
    if (sc.window) SwapShadeLevel(*sc.window, &level);
  } else if (const LandRenderHooks* hw = LandRenderer(); hw && hw->setFogColour) {
    hw->setFogColour(5, v);
  }
}

// v x sine or cosine in 1.15, with v brought below 0x8000 first and the
// result shifted back.
std::int32_t Scaled(std::int64_t v, std::int16_t trig) {
  // With v = 100000 and a trig value of 0x4000 (one half), v is halved twice to 25000, the product
  // gives 12500, and two doublings make 50000. The bits lost in the halvings stay lost, so large
  // results are coarse.
  int n = 0;
  while (v >= 0x8000 || v < -0x8000) {
    v >>= 1;
    n++;
  }
  const std::int64_t r = (v * trig + 0x4000) >> 15;
  // A multiplication, not a left shift, because r can be negative.
  return static_cast<std::int32_t>(r * (std::int64_t{1} << n));
}

// World x and z of an edge's two ends, a on one side of the eye's forward line and b on the other.
struct EdgePoints {
  std::int32_t ax, az, bx, bz;
};

// The two ends of a horizon edge at forward distance f, half width w.
EdgePoints HorizonEdge(const LandScap& sc, std::int32_t f, std::int32_t w) {
  std::int16_t s, c;
  // Forward is the sine and cosine of the negated heading, and the sideways direction is (cosine,
  // -sine). At heading 0 the ends are therefore about (eyeX - w, eyeZ + f) and (eyeX + w, eyeZ +
  // f).
  Maths.SinCosFine(static_cast<std::uint16_t>(-sc.heading), s, c);
  const int more = sc.direct3D ? 1 : 0;  // the renderer's band is twice as wide
  const std::int64_t fs = Scaled(f, s), fc = Scaled(f, c);
  const std::int64_t wc = static_cast<std::int64_t>(Scaled(w, c)) << more;
  const std::int64_t ws = static_cast<std::int64_t>(Scaled(w, s)) << more;
  return {WorldAdd(sc.eyeX, fs - wc), WorldAdd(sc.eyeZ, fc + ws), WorldAdd(sc.eyeX, fs + wc),
          WorldAdd(sc.eyeZ, fc - ws)};
}

// Builds a corner that is ready to draw: the offset from the eye is rotated into view space,
// stored, and then projected. The projection reads the stored x, y and z, so it must come last.
// Tile and fog fields start at 0, and HazeBand fills them in afterwards.
LandVertex ViewVertex(const LandScap& sc, std::int32_t x, std::int32_t y, std::int32_t z) {
  LandVertex v{};
  std::int32_t rx = WorldOffset(x, sc.eyeX);
  std::int32_t ry = Saturate32(static_cast<std::int64_t>(y) - sc.eyeY);
  std::int32_t rz = WorldOffset(z, sc.eyeZ);
  v.e = Trans3D.TransformPoint(*sc.view, rx, ry, rz);
  v.x = rx;
  v.y = ry;
  v.z = rz;
  Trans3D.ProjectToScreen(v);
  v.projected = 1;
  return v;
}

// One edge of the sweep: forward distance and height above the eye.
struct SweepEdge {
  // f turns negative once the sweep angle passes straight up, which puts the edge behind the eye.
  std::int32_t f, h;
};

// farScaled is the far distance halved `shifts` times to fit below 0x8000. A distance of 400000
// arrives as 25000 with 4 shifts; at 30 degrees up the sine is one half, so h is about 12500 << 4
// = 200000.
SweepEdge EdgeAt(std::int32_t farScaled, int shifts, int w) {
  std::int16_t s, c;
  Maths.SinCosFine(static_cast<std::uint16_t>(w), s, c);
  const std::int64_t f = ((static_cast<std::int64_t>(farScaled) * c + 0x4000) >> 15) << shifts;
  const std::int64_t h = ((static_cast<std::int64_t>(farScaled) * s + 0x4000) >> 15) << shifts;
  return {static_cast<std::int32_t>(f), static_cast<std::int32_t>(h)};
}

void FlatQuad(const LandVertex& k0, const LandVertex& k1, const LandVertex& k2, const LandVertex& k3,
              std::uint8_t colour) {
  // The triangles share the diagonal from k0 to k2, so the corners must be given in order round
  // the quad.
  const LandVertex* tri[2][3] = {{&k0, &k1, &k2}, {&k0, &k2, &k3}};
  for (const auto& t : tri) {
    SetPolyColour(PolyObj, colour);
    for (const LandVertex* v : t) AddPolyPoint(PolyObj, *v);
    DrawPolygon(PolyObj);
  }
}

// The strip between two edges, with the lower edge's height given.
void HorizonStrip(const LandScap& sc, const SweepEdge& lo, std::int32_t loY, const SweepEdge& hi, std::int32_t hiY,
                  std::uint8_t colour) {
  // loY is passed apart from lo because DrawHorizon may pull the lower edge down to the ground
  // while its forward distance stays the same.
  const EdgePoints a = HorizonEdge(sc, lo.f, sc.farDistance), b = HorizonEdge(sc, hi.f, sc.farDistance);
  const LandVertex k0 = ViewVertex(sc, a.ax, loY, a.az), k1 = ViewVertex(sc, b.ax, hiY, b.az);
  const LandVertex k2 = ViewVertex(sc, b.bx, hiY, b.bz), k3 = ViewVertex(sc, a.bx, loY, a.bz);
  FlatQuad(k0, k1, k2, k3, colour);
}

// Moves v outward, away from 0, to a multiple of the step. As the division cuts toward 0, -8192
// gives -7280 and then -9100, while 1000 gives 1820. The result stops at -0x4000, straight down,
// so the sweep never starts behind the eye's feet.
int SweepStart(int v) {
  const int m = (v / HORIZON_STEP) * HORIZON_STEP;
  const int b = v >= 0 ? m + HORIZON_STEP : m - HORIZON_STEP;
  return b < -0x4000 ? -0x4000 : b;
}

// Puts back the renderer state that DrawHorizon and HazeBand change, so each way out of
// DrawHorizon must pass through here once the modes are set.
void HorizonEnd(LandScap& sc) {
  if (!sc.direct3D) return;
  const LandRenderHooks* hw = LandRenderer();
  if (hw->setRenderGlobalFlag) hw->setRenderGlobalFlag(255);
  if (hw->setRenderMode) hw->setRenderMode(1);
  if (hw->setRenderOption) hw->setRenderOption(1);
}

// Draws the haze image as one upright quad at the far distance, from height 0 to 66667. It fades
// as the eye climbs and is left out at the upper limit, without landscape option 4, or without a
// draw tree.
void HazeBand(LandScap& sc) {
  const bool hw = sc.direct3D != 0;
  const std::int32_t below = hw ? 66666 : 266667;
  if (sc.eyeY >= below || !(LandscapeOptions() & 4) || !sc.tree) return;
  const std::int32_t e = hw ? 33333 : 166667, limit = hw ? 66666 : 266667;
  std::int32_t L = 0;
  if (sc.eyeY >= e) {
    // L is the fade, 0 for full haze to 255 for almost none. In software at height 216667 it is
    // 50000 * 256 / 100000 = 128.
    const std::int64_t l = (static_cast<std::int64_t>(sc.eyeY) - e) * 256 / (limit - e);
    L = static_cast<std::int32_t>(l < 0 ? 0 : (l > 255 ? 255 : l));
  }
  // The renderer fades through its global flag instead, which falls as L rises. HorizonEnd sets it
  // back to 255, also when this function returns early below.
  if (hw && LandRenderer()->setRenderGlobalFlag)
    LandRenderer()->setRenderGlobalFlag(static_cast<std::uint8_t>(255 - L));
  DrawNode* node = NewDrawNode(*sc.tree, DN_HAZE);
  LandVertex* v = TakeLandVertices(sc, 4);
  if (!node || !v) return;
  const EdgePoints p = HorizonEdge(sc, sc.farDistance, sc.farDistance);
  v[0] = ViewVertex(sc, p.ax, 0, p.az);
  v[1] = ViewVertex(sc, p.ax, 66667, p.az);
  v[2] = ViewVertex(sc, p.bx, 66667, p.bz);
  v[3] = ViewVertex(sc, p.bx, 0, p.bz);
  // The image slides with the heading so that the haze stays fixed to the world. A heading of
  // 16384, a quarter turn, starts at column 256 in software and at 204 with the renderer, whose
  // columns are scaled by four fifths to go with its wider band.
  const int u = hw ? ((sc.heading / 64 * 4 / 5) & 0x3FF) : (sc.heading >> 6);
  const int width = hw ? 204 : 255;
  // The corners' texture coordinates ride in the vertices' tile fields.
  const int uv[4][2] = {{u, 127}, {u, 0}, {u + width, 0}, {u + width, 127}};
  for (int i = 0; i < 4; i++) {
    v[i].tileX = uv[i][0];
    v[i].tileZ = uv[i][1];
    v[i].fog = static_cast<std::int16_t>(L);
  }
  node->type = DN_HAZE;
  node->land = nullptr;
  // The quad lives on the stack and the node outlives it, so the node is drawn here at once and
  // its land pointer is cleared before returning. The owner field must name this node or
  // DrawHazeNode ignores the quad.
  LandQuad q{{&v[0], &v[1], &v[2], &v[3]}, nullptr, static_cast<std::uint8_t>(L), node};
  node->land = &q;
  DrawHazeNode(*sc.tree, *node);
  node->land = nullptr;
}

}  // namespace

// Does nothing in software, which is why DrawCloudNode also stores its range in sc.
void SetFogRange(LandScap& sc, std::int32_t fogNear, std::int32_t fogFar) {
  const LandRenderHooks* hw = sc.direct3D ? LandRenderer() : nullptr;
  if (!hw || !hw->setFlatColour) return;
  if (sc.inCloud)
    hw->setFlatColour(15, fogNear * 8, fogFar * 8);
  else
    hw->setFlatColour(HORIZON_COLOUR, fogNear, fogFar);
}

// Chooses between three cases: the eye at or below the base, inside the cloud, and above the top.
// Each walks the faces that can be seen and sets the display level, and software then draws the
// horizon as well.
void DrawCloudPass(LandScap& sc) {
  sc.inCloud = 0;
  sc.cloudTexture = (LandscapeOptions() & 8) ? 1 : 0;
  int v = 0;
  // A running tint shares the display's level with the cloud, so the cloud leaves it alone while a
  // counter is above 0. When paused, the cloud's level is set regardless.
  const bool tinted = !Clock.paused && (sc.tint[0] || sc.tint[1] || sc.tint[2]);
  if (sc.eyeY <= sc.cloudHeight) {
    sc.cloudDistance = Saturate32(static_cast<std::int64_t>(sc.cloudHeight) - sc.eyeY);
    // The level grows over the last 4096 units: a distance of 1000 gives 16 - 3 = 13, and 4095
    // gives 1.
    if (sc.cloudDistance < 4096) v = 16 - (sc.cloudDistance >> 8);
    CloudRingWalk(sc, false);
  } else {
    // Raised for the top walk only. Both branches below must take the thickness off again, or the
    // layer would climb with each frame.
    sc.cloudHeight += CLOUD_THICKNESS;
    // The top's heights are the ones it is drawn with.
    GetImageMap(ImageMaps(), CLOUD_TOP_MAP);
    const std::int32_t t = CloudTopHeight(sc.eyeX, sc.eyeY, sc.eyeZ);
    // Above the base but below the bumps means inside: both faces are walked, the level is fixed
    // at 11, and inCloud makes DrawCloudNode fill its quads with the plain cloud colour.
    // cloudDistance keeps its earlier value here.
    if (t > sc.eyeY) {
      CloudRingWalk(sc, true);
      sc.cloudHeight -= CLOUD_THICKNESS;
      CloudRingWalk(sc, false);
      v = 11;
      sc.cloudTexture = 0;
      sc.inCloud = 1;
    } else {
      sc.cloudDistance = sc.eyeY - t;
      if (sc.cloudDistance < 4096) v = 16 - (sc.cloudDistance >> 8);
      CloudRingWalk(sc, true);
      sc.cloudHeight -= CLOUD_THICKNESS;
    }
  }
  if (!tinted) SetDisplayFogLevel(sc, v);
  if (!sc.direct3D) {
    // The horizon is drawn without column limits. The saved pointer just tells whether limits were
    // on; what goes back is the PolyObj's own array.
    ColumnLimit* limits = PolyObj.activeColumnLimits;
    PolyObj.activeColumnLimits = nullptr;
    DrawHorizon(sc);
    PolyObj.activeColumnLimits = limits ? PolyObj.columnLimits : nullptr;
  }
}

// Sweeps an angle upward in steps round the eye's pitch and fills a strip between each two
// neighbouring edges, then adds the haze band.
void DrawHorizon(LandScap& sc) {
  const LandRenderHooks* hw = sc.direct3D ? LandRenderer() : nullptr;
  if (hw) {
    if (hw->setRenderMode) hw->setRenderMode(0);
    if (hw->setRenderOption) hw->setRenderOption(0);
    const std::int32_t y = sc.eyeY;
    // At these combinations of mission cloud height and eye height no strips are drawn and the
    // background is cleared instead.
    const bool none = (sc.missionCloudHeight == 166666 && y > 333332) ||
                      (sc.missionCloudHeight == 333332 && (y > 333332 + 166666 || (166666 < y && y < 333332)));
    if (none) {
      if (hw->clearBackground) hw->clearBackground(1);
      HorizonEnd(sc);
      return;
    }
  }
  // The view holds the pitch negated, so p is the angle above level that the eye looks along.
  const int p = -static_cast<std::int16_t>(sc.pitch);
  std::int64_t far = sc.farDistance;
  int shifts = 0;
  while (far >= 0x8000) {
    far >>= 1;
    shifts++;
  }
  const std::uint8_t colour = sc.inCloud ? CLOUD_COLOUR : HORIZON_COLOUR;
  SetLandSpanWidth(sc, 4);
  const bool above = sc.eyeY > sc.cloudHeight;
  // The sweep runs from 45 degrees below p to 90 above it, or from 60 below to 120 above with the
  // renderer under the clouds, plus one step so that the last strip covers the end.
  const int from = above ? p - 0x2000 : (hw ? p - 0x2AAB : p - 0x2000);
  const int to = (above ? p + 0x4000 : (hw ? p + 0x5555 : p + 0x4000)) + HORIZON_STEP;
  // An eye height of 100000 gives entry 3, -5376. Heights outside the table use its first or last
  // entry.
  int idx = sc.eyeY / 33333;
  idx = idx < 0 ? 0 : (idx > 12 ? 12 : idx);
  SweepEdge lo = EdgeAt(static_cast<std::int32_t>(far), shifts, SweepStart(from));
  for (int w = SweepStart(from) + HORIZON_STEP; w <= to; w += HORIZON_STEP) {
    const SweepEdge hi = EdgeAt(static_cast<std::int32_t>(far), shifts, w);
    const std::int32_t hiY = Saturate32(static_cast<std::int64_t>(sc.eyeY) + hi.h);
    std::int32_t loY = Saturate32(static_cast<std::int64_t>(sc.eyeY) + lo.h);
    // Above the cloud, strips that end below the layer are skipped. Under it, strips wholly below
    // height 0 or wholly above the layer are skipped, and the strip that crosses 0 is stretched
    // down to the table's depth.
    if (above) {
      if (hiY >= sc.cloudHeight) HorizonStrip(sc, lo, loY, hi, hiY, colour);
    } else {
      if (loY < 1 && hiY > 0) loY = HORIZON_GROUND[idx];
      if (loY <= sc.cloudHeight && hiY > 0) HorizonStrip(sc, lo, loY, hi, hiY, colour);
    }
    // Each upper edge becomes the next lower one, also after a skipped strip, so neighbouring
    // strips meet without a gap.
    lo = hi;
  }
  HazeBand(sc);
  HorizonEnd(sc);
}

void DrawHazeNode(DrawTree& tree, DrawNode& node) {
  (void)tree;
  auto* q = static_cast<LandQuad*>(node.land);
  // A node whose quad is gone or belongs to another node draws nothing; HazeBand leaves its node
  // in that state.
  if (!q || q->owner != &node) return;
  const int L = q->status;
  const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (const auto& t : tri) {
    // A fade of 0 takes the plain image, any other the shaded one with the same level at all
    // corners.
    if (L >= 1)
      SetPolyShadedImage(PolyObj, HAZE_IMAGE, -1);
    else
      SetPolyImage(PolyObj, HAZE_IMAGE);
    for (int i : t) {
      const LandVertex& v = *q->k[i];
      const auto u = static_cast<std::int16_t>(v.tileX), vv = static_cast<std::int16_t>(v.tileZ);
      if (L >= 1)
        AddPolyPointUVShade(PolyObj, v, u, vv, static_cast<std::int16_t>(L));
      else
        AddPolyPointUV(PolyObj, v, u, vv);
    }
    DrawPolygon(PolyObj);
  }
}

// Draws one cell of either cloud face. The fog at its four corners picks the method: flat cloud
// colour inside the cloud, flat horizon colour when fully fogged, shaded when partly fogged, and
// plain texture or colour when clear.
void DrawCloudNode(DrawTree& tree, DrawNode& node) {
  (void)tree;
  LandScap& sc = LANDSCAP;
  LandQuad* q = NodeQuad(node);
  if (!q) return;
  const bool bottom = node.type == DN_CLOUD_BOTTOM;
  // The software base walk keeps cells that are out of view, so distant ones are dropped here,
  // before any drawing state is changed.
  if (bottom && !sc.direct3D && QuadNearest(*q) > sc.cloudFar) return;
  const std::uint8_t culling = SetPolyCulling(PolyObj, 0);
  // The cloud's own fog range for this node; the terrain's comes back after.
  const std::int32_t fogNear = sc.fogNear, fogFar = sc.fogFar;
  // Must be in place before the corners are projected, since their fog values are read right after
  // that.
  sc.fogNear = sc.cloudShadeNear;
  sc.fogFar = sc.cloudShadeFar;
  SetFogRange(sc, sc.fogNear, sc.fogFar);
  for (LandVertex* v : q->k) ProjectLandVertex(sc, *v);
  PolyObj.farDistance = bottom && node.shape.depth > sc.cloudFar ? sc.cloudFar : 0;
  // Split along the diagonal from (k, j + 1) to (k + 1, j).
  const int tri[2][3] = {{0, 1, 3}, {1, 2, 3}};
  bool allFar = true, anyFog = false;
  for (const LandVertex* v : q->k) {
    allFar = allFar && v->fog == 255;
    anyFog = anyFog || v->fog > 0;
  }
  // Texture coordinates: the 512-unit tiles modulo 512 at the second corner,
  // the others offset from it, so that a quad never wraps inside itself.
  const std::int32_t u1 = q->k[1]->tileX & 511, v1 = q->k[1]->tileZ & 511;
  auto U = [&](int i) { return static_cast<std::int16_t>(u1 + (q->k[i]->tileX - q->k[1]->tileX)); };
  auto V = [&](int i) { return static_cast<std::int16_t>(v1 + (q->k[i]->tileZ - q->k[1]->tileZ)); };
  const int texture = sc.direct3D ? CLOUD_TEXTURE_HARDWARE : CLOUD_TEXTURE_SOFTWARE;
  auto flat = [&](std::uint8_t colour) {
    for (const auto& t : tri) {
      SetPolyColour(PolyObj, colour);
      for (int i : t) AddPolyPoint(PolyObj, *q->k[i]);
      DrawPolygon(PolyObj);
    }
  };
  if (sc.inCloud) {
    SetLandSpanWidth(sc, 4);
    flat(CLOUD_COLOUR);
  } else if (allFar) {
    SetLandSpanWidth(sc, 4);
    flat(HORIZON_COLOUR);
  } else if (anyFog) {
    // The low four bits of the shade word are a power of two, so a value of 2 gives spans of 4.
    SetLandSpanWidth(sc, static_cast<std::int16_t>(1 << (LandShadeWord() & 15)));
    if (sc.eyeY < sc.cloudHeight) PolyObj.farDistance = sc.fogFar;
    for (const auto& t : tri) {
      if (sc.cloudTexture)
        SetPolyShadedImage(PolyObj, static_cast<std::int16_t>(texture), -1);
      else
        SetPolyShade(PolyObj, CLOUD_COLOUR, 16);
      for (int i : t) {
        if (sc.cloudTexture)
          AddPolyPointUVShade(PolyObj, *q->k[i], U(i), V(i), q->k[i]->fog);
        else
          AddPolyPointShaded(PolyObj, *q->k[i], q->k[i]->fog);
      }
      DrawPolygon(PolyObj);
    }
  } else {
    SetLandSpanWidth(sc, LandShadeWord() >= 1 ? 2 : 1);
    if (!sc.cloudTexture) {
      flat(CLOUD_COLOUR);
    } else if (sc.direct3D) {
      for (const auto& t : tri) {
        SetPolyImage(PolyObj, static_cast<std::int16_t>(texture));
        for (int i : t) AddPolyPointUV(PolyObj, *q->k[i], U(i), V(i));
        DrawPolygon(PolyObj);
      }
    } else {
      const std::int32_t e = QuadNearest(*q);
      // Nearer quads are split more finely: a nearest distance of 5000 gives 2 levels, and from
      // 16384 on the triangle is drawn whole.
      const int n = e < 4096 ? 3 : (e < 8192 ? 2 : (e < 16384 ? 1 : 0));
      const std::uint8_t* image = GetImageMap(ImageMaps(), texture);
      for (const auto& t : tri) {
        LandTexVertex c[3];
        for (int i = 0; i < 3; i++) c[i] = {*q->k[t[i]], U(t[i]), V(t[i])};
        SubdivideTriangle(sc, n, image, c[0], c[1], c[2]);
      }
    }
  }
  // The terrain uses the same PolyObj and sc, so the far distance, fog range and culling go back
  // to what other nodes expect.
  PolyObj.farDistance = 0;
  sc.fogNear = fogNear;
  sc.fogFar = fogFar;
  SetPolyCulling(PolyObj, culling);
}

// A counter of 100 gives 1600 >> 9 = 3 here and 6 for the renderer. The first 31 counts still give
// 0.
int SoftwareTintLevel(std::int32_t counter) { return counter * 16 >> 9; }
int RendererTintLevel(std::int32_t counter) { return counter * 32 >> 9; }

// The counters depend on each other in order: the second moves when the first is 0, and the third
// when the second is 0. A counter that is held back keeps its value.
bool ScreenTint(LandScap& sc) {
  auto up = [](std::int32_t& c) { c = c < 512 ? c + 1 : 512; };
  auto down = [](std::int32_t& c) { c = c > 0 ? c - 1 : 0; };
  AirItem* player = PlayerAircraft();
  if (player) {
    // One count a frame up or down, so a full tint takes 512 frames to build and as many to fade.
    if (player->loadFactor > 60)
      up(sc.tint[0]);
    else
      down(sc.tint[0]);
  }
  if (sc.tint[0] == 0 && player) {
    if (player->pilotKilled)
      up(sc.tint[1]);
    else
      sc.tint[1] = 0;
  }
  if (sc.tint[1] == 0) {
    if (ShapeInterp.centreInView)
      up(sc.tint[2]);
    else
      down(sc.tint[2]);
  }
  if (!sc.tint[0] && !sc.tint[1] && !sc.tint[2]) return false;
  const std::uint16_t bits = Settings.optionBits16;
  int chosen = -1;
  // The first and third tints each need their option bit, the second needs none. A first tint that
  // is switched off lets the others through.
  if (sc.tint[0] && (bits & 0x40))
    chosen = 0;
  else if (sc.tint[1])
    chosen = 1;
  else if (sc.tint[2] && (bits & 0x80))
    chosen = 2;
  // Nothing is shown, yet a counter is running, so the answer is still true.
  if (chosen < 0) return true;
  static constexpr std::uint8_t COLOURS[3] = {0, 4, 15};
  if (sc.window) SetBlendLevel(*sc.window, chosen);
  if (EightBitDisplay()) {
    auto level = static_cast<std::int8_t>(SoftwareTintLevel(sc.tint[chosen]));
    if (sc.window) SwapDarkLevel(*sc.window, &level);
  } else if (const LandRenderHooks* hw = LandRenderer(); hw && hw->setFogColour) {
    hw->setFogColour(COLOURS[chosen], RendererTintLevel(sc.tint[chosen]));
  }
  return true;
}
