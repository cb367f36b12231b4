/*
 * Settles a flown mission in the record and builds the report frame that shows it. NewCombatReport
 * runs RunReportStep before it opens the page and adds the counts. The step compares the working
 * roster, with the flight's results, against the saved one, with the state before it, and then
 * copies the first over the second, so scores and averages must be taken before that. The rest of
 * the step weighs the wound, replaces casualties and picks the music from the outcome bits set on
 * the way. The draw callbacks later read the updated record and the kills kept in the frame.
 */
#include "ui/debrief/combatreport.h"

#include <cstring>
#include <new>

#include "bfields/bfreader.h"
#include "general/missions.h"
#include "general/outcomeflags.h"
#include "hardware/miles.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/missions/campaign.h"
#include "ui/debrief/careerstep.h"
#include "ui/debrief/reportpage.h"
#include "ui/debrief/rosterops.h"
#include "ui/career/uigen.h"

namespace {

constexpr std::uint16_t kFontCounts = 0x6607;
constexpr std::uint8_t kColourCounts = 0;
constexpr std::uint16_t kPrintCounts = 0x8044;

constexpr std::int16_t kStatusDead = -1;
constexpr std::int16_t kStatusFit = 0;

// The squadron flies four flights; the mission takes up to three of them.
constexpr int kFlights = 4;
constexpr int kMissionFlights = 3;

// Kills at which the player's 47th victory is marked.
constexpr int kVictories47 = 47;
// A wound costs the next mission when it comes sooner than this.
constexpr std::int64_t kTwoDays = 172800;
// From this date (7 May 1917) the pilot of TextRef 803 does not come back.
constexpr std::int32_t kFallDate = 547344000;
// Below this rank the squadron loses nobody.
constexpr int kRankOfLosses = 3;

// The campaign counters the flight's assessment keeps (16-bit unsigned).
constexpr int kCounterGroundKills = MR_COUNTERS;        // 2685
constexpr int kCounterAircraftLost = MR_COUNTERS + 2;   // 2687
constexpr int kCounterGroundLost = MR_COUNTERS + 4;     // 2689
constexpr int kCounterAces = MR_COUNTERS + 6;           // 2691
constexpr int kCounterSquadronKills = MR_COUNTERS + 8;  // 2693

void StartWithSound(FileNum music, std::int32_t volume, std::int32_t fade) { Sound.ChangeMusic(music, volume, fade); }
// Calls for report music go through this pointer, so another starter can stand in for the sound
// system.
ReportMusicStarter musicStarter = StartWithSound;

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

int RosterSlot(int slot) { return Clamp(slot, 0, ROSTER_PILOTS - 1); }
int OwnSlot(const MissionRecord& r) { return RosterSlot(r.I16(MR_OWNSLOT)); }
int Rank(const MissionRecord& r) { return Clamp(r.U8(MR_RANK), 0, MAX_RANK); }
int FlightSize(const MissionRecord& r) { return UsableFlightStride(r.I16(MR_FLIGHTSTRIDE)); }
int Position(const MissionRecord& r) { return r.I16(MR_CAREERPOSITION); }

// The roster argument is a byte offset into the record, for the saved or the working roster. The
// slot is clamped, so a bad slot number reads the nearest pilot instead of bytes outside the
// roster.
const std::uint8_t* PilotAt(const MissionRecord& r, int roster, int slot) {
  return r.bytes + roster + PILOTRECORD_SIZE * RosterSlot(slot);
}
std::int16_t Kills(const std::uint8_t* pilot) { return static_cast<std::int16_t>(Get16At(pilot, PR_KILLS)); }
void SetStatus(std::uint8_t* pilot, std::int16_t status) {
  Put16At(pilot, PR_STATE, static_cast<std::uint16_t>(status));
}
std::int16_t OwnKills(const MissionRecord& r, int roster) { return Kills(PilotAt(r, roster, OwnSlot(r))); }

bool IsCampaign(int mode) { return mode == GM_CAMPAIGN8 || mode == GM_CAMPAIGN9; }
bool IsCareer(int mode) { return mode >= GM_CAREER0 && mode <= GM_CAREER3; }

// The best mission score: a mission's kills above it, from the position
// given on, make the new best. True when they did.
bool TakeBestScore(MissionRecord& r, std::int16_t missionKills, int fromPosition) {
  // Equalling the best is not enough, and fromPosition itself does not count: with 3, position 4
  // is the first that can set a best score.
  if (!(r.I16(MR_BESTMISSIONSCORE) < missionKills && Position(r) > fromPosition)) return false;
  r.Set16(MR_BESTMISSIONSCORE, static_cast<std::uint16_t>(missionKills));
  OutcomeArray(r).Set(OB_BEST_SCORE);
  return true;
}

void ScoreTheMission(MissionRecord& r, std::int16_t missionKills, int mode) {
  OutcomeFlags outcome = OutcomeArray(r);
  switch (mode) {
    case GM_CAREER0: {
      // A new best score ends the scoring here, so the squadron bits and the 47th victory are not
      // looked at for that mission.
      if (TakeBestScore(r, missionKills, 0)) return;
      const std::int16_t squadron = SquadronMissionKills(r);
      const int variant = r.I16(MR_VARIANT);
      if (squadron > 3 && variant > 0) outcome.Set(OB_SQUADRON_KILLS);
      if (squadron < 1 && variant < 2 && Position(r) > 2) outcome.Set(OB_NO_SQUADRON_KILL);
      // Compares after with before, so the bit marks the mission that crosses the number: 45 kills
      // growing to 48 set it, 48 growing to 50 do not.
      if (OwnKills(r, MR_WORKROSTER) >= kVictories47 && OwnKills(r, MR_ROSTER) < kVictories47)
        outcome.Set(OB_PLAYER_47_KILLS);
      return;
    }
    case GM_CAREER1:
    case GM_CAREER3:
      TakeBestScore(r, missionKills, 0);
      return;
    case GM_CAREER2:
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      if (TakeBestScore(r, missionKills, 3)) CareerArray(r).Set(CB_BEST_SCORE);
      return;
    default:
      return;
  }
}

// Each bit marks a crossing, not a level, and one mission can cross two: from 170 to 245 sets both
// the 180 and the 240 bit. It needs the saved roster as it was before the flight.
void MarkSquadronAverage(MissionRecord& r) {
  const int now = SquadronAverage(r, MR_WORKROSTER);
  const int before = SquadronAverage(r, MR_ROSTER);
  OutcomeFlags outcome = OutcomeArray(r);
  if (now >= 240 && before < 240) outcome.Set(OB_AVERAGE_240);
  if (now >= 180 && before < 180) outcome.Set(OB_AVERAGE_180);
  if (now <= 80 && before > 80) outcome.Set(OB_AVERAGE_80);
  if (now <= 0 && before > 0) outcome.Set(OB_AVERAGE_0);
  // The record keeps the average in one byte, hence the limit of 255.
  r.Set8(MR_SQUADRONAVERAGE, static_cast<std::uint32_t>(Clamp(now, 0, 255)));
}

// The working roster becomes the saved one, and the player takes the slot
// he chose, the pilot there moving to the slot he left.
void TakeOverRoster(MissionRecord& r) {
  // From here on the two rosters no longer differ by the mission's kills, so what depends on that
  // difference must have been worked out already.
  std::memcpy(r.bytes + MR_ROSTER, r.bytes + MR_WORKROSTER, static_cast<std::size_t>(PILOTRECORD_SIZE) * ROSTER_PILOTS);
  const int own = OwnSlot(r);
  const int chosen = RosterSlot(r.I16(MR_CHOSENSLOT));
  // Records are swapped whole, and only between different slots, as memcpy may not copy a record
  // onto itself.
  if (own != chosen) {
    std::uint8_t t[PILOTRECORD_SIZE];
    std::memcpy(t, r.Pilot(MR_ROSTER, own), PILOTRECORD_SIZE);
    std::memcpy(r.Pilot(MR_ROSTER, own), r.Pilot(MR_ROSTER, chosen), PILOTRECORD_SIZE);
    std::memcpy(r.Pilot(MR_ROSTER, chosen), t, PILOTRECORD_SIZE);
  }
  r.Set16(MR_OWNSLOT, static_cast<std::uint16_t>(chosen));
  r.Set16(MR_CHOSENSLOT, static_cast<std::uint16_t>(chosen));
}

// The player's serious wound: late in a career it is forgotten; early in the
// first two careers it costs him the next mission when that comes within
// two days.
void WeighTheWound(MissionRecord& r, int mode) {
  OutcomeFlags outcome = OutcomeArray(r);
  switch (mode) {
    case GM_CAREER0:
    case GM_CAREER1: {
      // Cleared before the test below, so from position 18 on a wound can no longer cost a
      // mission.
      if (Position(r) >= 18) outcome.Clear(OB_PLAYER_WOUNDED);
      if (!outcome.Test(OB_PLAYER_WOUNDED)) return;
      // Worked out in 64 bits, so the difference of two 32-bit dates cannot overflow.
      const std::int64_t gap =
          static_cast<std::int64_t>(NextMissionDate(r, mode)) - static_cast<std::int32_t>(r.U32(MR_DATE));
      // This is one step on top of the one CareerStep makes later: a player wounded at position 5
      // goes to 6 here and flies 7 next. A gap of exactly two days costs nothing.
      if (gap < kTwoDays) r.Set16(MR_CAREERPOSITION, static_cast<std::uint16_t>(Position(r) + 1));
      return;
    }
    case GM_CAREER2:
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      if (Position(r) >= 12) outcome.Clear(OB_PLAYER_WOUNDED);
      return;
    case GM_CAREER3:
      if (Position(r) >= 13) outcome.Clear(OB_PLAYER_WOUNDED);
      return;
    default:
      return;
  }
}

// The statuses must be settled before ReplaceCasualties acts on them, and the pool is counted on
// both sides of that call to see what it used up.
void TakeCasualties(MissionRecord& r) {
  const std::int16_t poolBefore = r.I16(MR_REPLACEMENTCOUNT);
  // Low ranks have their dead and wounded made fit again. This comes before the dated loss below,
  // which therefore holds at low rank as well.
  if (Rank(r) < kRankOfLosses) {
    for (int i = 0; i < ROSTER_PILOTS; ++i) SetStatus(r.Pilot(MR_ROSTER, i), kStatusFit);
  }
  if (const MissionEntry* entry = MissionEntryOf(r.U32(MR_ENTRY));
      entry != nullptr && static_cast<std::int32_t>(entry->date) >= kFallDate) {
    for (int i = 0; i < ROSTER_PILOTS; ++i) {
      std::uint8_t* pilot = r.Pilot(MR_ROSTER, i);
      if (Get16At(pilot, PR_NAME) == TEXT_PILOT_803) SetStatus(pilot, kStatusDead);
    }
  }
  ReplaceCasualties(r);
  const std::int16_t poolAfter = r.I16(MR_REPLACEMENTCOUNT);
  OutcomeFlags outcome = OutcomeArray(r);
  // Both marks can come from one mission: a pool going from 8 to 2 crosses 7 and 3.
  if (poolBefore >= 3 && poolAfter < 3) outcome.Set(OB_POOL_BELOW_3);
  if (poolBefore >= 7 && poolAfter < 7) outcome.Set(OB_POOL_BELOW_7);
}

void PlayReportMusic(const MissionRecord& r) {
  FileNum music = ReportMusicFor(r);
  if (music == 0) {
    // With no fitting music, a draw of 0 out of three starts the brisk piece; the other two leave
    // things as they are.
    if (RandomBelow(3) != 0) return;  // the music that plays goes on
    music = REPORT_MUSIC_BRISK;
  }
  musicStarter(music, REPORT_MUSIC_VOLUME, REPORT_MUSIC_FADE);
}

SheetItem* AddDrawn(CombatReportFrame* frame, const std::int16_t rect[4], ItemCallback draw) {
  auto* item = new (std::nothrow) SheetItem(rect[0], rect[1], rect[2], rect[3]);
  // Without memory the frame simply lacks this item; the callers do not use the result.
  if (item == nullptr) return nullptr;
  item->draw = draw;
  return AddSheetItem(frame, PLACE_DRAWN, item);
}

void SetCountsLook(Sheet* frame, SheetItem* item) {
  // The background is restored first, so a number printed earlier does not show through the new
  // one.
  RestoreItemBackground(frame, item);
  SetSheetFont(frame, kFontCounts);
  SetSheetColour(frame, kColourCounts);
}

// The short name of a rank, by the loaded battlefield's player side.
TextRef RankName(int rank) {
  // Only the low five bits of the field are compared, so its higher bits do not affect the choice
  // of list.
  const TextRef list = (BFPreview.family.e & 0x1F) == 1 ? LIST_REPORT_RANK_CENTRAL : LIST_REPORT_RANK_ALLIED;
  // The clamp matters for the campaign's goal rank, which comes from a file and may lie outside
  // the list.
  return TextListText(TEXTSYSTEM, list, Clamp(rank, 0, MAX_RANK));
}
TextRef Number(int value) { return NumberText(TEXTSYSTEM, value, 1, 0); }
std::int32_t HeaderWord(int offset) { return static_cast<std::int16_t>(Get16At(CampaignHeader, offset)); }

}  // namespace

