// The file part of the os service: path mapping and the wildcard search.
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
      {"lists\\dir.dir", data_ + "/LISTS/DIR.DIR"},        // names without case
      {"TEXT\\PAGE01.DAT", data_ + "/Text/Page01.dat"},
      {"TEXT\\NEW.DAT", data_ + "/Text/NEW.DAT"},          // a new file keeps its spelling
      {"D:\\lists/dir.dir", data_ + "/LISTS/DIR.DIR"},     // both separators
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
  } cases[] = {
      {"M*.*", "MISSION", true},  // ".*" also matches no extension
      {"M*.*", "M1.BF", true},
      {"M*.*", "m2.bf", true},  // without case
      {"M*.*", "XM", false},
      {"*.*", "ANYTHING", true},
      {"*.BF", "M1.BF", true},
      {"*.BF", "M1.BFX", false},
      {"M?.BF", "M1.BF", true},
      {"M?.BF", "M10.BF", false},
      {"*.", "MISSION", true},  // "*." names only files without an extension
      {"*.", "M1.BF", false},
      {"SAVE*.SAV", "save12.sav", true},
      {"*", ".hidden", true},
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
