// CD stream files: immediate and streamed reads, read-ahead and the notices.
#include <cstring>

#include "filefixture.h"

namespace {

// Checks the CD stream reader against files whose bytes can be computed from their position. SetUp
// writes the files, OpenSet puts files 1 to 4 in slots 0 to 3, and Got compares and frees what a
// read returns. A streamed request may return null and is then repeated with the same arguments
// until its block comes. The cases count those calls and watch the shared CDStreams state and the
// posted notices.
constexpr int LAND_SIZE = 200000;

// The shifted term makes neighbouring 256-byte pages differ, and file * 31 sets the files apart.
// Byte 0 of file 1 is 31; byte 256 is (256 ^ 1) + 31 = 288, cut to 32.
std::uint8_t LandByte(int file, int i) { return static_cast<std::uint8_t>((i ^ (i >> 8)) + file * 31); }

class CDStreamTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // Directory 140 (0x8C) adds no step of its own and shares LAND, so 0x8C08 names L8.DAT, index
    // 8 of the DIR.DIR there.
    Put("ROOTS.DIR", "5 LAND\n140 5 .\n");
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    PutDirDir("LAND", {"DIR.DIR", "L1.DAT", "L2.DAT", "L3.DAT", "L4.DAT", "L5.DAT", "", "", "L8.DAT"});
    // L5.DAT is listed but not written, which gives the missing-file case a number that still
    // resolves to a path.
    for (int f : {1, 2, 3, 4, 8}) {
      std::string bytes(LAND_SIZE, '\0');
      for (int i = 0; i < LAND_SIZE; i++) bytes[i] = static_cast<char>(LandByte(f, i));
      Put("LAND/L" + std::to_string(f) + ".DAT", bytes);
    }
    FILEMAN.FileManStart();
    Settings.streamTuning[3] = 2;  // a short seek delay keeps the cases small
  }

  void OpenSet() {
    const FileNum set[4] = {0x0501, 0x0502, 0x0503, 0x0504};
    OpenCDStreamSet(set);
  }

  // The block if it came, checked against the file's bytes.
  bool Got(void* block, int file, int offset, int size) {
    if (!block) return false;
    const auto* p = static_cast<const std::uint8_t*>(block);
    bool same = true;
    for (int i = 0; i < size && same; i++) same = p[i] == LandByte(file, offset + i);
    FreeBlockMemory(block);
    // A mismatch is reported here but still returns true, so false means only that no block came.
    EXPECT_TRUE(same) << "bytes of file " << file << " at " << offset;
    return true;
  }

  std::vector<std::string> Notices() { return os::headless::Notices(); }
};

TEST_F(CDStreamTest, OpeningASetPostsItsNotice) {
  OpenSet();
  std::FILE* first = CDStreams.slots[0].handle;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CDStreams.slots[0].size, CDSTREAM_SIZE);
  CDStreams.readPosition = 5000;
  OpenSet();  // the same files: nothing reopened, state reset, notice again
  EXPECT_EQ(CDStreams.slots[0].handle, first);
  EXPECT_EQ(CDStreams.readPosition, -1);
  const FileNum other[4] = {0x8C08, 0x0502, INVALIDFILENUM, 0x0504};
  OpenCDStreamSet(other);
  EXPECT_EQ(CDStreams.slots[2].handle, nullptr);
  EXPECT_EQ(Notices(), (std::vector<std::string>{"CDRX62", "CDRX62", "CDRX61"}));
  CloseCDStreams();
  EXPECT_EQ(CDStreams.slots[1].file, INVALIDFILENUM);
}

// A freshly opened set has readPosition -1, and the first call from there answers even a streamed
// request. The position then stands just past the block, at 8192 + 4096 = 12288.
TEST_F(CDStreamTest, FirstRequestIsReadAtOnceWhateverItsMode) {
  OpenSet();
  EXPECT_TRUE(Got(ReadCDStreamBlock(0x0501, 4096, 8192, CDREAD_STREAMED), 1, 8192, 4096));
  EXPECT_EQ(CDStreams.readPosition, 8192 + 4096);
  EXPECT_EQ(CDStreams.currentSlot, 0);
}

