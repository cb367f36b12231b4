// The main of every test program. Each test runs with HOME and the XDG
// directories pointed at a fresh directory of its own, removed when the test
// ends, so that no test reads or writes the real user's files (a crash marker
// left there would stop every later start of the game) and two test runs at
// once never meet.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace os {
// The os service caches the user directories; tests that link it must see
// each test's own. Weak, so that programs without the os service link too.
void ResetPathsForTests() __attribute__((weak));
}  // namespace os

namespace {

const char* const kDirVariables[][2] = {
    {"HOME", ""},
    {"XDG_DATA_HOME", "/data"},
    {"XDG_CONFIG_HOME", "/config"},
    {"XDG_CACHE_HOME", "/cache"},
    {"XDG_RUNTIME_DIR", "/run"},
};

std::string TempBase() {
  const char* t = getenv("TMPDIR");
  return t != nullptr && t[0] == '/' ? t : "/tmp";
}

class PrivateHome : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    // No '-' in the name: test paths end up on the game's command line.
    std::string pattern = TempBase() + "/skyduelhomeXXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a private home directory under " << TempBase();
      return;
    }
    root_ = pattern;
    for (const auto& v : kDirVariables) {
      const std::string dir = root_ + v[1];
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      if (v[1][0] == '/') std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
      setenv(v[0], dir.c_str(), 1);
    }
    if (os::ResetPathsForTests) os::ResetPathsForTests();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (root_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    root_.clear();
    if (os::ResetPathsForTests) os::ResetPathsForTests();
  }

 private:
  std::string root_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateHome);
  return RUN_ALL_TESTS();
}
