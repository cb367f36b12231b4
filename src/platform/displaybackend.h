// Inside the display service: what a backend provides (its drivers, the
// desktop, a clock for the refresh throttle and the showing of a picture) and
// the records that the common code keeps behind the DirectDraw objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"

namespace dd::internal {

struct ModeInfo {
  DWORD width, height, bits, refresh;
};

struct Device3DInfo {
  std::string description, name;
  DWORD colorModel;  // 0: the driver has no hardware device of this kind
  DWORD rasterCaps;
  DWORD textureBlendCaps;
};

struct DriverInfo {
  bool primary = false;  // the primary display driver: no GUID
  GUID guid{};
  std::string description, name;
  DWORD caps = 0;         // DDCAPS_*
  DWORD videoMemory = 0;  // bytes of video memory for surfaces
  bool textureQueryFails = false;
  bool createFails = false;     // DirectDrawCreate refuses this driver
  bool capsFail = false;        // GetCaps fails
  std::vector<ModeInfo> modes;  // one entry per refresh rate
  std::vector<Device3DInfo> devices;
};

struct DesktopMode {
  DWORD width, height, bits;
};

// The visible picture: the primary's memory and its palette (null: black).
struct Picture {
  int width, height, bits, pitch;
  const std::uint8_t* pixels;
  const PALETTEENTRY* palette;
};

enum class PresentKind { Frame, Refresh };

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  virtual std::vector<DriverInfo> Drivers() = 0;
  virtual DesktopMode Desktop() = 0;
  virtual std::uint64_t NowMillis() = 0;
  // A display mode was set on the window, or (null) the desktop's is back.
  virtual void ModeSet(os::HWND window, const ModeInfo* mode) = 0;
  virtual void Present(os::HWND window, const Picture& picture, PresentKind kind) = 0;
  virtual void PaletteEntriesSet() {}
};

// The registry, an explicit table so that the linker keeps both backends.
Backend* SdlDisplayBackend();
Backend* HeadlessDisplayBackend();

// One per driver while any of its objects lives: the display mode, the video
// memory in use and the visible primary are the driver's, not one object's.
struct Device {
  int refs = 0;
  Backend* backend = nullptr;
  int index = 0;  // 0: the primary driver
  DriverInfo info;
  ModeInfo mode{};  // the current display mode; bits 0 while the desktop's
  DirectDraw* modeOwner = nullptr;
  DWORD videoUsed = 0;
  SurfaceData* visible = nullptr;  // the primary (front) surface
  os::HWND visibleWindow = nullptr;
  std::uint64_t lastRefresh = 0;
  std::uint64_t lastChange = 0;  // of the waiting picture
  bool refreshed = false;
  bool pending = false;  // a change of the picture waits for the end of its burst

  void Ref() { ++refs; }
  void Unref();
  void Show(PresentKind kind);
  void VisibleChanged(bool throttled);
  void FlushIfDue();

  // Objects die here, where their destructors are reachable.
  static void DestroySurface(SurfaceData* s);
  static void ReleasePalette(PaletteData* p);
};

struct PaletteData {
  Device* device = nullptr;
  DirectDrawPalette* object = nullptr;
  ULONG refs = 1;
  DWORD caps = 0;
  PALETTEENTRY entries[256]{};
};

struct SurfaceData {
  Device* device = nullptr;
  DirectDrawSurface* object = nullptr;
  ULONG refs = 1;
  DWORD caps = 0;
  DWORD width = 0, height = 0;
  DDPIXELFORMAT format{};
  std::int32_t pitch = 0;
  std::unique_ptr<std::uint8_t[]> memory;
  DWORD videoBytes = 0;  // counted against the driver's video memory
  int locks = 0;
  bool hasKey = false;
  DDCOLORKEY key{};
  PaletteData* palette = nullptr;
  SurfaceData* back = nullptr;   // front of a flip chain: its back buffer (owned)
  SurfaceData* front = nullptr;  // back buffer of a chain: its front
  SurfaceData* zbuffer = nullptr;

  int BytesPerPixel() const { return static_cast<int>(format.dwRGBBitCount / 8); }
};

// The device of driver `index` of the running backend (made on first use),
// or null before os::Start or past the last driver.
Device* CurrentDevice(int index);
// Forgets the devices made so far (objects still alive keep theirs).
void DetachDevices();
// Shows every waiting picture whose burst is over: the sdl backend's idle
// points (message pump, waits, sleeps) call it, so a burst with no display
// call after it is still shown.
void FlushDueDevices();

// The one driver the sdl backend offers, and the headless default: the
// primary with a 3-D device, 640 x 480, 800 x 600 and 1024 x 768 at 8 and 16 bits.
DriverInfo StandardPrimaryDriver(DWORD videoMemory);
inline constexpr DWORD kStandardVideoMemory = 16u << 20;

}  // namespace dd::internal
