// The landscape in 16-bit modes: eight 256 x 256 level textures, each level
// a square of the world round the eye at its own scale, rebuilt from the
// landscape's tiles as the eye moves (one level a frame, copied into its
// texture in a later frame), and the terrain grids of the landscape drawing
// turned into triangles with one level texture, split at the fog start so
// that the per-vertex fog begins exactly there.
#include <algorithm>
#include <cstring>

#include "general/winerror.h"
#include "geom3d/transform.h"
#include "hardware/hardpub.h"
#include "hardware/screenrec.h"
#include "hardware/win3d.h"
#include "hardware/win3dint.h"

using namespace d3d;

namespace {

constexpr int kSide = 256;
constexpr int kLockTries = 1000;
constexpr float kTexCoordMax = 0.9921875f;  // the last texel row and column are never copied

LandLevel levels[LAND_LEVELS];
LandLevel staging[LAND_LEVELS];
Renderer3D* owner = nullptr;  // the renderer the surfaces were made for
std::int32_t landEyeX = 0, landEyeZ = 0;
LandTileSource tiles;

enum SurfaceKind { kScreenFormat = 1, kTextureFormat = 2 };

bool LockRetried(dd::DirectDrawSurface* surface, dd::DDSURFACEDESC& desc) {
  if (surface == nullptr) return false;
  for (int i = 0; i < kLockTries; ++i) {
    desc = {};
    desc.dwSize = sizeof desc;
    if (SUCCEEDED(surface->Lock(nullptr, &desc, dd::DDLOCK_WAIT, nullptr))) return true;
  }
  return false;
}

void ReleaseLevel(LandLevel& l) {
  if (l.texture != nullptr) l.texture->Release();
  if (l.surface2 != nullptr) l.surface2->Release();
  if (l.surface != nullptr) l.surface->Release();
  l.texture = nullptr;
  l.surface2 = l.surface = nullptr;
  l.handle = 0;
  l.dirty = 0;
}

// Level textures live in video memory, staging surfaces in system memory.
void CreateLandSurface(Renderer3D& r, DisplayContext& dc, LandLevel& l, int kind, bool texture, int line) {
  dd::DDSURFACEDESC& d = l.desc;
  d = {};
  d.dwSize = sizeof d;
  d.dwFlags = dd::DDSD_CAPS | dd::DDSD_HEIGHT | dd::DDSD_WIDTH | dd::DDSD_PIXELFORMAT;
  d.dwWidth = d.dwHeight = kSide;
  switch (kind) {
    case kScreenFormat:
      d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
      if (dc.back != nullptr) dc.back->GetPixelFormat(&d.ddpfPixelFormat);
      break;
    case kTextureFormat:
      if (r.chosenFormat >= 0 && r.chosenFormat < r.formatCount)
        d.ddpfPixelFormat = r.formats[r.chosenFormat].desc.ddpfPixelFormat;
      break;
    default:
      FatalError(Error, "C:hardware\\win3d%i ", line);
  }
  d.ddsCaps.dwCaps = dd::DDSCAPS_TEXTURE | (texture ? dd::DDSCAPS_VIDEOMEMORY : dd::DDSCAPS_SYSTEMMEMORY);
  if (dc.directDraw == nullptr || FAILED(dc.directDraw->CreateSurface(&d, &l.surface, nullptr))) {
    l.surface = nullptr;
    return;  // the level draws nothing
  }
  // One object serves both interface versions.
  l.surface2 = l.surface;
  l.surface2->AddRef();
  if (kind == kTextureFormat && FormatPalettized(r) && r.landPaletteObject != nullptr)
    l.surface2->SetPalette(r.landPaletteObject);
  if (texture && SUCCEEDED(QueryTexture(l.surface, &l.texture)) && r.device != nullptr)
    l.texture->GetHandle(r.device, &l.handle);
}

// Copies everything but the last texel row and column of `from` into `to`.
void CopyLevel(LandLevel& from, LandLevel& to) {
  if (from.surface2 == nullptr || to.surface2 == nullptr) return;
  const dd::RECT rect{0, 0, kSide - 1, kSide - 1};
  to.surface2->Blt(&rect, from.surface2, &rect, dd::DDBLT_WAIT, nullptr);  // done when it returns
}

void FillLandTextures(Renderer3D& r, DisplayContext& dc) {
  LandLevel temporary{};
  CreateLandSurface(r, dc, temporary, kTextureFormat, false, 7407);
  for (int n = 2; n < LAND_LEVELS; ++n) {
    dd::DDSURFACEDESC lock;
    if (!LockRetried(temporary.surface, lock)) break;
    for (std::uint32_t y = 0; y < lock.dwHeight; ++y) {
      std::uint8_t* row = static_cast<std::uint8_t*>(lock.lpSurface) + static_cast<std::ptrdiff_t>(y) * lock.lPitch;
      if (TexelBytes(r) == 1) {
        std::memset(row, 0x41, lock.dwWidth);
      } else {
        for (std::uint32_t x = 0; x < lock.dwWidth; ++x) {
          const std::uint16_t texel = x % 2 == 0 ? 0x5F8A : 0x5F8C;
          std::memcpy(row + 2 * x, &texel, 2);
        }
      }
    }
    temporary.surface->Unlock(nullptr);
    CopyLevel(temporary, levels[n]);
  }
  ReleaseLevel(temporary);
}

}  // namespace

