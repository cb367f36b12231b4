// The device3d objects and the execute-buffer interpreter. Drawing itself is
// in device3draster.cpp.
#include "platform/device3d.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace d3d {

namespace internal {

// Everything one device owns or points to while it draws. The target holds a counted reference,
// but textures, materials and viewports are plain pointers: each of those objects removes itself
// from here in its destructor, and the device's destructor clears the links from the other side.
// Handles in the textures and materials point back at this struct's address, so it must not move
// while the device lives.
struct DeviceState {
  dd::DirectDrawSurface* target = nullptr;
  DWORD width = 0, height = 0;
  // One float for each target pixel, packed row after row with no pitch. It is the only depth
  // storage drawn to; the attached Z surface itself is never written here.
  std::vector<float> depth;  // empty: no Z buffer attached
  raster::State state;
  // Kept from one execute to the next, since Run only overwrites or grows it: a buffer may draw
  // vertices that an earlier one copied.
  std::vector<D3DTLVERTEX> vertices;  // what PROCESSVERTICES copied
  std::unordered_map<DWORD, Direct3DTexture*> textures;
  std::unordered_map<DWORD, Direct3DMaterial*> materials;
  std::vector<Direct3DViewport*> viewports;
  std::vector<D3DMATRIX> matrices;
  std::vector<bool> matrixUsed;
  // Starts at 1 so that 0 can mean no texture, which is how Prepare reads it.
  DWORD nextHandle = 1;
  bool inScene = false;
  int executes = 0;

  // Textures as the rasteriser reads them, built at most once per execute.
  std::unordered_map<DWORD, raster::Texture> prepared;
  // An execute's triangles, drawn by bands of rows before the target is unlocked.
  raster::Batch batch;

  const raster::Texture* Prepare(DWORD handle);
  bool LockTarget(raster::Target* out, const Direct3DViewport& viewport, dd::DDSURFACEDESC* desc);
  // Call this once for each LockTarget that returned true, and never after one that returned
  // false.
  void UnlockTarget() { target->Unlock(nullptr); }
  HRESULT Run(const Direct3DExecuteBuffer& buffer, const Direct3DViewport& viewport);
};

}  // namespace internal

using internal::DeviceState;

