/*
 * Gives the frame's column pages their window and hot-spots, and its tabs their text printing. A
 * page is built first, then AddHotSpot fills it; an activated hot-spot by default writes its flow
 * state through the page's state pointer and closes the page. Text goes through PrintTabTextRef or
 * PrintOutsideText, which report to the one shared observer before they look for a window. Font
 * and colour are state of the sheet's window, so a draw callback sets them before it prints.
 */
#include "ui/career/hotspotpage.h"

#include <cstring>
#include <string>

#include "general/missions.h"
#include "graphics/draw2d.h"
#include "graphics/sprites.h"
#include "graphics/textlayout.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "ui/career/uigen.h"

namespace {
TabPrintObserver printObserver = nullptr;
}  // namespace

void SetTabPrintObserver(TabPrintObserver observer) { printObserver = observer; }

HotSpotPage::HotSpotPage(ScreenXY position, WindowNode* parent, std::uint8_t* stateByte, std::uint16_t picture)
    : state(stateByte) {
  x = position.x;
  y = position.y;
  width = HOTSPOT_PAGE_WIDTH;
  height = HOTSPOT_PAGE_HEIGHT;
  background = picture;
  // LogicalRect takes x, width, y, height in that order, not x, y, width, height.
  if (parent != nullptr) {
    // The page's own window over its rectangle, its origin at the corner.
    MakeCornerWindow(ownWindow, *parent, LogicalRect{x, width, y, height});
    hasOwnWindow = true;
    window = &ownWindow;
  } else {
    window = nullptr;
  }
}

HotSpotPage::~HotSpotPage() {
  // Only a window made by the constructor is freed; the pointer is then cleared because it refers
  // to a member that ends with the page.
  if (hasOwnWindow) FreeWindow(ownWindow);
  window = nullptr;
}

void HotSpotPage::Store(std::uint8_t value) {
  if (state != nullptr) *state = value;
}

void HotSpotPage::StoreAndClose(std::uint8_t flow) {
  // The state is written before the close, so it is already in place when the close code is
  // handled.
  Store(flow);
  CloseSheet(this, HOTSPOT_CLOSE_CODE);
}

void StoreFlowAndClose(Sheet* page, SheetItem* item) {
  // Both casts are unchecked: this activation fits only HotSpot items on a HotSpotPage.
  static_cast<HotSpotPage*>(page)->StoreAndClose(static_cast<HotSpot*>(item)->flow);
}

void DrawHotSpot(Sheet* page, SheetItem* item) { RestoreItemBackground(page, item); }

void DrawHotSpotDarkUnlessCurrent(Sheet* page, SheetItem* item) {
  if (Launch.current == page)
    RestoreItemBackground(page, item);
  else
    DrawItemDark(page, item);
}

HotSpot* AddHotSpot(HotSpotPage* page, bool active, std::int16_t x, std::int16_t y, std::int16_t width,
                    std::int16_t height, std::uint8_t flow, int options, ItemCallback activate) {
  auto* spot = SheetItemInit(new HotSpot, x, y, width, height);
  spot->flow = flow;
  spot->active = active;
  if (!active) {
    spot->draw = DrawItemDark;
    return AddSheetItem(page, PLACE_DRAWN, spot);
  }
  spot->draw = (options & HOTSPOT_DARK_UNLESS_CURRENT) != 0 ? DrawHotSpotDarkUnlessCurrent : DrawHotSpot;
  spot->drawSelected = DrawItemPlain;
  // A given callback replaces the default entirely, so the spot's flow has no effect unless that
  // callback uses it.
  spot->activate = activate != nullptr ? activate : StoreFlowAndClose;
  // Options are bits: 3 selects both the darkening draw callback and PLACE_FOCUS, while 2 leaves
  // the spot focusable but not the focus item.
  const int placement = PLACE_DRAWN | PLACE_FOCUSABLE | ((options & HOTSPOT_FOCUS) != 0 ? PLACE_FOCUS : 0);
  return AddSheetItem(page, placement, spot);
}

void CloseTabWithParent(Sheet* tab, Sheet*) { CloseSheet(tab, 0); }

TabTextItem* AddTabText(Sheet* tab, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                        TextRef text, ItemCallback draw) {
  auto* item = SheetItemInit(new TabTextItem, x, y, width, height);
  item->text = text;
  item->draw = draw;
  return AddSheetItem(tab, PLACE_DRAWN, item);
}

void PrintTabTextRef(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint16_t flags, TextRef text) {
  if (printObserver != nullptr) printObserver(sheet, x, y, width, height, flags, text, nullptr);
  if (sheet == nullptr || sheet->window == nullptr) {
    // Nothing will print the text here, so a temporary one has to be released or its storage would
    // stay taken.
    FreeTempString(TEXTSYSTEM, text);
    return;
  }
  LogicalPoint result{};
  PrintTextRef(result, *sheet->window, {x, y}, {width, height}, flags, text);
}

void PrintItemTextRef(Sheet* sheet, SheetItem* item, std::uint16_t flags, TextRef text) {
  PrintTabTextRef(sheet, item->x, item->y, item->width, item->height, flags, text);
}

void SetSheetFont(Sheet* sheet, std::uint16_t font) {
  if (sheet == nullptr || sheet->window == nullptr) return;
  std::int16_t advance = 0, top = 0, fontHeight = 0;
  SetFont(*sheet->window, font, &advance, &top, &fontHeight);
}

void SetSheetColour(Sheet* sheet, std::uint8_t colour) {
  if (sheet != nullptr && sheet->window != nullptr) SetColour(*sheet->window, colour);
}

void SetSheetColourRange(Sheet* sheet, std::uint8_t colour, int range) {
  if (sheet != nullptr && sheet->window != nullptr) SetColourRange(*sheet->window, colour, range);
}

void PrintOutsideText(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      std::uint16_t flags, const char* text, std::size_t size) {
  if (text == nullptr) return;
  // The copy guarantees a terminator: a 4-byte field holding ABCD with no NUL becomes a
  // 4-character string, and no byte past the field is read.
  const std::string bounded(text, strnlen(text, size));
  if (printObserver != nullptr) printObserver(sheet, x, y, width, height, flags, 0, bounded.c_str());
  if (sheet == nullptr || sheet->window == nullptr) return;
  LogicalPoint result{};
  JustifyTextInBox(result, *sheet->window, {x, y}, {width, height}, flags, bounded.c_str(), TextSource::Outside);
}

void TakeVariantBySelector(MissionRecord& record) {
  // The entry is read from the record, so SetupMission has to come first when the mission changes.
  if (const MissionEntry* entry = MissionEntryOf(record.U32(MR_ENTRY)); entry != nullptr)
    SetUpVariantBySelector(record, *entry, record.I16(MR_VARIANTSELECTOR));
  else
    std::memset(record.bytes + MR_SETUPVARIANT, 0, sizeof(MissionStartPosition));
}
