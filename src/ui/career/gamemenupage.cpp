// The game menu of the home frame: the ways out of the running career or
// campaign (load, new game, save the preferences and quit, back), and its
// tab of two texts.
#include <algorithm>
#include <new>

#include "general/gamestate.h"
#include "text/textrefs.h"
#include "ui/career/homeframe.h"
#include "ui/career/homepages.h"
#include "ui/career/hotspotpage.h"
#include "ui/career/uigen.h"

namespace {

constexpr std::uint16_t kFontTitle = 26120;
constexpr std::uint16_t kPrintLine = 0x8000;
constexpr std::uint16_t kPrintCentred = 0x8010;
constexpr int kTabMargin = 320;

bool FirstKind(int mode) { return mode == GM_CAREER0 || mode == GM_CAMPAIGN8; }

void DrawTitle(Sheet* tab, SheetItem* item) {
  SetModeColoursTab(tab);
  SetSheetColour(tab, 16);
  if (FirstKind(GameMode) || GameMode == GM_CAREER3) {
    SetSheetFont(tab, kFontTitle);
    SetSheetColour(tab, 4);
  }
  PrintItemTextRef(tab, item, kPrintCentred, static_cast<TabTextItem*>(item)->text);
}

void DrawExplanation(Sheet* tab, SheetItem* item) {
  if (GameMode == GM_CAREER3)
    SetModeColours(tab);
  else
    SetModeColoursTab(tab);
  PrintItemTextRef(tab, item, kPrintLine, static_cast<TabTextItem*>(item)->text);
}

}  // namespace

Sheet* GameMenuPage(ScreenXY position, WindowNode* window, std::uint8_t* state) {
  auto* page = new (std::nothrow) HotSpotPage(position, window, state, MissionRec.U16(MR_PICTURE_GAMEMENUPAGE));
  if (page == nullptr) return nullptr;
  AddHotSpot(page, true, 2920, 8760, 1440, 1280, FLOW_HOME, HOTSPOT_FOCUS);
  AddHotSpot(page, true, 760, 6200, 1160, 1360, FLOW_LOAD);
  AddHotSpot(page, true, 2680, 6200, 1840, 1400, FLOW_SAVE_PREFS_QUIT);
  AddHotSpot(page, true, 680, 8600, 1360, 1480, FLOW_NEW_MISSION);
  return page;
}

Sheet* GameMenuTab() {
  auto* tab = new (std::nothrow) Sheet;
  if (tab == nullptr) return nullptr;
  tab->parentClosed = CloseTabWithParent;
  tab->background = MissionRec.U16(MR_PICTURE_TAB);
  // The explanation's box is kept inside the tab's window, a margin short of
  // its right and lower edges: at the width and height of the whole tab area
  // from an inset corner, its lines ran past the window's edge and were cut.
  const std::int16_t* area = FirstKind(GameMode) ? HOME_TAB_AREA_08 : HOME_TAB_AREA;
  const auto inside = [&](int x, int y, int w, int h, TextRef text, ItemCallback draw) {
    AddTabText(tab, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
               static_cast<std::int16_t>(std::min(w, area[2] - x - kTabMargin)),
               static_cast<std::int16_t>(std::min(h, area[3] - y - kTabMargin)), text, draw);
  };
  if (FirstKind(GameMode)) {
    AddTabText(tab, 0, 120, 13560, 2400, TEXT_QUITOPTIONS, DrawTitle);
    inside(320, 2400, 13560, 12440, TEXT_QUITCAMPAIGN, DrawExplanation);
  } else {
    AddTabText(tab, 3640, 2800, 11440, 13760, TEXT_QUITOPTIONS, DrawTitle);
    inside(3400, 5440, 16480, 13760, TEXT_QUITCAMPAIGN, DrawExplanation);
  }
  return tab;
}
