/*
 * Builds and runs the route map sheet, which shows the mission route over a scrolled map picture
 * with waypoint labels, item names and icons of one item category at a time. MakeRouteMapSheet
 * loads the mission into the sheet's own world, sets the shared map projection, builds the markers
 * and fits the view before it creates and places the items. Every placement depends on the view,
 * so a click that changes the centre fits the view first and then places everything again. The
 * draw callbacks work from the item positions, the marker flags and the category slots left by the
 * last placement. Markers, slots and projection are globals, so two of these maps open at once
 * would overwrite each other's state. The destructor empties the world and then clears the global
 * links that led into it.
 */
#include "ui/maps/routemap.h"

#include <algorithm>
#include <new>

#include "3d/3dcode.h"
#include "3d/landscap.h"
#include "3d/lstream.h"
#include "3d/shapes.h"
#include "3d/simlink.h"
#include "ai/knownac.h"
#include "bfields/bfevents.h"
#include "bfields/bfglobals.h"
#include "bfields/bfload.h"
#include "bfields/bfroutes.h"
#include "bfields/persons.h"
#include "bfields/uidbands.h"
#include "bfields/uidtable.h"
#include "general/gamestate.h"
#include "geom3d/imagemap.h"
#include "graphics/draw2d.h"
#include "graphics/pointer.h"
#include "hardware/screenrec.h"
#include "movecode/flymodel.h"
#include "text/textbuild.h"
#include "text/textformat.h"
#include "text/textref.h"
#include "ui/maps/mappopups.h"
#include "ui/career/uigen.h"

// Each row is the first UID, the end UID (exclusive) and the icon. The ranges do not overlap, so a
// UID has at most one row, and the row order is the order in which the category button steps
// through them.
const RouteCategory RouteCategories[ROUTEMAP_CATEGORIES] = {
    {3072, 3136, 3},  {2816, 2944, 10}, {3200, 3264, 6}, {3328, 3392, 11}, {3456, 3520, 25}, {3840, 3952, 9},
    {3952, 4095, 13}, {3136, 3200, 12}, {3264, 3328, 5}, {3392, 3456, 23}, {3520, 3584, 16},
};

// The UIDs behind the category icons now on screen, packed from slot 0; 0 marks an empty slot. The
// scan fills it, and drawing and clicking both read it by the icon's data word.
std::uint16_t RouteCategorySlots[ROUTEMAP_ICONS] = {};

namespace {

// The screen in logical units, the unit of all item positions and sizes here.
constexpr std::int32_t kScreenW = 25600, kScreenH = 19200;
constexpr std::int32_t kScale = 5803;
constexpr int kAircraftChoiceGlobal = 21;
constexpr FileNum kMapFont = 0x6607;
constexpr std::uint16_t kOneLineCentred = 0x8050;
constexpr TextRef kTextKm = 1086;
constexpr TextRef kTextMiles = 1087;
constexpr std::uint8_t kRouteColour = 31;
constexpr std::uint8_t kScaleColour = 14;
constexpr std::uint8_t kLabelColour = 0;
constexpr int kWaypointMark = 93;
constexpr int kLabelIcon = 79, kLabelIconSelected = 84;
constexpr int kCategoryButton = 77, kContinueButton = 78;
constexpr int kSelectedIconStep = 5;       // a button's highlighted icon
constexpr int kSelectedTypeIconStep = 26;  // a type icon's highlighted form
constexpr std::uint16_t kHiddenWaypoint = 0x2000;
constexpr std::int32_t kLabelW = 400, kLabelH = 560;

// Called once for each sheet made, to fill its world.
RouteMapLoader loader = LoadMissionBattlefields;

// Sheet items keep 16-bit positions, so a far value is held at the limit instead of wrapping.
// 40000 becomes 32767, still right of the 25600-wide screen, where a plain cast would give -25536.
std::int16_t Clamp16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }

void MoveItem(SheetItem* item, std::int64_t x, std::int64_t y) {
  if (item == nullptr) return;
  item->x = Clamp16(x);
  item->y = Clamp16(y);
}

