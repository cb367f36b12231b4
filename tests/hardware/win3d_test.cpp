// The 3-D renderer on the headless display: its life with the 16-bit modes,
// the bytes of its execute buffers, the texture cache and a drawn scene.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "displayfixture.h"
#include "hardware/win3d.h"

namespace {

using namespace d3d;

// Checks the 3-D renderer by its execute buffers, its texture cache and the pixels it leaves in
// the back surface. Open16 opens the display, sets 640 x 480 x 16 so that the mode change creates
// the renderer, and loads a known palette. Buffer tests then install Capture as the observer,
// which stores executed buffers in the shared captured list, and compare them byte for byte with a
// Golden assembled by hand. The list outlives a single test, so SetUp empties it, and a test that
// compares a second flush clears it again first.
struct Captured {
  std::vector<std::uint8_t> bytes;
  D3DEXECUTEDATA data;
};
std::vector<Captured> captured;

// Copies the bytes and the data record during the call, so the later checks do not depend on what
// the renderer does with its buffer afterwards.
void Capture(const std::uint8_t* bytes, std::size_t length, const D3DEXECUTEDATA& data) {
  captured.push_back({std::vector<std::uint8_t>(bytes, bytes + length), data});
}

// The bytes a buffer should hold, written instruction by instruction.
struct Golden {
  std::vector<std::uint8_t> bytes;
  // Appends the object exactly as it lies in memory, so the structures passed here must have the
  // layout that the execute buffer uses.
  void Raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  // Writes the 4-byte instruction header: opcode, size of one record, number of records. The
  // caller appends the records; a count of 0 stands alone, as for the exit and the pad.
  void Op(BYTE op, BYTE size, WORD count) {
    const D3DINSTRUCTION in{op, size, count};
    Raw(&in, sizeof in);
  }
  void States(std::initializer_list<D3DSTATE> states) {
    Op(D3DOP_STATERENDER, 8, static_cast<WORD>(states.size()));
    for (const D3DSTATE& s : states) Raw(&s, sizeof s);
  }
  // The vertices are already in screen space, so they are copied without a transform, and start
  // serves as both source and destination index.
  void Process(WORD start, DWORD count) {
    Op(D3DOP_PROCESSVERTICES, 16, 1);
    const D3DPROCESSVERTICES pv{D3DPROCESSVERTICES_COPY, start, start, count, 0};
    Raw(&pv, sizeof pv);
  }
  // The three indices count from the start of the whole buffer, not of the run: the second run's
  // triangle is 6, 7, 8.
  void Triangles(std::initializer_list<D3DTRIANGLE> t) {
    Op(D3DOP_TRIANGLE, 8, static_cast<WORD>(t.size()));
    for (const D3DTRIANGLE& x : t) Raw(&x, sizeof x);
  }
};

class Renderer3DTest : public DisplayFixture {
 protected:
  void SetUp() override {
    // The base set-up goes first because it empties the renderer hooks, which would undo a
    // registration made earlier.
    DisplayFixture::SetUp();
    captured.clear();
    SetExecuteObserver(nullptr);
    SetLandTextureHooks({});
    RegisterRenderer3D();
  }
  void TearDown() override {
    // Taken off before the base class closes the display, so that buffers run during the closing
    // do not reach Capture.
    SetExecuteObserver(nullptr);
    SetLandTextureHooks({});
    DisplayFixture::TearDown();
  }

  // The screen in 640 x 480 x 16 with its renderer, a grey-ramp texture palette.
  Renderer3D& Open16() {
    ScreenRecord& s = Open();
    SetDisplayMode(s, {640, 16, -1});
    EXPECT_NE(s.display.renderer, nullptr);
    Renderer3D& r = *s.display.renderer;
    dd::PALETTEENTRY entries[256];
    // Red and green both equal the index and blue stays 0, so entry 40 is (40, 40, 0).
    for (int i = 0; i < 256; ++i) entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0, 0};
    std::memcpy(r.palette, entries, sizeof entries);
    SetTexturePalette(r, s.display, entries);
    return r;
  }
  DisplayContext& dc() { return screen->display; }

