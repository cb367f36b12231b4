// The device's rasteriser, checked by pixel on small scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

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

// ---------------------------------------------------------------------------
// The batch (bands, threads, wide row loops) against the reference.

// A target of a size that is no multiple of a band or a lane, with a depth
// buffer, and textures in every format a texture surface has: palettised with
// alpha in its palette, 1:5:5:5, 4:4:4:4, 5:5:5 and 5:6:5, of sizes that are
// and are not powers of two.
struct Frame {
  static constexpr int kWidth = 75, kHeight = 53;
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kWidth * kHeight);
  std::vector<float> depth = std::vector<float>(kWidth * kHeight);
  raster::Target target;

  explicit Frame(bool withDepth = true) {
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
    for (std::size_t i = 0; i < depth.size(); ++i) depth[i] = static_cast<float>(i % 97) / 96.0f;
    target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    target.pitch = kWidth * 2;
    target.width = kWidth;
    target.height = kHeight;
    target.format = {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
    target.depth = withDepth ? depth.data() : nullptr;
    target.clipRight = kWidth;
    target.clipBottom = kHeight;
  }
  bool operator==(const Frame& o) const {
    return pixels == o.pixels && std::memcmp(depth.data(), o.depth.data(), depth.size() * sizeof(float)) == 0;
  }
};

struct TextureSet {
  std::vector<std::vector<std::uint8_t>> texels;
  std::vector<raster::Texture> textures;