// A screen point from a map point, kept in 64 bits so that a far position
// never wraps onto the screen.
struct Point64 {
  std::int64_t x, y;
};
// The view point is the top left corner of the screen on the map. Map y grows upward and screen y
// downward, hence the reversed subtraction: with viewY 30000, map y 28000 lands at screen y 2000.
Point64 ScreenOfMap(const RouteMapSheet& s, std::int32_t mx, std::int32_t my) {
  return {std::int64_t{mx} - s.viewX, std::int64_t{s.viewY} - my};
}
// World X gives the map's x and world Z its y; the height is not used.
Point64 ScreenOfWorld(const RouteMapSheet& s, std::int32_t xcm, std::int32_t zcm) {
  const MapProjection& p = SharedMapProjection();
  return ScreenOfMap(s, MapFromWorld(xcm, p.originX, p.scale), MapFromWorld(zcm, p.originZ, p.scale));
}
// Tests against the whole map area, not the screen: a point can be on the map and still lie
// outside the view.
bool OnMap(const RouteMapSheet& s, std::int32_t mx, std::int32_t my) {
  return mx >= 0 && mx <= s.mapWidth && my >= 0 && my <= s.mapHeight;
}
bool WorldOnMap(const RouteMapSheet& s, std::int32_t xcm, std::int32_t zcm) {
  const MapProjection& p = SharedMapProjection();
  return OnMap(s, MapFromWorld(xcm, p.originX, p.scale), MapFromWorld(zcm, p.originZ, p.scale));
}

RouteMapSheet* AsRouteMap(Sheet* sheet) { return static_cast<RouteMapSheet*>(sheet); }
// The cast is unchecked, so an item whose callback uses this must have been made by NewItem.
std::int32_t DataOf(const SheetItem* item) { return static_cast<const RouteMapItem*>(item)->data; }

// Returns null when memory runs out; otherwise the caller owns the item until it is added to a
// sheet.
RouteMapItem* NewItem(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t data) {
  auto* item = new (std::nothrow) RouteMapItem;
  if (item == nullptr) return nullptr;
  SheetItemInit(item, Clamp16(x), Clamp16(y), Clamp16(w), Clamp16(h));
  item->data = data;
  return item;
}
// Passes a null item through, so the sheet's field for it stays null and MoveItem later skips it.
RouteMapItem* Add(Sheet* sheet, int placement, RouteMapItem* item) {
  if (item != nullptr) AddSheetItem(sheet, placement, item);
  return item;
}

// ---------------------------------------------------------------------------
// Drawing.

// The map's texts come out in the colour itself: the digits black on their
// white labels, the names and the scale light over the map.
void Print(Sheet* sheet, const SheetItem* item, TextRef text, std::uint8_t colour) {
  if (text == 0 || sheet->window == nullptr) return;
  TextRef page = 0;
  if (TextPageOf(text) == TEXTPAGE_BUILD) text = AllocPermText(TEXTSYSTEM, text, page);
  const FormsHooks& hooks = CurrentFormsHooks();
  if (hooks.printText != nullptr)
    hooks.printText(*sheet->window, item->x, item->y, item->width, item->height, kOneLineCentred, text, kMapFont,
                    ShadeFontColourFor(colour));
  if (page != 0) FreePermPage(TEXTSYSTEM, page);
}

// A line between two points in logical units.
void Line(WindowNode& w, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  w.DrawLine(x0, y0, x1, y1);
}

void DrawRouteMapBackground(Sheet* sheet, SheetItem*) {
  auto* s = AsRouteMap(sheet);
  DrawMapPicture(sheet->window, MissionMapArea(s->mapWord), s->viewX, s->viewY);
}

// The kilometre half of the scale: its end ticks rise from a base line along the item's lower
// edge. That edge, 17600 + 560 = 18160, is the top of the mile item, so both halves share the one
// line.
void DrawScaleUpper(Sheet* sheet, SheetItem* item) {
  if (sheet->window == nullptr) return;
  WindowNode& w = *sheet->window;
  SetColour(w, kScaleColour);
  const std::int32_t mid = item->y + item->height / 2, bottom = item->y + item->height;
  const std::int32_t left = item->x, right = item->x + item->width;
  Line(w, left, mid, left, bottom);
  Line(w, right, mid, right, bottom);
  Line(w, left, bottom, right + 40, bottom);
  Print(sheet, item, kTextKm, kScaleColour);
}

