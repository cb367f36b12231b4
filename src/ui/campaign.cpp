/*
 * Reports failure for every campaign name and changes no state.
 */
#include "ui/campaign.h"

bool LoadCampaignFile(const char*) { return false; }
