// The polygon object: fill set-ups, vertices, the hand-over to the 3-D
// renderer, the blend table and the cockpit's column limits.
#include "graphics/polygon.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "general/winerror.h"
#include "geom3d/imagemap.h"
#include "hardware/frameaddr.h"
#include "hardware/hardpub.h"

namespace {

constexpr const char* kPolygonPath = "C:graphics\\polygon%i ";

const std::uint8_t* lightFlag = nullptr;
LandscapeFileSource landscapeFiles = nullptr;
FileBlock* ownBlendBlock = nullptr;  // without a landscape source

// The number goes into the message and tells which check failed: 3339 is a used-up vertex pool,
// 493 a full vertex list in AddPolyVertex.
[[noreturn]] void PolygonFatal(int line) { FatalError(Error, kPolygonPath, line); }

const std::uint8_t* ImageMapSource(int n) { return GetImageMap(ImageMaps(), n < 0 ? -n : n); }

void ReleaseLimits() { FreeColumnLimits(PolyObj); }

// Starts a new polygon.
void Begin(PolygonObject& p) {
  // Rewinding nextFree hands the previous polygon's records out again, so pointers to its vertices
  // go stale here. The list is set back to ivertz as well, since clipping can leave it elsewhere.
  p.vertexCount = 0;
  p.nextFree = p.pool;
  p.vertexList = p.ivertz + 1;
  p.vertexList[0] = nullptr;
  p.nearFlag = 0;
  p.farFlag = 0;
}

// Must come last in a fill set-up, because the span lookup depends on the fill mode and the target
// chosen before it.
void Finish(PolygonObject& p, ScanRoutine scan, ScanRoutine row) {
  p.scanRoutine = scan;
  p.rowRoutine = row;
  p.spanRoutine = p.target != nullptr ? SelectWindowSpan(*p.target, p.fillMode) : SelectSpanRoutine(p.fillMode);
}

// Steps 1 to 5 of every vertex variant; the caller sets u, v and shade.
PolyVertex& Append(PolygonObject& p, int line, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t sx,
                   std::int32_t sy, std::int16_t e) {
  // The terminator written below lands at index vertexCount, so the list needs one slot more than
  // POLY_MAX_VERTICES.
  if (p.vertexCount >= POLY_MAX_VERTICES) PolygonFatal(line);
  if (p.nextFree >= p.poolEnd) PolygonFatal(3339);
  PolyVertex& v = *p.nextFree++;
  v = PolyVertex{x, y, z, sx, sy, 0, 0, 0, e};
  // Depth 1.0 in 16.16, brought to this vertex's exponent: e = 4 gives 0x1000. UnifyVertexShift
  // sets the final limit once the exponents agree.
  p.nearLimit = PolyShift(0x10000, e);
  if (z < p.nearLimit) p.nearFlag = 1;
  // z is brought to the units of farDistance first: e = 16 compares it unchanged, e = 4 compares z
  // >> 12. A farDistance of 0 means no far limit.
  if (p.farDistance != 0 && PolyShift(z, 16 - e) > p.farDistance) p.farFlag = 1;
  p.vertexList[p.vertexCount++] = &v;
  p.vertexList[p.vertexCount] = nullptr;
  return v;
}

PolyVertex& AppendPoint(PolygonObject& p, int line, const ProjectedPoint& q) {
  return Append(p, line, q.x, q.y, q.z, q.sx, q.sy, q.e);
}

PolyVertex& AppendLand(PolygonObject& p, int line, const LandVertex& q) {
  return Append(p, line, q.x, q.y, q.z, q.sx, q.sy, q.e);
}

// Without a bound flag the light counts as off.
bool LightOn() { return lightFlag != nullptr && *lightFlag != 0; }

void SetImageFields(PolygonObject& p, int n) {
  if (p.target != nullptr) SetTextureImage(*p.target, n);
  p.colourOrImage = static_cast<std::int16_t>(n);
  p.imageData = GetImageMap(ImageMaps(), n);
}

// The image maps may be freed under a polygon once its fill is set (a purge
// when memory runs short, a reset of the file manager), and the shape code
// draws a kept polygon again much later: a fill that names its image by
// number takes the map afresh from the cache for every draw.
void RefreshImage(PolygonObject& p) {
  const bool textured = p.fillMode == FillImage || p.fillMode == FillImageKey || p.fillMode == FillShadedImageDither ||
                        p.fillMode == FillShadedImage;
  // Fills set from a pointer carry -1 and keep their data, since there is no number to look up
  // again.
  if (textured && p.colourOrImage >= 0) SetImageFields(p, p.colourOrImage);
}

// The data is borrowed, so it must stay valid until the polygon has been drawn for the last time.
// The -1 is what RefreshImage recognises.
void SetImagePtrFields(PolygonObject& p, const std::uint8_t* data) {
  if (p.target != nullptr) SetTextureImagePtr(*p.target, data);
  p.colourOrImage = -1;
  p.imageData = data;
}

}  // namespace