// Draws no base line of its own; the ticks hang from the one drawn by DrawScaleUpper, so the two
// items must keep touching and have the same x and width.
void DrawScaleLower(Sheet* sheet, SheetItem* item) {
  if (sheet->window == nullptr) return;
  WindowNode& w = *sheet->window;
  SetColour(w, kScaleColour);
  const std::int32_t top = item->y, mid = item->y + item->height / 2;
  Line(w, item->x, top, item->x, mid);
  Line(w, item->x + item->width, top, item->x + item->width, mid);
  Print(sheet, item, kTextMiles, kScaleColour);
}

void DrawItemName(Sheet* sheet, SheetItem* item) {
  // -1 is the mark PlaceItemNames leaves on a name whose item is outside the view. A name in view
  // has x 0 or more.
  if (item->x == -1) return;
  Print(sheet, item, UIDText(TEXTSYSTEM, DataOf(item)), kScaleColour);
}

// UID 3140 falls in the row from 3136 to 3200 and gives icon 12. A UID outside the rows falls back
// to the icon of its band.
int CategoryIconOf(std::uint16_t uid) {
  for (const RouteCategory& c : RouteCategories)
    if (uid >= c.first && uid < c.end) return c.icon;
  return ItemTypeIcon(UIDBandOf(uid));
}

void DrawCategoryIcon(Sheet* sheet, SheetItem* item) {
  const std::int32_t slot = DataOf(item);
  // Icons the last scan did not use keep their old position, so the empty slot is what stops them
  // from being drawn.
  if (slot < 0 || slot >= ROUTEMAP_ICONS || RouteCategorySlots[slot] == 0 || sheet->window == nullptr) return;
  const int icon = CategoryIconOf(RouteCategorySlots[slot]);
  if (icon == 0) return;
  // The item is 800 by 800 and the icon is drawn at its middle, which puts back the 400 the scan
  // took off. A highlighted icon 12 is drawn as 12 + 26 = 38.
  DrawIcon(*sheet->window, item->x + 400, item->y + 400, icon + (item->Selected() ? kSelectedTypeIconStep : 0));
}

void DrawWaypointLabel(Sheet* sheet, SheetItem* item) {
  const std::int32_t i = DataOf(item);
  // Marker 0 gets no label, and neither does one flagged hidden, which has no useful place on the
  // screen edge.
  if (i <= 0 || i >= ROUTE_MARKERS || (RouteMarkers[i].flags & MARKER_HIDDEN) || sheet->window == nullptr) return;
  DrawIcon(*sheet->window, item->x + 160, item->y + 320, item->Selected() ? kLabelIconSelected : kLabelIcon);
  Print(sheet, item, NumberText(TEXTSYSTEM, i, 1, 0), kLabelColour);
}

// The data word is the icon itself: button 77 is drawn as 82 when highlighted.
void DrawButton(Sheet* sheet, SheetItem* item) {
  if (sheet->window == nullptr) return;
  DrawIcon(*sheet->window, item->x + 400, item->y + 400, DataOf(item) + (item->Selected() ? kSelectedIconStep : 0));
}

void DrawRouteLayer(Sheet* sheet, SheetItem*) {
  if (sheet->window == nullptr) return;
  const auto& s = *AsRouteMap(sheet);
  WindowNode& w = *sheet->window;
  SetColour(w, kRouteColour);
  for (const RouteSegment& seg : RouteLayerSegments(s)) {
    Line(w, seg.ax, seg.ay, seg.bx, seg.by);
    if (seg.icons) {
      DrawIcon(w, seg.bx, seg.by, kWaypointMark);
      DrawIcon(w, seg.ax, seg.ay, kWaypointMark);
    }
  }
  // The line from the player's aircraft to its waypoint uses the route colour set above and gets
  // no marks at its ends.
  RouteSegment heading{};
  if (RouteHeadingLine(s, heading)) Line(w, heading.ax, heading.ay, heading.bx, heading.by);
}

// ---------------------------------------------------------------------------
// Placement.

