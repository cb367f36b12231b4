// Directory lists, path building, the plain operations by number, the access
// log and the wildcard enumeration.
#include "filefixture.h"
#include "general/gameclock.h"

namespace {

class DirsTest : public FilesTest {
 protected:
  // ROOTS.DIR in the data directory (root 0) and its DIR.DIR, then the start.
  void StartWith(const std::string& roots) {
    Put("ROOTS.DIR", roots);
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    FILEMAN.FileManStart();
  }
  std::string Name(FileNum f) { return FILEMAN.FileNameFromNumber(f); }
};

TEST_F(DirsTest, RootsDirIsFoundThroughTheBuiltInList) {
  StartWith("5 DATA\r\n");
  EXPECT_EQ(FILEMAN.rootsFile, FIL_HEREROOTDIR);
  FILEMAN.builtInCounter++;
  EXPECT_EQ(Name(FIL_HEREROOTDIR), ".\\ROOTS.DIR");
  FILEMAN.builtInCounter--;
  EXPECT_EQ(Name(FIL_HEREROOTDIR), ".\\ROOTS.DIR");  // now through root 0's DIR.DIR
  // Roots 1 to 3 have no path: unknown, not an alias of the working directory.
  EXPECT_EQ(FILEMAN.direntries[1].source, DIRSOURCE_UNKNOWN);
  EXPECT_EQ(FatalText([&] { Name(0x0101); }), "Directory 01 not known!");
}

TEST_F(DirsTest, MissingRootsDirIsFatalNamingWhereItLooked) {
  EXPECT_EQ(FatalText([&] { FILEMAN.FileManStart(); }), "Can't find ROOTS.DIR in " + data_);
}

TEST_F(DirsTest, BadListLinesAreFatalWithTheirTexts) {
  const std::string step19 = "ABCDEFGHIJKLMNOPQRS";
  std::string longSteps;  // 14 steps of 18 characters: 266 bytes compacted
  for (int i = 0; i < 14; i++) longSteps += std::to_string(20 + i) + " 0 " + std::string(18, 'A' + i) + "\n";
  struct Case {
    std::string roots;
    std::string fatal;
  } cases[] = {
      {"17 \\ABSOLUTE\n", "Base directory over 16"},
      {"20 20 SELF\n", "Base directory over 16"},  // a parent equal to itself is none
      {"20 21 X\n", "parent directory number not yet loaded"},
      {"4 DATA\n20 4 \\X\n", "Non-base directory starts with root path"},
      {"20 0 C:X\n", "Non-base directory starts with root path"},
      {"300 X\n", "Dir num 300 too high!"},
      {"5 999 X\n", "Dir num 999 too high!"},
      {"5 " + step19 + "\n", "Path step too big: (" + step19 + ")> 20"},
      {longSteps, "Path steps of list 0001 pass 255 bytes at line 14 (NNNNNNNNNNNNNNNNNN)"},
  };
  for (const Case& c : cases) {
    FILEMAN.Reset();
    Put("ROOTS.DIR", c.roots);
    EXPECT_EQ(FatalText([&] { FILEMAN.FileManStart(); }), c.fatal) << c.roots;
  }
}

TEST_F(DirsTest, StepsParentsAndBaseDirectoriesBuildPaths) {
  StartWith(
      "junk before the first digit\n"
      "5 DATA\n"
      "6 5 .\n"      // no step of its own: the parent's path
      "8 8 BASE8\n"  // parent equal to itself: a base directory
      "# a comment line\n"
      "9 5 SUB the rest of the line is ignored\n"
      "10 U:\n"  // a step ending in ':' is used as it is
      "11 10 SAVES\n");
  PutDirDir("DATA", {"DIR.DIR", "A.BIN"});
  PutDirDir("BASE8", {"DIR.DIR", "B.BIN"});
  struct Case {
    FileNum file;
    const char* path;
  } cases[] = {
      {0x0501, "DATA\\A.BIN"},
      {0x0601, "DATA\\A.BIN"},
      {0x0801, "BASE8\\B.BIN"},
  };
  for (const Case& c : cases) EXPECT_EQ(Name(c.file), c.path);
  EXPECT_EQ(FILEMAN.direntries[8].parent, DIR_NOPARENT);
  FILEMAN.BuildDirectoryPath(9, FileMan::PATH_END);
  EXPECT_EQ(std::string(FILEMAN.pathBuffer + FILEMAN.pathStart, FileMan::PATH_END - FILEMAN.pathStart), "DATA\\SUB\\");
  FILEMAN.BuildDirectoryPath(11, FileMan::PATH_END);
  EXPECT_EQ(std::string(FILEMAN.pathBuffer + FILEMAN.pathStart, FileMan::PATH_END - FILEMAN.pathStart), "U:SAVES\\");
}

TEST_F(DirsTest, FurtherListsDefineDirectoriesFromTheirOwnText) {
  Put("ROOTS.DIR", "15 LISTS\n");
  PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
  PutDirDir("LISTS", {"DIR.DIR", "", "L2.DIR", "", "L4.DIR", "", "L6.DIR", "L7.DIR"});
  Put("LISTS/L2.DIR", "9 NINE\n");         // a base directory in a further list
  Put("LISTS/L4.DIR", "113 15 TEXT\n");    // under a directory of ROOTS.DIR
  Put("LISTS/L6.DIR", "114 113 PAGES\n");  // under one of an earlier list
  Put("LISTS/L7.DIR", "");
  PutDirDir("NINE", {"DIR.DIR", "N.BIN"});
  PutDirDir("LISTS/TEXT/PAGES", {"DIR.DIR", "P.BIN"});
  GetSet gs;
  ASSERT_TRUE(FileSystemStart(gs));
  EXPECT_EQ(FILEMAN.direntries[9].source, 0x0F02);
  EXPECT_EQ(Name(0x0901), "NINE\\N.BIN");
  EXPECT_EQ(Name(0x7201), "LISTS\\TEXT\\PAGES\\P.BIN");
  // The steps are re-read from the list's cached, compacted text.
  FileBlock l6(0x0F06);
  EXPECT_STREQ(static_cast<const char*>(l6.Data()), "PAGES");
}

TEST_F(DirsTest, LongPathsAreRefusedNamingTheListLine) {
  StartWith("5 " + std::string(18, 'A') + "\n6 5 " + std::string(18, 'B') + "\n7 6 " + std::string(18, 'C') + "\n8 7 " +
            std::string(18, 'D') + "\n");
  FILEMAN.BuildDirectoryPath(7, FileMan::PATH_END);  // 57 characters: fits
  EXPECT_EQ(FatalText([&] { FILEMAN.BuildDirectoryPath(8, FileMan::PATH_END); }),
            "Directory 08 path longer than 69 characters (list 0001 line 4)");
}

TEST_F(DirsTest, DirDirSlotsAndForms) {
  StartWith("5 DATA\n6 SIX\n7 SEVEN\n");
  PutDirDir("DATA", {"DIR.DIR", "A.BIN", "B.BIN"});
  // 3 slots: indices 0 to 2.
  EXPECT_EQ(Name(0x0502), "DATA\\B.BIN");
  EXPECT_EQ(FatalText([&] { Name(0x0503); }), "File number (0503) past end of Dir.Dir file!");
  FILEMAN.FileManStart();

  // The text form is rewritten into 16-byte slots.
  Put("SIX/DIR.DIR", mkdata::DirDirText({"DIR.DIR", "ONE.BIN", "TWO.BIN"}));
  EXPECT_EQ(Name(0x0602), "SIX\\TWO.BIN");
  FileBlock list(0x0600);
  ASSERT_EQ(list.Size(), 48);
  EXPECT_EQ(std::string(static_cast<const char*>(list.Data()) + 16, 16), std::string("ONE.BIN") + std::string(9, '\0'));

  struct Case {
    std::string dirdir;
    std::string tail;
  } cases[] = {
      {"", "=0=wildcard - not implemented"},
      {std::string("\0DIR.DIR", 8), "=0=concatenated - not implemented"},
      {"DIR.DIR A B", "Storing back at present!"},  // 11 bytes cannot hold 3 slots
  };
  for (const Case& c : cases) {
    FILEMAN.FileManStart();
    Put("SEVEN/DIR.DIR", c.dirdir);
    std::string text = FatalText([&] { Name(0x0701); });
    EXPECT_TRUE(EndsWith(text, c.tail)) << text;
  }
}

TEST_F(DirsTest, PlainOperationsByNumber) {
  StartWith("5 DATA\n");
  PutDirDir("DATA", {"DIR.DIR", "A.BIN", "GONE.BIN"});
  Put("DATA/A.BIN", "hello");
  EXPECT_TRUE(FILEMAN.FileExists(0x0501));
  EXPECT_FALSE(FILEMAN.FileExists(0x0502));
  EXPECT_EQ(FILEMAN.OpenFileForReading(0x0502), nullptr);
  std::FILE* f = FILEMAN.MustOpenFile(0x0501);
  EXPECT_EQ(FileMan::FileSize(f), 5);
  EXPECT_TRUE(FileMan::SeekFile(f, 1));
  char b[5] = {};
  EXPECT_EQ(FileMan::ReadFileData(f, b, 4), 4u);
  EXPECT_STREQ(b, "ello");
  FileMan::CloseFile(f);
  EXPECT_EQ(FatalText([&] { FILEMAN.MustOpenFile(0x0502); }), "File does not exist for reading(502=DATA\\GONE.BIN)");
}

TEST_F(DirsTest, AccessLogWritesMissionTimeAndPath) {
  StartWith("5 DATA\n");
  PutDirDir("DATA", {"DIR.DIR", "A.BIN", "B.BIN"});
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  SetAccessLog(log);
  Clock.missionTime = 1234;
  Name(0x0501);
  Clock.missionTime = 1300;
  Name(0x0502);  // DIR.DIR comes from the cache now: one line
  SetAccessLog(nullptr);
  Clock.missionTime = 0;
  std::rewind(log);
  std::string text;
  for (int c; (c = std::fgetc(log)) != EOF;) text += static_cast<char>(c);
  std::fclose(log);
  EXPECT_EQ(text, "1234\tDATA\\DIR.DIR\n1234\tDATA\\A.BIN\n1300\tDATA\\B.BIN\n");
}

TEST_F(DirsTest, DirectoryPathAndScratchName) {
  StartWith("5 DATA\n52 5 SAVES\n");
  PutDirDir("DATA/SAVES", {"DIR.DIR", "OLD.SAV"});
  Put("DATA/SAVES/OLD.SAV", "old");
  { FileBlock b(0x3401); }
  ASSERT_EQ(GetFileBlockStats().cachedBlocks, 2u);  // DIR.DIR and OLD.SAV

  FILEMAN.SetDirectoryPath(0x3400, "U:\\MYSAVES");
  EXPECT_EQ(GetFileBlockStats().cachedBlocks, 0u);  // its cached blocks are dropped
  EXPECT_EQ(FILEMAN.SetScratchFileName(0x3400, "GAME1.SAV"), 0x3402);
  EXPECT_EQ(Name(0x3402), "U:\\MYSAVES\\GAME1.SAV");
  EXPECT_EQ(os::MapPath(FILEMAN.FileNameFromNumber(0x3402)), user_ + "/MYSAVES/GAME1.SAV");
  // A name never leaves its directory.
  FILEMAN.SetScratchFileName(0x3400, "..\\..\\X");
  EXPECT_EQ(Name(0x3402), "U:\\MYSAVES\\.._.._X");

  // A path of any length is kept whole: a campaign's or mission's directory
  // under an installed data set is longer than 50 characters.
  const std::string longer = "U:\\" + std::string(300, 'P');
  FILEMAN.SetDirectoryPath(0x3400, longer.c_str());
  FILEMAN.SetScratchFileName(0x3400, "G.SAV");
  EXPECT_EQ(Name(0x3402), longer + "\\G.SAV");
}

// The names of a listing after its pattern (entry 0).
std::vector<std::string> Listed(const WildEnumList& list) {
  std::vector<std::string> names;
  for (int i = 1; i < list.count; ++i) names.push_back(list.Entry(i));
  return names;
}

TEST_F(DirsTest, WildEnumMatchesWithoutCaseInNameOrder) {
  StartWith("5 DATA\n");
  for (const char* n :
       {"MX.Y", "MAIN", "m1.bf", "XM", ".CZP", ".CZPX", "GAME.hzp", "G.ZP", "SIXTEEN_CHARS.BF", "FIFTEEN_CHRS.BF"})
    Put(std::string("DATA/") + n, "x");
  std::filesystem::create_directories(data_ + "/DATA/MAPS");
  const struct Case {
    const char* pattern;
    bool directories;
    std::vector<std::string> names;
  } cases[] = {
      // '*' also matches a name without a dot; names without case, in name order.
      {"M*.*", false, {"m1.bf", "MAIN", "MX.Y"}},
      // '?' is exactly one character; an empty stem still matches.
      {"*.?ZP", false, {".CZP", "GAME.hzp"}},
      {"*.HZP", false, {"GAME.hzp"}},
      // A name of 16 characters stands as " Bad Long Name"; 15 fit.
      {"*.BF", false, {"FIFTEEN_CHRS.BF", "m1.bf", " Bad Long Name"}},
      {"*.*", true, {"MAPS"}},
      {"*.QQQ", false, {}},
  };
  WildEnumList list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    FILEMAN.WildEnumPattern(list, 0x0500, c.pattern, c.directories);
    EXPECT_STREQ(list.Entry(0), c.pattern);
    EXPECT_EQ(Listed(list), c.names);
    EXPECT_TRUE(EndsWith(FatalText([&] { list.Entry(list.count); }), "wild enum too high"));
    FILEMAN.FileManStart();
  }
  FILEMAN.WildEnum(list, 0x0500);
  EXPECT_STREQ(list.Entry(0), "*.*");
  EXPECT_EQ(list.count, 11);  // every plain file, no directory
  FILEMAN.WildEnumClose(list);
  EXPECT_EQ(list.count, 0);
}

