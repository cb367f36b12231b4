// The 3-D renderer record: creation, device and texture-format choice, the Z
// buffer, the viewport, the initial device states, the texture budget and
// the tear-down; and the registration with the hardware module.
#include "hardware/win3d.h"

#include <cstring>
#include <new>

#include "general/winerror.h"
#include "hardware/screenrec.h"
#include "hardware/hardpub.h"
#include "hardware/win3dint.h"

// Sets up and tears down the Direct3D renderer behind the display. RegisterRenderer3D installs the
// hooks; the create hook lists the devices, and the init hook then picks a hardware device and
// makes its Z buffer, device, texture format, viewport and starting states in that order. What
// texture memory remains becomes textureBudget, from which the landscape takes its share first.
// All of it hangs on one Renderer3D record, which the destroy hook empties and deletes.
std::uint8_t NearFogByte = 255;

namespace {

// Both entries may be null: the landscape then costs nothing and has nothing to release.
LandTextureHooks landHooks;

// The pointer is cleared as well, so a second release of the same member does nothing.
template <typename T>
void ReleaseOf(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

// The shift is the number of zero bits below the mask, the width the number
// of one bits after them; an empty mask has both 0.
void MaskBits(dd::DWORD mask, std::int32_t* width, std::int32_t* shift) {
  *width = *shift = 0;
  // Without this exit the next loop would never end, as a zero mask has no one bit to stop at.
  if (mask == 0) return;
  // For the mask 0x07E0 this loop counts a shift of 5 and the next a width of 6.
  while ((mask & 1u) == 0) {
    mask >>= 1;
    ++*shift;
  }
  while ((mask & 1u) != 0) {
    mask >>= 1;
    ++*width;
  }
}

int DeviceCallback(dd::GUID* guid, const char* description, const char* name, d3d::D3DDEVICEDESC* hardware,
                   d3d::D3DDEVICEDESC* emulation, void* context) {
  Renderer3D& r = *static_cast<Renderer3D*>(context);
  // Returning cancel ends the enumeration, so a full table is never written past its end.
  if (r.deviceCount >= MAX_DEVICES_3D) return dd::DDENUMRET_CANCEL;
  DeviceRecord3D& d = r.devices[r.deviceCount];
  std::memset(&d, 0, sizeof d);
  if (guid != nullptr) d.guid = *guid;
  if (description != nullptr) std::snprintf(d.description, sizeof d.description, "%s", description);
  if (name != nullptr) std::snprintf(d.name, sizeof d.name, "%s", name);
  // A device counts as hardware when its hardware description names a colour model. Otherwise the
  // emulation description is kept, and the capability flags below are read from whichever was
  // chosen.
  const bool hw = hardware != nullptr && hardware->dcmColorModel != 0;
  const d3d::D3DDEVICEDESC* block = hw ? hardware : emulation;
  if (block != nullptr) d.desc = *block;
  d.hardware = hw ? 1 : 0;
  d.perspective = (d.desc.dpcTriCaps.dwTextureCaps & d3d::D3DPTEXTURECAPS_PERSPECTIVE) != 0;
  d.zbuffer = d.desc.dwDeviceZBufferBitDepth != 0;
  d.fogTable = (d.desc.dpcTriCaps.dwRasterCaps & d3d::D3DPRASTERCAPS_FOGTABLE) != 0;
  d.fogVertex = (d.desc.dpcTriCaps.dwRasterCaps & d3d::D3DPRASTERCAPS_FOGVERTEX) != 0;
  ++r.deviceCount;
  return r.deviceCount >= MAX_DEVICES_3D ? dd::DDENUMRET_CANCEL : dd::DDENUMRET_OK;
}

dd::HRESULT FormatCallback(dd::DDSURFACEDESC* desc, void* context) {
  Renderer3D& r = *static_cast<Renderer3D*>(context);
  // The table holds 51; the rest are not looked at.
  if (desc == nullptr || r.formatCount >= MAX_TEXTURE_FORMATS) return dd::DDENUMRET_OK;
  // The entry is filled in place but counted only at the end, so a format that is turned down
  // leaves its slot to be overwritten by the next.
  TextureFormat& f = r.formats[r.formatCount];
  std::memset(&f, 0, sizeof f);
  f.desc = *desc;
  const dd::DDPIXELFORMAT& p = desc->ddpfPixelFormat;
  if ((p.dwFlags & dd::DDPF_PALETTEINDEXED8) != 0) {
    f.palettized = 1;
    f.paletteBits = 8;
  } else if ((p.dwFlags & dd::DDPF_ALPHAPIXELS) != 0) {
    MaskBits(p.dwRBitMask, &f.redBits, &f.redShift);
    MaskBits(p.dwGBitMask, &f.greenBits, &f.greenShift);
    MaskBits(p.dwBBitMask, &f.blueBits, &f.blueShift);
    MaskBits(p.dwRGBAlphaBitMask, &f.alphaBits, &f.alphaShift);
  } else if (p.dwRGBBitCount == 16) {
    MaskBits(p.dwRBitMask, &f.redBits, &f.redShift);
    MaskBits(p.dwGBitMask, &f.greenBits, &f.greenShift);
    MaskBits(p.dwBBitMask, &f.blueBits, &f.blueShift);
  } else {
    return dd::DDENUMRET_OK;
  }
  ++r.formatCount;
  return dd::DDENUMRET_OK;
}

void FillIdentity(d3d::D3DMATRIX& m) {
  std::memset(&m, 0, sizeof m);
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
}

}  // namespace

// Needs a viewport object and a farDistance other than 0. At 640 x 480 the scales are 320 and 240,
// and a far distance of 100000 gives a least Z of 0.00001.
void SetViewport3D(Renderer3D& r, DisplayContext& dc) {
  const ModeSize size = ModeOf(dc);
  d3d::D3DVIEWPORT v{};
  v.dwSize = sizeof v;
  v.dwX = v.dwY = 0;
  v.dwWidth = static_cast<dd::DWORD>(size.width);
  v.dwHeight = static_cast<dd::DWORD>(size.height);
  v.dvScaleX = static_cast<float>(size.width) / 2.0f;
  v.dvScaleY = static_cast<float>(size.height) / 2.0f;
  v.dvMaxX = v.dvMaxY = 1.0f;
  v.dvMinZ = 1.0f / r.farDistance;
  v.dvMaxZ = 1.0f;
  r.viewport->SetViewport(&v);
}

ModeSize ModeOf(const DisplayContext& dc) {
  // The index is checked against both the count and the table's size; anything outside falls back
  // to 640 x 480.
  if (dc.currentMode < dc.modeCount && dc.currentMode < MAX_SCREEN_MODES)
    return {dc.modes[dc.currentMode].width, dc.modes[dc.currentMode].height};
  return {640, 480};
}

void SetLandTextureHooks(const LandTextureHooks& hooks) { landHooks = hooks; }

int TexelBytes(const Renderer3D& r) {
  // With no format chosen yet the answer is 2, the same as for a 16-bit format.
  if (r.chosenFormat < 0 || r.chosenFormat >= r.formatCount) return 2;
  return r.formats[r.chosenFormat].palettized != 0 ? 1 : 2;
}

bool FormatPalettized(const Renderer3D& r) { return TexelBytes(r) == 1; }

// Fills in storage that the caller provides and hands it back even when no device was found. The
// pointers are set to null without a release, so the record must be new or already emptied by
// Destroy3DRenderer.
Renderer3D* Create3DRenderer(Renderer3D* storage, DisplayContext& dc) {
  Renderer3D& r = *storage;
  r.direct3D = nullptr;
  r.device = nullptr;
  r.viewport = nullptr;
  r.texturePalette = r.landPaletteObject = nullptr;
  r.texelTable = r.landTexelTable = nullptr;
  r.light = nullptr;
  r.zbuffer = nullptr;
  r.chosenDevice = -1;
  r.chosenFormat = -1;
  r.textureCount = 0;
  r.oldest = r.newest = nullptr;
  r.fogColour = 254;
  r.farClip = 1;
  r.renderFlag = 0;
  r.RestrictedDevice = 0;
  r.tintLevel = 0;
  r.tintColour = 0;
  r.landMix = 0;
  r.landPaletteChoice = 0;
  r.farDistance = 100000.0f;
  r.depthScale = 1.0f;
  NearFogByte = 255;
  for (TextureCacheEntry& e : r.textures) {
    e.older = e.newer = nullptr;
    e.flags = 0;
  }
  ResetColourTable(r);

  if (dc.directDraw == nullptr || d3d::FAILED(d3d::QueryDirect3D(dc.directDraw, &r.direct3D)))
    FatalError(Error, "C:hardware\\win3d%i ", 1159);  // "Creation of IDirect3D failed"
  if (!FindDevices3D(r)) {
    ReleaseOf(r.direct3D);
    return storage;
  }
  if (r.deviceCount == 0) return storage;
  // The first device is the fallback when none is hardware. Init3DRenderer chooses again and
  // accepts hardware only.
  r.chosenDevice = 0;
  for (int i = 0; i < r.deviceCount; ++i)
    if (r.devices[i].hardware != 0) {
      r.chosenDevice = i;
      break;
    }
  const d3d::D3DDEVICEDESC& desc = r.devices[r.chosenDevice].desc;
  const dd::DWORD sorts = d3d::D3DDEVCAPS_SORTINCREASINGZ | d3d::D3DDEVCAPS_SORTDECREASINGZ | d3d::D3DDEVCAPS_SORTEXACT;
  // A device is restricted when it reports none of the three sorting abilities and less-or-equal
  // is its sole Z comparison. ChooseTextureFormat then tries 16-bit alpha before a palette.
  r.RestrictedDevice = (desc.dwDevCaps & sorts) == 0 && desc.dpcTriCaps.dwZCmpCaps == d3d::D3DPCMPCAPS_LESSEQUAL;
  return storage;
}

bool FindDevices3D(Renderer3D& r) {
  // The callback appends to the table, so the count has to start from 0 or a second search would
  // list the devices twice.
  r.deviceCount = 0;
  return d3d::SUCCEEDED(r.direct3D->EnumDevices(&DeviceCallback, &r));
}

bool IsHardwareDevice(Renderer3D& r, int index) {
  return index >= 0 && index < r.deviceCount && r.devices[index].hardware != 0;
}

bool Init3DRenderer(Renderer3D& r, DisplayContext& dc) {
  r.chosenDevice = -1;
  for (int i = 0; i < r.deviceCount; ++i)
    if (IsHardwareDevice(r, i)) {
      r.chosenDevice = i;
      break;
    }
  // Without a hardware device nothing is created, and the record stays without a device.
  if (r.chosenDevice < 0) return false;
  r.currentDevice = r.devices[r.chosenDevice];
  if (!CreateDevice3D(r, r.chosenDevice, dc))
    FatalError(Error, "C:hardware\\win3d%i ", 1319);  // "Failed to create D3DDevice"
  if (r.device != nullptr) {
    r.direct3D->CreateViewport(&r.viewport, nullptr);
    r.device->AddViewport(r.viewport);
    // The far distance is set before the viewport, which derives its least Z from it.
    r.farDistance = 100000.0f;
    SetViewport3D(r, dc);
    SetupDeviceStates(r, dc);
  }
  // 0x80000 is 512 KB, the least texture memory the landscape can work with and also the smallest
  // reserve below.
  if (r.textureBudget < 0x80000u)
    FatalError(Error, "C:hardware\\win3d%i ", 1363);  // "Not enough texture RAM for landscape"
  // Above 1 MB the landscape is offered half: 4 MB gives a reserve of 2 MB, while 1 MB or 768 KB
  // gives 512 KB.
  const std::uint32_t reserve = r.textureBudget > 0x100000u ? r.textureBudget / 2 : 0x80000u;
  // The level textures' bytes come off the budget (not the reserve less them,
  // which would give the budget back more than the landscape took).
  const std::uint32_t cost = landHooks.create != nullptr ? landHooks.create(r, dc, reserve) : 0;
  // The budget is unsigned, so a cost above it is caught here instead of wrapping round to a huge
  // budget.
  r.textureBudget = cost < r.textureBudget ? r.textureBudget - cost : 0;
  return true;
}

// The old device and Z buffer go first, so this can be called again on a record that already has
// them. On failure the record has no device.
bool CreateDevice3D(Renderer3D& r, int index, DisplayContext& dc) {
  ReleaseOf(r.device);
  // The Z buffer is detached from the back surface before its own reference is dropped.
  if (r.zbuffer != nullptr && dc.back != nullptr) dc.back->DeleteAttachedSurface(0, r.zbuffer);
  ReleaseOf(r.zbuffer);
  if (index < 0 || index >= r.deviceCount || dc.back == nullptr || dc.directDraw == nullptr) return false;
  const DeviceRecord3D& device = r.devices[index];
  const ModeSize size = ModeOf(dc);

  dd::DDSURFACEDESC z{};
  z.dwSize = sizeof z;
  z.dwFlags = dd::DDSD_CAPS | dd::DDSD_HEIGHT | dd::DDSD_WIDTH | dd::DDSD_ZBUFFERBITDEPTH;
  z.dwWidth = static_cast<dd::DWORD>(size.width);
  z.dwHeight = static_cast<dd::DWORD>(size.height);
  // The renderer exists only on a driver with a 3-D device: the Z buffer goes in video memory.
  z.ddsCaps.dwCaps = dd::DDSCAPS_ZBUFFER | dd::DDSCAPS_VIDEOMEMORY;
  // The value is a set of flags, one for each depth the device supports; the deepest is taken, so
  // a device with 16 and 24 gets 24.
  const dd::DWORD depths = device.desc.dwDeviceZBufferBitDepth;
  z.dwZBufferBitDepth = (depths & d3d::DDBD_32) != 0   ? 32
                        : (depths & d3d::DDBD_24) != 0 ? 24
                        : (depths & d3d::DDBD_16) != 0 ? 16
                        : (depths & d3d::DDBD_8) != 0  ? 8
                                                       : 0;
  // Without a Z buffer the device is made all the same and draws without depth.
  if (d3d::SUCCEEDED(dc.directDraw->CreateSurface(&z, &r.zbuffer, nullptr)) &&
      d3d::FAILED(dc.back->AddAttachedSurface(r.zbuffer)))
    ReleaseOf(r.zbuffer);

  // The Z buffer has to be attached to the back surface by now, because the device takes up its
  // depth surface when it is created.
  if (d3d::FAILED(d3d::QueryDevice(dc.back, device.guid, r.direct3D, &r.device))) return false;
  // Textures cannot be made without a usable format, so the new device is given up again.
  if (!ChooseTextureFormat(r)) {
    ReleaseOf(r.device);
    return false;
  }
  r.vertexAlpha = FormatPalettized(r) ? 0 : 255;
  // The memory is asked for after the Z buffer has taken its part, so the budget counts what is
  // really left.
  r.textureBudget = QueryTextureMemory(r, dc.directDraw);
  return true;
}

bool ChooseTextureFormat(Renderer3D& r) {
  r.formatCount = 0;
  r.chosenFormat = -1;
  if (d3d::FAILED(r.device->EnumTextureFormats(&FormatCallback, &r))) return false;
  // Answers the index of the first 16-bit format with alpha, or -1 when there is none.
  auto alpha16 = [&r]() {
    for (int i = 0; i < r.formatCount; ++i) {
      const dd::DDPIXELFORMAT& p = r.formats[i].desc.ddpfPixelFormat;
      if (p.dwRGBBitCount == 16 && (p.dwFlags & dd::DDPF_ALPHAPIXELS) != 0) return i;
    }
    return -1;
  };
  // The usual order is a palette first and 16-bit alpha second. A restricted device turns it round
  // but can still end up with a palette.
  if (r.RestrictedDevice != 0) r.chosenFormat = alpha16();
  if (r.chosenFormat < 0)
    for (int i = 0; i < r.formatCount; ++i)
      if (r.formats[i].palettized != 0) {
        r.chosenFormat = i;
        break;
      }
  if (r.chosenFormat < 0) r.chosenFormat = alpha16();
  return r.chosenFormat >= 0;
}

std::uint32_t QueryTextureMemory(Renderer3D&, dd::DirectDraw* directDraw) {
  dd::DWORD total = 0, free = 0;
  dd::DDSCAPS caps{dd::DDSCAPS_VIDEOMEMORY};
  directDraw->GetAvailableVidMem(&caps, &total, &free);
  caps.dwCaps = dd::DDSCAPS_TEXTURE;
  // The first query's figure is cleared, so if the second fails the answer is 0 and not the video
  // memory total.
  free = 0;
  directDraw->GetAvailableVidMem(&caps, &total, &free);
  return free;
}

bool SetupDeviceStates(Renderer3D& r, DisplayContext& dc) {
  const ModeSize size = ModeOf(dc);
  r.farDistance = 100000.0f;
  // The near plane lies as far away as the screen is wide, so it moves with the display mode.
  const float F = 100000.0f, N = static_cast<float>(size.width);
  d3d::D3DMATRIX view, projection, world;
  FillIdentity(view);
  FillIdentity(projection);
  FillIdentity(world);
  // With row vectors, w becomes z / 2 and the depth runs from 0 at N to 1 at F. At a width of 640
  // this term is about 0.5032 and the offset below about -322.
  projection.m[2][2] = F / (2 * (F - N));
  projection.m[2][3] = 0.5f;
  projection.m[3][2] = -F * N / (2 * (F - N));
  projection.m[3][3] = 0.0f;
  d3d::D3DMATRIXHANDLE hView = 0, hProjection = 0, hWorld = 0;
  if (d3d::FAILED(r.device->CreateMatrix(&hView)) || d3d::FAILED(r.device->SetMatrix(hView, &view)) ||
      d3d::FAILED(r.device->CreateMatrix(&hProjection)) || d3d::FAILED(r.device->SetMatrix(hProjection, &projection)) ||
      d3d::FAILED(r.device->CreateMatrix(&hWorld)) || d3d::FAILED(r.device->SetMatrix(hWorld, &world)))
    return false;

  ExecuteBuffer3D buffer(r, EXECUTE_BUFFER_BYTES);
  ExecuteWriter& w = buffer.writer;
  d3d::D3DSTATUS status{};
  status.dwFlags = d3d::D3DSETSTATUS_STATUS | d3d::D3DSETSTATUS_EXTENTS;
  status.dwStatus = 0x1FFF000;
  // The extents start inside out, with the minimum at the far corner and the maximum at 0, so that
  // the first thing drawn sets them.
  status.drExtent = {size.width, size.height, 0, 0};
  w.Instruction(d3d::D3DOP_SETSTATUS, sizeof status, 1);
  w.Bytes(&status, sizeof status);
  // The last argument of an instruction is the number of records that follow. It must agree with
  // the State calls below it, here 3, or the device would misread the rest of the buffer.
  w.Instruction(d3d::D3DOP_STATETRANSFORM, sizeof(d3d::D3DSTATE), 3);
  w.State(d3d::D3DTRANSFORMSTATE_PROJECTION, hProjection);
  w.State(d3d::D3DTRANSFORMSTATE_VIEW, hView);
  w.State(d3d::D3DTRANSFORMSTATE_WORLD, hWorld);
  using namespace d3d;
  // Adding or removing a state in this block means changing the 17 as well.
  w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 17);
  w.State(D3DRENDERSTATE_BLENDENABLE, 0);
  w.State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCCOLOR);
  w.State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
  w.State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
  w.State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
  w.State(D3DRENDERSTATE_ZENABLE, 1);
  w.State(D3DRENDERSTATE_ZWRITEENABLE, 1);
  // Less-or-equal lets a later polygon at the same depth draw over an earlier one.
  w.State(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
  w.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA);
  w.State(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
  w.State(D3DRENDERSTATE_DITHERENABLE, 1);
  w.State(D3DRENDERSTATE_SPECULARENABLE, 0);
  w.State(D3DRENDERSTATE_ANTIALIAS, 0);
  w.State(D3DRENDERSTATE_WRAPU, 0);
  w.State(D3DRENDERSTATE_WRAPV, 0);
  w.State(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_MIPLINEAR);
  w.State(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR);
  w.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 2);
  w.State(D3DRENDERSTATE_LASTPIXEL, 1);
  // All 16 pattern bits are set, so lines come out solid. The shift binds tighter than the or,
  // giving 0xFFFF0010.
  w.State(D3DRENDERSTATE_LINEPATTERN, 16u | 0xFFFFu << 16);  // repeat factor, then the pattern
  // The exit instruction ends the buffer, so further states have to be written before it.
  w.Exit();
  buffer.Run(dc, 0, 0, RunKind::OwnScene);
  r.depthMode = 1;
  r.batchMode = 0;
  return true;
}

