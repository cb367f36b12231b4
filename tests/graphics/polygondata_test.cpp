// The polygon object on the data kit's blend table and image maps.
#include "../files/filefixture.h"
#include "geom3d/imagemap.h"
#include "drawfixture.h"
#include "graphics/polygon.h"

namespace {

// Each test draws into its own 32 x 32 memory window. Spans is global, so it is reset on both
// sides of a test and no span setting carries over into the next one.
class PolygonData : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // The roots are set before FileSystemStart, so that it starts on the sample data.
    os::SetFileRoots(SKYDUEL_SAMPLE_DATA_DIR, user_);
    GetSet gs;
    ASSERT_TRUE(FileSystemStart(gs));
    Spans = SpanState{};
    std::int16_t one = 1;
    SwapSpanDepth(m.w, &one);
    SetPolyWindow(p, m.w);
  }
  void TearDown() override {
    ClearPolyState(p);
    ImageMapCacheClose(ImageMaps());
    Spans = SpanState{};
    FilesTest::TearDown();
  }
  MemoryWindow m{32, 32};
  PolygonObject p;
};

TEST_F(PolygonData, TheBlendTableMixesThePaletteAndFeedsTheShadeTables) {
  LoadBlendTable(p);
  const std::uint8_t* blend = p.blendTable;
  ASSERT_NE(blend, nullptr);
  for (int a = 0; a < 256; ++a) {
    EXPECT_EQ(blend[a * 256 + a], a);
    // Steps of 17 pair each colour with 16 others, 0, 17, 34 and so on up to exactly 255.
    for (int b = 0; b < 256; b += 17) {
      EXPECT_EQ(blend[a * 256 + b], blend[b * 256 + a]);
      // A colour mixed with itself stays itself, so the transparent colour may come out on the
      // diagonal but nowhere else.
      if (a != b) {
        EXPECT_NE(blend[a * 256 + b], TRANSPARENT_COLOUR);
      }
    }
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Shades.a[SHADE_A_TARGET * 16 + i], SHADE_A_TARGET);
  // White fades through lighter colours to the background colour.
  EXPECT_EQ(Shades.a[255 * 16], 255);
  EXPECT_EQ(Shades.a[255 * 16 + 15], SHADE_A_TARGET);
}

TEST_F(PolygonData, ImagesByNumberTakeTheirMagnitudeAndKind) {
  const std::uint8_t* fields = GetImageMap(ImageMaps(), 16);
  // Each half of the size byte is a power of two: 6 and 6 give 64 x 64.
  ASSERT_EQ(fields[0], 0x66);  // 64 x 64
  SetPolyImage(p, -16);        // as the shaded image fill: the image of the magnitude
  EXPECT_EQ(p.colourOrImage, 16);
  EXPECT_EQ(p.imageData, fields);
  EXPECT_EQ(p.fillMode, FillImage);
  EXPECT_EQ(p.primitiveKind, PrimTextured);
  // The texels start right after the size byte.
  EXPECT_EQ(m.w.textureImage, fields + 1);

  SetPolyImage(p, 257);
  EXPECT_EQ(p.fillMode, FillImageKey);
  EXPECT_EQ(p.primitiveKind, PrimTexturedKey);
  EXPECT_EQ(p.imageData, GetImageMap(ImageMaps(), 257));

  SetPolyShadedImage(p, -16, -1);
  EXPECT_EQ(p.colourOrImage, 16);
  EXPECT_EQ(p.primitiveKind, PrimTexturedKey);
  EXPECT_EQ(p.fillMode, FillShadedImageDither);
}

TEST_F(PolygonData, ATexturedQuadShowsItsImage) {
  SetPolyImage(p, 16);
  // Each corner is x, y, u, v. The 64 texels are squeezed into 28 pixels, so a pixel steps 63 /
  // 27, about 2.3 texels.
  const int corners[4][4] = {{2, 2, 0, 0}, {29, 2, 63, 0}, {29, 29, 63, 63}, {2, 29, 0, 63}};
  for (const auto& c : corners)
    AddPolyVertexUV(p, {0, 0, 8 << 16, c[0], c[1], 0}, static_cast<std::int16_t>(c[2]),
                    static_cast<std::int16_t>(c[3]));
  DrawPolygon(p);
  int inRamp = 0, other = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int v = m.at(x, y);
      // Both edges are drawn: 29 - 2 + 1 = 28 pixels a side.
      const bool inside = x >= 2 && x <= 29 && y >= 2 && y <= 29;
      // A hole left at 0 inside the square isn't counted as other, but it makes inRamp fall short
      // of 784.
      if (inside && v >= 84 && v < 90)
        ++inRamp;
      else if (v != 0)
        ++other;
    }
  EXPECT_EQ(inRamp, 28 * 28);
  EXPECT_EQ(other, 0);
}

TEST_F(PolygonData, TransparentTexelsOfAKeyedImageLeaveTheWindow) {
  // A background other than 0 tells skipped pixels from drawn ones.
  std::fill(m.pixels.begin(), m.pixels.end(), 7);
  SetPolyImage(p, 257);
  // 32 pixels span texels 0 to 31, one texel a pixel.
  const int corners[4][4] = {{0, 0, 0, 0}, {31, 0, 31, 0}, {31, 31, 31, 31}, {0, 31, 0, 31}};
  for (const auto& c : corners)
    AddPolyVertexUV(p, {0, 0, 8 << 16, c[0], c[1], 0}, static_cast<std::int16_t>(c[2]),
                    static_cast<std::int16_t>(c[3]));
  DrawPolygon(p);
  EXPECT_EQ(m.at(0, 0), 7);    // the puff's corner is transparent
  EXPECT_NE(m.at(16, 16), 7);  // its middle is drawn
  // Transparent texels must be skipped, not copied as a colour.
  EXPECT_EQ(m.Count(TRANSPARENT_COLOUR), 0);
}

}  // namespace
