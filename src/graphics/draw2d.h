// Pixel-level drawing on one window: colour and texture state, pixels,
// rectangle fill and remap, clipped lines, the near-plane clip of 3-D lines
// and the shaded discs of the item markers. Coordinates are the window's own
// pixels; its clip rectangle is x .. right, y .. bottom. (The window's own
// members of the same names take logical units: wrapper.h.)
//
// Each figure is clipped once, and its rows and runs are then written with
// the pixel depth chosen once; all drawing is bracketed by the frame-surface
// lock of the level range 1 to 3.
#pragma once

#include <cstdint>

#include "graphics/wrapper.h"

// The span fillers' one shared state: the last colour or texture set on any
// window decides what the span routines draw with. The span fillers keep
// their tables (shade tables, remap table, the routine table) beside it.
struct SpanState {
  std::int16_t width = 4;        // bytes per sample: 1, 2, or anything else 4
  std::int16_t shadeLevel = 0;   // 0: no remap
  std::int16_t translucent = 0;  // chooses the translucent routines (shade level 0)
  std::int32_t blendLevel = -1;
  const std::uint8_t* blendTable = nullptr;
  const std::uint8_t* texture = nullptr;  // texels, row by row
  std::uint32_t uMask = 0;                // ((1 << log2 width) - 1) << 16
  std::uint32_t vMask = 0;                // ((1 << log2 height) - 1) << 16
  std::uint32_t colour = 0;               // the colour index in all four bytes
  std::uint8_t vShift = 0;                // 16 - log2 width
};
extern SpanState Spans;

void SetSpanParams(std::uint8_t colour, int log2Width, int log2Height, const std::uint8_t* texture);
// Exchanges the span width with *value (the old width comes back through it).
void SwapSpanDepth(WindowNode& window, std::int16_t* value);
void SetSpanTranslucent(WindowNode& window, std::int16_t flag);

// A span routine: row address, left and right edge of the edge walk.
struct SpanEdge;
using SpanRoutine = void (*)(std::uint8_t* row, const SpanEdge& left, const SpanEdge& right);
// The span fillers register their routine table's selection; until then no
// routine is chosen (null). Each setter returns what it replaces.
using SpanSelector = SpanRoutine (*)(int kind);
SpanSelector SetSpanRoutineSelector(SpanSelector select);
SpanRoutine SelectWindowSpan(WindowNode& window, int kind);

void SetColour(WindowNode& window, std::uint8_t colour);
void SetColourRange(WindowNode& window, std::uint8_t colour, int range);

// The shade fonts draw every glyph pixel at this step up from the window
// colour (the data kit renders them so), at either depth.
inline constexpr int SHADE_FONT_INK = 15;
// The window colour under which a shade font's glyphs come out in exactly
// the palette colour ink: for a screen whose text must be one colour (black
// digits on a white label), not the top of the run of colours above it.
constexpr std::uint8_t ShadeFontColourFor(std::uint8_t ink) { return static_cast<std::uint8_t>(ink - SHADE_FONT_INK); }

void SetTextureImagePtr(WindowNode& window, const std::uint8_t* image);
// Image map n of the image-map cache as the texture; the 3-D code registers
// where the maps come from (without it the texture stays as it is).
void SetTextureImage(WindowNode& window, int image);
using TextureSource = const std::uint8_t* (*)(int n);
TextureSource SetTextureImageSource(TextureSource imageMap);

// Returns the byte replaced, or -1 (nothing written) outside the window.
int PlotPixel(WindowNode& window, int x, int y, std::uint8_t colour);
// Clip bits: 1 top, 2 bottom, 4 left, 8 right clipped; 3 / 12 rejected.
// 8-bit windows are filled with the colour, 16-bit ones with its 5:6:5 pixel.
int FillRect(WindowNode& window, int x, int y, int width, int height);
int RemapRect(WindowNode& window, int x, int y, int width, int height);
void ClearWindow(WindowNode& window, std::uint8_t colour);

int OutCode(const WindowNode& window, int x, int y);
void DrawLine(WindowNode& window, int x1, int y1, int x2, int y2);
void ClipCode(WindowNode& window, float x1, float y1, float x2, float y2);
void DrawLine8(WindowNode& window, int x1, int y1, int x2, int y2);
void DrawLine16(WindowNode& window, int x1, int y1, int x2, int y2);

// A view-space point: x, y, z with 16 - e fraction bits.
struct ViewPoint {
  std::int32_t x, y, z;
  std::int32_t e;
};
bool ClipLine3D(WindowNode& window, ViewPoint& a, ViewPoint& b);

void DrawCircle(WindowNode& window, int a, int b, int radius, int cx, int cy);
