// The route map before a flight: the mission's area with the player's route,
// place names, item icons by category and a scale bar.
#pragma once

#include "ui/forms.h"

// The root sheet; null when it cannot be had.
Sheet* MakeRouteMapSheet();
