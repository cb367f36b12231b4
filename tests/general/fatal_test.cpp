/*
 * Checks how a fatal error ends the program: exit code 1, the formatted text, a single message box
 * and the crash mark. In the fixture's cases the exit arrives as an exception, so a case can catch
 * it and go on to inspect the state left behind. The last case has no fixture: it runs the built
 * program through the shell and judges its exit status and captured output.
 */
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shellfixture.h"

using FatalTest = ShellTest;

TEST_F(FatalTest, BeforeTheWindowExists) {
  try {
    FatalError(PlainError(Error, "C:files\\fileman"), "Can't find %s", "ROOTS.DIR");
    FAIL() << "returned";
  } catch (const os::FatalExit& e) {
    EXPECT_EQ(e.code, 1);  // a failure never ends with 0
    EXPECT_EQ(e.text, "Can't find ROOTS.DIR");
  }
  EXPECT_STREQ(Error.text, "Can't find ROOTS.DIR");
  const auto& boxes = os::headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);  // no window: only the plain box
  EXPECT_EQ(boxes[0].caption, "SysError");
  EXPECT_EQ(boxes[0].text, "Can't find ROOTS.DIR");
  EXPECT_FALSE(boxes[0].owned);
  EXPECT_TRUE(CrashMarked());
}

TEST_F(FatalTest, AssertionPositionShowsPathLineAndBlank) {
  try {
    FatalError(Error, "C:general\\winmain%i ", 1162);
  } catch (const os::FatalExit& e) {
    EXPECT_EQ(e.text, "C:general\\winmain1162 ");
  }
}

// The full text would be 9 + 1000 + 1 characters, so the cut keeps 246 of the x's and loses the
// closing exclamation mark.
TEST_F(FatalTest, LongTextsAreCutAt255Characters) {
  const std::string outside(1000, 'x');  // a name from a data file
  try {
    FatalError(Error, "Bad file %s!", outside.c_str());
  } catch (const os::FatalExit& e) {
    ASSERT_EQ(e.text.size(), 255u);
    EXPECT_EQ(e.text.substr(0, 9), "Bad file ");
  }
}

namespace {
// Installed as the shutDown hook, so this call enters FatalError again while the first one is
// still running.
void FailAgainWhileShuttingDown() { FatalError(Error, "second"); }
}  // namespace

TEST_F(FatalTest, AFailureInsideTheShutDownKeepsTheFirstText) {
  FatalHooks hooks;
  hooks.shutDown = FailAgainWhileShuttingDown;
  SetFatalHooks(hooks);
  std::string text;
  int code = 0;
  try {
    FatalError(Error, "first %d", 1);
  } catch (const os::FatalExit& e) {
    code = e.code;
    text = e.text;
  }
  // The hooks go back before any check, because a failing ASSERT_EQ returns from the test at once
  // and would skip this.
  SetFatalHooks(FatalHooks{});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(text, "first 1");
  EXPECT_STREQ(Error.text, "first 1");
  // The plain box still shows the first text, once.
  const auto& boxes = os::headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "SysError");
  EXPECT_EQ(boxes[0].text, "first 1");
  EXPECT_FALSE(boxes[0].owned);
  EXPECT_TRUE(CrashMarked());
}

// The program as a player starts it, on a copy of the sample data set with
// one file damaged: start-up ends with the fatal box naming the file and
// exit code 1, and no sanitizer has anything to report.
TEST(FatalProgram, ADamagedStartFontOrPointerEndsStartUpNamingTheFile) {
  const std::string bin = SKYDUEL_TEST_BIN_DIR;
  struct Case {
    const char* file;
    std::size_t keep;  // bytes of the file left
    const char* shown;
  } cases[] = {
      {"GFX/FONT02.FNT", 0, "(6602=.\\GFX\\FONT02.FNT): shorter than its header"},
      {"GFX/POINTER.SPR", 5, "(660d=.\\GFX\\POINTER.SPR): shorter than its header"},
  };
  for (const Case& c : cases) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, filled afresh
    // for each case.
    char pattern[] = "/tmp/skyduelfatalXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::filesystem::copy(bin + "/data", dir + "/data", std::filesystem::copy_options::recursive);
    std::filesystem::resize_file(dir + "/data/" + c.file, c.keep);
    // Both XDG directories point into the temporary one, which keeps the run out of the user's
    // own. The order of the redirections matters: 2>&1 comes last so that stderr lands in out.txt
    // too.
    const std::string cmd = "XDG_DATA_HOME=" + dir + "/xdg XDG_RUNTIME_DIR=" + dir + " " + bin +
                            "/skyduel --headless --data " + dir + "/data -T60 >" + dir + "/out.txt 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream in(dir + "/out.txt");
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // WEXITSTATUS has a meaning only if WIFEXITED holds, hence the ASSERT first.
    ASSERT_TRUE(WIFEXITED(status)) << c.file << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.file << "\n" << out;
    EXPECT_NE(out.find(std::string("SysError: Sprite file damaged ") + c.shown), std::string::npos) << c.file << "\n"
                                                                                                    << out;
    // The exit code alone can't show this, since the undefined behaviour sanitizer by default
    // prints its report and lets the program run on.
    for (const char* report : {"Sanitizer", "runtime error"})
      EXPECT_EQ(out.find(report), std::string::npos) << c.file << "\n" << out;
    std::filesystem::remove_all(dir);
  }
}