  TextureSet() {
    const dd::DDPIXELFORMAT formats[] = {
        {sizeof(dd::DDPIXELFORMAT), dd::DDPF_PALETTEINDEXED8 | dd::DDPF_RGB, 8, 0, 0, 0, 0},
        {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB | dd::DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
        {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB | dd::DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0},
        {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
    };
    const int sizes[][2] = {{8, 8}, {16, 4}, {5, 3}, {1, 1}, {7, 16}};
    std::mt19937 random(7);
    textures.resize(std::size(formats) * std::size(sizes) * 2);
    texels.resize(textures.size());
    std::size_t n = 0;
    for (const auto& f : formats)
      for (const auto& size : sizes)
        for (bool keyed : {false, true}) {
          raster::Texture& t = textures[n];
          t.width = size[0];
          t.height = size[1];
          t.format = f;
          t.bits = static_cast<int>(f.dwRGBBitCount);
          t.pitch = t.width * t.bits / 8 + 2;  // rows with a gap after them
          texels[n].resize(static_cast<std::size_t>(t.pitch) * static_cast<std::size_t>(t.height));
          for (auto& b : texels[n]) b = static_cast<std::uint8_t>(random());
          t.texels = texels[n].data();
          for (auto& p : t.palette) p = static_cast<std::uint32_t>(random());
          t.keyed = keyed;
          t.keyLow = t.bits == 8 ? 0x10 : 0x1000;
          t.keyHigh = t.bits == 8 ? 0x60 : 0x5000;
          ++n;
        }
  }
};

// A random state: every blend, filter, address, fog, shade, depth and cull mode,
// values no state names among them.
raster::State RandomState(std::mt19937& random, const TextureSet& set) {
  auto pick = [&](std::initializer_list<DWORD> options) { return options.begin()[random() % options.size()]; };
  raster::State s;
  s.texture = random() % 4 == 0 ? nullptr : &set.textures[random() % set.textures.size()];
  s.values[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = random() % 2;
  s.values[D3DRENDERSTATE_TEXTUREADDRESS] = pick({D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_MIRROR});
  s.values[D3DRENDERSTATE_TEXTUREMAG] = pick({D3DFILTER_NEAREST, D3DFILTER_LINEAR, D3DFILTER_MIPLINEAR});
  s.values[D3DRENDERSTATE_TEXTUREMAPBLEND] =
      pick({D3DTBLEND_DECAL, D3DTBLEND_MODULATE, D3DTBLEND_DECALALPHA, D3DTBLEND_MODULATEALPHA, D3DTBLEND_COPY, 9});
  s.values[D3DRENDERSTATE_SHADEMODE] = pick({D3DSHADE_FLAT, D3DSHADE_GOURAUD});
  s.values[D3DRENDERSTATE_ZENABLE] = random() % 4 != 0;
  s.values[D3DRENDERSTATE_ZWRITEENABLE] = random() % 3 != 0;
  s.values[D3DRENDERSTATE_ZFUNC] = 1 + random() % 9;
  s.values[D3DRENDERSTATE_CULLMODE] = pick({D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW});
  s.values[D3DRENDERSTATE_FOGENABLE] = random() % 2;
  s.values[D3DRENDERSTATE_FOGCOLOR] = static_cast<DWORD>(random());
  s.values[D3DRENDERSTATE_BLENDENABLE] = random() % 2;
  s.values[D3DRENDERSTATE_SRCBLEND] = 1 + random() % 11;
  s.values[D3DRENDERSTATE_DESTBLEND] = 1 + random() % 11;
  return s;
}

// Triangles of every size from a pixel to far past the target, some with an
// edge on a band's border or a corner on a pixel centre, some degenerate.
D3DTLVERTEX RandomVertex(std::mt19937& random, float cx, float cy, float size) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  D3DTLVERTEX v{};
  v.sx = cx + unit(random) * size;
  v.sy = cy + unit(random) * size;
  if (random() % 4 == 0) v.sx = std::round(v.sx), v.sy = std::round(v.sy);
  if (random() % 8 == 0) v.sy = 16.0f * static_cast<float>(random() % 4);  // on a band border
  v.sz = unit(random) * 0.6f + 0.5f;
  v.rhw = random() % 10 == 0 ? unit(random) : 0.05f + (unit(random) + 1.0f);
  v.color = static_cast<D3DCOLOR>(random());
  v.specular = static_cast<D3DCOLOR>(random());
  v.tu = unit(random) * 3.0f;
  v.tv = unit(random) * 3.0f;
  return v;
}

struct Primitive {
  raster::State state;
  D3DTLVERTEX v[3];
  int kind;  // 0 triangle, 1 line, 2 point
};

std::vector<Primitive> RandomScene(std::mt19937& random, const TextureSet& set, int count) {
  std::vector<Primitive> list;
  raster::State state = RandomState(random, set);
  const float sizes[] = {1.5f, 4, 12, 40, 300};
  for (int i = 0; i < count; ++i) {
    if (random() % 6 == 0) state = RandomState(random, set);
    Primitive p{state, {}, random() % 40 == 0 ? static_cast<int>(1 + random() % 2) : 0};
    const float size = sizes[random() % std::size(sizes)];
    const float cx = static_cast<float>(random() % (Frame::kWidth + 20)) - 10.0f;
    const float cy = static_cast<float>(random() % (Frame::kHeight + 20)) - 10.0f;
    for (D3DTLVERTEX& v : p.v) v = RandomVertex(random, cx, cy, size);
    switch (random() % 12) {
      case 0:
        p.v[2] = p.v[1];  // two vertices in one place
        break;
      case 1:  // three on a line
        p.v[2].sx = 2 * p.v[1].sx - p.v[0].sx;
        p.v[2].sy = 2 * p.v[1].sy - p.v[0].sy;
        break;
      case 2:
        p.state.values[D3DRENDERSTATE_FILLMODE] = random() % 2 ? D3DFILL_POINT : D3DFILL_WIREFRAME;
        break;
      default:
        break;
    }
    list.push_back(p);
  }
  return list;
}

void DrawReference(Frame& f, const std::vector<Primitive>& list) {
  for (const Primitive& p : list) {
    if (p.kind == 0) raster::DrawTriangle(f.target, p.state, p.v[0], p.v[1], p.v[2]);
    if (p.kind == 1) raster::DrawLine(f.target, p.state, p.v[0], p.v[1]);
    if (p.kind == 2) raster::DrawPoint(f.target, p.state, p.v[0]);
  }
}

void DrawBatch(Frame& f, const std::vector<Primitive>& list, raster::Path path, int threads) {
  raster::Batch batch(threads);
  batch.SetPath(path);
  batch.Begin(f.target);
  for (const Primitive& p : list) {
    if (p.kind == 0) batch.Triangle(p.state, p.v[0], p.v[1], p.v[2]);
    if (p.kind == 1) batch.Line(p.state, p.v[0], p.v[1]);
    if (p.kind == 2) batch.Point(p.state, p.v[0]);
  }
  batch.Flush();
}

// The first pixel where two frames differ, for the failure message.
std::string FirstDifference(const Frame& a, const Frame& b) {
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i] || std::memcmp(&a.depth[i], &b.depth[i], sizeof(float)) != 0)
      return "pixel (" + std::to_string(i % Frame::kWidth) + ", " + std::to_string(i / Frame::kWidth) +
             "): " + std::to_string(a.pixels[i]) + " / " + std::to_string(b.pixels[i]);
  return "none";
}

