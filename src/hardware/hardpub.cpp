// The hardware library module linked into the program: surfaces, the lock,
// the present, the palette upload and the two calls on the visible surface.
#include "hardware/hardpub.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "hardware/screenrec.h"
#include "hardware/frameaddr.h"

namespace {

// A permanent zero for shellMinimised to point at, so HwPresent can read through that pointer
// without a null test.
const std::uint8_t notMinimised = 0;
const std::uint8_t* shellMinimised = &notMinimised;
// A copy of the registered table. Its entries start null, and each use in this module tests the
// entry before calling it.
Renderer3DHooks rendererHooks;
const HwSlotTable* bound = &HardpubModule.slots;
// Set while a frame bracket holds the back surface. It makes nested brackets share one lock, and
// the first matching unlock ends it.
std::uint8_t frameLocked = 0;

// Locks retry while they report an error; the display's locks do not fail on
// a live surface, so the bound only keeps a broken one from hanging the program.
constexpr int kLockTries = 1000;

// On true the whole surface is locked, desc describes it and the caller owes an Unlock. On false
// no lock is held, so the caller must return without unlocking.
bool LockRetried(dd::DirectDrawSurface* surface, dd::DDSURFACEDESC* desc) {
  for (int i = 0; i < kLockTries; ++i) {
    // DirectDraw rejects a descriptor whose dwSize is not set, so it is written before each try.
    desc->dwSize = sizeof *desc;
    if (dd::SUCCEEDED(surface->Lock(nullptr, desc, dd::DDLOCK_WAIT, nullptr))) return true;
  }
  return false;
}

// The slot takes 16-bit coordinates while HwPlotPixel takes 32-bit ones. The two function types
// differ, so the table needs this adapter instead of HwPlotPixel itself.
std::uint32_t PlotPixelSlot(ScreenRecord& s, std::uint16_t x, std::uint16_t y, std::uint32_t value) {
  return HwPlotPixel(s, x, y, value);
}

}  // namespace

// Compared with the low and high of each frame bracket. At 2, a bracket of 1 to 3 takes the lock
// and one of 0 to 1 passes by.
std::uint8_t LockLevel = 0;

// The slots are filled by position, so their order must follow HwSlotTable. Each marker has 16
// letters plus its terminator, which is why the arrays hold 17 bytes.
const HwModule HardpubModule = {
    "TOVAKLIBHEADCODE",
    {&HwClearScreenPointer, &HwSetupScreen, &HwPresent, &HwUploadPalette, &PlotPixelSlot, &HwCopyRect},
    "TOVAKLIBREALCODE",
};

const char* HardpubIdentity() { return "TOVAKLIBC:hardware\\hardpubOct 02 1997"; }

bool LoadHardwareLibrary(std::uint16_t fileNumber) {
  if (fileNumber != LINKED_HARDWARE_MODULE) return false;
  // Compares all 17 bytes, terminator included. A mismatch returns before bound is touched.
  if (std::memcmp(HardpubModule.head, "TOVAKLIBHEADCODE", sizeof HardpubModule.head) != 0) return false;
  bound = &HardpubModule.slots;
  return true;
}

const HwSlotTable& Hardware() { return *bound; }

// Replaces the whole table: an operation left null in hooks is switched off, even if an earlier
// table had it.
void SetRenderer3DHooks(const Renderer3DHooks& hooks) { rendererHooks = hooks; }
const Renderer3DHooks& Renderer3DCalls() { return rendererHooks; }

// Keeps the address, not the value, so the flag must outlive its use by HwPresent. Null goes back
// to the constant zero.
void BindShellMinimised(const std::uint8_t* flag) { shellMinimised = flag != nullptr ? flag : &notMinimised; }