TEST_F(DirsTest, WildEnumStopsAtNinetyNineNames) {
  StartWith("5 DATA\n52 5 SAVES\n");
  std::filesystem::create_directories(data_ + "/DATA/SAVES");
  int made = 0;
  WildEnumList list;
  for (int files : {98, 99, 100, 101}) {
    SCOPED_TRACE(files);
    // Made in reverse so that the directory's own order is not the listing's.
    for (; made < files; ++made) {
      char name[32];
      std::snprintf(name, sizeof name, "G%03d.CZP", 200 - made);
      Put(std::string("DATA/SAVES/") + name, "x");
    }
    FILEMAN.WildEnumPattern(list, 0x3400, "*.CZP", false);
    const int listed = files < 99 ? files : 99;
    ASSERT_EQ(list.count, listed + 1);
    // The first 99 in name order: the lowest names.
    char first[32], last[32];
    std::snprintf(first, sizeof first, "G%03d.CZP", 200 - files + 1);
    std::snprintf(last, sizeof last, "G%03d.CZP", 200 - files + listed);
    EXPECT_STREQ(list.Entry(1), first);
    EXPECT_STREQ(list.Entry(listed), last);
  }
}

TEST_F(DirsTest, PathInEnumKeepsNamesInsideTheDirectory) {
  StartWith("5 DATA\n");
  Put("DATA/XM", "x");
  WildEnumList list;
  FILEMAN.WildEnum(list, 0x0500);
  EXPECT_STREQ(FILEMAN.PathInEnum(list, "M1.BF"), "DATA\\M1.BF");
  EXPECT_STREQ(FILEMAN.PathInEnum(list, "FIFTEEN_CHRS.BF"), "DATA\\FIFTEEN_CHRS.BF");
  EXPECT_STREQ(FILEMAN.PathInEnum(list, "a..b"), "DATA\\a..b");  // dots inside a name are a name
  // Refused without a fatal: a path that names nothing, and nothing is deleted.
  for (const char* name :
       {"..\\ROOTS.DIR", "../ROOTS.DIR", "..", ".", "", "A\\B", "A/B", "U:X", "C:\\X", "SIXTEEN_CHARS.BF"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FatalText([&] { EXPECT_STREQ(FILEMAN.PathInEnum(list, name), ""); }), "");
    EXPECT_FALSE(FILEMAN.DeleteEnumFile(list, name));
  }
  EXPECT_STREQ(FILEMAN.PathInEnum(list, nullptr), "");
  // What such a path reaches: nothing.
  EXPECT_EQ(os::FileOpen("", "rb"), nullptr);
  EXPECT_FALSE(os::DeleteFile(""));
  EXPECT_EQ(os::WriteFileWhole("", "x", 1, true), os::WriteOutcome::Failed);
  EXPECT_TRUE(std::filesystem::exists(data_ + "/ROOTS.DIR"));
  // A plain name is deleted, found without case.
  EXPECT_TRUE(FILEMAN.DeleteEnumFile(list, "xm"));
  EXPECT_FALSE(std::filesystem::exists(data_ + "/DATA/XM"));
  EXPECT_FALSE(FILEMAN.DeleteEnumFile(list, "xm"));
}

