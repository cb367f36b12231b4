/*
 * Builds and draws the small information boxes opened over a map: one for a route waypoint, one
 * for a map item, one for either of two mission markers. All three makers go through one builder,
 * which gives the sheet a full-size item that draws nothing and closes the sheet, then a box item
 * holding a 16-bit word and a draw callback. The word means whatever that callback takes it for: a
 * marker index or a UID. Each draw looks the subject up afresh in the shared route, the item table
 * or the mission record, so a box keeps no copy of what it shows.
 */
#include "ui/maps/mappopups.h"

#include <cstdint>
#include <new>

#include "3d/items.h"
#include "bfields/uidbands.h"
#include "bfields/uidtable.h"
#include "general/gamestate.h"
#include "general/settings.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/career/hotspotpage.h"
#include "ui/maps/mapproj.h"

namespace {

constexpr std::uint16_t kInfoFont = 0x6602;
constexpr std::uint8_t kInfoColour = 0;
constexpr FileNum kWaypointPicture = 25995;
// Doubles as the answer of InfoBoxPicture for a band without a picture and as the sign for
// DrawBoxPicture to draw none.
constexpr FileNum kNoPicture = 0xFFFF;

// Text layout words: a centred paragraph, a left one.
constexpr std::uint16_t kCentred = 0x8010;
constexpr std::uint16_t kLeft = 0x8000;

// Columns and rows of the boxes, from the box's top-left.
constexpr std::int32_t kLabelX = 640;
constexpr std::int32_t kValueX = 4000;
constexpr std::int32_t kNumberStep = 640;
constexpr std::int32_t kTitleY = 400;
constexpr std::int32_t kRow1 = 1520;
constexpr std::int32_t kRow2 = 2160;
constexpr std::int32_t kRow3 = 2800;
constexpr std::int32_t kRow4 = 3440;

// Bands that the boxes name by kind.
constexpr std::uint16_t kBandTanks = 3952;
constexpr std::uint16_t kBandArmour = 3840;
constexpr std::uint16_t kBandTrucks = 640;
constexpr std::uint16_t kBandAAA = 3712;
constexpr std::uint16_t kBandPatrol = 2816;
constexpr std::uint16_t kBandAircraft = 3136;
// A waypoint whose target's UID lies below this (no target, or the two lowest
// bands) is titled by its number.
constexpr std::uint16_t kNamedUIDs = 512;

// The war's records in the mission record.
constexpr int kWaypointMarkerSize = 26;
constexpr int kMarkerHeight = 6;  // Y, after the UID and X
constexpr int kWarEventSlots = 12;
constexpr int kAircraftCount = MR_ATTACKCOUNT;  // the third career's aircraft count
constexpr std::uint16_t kTankEventFile = 31287;

struct PaperSheet {
  std::int32_t x, z;
};
// The corner of each sheet with the lowest x and z, in metres. The place in the table gives the
// printed number (index 0 is sheet 1), so reordering the rows renumbers the sheets.
constexpr PaperSheet kPaperSheets[PAPER_MAP_SHEETS] = {
    {179569, 272625}, {230687, 283110}, {179569, 238546}, {230687, 238546}, {220201, 262139},
    {367001, 171699}, {378798, 133688}, {420741, 171699}, {418119, 133688}, {415498, 104852},
};

void DrawNothing(Sheet*, SheetItem*) {}

TextRef Number(std::int32_t value) { return NumberText(TEXTSYSTEM, value, 1, PlainNumberStyle()); }

// Every text of a box is printed with the box's size as its print box.
void Print(Sheet* sheet, std::int32_t x, std::int32_t y, std::uint16_t flags, TextRef text) {
  PrintTabTextRef(sheet, x, y, INFOBOX_WIDTH, INFOBOX_HEIGHT, flags, text);
}

// The box's picture, drawn through a window that covers exactly the box.
void DrawBoxPicture(Sheet* sheet, const SheetItem* item, FileNum picture) {
  const FormsHooks& hooks = CurrentFormsHooks();
  // Any of these leaves out the picture alone: StartBox still sets the font and colour for the
  // texts.
  if (picture == kNoPicture || sheet->window == nullptr || hooks.drawPicture == nullptr) return;
  WindowNode box;
  // The rectangle is given as x, width, y, height, not x, y, width, height. The window lives for
  // this one draw and has to be freed after the hook has used it.
  MakeCornerWindow(box, *sheet->window, LogicalRect{item->x, item->width, item->y, item->height});
  hooks.drawPicture(box, picture);
  FreeWindow(box);
}

// The numbers of the paper sheets that hold the point, 640 units apart from
// (x, y); each one that another follows carries the separator.
void PrintPaperSheets(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t xMetres, std::int32_t zMetres) {
  // With sheets 1 and 3 holding the point, "1" with its separator goes at x and "3" at x + 640.
  // With none, nothing is printed and the caller's label stands alone.
  const std::vector<int> sheets = PaperSheetsHolding(xMetres, zMetres);
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    const bool last = k + 1 == sheets.size();
    const TextRef n = Number(sheets[k]);
    Print(sheet, x + static_cast<std::int32_t>(k) * kNumberStep, y, kLeft,
          last ? n : SnipN1(TEXTSYSTEM, TEXT_COMMA, n));
  }
}

