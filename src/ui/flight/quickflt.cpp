/*
 * Builds the two selection sheets of a quick flight and starts the chosen mission. Picking an
 * aircraft row fills the global mission record and launches the mission sheet, which reads the
 * aircraft type back from that record to decide which eight missions to list. Picking a mission
 * finishes the record, commits it and launches the flight screen. The record is the only thing
 * carried from one sheet to the next, so the steps have to run in that order. The quit row on
 * either sheet launches the main menu instead.
 */
#include "ui/flight/quickflt.h"

#include <new>

#include "H/bftypes.h"
#include "general/deadworld.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/uigen.h"
#include "ui/flight/flightscreen.h"
#include "ui/frontend/mainmenu.h"

namespace {

// A row of either sheet: its value is the aircraft row, the mission index
// or QUICK_QUIT_ROW.
struct QuickRow : SheetItem {
  std::int32_t value = 0;
};

// Each quit row sits directly under the eight others: 4000 + 8 * 1440 = 15520 for aircraft and
// 6000 + 8 * 1440 = 17520 for missions. A change to the row height or row count must be carried
// into both quit positions by hand.
constexpr std::int16_t kAircraftX = 1200, kAircraftY = 4000, kAircraftW = 24000, kRowH = 1440;
constexpr std::int16_t kAircraftQuitY = 15520;
constexpr std::int16_t kMissionX = 8000, kMissionY = 6000, kMissionW = 17200, kMissionQuitY = 17520;
constexpr std::int16_t kPanelX = 400, kPanelY = 400, kPanelW = 9600, kPanelH = 7200;

// The record fields by aircraft group.
struct GroupFields {
  // Both words go into the record's override fields when the mission sheet is built;
  // StartQuickMission replaces them in one case.
  std::uint16_t startItem, word16, picture638, picture644, picture640;
  int firstMission;
};
constexpr GroupFields kFirstGroup{2598, 3169, 0x6516, 0x6540, 0x651C, 0};
constexpr GroupFields kSecondGroup{2651, 3134, 0x6513, 0x653D, 0x651B, 8};
constexpr int MR_PICTURE638 = 638, MR_PICTURE640 = 640, MR_PICTURE644 = 644;

// The background is restored before printing because a row is redrawn in place when its font
// changes with the focus; otherwise the new text would land on top of the old. Without a window
// nothing is drawn.
void PrintRow(Sheet* sheet, SheetItem* item, UITextRef text, FileNum font) {
  if (sheet->window == nullptr) return;
  const FormsHooks& hooks = CurrentFormsHooks();
  RestoreItemBackground(sheet, item);
  if (hooks.printText != nullptr)
    hooks.printText(*sheet->window, item->x, item->y, item->width, item->height, QUICK_PRINT, text, font, 0);
}

UITextRef AircraftRowText(const QuickRow* row) {
  if (row->value == QUICK_QUIT_ROW) return TEXT_QUIT;
  return TextListText(TEXTSYSTEM, LIST_ACTYPES_1, row->value);
}
// The quit value 99 is not a table index, so it has to be tested before the lookup.
UITextRef MissionRowText(const QuickRow* row) {
  if (row->value == QUICK_QUIT_ROW) return TEXT_QUIT;
  return VariableText(TEXTSYSTEM, QuickMissionTable[row->value]->title);
}

void DrawAircraftRow(Sheet* s, SheetItem* it) {
  PrintRow(s, it, AircraftRowText(static_cast<QuickRow*>(it)), QUICK_FONT);
}
void DrawAircraftRowFocus(Sheet* s, SheetItem* it) {
  PrintRow(s, it, AircraftRowText(static_cast<QuickRow*>(it)), QUICK_FONT_FOCUS);
}
void DrawMissionRow(Sheet* s, SheetItem* it) {
  PrintRow(s, it, MissionRowText(static_cast<QuickRow*>(it)), QUICK_FONT);
}
void DrawMissionRowFocus(Sheet* s, SheetItem* it) {
  PrintRow(s, it, MissionRowText(static_cast<QuickRow*>(it)), QUICK_FONT_FOCUS);
}

void ChooseAircraft(Sheet* sheet, SheetItem* item) {
  const std::int32_t row = static_cast<QuickRow*>(item)->value;
  if (row == QUICK_QUIT_ROW) {
    LaunchSheet(sheet, MakeMainMenu);
    return;
  }
  GameMode = GM_QUICKFLIGHT;
  // The record is initialised from the template first and the aircraft type written afterwards, so
  // the choice is not lost to the template. It must be in place before the launch, since
  // MakeQuickMissionSheet picks the mission group from it.
  InitMissionRecord(MissionRec, *ModeTemplateTable[GM_QUICKFLIGHT]);
  MissionRec.Set8(MR_AIRCRAFTTYPE, static_cast<std::uint32_t>(row));
  LaunchSheet(sheet, MakeQuickMissionSheet);
}

void DrawPanel(Sheet* sheet, SheetItem* item) {
  if (sheet->window == nullptr) return;
  auto* q = static_cast<QuickMissionSheet*>(sheet);
  const FormsHooks& hooks = CurrentFormsHooks();
  RestoreItemBackground(sheet, item);
  if (hooks.printText != nullptr)
    hooks.printText(*sheet->window, item->x, item->y, item->width, item->height, QUICK_PRINT_PARAGRAPH,
                    VariableText(TEXTSYSTEM, q->description), QUICK_FONT_TEXT, 0);
}

// Stores the focused mission's text before messaging the panel, because DrawPanel prints whatever
// the description holds at that moment. The quit row shows TEXT_NOTHING. The cast to
// QuickMissionSheet holds because only that sheet's rows get this handler.
int MissionRowFocus(Sheet* sheet, SheetItem* item) {
  auto* q = static_cast<QuickMissionSheet*>(sheet);
  SelectItem(sheet, item);
  const std::int32_t value = static_cast<QuickRow*>(item)->value;
  q->description = value == QUICK_QUIT_ROW ? static_cast<std::uint16_t>(TEXT_NOTHING) : QuickMissionTable[value]->text;
  if (q->panel != nullptr) SheetItemMessage(sheet, 2, q->panel);
  return 1;
}

void MissionRowActivate(Sheet* sheet, SheetItem* item) {
  if (static_cast<QuickRow*>(item)->value == QUICK_QUIT_ROW) {
    LaunchSheet(sheet, MakeMainMenu);
    return;
  }
  StartQuickMission(sheet, item);
}

// The draw and activate callbacks cast their item to QuickRow without a check, so they may only be
// attached to rows made here. The focus handler is left to the caller, as only mission rows need
// one.
QuickRow* AddRow(Sheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, std::int32_t value, ItemCallback draw,
                 ItemCallback drawFocus, ItemCallback activate) {
  auto* row = SheetItemInit(new QuickRow, x, y, w, kRowH);
  row->value = value;
  row->draw = draw;
  row->drawSelected = drawFocus;
  row->activate = activate;
  return AddSheetItem(sheet, PLACE_DRAWN | PLACE_FOCUSABLE, row);
}

}  // namespace

