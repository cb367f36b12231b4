/*
 * Loads the chosen mission's values from MissionRec into the globals the flight reads, and copies
 * the record and the roster before the flight launches.
 */
#include "ui/commitmission.h"

#include <cstring>

#include "bfields/bfglobalvars.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "ui/flightscreen.h"

namespace {

constexpr std::int32_t kFiveThousandFeet = 152400;  // cm
constexpr int kVariantWords = 5;

}  // namespace

void CommitMission() {
  // The start altitude from the weather: 5000 feet a step.
  const std::int32_t h = MissionRec.U16(MR_WEATHER);
  // Words 0 and 1 give one and two steps, and from 2 on the count starts again: 2 gives 152400 cm,
  // 3 gives 304800, 4 gives 457200.
  StartAltitude = h < 2 ? (h + 1) * kFiveThousandFeet : (h - 1) * kFiveThousandFeet;
  MissionWord = MissionRec.U16(MR_BRIEFINGWORD);
  std::int32_t* variants[kVariantWords] = {&MissionVariant0, &MissionVariant1, &MissionVariant2, &MissionVariant3,
                                           &MissionVariant4};
  for (int i = 0; i < kVariantWords; ++i) *variants[i] = MissionRec.U16(MR_SETUPVARIANT + 2 * i);
  SkillLow = 0;
  SkillHigh = 15;
  CopyMissionRecord(CommittedMissionRec, MissionRec);
  std::memcpy(MissionRec.bytes + MR_WORKROSTER, MissionRec.bytes + MR_ROSTER, ROSTER_PILOTS * PILOTRECORD_SIZE);
  const bool sideOne = MissionRec.U8(MR_PLAYERSIDE) == 1;
  // Side 1 gives A 2 and B 1; any other value gives the reverse.
  GunnerSideA = sideOne ? 2 : 1;
  GunnerSideB = sideOne ? 1 : 2;
}

void CommitAndLaunch(Sheet* sheet) {
  CommitMission();
  LaunchSheet(sheet, NewFlightScreen);
}