void SetReportMusicStarter(ReportMusicStarter starter) { musicStarter = starter != nullptr ? starter : StartWithSound; }

// Adds up working minus saved kills over the pilots who flew, the player's flight included. Slots
// run flight by flight: with a flight size of 4, pilot 2 of flight 1 is slot 6. After the roster
// takeover the result no longer describes the mission.
std::int16_t SquadronMissionKills(const MissionRecord& r) {
  const int n = FlightSize(r);
  std::int16_t sum = 0;
  for (int k = 0; k < kMissionFlights; ++k) {
    const int pilots = Clamp(r.I16(MR_FLIGHTSIZES + 2 * k), 0, n);
    for (int j = 0; j < pilots; ++j) {
      const int slot = n * k + j;
      if (slot >= ROSTER_PILOTS) break;
      sum =
          static_cast<std::int16_t>(sum + Kills(PilotAt(r, MR_WORKROSTER, slot)) - Kills(PilotAt(r, MR_ROSTER, slot)));
    }
  }
  return sum;
}

// Covers the squadron's four flights, not just the three that can fly a mission. At least one
// pilot is counted, so the division cannot be by zero. The result is rounded down: 16 pilots with
// ratings adding up to 40 average 2.
int SquadronAverage(const MissionRecord& r, int roster) {
  const int pilots = Clamp(kFlights * FlightSize(r), 1, ROSTER_PILOTS);
  int sum = 0;
  for (int i = 0; i < pilots; ++i) sum += PilotAt(r, roster, i)[PR_RATING];
  return sum / pilots;
}

