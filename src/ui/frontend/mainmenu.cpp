/*
 * Builds the main menu sheet and carries out its buttons. The screens behind most buttons come in
 * through the setters as function pointers kept for the whole program, and a button checks its
 * pointer before using it. MakeMainMenu turns the kButtons table into a column of items on a new
 * sheet. The load pop-up and the preferences dialog are attached as children and get the address
 * of the menu's state byte; when the load pop-up closes, LoadPopupClosed reads that byte to choose
 * between the loaded game's screen and a fresh menu.
 */
#include "ui/frontend/mainmenu.h"

#include <algorithm>
#include <new>

#include "general/gamestate.h"
#include "general/settings.h"
#include "general/settingsfile.h"
#include "general/settingsquit.h"
#include "graphics/wrapper.h"
#include "hardware/miles.h"
#include "hardware/screenrec.h"
#include "text/textrefs.h"
#include "ui/forms/uitools.h"

namespace {

void (*minimiseRequest)() = nullptr;
SheetBuilder scrambleBuilder = nullptr;
LoadPopupBuilder loadPopupBuilder = nullptr;
PreferencesBuilder preferencesBuilder = nullptr;
SheetBuilder loadedBuilder = nullptr;
SheetBuilder campaignBuilder = nullptr;
SheetBuilder creditsBuilder = nullptr;
SheetBuilder missionFilesBuilder = nullptr;
ItemCallback multiplayerAction = nullptr;

constexpr std::int16_t kButtonX = 6800, kButtonW = 12000, kButtonH = 1440, kFirstY = 400;

// Buttons draw only while the menu has the input, so nothing goes over a pop-up.
void PrintButton(Sheet* sheet, SheetItem* item, FileNum font) {
  if (Launch.current != sheet || sheet->window == nullptr) return;
  const FormsHooks& hooks = CurrentFormsHooks();
  // The plain and the focus look print the same text in different fonts over one box, so the
  // background is put back first; otherwise parts of the earlier letters could stay visible.
  RestoreItemBackground(sheet, item);
  if (hooks.printText != nullptr)
    hooks.printText(*sheet->window, item->x, item->y, item->width, item->height, MAINMENU_PRINT,
                    static_cast<TextButton*>(item)->text, font, 0);
}
// Every print names its font, so no font needs selecting back afterwards.
void DrawButton(Sheet* sheet, SheetItem* item) { PrintButton(sheet, item, MAINMENU_FONT_BUTTON); }
void DrawFocusButton(Sheet* sheet, SheetItem* item) { PrintButton(sheet, item, MAINMENU_FONT_FOCUS); }

// The buttons' second action: none.
void NotYet(Sheet*, SheetItem*) {}
void Preferences(Sheet* sheet, SheetItem*) {
  auto* menu = static_cast<MainMenuSheet*>(sheet);
  menu->state = MAINMENU_PREFERENCES_STATE;
  if (preferencesBuilder == nullptr || menu->child != nullptr) return;
  Sheet* dialog = preferencesBuilder(ScreenXY{0, 0}, menu->window, &menu->state);
  // A dialog that ChildSheet turns down has no parent to own it, so it is deleted here. The load
  // pop-up and the saved-game notice follow the same rule.
  if (dialog != nullptr && !ChildSheet(menu, dialog)) delete dialog;
}
void Scramble(Sheet* sheet, SheetItem*) {
  if (scrambleBuilder != nullptr) LaunchSheet(sheet, scrambleBuilder);
}
void Campaign(Sheet* sheet, SheetItem*) {
  if (campaignBuilder != nullptr) LaunchSheet(sheet, campaignBuilder);
}
void Credits(Sheet* sheet, SheetItem*) {
  if (creditsBuilder != nullptr) LaunchSheet(sheet, creditsBuilder);
}
void MissionFiles(Sheet* sheet, SheetItem*) {
  if (missionFilesBuilder != nullptr) LaunchSheet(sheet, missionFilesBuilder);
}
// The pop-up reports through the state byte; anything but a load it
// accepted (a cancel, a refused file) comes back as 5.
void LoadGame(Sheet* sheet, SheetItem*) {
  auto* menu = static_cast<MainMenuSheet*>(sheet);
  // Only one child at a time: a second press while a pop-up is open must not reset the state byte
  // that the open one reports through.
  if (loadPopupBuilder == nullptr || menu->child != nullptr || menu->loadPopup != nullptr) return;
  // Set before the builder runs, because the builder gets the byte's address. A pop-up that closes
  // without writing a code thus leaves 5, which counts as not loaded.
  menu->state = 5;
  Sheet* popup = loadPopupBuilder(MAINMENU_LOADPOPUP_AT, menu->window, &menu->state);
  if (popup == nullptr) return;
  if (!ChildSheet(menu, popup)) {
    delete popup;
    return;
  }
  // Recorded only after the attach has worked, so a failed build leaves no handler waiting for a
  // pop-up that does not exist.
  menu->loadPopup = popup;
  menu->childClosed = LoadPopupClosed;
}
void HeadToHead(Sheet* sheet, SheetItem* item) {
  if (multiplayerAction != nullptr) multiplayerAction(sheet, item);
}
void Quit(Sheet* sheet, SheetItem*) { SaveSettingsAndQuit(sheet); }
void Minimise(Sheet*, SheetItem*) {
  if (minimiseRequest != nullptr) minimiseRequest();
}

struct ButtonRow {
  UITextRef text;
  ItemCallback activate;
};
// The order here is the order on the screen, from the top: row i stands at y = 400 + i * 1440, so
// row 7 is at 10480. kFocusButton and kQuitButton are indexes into this table and must follow when
// a row is added, removed or moved.
const ButtonRow kButtons[] = {
    {TEXT_PREFERENCES, Preferences},     {TEXT_SCRAMBLE, Scramble}, {TEXT_CAMPAIGN, Campaign},
    {TEXT_LOADGAME, LoadGame},           {TEXT_H2H, HeadToHead},    {TEXT_CREDITS, Credits},
    {TEXT_CUSTOMMISSIONS, MissionFiles}, {TEXT_QUIT, Quit},         {TEXT_MINIMISE, Minimise},
};
constexpr int kFocusButton = 1;  // TEXT_SCRAMBLE
constexpr int kQuitButton = 7;

// The notice for a saved game the load refused: the saved-game screens, above this one, name
// the file; without them the general text.
UITextRef (*savedGameNotice)() = nullptr;

}  // namespace

