// The screen record and the drawing windows: construction, the window list,
// and the conversions between logical units and pixels.
#include "graphics/wrapper.h"

#include <new>

#include "general/winerror.h"
#include "graphics/draw2d.h"
#include "hardware/frameaddr.h"
#include "hardware/hardpub.h"

#define WRAPPER_PATH "C:graphics\\wrapper"

namespace {

// Position, size, units and logical are left for the caller and ScaleAndLink. head is among the
// copied fields, so this must run before Link, which finds the list through it.
void CopyFromParent(WindowNode& w, const WindowNode& parent) {
  w.head = parent.head;
  w.origin = parent.origin;
  w.bytesPerPixel = parent.bytesPerPixel;
  w.pitch = parent.pitch;
  w.colour = parent.colour;
  w.shadeRange = parent.shadeRange;
  w.remapBase = parent.remapBase;
  w.fontSlot = parent.fontSlot;
  w.imageSetSlot = parent.imageSetSlot;
  w.rampTableSlot = parent.rampTableSlot;
  w.paletteChangedSlot = parent.paletteChangedSlot;
  w.paletteSlot = parent.paletteSlot;
  w.textCursorX = parent.textCursorX;
  w.textCursorY = parent.textCursorY;
  w.textureImage = parent.textureImage;
  w.pictureCache = parent.pictureCache;
  w.bufferingMode = parent.bufferingMode;
}

// A window that is not in the list only has its next cleared, so freeing twice leaves the list
// intact. The head itself must not be passed: the loop compares only p->next, and clearing the
// head's next would cut off the list.
void Unlink(WindowNode& w) {
  if (w.head == nullptr) return;
  for (WindowNode* p = w.head; p->next != nullptr; p = p->next) {
    if (p->next == &w) {
      p->next = w.next;
      break;
    }
  }
  w.next = nullptr;
}

// Right after the head. A window made again without being freed is moved,
// not linked twice: the list holds every window once.
void Link(WindowNode& w) {
  Unlink(w);
  w.next = w.head->next;
  w.head->next = &w;
}

// Needs x, y, width, height and head already set. Right and bottom are inclusive: x 10 with width
// 20 gives right 29. The multiplier works on the parent's scale, so 2 units a pixel times 3 gives
// 6.
void ScaleAndLink(WindowNode& w, const WindowNode& parent, std::int16_t multiplier) {
  w.right = static_cast<std::int16_t>(w.x + w.width - 1);
  w.bottom = static_cast<std::int16_t>(w.y + w.height - 1);
  w.unitsX = static_cast<std::int16_t>(parent.unitsX * multiplier);
  w.unitsY = static_cast<std::int16_t>(parent.unitsY * multiplier);
  w.logical = {w.x * w.unitsX, w.width * w.unitsX, w.y * w.unitsY, w.height * w.unitsY};
  Link(w);
}

// Gives the coordinate, in pixels, of the window's first column or row. A size of 5 runs from 0 to
// 4 with alignment 1, from -3 to 1 with 2, and from -5 to -1 with 3.
std::int32_t AlignStart(int alignment, std::int32_t size, std::int32_t parentValue) {
  switch (alignment) {
    case 1:
      return 0;
    case 2:
      return (-size) >> 1;  // the part before the origin is the longer for an odd size
    case 3:
      return -size;
    default:
      return parentValue;
  }
}

}  // namespace

// rect is in the parent's logical units, and each value is truncated on its own: with 4 units a
// pixel, x 10 becomes column 2. The origin stays the parent's, so a pixel has the same coordinates
// in both windows.
WindowNode& MakeWindow(WindowNode& window, WindowNode& parent, const LogicalRect& rect, std::int16_t multiplier) {
  ASSERT_FATAL(parent.unitsX > 0 && parent.unitsY > 0, WRAPPER_PATH);
  const std::int32_t x = rect.x / parent.unitsX;
  const std::int32_t y = rect.y / parent.unitsY;
  const std::int32_t width = rect.width / parent.unitsX;
  const std::int32_t height = rect.height / parent.unitsY;
  if (x < parent.x || y < parent.y || x + width > parent.x + parent.width || y + height > parent.y + parent.height)
    FATAL_MSG(WRAPPER_PATH, "Window is outside source screen area");
  CopyFromParent(window, parent);
  window.x = static_cast<std::int16_t>(x);
  window.y = static_cast<std::int16_t>(y);
  window.width = static_cast<std::int16_t>(width);
  window.height = static_cast<std::int16_t>(height);
  ScaleAndLink(window, parent, multiplier);
  return window;
}

