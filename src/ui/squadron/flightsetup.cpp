// The flight set-up sheet. It works on the working copy of the squadron in
// the mission record (the second roster and the working flight block with its
// choice byte): the flight arrows and the orders pop-up change the working
// block at once, the squadron formation buttons only the sheet's own value,
// and accept writes all of it back over the saved squadron.
#include "ui/squadron/flightsetup.h"

#include <cstring>
#include <new>

#include "general/gamestate.h"
#include "general/outcomeflags.h"
#include "graphics/pointer.h"
#include "movecode/formation.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/debrief/casualty.h"
#include "ui/career/hotspotpage.h"
#include "ui/squadron/orderspopup.h"
#include "ui/squadron/rostersheet.h"
#include "ui/career/uigen.h"

namespace {

constexpr std::uint16_t kFontSmall = 26119, kFontName = 26116, kFontLegend = 26114;
constexpr std::uint16_t kPrintParagraph = 0x8000, kPrintCentred = 0x8010, kPrintNotice = 0x801c;
constexpr std::uint16_t kPrintOneLine = 0x8050;

// The rank from which the player commands the squadron's formations.
constexpr int kCommandRank = 3;
// The mission category that the solo career of game mode 1 flies alone.
constexpr int kSoloCategory = 4;
// Flight orders 0 to 5 have a title each.
constexpr int kFlightOrdersCount = 6;

// Images of the sheet's window.
constexpr int kImageHigher = 53, kImageLevel = 54, kImageLower = 55;
constexpr int kImagePrevious = 65, kImagePreviousSelected = 66, kImageNext = 67, kImageNextSelected = 68;

// Palette colours: the height classes lower, level and higher.
constexpr std::uint8_t kColourLower = 4, kColourLevel = 14, kColourHigher = 15;
constexpr std::uint8_t kColourFrame = 15;

// The band is as high as the 680 by which flightlayout.cpp sets a picture above its flight's box.
// The line under the title therefore falls on the box's top edge, where the aircraft begin. Change
// both values together.
constexpr std::int16_t kTitleBand = 680, kTitleInset = 120;
constexpr std::int16_t kRowsY = 16680, kRowHeight = 720;

FlightSetupSheet* AsSetup(Sheet* sheet) { return static_cast<FlightSetupSheet*>(sheet); }
// What the value means depends on the item: an aircraft's number counted from 1, a flight counted
// from 0, or a text reference for the legend and the notices. The cast is unchecked, so it holds
// only for items made by AddItem.
std::int32_t ValueOf(const SheetItem* item) { return static_cast<const FlightSetupItem*>(item)->value; }

int WorkI16(int offset) { return MissionRec.I16(MR_WORKFLIGHTBLOCK + offset); }
int FlightFormationType(int flight) { return WorkI16(FB_FORMATIONS + 2 * flight); }
const FlightFormation& FlightRecord(int flight) {
  return *FlightFormationTable[FormationIndex(FlightFormationType(flight))];
}
// Takes the formation from the sheet and not from the working block, because the block does not
// follow the squadron buttons until accept. Drawing and layout must both use the sheet's value, or
// the names and colours would not match the positions.
const WingFormation& SquadronRecord(const FlightSetupSheet* sheet) {
  return *WingFormationTable[FormationIndex(sheet->squadronFormation)];
}

void Print(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t flags,
           TextRef text) {
  if (text == 0) return;
  PrintTabTextRef(sheet, x, y, w, h, flags, text);
}
void PrintInItem(Sheet* sheet, const SheetItem* item, std::uint16_t flags, TextRef text) {
  Print(sheet, item->x, item->y, item->width, item->height, flags, text);
}
// Does nothing without a line hook or a window, so the drawing members need no checks of their
// own.
void Line(Sheet* sheet, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t colour) {
  const FormsHooks& hooks = CurrentFormsHooks();
  if (hooks.drawLine != nullptr && sheet->window != nullptr) hooks.drawLine(*sheet->window, x0, y0, x1, y1, colour);
}
void Icon(Sheet* sheet, std::int32_t x, std::int32_t y, int image) {
  if (sheet->window != nullptr) DrawIcon(*sheet->window, x, y, image);
}

// ---------------------------------------------------------------------------
// Drawing.

// The buttons are part of the background picture; they darken while a
// pop-up of the sheet has the input.
void DrawButton(Sheet* sheet, SheetItem* item) {
  if (Launch.current == sheet)
    RestoreItemBackground(sheet, item);
  else
    DrawItemDark(sheet, item);
}

// The image of an aircraft by its height class: the flight leader is level.
int HeightClassImage(int heightClass) {
  switch (heightClass) {
    case 0:
      return kImageLower;
    case 1:
      return kImageLevel;
    case 2:
      return kImageHigher;
    default:
      // 0 stands for no image: DrawAircraftIcon then prints only the aircraft's number.
      return 0;
  }
}

void DrawAircraftIcon(Sheet* sheet, SheetItem* item) {
  // The icon's flight and place come from the roster's rows per block; a
  // number past the sheet's three flights shows nothing.
  const int rows = UsableRosterRows(WorkI16(FB_ROWS));
  // The item's value counts from 1. With 6 rows in a block, for example, value 8 gives n = 7,
  // which is flight 1, place 2.
  const int n = ValueOf(item) - 1;
  if (n < 0) return;
  const int flight = n / rows, place = n % rows + 1;
  // The layout moves icons without asking how many aircraft a flight has; those past the flight's
  // size are left out here, at drawing time.
  if (flight >= SETUP_FLIGHTS || place > WorkI16(FB_SIZES + 2 * flight)) return;
  // The leader has no slot in a flight formation, so place 2 reads slot 0, the same slot that
  // FitFlightFormation uses for the first wingman. A squadron formation is indexed by the flight
  // itself instead, and its slot 0 is not read here.
  const int image = place == 1 ? kImageLevel : HeightClassImage(FlightRecord(flight).slots[place - 2].spare);
  // 460 and 340 are half of the item's 920 by 680, so the image is given the item's middle point.
  // Change them along with the size in BuildFlightSetupSheet.
  if (image != 0) Icon(sheet, item->x + 460, item->y + 340, image);
  SetSheetFont(sheet, kFontSmall);
  SetSheetColour(sheet, 0);
  PrintInItem(sheet, item, kPrintOneLine, NumberText(TEXTSYSTEM, place, 1, 0));
}

void DrawFlightPicture(Sheet* sheet, SheetItem* item) {
  const int flight = ValueOf(item);
  if (flight < 0 || flight >= SETUP_FLIGHTS) return;
  std::uint8_t colour = kColourLevel;
  // Flight 0 is the one the others are placed against, so it keeps the level colour. The others
  // take the colour of their slot's height class, and an unknown class stays level too.
  if (flight > 0) {
    switch (SquadronRecord(AsSetup(sheet)).slots[flight].spare) {
      case 0:
        colour = kColourLower;
        break;
      case 1:
        colour = kColourLevel;
        break;
      case 2:
        colour = kColourHigher;
        break;
      default:
        break;
    }
  }
  // The right and bottom edges are the last positions inside the item, hence the - 1: an item at x
  // 600 with width 4880 ends at 5479.
  const std::int32_t l = item->x, t = item->y, r = item->x + item->width - 1, b = item->y + item->height - 1;
  Line(sheet, l, t, r, t, colour);
  Line(sheet, l, t + kTitleBand, r, t + kTitleBand, colour);
  Line(sheet, r, t, r, b, colour);
  Line(sheet, r, b, l, b, colour);
  Line(sheet, l, b, l, t, colour);
  SetSheetFont(sheet, kFontSmall);
  SetSheetColour(sheet, kColourLevel);
  // Tested before Snip0Text wraps it, because Print can test only the wrapped reference and not
  // the name inside.
  const TextRef name = FlightRecord(flight).name;
  if (name != 0)
    Print(sheet, item->x, item->y + kTitleInset, item->width, item->height, kPrintCentred, Snip0Text(TEXTSYSTEM, name));
  // The flight's letter shares the title band with the centred name, starting 120 in from the left
  // edge.
  Print(sheet, item->x + kTitleInset, item->y + kTitleInset, item->width, item->height, kPrintParagraph,
        TextListText(TEXTSYSTEM, LISTFLIGHTLETTER, flight));
}

// The offsets are half of the arrow item's 360 by 400, as with the aircraft icons. All four arrow
// members use the same point, so the image does not jump when the selection changes.
void DrawNextArrow(Sheet* sheet, SheetItem* item) { Icon(sheet, item->x + 180, item->y + 200, kImageNext); }
void DrawNextArrowSelected(Sheet* sheet, SheetItem* item) {
  Icon(sheet, item->x + 180, item->y + 200, kImageNextSelected);
}
void DrawPreviousArrow(Sheet* sheet, SheetItem* item) { Icon(sheet, item->x + 180, item->y + 200, kImagePrevious); }
void DrawPreviousArrowSelected(Sheet* sheet, SheetItem* item) {
  Icon(sheet, item->x + 180, item->y + 200, kImagePreviousSelected);
}

void DrawSquadronFormationName(Sheet* sheet, SheetItem* item) {
  SetSheetColourRange(sheet, 0, 16);
  SetSheetFont(sheet, kFontName);
  const TextRef name = SquadronRecord(AsSetup(sheet)).name;
  if (name != 0) PrintInItem(sheet, item, kPrintOneLine, Snip0Text(TEXTSYSTEM, name));
}

// The item's value is the text itself here. The three colours are those that DrawFlightPicture
// gives to the height classes, so the legend explains the frames; change them only together.
void DrawLegendLabel(Sheet* sheet, SheetItem* item, std::uint8_t colour) {
  SetSheetColour(sheet, colour);
  SetSheetFont(sheet, kFontLegend);
  PrintInItem(sheet, item, kPrintCentred, static_cast<TextRef>(ValueOf(item)));
}
void DrawLegendLower(Sheet* sheet, SheetItem* item) { DrawLegendLabel(sheet, item, kColourLower); }
void DrawLegendLevel(Sheet* sheet, SheetItem* item) { DrawLegendLabel(sheet, item, kColourLevel); }
void DrawLegendHigher(Sheet* sheet, SheetItem* item) { DrawLegendLabel(sheet, item, kColourHigher); }

void DrawFlightLabel(Sheet* sheet, SheetItem* item) {
  DrawItemFrame(sheet, item, kColourFrame);
  SetSheetColour(sheet, kColourFrame);
  SetSheetFont(sheet, kFontSmall);
  TextRef list = 0;
  switch (GameMode) {
    case GM_CAREER0:
    case GM_CAREER3:
    case GM_CAMPAIGN8:
      list = LIST_STAFFEL;
      break;
    case GM_CAREER1:
    case GM_CAREER2:
    case GM_CAMPAIGN9:
      list = LIST_FLIGHT;
      break;
    default:
      // In any other game mode the row keeps its frame but gets no label.
      return;
  }
  PrintInItem(sheet, item, kPrintOneLine, TextListText(TEXTSYSTEM, list, ValueOf(item)));
}

void PrintOrders(Sheet* sheet, SheetItem* item, std::uint8_t colour) {
  SetSheetColour(sheet, colour);
  SetSheetFont(sheet, kFontSmall);
  // Orders past the list (a saved game may hold anything) show no title.
  const int orders = MissionRec.U8(MR_WORKFLIGHTBLOCK + FB_ORDERS + ValueOf(item));
  if (orders < kFlightOrdersCount)
    PrintInItem(sheet, item, kPrintOneLine, TextListText(TEXTSYSTEM, LISTFLIGHTORDERSTITLE, orders));
  // The frame has one colour in both states, so only the title's colour shows the selection. It is
  // drawn even when the orders have no title.
  DrawItemFrame(sheet, item, kColourFrame);
}
void DrawOrders(Sheet* sheet, SheetItem* item) { PrintOrders(sheet, item, kColourFrame); }
void DrawOrdersSelected(Sheet* sheet, SheetItem* item) { PrintOrders(sheet, item, kColourLevel); }

void DrawRelativePosition(Sheet* sheet, SheetItem* item) {
  DrawItemFrame(sheet, item, kColourFrame);
  const int flight = ValueOf(item);
  // The position is relative to flight 0, which therefore shows an empty frame.
  if (flight <= 0 || flight >= SETUP_FLIGHTS) return;
  const FormationSlot& e = SquadronRecord(AsSetup(sheet)).slots[flight];
  SetSheetFont(sheet, kFontSmall);
  SetSheetColour(sheet, kColourFrame);
  // Turns a 16-bit bearing into whole degrees, cutting the fraction: 16384 * 360 / 65535 gives 90.
  // The largest product, 65535 * 360, is about 23.6 million and fits in 32 bits.
  const std::int32_t degrees = static_cast<std::int32_t>(e.bearing) * 360 / 65535;
  PrintInItem(sheet, item, kPrintCentred,
              SnipN3(TEXTSYSTEM, TEXT_FLIGHTINFO, NumberText(TEXTSYSTEM, e.distance / 100, 4, 0),
                     NumberText(TEXTSYSTEM, degrees, 3, 2), NumberText(TEXTSYSTEM, e.height / 100, 4, 4)));
}

void DrawNotice(Sheet* sheet, SheetItem* item) {
  DrawItemFrame(sheet, item, kColourLower);
  SetSheetColour(sheet, kColourLevel);
  SetSheetFont(sheet, kFontLegend);
  PrintInItem(sheet, item, kPrintNotice, static_cast<TextRef>(ValueOf(item)));
}

// ---------------------------------------------------------------------------
// Building.

FlightSetupItem* AddItem(Sheet* sheet, int placement, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                         std::int32_t value, ItemCallback draw, ItemCallback drawSelected, ItemCallback activate) {
  // The returned pointer matters for icons, pictures and arrows: the sheet keeps it so that the
  // layout can move the item later. The other items stay where they are put.
  auto* item = SheetItemInit(new FlightSetupItem, x, y, w, h);
  item->value = value;
  item->draw = draw;
  item->drawSelected = drawSelected;
  item->activate = activate;
  return AddSheetItem(sheet, placement, item);
}

void AddButton(Sheet* sheet, int placement, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
               ItemCallback activate) {
  // The value is 0 because none of the buttons' callbacks reads it.
  AddItem(sheet, placement, x, y, w, h, 0, DrawButton, DrawItemPlain, activate);
}

bool ViewOnlyRank() { return MissionRec.U8(MR_CAREERPROGRESS) < kCommandRank; }
// Both conditions are needed: a mission of this category in another game mode leaves the
// formations open to change.
bool SoloMission() { return MissionRec.I16(MR_MISSIONCATEGORY) == kSoloCategory && GameMode == GM_CAREER1; }

Sheet* BuildFlightSetupSheet() {
  auto* sheet = new (std::nothrow) FlightSetupSheet;
  if (sheet == nullptr) return nullptr;
  sheet->background = FLIGHTSETUP_PICTURE;
  sheet->squadronFormation = static_cast<std::int16_t>(WorkI16(FB_SQUADRONFORMATION));
  // The conditional binds last: either restriction gives PLACE_DRAWN alone, otherwise the item can
  // take the focus as well. Squadron arrows, flight arrows and orders all use this value, so a
  // restricted player still sees them but cannot select them.
  sheet->editingPlacement = ViewOnlyRank() || SoloMission() ? PLACE_DRAWN : PLACE_DRAWN | PLACE_FOCUSABLE;
  const int editing = sheet->editingPlacement;
  constexpr int kButton = PLACE_DRAWN | PLACE_FOCUSABLE;

  AddButton(sheet, kButton, 24040, 7560, 1440, 1480, AcceptFlightSetup);
  AddButton(sheet, kButton, 22040, 7640, 1440, 1280, CancelFlightSetup);
  AddButton(sheet, editing, 24040, 1040, 960, 1880, NextSquadronFormation);
  AddButton(sheet, editing, 22480, 1040, 960, 1880, PreviousSquadronFormation);
  // The first focus goes to the roster button, which can be selected at every rank, unlike the
  // items that use `editing`.
  AddButton(sheet, kButton | PLACE_FOCUS, 23000, 3280, 1480, 2000, ShowRoster);
  AddButton(sheet, kButton, 22040, 5600, 1560, 1800, ShowWoundedPilots);
  AddButton(sheet, kButton, 23880, 5720, 1480, 1680, ShowDeadPilots);

  // The position 600, 2400 is only a start, the corner of the area the leaders fill;
  // RelayoutFlights below sets the real one. The value is i + 1 because DrawAircraftIcon counts
  // from 1.
  for (int i = 0; i < SETUP_ICONS; ++i)
    sheet->icons[i] = AddItem(sheet, PLACE_DRAWN, 600, 2400, 920, 680, i + 1, DrawAircraftIcon, nullptr, nullptr);
  for (int f = 0; f < SETUP_FLIGHTS; ++f) {
    sheet->pictures[f] =
        AddItem(sheet, PLACE_DRAWN, 600, 2400, 4880, 4520, f, DrawFlightPicture, DrawFlightPicture, nullptr);
    sheet->nextArrows[f] =
        AddItem(sheet, editing, 600, 2400, 360, 400, f, DrawNextArrow, DrawNextArrowSelected, NextFlightFormation);
    sheet->previousArrows[f] = AddItem(sheet, editing, 600, 2400, 360, 400, f, DrawPreviousArrow,
                                       DrawPreviousArrowSelected, PreviousFlightFormation);
  }
  // Needs the icons, pictures and arrows to exist and squadronFormation to be set, since it moves
  // the items through the sheet's arrays and passes over null ones. Called any earlier, it would
  // leave them all at the starting corner.
  RelayoutFlights(sheet);

  AddItem(sheet, PLACE_DRAWN, 360, 1000, 21040, 720, 0, DrawSquadronFormationName, nullptr, nullptr);
  AddItem(sheet, PLACE_DRAWN, 21680, 16880, 4000, 800, TEXT_LOWER, DrawLegendLower, nullptr, nullptr);
  AddItem(sheet, PLACE_DRAWN, 21680, 14160, 4000, 800, TEXT_LEADERALT, DrawLegendLevel, nullptr, nullptr);
  AddItem(sheet, PLACE_DRAWN, 21680, 11480, 4000, 800, TEXT_HIGHER, DrawLegendHigher, nullptr, nullptr);
  // One table row per flight, at y 16680, 17400 and 18120. The three columns join without a gap:
  // 400 + 4960 = 5360, 5360 + 8000 = 13360, and the last ends at 21360.
  for (int f = 0; f < SETUP_FLIGHTS; ++f) {
    const auto y = static_cast<std::int16_t>(kRowsY + kRowHeight * f);
    AddItem(sheet, PLACE_DRAWN, 400, y, 4960, kRowHeight, f, DrawFlightLabel, nullptr, nullptr);
    AddItem(sheet, editing, 5360, y, 8000, kRowHeight, f, DrawOrders, DrawOrdersSelected, ChooseFlightOrders);
    AddItem(sheet, PLACE_DRAWN, 13360, y, 8000, kRowHeight, f, DrawRelativePosition, nullptr, nullptr);
  }
  if (ViewOnlyRank())
    AddItem(sheet, PLACE_DRAWN, 14480, 1160, 6720, 4480, TEXT_ORDERSIGNORED, DrawNotice, nullptr, nullptr);
  if (SoloMission())
    AddItem(sheet, PLACE_DRAWN, 14480, 1160, 6720, 4480, TEXT_ROVINGCOMMISSIONSOLO, DrawNotice, nullptr, nullptr);
  return sheet;
}

// The destination comes first, as in memmove. Both arguments are offsets into the mission record,
// and FLIGHTBLOCK_RUN bytes must fit behind each.
void CopyFlightBlock(int to, int from) {
  std::memmove(MissionRec.bytes + to, MissionRec.bytes + from, FLIGHTBLOCK_RUN);
}

// The casualty notice of one list, which comes back here.
void ShowCasualties(Sheet* sheet, int listBit) {
  OutcomeFlags flags = OutcomeArray();
  // Old flags are cleared first so that the casualty sheet finds just the chosen list and the mark
  // that it was opened from here.
  flags.ClearAll();
  flags.Set(listBit).Set(OB_FROM_FLIGHT_SETUP);
  LaunchSheet(sheet, MakeCasualtySheet);
}

void StepFlightFormation(Sheet* sheet, SheetItem* item, int step) {
  const int flight = ValueOf(item);
  if (flight < 0 || flight >= SETUP_FLIGHTS) return;
  const int at = MR_WORKFLIGHTBLOCK + FB_FORMATIONS + 2 * flight;
  // Steps around the selectable types: forward from the last gives 0, back from 0 gives the last.
  // A stored type beyond them goes to 0 on a forward step, while a backward step lowers it by one.
  int type = MissionRec.I16(at);
  if (step > 0)
    type = type + 1 >= FLIGHT_FORMATIONS_SELECTABLE ? 0 : type + 1;
  else
    type = type == 0 ? FLIGHT_FORMATIONS_SELECTABLE - 1 : type - 1;
  MissionRec.Set16(at, static_cast<std::uint32_t>(type));
  // The whole layout must run, not just this flight's fit. FitFlightFormation moves the leader on
  // from where he stands, so a second call without placing him afresh would shift the flight
  // again, by 1900 each time for a formation centred across its box.
  RelayoutFlights(AsSetup(sheet));
  SheetItemMessage(sheet, 4, nullptr);
}

}  // namespace