PolygonObject PolyObj;

PolygonObject::PolygonObject() {
  nextFree = pool;
  poolEnd = pool + POLY_POOL_SIZE;
  vertexList = ivertz + 1;
  // Shares its array with zvertzList. That works because a z clip copies its result back to ivertz
  // before the window clip starts writing.
  windowClipList = zvertz + 1;
  zvertzList = zvertz + 1;
  // The 2-D layer's window calls reach the span table and the image maps.
  InstallSpans();
  SetTextureImageSource(&ImageMapSource);
  SetPolygonLimitsRelease(&ReleaseLimits);
}

PolygonObject::~PolygonObject() { delete[] columnLimits; }

// ---------------------------------------------------------------------------

bool SetPolyWindow(PolygonObject& p, WindowNode& window) {
  // The window is kept by pointer but its bounds are copied, so a window that is moved or resized
  // must be set again for the clip to follow.
  p.target = &window;
  p.clipLeft = window.x;
  p.clipRight = window.right;
  p.clipTop = window.y;
  p.clipBottom = window.bottom;
  return true;
}

// Returning the old setting lets a caller switch the facing test for a few polygons and put it
// back.
std::uint8_t SetPolyCulling(PolygonObject& p, std::uint8_t on) {
  const std::uint8_t previous = p.backFaceTest;
  p.backFaceTest = on;
  return previous;
}

// Picks the span again for the present fill and target while keeping the vertices, which a fill
// set-up would discard.
void ReselectSpans(PolygonObject& p) {
  p.spanRoutine = p.target != nullptr ? SelectWindowSpan(*p.target, p.fillMode) : SelectSpanRoutine(p.fillMode);
}

void SetPolyColour(PolygonObject& p, std::uint8_t colour) {
  Begin(p);
  p.fillMode = FillColour;
  if (colour == TRANSPARENT_COLOUR && p.target != nullptr) {
    // The cockpit mask: quads; the previous width is not restored.
    std::int16_t width = 4;
    // Swapped before Finish, so the span is selected with the new width in place.
    SwapSpanDepth(*p.target, &width);
  }
  if (p.target != nullptr) SetColour(*p.target, colour);
  p.colour = colour;
  p.colourOrImage = colour;
  p.primitiveKind = PrimFlat;
  Finish(p, &ScanColour, &RowColour);
}

void SetPolyShade(PolygonObject& p, std::uint8_t colour, std::int16_t range) {
  Begin(p);
  p.fillMode = p.dither == 1 ? FillShadeDither : FillShade;
  p.colour = colour;
  p.colourRange = range;
  if (p.target != nullptr) SetColourRange(*p.target, colour, range);
  p.colourOrImage = colour;
  p.primitiveKind = PrimFlat;
  Finish(p, &ScanShade, &RowShade);
}

