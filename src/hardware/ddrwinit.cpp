// DirectDraw set-up: finding the drivers and modes, opening and closing the
// display, switching modes and carrying every window over to the new frame buffer.
#include "hardware/ddrwinit.h"

#include <cstring>
#include <memory>
#include <new>

#include "general/settings.h"
#include "general/winerror.h"
#include "hardware/screenrec.h"
#include "hardware/frameaddr.h"
#include "hardware/hardpub.h"

// Keeps a table of the display drivers and modes found at opening and moves one screen record,
// with its chain of windows, between frame buffers. InitDirectDraw fills the table through
// enumeration callbacks and copies the modes into the display context under the same indexes, so a
// mode index means the same in both. Set-up asks the hardware library for surfaces and falls back
// to plain memory when the origin comes back null. A switch notes the old geometry first, releases
// the surfaces, sets up the new mode and then moves the windows. Closing parks the windows in
// memory before the surfaces go, and the next InitScreenMode picks them up from there.
#define DDRWINIT_PATH "C:hardware\\ddrwinit"

namespace {

// The caps blocks and the surface description are shared buffers.
dd::DDCAPS DriverCaps;
dd::DDCAPS EmulationCaps;
dd::DDSURFACEDESC SurfaceDesc;

// Null until SetPolygonLimitsRelease is called; SetDisplayMode tests for that, so the hook is
// optional.
void (*polygonLimitsRelease)() = nullptr;

// Row index guards around a memory frame buffer.
constexpr std::size_t kGuardBytes = 500;
constexpr std::uint8_t kGuardBefore = 0xB4;
constexpr std::uint8_t kGuardAfter = 0xFA;

// The all-ones address stands for a screen whose surfaces are gone. It differs from null, which
// SetUpScreen reads as "no surfaces could be made"; ParkWindows and RescaleWindows test for both.
std::uint8_t* const kNoFrame = reinterpret_cast<std::uint8_t*>(~std::uintptr_t{0});

// Copies at most size - 1 characters and zeroes the rest, so the result is terminated even when
// cut: a 30-byte name field holds 29 characters. A null source gives an empty text.
void CopyText(char* to, const char* from, std::size_t size) {
  std::size_t n = 0;
  if (from != nullptr)
    while (n + 1 < size && from[n] != '\0') {
      to[n] = from[n];
      ++n;
    }
  std::memset(to + n, 0, size - n);
}

// Accepts null and leaves null behind, so a second release of the same pointer does nothing.
void ReleaseObject(dd::DirectDraw*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// DirectDrawCreate takes a null GUID as the primary display driver, which is how driver -1 reaches
// it.
const dd::GUID* GuidOf(const DriverList& list, int driver) { return driver < 0 ? nullptr : &list.drivers[driver].guid; }

// On success the caller owns both objects and must release both. When the second interface is
// refused, the first object is released here, so a failure leaves nothing to clean up.
bool CreateOn(const DriverList& list, int driver, dd::DirectDraw** one, dd::DirectDraw** two) {
  *one = *two = nullptr;
  if (dd::FAILED(dd::DirectDrawCreate(GuidOf(list, driver), one, nullptr))) return false;
  if (dd::FAILED((*one)->QueryDirectDraw2(two))) {
    ReleaseObject(*one);
    return false;
  }
  return true;
}

// DirectDraw checks dwSize before it fills a caps block, so this has to run before each GetCaps.
void Caps(dd::DDCAPS& caps) {
  std::memset(&caps, 0, sizeof caps);
  caps.dwSize = sizeof caps;
}

// A failed query counts as 0 bytes, which ModeFits then finds too small for 16-bit modes.
dd::DWORD TotalVideoMemory(dd::DirectDraw* object, dd::DWORD caps) {
  dd::DDSCAPS c{caps};
  dd::DWORD total = 0, free = 0;
  return dd::SUCCEEDED(object->GetAvailableVidMem(&c, &total, &free)) ? total : 0;
}

// Adds one secondary driver to the list. A driver that cannot be opened or asked for its caps is
// passed over and the enumeration goes on; it stops when the table is full.
int DriverCallback(dd::GUID* guid, const char* description, const char* name, void* context) {
  DriverList& list = *static_cast<DriverList*>(context);
  if (guid == nullptr) return dd::DDENUMRET_OK;  // the primary driver is listed on its own
  if (list.driverCount >= MAX_DRIVERS) return dd::DDENUMRET_CANCEL;
  dd::DirectDraw* one = nullptr;
  dd::DirectDraw* two = nullptr;
  if (dd::FAILED(dd::DirectDrawCreate(guid, &one, nullptr))) return dd::DDENUMRET_OK;
  if (dd::FAILED(one->QueryDirectDraw2(&two))) {
    ReleaseObject(one);
    return dd::DDENUMRET_OK;
  }
  dd::DDCAPS hardware, emulation;
  Caps(hardware);
  Caps(emulation);
  if (dd::SUCCEEDED(two->GetCaps(&hardware, &emulation))) {
    // The count goes up only after GetCaps has worked, so no half-filled entry is left in the
    // table.
    DriverEntry& e = list.drivers[list.driverCount++];
    CopyText(e.name, name, sizeof e.name);
    CopyText(e.description, description, sizeof e.description);
    e.guid = *guid;
    e.has3D = (hardware.dwCaps & dd::DDCAPS_3D) != 0 ? 1 : 0;
    e.videoMemory = TotalVideoMemory(two, dd::DDSCAPS_VIDEOMEMORY);
  }
  ReleaseObject(two);
  ReleaseObject(one);
  return list.driverCount >= MAX_DRIVERS ? dd::DDENUMRET_CANCEL : dd::DDENUMRET_OK;
}

// Splits a colour mask into the position of its lowest set bit and the length of the run of ones
// from there: 0xF800 gives shift 11 and count 5, 0x07E0 gives shift 5 and count 6. A zero mask
// gives 0 and 0.
void MaskBits(dd::DWORD mask, std::int32_t* count, std::int32_t* shift) {
  std::int32_t s = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++s;
  }
  std::int32_t c = 0;
  while ((mask & 1) != 0) {
    mask >>= 1;
    ++c;
  }
  *count = c;
  *shift = s;
}

// Files a mode under list.currentDriver and obeys list.eightBitOnly, so EnumerateDrivers must set
// both before it starts the enumeration.
int ModeCallback(dd::DDSURFACEDESC* desc, void* context) {
  DriverList& list = *static_cast<DriverList*>(context);
  if (list.modeCount >= MAX_SCREEN_MODES) return dd::DDENUMRET_CANCEL;
  const dd::DWORD width = desc->dwWidth;
  const dd::DWORD height = desc->dwHeight;
  const dd::DWORD bits = desc->ddpfPixelFormat.dwRGBBitCount;
  // Whole logical units per pixel and the 4:3 shape only.
  if (width == 0 || SCREEN_LOGICAL_WIDTH % width != 0 || width * 3 != height * 4) return dd::DDENUMRET_OK;
  if (list.eightBitOnly != 0 && bits != 8) return dd::DDENUMRET_OK;
  // With DDEDM_REFRESHRATES the same size and depth is reported once for each refresh rate; only
  // the first is kept for a driver.
  for (int i = 0; i < list.modeCount; ++i) {
    const DriverMode& m = list.modes[i];
    if (m.driver == list.currentDriver && m.width == static_cast<std::int32_t>(width) &&
        m.height == static_cast<std::int32_t>(height) && m.bits == static_cast<std::int32_t>(bits))
      return dd::DDENUMRET_OK;
  }
  // Above 16 bits nothing draws; below 8 there is not a whole byte a pixel.
  if (bits > 16 || bits < 8) return dd::DDENUMRET_OK;
  DriverMode& m = list.modes[list.modeCount++];
  m = DriverMode{};
  m.driver = list.currentDriver;
  m.width = static_cast<std::int32_t>(width);
  m.height = static_cast<std::int32_t>(height);
  m.bits = static_cast<std::int32_t>(bits);
  // Provisional: EnumerateDrivers clears this and asks the driver once the mode list is complete.
  m.memoryQuery = 1;
  if (bits != 8) {
    MaskBits(desc->ddpfPixelFormat.dwRBitMask, &m.redCount, &m.redShift);
    MaskBits(desc->ddpfPixelFormat.dwGBitMask, &m.greenCount, &m.greenShift);
    MaskBits(desc->ddpfPixelFormat.dwBBitMask, &m.blueCount, &m.blueShift);
  }
  return list.modeCount >= MAX_SCREEN_MODES ? dd::DDENUMRET_CANCEL : dd::DDENUMRET_OK;
}

// Gathers what the primary driver's 3-D devices can do. The flags build up over the devices and
// are cleared only before the enumeration, so once primaryDeviceLimited is set, a later device
// cannot clear it.
int Device3DCallback(dd::GUID*, const char*, const char*, dd::D3DDEVICEDESC* hardware, dd::D3DDEVICEDESC*,
                     void* context) {
  DriverList& list = *static_cast<DriverList*>(context);
  if (hardware == nullptr || hardware->dcmColorModel == 0) return dd::DDENUMRET_OK;
  list.primary3D = 1;
  list.primaryDevice = 1;
  const dd::DWORD raster = hardware->dpcTriCaps.dwRasterCaps;
  if ((raster & dd::D3DPRASTERCAPS_FOGVERTEX) != 0)
    list.vertexFogSeen = 1;
  else if ((raster & dd::D3DPRASTERCAPS_FOGTABLE) != 0)
    list.tableFogSeen = 1;
  else
    list.primaryDeviceLimited = 1;
  // A device with table fog alone also ends up limited, since vertex fog must have been seen.
  if (list.vertexFogSeen != 1) list.primaryDeviceLimited = 1;
  // Reached with vertex fog present; now alpha modulation decides. The test is skipped once the
  // limit is set, so a good blend flag cannot undo it.
  if (list.primaryDeviceLimited == 0)
    list.primaryDeviceLimited =
        (hardware->dpcTriCaps.dwTextureBlendCaps & dd::D3DPTBLENDCAPS_MODULATEALPHA) != 0 ? 0 : 1;
  return dd::DDENUMRET_OK;
}

// Where a frame buffer and its scale stood before a change.
struct FrameGeometry {
  std::uint8_t* origin;
  std::int32_t pitch, bytesPerPixel, unitsX, unitsY;
};

FrameGeometry GeometryOf(const ScreenRecord& s) { return {s.origin, s.pitch, s.bytesPerPixel, s.unitsX, s.unitsY}; }

// Every window keeps its logical rectangle and moves to the same place of
// the screen's new frame buffer, at the new scale; only its pixels change.
void RescaleWindows(ScreenRecord& s, const FrameGeometry& old) {
  // The walk starts after the screen itself, whose own fields SetUpScreen has already filled in.
  for (WindowNode* w = s.next; w != nullptr; w = w->next) {
    if (old.origin != nullptr && old.origin != kNoFrame && old.pitch > 0 && old.bytesPerPixel > 0 && s.unitsX > 0 &&
        s.unitsY > 0) {
      if (w->origin == old.origin) {
        w->origin = s.origin;
      } else {
        // The byte offset is split into row and column by the old pitch, then scaled by the units
        // per pixel. With pitch 640, 1 byte a pixel and units going from 4 to 2, offset 64100 is
        // row 100, column 100 and becomes 200, 200; at pitch 2560 and 2 bytes a pixel that is
        // offset 512400.
        const std::intptr_t offset = AddressDifference(w->origin, old.origin);
        const std::intptr_t row = offset / old.pitch;
        const std::intptr_t column = (offset % old.pitch) / old.bytesPerPixel;
        const std::intptr_t x = column * old.unitsX / s.unitsX;
        const std::intptr_t y = row * old.unitsY / s.unitsY;
        w->origin = OffsetAddress(s.origin, y * s.pitch + x * s.bytesPerPixel);
      }
    }
    w->bufferingMode = s.bufferingMode;
    w->pitch = s.pitch;
    w->bytesPerPixel = s.bytesPerPixel;
    if (old.unitsX > 0 && old.unitsY > 0) {
      // A window may have its own scale, so it changes in proportion to the screen's: 8 units a
      // pixel become 4 when the screen goes from 4 to 2.
      w->unitsX = static_cast<std::int16_t>(w->unitsX * s.unitsX / old.unitsX);
      w->unitsY = static_cast<std::int16_t>(w->unitsY * s.unitsY / old.unitsY);
    }
    // Whole-number division can bring a scale down to 0, and the lines below divide by it.
    if (w->unitsX <= 0 || w->unitsY <= 0) continue;
    w->x = static_cast<std::int16_t>(w->logical.x / w->unitsX);
    w->width = static_cast<std::int16_t>(w->logical.width / w->unitsX);
    w->y = static_cast<std::int16_t>(w->logical.y / w->unitsY);
    w->height = static_cast<std::int16_t>(w->logical.height / w->unitsY);
    // Right and bottom are inclusive: x 100 with width 320 ends at 419.
    w->right = static_cast<std::int16_t>(w->x + w->width - 1);
    w->bottom = static_cast<std::int16_t>(w->y + w->height - 1);
    // The logical rectangle stays as it was made: taking it back from the
    // pixels would lose what the scale of this mode cannot show, and the
    // window would creep with every change of mode.
  }
}

// When the surfaces could not be made, the screen draws into memory. Each row
// is width x bytes per pixel long, so 16-bit modes fit too.
bool MakeMemoryFrame(ScreenRecord& s) {
  const std::size_t pitch = static_cast<std::size_t>(s.width) * s.bytesPerPixel;
  const std::size_t frame = pitch * static_cast<std::size_t>(s.height);
  // Four bytes of row number go into each row below, so a shorter row would spill into the next
  // one.
  if (pitch < 4 || s.height <= 0) return false;
  // The guards lie outside the frame on both sides: 640 x 480 at 1 byte takes 307200 + 1000 bytes.
  // The record must keep the base for freeing, as the origin lies 500 bytes into the block.
  auto* base = new (std::nothrow) std::uint8_t[frame + 2 * kGuardBytes]();
  if (base == nullptr) return false;
  std::memset(base, kGuardBefore, kGuardBytes);
  std::uint8_t* origin = base + kGuardBytes;
  std::memset(origin + frame, kGuardAfter, kGuardBytes);
  for (std::int32_t row = 0; row < s.height; ++row) {
    const std::uint32_t v = static_cast<std::uint32_t>(row);
    std::uint8_t* p = origin + static_cast<std::size_t>(row) * pitch;
    // The row number is stored low byte first: row 300 starts with 0x2C, 0x01, 0, 0.
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
  }
  s.pitch = static_cast<std::uint16_t>(pitch);
  s.origin = origin;
  s.frameMemory = base;
  return true;
}

// InitScreenMode's own steps, without carrying windows over.
bool SetUpScreen(ScreenRecord& s) {
  LoadHardwareLibrary(LINKED_HARDWARE_MODULE);
  Hardware().setupScreen(s);
  // A null origin after setupScreen means there are no surfaces; only if memory fails too does the
  // set-up fail.
  if (s.origin == nullptr && !MakeMemoryFrame(s)) return false;
  s.right = static_cast<std::int16_t>(s.x + s.width - 1);
  s.bottom = static_cast<std::int16_t>(s.y + s.height - 1);
  s.modeWidth = s.width;
  s.modeDepth = static_cast<std::int16_t>(s.bytesPerPixel * 8);
  return true;
}

// Surfaces about to go away: the windows move into memory of the same shape
// until the display is rebuilt, so that nothing draws into released surfaces.
void ParkWindows(ScreenRecord& s) {
  // A screen already in memory needs no parking, and without a real origin there is nothing to
  // move the windows from.
  if (s.frameMemory != nullptr || s.origin == nullptr || s.origin == kNoFrame) return;
  if (s.pitch == 0 || s.height <= 0) return;
  auto* park = new std::uint8_t[static_cast<std::size_t>(s.pitch) * static_cast<std::size_t>(s.height)]();
  RebaseWindows(s, s.origin, park);
  s.origin = park;
  // Handing the block to frameMemory makes the next InitScreenMode or SetDisplayMode free it after
  // the windows have moved on.
  s.frameMemory = park;
}

// The width may come in either sign, as mode lists hand it out negated.
bool IsStartMode(const ScreenMode& m) { return (m.width == 640 || m.width == -640) && m.bits == 8 && m.driver == -1; }

}  // namespace

