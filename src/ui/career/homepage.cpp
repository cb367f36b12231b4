// The home page of the home frame (its hot-spots by game mode and the two
// steps of the first career's mission choice) and the mission tab.
#include <new>

#include "bfields/bfreader.h"
#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "general/settings.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/homeframe.h"
#include "ui/career/homepages.h"
#include "ui/career/hotspotpage.h"
#include "ui/career/uigen.h"

namespace {

// The mission entry's picture that marks an entry without mission-choice steps.
constexpr std::uint16_t kPictureWithoutChoice = 25937;
// The first career has three mission choices a position; the campaign-area
// lists have one name for each.
constexpr int kChoices = MISSION_VARIANTS;
// The record's wind speed (decimetres per second); the word at +43 is the weather.
constexpr int kWindSpeed = MR_WIND2;
// Below this wind speed the tab says there is hardly any wind.
constexpr int kLeastWind = 22;

constexpr std::uint16_t kFontTitle = 26120;
constexpr std::uint16_t kFontPage = 26114;
constexpr std::uint16_t kFontText = 26117;
constexpr std::uint16_t kFontTab = 26126;

constexpr std::uint16_t kPrintLine = 0x8000;
constexpr std::uint16_t kPrintCentred = 0x8010;
constexpr std::uint16_t kPrintDate = 0x8020;

bool FirstKind(int mode) { return mode == GM_CAREER0 || mode == GM_CAMPAIGN8; }
bool Campaign(int mode) { return mode == GM_CAMPAIGN8 || mode == GM_CAMPAIGN9; }

const MissionEntry* CurrentEntry() { return MissionEntryOf(MissionRec.U32(MR_ENTRY)); }

// ---------------------------------------------------------------------------
// The home page.

struct Spot {
  std::int16_t x, y, w, h;
};
constexpr Spot kCorner{0, 0, 400, 400};
constexpr Spot kTakeOff{560, 400, 3720, 3640};
constexpr Spot kPrevious{400, 4600, 720, 1440};
constexpr Spot kNext{1520, 4600, 720, 1440};
constexpr Spot kCategories{600, 4440, 1440, 1840};
constexpr Spot kSquadron{2920, 4560, 1480, 1920};
constexpr Spot kSave{360, 6680, 2200, 1720};
constexpr Spot kSaveLow{360, 4440, 2200, 1720};  // game modes 2, 3 and 9
constexpr Spot kNews{3280, 7040, 840, 1200};
constexpr Spot kMap{600, 8800, 1600, 1640};
constexpr Spot kMapHigh{600, 6680, 1600, 1640};  // game modes 2 and 9
constexpr Spot kMapTall{600, 6680, 1600, 2000};  // game mode 3
constexpr Spot kGameMenu{3000, 9120, 1440, 1280};

void Add(HotSpotPage* page, bool active, const Spot& s, std::uint8_t flow, int options = 0,
         ItemCallback activate = nullptr) {
  AddHotSpot(page, active, s.x, s.y, s.w, s.h, flow, options | HOTSPOT_DARK_UNLESS_CURRENT, activate);
}

// One step of the first career's mission choice (game mode 0 only): the choice wraps within its
// three values (a saved game's value outside them comes back inside), the
// entry of that row of the first career's table is set up with the variant
// the selector names, and the mission tab is built again.
void StepChoice(Sheet* sheet, int step) {
  if (GameMode != GM_CAREER0) return;
  int choice = MissionRec.I16(MR_MISSIONCHOICE) + step;
  if (choice < 0 || choice >= kChoices) choice = step < 0 ? kChoices - 1 : 0;
  MissionRec.Set16(MR_MISSIONCHOICE, static_cast<std::uint32_t>(choice));
  // The career position comes from the record: kept within the table's rows.
  int position = MissionRec.I16(MR_CAREERPOSITION);
  const int rows = MISSIONTABLE0_SIZE / kChoices;
  if (position < 0) position = 0;
  if (position >= rows) position = rows - 1;
  const MissionEntry* entry = MissionEntryFor(GM_CAREER0, position, choice);
  if (entry != nullptr) {
    SetupMission(MissionRec, *entry);
    TakeVariantBySelector(MissionRec);
  }
  static_cast<HotSpotPage*>(sheet)->Store(FLOW_HOME);
}
void PreviousChoice(Sheet* sheet, SheetItem*) { StepChoice(sheet, -1); }
void NextChoice(Sheet* sheet, SheetItem*) { StepChoice(sheet, +1); }

bool NewsAvailable() {
  std::uint8_t scratch = 0;
  return NextNewsItem(&scratch);
}

// ---------------------------------------------------------------------------
// The mission tab.

struct MissionTabSheet : Sheet {
  std::int16_t choice = 0;  // the mission choice when the tab was built
};

struct Box {
  std::int16_t x, y, w, h;
};
struct TabLayout {
  Box title, date, time, wind, weather, text;
};
constexpr TabLayout kLayoutFirstKind{{0, 120, 13560, 2400},   {240, 3440, 13040, 800}, {240, 2800, 13040, 800},
                                     {240, 3440, 12160, 800}, {240, 2800, 12160, 800}, {0, 0, 13560, 12440}};
// The other kinds' tab shows through the frame's tab area (HOME_TAB_AREA,
// from y 5440 to 16800), so every line lies inside it: the title over the
// mission text, and under the text the row of the weather and the time, then
// the row of the wind and the date, which run to the area's right edge less
// the margin. The wind keeps the row's left part, clear of the longest date,
// and a long wind text goes on in a second line under it.
constexpr TabLayout kLayoutOther{{3640, 5560, 11440, 1600},  {3760, 14960, 15760, 800}, {3760, 14160, 15760, 800},
                                 {3760, 14960, 10400, 1600}, {3760, 14160, 15760, 800}, {3400, 5440, 16480, 13760}};
constexpr Box kTextBoxFirstKind{320, 4400, 12880, 8040};
constexpr Box kTextBoxOther{3760, 6400, 12000, 7360};

// The style of the date, time, wind and weather lines.
void LineStyle(Sheet* tab) {
  if (GameMode == GM_CAREER3)
    SetModeColours(tab);
  else
    SetModeColoursTab(tab);
}

void DrawDateLine(Sheet* tab, SheetItem* item) {
  LineStyle(tab);
  DrawMissionDate(tab, item);
}

void DrawTimeLine(Sheet* tab, SheetItem* item) {
  LineStyle(tab);
  DrawMissionTime(tab, item);
}

void DrawWeatherLine(Sheet* tab, SheetItem* item) {
  LineStyle(tab);
  const TextRef weather = TextListText(TEXTSYSTEM, LIST_WEATHER, MissionRec.I16(MR_WEATHER));
  PrintItemTextRef(tab, item, kPrintLine, SnipN1(TEXTSYSTEM, TEXT_WEATHER, weather));
}

void DrawWindLine(Sheet* tab, SheetItem* item) {
  LineStyle(tab);
  const std::int32_t speed = MissionRec.I16(kWindSpeed);
  if (speed < kLeastWind) {
    PrintItemTextRef(tab, item, kPrintLine, TEXT_WIND2);
    return;
  }
  // A divisor of 0 or below shows the speed as it is stored.
  const std::int32_t divisor = static_cast<std::int16_t>(SpeedDivisor(Settings));
  const std::int32_t shown = divisor > 0 ? speed * 100 / divisor : speed;
  const TextRef number = NumberText(TEXTSYSTEM, shown, 2, 0);
  const TextRef point = TextListText(TEXTSYSTEM, LIST_WIND, MissionRec.U16(MR_WINDHEADING) >> 13);
  PrintItemTextRef(tab, item, kPrintLine, SnipN2(TEXTSYSTEM, TEXT_WIND, number, point));
}

TextRef CampaignAreaList(int mode) {
  switch (mode) {
    case GM_CAREER0:
      return LIST_CRCCAMPAREA;
    case GM_CAREER1:
      return LIST_HATCAMPAREA;
    case GM_CAREER2:
      return LIST_SOCAMPAREA;
    case GM_CAREER3:
      return LIST_TANKCAMPAREA;
    default:
      return 0;
  }
}

void DrawTitleLine(Sheet* sheet, SheetItem* item) {
  auto* tab = static_cast<MissionTabSheet*>(sheet);
  SetModeColoursTab(tab);
  SetSheetColour(tab, 16);
  if (GameMode == GM_CAREER0) {
    SetSheetFont(tab, kFontTitle);
    SetSheetColour(tab, 4);
  } else if (GameMode == GM_CAREER3) {
    SetSheetColour(tab, 4);
    SetSheetFont(tab, kFontPage);
  }
  if (const TextRef list = CampaignAreaList(GameMode); list != 0) {
    // The choice comes from the record: kept within the list.
    int choice = tab->choice;
    if (choice < 0) choice = 0;
    if (choice >= kChoices) choice = kChoices - 1;
    PrintItemTextRef(tab, item, kPrintCentred, TextListText(TEXTSYSTEM, list, choice));
  } else if (Campaign(GameMode)) {
    if (BFPreview.title[0] != '\0')
      PrintOutsideText(tab, item->x, item->y, item->width, item->height, kPrintCentred, BFPreview.title,
                       sizeof BFPreview.title);
    else
      PrintItemTextRef(tab, item, kPrintCentred, MissionRec.I16(MR_MAPWORD) == 1 ? TEXT_SOMME : TEXT_VERDUN);
  }
}

void DrawMissionText(Sheet* tab, SheetItem*) {
  SetSheetFont(tab, kFontTab);
  SetSheetColourRange(tab, 32, 16);
  const MissionEntry* entry = CurrentEntry();
  const int mode = GameMode;
  const Box& box = FirstKind(mode) ? kTextBoxFirstKind : kTextBoxOther;
  if (FirstKind(mode)) {
    SetSheetColourRange(tab, 0, 16);
    SetSheetFont(tab, kFontText);
  } else if (mode == GM_CAREER3) {
    SetSheetColour(tab, 0);
    SetSheetFont(tab, kFontPage);
  }
  if (Campaign(mode)) {
    PrintOutsideText(tab, box.x, box.y, box.w, box.h, kPrintLine, BFPreview.comment, sizeof BFPreview.comment);
    return;
  }
  if (mode > GM_CAREER3 || entry == nullptr) return;
  TextRef text = entry->text;
  if (mode == GM_CAREER3 && text == TEXT_PROCEEDMAP && PageLeftFlag == 1) text = TEXT_AIRCRAFTREADY;
  PrintTabTextRef(tab, box.x, box.y, box.w, box.h, kPrintLine, VariableText(TEXTSYSTEM, text));
}

void AddLine(Sheet* tab, const Box& b, ItemCallback draw) {
  AddSheetItem(tab, PLACE_DRAWN, SetItemDraw(SheetItemInit(new SheetItem, b.x, b.y, b.w, b.h), draw));
}

}  // namespace

