// The program's own mouse pointer: three saved backgrounds in the screen
// record, drawn into each frame by the present and moved between frames on
// the visible surface; and the icons drawn from the same sprite file.
#pragma once

#include <cstdint>

#include "graphics/wrapper.h"

void LoadPointer(ScreenRecord& s, std::uint16_t file);
// A fixed-up sprite file already in memory becomes the pointer file.
void UsePointerFile(ScreenRecord& s, const std::uint8_t* file);
void ReleasePointer(ScreenRecord& s);
void PlacePointer(ScreenRecord& s, int save, std::uint16_t image, std::int32_t x, std::int32_t y);
// Null when the image is not in the file (nothing is drawn then).
const std::uint8_t* PointerImageData(ScreenRecord& s, std::uint16_t image);
void DrawPointer(ScreenRecord& s, const std::uint8_t* codes, int save);
void RestorePointer(ScreenRecord& s, int save);
int PlotClipped(ScreenRecord& s, int x, int y, std::uint8_t value);
void MovePointer(ScreenRecord& s, std::int32_t x, std::int32_t y, std::uint16_t image);
void DrawIcon(WindowNode& window, std::int32_t x, std::int32_t y, int n);
// The present's pointer hooks (the pointer position is the caller's).
void InstallPointerHooks(void (*position)(std::int32_t* x, std::int32_t* y));

inline constexpr std::uint16_t START_FONT_FILE = 0x6602;
inline constexpr std::uint16_t POINTER_FILE = 0x660D;
// Start-up: the start font becomes resident in the screen record and the
// pointer file is loaded; the present then draws the pointer.
void LoadStartFont(ScreenRecord& s);
