/*
 * Each call opens its own connection to the default display and closes it before returning, so no
 * state is shared between calls.
 */
#include "xscreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xscreen {

bool Size(int* width, int* height) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  *width = DisplayWidth(d, DefaultScreen(d));
  *height = DisplayHeight(d, DefaultScreen(d));
  XCloseDisplay(d);
  return true;
}

bool Read(int x, int y, int width, int height, std::vector<std::uint32_t>* rgb) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  // The rectangle must lie wholly inside the root window, or the server answers BadMatch instead
  // of an image.
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image != nullptr) {
    rgb->resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // At width 4, column 1 of row 2 lands at index 9.
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col)
        (*rgb)[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(col)] =
            static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFFu;
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  // The image is already freed; its pointer only tells whether rgb was filled.
  return image != nullptr;
}

}  // namespace xscreen
