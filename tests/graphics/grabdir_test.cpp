// Grabs on a fresh machine: the user's grab directory and its name list do
// not exist until the first grab makes them.
#include <filesystem>
#include <fstream>

#include "../files/filefixture.h"
#include "drawfixture.h"
#include "graphics/grab.h"

namespace {

// The file roots here name GRABS, but neither the directory nor its list is made, so each case
// starts from a user who has never grabbed a screen.
class FreshGrabs : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // Root 51 is 0x33, the high byte of the grabs' file number 0x3301; the low byte picks entry 1
    // of the directory's name list.
    Put("ROOTS.DIR", "4 U:\n51 4 GRABS\n");
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    FILEMAN.FileManStart();
    GrabCounter = 0;
  }
  std::string Grabs() const { return user_ + "/GRABS"; }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(FreshGrabs, TheFirstGrabMakesTheDirectoryAndItsNameList) {
  ASSERT_FALSE(std::filesystem::exists(Grabs()));
  MemoryWindow m(16, 4);
  GrabScreenPBM(m.w);
  GrabScreenPBM(m.w);
  EXPECT_TRUE(std::filesystem::is_regular_file(Grabs() + "/GRAB00.LBM"));
  EXPECT_TRUE(std::filesystem::is_regular_file(Grabs() + "/GRAB01.LBM"));
  // The second grab takes its 01 from the counter; the list still holds the one name and gains no
  // entry per grab.
  EXPECT_EQ(ReadText(Grabs() + "/DIR.DIR"), mkdata::DirDirBinary({"DIR.DIR", "GRAB00.LBM"}));
  EXPECT_FALSE(std::filesystem::exists(Grabs() + "/DIR.TMP"));
}

TEST_F(FreshGrabs, AListTheUserAlreadyHasIsKept) {
  std::filesystem::create_directories(Grabs());
  std::string why;
  // Entry 1 is SHOT00.TGA here, so the grab must take that name rather than the default one.
  const std::string own = mkdata::DirDirBinary({"DIR.DIR", "SHOT00.TGA"});
  ASSERT_TRUE(mkdata::WriteFileAtomic(Grabs() + "/DIR.DIR", own, &why)) << why;
  MemoryWindow m(16, 4, 2);
  GrabScreenTGA(m.w);
  EXPECT_TRUE(std::filesystem::is_regular_file(Grabs() + "/SHOT00.TGA"));
  EXPECT_EQ(ReadText(Grabs() + "/DIR.DIR"), own);
}

TEST_F(FreshGrabs, AGrabThatCannotBeWrittenSaysWhereAndWhyAndTheGameGoesOn) {
  // The user's directory lies under a plain file: nothing can be made there.
  std::ofstream(root_ + "/plain") << "x";
  os::SetFileRoots(data_, root_ + "/plain/user");
  // One window per depth, so that each grab function writes its own format and a PBM grab is not
  // turned into a TGA one.
  MemoryWindow eight(16, 4), sixteen(16, 4, 2);
  struct Case {
    const char* name;
    WindowNode* window;
    bool (*grab)(WindowNode&, std::string*);
  } cases[] = {{"PBM", &eight.w, GrabScreenPBM}, {"TGA", &sixteen.w, GrabScreenTGA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint16_t before = GrabCounter;
    std::string why;
    const std::string fatal = FatalText([&] { EXPECT_FALSE(c.grab(*c.window, &why)); });
    EXPECT_EQ(fatal, "");
    EXPECT_NE(why.find(root_ + "/plain/user/GRABS"), std::string::npos) << why;
    EXPECT_NE(why.find("Not a directory"), std::string::npos) << why;
    // A failed grab still uses up its number: 0 to 1 for PBM, then 1 to 2 for TGA.
    EXPECT_EQ(GrabCounter, before + 1);
  }
}

}  // namespace
