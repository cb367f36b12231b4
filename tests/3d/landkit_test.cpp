// The data kit's landscape: the encoder's blocks decode, through the
// program's decoder, to the land-use maps they were made from; the sample
// data set's block files hold every block of the source in the four orders,
// each decoding to its land-use map; the patterns and sky images keep the
// rules the decoder and the frame rely on.
#include <fstream>
#include <random>
#include <unordered_map>

#include "general/getset.h"
#include "landart.h"
#include "landfixture.h"
#include "landgen.h"
#include "landsrc.h"

namespace {

// ---------------------------------------------------------------------------
// The encoder against the decoder, on the fixture's small patterns.

class LandEncoderTest : public LandDecodeTest {
 protected:
  // The encoder's blocks are whole: nothing is padded.
  void Decode(const std::string& block) {
    ASSERT_EQ(block.size(), 4096u);
    LandDecodeTest::Decode(block);
  }

  // The pixels whose colour is not what their op paints ("" when none).
  std::string Mismatches(const std::vector<std::uint8_t>& ops) const {
    std::string text;
    int wrong = 0;
    for (int i = 0; i < mkland::MAPBYTES; i++)
      if (out_[i] != Expected(ops[i], i / 257, i % 257) && wrong++ < 4)
        text += "(" + std::to_string(i / 257) + "," + std::to_string(i % 257) + ") ";
    return wrong ? text + std::to_string(wrong) + " wrong" : "";
  }

