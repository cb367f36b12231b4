// Mouse flight: the pointer over the in-flight screen's 3-D view as the
// player's stick, and its left button as the fire key. The flight's controls
// read it through their pointer source (movecode/flycontrols.h); this module
// is that source: it reads the pointer and knows where the view lies.
#pragma once

#include <cstdint>

#include "movecode/flycontrols.h"

// At the start of a flight: the mouse becomes a source of the controls, the
// stick in the middle and the button up. Its movements then move the stick:
// a quarter of the view's width or height from the centre is full
// deflection (the whole screen's until a view is given).
void StartMouseFlight();
// The stick back in the middle, forgetting what the mouse moved meanwhile:
// the flight given back after a sheet over it, where the mouse pointed and
// clicked.
void CentreMouseFlight();
// At the end of a flight: the pointer leaves the controls.
void StopMouseFlight();
// The 3-D view's rectangle in the screen's logical units; an empty one
// stands for the whole screen.
void SetMouseFlightView(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
// The left button's state, from the mouse messages of the window.
void MouseFlightButton(bool down);

// The source itself, for tests: the stick's offset from the view's centre.
bool ReadMouseFlight(PointerFlightInput& out);
