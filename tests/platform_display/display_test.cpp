// The display service on its headless backend: drivers and modes, surfaces
// and their memory, lock, blit, flip, palettes, and what reaches the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/displayheadless.h"
#include "platform/headless.h"
#include "platform/os.h"

namespace {

using namespace dd;

// Runs the tests against the headless backend, started afresh for each one. The helpers create
// DirectDraw objects and surfaces and check results with EXPECT, which records a failure but lets
// the helper go on and return its pointer. Nothing here releases what a helper returns: the test
// must do so, surfaces first and the DirectDraw last.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::Options o;
    o.headless = true;
    std::string why;
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the
    // service; TearDown is still called.
    ASSERT_TRUE(os::Start(o, &why)) << why;
    os::headless::Reset();
    // Unqualified, headless is the display's own backend and not os::headless, so the two resets
    // clear different state.
    headless::Reset();
  }
  void TearDown() override {
    headless::Reset();
    // One test stops the service itself, so Stop also runs here on a service that is already down.
    os::Stop();
  }

  // A DirectDraw on the primary, exclusive, in a mode of its own.
  DirectDraw* Open(DWORD width = 640, DWORD height = 480, DWORD bits = 8) {
    DirectDraw* d = nullptr;
    EXPECT_EQ(DirectDrawCreate(nullptr, &d, nullptr), DD_OK);
    // The exclusive level has to come before the mode: SetDisplayMode answers
    // DDERR_NOEXCLUSIVEMODE without it.
    EXPECT_EQ(d->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(d->SetDisplayMode(width, height, bits, 0, 0), DD_OK);
    return d;
  }

  // Zeroes the whole descriptor, so a field the caller doesn't fill reads as 0. The flags must
  // name each field filled in afterwards, such as DDSD_WIDTH for dwWidth.
  static DDSURFACEDESC Desc(DWORD flags, DWORD caps) {
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = flags;
    d.ddsCaps.dwCaps = caps;
    return d;
  }

  // Makes a primary with one back buffer in a single CreateSurface call, then finds the back
  // buffer through the front's attachments. The caller releases the front, and the back buffer
  // goes with it.
  static DirectDrawSurface* Chain(DirectDraw* d, DirectDrawSurface** back) {
    DDSURFACEDESC desc =
        Desc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT, DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
    desc.dwBackBufferCount = 1;
    DirectDrawSurface* front = nullptr;
    EXPECT_EQ(d->CreateSurface(&desc, &front, nullptr), DD_OK);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    EXPECT_EQ(front->GetAttachedSurface(&caps, back), DD_OK);
    return front;
  }

  // A primary without back buffers: it can't be flipped, so what is written to it reaches the
  // screen through refreshes.
  static DirectDrawSurface* Primary(DirectDraw* d) {
    DDSURFACEDESC desc = Desc(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
    DirectDrawSurface* primary = nullptr;
    EXPECT_EQ(d->CreateSurface(&desc, &primary, nullptr), DD_OK);
    return primary;
  }

  static DirectDrawSurface* Offscreen(DirectDraw* d, DWORD w, DWORD h, DWORD caps) {
    DDSURFACEDESC desc = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, caps);
    desc.dwWidth = w;
    desc.dwHeight = h;
    DirectDrawSurface* s = nullptr;
    EXPECT_EQ(d->CreateSurface(&desc, &s, nullptr), DD_OK);
    return s;
  }

  // Returns the address after unlocking, which works because a surface keeps its memory until it
  // is released or flipped. The Lock and Unlock are also real display calls, and the burst test
  // uses them to make a pending refresh appear.
  static std::uint8_t* LockAddress(DirectDrawSurface* s, std::int32_t* pitch = nullptr) {
    DDSURFACEDESC desc;
    desc.dwSize = sizeof desc;
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    s->Unlock(nullptr);
    if (pitch != nullptr) *pitch = desc.lPitch;
    return static_cast<std::uint8_t*>(desc.lpSurface);
  }

  // Sets bytes, not pixels, across pitch times height, so padding at the end of a row would be
  // filled too. In an 8-bit mode a byte is one pixel; in a 16-bit mode the value 1 would give
  // pixels of 0x0101.
  static void Fill(DirectDrawSurface* s, std::uint8_t value) {
    std::int32_t pitch = 0;
    std::uint8_t* p = LockAddress(s, &pitch);
    DDSURFACEDESC desc;
    desc.dwSize = sizeof desc;
    s->GetSurfaceDesc(&desc);
    std::memset(p, value, static_cast<std::size_t>(pitch) * desc.dwHeight);
  }
};

