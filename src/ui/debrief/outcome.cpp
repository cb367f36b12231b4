#include "ui/debrief/outcome.h"

#include <algorithm>
#include <limits>
#include <new>
#include <span>

#include "general/outcomeflags.h"
#include "text/textbuild.h"
#include "text/textrefs.h"
#include "ui/debrief/afterflight.h"
#include "ui/career/homeframe.h"
#include "ui/frontend/mainmenu.h"
#include "ui/missions/missionfiles.h"
#include "ui/debrief/rosterops.h"
#include "ui/career/uigen.h"
#include "ui/career/videowin.h"

namespace {

// The event log's lines of a weapon's hit on the named target and on the
// other one; its text source defines them.
constexpr TextRef kTextTargetHit = 986;
constexpr TextRef kTextTargetOther = 985;

// The markings choice that the markings screen stores: a quick flight in
// markings 2 or 3 shows the first career's picture, in any other the third's.
constexpr int kMarkingsChoice = MR_AIRCRAFTTYPE;
constexpr int kDeadListEntries = 20;
// Names from 0xC100 up are built strings (typed, or given by a campaign).
constexpr TextRef kFirstBuiltText = 0xC100;

// A row of a kind's table: the bit, the picture and the line it gives. The
// lines are fixed numbers of the text pages (outcome.txt), the pool and wound
// lines among them at the top of their page, clear of the menu's texts.
struct OutcomeRow {
  int bit;
  FileNum picture;
  TextRef text;
};

constexpr OutcomeRow kEarlyCareer[] = {
    {OB_TARGET_HIT, 25999, kTextTargetHit},
    {OB_TARGET_OTHER, 25998, kTextTargetOther},
    {OB_AVERAGE_240, 25998, TEXT_OUTCOME_EARLY_SPIRITS_FINE},
    {OB_PLAYER_WOUNDED, 25999, TEXT_OUTCOME_WOUNDED},
    {OB_POOL_BELOW_3, 26000, TEXT_OUTCOME_EARLY_POOL_EMPTY},
    {OB_POOL_BELOW_7, 26001, TEXT_OUTCOME_POOL_LOW},
    {OB_ACE_KILLED, 25999, TEXT_OUTCOME_ACE_KILLED},
    {OB_PLAYER_47_KILLS, 25998, TEXT_OUTCOME_EARLY_47_KILLS},
    {OB_AVERAGE_180, 26002, TEXT_OUTCOME_EARLY_SPIRITS_GOOD},
    {OB_AVERAGE_80, 25997, TEXT_OUTCOME_EARLY_SPIRITS_LOW},
    {OB_AVERAGE_0, 26001, TEXT_OUTCOME_EARLY_SPIRITS_BROKEN},
    {OB_BEST_SCORE, 26002, TEXT_OUTCOME_EARLY_BEST_SCORE},
    {OB_NO_SQUADRON_KILL, 26001, TEXT_OUTCOME_EARLY_NO_KILL},
    {OB_SQUADRON_KILLS, 25997, TEXT_OUTCOME_EARLY_MANY_KILLS},
    {OB_LANDED_FAR, 25998, TEXT_OUTCOME_LANDED_FAR},
};

constexpr OutcomeRow kSecondCareer[] = {
    {OB_TARGET_HIT, 26015, kTextTargetHit},
    {OB_TARGET_OTHER, 26014, kTextTargetOther},
    {OB_AVERAGE_240, 26014, TEXT_OUTCOME_LATE_SPIRITS_FINE},
    {OB_PLAYER_WOUNDED, 26015, TEXT_OUTCOME_WOUNDED},
    {OB_POOL_BELOW_3, 26016, TEXT_OUTCOME_LATE_POOL_EMPTY},
    {OB_POOL_BELOW_7, 26017, TEXT_OUTCOME_LATE_POOL_LOW},
    {OB_ACE_KILLED, 26015, TEXT_OUTCOME_ACE_KILLED},
    {OB_AVERAGE_180, 26018, TEXT_OUTCOME_LATE_SPIRITS_GOOD},
    {OB_AVERAGE_80, 26013, TEXT_OUTCOME_LATE_SPIRITS_LOW},
    {OB_AVERAGE_0, 26017, TEXT_OUTCOME_LATE_SPIRITS_BROKEN},
    {OB_BEST_SCORE, 26014, TEXT_OUTCOME_LATE_BEST_SCORE},
    {OB_LANDED_FAR, 26014, TEXT_OUTCOME_LANDED_FAR},
};

constexpr OutcomeRow kThirdCareer[] = {
    {OB_TARGET_HIT, 26009, kTextTargetHit},
    {OB_TARGET_OTHER, 26008, kTextTargetOther},
    {OB_MISSION_12051_DONE, 26008, TEXT_OUTCOME_RAID_DONE},
    {OB_MISSION_12051_FAILED, 26009, TEXT_OUTCOME_RAID_FAILED},
    {OB_AVERAGE_240, 26008, TEXT_OUTCOME_LATE_SPIRITS_FINE},
    {OB_PLAYER_WOUNDED, 26009, TEXT_OUTCOME_WOUNDED_LATE},
    {OB_POOL_BELOW_3, 26009, TEXT_OUTCOME_LATE_POOL_EMPTY},
    {OB_POOL_BELOW_7, 26010, TEXT_OUTCOME_LATE_POOL_LOW},
    {OB_ACE_KILLED, 26009, TEXT_OUTCOME_ACE_KILLED},
    {OB_AVERAGE_180, 26011, TEXT_OUTCOME_LATE_SPIRITS_GOOD},
    {OB_AVERAGE_80, 26007, TEXT_OUTCOME_LATE_SPIRITS_LOW},
    {OB_AVERAGE_0, 26010, TEXT_OUTCOME_LATE_SPIRITS_BROKEN},
    {OB_BEST_SCORE, 26008, TEXT_OUTCOME_LATE_BEST_SCORE},
    {OB_STATE_OTHER, 26008, TEXT_OUTCOME_STATE_OTHER},
    {OB_STATE_20, 26008, TEXT_OUTCOME_STATE_20},
    {OB_STATE_LANDED_AWAY, 26008, TEXT_OUTCOME_LANDED_AWAY},
    {OB_STATE_LANDED_HOME, 26008, TEXT_OUTCOME_LANDED_HOME},
    {OB_GRADE_HIGH, 26008, TEXT_OUTCOME_GRADE_HIGH},
    {OB_STATE_NONE, 26008, TEXT_OUTCOME_STATE_NONE},
    {OB_GRADE_NONE, 26008, TEXT_OUTCOME_GRADE_NONE},
    {OB_GRADE_30000, 26008, TEXT_OUTCOME_GRADE_30000},
    {OB_GRADE_15000, 26008, TEXT_OUTCOME_GRADE_15000},
    {OB_GRADE_8000, 26008, TEXT_OUTCOME_GRADE_8000},
    {OB_END_STATE2, 26008, TEXT_OUTCOME_SCRIPT_END2},
    {OB_END_STATE4, 26008, TEXT_OUTCOME_SCRIPT_END4},
    {OB_END_STATE3, 26008, TEXT_OUTCOME_SCRIPT_END3},
};
// Whatever the third career's chain chose, the first of these that is set
// takes its place.
constexpr OutcomeRow kThirdCareerOverrides[] = {
    {OB_MISSION_1443_DONE, 26008, TEXT_OUTCOME_OBJECTIVE_HELD},
    {OB_MISSION_1443_FAILED, 26009, TEXT_OUTCOME_OBJECTIVE_LOST},
    {OB_LANDED_FAR, 26008, TEXT_OUTCOME_LANDED_FAR},
};

constexpr OutcomeRow kRaidingCareer[] = {
    {OB_TARGET_HIT, 25999, kTextTargetHit},
    {OB_TARGET_OTHER, 25998, kTextTargetOther},
    {OB_AVERAGE_240, 25998, TEXT_OUTCOME_RAIDS_SPIRITS_FINE},
    {OB_PLAYER_WOUNDED, 25999, TEXT_OUTCOME_WOUNDED_LATE},
    {OB_POOL_BELOW_3, 26000, TEXT_OUTCOME_RAIDS_POOL_EMPTY},
    {OB_POOL_BELOW_7, 26001, TEXT_OUTCOME_POOL_LOW},
    {OB_WAR_41, 26001, TEXT_OUTCOME_RAIDS_FRONT_GAINED},
    {OB_WAR_42, 26001, TEXT_OUTCOME_RAIDS_FRONT_LOST},
    {OB_ACE_KILLED, 25999, TEXT_OUTCOME_ACE_KILLED},
    {OB_AVERAGE_180, 26002, TEXT_OUTCOME_EARLY_SPIRITS_GOOD},
    {OB_AVERAGE_80, 25997, TEXT_OUTCOME_EARLY_SPIRITS_LOW},
    {OB_AVERAGE_0, 26001, TEXT_OUTCOME_EARLY_SPIRITS_BROKEN},
    {OB_BEST_SCORE, 26002, TEXT_OUTCOME_RAIDS_BEST_SCORE},
    {OB_MISSION_1443_DONE, 26002, TEXT_OUTCOME_OBJECTIVE_HELD},
    {OB_MISSION_1443_FAILED, 25999, TEXT_OUTCOME_OBJECTIVE_LOST},
    {OB_LANDED_FAR, 25998, TEXT_OUTCOME_LANDED_FAR},
};

// A quick flight's line; its picture comes from the markings flown.
constexpr OutcomeRow kQuickFlight[] = {
    {OB_GRADE_NONE, 0, TEXT_OUTCOME_GRADE_NONE},         {OB_GRADE_30000, 0, TEXT_OUTCOME_GRADE_30000},
    {OB_GRADE_15000, 0, TEXT_OUTCOME_GRADE_15000},       {OB_GRADE_8000, 0, TEXT_OUTCOME_GRADE_8000},
    {OB_GRADE_HIGH, 0, TEXT_OUTCOME_GRADE_HIGH},         {OB_STATE_NONE, 0, TEXT_OUTCOME_STATE_NONE},
    {OB_STATE_LANDED_AWAY, 0, TEXT_OUTCOME_LANDED_AWAY}, {OB_STATE_LANDED_HOME, 0, TEXT_OUTCOME_LANDED_HOME},
    {OB_STATE_OTHER, 0, TEXT_OUTCOME_STATE_OTHER},       {OB_LANDED_FAR, 0, TEXT_OUTCOME_LANDED_FAR},
};
constexpr FileNum kQuickFlightCentral = 25998;
constexpr FileNum kQuickFlightAllied = 26008;

// The first row whose bit is set, or none.
const OutcomeRow* FirstSet(const OutcomeFlags& bits, std::span<const OutcomeRow> rows) {
  for (const OutcomeRow& row : rows)
    if (bits.Test(row.bit)) return &row;
  return nullptr;
}

void Take(OutcomeChoice& choice, const OutcomeRow& row) {
  choice.hasPicture = choice.hasText = true;
  choice.picture = row.picture;
  choice.text = row.text;
}

// Picks from one table; false when none of its bits is set.
bool ChooseFrom(const OutcomeFlags& bits, std::span<const OutcomeRow> rows, OutcomeChoice& choice) {
  const OutcomeRow* row = FirstSet(bits, rows);
  if (row == nullptr) return false;
  Take(choice, *row);
  return true;
}

// The name of the pilot last put on the Dead List, as a text a parameter can
// take. The entry number comes from the record: one outside the list is
// taken as the nearest entry.
TextRef LastDeadName() {
  const int entry = std::clamp<int>(MissionRec.I16(MR_LASTDEADPILOT), 0, kDeadListEntries - 1);
  const TextRef name = MissionRec.U16(MR_DEAD + PILOTRECORD_SIZE * entry + PR_NAME);
  if (name == 0) return TempString(TEXTSYSTEM, "");
  return name >= kFirstBuiltText ? name : Snip0Text(TEXTSYSTEM, name);
}

// The line as it prints: the stored text, filled in where it takes the
// dead pilot's name or the figure.
TextRef OutcomeLineText() {
  const TextRef id = MissionRec.U16(MR_OUTCOMETEXT);
  switch (id) {
    case TEXT_OUTCOME_ACE_KILLED:
      return SnipN1(TEXTSYSTEM, id, LastDeadName());
    case TEXT_OUTCOME_GRADE_15000:
      return SnipN1(TEXTSYSTEM, id, NumberText(TEXTSYSTEM, OutcomeFigure(MissionRec), 1, PlainNumberStyle()));
    case TEXT_OUTCOME_GRADE_HIGH:
    case TEXT_OUTCOME_GRADE_30000:
    case TEXT_OUTCOME_GRADE_8000:
    case TEXT_OUTCOME_GRADE_NONE:
      return SnipN1(TEXTSYSTEM, id, NumberText(TEXTSYSTEM, OutcomeFigure(MissionRec), 2, PlainNumberStyle()));
    default:
      return id;
  }
}

}  // namespace