// Has to come before a box's first Print: the picture covers the whole box and would hide texts
// already there, and the prints rely on the font and colour set here.
void StartBox(Sheet* sheet, const SheetItem* item, FileNum picture) {
  DrawBoxPicture(sheet, item, picture);
  SetSheetFont(sheet, kInfoFont);
  SetSheetColour(sheet, kInfoColour);
}

std::uint8_t* WaypointMarkerBytes(int index) { return MissionRec.bytes + MR_OBJECTIVE1 + kWaypointMarkerSize * index; }

// Returns null when the sheet cannot be allocated. The draw callback must be the one that
// understands data, since nothing in the box records which kind of word it is.
Sheet* MakeInfoSheet(ScreenXY position, WindowNode* parent, std::uint16_t data, ItemCallback draw) {
  auto* sheet = new (std::nothrow) MapInfoSheet(parent);
  if (sheet == nullptr) return nullptr;
  auto* closer = SheetItemInit(new SheetItem, 0, 0, 25600, 19200);
  closer->draw = DrawNothing;
  closer->drawSelected = DrawNothing;
  closer->activate = CloseInfoSheet;
  // The closer alone is focusable and holds the focus from the start; the box is added as drawn
  // only, so activation goes to the closer.
  AddSheetItem(sheet, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS, closer);
  // The draw callbacks cast their item to InfoBoxItem to reach data, so they may be attached to no
  // other item type.
  auto* box = SheetItemInit(new InfoBoxItem, position.x, position.y, INFOBOX_WIDTH, INFOBOX_HEIGHT);
  box->data = data;
  box->draw = draw;
  AddSheetItem(sheet, PLACE_DRAWN, box);
  return sheet;
}

}  // namespace

// The window pointer refers to a member of this same object, so a sheet must not be copied or
// moved. Without a parent the pointer stays null and the box picture is left out.
MapInfoSheet::MapInfoSheet(WindowNode* parent) {
  if (parent != nullptr) {
    MakeCornerWindow(ownWindow, *parent, LogicalRect{0, 25600, 0, 19200});
    hasOwnWindow = true;
    window = &ownWindow;
  } else {
    window = nullptr;
  }
}

MapInfoSheet::~MapInfoSheet() {
  if (hasOwnWindow) FreeWindow(ownWindow);
  // Cleared because the base destructor runs next, when ownWindow no longer exists.
  hasOwnWindow = false;
  window = nullptr;
}

Sheet* MakeWaypointInfoSheet(ScreenXY position, WindowNode* parent, int marker) {
  return MakeInfoSheet(position, parent, static_cast<std::uint16_t>(marker), DrawWaypointInfo);
}

