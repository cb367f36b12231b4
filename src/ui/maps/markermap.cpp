/*
 * Runs the map on which the player places two patrol waypoints. MakeMarkerMapSheet loads the war
 * situation into the sheet's own world, then adds scales, route lines, labels, icons and finally
 * the markers; the destructor takes the world down and gives the mission its battlefield number
 * back. A marker's state lives in the mission record, not in its item: moves are written there and
 * the route lines are drawn from it. Dragging swaps a marker item's callbacks, from PickUpMarker
 * through CarryMarker to DropMarker, which snaps the marker to an icon, sets it on a free point or
 * opens its pop-up.
 */
#include "ui/maps/markermap.h"

#include <new>

#include "3d/3dcode.h"
#include "3d/landscap.h"
#include "3d/lstream.h"
#include "3d/shapes.h"
#include "ai/knownac.h"
#include "bfields/bfglobals.h"
#include "bfields/bfload.h"
#include "bfields/persons.h"
#include "bfields/uidbands.h"
#include "bfields/uidtable.h"
#include "general/gamestate.h"
#include "general/recordio.h"
#include "geom3d/imagemap.h"
#include "graphics/draw2d.h"
#include "graphics/pointer.h"
#include "hardware/screenrec.h"
#include "movecode/warevents.h"
#include "text/textbuild.h"
#include "text/textref.h"
#include "text/textrefs.h"
#include "ui/maps/mappopups.h"
#include "ui/maps/mapproj.h"
#include "ui/career/uigen.h"

