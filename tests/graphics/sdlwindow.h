// The real sdl backend's window for the screenshot tests: the backend
// started windowed, one 640 x 480 window shown and its first messages
// handled. Needs an X display.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/displaysdl.h"
#include "platform/os.h"

inline os::LRESULT SdlShotProc(os::HWND w, os::UINT m, os::WPARAM wp, os::LPARAM lp) {
  return os::DefWindowProc(w, m, wp, lp);
}

// Sets *window, or fails the test. Windowed at 640 x 480, or full screen at
// the desktop's size.
inline void OpenSdlShotWindow(const char* className, os::HWND* window, os::WNDPROC proc = SdlShotProc,
                              bool windowed = true, const char* scale = "fit") {
  // The user and runtime directories are the test's own (tests/common/testmain.cpp).
  os::Options options;
  options.windowed = windowed;
  options.scale = scale;
  std::string why;
  ASSERT_TRUE(os::Start(options, &why)) << why;
  ASSERT_STREQ(os::BackendName(), "sdl");
  os::WNDCLASS wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  os::RegisterClass(wc);
  *window = os::CreateWindowEx(0, className, className, os::WS_POPUP, 0, 0, 640, 480);
  ASSERT_NE(*window, nullptr);
  os::ShowWindow(*window, os::SW_SHOWNORMAL);
  os::MSG msg;
  while (os::PeekMessage(&msg, os::PM_REMOVE)) os::DispatchMessage(&msg);
}

// The window's pixels as read back after a present, seen through the
// presenter's aspect-correct scaling of the 640 x 480 picture.
struct ShownPicture {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  double scale = 1, left = 0, top = 0;

  bool Read() {
    if (!dd::sdl::ReadWindowPixels(&pixels, &width, &height)) return false;
    scale = std::min(width / 640.0, height / 480.0);
    left = (width - 640 * scale) / 2;
    top = (height - 480 * scale) / 2;
    return true;
  }
  // The RGB of picture pixel (x, y) as the window shows it.
  std::uint32_t At(int x, int y) const {
    const int wx = static_cast<int>(left + (x + 0.5) * scale);
    const int wy = static_cast<int>(top + (y + 0.5) * scale);
    return pixels[static_cast<std::size_t>(wy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(wx)] &
           0xFFFFFF;
  }
};