void SetLandTileSource(const LandTileSource& source) { tiles = source; }

const LandLevel& LandLevelTexture(int n) { return levels[n >= 0 && n < LAND_LEVELS ? n : 0]; }
const LandLevel& LandLevelStaging(int n) { return staging[n >= 0 && n < LAND_LEVELS ? n : 0]; }

std::uint32_t CreateLandTextures(Renderer3D& r, DisplayContext& dc, std::uint32_t) {
  if (owner != nullptr && owner != &r) ReleaseLandTextures(*owner);
  for (LandLevel* set : {levels, staging})
    for (int i = 0; i < LAND_LEVELS; ++i) {
      set[i].surface = set[i].surface2 = nullptr;
      set[i].texture = nullptr;
      set[i].handle = 0;
      set[i].dirty = 0;
    }
  owner = &r;
  if (r.texturePalette == nullptr) {
    Palette black{};
    UploadPalette3D(r, dc, black);
  }
  BuildLandPalette(r, dc);
  for (int i = 0; i < LAND_LEVELS; ++i)
    CreateLandSurface(r, dc, levels[i], i <= 1 ? kScreenFormat : kTextureFormat, true, 7306);
  for (int i = 0; i < LAND_LEVELS; ++i)
    CreateLandSurface(r, dc, staging[i], i <= 1 ? kScreenFormat : kTextureFormat, false, 7407);
  FillLandTextures(r, dc);
  return static_cast<std::uint32_t>(LAND_LEVELS * kSide * kSide * TexelBytes(r));
}

void ReleaseLandTextures(Renderer3D& r) {
  if (owner != &r) return;  // another renderer's (or none)
  for (LandLevel* set : {levels, staging})
    for (int i = 0; i < LAND_LEVELS; ++i) ReleaseLevel(set[i]);
  owner = nullptr;
}

void AttachLandPalette(Renderer3D& r) {
  if (owner != &r || r.landPaletteObject == nullptr) return;
  for (int n = 2; n < LAND_LEVELS; ++n)
    if (levels[n].surface2 != nullptr) levels[n].surface2->SetPalette(r.landPaletteObject);
}