TEST_F(CDStreamTest, FarStreamedRequestIsWalkedToInReadThroughSteps) {
  OpenSet();
  ASSERT_TRUE(Got(ReadCDStreamBlock(0x0501, 4096, 0, CDREAD_IMMEDIATE), 1, 0, 4096));
  const int limit = Settings.streamTuning[0];
  // The first read leaves the position at 4096, so five steps of limit end 100 bytes short of the
  // target.
  const int offset = 4096 + 5 * limit + 100;  // 5 steps of the limit, then it is near enough
  int calls = 0;
  void* block = nullptr;
  const std::uint16_t sectorsBefore = CDStreams.sectorReads;
  while (!block && calls < 50) {
    block = ReadCDStreamBlock(0x0501, 4096, offset, CDREAD_STREAMED);
    calls++;
  }
  EXPECT_EQ(calls, 7);  // recorded, 5 steps, answered
  // The recording call reads nothing; five steps and the block itself make six.
  EXPECT_EQ(CDStreams.sectorReads - sectorsBefore, 6);
  EXPECT_TRUE(Got(block, 1, offset, 4096));
  EXPECT_EQ(Notices().size(), 1u);  // forward walks post no seek notice
}

TEST_F(CDStreamTest, StreamedSeekBackPostsTheAreaAndOffset) {
  // A seek notice is CDRX, one digit for the area and the offset. The digit is not the slot
  // number: slots 0, 1 and 3 give 3, 0 and 2.
  struct Case {
    FileNum file;
    int slot;
    const char* notice;
  } cases[] = {{0x0501, 0, "CDRX320000"}, {0x0502, 1, "CDRX020000"}, {0x0504, 3, "CDRX220000"}};
  for (const Case& c : cases) {
    OpenSet();
    // Leaves the position at 44096, so the request at 20000 lies behind it and cannot be reached
    // by reading on.
    ASSERT_TRUE(Got(ReadCDStreamBlock(c.file, 4096, 40000, CDREAD_IMMEDIATE), c.file & 0xFF, 40000, 4096));
    int calls = 0;
    void* block = nullptr;
    while (!block && calls < 50) {
      block = ReadCDStreamBlock(c.file, 4096, 20000, CDREAD_STREAMED);
      calls++;
    }
    EXPECT_EQ(CDStreams.currentSlot, c.slot);
    // notice and seek delay, 2 frames of delay, recorded, answered.
    EXPECT_EQ(calls, 5) << c.notice;
    EXPECT_TRUE(Got(block, static_cast<int>(c.file & 0xFF), 20000, 4096));
    EXPECT_EQ(Notices().back(), c.notice);
  }
}

TEST_F(CDStreamTest, AnotherRequestReplacesTheOutstandingOne) {
  OpenSet();
  ASSERT_TRUE(Got(ReadCDStreamBlock(0x0501, 4096, 0, CDREAD_IMMEDIATE), 1, 0, 4096));
  EXPECT_EQ(ReadCDStreamBlock(0x0501, 4096, 90000, CDREAD_STREAMED), nullptr);
  void* block = nullptr;
  // In file 1 the byte at 90000 is 238 and the one at 30000 is 100, so Got would notice the
  // replaced request's block.
  for (int calls = 0; !block && calls < 50; calls++) block = ReadCDStreamBlock(0x0501, 4096, 30000, CDREAD_STREAMED);
  EXPECT_TRUE(Got(block, 1, 30000, 4096));  // never the block at 90000
}

TEST_F(CDStreamTest, LargeBlocksAreReadInParts) {
  OpenSet();
  EXPECT_TRUE(Got(ReadCDStreamBlock(0x0503, 20000, 1234, CDREAD_IMMEDIATE), 3, 1234, 20000));
}

