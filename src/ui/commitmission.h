// Committing the chosen mission before a flight: its values into the
// battlefield globals the flight reads, the roster into the working roster,
// and the copy of the mission record the debriefing works from.
#pragma once

#include "ui/forms.h"

void CommitMission();
// CommitMission, then the in-flight screen launched from the sheet.
void CommitAndLaunch(Sheet* sheet);
