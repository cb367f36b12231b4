// The campaign writer's bytes, the campaign tool's sources, and what the
// data set's MISSIONS directory holds: its mission and campaign directories
// as the file manager lists and reads them, battlefields that load for the
// screens with their texts and side, and that load as missions with the
// player's aircraft; and the broken campaigns made for tests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "bfields/bfload.h"
#include "bfields/bfreader.h"
#include "bfields/loadfixture.h"
#include "campaign/campaignwrite.h"
#include "campaignsrc.h"
#include "common/fataltext.h"
#include "files/filefixture.h"
#include "general/commsession.h"
#include "general/getset.h"
#include "movecode/warevents.h"

namespace cw = campaignwrite;
namespace fs = std::filesystem;

namespace {

// Little-endian and signed: the bytes FE FF give -2. Nothing checks the size, so tests assert it
// first.
int Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}
// Stops at the first NUL or after size bytes, so a field without a terminator comes back whole and
// does not run into the next one.
std::string Text(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t size) {
  std::string s;
  for (std::size_t i = 0; i < size && b[at + i]; i++) s += static_cast<char>(b[at + i]);
  return s;
}
// The header's text fields: offset and size.
struct TextField {
  std::size_t at, size;
};
// The fields follow each other without gaps: 34 + 60 = 94, 94 + 310 = 404, and so on up to 1644 +
// 60 = 1704, the header's size. The 34 bytes in front are its 17 words.
constexpr TextField kTextFields[] = {{34, 60}, {94, 310}, {404, 620}, {1024, 310}, {1334, 310}, {1644, 60}};

// A file that cannot be opened gives an empty vector, so check the size before indexing where the
// file may be absent.
std::vector<std::uint8_t> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------
// The writer.

TEST(CampaignWriteTest, HeaderWordsAndTextsSitAtTheirOffsets) {
  cw::CampaignSource s;
  // Listed in file order, word i lying at offset 2 * i. Each gets its own value 100 + i, so two
  // swapped words show up: length is the 16th, hence 115 at offset 30.
  std::int16_t* words[] = {
      &s.startAirKills, &s.startRank,      &s.groundKills, &s.airLosses,       &s.groundLosses,   &s.aces,
      &s.totalKills,    &s.goalAirKills,   &s.goalRank,    &s.goalGroundKills, &s.limitAirLosses, &s.limitGroundLosses,
      &s.goalAces,      &s.goalTotalKills, &s.goalKind,    &s.length,          &s.value};
  for (std::size_t i = 0; i < std::size(words); i++) *words[i] = static_cast<std::int16_t>(100 + i);
  s.value = -2;  // a check word with its top bit set
  s.title = "Title";
  s.description2 = "Second";
  s.description1 = "First";
  s.endWon = "Won";
  s.endLost = "Lost";
  s.pilotName = std::string(80, 'p');  // longer than its field: cut, the last byte NUL
  const std::vector<std::uint8_t> h = cw::CampaignHeaderBytes(s);
  ASSERT_EQ(h.size(), 1704u);
  EXPECT_EQ(Word(h, cw::H_START_RANK), 101);
  EXPECT_EQ(Word(h, cw::H_GOAL_RANK), 108);
  EXPECT_EQ(Word(h, cw::H_GOAL_TOTALKILLS), 113);
  EXPECT_EQ(Word(h, cw::H_LENGTH), 115);
  EXPECT_EQ(Word(h, 32), -2);
  EXPECT_EQ(Text(h, 34, 60), "Title");
  EXPECT_EQ(Text(h, 94, 310), "Second");
  EXPECT_EQ(Text(h, 404, 620), "First");
  EXPECT_EQ(Text(h, 1024, 310), "Won");
  EXPECT_EQ(Text(h, 1334, 310), "Lost");
  // 80 characters are cut to 59, and the NUL takes the 60th byte: 1644 + 59 = 1703, the last byte
  // of the header.
  EXPECT_EQ(Text(h, 1644, 60), std::string(59, 'p'));
  EXPECT_EQ(h[1703], 0);

  // Unterminated: a text as long as its field fills it whole.
  s.terminateTexts = false;
  s.title = std::string(60, 't');
  const std::vector<std::uint8_t> u = cw::CampaignHeaderBytes(s);
  // The title covers bytes 34 to 93, and byte 94 is already the "S" of "Second". A writer that
  // added a NUL after the text would clear that byte.
  EXPECT_EQ(u[34 + 59], 't');
  EXPECT_EQ(u[94], 'S');  // the next field is untouched
}