TEST_F(CDStreamTest, TickReadsAheadAndSeeksBackAtTheEnd) {
  Settings.streamTuning[2] = 3;  // read-ahead interval
  OpenSet();
  ASSERT_TRUE(Got(ReadCDStreamBlock(0x0501, 100, 0, CDREAD_IMMEDIATE), 1, 0, 100));
  for (int i = 0; i < 3; i++) CDStreamTick();
  EXPECT_EQ(CDStreams.readPosition, 100);
  CDStreamTick();  // the counter had reached the interval
  EXPECT_EQ(CDStreams.readPosition, 100 + Settings.streamTuning[1]);
  EXPECT_EQ(CDStreams.readAheadCounter, 0);

  CDStreams.readPosition = CDSTREAM_SIZE;
  CDStreams.readAheadCounter = 3;
  CDStreamTick();
  // CDSTREAM_SIZE is 51380224, so the position drops by 1048576 to 50331648, and the notice
  // carries that number after area digit 3.
  EXPECT_EQ(CDStreams.readPosition, CDSTREAM_SIZE - 0x100000);
  EXPECT_EQ(Notices().back(), "CDRX3" + std::to_string(CDSTREAM_SIZE - 0x100000));
  EXPECT_EQ(CDStreams.seekDelay, 2);
  CDStreamTick();
  EXPECT_EQ(CDStreams.seekDelay, 1);
}

TEST_F(CDStreamTest, NoSeekNoticesInModeZero) {
  OpenSet();
  FILEMAN.seekNoticeMode = 0;
  ASSERT_TRUE(Got(ReadCDStreamBlock(0x0501, 100, 50000, CDREAD_IMMEDIATE), 1, 50000, 100));
  void* block = nullptr;
  int calls = 0;
  // The increment also runs after the answering call, so calls includes it.
  for (; !block && calls < 50; calls++) block = ReadCDStreamBlock(0x0501, 100, 1000, CDREAD_STREAMED);
  EXPECT_EQ(calls, 2);  // recorded at the position it starts from, answered
  EXPECT_TRUE(Got(block, 1, 1000, 100));
  EXPECT_EQ(Notices().size(), 1u);
}

TEST_F(CDStreamTest, FailuresAreFatal) {
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string text;
  } cases[] = {
      {"read past the file", [] { ReadCDStreamBlock(0x0501, 4096, LAND_SIZE, CDREAD_IMMEDIATE); },
       "CD stream read failed (501=LAND\\L1.DAT) at 200000, 4096 bytes"},
      {"streamed request reaching the end",
       [] {
         // Uses up the first request, which would be read at once whatever its mode; only the next
         // one takes the streamed path.
         FreeBlockMemory(ReadCDStreamBlock(0x0501, 16, 0, CDREAD_IMMEDIATE));
         // Offset plus size equals CDSTREAM_SIZE exactly, 51376128 + 4096 = 51380224, and that is
         // already refused.
         ReadCDStreamBlock(0x0501, 4096, CDSTREAM_SIZE - 4096, CDREAD_STREAMED);
       },
       "Streamed request past the end of CD stream 501 (51376128, 4096 bytes)"},
      {"missing file",
       [] {
         const FileNum s[4] = {0x0505, 0x0501, 0x0502, 0x0503};
         OpenCDStreamSet(s);
       },
       "CD stream file does not exist (505=LAND\\L5.DAT)"},
  };
  for (const Case& c : cases) {
    // FatalText resets the manager after a fatal, so each case has to start it and open the set
    // again.
    FILEMAN.FileManStart();
    OpenSet();
    EXPECT_EQ(FatalText(c.run), c.text) << c.what;
  }
  FILEMAN.FileManStart();
  OpenSet();
  // L8.DAT exists on disk but is not one of the four files in the open set.
  const std::string text = FatalText([] { SelectCDStream(0x0508); });
  EXPECT_EQ(text.rfind("C:files\\winfile", 0), 0u) << text;
}

}  // namespace
