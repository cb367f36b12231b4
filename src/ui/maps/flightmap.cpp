/*
 * Builds and runs the in-flight map as a sheet over the flight. MakeFlightMapSheet chooses the map
 * area and the view, turns the waypoints into markers and adds the items from the background up to
 * the controls. World positions go through Project to map coordinates and through ScreenPoint to
 * the screen. On a live map two items run on every frame: one steps the simulation, the other
 * moves the icon and labels to match. Markers are rebuilt as the map runs, while the route line
 * uses a snapshot taken at opening. Closing goes through CloseMap.
 */
#include "ui/maps/flightmap.h"

#include <new>

#include "3d/simlink.h"
#include "bfields/bfevents.h"
#include "bfields/persons.h"
#include "bfields/uidtable.h"
#include "general/gameclock.h"
#include "general/gamestate.h"
#include "general/maths.h"
#include "graphics/draw2d.h"
#include "graphics/pointer.h"
#include "input/keytests.h"
#include "movecode/flymodel.h"
#include "movecode/simframe.h"
#include "movecode/transients.h"
#include "text/textbuild.h"
#include "text/textref.h"

namespace {

constexpr std::int32_t kScreenW = 25600, kScreenH = 19200;
constexpr std::int16_t kIconSize = 800;
constexpr std::int16_t kIconHalf = 400;
constexpr std::int16_t kLabelW = 400, kLabelH = 560;
constexpr std::int16_t kTrailH = 600;
// A waypoint whose UID word has this bit is not shown on the maps.
constexpr std::uint16_t kHiddenWaypoint = 0x2000;
constexpr std::uint16_t kSectorBias = 4005;

constexpr FileNum kMapFont = 0x6607;
constexpr std::uint16_t kCentred = 0x8050;
constexpr std::uint8_t kRouteColour = 31;
constexpr std::uint8_t kScaleColour = 14;
constexpr std::uint8_t kBevelLight = 40, kBevelDark = 56;
constexpr int kIconClose = 78, kIconCloseSelected = 83, kIconLabel = 79, kIconRoutePoint = 93, kIconPlayer = 17;
constexpr TextRef kTextTime = 2092;
constexpr TextRef kTextKm = 1086, kTextMiles = 1087, kTextTankKm = 1088, kTextTankMiles = 1089;
// The item message that closes the map and redraws the flight under it.
constexpr int kCloseMessage = 7;

// An item that carries a value after the base (a marker index, a text).
struct ValueItem : SheetItem {
  std::int32_t value = 0;
};

FlightMapSheet* MapOf(Sheet* s) { return static_cast<FlightMapSheet*>(s); }

std::int32_t Narrow(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}
std::int16_t Saturate16(std::int64_t v) {
  return static_cast<std::int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}
std::int32_t Clamp32767(std::int32_t v) { return v < -32767 ? -32767 : v > 32767 ? 32767 : v; }

AirItem* Player() { return TheFlightModel.aircraft; }

// A missing pointer and one not yet resolved both come back as null, so callers need a single
// test. The cast itself is unchecked: pass only pointers that are meant for waypoints.
WaypointItem* AsWaypoint(ItemPos* p) {
  if (p == nullptr || IsUnresolved(p)) return nullptr;
  return static_cast<WaypointItem*>(p);
}
const Item* TargetOf(const WaypointItem& w) {
  if (w.target == nullptr || IsUnresolved(w.target)) return nullptr;
  return w.target;
}
// A waypoint's world position: its target's plus its own offset.
void WaypointWorld(const WaypointItem& w, std::int64_t& x, std::int64_t& y, std::int64_t& z) {
  // The sums are formed in 64 bits because two 32-bit coordinates can exceed 32 bits together;
  // callers narrow the result afterwards.
  x = w.X, y = w.Y, z = w.Z;
  if (const Item* t = TargetOf(w)) x += t->X, y += t->Y, z += t->Z;
}

// World centimetres to this map's coordinates (y up the picture).
void Project(const FlightMapSheet& m, std::int32_t xcm, std::int32_t zcm, std::int32_t& mx, std::int32_t& my) {
  // The small area's conversion gives y down the screen, so it is turned round to match the other
  // maps. With the view at (0, 19200), ScreenPoint turns it back: sy 4800 becomes my 14400, and
  // 19200 - 14400 is 4800 again.
  if (m.smallArea) {
    std::int32_t sx = 0, sy = 0;
    SmallAreaScreenFromWorld(xcm, zcm, sx, sy);
    mx = sx;
    my = Narrow(std::int64_t{kScreenH} - sy);
    return;
  }
  const MapProjection& p = SharedMapProjection();
  mx = MapFromWorld(xcm, p.originX, m.scale);
  my = MapFromWorld(zcm, p.originZ, m.scale);
}

// The view point is the screen's top-left corner in map coordinates, and y changes direction here.
// With the view at (1000, 20000), map point (3000, 15000) lands at (2000, 5000) on the screen.
void ScreenPoint(const FlightMapSheet& m, std::int32_t mx, std::int32_t my, std::int32_t& sx, std::int32_t& sy) {
  sx = Narrow(std::int64_t{mx} - m.viewX);
  sy = Narrow(std::int64_t{m.viewY} - my);
}

// The small area's markers: the same walk as the other maps' in-flight
// markers, placed by the small area's own projection.
int BuildSmallAreaMarkers(FlightMapSheet& m) {
  const AirItem* player = Player();
  RouteMarker& start = m.markers[0];
  // Marker 0 is the start of the route: the item named by the mission record if its UID is found,
  // otherwise the player's position, otherwise the origin.
  start.uid = MissionRec.U16(MR_MISSIONWORD);
  const ItemPos* at = ItemFromUID(start.uid);
  if (at == nullptr) at = player;
  if (at != nullptr) {
    Project(m, at->X, at->Z, start.x, start.z);
  } else {
    start.x = start.z = 0;
  }
  int count = 1;
  if (player == nullptr) return count;
  WaypointItem* w = AsWaypoint(player->waypoint);
  WaypointItem* first = w;
  // Goes back from the player's current waypoint to the start of the chain, so that waypoints
  // already passed are listed too. The comparison with `first` ends the walk if the links lead
  // round to where it began.
  while (w != nullptr) {
    WaypointItem* prev = w->previous;
    if (prev == nullptr || prev == first) break;
    w = prev;
  }
  for (; w != nullptr && count < ROUTE_MARKERS; w = w->next) {
    // Hidden waypoints take no marker slot, so the numbers on the shown ones stay consecutive.
    if (w->uidWord & kHiddenWaypoint) continue;
    RouteMarker& r = m.markers[count];
    const Item* t = TargetOf(*w);
    r.uid = t != nullptr ? static_cast<std::uint16_t>(t->uidWord & 0x0FFF) : 0;
    std::int64_t x = 0, y = 0, z = 0;
    WaypointWorld(*w, x, y, z);
    Project(m, Narrow(x), Narrow(z), r.x, r.z);
    // Centimetres to feet: a foot is 30.48 cm, so 3048 cm gives 100.
    r.y = Narrow(y * 100 / 3048);
    r.flags = 0;
    ++count;
  }
  return count;
}

// The count is held between 1 and ROUTE_MARKERS, since callers use it as the limit when indexing
// the marker and item arrays.
int BuildMarkers(FlightMapSheet& m) {
  const int n = m.smallArea ? BuildSmallAreaMarkers(m) : BuildRouteMarkers(m.markers, true);
  return n < 1 ? 1 : n > ROUTE_MARKERS ? ROUTE_MARKERS : n;
}

// Without an aircraft the last known map position is kept.
void PlayerOnMap(FlightMapSheet& m) {
  if (const AirItem* a = Player()) Project(m, a->X, a->Z, m.playerX, m.playerY);
}

// Null is accepted because Add returns null when an item cannot be allocated. The casts to 16 bits
// do not saturate, so callers must bring the values into range first.
void MoveItem(SheetItem* item, std::int32_t x, std::int32_t y) {
  if (item == nullptr) return;
  item->x = static_cast<std::int16_t>(x);
  item->y = static_cast<std::int16_t>(y);
}

// Places the player's icon; in game mode 3 it is kept on the screen.
void PlaceIcon(FlightMapSheet& m) {
  // Saturated rather than wrapped: a far position stays on its own side.
  std::int16_t x = Saturate16(std::int64_t{m.playerX} - m.viewX - kIconHalf);
  std::int16_t y = Saturate16(std::int64_t{m.viewY} - m.playerY - kIconHalf);
  // Only the small area holds the icon at the border, 40 units inside it: x = 25000 would end at
  // 25800, past 25600, and becomes 24760. On the other maps the icon may leave the screen, which
  // UpdateFlightMapRoute takes as the reason to close.
  if (m.smallArea) {
    if (x <= 0) x = 40;
    if (x + kIconSize >= kScreenW) x = static_cast<std::int16_t>(kScreenW - kIconSize - 40);
    if (y + kIconSize >= kScreenH) y = static_cast<std::int16_t>(kScreenH - kIconSize - 40);
    if (y <= 0) y = 40;
  }
  MoveItem(m.playerIconItem, x, y);
}

// The limits are strict, so an icon that just touches an edge already counts as off the screen.
bool IconOnScreen(const SheetItem* icon) {
  return icon->x > 0 && icon->x + kIconSize < kScreenW && icon->y + kIconSize < kScreenH && icon->y > 0;
}

// The markers that may be looked at this pass: never more than have items.
int PassCount(const FlightMapSheet& m) { return m.markerCount < m.itemMarkers ? m.markerCount : m.itemMarkers; }

// Places each label for the current view. The order within a pass matters: the flags still
// describe the previous pass, so a label that was visible hands its old position to the current
// buffer's trail item before it is moved, and only then are the flags worked out anew. Storing the
// new flags earlier would lose the old place.
void LabelPass(FlightMapSheet& m) {
  const int n = PassCount(m);
  for (int i = 0; i < n; ++i) {
    RouteMarker& r = m.markers[i];
    SheetItem* label = m.labelItems[i];
    if (r.flags == 0 && label != nullptr) MoveItem(m.trailItems[m.bufferIndex][i], label->x, label->y);
    std::int32_t sx = 0, sy = 0;
    ScreenPoint(m, r.x, r.z, sx, sy);
    std::int32_t lx = 0, ly = 0;
    // Limited both before and after the call, because the label's offset can leave the 16-bit
    // range again: a point at -32767 moved up by 560 would be at -33327, which MoveItem would wrap
    // to the other side.
    PlaceMarkerLabel(i, Clamp32767(sx), Clamp32767(sy), lx, ly);
    lx = Clamp32767(lx);
    ly = Clamp32767(ly);
    MoveItem(label, lx, ly);
    // A label that crosses an edge even partly counts as off that side and gets MARKER_HIDDEN as
    // well. At lx = 25300 the right end is 25700, past 25600, so both OFFRIGHT and HIDDEN are set;
    // flags of 0 mean that the whole label fits.
    std::uint16_t f = 0;
    if (lx < 0) f |= MARKER_OFFLEFT;
    if (lx + kLabelW > kScreenW) f |= MARKER_OFFRIGHT;
    if (ly < 0) f |= MARKER_OFFTOP;
    if (ly + kLabelH > kScreenH) f |= MARKER_OFFBOTTOM;
    if (f != 0) f |= MARKER_HIDDEN;
    r.flags = f;
  }
}

// A rebuild keeps each marker's flags of the last pass, which tell the
// label pass whether the old label was visible.
void RebuildAndPlaceLabels(FlightMapSheet& m) {
  std::uint16_t before[ROUTE_MARKERS];
  for (int i = 0; i < ROUTE_MARKERS; ++i) before[i] = m.markers[i].flags;
  // The small area's marker walk writes 0 into the flags of the markers it fills, hence the copy
  // made before it and put back after it.
  m.markerCount = static_cast<std::int16_t>(BuildMarkers(m));
  for (int i = 0; i < ROUTE_MARKERS; ++i) m.markers[i].flags = before[i];
  LabelPass(m);
}

// `closing` takes CloseSheet's answer. Once it is true, further requests and both every-frame
// steps return early; while it is false, a later request tries again.
void CloseMap(FlightMapSheet& m) {
  if (m.closing) return;
  m.closing = CloseSheet(&m, kCloseMessage);
}

// ---------------------------------------------------------------------------
// Drawing.
const FormsHooks& Hooks() { return CurrentFormsHooks(); }

void Line(Sheet* s, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t colour) {
  if (s->window != nullptr && Hooks().drawLine != nullptr) Hooks().drawLine(*s->window, x0, y0, x1, y1, colour);
}
void Fill(Sheet* s, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t colour) {
  if (s->window != nullptr && Hooks().fillRect != nullptr) Hooks().fillRect(*s->window, x, y, w, h, colour);
}
void Icon(Sheet* s, std::int32_t x, std::int32_t y, int n) {
  if (s->window != nullptr) DrawIcon(*s->window, x, y, n);
}
// Prints a text centred in the item's box; a temporary text is freed.
void PrintCentred(Sheet* s, SheetItem* item, TextRef text, std::uint8_t colour) {
  if (s->window != nullptr && Hooks().printText != nullptr)
    Hooks().printText(*s->window, item->x, item->y, item->width, item->height, kCentred, text, kMapFont,
                      ShadeFontColourFor(colour));
  // Outside the test on purpose: a temporary text is given back even when there is no window or
  // print hook to show it.
  FreeTempString(TEXTSYSTEM, text);
}

void DrawFlightMapBackground(Sheet* sheet, SheetItem*) {
  FlightMapSheet& m = *MapOf(sheet);
  DrawMapPicture(sheet->window, *m.area, m.viewX, m.viewY);
}

// The map picture again, inside the item's rectangle only (the part of it
// on the screen; a rectangle wholly off it draws nothing).
void RestoreFlightMapUnder(Sheet* sheet, SheetItem* item) {
  FlightMapSheet& m = *MapOf(sheet);
  // Nothing is restored while the whole sheet is being redrawn, as the background item then paints
  // the full picture anyway.
  if (SheetDrawnWhole == sheet || sheet->RedrawState() != 0 || sheet->window == nullptr) return;
  std::int32_t x0 = item->x, y0 = item->y, x1 = item->x + item->width, y1 = item->y + item->height;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > kScreenW) x1 = kScreenW;
  if (y1 > kScreenH) y1 = kScreenH;
  WindowNode& w = *sheet->window;
  if (w.unitsX <= 0 || w.unitsY <= 0) return;
  // Whole pixels only, so that the window lies inside the sheet's.
  x0 = (x0 + w.unitsX - 1) / w.unitsX * w.unitsX;
  // Starts are rounded up and ends down to pixel borders. With 40 units to the pixel, 410 to 1210
  // becomes 440 to 1200; a rectangle with no whole pixel left is dropped by the test below.
  y0 = (y0 + w.unitsY - 1) / w.unitsY * w.unitsY;
  x1 = x1 / w.unitsX * w.unitsX;
  y1 = y1 / w.unitsY * w.unitsY;
  if (x1 <= x0 || y1 <= y0) return;
  WindowNode under{};
  MakeWindow(under, w,
             LogicalRect{static_cast<std::int16_t>(x0), static_cast<std::int16_t>(x1 - x0),
                         static_cast<std::int16_t>(y0), static_cast<std::int16_t>(y1 - y0)},
             1);
  DrawMapPicture(&under, *m.area, m.viewX, m.viewY);
  FreeWindow(under);
}