// The list owns these objects. The display context's directDraw is only a copy of current2 and
// must not be released on its own.
DriverList::~DriverList() {
  ReleaseObject(current2);
  ReleaseObject(directDraw);
}

void SetPolygonLimitsRelease(void (*release)()) { polygonLimitsRelease = release; }

// The order matters: drivers come first because modes refer to them by index, and the primary
// driver's 3-D devices come before its modes because they decide which depths are accepted.
void EnumerateDrivers(DriverList& list) {
  dd::DirectDrawEnumerate(&DriverCallback, &list);

  dd::DirectDraw* one = nullptr;
  dd::DirectDraw* two = nullptr;
  for (int i = 0; i < list.driverCount; ++i) {
    list.currentDriver = i;
    if (!CreateOn(list, i, &one, &two)) continue;
    list.eightBitOnly = 0;
    two->EnumDisplayModes(dd::DDEDM_REFRESHRATES, nullptr, &list, &ModeCallback);
    ReleaseObject(two);
    ReleaseObject(one);
  }

  list.currentDriver = -1;
  list.primaryDevice = list.primaryDeviceLimited = 0;
  list.vertexFogSeen = list.tableFogSeen = 0;
  list.primary3D = 0;
  if (CreateOn(list, -1, &one, &two)) {
    dd::Direct3D* d3d = nullptr;
    if (dd::SUCCEEDED(two->QueryDirect3D(&d3d))) {
      d3d->EnumDevices(&Device3DCallback, &list);
      d3d->Release();
    }
    dd::DDSURFACEDESC desktop;
    std::memset(&desktop, 0, sizeof desktop);
    desktop.dwSize = sizeof desktop;
    std::uint32_t frame = 0;
    if (dd::SUCCEEDED(two->GetDisplayMode(&desktop)))
      frame = desktop.dwHeight * static_cast<std::uint32_t>(desktop.lPitch);
    // The desktop's own frame is added to the reported total; its size is height times pitch, so
    // 768 rows of 2048 bytes add 1572864. It stays 0 when the display mode cannot be read.
    list.primaryVideoMemory = static_cast<std::int32_t>(TotalVideoMemory(two, dd::DDSCAPS_VIDEOMEMORY) + frame);
    // Without a 3-D device on the primary driver, ModeCallback keeps only its 8-bit modes.
    list.eightBitOnly = list.primary3D == 0 ? 1 : 0;
    two->EnumDisplayModes(dd::DDEDM_REFRESHRATES, nullptr, &list, &ModeCallback);
    ReleaseObject(two);
    ReleaseObject(one);
  }

  for (int i = 0; i < list.modeCount; ++i) {
    DriverMode& m = list.modes[i];
    m.memoryQuery = 0;
    if (!CreateOn(list, m.driver, &one, &two)) continue;
    dd::DDSCAPS caps{dd::DDSCAPS_TEXTURE};
    dd::DWORD total = 0, free = 0;
    m.memoryQuery = dd::SUCCEEDED(two->GetAvailableVidMem(&caps, &total, &free)) ? 1 : 0;
    ReleaseObject(two);
    ReleaseObject(one);
  }

  // Only the first 640 x 480 x 8 mode is tried. If there is none, or its driver cannot be opened,
  // current2 stays null and InitDirectDraw takes that as failure.
  for (int i = 0; i < list.modeCount; ++i) {
    const DriverMode& m = list.modes[i];
    if (m.width != 640 || m.height != 480 || m.bits != 8) continue;
    if (CreateOn(list, m.driver, &one, &two)) {
      list.currentMode = i;
      list.currentDriver = m.driver;
      list.current2 = two;
      ReleaseObject(one);
    }
    break;
  }
}

