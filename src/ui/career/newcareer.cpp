#include "ui/career/newcareer.h"

#include "ui/career/credits.h"
#include "ui/career/gamekind.h"
#include "ui/career/homeframe.h"
#include "ui/frontend/mainmenu.h"

void RegisterNewCareerScreens() {
  // The main menu's campaign and credits buttons.
  SetCampaignBuilder(MakeGameKindSheet);
  SetCreditsBuilder(MakeIntroReplaySheet);
  // The home frame's new-mission state, in the game modes without mission files.
  HomeFrameBuilderTable().gameKindSheet = MakeGameKindSheet;
}