// Works from the snapshot, so the line keeps the shape it had when the map opened.
// ClipRouteSegment needs its first point on the screen, so the marker with flags 0 is passed first
// and the other end is clipped. A segment whose markers both have flags set is not drawn.
void DrawFlightMapRoute(Sheet* sheet, SheetItem*) {
  FlightMapSheet& m = *MapOf(sheet);
  for (int i = 0; i + 1 < m.snapshotCount; ++i) {
    const RouteMarker& a = m.snapshot[i];
    const RouteMarker& b = m.snapshot[i + 1];
    std::int32_t ax = 0, ay = 0, bx = 0, by = 0;
    ScreenPoint(m, a.x, a.z, ax, ay);
    ScreenPoint(m, b.x, b.z, bx, by);
    if (a.flags == 0) {
      ClipRouteSegment(ax, ay, bx, by, b.flags);
      Line(sheet, ax, ay, bx, by, kRouteColour);
      Icon(sheet, bx, by, kIconRoutePoint);
      Icon(sheet, ax, ay, kIconRoutePoint);
    } else if (b.flags == 0) {
      ClipRouteSegment(bx, by, ax, ay, a.flags);
      Line(sheet, bx, by, ax, ay, kRouteColour);
    }
  }
}

// Draws the line from where the player stood when the map opened to the next shown waypoint. Both
// ends are projected from world positions on each draw.
void DrawFlightMapHeading(Sheet* sheet, SheetItem*) {
  FlightMapSheet& m = *MapOf(sheet);
  const WaypointItem* w = NextShownWaypoint(Player());
  if (w == nullptr) return;
  std::int64_t wx = 0, wy = 0, wz = 0;
  WaypointWorld(*w, wx, wy, wz);
  std::int32_t mx = 0, my = 0, bx = 0, by = 0, ax = 0, ay = 0;
  Project(m, Narrow(wx), Narrow(wz), mx, my);
  ScreenPoint(m, mx, my, bx, by);
  Project(m, m.openingX, m.openingZ, mx, my);
  ScreenPoint(m, mx, my, ax, ay);
  // The start moves half an icon towards the waypoint on each axis, so the line does not begin at
  // the icon's centre: from ax = 12800 with the waypoint at 20000 it starts at 13200.
  ax += ax < bx ? 400 : -400;
  ay += ay < by ? 400 : -400;
  Line(sheet, ax, ay, bx, by, kRouteColour);
}

