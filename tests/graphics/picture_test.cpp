// The data kit's palette and pictures: written by the picture writer, read
// by the program's picture reader and by netpbm where it is installed.
#include "picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../files/filefixture.h"
#include "drawfixture.h"
#include "graphics/lbm.h"
#include "ui/prefs/legible.h"

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

mkgfx::Rgb SamplePalette() {
  std::ifstream in(std::string(SKYDUEL_SOURCE_DIR) + "/data/graphics/palette.txt");
  mkgfx::Rgb rgb{};
  std::string why;
  EXPECT_TRUE(mkgfx::ReadPalette(in, rgb, &why)) << why;
  return rgb;
}

std::vector<std::uint8_t> DrawPicture(const std::vector<std::uint8_t>& file, int w, int h, Palette* palette) {
  MemoryWindow m(w, h);
  ScreenRecord head;
  m.w.head = &head;
  head.pictureCache = {-1, 1000000, 0};
  LoadILBM(m.w, file.data(), static_cast<std::int32_t>(file.size()));
  if (palette != nullptr) *palette = m.palette;
  return m.pixels;
}

// A FORM of w x h literal rows placed at (x, y); row r holds the value r.
std::vector<std::uint8_t> RowPicture(int w, int h, int x, int y, const std::uint8_t* cmap = nullptr) {
  std::vector<std::uint8_t> f;
  const auto tag = [&](const char* t) { f.insert(f.end(), t, t + 4); };
  const auto be32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<std::uint8_t>(v >> s));
  };
  const auto be16 = [&](int v) {
    f.push_back(static_cast<std::uint8_t>(v >> 8));
    f.push_back(static_cast<std::uint8_t>(v));
  };
  tag("FORM");
  be32(0);
  tag("PBM ");
  tag("BMHD");
  be32(20);
  be16(w);
  be16(h);
  be16(x);
  be16(y);
  f.resize(f.size() + 12, 0);
  if (cmap != nullptr) {
    tag("CMAP");
    be32(768);
    f.insert(f.end(), cmap, cmap + 768);
  }
  tag("BODY");
  be32(static_cast<std::uint32_t>(h * (w + 1)));
  for (int r = 0; r < h; ++r) {
    f.push_back(static_cast<std::uint8_t>(w - 1));
    f.insert(f.end(), static_cast<std::size_t>(w), static_cast<std::uint8_t>(r));
  }
  return f;
}

// The row cache keeps the row the decoding reached: a picture that starts
// below the first window's top has not reached that window's top row.
TEST(PictureCache, APictureStartingBelowTheFirstWindowShowsTheRightRowsInTheNext) {
  const struct {
    int pictureY, firstTop, secondTop;
  } cases[] = {
      {150, 100, 300},  // starts inside the first window
      {0, 100, 300},    // starts above it: the cache holds the first window's top
      {250, 100, 300},  // starts between the windows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pictureY);
    const std::vector<std::uint8_t> file = RowPicture(4, 200, 0, c.pictureY);
    MemoryWindow m(4, 480);
    ScreenRecord head;
    m.w.head = &head;
    head.pictureCache = {-1, 1000000, 0};
    m.Clip(0, c.firstTop, 4, 100);
    LoadILBM(m.w, file.data(), static_cast<std::int32_t>(file.size()));
    m.Clip(0, c.secondTop, 4, 100);
    LoadILBM(m.w, file.data(), static_cast<std::int32_t>(file.size()));
    for (int row = c.secondTop; row < c.secondTop + 100; ++row) {
      const int r = row - c.pictureY;
      const int want = r >= 0 && r < 200 ? r : 0;
      ASSERT_EQ(m.at(0, row), want) << "row " << row;
    }
  }
}

// In a 16-bit window each picture is drawn in its own colours: its palette
// replaces the one the hi-colour table was built from.
TEST(PictureColours, ASecondPictureInASixteenBitWindowHasItsOwnColours) {
  HiColour.tag = -2;
  std::uint8_t red[768] = {}, blue[768] = {};
  red[0] = 255;
  blue[2] = 255;
  MemoryWindow m(4, 1, 2);
  ScreenRecord head;
  m.w.head = &head;
  head.pictureCache = {-1, 1000000, 0};
  const std::pair<const std::uint8_t*, std::uint16_t> pictures[] = {{red, 0xF800}, {blue, 0x001F}};
  for (const auto& [cmap, pixel] : pictures) {
    const std::vector<std::uint8_t> file = RowPicture(4, 1, 0, 0, cmap);  // colour 0 everywhere
    LoadILBM(m.w, file.data(), static_cast<std::int32_t>(file.size()));
    std::uint16_t p = 0;
    std::memcpy(&p, m.pixels.data(), 2);
    EXPECT_EQ(p, pixel);
  }
}

