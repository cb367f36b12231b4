// Submission of polygons, lines and dots to the renderer: the vertex
// conversion, the colours, the batches and their flush limits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "general/localrandom.h"
#include "general/maths.h"
#include "render3dfixture.h"

namespace {

using namespace d3d;

// The tests submit shapes and read the waiting batches before they are flushed, or count the
// execute buffers once a limit is passed.
class SubmitTest : public Render3DFixture {
 protected:
  // Fog runs from depth 100 to 300 in each test unless it changes the view. Shapes at depth 50 are
  // therefore clear of it, and those at 150 or 200 lie inside.
  Renderer3D& Open() {
    Renderer3D& r = Open16();
    RendererView.fogStart = 100;
    RendererView.fogEnd = 300;
    return r;
  }
  // A triangle facing the eye at depth z.
  static std::vector<PolyVertex> Triangle(float z, std::int32_t shade = 0) {
    return {At(-10, -10, z, 0, 0, shade), At(10, -10, z, 8 << 16, 0, shade), At(0, 10, z, 4 << 16, 8 << 16, shade)};
  }
  // A convex polygon of n vertices inside the view at depth 50.
  static std::vector<PolyVertex> Ring(int n) {
    // Radius 20 at depth 50 reaches about 128 pixels from the centre of the 640 by 480 view.
    // Nothing is clipped, so all n vertices arrive in the batch.
    std::vector<PolyVertex> v;
    for (int i = 0; i < n; ++i) {
      const float a = 2 * 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
      v.push_back(At(20 * std::cos(a), 20 * std::sin(a), 50));
    }
    return v;
  }
  // Drops the alpha byte, for comparisons that concern only the colour channels.
  static std::uint32_t Rgb(D3DCOLOR c) { return c & 0xFFFFFFu; }
};

TEST_F(SubmitTest, FogByteRunsFromTheStartToTheEndOfTheFog) {
  Renderer3D& r = Open();
  // The expected bytes fit a truncated amount taken off 255: at depth 200 half of 255 is 127.5, so
  // 255 - 127 = 128, and at 250 three quarters is 191.25, so 255 - 191 = 64.
  struct Case {
    float z;
    std::uint8_t depth, nearByte;
    int fog;
  } cases[] = {
      {50, 1, 255, 255}, {100, 1, 255, 255},  // not beyond the start: the near fog byte
      {50, 1, 200, 200}, {200, 1, 255, 128},  // 127.5 of 255 truncated
      {250, 1, 255, 64}, {300, 1, 255, 0},   {5000, 1, 255, 0}, {200, 0, 200, 200},  // no fog without the depth mode
  };
  for (const Case& c : cases) {
    r.depthMode = c.depth;
    NearFogByte = c.nearByte;
    EXPECT_EQ(FogByteAt(r, c.z), c.fog) << c.z;
    D3DTLVERTEX v{};
    ConvertPolygonVertex(r, 0, 0, c.z, v);
    // The fog byte travels in the alpha of the specular colour, with the other three channels
    // full.
    EXPECT_EQ(v.specular, static_cast<D3DCOLOR>(c.fog) << 24 | 0xFFFFFFu);
  }
  // An empty range is all fog past its start.
  r.depthMode = 1;
  // With start and end equal the range has no width to divide by, so the result has to be settled
  // without the usual division.
  RendererView.fogEnd = RendererView.fogStart;
  EXPECT_EQ(FogByteAt(r, 101), 0);
}

TEST_F(SubmitTest, VerticesAreProjectedAndClampedToTheViewRectangle) {
  Renderer3D& r = Open();
  // Positions are taken from the centre (320, 240). An x of 10 at depth 100 adds 10 / 100 x 320 =
  // 32 pixels. Upwards is negative on the screen, so a y of 20 lowers sy, by 64.1.
  struct Case {
    float x, y, z;
    float sx, sy;
  } cases[] = {
      {10, 20, 100, 352, 175.9f},
      {0, 0, 1, 320, 240},
      {500, -400, 100, 640, 480},  // past the right and the bottom
      {-500, 400, 100, 0, 0},
  };
  for (const Case& c : cases) {
    D3DTLVERTEX v{};
    ConvertPolygonVertex(r, c.x, c.y, c.z, v);
    EXPECT_NEAR(v.sx, c.sx, 1e-3f);
    EXPECT_NEAR(v.sy, c.sy, 1e-3f);
    // The depth value is 0 at z = 4 and 1 at z = 2000. Unlike the screen position it is not
    // clamped: the case with z = 1 gives about -3.006.
    EXPECT_FLOAT_EQ(v.sz, (1 - 4 / c.z) * 1000.0f / 998.0f);
    EXPECT_FLOAT_EQ(v.rhw, 10 / c.z);
    // Lines and dots stay a row inside the rectangle and carry no fog.
    ConvertPointVertex(r, c.x, c.y, c.z, v);
    // The row limits turn 480 into 479 and 0 into 1, while positions within the rectangle are
    // unchanged.
    EXPECT_NEAR(v.sy, std::clamp(c.sy, 1.0f, 479.0f), 1e-3f);
    EXPECT_EQ(v.specular, 0xFFFFFFFFu);
  }
}

TEST_F(SubmitTest, FlatColoursComeFromThePaletteTheSceneTintAndTheShade) {
  Renderer3D& r = Open();
  std::uint8_t light = 1, hidden = 0;
  const std::uint8_t tint[3] = {64, 128, 255};
  // Differs from the 0x80 in the colour table on purpose: an alpha of 0x40 in the result shows
  // that the colour was put together from the tinted palette.
  r.vertexAlpha = 0x40;
  r.tintedPalette[200][0] = 1, r.tintedPalette[200][1] = 2, r.tintedPalette[200][2] = 3;
  struct Case {
    const char* what;
    bool lightOn;
    std::int32_t tintLevel;
    // Full shade is 0x100000, so shade is a fraction with 20 bits. The colour starts from the
    // tinted-down value and moves to the palette colour: at half shade red is 50 + (200 - 50) / 2
    // = 125, or 0x7D.
    std::int32_t shade;
    D3DCOLOR colour;
  } cases[] = {
      // Colour 200 is (200, 55, 100) with alpha 0x80.
      {"unlit: the colour table's", false, 0, 0, 0x80C83764u},
      {"shade 0: darkened by the tint", true, 0, 0, 0x80321B63u},  // 200 x 64 >> 8, 55 x 128 >> 8, 100 x 255 >> 8
      {"full shade: the palette colour", true, 0, 0x100000, 0x80C83764u},
      {"half shade", true, 0, 0x80000, 0x807D2963u},  // 50 + 75, 27 + 14, 99 + 0
      {"past full light: each channel stops at 255", true, 0, 0x200000, 0x80FF5365u},
      {"tinted: the tinted palette, no shading", true, 5, 0, 0x40010203u},
  };
  // The scene is bound by address, so the loop can switch light on and off through the local
  // without binding again.
  BindRendererScene(&light, &hidden, tint);
  for (const Case& c : cases) {
    light = c.lightOn ? 1 : 0;
    // Set directly and not through SetTint, which would rebuild the tinted palette and overwrite
    // the 1, 2, 3 planted above.
    r.tintLevel = c.tintLevel;
    auto v = Triangle(50, c.shade);
    SubmitFlatPolygon(r, dc(), Polygon(PrimFlat, v, 200));
    const PrimitiveBatch& b = r.flatBatch;
    ASSERT_EQ(b.vertexCount, 3u) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.vertices[i].color, c.colour) << c.what << std::hex << b.vertices[i].color;
    // The estimate counts 80 for each vertex and 40 for the triangle, 280 in all. The key of a
    // flat polygon is its colour number.
    EXPECT_EQ(std::vector<std::uint32_t>(
                  {static_cast<std::uint32_t>(b.triangles[0].kind), b.triangles[0].key, b.sizeEstimate}),
              std::vector<std::uint32_t>({0, 200, 80 * 3 + 40}));
    // Empties the batch, so that the next case again finds exactly three vertices starting at
    // index 0.
    FlushBatch(r, r.flatBatch, dc());
  }
}

