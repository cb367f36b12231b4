// The X server's screen read back, for tests that look at what a player
// sees. Kept apart: Xlib's macros clash with the test framework's names.
#pragma once

#include <cstdint>
#include <vector>

namespace xscreen {

// The default screen's size; false without a display.
bool Size(int* width, int* height);
// The rectangle's pixels as 0xRRGGBB, row by row; false without a display.
bool Read(int x, int y, int width, int height, std::vector<std::uint32_t>* rgb);

}  // namespace xscreen