void DrawFlightMapLabel(Sheet* sheet, SheetItem* item) {
  FlightMapSheet& m = *MapOf(sheet);
  const std::int32_t i = static_cast<ValueItem*>(item)->value;
  // Marker 0, the start of the route, has no number. The flags are those of the latest label pass,
  // so a label that crosses an edge is not drawn at all.
  if (i <= 0 || i >= ROUTE_MARKERS || (m.markers[i].flags & MARKER_HIDDEN)) return;
  Icon(sheet, item->x + 160, item->y + 320, kIconLabel);
  // The number is a temporary text, which PrintCentred frees after use.
  PrintCentred(sheet, item, NumberText(TEXTSYSTEM, i, 1, 0), 0);
}

void DrawFlightMapPlayer(Sheet* sheet, SheetItem* item) { Icon(sheet, item->x + 400, item->y + 440, kIconPlayer); }

void DrawCloseIcon(Sheet* sheet, SheetItem* item) { Icon(sheet, item->x + 400, item->y + 400, kIconClose); }
void DrawCloseIconSelected(Sheet* sheet, SheetItem* item) {
  Icon(sheet, item->x + 400, item->y + 400, kIconCloseSelected);
}
void ClickClose(Sheet* sheet, SheetItem*) { CloseMap(*MapOf(sheet)); }

