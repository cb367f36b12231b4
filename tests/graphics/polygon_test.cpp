// The polygon object: fills, vertices, clipping, the edge walk and what it
// leaves in the window.
#include "graphics/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawfixture.h"
#include "hardware/hardpub.h"

namespace {

class PolygonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::SetExitThrows(true);
    ResetFatalState();
    Spans = SpanState{};
    blend.assign(65536, 0);
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b)
        blend[static_cast<std::size_t>(a * 256 + b)] = static_cast<std::uint8_t>((a + b) / 2);
    SetBlendTable(blend.data());
    SetPolyWindow(p, m.w);
    Trans3D.SetProjectionScale(m.w.width);
    std::int16_t one = 1;
    SwapSpanDepth(m.w, &one);
  }
  void TearDown() override {
    Spans = SpanState{};
    BindShapeLightFlag(nullptr);
    SetLandscapeFileSource(nullptr);
    ResetFatalState();
  }

  // A point at depth 8 world units; only its screen position is drawn.
  static ProjectedPoint At(int sx, int sy, std::int32_t z = 8 << 16) { return {0, 0, z, sx, sy, 0}; }

  void Colour(std::uint8_t c, const std::vector<std::pair<int, int>>& points) {
    SetPolyColour(p, c);
    for (auto [x, y] : points) AddPolyVertex(p, At(x, y));
    DrawPolygon(p);
  }
  // The window as text, '.' for 0 and a digit (mod 10) for every other value.
  std::vector<std::string> Picture(int rows) const {
    std::vector<std::string> out;
    for (int y = 0; y < rows; ++y) {
      std::string row;
      for (int x = 0; x < m.w.width; ++x) {
        const int v = m.pixels[static_cast<std::size_t>(y * m.w.pitch + x)];
        row += v == 0 ? '.' : static_cast<char>('0' + v % 10);
      }
      out.push_back(row);
    }
    return out;
  }
  int Count(std::uint8_t v) const { return m.Count(v); }

  MemoryWindow m{16, 12};
  PolygonObject p;
  std::vector<std::uint8_t> blend;
};

TEST_F(PolygonTest, SmallTrianglesCoverBothEndsOfEverySpan) {
  Colour(1, {{2, 1}, {9, 1}, {2, 8}});
  const std::vector<std::string> want = {
      "................", "..11111111......", "..1111111.......", "..111111........", "..11111.........",
      "..1111..........", "..111...........", "..11............", "..1.............", "................",
  };
  EXPECT_EQ(Picture(10), want);
}

TEST_F(PolygonTest, TrianglesSharingAnEdgeBothDrawItAndLeaveNoGap) {
  Colour(1, {{2, 1}, {9, 1}, {2, 8}});
  std::vector<std::uint8_t> first = m.pixels;
  std::fill(m.pixels.begin(), m.pixels.end(), 0);
  Colour(2, {{9, 1}, {9, 8}, {2, 8}});
  int both = 0, neither = 0;
  for (int y = 1; y <= 8; ++y)
    for (int x = 2; x <= 9; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * 16 + x);
      both += first[i] != 0 && m.pixels[i] != 0;
      neither += first[i] == 0 && m.pixels[i] == 0;
    }
  EXPECT_EQ(neither, 0);
  EXPECT_EQ(both, 8);  // the shared diagonal
}

TEST_F(PolygonTest, AFanFillsRoundItsCentreAndSliversKeepTheirRowsJoined) {
  const std::pair<int, int> centre{7, 5};
  const std::pair<int, int> ring[] = {{2, 1}, {12, 1}, {12, 10}, {2, 10}};
  for (int i = 0; i < 4; ++i) Colour(static_cast<std::uint8_t>(i + 1), {centre, ring[i], ring[(i + 1) % 4]});
  EXPECT_NE(m.pixels[5 * 16 + 7], 0);
  for (int y = 1; y <= 10; ++y)
    for (int x = 2; x <= 12; ++x) EXPECT_NE(m.pixels[static_cast<std::size_t>(y * 16 + x)], 0) << x << "," << y;

  // A sliver leaning far to the right: every row is drawn and touches the one above.
  std::fill(m.pixels.begin(), m.pixels.end(), 0);
  Colour(3, {{0, 0}, {1, 0}, {15, 11}});
  int prevHi = -1;
  for (int y = 0; y <= 11; ++y) {
    int lo = 99, hi = -1;
    for (int x = 0; x < 16; ++x)
      if (m.pixels[static_cast<std::size_t>(y * 16 + x)] != 0) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    ASSERT_GE(hi, 0) << "row " << y;
    if (y > 0) {
      EXPECT_LE(lo, prevHi + 1) << "row " << y;
    }
    prevHi = hi;
  }
}

