// The landscape level textures (built from a small source of tiles, rebuilt
// and copied as the eye moves, the eye exchange) and the terrain grids (their
// triangles, the split at the fog start, the texture coordinates and colours).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "geom3d/transform.h"
#include "render3dfixture.h"

namespace {

using namespace d3d;

// The tile source: each tile's texel (ty, tx) tells the tile apart and its
// place in it; blocks named in `missing` (by world position) are missing.
struct Tiles {
  static std::vector<std::tuple<std::int32_t, std::int32_t, int>>& Calls() {
    static std::vector<std::tuple<std::int32_t, std::int32_t, int>> calls;
    return calls;
  }
  static std::set<std::pair<std::int32_t, std::int32_t>>& Missing() {
    static std::set<std::pair<std::int32_t, std::int32_t>> missing;
    return missing;
  }
  static int& Uniform() {  // >= 0: every texel has this index
    static int uniform = -1;
    return uniform;
  }
  static std::uint8_t Texel(std::int32_t x, std::int32_t z, int ty, int tx) {
    return static_cast<std::uint8_t>(((x >> 5) * 3 + (z >> 5) * 5 + ty * 7 + tx) & 0xFF);
  }
  static bool BlockMissing(std::int32_t x, std::int32_t z) { return Missing().count({x, z}) != 0; }
  static const std::uint8_t* GetTile(std::int32_t x, std::int32_t z, int level) {
    static std::uint8_t tile[2 + 32 * 32];
    Calls().emplace_back(x, z, level);
    tile[0] = 0;
    tile[1] = 0x55;
    for (int ty = 0; ty < 32; ++ty)
      for (int tx = 0; tx < 32; ++tx)
        tile[2 + ty * 32 + tx] = Uniform() >= 0 ? static_cast<std::uint8_t>(Uniform()) : Texel(x, z, ty, tx);
    return tile;
  }
};

struct Parsed {
  std::vector<D3DTLVERTEX> vertices;
  std::vector<D3DTRIANGLE> triangles;
  std::vector<D3DSTATE> states;
};
std::vector<Parsed> flushes;

void Parse(const std::uint8_t* bytes, std::size_t length, const D3DEXECUTEDATA& data) {
  Parsed p;
  p.vertices.resize(data.dwVertexCount);
  if (data.dwVertexCount != 0) std::memcpy(p.vertices.data(), bytes, sizeof(D3DTLVERTEX) * data.dwVertexCount);
  std::size_t at = data.dwInstructionOffset;
  while (at + sizeof(D3DINSTRUCTION) <= length) {
    D3DINSTRUCTION in;
    std::memcpy(&in, bytes + at, sizeof in);
    at += sizeof in;
    if (in.bOpcode == D3DOP_EXIT) break;
    for (int i = 0; i < in.wCount; ++i, at += in.bSize) {
      if (in.bOpcode == D3DOP_TRIANGLE) {
        D3DTRIANGLE t;
        std::memcpy(&t, bytes + at, sizeof t);
        p.triangles.push_back(t);
      } else if (in.bOpcode == D3DOP_STATERENDER) {
        D3DSTATE s;
        std::memcpy(&s, bytes + at, sizeof s);
        p.states.push_back(s);
      }
    }
  }
  flushes.push_back(std::move(p));
}

DWORD StateOf(const Parsed& p, DWORD type) {
  for (const D3DSTATE& s : p.states)
    if (s.dtstType == type) return s.dwArg;
  return ~0u;
}

class LandTexturesTest : public Render3DFixture {
 protected:
  void SetUp() override {
    Render3DFixture::SetUp();
    Tiles::Calls().clear();
    Tiles::Missing().clear();
    Tiles::Uniform() = -1;
    flushes.clear();
    SetLandTileSource({&Tiles::BlockMissing, &Tiles::GetTile});
  }
  void TearDown() override {
    SetLandTileSource({});
    flushes.clear();
    Render3DFixture::TearDown();
  }