Sheet* MakeMapItemInfoSheet(ScreenXY position, WindowNode* parent, std::uint16_t uid) {
  return MakeInfoSheet(position, parent, uid, DrawMapItemInfo);
}

Sheet* MakeMarkerInfoSheet(ScreenXY position, WindowNode* parent, int index) {
  // An index of -1 becomes 65535 here, which DrawMarkerInfo turns away as greater than 1.
  return MakeInfoSheet(position, parent, static_cast<std::uint16_t>(index), DrawMarkerInfo);
}

void CloseInfoSheet(Sheet* sheet, SheetItem*) { CloseSheet(sheet, INFOBOX_CLOSE_CODE); }

// Gives sheet numbers from 1 in ascending order, several where sheets overlap. Both comparisons
// are strict, so a point exactly on an edge is not on that sheet: x = 179569 misses sheets 1 and
// 3.
std::vector<int> PaperSheetsHolding(std::int32_t xMetres, std::int32_t zMetres) {
  std::vector<int> holding;
  for (int c = 0; c < PAPER_MAP_SHEETS; ++c) {
    const PaperSheet& s = kPaperSheets[c];
    if (s.x < xMetres && xMetres < s.x + PAPER_SHEET_WIDTH && s.z < zMetres && zMetres < s.z + PAPER_SHEET_HEIGHT)
      holding.push_back(c + 1);
  }
  return holding;
}

// Keeps the divisions below from dividing by zero. The value is narrowed to 16 signed bits before
// the test, so 40000 would count as negative and give 100 too.
std::int32_t LocaleAltitudeDivisor() {
  const auto divisor = static_cast<std::int16_t>(AltitudeDivisor(Settings));
  return divisor <= 0 ? 100 : divisor;
}

std::int32_t MarkerHeightFigure(std::int32_t heightCm) {
  // Multiplied in 64 bits, as heights above 21474836 would overflow 32 bits. With a divisor of 100
  // the figure equals the height passed in; the division drops fractions towards zero.
  return static_cast<std::int32_t>(std::int64_t{heightCm} * 100 / LocaleAltitudeDivisor());
}

// Moves up to the next hundred, even from an exact one: with a divisor of 100, 1234 gives 1300,
// 1200 gives 1300 and 0 gives 100. Negative heights give a plain 0.
std::int32_t WaypointAltitudeFigure(std::int32_t heightCm) {
  if (heightCm < 0) return 0;
  const std::int64_t a = std::int64_t{heightCm} * 100 / LocaleAltitudeDivisor();
  return static_cast<std::int32_t>((a + 100) / 100 * 100);
}

// The result picks the element of LIST_DAMAGESTATUS, so the three numbers are tied to that list's
// order.
int DamageStateElement(int damage) { return damage <= 0 ? 0 : damage <= 5 ? 1 : 2; }

// Matches exact band values as UIDBandOf returns them, so a raw UID would mostly fall through to
// no picture. Several cases repeat the numbers of the kBand constants above and have to change
// with them.
FileNum InfoBoxPicture(std::uint16_t band) {
  switch (band) {
    case 3456:
    case 3520:
      return 25990;
    case 3072:
    case 3136:
      return 25991;
    case 2816:
    case 3712:
      return 25992;
    case 3840:
    case 3952:
      return 25993;
    case 3328:
    case 3392:
      return 25994;
    case 640:
    case 1152:
    case 1280:
    case 1408:
    case 1600:
    case 3200:
    case 3264:
      return 25995;
    default:
      return kNoPicture;
  }
}

