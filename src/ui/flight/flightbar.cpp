// The information bar above the 3-D view: its panels' places and what each
// is given, their drawing, and the manager that keeps them up to date.
#include "ui/flight/flightbar.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "3d/animdata.h"
#include "3d/ground.h"
#include "3d/lstream.h"
#include "3d/simlink.h"
#include "3d/viewsel.h"
#include "ai/messages.h"
#include "bfields/persons.h"
#include "graphics/draw2d.h"
#include "graphics/sprites.h"
#include "general/commsession.h"
#include "general/gameclock.h"
#include "general/settings.h"
#include "movecode/automove.h"
#include "movecode/flymodel.h"
#include "movecode/moveprim.h"
#include "movecode/netplay.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"

namespace {

const Item* debugItem = nullptr;

// The layout table of the bar: slot, x, width, row (1-3).
struct PanelPlace {
  int slot;
  std::int16_t x, width;
  int row;
};
constexpr PanelPlace kPanels[] = {
    {0, 0, 25600, 1},     {20, 320, 640, 1},   {19, 1280, 640, 1},   {12, 4000, 1200, 1},  {1, 5200, 1600, 1},
    {2, 6400, 2400, 1},   {13, 8800, 1680, 1}, {3, 10480, 640, 1},   {4, 11600, 2400, 1},  {14, 14000, 1200, 1},
    {5, 15200, 600, 1},   {6, 16400, 2400, 1}, {7, 20000, 600, 1},   {8, 16400, 3600, 1},  {15, 18800, 1200, 1},
    {16, 20000, 720, 1},  {9, 20720, 600, 1},  {10, 21600, 2400, 1}, {17, 24000, 1200, 1}, {11, 25200, 400, 1},
    {21, 0, 6400, 2},     {22, 6400, 6400, 2}, {23, 12800, 6400, 2}, {24, 19200, 6400, 2}, {26, 0, 25600, 2},
    {18, 0, 25600, 3},    {28, 2160, 3760, 3}, {29, 7600, 2960, 3},  {30, 12000, 1680, 3}, {31, 17200, 2400, 3},
    {32, 22800, 1600, 3}, {27, 0, 25600, 3},
};
// What each slot's panel is given: a text, an index, or a value cell with its start.
struct PanelStart {
  std::int32_t parameter;
  bool cell;
  std::int32_t initial;
};
PanelStart StartOf(int slot) {
  switch (slot) {
    case 0:
      return {965, false, 0};
    case 1:
      return {974, false, 0};
    case 2:
      return {966, false, 0};
    case 3:
      return {975, false, 0};
    case 4:
      return {969, false, 0};
    case 5:
      return {977, false, 0};
    case 6:
      return {967, false, 0};
    case 8:
      return {1, false, 0};
    case 10:
      return {972, false, 0};
    case 11:
      return {978, false, 0};
    case 12:
      return {0, true, -1};
    case 19:
    case 20:
      return {0, true, 9};
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 30:
    case 31:
    case 32:
      return {0, true, 0};
    case 21:
    case 22:
    case 23:
    case 24:
      return {slot - 21, false, 0};
    case 26:
      return {5, false, 0};
    case 28:
      return {0, true, GameView.current.ViewTarg};
    case 29:
      return {0, true, GameView.current.ViewMode};
    default:
      return {0, false, 0};
  }
}

// ---------------------------------------------------------------------------
// Where the values come from.

constexpr int kRackKind = 16;  // a bomb rack's launcher kind

std::int32_t LandscapeGround(std::int32_t x, std::int32_t y, std::int32_t z) { return PointGroundHeight(x, y, z); }
int FirstLauncherRoundsOf(Item& item) { return FirstLauncherRounds(item); }
// The bombs of the first rack among the weapon launchers: the guns come
// first in an aircraft's list, so the rack is seldom launcher 0.
int FirstRackRounds(Item& item) {
  for (int n = 0; n < LAUNCHER_STORES; ++n) {
    std::int32_t x = 0, y = 0, z = 0;
    if (const std::uint8_t* store = FindWeaponLauncher(item, n, x, y, z, kRackKind)) return StoreRounds(store);
  }
  return 0;
}
BarSources sources{LandscapeGround, FirstLauncherRoundsOf, FirstRackRounds};

constexpr int kPopupSlot = 26;
constexpr int kStatusSlot = 27;
constexpr int kViewLabelsSlot = 18;
constexpr int kVieweeSlot = 28;
constexpr int kViewTypeSlot = 29;
constexpr std::int16_t kStatusHome = 2 * BAR_ROW_HEIGHT;  // row 3
constexpr std::int16_t kPopupHome = BAR_ROW_HEIGHT;       // row 2
constexpr int kVieweeCount = 11;
constexpr int kViewTypeCount = 10;
// Half a degree: a message's bearing is rounded to whole degrees with it.
constexpr int kHalfDegree = 91;

FlightBarBase& Bar(Sheet* sheet) { return *static_cast<FlightBarBase*>(sheet); }
BarPanel& Panel(SheetItem* item) { return *static_cast<BarPanel*>(item); }
int Rows() { return Settings.barRows; }
AirItem* Player() { return TheFlightModel.aircraft; }

// A unit divisor of 0 reads as 1.
std::int32_t Divisor(std::uint16_t d) { return d == 0 ? 1 : d; }
std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

FileNum BarFont() { return std::abs(Settings.displayWidth) < 640 ? BAR_FONT_SMALL : BAR_FONT; }

// Fills with the colour itself (not a remap), so that the palette index
// shows the same in a 16-bit mode.
void Fill(Sheet* sheet, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t colour) {
  const FormsHooks& hooks = CurrentFormsHooks();
  if (hooks.fillRect != nullptr && sheet->window != nullptr) hooks.fillRect(*sheet->window, x, y, w, h, colour);
}
void Fill(Sheet* sheet, SheetItem* item, std::uint8_t colour) {
  Fill(sheet, item->x, item->y, item->width, item->height, colour);
}

// Prints a text into the item's box from `offset` units in. A built text
// (a value, a player's name) is printed from a permanent page of its own, as
// texts from outside are, so that one too wide for its panel is cut rather
// than ending the program; it is freed once printed, whether or not anything
// printed it. The bar's font is a shade font, whose glyphs land 15 steps above
// the colour it is given: it is given the colour under the bar's own, which
// keeps the bar's low colours, the ones that hold their daytime values in the
// dusk and night palettes.
void Print(Sheet* sheet, SheetItem* item, std::int32_t offset, std::uint16_t flags, TextRef text, std::uint8_t colour) {
  TextRef page = 0;
  if (TextPageOf(text) == TEXTPAGE_BUILD) text = AllocPermText(TEXTSYSTEM, text, page);
  const FormsHooks& hooks = CurrentFormsHooks();
  if (hooks.printText != nullptr && sheet->window != nullptr && item->width > offset)
    hooks.printText(*sheet->window, item->x + offset, item->y, item->width - offset, item->height, flags, text,
                    BarFont(), ShadeFontColourFor(colour));
  if (page != 0) FreePermPage(TEXTSYSTEM, page);
}

TextRef Number(std::int32_t v, int width, int style) { return NumberText(TEXTSYSTEM, v, width, style); }
bool ShowsRange(std::int32_t viewType) { return viewType == 0 || viewType == 2; }
std::int32_t ViewType(Sheet* sheet) {
  const BarPanel* p = Bar(sheet).panels[kViewTypeSlot];
  return p != nullptr ? p->value : -1;
}

void Redraw(FlightBarBase& bar, int slot) {
  if (BarPanel* p = bar.panels[slot]) SheetItemMessage(&bar, 2, p);
}
// A value slot is written, and its panel redrawn, only when the value changes.
void SetSlot(FlightBarBase& bar, int slot, std::int32_t v) {
  BarPanel* p = bar.panels[slot];
  if (p == nullptr || p->value == v) return;
  p->value = v;
  SheetItemMessage(&bar, 2, p);
}
void MoveTo(FlightBarBase& bar, int slot, std::int32_t y) {
  if (BarPanel* p = bar.panels[slot]) p->y = static_cast<std::int16_t>(y);
}

// A number followed by a text without parameters, as one built text.
TextRef NumberThenText(std::int32_t v, int width, int style, TextRef text, const char* between) {
  const TextRef number = Number(v, width, style);
  const TextRef words = Snip0Text(TEXTSYSTEM, text);
  std::string joined = TextOfRef(TEXTSYSTEM, number);
  joined += between;
  joined += TextOfRef(TEXTSYSTEM, words);
  FreeTempString(TEXTSYSTEM, number);
  FreeTempString(TEXTSYSTEM, words);
  return TempString(TEXTSYSTEM, joined.c_str());
}

// ---------------------------------------------------------------------------
// The draw handlers.

void Blank(Sheet*, SheetItem*) {}
void Label(Sheet* sheet, SheetItem* item) {
  if (Rows() > 0) Print(sheet, item, 0, BAR_PRINT_LABEL, static_cast<TextRef>(Panel(item).parameter), BAR_TEXT);
}
void LabelRight(Sheet* sheet, SheetItem* item) {
  if (Rows() > 0) Print(sheet, item, 0, BAR_PRINT_RIGHT, static_cast<TextRef>(Panel(item).parameter), BAR_TEXT);
}
void RowBackground(Sheet* sheet, SheetItem* item) {
  if (Rows() <= 0) return;
  Fill(sheet, item, BAR_BACKGROUND);
  Print(sheet, item, 2240, BAR_PRINT_LABEL, static_cast<TextRef>(Panel(item).parameter), BAR_TEXT);
}
void Lamp(Sheet* sheet, SheetItem* item) { Fill(sheet, item, static_cast<std::uint8_t>(Panel(item).value)); }

void NumberPanel(Sheet* sheet, SheetItem* item) {
  const std::int32_t v = Panel(item).value;
  if (Rows() <= 0 || v == -1 || v < -BAR_NUMBER_LIMIT || v > BAR_NUMBER_LIMIT) return;
  Fill(sheet, item, BAR_BACKGROUND);
  Print(sheet, item, 0, BAR_PRINT_RIGHT, Number(v, 0, 0), BAR_TEXT);
}
void HeadingPanel(Sheet* sheet, SheetItem* item) {
  const std::int32_t v = Panel(item).value;
  if (Rows() <= 0 || v == -1) return;
  Fill(sheet, item, BAR_BACKGROUND);
  Print(sheet, item, 0, BAR_PRINT_RIGHT, Number(v, 3, 2), BAR_TEXT);
}

void TextListPanel(Sheet* sheet, SheetItem* item) {
  const BarPanel& p = Panel(item);
  const bool viewee = p.slot == kVieweeSlot;
  const int count = viewee ? kVieweeCount : kViewTypeCount;
  if (Rows() <= 0 || p.value < 0 || p.value >= count) return;
  Print(sheet, item, 0, BAR_PRINT_LABEL, TextListText(TEXTSYSTEM, viewee ? LIST_VIEWEE : LIST_VIEWTYPE, p.value),
        BAR_TEXT);
}
void RangePanel(Sheet* sheet, SheetItem* item) {
  const std::int32_t v = Panel(item).value;
  if (Rows() <= 0 || !ShowsRange(ViewType(sheet)) || v == -1 || v < -BAR_NUMBER_LIMIT || v > BAR_NUMBER_LIMIT) return;
  Fill(sheet, item, BAR_BACKGROUND);
  Print(sheet, item, 0, BAR_PRINT_RIGHT, Number(v, 0, 0), BAR_TEXT);
}
void BearingPanel(Sheet* sheet, SheetItem* item) {
  const std::int32_t v = Panel(item).value;
  if (Rows() <= 0 || !ShowsRange(ViewType(sheet))) return;
  Fill(sheet, item, BAR_BACKGROUND);
  // The side follows the digits as one text, so that it never overlaps them
  // whatever the font's width.
  const TextRef side = v > 0 ? TEXT_DEGRIGHT : v < 0 ? TEXT_DEGLEFT : TEXT_BEARINGUNITS;
  Print(sheet, item, 0, BAR_PRINT_LABEL, NumberThenText(std::abs(v), 3, 2, side, ""), BAR_TEXT);
}
void HeightDifferencePanel(Sheet* sheet, SheetItem* item) {
  if (Rows() <= 0 || !ShowsRange(ViewType(sheet))) return;
  const std::int32_t v = Clamp(Panel(item).value, -BAR_HEIGHT_DIFFERENCE_LIMIT, BAR_HEIGHT_DIFFERENCE_LIMIT);
  Fill(sheet, item, BAR_BACKGROUND);
  Print(sheet, item, 0, BAR_PRINT_RIGHT, Number(v, 0, 4), BAR_TEXT);
}

void TargetLabels(Sheet* sheet, SheetItem* item) {
  if (Rows() <= 0) return;
  Fill(sheet, item, BAR_BACKGROUND);
  Print(sheet, item, 0, BAR_PRINT_LABEL, TEXT_VIEWEEINFO, BAR_TEXT);
  Print(sheet, item, 4000, BAR_PRINT_LABEL, TEXT_VIEWTYPEINFO, BAR_TEXT);
  if (!ShowsRange(ViewType(sheet))) return;
  Print(sheet, item, 10400, BAR_PRINT_LABEL, TEXT_RANGE, BAR_TEXT);
  Print(sheet, item, 13680, BAR_PRINT_LABEL, TEXT_RANGEUNITS, BAR_TEXT);
  Print(sheet, item, 14400, BAR_PRINT_LABEL, TEXT_RELBEARING, BAR_TEXT);
  Print(sheet, item, 20400, BAR_PRINT_LABEL, TEXT_RELALT, BAR_TEXT);
  Print(sheet, item, 24800, BAR_PRINT_LABEL, TEXT_HEIGHTUNITS, BAR_TEXT);
}

TextRef StatusText(std::uint8_t code) {
  switch (code) {
    case 2:
      return TEXT_IMPACTTOGGLEON;
    case 3:
      return TEXT_IMPACTTOGGLEOFF;
    case 4:
      return TEXT_PADLOCKNOAVAIL;
    case 5:
      return TEXT_VIEWINFO2;
    case 6:
      return TEXT_NOTARGETINRANGE;
    case 7:
      return TEXT_NOTARGETVIS;
    default:
      return 0;
  }
}
void StatusLine(Sheet* sheet, SheetItem* item) {
  const FlightBarBase& bar = Bar(sheet);
  if (bar.barWord4 <= 0) return;
  Fill(sheet, item, BAR_BACKGROUND);
  if (const TextRef text = StatusText(bar.statusCode)) Print(sheet, item, 0, BAR_PRINT_MESSAGE, text, BAR_TEXT);
}

// What a message panel shows: an entry of the queue or the pop-up's copy.
struct ShownMessage {
  std::uint8_t kind;
  std::uint16_t text;
  Item* subject;
  bool ownPosition;
  std::int32_t x, y, z;
};
ShownMessage EntryMessage(const MessageEntry& e) {
  return {e.kind, e.text, e.subject, e.ownPosition != 0, e.X, e.Y, e.Z};
}
ShownMessage PopupMessage(const FlightBarBase& bar) {
  return {bar.popupKind, bar.popupText, bar.popupSubject, bar.popupOwnPosition != 0,
          bar.popupX,    bar.popupY,    bar.popupZ};
}
// The message's place: its own, or its subject's. False when it has neither.
bool MessagePlace(const ShownMessage& m, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
  if (m.ownPosition) {
    x = m.x, y = m.y, z = m.z;
    return true;
  }
  if (m.subject == nullptr) return false;
  x = m.subject->X, y = m.subject->Y, z = m.subject->Z;
  return true;
}

// Player n's name (0-7) as a text: the session's copy taken at the start,
// which NUL or its 24th byte ends, shown as typed. None for a player outside
// the eight or without a name.
bool PlayerNameText(int n, TextRef& text) {
  if (n < 0 || n >= SESSION_MAXPLAYERS) return false;
  char name[SESSION_NAMECOPY_BYTES + 1] = {};
  std::memcpy(name, Session.nameCopies[n], SESSION_NAMECOPY_BYTES);
  if (name[0] == 0) return false;
  text = TypedText(TEXTSYSTEM, name);
  return true;
}
// The player (0-7) whose aircraft in the allocation list the subject is, or -1.
int SubjectPlayer(const Item* subject) {
  if (subject == nullptr) return -1;
  const std::uint16_t uid = subject->UID();
  for (int n = 0; n < NET_PLAYERS; ++n) {
    const std::int32_t own = Net.allocation.aircraftUid[n];
    if (own != 0 && (own & 0x0FFF) == uid) return n;
  }
  return -1;
}

// The text of a message about a player of a multiplayer game, or 0.
TextRef PlayerMessageText(const ShownMessage& m) {
  const int player = m.kind - 11;
  switch (m.text) {
    case 1:
      return TEXT_YOUCRASHED;
    case 8:
      return TEXT_YOUDIED;
    default:
      break;
  }
  TextRef own = 0;
  if (m.text > 10 || !PlayerNameText(player, own)) return 0;
  TextRef subject = 0;
  switch (m.text) {
    case 2:
      return SnipN1(TEXTSYSTEM, TEXT_YOUCOLLIDEDWITHP, own);
    case 3:
      return SnipN1(TEXTSYSTEM, TEXT_PCRASHED, own);
    case 5:
      return SnipN1(TEXTSYSTEM, TEXT_KILLEDBYP, own);
    case 6:
      return SnipN1(TEXTSYSTEM, TEXT_KILLEDP, own);
    case 7:
      return SnipN1(TEXTSYSTEM, TEXT_LEFTGAME, own);
    case 9:
      return SnipN1(TEXTSYSTEM, TEXT_PDIED, own);
    case 10:
      return SnipN1(TEXTSYSTEM, TEXT_PCHEATED, own);
    case 4:
      if (!PlayerNameText(SubjectPlayer(m.subject), subject)) break;
      return SnipN2(TEXTSYSTEM, TEXT_PCOLLIDEDWITHP, own, subject);
    case 0:
      if (!PlayerNameText(SubjectPlayer(m.subject), subject)) break;
      return SnipN2(TEXTSYSTEM, TEXT_PKILLEDBYP, subject, own);
    default:
      break;
  }
  FreeTempString(TEXTSYSTEM, own);
  return 0;
}

void MessagePanel(Sheet* sheet, SheetItem* item) {
  FlightBarBase& bar = Bar(sheet);
  BarPanel& panel = Panel(item);
  const bool popup = panel.slot == kPopupSlot;
  const int index = popup ? 0 : Clamp(panel.parameter, 0, 3);
  if (popup ? bar.barWord3 <= 0 : (Rows() < 2 || bar.barWord3 > 0)) return;
  MessageQueue& queue = ThePersons.messages;
  const ShownMessage m = popup ? PopupMessage(bar) : EntryMessage(queue.entries[index]);

  Fill(sheet, item, BAR_BACKGROUND);
  const std::uint8_t colour = popup ? BAR_POPUP_TEXT : BAR_MESSAGE_COLOURS[index];
  panel.shownKind = m.kind;
  panel.shownText = m.text;

  AirItem* player = Player();
  std::int32_t x = 0, y = 0, z = 0;
  const bool placed = MessagePlace(m, x, y, z);
  TextRef text = 0;
  bool onCourse = false;
  bool clearCombat = false;
  if (m.kind == 1) {
    if (placed && player != nullptr) {
      RangeBearingToPoint(*player, x, y, z);
      const auto d = static_cast<std::int16_t>(MoveTarget.targetBearing + kHalfDegree - player->Heading);
      const std::int32_t w = d * 360 / 65536;
      if (w >= 1)
        text = NumberThenText(w, 0, 0, TEXT_RIGHT, " ");
      else if (w < 0)
        text = NumberThenText(-w, 0, 0, TEXT_LEFT, " ");
      else {
        text = TEXT_GM_ONCOURSE;
        onCourse = true;
      }
    }
  } else if (m.kind == 2) {
    text = SnipN1(TEXTSYSTEM, TEXT_GM_PASSEDWPNO, Snip0Text(TEXTSYSTEM, m.text));
  } else if (m.kind == 6) {
    if (m.text != 0 && m.text != TEXT_GM_AIRCRAFTINCOMBAT) {
      text = m.text;
    } else if (m.subject != nullptr && placed && player != nullptr) {
      RangeBearingToPoint(*player, x, y, z);
      const std::int32_t bearing = (MoveTarget.targetBearing * 360) >> 16;
      text = SnipN2(TEXTSYSTEM, TEXT_GM_AIRCRAFTINCOMBAT, Number(bearing, 3, 2),
                    Number(MoveTarget.targetRange / 100, 3, 0));
      clearCombat = !m.ownPosition && m.subject->ItemFlag(1);
    }
  } else if (m.kind == 3 || m.kind == 4 || m.kind == 5 || m.kind == 7 || m.kind == 8) {
    text = m.text;
  } else if ((m.kind >= 11 && m.kind <= 18) || m.kind == 21) {
    text = PlayerMessageText(m);
  }
  if (text != 0) Print(sheet, item, 0, BAR_PRINT_MESSAGE, text, colour);
  if (clearCombat) ClearMessages(queue, 6);
  if (onCourse) ClearMessages(queue, 1);
}

// ---------------------------------------------------------------------------
// The manager's steps.

// The bar laid out afresh for `rows`: the pop-up ends next frame, the status
// line at once, and the row the count ends with is redrawn.
void LayOut(FlightBarBase& bar, int rows) {
  bar.rowsLaidOut = static_cast<std::int16_t>(rows);
  bar.rowsShown = static_cast<std::int16_t>(rows);
  if (bar.barWord3 > 0) bar.barWord3 = 1;
  bar.barWord4 = 0;
  MoveTo(bar, kStatusSlot, kStatusHome);
  MoveTo(bar, kPopupSlot, kPopupHome);
  switch (rows) {
    case 1:
      for (int slot = 0; slot <= 17; ++slot) Redraw(bar, slot);
      Redraw(bar, 19);
      Redraw(bar, 20);
      break;
    case 2:
      for (int slot = 21; slot <= 24; ++slot) Redraw(bar, slot);
      break;
    case 3: {
      // The labels clear the whole row: the view fields are drawn again with them.
      Redraw(bar, kViewLabelsSlot);
      const int last = ShowsRange(bar.panels[kViewTypeSlot] ? bar.panels[kViewTypeSlot]->value : -1) ? 32 : 29;
      for (int slot = kVieweeSlot; slot <= last; ++slot) Redraw(bar, slot);
      break;
    }
    default:
      break;
  }
}

void RedrawViewRow(FlightBarBase& bar) {
  Redraw(bar, kViewLabelsSlot);
  for (int slot = kVieweeSlot; slot <= 32; ++slot) Redraw(bar, slot);
}

void CountDown(std::int16_t& timer) {
  timer = static_cast<std::int16_t>(timer - static_cast<std::int16_t>(Clock.frameDelta));
  if (timer < 0) timer = 0;
}

void MessageSteps(FlightBarBase& bar, int rows) {
  MessageQueue& queue = ThePersons.messages;
  const MessageEntry& newest = queue.entries[0];
  if (queue.changed && newest.kind != 1 && (rows >= 2 || (Settings.optionFlags & OPTION_MESSAGE_POPUPS))) {
    bar.barWord3 = BAR_POPUP_TIME;
    queue.changed = 0;
    if (rows < 2) {
      bar.rowsShown = static_cast<std::int16_t>(rows + 1);
      MoveTo(bar, kPopupSlot, rows * BAR_ROW_HEIGHT);
    }
    bar.popupOwnPosition = newest.ownPosition;
    bar.popupKind = newest.kind;
    bar.popupText = newest.text;
    bar.popupSubject = newest.subject;
    bar.popupX = newest.X, bar.popupY = newest.Y, bar.popupZ = newest.Z;
    Redraw(bar, kPopupSlot);
    return;
  }
  if (bar.barWord3 <= 0) return;
  CountDown(bar.barWord3);
  if (bar.barWord3 > 0) return;
  MoveTo(bar, kPopupSlot, kPopupHome);
  bar.rowsShown = static_cast<std::int16_t>(rows);
  if (rows > 1)
    for (int slot = 21; slot <= 24; ++slot) Redraw(bar, slot);
}

void StatusSteps(FlightBarBase& bar, int rows) {
  const bool popup = bar.barWord3 > 0;
  ViewSpec& view = GameView.current;
  if (!popup && view.changeCode > 1) {
    bar.barWord4 = BAR_STATUS_TIME;
    if (rows < 3) {
      bar.rowsShown = static_cast<std::int16_t>(rows + 1);
      MoveTo(bar, kStatusSlot, rows * BAR_ROW_HEIGHT);
    }
    bar.statusCode = view.changeCode;
    view.changeCode = 0;
    Redraw(bar, kStatusSlot);
    return;
  }
  if (bar.barWord4 <= 0) return;
  CountDown(bar.barWord4);
  if (bar.barWord4 > 0) return;
  MoveTo(bar, kStatusSlot, kStatusHome);
  bar.rowsShown = static_cast<std::int16_t>(rows);
  if (rows > 2) RedrawViewRow(bar);
}

void RowOneValues(FlightBarBase& bar) {
  AirItem* a = Player();
  if (a == nullptr) return;
  const std::int16_t stall = a->type != nullptr ? a->type->stallAngle : 0;
  SetSlot(bar, 19, StallLampColour(FlightView.rightWingAngle, stall));
  SetSlot(bar, 20, StallLampColour(FlightView.leftWingAngle, stall));
  SetSlot(bar, 12, a->speedIndicator * 100 / Divisor(SpeedDivisor(Settings)));
  const std::int64_t above = static_cast<std::int64_t>(a->Y) - sources.ground(a->X, a->Y, a->Z);
  const std::int64_t height = above * 100 / Divisor(AltitudeDivisor(Settings));
  SetSlot(bar, 13, static_cast<std::int32_t>(std::clamp<std::int64_t>(height, 0, INT32_MAX)));
  SetSlot(bar, 14, (a->Heading * 360) >> 16);
  SetSlot(bar, 15, sources.gunRounds(*a) * 3 / 4);
  if (Settings.optionFlags & OPTION_FRAME_RATE) {
    const std::int32_t delta = Clock.frameDelta;
    // A paused clock has no frame time: no rate to show.
    SetSlot(bar, 16, delta > 0 ? 100 / delta : 0);
    SetSlot(bar, 17, Clamp(delta, 0, 100));
  } else {
    SetSlot(bar, 16, sources.bombRounds(*a));
    SetSlot(bar, 17, Clamp(a->throttle, 0, 100));
  }
}

void MessagePanelChanges(FlightBarBase& bar) {
  const MessageQueue& queue = ThePersons.messages;
  for (int j = 0; j < 4; ++j) {
    BarPanel* p = bar.panels[21 + j];
    if (p == nullptr) continue;
    const MessageEntry& e = queue.entries[j];
    if (e.kind != p->shownKind || e.text != p->shownText) SheetItemMessage(&bar, 2, p);
  }
}

// The item the view row measures to: the view's target, else what the view
// is attached to; none while a look view holds the eye.
const ItemPos* ViewedItem() {
  if (ViewHasFixedEye(GameView)) return nullptr;
  if (GameView.target != nullptr) return GameView.target;
  return GameView.viewedItem;
}

void ViewRowValues(FlightBarBase& bar) {
  ViewSpec& view = GameView.current;
  const bool popup = bar.barWord3 > 0;
  if (view.changeCode == 1) {
    bar.barWord4 = 0;
    if (BarPanel* p = bar.panels[kVieweeSlot]) p->value = view.ViewTarg;
    if (BarPanel* p = bar.panels[kViewTypeSlot]) p->value = view.ViewMode;
    view.changeCode = 0;
    RedrawViewRow(bar);
  }
  if (popup) return;
  AirItem* a = Player();
  SetSlot(bar, 30, Clamp(GameView.targetRange / 100, 0, BAR_RANGE_LIMIT));
  const std::uint16_t heading = a != nullptr ? a->Heading : 0;
  const auto relative = static_cast<std::int16_t>(GameView.targetBearing - heading);
  SetSlot(bar, 31, relative * 360 / 65536);
  const ItemPos* viewed = ViewedItem();
  if (viewed == nullptr || a == nullptr) return;
  std::int32_t y = viewed->Y;
  if (viewed->ClassCode() == 1 && !IsUnresolved(viewed)) {
    auto* waypoint = const_cast<WaypointItem*>(static_cast<const WaypointItem*>(viewed));
    y = WaypointPosition(waypoint)[1];
  }
  const std::int64_t difference = (static_cast<std::int64_t>(y) - a->Y) * 100 / Divisor(AltitudeDivisor(Settings));
  SetSlot(bar, 32,
          static_cast<std::int32_t>(
              std::clamp<std::int64_t>(difference, -BAR_HEIGHT_DIFFERENCE_LIMIT, BAR_HEIGHT_DIFFERENCE_LIMIT)));
}

// The debug line: what the item is and where, over row 1.
void DebugLine(FlightBarBase& bar, const Item& item) {
  Sheet* sheet = &bar;
  BarPanel* line = bar.layoutPanel;
  if (line == nullptr || sheet->window == nullptr) return;
  std::int16_t advance = 0, top = 0, height = 0;
  SetFont(*sheet->window, BarFont(), &advance, &top, &height);
  Fill(sheet, line->x, line->y, line->width, height + 80, BAR_BACKGROUND);
  // The UID in hexadecimal in a field of six.
  char uid[7] = "      ";
  unsigned v = item.UID();
  for (int i = 5; i >= 0; --i) {
    uid[i] = "0123456789ABCDEF"[v & 15];
    v >>= 4;
    if (v == 0) break;
  }
  const std::string square = BarMapSquare(item.X, item.Z);
  struct Field {
    std::int32_t x;
    TextRef text;
  } fields[] = {
      {line->x, SnipN1(TEXTSYSTEM, TEXT_ITEMVIEWED, TempString(TEXTSYSTEM, uid))},
      {4400, SnipN1(TEXTSYSTEM, TEXT_GRNDSCTR, TempString(TEXTSYSTEM, square.c_str()))},
      {8800, SnipN1(TEXTSYSTEM, TEXT_WRLDX, Number(item.X, 0, 0))},
      {13200, SnipN1(TEXTSYSTEM, TEXT_WRLDZ, Number(item.Z, 0, 0))},
  };
  for (const Field& f : fields) Print(sheet, line, f.x - line->x, BAR_PRINT_LABEL, f.text, BAR_TEXT);
}

}  // namespace

