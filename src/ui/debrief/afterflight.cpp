#include "ui/debrief/afterflight.h"

#include "bfields/bfglobalvars.h"
#include "files/fileman.h"
#include "general/missions.h"
#include "general/outcomeflags.h"
#include "ui/debrief/combatreport.h"
#include "ui/career/homeframe.h"
#include "ui/debrief/interlude.h"
#include "ui/debrief/outcome.h"
#include "ui/frontend/mainmenu.h"
#include "ui/missions/missionfiles.h"
#include "ui/career/videowin.h"

namespace {

AfterFlightBuilders Builders;

// Missions graded or judged here, by the name TextRef of their entry.
constexpr std::uint16_t kQuickGraded = 681;   // quick flight: graded by the ranges
constexpr std::uint16_t kQuickByState = 679;  // quick flight: graded by the end state
constexpr std::uint16_t kMission1443 = 1443;
constexpr std::uint16_t kMission12051 = 12051;
constexpr std::uint16_t kMission1655 = 1655;
constexpr std::uint16_t kMission1658 = 1658;
constexpr std::uint16_t kMission1659 = 1659;

// Mission-end states (battlefield global 93).
constexpr std::int32_t kEndNone = 0;
constexpr std::int32_t kEnd2 = 2;
constexpr std::int32_t kEnd3 = 3;
constexpr std::int32_t kEnd4 = 4;
constexpr std::int32_t kEndLost = 6;
constexpr std::int32_t kEndLandedAway = 10;
constexpr std::int32_t kEndLandedHome = 11;
constexpr std::int32_t kEnd14 = 14;
constexpr std::int32_t kEnd15 = 15;
// The sub-state (battlefield global 92) of a named mission done.
constexpr std::int32_t kSubStateDone = 14;

// Lies between the limits 8000 and 15000, so a flight with no count gets OB_GRADE_15000 unless it
// ended in state 0.
constexpr std::int64_t kRatioOfNoCount = 10000;

// An entry that cannot be found gives 0, which matches none of the named missions, so no mission's
// special rule applies.
std::uint16_t MissionName() {
  const MissionEntry* entry = MissionEntryOf(MissionRec.U32(MR_ENTRY));
  return entry != nullptr ? entry->text : 0;
}

// The squadron strength loses two aircraft; it may go below 0.
void LoseTwoAircraft() { MissionRec.Set32(MR_SQUADRONSTRENGTH, MissionRec.U32(MR_SQUADRONSTRENGTH) - 2u); }

// The end states in which the sub-state decides a named mission. States 14 and 15 are not among
// them: they set the bits of mission 1443 directly, so the two aircraft are not taken twice for
// one flight.
bool EndedOrLanded(std::int32_t state) {
  return state == kEndNone || state == kEndLandedAway || state == kEndLandedHome;
}

// Stands for a screen that is not there: the main menu, or the list a
// battlefield file was chosen from.
Sheet* NoScreenYet() { return GameMode == GM_FILEFLIGHT ? MakeBattlefieldFileSheet() : MakeMainMenu(); }

Sheet* Build(SheetBuilder builder) { return builder != nullptr ? builder() : NoScreenYet(); }

Sheet* OutcomeScreen() { return Build(Builders.outcomeScreen); }

void SetGrade(OutcomeFlags outcome, std::int32_t state) { outcome.Set(GradeBit(state, MissionGradeRatio(MissionRec))); }

// The killed bit is tested first, so a dead player gets no grade, whichever mission it was.
Sheet* AfterQuickFlight(OutcomeFlags outcome, std::int32_t state) {
  if (outcome.Test(OB_PLAYER_KILLED)) return NewCombatReportScreen();
  switch (MissionName()) {
    case kQuickGraded:
      SetGrade(outcome, state);
      return OutcomeScreen();
    case kQuickByState:
      outcome.Set(StateGradeBit(state));
      return OutcomeScreen();
    default:
      return NewCombatReportScreen();
  }
}

Sheet* AfterCareerFlight(OutcomeFlags outcome, std::int32_t state, std::int32_t subState) {
  // A lost flight drops the bits gathered so far and keeps just these two. It returns at once, so
  // no named mission is judged and no aircraft are taken below.
  if (state == kEndLost) {
    outcome.ClearAll();
    outcome.Set(OB_PLAYER_KILLED).Set(OB_MISSION_FAILED);
    return NewCombatReportScreen();
  }
  switch (state) {
    case kEnd2:
      outcome.Set(OB_END_STATE2);
      break;
    case kEnd3:
      outcome.Set(OB_END_STATE3);
      break;
    case kEnd4:
      outcome.Set(OB_END_STATE4);
      break;
    case kEnd14:
      outcome.Set(OB_MISSION_1443_DONE);
      break;
    case kEnd15:
      outcome.Set(OB_MISSION_1443_FAILED);
      LoseTwoAircraft();
      break;
    default:
      break;
  }

  const std::uint16_t mission = MissionName();
  const bool done = subState == kSubStateDone;
  // For example, state 11 with sub-state 14 sets the done bit, while state 11 with any other
  // sub-state sets the failed bit and costs two aircraft.
  if (mission == kMission1443 && EndedOrLanded(state)) {
    outcome.Set(done ? OB_MISSION_1443_DONE : OB_MISSION_1443_FAILED);
    if (!done) LoseTwoAircraft();
  }
  if (mission == kMission12051 && EndedOrLanded(state)) {
    outcome.Set(done ? OB_MISSION_12051_DONE : OB_MISSION_12051_FAILED);
    if (!done) LoseTwoAircraft();
  }
  if (GameMode == GM_CAREER2) {
    if (mission == kMission1659 && state == kEndNone) outcome.Set(OB_STATE_NONE);
    // Graded only while neither escort bit is set; with either one set, the mission gets no grade
    // bit here.
    if (mission == kMission1658 && !outcome.Test(OB_ESCORT_LOST) && !outcome.Test(OB_ESCORT_LEADER_HIT))
      SetGrade(outcome, state);
    if (mission == kMission1655) outcome.Set(StateGradeBit(state));
  }
  return NewCombatReportScreen();
}

}  // namespace

