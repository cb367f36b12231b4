// The choice of the screen that follows a flight.
#pragma once

#include "ui/forms.h"

// The root-sheet builder the flight launches when it ends. It reads the
// mission's end state and outcome flags; until the debriefing screens exist
// every flight returns to the main menu.
Sheet* ChooseScreenAfterFlight();
