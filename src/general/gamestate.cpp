/*
 * Holds the shared game state, zeroed at start, so GameMode begins as GM_CAREER0.
 */
#include "general/gamestate.h"

std::uint8_t PageLeftFlag;
MissionRecord MissionRec;
MissionRecord CommittedMissionRec;
char CampaignName[CAMPAIGNNAME_SIZE];
std::uint16_t CampaignValue;
MedCommand MedCmd;
std::uint8_t GameMode;
