// The display service's common part: the DirectDraw objects over CPU frame
// buffers. A backend only says which drivers and modes exist and shows the
// primary's picture.
#include "platform/display.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/displaybackend.h"
#include "platform/displaysurface.h"
#include "platform/registry.h"

namespace dd {

using internal::Device;
using internal::PaletteData;
using internal::SurfaceData;

namespace internal {

namespace {

// Maps a backend name to the function that supplies it. The choice among them follows the os
// service, so a new display backend needs an entry here to be picked.
const platform::BackendEntry<Backend> kBackends[] = {
    {"headless", &HeadlessDisplayBackend},
    {"sdl", &SdlDisplayBackend},
};

// Devices of the backend that made them; a device lives while its objects do.
std::vector<Device*> devices;
// The backend that the entries in devices belong to. CurrentDevice compares it with the present
// choice to notice a switch.
Backend* devicesBackend = nullptr;

// Asked afresh on each CurrentDevice call rather than cached, so a change of os backend is picked
// up by the next call. Null means there is no driver at all.
Backend* ChosenBackend() { return platform::FollowOsBackend(kBackends); }

}  // namespace

// Forgets the devices without deleting them. Objects that still hold a Device keep it alive, and
// the last Unref deletes it; its erase then simply finds nothing in the list.
void DetachDevices() { devices.clear(); }

// Finds or makes the one shared Device for a driver index, so that objects on the same driver see
// the same mode, primary and video memory count. The result carries no new reference: the caller
// must call Ref before using it further, and a matching Unref deletes a device nobody else holds.
Device* CurrentDevice(int index) {
  Backend* b = ChosenBackend();
  if (b == nullptr) return nullptr;
  // A switch of backend must drop the old entries before the search below, or an index could
  // return a device that belongs to the former backend.
  if (b != devicesBackend) {
    DetachDevices();
    devicesBackend = b;
  }
  for (Device* d : devices)
    if (d->index == index) return d;
  std::vector<DriverInfo> drivers = b->Drivers();
  // An index outside the driver list gives null, which includes index 0 when the backend has no
  // drivers.
  if (index < 0 || index >= static_cast<int>(drivers.size())) return nullptr;
  Device* d = new Device;
  d->backend = b;
  d->index = index;
  d->info = std::move(drivers[static_cast<std::size_t>(index)]);
  devices.push_back(d);
  return d;
}

// Drops one reference. The last one takes the device out of the list before deleting it, so
// CurrentDevice cannot hand out a dead pointer. Callers must not touch the device afterwards
// unless they hold another reference.
void Device::Unref() {
  if (--refs > 0) return;
  devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
  delete this;
}

// Hands the primary's current memory and palette to the backend. The picture only borrows these
// pointers from the surface. Clearing pending first means that any kind of present also settles
// earlier unshown writes.
void Device::Show(PresentKind kind) {
  pending = false;
  if (visible == nullptr) return;
  Picture p;
  p.width = static_cast<int>(visible->width);
  p.height = static_cast<int>(visible->height);
  p.bits = static_cast<int>(visible->format.dwRGBBitCount);
  p.pitch = visible->pitch;
  p.pixels = visible->memory.get();
  p.palette = visible->palette != nullptr ? visible->palette->entries : nullptr;
  // Only refreshes set the clock that FlushIfDue measures from; other kinds of present do not
  // delay the next refresh.
  if (kind == PresentKind::Refresh) {
    lastRefresh = backend->NowMillis();
    refreshed = true;
  }
  backend->Present(visibleWindow, p, kind);
}

// A palette change shows at once. Writes to the primary come in bursts (a
// pointer moved pixel by pixel locks and unlocks it hundreds of times): each
// one only marks the picture, and the picture is shown once the burst is
// over (no write for kQuietMillis) and at most once per kRefreshMillis, so
// what appears is the state after the burst, never a picture half way
// through it.
void Device::VisibleChanged(bool throttled) {
  if (!throttled) {
    Show(PresentKind::Refresh);
    return;
  }
  pending = true;
  lastChange = backend->NowMillis();
}

// Shows a marked picture when both waits have passed. With 1 ms quiet and 15 ms between refreshes,
// a refresh at 100 and a last write at 105 give nothing at 106 (quiet, but only 6 ms since the
// refresh) and a picture from 115 on. Before the first refresh only the quiet time counts.
void Device::FlushIfDue() {
  if (!pending) return;
  const std::uint64_t now = backend->NowMillis();
  if (now - lastChange >= kQuietMillis && (!refreshed || now - lastRefresh >= kRefreshMillis))
    Show(PresentKind::Refresh);
}

// Nothing here runs on a timer: a burst's last picture appears when someone next calls this after
// the waits have passed.
void FlushDueDevices() {
  for (std::size_t i = 0; i < devices.size(); ++i) devices[i]->FlushIfDue();
}

// A ready driver description for a backend to return: three sizes in two depths make six modes.
// The caller chooses just the amount of video memory.
DriverInfo StandardPrimaryDriver(DWORD videoMemory) {
  DriverInfo d;
  d.primary = true;
  d.description = "Primary Display Driver";
  d.name = "display";
  d.caps = DDCAPS_3D;
  d.videoMemory = videoMemory;
  for (DWORD bits : {8u, 16u}) {
    d.modes.push_back({640, 480, bits, 60});
    d.modes.push_back({800, 600, bits, 60});
    d.modes.push_back({1024, 768, bits, 60});
  }
  // Colour model 0 says this device has no hardware side, so EnumDevices reports its hardware bit
  // depths as 0.
  d.devices.push_back({"Software rasteriser", "RGB Emulation", 0, 0, 0});
  d.devices.push_back({"Frame-buffer 3-D device", "Hardware", D3DCOLOR_RGB,
                       D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE, D3DPTBLENDCAPS_MODULATEALPHA});
  return d;
}

}  // namespace internal

namespace {

constexpr DWORD kMaxSurfaceSide = 4096;

// Builds the layer's own format for a depth: palettised for 8, 5:6:5 for 16, and 8 bits per colour
// for anything else, such as a 24- or 32-bit desktop. No alpha mask is set.
DDPIXELFORMAT FormatOfBits(DWORD bits) {
  DDPIXELFORMAT f{};
  f.dwSize = sizeof f;
  f.dwRGBBitCount = bits;
  if (bits == 8) {
    f.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
  } else if (bits == 16) {
    f.dwFlags = DDPF_RGB;
    f.dwRBitMask = 0xF800;
    f.dwGBitMask = 0x07E0;
    f.dwBBitMask = 0x001F;
  } else {
    f.dwFlags = DDPF_RGB;
    f.dwRBitMask = 0xFF0000;
    f.dwGBitMask = 0x00FF00;
    f.dwBBitMask = 0x0000FF;
  }
  return f;
}

// Tells whether the set bits form one unbroken run. After the low zeros are shifted out, a run of
// ones plus one shares no bit with itself: 0x07E0 becomes 0x3F, and 0x3F & 0x40 is 0. 0x0500
// becomes 5, and 5 & 6 is 4, so it is refused. Zero must be turned away first, since the shifting
// loop would never end on it.
bool Contiguous(DWORD mask) {
  if (mask == 0) return false;
  while ((mask & 1) == 0) mask >>= 1;
  return (mask & (mask + 1)) == 0;
}

// A pixel format a surface may be given: 8-bit palettised or any 16-bit RGB.
bool AcceptFormat(const DDPIXELFORMAT& f, DDPIXELFORMAT* out) {
  if ((f.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
    // A palettised format may leave its bit count at 0; the output is the standard 8-bit format
    // either way.
    if (f.dwRGBBitCount != 8 && f.dwRGBBitCount != 0) return false;
    *out = FormatOfBits(8);
    return true;
  }
  if ((f.dwFlags & DDPF_RGB) == 0 || f.dwRGBBitCount != 16) return false;
  // The alpha mask counts only when its flag is set. It seeds the set of taken bits, so a colour
  // mask that overlaps alpha is refused like one that overlaps another colour. Masks 0x0F00,
  // 0x00F0 and 0x000F with alpha 0xF000 pass.
  const DWORD a = (f.dwFlags & DDPF_ALPHAPIXELS) != 0 ? f.dwRGBAlphaBitMask : 0;
  const DWORD masks[] = {f.dwRBitMask, f.dwGBitMask, f.dwBBitMask};
  DWORD all = a;
  for (DWORD m : masks) {
    if (!Contiguous(m) || (m & all) != 0 || m > 0xFFFF) return false;
    all |= m;
  }
  if (a > 0xFFFF) return false;
  *out = f;
  out->dwSize = sizeof *out;
  // Other flags from the caller are dropped, so the stored format claims nothing beyond RGB and
  // alpha.
  out->dwFlags &= DDPF_RGB | DDPF_ALPHAPIXELS;
  return true;
}

void FillModeDesc(const internal::ModeInfo& m, DDSURFACEDESC* d) {
  std::memset(d, 0, sizeof *d);
  d->dwSize = sizeof *d;
  d->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
  d->dwWidth = m.width;
  d->dwHeight = m.height;
  // Whole bytes per pixel, rounded up: 640 pixels at 16 bits give a pitch of 1280.
  d->lPitch = static_cast<std::int32_t>(m.width * ((m.bits + 7) / 8));
  d->dwRefreshRate = m.refresh;
  d->ddpfPixelFormat = FormatOfBits(m.bits);
}

// Allocates a zeroed frame buffer and its record, which holds a device reference until
// DestroySurface drops it. Returns null when the pixels cannot be allocated. The caller still has
// to create the interface object, link a chain and count the video memory.
SurfaceData* NewSurfaceData(Device* device, DWORD width, DWORD height, const DDPIXELFORMAT& format, DWORD caps) {
  const int bpp = static_cast<int>(format.dwRGBBitCount / 8);
  // Rows are padded to a multiple of 4 bytes: 3 pixels at 16 bits take 6 bytes and get a pitch of
  // 8. Code walking the rows must step by pitch, not by width.
  const std::int32_t pitch = static_cast<std::int32_t>((width * static_cast<DWORD>(bpp) + 3) & ~3u);
  std::uint8_t* memory = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(pitch) * height]();
  if (memory == nullptr) return nullptr;
  SurfaceData* s = new SurfaceData;
  s->device = device;
  s->caps = caps;
  s->width = width;
  s->height = height;
  s->format = format;
  s->pitch = pitch;
  s->memory.reset(memory);
  device->Ref();
  return s;
}

// Must round rows the same way as NewSurfaceData, so the video memory counted equals the memory
// allocated. 640 by 480 at 16 bits is 1280 * 480 = 614400 bytes.
DWORD FrameBytes(DWORD width, DWORD height, const DDPIXELFORMAT& format) {
  return ((width * (format.dwRGBBitCount / 8) + 3) & ~3u) * height;
}

}  // namespace

// Shared with the surfaces (displaysurface.cpp).
namespace surface {

// Overwrites the whole description except dwSize, which is saved across the clearing, so the
// caller must have set it. Optional fields are filled together with their flag. The pixel pointer
// stays null, since a description alone gives no access to the memory.
void FillDesc(const SurfaceData& s, DDSURFACEDESC* d) {
  const DWORD size = d->dwSize;
  std::memset(d, 0, sizeof *d);
  d->dwSize = size;
  d->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  d->dwWidth = s.width;
  d->dwHeight = s.height;
  d->lPitch = s.pitch;
  d->ddpfPixelFormat = s.format;
  d->ddsCaps.dwCaps = s.caps;
  if ((s.caps & DDSCAPS_ZBUFFER) != 0) {
    d->dwFlags |= DDSD_ZBUFFERBITDEPTH;
    d->dwZBufferBitDepth = s.format.dwRGBBitCount;
  }
  if (s.hasKey) {
    d->dwFlags |= DDSD_CKSRCBLT;
    d->ddckCKSrcBlt = s.key;
  }
  if (s.back != nullptr) {
    d->dwFlags |= DDSD_BACKBUFFERCOUNT;
    d->dwBackBufferCount = 1;
  }
}

// Accepts a non-empty rectangle lying wholly on the surface; right may equal the width because
// that edge is excluded. The signed tests come first and prove right and bottom positive, so the
// casts to unsigned cannot turn a negative edge into a huge one.
bool RectInside(const RECT& r, const SurfaceData& s) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && static_cast<DWORD>(r.right) <= s.width &&
         static_cast<DWORD>(r.bottom) <= s.height;
}

RECT WholeOf(const SurfaceData& s) {
  return RECT{0, 0, static_cast<std::int32_t>(s.width), static_cast<std::int32_t>(s.height)};
}

// A 16-bit pixel is stored low byte first: bytes 0x1F, 0xF8 read as 0xF81F. A bpp other than 1 is
// read as two bytes.
DWORD ReadPixel(const std::uint8_t* p, int bpp) { return bpp == 1 ? p[0] : static_cast<DWORD>(p[0] | (p[1] << 8)); }

// The counterpart of ReadPixel; with one byte per pixel, the upper bits of the value are dropped.
void WritePixel(std::uint8_t* p, int bpp, DWORD v) {
  p[0] = static_cast<std::uint8_t>(v);
  if (bpp == 2) p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace surface

// Tears down a surface and what it holds: its back buffer, its palette reference and its attached
// Z-buffer's reference. The caller must be finished with the surface and its interface object.
void Device::DestroySurface(SurfaceData* s) {
  Device* device = s->device;
  // The device forgets the surface and any pending refresh before the memory goes, so a later
  // flush cannot show freed pixels.
  if (device->visible == s) {
    device->visible = nullptr;
    device->pending = false;
  }
  if (s->back != nullptr) DestroySurface(s->back);
  if (s->palette != nullptr) ReleasePalette(s->palette);
  if (s->zbuffer != nullptr) s->zbuffer->object->Release();
  device->videoUsed -= s->videoBytes;
  delete s->object;
  delete s;
  // This comes last, through the local copy, because s is gone by now and the device itself may be
  // deleted here.
  device->Unref();
}

// Drops one reference to the palette data, such as the one a surface holds on its palette. The
// interface object and the data go together with the last reference, and then the device reference
// taken in CreatePalette is returned.
void Device::ReleasePalette(PaletteData* p) {
  if (--p->refs > 0) return;
  Device* device = p->device;
  delete p->object;
  delete p;
  device->Unref();
}

// ---------------------------------------------------------------------------

HRESULT DirectDrawEnumerate(LPDDENUMCALLBACK callback, void* context) {
  if (callback == nullptr) return DDERR_INVALIDPARAMS;
  internal::Device* first = internal::CurrentDevice(0);  // only to learn the backend
  if (first == nullptr) return DD_OK;
  first->Ref();
  std::vector<internal::DriverInfo> drivers = first->backend->Drivers();
  // The list was copied out first because this may delete the device, and the callbacks below can
  // then run without it.
  first->Unref();
  for (internal::DriverInfo& d : drivers) {
    // The callback gets a writable GUID, so it is given a copy. The primary driver is announced
    // with null instead, which is also how DirectDrawCreate selects it.
    GUID guid = d.guid;
    if (callback(d.primary ? nullptr : &guid, d.description.c_str(), d.name.c_str(), context) == DDENUMRET_CANCEL)
      break;
  }
  return DD_OK;
}

HRESULT DirectDrawCreate(const GUID* guid, DirectDraw** out, void*) {
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  internal::Device* first = internal::CurrentDevice(0);
  if (first == nullptr) return DDERR_NODIRECTDRAWHW;
  first->Ref();
  std::vector<internal::DriverInfo> drivers = first->backend->Drivers();
  // The device for index 0 was needed only to reach the backend. If no object uses it, it is
  // deleted here, and CurrentDevice below makes a fresh one when the match is index 0.
  first->Unref();
  int index = -1;
  for (std::size_t i = 0; i < drivers.size(); ++i) {
    // A null GUID selects the primary; a given GUID is compared with the other drivers only, so
    // the primary cannot be reached by its own GUID.
    const bool match = guid == nullptr ? drivers[i].primary
                                       : !drivers[i].primary && std::memcmp(&drivers[i].guid, guid, sizeof *guid) == 0;
    if (match) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index < 0) return DDERR_NODIRECTDRAWHW;
  internal::Device* device = internal::CurrentDevice(index);
  if (device == nullptr) return DDERR_NODIRECTDRAWHW;
  // This reference passes to the new DirectDraw, whose constructor takes none of its own and whose
  // destructor drops it. On failure it is dropped here.
  device->Ref();
  if (device->info.createFails) {
    device->Unref();
    return DDERR_NODIRECTDRAWHW;
  }
  *out = new DirectDraw(device);
  return DD_OK;
}

// ---------------------------------------------------------------------------
// DirectDraw

DirectDraw::DirectDraw(internal::Device* device) : device_(device) {}

// The display mode goes back first, while the device is still held; this changes nothing if
// another object owns the mode.
DirectDraw::~DirectDraw() {
  RestoreDisplayMode();
  device_->Unref();
}

ULONG DirectDraw::AddRef() { return ++refs_; }

ULONG DirectDraw::Release() {
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

// The same object with one more reference, so the caller owes an extra Release.
HRESULT DirectDraw::QueryDirectDraw2(DirectDraw** out) {
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  AddRef();
  *out = this;
  return DD_OK;
}

HRESULT DirectDraw::QueryDirect3D(Direct3D** out) {
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  *out = new Direct3D(device_);
  return DD_OK;
}

// Either block may be null, but not both. Both sizes are checked before anything is written, so a
// bad second block leaves the first untouched.
HRESULT DirectDraw::GetCaps(DDCAPS* driver, DDCAPS* emulation) {
  if (driver == nullptr && emulation == nullptr) return DDERR_INVALIDPARAMS;
  if ((driver != nullptr && driver->dwSize != sizeof(DDCAPS)) ||
      (emulation != nullptr && emulation->dwSize != sizeof(DDCAPS)))
    return DDERR_INVALIDPARAMS;
  if (device_->info.capsFail) return DDERR_GENERIC;
  const DWORD common = DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY;
  if (driver != nullptr) {
    std::memset(driver, 0, sizeof *driver);
    driver->dwSize = sizeof *driver;
    driver->dwCaps = device_->info.caps | common;
    driver->dwVidMemTotal = device_->info.videoMemory;
    driver->dwVidMemFree = device_->info.videoMemory - device_->videoUsed;
    driver->ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER |
                             DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PALETTE | DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY |
                             DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ZBUFFER |
                             ((device_->info.caps & DDCAPS_3D) != 0 ? DDSCAPS_3DDEVICE : 0);
  }
  if (emulation != nullptr) {
    std::memset(emulation, 0, sizeof *emulation);
    emulation->dwSize = sizeof *emulation;
    emulation->dwCaps = common;
    emulation->ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_ZBUFFER;
  }
  return DD_OK;
}

// All kinds of surface draw on one pool, so the capabilities decide whether the question is
// allowed but not the numbers returned. Either output may be null.
HRESULT DirectDraw::GetAvailableVidMem(const DDSCAPS* caps, DWORD* total, DWORD* free) {
  if (caps == nullptr) return DDERR_INVALIDPARAMS;
  if ((caps->dwCaps & DDSCAPS_TEXTURE) != 0 && device_->info.textureQueryFails) return DDERR_NODIRECTDRAWHW;
  if ((caps->dwCaps &
       (DDSCAPS_VIDEOMEMORY | DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_ZBUFFER)) == 0)
    return DDERR_INVALIDCAPS;
  if (total != nullptr) *total = device_->info.videoMemory;
  if (free != nullptr) *free = device_->info.videoMemory - device_->videoUsed;
  return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC* desc) {
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  internal::ModeInfo m = device_->mode;
  // A depth of 0 marks that no mode has been set; the desktop's size and depth are then reported,
  // with a fixed rate of 60.
  if (m.bits == 0) {
    const internal::DesktopMode d = device_->backend->Desktop();
    m = {d.width, d.height, d.bits, 60};
  }
  FillModeDesc(m, desc);
  return DD_OK;
}

HRESULT DirectDraw::EnumDisplayModes(DWORD flags, const DDSURFACEDESC* filter, void* context,
                                     LPDDENUMMODESCALLBACK callback) {
  if (callback == nullptr) return DDERR_INVALIDPARAMS;
  // The loop works on a copy and reads no member, so the callback may even release this object.
  const std::vector<internal::ModeInfo> modes = device_->info.modes;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    internal::ModeInfo m = modes[i];
    if ((flags & DDEDM_REFRESHRATES) == 0) {
      // Without refresh rates a mode is listed once.
      bool seen = false;
      // Looks back for the same size and depth: 640 by 480 by 16 at 60 and at 75 is listed at the
      // first of them, with the refresh rate given as 0.
      for (std::size_t j = 0; j < i; ++j)
        seen = seen || (modes[j].width == m.width && modes[j].height == m.height && modes[j].bits == m.bits);
      if (seen) continue;
      m.refresh = 0;
    }
    if (filter != nullptr) {
      if ((filter->dwFlags & DDSD_WIDTH) != 0 && filter->dwWidth != m.width) continue;
      if ((filter->dwFlags & DDSD_HEIGHT) != 0 && filter->dwHeight != m.height) continue;
      if ((filter->dwFlags & DDSD_PIXELFORMAT) != 0 && filter->ddpfPixelFormat.dwRGBBitCount != m.bits) continue;
      if ((filter->dwFlags & DDSD_REFRESHRATE) != 0 && filter->dwRefreshRate != m.refresh) continue;
    }
    DDSURFACEDESC d;
    FillModeDesc(m, &d);
    if (callback(&d, context) == DDENUMRET_CANCEL) break;
  }
  return DD_OK;
}

HRESULT DirectDraw::SetCooperativeLevel(os::HWND window, DWORD flags) {
  const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  // Exclusive and full screen must come together or not at all: 0x11 and 0x08 are accepted, 0x10
  // alone is refused.
  if (flags == 0 || exclusive != ((flags & DDSCL_FULLSCREEN) != 0)) return DDERR_INVALIDPARAMS;
  if (exclusive && (flags & DDSCL_NORMAL) != 0) return DDERR_INVALIDPARAMS;
  window_ = window;
  level_ = flags;
  // A primary already on show follows its owner to the new window; another object's window does
  // not take it over.
  if (device_->visible != nullptr && device_->modeOwner == this) device_->visibleWindow = window;
  return DD_OK;
}

// Takes the first listed mode that fits; a refresh of 0 accepts any rate. The mode belongs to the
// shared device, and modeOwner records who set it last, so that only that object's restore undoes
// it.
HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refresh, DWORD) {
  if ((level_ & DDSCL_EXCLUSIVE) == 0) return DDERR_NOEXCLUSIVEMODE;
  for (const internal::ModeInfo& m : device_->info.modes) {
    if (m.width != width || m.height != height || m.bits != bits) continue;
    if (refresh != 0 && m.refresh != refresh) continue;
    device_->mode = m;
    device_->modeOwner = this;
    device_->backend->ModeSet(window_, &device_->mode);
    return DD_OK;
  }
  return DDERR_INVALIDMODE;
}

// Succeeds without doing anything when this object does not own the mode, so it can be called
// repeatedly.
HRESULT DirectDraw::RestoreDisplayMode() {
  if (device_->modeOwner == this) {
    device_->mode = {};
    device_->modeOwner = nullptr;
    device_->backend->ModeSet(window_, nullptr);
  }
  return DD_OK;
}

// Two separate paths: a primary takes its size and format from the display mode and may bring one
// back buffer, while other surfaces use the caller's size. Arguments and free memory are checked
// before allocation, and out stays null on failure.
HRESULT DirectDraw::CreateSurface(DDSURFACEDESC* desc, DirectDrawSurface** out, void*) {
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC) || (desc->dwFlags & DDSD_CAPS) == 0)
    return DDERR_INVALIDPARAMS;
  Device* d = device_;
  DWORD caps = desc->ddsCaps.dwCaps;
  const bool threeD = (caps & DDSCAPS_3DDEVICE) != 0;
  if (threeD && (d->info.caps & DDCAPS_3D) == 0) return DDERR_INVALIDCAPS;
  if ((caps & DDSCAPS_SYSTEMMEMORY) != 0 && (caps & DDSCAPS_VIDEOMEMORY) != 0) return DDERR_INVALIDCAPS;

  if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != 0) return DDERR_INVALIDPARAMS;
    if ((caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER)) != 0) return DDERR_INVALIDCAPS;
    if (d->visible != nullptr) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    // The desktop is not ours to draw into: a primary needs a mode of our own.
    if ((level_ & DDSCL_EXCLUSIVE) == 0 || d->mode.bits == 0) return DDERR_NOEXCLUSIVEMODE;
    if (d->mode.bits != 8 && d->mode.bits != 16) return DDERR_INVALIDMODE;
    const bool chain = (caps & DDSCAPS_FLIP) != 0;
    if (chain) {
      if ((caps & DDSCAPS_COMPLEX) == 0 || (desc->dwFlags & DDSD_BACKBUFFERCOUNT) == 0 || desc->dwBackBufferCount != 1)
        return DDERR_INVALIDPARAMS;
    } else if ((caps & DDSCAPS_COMPLEX) != 0 || (desc->dwFlags & DDSD_BACKBUFFERCOUNT) != 0) {
      return DDERR_INVALIDPARAMS;
    }
    const DDPIXELFORMAT format = FormatOfBits(d->mode.bits);
    const DWORD frame = FrameBytes(d->mode.width, d->mode.height, format);
    // A chain needs room for both frames at once: at 640 by 480 by 16 that is 2 * 614400 = 1228800
    // bytes.
    const DWORD need = chain ? 2 * frame : frame;
    // Space is checked before it is added to videoUsed, here and below, which keeps this unsigned
    // subtraction from wrapping.
    if (d->info.videoMemory - d->videoUsed < need) return DDERR_OUTOFVIDEOMEMORY;
    SurfaceData* front =
        NewSurfaceData(d, d->mode.width, d->mode.height, format,
                       (caps & ~DDSCAPS_BACKBUFFER) | DDSCAPS_VIDEOMEMORY | (chain ? DDSCAPS_FRONTBUFFER : 0));
    if (front == nullptr) return DDERR_OUTOFMEMORY;
    if (chain) {
      SurfaceData* back = NewSurfaceData(
          d, d->mode.width, d->mode.height, format,
          DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY | (threeD ? DDSCAPS_3DDEVICE : 0));
      if (back == nullptr) {
        Device::DestroySurface(front);
        return DDERR_OUTOFMEMORY;
      }
      // The links make the pair one unit: destroying the front follows its back pointer. Each half
      // carries its own share of the video memory, so together they return exactly what is added
      // below.
      back->front = front;
      back->videoBytes = frame;
      back->object = new DirectDrawSurface(back);
      front->back = back;
    }
    front->videoBytes = frame;
    d->videoUsed += need;
    front->object = new DirectDrawSurface(front);
    d->visible = front;
    d->visibleWindow = window_;
    // Shows the new, zeroed primary at once. It must follow the two assignments above, since Show
    // does nothing without a visible surface and presents to visibleWindow.
    d->VisibleChanged(false);
    *out = front->object;
    return DD_OK;
  }

  // Sides run from 1 to 4096, which also keeps the 32-bit size sums in range: 4096 * 2 * 4096 is
  // 33554432 bytes.
  if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc->dwWidth == 0 ||
      desc->dwHeight == 0 || desc->dwWidth > kMaxSurfaceSide || desc->dwHeight > kMaxSurfaceSide)
    return DDERR_INVALIDPARAMS;
  if ((caps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_FRONTBUFFER)) != 0)
    return DDERR_INVALIDCAPS;
  if ((caps & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER)) == 0) return DDERR_INVALIDCAPS;

  DDPIXELFORMAT format{};
  // The Z-buffer capability takes precedence over a pixel format in the description; the depth is
  // 16 bits when none is given.
  if ((caps & DDSCAPS_ZBUFFER) != 0) {
    DWORD depth = 16;
    if ((desc->dwFlags & DDSD_ZBUFFERBITDEPTH) != 0) depth = desc->dwZBufferBitDepth;
    if (depth != 16) return DDERR_INVALIDPIXELFORMAT;
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_ZBUFFER;
    format.dwRGBBitCount = 16;
  } else if ((desc->dwFlags & DDSD_PIXELFORMAT) != 0) {
    if (!AcceptFormat(desc->ddpfPixelFormat, &format)) return DDERR_INVALIDPIXELFORMAT;
  } else {
    // With no format given, the surface takes the depth of the current mode, or 16 when none is
    // set.
    const DWORD bits = d->mode.bits != 0 ? d->mode.bits : 16;
    if (bits != 8 && bits != 16) return DDERR_INVALIDPIXELFORMAT;
    format = FormatOfBits(bits);
  }

  const DWORD bytes = FrameBytes(desc->dwWidth, desc->dwHeight, format);
  const bool fits = d->info.videoMemory - d->videoUsed >= bytes;
  bool video;
  // Placement is a matter of accounting, as the pixels are CPU memory either way. A request for
  // system memory is not counted; video, 3-D and Z-buffer surfaces must fit or fail.
  if ((caps & DDSCAPS_SYSTEMMEMORY) != 0) {
    video = false;
  } else if ((caps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE | DDSCAPS_ZBUFFER)) != 0) {
    if (!fits) return DDERR_OUTOFVIDEOMEMORY;
    video = true;
  } else {
    video = fits;  // a plain surface goes to system memory when video memory is full
  }
  // The stored capabilities name the place actually chosen, so a description read back later tells
  // the caller where a plain surface ended up.
  caps = (caps & ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY)) | (video ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
  SurfaceData* s = NewSurfaceData(d, desc->dwWidth, desc->dwHeight, format, caps);
  if (s == nullptr) return DDERR_OUTOFMEMORY;
  if (video) {
    s->videoBytes = bytes;
    d->videoUsed += bytes;
  }
  if ((desc->dwFlags & DDSD_CKSRCBLT) != 0) {
    s->hasKey = true;
    s->key = desc->ddckCKSrcBlt;
  }
  s->object = new DirectDrawSurface(s);
  *out = s->object;
  return DD_OK;
}

