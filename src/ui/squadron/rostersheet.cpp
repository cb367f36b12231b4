// The squadron roster sheet: four blocks of pilot rows, the flights' on/off
// and position boxes, the column kinds, and the three formation pictures.
#include "ui/squadron/rostersheet.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "general/gamestate.h"
#include "general/maths.h"
#include "graphics/pointer.h"
#include "movecode/formation.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/squadron/flightsetup.h"
#include "ui/career/hotspotpage.h"
#include "ui/squadron/orderspopup.h"

namespace {

// Fields of a pilot record that only the roster names.
constexpr int kPilotCharacter = 4;       // byte: element of LIST_CHAR
constexpr int kPilotMorale = PR_RATING;  // byte, 0 to 255
constexpr int kPilotOrders = 6;          // 16-bit: element of the pilot orders list
// Experience is shown as a third of its value, so this limit keeps the skill element within 0 to
// 5.
constexpr std::uint8_t kMostExperience = 15;

constexpr std::uint16_t kFontName = 0x6601;
constexpr std::uint16_t kFontSmall = 0x6607;
constexpr std::uint16_t kFontLegend = 0x6602;

constexpr std::uint8_t kColourPlain = 15;
constexpr std::uint8_t kColourMarked = 14;
constexpr std::uint8_t kColourIconNumber = 0;
constexpr std::uint8_t kColourLegendLower = 4;
constexpr std::uint8_t kColourLegendLevel = 14;
constexpr std::uint8_t kColourLegendHigher = 15;

constexpr std::uint16_t kPrintName = 0x8004;
constexpr std::uint16_t kPrintLine = 0x8040;
constexpr std::uint16_t kPrintCentred = 0x8050;
constexpr std::uint16_t kPrintParagraph = 0x8000;
constexpr std::uint16_t kPrintLegend = 0x8010;
constexpr std::uint16_t kPrintLabel = 0x8060;

// Text references from here up are strings built at run time; lower ones are looked up in the text
// files.
constexpr TextRef kFirstBuiltText = 0xC100;

// Images of the window's image set.
constexpr int kImageFlightOn = 57;
constexpr int kImageFlightOff = 59;  // each +1 when selected
constexpr int kImageHigher = 53;
constexpr int kImageLevel = 54;
constexpr int kImageLower = 55;

// The four blocks: rows from (X_b, Y_b); controls from (H_b, V_b).
constexpr std::int16_t kBlockX[ROSTER_BLOCKS] = {240, 13800, 240, 13800};
constexpr std::int16_t kBlockY[ROSTER_BLOCKS] = {2800, 2800, 12440, 12440};
constexpr std::int16_t kBlockH[ROSTER_BLOCKS] = {6360, 19920, 6360, 19920};
constexpr std::int16_t kBlockV[ROSTER_BLOCKS] = {240, 240, 9880, 9880};
constexpr std::int16_t kRowStep = 1120;

// The formation pictures: title, arrows and the corner of the icons' box.
constexpr std::int16_t kTitleX[ROSTER_FLIGHTS] = {8200, 9000, 8200};
constexpr std::int16_t kTitleY[ROSTER_FLIGHTS] = {200, 5000, 9800};
constexpr std::int16_t kNextX[ROSTER_FLIGHTS] = {12560, 13400, 12560};
constexpr std::int16_t kPreviousX[ROSTER_FLIGHTS] = {12080, 12920, 12080};
constexpr std::int16_t kArrowY[ROSTER_FLIGHTS] = {200, 5000, 9840};
constexpr std::int32_t kPictureX[ROSTER_FLIGHTS] = {8200, 9000, 8200};
// The icon box of flight f starts at 960 + 4800 x f, which gives 960, 5760 and 10560.
constexpr std::int32_t kPictureTop = 960;
constexpr std::int32_t kPictureStep = 4800;
constexpr std::int32_t kBoxWidth = 3800;
constexpr std::int32_t kBoxHeight = 2920;
constexpr std::int16_t kIconWidth = 920;
constexpr std::int16_t kIconHeight = 680;

constexpr int kWingmen = 5;
constexpr int kLastFormation = 7;  // the arrows step through 0 to 7

// Sizes, formations and counts are read from and written to the working block directly. The sheet
// keeps no copy, so a redraw shows the latest values.
std::uint8_t* Block() { return MissionRec.bytes + MR_WORKFLIGHTBLOCK; }
std::int32_t BlockI32(int at) { return static_cast<std::int32_t>(Get32At(Block(), at)); }
void SetBlockI32(int at, std::int32_t v) { Put32At(Block(), at, static_cast<std::uint32_t>(v)); }
void SetFlightSize(int block, int n) { Put16At(Block(), FB_SIZES + 2 * block, static_cast<std::uint16_t>(n)); }
void SetFormationType(int block, int n) { Put16At(Block(), FB_FORMATIONS + 2 * block, static_cast<std::uint16_t>(n)); }

// A slot is block x rows + row, and it is not checked here; callers that take a slot from
// elsewhere test it against ROSTER_PILOTS first.
std::uint8_t* Pilot(int slot) { return MissionRec.Pilot(MR_WORKROSTER, slot); }

RosterSheet* Roster(Sheet* sheet) { return static_cast<RosterSheet*>(sheet); }
// The cast is unchecked, so this may be used only on items made by AddRosterItem.
std::int32_t Number(SheetItem* item) { return static_cast<RosterItem*>(item)->number; }

// The flight's record of the formation table; a type outside the table reads
// as the first.
const FlightFormation& FormationOf(int type) { return *FlightFormationTable[FormationIndex(type)]; }

// The rows of block b that fly: its size, brought within the block's rows, so
// that moving records never reaches into the next block.
int FlyingRows(int block, int rows) { return std::clamp(RosterFlightSize(block), 0, rows); }

TextRef NumberOf(std::int32_t value, int width, int style) { return NumberText(TEXTSYSTEM, value, width, style); }

void Print(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
           TextRef text) {
  PrintTabTextRef(sheet, x, y, w, h, flags, text);
}

// Buttons are painted in the background: bare while the roster takes the
// input, dark while a pop-up is open over it.
void DrawButton(Sheet* sheet, SheetItem* item) {
  if (Launch.current == sheet)
    RestoreItemBackground(sheet, item);
  else
    DrawItemDark(sheet, item);
}

void DrawIconAt(Sheet* sheet, std::int32_t x, std::int32_t y, int image) {
  if (sheet->window != nullptr) DrawIcon(*sheet->window, x, y, image);
}

void DrawNameCell(Sheet* sheet, SheetItem* item, const std::uint8_t* pilot) {
  SetSheetFont(sheet, kFontName);
  const TextRef name = Get16At(pilot, PR_NAME);
  // A name the player typed or a campaign gave is a built string already.
  Print(sheet, item->x, item->y, item->width, item->height, kPrintName,
        name >= kFirstBuiltText ? name : Snip0Text(TEXTSYSTEM, name));
}

void DrawStatsCell(Sheet* sheet, SheetItem* item, std::uint8_t* pilot) {
  SetSheetFont(sheet, kFontSmall);
  const std::int32_t x = item->x, y = item->y, w = item->width, h = item->height;
  // Morale 0 to 255 divided by 40 gives elements 0 to 6, so the list needs seven.
  Print(sheet, x + 80, y, w, h, kPrintLine, TextListText(TEXTSYSTEM, LIST_MORALE, pilot[kPilotMorale] / 40));
  Print(sheet, x + 2560, y, w, h, kPrintLine, TextListText(TEXTSYSTEM, LIST_CHAR, pilot[kPilotCharacter]));
  // Drawing changes the working record here: an experience of 18 is written back as 15 and then
  // shown as skill element 5.
  if (pilot[PR_EXPERIENCE] > kMostExperience) pilot[PR_EXPERIENCE] = kMostExperience;
  Print(sheet, x + 4480, y, w, h, kPrintLine, TextListText(TEXTSYSTEM, LIST_SKILL, pilot[PR_EXPERIENCE] / 3));
  Print(sheet, x + 6000, y, w, h, kPrintLine,
        NumberOf(static_cast<std::int16_t>(Get16At(pilot, PR_KILLS)), 2, PlainNumberStyle()));
}

void DrawFormationCell(Sheet* sheet, SheetItem* item, int block, int row) {
  SetSheetFont(sheet, kFontSmall);
  if (row == 0) return;  // the leader is the formation's reference
  // The slots describe wingmen alone, so row 1 reads slot 0.
  const FormationSlot& e = FormationOf(RosterFormationType(block)).slots[row - 1];
  const TextRef text =
      SnipN3(TEXTSYSTEM, TEXT_FLIGHTINFO, NumberOf(e.distance / 100, 4, 0),
             NumberOf(static_cast<std::int32_t>(e.bearing) * 360 / 65535, 3, 2), NumberOf(e.height / 100, 4, 4));
  Print(sheet, item->x + 400, item->y, item->width - 400, item->height, kPrintLine, text);
}

void DrawOrdersCell(Sheet* sheet, SheetItem* item, const std::uint8_t* pilot) {
  SetSheetFont(sheet, kFontSmall);
  PrintItemTextRef(sheet, item, kPrintCentred,
                   TextListText(TEXTSYSTEM, LISTPILOTORDERSTITLE, Get16At(pilot, kPilotOrders)));
}

void DrawPositionBox(Sheet* sheet, SheetItem* item, std::uint8_t colour) {
  const int rows = RosterRows();
  const int slot = Number(item);
  // With six rows, slot 8 is block 1, row 2, and its box shows 3.
  const int block = slot / rows, row = slot % rows;
  if (row >= FlyingRows(block, rows)) return;  // outside the flight: nothing shown
  SetSheetColour(sheet, colour);
  SetSheetFont(sheet, kFontName);
  PrintItemTextRef(sheet, item, kPrintCentred, NumberOf(row + 1, 1, PlainNumberStyle()));
}
void DrawPositionPlain(Sheet* sheet, SheetItem* item) { DrawPositionBox(sheet, item, kColourPlain); }
void DrawPositionSelected(Sheet* sheet, SheetItem* item) { DrawPositionBox(sheet, item, kColourMarked); }

void DrawFlightBox(Sheet* sheet, SheetItem* item, int offset) {
  // Reads the stored size, so the box also goes dark when the last pilot of a flight is taken out
  // one at a time.
  const int image = RosterFlightSize(Number(item)) > 0 ? kImageFlightOn : kImageFlightOff;
  DrawIconAt(sheet, item->x + item->width / 2, item->y + item->height / 2, image + offset);
}
void DrawFlightBoxPlain(Sheet* sheet, SheetItem* item) { DrawFlightBox(sheet, item, 0); }
void DrawFlightBoxSelected(Sheet* sheet, SheetItem* item) { DrawFlightBox(sheet, item, 1); }

void DrawBlockTitle(Sheet* sheet, SheetItem* item) {
  // Stays 0 in the other game modes, where the blocks carry no title.
  TextRef list = 0;
  if (GameMode == GM_CAREER0 || GameMode == GM_CAREER3 || GameMode == GM_CAMPAIGN8)
    list = LIST_STAFFEL;
  else if (GameMode == GM_CAREER1 || GameMode == GM_CAREER2 || GameMode == GM_CAMPAIGN9)
    list = LIST_FLIGHT;
  if (list == 0) return;
  SetSheetColour(sheet, kColourPlain);
  SetSheetFont(sheet, kFontName);
  PrintItemTextRef(sheet, item, kPrintCentred, TextListText(TEXTSYSTEM, list, Number(item)));
}

void DrawColumnHeading(Sheet* sheet, SheetItem* item) {
  SetSheetFont(sheet, kFontSmall);
  SetSheetColour(sheet, kColourPlain);
  const std::int32_t x = item->x, y = item->y, w = item->width, h = item->height;
  switch (Roster(sheet)->columnKind[Number(item)]) {
    case ROSTER_KIND_STATS:
      // This heading runs over two lines, so it starts 80 units higher and gets twice the item's
      // height.
      Print(sheet, x + 80, y - 80, w - 80, 2 * h, kPrintParagraph, TEXT_MORALE_ETC);
      break;
    case ROSTER_KIND_FORMATION:
      Print(sheet, x + 400, y, w - 400, h, kPrintLine, TEXT_RANGE_ETC);
      break;
    case ROSTER_KIND_ORDERS:
      Print(sheet, x, y, w, h, kPrintCentred, TEXT_ORDERS);
      break;
    // The name column ends up here and has no heading.
    default:
      break;
  }
}

void DrawAircraftIcon(Sheet* sheet, SheetItem* item) {
  const int k = Number(item);
  // Places count from 1, the leader. Place 2 is the first wingman and reads slot 0, hence the
  // subtraction of 2 below.
  const int flight = k / ROSTER_ICONS_PER_FLIGHT, place = k % ROSTER_ICONS_PER_FLIGHT + 1;
  if (place > RosterFlightSize(flight)) return;
  int image = kImageLevel;
  if (place > 1) {
    // The field called spare carries the wingman's height against the leader: 0 lower, 1 level, 2
    // higher. With another value no aircraft is drawn, but the place number still is.
    switch (FormationOf(RosterFormationType(flight)).slots[place - 2].spare) {
      case 0:
        image = kImageLower;
        break;
      case 1:
        image = kImageLevel;
        break;
      case 2:
        image = kImageHigher;
        break;
      default:
        image = 0;
        break;
    }
  }
  if (image != 0) DrawIconAt(sheet, item->x + kIconWidth / 2, item->y + kIconHeight / 2, image);
  SetSheetColour(sheet, kColourIconNumber);
  SetSheetFont(sheet, kFontSmall);
  PrintItemTextRef(sheet, item, kPrintCentred, NumberOf(place, 1, PlainNumberStyle()));
}

void DrawFormationTitle(Sheet* sheet, SheetItem* item) {
  SetSheetColour(sheet, kColourMarked);
  SetSheetFont(sheet, kFontSmall);
  PrintItemTextRef(sheet, item, kPrintCentred,
                   Snip0Text(TEXTSYSTEM, FormationOf(RosterFormationType(Number(item))).name));
}

void DrawLegend(Sheet* sheet, SheetItem* item) {
  const auto* t = static_cast<RosterTextItem*>(item);
  SetSheetColour(sheet, t->colour);
  SetSheetFont(sheet, kFontLegend);
  PrintItemTextRef(sheet, item, kPrintLegend, t->text);
}

void DrawCountLabel(Sheet* sheet, SheetItem* item) {
  SetSheetColour(sheet, kColourMarked);
  SetSheetFont(sheet, kFontSmall);
  PrintItemTextRef(sheet, item, kPrintLabel, static_cast<RosterTextItem*>(item)->text);
  SetSheetFont(sheet, kFontLegend);
}

// The counts take the colour and font the labels leave; set here as well so
// that a count redrawn alone looks the same.
void DrawCount(Sheet* sheet, SheetItem* item) {
  SetSheetColour(sheet, kColourMarked);
  SetSheetFont(sheet, kFontLegend);
  // The item's number is not an index here but the offset of the count within the flight block,
  // FB_AVAILABLE or FB_INUSE.
  PrintItemTextRef(sheet, item, kPrintLine, NumberOf(BlockI32(Number(item)), 2, PlainNumberStyle()));
}

// Repaints the whole sheet, since one change can show in the cells, the boxes, the icons and the
// counts at once.
void RedrawRoster(Sheet* sheet) { SheetItemMessage(sheet, 4); }

// What the number means is settled by the callbacks given with it: a slot, a block, a flight, an
// icon or an offset in the flight block. Coordinates are narrowed to 16 bits.
RosterItem* AddRosterItem(RosterSheet* sheet, int placement, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::int32_t h, std::int32_t number, ItemCallback draw, ItemCallback drawSelected,
                          ItemCallback activate) {
  auto* item = SheetItemInit(new RosterItem, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                             static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
  item->number = number;
  item->draw = draw;
  item->drawSelected = drawSelected;
  item->activate = activate;
  return AddSheetItem(sheet, placement, item);
}

void AddRosterText(RosterSheet* sheet, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                   std::uint16_t text, std::uint8_t colour, ItemCallback draw) {
  auto* item = SheetItemInit(new RosterTextItem, x, y, w, h);
  item->text = text;
  item->colour = colour;
  item->draw = draw;
  AddSheetItem(sheet, PLACE_DRAWN, item);
}

// Moves a record from row `from` to row `to` of the block, the rows between
// shifting by one toward `from`.
void MoveRecord(int base, int from, int to) {
  // From row 1 to row 4, rows 2 to 4 move up to 1 to 3 and the saved record lands in 4. From 4 to
  // 2, rows 2 and 3 move down to 3 and 4. The ranges overlap, so memmove is needed. Equal rows
  // leave the block as it was.
  std::uint8_t saved[PILOTRECORD_SIZE];
  std::memcpy(saved, Pilot(base + from), PILOTRECORD_SIZE);
  if (from < to)
    std::memmove(Pilot(base + from), Pilot(base + from + 1), static_cast<std::size_t>(PILOTRECORD_SIZE * (to - from)));
  else if (from > to)
    std::memmove(Pilot(base + to + 1), Pilot(base + to), static_cast<std::size_t>(PILOTRECORD_SIZE * (from - to)));
  std::memcpy(Pilot(base + to), saved, PILOTRECORD_SIZE);
}

// A point of a formation element on the picture: bearing 0 up, a quarter
// turn to the right; 1.15 fixed point rounded.
std::int32_t Scaled(std::int32_t distance, std::int16_t unit) {
  // The unit is a sine or cosine where 32768 would stand for 1: distance 1000 with unit 16384
  // gives 500. The 64-bit product cannot overflow, and 0x4000 adds the half that rounds.
  return static_cast<std::int32_t>((std::int64_t{distance} * unit + 0x4000) >> 15);
}

}  // namespace

// Slots are split into block and row by this count, while the sheet's items keep the slots they
// were built with. It must therefore not change while a roster sheet is open, and must not be
// zero.
int RosterRows() { return UsableRosterRows(static_cast<std::int16_t>(Get16At(Block(), FB_ROWS))); }

// The size as stored, with its sign and without limits. Code that moves records goes through
// FlyingRows instead.
int RosterFlightSize(int block) { return static_cast<std::int16_t>(Get16At(Block(), FB_SIZES + 2 * block)); }

int RosterFormationType(int block) { return static_cast<std::int16_t>(Get16At(Block(), FB_FORMATIONS + 2 * block)); }

void DrawRosterCell(Sheet* sheet, SheetItem* item) {
  RosterSheet* r = Roster(sheet);
  const int rows = RosterRows();
  const int slot = Number(item);
  const int block = slot / rows, row = slot % rows;
  // The record is passed on as writable because the stats cell may lower the experience in it.
  std::uint8_t* pilot = Pilot(slot);
  // The colour is set before the cell's kind is known; the cell drawers choose a font but leave
  // this colour alone.
  SetSheetColour(sheet, slot == r->firstMark || slot == r->secondMark ? kColourMarked : kColourPlain);
  switch (r->columnKind[block]) {
    case ROSTER_KIND_STATS:
      DrawStatsCell(sheet, item, pilot);
      break;
    case ROSTER_KIND_FORMATION:
      DrawFormationCell(sheet, item, block, row);
      break;
    case ROSTER_KIND_ORDERS:
      DrawOrdersCell(sheet, item, pilot);
      break;
    default:
      DrawNameCell(sheet, item, pilot);
      break;
  }
}

// Exchanges the whole records of the two marked slots. Flight sizes and formation places belong to
// the slots, so each pilot takes over the other's place. The marks are cleared even when one is
// out of range and nothing is swapped.
void SwapPilotRecords(RosterSheet* sheet) {
  const int a = sheet->firstMark, b = sheet->secondMark;
  if (a >= 0 && b >= 0 && a < ROSTER_PILOTS && b < ROSTER_PILOTS) {
    std::uint8_t saved[PILOTRECORD_SIZE];
    std::memcpy(saved, Pilot(b), PILOTRECORD_SIZE);
    std::memcpy(Pilot(b), Pilot(a), PILOTRECORD_SIZE);
    std::memcpy(Pilot(a), saved, PILOTRECORD_SIZE);
  }
  sheet->firstMark = -1;
  sheet->secondMark = -1;
}

void ClickRosterSlot(Sheet* sheet, SheetItem* item) {
  RosterSheet* r = Roster(sheet);
  const int slot = Number(item);
  const int block = slot / RosterRows();
  // In an orders column a click asks for new orders instead of marking, and a mark left from
  // another column is dropped so it cannot pair with a later click.
  if (r->columnKind[block] == ROSTER_KIND_ORDERS) {
    r->firstMark = -1;
    r->secondMark = -1;
    RedrawRoster(sheet);
    // The pilot's present orders become the entry described first when the pop-up opens.
    const auto orders = static_cast<std::int16_t>(Get16At(Pilot(slot), kPilotOrders));
    if (Sheet* popup = MakeRosterChoicePopup(ROSTER_POPUP_POSITION, ROSTER_POPUP_SIZE, sheet->window, orders,
                                             static_cast<std::int16_t>(slot));
        popup != nullptr)
      ChildSheet(sheet, popup);
    return;
  }
  // The first click marks a slot and a second on another slot swaps the two: 2 and then 9
  // exchanges those pilots. A second click on the same slot keeps its mark.
  if (r->firstMark < 0) {
    r->firstMark = static_cast<std::int16_t>(slot);
  } else if (r->firstMark != slot) {
    r->secondMark = static_cast<std::int16_t>(slot);
    SwapPilotRecords(r);
  }
  RedrawRoster(sheet);
}

// Keeps the rule that a flight's flying pilots fill its first rows without gaps. Taking row 1 out
// of a flight of four moves that record to row 3, closes up the others and leaves a size of 3.
// Putting row 5 into a flight of three moves it to row 3 and makes the size 4.
void ToggleInFlight(Sheet* sheet, SheetItem* item) {
  const int slot = Number(item);
  if (slot == 0) return;  // the first flight's leader stays
  const int rows = RosterRows();
  const int block = slot / rows, row = slot % rows, base = block * rows;
  // Taken before the size is changed, since it also gives the row the record moves to.
  const int n = FlyingRows(block, rows);
  const std::int32_t inUse = BlockI32(FB_INUSE);
  if (row < n) {
    SetBlockI32(FB_INUSE, inUse - 1);
    SetFlightSize(block, n - 1);
    MoveRecord(base, row, n - 1);
  } else if (BlockI32(FB_AVAILABLE) > inUse) {
    SetBlockI32(FB_INUSE, inUse + 1);
    SetFlightSize(block, n + 1);
    MoveRecord(base, row, n);
  }
  RedrawRoster(sheet);
}

void ToggleFlight(Sheet* sheet, SheetItem* item) {
  const int block = Number(item);
  const int size = RosterFlightSize(block);
  const std::int32_t inUse = BlockI32(FB_INUSE);
  // The first flight always keeps its leader, so it counts as on only from two pilots up.
  const bool flies = block > 0 ? size != 0 : size > 1;
  if (flies) {
    // A first flight of 4 gives up 3 aircraft and keeps 1; another flight of 4 gives up all 4.
    const int n = block == 0 ? size - 1 : size;
    SetBlockI32(FB_INUSE, inUse - n);
    SetFlightSize(block, size - n);
  } else {
    // Never a negative fill: a record whose counts disagree adds nothing.
    const std::int32_t n =
        std::max<std::int32_t>(0, std::min<std::int32_t>(RosterRows() - size, BlockI32(FB_AVAILABLE) - inUse));
    SetBlockI32(FB_INUSE, inUse + n);
    SetFlightSize(block, size + n);
  }
  RedrawRoster(sheet);
}

void PreviousColumnKind(Sheet* sheet, SheetItem* item) {
  std::uint8_t& kind = Roster(sheet)->columnKind[Number(item)];
  // Adding one less than the number of kinds steps back without going negative: kind 0 becomes the
  // last one.
  kind = static_cast<std::uint8_t>((kind + ROSTER_KINDS - 1) % ROSTER_KINDS);
  RedrawRoster(sheet);
}

void NextColumnKind(Sheet* sheet, SheetItem* item) {
  std::uint8_t& kind = Roster(sheet)->columnKind[Number(item)];
  kind = static_cast<std::uint8_t>((kind + 1) % ROSTER_KINDS);
  RedrawRoster(sheet);
}

void PreviousFormation(Sheet* sheet, SheetItem* item) {
  const int flight = Number(item);
  const int type = RosterFormationType(flight);
  // Stepping back from 0 goes round to 7.
  SetFormationType(flight, type == 0 ? kLastFormation : type - 1);
  // The icons' positions are stored in their items, so they are worked out anew before the sheet
  // is redrawn.
  LayoutFormationPictures(Roster(sheet));
  RedrawRoster(sheet);
}

void NextFormation(Sheet* sheet, SheetItem* item) {
  const int flight = Number(item);
  const int type = RosterFormationType(flight) + 1;
  SetFormationType(flight, type > kLastFormation ? 0 : type);
  LayoutFormationPictures(Roster(sheet));
  RedrawRoster(sheet);
}

// Nothing is stored or undone on the way out: the changes are already in the working records and
// stay there.
void LeaveRosterSheet(Sheet* sheet, SheetItem*) { LaunchSheet(sheet, ReopenFlightSetupSheet); }

// Places the icons of the three flights. Each flight's extent is measured with the leader at the
// origin, then stretched to fill the box, across and up separately, so the picture shows the order
// of the aircraft and not true proportions. All five wingmen are measured even if fewer fly, so
// the picture does not shift when the flight's size changes.
void LayoutFormationPictures(RosterSheet* sheet) {
  for (int f = 0; f < ROSTER_FLIGHTS; ++f) {
    sheet->flightCounter = static_cast<std::int16_t>(f);
    const FlightFormation& formation = FormationOf(RosterFormationType(f));
    std::int32_t px[kWingmen], py[kWingmen];
    // Starting from 0 counts the leader in, even when all the wingmen lie to one side.
    std::int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int j = 0; j < kWingmen; ++j) {
      const FormationSlot& e = formation.slots[j];
      std::int16_t s = 0, c = 0;
      Maths.SinCosFine(e.bearing, s, c);
      px[j] = Scaled(e.distance, s);
      py[j] = Scaled(e.distance, c);
      minX = std::min(minX, px[j]);
      maxX = std::max(maxX, px[j]);
      minY = std::min(minY, py[j]);
      maxY = std::max(maxY, py[j]);
    }
    const std::int32_t w = maxX - minX, h = maxY - minY;
    // An axis on which every aircraft stands in line with the leader has no
    // extent to scale: the flight stands in the middle of the box there.
    const std::int32_t left = kPictureX[f], top = kPictureStep * f + kPictureTop;
    // With wingmen from -100 to 300 across, w is 400 and the first flight's leader stands at 100 x
    // 3800 / 400 + 8200 = 9150. The wingman at 300 is 2850 further on, at 12000, the right edge of
    // the box.
    const std::int32_t lx =
        w == 0 ? left + kBoxWidth / 2 : static_cast<std::int32_t>(-std::int64_t{minX} * kBoxWidth / w) + left;
    const std::int32_t ly =
        h == 0 ? top + kBoxHeight / 2 : top + static_cast<std::int32_t>(std::int64_t{maxY} * kBoxHeight / h);
    RosterItem** icons = sheet->icons + ROSTER_ICONS_PER_FLIGHT * f;
    auto place = [&](RosterItem* icon, std::int32_t x, std::int32_t y) {
      if (icon == nullptr) return;
      // This is the icon's corner. DrawAircraftIcon adds half the icon's size, so an icon on the
      // right edge reaches a full icon width past the box.
      icon->x = static_cast<std::int16_t>(x);
      icon->y = static_cast<std::int16_t>(y);
      SheetItemMessage(sheet, 1, icon);
    };
    place(icons[0], lx, ly);
    for (int j = 0; j < kWingmen; ++j) {
      const std::int32_t dx = w == 0 ? 0 : static_cast<std::int32_t>(std::int64_t{px[j]} * kBoxWidth / w);
      const std::int32_t dy = h == 0 ? 0 : static_cast<std::int32_t>(std::int64_t{py[j]} * kBoxHeight / h);
      // Up in the formation is positive but screen y grows downward, so the offset is subtracted.
      place(icons[j + 1], lx + dx, ly - dy);
    }
  }
}

