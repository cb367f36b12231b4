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
// The hints set before a renderer is made: nearest scaling, and the software
// renderer's window surface shown as it is.
void RendererHints();

// The parts of an output of ow x oh that a placement leaves uncovered, as up
// to four rectangles (top, bottom, left, right), none empty: the bars.
int Bars(const Placement& p, int ow, int oh, Placement bars[4]);

// An 8-bit picture of width x height (rows `fromPitch` bytes apart) through
// 256 colours into 32-bit pixels (rows `toPitch` bytes apart).
void IndexedToArgb(const std::uint8_t* from, int fromPitch, int width, int height, const std::uint32_t colours[256],
                   std::uint32_t* to, int toPitch);

// A position in the window (as its mouse events give it) as a pixel of the
// display mode, through the placement of the last picture shown and the
// window's size now. False (and the position unchanged) while no picture
// has been shown in that window.
bool WindowToModePixel(void* sdlWindow, int wx, int wy, int* px, int* py);

// The last picture shown again, placed for the window's size now (an expose
// or a resize); nothing when none has been shown.
void Repaint(void* sdlWindow);

// The window is about to be destroyed: the renderer and texture made for it
// go with it (SDL leaves a window's renderer behind otherwise).
void WindowGoing(void* sdlWindow);

// The window's pixels as 0xAARRGGBB, row by row, as the last present left
// them. False when nothing has been presented into a window yet.
bool ReadWindowPixels(std::vector<std::uint32_t>* pixels, int* width, int* height);

}  // namespace dd::sdl