// Keeps the order of the driver list, because SetDisplayMode passes an index found here straight
// to SelectDriver.
void BuildModeList(ScreenRecord& s) {
  DisplayContext& dc = s.display;
  const DriverList& list = *dc.driverList;
  dc.modeCount = static_cast<std::uint16_t>(list.modeCount);
  for (int i = 0; i < list.modeCount; ++i) {
    const DriverMode& m = list.modes[i];
    dc.modes[i] = {m.width, m.height, static_cast<std::int16_t>(m.bits), static_cast<std::int16_t>(m.driver)};
  }
}

bool InitDirectDraw(ScreenRecord& s) {
  DisplayContext& dc = s.display;
  dc.driverCaps = &DriverCaps;
  dc.emulationCaps = &EmulationCaps;
  dc.surfaceDesc = &SurfaceDesc;
  // These pointers are cleared without a release, so earlier surfaces must already be gone;
  // RestoreDisplay calls CloseDirectDraw first for that reason.
  dc.primary = dc.back = nullptr;
  dc.paletteObject = nullptr;
  delete[] dc.paletteEntries;
  dc.paletteEntries = nullptr;
  dc.modeCount = 0;
  dc.renderer = nullptr;
  delete dc.driverList;
  dc.driverList = new DriverList;
  EnumerateDrivers(*dc.driverList);
  dc.directDraw = dc.driverList->current2;
  if (dc.directDraw == nullptr) {
    CloseDirectDraw(s);
    FATAL_MSG(DDRWINIT_PATH, "Failed to find Direct Draw modes!");
  }
  Caps(DriverCaps);
  Caps(EmulationCaps);
  if (dd::FAILED(dc.directDraw->GetCaps(&DriverCaps, &EmulationCaps))) {
    CloseDirectDraw(s);
    return false;
  }
  dc.directDraw->SetCooperativeLevel(dc.window, dd::DDSCL_EXCLUSIVE | dd::DDSCL_FULLSCREEN);
  BuildModeList(s);
  // The count serves as "no mode", being one past the last index. The search takes the first
  // match, as EnumerateDrivers does, so both current modes agree.
  dc.currentMode = dc.modeCount;
  for (std::uint16_t i = 0; i < dc.modeCount; ++i) {
    const ScreenModeEntry& m = dc.modes[i];
    if (m.width == 640 && m.height == 480 && m.bits == 8) {
      dc.currentMode = i;
      break;
    }
  }
  return true;
}

