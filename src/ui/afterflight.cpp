#include "ui/afterflight.h"

#include "general/gamestate.h"
#include "ui/mainmenu.h"
#include "ui/missionfiles.h"

// A battlefield file flown by name returns to the list it was chosen from.
Sheet* ChooseScreenAfterFlight() {
  if (GameMode == GM_FILEFLIGHT) return MakeBattlefieldFileSheet();
  return MakeMainMenu();
}
