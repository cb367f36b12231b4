// What the sdl display backend shows, read back from its window: for the
// screenshot check. Only platform code and its tests include this.
#pragma once

#include <cstdint>
#include <vector>

namespace dd::sdl {

// Where a picture of the display mode's size sits in the window's output:
// scaled to fit with its shape kept and centred (bars at the sides or top and
// bottom), or at whole multiples only with integer scaling.
struct Placement {
  int x, y, w, h;
};
Placement PlacePicture(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight, bool integer);
// The picture pixel under an output pixel: the inverse of the placement.
// Positions in the bars map to the nearest edge pixel.
void OutputToPicture(const Placement& p, int pictureWidth, int pictureHeight, int ox, int oy, int* px, int* py);

// A position in the window (as its mouse events give it) as a pixel of the
// display mode, through the placement of the last picture shown and the
// window's size now. False (and the position unchanged) while no picture
// has been shown in that window.
bool WindowToModePixel(void* sdlWindow, int wx, int wy, int* px, int* py);

// The last picture shown again, placed for the window's size now (an expose
// or a resize); nothing when none has been shown.
void Repaint(void* sdlWindow);

// The window's pixels as 0xAARRGGBB, row by row, as the last present left
// them. False when nothing has been presented into a window yet.
bool ReadWindowPixels(std::vector<std::uint32_t>* pixels, int* width, int* height);

}  // namespace dd::sdl
