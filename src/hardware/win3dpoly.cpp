// Polygon, line and dot submission: what the 3-D code hands over (finished
// polygons of the polygon object, shape lines and dots) becomes transformed
// and lit vertices, triangle fans, lines and points in the batches. The
// vertex conversion here is also the landscape grid's.
#include <algorithm>

#include "general/localrandom.h"
#include "geom3d/polyobject.h"
#include "hardware/hardpub.h"
#include "hardware/win3d.h"
#include "hardware/win3dint.h"

using namespace d3d;

namespace {

const std::uint8_t* lightFlag = nullptr;
const std::uint8_t* hiddenMode = nullptr;
const std::uint8_t* sceneTint = nullptr;
// Hidden-mode colours come from here: drawing runs a different number of
// times on each machine and must not move the shared generator.
LocalRandom drawRandom;

constexpr std::uint32_t kLineEstimate = 104;
constexpr std::uint32_t kLineLimit = 7;
constexpr std::uint32_t kDotVertexLimit = 1804;

bool LightOn() { return lightFlag != nullptr && *lightFlag != 0; }
bool HiddenOn() { return hiddenMode != nullptr && *hiddenMode != 0; }
std::int64_t TintChannel(int i) { return sceneTint != nullptr ? sceneTint[i] : 0; }

std::uint8_t Channel(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); }

D3DCOLOR Pack(std::uint32_t alpha, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return alpha << 24 | red << 16 | green << 8 | blue;
}

std::uint32_t Part(D3DCOLOR c, int shift) { return (c >> shift) & 0xFFu; }

// A palette colour as flat polygons, lines and dots draw it: the colour
// table's while there is no tint, else the tinted palette's with the vertex
// alpha.
D3DCOLOR FixedColour(const Renderer3D& r, std::uint8_t index) {
  if (r.tintLevel == 0) return r.colours[index].colour;
  const std::uint8_t* t = r.tintedPalette[index];
  return Pack(r.vertexAlpha, t[0], t[1], t[2]);
}

// A vertex as the submission reads it, from the polygon's own record or
// from the clip list.
struct Source {
  float x, y, z, u, v;
  std::int64_t shade;
};

Source FromPoly(const PolyVertex& p) {
  return {ViewValue(p.x, p.e),     ViewValue(p.y, p.e),     ViewValue(p.z, p.e),
          static_cast<float>(p.u), static_cast<float>(p.v), p.shade};
}

Source FromClip(const ClipVertex& c) { return {c.x, c.y, c.z, c.u, c.v, TruncateFloat(c.shade)}; }

// The vertices of a polygon after ClipTexturedPolygon or ClipFlatPolygon.
int PolygonSources(const PolygonObject& polygon, int clipResult, Source out[CLIP_LIST_VERTICES]) {
  if (clipResult == 1) {
    for (int i = 0; i < polygon.handOverCount; ++i) out[i] = FromPoly(*polygon.handOverList[i]);
    return polygon.handOverCount;
  }
  const ClipList<ClipVertex>& list = PolyClip().lists[0];
  for (int i = 0; i < list.count; ++i) out[i] = FromClip(*list.vertices[i]);
  return list.count;
}

// A polygon too big for the room left goes into an emptied batch.
void MakeRoom(Renderer3D& r, PrimitiveBatch& batch, int n, DisplayContext& dc) {
  const auto count = static_cast<std::uint32_t>(n);
  if (batch.vertexCount + count > BATCH_VERTICES || batch.triangleCount + count - 2 > BATCH_TRIANGLES)
    FlushBatch(r, batch, dc);
}

}  // namespace

void BindRendererScene(const std::uint8_t* light, const std::uint8_t* hidden, const std::uint8_t* tint) {
  lightFlag = light;
  hiddenMode = hidden;
  sceneTint = tint;
}

void SeedRendererRandom(std::uint32_t seed) { drawRandom.Seed(seed); }

// ---------------------------------------------------------------------------
// The common vertex conversion

std::uint8_t FogByteAt(const Renderer3D& r, float z) {
  const ViewConstants& k = RendererView;
  if (z <= k.fogStart || r.depthMode == 0) return NearFogByte;
  const float span = k.fogEnd - k.fogStart;
  // An empty range is all fog beyond its start.
  const float f = span > 0.0f ? std::clamp((z - k.fogStart) * 255.0f / span, 0.0f, 255.0f) : 255.0f;
  return static_cast<std::uint8_t>(255 - TruncateFloat(f));
}

namespace {

void Project(float x, float y, float z, float top, float bottom, D3DTLVERTEX& out) {
  const ViewConstants& k = RendererView;
  const ViewRect3D& v = k.rect;
  const float depth = z * k.depthScale;
  const float sx = v.scaleX * x / depth + v.centreX;
  const float sy = -v.scaleY * y / depth + v.centreY;
  out.sx = std::max(static_cast<float>(v.clampLeft), std::min(sx, static_cast<float>(v.clampRight)));
  out.sy = std::max(top, std::min(sy, bottom));
  out.sz = (1.0f - k.depthNear / z) * k.depthFactor;
  out.rhw = 10.0f / z;
}

}  // namespace