  // An image of 2^w x 2^h texels, each texel given by `texel(x, y)`.
  template <typename F>
  static std::vector<std::uint8_t> Image(int logW, int logH, F texel) {
    std::vector<std::uint8_t> image(1 + (std::size_t{1} << logW) * (std::size_t{1} << logH));
    // The first byte packs the two logarithms, so each must fit in 4 bits: an 8 x 8 image starts
    // with 0x33 and is 65 bytes long. Texel (x, y) follows at 1 + (y << logW) + x.
    image[0] = static_cast<std::uint8_t>(logW << 4 | logH);
    for (int y = 0; y < (1 << logH); ++y)
      for (int x = 0; x < (1 << logW); ++x) image[1 + (static_cast<std::size_t>(y) << logW) + x] = texel(x, y);
    return image;
  }

  static std::vector<D3DTLVERTEX> Fan(int n, float x0) {
    // The points lie one pixel apart on row 10, so the fan has no area. That is enough for
    // comparing buffers, and a different x0 tells the polygons apart.
    std::vector<D3DTLVERTEX> v;
    for (int i = 0; i < n; ++i) v.push_back({x0 + static_cast<float>(i), 10, 0.5f, 1, 0xFF000000u, ~0u, 0, 0});
    return v;
  }

  std::uint16_t BackPixel(int x, int y) {
    dd::DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(dc().back->Lock(nullptr, &d, dd::DDLOCK_WAIT, nullptr), dd::DD_OK);
    std::uint16_t v;
    // Rows are lPitch bytes apart, which may be more than 2 * 640, and the address holds only
    // until Unlock.
    std::memcpy(&v, static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, 2);
    dc().back->Unlock(nullptr);
    return v;
  }
};

TEST_F(Renderer3DTest, ExistsExactlyWhileASixteenBitModeIsSet) {
  ScreenRecord& s = Open();
  EXPECT_EQ(s.display.renderer, nullptr);  // 640 x 480 x 8
  SetDisplayMode(s, {800, 16, -1});
  ASSERT_NE(s.display.renderer, nullptr);
  const Renderer3D& r = *s.display.renderer;
  EXPECT_NE(r.device, nullptr);
  EXPECT_EQ(r.devices[r.chosenDevice].hardware, 1);
  EXPECT_TRUE(FormatPalettized(r));  // preferred over 1:5:5:5 on an unrestricted device
  EXPECT_EQ(r.vertexAlpha, 0);
  EXPECT_EQ(r.depthMode, 1);
  EXPECT_EQ(r.batchMode, 0);
  EXPECT_EQ(r.RestrictedDevice, 0);
  EXPECT_GE(r.textureBudget, 0x80000u);
  EXPECT_FALSE(r.device->InScene());  // the initial states ran in a scene of their own
  EXPECT_EQ(r.device->RenderState(D3DRENDERSTATE_TEXTUREMAPBLEND), D3DTBLEND_DECALALPHA);
  // The low word is the repeat factor 16 and the high word a pattern of sixteen set bits, which is
  // a solid line.
  EXPECT_EQ(r.device->RenderState(D3DRENDERSTATE_LINEPATTERN), 16u | 0xFFFFu << 16);
  // From here on the record has no renderer, so r must not be read again.
  SetDisplayMode(s, {640, 8, -1});
  EXPECT_EQ(s.display.renderer, nullptr);
}

TEST_F(Renderer3DTest, LandscapeCostComesOffTheBudgetEvenWhenAboveTheReserve) {
  static std::uint32_t before, reserve;
  LandTextureHooks hooks;
  hooks.create = [](Renderer3D& r, DisplayContext&, std::uint32_t res) {
    before = r.textureBudget;
    reserve = res;
    return res + 0x10000;  // more than the reserve
  };
  // Set before Open16, because create runs while the mode change builds the renderer. With a
  // budget of 0x200000 the reserve is 0x100000, the cost 0x110000, and 0xF0000 remains.
  SetLandTextureHooks(hooks);
  Renderer3D& r = Open16();
  // Also keeps the unsigned subtraction below from wrapping: half of such a budget is larger than
  // the extra 0x10000.
  ASSERT_GT(before, 0x100000u);
  EXPECT_EQ(reserve, before / 2);
  EXPECT_EQ(r.textureBudget, before - reserve - 0x10000);
}

