// The hardware library module: everything that touches the display's
// surfaces. Its hardware-dependent entry points sit in a table of six jump
// slots between marker texts, so that a build for other hardware could be
// bound in its place; the program binds the build linked into it.
#pragma once

#include <cstdint>

#include "hardware/ddrwinit.h"

struct Palette;

// Buffering modes: a primary plus an off-screen back surface blitted to it
// (bank-switched drivers), or a flip chain of two.
inline constexpr std::uint16_t BufferBlit = 1;
inline constexpr std::uint16_t BufferFlip = 2;

struct HwSlotTable {
  void (*clearScreenPointer)(ScreenRecord& s);
  void (*setupScreen)(ScreenRecord& s);
  void (*present)(ScreenRecord& s);
  void (*uploadPalette)(ScreenRecord& s);
  std::uint32_t (*plotPixel)(ScreenRecord& s, std::uint16_t x, std::uint16_t y, std::uint32_t value);
  bool (*copyRect)(ScreenRecord& s, std::uint8_t* address, int width, int height);
};

struct HwModule {
  char head[17];  // "TOVAKLIBHEADCODE"
  HwSlotTable slots;
  char real[17];  // "TOVAKLIBREALCODE"
};

extern const HwModule HardpubModule;
inline constexpr std::uint16_t LINKED_HARDWARE_MODULE = 0xFFFF;

// "TOVAKLIB", the module's source path and its build date.
const char* HardpubIdentity();
// Binds a module by file number: only the linked one (0xFFFF) is ever used;
// any other number is refused and leaves the binding as it was.
bool LoadHardwareLibrary(std::uint16_t fileNumber);
// The bound module's slots (the linked module's until something else is bound).
const HwSlotTable& Hardware();

// The six slots.
void HwClearScreenPointer(ScreenRecord& s);
void HwSetupScreen(ScreenRecord& s);
void HwPresent(ScreenRecord& s);
void HwUploadPalette(ScreenRecord& s);
std::uint32_t HwPlotPixel(ScreenRecord& s, std::uint32_t x, std::uint32_t y, std::uint32_t value);
bool HwCopyRect(ScreenRecord& s, std::uint8_t* address, int width, int height);

// Surfaces. CreateScreenSurfaces returns 0, or the step that failed (2: the
// display mode, 3: the primary, 4: the back surface).
int CreateScreenSurfaces(ScreenRecord& s, const ScreenModeEntry& mode);
bool ReleaseScreenSurfaces(ScreenRecord& s);
void ClearSurface(dd::DirectDrawSurface* surface);
void LockScreenSurface(ScreenRecord& s, bool rebase);
void UnlockScreenSurface(ScreenRecord& s);

// The frame-surface lock: only a bracket whose range holds LockLevel locks.
extern std::uint8_t LockLevel;
void LockFrameSurface(ScreenRecord& s, bool rebase, int low, int high);
void UnlockFrameSurface(ScreenRecord& s, int low, int high);

void FlipToGDI(ScreenRecord& s);
// A rectangle in pixels of the window filled straight in the 16-bit surface;
// false (the caller fills in software) without a 3-D renderer.
bool FillRectHw(ScreenRecord& s, WindowNode& window, int x, int y, int width, int height);
bool HasRenderer(ScreenRecord& s);

// Every window after the head moves by new - old (and takes the screen's
// pitch); the head's own origin is the caller's.
void RebaseWindows(ScreenRecord& s, std::uint8_t* oldAddress, std::uint8_t* newAddress);

// The 3-D renderer registers these when it exists; until then a 16-bit mode
// runs without one.
struct Renderer3DHooks {
  Renderer3D* (*create)(DisplayContext& dc) = nullptr;
  void (*init)(ScreenRecord& s) = nullptr;
  void (*destroy)(Renderer3D* r) = nullptr;
  void (*uploadPalette)(DisplayContext& dc, const Palette& palette) = nullptr;
};
void SetRenderer3DHooks(const Renderer3DHooks& hooks);
const Renderer3DHooks& Renderer3DCalls();

// The shell's minimised flag, read by the present (it shows nothing while set).
void BindShellMinimised(const std::uint8_t* flag);