// May be called again when already closed: with both pointers null it only frees the palette
// entries. It returns true in every case.
bool CloseDirectDraw(ScreenRecord& s) {
  DisplayContext& dc = s.display;
  if (dc.directDraw != nullptr || dc.driverList != nullptr) {
    // Windows leave the surfaces before these are released, and the surfaces go before the
    // DirectDraw objects that made them.
    ParkWindows(s);
    ReleaseScreenSurfaces(s);
    delete dc.driverList;  // releases its DirectDraw objects
    dc.driverList = nullptr;
    dc.directDraw = nullptr;
  }
  delete[] dc.paletteEntries;
  dc.paletteEntries = nullptr;
  return true;
}

void ScreenReleaseHook(ScreenRecord&) {}

bool InitScreenMode(ScreenRecord& s, const GetSet&) {
  // A frame buffer in memory is left behind once the windows have moved on.
  std::unique_ptr<std::uint8_t[]> previous(s.frameMemory);
  s.frameMemory = nullptr;
  const FrameGeometry old = GeometryOf(s);
  if (!SetUpScreen(s)) {
    // On failure the block goes back to the record, since windows may still point into it.
    s.frameMemory = previous.release();
    return false;
  }
  // Only windows that stood in a memory frame are carried over, which is the state CloseDirectDraw
  // leaves them in.
  if (previous != nullptr) RescaleWindows(s, old);
  return true;
}