Sheet* MakeRosterSheet() {
  auto* sheet = new (std::nothrow) RosterSheet;
  if (sheet == nullptr) return nullptr;
  sheet->background = ROSTER_BACKGROUND;
  // The roster can be looked at but not changed while career progress is below 3, or in GM_CAREER1
  // with mission category 4. The editing items are then placed as drawn only and cannot take the
  // focus.
  const bool viewOnly =
      MissionRec.U8(MR_CAREERPROGRESS) < 3 || (GameMode == GM_CAREER1 && MissionRec.I16(MR_MISSIONCATEGORY) == 4);
  sheet->placement = viewOnly ? PLACE_DRAWN : PLACE_DRAWN | PLACE_FOCUSABLE;
  const int edit = sheet->placement;
  const int rows = RosterRows();

  for (int b = 0; b < ROSTER_BLOCKS; ++b) {
    for (int r = 0; r < rows; ++r) {
      const int slot = b * rows + r;
      const std::int32_t y = kBlockY[b] + kRowStep * r;
      // Slot 0 is never focusable, so the first leader cannot be marked for a swap or given orders
      // here.
      AddRosterItem(sheet, slot == 0 ? PLACE_DRAWN : edit, kBlockX[b] + 1120, y, 6760, 1600, slot, DrawRosterCell,
                    DrawRosterCell, ClickRosterSlot);
      // The fourth block gets no position boxes, and no flight box below. Its pilots reach a
      // flight only by a swap.
      if (b < ROSTER_FLIGHTS)
        AddRosterItem(sheet, edit, kBlockX[b], y, 1040, 1160, slot, DrawPositionPlain, DrawPositionSelected,
                      ToggleInFlight);
    }
  }

  // Placed as focusable whatever the editing state, so a roster that is only for viewing can still
  // be left.
  AddRosterItem(sheet, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS, 23880, 7520, 1360, 1480, 0, DrawButton,
                DrawItemPlain, LeaveRosterSheet);

  for (int b = 0; b < ROSTER_BLOCKS; ++b) {
    const std::int32_t h = kBlockH[b], v = kBlockV[b];
    if (b < ROSTER_FLIGHTS)
      AddRosterItem(sheet, edit, h - 6040, v + 80, 960, 2680, b, DrawFlightBoxPlain, DrawFlightBoxSelected,
                    ToggleFlight);
    AddRosterItem(sheet, edit, h, v, 720, 1400, b, DrawButton, DrawItemPlain, PreviousColumnKind);
    AddRosterItem(sheet, edit, h + 960, v, 720, 1400, b, DrawButton, DrawItemPlain, NextColumnKind);
    // The title starts 5080 left of the block's arrows and is 5080 wide, so it ends where they
    // begin.
    AddRosterItem(sheet, PLACE_DRAWN, h - 5080, v, 5080, 1600, b, DrawBlockTitle, nullptr, nullptr);
    AddRosterItem(sheet, PLACE_DRAWN, h - 5000, v + 1600, 6760, 960, b, DrawColumnHeading, nullptr, nullptr);
  }

  for (int k = 0; k < ROSTER_ICONS; ++k)
    sheet->icons[k] =
        AddRosterItem(sheet, PLACE_DRAWN, 0, 0, kIconWidth, kIconHeight, k, DrawAircraftIcon, nullptr, nullptr);
  LayoutFormationPictures(sheet);

  for (int f = 0; f < ROSTER_FLIGHTS; ++f) {
    AddRosterItem(sheet, PLACE_DRAWN, kTitleX[f], kTitleY[f], 4000, 640, f, DrawFormationTitle, nullptr, nullptr);
    AddRosterItem(sheet, edit, kNextX[f], kArrowY[f], 320, 640, f, DrawButton, DrawItemPlain, NextFormation);
    AddRosterItem(sheet, edit, kPreviousX[f], kArrowY[f], 320, 640, f, DrawButton, DrawItemPlain, PreviousFormation);
  }

  // The legend stands in the order of height, with the higher entry at the top and the lower at
  // the bottom.
  AddRosterText(sheet, 21680, 16880, 4000, 800, TEXT_LOWER, kColourLegendLower, DrawLegend);
  AddRosterText(sheet, 21680, 14160, 4000, 800, TEXT_LEADERALT, kColourLegendLevel, DrawLegend);
  AddRosterText(sheet, 21680, 11480, 4000, 800, TEXT_HIGHER, kColourLegendHigher, DrawLegend);
  // The colour 0 has no effect, since DrawCountLabel sets its own.
  AddRosterText(sheet, 7040, 17440, 5120, 640, TEXT_AVAILABLEAC, 0, DrawCountLabel);
  AddRosterText(sheet, 7040, 18240, 5120, 640, TEXT_USEDAC, 0, DrawCountLabel);
  AddRosterItem(sheet, PLACE_DRAWN, 12480, 17440, 960, 640, FB_AVAILABLE, DrawCount, nullptr, nullptr);
  AddRosterItem(sheet, PLACE_DRAWN, 12480, 18240, 960, 640, FB_INUSE, DrawCount, nullptr, nullptr);
  return sheet;
}