WindowNode& MakeOffsetWindow(WindowNode& window, WindowNode& parent, std::int16_t dx, std::int16_t dy,
                             std::int16_t multiplier) {
  ASSERT_FATAL(parent.unitsX > 0 && parent.unitsY > 0, WRAPPER_PATH);
  const std::int32_t dxp = dx / parent.unitsX;
  const std::int32_t dyp = dy / parent.unitsY;
  CopyFromParent(window, parent);
  window.x = static_cast<std::int16_t>(parent.x + dxp);
  window.y = static_cast<std::int16_t>(parent.y + dyp);
  window.width = parent.width;
  window.height = parent.height;
  // Moving the origin back by as much as x and y went forward keeps the window over the parent's
  // pixels, under shifted coordinates. With dx 10 at 2 units a pixel, the parent's column 0 is
  // column 5 here.
  window.origin = OffsetAddress(parent.origin, -static_cast<std::intptr_t>(dyp) * parent.pitch -
                                                   static_cast<std::intptr_t>(dxp) * parent.bytesPerPixel);
  ScaleAndLink(window, parent, multiplier);
  return window;
}

WindowNode& MakeAlignedWindow(WindowNode& window, WindowNode& parent, int alignX, int alignY, std::int16_t multiplier) {
  std::uint8_t* topLeft = OffsetAddress(parent.origin, static_cast<std::intptr_t>(parent.y) * parent.pitch +
                                                           static_cast<std::intptr_t>(parent.x) * parent.bytesPerPixel);
  CopyFromParent(window, parent);
  window.width = parent.width;
  window.height = parent.height;
  window.x = static_cast<std::int16_t>(AlignStart(alignX, parent.width, parent.x));
  window.y = static_cast<std::int16_t>(AlignStart(alignY, parent.height, parent.y));
  // Chosen so that (window.x, window.y) falls on topLeft, the parent's first pixel. With alignment
  // 3 and width 5, x is -5 and the origin lies 5 pixels to the right of topLeft.
  window.origin = OffsetAddress(topLeft, -static_cast<std::intptr_t>(window.x) * parent.bytesPerPixel -
                                             static_cast<std::intptr_t>(window.y) * parent.pitch);
  ScaleAndLink(window, parent, multiplier);
  return window;
}

WindowNode& MakeCornerWindow(WindowNode& window, WindowNode& parent, const LogicalRect& rect) {
  WindowNode over;
  MakeWindow(over, parent, rect, 1);
  MakeAlignedWindow(window, over, 1, 1, 1);
  // The list points to this local, so it must be unlinked before it goes out of scope.
  FreeWindow(over);
  return window;
}

// Only takes the window off the list. Its storage stays the caller's and must outlive the link.
void FreeWindow(WindowNode& window, int) { Unlink(window); }

void GetUnitsPerPixel(const WindowNode& window, std::int16_t out[2]) {
  out[0] = window.unitsX;
  out[1] = window.unitsY;
}

// The cursor is kept in whole pixels, so GetTextCursor can return less than was set: x 7 at 2
// units a pixel is stored as 3 and read back as 6.
void SetTextCursor(WindowNode& window, std::int32_t x, std::int32_t y) {
  if (window.unitsX <= 0 || window.unitsY <= 0) return;
  window.textCursorX = static_cast<std::int16_t>(x / window.unitsX);
  window.textCursorY = static_cast<std::int16_t>(y / window.unitsY);
}

std::int16_t GetTextCursor(const WindowNode& window) {
  return static_cast<std::int16_t>(window.textCursorX * window.unitsX);
}

void SetRemapBase(WindowNode& window, std::uint8_t colour) { window.remapBase = colour; }

// Each of the 16 ramps climbs in steps of 128 - 8 * r, in 256ths. Entry 31 is 15 in ramp 0 (31 *
// 128 >> 8) and 7 in ramp 8, while ramp 15 is all 0.
void BuildRampTable(ScreenRecord& s) {
  for (int r = 0; r < 16; ++r)
    for (int k = 0; k < 32; ++k)
      s.rampTable[r * 32 + k] = static_cast<std::uint16_t>((k * ((4096 - 256 * r) / 32)) >> 8);
}

