// Mouse flight: the pointer over the in-flight screen's 3-D view as the
// player's stick, and its left button as the fire key. The flight's controls
// read it through their pointer source (movecode/flycontrols.h); this module
// is that source: it reads the pointer and knows where the view lies.
#pragma once

#include <cstdint>

#include "movecode/flycontrols.h"

// At the start of a flight: the pointer becomes a source of the controls,
// over the whole screen until a view is given, the button up and the pointer
// at the centre (the stick in the middle) until the mouse moves.
void StartMouseFlight();
// At the end of a flight: the pointer leaves the controls.
void StopMouseFlight();
// The 3-D view's rectangle in the screen's logical units; an empty one
// stands for the whole screen.
void SetMouseFlightView(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
// The left button's state, from the mouse messages of the window.
void MouseFlightButton(bool down);

// The source itself, for tests: the pointer's offset from the view's centre.
bool ReadMouseFlight(PointerFlightInput& out);
