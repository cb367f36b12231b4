// The span layer of the software polygon filler: the table of span routines
// (three sample widths x plain, remapping and translucent rows x ten kinds of
// fill), the shade tables and the remap table built from the blend table.
//
// The span state itself (width, shade level, translucency, colour and
// texture) is the 2-D layer's SpanState (draw2d.h): the last colour or
// texture set on any window is what the routines draw with.
#pragma once

#include <cstdint>

#include "graphics/draw2d.h"

// One edge of the edge walk at the current row, laid out like a PolyVertex so
// that the routines read the same places: screen x in 16.16, the row (left
// edge), u and v in 16.16 texels, shade with 16 fraction bits per level.
struct SpanEdge {
  std::int32_t x = 0, y = 0, z = 0;  // not read by the span routines
  std::int32_t sx = 0;
  std::int32_t row = 0;
  std::int32_t u = 0, v = 0;
  std::int32_t shade = 0;
};

// Row groups and widths of the routine table.
inline constexpr int SPAN_KINDS = 10;
inline constexpr int SPAN_ROWS = 9;  // 0-2 plain, 3-5 remap, 6-8 translucent; widths 1, 2, 4

// Kinds (the polygon object's fill modes).
enum SpanKind : int {
  SpanSolid = 0,
  SpanShadeDither = 1,
  SpanShade = 2,
  SpanTexture = 3,
  SpanTextureKey = 4,  // colour 254 transparent
  SpanTexture5 = 5,
  SpanShadedTextureDither = 6,
  SpanShadedTexture = 7,
  SpanBrighten = 8,
  SpanBrightenKey = 9,
};

inline constexpr std::uint8_t TRANSPARENT_COLOUR = 254;
inline constexpr std::uint8_t SHADE_A_TARGET = 223;
inline constexpr std::uint8_t SHADE_B_TARGET = 15;

// The colour tables: row c of a shade table is colour c faded in 16 steps
// (entry 0 is c itself); the remap table recolours a whole picture.
struct ShadeTables {
  std::uint8_t a[256 * 16];  // towards 223 (entry 15 exactly 223)
  std::uint8_t b[256 * 16];  // towards 15
  std::uint8_t c[256 * 16];  // towards 0, 4 or 15 by the blend level
};
extern ShadeTables Shades;
extern std::uint8_t RemapTable[256];

using SpanRoutineTable = SpanRoutine[SPAN_ROWS][SPAN_KINDS];
// The routines the filler draws with: the textured kinds fetch their texels
// several at a time (spansimd.h).
extern const SpanRoutineTable SpanRoutines;
// The same routines one sample at a time: the reference the others give the
// same bytes as.
extern const SpanRoutineTable SpanRoutinesScalar;

// The routine of a kind for the current span state (null for a kind outside
// 0 to 9). Registered with the 2-D layer's SelectWindowSpan by InstallSpans.
SpanRoutine SelectSpanRoutine(int kind);
void InstallSpans();

// Installs the 65536-byte blend table and builds shade tables A and B.
void SetBlendTable(const std::uint8_t* table);
void SetBlendLevel(WindowNode& window, std::int32_t level);
void SwapShadeLevel(WindowNode& window, std::int8_t* level);
void SwapDarkLevel(WindowNode& window, std::int8_t* level);
std::uint8_t ShadeColour(std::uint8_t colour, int step);

// Fades every colour towards `target` through the blend table's mixes.
void BuildShadeTable(const std::uint8_t* blend, std::uint8_t target, std::uint8_t* out);