// The keys that close the map besides its control: Esc, and the map key
// that opened it (a player shuts the map as he opened it): M either map, T
// the live map of the accelerated flight, which its closing hands back.
void CancelClose(Sheet* sheet, std::int32_t) { CloseMap(*MapOf(sheet)); }

// A letter key closes the map as it comes up after a press made on the map.
// The key that opened the map may still be held as the map opens, and its
// repeats come here as presses: they close nothing until it has come up.
// And the key that closes it is up again before the flight reads its keys,
// whose table forgets which keys are down, so that its repeats would open
// the map again at once.
bool ClosesWithLetter(const FlightMapSheet& m, std::uint16_t c) {
  return c == 'm' || c == 'M' || (m.live && (c == 't' || c == 'T'));
}
// With the opening key still down the state is Held, and presses change nothing. The first release
// makes it Ready, the next press Pressed, and the release after that closes the map. If the key
// was already up at the opening, the state starts at Ready and one press and release are enough.
void CloseLetterDown(Sheet* sheet, std::int32_t) {
  FlightMapSheet& m = *MapOf(sheet);
  if (m.closeKey == FlightMapSheet::CloseKey::Ready) m.closeKey = FlightMapSheet::CloseKey::Pressed;
}
void CloseLetterUp(Sheet* sheet, std::int32_t) {
  FlightMapSheet& m = *MapOf(sheet);
  if (m.closeKey == FlightMapSheet::CloseKey::Pressed)
    CloseMap(m);
  else
    m.closeKey = FlightMapSheet::CloseKey::Ready;
}

