// A screen and a clean forms layer for each test: no display, no file system.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "general/winerror.h"
#include "platform/os.h"
#include "ui/forms/forms.h"
#include "ui/forms/uitools.h"

class UITest : public ::testing::Test {
 public:
  void SetUp() override {
    os::SetExitThrows(true);
    ResetFatalState();
    ResetFormsForTests();
    ResetUIToolsForTests();
    ClearKeyTables();
    SetEventMode(KeyTests);
    KeyTests.ForgetModifiers();
    // Left click, Tab and Return as the shared table would give them.
    SetSharedKeyTables({{KEYCODE_LEFTMOUSE, KEYSH_norm, KEYHIT, HOTKEY_LEFTMOUSE},
                        {KEYCODE_LEFTMOUSE, KEYSH_norm, KEYREL, HOTKEY_LEFTMOUSERLS},
                        {KEYCODE_LEFTMOUSE, KEYSH_norm, KEYHELD, HOTKEY_LEFTMOUSEHELD},
                        {0x0F, KEYSH_norm, KEYHIT, HOTKEY_NEXTCOMP},
                        {0x1C, KEYSH_norm, KEYHIT, HOTKEY_ENTER},
                        {0x0E, KEYSH_norm, KEYHIT, HOTKEY_BACKSPACEONEDIT},
                        {0x4D, KEYSH_normext, KEYHIT, HOTKEY_RIGHTONEDIT},
                        {0x4B, KEYSH_normext, KEYHIT, HOTKEY_LEFTONEDIT},
                        {0x39, KEYSH_norm, KEYHIT, HOTKEY_SPACEBAR}},
                       Codes());
    FormsHooks h;
    h.present = [](ScreenRecord&) {};
    h.clockStep = [] {};
    SetFormsHooks(h);
    screen.unitsX = screen.unitsY = 40;
    screen.width = 640;
    screen.height = 480;
    screen.bufferingMode = 1;
    // Pixels of its own, so that windows made over it know where their
    // corners lie (a window's corner is where its origin points).
    pixels.assign(640u * 480u, 0);
    screen.origin = pixels.data();
    screen.pitch = 640;
    screen.bytesPerPixel = 1;
    screen.head = &screen;
  }
  void TearDown() override {
    // Whatever a test left: close it all down.
    CloseAllSheets();
    ResetFormsForTests();
  }
  // Every sheet of the tree closed and gone, and nothing pending to launch.
  void CloseAllSheets() {
    Launch.builder = nullptr;
    while (Launch.root != nullptr) {
      Launch.pendingClose = nullptr;
      CloseSheet(Launch.root, 0);
      ApplyPendingSheets(screen);
    }
    Launch.builder = nullptr;
    Launch.current = nullptr;
  }
  static std::vector<std::uint16_t> Codes() {
    std::vector<std::uint16_t> c(KEYCODE_ROWS * KEYCODE_COLUMNS, 0);
    const char* row = "qwertyuiop";  // scan codes 0x10 .. 0x19
    for (int i = 0; row[i]; ++i) {
      c[(0x10 + i) * 8 + 0] = static_cast<std::uint16_t>(row[i]);
      c[(0x10 + i) * 8 + 2] = static_cast<std::uint16_t>(row[i] - 32);
    }
    return c;
  }
  void Frame() { UIFrame(screen); }
  ScreenRecord screen;
  std::vector<std::uint8_t> pixels;
};