  // Texel (x, y) of a surface (a byte, or a 16-bit word when `wide`).
  static std::uint32_t TexelAt(dd::DirectDrawSurface* s, int x, int y) {
    dd::DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, dd::DDLOCK_WAIT, nullptr), dd::DD_OK);
    const auto* row = static_cast<const std::uint8_t*>(d.lpSurface) + static_cast<std::ptrdiff_t>(y) * d.lPitch;
    std::uint32_t v = row[x];
    if (d.ddpfPixelFormat.dwRGBBitCount == 16) {
      std::uint16_t w;
      std::memcpy(&w, row + 2 * x, 2);
      v = w;
    }
    s->Unlock(nullptr);
    return v;
  }
  // Whether the copied part (all but the last row and column) of level n's
  // texture equals its staging surface.
  static bool Copied(int n) {
    for (int y = 0; y < 255; y += 17)
      for (int x = 0; x < 255; x += 13)
        if (TexelAt(LandLevelTexture(n).surface, x, y) != TexelAt(LandLevelStaging(n).surface, x, y)) return false;
    return true;
  }
  static std::vector<int> Levels() {
    std::vector<int> levels;
    for (const auto& c : Tiles::Calls())
      if (levels.empty() || levels.back() != std::get<2>(c)) levels.push_back(std::get<2>(c));
    return levels;
  }
  std::pair<std::int32_t, std::int32_t> Exchange(std::int32_t x, std::int32_t z) {
    RendererEyePosition(*screen, &x, &z);
    return {x, z};
  }
};

TEST_F(LandTexturesTest, LevelsAreMadeWithTheRendererAndStartNeutral) {
  Renderer3D& r = Open16();
  for (int n = 0; n < LAND_LEVELS; ++n) {
    const LandLevel& l = LandLevelTexture(n);
    ASSERT_NE(l.surface, nullptr) << n;
    EXPECT_EQ(l.surface2, l.surface);
    ASSERT_NE(l.texture, nullptr);
    EXPECT_NE(l.handle, 0u);
    ASSERT_NE(LandLevelStaging(n).surface, nullptr);
    EXPECT_EQ(LandLevelStaging(n).texture, nullptr);
    dd::DDSCAPS caps{};
    LandLevelStaging(n).surface->GetCaps(&caps);
    EXPECT_NE(caps.dwCaps & dd::DDSCAPS_SYSTEMMEMORY, 0u);
    dd::DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    l.surface->GetPixelFormat(&f);
    EXPECT_EQ(f.dwRGBBitCount, n <= 1 ? 16u : 8u) << n;  // levels 0 and 1 take the screen's format
  }
  EXPECT_NE(LandLevelTexture(2).handle, LandLevelTexture(3).handle);
  dd::DirectDrawPalette* attached = nullptr;
  LandLevelTexture(4).surface->GetPalette(&attached);
  EXPECT_EQ(attached, r.landPaletteObject);
  if (attached != nullptr) attached->Release();
  EXPECT_EQ(TexelAt(LandLevelTexture(7).surface, 100, 200), 0x41u);
  EXPECT_EQ(TexelAt(LandLevelTexture(2).surface, 0, 0), 0x41u);

  // Sixteen-bit textures: the neutral fill is a pair of texels.
  for (int i = 0; i < r.formatCount; ++i)
    if (r.formats[i].palettized == 0 && r.formats[i].alphaBits == 1) r.chosenFormat = i;
  ReleaseLandTextures(r);
  EXPECT_EQ(LandLevelTexture(2).surface, nullptr);
  EXPECT_EQ(CreateLandTextures(r, dc(), 0), 8u * 256 * 256 * 2);
  EXPECT_EQ(TexelAt(LandLevelTexture(5).surface, 10, 3), 0x5F8Au);
  EXPECT_EQ(TexelAt(LandLevelTexture(5).surface, 11, 3), 0x5F8Cu);
}

