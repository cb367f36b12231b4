// The key-event table read from its file: a file too short for one entry is
// damaged and fatal with its number and path; the end entry alone is a table
// without entries.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/fataltext.h"
#include "common/headlessworld.h"
#include "files/fileman.h"
#include "platform/osfile.h"
#include "ui/uifixture.h"

namespace {

class KeyEventFileTest : public UITest {
 public:
  void SetUp() override {
    EnterHeadlessWorld("keyevents", &root_);
    UITest::SetUp();
    std::filesystem::create_directories(root_ + "/data/KEYS");
    os::SetFileRoots(root_ + "/data", root_ + "/user");
    Put("ROOTS.DIR", "117 0 KEYS\n");
    Put("DIR.DIR", Slots({"DIR.DIR", "ROOTS.DIR"}));
    Put("KEYS/DIR.DIR", Slots({"DIR.DIR", "KEYEVT.TAB"}));
    FILEMAN.Reset();
    FILEMAN.FileManStart();
  }
  void TearDown() override {
    UITest::TearDown();
    FILEMAN.Reset();
    os::SetFileRoots("", "");
    os::Stop();
    os::headless::Reset();
    std::filesystem::remove_all(root_);
    os::ResetPathsForTests();
  }
  void Put(const std::string& rel, const std::string& bytes) {
    std::ofstream(root_ + "/data/" + rel, std::ios::binary) << bytes;
  }
  static std::string Slots(const std::vector<std::string>& names) {
    std::string b;
    for (std::string n : names) b += (n.resize(16, '\0'), n);
    return b;
  }
  std::string root_;
};

struct PlainSheet : Sheet {};

TEST_F(KeyEventFileTest, ATableShorterThanOneEntryIsFatalNamingTheFile) {
  struct Case {
    std::string bytes;
    const char* fatal;  // "" when it loads
    std::size_t entries;
  } cases[] = {
      {"", "Key-event table damaged (7501=.\\KEYS\\KEYEVT.TAB): shorter than one entry", 0},
      {"\x64", "Key-event table damaged (7501=.\\KEYS\\KEYEVT.TAB): shorter than one entry", 0},
      {std::string("\x64\x01\x00", 3), "Key-event table damaged (7501=.\\KEYS\\KEYEVT.TAB): shorter than one entry", 0},
      {std::string("\x00\x00\x05\x00", 4), "", 0},                  // the end entry alone
      {std::string("\x64\x01\x00\x09\x00\x00\x05\x00", 8), "", 1},  // a left click, then the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    FILEMAN.Reset();
    Put("KEYS/KEYEVT.TAB", c.bytes);
    FILEMAN.FileManStart();
    PlainSheet sheet;
    EXPECT_EQ(FatalTextOf([&] { CopyEventTable(&sheet, FIL_KEYEVENTS); }), c.fatal);
    if (*c.fatal == '\0') {
      ASSERT_NE(sheet.keyEvents, nullptr);
      EXPECT_EQ(sheet.keyEvents->size(), c.entries);
    }
  }
}

}  // namespace