TEST_F(PolygonTest, OneRowPolygonsDrawFromLeftmostToRightmost) {
  Colour(4, {{6, 3}, {3, 3}, {10, 3}});
  EXPECT_EQ(Picture(4)[3], "...44444444.....");
  EXPECT_EQ(Count(4), 8);
  std::fill(m.pixels.begin(), m.pixels.end(), 0);
  Colour(4, {{5, 3}, {5, 3}, {5, 3}});  // a single point: nothing
  EXPECT_EQ(Count(4), 0);
  Colour(4, {{1, 1}, {8, 1}});  // two vertices: nothing
  EXPECT_EQ(Count(4), 0);
}

TEST_F(PolygonTest, FlatTopStartsTheLeftChainAtTheSmallerX) {
  static ScanFrame seen;
  for (bool reversed : {false, true}) {
    SetPolyColour(p, 1);
    if (!reversed) {
      AddPolyVertex(p, At(2, 1));
      AddPolyVertex(p, At(9, 1));
      AddPolyVertex(p, At(5, 8));
    } else {
      AddPolyVertex(p, At(9, 1));
      AddPolyVertex(p, At(2, 1));
      AddPolyVertex(p, At(5, 8));
    }
    p.scanRoutine = [](PolygonObject&, const ScanFrame& f) { seen = f; };
    DrawPolygon(p);
    EXPECT_EQ(p.Vertex(seen.leftStart)->sx, 2) << reversed;
    EXPECT_EQ(p.Vertex(seen.rightStart)->sx, 9) << reversed;
    EXPECT_EQ(seen.rows, 8);
    EXPECT_EQ(seen.top, 1);
  }
  // A single top vertex: the left chain is the one whose next vertex lies left.
  for (bool reversed : {false, true}) {
    SetPolyColour(p, 1);
    AddPolyVertex(p, At(5, 0));
    AddPolyVertex(p, At(reversed ? 0 : 10, 10));
    AddPolyVertex(p, At(reversed ? 10 : 0, 10));
    p.scanRoutine = [](PolygonObject&, const ScanFrame& f) { seen = f; };
    DrawPolygon(p);
    const int next = seen.leftStart + seen.direction;
    const int wrapped = next > 3 ? 1 : (next < 1 ? 3 : next);
    EXPECT_EQ(p.Vertex(wrapped)->sx, 0) << reversed;
  }
}

TEST_F(PolygonTest, NearClipMakesAQuadrilateralOnTheNearPlane) {
  Trans3D.SetProjectionScale(640);
  const ProjectedPoint a{0, 0, 8 << 16, 0, 0, 0}, b{4 << 16, 0, 8 << 16, 0, 0, 0},
      c{0, 4 << 16, 1 << 15, 0, 0, 0};  // c lies at half a unit, before the plane
  SetPolyColour(p, 1);
  for (ProjectedPoint q : {a, b, c}) {
    Trans3D.ProjectToScreen(q);
    AddPolyVertex(p, q);
  }
  ASSERT_EQ(p.nearFlag, 1);
  UnifyVertexShift(p);
  ASSERT_TRUE(ClipPolygonNearZ(p));
  ASSERT_EQ(p.vertexCount, 4);
  int made = 0;
  for (int i = 1; i <= 4; ++i) {
    const PolyVertex& v = *p.Vertex(i);
    if (v.z == (8 << 16)) continue;
    ++made;
    EXPECT_EQ(v.z, p.nearLimit);
    std::int32_t sx = 0, sy = 0;
    Trans3D.ProjectToScreen(v.x, v.y, v.z, sx, sy);
    EXPECT_EQ(v.sx, sx);
    EXPECT_EQ(v.sy, sy);
    // On the edge towards c: y goes with depth.
    const double t = (v.z - c.z) / double((8 << 16) - c.z);
    EXPECT_NEAR(v.y, c.y * (1 - t), 0.01 * c.y);
  }
  EXPECT_EQ(made, 2);

  // Wholly before the plane: nothing is left.
  SetPolyColour(p, 1);
  for (int i = 0; i < 3; ++i) AddPolyVertex(p, {i << 16, 0, 1 << 14, 0, 0, 0});
  UnifyVertexShift(p);
  EXPECT_FALSE(ClipPolygonNearZ(p));
}