// The category scan from the current category; moves on past categories
// with nothing on screen, after the last back to none.
void ScanFromCurrent(RouteMapSheet& s) {
  const MapProjection& p = SharedMapProjection();
  for (;;) {
    // Cleared on every round, so no UID of an earlier category or view can still be drawn or
    // clicked.
    std::fill(std::begin(RouteCategorySlots), std::end(RouteCategorySlots), 0);
    s.categoryShown = 0;
    if (s.category <= 0 || s.category > ROUTEMAP_CATEGORIES) {
      s.category = 0;
      return;
    }
    const RouteCategory& c = RouteCategories[s.category - 1];
    // The scan goes in UID order and stops when the slots are full; further items of the category
    // are not shown.
    for (std::uint32_t uid = c.first; uid < c.end && s.categoryShown < ROUTEMAP_ICONS; ++uid) {
      const Item* item = ItemFromUID(static_cast<std::uint16_t>(uid));
      if (item == nullptr) continue;
      const Point64 sp =
          ScreenOfMap(s, MapFromWorld(item->X, p.originX, p.scale), MapFromWorld(item->Z, p.originZ, p.scale));
      // A margin of 400 on each side keeps the whole 800 by 800 icon on the screen, so an item
      // nearer to the edge counts as not visible.
      if (sp.x > 400 && sp.x < 25200 && sp.y > 400 && sp.y < 18800) {
        RouteCategorySlots[s.categoryShown] = static_cast<std::uint16_t>(uid);
        MoveItem(s.categoryIcons[s.categoryShown], sp.x - 400, sp.y - 400);
        ++s.categoryShown;
      }
    }
    if (s.categoryShown != 0) return;
    ++s.category;
    if (s.category > ROUTEMAP_CATEGORIES) s.category = 0;
  }
}

// The view has to be fitted first, since the three steps after it turn map points into screen
// points with it. The scan may move to another category when the current one has nothing in the
// new view.
void Recentre(RouteMapSheet& s) {
  FitRouteMapView(s);
  PlaceRouteLabels(s);
  PlaceItemNames(s);
  ScanFromCurrent(s);
}

// Takes over the child: the parent sheet has it once ChildSheet accepts it, and a refused child is
// deleted here.
void OpenChild(Sheet* sheet, Sheet* child) {
  if (child != nullptr && !ChildSheet(sheet, child)) delete child;
}

}  // namespace

void SetRouteMapLoader(RouteMapLoader l) { loader = l != nullptr ? l : LoadMissionBattlefields; }

// Moves B to where the line from A meets the edge named in bits; A stays. The crossing is worked
// out at right or bottom, but B is then set to rightAt or bottomAt, a little further in. With A
// (20000, 5000), B (30000, 10000), right 25200 and rightAt 25160, y is 5000 + 5000 * 5200 / 10000
// = 7600 and B becomes (25160, 7600). With several bits, each step starts from the point the step
// before it left.
void ClipToEdges(std::int32_t ax, std::int32_t ay, std::int32_t& bx, std::int32_t& by, std::uint16_t bits,
                 std::int32_t right, std::int32_t rightAt, std::int32_t bottom, std::int32_t bottomAt) {
  // Worked in 64 bits because the products outgrow 32: PlaceRouteLabels lets coordinates reach a
  // million either way.
  std::int64_t x = bx, y = by;
  const std::int64_t x0 = ax, y0 = ay;
  // Each step moves B along the line from A onto one edge; a step whose axis
  // difference is 0 leaves B where it is (the line never meets that edge).
  if ((bits & MARKER_OFFLEFT) && x != x0) {
    y = y0 + (y - y0) * (0 - x0) / (x - x0);
    x = 0;
  }
  if ((bits & MARKER_OFFRIGHT) && x != x0) {
    y = y0 + (y - y0) * (right - x0) / (x - x0);
    x = rightAt;
  }
  if ((bits & MARKER_OFFTOP) && y != y0) {
    x = x0 + (x - x0) * (0 - y0) / (y - y0);
    y = 0;
  }
  if ((bits & MARKER_OFFBOTTOM) && y != y0) {
    x = x0 + (x - x0) * (bottom - y0) / (y - y0);
    y = bottomAt;
  }
  bx = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
  by = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
}

