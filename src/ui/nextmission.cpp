/*
 * Shows the player why a mission has to be flown again, and offers to restart it or to leave.
 * MakeNextMissionFrame builds a debrief frame and hands it the makers of the tab and the page,
 * together with NextMissionContinue, which turns a hot spot's code into the sheet to launch. The
 * text on the tab is not stored: it is chosen from the outcome array each time the tab is drawn. A
 * restart copies the committed mission record over the working one before anything is set up from
 * it.
 */
#include "ui/nextmission.h"

#include <new>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/outcomeflags.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/homeframe.h"
#include "ui/hotspotpage.h"
#include "ui/missionfiles.h"
#include "ui/newgame.h"
#include "ui/careerstep.h"
#include "ui/uigen.h"
#include "ui/videowin.h"

namespace {

constexpr std::int16_t kContinue[4] = {2760, 8920, 1800, 1480};
constexpr std::int16_t kLeave[4] = {560, 400, 3720, 3640};
constexpr std::int16_t kTitle[4] = {3640, 2800, 11440, 13760};
constexpr std::int16_t kTextArea[4] = {560, 5440, 16480, 13760};

constexpr std::uint16_t kPrintText = 0x8000;
constexpr std::uint16_t kPrintTitle = 0x8010;
constexpr std::uint16_t kTitleFont = 0x6608;
constexpr std::uint8_t kTitleColour = 4;
constexpr std::uint8_t kTabColour = 16;

// The mission whose escort ends when the player falls: its own text for bit 1.
constexpr std::uint16_t kEscortMission = 1656;

// The table entry of the record's career position in the careers, the
// loaded campaign's entry in the campaigns; none in the other kinds.
const MissionEntry* EntryOfPosition(std::uint8_t mode) {
  if (mode == GM_CAMPAIGN8 || mode == GM_CAMPAIGN9) return &CampaignMissionEntry();
  if (mode > GM_CAREER3) return nullptr;
  return EntryForPosition(MissionRec, mode);
}

// Gives 0 when the record points to no entry, so the escort test in ChooseNextMissionReason fails
// and the ordinary text is taken.
std::uint16_t CurrentMissionName() {
  const MissionEntry* entry = MissionEntryOf(MissionRec.U32(MR_ENTRY));
  return entry != nullptr ? entry->text : 0;
}

}  // namespace

// The copy comes first, because the career position, the entry lookup and the setup below all read
// the working record. The return value is the maker of the sheet to launch next.
SheetBuilder RestartCommittedMission() {
  CopyMissionRecord(MissionRec, CommittedMissionRec);
  // At position 0 there is no earlier progress to look up, so the mission is set up from the game
  // mode alone and the new game frame follows.
  if (MissionRec.I16(MR_CAREERPOSITION) == 0) {
    SetUpMissionForMode();
    return MakeNewGameFrame;
  }
  const std::uint8_t mode = GameMode;
  const MissionEntry* entry = EntryOfPosition(mode);
  // A null maker tells NextMissionContinue to launch nothing, and the frame stays.
  if (entry == nullptr) return nullptr;
  SetupMission(MissionRec, *entry);
  // Done after SetupMission, so the second field takes the entry as the setup left it.
  if (mode == GM_CAREER1) MissionRec.Set32(MR_ENTRY2, MissionRec.U32(MR_ENTRY));
  DrawStartPosition(MissionRec, *entry);
  // Other kinds of game have returned above for want of an entry, so the home frame is reached by
  // the two campaigns alone.
  return mode <= GM_CAREER3 ? PlayMissionVideo : MakeHomeFrame;
}

SheetBuilder NextMissionLeaveScreen(std::uint8_t gameMode) {
  return gameMode == GM_CAMPAIGN8 || gameMode == GM_CAMPAIGN9 ? MakeMissionFileSheet : PlayEndVideoByFlags;
}

// The tests run in order of precedence and the first bit set wins: with both OB_PLAYER_KILLED and
// OB_WAR_40 set, the killed text is given. A reason carries either a text of its own or a list
// from which PrintNextMissionText picks by game mode.
NextMissionReason ChooseNextMissionReason() {
  const OutcomeFlags bits = OutcomeArray();
  if (bits.Test(OB_PLAYER_ITEM_STATE)) return {0, LIST_NEXTMISSION_AIRCRAFTLOST};
  if (bits.Test(OB_PLAYER_KILLED))
    return {CurrentMissionName() == kEscortMission ? TEXT_NEXTMISSION_KILLED_ESCORT : TEXT_NEXTMISSION_KILLED, 0};
  if (bits.Test(OB_WAR_40)) return {TEXT_NEXTMISSION_WARLOST, 0};
  if (bits.Test(OB_TOO_MANY_CASUALTIES)) return {0, LIST_NEXTMISSION_TOOMANYLOST};
  if (bits.Test(OB_ESCORT_LOST)) return {TEXT_NEXTMISSION_ESCORTLOST, 0};
  if (bits.Test(OB_ESCORT_LEADER_HIT)) return {TEXT_NEXTMISSION_ESCORTLEADER, 0};
  if (bits.Test(OB_LANDED_ENEMY_SIDE)) return {TEXT_NEXTMISSION_ENEMYSIDE, 0};
  return {};
}

