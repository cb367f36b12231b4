// Mouse flight: the mouse's movements over the 3-D view as the flight's stick.
#include "ui/flight/mouseflight.h"

#include "hardware/screenrec.h"
#include "input/keytests.h"

namespace {

struct ViewRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

ViewRect view;
bool buttonDown = false;
// The stick is moved by the mouse's own movements, not by where the pointer
// is: the click that started the flight, the pointer put on a focus or back
// in the middle, a device's pointer axes and the desktop pointer's place
// never deflect it. Its offset from the centre is in logical units, held
// within full deflection (a quarter of the view) so that a move back always
// tells.
std::int32_t stickX = 0, stickY = 0;

// The given view, else the screen's logical rectangle, else the full
// logical screen.
ViewRect CurrentView() {
  if (view.width > 0 && view.height > 0) return view;
  if (Screen != nullptr && Screen->logical.width > 0 && Screen->logical.height > 0)
    return {Screen->logical.x, Screen->logical.y, Screen->logical.width, Screen->logical.height};
  return {0, 0, SCREEN_LOGICAL_WIDTH, SCREEN_LOGICAL_HEIGHT};
}

std::int32_t Clamp(std::int32_t v, std::int32_t limit) { return v > limit ? limit : v < -limit ? -limit : v; }

// An offset from the centre as a fraction of the extent, 1.15 fixed point.
std::int32_t Fraction(std::int32_t offset, std::int32_t extent) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(offset) * 32768 / extent);
}

}  // namespace

bool ReadMouseFlight(PointerFlightInput& out) {
  if (MousePosition() == nullptr) return false;
  const ViewRect v = CurrentView();
  std::int32_t dx = 0, dy = 0;
  TakeMouseMotion(dx, dy);
  stickX = Clamp(stickX + dx, v.width / 4);
  stickY = Clamp(stickY + dy, v.height / 4);
  out.x = Fraction(stickX, v.width);
  out.y = Fraction(stickY, v.height);
  out.leftButton = buttonDown;
  return true;
}

void CentreMouseFlight() {
  std::int32_t dx = 0, dy = 0;
  TakeMouseMotion(dx, dy);
  stickX = stickY = 0;
}

void StartMouseFlight() {
  view = ViewRect{};
  buttonDown = false;
  // The flight starts with the stick in the middle, wherever the pointer is.
  CentreMouseFlight();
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