// A view-space point that projects onto (sx, sy) at the depth of `units`
// world units, with the 640-pixel scale.
ProjectedPoint Seen(int sx, int sy, int units) {
  const std::int32_t d = units * 16384 >> 15;
  return {sx * 256 * d, -sy * 256 * d, units << 16, sx, sy, 0};
}

TEST_F(PolygonTest, AVertexOnTheFarPlaneIsPrecededByAFullyShadedCopy) {
  Trans3D.SetProjectionScale(640);
  const ProjectedPoint in = Seen(2, 2, 8), on = Seen(12, 2, 16), beyond = Seen(2, 10, 32);
  for (bool draw : {false, true}) {
    p.farDistance = 16;
    SetPolyShade(p, 40, -1);
    AddPolyVertexShaded(p, in, 0);
    AddPolyVertexShaded(p, on, 32);  // exactly on the plane
    AddPolyVertexShaded(p, beyond, 64);
    ASSERT_EQ(p.farFlag, 1);
    if (draw) {
      // Drawn whole, the clipped polygon still reaches the window.
      DrawPolygon(p);
      EXPECT_GT(16 * 12 - Count(0), 20);
      break;
    }
    UnifyVertexShift(p);
    ASSERT_TRUE(ClipPolygonFarZ(p));
    ASSERT_EQ(p.vertexCount, 5);
    const PolyVertex& copy = *p.Vertex(2);
    const PolyVertex& caller = *p.Vertex(3);
    EXPECT_EQ(caller.shade, 32 << 12);  // the caller's vertex itself
    EXPECT_EQ(copy.x, caller.x);
    EXPECT_EQ(copy.y, caller.y);
    EXPECT_EQ(copy.z, caller.z);
    EXPECT_EQ(copy.sx, 12);
    EXPECT_EQ(copy.sy, 2);
    for (int i : {2, 4, 5}) EXPECT_EQ(p.Vertex(i)->shade, 0xFF000) << i;
    for (int i : {2, 4, 5}) EXPECT_EQ(p.Vertex(i)->z, 16 << 16) << i;
  }
}

TEST_F(PolygonTest, VerticesMeetInTheLargestExponent) {
  p.farDistance = 100;
  SetPolyColour(p, 1);
  AddPolyVertex(p, {0x40000, -0x40000, 0x80000, 1, 1, 0});
  AddPolyVertex(p, {0x40000, 0x40000, 0x80000, 5, 1, 2});
  AddPolyVertex(p, {-0x40000, 0x8000, 0x80000, 1, 5, 1});
  UnifyVertexShift(p);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(p.Vertex(i)->e, 2) << i;
  EXPECT_EQ(p.Vertex(1)->x, 0x10000);
  EXPECT_EQ(p.Vertex(1)->y, -0x10000);
  EXPECT_EQ(p.Vertex(2)->x, 0x40000);  // already in it
  EXPECT_EQ(p.Vertex(3)->y, 0x4000);
  EXPECT_EQ(p.nearLimit, 0x10000 >> 2);
  EXPECT_EQ(p.farLimit, 100 << 14);
}

