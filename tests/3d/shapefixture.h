// A small data directory of shapes (directory 0x6F) and image maps (0x97),
// with shapes made by the data kit's assembler from sources in the test or
// from raw bytes, and the one shape table made fresh for each test.
#pragma once

#include <string>
#include <vector>

#include "3d/imagemap.h"
#include "3d/shapes.h"
#include "../files/filefixture.h"
#include "shapeasm.h"

class ShapeTest : public FilesTest {
 protected:
  static constexpr int SLOTS = 256;

  void SetUp() override {
    FilesTest::SetUp();
    Put("ROOTS.DIR", "111 0 SHAPES\n151 0 IMAGES\n");
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    std::vector<std::string> names = {"DIR.DIR"};
    for (int n = 1; n < SLOTS; ++n) names.push_back("S" + std::to_string(n));
    PutDirDir("SHAPES", names);
    names = {"DIR.DIR"};
    for (int n = 1; n < 16; ++n) names.push_back("I" + std::to_string(n));
    PutDirDir("IMAGES", names);
    Start();
  }
  void TearDown() override {
    ShapeTableClose(Shapes());
    ImageMapCacheClose(ImageMaps());
    FilesTest::TearDown();
  }
  void Start() {
    FILEMAN.FileManStart();
    ShapeTableInit(Shapes());
    ImageMapCacheInit(ImageMaps());
  }
  // A fatal leaves the file manager reset: start it again for the next case.
  std::string Refused(const std::function<void()>& fn) {
    const std::string text = FatalText(fn);
    if (!text.empty()) Start();
    return text;
  }

  static std::string Assembled(const std::string& source) {
    mkshape::Assembled out;
    mkshape::Diagnostic why;
    EXPECT_TRUE(mkshape::AssembleText(source, "test.shp", out, why)) << why.Format() << "\n" << source;
    return out.bytes;
  }
  // A shape of raw instructions: main and alternative program at the first.
  static std::string Raw(const std::string& code, std::uint8_t flags = 0, std::uint16_t type = 0,
                         std::uint16_t launchers = 0) {
    std::string s(22, '\0');
    s += code;
    const std::size_t n = s.size();
    s[0] = static_cast<char>(n & 0xFF);
    s[1] = static_cast<char>(n >> 8);
    s[3] = static_cast<char>(flags);
    s[6] = static_cast<char>(launchers & 0xFF);
    s[7] = static_cast<char>(launchers >> 8);
    s[8] = static_cast<char>(type);
    s[16] = 20;  // main program: header offset 20 = file offset 22
    s[18] = 20;
    return s;
  }
  void PutShape(int n, const std::string& bytes) { Put("SHAPES/S" + std::to_string(n), bytes); }
  void PutShapeSource(int n, const std::string& source) { PutShape(n, Assembled(source)); }

  static const std::uint8_t* Bytes(ShapeHeader* h) { return HeaderBytes(h) - SHAPE_HEADER_AT; }
  static int Word(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
};