TEST(RasteriserBatch, EveryPathAndThreadCountDrawsTheReferencesFrame) {
  const TextureSet set;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    const std::vector<Primitive> list = RandomScene(random, set, 150);
    const bool withDepth = seed % 5 != 0;
    Frame reference(withDepth);
    if (seed % 3 == 0) {  // a clip rectangle inside the target
      reference.target.clipLeft = 3, reference.target.clipTop = 5;
      reference.target.clipRight = 61, reference.target.clipBottom = 33;
    }
    const raster::Target clip = reference.target;
    DrawReference(reference, list);
    for (raster::Path path : {raster::Path::kReference, raster::Path::kSse2, raster::Path::kAvx2})
      for (int threads : {1, 2, 8}) {
        Frame f(withDepth);
        f.target.clipLeft = clip.clipLeft, f.target.clipTop = clip.clipTop;
        f.target.clipRight = clip.clipRight, f.target.clipBottom = clip.clipBottom;
        DrawBatch(f, list, path, threads);
        EXPECT_TRUE(f == reference) << "seed " << seed << ", path " << static_cast<int>(path) << ", " << threads
                                    << " threads: first difference at " << FirstDifference(f, reference);
      }
  }
}

// The wide loops take 5:6:5 and 5:5:5 targets with constant shifts and any
// other layout channel by channel: each against the reference.
TEST(RasteriserBatch, EveryTargetLayoutDrawsTheReferencesFrame) {
  const TextureSet set;
  const dd::DDPIXELFORMAT layouts[] = {
      {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
      {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0},
      {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0x0F00, 0x00F0, 0x000F, 0},
      {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0x001F, 0x07E0, 0xF800, 0},
  };
  for (const auto& layout : layouts)
    for (unsigned seed = 1; seed <= 8; ++seed) {
      std::mt19937 random(seed * 31);
      const std::vector<Primitive> list = RandomScene(random, set, 150);
      Frame reference;
      reference.target.format = layout;
      DrawReference(reference, list);
      for (raster::Path path : {raster::Path::kSse2, raster::Path::kAvx2}) {
        Frame f;
        f.target.format = layout;
        DrawBatch(f, list, path, 1);
        EXPECT_TRUE(f == reference) << "red mask " << layout.dwRBitMask << ", seed " << seed << ", path "
                                    << static_cast<int>(path) << ": " << FirstDifference(f, reference);
      }
    }
}

// A batch of many triangles (nothing in it that flushes) is set up by the
// pool's threads in runs and binned afterwards: it must still be the frame of
// the triangles drawn one after another, culled and degenerate ones included.
TEST(RasteriserBatch, ALargeBatchSetUpByThePoolDrawsTheReferencesFrame) {
  const TextureSet set;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed * 101);
    std::vector<Primitive> list = RandomScene(random, set, 700 + 37 * static_cast<int>(seed));
    for (Primitive& p : list) {
      p.kind = 0;
      p.state.values[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    }
    Frame reference;
    DrawReference(reference, list);
    for (int threads : {2, 8}) {
      Frame f;
      DrawBatch(f, list, raster::Path::kFastest, threads);
      EXPECT_TRUE(f == reference) << "seed " << seed << ", " << threads << " threads: first difference at "
                                  << FirstDifference(f, reference);
    }
  }
}