void BuildLandLevel(Renderer3D& r, std::int32_t eyeX, std::int32_t eyeZ, int n) {
  if (n < 0 || n >= LAND_LEVELS) return;
  LandLevel& l = staging[n];
  const std::int32_t span = 0x8000 << n, tile = 0x1000 << n;
  const std::int32_t originX = (eyeX & ~(2 * tile - 1)) - span / 2;
  const std::int32_t originZ = (eyeZ & ~(2 * tile - 1)) - span / 2;
  if (!LockRetried(l.surface, l.desc)) return;
  const bool palettized = TexelBytes(r) == 1;
  auto* surface = static_cast<std::uint8_t*>(l.desc.lpSurface);
  const std::int32_t pitch = l.desc.lPitch;
  const int width = static_cast<int>(l.desc.dwWidth), height = static_cast<int>(l.desc.dwHeight);
  for (int i = 0; i < 8; ++i) {
    const std::int32_t z = originZ + i * tile;
    for (int j = 0; j < 8; ++j) {
      const std::int32_t x = originX + j * tile;
      // A block still on its way leaves the old texels of its square.
      if (tiles.blockMissing == nullptr || tiles.getTile == nullptr || tiles.blockMissing(x, z)) continue;
      const std::uint8_t* t = tiles.getTile(x >> 9, z >> 9, n);
      if (t == nullptr) continue;
      const int tw = 1 << (t[1] >> 4), th = 1 << (t[1] & 15);
      const std::uint8_t* texels = t + 2;
      // Only the part of the tile that lies on the surface is written.
      for (int y = 0; y < th && i * th + y < height; ++y) {
        std::uint8_t* row = surface + static_cast<std::ptrdiff_t>(i * th + y) * pitch;
        for (int xx = 0; xx < tw && j * tw + xx < width; ++xx) {
          const std::uint8_t index = texels[y * tw + xx];
          const int column = j * tw + xx;
          if (palettized) {
            row[column] = index;
          } else {
            const std::uint16_t texel = r.landTexelTable != nullptr ? r.landTexelTable[index] : 0;
            std::memcpy(row + 2 * column, &texel, 2);
          }
        }
      }
    }
  }
  l.surface->Unlock(nullptr);
}

void UpdateLandTextures(Renderer3D& r, DisplayContext&, std::int32_t eyeX, std::int32_t eyeZ) {
  if (owner != &r) return;
  const bool forcing = r.forceLandUpload != 0;
  for (int n = 5; n >= 2; --n) {
    const std::int32_t cellX = eyeX >> (n + 13), cellZ = eyeZ >> (n + 13);
    if (!forcing && cellX == levels[n].cellX && cellZ == levels[n].cellZ) continue;
    levels[n].cellX = cellX;
    levels[n].cellZ = cellZ;
    BuildLandLevel(r, eyeX, eyeZ, n);
    levels[n].dirty = 1;
    if (!forcing) return;  // one rebuild a frame
  }
  for (int n = 5; n >= 2; --n) {
    if (levels[n].dirty == 0) continue;
    levels[n].dirty = 0;
    CopyLevel(staging[n], levels[n]);
  }
  if (forcing) {
    landEyeX = eyeX;
    landEyeZ = eyeZ;
    r.forceLandUpload = 0;
  }
}

void ExchangeLandEye(Renderer3D&, DisplayContext&, std::int32_t* x, std::int32_t* z) {
  bool pending = false;
  for (int n = 2; n <= 5; ++n) pending = pending || levels[n].dirty != 0;
  if (pending) {
    *x = landEyeX;
    *z = landEyeZ;
  } else {
    landEyeX = *x;
    landEyeZ = *z;
  }
}

void ForceLandUpload(Renderer3D& r, DisplayContext&) { r.forceLandUpload = 1; }

// ---------------------------------------------------------------------------
// Terrain grids