TEST_F(Renderer3DTest, WithoutAHardwareDeviceTheFirstSceneIsFatal) {
  Open16();
  auto r = std::make_unique<Renderer3D>();
  Create3DRenderer(r.get(), dc());
  // Create3DRenderer has filled the device list by now, and Init3DRenderer chooses from it, so the
  // flags must be cleared between the two calls.
  for (int i = 0; i < r->deviceCount; ++i) r->devices[i].hardware = 0;
  EXPECT_FALSE(Init3DRenderer(*r, dc()));
  EXPECT_EQ(r->device, nullptr);
  EXPECT_EQ(FatalText([&] { BeginScene3D(*r, dc()); }), "3D Hardware acceleration is not enabled");
  // This second renderer belongs to the test and not to the display record, so the test has to
  // destroy it itself.
  Destroy3DRenderer(*r);
}

TEST_F(Renderer3DTest, FlushSplitsRunsOnATextureChangeAndPadsTriangleData) {
  Renderer3D& r = Open16();
  const auto a = Image(3, 3, [](int x, int y) { return static_cast<std::uint8_t>(x + y + 1); });
  const auto b = Image(3, 3, [](int, int) { return std::uint8_t{7}; });
  TextureCacheEntry* ta = LoadTexture(r, 5, a.data(), dc());
  TextureCacheEntry* tb = LoadTexture(r, 6, b.data(), dc());
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(tb, nullptr);
  ASSERT_NE(ta->handle, tb->handle);
  const auto v1 = Fan(3, 0), v2 = Fan(3, 10), v3 = Fan(3, 20);
  AddFan(r.wrapBatch, v1.data(), 3, KIND_WRAP, 5, a.data(), ta, 40, 36);
  AddFan(r.wrapBatch, v2.data(), 3, KIND_WRAP, 5, a.data(), ta, 40, 36);
  AddFan(r.wrapBatch, v3.data(), 3, KIND_WRAP, 6, b.data(), tb, 40, 36);
  // Marked by hand, so that the check after the flush can see the marks being cleared.
  ta->flags = tb->flags = TEXTURE_IN_USE;
  SetExecuteObserver(&Capture);
  FlushBatch(r, r.wrapBatch, dc());
  ASSERT_EQ(captured.size(), 1u);

  Golden g;
  g.Raw(r.wrapBatch.vertices, 0);
  std::vector<D3DTLVERTEX> all;
  for (const auto* v : {&v1, &v2, &v3}) all.insert(all.end(), v->begin(), v->end());
  g.Raw(all.data(), all.size() * sizeof(D3DTLVERTEX));
  g.States({{D3DRENDERSTATE_TEXTUREHANDLE, ta->handle},
            {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP},
            {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE}});  // the first block leaves out blend 0
  g.States({{D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_MIPLINEAR}, {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR}});
  g.Process(0, 6);  // the first run: both polygons of image 5
  // The instructions so far take 28 + 20 + 20 bytes, and this one's header brings its data to
  // offset 72, a multiple of 8, so no pad is needed.
  g.Triangles({{0, 1, 2, 0}, {3, 4, 5, 0}});
  g.States({{D3DRENDERSTATE_TEXTUREHANDLE, tb->handle},
            {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP},
            {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
            {D3DRENDERSTATE_BLENDENABLE, 0}});
  g.States({{D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_MIPLINEAR}, {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR}});
  g.Process(6, 3);
  g.Triangles({{6, 7, 8, 0}});
  g.States({{D3DRENDERSTATE_BLENDENABLE, 0},
            {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_MIPLINEAR},
            {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR}});
  g.Op(D3DOP_EXIT, 0, 0);
  EXPECT_EQ(captured[0].bytes, g.bytes);
  const D3DEXECUTEDATA& d = captured[0].data;
  // Nine vertices of 32 bytes take 288 bytes; the instructions begin right behind them and fill
  // the rest of the buffer.
  EXPECT_EQ(std::vector<DWORD>({d.dwSize, d.dwVertexOffset, d.dwVertexCount, d.dwInstructionOffset,
                                d.dwInstructionLength, d.dsStatus.dwFlags, d.dsStatus.dwStatus}),
            std::vector<DWORD>({48, 0, 9, 288, static_cast<DWORD>(g.bytes.size() - 288), 3, 0x1FFFFFF}));
  // The extent starts inside out, its minimum at the far corner and its maximum at 0, so that
  // drawing can only widen it.
  EXPECT_EQ(std::vector<std::int32_t>({d.dsStatus.drExtent.x1, d.dsStatus.drExtent.y1, d.dsStatus.drExtent.x2}),
            std::vector<std::int32_t>({640, 480, 0}));
  EXPECT_EQ(r.wrapBatch.sizeEstimate, 0u);
  EXPECT_EQ(ta->flags, 0);  // a textured flush clears the marks

  // A flat triangle: the triangle data would start 4 bytes off, so an empty
  // TRIANGLE goes first; the flat flush leaves the marks alone.
  ta->flags = TEXTURE_IN_USE;
  captured.clear();
  AddFan(r.flatBatch, v1.data(), 3, KIND_FLAT, 0x1C, nullptr, nullptr, 80, 40);
  FlushBatch(r, r.flatBatch, dc());
  ASSERT_EQ(captured.size(), 1u);
  Golden f;
  f.Raw(v1.data(), 3 * sizeof(D3DTLVERTEX));
  f.States({{D3DRENDERSTATE_TEXTUREHANDLE, 0}, {D3DRENDERSTATE_BLENDENABLE, 0}});
  f.Process(0, 3);
  // States and vertex processing take 20 bytes each, so with one 4-byte header the data would
  // start at 44; the empty instruction moves it to 48.
  f.Op(D3DOP_TRIANGLE, 8, 0);  // the pad
  f.Triangles({{0, 1, 2, 0}});
  f.States({{D3DRENDERSTATE_BLENDENABLE, 0},
            {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_MIPLINEAR},
            {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR}});
  f.Op(D3DOP_EXIT, 0, 0);
  EXPECT_EQ(captured[0].bytes, f.bytes);
  EXPECT_EQ(ta->flags, TEXTURE_IN_USE);
}

TEST_F(Renderer3DTest, ATexturedBatchOfTrianglesIsFullAtTheThreeHundredAndSixteenth) {
  Renderer3D& r = Open16();
  const auto v = Fan(3, 0);
  for (int i = 1; i <= 316; ++i) {
    // True comes back with the fan already stored, as the counts below show, so it asks the caller
    // to flush and not to add the fan again. One triangle adds 3 * 40 + 36 = 156 to the estimate.
    const bool full = AddFan(r.wrapBatch, v.data(), 3, KIND_WRAP, 1, nullptr, nullptr, 40, 36);
    ASSERT_EQ(full, i == 316) << i;
  }
  EXPECT_EQ(r.wrapBatch.sizeEstimate, 316u * 156u);
  EXPECT_EQ(r.wrapBatch.triangles[315].index1, 315u * 3u);
}

TEST_F(Renderer3DTest, DepthSwitchFlushesAndSendsZStatesOnlyOnAChangeAndNeverWhenRestricted) {
  Renderer3D& r = Open16();
  SetExecuteObserver(&Capture);
  EXPECT_EQ(SwitchDepthMode(r, dc(), 1), 1);
  EXPECT_TRUE(captured.empty());
  const auto v = Fan(3, 0);
  AddFan(r.flatBatch, v.data(), 3, KIND_FLAT, 3, nullptr, nullptr, 80, 40);
  // The answer is the previous mode. The waiting polygon was added under depth mode 1, so it has
  // to run before the states that turn depth off.
  EXPECT_EQ(SwitchDepthMode(r, dc(), 0), 1);
  ASSERT_EQ(captured.size(), 2u);  // the flat batch, then the states
  Golden g;
  g.States({{D3DRENDERSTATE_BLENDENABLE, 0}, {D3DRENDERSTATE_ZENABLE, 0}, {D3DRENDERSTATE_ZWRITEENABLE, 0}});
  g.Op(D3DOP_EXIT, 0, 0);
  EXPECT_EQ(captured[1].bytes, g.bytes);
  EXPECT_EQ(r.device->RenderState(D3DRENDERSTATE_ZENABLE), 0u);
  captured.clear();
  // On a restricted device the new mode is still stored and the old one returned, but no states
  // are sent.
  r.RestrictedDevice = 1;
  EXPECT_EQ(SwitchDepthMode(r, dc(), 1), 0);
  EXPECT_TRUE(captured.empty());
  EXPECT_EQ(r.depthMode, 1);
}

TEST_F(Renderer3DTest, TextureCacheReusesEvictsAndRefusesWhileInUse) {
  Renderer3D& r = Open16();
  std::vector<std::vector<std::uint8_t>> images;
  for (int i = 0; i < 4; ++i) images.push_back(Image(3, 3, [i](int, int) { return static_cast<std::uint8_t>(i + 1); }));
  images.push_back(Image(2, 2, [](int, int) { return std::uint8_t{9}; }));  // 2 x 2 when loaded: costs 8
  r.textureBudget = 100;  // 4 x 4 texels of 2 bytes (batch mode 0 halves) cost 32
  TextureCacheEntry* e[3];
  for (int i = 0; i < 3; ++i) e[i] = LoadTexture(r, static_cast<std::int16_t>(10 + i), images[i].data(), dc());
  EXPECT_EQ(r.textureCount, 3);
  EXPECT_EQ(r.textureBudget, 4u);
  EXPECT_EQ(LoadTexture(r, 10, images[0].data(), dc()), e[0]);  // found again, now the newest
  EXPECT_EQ(r.newest, e[0]);
  // No budget left: the oldest free entry of the same size is reused (image 11's).
  TextureCacheEntry* reused = LoadTexture(r, 13, images[3].data(), dc());
  // Finding image 10 again made it the newest, which left image 11 as the oldest; without that
  // move e[0] would have been taken.
  EXPECT_EQ(reused, e[1]);
  EXPECT_EQ(reused->number, 13);
  EXPECT_EQ(r.textureCount, 3);
  // Everything marked: nothing can be reused or evicted until a flush.
  for (int i = 0; i < 3; ++i) r.textures[i].flags = TEXTURE_IN_USE;
  // The null result tells the caller to flush and ask again, and the refusal must not charge the
  // budget.
  EXPECT_EQ(LoadTexture(r, 14, images[4].data(), dc()), nullptr);
  EXPECT_EQ(r.textureBudget, 4u);
  ClearTextureMarks(r);  // what the caller's flush does before it asks again
  // No surface of its size: the last entry goes, and its bytes come back.
  TextureCacheEntry* evicted = LoadTexture(r, 14, images[4].data(), dc());
  EXPECT_EQ(evicted, &r.textures[2]);
  EXPECT_EQ(std::vector<int>({evicted->number, evicted->width, r.textureCount}), std::vector<int>({14, 2, 3}));
  EXPECT_EQ(r.textureBudget, 4u + 32u - 8u);
  // An image given only by address is found again only while its first texels stay.
  TextureCacheEntry* byAddress = LoadTexture(r, -1, images[0].data(), dc());
  ASSERT_NE(byAddress, nullptr);
  EXPECT_EQ(LoadTexture(r, -1, images[0].data(), dc()), byAddress);
  byAddress->flags = TEXTURE_IN_USE;  // so that only a hit could hand it back
  // Byte 1 is the first texel behind the size byte. Memory refilled at the same address has to
  // count as a new image, or the old picture would be drawn.
  images[0][1] = 99;
  TextureCacheEntry* changed = LoadTexture(r, -1, images[0].data(), dc());
  EXPECT_NE(changed, nullptr);
  EXPECT_NE(changed, byAddress);
}

TEST_F(Renderer3DTest, TexturesAreHalvedAndBandsSubstitutedByBatchMode) {
  Renderer3D& r = Open16();
  struct Case {
    std::uint8_t mode;
    int logW, logH;
    int width, height;
    float uScale;
  } cases[] = {
      {1, 9, 8, 256, 128, 512 * 65536.0f}, {0, 8, 8, 128, 128, 256 * 65536.0f}, {1, 8, 8, 256, 256, 256 * 65536.0f}};
  // A new number for each case, because a repeated one could be answered from the cache.
  std::int16_t number = 300;
  for (const Case& c : cases) {
    r.batchMode = c.mode;
    const auto image = Image(c.logW, c.logH, [](int x, int) { return static_cast<std::uint8_t>(x & 0x7F); });
    TextureCacheEntry* e = LoadTexture(r, number++, image.data(), dc());
    ASSERT_NE(e, nullptr);
    // The 512-wide image is halved even in batch mode 1, so fullResolution records the mode at
    // loading and not whether the size was kept.
    EXPECT_EQ(std::vector<int>({e->width, e->height, e->fullResolution}),
              std::vector<int>({c.width, c.height, c.mode}));
    // The scale follows the image's own width, not the loaded one: the 256-wide texture of the
    // first case still has 512 * 65536.
    EXPECT_EQ(e->uScale, c.uScale);
  }
  // Image 26 takes its band from the fifth substitute value: rows 192 to 255.
  const std::uint8_t subs[6] = {0, 0, 0, 0, 3, 0};
  SetSubstituteImages(r, subs);
  r.batchMode = 1;
  const auto tall =
      Image(6, 8, [](int x, int y) { return static_cast<std::uint8_t>(x == 0 ? y : (x == 1 ? 0 : 254)); });
  TextureCacheEntry* band = LoadTexture(r, 26, tall.data(), dc());
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(std::vector<int>({band->width, band->height}), std::vector<int>({64, 64}));
  dd::DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(band->surface->Lock(nullptr, &d, dd::DDLOCK_WAIT, nullptr), dd::DD_OK);
  const auto* t = static_cast<const std::uint8_t*>(d.lpSurface);
  // Band 3 starts at row 3 * 64 = 192, which column 0 shows. Texels 0 and 254 change places on
  // loading, so source 254 becomes 0, the value of the colour key.
  EXPECT_EQ(std::vector<int>({t[0], t[d.lPitch], t[1], t[2]}), std::vector<int>({192, 193, 254, 0}));
  band->surface->Unlock(nullptr);
  dd::DDCOLORKEY key{};
  EXPECT_EQ(band->surface->GetColorKey(dd::DDCKEY_SRCBLT, &key), dd::DD_OK);
  EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
  // The same number in batch mode 0 is another entry, loaded whole.
  r.batchMode = 0;
  TextureCacheEntry* whole = LoadTexture(r, 26, tall.data(), dc());
  EXPECT_NE(whole, band);
  // Batch mode 0 ignores the band and halves both sides of the 64 x 256 image.
  EXPECT_EQ(std::vector<int>({whole->width, whole->height}), std::vector<int>({32, 128}));
}

TEST_F(Renderer3DTest, ASceneClearsToTheBackgroundAndDrawsTheSightIntoTheBackSurface) {
  Renderer3D& r = Open16();
  r.palette[223] = {0, 0, 255, 0};
  r.palette[40] = {255, 255, 0, 0};
  // The last four values are the clamp rectangle, rows 60 to 420: the clear reaches row 100 but
  // not row 30.
  SetViewRect3D({320, 240, 320, 240, 0, 60, 640, 420});
  BeginScene3D(r, dc());
  ClearViewport3D(r, dc(), 0);
  ClearViewport3D(r, dc(), 1);
  DrawSight3D(r, dc(), 40);
  EndScene3D(r, dc());
  EXPECT_FALSE(r.device->InScene());
  // In 5:6:5 full blue is 31, and full red with full green is 31 << 11 | 63 << 5 = 0xFFE0.
  const std::uint16_t blue = 0x001F, yellow = 0xFFE0;
  EXPECT_EQ(BackPixel(10, 100), blue);
  EXPECT_EQ(BackPixel(10, 30), 0);             // above the clamp rectangle: untouched
  EXPECT_EQ(BackPixel(320, 240 - 8), yellow);  // the upward wedge
  EXPECT_EQ(BackPixel(320 + 8, 240), yellow);  // the right one
  // The diagonal between the two wedges keeps the background, so the sight is not a filled box.
  EXPECT_EQ(BackPixel(320 + 8, 240 - 8), blue);
}

}  // namespace