// Three stages decide: the weighty outcome bits, a promotion in sight, then the grades of the
// flight. A result of 0 means that nothing fitted, and PlayReportMusic then draws by chance.
FileNum ReportMusicFor(const MissionRecord& record) {
  struct Rule {
    int bit;
    FileNum music;
  };
  // Looked at in this order: the first bit set chooses.
  static constexpr Rule kOutcomeRules[] = {{OB_PLAYER_ITEM_STATE, REPORT_MUSIC_STEADY},
                                           {OB_PLAYER_KILLED, REPORT_MUSIC_MOURNING},
                                           {OB_TOO_MANY_CASUALTIES, REPORT_MUSIC_MOURNING},
                                           {OB_PLAYER_WOUNDED, REPORT_MUSIC_STEADY},
                                           {OB_POOL_BELOW_3, REPORT_MUSIC_GRIM},
                                           {OB_POOL_BELOW_7, REPORT_MUSIC_STEADY},
                                           {OB_ACE_KILLED, REPORT_MUSIC_HEROIC},
                                           {OB_PLAYER_47_KILLS, REPORT_MUSIC_PROUD},
                                           {OB_SHOW_DEAD, REPORT_MUSIC_MOURNING},
                                           {OB_SHOW_WOUNDED, REPORT_MUSIC_MOURNING},
                                           {OB_AVERAGE_240, REPORT_MUSIC_HEROIC},
                                           {OB_AVERAGE_180, REPORT_MUSIC_PROUD},
                                           {OB_AVERAGE_80, REPORT_MUSIC_GRIM},
                                           {OB_AVERAGE_0, REPORT_MUSIC_STEADY},
                                           {OB_BEST_SCORE, REPORT_MUSIC_HEROIC},
                                           {OB_NO_SQUADRON_KILL, REPORT_MUSIC_BRISK},
                                           {OB_SQUADRON_KILLS, REPORT_MUSIC_BRISK}};
  static constexpr Rule kGradeRules[] = {
      {OB_STATE_OTHER, REPORT_MUSIC_STEADY}, {OB_STATE_LANDED_AWAY, REPORT_MUSIC_BRISK},
      {OB_GRADE_8000, REPORT_MUSIC_BRISK},   {OB_GRADE_15000, REPORT_MUSIC_BRISK},
      {OB_GRADE_30000, REPORT_MUSIC_BRISK},  {OB_GRADE_HIGH, REPORT_MUSIC_BRISK},
      {OB_END_STATE2, REPORT_MUSIC_BRISK},   {OB_END_STATE4, REPORT_MUSIC_BRISK},
      {OB_END_STATE3, REPORT_MUSIC_BRISK},   {OB_APRIL_LOW, REPORT_MUSIC_HEROIC},
      {OB_APRIL_HIGH, REPORT_MUSIC_STEADY},  {OB_WAR_40, REPORT_MUSIC_STEADY}};
  MissionRecord& r = const_cast<MissionRecord&>(record);  // the arrays are only read
  const OutcomeFlags outcome = OutcomeArray(r);
  for (const Rule& rule : kOutcomeRules)
    if (outcome.Test(rule.bit)) return rule.music;
  // A promotion due when the player leaves the report (ui/debrief/careerstep.h).
  const int rank = Rank(record);
  // Rank 1 with 8100 points has passed entry 2 (8000). At rank 4 the entry read is 65535, which a
  // 16-bit count cannot exceed, so the last rank falls through to the grades.
  if (record.U16(MR_RANKPOINTS) > PROMOTION_POINTS[rank + 1])
    return rank > 3 ? REPORT_MUSIC_HEROIC : REPORT_MUSIC_PROUD;
  for (const Rule& rule : kGradeRules)
    if (outcome.Test(rule.bit)) return rule.music;
  return 0;
}

