// The save screen: the save page (save, back, delete) and the save-list tab,
// whose name field the player types into while the directory has room.
#include "ui/saves/savepage.h"

#include <cstring>
#include <new>

#include "general/gamestate.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/homeframe.h"
#include "ui/career/hotspotpage.h"
#include "ui/career/uigen.h"
#include "ui/forms/uitools.h"

namespace {

constexpr std::uint16_t kFontTitle08 = 0x6609;
constexpr std::uint16_t kFontTitle3 = 0x6602;
constexpr std::uint8_t kColourTabText = 16;
constexpr std::uint8_t kColourTitle08 = 0;
constexpr std::uint8_t kColourTitle3 = 4;
constexpr std::uint8_t kColourNameCurrent = 4;
constexpr std::uint8_t kColourNameOther = 0;
constexpr std::uint16_t kPrintTitle = 0x8010;
constexpr std::uint16_t kPrintName = 0x8050;

// The tab's layout: game modes 0 and 8, and the others.
struct SaveTabLayout {
  std::int16_t title[4];
  std::int16_t name[4];
  std::int16_t firstRow[2];
  std::int16_t areaA[4];
  std::int16_t areaB[4];
};
constexpr SaveTabLayout kLayout08{
    {0, 120, 13560, 2400}, {2800, 1760, 8000, 880}, {2800, 2800}, {11600, 2800, 2000, 19200}, {0, 0, 13600, 2800}};
// The wide layout's area beside the rows is a strip 4000 across and down to
// the screen's foot, as the narrow one's: taken 19200 across and 4000 down it
// lay over the save page's save button and swallowed clicks on its top half.
constexpr SaveTabLayout kLayout{
    {3640, 2800, 11440, 13760}, {5360, 3720, 8000, 880}, {5360, 4760}, {14160, 4760, 4000, 19200}, {0, 0, 18160, 4760}};
constexpr std::int16_t kRowWidth = 8000;

bool Mode08() { return GameMode == GM_CAREER0 || GameMode == GM_CAMPAIGN8; }

// ---------------------------------------------------------------------------
// The page.

// The highlight of save and delete: only with a name that can be used; the
// back button without the name test. While the page takes input the button
// is highlighted; while its question is open only its background shows;
// otherwise it gives up its selection.
void DrawPageButtonSelected(Sheet* page, SheetItem* item, bool needsName) {
  if (needsName && !ChosenNameReady(CurrentSaveList)) return;
  if (Launch.current == page) {
    DrawItemPlain(page, item);
  } else if (Launch.current != nullptr && Launch.current == page->child) {
    RestoreItemBackground(page, item);
  } else {
    RestoreItemBackground(page, item);
    SheetItemMessage(page, 2, item);
  }
}
void DrawNamedButtonSelected(Sheet* page, SheetItem* item) { DrawPageButtonSelected(page, item, true); }
void DrawBackSelected(Sheet* page, SheetItem* item) { DrawPageButtonSelected(page, item, false); }

void Back(Sheet* page, SheetItem*) { static_cast<SavePage*>(page)->StoreAndClose(FLOW_HOME); }

SheetItem* AddPageButton(SavePage* page, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                         ItemCallback activate, ItemCallback drawSelected, int placement) {
  auto* item = new (std::nothrow) SheetItem(x, y, w, h);
  if (item == nullptr) return nullptr;
  item->draw = RestoreItemBackground;
  item->drawSelected = drawSelected;
  item->activate = activate;
  return AddSheetItem(page, placement, item);
}

// ---------------------------------------------------------------------------
// The tab.

SaveListTab* AsTab(Sheet* sheet) { return static_cast<SaveListTab*>(sheet); }

// Starts typing into the name field, when the directory has room: only the
// characters of a name are taken, and the blank key does not activate.
void StartTyping(SaveListTab* tab) {
  if (tab->Full() || tab->nameField == nullptr) return;
  BeginTextEntry(tab, tab->nameField);
  SetEventHandler(tab, HOTKEY_SPACEBAR, nullptr, 0);
  LimitSaveNameTyping(tab);
}

// Focus callbacks of the list and the pointer areas in game modes 0 and 8:
// the item takes the highlight from the name field.
int TakeHighlight(Sheet* sheet, SheetItem* item) {
  SaveListTab* tab = AsTab(sheet);
  if (tab->nameField != nullptr) SheetItemMessage(tab, 2, tab->nameField);
  SheetItemMessage(tab, 3, item);
  return 1;
}
void DropHighlight(Sheet* sheet, SheetItem* item) {
  SaveListTab* tab = AsTab(sheet);
  if (tab->nameField != nullptr) SheetItemMessage(tab, 2, tab->nameField);
  SheetItemMessage(tab, 2, item);
}

void DrawSaveTitle(Sheet* tab, SheetItem* item) {
  if (tab->window == nullptr) return;
  SetModeColoursTab(tab);
  SetSheetColour(tab, kColourTabText);
  if (Mode08()) {
    SetSheetFont(tab, kFontTitle08);
    SetSheetColour(tab, kColourTitle08);
  } else if (GameMode == GM_CAREER3) {
    SetSheetFont(tab, kFontTitle3);
    SetSheetColour(tab, kColourTitle3);
  }
  PrintItemTextRef(tab, item, kPrintTitle, static_cast<TabTextItem*>(item)->text);
}

// The pointer areas: invisible.
void DrawNothing(Sheet*, SheetItem*) {}

SheetItem* AddPointerArea(SaveListTab* tab, const std::int16_t* r) {
  auto* area = new (std::nothrow) SheetItem(r[0], r[1], r[2], r[3]);
  if (area == nullptr) return nullptr;
  area->draw = area->drawSelected = DrawNothing;
  if (Mode08()) {
    area->gainFocus = TakeHighlight;
    area->loseFocus = DropHighlight;
  }
  return AddSheetItem(tab, PLACE_DRAWN | PLACE_FOCUSABLE, area);
}

}  // namespace

