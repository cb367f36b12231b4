// A private data directory and user directory per test, the headless
// backend, fatal errors that throw, and a clean file manager.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/fileman.h"
#include "files/winfile.h"
#include "general/settings.h"
#include "general/winerror.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "platform/osfile.h"
#include "writers.h"
#include "common/headlessworld.h"

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnterHeadlessWorld("files", &root_);
    data_ = root_ + "/data";
    user_ = root_ + "/user";
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(user_);
    os::SetFileRoots(data_, user_);
    FILEMAN.Reset();
    ResetCDStreams();
    SettingsDefaults(Settings);
  }

  void TearDown() override {
    ResetCDStreams();
    FILEMAN.Reset();
    SetBlockAllocator(nullptr, nullptr);
    SetLandscapePurgeHook(nullptr);
    SetShapePurgeHook(nullptr);
    SetImageMapPurgeHook(nullptr);
    LeaveHeadlessWorld(root_);
  }

  // A file of the data directory (relative path with '/').
  void Put(const std::string& rel, const std::string& bytes) {
    std::string why;
    ASSERT_TRUE(mkdata::WriteFileAtomic(data_ + "/" + rel, bytes, &why)) << why;
  }
  void PutDirDir(const std::string& relDir, const std::vector<std::string>& names) {
    Put((relDir.empty() ? "" : relDir + "/") + "DIR.DIR", mkdata::DirDirBinary(names));
  }

  // The fatal text of fn, or "" when it returns.
  static std::string FatalText(const std::function<void()>& fn) {
    ResetFatalState();
    std::string text;
    try {
      fn();
    } catch (const os::FatalExit& e) {
      EXPECT_NE(e.code, 0);
      text = e.text;
    }
    ResetFatalState();
    // A fatal leaves the manager half way through; the next case starts clean.
    if (!text.empty()) FILEMAN.Reset();
    return text;
  }

  static bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }

  std::string root_, data_, user_;
};