// The map's own key events: a press and a release of each key that gives a
// closing letter (whatever the shifts).
void AddCloseLetterKeys(FlightMapSheet& m) {
  auto* table = new (std::nothrow) KeyEventTable;
  if (table == nullptr) return;
  // The keys are found by asking which letter each scan code gives, not from fixed codes. `live`
  // must be set before this runs, because T counts only on a live map.
  for (int scan = 0; scan < KEYCODE_ROWS; ++scan) {
    UIKeyEvent hit{};
    hit.keycode = static_cast<std::uint8_t>(scan);
    hit.keyhit = KEYHIT;
    if (!ClosesWithLetter(m, KeyCodeEvent(hit))) continue;
    const auto code = static_cast<std::uint8_t>(scan);
    table->push_back({code, 0xFF, KEYHIT, HOTKEY_U14});
    table->push_back({code, 0xFF, KEYREL, HOTKEY_U15});
  }
  // The earlier table is deleted only once its replacement is complete; if the allocation failed,
  // the function has already returned and the sheet keeps what it had.
  delete m.keyEvents;
  m.keyEvents = table;
}

// Whether the key that opens the next map is still down, as the flight saw
// it before its keys left the flight's table.
bool openingKeyHeld = false;

// Two of these items stand one above the other and form a single ruler. The upper one at y 17600,
// 560 high, has ticks from its middle at 17880 down to the base line at 18159; the lower one
// continues them from 18160 to its middle at 18440.
void ScaleTicks(Sheet* sheet, SheetItem* item, bool upper) {
  const std::int32_t mid = item->y + item->height / 2;
  const std::int32_t top = upper ? mid : item->y, bottom = upper ? item->y + item->height - 1 : mid;
  const std::int32_t left = item->x, right = item->x + item->width;
  Line(sheet, left, top, left, bottom, kScaleColour);
  Line(sheet, right, top, right, bottom, kScaleColour);
  if (upper) Line(sheet, left, bottom, right + 40, bottom, kScaleColour);
  if (sheet->window != nullptr && Hooks().printText != nullptr)
    Hooks().printText(*sheet->window, item->x, item->y, item->width, item->height, kCentred,
                      static_cast<TextRef>(static_cast<ValueItem*>(item)->value), kMapFont,
                      ShadeFontColourFor(kScaleColour));
}
void DrawUpperScale(Sheet* sheet, SheetItem* item) { ScaleTicks(sheet, item, true); }
void DrawLowerScale(Sheet* sheet, SheetItem* item) { ScaleTicks(sheet, item, false); }

void DrawMissionClock(Sheet* sheet, SheetItem* item) {
  // Filled first because a live map draws the clock on every frame, and the new digits would
  // otherwise be printed over the old ones.
  Fill(sheet, item->x, item->y, item->width, item->height, 0);
  const std::int32_t r = item->x + item->width - 1, b = item->y + item->height - 1;
  Line(sheet, item->x, item->y, r, item->y, kBevelLight);
  Line(sheet, item->x, item->y, item->x, b, kBevelLight);
  Line(sheet, r, item->y, r, b, kBevelDark);
  Line(sheet, item->x, b, r, b, kBevelDark);
  std::int32_t hours = 0, minutes = 0;
  MissionClockTime(Clock.missionTime, hours, minutes);
  const TextRef text =
      SnipN2(TEXTSYSTEM, kTextTime, NumberText(TEXTSYSTEM, hours, 2, 2), NumberText(TEXTSYSTEM, minutes, 2, 2));
  PrintCentred(sheet, item, text, kBevelDark);
}

void RestoreBackgroundItem(Sheet* sheet, SheetItem* item) { RestoreItemBackground(sheet, item); }

// ---------------------------------------------------------------------------
// Construction.
template <class T = SheetItem>
T* Add(Sheet* sheet, int placement, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, ItemCallback draw,
       std::int32_t value = 0) {
  // Returns null if the allocation fails, so callers test the result or pass it on to MoveItem.
  // `value` is stored only for item types that have such a member; for the others that line is not
  // compiled.
  T* item = new (std::nothrow) T;
  if (item == nullptr) return nullptr;
  SheetItemInit(item, x, y, w, h);
  item->draw = draw;
  if constexpr (requires { item->value; }) item->value = value;
  AddSheetItem(sheet, placement, item);
  return item;
}

void AddModeItems(FlightMapSheet& m) {
  // Only a live map advances the simulation, so only there does the clock need drawing on every
  // frame.
  const int clockFlags = m.live ? (PLACE_DRAWN | PLACE_EVERY_FRAME) : PLACE_DRAWN;
  if (!m.smallArea) {
    if (auto* close = Add(&m, PLACE_DRAWN | PLACE_FOCUSABLE, 24160, 2000, 800, 800, DrawCloseIcon)) {
      close->drawSelected = DrawCloseIconSelected;
      close->activate = ClickClose;
    }
    Add<ValueItem>(&m, PLACE_DRAWN, 400, 17600, 3920, 560, DrawUpperScale, kTextKm);
    Add<ValueItem>(&m, PLACE_DRAWN, 400, 18160, 3920, 560, DrawLowerScale, kTextMiles);
  } else {
    if (auto* close = Add(&m, PLACE_DRAWN | PLACE_FOCUSABLE, 24280, 17440, 1000, 1440, RestoreBackgroundItem)) {
      close->drawSelected = DrawItemPlain;
      close->activate = ClickClose;
    }
    Add<ValueItem>(&m, PLACE_DRAWN, 400, 400, 4240, 560, DrawUpperScale, kTextTankKm);
    Add<ValueItem>(&m, PLACE_DRAWN, 400, 960, 4240, 560, DrawLowerScale, kTextTankMiles);
  }
  Add(&m, clockFlags, 23520, 400, 1920, 720, DrawMissionClock);
}

}  // namespace

