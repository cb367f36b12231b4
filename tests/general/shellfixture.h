// A clean headless world for shell tests: private user and runtime
// directories, the headless backend reset, exits turned into FatalExit.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "general/gameclock.h"
#include "general/winerror.h"
#include "shell/winmain.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "common/headlessworld.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnterHeadlessWorld("shell", &dir_);
    ResetShellForTests();
    ClockReset(Clock);
  }
  void TearDown() override {
    os::GlobalDeleteAllAtoms("Zephyrion");
    os::Stop();
    std::filesystem::remove_all(dir_);
  }
  bool CrashMarked() { return os::GlobalFindAtom("ZephyrionCRASH") != 0; }

  std::string dir_;
};