// Must run once per mission, since it overwrites the saved roster it compares with. The mission
// kills are stored in the frame first, because they cannot be worked out afterwards. The music
// comes last, as it goes by the outcome bits the other steps set.
void RunReportStep(CombatReportFrame& frame, MissionRecord& r) {
  const int mode = GameMode;
  frame.missionKills = static_cast<std::int16_t>(OwnKills(r, MR_WORKROSTER) - OwnKills(r, MR_ROSTER));
  ScoreTheMission(r, frame.missionKills, mode);
  MarkSquadronAverage(r);
  TakeOverRoster(r);
  WeighTheWound(r, mode);
  if (IsCareer(mode) || IsCampaign(mode)) TakeCasualties(r);
  PlayReportMusic(r);
}

// The careers and the campaigns print the total kills in different places, the campaigns having
// the goal to fit in as well. Modes outside those listed get just the tab switcher.
void AddReportItems(CombatReportFrame* frame, int mode) {
  const bool career = IsCareer(mode);
  const bool campaign = IsCampaign(mode);
  if (career || campaign) AddDebriefNameBox(frame, REPORT_NAME_BOX);
  if (career) AddDrawn(frame, REPORT_TOTAL_KILLS, DrawTotalKills);
  if (campaign) AddDrawn(frame, REPORT_TOTAL_KILLS_CAMPAIGN, DrawTotalKills);
  if (career || campaign || mode == GM_QUICKFLIGHT || mode == GM_FILEFLIGHT)
    AddDrawn(frame, REPORT_MISSION_KILLS, DrawMissionKills);
  if (campaign) AddDrawn(frame, REPORT_CAMPAIGN_GOAL, DrawCampaignGoal);
  AddDebriefSwitcher(frame, SwitchReportTab);
}