  // The fixture's patterns 6 to 23 are 256 x 256, read straight by group 0
  // and bottom up by group 1; runs never cross column 256.
  static std::uint8_t Expected(int op, int r, int c) {
    const int g = op / 36, file = op % 36 - 6;
    const int R = g == 0 ? (r & 255) : 255 - (r & 255);
    return PatternColour(file, R * 256 + (c & 255));
  }
};

// Land-use maps that make the encoder shift, widen, narrow, split and stop.
std::vector<std::uint8_t> Map(int which) {
  std::vector<std::uint8_t> ops(mkland::MAPBYTES, 12);
  std::mt19937 random(7);
  for (int r = 0; r < 257; r++)
    for (int c = 0; c < 257; c++) {
      std::uint8_t& op = ops[r * 257 + c];
      switch (which) {
        case 0:  // a river leaning right, then left: rows shift by up to 4
          if (std::abs(c - (r < 128 ? 40 + r * 3 / 2 : 232 - (r - 128) * 3 / 2)) < 6) op = 21;
          break;
        case 1:  // a disc: runs widen, then narrow
          if ((r - 128) * (r - 128) + (c - 120) * (c - 120) < 90 * 90) op = 19;
          break;
        case 2:  // a steep edge: beyond what a group's shift can follow
          if (c < (r * 9) % 257) op = 23;
          break;
        case 3:  // column 256 differs from column 255 in stripes
          if (c == 256 && (r / 5) % 2) op = 36 + 13;
          break;
        case 4:  // scattered single pixels of three ops
          if (random() % 400 == 0) op = static_cast<std::uint8_t>(13 + random() % 3);
          break;
        default:  // rows of another op in group 1, wider than one run of 127
          if (r % 3 == 0) op = 36 + 14;
          break;
      }
    }
  return ops;
}

TEST_F(LandEncoderTest, BlocksDecodeToTheMapsTheyWereMadeFrom) {
  std::uint8_t heights[35 * 35];
  for (int i = 0; i < 35 * 35; i++) heights[i] = static_cast<std::uint8_t>(1 + (i * 7) % 250);
  for (int which = 0; which <= 5; which++) {
    SCOPED_TRACE("map " + std::to_string(which));
    const std::vector<std::uint8_t> ops = Map(which);
    std::string block;
    ASSERT_TRUE(mkland::EncodeBlock(heights, ops, &block));
    Decode(block);
    EXPECT_EQ(Mismatches(ops), "");
    EXPECT_EQ(out_[MAP_SENTINEL], MAP_UNFILLED);
    EXPECT_EQ(std::memcmp(out_.data() + HEIGHTGRID_OFFSET, heights, sizeof heights), 0);
  }
}

TEST_F(LandEncoderTest, ShiftedRowsCostLessThanAnOpEach) {
  // A diagonal band: a row per op would take some 3 x 257 ops of 13 bits
  // or more; groups of shifted rows need a fraction of that.
  const std::vector<std::uint8_t> ops = Map(0);
  EXPECT_LT(mkland::EncodeColours(ops).size(), 600u);
}

TEST_F(LandEncoderTest, AMapTooBigForABlockIsSimplifiedUntilItFits) {
  std::vector<std::uint8_t> ops(mkland::MAPBYTES);
  std::mt19937 random(3);
  for (std::uint8_t& op : ops) op = static_cast<std::uint8_t>(12 + random() % 6);
  std::string unfit;
  ASSERT_FALSE(mkland::EncodeBlock(std::vector<std::uint8_t>(35 * 35, 9).data(), ops, &unfit));

  std::uint8_t heights[35 * 35];
  std::memset(heights, 9, sizeof heights);
  int level = -1, length = 0;
  std::vector<std::uint8_t> used;
  const std::string block = mkland::EncodeFitting(heights, ops, &level, &used, &length);
  EXPECT_GT(level, 0);
  EXPECT_LE(length, 4096);
  EXPECT_EQ(used, mkland::Simplify(ops, level));
  Decode(block);
  EXPECT_EQ(Mismatches(used), "");
}

// ---------------------------------------------------------------------------
// The sample data set.

class LandSampleTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, user_);
    FILEMAN.Reset();
    GetSet gs;
    ASSERT_EQ(FatalText([&] { ASSERT_TRUE(FileSystemStart(gs)); }), "");
    Settings.displayDepth = 8;
    Settings.optionFlags &= ~(1u << 25);
    LandStreamInit(LANDSTREAM);
    PrepareLandStream(LANDSTREAM);
    LANDSTREAM.needsPreparation = 0;
    std::ifstream in(std::string(SKYDUEL_SOURCE_DIR) + "/data/landscape/land.txt");
    std::string why;
    ASSERT_TRUE(mkland::ReadLandSource(in, land_, &why)) << why;
  }

  void TearDown() override {
    CloseLandStream(LANDSTREAM);
    FilesTest::TearDown();
  }

  // A whole file of the data set, read past the file manager's cache.
  std::string Whole(FileNum file) {
    std::FILE* f = FILEMAN.OpenFileForReading(file);
    EXPECT_NE(f, nullptr) << std::hex << file;
    if (!f) return {};
    std::string bytes(static_cast<std::size_t>(FileMan::FileSize(f)), '\0');
    const std::size_t got = FileMan::ReadFileData(f, bytes.data(), bytes.size());
    FileMan::CloseFile(f);
    EXPECT_EQ(got, bytes.size()) << std::hex << file;
    return bytes;
  }

  // The pattern files as the decoder holds them, 3 first.
  std::vector<std::vector<std::uint8_t>> Patterns() {
    std::vector<std::vector<std::uint8_t>> p;
    for (int n = 3; n <= 23; n++) {
      std::int32_t size = 0;
      const std::uint8_t* data = GetLandscapeFile(LANDSTREAM, n, &size);
      p.emplace_back(data, data + size);
    }
    return p;
  }

  mkland::LandSource land_;
};

