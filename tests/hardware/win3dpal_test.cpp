// The renderer's colours: the corrected palette and what is built from it,
// the landscape palettes, the tint and the fog states.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hardware/screenrec.h"
#include "render3dfixture.h"

namespace {

using namespace d3d;

// One execute buffer as the observer saw it. The bytes are a copy of their own, so a test can
// compare them after the call that ran the buffer has returned, and data keeps the offsets into
// them.
struct Run {
  std::vector<std::uint8_t> bytes;
  D3DEXECUTEDATA data;
};
// Kept at namespace level because the observer is a plain function, with no argument that could
// carry the test object. It outlives each test, so the fixture clears it on both sides of a test.
std::vector<Run> runs;
void Record(const std::uint8_t* bytes, std::size_t length, const D3DEXECUTEDATA& data) {
  runs.push_back({std::vector<std::uint8_t>(bytes, bytes + length), data});
}

// Everything from the instruction offset to the end of the buffer, which leaves out the vertices
// in front. The end is not trimmed, so stray bytes after the exit instruction make a comparison
// fail.
std::vector<std::uint8_t> Instructions(const Run& run) {
  return {run.bytes.begin() + run.data.dwInstructionOffset, run.bytes.end()};
}

// Builds the expected instruction stream byte by byte. Since it is compared as raw bytes, the
// order of the states and their grouping into instructions count as much as their values.
struct Golden {
  std::vector<std::uint8_t> bytes;
  void Raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  // Appends one header and then the states in list order. The 8 is the size of one state, a 32-bit
  // type and a 32-bit value, and the count tells the device how many follow.
  void States(BYTE op, std::initializer_list<D3DSTATE> states) {
    const D3DINSTRUCTION in{op, 8, static_cast<WORD>(states.size())};
    Raw(&in, sizeof in);
    for (const D3DSTATE& s : states) Raw(&s, sizeof s);
  }
  // The exit instruction has no operands, so its size and count are both zero.
  void Exit() {
    const D3DINSTRUCTION in{D3DOP_EXIT, 0, 0};
    Raw(&in, sizeof in);
  }
};

// The tests feed a known palette to the renderer and then read its tables, its palette objects
// read back from the device, or the execute buffers caught by Record.
class RendererPaletteTest : public Render3DFixture {
 protected:
  void SetUp() override {
    Render3DFixture::SetUp();
    runs.clear();
  }
  void TearDown() override {
    runs.clear();
    Render3DFixture::TearDown();
  }

  // A palette whose colour i is (i, 255 - i, i / 2), with a few set apart.
  static Palette Ramp() {
    Palette p{};
    for (int i = 0; i < 256; ++i) {
      p.rgb[i * 3] = static_cast<std::uint8_t>(i);
      p.rgb[i * 3 + 1] = static_cast<std::uint8_t>(255 - i);
      p.rgb[i * 3 + 2] = static_cast<std::uint8_t>(i / 2);
    }
    // These are written after the loop, which would otherwise overwrite them. The dark colour has
    // each channel below 8 and so counts as black. The orange has three different channels, so a
    // swap of channels shows up.
    const std::uint8_t dark[3] = {3, 7, 2}, grey[3] = {128, 128, 128}, orange[3] = {200, 100, 50};
    std::memcpy(p.rgb + 3 * 3, dark, 3);
    std::memcpy(p.rgb + 128 * 3, grey, 3);
    std::memcpy(p.rgb + 201 * 3, orange, 3);
    std::memcpy(p.rgb + 223 * 3, grey, 3);
    return p;
  }

  static std::vector<int> Rgb(const dd::PALETTEENTRY& e) { return {e.peRed, e.peGreen, e.peBlue}; }