void ConvertPolygonVertex(const Renderer3D& r, float x, float y, float z, D3DTLVERTEX& out) {
  const ViewRect3D& v = RendererView.rect;
  Project(x, y, z, static_cast<float>(v.clampTop), static_cast<float>(v.clampBottom), out);
  // The fog travels in the specular alpha.
  out.specular = static_cast<D3DCOLOR>(FogByteAt(r, z)) << 24 | 0xFFFFFFu;
}

void ConvertPointVertex(const Renderer3D&, float x, float y, float z, D3DTLVERTEX& out) {
  const ViewRect3D& v = RendererView.rect;
  Project(x, y, z, static_cast<float>(v.clampTop + 1), static_cast<float>(v.clampBottom - 1), out);
  out.specular = 0xFFFFFFFFu;
  out.tu = out.tv = 0.0f;
}

D3DCOLOR MixPointFog(const Renderer3D& r, float z, D3DCOLOR colour) {
  const ViewConstants& k = RendererView;
  if (z <= k.fogStart || r.depthMode == 0) return colour;
  if (z > k.fogEnd) return r.fogColourValue;
  const float a = (z - k.fogStart) / (k.fogEnd - k.fogStart);
  auto mix = [&](int shift) {
    const float fog = static_cast<float>(Part(r.fogColourValue, shift));
    const float own = static_cast<float>(Part(colour, shift));
    return static_cast<std::uint32_t>(TruncateFloat(a * fog + (1.0f - a) * own)) & 0xFFu;
  };
  return Pack(Part(colour, 24), mix(16), mix(8), mix(0));
}

// ---------------------------------------------------------------------------
// Polygons

bool DrawPolygon3D(Renderer3D& r, DisplayContext& dc, const PolygonObject& polygon) {
  switch (polygon.primitiveKind) {
    case PrimFlat:
      SubmitFlatPolygon(r, dc, polygon);
      return true;
    case PrimTextured:
    case PrimTexturedKey:
      SubmitTexturedPolygon(r, dc, polygon);
      return true;
    default:
      return false;
  }
}

void SubmitTexturedPolygon(Renderer3D& r, DisplayContext& dc, const PolygonObject& polygon) {
  const int clip = ClipTexturedPolygon(r, polygon);
  if (clip < 0) return;
  const std::int16_t kind = polygon.primitiveKind;
  // Palettised textures carry the tint in their palette; 16-bit ones are
  // multiplied by the vertex tint instead of being lit.
  const bool shading = r.tintLevel == 0 || FormatPalettized(r);
  const std::uint32_t base[3] = {shading ? 255u : r.vertexTint[0], shading ? 255u : r.vertexTint[1],
                                 shading ? 255u : r.vertexTint[2]};
  PrimitiveBatch& batch = r.depthMode == 0 ? r.generalBatch : kind == KIND_WRAP ? r.wrapBatch : r.clampBatch;

  TextureCacheEntry* texture = LoadTexture(r, polygon.colourOrImage, polygon.imageData, dc);
  if (texture == nullptr) {
    // Every entry is held by an unflushed batch: flush them and ask again.
    FlushBatch(r, r.generalBatch, dc);
    FlushBatch(r, r.clampBatch, dc);
    FlushBatch(r, r.wrapBatch, dc);
    texture = LoadTexture(r, polygon.colourOrImage, polygon.imageData, dc);
    if (texture == nullptr) return;
  }

  Source in[CLIP_LIST_VERTICES];
  D3DTLVERTEX out[CLIP_LIST_VERTICES];
  const int n = PolygonSources(polygon, clip, in);
  const bool lit = shading && LightOn();
  for (int i = 0; i < n; ++i) {
    const Source& s = in[i];
    ConvertPolygonVertex(r, s.x, s.y, s.z, out[i]);
    std::uint32_t c[3] = {base[0], base[1], base[2]};
    if (lit) {
      for (int k = 0; k < 3; ++k) {
        if (HiddenOn()) {
          const std::int64_t random = drawRandom.Next();  // red, green, blue in turn
          c[k] = Channel((random * 255 >> 16) * s.shade >> 20);
        } else {
          const std::int64_t t = TintChannel(k);
          c[k] = Channel(t + ((255 - t) * s.shade >> 20));
        }
      }
    }
    out[i].color = Pack(r.vertexAlpha, c[0], c[1], c[2]);
    out[i].tu = s.u / texture->uScale;
    out[i].tv = s.v / texture->vScale;
  }

  // An unclipped keyed polygon in the fog is drawn as an opaque one.
  std::int16_t recorded = kind;
  if (kind == KIND_CLAMP && clip == 1 && (out[0].specular >> 24) != 255) recorded = KIND_WRAP;
  MakeRoom(r, batch, n, dc);
  texture->flags |= TEXTURE_IN_USE;
  if (AddFan(batch, out, n, recorded, static_cast<std::uint16_t>(polygon.colourOrImage), polygon.imageData, texture, 40,
             36))
    FlushBatch(r, batch, dc);
}