TEST(Palette, SampleTableKeepsTheFixedRolesAndOneBlack) {
  const mkgfx::Rgb rgb = SamplePalette();
  const auto colour = [&](int i) {
    return std::vector<int>{rgb[static_cast<std::size_t>(3 * i)], rgb[static_cast<std::size_t>(3 * i + 1)],
                            rgb[static_cast<std::size_t>(3 * i + 2)]};
  };
  EXPECT_EQ(colour(0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(colour(254), (std::vector<int>{255, 0, 255}));
  EXPECT_EQ(colour(223), (std::vector<int>{120, 160, 215}));
  EXPECT_EQ(colour(201), (std::vector<int>{190, 200, 215}));
  // Ramps run from their first colour (position 0) to their last (15).
  EXPECT_EQ(colour(15), (std::vector<int>{252, 252, 252}));
  EXPECT_EQ(colour(128), (std::vector<int>{90, 64, 36}));
  EXPECT_EQ(colour(143), (std::vector<int>{250, 238, 205}));
  for (int i = 1; i < 256; ++i) {
    const int r = rgb[static_cast<std::size_t>(3 * i)] >> 3, g = rgb[static_cast<std::size_t>(3 * i + 1)] >> 2,
              b = rgb[static_cast<std::size_t>(3 * i + 2)] >> 3;
    EXPECT_NE(r << 11 | g << 5 | b, 0) << "entry " << i << " is black at 16 bits";
  }
}

TEST(Palette, BadTablesAreRefused) {
  std::string ramps;
  for (int n = 0; n < 16; ++n)
    ramps += "ramp " + std::to_string(n) + (n == 0 ? " 0 0 0 " : " 40 40 40 ") + "200 200 200\n";
  const struct {
    std::string text, why;
  } cases[] = {
      {"ramp 0 0 0 0 255 255 255\n", "ramp 1 is missing"},
      {ramps + "entry 77 4 2 6\n", "entry 77 is black in 16-bit modes"},
      {ramps + "entry 0 9 9 9\n", "entry 0 must be black"},
      {ramps + "ramp 3 1 1 1 2 2 2\n", "palette line 17"},
      {ramps + "entry 256 1 1 1\n", "palette line 17"},
      {ramps + "entry 5 1 1 300\n", "palette line 17"},
      {ramps + "shade 5\n", "palette line 17"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    mkgfx::Rgb rgb{};
    std::string why;
    EXPECT_FALSE(mkgfx::ReadPalette(in, rgb, &why)) << c.text;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  std::istringstream good(ramps);
  mkgfx::Rgb rgb{};
  std::string why;
  EXPECT_TRUE(mkgfx::ReadPalette(good, rgb, &why)) << why;
}

// A table of inks replaces the entries it names and keeps the rest of the
// palette; it holds entries alone and makes no colour black but entry 0.
TEST(PicturePalette, InksReplaceTheirEntriesOnly) {
  const mkgfx::Rgb base = SamplePalette();
  {
    mkgfx::Rgb rgb = base;
    std::istringstream in("# text colours\nentry 20 214 200 168\nentry 255 11 12 13 # last\n");
    std::string why;
    ASSERT_TRUE(mkgfx::ReadPaletteInks(in, rgb, &why)) << why;
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) {
        const auto at = static_cast<std::size_t>(i * 3 + c);
        const int want = i == 20 ? (c == 0 ? 214 : c == 1 ? 200 : 168) : i == 255 ? c + 11 : base[at];
        EXPECT_EQ(rgb[at], want) << i << "," << c;
      }
  }
  const struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"ramp 1 0 0 0 9 9 9\n", "inks line 1"},
      {"entry 20 214 200\n", "inks line 1"},
      {"entry 20 1 1 1\nentry 256 1 1 1\n", "inks line 2"},
      {"entry 20 4 2 6\n", "entry 20 is black in 16-bit modes"},
      {"entry 0 9 9 9\n", "entry 0 must be black"},
  };
  for (const auto& c : bad) {
    mkgfx::Rgb rgb = base;
    std::istringstream in(c.text);
    std::string why;
    EXPECT_FALSE(mkgfx::ReadPaletteInks(in, rgb, &why)) << c.text;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// Rows in the picture code never use the transparent run, so that the
// program's row code and standard ByteRun1 read them alike.
TEST(PictureRows, PackedRowsDecodeToTheSameIndices) {
  const std::vector<std::vector<std::uint8_t>> rows = {
      std::vector<std::uint8_t>(640, 0x80), {7, 9, 9, 9}, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, {5, 5}, {3, 4},
  };
  std::vector<std::uint8_t> spread(300);
  for (std::size_t i = 0; i < spread.size(); ++i) spread[i] = static_cast<std::uint8_t>(i * 37 % 251 + 1);
  std::vector<std::vector<std::uint8_t>> all = rows;
  all.push_back(spread);
  for (const auto& row : all) {
    std::vector<std::uint8_t> packed;
    mkgfx::PackRow(row.data(), static_cast<int>(row.size()), packed);
    // Walk the runs: no 0x80 code, and the runs add up to the row.
    std::size_t at = 0, n = 0;
    while (at < packed.size()) {
      const std::uint8_t code = packed[at];
      ASSERT_NE(code, 0x80);
      n += code < 0x80 ? code + 1u : 257u - code;
      at += code < 0x80 ? code + 2u : 2u;
    }
    EXPECT_EQ(at, packed.size());
    EXPECT_EQ(n, row.size());
    MemoryWindow m(static_cast<int>(row.size()), 1);
    const std::uint8_t* end = DrawRow(m.w, packed.data(), packed.data() + packed.size(), static_cast<int>(row.size()),
                                      0, 0, 0, static_cast<int>(row.size()) - 1);
    EXPECT_EQ(end, packed.data() + packed.size());
    EXPECT_EQ(m.pixels, row);
  }
  std::vector<std::uint8_t> packed;
  mkgfx::PackRow(rows[0].data(), 640, packed);
  EXPECT_EQ(packed, (std::vector<std::uint8_t>{0x81, 0x80, 0x81, 0x80, 0x81, 0x80, 0x81, 0x80, 0x81, 0x80}));
  packed.clear();
  mkgfx::PackRow(rows[1].data(), 4, packed);
  EXPECT_EQ(packed, (std::vector<std::uint8_t>{0x00, 7, 0xFE, 9}));
}

TEST(PictureWriter, ASourceIsDrawnPixelForPixelWithItsPalette) {
  std::istringstream src(
      "palette palette.txt\n"
      "size 40 30 0 0   # a small picture\n"
      "gradient 0 30 208 223\n"
      "rect 129 4 5 10 6\n"
      "rect 254 -5 28 100 10\n");
  std::vector<std::uint8_t> file;
  std::string why;
  ASSERT_TRUE(mkgfx::Picture(src, std::string(SKYDUEL_SOURCE_DIR) + "/data/graphics", file, &why)) << why;
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
  EXPECT_EQ(file.size() % 2, 0u);
  Palette pal{};
  const std::vector<std::uint8_t> px = DrawPicture(file, 40, 30, &pal);
  const mkgfx::Rgb rgb = SamplePalette();
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), pal.rgb));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const int p = px[static_cast<std::size_t>(y * 40 + x)];
      if (y >= 28)
        EXPECT_EQ(p, 254);
      else if (x >= 4 && x < 14 && y >= 5 && y < 11)
        EXPECT_EQ(p, 129);
      else
        EXPECT_TRUE(p >= 208 + y / 2 - 1 && p <= 208 + y / 2 + 1) << x << "," << y << ": " << p;
    }

  const struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"size 40 30\n", "needs a palette"},
      {"palette palette.txt\nsize 41 30\n", "even width"},
      {"palette palette.txt\nrect 1 0 0 1 1\n", "before the size"},
      {"palette nowhere.txt\n", "cannot read palette"},
      {"palette palette.txt\nsize 40 30\nrect 256 0 0 1 1\n", "bad drawing"},
      {"palette palette.txt\nsize 40 30\ngradient 10 10 1 2\n", "bad drawing"},
      {"palette palette.txt nowhere.txt\nsize 40 30\n", "cannot read inks"},
      {"palette palette.txt palette.txt\nsize 40 30\n", "inks line"},
  };
  for (const auto& c : bad) {
    std::istringstream in(c.text);
    EXPECT_FALSE(mkgfx::Picture(in, std::string(SKYDUEL_SOURCE_DIR) + "/data/graphics", file, &why)) << c.text;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// The preference screens' pictures carry their inks: the palette but for
// the inks' entries, which read on the black frames and the dark leather
// (113) the screens print them on.
TEST(PictureWriter, ThePreferencePicturesInksReadOnTheirGround) {
  std::istringstream src("palette ../graphics/palette.txt inks.txt\nsize 2 1\n");
  std::vector<std::uint8_t> file;
  std::string why;
  ASSERT_TRUE(mkgfx::Picture(src, std::string(SKYDUEL_SOURCE_DIR) + "/data/prefs", file, &why)) << why;
  Palette pal{};
  DrawPicture(file, 2, 1, &pal);
  const mkgfx::Rgb rgb = SamplePalette();
  const auto colour = [](const std::uint8_t* p, int i) {
    return static_cast<std::uint32_t>(p[i * 3] << 16 | p[i * 3 + 1] << 8 | p[i * 3 + 2]);
  };
  const int inks[] = {19, 20, 23, 30};
  for (int i = 0; i < 256; ++i) {
    const bool ink = std::find(std::begin(inks), std::end(inks), i) != std::end(inks);
    if (!ink) {
      EXPECT_EQ(colour(pal.rgb, i), colour(rgb.data(), i)) << "entry " << i;
      continue;
    }
    EXPECT_NE(colour(pal.rgb, i), colour(rgb.data(), i)) << "entry " << i;
    for (const int ground : {0, 113})
      EXPECT_GE(legible::Contrast(colour(pal.rgb, i), colour(pal.rgb, ground)), 4.5) << i << " on " << ground;
  }
}

class SamplePictures : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, user_);
    GetSet gs;
    ASSERT_TRUE(FileSystemStart(gs));
  }
};

