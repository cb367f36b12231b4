// Screen grabs written through the file manager's name for file 0x3301,
// read back by the picture reader and by outside tools where installed.
#include "graphics/grab.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "../files/filefixture.h"
#include "drawfixture.h"
#include "graphics/lbm.h"

namespace {

class GrabTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Put("ROOTS.DIR", "4 U:\n51 4 GRABS\n");
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    std::filesystem::create_directories(user_ + "/GRABS");
    std::string why;
    ASSERT_TRUE(
        mkdata::WriteFileAtomic(user_ + "/GRABS/DIR.DIR", mkdata::DirDirBinary({"DIR.DIR", "GRAB00.LBM"}), &why))
        << why;
    FILEMAN.FileManStart();
    GrabCounter = 0;
  }
  std::string Grab(const char* name) { return user_ + "/GRABS/" + name; }
  static std::vector<std::uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(GrabTest, APbmGrabReadsBackIntoTheSamePixelsAndPalette) {
  MemoryWindow m(64, 20);
  for (std::size_t i = 0; i < m.pixels.size(); ++i) m.pixels[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 3 : i / 9);
  for (int i = 0; i < 768; ++i) m.palette.rgb[i] = static_cast<std::uint8_t>(i * 5);
  GrabScreenPBM(m.w);
  const std::vector<std::uint8_t> file = Read(Grab("GRAB00.LBM"));
  ASSERT_GT(file.size(), 824u);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "PBM BMHD");
  MemoryWindow back(64, 20);
  ScreenRecord head;
  back.w.head = &head;
  head.pictureCache = {-1, 1000000, 0};
  LoadILBM(back.w, file.data(), static_cast<std::int32_t>(file.size()));
  EXPECT_EQ(back.pixels, m.pixels);
  EXPECT_EQ(std::vector<std::uint8_t>(back.palette.rgb, back.palette.rgb + 768),
            std::vector<std::uint8_t>(m.palette.rgb, m.palette.rgb + 768));
  EXPECT_EQ(GrabCounter, 1);
  // The grab is a standard PBM picture: netpbm reads it (where installed).
  if (std::system("command -v ilbmtoppm > /dev/null 2>&1") == 0) {
    const std::string ppm = Grab("grab.ppm");
    ASSERT_EQ(std::system(("ilbmtoppm '" + Grab("GRAB00.LBM") + "' > '" + ppm + "' 2>/dev/null").c_str()), 0);
    const std::vector<std::uint8_t> p = Read(ppm);
    const std::string head = "P6\n64 20\n255\n";
    ASSERT_GE(p.size(), head.size() + 64 * 20 * 3);
    ASSERT_EQ(std::string(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    for (std::size_t i = 0; i < m.pixels.size(); ++i)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(p[head.size() + 3 * i + static_cast<std::size_t>(c)],
                  m.palette.rgb[3 * m.pixels[i] + static_cast<std::size_t>(c)])
            << i;
  }
}

TEST_F(GrabTest, TheCounterWrapsFrom99To00AndTgaPixelsWiden) {
  MemoryWindow m(3, 2, 2);
  const std::uint16_t px[6] = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0000, 0x8410};
  std::memcpy(m.pixels.data(), px, sizeof px);
  GrabCounter = 99;
  GrabScreenTGA(m.w);
  EXPECT_EQ(GrabCounter, 0);
  GrabScreenTGA(m.w);
  EXPECT_EQ(GrabCounter, 1);
  const std::vector<std::uint8_t> tga = Read(Grab("GRAB99.TGA"));
  ASSERT_EQ(tga.size(), 18u + 18u);
  EXPECT_EQ(tga[2], 2);
  EXPECT_EQ(tga[16], 24);
  EXPECT_EQ(tga[17], 0x20);
  EXPECT_EQ((std::vector<std::uint8_t>(tga.begin() + 18, tga.begin() + 24)),
            (std::vector<std::uint8_t>{0xF8, 0xFC, 0xF8, 0, 0, 0xF8}));
  EXPECT_TRUE(std::filesystem::exists(Grab("GRAB00.TGA")));
  // The outside tool reads the same colours (skipped where it is not installed).
  if (std::system("identify -version > /dev/null 2>&1") == 0) {
    const std::string out = Grab("pixels.txt");
    const std::string cmd = "convert '" + Grab("GRAB99.TGA") + "' -depth 8 txt:- > '" + out + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("0,0: (248,252,248)"), std::string::npos) << text;
    EXPECT_NE(text.find("1,0: (248,0,0)"), std::string::npos) << text;
    EXPECT_NE(text.find("0,1: (0,0,248)"), std::string::npos) << text;
  }
}