// Prefers the mission's area, and takes the other one only if the player is outside the first and
// inside the second. With no player, or with one outside both, the mission's area stands. The
// edges count as inside. The result refers to one of the lasting area objects, so the sheet may
// keep its address.
const MapArea& FlightMapArea(std::int16_t mapWord, const AirItem* player) {
  const MapArea& mission = MissionMapArea(mapWord);
  if (player == nullptr) return mission;
  auto holds = [&](const MapArea& a) {
    const std::int32_t x = MapFromWorld(player->X, a.originX, a.scale);
    const std::int32_t y = MapFromWorld(player->Z, a.originZ, a.scale);
    return x >= 0 && x <= a.width && y >= 0 && y <= a.height;
  };
  if (holds(mission)) return mission;
  // Compared by address, which relies on MissionMapArea returning the area objects themselves and
  // not copies.
  const MapArea& other = &mission == &MAP_AREA1 ? MAP_AREA2 : MAP_AREA1;
  return holds(other) ? other : mission;
}

// Eight sectors of 8192 heading units each, shifted so that sector 0 lies on both sides of heading
// 0. The cast makes the sum wrap at 65536: heading 63000 gives 67005, wraps to 1469 and falls in
// sector 0. Heading 4186 is the last of sector 0 on the other side, 4187 the first of sector 1.
int FlightMapSector(std::uint16_t heading) { return static_cast<std::uint16_t>(heading + kSectorBias) / 8192; }

// Starts at the player's current waypoint and goes forward only; null means that there is no
// player or no shown waypoint ahead.
WaypointItem* NextShownWaypoint(const AirItem* player) {
  if (player == nullptr) return nullptr;
  for (WaypointItem* w = AsWaypoint(player->waypoint); w != nullptr; w = w->next) {
    if ((w->uidWord & kHiddenWaypoint) == 0) return w;
  }
  return nullptr;
}

int FlightMapSectorOf(const AirItem* player) {
  const WaypointItem* w = NextShownWaypoint(player);
  if (w == nullptr) return FLIGHTMAP_NO_WAYPOINT_SECTOR;
  std::int64_t x = 0, y = 0, z = 0;
  WaypointWorld(*w, x, y, z);
  std::int32_t range = 0;
  std::uint16_t heading = 0, pitch = 0;
  // The height difference is passed as 0, so the heading is measured in the ground plane. The
  // player cannot be null here, because NextShownWaypoint returns null without one.
  Maths.RangeHeadingPitch(Narrow(x - player->X), 0, Narrow(z - player->Z), range, heading, pitch);
  return FlightMapSector(heading);
}

// Chooses the view so that the player appears at the table's point. For sector 0 and a player at
// (40000, 30000) the view becomes (27200, 44400), and ScreenPoint then gives (12800, 14400). The
// caller still has to clamp the view to the map.
void FlightMapViewForSector(int sector, std::int32_t px, std::int32_t py, std::int32_t& viewX, std::int32_t& viewY) {
  // Where the player stands on the screen for each sector: away from the
  // next waypoint, so that the larger part of the screen lies ahead.
  static constexpr std::int32_t kAt[8][2] = {{12800, 14400}, {6400, 14400}, {6400, 9600},  {6400, 4800},
                                             {12800, 4800},  {19200, 4800}, {19200, 9600}, {19200, 14400}};
  // The mask keeps the index inside the eight rows for whatever sector value is passed in.
  const auto& at = kAt[sector & 7];
  viewX = px - at[0];
  viewY = py + at[1];
}

void MissionClockTime(std::uint32_t missionHundredths, std::int32_t& hours, std::int32_t& minutes) {
  Maths.HoursMinutes(missionHundredths / 100, hours, minutes);
}

// Moves the end (bx, by) along the segment to a border 400 units inside the screen; (ax, ay) is
// the visible end and stays put. From (10000, 9600) to (40000, 12600) with OFFRIGHT the edge is
// 25200, so by = 9600 + 3000 * 15200 / 30000 = 11120. The sides are taken in turn, each working on
// the point the one before left.
void ClipRouteSegment(std::int32_t ax, std::int32_t ay, std::int32_t& bx, std::int32_t& by, std::uint16_t bits) {
  auto alongY = [&](std::int32_t edge) {
    // A segment that runs parallel to the edge has no crossing, and the division below would be by
    // zero. The other coordinate must be worked out before this one is replaced, since the formula
    // uses the old value.
    if (bx == ax) return;
    by = Narrow(ay + (std::int64_t{by} - ay) * (std::int64_t{edge} - ax) / (std::int64_t{bx} - ax));
    bx = edge;
  };
  auto alongX = [&](std::int32_t edge) {
    if (by == ay) return;
    bx = Narrow(ax + (std::int64_t{bx} - ax) * (std::int64_t{edge} - ay) / (std::int64_t{by} - ay));
    by = edge;
  };
  if (bits & MARKER_OFFLEFT) alongY(400);
  if (bits & MARKER_OFFRIGHT) alongY(kScreenW - 400);
  if (bits & MARKER_OFFTOP) alongX(400);
  if (bits & MARKER_OFFBOTTOM) alongX(kScreenH - 400);
}