bool ChooseOutcome(std::uint8_t mode, OutcomeChoice& choice, MissionRecord& record) {
  const OutcomeFlags bits = OutcomeArray(record);
  switch (mode) {
    case GM_CAREER0:
    case GM_CAMPAIGN8:
      return ChooseFrom(bits, kEarlyCareer, choice);
    case GM_CAREER1:
      return ChooseFrom(bits, kSecondCareer, choice);
    case GM_CAREER2:
    case GM_CAMPAIGN9: {
      bool chosen = ChooseFrom(bits, kThirdCareer, choice);
      if (ChooseFrom(bits, kThirdCareerOverrides, choice)) chosen = true;
      return chosen;
    }
    case GM_CAREER3:
      return ChooseFrom(bits, kRaidingCareer, choice);
    case GM_QUICKFLIGHT: {
      if (const OutcomeRow* row = FirstSet(bits, kQuickFlight)) {
        choice.hasText = true;
        choice.text = row->text;
      }
      const std::uint8_t markings = record.U8(kMarkingsChoice);
      choice.hasPicture = true;
      choice.picture = markings == 2 || markings == 3 ? kQuickFlightCentral : kQuickFlightAllied;
      return true;
    }
    default:
      return false;
  }
}

std::int32_t OutcomeFigure(const MissionRecord& record) {
  const auto count = static_cast<std::int32_t>(record.U32(MR_GRADECOUNT));
  const auto sum = static_cast<std::int32_t>(record.U32(MR_GRADESUM));
  if (count == 0) return 100;
  // Worked in 64 bits: the lowest sum over a count of -1, and a quotient
  // that 256 times would not fit, give their true figure (held to the
  // 32-bit range) rather than a fault or a wrapped one.
  const std::int64_t quotient = static_cast<std::int64_t>(sum) / count;
  const std::int64_t figure = quotient * 256 / 100;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(figure, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

SheetBuilder OutcomeNextScreen(std::uint8_t mode) {
  switch (mode) {
    case GM_CAREER0:
    case GM_CAREER1:
    case GM_CAREER2:
    case GM_CAREER3:
      return PlayMissionVideo;
    case GM_QUICKFLIGHT:
      return MakeMainMenu;
    case GM_FILEFLIGHT:
      return MakeBattlefieldFileSheet;
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      return MakeHomeFrame;
    default:
      return nullptr;
  }
}

Sheet* NewOutcomeScreen() {
  auto* frame = new (std::nothrow) OutcomeFrame;
  if (frame == nullptr) return nullptr;
  OutcomeChoice choice;
  ChooseOutcome(GameMode, choice);
  if (choice.hasText) MissionRec.Set16(MR_OUTCOMETEXT, choice.text);
  const std::uint16_t picture = choice.hasPicture ? PictureIfPresent(choice.picture) : 0xFFFF;
  SetUpDebriefFrame(frame, picture, MakeOutcomeTab, MakeOutcomePage, OutcomeContinue);
  OpenDebriefPage(frame);
  frame->switcher = AddDebriefSwitcher(frame, SwitchOutcomeTab);
  frame->buttonFace = AddDebriefButtonFace(frame);
  return frame;
}

Sheet* MakeOutcomePage(ScreenXY position, WindowNode* parent, std::uint8_t* state) {
  HotSpotPage* page = NewDebriefPage(position, parent, state, 0xFFFF);
  if (page == nullptr) return nullptr;
  // The one button: focusable, with no look of its own (the frame draws
  // the face under it).
  auto* button = new (std::nothrow) HotSpot;
  if (button == nullptr) {
    delete page;
    return nullptr;
  }
  SheetItemInit(button, OUTCOME_BUTTON[0], OUTCOME_BUTTON[1], OUTCOME_BUTTON[2], OUTCOME_BUTTON[3]);
  button->flow = FRAME_CONTINUE;
  button->active = true;
  button->activate = StoreFlowAndClose;
  AddSheetItem(page, PLACE_FOCUSABLE, button);
  return page;
}

Sheet* MakeOutcomeTab() {
  Sheet* tab = NewDebriefTab(PictureIfPresent(OUTCOME_TAB_PICTURE));
  if (tab == nullptr) return nullptr;
  auto* line = new (std::nothrow)
      SheetItem(OUTCOME_LINE_ITEM[0], OUTCOME_LINE_ITEM[1], OUTCOME_LINE_ITEM[2], OUTCOME_LINE_ITEM[3]);
  if (line == nullptr) {
    delete tab;
    return nullptr;
  }
  line->draw = PrintOutcomeLine;
  AddSheetItem(tab, PLACE_DRAWN, line);
  return tab;
}

void SwitchOutcomeTab(Sheet* frame, SheetItem* item) { DrawDebriefSwitcher(frame, item); }

bool OutcomeContinue(DebriefFrame* frame, std::uint8_t code) {
  if (code != FRAME_CONTINUE) return true;
  const SheetBuilder next = OutcomeNextScreen(GameMode);
  if (next == nullptr) return true;
  LaunchSheet(frame, next);
  return false;
}

void PrintOutcomeLine(Sheet* tab, SheetItem*) {
  SetModeColours(tab);
  PrintTabTextRef(tab, OUTCOME_LINE_BOX[0], OUTCOME_LINE_BOX[1], OUTCOME_LINE_BOX[2], OUTCOME_LINE_BOX[3],
                  OUTCOME_LINE_FLAGS, OutcomeLineText());
}