void SetPolyImage(PolygonObject& p, std::int16_t number) {
  Begin(p);
  // A negative number names the image of its magnitude, as the shaded image
  // fill takes it; the image-map cache knows only 0 to 511.
  const int n = number < 0 ? -number : number;
  // Images up to 256 use the plain fill, higher ones the keyed fill: -300 becomes image 300 and is
  // keyed, while imageNumber keeps the -300.
  p.fillMode = n <= 256 ? FillImage : FillImageKey;
  p.imageNumber = number;
  SetImageFields(p, n);
  p.primitiveKind = p.fillMode == FillImage ? PrimTextured : PrimTexturedKey;
  Finish(p, &ScanImage, &RowImage);
}

void SetPolyImagePtr(PolygonObject& p, const std::uint8_t* data) {
  Begin(p);
  p.fillMode = FillImage;
  SetImagePtrFields(p, data);
  p.primitiveKind = PrimTextured;
  Finish(p, &ScanImagePtr, &RowImage);
}

void SetPolyShadedImage(PolygonObject& p, std::int16_t number, std::int16_t range) {
  // Tested before Begin, so a refused call leaves the previous polygon untouched.
  if (range != -1) PolygonFatal(356);  // "Bad colour range value"
  Begin(p);
  const int n = number < 0 ? -number : number;
  p.fillMode = p.dither == 1 ? FillShadedImageDither : FillShadedImage;
  p.imageNumber = number;
  p.colourRange = range;
  if (p.target != nullptr) SetColourRange(*p.target, 16, 16);
  SetImageFields(p, n);
  // The sign matters to the renderer's primitive only: -5 draws image 5 as the keyed kind, with
  // the same fill mode as 5.
  p.primitiveKind = number >= 0 ? PrimTextured : PrimTexturedKey;
  Finish(p, &ScanShadedImage, &RowShadedImage);
}

// Unlike the numbered variant this takes a range other than -1 and stores it as given.
void SetPolyShadedImagePtr(PolygonObject& p, const std::uint8_t* data, std::int16_t range) {
  Begin(p);
  p.fillMode = p.dither == 1 ? FillShadedImageDither : FillShadedImage;
  p.colourRange = range;
  if (p.target != nullptr) SetColourRange(*p.target, 16, 16);
  SetImagePtrFields(p, data);
  p.primitiveKind = PrimTextured;
  Finish(p, &ScanShadedImagePtr, &RowShadedImage);
}

// ---------------------------------------------------------------------------
// Vertices

int AddPolyVertex(PolygonObject& p, const ProjectedPoint& point) {
  PolyVertex& v = AppendPoint(p, 493, point);
  // 0x100000 is shade 256 in the 12-bit fraction used by the shaded variants. With the light off
  // the shade stays at the 0 that Append wrote.
  if (LightOn()) v.shade = 0x100000;
  return p.vertexCount;
}

int AddPolyVertexShaded(PolygonObject& p, const ProjectedPoint& point, std::int16_t shade) {
  PolyVertex& v = AppendPoint(p, 542, point);
  // Multiplied rather than shifted, so a negative shade is well defined; 16 becomes 0x10000.
  v.shade = shade * (1 << 12);
  return p.vertexCount;
}

int AddPolyVertexUV(PolygonObject& p, const ProjectedPoint& point, std::int16_t u, std::int16_t v) {
  PolyVertex& r = AppendPoint(p, 589, point);
  // Texture coordinates become 16.16: u = 3 is stored as 0x30000.
  r.u = u * (1 << 16);
  r.v = v * (1 << 16);
  if (LightOn()) r.shade = 0x100000;
  return p.vertexCount;
}

int AddPolyVertexUVShade(PolygonObject& p, const ProjectedPoint& point, std::int16_t u, std::int16_t v,
                         std::int16_t shade) {
  PolyVertex& r = AppendPoint(p, 781, point);
  r.u = u * (1 << 16);
  r.v = v * (1 << 16);
  r.shade = shade * (1 << 12);
  return p.vertexCount;
}

