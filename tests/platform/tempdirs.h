// A private data and runtime directory for one test, pointed to by the XDG
// variables, and the headless backend started fresh on it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/headless.h"
#include "platform/os.h"

class TempDirs {
 public:
  TempDirs() {
    char pattern[] = "/tmp/skyduel-platform-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    if (made == nullptr) return;  // nothing of ours to point at, nothing to remove later
    root_ = made;
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    std::filesystem::create_directories(root_ + "/run");
    os::ResetPathsForTests();
  }
  ~TempDirs() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    os::ResetPathsForTests();
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

// Every test of a backend starts it from nothing; the sdl one on SDL's dummy
// video driver, so that no display is needed.
class BackendTest : public ::testing::Test {
 protected:
  explicit BackendTest(bool headless) : headless_(headless) {}
  void SetUp() override {
    if (!headless_) setenv("SDL_VIDEODRIVER", "dummy", 1);
    os::headless::Reset();
    os::Options o;
    o.headless = headless_;
    std::string why;
    ASSERT_TRUE(os::Start(o, &why)) << why;
  }
  void TearDown() override {
    os::Stop();
    os::headless::Reset();
  }
  TempDirs dirs_;

 private:
  bool headless_;
};

class HeadlessTest : public BackendTest {
 protected:
  HeadlessTest() : BackendTest(true) {}
};

// The clipboard as the program's window procedure uses it.
inline void PutOnClipboard(os::HWND w, const char* text, std::size_t blockSize) {
  os::OpenClipboard(w);
  os::EmptyClipboard();
  os::SetClipboardText(text, blockSize);
  os::CloseClipboard();
}

inline std::string ReadClipboard(os::HWND w) {
  os::OpenClipboard(w);
  const char* t = os::GetClipboardText();
  std::string text = t != nullptr ? t : "(none)";
  os::CloseClipboard();
  return text;
}