void StepFlightMapSimulation(Sheet* sheet, SheetItem*) {
  FlightMapSheet& m = *MapOf(sheet);
  // The simulation advances only while the map itself is the current sheet; with another sheet in
  // front or a close under way it stands still.
  if (Launch.current != sheet || m.closing) return;
  World* world = SimulatedWorld();
  if (world != nullptr) TriggerBattlefieldEvents(ThePersons, *world, nullptr, Player());
  // The live map depends on the fixed step, so it closes as soon as that has been switched off.
  if (!Clock.fixedStep) {
    CloseMap(m);
    return;
  }
  // One UI frame may run several simulation steps. Each advances the game time first, then reads
  // the pointer, simulates and clears out transients. The loop ends when the clock has no further
  // step due, the fixed step has been switched off during the simulation, or files are pending.
  for (;;) {
    Clock.gameTime += Clock.stepLength;
    if (Hooks().updatePointerFromDevices != nullptr) Hooks().updatePointerFromDevices(0);
    SimulateFrame();
    if (world != nullptr) PurgeTransients(Transients, *world);
    // A step of no length would never let the clock run out of steps.
    if (!Clock.fixedStep || Clock.stepLength == 0 || !ClockFrameStep(Clock) || PendingFileCount(ThePersons) != 0) break;
  }
}

void UpdateFlightMapRoute(Sheet* sheet, SheetItem*) {
  FlightMapSheet& m = *MapOf(sheet);
  if (m.closing || m.playerIconItem == nullptr) return;
  // Steps through the display buffers, so that each has its own erase item and its own row of
  // trail items. With two buffers the index runs 1, 0, 1, 0 from its starting value of 0.
  if (++m.bufferIndex >= BufferCount(sheet)) m.bufferIndex = 0;
  PlayerOnMap(m);
  PlaceIcon(m);
  SheetItem* icon = m.playerIconItem;
  MoveItem(m.eraseItems[m.bufferIndex], icon->x, icon->y);
  // PlaceIcon keeps the small area's icon on the screen, so this test is for the other maps. It
  // comes before the messages, so a map about to close sends none.
  if (!m.smallArea && !IconOnScreen(icon)) {
    CloseMap(m);
    return;
  }
  if (m.eraseItems[m.bufferIndex] != nullptr) SheetItemMessage(sheet, 2, m.eraseItems[m.bufferIndex]);
  if (m.routeLayerItem != nullptr) SheetItemMessage(sheet, 2, m.routeLayerItem);
  // Must come before the loop below, which sends its messages to labels and trail items at the
  // places this pass gives them.
  RebuildAndPlaceLabels(m);
  const int n = PassCount(m);
  for (int i = 0; i < n; ++i) {
    if (m.labelItems[i] != nullptr) SheetItemMessage(sheet, 2, m.labelItems[i]);
    if (m.trailItems[m.bufferIndex][i] != nullptr) SheetItemMessage(sheet, 2, m.trailItems[m.bufferIndex][i]);
  }
  SheetItemMessage(sheet, 2, icon);
}

// `window` may point at the sheet's own member, so it is cleared before the base destructor runs;
// a window that the sheet did not make is left alone.
FlightMapSheet::~FlightMapSheet() {
  if (hasOwnWindow) FreeWindow(ownWindow);
  window = nullptr;
}

// Call this before MakeFlightMapSheet, which uses the value for one map and sets it back to false.
void SetFlightMapOpeningKeyHeld(bool held) { openingKeyHeld = held; }