TEST_F(PolygonTest, TheThreeDClipPlacesWindowEdgeVerticesOnTheSurface) {
  Trans3D.SetProjectionScale(640);
  SetPolyImagePtr(p, nullptr);
  p.clip3D = 1;
  // An edge receding in depth: its projection is not linear in its 3-D points.
  const ProjectedPoint a = Seen(-4, 3, 4), b = Seen(60, 9, 64);
  PolyVertex va{a.x, a.y, a.z, a.sx, a.sy, 0, 0, 0, 0}, vb{b.x, b.y, b.z, b.sx, b.sy, 64 << 16, 32 << 16, 0, 0};
  PolyVertex out = va;
  ClipAtColumn(p, 15, va, vb, out);
  EXPECT_EQ(out.sx, 15);
  std::int32_t sx = 0, sy = 0;
  Trans3D.ProjectToScreen(out.x, out.y, out.z, sx, sy);
  EXPECT_NEAR(sx, 15, 1);  // the point found lies on the column
  EXPECT_GT(out.z, a.z);
  EXPECT_LT(out.z, b.z);
  // Its texture coordinates are those of that point, not of the linear step.
  const double t = double(out.z - a.z) / (b.z - a.z);
  EXPECT_NEAR(out.u, t * (64 << 16), 0.02 * (64 << 16));
  // A clip line through one end takes that end exactly.
  out = va;
  ClipAtRow(p, 9, va, vb, out);
  EXPECT_EQ(out.x, vb.x);
  EXPECT_EQ(out.z, vb.z);
  EXPECT_EQ(out.u, vb.u);
  EXPECT_EQ(out.v, vb.v);
  p.clip3D = 0;
  out = va;
  ClipAtColumn(p, 15, va, vb, out);
  EXPECT_EQ(out.u, (64 << 16) * 19 / 64);  // linear in the screen column
}

TEST_F(PolygonTest, TheThirtyThirdVertexIsFatalInEveryVariant) {
  const LandVertex land{0, 0, 0, 0, 8 << 16, 1, 1, 0, 0, 0};
  const ProjectedPoint point = At(1, 1);
  const struct {
    int line;
    int (*add)(PolygonObject&, const ProjectedPoint&, const LandVertex&);
  } cases[] = {
      {493, [](PolygonObject& o, const ProjectedPoint& q, const LandVertex&) { return AddPolyVertex(o, q); }},
      {542, [](PolygonObject& o, const ProjectedPoint& q, const LandVertex&) { return AddPolyVertexShaded(o, q, 1); }},
      {589, [](PolygonObject& o, const ProjectedPoint& q, const LandVertex&) { return AddPolyVertexUV(o, q, 1, 1); }},
      {781, [](PolygonObject& o, const ProjectedPoint& q,
               const LandVertex&) { return AddPolyVertexUVShade(o, q, 1, 1, 1); }},
      {640, [](PolygonObject& o, const ProjectedPoint&, const LandVertex& l) { return AddPolyPoint(o, l); }},
      {686, [](PolygonObject& o, const ProjectedPoint&, const LandVertex& l) { return AddPolyPointShaded(o, l, 1); }},
      {733, [](PolygonObject& o, const ProjectedPoint&, const LandVertex& l) { return AddPolyPointUV(o, l, 1, 1); }},
      {830,
       [](PolygonObject& o, const ProjectedPoint&, const LandVertex& l) { return AddPolyPointUVShade(o, l, 1, 1, 1); }},
  };
  for (const auto& c : cases) {
    SetPolyColour(p, 1);
    for (int i = 1; i <= 32; ++i) EXPECT_EQ(c.add(p, point, land), i);
    EXPECT_EQ(FatalTextOf([&] { c.add(p, point, land); }), "C:graphics\\polygon" + std::to_string(c.line) + " ");
  }
}

// A regular polygon of n corners round (cx, cy).
std::vector<ProjectedPoint> Ring(int n, double cx, double cy, double r, double r2 = 0) {
  std::vector<ProjectedPoint> out;
  for (int i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * i / n;
    const double rr = (r2 != 0 && i % 2 == 1) ? r2 : r;
    out.push_back({0, 0, 8 << 16, static_cast<std::int32_t>(std::lround(cx + rr * std::cos(a))),
                   static_cast<std::int32_t>(std::lround(cy + rr * std::sin(a))), 0});
  }
  return out;
}