Sheet* MakeNextMissionFrame() {
  auto* frame = new (std::nothrow) DebriefFrame;
  if (frame == nullptr) return nullptr;
  SetUpDebriefFrame(frame, RecordPicture(MR_PICTURE_NEWGAMEFRAME), MakeNextMissionTab, MakeNextMissionPage,
                    NextMissionContinue);
  OpenDebriefPage(frame);
  AddDebriefNameBox(frame);
  AddDebriefSwitcher(frame, SwitchNextMissionTab);
  return frame;
}

Sheet* MakeNextMissionPage(ScreenXY position, WindowNode* parent, std::uint8_t* state) {
  HotSpotPage* page = NewDebriefPage(position, parent, state, RecordPicture(MR_PICTURE_NEXTMISSIONPAGE));
  if (page == nullptr) return nullptr;
  // The two codes are the ones NextMissionContinue tests for, so a new hot spot needs a branch
  // there too.
  AddHotSpot(page, true, kContinue[0], kContinue[1], kContinue[2], kContinue[3], FRAME_CONTINUE, HOTSPOT_FOCUS);
  AddHotSpot(page, true, kLeave[0], kLeave[1], kLeave[2], kLeave[3], NEXTMISSION_LEAVE);
  return page;
}

Sheet* MakeNextMissionTab() {
  Sheet* tab = NewDebriefTab(RecordPicture(MR_PICTURE_NEWGAMETAB));
  if (tab == nullptr) return nullptr;
  AddTabText(tab, kTitle[0], kTitle[1], kTitle[2], kTitle[3], TEXT_NEXTMISSION_TITLE, DrawTabTitle);
  // The text is 0 because PrintNextMissionText ignores its item and works out the reason itself.
  // This callback and DrawTabNote print in boxes of their own, so moving kTextArea does not move
  // their text.
  AddTabText(tab, kTextArea[0], kTextArea[1], kTextArea[2], kTextArea[3], 0, PrintNextMissionText);
  AddTabText(tab, kTextArea[0], kTextArea[1], kTextArea[2], kTextArea[3], TEXT_NEXTMISSION_NOTE, DrawTabNote);
  return tab;
}

void SwitchNextMissionTab(Sheet* frame, SheetItem* item) { DrawDebriefSwitcher(frame, item); }

// Returns false once a sheet has been launched, and true when the code is unknown or no sheet
// could be chosen.
bool NextMissionContinue(DebriefFrame* frame, std::uint8_t code) {
  SheetBuilder next = nullptr;
  if (code == FRAME_CONTINUE)
    next = RestartCommittedMission();
  else if (code == NEXTMISSION_LEAVE)
    next = NextMissionLeaveScreen(GameMode);
  if (next == nullptr) return true;
  LaunchSheet(frame, next);
  return false;
}

void PrintNextMissionText(Sheet* tab, SheetItem*) {
  SetModeColours(tab);
  const NextMissionReason reason = ChooseNextMissionReason();
  TextRef text = reason.text;
  if (reason.list != 0) {
    // One element a kind of game; a kind outside the list has none.
    if (GameMode >= GAMEMODE_COUNT) return;
    text = TextListText(TEXTSYSTEM, reason.list, GameMode);
  }
  // No reason applies or the list gave no text, so the area stays blank.
  if (text == 0) return;
  const std::int16_t* box = NEXTMISSION_TEXT_BOX;
  PrintTabTextRef(tab, box[0], box[1], box[2], box[3], kPrintText, text);
}

void DrawTabTitle(Sheet* tab, SheetItem* item) {
  // The mode's colours go first, since the title colour set next has to replace them. Three modes
  // then get their own font and a second colour over kTabColour.
  SetModeColoursTab(tab);
  SetSheetColour(tab, kTabColour);
  if (GameMode == GM_CAREER0 || GameMode == GM_CAREER3 || GameMode == GM_CAMPAIGN8) {
    SetSheetFont(tab, kTitleFont);
    SetSheetColour(tab, kTitleColour);
  }
  PrintItemTextRef(tab, item, kPrintTitle, static_cast<TabTextItem*>(item)->text);
}

void DrawTabNote(Sheet* tab, SheetItem* item) {
  SetModeColours(tab);
  const std::int16_t* box = NEXTMISSION_NOTE_BOX;
  PrintTabTextRef(tab, box[0], box[1], box[2], box[3], kPrintText, static_cast<TabTextItem*>(item)->text);
}
