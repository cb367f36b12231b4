// The two orders pop-ups: a title, the list of orders and the description of
// the order under the focus, in a window of their own.
#include "ui/squadron/orderspopup.h"

#include <new>

#include "general/gamestate.h"
#include "graphics/wrapper.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/hotspotpage.h"

namespace {

// A byte offset within the record, not a count.
constexpr int kPilotOrders = 6;  // 16-bit orders word of a pilot record

constexpr std::uint16_t kFontTitle = 0x660E;
constexpr std::uint16_t kFontText = 0x6607;
constexpr std::uint8_t kColourTitle = 40;
constexpr std::uint8_t kColourEntry = 4;
constexpr std::uint8_t kColourEntrySelected = 12;
constexpr std::uint8_t kColourDescription = 0;
constexpr std::uint16_t kPrintTitle = 0x8010;
constexpr std::uint16_t kPrintEntry = 0x8050;
constexpr std::uint16_t kPrintDescription = 0x8000;

// The cast is unchecked. It holds because these callbacks are set on items of sheets that
// MakeOrdersPopup builds.
OrdersPopup* Popup(Sheet* sheet) { return static_cast<OrdersPopup*>(sheet); }
// The title list and the text list are read with the same order number, so their elements must
// stay in step, and EntryCount must not exceed either of them.
TextRef TitleList(const OrdersPopup* p) { return p->forFlight ? LISTFLIGHTORDERSTITLE : LISTPILOTORDERSTITLE; }
TextRef TextList(const OrdersPopup* p) { return p->forFlight ? LISTFLIGHTORDERSTEXT : LISTPILOTORDERSTEXT; }
int EntryCount(const OrdersPopup* p) { return p->forFlight ? FLIGHT_ORDERS_ENTRIES : PILOT_ORDERS_ENTRIES; }

void DrawTitle(Sheet* sheet, SheetItem* item) {
  SetSheetFont(sheet, kFontTitle);
  SetSheetColour(sheet, kColourTitle);
  PrintItemTextRef(sheet, item, kPrintTitle, TEXT_ORDERLIST);
}

void DrawEntry(Sheet* sheet, SheetItem* item, std::uint8_t colour) {
  SetSheetFont(sheet, kFontText);
  SetSheetColour(sheet, colour);
  // The text is found by the entry's order number, the same number ChooseOrders stores, so what is
  // read is what is written.
  PrintItemTextRef(sheet, item, kPrintEntry,
                   TextListText(TEXTSYSTEM, TitleList(Popup(sheet)), static_cast<OrdersEntry*>(item)->order));
}
void DrawEntryPlain(Sheet* sheet, SheetItem* item) { DrawEntry(sheet, item, kColourEntry); }
void DrawEntrySelected(Sheet* sheet, SheetItem* item) { DrawEntry(sheet, item, kColourEntrySelected); }

// The box is painted afresh from the pop-up's picture before each text, so
// nothing of the text before shows through.
void DrawDescription(Sheet* sheet, SheetItem* item) {
  OrdersPopup* p = Popup(sheet);
  const FormsHooks& hooks = CurrentFormsHooks();
  // Both the window and the hook may be absent; the text is then printed without the repaint.
  if (sheet->window != nullptr && hooks.restoreBackground != nullptr)
    hooks.restoreBackground(*sheet, item->x, item->y, item->width, item->height);
  SetSheetColour(sheet, kColourDescription);
  SetSheetFont(sheet, kFontText);
  PrintItemTextRef(sheet, item, kPrintDescription, TextListText(TEXTSYSTEM, TextList(p), p->described));
}

// Builds either pop-up from the same parts. The flag picks the lists, the number of entries and,
// when a choice is made, the field that is written.
Sheet* MakeOrdersPopup(bool forFlight, ScreenXY position, ScreenXY size, WindowNode* parent, std::int16_t described,
                       std::int16_t index) {
  auto* p = new (std::nothrow) OrdersPopup;
  if (p == nullptr) return nullptr;
  p->forFlight = forFlight;
  p->described = described;
  p->index = index;
  p->background = ORDERS_BACKGROUND;
  if (parent != nullptr) {
    // Without a parent no window is made and hasOwnWindow stays false, so the destructor has
    // nothing to free.
    MakeCornerWindow(p->ownWindow, *parent, LogicalRect{position.x, size.x, position.y, size.y});
    p->hasOwnWindow = true;
    p->window = &p->ownWindow;
  }

  auto* title = SheetItemInit(new SheetItem, 3640, 2960, 11440, 13760);
  title->draw = DrawTitle;
  AddSheetItem(p, PLACE_DRAWN, title);
  for (int e = 0; e < EntryCount(p); ++e) {
    // Entries are 800 units high from 4000 down: six flight orders end at 8800 and five pilot
    // orders at 8000, both above the description box at 9200. A seventh would end at 9600 and run
    // into it.
    auto* entry = SheetItemInit(new OrdersEntry, 3760, static_cast<std::int16_t>(4000 + 800 * e), 11040, 800);
    entry->order = static_cast<std::int16_t>(e);
    entry->draw = DrawEntryPlain;
    entry->drawSelected = DrawEntrySelected;
    entry->activate = ChooseOrders;
    entry->gainFocus = ShowOrdersText;
    AddSheetItem(p, PLACE_DRAWN | PLACE_FOCUSABLE, entry);
  }
  auto* box = SheetItemInit(new SheetItem, 3760, 9200, 11040, 4560);
  box->draw = DrawDescription;
  AddSheetItem(p, PLACE_DRAWN, box);
  // ShowOrdersText sends its redraw through this pointer, so it has to be set before the pop-up is
  // opened and an entry can gain focus.
  p->description = box;
  return p;
}

}  // namespace