// Switches to the listed mode with the same width, depth and driver. A request that is not listed,
// or is already current, changes nothing but the palette mark.
void SetDisplayMode(ScreenRecord& s, ScreenMode request) {
  DisplayContext& dc = s.display;
  s.paletteChanged = 1;
  int found = -1;
  for (int i = 0; i < dc.modeCount; ++i) {
    const ScreenModeEntry& m = dc.modes[i];
    // Height is not compared: listed modes are 4:3, so the width settles it.
    if (m.bits == request.bits && (m.width == request.width || m.width == -request.width) &&
        m.driver == request.driver) {
      found = i;
      break;
    }
  }
  if (found < 0 || found == dc.currentMode) return;
  dc.currentMode = static_cast<std::uint16_t>(found);
  // Must be taken before the origin is overwritten below, or RescaleWindows could not tell where
  // each window stood.
  const FrameGeometry old = GeometryOf(s);
  std::unique_ptr<std::uint8_t[]> previous(s.frameMemory);  // lives until the windows have moved
  s.frameMemory = nullptr;

  if (polygonLimitsRelease != nullptr) polygonLimitsRelease();
  Hardware().clearScreenPointer(s);
  ReleaseScreenSurfaces(s);
  s.origin = kNoFrame;

  DriverList* list = dc.driverList;
  // True means the old DirectDraw objects were released and replaced, so the context's copy of the
  // pointer has to follow at once.
  if (list != nullptr && SelectDriver(*list, found)) dc.directDraw = list->current2;
  Caps(DriverCaps);
  Caps(EmulationCaps);
  if (dc.directDraw != nullptr) dc.directDraw->GetCaps(&DriverCaps, &EmulationCaps);

  const ScreenModeEntry& mode = dc.modes[found];
  bool device = false;
  if (list != nullptr)
    device = mode.driver < 0 ? list->primaryDevice != 0
                             : mode.driver < list->driverCount && list->drivers[mode.driver].has3D != 0;
  dc.renderer = nullptr;
  // The renderer is created before the screen is set up but initialised after it, when the record
  // describes the new mode.
  if (device && mode.bits != 8 && Renderer3DCalls().create != nullptr) dc.renderer = Renderer3DCalls().create(dc);

  ASSERT_FATAL(SetUpScreen(s), DDRWINIT_PATH);
  if (dc.renderer != nullptr && Renderer3DCalls().init != nullptr) Renderer3DCalls().init(s);

  RescaleWindows(s, old);
  // The surface description holds the last lock only while there is a surface.
  if (dc.back != nullptr) {
    auto* locked = static_cast<std::uint8_t*>(dc.surfaceDesc->lpSurface);
    // RescaleWindows placed the windows relative to s.origin, so they move to the locked address
    // before the origin itself does.
    RebaseWindows(s, s.origin, locked);
    s.origin = locked;
  }
}