// The land variants do not look at the light flag, so an unshaded point keeps shade 0.
int AddPolyPoint(PolygonObject& p, const LandVertex& vertex) {
  AppendLand(p, 640, vertex);
  return p.vertexCount;
}

int AddPolyPointShaded(PolygonObject& p, const LandVertex& vertex, std::int16_t shade) {
  PolyVertex& v = AppendLand(p, 686, vertex);
  v.shade = shade * (1 << 12);
  return p.vertexCount;
}

int AddPolyPointUV(PolygonObject& p, const LandVertex& vertex, std::int16_t u, std::int16_t v) {
  PolyVertex& r = AppendLand(p, 733, vertex);
  r.u = u * (1 << 16);
  r.v = v * (1 << 16);
  return p.vertexCount;
}

int AddPolyPointUVShade(PolygonObject& p, const LandVertex& vertex, std::int16_t u, std::int16_t v,
                        std::int16_t shade) {
  PolyVertex& r = AppendLand(p, 830, vertex);
  r.u = u * (1 << 16);
  r.v = v * (1 << 16);
  r.shade = shade * (1 << 12);
  return p.vertexCount;
}

// ---------------------------------------------------------------------------

void DrawPolygon(PolygonObject& p) {
  // Fewer than three vertices enclose no area, and without a target there is nowhere to draw.
  if (p.vertexCount < 3 || p.target == nullptr) return;
  RefreshImage(p);
  // Comes before both paths: the renderer and the z clips compare depths that are meaningful only
  // under one exponent.
  UnifyVertexShift(p);
  p.handOverCount = static_cast<std::int16_t>(p.vertexCount);
  p.handOverList = p.vertexList;
  // A window without a screen record, or a renderer that declines, falls through to the software
  // path.
  if (p.target->head != nullptr && DrawPolygonHw(*p.target->head, p)) return;

  // The near clip runs before the facing test, which therefore reads the first three vertices of
  // the clipped list. Polygons facing away are dropped before the cost of the remaining clips.
  if (p.nearFlag != 0 && !ClipPolygonNearZ(p)) return;
  if (p.backFaceTest != 0 && !PolyFacesViewer(p)) return;
  if (p.farFlag != 0 && p.farDistance != 0 && !ClipPolygonFarZ(p)) return;
  if (!ClipPolygonToWindow(p)) return;
  if (HiddenByColumnLimits(p)) return;
  ScanPolygon(p);
}

void ShiftPolyList(PolygonObject& p, int n) {
  // Unsigned arithmetic lets repeated scrolling wrap around instead of overflowing; n = 1 moves
  // the texture by one whole unit of v.
  const std::uint32_t step = static_cast<std::uint32_t>(n) << 16;
  for (int i = 1; i <= p.vertexCount; ++i) {
    PolyVertex* v = p.Vertex(i);
    v->v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v->v) + step);
  }
}

void LoadBlendTable(PolygonObject& p) {
  if (p.blendTable != nullptr) return;
  const std::uint8_t* data = nullptr;
  std::int32_t size = 0;
  if (landscapeFiles != nullptr) {
    data = landscapeFiles(2, &size);
  } else {
    // The block stays open after loading, because blendTable points into its bytes.
    if (ownBlendBlock == nullptr) ownBlendBlock = new FileBlock;
    OpenFileBlock(*ownBlendBlock, BLEND_TABLE_FILE);
    data = ownBlendBlock->Bytes();
    size = ownBlendBlock->Size();
  }
  // A size byte, then a mix for every pair of colours: the routines index
  // all 65536 of them.
  if (data == nullptr || size < 1 + BLEND_TABLE_BYTES)
    FATAL_MSG("C:graphics\\polygon", "Blend table (file %x) holds %i bytes, needs %i",
              static_cast<unsigned>(BLEND_TABLE_FILE), static_cast<int>(size), 1 + BLEND_TABLE_BYTES);
  // Skips the leading size byte, so that index 0 is the first mix.
  p.blendTable = data + 1;
  SetBlendTable(p.blendTable);
}