TEST_F(LandTexturesTest, ALevelIsEightByEightTilesRoundTheEyeAndKeepsMissingBlocks) {
  Renderer3D& r = Open16();
  // Level 2: tiles of 0x4000, origin (0x123456 & ~0x7FFF) - 0x10000 = 0x110000
  // and (0x0A5000 & ~0x7FFF) - 0x10000 = 0x90000.
  Tiles::Missing().insert({0x110000 + 4 * 0x4000, 0x90000 + 3 * 0x4000});
  BuildLandLevel(r, 0x123456, 0x0A5000, 2);
  ASSERT_EQ(Tiles::Calls().size(), 63u);
  EXPECT_EQ(Tiles::Calls().front(), std::make_tuple(0x880, 0x480, 2));
  EXPECT_EQ(Tiles::Calls().back(), std::make_tuple(0x960, 0x560, 2));
  dd::DirectDrawSurface* s = LandLevelStaging(2).surface;
  EXPECT_EQ(TexelAt(s, 0, 0), Tiles::Texel(0x880, 0x480, 0, 0));
  EXPECT_EQ(TexelAt(s, 2 * 32 + 5, 1 * 32 + 9), Tiles::Texel(0x8C0, 0x4A0, 9, 5));
  EXPECT_EQ(TexelAt(s, 255, 255), Tiles::Texel(0x960, 0x560, 31, 31));
  EXPECT_EQ(TexelAt(s, 4 * 32 + 1, 3 * 32 + 1), 0u);  // the missing block's square stays as it was

  // Sixteen-bit formats write the landscape texel table's values.
  for (int i = 0; i < r.formatCount; ++i)
    if (r.formats[i].palettized == 0 && r.formats[i].alphaBits == 1) r.chosenFormat = i;
  ReleaseLandTextures(r);
  CreateLandTextures(r, dc(), 0);
  BuildLandPalette(r, dc());
  BuildLandLevel(r, 0x123456, 0x0A5000, 2);
  const std::uint8_t index = Tiles::Texel(0x8C0, 0x4A0, 9, 5);
  EXPECT_EQ(TexelAt(LandLevelStaging(2).surface, 2 * 32 + 5, 32 + 9), r.landTexelTable[index]);
  EXPECT_EQ(r.landTexelTable[index],
            PackTexel(r, r.landPalette[index].peRed, r.landPalette[index].peGreen, r.landPalette[index].peBlue, 255));
}

TEST_F(LandTexturesTest, AMovedLevelIsRebuiltInOneFrameAndCopiedInTheNext) {
  Open16();
  const std::int32_t x0 = 0x123456, z0 = 0x0A5000;
  ForceTextureUpload(*screen);
  UploadLandTextures(*screen, x0, z0);
  EXPECT_EQ(Levels(), std::vector<int>({5, 4, 3, 2}));  // all four at once
  for (int n = 2; n <= 5; ++n) {
    EXPECT_EQ(LandLevelTexture(n).dirty, 0);
    EXPECT_TRUE(Copied(n)) << n;
  }
  EXPECT_EQ(screen->display.renderer->forceLandUpload, 0);
  EXPECT_EQ(Exchange(x0, z0), std::make_pair(x0, z0));

  // Across a level-2 cell boundary (0x8000 in X) only.
  const std::int32_t x1 = x0 + 0x8000;
  Tiles::Calls().clear();
  UploadLandTextures(*screen, x1, z0);
  EXPECT_EQ(Levels(), std::vector<int>({2}));
  EXPECT_EQ(LandLevelTexture(2).dirty, 1);
  EXPECT_FALSE(Copied(2));
  EXPECT_EQ(Exchange(x1, z0), std::make_pair(x0, z0));  // the textures in use are still the old ones
  Tiles::Calls().clear();
  UploadLandTextures(*screen, x1, z0);
  EXPECT_TRUE(Tiles::Calls().empty());
  EXPECT_TRUE(Copied(2));
  EXPECT_EQ(LandLevelTexture(2).dirty, 0);
  EXPECT_EQ(Exchange(x1, z0), std::make_pair(x1, z0));

  // Levels 3 and 2 both move: one rebuild a frame, then one frame of copies.
  const std::int32_t x2 = x1 + 0x8000;
  Tiles::Calls().clear();
  UploadLandTextures(*screen, x2, z0);
  EXPECT_EQ(Levels(), std::vector<int>({3}));
  EXPECT_EQ(Exchange(x2, z0), std::make_pair(x1, z0));
  Tiles::Calls().clear();
  UploadLandTextures(*screen, x2, z0);
  EXPECT_EQ(Levels(), std::vector<int>({2}));
  EXPECT_FALSE(Copied(3));
  EXPECT_EQ(Exchange(x2, z0), std::make_pair(x1, z0));
  Tiles::Calls().clear();
  UploadLandTextures(*screen, x2, z0);
  EXPECT_TRUE(Tiles::Calls().empty());
  EXPECT_TRUE(Copied(3));
  EXPECT_TRUE(Copied(2));
  EXPECT_EQ(Exchange(x2, z0), std::make_pair(x2, z0));
}