TEST_F(DirsTest, SampleDataSetStarts) {
  os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, user_);
  GetSet gs;
  ASSERT_TRUE(FileSystemStart(gs));
  EXPECT_EQ(Name(0x0F02), ".\\LISTS\\DIRS2.DIR");
  FILEMAN.BuildDirectoryPath(0x71, FileMan::PATH_END);
  EXPECT_EQ(std::string(FILEMAN.pathBuffer + FILEMAN.pathStart, FileMan::PATH_END - FILEMAN.pathStart), ".\\TEXT\\");
  FILEMAN.BuildDirectoryPath(0x34, FileMan::PATH_END);
  EXPECT_EQ(std::string(FILEMAN.pathBuffer + FILEMAN.pathStart, FileMan::PATH_END - FILEMAN.pathStart), "U:SAVES\\");
}

TEST_F(DirsTest, SampleBattlefieldsReachableByNumber) {
  // The numbers the game reads without a table: the quick-flight files, the
  // markings preview and the mode-3 files.
  os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, user_);
  GetSet gs;
  ASSERT_TRUE(FileSystemStart(gs));
  for (FileNum f :
       {FileNum(0x7A33), FileNum(0x7A48), FileNum(0x6EC3), FileNum(0x6EB4), FileNum(0xC802), FileNum(0xC81E)}) {
    SCOPED_TRACE(f);
    const std::string name = Name(f);
    EXPECT_EQ(name.substr(name.size() - 3), ".bf");
    FileBlock block(f);
    ASSERT_TRUE(block.IsOpen());
    EXPECT_GT(block.Size(), 26);
  }
}

}  // namespace
