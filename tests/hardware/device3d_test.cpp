// The device's rasteriser, checked by pixel on small scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/device3dscene.h"
#include "platform/device3d.h"
#include "platform/headless.h"
#include "platform/os.h"

namespace {

using d3d::D3DTLVERTEX;
using namespace d3d;

struct Canvas {
  int width = 16, height = 16;
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(16 * 16, 0);
  std::vector<float> depth = std::vector<float>(16 * 16, 1.0f);
  raster::Target target;
  raster::State state;

  Canvas() {
    target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    target.pitch = width * 2;
    target.width = width;
    target.height = height;
    target.format = {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
    target.depth = depth.data();
    target.clipRight = width;
    target.clipBottom = height;
    state.values[D3DRENDERSTATE_ZENABLE] = 1;
    state.values[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
  }
  std::uint16_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // A square from (x0, y0) to (x1, y1) as two triangles.
  void Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR colour, D3DCOLOR specular = 0xFFFFFFFF,
            float u1 = 1, float v1 = 1) {
    const D3DTLVERTEX a{x0, y0, z, 1, colour, specular, 0, 0}, b{x1, y0, z, 1, colour, specular, u1, 0},
        c{x1, y1, z, 1, colour, specular, u1, v1}, d{x0, y1, z, 1, colour, specular, 0, v1};
    raster::DrawTriangle(target, state, a, b, c);
    raster::DrawTriangle(target, state, a, c, d);
  }
};

constexpr std::uint16_t Rgb565(int r, int g, int b) {
  return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

TEST(Rasteriser, NearerTriangleWinsWhicheverIsDrawnFirst) {
  for (bool nearFirst : {true, false}) {
    Canvas c;
    auto red = [&] { c.Quad(0, 0, 10, 10, 0.2f, 0xFFFF0000); };
    auto blue = [&] { c.Quad(5, 5, 15, 15, 0.6f, 0xFF0000FF); };
    if (nearFirst)
      red(), blue();
    else
      blue(), red();
    EXPECT_EQ(c.At(7, 7), Rgb565(255, 0, 0)) << nearFirst;    // overlap: the nearer (red)
    EXPECT_EQ(c.At(12, 12), Rgb565(0, 0, 255)) << nearFirst;  // blue alone
    EXPECT_EQ(c.At(2, 2), Rgb565(255, 0, 0));
    EXPECT_EQ(c.At(15, 0), 0);
  }
}

TEST(Rasteriser, SharedEdgeCoversEachPixelOnceAndNegativeDepthsCompare) {
  Canvas c;
  c.state.values[D3DRENDERSTATE_BLENDENABLE] = 1;
  c.state.values[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
  c.state.values[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ONE;
  c.state.values[D3DRENDERSTATE_ZENABLE] = 0;
  c.Quad(0, 0, 16, 16, -2.0f, 0xFF080808);  // additive: a pixel drawn twice would show 16
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(c.At(x, y), Rgb565(8, 8, 8)) << x << "," << y;
  // A vertex nearer than 4 units has a negative depth; it still wins over a far one.
  Canvas d;
  d.Quad(0, 0, 8, 8, 0.9f, 0xFF00FF00);
  d.Quad(0, 0, 8, 8, -1.5f, 0xFFFF0000);
  EXPECT_EQ(d.At(3, 3), Rgb565(255, 0, 0));
}

// A 2 x 2 palettised texture: index 0 is keyed out.
struct KeyedTexture {
  std::uint8_t texels[4] = {1, 0, 2, 1};
  raster::Texture t;
  KeyedTexture() {
    t.width = t.height = 2;
    t.bits = 8;
    t.pitch = 2;
    t.texels = texels;
    t.palette[1] = 0xFFFFFFFF;
    t.palette[2] = 0xFF00FF00;
    t.keyed = true;
  }
};

// A 2 x 1 palettised texture: red, then green.
struct RedGreenTexture {
  std::uint8_t texels[2] = {1, 2};
  raster::Texture t;
  RedGreenTexture() {
    t.width = 2;
    t.height = 1;
    t.bits = 8;
    t.pitch = 2;
    t.texels = texels;
    t.palette[1] = 0xFFFF0000;
    t.palette[2] = 0xFF00FF00;
  }
  RedGreenTexture(const RedGreenTexture&) = delete;
  RedGreenTexture& operator=(const RedGreenTexture&) = delete;
};

TEST(Rasteriser, ColourKeyLeavesHolesAndModulateTakesVertexColour) {
  KeyedTexture k;
  Canvas c;
  std::fill(c.pixels.begin(), c.pixels.end(), Rgb565(0, 0, 248));
  c.state.texture = &k.t;
  c.state.values[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
  c.Quad(0, 0, 16, 16, 0.5f, 0xFF808080);
  EXPECT_EQ(c.At(3, 3), Rgb565(128, 128, 128));  // white texel times grey
  EXPECT_EQ(c.At(12, 3), Rgb565(0, 0, 248));     // keyed: the old pixel shows
  EXPECT_EQ(c.depth[3 * 16 + 12], 1.0f);         // and no depth was written there
  EXPECT_EQ(c.At(3, 12), Rgb565(0, 128, 0));     // green texel times grey
}

TEST(Rasteriser, VertexFogMixesTowardsTheFogColourByTheSpecularAlpha) {
  struct Case {
    D3DCOLOR specular;
    std::uint16_t expected;
  } cases[] = {{0xFFFFFFFF, Rgb565(255, 0, 0)}, {0x00FFFFFF, Rgb565(0, 255, 0)}};
  for (const Case& k : cases) {
    Canvas c;
    c.state.values[D3DRENDERSTATE_FOGENABLE] = 1;
    c.state.values[D3DRENDERSTATE_FOGCOLOR] = 0x00FF00;
    c.Quad(0, 0, 16, 16, 0.5f, 0xFFFF0000, k.specular);
    EXPECT_EQ(c.At(8, 8), k.expected) << std::hex << k.specular;
  }
}

TEST(Rasteriser, WrapRepeatsTheTextureAcrossTheSeamAndClampHoldsTheEdge) {
  // A 2 x 1 texture, red then green; u runs 0..2 across 16 pixels.
  RedGreenTexture redGreen;
  const raster::Texture& t = redGreen.t;
  for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP}) {
    Canvas c;
    c.state.texture = &t;
    c.state.values[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_DECAL;
    c.state.values[D3DRENDERSTATE_TEXTUREADDRESS] = address;
    c.Quad(0, 0, 16, 16, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF, 2.0f, 1.0f);
    std::vector<std::uint16_t> row;
    for (int x : {1, 5, 9, 13}) row.push_back(c.At(x, 4));
    const std::uint16_t red = Rgb565(255, 0, 0), green = Rgb565(0, 255, 0);
    if (address == D3DTADDRESS_WRAP)
      EXPECT_EQ(row, std::vector<std::uint16_t>({red, green, red, green}));
    else
      EXPECT_EQ(row, std::vector<std::uint16_t>({red, green, green, green}));
  }
}

TEST(Rasteriser, PerspectiveCorrectTexturingFollowsRhw) {
  // Left edge near (rhw 1), right edge far (rhw 1/3): u = t / (3 - 2t) at the
  // fraction t of the width, so the texture's midpoint lies at x = 12 of 16.
  RedGreenTexture redGreen;
  const raster::Texture& t = redGreen.t;
  Canvas c;
  c.state.texture = &t;
  c.state.values[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_DECAL;
  c.state.values[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
  const float far = 1.0f / 3.0f;
  const D3DTLVERTEX a{0, 0, 0.5f, 1, ~0u, ~0u, 0, 0}, b{16, 0, 0.5f, far, ~0u, ~0u, 1, 0},
      cc{16, 16, 0.5f, far, ~0u, ~0u, 1, 1}, d{0, 16, 0.5f, 1, ~0u, ~0u, 0, 1};
  raster::DrawTriangle(c.target, c.state, a, b, cc);
  raster::DrawTriangle(c.target, c.state, a, cc, d);
  EXPECT_EQ(c.At(10, 8), Rgb565(255, 0, 0));  // affine would be green here
  EXPECT_EQ(c.At(14, 8), Rgb565(0, 255, 0));
}

TEST(Rasteriser, CounterClockwiseTrianglesAreCulledByDefaultAndLinesSkipTheirLastPixel) {
  Canvas c;
  c.state = raster::State();
  const D3DTLVERTEX a{0, 0, 0.5f, 1, 0xFFFFFFFF, ~0u, 0, 0}, b{8, 0, 0.5f, 1, 0xFFFFFFFF, ~0u, 0, 0},
      d{0, 8, 0.5f, 1, 0xFFFFFFFF, ~0u, 0, 0};
  raster::DrawTriangle(c.target, c.state, a, d, b);  // counter-clockwise on the screen
  EXPECT_EQ(c.At(1, 1), 0);
  raster::DrawTriangle(c.target, c.state, a, b, d);
  EXPECT_EQ(c.At(1, 1), 0xFFFF);
  Canvas l;
  const D3DTLVERTEX p{0, 10, 0.5f, 1, 0xFFFF0000, ~0u, 0, 0}, q{5, 10, 0.5f, 1, 0xFFFF0000, ~0u, 0, 0};
  raster::DrawLine(l.target, l.state, p, q);
  EXPECT_EQ(l.At(4, 10), Rgb565(255, 0, 0));
  EXPECT_EQ(l.At(5, 10), 0);
  raster::DrawPoint(l.target, l.state, {9.4f, 3.6f, 0.5f, 1, 0xFF00FF00, ~0u, 0, 0});
  EXPECT_EQ(l.At(9, 4), Rgb565(0, 255, 0));
}

TEST(Rasteriser, HugeOrBrokenCoordinatesDrawNothingOutsideTheTarget) {
  Canvas c;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  raster::DrawTriangle(c.target, c.state, {nan, 0, 0, 1, ~0u, ~0u, 0, 0}, {8, 0, 0, 1, ~0u, ~0u, 0, 0},
                       {0, 8, 0, 1, ~0u, ~0u, 0, 0});
  raster::DrawTriangle(c.target, c.state, {-1e5f, -1e5f, 0, 1, ~0u, ~0u, 0, 0}, {1e5f, -1e5f, 0, 1, ~0u, ~0u, 0, 0},
                       {0, 1e5f, 0, 1, ~0u, ~0u, 0, 0});
  EXPECT_EQ(c.At(8, 8), 0xFFFF);  // the big one covers the target, and only it (ASan watches)
}

TEST(Rasteriser, TextureCoordinatesBeyondAnyTexelHoldTheEdgeOrWrapToATexel) {
  // Red then green; every vertex has the same far-out u, so each pixel samples
  // u * width, which overflows to an infinity (or v / w with w vanishing).
  RedGreenTexture redGreen;
  const raster::Texture& t = redGreen.t;
  const std::uint16_t red = Rgb565(255, 0, 0), green = Rgb565(0, 255, 0);
  struct Case {
    float u, rhw;
    bool perspective;
    DWORD address, filter;
    std::uint16_t expected;  // 0: any texel of the texture
  } cases[] = {
      {3e38f, 1, false, D3DTADDRESS_CLAMP, D3DFILTER_NEAREST, green},
      {-3e38f, 1, false, D3DTADDRESS_CLAMP, D3DFILTER_NEAREST, red},
      {3e38f, 1, false, D3DTADDRESS_CLAMP, D3DFILTER_LINEAR, green},
      {-3e38f, 1, false, D3DTADDRESS_CLAMP, D3DFILTER_LINEAR, red},
      {3e38f, 1, false, D3DTADDRESS_WRAP, D3DFILTER_NEAREST, 0},
      {-3e38f, 1, false, D3DTADDRESS_WRAP, D3DFILTER_LINEAR, 0},
      {1e30f, 1e-30f, true, D3DTADDRESS_CLAMP, D3DFILTER_NEAREST, green},  // u 1e30: past any int
      {1e30f, 1e-40f, true, D3DTADDRESS_CLAMP, D3DFILTER_LINEAR, green},   // 1 / w overflows
      {1e30f, 1e-40f, true, D3DTADDRESS_WRAP, D3DFILTER_LINEAR, 0},
  };
  for (const Case& k : cases) {
    Canvas c;
    c.state.texture = &t;
    c.state.values[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_DECAL;
    c.state.values[D3DRENDERSTATE_TEXTUREADDRESS] = k.address;
    c.state.values[D3DRENDERSTATE_TEXTUREMAG] = k.filter;
    c.state.values[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = k.perspective ? 1 : 0;
    const D3DTLVERTEX a{0, 0, 0.5f, k.rhw, ~0u, ~0u, k.u, 0}, b{16, 0, 0.5f, k.rhw, ~0u, ~0u, k.u, 0},
        d{0, 16, 0.5f, k.rhw, ~0u, ~0u, k.u, 0};
    raster::DrawTriangle(c.target, c.state, a, b, d);
    const std::uint16_t p = c.At(2, 2);
    if (k.expected != 0)
      EXPECT_EQ(p, k.expected) << k.u << " " << k.address << " " << k.filter;
    else
      EXPECT_TRUE(p == red || p == green) << k.u << " " << k.address << " " << k.filter << ": " << p;
  }
}

TEST(Rasteriser, LinesFromFarOutsideDrawOnlyTheirStepsInsideTheTarget) {
  struct Case {
    float x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;  // every pixel the line writes
  } cases[] = {
      // Along row 5 from far left to far right: the whole row.
      {-9e5f, 5, 9e5f, 5, {}},
      // The diagonal through the target: (k, k) for every k.
      {-1000, -1000, 1000, 1000, {}},
      // Shallow: y is lround((x + 1000) / 200), which is 5 across the target.
      {-1000, 0, 1000, 10, {}},
      // Steep and drawn backwards: x is 3 on every row.
      {3, 9e5f, 3, -9e5f, {}},
      // Passing beside the target: nothing.
      {-1000, -50, 1000, -20, {}},
  };
  for (int x = 0; x < 16; ++x) cases[0].pixels.push_back({x, 5});
  for (int k = 0; k < 16; ++k) cases[1].pixels.push_back({k, k});
  for (int x = 0; x < 16; ++x) cases[2].pixels.push_back({x, 5});
  for (int y = 0; y < 16; ++y) cases[3].pixels.push_back({3, y});
  for (const Case& k : cases) {
    Canvas c;
    c.state.values[D3DRENDERSTATE_ZENABLE] = 0;
    raster::DrawLine(c.target, c.state, {k.x0, k.y0, 0.5f, 1, 0xFFFFFFFF, ~0u, 0, 0},
                     {k.x1, k.y1, 0.5f, 1, 0xFFFFFFFF, ~0u, 0, 0});
    std::vector<std::pair<int, int>> drawn;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (c.At(x, y) != 0) drawn.push_back({x, y});
    auto expected = k.pixels;
    std::sort(expected.begin(), expected.end(),
              [](auto p, auto q) { return std::pair(p.second, p.first) < std::pair(q.second, q.first); });
    EXPECT_EQ(drawn, expected) << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
  }
}

// Execute buffers built by hand: vertices first, then instructions.
struct BufferWriter {
  std::vector<std::uint8_t> bytes;
  template <typename T>
  void Put(const T& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
  }
  void Op(BYTE opcode, BYTE size, WORD count) { Put(D3DINSTRUCTION{opcode, size, count}); }
  void State(DWORD type, DWORD value) { Put(D3DSTATE{type, value}); }
  // A TRIANGLE instruction whose first item is the triangle 0, 1, 2.
  void Triangle012(BYTE size = sizeof(D3DTRIANGLE), WORD count = 1) {
    Op(D3DOP_TRIANGLE, size, count);
    Put(D3DTRIANGLE{0, 1, 2, 0});
  }
  void Exit() { Op(D3DOP_EXIT, 0, 0); }
  void Copy(WORD start, DWORD count) {
    Op(D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
    Put(D3DPROCESSVERTICES{D3DPROCESSVERTICES_COPY, start, start, count, 0});
  }
};

class ExecuteBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    os::Options o;
    o.headless = true;
    std::string why;
    ASSERT_TRUE(os::Start(o, &why)) << why;
    os::headless::Reset();
    ASSERT_TRUE(scene.Open(16, 16, true));
  }
  void TearDown() override {
    scene.Close();
    os::Stop();
  }

  // A buffer with three vertices of a white triangle over the top left
  // corner (clockwise on the screen), then `instructions`.
  static BufferWriter Triangle() {
    BufferWriter w;
    w.Put(D3DTLVERTEX{0, 0, 0.5f, 1, 0xFFFFFFFF, ~0u, 0, 0});
    w.Put(D3DTLVERTEX{12, 0, 0.5f, 1, 0xFFFFFFFF, ~0u, 0, 0});
    w.Put(D3DTLVERTEX{0, 12, 0.5f, 1, 0xFFFFFFFF, ~0u, 0, 0});
    return w;
  }
  static D3DEXECUTEDATA Data(DWORD vertices, std::size_t instructionOffset, std::size_t length) {
    D3DEXECUTEDATA d{};
    d.dwSize = sizeof d;
    d.dwVertexCount = vertices;
    d.dwInstructionOffset = static_cast<DWORD>(instructionOffset);
    d.dwInstructionLength = static_cast<DWORD>(length);
    return d;
  }

  Device3DScene scene;
};

TEST_F(ExecuteBuffer, MalformedStreamsStopWithAnErrorAndDrawNothingAfterTheFault) {
  constexpr std::size_t kVertexBytes = 3 * sizeof(D3DTLVERTEX);
  struct Case {
    const char* what;
    // Writes instructions after the vertices; may change the execute data.
    void (*build)(BufferWriter&, D3DEXECUTEDATA&);
    HRESULT result;
    bool drawn;
  } cases[] = {
      {"a well-formed triangle",
       [](BufferWriter& w, D3DEXECUTEDATA&) {
         w.Copy(0, 3);
         w.Triangle012();
         w.Exit();
       },
       D3D_OK, true},
      {"vertices said to lie past the buffer's end",
       [](BufferWriter&, D3DEXECUTEDATA& d) { d.dwVertexOffset = 0xFFFFFFF0u; }, dd::DDERR_INVALIDPARAMS, false},
      {"instructions said to run past the buffer's end",
       [](BufferWriter&, D3DEXECUTEDATA& d) { d.dwInstructionLength = 0xFFFFFFFFu; }, dd::DDERR_INVALIDPARAMS, false},
      {"a count whose data runs past the stream",
       [](BufferWriter& w, D3DEXECUTEDATA&) {
         w.Copy(0, 3);
         w.Triangle012(sizeof(D3DTRIANGLE), 60000);
         w.Exit();
       },
       dd::DDERR_INVALIDPARAMS, false},
      {"items smaller than their structure",
       [](BufferWriter& w, D3DEXECUTEDATA&) {
         w.Copy(0, 3);
         w.Triangle012(2, 4);
         w.Exit();
       },
       dd::DDERR_INVALIDPARAMS, false},
      {"an unknown opcode before the triangle",
       [](BufferWriter& w, D3DEXECUTEDATA&) {
         w.Copy(0, 3);
         w.Op(200, 0, 0);
         w.Triangle012();
         w.Exit();
       },
       dd::DDERR_INVALIDPARAMS, false},
      {"no EXIT: the triangle is drawn, the end is an error",
       [](BufferWriter& w, D3DEXECUTEDATA&) {
         w.Copy(0, 3);
         w.Triangle012();
       },
       dd::DDERR_INVALIDPARAMS, true},
      {"a copy of vertices beyond the execute data's count",
       [](BufferWriter& w, D3DEXECUTEDATA&) {
         w.Copy(1, 3);
         w.Triangle012();
         w.Exit();
       },
       dd::DDERR_INVALIDPARAMS, false},
      {"vertex indices past the copied vertices, states past the table",
       [](BufferWriter& w, D3DEXECUTEDATA&) {
         w.Copy(0, 3);
         w.Op(D3DOP_STATERENDER, sizeof(D3DSTATE), 2);
         w.State(0xFFFFFFFFu, 1);
         w.State(kRenderStateCount, 1);
         w.Op(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 2);
         w.Put(D3DTRIANGLE{0, 1, 65535, 0});
         w.Put(D3DTRIANGLE{3, 1, 2, 0});
         w.Op(D3DOP_LINE, sizeof(D3DLINE), 1);
         w.Put(D3DLINE{0, 9});
         w.Exit();
       },
       D3D_OK, false},
  };
  for (const Case& k : cases) {
    scene.Close();  // a fresh device: no vertices left from the case before
    ASSERT_TRUE(scene.Open(16, 16, true)) << k.what;
    BufferWriter w = Triangle();
    D3DEXECUTEDATA d = Data(3, kVertexBytes, 0);
    const std::size_t before = w.bytes.size();
    k.build(w, d);
    if (d.dwInstructionLength == 0) d.dwInstructionLength = static_cast<DWORD>(w.bytes.size() - before);
    EXPECT_EQ(scene.Execute(w.bytes, d), k.result) << k.what;
    EXPECT_EQ(scene.Pixel(2, 2) != 0, k.drawn) << k.what;
  }
}

TEST_F(ExecuteBuffer, APointRunReachingPastTheVerticesDrawsTheCopiedOnes) {
  // Three copied vertices; a run of 65535 points from the second one, many
  // times over: the copied two are drawn, the rest is not walked.
  BufferWriter w = Triangle();
  const std::size_t start = w.bytes.size();
  w.Copy(0, 3);
  w.Op(D3DOP_POINT, sizeof(D3DPOINT), 4096);
  for (int i = 0; i < 4096; ++i) w.Put(D3DPOINT{65535, 1});
  w.Exit();
  EXPECT_EQ(scene.Execute(w.bytes, Data(3, start, w.bytes.size() - start)), D3D_OK);
  EXPECT_EQ(scene.Pixel(0, 0), 0);  // vertex 0 is before the run
  EXPECT_EQ(scene.Pixel(12, 0), 0xFFFF);
  EXPECT_EQ(scene.Pixel(0, 12), 0xFFFF);
}

TEST_F(ExecuteBuffer, AReleasedTexturesHandleDrawsUntextured) {
  // Texture 1 is keyed on index 0, which its texel (0, 0) holds: every pixel
  // samples it (u = v = 0), so the triangle is all holes. Once the texture is
  // released its handle names nothing, and the same buffer draws untextured.
  BufferWriter w = Triangle();
  const std::size_t start = w.bytes.size();
  w.Op(D3DOP_STATERENDER, sizeof(D3DSTATE), 2);
  w.State(D3DRENDERSTATE_TEXTUREHANDLE, scene.handles[0]);
  w.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
  w.Copy(0, 3);
  w.Triangle012();
  w.Exit();
  EXPECT_EQ(scene.Execute(w.bytes, Data(3, start, w.bytes.size() - start)), D3D_OK);
  EXPECT_EQ(scene.Pixel(2, 2), 0);
  scene.DropTexture(scene.handles[0]);
  EXPECT_EQ(scene.Execute(w.bytes, Data(3, start, w.bytes.size() - start)), D3D_OK);
  EXPECT_EQ(scene.Pixel(2, 2), 0xFFFF);
}

}  // namespace
