// Campaign files: a directory of directory 0x81 holding a header, a pilots
// file and a battlefield; the loader is the one reader of the format.
#pragma once

#include <cstdint>

// Loads the campaign of that directory name: directory 0x7C becomes the
// campaign's directory, the header, the battlefield's texts and side, the
// game mode, the career record and the squadron's pilots are set. False when
// the campaign cannot be loaded; then the game mode, the record, the pilots'
// names and CampaignValue are as they were.
bool LoadCampaignFile(const char* name);