TEST(RasteriserBatch, RowsEndingOnEveryLaneAndBandBorderMatchTheReference) {
  // Right triangles whose rows end at every x from 0 to 20 and whose rows
  // start on and around a band's border, each mode at each end of a row.
  const TextureSet set;
  for (DWORD filter : {D3DFILTER_NEAREST, D3DFILTER_LINEAR})
    for (DWORD blend : {D3DTBLEND_DECAL, D3DTBLEND_MODULATE, D3DTBLEND_DECALALPHA, D3DTBLEND_MODULATEALPHA}) {
      std::vector<Primitive> list;
      raster::State s;
      s.values[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
      s.values[D3DRENDERSTATE_ZENABLE] = 1;
      s.values[D3DRENDERSTATE_ZFUNC] = D3DCMP_ALWAYS;
      s.values[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
      s.values[D3DRENDERSTATE_TEXTUREMAG] = filter;
      s.values[D3DRENDERSTATE_TEXTUREMAPBLEND] = blend;
      s.values[D3DRENDERSTATE_BLENDENABLE] = 1;
      s.values[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_SRCALPHA;
      s.values[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_INVSRCALPHA;
      s.values[D3DRENDERSTATE_FOGENABLE] = 1;
      s.values[D3DRENDERSTATE_FOGCOLOR] = 0x405060;
      s.texture = &set.textures[3];  // 8-bit, keyed
      for (int end = 0; end <= 20; ++end) {
        const float top = 12.0f + static_cast<float>(end % 6), x = static_cast<float>(end);
        list.push_back({s,
                        {{x - 9.5f, top, 0.2f, 1.0f, 0x80FF4020, 0x20000000, 0, 0},
                         {x + 0.5f, top, 0.7f, 0.25f, 0xFF20FF40, 0xFF000000, 2, 0},
                         {x + 0.5f, top + 9, 0.4f, 0.5f, 0x402040FF, 0x80000000, 2, 2}},
                        0});
      }
      Frame reference;
      DrawReference(reference, list);
      for (raster::Path path : {raster::Path::kSse2, raster::Path::kAvx2}) {
        Frame f;
        DrawBatch(f, list, path, 1);
        EXPECT_TRUE(f == reference) << "filter " << filter << ", blend " << blend << ", path " << static_cast<int>(path)
                                    << ": " << FirstDifference(f, reference);
      }
    }
}

// The wide loops have row loops built for the states drawn most (untextured
// or a bilinear 1:5:5:5 texture; modulated, modulated with alpha or decal with
// alpha; fog on and off; opaque or blended by source alpha; depth tested
// less-or-equal and written) and a loop reading the state for the rest. Each
// of those states, and the neighbours that differ from one in a single
// setting (and so take another loop), against the reference.
TEST(RasteriserBatch, EveryStateALoopIsBuiltForAndItsNeighboursMatchTheReference) {
  const TextureSet set;
  // 1:5:5:5 at 8 x 8, 16 x 4 and 5 x 3 (wrapped by a division), 1:5:5:5 keyed, 4:4:4:4.
  const raster::Texture* textures[] = {nullptr,           &set.textures[10], &set.textures[12],
                                       &set.textures[14], &set.textures[11], &set.textures[20]};
  struct Blend {
    DWORD on, src, dest;
  };
  const Blend blends[] = {{0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                          {1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                          {1, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                          {1, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA}};
  struct DepthMode {
    DWORD on, func, write;
  };
  const DepthMode depths[] = {
      {1, D3DCMP_LESSEQUAL, 1}, {1, D3DCMP_LESSEQUAL, 0}, {1, D3DCMP_LESS, 1}, {0, D3DCMP_LESSEQUAL, 1}};
  std::mt19937 random(23);
  int states = 0;
  for (const raster::Texture* texture : textures)
    for (DWORD filter : {D3DFILTER_MIPLINEAR, D3DFILTER_NEAREST})
      for (DWORD map : {D3DTBLEND_MODULATE, D3DTBLEND_MODULATEALPHA, D3DTBLEND_DECALALPHA, D3DTBLEND_DECAL})
        for (DWORD fog : {0, 1})
          for (const Blend& blend : blends)
            for (const DepthMode& depth : depths)
              for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP}) {
                if (texture == nullptr &&
                    (filter != D3DFILTER_MIPLINEAR || map != D3DTBLEND_MODULATE || address != D3DTADDRESS_WRAP))
                  continue;  // untextured: none of these is read
                raster::State s;
                s.texture = texture;
                s.values[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
                s.values[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = random() % 2;
                s.values[D3DRENDERSTATE_TEXTUREMAG] = filter;
                s.values[D3DRENDERSTATE_TEXTUREMAPBLEND] = map;
                s.values[D3DRENDERSTATE_TEXTUREADDRESS] = address;
                s.values[D3DRENDERSTATE_FOGENABLE] = fog;
                s.values[D3DRENDERSTATE_FOGCOLOR] = static_cast<DWORD>(random());
                s.values[D3DRENDERSTATE_BLENDENABLE] = blend.on;
                s.values[D3DRENDERSTATE_SRCBLEND] = blend.src;
                s.values[D3DRENDERSTATE_DESTBLEND] = blend.dest;
                s.values[D3DRENDERSTATE_ZENABLE] = depth.on;
                s.values[D3DRENDERSTATE_ZFUNC] = depth.func;
                s.values[D3DRENDERSTATE_ZWRITEENABLE] = depth.write;
                std::vector<Primitive> list;
                const float sizes[] = {1.5f, 4, 12, 40};
                for (int i = 0; i < 12; ++i) {
                  Primitive p{s, {}, 0};
                  const float size = sizes[random() % std::size(sizes)];
                  const float cx = static_cast<float>(random() % Frame::kWidth);
                  const float cy = static_cast<float>(random() % Frame::kHeight);
                  for (D3DTLVERTEX& v : p.v) v = RandomVertex(random, cx, cy, size);
                  list.push_back(p);
                }
                Frame reference;
                DrawReference(reference, list);
                for (raster::Path path : {raster::Path::kSse2, raster::Path::kAvx2}) {
                  Frame f;
                  DrawBatch(f, list, path, 1);
                  ASSERT_TRUE(f == reference)
                      << "texture " << (texture != nullptr ? texture - set.textures.data() : -1) << ", filter "
                      << filter << ", map " << map << ", fog " << fog << ", blend " << blend.on << " " << blend.src
                      << " " << blend.dest << ", depth " << depth.on << " " << depth.func << " " << depth.write
                      << ", address " << address << ", path " << static_cast<int>(path) << ": "
                      << FirstDifference(f, reference);
                }
                ++states;
              }
  EXPECT_GT(states, 1000);
}

// The wide loops filter a texture without keys from its first product on and
// truncate where the reference clamps: this holds at the channels' ends
// (texels of all ones, of all zeros, and the two side by side) and on texel
// centres and edges (fractions of 0 and a half), where the sums are closest
// to 255.5 or a weight is 0. Rows of one texel a pixel and of half a texel,
// long enough for many blocks, in every texture blend, with and without fog
// and blending, wrapped and clamped.
TEST(RasteriserBatch, BilinearTexelsAtTheChannelsEndsAndOnTexelCentresMatchTheReference) {
  struct Pattern {
    int width, height;
    std::uint16_t a, b;  // texel (x, y) is a where x + y is even, else b
    bool argb1555;
  };
  const Pattern patterns[] = {{8, 8, 0xFFFF, 0xFFFF, true},  {8, 8, 0x8000, 0x8000, true},
                              {8, 8, 0xFFFF, 0x0000, true},  {5, 3, 0xFFFF, 0x8000, true},
                              {4, 4, 0xFFFF, 0xFFFF, false}, {4, 4, 0xFFFF, 0x0000, false}};
  for (const Pattern& pattern : patterns) {
    std::vector<std::uint16_t> texels(static_cast<std::size_t>(pattern.width * pattern.height));
    for (int y = 0; y < pattern.height; ++y)
      for (int x = 0; x < pattern.width; ++x)
        texels[static_cast<std::size_t>(y * pattern.width + x)] = (x + y) % 2 == 0 ? pattern.a : pattern.b;
    raster::Texture texture;
    texture.width = pattern.width;
    texture.height = pattern.height;
    texture.bits = 16;
    texture.pitch = pattern.width * 2;
    texture.texels = reinterpret_cast<const std::uint8_t*>(texels.data());
    texture.format = pattern.argb1555
                         ? dd::DDPIXELFORMAT{sizeof(dd::DDPIXELFORMAT),
                                             dd::DDPF_RGB | dd::DDPF_ALPHAPIXELS,
                                             16,
                                             0x7C00,
                                             0x03E0,
                                             0x001F,
                                             0x8000}
                         : dd::DDPIXELFORMAT{sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
    for (DWORD map : {D3DTBLEND_MODULATE, D3DTBLEND_MODULATEALPHA, D3DTBLEND_DECALALPHA, D3DTBLEND_DECAL})
      for (int fogAndBlend = 0; fogAndBlend < 4; ++fogAndBlend)
        for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP}) {
          raster::State s;
          s.texture = &texture;
          s.values[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
          s.values[D3DRENDERSTATE_ZENABLE] = 1;
          s.values[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_MIPLINEAR;
          s.values[D3DRENDERSTATE_TEXTUREMAPBLEND] = map;
          s.values[D3DRENDERSTATE_TEXTUREADDRESS] = address;
          s.values[D3DRENDERSTATE_FOGENABLE] = fogAndBlend & 1;
          s.values[D3DRENDERSTATE_FOGCOLOR] = 0xFF8000;
          s.values[D3DRENDERSTATE_BLENDENABLE] = (fogAndBlend & 2) != 0;
          s.values[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_SRCALPHA;
          s.values[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_INVSRCALPHA;
          std::vector<Primitive> list;
          const float offsets[] = {0.5f, 0.0f, 0.25f};  // a texel's centre, its edge, between
          for (int i = 0; i < 6; ++i) {
            // u and v step by a texel a pixel (i < 3) or by half a texel.
            const float leg = 40.0f, texelsAPixel = i < 3 ? 1.0f : 0.5f, offset = offsets[i % 3];
            const float x = 2.0f + static_cast<float>(i % 3) * 11.0f, y = static_cast<float>(i / 3) * 12.0f;
            const float u0 = offset / static_cast<float>(pattern.width);
            const float v0 = offset / static_cast<float>(pattern.height);
            const float u1 = u0 + leg * texelsAPixel / static_cast<float>(pattern.width);
            const float v1 = v0 + leg * texelsAPixel / static_cast<float>(pattern.height);
            const D3DCOLOR white = 0xFFFFFFFF, fogged = 0x80FFFFFF;
            list.push_back({s,
                            {{x, y, 0.5f, 1.0f, i % 2 == 0 ? white : 0xC0FF80FF, fogged, u0, v0},
                             {x + leg, y, 0.5f, 1.0f, white, white, u1, v0},
                             {x, y + leg, 0.5f, 1.0f, white, fogged, u0, v1}},
                            0});
          }
          Frame reference;
          DrawReference(reference, list);
          for (raster::Path path : {raster::Path::kSse2, raster::Path::kAvx2}) {
            Frame f;
            DrawBatch(f, list, path, 1);
            ASSERT_TRUE(f == reference) << pattern.width << " x " << pattern.height << " texels " << pattern.a << " / "
                                        << pattern.b << ", map " << map << ", fog and blend " << fogAndBlend
                                        << ", address " << address << ", path " << static_cast<int>(path) << ": "
                                        << FirstDifference(f, reference);
          }
        }
  }
}

// The wide loops may read a texel as the word of four bytes around it. Here
// the texels of each texture start right after, or end right before, a page
// that cannot be read, so a read outside them stops the test; the frames must
// still be the reference's. Tight rows (no gap after them), 8 and 16 bits,
// sizes down to fewer than four bytes.
TEST(RasteriserBatch, TexelsAgainstUnreadableMemoryAreReadWithinThem) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* mapped = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* base = static_cast<std::uint8_t*>(mapped);
  ASSERT_EQ(mprotect(base, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(base + 2 * page, page, PROT_NONE), 0);
  std::uint8_t* const first = base + page;  // readable: first .. first + page
  std::mt19937 random(11);
  for (std::size_t i = 0; i < page; ++i) first[i] = static_cast<std::uint8_t>(random());

  TextureSet set;
  set.textures.clear();
  const dd::DDPIXELFORMAT formats[] = {
      {sizeof(dd::DDPIXELFORMAT), dd::DDPF_PALETTEINDEXED8 | dd::DDPF_RGB, 8, 0, 0, 0, 0},
      {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB | dd::DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
      {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
  };
  const int sizes[][2] = {{1, 1}, {2, 1}, {3, 1}, {1, 3}, {5, 3}, {8, 8}, {16, 4}};
  for (const auto& f : formats)
    for (const auto& size : sizes)
      for (bool atEnd : {false, true}) {
        raster::Texture t;
        t.width = size[0];
        t.height = size[1];
        t.format = f;
        t.bits = static_cast<int>(f.dwRGBBitCount);
        t.pitch = t.width * t.bits / 8;
        const std::size_t bytes = static_cast<std::size_t>(t.pitch) * static_cast<std::size_t>(t.height);
        t.texels = atEnd ? first + page - bytes : first;
        for (auto& p : t.palette) p = static_cast<std::uint32_t>(random());
        t.keyed = random() % 2 == 0;
        t.keyLow = t.bits == 8 ? 0x10 : 0x1000;
        t.keyHigh = t.bits == 8 ? 0x60 : 0x5000;
        set.textures.push_back(t);
      }
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 scene(seed);
    std::vector<Primitive> list = RandomScene(scene, set, 150);
    for (Primitive& p : list)  // every triangle textured
      if (p.state.texture == nullptr) p.state.texture = &set.textures[seed % set.textures.size()];
    Frame reference;
    DrawReference(reference, list);
    for (raster::Path path : {raster::Path::kSse2, raster::Path::kAvx2}) {
      Frame f;
      DrawBatch(f, list, path, 1);
      EXPECT_TRUE(f == reference) << "seed " << seed << ", path " << static_cast<int>(path) << ": "
                                  << FirstDifference(f, reference);
    }
  }
  munmap(mapped, 3 * page);
}

TEST(RasteriserBatch, ThreadsComeFromTheEnvironmentOrTheCores) {
  const char* saved = std::getenv("SKYDUEL_RASTER_THREADS");
  const std::string keep = saved != nullptr ? saved : "";
  setenv("SKYDUEL_RASTER_THREADS", "3", 1);
  EXPECT_EQ(raster::DefaultThreads(), 3);
  EXPECT_EQ(raster::Batch().Threads(), 3);
  EXPECT_EQ(raster::Batch(5).Threads(), 5);
  const int cores = static_cast<int>(std::max(1u, std::min(std::thread::hardware_concurrency(), 64u)));
  for (const char* bad : {"0", "-2", "x", "9999", ""}) {
    setenv("SKYDUEL_RASTER_THREADS", bad, 1);
    EXPECT_EQ(raster::DefaultThreads(), cores) << bad << ": one per core unless a good count is asked for";
  }
  unsetenv("SKYDUEL_RASTER_THREADS");
  EXPECT_EQ(raster::DefaultThreads(), cores);
  if (saved != nullptr)
    setenv("SKYDUEL_RASTER_THREADS", keep.c_str(), 1);
  else
    unsetenv("SKYDUEL_RASTER_THREADS");
}

}  // namespace