TEST_F(SamplePictures, SkyAndPanelLoadByFileNumberAndReadInNetpbm) {
  const mkgfx::Rgb rgb = SamplePalette();
  const struct {
    std::uint16_t file;
    int w, h;
    std::vector<std::pair<int, int>> rowRange;  // per probe row: lowest and highest index
    std::vector<int> rows;
  } cases[] = {
      {0x6620, 640, 480, {{208, 209}, {215, 217}, {199, 204}, {81, 82}}, {0, 150, 315, 479}},
      {0x6621, 320, 200, {{129, 129}, {131, 131}, {135, 141}, {129, 129}}, {0, 32, 100, 199}},
  };
  for (const auto& c : cases) {
    MemoryWindow m(c.w, c.h);
    ScreenRecord head;
    m.w.head = &head;
    head.pictureCache = {-1, 1000000, 0};
    LoadPicture(m.w, c.file);
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), m.palette.rgb)) << std::hex << c.file;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      for (int x = 8; x < c.w - 8; ++x) {
        const int p = m.at(x, c.rows[i]);
        ASSERT_TRUE(p >= c.rowRange[i].first && p <= c.rowRange[i].second)
            << std::hex << c.file << std::dec << " at " << x << "," << c.rows[i] << ": " << p;
      }

    // The same file is standard IFF: netpbm gives the same colours.
    if (std::system("command -v ilbmtoppm > /dev/null 2>&1") != 0) continue;
    const std::string lbm = FILEMAN.FileNameFromNumber(c.file);
    const std::string path = os::MapPath(lbm.c_str()), ppm = user_ + "/picture.ppm";
    ASSERT_EQ(std::system(("ilbmtoppm '" + path + "' > '" + ppm + "' 2>/dev/null").c_str()), 0) << path;
    const std::vector<std::uint8_t> p = ReadAll(ppm);
    const std::string header = "P6\n" + std::to_string(c.w) + " " + std::to_string(c.h) + "\n255\n";
    ASSERT_GE(p.size(), header.size() + m.pixels.size() * 3);
    ASSERT_EQ(std::string(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
    for (std::size_t i = 0; i < m.pixels.size(); ++i)
      for (std::size_t k = 0; k < 3; ++k) ASSERT_EQ(p[header.size() + 3 * i + k], rgb[3 * m.pixels[i] + k]) << i;
  }
}