  // The 16-bit 1:5:5:5 format in place of the palettised one.
  static void UseSixteenBitTextures(Renderer3D& r) {
    // There is no break, so the last format that fits is the one chosen.
    for (int i = 0; i < r.formatCount; ++i)
      if (r.formats[i].palettized == 0 && r.formats[i].alphaBits == 1) r.chosenFormat = i;
    // A fatal assertion leaves only this helper. The calling test would carry on, with vertexAlpha
    // not yet set.
    ASSERT_FALSE(FormatPalettized(r));
    // This alpha ends up in the top byte of the colour table, which is why colour 201 is expected
    // as 0xFFC26130 and not 0x00C26130.
    r.vertexAlpha = 255;
  }
};

TEST_F(RendererPaletteTest, GammaRaisesTheBrightestChannelAndKeepsHueAndSaturation) {
  // Expected values from an independent HSV conversion, truncated.
  const struct {
    // The brightest channel goes through 255 x (v / 255)^1.125 and the others are scaled with it.
    // For (200, 100, 50), 200 becomes 194.02, a factor of 0.97, so the rest become 97.0 and 48.5,
    // giving (194, 97, 48).
    std::uint8_t in[3], out[3];
  } cases[] = {{{128, 128, 128}, {117, 117, 117}},
               {{200, 100, 50}, {194, 97, 48}},
               {{30, 180, 90}, {28, 172, 86}},
               {{90, 60, 220}, {88, 58, 215}},
               {{250, 251, 3}, {249, 250, 2}},
               {{255, 0, 0}, {255, 0, 0}},
               {{8, 8, 8}, {5, 5, 5}},
               {{0, 0, 0}, {0, 0, 0}},
               {{255, 255, 255}, {255, 255, 255}}};
  for (const auto& c : cases) {
    // GammaColour works in place, so it gets a copy and the table entry stays whole for the
    // failure message.
    std::uint8_t t[3] = {c.in[0], c.in[1], c.in[2]};
    GammaColour(t, 1.125);
    EXPECT_EQ(std::vector<int>(t, t + 3), std::vector<int>(c.out, c.out + 3))
        << int(c.in[0]) << ", " << int(c.in[1]) << ", " << int(c.in[2]);
  }
}

TEST_F(RendererPaletteTest, ReserveBlackKeepsBlackForColourZeroAlone) {
  std::uint8_t rgb[768];
  // The fill runs from 100 to 106, so only the colours planted below are dark.
  for (int i = 0; i < 768; ++i) rgb[i] = static_cast<std::uint8_t>(100 + i % 7);
  const std::uint8_t dark[3] = {3, 7, 2}, edge[3] = {7, 7, 8}, zero[3] = {0, 0, 0};
  std::memcpy(rgb + 5 * 3, dark, 3);
  std::memcpy(rgb + 6 * 3, edge, 3);
  std::memcpy(rgb + 7 * 3, zero, 3);
  std::memcpy(rgb, dark, 3);
  ReserveBlack(rgb);
  auto at = [&](int i) { return std::vector<int>(rgb + i * 3, rgb + i * 3 + 3); };
  EXPECT_EQ(at(0), std::vector<int>({0, 0, 0}));
  EXPECT_EQ(at(5), std::vector<int>({8, 8, 8}));
  EXPECT_EQ(at(6), std::vector<int>({7, 7, 8}));  // one channel of 8 is not black
  EXPECT_EQ(at(7), std::vector<int>({8, 8, 8}));
  // Colour 254 held (106, 100, 101) before the call, so it is set to (8, 8, 8) whatever its
  // brightness.
  EXPECT_EQ(at(254), std::vector<int>({8, 8, 8}));
  EXPECT_EQ(at(1), std::vector<int>({103, 104, 105}));
}

TEST_F(RendererPaletteTest, UploadBuildsPaletteColourTableMaterialAndTexturePalette) {
  Renderer3D& r = Open16();
  UploadPalette3D(r, dc(), Ramp());
  EXPECT_EQ(Rgb(r.palette[0]), std::vector<int>({0, 0, 0}));
  EXPECT_EQ(Rgb(r.palette[3]), std::vector<int>({5, 5, 5}));    // (3, 7, 2) reserved as (8, 8, 8), corrected
  // The ramp has (254, 1, 127) here. ReserveBlack replaces it with (8, 8, 8), and the gamma step
  // turns 8 into 5.
  EXPECT_EQ(Rgb(r.palette[254]), std::vector<int>({5, 5, 5}));  // reserved
  EXPECT_EQ(Rgb(r.palette[255]), std::vector<int>({5, 5, 5}));  // black first, then reserved
  EXPECT_EQ(Rgb(r.palette[128]), std::vector<int>({117, 117, 117}));
  EXPECT_EQ(Rgb(r.palette[201]), std::vector<int>({194, 97, 48}));
  EXPECT_EQ(r.palette[201].peFlags, 0);

  // Palettised textures: vertex alpha 0.
  EXPECT_EQ(r.colours[201].colour, 0x00C26130u);
  // The same colour as 5:6:5. The low bits are dropped first: 194 becomes 0xC0, 97 becomes 0x60
  // and 48 becomes 0x30, which pack to 0xC306.
  EXPECT_EQ(r.colours[201].value, (0xC0 << 8) | (0x60 << 3) | (0x30 >> 3));
  ASSERT_NE(r.material, nullptr);
  EXPECT_NE(r.materialHandle, 0u);
  D3DMATERIAL m{};
  r.material->GetMaterial(&m);
  EXPECT_EQ(m.dwSize, 80u);
  // 117 is the corrected grey, so the material is built after the gamma step and not from the 128
  // that was uploaded.
  EXPECT_FLOAT_EQ(m.diffuse.r, 117 / 255.0f);
  EXPECT_FLOAT_EQ(m.ambient.b, 117 / 255.0f);
  EXPECT_EQ(m.diffuse.a, 1.0f);
  EXPECT_EQ(m.ambient.a, 0.0f);
  EXPECT_EQ(m.power, 20.0f);
  EXPECT_EQ(m.dwRampSize, 16u);
  ASSERT_NE(r.texturePalette, nullptr);
  dd::PALETTEENTRY entries[256];
  r.texturePalette->GetEntries(0, 0, 256, entries);
  // The comparison covers whole entries, so the flags must agree as well as the colours.
  EXPECT_EQ(std::memcmp(entries, r.palette, sizeof entries), 0);
  EXPECT_EQ(r.fogColour, 254);  // the next fog range is sent again
}

TEST_F(RendererPaletteTest, SixteenBitTexelsCarryTheCorrectedColoursAndLoseTheCachedTextures) {
  Renderer3D& r = Open16();
  UseSixteenBitTextures(r);
  const auto image = Image(3, 3, 9);
  // Loaded before the upload, so that there is a cached texture for the upload to drop.
  ASSERT_NE(LoadTexture(r, 5, image.data(), dc()), nullptr);
  ASSERT_EQ(r.textureCount, 1);
  UploadPalette3D(r, dc(), Ramp());
  EXPECT_EQ(r.textureCount, 0);  // converted again with the new table on next use
  EXPECT_EQ(r.colours[201].colour, 0xFFC26130u);
  // 1:5:5:5 with the alpha bit clear only for the transparent index.
  EXPECT_EQ(r.texelTable[201], 0x8000 | (194 >> 3) << 10 | (97 >> 3) << 5 | (48 >> 3));
  EXPECT_EQ(r.texelTable[254] & 0x8000, 0);
  EXPECT_EQ(r.forceLandUpload, 1);  // the landscape palette changed under 16-bit textures
}

// An upload corrects a copy: the screen's palette, the entries of the 8-bit
// screens and the hi-colour table, and a second upload without new data (a
// restore after a minimise) all see the colours as they were.
TEST_F(RendererPaletteTest, UploadingTheSamePaletteAgainGivesTheSameColours) {
  Renderer3D& r = Open16();
  Palette palette = Ramp();
  const Palette original = palette;
  // The screen only borrows this local palette, so the pointer is taken back at the end of the
  // test.
  screen->palette = &palette;
  HwUploadPalette(*screen);
  dd::PALETTEENTRY first[256];
  std::memcpy(first, r.palette, sizeof first);
  EXPECT_EQ(std::memcmp(palette.rgb, original.rgb, sizeof palette.rgb), 0);
  // The device context keeps the uncorrected colours: entry 3 stays (3, 7, 2) here, while the
  // renderer's own entry 3 is (5, 5, 5).
  for (int i : {3, 128, 255})
    EXPECT_EQ(Rgb(dc().paletteEntries[i]),
              std::vector<int>({original.rgb[i * 3], original.rgb[i * 3 + 1], original.rgb[i * 3 + 2]}));
  // Correcting the stored palette in place would darken it with each upload: grey 128 would become
  // 117 and then 106. Two more uploads make such a drift visible.
  HwUploadPalette(*screen);
  HwUploadPalette(*screen);
  EXPECT_EQ(std::memcmp(r.palette, first, sizeof first), 0);
  EXPECT_EQ(Rgb(r.palette[128]), std::vector<int>({117, 117, 117}));
  EXPECT_EQ(std::memcmp(palette.rgb, original.rgb, sizeof palette.rgb), 0);
  screen->palette = nullptr;
}

TEST_F(RendererPaletteTest, StoredLandscapePalettesShareTheirFirstSixteenColours) {
  const std::uint8_t* first = StoredLandPalette(0);
  for (int p = 1; p < 4; ++p) EXPECT_EQ(std::memcmp(StoredLandPalette(p), first, 16 * 3), 0) << p;
  EXPECT_EQ(std::vector<int>(first, first + 3), std::vector<int>({0, 0, 0}));
  // Bytes 45 to 47 are colour 15, the last of the shared sixteen.
  EXPECT_EQ(std::vector<int>(first + 45, first + 48), std::vector<int>({255, 255, 255}));
  // Blue, red, green.
  const std::uint8_t* fourth = StoredLandPalette(3);
  EXPECT_EQ(std::vector<int>(fourth + 223 * 3, fourth + 224 * 3), std::vector<int>({23, 15, 19}));
  const std::uint8_t* second = StoredLandPalette(1);
  EXPECT_EQ(std::vector<int>(second + 16 * 3, second + 17 * 3), std::vector<int>({55, 39, 51}));
}

TEST_F(RendererPaletteTest, LandscapePaletteByChoiceAndMixedWithColour201) {
  Renderer3D& r = Open16();
  UploadPalette3D(r, dc(), Ramp());
  // The choice is not the stored index: 1, 2 and 3 pick the stored palettes 2, 3 and 1, and the
  // out-of-range 7 falls back to palette 0.
  const struct {
    std::uint16_t choice;
    int stored;
  } choices[] = {{0, 0}, {1, 2}, {2, 3}, {3, 1}, {7, 0}};
  for (const auto& c : choices) {
    SelectLandPalette(r, dc(), c.choice);
    const std::uint8_t* s = StoredLandPalette(c.stored);
    EXPECT_EQ(r.landMix, 0);
    // The stored bytes run blue, red, green, so red is at offset 1, green at 2 and blue at 0.
    EXPECT_EQ(Rgb(r.landPalette[223]), std::vector<int>({s[223 * 3 + 1], s[223 * 3 + 2], s[223 * 3]})) << c.choice;
  }
  // Adding 1000 to a choice asks for the mix. 1002 is therefore choice 2, which is stored palette
  // 3, and landPaletteChoice keeps the 2 without the 1000.
  SelectLandPalette(r, dc(), 1002);  // the fourth, mixed with (194, 97, 48)
  EXPECT_EQ(r.landMix, 1);
  EXPECT_EQ(r.landPaletteChoice, 2);
  // Twelve sixteenths of colour 201 and four of the landscape colour, with the fraction dropped:
  // 2388 >> 4, 1240 >> 4 and 668 >> 4 give (149, 77, 41).
  EXPECT_EQ(Rgb(r.landPalette[223]),
            std::vector<int>({(12 * 194 + 4 * 15) >> 4, (12 * 97 + 4 * 19) >> 4, (12 * 48 + 4 * 23) >> 4}));
  ASSERT_NE(r.landPaletteObject, nullptr);
  dd::PALETTEENTRY entries[256];
  r.landPaletteObject->GetEntries(0, 0, 256, entries);
  EXPECT_EQ(std::memcmp(entries, r.landPalette, sizeof entries), 0);
  EXPECT_EQ(r.forceLandUpload, 0);  // palettised level textures follow the palette object
}

TEST_F(RendererPaletteTest, TintClampsItsLevelAndMixesEveryTable) {
  Renderer3D& r = Open16();
  UploadPalette3D(r, dc(), Ramp());
  const dd::PALETTEENTRY tint = r.palette[201], p = r.palette[128];
  // The order matters: the last entry leaves the tint at level 31, which the checks after the loop
  // rely on.
  const struct { int given, level; } levels[] = {{40, 31}, {-1, 0}, {16, 16}, {31, 31}};
  for (const auto& l : levels) {
    SetTint(r, dc(), 201, l.given);
    EXPECT_EQ(r.tintLevel, l.level) << l.given;
    // The division truncates towards zero, also for negative differences. At level 16 red is 255 +
    // (-61 x 16 / 32) = 255 - 30 = 225, where an arithmetic shift would give 224.
    EXPECT_EQ(r.vertexTint[0], 255 + (tint.peRed - 255) * l.level / 32);
    EXPECT_EQ(r.vertexTint[2], 255 + (tint.peBlue - 255) * l.level / 32);
    // Here the mix starts from the palette colour instead of white. At level 31 red is 117 + 77 x
    // 31 / 32 = 117 + 74 = 191.
    EXPECT_EQ(r.tintedPalette[128][0], p.peRed + (tint.peRed - p.peRed) * l.level / 32);
    EXPECT_EQ(r.tintedPalette[128][2], p.peBlue + (tint.peBlue - p.peBlue) * l.level / 32);
  }
  EXPECT_EQ(r.tintColour, 201);
  EXPECT_EQ(std::vector<int>({r.tintRed, r.tintGreen, r.tintBlue}), Rgb(tint));
  // Palettised: the texture palettes carry the tint (colour 0 stays black).
  dd::PALETTEENTRY entries[256];
  r.texturePalette->GetEntries(0, 0, 256, entries);
  EXPECT_EQ(Rgb(entries[0]), std::vector<int>({0, 0, 0}));
  EXPECT_EQ(Rgb(entries[128]),
            std::vector<int>({r.tintedPalette[128][0], r.tintedPalette[128][1], r.tintedPalette[128][2]}));
  r.landPaletteObject->GetEntries(0, 0, 256, entries);
  const dd::PALETTEENTRY& land = r.landPalette[100];
  // Only the palette object carries the tint. r.landPalette keeps the untinted colours, so a later
  // tint can start from them again.
  EXPECT_EQ(entries[100].peGreen, land.peGreen + (tint.peGreen - land.peGreen) * 31 / 32);
}

TEST_F(RendererPaletteTest, FogStatesGoOutOnAColourChangeAndAlwaysWhileTinted) {
  Renderer3D& r = Open16();
  UploadPalette3D(r, dc(), Ramp());
  // The first golden stream below is the one for a device with vertex fog, so the test stops here
  // without it.
  ASSERT_NE(r.currentDevice.fogVertex, 0);
  SetExecuteObserver(&Record);
  SetFogColourRange(r, dc(), 201, 300, 900);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(r.fogColourValue, 0xC26130u);
  EXPECT_EQ(r.fogStart, 300);
  EXPECT_EQ(RendererView.fogStart, 300.0f);
  EXPECT_EQ(RendererView.fogEnd, 900.0f);
  Golden g;
  g.States(D3DOP_STATELIGHT, {{D3DLIGHTSTATE_FOGMODE, D3DFOG_NONE}});
  g.States(D3DOP_STATERENDER, {{D3DRENDERSTATE_FOGENABLE, 1},
                               {D3DRENDERSTATE_FOGCOLOR, 0xC26130u},
                               {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE}});
  g.Exit();
  // The bytes fix the layout: one light state instruction first, then a single render state
  // instruction holding all three states.
  EXPECT_EQ(Instructions(runs[0]), g.bytes);
  EXPECT_EQ(r.device->RenderState(D3DRENDERSTATE_FOGCOLOR), 0xC26130u);

  SetFogColourRange(r, dc(), 201, 400, 800);  // same colour: only the range
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_EQ(RendererView.fogStart, 400.0f);
  SetTint(r, dc(), 128, 8);
  SetFogColourRange(r, dc(), 201, 400, 800);
  SetFogColourRange(r, dc(), 201, 400, 800);
  EXPECT_EQ(runs.size(), 3u);  // every call while tinted
  // Colour 201 mixed a quarter of the way to grey 117: 194 - 19, 97 + 5 and 48 + 17 give (175,
  // 102, 65), or 0xAF6641.
  EXPECT_EQ(r.fogColourValue, static_cast<std::uint32_t>(r.tintedPalette[201][0]) << 16 |
                                  static_cast<std::uint32_t>(r.tintedPalette[201][1]) << 8 | r.tintedPalette[201][2]);
  // With the tint at level 0 the device still holds the tinted fog colour, so the first call must
  // send it again although the index is unchanged. The second call sends nothing.
  SetTint(r, dc(), 128, 0);
  SetFogColourRange(r, dc(), 201, 400, 800);  // once more after the tint, with the plain colour
  SetFogColourRange(r, dc(), 201, 400, 800);
  EXPECT_EQ(runs.size(), 4u);
  EXPECT_EQ(r.fogColourValue, 0xC26130u);

  // The upload resets the remembered fog colour, so index 201 goes out once more even though it
  // was the last one sent.
  UploadPalette3D(r, dc(), Ramp());
  SetFogColourRange(r, dc(), 201, 400, 800);
  EXPECT_EQ(runs.size(), 5u);

  // A device without vertex fog turns fog off.
  r.currentDevice.fogVertex = 0;
  // Colour 15 differs from the 201 sent last, which is what makes this call send its states.
  SetFogColourRange(r, dc(), 15, 400, 800);
  ASSERT_EQ(runs.size(), 6u);
  // Without vertex fog there is no light state instruction, and the fog colour is a fixed 0xFF0000
  // that does not depend on colour 15.
  Golden off;
  off.States(D3DOP_STATERENDER, {{D3DRENDERSTATE_FOGENABLE, 0},
                                 {D3DRENDERSTATE_FOGCOLOR, 0xFF0000},
                                 {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR},
                                 {D3DRENDERSTATE_FOGTABLESTART, 1},
                                 {D3DRENDERSTATE_FOGTABLEEND, 0},
                                 {D3DRENDERSTATE_FOGTABLEDENSITY, 0}});
  off.Exit();
  EXPECT_EQ(Instructions(runs[5]), off.bytes);
}

TEST_F(RendererPaletteTest, TheHardwareModuleForwardsPaletteTintAndFogCalls) {
  Renderer3D& r = Open16();
  UploadPalette3D(r, dc(), Ramp());
  // The level of 99 comes out as 31, so the forwarded call goes through the same clamp as SetTint.
  SetFogColour(*screen, 201, 99);
  EXPECT_EQ(r.tintLevel, 31);
  SetFogColour(*screen, 201, 0);
  // 1003 is choice 3 with the mix turned on, as in the landscape palette test.
  SetFogLevel(*screen, 1003);
  EXPECT_EQ(r.landPaletteChoice, 3);
  EXPECT_EQ(r.landMix, 1);
  SetRenderGlobalFlag(*screen, 90);
  EXPECT_EQ(NearFogByte, 90);
  SetFlatColour(*screen, 223, 1000, 2000);
  EXPECT_EQ(r.fogColour, 223);
  EXPECT_EQ(r.fogEnd, 2000);
}

}  // namespace