TEST_F(SubmitTest, TexturedColoursLightTheTintTowardsWhite) {
  Renderer3D& r = Open();
  ASSERT_TRUE(FormatPalettized(r));
  std::uint8_t light = 1, hidden = 0;
  const std::uint8_t tint[3] = {64, 128, 255};
  BindRendererScene(&light, &hidden, tint);
  const auto image = Image(3, 3, 5);
  struct Case {
    bool lightOn;
    std::int32_t tintLevel;
    std::int32_t shade;
    // The blend works as for flat colours but heads for white: each channel is the tint plus (255
    // - tint) x shade / 0x100000. The top byte is zero because vertexAlpha is 0 with palettised
    // textures.
    std::uint32_t rgb;
  } cases[] = {
      {true, 0, 0, 0x4080FF},         // shade 0 shows the tint
      {true, 0, 0x100000, 0xFFFFFF},  // full shade white
      {true, 0, 0x80000, 0x9FBFFF},   // 64 + 95, 128 + 63, 255
      {true, 0, 0x200000, 0xFFFFFF},  // past full light: no channel spills into the next
      {false, 0, 0x80000, 0xFFFFFF},  // unlit: the base colour
      {true, 9, 0, 0x4080FF},         // palettised textures carry the tint in their palette
  };
  for (const Case& c : cases) {
    light = c.lightOn ? 1 : 0;
    r.tintLevel = c.tintLevel;
    auto v = Triangle(50, c.shade);
    SubmitTexturedPolygon(r, dc(), Polygon(PrimTextured, v, 40, image.data()));
    const PrimitiveBatch& b = r.wrapBatch;
    ASSERT_EQ(b.vertexCount, 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(b.vertices[i].color, c.rgb) << std::hex << b.vertices[i].color;  // vertex alpha 0
    }
    FlushBatch(r, r.wrapBatch, dc());
  }
  // A 16-bit format is multiplied by the vertex tint while a tint is on.
  int direct = -1;
  // Without a break this settles on the last format that has no palette.
  for (int i = 0; i < r.formatCount; ++i)
    if (r.formats[i].palettized == 0) direct = i;
  ASSERT_GE(direct, 0);
  r.chosenFormat = direct;
  r.vertexAlpha = 255;
  r.tintLevel = 9;
  r.vertexTint[0] = 10, r.vertexTint[1] = 20, r.vertexTint[2] = 30;
  // The light is still on from the last case and full shade gives white, so the product with the
  // vertex tint is the tint itself: 10, 20, 30, or 0x0A141E.
  auto v = Triangle(50, 0x100000);
  SubmitTexturedPolygon(r, dc(), Polygon(PrimTextured, v, 41, image.data()));
  EXPECT_EQ(r.wrapBatch.vertices[0].color, 0xFF0A141Eu);
}