void SetBarDebugItem(const Item* item) { debugItem = item; }

std::string BarMapSquare(std::int32_t x, std::int32_t z) {
  // Six octal digits, the highest first, each pair swapped: X's digit of a
  // pair before Z's.
  const std::uint32_t g = GridReference(x, z) >> 12;
  std::string s(6, '1');
  for (int k = 0; k < 6; ++k) {
    const int digit = static_cast<int>((g >> (3 * (5 - k))) & 7);
    s[static_cast<std::size_t>(k ^ 1)] = static_cast<char>('1' + digit);
  }
  return s;
}

void SetBarSources(const BarSources& s) {
  sources.ground = s.ground != nullptr ? s.ground : LandscapeGround;
  sources.gunRounds = s.gunRounds != nullptr ? s.gunRounds : FirstLauncherRoundsOf;
  sources.bombRounds = s.bombRounds != nullptr ? s.bombRounds : FirstRackRounds;
}

std::uint8_t StallLampColour(std::uint16_t wingAngle, std::int16_t stallAngle) {
  const std::int32_t a = std::abs(static_cast<std::int32_t>(static_cast<std::int16_t>(wingAngle)));
  if (a < stallAngle - 546) return BAR_LAMP_CLEAR;
  if (a < stallAngle - 183) return BAR_LAMP_NEAR;
  if (a <= stallAngle) return BAR_LAMP_EDGE;
  return BAR_LAMP_STALL;
}

