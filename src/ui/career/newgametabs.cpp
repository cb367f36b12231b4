// The new-game frame's tabs: the two description texts of the career kind or
// of the loaded campaign, and the pilot's name, typed at once and stored in
// the career record when the tab goes.
#include <cstring>
#include <new>

#include "general/gamestate.h"
#include "general/missions.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "ui/career/hotspotpage.h"
#include "ui/career/newgame.h"
#include "ui/career/uigen.h"
#include "ui/forms/uitools.h"

namespace {

constexpr std::uint16_t kFontFirstSide = 0x6602;
constexpr std::uint16_t kFontOtherSide = 0x660E;
constexpr std::uint16_t kFontChoiceTitle = 0x6608;
constexpr std::uint8_t kColourText = 32;
constexpr int kShades = 16;
constexpr std::uint8_t kColourChoice = 16;
constexpr std::uint8_t kColourFirstSide = 4;

constexpr std::uint16_t kPrintParagraph = 0x8000;
constexpr std::uint16_t kPrintCentred = 0x8010;

constexpr std::int16_t kDescription[4] = {3600, 2800, 12560, 10960};
constexpr std::int16_t kChoiceOne[4] = {3640, 2800, 11440, 13760};
constexpr std::int16_t kChoiceTwo[4] = {3760, 4400, 11200, 5200};
constexpr std::int16_t kNameField[4] = {3760, 9600, 11680, 800};
constexpr std::int16_t kFocusCatcher[4] = {0, 0, 16480, 13760};

// The 13th character of a name without a blank before it becomes a blank.
constexpr int kBlankAt = 12;

// Game modes 0, 3 and 8 print in the first side's colours.
bool FirstSideMode() { return GameMode == GM_CAREER0 || GameMode == GM_CAREER3 || GameMode == GM_CAMPAIGN8; }

// The description item: which of the two texts it shows.
struct DescriptionItem : SheetItem {
  int recordText = 0;  // the template's TextRef in the career record
  int headerText = 0;  // the campaign header's text
  int headerSize = 0;
};

void DrawDescription(Sheet* tab, SheetItem* it) {
  const auto* item = static_cast<const DescriptionItem*>(it);
  SetSheetFont(tab, kFontOtherSide);
  SetSheetColourRange(tab, kColourText, kShades);
  const TextRef text = MissionRec.U16(item->recordText);
  const char* header = reinterpret_cast<const char*>(CampaignHeader + item->headerText);
  switch (GameMode) {
    case GM_CAREER0:
    case GM_CAREER3:
      SetSheetFont(tab, kFontFirstSide);
      [[fallthrough]];
    case GM_CAREER1:
    case GM_CAREER2:
      // A template without the text prints nothing.
      if (text != 0) PrintItemTextRef(tab, it, kPrintParagraph, text);
      break;
    case GM_CAMPAIGN8:
      SetSheetFont(tab, kFontFirstSide);
      [[fallthrough]];
    case GM_CAMPAIGN9:
      // The campaign's own text, from its file: printed as it stands, cut to
      // its field and to the box.
      if (header[0] != 0)
        PrintOutsideText(tab, it->x, it->y, it->width, it->height, kPrintParagraph, header,
                         static_cast<std::size_t>(item->headerSize));
      break;
    default:
      break;
  }
}

Sheet* MakeDescriptionTab(int recordText, int headerText, int headerSize) {
  auto* tab = new (std::nothrow) Sheet;
  auto* item = new (std::nothrow) DescriptionItem;
  if (tab == nullptr || item == nullptr) {
    delete tab;
    delete item;
    return nullptr;
  }
  tab->background = MissionRec.U16(MR_PICTURE_NEWGAMETAB);
  tab->parentClosed = CloseTabWithParent;
  SheetItemInit(item, kDescription[0], kDescription[1], kDescription[2], kDescription[3]);
  item->recordText = recordText;
  item->headerText = headerText;
  item->headerSize = headerSize;
  item->draw = DrawDescription;
  AddSheetItem(tab, PLACE_DRAWN, item);
  return tab;
}

// ---------------------------------------------------------------------------
// The choice tab.

NewGameChoiceTab* AsChoice(Sheet* sheet) { return static_cast<NewGameChoiceTab*>(sheet); }

void DrawChoiceOne(Sheet* tab, SheetItem* item) {
  SetModeColours(tab);
  SetSheetColour(tab, kColourChoice);
  if (FirstSideMode()) {
    SetSheetFont(tab, kFontChoiceTitle);
    SetSheetColour(tab, kColourFirstSide);
  }
  if (const TextRef text = static_cast<TabTextItem*>(item)->text; text != 0)
    PrintItemTextRef(tab, item, kPrintCentred, text);
}

void DrawChoiceTwo(Sheet* tab, SheetItem* item) {
  SetModeColours(tab);
  if (const TextRef text = static_cast<TabTextItem*>(item)->text; text != 0)
    PrintItemTextRef(tab, item, kPrintParagraph, text);
}

void DrawNameField(Sheet* sheet, SheetItem* field) {
  NewGameChoiceTab* tab = AsChoice(sheet);
  RestoreItemBackground(tab, field);
  if (Launch.current == tab) {
    if (FirstSideMode()) {
      SetSheetColour(tab, kColourFirstSide);
      SetSheetFont(tab, kFontFirstSide);
    } else {
      SetSheetFont(tab, kFontOtherSide);
      SetSheetColour(tab, kColourChoice);
    }
  } else {
    SetModeColours(tab);
  }
  // What the player typed, cursor mark included, shown as typed.
  PrintItemTextRef(tab, field, kPrintCentred, TypedText(TEXTSYSTEM, tab->name));
}

// The focus catcher over the whole tab: the pointer over the tab takes the
// highlight from the name field, which keeps its text entry.
int CatchFocus(Sheet* sheet, SheetItem*) {
  NewGameChoiceTab* tab = AsChoice(sheet);
  if (tab->nameField != nullptr) SheetItemMessage(tab, 2, tab->nameField);
  return 1;
}
void ReleaseFocus(Sheet* sheet, SheetItem* item) { CatchFocus(sheet, item); }

}  // namespace