namespace {

bool SameGuid(const dd::GUID& a, const dd::GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An object's handle on one device: the one it was given there, else a new
// one entered in that device's table. Textures and materials share the
// device's handle numbers.
template <class Object>
DWORD HandleOn(DeviceState* s, std::vector<std::pair<DeviceState*, DWORD>>& handles,
               std::unordered_map<DWORD, Object*>& table, Object* object) {
  // A linear search, as an object has one entry for each device that asked. Asking again returns
  // the same number: if a texture got 3 on this device, later calls also give 3 and nextHandle
  // stays put.
  for (auto& [d, h] : handles)
    if (d == s) return h;
  const DWORD h = s->nextHandle++;
  table[h] = object;
  // The object needs its own record of the pair so that its destructor can find the table entry
  // and erase it. The table holds a plain pointer and does not keep the object alive.
  handles.emplace_back(s, h);
  return h;
}

// The caps of our rasteriser, on top of what the display says of the device.
void FillDescription(const dd::D3DDEVICEDESC& from, D3DDEVICEDESC* to) {
  std::memset(to, 0, sizeof *to);
  to->dwSize = sizeof *to;
  to->dwFlags = 0xFFFF;
  to->dcmColorModel = from.dcmColorModel;
  // Colour model 0 leaves the description without any caps: just size, flags and a zero model.
  // EnumDevices passes on both a hardware and an emulation description, so a program can tell from
  // this which of them is empty.
  if (from.dcmColorModel == 0) return;
  to->dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX;
  to->dtcTransformCaps = {sizeof(D3DTRANSFORMCAPS), 0};
  to->dlcLightingCaps = {sizeof(D3DLIGHTINGCAPS), 0, 0, 0};
  D3DPRIMCAPS caps{};
  caps.dwSize = sizeof caps;
  // The display's raster caps are kept and dithering is added. The texture blend caps below are
  // joined the same way, while the other primitive caps are set outright.
  caps.dwRasterCaps = from.dpcTriCaps.dwRasterCaps | D3DPRASTERCAPS_DITHER;
  caps.dwZCmpCaps = 0xFF;  // every comparison
  caps.dwSrcBlendCaps = caps.dwDestBlendCaps = 0x3FF;
  caps.dwAlphaCmpCaps = D3DPCMPCAPS_ALWAYS;
  caps.dwShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB;
  caps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE;
  caps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR;
  caps.dwTextureBlendCaps =
      from.dpcTriCaps.dwTextureBlendCaps | D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_DECALALPHA;
  caps.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP;
  // Lines and triangles report the same caps, so a change to caps must hold for both.
  to->dpcLineCaps = caps;
  to->dpcTriCaps = caps;
  to->dwDeviceRenderBitDepth = DDBD_16;
  // Any nonzero Z depth from the display is reported as 16 bits, and zero stays zero.
  to->dwDeviceZBufferBitDepth = from.dwDeviceZBufferBitDepth != 0 ? DDBD_16 : 0;
  to->dwMaxBufferSize = 0;
  to->dwMaxVertexCount = 65535;
}

// Carries the program's callback and context through the display's enumeration, which passes on a
// single context pointer.
struct EnumForward {
  LPD3DENUMDEVICESCALLBACK callback;
  void* context;
};

// Sits between the two enumerations: it converts both descriptions to this module's type and then
// calls the program. The callback's result goes back unchanged, so a cancel from the program ends
// the display's enumeration too. The descriptions live on this stack frame, so the callback must
// copy what it wants to keep.
int ForwardDevice(dd::GUID* guid, const char* description, const char* name, dd::D3DDEVICEDESC* hardware,
                  dd::D3DDEVICEDESC* emulation, void* context) {
  auto* f = static_cast<EnumForward*>(context);
  D3DDEVICEDESC hw, em;
  FillDescription(*hardware, &hw);
  FillDescription(*emulation, &em);
  return f->callback(guid, description, name, &hw, &em, f->context);
}

struct GuidSearch {
  dd::GUID guid;
  bool found = false;
};

// Used by QueryDevice to learn whether the display offers a device. The first match cancels the
// enumeration; an entry with a null guid never matches.
int FindGuid(dd::GUID* guid, const char*, const char*, dd::D3DDEVICEDESC*, dd::D3DDEVICEDESC*, void* context) {
  auto* s = static_cast<GuidSearch*>(context);
  if (guid != nullptr && SameGuid(*guid, s->guid)) s->found = true;
  return s->found ? dd::DDENUMRET_CANCEL : dd::DDENUMRET_OK;
}

bool Is16BitRGB(const dd::DDPIXELFORMAT& f) { return (f.dwFlags & dd::DDPF_RGB) != 0 && f.dwRGBBitCount == 16; }

// Instruction records sit at arbitrary byte offsets in the buffer, so they are copied out instead
// of being read through a cast pointer, which could be misaligned. The caller must already have
// checked that sizeof(T) bytes are there.
template <typename T>
T ReadAt(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Direct3D

HRESULT QueryDirect3D(dd::DirectDraw* directDraw, Direct3D** out) {
  // The out pointer is checked before the other arguments so that it can be set to null first:
  // every later failure leaves the caller with null and not an old value.
  if (out == nullptr) return dd::DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (directDraw == nullptr) return dd::DDERR_INVALIDPARAMS;
  dd::Direct3D* caps = nullptr;
  // The reference obtained here passes to the new Direct3D, whose destructor releases it, so there
  // is no release in this function.
  const HRESULT r = directDraw->QueryDirect3D(&caps);
  if (dd::FAILED(r)) return r;
  *out = new Direct3D(directDraw, caps);
  return D3D_OK;
}

Direct3D::Direct3D(dd::DirectDraw* directDraw, dd::Direct3D* caps) : directDraw_(directDraw), caps_(caps) {
  directDraw_->AddRef();
}

Direct3D::~Direct3D() {
  caps_->Release();
  directDraw_->Release();
}

DWORD Direct3D::AddRef() { return ++refs_; }
// Objects are freed by their own last Release. After delete this no member may be touched, hence
// the literal 0 in place of refs_. The other classes below follow the same pattern.
DWORD Direct3D::Release() {
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) {
  if (callback == nullptr) return dd::DDERR_INVALIDPARAMS;
  // The forwarder can live on the stack because the callbacks all run before EnumDevices returns.
  EnumForward f{callback, context};
  return caps_->EnumDevices(&ForwardDevice, &f);
}

// A new viewport belongs to no device. It must go through AddViewport before Execute or Clear will
// accept it.
HRESULT Direct3D::CreateViewport(Direct3DViewport** out, void*) {
  if (out == nullptr) return dd::DDERR_INVALIDPARAMS;
  *out = new Direct3DViewport();
  return D3D_OK;
}

HRESULT Direct3D::CreateMaterial(Direct3DMaterial** out, void*) {
  if (out == nullptr) return dd::DDERR_INVALIDPARAMS;
  *out = new Direct3DMaterial();
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// The device

HRESULT QueryDevice(dd::DirectDrawSurface* target, const dd::GUID& guid, Direct3D* direct3D, Direct3DDevice** out) {
  if (out == nullptr) return dd::DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (target == nullptr || direct3D == nullptr) return dd::DDERR_INVALIDPARAMS;
  GuidSearch search{guid};
  // A device is created only for a guid that the same enumeration would show to the program.
  direct3D->caps_->EnumDevices(&FindGuid, &search);
  if (!search.found) return dd::DDERR_NOINTERFACE;
  dd::DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (dd::FAILED(target->GetSurfaceDesc(&desc))) return dd::DDERR_INVALIDPARAMS;
  // Rejected early because Clear writes 16-bit pixels. Run checks the format again on the locked
  // surface.
  if (!Is16BitRGB(desc.ddpfPixelFormat)) return dd::DDERR_INVALIDPIXELFORMAT;

  auto state = std::make_unique<DeviceState>();
  state->target = target;
  state->width = desc.dwWidth;
  state->height = desc.dwHeight;
  dd::DDSCAPS zcaps{dd::DDSCAPS_ZBUFFER};
  dd::DirectDrawSurface* z = nullptr;
  // The Z surface serves only as a sign that depth testing is wanted. When it is present, a
  // private float buffer of width times height is filled with 1.0, the far end, and ZENABLE starts
  // at 1. A Z surface attached after this point is not noticed.
  if (dd::SUCCEEDED(target->GetAttachedSurface(&zcaps, &z)) && z != nullptr) {
    state->depth.assign(static_cast<std::size_t>(desc.dwWidth) * desc.dwHeight, 1.0f);
    state->state.values[D3DRENDERSTATE_ZENABLE] = 1;
    // GetAttachedSurface returned a counted reference, and nothing here keeps the surface.
    z->Release();
  }
  // Taken after the last error return, so the failing paths have nothing to give back. The
  // device's destructor releases it.
  target->AddRef();
  *out = new Direct3DDevice(std::move(state));
  return D3D_OK;
}

Direct3DDevice::Direct3DDevice(std::unique_ptr<DeviceState> state) : state_(std::move(state)) {}

// Unhooks the device from whatever may outlive it. Without this, a texture or material would later
// erase its handle through a dead pointer, and a new DeviceState at the same address could match
// an old handle entry in HandleOn.
Direct3DDevice::~Direct3DDevice() {
  DeviceState* s = state_.get();
  for (auto& [handle, texture] : s->textures) {
    auto& list = texture->handles_;
    list.erase(std::remove_if(list.begin(), list.end(), [s](auto& e) { return e.first == s; }), list.end());
  }
  for (auto& [handle, material] : s->materials) {
    auto& list = material->handles_;
    list.erase(std::remove_if(list.begin(), list.end(), [s](auto& e) { return e.first == s; }), list.end());
  }
  // A viewport without a device refuses Clear, and it can be added to another device.
  for (Direct3DViewport* v : s->viewports) v->device_ = nullptr;
  s->target->Release();
}

DWORD Direct3DDevice::AddRef() { return ++refs_; }
DWORD Direct3DDevice::Release() {
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

// Offers three formats in a fixed order: 8-bit palettised, 16-bit with one alpha bit (5-5-5-1) and
// 16-bit 5-6-5. Prepare accepts just these depths, so a new format here needs support there too.
// The callback can stop the list early, and that still counts as success.
HRESULT Direct3DDevice::EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, void* context) {
  if (callback == nullptr) return dd::DDERR_INVALIDPARAMS;
  dd::DDPIXELFORMAT formats[3]{};
  formats[0] = {sizeof(dd::DDPIXELFORMAT), dd::DDPF_PALETTEINDEXED8 | dd::DDPF_RGB, 8, 0, 0, 0, 0};
  formats[1] = {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB | dd::DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
  formats[2] = {sizeof(dd::DDPIXELFORMAT), dd::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
  for (const dd::DDPIXELFORMAT& f : formats) {
    dd::DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = dd::DDSD_CAPS | dd::DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = dd::DDSCAPS_TEXTURE;
    desc.ddpfPixelFormat = f;
    if (callback(&desc, context) == dd::DDENUMRET_CANCEL) break;
  }
  return D3D_OK;
}

HRESULT Direct3DDevice::CreateExecuteBuffer(D3DEXECUTEBUFFERDESC* desc, Direct3DExecuteBuffer** out, void*) {
  if (out == nullptr) return dd::DDERR_INVALIDPARAMS;
  *out = nullptr;
  // The size must be given, nonzero and at most 1048576 bytes; 1048576 itself passes.
  if (desc == nullptr || (desc->dwFlags & D3DDEB_BUFSIZE) == 0 || desc->dwBufferSize == 0 ||
      desc->dwBufferSize > (1u << 20))
    return dd::DDERR_INVALIDPARAMS;
  *out = new Direct3DExecuteBuffer(desc->dwBufferSize);
  return D3D_OK;
}

HRESULT Direct3DDevice::AddViewport(Direct3DViewport* viewport) {
  if (viewport == nullptr) return dd::DDERR_INVALIDPARAMS;
  // Adding a viewport twice to the same device succeeds without a second list entry. A viewport on
  // another device is refused until DeleteViewport frees it there.
  if (viewport->device_ == state_.get()) return D3D_OK;
  if (viewport->device_ != nullptr) return dd::DDERR_INVALIDPARAMS;
  viewport->device_ = state_.get();
  state_->viewports.push_back(viewport);
  return D3D_OK;
}

HRESULT Direct3DDevice::DeleteViewport(Direct3DViewport* viewport) {
  auto& list = state_->viewports;
  auto it = std::find(list.begin(), list.end(), viewport);
  if (it == list.end()) return dd::DDERR_INVALIDPARAMS;
  list.erase(it);
  viewport->device_ = nullptr;
  return D3D_OK;
}

// The flag only enforces that begin and end alternate. Execute does not look at it.
HRESULT Direct3DDevice::BeginScene() {
  if (state_->inScene) return dd::DDERR_GENERIC;
  state_->inScene = true;
  return D3D_OK;
}

HRESULT Direct3DDevice::EndScene() {
  if (!state_->inScene) return dd::DDERR_GENERIC;
  state_->inScene = false;
  return D3D_OK;
}

HRESULT Direct3DDevice::CreateMatrix(D3DMATRIXHANDLE* out) {
  if (out == nullptr) return dd::DDERR_INVALIDPARAMS;
  DeviceState& s = *state_;
  s.matrices.push_back({});
  s.matrixUsed.push_back(true);
  *out = static_cast<D3DMATRIXHANDLE>(s.matrices.size());
  return D3D_OK;
}

// Stores the matrix for its handle. The interpreter does not read the stored matrices, since
// vertices arrive transformed.
HRESULT Direct3DDevice::SetMatrix(D3DMATRIXHANDLE handle, const D3DMATRIX* matrix) {
  DeviceState& s = *state_;
  // Handle 0 is tested before handle - 1 is used as an index, as the subtraction would wrap.
  if (matrix == nullptr || handle == 0 || handle > s.matrices.size() || !s.matrixUsed[handle - 1])
    return dd::DDERR_INVALIDPARAMS;
  s.matrices[handle - 1] = *matrix;
  return D3D_OK;
}

HRESULT Direct3DDevice::DeleteMatrix(D3DMATRIXHANDLE handle) {
  DeviceState& s = *state_;
  if (handle == 0 || handle > s.matrices.size() || !s.matrixUsed[handle - 1]) return dd::DDERR_INVALIDPARAMS;
  // The slot is marked and kept, not erased, because handles are positions: erasing slot 1 would
  // shift every later matrix. Slots are not reused, so a deleted handle stays invalid.
  s.matrixUsed[handle - 1] = false;
  return D3D_OK;
}

DWORD Direct3DDevice::RenderState(DWORD state) const {
  return state < kRenderStateCount ? state_->state.values[state] : 0;
}
bool Direct3DDevice::InScene() const { return state_->inScene; }
int Direct3DDevice::Executes() const { return state_->executes; }
void Direct3DDevice::SetRasterThreads(int threads) { state_->batch.SetThreads(threads); }

HRESULT Direct3DDevice::Execute(Direct3DExecuteBuffer* buffer, Direct3DViewport* viewport, DWORD) {
  // A locked buffer is refused because the program may still be writing through the pointer that
  // Lock gave it. The viewport must have been added to this very device.
  if (buffer == nullptr || viewport == nullptr || viewport->device_ != state_.get() || buffer->locked_)
    return dd::DDERR_INVALIDPARAMS;
  // Counts every execute that passes the argument check, including those Run then fails.
  ++state_->executes;
  return state_->Run(*buffer, *viewport);
}

// Builds the rasteriser's view of a texture, or returns the one already built in this execute.
// Null comes back for handle 0, an unknown handle, a surface that cannot be locked, or an
// unpalettised format that is not 16 bits. The view points at the surface's own memory and copies
// only the palette and colour key, so changes to those show from the next execute.
const raster::Texture* DeviceState::Prepare(DWORD handle) {
  if (handle == 0) return nullptr;
  auto cached = prepared.find(handle);
  if (cached != prepared.end()) return &cached->second;
  auto it = textures.find(handle);
  if (it == textures.end()) return nullptr;
  dd::DirectDrawSurface* surface = it->second->surface_;
  dd::DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (dd::FAILED(surface->Lock(nullptr, &desc, dd::DDLOCK_WAIT, nullptr))) return nullptr;
  surface->Unlock(nullptr);  // the memory stays put while the surface lives
  raster::Texture t;
  t.width = static_cast<int>(desc.dwWidth);
  t.height = static_cast<int>(desc.dwHeight);
  t.pitch = desc.lPitch;
  t.texels = static_cast<const std::uint8_t*>(desc.lpSurface);
  t.format = desc.ddpfPixelFormat;
  t.bits = (desc.ddpfPixelFormat.dwFlags & dd::DDPF_PALETTEINDEXED8) != 0 ? 8 : 16;
  if (t.bits == 16 && desc.ddpfPixelFormat.dwRGBBitCount != 16) return nullptr;
  if (t.bits == 8) {
    dd::DirectDrawPalette* palette = nullptr;
    dd::PALETTEENTRY entries[256]{};
    if (dd::SUCCEEDED(surface->GetPalette(&palette)) && palette != nullptr) {
      palette->GetEntries(0, 0, 256, entries);
      palette->Release();
    }
    // Entries become opaque ARGB: red 0x12, green 0x34, blue 0x56 gives 0xFF123456. A surface
    // without a palette keeps the zeroed entries, so every index becomes opaque black.
    for (int i = 0; i < 256; ++i)
      t.palette[i] = 0xFF000000u | static_cast<std::uint32_t>(entries[i].peRed) << 16 |
                     static_cast<std::uint32_t>(entries[i].peGreen) << 8 | entries[i].peBlue;
  }
  dd::DDCOLORKEY key{};
  // A surface that reports no source key leaves the texture unkeyed.
  if (dd::SUCCEEDED(surface->GetColorKey(dd::DDCKEY_SRCBLT, &key))) {
    t.keyed = true;
    t.keyLow = key.dwColorSpaceLowValue;
    t.keyHigh = key.dwColorSpaceHighValue;
  }
  // The returned pointer stays good while more textures are added, since unordered_map does not
  // move its elements when it grows. It dies when the entry is erased or prepared is cleared.
  return &prepared.emplace(handle, t).first->second;
}

// Locks the target and describes it for the rasteriser, with the clip rectangle already cut to
// both surface and viewport. On success the caller must unlock; pixels is valid only until then.
bool DeviceState::LockTarget(raster::Target* out, const Direct3DViewport& viewport, dd::DDSURFACEDESC* desc) {
  desc->dwSize = sizeof *desc;
  if (dd::FAILED(target->Lock(nullptr, desc, dd::DDLOCK_WAIT, nullptr))) return false;
  out->pixels = static_cast<std::uint8_t*>(desc->lpSurface);
  out->pitch = desc->lPitch;
  out->width = static_cast<int>(desc->dwWidth);
  out->height = static_cast<int>(desc->dwHeight);
  out->format = desc->ddpfPixelFormat;
  // Depth was sized when the device was made. If the surface now has other dimensions, drawing
  // goes on without depth, as indexing the old array could run past its end.
  out->depth = depth.empty() || desc->dwWidth != width || desc->dwHeight != height ? nullptr : depth.data();
  // Worked in 64 bits because the viewport fields are unsigned 32-bit and their sum could wrap. On
  // a 640-wide target, x 600 with width 100 gives a right edge of min(640, 700) = 640.
  std::int64_t left = 0, top = 0, right = out->width, bottom = out->height;
  if (viewport.set_) {
    const D3DVIEWPORT& v = viewport.viewport_;
    left = v.dwX;
    top = v.dwY;
    right = std::min<std::int64_t>(right, static_cast<std::int64_t>(v.dwX) + v.dwWidth);
    bottom = std::min<std::int64_t>(bottom, static_cast<std::int64_t>(v.dwY) + v.dwHeight);
  }
  // A viewport starting beyond the surface gets left equal to the width, and right is also capped
  // there, so the clip is empty. For x 700 on a 640-wide target both are 640.
  out->clipLeft = static_cast<int>(std::min<std::int64_t>(left, out->width));
  out->clipTop = static_cast<int>(std::min<std::int64_t>(top, out->height));
  out->clipRight = static_cast<int>(right);
  out->clipBottom = static_cast<int>(bottom);
  return true;
}

// Interprets the instructions of one execute buffer. Every count and offset
// is checked against the buffer: a malformed stream stops the execute with
// an error and draws nothing beyond what came before.
HRESULT DeviceState::Run(const Direct3DExecuteBuffer& buffer, const Direct3DViewport& viewport) {
  const D3DEXECUTEDATA& data = buffer.Data();
  const std::uint64_t size = buffer.Size();
  const std::uint8_t* bytes = buffer.Bytes();
  // SetExecuteData stores offsets unchecked, so this is where they meet the real buffer size. The
  // sums are widened to 64 bits so that large values cannot wrap round and pass.
  if (data.dwVertexOffset + static_cast<std::uint64_t>(data.dwVertexCount) * sizeof(D3DTLVERTEX) > size ||
      static_cast<std::uint64_t>(data.dwInstructionOffset) + data.dwInstructionLength > size)
    return dd::DDERR_INVALIDPARAMS;

  // Texture contents may have changed since the last execute, so all views are rebuilt on demand.
  // This leaves state.texture dangling until it is set again below, before anything is drawn.
  prepared.clear();
  raster::Target tg;
  dd::DDSURFACEDESC desc{};
  if (!LockTarget(&tg, viewport, &desc)) return dd::DDERR_GENERIC;
  if (!Is16BitRGB(tg.format)) {
    UnlockTarget();
    return dd::DDERR_INVALIDPIXELFORMAT;
  }
  // Render states persist between executes, so a texture chosen by an earlier buffer is still
  // current and needs a fresh view from its handle.
  state.texture = Prepare(state.values[D3DRENDERSTATE_TEXTUREHANDLE]);
  batch.Begin(tg);

  HRESULT result = D3D_OK;
  std::uint64_t pos = data.dwInstructionOffset;
  const std::uint64_t end = pos + data.dwInstructionLength;
  // Gives null for an index past the copied vertices. The drawing cases then drop that primitive
  // alone and carry on.
  auto vertex = [&](WORD i) -> const D3DTLVERTEX* { return i < vertices.size() ? &vertices[i] : nullptr; };
  bool running = true;
  while (running) {
    if (pos + sizeof(D3DINSTRUCTION) > end) {
      result = dd::DDERR_INVALIDPARAMS;  // the stream ran out before EXIT
      break;
    }
    const auto in = ReadAt<D3DINSTRUCTION>(bytes + pos);
    pos += sizeof(D3DINSTRUCTION);
    // The payload is count times record size: three records of 8 bytes put the next instruction 24
    // bytes after this header.
    const std::uint64_t length = static_cast<std::uint64_t>(in.bSize) * in.wCount;
    // Tested before the payload check, so the size and count in an EXIT instruction do not matter.
    if (in.bOpcode == D3DOP_EXIT) break;
    if (pos + length > end) {
      result = dd::DDERR_INVALIDPARAMS;
      break;
    }
    const std::uint8_t* item = bytes + pos;
    switch (in.bOpcode) {
      case D3DOP_STATERENDER:
        // Records may be larger than the struct, as the loops step by bSize, but not smaller, or
        // the read could pass the checked payload. With a count of 0 nothing is read and any size
        // will do. The other cases use the same test.
        if (in.bSize < sizeof(D3DSTATE) && in.wCount != 0) {
          result = dd::DDERR_INVALIDPARAMS;
          // The break below leaves only the switch; clearing running is what ends the loop.
          running = false;
          break;
        }
        for (WORD i = 0; i < in.wCount; ++i, item += in.bSize) {
          const auto st = ReadAt<D3DSTATE>(item);
          // State numbers outside the table are skipped without an error, which also keeps the
          // write below in bounds.
          if (st.dtstType >= kRenderStateCount) continue;
          state.values[st.dtstType] = st.dwArg;
          // The handle alone is not enough for the rasteriser, so the view is switched at once and
          // the primitives that follow use it.
          if (st.dtstType == D3DRENDERSTATE_TEXTUREHANDLE) state.texture = Prepare(st.dwArg);
        }
        break;
      case D3DOP_PROCESSVERTICES:
        if (in.bSize < sizeof(D3DPROCESSVERTICES) && in.wCount != 0) {
          result = dd::DDERR_INVALIDPARAMS;
          running = false;
          break;
        }
        for (WORD i = 0; i < in.wCount; ++i, item += in.bSize) {
          const auto pv = ReadAt<D3DPROCESSVERTICES>(item);
          // Vertices arrive transformed and lit: only the copy is done.
          if ((pv.dwFlags & D3DPROCESSVERTICES_OPMASK) != D3DPROCESSVERTICES_COPY) continue;
          // The source run must lie within the vertices that the execute data declares, and the
          // destination within 65536 slots, as many as a WORD index can reach. Destination 65535
          // with count 1 fits; count 2 does not.
          if (static_cast<std::uint64_t>(pv.wStart) + pv.dwCount > data.dwVertexCount ||
              static_cast<std::uint64_t>(pv.wDest) + pv.dwCount > 65536) {
            result = dd::DDERR_INVALIDPARAMS;
            continue;
          }
          // Only ever grows, so vertices copied earlier outside this run survive.
          if (vertices.size() < static_cast<std::size_t>(pv.wDest) + pv.dwCount)
            vertices.resize(static_cast<std::size_t>(pv.wDest) + pv.dwCount);
          if (pv.dwCount != 0)
            std::memcpy(&vertices[pv.wDest],
                        bytes + data.dwVertexOffset + static_cast<std::size_t>(pv.wStart) * sizeof(D3DTLVERTEX),
                        static_cast<std::size_t>(pv.dwCount) * sizeof(D3DTLVERTEX));
        }
        break;
      case D3DOP_TRIANGLE:
        if (in.bSize < sizeof(D3DTRIANGLE) && in.wCount != 0) {
          result = dd::DDERR_INVALIDPARAMS;
          running = false;
          break;
        }
        for (WORD i = 0; i < in.wCount; ++i, item += in.bSize) {
          const auto t = ReadAt<D3DTRIANGLE>(item);
          const D3DTLVERTEX *a = vertex(t.v1), *b = vertex(t.v2), *c = vertex(t.v3);
          if (a != nullptr && b != nullptr && c != nullptr) batch.Triangle(state, *a, *b, *c);
        }
        break;
      case D3DOP_LINE:
        if (in.bSize < sizeof(D3DLINE) && in.wCount != 0) {
          result = dd::DDERR_INVALIDPARAMS;
          running = false;
          break;
        }
        for (WORD i = 0; i < in.wCount; ++i, item += in.bSize) {
          const auto l = ReadAt<D3DLINE>(item);
          const D3DTLVERTEX *a = vertex(l.v1), *b = vertex(l.v2);
          if (a != nullptr && b != nullptr) batch.Line(state, *a, *b);
        }
        break;
      case D3DOP_POINT:
        if (in.bSize < sizeof(D3DPOINT) && in.wCount != 0) {
          result = dd::DDERR_INVALIDPARAMS;
          running = false;
          break;
        }
        for (WORD i = 0; i < in.wCount; ++i, item += in.bSize) {
          const auto p = ReadAt<D3DPOINT>(item);
          // Only the points of copied vertices: the rest of a run is skipped, not walked.
          const std::size_t stop = std::min<std::size_t>(vertices.size(), std::size_t{p.wFirst} + p.wCount);
          for (std::size_t index = p.wFirst; index < stop; ++index) batch.Point(state, vertices[index]);
        }
        break;
      case D3DOP_SETSTATUS:
      case D3DOP_STATETRANSFORM:
      case D3DOP_STATELIGHT:
      case D3DOP_MATRIXLOAD:
      case D3DOP_MATRIXMULTIPLY:
      case D3DOP_TEXTURELOAD:
      case D3DOP_BRANCHFORWARD:
      case D3DOP_SPAN:
        break;  // vertices come transformed and lit; nothing here changes a pixel
      default:
        result = dd::DDERR_INVALIDPARAMS;
        running = false;
        break;
    }
    // Moves by the declared payload and not by what the case consumed, so ignored opcodes are
    // stepped over correctly.
    pos += length;
  }
  // Must come before the unlock, since the batch draws into the locked pixels. Error exits from
  // the loop also pass here, so primitives queued before the bad instruction still appear.
  batch.Flush();
  UnlockTarget();
  return result;
}

// ---------------------------------------------------------------------------
// Textures

HRESULT QueryTexture(dd::DirectDrawSurface* surface, Direct3DTexture** out) {
  if (out == nullptr) return dd::DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (surface == nullptr) return dd::DDERR_INVALIDPARAMS;
  dd::DDSCAPS caps{};
  // Only a surface created with the texture cap can become a texture.
  if (dd::FAILED(surface->GetCaps(&caps)) || (caps.dwCaps & dd::DDSCAPS_TEXTURE) == 0) return dd::DDERR_NOINTERFACE;
  *out = new Direct3DTexture(surface);
  return D3D_OK;
}

Direct3DTexture::Direct3DTexture(dd::DirectDrawSurface* surface) : surface_(surface) { surface_->AddRef(); }

// Removes the texture from each device that gave it a handle. The current view is nulled as well,
// because it points into the prepared entry just erased. The state value keeps the old number,
// which Prepare then fails to find and answers with null.
Direct3DTexture::~Direct3DTexture() {
  for (auto& [device, handle] : handles_) {
    device->textures.erase(handle);
    device->prepared.erase(handle);
    if (device->state.values[D3DRENDERSTATE_TEXTUREHANDLE] == handle) device->state.texture = nullptr;
  }
  surface_->Release();
}

DWORD Direct3DTexture::AddRef() { return ++refs_; }
DWORD Direct3DTexture::Release() {
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

HRESULT Direct3DTexture::GetHandle(Direct3DDevice* device, D3DTEXTUREHANDLE* out) {
  if (device == nullptr || out == nullptr) return dd::DDERR_INVALIDPARAMS;
  DeviceState* s = device->state_.get();
  *out = HandleOn(s, handles_, s->textures, this);
  return D3D_OK;
}

// Copies the texels of another texture of equal width, height and bit depth, byte for byte with no
// format conversion. The palette and colour key are not copied.
HRESULT Direct3DTexture::Load(Direct3DTexture* source) {
  if (source == nullptr) return dd::DDERR_INVALIDPARAMS;
  dd::DDSURFACEDESC to{}, from{};
  to.dwSize = from.dwSize = sizeof to;
  if (dd::FAILED(surface_->GetSurfaceDesc(&to)) || dd::FAILED(source->surface_->GetSurfaceDesc(&from)))
    return dd::DDERR_INVALIDPARAMS;
  if (to.dwWidth != from.dwWidth || to.dwHeight != from.dwHeight ||
      to.ddpfPixelFormat.dwRGBBitCount != from.ddpfPixelFormat.dwRGBBitCount)
    return dd::DDERR_INVALIDPARAMS;
  if (dd::FAILED(surface_->Lock(nullptr, &to, dd::DDLOCK_WAIT, nullptr))) return dd::DDERR_GENERIC;
  if (dd::FAILED(source->surface_->Lock(nullptr, &from, dd::DDLOCK_WAIT, nullptr))) {
    // The destination is already locked here and would otherwise stay so.
    surface_->Unlock(nullptr);
    return dd::DDERR_GENERIC;
  }
  // Only the visible bytes of a row are copied, and each side steps by its own pitch: a 64-wide
  // 16-bit texture moves 128 bytes a row whatever padding follows.
  const std::size_t row = static_cast<std::size_t>(to.dwWidth) * (to.ddpfPixelFormat.dwRGBBitCount / 8);
  for (DWORD y = 0; y < to.dwHeight; ++y)
    std::memcpy(static_cast<std::uint8_t*>(to.lpSurface) + static_cast<std::ptrdiff_t>(y) * to.lPitch,
                static_cast<const std::uint8_t*>(from.lpSurface) + static_cast<std::ptrdiff_t>(y) * from.lPitch, row);
  source->surface_->Unlock(nullptr);
  surface_->Unlock(nullptr);
  // Drops the views on every device so that the next use locks the surface again.
  for (auto& [device, handle] : handles_) device->prepared.erase(handle);
  return D3D_OK;
}

HRESULT Direct3DTexture::Unload() { return D3D_OK; }  // texels live in the surface: nothing to free

// ---------------------------------------------------------------------------
// Execute buffers

Direct3DExecuteBuffer::Direct3DExecuteBuffer(DWORD size) : bytes_(size, 0) {}
Direct3DExecuteBuffer::~Direct3DExecuteBuffer() = default;

DWORD Direct3DExecuteBuffer::AddRef() { return ++refs_; }
DWORD Direct3DExecuteBuffer::Release() {
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

// Hands out a direct pointer to the buffer's bytes along with their size. Only one lock can be
// held at a time, and Execute refuses the buffer until Unlock.
HRESULT Direct3DExecuteBuffer::Lock(D3DEXECUTEBUFFERDESC* desc) {
  if (desc == nullptr) return dd::DDERR_INVALIDPARAMS;
  if (locked_) return dd::DDERR_SURFACEBUSY;
  locked_ = true;
  desc->dwFlags |= D3DDEB_LPDATA | D3DDEB_BUFSIZE;
  desc->dwBufferSize = static_cast<DWORD>(bytes_.size());
  desc->lpData = bytes_.data();
  return D3D_OK;
}

HRESULT Direct3DExecuteBuffer::Unlock() {
  if (!locked_) return dd::DDERR_NOTLOCKED;
  locked_ = false;
  return D3D_OK;
}

// Only the struct size is checked here. Run checks the offsets and counts at each execute.
HRESULT Direct3DExecuteBuffer::SetExecuteData(const D3DEXECUTEDATA* data) {
  if (data == nullptr || data->dwSize != sizeof(D3DEXECUTEDATA)) return dd::DDERR_INVALIDPARAMS;
  data_ = *data;
  return D3D_OK;
}

HRESULT Direct3DExecuteBuffer::GetExecuteData(D3DEXECUTEDATA* data) {
  if (data == nullptr) return dd::DDERR_INVALIDPARAMS;
  *data = data_;
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Viewports and materials

Direct3DViewport::~Direct3DViewport() {
  if (device_ != nullptr) {
    auto& list = device_->viewports;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

DWORD Direct3DViewport::AddRef() { return ++refs_; }
DWORD Direct3DViewport::Release() {
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

// Until this succeeds once, LockTarget clips to the whole target and GetViewport fails.
HRESULT Direct3DViewport::SetViewport(const D3DVIEWPORT* viewport) {
  if (viewport == nullptr || viewport->dwSize != sizeof(D3DVIEWPORT)) return dd::DDERR_INVALIDPARAMS;
  viewport_ = *viewport;
  set_ = true;
  return D3D_OK;
}

HRESULT Direct3DViewport::GetViewport(D3DVIEWPORT* viewport) {
  if (viewport == nullptr || !set_) return dd::DDERR_INVALIDPARAMS;
  *viewport = viewport_;
  return D3D_OK;
}

// Any number is accepted, as handles belong to a device and the viewport may not have one yet.
// Clear looks the handle up each time, so a later SetMaterial changes the next clear.
HRESULT Direct3DViewport::SetBackground(D3DMATERIALHANDLE material) {
  background_ = material;
  return D3D_OK;
}

// Fills the given rectangles, cut to the viewport, with the background colour, the far depth or
// both, as flags ask. A count of 0 clears nothing.
HRESULT Direct3DViewport::Clear(DWORD count, const D3DRECT* rects, DWORD flags) {
  if (device_ == nullptr || (count != 0 && rects == nullptr)) return dd::DDERR_INVALIDPARAMS;
  DeviceState& s = *device_;
  raster::Target tg;
  dd::DDSURFACEDESC desc{};
  if (!s.LockTarget(&tg, *this, &desc)) return dd::DDERR_GENERIC;
  std::uint16_t fill = 0;
  if ((flags & D3DCLEAR_TARGET) != 0) {
    // Black is used when the background handle names no material on this device.
    D3DCOLORVALUE c{0, 0, 0, 0};
    auto m = s.materials.find(background_);
    if (m != s.materials.end()) c = m->second->material_.diffuse;
    // Packs a 0 to 1 value into the bits of its mask, finding the shift and width from the mask
    // itself. For 0.5 and mask 0x07E0 the level is 128, shift 5 and width 6, so 128 >> 2 = 32 and
    // the result is 32 << 5 = 0x0400.
    auto channel = [](float v, DWORD mask) {
      int shift = 0, width = 0;
      while (mask != 0 && (mask & 1u) == 0) mask >>= 1, ++shift;
      while ((mask & 1u) != 0) mask >>= 1, ++width;
      const float k = std::clamp(v, 0.0f, 1.0f);
      const auto level = static_cast<std::uint32_t>(k * 255.0f + 0.5f);
      return static_cast<std::uint16_t>((level >> (8 - width)) << shift);
    };
    fill = static_cast<std::uint16_t>(channel(c.r, tg.format.dwRBitMask) | channel(c.g, tg.format.dwGBitMask) |
                                      channel(c.b, tg.format.dwBBitMask));
  }
  for (DWORD i = 0; i < count; ++i) {
    const int x1 = std::max(rects[i].x1, tg.clipLeft), y1 = std::max(rects[i].y1, tg.clipTop);
    const int x2 = std::min(rects[i].x2, tg.clipRight), y2 = std::min(rects[i].y2, tg.clipBottom);
    // A rectangle wholly outside the clip has its edges crossed, and std::fill must not get a
    // reversed range. Crossed rows need no test, as the loop below then runs zero times.
    if (x1 >= x2) continue;
    for (int y = y1; y < y2; ++y) {
      if ((flags & D3DCLEAR_TARGET) != 0) {
        auto* row = reinterpret_cast<std::uint16_t*>(tg.pixels + static_cast<std::ptrdiff_t>(y) * tg.pitch);
        std::fill(row + x1, row + x2, fill);
      }
      if ((flags & D3DCLEAR_ZBUFFER) != 0 && tg.depth != nullptr) {
        // Depth rows step by width, not pitch. This is sound because LockTarget gives a depth
        // pointer only when the array matches the target's size.
        float* row = tg.depth + static_cast<std::ptrdiff_t>(y) * tg.width;
        std::fill(row + x1, row + x2, 1.0f);
      }
    }
  }
  s.UnlockTarget();
  return D3D_OK;
}

// Takes the material out of each device's table; a viewport that still names the handle then
// clears to black.
Direct3DMaterial::~Direct3DMaterial() {
  for (auto& [device, handle] : handles_) device->materials.erase(handle);
}

DWORD Direct3DMaterial::AddRef() { return ++refs_; }
DWORD Direct3DMaterial::Release() {
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

HRESULT Direct3DMaterial::SetMaterial(const D3DMATERIAL* material) {
  if (material == nullptr || material->dwSize != sizeof(D3DMATERIAL)) return dd::DDERR_INVALIDPARAMS;
  material_ = *material;
  return D3D_OK;
}

HRESULT Direct3DMaterial::GetMaterial(D3DMATERIAL* material) {
  if (material == nullptr) return dd::DDERR_INVALIDPARAMS;
  *material = material_;
  return D3D_OK;
}

HRESULT Direct3DMaterial::GetHandle(Direct3DDevice* device, D3DMATERIALHANDLE* out) {
  if (device == nullptr || out == nullptr) return dd::DDERR_INVALIDPARAMS;
  DeviceState* s = device->state_.get();
  *out = HandleOn(s, handles_, s->materials, this);
  return D3D_OK;
}

}  // namespace d3d