TEST_F(PolygonTest, TheWindowClipHasRoomForWhatItAddsAndRefusesMore) {
  MemoryWindow big(200, 200);
  SetPolyWindow(p, big.w);
  big.Clip(1, 1, 198, 198);
  SetPolyWindow(p, big.w);
  // 32 corners, only the four on the axes outside: each edge adds one vertex.
  SetPolyColour(p, 6);
  for (const ProjectedPoint& q : Ring(32, 99.5, 99.5, 99.4)) AddPolyVertex(p, q);
  DrawPolygon(p);
  EXPECT_EQ(p.vertexCount, 36);
  EXPECT_GT(big.Count(6), 29000);
  EXPECT_EQ(big.pixels[0], 0);  // outside the clip rectangle

  // A star whose 16 points all cross the edges would need far more.
  SetPolyColour(p, 6);
  for (const ProjectedPoint& q : Ring(32, 99.5, 99.5, 140, 60)) AddPolyVertex(p, q);
  EXPECT_EQ(FatalTextOf([&] { DrawPolygon(p); }), "C:graphics\\polygon1225 ");
}

// The 32 corners of a level disc 8 units below the eye, of radius 64.5
// round a centre 64.6 units ahead: only the nearest corner lies before the
// near plane and only the farthest beyond a far plane at 128.
void AddDisc(PolygonObject& p) {
  p.farDistance = 128;
  SetPolyColour(p, 6);
  for (int i = 0; i < 32; ++i) {
    const double a = 6.283185307179586 * i / 32;
    ProjectedPoint q{static_cast<std::int32_t>(std::lround(64.5 * std::cos(a) * 65536)),
                     -8 << 16,
                     static_cast<std::int32_t>(std::lround((64.6 + 64.5 * std::sin(a)) * 65536)),
                     0,
                     0,
                     0};
    Trans3D.ProjectToScreen(q);
    AddPolyVertex(p, q);
  }
}

TEST_F(PolygonTest, EveryClipStageHoldsWhatItAddsToTheLargestPolygon) {
  Trans3D.SetProjectionScale(640);
  MemoryWindow big(200, 200);
  big.Clip(1, 1, 198, 198);
  SetPolyWindow(p, big.w);

  // Drawn whole: the near clip makes 33 corners, the far clip 34.
  AddDisc(p);
  ASSERT_EQ(p.nearFlag, 1);
  ASSERT_EQ(p.farFlag, 1);
  EXPECT_EQ(FatalTextOf([&] { DrawPolygon(p); }), "");
  EXPECT_GT(big.Count(6), 1000);

  AddDisc(p);
  UnifyVertexShift(p);
  ASSERT_TRUE(ClipPolygonNearZ(p));
  EXPECT_EQ(p.vertexCount, 33);
  ASSERT_TRUE(ClipPolygonFarZ(p));
  ASSERT_EQ(p.vertexCount, 34);
  // Those 34 on screen as a ring whose four corners on the axes lie outside
  // the clip rectangle: each of the window clip's passes adds one more.
  const double angles[4][9] = {{0, 10, 20, 30, 40, 50, 60, 70, 80},
                               {90, 100, 110, 120, 130, 140, 150, 160, 170},
                               {180, 191, 202, 213, 225, 236, 247, 258, -1},
                               {270, 281, 292, 303, 315, 326, 337, 348, -1}};
  int at = 1;
  for (const auto& quadrant : angles)
    for (double deg : quadrant) {
      if (deg < 0) continue;
      PolyVertex& v = *p.Vertex(at++);
      v.sx = static_cast<std::int32_t>(std::lround(99.5 + 99.4 * std::cos(deg * 3.141592653589793 / 180)));
      v.sy = static_cast<std::int32_t>(std::lround(99.5 + 99.4 * std::sin(deg * 3.141592653589793 / 180)));
    }
  ASSERT_EQ(at, 35);
  ASSERT_TRUE(ClipPolygonToWindow(p));
  EXPECT_EQ(p.vertexCount, 38);
  for (int i = 1; i <= p.vertexCount; ++i) {
    EXPECT_GE(p.Vertex(i)->sx, 1) << i;
    EXPECT_LE(p.Vertex(i)->sx, 198) << i;
    EXPECT_GE(p.Vertex(i)->sy, 1) << i;
    EXPECT_LE(p.Vertex(i)->sy, 198) << i;
  }
}

