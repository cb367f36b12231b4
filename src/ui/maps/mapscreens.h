// Gives the home frame and the flight the map screens.
#pragma once

void RegisterMapScreens();
