// Campaign files: a directory of directory 0x81 holding a header, a pilots
// file and a battlefield; the loader is the one reader of the format.
//
// The campaign directory's own DIR.DIR names its files: slot 1 the
// battlefield, 0xFB the header (1704 bytes, laid out as CampaignHeader),
// 0xFC the pilots (44 records of 70 bytes: a 20-byte pilot image, then a
// 50-byte name). While a campaign is loaded, directory 0x7C is its directory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "general/missions.h"
#include "text/textref.h"

inline constexpr int CAMPAIGN_DIRECTORY = 0x7C;            // the loaded campaign's directory
inline constexpr std::uint16_t CAMPAIGNS_DIRDIR = 0x8100;  // the campaigns' parent directory's DIR.DIR
inline constexpr std::uint16_t CAMPAIGN_BATTLEFIELD = 0x7C01;
inline constexpr std::uint16_t CAMPAIGN_HEADERFILE = 0x7CFB;
inline constexpr std::uint16_t CAMPAIGN_PILOTSFILE = 0x7CFC;
// The longest campaign directory name: a saved game keeps it with its NUL.
inline constexpr int CAMPAIGN_NAME_MAX = CAMPAIGNNAME_SAVED - 1;

// Header words (16-bit little-endian, signed) beside missions.h's CH_*.
inline constexpr int CH_GROUNDKILLS = 4;
inline constexpr int CH_AIRLOSSES = 6;
inline constexpr int CH_GROUNDLOSSES = 8;
inline constexpr int CH_ACES = 10;
inline constexpr int CH_TOTALKILLS = 12;
inline constexpr int CH_GOAL_AIRKILLS = 14;
inline constexpr int CH_GOAL_RANK = 16;
inline constexpr int CH_GOAL_GROUNDKILLS = 18;
inline constexpr int CH_LIMIT_AIRLOSSES = 20;
inline constexpr int CH_LIMIT_GROUNDLOSSES = 22;
inline constexpr int CH_GOAL_ACES = 24;
inline constexpr int CH_GOAL_TOTALKILLS = 26;
inline constexpr int CH_GOAL_KIND = 28;  // 1 to 7
inline constexpr int CH_LENGTH = 30;     // missions; 0: the campaign cannot be loaded
inline constexpr int CH_VALUE = 32;      // the check word kept with saved games
inline constexpr int CH_RANKS = 5;       // the start rank is 0 to 4
// Header texts: each NUL-terminated within its field.
inline constexpr int CH_TITLE = 34;
inline constexpr int CH_TITLE_SIZE = 60;
inline constexpr int CH_DESCRIPTION2 = 94;  // the new-game frame's second text
inline constexpr int CH_DESCRIPTION2_SIZE = 310;
inline constexpr int CH_DESCRIPTION1 = 404;  // its first text
inline constexpr int CH_DESCRIPTION1_SIZE = 620;
inline constexpr int CH_ENDWON = 1024;  // the career end when the goal was met
inline constexpr int CH_ENDWON_SIZE = 310;
inline constexpr int CH_ENDLOST = 1334;  // and when it was missed
inline constexpr int CH_ENDLOST_SIZE = 310;
struct CampaignTextField {
  int offset;
  int size;
};
inline constexpr CampaignTextField CAMPAIGN_TEXTFIELDS[] = {
    {CH_TITLE, CH_TITLE_SIZE},   {CH_DESCRIPTION2, CH_DESCRIPTION2_SIZE}, {CH_DESCRIPTION1, CH_DESCRIPTION1_SIZE},
    {CH_ENDWON, CH_ENDWON_SIZE}, {CH_ENDLOST, CH_ENDLOST_SIZE},           {CH_PILOTNAME, CH_PILOTNAME_SIZE}};

// The pilots file.
inline constexpr int CAMPAIGN_PILOTS = 44;  // 24 roster, 12 replacements, 8 reinforcements
inline constexpr int CAMPAIGN_REPLACEMENTS = 12;
inline constexpr int CAMPAIGN_PILOTIMAGE = 20;
inline constexpr int CAMPAIGN_PILOTNAME = 50;  // NUL-terminated at its last byte at the latest
inline constexpr int CAMPAIGN_PILOTRECORD = CAMPAIGN_PILOTIMAGE + CAMPAIGN_PILOTNAME;
inline constexpr int CAMPAIGN_PILOTSFILE_SIZE = CAMPAIGN_PILOTS * CAMPAIGN_PILOTRECORD;  // 3080
inline constexpr int CP_EXPERIENCE = 2;                                                  // stored in units of 3
inline constexpr int CP_MORALE = 5;                                                      // stored in units of 40
inline constexpr int CP_CLEARED = 7;                                                     // always 0 once loaded

// A campaign's header and pilots as read, checked and made ready: the texts
// terminated, the pilot images scaled, the names terminated.
struct CampaignFiles {
  std::uint8_t header[CAMPAIGNHEADER_SIZE];
  std::uint8_t pilots[CAMPAIGN_PILOTS][CAMPAIGN_PILOTIMAGE];
  char names[CAMPAIGN_PILOTS][CAMPAIGN_PILOTNAME];
};
// The parse step of the loader over the bytes read from the two files (the
// sizes are the counts read). False when the campaign cannot be loaded: a
// short file, length word 0, a start rank outside 0 to 4.
bool ParseCampaignFiles(const std::uint8_t* header, std::size_t headerSize, const std::uint8_t* pilots,
                        std::size_t pilotsSize, CampaignFiles& out);

// Loads the campaign of that directory name: directory 0x7C becomes the
// campaign's directory, the header, the battlefield's texts and side, the
// game mode (8 for side 1, else 9), the career record, the squadron's pilots
// and their names on the campaign's text page, CampaignName and CampaignValue
// are set. False when the campaign cannot be loaded for any reason (a name
// that is not a plain name of at most 9 characters, a missing directory or
// file, a DIR.DIR that does not reach slot 0xFC, a short file, length word 0,
// a start rank outside 0 to 4, a battlefield of its DIR.DIR that the loader
// refuses); then nothing of the above has changed (the screens' battlefield
// texts are emptied) and the program goes on.
bool LoadCampaignFile(const char* name);
// The battlefield of the loaded campaign's mission at a career position:
// its file 0x7C01 + position, a position past the campaign's missions or
// past the battlefields its DIR.DIR names (slot 1 on, up to the first gap)
// taking the last of them: neither a damaged saved game nor a campaign of
// fewer battlefields than missions names a file the campaign lacks.
std::uint16_t CampaignMissionFile(int position);
// The loaded campaign's mission at the position made the one to fly: its
// battlefield loaded for the screens and given to the campaign's entry. A
// saved campaign game resumes its mission this way.
void LoadCampaignMissionAt(int position);

// The permanent text page of the loaded campaign's pilot names (0 before the
// first load).
TextRef CampaignTextPage();
