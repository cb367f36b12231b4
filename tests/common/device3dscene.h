// A 3-D device of the display service, drawing into a small offscreen 16-bit
// surface (with or without a Z buffer), with three textures bound to it: an
// 8 x 8 palettised one keyed on index 0, a 4 x 4 1:5:5:5 one with alpha, and
// a 3 x 5 5:6:5 one keyed on a range (a size that is no power of two). Their
// handles are 1, 2 and 3. The os service must have been started headless.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/device3d.h"
#include "platform/display.h"

// Builds a chain of display objects in which each step needs the one before: draw object, target
// surface, optional depth buffer, 3-D interface, device, viewport, then textures. Open stops at
// the first failure and returns false, leaving what it had made in the members for Close or the
// destructor to release. After a successful Open, Execute draws into the target and Pixel reads
// the result back. The raw pointers are counted references owned by the struct.
struct Device3DScene {
  dd::DirectDraw* draw = nullptr;
  dd::DirectDrawSurface* target = nullptr;
  d3d::Direct3D* direct3D = nullptr;
  d3d::Direct3DDevice* device = nullptr;
  d3d::Direct3DViewport* viewport = nullptr;
  std::vector<dd::DirectDrawSurface*> surfaces;
  // Runs parallel to handles by index; an entry turns null once DropTexture has released it.
  std::vector<d3d::Direct3DTexture*> textures;
  std::vector<d3d::D3DTEXTUREHANDLE> handles;
  int width = 0, height = 0;

  // A copy would release the same references a second time in its destructor.
  Device3DScene(const Device3DScene&) = delete;
  Device3DScene& operator=(const Device3DScene&) = delete;
  Device3DScene() = default;
  ~Device3DScene() { Close(); }

  static dd::DDSURFACEDESC Desc(dd::DWORD caps, dd::DWORD w, dd::DWORD h, const dd::DDPIXELFORMAT& format) {
    dd::DDSURFACEDESC d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = dd::DDSD_CAPS | dd::DDSD_WIDTH | dd::DDSD_HEIGHT | dd::DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = caps;
    d.dwWidth = w;
    d.dwHeight = h;
    d.ddpfPixelFormat = format;
    return d;
  }