// The material pointer is dropped without a release, so a record that owns one must release it
// first.
void ResetColourTable(Renderer3D& r) {
  for (ColourEntry& c : r.colours) c.spare = 0;
  r.materialHandle = 0;
  r.material = nullptr;
}

void Destroy3DRenderer(Renderer3D& r) {
  r.oldest = r.newest = nullptr;
  // The landscape lets go of its textures while the device and the Direct3D object still exist.
  if (landHooks.release != nullptr) landHooks.release(r);
  for (int i = 0; i < r.textureCount && i < TEXTURE_CACHE_SIZE; ++i) {
    TextureCacheEntry& e = r.textures[i];
    ReleaseOf(e.texture);
    ReleaseOf(e.surface);
    e.older = e.newer = nullptr;
    e.flags = 0;
  }
  r.textureCount = 0;
  ReleaseOf(r.texturePalette);
  ReleaseOf(r.landPaletteObject);
  delete[] r.texelTable;
  delete[] r.landTexelTable;
  r.texelTable = r.landTexelTable = nullptr;
  ReleaseOf(r.material);
  r.light = nullptr;
  // The objects go in the reverse order of their dependence: viewport, device, Z buffer, and last
  // the Direct3D object they came from.
  ReleaseOf(r.viewport);
  ReleaseOf(r.device);
  ReleaseOf(r.zbuffer);
  ReleaseOf(r.direct3D);
}