// Each grab reads the window at its own depth: a TGA grab of a palette
// window takes the palette's colours (and never reads past its rows), a PBM
// grab of a 16-bit window becomes a TGA grab of whole pixels.
TEST_F(GrabTest, EachGrabReadsTheWindowAtItsDepth) {
  MemoryWindow eight(3, 2);
  const std::uint8_t index[6] = {0, 1, 2, 3, 4, 5};
  std::memcpy(eight.pixels.data(), index, sizeof index);
  for (int i = 0; i < 6 * 3; ++i) eight.palette.rgb[i] = static_cast<std::uint8_t>(10 * i + 1);
  GrabScreenTGA(eight.w);
  const std::vector<std::uint8_t> tga = Read(Grab("GRAB00.TGA"));
  ASSERT_EQ(tga.size(), 18u + 6u * 3u);
  for (int i = 0; i < 6; ++i) {
    // Blue, green, red of colour i.
    EXPECT_EQ(tga[18 + 3 * i], eight.palette.rgb[3 * i + 2]) << i;
    EXPECT_EQ(tga[18 + 3 * i + 1], eight.palette.rgb[3 * i + 1]) << i;
    EXPECT_EQ(tga[18 + 3 * i + 2], eight.palette.rgb[3 * i]) << i;
  }

  MemoryWindow sixteen(2, 1, 2);
  const std::uint16_t px[2] = {0xF800, 0x001F};
  std::memcpy(sixteen.pixels.data(), px, sizeof px);
  GrabScreenPBM(sixteen.w);
  EXPECT_FALSE(std::filesystem::exists(Grab("GRAB01.LBM")));
  const std::vector<std::uint8_t> wide = Read(Grab("GRAB01.TGA"));
  ASSERT_EQ(wide.size(), 18u + 6u);
  EXPECT_EQ((std::vector<std::uint8_t>(wide.begin() + 18, wide.end())),
            (std::vector<std::uint8_t>{0, 0, 0xF8, 0xF8, 0, 0}));
  EXPECT_EQ(GrabCounter, 2);
}

// A body of odd length gets its pad byte, counted in the form's size (the
// chunk's own length stays the body's), so standard readers take it.
TEST_F(GrabTest, AnOddBodyIsPaddedAndStillReadsBack) {
  MemoryWindow m(4, 1);
  const std::uint8_t row[4] = {1, 2, 3, 4};  // a literal of two and two of one: 7 bytes
  std::memcpy(m.pixels.data(), row, sizeof row);
  m.palette.rgb[3] = 200;
  GrabScreenPBM(m.w);
  const std::vector<std::uint8_t> file = Read(Grab("GRAB00.LBM"));
  ASSERT_EQ(file.size(), 824u + 7u + 1u);
  const auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(file[at]) << 24 | static_cast<std::uint32_t>(file[at + 1]) << 16 |
           static_cast<std::uint32_t>(file[at + 2]) << 8 | file[at + 3];
  };
  EXPECT_EQ(be32(4), file.size() - 8);
  EXPECT_EQ(be32(820), 7u);
  EXPECT_EQ(file.back(), 0);
  MemoryWindow back(4, 1);
  ScreenRecord head;
  back.w.head = &head;
  head.pictureCache = {-1, 1000000, 0};
  LoadILBM(back.w, file.data(), static_cast<std::int32_t>(file.size()));
  EXPECT_EQ(back.pixels, m.pixels);
  if (std::system("command -v ilbmtoppm > /dev/null 2>&1") == 0) {
    const std::string ppm = Grab("odd.ppm");
    ASSERT_EQ(std::system(("ilbmtoppm '" + Grab("GRAB00.LBM") + "' > '" + ppm + "' 2>/dev/null").c_str()), 0);
    const std::vector<std::uint8_t> p = Read(ppm);
    const std::string head = "P6\n4 1\n255\n";
    ASSERT_EQ(p.size(), head.size() + 12);
    EXPECT_EQ(p[head.size()], 200);  // colour 1's red
  }
}

}  // namespace