// Keeps each window at the same distance from the start of the surface. With the surface moving
// from 0x1000 to 0x5000, a window at 0x1200 goes to 0x5200. It must run before the old s.origin is
// overwritten, since the difference is taken from it.
void RebaseWindows(ScreenRecord& s, std::uint8_t* oldAddress, std::uint8_t* newAddress) {
  // An unmoved surface returns here, so the windows keep their pitch as well as their origins.
  if (oldAddress == newAddress) return;
  const std::intptr_t delta = AddressDifference(newAddress, oldAddress);
  for (WindowNode* w = s.next; w != nullptr; w = w->next) {
    w->origin = OffsetAddress(w->origin, delta);
    w->pitch = s.pitch;
  }
}

// ---------------------------------------------------------------------------
// The slots

void HwClearScreenPointer(ScreenRecord& s) {
  if (s.bufferingMode == BufferFlip) s.origin = nullptr;  // its back buffer goes with the primary
}

// Builds the surfaces for the current mode and derives the screen's geometry from it. A mode
// number outside the list falls back to 640 by 480 at 8 bits for the geometry; no surfaces are
// made then and the origin is null.
void HwSetupScreen(ScreenRecord& s) {
  DisplayContext& dc = s.display;
  s.logical = {0, SCREEN_LOGICAL_WIDTH, 0, SCREEN_LOGICAL_HEIGHT};
  ScreenModeEntry mode{640, 480, 8, -1};
  const bool listed = dc.currentMode < dc.modeCount;
  if (listed) mode = dc.modes[dc.currentMode];
  if (listed && CreateScreenSurfaces(s, mode) == 0) {
    // A surface's address and pitch are known only from a lock, so it is locked once and let go at
    // once. This fills s.origin here and lPitch for the pitch below.
    LockScreenSurface(s, false);
    UnlockScreenSurface(s);
  } else {
    s.origin = nullptr;
  }
  s.bytesPerPixel = static_cast<std::uint16_t>(mode.bits / 8);
  s.pitch = dc.surfaceDesc != nullptr ? static_cast<std::uint16_t>(dc.surfaceDesc->lPitch) : 0;
  s.x = 0;
  s.width = static_cast<std::int16_t>(mode.width);
  s.y = 0;
  s.height = static_cast<std::int16_t>(mode.height);
  // Logical units covered by one pixel, by whole division with the remainder dropped. The mode's
  // width and height must not be zero.
  s.unitsX = static_cast<std::int16_t>(SCREEN_LOGICAL_WIDTH / mode.width);
  s.unitsY = static_cast<std::int16_t>(SCREEN_LOGICAL_HEIGHT / mode.height);
  // When CreateScreenSurfaces gave up early there may be no table yet. HwUploadPalette and
  // FillRectHw both do nothing without one, so a zeroed table is made here.
  if (dc.paletteEntries == nullptr) dc.paletteEntries = new dd::PALETTEENTRY[256]();
}

// Shows the finished back surface, by copying it or by flipping. After a flip the back surface
// object stands for other memory, so the address from an earlier lock no longer holds until
// LockScreenSurface reads it again.
void HwPresent(ScreenRecord& s) {
  if (*shellMinimised != 0) return;
  DisplayContext& dc = s.display;
  if (s.bufferingMode == BufferBlit) {
    if (dc.primary == nullptr || dc.back == nullptr || dc.currentMode >= dc.modeCount) return;
    const ScreenModeEntry& m = dc.modes[dc.currentMode];
    // The same rectangle serves as source and destination, so the blit copies one to one without
    // stretching.
    const dd::RECT r{0, 0, m.width, m.height};
    dd::DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    dc.primary->Blt(&r, dc.back, &r, dd::DDBLT_WAIT, &fx);
  } else if (dc.primary != nullptr) {
    dc.primary->Flip(nullptr, dd::DDFLIP_WAIT);
  }
}