// ---------------------------------------------------------------------------
// Registration with the forwarders

namespace {

// The record made here belongs to the display until DestroyHook deletes it.
Renderer3D* CreateHook(DisplayContext& dc) {
  auto* storage = new (std::nothrow) Renderer3D();
  if (storage == nullptr) return nullptr;  // the display runs without a renderer
  return Create3DRenderer(storage, dc);
}

void InitHook(ScreenRecord& s) {
  if (s.display.renderer != nullptr) Init3DRenderer(*s.display.renderer, s.display);
}

// Destroy3DRenderer releases what the record holds but not the record, so the delete comes after
// it.
void DestroyHook(Renderer3D* r) {
  if (r == nullptr) return;
  Destroy3DRenderer(*r);
  delete r;
}

void SetRenderFlagHook(Renderer3D& r, DisplayContext&, std::uint8_t flag) { r.renderFlag = flag; }
// The two floats of the hook's signature are ignored; the sight is drawn from the renderer,
// display and colour alone.
void SightHook(Renderer3D& r, DisplayContext& dc, float, float, std::uint8_t colour) { DrawSight3D(r, dc, colour); }
void BytesHook(Renderer3D& r, DisplayContext&, const std::uint8_t bytes[6]) { SetSubstituteImages(r, bytes); }

}  // namespace

void RegisterRenderer3D() {
  // Starting from the current table keeps the entries that are not set here.
  Renderer3DHooks h = Renderer3DCalls();
  h.create = &CreateHook;
  h.init = &InitHook;
  h.destroy = &DestroyHook;
  h.setRenderFlag = &SetRenderFlagHook;
  h.drawSight = &SightHook;
  h.setRenderMode = &SwitchDepthMode;
  h.setRenderBytes = &BytesHook;
  h.setBatchMode = &SwitchBatchMode;
  h.beginScene = &BeginScene3D;
  h.endScene = &EndScene3D;
  h.clearBackground = &ClearViewport3D;
  h.drawPolygon = &DrawPolygon3D;
  h.projectPoint = &ProjectPoint3D;
  h.setRenderOption = &SwapFarClip;
  h.submitShapePolygon = &SubmitLine;
  h.submitShapePrimitive = &SubmitDot;
  h.setProjection = &SetViewCentre;
  h.setViewDepth = &SetFarDistance;
  AddPaletteHooks(h);
  AddLandHooks(h);
  // The table is installed last, once the palette and landscape parts have had their turn to add
  // to it.
  SetRenderer3DHooks(h);
}
