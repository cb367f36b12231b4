#include "ui/debrief/nextmission.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/outcomeflags.h"
#include "graphics/sprites.h"
#include "graphics/textlayout.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/missions/missionfiles.h"
#include "ui/career/newgame.h"
#include "ui/debrief/careerstep.h"
#include "ui/career/uigen.h"
#include "ui/career/videowin.h"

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

std::uint16_t CurrentMissionName() {
  const MissionEntry* entry = MissionEntryOf(MissionRec.U32(MR_ENTRY));
  return entry != nullptr ? entry->text : 0;
}

// The title's font and colour: the tab colours of the game mode, or the
// title font in the first kinds.
void SetTitleStyle(Sheet* tab) {
  SetModeColoursTab(tab);
  SetSheetColour(tab, kTabColour);
  if (GameMode == GM_CAREER0 || GameMode == GM_CAREER3 || GameMode == GM_CAMPAIGN8) {
    SetSheetFont(tab, kTitleFont);
    SetSheetColour(tab, kTitleColour);
  }
}

// The boxes of the outcome text and the note. The note's box reaches past
// the tab window's lower edge, where its last line was cut: the note moves
// up until its lines end a margin above the edge. A title of two lines ran
// into the text: the text starts below the title's lines (its box keeps its
// lower edge). Leaves the text style set.
constexpr std::int32_t kTabMargin = 320;
constexpr std::int32_t kTabGap = 240;
struct TabBoxes {
  std::int32_t textY, textH, noteY, noteH;
};
TabBoxes LayOutTab(Sheet* tab) {
  const std::int16_t* text = NEXTMISSION_TEXT_BOX;
  const std::int16_t* note = NEXTMISSION_NOTE_BOX;
  TabBoxes b{text[1], text[3], note[1], note[3]};
  if (tab == nullptr || tab->window == nullptr) return b;
  WindowNode& w = *tab->window;
  SetTitleStyle(tab);
  const std::int32_t titleBottom = kTitle[1] + ParagraphHeight(w, kTitle[2], kPrintTitle, TEXT_NEXTMISSION_TITLE);
  SetModeColours(tab);
  std::int16_t advance = 0, top = 0, line = 0;
  GetFontSize(w, &advance, &top, &line);
  const std::int32_t bottom = static_cast<std::int32_t>(w.height) * w.unitsY - kTabMargin;
  const std::int32_t noteHeight =
      std::max<std::int32_t>(ParagraphHeight(w, note[2], kPrintText, TEXT_NEXTMISSION_NOTE), line);
  b.noteY = std::min<std::int32_t>(note[1], bottom - noteHeight);
  b.noteH = std::max<std::int32_t>(std::min<std::int32_t>(note[3], bottom - b.noteY), noteHeight);
  b.textY = std::max<std::int32_t>(text[1], titleBottom + kTabGap);
  b.textH = std::max<std::int32_t>(text[1] + text[3] - b.textY, line);
  return b;
}

}  // namespace

SheetBuilder RestartCommittedMission() {
  CopyMissionRecord(MissionRec, CommittedMissionRec);
  if (MissionRec.I16(MR_CAREERPOSITION) == 0) {
    // The mode's template has no pilot: the player's name and its text go on
    // into the fresh record, so that the new-game frame offers it again and
    // its start names the pilot (and frees the old text) as the first time.
    std::uint8_t name[MR_PLAYERNAME_SIZE];
    std::memcpy(name, MissionRec.bytes + MR_PLAYERNAME, sizeof name);
    const std::uint16_t nameText = MissionRec.U16(MR_PLAYERNAMEREF);
    SetUpMissionForMode();
    std::memcpy(MissionRec.bytes + MR_PLAYERNAME, name, sizeof name);
    MissionRec.Set16(MR_PLAYERNAMEREF, nameText);
    return MakeNewGameFrame;
  }
  const std::uint8_t mode = GameMode;
  const MissionEntry* entry = EntryOfPosition(mode);
  if (entry == nullptr) return nullptr;
  SetupMission(MissionRec, *entry);
  if (mode == GM_CAREER1) MissionRec.Set32(MR_ENTRY2, MissionRec.U32(MR_ENTRY));
  DrawStartPosition(MissionRec, *entry);
  return mode <= GM_CAREER3 ? PlayMissionVideo : MakeHomeFrame;
}

SheetBuilder NextMissionLeaveScreen(std::uint8_t gameMode) {
  return gameMode == GM_CAMPAIGN8 || gameMode == GM_CAMPAIGN9 ? MakeMissionFileSheet : PlayEndVideoByFlags;
}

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
  AddHotSpot(page, true, kContinue[0], kContinue[1], kContinue[2], kContinue[3], FRAME_CONTINUE, HOTSPOT_FOCUS);
  AddHotSpot(page, true, kLeave[0], kLeave[1], kLeave[2], kLeave[3], NEXTMISSION_LEAVE);
  return page;
}

Sheet* MakeNextMissionTab() {
  Sheet* tab = NewDebriefTab(RecordPicture(MR_PICTURE_NEWGAMETAB));
  if (tab == nullptr) return nullptr;
  AddTabText(tab, kTitle[0], kTitle[1], kTitle[2], kTitle[3], TEXT_NEXTMISSION_TITLE, DrawTabTitle);
  AddTabText(tab, kTextArea[0], kTextArea[1], kTextArea[2], kTextArea[3], 0, PrintNextMissionText);
  AddTabText(tab, kTextArea[0], kTextArea[1], kTextArea[2], kTextArea[3], TEXT_NEXTMISSION_NOTE, DrawTabNote);
  return tab;
}

void SwitchNextMissionTab(Sheet* frame, SheetItem* item) { DrawDebriefSwitcher(frame, item); }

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
  if (text == 0) return;
  const TabBoxes b = LayOutTab(tab);
  PrintTabTextRef(tab, NEXTMISSION_TEXT_BOX[0], b.textY, NEXTMISSION_TEXT_BOX[2], b.textH, kPrintText, text);
}

void DrawTabTitle(Sheet* tab, SheetItem* item) {
  SetTitleStyle(tab);
  PrintItemTextRef(tab, item, kPrintTitle, static_cast<TabTextItem*>(item)->text);
}

void DrawTabNote(Sheet* tab, SheetItem* item) {
  SetModeColours(tab);
  const TabBoxes b = LayOutTab(tab);
  PrintTabTextRef(tab, NEXTMISSION_NOTE_BOX[0], b.noteY, NEXTMISSION_NOTE_BOX[2], b.noteH, kPrintText,
                  static_cast<TabTextItem*>(item)->text);
}
