// Global atoms: the instance lock across processes, the crash marker, and the
// in-process table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/headless.h"
#include "platform/os.h"
#include "tempdirs.h"

namespace {

using namespace os;

class AtomTest : public HeadlessTest {};

TEST_F(AtomTest, InstanceLockHeldByAnotherProcessUntilItIsKilled) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first instance: takes the lock and then just lives.
    close(ready[0]);
    char ok = GlobalAddAtom("Zephyrion") != 0 ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');

  EXPECT_NE(GlobalFindAtom("Zephyrion"), 0);
  EXPECT_EQ(GlobalAddAtom("Zephyrion"), 0);  // a second instance is refused
  GlobalDeleteAllAtoms("Zephyrion");         // nothing of ours: returns, does not loop
  EXPECT_NE(GlobalFindAtom("Zephyrion"), 0);

  // However the first instance dies, the lock goes with it.
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(GlobalFindAtom("Zephyrion"), 0);
  ATOM a = GlobalAddAtom("Zephyrion");
  EXPECT_NE(a, 0);
  EXPECT_NE(GlobalFindAtom("ZEPHYRION"), 0);
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("Zephyrion"), 0);
}

TEST_F(AtomTest, InstanceLockCountsOurAddsAndExcludesEveryOtherOpener) {
  ATOM a = GlobalAddAtom("Zephyrion");
  ASSERT_NE(a, 0);
  EXPECT_EQ(GlobalAddAtom("Zephyrion"), a);

  // Anyone opening the lock file now is refused the lock.
  std::string path = RuntimeDir() + "/Zephyrion.lock";
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);

  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_NE(GlobalFindAtom("Zephyrion"), 0);  // one add left
  GlobalDeleteAllAtoms("Zephyrion");
  EXPECT_EQ(GlobalFindAtom("Zephyrion"), 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  EXPECT_EQ(GlobalDeleteAtom(a), a);  // nothing of ours left to delete
}

TEST_F(AtomTest, CrashMarkerOutlivesTheProcessState) {
  EXPECT_EQ(GlobalFindAtom("ZephyrionCRASH"), 0);
  ATOM c = GlobalAddAtom("ZephyrionCRASH");
  ASSERT_NE(c, 0);
  EXPECT_TRUE(std::filesystem::exists(UserDataDir() + "/ZephyrionCRASH"));
  // A new start knows nothing of this process, but finds the marker.
  headless::Reset();
  EXPECT_EQ(GlobalFindAtom("ZephyrionCRASH"), c);
  GlobalDeleteAllAtoms("ZephyrionCRASH");
  EXPECT_EQ(GlobalFindAtom("ZephyrionCRASH"), 0);
  EXPECT_EQ(GlobalDeleteAtom(c), c);
}

TEST_F(AtomTest, OtherNamesAreReferenceCountedInProcess) {
  EXPECT_EQ(GlobalAddAtom(""), 0);
  EXPECT_EQ(GlobalAddAtom(nullptr), 0);
  EXPECT_EQ(GlobalFindAtom("Alpha"), 0);
  ATOM a = GlobalAddAtom("Alpha");
  ATOM b = GlobalAddAtom("Beta");
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(GlobalAddAtom("ALPHA"), a);  // names compare without case
  EXPECT_EQ(GlobalFindAtom("alpha"), a);
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("Alpha"), a);  // one reference left
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("Alpha"), 0);
  EXPECT_EQ(GlobalDeleteAtom(a), a);
  EXPECT_EQ(GlobalDeleteAtom(0x1234), 0x1234);
  GlobalAddAtom("Beta");
  GlobalDeleteAllAtoms("Beta");
  EXPECT_EQ(GlobalFindAtom("Beta"), 0);
}

}  // namespace