ItemCallback BarPanelDraw(int slot) {
  switch (slot) {
    case 0:
      return RowBackground;
    case 1:
    case 3:
    case 5:
    case 11:
      return Label;
    case 2:
    case 4:
    case 6:
    case 10:
      return LabelRight;
    case 12:
    case 13:
    case 15:
    case 16:
    case 17:
      return NumberPanel;
    case 14:
      return HeadingPanel;
    case 18:
      return TargetLabels;
    case 19:
    case 20:
      return Lamp;
    case 21:
    case 22:
    case 23:
    case 24:
    case kPopupSlot:
      return MessagePanel;
    case kStatusSlot:
      return StatusLine;
    case kVieweeSlot:
    case kViewTypeSlot:
      return TextListPanel;
    case 30:
      return RangePanel;
    case 31:
      return BearingPanel;
    case 32:
      return HeightDifferencePanel;
    case 7:
    case 8:
    case 9:
      return Blank;
    default:
      return nullptr;
  }
}

void BarManager(Sheet* sheet, SheetItem*) {
  FlightBarBase& bar = Bar(sheet);
  // The View's debug flag names its viewed item for the debug line.
  SetBarDebugItem(GameView.debugFlag != 0 ? GameView.viewedItem : nullptr);
  if (debugItem != nullptr) {
    DebugLine(bar, *debugItem);
    return;
  }
  const int rows = Rows();
  if (Settings.displayDepth != 8 && bar.layoutCountdown > 0) {
    --bar.layoutCountdown;
    LayOut(bar, rows);
  }
  MessageSteps(bar, rows);
  StatusSteps(bar, rows);
  if (bar.rowsShown == 0) return;
  if (rows != bar.rowsLaidOut) LayOut(bar, rows);
  if (rows > 0) RowOneValues(bar);
  if (rows >= 2 && bar.barWord3 <= 0) MessagePanelChanges(bar);
  if (rows >= 3) ViewRowValues(bar);
}

FlightBarBase::FlightBarBase() {
  BarRowHeight = BAR_ROW_HEIGHT;
  layoutPanel =
      AddSheetItem(this, PLACE_DRAWN | PLACE_EVERY_FRAME, SheetItemInit(new BarPanel, 2240, 0, 23360, BAR_ROW_HEIGHT));
  layoutPanel->draw = BarManager;
  for (const PanelPlace& p : kPanels) {
    auto* panel = SheetItemInit(new BarPanel, p.x, static_cast<std::int16_t>((p.row - 1) * BAR_ROW_HEIGHT), p.width,
                                BAR_ROW_HEIGHT);
    const PanelStart start = StartOf(p.slot);
    panel->slot = p.slot;
    panel->parameter = start.parameter;
    panel->hasValue = start.cell;
    panel->value = start.initial;
    panel->draw = BarPanelDraw(p.slot);
    panels[p.slot] = AddSheetItem(this, PLACE_DRAWN, panel);
  }
}