namespace {

MarkerMapLoader loader = nullptr;

constexpr FileNum kFont = 26119;
constexpr std::uint8_t kTextColour = 0;
constexpr std::uint8_t kScaleColour = 14;
constexpr std::uint8_t kRouteColour = 31;
constexpr std::uint16_t kOneLineCentred = 0x8050;
constexpr int kGlobalAircraftChoice = 21;
constexpr std::int32_t kMarkerHeight = 100000;  // 1000 m
constexpr std::int32_t kIcon = 800, kHalfIcon = 400;
constexpr std::int32_t kMarkerW = 400, kMarkerH = 560;
constexpr std::int32_t kScreenW = 25600, kScreenH = 19200;
constexpr int kDestroyedTargets = 16;
constexpr std::uint16_t kNameBand = 1600;
constexpr std::uint16_t kTankBand = 3952, kTruckBand = 640;
constexpr int kWreckIcon = 7;
constexpr int kRandomTargetIcon = 10;

struct UIDRange {
  std::uint16_t first, last;
};
// The bands shown, in the order their items are added: the place names,
// then the type icons.
constexpr UIDRange kRanges[] = {{1600, 2559}, {2816, 2943}, {3072, 3135}, {3136, 3199},
                                {3712, 3839}, {3264, 3327}, {1408, 1471}};

// Item coordinates have 16 bits: 40000 becomes 32767 and stays off the right edge, where a plain
// cast would give -25536 and put it on the left.
std::int16_t Clamp16(std::int64_t v) { return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
std::int32_t ClampTo(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

int MarkerOffset(int index) { return index == 0 ? MR_OBJECTIVE1 : MR_OBJECTIVE2; }

void LoadMission(World& world) { LoadMissionBattlefields(ThePersons, world); }

MarkerMapSheet* AsMap(Sheet* sheet) { return static_cast<MarkerMapSheet*>(sheet); }
std::uint32_t DataOf(const SheetItem* item) { return static_cast<const MarkerMapItem*>(item)->data; }

void SetPointerImage(std::uint16_t image) {
  if (Screen != nullptr) Screen->currentPointerImage = image;
}

bool OnDestroyedList(std::uint16_t uid) {
  for (int i = 0; i < kDestroyedTargets; ++i) {
    const std::uint16_t t = MissionRec.U16(MR_STRIKETARGETS + 2 * i);
    // Zero marks an empty entry, so UID 0 is never reported as destroyed.
    if (t != 0 && t == uid) return true;
  }
  return false;
}

// The first war-event slot whose target is the UID; -1 when none.
int SlotOfTarget(std::uint16_t uid) {
  for (int i = 0; i < WAR_EVENTS; ++i)
    if (GetWarEvent(i).target == uid) return i;
  return -1;
}

// A text printed in the map's font into a box of the sheet's window, its
// glyphs in the colour itself (black on the markers, light over the map); a
// built text goes through a permanent page of its own and is freed.
void PrintInBox(Sheet* sheet, const SheetItem* box, TextRef text, std::uint8_t colour) {
  if (text == 0) return;
  TextRef page = 0;
  // page stays 0 for a text that needs no copy; a page allocated here is freed at the end whether
  // or not anything was printed.
  if (TextPageOf(text) == TEXTPAGE_BUILD) text = AllocPermText(TEXTSYSTEM, text, page);
  const FormsHooks& hooks = CurrentFormsHooks();
  if (hooks.printText != nullptr && sheet->window != nullptr) {
    hooks.printText(*sheet->window, box->x, box->y, box->width, box->height, kOneLineCentred, text, kFont,
                    ShadeFontColourFor(colour));
  }
  if (page != 0) FreePermPage(TEXTSYSTEM, page);
}

void Line(Sheet* sheet, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t colour) {
  const FormsHooks& hooks = CurrentFormsHooks();
  if (hooks.drawLine != nullptr && sheet->window != nullptr) hooks.drawLine(*sheet->window, x0, y0, x1, y1, colour);
}

// The item's position is its top-left, while the icon is placed from the middle of the 800 unit
// square. Image 0, MarkerMapIcon's answer for nothing to show, draws nothing.
void Icon(Sheet* sheet, const SheetItem* item, int image) {
  if (image != 0 && sheet->window != nullptr) DrawIcon(*sheet->window, item->x + kHalfIcon, item->y + kHalfIcon, image);
}

// The km box ends at y = 960, where the miles box begins, so the line drawn along its bottom
// serves both scales: the km ticks rise from it and those of DrawMilesScale hang below.
void DrawKmScale(Sheet* sheet, SheetItem* item) {
  const std::int32_t x = item->x, y = item->y, w = item->width, h = item->height;
  Line(sheet, x, y + h / 2, x, y + h, kScaleColour);
  Line(sheet, x + w, y + h / 2, x + w, y + h, kScaleColour);
  Line(sheet, x, y + h, x + w + 40, y + h, kScaleColour);
  PrintInBox(sheet, item, TEXT_TANKKM, kScaleColour);
}

void DrawMilesScale(Sheet* sheet, SheetItem* item) {
  const std::int32_t x = item->x, y = item->y, w = item->width, h = item->height;
  Line(sheet, x, y, x, y + h / 2, kScaleColour);
  Line(sheet, x + w, y, x + w, y + h / 2, kScaleColour);
  PrintInBox(sheet, item, TEXT_TANKMILES, kScaleColour);
}

void DrawRouteLines(Sheet* sheet, SheetItem*) {
  ScreenXY p[4];
  const int n = PatrolLinePoints(*AsMap(sheet), p);
  // The points are read from the record on every draw, so a moved marker gets its new lines. Four
  // points make three lines, two make one.
  for (int i = 0; i + 1 < n; ++i) Line(sheet, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, kRouteColour);
}

void DrawUIDLabel(Sheet* sheet, SheetItem* item) {
  PrintInBox(sheet, item, UIDText(TEXTSYSTEM, static_cast<int>(DataOf(item))), kTextColour);
}

void DrawTypeIcon(Sheet* sheet, SheetItem* item) {
  Icon(sheet, item, MarkerMapIcon(static_cast<std::uint16_t>(DataOf(item)), false));
}
void DrawTypeIconSelected(Sheet* sheet, SheetItem* item) {
  Icon(sheet, item, MarkerMapIcon(static_cast<std::uint16_t>(DataOf(item)), true));
}

void DrawMarker(Sheet* sheet, SheetItem* item, int image) {
  if (sheet->window != nullptr) DrawIcon(*sheet->window, item->x + 160, item->y + 320, image);
  PrintInBox(sheet, item, NumberText(TEXTSYSTEM, static_cast<std::int32_t>(DataOf(item)) + 1, 1, 0), kTextColour);
}
void DrawWaypointMarker(Sheet* sheet, SheetItem* item) { DrawMarker(sheet, item, 79); }
void DrawWaypointMarkerSelected(Sheet* sheet, SheetItem* item) { DrawMarker(sheet, item, 84); }

void MoveItem(SheetItem* item, std::int64_t x, std::int64_t y) {
  item->x = Clamp16(x);
  item->y = Clamp16(y);
}

MarkerMapItem* NewMapItem(std::int64_t x, std::int64_t y, std::int32_t w, std::int32_t h, std::uint32_t data) {
  auto* item = new MarkerMapItem;
  item->x = Clamp16(x), item->y = Clamp16(y);
  item->width = static_cast<std::int16_t>(w), item->height = static_cast<std::int16_t>(h);
  item->data = data;
  return item;
}

MarkerMapItem* AddTypeIcon(MarkerMapSheet* m, std::int64_t x, std::int64_t y, std::uint16_t uid) {
  auto* icon = NewMapItem(x, y, kIcon, kIcon, uid);
  icon->draw = DrawTypeIcon;
  icon->drawSelected = DrawTypeIconSelected;
  // This callback is also the mark by which DropMarker knows an icon that a marker can snap to; an
  // icon with another callback would be treated as free ground.
  icon->activate = ShowMapItemInfo;
  AddSheetItem(m, PLACE_DRAWN | PLACE_FOCUSABLE | PLACE_FOCUS, icon);
  return icon;
}

// The labels and icons of the bands; the home point on the way.
void AddBandItems(MarkerMapSheet* m) {
  for (const UIDRange& r : kRanges) {
    for (int u = r.first; u <= r.last; ++u) {
      const auto uid = static_cast<std::uint16_t>(u);
      if (uid == HIDDEN_UID) continue;
      const std::uint16_t band = UIDBandOf(uid);
      const Item* item = ItemFromUID(uid);
      if (item == nullptr) continue;
      std::int32_t sx = 0, sy = 0;
      SmallAreaScreenFromWorld(item->X, item->Z, sx, sy);
      // Noted before the screen tests, so a home point beyond the edge still anchors the patrol
      // lines. It is noticed only if its UID falls in one of kRanges and its item is loaded.
      if (uid == HOME_POINT_UID) m->homeX = sx, m->homeY = sy, m->homeSet = true;
      const std::int64_t x0 = std::int64_t{sx} - kHalfIcon, y0 = std::int64_t{sy} - kHalfIcon;
      if (band == kNameBand) {
        if (x0 > 0 && x0 + 3200 < kScreenW && y0 > 0 && y0 + 320 < kScreenH) {
          // The 6400 by 640 box is centred on (x0, y0), 400 units left of and above the place: a
          // place at (5000, 5000) gets a box from (1400, 4280) to (7800, 4920).
          auto* label = NewMapItem(x0 - 3200, y0 - 320, 6400, 640, uid);
          label->draw = DrawUIDLabel;
          AddSheetItem(m, PLACE_DRAWN, label);
        }
      } else if (x0 > 0 && x0 + kIcon < kScreenW && y0 > 0 && y0 + kIcon < kScreenH) {
        // An icon that would touch or cross an edge is left out here, while war event icons are
        // pushed inside.
        AddTypeIcon(m, x0, y0, uid);
      }
    }
  }
}

// An icon for every running war event whose target is in the world, pushed
// inside the screen.
void AddWarEventIcons(MarkerMapSheet* m) {
  for (int i = 0; i < WAR_EVENTS; ++i) {
    const WarEvent e = GetWarEvent(i);
    if (e.strength == 0) continue;
    const Item* item = ItemFromUID(e.target);
    if (item == nullptr) continue;
    std::int32_t sx = 0, sy = 0;
    SmallAreaScreenFromWorld(item->X, item->Z, sx, sy);
    // Subtracting 400 from a value saturated near INT32_MIN would overflow, hence the test. sx =
    // 30000 gives 29600 and is held at 24800; sx = -3000 gives 0.
    const std::int32_t x0 = ClampTo(sx < INT32_MIN + kHalfIcon ? INT32_MIN : sx - kHalfIcon, 0, kScreenW - kIcon);
    const std::int32_t y0 = ClampTo(sy < INT32_MIN + kHalfIcon ? INT32_MIN : sy - kHalfIcon, 0, kScreenH - kIcon);
    AddTypeIcon(m, x0, y0, e.target);
  }
}

// A marker on a free point covers its point.
void PlaceFree(SheetItem* item, const WaypointMarker& w) {
  MoveItem(item, std::int64_t{w.mapX} - 200, std::int64_t{w.mapY} - 280);
}
// A snapped marker stands with its left edge on the target's point, clear of its icon.
void PlaceSnapped(SheetItem* item, const WaypointMarker& w) { MoveItem(item, w.mapX, std::int64_t{w.mapY} - kIcon); }

void AddMarker(MarkerMapSheet* m, int i) {
  auto* item = NewMapItem(0, 0, kMarkerW, kMarkerH, static_cast<std::uint32_t>(i));
  item->draw = DrawWaypointMarker;
  item->drawSelected = DrawWaypointMarkerSelected;
  item->activate = PickUpMarker;
  AddSheetItem(m, PLACE_DRAWN | PLACE_FOCUSABLE, item);
  m->markerItem[i] = item;

  WaypointMarker w = ReadWaypointMarker(i);
  // The screen point is worked out again from the world position, so the one stored in the record
  // does not matter here.
  SmallAreaScreenFromWorld(w.x, w.z, w.mapX, w.mapY);
  if (w.uid == 0) {
    PlaceFree(item, w);
  } else if (w.slot == -1) {
    PlaceSnapped(item, w);
  } else {
    // Snapped to a war event: it holds only while the event runs and its
    // target is in the world (a slot index no event has counts as ended).
    const bool inRange = w.slot >= 0 && w.slot < WAR_EVENTS;
    const WarEvent e = inRange ? GetWarEvent(w.slot) : WarEvent{};
    const Item* target = e.strength != 0 ? ItemFromUID(e.target) : nullptr;
    if (target == nullptr) {
      // The event has ended: the marker stays where it last stood but becomes a free point.
      w.uid = 0;
      PlaceFree(item, w);
    } else {
      w.x = target->X, w.y = kMarkerHeight, w.z = target->Z;
      SmallAreaScreenFromWorld(w.x, w.z, w.mapX, w.mapY);
      PlaceSnapped(item, w);
    }
  }
  // Written back even when the player touches nothing, because the route lines take their points
  // from the record.
  WriteWaypointMarker(i, w);
}

// The focusable item of the map under a screen point, the latest added first
// (the markers over the icons). Unlike the forms layer's search it also finds
// the focus item, which a carried marker has just highlighted.
SheetItem* MapItemAt(Sheet* sheet, ScreenXY point) {
  const ScreenXY local = ScreenToWindow(sheet->window, point);
  for (SheetItem* it = sheet->focusable; it != nullptr; it = it->link2)
    if (ItemContains(it, local)) return it;
  return nullptr;
}

void OpenMarkerInfo(MarkerMapSheet* m, SheetItem* item) {
  Sheet* popup = MakeMarkerInfoSheet(InfoBoxPosition(item->x, item->y), m->window, static_cast<int>(DataOf(item)));
  // Only a pop-up that could not be attached is deleted here; an attached one must be left alone.
  if (popup != nullptr && !ChildSheet(m, popup)) delete popup;
}

void SnapToIcon(MarkerMapSheet* m, SheetItem* marker, const SheetItem* icon) {
  const int i = static_cast<int>(DataOf(marker));
  WaypointMarker w = ReadWaypointMarker(i);
  const auto uid = static_cast<std::uint16_t>(DataOf(icon));
  const std::int32_t tx = icon->x, ty = icon->y;
  w.uid = uid;
  // A target that is not in the world leaves x and z as they were.
  if (const Item* target = ItemFromUID(uid)) w.x = target->X, w.z = target->Z;
  w.y = kMarkerHeight;
  // This is the place PlaceSnapped gives when the map is next opened: for an icon at (5000, 5000)
  // the point is its middle, (5400, 5400), and the marker's top-left is (5400, 4600).
  MoveItem(marker, std::int64_t{tx} + kHalfIcon, std::int64_t{ty} - kHalfIcon);
  w.mapX = tx + kHalfIcon;
  w.mapY = ty + kHalfIcon;
  const std::uint16_t band = UIDBandOf(uid);
  // The event slot is looked up for two bands only. With a slot, AddMarker ties the marker to the
  // event's life; with -1 it stays on the stored position.
  w.slot = static_cast<std::int16_t>(band == kTankBand || band == kTruckBand ? SlotOfTarget(uid) : -1);
  WriteWaypointMarker(i, w);
  SheetItemMessage(m, 4);
}

void DropOnFreePoint(MarkerMapSheet* m, SheetItem* marker, ScreenXY point) {
  const int i = static_cast<int>(DataOf(marker));
  WaypointMarker w = ReadWaypointMarker(i);
  const ScreenXY local = ScreenToWindow(m->window, point);
  // Zero alone makes the marker free: AddMarker tests uid before the slot, so the old slot can
  // stay.
  w.uid = 0;
  // The limits keep the whole 400 by 560 marker on screen: a drop at y = 19000 is held at 18080,
  // and its item runs from 17800 to 18360.
  w.mapX = ClampTo(local.x, 800, 24280);
  w.mapY = ClampTo(local.y, 1120, 18080);
  MoveItem(marker, std::int64_t{w.mapX} - 200, std::int64_t{w.mapY} - 280);
  SmallAreaWorldFromScreen(w.mapX, w.mapY, w.x, w.z);
  w.y = kMarkerHeight;
  WriteWaypointMarker(i, w);
  SheetItemMessage(m, 4);
}

}  // namespace

// The layout must match WriteWaypointMarker field for field. Bytes 14 and 15 are passed over by
// both, so whatever they hold survives a write.
WaypointMarker ReadWaypointMarker(int index) {
  const int at = MarkerOffset(index);
  WaypointMarker w;
  w.uid = MissionRec.U16(at);
  w.x = static_cast<std::int32_t>(MissionRec.U32(at + 2));
  w.y = static_cast<std::int32_t>(MissionRec.U32(at + 6));
  w.z = static_cast<std::int32_t>(MissionRec.U32(at + 10));
  w.mapX = static_cast<std::int32_t>(MissionRec.U32(at + 16));
  w.mapY = static_cast<std::int32_t>(MissionRec.U32(at + 20));
  w.slot = MissionRec.I16(at + 24);
  return w;
}

void WriteWaypointMarker(int index, const WaypointMarker& w) {
  const int at = MarkerOffset(index);
  MissionRec.Set16(at, w.uid);
  MissionRec.Set32(at + 2, static_cast<std::uint32_t>(w.x));
  MissionRec.Set32(at + 6, static_cast<std::uint32_t>(w.y));
  MissionRec.Set32(at + 10, static_cast<std::uint32_t>(w.z));
  MissionRec.Set32(at + 16, static_cast<std::uint32_t>(w.mapX));
  MissionRec.Set32(at + 20, static_cast<std::uint32_t>(w.mapY));
  MissionRec.Set16(at + 24, static_cast<std::uint16_t>(w.slot));
}

int MarkerMapIcon(std::uint16_t uid, bool selected) {
  int icon = ItemTypeIcon(UIDBandOf(uid));
  if (icon == kRandomTargetIcon) {
    const Item* item = ItemFromUID(uid);
    // A damaged item shows the wreck, icon 7, unless it is on the destroyed list: then nothing is
    // drawn until it is selected, when 7 + 26 = 33 appears.
    if (item != nullptr && item->DamageLevel() != 0) icon = !selected && OnDestroyedList(uid) ? 0 : kWreckIcon;
  }
  if (icon == 0) return 0;
  return selected ? icon + 26 : icon;
}

int PatrolLinePoints(const MarkerMapSheet& m, ScreenXY points[4]) {
  const WaypointMarker a = ReadWaypointMarker(0), b = ReadWaypointMarker(1);
  const ScreenXY pa{Clamp16(a.mapX), Clamp16(a.mapY)}, pb{Clamp16(b.mapX), Clamp16(b.mapY)};
  // With the home point known the lines form a closed triangle from home through both markers and
  // back; without it there is just the leg between the markers.
  if (!m.homeSet) {
    points[0] = pa, points[1] = pb;
    return 2;
  }
  const ScreenXY home{Clamp16(m.homeX), Clamp16(m.homeY)};
  points[0] = home, points[1] = pa, points[2] = pb, points[3] = home;
  return 4;
}

// The item's callbacks hold the drag state: at rest activate is PickUpMarker; while carried
// activate is CarryMarker and loseFocus is DropMarker. A change to one of the three functions must
// keep this pair in step.
void PickUpMarker(Sheet* sheet, SheetItem* item) {
  item->loseFocus = DropMarker;
  item->activate = CarryMarker;
  sheet->held = item;
}

void CarryMarker(Sheet* sheet, SheetItem* item) {
  SheetItem* under = MapItemAt(sheet, *MousePosition());
  // Still over its own marker: the pointer image is left as it is, and only a focus that went to
  // another item is taken back.
  if (under == item) {
    if (sheet->focus != item) SetFocusItem(sheet, item);
    return;
  }
  SetPointerImage(POINTER_CARRYING);
  // Moving the highlight must not drop the marker.
  item->loseFocus = DeselectItem;
  // The item under the pointer is highlighted as the place to drop on; over empty map the marker
  // itself keeps the highlight.
  SetFocusItem(sheet, under != nullptr ? under : item);
  // Put back at once, or a later loss of focus would no longer drop the marker.
  item->loseFocus = DropMarker;
}

void DropMarker(Sheet* sheet, SheetItem* item) {
  auto* m = AsMap(sheet);
  SetPointerImage(POINTER_PLAIN);
  // Both callbacks return to rest before anything below moves the focus; otherwise that could run
  // DropMarker a second time.
  item->loseFocus = DeselectItem;
  item->activate = PickUpMarker;
  const ScreenXY point = *MousePosition();
  SheetItem* under = MapItemAt(sheet, point);
  // Carrying never moves the item, so a marker let go over the other marker or the continue item
  // stays where it was and opens its pop-up.
  const SheetItem* other = m->markerItem[DataOf(item) == 0 ? 1 : 0];
  if (under == item || under == other || under == m->continueItem || under == m->routeItem) {
    // Clicked, not moved: the waypoint's pop-up.
    OpenMarkerInfo(m, item);
  } else if (under != nullptr && under->activate == ShowMapItemInfo) {
    SnapToIcon(m, item, under);
  } else {
    DropOnFreePoint(m, item, point);
  }
  // Carrying may have left the focus on an icon; the marker takes it back.
  if (sheet->focus != item) SetFocusItem(sheet, item);
}

void ShowMapItemInfo(Sheet* sheet, SheetItem* item) {
  Sheet* popup =
      MakeMapItemInfoSheet(InfoBoxPosition(item->x, item->y), sheet->window, static_cast<std::uint16_t>(DataOf(item)));
  if (popup != nullptr && !ChildSheet(sheet, popup)) delete popup;
}

void LeaveMarkerMap(Sheet* sheet, SheetItem*) {
  PageLeftFlag = 1;
  LeavePage(sheet);
}

void SetMarkerMapLoader(MarkerMapLoader l) { loader = l; }

MarkerMapSheet::MarkerMapSheet() { WorldInit(world); }

MarkerMapSheet::~MarkerMapSheet() {
  // The war events age over the loaded world while the mission battlefield
  // number is still 0, so no destroyed target is recorded from the map.
  EvaluateWarEvents(ThePersons);
  UnloadAllShapes(Shapes());
  Close3D(Scene);
  FreeImageMaps(ImageMaps());
  // The world's items, the routes and events, the UID table and the
  // known-aircraft table.
  FreeBattlefieldLoad(ThePersons, world);
  ClearKnownAC();
  MissionRec.Set16(MR_BATTLEFIELDFILE, missionBattlefield);
  // A marker carried when the map goes leaves no carrying pointer behind.
  SetPointerImage(POINTER_PLAIN);
  WorldDone(world);
}

Sheet* MakeMarkerMapSheet() {
  auto* m = new (std::nothrow) MarkerMapSheet;
  if (m == nullptr) return nullptr;
  m->background = MARKER_MAP_PICTURE;

  ClearKnownAC();
  CommitMission();
  SetBFieldGlobal(ThePersons, kGlobalAircraftChoice, static_cast<std::int8_t>(MissionRec.U8(MR_AIRCRAFTTYPE)));
  LandLive = 0;
  ResetLandStream(LANDSTREAM);
  // Neither the mission's own battlefield nor the aircraft targets: only the
  // war situation.
  m->missionBattlefield = MissionRec.U16(MR_BATTLEFIELDFILE);
  // The number stays 0 while the map is open and is given back by the destructor, unlike the
  // aircraft word below, which returns right after the load.
  MissionRec.Set16(MR_BATTLEFIELDFILE, 0);
  // The player's aircraft comes with the mission's own battlefield, which
  // this load leaves out: the load expects none, and the mission's word is
  // given back for the flight.
  const std::uint32_t aircraftExpected = MissionRec.U32(MR_AIRCRAFTINUSE);
  MissionRec.Set32(MR_AIRCRAFTINUSE, 0);
  (loader != nullptr ? loader : LoadMission)(m->world);
  MissionRec.Set32(MR_AIRCRAFTINUSE, aircraftExpected);

  auto* km = NewMapItem(400, 400, 4240, 560, 0);
  km->draw = DrawKmScale;
  AddSheetItem(m, PLACE_DRAWN, km);
  auto* miles = NewMapItem(400, 960, 4240, 560, 0);
  miles->draw = DrawMilesScale;
  AddSheetItem(m, PLACE_DRAWN, miles);
  auto* route = NewMapItem(0, 0, kScreenW, kScreenH, 0);
  route->draw = DrawRouteLines;
  AddSheetItem(m, PLACE_DRAWN, route);
  m->routeItem = route;

  AddBandItems(m);
  AddWarEventIcons(m);

  auto* go = NewMapItem(24280, 17440, 1000, 1440, 0);
  go->draw = RestoreItemBackground;
  go->drawSelected = DrawItemPlain;
  go->activate = LeaveMarkerMap;
  AddSheetItem(m, PLACE_DRAWN | PLACE_FOCUSABLE, go);
  m->continueItem = go;

  // The markers come last, since MapItemAt meets later items first, and after the load, since
  // AddMarker looks up event targets in the loaded world.
  for (int i = 0; i < WAYPOINT_MARKERS; ++i) AddMarker(m, i);
  return m;
}
