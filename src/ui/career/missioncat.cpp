// The mission category page of the second career, with its four categories
// unlocked by the career's progress, and the built-in mission tab, which
// lists the missions of the chosen category and sets one up when clicked.
#include <algorithm>
#include <new>

#include "general/gamestate.h"
#include "general/missionrec.h"
#include "general/missions.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/careerpages.h"
#include "ui/career/homeframe.h"
#include "ui/career/homepages.h"
#include "ui/career/hotspotpage.h"
#include "ui/career/uigen.h"

namespace {

constexpr std::uint16_t kCategoryPicture = 25933;
constexpr std::uint16_t kMissionListPicture = 25952;

constexpr std::uint16_t kFontText = 26126;
constexpr std::uint16_t kFontPlain = 26114;
constexpr std::uint8_t kColourText = 40;
constexpr std::uint8_t kColourSelected = 16;
constexpr std::uint16_t kPrintLine = 0x8010;
constexpr std::uint16_t kPrintParagraph = 0x8000;

// The text lists hold one label per row of their category.
constexpr int kLabelsPerList = 4;

// The second career's entries (the first of its mission table, then the
// others in the table's order), by the number of their mission text.
constexpr int kSecondCareerFirstEntry = 61;
constexpr const MissionEntry* Career1(int k) { return &MissionEntries[kSecondCareerFirstEntry + k]; }

// A category's label list for the mission choice, or 0 for a category without rows to label.
TextRef RowList(int category, bool firstChoice) {
  switch (category) {
    case 1:
      return firstChoice ? LIST_HATBALL_P1 : LIST_HATBALL_P2;
    case 2:
      return firstChoice ? LIST_HATPATROL_P1 : LIST_HATPATROL_P2;
    case 3:
      return LIST_HATESCORT;
    case 4:
      return LIST_HATROVE_P1;
    default:
      return 0;
  }
}

void DrawRow(Sheet* tab, SheetItem* item, std::uint8_t colour) {
  if (tab->window == nullptr) return;
  SetSheetColour(tab, colour);
  SetSheetFont(tab, kFontText);
  // The labels follow the rows: the record's words clamped as the table's are.
  const int choice = std::clamp<int>(MissionRec.I16(MR_MISSIONCHOICE), 0, BUILTIN_CHOICES - 1);
  const int category = std::clamp<int>(MissionRec.I16(MR_MISSIONCATEGORY), 0, BUILTIN_CATEGORIES - 1);
  const TextRef list = RowList(category, choice == 0);
  const std::int32_t row = static_cast<MissionRowItem*>(item)->row;
  if (list == 0 || row < 0 || row >= kLabelsPerList) return;
  PrintItemTextRef(tab, item, kPrintLine, TextListText(TEXTSYSTEM, list, row));
}

void DrawTabText(Sheet* tab, SheetItem* item) {
  SetSheetFont(tab, kFontText);
  SetSheetColour(tab, kColourText);
  PrintItemTextRef(tab, item, kPrintLine, static_cast<TabTextItem*>(item)->text);
}

void DrawDescription(Sheet* tab, SheetItem* item) {
  if (tab->window == nullptr) return;
  SetSheetFont(tab, kFontText);
  SetSheetColour(tab, kColourText);
  const TextRef text = static_cast<BuiltInMissionTabSheet*>(tab)->missionText;
  if (text != 0) PrintItemTextRef(tab, item, kPrintParagraph, VariableText(TEXTSYSTEM, text));
  SetSheetFont(tab, kFontPlain);
}

// A category hot-spot: the category chosen, then the page again with its list.
template <int K>
void ChooseCategory(Sheet* page, SheetItem*) {
  MissionRec.Set16(MR_MISSIONCATEGORY, K);
  static_cast<HotSpotPage*>(page)->StoreAndClose(FLOW_MISSION_LIST);
}

}  // namespace

// Every category holds four missions and two nulls; category 0, which the page
// cannot choose, is filled like the others. Escort and roving missions are the
// same for both choices (their labels are shared).
// clang-format off
const MissionEntry* const BuiltInMissionTable[BUILTIN_CHOICES][BUILTIN_CATEGORIES][BUILTIN_SLOTS] = {
    {
        {Career1(0), Career1(3), Career1(7), Career1(15), nullptr, nullptr},
        {Career1(11), Career1(4), Career1(6), Career1(16), nullptr, nullptr},   // balloons and ground targets
        {Career1(0), Career1(3), Career1(7), Career1(15), nullptr, nullptr},    // patrols
        {Career1(5), Career1(9), Career1(17), Career1(21), nullptr, nullptr},   // escorts
        {Career1(6), Career1(18), Career1(14), Career1(12), nullptr, nullptr},  // roving
    },
    {
        {Career1(8), Career1(19), Career1(20), Career1(2), nullptr, nullptr},
        {Career1(11), Career1(10), Career1(16), Career1(18), nullptr, nullptr},
        {Career1(8), Career1(19), Career1(20), Career1(2), nullptr, nullptr},
        {Career1(5), Career1(9), Career1(17), Career1(21), nullptr, nullptr},
        {Career1(6), Career1(18), Career1(14), Career1(12), nullptr, nullptr},
    },
};
// clang-format on

