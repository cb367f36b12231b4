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
void FailAgainWhileShuttingDown() { FatalError(Error, "second"); }
}  // namespace

TEST_F(FatalTest, AFailureInsideTheShutDownDoesNotComeRoundAgain) {
  FatalHooks hooks;
  hooks.shutDown = FailAgainWhileShuttingDown;
  SetFatalHooks(hooks);
  try {
    FatalError(Error, "first");
  } catch (const os::FatalExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  SetFatalHooks(FatalHooks{});
  EXPECT_TRUE(CrashMarked());
}