TEST_F(SubmitTest, TexturedPolygonsGoToTheirBatchWithTextureCoordinates) {
  Renderer3D& r = Open();
  const auto image = Image(4, 3, 5);
  struct Case {
    std::int16_t kind;
    std::uint8_t depth;
    // A pointer to member lets each row name the batch it expects. Without the depth mode both
    // kinds share the general batch.
    PrimitiveBatch Renderer3D::*batch;
  } cases[] = {
      {PrimTextured, 1, &Renderer3D::wrapBatch},
      {PrimTexturedKey, 1, &Renderer3D::clampBatch},
      {PrimTextured, 0, &Renderer3D::generalBatch},
      {PrimTexturedKey, 0, &Renderer3D::generalBatch},
  };
  for (const Case& c : cases) {
    r.depthMode = c.depth;
    auto v = Triangle(50);
    SubmitTexturedPolygon(r, dc(), Polygon(c.kind, v, 40, image.data()));
    // The member access binds tighter than the pointer-to-member operator, so this reads as
    // r.*(c.batch).
    const PrimitiveBatch& b = r.*c.batch;
    ASSERT_EQ(b.vertexCount, 3u) << c.kind << " " << int{c.depth};
    const BatchTriangle& t = b.triangles[0];
    ASSERT_NE(t.texture, nullptr);
    EXPECT_EQ(t.texture->flags & TEXTURE_IN_USE, TEXTURE_IN_USE);
    // A textured triangle counts 40 for each vertex and 36 for itself, 156 in all.
    EXPECT_EQ(std::vector<std::uint32_t>({static_cast<std::uint32_t>(t.kind), t.key, b.sizeEstimate}),
              std::vector<std::uint32_t>({static_cast<std::uint32_t>(c.kind), 40, 40 * 3 + 36}));
    EXPECT_EQ(t.imageAddress, image.data());
    EXPECT_EQ(b.vertices[1].tu, static_cast<float>(8 << 16) / t.texture->uScale);
    EXPECT_EQ(b.vertices[2].tv, static_cast<float>(8 << 16) / t.texture->vScale);
    FlushBatch(r, r.*c.batch, dc());
  }
}

