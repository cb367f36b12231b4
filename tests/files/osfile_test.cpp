// The file part of the os service: path mapping and the wildcard search.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include "filefixture.h"

namespace {

class OsFileTest : public FilesTest {};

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
  static const time_t then = [] {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - 60;
  }();
  struct timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0) << dir;
}

TEST_F(OsFileTest, CaseMatchingReadsADirectoryOnceUntilItChanges) {
  Put("MANY/ALPHA.DAT", "a");
  Put("MANY/Beta.dat", "b");
  const std::string many = data_ + "/MANY";
  Backdate(many);
  const std::uint64_t reads = os::DirectoryListingReads();
  EXPECT_EQ(os::MapPath("MANY\\alpha.dat"), many + "/ALPHA.DAT");
  EXPECT_EQ(os::MapPath("MANY\\BETA.DAT"), many + "/Beta.dat");
  EXPECT_EQ(os::MapPath("MANY\\gamma.dat"), many + "/gamma.dat");  // none: as written
  EXPECT_EQ(os::DirectoryListingReads() - reads, 1u);

  // Each write through the service drops what was kept, even where the
  // directory's stamp ends as it was.
  const auto written = [&](const std::function<void()>& write) {
    Backdate(many);
    os::MapPath("MANY\\ZETA.DAT");  // kept again
    write();
    Backdate(many);
  };
  written([] { os::FileClose(os::FileOpen("MANY\\Gamma.Dat", "wb")); });
  EXPECT_EQ(os::MapPath("MANY\\GAMMA.DAT"), many + "/Gamma.Dat");
  written([] { os::RenameFile("MANY\\Gamma.Dat", "MANY\\Delta.Dat"); });
  EXPECT_EQ(os::MapPath("MANY\\gamma.dat"), many + "/gamma.dat");
  EXPECT_EQ(os::MapPath("MANY\\DELTA.DAT"), many + "/Delta.Dat");
  written([] { os::DeleteFile("MANY\\DELTA.DAT"); });
  EXPECT_EQ(os::MapPath("MANY\\delta.dat"), many + "/delta.dat");
  written([] { os::MakeDirectory("MANY\\Sub"); });
  EXPECT_EQ(os::MapPath("MANY\\SUB"), many + "/Sub");

  // Written from outside: the directory's stamp moves, and it is read again.
  Backdate(many);
  EXPECT_EQ(os::MapPath("MANY\\EPSILON.DAT"), many + "/EPSILON.DAT");
  std::ofstream(many + "/Epsilon.dat") << "e";
  EXPECT_EQ(os::MapPath("MANY\\EPSILON.DAT"), many + "/Epsilon.dat");
}

TEST_F(OsFileTest, FileOperationsGoThroughTheMapping) {
  ASSERT_TRUE(os::MakeDirectory("U:GRABS"));
  EXPECT_TRUE(os::MakeDirectory("u:grabs"));  // exists already: still true
  std::FILE* f = os::FileOpen("U:GRABS\\SHOT.TMP", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(os::FileWrite(f, "abcdef", 6), 6u);
  EXPECT_EQ(os::FileSize(f), 6);
  EXPECT_TRUE(os::FileClose(f));
  ASSERT_TRUE(os::RenameFile("U:GRABS\\SHOT.TMP", "U:GRABS\\SHOT.PCX"));
  f = os::FileOpen("u:grabs\\shot.pcx", "rb");
  ASSERT_NE(f, nullptr);
  char buf[4] = {};
  EXPECT_TRUE(os::FileSeek(f, 2));
  EXPECT_EQ(os::FileRead(f, buf, 3), 3u);
  EXPECT_STREQ(buf, "cde");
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
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.txt", "M1.BF", "m2.bf", "MAPS", "MISSION", "XM"}));
  EXPECT_TRUE(dirs[4]);
  EXPECT_FALSE(dirs[0]);
  names.clear();
  for (const os::FindEntry& e : os::FindFiles("dir\\M*.*")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"M1.BF", "m2.bf", "MAPS", "MISSION"}));
  EXPECT_TRUE(os::FindFiles("NOWHERE\\*.*").empty());
}

}  // namespace