TEST(CampaignWriteTest, PilotsComeInFileOrderWithTheirNames) {
  cw::CampaignSource s;
  // The name and the word 300 + i are unique to each pilot, so a record written in the wrong place
  // is noticed.
  for (int i = 0; i < 44; i++) {
    s.pilots[static_cast<std::size_t>(i)].image = cw::PilotImage(i % 6, 1, 6, 3, 300 + i, -1);
    s.pilots[static_cast<std::size_t>(i)].name = "P" + std::to_string(i);
  }
  const std::vector<std::uint8_t> p = cw::CampaignPilotsBytes(s);
  ASSERT_EQ(p.size(), 3080u);
  for (int i : {0, 23, 24, 36, 43}) {
    // A record is 70 bytes: 20 of image, then 50 of name, and 44 of them make 3080. For pilot 23
    // the record starts at 1610, so byte 1612 is 23 % 6 = 5 and the word at 1620 is 323.
    const std::size_t at = 70u * static_cast<std::size_t>(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(p[at + 2], i % 6);
    EXPECT_EQ(p[at + 4], 1);
    EXPECT_EQ(p[at + 5], 6);
    EXPECT_EQ(Word(p, at + 6), 3);
    EXPECT_EQ(Word(p, at + 10), 300 + i);
    EXPECT_EQ(Word(p, at + 12), -1);
    EXPECT_EQ(Text(p, at + 20, 50), "P" + std::to_string(i));
  }
  s.terminateTexts = false;
  s.pilots[0].name = std::string(50, 'n');
  // Byte 69 is the last of the first record's name (20 + 49), which holds a letter when no
  // terminator is asked for.
  EXPECT_EQ(cw::CampaignPilotsBytes(s)[69], 'n');
}

TEST(CampaignWriteTest, DirDirReachesThePilotsSlotUnlessCutShort) {
  cw::CampaignSource s;
  s.battlefieldFile = "arras.bf";
  std::vector<std::uint8_t> d = cw::CampaignDirDirBytes(s);
  // A slot is 16 bytes and its index is the low byte of the file's number: 0x7CFB is the header,
  // 0x7CFC the pilots. The highest index, 0xFC, needs 0xFD slots, 4048 bytes.
  ASSERT_EQ(d.size(), 16u * 0xFD);
  EXPECT_EQ(Text(d, 0, 16), "DIR.DIR");
  EXPECT_EQ(d[12], 0);  // the file manager's mark of the binary form
  EXPECT_EQ(Text(d, 16, 16), "arras.bf");
  EXPECT_EQ(Text(d, 16 * 0xFB, 16), "HEADER.DAT");
  EXPECT_EQ(Text(d, 16 * 0xFC, 16), "PILOTS.DAT");
  // Slots between the battlefield and the header stay empty, but must be there to keep the last
  // two at their indices.
  EXPECT_EQ(Text(d, 16 * 2, 16), "");
  // With 0xFC slots the last index is 0xFB: the header is still listed and the pilots are not.
  s.dirDirSlots = 0xFC;
  d = cw::CampaignDirDirBytes(s);
  EXPECT_EQ(d.size(), 16u * 0xFC);
  EXPECT_EQ(Text(d, 16 * 0xFB, 16), "HEADER.DAT");
}

TEST(CampaignWriteTest, DirectoryLeavesOutAndCutsWhatTheSourceAsks) {
  const fs::path dir = fs::path(::testing::TempDir()) / "campaignwrite" / "CTEST";
  // A run that was broken off may have left files here, and an old PILOTS.DAT would fail the check
  // for its absence.
  fs::remove_all(dir);
  cw::CampaignSource s;
  s.headerBytes = 1000;
  s.writePilots = false;
  std::string why;
  ASSERT_TRUE(cw::WriteCampaignDirectory(dir, s, {1, 2, 3}, &why)) << why;
  // The directory list keeps its full length although the header is cut and the pilots are left
  // out: each setting of the source acts on its own file.
  EXPECT_EQ(fs::file_size(dir / "DIR.DIR"), 16u * 0xFD);
  EXPECT_EQ(Bytes(dir / "CAMPAIGN.BF"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(fs::file_size(dir / "HEADER.DAT"), 1000u);
  EXPECT_FALSE(fs::exists(dir / "PILOTS.DAT"));
  fs::remove_all(dir.parent_path());
}

// The text-only battlefield read by the loader's own preview: its texts, and
// the side from the fifth field of its parameter string.
TEST(CampaignWriteTest, TextOnlyBattlefieldGivesTheScreensTextsAndSide) {
  // Static so that the lambda can reach it without a capture. Each load below reads whatever was
  // last assigned to it.
  static std::vector<std::uint8_t> file;
  SetBattlefieldFileSource([](std::uint16_t, std::vector<std::uint8_t>& bytes) {
    bytes = file;
    return true;
  });
  for (int side : {0, 1, 2}) {
    SCOPED_TRACE(side);
    // The same file number is loaded for each side, so the preview must be filled anew every time
    // and not kept from the load before.
    file = cw::TextOnlyBattlefieldBytes("A title", "A description", "The news", side);
    LoadBattlefieldForUI(0x7C01);
    EXPECT_STREQ(BFPreview.title, "A title");
    EXPECT_STREQ(BFPreview.comment, "A description");
    EXPECT_STREQ(BFPreview.comment2, "The news");
    EXPECT_EQ(BFPreview.family.e, side);
  }
  // Texts longer than a record holds are cut to 250 bytes.
  file = cw::TextOnlyBattlefieldBytes(std::string(300, 'x'), "d", "", 1);
  LoadBattlefieldForUI(0x7C01);
  EXPECT_EQ(std::strlen(BFPreview.title), 250u);
  // The source is global; left in place it would feed this test's bytes to later tests.
  SetBattlefieldFileSource(nullptr);
}

// ---------------------------------------------------------------------------
// The tool's sources.

std::string CampaignText(const std::string& extra = "", int pilots = 44) {
  std::string t =
      "kind campaign\nbattlefield C/c.bf\ntitle The title\ndescription1 One\nstartrank 2\ngoalkind 3\n"
      "length 4\nvalue -5\n" +
      extra;
  // The six numbers differ from each other, so a value stored in the wrong byte of the image is
  // caught. The name holds blanks, which the parser must keep.
  for (int i = 0; i < pilots; i++) t += "pilot 5 3 6 4 -2 -1 Pilot number " + std::to_string(i) + "\n";
  return t;
}

TEST(CampaignSourceTest, ReadsACampaign) {
  mkcampaign::DirectorySource src;
  std::string why;
  ASSERT_TRUE(mkcampaign::ParseDirectorySource(CampaignText(), src, &why)) << why;
  EXPECT_TRUE(src.campaign);
  EXPECT_EQ(src.battlefields, std::vector<std::string>{"C/c.bf"});
  const cw::CampaignSource& h = src.header;
  EXPECT_EQ(h.title, "The title");
  EXPECT_EQ(h.description1, "One");
  EXPECT_EQ(h.startRank, 2);
  EXPECT_EQ(h.goalKind, 3);
  EXPECT_EQ(h.length, 4);
  EXPECT_EQ(h.value, -5);
  EXPECT_EQ(h.pilots[43].name, "Pilot number 43");
  // The first number of the pilot line lands in byte 2, the third in byte 5 and the sixth in the
  // word at 12.
  EXPECT_EQ(h.pilots[0].image[2], 5);
  EXPECT_EQ(h.pilots[0].image[5], 6);
  EXPECT_EQ(Word(std::vector<std::uint8_t>(h.pilots[0].image.begin(), h.pilots[0].image.end()), 12), -1);

  // Src is used again on purpose: the second parse has to clear the campaign flag and the old
  // battlefield. The text also has CR LF line ends, and "B.BF" must keep its case.
  ASSERT_TRUE(
      mkcampaign::ParseDirectorySource("kind missions\r\nbattlefield M/a.bf\r\nbattlefield M/B.BF\r\n", src, &why))
      << why;
  EXPECT_FALSE(src.campaign);
  EXPECT_EQ(src.battlefields, (std::vector<std::string>{"M/a.bf", "M/B.BF"}));
}

TEST(CampaignSourceTest, RefusesWhatTheLoaderCouldNotUse) {
  struct Case {
    std::string text;
    std::string why;
  } cases[] = {
      {CampaignText("", 43), "line 0: a campaign has 44 pilots, not 43"},
      {CampaignText("", 45), "line 53: more than 44 pilots"},
      {CampaignText("startrank 5\n"), "line 9: startrank given twice"},
      {"kind campaign\nbattlefield C/c.bf\nstartrank 5\n" + CampaignText().substr(CampaignText().find("pilot")),
       "line 0: startrank is 0 to 4"},
      {"kind campaign\nbattlefield C/c.bf\nlength 0\n" + CampaignText().substr(CampaignText().find("pilot")),
       "line 0: length is at least 1"},
      {"kind campaign\nbattlefield C/c.bf\ngoalkind 8\nlength 1\n" +
           CampaignText().substr(CampaignText().find("pilot")),
       "line 0: goalkind is 1 to 7"},
      {CampaignText("title2 x\n"), "line 9: unknown key \"title2\""},
      {CampaignText("pilotname " + std::string(60, 'x') + "\n"), "line 9: pilotname holds at most 59 characters"},
      {CampaignText("aces 40000\n"), "line 9: aces wants a 16-bit number"},
      {CampaignText("value 1\n"), "line 9: value given twice"},
      {CampaignText("pilot 6 0 0 0 0 0 X\n", 43), "line 9: pilot experience (0-5) is \"6\""},
      {CampaignText("pilot 1 0 7 0 0 0 X\n", 43), "line 9: pilot morale (0-6) is \"7\""},
      {CampaignText("pilot 1 0 1 0 0 0 " + std::string(50, 'n') + "\n", 43),
       "line 9: pilot name of 1 to 49 characters"},
      {CampaignText("battlefield C/d.bf\n"), "line 9: a campaign has one battlefield"},
      {"kind missions\nbattlefield ../x.bf\n", "line 2: battlefield \"../x.bf\" is no plain relative path"},
      {"kind missions\nbattlefield /x.bf\n", "line 2: battlefield \"/x.bf\" is no plain relative path"},
      {"kind missions\nbattlefield M/abcdefghij.bf\n",
       "line 2: battlefield file \"abcdefghij.bf\" is no name of at most 12 characters ending in .bf"},
      {"kind missions\nbattlefield M/a.txt\n",
       "line 2: battlefield file \"a.txt\" is no name of at most 12 characters ending in .bf"},
      {"kind missions\nbattlefield M/a.bf\nbattlefield N/a.bf\n", "line 3: battlefield file \"a.bf\" given twice"},
      {"kind missions\nbattlefield M/a.bf\nbattlefield M/b.bf\nbattlefield A.BF\n",
       "line 4: battlefield file \"A.BF\" given twice"},
      {"kind missions\ntitle x\n", "line 2: a mission directory takes only battlefield lines, not \"title\""},
      {"kind missions\n", "line 0: no battlefield given"},
      {"battlefield M/a.bf\n", "line 1: the first line is the kind"},
      {"", "line 0: no kind given"},
  };
  for (const Case& c : cases) {
    mkcampaign::DirectorySource src;
    std::string why;
    EXPECT_FALSE(mkcampaign::ParseDirectorySource(c.text, src, &why)) << c.why;
    // The whole text is compared, so a changed wording or line count in the parser must be
    // followed in the table.
    EXPECT_EQ(why, c.why);
  }
}

TEST(CampaignSourceTest, DirectoryNamesFitWhatSavesAndCommandsKeep) {
  // The pairs mark the limits: a campaign name of 9 characters fits and one of 10 does not, a
  // mission name of 11 fits and one of 12 does not. The first letter must suit the kind, "default"
  // being accepted for missions.
  struct Case {
    const char* name;
    bool campaign;
    bool fits;
  } cases[] = {
      {"CARRAS", true, true},         {"CFLANDERS", true, true},  {"c2", true, true},
      {"CLONGNAME1", true, false},    {"MARRAS", true, false},    {"C-X", true, false},
      {"default", false, true},       {"MMESSINES", false, true}, {"M1234567890", false, true},
      {"M12345678901", false, false}, {"CARRAS", false, false},   {"", true, false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(mkcampaign::DirectoryNameFits(c.name, c.campaign, &why), c.fits) << c.name << " " << why;
  }
}

TEST(CampaignSourceTest, MakesAMissionDirectoryAndDropsStaleFiles) {
  const fs::path root = fs::path(::testing::TempDir()) / "mkcampaign";
  fs::remove_all(root);
  fs::create_directories(root / "fields" / "M");
  std::ofstream(root / "fields" / "M" / "a.bf", std::ios::binary) << "AAA";
  std::ofstream(root / "fields" / "M" / "b.bf", std::ios::binary) << "BB";
  fs::create_directories(root / "out" / "MTEST");
  // A file from an earlier make that the source does not name; MakeDirectory must remove it, or
  // the directory would hold a battlefield missing from its list.
  std::ofstream(root / "out" / "MTEST" / "old.bf") << "old";
  mkcampaign::DirectorySource src;
  std::string why;
  ASSERT_TRUE(mkcampaign::ParseDirectorySource("kind missions\nbattlefield M/a.bf\nbattlefield M/b.bf\n", src, &why));
  ASSERT_TRUE(mkcampaign::MakeDirectory(src, (root / "fields").string(), (root / "out" / "MTEST").string(), &why))
      << why;
  const std::vector<std::uint8_t> d = Bytes(root / "out" / "MTEST" / "DIR.DIR");
  // Three slots of 16 bytes: the list itself and two battlefields. Unlike a campaign's list it
  // ends with the last file.
  ASSERT_EQ(d.size(), 48u);
  EXPECT_EQ(Text(d, 0, 16), "DIR.DIR");
  EXPECT_EQ(Text(d, 16, 16), "a.bf");
  EXPECT_EQ(Text(d, 32, 16), "b.bf");
  EXPECT_EQ(fs::file_size(root / "out" / "MTEST" / "a.bf"), 3u);
  EXPECT_FALSE(fs::exists(root / "out" / "MTEST" / "old.bf"));

  // Parsing does not look at the disk, so a battlefield that does not exist passes here and fails
  // only when the directory is made.
  ASSERT_TRUE(mkcampaign::ParseDirectorySource("kind missions\nbattlefield M/none.bf\n", src, &why));
  EXPECT_FALSE(mkcampaign::MakeDirectory(src, (root / "fields").string(), (root / "out" / "MX").string(), &why));
  EXPECT_NE(why.find("cannot read"), std::string::npos) << why;
  fs::remove_all(root);
}

// ---------------------------------------------------------------------------
// The data set's MISSIONS, through the file manager.

class SampleMissionsTest : public FilesTest {
 protected:
  // The base class goes first, then the file roots are moved to the sample data before the file
  // system starts on them. If the start fails, the fatal assertion here keeps the test body from
  // running.
  void SetUp() override {
    FilesTest::SetUp();
    os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, user_);
    GetSet gs;
    ASSERT_TRUE(FileSystemStart(gs));
  }
  // Entry 0 is left out. The names are copied before the enumeration is closed, and the set makes
  // the order in which the system lists files irrelevant.
  std::set<std::string> List(FileNum file, const char* pattern, bool directories) {
    WildEnumList list;
    FILEMAN.WildEnumPattern(list, file, pattern, directories);
    std::set<std::string> names;
    for (int i = 1; i < list.count; i++) names.insert(list.Entry(i));
    FILEMAN.WildEnumClose(list);
    return names;
  }
  // Directory 0x7C given the path of the sub-directory of MISSIONS, as the
  // campaign loader and the mission file sheet do.
  void Enter(const std::string& name) {
    // The path of MISSIONS' own list ends in "DIR.DIR"; those 7 characters are replaced, so
    // ".../DIR.DIR" becomes ".../CARRAS". From then on numbers 0x7Cxx mean files of that
    // directory, until the next Enter. A failed assertion leaves only this helper, not the test.
    std::string path = FILEMAN.FileNameFromNumber(0x8100);
    ASSERT_TRUE(EndsWith(path, "DIR.DIR")) << path;
    path.replace(path.size() - 7, 7, name);
    FILEMAN.SetDirectoryPath(0x7C01, path.c_str());
  }
  std::vector<std::uint8_t> Read(FileNum f) {
    FileBlock block(f);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // Callers get an empty vector and must check the size.
    EXPECT_TRUE(block.IsOpen()) << f;
    if (!block.IsOpen()) return {};
    return std::vector<std::uint8_t>(block.Bytes(), block.Bytes() + block.Size());
  }
};

TEST_F(SampleMissionsTest, ListsTheMissionAndCampaignDirectories) {
  // Whole sets are compared, so a directory added to the sample data has to be added here too.
  EXPECT_EQ(List(0x8100, "C*.*", true), (std::set<std::string>{"CARRAS", "CFLANDERS"}));
  EXPECT_EQ(List(0x8100, "M*.*", true), (std::set<std::string>{"MCAMBRAI", "MMESSINES"}));
  EXPECT_EQ(List(0x8100, "default", true), (std::set<std::string>{"default"}));
}

TEST_F(SampleMissionsTest, CampaignsLoadWholeWithTheirSides) {
  struct Case {
    const char* name;
    int side;
    const char* title;
  } cases[] = {{"CARRAS", 0, ""}, {"CFLANDERS", 1, "Summer over Flanders, 1917"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Enter(c.name);
    // Both are found through the slots 0xFB and 0xFC of the directory's list, so this also proves
    // that the list is long enough.
    const std::vector<std::uint8_t> h = Read(0x7CFB), p = Read(0x7CFC);
    ASSERT_EQ(h.size(), 1704u);
    ASSERT_EQ(p.size(), 3080u);
    EXPECT_EQ(Text(h, 34, 60), c.title);
    // The bounds are those the source parser keeps: rank at offset 2 from 0 to 4, goal kind at 28
    // from 1 to 7, length at 30 at least 1.
    EXPECT_GE(Word(h, 2), 0);
    EXPECT_LE(Word(h, 2), 4);
    EXPECT_GE(Word(h, 28), 1);
    EXPECT_LE(Word(h, 28), 7);
    EXPECT_GT(Word(h, 30), 0);
    EXPECT_NE(Text(h, 404, 620), "");
    EXPECT_NE(Text(h, 1644, 60), "");
    // Every text must end inside its field, so the last byte has to be 0 even where the text is
    // shorter.
    for (const TextField& f : kTextFields) EXPECT_EQ(h[f.at + f.size - 1], 0) << f.at;
    for (int i = 0; i < 44; i++) {
      const std::size_t at = 70u * static_cast<std::size_t>(i);
      EXPECT_NE(p[at + 20], 0) << i;
      EXPECT_EQ(p[at + 69], 0) << i;
      // The same as a byte of at most 5, the highest experience the parser takes: 5 * 3 = 15.
      EXPECT_LE(p[at + 2] * 3, 15) << i;
    }
    LoadBattlefieldForUI(0x7C01);
    EXPECT_EQ(BFPreview.family.e, c.side);
    EXPECT_STRNE(BFPreview.comment, "");
    EXPECT_STRNE(BFPreview.comment2, "");  // the campaign's news
  }
}

TEST_F(SampleMissionsTest, MissionDirectoriesHoldBattlefieldsOneWithoutTitle) {
  struct Case {
    const char* dir;
    std::set<std::string> files;
  } cases[] = {
      {"default", {"escort.bf", "patrol.bf"}},
      {"MMESSINES", {"balloons.bf", "dawn.bf"}},
      {"MCAMBRAI", {"lowlevel.bf"}},
  };
  // Counted over all three directories: exactly one of the five battlefields has an empty title,
  // which keeps a sample of that case in the data.
  int untitled = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    Enter(c.dir);
    EXPECT_EQ(List(0x7C01, "*.bf", false), c.files);
    for (const std::string& f : c.files) {
      SCOPED_TRACE(f);
      // Without this a battlefield lacking a text could pass with the one left by the file before
      // it.
      ClearPreviewTexts();
      LoadBattlefieldForUI(FILEMAN.SetScratchFileName(0x7C01, f.c_str()));
      EXPECT_STRNE(BFPreview.comment, "");
      if (BFPreview.title[0] == 0) untitled++;
    }
  }
  EXPECT_EQ(untitled, 1);
}

// The broken campaigns for tests: each has the one fault its name says.
TEST(TestCampaignsTest, EachHasItsFault) {
  const fs::path root = SKYDUEL_TEST_CAMPAIGNS;
  auto header = [&](const char* c) { return Bytes(root / c / "HEADER.DAT"); };
  // The campaign without a fault, whose sizes are the measure for the cut ones below.
  EXPECT_EQ(header("CGOOD").size(), 1704u);
  EXPECT_EQ(fs::file_size(root / "CGOOD" / "PILOTS.DAT"), 3080u);
  EXPECT_FALSE(fs::exists(root / "CNOHEAD" / "HEADER.DAT"));
  EXPECT_FALSE(fs::exists(root / "CNOPILOTS" / "PILOTS.DAT"));
  EXPECT_EQ(header("CSHORTHDR").size(), 1000u);
  // 3000 bytes are 42 whole pilots (2940) and 60 bytes of the next, so the cut falls inside a
  // record.
  EXPECT_EQ(fs::file_size(root / "CSHORTPIL" / "PILOTS.DAT"), 3000u);
  // One slot short: the list ends after HEADER.DAT, and PILOTS.DAT has no number.
  EXPECT_EQ(fs::file_size(root / "CSHORTDIR" / "DIR.DIR"), 16u * 0xFC);
  EXPECT_EQ(Word(header("CLENZERO"), 30), 0);
  // Above the highest rank, 4. The source parser refuses such a value and a length of 0 as well.
  EXPECT_EQ(Word(header("CRANK9"), 2), 9);
  const std::vector<std::uint8_t> t = header("CNOTERM");
  for (const TextField& f : kTextFields) EXPECT_NE(t[f.at + f.size - 1], 0) << f.at;
  EXPECT_NE(Bytes(root / "CNOTERM" / "PILOTS.DAT")[69], 0);
  // The header is whole; what is wrong is the directory's name, 11 characters where a campaign may
  // have 9.
  EXPECT_EQ(header("CLONGNAME11").size(), 1704u);
  EXPECT_TRUE(fs::exists(root / "DIR.DIR"));
  EXPECT_TRUE(fs::exists(root / "default" / "test.bf"));
  // One slot, the list's own, and so no battlefield.
  EXPECT_EQ(fs::file_size(root / "MEMPTY" / "DIR.DIR"), 16u);
  EXPECT_TRUE(fs::exists(root / "MMANY" / "b13.bf"));
  // "longname13.bf" has 13 characters, one more than the parser allows for a battlefield's file.
  EXPECT_TRUE(fs::exists(root / "MLONG" / "longname13.bf"));
}

// ---------------------------------------------------------------------------
// Every battlefield of MISSIONS flies: it loads as a mission with the
// player's aircraft.

class MissionFlightTest : public BFLoadTest {
 protected:
  void SetUp() override {
    // The source pays no heed to the number it is asked for and returns the file named by
    // current_. An empty or unreadable file is reported as a failed read.
    OpenLoad("missionflight", 5000, [](std::uint16_t, std::vector<std::uint8_t>& bytes) {
      bytes = ReadAll(current_);
      return !bytes.empty();
    });
    Session.multiplayer = 0;
    Session.host = 0;
    // The counts have to agree with each other: one flight of 2, and 2 aircraft in use.
    MissionRec.Set16(MR_FLIGHTSIZES, 2);
    MissionRec.Set16(MR_FLIGHTSTRIDE, 4);
    MissionRec.Set16(MR_FORMATION, 1);
    MissionRec.Set16(MR_FLIGHTFORMATIONS, 1);
    MissionRec.Set16(MR_FLIGHTCOUNT, 1);
    MissionRec.Set16(MR_PLAYERPILOT, 0);
    MissionRec.Set32(MR_AIRCRAFTINUSE, 2);
    // The whole roster is filled in, not only pilot 0, who is the player's.
    for (int p = 0; p < ROSTER_PILOTS; ++p) {
      std::uint8_t* pilot = MissionRec.Pilot(MR_WORKROSTER, p);
      pilot[2] = 8;
      pilot[5] = 100;
    }
  }
  void TearDown() override { CloseLoad(); }
  // Static because the lambda in SetUp has no capture. The test sets it before each load.
  static inline std::string current_;
};

TEST_F(MissionFlightTest, EveryBattlefieldLoadsWithThePlayersAircraft) {
  // These are the directories of the battlefields' sources, two of them spelt with 8 letters
  // ("MMESSINE", "CFLANDER") unlike those of the data set. The list is kept by hand: a new
  // battlefield is tested only once it is added.
  const std::vector<std::string> files = {"default/patrol.bf",   "default/escort.bf",    "MMESSINE/balloons.bf",
                                          "MMESSINE/dawn.bf",    "MCAMBRAI/lowlevel.bf", "CARRAS/arras.bf",
                                          "CFLANDER/flanders.bf"};
  SetMissionEntryBattlefieldSource([]() -> std::uint16_t { return 0x7C02; });
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    current_ = std::string(SKYDUEL_MISSION_FIELDS) + "/" + f;
    ASSERT_TRUE(fs::exists(current_));
    // A fatal error during the load comes back as its text, so one bad battlefield is reported
    // under its name and the loop goes on to the others.
    const std::string text = FatalTextOf([&] { LoadMissionBattlefields(ThePersons, world); });
    EXPECT_EQ(text, "");
    if (text.empty()) {
      EXPECT_NE(TheFlightModel.aircraft, nullptr);
    }
    // Done after a failed load too, so that each battlefield starts from an empty world.
    FreeBattlefieldLoad(ThePersons, world);
    // The reset clears the aircraft pointer; otherwise the next file could pass the check with the
    // aircraft of this one.
    TheFlightModel = FlightModel{};
  }
  SetMissionEntryBattlefieldSource(nullptr);
}

}  // namespace