namespace {

// One grid being drawn. A grid too large for the batch is drawn in bands of
// whole rows, each band's vertices loaded at the start of the batch; a band
// that runs out of room for the vertices and triangles of split triangles is
// flushed and loaded again.
struct GridDraw {
  Renderer3D& r;
  DisplayContext& dc;
  PrimitiveBatch& b;
  D3DTEXTUREHANDLE handle;
  D3DCOLOR base;  // vertex colour of the 16-bit formats
  bool palettized;
  const LandVertex* vertices;
  int columns;
  int firstRow, bandRows;
};

// Room kept after a band's vertices for the fans of one split triangle.
constexpr int kFanRoom = 2 * CLIP_LIST_VERTICES;

void ConvertLand(const GridDraw& g, const LandClipVertex& v, D3DTLVERTEX& out) {
  ConvertPolygonVertex(g.r, v.x, v.y, v.z, out);
  if (g.palettized) {
    // The palettised textures carry no tint; ground nearer than the fog
    // factor's near distance (a negative fog value) is darkened by up to half.
    const int dark = v.fog < 0 ? std::min(-16 * v.fog, 0x7F) : 0;
    const auto grey = static_cast<std::uint32_t>(255 - dark);
    out.color = static_cast<D3DCOLOR>(g.r.vertexAlpha) << 24 | grey << 16 | grey << 8 | grey;
  } else {
    out.color = g.base;
  }
  out.tu = v.u / 256.0f > kTexCoordMax ? kTexCoordMax : v.u / 256.0f;
  out.tv = v.v / 256.0f > kTexCoordMax ? kTexCoordMax : v.v / 256.0f;
}

void LoadBand(GridDraw& g) {
  PrimitiveBatch& b = g.b;
  b.triangleCount = 0;
  const int count = g.columns * g.bandRows;
  const LandVertex* first = g.vertices + static_cast<std::ptrdiff_t>(g.firstRow) * g.columns;
  for (int k = 0; k < count; ++k) {
    LandClipVertex v;
    LandClipFrom(first[k], v);
    ConvertLand(g, v, b.vertices[k]);
  }
  b.vertexCount = static_cast<std::uint32_t>(count);
  b.sizeEstimate = 32 * b.vertexCount;
}

// Makes room for `vertices` more vertices and `triangles` more triangles.
void Room(GridDraw& g, int vertices, int triangles) {
  if (g.b.vertexCount + static_cast<std::uint32_t>(vertices) <= BATCH_VERTEX_LIMIT &&
      g.b.triangleCount + static_cast<std::uint32_t>(triangles) <= BATCH_TRIANGLE_LIMIT)
    return;
  FlushLandBatch(g.r, g.b, g.dc);
  LoadBand(g);
}

void SetLandTriangles(GridDraw& g, std::uint32_t from) {
  for (std::uint32_t i = from; i < g.b.triangleCount; ++i) {
    g.b.triangles[i].landHandle = g.handle;
    g.b.triangles[i].key = static_cast<std::uint16_t>(g.handle);
  }
}

// A polygon of the clipper as a fan of new vertices.
void AddLandFan(GridDraw& g, const ClipList<LandClipVertex>& list) {
  const int n = list.count;
  if (n < 3) return;
  Room(g, n, n - 2);
  D3DTLVERTEX converted[CLIP_LIST_VERTICES];
  for (int k = 0; k < n; ++k) ConvertLand(g, *list.vertices[k], converted[k]);
  const std::uint32_t from = g.b.triangleCount;
  AddFan(g.b, converted, n, KIND_LAND, 0, nullptr, nullptr, 40, 36);
  SetLandTriangles(g, from);
}

// The three vertices into the landscape clip list; true when the triangle
// straddles the fog start (a vertex at or nearer than it, one beyond).
bool LoadLandTriangle(const LandVertex* const v[3]) {
  LandClipState& s = LandClip();
  s.pool.Reset();
  s.lists[0].Clear();
  bool nearer = false, beyond = false;
  for (int k = 0; k < 3; ++k) {
    LandClipVertex* c = s.pool.New();
    LandClipFrom(*v[k], *c);
    c->code = 0;
    s.lists[0].Append(c);
    (c->z <= RendererView.fogStart ? nearer : beyond) = true;
  }
  return nearer && beyond;
}

// Splits the landscape clip polygon at the fog start into its near and far
// halves (new vertices on the crossing edges go into both); false when no
// edge crosses it.
bool SplitAtFogStart() {
  LandClipState& s = LandClip();
  const ClipList<LandClipVertex>& poly = s.lists[0];
  const float start = RendererView.fogStart;
  s.nearList.Clear();
  s.farList.Clear();
  auto side = [start](const LandClipVertex& v) { return v.z < start ? -1 : v.z > start ? 1 : 0; };
  bool crossed = false;
  for (int i = 0; i < poly.count; ++i) {
    LandClipVertex* a = poly.vertices[i];
    LandClipVertex* b = poly.vertices[(i + 1) % poly.count];
    const int sa = side(*a), sb = side(*b);
    // A vertex on the fog start belongs to both halves.
    if (sa <= 0 && !s.nearList.Append(a)) return false;
    if (sa >= 0 && !s.farList.Append(a)) return false;
    if (sa * sb >= 0) continue;
    crossed = true;
    LandClipVertex* c = s.pool.New();
    if (c == nullptr) return false;  // drawn unsplit
    LerpLandClip(*a, *b, (start - a->z) / (b->z - a->z), *c);
    c->z = start;
    c->code = 0;
    if (!s.nearList.Append(c) || !s.farList.Append(c)) return false;
  }
  return crossed && s.nearList.count >= 3 && s.farList.count >= 3;
}

}  // namespace

