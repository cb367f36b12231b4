/*
 * Stores two sheet builders in the home frame's table; no sheet is built here.
 */
#include "ui/squadron/squadscreens.h"

#include "ui/squadron/flightsetup.h"
#include "ui/career/homeframe.h"
#include "ui/squadron/markings.h"

void RegisterSquadronScreens() {
  HomeFrameBuilders& table = HomeFrameBuilderTable();
  table.flightSetupSheet = MakeFlightSetupSheet;
  table.markingsSheet = MakeMarkingsSheet;
}
