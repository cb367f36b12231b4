/*
 * Takes the player from the combat report to the next screen, moving the career on by one mission
 * where it goes on. ReportContinue receives the page's close code and launches what
 * ScreenAfterReport chooses; that function first settles the quick, failed and finished cases,
 * then runs CareerStep and picks a notice or a video from the outcome bits. CareerStep changes the
 * shared mission record in a fixed order: points and promotion by the old mission's date, the
 * position raised, the next mission set up, then the time between the two applied to the wounded,
 * the credits and the dead world.
 */
#include "ui/debrief/careerstep.h"

#include <cstring>

#include "bfields/bfload.h"
#include "bfields/bfreader.h"
#include "general/deadworld.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/outcomeflags.h"
#include "ui/debrief/careerend.h"
#include "ui/debrief/casualty.h"
#include "ui/missions/campaign.h"
#include "ui/career/homeframe.h"
#include "ui/frontend/mainmenu.h"
#include "ui/missions/missionfiles.h"
#include "ui/debrief/nextmission.h"
#include "ui/debrief/outcome.h"
#include "ui/debrief/rosterops.h"
#include "ui/career/uigen.h"
#include "ui/career/videowin.h"

namespace {

// Game mode 3's two war-event time credits (seconds, signed 32-bit).
constexpr int MR_WARCREDIT_A = MR_WARTIME;
constexpr int MR_WARCREDIT_B = MR_WARTIME + 4;
// The aircraft markings the markings screen chose.
constexpr int MR_MARKINGS = MR_AIRCRAFTTYPE;

constexpr std::int32_t SECONDS_A_DAY = 86400;
// Points held below a threshold stay this far under it.
constexpr std::int32_t HELD_BELOW = 750;

// Outcome and career bits of the career step that outcomeflags.h leaves
// unnamed: game mode 0's run of May 1916, game mode 1's and 2's verdicts on
// the player's kills and standing on set dates.
constexpr int CB_MAY_1916 = 12;
constexpr int CB_STANDING_HIGH = 9;
constexpr int CB_STANDING_LOW = 10;

// Dates, seconds since 1 January 1900.
constexpr std::int32_t MAY_6_1916 = 515721600;
// Like its neighbours this is a midnight, a whole number of days: 5975 times 86400. The careers'
// switches test dates for equality, so a value one second off would miss an entry dated at
// midnight.
constexpr std::int32_t MAY_12_1916 = 516240000;
constexpr std::int32_t MAY_24_1916 = 517276800;
constexpr std::int32_t MAR_10_1917 = 542332800;
constexpr std::int32_t MAR_21_1917 = 543283200;
constexpr std::int32_t MAR_24_1917 = 543542400;
constexpr std::int32_t MAR_26_1917 = 543715200;
constexpr std::int32_t MAR_28_1917 = 543888000;
constexpr std::int32_t APR_2_1917 = 544320000;
constexpr std::int32_t APR_21_1917 = 545961600;
constexpr std::int32_t APR_23_1917 = 546134400;
constexpr std::int32_t APR_25_1917 = 546307200;
constexpr std::int32_t MAY_17_1917 = 548208000;
constexpr std::int32_t MAY_20_1917 = 548467200;
constexpr std::int32_t JUN_12_1917 = 550454400;
constexpr std::int32_t JUN_24_1917 = 551491200;
constexpr std::int32_t JUN_25_1917 = 551577600;
constexpr std::int32_t SEP_12_1917 = 558403200;
constexpr std::int32_t SEP_14_1917 = 558576000;
constexpr std::int32_t SEP_20_1917 = 559094400;
constexpr std::int32_t SEP_26_1917 = 559612800;
constexpr std::int32_t OCT_2_1917 = 560131200;
constexpr std::int32_t OCT_10_1917 = 560822400;
constexpr std::int32_t OCT_23_1917 = 561945600;

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

bool IsCampaignMode(int mode) { return mode == GM_CAMPAIGN8 || mode == GM_CAMPAIGN9; }
bool IsCareerMode(int mode) { return (mode >= GM_CAREER0 && mode <= GM_CAREER3) || IsCampaignMode(mode); }

std::int32_t Date(const MissionRecord& r) { return static_cast<std::int32_t>(r.U32(MR_DATE)); }
// The date and the time of day are added unsigned, so a large sum wraps instead of overflowing a
// signed value.
std::int32_t StartInstant(const MissionRecord& r) {
  return static_cast<std::int32_t>(r.U32(MR_DATE) + r.U32(MR_TIMEOFDAY));
}
int CareerPosition(const MissionRecord& r) { return r.I16(MR_CAREERPOSITION); }
// The clamp keeps a damaged rank byte from indexing past PROMOTION_POINTS, which is read at rank +
// 1.
int Rank(const MissionRecord& r) { return Clamp(r.U8(MR_RANK), 0, MAX_RANK); }
int OwnSlot(const MissionRecord& r) { return Clamp(r.I16(MR_OWNSLOT), 0, ROSTER_PILOTS - 1); }
// Reads the saved roster, which already holds the last mission's kills once the report has taken
// over the working one.
int PlayerKills(MissionRecord& r) {
  return static_cast<std::int16_t>(Get16At(r.Pilot(MR_ROSTER, OwnSlot(r)), PR_KILLS));
}
int CampaignLength() { return static_cast<std::int16_t>(Get16At(CampaignHeader, CH_LENGTH)); }

void SetCareerBit(MissionRecord& r, int bit) { CareerArray(r).Set(bit); }
// One of two career bits by whether the player's kills reach a number.
void KillsVerdict(MissionRecord& r, int kills, int reached, int missed) {
  // One bit of the pair is set and the other is left alone, not cleared. Reaching the number
  // exactly counts as reached.
  SetCareerBit(r, PlayerKills(r) >= kills ? reached : missed);
}
void SetBaseTexts(MissionRecord& r, std::uint16_t first, std::uint16_t second) {
  r.Set16(MR_OVERRIDE16, first);
  r.Set16(MR_OVERRIDE18, second);
}

// Game mode 1: a threshold of the rank points and the dates around it.
struct PointsWindow {
  std::uint16_t threshold;
  std::int32_t holdBefore;  // before it the points stay under the threshold
  std::int32_t raiseFrom;   // from it they are at least the threshold
};
// The thresholds rise from row to row and each hold date lies before its raise date, so one row
// cannot both hold and raise. Between the two dates a row leaves the points alone.
constexpr PointsWindow POINTS_WINDOWS[] = {{5000, APR_23_1917, MAY_17_1917},
                                           {8000, MAY_20_1917, JUN_12_1917},
                                           {12000, JUN_24_1917, SEP_14_1917},
                                           {18000, SEP_26_1917, OCT_10_1917}};
// Game mode 2: missions that bring the points up to a value.
struct PointsFloor {
  std::int32_t date;
  std::uint16_t points;
};
// These apply on the exact day only; a mission one day later does not raise the points.
constexpr PointsFloor POINTS_FLOORS[] = {{MAR_10_1917, 5000}, {MAR_24_1917, 8000}, {APR_2_1917, 12000}};

void SetUpCareer0(MissionRecord& r, const MissionEntry& e) {
  SetupMission(r, e, GM_CAREER0);
  const std::int32_t date = static_cast<std::int32_t>(e.date);
  if (date == MAY_6_1916 || date == MAY_12_1916 || date == MAY_24_1916) SetCareerBit(r, CB_MAY_1916);
}

// The dated changes come after SetupMission, so they have the last word over what it writes to the
// record.
void SetUpCareer1(MissionRecord& r, const MissionEntry& e) {
  SetupMission(r, e, GM_CAREER1);
  r.Set32(MR_ENTRY2, MissionEntryRef(&e));
  switch (static_cast<std::int32_t>(e.date)) {
    case MAY_20_1917:
      // On this date 6 kills set career bit 13, and 5 kills set bit 14.
      KillsVerdict(r, 6, 13, 14);
      break;
    case JUN_25_1917:
      KillsVerdict(r, 13, 15, 16);
      break;
    case SEP_12_1917:
      r.Set16(MR_VARIANT, 1);
      SetBaseTexts(r, 3161, 2575);
      r.Set16(MR_BATTLEFIELDFILE, 28350);
      r.Set8(MR_MARKINGS, 5);
      break;
    case SEP_14_1917:
      r.Set16(MR_BATTLEFIELDFILE, 28351);
      break;
    case SEP_20_1917:
      r.Set16(MR_BATTLEFIELDFILE, 28352);
      break;
    case OCT_23_1917:
      r.Set16(MR_BATTLEFIELDFILE, 28353);
      break;
    case OCT_2_1917:
      KillsVerdict(r, 20, 17, 18);
      break;
    default:
      break;
  }
}

// The entry is not const because the mission of 25 April 1917 rewrites its battlefield. The
// variant and the base texts go by "from this date on", while the switch below acts on single
// days.
void SetUpCareer2(MissionRecord& r, MissionEntry& e) {
  SetupMission(r, e, GM_CAREER2);
  const std::int32_t date = static_cast<std::int32_t>(e.date);
  if (date >= MAR_26_1917) r.Set16(MR_VARIANT, 1);
  if (date >= MAR_28_1917) SetBaseTexts(r, 3186, 2625);
  switch (date) {
    case MAR_21_1917:
      KillsVerdict(r, 10, 19, 20);
      break;
    case MAR_24_1917:
      r.Set16(MR_BATTLEFIELDFILE, 28345);
      break;
    case MAR_28_1917:
      r.Set16(MR_BATTLEFIELDFILE, 28346);
      KillsVerdict(r, 20, 21, 22);
      break;
    case APR_21_1917:
      r.Set16(MR_BATTLEFIELDFILE, 28347);
      break;
    case APR_2_1917:
      KillsVerdict(r, 30, 23, 24);
      break;
    case APR_25_1917: {
      // The battle of the day goes by the player's standing: its battlefield
      // is the entry's (the flight reads it from there when committed) and
      // the record's copy of it.
      const bool high = r.U16(MR_RANKPOINTS) >= 27000;
      // Exactly 27000 points count as high. The bit is set during the career step, so
      // ScreenAfterReport finds it afterwards and can choose the event video.
      OutcomeArray(r).Set(high ? OB_APRIL_HIGH : OB_APRIL_LOW);
      // This changes the shared table, and the change outlasts the call. Each set-up of this date
      // writes the field again, so an earlier career's choice does not carry over.
      e.battlefield = high ? 30745 : 30744;
      r.Set16(MR_MISSIONFILE, e.battlefield);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// The table's size counts entries. Game mode 0 keeps MISSION_VARIANTS entries for each position,
// so its size is divided to get the number of positions. A position past the end gives the last
// one.
const MissionEntry* EntryForPosition(const MissionRecord& r, int mode) {
  int size = 0;
  if (MissionTableOf(mode, &size) == nullptr || size <= 0) return nullptr;
  if (mode == GM_CAREER0) {
    const int rows = size / MISSION_VARIANTS;
    return MissionEntryFor(mode, Clamp(CareerPosition(r), 0, rows - 1),
                           Clamp(r.I16(MR_VARIANT), 0, MISSION_VARIANTS - 1));
  }
  return MissionEntryFor(mode, Clamp(CareerPosition(r), 0, size - 1), 0);
}

// A missing list counts as an empty one, and the count is capped at MISSIONSTART_MAXLIST. The same
// index goes into the record and to the set-up, so the selector and the start position agree.
void DrawStartPosition(MissionRecord& r, const MissionEntry& entry) {
  const MissionStartList* list = MissionStartListOf(entry);
  const int count = list != nullptr ? Clamp(list->count, 0, MISSIONSTART_MAXLIST) : 0;
  const std::int32_t index = RandomBelow(count);
  r.Set16(MR_VARIANTSELECTOR, static_cast<std::uint32_t>(index));
  SetUpVariantBySelector(r, entry, index);
}

// The position is that of the mission just flown, before the step raises it.
bool CareerEndsAt(int gameMode, int position) {
  switch (gameMode) {
    case GM_CAREER0:
      return position >= 20;
    case GM_CAREER1:
      return position == 20;
    case GM_CAREER2:
      return position == 14;
    case GM_CAREER3:
      return position == 15;
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      // Positions count from 0, so a campaign of 10 missions ends at position 9.
      return position == CampaignLength() - 1;
    default:
      return false;
  }
}

// True one position before CareerEndsAt, because the mission about to be set up is the last: in
// game mode 1, leaving position 19 sets up position 20. Game mode 3 and the campaigns get no such
// mark.
bool LastMissionAt(int gameMode, int position) {
  switch (gameMode) {
    case GM_CAREER0:
      return position >= 19;
    case GM_CAREER1:
      return position == 19;
    case GM_CAREER2:
      return position == 13;
    default:
      return false;
  }
}

void HoldAndRaiseRankPoints(MissionRecord& r, int gameMode) {
  const std::int32_t date = Date(r);
  if (gameMode == GM_CAREER2) {
    for (const PointsFloor& f : POINTS_FLOORS)
      if (date == f.date && r.U16(MR_RANKPOINTS) < f.points) r.Set16(MR_RANKPOINTS, f.points);
  }
  if (gameMode == GM_CAREER1) {
    for (const PointsWindow& w : POINTS_WINDOWS) {
      // Too early for the rank, the points drop to 750 under the threshold: 5200 points on 21
      // April 1917 become 4250, and the promotion to rank 1 has to wait.
      if (r.U16(MR_RANKPOINTS) >= w.threshold && date < w.holdBefore)
        r.Set16(MR_RANKPOINTS, static_cast<std::uint32_t>(w.threshold - HELD_BELOW));
      // Rows are taken in order, so late in the career one call can climb several: 4000 points on
      // 14 September 1917 go to 5000, then 8000, then 12000.
      if (r.U16(MR_RANKPOINTS) < w.threshold && date >= w.raiseFrom) r.Set16(MR_RANKPOINTS, w.threshold);
    }
  }
}

// Gives one rank per call and drops the surplus: rank 1 with 9000 points passes entry 2 (8000),
// becomes rank 2 and keeps 8000 points. The last rank returns at once.
void PromoteByRankPoints(MissionRecord& r, int gameMode) {
  const int rank = Rank(r);
  if (rank >= MAX_RANK || r.U16(MR_RANKPOINTS) < PROMOTION_POINTS[rank + 1]) return;
  const int promoted = rank + 1;
  r.Set8(MR_RANK, static_cast<std::uint32_t>(promoted));
  r.Set16(MR_RANKPOINTS, PROMOTION_POINTS[promoted]);
  SetCareerBit(r, CB_PROMOTION);
  // These outcome bits arise inside the career step, which is how ScreenAfterReport comes to
  // choose the promotion video in game mode 1.
  if (gameMode == GM_CAREER1 && promoted == 2) OutcomeArray(r).Set(OB_PROMOTED_RANK2);
  if (gameMode == GM_CAREER1 && promoted == 3) OutcomeArray(r).Set(OB_PROMOTED_RANK3);
  if (promoted <= 3) {
    // The new rank leads the squadron's first post.
    const int own = OwnSlot(r);
    // Whole pilot records change places, so the pilot of slot 0 is kept in the player's old slot.
    // The test also avoids a memcpy of a record onto itself, which the language does not define.
    if (own != 0) {
      std::uint8_t t[PILOTRECORD_SIZE];
      std::memcpy(t, r.Pilot(MR_ROSTER, 0), PILOTRECORD_SIZE);
      std::memcpy(r.Pilot(MR_ROSTER, 0), r.Pilot(MR_ROSTER, own), PILOTRECORD_SIZE);
      std::memcpy(r.Pilot(MR_ROSTER, own), t, PILOTRECORD_SIZE);
    }
    r.Set16(MR_OWNSLOT, 0);
    // The chosen slot follows, or the next roster takeover would move the player out of slot 0
    // again.
    r.Set16(MR_CHOSENSLOT, 0);
  }
}

// The file must be loaded before CampaignMissionEntry is used, since the entry is set up from it.
void SetUpCampaignMission(MissionRecord& r, int gameMode) {
  LoadCampaignMissionAt(CareerPosition(r));
  SetupMission(r, CampaignMissionEntry(), static_cast<std::uint8_t>(gameMode));
}

// A mode that finds no entry leaves the pointer null, and then no start position is drawn either.
void SetUpNextMissionByMode(MissionRecord& r, int gameMode) {
  const MissionEntry* entry = nullptr;
  switch (gameMode) {
    case GM_CAREER0:
      entry = EntryForPosition(r, gameMode);
      if (entry != nullptr) SetUpCareer0(r, *entry);
      break;
    case GM_CAREER1:
      entry = EntryForPosition(r, gameMode);
      if (entry != nullptr) SetUpCareer1(r, *entry);
      break;
    case GM_CAREER2: {
      const int position = CareerPosition(r);
      if (position == 1) r.Set8(MR_MARKINGS, 0);
      // The standing is adjusted before the test at position 3, so the verdict judges the adjusted
      // points. Exactly 3000 is high.
      if (position <= 3) AdjustStanding(r);
      if (position == 3) SetCareerBit(r, r.U16(MR_RANKPOINTS) >= 3000 ? CB_STANDING_HIGH : CB_STANDING_LOW);
      entry = EntryForPosition(r, gameMode);
      // The table's entries are the program's own: one of them is changed.
      if (entry != nullptr) SetUpCareer2(r, *MissionEntryOf(MissionEntryRef(entry)));
      break;
    }
    case GM_CAREER3:
      r.Set16(MR_VARIANT, 1);
      SetBaseTexts(r, 3122, 2639);
      entry = EntryForPosition(r, gameMode);
      if (entry != nullptr) SetupMission(r, *entry, GM_CAREER3);
      break;
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      SetUpCampaignMission(r, gameMode);
      entry = &CampaignMissionEntry();
      break;
    default:
      break;
  }
  if (entry != nullptr) DrawStartPosition(r, *entry);
}

// Points and promotion come first because they go by the date of the mission just flown, which the
// set-up replaces. The position must be raised before the set-up, which looks the entry up by it.
void CareerStep(CombatReportFrame& frame) {
  MissionRecord& r = MissionRec;
  const int mode = GameMode;
  TransferBySquadronAverage(r);
  HoldAndRaiseRankPoints(r, mode);
  PromoteByRankPoints(r, mode);

  r.Set16(MR_CAREERPOSITION, static_cast<std::uint32_t>(CareerPosition(r) + 1));
  // Taken before the set-up overwrites the date and time; the difference from the new start is the
  // time that passes.
  const std::int32_t before = StartInstant(r);
  SetUpNextMissionByMode(r, mode);

  bool news = false;
  // A campaign has its news in the battlefield file just loaded for the screens, a career in the
  // title of its table entry.
  if (IsCampaignMode(mode)) {
    news = BFPreview.comment2[0] != '\0';
  } else if (const MissionEntry* e = MissionEntryOf(r.U32(MR_ENTRY))) {
    news = e->title != 0;
  }
  if (news) SetCareerBit(r, CB_MISSION_NEWS);

  const std::int32_t after = StartInstant(r);
  const auto elapsed =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(after) - static_cast<std::uint32_t>(before));
  if (mode == GM_CAREER3) {
    r.Set32(MR_WARCREDIT_A, r.U32(MR_WARCREDIT_A) + static_cast<std::uint32_t>(elapsed));
    r.Set32(MR_WARCREDIT_B, r.U32(MR_WARCREDIT_B) + static_cast<std::uint32_t>(elapsed));
  }
  // Two missions on one day count as a day; time that runs backwards too.
  const std::int32_t days = elapsed / SECONDS_A_DAY;
  // Division drops the part of a day: 3 days and 5 hours heal 3 days, 6 hours heal 1.
  if (HealWoundedPilots(days < 1 ? 1 : days, frame.returnSlot, r)) OutcomeArray(r).Clear(OB_SHOW_WOUNDED);
  AgeDeadWorld(DeadWorld, static_cast<std::uint32_t>(after));
}

// The order of the tests matters: a failed mission is flown again even at the career's end, and
// the end is tested before the step, so a finished career is not moved on.
SheetBuilder ScreenAfterReport(CombatReportFrame& frame) {
  MissionRecord& r = MissionRec;
  const int mode = GameMode;
  if (mode == GM_QUICKFLIGHT) return MakeMainMenu;
  if (mode == GM_FILEFLIGHT) return MakeBattlefieldFileSheet;
  OutcomeFlags outcome = OutcomeArray(r);
  if (outcome.Test(OB_MISSION_FAILED)) return MakeNextMissionFrame;
  // The kinds without a career have nothing to move on.
  if (!IsCareerMode(mode)) return MakeMainMenu;

  const int position = CareerPosition(r);
  if (CareerEndsAt(mode, position)) return MakeCareerEndFrame;
  if (LastMissionAt(mode, position)) SetCareerBit(r, CB_LAST_MISSION);

  // A squadron whose pool fell below 3 or 7 skips the casualty notice; the pool bit makes
  // anyOutcome true, and the outcome branch below takes it. Both values are read before
  // CareerStep, which itself sets and clears outcome bits.
  const bool lostPilots = (outcome.Test(OB_SHOW_DEAD) || outcome.Test(OB_SHOW_WOUNDED)) &&
                          !outcome.Test(OB_POOL_BELOW_3) && !outcome.Test(OB_POOL_BELOW_7);
  const bool anyOutcome = outcome.Any();
  CareerStep(frame);
  if (lostPilots) return MakeCasualtySheet;
  if (anyOutcome) return mode == GM_CAREER2 ? PlayEventVideo : NewOutcomeScreen;
  switch (mode) {
    case GM_CAREER1:
      // The outcome array was empty before the step, so a bit found here was set by the step, such
      // as a promotion to rank 2.
      return outcome.Any() ? PlayPromotionVideo : PlayMissionVideo;
    case GM_CAREER2:
      return outcome.Any() ? PlayEventVideo : PlayMissionVideo;
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      SetUpCampaignMission(r, mode);
      return MakeHomeFrame;
    default:
      return PlayMissionVideo;
  }
}

// A closing page is handled by its code, while a closing tab goes straight to ReplaceClosedTab.
// The page pointer is cleared first, so the frame does not keep a closed sheet.
void ReportContinue(Sheet* frame, Sheet* closing) {
  auto* f = static_cast<CombatReportFrame*>(frame);
  if (f == nullptr || closing == nullptr) return;
  if (closing == f->page) {
    f->page = nullptr;
    const std::uint8_t code = f->state;
    if (code < FRAME_SHOW_PAGE) f->lastPageState = code;
    if (code == FRAME_SHOW_PAGE) {
      OpenDebriefPage(f);
    } else if (code == FRAME_CONTINUE) {
      // Launching closes the whole tree, this frame with it.
      LaunchSheet(f, ScreenAfterReport(*f));
      // The frame is gone after the launch, so nothing below may touch it.
      return;
    }
  }
  ReplaceClosedTab(f, closing);
}