TEST_F(PolygonTest, FillSetUpsChooseModeKindAndImage) {
  static const std::uint8_t image[1 + 16] = {0x22, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  SetPolyImagePtr(p, image);
  EXPECT_EQ(p.fillMode, FillImage);
  EXPECT_EQ(p.primitiveKind, PrimTextured);
  EXPECT_EQ(p.colourOrImage, -1);
  EXPECT_EQ(p.imageData, image);
  EXPECT_EQ(p.scanRoutine, &ScanImagePtr);
  EXPECT_EQ(Spans.texture, image + 1);

  p.dither = 0;
  SetPolyShade(p, 37, -1);
  EXPECT_EQ(p.fillMode, FillShade);
  EXPECT_EQ(m.w.shadeRange, 11);
  p.dither = 1;
  SetPolyShadedImagePtr(p, image, 5);  // the range is stored unchecked
  EXPECT_EQ(p.fillMode, FillShadedImageDither);
  EXPECT_EQ(m.w.colour, 16);
  EXPECT_EQ(p.spanRoutine, SpanRoutines[0][FillShadedImageDither]);

  EXPECT_EQ(FatalTextOf([&] { SetPolyShadedImage(p, 12, 0); }), "C:graphics\\polygon356 ");

  // The cockpit mask colour sets quads and leaves them set.
  SetPolyColour(p, TRANSPARENT_COLOUR);
  EXPECT_EQ(Spans.width, 4);
  EXPECT_EQ(p.spanRoutine, SpanRoutines[2][0]);
  SetPolyColour(p, 3);
  EXPECT_EQ(Spans.width, 4);
  EXPECT_EQ(SetPolyCulling(p, 1), 0);
  EXPECT_EQ(SetPolyCulling(p, 0), 1);
}

TEST_F(PolygonTest, ShadeOfTheShapeLightAndTextureScroll) {
  std::uint8_t light = 1;
  BindShapeLightFlag(&light);
  SetPolyImagePtr(p, nullptr);
  AddPolyVertex(p, At(1, 1));
  AddPolyVertexUV(p, At(1, 1), 2, 3);
  AddPolyPoint(p, LandVertex{0, 0, 0, 0, 8 << 16, 1, 1, 0, 0, 0});
  AddPolyVertexShaded(p, At(1, 1), 100);
  EXPECT_EQ(p.Vertex(1)->shade, 0x100000);
  EXPECT_EQ(p.Vertex(2)->shade, 0x100000);
  EXPECT_EQ(p.Vertex(2)->u, 2 << 16);
  EXPECT_EQ(p.Vertex(3)->shade, 0);
  EXPECT_EQ(p.Vertex(4)->shade, 100 << 12);
  ShiftPolyList(p, 5);
  EXPECT_EQ(p.Vertex(2)->v, 8 << 16);
  light = 0;
  AddPolyVertex(p, At(1, 1));
  EXPECT_EQ(p.Vertex(5)->shade, 0);
}

TEST_F(PolygonTest, BackFacesAreDroppedWhenCulling) {
  SetPolyCulling(p, 1);
  Colour(1, {{2, 1}, {9, 1}, {2, 8}});
  const int one = Count(1);
  Colour(2, {{2, 1}, {2, 8}, {9, 1}});
  const int two = Count(2);
  EXPECT_TRUE((one == 0) != (two == 0)) << one << " " << two;
  // Collinear vertices face the viewer.
  SetPolyColour(p, 1);
  for (auto q : {At(1, 1), At(2, 2), At(3, 3)}) AddPolyVertex(p, q);
  EXPECT_TRUE(PolyFacesViewer(p));
}

TEST_F(PolygonTest, ColumnLimitsFromTheCockpitMaskHidePolygonsBelowThem) {
  EXPECT_TRUE(SetPolyTriple(p, 1, 2, 3));  // allocated
  EXPECT_FALSE(SetPolyTriple(p, 1, 2, 3));
  EXPECT_TRUE(SetPolyTriple(p, 1, 2, 4));
  // Mask: columns 0 to 7 have 254 on rows 0-1 and 8-11; columns 8 and up none.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 8; ++x)
      if (y < 2 || y >= 8) m.at(x, y) = TRANSPARENT_COLOUR;
  m.at(1, 0) = 0;  // only every fourth column is looked at
  BuildPolyEdgeTable(p);
  EXPECT_EQ(p.columnLimits[0].first, 2);
  EXPECT_EQ(p.columnLimits[0].end, 8);
  EXPECT_EQ(p.columnLimits[1].first, 2);
  EXPECT_EQ(p.columnLimits[3].end, 8);
  EXPECT_EQ(p.columnLimits[8].first, 0);
  EXPECT_EQ(p.columnLimits[8].end, 12);

  p.activeColumnLimits = p.columnLimits;
  SetPolyColour(p, 5);
  for (auto q : {At(1, 9), At(6, 9), At(3, 11)}) AddPolyVertex(p, q);
  EXPECT_TRUE(HiddenByColumnLimits(p));
  SetPolyColour(p, 5);
  for (auto q : {At(1, 9), At(6, 9), At(3, 8)}) AddPolyVertex(p, q);  // one vertex on an end row
  EXPECT_FALSE(HiddenByColumnLimits(p));
  // All vertices below, but one edge's midpoint lies in a column that ends lower.
  SetPolyColour(p, 5);
  for (auto q : {At(1, 9), At(7, 9), At(3, 11)}) AddPolyVertex(p, q);
  p.columnLimits[4].end = 12;
  EXPECT_FALSE(HiddenByColumnLimits(p));
  SetPolyColour(p, TRANSPARENT_COLOUR);
  for (auto q : {At(1, 9), At(6, 9), At(3, 11)}) AddPolyVertex(p, q);
  EXPECT_FALSE(HiddenByColumnLimits(p));  // the mask itself is never hidden
  FreeColumnLimits(p);
  EXPECT_EQ(p.activeColumnLimits, nullptr);
}

TEST_F(PolygonTest, TheBlendTableLoadsOnceUntilTheStateIsCleared) {
  static int loads;
  static std::vector<std::uint8_t> file;
  loads = 0;
  file.assign(1 + 65536, 0);
  file[0] = 0x88;
  for (int i = 0; i < 65536; ++i) file[static_cast<std::size_t>(1 + i)] = static_cast<std::uint8_t>(i & 0xFF);
  SetLandscapeFileSource([](int n, std::int32_t* size) -> const std::uint8_t* {
    EXPECT_EQ(n, 2);
    ++loads;
    *size = static_cast<std::int32_t>(file.size());
    return file.data();
  });
  LoadBlendTable(p);
  LoadBlendTable(p);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(p.blendTable, file.data() + 1);
  EXPECT_EQ(Spans.blendTable, file.data() + 1);
  ClearPolyState(p);
  EXPECT_EQ(Spans.blendTable, nullptr);
  LoadBlendTable(p);
  EXPECT_EQ(loads, 2);

  // A short file would let the routines read past it.
  ClearPolyState(p);
  file.resize(1000);
  EXPECT_NE(FatalTextOf([&] { LoadBlendTable(p); }).find("Blend table"), std::string::npos);
  ClearPolyState(p);
}

TEST_F(PolygonTest, TheRendererTakesWholePolygonsFirst) {
  static int offered;
  static std::int16_t count, kind;
  offered = 0;
  Renderer3DHooks hooks;
  hooks.drawPolygon = [](Renderer3D&, DisplayContext&, const PolygonObject& o) {
    ++offered;
    count = o.handOverCount;
    kind = o.primitiveKind;
    return true;
  };
  SetRenderer3DHooks(hooks);
  ScreenRecord screen;
  screen.display.renderer = reinterpret_cast<Renderer3D*>(0x1000);
  m.w.head = &screen;
  Colour(1, {{1, 1}, {5, 1}});
  EXPECT_EQ(offered, 0);  // two vertices never reach it
  Colour(1, {{1, 1}, {5, 1}, {1, 5}, {-3, 2}});
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(kind, PrimFlat);
  EXPECT_EQ(Count(1), 0);  // taken: nothing drawn in software
  screen.display.renderer = nullptr;
  m.w.head = nullptr;
  SetRenderer3DHooks({});
}

}  // namespace