// ---------------------------------------------------------------------------

SavePage::SavePage(ScreenXY position, WindowNode* parent, std::uint8_t* stateByte)
    : SaveFilePage(position, parent, stateByte, MissionRec.U16(MR_PICTURE_SAVEPAGE)) {
  pageX = position.x;
  CurrentSaveList = nullptr;
}

SavePage::~SavePage() = default;

Sheet* MakeSavePage(ScreenXY position, WindowNode* window, std::uint8_t* state) {
  auto* page = new (std::nothrow) SavePage(position, window, state);
  if (page == nullptr) return nullptr;
  page->saveButton =
      AddPageButton(page, 3120, 7480, 1480, 1560, SaveGameFile, DrawNamedButtonSelected, PLACE_DRAWN | PLACE_FOCUSABLE);
  page->backButton =
      AddPageButton(page, 3120, 9120, 1520, 1480, Back, DrawBackSelected, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS);
  page->deleteButton = AddPageButton(page, 1280, 8840, 1360, 1720, DeleteSavedGame, DrawNamedButtonSelected,
                                     PLACE_DRAWN | PLACE_FOCUSABLE);
  if (page->saveButton == nullptr || page->backButton == nullptr || page->deleteButton == nullptr) {
    delete page;
    return nullptr;
  }
  return page;
}

SaveListTab::SaveListTab() : SaveListSheet(SaveKindOf(GameMode).pattern) { rowsWithoutExtension = true; }

SaveListTab::~SaveListTab() = default;

