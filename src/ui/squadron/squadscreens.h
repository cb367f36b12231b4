// The squadron's screens between flights joined to the home frame: the
// flight set-up (with the roster behind it) and the markings screen.
#pragma once

void RegisterSquadronScreens();
