// The squadron page, the squadron's hub (flight set-up, markings, devices,
// preferences, take-off and back), and the squadron tab, which lists the
// flights of the current mission with the names of their pilots.
#include <algorithm>
#include <new>

#include "general/gamestate.h"
#include "graphics/textlayout.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/careerpages.h"
#include "ui/career/homeframe.h"
#include "ui/career/homepages.h"
#include "ui/career/hotspotpage.h"
#include "ui/career/uigen.h"

namespace {

constexpr std::uint16_t kFontTitle = 26120;
constexpr std::uint16_t kFontText = 26126;
constexpr std::uint16_t kFontPilot = 26119;
constexpr std::uint16_t kFontPlain = 26114;
constexpr std::uint8_t kColourTitle = 4;
constexpr std::uint8_t kColourText = 40;

constexpr std::uint16_t kPrintTitle = 0x8010;
constexpr std::uint16_t kPrintHeader = 0x8060;
constexpr std::uint16_t kPrintPilot = 0x8044;
constexpr TextRef kFirstBuiltText = 0xC100;

constexpr int kFlights = 3;
constexpr std::int16_t kHeaderHeight = 720;
constexpr std::int16_t kPilotWidth = 8000;
constexpr std::int32_t kScreenHeight = 19200;

// The tab's layout: game modes 0 and 8, and the others.
struct SquadronLayout {
  std::int16_t title[4];
  std::int16_t firstLine, headerWidth, pilotX;
};
constexpr SquadronLayout kLayout08{{0, 0, 13560, 12440}, 1680, 6240, 6560};
constexpr SquadronLayout kLayout{{3640, 2960, 11440, 13760}, 4800, 7200, 7520};

bool Mode08() { return GameMode == GM_CAREER0 || GameMode == GM_CAMPAIGN8; }
bool StaffelMode() { return Mode08() || GameMode == GM_CAREER3; }

void DrawSquadronTitle(Sheet* tab, SheetItem* item) {
  if (StaffelMode()) {
    SetSheetFont(tab, kFontTitle);
    SetSheetColour(tab, kColourTitle);
  } else {
    SetSheetFont(tab, kFontText);
    SetSheetColour(tab, kColourText);
  }
  PrintItemTextRef(tab, item, kPrintTitle, static_cast<TabTextItem*>(item)->text);
}

}  // namespace

int SquadronRosterSlot(std::int32_t value) { return std::clamp<std::int32_t>(value, 0, ROSTER_PILOTS - 1); }

void DrawFlightHeader(Sheet* tab, SheetItem* item) {
  if (tab->window == nullptr) return;
  if (GameMode == GM_CAREER3)
    SetModeColours(tab);
  else
    SetModeColoursTab(tab);
  const TextRef list = StaffelMode() ? LIST_STAFFEL : LIST_FLIGHT;
  PrintItemTextRef(tab, item, kPrintHeader,
                   TextListText(TEXTSYSTEM, list, static_cast<SquadronListItem*>(item)->value));
}

void DrawPilotLine(Sheet* tab, SheetItem* item) {
  if (tab->window == nullptr) return;
  SetSheetFont(tab, kFontPilot);
  SetSheetColour(tab, kColourText);
  const int slot = SquadronRosterSlot(static_cast<SquadronListItem*>(item)->value);
  const TextRef name = MissionRec.U16(MR_ROSTER + PILOTRECORD_SIZE * slot + PR_NAME);
  LogicalPoint result{};
  const LogicalPoint at{item->x, item->y}, size{item->width, item->height};
  // A text of the pages is copied out; a name the player typed or a campaign
  // gave is a permanent built string, printed as it stands.
  if (name < kFirstBuiltText)
    PrintText(result, *tab->window, at, size, kPrintPilot, Snip0Text(TEXTSYSTEM, name));
  else
    PrintBuiltText(result, *tab->window, at, size, kPrintPilot, name);
  SetSheetFont(tab, kFontPlain);
}

Sheet* SquadronPage(ScreenXY position, WindowNode* window, std::uint8_t* state) {
  auto* page = new (std::nothrow) HotSpotPage(position, window, state, MissionRec.U16(MR_PICTURE_SQUADRONPAGE));
  if (page == nullptr) return nullptr;
  const bool markings =
      MissionRec.U8(MR_CAREERPROGRESS) >= 3 && !(GameMode == GM_CAREER1 && MissionRec.I16(MR_MISSIONCATEGORY) == 4);
  // Take-off and back both take the focus; back, the later, keeps it.
  AddHotSpot(page, true, 560, 400, 3720, 3640, FLOW_TAKEOFF, HOTSPOT_FOCUS);
  AddHotSpot(page, markings, 480, 6520, 1320, 1600, FLOW_MARKINGS);
  AddHotSpot(page, true, 2840, 6440, 1480, 1760, FLOW_FLIGHT_SETUP);
  AddHotSpot(page, true, 2960, 4720, 1240, 1240, FLOW_DEVICES);
  AddHotSpot(page, true, 520, 4600, 1160, 1360, FLOW_PREFERENCES);
  AddHotSpot(page, true, 3520, 9120, 960, 1440, FLOW_HOME, HOTSPOT_FOCUS);
  return page;
}

Sheet* SquadronTab() {
  auto* tab = new (std::nothrow) Sheet;
  if (tab == nullptr) return nullptr;
  tab->parentClosed = CloseTabWithParent;
  tab->background = MissionRec.U16(MR_PICTURE_TAB);
  const SquadronLayout& l = Mode08() ? kLayout08 : kLayout;
  AddTabText(tab, l.title[0], l.title[1], l.title[2], l.title[3], TEXT_FLIGHTDETAILS, DrawSquadronTitle);

  const int stride = MissionRec.I16(MR_FLIGHTSTRIDE);
  std::int32_t y = l.firstLine;
  for (int f = 0; f < kFlights && y < kScreenHeight; ++f) {
    // A flight never holds more pilots than the roster (a saved game's count may say more).
    const int n = std::min<int>(MissionRec.I16(MR_FLIGHTSIZES + 2 * f), ROSTER_PILOTS);
    if (n <= 0) continue;
    auto* header = SheetItemInit(new SquadronListItem, 0, static_cast<std::int16_t>(y), l.headerWidth, kHeaderHeight);
    header->value = f;
    header->draw = DrawFlightHeader;
    AddSheetItem(tab, PLACE_DRAWN, header);
    // Lines that would start below the screen are left out (their places
    // would not fit an item's rectangle).
    for (int j = 0; j < n && y < kScreenHeight; ++j) {
      auto* line = SheetItemInit(new SquadronListItem, l.pilotX, static_cast<std::int16_t>(y), kPilotWidth,
                                 static_cast<std::int16_t>(SQUADRON_PILOT_HEIGHT));
      line->value = f * stride + j;
      line->draw = DrawPilotLine;
      AddSheetItem(tab, PLACE_DRAWN, line);
      y += SQUADRON_PILOT_HEIGHT;
    }
    y += SQUADRON_FLIGHT_GAP;
  }
  return tab;
}
