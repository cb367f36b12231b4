// Gives the main menu and the home frame the screens of a new career: the
// game kinds, the new-game frame and the credits.
#pragma once

void RegisterNewCareerScreens();
