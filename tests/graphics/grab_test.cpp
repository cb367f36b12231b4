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
    ASSERT_TRUE(mkdata::WriteFileAtomic(user_ + "/GRABS/DIR.DIR", mkdata::DirDirBinary({"DIR.DIR", "GRAB00.LBM"}), &why))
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
        ASSERT_EQ(p[head.size() + 3 * i + static_cast<std::size_t>(c)], m.palette.rgb[3 * m.pixels[i] + static_cast<std::size_t>(c)]) << i;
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

}  // namespace
