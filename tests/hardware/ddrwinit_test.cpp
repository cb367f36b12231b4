// Display set-up: which modes are listed, what fits, the set-up of a mode,
// the memory frame buffer, mode switches and the minimise round trip.
#include <array>
#include <cstring>
#include <vector>

#include "general/settings.h"
#include "graphics/draw2d.h"
#include "hardware/displayfixture.h"

namespace {

using dd::headless::Driver;
using dd::headless::Mode;

// Starts from the headless standard primary and swaps in the given modes. With device false its
// 3-D devices shrink to one software entry whose colour model and caps are all 0, so the set-up
// finds no hardware device.
Driver Primary(std::vector<Mode> modes, bool device = true) {
  Driver d = dd::headless::StandardPrimary();
  d.modes = std::move(modes);
  if (!device) d.devices = {{"Software", "RGB", 0, 0, 0}};
  return d;
}

// The number goes into the GUID, the description and the name, so several cards in one test stay
// distinct: n = 2 gives Data1 0x102, "Card 2" and "card2". The memory is 8 MB unless a test needs
// a limit.
Driver Secondary(int n, std::vector<Mode> modes, std::uint32_t memory = 8u << 20) {
  Driver d;
  d.guid.Data1 = 0x100u + static_cast<std::uint32_t>(n);
  d.description = "Card " + std::to_string(n);
  d.name = "card" + std::to_string(n);
  d.caps = dd::DDCAPS_3D;
  d.videoMemory = memory;
  d.modes = std::move(modes);
  return d;
}

using Listed = std::vector<std::array<int, 4>>;  // width, height, bits, driver

// Flattens the screen's mode table, in its own order, so that a test compares contents, order and
// driver in one go. Driver -1 is the primary; 0 and up index the secondaries.
Listed ListOf(const ScreenRecord& s) {
  Listed out;
  for (int i = 0; i < s.display.modeCount; ++i) {
    const ScreenModeEntry& m = s.display.modes[i];
    out.push_back({m.width, m.height, m.bits, m.driver});
  }
  return out;
}

class DdrawInitTest : public DisplayFixture {};

// A width is listed when it divides the 25600 logical units: 25600 / 800 = 32 passes, while 25600
// / 1152 and 25600 / 960 leave a remainder. 1280 would divide (20), so 1280 x 1024 is there for
// the shape rule alone, 4:3 asking for 960 rows.
TEST_F(DdrawInitTest, OnlyWholeScaleFourByThreeModesOfEightOrSixteenBitsAreListed) {
  struct Case {
    const char* name;
    std::vector<Mode> offered;
    bool device;
    Listed listed;
  } cases[] = {
      {"1280 x 1024 is not 4:3", {{640, 480, 8, 60}, {1280, 1024, 8, 60}}, true, {{640, 480, 8, -1}}},
      {"1152 and 960 do not divide 25600",
       {{640, 480, 8, 60}, {1152, 864, 16, 60}, {960, 720, 8, 60}},
       true,
       {{640, 480, 8, -1}}},
      {"32 bits never", {{640, 480, 8, 60}, {800, 600, 32, 60}}, true, {{640, 480, 8, -1}}},
      {"refresh rates give one entry",
       {{640, 480, 8, 60}, {640, 480, 8, 72}, {800, 600, 16, 60}, {800, 600, 16, 85}},
       true,
       {{640, 480, 8, -1}, {800, 600, 16, -1}}},
      {"no 3-D device: 8 bits only",
       {{640, 480, 8, 60}, {800, 600, 16, 60}, {1024, 768, 8, 60}},
       false,
       {{640, 480, 8, -1}, {1024, 768, 8, -1}}},
      {"320 x 240 divides", {{320, 240, 8, 60}, {640, 480, 8, 60}}, true, {{320, 240, 8, -1}, {640, 480, 8, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The drivers go in before Open, because the mode list is built from them during the set-up.
    dd::headless::SetDrivers({Primary(c.offered, c.device)});
    ScreenRecord& s = Open();
    EXPECT_EQ(ListOf(s), c.listed);
    // The start mode is current.
    const ScreenModeEntry& m = s.display.modes[s.display.currentMode];
    // Width and depth are packed into one number, 6400008 for 640 x 8, so one comparison covers
    // both; a depth stays far below 10000 and cannot spill into the width.
    EXPECT_EQ(m.width * 10000 + m.bits, 640 * 10000 + 8);
  }
}

TEST_F(DdrawInitTest, SecondaryDriversComeFirstWithTheirMasksAndMemory) {
  dd::headless::SetDrivers({Primary({{640, 480, 8, 60}, {800, 600, 16, 60}}),
                            Secondary(0, {{640, 480, 8, 60}, {1024, 768, 16, 60}}, 6u << 20)});
  ScreenRecord& s = Open();
  EXPECT_EQ(ListOf(s), (Listed{{640, 480, 8, 0}, {1024, 768, 16, 0}, {640, 480, 8, -1}, {800, 600, 16, -1}}));
  const DriverList& list = *s.display.driverList;
  // The driver list counts the secondary cards; the primary is not an entry but the index -1.
  EXPECT_EQ(list.driverCount, 1);
  EXPECT_STREQ(list.drivers[0].description, "Card 0");
  EXPECT_EQ(list.drivers[0].videoMemory, 6u << 20);
  EXPECT_EQ(list.drivers[0].has3D, 1);
  const DriverMode& m = list.modes[1];
  // Bit count and shift of each channel, taken from the 16-bit masks: red has 5 bits from bit 11
  // (0xF800), green 6 from bit 5 (0x07E0), blue 5 from bit 0 (0x001F).
  EXPECT_EQ(std::vector<int>({m.redCount, m.redShift, m.greenCount, m.greenShift, m.blueCount, m.blueShift}),
            std::vector<int>({5, 11, 6, 5, 5, 0}));
  // An 8-bit mode is palettised and has no channel masks, so its counts stay 0.
  EXPECT_EQ(list.modes[0].redCount, 0);
  // The first 640 x 480 x 8 is the secondary's: its driver is the current one.
  EXPECT_EQ(s.display.currentMode, 0);
  // Mode and driver have to agree: the current mode is entry 0, which belongs to driver 0.
  EXPECT_EQ(list.currentDriver, 0);
}

// Both limits are tested to the byte. An 800 x 600 x 16 frame takes 960000 bytes, three take
// 2880000, and a further 2097152 make 4977152: card 0 has exactly that and fits, card 1 has one
// byte less and does not. The primary's limit, 5231104 with the desktop counted in, is higher.
TEST_F(DdrawInitTest, ModeFitsNeedsThreeBuffersAndTheReserve) {
  // The primary's memory counts the desktop's frame buffer too (1024 x 768 x 4).
  const std::uint32_t desktop = 768 * 1024 * 4;
  // With extra 0 the primary sits exactly on its limit, with extra 1 it is one byte short; the
  // answers for the two cards must not change with it.
  for (std::uint32_t extra : {0u, 1u}) {
    SCOPED_TRACE(extra);
    Driver primary = Primary({{640, 480, 8, 60}, {800, 600, 16, 60}});
    primary.videoMemory = 5231104 - desktop - extra;
    dd::headless::SetDrivers(
        {primary, Secondary(0, {{800, 600, 16, 60}}, 4977152), Secondary(1, {{800, 600, 16, 60}}, 4977151)});
    ScreenRecord& s = Open();
    // Either sign of the width means the same mode. Card 1 offers no 1024 x 8 mode and still
    // answers true, so the check weighs memory and does not look the mode up: three frames of
    // 786432 bytes and the 2097152 make 4456448, below its 4977151.
    struct Case {
      ScreenMode mode;
      bool fits;
    } cases[] = {
        {{800, 16, 0}, true}, {{-800, 16, 0}, true}, {{800, 16, 1}, false}, {{800, 16, -1}, extra == 0},
        {{1024, 8, 1}, true}, {{800, 32, 0}, false}, {{800, 16, 7}, false},  // a driver the settings name that is not
                                                                             // there
    };
    for (const Case& c : cases)
      EXPECT_EQ(ModeFits(s, c.mode), c.fits) << c.mode.width << " " << c.mode.bits << " " << c.mode.driver;
  }
}

TEST_F(DdrawInitTest, DriverChoicesNamesAndUsability) {
  dd::headless::SetDrivers({Primary({{640, 480, 8, 60}, {640, 480, 16, 60}}), Secondary(0, {{640, 480, 8, 60}}),
                            Secondary(1, {}), Secondary(2, {})});
  ScreenRecord& s = Open();
  // Three secondaries less 1000. Cards 1 and 2 have no modes and are counted all the same; the
  // set-up further down, with a single card, gives a plain 1.
  EXPECT_EQ(DriverChoiceCount(s), -997);
  EXPECT_STREQ(DriverName(s, 0), "Card 0");
  // Names exist for the indices 0 to 2. The primary's -1, the first index past the end and the
  // lowest 16-bit value must give null instead of reading outside the table.
  for (std::int16_t n : {-1, 3, -32768}) EXPECT_EQ(DriverName(s, n), nullptr) << n;

  dd::headless::SetDrivers({Primary({{640, 480, 8, 60}}), Secondary(0, {})});
  EXPECT_EQ(DriverChoiceCount(Open()), 1);

  // A hardware device is usable when it has both vertex fog and alpha modulation; the second and
  // third rows each take one of them away. Table fog does not stand in for vertex fog.
  struct Case {
    dd::DWORD colorModel, raster, blend;
    bool usable;
  } cases[] = {
      {dd::D3DCOLOR_RGB, dd::D3DPRASTERCAPS_FOGVERTEX, dd::D3DPTBLENDCAPS_MODULATEALPHA, true},
      {dd::D3DCOLOR_RGB, dd::D3DPRASTERCAPS_FOGVERTEX, 0, false},
      {dd::D3DCOLOR_RGB, dd::D3DPRASTERCAPS_FOGTABLE, dd::D3DPTBLENDCAPS_MODULATEALPHA, false},
      {0, 0, 0, true},  // no hardware device: nothing to be limited
  };
  for (const Case& c : cases) {
    Driver p = Primary({{640, 480, 8, 60}});
    p.devices = {{"device", "hw", c.colorModel, c.raster, c.blend}};
    dd::headless::SetDrivers({p});
    ScreenRecord& t = Open();
    EXPECT_EQ(ModeUsable(t, -1), c.usable) << c.raster << " " << c.blend;
    // No secondary card exists here, so 0 names nothing; the primary's caps must not count against
    // it.
    EXPECT_TRUE(ModeUsable(t, 0));
  }
}

// Three cards with eight modes each and one primary mode make 25, more than the twenty entries
// reported, so the list has to be cut. Entries 16 to 23 are card 2's, 8-bit modes first, which
// puts its 1024 x 8 at index 19, the last one written.
TEST_F(DdrawInitTest, GetModeListReportsTwentyModesWithWidthsNegated) {
  std::vector<Mode> eight;
  for (dd::DWORD bits : {8u, 16u})
    for (dd::DWORD w : {320u, 640u, 800u, 1024u}) eight.push_back({w, w * 3 / 4, bits, 60});
  dd::headless::SetDrivers(
      {Primary({{640, 480, 8, 60}}), Secondary(0, eight), Secondary(1, eight), Secondary(2, eight)});
  ScreenRecord& s = Open();
  ASSERT_GT(s.display.modeCount, MODE_LIST_ENTRIES);
  ScreenMode out[MODE_LIST_ENTRIES];
  GetModeList(s, out);
  EXPECT_EQ((std::array<int, 3>{out[0].width, out[0].bits, out[0].driver}), (std::array<int, 3>{-320, 8, 0}));
  EXPECT_EQ((std::array<int, 3>{out[19].width, out[19].bits, out[19].driver}), (std::array<int, 3>{-1024, 8, 2}));

  // The same array is used again with the standard primary, which lists six modes. Entry 6 still
  // holds -800 x 16 from the first call, so finding {0, 8, -1} there shows that unused entries are
  // overwritten, not left alone.
  dd::headless::Reset();
  ScreenRecord& standard = Open();
  GetModeList(standard, out);
  EXPECT_EQ(out[5].width, -1024);
  EXPECT_EQ((std::array<int, 3>{out[6].width, out[6].bits, out[6].driver}), (std::array<int, 3>{0, 8, -1}));
}

// The two failures end differently. Without a 640 x 480 x 8 mode the program cannot start and the
// error is fatal; a driver whose caps call fails makes the set-up return false. Either way the
// driver list is released and its pointer cleared.
TEST_F(DdrawInitTest, NoStartModeIsFatalAndFailedCapsCloseAgain) {
  dd::headless::SetDrivers({Primary({{800, 600, 8, 60}})});
  // The record is made by hand instead of through Open, since the failing call itself is what is
  // examined.
  screen = std::make_unique<ScreenRecord>();
  EXPECT_EQ(FatalText([&] { InitDirectDraw(*screen); }), "Failed to find Direct Draw modes!");
  EXPECT_EQ(screen->display.driverList, nullptr);

  Driver broken = Primary({{640, 480, 8, 60}});
  broken.capsFail = true;
  dd::headless::SetDrivers({broken});
  screen = std::make_unique<ScreenRecord>();
  EXPECT_FALSE(InitDirectDraw(*screen));
  EXPECT_EQ(screen->display.directDraw, nullptr);
  EXPECT_EQ(screen->display.driverList, nullptr);
}

TEST_F(DdrawInitTest, StartModeIsAFlipChainOfSixHundredAndFortyByFourEighty) {
  ScreenRecord& s = Open();
  EXPECT_EQ(s.bufferingMode, BufferFlip);
  ASSERT_NE(s.display.back, nullptr);
  dd::DDSURFACEDESC d;
  // DirectDraw wants the structure's size filled in before the call.
  d.dwSize = sizeof d;
  s.display.back->Lock(nullptr, &d, dd::DDLOCK_WAIT, nullptr);
  s.display.back->Unlock(nullptr);
  // Drawing goes to the back buffer: the screen's origin is the address that locking that surface
  // returns.
  EXPECT_EQ(s.origin, d.lpSurface);
  // The units per pixel are 25600 / 640 = 40 across and 19200 / 480 = 40 down; right and bottom
  // are the last pixel, not one past it.
  EXPECT_EQ(
      std::vector<int>({s.pitch, s.bytesPerPixel, s.unitsX, s.unitsY, s.right, s.bottom, s.modeWidth, s.modeDepth}),
      std::vector<int>({640, 1, 40, 40, 639, 479, 640, 8}));
  EXPECT_EQ(std::vector<int>({s.logical.x, s.logical.width, s.logical.y, s.logical.height}),
            std::vector<int>({0, 25600, 0, 19200}));
  EXPECT_NE(s.display.paletteObject, nullptr);
  EXPECT_NE(s.display.paletteEntries, nullptr);
}

// Without video memory the screen falls back to a block of its own: 500 guard bytes of 0xB4, the
// rows, then 500 guard bytes of 0xFA. The pitch is exactly width times bytes per pixel, as in 800
// * 2 = 1600.
TEST_F(DdrawInitTest, MemoryFrameBufferHoldsRowsOfWidthTimesBytesPerPixel) {
  struct Case {
    ScreenMode mode;  // switched to after the start (none for 640 x 8)
    int pitch;
  } cases[] = {{{640, 8, -1}, 640}, {{800, 16, -1}, 1600}, {{1024, 16, -1}, 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    Driver none = dd::headless::StandardPrimary();
    none.videoMemory = 0;  // no surface can be made
    dd::headless::SetDrivers({none});
    ScreenRecord& s = Open();
    SetDisplayMode(s, c.mode);
    ASSERT_NE(s.origin, nullptr);
    EXPECT_EQ(s.display.primary, nullptr);
    EXPECT_EQ(s.pitch, c.pitch);
    const std::size_t frame = static_cast<std::size_t>(s.pitch) * static_cast<std::size_t>(s.height);
    const std::uint8_t* base = s.origin - 500;
    // A new buffer carries each row's number in the row's first four bytes. A wrong pitch would
    // read some other place, so the first, second and last row are enough. This has to come before
    // the fill, which overwrites the numbers.
    for (int row : {0, 1, s.height - 1}) {
      std::uint32_t v;
      std::memcpy(&v, s.origin + static_cast<std::size_t>(row) * s.pitch, 4);
      EXPECT_EQ(v, static_cast<std::uint32_t>(row));
    }
    // A fill with one row or one byte too many would damage a guard; both are checked byte by byte
    // afterwards.
    FillWindow(s, 0x11);  // every pixel the screen has
    for (std::size_t i = 0; i < 500; ++i) {
      ASSERT_EQ(base[i], 0xB4) << i;
      ASSERT_EQ(s.origin[frame + i], 0xFA) << i;
    }
  }
}

TEST_F(DdrawInitTest, SetDisplayModeMatchesEitherSignAndMakesARendererInSixteenBits) {
  // A made-up address that is compared and never followed. The counters are static so that the
  // hooks, which capture nothing, can reach them, and they are zeroed because statics outlive a
  // run of the test.
  static Renderer3D* const fake = reinterpret_cast<Renderer3D*>(0x1000);
  static int created, initialised, destroyed, limitsFreed;
  created = initialised = destroyed = limitsFreed = 0;
  Renderer3DHooks hooks;
  hooks.create = [](DisplayContext&) {
    ++created;
    return fake;
  };
  hooks.init = [](ScreenRecord&) { ++initialised; };
  // Counts a call when it is handed the very pointer that create returned.
  hooks.destroy = [](Renderer3D* r) { destroyed += r == fake; };
  SetRenderer3DHooks(hooks);
  SetPolygonLimitsRelease([] { ++limitsFreed; });

  ScreenRecord& s = Open();
  std::uint8_t* start = s.origin;
  s.paletteChanged = 0;
  SetDisplayMode(s, {-640, 8, -1});  // the current mode: nothing but the palette mark
  EXPECT_EQ(s.paletteChanged, 1);
  EXPECT_EQ(s.origin, start);
  // An unlisted mode is ignored: the screen stays at 640 and the polygon limits are not released.
  SetDisplayMode(s, {1280, 16, -1});  // not listed
  EXPECT_EQ(s.modeWidth, 640);
  EXPECT_EQ(limitsFreed, 0);

  // A real switch to 16 bits: 25600 / 800 = 32 units a pixel and a pitch of 800 * 2, with the
  // renderer created and initialised once and the polygon limits released once.
  SetDisplayMode(s, {-800, 16, -1});
  EXPECT_EQ(std::vector<int>({s.modeWidth, s.modeDepth, s.pitch, s.unitsX, created, initialised, limitsFreed}),
            std::vector<int>({800, 16, 1600, 32, 1, 1, 1}));
  EXPECT_TRUE(HasRenderer(s));
  dd::DDSCAPS caps{};
  s.display.back->GetCaps(&caps);
  // The renderer draws into the back buffer, so that surface must have been made as a 3-D device
  // target.
  EXPECT_NE(caps.dwCaps & dd::DDSCAPS_3DDEVICE, 0u);
  EXPECT_EQ(s.display.paletteObject, nullptr);

  SetDisplayMode(s, {640, 8, -1});
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(HasRenderer(s));
  EXPECT_NE(s.display.paletteObject, nullptr);
}

// Size and depth match the current mode and only the driver differs, which must still count as a
// change and bring new DirectDraw objects.
TEST_F(DdrawInitTest, SwitchingDriversMakesNewObjectsOrIsFatal) {
  dd::headless::SetDrivers({Primary({{640, 480, 8, 60}}), Secondary(0, {{640, 480, 8, 60}})});
  ScreenRecord& s = Open();
  ASSERT_EQ(s.display.driverList->currentDriver, 0);
  SetDisplayMode(s, {640, 8, -1});
  EXPECT_EQ(s.display.driverList->currentDriver, -1);
  EXPECT_EQ(s.display.directDraw, s.display.driverList->current2);
  EXPECT_NE(s.display.back, nullptr);

  // Back on the card first, so that the next switch has to create the primary again, and by then
  // its creation fails.
  SetDisplayMode(s, {640, 8, 0});
  Driver gone = Primary({{640, 480, 8, 60}});
  gone.createFails = true;
  dd::headless::SetDrivers({gone, Secondary(0, {{640, 480, 8, 60}})});
  EXPECT_EQ(FatalText([&] { SetDisplayMode(s, {640, 8, -1}); }), "Couldn't create new mode - sorry!");
}

// Windows over the screen, checked after every switch against the logical
// rectangles they were made with.
TEST_F(DdrawInitTest, EveryWindowKeepsItsLogicalRectangleThroughModeChanges) {
  // The logical positions divide evenly in each mode used: the sheet's 4000 units are pixel 100,
  // 125 and 160 at 640, 800 and 1024. That is why x times the units can be compared exactly.
  ScreenRecord& s = Open();
  WindowNode sheet, child, aligned;
  MakeWindow(sheet, s, {4000, 8000, 1600, 4000}, 1);
  MakeWindow(child, sheet, {4800, 3200, 2400, 1600}, 2);
  MakeAlignedWindow(aligned, sheet, 1, 1, 1);
  const LogicalRect want[] = {sheet.logical, child.logical, aligned.logical};
  const int units[] = {sheet.unitsX, child.unitsX, aligned.unitsX};

  const ScreenMode modes[] = {{800, 8, -1}, {1024, 16, -1}, {640, 8, -1}};
  for (const ScreenMode& m : modes) {
    SCOPED_TRACE(m.width);
    SetDisplayMode(s, m);
    ASSERT_EQ(s.modeWidth, m.width);
    const WindowNode* windows[] = {&sheet, &child, &aligned};
    for (int i = 0; i < 3; ++i) {
      const WindowNode& w = *windows[i];
      EXPECT_EQ(std::vector<int>({w.logical.x, w.logical.width, w.logical.y, w.logical.height}),
                std::vector<int>({want[i].x, want[i].width, want[i].y, want[i].height}));
      // The units scale with the screen's, which are 40 at 640: a window made with 40 has 32 at
      // 800 and 25 at 1024.
      EXPECT_EQ(w.unitsX, units[i] * s.unitsX / 40);
      EXPECT_EQ(w.x * w.unitsX, want[i].x);
      EXPECT_EQ(w.pitch, s.pitch);
      EXPECT_EQ(w.bytesPerPixel, s.bytesPerPixel);
    }
    // Sheet and child share the screen's origin and carry their place in x and y, so after a
    // switch both must point into the new buffer.
    EXPECT_EQ(sheet.origin, s.origin);
    EXPECT_EQ(child.origin, s.origin);
    // The aligned window's (0, 0) is the sheet's top-left pixel.
    EXPECT_EQ(PixelOf(aligned, 0, 0), PixelOf(s, sheet.x, sheet.y));
  }
}

// A logical position that the new scale cannot show exactly (1040 units is
// 41.6 pixels at 1024) must not creep: back at 640 the window is where it was.
TEST_F(DdrawInitTest, AWindowBetweenPixelsComesBackWhereItWasMade) {
  // The pixel must be worked out from the kept logical value, never the other way round. 1040 / 25
  // gives pixel 41; turned back into units that is 1025, and 1025 / 40 would leave the window at
  // 25 instead of 26.
  ScreenRecord& s = Open();
  WindowNode w;
  MakeWindow(w, s, {1040, 8000, 1000, 4000}, 1);
  ASSERT_EQ(w.x, 26);
  for (const ScreenMode& m : {ScreenMode{1024, 8, -1}, ScreenMode{800, 16, -1}, ScreenMode{640, 8, -1}}) {
    SetDisplayMode(s, m);
    EXPECT_EQ(w.logical.x, 1040) << m.width;
    EXPECT_EQ(w.logical.y, 1000) << m.width;
    EXPECT_EQ(w.x, 1040 / s.unitsX) << m.width;
  }
  EXPECT_EQ(w.x, 26);
  EXPECT_EQ(w.y, 25);
  FreeWindow(w);
}

// With a 3-D renderer the window's fill goes straight into the surface (it
// answers no clip bits); without one the software fill does (left clip: 4).
TEST_F(DdrawInitTest, TheLogicalFillUsesTheHardwareFillWithARenderer) {
  static Renderer3D* const fake = reinterpret_cast<Renderer3D*>(0x1000);
  Renderer3DHooks hooks;
  hooks.create = [](DisplayContext&) { return fake; };
  SetRenderer3DHooks(hooks);
  ScreenRecord& s = Open();
  std::uint8_t rgb[768] = {};
  rgb[3 * 7] = 255;  // colour 7: red, 0xF800
  SetPalette(s, rgb, 768);
  for (const bool renderer : {true, false}) {
    SCOPED_TRACE(renderer);
    // Passing through 640 x 8 makes the next call a real switch in both rounds; asking for the
    // current mode would set up nothing.
    SetDisplayMode(s, {640, 8, -1});
    SetDisplayMode(s, {1024, 16, -1});
    if (!renderer) {
      s.display.renderer = nullptr;  // a driver without a 3-D device
    }
    ASSERT_EQ(HasRenderer(s), renderer);
    HwUploadPalette(s);
    WindowNode w;
    MakeWindow(w, s, {2500, 5000, 2500, 5000}, 1);  // pixels (100, 100), 200 x 200
    FillWindow(s, 0);
    SetColour(w, 7);
    // The rectangle starts at 0, left of the window's 2500, and ends at 5000, which is pixel 200.
    // Pixels 100 to 199 turn red, and 99 and 200 must stay 0 whichever fill did the work.
    EXPECT_EQ(w.FillRect(0, 2500, 5000, 2500), renderer ? 0 : 4);
    std::uint16_t p = 0;
    std::memcpy(&p, PixelOf(s, 150, 150), 2);
    EXPECT_EQ(p, 0xF800);
    std::memcpy(&p, PixelOf(s, 99, 150), 2);
    EXPECT_EQ(p, 0);
    std::memcpy(&p, PixelOf(s, 200, 150), 2);
    EXPECT_EQ(p, 0);
    FreeWindow(w);
  }
}

TEST_F(DdrawInitTest, MinimiseParksTheWindowsAndRestoreRebuildsAndRedraws) {
  static int redraws;
  redraws = 0;
  struct Case {
    ScreenMode before;  // the mode while minimised, and the one restored
  } cases[] = {{{640, 8, -1}}, {{800, 16, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.width);
    redraws = 0;
    dd::headless::Reset();
    ScreenRecord& s = Open();
    // The 640 x 8 case is already current after Open, the other one really switches, so a minimise
    // is tried from a palettised and from a 16-bit screen.
    SetDisplayMode(s, c.before);
    WindowNode w;
    MakeWindow(w, s, {4000, 8000, 1600, 4000}, 1);
    const LogicalRect logical = w.logical;

    MinimiseDisplay(s);
    EXPECT_EQ(s.display.directDraw, nullptr);
    EXPECT_EQ(s.display.primary, nullptr);
    EXPECT_EQ(s.display.back, nullptr);
    // Whatever still draws lands in memory of the screen's own, never in the
    // released surfaces (the sanitizer sees any such write).
    FillWindow(w, 0x22);
    EXPECT_EQ(HwPlotPixel(s, 1, 1, 5), 0u);
    // The count is taken first, so that a present while minimised can be shown to add no frame.
    const int presents = dd::headless::FramePresents();
    HwPresent(s);
    EXPECT_EQ(dd::headless::FramePresents(), presents);

    ASSERT_TRUE(RestoreDisplay(s, nullptr, c.before, [] { ++redraws; }));
    EXPECT_EQ(redraws, 1);
    ASSERT_NE(s.display.back, nullptr);
    EXPECT_EQ(s.modeWidth, c.before.width);
    EXPECT_EQ(s.modeDepth, c.before.bits);
    // The window was parked on the screen's own memory; the restore must point it at the new
    // surface without touching its logical rectangle.
    EXPECT_EQ(w.origin, s.origin);
    EXPECT_EQ(std::vector<int>({w.logical.x, w.logical.width, w.logical.y, w.logical.height}),
              std::vector<int>({logical.x, logical.width, logical.y, logical.height}));

    // Drawn through the window, shown where the window is.
    FillWindow(w, 0x33);
    HwPresent(s);
    const auto& shown = dd::headless::LastPresented();
    // Byte offset of the window's top-left pixel in the presented frame: (40 * 640 + 100) * 1 =
    // 25700 at 640 x 8, (50 * 800 + 125) * 2 = 80250 at 800 x 16. The pixel to its left lies
    // outside the window and must still be 0.
    const int at = (w.y * shown.width + w.x) * (shown.bits / 8);
    EXPECT_EQ(shown.pixels[static_cast<std::size_t>(at)], 0x33);
    EXPECT_EQ(shown.pixels[static_cast<std::size_t>(at - shown.bits / 8)], 0);
    FreeWindow(w);
  }
}

// A minimise during a flight comes back in the flight's mode, the settings'
// (a 16-bit flight stays 16-bit); anywhere else in the menus' 640 x 8.
TEST_F(DdrawInitTest, TheRestoreModeIsTheSettingsModeWhileTheWorldRuns) {
  // Settings is global and shared with other tests, so it is copied here and put back at the end.
  const SettingsRecord saved = Settings;
  struct Case {
    const char* what;
    ScreenMode settings;
    bool worldRunning;
    ScreenMode restored;
  } cases[] = {
      {"a 16-bit flight", {800, 16, -1}, true, {800, 16, -1}},
      {"an 8-bit flight", {1024, 8, -1}, true, {1024, 8, -1}},
      {"the menus with 16-bit settings", {800, 16, -1}, false, {640, 8, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings.displayWidth = c.settings.width;
    Settings.displayDepth = static_cast<std::uint16_t>(c.settings.bits);
    Settings.displayDriver = c.settings.driver;
    // The mode is read from Settings, which is why the fields are filled in first.
    const ScreenMode mode = RestoreModeAfterMinimise(c.worldRunning);
    // The mode's fields are packed: compared as values.
    EXPECT_EQ(+mode.width, +c.restored.width);
    EXPECT_EQ(+mode.bits, +c.restored.bits);
    EXPECT_EQ(+mode.driver, +c.restored.driver);
    dd::headless::Reset();
    ScreenRecord& s = Open();
    // The screen is in the settings' mode before each minimise, the menus case included. That case
    // goes down at 800 x 16 and comes back at 640 x 8, so the mode passed to the restore decides,
    // not the one left behind.
    SetDisplayMode(s, c.settings);
    MinimiseDisplay(s);
    ASSERT_TRUE(RestoreDisplay(s, nullptr, mode, [] {}));
    EXPECT_EQ(s.modeWidth, +c.restored.width);
    EXPECT_EQ(s.modeDepth, +c.restored.bits);
  }
  Settings = saved;
}

}  // namespace
