// The in-flight map: the area round the player with the route and, while
// live, the flight going on at speed beneath it.
#pragma once

#include <cstdint>

#include "ui/forms.h"

struct WindowNode;

// The map at a position over the parent window (the flight's); *live 0 for
// the live map, anything else for the still map. The flight attaches it.
Sheet* MakeFlightMapSheet(ScreenXY position, WindowNode* parent, const std::uint8_t* live);