TEST_F(SubmitTest, AKeyedPolygonInTheFogIsDrawnOpaqueUnlessItWasClipped) {
  Renderer3D& r = Open();
  const auto image = Image(3, 3, 5);
  struct Case {
    const char* what;
    std::vector<PolyVertex> vertices;
    // The kind stored with the triangle, which may differ from the kind submitted. The batch still
    // follows the submitted kind, so an opaque triangle can be found in the clamp batch.
    std::int16_t recorded;
  } cases[] = {
      {"nearer than the fog start", Triangle(50), PrimTexturedKey},
      {"beyond the fog start", Triangle(150), PrimTextured},
      {"beyond the fog start, clipped", {At(-200, -10, 150), At(200, -10, 150), At(0, 10, 150)}, PrimTexturedKey},
  };
  for (Case& c : cases) {
    SubmitTexturedPolygon(r, dc(), Polygon(PrimTexturedKey, c.vertices, 40, image.data()));
    // Clipping may turn the triangle into several, so only the presence of one is required. In the
    // clipped case x = 200 at depth 150 lands about 427 pixels from the centre, beyond the 320
    // available.
    ASSERT_GT(r.clampBatch.triangleCount, 0u) << c.what;
    EXPECT_EQ(r.clampBatch.triangles[0].kind, c.recorded) << c.what;
    FlushBatch(r, r.clampBatch, dc());
  }
}

