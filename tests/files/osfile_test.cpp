// The file part of the os service: path mapping and the wildcard search.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "filefixture.h"

namespace {

// Exercises the os file service on real directories: mapping game paths to real ones, the cached
// directory listings, plain file operations, wildcard search and whole-file writes. Game paths go
// in through the os calls, while results are checked through std::filesystem and streams, so the
// service does not vouch for itself. Hooks such as FailNextWriteAfter and BeforeNextPlace are
// armed just before the write they are to disturb and apply to that one only.
class OsFileTest : public FilesTest {};

// A path with no drive or with D: starts in the data root and U: starts in the user root, while a
// leading '/' passes through as a real path. Each part that exists takes its spelling from the
// disk and the rest stays as written: u:\saves\game1.sav becomes SAVES/game1.sav. An empty result
// means the path was refused.
TEST_F(OsFileTest, MapsGamePathsOntoRootsWithoutCase) {
  Put("LISTS/DIR.DIR", "x");
  Put("Text/Page01.dat", "x");
  std::filesystem::create_directories(user_ + "/SAVES");
  struct Case {
    const char* game;
    std::string real;
  } cases[] = {
      {".\\LISTS\\DIR.DIR", data_ + "/LISTS/DIR.DIR"},
      {"lists\\dir.dir", data_ + "/LISTS/DIR.DIR"},  // names without case
      {"TEXT\\PAGE01.DAT", data_ + "/Text/Page01.dat"},
      {"TEXT\\NEW.DAT", data_ + "/Text/NEW.DAT"},       // a new file keeps its spelling
      {"D:\\lists/dir.dir", data_ + "/LISTS/DIR.DIR"},  // both separators
      {"U:SAVES\\GAME1.SAV", user_ + "/SAVES/GAME1.SAV"},
      {"u:\\saves\\game1.sav", user_ + "/SAVES/game1.sav"},
      {"TEXT\\..\\LISTS\\DIR.DIR", data_ + "/LISTS/DIR.DIR"},
      {"..\\etc\\passwd", ""},  // never above the root it started in
      {"U:..\\x", ""},
      {"C:\\WINDOWS", ""},  // no such root
      {"/tmp", "/tmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(os::MapPath(c.game), c.real) << c.game;
}

// Sets a directory's time stamps to a fixed time a minute back: an old
// directory, whose listing the service may keep.
void Backdate(const std::string& dir) {
  // Computed once, so every call sets the very same stamp. The cache test depends on that, since a
  // second Backdate must leave the directory looking unchanged.
  static const time_t then = [] {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - 60;
  }();
  // The two entries are access and modification time; nanoseconds are zero so that repeated stamps
  // compare equal.
  struct timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0) << dir;
}

TEST_F(OsFileTest, CaseMatchingReadsADirectoryOnceUntilItChanges) {
  Put("MANY/ALPHA.DAT", "a");
  Put("MANY/Beta.dat", "b");
  const std::string many = data_ + "/MANY";
  // Creating the two files has just moved the stamp to the present; without this the listing might
  // not be kept and the read count below would not hold.
  Backdate(many);
  const std::uint64_t reads = os::DirectoryListingReads();
  EXPECT_EQ(os::MapPath("MANY\\alpha.dat"), many + "/ALPHA.DAT");
  EXPECT_EQ(os::MapPath("MANY\\BETA.DAT"), many + "/Beta.dat");
  EXPECT_EQ(os::MapPath("MANY\\gamma.dat"), many + "/gamma.dat");  // none: as written
  // One listing serves all three lookups, including the one that found no match.
  EXPECT_EQ(os::DirectoryListingReads() - reads, 1u);

  // Each write through the service drops what was kept, even where the
  // directory's stamp ends as it was.
  const auto written = [&](const std::function<void()>& write) {
    // The order matters: age the directory, fill the cache by a lookup, write, then put the old
    // stamp back. With equal stamps before and after, only a drop made by the write itself can
    // explain a correct lookup afterwards.
    Backdate(many);
    os::MapPath("MANY\\ZETA.DAT");  // kept again
    write();
    Backdate(many);
  };
  written([] { os::FileClose(os::FileOpen("MANY\\Gamma.Dat", "wb")); });
  EXPECT_EQ(os::MapPath("MANY\\GAMMA.DAT"), many + "/Gamma.Dat");
  written([] { os::RenameFile("MANY\\Gamma.Dat", "MANY\\Delta.Dat"); });
  // The old name no longer matches anything, so it comes back as written; a stale listing would
  // still give Gamma.Dat.
  EXPECT_EQ(os::MapPath("MANY\\gamma.dat"), many + "/gamma.dat");
  EXPECT_EQ(os::MapPath("MANY\\DELTA.DAT"), many + "/Delta.Dat");
  written([] { os::DeleteFile("MANY\\DELTA.DAT"); });
  EXPECT_EQ(os::MapPath("MANY\\delta.dat"), many + "/delta.dat");
  written([] { os::MakeDirectory("MANY\\Sub"); });
  EXPECT_EQ(os::MapPath("MANY\\SUB"), many + "/Sub");

  // Written from outside: the directory's stamp moves, and it is read again.
  Backdate(many);
  EXPECT_EQ(os::MapPath("MANY\\EPSILON.DAT"), many + "/EPSILON.DAT");
  // Bypasses the service, so nothing drops the listing directly. There is no Backdate afterwards:
  // the stamp jumping from a minute ago to now is what forces the new read.
  std::ofstream(many + "/Epsilon.dat") << "e";
  EXPECT_EQ(os::MapPath("MANY\\EPSILON.DAT"), many + "/Epsilon.dat");
}

TEST_F(OsFileTest, FileOperationsGoThroughTheMapping) {
  ASSERT_TRUE(os::MakeDirectory("U:GRABS"));
  EXPECT_TRUE(os::MakeDirectory("u:grabs"));  // exists already: still true
  std::FILE* f = os::FileOpen("U:GRABS\\SHOT.TMP", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(os::FileWrite(f, "abcdef", 6), 6u);
  // The size already counts all six bytes although the file is still open for writing.
  EXPECT_EQ(os::FileSize(f), 6);
  EXPECT_TRUE(os::FileClose(f));
  ASSERT_TRUE(os::RenameFile("U:GRABS\\SHOT.TMP", "U:GRABS\\SHOT.PCX"));
  f = os::FileOpen("u:grabs\\shot.pcx", "rb");
  ASSERT_NE(f, nullptr);
  char buf[4] = {};
  EXPECT_TRUE(os::FileSeek(f, 2));
  // Three bytes from offset 2 of "abcdef" are "cde"; the zeroed fourth byte of buf ends the
  // string.
  EXPECT_EQ(os::FileRead(f, buf, 3), 3u);
  EXPECT_STREQ(buf, "cde");
  // An offset before the start is reported as a failure.
  EXPECT_FALSE(os::FileSeek(f, -1));
  os::FileClose(f);
  EXPECT_EQ(os::FileOpen("U:GRABS", "rb"), nullptr);  // a directory never opens
  EXPECT_TRUE(os::IsDirectory("U:GRABS"));
  EXPECT_TRUE(os::DeleteFile("U:GRABS\\SHOT.PCX"));
  EXPECT_FALSE(os::DeleteFile("U:GRABS\\SHOT.PCX"));
  EXPECT_FALSE(os::DeleteFile("U:GRABS"));  // directories are not deleted as files
}

TEST_F(OsFileTest, WildcardsMatchAsOnTheWindowSystem) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] =
      {
          {"M*.*", "MISSION", true},                           // ".*" also matches no extension
          {"M*.*", "M1.BF", true},   {"M*.*", "m2.bf", true},  // without case
          {"M*.*", "XM", false},     {"*.*", "ANYTHING", true},         {"*.BF", "M1.BF", true},
          {"*.BF", "M1.BFX", false}, {"M?.BF", "M1.BF", true},          {"M?.BF", "M10.BF", false},
          {"*.", "MISSION", true},  // "*." names only files without an extension
          {"*.", "M1.BF", false},    {"SAVE*.SAV", "save12.sav", true}, {"*", ".hidden", true},
      };
  for (const Case& c : cases) {
    EXPECT_EQ(os::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
  // The saved-game listings: '?' is one character, and a stem may be empty.
  const Case saves[] = {
      {"M*.*", "MAIN", true},    {"M*.*", "MX.Y", true},   {"*.?ZP", ".CZP", true},
      {"*.?ZP", ".CZPX", false}, {"*.?ZP", "A.ZP", false}, {"*.?ZP", "a.hzp", true},
  };
  for (const Case& c : saves) {
    EXPECT_EQ(os::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST_F(OsFileTest, SearchIsSortedWithoutCaseAndFiltersNothingButDots) {
  for (const char* n : {"m2.bf", "MISSION", "M1.BF", "XM", "b.txt", "A.TXT"}) Put(std::string("DIR/") + n, "x");
  std::filesystem::create_directories(data_ + "/DIR/MAPS");
  std::vector<std::string> names;
  std::vector<bool> dirs;
  for (const os::FindEntry& e : os::FindFiles("DIR\\*.*")) {
    names.push_back(e.name);
    dirs.push_back(e.directory);
  }
  // Digits sort before letters, so M1.BF and m2.bf come before MAPS, which puts the directory at
  // index 4.
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.txt", "M1.BF", "m2.bf", "MAPS", "MISSION", "XM"}));
  EXPECT_TRUE(dirs[4]);
  EXPECT_FALSE(dirs[0]);
  names.clear();
  for (const os::FindEntry& e : os::FindFiles("dir\\M*.*")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"M1.BF", "m2.bf", "MAPS", "MISSION"}));
  // A directory that does not exist gives an empty list, not an error.
  EXPECT_TRUE(os::FindFiles("NOWHERE\\*.*").empty());
}

// The names in a real directory, sorted.
std::vector<std::string> RealNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadReal(const std::string& path) {
  // A missing file also reads as "", so a check for empty contents needs RealNames beside it to
  // prove that the file is there.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file that another writer puts in place while a whole-file write runs.
void AppearMeanwhile(const std::string& realTarget) { std::ofstream(realTarget, std::ios::binary) << "theirs"; }

TEST_F(OsFileTest, WholeFileWritesReplaceOnlyWhenAskedAndNeverLeaveHalfFiles) {
  ASSERT_TRUE(os::MakeDirectory("U:SAVES"));
  const std::string dir = user_ + "/SAVES";
  const std::string a = dir + "/A.CZP";
  EXPECT_EQ(os::WriteFileWhole("U:SAVES\\A.CZP", "first", 5, false), os::WriteOutcome::Written);
  EXPECT_EQ(ReadReal(a), "first");
  EXPECT_EQ(RealNames(dir), std::vector<std::string>{"A.CZP"});

  // A new name that exists: told apart, the file untouched (found without case too).
  for (const char* path : {"U:SAVES\\A.CZP", "u:saves\\a.czp"}) {
    EXPECT_EQ(os::WriteFileWhole(path, "second", 6, false), os::WriteOutcome::Exists) << path;
    // The error text must be read before another file call replaces it.
    EXPECT_EQ(os::LastFileError(), std::strerror(EEXIST));
  }
  EXPECT_EQ(ReadReal(a), "first");
  EXPECT_EQ(os::WriteFileWhole("U:SAVES\\A.CZP", "second", 6, true), os::WriteOutcome::Written);
  EXPECT_EQ(ReadReal(a), "second");

  // A write that fails half way: the old file whole, no temporary file left;
  // the hook applies once.
  for (bool replace : {true, false}) {
    SCOPED_TRACE(replace);
    // Three of the six bytes of "third!" are let through before the write fails as if the disk
    // were full. The first pass aims at the existing A.CZP, the second at the new name B.CZP, and
    // neither may change the directory.
    os::FailNextWriteAfter(3);
    EXPECT_EQ(os::WriteFileWhole(replace ? "U:SAVES\\A.CZP" : "U:SAVES\\B.CZP", "third!", 6, replace),
              os::WriteOutcome::Failed);
    EXPECT_EQ(os::LastFileError(), std::strerror(ENOSPC));
    EXPECT_EQ(ReadReal(a), "second");
    EXPECT_EQ(RealNames(dir), std::vector<std::string>{"A.CZP"});
  }
  // Succeeds without rearming anything, which shows that the failure hook was used up.
  EXPECT_EQ(os::WriteFileWhole("U:SAVES\\B.CZP", "b", 1, false), os::WriteOutcome::Written);

  // A file that appears while a new name is written is not replaced.
  os::BeforeNextPlace(AppearMeanwhile);
  EXPECT_EQ(os::WriteFileWhole("U:SAVES\\C.CZP", "mine", 4, false), os::WriteOutcome::Exists);
  EXPECT_EQ(ReadReal(dir + "/C.CZP"), "theirs");
  EXPECT_EQ(RealNames(dir), (std::vector<std::string>{"A.CZP", "B.CZP", "C.CZP"}));
  // Replacing, it is.
  os::BeforeNextPlace(AppearMeanwhile);
  EXPECT_EQ(os::WriteFileWhole("U:SAVES\\D.CZP", "mine", 4, true), os::WriteOutcome::Written);
  EXPECT_EQ(ReadReal(dir + "/D.CZP"), "mine");
  os::FailNextWriteAfter(1);
  EXPECT_FALSE(os::WriteFileAtomic("U:SAVES\\D.CZP", "xyz", 3));
  EXPECT_EQ(ReadReal(dir + "/D.CZP"), "mine");
  // An empty write is valid and leaves a file of zero bytes.
  EXPECT_TRUE(os::WriteFileAtomic("U:SAVES\\D.CZP", "", 0));
  EXPECT_EQ(ReadReal(dir + "/D.CZP"), "");

  // Failures that are not "exists".
  Put("AFILE", "x");
  // In turn: a directory that does not exist, a plain file used as a directory, a drive without a
  // root, and a path with no file name. None may be reported as Exists, which callers can take to
  // mean that the name is in use.
  for (const char* path : {"U:NOWHERE\\X.CZP", "D:AFILE\\X.CZP", "Q:X.CZP", "U:SAVES\\"}) {
    EXPECT_EQ(os::WriteFileWhole(path, "x", 1, false), os::WriteOutcome::Failed) << path;
  }
  // Null data with a size above zero is refused, and the listing below shows that no E.CZP is left
  // behind.
  EXPECT_EQ(os::WriteFileWhole("U:SAVES\\E.CZP", nullptr, 1, false), os::WriteOutcome::Failed);
  EXPECT_EQ(RealNames(dir), (std::vector<std::string>{"A.CZP", "B.CZP", "C.CZP", "D.CZP"}));
}

TEST_F(OsFileTest, AWholeFileWriteIntoAReadOnlyDirectoryFailsCleanly) {
  ASSERT_TRUE(os::MakeDirectory("U:SAVES"));
  const std::string dir = user_ + "/SAVES";
  ASSERT_EQ(os::WriteFileWhole("U:SAVES\\A.CZP", "old", 3, false), os::WriteOutcome::Written);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Tries to create a file to learn whether the permissions bind this user; an administrator may
  // write regardless, and the test would then prove nothing.
  const bool enforced = !std::ofstream(dir + "/probe");
  // Write access has to return before the probe can be removed.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  if (!enforced) {
    std::filesystem::remove(dir + "/probe");
    GTEST_SKIP() << "permissions are not enforced for this user";
  }
  std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const os::WriteOutcome fresh = os::WriteFileWhole("U:SAVES\\B.CZP", "new", 3, false);
  // Kept now because the second write sets its own error text.
  const std::string freshWhy = os::LastFileError();
  const os::WriteOutcome over = os::WriteFileWhole("U:SAVES\\A.CZP", "new", 3, true);
  // Restored before the checks, so that a failed one cannot leave a directory that the teardown is
  // unable to empty.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  EXPECT_EQ(fresh, os::WriteOutcome::Failed);
  EXPECT_EQ(freshWhy, std::strerror(EACCES));
  EXPECT_EQ(over, os::WriteOutcome::Failed);
  EXPECT_EQ(ReadReal(dir + "/A.CZP"), "old");
  EXPECT_EQ(RealNames(dir), std::vector<std::string>{"A.CZP"});
}

// A temporary name starts with ".~" and ends with "~", and both are needed: ".~A.CZP" lacks the
// tail and "A.CZP~" the head, so these two are listed like other files.
TEST_F(OsFileTest, TemporaryFilesAreNeverListed) {
  for (const char* n : {".~A.CZP.12-0~", ".~~", ".CZP", ".~A.CZP", "A.CZP~"}) Put(std::string("DIR/") + n, "x");
  std::vector<std::string> names;
  // The last pattern, "*~", fits the temporary names themselves and still yields only A.CZP~, so
  // they are filtered whatever the pattern.
  for (const char* pattern : {"*", "*.*", "*.?ZP", "*~"}) {
    for (const os::FindEntry& e : os::FindFiles((std::string("DIR\\") + pattern).c_str())) names.push_back(e.name);
    // Marks the end of one pattern's results, so that a name found under the wrong pattern fails
    // the comparison.
    names.push_back("|");
  }
  EXPECT_EQ(names, (std::vector<std::string>{".CZP", ".~A.CZP", "A.CZP~", "|", ".CZP", ".~A.CZP", "A.CZP~", "|", ".CZP",
                                             ".~A.CZP", "|", "A.CZP~", "|"}));
  EXPECT_TRUE(os::IsTemporaryName(".~A.CZP.12-0~"));
  EXPECT_FALSE(os::IsTemporaryName(".~A.CZP"));
  EXPECT_FALSE(os::IsTemporaryName(nullptr));
}

}  // namespace