TEST_F(LandTexturesTest, WithoutATileSourceEveryBlockCountsAsMissing) {
  Open16();
  SetLandTileSource({});
  ForceTextureUpload(*screen);
  UploadLandTextures(*screen, 0x123456, 0x0A5000);
  EXPECT_TRUE(Tiles::Calls().empty());
  EXPECT_EQ(TexelAt(LandLevelTexture(3).surface, 7, 7), 0u);  // the empty staging surface was copied
}

class LandGridTest : public LandTexturesTest {
 protected:
  Renderer3D& OpenWithFog(std::int32_t start) {
    Renderer3D& r = Open16();
    SetFlatColour(*screen, 223, start, 900);  // far distance 1000
    SetExecuteObserver(&Parse);
    return r;
  }
  // A vertex at a view-space point (exponent 16: stored values are the
  // coordinates), at texel (u, v), with a fog value.
  static LandVertex At(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t u = 0, std::int32_t v = 0,
                       std::int16_t fog = 0) {
    return LandVertex{u, v, x, y, z, 0, 0, 16, fog, 1};
  }
  // A grid on the ground (y = -20) in front of the eye, rows from z0 to z1.
  static std::vector<LandVertex> Grid(int columns, int rows, std::int32_t z0, std::int32_t z1) {
    std::vector<LandVertex> g;
    for (int row = 0; row < rows; ++row)
      for (int c = 0; c < columns; ++c)
        g.push_back(At(-50 + 100 * c / (columns - 1), -20, z0 + (z1 - z0) * row / (rows - 1), 8 * c, 8 * row));
    return g;
  }
  static std::vector<int> Indices(const Parsed& p) {
    std::vector<int> out;
    for (const D3DTRIANGLE& t : p.triangles)
      for (int i : {t.v1, t.v2, t.v3, t.wFlags}) out.push_back(i);
    return out;
  }
};