OrdersPopup::~OrdersPopup() {
  // The window is a member of the pop-up, so it is released here before the storage goes. The flag
  // keeps a window that was never made from being freed.
  if (hasOwnWindow) FreeWindow(ownWindow);
  hasOwnWindow = false;
  window = nullptr;
}

void ChooseOrders(Sheet* sheet, SheetItem* item) {
  OrdersPopup* p = Popup(sheet);
  const std::int16_t order = static_cast<OrdersEntry*>(item)->order;
  // The index is the caller's; one outside the copy writes nothing.
  if (p->forFlight) {
    // A flight's order is one byte, so flight 2 is written at FB_ORDERS + 2. A pilot's order below
    // is a 16-bit word inside the record.
    if (p->index >= 0 && p->index < 3) MissionRec.Set8(MR_WORKFLIGHTBLOCK + FB_ORDERS + p->index, order);
  } else if (p->index >= 0 && p->index < ROSTER_PILOTS) {
    Put16At(MissionRec.Pilot(MR_WORKROSTER, p->index), kPilotOrders, static_cast<std::uint16_t>(order));
  }
  // Comes last: the order has been read from the item and stored by now, and nothing touches the
  // pop-up afterwards.
  CloseSheet(sheet, 7);
}

int ShowOrdersText(Sheet* sheet, SheetItem* item) {
  OrdersPopup* p = Popup(sheet);
  // Stored before the messages go out, because DrawDescription reads it to pick the text.
  p->described = static_cast<OrdersEntry*>(item)->order;
  SheetItemMessage(sheet, 3, item);
  SheetItemMessage(sheet, 1, p->description);
  return 1;
}

// Here the index is a flight, 0 to 2, and the entries are the six flight orders.
Sheet* MakeFlightChoicePopup(ScreenXY position, ScreenXY size, WindowNode* parent, std::int16_t described,
                             std::int16_t index) {
  return MakeOrdersPopup(true, position, size, parent, described, index);
}

// Here the index is a roster slot, and the choice lands in that pilot's working record.
Sheet* MakeRosterChoicePopup(ScreenXY position, ScreenXY size, WindowNode* parent, std::int16_t described,
                             std::int16_t index) {
  return MakeOrdersPopup(false, position, size, parent, described, index);
}
