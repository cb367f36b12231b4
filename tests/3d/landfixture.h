// A data set with the eight landscape block files at full size, sparse:
// only the blocks a test writes hold data, the rest read as zeros. Patterns
// and the blend table are small generated files.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../files/filefixture.h"
#include "3d/landscap.h"
#include "3d/lstream.h"
#include "general/gameclock.h"
#include "landscape/landenc.h"

// Pattern file n's colour at a byte index: never a low code, never 0xFE.
inline std::uint8_t PatternColour(int n, int i) {
  return static_cast<std::uint8_t>(16 + (n * 37 + i * 7 + (i >> 8) * 3) % 200);
}

class LandTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Put("ROOTS.DIR", "140 0 BLOCKS\n150 0 LAND\n");
    PutDirDir("", {"DIR.DIR", "ROOTS.DIR"});
    std::vector<std::string> blocks = {"DIR.DIR"};
    for (int f = 1; f <= 8; f++) blocks.push_back("B" + std::to_string(f) + ".DAT");
    PutDirDir("BLOCKS", blocks);
    for (int f = 1; f <= 8; f++) {
      const std::string path = data_ + "/BLOCKS/B" + std::to_string(f) + ".DAT";
      { std::ofstream(path, std::ios::binary); }
      std::filesystem::resize_file(path, 0x3100000);
    }
    std::vector<std::string> land = {"DIR.DIR", "UNUSED", "BLEND.TAB"};
    for (int n = 3; n <= 23; n++) land.push_back("P" + std::to_string(n) + ".PAT");
    PutDirDir("LAND", land);
    std::string blend(65537, '\0');
    blend[0] = static_cast<char>(0x88);
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++) blend[1 + a * 256 + b] = static_cast<char>((a + b) / 2);
    Put("LAND/BLEND.TAB", blend);
    for (int n = 3; n <= 23; n++) Put("LAND/P" + std::to_string(n) + ".PAT", Pattern(n, n <= 5 ? 9 : 8));
    FILEMAN.FileManStart();
    Settings.displayDepth = 8;
    ClockReset(Clock);
    LandStreamInit(LANDSTREAM);
    LandLive = 0;
  }

  void TearDown() override {
    CloseLandStream(LANDSTREAM);
    std::free(LANDSCAP.altData);
    LANDSCAP.altData = nullptr;
    LandLive = 0;
    SetLandPollHook(nullptr);
    FilesTest::TearDown();
  }

  static std::string Pattern(int n, int log2) {
    const int side = 1 << log2;
    std::string p(1 + side * side, '\0');
    p[0] = static_cast<char>(log2 << 4 | log2);
    for (int i = 0; i < side * side; i++) p[1 + i] = static_cast<char>(PatternColour(n, i));
    return p;
  }

  // Writes one block into a block file (f = 1..8) at a file index.
  void PutBlock(int f, std::int32_t index, const std::string& bytes) {
    std::fstream out(data_ + "/BLOCKS/B" + std::to_string(f) + ".DAT", std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(index) * 4096);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Region B's block (bx, bz) in all four of its files.
  void PutRegionB(std::int32_t bx, std::int32_t bz, const std::string& bytes) {
    static constexpr int FILES[4] = {4, 1, 2, 3};
    for (int d = 0; d < 4; d++) PutBlock(FILES[d], BlockFileIndex(d, bx, bz, 112), bytes);
  }

  static constexpr std::int32_t BX0 = 0x2100000, BZ0 = 0x800000;  // region B's origin
};