void SetMinimiseRequest(void (*request)()) { minimiseRequest = request; }
void SetScrambleBuilder(SheetBuilder builder) { scrambleBuilder = builder; }
void SetPreferencesBuilder(PreferencesBuilder builder) { preferencesBuilder = builder; }
void SetCampaignBuilder(SheetBuilder builder) { campaignBuilder = builder; }
void SetCreditsBuilder(SheetBuilder builder) { creditsBuilder = builder; }
void SetMissionFilesBuilder(SheetBuilder builder) { missionFilesBuilder = builder; }
void SetMultiplayerAction(ItemCallback action) { multiplayerAction = action; }
void SetLoadGameScreens(LoadPopupBuilder popup, SheetBuilder loaded) {
  loadPopupBuilder = popup;
  loadedBuilder = loaded;
}

// Closings of other children are ignored by comparing with loadPopup. The pointer and the handler
// are cleared before the launch, so a repeated call finds nothing to act on. Code 7 without a
// registered loaded screen also ends in a fresh menu.
void LoadPopupClosed(Sheet* sheet, Sheet* closing) {
  auto* menu = static_cast<MainMenuSheet*>(sheet);
  if (closing == nullptr || closing != menu->loadPopup) return;
  menu->loadPopup = nullptr;
  menu->childClosed = nullptr;
  const bool loaded = menu->state == MAINMENU_GAME_LOADED && loadedBuilder != nullptr;
  LaunchSheet(menu, loaded ? loadedBuilder : MakeMainMenu);
}