// Both table pointers are cleared before the block is closed. A table that came from the landscape
// source is just forgotten, as it belongs to that source.
void ClearPolyState(PolygonObject& p) {
  p.blendTable = nullptr;
  // The file goes back to its owner: the spans must not keep reading it.
  Spans.blendTable = nullptr;
  if (ownBlendBlock != nullptr) {
    CloseFileBlock(*ownBlendBlock);
    delete ownBlendBlock;
    ownBlendBlock = nullptr;
  }
}

// True tells the caller to build the limits again, either because the key changed or because the
// table was missing and has just been allocated with zeros. Repeating the same three values gives
// false.
bool SetPolyTriple(PolygonObject& p, std::int16_t a, std::int16_t b, std::int16_t c) {
  if (p.columnLimits == nullptr) {
    AllocColumnLimits(p);
  } else if (p.viewKey[0] == a && p.viewKey[1] == b && p.viewKey[2] == c) {
    return false;
  }
  p.viewKey[0] = a;
  p.viewKey[1] = b;
  p.viewKey[2] = c;
  return true;
}

void AllocColumnLimits(PolygonObject& p) {
  FreeColumnLimits(p);
  const int width = p.target != nullptr && p.target->width > 0 ? p.target->width : 0;
  // At least one entry is allocated, so the pointer is not null even without a window; the count
  // then stays 0 and no column is looked up.
  p.columnLimits = new ColumnLimit[static_cast<std::size_t>(width > 0 ? width : 1)]();
  p.columnLimitCount = width;
}

void FreeColumnLimits(PolygonObject& p) {
  delete[] p.columnLimits;
  p.columnLimits = nullptr;
  // Points at the limits being freed, so it must go with them; HiddenByColumnLimits hides nothing
  // while it is null.
  p.activeColumnLimits = nullptr;
  p.columnLimitCount = 0;
}

void BuildPolyEdgeTable(PolygonObject& p) {
  WindowNode* w = p.target;
  // Pixels are read as single bytes, so other depths are left alone.
  if (w == nullptr || p.columnLimits == nullptr || w->origin == nullptr || w->bytesPerPixel != 1) return;
  ScreenRecord* s = w->head;
  if (s != nullptr) LockFrameSurface(*s, true, 1, 3);
  // The table may have been allocated for a window of another width, so the smaller count rules.
  const int columns = w->width < p.columnLimitCount ? w->width : p.columnLimitCount;
  const std::int32_t top = w->y, bottom = w->y + w->height;
  auto pixel = [w](int column, std::int32_t row) {
    return *OffsetAddress(w->origin, static_cast<std::intptr_t>(row) * w->pitch + w->x + column);
  };
  std::int32_t first = top, end = bottom;
  for (int c = 0; c < columns; ++c) {
    // One column in four is measured and the next three reuse its limits: columns 5, 6 and 7 take
    // those of column 4.
    if (c % 4 == 0) {
      first = top;
      end = bottom;
      if (pixel(c, first) == TRANSPARENT_COLOUR) do
          ++first;
        while (first < end && pixel(c, first) == TRANSPARENT_COLOUR);
      if (pixel(c, end - 1) == TRANSPARENT_COLOUR) do
          --end;
        while (end > first && pixel(c, end - 1) == TRANSPARENT_COLOUR);
    }
    // The end is exclusive. If rows 0, 1, 8 and 9 of a ten-row window at y = 0 are transparent,
    // the entry is {2, 8}.
    p.columnLimits[c] = {first, end};
  }
  if (s != nullptr) UnlockFrameSurface(*s, 1, 3);
}

// The address is kept and read again for each unshaded shape vertex, so the flag must outlive its
// use here.
void BindShapeLightFlag(const std::uint8_t* flag) { lightFlag = flag; }
// Takes effect at the next load; a table already loaded stays until ClearPolyState.
void SetLandscapeFileSource(LandscapeFileSource source) { landscapeFiles = source; }
