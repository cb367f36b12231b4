#include "ui/newcareer.h"

#include "ui/credits.h"
#include "ui/gamekind.h"
#include "ui/homeframe.h"
#include "ui/mainmenu.h"

void RegisterNewCareerScreens() {
  // The main menu's campaign and credits buttons.
  SetCampaignBuilder(MakeGameKindSheet);
  SetCreditsBuilder(MakeIntroReplaySheet);
  // The home frame's new-mission state, in the game modes without mission files.
  HomeFrameBuilderTable().gameKindSheet = MakeGameKindSheet;
}
