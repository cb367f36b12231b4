#include "ui/saves/loadpage.h"

#include <cstring>
#include <new>

#include "general/gamestate.h"
#include "general/savegame.h"
#include "text/textrefs.h"
#include "ui/career/homeframe.h"
#include "ui/frontend/mainmenu.h"
#include "ui/saves/savelists.h"
#include "ui/career/uigen.h"

namespace {

constexpr FileNum kFontPlain = 0x6602;
constexpr std::uint8_t kColourTabTitle = 16;
constexpr std::uint8_t kColourTitle = 4;

bool Mode08() { return GameMode == GM_CAREER0 || GameMode == GM_CAMPAIGN8; }

// The page's buttons are painted into its picture: the background while the
// page has the input, lit while selected; while its own child has the input
// only the background; otherwise the button lets go of its selection.
void DrawPageButtonSelected(Sheet* page, SheetItem* item) {
  if (Launch.current == page) {
    DrawItemPlain(page, item);
  } else if (Launch.current != nullptr && Launch.current->parent == page) {
    RestoreItemBackground(page, item);
  } else {
    RestoreItemBackground(page, item);
    SheetItemMessage(page, 2, item);
  }
}

SheetItem* AddButton(Sheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                     ItemCallback activate, ItemCallback drawSelected, bool focus) {
  auto* b = SheetItemInit(new SheetItem, x, y, w, h);
  b->draw = RestoreItemBackground;
  b->drawSelected = drawSelected;
  b->activate = activate;
  return AddSheetItem(sheet, PLACE_DRAWN | PLACE_FOCUSABLE | (focus ? PLACE_FOCUS : 0), b);
}

// The tab's title in the tab colours of the game mode.
void DrawTabTitle(Sheet* tab, SheetItem* item) {
  if (tab->window == nullptr) return;
  SetModeColoursTab(tab);
  SetSheetColour(tab, kColourTabTitle);
  if (Mode08()) {
    SetSheetFont(tab, LOADTITLE_FONT);
    SetSheetColour(tab, kColourTitle);
  } else if (GameMode == GM_CAREER3) {
    SetSheetFont(tab, kFontPlain);
    SetSheetColour(tab, kColourTitle);
  }
  PrintItemTextRef(tab, item, LOADTITLE_FLAGS, static_cast<TabTextItem*>(item)->text);
}

void DrawPopupTitle(Sheet* popup, SheetItem* item) {
  if (popup->window == nullptr) return;
  SetSheetFont(popup, LOADTITLE_FONT);
  SetSheetColour(popup, 0);
  PrintItemTextRef(popup, item, LOADTITLE_FLAGS, static_cast<TabTextItem*>(item)->text);
}

// The name field of a load list: it only shows the chosen name (15
// characters of the sheet's buffer), never takes typing.
void AddNameField(SaveListSheet* sheet, std::int16_t x, std::int16_t y) {
  auto* field = MakeNameField(new TextField, x, y, 8000, 880, sheet->nameBuffer, SAVENAME_SLOT);
  field->draw = DrawLoadNameField;
  field->drawSelected = DrawLoadNameField;
  sheet->nameField = field;
  AddSheetItem(sheet, PLACE_DRAWN, field);
}

}  // namespace

// ---------------------------------------------------------------------------
// The load page.

LoadPage::LoadPage(ScreenXY position, WindowNode* parent, std::uint8_t* stateByte)
    : HotSpotPage(position, parent, stateByte, MissionRec.U16(MR_PICTURE_SAVEPAGE)) {
  loadButton = AddButton(this, 3120, 7480, 1480, 1560, LoadPageLoad, DrawPageButtonSelected, true);
  backButton = AddButton(this, 3120, 9120, 1520, 1480, LoadPageBack, DrawPageButtonSelected, false);
  // Where the save page has its delete button: dark, never chosen.
  darkPatch =
      AddSheetItem(this, PLACE_DRAWN, SetItemDraw(SheetItemInit(new SheetItem, 1280, 8840, 1360, 1720), DrawItemDark));
}

void LoadPageLoad(Sheet* page, SheetItem*) {
  // Whatever the reader made of the file, the page goes home: a refused
  // file left game mode 11, and the frame then goes to the main menu,
  // which says so.
  LoadChosenGame();
  static_cast<LoadPage*>(page)->StoreAndClose(FLOW_HOME);
}

void LoadPageBack(Sheet* page, SheetItem*) { static_cast<LoadPage*>(page)->StoreAndClose(FLOW_HOME); }

Sheet* MakeLoadPage(ScreenXY position, WindowNode* window, std::uint8_t* state) {
  return new (std::nothrow) LoadPage(position, window, state);
}