// Used both to choose the mission list and to choose the battlefield, so the two decisions stay in
// step.
bool SecondAircraftGroup(int row) { return row == 2 || row == 3 || row == 7; }

// The dynamic cast skips focusable items that are not rows. A mission sheet for the second group
// holds values 8 to 15 and 99, so asking it for 0 gives null.
SheetItem* QuickRowOf(Sheet* sheet, std::int32_t value) {
  if (sheet == nullptr) return nullptr;
  for (SheetItem* it = sheet->focusable; it != nullptr; it = it->link2)
    if (auto* row = dynamic_cast<QuickRow*>(it); row != nullptr && row->value == value) return row;
  return nullptr;
}

Sheet* MakeQuickAircraftSheet() {
  auto* sheet = new (std::nothrow) QuickAircraftSheet;
  if (sheet == nullptr) return nullptr;
  sheet->background = QUICK_PICTURE;
  // The draw callbacks do nothing without a window, so the sheet falls back to the screen.
  if (sheet->window == nullptr) sheet->window = Screen;
  QuickRow* first = nullptr;
  for (int i = 0; i < QUICK_ROWS; ++i) {
    QuickRow* row = AddRow(sheet, kAircraftX, static_cast<std::int16_t>(kAircraftY + kRowH * i), kAircraftW, i,
                           DrawAircraftRow, DrawAircraftRowFocus, ChooseAircraft);
    if (i == 0) first = row;
  }
  AddRow(sheet, kAircraftX, kAircraftQuitY, kAircraftW, QUICK_QUIT_ROW, DrawAircraftRow, DrawAircraftRowFocus,
         ChooseAircraft);
  sheet->focus = first;
  return sheet;
}

