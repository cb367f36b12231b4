// The landscape stream: the window follows the eye by steps and turns and
// always holds the ground of each slot; slots beyond the region hold sea.
#include "landfixture.h"

namespace {

constexpr int FILE_OF[4] = {4, 1, 2, 3};  // region B's files by direction (0x8C0n)

class LandStreamTest : public LandTest {
 protected:
  // Tagged blocks: byte 1 = bx, byte 2 = bz, byte 3 = the file they are in.
  void PutTagged(int lo, int hi) {
    for (int bz = lo; bz <= hi; bz++)
      for (int bx = lo; bx <= hi; bx++)
        for (int d = 0; d < 4; d++) {
          std::string b(4096, '\0');
          b[0] = 'B';
          b[1] = static_cast<char>(bx);
          b[2] = static_cast<char>(bz);
          b[3] = static_cast<char>(FILE_OF[d]);
          PutBlock(FILE_OF[d], BlockFileIndex(d, bx, bz, 112), b);
        }
  }
  static std::int32_t At(int block) { return block * LAND_BLOCKSPAN + 0x10000; }

  // Every slot holds the block of its own ground; `file` when not 0.
  void ExpectWindow(int file) {
    const LandStream& ls = LANDSTREAM;
    for (int slot = 0; slot < WINDOW_SLOTS; slot++) {
      const StreamSlot* s = ls.window[slot];
      ASSERT_NE(s, nullptr);
      const std::int32_t x = ls.windowOriginX + (slot % 21) * LAND_BLOCKSPAN;
      const std::int32_t z = ls.windowOriginZ - (slot / 21) * LAND_BLOCKSPAN;
      ASSERT_TRUE(s->arrived) << slot;
      EXPECT_EQ(s->data[1], (x - BX0) >> 17) << slot;
      EXPECT_EQ(s->data[2], (z - BZ0) >> 17) << slot;
      if (file) {
        EXPECT_EQ(s->data[3], file) << slot;
      }
    }
  }

  void Drain(std::int32_t x, std::int32_t z) {
    for (int i = 0; i < 100000 && LANDSTREAM.queue; i++) StreamPoll(LANDSTREAM, x, z, 0);
    ASSERT_EQ(LANDSTREAM.queue, nullptr);
  }
};

TEST_F(LandStreamTest, FillPutsEveryBlockInItsSlotForEachDirection) {
  PutTagged(38, 62);
  const std::uint16_t headings[4] = {0, 0x4000, 0x8000, 0xC000};
  for (int d = 0; d < 4; d++) {
    SCOPED_TRACE(d);
    FillStreamWindow(LANDSTREAM, BX0 + At(50), BZ0 + At(50), headings[d]);
    EXPECT_EQ(LANDSTREAM.direction, d);
    EXPECT_EQ(LANDSTREAM.currentFile, 0x8C00 + FILE_OF[d]);
    ExpectWindow(FILE_OF[d]);
    EXPECT_EQ(WindowBlock(LANDSTREAM, BX0 + At(50), BZ0 + At(50)), LANDSTREAM.window[10 * 21 + 10]->data);
  }
}

TEST_F(LandStreamTest, StepsAndTurnsKeepEachSlotOnItsGround) {
  PutTagged(30, 75);
  std::int32_t x = BX0 + At(50), z = BZ0 + At(50);
  FillStreamWindow(LANDSTREAM, x, z, 0);
  // Row 5 of the window: a step toward +Z in the current direction.
  z += 5 * LAND_BLOCKSPAN;
  StreamPoll(LANDSTREAM, x, z, 0);
  EXPECT_EQ(LANDSTREAM.direction, 0);
  ASSERT_NE(LANDSTREAM.queue, nullptr);
  // The new row is not there until its reads arrive: its blocks count as missing.
  const std::int32_t newRowZ = LANDSTREAM.windowOriginZ;
  EXPECT_TRUE(BlockMissing(LANDSTREAM, x, newRowZ));
  EXPECT_EQ(GetDecodedBlock(LANDSTREAM, x, newRowZ), nullptr);
  EXPECT_FALSE(BlockMissing(LANDSTREAM, x, newRowZ - 10 * LAND_BLOCKSPAN));
  Drain(x, z);
  ExpectWindow(FILE_OF[0]);
  // Column 15: a turn toward +X re-queues the window from the other file;
  // overlapping slots stay present meanwhile.
  x += 5 * LAND_BLOCKSPAN;
  z = LANDSTREAM.windowOriginZ - 10 * LAND_BLOCKSPAN + 0x10000;
  StreamPoll(LANDSTREAM, x, z, 0);
  EXPECT_EQ(LANDSTREAM.direction, 1);
  EXPECT_FALSE(BlockMissing(LANDSTREAM, x, z));
  Drain(x, z);
  ExpectWindow(FILE_OF[1]);
  // And back into the centre: read-ahead only.
  StreamPoll(LANDSTREAM, x, z, 0);
  EXPECT_EQ(LANDSTREAM.queue, nullptr);
}

TEST_F(LandStreamTest, SlotsBeyondTheRegionHoldSeaAndNoReadLeavesTheFile) {
  PutTagged(0, 12);
  PutTagged(100, 111);
  // Near the low corner and the high corner: the window reaches 10 blocks out.
  const int corners[2] = {2, 109};
  for (int b : corners) {
    SCOPED_TRACE(b);
    const std::int32_t x = BX0 + At(b), z = BZ0 + At(b);
    FillStreamWindow(LANDSTREAM, x, z, 0x8000);
    const int side = b < 50 ? -1 : 1;
    const std::uint8_t* out = WindowBlock(LANDSTREAM, x + side * 8 * LAND_BLOCKSPAN, z);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], 0xFF);  // the sea block
    EXPECT_EQ(out[1], 0);
    const std::uint8_t* in = WindowBlock(LANDSTREAM, x, z);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in[1], b);
    // Stepping outward past the edge queues nothing outside.
    StepWindow(LANDSTREAM, b < 50 ? 3 : 1);
    for (StreamRequest* r = LANDSTREAM.queue; r; r = r->next) {
      EXPECT_GE(r->offset, 0);
      EXPECT_LT(r->offset, 0x3100000);
    }
    Drain(x, z);
  }
}