Sheet* NewCombatReport() {
  auto* frame = new (std::nothrow) CombatReportFrame;
  if (frame == nullptr) return nullptr;
  SetUpDebriefFrame(frame, RecordPicture(MR_PICTURE_NEWGAMEFRAME), MakeReportTab, MakeReportPage, nullptr);
  // Done before the page is opened and the counts are added, so they show the mission's results
  // already entered in the record.
  RunReportStep(*frame);
  frame->state = FRAME_SHOW_PAGE;
  frame->lastPageState = FRAME_SHOW_PAGE;
  frame->childClosed = ReportContinue;
  OpenDebriefPage(frame);
  AddReportItems(frame, GameMode);
  return frame;
}

void SwitchReportTab(Sheet* frame, SheetItem* item) { DrawDebriefSwitcher(frame, item); }

void DrawTotalKills(Sheet* frame, SheetItem* item) {
  SetCountsLook(frame, item);
  // The second career counts its victories from its fourth mission.
  const bool early = GameMode == GM_CAREER2 && MissionRec.I16(MR_CAREERPOSITION) <= 2;
  // The saved roster has taken over the working one by now, so this total includes the mission
  // just flown.
  const int kills = early ? 0 : OwnKills(MissionRec, MR_ROSTER);
  PrintItemTextRef(frame, item, kPrintCounts,
                   SnipN1(TEXTSYSTEM, TEXT_REPORT_TOTALKILLS, NumberText(TEXTSYSTEM, kills, 1, 1)));
}