// What Collect gathers: the same index in both vectors stands for the same driver.
struct Enumerated {
  std::vector<bool> nullGuid;
  std::vector<std::string> names;
};

// The enumeration passes its context pointer through untouched, so it must be an Enumerated.
// Returning DDENUMRET_OK asks for the next driver; the description is copied into a string and
// outlives the call.
int Collect(GUID* guid, const char* description, const char*, void* context) {
  auto* e = static_cast<Enumerated*>(context);
  e->nullGuid.push_back(guid == nullptr);
  e->names.push_back(description);
  return DDENUMRET_OK;
}

// A card told apart by Data1 alone, with 4 MiB (4194304 bytes) of video memory and a single mode.
// Its caps are left at their default, which the first test expects to be without 3D.
headless::Driver Secondary(std::uint32_t id, const char* name) {
  headless::Driver d;
  d.guid.Data1 = id;
  d.description = name;
  d.name = name;
  d.videoMemory = 4u << 20;
  d.modes = {{640, 480, 8, 60}};
  return d;
}

TEST_F(DisplayTest, DriversAreListedPrimaryFirstWithNullGuidAndCreatedByGuid) {
  headless::SetDrivers({headless::StandardPrimary(), Secondary(7, "Card A"), Secondary(9, "Card B")});
  Enumerated e;
  ASSERT_EQ(DirectDrawEnumerate(&Collect, &e), DD_OK);
  EXPECT_EQ(e.nullGuid, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(e.names[2], "Card B");

  GUID guid{};
  guid.Data1 = 9;
  DirectDraw* d = nullptr;
  ASSERT_EQ(DirectDrawCreate(&guid, &d, nullptr), DD_OK);
  DDCAPS caps;
  caps.dwSize = sizeof caps;
  ASSERT_EQ(d->GetCaps(&caps, nullptr), DD_OK);
  EXPECT_EQ(caps.dwVidMemTotal, 4u << 20);
  EXPECT_EQ(caps.dwCaps & DDCAPS_3D, 0u);
  d->Release();

  // 8 lies between the two listed ids, 7 and 9, so only an exact match may succeed.
  guid.Data1 = 8;
  EXPECT_EQ(DirectDrawCreate(&guid, &d, nullptr), DDERR_NODIRECTDRAWHW);
  // d still held the pointer released above, so this shows that a failed create writes null to it.
  EXPECT_EQ(d, nullptr);
}

// Without the service the enumeration still succeeds but calls back for no driver, while creating
// even the primary fails.
TEST_F(DisplayTest, NoDriverBeforeTheOsServiceStarts) {
  os::Stop();
  Enumerated e;
  EXPECT_EQ(DirectDrawEnumerate(&Collect, &e), DD_OK);
  EXPECT_TRUE(e.names.empty());
  DirectDraw* d = nullptr;
  EXPECT_EQ(DirectDrawCreate(nullptr, &d, nullptr), DDERR_NODIRECTDRAWHW);
}

struct SeenMode {
  DWORD width, height, bits, refresh, red, green, blue;
};

// The braces fill SeenMode by position, so their order must follow its field order. The values are
// copied out to be checked once the enumeration is over.
int CollectMode(DDSURFACEDESC* d, void* context) {
  static_cast<std::vector<SeenMode>*>(context)->push_back(
      {d->dwWidth, d->dwHeight, d->ddpfPixelFormat.dwRGBBitCount, d->dwRefreshRate, d->ddpfPixelFormat.dwRBitMask,
       d->ddpfPixelFormat.dwGBitMask, d->ddpfPixelFormat.dwBBitMask});
  return DDENUMRET_OK;
}

TEST_F(DisplayTest, ModesCarryTheirMasksAndRefreshRates) {
  headless::Driver primary = headless::StandardPrimary();
  primary.modes = {{640, 480, 8, 60}, {640, 480, 8, 75}, {800, 600, 16, 60}};
  headless::SetDrivers({primary});
  DirectDraw* d = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &d, nullptr), DD_OK);

  std::vector<SeenMode> rates;
  d->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &rates, &CollectMode);
  ASSERT_EQ(rates.size(), 3u);
  EXPECT_EQ(rates[1].refresh, 75u);
  // 16 bits are 5:6:5, red on top.
  EXPECT_EQ(rates[2].red, 0xF800u);
  EXPECT_EQ(rates[2].green, 0x07E0u);
  EXPECT_EQ(rates[2].blue, 0x001Fu);

  std::vector<SeenMode> once;
  // Without DDEDM_REFRESHRATES, modes that differ only in rate count as one: 640x480x8 at 60 and
  // at 75 merge, leaving 2 of the 3.
  d->EnumDisplayModes(0, nullptr, &once, &CollectMode);
  EXPECT_EQ(once.size(), 2u);
  d->Release();
}