TEST_F(LandStreamTest, DirectionsRegionsAndRequests) {
  const struct {
    std::uint16_t h;
    int d;
  } headings[] = {{0x2000, 0}, {0x2001, 1}, {0x6000, 1}, {0x6001, 2}, {0xA000, 2}, {0xE000, 3}, {0xE001, 0}};
  for (const auto& c : headings) EXPECT_EQ(StreamDirectionOf(c.h), c.d) << c.h;
  LandStream& ls = LANDSTREAM;
  EXPECT_EQ(&RegionOf(ls, 0x1000000, 0x1800000), &ls.regionB);  // on A's bound: B
  EXPECT_EQ(&RegionOf(ls, 0x1000001, 0x1800000), &ls.regionA);

  StreamSlot a, b;
  a.file = b.file = 0x8C04;
  QueueDataRequest(ls, {nullptr, 0x8C04, 8192, &a});
  QueueDataRequest(ls, {nullptr, 0x8C04, 8192, &b});
  QueueDataRequest(ls, {nullptr, 0x8C04, 4096, &b});
  ASSERT_NE(ls.queue, nullptr);
  EXPECT_EQ(ls.queue->destination, &a);
  ASSERT_NE(ls.queue->next, nullptr);
  EXPECT_EQ(ls.queue->next->next, nullptr);
  EXPECT_EQ(FatalText([&] { QueueDataRequest(ls, {nullptr, 0x8C04, 0, nullptr}); }), "C:3d\\lstream5322 ");
  CloseStreamWindow(ls);
}

TEST_F(LandStreamTest, EdgePushUsesThePositionsRegion) {
  LandStream& ls = LANDSTREAM;
  std::int32_t dx, dz;
  const RegionBounds& A = ls.regionA;
  EXPECT_FALSE(RegionEdgePush(ls, A.minX + 0xC0000, A.maxZ - 0xC0000, &dx, &dz));
  EXPECT_EQ(dx, 0x20000);
  EXPECT_EQ(dz, -0x20000);
  // The stream was last pointed at region B, yet a position in A is pushed
  // by A's bounds (B's would throw it a whole region away).
  ChooseLandscapeFiles(ls, BX0 + 0x400000, BZ0 + 0x400000);
  EXPECT_TRUE(RegionEdgePush(ls, A.minX + 0x100, A.minZ + 0x200000, &dx, &dz));
  EXPECT_EQ(dx, 0x20000);
  EXPECT_EQ(dz, 0);
  EXPECT_FALSE(RegionEdgePush(ls, A.minX + 0x400000, A.minZ + 0x400000, &dx, &dz));
}

TEST_F(LandStreamTest, LandscapeFilesAreOpenedOncePerSlot) {
  std::int32_t size = 0;
  const std::uint8_t* p3 = GetLandscapeFile(LANDSTREAM, 3, &size);
  EXPECT_EQ(size, 1 + 512 * 512);
  EXPECT_EQ(GetLandscapeFile(LANDSTREAM, 0x0A03), p3);  // slot 3 already open
  EXPECT_EQ(GridReference(0x20000 * 3 + (0x100000 * 2) + 0x800000 * 5, 0x20000 * 6),
            (3u << 12) | (6u << 15) | (2u << 18) | (5u << 24));
}

}  // namespace