// The order of construction matters: the mode flags come before the first marker walk, the
// player's map position before the view, the view before the label pass, and the label pass before
// the snapshot. Items are added from the bottom layer upwards.
Sheet* MakeFlightMapSheet(ScreenXY position, WindowNode* parent, const std::uint8_t* live) {
  auto* m = new (std::nothrow) FlightMapSheet;
  if (m == nullptr) return nullptr;
  if (parent != nullptr) {
    MakeCornerWindow(
        m->ownWindow, *parent,
        LogicalRect{position.x, static_cast<std::int16_t>(kScreenW), position.y, static_cast<std::int16_t>(kScreenH)});
    m->hasOwnWindow = true;
    m->window = &m->ownWindow;
  }
  m->bufferIndex = 0;
  // The map is live only when a byte is given and it is 0; a null pointer means a map that does
  // not run the simulation.
  m->live = live != nullptr && *live == 0;
  CopyEventTable(m, 0);
  SetEventHandler(m, HOTKEY_CANCEL, CancelClose, 0);
  SetEventHandler(m, HOTKEY_U14, CloseLetterDown, 0);
  SetEventHandler(m, HOTKEY_U15, CloseLetterUp, 0);
  AddCloseLetterKeys(*m);
  m->closeKey = openingKeyHeld ? FlightMapSheet::CloseKey::Held : FlightMapSheet::CloseKey::Ready;
  openingKeyHeld = false;
  m->smallArea = GameMode == 3;

  m->backgroundItem = Add(m, PLACE_DRAWN, 0, 0, static_cast<std::int16_t>(kScreenW),
                          static_cast<std::int16_t>(kScreenH), DrawFlightMapBackground);
  const int buffers = BufferCount(m);
  for (int b = 0; b < buffers; ++b)
    m->eraseItems[b] = Add(m, PLACE_DRAWN, 0, 0, kIconSize, kIconSize, RestoreFlightMapUnder);

  // The projection: the small area's fixed screen in game mode 3, else the
  // mission's area round the player.
  MapProjection& p = SharedMapProjection();
  if (m->smallArea) {
    p.originX = MAP_SMALLAREA.originX;
    p.originZ = MAP_SMALLAREA.originZ;
    m->scale = FLIGHTMAP_SMALLSCALE;
    m->mapWidth = MAP_SMALLAREA.width;
    m->mapHeight = MAP_SMALLAREA.height;
    m->area = &MAP_SMALLAREA;
    m->background = MAP_SMALLAREA.picture;
  } else {
    const MapArea& area = FlightMapArea(MissionRec.I16(MR_MAPWORD), Player());
    p.originX = area.originX;
    p.originZ = area.originZ;
    // The marker walk projects through the shared scale.
    p.scale = FLIGHTMAP_SCALE;
    m->scale = FLIGHTMAP_SCALE;
    m->mapWidth = area.width;
    m->mapHeight = area.height;
    m->area = &area;
  }

  m->markerCount = static_cast<std::int16_t>(BuildMarkers(*m));
  // Fixes how many markers have label and trail items for the life of the sheet. A later walk may
  // find more waypoints, and PassCount then holds the loops to this number.
  m->itemMarkers = m->markerCount;
  PlayerOnMap(*m);

  if (m->smallArea) {
    m->viewX = 0;
    m->viewY = kScreenH;
  } else {
    // Uses the position that PlayerOnMap has just set. The clamp can move the view, so near the
    // map's border the player stands away from the sector's usual point.
    FlightMapViewForSector(FlightMapSectorOf(Player()), m->playerX, m->playerY, m->viewX, m->viewY);
    ClampMapView(m->viewX, m->viewY, m->mapWidth, m->mapHeight);
  }

  for (int i = 0; i < m->itemMarkers; ++i)
    for (int row = 0; row < FLIGHTMAP_BUFFERS; ++row)
      m->trailItems[row][i] = Add(m, PLACE_DRAWN, 0, 0, kLabelW, kTrailH, RestoreFlightMapUnder);

  if (m->live) {
    const auto w = static_cast<std::int16_t>(kScreenW), h = static_cast<std::int16_t>(kScreenH);
    // The simulation step is added ahead of the route update, which reads the positions that the
    // step leaves behind.
    Add(m, PLACE_DRAWN | PLACE_EVERY_FRAME, 0, 0, w, h, StepFlightMapSimulation);
    Add(m, PLACE_DRAWN | PLACE_EVERY_FRAME, 0, 0, w, h, UpdateFlightMapRoute);
  }
  m->routeLayerItem = Add(m, PLACE_DRAWN, 0, 0, static_cast<std::int16_t>(kScreenW),
                          static_cast<std::int16_t>(kScreenH), DrawFlightMapRoute);
  Add(m, PLACE_DRAWN, 0, 0, static_cast<std::int16_t>(kScreenW), static_cast<std::int16_t>(kScreenH),
      DrawFlightMapHeading);
  // Kept as a world position, from which the heading line starts for as long as the map is open.
  if (const AirItem* a = Player()) {
    m->openingX = a->X;
    m->openingZ = a->Z;
  }

  for (int i = 0; i < m->itemMarkers; ++i)
    m->labelItems[i] = Add<ValueItem>(m, PLACE_DRAWN, 0, 0, kLabelW, kLabelH, DrawFlightMapLabel, i);
  m->playerIconItem = Add(m, PLACE_DRAWN, 0, 0, kIconSize, kIconSize, DrawFlightMapPlayer);
  PlaceIcon(*m);

  // Gives the first label pass a defined start: with flags of 0 it treats the labels as visible at
  // (0, 0) and puts the trail items of row 0 there. Slots without an item are skipped by MoveItem.
  for (int i = 0; i < ROUTE_MARKERS; ++i) {
    MoveItem(m->labelItems[i], 0, 0);
    m->markers[i].flags = 0;
  }
  m->markerCount = static_cast<std::int16_t>(BuildMarkers(*m));
  m->bufferIndex = 0;
  LabelPass(*m);

  // Taken after the label pass, because the route drawing needs the flags that the pass has just
  // worked out. Only the fields that the route uses are copied.
  for (int i = 0; i < ROUTE_MARKERS; ++i) {
    m->snapshot[i].x = m->markers[i].x;
    m->snapshot[i].z = m->markers[i].z;
    m->snapshot[i].flags = m->markers[i].flags;
  }
  m->snapshotCount = static_cast<std::int16_t>(PassCount(*m));

  AddModeItems(*m);
  return m;
}
