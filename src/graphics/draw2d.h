// Pixel-level drawing on one window: colour and texture state, pixels,
// rectangle fill and remap, clipped lines, the near-plane clip of 3-D lines
// and the shaded discs of the item markers. Coordinates are the window's own
// pixels; its clip rectangle is x .. right, y .. bottom.
#pragma once

#include <cstdint>

#include "graphics/wrapper.h"

void SetColour(WindowNode& window, std::uint8_t colour);
void SetColourRange(WindowNode& window, std::uint8_t colour, int range);
void SetTextureImagePtr(WindowNode& window, const std::uint8_t* image);

// Returns the byte replaced, or -1 (nothing written) outside the window.
int PlotPixel(WindowNode& window, int x, int y, std::uint8_t colour);
// Clip bits: 1 top, 2 bottom, 4 left, 8 right clipped; 3 / 12 rejected.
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

// The glyph routine of the font kinds that draw nothing.
int EmptyGlyph();
