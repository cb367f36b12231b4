// The real sdl backend's window for the screenshot tests: private user and
// runtime directories, the backend started windowed, one 640 x 480 window
// shown and its first messages handled. Needs an X display.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/os.h"

inline os::LRESULT SdlShotProc(os::HWND w, os::UINT m, os::WPARAM wp, os::LPARAM lp) {
  return os::DefWindowProc(w, m, wp, lp);
}

// Sets *window, or fails the test.
inline void OpenSdlShotWindow(const char* className, os::HWND* window) {
  std::string dir = std::string("/tmp/skyduel") + className + "XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  os::ResetPathsForTests();

  os::Options options;
  options.windowed = true;
  std::string why;
  ASSERT_TRUE(os::Start(options, &why)) << why;
  ASSERT_STREQ(os::BackendName(), "sdl");
  os::WNDCLASS wc;
  wc.lpfnWndProc = SdlShotProc;
  wc.lpszClassName = className;
  os::RegisterClass(wc);
  *window = os::CreateWindowEx(0, className, className, os::WS_POPUP, 0, 0, 640, 480);
  ASSERT_NE(*window, nullptr);
  os::ShowWindow(*window, os::SW_SHOWNORMAL);
  os::MSG msg;
  while (os::PeekMessage(&msg, os::PM_REMOVE)) os::DispatchMessage(&msg);
}
