/*
 * Supplies no root sheet, and registration here changes no state.
 */
#include "ui/missionfiles.h"

Sheet* MakeMissionFileSheet() { return nullptr; }

void RegisterCampaignScreens() {}