// Refills both working parts from the saved squadron, which drops whatever an earlier visit left
// in them. The copies come before the build because the build reads the formations from the
// working block.
Sheet* MakeFlightSetupSheet() {
  CopySquadronPilots(MissionRec.bytes + MR_WORKROSTER, MissionRec.bytes + MR_ROSTER);
  CopyFlightBlock(MR_WORKFLIGHTBLOCK, MR_SAVEDFLIGHTBLOCK);
  return BuildFlightSetupSheet();
}

// Skips the two copies of MakeFlightSetupSheet, so flight formations and orders changed in the
// working block are still there when the sheet is built again.
Sheet* ReopenFlightSetupSheet() { return BuildFlightSetupSheet(); }

void AcceptFlightSetup(Sheet* sheet, SheetItem*) {
  CopySquadronPilots(MissionRec.bytes + MR_ROSTER, MissionRec.bytes + MR_WORKROSTER);
  // The sheet's formation has to enter the working block before the block is copied, or the saved
  // squadron would keep the block's older value.
  MissionRec.Set16(MR_WORKFLIGHTBLOCK + FB_SQUADRONFORMATION,
                   static_cast<std::uint16_t>(AsSetup(sheet)->squadronFormation));
  CopyFlightBlock(MR_SAVEDFLIGHTBLOCK, MR_WORKFLIGHTBLOCK);
  LeavePage(sheet);
}