void DrawWaypointInfo(Sheet* sheet, SheetItem* item) {
  const int i = static_cast<InfoBoxItem*>(item)->data;
  // Checked before anything is drawn, so an index out of range leaves no half-filled box.
  if (i < 0 || i >= ROUTE_MARKERS) return;
  const RouteMarker& m = RouteMarkers[i];
  const std::int32_t x = item->x, y = item->y;
  StartBox(sheet, item, kWaypointPicture);

  TextRef title = 0;
  if (m.uid < kNamedUIDs)
    title = SnipN1(TEXTSYSTEM, TEXT_WAYPOINT, Number(i));
  else if (const TextRef name = UIDTextRef(TEXTSYSTEM, m.uid); name != 0)
    title = name;
  else
    title = SnipN1(TEXTSYSTEM, TEXT_WPTITLE, Number(i));
  Print(sheet, x, y + kTitleY, kCentred, title);

  Print(sheet, x + kLabelX, y + kRow1, kLeft, TEXT_WPNO);
  Print(sheet, x + kValueX, y + kRow1, kLeft, Number(i));

  Print(sheet, x + kLabelX, y + kRow2, kLeft, TEXT_MAPS);
  // Route markers are kept in map units, while the sheet table is in metres, so the projection is
  // undone first.
  const MapProjection& p = SharedMapProjection();
  PrintPaperSheets(sheet, x + kValueX, y + kRow2, WorldMetresFromMap(m.x, p.originX, p.scale),
                   WorldMetresFromMap(m.z, p.originZ, p.scale));

  Print(sheet, x + kLabelX, y + kRow3, kLeft, TEXT_ALTITUDE);
  Print(sheet, x + kValueX, y + kRow3, kLeft, SnipN1(TEXTSYSTEM, TEXT_ALTFIGURE, Number(WaypointAltitudeFigure(m.y))));

  Print(sheet, x + kLabelX, y + kRow4, kLeft, TEXT_ACTION);
  // The action texts are split over two lists: 0 to 14 index the first, and from 15 the second
  // starts again at 0, so action 17 is its element 2.
  const int a = m.action;
  const TextRef action =
      a < 15 ? TextListText(TEXTSYSTEM, LIST_WPACTIONS0, a) : TextListText(TEXTSYSTEM, LIST_WPACTIONS1, a - 15);
  Print(sheet, x + kLabelX, y + 4080, kCentred, action);
}

void DrawMapItemInfo(Sheet* sheet, SheetItem* item) {
  const std::uint16_t u = static_cast<InfoBoxItem*>(item)->data;
  const std::int32_t x = item->x, y = item->y;
  const std::uint16_t band = UIDBandOf(u);
  StartBox(sheet, item, InfoBoxPicture(band));

  // For these bands the general title wins even if the UID has a name of its own.
  TextRef title = 0;
  if (band == kBandTanks || band == kBandArmour)
    title = TEXT_TANKS;
  else if (band == kBandTrucks)
    title = TEXT_TRUCKS;
  else if (band == kBandAAA)
    title = TEXT_AAASITE;
  else if (const TextRef name = UIDTextRef(TEXTSYSTEM, u); name != 0)
    title = name;
  else
    title = TEXT_TARGETONLY;
  Print(sheet, x, y + kTitleY, kCentred, title);

  // The item is on the map it was clicked on; should it be gone all the
  // same, it reads as undamaged and on no sheet.
  const Item* it = ItemFromUID(u);
  const int damage = it != nullptr ? it->DamageLevel() : 0;
  Print(sheet, x + kLabelX, y + kRow1, kLeft, TEXT_STATUS);
  Print(sheet, x + kValueX, y + kRow1, kLeft, TextListText(TEXTSYSTEM, LIST_DAMAGESTATUS, DamageStateElement(damage)));

  Print(sheet, x + kLabelX, y + kRow2, kLeft, TEXT_MAPS);
  // Item positions are in hundredths of a metre: X = 18000000 becomes 180000, just past the low x
  // edge of sheet 1.
  if (it != nullptr) PrintPaperSheets(sheet, x + kValueX, y + kRow2, it->X / 100, it->Z / 100);

  // The count belongs to the mission, not to the clicked item. It can share row 3 with the block
  // below because an item has only one band.
  if (band == kBandAircraft && GameMode == GM_CAREER3) {
    Print(sheet, x + kLabelX, y + kRow3, kLeft, TEXT_TNKAIRCRAFT);
    Print(sheet, x + kValueX, y + kRow3, kLeft, Number(static_cast<std::int32_t>(MissionRec.U32(kAircraftCount))));
  }

  if (band == kBandTanks || band == kBandTrucks) {
    // A record holds the UID at 0, the file at 2 and the size at 4. The first match is shown and
    // ends the search; without one, rows 3 and 4 stay empty.
    for (int k = 0; k < kWarEventSlots; ++k) {
      const int at = MR_WAREVENTS + MR_WAREVENT_SIZE * k;
      if (MissionRec.U16(at) != u) continue;
      Print(sheet, x + kLabelX, y + kRow3, kLeft, TEXT_SIZE);
      Print(sheet, x + kValueX, y + kRow3, kLeft, Number(MissionRec.U16(at + 4)));
      Print(sheet, x + kLabelX, y + kRow4, kLeft, TEXT_TYPE);
      Print(sheet, x + kValueX, y + kRow4, kLeft, MissionRec.U16(at + 2) == kTankEventFile ? TEXT_TANKS : TEXT_TRUCKS);
      break;
    }
  }
}

