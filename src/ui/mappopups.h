// The maps' information pop-ups: a waypoint of the route map, an item of the
// maps, a waypoint marker of the marker map.
#pragma once

#include <cstdint>

#include "ui/forms.h"

struct WindowNode;

// The route map's waypoint pop-up for marker index 1 to 9 at a position (the
// panel's top-left) over the parent window; attach with ChildSheet.
Sheet* MakeWaypointInfoSheet(ScreenXY position, WindowNode* parent, int marker);
// An item's pop-up (a 10000 x 8000 box the caller kept on screen).
Sheet* MakeMapItemInfoSheet(ScreenXY position, WindowNode* parent, std::uint16_t uid);
// A waypoint marker's pop-up, index 0 or 1, on the marker map.
Sheet* MakeMarkerInfoSheet(ScreenXY position, WindowNode* parent, int index);