TEST_F(LandSampleTest, EveryBlockDecodesToItsLandUseMap) {
  const std::string file = Whole(0x8C04);  // region B, travel toward +Z
  ASSERT_EQ(file.size(), 0x3100000u);
  ASSERT_EQ(Whole(0x8C08).size(), 0x3100000u);
  const auto patterns = Patterns();
  // A land-use map decoded once; its later blocks must carry the same colour
  // part behind their own heights, which decode to their own grids.
  std::unordered_map<std::string, std::string> colourParts;
  std::vector<std::uint8_t> ops, decoded(DECODED_BYTES);
  std::uint8_t heights[35 * 35];
  int failures = 0;
  for (int bz = 0; bz < 112 && failures < 3; bz++)
    for (int bx = 0; bx < 112 && failures < 3; bx++) {
      const mkland::BlockPlan plan = mkland::PlanBlock(land_, mkland::REGION_B, bx, bz);
      const bool uniform = mkland::BlockLandUse(plan, ops);
      mkland::BlockHeights(land_, plan, heights);
      const std::string block = file.substr(static_cast<std::size_t>(BlockFileIndex(0, bx, bz, 112)) * 4096, 4096);
      const auto* src = reinterpret_cast<const std::uint8_t*>(block.data());
      const std::string where = "block (" + std::to_string(bx) + ", " + std::to_string(bz) + ")";
      const std::string key = uniform ? std::string(1, static_cast<char>(plan.countryOp))
                                      : std::string(reinterpret_cast<const char*>(ops.data()), ops.size());
      const auto seen = colourParts.find(key);
      if (seen == colourParts.end()) {
        DecodeBlock(LANDSTREAM, src, decoded.data());
        for (int i = 0; i < mkland::MAPBYTES; i++)
          if (decoded[i] != mkland::OpColour(patterns, ops[i], i / 257, i % 257)) {
            ADD_FAILURE() << where << " pixel (" << i / 257 << ", " << i % 257 << ")";
            failures++;
            break;
          }
        colourParts.emplace(key, block.substr(1226));
        EXPECT_EQ(std::memcmp(decoded.data() + HEIGHTGRID_OFFSET, heights, sizeof heights), 0) << where;
      } else {
        if (block.compare(1226, std::string::npos, seen->second) != 0) {
          ADD_FAILURE() << where << ": another colour part for the same land-use map";
          failures++;
        }
        DecodeBlockHeights(LANDSTREAM, src);
        EXPECT_EQ(std::memcmp(LANDSTREAM.work + HEIGHTGRID_OFFSET, heights, sizeof heights), 0) << where;
      }
    }
  EXPECT_EQ(failures, 0);
  // The source has woods, villages, rivers, trenches and aerodromes: far more
  // than one kind of block.
  EXPECT_GT(colourParts.size(), 100u);
}

TEST_F(LandSampleTest, TheFourFilesOfARegionHoldItsBlocksInTheirOrders) {
  const std::string toZ = Whole(0x8C04);
  const FileNum others[3] = {0x8C01, 0x8C02, 0x8C03};  // directions 1, 2, 3
  for (int d = 1; d <= 3; d++) {
    const std::string file = Whole(others[d - 1]);
    ASSERT_EQ(file.size(), toZ.size());
    int wrong = 0;
    for (int bz = 0; bz < 112; bz++)
      for (int bx = 0; bx < 112; bx++)
        if (file.compare(static_cast<std::size_t>(BlockFileIndex(d, bx, bz, 112)) * 4096, 4096, toZ,
                         static_cast<std::size_t>(BlockFileIndex(0, bx, bz, 112)) * 4096, 4096) != 0)
          wrong++;
    EXPECT_EQ(wrong, 0) << "direction " << d;
  }
  // Region A is one flat block of its pattern, the same in all four files.
  EXPECT_EQ(std::string(FILEMAN.FileNameFromNumber(0x8C05)), std::string(FILEMAN.FileNameFromNumber(0x8C08)));
  const std::string a = Whole(0x8C08);
  const std::string first = a.substr(0, 4096);
  EXPECT_EQ(a.find_first_not_of(first), std::string::npos);
  for (std::size_t at = 0; at < a.size(); at += 4096 * 997) EXPECT_EQ(a.compare(at, 4096, first), 0);
  std::vector<std::uint8_t> decoded(DECODED_BYTES);
  DecodeBlock(LANDSTREAM, reinterpret_cast<const std::uint8_t*>(first.data()), decoded.data());
  const auto patterns = Patterns();
  for (int i = 0; i < mkland::MAPBYTES; i += 97)
    ASSERT_EQ(decoded[i], mkland::OpColour(patterns, land_.regionAOp, i / 257, i % 257)) << i;
  for (int i = 0; i < 35 * 35; i++) ASSERT_EQ(decoded[HEIGHTGRID_OFFSET + i], decoded[HEIGHTGRID_OFFSET]);
}

