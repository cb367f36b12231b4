// What the sdl display backend shows, read back from its window: for the
// screenshot check. Only platform code and its tests include this.
#pragma once

#include <cstdint>
#include <vector>

namespace dd::sdl {

// The window's pixels as 0xAARRGGBB, row by row, as the last present left
// them. False when nothing has been presented into a window yet.
bool ReadWindowPixels(std::vector<std::uint32_t>* pixels, int* width, int* height);

}  // namespace dd::sdl