// Copies the palette into the display's table, then passes it to the renderer or to the DirectDraw
// palette. The table is filled in both cases because FillRectHw takes its colours from it.
void HwUploadPalette(ScreenRecord& s) {
  DisplayContext& dc = s.display;
  if (s.palette == nullptr || dc.paletteEntries == nullptr) return;
  for (int i = 0; i < 256; ++i) {
    // Three bytes an entry: entry 5 comes from rgb[15], rgb[16] and rgb[17].
    dc.paletteEntries[i] = {s.palette->rgb[i * 3], s.palette->rgb[i * 3 + 1], s.palette->rgb[i * 3 + 2], 0};
  }
  // With a renderer CreateScreenSurfaces makes no palette object, so the hook is the only way for
  // the colours to get through.
  if (dc.renderer != nullptr) {
    if (rendererHooks.uploadPalette != nullptr) rendererHooks.uploadPalette(dc, *s.palette);
  } else if (dc.paletteObject != nullptr) {
    dc.paletteObject->SetEntries(0, 0, 256, dc.paletteEntries);
  }
}

// Writes one byte of a pixel straight to the visible surface and returns the byte it replaced. A
// return of 0 may also mean that there was no surface, no lock or a point outside, so it does not
// prove the old byte was 0.
std::uint32_t HwPlotPixel(ScreenRecord& s, std::uint32_t x, std::uint32_t y, std::uint32_t value) {
  DisplayContext& dc = s.display;
  if (dc.primary == nullptr) return 0;  // no visible surface (minimised)
  dd::DDSURFACEDESC desc;
  if (!LockRetried(dc.primary, &desc)) return 0;
  std::uint32_t old = 0;
  const int bpp = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount / 8);
  // Callers clip to the screen; a pixel past the surface is not written.
  if (x < desc.dwWidth && y < desc.dwHeight) {
    // With a pitch of 1280 and 2 bytes a pixel, x 10 and y 3 give 3 * 1280 + 20 = 3860 bytes from
    // the start.
    std::uint8_t* p = static_cast<std::uint8_t*>(desc.lpSurface) + y * static_cast<std::uint32_t>(desc.lPitch) +
                      x * static_cast<std::uint32_t>(bpp);
    if (s.bufferingMode == BufferFlip && bpp > 1) {
      old = p[1];  // bits 8 to 15 of the pixel
      p[1] = static_cast<std::uint8_t>(value);
    } else {
      old = p[0];
      p[0] = static_cast<std::uint8_t>(value);
    }
  }
  // Reached for a clipped pixel too, because the lock was already taken.
  dc.primary->Unlock(nullptr);
  return old;
}