Sheet* MakeQuickMissionSheet() {
  auto* sheet = new (std::nothrow) QuickMissionSheet;
  if (sheet == nullptr) return nullptr;
  sheet->background = QUICK_PICTURE;
  if (sheet->window == nullptr) sheet->window = Screen;
  sheet->description = QuickMissionTable[0]->text;
  const bool second = SecondAircraftGroup(MissionRec.U8(MR_AIRCRAFTTYPE));
  const GroupFields& g = second ? kSecondGroup : kFirstGroup;
  MissionRec.Set16(MR_OVERRIDE18, g.startItem);
  MissionRec.Set16(MR_OVERRIDE16, g.word16);
  MissionRec.Set16(MR_PICTURE638, g.picture638);
  MissionRec.Set16(MR_PICTURE644, g.picture644);
  MissionRec.Set16(MR_PICTURE640, g.picture640);
  QuickRow* first = nullptr;
  for (int i = 0; i < QUICK_ROWS; ++i) {
    // The row carries the index into the whole mission table, not its position on the sheet: the
    // third row of the second group has value 8 + 2 = 10.
    QuickRow* row = AddRow(sheet, kMissionX, static_cast<std::int16_t>(kMissionY + kRowH * i), kMissionW,
                           g.firstMission + i, DrawMissionRow, DrawMissionRowFocus, MissionRowActivate);
    row->gainFocus = MissionRowFocus;
    if (i == 0) first = row;
  }
  QuickRow* quit = AddRow(sheet, kMissionX, kMissionQuitY, kMissionW, QUICK_QUIT_ROW, DrawMissionRow,
                          DrawMissionRowFocus, MissionRowActivate);
  quit->gainFocus = MissionRowFocus;
  auto* panel = SheetItemInit(new SheetItem, kPanelX, kPanelY, kPanelW, kPanelH);
  panel->draw = DrawPanel;
  sheet->panel = AddSheetItem(sheet, PLACE_DRAWN, panel);
  sheet->focus = first;
  return sheet;
}

// A null row or an index outside the mission table returns before the record is touched.
void StartQuickMission(Sheet* sheet, SheetItem* row) {
  if (row == nullptr) return;
  const std::int32_t m = static_cast<QuickRow*>(row)->value;
  if (m < 0 || m >= QUICKMISSION_COUNT) return;
  SetupMission(MissionRec, *QuickMissionTable[m], GM_QUICKFLIGHT);
  const MissionEntry* current = MissionEntryOf(MissionRec.U32(MR_ENTRY));
  const std::uint16_t description = current != nullptr ? current->text : 0;
  // Only a second-group aircraft on the first-flight mission takes this branch. Aircraft row 3,
  // for example, gets 2590 and 3101 in place of its group's 2651 and 3134; in all other cases the
  // two overrides are not written here.
  if (SecondAircraftGroup(MissionRec.U8(MR_AIRCRAFTTYPE)) && description == TEXTFIRSTFLIGHTTEXT) {
    MissionRec.Set16(MR_BATTLEFIELDFILE, 0x6EBD);
    MissionRec.Set16(MR_MAPWORD, 2);
    MissionRec.Set16(MR_OVERRIDE18, 2590);
    MissionRec.Set16(MR_OVERRIDE16, 3101);
  } else {
    MissionRec.Set16(MR_BATTLEFIELDFILE, 0x6EB4);
    MissionRec.Set16(MR_MAPWORD, 1);
  }
  // The template leaves the player's side 0, which the commit would read as
  // the Central side. The quick battlefields put the player's flight on the
  // Allied side whatever its aircraft (their enemies are German types), so
  // the side the commit hands the flight is the Allied one: the side globals
  // then agree with the world the player flies in.
  MissionRec.Set8(MR_PLAYERSIDE, NAT_ALLIED);
  CommitMission();
  // The player takes pilot slot 1 in the follow-the-leader mission and slot 0 in the others, with
  // both pilot fields given the same value.
  const std::uint16_t slot = description == TEXTFOLLOWTHELEADERTEXT ? 1 : 0;
  MissionRec.Set16(MR_PLAYERPILOT, slot);
  MissionRec.Set16(MR_PLAYERPILOTTO, slot);
  ClearDeadWorld(DeadWorld);
  LaunchSheet(sheet, NewFlightScreen);
}