void DrawMissionKills(Sheet* frame, SheetItem* item) {
  SetCountsLook(frame, item);
  // Taken from the frame, because the rosters no longer show the difference.
  const int kills = static_cast<CombatReportFrame*>(frame)->missionKills;
  PrintItemTextRef(frame, item, kPrintCounts, SnipN1(TEXTSYSTEM, TEXT_REPORT_MISSIONKILLS, Number(kills)));
}

void DrawCampaignGoal(Sheet* frame, SheetItem* item) {
  struct Goal {
    TextRef text;
    int counter;    // the record's counter of what is reached (0: the player's kills)
    int threshold;  // the header's word of the goal
  };
  // Goal kinds 1 to 6; kind 7 is the rank.
  static constexpr Goal kGoals[] = {{TEXT_REPORT_GOAL_AIRKILLS, 0, CH_GOAL_AIRKILLS},
                                    {TEXT_REPORT_GOAL_GROUNDKILLS, kCounterGroundKills, CH_GOAL_GROUNDKILLS},
                                    {TEXT_REPORT_GOAL_TOTALKILLS, kCounterSquadronKills, CH_GOAL_TOTALKILLS},
                                    {TEXT_REPORT_GOAL_ACES, kCounterAces, CH_GOAL_ACES},
                                    {TEXT_REPORT_GOAL_AIRLOSSES, kCounterAircraftLost, CH_LIMIT_AIRLOSSES},
                                    {TEXT_REPORT_GOAL_GROUNDLOSSES, kCounterGroundLost, CH_LIMIT_GROUNDLOSSES}};
  constexpr int kRankGoal = 7;
  // The campaign file gives the kind: any other value shows no goal.
  const std::int32_t kind = HeaderWord(CH_GOAL_KIND);
  // An unknown kind returns before the background is touched, so nothing is drawn.
  if (kind < 1 || kind > kRankGoal) return;
  SetCountsLook(frame, item);
  TextRef reached, goal, text;
  if (kind == kRankGoal) {
    text = TEXT_REPORT_GOAL_RANK;
    reached = RankName(MissionRec.U8(MR_RANK));
    goal = RankName(HeaderWord(CH_GOAL_RANK));
  } else {
    // Kind 2, for instance, takes row 1: the ground kills counter against the header's ground
    // kills goal.
    const Goal& g = kGoals[kind - 1];
    text = g.text;
    // A counter offset of 0 stands for the player's own kills, which are read from his pilot
    // record and not from a campaign counter.
    reached = Number(g.counter == 0 ? OwnKills(MissionRec, MR_ROSTER) : MissionRec.U16(g.counter));
    goal = Number(HeaderWord(g.threshold));
  }
  PrintItemTextRef(frame, item, kPrintCounts, SnipN2(TEXTSYSTEM, text, reached, goal));
}