void SubmitFlatPolygon(Renderer3D& r, DisplayContext& dc, const PolygonObject& polygon) {
  const int clip = ClipFlatPolygon(r, polygon);
  if (clip < 0) return;
  const auto index = static_cast<std::uint8_t>(polygon.colourOrImage & 0xFF);
  const D3DCOLOR fixed = FixedColour(r, index);
  const bool lit = r.tintLevel == 0 && LightOn();
  PrimitiveBatch& batch = r.depthMode != 0 ? r.flatBatch : r.generalBatch;

  Source in[CLIP_LIST_VERTICES];
  D3DTLVERTEX out[CLIP_LIST_VERTICES];
  const int n = PolygonSources(polygon, clip, in);
  for (int i = 0; i < n; ++i) {
    const Source& s = in[i];
    ConvertPolygonVertex(r, s.x, s.y, s.z, out[i]);
    out[i].color = fixed;
    if (lit) {
      // Unlit the palette colour darkened by the tint, in full light the colour itself.
      std::uint32_t c[3];
      for (int k = 0; k < 3; ++k) {
        const std::int64_t p = Part(fixed, 16 - 8 * k);
        const std::int64_t dark = p * TintChannel(k) >> 8;
        c[k] = Channel(dark + ((p - dark) * s.shade >> 20));
      }
      out[i].color = Pack(Part(fixed, 24), c[0], c[1], c[2]);
    }
    out[i].tu = out[i].tv = 0.0f;
  }
  MakeRoom(r, batch, n, dc);
  if (AddFan(batch, out, n, KIND_FLAT, index, nullptr, nullptr, 80, 40)) FlushBatch(r, batch, dc);
}

// ---------------------------------------------------------------------------
// Lines and dots

bool SubmitLine(Renderer3D& r, DisplayContext& dc, const ShapePrimitive& line) {
  if (line.vertices == nullptr) return true;
  if (r.depthMode == 0) {
    // Without depth the primitives draw in the order given: what waits goes first.
    FlushBatch(r, r.generalBatch, dc);
    FlushBatch(r, r.flatBatch, dc);
    FlushBatch(r, r.wrapBatch, dc);
    FlushBatch(r, r.clampBatch, dc);
  }
  const int clip = ClipLineView(r, line.vertices);
  if (clip < 0) return true;
  const D3DCOLOR colour = FixedColour(r, line.colour);
  LineBatch& b = r.lineBatch;
  if (b.vertexCount + 2 > BATCH_VERTICES || b.lineCount + 1 > BATCH_LINES) FlushLines(r, b, dc);
  b.sizeEstimate += kLineEstimate;
  const std::uint32_t first = b.vertexCount;
  for (int i = 0; i < 2; ++i) {
    const Source s = clip == 1 ? FromPoly(*line.vertices[i]) : FromClip(ClippedLineEnds()[i]);
    D3DTLVERTEX& v = b.vertices[b.vertexCount++];
    ConvertPointVertex(r, s.x, s.y, s.z, v);
    v.color = MixPointFog(r, s.z, colour);
  }
  b.lines[b.lineCount++] = {KIND_FLAT, line.colour, first, first + 1};
  if (b.sizeEstimate > BATCH_SIZE_LIMIT || b.vertexCount > BATCH_VERTEX_LIMIT || b.lineCount > kLineLimit ||
      r.depthMode == 0)
    FlushLines(r, b, dc);
  return true;
}

bool SubmitDot(Renderer3D& r, DisplayContext& dc, const ShapePrimitive& dot) {
  if (dot.vertices == nullptr || dot.vertices[0] == nullptr) return true;
  PolyVertex moved{};
  if (ClipDotView(r, *dot.vertices[0], moved) < 0) return true;
  const D3DCOLOR colour = FixedColour(r, dot.colour);
  DotBatch& b = r.dotBatch;
  if (b.vertexCount + 1 > BATCH_VERTICES) FlushDots(r, b, dc);
  const Source s = FromPoly(moved);
  D3DTLVERTEX& v = b.vertices[b.vertexCount++];
  ConvertPointVertex(r, s.x, s.y, s.z, v);
  v.color = MixPointFog(r, s.z, colour);
  ++b.dotCount;
  if (b.vertexCount > kDotVertexLimit) FlushDots(r, b, dc);
  return true;
}
