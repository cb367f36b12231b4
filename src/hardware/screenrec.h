// The screen record and its drawing windows: the types, the one record of
// the running program and its construction. They live here, at the lowest
// library that works on them (the hardware module and the display set-up);
// the window calls and the frame present are the screen layer's
// (graphics/wrapper.h).
//
// A drawing window is a clipping rectangle over the frame buffer with its own
// coordinate origin and its own scale of logical units: a full screen is
// 25600 x 19200 units in every display mode (40 units a pixel at 640 x 480).
// Pixel (px, py) of a window is at origin + py * pitch + px * bytes per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hardware/ddrwinit.h"

struct ScreenRecord;

struct LogicalRect {
  std::int32_t x, width, y, height;
};

struct LogicalPoint {
  std::int32_t x, y;
};

struct PictureCache {
  std::int32_t lastFile;
  std::int32_t row;
  std::int32_t bodyOffset;
};

// 256 triples of red, green, blue.
struct Palette {
  std::uint8_t rgb[768];
};

struct WindowNode {
  std::uint8_t* origin = nullptr;  // may lie outside the window's rectangle
  ScreenRecord* head = nullptr;
  WindowNode* next = nullptr;
  std::uint16_t bytesPerPixel = 0;
  std::uint16_t pitch = 0;
  std::int16_t x = 0, width = 0, right = 0, y = 0, height = 0, bottom = 0;
  void* movie = nullptr;  // the screen's node only: the open movie
  std::uint8_t colour = 0;
  std::uint16_t shadeRange = 0;
  std::uint8_t remapBase = 0;
  // Shared through the screen record: every window's slots end there.
  const std::uint8_t** fontSlot = nullptr;
  const std::uint8_t** imageSetSlot = nullptr;
  std::int16_t textCursorX = 0, textCursorY = 0;
  const std::uint8_t* textureImage = nullptr;
  std::uint16_t* rampTableSlot = nullptr;
  std::uint8_t* paletteChangedSlot = nullptr;
  Palette** paletteSlot = nullptr;
  std::int32_t textureMaskX = 0, textureMaskY = 0, textureShift = 0;
  PictureCache pictureCache{};  // the screen's node only
  std::uint16_t bufferingMode = 0;
  LogicalRect logical{};
  std::int16_t unitsX = 0, unitsY = 0;

  // The logical drawing calls: positions and sizes in this window's logical
  // units, divided by its units per pixel (toward zero) and drawn by the
  // pixel calls of the same names (draw2d.h) in its colour.
  int PlotPixel(std::int32_t x, std::int32_t y, std::uint8_t value);
  void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  // a and b are not used; the radius and cx scale by units x, cy by units y.
  void DrawCircle(std::int32_t a, std::int32_t b, std::int32_t radius, std::int32_t cx, std::int32_t cy);
  // Sizes are taken as unsigned. With a 3-D renderer the surface is filled
  // directly (FillRectHw), else by the software fill; the result is the
  // software fill's clip bits (0 for the hardware fill).
  int FillRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  int RemapRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
};

// A background saved under the drawn pointer; the pointer code fills it.
struct PointerSave {
  PointerSave* current = nullptr;  // swapped between records 0 and 1
  std::int16_t left = 0, top = 0, width = 0, height = 0;
  std::uint16_t bufferSize = 0;
  std::uint8_t* buffer = nullptr;
};
void PointerSaveInit(PointerSave& save);

// The one display record: the root window, then the display's shared state.
struct ScreenRecord : WindowNode {
  std::uint16_t currentPointerImage = 1;
  std::uint8_t* deviceWorkBuffer = nullptr;  // 5120 bytes lent to the input devices
  PointerSave pointerSaves[3];
  const std::uint8_t* pointerFile = nullptr;
  std::uint8_t paletteChanged = 0;
  Palette* palette = nullptr;  // allocated by the first SetPalette
  const std::uint8_t* currentFont = nullptr;
  std::uint16_t rampTable[16 * 32] = {};
  DisplayContext display{};
  // Read by the flight and the forms layer.
  std::int16_t flightWord = 1;  // 1 while no flight display is up
  std::int16_t redrawWord = 0;  // -1 forces a full redraw
  std::int16_t modeWidth = 0;   // the current display mode
  std::int16_t modeDepth = 0;
  // A frame buffer in memory that the windows draw into while the display
  // has no surface of its own for them (failed set-up, or minimised).
  std::uint8_t* frameMemory = nullptr;

  ScreenRecord();
  ~ScreenRecord();
  ScreenRecord(const ScreenRecord&) = delete;
  ScreenRecord& operator=(const ScreenRecord&) = delete;
};

// The record of the running program (start-up allocates it).
extern ScreenRecord* Screen;

inline constexpr std::int32_t SCREEN_LOGICAL_WIDTH = 25600;
inline constexpr std::int32_t SCREEN_LOGICAL_HEIGHT = 19200;
inline constexpr std::size_t DEVICE_WORK_BUFFER_SIZE = 5120;

// Construction (the constructor runs it).
void ScreenRecordInit(ScreenRecord& s);

// A 5:6:5 pixel of 16-bit modes from 8-bit components.
inline std::uint16_t Pack565(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}