// Finds a view that shows as much of the route as fits. Pass 0 boxes all markers; each further
// pass drops one more from the front and two more from the end, until the box fits. The marker
// fitCentre is always in the box. With 8 markers and centre 4, the passes take markers 0 to 7,
// then 1 to 5, then 2 and 3 with 4, and at last 4 alone.
void FitRouteMapView(RouteMapSheet& s) {
  const MapArea& area = MissionMapArea(s.mapWord);
  const int count = std::clamp<int>(s.markerCount, 1, ROUTE_MARKERS);
  const int seed = std::clamp<int>(s.fitCentre, 0, count - 1);
  const RouteMarker& c = RouteMarkers[seed];
  s.fitPass = 0;
  do {
    s.boxWidth = s.boxHeight = 0;
    std::int64_t vx = c.x, vy = c.z;
    const int end = count - 2 * s.fitPass;
    // Too few markers are left, so the view is centred on the seed marker itself. The box stays 0
    // by 0, which also ends the loop.
    if (seed > end) {
      vx -= kScreenW / 2;
      vy += kScreenH / 2;
    } else {
      std::int64_t minX = c.x, maxX = c.x, minY = c.z, maxY = c.z;
      for (int j = s.fitPass; j < end; ++j) {
        minX = std::min<std::int64_t>(minX, RouteMarkers[j].x);
        maxX = std::max<std::int64_t>(maxX, RouteMarkers[j].x);
        minY = std::min<std::int64_t>(minY, RouteMarkers[j].z);
        maxY = std::max<std::int64_t>(maxY, RouteMarkers[j].z);
      }
      const std::int64_t w = maxX - minX, h = maxY - minY;
      s.boxWidth = static_cast<std::int32_t>(std::min<std::int64_t>(w, INT32_MAX));
      s.boxHeight = static_cast<std::int32_t>(std::min<std::int64_t>(h, INT32_MAX));
      // Half the spare space goes on each side: a box 10000 wide leaves (25600 - 10000) / 2 = 7800
      // to its left. The vertical case starts from maxY because the view's y is its top edge.
      vx = minX - (kScreenW - w) / 2;
      vy = maxY + (kScreenH - h) / 2;
    }
    s.viewX = static_cast<std::int32_t>(std::clamp<std::int64_t>(vx, INT32_MIN / 2, INT32_MAX / 2));
    s.viewY = static_cast<std::int32_t>(std::clamp<std::int64_t>(vy, INT32_MIN / 2, INT32_MAX / 2));
    s.mapHeight = area.height;
    s.mapWidth = area.width;
    ClampMapView(s.viewX, s.viewY, s.mapWidth, s.mapHeight);
    // The largest box accepted leaves 800 units at the left and right and 560 at the top and
    // bottom, before ClampMapView has had its say about the view.
    ++s.fitPass;
  } while (!(s.boxWidth <= 24000 && s.boxHeight <= 18080));
}

// Works in two passes. The first places each label by its marker and flags those that fall off the
// screen; the second looks at neighbouring pairs and pulls a flagged label to the edge along the
// line from a visible neighbour. It must run after each change of the view, because drawing and
// clicking rely on these flags.
void PlaceRouteLabels(RouteMapSheet& s) {
  const int count = std::clamp<int>(s.markerCount, 1, ROUTE_MARKERS);
  Point64 screen[ROUTE_MARKERS];
  for (int i = 0; i < count; ++i) {
    RouteMarker& m = RouteMarkers[i];
    m.flags = 0;
    // A parking place for labels that neither pass moves; their markers are flagged, and
    // DrawWaypointLabel skips the hidden ones.
    MoveItem(s.labelItems[i], 20, 20);
    screen[i] = ScreenOfMap(s, m.x, m.z);
    const auto sx = static_cast<std::int32_t>(std::clamp<std::int64_t>(screen[i].x, -1000000, 1000000));
    const auto sy = static_cast<std::int32_t>(std::clamp<std::int64_t>(screen[i].y, -1000000, 1000000));
    screen[i] = {sx, sy};
    PlaceMarkerLabel(i, sx, sy, m.labelX, m.labelY);
    // The flags come from the label's position, not the marker's, and only the first edge missed
    // counts: a label beyond the top left corner gets MARKER_OFFLEFT alone.
    if (m.labelX < 0)
      m.flags = MARKER_OFFLEFT;
    else if (m.labelX > kScreenW)
      m.flags = MARKER_OFFRIGHT;
    else if (m.labelY < 0)
      m.flags = MARKER_OFFTOP;
    else if (m.labelY > kScreenH)
      m.flags = MARKER_OFFBOTTOM;
    else
      MoveItem(s.labelItems[i], m.labelX, m.labelY);
  }
  for (int i = 0; i + 1 < count; ++i) {
    RouteMarker& a = RouteMarkers[i];
    RouteMarker& b = RouteMarkers[i + 1];
    const std::uint16_t f = a.flags, g = b.flags;
    // With both ends off the screen there is no visible point to clip from. The later marker is
    // hidden, and the earlier one only at the start of the route, since otherwise the pair before
    // has already dealt with it.
    if (g != 0 && f != 0) {
      if (i == 0) a.flags |= MARKER_HIDDEN;
      b.flags |= MARKER_HIDDEN;
    } else if (g != 0) {
      auto bx = static_cast<std::int32_t>(screen[i + 1].x), by = static_cast<std::int32_t>(screen[i + 1].y);
      // The label is 400 by 560, so the inner limits 25160 and 18600 keep it 40 units inside the
      // right and bottom edges.
      ClipToEdges(a.labelX, a.labelY, bx, by, g, 25200, 25160, 18640, 18600);
      MoveItem(s.labelItems[i + 1], bx, by);
    } else if (f != 0) {
      auto bx = static_cast<std::int32_t>(screen[i].x), by = static_cast<std::int32_t>(screen[i].y);
      ClipToEdges(b.labelX, b.labelY, bx, by, f, 25200, 25160, 18640, 18600);
      // When both neighbours are visible, the pair before has already placed this label; this move
      // replaces that, so the label ends on the line to the later neighbour.
      MoveItem(s.labelItems[i], bx, by);
      // Keeps only the five lowest flag bits, so a higher mark set by the pair before does not
      // outlast the label's new place on the edge.
      a.flags = static_cast<std::uint16_t>(a.flags % 32);
    }
  }
}

