// The device's rasteriser, checked by pixel on small scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/device3d.h"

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
  std::uint8_t texels[2] = {1, 2};
  raster::Texture t;
  t.width = 2;
  t.height = 1;
  t.bits = 8;
  t.pitch = 2;
  t.texels = texels;
  t.palette[1] = 0xFFFF0000;
  t.palette[2] = 0xFF00FF00;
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
  std::uint8_t texels[2] = {1, 2};
  raster::Texture t;
  t.width = 2;
  t.height = 1;
  t.bits = 8;
  t.pitch = 2;
  t.texels = texels;
  t.palette[1] = 0xFFFF0000;
  t.palette[2] = 0xFF00FF00;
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

}  // namespace