const MissionEntry* const* BuiltInMissionRows(int choice, int category) {
  return BuiltInMissionTable[std::clamp(choice, 0, BUILTIN_CHOICES - 1)]
                            [std::clamp(category, 0, BUILTIN_CATEGORIES - 1)];
}

void DrawMissionRow(Sheet* tab, SheetItem* row) { DrawRow(tab, row, kColourText); }
void DrawMissionRowSelected(Sheet* tab, SheetItem* row) { DrawRow(tab, row, kColourSelected); }

void PickMissionRow(Sheet* tab, SheetItem* item) {
  const std::int32_t row = static_cast<MissionRowItem*>(item)->row;
  if (row < 0 || row >= BUILTIN_SLOTS) return;
  const MissionEntry* entry =
      BuiltInMissionRows(MissionRec.I16(MR_MISSIONCHOICE), MissionRec.I16(MR_MISSIONCATEGORY))[row];
  if (entry == nullptr) return;
  static_cast<BuiltInMissionTabSheet*>(tab)->missionText = entry->text;
  // The chosen mission takes place on the career's current date.
  const std::uint32_t date = MissionRec.U32(MR_DATE);
  SetupMission(MissionRec, *entry);
  MissionRec.Set32(MR_DATE, date);
  // The variant belongs to the entry now set up: the one the selector names.
  TakeVariantBySelector(MissionRec);
  SheetItemMessage(tab, 4);
}

Sheet* MissionCategoryPage(ScreenXY position, WindowNode* window, std::uint8_t* state) {
  auto* page = new (std::nothrow) HotSpotPage(position, window, state, kCategoryPicture);
  if (page == nullptr) return nullptr;
  const int progress = static_cast<std::int8_t>(MissionRec.U8(MR_CAREERPROGRESS));
  // Back and take-off both take the focus; take-off, the later, keeps it.
  AddHotSpot(page, true, 3520, 9120, 1000, 1400, FLOW_HOME, HOTSPOT_FOCUS);
  AddHotSpot(page, true, 560, 400, 3720, 3640, FLOW_TAKEOFF, HOTSPOT_FOCUS);
  AddHotSpot(page, true, 200, 9240, 2440, 1240, FLOW_MISSION_CATEGORY);
  AddHotSpot(page, progress >= 2, 160, 6960, 2040, 2000, FLOW_MISSION_LIST, 0, ChooseCategory<2>);
  AddHotSpot(page, progress >= 4, 120, 4080, 2360, 2560, FLOW_MISSION_LIST, 0, ChooseCategory<4>);
  AddHotSpot(page, progress >= 1, 2640, 6800, 2080, 1920, FLOW_MISSION_LIST, 0, ChooseCategory<1>);
  AddHotSpot(page, progress >= 3, 2720, 4200, 1920, 2240, FLOW_MISSION_LIST, 0, ChooseCategory<3>);
  return page;
}

Sheet* BuiltInMissionTab() {
  auto* tab = new (std::nothrow) BuiltInMissionTabSheet;
  if (tab == nullptr) return nullptr;
  tab->parentClosed = CloseTabWithParent;
  tab->background = kMissionListPicture;
  const MissionEntry* current = MissionEntryOf(MissionRec.U32(MR_ENTRY));
  tab->missionText = current != nullptr ? current->text : 0;

  AddTabText(tab, MISSION_ROW_X, 2800, MISSION_ROW_WIDTH, 13760, TEXT_CHOOSEMISSION, DrawTabText);
  auto* description = SheetItemInit(new SheetItem, MISSION_ROW_X, 7760, MISSION_ROW_WIDTH, 6000);
  description->draw = DrawDescription;
  tab->description = AddSheetItem(tab, PLACE_DRAWN, description);
  AddTabText(tab, MISSION_ROW_X, 6400, MISSION_ROW_WIDTH, 760, TEXT_UNDERLINE, DrawTabText);
  AddTabText(tab, MISSION_ROW_X, 7040, MISSION_ROW_WIDTH, 6720, TEXT_CURRENTMISSION, DrawTabText);

  const MissionEntry* const* rows =
      BuiltInMissionRows(MissionRec.I16(MR_MISSIONCHOICE), MissionRec.I16(MR_MISSIONCATEGORY));
  for (int i = 0; i < BUILTIN_SLOTS && rows[i] != nullptr; ++i) {
    auto* row = SheetItemInit(new MissionRowItem, MISSION_ROW_X, static_cast<std::int16_t>(MISSION_ROW_Y + 720 * i),
                              MISSION_ROW_WIDTH, MISSION_ROW_HEIGHT);
    row->row = i;
    row->draw = DrawMissionRow;
    row->drawSelected = DrawMissionRowSelected;
    row->activate = PickMissionRow;
    AddSheetItem(tab, PLACE_DRAWN | PLACE_FOCUSABLE, row);
  }
  return tab;
}