// Walks the UIDs in the same order as MakeRouteMapSheet did when it made the names, and so pairs
// them by counting the items found. The set of named items must therefore not change while the map
// is open.
void PlaceItemNames(RouteMapSheet& s) {
  int n = 0;
  for (std::uint32_t uid = ROUTEMAP_NAME_FIRST; uid < ROUTEMAP_NAME_END && n < s.nameCount; ++uid) {
    const Item* item = ItemFromUID(static_cast<std::uint16_t>(uid));
    if (item == nullptr) continue;
    RouteMapItem* name = s.nameItems[n++];
    if (name == nullptr) continue;
    const Point64 sp = ScreenOfWorld(s, item->X, item->Z);
    if (sp.x > 0 && sp.x < kScreenW && sp.y > 0 && sp.y < kScreenH) {
      // Centres the 6400 by 640 name on its item. Near the left or top edge it is held at 0 and is
      // no longer centred: an item at x 1000 gets its name at 0, not -2200.
      MoveItem(name, std::max<std::int64_t>(sp.x - 3200, 0), std::max<std::int64_t>(sp.y - 320, 0));
    } else {
      MoveItem(name, -1, -1);
    }
  }
}

void ScanRouteCategory(RouteMapSheet& sheet) { ScanFromCurrent(sheet); }

// Steps to the next category, and from the last back to none. The scan may go further still, past
// categories with nothing in view.
void NextRouteCategory(Sheet* sheet, SheetItem*) {
  auto& s = *AsRouteMap(sheet);
  ++s.category;
  if (s.category > ROUTEMAP_CATEGORIES) s.category = 0;
  ScanFromCurrent(s);
  SheetItemMessage(sheet, 4);
}

// A label with any flag set stands at the edge for a marker outside the view, so the click brings
// that marker into view; a label without flags opens the waypoint's information box. Marker 0 does
// not react.
void ClickRouteLabel(Sheet* sheet, SheetItem* item) {
  auto& s = *AsRouteMap(sheet);
  const std::int32_t i = DataOf(item);
  if (i <= 0 || i >= s.markerCount || i >= ROUTE_MARKERS) return;
  if (RouteMarkers[i].flags != 0) {
    s.fitCentre = static_cast<std::int16_t>(i);
    Recentre(s);
    SheetItemMessage(sheet, 4);
    return;
  }
  OpenChild(sheet, MakeWaypointInfoSheet(InfoBoxPosition(item->x, item->y), sheet->window, i));
}

void ClickCategoryIcon(Sheet* sheet, SheetItem* item) {
  const std::int32_t slot = DataOf(item);
  // Refuses an empty slot, so an unused icon left at an old position opens nothing.
  if (slot < 0 || slot >= ROUTEMAP_ICONS || RouteCategorySlots[slot] == 0) return;
  WindowNode* window = Screen != nullptr ? Screen : sheet->window;
  OpenChild(sheet, MakeMapItemInfoSheet(InfoBoxPosition(item->x, item->y), window, RouteCategorySlots[slot]));
}

void RouteMapContinue(Sheet* sheet, SheetItem*) { LeavePage(sheet); }

