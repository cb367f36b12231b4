// The mission-file screens: the mission directories and campaigns of
// directory 0x81, and the battlefields of a mission directory.
#pragma once

#include "ui/forms.h"

// The root sheet of mission directories and campaigns; also serves a pending
// "MED:" command.
Sheet* MakeMissionFileSheet();
// The root sheet of the battlefield files of directory 0x7C (the chosen
// mission directory); OK flies the chosen one in game mode 7.
Sheet* MakeBattlefieldFileSheet();

// Gives the main menu, the home frame, the forms layer's "MED:" service and
// the saved-game loader the mission-file screens and the campaign loader.
void RegisterCampaignScreens();
