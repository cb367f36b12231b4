// The screen layer: the drawing windows' list and logical calls, the palette
// and the hi-colour table, and the frame present. The screen record's types
// are the hardware module's (hardware/screenrec.h).
#pragma once

#include <cstdint>

// The types and construction of the screen record.
#include "hardware/screenrec.h"

// The window list.
WindowNode& MakeWindow(WindowNode& window, WindowNode& parent, const LogicalRect& rect, std::int16_t multiplier);
WindowNode& MakeOffsetWindow(WindowNode& window, WindowNode& parent, std::int16_t dx, std::int16_t dy,
                             std::int16_t multiplier);
WindowNode& MakeAlignedWindow(WindowNode& window, WindowNode& parent, int alignX, int alignY, std::int16_t multiplier);
void FreeWindow(WindowNode& window, int flags = 0);
// A window over a rectangle of the parent with its origin at the rectangle's
// top-left corner, so that what is drawn in it is placed from there.
WindowNode& MakeCornerWindow(WindowNode& window, WindowNode& parent, const LogicalRect& rect);

// Scale and the logical calls of this module.
void GetUnitsPerPixel(const WindowNode& window, std::int16_t out[2]);
void SetTextCursor(WindowNode& window, std::int32_t x, std::int32_t y);
std::int16_t GetTextCursor(const WindowNode& window);
void SetRemapBase(WindowNode& window, std::uint8_t colour);
void BuildRampTable(ScreenRecord& s);
LogicalPoint WindowToScreenPoint(const WindowNode& window, LogicalPoint& point, const std::uint8_t* otherOrigin);
bool PointInWindowRect(const WindowNode& window, LogicalPoint point, LogicalPoint rectPosition, LogicalPoint rectSize);

// Palettes and the hi-colour table.
struct HiColourTable {
  std::uint16_t entries[256];
  std::int32_t tag = -2;  // -1: the palette's colours; c >= 0: colour c's ramp
};
extern HiColourTable HiColour;

void SetPalette(WindowNode& window, const std::uint8_t* rgb, int count);
void MarkPaletteChanged(WindowNode& window);
void PaletteToHiColour(WindowNode& window);
void ColourRampToHiColour(WindowNode& window);
// What the colour setting adds when the settings' display word is 6.
void HiColourSetTag(std::uint8_t colour);

// The frame present, and what it calls of modules that register themselves.
void PresentFrame(ScreenRecord& s);

struct PresentHooks {
  // The pointer: the image's row codes (fatal when too big), placing it for a
  // save record at a logical position, drawing it, restoring a save record.
  const std::uint8_t* (*pointerImageData)(ScreenRecord& s, std::uint16_t image) = nullptr;
  void (*placePointer)(ScreenRecord& s, int save, std::uint16_t image, std::int32_t x, std::int32_t y) = nullptr;
  void (*drawPointer)(ScreenRecord& s, const std::uint8_t* codes, int save) = nullptr;
  void (*restorePointer)(ScreenRecord& s, int save) = nullptr;
  void (*pointerPosition)(std::int32_t* x, std::int32_t* y) = nullptr;
  // Each poll of the waits: the open movie, the input devices, then the idle step.
  bool (*movieWait)(ScreenRecord& s, void* movie) = nullptr;
  void (*updatePointerFromDevices)(int value) = nullptr;
  void (*idle)() = nullptr;  // default: yield the processor
  // The watchdog's clock in milliseconds (default: the steady clock).
  std::uint64_t (*wallMillis)() = nullptr;
};
void SetPresentHooks(const PresentHooks& hooks);
const PresentHooks& CurrentPresentHooks();

// The game clock may stand still this long in a wait before the present gives up.
inline constexpr std::uint64_t TIMER_DEAD_MILLIS = 2000;