// Brings a rectangle of the visible surface to the same place in the back buffer, by blit or, if
// that fails, by copying memory. The answer is true on every path, so it does not tell whether
// anything was copied.
bool HwCopyRect(ScreenRecord& s, std::uint8_t* address, int width, int height) {
  DisplayContext& dc = s.display;
  if (s.bufferingMode != BufferFlip || dc.primary == nullptr || dc.back == nullptr) return true;
  if (s.pitch == 0 || s.bytesPerPixel == 0 || width <= 0 || height <= 0) return true;
  // The address is turned back into a pixel position. With a pitch of 1280 and 2 bytes a pixel, an
  // offset of 3860 is row 3 and column 20 / 2 = 10.
  const std::intptr_t offset = AddressDifference(address, s.origin);
  if (offset < 0) return true;
  const std::int32_t row = static_cast<std::int32_t>(offset / s.pitch);
  const std::int32_t column = static_cast<std::int32_t>((offset % s.pitch) / s.bytesPerPixel);
  const dd::RECT r{column, row, column + width, row + height};
  if (dd::SUCCEEDED(dc.back->Blt(&r, dc.primary, &r, dd::DDBLT_WAIT | dd::DDBLT_KEYSRC, nullptr))) return true;
  dd::DDSURFACEDESC front, back;
  if (!LockRetried(dc.primary, &front)) return true;
  dc.primary->Unlock(nullptr);
  if (!LockRetried(dc.back, &back)) return true;
  dc.back->Unlock(nullptr);
  // Whole words from the front into the drawing buffer, a little past the
  // rectangle's right edge, but never past the end of either surface.
  const std::size_t words = static_cast<std::size_t>((width + 3) / 4 + 1);
  const std::size_t frontSize = static_cast<std::size_t>(front.lPitch) * front.dwHeight;
  const std::size_t backSize = static_cast<std::size_t>(back.lPitch) * back.dwHeight;
  const std::intptr_t into = AddressDifference(address, static_cast<std::uint8_t*>(back.lpSurface));
  // An address outside the back surface as just locked has nothing to copy to.
  if (into < 0 || static_cast<std::size_t>(into) >= backSize) return true;
  const std::size_t start = static_cast<std::size_t>(into);
  for (int y = 0; y < height; ++y) {
    const std::size_t at = start + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.pitch);
    // Later rows lie further on, so the first one past either surface ends the copy. The test also
    // keeps the two subtractions below from wrapping under zero.
    if (at >= backSize || at >= frontSize) break;
    std::size_t bytes = words * 4;
    // With 10 bytes left in the surface, a row of 16 is cut to 10.
    if (at + bytes > backSize) bytes = backSize - at;
    if (at + bytes > frontSize) bytes = frontSize - at;
    std::memcpy(static_cast<std::uint8_t*>(back.lpSurface) + at, static_cast<const std::uint8_t*>(front.lpSurface) + at,
                bytes);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Surfaces

int CreateScreenSurfaces(ScreenRecord& s, const ScreenModeEntry& mode) {
  // Sets the display mode, then creates the primary, the back surface and the palette, in that
  // order. A failure returns at once and undoes nothing: after step 4 the primary is still in dc,
  // where ReleaseScreenSurfaces finds it.
  DisplayContext& dc = s.display;
  if (dc.directDraw == nullptr || dc.surfaceDesc == nullptr) return 2;
  // Without driver capabilities the driver counts as not bank-switched, which chooses the flip
  // chain.
  const bool bankSwitched = dc.driverCaps != nullptr && (dc.driverCaps->dwCaps & dd::DDCAPS_BANKSWITCHED) != 0;
  s.bufferingMode = bankSwitched ? BufferBlit : BufferFlip;
  const dd::DWORD bits = static_cast<dd::DWORD>(mode.bits);
  // DirectDraw allows a flip chain only at the exclusive full-screen level, so this comes before
  // the mode and the surfaces.
  dc.directDraw->SetCooperativeLevel(dc.window, dd::DDSCL_EXCLUSIVE | dd::DDSCL_FULLSCREEN);
  if (dd::FAILED(dc.directDraw->SetDisplayMode(640, 480, bits, 0, 0))) return 2;
  if (dd::FAILED(dc.directDraw->SetDisplayMode(static_cast<dd::DWORD>(mode.width), static_cast<dd::DWORD>(mode.height),
                                               bits, 0, 0)))
    return 2;

  // The display's own descriptor is reused for each creation below. LockScreenSurface fills it
  // again later, so these requests do not last.
  dd::DDSURFACEDESC& desc = *dc.surfaceDesc;
  const dd::DWORD extra = dc.renderer != nullptr ? dd::DDSCAPS_3DDEVICE : 0;
  if (s.bufferingMode == BufferBlit) {
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = dd::DDSD_CAPS;
    desc.ddsCaps.dwCaps = dd::DDSCAPS_PRIMARYSURFACE;
    if (dd::FAILED(dc.directDraw->CreateSurface(&desc, &dc.primary, nullptr))) return 3;
    ClearSurface(dc.primary);
    // Cleared again so that nothing of the primary's description is carried into the back
    // surface's.
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = dd::DDSD_CAPS | dd::DDSD_HEIGHT | dd::DDSD_WIDTH;
    desc.dwWidth = static_cast<dd::DWORD>(mode.width);
    desc.dwHeight = static_cast<dd::DWORD>(mode.height);
    // Without a renderer the back surface is drawn by the processor and sits in system memory.
    // With one it must be a surface the 3-D device can draw to.
    desc.ddsCaps.dwCaps = dc.renderer != nullptr ? dd::DDSCAPS_3DDEVICE | dd::DDSCAPS_OFFSCREENPLAIN
                                                 : dd::DDSCAPS_SYSTEMMEMORY | dd::DDSCAPS_OFFSCREENPLAIN;
    if (dd::FAILED(dc.directDraw->CreateSurface(&desc, &dc.back, nullptr))) return 4;
  } else {
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = dd::DDSD_CAPS | dd::DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = dd::DDSCAPS_PRIMARYSURFACE | dd::DDSCAPS_FLIP | dd::DDSCAPS_COMPLEX | extra;
    desc.dwBackBufferCount = 1;
    if (dd::FAILED(dc.directDraw->CreateSurface(&desc, &dc.primary, nullptr))) return 3;
    ClearSurface(dc.primary);
    // The search must ask for the capabilities the chain was created with, so the 3-D flag is
    // added here as well.
    dd::DDSCAPS caps{dd::DDSCAPS_BACKBUFFER | extra};
    if (dd::FAILED(dc.primary->GetAttachedSurface(&caps, &dc.back))) return 4;
  }
  if (dc.paletteEntries == nullptr) dc.paletteEntries = new dd::PALETTEENTRY[256];
  // Zeroed before CreatePalette, which takes its first colours from this table, so the palette
  // starts black.
  std::memset(dc.paletteEntries, 0, 256 * sizeof(dd::PALETTEENTRY));
  if (dc.renderer == nullptr) {
    dc.directDraw->CreatePalette(dd::DDPCAPS_8BIT | dd::DDPCAPS_ALLOW256, dc.paletteEntries, &dc.paletteObject,
                                 nullptr);
    // CreatePalette's result is not tested; a failure shows as a null object.
    if (dc.paletteObject != nullptr) dc.primary->SetPalette(dc.paletteObject);
  }
  return 0;
}

// The renderer goes first, while the surfaces it draws on still exist. The pointers are set to
// null on the way, so a second call finds nothing left to release.
bool ReleaseScreenSurfaces(ScreenRecord& s) {
  DisplayContext& dc = s.display;
  if (dc.renderer != nullptr && rendererHooks.destroy != nullptr) rendererHooks.destroy(dc.renderer);
  dc.renderer = nullptr;
  if (s.bufferingMode == BufferBlit && dc.back != nullptr) dc.back->Release();
  dc.back = nullptr;  // a flip chain's back buffer goes with its primary
  if (dc.primary != nullptr) dc.primary->Release();
  dc.primary = nullptr;
  if (dc.paletteObject != nullptr) dc.paletteObject->Release();
  dc.paletteObject = nullptr;
  return true;
}

void ClearSurface(dd::DirectDrawSurface* surface) {
  if (surface == nullptr) return;
  dd::DDSURFACEDESC desc;
  if (!LockRetried(surface, &desc)) return;
  // Whole 32-bit words of the visible width: 640 pixels at 16 bits make 320 words, 1280 bytes.
  // Rows are stepped by the pitch instead, which may be wider.
  const std::size_t bytes = desc.dwWidth * desc.ddpfPixelFormat.dwRGBBitCount / 32 * 4;
  const std::int32_t step = desc.lPitch & ~3;
  auto* row = static_cast<std::uint8_t*>(desc.lpSurface);
  for (dd::DWORD y = 0; y < desc.dwHeight; ++y, row += step) std::memset(row, 0, bytes);
  surface->Unlock(nullptr);
}

// Locks the back surface for drawing and takes over its current address. If the lock fails,
// s.origin and the windows stay as they were.
void LockScreenSurface(ScreenRecord& s, bool rebase) {
  DisplayContext& dc = s.display;
  if (dc.back == nullptr || dc.surfaceDesc == nullptr) return;  // nothing to draw on
  if (!LockRetried(dc.back, dc.surfaceDesc)) return;
  auto* address = static_cast<std::uint8_t*>(dc.surfaceDesc->lpSurface);
  // Must come before s.origin is replaced, because the old value is the base the windows are moved
  // from.
  if (rebase) RebaseWindows(s, s.origin, address);
  s.origin = address;
}

// The origin is not cleared, but it is valid for drawing only until this call.
void UnlockScreenSurface(ScreenRecord& s) {
  if (s.display.back != nullptr) s.display.back->Unlock(nullptr);
}

void LockFrameSurface(ScreenRecord& s, bool rebase, int low, int high) {
  if (low <= LockLevel && LockLevel <= high && frameLocked == 0) {
    LockScreenSurface(s, rebase);
    frameLocked = 1;
  }
}

// Use the same range as the matching LockFrameSurface. If LockLevel leaves that range between the
// two calls, this one does nothing and the surface stays locked.
void UnlockFrameSurface(ScreenRecord& s, int low, int high) {
  if (low <= LockLevel && LockLevel <= high && frameLocked != 0) {
    UnlockScreenSurface(s);
    frameLocked = 0;
  }
}

void FlipToGDI(ScreenRecord& s) {
  // Brings the surface GDI draws on to the front, so that ordinary windows and message boxes can
  // be seen.
  if (s.display.directDraw != nullptr) s.display.directDraw->FlipToGDISurface();
}

bool HasRenderer(ScreenRecord& s) { return s.display.renderer != nullptr; }

// Clips the rectangle to the window and writes the colour as 16-bit pixels. True means that no
// software fill is needed, also when clipping leaves nothing.
bool FillRectHw(ScreenRecord& s, WindowNode& window, int x, int y, int width, int height) {
  DisplayContext& dc = s.display;
  if (dc.renderer == nullptr) return false;
  if (window.bytesPerPixel != 2 || dc.paletteEntries == nullptr) return false;
  int left = std::max<int>(x, window.x);
  int top = std::max<int>(y, window.y);
  // The right and bottom edges are exclusive: x 10 with width 20 fills columns 10 to 29.
  const int right = std::min<int>(x + width, window.x + window.width);
  const int bottom = std::min<int>(y + height, window.y + window.height);
  if (left >= right || top >= bottom) return true;
  LockScreenSurface(s, false);
  const dd::PALETTEENTRY& e = dc.paletteEntries[window.colour];
  const std::uint16_t v = Pack565(e.peRed, e.peGreen, e.peBlue);
  for (int row = top; row < bottom; ++row) {
    // Row and left are not reduced by window.x and window.y, so the origin is the address of pixel
    // 0, 0 and not of the window's corner.
    std::uint8_t* p = OffsetAddress(
        window.origin, static_cast<std::intptr_t>(row) * window.pitch + static_cast<std::intptr_t>(left) * 2);
    for (int col = left; col < right; ++col, p += 2) {
      // Low byte first, as a 16-bit pixel lies in memory.
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
    }
  }
  UnlockScreenSurface(s);
  return true;
}

// ---------------------------------------------------------------------------
// Forwarders to the 3-D renderer

namespace {

// Calls the renderer's operation when a renderer exists and has it.
template <typename Hook, typename... Args>
bool Forward(ScreenRecord& s, Hook hook, Args&&... args) {
  // False means that nothing was called. The forwarders without a result ignore it, so a missing
  // renderer passes silently.
  DisplayContext& dc = s.display;
  if (dc.renderer == nullptr || hook == nullptr) return false;
  hook(*dc.renderer, dc, std::forward<Args>(args)...);
  return true;
}

// The caller passes the answer to give without a renderer: false makes a submission fall back, and
// a mode setter passes its own argument.
template <typename Result, typename Hook, typename... Args>
Result ForwardOr(ScreenRecord& s, Result without, Hook hook, Args&&... args) {
  DisplayContext& dc = s.display;
  if (dc.renderer == nullptr || hook == nullptr) return without;
  return hook(*dc.renderer, dc, std::forward<Args>(args)...);
}

}  // namespace

bool DrawPolygonHw(ScreenRecord& s, const PolygonObject& polygon) {
  return ForwardOr(s, false, rendererHooks.drawPolygon, polygon);
}

void SetRenderFlag(ScreenRecord& s, std::uint8_t flag) { Forward(s, rendererHooks.setRenderFlag, flag); }

void HwProjectPoint(ScreenRecord& s, std::int16_t scaleX, std::int16_t scaleY, ProjectedPoint& point) {
  Forward(s, rendererHooks.projectPoint, scaleX, scaleY, point);
}

void InitRenderStates(ScreenRecord& s) { Forward(s, rendererHooks.initRenderStates); }

void DrawSight(ScreenRecord& s, float scaleX, float scaleY, std::uint8_t colour) {
  Forward(s, rendererHooks.drawSight, scaleX, scaleY, colour);
}

void SetFogLevel(ScreenRecord& s, std::uint16_t level) { Forward(s, rendererHooks.setFogLevel, level); }

void SetRenderGlobalFlag(ScreenRecord& s, std::uint8_t value) { Forward(s, rendererHooks.setRenderGlobalFlag, value); }

std::uint8_t SetRenderOption(ScreenRecord& s, std::uint8_t option) {
  return ForwardOr(s, option, rendererHooks.setRenderOption, option);
}

void SetFogColour(ScreenRecord& s, std::uint8_t colour, int level) {
  Forward(s, rendererHooks.setFogColour, colour, level);
}

// Both pointers must be given; with either one null the hook is not called and neither value
// changes.
void RendererEyePosition(ScreenRecord& s, std::int32_t* x, std::int32_t* z) {
  if (x == nullptr || z == nullptr) return;
  Forward(s, rendererHooks.rendererEyePosition, x, z);
}

bool SubmitShapePolygon(ScreenRecord& s, const ShapePrimitive& line) {
  return ForwardOr(s, false, rendererHooks.submitShapePolygon, line);
}

bool SubmitShapePrimitive(ScreenRecord& s, const ShapePrimitive& dot) {
  return ForwardOr(s, false, rendererHooks.submitShapePrimitive, dot);
}

void SetProjection(ScreenRecord& s, WindowNode& window) { Forward(s, rendererHooks.setProjection, window); }

std::uint8_t SetRenderMode(ScreenRecord& s, std::uint8_t mode) {
  return ForwardOr(s, mode, rendererHooks.setRenderMode, mode);
}

void SetRenderBytes(ScreenRecord& s, const std::uint8_t bytes[6]) {
  if (bytes == nullptr) return;
  Forward(s, rendererHooks.setRenderBytes, bytes);
}

std::uint8_t SetBatchMode(ScreenRecord& s, std::uint8_t mode) {
  return ForwardOr(s, mode, rendererHooks.setBatchMode, mode);
}

void ForceTextureUpload(ScreenRecord& s) { Forward(s, rendererHooks.forceTextureUpload); }

void UploadLandTextures(ScreenRecord& s, std::int32_t eyeX, std::int32_t eyeZ) {
  Forward(s, rendererHooks.uploadLandTextures, eyeX, eyeZ);
}

// An empty grid or a missing vertex array is dropped here, so the hook can count on at least one
// column and one row.
void DrawLandPolygons(ScreenRecord& s, int level, int columns, int rows, const LandVertex* vertices) {
  if (vertices == nullptr || columns <= 0 || rows <= 0) return;
  Forward(s, rendererHooks.drawLandPolygons, level, columns, rows, vertices);
}

bool SetViewDepth(ScreenRecord& s, std::int32_t distance, std::uint16_t value) {
  return ForwardOr(s, false, rendererHooks.setViewDepth, distance, value);
}

void SetFlatColour(ScreenRecord& s, std::uint8_t colour, std::int32_t start, std::int32_t end) {
  Forward(s, rendererHooks.setFlatColour, colour, start, end);
}

void HwBeginScene(ScreenRecord& s) { Forward(s, rendererHooks.beginScene); }
void HwEndScene(ScreenRecord& s) { Forward(s, rendererHooks.endScene); }
void HwSetBackground(ScreenRecord& s, std::uint8_t flag) { Forward(s, rendererHooks.clearBackground, flag); }