void SaveRowClick(Sheet* sheet, SheetItem* row) {
  SaveListTab* tab = AsTab(sheet);
  if (tab->nameField != nullptr) EndTextEntry(tab, tab->nameField);
  // The chosen file's name without its extension.
  char* name = tab->Name();
  std::strncpy(name, tab->FileName(static_cast<ListRow*>(row)->value), SAVENAME_SLOT - 1);
  name[SAVENAME_SLOT - 1] = 0;
  CutAtDot(name);
  if (tab->nameField != nullptr) {
    tab->nameField->length = static_cast<std::int16_t>(std::strlen(name));
    SetFocusItem(tab, tab->nameField);
  }
  StartTyping(tab);
  if (tab->nameField != nullptr) SheetItemMessage(tab, 1, tab->nameField);
}

void DrawSaveNameField(Sheet* sheet, SheetItem* field) {
  SaveListTab* tab = AsTab(sheet);
  RestoreItemBackground(tab, field);
  if (tab->window != nullptr) {
    SetSheetFont(tab, SAVELIST_FONT);
    SetSheetColour(tab, Launch.current == tab ? kColourNameCurrent : kColourNameOther);
  }
  const char* name = tab->Name();
  if (tab->Full() && name[0] == 0) {
    // No room for a new name and none chosen: the notice, from its own buffer.
    PrintItemTextRef(tab, field, kPrintName, TempString(TEXTSYSTEM, tab->fullNotice));
  } else if (name[0] == ' ') {
    PrintItemTextRef(tab, field, kPrintName, TypedText(TEXTSYSTEM, name));
  } else {
    const TextRef instruction = TextListText(TEXTSYSTEM, LIST_CAMPAIGNINSTRUCTION, GameMode);
    PrintItemTextRef(tab, field, kPrintName,
                     SnipN2(TEXTSYSTEM, TEXT_SAVEGAMENAME, TypedText(TEXTSYSTEM, name), instruction));
  }
  DrawBevel(tab, field->x, field->y, field->width, field->height);
}

Sheet* MakeSaveListTab() {
  auto* tab = new (std::nothrow) SaveListTab;
  if (tab == nullptr) return nullptr;
  tab->Name()[0] = 0;
  std::memcpy(tab->fullNotice, SAVELIST_FULL_NOTICE, sizeof SAVELIST_FULL_NOTICE);
  tab->background = MissionRec.U16(MR_PICTURE_SAVETAB);
  CopyEventTable(tab, FIL_SAVETAB_KEYS);
  SetEventHandler(tab, HOTKEY_SPACEBAR, nullptr, 0);
  tab->parentClosed = CloseTabWithParent;

  const SaveTabLayout& l = Mode08() ? kLayout08 : kLayout;
  tab->title = AddTabText(tab, l.title[0], l.title[1], l.title[2], l.title[3], TEXT_SAVEGAME, DrawSaveTitle);
  auto* field = new (std::nothrow) TextField;
  if (field == nullptr) {
    delete tab;
    return nullptr;
  }
  const std::int16_t size = static_cast<std::int16_t>(SaveNameLimit(GameMode) + 2);
  MakeNameField(field, l.name[0], l.name[1], l.name[2], l.name[3], tab->Name(), size);
  field->draw = field->drawSelected = DrawSaveNameField;
  // The field keeps its text entry when the pointer moves the focus onto a
  // row or a pointer area: typing goes to the tab's field, not to the focus.
  field->loseFocus = DeselectItem;
  tab->nameField = AddSheetItem(tab, PLACE_DRAWN, field);

  if (Mode08())
    tab->AddList(l.firstRow[0], l.firstRow[1], kRowWidth, SaveRowClick, TakeHighlight, DropHighlight);
  else
    tab->AddList(l.firstRow[0], l.firstRow[1], kRowWidth, SaveRowClick, SelectItem, DeselectItem);
  tab->areaA = AddPointerArea(tab, l.areaA);
  tab->areaB = AddPointerArea(tab, l.areaB);

  StartTyping(tab);
  tab->MakeCurrent();
  return tab;
}

void RegisterSaveScreens() {
  HomeFrameBuilders& b = HomeFrameBuilderTable();
  b.savePage = MakeSavePage;
  b.saveListTab = MakeSaveListTab;
}
