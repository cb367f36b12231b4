// Mouse flight: the pointer's place in the 3-D view for the flight controls.
#include "ui/mouseflight.h"

#include "hardware/screenrec.h"
#include "input/keytests.h"

namespace {

struct ViewRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

ViewRect view;
bool buttonDown = false;

// The given view, else the screen's logical rectangle, else the full
// logical screen.
ViewRect CurrentView() {
  if (view.width > 0 && view.height > 0) return view;
  if (Screen != nullptr && Screen->logical.width > 0 && Screen->logical.height > 0)
    return {Screen->logical.x, Screen->logical.y, Screen->logical.width, Screen->logical.height};
  return {0, 0, SCREEN_LOGICAL_WIDTH, SCREEN_LOGICAL_HEIGHT};
}

// The offset from the centre as a fraction of the extent, 1.15 fixed point.
std::int32_t Fraction(std::int32_t at, std::int32_t start, std::int32_t extent) {
  const std::int64_t twice = 2 * static_cast<std::int64_t>(at - start) - extent;  // twice the offset
  return static_cast<std::int32_t>(twice * 16384 / extent);
}

}  // namespace

bool ReadMouseFlight(PointerFlightInput& out) {
  const ScreenXY* pointer = MousePosition();
  if (pointer == nullptr) return false;
  const ViewRect v = CurrentView();
  out.x = Fraction(pointer->x, v.x, v.width);
  out.y = Fraction(pointer->y, v.y, v.height);
  out.leftButton = buttonDown;
  return true;
}

void StartMouseFlight() {
  view = ViewRect{};
  buttonDown = false;
  // The flight starts with the stick in the middle: the pointer is put at the
  // view's centre until the mouse next moves it.
  if (ScreenXY* pointer = MousePosition()) {
    const ViewRect v = CurrentView();
    pointer->x = static_cast<std::int16_t>(v.x + v.width / 2);
    pointer->y = static_cast<std::int16_t>(v.y + v.height / 2);
  }
  SetPointerFlightSource(ReadMouseFlight);
}

void StopMouseFlight() {
  SetPointerFlightSource(nullptr);
  buttonDown = false;
}

void SetMouseFlightView(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  view = width > 0 && height > 0 ? ViewRect{x, y, width, height} : ViewRect{};
}

void MouseFlightButton(bool down) { buttonDown = down; }