AfterFlightBuilders& AfterFlightBuilderTable() { return Builders; }
// Replaces the whole table, so entries left empty in the argument clear what was registered
// before. To change one entry, go through AfterFlightBuilderTable.
void SetAfterFlightBuilders(const AfterFlightBuilders& builders) { Builders = builders; }

Sheet* NewCombatReportScreen() { return Build(Builders.combatReport); }

std::int64_t MissionGradeRatio(const MissionRecord& record) {
  const std::int64_t count = static_cast<std::int32_t>(record.U32(MR_GRADECOUNT));
  const std::int64_t sum = static_cast<std::int32_t>(record.U32(MR_GRADESUM));
  if (count == 0) return kRatioOfNoCount;
  // Divides before it multiplies, so the ratio is a multiple of 256: sum 100 over count 3 gives 33
  // x 256 = 8448, not 8533. An average of 31 gives 7936, still under 8000; 32 gives 8192 and the
  // next grade.
  return sum / count * 256;
}

// State 0 overrides the ratio. Each limit belongs to the grade above it: 7999 gives OB_GRADE_8000,
// 8000 gives OB_GRADE_15000.
int GradeBit(std::int32_t endState, std::int64_t ratio) {
  if (endState == kEndNone) return OB_GRADE_NONE;
  if (ratio < 8000) return OB_GRADE_8000;
  if (ratio < 15000) return OB_GRADE_15000;
  if (ratio < 30000) return OB_GRADE_30000;
  return OB_GRADE_HIGH;
}

int StateGradeBit(std::int32_t endState) {
  switch (endState) {
    case kEndNone:
      return OB_STATE_NONE;
    case kEndLandedAway:
      return OB_STATE_LANDED_AWAY;
    case kEndLandedHome:
      return OB_STATE_LANDED_HOME;
    default:
      return OB_STATE_OTHER;
  }
}

Sheet* ChooseScreenAfterFlight() {
  const std::int32_t state = MissionEndState;
  const std::int32_t subState = FlightStartState;
  OutcomeFlags outcome = OutcomeArray(MissionRec);
  switch (GameMode) {
    case GM_UNSAVED4:
      return MakeMainMenu();
    case GM_MULTIPLAYER:
      return Build(Builders.sessionSheet);
    case GM_FILEFLIGHT:
      return NewCombatReportScreen();
    case GM_QUICKFLIGHT:
      return AfterQuickFlight(outcome, state);
    // Takes the career modes and also any mode not named above.
    default:
      return AfterCareerFlight(outcome, state, subState);
  }
}

std::uint16_t PictureIfPresent(FileNum picture) {
  const FormsHooks& hooks = CurrentFormsHooks();
  // A fileExists hook, when set, answers instead of the file manager.
  const bool present = hooks.fileExists != nullptr ? hooks.fileExists(picture) : FILEMAN.FileExists(picture);
  return present ? picture : 0xFFFF;
}

void RegisterAfterFlightScreens() {
  HomeFrameBuilderTable().interludeSheet = MakeInterludeSheet;
  Builders.combatReport = NewCombatReport;
  Builders.outcomeScreen = NewOutcomeScreen;
  // The promotion and event videos show the outcome frame when no video is due.
  SetOutcomeScreenBuilder(NewOutcomeScreen);
}
