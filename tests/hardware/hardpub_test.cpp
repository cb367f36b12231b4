// The hardware library module: its binding, the present by buffering mode,
// the calls on the visible surface and the hardware rectangle fill.
#include <cstring>

#include "hardware/displayfixture.h"

namespace {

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
  dd::headless::SetDrivers({banked});
  ScreenRecord& s = Open();
  ASSERT_EQ(s.bufferingMode, BufferBlit);
  dd::DDSCAPS caps{};
  s.display.back->GetCaps(&caps);
  EXPECT_NE(caps.dwCaps & dd::DDSCAPS_SYSTEMMEMORY, 0u);

  std::uint8_t* drawing = s.origin;
  s.origin[0] = 4;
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
  LockFrameSurface(s, true, 0, 0);
  UnlockFrameSurface(s, 0, 0);
  EXPECT_NE(s.origin, first);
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
  std::memcpy(&v, static_cast<std::uint8_t*>(d.lpSurface) + 2 * d.lPitch + 6, 2);
  s.display.primary->Unlock(nullptr);
  EXPECT_EQ(v, 0xAB00);
}

TEST_F(HardpubTest, CopyRectBringsTheVisiblePictureBackWithinTheSurfaces) {
  ScreenRecord& s = Open();
  dd::DDSURFACEDESC front;
  front.dwSize = sizeof front;
  s.display.primary->Lock(nullptr, &front, dd::DDLOCK_WAIT, nullptr);
  std::memset(front.lpSurface, 9, 640 * 480);
  s.display.primary->Unlock(nullptr);

  EXPECT_TRUE(HwCopyRect(s, s.origin + 2 * 640 + 8, 5, 3));
  for (int row : {2, 4}) {
    EXPECT_EQ(s.origin[row * 640 + 8], 9) << row;
    EXPECT_EQ(s.origin[row * 640 + 12], 9) << row;
    EXPECT_EQ(s.origin[row * 640 + 7], 0) << row;
  }
  EXPECT_EQ(s.origin[5 * 640 + 8], 0);
  // At the very end of the surface the whole-word copy stops at its edge.
  EXPECT_TRUE(HwCopyRect(s, s.origin + 479 * 640 + 636, 4, 1));
  EXPECT_EQ(s.origin[479 * 640 + 639], 9);
}

TEST_F(HardpubTest, FillRectHwFillsTheSixteenBitSurfaceOnlyWithARenderer) {
  ScreenRecord& s = Open();
  WindowNode w;
  MakeWindow(w, s, {4000, 8000, 2000, 4000}, 1);
  EXPECT_FALSE(FillRectHw(s, w, w.x, w.y, 4, 4));

  Renderer3DHooks hooks;
  hooks.create = [](DisplayContext&) { return reinterpret_cast<Renderer3D*>(0x1000); };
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
  EXPECT_EQ(pixel(w.x), 0xF800);
  EXPECT_EQ(pixel(w.x + 1), 0xF800);
  EXPECT_EQ(pixel(w.x - 1), 0);
  EXPECT_TRUE(FillRectHw(s, w, w.right + 1, w.y, 4, 1));  // wholly outside: nothing, but done
  EXPECT_EQ(pixel(w.right + 1), 0);
}

}  // namespace