// ---------------------------------------------------------------------------
// The load-list tab.

LoadListTab::LoadListTab() : SaveListSheet(SaveKindOf(GameMode).pattern) {
  background = MissionRec.U16(MR_PICTURE_SAVETAB);
  MakeCurrent();
  std::memset(nameBuffer, 0, sizeof nameBuffer);
  parentClosed = CloseTabWithParent;
  const bool mode08 = Mode08();
  title = mode08 ? AddTabText(this, 0, 120, 13560, 2400, TEXT_LOADGAME, DrawTabTitle)
                 : AddTabText(this, 3640, 2800, 11440, 13760, TEXT_LOADGAME, DrawTabTitle);
  AddNameField(this, mode08 ? 2800 : 5360, mode08 ? 1760 : 3720);
  AddList(mode08 ? 2800 : 5360, mode08 ? 2800 : 4760, 8000, LoadRowClick, SelectItem, DeselectItem);
}

Sheet* MakeLoadListTab() { return new (std::nothrow) LoadListTab; }

// ---------------------------------------------------------------------------
// The main menu's load pop-up.

LoadAnyPopup::LoadAnyPopup(ScreenXY position, WindowNode* parent, std::uint8_t* resultByte)
    : SaveListSheet(SAVEGAME_ANYKIND), result(resultByte) {
  background = LOADPOPUP_PICTURE;
  if (parent != nullptr) {
    // A window over the pop-up's rectangle with its origin at the corner,
    // so that its items are placed from there.
    MakeCornerWindow(ownWindow, *parent, LogicalRect{position.x, LOADPOPUP_WIDTH, position.y, LOADPOPUP_HEIGHT});
    hasOwnWindow = true;
    window = &ownWindow;
  }
  // Pointer hits count inside its rectangle of the opener's window.
  x = position.x;
  y = position.y;
  width = LOADPOPUP_WIDTH;
  height = LOADPOPUP_HEIGHT;
  std::memset(nameBuffer, 0, sizeof nameBuffer);
  loadButton = AddButton(this, 11880, 600, 1480, 1560, LoadPopupLoad, DrawItemPlain, true);
  cancelButton = AddButton(this, 11800, 2400, 1520, 1480, LoadPopupCancel, DrawItemPlain, false);
  title = AddTabText(this, 0, 120, 13560, 2400, TEXT_LOADGAME, DrawPopupTitle);
  AddNameField(this, 2800, 1760);
  AddList(2800, 2800, 8000, LoadRowClick, SelectItem, DeselectItem);
  MakeCurrent();
  // The screen under it is drawn again once it has the input: the menu then
  // paints its board without its buttons, so no button's text stands beside
  // the pop-up (the menu's last one reaches below its lower edge).
  RedrawSheetTree();
}

LoadAnyPopup::~LoadAnyPopup() {
  if (hasOwnWindow) FreeWindow(ownWindow);
  window = nullptr;
}

void LoadAnyPopup::CloseWith(std::uint8_t code) {
  if (result != nullptr) *result = code;
  CloseSheet(this, 7);
}

void LoadPopupLoad(Sheet* popup, SheetItem*) {
  std::uint8_t code = LOADPOPUP_NOT_LOADED;
  switch (LoadChosenGame()) {
    case ChosenLoad::NotOpened:
      // Nothing was chosen, or the file has gone: the menu says the game
      // could not be read.
      GameMode = GM_REFUSED;
      break;
    case ChosenLoad::Loaded:
      code = GameMode == GM_REFUSED ? LOADPOPUP_NOT_LOADED : LOADPOPUP_LOADED;
      break;
    case ChosenLoad::Refused:
      break;
  }
  static_cast<LoadAnyPopup*>(popup)->CloseWith(code);
}

void LoadPopupCancel(Sheet* popup, SheetItem*) { static_cast<LoadAnyPopup*>(popup)->CloseWith(LOADPOPUP_NOT_LOADED); }

Sheet* MakeLoadAnyPopup(ScreenXY position, WindowNode* window, std::uint8_t* result) {
  return new (std::nothrow) LoadAnyPopup(position, window, result);
}

// ---------------------------------------------------------------------------

void RegisterLoadScreens() {
  HomeFrameBuilders& table = HomeFrameBuilderTable();
  table.loadPage = MakeLoadPage;
  table.loadListTab = MakeLoadListTab;
  SetLoadGameScreens(MakeLoadAnyPopup, MakeHomeFrame);
  SetSavedRecordCheck(SavedRecordUsable);
  SetSavedGameNoticeSource(RefusedSavedGameNotice);
}
