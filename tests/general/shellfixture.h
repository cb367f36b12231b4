// A clean headless world for shell tests: private user and runtime
// directories, the headless backend reset, exits turned into FatalExit.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "general/gameclock.h"
#include "general/winerror.h"
#include "general/winmain.h"
#include "platform/headless.h"
#include "platform/os.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/skyduelshellXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
    std::filesystem::create_directories(dir_ + "/run");
    os::Options options;
    options.headless = true;
    std::string why;
    ASSERT_TRUE(os::Start(options, &why)) << why;
    os::headless::Reset();
    os::SetExitThrows(true);
    ResetFatalState();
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