// Returns true only when new objects were made for another driver. False covers a bad index, the
// current mode, and a new mode on the same driver, where the objects stay in use.
bool SelectDriver(DriverList& list, int mode) {
  if (mode < 0 || mode >= list.modeCount || mode == list.currentMode) return false;
  // Read before currentMode changes; with no valid current mode, the last current driver stands
  // in.
  const int oldDriver = list.currentMode >= 0 && list.currentMode < list.modeCount ? list.modes[list.currentMode].driver
                                                                                   : list.currentDriver;
  const int newDriver = list.modes[mode].driver;
  list.currentMode = mode;
  list.currentDriver = newDriver;
  if (newDriver == oldDriver) return false;
  ReleaseObject(list.current2);
  ReleaseObject(list.directDraw);
  if (!CreateOn(list, newDriver, &list.directDraw, &list.current2))
    FATAL_MSG("C:hardware\\win3d", "Couldn't create new mode - sorry!");
  return true;
}

void GetModeList(WindowNode& window, ScreenMode out[MODE_LIST_ENTRIES]) {
  // Unused places keep width 0, by which a caller can tell them from real modes.
  for (int i = 0; i < MODE_LIST_ENTRIES; ++i) out[i] = {0, 8, -1};
  const DisplayContext& dc = window.head->display;
  const int n = dc.modeCount < MODE_LIST_ENTRIES ? dc.modeCount : MODE_LIST_ENTRIES;
  for (int i = 0; i < n; ++i) {
    const ScreenModeEntry& m = dc.modes[i];
    // Widths go out negated, 640 as -640; SetDisplayMode and ModeFits accept either sign. Modes
    // past the twentieth are left out.
    out[i] = {static_cast<std::int16_t>(-m.width), m.bits, m.driver};
  }
}

