/*
 * Enters two sheet builders in the home frame's table.
 */
#include "ui/squadscreens.h"

#include "ui/flightsetup.h"
#include "ui/homeframe.h"
#include "ui/markings.h"

void RegisterSquadronScreens() {
  // Held by reference, since a copy would lose both entries.
  HomeFrameBuilders& table = HomeFrameBuilderTable();
  table.flightSetupSheet = MakeFlightSetupSheet;
  table.markingsSheet = MakeMarkingsSheet;
}