// Joins neighbouring markers with lines cut at the screen edge. It reads the flags set by
// PlaceRouteLabels, so those must belong to the current view. A pair with both ends flagged gives
// no line, even if the line would cross the screen.
std::vector<RouteSegment> RouteLayerSegments(const RouteMapSheet& s) {
  std::vector<RouteSegment> out;
  const int count = std::clamp<int>(s.markerCount, 1, ROUTE_MARKERS);
  for (int i = 0; i + 1 < count; ++i) {
    const RouteMarker& m = RouteMarkers[i];
    const RouteMarker& n = RouteMarkers[i + 1];
    // A marker off the map has no place on this screen to join.
    if (!OnMap(s, m.x, m.z) || !OnMap(s, n.x, n.z)) continue;
    const Point64 pa = ScreenOfMap(s, m.x, m.z), pb = ScreenOfMap(s, n.x, n.z);
    RouteSegment seg{static_cast<std::int32_t>(pa.x), static_cast<std::int32_t>(pa.y), static_cast<std::int32_t>(pb.x),
                     static_cast<std::int32_t>(pb.y), false};
    if (m.flags == 0) {
      // Clipping does nothing when n is visible too, as its flags are then 0. If n is off the
      // screen, its end and the mark drawn there sit on the edge.
      ClipToEdges(seg.ax, seg.ay, seg.bx, seg.by, n.flags, 25600, 25560, 19200, 19160);
      seg.icons = true;
    } else if (n.flags == 0) {
      // ClipToEdges moves only its B end, so the ends are swapped to make the visible marker A.
      // These segments carry no marks.
      std::swap(seg.ax, seg.bx);
      std::swap(seg.ay, seg.by);
      ClipToEdges(seg.ax, seg.ay, seg.bx, seg.by, m.flags, 25600, 25560, 19200, 19160);
    } else {
      continue;
    }
    out.push_back(seg);
  }
  return out;
}

// Gives the line from the player's aircraft to the first waypoint not flagged hidden, starting at
// its current one. Returns false and leaves line untouched when there is no aircraft, no usable
// waypoint, or either end is off the map.
bool RouteHeadingLine(const RouteMapSheet& s, RouteSegment& line) {
  const AirItem* player = TheFlightModel.aircraft;
  if (player == nullptr || player->waypoint == nullptr || IsUnresolved(player->waypoint)) return false;
  const auto* w = static_cast<const WaypointItem*>(player->waypoint);
  while (w != nullptr && (w->uidWord & kHiddenWaypoint)) w = w->next;
  if (w == nullptr) return false;
  std::int64_t x = w->X, z = w->Z;
  // With a target, the waypoint's position is an offset from it: target X 500000 and waypoint X
  // 20000 give 520000. The sum is made in 64 bits and then held to the 32-bit range.
  if (w->target != nullptr && !IsUnresolved(w->target)) {
    x += w->target->X;
    z += w->target->Z;
  }
  const auto wx = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
  const auto wz = static_cast<std::int32_t>(std::clamp<std::int64_t>(z, INT32_MIN, INT32_MAX));
  if (!WorldOnMap(s, player->X, player->Z) || !WorldOnMap(s, wx, wz)) return false;
  const Point64 a = ScreenOfWorld(s, player->X, player->Z), b = ScreenOfWorld(s, wx, wz);
  line = RouteSegment{static_cast<std::int32_t>(a.x), static_cast<std::int32_t>(a.y), static_cast<std::int32_t>(b.x),
                      static_cast<std::int32_t>(b.y), false};
  return true;
}

