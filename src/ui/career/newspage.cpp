// The news page, which steps through the career's available news items and
// leads back to the home page, and the news tab, which prints the current one.
#include <algorithm>
#include <new>

#include "general/gamestate.h"
#include "general/missions.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/careerpages.h"
#include "ui/career/homeframe.h"
#include "ui/career/homepages.h"
#include "ui/career/hotspotpage.h"
#include "ui/career/uigen.h"

std::uint8_t CurrentNewsItem = 0;

namespace {

constexpr std::uint16_t kFontTitle = 26120;
constexpr std::uint16_t kFontPlain = 26114;
constexpr std::uint16_t kFontNotice = 26117;
constexpr std::uint16_t kFontText = 26126;
constexpr std::uint8_t kColourTitle = 4;
constexpr std::uint8_t kColourTabTitle = 16;
constexpr std::uint16_t kPrintTitle = 0x8010;

bool Mode08() { return GameMode == GM_CAREER0 || GameMode == GM_CAMPAIGN8; }

// The campaign area of the career kind, by the mission choice; the campaigns'
// battlefield by the map word.
TextRef NewsTitleText() {
  // The choice comes from the record: kept within the lists' three names.
  const int choice = std::clamp<int>(MissionRec.I16(MR_MISSIONCHOICE), 0, MISSION_VARIANTS - 1);
  switch (GameMode) {
    case GM_CAREER0:
      return TextListText(TEXTSYSTEM, LIST_CRCCAMPAREA, choice);
    case GM_CAREER1:
      return TextListText(TEXTSYSTEM, LIST_HATCAMPAREA, choice);
    case GM_CAREER2:
      return TextListText(TEXTSYSTEM, LIST_SOCAMPAREA, choice);
    case GM_CAREER3:
      return TextListText(TEXTSYSTEM, LIST_TANKCAMPAREA, choice);
    case GM_CAMPAIGN8:
    case GM_CAMPAIGN9:
      return MissionRec.I16(MR_MAPWORD) == 1 ? TEXT_SOMME : TEXT_VERDUN;
    default:
      return 0;
  }
}

void DrawNewsTitle(Sheet* tab, SheetItem* item) {
  if (tab->window == nullptr) return;
  SetModeColoursTab(tab);
  SetSheetColour(tab, kColourTabTitle);
  if (GameMode == GM_CAREER0) {
    SetSheetFont(tab, kFontTitle);
    SetSheetColour(tab, kColourTitle);
  } else if (GameMode == GM_CAREER3) {
    SetSheetColour(tab, kColourTitle);
    SetSheetFont(tab, kFontPlain);
  }
  const TextRef title = NewsTitleText();
  if (title != 0) PrintItemTextRef(tab, item, kPrintTitle, title);
}

void DrawNewsText(Sheet* tab, SheetItem*) {
  if (tab->window == nullptr) return;
  const int item = static_cast<NewsTabSheet*>(tab)->newsItem;
  if (Mode08()) {
    SetSheetColourRange(tab, 0, 16);
    SetSheetFont(tab, kFontNotice);
    PrintNewsItem(tab, item, 320, 2000, 12880, 10440);
    return;
  }
  SetSheetFont(tab, kFontText);
  SetSheetColourRange(tab, 32, 16);
  if (GameMode == GM_CAREER3) {
    SetSheetColour(tab, 0);
    SetSheetFont(tab, kFontPlain);
  }
  PrintNewsItem(tab, item, 3760, 4400, 12000, 9360);
}

}  // namespace

void NextNewsHotSpot(Sheet* page, SheetItem*) {
  // Past the last item the first comes round again.
  if (!NextNewsItem(&CurrentNewsItem)) {
    CurrentNewsItem = 0;
    NextNewsItem(&CurrentNewsItem);
  }
  static_cast<HotSpotPage*>(page)->Store(FLOW_NEWS);
}

void PrevNewsHotSpot(Sheet* page, SheetItem*) {
  // Before the first item the last comes round again.
  if (!PrevNewsItem(&CurrentNewsItem)) {
    CurrentNewsItem = NEWS_NONE;
    PrevNewsItem(&CurrentNewsItem);
  }
  static_cast<HotSpotPage*>(page)->Store(FLOW_NEWS);
}

Sheet* NewsPage(ScreenXY position, WindowNode* window, std::uint8_t* state) {
  auto* page = new (std::nothrow) HotSpotPage(position, window, state, MissionRec.U16(MR_PICTURE_NEWSPAGE));
  if (page == nullptr) return nullptr;
  CurrentNewsItem = 0;
  NextNewsItem(&CurrentNewsItem);
  // Stepping needs at least two items.
  std::uint8_t scratch = 0;
  NextNewsItem(&scratch);
  const bool several = NextNewsItem(&scratch);
  // Where the other pages have their take-off hot-spot: always dark here.
  AddHotSpot(page, false, 440, 360, 4000, 3760, 0);
  AddHotSpot(page, true, 3520, 9120, 960, 1440, FLOW_HOME, HOTSPOT_FOCUS);
  AddHotSpot(page, several, 2640, 5480, 1400, 2240, FLOW_NEWS, 0, NextNewsHotSpot);
  AddHotSpot(page, several, 880, 5440, 1400, 2280, FLOW_NEWS, 0, PrevNewsHotSpot);
  return page;
}

Sheet* NewsTab() {
  auto* tab = new (std::nothrow) NewsTabSheet;
  if (tab == nullptr) return nullptr;
  tab->parentClosed = CloseTabWithParent;
  tab->background = MissionRec.U16(MR_PICTURE_TAB);
  tab->newsItem = CurrentNewsItem;
  const bool mode08 = Mode08();
  auto* title = mode08 ? SheetItemInit(new SheetItem, 0, 120, 13560, 2400)
                       : SheetItemInit(new SheetItem, 4000, 2960, 10800, 13760);
  title->draw = DrawNewsTitle;
  AddSheetItem(tab, PLACE_DRAWN, title);
  auto* text = mode08 ? SheetItemInit(new SheetItem, 0, 0, 13560, 12440)
                      : SheetItemInit(new SheetItem, 3400, 5440, 16480, 13760);
  text->draw = DrawNewsText;
  AddSheetItem(tab, PLACE_DRAWN, text);
  return tab;
}