TEST_F(LandGridTest, AGridNearerThanTheFogStartKeepsItsOwnVertices) {
  Renderer3D& r = OpenWithFog(500);
  std::vector<LandVertex> g = {At(-100, -20, 200, 0, 0, 0),     At(0, -20, 200, 128, 0, -4),
                               At(100, -20, 200, 255, 0, -100), At(-100, -20, 300, 0, 255, 20),
                               At(0, -20, 300, 300, 64, -1),    At(100, -20, 300, 255, 255, 0)};
  DrawLandPolygons(*screen, 3, 3, 2, g.data());
  ASSERT_EQ(flushes.size(), 1u);
  const Parsed& p = flushes[0];
  ASSERT_EQ(p.vertices.size(), 6u);
  EXPECT_EQ(Indices(p), std::vector<int>({0, 3, 4, 0, 0, 4, 1, 0, 1, 4, 5, 0, 1, 5, 2, 0}));
  EXPECT_EQ(StateOf(p, D3DRENDERSTATE_TEXTUREHANDLE), LandLevelTexture(3).handle);
  // Texel coordinates over 256, never past the last texel copied.
  const std::vector<float> tu = {p.vertices[0].tu, p.vertices[1].tu, p.vertices[2].tu, p.vertices[4].tu};
  EXPECT_EQ(tu, std::vector<float>({0.0f, 0.5f, 0.9921875f, 0.9921875f}));
  EXPECT_EQ(p.vertices[3].tv, 0.9921875f);
  EXPECT_EQ(p.vertices[4].tv, 0.25f);
  // Palettised: grey from the fog value (darker nearer than its near
  // distance, at most by half), vertex alpha 0; no fog before the fog start.
  const std::vector<D3DCOLOR> colours = {p.vertices[0].color, p.vertices[1].color, p.vertices[2].color,
                                         p.vertices[3].color, p.vertices[4].color};
  EXPECT_EQ(colours, std::vector<D3DCOLOR>({0xFFFFFF, 0xBFBFBF, 0x808080, 0xFFFFFF, 0xEFEFEF}));
  EXPECT_EQ(p.vertices[5].specular, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(p.vertices[0].sx, 320.0f - 320.0f * 100 / 200);
  EXPECT_EQ(r.landBatch.vertexCount, 0u);
  EXPECT_EQ(RendererView.fogEnd, 900.0f);  // lent to the far distance for the grid only

  // Sixteen-bit textures are white, or multiplied by the vertex tint.
  for (int i = 0; i < r.formatCount; ++i)
    if (r.formats[i].palettized == 0 && r.formats[i].alphaBits == 1) r.chosenFormat = i;
  r.vertexAlpha = 255;
  flushes.clear();
  DrawLandPolygons(*screen, 3, 3, 2, g.data());
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_EQ(flushes[0].vertices[1].color, 0xFFFFFFFFu);
  SetTint(r, dc(), 40, 16);
  flushes.clear();
  DrawLandPolygons(*screen, 3, 3, 2, g.data());
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_EQ(flushes[0].vertices[1].color, 0xFF000000u | static_cast<D3DCOLOR>(r.vertexTint[0]) << 16 |
                                              static_cast<D3DCOLOR>(r.vertexTint[1]) << 8 | r.vertexTint[2]);
}

TEST_F(LandGridTest, LevelsZeroAndOneDrawWithTheTextureOfLevelTwo) {
  OpenWithFog(500);
  const auto g = Grid(2, 2, 200, 300);
  for (int level : {0, 1}) {
    flushes.clear();
    DrawLandPolygons(*screen, level, 2, 2, g.data());
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(StateOf(flushes[0], D3DRENDERSTATE_TEXTUREHANDLE), LandLevelTexture(2).handle) << level;
  }
  // The landscape states of a frame without terrain name level 2 as well.
  flushes.clear();
  InitRenderStates(*screen);
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_EQ(StateOf(flushes[0], D3DRENDERSTATE_TEXTUREHANDLE), LandLevelTexture(2).handle);
}

TEST_F(LandGridTest, ATriangleAcrossTheFogStartBecomesANearAndAFarFan) {
  OpenWithFog(500);
  const auto g = Grid(2, 2, 300, 700);
  DrawLandPolygons(*screen, 2, 2, 2, g.data());
  ASSERT_EQ(flushes.size(), 1u);
  const Parsed& p = flushes[0];
  // Each triangle: a near fan of 3 and a far fan of 4 new vertices.
  ASSERT_EQ(p.vertices.size(), 4u + 2 * 7);
  // The first triangle has one vertex nearer than the fog start, the second two.
  EXPECT_EQ(Indices(p), std::vector<int>({4,  5,  6,  0, 7,  8,  9,  0,    7,  9,  10, 0x1F,  //
                                          11, 12, 13, 0, 11, 13, 14, 0x1F, 15, 16, 17, 0}));
  int onStart = 0;
  for (std::size_t i = 4; i < p.vertices.size(); ++i) {
    const D3DTLVERTEX& v = p.vertices[i];
    const float z = 10.0f / v.rhw;
    if (std::fabs(z - 500.0f) < 0.01f) {
      ++onStart;
      EXPECT_EQ(v.specular >> 24, 255u);  // fog starts exactly there
      EXPECT_NEAR(v.tv, 4.0f / 256, 1e-6f);
    } else if (z > 500.0f) {
      // Fogged towards the far distance (1000) for the grid, not the fog end.
      EXPECT_EQ(v.specular >> 24, 255u - 102u);
    } else {
      EXPECT_EQ(v.specular >> 24, 255u);
    }
  }
  EXPECT_EQ(onStart, 8);  // two crossings, each in both fans, for both triangles
}

TEST_F(LandGridTest, TrianglesOutsideTheViewAreDroppedAndLargeGridsStayInTheBatch) {
  Renderer3D& r = OpenWithFog(600);
  std::vector<LandVertex> behind = Grid(3, 3, -300, -100);
  DrawLandPolygons(*screen, 2, 3, 3, behind.data());
  EXPECT_TRUE(flushes.empty());

  // 50 x 50 vertices need more than one batch: every triangle is drawn, no
  // batch passes its limits and every index names a vertex of its buffer.
  const auto big = Grid(50, 50, 100, 590);
  DrawLandPolygons(*screen, 2, 50, 50, big.data());
  std::size_t triangles = 0;
  for (const Parsed& p : flushes) {
    EXPECT_LE(p.vertices.size(), static_cast<std::size_t>(BATCH_VERTEX_LIMIT));
    EXPECT_LE(p.triangles.size(), static_cast<std::size_t>(BATCH_TRIANGLE_LIMIT));
    for (const D3DTRIANGLE& t : p.triangles) EXPECT_LT(std::max({t.v1, t.v2, t.v3}), p.vertices.size());
    triangles += p.triangles.size();
  }
  EXPECT_GT(flushes.size(), 1u);
  EXPECT_EQ(triangles, 2u * 49 * 49);
  EXPECT_EQ(r.landBatch.triangleCount, 0u);
}

TEST_F(LandGridTest, AGridIsDrawnWithItsLevelTextureInTheLandscapePalette) {
  Renderer3D& r = OpenWithFog(800);
  Tiles::Uniform() = 0x93;
  ForceTextureUpload(*screen);
  UploadLandTextures(*screen, 0x123456, 0x0A5000);
  SetExecuteObserver(nullptr);
  const auto g = Grid(2, 2, 100, 300);
  HwBeginScene(*screen);
  HwSetBackground(*screen, 0);
  DrawLandPolygons(*screen, 2, 2, 2, g.data());
  HwEndScene(*screen);
  const dd::PALETTEENTRY& c = r.landPalette[0x93];
  const std::uint16_t expected =
      static_cast<std::uint16_t>((c.peRed >> 3) << 11 | (c.peGreen >> 2) << 5 | c.peBlue >> 3);
  // Below the view centre, where the ground lies.
  const std::uint16_t pixel = BackPixel(320, 290);
  EXPECT_NEAR(pixel >> 11, expected >> 11, 1);
  EXPECT_NEAR((pixel >> 5) & 63, (expected >> 5) & 63, 2);
  EXPECT_NEAR(pixel & 31, expected & 31, 1);
  EXPECT_NE(pixel, BackPixel(320, 100));  // above the horizon nothing was drawn
}

}  // namespace