// The start palette comes from a whole picture read for its colour map
// alone: its bytes are freed, not left in the file cache for the rest of the
// run. A picture that is drawn stays cached, and a palette read from a
// picture the cache already holds takes the colours from those bytes.
TEST_F(SamplePictures, ThePalettePictureSetsTheColoursAndLeavesNothingCached) {
  const mkgfx::Rgb rgb = SamplePalette();
  const std::uint16_t panel = 0x6621;
  for (const bool drawnFirst : {false, true}) {
    MemoryWindow m(640, 480);
    ScreenRecord head;
    m.w.head = &head;
    head.pictureCache = {-1, 1000000, 0};
    if (drawnFirst) {
      LoadPicture(m.w, START_PALETTE_PICTURE);
      ASSERT_TRUE(FileBlockCached(START_PALETTE_PICTURE));
      std::memset(m.palette.rgb, 0, sizeof m.palette.rgb);
    }
    LoadPicturePalette(m.w, START_PALETTE_PICTURE);
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), m.palette.rgb)) << drawnFirst;
    EXPECT_FALSE(FileBlockCached(START_PALETTE_PICTURE)) << drawnFirst;
    EXPECT_FALSE(FileBlockOpen(START_PALETTE_PICTURE)) << drawnFirst;
    LoadPicture(m.w, panel);
    EXPECT_TRUE(FileBlockCached(panel)) << drawnFirst;
  }
}

}  // namespace
