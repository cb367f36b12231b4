// Paths, plug-in libraries, the exit, and the backend choice.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/headless.h"
#include "platform/os.h"
#include "tempdirs.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh fixture object, so dirs_ sets up its temporary tree before the body runs.
// TearDown runs while dirs_ is still alive, so the service is stopped before that tree's owner is
// destroyed.
class PathsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    os::Stop();
    os::headless::Reset();
  }
  TempDirs dirs_;
};

TEST_F(PathsTest, UserAndRuntimeDirectoriesFollowTheEnvironment) {
  EXPECT_EQ(os::UserDataDir(), dirs_.root() + "/data/skyduel");
  EXPECT_TRUE(fs::is_directory(os::UserDataDir()));  // made on first use
  EXPECT_EQ(os::RuntimeDir(), dirs_.root() + "/run/skyduel");
  struct stat st;
  ASSERT_EQ(stat(os::RuntimeDir().c_str(), &st), 0);
  // The mask drops the file type bits that stat puts in st_mode, leaving the permissions: 0700 is
  // access for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Without XDG_RUNTIME_DIR the runtime files go with the user data; a
  // relative XDG_DATA_HOME does not count, and HOME is used.
  unsetenv("XDG_RUNTIME_DIR");
  setenv("XDG_DATA_HOME", "relative/dir", 1);
  // A copy is taken because setenv may invalidate the pointer getenv returned. An unset HOME and
  // an empty one both end up unset at the end of the test.
  std::string oldHome = getenv("HOME") != nullptr ? getenv("HOME") : "";
  setenv("HOME", dirs_.root().c_str(), 1);
  // The calls above have already resolved the paths, so they are reset before the changed
  // environment is checked.
  os::ResetPathsForTests();
  EXPECT_EQ(os::UserDataDir(), dirs_.root() + "/.local/share/skyduel");
  EXPECT_EQ(os::RuntimeDir(), os::UserDataDir());
  EXPECT_TRUE(fs::is_directory(os::UserDataDir()));
  if (oldHome.empty()) {
    unsetenv("HOME");
  } else {
    setenv("HOME", oldHome.c_str(), 1);
  }
}

TEST_F(PathsTest, DataDirPrefersTheOption) {
  os::Options o;
  o.headless = true;
  o.dataDir = dirs_.root() + "/given";
  std::string why;
  ASSERT_TRUE(os::Start(o, &why)) << why;
  EXPECT_EQ(os::DataDir(), o.dataDir);
  os::Stop();
  // The same options are started again with the option emptied, which leads to the fallback; the
  // Stop before it ends the first run.
  o.dataDir.clear();
  ASSERT_TRUE(os::Start(o, &why)) << why;
  // No data beside the test program: the build's sample set, or the current directory.
  std::string d = os::DataDir();
  EXPECT_TRUE(d == SKYDUEL_TEST_DATA_DIR || d == ".") << d;
}

TEST(LibraryTest, LoadsFindsAndReportsLoaderErrors) {
  void* lib = os::LoadLibrary("libm.so.6");
  ASSERT_NE(lib, nullptr) << os::LibraryError();
  EXPECT_NE(os::GetProcAddress(lib, "cos"), nullptr);
  EXPECT_EQ(os::GetProcAddress(lib, "_DEVICEHOOK@8"), nullptr);
  // The failed lookup just above has to leave a text behind, although the library itself loaded
  // well.
  EXPECT_FALSE(os::LibraryError().empty());
  EXPECT_TRUE(os::FreeLibrary(lib));

  EXPECT_EQ(os::LoadLibrary("/nonexistent/ffstick.so"), nullptr);
  EXPECT_NE(os::LibraryError().find("ffstick"), std::string::npos) << os::LibraryError();
  EXPECT_EQ(os::GetProcAddress(nullptr, "x"), nullptr);
  EXPECT_FALSE(os::FreeLibrary(nullptr));
}

TEST(ExitTest, ThrowsTheCodeAndTextInTests) {
  os::SetExitThrows(true);
  try {
    os::ExitProcess(3, "C:general\\winmain1162 ");
    FAIL() << "ExitProcess returned";
  } catch (const os::FatalExit& e) {
    EXPECT_EQ(e.code, 3);
    EXPECT_EQ(e.text, "C:general\\winmain1162 ");
  }
  try {
    os::ExitProcess(1, nullptr);
  } catch (const os::FatalExit& e) {
    EXPECT_EQ(e.text, "");
  }
  // The switch outlives this test, and the exit test below needs a real process end, so it is
  // turned off again.
  os::SetExitThrows(false);
}

TEST(ExitTest, EndsTheProcessWithTheCodeOtherwise) {
  // The call runs in a child process, so the test program survives it and compares the child's
  // exit status with 5.
  EXPECT_EXIT(os::ExitProcess(5, "gone"), ::testing::ExitedWithCode(5), "");
}

TEST(StartTest, ChoosesTheBackendAndNeverFallsBack) {
  TempDirs dirs;
  EXPECT_STREQ(os::BackendName(), "");
  EXPECT_FALSE(os::GetCapabilities().interactive);
  os::Options o;
  o.headless = true;
  std::string why;
  ASSERT_TRUE(os::Start(o, &why));
  EXPECT_STREQ(os::BackendName(), "headless");
  EXPECT_FALSE(os::GetCapabilities().interactive);
  os::Stop();
  os::Stop();  // twice is harmless
  EXPECT_STREQ(os::BackendName(), "");

  // sdl that cannot start says why and leaves nothing running.
  const char* old = getenv("SDL_VIDEODRIVER");
  // The text is copied before setenv can invalidate it. Afterwards old serves just as a flag
  // telling a variable that was unset from one that was set but empty.
  std::string keep = old != nullptr ? old : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  o.headless = false;
  EXPECT_FALSE(os::Start(o, &why));
  // rfind with position 0 can match at the start alone, so this is a prefix test.
  EXPECT_EQ(why.rfind("sdl: ", 0), 0u) << why;
  EXPECT_STREQ(os::BackendName(), "");
  if (old != nullptr) {
    setenv("SDL_VIDEODRIVER", keep.c_str(), 1);
  } else {
    unsetenv("SDL_VIDEODRIVER");
  }
}

TEST(StartTest, MessageBoxBeforeStartStillAnswers) {
  os::Stop();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(os::MessageBox(nullptr, "early", "SysError", os::MB_OK), os::IDOK);
  // The second button of a yes/no box is No, so with nobody to click, the default gives IDNO.
  EXPECT_EQ(os::MessageBox(nullptr, "q", "Warning!", os::MB_YESNO | os::MB_DEFBUTTON2), os::IDNO);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("SysError: early"), std::string::npos) << err;
}

}  // namespace