  static dd::DDPIXELFORMAT Format565() {
    return {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
  }

  // Call Close before opening again, since every create call overwrites its member pointer.
  bool Open(int w, int h, bool withDepth) {
    width = w;
    height = h;
    if (dd::FAILED(dd::DirectDrawCreate(nullptr, &draw, nullptr))) return false;
    dd::DDSURFACEDESC desc = Desc(dd::DDSCAPS_OFFSCREENPLAIN | dd::DDSCAPS_3DDEVICE, static_cast<dd::DWORD>(w),
                                  static_cast<dd::DWORD>(h), Format565());
    if (dd::FAILED(draw->CreateSurface(&desc, &target, nullptr))) return false;
    // The depth surface takes the target's size and is attached before the device is made from the
    // target.
    if (withDepth) {
      dd::DDSURFACEDESC z;
      std::memset(&z, 0, sizeof z);
      z.dwSize = sizeof z;
      z.dwFlags = dd::DDSD_CAPS | dd::DDSD_WIDTH | dd::DDSD_HEIGHT;
      z.ddsCaps.dwCaps = dd::DDSCAPS_ZBUFFER;
      z.dwWidth = desc.dwWidth;
      z.dwHeight = desc.dwHeight;
      dd::DirectDrawSurface* zbuffer = nullptr;
      if (dd::FAILED(draw->CreateSurface(&z, &zbuffer, nullptr))) return false;
      const bool attached = dd::SUCCEEDED(target->AddAttachedSurface(zbuffer));
      // The attachment holds its own reference, so the local one is dropped whether or not
      // attaching worked.
      zbuffer->Release();
      if (!attached) return false;
    }
    if (dd::FAILED(d3d::QueryDirect3D(draw, &direct3D))) return false;
    dd::GUID hardware{};
    hardware.Data1 = 0x3D000001u;  // the headless driver's hardware device
    if (dd::FAILED(d3d::QueryDevice(target, hardware, direct3D, &device))) return false;
    if (dd::FAILED(direct3D->CreateViewport(&viewport, nullptr)) || dd::FAILED(device->AddViewport(viewport)))
      return false;
    return AddTextures();
  }

  // Releases in the reverse of the order of creation, then nulls the pointers, so that a second
  // call, such as the destructor's after an explicit Close, does nothing.
  void Close() {
    for (d3d::Direct3DTexture* t : textures)
      if (t != nullptr) t->Release();
    for (dd::DirectDrawSurface* s : surfaces) s->Release();
    textures.clear();
    surfaces.clear();
    handles.clear();
    if (viewport != nullptr) viewport->Release();
    if (device != nullptr) device->Release();
    if (direct3D != nullptr) direct3D->Release();
    if (target != nullptr) target->Release();
    if (draw != nullptr) draw->Release();
    viewport = nullptr;
    device = nullptr;
    direct3D = nullptr;
    target = nullptr;
    draw = nullptr;
  }

  // Releases the texture of `handle` (its handle then names nothing).
  void DropTexture(d3d::D3DTEXTUREHANDLE handle) {
    for (std::size_t i = 0; i < handles.size(); ++i) {
      if (handles[i] != handle || textures[i] == nullptr) continue;
      textures[i]->Release();
      // The slot is nulled rather than erased, which keeps both vectors aligned and stops Close
      // from releasing the texture twice. Its surface lives on until Close.
      textures[i] = nullptr;
    }
  }

  // Copies `bytes` into a new execute buffer, describes it with `data` and
  // executes it on the viewport in a scene.
  dd::HRESULT Execute(const std::vector<std::uint8_t>& bytes, const d3d::D3DEXECUTEDATA& data) {
    d3d::D3DEXECUTEBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = d3d::D3DDEB_BUFSIZE;
    // An empty program still asks for one byte, so the buffer never has size zero; nothing is
    // copied into it then.
    desc.dwBufferSize = static_cast<dd::DWORD>(bytes.empty() ? 1 : bytes.size());
    d3d::Direct3DExecuteBuffer* buffer = nullptr;
    dd::HRESULT r = device->CreateExecuteBuffer(&desc, &buffer, nullptr);
    if (dd::FAILED(r)) return r;
    buffer->Lock(&desc);
    if (!bytes.empty()) std::memcpy(desc.lpData, bytes.data(), bytes.size());
    buffer->Unlock();
    // Works on a copy because the caller's record is const; the caller need not fill in dwSize.
    d3d::D3DEXECUTEDATA d = data;
    d.dwSize = sizeof d;
    buffer->SetExecuteData(&d);
    device->BeginScene();
    r = device->Execute(buffer, viewport, d3d::D3DEXECUTE_UNCLIPPED);
    device->EndScene();
    buffer->Release();
    return r;
  }

  // The target's pixel (x, y).
  std::uint16_t Pixel(int x, int y) {
    // The caller keeps x and y inside the target, as neither is checked. A failed lock gives 0,
    // the same value as a black pixel.
    dd::DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    if (dd::FAILED(target->Lock(nullptr, &d, dd::DDLOCK_WAIT, nullptr))) return 0;
    std::uint16_t v;
    // Rows are lPitch bytes apart, which may be more than 2 * width. With a pitch of 64, pixel (3,
    // 2) is read at byte 2 * 64 + 2 * 3 = 134.
    std::memcpy(&v, static_cast<const std::uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, 2);
    target->Unlock(nullptr);
    return v;
  }

 private:
  bool AddTexture(dd::DWORD w, dd::DWORD h, const dd::DDPIXELFORMAT& format, const dd::DDCOLORKEY* key) {
    dd::DDSURFACEDESC desc = Desc(dd::DDSCAPS_TEXTURE | dd::DDSCAPS_SYSTEMMEMORY, w, h, format);
    dd::DirectDrawSurface* s = nullptr;
    if (dd::FAILED(draw->CreateSurface(&desc, &s, nullptr))) return false;
    // Stored before the next step can fail, so that Close releases it in any case.
    surfaces.push_back(s);
    if (dd::FAILED(s->Lock(nullptr, &desc, dd::DDLOCK_WAIT, nullptr))) return false;
    auto* bytes = static_cast<std::uint8_t*>(desc.lpSurface);
    // Bytes of texels in a row, without the pitch's padding: 8 for the 8 x 8 indexed texture, 6
    // for the 3 x 5 one.
    const dd::DWORD row = w * (format.dwRGBBitCount / 8);
    // Here x counts bytes, not texels, and sums wrap at 256: x = 7, y = 0 gives 259, stored as 3.
    // In the 8 x 8 texture just the texel (0, 0) gets index 0, the keyed one.
    for (dd::DWORD y = 0; y < h; ++y)
      for (dd::DWORD x = 0; x < row; ++x)
        bytes[y * static_cast<dd::DWORD>(desc.lPitch) + x] = static_cast<std::uint8_t>(x * 37 + y * 11);
    s->Unlock(nullptr);
    if (key != nullptr && dd::FAILED(s->SetColorKey(dd::DDCKEY_SRCBLT, key))) return false;
    if ((format.dwFlags & dd::DDPF_PALETTEINDEXED8) != 0) {
      dd::PALETTEENTRY entries[256];
      // Red rises, green falls and blue wraps at 256, so an index can be told from its colour:
      // index 100 becomes (100, 155, 44).
      for (int i = 0; i < 256; ++i)
        entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                      static_cast<std::uint8_t>(i * 3), 0};
      dd::DirectDrawPalette* palette = nullptr;
      if (dd::FAILED(draw->CreatePalette(dd::DDPCAPS_8BIT, entries, &palette, nullptr))) return false;
      const bool set = dd::SUCCEEDED(s->SetPalette(palette));
      palette->Release();
      if (!set) return false;
    }
    d3d::Direct3DTexture* t = nullptr;
    d3d::D3DTEXTUREHANDLE handle = 0;
    if (dd::FAILED(d3d::QueryTexture(s, &t))) return false;
    // Entered before GetHandle, so a texture whose handle fails is still released by Close.
    textures.push_back(t);
    if (dd::FAILED(t->GetHandle(device, &handle))) return false;
    handles.push_back(handle);
    return true;
  }

  bool AddTextures() {
    const dd::DDPIXELFORMAT indexed{sizeof(dd::DDPIXELFORMAT), dd::DDPF_PALETTEINDEXED8 | dd::DDPF_RGB, 8, 0, 0, 0, 0};
    const dd::DDPIXELFORMAT alpha{
        sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB | dd::DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
    // A key is a low and a high value, both inclusive; equal values key a single index.
    const dd::DDCOLORKEY zero{0, 0}, range{0x0100, 0x3000};
    // The order decides which handle each texture gets, and the first failure skips the rest.
    return AddTexture(8, 8, indexed, &zero) && AddTexture(4, 4, alpha, nullptr) &&
           AddTexture(3, 5, Format565(), &range);
  }
};
