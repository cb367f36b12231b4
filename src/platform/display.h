// The display service: drivers, capabilities, display modes, surfaces, lock,
// blit, flip and palettes, in the shape of the DirectDraw calls the game code
// was written against; each call here stands for one call there.
//
// Every surface is a CPU frame buffer of its own (8-bit palettised, or 16-bit
// 5:6:5 unless a texture asks for another 16-bit format). Behaviours the game
// relies on, and that this layer keeps:
//  - Lock never fails on a live surface and always gives the same memory;
//    a surface's memory stays put until it is released.
//  - Flip swaps the memory of the front and back surfaces, so after a flip the
//    back buffer holds the frame shown two presents ago.
//  - The picture shown is the primary surface with its palette. A flip or a
//    blit onto the primary shows it at once, and so does a palette change on
//    it; unlocks of the primary show without a present once their burst is
//    over (no unlock for kQuietMillis), at most once per kRefreshMillis, at
//    the next display call (and, on the sdl backend, at the os service's
//    next pump, wait or sleep).
//  - Blit rectangles exclude their right and bottom edges.
//
// Two backends: "sdl" shows the primary scaled into the window; "headless"
// keeps it in memory for tests (displayheadless.h). The backend follows the
// os service's (os::BackendName); before os::Start there is no driver.
#pragma once

#include <cstdint>

#include "platform/os.h"