bool ModeFits(ScreenRecord& s, ScreenMode mode) {
  const DriverList* list = s.display.driverList;
  if (list == nullptr) return false;
  // The mode comes from the settings file: a driver not listed fits nowhere.
  if (mode.driver < -1 || mode.driver >= list->driverCount) return false;
  const std::int64_t memory =
      mode.driver < 0 ? static_cast<std::uint32_t>(list->primaryVideoMemory) : list->drivers[mode.driver].videoMemory;
  const std::int64_t w = mode.width < 0 ? -static_cast<std::int64_t>(mode.width) : mode.width;
  const std::int64_t h = w * 3 / 4;
  if (mode.bits == 8) return true;
  if (mode.bits != 16) return false;
  const std::int64_t reserve = mode.driver < 0 ? 2351104 : 2097152;
  // Room for three 16-bit frames plus the reserve: 640 x 480 takes 3 x 614400 = 1843200, so the
  // primary driver needs 4194304 bytes and a secondary one 3940352.
  return memory >= 3 * (w * h * 2) + reserve;
}

bool ModeUsable(ScreenRecord& s, std::int16_t driver) {
  const DriverList* list = s.display.driverList;
  if (list == nullptr) return true;
  // Only the primary driver can be refused here, and only when it has a 3-D device that was found
  // limited.
  return !(driver == -1 && list->primaryDevice == 1 && list->primaryDeviceLimited == 1);
}