// There is nothing to undo, since edits touch only the sheet and the working copies. Those copies
// keep their changes until MakeFlightSetupSheet fills them again.
void CancelFlightSetup(Sheet* sheet, SheetItem*) { LeavePage(sheet); }

void ShowRoster(Sheet* sheet, SheetItem*) { LaunchSheet(sheet, MakeRosterSheet); }

void ShowDeadPilots(Sheet* sheet, SheetItem*) { ShowCasualties(sheet, OB_SHOW_DEAD); }
void ShowWoundedPilots(Sheet* sheet, SheetItem*) { ShowCasualties(sheet, OB_SHOW_WOUNDED); }

void PreviousSquadronFormation(Sheet* sheet, SheetItem*) {
  FlightSetupSheet* s = AsSetup(sheet);
  s->squadronFormation = static_cast<std::int16_t>(s->squadronFormation == 0 ? SQUADRON_FORMATIONS_SELECTABLE - 1
                                                                             : s->squadronFormation - 1);
  RelayoutFlights(s);
  SheetItemMessage(sheet, 4, nullptr);
}

void NextSquadronFormation(Sheet* sheet, SheetItem*) {
  FlightSetupSheet* s = AsSetup(sheet);
  const int next = s->squadronFormation + 1;
  // A value already past the selectable formations also goes to 0 here, so a forward step always
  // ends inside the range for any stored value from 0 up.
  s->squadronFormation = static_cast<std::int16_t>(next >= SQUADRON_FORMATIONS_SELECTABLE ? 0 : next);
  RelayoutFlights(s);
  SheetItemMessage(sheet, 4, nullptr);
}

void PreviousFlightFormation(Sheet* sheet, SheetItem* item) { StepFlightFormation(sheet, item, -1); }
void NextFlightFormation(Sheet* sheet, SheetItem* item) { StepFlightFormation(sheet, item, 1); }

void ChooseFlightOrders(Sheet* sheet, SheetItem* item) {
  const int flight = ValueOf(item);
  if (flight < 0 || flight >= SETUP_FLIGHTS || sheet->child != nullptr) return;
  // The whole sheet redrawn first, so that its buttons take their dark look
  // under the pop-up.
  SheetItemMessage(sheet, 5, nullptr);
  // Orders take one byte per flight, so the flight is added as it is; formations take two bytes
  // and need 2 * flight.
  const auto orders = static_cast<std::int16_t>(MissionRec.U8(MR_WORKFLIGHTBLOCK + FB_ORDERS + flight));
  Sheet* popup =
      MakeFlightChoicePopup({3400, 5440}, {16480, 13760}, sheet->window, orders, static_cast<std::int16_t>(flight));
  // A pop-up that ChildSheet refuses still belongs to this function and has to be deleted here.
  if (popup != nullptr && !ChildSheet(sheet, popup)) delete popup;
}
