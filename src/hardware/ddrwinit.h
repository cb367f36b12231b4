// DirectDraw set-up: the drivers and display modes the program may use, the
// opening and closing of the display, the switch between modes, and the
// release and rebuild around a minimise.
#pragma once

#include <cstdint>

#include "general/getset.h"
#include "platform/display.h"
#include "platform/os.h"

struct ScreenRecord;
struct WindowNode;
struct Renderer3D;  // the 3-D renderer: exists only in 16-bit modes on a driver with a 3-D device

inline constexpr int MAX_SCREEN_MODES = 40;
inline constexpr int MAX_DRIVERS = 40;
inline constexpr int MODE_LIST_ENTRIES = 20;  // what GetModeList hands the options screen

// A usable display mode; driver -1 is the primary display driver, 0 and up
// the enumerated secondary drivers.
struct ScreenModeEntry {
  std::int32_t width;
  std::int32_t height;
  std::int16_t bits;
  std::int16_t driver;
};

// A mode as the settings record keeps it and SetDisplayMode takes it; the
// width may be negative (the mode list hands widths out negated).
#pragma pack(push, 1)
struct ScreenMode {
  std::int16_t width;
  std::int16_t bits;
  std::int16_t driver;
};
#pragma pack(pop)
static_assert(sizeof(ScreenMode) == 6);

struct DriverEntry {
  char name[30];
  char description[50];
  dd::GUID guid;
  std::uint32_t videoMemory;
  std::int32_t has3D;  // the driver's caps have DDCAPS_3D
};

struct DriverMode {
  std::int32_t driver, width, height, bits;
  std::int32_t redCount, redShift, greenCount, greenShift, blueCount, blueShift;  // 0 at 8 bits
  std::int32_t memoryQuery;  // the texture-memory query worked on the mode's driver
};

// The drivers and modes found by InitDirectDraw; destroyed (with the
// DirectDraw objects it holds) by CloseDirectDraw.
struct DriverList {
  dd::DirectDraw* directDraw = nullptr;  // working object of the current driver
  DriverEntry drivers[MAX_DRIVERS] = {};
  DriverMode modes[MAX_SCREEN_MODES] = {};
  std::int32_t driverCount = 0;
  std::int32_t currentDriver = -1;
  std::int32_t modeCount = 0;
  std::int32_t currentMode = -1;
  std::int32_t primary3D = 0;
  std::int32_t primaryVideoMemory = 0;  // video memory plus the desktop's frame buffer
  std::int32_t primaryDevice = 0;
  std::int32_t primaryDeviceLimited = 0;  // no vertex fog with alpha-modulated textures
  std::int32_t vertexFogSeen = 0, tableFogSeen = 0;
  dd::DirectDraw* current2 = nullptr;  // of the current driver; the display uses it
  std::int32_t eightBitOnly = 0;

  DriverList() = default;
  DriverList(const DriverList&) = delete;
  DriverList& operator=(const DriverList&) = delete;
  ~DriverList();
};

// The DirectDraw part of the screen record.
struct DisplayContext {
  os::HWND window;
  dd::DirectDraw* directDraw;  // null while DirectDraw is closed
  dd::DirectDrawSurface* primary;
  dd::DirectDrawSurface* back;  // the drawing surface
  dd::DirectDrawPalette* paletteObject;
  dd::DDCAPS* driverCaps;
  dd::DDCAPS* emulationCaps;
  dd::DDSURFACEDESC* surfaceDesc;    // shared by every creation and lock
  dd::PALETTEENTRY* paletteEntries;  // 256, from the first set-up to CloseDirectDraw
  std::uint16_t currentMode;
  std::uint16_t modeCount;
  ScreenModeEntry modes[MAX_SCREEN_MODES];
  DriverList* driverList;
  Renderer3D* renderer;
};

// Opens DirectDraw on the driver of the 640 x 480 x 8 mode and lists the
// usable modes; fatal "Failed to find Direct Draw modes!" when there is none.
bool InitDirectDraw(ScreenRecord& s);
bool CloseDirectDraw(ScreenRecord& s);
void ScreenReleaseHook(ScreenRecord& s);
// Sets the current mode up (false only when not even a memory frame buffer
// can be had). The request is not used: the mode list's current mode is.
bool InitScreenMode(ScreenRecord& s, const GetSet& request);
void SetDisplayMode(ScreenRecord& s, ScreenMode request);

void GetModeList(WindowNode& window, ScreenMode out[MODE_LIST_ENTRIES]);
bool ModeFits(ScreenRecord& s, ScreenMode mode);
inline bool ModeFitsMemory(ScreenRecord& s, ScreenMode mode) { return ModeFits(s, mode); }
bool ModeUsable(ScreenRecord& s, std::int16_t driver);
const char* DriverName(ScreenRecord& s, std::int16_t driver);
std::int16_t DriverChoiceCount(ScreenRecord& s);
// The names the option screens know it by.
inline std::int16_t CurrentModeIndex(ScreenRecord& s) { return DriverChoiceCount(s); }
inline std::int16_t DriverCount(ScreenRecord& s) { return DriverChoiceCount(s); }

bool SelectDriver(DriverList& list, int mode);
void EnumerateDrivers(DriverList& list);
void BuildModeList(ScreenRecord& s);

// The window procedure's minimise and restore. RestoreDisplay rebuilds in
// 640 x 480 x 8, marks the palette, calls `redraw` (the root sheet's redraw),
// then sets the remembered mode; false when InitScreenMode failed (the caller
// ends in its own fatal error, before anything is redrawn).
void MinimiseDisplay(ScreenRecord& s);
// The mode a restore comes back to: the settings' mode while the 3-D world
// runs (a flight keeps its depth), else the menus' 640 x 8 on driver -1.
ScreenMode RestoreModeAfterMinimise(bool worldRunning);
bool RestoreDisplay(ScreenRecord& s, os::HWND window, ScreenMode restoreMode, void (*redraw)());

// The polygon object keeps a buffer of column limits sized for the mode; a
// mode change frees it through this hook.
void SetPolygonLimitsRelease(void (*release)());