// The text belongs to the driver list and is gone after CloseDirectDraw. Driver -1 has no entry,
// so it gives null.
const char* DriverName(ScreenRecord& s, std::int16_t driver) {
  const DriverList* list = s.display.driverList;
  if (list == nullptr || driver < 0 || driver >= list->driverCount) return nullptr;
  return list->drivers[driver].description;
}

std::int16_t DriverChoiceCount(ScreenRecord& s) {
  const DisplayContext& dc = s.display;
  if (dc.driverList == nullptr) return 0;
  std::int32_t count = dc.driverList->driverCount;
  for (int i = 0; i < dc.modeCount; ++i)
    if (dc.modes[i].driver == -1 && dc.modes[i].bits > 8) {
      // Marks that the primary driver has a mode above 8 bits. With at most 40 drivers the result
      // is then negative: 2 drivers give -998.
      count -= 1000;
      break;
    }
  return static_cast<std::int16_t>(count);
}

void MinimiseDisplay(ScreenRecord& s) {
  CloseDirectDraw(s);
  ScreenReleaseHook(s);
}

ScreenMode RestoreModeAfterMinimise(bool worldRunning) {
  if (!worldRunning) return ScreenMode{640, 8, -1};
  return ScreenMode{Settings.displayWidth, static_cast<std::int16_t>(Settings.displayDepth), Settings.displayDriver};
}

bool RestoreDisplay(ScreenRecord& s, os::HWND window, ScreenMode restoreMode, void (*redraw)()) {
  s.display.window = window;
  CloseDirectDraw(s);
  ScreenReleaseHook(s);
  InitDirectDraw(s);
  s.paletteChanged = 1;  // the palette goes up again with the first present
  // Brings the parked windows back at 640 x 480 x 8, the mode InitDirectDraw chose, so that redraw
  // has a frame to draw into before the remembered mode is set.
  if (!InitScreenMode(s, GetSet{})) return false;
  if (redraw != nullptr) redraw();
  if (!IsStartMode(restoreMode)) SetDisplayMode(s, restoreMode);
  return true;
}
