// The hardware library module: its binding, the present by buffering mode,
// the calls on the visible surface and the hardware rectangle fill.
#include <cstring>
#include <string>

#include "hardware/displayfixture.h"

namespace {

// Checks the present, the pixel and rectangle calls on the visible surface and the renderer
// forwarders against the headless display. Tests that need a screen call Open, which starts in a
// 640 x 480 x 8 mode without a renderer, and read results back through surface locks, window
// addresses or the last presented frame. A test that wants a renderer registers hooks whose create
// function returns a made-up address, and then sets a 16-bit mode. DisplayFixture empties the
// hooks before a test starts, so a registration does not leak into the next one.
class HardpubTest : public DisplayFixture {};

TEST_F(HardpubTest, OnlyTheLinkedModuleBindsAndItsMarkersStand) {
  EXPECT_STREQ(HardpubIdentity(), "TOVAKLIBC:hardware\\hardpubOct 02 1997");
  EXPECT_STREQ(HardpubModule.head, "TOVAKLIBHEADCODE");
  EXPECT_STREQ(HardpubModule.real, "TOVAKLIBREALCODE");
  EXPECT_FALSE(LoadHardwareLibrary(0x6610));
  EXPECT_TRUE(LoadHardwareLibrary(LINKED_HARDWARE_MODULE));
  EXPECT_EQ(Hardware().present, &HwPresent);
  EXPECT_EQ(Hardware().setupScreen, &HwSetupScreen);
}

TEST_F(HardpubTest, BankSwitchedDriverBlitsAWholeSystemMemoryFrameEachPresent) {
  dd::headless::Driver banked = dd::headless::StandardPrimary();
  banked.caps |= dd::DDCAPS_BANKSWITCHED;
  // The driver list has to be in place before Open, because Open runs InitDirectDraw and
  // InitScreenMode, and the buffering mode asserted below depends on this driver's bank-switched
  // bit.
  dd::headless::SetDrivers({banked});
  ScreenRecord& s = Open();
  ASSERT_EQ(s.bufferingMode, BufferBlit);
  dd::DDSCAPS caps{};
  s.display.back->GetCaps(&caps);
  EXPECT_NE(caps.dwCaps & dd::DDSCAPS_SYSTEMMEMORY, 0u);

  // Kept for the comparison after the next lock: with a flip chain the drawing address moves
  // there, while this system-memory surface has to keep it.
  std::uint8_t* drawing = s.origin;
  s.origin[0] = 4;
  // Byte 307199 is the last of the frame; marking both ends shows up a present that copies only
  // part of it.
  s.origin[640 * 480 - 1] = 5;
  const int before = dd::headless::FramePresents();
  HwPresent(s);
  EXPECT_EQ(dd::headless::FramePresents(), before + 1);
  const auto& shown = dd::headless::LastPresented();
  EXPECT_EQ(shown.pixels.front(), 4);
  EXPECT_EQ(shown.pixels.back(), 5);
  // The drawing surface stays where it was.
  LockScreenSurface(s, true);
  UnlockScreenSurface(s);
  EXPECT_EQ(s.origin, drawing);
}

TEST_F(HardpubTest, FlipPresentMovesTheDrawingAddressAndEveryWindowWithIt) {
  ScreenRecord& s = Open();
  WindowNode w;
  MakeWindow(w, s, {4000, 8000, 2000, 4000}, 1);
  std::uint8_t* first = s.origin;
  HwPresent(s);
  // The new address arrives with this bracket and not with the present: after the second present
  // below, a bracket with levels 1 and 3 leaves the old address standing.
  LockFrameSurface(s, true, 0, 0);
  UnlockFrameSurface(s, 0, 0);
  EXPECT_NE(s.origin, first);
  // A window's origin is the address of the screen's first byte, not of its own corner, since its
  // x and y are screen coordinates; a stale copy would keep it drawing into the earlier surface.
  EXPECT_EQ(w.origin, s.origin);
  // Brackets of other levels lock nothing.
  std::uint8_t* second = s.origin;
  HwPresent(s);
  LockFrameSurface(s, true, 1, 3);
  EXPECT_EQ(s.origin, second);
}

TEST_F(HardpubTest, PlotPixelWritesTheVisibleSurfaceAndReturnsWhatWasThere) {
  ScreenRecord& s = Open();
  os::headless::AdvanceTime(dd::kRefreshMillis);
  EXPECT_EQ(HwPlotPixel(s, 10, 5, 0x33), 0u);
  EXPECT_EQ(HwPlotPixel(s, 10, 5, 0x44), 0x33u);
  // Shown without a present once the refresh interval has passed.
  os::headless::AdvanceTime(dd::kRefreshMillis);
  EXPECT_EQ(HwPlotPixel(s, 640, 0, 1), 0u);  // past the surface: not written
  EXPECT_EQ(dd::headless::LastPresented().pixels[5 * 640 + 10], 0x44);
  EXPECT_EQ(Hardware().plotPixel(s, 10, 5, 0x55), 0x44u);

  // Two bytes a pixel with a flip chain: the value goes into bits 8 to 15.
  SetDisplayMode(s, {800, 16, -1});
  EXPECT_EQ(HwPlotPixel(s, 3, 2, 0xAB), 0u);
  dd::DDSURFACEDESC d;
  d.dwSize = sizeof d;
  s.display.primary->Lock(nullptr, &d, dd::DDLOCK_WAIT, nullptr);
  std::uint16_t v;
  // Pixel (3, 2) lies two rows down and 3 * 2 = 6 bytes in; the row length comes from the lock,
  // since it may exceed 800 * 2.
  std::memcpy(&v, static_cast<std::uint8_t*>(d.lpSurface) + 2 * d.lPitch + 6, 2);
  s.display.primary->Unlock(nullptr);
  EXPECT_EQ(v, 0xAB00);
}

TEST_F(HardpubTest, CopyRectBringsTheVisiblePictureBackWithinTheSurfaces) {
  ScreenRecord& s = Open();
  dd::DDSURFACEDESC front;
  front.dwSize = sizeof front;
  s.display.primary->Lock(nullptr, &front, dd::DDLOCK_WAIT, nullptr);
  // Only the visible surface receives 9, so a 9 found in the drawing surface must have come from
  // the copy.
  std::memset(front.lpSurface, 9, 640 * 480);
  s.display.primary->Unlock(nullptr);

  // Row 2, column 8 with size 5 x 3 covers rows 2 to 4 and columns 8 to 12, so column 7 and row 5
  // must stay 0.
  EXPECT_TRUE(HwCopyRect(s, s.origin + 2 * 640 + 8, 5, 3));
  for (int row : {2, 4}) {
    EXPECT_EQ(s.origin[row * 640 + 8], 9) << row;
    EXPECT_EQ(s.origin[row * 640 + 12], 9) << row;
    EXPECT_EQ(s.origin[row * 640 + 7], 0) << row;
  }
  EXPECT_EQ(s.origin[5 * 640 + 8], 0);
  // At the very end of the surface the whole-word copy stops at its edge.
  EXPECT_TRUE(HwCopyRect(s, s.origin + 479 * 640 + 636, 4, 1));
  // Offset 479 * 640 + 636 plus 4 bytes is 307200, the size of the surface, so this is its last
  // byte.
  EXPECT_EQ(s.origin[479 * 640 + 639], 9);
}

TEST_F(HardpubTest, FillRectHwFillsTheSixteenBitSurfaceOnlyWithARenderer) {
  ScreenRecord& s = Open();
  WindowNode w;
  MakeWindow(w, s, {4000, 8000, 2000, 4000}, 1);
  EXPECT_FALSE(FillRectHw(s, w, w.x, w.y, 4, 4));

  Renderer3DHooks hooks;
  hooks.create = [](DisplayContext&) { return reinterpret_cast<Renderer3D*>(0x1000); };
  // Must precede the mode change, which makes the renderer through create; 0x1000 is no object, so
  // nothing may read through it.
  SetRenderer3DHooks(hooks);
  SetDisplayMode(s, {800, 16, -1});
  std::uint8_t rgb[768] = {};
  rgb[5 * 3] = 255;  // colour 5 is red
  SetPalette(s, rgb, 768);
  HwUploadPalette(s);
  w.colour = 5;
  ASSERT_TRUE(FillRectHw(s, w, w.x - 2, w.y, 4, 1));
  auto pixel = [&](int x) {
    std::uint16_t v;
    std::memcpy(&v, PixelOf(w, x, w.y), 2);
    return v;
  };
  // Full red in 5:6:5 is 31 << 11 = 0xF800. The rectangle runs from w.x - 2 for 4 pixels, so
  // clipping at the left edge leaves w.x and w.x + 1.
  EXPECT_EQ(pixel(w.x), 0xF800);
  EXPECT_EQ(pixel(w.x + 1), 0xF800);
  EXPECT_EQ(pixel(w.x - 1), 0);
  EXPECT_TRUE(FillRectHw(s, w, w.right + 1, w.y, 4, 1));  // wholly outside: nothing, but done
  EXPECT_EQ(pixel(w.right + 1), 0);
}

// Without a renderer every forwarder has its fixed answer; a 16-bit mode with
// a renderer that registers only some operations answers the same for the rest.
void ExpectAnswersWithoutRenderer(ScreenRecord& s, WindowNode& w) {
  const PolygonObject* polygon = reinterpret_cast<const PolygonObject*>(&w);  // never read
  EXPECT_FALSE(DrawPolygonHw(s, *polygon));
  const PolyVertex* none[2] = {nullptr, nullptr};
  EXPECT_FALSE(SubmitShapePolygon(s, ShapePrimitive{none, 3}));
  EXPECT_FALSE(SubmitShapePrimitive(s, ShapePrimitive{none, 3}));
  EXPECT_FALSE(SetViewDepth(s, 0x60000, 0x4000));
  for (std::uint8_t v : {0, 1, 7, 255}) {
    EXPECT_EQ(SetRenderOption(s, v), v);
    EXPECT_EQ(SetRenderMode(s, v), v);
    EXPECT_EQ(SetBatchMode(s, v), v);
  }
  // x also serves below as the output of the projection calls, so its odd value shows a write by
  // them as well as by RendererEyePosition.
  std::int32_t x = 123456, z = -98765;
  RendererEyePosition(s, &x, &z);
  EXPECT_EQ(x, 123456);
  EXPECT_EQ(z, -98765);
  // The rest do nothing, and touch none of what they are handed.
  auto* point = reinterpret_cast<ProjectedPoint*>(&x);
  HwProjectPoint(s, 100, 100, *point);
  ProjectPoint(s, 100, 100, *point);
  EXPECT_EQ(x, 123456);
  const std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  SetRenderFlag(s, 1);
  InitRenderStates(s);
  DrawSight(s, 1.0f, 1.0f, 4);
  SetFogLevel(s, 1002);
  SetRenderGlobalFlag(s, 255);
  SetFogColour(s, 5, 31);
  SetProjection(s, w);
  SetRenderBytes(s, bytes);
  ForceTextureUpload(s);
  UploadLandTextures(s, x, z);
  DrawLandPolygons(s, 2, 2, 2, reinterpret_cast<const LandVertex*>(bytes));
  SetFlatColour(s, 223, 100, 200);
  HwBeginScene(s);
  HwSetBackground(s, 1);
  ClearBackground(s, 0);
  HwEndScene(s);
  EXPECT_FALSE(HasRenderer(s));
}

TEST_F(HardpubTest, ForwardersAnswerForAMissingRenderer) {
  ScreenRecord& s = Open();
  WindowNode w;
  MakeWindow(w, s, {4000, 8000, 2000, 4000}, 1);
  ExpectAnswersWithoutRenderer(s, w);
  EXPECT_EQ(dd::headless::FramePresents(), 0);
}

namespace calls {
// At namespace scope because the hooks are lambdas without captures and can reach only static
// objects.
std::string log;
Renderer3D* const fake = reinterpret_cast<Renderer3D*>(0x1000);
}  // namespace calls

TEST_F(HardpubTest, ForwardersReachTheRendererWithTheirArguments) {
  using calls::log;
  log.clear();
  Renderer3DHooks hooks;
  hooks.create = [](DisplayContext&) { return calls::fake; };
  hooks.setRenderOption = [](Renderer3D& r, DisplayContext&, std::uint8_t v) -> std::uint8_t {
    log += &r == calls::fake ? "option " : "wrong renderer ";
    // Differs from the echo given without a renderer, so 4 coming back as 5 proves that the hook
    // ran.
    return static_cast<std::uint8_t>(v + 1);
  };
  hooks.setRenderMode = [](Renderer3D&, DisplayContext&, std::uint8_t v) -> std::uint8_t {
    return static_cast<std::uint8_t>(v ^ 1);
  };
  hooks.drawPolygon = [](Renderer3D&, DisplayContext&, const PolygonObject&) { return true; };
  hooks.setViewDepth = [](Renderer3D&, DisplayContext&, std::int32_t d, std::uint16_t v) {
    log += "depth " + std::to_string(d) + " " + std::to_string(v) + " ";
    return true;
  };
  hooks.rendererEyePosition = [](Renderer3D&, DisplayContext&, std::int32_t* x, std::int32_t* z) {
    *x = 7;
    *z = 8;
  };
  hooks.setFlatColour = [](Renderer3D&, DisplayContext&, std::uint8_t c, std::int32_t a, std::int32_t b) {
    log += "flat " + std::to_string(c) + " " + std::to_string(a) + " " + std::to_string(b) + " ";
  };
  hooks.beginScene = [](Renderer3D&, DisplayContext&) { log += "begin "; };
  hooks.clearBackground = [](Renderer3D&, DisplayContext&, std::uint8_t f) {
    log += "clear " + std::to_string(f) + " ";
  };
  SetRenderer3DHooks(hooks);
  ScreenRecord& s = Open();
  WindowNode w;
  MakeWindow(w, s, {4000, 8000, 2000, 4000}, 1);
  // The 8-bit start mode has no renderer.
  ExpectAnswersWithoutRenderer(s, w);
  EXPECT_EQ(log, "");

  SetDisplayMode(s, {800, 16, -1});
  ASSERT_TRUE(HasRenderer(s));
  EXPECT_EQ(SetRenderOption(s, 4), 5);
  EXPECT_EQ(SetRenderMode(s, 1), 0);
  EXPECT_EQ(SetBatchMode(s, 1), 1);  // not registered: as without a renderer
  EXPECT_TRUE(DrawPolygonHw(s, *reinterpret_cast<const PolygonObject*>(&w)));
  EXPECT_TRUE(SetViewDepth(s, 0x60000, 0x4000));
  std::int32_t x = 1, z = 2;
  RendererEyePosition(s, &x, &z);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(z, 8);
  SetFlatColour(s, 15, -8, 800);
  HwBeginScene(s);
  ClearBackground(s, 1);
  HwEndScene(s);  // not registered
  // 0x60000 is 393216 and 0x4000 is 16384. The mode, polygon and eye hooks write nothing to the
  // log, so option is followed directly by depth, and the order is that of the calls.
  EXPECT_EQ(log, "option depth 393216 16384 flat 15 -8 800 begin clear 1 ");
  const PolyVertex* none[1] = {nullptr};
  EXPECT_FALSE(SubmitShapePrimitive(s, ShapePrimitive{none, 3}));
}

}  // namespace