void DrawMarkerInfo(Sheet* sheet, SheetItem* item) {
  const int i = static_cast<InfoBoxItem*>(item)->data;
  if (i < 0 || i > 1) return;
  const std::uint8_t* marker = WaypointMarkerBytes(i);
  const std::uint16_t uid = Get16At(marker, 0);
  const auto height = static_cast<std::int32_t>(Get32At(marker, kMarkerHeight));
  const std::int32_t x = item->x, y = item->y;
  StartBox(sheet, item, kWaypointPicture);

  Print(sheet, x, y + kTitleY, kCentred, SnipN1(TEXTSYSTEM, TEXT_WPTITLE, Number(i + 1)));
  Print(sheet, x + kLabelX, y + kRow1, kLeft, TEXT_TARGET);
  // For UID 0 the band is only a filler: the test on uid below already sends that case to the
  // patrol layout.
  const std::uint16_t band = uid == 0 ? kBandTanks : UIDBandOf(uid);
  // The altitude follows the patrol layout directly at row 3. A target takes a line of its own at
  // row 2 and pushes the action to 3200, so the altitude then moves to 3840.
  std::int32_t heightRow = kRow3;
  if (uid == 0 || band == kBandPatrol) {
    Print(sheet, x + kValueX, y + kRow1, kLeft, TEXT_TARGETNONE);
    Print(sheet, x + kLabelX, y + kRow2, kLeft, TEXT_TNKACTION);
    Print(sheet, x + kValueX, y + kRow2, kLeft, TEXT_TNKPATROL);
  } else {
    TextRef target = 0;
    if (band == kBandTanks)
      target = TEXT_TANKS;
    else if (band == kBandTrucks)
      target = TEXT_TRUCKS;
    else if (band == kBandAAA)
      target = TEXT_AAASITE;
    else
      target = UIDText(TEXTSYSTEM, uid);
    Print(sheet, x + kLabelX, y + kRow2, kCentred, target);
    Print(sheet, x + kLabelX, y + 3200, kLeft, TEXT_TNKACTION);
    Print(sheet, x + kValueX, y + 3200, kLeft, TEXT_ATTACK);
    heightRow = 3840;
  }
  Print(sheet, x + kLabelX, y + heightRow, kLeft, TEXT_ALTITUDE);
  // Unlike the waypoint box, this figure is not rounded to hundreds, and a negative height keeps
  // its sign.
  Print(sheet, x + kValueX, y + heightRow, kLeft,
        SnipN1(TEXTSYSTEM, TEXT_ALTFIGURE, Number(MarkerHeightFigure(height))));
}
