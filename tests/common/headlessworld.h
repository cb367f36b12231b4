// A test's own small world: a fresh directory with private user and runtime
// directories, the headless backend started and reset, exits that throw
// FatalExit, and no fatal text pending. Each fixture's SetUp starts here, and
// its TearDown ends with LeaveHeadlessWorld.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "files/fileman.h"
#include "general/winerror.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "platform/osfile.h"

// Fills *root with the new directory ("/tmp/skyduel<tag>XXXXXX": no '-' in
// it, since test paths end up on the game's command line).
inline void EnterHeadlessWorld(const char* tag, std::string* root) {
  std::string pattern = std::string("/tmp/skyduel") + tag + "XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  *root = pattern;
  std::filesystem::create_directories(*root + "/run");
  setenv("XDG_DATA_HOME", (*root + "/xdg").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (*root + "/run").c_str(), 1);
  os::ResetPathsForTests();
  os::Options options;
  options.headless = true;
  std::string why;
  ASSERT_TRUE(os::Start(options, &why)) << why;
  os::headless::Reset();
  os::SetExitThrows(true);
  ResetFatalState();
}

// The world's end: the file manager emptied and its roots cleared, no fatal
// text pending, the backend stopped and reset, the directory removed and the
// paths back to the environment's.
inline void LeaveHeadlessWorld(const std::string& root) {
  FILEMAN.Reset();
  os::SetFileRoots("", "");
  ResetFatalState();
  os::Stop();
  os::headless::Reset();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  os::ResetPathsForTests();
}