Sheet* HomePage(ScreenXY position, WindowNode* window, std::uint8_t* state) {
  auto* page = new (std::nothrow) HotSpotPage(position, window, state, MissionRec.U16(MR_PICTURE_HOMEPAGE));
  if (page == nullptr) return nullptr;
  const int mode = GameMode;
  const bool news = NewsAvailable();
  if (FirstKind(mode)) {
    // The steps walk the first career's table: a campaign's one mission has
    // no choices, whatever its entry's picture.
    const MissionEntry* entry = CurrentEntry();
    const bool choice = mode == GM_CAREER0 && entry != nullptr && entry->picture != kPictureWithoutChoice;
    Add(page, true, kCorner, FLOW_INTERLUDE);
    Add(page, true, kTakeOff, FLOW_TAKEOFF, HOTSPOT_FOCUS);
    Add(page, choice, kPrevious, FLOW_HOME, 0, PreviousChoice);
    Add(page, choice, kNext, FLOW_HOME, 0, NextChoice);
    Add(page, true, kSquadron, FLOW_SQUADRON);
    Add(page, true, kSave, FLOW_SAVE);
    Add(page, news, kNews, FLOW_NEWS);
    Add(page, true, kMap, FLOW_MAP);
    Add(page, true, kGameMenu, FLOW_GAME_MENU);
  } else if (mode == GM_CAREER1) {
    // The progress byte is compared signed.
    const bool categories = static_cast<std::int8_t>(MissionRec.U8(MR_CAREERPROGRESS)) >= 1;
    Add(page, true, kCorner, FLOW_INTERLUDE);
    Add(page, true, kTakeOff, FLOW_TAKEOFF, HOTSPOT_FOCUS);
    Add(page, categories, kCategories, FLOW_MISSION_CATEGORY);
    Add(page, true, kSquadron, FLOW_SQUADRON);
    Add(page, true, kSave, FLOW_SAVE);
    Add(page, news, kNews, FLOW_NEWS);
    Add(page, true, kMap, FLOW_MAP);
    Add(page, true, kGameMenu, FLOW_GAME_MENU);
  } else if (mode == GM_CAREER2 || mode == GM_CAREER3 || mode == GM_CAMPAIGN9) {
    Add(page, true, kCorner, FLOW_INTERLUDE);
    Add(page, true, kTakeOff, FLOW_TAKEOFF, HOTSPOT_FOCUS);
    Add(page, true, kSaveLow, FLOW_SAVE);
    Add(page, true, kSquadron, FLOW_SQUADRON);
    Add(page, true, mode == GM_CAREER3 ? kMapTall : kMapHigh, FLOW_MAP);
    Add(page, news, kNews, FLOW_NEWS);
    Add(page, true, kGameMenu, FLOW_GAME_MENU);
  }
  return page;
}