TEST_F(DisplayTest, DisplayModeIsTheDesktopsUntilOneIsSetExclusively) {
  headless::SetDesktop(1280, 1024, 32);
  DirectDraw* d = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &d, nullptr), DD_OK);
  DDSURFACEDESC mode = Desc(0, 0);
  ASSERT_EQ(d->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 1280u);
  // 32 bits are 4 bytes a pixel, so a row of 1280 takes 5120 bytes.
  EXPECT_EQ(mode.lPitch, 1280 * 4);

  EXPECT_EQ(d->SetDisplayMode(800, 600, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
  d->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
  // The desktop has this size at 32 bits, but that doesn't make it a mode of the driver at 16.
  EXPECT_EQ(d->SetDisplayMode(1280, 1024, 16, 0, 0), DDERR_INVALIDMODE);
  EXPECT_EQ(d->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
  ASSERT_EQ(d->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 800u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);

  // Releasing the object that set the mode gives the desktop back.
  d->Release();
  ASSERT_EQ(DirectDrawCreate(nullptr, &d, nullptr), DD_OK);
  d->GetDisplayMode(&mode);
  EXPECT_EQ(mode.dwWidth, 1280u);
  d->Release();
}

// A flip exchanges the memory under two surface objects that stay the same. With front on a and
// back on b, the first flip gives front b and back a, and the second puts both where they began.
TEST_F(DisplayTest, FlipSwapsFrontAndBackMemory) {
  DirectDraw* d = Open();
  DirectDrawSurface* back = nullptr;
  DirectDrawSurface* front = Chain(d, &back);
  std::uint8_t* a = LockAddress(front);
  std::uint8_t* b = LockAddress(back);
  ASSERT_NE(a, b);

  Fill(back, 1);  // frame 1
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(LockAddress(front), b);
  EXPECT_EQ(LockAddress(back), a);
  EXPECT_EQ(headless::LastPresented().pixels[0], 1);

  // Back is on a now, so 2 goes there while b, on screen, keeps 1. After the flip back is on b
  // again and still reads 1.
  Fill(back, 2);  // frame 2
  front->Flip(nullptr, DDFLIP_WAIT);
  EXPECT_EQ(headless::LastPresented().pixels[0], 2);
  // The buffer to draw on holds the frame shown two presents ago.
  EXPECT_EQ(*LockAddress(back), 1);
  EXPECT_EQ(headless::FramePresents(), 2);

  // Releasing the back buffer alone does nothing: it goes with its front.
  back->Release();
  EXPECT_EQ(LockAddress(back), b);
  front->Release();
  d->Release();
}

TEST_F(DisplayTest, LockGivesTheSameMemoryUntilRelease) {
  DirectDraw* d = Open();
  DirectDrawSurface* s = Offscreen(d, 64, 32, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
  std::int32_t pitch = 0;
  std::uint8_t* first = LockAddress(s, &pitch);
  // At 8 bits a row of 64 pixels is 64 bytes, with no padding.
  EXPECT_EQ(pitch, 64);
  EXPECT_EQ(LockAddress(s), first);

  RECT r{3, 2, 10, 5};
  DDSURFACEDESC desc;
  desc.dwSize = sizeof desc;
  ASSERT_EQ(s->Lock(&r, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // A locked rectangle yields the address of its top left pixel: 2 rows of 64 bytes plus 3 is 131
  // bytes in.
  EXPECT_EQ(static_cast<std::uint8_t*>(desc.lpSurface), first + 2 * 64 + 3);
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);

  // The right edge is exclusive, so 64 would still fit; 65 reaches one pixel past the surface.
  RECT outside{60, 0, 65, 1};
  EXPECT_EQ(s->Lock(&outside, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
  desc.dwSize = 0;
  EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
  s->Release();
  d->Release();
}

TEST_F(DisplayTest, VideoMemoryIsCountedAndRefusedWhenShort) {
  headless::Driver primary = headless::StandardPrimary();
  // 921600 bytes at 8 bits a pixel. The chain's two frames take 614400, which leaves 307200.
  primary.videoMemory = 640 * 480 * 3;  // room for a flip chain and one more frame
  headless::SetDrivers({primary});
  DirectDraw* d = Open();
  DDSCAPS video{DDSCAPS_VIDEOMEMORY};
  DWORD total = 0, free = 0;
  DirectDrawSurface* back = nullptr;
  DirectDrawSurface* front = Chain(d, &back);
  d->GetAvailableVidMem(&video, &total, &free);
  EXPECT_EQ(free, 640u * 480u);

  // Explicit video memory is refused; a plain surface falls back to system memory.
  DDSURFACEDESC desc = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
  desc.dwWidth = 640;
  // One row too many: 640 * 481 is 307840 bytes, 640 more than are free.
  desc.dwHeight = 481;
  DirectDrawSurface* s = nullptr;
  EXPECT_EQ(d->CreateSurface(&desc, &s, nullptr), DDERR_OUTOFVIDEOMEMORY);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  ASSERT_EQ(d->CreateSurface(&desc, &s, nullptr), DD_OK);
  DDSCAPS caps{};
  s->GetCaps(&caps);
  EXPECT_NE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY, 0u);
  s->Release();

  front->Release();
  d->GetAvailableVidMem(&video, &total, &free);
  // The back buffer was never released by itself, so a full count shows that the front gave back
  // both frames.
  EXPECT_EQ(free, total);
  d->Release();
}

TEST_F(DisplayTest, PrimaryNeedsAModeOfItsOwn) {
  DirectDraw* d = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &d, nullptr), DD_OK);
  DDSURFACEDESC desc = Desc(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
  DirectDrawSurface* s = nullptr;
  EXPECT_EQ(d->CreateSurface(&desc, &s, nullptr), DDERR_NOEXCLUSIVEMODE);
  d->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
  d->SetDisplayMode(640, 480, 8, 0, 0);
  ASSERT_EQ(d->CreateSurface(&desc, &s, nullptr), DD_OK);
  DirectDrawSurface* second = nullptr;
  EXPECT_EQ(d->CreateSurface(&desc, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
  s->Release();
  d->Release();
}

struct BltCase {
  const char* name;
  RECT dest;
  RECT source;
  DWORD flags;
  bool keyed;
  HRESULT result;
  int written;  // pixels of the destination that took the source's value
};

TEST_F(DisplayTest, BltExcludesRightAndBottomAndHonoursTheSourceKey) {
  // New surfaces must start at 0, since a pixel counts as written when it isn't 0. The keyed case
  // copies 16 pixels less the 4 of the key colour, so 12; the first case reads columns 2 and 3,
  // beside that corner, so all 4 arrive.
  const BltCase cases[] = {
      {"2x2 writes four", {1, 1, 3, 3}, {2, 0, 4, 2}, 0, false, DD_OK, 4},
      {"keyed pixels stay", {0, 0, 4, 4}, {0, 0, 4, 4}, DDBLT_KEYSRC, true, DD_OK, 12},
      {"key asked, none set", {0, 0, 4, 4}, {0, 0, 4, 4}, DDBLT_KEYSRC, false, DDERR_NOCOLORKEY, 0},
      {"past the edge", {0, 0, 9, 4}, {0, 0, 9, 4}, 0, false, DDERR_INVALIDRECT, 0},
      {"empty", {2, 2, 2, 3}, {0, 0, 1, 1}, 0, false, DDERR_INVALIDRECT, 0},
      {"stretch 1 to 2x2", {0, 0, 2, 2}, {3, 0, 4, 1}, 0, false, DD_OK, 4},
  };
  DirectDraw* d = Open();
  for (const BltCase& c : cases) {
    SCOPED_TRACE(c.name);
    DirectDrawSurface* src = Offscreen(d, 8, 4, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    DirectDrawSurface* dst = Offscreen(d, 8, 4, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    Fill(src, 9);
    std::uint8_t* s = LockAddress(src);
    // The pitch is 8, so indices 8 and 9 are the first two pixels of the second row.
    s[0] = s[1] = s[8] = s[9] = 0;  // a 2x2 corner of the key colour
    if (c.keyed) {
      // Low and high ends of the range are both 0, so the key is that one colour.
      DDCOLORKEY key{0, 0};
      src->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    EXPECT_EQ(dst->Blt(&c.dest, src, &c.source, c.flags | DDBLT_WAIT, nullptr), c.result);
    const std::uint8_t* p = LockAddress(dst);
    int written = 0;
    for (int i = 0; i < 32; ++i) written += p[i] != 0;
    EXPECT_EQ(written, c.written);
    src->Release();
    dst->Release();
  }
  d->Release();
}

TEST_F(DisplayTest, ColourFillAndOverlappingBltWithinOneSurface) {
  DirectDraw* d = Open(640, 480, 16);
  DirectDrawSurface* s = Offscreen(d, 4, 1, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0xF800;
  RECT first{0, 0, 1, 1};
  ASSERT_EQ(s->Blt(&first, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  fx.dwFillColor = 0x001F;
  RECT second{1, 0, 2, 1};
  s->Blt(&second, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  // Move pixels 0..2 one to the right, over themselves.
  RECT from{0, 0, 3, 1}, to{1, 0, 4, 1};
  // The row goes from F800, 001F, 0, 0 to F800, F800, 001F, 0. A plain copy from left to right
  // would read pixels it had just overwritten and spread F800 over all of them.
  ASSERT_EQ(s->Blt(&to, s, &from, 0, nullptr), DD_OK);
  const auto* p = reinterpret_cast<const std::uint16_t*>(LockAddress(s));
  EXPECT_EQ(p[1], 0xF800);
  EXPECT_EQ(p[2], 0x001F);
  EXPECT_EQ(p[3], 0);
  s->Release();
  d->Release();
}

TEST_F(DisplayTest, ZBufferAttachesToA3DSurfaceOfItsSize) {
  DirectDraw* d = Open(640, 480, 16);
  DirectDrawSurface* target = Offscreen(d, 64, 64, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
  DDSURFACEDESC desc = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH, DDSCAPS_ZBUFFER);
  desc.dwWidth = desc.dwHeight = 64;
  desc.dwZBufferBitDepth = 16;
  DirectDrawSurface* z = nullptr;
  ASSERT_EQ(d->CreateSurface(&desc, &z, nullptr), DD_OK);
  // Only the width changes, so this one is 32x64 against the target's 64x64.
  desc.dwWidth = 32;
  DirectDrawSurface* small = nullptr;
  ASSERT_EQ(d->CreateSurface(&desc, &small, nullptr), DD_OK);

  EXPECT_EQ(target->AddAttachedSurface(small), DDERR_CANNOTATTACHSURFACE);
  ASSERT_EQ(target->AddAttachedSurface(z), DD_OK);
  EXPECT_EQ(target->AddAttachedSurface(z), DDERR_SURFACEALREADYATTACHED);
  DDSCAPS caps{DDSCAPS_ZBUFFER};
  DirectDrawSurface* found = nullptr;
  ASSERT_EQ(target->GetAttachedSurface(&caps, &found), DD_OK);
  EXPECT_EQ(found, z);
  // GetAttachedSurface handed out a reference of its own, returned here. After z's release below,
  // only the attachment keeps the surface alive, and found still points to it.
  found->Release();
  // The attachment holds its own reference.
  z->Release();
  EXPECT_EQ(LockAddress(found) != nullptr, true);
  small->Release();
  target->Release();
  d->Release();

  headless::Driver flat = headless::StandardPrimary();
  // Clearing the driver's caps takes 3D away, so a surface asking for DDSCAPS_3DDEVICE is refused
  // even at 8x8.
  flat.caps = 0;
  headless::SetDrivers({flat});
  d = Open(640, 480, 16);
  DDSURFACEDESC three = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
  three.dwWidth = three.dwHeight = 8;
  DirectDrawSurface* none = nullptr;
  EXPECT_EQ(d->CreateSurface(&three, &none, nullptr), DDERR_INVALIDCAPS);
  d->Release();
}

TEST_F(DisplayTest, SixteenBitTexturesTakeTheirOwnFormat) {
  // The screen is 5:6:5, so the accepted cases show that a texture may differ from it in masks or
  // depth. The refused masks 0xF800 and 0x0FE0 share bit 0x0800.
  struct Case {
    DWORD flags, bits, r, g, b, a;
    HRESULT result;
  } cases[] = {
      {DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, DD_OK},  // 1:5:5:5
      {DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0, DD_OK},
      {DDPF_RGB, 16, 0xF800, 0x0FE0, 0x001F, 0, DDERR_INVALIDPIXELFORMAT},  // overlapping masks
      {DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, DDERR_INVALIDPIXELFORMAT},
  };
  DirectDraw* d = Open(640, 480, 16);
  for (const Case& c : cases) {
    DDSURFACEDESC desc =
        Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
    desc.dwWidth = desc.dwHeight = 16;
    desc.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), c.flags, c.bits, c.r, c.g, c.b, c.a};
    DirectDrawSurface* t = nullptr;
    EXPECT_EQ(d->CreateSurface(&desc, &t, nullptr), c.result) << c.r << " " << c.bits;
    if (t == nullptr) continue;
    DDPIXELFORMAT f{};
    t->GetPixelFormat(&f);
    EXPECT_EQ(f.dwRBitMask, c.r);
    t->Release();
  }
  d->Release();
}

TEST_F(DisplayTest, PaletteEntriesAreBoundedAndShownThroughTheAttachedPrimary) {
  DirectDraw* d = Open();
  DirectDrawSurface* primary = Primary(d);
  PALETTEENTRY entries[256] = {};
  DirectDrawPalette* palette = nullptr;
  ASSERT_EQ(d->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
  // 250 + 7 is 257, one past the 256 entries; the next call breaks the limit by its count alone.
  EXPECT_EQ(palette->SetEntries(0, 250, 7, entries), DDERR_INVALIDPARAMS);
  EXPECT_EQ(palette->SetEntries(0, 0, 257, entries), DDERR_INVALIDPARAMS);
  ASSERT_EQ(primary->SetPalette(palette), DD_OK);
  palette->Release();  // the primary holds it

  const int before = headless::Refreshes();
  PALETTEENTRY red{255, 0, 0, 0};
  ASSERT_EQ(palette->SetEntries(0, 0, 1, &red), DD_OK);
  // Shown without a present, and at once however recent the last refresh:
  // the whole screen is colour 0.
  EXPECT_EQ(headless::Refreshes(), before + 1);
  // The primary was never drawn on, so pixel (10, 10) holds index 0 and takes the new red, read as
  // 0xRRGGBB.
  EXPECT_EQ(headless::PresentedRGB(10, 10), 0xFF0000u);
  primary->Release();
  d->Release();
}

// A burst of writes to the front (a pointer moved pixel by pixel) shows once
// it is over, as it ends: never a picture half way through it.
TEST_F(DisplayTest, WritesToTheFrontShowWhenTheirBurstIsOverAtMostOncePerInterval) {
  DirectDraw* d = Open();
  DirectDrawSurface* primary = Primary(d);
  DirectDrawSurface* other = Offscreen(d, 8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
  // Lets a whole interval pass first, so that the first burst is held back by the quiet time
  // alone.
  os::headless::AdvanceTime(kRefreshMillis);
  const int before = headless::Refreshes();

  // Each plot is a Lock, a one-byte write and an Unlock, so three in a row on an unmoving clock
  // form one burst.
  auto plot = [&](int x, std::uint8_t v) {
    DDSURFACEDESC l;
    l.dwSize = sizeof l;
    primary->Lock(nullptr, &l, DDLOCK_WAIT, nullptr);
    static_cast<std::uint8_t*>(l.lpSurface)[x] = v;
    primary->Unlock(nullptr);
  };
  plot(0, 5);
  plot(1, 6);
  plot(2, 7);
  EXPECT_EQ(headless::Refreshes(), before);  // the burst goes on: nothing yet
  os::headless::AdvanceTime(kQuietMillis);
  LockAddress(other);  // a later display call shows it, whole
  EXPECT_EQ(headless::Refreshes(), before + 1);
  EXPECT_EQ(headless::LastPresented().pixels[0], 5);
  EXPECT_EQ(headless::LastPresented().pixels[2], 7);

  // The next burst, over soon after: it waits for the interval.
  plot(3, 8);
  // The burst is over, but only kQuietMillis has passed since the last refresh. This holds only
  // while kQuietMillis is shorter than kRefreshMillis.
  os::headless::AdvanceTime(kQuietMillis);
  LockAddress(other);
  EXPECT_EQ(headless::Refreshes(), before + 1);
  EXPECT_EQ(headless::LastPresented().pixels[3], 0);
  os::headless::AdvanceTime(kRefreshMillis);
  internal::FlushDueDevices();  // an idle point of the os service does it as well
  EXPECT_EQ(headless::Refreshes(), before + 2);
  EXPECT_EQ(headless::LastPresented().pixels[3], 8);
  // Refreshes of the front are counted apart from frames presented by a flip, and nothing was
  // flipped here.
  EXPECT_EQ(headless::FramePresents(), 0);
  other->Release();
  primary->Release();
  d->Release();
}

}  // namespace
