// The marker map of game mode 3: the fixed area with its places, items, war
// events and the patrol's two waypoint markers, carried by the player.
#pragma once

#include "ui/forms.h"

// The root sheet; null when it cannot be had.
Sheet* MakeMarkerMapSheet();