// Copies the full table, so entries must point to as many colours as PaletteData holds, and the
// caller may free its array afterwards.
HRESULT DirectDraw::CreatePalette(DWORD flags, const PALETTEENTRY* entries, DirectDrawPalette** out, void*) {
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if ((flags & DDPCAPS_8BIT) == 0 || entries == nullptr) return DDERR_INVALIDPARAMS;
  PaletteData* p = new PaletteData;
  p->device = device_;
  p->caps = flags;
  std::memcpy(p->entries, entries, sizeof p->entries);
  device_->Ref();
  p->object = new DirectDrawPalette(p);
  *out = p->object;
  return DD_OK;
}

// Succeeds and changes nothing: the primary is a CPU buffer shown by the backend, with no separate
// GDI surface to flip to.
HRESULT DirectDraw::FlipToGDISurface() { return DD_OK; }

// ---------------------------------------------------------------------------
// Direct3D: the capability query

Direct3D::Direct3D(internal::Device* device) : device_(device) { device_->Ref(); }
// Returns the reference its constructor took, which lets this object outlive the DirectDraw that
// made it.
Direct3D::~Direct3D() { device_->Unref(); }

ULONG Direct3D::AddRef() { return ++refs_; }

ULONG Direct3D::Release() {
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

// Works on a copy of the device list, and each callback gets local structures and strings, valid
// for that call alone.
HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) {
  if (callback == nullptr) return DDERR_INVALIDPARAMS;
  const std::vector<internal::Device3DInfo> list = device_->info.devices;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const internal::Device3DInfo& info = list[i];
    GUID guid{};
    // The GUID is made from the list position: the first device gets 0x3D000000, the second
    // 0x3D000001. Reordering a driver's devices therefore changes their GUIDs.
    guid.Data1 = 0x3D000000u + static_cast<std::uint32_t>(i);
    D3DDEVICEDESC hardware{};
    hardware.dwSize = sizeof hardware;
    hardware.dcmColorModel = info.colorModel;
    hardware.dpcTriCaps.dwRasterCaps = info.rasterCaps;
    hardware.dpcTriCaps.dwTextureBlendCaps = info.textureBlendCaps;
    hardware.dwDeviceRenderBitDepth = info.colorModel != 0 ? 16 : 0;
    hardware.dwDeviceZBufferBitDepth = info.colorModel != 0 ? 16 : 0;
    // Every device can also be emulated in software.
    D3DDEVICEDESC emulation{};
    emulation.dwSize = sizeof emulation;
    emulation.dcmColorModel = D3DCOLOR_RGB;
    emulation.dpcTriCaps.dwRasterCaps = D3DPRASTERCAPS_FOGVERTEX;
    emulation.dpcTriCaps.dwTextureBlendCaps = D3DPTBLENDCAPS_MODULATEALPHA;
    emulation.dwDeviceRenderBitDepth = 16;
    emulation.dwDeviceZBufferBitDepth = 16;
    std::string description = info.description, name = info.name;
    if (callback(&guid, description.c_str(), name.c_str(), &hardware, &emulation, context) == DDENUMRET_CANCEL) break;
  }
  return DD_OK;
}

}  // namespace dd