// Returns null only when the sheet itself cannot be allocated; a label, name, icon or button that
// cannot be had is left out and the map opens without it.
Sheet* MakeRouteMapSheet() {
  auto* s = new (std::nothrow) RouteMapSheet;
  if (s == nullptr) return nullptr;
  if (s->window == nullptr) s->window = Screen;
  WorldInit(s->world);

  // The mission is committed and the aircraft choice stored before the loader runs, so that the
  // load can use them.
  CommitMission();
  ClearKnownAC();
  // An air group that names no aircraft type flies the one chosen for the mission.
  SetBFieldGlobal(ThePersons, kAircraftChoiceGlobal, static_cast<std::int8_t>(MissionRec.U8(MR_AIRCRAFTTYPE)));
  LandLive = 0;
  ResetLandStream(LANDSTREAM);
  loader(ThePersons, s->world);

  s->mapWord = MissionRec.I16(MR_MAPWORD);
  const MapArea& area = MissionMapArea(s->mapWord);
  // The projection must be set before any world position is turned into a map point, as the name
  // placement and the category scan below do.
  MapProjection& p = SharedMapProjection();
  p.scale = kScale;
  p.originX = area.originX;
  p.originZ = area.originZ;
  s->mapWidth = area.width;
  s->mapHeight = area.height;

  s->markerCount = static_cast<std::int16_t>(BuildRouteMarkers(RouteMarkers, false));
  // The first view is built around the middle marker: with 7 markers that is marker 3.
  s->fitCentre = static_cast<std::int16_t>(s->markerCount / 2);
  FitRouteMapView(*s);

  s->backgroundItem = Add(s, PLACE_DRAWN, SetItemDraw(NewItem(0, 0, kScreenW, kScreenH, 0), DrawRouteMapBackground));
  Add(s, PLACE_DRAWN, SetItemDraw(NewItem(400, 17600, 3920, 560, 0), DrawScaleUpper));
  Add(s, PLACE_DRAWN, SetItemDraw(NewItem(400, 18160, 3920, 560, 0), DrawScaleLower));
  // Only UIDs that have an item after the load get a name. It starts at -1, the mark for not
  // shown, until PlaceItemNames puts it in place.
  for (std::uint32_t uid = ROUTEMAP_NAME_FIRST; uid < ROUTEMAP_NAME_END && s->nameCount < ROUTEMAP_NAMES; ++uid) {
    if (ItemFromUID(static_cast<std::uint16_t>(uid)) == nullptr) continue;
    RouteMapItem* name = NewItem(-1, -1, 6400, 640, static_cast<std::int32_t>(uid));
    if (name == nullptr) continue;
    s->nameItems[s->nameCount++] = Add(s, PLACE_DRAWN, SetItemDraw(name, DrawItemName));
  }
  s->category = 0;
  // All icon items are made once and reused by each category; the data word is the slot number,
  // not a UID.
  for (int i = 0; i < ROUTEMAP_ICONS; ++i) {
    RouteMapItem* icon = NewItem(0, 0, 800, 800, i);
    if (icon == nullptr) continue;
    icon->draw = icon->drawSelected = DrawCategoryIcon;
    icon->activate = ClickCategoryIcon;
    s->categoryIcons[i] = Add(s, PLACE_DRAWN | PLACE_FOCUSABLE, icon);
  }
  PlaceItemNames(*s);
  ScanFromCurrent(*s);

  s->routeLayerItem = Add(s, PLACE_DRAWN, SetItemDraw(NewItem(0, 0, kScreenW, kScreenH, 0), DrawRouteLayer));
  for (int i = 0; i < s->markerCount; ++i) {
    RouteMapItem* label = NewItem(20, 20, kLabelW, kLabelH, i);
    if (label == nullptr) continue;
    label->draw = label->drawSelected = DrawWaypointLabel;
    label->activate = ClickRouteLabel;
    s->labelItems[i] = Add(s, PLACE_DRAWN | PLACE_FOCUSABLE, label);
  }
  PlaceRouteLabels(*s);

  RouteMapItem* next = NewItem(24160, 400, 800, 800, kCategoryButton);
  if (next != nullptr) {
    next->draw = next->drawSelected = DrawButton;
    next->activate = NextRouteCategory;
    Add(s, PLACE_DRAWN | PLACE_FOCUS, next);
  }
  RouteMapItem* go = NewItem(24160, 2000, 800, 800, kContinueButton);
  if (go != nullptr) {
    go->draw = go->drawSelected = DrawButton;
    go->activate = RouteMapContinue;
    Add(s, PLACE_DRAWN | PLACE_FOCUS, go);
  }
  return s;
}

// The items are deleted while the world still exists, and WorldDone comes last.
RouteMapSheet::~RouteMapSheet() {
  UnloadAllShapes(Shapes());
  Close3D(Scene);
  FreeImageMaps(ImageMaps());
  DeleteAllItems(world);
  DeleteRoutes(ThePersons);
  DeleteBattlefieldEvents(ThePersons);
  ClearKnownAC();
  // The items are gone: no UID and no player aircraft may still lead to them.
  ClearUIDTable();
  TheFlightModel.aircraft = nullptr;
  WorldDone(world);
}