Sheet* MissionTab() {
  auto* tab = new (std::nothrow) MissionTabSheet;
  if (tab == nullptr) return nullptr;
  tab->parentClosed = CloseTabWithParent;
  tab->choice = MissionRec.I16(MR_MISSIONCHOICE);
  const int mode = GameMode;
  if (FirstKind(mode)) {
    const MissionEntry* entry = CurrentEntry();
    // A campaign's mission (the file-flight entry) names no picture: the tab
    // then shows the kind's own, or none.
    const std::uint16_t own = MissionRec.U16(MR_PICTURE_TAB);
    if (entry != nullptr && entry->picture != 0)
      tab->background = entry->picture;
    else
      tab->background = own != 0 ? own : 0xFFFF;
  } else {
    tab->background = MissionRec.U16(MR_PICTURE_TAB);
  }
  const TabLayout& l = FirstKind(mode) ? kLayoutFirstKind : kLayoutOther;
  AddLine(tab, l.title, DrawTitleLine);
  AddLine(tab, l.date, DrawDateLine);
  AddLine(tab, l.time, DrawTimeLine);
  AddLine(tab, l.wind, DrawWindLine);
  AddLine(tab, l.weather, DrawWeatherLine);
  AddLine(tab, l.text, DrawMissionText);
  return tab;
}