Sheet* MakeNewGameTextTab() {
  return MakeDescriptionTab(MR_NEWGAME_FIRSTTEXT, CH_FIRSTDESCRIPTION, CH_FIRSTDESCRIPTION_SIZE);
}

Sheet* MakeNewGameTextTabTwo() {
  return MakeDescriptionTab(MR_NEWGAME_SECONDTEXT, CH_SECONDDESCRIPTION, CH_SECONDDESCRIPTION_SIZE);
}

void StoreTypedPilotName(MissionRecord& record, const char* typed) {
  char name[NEWGAME_NAME_CHARS];
  int n = 0;
  bool blank = false;
  for (int i = 0; i < NEWGAME_NAME_BUFFER && typed[i] != 0 && n < NEWGAME_NAME_CHARS; ++i) {
    char c = typed[i];
    if (c == TEXT_CURSOR_MARK) continue;
    if (n == kBlankAt && !blank) c = ' ';
    if (c == ' ') blank = true;
    name[n++] = c;
  }
  std::memset(record.bytes + MR_PLAYERNAME, 0, MR_PLAYERNAME_SIZE);
  std::memcpy(record.bytes + MR_PLAYERNAME, name, static_cast<std::size_t>(n));
}

void CommitChoiceTab(NewGameChoiceTab* tab) {
  if (tab != nullptr && tab->nameField != nullptr) StoreTypedPilotName(MissionRec, tab->name);
}

NewGameChoiceTab::~NewGameChoiceTab() {
  if (nameField == nullptr) return;
  EndTextEntry(this, nameField);
  StoreTypedPilotName(MissionRec, name);
}

Sheet* MakeNewGameChoiceTab() {
  auto* tab = new (std::nothrow) NewGameChoiceTab;
  if (tab == nullptr) return nullptr;
  auto* one = new (std::nothrow) TabTextItem;
  auto* two = new (std::nothrow) TabTextItem;
  auto* field = new (std::nothrow) TextField;
  auto* catcher = new (std::nothrow) SheetItem(kFocusCatcher[0], kFocusCatcher[1], kFocusCatcher[2], kFocusCatcher[3]);
  if (one == nullptr || two == nullptr || field == nullptr || catcher == nullptr) {
    delete one;
    delete two;
    delete field;
    delete catcher;
    delete tab;  // never built: the record's name stays as it is
    return nullptr;
  }
  tab->background = MissionRec.U16(MR_PICTURE_NEWGAMETAB);
  tab->parentClosed = CloseTabWithParent;
  CopyEventTable(tab, 0);

  // The record's name, cut to what the field takes (a cursor mark in it is
  // not a character of the name).
  const char* recorded = reinterpret_cast<const char*>(MissionRec.bytes + MR_PLAYERNAME);
  int n = 0;
  for (int i = 0; i < MR_PLAYERNAME_SIZE && recorded[i] != 0 && n < NEWGAME_NAME_CHARS; ++i)
    if (recorded[i] != TEXT_CURSOR_MARK) tab->name[n++] = recorded[i];
  tab->name[n] = 0;

  SheetItemInit(one, kChoiceOne[0], kChoiceOne[1], kChoiceOne[2], kChoiceOne[3]);
  one->text = MissionRec.U16(MR_NEWGAME_CHOICETEXT1);
  one->draw = DrawChoiceOne;
  AddSheetItem(tab, PLACE_DRAWN, one);
  SheetItemInit(two, kChoiceTwo[0], kChoiceTwo[1], kChoiceTwo[2], kChoiceTwo[3]);
  two->text = MissionRec.U16(MR_NEWGAME_CHOICETEXT2);
  two->draw = DrawChoiceTwo;
  AddSheetItem(tab, PLACE_DRAWN, two);

  SheetItemInit(field, kNameField[0], kNameField[1], kNameField[2], kNameField[3]);
  MakeTextField(field, tab->name, NEWGAME_NAME_FIELD_SIZE);
  field->draw = field->drawSelected = DrawNameField;
  // The field keeps its text entry when the focus moves to the catcher.
  field->loseFocus = DeselectItem;
  tab->nameField = AddSheetItem(tab, PLACE_DRAWN | PLACE_FOCUSABLE, field);

  catcher->gainFocus = CatchFocus;
  catcher->loseFocus = ReleaseFocus;
  AddSheetItem(tab, PLACE_FOCUSABLE, catcher);

  BeginTextEntry(tab, field);
  return tab;
}
