// The renderer's view constants and its view-volume clippers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "geom3d/transform.h"
#include "render3dfixture.h"

namespace {

using ViewClipTest = Render3DFixture;

constexpr float kPi = 3.14159265f;

// Whether a clipped vertex lies in the view volume (a little slack for the
// float crossings).
::testing::AssertionResult InsideVolume(float x, float y, float z) {
  const ViewConstants& k = RendererView;
  // The slack grows with depth because float error does: 0.001 up to z = 1, but a whole unit at z
  // = 1000.
  const float slack = 1e-3f * std::max(1.0f, std::fabs(z));
  // At depth z the volume spans |x| <= z and |y| <= 3z/4, so at z = 100 it reaches 100 sideways
  // and 75 up or down. The factor 4/3 brings y to the same limit as x.
  if (z < k.nearZ - slack || z > k.farZ + slack || std::fabs(x) > z + slack || std::fabs(y * 4.0f / 3.0f) > z + slack)
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ", " << z << ") is outside";
  return ::testing::AssertionSuccess();
}

TEST_F(ViewClipTest, ViewCentreComesFromTheWindowAndTheModeHeight) {
  struct Case {
    std::int16_t modeWidth;
    std::int32_t logicalHeight;
    float centreX, centreY, scaleX, scaleY;
    std::int32_t left, top, right, bottom;
  } cases[] = {
      // 640 x 400 pixels at the bottom of 640 x 480.
      {640, 16000, 320, 280, 320, 267.1667f, 0, 80, 640, 480},
      // The whole of 800 x 600 (32 units a pixel).
      {800, 19200, 400, 300, 400, 400.5f, 0, 0, 800, 600},
  };
  Open16();
  for (const Case& c : cases) {
    SetDisplayMode(*screen, {c.modeWidth, 16, -1});
    ASSERT_NE(screen->display.renderer, nullptr);
    WindowNode w;
    w.logical = {0, 25600, 0, c.logicalHeight};
    w.unitsX = w.unitsY = static_cast<std::int16_t>(25600 / c.modeWidth);
    SetProjection(*screen, w);
    const ViewRect3D& v = RendererView.rect;
    EXPECT_EQ(v.centreX, c.centreX);
    EXPECT_EQ(v.centreY, c.centreY);
    EXPECT_EQ(v.scaleX, c.scaleX);
    // Compared with a tolerance because 267.1667 is a rounded decimal; the other values are exact
    // in a float.
    EXPECT_NEAR(v.scaleY, c.scaleY, 1e-4f);
    EXPECT_EQ(std::vector<std::int32_t>({v.clampLeft, v.clampTop, v.clampRight, v.clampBottom}),
              std::vector<std::int32_t>({c.left, c.top, c.right, c.bottom}));
  }
}

TEST_F(ViewClipTest, FarDistanceSetsTheDepthConstantsAndTheViewport) {
  Renderer3D& r = Open16();
  EXPECT_TRUE(SetViewDepth(*screen, 5000, 77));
  EXPECT_EQ(RendererView.farZ, 5000.0f);
  EXPECT_EQ(RendererView.depthFactor, 5000.0f / 4998.0f);
  EXPECT_EQ(std::vector<float>({RendererView.nearZ, RendererView.depthScale, RendererView.depthNear}),
            std::vector<float>({1.0f, 1.0f, 4.0f}));
  EXPECT_EQ(r.farDistance, 5000.0f);
  d3d::D3DVIEWPORT v{};
  // DirectX structures carry their own size, and it has to be set before the call that fills them.
  v.dwSize = sizeof v;
  ASSERT_EQ(r.viewport->GetViewport(&v), d3d::D3D_OK);
  EXPECT_EQ(v.dvMinZ, 1.0f / 5000.0f);
  EXPECT_EQ(std::vector<dd::DWORD>({v.dwWidth, v.dwHeight}), std::vector<dd::DWORD>({640, 480}));
}

TEST_F(ViewClipTest, FarClipSwitchReturnsThePreviousOne) {
  Renderer3D& r = Open16();
  EXPECT_EQ(r.farClip, 1);  // on after creation
  // The return value is the setting being replaced, so this pair of calls leaves the switch on
  // again.
  EXPECT_EQ(SetRenderOption(*screen, 0), 1);
  EXPECT_EQ(SetRenderOption(*screen, 1), 0);
  EXPECT_EQ(r.farClip, 1);
}

// The cases follow sx = x * scaleX / z and sy = -y * scaleY / z, with y upwards in view space and
// downwards on the screen. (100, -50, 200) with scales 320 and 240 gives 160 and 60. For (1, 1, 3)
// the quotients are 106.67 and -106.67, which become 106 and -106, where rounding down would give
// -107.
TEST_F(ViewClipTest, ProjectPointTruncatesTowardZeroAndTouchesOnlyTheScreenFields) {
  Open16();
  struct Case {
    float x, y, z;
    std::int16_t scaleX, scaleY;
    std::int32_t sx, sy;
  } cases[] = {
      {100, -50, 200, 320, 240, 160, 60},         {1, 1, 3, 320, 320, 106, -106},
      {-1, -1, 3, 320, 320, -106, 106},           {2, 2, 4, -100, 100, -50, -50},  // the scales are signed
      {1, -1, 0, 320, 320, INT32_MAX, INT32_MAX},  // on the eye: saturated, not undefined
  };
  for (const Case& c : cases) {
    const PolyVertex v = At(c.x, c.y, c.z);
    // The screen fields start at -7, a value no case expects, so a projection that wrote nothing
    // would show.
    ProjectedPoint p{v.x, v.y, v.z, -7, -7, v.e};
    ProjectPoint(*screen, c.scaleX, c.scaleY, p);
    EXPECT_EQ(std::vector<std::int32_t>({p.sx, p.sy}), std::vector<std::int32_t>({c.sx, c.sy})) << c.x << " " << c.z;
    EXPECT_EQ(std::vector<std::int32_t>({p.x, p.y, p.z, p.e}), std::vector<std::int32_t>({v.x, v.y, v.z, v.e}));
  }
}

// A stored value stands for stored * 2^(e - 16): 256 with exponent 8 is 256 / 256 = 1, and -5 with
// exponent 17 is -10. Exponent 150 would need 2^134, past the largest float, and gives infinity.
TEST(ViewValueTest, StoredValuesScaleByTheirExponent) {
  struct Case {
    std::int32_t stored;
    std::int16_t e;
    float value;
  } cases[] = {{256, 8, 1.0f},       {3, 16, 3.0f},
               {-5, 17, -10.0f},     {1 << 20, 0, 16.0f},
               {1, -120, 0x1p-136f},  // below the normal range: taken through ldexp
               {1, 140, 0x1p124f},   {1, 150, std::numeric_limits<float>::infinity()}};
  for (const Case& c : cases) EXPECT_EQ(ViewValue(c.stored, c.e), c.value) << c.stored << " " << c.e;
  EXPECT_EQ(ViewValue(1, -100), std::ldexp(1.0f, -116));
}

// The clippers return 1 for a polygon taken whole, -1 for one dropped and 0 for one that was cut,
// with the result in the clip lists. A polygon wholly outside one plane is dropped even if it also
// crosses another, as the second case does at the near plane.
TEST_F(ViewClipTest, TrivialPolygonsAreTakenOrDroppedWithoutClipping) {
  Renderer3D& r = Open16();
  struct Case {
    const char* what;
    std::vector<PolyVertex> vertices;
    std::uint8_t farClip;
    int result;
  } cases[] = {
      {"inside", {At(-10, -5, 50), At(10, -5, 50), At(0, 10, 60)}, 1, 1},
      {"left of x = -z, across the near plane", {At(-10, 0, 0.5f), At(-20, 0, 5), At(-30, 1, 3)}, 1, -1},
      {"beyond the far distance", {At(-10, 0, 1500), At(10, 0, 1500), At(0, 5, 1200)}, 1, -1},
      {"beyond the far distance, far clip off", {At(-10, 0, 1500), At(10, 0, 1500), At(0, 5, 1200)}, 0, 1},
  };
  for (Case& c : cases) {
    r.farClip = c.farClip;
    EXPECT_EQ(ClipFlatPolygon(r, Polygon(PrimFlat, c.vertices)), c.result) << c.what;
    EXPECT_EQ(ClipTexturedPolygon(r, Polygon(PrimTextured, c.vertices)), c.result) << c.what;
  }
}

TEST_F(ViewClipTest, ThirtyTwoVerticesAcrossAllSixPlanesStayInTheLists) {
  Renderer3D& r = Open16();
  // A wide disc of 32 vertices in a plane that cuts the view volume in a
  // hexagon, an edge on each of the six planes: it has the top right corner
  // of the near face and the three far corners other than the bottom left
  // on one side, the other four corners on the other.
  std::vector<PolyVertex> ring;
  for (int i = 0; i < 32; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 32;
    const float x = 3000 * std::cos(a), y = 3000 * std::sin(a);
    // This is the plane's equation solved for z. At the near corner (1, 0.75) it gives about
    // 0.002, below the near face at z = 1, and at (-1, 0.75) about 1.998, above it, so the plane
    // passes between the two corners.
    ring.push_back(At(x, y, 1 + (1 - x - y * 4 / 3) * 999 / 1001));
  }
  ASSERT_EQ(ClipFlatPolygon(r, Polygon(PrimFlat, ring)), 0);
  const ClipList<ClipVertex>& out = PolyClip().lists[0];
  ASSERT_GE(out.count, 3);
  ASSERT_LE(out.count, CLIP_LIST_VERTICES);
  // A null pointer follows the last vertex, so the pointer array needs one entry more than the
  // vertices it can hold.
  EXPECT_EQ(out.vertices[out.count], nullptr);
  // In the order near, far, right, left, top, bottom. One vertex may mark two planes when it lies
  // on an edge of the volume.
  bool onPlane[6] = {};
  for (int i = 0; i < out.count; ++i) {
    const ClipVertex& v = *out.vertices[i];
    EXPECT_TRUE(InsideVolume(v.x, v.y, v.z)) << i;
    const float e = 1e-3f * v.z;
    onPlane[0] |= std::fabs(v.z - 1.0f) < 1e-4f;
    onPlane[1] |= std::fabs(v.z - 1000.0f) < 1e-2f;
    onPlane[2] |= std::fabs(v.x - v.z) < e;
    onPlane[3] |= std::fabs(v.x + v.z) < e;
    onPlane[4] |= std::fabs(v.y * 4 / 3 - v.z) < e;
    onPlane[5] |= std::fabs(v.y * 4 / 3 + v.z) < e;
  }
  for (int p = 0; p < 6; ++p) EXPECT_TRUE(onPlane[p]) << "no vertex on plane " << p;

  // Submitted, it becomes one fan of the clipped vertices.
  SubmitFlatPolygon(r, dc(), *polygon);
  EXPECT_EQ(r.flatBatch.vertexCount, static_cast<std::uint32_t>(out.count));
  // A fan of n vertices has n - 2 triangles.
  EXPECT_EQ(r.flatBatch.triangleCount, static_cast<std::uint32_t>(out.count - 2));
}

TEST_F(ViewClipTest, APolygonThatWouldOutgrowTheListsIsDropped) {
  Renderer3D& r = Open16();
  // A comb of 32 vertices whose teeth cross the right plane x = z = 10
  // thirty times: clipped it would hold 47 vertices.
  std::vector<PolyVertex> comb;
  // Even teeth lie inside at x = 5, odd ones outside at x = 15. Clipping keeps the 15 even teeth
  // and the two closing vertices and adds 30 crossings, 29 between teeth and one on the way back
  // to x = 0: 17 + 30 = 47. The y values stay within 7.5, the limit at z = 10, so no other plane
  // takes part.
  for (int i = 0; i < 30; ++i) comb.push_back(At(i % 2 == 0 ? 5.0f : 15.0f, -6.0f + 0.4f * static_cast<float>(i), 10));
  comb.push_back(At(0, 5.6f, 10));
  comb.push_back(At(0, -6, 10));
  EXPECT_EQ(ClipFlatPolygon(r, Polygon(PrimFlat, comb)), -1);
  EXPECT_EQ(ClipTexturedPolygon(r, Polygon(PrimTextured, comb)), -1);
  EXPECT_TRUE(DrawPolygonHw(*screen, Polygon(PrimFlat, comb)));  // taken, and not drawn
  EXPECT_EQ(r.flatBatch.vertexCount, 0u);
  // A hand-over longer than the lists is refused outright.
  std::vector<PolyVertex> many(CLIP_LIST_VERTICES + 1, At(0, 0, 50));
  // Every vertex is well inside the volume, so only the count can cause the refusal.
  EXPECT_EQ(ClipFlatPolygon(r, Polygon(PrimFlat, many)), -1);
}

TEST_F(ViewClipTest, TheFarPlaneCutsOnlyInTheDepthMode) {
  Renderer3D& r = Open16();
  // Across the near plane (so it is clipped) and past the far distance.
  std::vector<PolyVertex> v = {At(-100, 0, 1500), At(100, 0, 1500), At(0, 0.1f, 0.5f)};
  for (std::uint8_t depth : {1, 0}) {
    r.depthMode = depth;
    ASSERT_EQ(ClipFlatPolygon(r, Polygon(PrimFlat, v)), 0);
    const ClipList<ClipVertex>& out = PolyClip().lists[0];
    float farthest = 0;
    for (int i = 0; i < out.count; ++i) {
      const float z = out.vertices[i]->z;  // a packed record: copied out, not referenced
      farthest = std::max(farthest, z);
    }
    EXPECT_EQ(farthest, depth != 0 ? 1000.0f : 1500.0f) << int{depth};
    // Four in both modes: the near plane replaces one vertex with two, and the far plane, when it
    // cuts, replaces two with two.
    EXPECT_EQ(out.count, 4);
  }
}

TEST_F(ViewClipTest, NewVerticesCarryInterpolatedTextureAndShade) {
  Renderer3D& r = Open16();
  std::vector<PolyVertex> v = {At(0, 0, 0, 0, 0, 0), At(0, 0, 2, 1000, 400, 0x100000),
                               At(1, 0, 2, 2000, 800, 0x100000)};
  ASSERT_EQ(ClipTexturedPolygon(r, Polygon(PrimTextured, v)), 0);
  const ClipList<ClipVertex>& out = PolyClip().lists[0];
  ASSERT_EQ(out.count, 4);
  std::vector<std::vector<float>> onNear;
  for (int i = 0; i < out.count; ++i)
    if (out.vertices[i]->z == 1.0f)
      onNear.push_back({out.vertices[i]->x, out.vertices[i]->u, out.vertices[i]->v, out.vertices[i]->shade});
  // The near plane z = 1 is halfway between z = 0 and z = 2, so each value is the mean of its
  // ends: u = (0 + 1000) / 2 = 500 on one edge and (0 + 2000) / 2 = 1000 on the other. The
  // comparison also fixes the order of the vertices in the list.
  EXPECT_EQ(onNear, (std::vector<std::vector<float>>{{0, 500, 200, 0x80000}, {0.5f, 1000, 400, 0x80000}}));
  // The flat clipper carries no texture coordinates.
  ASSERT_EQ(ClipFlatPolygon(r, Polygon(PrimFlat, v)), 0);
  // The reference still names the shared list, which the flat clip has just refilled, so count and
  // vertices here are the new ones.
  for (int i = 0; i < out.count; ++i) {
    const float u = out.vertices[i]->u;
    EXPECT_EQ(u, 0.0f);
  }
}

TEST_F(ViewClipTest, LinesAreCutAtTheirEnds) {
  Renderer3D& r = Open16();
  struct Case {
    const char* what;
    PolyVertex a, b;
    int result;
  } cases[] = {
      {"inside", At(0, 0, 5), At(3, 1, 6), 1},
      {"both above the top", At(0, 10, 5), At(3, 12, 6), -1},
      {"across the near plane", At(0.25f, 0, 0), At(1, 0.5f, 2), 0},
      {"past the far distance whatever the switch", At(0, 0, 500), At(0, 0, 1500), 0},
  };
  // With the switch off a polygon beyond the far distance is taken whole, but the last line is
  // still expected to be cut.
  r.farClip = 0;
  for (const Case& c : cases) {
    const PolyVertex* ends[2] = {&c.a, &c.b};
    EXPECT_EQ(ClipLineView(r, ends), c.result) << c.what;
  }
  const PolyVertex a = At(0.25f, 0, 0), b = At(1, 0.5f, 2);
  const PolyVertex* ends[2] = {&a, &b};
  ASSERT_EQ(ClipLineView(r, ends), 0);
  // Both ends are stored here after a cut, including the one that did not move. The first end is
  // halfway along the line, at z = 1: x = (0.25 + 1) / 2 = 0.625.
  const ClipVertex* e = ClippedLineEnds();
  EXPECT_EQ(std::vector<float>({e[0].x, e[0].y, e[0].z}), std::vector<float>({0.625f, 0.25f, 1.0f}));
  EXPECT_EQ(std::vector<float>({e[1].x, e[1].y, e[1].z}), std::vector<float>({1.0f, 0.5f, 2.0f}));
}

// From 0.9 x far on, x and y are multiplied by 0.9 and z becomes 900, whatever the depth was:
// (100, -200, 5000) turns into (90, -180, 900). The side test comes after the move, so (2000, 0,
// 950) is dropped for x = 1800 against z = 900.
TEST_F(ViewClipTest, ADotAtNineTenthsOfTheFarDistanceIsPulledIn) {
  Renderer3D& r = Open16();
  struct Case {
    PolyVertex dot;
    int result;
    float x, y, z;  // as drawn
  } cases[] = {
      {At(10, 20, 899), 1, 10, 20, 899},       {At(10, 20, 900), 1, 9, 18, 900},      // exactly 0.9 x far: moved
      {At(100, -200, 5000), 1, 90, -180, 900}, {At(2000, 0, 950), -1, 1800, 0, 900},  // moved, then off the right side
      {At(0, 0, 0.5f), -1, 0, 0, 0.5f},
  };
  for (const Case& c : cases) {
    // The output is filled in for dropped dots too, and the checks below read it in every case.
    PolyVertex moved{};
    EXPECT_EQ(ClipDotView(r, c.dot, moved), c.result) << c.dot.z;
    // Stored back with 8 fraction bits, truncated.
    EXPECT_NEAR(ViewValue(moved.x, moved.e), c.x, 2.0f / 256);
    EXPECT_NEAR(ViewValue(moved.y, moved.e), c.y, 2.0f / 256);
    EXPECT_NEAR(ViewValue(moved.z, moved.e), c.z, 2.0f / 256);
  }
}

LandVertex Land(float x, float y, float z, std::int32_t u, std::int32_t v, std::int16_t fog) {
  // Eight fraction bits to go with the exponent 8 set below: -5 is stored as -1280, which
  // ViewValue turns back into -5.
  auto fixed = [](float f) { return static_cast<std::int32_t>(std::lround(f * 256.0f)); };
  LandVertex l{};
  l.tileX = u;
  l.tileZ = v;
  l.x = fixed(x);
  l.y = fixed(y);
  l.z = fixed(z);
  l.e = 8;
  l.fog = fog;
  return l;
}

TEST_F(ViewClipTest, LandTrianglesClipWithTheirFogValues) {
  Renderer3D& r = Open16();
  r.farClip = 0;  // the landscape always clips at the far distance
  const LandVertex inside[3] = {Land(-5, -5, 50, 0, 0, 0), Land(5, -5, 50, 8, 0, 0), Land(0, 5, 50, 4, 8, 0)};
  const LandVertex beyond[3] = {Land(-5, -5, 1500, 0, 0, 0), Land(5, -5, 1500, 8, 0, 0), Land(0, 5, 1500, 4, 8, 0)};
  const LandVertex across[3] = {Land(0, 0, 0, 0, 0, 0), Land(0, 0, 2, 100, 40, 255), Land(1, 0, 2, 200, 80, -255)};
  // Taking the array by reference keeps its length of three in the type; the clipper itself wants
  // an array of pointers to the vertices.
  auto clip = [&](const LandVertex(&t)[3]) {
    const LandVertex* p[3] = {&t[0], &t[1], &t[2]};
    return ClipLandTriangle(r, p);
  };
  EXPECT_EQ(clip(inside), 1);
  EXPECT_EQ(clip(beyond), -1);
  ASSERT_EQ(clip(across), 0);
  // Landscape triangles have clip lists of their own, apart from those of the polygons, since
  // their vertices carry fog instead of shade.
  const ClipList<LandClipVertex>& out = LandClip().lists[0];
  ASSERT_EQ(out.count, 4);
  std::vector<std::vector<float>> onNear;
  for (int i = 0; i < out.count; ++i) {
    const LandClipVertex& v = *out.vertices[i];
    EXPECT_TRUE(InsideVolume(v.x, v.y, v.z));
    // The exact comparison relies on the clipper giving new vertices precisely the near distance.
    // Fog is interpolated like the texture coordinates: halfway from 0 to 255 is 127.5, stored as
    // the integer 128.
    if (v.z == 1.0f) onNear.push_back({v.x, v.u, v.v, static_cast<float>(v.fog)});
  }
  // Halves round away from zero.
  EXPECT_EQ(onNear, (std::vector<std::vector<float>>{{0, 50, 20, 128}, {0.5f, 100, 40, -128}}));
}

}  // namespace