void DrawLandGrid(Renderer3D& r, DisplayContext& dc, int level, int columns, int rows, const LandVertex* vertices) {
  const float fogEnd = RendererView.fogEnd;
  RendererView.fogEnd = RendererView.farZ;
  level = level < 2 ? 2 : level >= LAND_LEVELS ? LAND_LEVELS - 1 : level;
  PrimitiveBatch& b = r.landBatch;
  b.vertexCount = b.triangleCount = b.sizeEstimate = 0;
  const bool palettized = FormatPalettized(r);
  const std::uint8_t* tint = r.tintLevel == 0 || palettized ? nullptr : r.vertexTint;
  const D3DCOLOR base =
      static_cast<D3DCOLOR>(r.vertexAlpha) << 24 |
      (tint == nullptr ? 0xFFFFFFu
                       : static_cast<D3DCOLOR>(tint[0]) << 16 | static_cast<D3DCOLOR>(tint[1]) << 8 | tint[2]);
  GridDraw g{r, dc, b, levels[level].handle, base, palettized, vertices, columns, 0, 0};
  const int bandLimit = columns > 0 ? (static_cast<int>(BATCH_VERTEX_LIMIT) - kFanRoom) / columns : 0;
  if (vertices != nullptr && columns >= 2 && rows >= 2 && bandLimit >= 2) {
    for (int first = 0; first < rows - 1;) {
      const int last = first + bandLimit - 1 < rows - 1 ? first + bandLimit - 1 : rows - 1;
      g.firstRow = first;
      g.bandRows = last - first + 1;
      LoadBand(g);
      for (int row = 0; row < g.bandRows - 1; ++row)
        for (int c = 0; c < columns - 1; ++c) {
          const std::uint32_t m = static_cast<std::uint32_t>(row * columns + c);
          const std::uint32_t w = static_cast<std::uint32_t>(columns);
          const std::uint32_t cells[2][3] = {{m, m + w, m + w + 1}, {m, m + w + 1, m + 1}};
          for (const auto& t : cells) {
            const LandVertex* v[3];
            for (int k = 0; k < 3; ++k) v[k] = vertices + static_cast<std::ptrdiff_t>(first) * columns + t[k];
            const int clip = ClipLandTriangle(r, v);
            if (clip < 0) continue;
            LandClipState& s = LandClip();
            if (clip == 1 && !LoadLandTriangle(v)) {
              Room(g, 0, 1);
              BatchTriangle& bt = b.triangles[b.triangleCount++];
              bt = {};
              bt.kind = KIND_LAND;
              bt.index1 = t[0];
              bt.index2 = t[1];
              bt.index3 = t[2];
              bt.flags = D3DTRIFLAG_START;
              SetLandTriangles(g, b.triangleCount - 1);
              continue;
            }
            if (SplitAtFogStart()) {
              AddLandFan(g, s.nearList);
              AddLandFan(g, s.farList);
            } else {
              AddLandFan(g, s.lists[0]);
            }
          }
        }
      if (b.triangleCount != 0) FlushLandBatch(r, b, dc);
      first = last;
    }
  }
  b.vertexCount = b.triangleCount = b.sizeEstimate = 0;
  RendererView.fogEnd = fogEnd;
}

// ---------------------------------------------------------------------------
// The hardware module's landscape calls

namespace {

void LandStatesHook(Renderer3D& r, DisplayContext& dc) { SendLandStates(r, dc, levels[2].handle); }

}  // namespace

void AddLandHooks(Renderer3DHooks& h) {
  h.initRenderStates = &LandStatesHook;
  h.rendererEyePosition = &ExchangeLandEye;
  h.forceTextureUpload = &ForceLandUpload;
  h.uploadLandTextures = &UpdateLandTextures;
  h.drawLandPolygons = &DrawLandGrid;
}
