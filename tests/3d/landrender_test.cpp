// The landscape textures of the 16-bit renderer on the sample data set's
// landscape: the stream's blocks and tiles, taken as the renderer takes them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "3d/landscap.h"
#include "3d/lstream.h"
#include "files/fileman.h"
#include "files/filefixture.h"
#include "general/gamestate.h"
#include "graphics/wrapper.h"
#include "hardware/hardpub.h"
#include "hardware/win3d.h"
#include "platform/displayheadless.h"

namespace {

// The middle of the sample landscape's region B.
constexpr std::int32_t X0 = 0x2800000, Z0 = 0x0F00000;

// The tile source takes plain function pointers, so these two bind the global LANDSTREAM to the
// calls; coordinates and level pass through unchanged.
bool StreamBlockMissing(std::int32_t x, std::int32_t z) { return BlockMissing(LANDSTREAM, x, z); }
const std::uint8_t* StreamTile(std::int32_t x, std::int32_t z, int level) { return GetTile(LANDSTREAM, x, z, level); }

class SampleLandRenderTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    const std::string data = SKYDUEL_SAMPLE_DATA_DIR;
    if (!std::filesystem::exists(data + "/LANDBLK/REGIONB1.BLK"))
      GTEST_SKIP() << "the sample data set has no landscape yet";
    os::SetFileRoots(data, user_);
    FILEMAN.Reset();
    GetSet gs;
    ASSERT_TRUE(FileSystemStart(gs));
    Settings.displayDepth = 16;
    LandStreamInit(LANDSTREAM);
    ResetLandStream(LANDSTREAM);
    // The test never polls the stream, so the blocks round the eye have to be in the window before
    // any texture is uploaded.
    FillStreamWindow(LANDSTREAM, X0, Z0, 0);

    dd::headless::Reset();
    SetRenderer3DHooks({});
    SetLandTextureHooks({});
    RegisterRenderer3D();
    SetLandTileSource({&StreamBlockMissing, &StreamTile});
    screen = std::make_unique<ScreenRecord>();
    InitDirectDraw(*screen);
    ASSERT_TRUE(InitScreenMode(*screen, GetSet{}));
    SetDisplayMode(*screen, {640, 16, -1});
    ASSERT_NE(screen->display.renderer, nullptr);
    // Set last, so that after a skip TearDown leaves the renderer and the stream alone.
    opened = true;
  }
  void TearDown() override {
    if (opened) {
      SetLandTileSource({});
      screen->next = nullptr;
      screen.reset();
      SetRenderer3DHooks({});
      dd::headless::Reset();
      CloseLandStream(LANDSTREAM);
      std::free(LANDSCAP.altData);
      LANDSCAP.altData = nullptr;
    }
    FilesTest::TearDown();
  }

  // Reads one texel of a level's surface as a byte. Rows are lPitch bytes apart, which need not
  // equal the width. The check is an EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  static std::uint8_t TexelAt(const LandLevel& l, int x, int y) {
    dd::DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(l.surface->Lock(nullptr, &d, dd::DDLOCK_WAIT, nullptr), dd::DD_OK);
    const std::uint8_t v = static_cast<const std::uint8_t*>(d.lpSurface)[static_cast<std::ptrdiff_t>(y) * d.lPitch + x];
    l.surface->Unlock(nullptr);
    return v;
  }

  std::unique_ptr<ScreenRecord> screen;
  bool opened = false;
};

TEST_F(SampleLandRenderTest, LevelTexturesHoldTheStreamsTilesRoundTheEye) {
  // Texels are compared below as single palette bytes, which holds only for a palettized format.
  ASSERT_TRUE(FormatPalettized(*screen->display.renderer));
  ForceTextureUpload(*screen);
  UploadLandTextures(*screen, X0, Z0);
  for (int n = 2; n <= 5; ++n) {
    const std::int32_t span = 0x8000 << n, tile = 0x1000 << n;
    // The eye is rounded down to two tiles, then half the span is taken off. For n = 5 a tile is
    // 0x20000 and the span 0x100000, eight tiles, so originX is 0x2800000 - 0x80000 = 0x2780000.
    const std::int32_t originX = (X0 & ~(2 * tile - 1)) - span / 2, originZ = (Z0 & ~(2 * tile - 1)) - span / 2;
    for (const auto& [row, column] : {std::pair{0, 0}, std::pair{3, 5}, std::pair{6, 2}}) {
      const std::int32_t x = originX + column * tile, z = originZ + row * tile;
      ASSERT_FALSE(BlockMissing(LANDSTREAM, x, z)) << n;
      // GetTile counts in units of 512, unlike BlockMissing, hence the shift.
      const std::uint8_t* t = GetTile(LANDSTREAM, x >> 9, z >> 9, n);
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(t[1], 0x55);
      int differ = 0, neutral = 0;
      for (int ty = 0; ty < 32; ++ty)
        for (int tx = 0; tx < 32; ++tx) {
          const std::uint8_t texel = TexelAt(LandLevelTexture(n), column * 32 + tx, row * 32 + ty);
          // Texels start after the tile's two leading bytes, 32 to a row.
          differ += texel != t[2 + ty * 32 + tx];
          neutral += texel == 0x41;
        }
      EXPECT_EQ(differ, 0) << "level " << n << " tile " << row << ", " << column;
      // A tile made up wholly of 0x41 fails here even when it equals the stream's.
      EXPECT_LT(neutral, 32 * 32) << "level " << n;
    }
  }
  std::int32_t x = X0, z = Z0;
  RendererEyePosition(*screen, &x, &z);
  EXPECT_EQ(x, X0);
  EXPECT_EQ(z, Z0);
}

}  // namespace