TEST_F(LandSampleTest, HeightsAreNeverZeroAndNeighboursShareTheirOverlaps) {
  const std::string file = Whole(0x8C01);  // rows of rising X
  auto grid = [&](int bx, int bz) {
    return reinterpret_cast<const std::uint8_t*>(file.data()) +
           static_cast<std::size_t>(BlockFileIndex(1, bx, bz, 112)) * 4096 + 1;
  };
  int zero = 0, seams = 0, hilly = 0;
  for (int bz = 0; bz < 112; bz++)
    for (int bx = 0; bx < 112; bx++) {
      const std::uint8_t* g = grid(bx, bz);
      for (int i = 0; i < 35 * 35; i++) zero += g[i] == 0;
      for (int i = 1; i < 35 * 35; i++) hilly += g[i] != g[0];
      if (bx + 1 < 112) {
        const std::uint8_t* east = grid(bx + 1, bz);  // its column 1 is this block's column 33
        for (int r = 0; r < 35; r++) seams += g[r * 35 + 33] != east[r * 35 + 1] || g[r * 35 + 34] != east[r * 35 + 2];
      }
      if (bz + 1 < 112) {
        const std::uint8_t* north = grid(bx, bz + 1);  // its row 33 is this block's row 1
        for (int c = 0; c < 35; c++) seams += g[35 + c] != north[33 * 35 + c] || g[c] != north[32 * 35 + c];
      }
    }
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(seams, 0);
  EXPECT_GT(hilly, 0);
}

TEST_F(LandSampleTest, PatternsRepeatEvery256AndHoldNoCodeTheDecoderReserves) {
  for (FileNum base : {FileNum(0x9600), FileNum(0xA000)})
    for (int n = 3; n <= 23; n++) {
      const FileNum f = static_cast<FileNum>(base + n);
      SCOPED_TRACE(std::to_string(f));
      const std::string file = Whole(f);
      const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
      const int side = n <= 5 ? 512 : 256;
      ASSERT_EQ(file.size(), 1u + side * side);
      EXPECT_EQ(p[0], n <= 5 ? 0x99 : 0x88);
      int bad = 0, seams = 0;
      for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
          const std::uint8_t v = p[1 + y * side + x];
          bad += v < 16 || v == MAP_UNFILLED;
          seams += v != p[1 + (y % 256) * side + x % 256];
        }
      EXPECT_EQ(bad, 0);
      EXPECT_EQ(seams, 0);
    }
}

TEST_F(LandSampleTest, OpenCountryPatternsHaveNoLineAlongTheirEdges) {
  // A block shows one period of its pattern, so a hedge or field edge along
  // the period's edge would draw a line along every block border. No line
  // between neighbouring columns or rows (the wrap included) may run along
  // three quarters of the period.
  const auto patterns = Patterns();
  for (int op : land_.country) {
    const int n = mkland::OpPattern(op);
    SCOPED_TRACE("pattern " + std::to_string(n));
    const std::vector<std::uint8_t>& p = patterns[static_cast<std::size_t>(n - 3)];
    const int side = 1 << (p[0] >> 4);
    auto at = [&](int y, int x) { return p[1 + static_cast<std::size_t>(y % 256) * side + x % 256]; };
    for (int i = 0; i < 256; i++) {
      int column = 0, row = 0;
      for (int j = 0; j < 256; j++) {
        column += at(j, i) != at(j, i + 1);
        row += at(i, j) != at(i + 1, j);
      }
      EXPECT_LT(column, 192) << "between columns " << i << " and " << (i + 1) % 256;
      EXPECT_LT(row, 192) << "between rows " << i << " and " << (i + 1) % 256;
    }
  }
}

