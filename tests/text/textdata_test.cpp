// The sample data set's texts, read through the file manager as the program
// reads them, with the generated header of named TextRefs.
#include <cstring>

#include "files/fileman.h"
#include "general/getset.h"
#include "platform/osfile.h"
#include "text/textrefs.h"
#include "textfixture.h"

namespace {

static_assert(TEXT_SAVEGAMEERROR == 1204 && TEXT_CAMPAIGN == 1288 && TEXT_SURESAVE == 1838);
static_assert(LIST_DETAIL3D_ENABLED == 0x2102 && LIST_PIXELSIZE == 0x1D01 && JOYSTIC_SPARE_2 == 36);

class TextDataTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    SetTextFileSource(nullptr);
    os::SetFileRoots(SKYDUEL_SAMPLE_DATA, root_ + "/user");
    FILEMAN.Reset();
    GetSet gs;
    EXPECT_EQ(FatalText([&] { ASSERT_TRUE(FileSystemStart(gs)); }), "");
  }
  void TearDown() override {
    SetTextAddress(ts, TV_MAINOBJ, nullptr, 0);
    TextSystemInit(ts);  // the loaded page goes back before the file manager forgets it
    FILEMAN.Reset();
    os::SetFileRoots("", "");
    TextTest::TearDown();
  }
};

TEST_F(TextDataTest, TextsListsAndNamesOfTheSampleSet) {
  EXPECT_EQ(Take(Snip0Text(ts, TEXT_SAVEGAMEERROR)).rfind("That saved game could not be read.", 0), 0u);
  EXPECT_EQ(Take(TextListText(ts, LIST_SESSIONRESULT, 4)), "At least two pilots are needed to take off.");
  EXPECT_EQ(Take(UIDText(ts, 0x300)), "the aerodrome at Vert-Galant");
  EXPECT_EQ(Take(SnipN2(ts, TEXT_RES256, NumberText(ts, 640, 0, 0), NumberText(ts, 480, 0, 0))),
            "640 x 480, 256 colours");
  const std::uint32_t uid = 0x010;
  SetTextAddress(ts, TV_MAINOBJ, &uid, sizeof uid);
  EXPECT_EQ(Take(VariableText(ts, TEXT_SEQOBJECTIVE)), "Your objective today is Arras.");
  EXPECT_EQ(TempStringsInUse(), 0);
}

TEST_F(TextDataTest, SwitchingBetweenTwoPagesReadsEachOnce) {
  auto round = [&] {
    Take(Snip0Text(ts, TEXT_SAVEGAMEERROR));  // page 4
    Take(Snip0Text(ts, TEXT_CAMPAIGN));       // page 5
  };
  const std::uint32_t before = GetFileBlockStats().discReads;
  round();
  const std::uint32_t first = GetFileBlockStats().discReads;
  EXPECT_GE(first - before, 2u);
  for (int i = 0; i < 3; ++i) round();
  EXPECT_EQ(GetFileBlockStats().discReads, first);  // the file manager's cache answers
}

TEST_F(TextDataTest, TheLocaleFileHoldsTheEditionsNumbers) {
  FileBlock locale(TEXTFILE_LOCALE);
  ASSERT_TRUE(locale.IsOpen());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(locale.Bytes()), locale.Size()), "3048 161 0\r\n");
}

}  // namespace