LogicalPoint WindowToScreenPoint(const WindowNode& window, LogicalPoint& point, const std::uint8_t* otherOrigin) {
  // The last conversion is kept. Its key holds the window's pitch and scale
  // as well as the byte difference: windows of another scale, or a new mode,
  // turn the same difference into other units.
  struct Last {
    std::intptr_t difference = 0;
    std::int32_t pitch = 0, bytesPerPixel = 0, unitsX = 0, unitsY = 0;
    std::int32_t dx = 0, dy = 0;
    bool valid = false;
  };
  static Last last;
  const std::intptr_t d = AddressDifference(otherOrigin, window.origin);
  std::int32_t dx = 0, dy = 0;
  if (d != 0 && window.pitch != 0 && window.bytesPerPixel != 0) {
    if (last.valid && last.difference == d && last.pitch == window.pitch &&
        last.bytesPerPixel == window.bytesPerPixel && last.unitsX == window.unitsX && last.unitsY == window.unitsY) {
      dx = last.dx;
      dy = last.dy;
    } else {
      // Whole rows first, then the remainder as columns. With pitch 640, 1 byte and 2 units a
      // pixel, a difference of 1290 is 2 rows and 10 columns, so dy is 4 and dx 20.
      dy = static_cast<std::int32_t>(d / window.pitch) * window.unitsY;
      dx = static_cast<std::int32_t>((d % window.pitch) / window.bytesPerPixel) * window.unitsX;
      last = {d, window.pitch, window.bytesPerPixel, window.unitsX, window.unitsY, dx, dy, true};
    }
  }
  // The caller's point is changed as well as returned.
  point.x += dx;
  point.y += dy;
  return point;
}

// point is a copy, so the conversion does not reach the caller. Both edges count as inside:
// position 10 with size 5 accepts 10 to 15.
bool PointInWindowRect(const WindowNode& window, LogicalPoint point, LogicalPoint rectPosition, LogicalPoint rectSize) {
  WindowToScreenPoint(window, point, window.head->origin);
  return rectPosition.x <= point.x && point.x <= rectPosition.x + rectSize.x && rectPosition.y <= point.y &&
         point.y <= rectPosition.y + rectSize.y;
}

// ---------------------------------------------------------------------------
// The logical drawing calls.

namespace {

// A size taken as unsigned; whatever passes the screen is as good as the screen.
int UnsignedPixels(std::int32_t units, std::int16_t perPixel) {
  // A negative size wraps to a huge one instead of an empty one: -8 at 4 units a pixel gives
  // 1073741822, cut to 1048576.
  const std::uint32_t n = static_cast<std::uint32_t>(units) / static_cast<std::uint32_t>(perPixel);
  return static_cast<int>(n > 0x100000u ? 0x100000u : n);
}

// Must be checked before any division by the units; the logical calls draw nothing without a
// scale.
bool Scaled(const WindowNode& w) { return w.unitsX > 0 && w.unitsY > 0; }

}  // namespace

// The :: reaches the free function that this member's name hides. Division truncates toward zero,
// so at 4 units a pixel x -3 still lands in column 0.
int WindowNode::PlotPixel(std::int32_t x, std::int32_t y, std::uint8_t value) {
  if (!Scaled(*this)) return -1;
  return ::PlotPixel(*this, x / unitsX, y / unitsY, value);
}

void WindowNode::DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  if (!Scaled(*this)) return;
  ::DrawLine(*this, x1 / unitsX, y1 / unitsY, x2 / unitsX, y2 / unitsY);
}

// The radius is scaled by unitsX alone; a and b pass through unscaled.
void WindowNode::DrawCircle(std::int32_t a, std::int32_t b, std::int32_t radius, std::int32_t cx, std::int32_t cy) {
  if (!Scaled(*this)) return;
  ::DrawCircle(*this, a, b, radius / unitsX, cx / unitsX, cy / unitsY);
}

int WindowNode::FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  if (!Scaled(*this)) return 0;
  const int px = x / unitsX, py = y / unitsY;
  const int pw = UnsignedPixels(w, unitsX), ph = UnsignedPixels(h, unitsY);
  // The renderer gets the first try; when FillRectHw returns false, the free FillRect does the
  // work.
  if (head != nullptr && HasRenderer(*head) && FillRectHw(*head, *this, px, py, pw, ph)) return 0;
  return ::FillRect(*this, px, py, pw, ph);
}

int WindowNode::RemapRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  if (!Scaled(*this)) return 0;
  return ::RemapRect(*this, x / unitsX, y / unitsY, UnsignedPixels(w, unitsX), UnsignedPixels(h, unitsY));
}