TEST_F(LandSampleTest, SkyImagesHaveTheirSizesAndThePalettesTheirByteOrder) {
  FileBlock clouds(0x9709), clouds3d(0x97AD), tops(0x97AB), palettes(0x97AC);
  EXPECT_EQ(clouds.Size(), 1 + 256 * 256);
  EXPECT_EQ(clouds.Bytes()[0], 0x88);
  EXPECT_EQ(clouds3d.Size(), 1 + 256 * 256);
  EXPECT_EQ(tops.Size(), 1 + 32 * 32);
  EXPECT_EQ(tops.Bytes()[0], 0x55);
  ASSERT_EQ(palettes.Size(), 3841);
  // The day palette is the screen palette; a stored (a, b, c) shows as (b, c, a).
  mkgfx::Rgb rgb{};
  std::ifstream in(std::string(SKYDUEL_SOURCE_DIR) + "/data/graphics/palette.txt");
  std::string why;
  ASSERT_TRUE(mkgfx::ReadPalette(in, rgb, &why)) << why;
  const std::uint8_t* day = palettes.Bytes() + 1;
  for (int c = 0; c < 256; c++) {
    ASSERT_EQ(day[c * 3 + 1], rgb[c * 3]) << c;
    ASSERT_EQ(day[c * 3 + 2], rgb[c * 3 + 1]) << c;
    ASSERT_EQ(day[c * 3], rgb[c * 3 + 2]) << c;
  }
  // Colours 0 to 15 are the same in all four; night is darker than day.
  const std::uint8_t* night = day + 2 * 768;
  EXPECT_EQ(std::memcmp(day, night, 48), 0);
  EXPECT_LT(night[201 * 3 + 1], day[201 * 3 + 1]);
}

}  // namespace

TEST_F(LandSampleTest, NeighbouringBlocksDecodeToTheSameColoursAlongTheirSharedEdges) {
  // Column 256 of a block is column 0 of its neighbour toward +X, and its
  // row 0 is row 256 of its neighbour toward +Z: the same points of ground,
  // so the same colours, whatever the two blocks hold.
  enum Kind { OPEN_COUNTRY, PATCH_EDGE, FEATURE };
  const struct {
    int bx, bz;
    Kind east;  // what the block and its +X neighbour hold
  } borders[] = {
      {40, 30, OPEN_COUNTRY},                        // both open country of one pattern
      {54, 30, OPEN_COUNTRY}, {75, 30, PATCH_EDGE},  // two patterns of open country meet across both
      {32, 31, PATCH_EDGE},   {45, 32, FEATURE},     // woods, water or villages on both sides
      {44, 33, FEATURE},
  };
  const std::string file = Whole(0x8C04);
  ASSERT_EQ(file.size(), 0x3100000u);
  auto decode = [&](int bx, int bz) {
    std::vector<std::uint8_t> out(DECODED_BYTES);
    DecodeBlock(LANDSTREAM,
                reinterpret_cast<const std::uint8_t*>(file.data()) +
                    static_cast<std::size_t>(BlockFileIndex(0, bx, bz, 112)) * 4096,
                out.data());
    return out;
  };
  std::vector<std::uint8_t> ops;
  for (const auto& b : borders) {
    SCOPED_TRACE("block (" + std::to_string(b.bx) + ", " + std::to_string(b.bz) + ")");
    const mkland::BlockPlan here = mkland::PlanBlock(land_, mkland::REGION_B, b.bx, b.bz);
    const mkland::BlockPlan east = mkland::PlanBlock(land_, mkland::REGION_B, b.bx + 1, b.bz);
    const bool plainHere = mkland::BlockLandUse(here, ops), plainEast = mkland::BlockLandUse(east, ops);
    switch (b.east) {
      case OPEN_COUNTRY:
        ASSERT_TRUE(plainHere && plainEast);
        break;
      case PATCH_EDGE:
        ASSERT_TRUE(here.shapes.empty() && east.shapes.empty() && !plainHere && !plainEast);
        break;
      case FEATURE:
        ASSERT_TRUE(!here.shapes.empty() && !east.shapes.empty() && !plainHere && !plainEast);
        break;
    }
    const std::vector<std::uint8_t> a = decode(b.bx, b.bz), e = decode(b.bx + 1, b.bz), n = decode(b.bx, b.bz + 1);
    int column = 0, row = 0;
    for (int i = 0; i < 257; i++) {
      column += a[i * 257 + 256] != e[i * 257];
      row += a[i] != n[256 * 257 + i];
    }
    EXPECT_EQ(column, 0) << "pixels of the shared column that differ";
    EXPECT_EQ(row, 0) << "pixels of the shared row that differ";
  }
}