namespace dd {

using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using HRESULT = std::int32_t;

inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT DDERR_GENERIC = -1;
inline constexpr HRESULT DDERR_INVALIDPARAMS = -2;
inline constexpr HRESULT DDERR_INVALIDCAPS = -3;
inline constexpr HRESULT DDERR_INVALIDMODE = -4;
inline constexpr HRESULT DDERR_INVALIDRECT = -5;
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = -6;
inline constexpr HRESULT DDERR_OUTOFMEMORY = -7;
inline constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = -8;
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = -9;
inline constexpr HRESULT DDERR_NOTFOUND = -10;
inline constexpr HRESULT DDERR_NOTLOCKED = -11;
inline constexpr HRESULT DDERR_NOTFLIPPABLE = -12;
inline constexpr HRESULT DDERR_SURFACEBUSY = -13;
inline constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = -14;
inline constexpr HRESULT DDERR_SURFACEALREADYATTACHED = -15;
inline constexpr HRESULT DDERR_CANNOTATTACHSURFACE = -16;
inline constexpr HRESULT DDERR_NOCOLORKEY = -17;
inline constexpr HRESULT DDERR_NODIRECTDRAWHW = -18;
inline constexpr HRESULT DDERR_NOINTERFACE = -19;
inline constexpr HRESULT DDERR_UNSUPPORTED = -20;

inline bool FAILED(HRESULT r) { return r < 0; }
inline bool SUCCEEDED(HRESULT r) { return r >= 0; }

// Enumeration callbacks return one of these.
inline constexpr int DDENUMRET_CANCEL = 0;
inline constexpr int DDENUMRET_OK = 1;

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

struct RECT {
  std::int32_t left, top, right, bottom;  // right and bottom are outside
};

struct PALETTEENTRY {
  std::uint8_t peRed, peGreen, peBlue, peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

// Surface capabilities.
inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
inline constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
inline constexpr DWORD DDSCAPS_FLIP = 0x00000010;
inline constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
inline constexpr DWORD DDSCAPS_PALETTE = 0x00000100;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
inline constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
inline constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
inline constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;

struct DDSCAPS {
  DWORD dwCaps;
};

// Driver capabilities (DDCAPS.dwCaps).
inline constexpr DWORD DDCAPS_3D = 0x00000001;
inline constexpr DWORD DDCAPS_BLT = 0x00000040;
inline constexpr DWORD DDCAPS_BLTSTRETCH = 0x00000200;
inline constexpr DWORD DDCAPS_COLORKEY = 0x00400000;
inline constexpr DWORD DDCAPS_BANKSWITCHED = 0x08000000;

// The capability block keeps the size the game code gives it (316 bytes).
struct DDCAPS {
  DWORD dwSize;
  DWORD dwCaps;
  DWORD dwVidMemTotal;
  DWORD dwVidMemFree;
  DDSCAPS ddsCaps;  // the surface capabilities the driver offers
  std::uint8_t reserved[296];
};
static_assert(sizeof(DDCAPS) == 316);

// Pixel formats.
inline constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
inline constexpr DWORD DDPF_RGB = 0x00000040;
inline constexpr DWORD DDPF_ZBUFFER = 0x00000400;

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwRGBBitCount;  // also the Z-buffer depth with DDPF_ZBUFFER
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;  // a pixel from low to high (both included) is transparent
  DWORD dwColorSpaceHighValue;
};

// Which fields of a surface description are valid.
inline constexpr DWORD DDSD_CAPS = 0x00000001;
inline constexpr DWORD DDSD_HEIGHT = 0x00000002;
inline constexpr DWORD DDSD_WIDTH = 0x00000004;
inline constexpr DWORD DDSD_PITCH = 0x00000008;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
inline constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x00000040;
inline constexpr DWORD DDSD_LPSURFACE = 0x00000800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
inline constexpr DWORD DDSD_CKSRCBLT = 0x00010000;
inline constexpr DWORD DDSD_REFRESHRATE = 0x00040000;

struct DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  std::int32_t lPitch;
  DWORD dwBackBufferCount;
  DWORD dwZBufferBitDepth;
  DWORD dwRefreshRate;
  DDCOLORKEY ddckCKSrcBlt;
  void* lpSurface;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

// Call flags.
inline constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
inline constexpr DWORD DDSCL_NORMAL = 0x00000008;
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
inline constexpr DWORD DDEDM_REFRESHRATES = 0x00000001;
inline constexpr DWORD DDLOCK_WAIT = 0x00000001;
inline constexpr DWORD DDBLT_COLORFILL = 0x00000400;
inline constexpr DWORD DDBLT_KEYSRC = 0x00008000;
inline constexpr DWORD DDBLT_WAIT = 0x01000000;
inline constexpr DWORD DDFLIP_WAIT = 0x00000001;
inline constexpr DWORD DDCKEY_SRCBLT = 0x00000008;
inline constexpr DWORD DDPCAPS_8BIT = 0x00000004;
inline constexpr DWORD DDPCAPS_ALLOW256 = 0x00000040;

struct DDBLTFX {
  DWORD dwSize;
  DWORD dwFillColor;  // with DDBLT_COLORFILL: the pixel value
};

// Direct3D device descriptions, as far as the display's capability query needs them.
inline constexpr DWORD D3DCOLOR_MONO = 1;
inline constexpr DWORD D3DCOLOR_RGB = 2;
inline constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = 0x00000080;
inline constexpr DWORD D3DPRASTERCAPS_FOGTABLE = 0x00000100;
inline constexpr DWORD D3DPTBLENDCAPS_MODULATEALPHA = 0x00000008;

struct D3DPRIMCAPS {
  DWORD dwRasterCaps;
  DWORD dwTextureBlendCaps;
};

struct D3DDEVICEDESC {
  DWORD dwSize;
  DWORD dcmColorModel;  // 0: no device of this kind
  D3DPRIMCAPS dpcTriCaps;
  DWORD dwDeviceRenderBitDepth;
  DWORD dwDeviceZBufferBitDepth;
};

class DirectDraw;
class DirectDrawSurface;
class DirectDrawPalette;
class Direct3D;

using LPDDENUMCALLBACK = int (*)(GUID* guid, const char* description, const char* name, void* context);
using LPDDENUMMODESCALLBACK = int (*)(DDSURFACEDESC* desc, void* context);
using LPD3DENUMDEVICESCALLBACK = int (*)(GUID* guid, const char* description, const char* name, D3DDEVICEDESC* hardware,
                                         D3DDEVICEDESC* emulation, void* context);

// Lists the display drivers; the primary display driver comes first, with a null GUID.
HRESULT DirectDrawEnumerate(LPDDENUMCALLBACK callback, void* context);
// A DirectDraw object on the driver with that GUID, or the primary for null.
HRESULT DirectDrawCreate(const GUID* guid, DirectDraw** out, void* outer);

namespace internal {
struct Device;
struct SurfaceData;
struct PaletteData;
}  // namespace internal

// The interfaces below are the objects' own: one object serves every version
// of the interface (QueryDirectDraw2 hands back the same object).
class DirectDraw {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT QueryDirectDraw2(DirectDraw** out);
  // E_NOINTERFACE's counterpart: DDERR_NOINTERFACE when the driver has no 3-D device.
  HRESULT QueryDirect3D(Direct3D** out);

  HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation);
  HRESULT GetAvailableVidMem(const DDSCAPS* caps, DWORD* total, DWORD* free);
  HRESULT GetDisplayMode(DDSURFACEDESC* desc);
  HRESULT EnumDisplayModes(DWORD flags, const DDSURFACEDESC* filter, void* context, LPDDENUMMODESCALLBACK callback);
  HRESULT SetCooperativeLevel(os::HWND window, DWORD flags);
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refresh, DWORD flags);
  HRESULT RestoreDisplayMode();
  HRESULT CreateSurface(DDSURFACEDESC* desc, DirectDrawSurface** out, void* outer);
  HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries, DirectDrawPalette** out, void* outer);
  HRESULT FlipToGDISurface();

 private:
  friend HRESULT DirectDrawCreate(const GUID*, DirectDraw**, void*);
  explicit DirectDraw(internal::Device* device);
  ~DirectDraw();
  internal::Device* device_;
  ULONG refs_ = 1;
  os::HWND window_ = nullptr;
  DWORD level_ = 0;
  bool ownsMode_ = false;
};

class DirectDrawSurface {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT Lock(const RECT* rect, DDSURFACEDESC* desc, DWORD flags, void* event);
  HRESULT Unlock(void* pointer);
  HRESULT Blt(const RECT* destRect, DirectDrawSurface* source, const RECT* sourceRect, DWORD flags, const DDBLTFX* fx);
  HRESULT Flip(DirectDrawSurface* target, DWORD flags);
  // The back buffer of a flip chain lives and dies with its front: it is lent
  // without a reference, and releasing it alone does nothing.
  HRESULT GetAttachedSurface(const DDSCAPS* caps, DirectDrawSurface** out);
  HRESULT AddAttachedSurface(DirectDrawSurface* zbuffer);
  HRESULT DeleteAttachedSurface(DWORD flags, DirectDrawSurface* zbuffer);
  HRESULT GetSurfaceDesc(DDSURFACEDESC* desc);
  HRESULT GetPixelFormat(DDPIXELFORMAT* format);
  HRESULT GetCaps(DDSCAPS* caps);
  HRESULT SetPalette(DirectDrawPalette* palette);
  HRESULT GetPalette(DirectDrawPalette** out);
  HRESULT SetColorKey(DWORD flags, const DDCOLORKEY* key);
  HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key);
  HRESULT IsLost();
  HRESULT Restore();

 private:
  friend class DirectDraw;
  friend struct internal::Device;
  explicit DirectDrawSurface(internal::SurfaceData* data);
  ~DirectDrawSurface();
  internal::SurfaceData* data_;
};

class DirectDrawPalette {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT GetCaps(DWORD* caps);
  HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* out);
  HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries);

 private:
  friend class DirectDraw;
  friend class DirectDrawSurface;
  friend struct internal::Device;
  explicit DirectDrawPalette(internal::PaletteData* data);
  ~DirectDrawPalette();
  internal::PaletteData* data_;
};

// The 3-D side of a driver, as far as the display's capability query goes:
// the 3-D renderer adds its own calls when it comes.
class Direct3D {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context);

 private:
  friend class DirectDraw;
  explicit Direct3D(internal::Device* device);
  ~Direct3D();
  internal::Device* device_;
  ULONG refs_ = 1;
};

// Shortest time between two pictures shown without a present, and the quiet
// time that ends a burst of writes to the primary.
inline constexpr std::uint32_t kRefreshMillis = 15;
inline constexpr std::uint32_t kQuietMillis = 1;

}  // namespace dd