// The item's x and y count pixels while its width and height are logical units, so only the
// position is multiplied. In a window 800 pixels wide with 32 units to the pixel, x = 640 becomes
// 20480, the right edge is 25600, and the width of 25600 is cut to 5120.
void BlankOuterArea(Sheet* sheet, SheetItem* item) {
  WindowNode* w = sheet->window;
  if (w == nullptr || w->unitsX <= 0 || w->unitsY <= 0) return;
  if (w->unitsX == 40 && w->unitsY == 40) return;  // 640 x 480: nothing outside
  const std::int32_t x = static_cast<std::int32_t>(item->x) * w->unitsX;
  const std::int32_t y = static_cast<std::int32_t>(item->y) * w->unitsY;
  const std::int32_t right = static_cast<std::int32_t>(w->width) * w->unitsX;
  const std::int32_t bottom = static_cast<std::int32_t>(w->height) * w->unitsY;
  const std::int32_t width = std::min<std::int32_t>(item->width, right - x);
  const std::int32_t height = std::min<std::int32_t>(item->height, bottom - y);
  if (width <= 0 || height <= 0) return;
  const FormsHooks& hooks = CurrentFormsHooks();
  if (hooks.fillRect != nullptr) hooks.fillRect(*w, x, y, width, height, 0);
}

void SetSavedGameNoticeSource(UITextRef (*source)()) { savedGameNotice = source; }

Sheet* MakeMainMenu() {
  auto* menu = new (std::nothrow) MainMenuSheet;
  if (menu == nullptr) return nullptr;
  menu->background = MAINMENU_PICTURE;
  if (menu->window == nullptr && Screen != nullptr) menu->window = Screen;
  Sound.ReleaseSequences(-1);
  // Only event 1 activates the focus button here.
  CopyEventTable(menu, 0);
  SetEventHandler(menu, HOTKEY_SPACEBAR, nullptr, 0);

  // Two items cover what lies outside the 640 x 480 picture: the first starts at pixel column 640,
  // the second at pixel row 480. BlankOuterArea cuts their full-screen size to the window.
  for (std::int16_t bx : {std::int16_t{640}, std::int16_t{0}}) {
    auto* blank = new SheetItem(bx, bx == 0 ? 480 : 0, 25600, 19200);
    blank->draw = BlankOuterArea;
    AddSheetItem(menu, PLACE_DRAWN, blank);
  }
  TextButton* added[std::size(kButtons)] = {};
  for (int i = 0; i < static_cast<int>(std::size(kButtons)); ++i) {
    auto* b = new TextButton;
    b->x = kButtonX, b->y = static_cast<std::int16_t>(kFirstY + i * kButtonH);
    b->width = kButtonW, b->height = kButtonH;
    b->text = kButtons[i].text;
    b->draw = DrawButton;
    b->drawSelected = DrawFocusButton;
    b->activate = kButtons[i].activate;
    b->altAction = NotYet;
    // Only the two-bit vertical placement field is replaced: it is cleared first and then set to
    // 2, so the item's other flags survive.
    if (i == kQuitButton)  // the pointer lands at the middle of its right edge
      b->flags = static_cast<std::uint16_t>((b->flags & ~(3u << ITEM_VPLACE_SHIFT)) | (2u << ITEM_VPLACE_SHIFT));
    added[i] = b;
    AddSheetItem(menu, PLACE_DRAWN | PLACE_FOCUSABLE, b);
  }
  // No button is added with PLACE_FOCUS, so the starting focus is set here, once the table's items
  // exist.
  menu->focus = added[kFocusButton];
  if (menu->window != nullptr) SetRemapBase(*menu->window, 224);

  // The mode is set back to 0 before the notice is built, so the notice appears once and not again
  // each time the menu is rebuilt. A notice that cannot be built or attached does not keep the
  // menu from being returned.
  if (GameMode == 11) {
    GameMode = 0;
    if (Sheet* notice =
            MakeNoticeSheet(menu->window, savedGameNotice != nullptr ? savedGameNotice() : TEXT_SAVEGAMEERROR)) {
      if (!ChildSheet(menu, notice)) delete notice;
    }
  }
  return menu;
}

Sheet* StartMainMenu() {
  LoadSettings();
  Sound.SetVolumes(Settings.sampleVolume, Settings.musicVolume, Settings.engineVolume, Settings.movieVolume, false);
  return MakeMainMenu();
}