TEST_F(SubmitTest, HiddenModeColoursUseTheRenderersGeneratorNotTheSharedOne) {
  Renderer3D& r = Open();
  std::uint8_t light = 1, hidden = 1;
  const std::uint8_t tint[3] = {64, 128, 255};
  BindRendererScene(&light, &hidden, tint);
  Maths.ResetRandom();
  // Table and position of the shared generator are both kept, since a draw could show in either.
  const RandomTable before = Maths.GetRandomTable();
  const std::uint16_t drawn = Maths.count;
  SeedRendererRandom(1234);
  const auto image = Image(3, 3, 5);
  // Full, half and quarter shade, so that a random channel of 200 would come out as 200, 100 and
  // 50.
  std::vector<PolyVertex> v = {At(-10, -10, 50, 0, 0, 0x100000), At(10, -10, 50, 0, 0, 0x80000),
                               At(0, 10, 50, 0, 0, 0x40000)};
  SubmitTexturedPolygon(r, dc(), Polygon(PrimTextured, v, 40, image.data()));

  // A second generator with the same seed replays the draws. The match depends on the order as
  // well: vertex by vertex, and red, green, blue within each.
  LocalRandom expected;
  expected.Seed(1234);
  for (int i = 0; i < 3; ++i) {
    std::uint32_t rgb = 0;
    for (int k = 0; k < 3; ++k) {  // red, green, blue: three draws a vertex
      const std::int64_t random = expected.Next();
      rgb = rgb << 8 | static_cast<std::uint32_t>((random * 255 >> 16) * v[i].shade >> 20);
    }
    EXPECT_EQ(Rgb(r.wrapBatch.vertices[i].color), rgb) << i;
  }
  // The simulation's generator has not moved.
  EXPECT_EQ(Maths.count, drawn);
  const RandomTable after = Maths.GetRandomTable();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(SubmitTest, ATexturedBatchFlushesAfterThePolygonThatPassesTheEstimate) {
  Renderer3D& r = Open();
  const auto image = Image(3, 3, 5);
  SetExecuteObserver(&Capture);
  for (int i = 1; i <= 316; ++i) {
    auto v = Triangle(50);
    SubmitTexturedPolygon(r, dc(), Polygon(PrimTextured, v, 40, image.data()));
    // The flush comes after the triangle is added: 315 triangles make 49140, still within the
    // limit, and the 316th makes 49296. The batch is then empty, with nothing carried over.
    ASSERT_EQ(Executed().size(), i < 316 ? 0u : 1u) << i;  // 156 each: 316 x 156 > 49152
  }
  EXPECT_EQ(r.wrapBatch.sizeEstimate, 0u);
  // Flat triangles cost 280: the 176th flushes.
  Executed().clear();
  // 175 flat triangles make 49000 and the 176th makes 49280, past the same 49152.
  for (int i = 1; i <= 176; ++i) {
    auto v = Triangle(50);
    SubmitFlatPolygon(r, dc(), Polygon(PrimFlat, v, 7));
    ASSERT_EQ(Executed().size(), i < 176 ? 0u : 1u) << i;
  }
}

TEST_F(SubmitTest, APolygonLargerThanTheRoomLeftGoesIntoAFreshBatch) {
  Renderer3D& r = Open();
  const auto image = Image(3, 3, 5);
  SetExecuteObserver(&Capture);
  // 38 vertices (a clipped polygon's most) make 36 triangles: 17 of them
  // stay below the thresholds, the 18th would not fit in the 630 triangles.
  for (int i = 0; i < 18; ++i) {
    // Each ring costs 38 x 40 + 36 x 36 = 2816. Seventeen make 47872, below 49152, and 612
    // triangles. The next 36 would make 648, so the triangle limit is what forces the flush.
    auto v = Ring(CLIP_LIST_VERTICES);
    SubmitTexturedPolygon(r, dc(), Polygon(PrimTextured, v, 40, image.data()));
  }
  EXPECT_EQ(Executed().size(), 1u);
  // Only the 18th polygon is left, so the flush ran before it was added. Its indices start at 0
  // again because they count from the start of the fresh batch.
  EXPECT_EQ(r.wrapBatch.triangleCount, 36u);
  EXPECT_EQ(r.wrapBatch.triangles[0].index1, 0u);
  // The texture of the polygon kept is still marked after the flush.
  EXPECT_EQ(r.wrapBatch.triangles[0].texture->flags & TEXTURE_IN_USE, TEXTURE_IN_USE);
}

TEST_F(SubmitTest, LinesMixInTheFogAndFlushAfterTheEighth) {
  Renderer3D& r = Open();
  r.fogColourValue = 0x102030;
  SetExecuteObserver(&Capture);
  // Colour 10 is (10, 245, 5) with alpha 0x80.
  struct Case {
    // Halfway through the fog each channel is the mean of line and fog colour: (10 + 16) / 2 = 13,
    // (245 + 32) / 2 = 138.5 and (5 + 48) / 2 = 26.5, with the fractions dropped. Past the end the
    // alpha is 0 too.
    float z;
    D3DCOLOR colour;
  } cases[] = {
      {50, 0x800AF505u},
      {200, 0x800D8A1Au},  // halfway: 13, 138, 26 (truncated)
      {400, 0x00102030u},  // past the fog end: the fog colour
  };
  for (const Case& c : cases) {
    const PolyVertex a = At(-1, 0, c.z), b = At(1, 0, c.z);
    const PolyVertex* ends[2] = {&a, &b};
    EXPECT_TRUE(SubmitShapePolygon(*screen, {ends, 10}));
    const LineBatch& l = r.lineBatch;
    EXPECT_EQ(l.vertices[l.vertexCount - 1].color, c.colour) << std::hex << l.vertices[l.vertexCount - 1].color;
  }
  // A clipped end on the top plane is kept a row inside the rectangle.
  const PolyVertex a = At(0, 0, 100), top = At(0, 500, 100);
  const PolyVertex* ends[2] = {&a, &top};
  SubmitShapePolygon(*screen, {ends, 10});
  EXPECT_EQ(r.lineBatch.vertices[r.lineBatch.vertexCount - 1].sy, 1.0f);
  // Each line brings two vertices of its own, so the fourth line starts at index 6.
  EXPECT_EQ(r.lineBatch.lines[3].index1, 6u);
  // Starts at 5 because the three fog cases and the clipped line are already waiting in the batch.
  for (int i = 5; i <= 8; ++i) {
    SubmitShapePolygon(*screen, {ends, 10});
    ASSERT_EQ(Executed().size(), i < 8 ? 0u : 1u) << i;
  }
  EXPECT_EQ(r.lineBatch.lineCount, 0u);
  EXPECT_EQ(r.lineBatch.sizeEstimate, 0u);
}

TEST_F(SubmitTest, WithoutDepthEachLineIsDrawnAtOnceAfterThePolygonsBeforeIt) {
  Renderer3D& r = Open();
  SetExecuteObserver(&Capture);
  // Without a depth buffer to sort them, shapes must reach the device in the order they were
  // submitted, so a line cannot wait while polygons before it are still pending.
  r.depthMode = 0;
  auto v = Triangle(50);
  SubmitFlatPolygon(r, dc(), Polygon(PrimFlat, v, 7));
  EXPECT_EQ(r.generalBatch.triangleCount, 1u);
  const PolyVertex a = At(-1, 0, 500), b = At(1, 0, 500);  // past the fog: no fog without depth
  const PolyVertex* ends[2] = {&a, &b};
  SubmitShapePolygon(*screen, {ends, 10});
  SubmitShapePolygon(*screen, {ends, 10});
  ASSERT_EQ(Executed().size(), 3u);  // the polygon's batch, then one buffer a line
  EXPECT_EQ(r.generalBatch.triangleCount, 0u);
  EXPECT_EQ(r.lineBatch.lineCount, 0u);
  // Searches for the opcode together with its operand size in the next byte, as the opcode alone
  // could easily turn up among the vertex bytes. The bound is written as a sum so that a short
  // buffer cannot wrap the unsigned size.
  auto hasOp = [](const std::vector<std::uint8_t>& bytes, BYTE op) {
    // The vertices come first; the instruction stream follows them.
    for (std::size_t i = 0; i + sizeof(D3DINSTRUCTION) <= bytes.size(); ++i)
      if (bytes[i] == op && bytes[i + 1] == (op == D3DOP_LINE ? sizeof(D3DLINE) : sizeof(D3DTRIANGLE))) return true;
    return false;
  };
  EXPECT_TRUE(hasOp(Executed()[0], D3DOP_TRIANGLE));
  EXPECT_TRUE(hasOp(Executed()[1], D3DOP_LINE));
  EXPECT_TRUE(hasOp(Executed()[2], D3DOP_LINE));
}

TEST_F(SubmitTest, DotsArePulledInFromTheFarDistanceAndFlushAfter1804) {
  Renderer3D& r = Open();
  r.fogColourValue = 0x102030;
  SetExecuteObserver(&Capture);
  // Depth 950 is pulled in to 900 and x moves with it: 10 x 900 / 950 is 9.47, and the expected
  // position fits the whole number 9, giving 320 + 3.2.
  const PolyVertex far = At(10, 0, 950);
  const PolyVertex* list[1] = {&far};
  EXPECT_TRUE(SubmitShapePrimitive(*screen, {list, 10}));
  ASSERT_EQ(r.dotBatch.dotCount, 1u);
  EXPECT_NEAR(r.dotBatch.vertices[0].rhw, 10.0f / 900.0f, 1e-6f);
  EXPECT_NEAR(r.dotBatch.vertices[0].sx, 320 + 320 * 9.0f / 900.0f, 1e-2f);
  EXPECT_EQ(r.dotBatch.vertices[0].color, 0x00102030u);  // beyond the fog end: the fog colour
  const PolyVertex behind = At(0, 0, -5);
  const PolyVertex* gone[1] = {&behind};
  // A dot behind the eye still counts as handled: the call returns true although nothing joins the
  // batch.
  EXPECT_TRUE(SubmitShapePrimitive(*screen, {gone, 10}));
  EXPECT_EQ(r.dotBatch.dotCount, 1u);
  const PolyVertex near = At(0, 0, 50);
  const PolyVertex* dot[1] = {&near};
  // The far dot is the first, so counting starts at 2. The check runs before each submission, so
  // 1804 dots may wait, and the 1805th is added and then flushed with them.
  for (int i = 2; i <= 1805; ++i) {
    ASSERT_EQ(Executed().size(), 0u) << i;
    SubmitShapePrimitive(*screen, {dot, 10});
  }
  EXPECT_EQ(Executed().size(), 1u);
  EXPECT_EQ(r.dotBatch.vertexCount, 0u);
}

TEST_F(SubmitTest, TheForwarderTakesItsThreeKindsEvenWhenNothingIsDrawn) {
  Renderer3D& r = Open();
  const auto image = Image(3, 3, 5);
  // A negative depth puts the whole triangle behind the eye, so nothing of it is left to draw.
  auto behind = Triangle(-50);
  for (std::int16_t kind : {PrimFlat, PrimTextured, PrimTexturedKey})
    EXPECT_TRUE(DrawPolygonHw(*screen, Polygon(kind, behind, 40, image.data()))) << kind;
  // The result tells whether the kind is one the forwarder takes, not whether something was drawn,
  // so only the unknown kind 3 gives false.
  EXPECT_FALSE(DrawPolygonHw(*screen, Polygon(3, behind, 40, image.data())));
  // The counts are unsigned, so a sum of zero means that each batch is empty.
  EXPECT_EQ(r.flatBatch.vertexCount + r.wrapBatch.vertexCount + r.clampBatch.vertexCount, 0u);
}

TEST_F(SubmitTest, AFlatPolygonIsDrawnIntoTheBackSurface) {
  Renderer3D& r = Open();
  // Clockwise on the screen: the side the device draws.
  std::vector<PolyVertex> v = {At(-30, 30, 100), At(30, 30, 100), At(30, -30, 100), At(-30, -30, 100)};
  BeginScene3D(r, dc());
  EXPECT_TRUE(DrawPolygonHw(*screen, Polygon(PrimFlat, v, 200)));
  // The polygon may wait in its batch until the scene ends, so the pixels are read only after this
  // call.
  EndScene3D(r, dc());
  // Colour 200 is (200, 55, 100): 5:6:5 25, 13, 12.
  const std::uint16_t colour = 25 << 11 | 13 << 5 | 12;
  // The centre of the view falls inside the square. 200, 55 and 100 lose 3, 2 and 3 low bits to
  // become 25, 13 and 12.
  EXPECT_EQ(BackPixel(320, 240), colour);
  EXPECT_EQ(BackPixel(320 + 90, 240 - 90), colour);  // 30 / 100 x 320 = 96 pixels each way
  // 100 pixels from the centre is past the edge at 96, so the background shows.
  EXPECT_EQ(BackPixel(320 + 100, 240), 0);
}

}  // namespace
